#pragma once
#include "platform/db/ColumnType.h"
#include "platform/db/ConditionGuard.h"
#include "platform/db/Types.h"
#include "platform/db/UpdateSql.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>
#include <utility>

namespace zk::db {

class Connection;
class Query;
class SelectionReader;

enum class RecordState {
    Inactive, // closed
    Browse,
    Edit,     // the current record is being changed
    Insert,   // a new record is being typed
};

// One field of an open record set, with the properties a mask gives it.
struct FieldInfo
{
    QString name;     // as the engine reports it (lower case on the server)
    ColumnType type;  // String: type.length is the size
    bool key = false; // the table's key ZKID
    bool required = false;
    bool notNull = false; // the engine refuses empty values (the key among them); never changed by props
    bool indexed = false; // the first column of an index
    bool readOnly = false;
    QString editMask;
    QString displayLabel;

    int size() const { return type.kind == ColumnKind::String ? type.length : 0; }
};

// Properties set from outside (the mask's field list); a field keeps them over
// every reopen of the record set. Unset members leave the engine's value.
struct FieldProps
{
    std::optional<QString> editMask;
    std::optional<QString> displayLabel;
    std::optional<bool> required;
    std::optional<bool> readOnly;
};

// Why a post or delete failed.
enum class PostFailure {
    None,
    Refused,         // not possible in this state or table (no key, nothing open)
    Conflict,        // another user changed the record's changed fields first
    Duplicate,       // unique index violated
    RequiredMissing, // a required field is empty
    Other,           // any other database error
};

struct PostError
{
    PostFailure kind = PostFailure::None;
    // The German notice that comes first ("Achtung!!!" ...), for duplicates and
    // missing required values; empty otherwise.
    QString notice;
    // The text that goes on to the caller: the engine's message, the conflict
    // text, or a refusal; empty for a missing required value, which the notice
    // alone reports.
    QString text;
    DbError dbError; // the engine's error, when there was one
    QString field;   // the field the refusal names (a value too long), else empty

    bool isError() const { return kind != PostFailure::None; }
};

// German texts of failed posts.
QString conflictText();        // "Die Änderung kann nicht übernommen werden, ..."
QString duplicateNotice();     // "Achtung!!!\nDatensatz existiert bereits, ..."
QString requiredNotice();      // "Achtung!!!\nDas Pflichtfeld wurde nicht ausgefüllt, ..."
QString missingKeyText(const QString &table); // "Achtung!\nIn der Tabelle ... fehlt das Feld ZKID (Typ AutoInc)"

// The records of one table as a mask shows them: the query of up to three lines
// (line 1 "SELECT * FROM " and the table in double quotes, line 2 an optional
// WHERE line, line 3 an optional ORDER line), a current record, and cached
// updates: edit or insert changes a copy of the record, post writes it through
// the generated statements (UpdateSql) keyed by ZKID, cancel drops it.
//
// Rows are read in windows, never all at once: an open reads the first window
// and counts the selection; moving fetches the window around the new position,
// next to a window already read by keyset (the sort values and ZKID of its edge
// row), the last window backwards from the end, any other by OFFSET. Only a few
// windows are kept, so memory does not grow with the table.
//
// Conditions and sort lines come from outside the code (typed searches, saved
// files, links): each passes checkCondition, and one of ConditionOrigin::Outside
// must also be an expression over the table's own columns; a refused one is never
// run. Every read of a selection that carries a condition, a filter or a sort by
// an expression runs in a ReadOnlyScope, so nothing it calls can write or change
// the session for good. Table and field names are quoted through the dialect;
// values are bound by position.
//
// An update writes only the fields that changed and only while they still hold
// the values read: when another user changed one of them first, the post fails
// with conflictText() and nothing is written. Inserts read their key through
// INSERT ... RETURNING. A failed post leaves the record in its edit or insert
// state with the values typed.
//
// The record set must not outlive its connection. Main thread only.
class RecordSet : public QObject
{
    Q_OBJECT
public:
    explicit RecordSet(Connection &connection, QObject *parent = nullptr);
    ~RecordSet() override;

    Connection &connection() const { return m_conn; }

