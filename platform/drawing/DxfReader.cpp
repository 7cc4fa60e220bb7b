/*
 * Reads a text DXF file into a Document. Scanner cuts the bytes into pairs of group code and value
 * without copying them; Reader walks the sections, gathers the pairs of one record with collect()
 * and turns them into layers, styles, blocks and entities. An entity's fixed numbers go into its v
 * array, those of varying count into m_pool, which store() appends to the block's pool. References
 * that may point forward are noted and resolved in finish(), after the EOF mark. Faults are thrown
 * as ReadError and become a German message in readDxf(), so a failed read can leave the document
 * partly filled.
 */
#include "DxfReader.h"

#include "Document.h"

#include <platform/text/Encoding.h>

#include <QFile>
#include <algorithm>
#include <bit>
#include <cstring>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include <sys/mman.h>

namespace zk::drawing {

namespace {

// Thrown from any depth of the reader and caught in readDxf() alone, which picks the message by
// kind. Line numbers count from 1.
struct ReadError
{
    enum Kind { Truncated, BadCode, BadNumber, BadStructure } kind;
    long line;
};

// One group code line and the value line after it. The value is a view into the file's bytes, so a
// pair must not outlive the buffer; line is the number of the value line, for messages.
struct Pair
{
    int code = 0;
    std::string_view value;
    long line = 0;
};

// The end of the bytes being read on this thread: number() may look at the
// bytes after a value up to there.
thread_local const char *t_dataEnd = nullptr;

// Splits the bytes into pairs; the one place that knows the line layout.
class Scanner
{
public:
    // Sets the thread's t_dataEnd as well, so number() belongs to the Scanner made last on this
    // thread. Two readers taking turns on one thread would give each other the wrong end.
    explicit Scanner(std::string_view data) : m_data(data) { t_dataEnd = data.data() + data.size(); }

    bool atEnd() const { return m_pos >= m_data.size(); }
    std::size_t remaining() const { return m_data.size() - m_pos; }

    // The next pair; throws Truncated when the file ends inside one.
    Pair next()
    {
        Pair p;
        next(p);
        return p;
    }
    // The same into a given place. The fields are stored one by one: a pair
    // put together elsewhere and copied in whole costs a stalled load per pair.
    void next(Pair &out)
    {
        int code = 0;
        std::string_view value;
        // quickCode() consumes the code line when it succeeds. If line() then fails, the position
        // has moved past m_pairStart, and slowNext() tells the two cases apart by that.
        if (quickCode(code) && line(value)) {
            out.code = code;
            out.value = value;
            out.line = m_line;
            return;
        }
        slowNext(out);
    }
    // Steps back over the pair just read.
    void pushBack()
    {
        // Goes back one pair and no further, since only the start of the latest pair is kept. The
        // line number must go back too, or later messages would name wrong lines.
        m_pos = m_pairStart;
        m_line = m_pairLine;
    }

private:
    // The careful path: a code line quickCode() did not take, or a file that
    // ends inside a pair; names the fault and its line.
    [[gnu::noinline]] void slowNext(Pair &out)
    {
        // An unmoved position means that quickCode() refused the code line, so it is read again
        // here with the checks that can name the fault.
        if (m_pos == m_pairStart) {
            const long codeLine = m_line + 1;
            std::string_view codeText;
            if (!line(codeText))
                throw ReadError{ReadError::Truncated, codeLine};
            const int code = parseCode(codeText, codeLine);
            std::string_view value;
            if (!line(value))
                throw ReadError{ReadError::Truncated, codeLine + 1};
            out.code = code;
            out.value = value;
            out.line = m_line;
            return;
        }
        // quickCode() took the code line and the file ends after it.
        throw ReadError{ReadError::Truncated, m_line + 1};
    }

    // The first '\n' from p on, or end. Lines are short (a number, a name),
    // so eight bytes are looked at in one step without a library call.
    static const char *lineEnd(const char *p, const char *end)
    {
        constexpr std::uint64_t ones = 0x0101010101010101ull, newlines = 0x0A0A0A0A0A0A0A0Aull;
        for (; end - p >= 8; p += 8) {
            // Copied with memcpy because the text has no alignment. XOR turns each newline byte
            // into zero, and the subtraction sets the top bit of a zero byte. For "AB\nC" the
            // lowest flag is bit 23, and 23 / 8 gives offset 2; this counting relies on
            // little-endian byte order.
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            const std::uint64_t x = w ^ newlines;
            // The lowest flagged byte is the first newline (only bytes after it can be flagged falsely).
            const std::uint64_t found = (x - ones) & ~x & (ones << 7);
            if (found)
                return p + std::countr_zero(found) / 8;
        }
        while (p < end && *p != '\n')
            ++p;
        return p;
    }

    // Takes one line without its "\n" or "\r\n". A last line with no newline still counts, and an
    // empty line is a valid empty value; false means that no bytes are left.
    bool line(std::string_view &out)
    {
        if (m_pos >= m_data.size())
            return false;
        const char *begin = m_data.data() + m_pos;
        const std::size_t left = m_data.size() - m_pos;
        const char *const nl = lineEnd(begin, begin + left);
        std::size_t len = std::size_t(nl - begin);
        m_pos += nl < begin + left ? len + 1 : len;
        if (len > 0 && begin[len - 1] == '\r')
            --len;
        out = std::string_view(begin, len);
        ++m_line;
        return true;
    }

    // Reads a well-formed group-code line (blanks, up to four digits, blanks,
    // the line end) in the same pass that finds its end. Anything else leaves
    // the position alone for line() and parseCode(), which name the fault.
    bool quickCode(int &code)
    {
        // Remembered before anything is read, for pushBack() and for the test in slowNext().
        m_pairStart = m_pos;
        m_pairLine = m_line;
        const char *p = m_data.data() + m_pos;
        const char *end = m_data.data() + m_data.size();
        while (p < end && *p == ' ')
            ++p;
        const char *digits = p;
        int value = 0;
        // The limit of four digits keeps value small. In "12345" the loop stops before the 5,
        // which is no line end, so the line is refused further down and goes to parseCode().
        while (p < end && *p >= '0' && *p <= '9' && p - digits < 4)
            value = value * 10 + (*p++ - '0');
        if (p == digits || value > 1071)
            return false;
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        if (p < end && *p == '\r')
            ++p;
        if (p >= end || *p != '\n')
            return false;
        // The position moves only after the whole line has proved good; each earlier return leaves
        // it at the start of the pair.
        m_pos = std::size_t(p + 1 - m_data.data());
        ++m_line;
        code = value;
        return true;
    }

    // Accepts leading blanks, one to four digits and trailing blanks or tabs, up to 1071. A minus
    // sign is read just so that "-5" ends as BadCode with its line.
    static int parseCode(std::string_view text, long line)
    {
        std::size_t i = 0;
        while (i < text.size() && text[i] == ' ')
            ++i;
        int code = 0;
        std::size_t digits = 0;
        bool negative = false;
        if (i < text.size() && text[i] == '-') {
            negative = true;
            ++i;
        }
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (++digits > 4)
                throw ReadError{ReadError::BadCode, line};
            code = code * 10 + (text[i] - '0');
        }
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (digits == 0 || i != text.size() || negative || code > 1071)
            throw ReadError{ReadError::BadCode, line};
        return code;
    }

