/*
 * Writes the current record of a mask window to a text file of alternating key and value lines,
 * and a small order stamp as a bitmap beside it. WriteCADFile drives this: collect gathers
 * everything into a HandOverRecord, finishOrder releases the order query, then stampPicture and
 * handOverBytes turn the record into the two files. From the record onwards the formatting needs
 * neither the mask nor the database. readHandOverPairs reads such a file back. The format depends
 * on strict pairing, so nothing may add a single line.
 */
#include "cad/handover/HandOver.h"

#include "core/data/OrderQuery.h"
#include "core/placeholders/Placeholders.h"
#include "masks/data/DataSource.h"
#include "masks/controls/LookupListField.h"
#include "masks/window/MaskDlg.h"
#include "masks/userorder/UserOrder.h"
#include "platform/fs/PathMap.h"
#include "platform/text/Encoding.h"
#include "platform/text/German.h"
#include "platform/text/TextFile.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>

namespace zk::cad {

using zk::masks::DataSource;
using zk::masks::FieldType;

namespace {

// The day 0 of the date scale, written for an empty date-time.
const QDate kDayZero(1899, 12, 30);

// A value on one line: a reader takes the file as pairs of lines, so a line
// break inside a value would shift every pair after it.
QString oneLine(QString text)
{
    // The two-character break goes first, so that it becomes one blank and not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// Blanks and control characters removed at both ends.
QString trimControls(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    // Characters up to the blank include tabs and the other control characters below it. Text made
    // of nothing else ends with both positions equal and gives an empty string.
    while (from < to && text.at(from) <= u' ')
        ++from;
    while (to > from && text.at(to - 1) <= u' ')
        --to;
    return text.mid(from, to - from);
}

QString valueText(const HandOverField &field, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    // Of a memo only the first line is handed over, up to the first carriage return. "Stahl
    // \r\nverzinkt" gives "Stahl", while "a\nb" has no carriage return and gives "a b".
    if (field.type == FieldType::Memo) {
        const QString memo = value.toString();
        const qsizetype cr = memo.indexOf(u'\r');
        if (cr >= 0)
            return trimControls(memo.left(cr));
        return oneLine(memo);
    }
    return oneLine(DataSource::valueToText(field.type, value));
}

} // namespace

QStringList handOverLines(const HandOverRecord &record)
{
    QStringList lines;
    // Adds exactly two lines per call, an empty value included, which keeps keys on even and
    // values on odd positions.
    auto pair = [&lines](const QString &key, const QString &value) {
        lines << oneLine(key) << oneLine(value);
    };
    pair(QStringLiteral("DATENBANK"), record.table);
    pair(QStringLiteral("INDEXDATEI"), record.indexDatei);
    // Without an order the keys below are still written, with empty values.
    const OrderValues order = record.order.value_or(OrderValues{});
    pair(QStringLiteral("AUFTRAG"), order.Auftrag);
    pair(QStringLiteral("FAUFTRAG"), order.FAuftrag);
    pair(QStringLiteral("POSITION"), order.Pos);
    pair(QStringLiteral("MENGE"), order.Menge.isNull() ? QString() : QString::number(order.Menge.toLongLong()));
    // A missing quantity is written as empty text above but counts as 0 here, so no half is
    // written for it. A quantity of 5 gives half of 2.5; for 1 the key is left out.
    const qint64 menge = order.Menge.isNull() ? 0 : order.Menge.toLongLong();
    if (menge > 1)
        pair(QStringLiteral("HALBEMENGE"), zk::text::formatFloat(double(menge) / 2.0));
    for (const auto &[name, value] : record.properties)
        pair(name, value);
    for (const HandOverField &f : record.fields) {
        if (f.name.isEmpty())
            continue;
        // A date-time gives two pairs: the name with "_" holds the day alone, the plain name the
        // full value. When it is null, the first gets day zero and the second stays empty.
        if (f.type == FieldType::DateTime) {
            const QDate date = f.value.isNull() ? kDayZero : f.value.toDateTime().date();
            pair(f.name + u'_', zk::text::formatDate(date));
        }
        pair(f.name, valueText(f, f.value));
    }
    for (const HandOverSubTable &sub : record.subTables) {
        // Rows count down: the first row gets the row count, the last 1.
        int n = int(sub.rows.size());
        // With three rows the keys of a field X are X-3, X-2 and X-1. Empty values are written
        // here, so every row has its full set of keys.
        for (const QVariantList &row : sub.rows) {
            // value(i) gives an invalid value for a row that is too short, which valueText turns
            // into empty text.
            for (int i = 0; i < sub.fields.size(); ++i)
                pair(sub.fields.at(i).name.toUpper() + u'-' + QString::number(n), valueText(sub.fields.at(i), row.value(i)));
            --n;
        }
        // first() and last() below need at least one row.
        if (sub.rows.isEmpty())
            continue;
        // Repeats the first and the last row under fixed suffixes, so a reader can find them
        // without knowing the row count. Empty values are left out, unlike above. With a single
        // row both sets carry the same values.
        auto ends = [&](const QVariantList &row, const QString &suffix) {
            for (int i = 0; i < sub.fields.size(); ++i) {
                const QString key = (sub.fields.at(i).name.toUpper() + suffix).trimmed();
                const QString value = valueText(sub.fields.at(i), row.value(i));
                if (!key.isEmpty() && !value.isEmpty())
                    pair(key, value);
            }
        };
        ends(sub.rows.first(), QStringLiteral("-BOF"));
        ends(sub.rows.last(), QStringLiteral("-EOF"));
    }
    return lines;
}

QByteArray handOverBytes(const HandOverRecord &record)
{
    QByteArray bytes;
    for (const QString &line : handOverLines(record)) {
        bytes += zk::text::encodeWindows1252(line);
        // The last line gets its line break too.
        bytes += "\r\n";
    }
    return bytes;
}

QImage stampPicture(const std::optional<OrderValues> &order)
{
    QImage image(230, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("Arial"));
    // 20 points on a 96 dpi screen.
    const int fontHeight = qRound(20 * 96 / 72.0);
    font.setPixelSize(fontHeight);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::white);
    auto text = [&](int x, int y, const QString &s) {
        // Each text runs to the right edge of the image and is cut off there if too long.
        if (!s.isEmpty())
            p.drawText(QRect(x, y, image.width() - x, fontHeight + 8), Qt::AlignLeft | Qt::AlignTop, s);
    };
    if (order)
        text(20, 1, order->FAuftrag);
    // Three adjacent lines make one bar 3 pixels thick. It is drawn after the order number, whose
    // opaque background could otherwise cover it.
    for (int y : {30, 31, 32})
        p.drawLine(5, y, image.width() - 5, y);
    if (order) {
        // With a font height of 27 the position starts at 33, just under the bar, and the quantity
        // at 65.
        text(60, fontHeight + 6, QStringLiteral("Pos. ") + order->Pos);
        text(24, 2 * fontHeight + 11,
             QStringLiteral("Menge: ") + (order->Menge.isNull() ? QString() : QString::number(order->Menge.toLongLong())));
    }
    p.setBackgroundMode(Qt::TransparentMode);
    // A one-pixel pen draws on the right and bottom coordinates as well, so 229 and 99 put the
    // frame on the outermost pixels of the 230 by 100 image.
    p.drawRect(0, 0, 229, 99);
    return image;
}

std::optional<QList<QPair<QString, QString>>> readHandOverPairs(const QString &path, QString *error)
{
    const std::optional<QStringList> lines = zk::text::readTextLines(path, zk::text::Encoding::Windows1252, nullptr, error);
    if (!lines)
        return std::nullopt;
    // Read as the add-ins read it: a pair first, then the test for the end.
    QList<QPair<QString, QString>> pairs;
    qsizetype i = 0;
    // value() gives an empty string past the end. Three lines therefore yield two pairs, the
    // second without a value, and an empty file yields one empty pair. No result at all means that
    // reading failed.
    do {
        const QString key = lines->value(i++);
        pairs.append({key, lines->value(i++)});
    } while (i < lines->size());
    return pairs;
}

QString handOverPath(const QString &userFolder, const QString &databaseUser)
{
    // Plain concatenation, here and in stampPath: the folder has to end with a separator.
    return userFolder + databaseUser + QStringLiteral(".cad");
}

QString stampPath(const QString &userFolder)
{
    return userFolder + QStringLiteral("AStempel.bmp");
}

// Finds the order row belonging to the current record. The query may be left open and rows may
// have been created even when nothing is found, so the caller has to call finishOrder with the
// returned flag in every case.
std::optional<OrderValues> HandOverWriter::orderRow(TfrmMaske &mask, bool *temporary)
{
    *temporary = false;
    OrderQuery &query = m_orders.nxOrderQuery();
    const QString index = mask.recordFiles().IndexDatei;
    const DataSource *data = mask.MainDataSource();
    const QString stamm = data && data->hasField(QStringLiteral("ArtikelStammNR"))
                              ? data->text(QStringLiteral("ArtikelStammNR"))
                              : QString();
    m_orders.isZKOrderActive(true);
    if (query.tag == OrderQuery::kTagEmpty) {
        // No order of the user's own: rows from the marked records, dropped
        // again when the file is written.
        zk::masks::CreateUserOrder(mask, m_orders, false);
        *temporary = true;
    }
    // Quotes are doubled so that a value such as O'Ring stays one SQL literal, 'O''Ring'.
    auto literal = [](QString v) { return u'\'' + v.replace(u'\'', QLatin1String("''")) + u'\''; };
    // A row without main article holds no value there; it matches an empty one.
    query.filtered = false;
    query.filter = QStringLiteral("CADID = ") + literal(index) + QStringLiteral(" and coalesce(HArtikel, '') = ")
        + literal(stamm);
    query.filtered = true;
    if (query.sql().isEmpty() || !query.open())
        return std::nullopt;
    const zk::db::Result &rows = query.rows();
    // The column is looked up under both spellings, and -1 means that neither exists.
    const int cadId = rows.columns.indexOf(QStringLiteral("CadID")) >= 0 ? rows.columns.indexOf(QStringLiteral("CadID"))
                                                                         : rows.columns.indexOf(QStringLiteral("cadid"));
    // Column names are compared without regard to case. A missing column gives -1, for which
    // row.value() yields an invalid value and so an empty text.
    auto column = [&rows](const char *name) {
        for (int i = 0; i < rows.columns.count(); ++i)
            if (rows.columns.fieldName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    for (const QVariantList &row : rows.rows) {
        // The index is compared again here in exact spelling, and the first row that matches is
        // used. Without the CADID column no row matches.
        if (cadId < 0 || row.value(cadId).toString() != index)
            continue;
        OrderValues v;
        v.Auftrag = row.value(column("Auftrag")).toString();
        v.FAuftrag = row.value(column("FAuftrag")).toString();
        v.Pos = row.value(column("Pos")).toString();
        const QVariant menge = row.value(column("Menge"));
        // A null quantity stays null instead of becoming 0, so that the file and the stamp can
        // leave it empty.
        v.Menge = menge.isNull() ? QVariant() : QVariant(menge.toLongLong());
        return v;
    }
    return std::nullopt;
}

// Rows made just for this file are deleted; an order of the user's own is merely closed and keeps
// its rows.
void HandOverWriter::finishOrder(bool temporary)
{
    if (temporary)
        m_orders.ClearAndCloseZKOrder();
    else
        m_orders.nxOrderQuery().close();
}

HandOverRecord HandOverWriter::collect(TfrmMaske &mask, const QString &userProperties, const QString &fileName,
                                       bool *temporaryOrder)
{
    HandOverRecord r;
    r.table = mask.tableName();
    r.indexDatei = mask.recordFiles().IndexDatei;
    // Opens the order query; its release is left to the caller through temporaryOrder.
    r.order = orderRow(mask, temporaryOrder);

    // Without a properties file, or with one that cannot be opened, the record simply has no
    // properties.
    if (!userProperties.isEmpty() && QFile::exists(zk::fs::localPath(userProperties))) {
        QFile file(zk::fs::localPath(userProperties));
        if (file.open(QIODevice::ReadOnly)) {
            // The two-character break stands first in the pattern, so it splits once and leaves no
            // empty line between.
            const QStringList lines =
                zk::text::decodeDetected(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
            QStringList list = lines;
            // A file ending in a line break leaves one empty piece after the split, which is not a
            // property.
            if (!list.isEmpty() && list.last().isEmpty())
                list.removeLast();
            for (const QString &line : std::as_const(list)) {
                const qsizetype eq = line.indexOf(u'=');
                const QString name = eq < 0 ? QString() : line.left(eq);
                QString value;
                // The value is looked up by name from the top, so the first line with a name
                // decides for all. After "Farbe=rot" a later "FARBE=blau" is also handed over as
                // rot. A line without "=" gives an empty name and value.
                if (eq >= 0)
                    for (const QString &other : std::as_const(list))
                        if (other.indexOf(u'=') == eq && other.left(eq).compare(name, Qt::CaseInsensitive) == 0) {
                            value = other.mid(eq + 1);
                            break;
                        }
                // Parameter works on the raw value first, and ReplaceField then on its result, so
                // the order of the two matters.
                value = ReplaceField(Parameter(value, fileName, &mask), mask.currentRecord(), &mask);
                r.properties.append({name, value});
            }
        }
    }

    if (const DataSource *data = mask.MainDataSource()) {
        for (int i = 0; i < data->fieldCount(); ++i)
            r.fields.append({data->field(i).name, data->field(i).type, data->value(i)});
    }

    // Sub-tables: the detail sources of the mask's popup fields, last control
    // first; one shown by several consecutive controls is written once.
    const QList<zk::masks::LookupListField *> controls = mask.findChildren<zk::masks::LookupListField *>();
    const DataSource *last = nullptr;
    for (auto it = controls.crbegin(); it != controls.crend(); ++it) {
        const DataSource *sub = (*it)->isPickList() ? nullptr : (*it)->dataSource();
        // Left out are pick lists, the main source, closed sources and the source written just
        // before. As only that last one is remembered, controls on A, B and A again give A twice.
        if (!sub || sub == mask.MainDataSource() || !sub->isOpen() || sub == last)
            continue;
        last = sub;
        HandOverSubTable table;
        for (int f = 0; f < sub->fieldCount(); ++f)
            table.fields.append({sub->field(f).name, sub->field(f).type, {}});
        // Rows with ZKLock set are skipped, and the row numbers in the file count the remaining
        // ones. Without such a field the index is -1 and every row is taken.
        const int lock = sub->fieldIndex(QStringLiteral("ZKLock"));
        for (int row = 0; row < sub->recordCount(); ++row) {
            if (lock >= 0 && sub->rowValue(row, lock).toBool())
                continue;
            QVariantList values;
            for (int f = 0; f < sub->fieldCount(); ++f)
                values << sub->rowValue(row, f);
            table.rows << values;
        }
        // A table with no rows left is still added, but handOverLines writes nothing for it.
        r.subTables << table;
    }
    return r;
}

bool HandOverWriter::WriteCADFile(TfrmMaske &mask, const QString &userProperties, const QString &fileName)
{
    const zk::masks::MaskSettings settings = mask.host().settings();
    bool temporary = false;
    const HandOverRecord record = collect(mask, userProperties, fileName, &temporary);
    // The record holds its own copies of the values, so the order can be released before the files
    // are written, and this also happens when writing fails later.
    finishOrder(temporary);
    stampPicture(record.order).save(zk::fs::localPath(stampPath(settings.userFolder)), "BMP");

    const QString path = handOverPath(settings.userFolder, settings.databaseUser);
    // QSaveFile writes to a temporary file and replaces the target on commit. A reader does not
    // meet a half-written file, and after a failure the previous one is still there.
    QSaveFile file(zk::fs::localPath(path));
    if (!file.open(QIODevice::WriteOnly)) {
        zk::ui::error(&mask, QStringLiteral("Konnte die Datei ") + path + QStringLiteral(" nicht anlegen!"));
        return false;
    }
    file.write(handOverBytes(record));
    // An error during write() is remembered and makes commit() fail, so this one test covers both.
    if (!file.commit()) {
        zk::ui::error(&mask, QStringLiteral("Die Datei ") + path + QStringLiteral(" konnte nicht geschrieben werden: ")
                                 + file.errorString());
        return false;
    }
    return true;
}

} // namespace zk::cad