    // --- query ---------------------------------------------------------------
    // Opens `table` with an optional WHERE line ("Where ZKID = 5") and ORDER line
    // ("ORDER BY Benennung DESC"); the current record is the first. False (and
    // closed, lastError() set) when a condition is refused, the table is missing
    // or the engine fails. Builds the update statements.
    // `origin` says where the WHERE and ORDER lines came from (see ConditionOrigin).
    bool open(const QString &table, const QString &whereLine = {}, const QString &orderLine = {},
              ConditionOrigin origin = ConditionOrigin::Typed);
    // Closes; a pending edit or insert is dropped.
    void close();
    bool isOpen() const { return m_state != RecordState::Inactive; }
    // Runs the query again (recount, rows read anew) and goes back to the current
    // record, else to the same position. Keeps the update statements.
    bool refresh();

    QString table() const { return m_table; }
    QString whereLine() const { return m_whereLine; }
    QString orderLine() const { return m_orderLine; }
    // The query's lines: "SELECT * FROM \"T\"", then the WHERE and ORDER lines
    // when set. More than one line means that a search is active.
    QStringList sqlLines() const;

    // An extra condition that the server applies on top of the WHERE line (the
    // record grid's filter); empty removes it. Re-runs an open query keeping the
    // current record when it is still selected. False when refused or failed
    // (the previous filter stays).
    bool setFilter(const QString &condition, ConditionOrigin origin = ConditionOrigin::Typed);
    // The same with values for the condition's "?", bound by position (the
    // grid's filter of typed values).
    bool setFilter(const QString &condition, const QVariantList &values,
                   ConditionOrigin origin = ConditionOrigin::Typed);
    QString filter() const { return m_filter; }
    QVariantList filterValues() const { return m_filterValues; }
    // Replaces the ORDER line (the record grid's sort) and re-runs the query,
    // keeping the current record.
    bool setOrderLine(const QString &orderLine, ConditionOrigin origin = ConditionOrigin::Typed);
    // Where the WHERE and ORDER lines in effect came from.
    ConditionOrigin origin() const { return m_origin; }
    // Reversed order of the whole selection (table settings "Fliporder"); takes
    // effect at the next open or refresh.
    void setFlipOrder(bool flip) { m_flip = flip; }
    bool flipOrder() const { return m_flip; }

    // Rows per window (default 1000) and windows kept (default 8). Take effect at
    // the next open.
    void setWindowSize(int rows);
    int windowSize() const { return m_windowSize; }
    void setWindowsKept(int windows);

    // Reads of the selection (windows, counts, summaries) go through this
    // reader on its own thread, so that a slow one does not freeze the window;
    // nullptr: the record set reads on its connection. Reads still go there
    // while the connection is inside a transaction (uncommitted rows) or when
    // the reader's session could not be opened. While such a read is under
    // way the record set answers from what it holds and refuses to change.
    void setReader(SelectionReader *reader);
    SelectionReader *reader() const;
    bool isReading() const { return m_reading > 0; }

    // --- update statements ---------------------------------------------------
    // The table settings' SQLUpdate; takes effect at the next open.
    void setSqlUpdate(const SqlUpdateConfig &config) { m_sqlUpdate = config; }
    const SqlUpdateConfig &sqlUpdate() const { return m_sqlUpdate; }
    // The statements of the open table (empty when closed).
    const UpdateSql &updateSql() const { return m_updateSql; }
    bool hasAuditLog() const { return m_auditLog; }

    // --- fields --------------------------------------------------------------
    int fieldCount() const { return int(m_fields.size()); }
    const FieldInfo &field(int index) const { return m_fields.at(index); }
    const QList<FieldInfo> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const; // without regard to case; -1 when none
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    QStringList fieldNames() const;
    bool hasKey() const { return m_keyField >= 0; }
    // Kept over every reopen; a field the table lacks is skipped.
    void setFieldProps(const QString &field, const FieldProps &props);
    void clearFieldProps();
    // The columns of each table are read from the catalog at its first open on a
    // connection and kept; an open that meets other columns reads them again.
    // After changing a table's columns in this process, clear them at once.
    static void clearColumnCache();

