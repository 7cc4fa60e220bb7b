/*
 * Speaks to a PostgreSQL server through libpq and converts values between the server's text form
 * and Qt types. A PostgresQuery, made by createEngine(), runs one statement: its exec() numbers
 * the parameters, sends the text and keeps the result that next() and value() read. Query and
 * connection share the PGconn, m_streaming, which names the query with rows still unread, and
 * m_unused, the prepared statements waiting to be freed. A query's exec() goes through
 * beforeStatement() first, because libpq handles one command at a time. Notifications picked up on
 * the way are queued and delivered from the event loop.
 */
#include "platform/db/PostgresConnection.h"

#include "platform/db/SqlLexer.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QSocketNotifier>
#include <QSqlField>
#include <QTime>
#include <QTimeZone>
#include <QtEndian>

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace zk::db {

namespace {

// Type OIDs of the built-in types (pg_type.dat).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kRegProc = 24, kOid = 26, kXid = 28,
              kCid = 29, kFloat4 = 700, kFloat8 = 701, kDate = 1082, kTime = 1083, kTimestamp = 1114,
              kTimestampTz = 1184, kTimeTz = 1266, kNumeric = 1700;

// The Qt type a column of this PostgreSQL type is read as (the same as Qt's QPSQL
// driver gives).
QMetaType::Type qtType(Oid type)
{
    // NULL values and the fields of the record take their type from here, so a change must be
    // matched in toQt(). A type not listed, such as text, varchar or uuid, is read as a string.
    switch (type) {
    case kBool:
        return QMetaType::Bool;
    case kInt8:
        return QMetaType::LongLong;
    case kInt2:
    case kInt4:
        return QMetaType::Int;
    case kOid:
    case kRegProc:
    case kXid:
    case kCid:
        return QMetaType::UInt;
    case kNumeric:
    case kFloat4:
    case kFloat8:
        return QMetaType::Double;
    case kDate:
        return QMetaType::QDate;
    case kTime:
    case kTimeTz:
        return QMetaType::QTime;
    case kTimestamp:
    case kTimestampTz:
        return QMetaType::QDateTime;
    case kBytea:
        return QMetaType::QByteArray;
    default:
        return QMetaType::QString;
    }
}

// Reads digits at p; false when there are none.
bool digits(const char *&p, const char *end, int *out, int maxDigits = 10)
{
    // p is moved past the digits read, so the callers can check the separator that follows.
    // maxDigits stops the run: with 2, "123" gives 12 and leaves p on the "3".
    const char *start = p;
    int v = 0;
    while (p < end && *p >= '0' && *p <= '9' && p - start < maxDigits)
        v = v * 10 + (*p++ - '0');
    *out = v;
    return p > start;
}

// The server writes the era at the very end, after the time and any offset, so it can't be found
// where the date is parsed.
bool endsWithBc(const char *text, int len)
{
    return len > 3 && std::memcmp(text + len - 3, " BC", 3) == 0;
}

// "YYYY-MM-DD" (ISO date style), a year beyond 9999 included; BC dates become
// Qt's negative years (Qt has no year 0, neither has PostgreSQL).
QDate parseDate(const char *&p, const char *end, bool bc)
{
    int y, m, d;
    if (!digits(p, end, &y) || p >= end || *p++ != '-' || !digits(p, end, &m, 2) || p >= end || *p++ != '-'
        || !digits(p, end, &d, 2))
        return {};
    return QDate(bc ? -y : y, m, d);
}

// "HH:MM:SS[.ffffff]", the fraction rounded to milliseconds as Qt's ISO parser
// does; *exact says whether the milliseconds hold it whole.
QTime parseTime(const char *&p, const char *end, bool *exact = nullptr)
{
    int h, m, sec, ms = 0;
    // p advances as the condition is evaluated from left to right, so the order of its parts is
    // the format itself. A null time tells the caller that the text did not match.
    if (!digits(p, end, &h, 2) || p >= end || *p++ != ':' || !digits(p, end, &m, 2) || p >= end || *p++ != ':'
        || !digits(p, end, &sec, 2))
        return {};
    if (p < end && *p == '.') {
        ++p;
        int micro = 0, n = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            if (n < 6) {
                micro = micro * 10 + (*p - '0');
                ++n;
            }
            ++p;
        }
        for (; n < 6; ++n)
            micro *= 10;
        // ".1235" gives micro 1235 after four digits, padded to 123500, which rounds to 124 ms;
        // the rest of 500 clears *exact. ".9996" would round to 1000 ms, which QTime refuses,
        // hence the cap at 999.
        ms = qMin((micro + 500) / 1000, 999);
        if (exact && micro % 1000 != 0)
            *exact = false;
    }
    return QTime(h, m, sec, ms);
}

// "+HH[:MM[:SS]]" or "-..." at p: the offset in seconds.
bool parseOffset(const char *&p, const char *end, int *seconds)
{
    if (p >= end || (*p != '+' && *p != '-'))
        return false;
    // The sign counts for the whole offset, so it is applied to the sum at the end: "-03:30" is
    // -(3 * 3600 + 30 * 60) = -12600 seconds, not three hours back and thirty minutes forward.
    const int sign = *p++ == '-' ? -1 : 1;
    int h = 0, m = 0, s = 0;
    if (!digits(p, end, &h, 2))
        return false;
    if (p < end && *p == ':') {
        ++p;
        digits(p, end, &m, 2);
        if (p < end && *p == ':') {
            ++p;
            digits(p, end, &s, 2);
        }
    }
    *seconds = sign * (h * 3600 + m * 60 + s);
    return true;
}

QVariant doubleValue(const char *text, int len)
{
    double d = 0;
    const char *end = text + len;
    const auto r = std::from_chars(text, end, d);
    // The number counts only when it used up the whole text; a partly read one falls through to
    // the spellings below. from_chars ignores the locale, so the decimal point is always a dot.
    if (r.ec == std::errc() && r.ptr == end)
        return d;
    // Values from_chars does not take ("Infinity" is accepted, NaN spelled "NaN" too,
    // but be sure) and numerics beyond a double's range.
    if (qstrnicmp(text, "NaN", 3) == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (qstrnicmp(text, "Infinity", 8) == 0)
        return std::numeric_limits<double>::infinity();
    if (qstrnicmp(text, "-Infinity", 9) == 0)
        return -std::numeric_limits<double>::infinity();
    return QByteArray(text, len).toDouble();
}

QByteArray byteaValue(const char *text, int len)
{
    // afterOpen() asks for the hex form, "\x" and two digits for each byte. fromRawData spares a
    // copy of the digits, which can be large; the result is a new array and does not point into
    // the PGresult.
    if (len >= 2 && text[0] == '\\' && text[1] == 'x')
        return QByteArray::fromHex(QByteArray::fromRawData(text + 2, len - 2));
    size_t size = 0;
    unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
    if (!raw)
        return {};
    // Copied with its size, since the bytes may contain NUL, and before libpq's buffer is freed.
    QByteArray out(reinterpret_cast<const char *>(raw), qsizetype(size));
    PQfreemem(raw);
    return out;
}

// Whether a numeric's text has at most 15 significant digits, so a double holds
// it and gives it back exactly (NaN and the infinities included).
bool fitsDouble(const char *text, int len)
{
    // first and last are the positions, among the digits alone, of the first and last digit that
    // is not zero. Leading and trailing zeros, the sign and the point therefore don't count:
    // "0.00120" has first 3 and last 4, two significant digits.
    int first = -1, last = -1, count = 0;
    for (int i = 0; i < len; ++i) {
        const char c = text[i];
        if (c >= '1' && c <= '9') {
            if (first < 0)
                first = count;
            last = count;
        }
        if (c >= '0' && c <= '9')
            ++count;
    }
    // A span of 14 means 15 digits and still fits; sixteen digits give 15 and are refused. Zero,
    // NaN and the infinities have no digit from 1 to 9 and pass through first < 0.
    return first < 0 || last - first < 15;
}

// One value of a text-format result as the program's Qt type. A value no Qt type
// holds exactly (infinity, a date before Christ or after 9999, a local time the
// daylight-saving change skips, microseconds, a numeric of more than 15 digits)
// stays the server's own text, so it goes back to the server unchanged (the
// record set's check of old values relies on it).
QVariant toQt(const char *text, int len, Oid type)
{
    const char *p = text;
    const char *end = text + len;
    // The text belongs to the PGresult and is gone after PQclear, so each branch returns a value
    // of its own.
    switch (type) {
    case kBool:
        return QVariant(len > 0 && text[0] == 't');
    case kInt8: {
        qlonglong v = 0;
        std::from_chars(text, end, v);
        return v;
    }
    case kInt2:
    case kInt4: {
        int v = 0;
        std::from_chars(text, end, v);
        return v;
    }
    case kOid:
    case kRegProc:
    case kXid:
    case kCid: {
        uint v = 0;
        std::from_chars(text, end, v);
        return v;
    }
    case kNumeric:
        if (!fitsDouble(text, len))
            return QString::fromUtf8(text, len);
        return doubleValue(text, len);
    case kFloat4:
    case kFloat8: // the shortest text of the double is the server's own
        return doubleValue(text, len);
    case kDate: {
        const QDate date = parseDate(p, end, false);
        // "infinity" yields no valid date, but "0044-03-15 BC" parses as the valid year 44, so the
        // era has to be looked for separately. Without that check the value would become a date
        // after Christ.
        if (!date.isValid() || date.year() > 9999 || endsWithBc(text, len))
            return QString::fromUtf8(text, len);
        return date;
    }
    case kTime: {
        bool exact = true;
        const QTime time = parseTime(p, end, &exact);
        if (!time.isValid() || !exact)
            return QString::fromUtf8(text, len);
        return time;
    }
    case kTimeTz: // the offset of a time of day is left out, as Qt has no place for it
        return parseTime(p, end);
    case kTimestamp:
    case kTimestampTz: {
        const auto asText = [text, len] { return QVariant(QString::fromUtf8(text, len)); };
        const QDate date = parseDate(p, end, false);
        // parseDate has left p behind the day; the last part of the condition steps over the
        // space, so that parseTime starts on the hour.
        if (!date.isValid() || date.year() > 9999 || endsWithBc(text, len) || p >= end || *p++ != ' ')
            return asText();
        bool exact = true;
        const QTime time = parseTime(p, end, &exact);
        if (!time.isValid() || !exact)
            return asText();
        int offset = 0;
        // With an offset the instant is known and is shown in the client's zone: "2024-01-31
        // 12:30:00+00" becomes 13:30 on a client one hour ahead of UTC.
        if (type == kTimestampTz && parseOffset(p, end, &offset))
            return QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
        const QDateTime local(date, time);
        // Depending on the case Qt marks a skipped time invalid or moves it to a neighbouring
        // hour, so date and time are compared as well. A time such as 02:30 in the skipped hour
        // would otherwise be written back changed.
        if (!local.isValid() || local.date() != date || local.time() != time)
            return asText(); // skipped by the daylight-saving change
        return local;
    }
    case kBytea:
        return byteaValue(text, len);
    default:
        return QString::fromUtf8(text, len);
    }
}

// A value in the form the server reads: text, or bytes for bytea. The type is 0
// (unknown: the server takes it from where the value stands, as it does for a
// quoted literal) except for booleans and integers, which stay what they are.
struct Parameter
{
    Oid type = 0;
    QByteArray data;
    bool null = true;
    bool binary = false;
};

// As Qt's drivers see it: a null QString or QByteArray is NULL too.
bool isNullValue(const QVariant &v)
{
    // The variant is asked first; the switch below then looks into values which are null although
    // the variant holding them is not. An empty string that is not null stays a value.
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDate:
        return v.toDate().isNull();
    case QMetaType::QTime:
        return v.toTime().isNull();
    case QMetaType::QDateTime:
        return v.toDateTime().isNull();
    default:
        return false;
    }
}

Parameter parameter(const QVariant &v)
{
    Parameter p;
    if (isNullValue(v))
        return p;
    // Up to here p keeps its defaults, so NULL travels with type 0 and fits a parameter of
    // whatever type the server expects.
    p.null = false;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        p.type = kBool;
        p.data = v.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f");
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong: {
        const qlonglong n = v.toLongLong();
        // The narrower type is taken when the number fits: 7 goes as int4, 3000000000 as int8. For
        // a prepared statement the step from one to the other counts as a change of type, see
        // sameTypes().
        p.type = n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max() ? kInt4 : kInt8;
        p.data = QByteArray::number(n);
        break;
    }
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // The upper half of the unsigned 64-bit range does not fit int8, PostgreSQL's largest
        // integer type.
        p.type = kNumeric;
        p.data = QByteArray::number(v.toULongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        // The type stays 0, so the same text can go into a float or a numeric column. The shortest
        // form still reads back as the same double: 0.1 is sent as "0.1".
        const double d = v.toDouble();
        if (std::isnan(d))
            p.data = QByteArrayLiteral("NaN");
        else if (std::isinf(d))
            p.data = d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
        else
            p.data = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        break;
    }
    case QMetaType::QByteArray:
        p.type = kBytea;
        p.data = v.toByteArray();
        // In binary form the server goes by the length, so NUL bytes survive and nothing has to be
        // escaped.
        p.binary = true;
        break;
    default:
        p.data = v.toString().toUtf8();
        break;
    }
    return p;
}

