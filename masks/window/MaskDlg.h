#pragma once
// The mask window: one database table shown through a record form built from
// a mask definition file, a record grid, the linked files of the current
// record and viewer pages. The mask builder creates it and adds the designed
// controls; this class holds the window's fields, its designed components
// and the handlers of its field controls. Opening the table, record editing
// and the other commands live in further source files of the class.
//
// Components are found by name without regard to case (FindComponent), as
// the mask file's Parent, Page_n and Sort keys and other parts of the program
// do; each name belongs to one component of the window.

#include "core/mainwindow/MaskHost.h"
#include "masks/data/DataSource.h"
#include "masks/data/DataSourceFields.h"
#include "masks/window/MaskEditStyle.h"
#include "masks/data/MaskNumbering.h"
#include "masks/data/MaskRecordFiles.h"
#include "masks/data/MaskSearch.h"
#include "masks/window/MaskServices.h"
#include "masks/data/MaskTable.h"
#include "masks/controls/OfficePager.h"
#include "masks/definition/UserMaskIni.h"
#include "platform/db/ConditionGuard.h"
#include "platform/db/UpdateSql.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTableView;
class QTimer;
class QTreeWidget;
class TMaskBtn;

namespace zk::dde {
class Client;
}
namespace zk::db {
class Connection;
class SelectionReader;
}
namespace zk::ini {
class IniFile;
}
namespace zk::masks {
class MaskDataSet;
class MaskFrame;
}
namespace zk::masks::gridview {
class DetailGridModel;
class RecordGrid;
}

class TfrmMaske : public QWidget, public MaskChild
{
    Q_OBJECT
public:
    // `maskFile` is the mask definition file the window is built from (the
    // main window's current mask file, Dbm, when it is created).
    TfrmMaske(zk::masks::MaskServices &host, const QString &maskFile, QWidget *parent = nullptr);
    ~TfrmMaske() override;

    zk::masks::MaskServices &host() const { return m_host; }
    // The mask definition file the window was built from, as given.
    QString definitionFile() const override { return m_maskFile; }
    // The hint: the mask file path in upper case (set by the builder).
    QString Hint() const { return m_hint; }
    void setHint(const QString &hint)
    {
        m_hint = hint;
        setProperty("hint", hint);
    }

    // --- components by name -------------------------------------------------
    // The component of that name (case-insensitive); nullptr when none.
    QObject *FindComponent(const QString &name) const;
    // Gives the component the name; false (and the name unchanged) when
    // another component bears it or it is no valid component name.
    bool registerComponent(QObject *component, const QString &name);
    QStringList componentNames() const;
    // The report data sets of the mask's linked tables ("DB_" + T); each reads
    // the detail query "Query_" + T.
    QStringList reportDataSources() const { return frxDataSources; }
    void addReportDataSource(const QString &name)
    {
        if (!frxDataSources.contains(name, Qt::CaseInsensitive))
            frxDataSources.append(name);
    }

    // --- mask buttons ---------------------------------------------------------
    // What a click on a mask button (Button_n) does; it gets the button, whose
    // tag and settings name the command. The buttons are disabled while no
    // handler is set and enabled when one is; an empty handler disables them
    // again.
    using ButtonHandler = std::function<void(TMaskBtn &)>;
    // Which commands the handler serves; a button whose command it does not
    // serve stays disabled. Empty: every command.
    using ButtonFilter = std::function<bool(int tag)>;
    void setButtonHandler(ButtonHandler handler, ButtonFilter serves = {});
    bool hasButtonHandler() const { return bool(m_buttonHandler); }
    // A button of the command can be clicked: a handler is set and serves it.
    bool servesButton(int tag) const { return m_buttonHandler && (!m_buttonServes || m_buttonServes(tag)); }
    // The builder wires each button it creates to this.
    void maskButtonClicked(TMaskBtn &button);

