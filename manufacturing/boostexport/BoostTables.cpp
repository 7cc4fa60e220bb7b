/*
 * Describes the scratch tables of the Boost exports as lists of columns and derives everything
 * else from those lists: the columns of the database table, the columns of the grid and the values
 * of a new row. A change to a table therefore belongs in its list. Small helpers build a column
 * and can be nested to add properties. readRows and cellText work in the other direction and turn
 * stored rows into maps by column name and cells into text.
 */
#include "manufacturing/boostexport/BoostTables.h"

namespace zk::boost {

namespace {

// The braces fill BoostColumn by position, so the order of its members matters here and in the
// other helpers. The initial value is a null string.
BoostColumn text(const char *name, int width, const QString &caption = {}, const QString &hint = {})
{
    return {QLatin1String(name), ColumnUse::Text, width, caption, hint, QString(), false};
}

BoostColumn flag(const char *name, bool initial, const QString &caption = {}, const QString &hint = {})
{
    return {QLatin1String(name), ColumnUse::Flag, 0, caption, hint, initial, false};
}

// A flag in storage; only its display in the grid differs, where texts are given for the two
// states.
BoostColumn yesNo(const char *name, bool initial, const QString &caption, const QString &hint = {})
{
    BoostColumn c = flag(name, initial, caption, hint);
    c.yesNo = true;
    return c;
}

// An invalid QVariant as `initial` leaves the cell null until a value is supplied, as for
// ZKParent.
BoostColumn number(const char *name, const QVariant &initial, const QString &caption = {}, const QString &hint = {})
{
    return {QLatin1String(name), ColumnUse::Number, 0, caption, hint, initial, false};
}

// Takes and returns the column by value, so calls can be nested as in centred(number(...)).
BoostColumn centred(BoostColumn c)
{
    c.centred = true;
    return c;
}

// A column whose value goes to the PPSImport file.
BoostColumn file(BoostColumn c)
{
    c.toFile = true;
    return c;
}

// A column the Part hides, which shows itself while a value in it is marked:
// the user must see what keeps OK from writing.
BoostColumn hiddenFile(BoostColumn c, const QString &caption)
{
    // The caption is required even though the column starts hidden, because gridColumns leaves out
    // columns without one and the grid could then not reveal it.
    c.caption = caption;
    c.hidden = true;
    return file(c);
}

} // namespace

QList<zk::cam::ScratchColumn> BoostTableSpec::scratchColumns() const
{
    using K = zk::cam::ScratchColumn::Kind;
    // Yes/no columns are stored as booleans like other flags, and numbers as integers.
    QList<zk::cam::ScratchColumn> out;
    for (const BoostColumn &c : columns)
        out << zk::cam::ScratchColumn{c.name, c.use == ColumnUse::Text ? K::Text
                                              : c.use == ColumnUse::Flag ? K::Boolean
                                                                         : K::Integer};
    return out;
}

QList<zk::cam::GridColumn> BoostTableSpec::gridColumns() const
{
    QList<zk::cam::GridColumn> out;
    for (const BoostColumn &c : columns) {
        // A column without a caption lives only in the scratch table. CADFilename and BoostVersion
        // are such columns: the exports use them, but the grid does not show them.
        if (c.caption.isEmpty())
            continue;
        zk::cam::GridColumn g = c.use == ColumnUse::Flag     ? zk::cam::GridColumn::check(c.name, c.caption)
                                : c.use == ColumnUse::Number ? zk::cam::GridColumn::number(c.name, c.caption)
                                                             : zk::cam::GridColumn::text(c.name, c.caption);
        // Only what reaches the file is held to Boost's width and code page.
        if (c.toFile && c.use == ColumnUse::Text) {
            // So Klasse, which has a width of 20 but is not marked for the file, gets no limit in
            // the grid.
            g.maxWidth = c.width;
            g.toFile = true;
        }
        g.hidden = c.hidden;
        g.hint = c.hint;
        if (c.yesNo)
            g.checkTexts = {QStringLiteral("Nein"), QStringLiteral("Ja")};
        if (c.centred)
            g.alignment = Qt::AlignCenter;
        out << g;
    }
    return out;
}

// Gives one entry for each column, in the order of the list. Keys are matched without regard to
// case, and a key that fits no column is ignored.
QList<QPair<QString, QVariant>> BoostTableSpec::newRow(const QVariantMap &values) const
{
    QList<QPair<QString, QVariant>> out;
    for (const BoostColumn &c : columns) {
        // A value that is passed replaces the initial one even when it is null. An order row
        // without DesiredQuantity gets 1, while a part row given a null DBRecID keeps null.
        QVariant v = c.initial;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.key().compare(c.name, Qt::CaseInsensitive) == 0)
                v = it.value();
        out.append({c.name, v});
    }
    return out;
}