void ignoreNotice(void *, const PGresult *) {}

} // namespace

QString PostgresConnection::numberedParameters(const QString &sql)
{
    // Each "?" outside literals, quoted names and comments, cut where the server
    // cuts the text, becomes $1, $2, ... (the server reads "?" as an operator
    // character).
    QString out;
    out.reserve(sql.size() + 16);
    int number = 0;
    for (const SqlToken &t : lexSql(sql, Engine::PostgreSQL)) {
        const QStringView text = QStringView(sql).mid(t.start, t.length);
        // Only operator tokens are searched, so "a = ? AND b = '?'" becomes "a = $1 AND b = '?'".
        // The marks are numbered from left to right, which is the order the values must have. An
        // operator of the server's that contains "?" can't be written in such a text.
        if (t.kind != SqlToken::Operator) {
            out += text;
            continue;
        }
        for (const QChar c : text) {
            if (c == QLatin1Char('?'))
                out += QLatin1Char('$') + QString::number(++number);
            else
                out += c;
        }
    }
    return out;
}

// --- one statement ---

class PostgresQuery final : public QueryEngine
{
public:
    // Nothing is sent before exec(). The connection must outlive the query, because the destructor
    // still uses it.
    PostgresQuery(PostgresConnection *connection, const QString &sql, Fetch fetch)
        : m_connection(connection), m_sql(sql), m_fetch(fetch)
    {
    }