    // --- tab order ----------------------------------------------------------
    // Windowed controls are kept in a tab list per parent, in creation order.
    void addTabStop(QWidget *control);
    // Moves the control to that position of its parent's list (clamped).
    void setTabOrder(QWidget *control, int position);
    int tabOrderOf(QWidget *control) const;
    // Makes Qt's focus chain follow the tab lists, parents before children.
    void applyTabOrder();
    // A record grid at the bottom of the window: the form above it keeps the
    // height the mask file gives it (scrolled when the window is smaller),
    // the grid takes the rest, and a splitter lies between them.
    void splitFormAndGrid(int formHeight);

    // The window is being closed (or was): builders and timers leave it alone.
    bool isClosing() const { return m_closing; }

    // --- the main window's view of the mask (MaskChild, RecordContext) --------
    QWidget *maskWidget() override { return this; }
    QString maskFile() const override { return m_hint; }
    QString maskTitle() const override { return m_table.MaskTitel; }
    QString databaseFolder() const override { return m_table.DBPfad; }
    QString tableSettingsFile() const override { return m_table.DatenBankini; }
    QString tabCaption() const override { return m_table.TabCaption.isEmpty() ? m_table.Tabelle : m_table.TabCaption; }
    void setTabCaption(const QString &caption) override { m_table.TabCaption = caption; }
    MaskChild::DataState dataState() const override;
    bool hasField(const QString &name) const override;
    bool hasActiveMask() const override { return true; }
    QString tableName() const override { return m_table.Tabelle; }
    QString lastSearch() const override { return m_host.lastSearch(); }
    QString cadFolder() const override { return m_table.CadPath; }
    const FieldSource *currentRecord() const override { return &m_fields; }
    const zk::ini::IniFile *tableSettings() const override { return TableIni.get(); }
    // Names the table the window shows before one opens (the builder, a
    // host that opens the data source itself).
    void setTableName(const QString &table) { m_table.Tabelle = table; }
    // The folders of the database and of the records' files, as an open
    // sets them from the settings and the table settings.
    void setFolders(const QString &databaseFolder, const QString &cadFolder);
    // Reads the table settings file and holds it in memory until the window
    // closes; false when there is no such file (the settings are empty then).
    bool loadTableSettings(const QString &path);
    // The table shown, its folders and captions as set, without defaults.
    const zk::masks::MaskTable &table() const { return m_table; }
    // The current record's files, the memo file and the files still to copy.
    const zk::masks::MaskRecordFiles &recordFiles() const { return m_files; }
    // The counter numbering of new records.
    const zk::masks::MaskNumbering &numbering() const { return m_numbering; }

    // --- data ---------------------------------------------------------------
    // The data source every data-bound control of the mask uses. The window
    // takes ownership.
    void setMainDataSource(zk::masks::DataSource *source);

    // --- field handlers (field entry and defaults) ---------------------------
    void FeldonEnter(QWidget *editor);
    void FeldonExit(QWidget *editor);
    // True when the key was consumed.
    bool FeldKeyDown(QWidget *editor, int key, Qt::KeyboardModifiers shift);
    void FeldDblClick(QWidget *control);
    void CheckBoxClick(QWidget *checkBox);
    // The field's look-up (field look-ups of the table settings).
    void FeldLookUp(QWidget *editor);
    // The first field editor bound to the field that can take the focus.
    QWidget *editorOfField(const QString &field) const;
    // Shows the control (the pages that hold it, the form scrolled to it)
    // and gives it the focus; false when it is no control of this window.
    bool focusControl(QWidget *control);
    bool focusField(const QString &field);

    // --- memo fields --------------------------------------------------------
    void DBMemoClick(QWidget *memo);
    void DBDblMemoClick(QWidget *memo);
    void DBMemoKeyUp(QWidget *memo, int key, Qt::KeyboardModifiers shift);
    // Empties the file tabs and the linked-files tree.
    void ClearTree();

