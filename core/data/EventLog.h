#pragma once
#include <QString>

namespace zk::db {
struct DbError;
}

// The data module's event log "ZK17Error.txt" in the user folder: one line per
// database error the program meets, with the time. The texts come from zk_db,
// which has already replaced the connection's password; nothing else is written.
class EventLog
{
public:
    // A file that grows beyond this is started anew, so a server that keeps
    // failing cannot fill the disk.
    static constexpr qint64 kMaxBytes = 32 * 1024 * 1024;

    void setFile(const QString &path) { m_file = path; }
    QString file() const { return m_file; }

    // Appends "dd.MM.yyyy hh:mm:ss  text" as one line (line breaks in the text
    // become blanks). False when the file cannot be written; nothing else happens
    // then, since the log is where errors would go.
    bool append(const QString &text) const;
    bool append(const zk::db::DbError &error) const;

private:
    QString m_file;
};
