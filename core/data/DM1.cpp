/*
 * Runs the program's database session: it opens the connection from the settings, keeps the order
 * query and the relay client on it and reacts to messages from other users. StartConnection first
 * clears the old session through deactivate, then opens the new one and, in server mode, adds
 * relay and user table. Methods ask nxDatabase for the connection and get null unless it is open.
 * Relay messages enter at MessageReceived and part by kind. m_watched marks the connection whose
 * loss is to be reported, so that errors of a replaced one do not disturb its successor.
 */
#include "core/data/DM1.h"

#include "core/data/MainWindowHost.h"
#include "platform/fs/FileNames.h"
#include "core/data/RelayMessage.h"
#include "core/data/SharedSearchMasks.h"
#include "core/data/UserTables.h"

#include "platform/db/ConditionGuard.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Relay.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"
#include "platform/ui/Dialogs.h"

#include <QHash>
#include <QTimer>
#include <QSqlError>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QDir>
#include <QFileInfo>

using namespace zk::data;

namespace {

const QString kConnectFailed = QStringLiteral("Fehler: Konnte keine Verbindung zum Datenbankserver herstellen.");
const QString kInternalField = QStringLiteral("Zalkor Internes Feld");
const QString kShutdownNotice = QStringLiteral("Zalkor wird in 10 Sekunden beendet");
const QString kClosedNotice = QStringLiteral("Zalkor wurde geschlossen.");
constexpr int kShutdownTag = 120;
// The engine's rule for table names: at most this many characters.
constexpr int kMaxTableNameLength = 128;

} // namespace

TDataM1::TDataM1(MainWindowHost *host, QObject *parent) : QObject(parent), m_host(host) {}

TDataM1::~TDataM1()
{
    deactivate();
}

QWidget *TDataM1::dialogParent() const
{
    return m_host ? m_host->dialogParent() : nullptr;
}

// --- connection ---

QString TDataM1::localDatabaseFile(const QString &databaseFolder)
{
    return QDir(databaseFolder).filePath(zk::db::kLocalDatabaseFile);
}

// Translates the settings into what the connection layer takes. `previous` is the protocol last
// used and serves when the setting names none of the known ones.
zk::db::ConnectionSettings TDataM1::connectionSettings(const DatabaseSettings &s, zk::db::Protocol previous)
{
    zk::db::ConnectionSettings c;
    c.sqlTimeoutMs = qMax(0, s.sqlTimeoutMs);
    // A login of blanks counts as empty; any other is passed on as typed, including blanks around
    // it.
    c.login = s.login.trimmed().isEmpty() ? s.databaseUser : s.login;
    c.password = s.loginPassword;
    c.description = s.databaseUser;
    // Local mode needs a folder but no server name, alias or protocol, so those keep their
    // defaults.
    if (s.local) {
        c.engine = zk::db::Engine::SQLite;
        c.folder = zk::fs::localPath(s.databaseFolder);
        return c;
    }
    c.engine = zk::db::Engine::PostgreSQL;
    c.serverName = s.serverName.trimmed();
    // An empty alias leaves the database name empty: PostgreSQL has no database
    // addressed by a folder, and libpq then takes its default (the login's name).
    c.alias = s.alias.trimmed();
    switch (s.protocol) {
    case 0: c.protocol = zk::db::Protocol::TcpIp; break;
    case 1: c.protocol = zk::db::Protocol::NamedPipe; break;
    case 2: c.protocol = zk::db::Protocol::SharedMemory; break;
    default: c.protocol = previous; break;
    }
    return c;
}

zk::db::Connection *TDataM1::nxDatabase() const
{
    // A connection that exists but is closed gives null as well. Ask again after anything that may
    // reconnect, since deactivate moves the object out of m_connection.
    return m_connection && m_connection->isOpen() ? m_connection.get() : nullptr;
}

bool TDataM1::isServer() const
{
    return nxDatabase() && m_connection->isServer();
}

QString TDataM1::serverVersion() const
{
    return nxDatabase() ? m_connection->serverVersion() : QString();
}

QString TDataM1::authenticatedLogin() const
{
    return nxDatabase() ? m_connection->login() : QString();
}