    ~PostgresQuery() override
    {
        if (m_connection->m_streaming == this)
            endStream();
        clear();
        // The name is only noted here, which spares a round trip for each query destroyed;
        // beforeStatement() frees the names in batches. A name from an earlier session vanished
        // with that session.
        if (!m_name.isEmpty() && m_nameSession == m_connection->m_session && m_connection->isOpen())
            m_connection->m_unused << m_name;
    }

    bool exec(const QVariantList &values, DbError *error) override
    {
        // Comes first, because it may end a stream, this query's own included when it is run
        // again, and may itself run a command on the connection.
        m_connection->beforeStatement(this);
        clear();
        PGconn *conn = m_connection->m_conn;
        // The numbered text is kept for later runs, so the lexer goes over a statement once.
        if (m_text.isEmpty())
            m_text = PostgresConnection::numberedParameters(m_sql).toUtf8();

        const int count = int(values.size());
        // The arrays below are parallel and hold pointers into these byte arrays, so params has to
        // stay alive and unchanged until the last send() is done.
        std::vector<Parameter> params;
        params.reserve(size_t(count));
        const auto size = static_cast<size_t>(count);
        std::vector<Oid> types(size);
        std::vector<const char *> data(size);
        std::vector<int> lengths(size), formats(size);
        for (int i = 0; i < count; ++i) {
            params.push_back(parameter(values.at(i)));
            const Parameter &p = params.back();
            types[size_t(i)] = p.type;
            data[size_t(i)] = p.null ? nullptr : p.data.constData();
            lengths[size_t(i)] = int(p.data.size());
            formats[size_t(i)] = p.binary ? 1 : 0;
        }

        // Prepared from the second run on, so one-off statements cost one round
        // trip; a prepared statement keeps the types it was prepared with, and a
        // value of another type prepares it again.
        if (!m_name.isEmpty() && (m_nameSession != m_connection->m_session || !sameTypes(types)))
            forgetName();
        if (++m_runs >= 2 && m_name.isEmpty()) {
            // The counter belongs to the connection, so two queries open at once can't choose the
            // same name.
            const QByteArray name = "zk_s" + QByteArray::number(++m_connection->m_statementCount);
            PGresult *r = PQprepare(conn, name.constData(), m_text.constData(), count, types.data());
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            if (!ok)
                return failWith(r, error);
            PQclear(r);
            // The name is set only after the server has accepted the statement. After a failure it
            // stays empty, and the next run tries to prepare again.
            m_name = name;
            m_nameSession = m_connection->m_session;
            m_types = types;
        }

        const bool streamed = m_fetch == Fetch::Streamed;
        auto send = [&]() -> PGresult * {
            // A streamed query uses libpq's asynchronous calls and reads just the first result
            // here; the buffered calls further down wait for the whole answer. The last argument,
            // 0, asks for text results in both cases, which toQt() relies on.
            if (streamed) {
                const int sent = m_name.isEmpty()
                                     ? PQsendQueryParams(conn, m_text.constData(), count, types.data(), data.data(),
                                                         lengths.data(), formats.data(), 0)
                                     : PQsendQueryPrepared(conn, m_name.constData(), count, data.data(), lengths.data(),
                                                           formats.data(), 0);
                if (!sent)
                    return nullptr;
                // Has to come right after the send and before the first PQgetResult, otherwise
                // libpq gathers the whole result in memory.
                PQsetSingleRowMode(conn);
                m_connection->m_streaming = this;
                m_streamOpen = true;
                return PQgetResult(conn);
            }
            return m_name.isEmpty() ? PQexecParams(conn, m_text.constData(), count, types.data(), data.data(),
                                                   lengths.data(), formats.data(), 0)
                                    : PQexecPrepared(conn, m_name.constData(), count, data.data(), lengths.data(),
                                                     formats.data(), 0);
        };
        PGresult *r = send();
        if (!m_name.isEmpty() && failedAsStale(r)) {
            // The prepared statement is gone (DEALLOCATE) or its result changed with
            // the table; outside a transaction running it afresh is harmless.
            PQclear(r);
            endStream();
            forgetName();
            // With the name forgotten, send() now takes the unnamed path. m_runs stays above 1, so
            // the next exec() prepares the statement anew.
            r = send();
        }
        const ExecStatusType status = PQresultStatus(r);
        // libpq reports a null result as a fatal error, so asking for its status above is allowed.
        // PGRES_SINGLE_TUPLE comes only from a stream whose first row has arrived.
        if (!r || (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_SINGLE_TUPLE
                   && status != PGRES_EMPTY_QUERY)) {
            endStream();
            return failWith(r, error);
        }
        // Set only after the error check: endStream() clears m_result, and failWith() clears the
        // result passed to it, so an earlier assignment would free a failed one twice.
        m_result = r;
        describe(r);
        if (status == PGRES_SINGLE_TUPLE) {
            m_row = -1; // next() shows this row first
            m_pendingRow = true;
        } else {
            // Read before endStream(), which frees this result when a stream ended without a
            // single row. For a buffered query endStream() does nothing and the rows stay.
            finishResult(r);
            endStream();
        }
        m_connection->collectNotifications();
        return true;
    }