    // --- position --------------------------------------------------------------
    RecordState state() const { return m_state; }
    int recordCount() const { return m_count + int(m_extra.size()); }
    int currentRow() const { return m_row; } // -1 without records
    bool isEmpty() const { return recordCount() == 0; }
    // Moving while a record is being edited or inserted posts it first; a failed
    // post stops the move.
    bool first();
    bool last();
    bool next(); // false at the last record
    bool prior(); // false at the first record
    bool moveTo(int row);
    bool isFirst() const { return m_row <= 0; }
    bool isLast() const { return m_row >= recordCount() - 1; }
    // Goes to the record with that key within the selection; false (position
    // unchanged) when it is not selected.
    bool locate(qint64 key);
    // The key of the current record; nullopt when there is none or no key field.
    std::optional<qint64> currentKey() const;

    // --- values -----------------------------------------------------------------
    // Values of the current record (the edit copy while editing), typed by the
    // field: integers as qlonglong, decimals and floats as double, Booleans as
    // bool, QDate, QTime, QDateTime, text as QString, blobs as QByteArray. A null
    // value is an invalid QVariant.
    QVariant value(int field) const;
    QVariant value(const QString &field) const;
    // A value of any row of the selection, for grids (reads its window when needed).
    QVariant rowValue(int row, int field);
    // The value as the record was read, before this edit.
    QVariant oldValue(int field) const;

    // --- editing ------------------------------------------------------------------
    bool edit();
    bool insert();
    // Sets a field of the edit copy: false outside edit and insert state, for the
    // key, a read-only or an unknown field.
    bool setValue(int field, const QVariant &value);
    bool setValue(const QString &field, const QVariant &value);
    // Fields that differ from the record as read.
    QStringList changedFields() const;
    // Writes the record (see the class comment); on failure lastPostError() says why.
    bool post();
    void cancel();
    // Deletes the current record (browse state).
    bool remove();
    // Key of the record the last successful insert created.
    std::optional<qint64> lastInsertKey() const { return m_lastInsertKey; }

    const PostError &lastPostError() const { return m_postError; }
    // The last failure of any operation, in German where this layer made it.
    const DbError &lastError() const { return m_error; }

    // --- summaries of the selection (group rows, footer sums) -----------------------
    // Runs "SELECT <columns>" over this selection (WHERE line and filter), narrowed
    // by `condition` with its values, followed by `tail` (GROUP BY, ORDER BY,
    // LIMIT), under the same read-only guard as the record set's own reads.
    // `columns`, `condition` and `tail` are the program's own text, built from
    // quoted field names; nullopt on failure (lastError() says why). The result
    // is read whole: keep it small (aggregates, GROUP BY of bounded size).
    std::optional<QList<QVector<QVariant>>> summarize(const QString &columns, const QString &condition = {},
                                                      const QVariantList &values = {}, const QString &tail = {});

    // --- counters (tests and benchmarks) ----------------------------------------
    struct Stats
    {
        int statements = 0;   // statements sent to the engine
        int windows = 0;      // row windows read
        int rowsFetched = 0;  // rows read in those windows and single-row reads
        int counts = 0;       // count queries
        int offsetWindows = 0; // windows read by OFFSET
    };
    const Stats &stats() const { return m_stats; }
    void resetStats() { m_stats = {}; }

signals:
    void stateChanged(zk::db::RecordState state);
    // The current record changed: another record, values read anew, or a cancel.
    void currentChanged();
    // A field of the edit copy changed.
    void valueChanged(int field);
    // Opened, closed or reopened: fields may differ.
    void fieldsChanged();

private:
    using Row = QVector<QVariant>;
    struct Window
    {
        QList<Row> rows;
        int first = 0; // position in its window of rows.first(); the rows before are read when asked for
        quint64 used = 0;
    };
    struct SortItem
    {
        QString expression; // as written
        int field = -1;     // the field it names, -1 for any other expression
        bool descending = false;
        std::optional<bool> nullsFirst; // written NULLS FIRST/LAST
        bool appended = false;          // the key added to make the order total
    };
    struct Predicate
    {
        QString sql;
        QVariantList values;
    };

    bool fail(ErrorKind kind, const QString &text, const QString &statement = {});
    bool readsAside() const;
    bool refuseWhileReading();
    bool failWith(const DbError &error);
    class ReadGuard;
    bool checkOutside(const QString &text, QString *error) const;
    bool checkOrigins(const QString &condition, const QList<SortItem> &order, ConditionOrigin origin,
                      const QString &filter, ConditionOrigin filterOrigin);
    bool needsReadOnly() const;
    bool parseWhereLine(const QString &line, QString *condition);
    bool parseOrderLine(const QString &line, QList<SortItem> *items, QString *error) const;
    bool readFields(bool fromCatalog, bool *cached);
    void applyProps();
    void buildOrder();
    bool keysetAllowed(int field) const;
    bool nullsFirst(const SortItem &item) const;