// The user name is part of the table name, so each user works on a table of their own. The names
// in this list are the keys that addRecord fills and write reads, and a rename has to be made in
// all three places.
BoostTableSpec boostPartsTable(const QString &user)
{
    return {QStringLiteral("TCBoostParts_") + user,
            {flag("Active", true, QStringLiteral("->")),
             text("Klasse", 20, QStringLiteral("Klasse")),
             file(text("PartNo", 21, QStringLiteral("Teile-Nr."))),
             file(text("PartNoExt", 50, QStringLiteral("Teile-Nr. extern"))),
             file(text("Description", 50, QStringLiteral("Bezeichnung"))),
             file(text("DrawingNo", 50, QStringLiteral("Zeichnungs-Nr."))),
             file(text("CustomerName", 50, QStringLiteral("Kunde"))),
             hiddenFile(text("CustomerNo", 50), QStringLiteral("Kunden-Nr.")),
             file(text("Version", 8, QStringLiteral("Version"))),
             text("BoostVersion", 8),
             file(text("Note", 250, QStringLiteral("Bemerkung"))),
             file(text("Material", 21, QStringLiteral("Material"))),
             text("CADFilename", 0),
             flag("DeleteAfterOrder", false, QStringLiteral("###"), QStringLiteral("Teil aus Boost löschen nach Auftrag")),
             flag("BendPart", false, QStringLiteral("Biegeteil")),
             file(text("FileExt", 12, QStringLiteral("Ext."))),
             file(text("Blechdicke", 6, QStringLiteral("BDicke"))),
             number("DBRecID", QVariant())}};
}

// A side table with one row for each extension offered; ZKParent holds the key of the part row. It
// has no Active column, so it has to be read with activeOnly off.
BoostTableSpec boostExtTable(const QString &user)
{
    return {QStringLiteral("TCBoostPExt_") + user, {number("ZKParent", QVariant()), text("FExt", 12)}};
}

// OrderNo and JobName start out empty. The first is what activeRowWithoutOrderNo searches for, and
// rows with an empty second one take no part in the jobs files.
BoostTableSpec boostOrderTable(const QString &user)
{
    return {QStringLiteral("TCBoostOrder_") + user,
            {file(text("OrderNo", 20, QStringLiteral("OrderNo"))),
             text("Auftrag", 20, QStringLiteral("Auftrag")),
             file(text("JobName", 20, QStringLiteral("JobName"))),
             text("APos", 5, QStringLiteral("Pos")),
             file(text("Category", 35, QStringLiteral("Komm"), QStringLiteral("Kommision"))),
             file(text("CustomerOrderNo", 25, QStringLiteral("FAuftrag"))),
             file(text("CustomerName", 50, QStringLiteral("Kunde"))),
             file(text("PartNo", 21, QStringLiteral("Teile Nr."))),
             file(text("PartNoExt", 50, QStringLiteral("Teile Nr. extern"))),
             file(text("DueDate", 20, QStringLiteral("Endtermin"))),
             number("Priority", 1, QStringLiteral("Prio")),
             centred(number("DesiredQuantity", 1, QStringLiteral("Anzahl"))),
             number("Status", 30),
             hiddenFile(text("Material", 35), QStringLiteral("Material")),
             flag("PartNoInDB", true),
             yesNo("RotationPermissionF", true, QStringLiteral("Drehbar")),
             yesNo("RollingDirection", false, QStringLiteral("Walz"), QStringLiteral("Walzrichtung beachten")),
             flag("Active", true, QStringLiteral("->"))}};
}

// No value means the read failed, with the reason in `error`; an empty list means that no row
// qualified.
std::optional<QList<QVariantMap>> readRows(zk::cam::ScratchTable &table, bool activeOnly, QString *error)
{
    const std::optional<QList<zk::cam::ScratchRow>> rows = table.rows(error);
    if (!rows)
        return std::nullopt;
    const int active = table.columnIndex(QStringLiteral("Active"));
    QList<QVariantMap> out;
    for (const zk::cam::ScratchRow &r : *rows) {
        if (activeOnly && !r.values.value(active).toBool())
            continue;
        QVariantMap m;
        // Cells are stored by position, in the order of the table's columns, and get their names
        // here.
        for (int i = 0; i < table.columns().size(); ++i)
            m.insert(table.columns().at(i).name, r.values.value(i));
        // The key is no column of the list, so it is added under its own name;
        // activeRowWithoutOrderNo returns it from there.
        m.insert(QStringLiteral("ZKID"), r.key);
        out << m;
    }
    return out;
}

// Null and invalid values both become an empty string, so callers can test with isEmpty.
QString cellText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    // A double without a fraction is printed as an integer: 12.0 gives "12", while 2.5 goes on to
    // the general conversion.
    if (value.typeId() == QMetaType::Double) {
        const double v = value.toDouble();
        if (v == double(qint64(v)))
            return QString::number(qint64(v));
    }
    return value.toString();
}

} // namespace zk::boost