    bool next(DbError *error) override
    {
        if (!m_result)
            return false;
        // exec() had to fetch the first row of a stream to learn whether the statement worked, so
        // that row is handed out here without asking libpq again.
        if (m_pendingRow) {
            m_pendingRow = false;
            m_row = 0;
            return true;
        }
        if (!m_streamOpen) {
            if (m_row + 1 < PQntuples(m_result)) {
                ++m_row;
                return true;
            }
            return false;
        }
        // The previous row is freed before the next is fetched, so a stream holds one row at a
        // time. Values are to be read with value() before moving on.
        PQclear(m_result);
        m_result = nullptr;
        PGresult *r = PQgetResult(m_connection->m_conn);
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE) {
            m_result = r;
            m_row = 0;
            return true;
        }
        // The rows of a stream are followed by a result without rows that carries the final count.
        // Another status means the server failed midway; next() then returns false as at the
        // normal end, and only error tells the two apart.
        if (status == PGRES_TUPLES_OK) {
            finishResult(r);
            PQclear(r);
        } else {
            failWith(r, error);
        }
        endStream();
        m_connection->collectNotifications();
        return false;
    }

    QVariant value(int column) const override
    {
        // Covers the time before the first next() and after the stream's end as well as a column
        // out of range. The value is then invalid, unlike a NULL from the server, which is null
        // but keeps the column's type.
        if (!m_result || m_row < 0 || m_row >= PQntuples(m_result) || column < 0 || column >= m_oids.size())
            return {};
        const Oid type = m_oids.at(column);
        if (PQgetisnull(m_result, m_row, column))
            return QVariant(QMetaType(qtType(type)));
        return toQt(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column), type);
    }

    QSqlRecord record() const override { return m_record; }
    int rowsAffected() const override { return m_rowsAffected; }

    void finish() override
    {
        endStream();
        clear();
    }

    // Another statement starts on the connection: the rest of this stream is lost.
    void endStream()
    {
        // A buffered result passes through untouched, and a second call has no effect, so callers
        // need not check first.
        if (!m_streamOpen)
            return;
        m_streamOpen = false;
        m_pendingRow = false;
        if (m_connection->m_streaming == this)
            m_connection->m_streaming = nullptr;
        if (m_result) {
            PQclear(m_result);
            m_result = nullptr;
        }
        // libpq takes no new command until PQgetResult has returned null. The remaining rows are
        // read and thrown away, which can take a while for a large result.
        while (PGresult *r = PQgetResult(m_connection->m_conn))
            PQclear(r);
    }

