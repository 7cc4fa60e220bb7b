/*
 * Walks an assembly through the StructureReader, stores one row per listed file in a temporary
 * table and returns the rows as a tree. buildAssemblyList runs the steps in a fixed order: create
 * the table, walk and insert, read back, sort with treeOrder. The AutoID given at insertion links
 * the steps, since a row names its parent by it and siblings are ordered by it. When the walk
 * fails, the rows inserted before are still read and returned next to the error.
 */
#include "cad/assemblyexport/AssemblyList.h"

#include "platform/db/Connection.h"
#include "platform/fs/PathMap.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace zk::cad::asmexport {

StructureReader::~StructureReader() = default;

namespace {

const QString kTable = QStringLiteral("zk_asmexport");

// The session's own schema of temporary tables: a table of the same name in
// the database itself is never touched.
QString tempSchema(const zk::db::Connection &db)
{
    // "pg_temp" is PostgreSQL's name for the session's temporary schema, "temp" is SQLite's.
    return db.isServer() ? QStringLiteral("pg_temp") : QStringLiteral("temp");
}

// Fills the table in one depth-first walk. m_last holds the AutoID of the newest row and decides
// where the next level hangs, so the order of the insert() calls shapes the tree. A failing step
// stores its text through fail() and returns false, which the callers pass upwards to end the
// walk.
class ListBuilder
{
public:
    ListBuilder(zk::db::Connection &db, StructureReader &reader) : m_db(db), m_reader(reader) {}

    bool createTable()
    {
        using zk::db::ColumnDef;
        using zk::db::ColumnKind;
        using zk::db::ColumnType;
        const QList<ColumnDef> columns = {
            {QStringLiteral("ImgIndex"), ColumnType::of(ColumnKind::Integer)},
            {QStringLiteral("DoCopy"), ColumnType::of(ColumnKind::Boolean)},
            {QStringLiteral("Filename"), ColumnType::of(ColumnKind::Memo)},
            {QStringLiteral("DisplayName"), ColumnType::of(ColumnKind::Memo)},
            {QStringLiteral("IamIndex"), ColumnType::of(ColumnKind::Integer)},
            {QStringLiteral("ZKID"), ColumnType::of(ColumnKind::Integer)},
            {QStringLiteral("Tabelle"), ColumnType::of(ColumnKind::Memo)},
            {QStringLiteral("NewID"), ColumnType::of(ColumnKind::Integer)},
            {QStringLiteral("Parent"), ColumnType::of(ColumnKind::LargeInt)},
            {QStringLiteral("NewFilename"), ColumnType::of(ColumnKind::Memo)},
            {QStringLiteral("AutoID"), ColumnType::of(ColumnKind::AutoInc)},
        };
        const zk::db::Dialect &d = m_db.dialect();
        // A list built earlier in the same session leaves its table behind, which would make the
        // CREATE below fail. The statement also has to accept a missing table, as the first list
        // of a session finds none.
        if (!m_db.exec(d.dropTableSql(kTable, tempSchema(m_db))))
            return fail(m_db.lastError().text);
        QStringList parts;
        for (const ColumnDef &c : columns)
            parts << d.columnSql(c);
        // The name stands without a schema here because TEMPORARY itself puts the table into the
        // session's schema; insert() and readRows() name the schema explicitly.
        const QString create = QLatin1String("CREATE TEMPORARY TABLE ") + d.quoteName(kTable) + QLatin1String(" (")
                             + parts.join(QLatin1String(", ")) + QLatin1Char(')');
        if (!m_db.exec(create))
            return fail(m_db.lastError().text);
        return true;
    }

