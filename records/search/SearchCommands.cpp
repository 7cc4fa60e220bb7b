/*
 * Connects the search commands of the main window with the active mask window and the search
 * dialog. The constructor registers a handler per command name and the destructor takes them back.
 * Handlers that work on a mask get it from openMask() and leave the search alone without one;
 * after a change they bring the bar's history, the SQL button or the browser title in line.
 * Editing a line and stepping through the history both end in runChosenLine(). SuchalleClick()
 * carries the result of the search over all tables into a mask window.
 */
#include "records/search/SearchCommands.h"

#include "core/context/AppContext.h"
#include "core/context/Busy.h"
#include "core/mainwindow/Morrin.h"
#include "core/settings/SettingsStore.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/text/TextFile.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTableView>

namespace zk::search {

namespace {

const QString kSqlFilter = QStringLiteral("SQL Suche (*.sql)");

} // namespace

SearchCommands::SearchCommands(MorrinMasks &masks, std::function<SearchSettings()> settings)
    : m_masks(masks)
    , m_main(&masks.main())
{
    TMorrin &main = masks.main();
    // `settings` may be empty. The default reads the main window's settings anew at each call, and
    // it holds references, so `main` and `masks` must outlive the dialog.
    if (!settings) {
        settings = [&main, &masks] {
            const Settings &s = main.settings().settings();
            SearchSettings out;
            out.saveSearch = s.saveSearch;
            out.autoComplete = s.autoComplete;
            out.autoCompleteLines = s.autoCompleteLines;
            out.sqlNewSet = s.sqlNewSet;
            out.userFolder = main.context().userFolder;
            out.settingsFile = main.settingsFile();
            out.historyTable = searchHistoryTable(masks);
            return out;
        };
    }
    // The dialog has two owners, this pointer and its parent window; the destructor settles which
    // one deletes it.
    m_search = std::make_unique<TfrmSearch>(masks, std::move(settings), &main);

    // The handler drops the QAction it is given. An unknown command name trips the assertion in
    // debug builds.
    auto serve = [&main](const char *name, std::function<void()> run) {
        const bool known = main.setCommandHandler(QLatin1String(name), [run = std::move(run)](QAction *) { run(); });
        Q_ASSERT_X(known, "SearchCommands", name);
    };
    serve("Datensatzsuchen1", [this] { Datensatzsuchen1Click(false); });
    serve("DatensatzSuchenFeld1", [this] { Datensatzsuchen1Click(true); });
    serve("dxBarBtnSQL", [this] { dxBarBtnSQLClick(); });
    serve("dxBarSQLClean", [this] { dxBarSQLCleanClick(); });
    serve("dxBarBtnSqlSave", [this] { dxBarBtnSqlSaveClick(); });
    serve("dxBarBtnSQLLoad", [this] { dxBarBtnSQLLoadClick(); });
    serve("dxBarBtnSQLEdit", [this] { dxBarBtnSQLEditClick(); });
    serve("dxBarBtnPrev", [this] { dxBarBtnPrevClick(); });
    serve("dxBarButton4", [this] { dxBarButton4Click(); });
    serve("dxBarBtnFlipOrder", [this] { dxBarBtnFlipOrderClick(); });
    serve("Suchalle", [this] { SuchalleClick(); });
    // A line chosen in the bar marks the searched columns once it ran.
    connect(main.dxBarSQL_List, &QComboBox::activated, this, [this] {
        if (TfrmMaske *mask = openMask())
            mask->setSearchFields(QString());
        m_search->ChangeBrowserTitel();
    });
    // The picture follows the button however its state changes: a click, or a
    // mask window made active showing its own order on it.
    if (QAction *flip = main.action(QStringLiteral("dxBarBtnFlipOrder")))
        connect(flip, &QAction::toggled, this, [this] { showFlipPicture(); });
    showFlipPicture();
}

SearchCommands::~SearchCommands()
{
    if (!m_main) {
        // The search dialog was a child of the main window and went with it.
        (void)m_search.release();
        return;
    }
    TMorrin &main = *m_main;
    // The handlers capture `this`, so they must go before the object does; a command added to the
    // constructor needs its name here too.
    for (const char *name : {"Datensatzsuchen1", "DatensatzSuchenFeld1", "dxBarBtnSQL", "dxBarSQLClean",
                             "dxBarBtnSqlSave", "dxBarBtnSQLLoad", "dxBarBtnSQLEdit", "dxBarBtnPrev", "dxBarButton4",
                             "dxBarBtnFlipOrder", "Suchalle"})
        (void)main.setCommandHandler(QLatin1String(name), {});
}

// The common precondition of the handlers: the active mask, but null when it has no data set or a
// closed one. Callers may therefore use nxCachedDataSet() without a test of their own.
TfrmMaske *SearchCommands::openMask() const
{
    TfrmMaske *mask = m_masks.activeMask();
    return mask && mask->nxCachedDataSet() && mask->nxCachedDataSet()->isOpen() ? mask : nullptr;
}

void SearchCommands::Datensatzsuchen1Click(bool focusedField)
{
    TfrmMaske *mask = openMask();
    if (!mask)
        return;
    QString field;
    if (focusedField) {
        field = mask->focusedField();
    } else if (QTableView *grid = mask->recordGrid(); grid && grid->currentIndex().isValid()) {
        const int column = grid->currentIndex().column();
        // The grid column doubles as the index of the data set's field, so it must lie in that
        // range.
        if (column >= 0 && column < mask->nxCachedDataSet()->fieldCount())
            field = mask->nxCachedDataSet()->field(column).name;
    }
    m_search->showFor(field, !focusedField);
}

void SearchCommands::searchGridValue(TfrmMaske &mask, const QString &field, const QString &text)
{
    if (&mask == openMask())
        m_search->showFor(field, true, text);
}

bool SearchCommands::searchGridCell(TfrmMaske &mask, const QString &field, const QString &text)
{
    if (&mask != openMask() || text.isEmpty())
        return false;
    return m_search->searchCell(field, text);
}

void SearchCommands::searchInMask(TfrmMaske &mask, const QString &preselect, bool adjust)
{
    if (&mask != openMask())
        return;
    m_search->showFor(preselect, adjust);
}

// Runs the line that the combo box shows, so callers must select it first; the mask's search
// fields and the title are updated after the run.
void SearchCommands::runChosenLine()
{
    m_masks.dxBarSQL_ListCloseUp();
    if (TfrmMaske *mask = openMask())
        mask->setSearchFields(QString());
    m_search->ChangeBrowserTitel();
}

void SearchCommands::dxBarBtnSQLClick()
{
    TfrmMaske *mask = openMask();
    if (!mask) {
        m_masks.setSqlButtonDown(false);
        return;
    }
    {
        BusyGuard busy(m_masks.busyState());
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A toggle: an active search is switched off, an inactive one brought back from SQLAlt.
        // With a blank SQLAlt nothing is switched and no error is shown.
        if (mask->search().SQLActive)
            mask->switchSearchOff();
        else if (!mask->search().SQLAlt.trimmed().isEmpty() && !mask->switchSearchOn())
            zk::ui::error(mask, TfrmMaske::searchFailedText(mask->searchError()));
        QApplication::restoreOverrideCursor();
    }
    m_search->ChangeBrowserTitel();
    // Set from the mask's real state rather than from the click: if switching on failed, the
    // button comes up again.
    m_masks.setSqlButtonDown(mask->search().SQLActive);
}

void SearchCommands::dxBarSQLCleanClick()
{
    TfrmMaske *mask = openMask();
    if (!mask)
        return;
    const QString where = mask->search().SQLWhere.trimmed();
    // At most one line survives, the mask's own condition; a blank one gives an empty list rather
    // than an empty line.
    const QStringList kept = where.isEmpty() ? QStringList() : QStringList{where};
    mask->setSearchHistory(kept);
    // The second argument is the line to show as selected, empty when the mask has no search.
    m_masks.setSqlHistory(kept, mask->hasSearch() ? mask->nxCachedDataSet()->records().whereLine() : QString());
}

void SearchCommands::dxBarBtnSqlSaveClick()
{
    TfrmMaske *mask = openMask();
    if (!mask)
        return;
    const QString folder = m_masks.settings().userFolder;
    const QString name = mask->tableName() + QStringLiteral(".sql");
    // m_chooseFile, when set, stands in for the file dialog; its first argument is true for saving
    // and false for loading. Folder and name are joined as they are, so the folder must end with a
    // separator: "/daten/" and "Teile.sql" give "/daten/Teile.sql".
    const QString file = m_chooseFile ? m_chooseFile(true, folder, name)
                                      : QFileDialog::getSaveFileName(&m_masks.main(), QString(), folder + name, kSqlFilter);
    if (file.isEmpty())
        return;
    QString error;
    if (!zk::text::writeTextLines(file, m_masks.sqlHistory(), zk::text::Encoding::Utf8, zk::text::LineEnd::CrLf, &error))
        zk::ui::error(&m_masks.main(),
                      QStringLiteral("Die SQL Suche konnte nicht in \"%1\" gespeichert werden:\n%2").arg(file, error));
}

void SearchCommands::dxBarBtnSQLLoadClick()
{
    TfrmMaske *mask = openMask();
    if (!mask)
        return;
    const QString folder = m_masks.settings().userFolder;
    const QString file = m_chooseFile ? m_chooseFile(false, folder, QStringLiteral("*.sql"))
                                      : QFileDialog::getOpenFileName(&m_masks.main(), QString(), folder, kSqlFilter);
    if (file.isEmpty())
        return;
    QString error;
    const std::optional<QStringList> lines = zk::text::readTextLines(file, std::nullopt, nullptr, &error);
    if (!lines) {
        zk::ui::error(&m_masks.main(),
                      QStringLiteral("Die SQL Suche \"%1\" konnte nicht geladen werden:\n%2").arg(file, error));
        return;
    }
    QStringList list;
    // Blank lines go, and of equal lines the first stays. The comparison respects case: "A=1", "",
    // "A=1", "a=1" leaves "A=1" and "a=1".
    for (const QString &line : *lines)
        if (!line.trimmed().isEmpty() && !list.contains(line))
            list << line;
    // Lines from a file are conditions from outside: chosen later, they pass
    // the guard's column rule. Nothing runs now; the selection stays.
    mask->setSearchHistory(list);
    m_masks.setSqlHistory(list, mask->hasSearch() ? mask->nxCachedDataSet()->records().whereLine() : QString());
}

void SearchCommands::dxBarBtnSQLEditClick()
{
    TfrmMaske *mask = openMask();
    if (!mask)
        return;
    QComboBox *combo = m_masks.main().dxBarSQL_List;
    const QString current = combo->currentText();
    const std::optional<QString> edited =
        zk::ui::inputBox(&m_masks.main(), QStringLiteral("SQL Suche bearbeiten"), QStringLiteral("SQL"), current);
    if (!edited || *edited == current)
        return;
    // Brings line breaks and runs of blanks down to single spaces, so "  A   = 1 " becomes "A =
    // 1".
    const QString line = edited->simplified();
    if (line.isEmpty())
        return;
    if (combo->findText(line, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
        combo->addItem(line);
    {
        // Signals are blocked while the selection moves, since runChosenLine() does the work
        // itself afterwards.
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(combo->findText(line, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    }
    runChosenLine();
}

void SearchCommands::dxBarBtnPrevClick()
{
    QComboBox *combo = m_masks.main().dxBarSQL_List;
    const int index = combo->findText(combo->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // Covers both the first line (0), which has none before it, and a text that is not in the list
    // (-1).
    if (index <= 0 || !openMask())
        return;
    {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index - 1);
    }
    runChosenLine();
}

void SearchCommands::dxBarButton4Click()
{
    QComboBox *combo = m_masks.main().dxBarSQL_List;
    const int index = combo->findText(combo->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // With three lines the last index is 2, and 2 >= 3 - 1 ends the stepping there.
    if (index < 0 || index >= combo->count() - 1 || !openMask())
        return;
    {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index + 1);
    }
    runChosenLine();
}

void SearchCommands::dxBarBtnFlipOrderClick()
{
    QAction *button = m_masks.main().action(QStringLiteral("dxBarBtnFlipOrder"));
    TfrmMaske *mask = openMask();
    if (button && mask) {
        // The order goes into the records before the reload, which then works with it.
        mask->nxCachedDataSet()->records().setFlipOrder(button->isChecked());
        m_masks.dxBarReloadClick();
    }
    showFlipPicture();
}

void SearchCommands::showFlipPicture()
{
    if (QAction *button = m_masks.main().action(QStringLiteral("dxBarBtnFlipOrder")))
        button->setIcon(QIcon::fromTheme(button->isChecked() ? QStringLiteral("view-sort-descending")
                                                             : QStringLiteral("view-sort-ascending")));
}

void SearchCommands::SuchalleClick()
{
    int result = QDialog::Rejected;
    QString table;
    QString where;
    QString field;
    {
        // The dialog lives only in this block, so its results are copied out before it is
        // destroyed. m_runSearchAll, when set, runs it in place of exec().
        TfrmSearchAll dialog(m_masks.database(), m_masks.activeMask(), &m_masks.main());
        result = m_runSearchAll ? m_runSearchAll(dialog) : dialog.exec();
        table = dialog.DBName;
        where = dialog.SQLStrg;
        field = dialog.field();
    }
    if (result != QDialog::Accepted || table.isEmpty() || where.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The condition was made from the typed value: the user's own.
    const bool opened = m_masks.DatenbankPreOpen(table, where, QString(), zk::db::ConditionOrigin::Typed);
    QApplication::restoreOverrideCursor();
    TfrmMaske *mask = openMask();
    // After the attempt to open, the active mask may still be another one; only a window on the
    // wanted table is touched. Case is ignored, so "teile" matches "Teile".
    if (!mask || mask->tableName().compare(table, Qt::CaseInsensitive) != 0)
        return;
    if (!opened) {
        // A window that shows the table already: its selection switched off,
        // the condition put in as the line the status button brings back.
        BusyGuard busy(m_masks.busyState());
        if (mask->search().SQLActive)
            mask->switchSearchOff();
        // Goes in once the old search is off and before switchSearchOn(), which brings back this
        // line.
        mask->setPreviousSearch(where);
        if (!mask->switchSearchOn())
            zk::ui::error(mask, TfrmMaske::searchFailedText(mask->searchError()));
    }
    // Marks the searched field only if the search took hold; for the field "Name" the list is
    // "Name;".
    if (mask->search().SQLActive)
        mask->setSearchFields(field + QLatin1Char(';'));
    m_masks.setSqlButtonDown(mask->search().SQLActive);
    m_search->ChangeBrowserTitel();
}

} // namespace zk::search