    // --- opening a table (MaskDlgOpen.cpp) ------------------------------------
    // The first show: opens the mask file's table on its newest record. Runs
    // once (also when called before the window is visible); a host without a
    // database leaves the data source to itself.
    void FormShow();
    // Mirrors the window's state on the main window when it becomes active.
    void FormActivate();
    // Opens `Datei` with the WHERE line `SQLStrg` and, only with it, the ORDER
    // line; true when the dataset is open afterwards. A condition that does
    // not open is dropped and the table opened without it. `origin` says where
    // the lines came from: only the user's own typing may go beyond the table's
    // columns.
    bool Datenbankoeffnen(const QString &Datei, const QString &SQLStrg, const QString &sqlOrder,
                          zk::db::ConditionOrigin origin = zk::db::ConditionOrigin::Typed);
    // The update statements of the open table, as the record set writes them.
    zk::db::UpdateSql BuiltnxSqlUpdateObject() const;
    // Applies TempField (edit masks, display labels, required flags).
    void ReadFieldProps();
    void MainQueryBeforeOpen();
    void nxCachedDataSetAfterOpen();
    // "neu Laden": the query run again, back on the record shown.
    bool dxBarReloadClick();
    // A search condition on the table shown (the SQL bar, a restored search):
    // the query's WHERE line replaced and the query opened again. A condition
    // that does not open is dropped (with a warning unless `quiet`) and the
    // table shown without it; false then.
    bool runCondition(const QString &whereLine, const QString &orderLine = {}, bool quiet = false,
                      zk::db::ConditionOrigin origin = zk::db::ConditionOrigin::Typed);
    // The SQL bar's status button: the WHERE line taken out of the query and
    // kept as the previous line (SQLAlt), a sort line kept; false when no WHERE
    // line was in effect or the table did not open again.
    bool switchSearchOff();
    // The previous line put back as the WHERE line; false when there is none
    // or it did not open (the table is shown without it then).
    bool switchSearchOn();
    // The line the status button puts back (a search in all tables hands it in).
    void setPreviousSearch(const QString &whereLine) { m_search.SQLAlt = whereLine; }
    // The query's lines: 0 "SELECT * FROM ...", 1 the WHERE line, 2 the ORDER
    // line; empty when absent. More than one line: a search is active.
    QString queryLine(int index) const;
    // Why the last search condition did not open; empty after one that did.
    QString searchError() const { return m_searchError; }
    // "Die Suche konnte nicht ausgeführt werden:" and the reason below it.
    static QString searchFailedText(const QString &reason);
    // "Achtung! Kann ... nicht öffnen, Datenbank inkompatibel." and the reason.
    static QString cannotOpenText(const QString &table, const QString &reason);
    bool hasSearch() const;
    // The search condition, its history and the search form's fields.
    const zk::masks::MaskSearch &search() const { return m_search; }
    // The fields of the search form that go with the search in effect.
    void setSearchFields(const QString &fields) { m_search.SQLFelder = fields; }
    // The table's search history, as its file or another window holds it.
    void setSearchHistory(const QStringList &lines) { m_search.SQLList = lines; }
    // Adds the line to the search history unless it is there already.
    void rememberSearch(const QString &line) { m_search.remember(line); }
    QString openTimeText() const;
    QString recordCountText() const;
    zk::masks::MaskFrame &frame() const;
    // The record grid follows the record and moves it, but never away from a
    // record being edited or inserted.
    void connectRecordGrid(QTableView *view);
    // The grid's find panel above the view, hidden until "Schnellsuche
    // (Strg+F)" shows it; Enter goes to the next record that holds the text.
    void buildFindPanel(QWidget *grid, QTableView *view);
    // The next row after the current one (wrapping) with a cell that holds
    // the text, without regard to case; -1 when none does.
    int findRow(const QString &text) const;
    zk::masks::UserMaskIni userIni() const;
    // The table's newest key (its highest ZKID); nullopt for an empty table.
    static std::optional<qint64> newestKey(zk::db::Connection &db, const QString &table);