    std::string_view m_data;
    std::size_t m_pos = 0;
    std::size_t m_pairStart = 0;
    long m_pairLine = 0;
    long m_line = 0;
};

inline std::string_view trimmed(std::string_view v)
{
    // The usual value has no blanks at either end and leaves here after four comparisons. Only
    // blanks and tabs are cut, as line() has already dropped the line end.
    if (!v.empty() && v.front() != ' ' && v.front() != '\t' && v.back() != ' ' && v.back() != '\t')
        return v;
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    return v;
}

// Plain decimals ("-123.456") whose digits make an integer up to 2^53: the
// digits and the power of ten are both exact doubles, so one division gives the
// correctly rounded value, the same as std::from_chars, in a fraction of the time.
// How many of the first eight bytes of w (in memory order) are digits.
inline int leadingDigits(std::uint64_t w)
{
    // A byte is a digit when its high nibble is 3 both as it stands and after adding 6.
    // A carry out of a byte that is no digit only disturbs the bytes after it.
    const std::uint64_t high = 0xF0F0F0F0F0F0F0F0ull, threes = 0x3030303030303030ull;
    const std::uint64_t bad = ((w & high) ^ threes) | (((w + 0x0606060606060606ull) & high) ^ threes);
    // The lowest set bit lies in the first byte that is no digit: for "12.5" that is byte 2, so
    // the result is 2. As in lineEnd(), the first character must be the lowest byte.
    return bad ? std::countr_zero(bad) / 8 : 8;
}

// The value of the first n (1 to 8) digit bytes of w.
inline std::uint32_t digitsValue(std::uint64_t w, int n)
{
    // n must not be 0, because a shift by 64 bits is undefined; digitRun() returns before calling
    // in that case.
    w <<= 8 * (8 - n); // the digits to the top; the bytes shifted in count as leading zeros
    // Neighbouring digits are joined in three steps, each multiplying the earlier half and adding
    // the later one. "12345678" becomes 12, 34, 56, 78, then 1234 and 5678, then 12345678.
    w = ((w & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
    w = ((w & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    return std::uint32_t(((w & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32);
}

// Adds the digits at p (up to end) to mantissa; returns where they stop.
// Eight bytes are looked at in one step where the file still holds them.
inline const char *digitRun(const char *p, const char *end, const char *dataEnd, std::uint64_t &mantissa)
{
    static constexpr std::uint64_t scale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    // The eight bytes may reach beyond the value but not beyond the buffer. Near the end of the
    // file the plain loop below takes over.
    while (p < end && dataEnd - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        // Capped at end - p, since the bytes behind the value may be digits of something else.
        const int n = std::min<std::ptrdiff_t>(leadingDigits(w), end - p);
        if (n == 0)
            return p;
        // Makes room for n digits and adds them: 123 followed by "45" gives 123 * 100 + 45 =
        // 12345. Very long runs wrap around here, which fastDecimal() catches by counting the
        // digits.
        mantissa = mantissa * scale[n] + digitsValue(w, n);
        p += n;
        if (n < 8)
            return p;
    }
    while (p < end && unsigned(*p - '0') < 10u)
        mantissa = mantissa * 10 + std::uint64_t(*p++ - '0');
    return p;
}

// dataEnd: the end of the whole buffer the value lies in (the value itself ends before).
bool fastDecimal(std::string_view v, double &out, const char *dataEnd)
{
    static constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char *p = v.data();
    const char *const end = p + v.size();
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    std::uint64_t mantissa = 0;
    const char *const first = p;
    p = digitRun(p, end, dataEnd, mantissa);
    std::ptrdiff_t digits = p - first;
    std::ptrdiff_t fraction = 0;
    if (p < end && *p == '.') {
        // The mantissa is carried on across the point, so "-123.5" gives 1235 with a fraction of
        // 1, and 1235 / 10 is then negated. A result of false leaves out unset and sends number()
        // to the slower way; it does not yet mean a bad value.
        const char *const point = ++p;
        p = digitRun(p, end, dataEnd, mantissa);
        fraction = p - point;
        digits += fraction;
    }
    // At most 19 digits cannot overflow; up to 2^53 the digits are an exact double.
    if (p != end || digits == 0 || digits > 19 || fraction > 22 || mantissa > (std::uint64_t(1) << 53))
        return false;
    const double d = double(mantissa) / pow10[fraction];
    out = negative ? -d : d;
    return true;
}

// Tries fastDecimal() first and leaves exponents and long digit strings to std::from_chars. The
// whole trimmed value must be used up; an empty value, trailing letters, infinity and NaN are a
// BadNumber.
double number(const Pair &p)
{
    std::string_view v = trimmed(p.value);
    double d = 0;
    if (fastDecimal(v, d, t_dataEnd))
        return d;
    // std::from_chars does not take a leading plus sign.
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    const auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(d))
        throw ReadError{ReadError::BadNumber, p.line};
    return d;
}

long long integer(const Pair &p)
{
    std::string_view v = trimmed(p.value);
    long long i = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), i);
    if (r.ec == std::errc() && r.ptr == v.data() + v.size())
        return i;
    // Some writers put "1.0" where an integer belongs.
    const double d = number(p);
    // Below this bound a double still holds whole numbers exactly and the cast stays in range. An
    // integer too long for std::from_chars above also ends here as BadNumber.
    if (std::fabs(d) > 9.0e15)
        throw ReadError{ReadError::BadNumber, p.line};
    // The cast cuts towards zero, so "1.0" gives 1 and "2.9" gives 2.
    return static_cast<long long>(d);
}

// Zero stands for no handle: it comes back when the value does not start with a hex digit or is
// too large, and finish() gives such entities a new one.
std::uint64_t hexHandle(std::string_view v)
{
    v = trimmed(v);
    std::uint64_t h = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), h, 16);
    return r.ec == std::errc() ? h : 0;
}

bool is(std::string_view v, std::string_view what) { return trimmed(v) == what; }

// Turns "\U+00E4" escapes into their characters.
QString unescapeUnicode(QString s)
{
    qsizetype at = s.indexOf(QLatin1String("\\U+"), 0, Qt::CaseInsensitive);
    // An escape is seven characters long, three for the prefix and four hex digits. One cut off at
    // the end of the text stays as it is.
    while (at >= 0 && at + 7 <= s.size()) {
        bool ok = false;
        const uint code = s.mid(at + 3, 4).toUInt(&ok, 16);
        if (ok) {
            // Each escape gives one UTF-16 unit, so a character outside the basic plane arrives as
            // two escapes in a row and forms its surrogate pair here.
            s.replace(at, 7, QChar(char16_t(code)));
        }
        // Going on one character later skips an escape that could not be read, which would
        // otherwise be found for ever.
        at = s.indexOf(QLatin1String("\\U+"), at + 1, Qt::CaseInsensitive);
    }
    return s;
}

class Reader
{
public:
    // The data is not copied; both it and the document must live as long as the reader.
    Reader(std::string_view data, Document &doc) : m_scan(data), m_doc(doc) {}

    // The file must be a row of sections closed by EOF; comment pairs (999) are allowed between
    // them. Each section reader returns after its ENDSEC, so the loop sees a code 0 next. finish()
    // runs after EOF only, and a file that breaks off earlier keeps its names unresolved.
    void run()
    {
        while (true) {
            if (m_scan.atEnd())
                throw ReadError{ReadError::Truncated, 0};
            Pair p = m_scan.next();
            if (p.code == 999)
                continue;
            if (p.code != 0)
                throw ReadError{ReadError::BadStructure, p.line};
            if (is(p.value, "EOF"))
                break;
            if (!is(p.value, "SECTION"))
                throw ReadError{ReadError::BadStructure, p.line};
            Pair name = m_scan.next();
            if (name.code != 2)
                throw ReadError{ReadError::BadStructure, name.line};
            const std::string_view section = trimmed(name.value);
            if (section == "HEADER")
                readHeader();
            else if (section == "TABLES")
                readTables();
            else if (section == "BLOCKS")
                readBlocks();
            else if (section == "ENTITIES")
                readEntities();
            else if (section == "OBJECTS")
                readObjects();
            else
                skipSection();
        }
        finish();
    }

private:
    // Decodes with the encoding that readHeader() settled; a file without a header section is read
    // as Windows-1252. The backslash test spares most strings the search for escapes.
    QString text(std::string_view v) const
    {
        const QByteArrayView bytes(v.data(), qsizetype(v.size()));
        QString s = m_utf8 ? QString::fromUtf8(bytes) : text::decodeWindows1252(bytes);
        if (s.contains(QLatin1Char('\\')))
            s = unescapeUnicode(s);
        return s;
    }

    // Reads the pairs up to the next code 0 into m_pairs.
    void collect()
    {
        // Cleared but not released, so the list keeps its memory from record to record. Each call
        // overwrites the pairs of the one before.
        m_pairs.clear();
        while (true) {
            // Read straight into the list: see Scanner::next(Pair &).
            Pair &p = m_pairs.emplace_back();
            m_scan.next(p);
            if (p.code == 0) {
                // The code 0 pair starts the next record and is no part of this one. It goes back
                // to the scanner so that the caller's next read finds it.
                m_pairs.pop_back();
                m_scan.pushBack();
                return;
            }
        }
    }

    Pair nextZero()
    {
        Pair p = m_scan.next();
        while (p.code != 0)
            p = m_scan.next();
        return p;
    }

    void skipSection()
    {
        while (true) {
            Pair p = m_scan.next();
            if (p.code == 0 && is(p.value, "ENDSEC"))
                return;
        }
    }

    // A variable is a code 9 pair with its name, followed by one or more value pairs. It is stored
    // when the next name or the end of the section shows that its value is complete.
    void readHeader()
    {
        QString name;
        QString value;
        auto flush = [&] {
            if (!name.isEmpty())
                m_doc.header.insert(name, value);
            name.clear();
            value.clear();
        };
        while (true) {
            Pair p = m_scan.next();
            if (p.code == 0) {
                if (is(p.value, "ENDSEC"))
                    break;
                throw ReadError{ReadError::BadStructure, p.line};
            }
            if (p.code == 9) {
                flush();
                // mid(1) drops the leading dollar sign, so "$ACADVER" is kept under "ACADVER".
                name = text(trimmed(p.value)).mid(1).toUpper();
                continue;
            }
            // Codes 10 to 39 are coordinates and are joined by commas: 10, 20 and 30 with 1.0, 2.0
            // and 0.0 give "1.0,2.0,0.0". Other codes replace the value.
            if (p.code >= 10 && p.code <= 39) {
                number(p); // refuses what is no number
                if (!value.isEmpty())
                    value += QLatin1Char(',');
                value += text(trimmed(p.value));
            } else {
                value = text(p.value);
            }
            if (name == QLatin1String("ACADVER"))
                m_doc.version = value.trimmed().toUpper();
            else if (name == QLatin1String("DWGCODEPAGE"))
                m_codepage = value.trimmed().toUpper();
        }
        flush();
        // Version marks have equal length, so comparing them as text orders them: "AC1015" stays
        // with Windows-1252, while "AC1021" and later are UTF-8. This must be set before the
        // tables are read, whose names are decoded with it.
        m_utf8 = m_doc.version >= QLatin1String("AC1021");
    }

    void readTables()
    {
        while (true) {
            Pair p = m_scan.next();
            // The pairs belonging to TABLE and ENDTAB themselves are passed over here one at a
            // time.
            if (p.code != 0)
                continue;
            if (is(p.value, "ENDSEC"))
                return;
            if (is(p.value, "TABLE") || is(p.value, "ENDTAB"))
                continue;
            // This view points into the file and not into m_pairs, so it stays good when collect()
            // replaces the list.
            const std::string_view kind = trimmed(p.value);
            collect();
            if (kind == "LAYER")
                readLayer();
            else if (kind == "LTYPE")
                readLinetype();
            else if (kind == "STYLE")
                readStyle();
            else if (kind == "BLOCK_RECORD")
                readBlockRecord();
        }
    }

    void readLayer()
    {
        Layer l;
        for (const Pair &p : m_pairs) {
            switch (p.code) {
            case 2: l.name = text(p.value); break;
            case 62: {
                const long long c = integer(p);
                // The sign of the colour is the on/off switch: -7 means colour 7 on a layer that
                // is turned off.
                l.on = c >= 0;
                l.color = std::int16_t(std::clamp<long long>(std::llabs(c), 0, 257));
                break;
            }
            // Keeps the three colour bytes and drops anything above them.
            case 420: l.trueColor = std::int32_t(integer(p) & 0xFFFFFF); break;
            case 70: {
                const long long f = integer(p);
                l.frozen = f & 1;
                l.locked = f & 4;
                break;
            }
            // The linetype table may come after the layers, so the name is kept and looked up in
            // finish().
            case 6: m_layerLinetypes.emplace_back(int(m_doc.layers.size()), text(p.value)); break;
            case 370: l.lineweight = std::int16_t(integer(p)); break;
            case 290: l.plot = integer(p) != 0; break;
            default: break;
            }
        }
        if (l.name.isEmpty() || m_doc.findLayer(l.name) >= 0)
            return;
        m_doc.layers.push_back(l);
    }

    void readLinetype()
    {
        Linetype t;
        for (const Pair &p : m_pairs) {
            if (p.code == 2)
                t.name = text(p.value);
            else if (p.code == 3)
                t.description = text(p.value);
            else if (p.code == 49 && t.dashes.size() < 64)
                t.dashes.push_back(number(p));
        }
        // The first definition of a name wins; nameless and repeated linetypes are dropped.
        // readStyle() keeps the same rule.
        if (!t.name.isEmpty() && m_doc.findLinetype(t.name) < 0)
            m_doc.linetypes.push_back(std::move(t));
    }

    void readStyle()
    {
        TextStyle s;
        for (const Pair &p : m_pairs) {
            switch (p.code) {
            case 2: s.name = text(p.value); break;
            case 3: s.font = text(p.value); break;
            case 4: s.bigFont = text(p.value); break;
            case 40: s.height = number(p); break;
            case 41: s.widthFactor = number(p); break;
            case 50: s.oblique = number(p); break;
            default: break;
            }
        }
        if (!s.name.isEmpty() && m_doc.findTextStyle(s.name) < 0)
            m_doc.textStyles.push_back(std::move(s));
    }

    void readBlockRecord()
    {
        QString name;
        std::uint64_t handle = 0;
        for (const Pair &p : m_pairs) {
            if (p.code == 2)
                name = text(p.value);
            else if (p.code == 5)
                handle = hexHandle(p.value);
        }
        // Layouts refer to their block by the handle of its record, and finish() uses this table
        // to get from there to a name.
        if (handle)
            m_recordNames.emplace(handle, name);
    }

    // A BLOCK record carries the head of the definition, and the entities up to ENDBLK are its
    // content. Anything else between two blocks is passed over.
    void readBlocks()
    {
        while (true) {
            Pair p = m_scan.next();
            if (p.code != 0)
                continue;
            if (is(p.value, "ENDSEC"))
                return;
            if (!is(p.value, "BLOCK"))
                continue;
            collect();
            Block b;
            for (const Pair &q : m_pairs) {
                switch (q.code) {
                case 2: b.name = text(q.value); break;
                case 5: b.handle = hexHandle(q.value); break;
                case 8: b.layerName = text(q.value); break;
                case 10: b.base[0] = number(q); break;
                case 20: b.base[1] = number(q); break;
                case 30: b.base[2] = number(q); break;
                case 330: b.recordHandle = hexHandle(q.value); break;
                default: break;
                }
            }
            // If the name is already known, the head just read is dropped and the entities that
            // follow are added to the existing block.
            int index = m_doc.findBlock(b.name);
            if (index < 0) {
                m_doc.blocks.push_back(std::move(b));
                index = int(m_doc.blocks.size()) - 1;
            }
            while (true) {
                // readEntity() has consumed everything up to the next code 0, so any other code
                // here means that the file is out of step. A section end before ENDBLK is a fault
                // as well.
                Pair e = m_scan.next();
                if (e.code != 0)
                    throw ReadError{ReadError::BadStructure, e.line};
                if (is(e.value, "ENDBLK")) {
                    // ENDBLK has pairs of its own, such as a handle, which must be consumed and
                    // are not needed.
                    collect();
                    break;
                }
                if (is(e.value, "ENDSEC"))
                    throw ReadError{ReadError::BadStructure, e.line};
                readEntity(trimmed(e.value), index, e.line);
            }
        }
    }

    void readEntities()
    {
        // The spaces must exist before modelSpace() is used as an index and before store() picks
        // one of them.
        m_doc.ensureSpaces();
        // Room for what the rest of the file can hold (an entity takes at
        // least about 60 bytes of text), so the list is not copied as it grows;
        // pages never written cost no memory.
        Block &model = m_doc.blocks[std::size_t(m_doc.modelSpace())];
        // With 6,000,000 bytes left this makes room for 100,000 entities. It is an estimate and no
        // limit; both lists can still grow.
        const std::size_t room = m_scan.remaining() / 60;
        model.entities.reserve(model.entities.size() + room);
        model.pool.reserve(model.pool.size() + room);
        while (true) {
            Pair p = m_scan.next();
            if (p.code != 0)
                throw ReadError{ReadError::BadStructure, p.line};
            if (is(p.value, "ENDSEC"))
                return;
            // The -1 leaves the choice between model and paper space to store(), which decides by
            // the entity's own flag.
            readEntity(trimmed(p.value), -1, p.line);
        }
    }

    void readObjects()
    {
        while (true) {
            Pair p = m_scan.next();
            if (p.code != 0)
                continue;
            if (is(p.value, "ENDSEC"))
                return;
            if (!is(p.value, "LAYOUT"))
                continue;
            collect();
            QString name;
            int order = 0;
            std::uint64_t record = 0;
            bool inLayout = false;
            for (const Pair &q : m_pairs) {
                if (q.code == 100)
                    inLayout = is(q.value, "AcDbLayout");
                else if (q.code == 1 && inLayout)
                    name = text(q.value);
                else if (q.code == 71 && inLayout)
                    order = int(integer(q));
                else if (q.code == 330 && inLayout)
                    record = hexHandle(q.value);
            }
            // Kept until finish(), where the record handle can be turned into a block.
            m_layouts.push_back({name, order, record});
        }
    }

    // Common properties; returns false for codes it does not know.
    bool common(Entity &e, const Pair &p)
    {
        // Called before the codes of a type are looked at; true means that the pair is used up. A
        // type can therefore not give a meaning of its own to the codes listed here.
        switch (p.code) {
        case 5: e.handle = hexHandle(p.value); return true;
        case 8: e.layer = layer(p.value); return true;
        case 6: {
            const QString name = text(p.value);
            // BYLAYER leaves the entity at its default. Any other name is looked up at once, so
            // the linetype must have been read by then.
            if (name.compare(QLatin1String("BYLAYER"), Qt::CaseInsensitive) != 0)
                e.linetype = m_doc.findLinetype(name);
            return true;
        }
        case 62: e.color = std::int16_t(std::clamp<long long>(integer(p), -256, 257)); return true;
        case 420: e.trueColor = std::int32_t(integer(p) & 0xFFFFFF); return true;
        case 370: e.lineweight = std::int16_t(std::clamp<long long>(integer(p), -3, 211)); return true;
        case 60: if (integer(p) & 1) e.flags |= EntityFlag::Invisible; return true;
        case 67: if (integer(p) == 1) e.flags |= EntityFlag::PaperSpace; return true;
        // A negative z part of the extrusion direction means that the entity's plane is seen from
        // behind. The x and y parts are not looked at.
        case 230: if (number(p) < 0) e.flags |= EntityFlag::MirroredOcs; return true;
        default: return false;
        }
    }

    int layer(std::string_view name)
    {
        name = trimmed(name);
        // Neighbouring entities often share a layer, so the last name is compared before the table
        // is searched. The test of m_lastLayer is for the first call, when the still empty
        // m_lastLayerName would match an empty name.
        if (name == m_lastLayerName && m_lastLayer >= 0)
            return m_lastLayer;
        m_lastLayerName = std::string(name);
        // Entities cycle through few layers: the bytes of a name find its index
        // without decoding it again.
        const auto it = m_layerByBytes.find(m_lastLayerName);
        if (it != m_layerByBytes.end()) {
            m_lastLayer = it->second;
        } else {
            m_lastLayer = m_doc.layerIndex(text(name));
            m_layerByBytes.emplace(m_lastLayerName, m_lastLayer);
        }
        return m_lastLayer;
    }

    static void coord(Entity &e, const Pair &p, int base, int slot)
    {
        // base 10 -> slots slot, slot+1, slot+2 for 10, 20, 30
        const int axis = (p.code - base) / 10;
        // For code 31 with base 11 and slot 3 the axis is (31 - 11) / 10 = 2, so the value goes to
        // v[5].
        e.v[slot + axis] = number(p);
    }

    // Takes the pairs of one entity, fills e and m_pool by type and hands both to store() at the
    // end. INSERT and DIMENSION store themselves because they need the resulting index. The type
    // must be a view into the file or a literal, since collect() replaces m_pairs.
    void readEntity(std::string_view type, int block, long line)
    {
        collect();
        Entity e;
        e.layer = 0;
        // Numbers left by an entity that was not stored must not reach this one.
        m_pool.clear();
        bool keep = true;
        if (type == "LINE" || type == "3DLINE") {
            // The start point lies in v[0] to v[2] and the end point in v[3] to v[5].
            e.type = EntityType::Line;
            for (const Pair &p : m_pairs)
                if (!common(e, p)) {
                    if (p.code == 10 || p.code == 20 || p.code == 30) coord(e, p, 10, 0);
                    else if (p.code == 11 || p.code == 21 || p.code == 31) coord(e, p, 11, 3);
                }
        } else if (type == "POINT") {
            e.type = EntityType::Point;
            for (const Pair &p : m_pairs)
                if (!common(e, p) && (p.code == 10 || p.code == 20 || p.code == 30))
                    coord(e, p, 10, 0);
        } else if (type == "CIRCLE" || type == "ARC") {
            // The centre lies in v[0] to v[2] and the radius in v[3]. The two angles of an arc
            // follow in v[4] and v[5], in degrees as the file has them.
            e.type = type == "ARC" ? EntityType::Arc : EntityType::Circle;
            for (const Pair &p : m_pairs)
                if (!common(e, p)) {
                    if (p.code == 10 || p.code == 20 || p.code == 30) coord(e, p, 10, 0);
                    else if (p.code == 40) e.v[3] = number(p);
                    else if (p.code == 50) e.v[4] = number(p);
                    else if (p.code == 51) e.v[5] = number(p);
                }
        } else if (type == "ELLIPSE") {
            e.type = EntityType::Ellipse;
            // Without codes 40 and 42 the axes are equal and the curve runs to a full turn. The
            // parameters in v[7] and v[8] are radians, unlike the angles of an arc.
            e.v[6] = 1;
            e.v[8] = 2 * M_PI;
            for (const Pair &p : m_pairs)
                if (!common(e, p)) {
                    if (p.code == 10 || p.code == 20 || p.code == 30) coord(e, p, 10, 0);
                    else if (p.code == 11 || p.code == 21 || p.code == 31) coord(e, p, 11, 3);
                    else if (p.code == 40) e.v[6] = number(p);
                    else if (p.code == 41) e.v[7] = number(p);
                    else if (p.code == 42) e.v[8] = number(p);
                }
        } else if (type == "LWPOLYLINE") {
            e.type = EntityType::LwPolyline;
            for (const Pair &p : m_pairs)
                if (!common(e, p)) {
                    switch (p.code) {
                    // Each vertex takes four numbers in the pool: x, y, z and bulge. Code 10 opens
                    // a new one, and the codes after it fill in the vertex opened last; before the
                    // first code 10 they are ignored.
                    case 10: m_pool.insert(m_pool.end(), {number(p), 0, 0, 0}); break;
                    case 20: if (!m_pool.empty()) m_pool[m_pool.size() - 3] = number(p); break;
                    case 42: if (!m_pool.empty()) m_pool.back() = number(p); break;
                    case 38: e.v[0] = number(p); break;
                    case 43: e.v[1] = number(p); break;
                    case 70: if (integer(p) & 1) e.flags |= EntityFlag::Closed; break;
                    default: break;
                    }
                }
            // The elevation (38) holds for the whole polyline and may come at any place among the
            // pairs, so the z values, at positions 2, 6, 10 and so on, are set after the loop.
            for (std::size_t i = 2; i < m_pool.size(); i += 4)
                m_pool[i] = e.v[0];
        } else if (type == "POLYLINE") {
            // The older form of a polyline ends up as the same type and pool layout as LWPOLYLINE.
            // Its head has only flags, elevation and width; the vertices follow as records of
            // their own.
            e.type = EntityType::LwPolyline;
            long long flags = 0;
            for (const Pair &p : m_pairs)
                if (!common(e, p)) {
                    if (p.code == 70) flags = integer(p);
                    else if (p.code == 30) e.v[0] = number(p);
                    else if (p.code == 40) e.v[1] = number(p);
                }
            if (flags & 1)
                e.flags |= EntityFlag::Closed;
            if (flags & 8)
                e.flags |= EntityFlag::Polyline3d;
            // Must come after the loop above, because reading the vertices replaces m_pairs. The
            // numbers are gathered in m_pool for store().
            readVertices(flags);
        } else if (type == "SPLINE") {
            e.type = EntityType::Spline;
            readSpline(e);
        } else if (type == "TEXT" || type == "ATTRIB" || type == "ATTDEF") {
            e.type = type == "TEXT" ? EntityType::Text : type == "ATTRIB" ? EntityType::Attrib : EntityType::AttDef;
            // The width factor is 1 unless code 41 gives another.
            e.v[8] = 1;
            bool embedded = false;
            QString style;
            for (const Pair &p : m_pairs) {
                if (p.code == 101) {
                    embedded = true; // an embedded multi-line text follows; its codes repeat ours
                    continue;
                }
                if (embedded || common(e, p))
                    continue;
                switch (p.code) {
                case 10: case 20: case 30: coord(e, p, 10, 0); break;
                case 11: case 21: case 31: coord(e, p, 11, 3); break;
                case 40: e.v[6] = number(p); break;
                case 50: e.v[7] = number(p); break;
                case 41: e.v[8] = number(p); break;
                case 51: e.v[9] = number(p); break;
                case 72: e.v[10] = double(integer(p)); break;
                // Vertical alignment has code 73 in TEXT but 74 in attributes; both land in v[11],
                // so later code need not tell them apart.
                case 73: if (e.type == EntityType::Text) e.v[11] = double(integer(p)); break;
                case 74: if (e.type != EntityType::Text) e.v[11] = double(integer(p)); break;
                case 1: e.text = m_doc.addString(text(p.value)); break;
                case 2: if (e.type != EntityType::Text) e.tag = m_doc.addString(text(p.value)); break;
                case 7: style = text(p.value); break;
                case 70: if (e.type != EntityType::Text && (integer(p) & 1)) e.flags |= EntityFlag::Invisible; break;
                default: break;
                }
            }
            // Looked up now and not in finish(), so the style table must come before the entities.
            // Without code 7 the entity keeps its default style.
            if (!style.isEmpty())
                e.style = m_doc.findTextStyle(style);
        } else if (type == "MTEXT") {
            e.type = EntityType::MText;
            QString content;
            QString last;
            QString style;
            double dir[2] = {0, 0};
            bool hasDir = false;
            for (const Pair &p : m_pairs)
                if (!common(e, p)) {
                    switch (p.code) {
                    case 10: case 20: case 30: coord(e, p, 10, 0); break;
                    case 11: dir[0] = number(p); hasDir = true; break;
                    case 21: dir[1] = number(p); hasDir = true; break;
                    case 40: e.v[6] = number(p); break;
                    case 41: e.v[8] = number(p); break;
                    case 50: e.v[7] = number(p); break;
                    case 71: e.v[10] = double(integer(p)); break;
                    // Long text is split: the leading pieces come as code 3 and the last one as
                    // code 1. They are joined after the loop.
                    case 3: content += text(p.value); break;
                    case 1: last = text(p.value); break;
                    case 7: style = text(p.value); break;
                    default: break;
                    }
                }
            // The direction vector takes precedence over the angle in code 50, wherever either
            // stands. A vector of (0, 1) gives 90 degrees; a zero vector has no direction and is
            // ignored.
            if (hasDir && (dir[0] != 0 || dir[1] != 0))
                e.v[7] = std::atan2(dir[1], dir[0]) * 180.0 / M_PI;
            e.text = m_doc.addString(content + last);
            if (!style.isEmpty())
                e.style = m_doc.findTextStyle(style);
        } else if (type == "INSERT") {
            e.type = EntityType::Insert;
            // Scale factors default to 1, and so do the column and row counts in v[7] and v[8],
            // which makes a plain insert a grid of one.
            e.v[3] = e.v[4] = e.v[5] = 1;
            e.v[7] = e.v[8] = 1;
            bool attribs = false;
            QString name;
            for (const Pair &p : m_pairs)
                if (!common(e, p)) {
                    switch (p.code) {
                    case 2: name = text(p.value); break;
                    case 10: case 20: case 30: coord(e, p, 10, 0); break;
                    case 41: e.v[3] = number(p); break;
                    case 42: e.v[4] = number(p); break;
                    case 43: e.v[5] = number(p); break;
                    case 50: e.v[6] = number(p); break;
                    // A count of zero or less becomes 1, and 10000 is the most per direction, so a
                    // damaged count cannot ask for an endless grid.
                    case 70: e.v[7] = double(std::clamp<long long>(integer(p), 1, 10000)); break;
                    case 71: e.v[8] = double(std::clamp<long long>(integer(p), 1, 10000)); break;
                    case 44: e.v[9] = number(p); break;
                    case 45: e.v[10] = number(p); break;
                    case 66: attribs = integer(p) != 0; break;
                    default: break;
                    }
                }
            // Stored before its attributes are read, because reading them replaces m_pairs and
            // moves m_lastBlock. The inserted block may be defined later in the file, so its name
            // waits in m_pendingBlocks for finish().
            const int at = store(e, block, line);
            m_pendingBlocks.push_back({at < 0 ? -1 : m_lastBlock, at, name});
            if (attribs)
                readAttribs(block, line);
            return;
        } else if (type == "SOLID" || type == "TRACE" || type == "3DFACE") {
            e.type = type == "3DFACE" ? EntityType::Face3d : EntityType::Solid;
            bool has4 = false;
            for (const Pair &p : m_pairs)
                if (!common(e, p)) {
                    if (p.code >= 10 && p.code <= 33 && p.code % 10 <= 3) {
                        // The last digit of the code is the corner and the tens digit the axis: 32
                        // is corner 2, axis 2, and goes to v[8].
                        const int corner = p.code % 10;
                        const int axis = p.code / 10 - 1;
                        e.v[corner * 3 + axis] = number(p);
                        has4 = has4 || corner == 3;
                    }
                }
            // A triangle repeats its third corner as the fourth, so the entity has four corners
            // either way.
            if (!has4) {
                e.v[9] = e.v[6];
                e.v[10] = e.v[7];
                e.v[11] = e.v[8];
            }
        } else if (type == "HATCH") {
            e.type = EntityType::Hatch;
            readHatch(e);
        } else if (type == "DIMENSION") {
            e.type = EntityType::Dimension;
            QString name;
            for (const Pair &p : m_pairs)
                if (!common(e, p) && p.code == 2)
                    name = text(p.value);
            // The lines and text of a dimension are held in a block that code 2 names, so it is
            // linked in finish() just like an insert.
            const int at = store(e, block, line);
            m_pendingBlocks.push_back({at < 0 ? -1 : m_lastBlock, at, name});
            return;
        } else if (type == "LEADER") {
            e.type = EntityType::Leader;
            std::vector<double> pts;
            bool arrow = true;
            // The dimension style's arrowhead size, unless the leader overrides it
            // (extended data "DSTYLE": 1070 41 followed by the size as 1040).
            double size = dimensionArrowSize();
            // styleData is on inside the DSTYLE list, and expectKey tells whether a key or its
            // value comes next. For 1070 41, 1040 0.25 the first pair sets key to 41 and the
            // second sets size to 0.25. Without the alternation a value that is itself a 1070
            // could pass for a key.
            bool styleData = false, expectKey = true;
            long long key = -1;
            for (const Pair &p : m_pairs) {
                if (p.code >= 1000) {
                    // Extended data: the overrides come as pairs of a 1070 key and its value.
                    if (p.code == 1001) {
                        styleData = false;
                    } else if (p.code == 1002) {
                        expectKey = true;
                    } else if (styleData && !expectKey) {
                        if (key == 41 && p.code == 1040)
                            size = number(p);
                        expectKey = true;
                    } else if (styleData) {
                        key = p.code == 1070 ? integer(p) : -1;
                        expectKey = false;
                    } else if (p.code == 1000) {
                        styleData = trimmed(p.value) == "DSTYLE";
                    }
                    continue;
                }
                if (common(e, p))
                    continue;
                if (p.code == 10) pts.insert(pts.end(), {number(p), 0, 0});
                else if (p.code == 20 && !pts.empty()) pts[pts.size() - 2] = number(p);
                else if (p.code == 71) arrow = integer(p) != 0;
            }
            appendLoop(pts);
            // A point takes three numbers, so fewer than six means less than two points and no
            // direction for an arrowhead; a size of 0 stands for none.
            e.v[3] = arrow && pts.size() >= 6 ? size : 0;
            e.v[4] = 1;
        } else if (type == "MULTILEADER" || type == "MLEADER") {
            e.type = EntityType::Leader;
            readMultiLeader(e);
        } else if (type == "IMAGE" || type == "WIPEOUT") {
            e.type = EntityType::Image;
            for (const Pair &p : m_pairs)
                if (!common(e, p)) {
                    switch (p.code) {
                    case 10: case 20: case 30: coord(e, p, 10, 0); break;
                    case 11: case 21: case 31: coord(e, p, 11, 3); break;
                    case 12: case 22: case 32: coord(e, p, 12, 6); break;
                    case 13: e.v[9] = number(p); break;
                    case 23: e.v[10] = number(p); break;
                    default: break;
                    }
                }
            // Counted as skipped and not stored; the return also passes by the store() call below.
            if (type == "WIPEOUT") {
                ++m_doc.skipped[QStringLiteral("WIPEOUT")];
                return;
            }
        } else if (type == "VIEWPORT") {
            e.type = EntityType::Viewport;
            int id = 0;
            for (const Pair &p : m_pairs)
                if (!common(e, p)) {
                    switch (p.code) {
                    case 10: case 20: case 30: coord(e, p, 10, 0); break;
                    case 40: e.v[3] = number(p); break;
                    case 41: e.v[4] = number(p); break;
                    case 12: e.v[5] = number(p); break;
                    case 22: e.v[6] = number(p); break;
                    case 45: e.v[8] = number(p); break;
                    case 69: id = int(integer(p)); break;
                    default: break;
                    }
                }
            if (id == 1)
                return; // the paper sheet's own viewport, not drawn
        } else if (type == "SEQEND") {
            return;
        } else {
            keep = false;
            // The pairs are already consumed by collect(), so an unknown type costs nothing but
            // its entry in the skipped list.
            ++m_doc.skipped[text(type)];
        }
        if (keep)
            store(e, block, line);
    }

    // Puts the entity into its block; returns its index there.
    int store(Entity &e, int block, long)
    {
        // Entities inside a block definition come with an index. For the others the paper space
        // flag that common() may have set decides, so e must be complete by now.
        if (block < 0)
            block = (e.flags & EntityFlag::PaperSpace) ? m_doc.paperSpace() : m_doc.modelSpace();
        Block &b = m_doc.blocks[std::size_t(block)];
        if (!m_pool.empty()) {
            // The entity refers to its numbers by start and count. If the block's pool holds 12
            // numbers, a polyline of four vertices gets poolBegin 12 and poolCount 16.
            e.poolBegin = std::uint32_t(b.pool.size());
            e.poolCount = std::uint32_t(m_pool.size());
            b.pool.insert(b.pool.end(), m_pool.begin(), m_pool.end());
            m_pool.clear();
        }
        b.entities.push_back(e);
        // When block came in as -1, this is how the caller learns which one was taken.
        m_lastBlock = block;
        return int(b.entities.size()) - 1;
    }

    void appendLoop(const std::vector<double> &xyb)
    {
        const std::size_t n = xyb.size() / 3;
        // The number of points goes in front, so several loops can lie one after the other in the
        // pool. A triangle takes ten numbers: a 3, then three times x, y and bulge.
        m_pool.push_back(double(n));
        m_pool.insert(m_pool.end(), xyb.begin(), xyb.begin() + std::ptrdiff_t(n * 3));
    }

    void readVertices(long long polyFlags)
    {
        const bool mesh = polyFlags & (16 | 64);
        while (true) {
            Pair p = m_scan.next();
            if (p.code != 0)
                throw ReadError{ReadError::BadStructure, p.line};
            if (is(p.value, "SEQEND")) {
                collect();
                return;
            }
            if (!is(p.value, "VERTEX")) {
                // The record belongs to whoever called readEntity(), so it goes back unread.
                m_scan.pushBack();
                return; // a writer that forgot SEQEND
            }
            collect();
            double x = 0, y = 0, z = 0, bulge = 0;
            long long flags = 0;
            for (const Pair &q : m_pairs) {
                switch (q.code) {
                case 10: x = number(q); break;
                case 20: y = number(q); break;
                case 30: z = number(q); break;
                case 42: bulge = number(q); break;
                case 70: flags = integer(q); break;
                default: break;
                }
            }
            // Spline frame points and polyface index records are not outline vertices.
            if ((flags & 16) || (mesh && (flags & 128) && !(flags & 64)))
                continue;
            // The same four numbers per vertex as LWPOLYLINE, except that each vertex here brings
            // its own z.
            m_pool.insert(m_pool.end(), {x, y, z, bulge});
        }
    }

    void readAttribs(int block, long line)
    {
        while (true) {
            Pair p = m_scan.next();
            if (p.code != 0)
                throw ReadError{ReadError::BadStructure, p.line};
            if (is(p.value, "SEQEND")) {
                collect();
                return;
            }
            if (!is(p.value, "ATTRIB")) {
                m_scan.pushBack();
                return;
            }
            // Every attribute is stored as an entity of its own. With block at -1 its own paper
            // space flag picks the space, not that of the insert.
            readEntity("ATTRIB", block, line);
        }
    }

    void readSpline(Entity &e)
    {
        // Knots, weights and points can be mixed in the pairs, so each kind is gathered apart and
        // joined in a fixed order at the end.
        std::vector<double> knots, ctrl, fit, weights;
        for (const Pair &p : m_pairs)
            if (!common(e, p)) {
                switch (p.code) {
                case 70: if (integer(p) & 1) e.flags |= EntityFlag::Closed; break;
                case 71: e.v[0] = double(std::clamp<long long>(integer(p), 1, 25)); break;
                case 40: knots.push_back(number(p)); break;
                case 41: weights.push_back(number(p)); break;
                // A control point is x, y, z and weight, the weight starting at 1. Codes 20 and 30
                // fill the point opened last.
                case 10: ctrl.insert(ctrl.end(), {number(p), 0, 0, 1}); break;
                case 20: if (!ctrl.empty()) ctrl[ctrl.size() - 3] = number(p); break;
                case 30: if (!ctrl.empty()) ctrl[ctrl.size() - 2] = number(p); break;
                case 11: fit.insert(fit.end(), {number(p), 0, 0}); break;
                case 21: if (!fit.empty()) fit[fit.size() - 2] = number(p); break;
                case 31: if (!fit.empty()) fit.back() = number(p); break;
                default: break;
                }
            }
        // The bound on both lists matters: surplus weights are ignored, and points without one
        // keep 1.
        for (std::size_t i = 0; i < weights.size() && i * 4 + 3 < ctrl.size(); ++i)
            ctrl[i * 4 + 3] = weights[i];
        e.v[1] = double(knots.size());
        e.v[2] = double(ctrl.size() / 4);
        e.v[3] = double(fit.size() / 3);
        // The pool holds the knots, then four numbers per control point, then three per fit point;
        // v[1] to v[3] hold the counts. With 8 knots and 4 control points the fit points start at
        // 8 + 16 = 24.
        m_pool = knots;
        m_pool.insert(m_pool.end(), ctrl.begin(), ctrl.end());
        m_pool.insert(m_pool.end(), fit.begin(), fit.end());
    }

    // Hatch boundaries become closed loops of x, y, bulge; elliptic and
    // spline edges are flattened here.
    void readHatch(Entity &e)
    {
        // One index runs through all the pairs, because the same code means different things in
        // the head, in a loop and in each kind of edge.
        std::size_t i = 0;
        const std::size_t n = m_pairs.size();
        // Takes the pair at i only if it has the wanted code. Otherwise i stays put and the
        // fallback is returned, so an optional pair can be missing without upsetting those after
        // it.
        auto num = [&](int code, double fallback = 0) {
            if (i < n && m_pairs[i].code == code)
                return number(m_pairs[i++]);
            return fallback;
        };
        // Header part up to the loop count.
        long long loops = 0;
        for (; i < n; ++i) {
            const Pair &p = m_pairs[i];
            if (common(e, p))
                continue;
            if (p.code == 70 && integer(p) == 1)
                e.flags |= EntityFlag::SolidFill;
            if (p.code == 2)
                e.text = m_doc.addString(text(p.value)); // the pattern name, written back as it came
            if (p.code == 91) {
                loops = integer(p);
                ++i;
                break;
            }
        }
        std::vector<double> pts;
        // The test of i ends the loop when the file announces more boundaries than it has.
        for (long long loop = 0; loop < loops && i < n; ++loop) {
            // Skips whatever remains of the loop before, such as its list of source objects, up to
            // the next boundary type.
            while (i < n && m_pairs[i].code != 92)
                ++i;
            if (i >= n)
                break;
            const long long type = integer(m_pairs[i++]);
            pts.clear();
            // Bit 2 marks a boundary given as one polyline; without it the boundary is a list of
            // separate edges.
            if (type & 2) {
                bool bulges = false;
                long long count = 0;
                while (i < n && m_pairs[i].code != 10) {
                    if (m_pairs[i].code == 72) bulges = integer(m_pairs[i]) != 0;
                    if (m_pairs[i].code == 93) count = integer(m_pairs[i]);
                    ++i;
                }
                for (long long v = 0; v < count && i < n && m_pairs[i].code == 10; ++v) {
                    // Separate declarators are evaluated from left to right, which num() needs as
                    // it moves i. Calls written straight into an argument list would have no fixed
                    // order.
                    const double x = num(10), y = num(20);
                    const double b = bulges ? num(42) : 0;
                    pts.insert(pts.end(), {x, y, b});
                }
            } else {
                long long edges = 0;
                if (i < n && m_pairs[i].code == 93)
                    edges = integer(m_pairs[i++]);
                for (long long ed = 0; ed < edges && i < n; ++ed) {
                    if (m_pairs[i].code != 72)
                        break;
                    const long long kind = integer(m_pairs[i++]);
                    if (kind == 1) {
                        const double x1 = num(10), y1 = num(20), x2 = num(11), y2 = num(21);
                        // Both ends are stored, so a corner shared by two line edges appears twice
                        // in the loop.
                        pts.insert(pts.end(), {x1, y1, 0, x2, y2, 0});
                    } else if (kind == 2) {
                        const double cx = num(10), cy = num(20), r = num(40);
                        double a0 = num(50), a1 = num(51);
                        const bool ccw = i < n && m_pairs[i].code == 73 ? integer(m_pairs[i++]) != 0 : true;
                        // Angles of a clockwise edge are measured the other way round, so both
                        // change sign: 0 to 90 becomes 0 to -90, and arcPoints() gets a negative
                        // sweep.
                        if (!ccw) {
                            a0 = -a0;
                            a1 = -a1;
                        }
                        arcPoints(pts, cx, cy, r, r, 0, a0 * M_PI / 180, a1 * M_PI / 180, ccw);
                    } else if (kind == 3) {
                        // The point (mx, my) is the end of the major axis seen from the centre, so
                        // it gives both the length and the rotation; ratio is the minor axis as a
                        // part of it.
                        const double cx = num(10), cy = num(20), mx = num(11), my = num(21), ratio = num(40, 1);
                        double a0 = num(50), a1 = num(51);
                        const bool ccw = i < n && m_pairs[i].code == 73 ? integer(m_pairs[i++]) != 0 : true;
                        if (!ccw) {
                            a0 = -a0;
                            a1 = -a1;
                        }
                        const double major = std::hypot(mx, my);
                        arcPoints(pts, cx, cy, major, major * ratio, std::atan2(my, mx), a0 * M_PI / 180,
                                  a1 * M_PI / 180, ccw);
                    } else if (kind == 4) {
                        // Spline edge: the control polygon is close enough for an outline.
                        while (i < n && m_pairs[i].code != 72 && m_pairs[i].code != 97 && m_pairs[i].code != 92) {
                            if (m_pairs[i].code == 10) {
                                const double x = number(m_pairs[i]);
                                const double y = i + 1 < n && m_pairs[i + 1].code == 20 ? number(m_pairs[i + 1]) : 0;
                                pts.insert(pts.end(), {x, y, 0});
                            }
                            ++i;
                        }
                    }
                }
            }
            // An edge list or polyline without points is stored too, as a loop with count 0.
            appendLoop(pts);
        }
        if (!m_pool.empty() || loops > 0)
            e.v[0] = double(loops);
    }

    static void arcPoints(std::vector<double> &pts, double cx, double cy, double rx, double ry, double rot,
                          double a0, double a1, bool ccw)
    {
        // The sweep is brought to the sign that the direction asks for. Counterclockwise from 350
        // to 10 degrees it starts at -340 and becomes 20. Equal angles give a full turn, not an
        // empty arc.
        double sweep = a1 - a0;
        if (ccw) {
            while (sweep <= 0) sweep += 2 * M_PI;
        } else {
            while (sweep >= 0) sweep -= 2 * M_PI;
        }
        if (std::fabs(sweep) > 2 * M_PI)
            sweep = std::copysign(2 * M_PI, sweep);
        // A full turn has 64 steps and a quarter 16, with at least 4 for short arcs. Both ends are
        // included, so there is one point more than steps.
        const int steps = std::max(4, int(std::fabs(sweep) / (2 * M_PI) * 64));
        const double c = std::cos(rot), s = std::sin(rot);
        for (int k = 0; k <= steps; ++k) {
            // The point is computed in the ellipse's own axes, then turned by rot and moved to the
            // centre. The bulge of 0 makes the piece to the next point straight.
            const double a = a0 + sweep * k / steps;
            const double x = rx * std::cos(a), y = ry * std::sin(a);
            pts.insert(pts.end(), {cx + x * c - y * s, cy + x * s + y * c, 0});
        }
    }

    // The drawing's arrowhead size for dimensions and leaders ($DIMASZ times $DIMSCALE).
    double dimensionArrowSize() const
    {
        bool ok = false;
        double size = m_doc.headerValue(QStringLiteral("DIMASZ")).toDouble(&ok);
        // Written as a negation so that NaN is refused along with zero and negative sizes. A
        // drawing scale that is missing or not positive is left out below: 2.5 with a scale of 10
        // gives 25, with a scale of 0 it stays 2.5.
        if (!ok || !(size > 0))
            size = 0.18;
        const double scale = m_doc.headerValue(QStringLiteral("DIMSCALE")).toDouble(&ok);
        return ok && scale > 0 ? size * scale : size;
    }

    // A multileader keeps its lines as loops (open) and its text like an MTEXT.
    void readMultiLeader(Entity &e)
    {
        std::vector<double> line;
        // These two flags tell which part of the nested data the pairs belong to; code 10, for
        // one, is a vertex inside a line but the landing point inside a leader.
        bool inLine = false, inLeader = false;
        double last[2] = {0, 0};
        double dog[2] = {0, 0};
        double dogLength = 0;
        bool hasLast = false;
        std::vector<std::vector<double>> lines;
        QString content;
        // The -1 means that no size has been read yet. The first code 140 wins, and without one
        // the drawing's dimension size is used.
        double arrowSize = -1;
        int arrowLines = 0;
        for (const Pair &p : m_pairs) {
            if (common(e, p))
                continue;
            if (p.code == 302 || p.code == 303 || p.code == 304) {
                const std::string_view v = trimmed(p.value);
                if (v == "LEADER{") {
                    inLeader = true;
                    hasLast = false;
                    dogLength = 0;
                } else if (v == "LEADER_LINE{") {
                    inLine = true;
                    line.clear();
                } else if (p.code == 304 && !inLine && !inLeader) {
                    content = text(p.value);
                }
                continue;
            }
            if (p.code == 305 || p.code == 301) {
                if (inLine) {
                    // The landing point is given once for the leader, ahead of its lines, and is
                    // added here as the last point of each line.
                    if (hasLast)
                        line.insert(line.end(), {last[0], last[1], 0});
                    lines.push_back(line);
                    ++arrowLines;
                    inLine = false;
                } else if (inLeader) {
                    if (hasLast && dogLength != 0)
                        lines.push_back({last[0], last[1], 0, last[0] + dog[0] * dogLength,
                                         last[1] + dog[1] * dogLength, 0});
                    inLeader = false;
                }
                continue;
            }
            if (inLine) {
                if (p.code == 10) line.insert(line.end(), {number(p), 0, 0});
                else if (p.code == 20 && !line.empty()) line[line.size() - 2] = number(p);
            } else if (inLeader) {
                if (p.code == 10) { last[0] = number(p); hasLast = true; }
                else if (p.code == 20) last[1] = number(p);
                else if (p.code == 11) dog[0] = number(p);
                else if (p.code == 21) dog[1] = number(p);
                else if (p.code == 40) dogLength = number(p);
            } else {
                if (p.code == 12) e.v[0] = number(p);
                else if (p.code == 22) e.v[1] = number(p);
                else if (p.code == 41) e.v[6] = number(p);
                else if (p.code == 140 && arrowSize < 0) arrowSize = number(p);
            }
        }
        // The leader lines come first, each from its arrowhead; the landing lines after them.
        e.v[3] = arrowSize >= 0 ? arrowSize : dimensionArrowSize();
        // Tells how many loops at the start of the pool begin with an arrowhead; the landing lines
        // after them have none.
        e.v[4] = double(arrowLines);
        for (const auto &l : lines)
            appendLoop(l);
        if (!content.isEmpty())
            e.text = m_doc.addString(content);
    }

    // Resolves what could point forward in the file: linetypes of layers, blocks of inserts and
    // dimensions, and the blocks behind the layouts. It needs all sections to be read, which is
    // why run() calls it last.
    void finish()
    {
        m_doc.ensureSpaces();
        for (const auto &[layerIndex, name] : m_layerLinetypes)
            if (layerIndex < int(m_doc.layers.size()))
                m_doc.layers[std::size_t(layerIndex)].linetype = m_doc.findLinetype(name);
        for (const Pending &p : m_pendingBlocks) {
            if (p.block < 0 || p.index < 0)
                continue;
            // Block and entity are found again by index. That holds because nothing has been
            // removed or reordered since store() returned it.
            m_doc.blocks[std::size_t(p.block)].entities[std::size_t(p.index)].block = m_doc.findBlock(p.name);
        }
        // Layouts: model first, then paper space tabs in their order.
        std::sort(m_layouts.begin(), m_layouts.end(), [](const auto &a, const auto &b) { return a.order < b.order; });
        m_doc.layouts.clear();
        m_doc.layouts.push_back(Layout{QStringLiteral("Model"), m_doc.modelSpace(), 0});
        for (const auto &l : m_layouts) {
            // The model layout was put in by hand above, so the file's own entry for it would be a
            // second one.
            if (l.name.compare(QLatin1String("Model"), Qt::CaseInsensitive) == 0)
                continue;
            // Two ways lead to the block: the name that the block record table gives for the
            // handle, or else a block whose own head named the same record. A record of 0 matches
            // nothing in the second search.
            int block = -1;
            const auto rec = m_recordNames.find(l.record);
            if (rec != m_recordNames.end())
                block = m_doc.findBlock(rec->second);
            if (block < 0)
                for (int b = 0; b < int(m_doc.blocks.size()); ++b)
                    if (m_doc.blocks[std::size_t(b)].recordHandle == l.record && l.record != 0)
                        block = b;
            // A layout without a block, or one that leads to model space, gets no tab.
            if (block < 0 || block == m_doc.modelSpace())
                continue;
            m_doc.layouts.push_back(Layout{l.name, block, l.order});
        }
        m_doc.ensureSpaces();
        // Entities without a handle (old files) get one now.
        for (Block &b : m_doc.blocks)
            for (Entity &e : b.entities)
                if (e.handle == 0)
                    e.handle = m_doc.newHandle();
        m_doc.touch();
    }

    // An entity whose block name is still to be looked up. Indices are kept because the lists go
    // on growing, which can move their elements.
    struct Pending
    {
        int block;
        int index;
        QString name;
    };
    struct LayoutEntry
    {
        QString name;
        int order;
        std::uint64_t record;
    };

    Scanner m_scan;
    Document &m_doc;
    // The pairs of the record being read, valid until the next collect().
    std::vector<Pair> m_pairs;
    // Numbers of the entity being read, on their way to the block's pool; store() empties it.
    std::vector<double> m_pool;
    std::vector<Pending> m_pendingBlocks;
    std::vector<std::pair<int, QString>> m_layerLinetypes;
    std::vector<LayoutEntry> m_layouts;
    std::unordered_map<std::uint64_t, QString> m_recordNames;
    std::string m_lastLayerName;
    // Keyed by the undecoded bytes, so a hit saves both the decoding and the search by name.
    std::unordered_map<std::string, int> m_layerByBytes;
    int m_lastLayer = -1;
    int m_lastBlock = -1;
    QString m_codepage;
    bool m_utf8 = false;
};

} // namespace

bool looksLikeDxf(const QByteArray &head)
{
    const QByteArray h = head.left(4096);
    // The second test lets through a file that has no section at all, just a code 0 and EOF, which
    // Reader::run() accepts too.
    return h.contains("SECTION") || (h.trimmed().startsWith("0") && h.contains("EOF"));
}

// Does not throw for faults in the file: they come back as ok being false with a message. What was
// read before the fault is still in the document, so a caller should use it only when ok is true.
ReadResult readDxf(const QByteArray &bytes, Document &document, const QString &fileName)
{
    ReadResult result;
    const QString name = fileName.isEmpty() ? QStringLiteral("(ohne Namen)") : fileName;
    // The binary form starts with this text and has no lines, so it is named here and not reported
    // as a damaged file.
    if (bytes.startsWith("AutoCAD Binary DXF")) {
        result.error = QStringLiteral("Die Zeichnung %1 ist eine binäre DXF-Datei; gelesen werden nur DXF-Textdateien.").arg(name);
        return result;
    }
    try {
        Reader reader(std::string_view(bytes.constData(), std::size_t(bytes.size())), document);
        reader.run();
        result.ok = true;
    } catch (const ReadError &e) {
        switch (e.kind) {
        case ReadError::Truncated:
            result.error = QStringLiteral("Die Zeichnung %1 ist unvollständig: sie endet mitten im Inhalt (Zeile %2).")
                               .arg(name).arg(e.line);
            break;
        case ReadError::BadCode:
            result.error = QStringLiteral("Die Zeichnung %1 ist beschädigt: Zeile %2 enthält keinen gültigen Gruppencode.")
                               .arg(name).arg(e.line);
            break;
        case ReadError::BadNumber:
            result.error = QStringLiteral("Die Zeichnung %1 ist beschädigt: Zeile %2 enthält keine gültige Zahl.")
                               .arg(name).arg(e.line);
            break;
        case ReadError::BadStructure:
            result.error = QStringLiteral("Die Zeichnung %1 ist beschädigt: Zeile %2 passt nicht in den Aufbau einer DXF-Datei.")
                               .arg(name).arg(e.line);
            break;
        }
    } catch (const std::bad_alloc &) {
        result.error = QStringLiteral("Die Zeichnung %1 ist zu groß für den verfügbaren Speicher.").arg(name);
    }
    return result;
}

ReadResult readDxfFile(const QString &path, Document &document)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ReadResult r;
        r.error = QStringLiteral("Die Zeichnung %1 kann nicht gelesen werden: %2").arg(path, f.errorString());
        return r;
    }
    // Mapping avoids a copy of large files; the bytes stay valid while f is open.
    const qint64 size = f.size();
    // An empty file or one that cannot be mapped goes to readAll() below, and readDxf() then
    // reports what is wrong with the content.
    if (uchar *map = size > 0 ? f.map(0, size) : nullptr) {
#ifdef MADV_POPULATE_READ
        // Every byte is read: setting up the whole mapping in one call spares a
        // page fault every few pages. Older kernels refuse it; that only costs the faults.
        ::madvise(map, std::size_t(size), MADV_POPULATE_READ);
#endif
        // fromRawData() makes no copy, so the view is good only until unmap(). The document keeps
        // decoded strings and numbers and nothing that points into the mapping.
        const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char *>(map), qsizetype(size));
        ReadResult r = readDxf(view, document, path);
        f.unmap(map);
        return r;
    }
    return readDxf(f.readAll(), document, path);
}

} // namespace zk::drawing
