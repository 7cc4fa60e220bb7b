#pragma once
// Reads of a record set's selection on a thread of their own, so that a slow
// statement over a big table (the count, a window after a sort by a column
// without index, GROUP BY, a sum) never freezes the window: the caller waits
// for the rows while the event loop keeps painting, without user input. A
// read that ends within a few milliseconds runs no event loop at all.
//
// The reader keeps a second session of the same database, opened on its
// thread at the first read, in which nothing can be written: PostgreSQL's
// session is read only, SQLite's query_only is on. A guarded read also runs
// inside a ReadOnlyScope there, as the record set's own reads do.
//
// It reads committed data only: a record set reads itself while its own
// connection is inside a transaction (see RecordSet::setReader). When the
// second session cannot be opened the reader says so (isUsable() false) and
// the record set reads itself.
#include "platform/db/Types.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <QVector>

#include <memory>

namespace zk::db {

class Connection;

class SelectionReader : public QObject
{
    Q_OBJECT
public:
    // Reads beside `connection` (its settings and error sink; it is not used).
    explicit SelectionReader(const Connection &connection, QObject *parent = nullptr);
    ~SelectionReader() override;

    struct Rows
    {
        bool ok = false;
        QList<QVector<QVariant>> rows;
        QStringList names; // the result's columns
        DbError error;
    };
    // Runs one statement (values in the dialect's bind form) on the reader's
    // thread and gives all its rows. `release`, when set, is let go of on the
    // reader's thread once the rows are handed over: the rows they replace,
    // whose freeing (a good part of a millisecond for a few thousand) the
    // caller need not wait for.
    Rows select(const QString &sql, const QVariantList &values, bool guarded, std::shared_ptr<void> release = {});

    // False once the second session failed to open.
    bool isUsable() const;
    // A read is under way (the caller waits for it).
    bool isBusy() const { return m_busy; }
    // Statements run so far; reads that waited in the event loop (tests).
    int reads() const { return m_reads; }
    int waits() const { return m_waits; }
    // How long a read may take before the caller's event loop runs (ms).
    void setQuietWait(int ms) { m_quietMs = ms; }

private:
    class Worker;
    QThread m_thread;
    Worker *m_worker = nullptr;
    ErrorSink m_sink;
    bool m_busy = false;
    int m_reads = 0;
    int m_waits = 0;
    int m_quietMs = 20;
};

} // namespace zk::db
