/*
 * Turns the RTF of a memo into the content of a QTextDocument. Reader::run() splits the input into
 * tokens and passes them to controlWord(), controlSymbol(), text() and hexByte(), which act
 * according to the destination of the innermost group. Shown text gathers as runs of equal format
 * in m_runs, and endParagraph() moves them into the document as one block, adding it to a list
 * where needed. Character formats belong to the group stack and return to their old state at a
 * closing brace, while paragraph formats are shared by all groups. The functions at the end choose
 * between RTF and plain text and handle the limits on length and time.
 */
#include "platform/rtf/Rtf.h"

#include "platform/text/Encoding.h"
#include "platform/text/German.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace zk::rtf {

namespace {

// Where the tokens of a group go. Nested groups inherit it, so one skipped group hides everything
// inside it.
enum class Dest {
    Text,        // shown text
    Skip,        // ignored (with everything inside)
    FontTable,
    ColorTable,
    ListTable,
    ListOverrides,
    ParagraphNumbering, // {\*\pn ...}: the bullet or numbering of a paragraph
};

// RTF lists have nine levels (0 to 8); a larger number is taken as the last.
constexpr int kMaxListLevel = 8;

enum class ListKind { None, Bullet, Decimal, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman };

// The character format in force. It is part of Group, so a closing brace restores the outer
// values; the comparison serves the format cache in currentCharFormat(). 24 half-points are 12 pt,
// the RTF default.
struct CharState
{
    friend bool operator==(const CharState &, const CharState &) = default;
    int font = -1; // -1: the default font (\deff)
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int foreground = 0; // colour table index; 0 is "auto"
    int background = 0;
};

// The paragraph format in force. Reader holds a single one outside the group stack, so it survives
// closing braces and lasts until \pard resets it. Measures are in twips, 1/1440 inch.
struct ParState
{
    Qt::Alignment alignment = Qt::AlignLeft;
    int leftTwips = 0;
    int rightTwips = 0;
    int firstTwips = 0;
    int beforeTwips = 0;
    int afterTwips = 0;
    ListKind list = ListKind::None;
    int listOverride = 0; // \lsN
    int listLevel = 0;    // \ilvlN or \pnlvlN
};

struct Group
{
    Dest dest = Dest::Text;
    CharState ch;
    int uc = 1;
    bool firstToken = true; // no token read in this group yet
    bool ignorable = false; // "\*" seen as the group's first token
};

struct FontDef
{
    QString name;
    int charset = 0;
};

// A stretch of text with one format; neighbouring pieces of equal format are joined in
// appendText().
struct Run
{
    QString text;
    QTextCharFormat format;
};

struct ListDef
{
    qint64 id = 0;
    QList<int> levelNfc; // number format per level: 23 bullet, 0 decimal, ...
};

// Maps the number format of a list level. Unknown formats are shown as decimal numbers, so the
// paragraph still appears as a numbered item.
ListKind kindOfNfc(int nfc)
{
    switch (nfc) {
    case 0: return ListKind::Decimal;
    case 1: return ListKind::UpperRoman;
    case 2: return ListKind::LowerRoman;
    case 3: return ListKind::UpperAlpha;
    case 4: return ListKind::LowerAlpha;
    case 23: return ListKind::Bullet;
    case 255: return ListKind::None;
    default: return ListKind::Decimal;
    }
}

QTextListFormat::Style listStyle(ListKind kind)
{
    switch (kind) {
    case ListKind::Decimal: return QTextListFormat::ListDecimal;
    case ListKind::LowerAlpha: return QTextListFormat::ListLowerAlpha;
    case ListKind::UpperAlpha: return QTextListFormat::ListUpperAlpha;
    case ListKind::LowerRoman: return QTextListFormat::ListLowerRoman;
    case ListKind::UpperRoman: return QTextListFormat::ListUpperRoman;
    default: return QTextListFormat::ListDisc;
    }
}

// Code pages of the \fcharset numbers the program meets.
int codePageOfCharset(int charset, int ansiCodePage)
{
    // The result 0 is not a code page but tells decodeBytes() to take the bytes as Latin-1.
    // Charsets that are not listed use the document's own code page.
    switch (charset) {
    case 0: return ansiCodePage;
    case 1: return ansiCodePage; // default charset
    case 2: return 0;            // symbol: bytes are shown as Latin-1
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return ansiCodePage;
    }
}

// Decodes a whole run of bytes at once, which the East Asian code pages need because one character
// may take two bytes. If Qt has no codec of that name, the bytes are read as Windows-1252, so some
// text is still shown.
QString decodeBytes(const QByteArray &bytes, int codePage)
{
    if (codePage == 1252)
        return zk::text::decodeWindows1252(bytes);
    if (codePage == 0)
        return QString::fromLatin1(bytes);
    QByteArray name = codePage == 10000 ? QByteArrayLiteral("macintosh")
                                        : QByteArray("windows-") + QByteArray::number(codePage);
    // These code pages are known to Qt under names other than "windows-" and the number.
    if (codePage == 932)
        name = "Shift_JIS";
    else if (codePage == 936)
        name = "GBK";
    else if (codePage == 949)
        name = "EUC-KR";
    else if (codePage == 950)
        name = "Big5";
    else if (codePage == 874)
        name = "TIS-620";
    if (QTextCodec *codec = QTextCodec::codecForName(name))
        return codec->toUnicode(bytes);
    return zk::text::decodeWindows1252(bytes);
}

// Qt marks every item of a list for layout each time one is added, so a list of
// n paragraphs costs n squared; a longer run of list paragraphs goes on in a new
// list of the same look after this many items, which keeps reading linear.
// Bullets look the same whatever list they are in; a numbered list restarts its
// numbers there, so it gets a larger share.
constexpr int kBulletChunk = 32;
constexpr int kNumberedChunk = 100;

// Reads one RTF text into one document; the object is used for a single run(). The time budget
// starts with the constructor.
class Reader
{
public:
    Reader(QStringView rtf, QTextDocument *doc, qsizetype textLimit)
        : m_in(rtf)
        , m_doc(doc)
        , m_cursor(doc)
        , m_textLimit(textLimit)
        , m_deadline(RtfTimeBudgetMs)
    {
    }