// Takes the session down in order of dependence: first the relay and the order query, which work
// on the connection, then the connection itself. A second call finds nothing left to close, so
// StartConnection, CloseDatabase and the destructor can each call it without checking.
void TDataM1::deactivate()
{
    if (m_relay) {
        // Only one relay client may deliver to MessageReceived: the old one goes
        // before a new one starts.
        disconnect(m_relay.get(), nullptr, this, nullptr);
        m_relay->stop();
        m_relay.reset();
    }
    m_orderQuery.setConnection(nullptr);
    m_userDatabase = false;
    // An error raised while closing is then still logged but no longer reported as a lost
    // connection.
    m_watched = nullptr;
    if (m_connection) {
        m_connection->close();
        // Kept instead of destroyed, so a caller further up the stack that still holds the pointer
        // does not lose the object under it. While it is kept, a new connection cannot get the
        // same address, on which the pointer comparisons in the error sink depend.
        m_retired.push_back(std::move(m_connection));
    }
}

// For an open that failed. Unlike connectionLost it also marks the start as failed, and it leaves
// the message to the caller.
void TDataM1::setOffline()
{
    deactivate();
    if (m_host) {
        m_host->setConnectionPanel(QStringLiteral("OFFLINE"), false);
        m_host->setMessageButtonsVisible(false);
        m_host->setStartFailed();
    }
}

void TDataM1::connectionLost(const QString &reason)
{
    // The session is cleared before the message appears, so whatever runs while it is shown
    // already finds no connection.
    deactivate();
    if (m_host) {
        m_host->setConnectionPanel(QStringLiteral("OFFLINE"), false);
        m_host->setMessageButtonsVisible(false);
    }
    zk::ui::error(dialogParent(), QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.\n%1\n\n"
                                                 "Mit \"Datenbank verbinden\" wird sie wieder hergestellt.")
                                      .arg(reason));
}

void TDataM1::StartConnection()
{
    // Everything of the previous connection goes, the relay client included.
    deactivate();
    if (m_host)
        m_host->setMessageButtonsVisible(false);
    // With a source set, each connect reads the settings afresh; without one the current
    // m_settings stay in use.
    if (m_source)
        m_settings = m_source();
    const DatabaseSettings &s = m_settings;

    // Time-out, login (the database user when empty) and transport.
    const zk::db::ConnectionSettings cs = connectionSettings(s, m_protocol);
    m_protocol = cs.protocol;

    // Every database error of this connection goes to the event log.
    m_eventLog.setFile(QDir(s.userFolder).filePath(QStringLiteral("ZK17Error.txt")));

    // Local or server mode; the panels show where the connection goes.
    if (m_host) {
        m_host->setConnectionPanel(s.local ? QStringLiteral("LOCAL")
                                           : s.serverName + QLatin1String(" (") + s.alias + QLatin1Char(')'),
                                   true);
    }

    // Open; a failure is shown and the program goes on without a database.
    m_connection = zk::db::Connection::create(cs);
    zk::db::Connection *opened = m_connection.get();
    // The sink captures its own connection as `opened`, because m_connection may hold another one
    // by the time an error arrives.
    m_connection->setErrorSink([this, opened](const zk::db::DbError &error) {
        m_eventLog.append(error);
        // Reported after the statement that met it has returned: its caller
        // still works on the connection.
        if (error.kind == zk::db::ErrorKind::ConnectionFailed && m_watched == opened) {
            // Cleared at the first failure, so one broken connection gives one report however many
            // statements fail after it.
            m_watched = nullptr;
            QTimer::singleShot(0, this, [this, opened, text = error.text] {
                // A reconnect may have happened before the timer fires; the late report is then
                // dropped. The error text was copied into the lambda because `error` is a
                // reference that need not outlast the sink call.
                if (m_connection.get() == opened)
                    connectionLost(text);
            });
        }
    });
    if (!m_connection->open()) {
        setOffline();
        zk::ui::error(dialogParent(), kConnectFailed + QLatin1Char('\n') + QLatin1String("Server: ") + s.serverName);
        return;
    }
    // Set after open() succeeded: a failure during open() is handled above and must not be
    // reported a second time as a lost connection.
    m_watched = opened;
    m_orderQuery.setConnection(m_connection.get());

    // Server mode: message buttons, relay client and user table. Their
    // failures leave the main connection open; they are written to the event log
    // and shown once, since a site set up wrongly otherwise goes unnoticed.
    if (!m_connection->isServer())
        return;
    if (m_host)
        m_host->setMessageButtonsVisible(true);
    // Both parts are tried even when the first one fails, so a single notice can name both
    // reasons.
    QStringList failures;
    QString relayError;
    if (!startRelay(&relayError))
        failures << QStringLiteral("Nachrichtendienst (Chat): ") + relayError;
    if (!CreateUserTable())
        failures << QStringLiteral("Benutzerdatenbank: ") + m_userDatabaseError;
    showSetupNotice(failures);
}

