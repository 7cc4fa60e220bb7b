#pragma once
#include "core/data/EventLog.h"
#include "core/data/OrderQuery.h"

#include "platform/db/Types.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <vector>

namespace zk::db {
class Connection;
class Relay;
} // namespace zk::db

class MainWindowHost;
class SharedSearchMasks;

// The settings the data module works with, read from the settings store when a
// connection starts (the controls named below). The login password stays in
// memory only.
struct DatabaseSettings
{
    bool local = true;         // cbDBLocal
    QString databaseFolder;    // beDBPfad
    QString serverName;        // cbNXDBServerName: host[:port]
    QString alias;             // cbNXDBAlias: the database's name on the server
    int protocol = 0;          // rbServerProtokoll: 0 TCP/IP, 1 named pipe, 2 shared memory
    QString login;             // edNXUserlogin; empty: the database user name
    QString loginPassword;     // edNXUserPassword
    QString databaseUser;      // edDBUser
    int sqlTimeoutMs = 3000;   // spNXSQLTimeout
    QString userFolder;        // the main window's user folder, ending in "/"
    QString windowsUser;       // the login name of the system; the user table is named after it
    QString maskFolder;        // ZKMaskenPfad
    int chatLineCount = 1000;  // speChatLineCount
};

// The data module: the one database connection the program shares, the per-user
// order query, the user database (server mode) and the client of the message
// relay (server mode). One instance, created by the main window.
class TDataM1 : public QObject
{
    Q_OBJECT
public:
    explicit TDataM1(MainWindowHost *host = nullptr, QObject *parent = nullptr);
    ~TDataM1() override;

    // Where StartConnection reads its settings: the settings store, through a
    // function the main window gives. Without one, the settings set last are used.
    void setSettingsSource(std::function<DatabaseSettings()> source) { m_source = std::move(source); }
    void setSettings(const DatabaseSettings &settings) { m_settings = settings; }
    // The settings of the last StartConnection (or the ones set).
    const DatabaseSettings &settings() const { return m_settings; }
    void setMaskHost(SharedSearchMasks *masks) { m_masks = masks; }

    // --- connection ---
    // (Re)configures and opens the connection; see the comments in the source for
    // its steps. A failure is shown, the panels say "OFFLINE" and the program goes on.
    void StartConnection();
    // The connection settings StartConnection derives from the program's settings:
    // the engine, server and alias, the protocol (an index other than 0, 1 or 2
    // keeps `previous`), the login (the database user name when empty) and the
    // statement time-out.
    static zk::db::ConnectionSettings connectionSettings(const DatabaseSettings &settings,
                                                         zk::db::Protocol previous = zk::db::Protocol::TcpIp);
    // The file of local mode: zk::db::kLocalDatabaseFile ("Zalkor.db") in the database folder.
    static QString localDatabaseFile(const QString &databaseFolder);

    // The open connection (nxDatabase), or null while offline.
    zk::db::Connection *nxDatabase() const;
    bool isConnected() const { return nxDatabase() != nullptr; }
    bool isServer() const;
    // The server's own version text, for the intro and about windows.
    QString serverVersion() const;
    // The login the server authenticated; empty in local mode and offline.
    QString authenticatedLogin() const;

    // A name usable as a table name: MakeAsciiFileName, then at most 128
    // characters of letters, digits and "_" (never empty). On PostgreSQL the
    // dialect shortens it further, with a hash, when it is quoted.
    static QString GetValidZKUser(const QString &fUser);
    // The user table's name: GetValidZKUser of the system login name.
    QString ValidUser() const { return GetValidZKUser(m_settings.windowsUser); }
    // The field's description in the table's data dictionary; "Zalkor Internes
    // Feld" and every failure give an empty text.
    QString GetFieldDesc(const QString &fField, const QString &fTablename);
    // Kept for the callers of the original interface; the user tables are opened
    // where they are used.
    void OpenUserTable() {}

    // --- event log ---
    EventLog &eventLog() { return m_eventLog; }
    void logError(const QString &text) { m_eventLog.append(text); }

    // --- order table ---
    QString orderTable() const;
    OrderQuery &nxOrderQuery() { return m_orderQuery; }
    // When the order table exists: filter off and cleared, the query's statement
    // set to select all its rows and the query opened or closed by fOpen;
    // otherwise CreateZKOrder(fOpen). Result: whether the query is open.
    bool isZKOrderActive(bool fOpen);
    // Filter off and cleared, query closed and its statement cleared, order table
    // dropped. False (reason in lastError()) when the table could not be dropped.
    bool ClearAndCloseZKOrder();
    // Filter off and cleared, tag 0, query closed; the order table dropped and
    // created empty; the query's statement set and the query opened when fOpen.
    // False with the reason in lastError().
    bool CreateZKOrder(bool fOpen);
    QString lastError() const { return m_lastError; }