    void run();
    bool overBudget() const { return m_overBudget; }

private:
    // tokens
    void controlWord(const QString &word, bool hasParam, int param);
    void controlSymbol(QChar c);
    void text(QChar c);
    void hexByte(uchar b);
    void flushBytes();
    void openGroup();
    void closeGroup();

    // destinations
    void destinationWord(const QString &word, bool hasParam, int param, bool first);
    bool skipFallback();

    // output
    void appendText(const QString &s);
    void endParagraph();
    QTextCharFormat currentCharFormat() const;
    QTextBlockFormat currentBlockFormat() const;
    ListKind currentListKind() const;

    // The innermost group. run() pushes a base group before the first token and closeGroup()
    // leaves it in place, so the list is not empty while reading. The reference becomes invalid
    // when openGroup() or closeGroup() changes the list.
    Group &g() { return m_groups.last(); }
    const Group &g() const { return m_groups.last(); }
    int codePage() const;

    QStringView m_in;
    QTextDocument *m_doc;
    QTextCursor m_cursor;
    QList<Group> m_groups;
    ParState m_par;
    int m_ansiCodePage = 1252;
    int m_defaultFont = 0;
    QHash<int, FontDef> m_fonts;
    int m_fontTableCurrent = -1;
    QString m_fontName;
    QList<QColor> m_colors; // index 0 is "auto" (invalid)
    int m_red = -1, m_green = -1, m_blue = -1;
    QList<ListDef> m_lists;
    QHash<int, qint64> m_overrides; // \ls number -> list id
    qint64 m_overrideListId = 0;
    // Collected until another token arrives, so that both bytes of a double-byte character are
    // decoded together. They must be flushed before the font or the group changes, as both decide
    // the code page.
    QByteArray m_bytes; // pending \'xx bytes of the text
    int m_skip = 0;     // fallback characters still to skip after \u
    QList<Run> m_runs;  // the paragraph being read
    mutable CharState m_cachedState;
    mutable QTextCharFormat m_cachedFormat;
    mutable bool m_cacheValid = false;
    bool m_firstBlock = true;
    // The list the previous paragraph belonged to, or null when that paragraph was none; the three
    // values after it tell whether the next paragraph may join it.
    QTextList *m_list = nullptr;
    ListKind m_listKind = ListKind::None;
    int m_listLevel = -1;
    int m_listItems = 0;
    qsizetype m_textLimit = -1; // stop once this much text is in the document
    // Grows in endParagraph(), thus counts finished paragraphs and not the text waiting in m_runs.
    qsizetype m_textRead = 0;
    QDeadlineTimer m_deadline;
    bool m_overBudget = false;
};

int Reader::codePage() const
{
    // Without an explicit font the default font counts; a font missing from the table falls back
    // to the document's code page.
    const int font = g().ch.font >= 0 ? g().ch.font : m_defaultFont;
    const auto it = m_fonts.constFind(font);
    if (it == m_fonts.cend())
        return m_ansiCodePage;
    return codePageOfCharset(it->charset, m_ansiCodePage);
}

// The token loop. It ends at the brace that closes the document, at the end of the input, at the
// text limit or when the time is up. Anything after the closing brace is ignored, and input that
// breaks off early still gives the text read so far.
void Reader::run()
{
    m_doc->clear();
    m_cursor = QTextCursor(m_doc);
    m_groups << Group{};
    const qsizetype n = m_in.size();
    qsizetype i = 0;
    int depth = 0;
    int sinceCheck = 0;
    while (i < n) {
        // The clock is asked once in 4096 tokens, since asking for each character would cost more
        // than reading it. On expiry the unfinished paragraph is dropped and the finished ones
        // stay in the document.
        if (++sinceCheck == 4096) {
            sinceCheck = 0;
            if (m_deadline.hasExpired()) {
                m_overBudget = true;
                return;
            }
        }
        // As the count grows by whole paragraphs, reading stops at a paragraph's end: with a limit
        // of 80 and a first paragraph of 200 characters, all 200 are kept. A negative limit means
        // no limit.
        if (m_textLimit >= 0 && m_textRead >= m_textLimit)
            return;
        const QChar c = m_in[i];
        if (c == u'{') {
            flushBytes();
            m_skip = 0;
            openGroup();
            ++depth;
            ++i;
        } else if (c == u'}') {
            flushBytes();
            m_skip = 0;
            closeGroup();
            ++i;
            if (--depth <= 0)
                break; // the end of the document
        } else if (c == u'\\') {
            ++i;
            if (i >= n)
                break;
            const QChar d = m_in[i];
            if (d.isLetter() && d.unicode() < 128) {
                const qsizetype start = i;
                while (i < n && m_in[i].unicode() < 128 && m_in[i].isLetter())
                    ++i;
                const QString word = m_in.sliced(start, i - start).toString();
                bool hasParam = false;
                qint64 param = 0;
                bool negative = false;
                // A minus belongs to the parameter when a digit follows. Otherwise it ends the
                // word and is read as text.
                if (i < n && m_in[i] == u'-' && i + 1 < n && m_in[i + 1].isDigit()) {
                    negative = true;
                    ++i;
                }
                while (i < n && m_in[i].unicode() < 128 && m_in[i].isDigit()) {
                    hasParam = true;
                    // Stops collecting at nine digits, so the value stays below 10^9 and fits an
                    // int; further digits are consumed but not counted. 1234567890 is read as
                    // 123456789.
                    if (param < 100000000)
                        param = param * 10 + (m_in[i].unicode() - u'0');
                    ++i;
                }
                if (negative)
                    param = -param;
                if (i < n && m_in[i] == u' ')
                    ++i; // the blank that ends a control word belongs to it
                // Handled here and not in controlWord() because the data may contain braces and
                // backslashes, which would upset the group count. qMin keeps the position within
                // the input.
                if (word == u"bin" && hasParam) {
                    // Binary data: skipped unread.
                    i = qMin(n, i + qMax<qint64>(0, param));
                    g().firstToken = false;
                    continue;
                }
                flushBytes();
                controlWord(word, hasParam, int(param));
            } else if (d == u'\'') {
                // Two hex digits must follow the quote; input that ends sooner ends the reading.
                if (i + 2 >= n)
                    break;
                bool ok = false;
                // "\'e4" gives 0xE4, which is "ä" in Windows-1252. With invalid digits the escape
                // is passed over without output. No flush happens here, so successive bytes gather
                // in m_bytes.
                const uint b = m_in.sliced(i + 1, 2).toString().toUInt(&ok, 16);
                i += 3;
                if (ok)
                    hexByte(uchar(b));
                g().firstToken = false;
            } else {
                flushBytes();
                ++i;
                controlSymbol(d);
            }
        } else if (c == u'\r' || c == u'\n') {
            // Line ends in the source just wrap the RTF and are no text. Pending bytes are not
            // flushed, so a double-byte character may be split across two lines.
            ++i;
        } else {
            flushBytes();
            text(c);
            ++i;
        }
    }
    flushBytes();
    // A last paragraph without \par still has to reach the document. After a final \par there are
    // no runs, so no empty paragraph is added.
    if (!m_runs.isEmpty())
        endParagraph();
}

// The new group starts as a copy of the outer one, which is how format and destination are
// inherited. The copy is made before the append, which may move the list's memory.
void Reader::openGroup()
{
    Group next = g();
    next.firstToken = true;
    next.ignorable = false;
    m_groups << next;
}

void Reader::closeGroup()
{
    const Dest closing = g().dest;
    if (closing == Dest::FontTable && m_fontTableCurrent >= 0 && !m_fontName.trimmed().isEmpty()) {
        // A font entry without its closing ";".
        m_fonts[m_fontTableCurrent].name = m_fontName.trimmed();
        m_fontName.clear();
    }
    // Dropping the group brings back the outer character format and destination. The base group
    // remains, so surplus closing braces do no harm.
    if (m_groups.size() > 1)
        m_groups.removeLast();
}

bool Reader::skipFallback()
{
    if (m_skip > 0) {
        --m_skip;
        return true;
    }
    return false;
}

void Reader::controlSymbol(QChar c)
{
    const bool first = g().firstToken;
    g().firstToken = false;
    // "\*" merely marks the group, and the following word decides whether it is skipped; it is
    // handled before the fallback count because it stands for no character.
    if (c == u'*' && first) {
        g().ignorable = true;
        g().firstToken = true; // the destination's word still counts as first
        return;
    }
    if (skipFallback())
        return;
    switch (c.unicode()) {
    case u'\\':
    case u'{':
    case u'}':
        // The escaped character takes the same way as a plain one, so it can also be part of a
        // font name.
        text(c);
        break;
    case u'~':
        appendText(QString(QChar(0x00A0)));
        break;
    case u'_':
        appendText(QString(QChar(0x2011)));
        break;
    case u'-':
        break; // optional hyphen
    case u'\r':
    case u'\n':
        endParagraph(); // "\" before a line end means \par
        break;
    case u'\t':
        appendText(QStringLiteral("\t"));
        break;
    default:
        break;
    }
}

void Reader::text(QChar c)
{
    g().firstToken = false;
    if (skipFallback())
        return;
    switch (g().dest) {
    case Dest::Text:
        appendText(QString(c));
        break;
    case Dest::FontTable:
        if (c == u';') {
            // The semicolon ends a font's name. Name characters before the first \f have no entry
            // to go to and are discarded.
            if (m_fontTableCurrent >= 0)
                m_fonts[m_fontTableCurrent].name = m_fontName.trimmed();
            m_fontName.clear();
        } else {
            m_fontName += c;
        }
        break;
    case Dest::ColorTable:
        if (c == u';') {
            // An entry without components is the "auto" colour. It is stored as an invalid QColor
            // so that later entries keep their numbers: in {\colortbl;\red255\green0\blue0;} red
            // must be number 1, as \cf1 refers to it. If some components are given, a missing one
            // is -1 and becomes 0.
            if (m_red < 0 && m_green < 0 && m_blue < 0)
                m_colors << QColor();
            else
                m_colors << QColor(qBound(0, m_red, 255), qBound(0, m_green, 255), qBound(0, m_blue, 255));
            m_red = m_green = m_blue = -1;
        }
        break;
    default:
        break;
    }
}

void Reader::hexByte(uchar b)
{
    if (skipFallback())
        return;
    if (g().dest == Dest::Text)
        m_bytes.append(char(b));
    else if (g().dest == Dest::FontTable)
        m_fontName += decodeBytes(QByteArray(1, char(b)), m_ansiCodePage);
}

void Reader::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    // Decodes the bytes as one run with the font that applied when they were read, so callers
    // flush before they change the state.
    const QByteArray bytes = m_bytes;
    m_bytes.clear();
    appendText(decodeBytes(bytes, codePage()));
}