// Starts the relay client under the database user's name. `error` must not be null; it is written
// on failure.
bool TDataM1::startRelay(QString *error)
{
    auto relay = std::make_unique<zk::db::Relay>(*m_connection);
    // Connected before start(), so a message that arrives right away is not missed.
    connect(relay.get(), &zk::db::Relay::messageReceived, this, &TDataM1::MessageReceived);
    if (!relay->start(m_settings.databaseUser)) {
        *error = relay->lastError();
        logError(QStringLiteral("Nachrichtendienst nicht gestartet: ") + *error);
        return false;
    }
    // Stored only after a successful start, so a set m_relay means a started one; a relay that
    // failed is destroyed on return.
    m_relay = std::move(relay);
    return true;
}

void TDataM1::showSetupNotice(const QStringList &failures)
{
    if (failures.isEmpty())
        return;
    const QString reasons = failures.join(QLatin1String("\n\n"));
    // The way out, unless a reason names it already.
    const QString hint = reasons.contains(QLatin1String("zalkor-admin"))
                             ? QString()
                             : QStringLiteral("Der Administrator des Servers richtet sie mit \"zalkor-admin init-server\" "
                                              "ein und legt Benutzer mit \"zalkor-admin add-user\" an. ");
    const QString text = QStringLiteral("Die Datenbank ist verbunden, aber nicht alles ließ sich einrichten:\n\n") + reasons
                       + QStringLiteral("\n\nZalkor kann ohne diese Teile weiter benutzt werden. ") + hint
                       + QStringLiteral("Die Meldungen stehen auch in %1.").arg(QDir::toNativeSeparators(m_eventLog.file()));
    // The whole text is the key: the same reasons are shown once in the life of this object, while
    // a changed reason is shown again.
    if (m_shownNotices.contains(text))
        return;
    m_shownNotices.insert(text);
    zk::ui::warning(dialogParent(), text);
}

QString TDataM1::GetValidZKUser(const QString &fUser)
{
    // The cut comes after the conversion to ASCII, which may change the length. Of 140 converted
    // characters the first 128 reach sanitizeTableName.
    return zk::db::sanitizeTableName(MakeAsciiFileName(fUser).left(kMaxTableNameLength));
}

QString TDataM1::GetFieldDesc(const QString &fField, const QString &fTablename)
{
    zk::db::Connection *db = nxDatabase();
    if (!db)
        return {};
    const QString description = db->fieldDescription(fTablename, fField);
    // The marker text for internal fields is no description for the user, so such a field looks
    // like one without any.
    return description == kInternalField ? QString() : description;
}

// --- order table ---

QString TDataM1::orderTable() const
{
    return orderTableName(m_settings.databaseUser);
}

// Puts the order query on the user's order table and creates the table when it is missing. The
// result tells whether the query is open, not merely whether the table exists; the reason for a
// failure is in m_lastError.
bool TDataM1::isZKOrderActive(bool fOpen)
{
    m_lastError.clear();
    zk::db::Connection *db = nxDatabase();
    if (!db) {
        m_lastError = QStringLiteral("Keine Verbindung zur Datenbank.");
        return false;
    }
    if (!db->tableExists(orderTable(), orderTableSchema(*db)))
        return CreateZKOrder(fOpen) && m_orderQuery.isOpen();
    // An existing table is used only after this check accepts it; a refusal leaves the query as it
    // was.
    if (!tableIsOwn(*db, orderTable(), orderTableSchema(*db), &m_lastError))
        return false;
    // A filter left from earlier use would hide rows of the reopened table.
    m_orderQuery.filtered = false;
    m_orderQuery.filter.clear();
    m_orderQuery.setSql(orderTableSql(*db, orderTable()));
    if (!m_orderQuery.setActive(fOpen))
        m_lastError = m_orderQuery.lastError();
    return m_orderQuery.isOpen();
}

// Drops the order table. The query is reset first, even without a connection, so afterwards it
// neither holds the table open nor carries SQL that names it.
bool TDataM1::ClearAndCloseZKOrder()
{
    m_lastError.clear();
    m_orderQuery.filtered = false;
    m_orderQuery.filter.clear();
    m_orderQuery.close();
    m_orderQuery.setSql({});
    zk::db::Connection *db = nxDatabase();
    if (!db) {
        m_lastError = QStringLiteral("Keine Verbindung zur Datenbank.");
        return false;
    }
    // Checked again before the drop, which would destroy the rows of a table that is not this
    // user's.
    if (!tableIsOwn(*db, orderTable(), orderTableSchema(*db), &m_lastError))
        return false;
    if (!db->dropTable(orderTable(), orderTableSchema(*db))) {
        m_lastError = db->lastError().text;
        return false;
    }
    return true;
}

