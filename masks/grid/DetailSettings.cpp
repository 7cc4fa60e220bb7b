/*
 * Turns a table's hand-written settings file into a DetailDb and column settings, and turns a
 * DetailDb into the lines of a query. readDetailDb() has to check the names, because
 * detailQueryLines() and lookupQueryLines() put them into the text as they are and quote only the
 * table name. The [onPOST] functions know the row and the mask only by field names and callbacks,
 * so the caller decides how values are read, expanded and written.
 */
#include "masks/grid/DetailSettings.h"

#include "core/placeholders/Placeholders.h"
#include "masks/grid/GridSort.h"
#include "platform/db/Dialect.h"
#include "platform/ini/IniFile.h"
#include "platform/text/TextFile.h"

#include <QFileInfo>

namespace zk::masks::grid {

namespace {

QString refusedName(const QString &path, const QString &section, const QString &key, const QString &name)
{
    return QStringLiteral("Ungültiger Feldname \"%1\" in [%2] %3 der Datei %4; er wird nicht verwendet.")
        .arg(name, section, key, path);
}

// A missing or blank key gives an empty list, and empty entries are dropped, so callers need not
// test for blank field names.
QStringList list(const zk::ini::IniFile &ini, const QString &section, const QString &key)
{
    QStringList out;
    const QString value = ini.readString(section, key);
    if (!value.trimmed().isEmpty())
        FillString(value, out);
    out.removeAll(QString());
    return out;
}

} // namespace

DetailDb readDetailDb(const zk::ini::IniFile &ini, const QString &path, const QString &maskIndexField,
                      const QString &section, bool pickList)
{
    DetailDb d;
    const QString s = section;
    // An empty name passes without an error. A refused one also comes back empty, so later code
    // treats it like a missing key and only d.errors tells the two apart.
    const auto checked = [&](const QString &key, const QString &value) -> QString {
        const QString v = value.trimmed();
        if (v.isEmpty() || isPlainIdentifier(v))
            return v;
        d.errors << refusedName(path, s, key, v);
        return {};
    };
    // Felder: a comma list; "*" stands for all fields.
    const QString felder = ini.readString(s, QStringLiteral("Felder"), QStringLiteral("*"));
    // "Name, Ort" becomes the fields Name, Ort and ZKID, with fieldList "Name, Ort,ZKID". The key
    // is added because rows are found again by it.
    QStringList fields;
    bool hasKey = false;
    for (const QString &part : felder.split(u',')) {
        const QString f = part.trimmed();
        if (f.isEmpty())
            continue;
        if (f != QLatin1String("*") && !isPlainIdentifier(f)) {
            d.errors << refusedName(path, s, QStringLiteral("Felder"), f);
            continue;
        }
        // "*" already brings the key along, and ZKID counts in whatever case it is written, so the
        // key is not selected twice.
        if (f.compare(QLatin1String("ZKID"), Qt::CaseInsensitive) == 0 || f == QLatin1String("*"))
            hasKey = true;
        fields << f;
    }
    // Reached when Felder holds nothing but blanks and commas, or when every name in it was
    // refused. The query then selects all fields instead of having an empty list.
    if (fields.isEmpty()) {
        fields << QStringLiteral("*");
        hasKey = true;
    }
    // Joined before ZKID goes into fields; the other way round, the text would name ZKID twice.
    d.fieldList = fields.join(QStringLiteral(", "));
    if (!hasKey) {
        fields << QStringLiteral("ZKID");
        d.fieldList += QStringLiteral(",ZKID");
    }
    d.fields = fields;
    d.index = checked(QStringLiteral("Index"), ini.readString(s, QStringLiteral("Index")));
    d.masterIndex = checked(QStringLiteral("MasterIndex"), ini.readString(s, QStringLiteral("MasterIndex"), maskIndexField));
    d.flipOrder = ini.readBool(s, QStringLiteral("FlipOrder"), false);
    // KeyField must be settled, fallback included, before PickField is read below, since it is
    // PickField's default.
    d.keyField = checked(QStringLiteral("KeyField"), ini.readString(s, QStringLiteral("KeyField"), QStringLiteral("ZKID")));
    if (d.keyField.isEmpty())
        d.keyField = QStringLiteral("ZKID");
    d.sorted = checked(QStringLiteral("Sorted"), ini.readString(s, QStringLiteral("Sorted")));
    d.notShow = list(ini, s, QStringLiteral("NotShow"));
    d.notEdit = list(ini, s, QStringLiteral("NotEdit"));
    d.newItemRow = ini.readBool(s, QStringLiteral("Kopfzeile"), false);
    d.footer = ini.readBool(s, QStringLiteral("FussZeile"), false);
    d.pickField = checked(QStringLiteral("PickField"), ini.readString(s, QStringLiteral("PickField"), d.keyField));
    d.readOnly = ini.readBool(s, QStringLiteral("ReadOnly"), false);
    d.groupFields = list(ini, s, QStringLiteral("GroupField"));
    d.defHeight = ini.readInteger(s, QStringLiteral("DefHeight"), pickList ? 50 : 150);
    d.defWidth = ini.readInteger(s, QStringLiteral("DefWidth"), pickList ? 200 : 350);
    // Read from [DB] even when another section was asked for, so the pick lists of a file share
    // this switch with its grid.
    d.findPanel = ini.readBool(QStringLiteral("DB"), QStringLiteral("FindPanel"), false);
    d.fontName = ini.readString(s, QStringLiteral("FName")).trimmed();
    d.fontSize = qMax(0, ini.readInteger(s, QStringLiteral("FSize"), 0));
    if (!d.fontName.isEmpty())
        d.rowFont.name = d.fontName;
    // FontSize wins over FSize, and 10 is used when neither is set. FSize=8 alone gives 8;
    // FontSize=0 is raised to 1, so the font size stays positive.
    d.rowFont.size = qMax(1, ini.readInteger(s, QStringLiteral("FontSize"), d.fontSize > 0 ? d.fontSize : 10));
    d.rowFont.color = ini.readString(s, QStringLiteral("FColor")).trimmed();
    d.rowFont.style = ini.readString(s, QStringLiteral("FStyle"));
    const QString headerName = ini.readString(s, QStringLiteral("HFName")).trimmed();
    if (!headerName.isEmpty())
        d.headerFont.name = headerName;
    d.headerFont.size = qMax(1, ini.readInteger(s, QStringLiteral("HFSize"), 10));
    d.headerFont.color = ini.readString(s, QStringLiteral("HFColor")).trimmed();
    d.headerFont.style = ini.readString(s, QStringLiteral("HFStyle"), QStringLiteral("B"));
    return d;
}

QStringList detailQueryLines(const zk::db::Dialect &dialect, const QString &table, const DetailDb &db,
                             const QStringList &tableFields)
{
    QStringList lines;
    lines << QStringLiteral("Select ") + db.fieldList + QStringLiteral(" from ") + dialect.quoteName(table) + QStringLiteral(" t_CAD");
    if (!db.index.isEmpty())
        lines << QStringLiteral("Where t_CAD.") + db.index + QStringLiteral(" = ?");
    // A sort field the table lacks would make the whole statement fail, so the line is left out
    // and the rows come unsorted. The comparison ignores case, but the line keeps the file's
    // spelling.
    bool sortable = false;
    for (const QString &f : tableFields)
        sortable = sortable || f.compare(db.sorted, Qt::CaseInsensitive) == 0;
    if (!db.sorted.isEmpty() && sortable)
        lines << QStringLiteral("ORDER BY ") + db.sorted;
    return lines;
}

QStringList lookupQueryLines(const zk::db::Dialect &dialect, const QString &table, const DetailDb &db,
                             const QStringList &tableFields, bool pickList)
{
    QStringList lines;
    lines << (pickList ? QStringLiteral("SELECT * FROM ") : QStringLiteral("Select * from "));
    lines << dialect.quoteName(table) + QStringLiteral(" CAD");
    if (pickList) {
        // The pick list's sort line is the file's: a field the table lacks
        // makes the query fail, and the user is told.
        if (!db.sorted.isEmpty())
            lines << QStringLiteral("ORDER BY ") + db.sorted;
        return lines;
    }
    // DetailQuery only shows this line; the condition it runs is built in its applyFilter() with a
    // "?" placeholder.
    if (!db.index.isEmpty())
        lines << QStringLiteral("Where CAD.") + db.index + QStringLiteral(" = :") + db.masterIndex;
    bool sortable = false;
    for (const QString &f : tableFields)
        sortable = sortable || f.compare(db.sorted, Qt::CaseInsensitive) == 0;
    if (!db.sorted.isEmpty() && sortable)
        lines << QStringLiteral("ORDER BY ") + db.sorted;
    return lines;
}

DetailColumn readDetailColumn(const zk::ini::IniFile &ini, const QString &field, const QString &label,
                              const QString &databaseFolder)
{
    DetailColumn c;
    const QString b = QStringLiteral("Browser");
    // The field name is part of the key: for the field Menge the keys are Typ<Menge>, Titel<Menge>
    // and Wert<Menge>.
    c.kind = ini.readInteger(b, QStringLiteral("Typ<") + field + u'>', -1);
    c.title = ini.readString(b, QStringLiteral("Titel<") + field + u'>', label);
    const QString items = ini.readString(b, QStringLiteral("Wert<") + field + u'>');
    if (!items.isEmpty()) {
        QString file = items;
        // A relative name is looked up in the database folder; without a folder it stays relative
        // to the working directory.
        if (QFileInfo(file).isRelative() && !databaseFolder.isEmpty())
            file = databaseFolder + u'/' + file;
        if (QFileInfo(file).isFile()) {
            // A file that exists but cannot be read gives no items; its name is not taken as a
            // list in that case.
            c.items = zk::text::readTextLines(file).value_or(QStringList());
        } else {
            FillString(items, c.items);
        }
    }
    return c;
}

// Fields are handled in the order of rowFields, and each is written before the next is expanded,
// so an `expand` that reads the row sees the defaults set so far. Without an `expand` the raw text
// of the file is used.
QStringList applyPostDefaults(const zk::ini::IniFile &ini, const QStringList &rowFields,
                              const std::function<bool(const QString &field)> &isEmpty,
                              const std::function<QString(const QString &field, const QString &raw)> &expand,
                              const std::function<void(const QString &field, const QString &value)> &set)
{
    QStringList done;
    const QString s = QStringLiteral("onPOST");
    for (const QString &f : rowFields) {
        if (!ini.valueExists(s, f))
            continue;
        // Expanded before the field is tested, so `expand` also runs for fields that are already
        // filled; anything it does besides returning a text happens for them too.
        const QString value = expand ? expand(f, ini.readString(s, f)) : ini.readString(s, f);
        if (value == QLatin1String("ERROR"))
            continue;
        if (!isEmpty(f))
            continue;
        set(f, value);
        done << f;
    }
    return done;
}

QList<QPair<QString, QString>> copyBackFields(const zk::ini::IniFile &ini, const QStringList &maskFields)
{
    QList<QPair<QString, QString>> out;
    const QString s = QStringLiteral("onPOST");
    for (const QString &m : maskFields) {
        // The angle brackets separate the two uses of the section: "<Preis>=EPreis" gives the pair
        // (Preis, EPreis), while "Preis=0" is a default for the row's own field. The pairs come in
        // the order of maskFields.
        const QString key = u'<' + m + u'>';
        if (!ini.valueExists(s, key))
            continue;
        const QString d = ini.readString(s, key).trimmed();
        if (!d.isEmpty())
            out.append({m, d});
    }
    return out;
}

} // namespace zk::masks::grid