// Handles control words inside the tables and paragraph numbering. They fill the reader's tables
// or m_par and add nothing to the document.
void Reader::destinationWord(const QString &word, bool hasParam, int param, bool first)
{
    Group &gr = g();
    switch (gr.dest) {
    case Dest::FontTable:
        if (word == u"f") {
            // A new \f ends the entry before it even if its semicolon is missing; the name has to
            // be stored before the number changes.
            if (!m_fontName.trimmed().isEmpty() && m_fontTableCurrent >= 0)
                m_fonts[m_fontTableCurrent].name = m_fontName.trimmed();
            m_fontName.clear();
            m_fontTableCurrent = param;
            m_fonts[param] = FontDef{};
        } else if (word == u"fcharset" && m_fontTableCurrent >= 0) {
            m_fonts[m_fontTableCurrent].charset = param;
        } else if (word == u"u" && hasParam) {
            // RTF writes code units as signed 16-bit numbers, so values above 32767 arrive
            // negative: -4064 + 65536 = 61472.
            m_fontName += QChar(ushort(param < 0 ? param + 65536 : param));
            m_skip = gr.uc;
        }
        return;
    case Dest::ColorTable:
        if (word == u"red")
            m_red = param;
        else if (word == u"green")
            m_green = param;
        else if (word == u"blue")
            m_blue = param;
        return;
    case Dest::ListTable:
        if (word == u"list" && first) {
            m_lists << ListDef{};
        } else if (word == u"listlevel" && first && !m_lists.isEmpty()) {
            // Starts with 0, decimal, until the level's own number format follows. The position in
            // the list is the level, so a level without a format must still take its place.
            m_lists.last().levelNfc << 0;
        } else if ((word == u"levelnfc" || word == u"levelnfcn") && !m_lists.isEmpty()
                   && !m_lists.last().levelNfc.isEmpty()) {
            m_lists.last().levelNfc.last() = param;
        } else if (word == u"listid" && !m_lists.isEmpty()) {
            m_lists.last().id = param;
        }
        return;
    case Dest::ListOverrides:
        if (word == u"listid")
            m_overrideListId = param;
        else if (word == u"ls")
            m_overrides[param] = m_overrideListId;
        return;
    case Dest::ParagraphNumbering:
        if (word == u"pnlvlblt") {
            m_par.list = ListKind::Bullet;
        } else if (word == u"pnlvlbody") {
            // The level words set a general kind and leave a more exact one, such as roman
            // numerals, untouched.
            if (m_par.list == ListKind::None || m_par.list == ListKind::Bullet)
                m_par.list = ListKind::Decimal;
        } else if (word == u"pnlvlcont") {
            m_par.list = ListKind::None;
        } else if (word == u"pnlvl") {
            // \pnlvl counts from 1 and listLevel from 0, so \pnlvl1 gives level 0.
            m_par.listLevel = qBound(0, param - 1, kMaxListLevel);
            if (m_par.list == ListKind::None)
                m_par.list = ListKind::Decimal;
        } else if (m_par.list != ListKind::Bullet) {
            if (word == u"pndec")
                m_par.list = ListKind::Decimal;
            else if (word == u"pnlcltr")
                m_par.list = ListKind::LowerAlpha;
            else if (word == u"pnucltr")
                m_par.list = ListKind::UpperAlpha;
            else if (word == u"pnlcrm")
                m_par.list = ListKind::LowerRoman;
            else if (word == u"pnucrm")
                m_par.list = ListKind::UpperRoman;
        }
        return;
    default:
        return;
    }
}