// Builds the order table anew, so rows from before do not carry over. With fOpen false the query
// gets its SQL but stays closed, and the result is still true, unlike in isZKOrderActive.
bool TDataM1::CreateZKOrder(bool fOpen)
{
    m_lastError.clear();
    m_orderQuery.filtered = false;
    m_orderQuery.filter.clear();
    m_orderQuery.tag = OrderQuery::kTagEmpty;
    // Closed before the table is replaced, so the query does not go on reading the old one.
    m_orderQuery.close();
    zk::db::Connection *db = nxDatabase();
    if (!db) {
        m_lastError = QStringLiteral("Keine Verbindung zur Datenbank.");
        return false;
    }
    if (!recreateOrderTable(*db, orderTable(), &m_lastError))
        return false;
    m_orderQuery.setSql(orderTableSql(*db, orderTable()));
    if (fOpen && !m_orderQuery.open()) {
        m_lastError = m_orderQuery.lastError();
        return false;
    }
    return true;
}

// --- user database ---

bool TDataM1::CreateUserTable()
{
    // Lowered first and raised only at the end, so a failure at any step leaves the history
    // methods switched off.
    m_userDatabase = false;
    m_userDatabaseError.clear();
    zk::db::Connection *db = nxDatabase();
    // Leaves the error text empty: a missing server is no failure of the setup.
    if (!db || !db->isServer())
        return false;
    QString &error = m_userDatabaseError;
    // The schema comes first because the user's tables are created inside it.
    if (!ensureUserSchema(*db, &error)) {
        logError(error);
        return false;
    }
    // Any outcome other than Failed counts as success, so a repeated start passes here as well.
    if (createUserTable(*db, ValidUser(), &error) == UserTableOutcome::Failed) {
        logError(error);
        return false;
    }
    m_userDatabase = true;
    return true;
}

// Gives the quoted, schema-qualified name of the user's own table, or of the nested table when one
// is named. The dialect is fixed to PostgreSQL because CreateUserTable sets up user tables in
// server mode only.
QString TDataM1::userTableName(const QString &nested) const
{
    const zk::db::Dialect dialect(zk::db::Engine::PostgreSQL);
    const QString user = ValidUser();
    return dialect.quoteName(kUserSchema, nested.isEmpty() ? user : zk::db::Dialect::nestedName(user, nested));
}

QString TDataM1::nxQueryZKSQLText() const
{
    if (!m_userDatabase || !nxDatabase())
        return {};
    return userSearchHistorySql(*m_connection, ValidUser());
}

namespace {

QString historyTable(TDataM1::History which)
{
    switch (which) {
    case TDataM1::History::Configurations:
        return QStringLiteral("ZKConfig");
    case TDataM1::History::Chat:
        return QStringLiteral("ZKChat");
    case TDataM1::History::Searches:
        break;
    }
    // Reached for Searches by the break above, and for a value outside the enum.
    return QStringLiteral("ZKSQL");
}

// Column headings of the history grids by field name.
const QHash<QString, QString> &historyHeadings()
{
    // Keys must be lower case: historyModel lowers the field name before it looks here.
    static const QHash<QString, QString> headings = {
        {QStringLiteral("zkconfig"), QStringLiteral("Zalkor.ini")},
        {QStringLiteral("zklastsets"), QStringLiteral("LastSets.ini")},
        {QStringLiteral("zksavetime"), QStringLiteral("gespeichert am")},
        {QStringLiteral("msg"), QStringLiteral("Nachricht")},
        {QStringLiteral("msgtime"), QStringLiteral("Nachricht von")},
        {QStringLiteral("msguser"), QStringLiteral("Benutzer")},
        {QStringLiteral("searchtable"), QStringLiteral("Tabelle")},
        {QStringLiteral("searchvalue1"), QStringLiteral("Suche 1")},
        {QStringLiteral("searchvalue2"), QStringLiteral("Suche 2")},
        {QStringLiteral("searchfield"), QStringLiteral("Suchfeld")},
        {QStringLiteral("searchlock"), QStringLiteral("ZKLock")},
        {QStringLiteral("searchoperator"), QStringLiteral("Suchoperator")},
        {QStringLiteral("searchresult"), QStringLiteral("Anzahl")},
    };
    return headings;
}

} // namespace