    QString quotedTable() const;
    QString quotedField(int field) const;
    QString selection(const Predicate &extra) const; // FROM ... WHERE ...
    // The values of a statement built on selection(): the filter's, then `extra`.
    QVariantList bound(const QVariantList &extra) const { return m_filterValues + extra; }
    QString orderClause(bool reversed) const;
    Predicate keysetPredicate(const Row &edge, bool after) const;

    Query *statement(const QString &sql);
    // `write`: a statement that writes (UPDATE ... RETURNING), always run here.
    bool selectRows(const QString &sql, const QVariantList &values, QList<Row> *rows, QStringList *names = nullptr,
                    bool write = false);
    std::optional<qint64> countRows(const Predicate &extra);
    std::optional<std::pair<qint64, qint64>> countAndPosition(const Row &row);
    // Reads the selection again on the record `keepKey` when it is still
    // selected, else on row `keepRow`. The kept record is looked for first
    // (its page read around it), unless `firstWindowFirst`: then the first
    // page comes first and the record is looked for only when it is not there.
    bool requery(std::optional<qint64> keepKey, int keepRow, bool firstWindowFirst = false);
    const Row *rowAt(int row);
    bool fetchWindow(int index);
    bool fetchWindowAround(int position, const Row &row);
    void storeWindow(int index, const QList<Row> &rows, int first = 0);
    bool fetchHead(int index);
    void dropWindows();
    bool setCurrent(int row);
    bool checkBrowse();
    std::optional<int> positionOf(const Row &row);
    std::optional<Row> readRow(qint64 key, bool inSelection, QStringList *names = nullptr);
    std::optional<bool> requeryAtKept(qint64 key, std::optional<qint64> *count);

    QVariant typed(int field, const QVariant &raw) const;
    QVariant bindRaw(const QVariant &raw) const;
    bool rawEqual(int field, const QVariant &a, const QVariant &b) const;
    bool refuseTooLongValue();
    QString oldValueCheck(int field) const;
    void classify(const DbError &error);
    bool postInsert();
    bool postUpdate();
    void setState(RecordState state);

    Connection &m_conn;
    RecordState m_state = RecordState::Inactive;

    QString m_table;
    QString m_whereLine;
    QString m_condition; // the WHERE line without its keyword
    QString m_orderLine;
    QList<SortItem> m_userOrder;
    QString m_filter;
    QVariantList m_filterValues; // bound to the filter's "?", as the dialect binds them
    ConditionOrigin m_origin = ConditionOrigin::Typed;       // of the WHERE and ORDER lines
    ConditionOrigin m_filterOrigin = ConditionOrigin::Typed;
    bool m_readGuarded = false; // a ReadOnlyScope is open for this record set
    bool m_flip = false;

    QList<FieldInfo> m_fields;
    QHash<QString, FieldProps> m_props; // folded field name
    int m_keyField = -1;
    SqlUpdateConfig m_sqlUpdate;
    UpdateSql m_updateSql;
    bool m_auditLog = false;
    bool m_staleColumns = false;

    QList<SortItem> m_order; // the order used, the key appended when needed
    bool m_keyset = false;   // the order allows keyset windows

    int m_windowSize = 1000;
    int m_windowsKept = 8;
    QMap<int, Window> m_windows;
    QMap<int, Window> m_discarded; // replaced by a requery, freed by the reader after its first read
    quint64 m_clock = 0;
    int m_count = 0;
    int m_row = -1;
    Row m_current;       // raw values of the current record as read
    QList<Row> m_extra;  // inserted records outside the selection, after its end

    Row m_buffer;        // the edit copy (typed values)
    QSet<int> m_touched; // fields set in insert state

    std::optional<qint64> m_lastInsertKey;
    PostError m_postError;
    DbError m_error;
    Stats m_stats;
    QPointer<SelectionReader> m_reader;
    int m_reading = 0; // reads under way on the reader

    QList<QPair<QString, std::shared_ptr<Query>>> m_statements; // prepared, most recent last
};

} // namespace zk::db