    // --- record editing (MaskDlgEdit.cpp) ------------------------------------
    // The cached dataset's events; a "before" handler returning false has told
    // the user why the operation does not happen.
    bool nxCachedDataSetBeforeInsert();
    void nxCachedDataSetNewRecord();
    void nxCachedDataSetAfterInsert();
    bool nxCachedDataSetBeforeEdit();
    void nxCachedDataSetAfterEdit();
    bool nxCachedDataSetBeforePost();
    void nxCachedDataSetAfterPost();
    void nxCachedDataSetPostError();
    void nxCachedDataSetBeforeCancel();
    void nxCachedDataSetAfterCancel();
    bool nxCachedDataSetBeforeDelete();
    void nxCachedDataSetAfterDelete();
    void nxCachedDataSetBeforeScroll();
    void ReloadDataSetTimerTimer();
    void MainDataSourceStateChange();
    void BuiltLockBtn();
    // Numbers the new record from the counter file; false when no number
    // could be drawn (the post does not happen).
    bool CadNummerVergabe();
    void SetFieldsdefaultColor();

    // --- presets and calculated fields (MaskDlgPresets.cpp) --------------------
    void InsertPreparation();
    void NewRecordRules();
    void CarryValues();
    void EditPresets();
    void CancelPresets();
    void CalculateFields();

    // --- record change (MaskDlgRecord.cpp) ----------------------------------
    void MainDataSourceDataChange(const QString &field);
    void CheckMultiPfad();

    // --- the record grid's behaviour (MaskDlgGrid.cpp) ---------------------------
    // Gives the record grid its sort, filter, groups, footer, rules, layout and
    // menus; the saved layout of the table and its rules are read.
    void buildRecordGridBehaviour();
    // The record grid's behaviour; null without a record grid.
    zk::masks::gridview::RecordGrid *recordGridBehaviour() const { return m_gridBehaviour; }
    // The reader of the dataset's connection that the grids' reads go
    // through (made at the first call; null without a dataset).
    zk::db::SelectionReader *selectionReader();
    // "&markierte Selektieren": the marked rows' keys become the condition;
    // nothing happens with nothing marked.
    bool MarkierteSelektierenClick();
    // The mask's query again with the grid's sort line, back on the record.
    bool gridSort(const QString &orderLine);
    // The record grid's sort line while it shows `table`: a search or a
    // reopen without a sort of its own keeps the grid's. Empty otherwise.
    QString gridOrderLine(const QString &table) const;
    // The grid's filter on the mask's query.
    bool gridFilter(const QString &condition, const QVariantList &values);
    // Adds or replaces the rule with this expression on the record grid
    // (mask buttons with rule properties).
    void AddConditionalRule(const QString &aRuleField, const QString &aExpression, bool aRowArea, const QColor &aColor);
    // Removes the rules mask buttons added since the last search.
    void DeleteAllRules();
    // The expressions of the rules mask buttons added since the last search.
    const QStringList &addedRules() const { return FRulsList; }
    // Stores the record grid's layout and rules in the user's Grid folder.
    void saveGridLayouts();
    // What a double click on a grid cell asks of the search dialog: the field
    // chosen, the cell's text put in, shown for the user to finish or run at
    // once (`runNow`, the detail grids). The search dialog's room sets it;
    // without one a double click only moves to the record.
    using GridSearchHandler = std::function<void(TfrmMaske &mask, const QString &field, const QString &text, bool runNow)>;
    void setGridSearchHandler(GridSearchHandler handler) { m_gridSearch = std::move(handler); }
    void searchFromGrid(const QString &field, const QString &text, bool runNow)
    {
        if (m_gridSearch)
            m_gridSearch(*this, field, text, runNow);
    }
    // The memo window for a field of a data source; `title` empty keeps the
    // editor's own.
    void editMemoField(zk::masks::DataSource *data, const QString &field, const QString &title);
    // A double click on a memo column of a grid: the memo editor set below,
    // else the memo window titled "Memofeld: " + field.
    void openMemo(zk::masks::DataSource *data, const QString &field);
    // What a double click on a memo column of the record grid opens; the
    // memo window above unless set.
    using MemoEditor = std::function<void(TfrmMaske &mask, zk::masks::DataSource &data, const QString &field)>;
    void setMemoEditor(MemoEditor editor) { m_memoEditor = std::move(editor); }
    // The memo window for a memo cell of a detail grid; what it posts takes
    // the [onPOST] defaults as a row posted in the grid does.
    void editDetailMemo(zk::masks::gridview::DetailGridModel *model, const QModelIndex &index);