private:
    void clear()
    {
        if (m_result) {
            PQclear(m_result);
            m_result = nullptr;
        }
        m_row = -1;
        // Row -1 stands before the first row, and -1 rows affected means that the number is not
        // known.
        m_pendingRow = false;
        m_rowsAffected = -1;
    }

    void forgetName()
    {
        // After a reconnect the name is merely dropped: the new session never had that statement,
        // and DEALLOCATE would fail there.
        if (m_nameSession == m_connection->m_session)
            m_connection->m_unused << m_name;
        m_name.clear();
        m_types.clear();
    }

    bool sameTypes(const std::vector<Oid> &types) const
    {
        if (types.size() != m_types.size())
            return false;
        for (size_t i = 0; i < types.size(); ++i) {
            // Type 0 among the new values, such as a NULL or a text, fits what was prepared. The
            // reverse does not hold: a statement prepared with 0 and now given an int4 is prepared
            // again, because its parameter type was settled without that value.
            if (types[i] != 0 && types[i] != m_types[i])
                return false;
        }
        return true;
    }

    bool failedAsStale(const PGresult *r) const
    {
        // Inside a transaction the error has already aborted it and the server would refuse a
        // second try, so only an idle connection qualifies.
        if (PQresultStatus(r) != PGRES_FATAL_ERROR || PQtransactionStatus(m_connection->m_conn) != PQTRANS_IDLE)
            return false;
        const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        return state && (qstrcmp(state, "26000") == 0 || qstrcmp(state, "0A000") == 0);
    }

    // The result's columns; a statement run again mostly keeps the ones it had.
    void describe(const PGresult *r)
    {
        const int columns = PQnfields(r);
        // Both number and order of the columns count. Keeping the old record saves building its
        // fields again when a statement is run many times.
        bool same = columns == m_oids.size();
        for (int i = 0; same && i < columns; ++i)
            same = PQftype(r, i) == m_oids.at(i) && qstrcmp(PQfname(r, i), m_names.at(i).constData()) == 0;
        if (same)
            return;
        m_oids.resize(columns);
        m_names.resize(columns);
        m_record.clear();
        for (int i = 0; i < columns; ++i) {
            m_oids[i] = PQftype(r, i);
            // Copied into a QByteArray, since libpq's pointer is valid only until the result is
            // cleared, and the next run compares against it.
            m_names[i] = PQfname(r, i);
            m_record.append(QSqlField(QString::fromUtf8(m_names.at(i)), QMetaType(qtType(m_oids[i]))));
        }
    }

    void finishResult(const PGresult *r)
    {
        // Taken from the server's command tag, so it is right for a stream too: "SELECT 5" gives 5
        // although the closing result holds no rows. The cast is there because PQcmdTuples takes a
        // non-const pointer.
        const char *tuples = PQcmdTuples(const_cast<PGresult *>(r));
        m_rowsAffected = tuples && *tuples ? atoi(tuples) : -1;
        // A tag without a number, as SHOW has, leaves the rows at hand to be counted.
        if (m_rowsAffected < 0 && PQresultStatus(r) == PGRES_TUPLES_OK)
            m_rowsAffected = PQntuples(r);
    }

    bool failWith(PGresult *r, DbError *error)
    {
        PGconn *conn = m_connection->m_conn;
        // Takes over r, which may be null when nothing could be sent; the message then comes from
        // the connection. error must not be null, and the return value is false so that exec() can
        // return it directly.
        QString text = r ? QString::fromUtf8(PQresultErrorMessage(r)).trimmed() : QString();
        if (text.isEmpty())
            text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        if (text.isEmpty())
            text = QStringLiteral("Unbekannter Datenbankfehler");
        const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        // The state points into r, so it is copied before PQclear further down.
        error->nativeCode = state ? QString::fromLatin1(state) : QString();
        error->text = text;
        error->kind = Connection::postgresKind(error->nativeCode);
        if (PQstatus(conn) == CONNECTION_BAD) {
            // The server went away (restart, network): the user must learn that
            // the link is gone, not read libpq's English diagnosis alone.
            error->kind = ErrorKind::ConnectionFailed;
            error->text = QStringLiteral("Die Verbindung zum Datenbankserver %1 ist unterbrochen: %2").arg(m_connection->target(), text);
        }
        PQclear(r);
        m_connection->collectNotifications();
        return false;
    }

    PostgresConnection *m_connection;
    QString m_sql;
    Fetch m_fetch;
    QByteArray m_text;        // the statement with $n marks
    QByteArray m_name;        // the prepared statement, when there is one
    // Compared with the connection's session counter: after a reconnect the name is no longer
    // valid, though it still looks set.
    quint64 m_nameSession = 0;
    std::vector<Oid> m_types; // the types it was prepared with
    int m_runs = 0;
    PGresult *m_result = nullptr;
    int m_row = -1;
    bool m_pendingRow = false; // a streamed query's first row, read by exec()
    bool m_streamOpen = false;
    int m_rowsAffected = -1;
    QList<Oid> m_oids;
    QList<QByteArray> m_names;
    QSqlRecord m_record;
};

PostgresConnection::PostgresConnection(const ConnectionSettings &settings) : Connection(settings) {}

PostgresConnection::~PostgresConnection()
{
    close();
}

std::unique_ptr<QueryEngine> PostgresConnection::createEngine(const QString &sql, Fetch fetch)
{
    return std::make_unique<PostgresQuery>(this, sql, fetch);
}

bool PostgresConnection::isOpen() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

void PostgresConnection::beforeStatement(PostgresQuery *query)
{
    // The query that still has rows to read loses them here, so a loop over a streamed query must
    // not run another statement on the same connection.
    if (m_streaming)
        m_streaming->endStream();
    Q_UNUSED(query)
    // Freed in one go now and then; a failed transaction refuses DEALLOCATE, so
    // they wait for the next statement after it.
    if (m_unused.size() >= 16 && PQtransactionStatus(m_conn) != PQTRANS_INERROR) {
        QByteArray sql;
        for (const QByteArray &name : std::as_const(m_unused))
            sql += "DEALLOCATE " + name + ';';
        m_unused.clear();
        // Names this connection made itself; the simple protocol takes the list in one trip.
        PQclear(PQexec(m_conn, sql.constData()));
    }
}

