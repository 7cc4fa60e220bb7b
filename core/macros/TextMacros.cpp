/*
 * Expands the "%" codes of configured texts, offers pick lists, and turns typed abbreviations into
 * text or program starts. Text travels as MarkedText, which tells configured characters from
 * inserted values, so a value that looks like a code, quote or separator is not acted on. expand()
 * works in a fixed order: ordinary codes, "%ASK", counters, then the pick list. Numbers drawn for
 * "%NUM" are remembered per file in m_drawn, from which CancelIniMacro() takes them back. Settings
 * and record context are fetched through callbacks on each use.
 */
#include "core/macros/TextMacros.h"

#include "core/launch/Launch.h"

#include "core/macros/Counter.h"
#include "core/macros/MacroTable.h"
#include "platform/text/DateEntry.h"
#include "core/placeholders/RecordContext.h"
#include "core/widgets/ValueListDlg.h"

#include "platform/ini/IniFile.h"
#include "platform/shell/CommandLine.h"
#include "platform/text/German.h"
#include "platform/ui/Dialogs.h"

using namespace zk::macros;


namespace {

// Positions in OrdinaryCodes, which replaceCodes hands back as `found`. A code added or moved in
// one list must be added or moved in the other.
enum OrdinaryIndex {
    CodeNow,
    CodeTime,
    CodeDate,
    CodeDay,
    CodeMonth,
    CodeYear4,
    CodeYear2,
    CodeWeek,
    CodeLoginUser,
    CodeUserKurz,
    CodeUserEmail,
    CodeUserTelefon,
    CodeUserFax,
    CodeUserPosition,
    CodeUserPos,
    CodeDbUser,
    CodeUserName,
    CodeUser,
};

// "%?NUM" does not contain "%NUM", so the search for one never stops at the other.
const QString kNum = QStringLiteral("%NUM");
const QString kAskedNum = QStringLiteral("%?NUM");
const QString kAsk = QStringLiteral("%ASK");

// The next configured double quote at or after `from`; -1 when none.
qsizetype nextConfiguredQuote(const MarkedText &text, qsizetype from)
{
    // Passes over quotes that came in with a value, so a user name holding a quote cannot end a
    // file name early.
    for (qsizetype i = text.text().indexOf(u'"', from); i >= 0; i = text.text().indexOf(u'"', i + 1)) {
        if (text.isConfigured(i))
            return i;
    }
    return -1;
}

} // namespace

// Longer codes stand before those they begin with: "%JJJJ" before "%JJ", "%USERPOSITION" before
// "%USERPOS", and "%USER" last. Keep this when adding one, or a search in list order would take
// the short code and leave the rest as text.
const QStringList TextMacros::OrdinaryCodes = {
    QStringLiteral("%NOW"),         QStringLiteral("%TIME"),         QStringLiteral("%DATE"),
    QStringLiteral("%TT"),          QStringLiteral("%MM"),           QStringLiteral("%JJJJ"),
    QStringLiteral("%JJ"),          QStringLiteral("%KW"),           QStringLiteral("%LOGINUSER"),
    QStringLiteral("%USERKURZ"),    QStringLiteral("%USEREMAIL"),    QStringLiteral("%USERTELEFON"),
    QStringLiteral("%USERFAX"),     QStringLiteral("%USERPOSITION"), QStringLiteral("%USERPOS"),
    QStringLiteral("%DBUSER"),      QStringLiteral("%USERNAME"),     QStringLiteral("%USER"),
};

TextMacros::TextMacros() = default;
TextMacros::~TextMacros() = default;

// Without a callback the defaults apply. Callers that need several values take one copy and pass
// it on.
HelperSettings TextMacros::settings() const
{
    return m_settings ? m_settings() : HelperSettings();
}

RecordContext *TextMacros::context() const
{
    return m_context ? m_context() : nullptr;
}