    bool insert(int img, const QString &file, const QString &displayName, int iamIndex, qint64 parent)
    {
        const zk::db::Dialect &d = m_db.dialect();
        const QString sql = QLatin1String("INSERT INTO ") + d.quoteName(tempSchema(m_db), kTable)
                          + QLatin1String(" (") + d.quoteName(QStringLiteral("ImgIndex")) + QLatin1Char(',')
                          + d.quoteName(QStringLiteral("DoCopy")) + QLatin1Char(',')
                          + d.quoteName(QStringLiteral("Filename")) + QLatin1Char(',')
                          + d.quoteName(QStringLiteral("DisplayName")) + QLatin1Char(',')
                          + d.quoteName(QStringLiteral("IamIndex")) + QLatin1Char(',')
                          + d.quoteName(QStringLiteral("ZKID")) + QLatin1Char(',')
                          + d.quoteName(QStringLiteral("Tabelle")) + QLatin1Char(',')
                          + d.quoteName(QStringLiteral("NewID")) + QLatin1Char(',')
                          + d.quoteName(QStringLiteral("Parent"))
                          + QLatin1String(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The values must stay in the order of the column list above. AutoID is left out so that
        // the database assigns it and hands it back. DoCopy, ZKID, Tabelle and NewID get the same
        // values in each row, and readRows() does not read them.
        const auto id = m_db.insertReturning(sql, {img, true, file, displayName, iamIndex, 0, QString(), -1, parent},
                                             QStringLiteral("AutoID"));
        if (!id)
            return fail(m_db.lastError().text);
        m_last = *id;
        return true;
    }

    // Writes the top rows with special parents: -1 for the assembly and 0 for its drawing. If the
    // drawing exists it is the newest row when walk() starts, so the references hang below it:
    // assembly 1, drawing 2, references with parent 2. treeOrder() moves them back under the
    // assembly. For these two rows IamIndex holds the number of references instead of a position.
    bool build(const QString &assemblyFile)
    {
        auto doc = open(assemblyFile);
        if (!doc)
            return false;
        m_displayName = doc->displayName;
        m_path = {fileKey(assemblyFile)};
        const int count = int(doc->references.size());
        if (!insert(ImgAssembly, assemblyFile, doc->displayName, count, -1))
            return false;
        const QString drawing = drawingOf(assemblyFile);
        if (asmFileExists(drawing) && !insert(ImgDrawing, drawing, doc->displayName, count, 0))
            return false;
        return walk(*doc);
    }

    // Only the text tells a failure, so fail() has to be given a text that is not empty.
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString displayName() const { return m_displayName; }

private:
    std::optional<AsmDocument> open(const QString &file)
    {
        QString error;
        auto doc = m_reader.open(file, &error);
        // A reader may refuse without giving a reason; the substitute text keeps failed() true in
        // that case.
        if (!doc)
            fail(error.isEmpty() ? QStringLiteral("Datei \"%1\" konnte nicht gelesen werden.").arg(file) : error);
        return doc;
    }

    // The rows of the document's references hang below the row inserted last.
    bool walk(const AsmDocument &doc)
    {
        // Taken before the loop, because each insert below, also those of deeper levels, changes
        // m_last.
        const qint64 parent = m_last;
        for (int i = 0; i < doc.references.size(); ++i) {
            const AsmReference &ref = doc.references.at(i);
            const QString drawing = drawingOf(ref.fullFileName);
            // Whatever is not an ".ipt" counts as an assembly and is opened. Its drawing goes in
            // before it, so that the assembly is the newest row when walk() descends; the other
            // way round its references would hang below the drawing. A part has nothing below it,
            // so its drawing can follow.
            if (QFileInfo(ref.fullFileName).suffix().toUpper() != QLatin1String("IPT")) {
                if (asmFileExists(drawing) && !insert(ImgDrawing, drawing, ref.displayName, i + 1, parent))
                    return false;
                if (!insert(ImgAssembly, ref.fullFileName, ref.displayName, i + 1, parent))
                    return false;
                // A damaged document that references itself, or one of the
                // assemblies above it, is listed once and not opened again.
                const QString key = fileKey(ref.fullFileName);
                if (m_path.contains(key))
                    continue;
                auto sub = open(ref.fullFileName);
                if (!sub)
                    return false;
                // The key stays only while this branch is read. An assembly used in two separate
                // branches is therefore opened and listed in full both times, while A > B > A
                // stops at the second A.
                m_path.insert(key);
                const bool ok = walk(*sub);
                m_path.remove(key);
                if (!ok)
                    return false;
            } else {
                if (!insert(ImgPart, ref.fullFileName, ref.displayName, i + 1, parent))
                    return false;
                if (asmFileExists(drawing) && !insert(ImgDrawing, drawing, ref.displayName, i + 1, parent))
                    return false;
            }
        }
        return true;
    }

    bool fail(const QString &error)
    {
        m_error = error;
        return false;
    }

    // Windows names: one file whatever the case or separator.
    static QString fileKey(const QString &path)
    {
        return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).toLower();
    }

    zk::db::Connection &m_db;
    StructureReader &m_reader;
    QSet<QString> m_path; // the assemblies from the top down to the one being read
    qint64 m_last = -1;
    QString m_error;
    QString m_displayName;
};

QList<AsmRow> readRows(zk::db::Connection &db, QString *error)
{
    const zk::db::Dialect &d = db.dialect();
    // The loop below reads the columns by position, so a change to this list needs the same change
    // there.
    const QStringList fields = {QStringLiteral("AutoID"), QStringLiteral("ImgIndex"), QStringLiteral("Filename"),
                                QStringLiteral("DisplayName"), QStringLiteral("IamIndex"), QStringLiteral("Parent")};
    QStringList quoted;
    for (const QString &f : fields)
        quoted << d.quoteName(f);
    const zk::db::Result result = db.exec(QLatin1String("SELECT ") + quoted.join(QLatin1Char(','))
                                          + QLatin1String(" FROM ") + d.quoteName(tempSchema(db), kTable)
                                          + QLatin1String(" ORDER BY ") + d.quoteName(QStringLiteral("AutoID")));
    QList<AsmRow> rows;
    // A failed query also gives an empty list, so the caller has to look at *error to tell it from
    // an empty table.
    if (!result) {
        if (error)
            *error = db.lastError().text;
        return rows;
    }
    for (const QVariantList &r : result.rows) {
        AsmRow row;
        row.autoId = r.value(0).toLongLong();
        row.imgIndex = r.value(1).toInt();
        row.filename = r.value(2).toString();
        row.displayName = r.value(3).toString();
        row.iamIndex = r.value(4).toInt();
        row.parent = r.value(5).toLongLong();
        rows << row;
    }
    return rows;
}

} // namespace