    // --- close (MaskDlgClose.cpp) ----------------------------------------------
    void FormClose();
    bool CallDDE(const QString &befehl, const QString &fDDEItem, bool CR);

    // --- the record's drawing and the CAD link (mask buttons, CAD link) ---------
    bool isRecordLocked() const { return recordLocked(); }
    // The mask's CAD extension (AExt, ".DWG") and its entry in the settings'
    // external-program list (APrg, -1 when the extension has none).
    QString cadExtension() const { return AExt; }
    int extensionEntry() const { return APrg; }
    // The conversation with the program of the mask's extension.
    zk::dde::Client *ddeClient() const { return DDE; }
    // DDEVerbindung: the last command reached the program; the main window's
    // panel 7 shows it while the window is active.
    bool ddeConnected() const { return DDEVerbindung; }
    void setDdeConnected(bool connected);
    // When the record message shows (DataSetMessage): 0 on drawing calls, 1 on
    // program calls, 2 on both; -1 never.
    int messageTrigger() const { return DataSetMessage; }
    void setMessageTrigger(int trigger) { DataSetMessage = trigger; }
    // `OpenDataSetMessage`: the record message in its dialog before the
    // action its trigger names, then its delete option applied. The messages'
    // room sets what does it; without one nothing is shown.
    void setMessageOpener(std::function<void(TfrmMaske &)> opener) { m_messageOpener = std::move(opener); }
    void OpenDataSetMessage()
    {
        if (m_messageOpener)
            m_messageOpener(*this);
    }
    // The base name of the record's files, as a variant file chosen in the
    // linked-files tree makes it.
    void setIndexDatei(const QString &name) { m_files.IndexDatei = name; }
    // The field whose value labels the record's files in mails (EmailFeld of
    // the table settings or of the record's extended index section).
    QString emailField() const { return EmailField; }
    // The record grid's row menu.
    QMenu *recordMenu() const { return PopupGitter; }
    // The files a record copy copies once the new record is posted.
    void setFilesToCopy(const QStringList &files, bool afterPost)
    {
        m_files.CopyFileListe = files;
        m_files.CopyFilesAfterPost = afterPost;
    }
    // What copies the files of a record copy after its post (DBCopyFiles);
    // without it the files are dropped.
    void setCopiedRecordPosted(std::function<void(TfrmMaske &)> copyFiles) { m_copyFiles = std::move(copyFiles); }
    // The look-up of a field (FeldLookUp); without one a field has none.
    void setLookUpHandler(std::function<void(TfrmMaske &, QWidget *)> lookUp) { m_lookUp = std::move(lookUp); }
    // What writes the window's link file for "%LINK"; without it there is none.
    void setLinkFileWriter(std::function<QString(TfrmMaske &)> writer) { m_linkWriter = std::move(writer); }
    QString writeLinkFile() override { return m_linkWriter ? m_linkWriter(*this) : QString(); }

    // --- the main window's commands on the mask ---------------------------------
    void refreshRecordState() override;
    void reopenQuery() override;
    void datasetAction(DatasetAction action) override;
    QList<int> selectedRows() const override;
    bool focusRow(int row) override;
    void selectAll() override;
    int currentRow() const override;
    void markRows(const QList<int> &rows) override;
    void runSearch(const QString &table, const QString &condition) override;
    // A search another user shared, run in this window: its table opened here
    // when it shows another, then the condition remembered and run (checked
    // as one from outside). Hosts that route shared searches elsewhere do not
    // call it.
    void runSearchHere(const QString &table, const QString &condition);

