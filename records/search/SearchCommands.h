#pragma once
// The main window's search commands, handed in at start: "&Datensatz suchen"
// (F3) and "Datensatz Suchen (+Feldauswahl)" (Ctrl+F3) with the search dialog,
// "Suchen in &allen Tabellen", and the SQL bar's status button, clear, save,
// load, edit, previous and next, and "Flip Order". Running a chosen line of
// the bar is the mask wiring's (MorrinMasks::dxBarSQL_ListCloseUp); every line
// from the bar, a .sql file or the edit box passes the condition guard there.

#include "records/search/SearchAllDlg.h"
#include "records/search/SearchDlg.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class MorrinMasks;
class TMorrin;
class TfrmMaske;

namespace zk::search {

class SearchCommands : public QObject
{
    Q_OBJECT
public:
    // Hands the main window of `masks` the commands. `settings` defaults to
    // the main window's settings store, user folder and settings file.
    explicit SearchCommands(MorrinMasks &masks, std::function<SearchSettings()> settings = {});
    ~SearchCommands() override;

    TfrmSearch &searchDialog() const { return *m_search; }

    // Picks the file to save to or load from ("*.sql|SQL Suche"); empty: none.
    // A file dialog in the user folder unless set.
    using FileChooser = std::function<QString(bool save, const QString &folder, const QString &name)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // Runs the search in all tables (modal unless set); the dialog's result.
    void setSearchAllRunner(std::function<int(TfrmSearchAll &)> runner) { m_runSearchAll = std::move(runner); }

    // F3 (the field of the grid's focused column) and Ctrl+F3 (the mask's
    // focused field): the search dialog shown modally.
    void Datensatzsuchen1Click(bool focusedField);
    // The search command of a mask (its button with tag 0): the dialog for
    // the mask, which must be the active one, with the field preselected.
    void searchInMask(TfrmMaske &mask, const QString &preselect, bool adjust);
    // A double click on a cell of the mask's record grid: the dialog on the
    // cell's field with its text, for the user to finish.
    void searchGridValue(TfrmMaske &mask, const QString &field, const QString &text);
    // A double click on a cell of a detail grid: "ist gleich" with the cell's
    // text as a new selection, at once; false when it did not run.
    bool searchGridCell(TfrmMaske &mask, const QString &field, const QString &text);
    // The SQL bar.
    void dxBarBtnSQLClick();
    void dxBarSQLCleanClick();
    void dxBarBtnSqlSaveClick();
    void dxBarBtnSQLLoadClick();
    void dxBarBtnSQLEditClick();
    void dxBarBtnPrevClick();
    void dxBarButton4Click();
    void dxBarBtnFlipOrderClick();
    // "Suchen in &allen Tabellen": the dialog, then the table with the hits.
    void SuchalleClick();

private:
    TfrmMaske *openMask() const;
    void runChosenLine();
    void showFlipPicture();

    MorrinMasks &m_masks;
    // The main window closes itself away when the program ends, before
    // the objects of its commands are destroyed.
    QPointer<TMorrin> m_main;
    std::unique_ptr<TfrmSearch> m_search;
    FileChooser m_chooseFile;
    std::function<int(TfrmSearchAll &)> m_runSearchAll;
};

} // namespace zk::search