PostgresConnection::Parameters PostgresConnection::parameters(const ConnectionSettings &settings)
{
    const Endpoint ep = endpoint(settings);
    // libpq counts whole seconds and takes 0 as no limit, so the time is rounded up and never
    // below 2: 5001 ms gives 6, while 0 and 1500 ms give 2.
    const int seconds = qMax(2, (settings.connectTimeoutMs + 999) / 1000);
    const QList<QByteArray> keys{"host", "dbname", "user", "connect_timeout", "client_encoding", "application_name"};
    QList<QByteArray> values{ep.host.toUtf8(), settings.alias.toUtf8(), settings.login.toUtf8(),
                             QByteArray::number(seconds), "UTF8", settings.description.toUtf8()};
    Parameters p;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // An empty value is left out together with its key, so libpq's own default applies, such
        // as the system user's name for "user". The two lists have to stay parallel.
        if (values.at(i).isEmpty())
            continue;
        p.keys << keys.at(i);
        p.values << values.at(i);
    }
    if (ep.port > 0) {
        p.keys << "port";
        p.values << QByteArray::number(ep.port);
    }
    if (!settings.password.isEmpty()) {
        p.keys << "password";
        p.values << settings.password.toUtf8();
    }
    return p;
}

namespace {
std::vector<const char *> nullTerminated(const QList<QByteArray> &list)
{
    // The pointers lead into the list's byte arrays, so the Parameters object must live until
    // libpq has been called. The closing null tells libpq where the arrays end.
    std::vector<const char *> out;
    for (const QByteArray &b : list)
        out.push_back(b.constData());
    out.push_back(nullptr);
    return out;
}
} // namespace

std::vector<const char *> PostgresConnection::Parameters::keywordArray() const
{
    return nullTerminated(keys);
}

std::vector<const char *> PostgresConnection::Parameters::valueArray() const
{
    return nullTerminated(values);
}

bool PostgresConnection::openDriver()
{
    const Parameters p = parameters(m_settings);
    const std::vector<const char *> k = p.keywordArray();
    const std::vector<const char *> v = p.valueArray();
    m_conn = PQconnectdbParams(k.data(), v.data(), 0);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        // The message belongs to the connection and has to be copied before PQfinish. A null
        // connection means that libpq had no memory for it.
        const QString text = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()
                                    : QStringLiteral("Kein Speicher für die Verbindung.");
        if (m_conn)
            PQfinish(m_conn);
        m_conn = nullptr;
        return fail(ErrorKind::ConnectionFailed,
                    QStringLiteral("Keine Verbindung zum Datenbankserver %1: %2").arg(target(), text));
    }
    PQsetNoticeReceiver(m_conn, ignoreNotice, nullptr);
    // Receiver of the queued deliveries and parent of the notifier: deleting it also removes calls
    // still waiting in the event loop, so none of them reaches a closed session.
    m_context = std::make_unique<QObject>();
    // A flag that outlives the connection; deliverNotifications() holds its own share to see
    // whether a handler closed it.
    m_open = std::make_shared<bool>(true);
    return true;
}

void PostgresConnection::closeDriver()
{
    // Draining the stream needs the connection, so this comes well before PQfinish.
    if (m_streaming)
        m_streaming->endStream();
    m_streaming = nullptr;
    // Cleared through the pointer first, as a running delivery may hold the other share and look
    // at it after this object is gone.
    if (m_open)
        *m_open = false;
    m_open.reset();
    delete m_notifier;
    m_notifier = nullptr;
    // Closed by a notification's handler: the context is running that delivery.
    if (m_delivering && m_context)
        m_context.release()->deleteLater();
    m_context.reset();
    m_delivering = false;
    // Handlers don't survive the session: after opening again, listen() has to be called for each
    // channel.
    m_handlers.clear();
    m_pending.clear();
    m_deliveryQueued = false;
    m_unused.clear();
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

bool PostgresConnection::afterOpen()
{
    // Values, not text: nothing from the settings can change the statement.
    // DateStyle ISO is the form the results are read in.
    const Result r = exec(QStringLiteral("SELECT pg_catalog.set_config('statement_timeout', ?, false),"
                                         " pg_catalog.set_config('standard_conforming_strings', 'on', false),"
                                         " pg_catalog.set_config('client_min_messages', 'warning', false),"
                                         " pg_catalog.set_config('DateStyle', 'ISO, YMD', false),"
                                         " pg_catalog.set_config('bytea_output', 'hex', false),"
                                         " pg_catalog.version(), session_user::text"),
                          {QString::number(qMax(0, m_settings.sqlTimeoutMs))});
    if (!r.ok)
        return false;
    // Columns 0 to 4 are the five set_config calls, so the version is column 5 and the login
    // column 6. A further setting added in front of them moves both. The false in each call makes
    // the setting last for the session, not just the transaction.
    m_serverVersion = r.value(0, 5).toString();
    m_login = r.value(0, 6).toString();

    // Date-times are stored as local wall time; the server's now() should agree with
    // the client's clock. A zone the server does not know leaves its own setting
    // (and is no error of the user's).
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty()) {
        // Run on the query class itself with an error variable of its own, so a refused zone
        // leaves lastError() alone and does not make opening fail.
        PostgresQuery q(this, QStringLiteral("SELECT pg_catalog.set_config('TimeZone', ?, false)"), Fetch::Buffered);
        DbError ignored;
        (void)q.exec({QString::fromUtf8(zone)}, &ignored);
    }
    return true;
}

// --- notifications ---