MarkedText TextMacros::replaceOrdinary(const MarkedText &text, const HelperSettings &s)
{
    // m_clock, when set, stands in for the system time, which gives repeatable results.
    const auto now = [this] { return m_clock ? m_clock() : QDateTime::currentDateTime(); };
    // "%DATE" and "%TIME" share one reading of the clock; "%NOW" reads it
    // where it stands.
    const QDateTime moment = now();
    return text.replaceCodes(OrdinaryCodes, [&](int found) {
        QString value;
        switch (found) {
        case CodeNow:
            value = zk::text::formatDateTime(now());
            break;
        case CodeTime:
            value = zk::text::formatTime(moment.time());
            break;
        case CodeDate:
            value = zk::text::formatDate(moment.date());
            break;
        case CodeDay:
            // Day and month have two digits: 5 March 2024 gives "05" for "%TT", "03" for "%MM" and
            // "24" for "%JJ".
            value = moment.date().toString(QStringLiteral("dd"));
            break;
        case CodeMonth:
            value = moment.date().toString(QStringLiteral("MM"));
            break;
        case CodeYear4:
            value = moment.date().toString(QStringLiteral("yyyy"));
            break;
        case CodeYear2:
            value = moment.date().toString(QStringLiteral("yy"));
            break;
        case CodeWeek:
            // Not padded, unlike day and month: week 1 gives "1".
            value = QString::number(IsoWeekOfYear(moment.date()));
            break;
        case CodeLoginUser:
            value = s.loginUser;
            break;
        case CodeUserKurz:
            value = s.userKurz;
            break;
        case CodeUserEmail:
            value = s.userEmail;
            break;
        case CodeUserTelefon:
            value = s.userTelefon;
            break;
        case CodeUserFax:
            value = s.userFax;
            break;
        // The short and the long code share one value, as do "%USERNAME" and "%USER" below.
        case CodeUserPosition:
        case CodeUserPos:
            value = s.userPosition;
            break;
        case CodeDbUser:
            value = s.dbUser;
            break;
        case CodeUserName:
        case CodeUser:
            value = s.userName;
            break;
        }
        return value;
    });
}

// Gives the name between the quotes of a counter token, both positions excluding the quotes.
// Callers take nullopt as "leave the token as it stands".
std::optional<QString> TextMacros::tokenFileName(const MarkedText &text, qsizetype nameStart,
                                                 qsizetype nameEnd) const
{
    // A name that is wholly configured may point to any folder, so it is used unchanged.
    if (text.isConfigured(nameStart, nameEnd - nameStart))
        return text.text().mid(nameStart, nameEnd - nameStart);
    // Values put into the name (a date, say) must not move the file into
    // another folder.
    MarkedText name;
    name.append(text, nameStart, nameEnd - nameStart);
    return PathFromMarked(name);
}

// Copies the text and puts a freshly drawn number in place of each complete token. With NUMMER at
// 41 and counting up, A-%NUM"z.ini" gives A-42; a second token for the same file in that text
// gives 43. Each draw changes the file at once.
MarkedText TextMacros::expandCounters(const MarkedText &text, const HelperSettings &s)
{
    MarkedText result;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype at = text.indexOfConfigured(kNum, pos);
        if (at < 0)
            break;
        const qsizetype open = at + kNum.size();
        // The bounds test comes first, since the code may be the last thing in the text.
        if (open >= text.size() || text.text().at(open) != u'"' || !text.isConfigured(open)) {
            result.append(text, pos, open - pos); // "%NUM" without a file name is plain text
            pos = open;
            continue;
        }
        const qsizetype close = nextConfiguredQuote(text, open + 1);
        // `pos` still lies before this code, so the append after the loop carries it over
        // unchanged.
        if (close < 0)
            break; // no closing quote: nothing more is counted
        result.append(text, pos, at - pos);
        const std::optional<QString> name = tokenFileName(text, open + 1, close);
        bool replaced = false;
        if (name) {
            const QString path = CounterFilePath(*name, s.databaseFolder);
            QString error;
            if (const std::optional<int> drawn = DrawCounter(path, CounterStep::AsConfigured, &error, m_busy)) {
                result.appendValue(QString::number(*drawn));
                // Kept in drawing order under the resolved path, the same key CancelIniMacro()
                // computes.
                m_drawn[path].append(*drawn);
                replaced = true;
            } else {
                zk::ui::error(m_parent, error);
            }
        }
        // After a failed draw the whole token, closing quote included, stays visible in the
        // result.
        if (!replaced)
            result.append(text, at, close + 1 - at);
        pos = close + 1;
    }
    result.append(text, pos);
    return result;
}

