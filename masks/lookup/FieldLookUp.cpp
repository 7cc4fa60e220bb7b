/*
 * Runs the look-up set up for a mask field and writes the fetched values into the current record.
 * FeldLookUp finds the field's look-up file, and the file's Action picks one of three routes. exec
 * starts a program, waits for it and reads the values from the file it hands back. extDb fills the
 * record's values into a statement, runs it on a connection made for this one call, and passes the
 * rows through pickAndApply to applyMapping. show builds a statement over tables of the mask's own
 * database and leaves running it to the show runner. Both exec and applyMapping take the READ
 * section as pairs of target field and source name.
 */
#include "masks/lookup/FieldLookUp.h"

#include "core/context/Busy.h"
#include "core/launch/Launch.h"
#include "core/placeholders/Placeholders.h"
#include "core/rights/Rights.h"
#include "core/settings/Secrets.h"
#include "masks/controls/DbLabel.h"
#include "masks/controls/DbMaskEdit.h"
#include "masks/data/DataSource.h"
#include "masks/lookup/ExternalDatabase.h"
#include "masks/lookup/LookUpList.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/PathMap.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QUuid>

namespace zk::masks::lookup {

LookUpList::~LookUpList() = default;

namespace {

constexpr int kRightEdit = 3;

// Compares the meta objects themselves, so a subclass of T gives null where qobject_cast would
// accept it. A null widget gives null too. The static cast is sound only because the class has
// been proved equal first.
template<typename T>
T *exactly(QWidget *w)
{
    return w && w->metaObject() == &T::staticMetaObject ? static_cast<T *>(w) : nullptr;
}

// Null means the control takes no part in look-ups. FeldLookUp stops on it, which is why extDb can
// use the result without a check.
DataControl *lookUpControl(QWidget *w)
{
    if (auto *e = exactly<DbMaskEdit>(w))
        return e;
    if (auto *l = exactly<DbLabel>(w))
        return l;
    return nullptr;
}

// The two accepted controls offer their text through different calls; for another widget the
// result is empty.
QString controlText(QWidget *w)
{
    if (auto *e = exactly<DbMaskEdit>(w))
        return e->valueText();
    if (auto *l = exactly<DbLabel>(w))
        return l->text();
    return {};
}

bool isMemo(FieldType t)
{
    return t == FieldType::Memo || t == FieldType::WideMemo;
}

// Compares header texts in any case; with duplicate headers the leftmost column wins. A result of
// -1 may be passed on to the cell reader of applyMapping, which turns it into an empty text.
int columnOf(const QAbstractItemModel &rows, const QString &name)
{
    for (int c = 0; c < rows.columnCount(); ++c)
        if (rows.headerData(c, Qt::Horizontal).toString().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// An empty folder stays empty, so that a name appended to it remains relative instead of turning
// into a path from the root. Either kind of slash counts as an ending: "D:\data" becomes
// "D:\data/", while "D:\data\" stays as it is.
QString withSeparator(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    return folder;
}

// The password of a look-up file, written in clear or protected.
QString revealed(const QString &stored)
{
    if (!Secrets::isProtected(stored))
        return stored;
    // A protected password that cannot be revealed becomes empty, so the protected text itself is
    // not sent to the server as a password.
    return Secrets::reveal(stored, QStringLiteral("LookUp")).value_or(QString());
}

} // namespace

// Tries up to two places: the path as written, with the database folder put before a bare name,
// and then the same file name directly in the database folder. The result keeps its unmapped form,
// so callers must put it through localPath before opening it.
QString FieldLookUps::lookUpFile(const TfrmMaske &mask, const QString &field)
{
    const zk::ini::IniFile *settings = mask.tableSettings();
    if (!settings || field.isEmpty() || !settings->valueExists(QStringLiteral("LookUp"), field))
        return {};
    QString path = settings->readString(QStringLiteral("LookUp"), field);
    const QString folder = withSeparator(mask.databaseFolder());
    if (!path.contains(u'\\') && !path.contains(u'/'))
        path = folder + path;
    // An entry such as "X:\alt\Kunden.ini" that is not found there is looked for as "Kunden.ini"
    // in the database folder.
    if (!QFileInfo::exists(zk::fs::localPath(path)))
        path = folder + FileBaseName(path) + FileExtension(path);
    return QFileInfo::exists(zk::fs::localPath(path)) ? path : QString();
}

// Ends silently when the control, the table settings, the data source or the look-up file is
// missing, so the three routes may rely on having them.
void FieldLookUps::FeldLookUp(TfrmMaske &mask, QWidget *control)
{
    DataControl *bound = lookUpControl(control);
    if (!bound || !mask.tableSettings() || !mask.MainDataSource())
        return;
    const QString path = lookUpFile(mask, bound->dataField());
    if (path.isEmpty())
        return;
    const zk::ini::IniFile file(zk::fs::localPath(path), zk::ini::Encoding::Windows1252);
    // Trimmed and put in upper case, so "exec " also selects EXEC. An unknown action, or one whose
    // list or runner has not been set, does nothing.
    const QString action = file.readString(QStringLiteral("LookUp"), QStringLiteral("Action")).trimmed().toUpper();
    if (action == QLatin1String("EXEC"))
        exec(mask, control, file, path);
    else if (action == QLatin1String("EXTDB") && m_list)
        extDb(mask, control, file, path);
    else if (action == QLatin1String("SHOW") && m_showRunner)
        show(mask, control, file, path);
}

// The program gets the control's text on its command line and answers through an ini file whose
// path the look-up file names. Only fields for which that file holds a value are changed.
void FieldLookUps::exec(TfrmMaske &mask, QWidget *control, const zk::ini::IniFile &file, const QString &path)
{
    // "ERROR" is the default that stands for a missing key, here and for File below; a key that
    // literally holds this word is treated as missing.
    const QString command = file.readString(QStringLiteral("Extern"), QStringLiteral("Exec"), QStringLiteral("ERROR"));
    if (command == QLatin1String("ERROR"))
        return;
    const QString section = file.readString(QStringLiteral("Extern"), QStringLiteral("SECTION"), QStringLiteral("DB"));
    const QList<QPair<QString, QString>> read = file.readSectionValues(QStringLiteral("READ"));
    // The field's text is one argument of its own, whatever it holds.
    QString typed = controlText(control);
    // Double quotes are dropped so that the text cannot close a quoted argument early: 12"x5 is
    // passed as 12x5.
    typed.remove(u'"');
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Must finish before the file is looked for, since the program's answer is what gets read
    // below.
    ExecCommandAndWait(BuildCommand(command, typed, &mask), &mask);
    QGuiApplication::restoreOverrideCursor();
    // Without a File entry, running the program is the whole look-up and the record stays as it
    // is.
    const QString handBackTemplate = file.readString(QStringLiteral("Extern"), QStringLiteral("File"), QStringLiteral("ERROR"));
    if (handBackTemplate == QLatin1String("ERROR"))
        return;
    const QString handBack = zk::fs::localPath(Parameter(handBackTemplate, QString(), &mask));
    if (zk::fs::fileAccessCode(handBack) != zk::fs::AccessOk)
        return;
    // Unknown targets are collected and shown in one message at the end; the known fields are
    // still written.
    QStringList missing;
    {
        // The block ends the busy state and removes the file before the message box can open.
        BusyGuard busy(mask.host().busyState());
        DataSource *data = mask.MainDataSource();
        if (!data->isEditing())
            data->edit();
        // When the data source refuses to edit, the values are dropped, yet the file is still
        // removed below.
        if (data->isEditing()) {
            const zk::ini::IniFile values(handBack, zk::ini::Encoding::Windows1252);
            for (const auto &[target, source] : read) {
                // An empty or absent value leaves its field alone, unlike applyMapping, which
                // writes empty values as well.
                const QString v = values.readString(section, source);
                if (v.isEmpty())
                    continue;
                const int f = data->fieldIndex(target);
                if (f < 0) {
                    missing << QStringLiteral("Feldname: ") + target;
                    continue;
                }
                // For a memo field a comma list becomes one item per line: "a,b,c" is stored as
                // three lines. Other field types keep the commas.
                if (isMemo(data->field(f).type) && v.contains(u',')) {
                    QStringList items;
                    FillString(v, items);
                    data->setText(target, items.join(QLatin1String("\r\n")));
                } else {
                    data->setText(target, v);
                }
            }
        }
        // Removed so that a later run that hands back nothing does not read these values again.
        QFile::remove(handBack);
    }
    if (!missing.isEmpty())
        zk::ui::message(&mask, QStringLiteral("Fehler!\nFolgende Felder existieren nicht in der Tabelle ")
                                   + mask.tableName() + QStringLiteral(":\n") + missing.join(u'\n')
                                   + QStringLiteral("\nBitte korrigieren Sie die Einstellungen in der Datei :") + path);
}

// Writes the typed text into the record, runs the statement with the record's values and applies
// the picked row. A missing DriverID or a cancelled list takes the typed text back; a failed
// connection or statement is reported and leaves the text in the record.
void FieldLookUps::extDb(TfrmMaske &mask, QWidget *control, const zk::ini::IniFile &file, const QString &path)
{
    DataSource *data = mask.MainDataSource();
    auto *bound = lookUpControl(control);
    const QString field = bound->dataField();
    // What the look-up writes, so that a cancel takes back exactly that.
    const bool startedEdit = !data->isEditing();
    // Read before the typed text is stored, since undo needs the value the record had at the
    // start.
    const QString before = data->text(field);
    // The statement takes its values from the record, not from the control, so an edit's text has
    // to be stored before the statement is built. A label has nothing typed to store.
    if (exactly<DbMaskEdit>(control)) {
        if (!data->isEditing())
            data->edit();
        data->setText(field, controlText(control).trimmed());
    }
    // If this call began the edit, cancelling the edit restores the record. If the user was
    // already editing, only the look-up field is put back, so the other unsaved entries survive.
    // In a state other than Edit, such as a record being inserted, nothing is taken back.
    auto undo = [&] {
        if (data->state() != DataState::Edit)
            return;
        if (startedEdit)
            data->cancel();
        else
            data->setText(field, before);
    };
    const QString section = QStringLiteral("ExtDB");
    ExternalDb db;
    db.driverId = file.readString(section, QStringLiteral("DriverID"));
    if (db.driverId.isEmpty()) {
        zk::ui::message(&mask, QStringLiteral("Keine DriverID gesetzt!\nFunktion wird abgebrochen..."));
        undo();
        return;
    }
    db.database = file.readString(section, QStringLiteral("DataBase"));
    db.user = file.readString(section, QStringLiteral("User_Name"));
    db.password = revealed(file.readString(section, QStringLiteral("Password")));
    db.pooled = file.readString(section, QStringLiteral("Pooled"), QStringLiteral("False")).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    db.server = file.readString(section, QStringLiteral("Server"));
    db.port = file.readString(section, QStringLiteral("Port"));
    QStringList lines{file.readString(section, QStringLiteral("SQL"))};
    // The statement continues in SQL1, SQL2 and so on, and the first missing number ends it: with
    // SQL, SQL1 and SQL3 present, SQL3 is not read.
    for (int i = 1; file.valueExists(section, QStringLiteral("SQL") + QString::number(i)); ++i)
        lines << file.readString(section, QStringLiteral("SQL") + QString::number(i));
    // No value means that the record lacks the field, which leaves the reference as written; a
    // field that is merely empty puts in an empty text.
    const BoundStatement statement = externalStatement(lines, [data](const QString &f) -> std::optional<QString> {
        if (!data->hasField(f))
            return std::nullopt;
        return data->text(f);
    });
    const QString index = file.readString(section, QStringLiteral("INDEX"), QStringLiteral("ERROR"));
    const bool popup = file.readInteger(section, QStringLiteral("POPUP"), 1) == 1;
    QStringList groupBy;
    FillString(file.readString(section, QStringLiteral("GroupField")), groupBy);

    // Qt replaces a connection when another is added under the same name, so each call takes a
    // fresh one.
    const QString name = QStringLiteral("zk-lookup-") + QUuid::createUuid().toString(QUuid::Id128);
    bool cancelled = false;
    {
        // The connection handle, the query and the model all live inside this block, because
        // removeDatabase may be called only once nothing uses the connection any more.
        QString error;
        QSqlDatabase connection = openExternalDatabase(db, name, &error);
        if (!connection.isValid()) {
            zk::ui::error(&mask, error);
        } else {
            QSqlQuery query(connection);
            query.prepare(statement.sql);
            for (int i = 0; i < statement.values.size(); ++i)
                query.bindValue(i, statement.values.at(i));
            if (!query.exec()) {
                zk::ui::error(&mask, query.lastError().text());
            } else {
                QSqlQueryModel rows;
                rows.setQuery(std::move(query));
                // The model fetches rows in batches. Loading the rest makes rowCount the true
                // number, on which pickAndApply bases its choice.
                while (rows.canFetchMore())
                    rows.fetchMore();
                // Set only by the user's cancel, so an error above does not lead to undo.
                cancelled = !pickAndApply(*m_list, mask, file, path, rows, index, groupBy, popup);
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (cancelled)
        undo();
}

// Builds one SELECT per table named in DB, limited by the typed text unless the file turns this
// off with SQL other than 1. Here SQL is a switch, while in ExtDB it holds the statement.
void FieldLookUps::show(TfrmMaske &mask, QWidget *control, const zk::ini::IniFile &file, const QString &path)
{
    zk::db::Connection *db = mask.host().database();
    if (!db)
        return;
    const QString section = QStringLiteral("SHOW");
    QString typed = controlText(control).trimmed();
    if (!file.valueExists(section, QStringLiteral("DB")) || !file.valueExists(section, QStringLiteral("INDEX")))
        return;
    QStringList tables;
    FillString(file.readString(section, QStringLiteral("DB")), tables);
    const QString index = file.readString(section, QStringLiteral("INDEX"));
    const QString columns = file.readString(section, QStringLiteral("FELDER"), QStringLiteral("*"));
    const bool popup = file.readInteger(section, QStringLiteral("POPUP"), 1) == 1;
    const bool filter = file.readInteger(section, QStringLiteral("SQL"), 1) == 1;
    QStringList groupBy;
    FillString(file.readString(section, QStringLiteral("GroupField")), groupBy);
    if (tables.isEmpty())
        return;
    const zk::db::Dialect &d = db->dialect();

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString where;
    QVariant bound;
    if (filter) {
        bool found = false;
        bool text = false;
        // Only the first table's columns are looked at, yet the condition goes to every table of
        // the list, so the index column has to exist in each of them.
        for (const zk::db::ColumnInfo &c : db->columns(tables.first()))
            if (c.name.compare(index, Qt::CaseInsensitive) == 0) {
                found = true;
                text = c.type.kind == zk::db::ColumnKind::String;
            }
        if (!found) {
            QGuiApplication::restoreOverrideCursor();
            zk::ui::message(&mask, QStringLiteral("Fehler im Übernahmeskript!\n") + path + QStringLiteral("\n(INDEX=")
                                       + index + QStringLiteral(")\nDas Feld ") + index
                                       + QStringLiteral(" existiert nicht in der Tabelle ") + tables.first());
            return;
        }
        // The typed text is a value, never statement text.
        if (text) {
            // Users write * as the wildcard: "Mei*" is bound as "Mei%". An empty text adds no
            // condition and so lists the tables in full.
            typed.replace(u'*', u'%');
            if (!typed.isEmpty()) {
                where = QStringLiteral(" WHERE ") + d.caseInsensitiveLike(d.quoteName(index));
                bound = typed;
            }
        } else if (!typed.isEmpty()) {
            where = QStringLiteral(" WHERE ") + d.quoteName(index) + QStringLiteral(" = ?");
            bound = typed;
        }
    }
    // Each SELECT carries its own "?" mark, so the value is added once per table: two tables give
    // two marks and two equal values. UNION also drops duplicate rows and needs the same number of
    // columns from each table.
    QStringList selects;
    QVariantList values;
    for (const QString &t : tables) {
        selects << QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + d.quoteName(t) + where;
        if (!where.isEmpty())
            values << bound;
    }
    // Restored before the runner is called, so that its list does not open under the wait cursor.
    QGuiApplication::restoreOverrideCursor();
    Q_UNUSED(groupBy)
    m_showRunner(mask, path, selects.join(QStringLiteral(" UNION ")), values, index, popup);
}

// A row of -1 has two meanings here. From the list it is a cancel and nothing is written; with
// popup off and no rows it is an empty result, which is applied and clears the mapped fields. With
// popup off, one row is taken as row 0, and two or more still open the list.
bool FieldLookUps::pickAndApply(LookUpList &list, TfrmMaske &mask, const zk::ini::IniFile &file, const QString &path,
                                QAbstractItemModel &rows, const QString &index, const QStringList &groupBy, bool popup)
{
    int row = -1;
    if (!popup && rows.rowCount() < 2) {
        row = rows.rowCount() == 1 ? 0 : -1;
    } else {
        row = list.pick(mask, rows, LookUpList::Request{path, index, groupBy});
        if (row < 0)
            return false;
    }
    applyMapping(mask, file, rows, row);
    return true;
}

void FieldLookUps::applyMapping(TfrmMaske &mask, const zk::ini::IniFile &file, const QAbstractItemModel &rows, int row)
{
    if (!mask.host().checkForAccess(mask.tableName(), kRightEdit)) {
        zk::ui::warning(&mask, AccessDeniedText);
        return;
    }
    DataSource *data = mask.MainDataSource();
    // Gives an empty text for row -1 or an unknown column, so an empty result runs through the
    // same loop as a picked row.
    auto cell = [&rows, row](int column) {
        return row >= 0 && column >= 0 ? rows.data(rows.index(row, column)).toString() : QString();
    };
    for (const auto &[target, source] : file.readSectionValues(QStringLiteral("READ"))) {
        QString value;
        // A source with a colon, such as "Kunden:Ort", names a field of another table rather than
        // a column of the rows. A colon in first place does not count, as no table name would
        // precede it.
        if (const qsizetype colon = source.indexOf(u':'); colon > 0) {
            const QString table = source.left(colon);
            const QString field = source.mid(colon + 1);
            const zk::ini::IniFile settings(zk::fs::localPath(withSeparator(mask.databaseFolder()) + table + QStringLiteral(".ini")),
                                            zk::ini::Encoding::Windows1252);
            // The linking column is named by the other table's own settings, under DB or else
            // DatenBank. If it is KdNr, the row's KdNr selects the record of Kunden from which Ort
            // is read.
            const QString key = settings.readString(QStringLiteral("DB"), QStringLiteral("Index"),
                                                    settings.readString(QStringLiteral("DatenBank"), QStringLiteral("Index")));
            const QString keyValue = cell(columnOf(rows, key));
            value = mask.host().readFieldValue(table, field, key, keyValue).value_or(QString());
        } else {
            const int column = columnOf(rows, source);
            if (column < 0) {
                zk::ui::message(&mask, QStringLiteral("Feld \"") + source
                                           + QStringLiteral("\" existiert nicht in der Zuordnungstabelle!"));
                continue;
            }
            value = cell(column);
        }
        if (!data->hasField(target)) {
            zk::ui::message(&mask, QStringLiteral("Feld \"") + target + QStringLiteral("\" existiert nicht in der Tabelle:")
                                       + mask.tableName());
            continue;
        }
        // Editing starts with the first value that can be written, so a mapping without a usable
        // entry leaves the record untouched.
        if (!data->isEditing())
            data->edit();
        data->setText(target, value);
    }
}

} // namespace zk::masks::lookup