bool PostgresConnection::listen(const QString &channel, NotificationHandler handler)
{
    // The handler is stored only once the server has accepted LISTEN, so a failure leaves nothing
    // behind.
    if (!exec(QLatin1String("LISTEN ") + m_dialect.quoteName(channel)).ok)
        return false;
    // The server reports the channel under its folded name, so "Teile" is kept as "teile";
    // otherwise the lookup on delivery would miss it. Listening again on a channel replaces its
    // handler.
    m_handlers.insert(m_dialect.foldName(channel), std::move(handler));
    if (!m_notifier) {
        // One notifier serves all channels, since they share the socket. It is needed for
        // notifications that come while no statement is running.
        m_notifier = new QSocketNotifier(PQsocket(m_conn), QSocketNotifier::Read, m_context.get());
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_context.get(), [this] { readSocket(); });
    }
    return true;
}

void PostgresConnection::unlisten(const QString &channel)
{
    // A channel without a handler sends nothing to the server. The handler goes first, so a
    // notification already queued finds none and is dropped.
    if (!m_handlers.remove(m_dialect.foldName(channel)))
        return;
    if (isOpen())
        exec(QLatin1String("UNLISTEN ") + m_dialect.quoteName(channel));
    if (m_handlers.isEmpty()) {
        delete m_notifier;
        m_notifier = nullptr;
    }
}

void PostgresConnection::readSocket()
{
    if (!m_conn)
        return;
    // Takes the waiting bytes off the socket; if they stayed there, the notifier would fire again
    // at once.
    if (!PQconsumeInput(m_conn)) {
        // The session broke; a notifier on a dead socket would fire forever.
        if (m_notifier)
            m_notifier->setEnabled(false);
        return;
    }
    collectNotifications();
}

// Notifications arrive with any result; they are handed on from the event loop,
// never from inside the statement that brought them.
void PostgresConnection::collectNotifications()
{
    if (!m_conn)
        return;
    // Also called after statements: reading their results may have taken a notification off the
    // socket already, and the notifier would then not fire for it. Both strings are copied before
    // the struct is freed.
    while (PGnotify *n = PQnotifies(m_conn)) {
        m_pending << qMakePair(QString::fromUtf8(n->relname), QString::fromUtf8(n->extra));
        PQfreemem(n);
    }
    // One queued call delivers the whole list, so while it is waiting new entries are just added
    // to it.
    if (m_pending.isEmpty() || m_deliveryQueued || !m_context)
        return;
    m_deliveryQueued = true;
    QMetaObject::invokeMethod(m_context.get(), [this] { deliverNotifications(); }, Qt::QueuedConnection);
}

void PostgresConnection::deliverNotifications()
{
    // Reset before the handlers run, and the list is swapped for an empty one: a handler that runs
    // a statement may bring in new notifications, which then queue a delivery of their own and
    // don't change the list being walked.
    m_deliveryQueued = false;
    const QList<QPair<QString, QString>> pending = std::exchange(m_pending, {});
    const std::shared_ptr<bool> open = m_open;
    m_delivering = true;
    for (const auto &n : pending) {
        // Looked up anew for each notification, because an earlier handler may have ended the
        // listening on this channel.
        const auto it = m_handlers.constFind(n.first);
        if (it == m_handlers.constEnd())
            continue;
        // A copy, so the function stays alive while it runs even if it calls unlisten() for its
        // own channel and so removes the map entry.
        const NotificationHandler handler = it.value();
        handler(n.first, n.second);
        // Checked through the local share, since the object itself may be gone. For the same
        // reason m_delivering is not reset on this path; closeDriver() has done it.
        if (!*open)
            return; // a handler closed (or deleted) the connection
    }
    m_delivering = false;
}

PostgresConnection::Endpoint PostgresConnection::endpoint(const ConnectionSettings &settings)
{
    Endpoint ep;
    QString host = settings.serverName.trimmed();
    QString portText;
    if (host.startsWith(QLatin1Char('['))) { // [IPv6]:port
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close > 0) {
            portText = host.mid(close + 1);
            // "[::1]:5433" has its bracket at 4, so the host is "::1" and the rest ":5433" loses
            // its colon. The brackets go because libpq expects the bare address.
            host = host.mid(1, close - 1);
            if (portText.startsWith(QLatin1Char(':')))
                portText.remove(0, 1);
        }
    } else if (host.count(QLatin1Char(':')) == 1) {
        // Only a single colon separates a port: "db1:5433" gives host "db1" and port 5433. An IPv6
        // address without brackets has several colons and stays whole as the host.
        const qsizetype colon = host.indexOf(QLatin1Char(':'));
        portText = host.mid(colon + 1);
        host = host.left(colon);
    }
    bool ok = false;
    const int port = portText.trimmed().toInt(&ok);
    // Text that is no number from 1 to 65535 raises no error; the port keeps its default.
    if (ok && port > 0 && port < 65536)
        ep.port = port;

    if (settings.protocol == Protocol::TcpIp) {
        ep.host = host.isEmpty() ? QStringLiteral("localhost") : host;
    } else {
        // libpq takes a host that begins with a slash as the directory of the server's socket. The
        // host part of the server name is not used here, but a port given with it still is, as it
        // belongs to the socket's file name.
        ep.host = settings.socketDir;
        if (ep.host.isEmpty()) {
            const QString pgHost = qEnvironmentVariable("PGHOST");
            // PGHOST may also hold a host name, which would lead to a TCP connection, so it counts
            // only as an absolute path.
            ep.host = pgHost.startsWith(QLatin1Char('/')) ? pgHost : QStringLiteral("/var/run/postgresql");
        }
    }
    return ep;
}

