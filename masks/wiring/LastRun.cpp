/*
 * Saves the open mask windows to an ini file and reopens them from it. Each window has numbered
 * keys, and restore() and save() must agree on their names and on the counting: windows from 0,
 * records from 1. Restoring builds a window, then works on whichever window is active, in the
 * order history, table or search, record, top row. Saving reads the same state back from the
 * windows and writes the file once at the end.
 */
#include "masks/wiring/LastRun.h"

#include "core/context/Busy.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/window/MaskFrame.h"
#include "masks/window/MaskServices.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/SafeName.h"
#include "platform/ini/IniFile.h"
#include "platform/text/TextFile.h"

#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace {

const QString kSection = QStringLiteral("LastOpen");

// The window's index ends the key: key("Maske-", 2) gives "Maske-2".
QString key(const char *name, int i)
{
    return QLatin1String(name) + QString::number(i);
}

} // namespace

LastRunMasks::~LastRunMasks() = default;

// Only the reference is kept, so the masks object must outlive this one.
LastRun::LastRun(LastRunMasks &masks)
    : m_masks(masks)
{
}

LastRun::~LastRun() = default;

// Both restore() and save() get their path here, so they meet on the same file.
QString LastRun::fileName(const QString &userFolder)
{
    return zk::fs::resolveCase(zk::fs::safeChildPath(userFolder, QStringLiteral("LastSets.ini")));
}

int LastRun::restore(const std::function<void(const QString &status)> &loading)
{
    const QString userFolder = m_masks.services().settings().userFolder;
    const zk::ini::IniFile ini(fileName(userFolder));
    // Holds the last index, not the number of windows: three saved windows give 2, and the loop
    // runs 0 to 2. Without the key, -1 keeps the loop from running at all.
    const int count = ini.readInteger(kSection, QStringLiteral("Count"), -1);
    // Busy for the whole restore: DDE commands arriving meanwhile are kept for
    // later, and the masks being opened skip their refreshes.
    BusyGuard busy(m_masks.services().busyState());
    for (int i = 0; i <= count; ++i) {
        // An entry without its mask file is skipped.
        const QString maskFile = ini.readString(kSection, key("Maske-", i), QStringLiteral("ERROR"));
        if (maskFile == QLatin1String("ERROR"))
            continue;
        const QString title = ini.readString(kSection, key("MaskeTitel-", i));
        const QString table = ini.readString(kSection, key("MaskeDB-", i));
        TfrmMaske *mask = m_masks.buildMask(maskFile, title);
        // A mask that cannot be built ends the restore; the builder said why.
        if (!mask)
            break;
        // The stored search counts only when it was switched on.
        QString sql, order;
        const bool sqlOn = ini.readInteger(kSection, key("MaskeSQLON-", i), 0) == 1;
        if (sqlOn) {
            // With the search switched off, both texts stay empty, which leads to the unfiltered
            // opening below.
            sql = ini.readString(kSection, key("MaskeSQL-", i));
            order = ini.readString(kSection, key("MaskeSQLOrder-", i));
        }
        if (loading)
            loading(QStringLiteral("Lade Tabelle %1").arg(table));
        // The window just built gets its search history, table and search.
        QPointer<TfrmMaske> window = m_masks.activeMask();
        // A QPointer turns null if the window is destroyed while a table is being opened, so it is
        // tested again after the opening.
        if (!window)
            continue;
        const QString history = zk::fs::safeChildPath(userFolder, table + QStringLiteral(".sql"));
        if (!history.isEmpty()) {
            // The history file is named after the table, so masks on the same table read the same
            // one. If it cannot be read, the window keeps the history it has.
            if (const std::optional<QStringList> lines = zk::text::readTextLines(zk::fs::resolveCase(history)))
                window->setSearchHistory(*lines);
        }
        // Only a stored table that differs from the window's own, ignoring case, takes this route.
        // The active window is fetched again afterwards because the opening may have left another
        // one active.
        if (!table.isEmpty() && window->tableName().compare(table, Qt::CaseInsensitive) != 0) {
            m_masks.DatenbankPreOpen(table, sql, order, zk::db::ConditionOrigin::Outside);
            window = m_masks.activeMask();
        } else if (!sql.trimmed().isEmpty()) {
            window->runCondition(sql, order, true, zk::db::ConditionOrigin::Outside);
        } else {
            // Without a search the window showed its whole table, not only the
            // newest record its first show selects: the record number counts there.
            window->Datenbankoeffnen(window->tableName(), QString(), QString());
        }
        // Search fields, record and top row need an open data set; without one the entry ends here
        // and the next follows.
        if (!window || !window->nxCachedDataSet() || !window->nxCachedDataSet()->isOpen())
            continue;
        // The stored search counts only when it is in effect.
        if (sqlOn && !sql.trimmed().isEmpty() && window->search().SQLActive) {
            window->setSearchFields(ini.readString(kSection, key("MaskeSQLFeld-", i)));
            m_masks.services().frame().setSqlButtonDown(true);
        }
        const int recordNumber = ini.readInteger(kSection, key("MaskeState-", i), 0);
        // Records are stored counting from 1, and 0 means none. The number is capped at the
        // present count: a stored 120 in a table that now has 100 records selects row 99, the
        // last.
        if (recordNumber > 0)
            window->nxCachedDataSet()->setCurrentRow(qMin(recordNumber, window->nxCachedDataSet()->recordCount()) - 1);
        // Applied after the record is selected, so the stored scroll position has the last word.
        const int topRow = ini.readInteger(kSection, key("MaskeTopRow-", i), 0);
        if (topRow >= 0)
            window->scrollGridTo(topRow);
    }
    m_masks.mirrorActiveMaskLater();
    return ini.readInteger(kSection, QStringLiteral("CountSet"), -1);
}

