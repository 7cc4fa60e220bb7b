#pragma once
// The small expression language of report texts: numbers, texts in single
// quotes (a quote inside doubled), data fields as DB."Field" or <DB."Field">,
// variables by name or <Name>, arithmetic (+ - * / div mod), comparison
// (= <> < > <= >=), and/or/not, and function calls. Names are compared
// without regard to case. What the language does not know is an error that
// names it, never a silent empty value.

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

namespace zk::report {

// What an expression can see. Each lookup returns nullopt for "unknown".
class Scope
{
public:
    virtual ~Scope();
    virtual std::optional<QVariant> field(const QString &dataSet, const QString &field) = 0;
    virtual std::optional<QVariant> variable(const QString &name) = 0;
    // Functions beyond the built-in ones; `upperName` is the name in upper case.
    virtual std::optional<QVariant> function(const QString &upperName, const QVariantList &args) = 0;
    // SUM, COUNT, AVG, MIN and MAX over the rows of a band: the arguments
    // arrive as unevaluated texts ("<DB.\"Menge\">", "MasterData1"), since
    // the first is evaluated once per row. nullopt: not an aggregate here.
    virtual std::optional<QVariant> aggregate(const QString &upperName, const QStringList &argTexts);
};

struct Evaluation
{
    QVariant value;
    QString error; // German text naming what could not be evaluated; empty on success
    bool ok() const { return error.isEmpty(); }
};

Evaluation evaluate(const QString &expression, Scope &scope);

// A memo text with its bracketed expressions ("Teil [DB."Nr"]") replaced by
// their values, each through `format` when given. Brackets nest
// ("[IIF([x] > 1, 'a', 'b')]" is one expression). Errors are collected in
// *errors, and the expression's text stays in place of its value.
QString expandText(const QString &text, Scope &scope, QStringList *errors = nullptr,
                   const std::function<QString(const QVariant &)> &format = {});

// A value as a report shows it: numbers with a decimal comma and no thousands
// separator, dates as "dd.MM.yyyy", date-times with the time, booleans as
// "True"/"False".
QString displayText(const QVariant &value);

// Delphi's FormatFloat ("#,##0.00", "0.###", "0") with German separators.
QString formatFloat(const QString &format, double value);
// Delphi's FormatDateTime ("dd.mm.yyyy hh:nn:ss", "d.m.yy", "yyyy").
QString formatDateTime(const QString &format, const QDateTime &value);
// The display format of a memo: kind "fkNumeric" (a Format pattern such as
// "%2.2n", "%g", "%d", or a FormatFloat pattern), "fkDateTime", "fkBoolean"
// ("Nein,Ja"), anything else shows the value as displayText() does.
QString applyDisplayFormat(const QString &kind, const QString &format, const QVariant &value);

} // namespace zk::report