    // --- texts of the table settings, expanded for this window's record -------
    // `CheckIniMacro`: the text with its "%" codes expanded for `field` of the
    // record through the host's macros; `safe` also allows the codes that ask,
    // count or pick. The whole text counts as configured.
    QString checkIniMacro(const QString &text, const QString &field, bool safe);
    // `ReplaceField`: "<field>" references put in from the record.
    QString replaceField(const QString &text) const;
    // replaceField() for a configured path: nullopt when a value put in would
    // move the path (see PathFromMarked).
    std::optional<QString> replaceFieldInPath(const QString &text) const;
    // `CheckforEnter`: the preset `field` of `section` in the table settings
    // with references and macros put in (the codes of the configured preset
    // only, never those of record values put into it); nullopt when there is
    // no such key.
    std::optional<QString> checkForEnter(const QString &field, const QString &section);

    // --- designed components other code uses, read only ---------------------
    // The cached dataset; the same object as MainDataSource() once a table opened.
    // Null before the first table opened.
    zk::masks::MaskDataSet *nxCachedDataSet() const { return m_dataSet; }
    // The data source the controls are bound to; null while no table is open.
    zk::masks::DataSource *MainDataSource() const { return m_dataSource; }

    // --- designed components other code uses, read only ---------------------
    // The 500 ms one-shot timer that reloads the dataset after a post.
    QTimer *reloadTimer() const { return ReloadDataSetTimer; }
    // The record grid area, hidden until the builder places a grid.
    QWidget *browserPanel() const { return BrowserPanel; }
    // The structure tree area; nullptr once dropped.
    QWidget *structPanel() const { return StructPanel; }
    // The record grid's own panel.
    QWidget *mainBrowserPanel() const { return MainBrowserPanel; }
    // The viewer area, hidden until the builder places it.
    QWidget *viewPanel() const { return ViewPanel; }
    // The viewer pages.
    QStackedWidget *viewerPages() const { return View; }
    // The tabs of the record's files.
    QTabBar *fileTabs() const { return Tab; }
    // The default viewer page's folder line.
    QLabel *viewerFolderLabel() const { return ViewerPfad; }
    // The default viewer page's file line.
    QLabel *viewerFileLabel() const { return ViewerFile; }
    // The default viewer page's button.
    QPushButton *viewerActionButton() const { return ActionBtn; }
    // The black panel of the viewer page "Inventor"; its double click is the
    // viewer's own.
    QWidget *inventorPanel() const { return InventorPanel; }
    // "Print" on that page: it does nothing, so it is never enabled.
    QPushButton *inventorPrintButton() const { return InventorPrint; }
    // The record grid's find panel.
    QLineEdit *findPanel() const { return FindPanel; }
    // "Schnellsuche (Strg+F)": shows or hides the find panel.
    QAction *quickSearchAction() const { return Schnellsuche; }
    // The record re-use command; its data is the re-use mark (1 while re-use runs).
    QAction *reuseAction() const { return DatensatzWiederVerwendung; }