void LastRun::save()
{
    const QList<TfrmMaske *> masks = m_masks.masks();
    // With no window open the file is left untouched, so the previous list remains for the next
    // start.
    if (masks.isEmpty())
        return;
    zk::ini::IniFile ini;
    // The existing file is loaded first so that its other keys survive the write. Entries beyond
    // the new count may remain, but restore() stops at the count.
    ini.load(fileName(m_masks.services().settings().userFolder));
    ini.writeInteger(kSection, QStringLiteral("Count"), int(masks.size()) - 1);
    TfrmMaske *active = m_masks.activeMask();
    // An index into the same list that numbers the entries, or -1 when no window is active.
    ini.writeInteger(kSection, QStringLiteral("CountSet"), active ? int(masks.indexOf(active)) : -1);
    for (int i = 0; i < masks.size(); ++i) {
        TfrmMaske *m = masks.at(i);
        ini.writeString(kSection, key("Maske-", i), m->definitionFile());
        ini.writeString(kSection, key("MaskeDB-", i), m->tableName());
        ini.writeString(kSection, key("MaskePfad-", i), m->databaseFolder());
        ini.writeString(kSection, key("MaskeTitel-", i), m->table().TabCaption);
        const bool open = m->nxCachedDataSet() && m->nxCachedDataSet()->isOpen();
        // Keys of an entry kept from an earlier run must not bring back its search.
        for (const char *stale : {"MaskeSQLFeld-", "MaskeSQLOn-", "MaskeSQL-", "MaskeSQLOrder-", "MaskeState-",
                                  "MaskeTopRow-"})
            ini.deleteKey(kSection, key(stale, i));
        // A search is stored only while it is in effect on an open table. Otherwise its keys stay
        // deleted and restore() opens the table unfiltered.
        if (m->search().SQLActive && open && m->hasSearch()) {
            ini.writeString(kSection, key("MaskeSQLFeld-", i), m->search().SQLFelder);
            ini.writeInteger(kSection, key("MaskeSQLOn-", i), 1);
            ini.writeString(kSection, key("MaskeSQL-", i), m->queryLine(1));
            if (!m->queryLine(2).isEmpty())
                ini.writeString(kSection, key("MaskeSQLOrder-", i), m->queryLine(2));
        }
        // A closed table leaves both keys absent; restore() then reads record 0 and moves to none.
        if (open) {
            ini.writeInteger(kSection, key("MaskeState-", i), m->nxCachedDataSet()->currentRow() + 1);
            ini.writeInteger(kSection, key("MaskeTopRow-", i), m->gridTopRow());
        }
    }
    // The writes above only change the loaded copy; this puts them on disk. A failure is logged
    // and not reported to the caller.
    if (!ini.save())
        qWarning("Zalkor: LastSets.ini could not be written: %s", qPrintable(ini.errorString()));
}
