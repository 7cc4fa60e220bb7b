#pragma once

#include "core/settings/HelperSettings.h"
#include "core/placeholders/Placeholders.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class BusyState;
class FieldSource;
namespace zk::macros {
class MacroTable;
}
class QWidget;
class RecordContext;

// The "%"-codes of values the program writes into records (presets,
// defaults, button values, counters), the user's own abbreviations, and the
// undo of counters. One instance, owned by the main window.
//
// Codes are only looked for in what was configured: field values, answers and
// the values of other codes that have been put into a text are never expanded
// again, so a record holding "%NUM\"x\"" counts nothing.
class TextMacros
{
public:
    using Clock = std::function<QDateTime()>;
    // Offers `items` for a choice under the heading `label`; the chosen item,
    // or the empty text when the choice was cancelled.
    using ValuePicker = std::function<QString(QWidget *parent, const QString &label, const QStringList &items)>;

    TextMacros();
    ~TextMacros();
    TextMacros(const TextMacros &) = delete;
    TextMacros &operator=(const TextMacros &) = delete;

    void setParent(QWidget *parent) { m_parent = parent; }
    // The program's busy state, set while a counter's lock is waited for.
    void setBusyState(BusyState *busy) { m_busy = busy; }
    // The settings, read each time a macro is expanded.
    void setSettings(std::function<HelperSettings()> settings) { m_settings = std::move(settings); }
    // The active mask window and main window; nullptr when no mask is open.
    void setContext(std::function<RecordContext *()> context) { m_context = std::move(context); }
    // "Now" for the date and time codes (the system clock unless set).
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // The pick list of value lists (the dialog "Wert auswählen" unless set).
    void setValuePicker(ValuePicker picker) { m_picker = std::move(picker); }

    // The ordinary codes, tried in this order at each "%":
    //   %NOW %TIME %DATE %TT %MM %JJJJ %JJ %KW %LOGINUSER %USERKURZ %USEREMAIL
    //   %USERTELEFON %USERFAX %USERPOSITION %USERPOS %DBUSER %USERNAME %USER
    static const QStringList OrdinaryCodes;

    // `CheckIniMacro`: the text with its codes replaced. Without `Safe` only
    // the ordinary codes; with it also "%ASK" (asks once, then nothing else is
    // expanded), the counters %NUM"file" and %?NUM"file", and a value list
    // (";" or "," in the configured text) offered for a choice. `Feld` and
    // `dataset` name the field for the question and the pick list's heading.
    QString CheckIniMacro(const QString &fSuchStrg, const QString &Feld, const FieldSource *dataset, bool Safe);
    MarkedText expand(const MarkedText &text, const QString &Feld, const FieldSource *dataset, bool Safe);

    // `CancelIniMacro`: takes back the numbers that this object drew for the
    // %NUM tokens of the text (latest first), each only while its counter file
    // still holds it. %?NUM is not taken back.
    void CancelIniMacro(const QString &text);

    // `CheckforEnter`: the preset `Feld` of section `ISection` in the active
    // mask's table settings, with field references of `dataset` and then its
    // macros (safe mode) put in. False, `EnterStrg` unchanged, when there is
    // no such key (or no table settings).
    bool CheckforEnter(QString &EnterStrg, const QString &Feld, const FieldSource *dataset, const QString &ISection);

    // `Checkformacro`: on Enter (`Key` 13 or Qt's Return/Enter keys), with the
    // macro option on, replaces the typed abbreviation by its text from the
    // user's macro table (field references of the current record put in).
    // A macro whose configured text names a program (".EXE") is started with
    // its arguments instead and the text is cleared. True on a hit.
    bool Checkformacro(QString &MacroStrg, int Key);

    // The user's macro table, opened on first use (the editor "Makros" works
    // on the same one); nullptr when it cannot be opened.
    zk::macros::MacroTable *macroTable();

private:
    MarkedText replaceOrdinary(const MarkedText &text, const HelperSettings &settings);
    MarkedText expandCounters(const MarkedText &text, const HelperSettings &settings);
    MarkedText expandAskedCounter(const MarkedText &text, const HelperSettings &settings);
    std::optional<QString> tokenFileName(const MarkedText &text, qsizetype nameStart, qsizetype nameEnd) const;
    HelperSettings settings() const;
    RecordContext *context() const;

    QWidget *m_parent = nullptr;
    BusyState *m_busy = nullptr;
    std::function<HelperSettings()> m_settings;
    std::function<RecordContext *()> m_context;
    Clock m_clock;
    ValuePicker m_picker;
    std::unique_ptr<zk::macros::MacroTable> m_table;
    // Numbers drawn by %NUM, per counter file, latest last.
    QHash<QString, QList<int>> m_drawn;
};