// Gives null when the user database is not set up, the connection is closed or the query fails, so
// callers must test the result.
std::unique_ptr<QAbstractItemModel> TDataM1::historyModel(History which) const
{
    if (!m_userDatabase || !nxDatabase())
        return nullptr;
    // Read whole into a read-only model: the history tables are short, and the
    // server connection is no Qt Sql connection a query model could use.
    const zk::db::Result r = m_connection->exec(QStringLiteral("SELECT * FROM ") + userTableName(historyTable(which)));
    if (!r.ok)
        return nullptr; // the error sink has logged it
    auto model = std::make_unique<QStandardItemModel>(int(r.rows.size()), r.columns.count());
    for (int row = 0; row < r.rows.size(); ++row) {
        for (int column = 0; column < r.columns.count(); ++column) {
            auto *item = new QStandardItem;
            item->setData(r.value(row, column), Qt::DisplayRole);
            item->setEditable(false);
            // The model takes ownership of the item.
            model->setItem(row, column, item);
        }
    }
    const QSqlRecord &columns = r.columns;
    for (int i = 0; i < columns.count(); ++i) {
        const QString heading = historyHeadings().value(columns.fieldName(i).toLower());
        // "SearchResult" is looked up as "searchresult" and shown as "Anzahl"; a field without an
        // entry keeps its own name as heading.
        model->setHeaderData(i, Qt::Horizontal, heading.isEmpty() ? columns.fieldName(i) : heading);
        if (columns.fieldName(i).compare(QLatin1String("SearchLock"), Qt::CaseInsensitive) == 0)
            model->setHeaderData(i, Qt::Horizontal, QStringLiteral("gespärte Datensätze ausschliessen"), Qt::ToolTipRole);
    }
    return model;
}

// Deletes the rows and keeps the table, so the history can go on filling. `error` may be null.
bool TDataM1::clearHistory(History which, QString *error)
{
    if (!m_userDatabase || !nxDatabase()) {
        if (error)
            *error = QStringLiteral("Keine Verbindung zur Benutzerdatenbank.");
        return false;
    }
    const zk::db::Result r = m_connection->exec(QStringLiteral("DELETE FROM ") + userTableName(historyTable(which)));
    if (!r && error)
        *error = r.error.text;
    return r.ok;
}

// --- relay messages ---

QString TDataM1::administratorName() const
{
    return RightsFileAdministrator(m_settings.databaseFolder);
}

bool TDataM1::isAdministrator() const
{
    // Without a name in the rights file nobody is administrator.
    const QString admin = administratorName();
    if (admin.isEmpty())
        return false;
    // On a server the login it authenticated counts, not the database user, which is merely typed
    // in the settings. Local mode has no such login and falls back to that user.
    const QString login = isServer() ? authenticatedLogin() : m_settings.databaseUser;
    return !login.isEmpty() && login.compare(admin, Qt::CaseInsensitive) == 0;
}

void TDataM1::MessageReceived(const QUuid &sender, const QString &senderLogin, quint8 kind, const QString &text)
{
    const RelayKind k = static_cast<RelayKind>(kind);
    // Tested before m_lastChatUser is set, so an unknown kind changes nothing.
    if (k != RelayKind::Chat && k != RelayKind::SharedSearch && k != RelayKind::Shutdown)
        return; // a kind this program does not know
    m_lastChatUser = sender;
    switch (k) {
    case RelayKind::Chat:
        emit chatMessageReceived(sender, senderLogin, text);
        break;
    case RelayKind::SharedSearch:
        receiveSharedSearch(sender, senderLogin, text);
        break;
    case RelayKind::Shutdown:
        receiveShutdown(sender, senderLogin);
        break;
    }
}

