/*
 * Carries out commands that other programs send as a list of lines: the first line is the command
 * word, the following ones its arguments. Both accepts() and execute() lead a SQLUPDATE to
 * refuseSqlUpdate(), so its tests run before the answer and again before the change. Commands that
 * need data fetch the active mask through openMask() and do nothing when it returns null. Searches
 * from findRecord() and openLink() meet in runWhereLine(), which also brings the main window's SQL
 * history up to date.
 */
#include "records/ddeserver/DdeCommands.h"

#include "core/context/AppContext.h"
#include "core/context/MainGlobals.h"
#include "core/data/EventLog.h"
#include "core/mainwindow/Morrin.h"
#include "core/placeholders/Placeholders.h"
#include "core/settings/ExtPrg.h"
#include "masks/buttons/CadLink.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/db/ConditionGuard.h"
#include "platform/db/Connection.h"
#include "platform/dde/Client.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/ValueList.h"
#include "platform/ui/Dialogs.h"
#include "records/links/ZkxFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTableView>
#include <QItemSelectionModel>

namespace zk::ddeserver {

namespace {

const QString kZkid = QStringLiteral("ZKID");

// Takes off one pair of enclosing double quotes, so a quoted and a bare table name compare equal.
// The length test keeps a lone quote character whole, which would otherwise count as both start
// and end.
QString unquoted(const QString &name)
{
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        return name.mid(1, name.size() - 2);
    return name;
}

zk::db::Engine engineOf(MorrinMasks &masks)
{
    zk::db::Connection *db = masks.database();
    return db ? db->engine() : zk::db::Engine::SQLite;
}

// The mask whose dataset the commands act on: the active one, with its table open.
// Brings the mask window with that index in tab order to the front, unless it is there.
void activate(TMorrin &main, int index)
{
    const QList<MaskChild *> children = main.maskChildren();
    // An index outside the list is ignored, so callers may pass the result of FindChild() without
    // testing it. The mask already in front is not activated again.
    if (index >= 0 && index < children.size() && children.at(index) != main.activeMaskChild())
        main.activateMask(index);
}

TfrmMaske *openMask(MorrinMasks &masks)
{
    TfrmMaske *mask = masks.activeMask();
    // A non-null result means an open data set, so callers use nxCachedDataSet() without testing
    // it again. After building a mask or opening a table the function has to be asked anew.
    if (!mask || !mask->nxCachedDataSet() || !mask->nxCachedDataSet()->isOpen())
        return nullptr;
    return mask;
}

} // namespace

std::optional<SqlUpdate> parseSqlUpdate(const QString &statement)
{
    // The pattern spans the whole statement, and the greedy SET group reaches to the last WHERE
    // ZKID. From UPDATE Kunden SET Ort = 'Ulm', Rabatt = 5 WHERE ZKID = 42 it takes the table
    // Kunden, the text Ort = 'Ulm', Rabatt = 5 and the digits 42. The dot also matches line
    // breaks, so an expression may run over several lines.
    static const QRegularExpression shape(
        QStringLiteral(R"(^\s*UPDATE\s+("[^"]+"|[A-Za-z_][A-Za-z0-9_]*)\s+SET\s+(.+)\s+WHERE\s+"?ZKID"?\s*=\s*(\d+)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = shape.match(statement);
    if (!m.hasMatch())
        return std::nullopt;
    SqlUpdate u;
    u.table = unquoted(m.captured(1));
    bool ok = false;
    u.key = m.captured(3).toLongLong(&ok);
    // The pattern sets no limit on the digits, so a key beyond 9223372036854775807 matches but
    // does not fit qint64. It is rejected here instead of passing on as key 0.
    if (!ok)
        return std::nullopt;
    u.assignments = zk::db::splitTopLevel(m.captured(2), zk::db::Engine::PostgreSQL);
    return u;
}

QString sqlLiteral(const QString &value)
{
    // Eighteen digits is the greatest length at which every number fits a signed 64-bit integer;
    // longer ones are quoted like text. So -7 stays -7, while 1.5 becomes '1.5' and it's becomes
    // 'it''s'.
    static const QRegularExpression whole(QStringLiteral(R"(^-?\d{1,18}$)"));
    if (whole.match(value).hasMatch())
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

DdeCommands::DdeCommands(MorrinMasks &masks)
    : m_masks(masks)
{
}

DdeCommands::~DdeCommands() = default;

bool DdeCommands::accepts(const QStringList &lines)
{
    // Commands other than SQLUPDATE are accepted untested, even when execute() will later ignore
    // them.
    if (lines.isEmpty() || lines.first().trimmed().toUpper() != QLatin1String("SQLUPDATE"))
        return true;
    const QString statement = lines.value(1);
    if (statement.trimmed().isEmpty())
        return true;
    SqlUpdate parsed;
    if (const std::optional<QString> reason = refuseSqlUpdate(statement, &parsed)) {
        refuse(QStringLiteral("SQLUPDATE"), *reason + QStringLiteral(": ") + statement.simplified());
        return false;
    }
    return true;
}

void DdeCommands::execute(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    const QString command = lines.first().trimmed().toUpper();
    if (isDdeOpenCommand(command)) {
        // The path keeps its case; only the command word is matched upper-cased.
        openLink(lines.first().trimmed().mid(4).trimmed());
        return;
    }
    using Action = MaskChild::DatasetAction;
    static const QList<QPair<QString, Action>> datasetCommands = {
        {QStringLiteral("ZKEDIT"), Action::Edit},   {QStringLiteral("ZKPOST"), Action::Post},
        {QStringLiteral("ZKNEW"), Action::Insert},  {QStringLiteral("ZKCANCEL"), Action::Cancel},
        {QStringLiteral("ZKNEXT"), Action::Next},   {QStringLiteral("ZKPRIOR"), Action::Prior},
        {QStringLiteral("ZKFIRST"), Action::First}, {QStringLiteral("ZKLAST"), Action::Last},
    };
    for (const auto &[word, action] : datasetCommands)
        if (command == word) {
            if (TfrmMaske *mask = openMask(m_masks))
                mask->datasetAction(action);
            return;
        }
    // QStringList::value() yields an empty string past the end, so a command sent with too few
    // lines reaches its handler with empty arguments.
    if (command == QLatin1String("FINDREC"))
        findRecord(lines.value(1), lines.value(2), lines.value(3));
    else if (command == QLatin1String("EDITFIELD"))
        editField(lines.value(1), lines.value(2));
    else if (command == QLatin1String("SHOW")) {
        m_masks.main().BringToFront();
        if (TfrmMaske *mask = m_masks.activeMask())
            mask->refreshRecordState();
    } else if (command == QLatin1String("UPDATE")) {
        if (TfrmMaske *mask = openMask(m_masks))
            mask->dxBarReloadClick();
    } else if (command == QLatin1String("SQLUPDATE")) {
        if (!lines.value(1).trimmed().isEmpty())
            sqlUpdate(lines.value(1));
    } else if (command == QLatin1String("COPYRIGHT")) {
        showCopyright();
    } else if (command == QLatin1String("INSERT") || command == QLatin1String("INSTEMPLATE")) {
        CADInsertClick(command == QLatin1String("INSTEMPLATE") ? CadCommand::InsertTemplate : CadCommand::Insert);
    } else if (command == QLatin1String("OPENCAD")) {
        if (m_openDrawing && !lines.value(1).trimmed().isEmpty())
            m_openDrawing(lines.value(1).trimmed());
    }
    // BARCODE is taken and does nothing; other words are ignored.
}

// Looks in two stages: first through the rows the data set holds, comparing as text without regard
// to case, where the first match wins; then by a search for the key. If no mask is found for the
// table name, the active one stays in use.
void DdeCommands::findRecord(const QString &field, const QString &value, const QString &table)
{
    TMorrin &main = m_masks.main();
    if (!table.trimmed().isEmpty()) {
        activate(main, main.FindChild(table.trimmed()));
    }
    TfrmMaske *mask = openMask(m_masks);
    if (!mask)
        return;
    zk::masks::MaskDataSet *ds = mask->nxCachedDataSet();
    const int column = ds->fieldIndex(field.trimmed());
    if (column >= 0) {
        for (int row = 0; row < ds->recordCount(); ++row) {
            if (ds->rowValue(row, column).toString().compare(value, Qt::CaseInsensitive) == 0) {
                if (ds->setCurrentRow(row) && mask->recordGrid() && mask->recordGrid()->selectionModel())
                    mask->recordGrid()->selectionModel()->clearSelection();
                return;
            }
        }
    }
    // Not among the records shown: the key selection, as a condition from outside.
    mask->setSearchFields(kZkid);
    // The value is taken as a key here whatever field was named: 42 gives WHERE ZKID = 42.
    // sqlLiteral() keeps a text that contains quotes inside one literal.
    runWhereLine(*mask, QStringLiteral("WHERE ZKID = ") + sqlLiteral(value));
    if (m_markSearched)
        m_markSearched();
}

void DdeCommands::runWhereLine(TfrmMaske &mask, const QString &whereLine, const QString &orderLine)
{
    // Without a where line the mask keeps its selection, and history and button stay untouched.
    if (whereLine.trimmed().isEmpty())
        return;
    mask.rememberSearch(whereLine);
    // The line comes from another program: checked as a condition from outside.
    if (!mask.runCondition(whereLine, orderLine, true, zk::db::ConditionOrigin::Outside) && !mask.searchError().isEmpty())
        zk::ui::warning(&mask, TfrmMaske::searchFailedText(mask.searchError()));
    m_masks.setSqlHistory(mask.search().SQLList, mask.queryLine(1));
    m_masks.setSqlButtonDown(mask.search().SQLActive);
}

// Writes one field and saves the record in one go: begin editing, set the text, post, with
// cancel() when either of the last two fails. An empty value is ignored, so the command cannot
// clear a field.
void DdeCommands::editField(const QString &field, const QString &value)
{
    TfrmMaske *mask = openMask(m_masks);
    if (!mask || value.isEmpty())
        return;
    zk::masks::DataSource *ds = mask->MainDataSource();
    const int index = ds ? ds->fieldIndex(field.trimmed()) : -1;
    if (index < 0 || ds->field(index).readOnly)
        return;
    // An edit already under way is joined, and the post() or cancel() below then ends it too.
    if (!ds->isEditing() && !ds->edit())
        return;
    if (!ds->setText(field.trimmed(), value)) {
        ds->cancel();
        return;
    }
    if (!ds->post())
        ds->cancel();
}

// Works in stages: read the link, settle which mask file to use, ask the user where needed, reuse
// an open mask or build one, then run the conditions. Both questions come before any mask is
// activated or built, so declining changes nothing.
void DdeCommands::openLink(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    const std::optional<zk::links::ZkxLink> link = zk::links::readZkx(path);
    if (!link || link->table.isEmpty())
        return;
    QWidget *parent = &m_masks.main();
    const QString maskFolder = m_masks.settings().maskFolder;
    const QString fileName = QFileInfo(link->maskFile).fileName();
    QString maskFile = link->maskFile;
    // A mask file of the same name in the mask folder takes precedence over the path in the link
    // and needs no question. The parts are simply joined, so maskFolder has to end with a
    // separator for the test to find the file.
    if (!fileName.isEmpty() && QFileInfo(maskFolder + fileName).isFile()) {
        maskFile = maskFolder + fileName;
    } else if (QFileInfo(maskFile).isFile()) {
        // A mask file from elsewhere defines what the window runs: only with consent.
        const QString text = QStringLiteral("Die Verknüpfung \"%1\" verwendet die Maske \"%2\" außerhalb des Maskenordners.\n"
                                            "Diese Maske verwenden?")
                                 .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(maskFile));
        if (zk::ui::question(parent, text, QString(), zk::ui::Button::No) != zk::ui::Button::Yes)
            return;
    }
    // The conditions come from a file from outside: shown before they run.
    if (!link->whereLine.isEmpty() || !link->orderLine.isEmpty()) {
        QString text = QStringLiteral("Die Verknüpfung \"%1\" öffnet die Tabelle \"%2\" mit der Auswahl:\n\n%3")
                           .arg(QFileInfo(path).fileName(), link->table, link->whereLine);
        if (!link->orderLine.isEmpty())
            text += QLatin1Char('\n') + link->orderLine;
        text += QStringLiteral("\n\nAusführen?");
        if (zk::ui::question(parent, text, QString(), zk::ui::Button::Yes) != zk::ui::Button::Yes)
            return;
    }
    TMorrin &main = m_masks.main();
    const int index = main.maskCount() > 0 ? main.FindChild(maskFile, link->table) : -1;
    if (index >= 0) {
        activate(main, index);
        if (TfrmMaske *mask = openMask(m_masks))
            runWhereLine(*mask, link->whereLine, {});
        return;
    }
    if (!QFileInfo(maskFile).isFile()) {
        zk::ui::error(parent, QStringLiteral("Maske \"") + QFileInfo(maskFile).fileName() + QStringLiteral("\" nicht gefunden!"));
        return;
    }
    TfrmMaske *mask = m_masks.buildMask(maskFile, QString());
    if (!mask)
        return;
    if (mask->tableName().compare(link->table, Qt::CaseInsensitive) != 0)
        m_masks.DatenbankPreOpen(link->table, QString(), QString());
    // Fetched anew because the steps above can end without an open table. The name is compared
    // again so that the conditions do not run against a different table.
    mask = openMask(m_masks);
    if (!mask || mask->tableName().compare(link->table, Qt::CaseInsensitive) != 0)
        return;
    runWhereLine(*mask, link->whereLine, link->orderLine);
}

// Returns the reason for a refusal, or nothing when the statement may run. Text and table are
// tested first, then rights and columns, and last come the tests that read the record. parsed may
// be null and is filled only after all tests have passed.
std::optional<QString> DdeCommands::refuseSqlUpdate(const QString &statement, SqlUpdate *parsed)
{
    TfrmMaske *mask = openMask(m_masks);
    zk::db::Connection *db = m_masks.database();
    if (!mask || !db)
        return QStringLiteral("keine Maske mit offener Tabelle aktiv");
    const zk::db::Engine engine = db->engine();
    if (!zk::db::isSingleStatement(statement, engine))
        return QStringLiteral("mehr als eine Anweisung");
    const std::optional<SqlUpdate> u = parseSqlUpdate(statement);
    if (!u)
        return QStringLiteral("keine UPDATE-Anweisung für einen Datensatz (WHERE ZKID = Nummer)");
    const QString table = mask->tableName();
    // Columns and rules below are read from the active mask, so they fit the statement only if it
    // names that mask's table.
    if (u->table.compare(table, Qt::CaseInsensitive) != 0)
        return QStringLiteral("Tabelle \"%1\" ist nicht die Tabelle der aktiven Maske").arg(u->table);
    if (!m_masks.checkForAccess(table, 3))
        return QStringLiteral("keine Berechtigung zum Ändern der Tabelle \"%1\"").arg(table);
    const QStringList columns = mask->nxCachedDataSet()->fieldNames();
    // Splits at the first equals sign after the name: Rabatt = Rabatt + 1 gives the field Rabatt
    // and the expression Rabatt + 1.
    static const QRegularExpression assignment(QStringLiteral(R"(^\s*("[^"]+"|[A-Za-z_][A-Za-z0-9_]*)\s*=(.+)$)"),
                                               QRegularExpression::DotMatchesEverythingOption);
    for (const QString &a : u->assignments) {
        const QRegularExpressionMatch m = assignment.match(a);
        if (!m.hasMatch())
            return QStringLiteral("Zuweisung \"%1\" nicht lesbar").arg(a.trimmed());
        const QString field = unquoted(m.captured(1));
        if (!columns.contains(field, Qt::CaseInsensitive) || field.compare(kZkid, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Feld \"%1\" kann nicht geändert werden").arg(field);
        // The right-hand side is held to the same check as a search condition from outside. The
        // first assignment that fails gives the reason for the whole statement.
        const zk::db::ConditionCheck check =
            zk::db::checkCondition(m.captured(2).trimmed(), engine, zk::db::ConditionOrigin::Outside, table, columns);
        if (!check)
            return check.reason;
    }
    const zk::db::Dialect &d = db->dialect();
    const QString from = QStringLiteral(" FROM ") + d.quoteName(table) + QStringLiteral(" WHERE ")
        + d.quoteName(kZkid) + QStringLiteral(" = ?");
    // A locked record is changed by nobody.
    if (columns.contains(QStringLiteral("ZKLock"), Qt::CaseInsensitive)) {
        const zk::db::Result r = db->exec(QStringLiteral("SELECT ") + d.quoteName(QStringLiteral("ZKLock")) + from, {u->key});
        if (!r)
            return QStringLiteral("Datensatz %1 nicht lesbar").arg(u->key);
        if (!r.rows.isEmpty() && r.value().toBool())
            return QStringLiteral("Datensatz %1 ist gesperrt").arg(u->key);
    }
    // The table's "noChange" rules: a statement that holds a key's text must
    // not change a record whose field holds one of the key's values.
    if (const zk::ini::IniFile *ini = mask->tableSettings()) {
        // Example: a rule with the key Rabatt and the value <Status>=Fertig applies to statements
        // that contain Rabatt. The part before the equals sign becomes the column STATUS, the part
        // after it the list with FERTIG. A record whose Status is fertig is compared as FERTIG and
        // refused; with offen the next rule is tried.
        for (const auto &[key, value] : ini->readSectionValues(QStringLiteral("noChange"))) {
            if (value.isEmpty() || !statement.contains(key))
                continue;
            const int eq = value.indexOf(QLatin1Char('='));
            QString field = value.left(eq < 0 ? value.size() : eq).trimmed().toUpper();
            field.remove(QLatin1Char('<'));
            field.remove(QLatin1Char('>'));
            const QStringList protectedValues = zk::ini::splitList(eq < 0 ? QString() : value.mid(eq + 1).trimmed().toUpper());
            // A rule for a column the table lacks is skipped; its query would fail and refuse the
            // statement.
            if (!columns.contains(field, Qt::CaseInsensitive))
                continue;
            const zk::db::Result r = db->exec(QStringLiteral("SELECT ") + d.quoteName(field) + from, {u->key});
            if (!r)
                return QStringLiteral("Datensatz %1 nicht lesbar").arg(u->key);
            if (!r.rows.isEmpty() && protectedValues.contains(r.value().toString().toUpper()))
                return QStringLiteral("Datensatz %1 ist durch die Regel \"%2\" geschützt").arg(u->key).arg(key);
        }
    }
    if (parsed)
        *parsed = *u;
    return std::nullopt;
}

// Runs the statement as it was sent, not one rebuilt from its parts. Database errors go through
// refuse() just like failed checks.
bool DdeCommands::sqlUpdate(const QString &statement)
{
    m_refusal.clear();
    SqlUpdate parsed;
    // Checked again: the record may have changed since the sender was answered.
    if (const std::optional<QString> reason = refuseSqlUpdate(statement, &parsed)) {
        refuse(QStringLiteral("SQLUPDATE"), *reason + QStringLiteral(": ") + statement.simplified());
        return false;
    }
    // Neither pointer needs a test: refuseSqlUpdate() has just returned without a reason, which
    // requires an open mask and a database.
    TfrmMaske *mask = openMask(m_masks);
    zk::db::Connection *db = m_masks.database();
    const zk::db::Result r = db->exec(statement);
    if (!r) {
        refuse(QStringLiteral("SQLUPDATE"), r.error.text + QStringLiteral(": ") + statement.simplified());
        return false;
    }
    // With an "SQLUpdate" section the mask's posting logic runs on the record.
    if (mask->tableSettings() && mask->tableSettings()->sectionExists(QStringLiteral("SQLUpdate"))) {
        // The UPDATE went past the data set, so the mask is reloaded before edit() opens the
        // record. The post() that follows carries no field change from here; it is there to start
        // the posting logic.
        mask->dxBarReloadClick();
        if (mask->MainDataSource() && mask->MainDataSource()->edit())
            mask->MainDataSource()->post();
    }
    return true;
}

// Keeps the reason for lastRefusal() and logs it; a failed write to the log is ignored. userFolder
// has to end with a separator.
void DdeCommands::refuse(const QString &command, const QString &reason)
{
    m_refusal = reason;
    EventLog log;
    log.setFile(m_masks.settings().userFolder + QStringLiteral("ZK17Error.txt"));
    (void)log.append(QStringLiteral("DDE ") + command + QStringLiteral(" abgewiesen: ") + reason);
}

// The handlers capture this, so the object has to outlive their use by the main window. Passing
// null later leaves them registered, but CADInsertClick() then returns for want of a link.
void DdeCommands::setCadLink(zk::masks::CadLink *link)
{
    m_cadLink = link;
    if (link) {
        bool known = m_masks.main().setCommandHandler(QStringLiteral("CADInsert"), [this](QAction *) { CADInsertClick(); });
        Q_ASSERT_X(known, "DdeCommands", "CADInsert");
        known = m_masks.main().setCommandHandler(QStringLiteral("CadDDEUtil"), [this](QAction *) { CadDDEUtilClick(); });
        Q_ASSERT_X(known, "DdeCommands", "CadDDEUtil");
        Q_UNUSED(known)
    }
}

void DdeCommands::CADDDEInsert(TfrmMaske &mask, const QString &CommandFile, const QString &service, bool esc, bool cr,
                               const QString &item, const QString &topic)
{
    if (!m_cadLink || service.isEmpty() || topic.isEmpty())
        return;
    if (!mask.ddeClient() || !mask.ddeClient()->isConnected())
        m_cadLink->DDEVerbinden(mask, service, topic, item, false);
    if (esc)
        mask.CallDDE(QString(QChar(27)), item, false);
    mask.CallDDE(CommandFile, item, cr);
    m_cadLink->ChangeWindow(mask, mask.extensionEntry());
}

void DdeCommands::CADInsertClick(CadCommand command)
{
    TfrmMaske *mask = openMask(m_masks);
    if (!mask || !m_cadLink)
        return;
    const QList<PExtList> entries = m_masks.settings().extPrograms;
    if (mask->extensionEntry() < 0 || mask->extensionEntry() >= entries.size())
        return;
    const PExtList &entry = entries.at(mask->extensionEntry());
    // For a record the path is joined from three parts: C:/cad/ and A100 and .dwg give
    // C:/cad/A100.dwg. Separator and dot must already be in the parts.
    const QString file = command == CadCommand::InsertTemplate
        ? entry.PrgTemplate
        : mask->cadFolder() + mask->recordFiles().IndexDatei + mask->cadExtension();
    // Insert and InsertTemplate share one command text and differ only in the file; Util has its
    // own text.
    const QString &templ = command == CadCommand::Util ? entry.PrgDDEUtil : entry.PrgDDEInsert;
    CADDDEInsert(*mask, Parameter(templ, file, mask), entry.PrgDDEService, entry.PrgDDEESC,
                 entry.PrgDDEReturn, entry.PrgDDEItem, entry.PrgDDETopic);
}

void DdeCommands::showCopyright()
{
    const ProductVersion &version = m_masks.main().context().version;
    zk::ui::information(&m_masks.main(),
                        QStringLiteral("Zalkor Pro\nVersion %1 Build %2\n\n© Ostrand").arg(version.text, version.buildNumber),
                        QStringLiteral("Copyright"));
}

} // namespace zk::ddeserver
