#pragma once
#include <QString>

namespace zk::db {
struct RelayClient;
}

// The kinds of relay message, sent as the message's one data byte.
enum class RelayKind : quint8 {
    Chat = 'd',         // 100: chat text
    SharedSearch = 'n', // 110: condition, mask file, table, chat text
    Shutdown = 'x',     // 120: the administrator's shutdown order
};

// The text of a shared search: line 1 the condition, line 2 the sender's mask
// file (full path), line 3 the table, the remaining lines the chat text. Lines
// are separated by CR LF.
struct SharedSearchText
{
    QString condition;
    QString maskFile;
    QString table;
    QString text;

    QString compose() const;
    // Reads the lines as sent; missing lines stay empty. Any line end is accepted.
    static SharedSearchText parse(const QString &message);
};

// The file-name part of a path in either form ("C:\Masken\Teile.dbm" and
// "/srv/masken/Teile.dbm" both give "Teile.dbm").
QString FileNamePart(const QString &path);

// The administrator named in the rights file "ZalkorSec.dat" of the database
// folder (section "CONFIG", key "ADMIN"), trimmed; empty when the file or the key
// is missing.
QString RightsFileAdministrator(const QString &databaseFolder);

// The name a connected client is known under: the name it gave itself, its
// login when it gave none.
QString RelayClientName(const zk::db::RelayClient &client);