// Takes a search sent by another user through four steps: check the condition, ask the user, find
// or open a mask, run the search. Leaving at an earlier step runs nothing.
void TDataM1::receiveSharedSearch(const QUuid &sender, const QString &senderLogin, const QString &text)
{
    const SharedSearchText search = SharedSearchText::parse(text);
    // Drops the sender's folder; the bare name serves to match open windows and to look in the own
    // mask folder.
    const QString maskFile = FileNamePart(search.maskFile);
    const QString name = senderName(sender, senderLogin);

    // A condition from another user runs only as one expression, and only after
    // the receiver has seen it.
    const zk::db::ConditionCheck check =
        zk::db::checkCondition(search.condition, isConnected() ? m_connection->engine() : zk::db::Engine::PostgreSQL);
    if (!check) {
        zk::ui::error(dialogParent(), QStringLiteral("Die Suche aus der Nachricht von %1 wird nicht ausgeführt:\n%2")
                                          .arg(name, check.reason));
        return;
    }
    const QString question = QLatin1String("Nachricht von: ") + name + QLatin1Char('\n') + search.text
                           + QLatin1String("\n\n") + QStringLiteral("Suche in %1: %2").arg(search.table, search.condition)
                           + QLatin1Char('\n') + QLatin1String("Soll die Verknüpfung angezeigt werden?");
    // Any answer but Yes, closing the question included, ends it here.
    if (zk::ui::question(dialogParent(), question) != zk::ui::Button::Yes)
        return;

    // Read after the question, since masks may be opened or closed while it waits for an answer.
    // Without m_masks the list is empty.
    const QList<SharedSearchMasks::OpenMask> open = m_masks ? m_masks->openMasks() : QList<SharedSearchMasks::OpenMask>();
    const int index = chooseMaskWindow(open, search.table, maskFile);
    bool shown = false;
    if (index >= 0) {
        m_masks->activateMask(index);
        shown = true;
    } else if (m_masks) {
        // Only a plain file name counts: the sender's folder means nothing here.
        const QString path = zk::fs::safeChildPath(zk::fs::localPath(m_settings.maskFolder), maskFile);
        // The name may differ in case from the file on disk, which matters on a case-sensitive
        // file system.
        const QString file = path.isEmpty() ? QString() : zk::fs::resolveCase(path);
        if (!file.isEmpty() && QFileInfo(file).isFile()) {
            // When the mask cannot be built the search is dropped here, without the "nicht finden"
            // message below, which is for a file that was not found.
            if (!m_masks->buildMask(file))
                return;
            shown = true;
        }
    }
    if (!shown) {
        zk::ui::error(dialogParent(), QLatin1String("Konnte Maske \"") + maskFile + QLatin1String("\" nicht finden"));
        return;
    }
    // m_masks is set here, because both ways of setting `shown` go through it.
    m_masks->runSearch(search.table, search.condition);
}

void TDataM1::receiveShutdown(const QUuid &sender, const QString &senderLogin)
{
    // Obeyed only when the server says the administrator sent it; the name a
    // client gives itself and the message text count for nothing.
    const QString admin = administratorName();
    // The empty tests matter: an empty administrator name and an empty login would compare as
    // equal.
    if (admin.isEmpty() || senderLogin.isEmpty() || senderLogin.compare(admin, Qt::CaseInsensitive) != 0)
        return;
    // Kept so that SendClosingNotice can answer the one who asked.
    m_shutdownSender = sender;
    if (m_host) {
        m_host->startExitTimer(kShutdownTag);
        m_host->setStatusNotice(kShutdownNotice);
    }
}

// Tells the administrator who requested the shutdown that this program has closed. It must run
// before CloseDatabase, whose deactivate frees the relay; without an accepted request it sends
// nothing and gives false.
bool TDataM1::SendClosingNotice()
{
    if (m_shutdownSender.isNull() || !m_relay)
        return false;
    // Sent as ordinary chat, so it appears in the receiver's chat window.
    return m_relay->send(m_shutdownSender, quint8(RelayKind::Chat), kClosedNotice);
}

// Looks the sender up among the clients connected now and falls back to the login when it has
// left.
QString TDataM1::senderName(const QUuid &sender, const QString &senderLogin) const
{
    QString name;
    if (m_relay && !sender.isNull()) {
        for (const zk::db::RelayClient &client : m_relay->clients()) {
            if (client.clientId == sender) {
                name = RelayClientName(client);
                break;
            }
        }
    }
    if (name.isEmpty())
        return senderLogin;
    // Shows the login as well when it differs from the name the client gave: name "Kasse" with
    // login "user2" gives "Kasse (user2)", while login "kasse" leaves "Kasse".
    if (!senderLogin.isEmpty() && name.compare(senderLogin, Qt::CaseInsensitive) != 0)
        name += QLatin1String(" (") + senderLogin + QLatin1Char(')');
    return name;
}

// --- shutdown ---

void TDataM1::CloseDatabase()
{
    m_orderQuery.close();
    // The order table has to be dropped while the connection is still open; after deactivate it
    // would stay in the database. A failed drop does not stop the closing.
    if (nxDatabase())
        ClearAndCloseZKOrder();
    deactivate();
}