// Acts on a control word in three steps: the first word of a group may choose its destination,
// words in a table go to destinationWord(), and the rest change the format or add text. The order
// matters, because a word in a skipped group must not reach the format.
void Reader::controlWord(const QString &word, bool hasParam, int param)
{
    Group &gr = g();
    const bool first = gr.firstToken;
    gr.firstToken = false;

    // Words that open a destination are the first token of their group.
    if (first) {
        // Besides data that is no text, this holds \pntext and \listtext, the bullet or number
        // spelled out for readers without lists. Qt draws the list marks itself, so keeping that
        // text would show them twice.
        static const QStringList skipped = {
            QStringLiteral("stylesheet"), QStringLiteral("info"), QStringLiteral("pict"),
            QStringLiteral("object"), QStringLiteral("header"), QStringLiteral("headerl"),
            QStringLiteral("headerr"), QStringLiteral("headerf"), QStringLiteral("footer"),
            QStringLiteral("footerl"), QStringLiteral("footerr"), QStringLiteral("footerf"),
            QStringLiteral("footnote"), QStringLiteral("annotation"), QStringLiteral("fldinst"),
            QStringLiteral("pntext"), QStringLiteral("listtext"), QStringLiteral("xe"), QStringLiteral("tc"),
            QStringLiteral("txe"), QStringLiteral("rxe"), QStringLiteral("nonshppict"), QStringLiteral("shp"),
            QStringLiteral("themedata"), QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"),
            QStringLiteral("datastore"), QStringLiteral("xmlnstbl"), QStringLiteral("revtbl"),
            QStringLiteral("rsidtbl"), QStringLiteral("template"), QStringLiteral("filetbl"),
            QStringLiteral("private"), QStringLiteral("bkmkstart"), QStringLiteral("bkmkend"),
            QStringLiteral("pntxta"), QStringLiteral("pntxtb"), QStringLiteral("leveltext"),
            QStringLiteral("levelnumbers"), QStringLiteral("listname"),
        };
        // The destinations read here are tested before the "\*" mark, since some of them, such as
        // {\*\listtable and {\*\pn, carry it and would be skipped otherwise.
        if (word == u"fonttbl") {
            gr.dest = Dest::FontTable;
            m_fontTableCurrent = -1;
            m_fontName.clear();
            return;
        }
        if (word == u"colortbl") {
            gr.dest = Dest::ColorTable;
            return;
        }
        if (word == u"listtable") {
            gr.dest = Dest::ListTable;
            return;
        }
        if (word == u"listoverridetable") {
            gr.dest = Dest::ListOverrides;
            return;
        }
        if (word == u"pn") {
            gr.dest = Dest::ParagraphNumbering;
            // The kind is preset so that a numbering group without a known style still makes a
            // list item.
            if (m_par.list == ListKind::None)
                m_par.list = ListKind::Decimal;
            return;
        }
        // The result of a field is shown text, so the group stays with Dest::Text.
        if (gr.dest == Dest::Text && word == u"fldrslt")
            return;
        // Unknown destinations marked "\*" are skipped, as are the known ones
        // whose content is not shown text.
        if (gr.ignorable || skipped.contains(word)) {
            gr.dest = Dest::Skip;
            return;
        }
    }
    if (gr.dest == Dest::Skip)
        return;
    if (gr.dest != Dest::Text) {
        destinationWord(word, hasParam, param, first);
        return;
    }

    if (word == u"u" && hasParam) {
        if (skipFallback())
            return;
        flushBytes();
        appendText(QString(QChar(ushort(param < 0 ? param + 65536 : param))));
        m_skip = gr.uc;
        return;
    }
    if (skipFallback())
        return;

    // A switch such as \b turns on without a parameter or with one other than 0; \b0 turns it off.
    const bool on = !hasParam || param != 0;
    CharState &ch = gr.ch;
    if (word == u"ansicpg") {
        m_ansiCodePage = param;
    } else if (word == u"deff") {
        m_defaultFont = param;
    } else if (word == u"uc") {
        gr.uc = qMax(0, param);
    } else if (word == u"par" || word == u"page" || word == u"sect" || word == u"row") {
        // The end of a table row also ends the paragraph, and \cell below gives a tab, so a table
        // appears as lines of tab-separated text.
        endParagraph();
    } else if (word == u"line") {
        appendText(QString(QChar::LineSeparator));
    } else if (word == u"tab" || word == u"cell") {
        appendText(QStringLiteral("\t"));
    } else if (word == u"pard") {
        // Also takes the paragraph out of its list, as the list fields are part of ParState.
        m_par = ParState{};
    } else if (word == u"plain") {
        ch = CharState{};
    } else if (word == u"b") {
        ch.bold = on;
    } else if (word == u"i") {
        ch.italic = on;
    } else if (word == u"ul" || word == u"uld" || word == u"uldb" || word == u"ulw" || word == u"uldash"
               || word == u"ulth" || word == u"ulwave") {
        ch.underline = on;
    } else if (word == u"ulnone") {
        ch.underline = false;
    } else if (word == u"strike" || word == u"striked") {
        ch.strike = on;
    } else if (word == u"f") {
        ch.font = param;
    } else if (word == u"fs") {
        // A missing, zero or negative size falls back to 24 half-points, since Qt does not accept
        // a point size of 0 or less.
        ch.halfPoints = hasParam && param > 0 ? param : 24;
    } else if (word == u"cf") {
        ch.foreground = param;
    } else if (word == u"highlight" || word == u"cb" || word == u"chcbpat") {
        ch.background = param;
    } else if (word == u"ql") {
        m_par.alignment = Qt::AlignLeft;
    } else if (word == u"qr") {
        m_par.alignment = Qt::AlignRight;
    } else if (word == u"qc") {
        m_par.alignment = Qt::AlignHCenter;
    } else if (word == u"qj") {
        m_par.alignment = Qt::AlignJustify;
    } else if (word == u"li") {
        m_par.leftTwips = param;
    } else if (word == u"ri") {
        m_par.rightTwips = param;
    } else if (word == u"fi") {
        m_par.firstTwips = param;
    } else if (word == u"sb") {
        m_par.beforeTwips = param;
    } else if (word == u"sa") {
        m_par.afterTwips = param;
    } else if (word == u"ls") {
        m_par.listOverride = param;
    } else if (word == u"ilvl") {
        m_par.listLevel = qBound(0, param, kMaxListLevel);
    } else if (word == u"emdash") {
        appendText(QString(QChar(0x2014)));
    } else if (word == u"endash") {
        appendText(QString(QChar(0x2013)));
    } else if (word == u"bullet") {
        appendText(QString(QChar(0x2022)));
    } else if (word == u"lquote") {
        appendText(QString(QChar(0x2018)));
    } else if (word == u"rquote") {
        appendText(QString(QChar(0x2019)));
    } else if (word == u"ldblquote") {
        appendText(QString(QChar(0x201C)));
    } else if (word == u"rdblquote") {
        appendText(QString(QChar(0x201D)));
    } else if (word == u"emspace" || word == u"enspace" || word == u"qmspace") {
        appendText(QStringLiteral(" "));
    }
}

