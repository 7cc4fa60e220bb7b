/*
 * Links records of one mask window to those of another through a memo field whose first line names
 * a table and whose further lines each hold one key. assign() writes that memo: it appends the
 * keys of the selected rows to the current record of the target window. openLinkedMask() goes the
 * other way: it reads the table from the memo, lets collect() fill the order table and gather the
 * keys, then shows the matching records in a window of that table. collect() relies on
 * CreateZKOrder having run just before, and it moves the mask's current record while it works.
 */
#include "masks/buttons/LinkedMasks.h"

#include "core/context/Busy.h"
#include "core/data/OrderQuery.h"
#include "core/mainwindow/MarksKeeper.h"
#include "core/mainwindow/Morrin.h"
#include "core/rights/Rights.h"
#include "masks/controls/DataControl.h"
#include "masks/controls/MaskBtn.h"
#include "masks/data/DataSource.h"
#include "masks/data/MaskDataSet.h"
#include "masks/definition/MaskColor.h"
#include "masks/userorder/UserOrder.h"
#include "masks/window/MaskDlg.h"
#include "masks/window/MaskFrame.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/PathMap.h"
#include "platform/ini/IniFile.h"
#include "platform/text/German.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTableView>

namespace zk::masks {

MaskLinks::~MaskLinks() = default;

namespace {

const QString kLocked = QStringLiteral("Datensatz ist gesperrt! Funktion nicht möglich.");
constexpr int kRightEdit = 3;

QString fileNameOf(const QString &path)
{
    // lastIndexOf gives -1 when a separator is missing, so a bare name has cut -1 and mid(0)
    // returns it whole.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

// Without the extension after the last dot; a ":" ends the name as a drive
// letter would, so "Teile.db:ZKID" keeps its key field.
QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype cut = std::max({name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'), name.lastIndexOf(u':')});
    return dot > cut ? name.left(dot) : name;
}

QStringList memoLines(const QString &text)
{
    // The pair "\r\n" has to come first in the pattern, or a Windows line end would count as two
    // breaks with an empty line between them. An empty text still gives one empty line, so callers
    // may use first() without a check.
    return text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

bool isNumberType(FieldType t)
{
    switch (t) {
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
    case FieldType::Float:
        return true;
    default:
        return false;
    }
}

// The memo control of that component name in the window, bound to a field.
DataControl *memoControl(const TfrmMaske &mask, const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    auto *control = dynamic_cast<DataControl *>(mask.FindComponent(name));
    // A control without a data source or field name counts as not found, so callers can use both
    // without testing them again.
    return control && control->dataSource() && !control->dataField().isEmpty() ? control : nullptr;
}

// The target mask file as this file system finds it: the button keeps the
// name in upper case.
QString maskFileOf(const TMaskBtn &button)
{
    return zk::fs::resolveCase(zk::fs::localPath(button.ZuweisMaske));
}

void ensureSelection(TfrmMaske &mask)
{
    // Gives the loops over selectedRows() the current record to work on when the user has marked
    // nothing. An existing selection is left alone; without a grid or a current row the selection
    // stays empty.
    if (mask.selectedRows().isEmpty() && mask.recordGrid() && mask.MainDataSource()
        && mask.MainDataSource()->currentRow() >= 0)
        mask.recordGrid()->selectRow(mask.MainDataSource()->currentRow());
}

} // namespace

LinkedMasks::LinkedMasks(MorrinMasks &masks, QMdiArea &windows, OrderTable &orders)
    : m_masks(masks)
    , m_windows(windows)
    , m_orders(orders)
{
}

// Builds the filter for the target table. Integer keys "12", "abc" and "7" for ZKID give "Where
// (ZKID in (12,7))"; the single text key "O'Neil" for Name gives "Where (Name = 'O''Neil')". The
// second condition is joined with "and", and only when it has both a field name and values.
QString LinkedMasks::keyCondition(const QString &keyField, bool integerKey, const QStringList &keys,
                                  const QString &secondField, bool integerSecond, const QStringList &secondValues)
{
    // Values from records and memos enter as literals only: a number for a
    // number field (anything else selects nothing), else a quoted text.
    auto literals = [](const QStringList &values, bool integer) {
        QStringList out;
        for (const QString &v : values) {
            const QString t = v.trimmed();
            if (integer) {
                bool ok = false;
                const qint64 n = t.toLongLong(&ok);
                if (ok)
                    out << QString::number(n);
            } else {
                out << u'\'' + QString(t).replace(u'\'', QLatin1String("''")) + u'\'';
            }
        }
        // With no usable value the condition becomes "= NULL", which is true for no row. An empty
        // list would leave "in ()", which is not valid in common SQL dialects.
        if (out.isEmpty())
            out << QStringLiteral("NULL");
        return out;
    };
    auto part = [](const QString &field, const QStringList &values) {
        return values.size() == 1 ? field + QStringLiteral(" = ") + values.first()
                                  : field + QStringLiteral(" in (") + values.join(u',') + u')';
    };
    QString where = QStringLiteral("Where (") + part(keyField, literals(keys, integerKey)) + u')';
    if (!secondField.isEmpty() && !secondValues.isEmpty())
        where += QStringLiteral(" and (") + part(secondField, literals(secondValues, integerSecond)) + u')';
    return where;
}

TfrmMaske *LinkedMasks::frontMostWithMaskFile(const QString &maskFile) const
{
    // Only the file name is compared, without regard to case, so the same mask matches whatever
    // folder or spelling the button holds.
    const QString name = fileNameOf(maskFile);
    const QList<QMdiSubWindow *> windows = m_windows.subWindowList(QMdiArea::ActivationHistoryOrder);
    // ActivationHistoryOrder lists the window activated last at the end, so the walk runs
    // backwards to meet the front-most one first. Windows that are already closing are passed
    // over.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (auto *mask = qobject_cast<TfrmMaske *>((*it)->widget()))
            if (!mask->isClosing() && fileNameOf(mask->Hint()).compare(name, Qt::CaseInsensitive) == 0)
                return mask;
    return nullptr;
}

TfrmMaske *LinkedMasks::windowOfTable(const QString &table) const
{
    // Same backward walk as in frontMostWithMaskFile, but matched by the table shown, so a window
    // using a different mask file for that table is found too.
    const QList<QMdiSubWindow *> windows = m_windows.subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (auto *mask = qobject_cast<TfrmMaske *>((*it)->widget()))
            if (!mask->isClosing() && mask->tableName().compare(table, Qt::CaseInsensitive) == 0)
                return mask;
    return nullptr;
}

// Adds the selected records of this mask to the memo in the target window's current record. Each
// obstacle ends the call with its own message before anything is written. With the memo "TEILE",
// "12" and rows 12 and 15 selected, the result is "TEILE", "12", "15".
void LinkedMasks::assign(TfrmMaske &mask, const TMaskBtn &button)
{
    if (mask.isRecordLocked()) {
        zk::ui::warning(&mask, kLocked);
        return;
    }
    if (zk::fs::fileAccessCode(maskFileOf(button)) != zk::fs::AccessOk) {
        zk::ui::information(&mask, QStringLiteral("Verknüpfte Maske ist nicht vorhanden!"));
        return;
    }
    TfrmMaske *target = frontMostWithMaskFile(button.ZuweisMaske);
    if (!target) {
        zk::ui::information(&mask, QStringLiteral("Achtung! Die Maske ") + button.ZuweisMaske
                                       + QStringLiteral(" ist nicht geladen."));
        return;
    }
    // The memo is looked up in the target window, not in the one with the button; openLinkedMask
    // and collect later look for the same name in their own mask.
    DataControl *memo = memoControl(*target, button.ZuweisFeld);
    if (!memo) {
        zk::ui::information(&mask, QStringLiteral("Achtung! Konnte das Feld ") + button.ZuweisFeld
                                       + QStringLiteral(" nicht finden."));
        return;
    }
    // The record written to is the target's: its own lock and edit right count.
    DataSource *data = memo->dataSource();
    if (target->isRecordLocked()) {
        zk::ui::warning(&mask, kLocked);
        return;
    }
    if (!mask.host().checkForAccess(target->tableName(), kRightEdit)) {
        zk::ui::warning(&mask, AccessDeniedText);
        return;
    }
    const DataSource *source = mask.MainDataSource();
    const int keyField = source->fieldIndex(button.IndexFeld);
    QStringList lines = memoLines(data->text(memo->dataField()));
    // An empty memo arrives as one empty line; clearing it lets the table name below become the
    // first line.
    if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear();
    BusyGuard busy(mask.host().busyState());
    // A record already being edited is used as it is. If edit() refuses, the memo stays as it was.
    if (!data->isEditing() && !data->edit())
        return;
    // The table name must stay on the first line: openLinkedMask reads the table there, and
    // collect starts with the line after it.
    if (lines.isEmpty())
        lines << mask.tableName();
    ensureSelection(mask);
    // A memo ending in a line break yields an empty last line; it is removed so that the new keys
    // follow without a gap.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (keyField >= 0) {
        // The values are read by row number, so the source mask's current record does not have to
        // move. A key already in the memo is not added twice.
        for (int row : mask.selectedRows()) {
            const QString key = DataSource::valueToText(source->field(keyField).type, source->rowValue(row, keyField));
            if (!lines.contains(key))
                lines << key;
        }
    }
    if (mask.recordGrid() && mask.recordGrid()->selectionModel())
        mask.recordGrid()->selectionModel()->clearSelection();
    data->setText(memo->dataField(), lines.join(QLatin1String("\r\n")));
    data->post();
}

// Writes one head row per selected record into the order table, plus one part row per key in that
// record's memo. Keys for the target filter go to `keys`, values of the second field to `second`,
// both without duplicates. False stops the whole command; a failed insert or a bad number has been
// reported by then.
bool LinkedMasks::collect(TfrmMaske &mask, const TMaskBtn &button, QStringList &keys, QStringList &second)
{
    zk::db::Connection *db = m_orders.connection();
    DataSource *data = mask.MainDataSource();
    if (!db || !data)
        return false;
    const zk::db::Dialect &d = db->dialect();
    const QString table = m_orders.schema().isEmpty() ? d.quoteName(m_orders.tableName())
                                                      : d.quoteName(m_orders.schema(), m_orders.tableName());
    // Column names are quoted and values bound to one "?" each, so texts from records and side
    // files never become part of the statement. The result is the key of the new row, or nothing
    // on failure.
    auto insert = [&](const QList<QPair<QString, QVariant>> &values) -> std::optional<qint64> {
        QStringList columns, marks;
        QVariantList bound;
        for (const auto &[column, value] : values) {
            columns << d.quoteName(column);
            marks << QStringLiteral("?");
            bound << value;
        }
        return db->insertReturning(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(u',')
                                       + QStringLiteral(") VALUES (") + marks.join(u',') + u')',
                                   bound);
    };
    const qsizetype eq = button.ZuweisFeldEx.indexOf(u'=');
    // ZuweisFeldEx may pair two fields: with "A=B", A is read here from the source record and
    // openLinkedMask filters the target on B. Without "=" one name serves both sides.
    const QString sourceField = eq < 0 ? button.ZuweisFeldEx : button.ZuweisFeldEx.left(eq);
    DataControl *memo = memoControl(mask, button.ZuweisFeld);
    // The callback may be unset; an empty key makes OrderNo fall back to the RMN entry below.
    const QString boostKey = m_boostOrderKey ? m_boostOrderKey() : QString();

    for (int row : mask.selectedRows()) {
        if (!mask.focusRow(row))
            continue;
        // Has to follow focusRow: the index field, the folder and the memo text read from here on
        // are meant for the row just focused.
        mask.refreshRecordState();
        const QString index = data->text(mask.recordFiles().IndexFeld);
        // The record's side file is named after its index value, so index 4711 leads to 4711.txt
        // in the CAD folder.
        zk::ini::IniFile side(zk::fs::localPath(mask.cadFolder() + index + QStringLiteral(".txt")),
                              zk::ini::Encoding::Windows1252);
        auto db_ = [&side](const char *key, const QString &def = {}) {
            return side.readString(QStringLiteral("DB"), QLatin1String(key), def);
        };
        if (!sourceField.isEmpty() && data->hasField(sourceField)) {
            const QString v = data->text(sourceField).trimmed();
            if (!v.isEmpty() && !second.contains(v))
                second << v;
        }
        auto field = [&](const char *name) { return data->text(QLatin1String(name)); };
        auto has = [&](const char *name) { return data->hasField(QLatin1String(name)); };
        // Values from the side file win over those of the record, which serve only as the default.
        // The hasField tests come first: where the record lacks the field, the file is not asked
        // either and a fixed value is used, such as "1000" for Auftrag.
        QList<QPair<QString, QVariant>> head{{QStringLiteral("SAInt"), 10}};
        head << qMakePair(QStringLiteral("Auftrag"),
                          QVariant(has("Auftrag") ? db_("ZKAuftrag", field("Auftrag")) : QStringLiteral("1000")));
        head << qMakePair(QStringLiteral("Artikelnummer"), QVariant(has("ArtikelNR") ? field("ArtikelNR") : QString()));
        head << qMakePair(QStringLiteral("FAuftrag"), QVariant(has("RefNr") ? db_("FAuftrag", field("RefNr")) : QString()));
        head << qMakePair(QStringLiteral("Kunde"), QVariant(has("Kunde") ? db_("KKuerzel", field("Kunde")) : QString()));
        head << qMakePair(QStringLiteral("Menge"),
                          QVariant(has("Menge") ? db_("Anzahl", field("Menge")).toInt() : 0));
        // Two defaults are nested: AIndex from the file, else ZIndex from the file, else the
        // record's own field.
        head << qMakePair(QStringLiteral("AIndex"),
                          QVariant(has("AIndex") ? db_("AIndex", db_("ZIndex", field("AIndex"))) : QString()));
        head << qMakePair(QStringLiteral("Projekt"), QVariant(db_("Kommision")));
        // The head row must be inserted before its parts, because its new key becomes their
        // ZKParent.
        const std::optional<qint64> headKey = insert(head);
        if (!headKey) {
            zk::ui::error(&mask, db->lastError().text);
            return false;
        }
        // Position 2 is Artikelnummer; an entry added before it in `head` would put another value
        // into HArtikel.
        const QString headArticle = head.at(2).second.toString();
        if (memo) {
            const QStringList lines = memoLines(memo->dataSource()->text(memo->dataField()));
            for (int i = 1; i < lines.size(); ++i) {
                const QString key = lines.at(i).trimmed();
                if (key.isEmpty())
                    continue;
                // Each part has its own section in the side file: key 815 is read from "PN-815".
                const QString pn = QStringLiteral("PN-") + key;
                auto part = [&side, &pn](const QString &k, const QString &def = {}) {
                    return side.readString(pn, k, def);
                };
                // A missing measure counts as 0, but text that is not a number ends the command
                // with a message naming the entry and the file.
                double measures[2] = {0, 0};
                const char *names[2] = {"LVLaenge", "LVBreite"};
                for (int m = 0; m < 2; ++m) {
                    const QString text = part(QLatin1String(names[m])).trimmed();
                    if (text.isEmpty())
                        continue;
                    const std::optional<double> v = zk::text::parseDecimal(text);
                    if (!v) {
                        zk::ui::error(&mask, QStringLiteral("\"%1\" ist kein gültiger Zahlenwert (%2 in %3).")
                                                 .arg(text, QLatin1String(names[m]), side.fileName()));
                        return false;
                    }
                    measures[m] = *v;
                }
                // CadID takes at most 15 characters of the key, while `keys` below keeps the full
                // text for the filter. General values come from the DB section, those of the part
                // from its own; Projekt tries the part first and then Kommision.
                const std::optional<qint64> partKey = insert({
                    {QStringLiteral("SAInt"), 90},
                    {QStringLiteral("ZKParent"), *headKey},
                    {QStringLiteral("CadID"), key.left(15)},
                    {QStringLiteral("Auftrag"), db_("Auftrag")},
                    {QStringLiteral("Artikelnummer"), part(QStringLiteral("Artikel"))},
                    {QStringLiteral("HArtikel"), headArticle},
                    {QStringLiteral("FAuftrag"), db_("FAuftrag")},
                    {QStringLiteral("Kunde"), db_("KKuerzel")},
                    {QStringLiteral("Menge"), part(QStringLiteral("Menge")).toInt()},
                    {QStringLiteral("AuftragsMenge"), db_("Anzahl", QStringLiteral("1")).toInt()},
                    {QStringLiteral("Projekt"), part(QStringLiteral("Projekt"), db_("Kommision"))},
                    {QStringLiteral("RNR"), part(QStringLiteral("RNR"))},
                    {QStringLiteral("RMN"), part(QStringLiteral("RMN"))},
                    {QStringLiteral("OrderNo"), part(boostKey.isEmpty() ? QStringLiteral("RMN") : boostKey)},
                    {QStringLiteral("Laenge"), measures[0]},
                    {QStringLiteral("Breite"), measures[1]},
                    {QStringLiteral("Kostenstelle"), part(QStringLiteral("KST"), QStringLiteral("0"))},
                    {QStringLiteral("KstBezeichnung"), part(QStringLiteral("KST_Bez"))},
                    {QStringLiteral("Pos"), db_("POS")},
                    {QStringLiteral("Status"), db_("Status")},
                    {QStringLiteral("Termin"), part(QStringLiteral("Start"))},
                });
                if (!partKey) {
                    zk::ui::error(&mask, db->lastError().text);
                    return false;
                }
                // A key found in several records gets a part row for each, but enters the filter
                // once.
                if (!keys.contains(key))
                    keys << key;
            }
        } else if (data->hasField(button.IndexFeld)) {
            // Without a memo the record stands for itself: its index value is the key and no part
            // rows are written.
            const QString key = data->text(button.IndexFeld);
            if (!key.trimmed().isEmpty() && !keys.contains(key))
                keys << key;
        }
    }
    return true;
}

// Runs in three stages: find out the table and key field, fill the order table and gather keys,
// then pick or build the target window and filter it. The first two leave the target window
// untouched, so a missing table or an empty key list changes nothing there.
void LinkedMasks::openLinkedMask(TfrmMaske &mask, const TMaskBtn &button, Qt::KeyboardModifiers modifiers)
{
    if (zk::fs::fileAccessCode(maskFileOf(button)) != zk::fs::AccessOk) {
        zk::ui::error(&mask, QStringLiteral("Verknüpfte Maske ist nicht vorhanden!\n") + button.ZuweisMaske);
        return;
    }
    QString spec;
    if (DataControl *memo = memoControl(mask, button.ZuweisFeld)) {
        spec = withoutExtension(memoLines(memo->dataSource()->text(memo->dataField())).first().trimmed()).toUpper();
        if (spec.isEmpty()) {
            zk::ui::information(&mask, QStringLiteral("Es wurden keine Daten Zugewiesen!"));
            return;
        }
    } else {
        spec = button.ZuweisFeldEx;
    }
    if (spec.isEmpty())
        return;
    QString table = spec;
    QString keyField;
    // The text may carry the key field after a colon. "Teile.db:ZKID" from a memo arrives as
    // "TEILE.DB:ZKID" and splits into the key field "ZKID" and "TEILE.DB", which becomes "TEILE"
    // below once the colon no longer shields the extension.
    if (const qsizetype colon = spec.indexOf(u':'); colon >= 0) {
        keyField = spec.mid(colon + 1).trimmed();
        table = spec.left(colon);
    }
    table = withoutExtension(table.trimmed());
    if (!mask.host().tableExists(table)) {
        zk::ui::error(&mask, QStringLiteral("Datenbank Tabelle \"") + table + QStringLiteral("\" ist nicht vorhanden!"));
        return;
    }

    QStringList keys;
    QStringList second;
    {
        BusyGuard busy(mask.host().busyState());
        ensureSelection(mask);
        // Created after ensureSelection, so a row selected there is already marked, and kept until
        // the block ends because collect moves through the records. It is destroyed before the
        // busy guard.
        const MarksKeeper marks(mask);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // Failures are carried in `ok` instead of returning at once, so that the query is closed
        // and the wait cursor taken back on both paths.
        bool ok = m_orders.CreateZKOrder(false);
        if (!ok)
            zk::ui::error(&mask, m_orders.lastError());
        else
            ok = collect(mask, button, keys, second);
        m_orders.nxOrderQuery().close();
        m_orders.nxOrderQuery().tag = OrderQuery::kTagFilled;
        QGuiApplication::restoreOverrideCursor();
        if (!ok)
            return;
    }
    if (keys.isEmpty()) {
        zk::ui::error(&mask, QStringLiteral("Keine Daten Zugewiesen, Funktion wurde abgebrochen."));
        return;
    }

    // A window already showing the table is preferred to one that merely uses the button's mask
    // file.
    TfrmMaske *target = windowOfTable(table);
    if (!target)
        target = frontMostWithMaskFile(button.ZuweisMaske);
    // Other modifier bits are masked out before the comparison. Ctrl alone or Ctrl+Alt asks for a
    // new window; Ctrl+Shift does not and reuses an open one.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (held == Qt::ControlModifier || held == (Qt::ControlModifier | Qt::AltModifier))
        target = nullptr;
    bool built = false;
    if (!target) {
        if (zk::fs::fileAccessCode(maskFileOf(button)) != zk::fs::AccessOk) {
            zk::ui::error(&mask, QStringLiteral("Maske ") + button.ZuweisMaske + QStringLiteral(" konnte nicht geladen werden!"));
            return;
        }
        target = m_masks.buildMask(maskFileOf(button), QString());
        built = true;
    }
    if (!target || !target->nxCachedDataSet())
        return;
    m_masks.main().activateMask(target);
    // A window just built, or one showing another table, first shows the
    // target table on its newest record.
    if (built || target->tableName().compare(table, Qt::CaseInsensitive) != 0) {
        zk::db::Connection *db = mask.host().database();
        const std::optional<qint64> newest = db ? TfrmMaske::newestKey(*db, table) : std::nullopt;
        // Without a database or a newest key the condition is "Where ZKID = 0".
        m_masks.DatenbankPreOpen(table, QStringLiteral("Where ZKID = ") + QString::number(newest.value_or(0)), QString());
    }
    DataSource *targetData = target->MainDataSource();
    if (!targetData)
        return;
    // The key field named with the table comes first, then the button's IndexFeld, and last the
    // target mask's own index field.
    if (keyField.isEmpty())
        keyField = !button.IndexFeld.isEmpty() ? button.IndexFeld : target->recordFiles().IndexFeld;
    const qsizetype eq = button.ZuweisFeldEx.indexOf(u'=');
    const QString targetSecond = eq < 0 ? button.ZuweisFeldEx : button.ZuweisFeldEx.mid(eq + 1);
    // The second condition is left out when ZuweisFeldEx merely repeats the key field, when the
    // target lacks the field, or when no values were gathered.
    const bool useSecond = keyField.compare(button.ZuweisFeldEx, Qt::CaseInsensitive) != 0
        && targetData->hasField(targetSecond) && !second.isEmpty();
    const int keyIndex = targetData->fieldIndex(keyField);
    const int secondIndex = targetData->fieldIndex(targetSecond);
    // The field types of the target table decide how values are written: a field it does not know
    // has index -1 and is treated as text.
    const QString where = keyCondition(keyField, keyIndex >= 0 && isNumberType(targetData->field(keyIndex).type), keys,
                                       useSecond ? targetSecond : QString(),
                                       secondIndex >= 0 && isNumberType(targetData->field(secondIndex).type), second);
    target->setIndexDatei(QStringLiteral("NULL"));
    target->frame().setPanelText(6, QString());
    // Search fields, the callback and the pressed SQL button follow only a condition that ran, so
    // the button does not show a search that failed.
    if (target->runCondition(where, QString(), false)) {
        target->setSearchFields(keyField);
        if (m_markSearched)
            m_markSearched();
        target->frame().setSqlButtonDown(true);
    }
    // The button's colour rule marks the linked records in the target grid;
    // it goes with the target's next search.
    if (!button.RegelFeld.isEmpty()) {
        const std::optional<MaskColor> color = MaskColor::parse(button.RegelFarbe);
        // The rule's expression goes through replaceField of the source mask, while the finished
        // rule is added to the target. A colour that cannot be parsed costs only the marking; the
        // linked records are still shown.
        if (color)
            target->AddConditionalRule(button.RegelFeld, mask.replaceField(button.RegelAusdruck), button.RegelZeile,
                                       color->toQColor());
        else
            zk::ui::warning(&mask, QStringLiteral("Die Farbe \"%1\" der Regel von Schalter \"%2\" ist keine Farbe.")
                                       .arg(button.RegelFarbe, button.text()));
    }
    target->selectAll();
    target->frame().refresh();
}

} // namespace zk::masks