    // --- parts the builder places ---------------------------------------------
    // The record grid: its widget, its level and the view of the records.
    void setRecordGrid(QWidget *grid, QObject *level, QTableView *view);
    QWidget *recordGridWidget() const { return DBMainGrid; }
    QTableView *recordGrid() const { return DBMainTableView; }
    // The record grid's marks as row ranges (first, last), and marking them
    // again after the rows were read anew.
    QList<std::pair<int, int>> markedRanges() const;
    void markRanges(const QList<std::pair<int, int>> &ranges);
    // The record grid's first visible row; 0 without a grid.
    int gridTopRow() const;
    // Scrolls the record grid so that the row is the first one visible.
    void scrollGridTo(int row);
    // The window has no structure tree: the record grid takes its place.
    void dropStructPanel();
    // The look of all pagers' tab captions.
    const zk::masks::PagerLook &pagerLook() const { return AdvOfficePageMask; }
    void setPagerLook(const zk::masks::PagerLook &look) { AdvOfficePageMask = look; }
    // The colour of the record grid's even rows; invalid when they are not marked.
    QColor evenRowColor() const { return cxStyleEvenColor; }
    // The mask's last report (full path), which the report commands run.
    QString lastReport() const { return LastReport; }
    void setLastReport(const QString &file) { LastReport = file; }
    // The window has a viewer area.
    bool hasPreview() const { return FPreview; }
    void setPreview(bool on) { FPreview = on; }
    // The fields' properties that every open applies, one line per field:
    // name "/" edit mask "\" display label "," required (1 or 0).
    const QStringList &fieldProperties() const { return TempField; }
    void setFieldProperties(const QStringList &lines) { TempField = lines; }
    // The button that opens the record's drawing.
    TMaskBtn *drawingButton() const;
    void setDrawingButton(TMaskBtn *button);
    // The linked-files tree.
    QTreeWidget *filesTree() const { return TreeList; }
    // The field whose editor had the focus last.
    QString focusedField() const { return FocusedField; }

signals:
    // The current record changed (or its files did): the record folder and
    // the index value are worked out; the file tabs and the tree follow.
    void recordChanged();
    // The record is taken up anew (another record, a refresh, a post): what
    // was opened beside it for the record before (its reference window)
    // closes. recordChanged() follows when it is another record.
    void recordTakenUp();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // --- designed components (other code reads them through the methods above)
    // The cached dataset (made by createDataSet) and its data source (set through
    // setMainDataSource, which rewires the window's signals).
    zk::masks::MaskDataSet *m_dataSet = nullptr;
    zk::masks::DataSource *m_dataSource = nullptr;
    QTimer *ReloadDataSetTimer = nullptr; // 500 ms, one-shot
    QWidget *BrowserPanel = nullptr;      // record grid area, hidden until the builder places a grid
    QWidget *StructPanel = nullptr;
    QWidget *MainBrowserPanel = nullptr;
    QWidget *ViewPanel = nullptr;         // viewer area, hidden until the builder places it
    QStackedWidget *View = nullptr;       // viewer pages (14)
    QTabBar *Tab = nullptr;               // tabs of the record's files
    QLabel *ViewerPfad = nullptr;
    QLabel *ViewerFile = nullptr;
    QPushButton *ActionBtn = nullptr;
    QWidget *InventorPanel = nullptr;
    QPushButton *InventorPrint = nullptr;
    QLineEdit *FindPanel = nullptr; // the record grid's find panel
    QAction *Schnellsuche = nullptr; // shows or hides it
    QAction *DatensatzWiederVerwendung = nullptr; // its data is the re-use mark (1 while re-use runs)
    zk::dde::Client *DDE = nullptr;
    QTimer *ZKMessageTimer = nullptr;     // 3000 ms, one-shot
    QWidget *FormPanel = nullptr;         // the form's controls when the grid has its own place below them
    QSplitter *FormGridSplitter = nullptr;
    QSplitter *BrowserSplitter1 = nullptr;
    QSplitter *StructSplitter = nullptr;
    QWidget *TreelistPanel = nullptr;
    QWidget *DefaultPanel = nullptr;
    QWidget *CADPanel = nullptr;
    QWidget *RTFBetrachter = nullptr;
    QWidget *PixelImage = nullptr;
    QWidget *OfficeViewerPage = nullptr;
    QLabel *ViewerPrg = nullptr;
    QWidget *ImageEnViewVideo = nullptr;
    QWidget *VectorImage = nullptr;
    QWidget *AutoVuePanel = nullptr;
    QWidget *GeoPanel = nullptr;
    QWidget *ZKMessagePage = nullptr;
    QWidget *PanelCadEditor = nullptr;
    QWidget *dxPDFViewer1 = nullptr;
    QObject *cxDBLayout = nullptr; // view repository of look-up and detail grids
    QMenu *PopupGitter = nullptr;  // the record grid's row menu
    QMenu *PopupMenuIPT = nullptr;
    QMenu *PopupMenuPAR = nullptr;
    QMenu *PopupMenuPSM = nullptr;
    QMenu *PopupMenuASM = nullptr;