// Handles the first "%?NUM" token only. With the counter at 41, "No" inserts 41 and leaves the
// file alone, "Yes" draws and normally inserts 42. A number drawn here is not entered in m_drawn,
// so CancelIniMacro() does not take it back. Every failure before the question returns the text
// unchanged.
MarkedText TextMacros::expandAskedCounter(const MarkedText &text, const HelperSettings &s)
{
    const qsizetype at = text.indexOfConfigured(kAskedNum);
    if (at < 0)
        return text;
    const qsizetype open = at + kAskedNum.size();
    if (open >= text.size() || text.text().at(open) != u'"' || !text.isConfigured(open))
        return text;
    const qsizetype close = nextConfiguredQuote(text, open + 1);
    if (close < 0)
        return text;
    const std::optional<QString> name = tokenFileName(text, open + 1, close);
    if (!name)
        return text;
    const QString path = CounterFilePath(*name, s.databaseFolder);
    QString error;
    const std::optional<CounterState> state = ReadCounter(path, &error);
    if (!state) {
        zk::ui::error(m_parent, error);
        return text;
    }
    // Stays the number read when the user declines or the draw fails.
    int value = state->number;
    const QString question = QStringLiteral("Momentaner Zählerstand \"%1\", Zähler verändern?").arg(value);
    if (zk::ui::question(m_parent, question) == zk::ui::Button::Yes) {
        // Counted from what the file holds now, under its lock: somebody may
        // have drawn while the question was open.
        if (const std::optional<int> drawn = DrawCounter(path, CounterStep::AsConfigured, &error, m_busy))
            value = *drawn;
        else
            zk::ui::error(m_parent, error);
    }
    MarkedText result;
    result.append(text, 0, at);
    result.appendValue(QString::number(value));
    result.append(text, close + 1);
    return result;
}

// `Safe` permits the steps that ask the user or change a counter file; without it only the
// ordinary codes are replaced. `Feld` and `dataset` serve just the captions of the dialogs.
MarkedText TextMacros::expand(const MarkedText &input, const QString &Feld, const FieldSource *dataset, bool Safe)
{
    MarkedText text = input;
    if (text.indexOfConfigured(u"%") >= 0) {
        const HelperSettings s = settings();
        text = replaceOrdinary(text, s);
        // The question is asked once and its answer fills every "%ASK" in the text; a cancelled
        // box counts as an empty answer.
        if (Safe && text.indexOfConfigured(kAsk) >= 0) {
            const QString caption = QStringLiteral("Eingabe für Feld \"%1\" ").arg(Feld);
            const QString answer = zk::ui::inputBox(m_parent, caption, QStringLiteral("Bitte geben Sie ein Wert ein:"))
                                       .value_or(QString());
            MarkedText asked;
            qsizetype pos = 0;
            for (qsizetype at = text.indexOfConfigured(kAsk); at >= 0; at = text.indexOfConfigured(kAsk, pos)) {
                asked.append(text, pos, at - pos);
                asked.appendValue(answer);
                pos = at + kAsk.size();
            }
            asked.append(text, pos);
            // Ends here on purpose of order: a text with "%ASK" draws no number and opens no pick
            // list, even when it holds separators.
            return asked;
        }
        if (Safe) {
            text = expandCounters(text, s);
            text = expandAskedCounter(text, s);
        }
    }
    // Only configured separators make a list. A user name such as "Muster, A" put in by a code
    // does not open one.
    if (Safe && (text.indexOfConfigured(u";") >= 0 || text.indexOfConfigured(u",") >= 0)) {
        QStringList items;
        FillString(text.text(), items);
        QString label = dataset ? dataset->displayLabel(Feld) : QString();
        if (label.isEmpty())
            label = Feld;
        const QString chosen = m_picker ? m_picker(m_parent, label, items) : TfrmMultiIni::pick(m_parent, label, items);
        MarkedText picked;
        // The choice replaces the entire text and goes in as a value, so characters in it are not
        // taken for codes later.
        picked.appendValue(chosen);
        return picked;
    }
    return text;
}

// The plain-text entry to expand(): the string goes in as configured text, and the marks are
// dropped from the result.
QString TextMacros::CheckIniMacro(const QString &fSuchStrg, const QString &Feld, const FieldSource *dataset,
                                  bool Safe)
{
    return expand(MarkedText(fSuchStrg), Feld, dataset, Safe).text();
}