// Builds the Qt format of the current state. It is asked for with each piece of text, often a
// single character, so the last result is kept while the state stays equal. The comparison covers
// CharState alone, which relies on the font and colour tables standing before the text.
QTextCharFormat Reader::currentCharFormat() const
{
    const CharState &ch = g().ch;
    if (m_cacheValid && m_cachedState == ch)
        return m_cachedFormat;
    QTextCharFormat f;
    const int font = ch.font >= 0 ? ch.font : m_defaultFont;
    const auto it = m_fonts.constFind(font);
    if (it != m_fonts.cend() && !it->name.isEmpty())
        f.setFontFamilies(QStringList{it->name});
    f.setFontPointSize(ch.halfPoints / 2.0);
    f.setFontWeight(ch.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(ch.italic);
    f.setFontUnderline(ch.underline);
    f.setFontStrikeOut(ch.strike);
    // Colour 0, a number beyond the table and an "auto" entry leave the property unset, so the
    // document's default colour applies.
    if (ch.foreground > 0 && ch.foreground < m_colors.size() && m_colors.at(ch.foreground).isValid())
        f.setForeground(m_colors.at(ch.foreground));
    if (ch.background > 0 && ch.background < m_colors.size() && m_colors.at(ch.background).isValid())
        f.setBackground(m_colors.at(ch.background));
    m_cachedState = ch;
    m_cachedFormat = f;
    m_cacheValid = true;
    return f;
}

// Finds the list kind of the current paragraph. A kind set by the older \pn group wins; otherwise
// the \ls number leads through m_overrides to a list id and through m_lists to the number format
// of the level.
ListKind Reader::currentListKind() const
{
    if (m_par.list != ListKind::None)
        return m_par.list;
    if (m_par.listOverride > 0) {
        const qint64 id = m_overrides.value(m_par.listOverride, 0);
        for (const ListDef &l : m_lists) {
            // A level deeper than the table describes takes the last one: level 5 in a list with a
            // single level uses entry 0.
            if (l.id == id && !l.levelNfc.isEmpty())
                return kindOfNfc(l.levelNfc.value(qMin<int>(m_par.listLevel, int(l.levelNfc.size()) - 1)));
        }
        return ListKind::Bullet; // a list whose table is missing still is a list
    }
    return ListKind::None;
}

QTextBlockFormat Reader::currentBlockFormat() const
{
    QTextBlockFormat f;
    f.setAlignment(m_par.alignment);
    // Twips to pixels at 96 dots per inch; list items take their indent from the list.
    if (currentListKind() == ListKind::None) {
        // An inch has 1440 twips and 96 pixels, so 15 twips make a pixel: \li720 gives 48. A
        // negative first-line value makes a hanging indent.
        f.setLeftMargin(m_par.leftTwips / 15.0);
        f.setTextIndent(m_par.firstTwips / 15.0);
    }
    f.setRightMargin(m_par.rightTwips / 15.0);
    f.setTopMargin(m_par.beforeTwips / 15.0);
    f.setBottomMargin(m_par.afterTwips / 15.0);
    return f;
}

// Characters that are no text of a memo, whatever escape brought them: control
// characters (a tab and the line break of \line are text), and the marks
// QTextDocument uses for its own structure (paragraph separator, frame marks,
// object replacement), which would change the document instead of showing.
bool isTextCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20)
        return u == u'\t';
    // Surrogate halves pass, because the test sees one UTF-16 unit at a time and rejecting them
    // would destroy characters beyond 16 bits.
    return u != 0x7f && u != 0x2029 && u != 0xFDD0 && u != 0xFDD1 && u != 0xFFFC;
}