    // --- user database (server mode) ---
    // Creates the schema of the user database when missing and creates or
    // upgrades the user table. Failures go to the event log; false then.
    // StartConnection also shows them once.
    bool CreateUserTable();
    bool hasUserDatabase() const { return m_userDatabase; }
    // The quoted name of the user table or one of its nested tables ("ZKChat",
    // "ZKSQL", "ZKConfig"), schema included.
    QString userTableName(const QString &nested = {}) const;
    // The statement of nxQueryZKSQL (the search history, newest first); empty
    // without a user database.
    QString nxQueryZKSQLText() const;

    // The histories of the user database shown by the settings dialog's page
    // "Persönliche Daten": a model over the user's nested table, with the
    // dialog's column headings; null without a user database.
    enum class History { Configurations, Chat, Searches };
    std::unique_ptr<QAbstractItemModel> historyModel(History which) const;
    // Empties the chat or search history; false with the reason otherwise.
    bool clearHistory(History which, QString *error);

    // --- relay messages ---
    // The relay client (MessageRelayClient); null in local mode, offline or when
    // the relay could not start.
    zk::db::Relay *relay() const { return m_relay.get(); }
    // The sender of the last message received.
    QUuid LastChatUser() const { return m_lastChatUser; }
    // The sender of the shutdown order being obeyed; null when none.
    QUuid shutdownSender() const { return m_shutdownSender; }
    // The relay's receive event. senderLogin is the login the server stamped on
    // the message; decisions about the sender rest on it alone.
    void MessageReceived(const QUuid &sender, const QString &senderLogin, quint8 kind, const QString &text);
    // The administrator named in the rights file of the database folder.
    QString administratorName() const;
    // Whether this program's server login (in local mode the database user) is
    // that administrator.
    bool isAdministrator() const;
    // After an obeyed shutdown order: "Zalkor wurde geschlossen." to its sender.
    bool SendClosingNotice();

    // The name a received message is shown under: the name the sender's client
    // gave itself among the connected clients. The server's login for the sender
    // is added when that name differs from it, so nobody can appear under another
    // user's name; the login alone when the sender is not connected.
    QString senderName(const QUuid &sender, const QString &senderLogin) const;

signals:
    // A chat message arrived (the chat window shows it).
    void chatMessageReceived(const QUuid &sender, const QString &senderLogin, const QString &text);

public:

    // --- shutdown ---
    // The main window's close: order query closed, order table dropped, relay and
    // connection closed.
    void CloseDatabase();

private:
    void deactivate();
    void setOffline();
    // The server went away while the program worked on it: the panels say
    // "OFFLINE", the connection is retired and the user is told once how to
    // come back ("Datenbank verbinden").
    void connectionLost(const QString &reason);
    bool startRelay(QString *error);
    // Shows the failures of the server set-up at connect in one German notice,
    // each distinct notice once per run.
    void showSetupNotice(const QStringList &failures);
    void receiveSharedSearch(const QUuid &sender, const QString &senderLogin, const QString &text);
    void receiveShutdown(const QUuid &sender, const QString &senderLogin);
    QWidget *dialogParent() const;

    MainWindowHost *m_host = nullptr;
    SharedSearchMasks *m_masks = nullptr;
    std::function<DatabaseSettings()> m_source;
    DatabaseSettings m_settings;
    zk::db::Protocol m_protocol = zk::db::Protocol::TcpIp;
    EventLog m_eventLog;
    std::unique_ptr<zk::db::Connection> m_connection;
    // Connections of earlier starts, closed but kept alive: mask windows still
    // hold their record sets on them until they reopen on the new connection,
    // and a closed connection answers with errors where a freed one would crash.
    std::vector<std::unique_ptr<zk::db::Connection>> m_retired;
    std::unique_ptr<zk::db::Relay> m_relay;
    // The open connection whose loss has not been reported yet.
    zk::db::Connection *m_watched = nullptr;
    OrderQuery m_orderQuery;
    bool m_userDatabase = false;
    QString m_userDatabaseError;
    QSet<QString> m_shownNotices;
    QString m_lastError;
    QUuid m_lastChatUser;
    QUuid m_shutdownSender;
};
