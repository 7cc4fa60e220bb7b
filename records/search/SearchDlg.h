#pragma once
// The record search dialog TfrmSearch ("Suchen nach:"): one field of the
// active mask window's table, an operator and one or two values make a
// condition that becomes the mask's WHERE line, alone or combined with the
// selection in effect. One instance lives for the whole run. Searches are
// recorded in the user's search history (server mode) and the first values
// kept in a list of recent values in the user folder.

#include "records/search/SearchCondition.h"
#include "records/search/SearchHistory.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class MorrinMasks;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class RadioGroup;
class TfrmMaske;

namespace zk::search {

// What the dialog reads of the settings.
struct SearchSettings
{
    bool saveSearch = true;       // SaveSearch: record searches, enable the history grid
    bool autoComplete = true;     // AutoVervoll: keep the recent values
    int autoCompleteLines = 300;  // AutoVvCount
    bool sqlNewSet = true;        // SQLNewSet: preset of "SQL neu setzten"
    QString userFolder;           // with trailing separator
    QString settingsFile;         // the section "SuchDlg" of the options
    // The quoted name of the user's search history table (ZKSQL); empty
    // without a user database (local mode, offline).
    QString historyTable;
};

class TfrmSearch : public QDialog
{
    Q_OBJECT
public:
    // `settings` is read at creation and at every show.
    TfrmSearch(MorrinMasks &masks, std::function<SearchSettings()> settings, QWidget *parent = nullptr);
    ~TfrmSearch() override;

    // --- controls (the dialog's state) ---
    QComboBox *cbDatenFeld;
    QStringList fSearchField;
    QLabel *lbFieldCaption;
    QLabel *lbSearch1;
    QLabel *lbSearch2;
    QComboBox *Such1;
    QComboBox *Such2;
    QCheckBox *CaseCheck;
    QStackedWidget *Notebook;
    RadioGroup *SQLOption1;
    RadioGroup *SQLOption2;
    RadioGroup *SQLOption3;
    QRadioButton *SQLNeu;
    QRadioButton *SQLAnd;
    QRadioButton *SQLOr;
    QRadioButton *SQLAndNot;
    QCheckBox *cbLockSearch;
    QTableView *cxGrid1;
    QPushButton *OkBtn;
    QPushButton *Cancelbtn;

    // The field list from the active mask window (BuiltSearchFields).
    void BuiltSearchFields();
    // Chooses the field by name (without regard to case) and adapts the dialog.
    void selectField(const QString &field);
    void cbDatenFeldChange();
    void CheckButtons();
    // Runs the search with the dialog's state; false when it did not run or
    // the condition did not open.
    bool OkBtnClick();
    // A double click on a grid cell: "ist gleich" of the shown page on the
    // field with the cell's text, as a new selection, without the dialog.
    bool searchCell(const QString &field, const QString &text);
    // The mask's search command: the field chosen (with `adjust` the operator
    // page turned to it), the dialog shown modally.
    // A value given becomes the search text.
    int showFor(const QString &field, bool adjust = true, const QString &value = {});
    // A click on a row of the history grid.
    void cxGrid1DBTableView1CellClick(int row);
    // The search picture on the searched columns of the active mask's grid.
    void ChangeBrowserTitel();
    // The history rows shown, newest first.
    const QList<SearchHistoryRow> &historyRows() const { return m_history; }
    // The chosen item of the page shown.
    int chosenItem() const;
    OperatorPage shownPage() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void FormShow();
    void FormClose(bool accepted);
    void setCaseCaption();
    void reloadHistory();
    void rememberValue(const QString &value);
    void readOptions();
    void writeOptions() const;
    QString recentValuesFile() const;
    TfrmMaske *activeMask() const;

    MorrinMasks &m_masks;
    std::function<SearchSettings()> m_settingsSource;
    SearchSettings m_settings;
    QStandardItemModel *m_historyModel;
    QList<SearchHistoryRow> m_history;
    QPointer<TfrmMaske> m_searched; // the mask the last search ran on
};

// The quoted name of the user's search history table, or empty without a
// user database.
QString searchHistoryTable(MorrinMasks &masks);

} // namespace zk::search