// Adds text to the paragraph being read; the document itself changes in endParagraph(). Text
// outside Dest::Text is dropped, so callers need not check the destination.
void Reader::appendText(const QString &input)
{
    if (input.isEmpty() || g().dest != Dest::Text)
        return;
    QString s = input;
    s.removeIf([](QChar c) { return !isTextCharacter(c); });
    if (s.isEmpty())
        return;
    const QTextCharFormat f = currentCharFormat();
    // Joining equal formats keeps a paragraph to a few runs, although text() delivers single
    // characters.
    if (!m_runs.isEmpty() && m_runs.last().format == f)
        m_runs.last().text += s;
    else
        m_runs << Run{s, f};
}

// Moves the collected runs into the document as one paragraph and places it in a list if it
// belongs to one. Without runs it makes an empty paragraph, as for two \par in a row.
void Reader::endParagraph()
{
    flushBytes();
    const QTextBlockFormat bf = currentBlockFormat();
    // A cleared document already has one block. The first paragraph uses it, as inserting another
    // would leave an empty line at the top.
    if (m_firstBlock) {
        m_cursor.setBlockFormat(bf);
        m_firstBlock = false;
    } else {
        m_cursor.insertBlock(bf);
    }
    // An empty paragraph keeps the character format of its mark.
    m_cursor.setBlockCharFormat(currentCharFormat());
    for (const Run &r : std::as_const(m_runs)) {
        m_cursor.insertText(r.text, r.format);
        m_textRead += r.text.size();
    }
    m_runs.clear();

    const ListKind kind = currentListKind();
    if (kind == ListKind::None) {
        // A plain paragraph ends the current list, so later items start a new one and numbering
        // begins again.
        m_list = nullptr;
        m_listKind = ListKind::None;
        return;
    }
    // Joins the list when kind and level are the same and it still has room. With the limit of 32,
    // 70 bullets in a row become lists of 32, 32 and 6 items.
    if (m_list && m_listKind == kind && m_listLevel == m_par.listLevel
        && m_listItems < (kind == ListKind::Bullet ? kBulletChunk : kNumberedChunk)) {
        m_list->add(m_cursor.block());
        ++m_listItems;
    } else {
        QTextListFormat lf;
        lf.setStyle(listStyle(kind));
        // Qt counts list indents from 1, so level 0 gets indent 1.
        lf.setIndent(m_par.listLevel + 1);
        // createList() makes the current block the first item, hence the count of 1.
        m_list = m_cursor.createList(lf);
        m_listItems = 1;
        m_listKind = kind;
        m_listLevel = m_par.listLevel;
    }
}

} // namespace