    // The look of all pagers' tab captions.
    zk::masks::PagerLook AdvOfficePageMask;
    QColor cxStyleEvenColor; // even rows of the record grid
    // --- the window's other fields, in the order of its data model ---------
    // The table shown, the search, the record's files and the numbering are
    // the values further below.
    int AHitColumn = -1;
    int fRecZKID = -1;
    std::unique_ptr<zk::masks::MaskEditStyle> cxStyleController;
    QTreeWidget *TreeList = nullptr;
    bool NoConfirmDatasetFileDelete = false;
    QString BarCodeStrg;
    QString InsertFocus;
    QStringList FRulsList;
    bool DDEVerbindung = false;
    QString EmailField;
    QStringList TempField;
    bool FPreview = false;
    int DataSetMessage = -1;
    std::function<void(TfrmMaske &)> m_messageOpener;
    int APrg = -1;
    QString AExt;
    QString LastReport;
    QWidget *DBMainGrid = nullptr;
    QObject *DBMainGridLevel = nullptr;
    QTableView *DBMainTableView = nullptr;
    zk::masks::gridview::RecordGrid *m_gridBehaviour = nullptr;
    zk::db::SelectionReader *m_gridReader = nullptr; // of the dataset's connection
    // The grid's reads go through a reader of the dataset's connection, and
    // its group rows and footer follow the dataset's new rows.
    void attachGridReader();
    QString FocusedField;
    QPointer<TMaskBtn> ZeichnungsBtn;
    bool OsdChanged = false;
    QDateTime StartTime;
    QDateTime EndTime;
    qint64 OpenTime = 0; // milliseconds between StartTime and EndTime
    QPointer<QWidget> DwgInfo;
    QPointer<QWidget> AutoVueX;
    QPointer<QWidget> DwgView;
    QPointer<QWidget> GeoView;
    QPointer<QWidget> CADEditor;
    QStringList frxDataSources;
    zk::masks::DataState LastState = zk::masks::DataState::Inactive;

    void FormCreate();
    void buildViewer();
    void buildBrowserArea();
    // The editor's field colour and the window colour.
    QColor fieldColor() const;

    void createDataSet(zk::db::Connection &db);
    // Why the condition did not open, in the engine's words about the
    // condition as typed.
    QString conditionError(const QString &whereLine) const;
    void writeLastRec();
    void gotoLastRec();
    bool reusingRecords() const;
    void clearReuseMark();
    bool recordLocked() const;
    void clearNotice();
    QStringList filesOfRecord() const;
    bool fileOfAnotherRecord(const QString &base) const;
    bool deleteRecordFiles(const QString &lastCadFile);
    int recordsWithIndex(const QStringList &values) const;
    void colourMarkedEditors(const QColor &color);

    zk::masks::MaskTable m_table;
    zk::masks::MaskSearch m_search;
    zk::masks::MaskRecordFiles m_files;
    zk::masks::MaskNumbering m_numbering;
    std::unique_ptr<zk::ini::IniFile> TableIni; // the table settings, held while the table is open
    QString m_searchError;
    bool m_shown = false;
    bool m_formClosed = false;
    bool m_presetsApplied = false;
    std::optional<qint64> m_lastInsertKey;
    QElapsedTimer m_openTimer;

    zk::masks::MaskServices &m_host;
    QString m_maskFile;
    QString m_hint;
    bool m_closing = false;
    zk::masks::DataSourceFields m_fields;
    QHash<QString, QPointer<QObject>> m_components; // case-folded name
    QHash<QWidget *, QList<QPointer<QWidget>>> m_tabLists;
    ButtonHandler m_buttonHandler;
    ButtonFilter m_buttonServes;
    std::function<void(TfrmMaske &)> m_copyFiles;
    std::function<void(TfrmMaske &, QWidget *)> m_lookUp;
    GridSearchHandler m_gridSearch;
    std::function<QString(TfrmMaske &)> m_linkWriter;
    MemoEditor m_memoEditor;
};