// Walks the same tokens as expandCounters() and gives back the latest number of each named file.
// After draws of 42 and 43 from one file, the first token returns 43 and the second 42; this order
// matters because StepBackCounter() acts only on the number the file currently holds.
void TextMacros::CancelIniMacro(const QString &text)
{
    const HelperSettings s = settings();
    // File names may hold codes such as the year; they name the same files
    // as when the numbers were drawn.
    const MarkedText marked = replaceOrdinary(MarkedText(text), s);
    qsizetype pos = 0;
    for (;;) {
        const qsizetype at = marked.indexOfConfigured(kNum, pos);
        if (at < 0)
            return;
        const qsizetype open = at + kNum.size();
        if (open >= marked.size() || marked.text().at(open) != u'"' || !marked.isConfigured(open)) {
            pos = open;
            continue;
        }
        const qsizetype close = nextConfiguredQuote(marked, open + 1);
        if (close < 0)
            return;
        // Moved on before the checks below, whose `continue` would otherwise meet the same token
        // forever.
        pos = close + 1;
        const std::optional<QString> name = tokenFileName(marked, open + 1, close);
        if (!name)
            continue;
        const QString path = CounterFilePath(*name, s.databaseFolder);
        QList<int> &drawn = m_drawn[path];
        if (drawn.isEmpty())
            continue; // this user drew no number there: nothing to take back
        QString error;
        // The number leaves the list whether or not the file steps back. If somebody has drawn
        // since, nothing is changed and `error` stays empty, so no message appears.
        StepBackCounter(path, drawn.takeLast(), CounterStep::AsConfigured, &error, m_busy);
        if (!error.isEmpty())
            zk::ui::error(m_parent, error);
    }
}

// Fills the field from the table settings. `EnterStrg` is written only when a preset was found;
// without a context or an existing settings file it keeps its value.
bool TextMacros::CheckforEnter(QString &EnterStrg, const QString &Feld, const FieldSource *dataset,
                               const QString &ISection)
{
    RecordContext *ctx = context();
    const zk::ini::IniFile *ini = ctx ? ctx->tableSettings() : nullptr;
    if (!ini || !ini->exists())
        return false;
    // Expanded with `Safe` on, so finding a preset can open dialogs and draw numbers.
    const std::optional<QString> preset = TablePreset(*ini, ISection, Feld, dataset, ctx, [&](const MarkedText &text) {
        return expand(text, Feld, ctx->currentRecord(), true).text();
    });
    if (!preset)
        return false;
    EnterStrg = *preset;
    return true;
}

// Opened on first use and then kept, with the user folder and database user of that moment.
// m_table is set only after a successful open, so a failure is tried again at the next call.
MacroTable *TextMacros::macroTable()
{
    if (!m_table) {
        const HelperSettings s = settings();
        auto table = std::make_unique<MacroTable>(MacroTable::defaultFile(s.userFolder), s.dbUser);
        QString error;
        if (!table->open(&error))
            return nullptr;
        m_table = std::move(table);
    }
    return m_table.get();
}

// True means the key was used up and `MacroStrg` holds the new text; on false it is unchanged. The
// whole text must be the abbreviation, not just its last word.
bool TextMacros::Checkformacro(QString &MacroStrg, int Key)
{
    // 13 is the character code of the carriage return; Qt's two key codes have other values, so
    // callers may pass either kind.
    const bool enter = Key == 13 || Key == Qt::Key_Return || Key == Qt::Key_Enter;
    if (!enter || !settings().useMacroOption)
        return false;
    MacroTable *table = macroTable();
    if (!table)
        return false;
    const std::optional<QString> value = table->lookup(MacroStrg);
    if (!value)
        return false;
    RecordContext *ctx = context();
    const FieldSource *record = ctx ? ctx->currentRecord() : nullptr;
    // Only the macro's own text decides whether it starts a program; a field
    // value that happens to end in ".exe" never does.
    if (value->toUpper().contains(QLatin1String(".EXE"))) {
        // Split before the placeholders are filled, so a field value with blanks or quotes, such
        // as "A 12", stays inside one argument.
        QStringList command = zk::shell::splitCommandLine(*value);
        for (QString &part : command)
            part = ReplaceField(part, record, ctx);
        ExecCommand(command, QString(), false, 1, m_parent);
        // The abbreviation stood for a command, not for text, so the field is emptied. This also
        // happens when the start fails, which ExecCommand() reports itself.
        MacroStrg.clear();
        return true;
    }
    MacroStrg = ReplaceField(*value, record, ctx);
    return true;
}