bool isRtf(QStringView text)
{
    return text.trimmed().startsWith(QLatin1String("{\\rtf"));
}

namespace {

QString overBudgetText()
{
    // The figures come from the constants, so the message follows a change of the limits; 2000 ms
    // are shown as 2 seconds.
    return QStringLiteral("Der formatierte Text ist zu umfangreich oder zu verschachtelt, um ihn anzuzeigen "
                          "(mehr als %1 Zeichen oder %2 Sekunden zum Lesen); er bleibt unverändert gespeichert.")
        .arg(zk::text::formatFixed(double(MaxRtfLength), 0, true))
        .arg(RtfTimeBudgetMs / 1000);
}

// Reads at most the budget; false with the German text when it is exceeded.
bool read(QStringView rtf, QTextDocument *document, qsizetype textLimit, QString *error)
{
    // The callers have checked isRtf(), so an opening brace exists. Blanks before it do not count
    // towards the length.
    const qsizetype start = rtf.indexOf(u'{');
    // This check comes before the reader is made, so a text that is too long leaves the document
    // untouched. After a timeout it holds the paragraphs read in time.
    if (rtf.size() - start > MaxRtfLength) {
        if (error)
            *error = overBudgetText();
        return false;
    }
    Reader reader(rtf.sliced(start), document, textLimit);
    reader.run();
    if (reader.overBudget()) {
        if (error)
            *error = overBudgetText();
        return false;
    }
    return true;
}

} // namespace

bool readRtf(QStringView rtf, QTextDocument *document, QString *error)
{
    // Text that is no RTF gives false with *error unset, which lets the caller tell it from an
    // exceeded budget.
    if (!document || !isRtf(rtf))
        return false;
    return read(rtf, document, -1, error);
}

QString plainText(QStringView memo, qsizetype maxLength)
{
    if (!isRtf(memo))
        return memo.toString();
    QTextDocument doc;
    QString error;
    // When the time runs out, the part already read is returned; the message takes its place just
    // when nothing was read.
    if (!read(memo, &doc, maxLength, &error) && doc.isEmpty())
        return error;
    return doc.toPlainText();
}

bool loadMemo(QStringView memo, QTextDocument *document, QString *error)
{
    if (!isRtf(memo)) {
        document->setPlainText(memo.toString());
        return true;
    }
    QString failure;
    if (read(memo, document, -1, &failure))
        return true;
    // Replaces whatever was read before the budget ran out, so a partial text cannot be mistaken
    // for the whole memo.
    document->setPlainText(failure);
    if (error)
        *error = failure;
    return false;
}

} // namespace zk::rtf