QStringList PostgresConnection::tablesImpl(const QString &schema)
{
    // The relation kinds are tables, partitioned tables, views, materialized views and foreign
    // tables. "_" matches any character in LIKE, so it is escaped with "!", and only names that
    // really begin with "zk_relay_" are left out.
    static const QString base = QStringLiteral(
        "SELECT c.relname FROM pg_catalog.pg_class c"
        " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
        " WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND c.relname NOT LIKE 'zk!_relay!_%' ESCAPE '!'"
        " AND n.nspname = ");
    // The schema is compared as a value with the stored name, so it is folded but not quoted. A
    // failed query gives an empty list, just as an empty schema does.
    const Result r = schema.isEmpty()
                         ? exec(base + QLatin1String("pg_catalog.current_schema() ORDER BY 1"))
                         : exec(base + QLatin1String("? ORDER BY 1"), {m_dialect.foldName(schema)});
    QStringList names;
    for (const QVariantList &row : r.rows)
        names << row.at(0).toString();
    return names;
}

bool PostgresConnection::tableExistsImpl(const QString &table, const QString &schema)
{
    // to_regclass gives NULL for an unknown name where a cast to regclass would raise an error. It
    // parses its argument like SQL, so the name is passed quoted although it is a bound value.
    // False can also mean that the query failed.
    const Result r = exec(QStringLiteral("SELECT pg_catalog.to_regclass(?) IS NOT NULL"),
                          {m_dialect.quoteName(schema, table)});
    return r.ok && r.value().toBool();
}

QList<ColumnInfo> PostgresConnection::readColumns(const QString &table, const QString &schema)
{
    const Result r = exec(
        QStringLiteral("SELECT a.attname::text, pg_catalog.format_type(a.atttypid, a.atttypmod), a.attnotnull,"
                       " a.attidentity <> '' OR COALESCE(pg_catalog.pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false),"
                       " EXISTS (SELECT 1 FROM pg_catalog.pg_index i WHERE i.indrelid = a.attrelid AND i.indkey[0] = a.attnum)"
                       " FROM pg_catalog.pg_attribute a"
                       " LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum"
                       " WHERE a.attrelid = pg_catalog.to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped"
                       " ORDER BY a.attnum"),
        {m_dialect.quoteName(schema, table)});
    QList<ColumnInfo> columns;
    for (const QVariantList &row : r.rows) {
        // The indexes follow the order of the SELECT list: name, type, not null, automatic number,
        // indexed. The last is true only for the first column of an index, because an index on (a,
        // b) is of little use for a search on b alone.
        ColumnInfo c;
        c.name = row.at(0).toString();
        c.declaredType = row.at(1).toString();
        // An identity column or a default that calls nextval counts as automatic whatever its
        // integer type; the declared type alone, such as "bigint", would not show it.
        c.type = row.at(3).toBool() ? ColumnType::of(ColumnKind::AutoInc) : ColumnType::parse(c.declaredType);
        c.notNull = row.at(2).toBool();
        c.indexed = row.at(4).toBool();
        columns << c;
    }
    return columns;
}

qint64 PostgresConnection::lockKey(const QString &table) const
{
    // Folded first, so "Teile" and "teile" share one lock. Clients exclude each other only if they
    // compute the same key, so changing the prefix or the hash separates them from those that
    // still use the old one.
    const QByteArray hash = QCryptographicHash::hash(
        QByteArrayLiteral("zalkor table lock:") + m_dialect.foldName(table).toUtf8(), QCryptographicHash::Sha1);
    // The first 8 of the 20 hash bytes, read in a fixed byte order so that different machines get
    // the same number. It may be negative, which an advisory lock key allows.
    return qFromBigEndian<qint64>(hash.constData());
}

bool PostgresConnection::lockTable(const QString &table, bool wait)
{
    // Both forms put the answer in column 1. pg_advisory_lock returns no value, so a constant true
    // stands there, reached once the lock is held; the try form has its result there. A wait is
    // still bound by the session's statement_timeout and then ends as an error.
    const QString sql = wait ? QStringLiteral("SELECT pg_catalog.pg_advisory_lock(?), true")
                             : QStringLiteral("SELECT true, pg_catalog.pg_try_advisory_lock(?)");
    const Result r = exec(sql, {lockKey(table)});
    if (!r.ok)
        return false;
    // Somebody else holding the lock is an expected outcome: the error is recorded for lastError()
    // but, with report false, not handed to the sink.
    if (!r.value(0, 1).toBool())
        return fail(ErrorKind::Timeout, QStringLiteral("Die Tabelle %1 ist von einem anderen Benutzer gesperrt.").arg(table),
                    {}, false);
    return true;
}

bool PostgresConnection::unlockTable(const QString &table)
{
    // The server counts locks per session, so a table locked twice has to be unlocked twice. The
    // answer is false when this session does not hold the lock.
    const Result r = exec(QStringLiteral("SELECT pg_catalog.pg_advisory_unlock(?)"), {lockKey(table)});
    return r.ok && r.value().toBool();
}

QString PostgresConnection::fieldDescription(const QString &table, const QString &field)
{
    const Result r = exec(QStringLiteral("SELECT pg_catalog.col_description(a.attrelid, a.attnum)"
                                         " FROM pg_catalog.pg_attribute a"
                                         " WHERE a.attrelid = pg_catalog.to_regclass(?) AND a.attname = ?"
                                         " AND NOT a.attisdropped"),
                          {m_dialect.quoteName(table), m_dialect.foldName(field)});
    // An unknown column gives no row and one without a comment gives NULL; both end as an empty
    // string, and so does a failed query.
    return r.value().toString();
}

bool PostgresConnection::setFieldDescription(const QString &table, const QString &field, const QString &description)
{
    // COMMENT takes no parameters; the text goes in as a literal (standard strings on).
    const QString text = description.isEmpty() ? QStringLiteral("NULL") : m_dialect.stringLiteral(description);
    // NULL removes the comment, so an empty description leaves none behind. The three texts are
    // filled in by a single arg() call, which does not search the inserted text again: a
    // description containing "%1" stays as it is.
    return exec(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                    .arg(m_dialect.quoteName(table), m_dialect.quoteName(field), text))
        .ok;
}

} // namespace zk::db