// Both separators are looked for, as the path may be a Windows path on another system. A dot
// counts only after the last separator: "C:\CAD\Rahmen.iam" gives "C:\CAD\Rahmen.idw", while
// "C:\v1.2\Rahmen" has no extension and gives "C:\v1.2\Rahmen.idw".
QString drawingOf(const QString &path)
{
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > slash ? path.left(dot) : path;
    return base + QStringLiteral(".idw");
}

bool asmFileExists(const QString &path)
{
    // The path is mapped to a local one first, and a folder of that name does not count as the
    // file.
    return !path.isEmpty() && QFileInfo(zk::fs::localPath(path)).isFile();
}

AsmListResult buildAssemblyList(zk::db::Connection &db, StructureReader &reader, const QString &assemblyFile)
{
    AsmListResult result;
    ListBuilder builder(db, reader);
    // Without a new table there is nothing to read, so this error returns at once with no rows.
    if (!builder.createTable()) {
        result.ok = false;
        result.error = builder.error();
        return result;
    }
    // The return value is not needed, as failed() below tells the same. Reading goes on after an
    // error so that the rows found so far can be shown, and the error of the walk takes precedence
    // over one of reading.
    builder.build(assemblyFile);
    result.displayName = builder.displayName();
    QString readError;
    result.rows = treeOrder(readRows(db, &readError));
    if (builder.failed() || !readError.isEmpty()) {
        result.ok = false;
        result.error = builder.failed() ? builder.error() : readError;
    }
    return result;
}

// Groups the row indexes by parent and then walks the groups depth first from the roots. Sorting
// by AutoID first makes each group come out in sibling order without a sort of its own.
QList<AsmRow> treeOrder(QList<AsmRow> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const AsmRow &a, const AsmRow &b) { return a.autoId < b.autoId; });
    QHash<qint64, int> byId;
    for (int i = 0; i < rows.size(); ++i)
        byId.insert(rows.at(i).autoId, i);
    // The assembly's own drawing (parent 0) and the references hung below it
    // show under the assembly row, where a user looks for them.
    qint64 assemblyId = 0;
    QSet<qint64> assemblyDrawings;
    for (const AsmRow &row : std::as_const(rows)) {
        if (row.parent == -1 && !assemblyId)
            assemblyId = row.autoId;
        else if (row.parent == 0)
            assemblyDrawings.insert(row.autoId);
    }
    QHash<qint64, QList<int>> children;
    QList<int> roots;
    for (int i = 0; i < rows.size(); ++i) {
        qint64 parent = rows.at(i).parent;
        // With rows 1 (parent -1), 2 (parent 0) and 3 (parent 2), both 2 and 3 move under 1 and
        // get depth 1. Without an assembly row the parents stay as they are.
        if (assemblyId && (parent == 0 || assemblyDrawings.contains(parent)))
            parent = assemblyId;
        // A row that names itself or an unknown AutoID as parent becomes a root, so it is still
        // listed.
        if (parent != rows.at(i).autoId && byId.contains(parent))
            children[parent] << i;
        else
            roots << i;
    }
    QList<AsmRow> ordered;
    ordered.reserve(rows.size());
    QList<bool> seen(rows.size(), false);
    // Iterative, so that a deep structure cannot exhaust the stack.
    QList<std::pair<int, int>> stack;
    // The stack gives back the last entry first, so roots and children are pushed in reverse to
    // come out in ascending order.
    for (auto it = roots.crbegin(); it != roots.crend(); ++it)
        stack.append({*it, 0});
    while (!stack.isEmpty()) {
        const auto [index, depth] = stack.takeLast();
        // Two rows with the same AutoID would both claim the same children; the first one taken
        // gets them and no row is listed twice.
        if (seen[index])
            continue;
        seen[index] = true;
        AsmRow row = rows.at(index);
        row.depth = depth;
        ordered << row;
        const QList<int> below = children.value(row.autoId);
        for (auto it = below.crbegin(); it != below.crend(); ++it)
            stack.append({*it, depth + 1});
    }
    return ordered;
}

} // namespace zk::cad::asmexport
