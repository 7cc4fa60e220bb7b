/*
 * Evaluates the formula of a calculated field and converts between field texts and numbers.
 * calculateFormula turns each field reference into a named variable whose number comes from the
 * caller's callback, and hands expression and variables to the evaluator. formatCalculated then
 * writes such a result as German text.
 */
#include "masks/data/CalcFormula.h"

#include "core/placeholders/Placeholders.h"

#include "platform/calc/Expression.h"
#include "platform/text/German.h"

#include <cmath>

namespace zk::masks {

std::optional<double> numberOfText(const QString &text)
{
    // The first reading that succeeds wins: parseNumber sees only the texts parseDecimal refused.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (const std::optional<double> v = zk::text::parseDecimal(t))
        return v;
    return zk::text::parseNumber(t);
}

// With a field A holding 2, "<A>*1,5" becomes the expression " zkfeld0 *1.5" with the variable
// zkfeld0 = 2.
FormulaResult calculateFormula(const QString &formula, const FormulaValue &value)
{
    FormulaResult result;
    QString expression;
    QList<zk::calc::Variable> variables;
    const auto appendFormulaText = [&expression](QStringView part) {
        QString t = part.toString();
        // Only the text between references passes here, so field values are untouched by the swap.
        t.replace(u',', u'.');
        expression += t;
    };
    const bool complete = ScanFieldReferences(formula, appendFormulaText, [&](const QString &reference, QStringView) {
        QString error;
        const std::optional<double> v = value ? value(reference, &error) : std::nullopt;
        if (!v) {
            // Returning false ends the scan; the result then carries the error and no value.
            result.error = error.isEmpty() ? QStringLiteral("Feld %1 hat keinen Wert").arg(reference) : error;
            return false;
        }
        const QString name = QStringLiteral("zkfeld") + QString::number(variables.size());
        variables << zk::calc::Variable{name, *v};
        // The blanks keep the variable name from merging with a letter or digit next to the
        // reference.
        expression += u' ' + name + u' ';
        return true;
    });
    if (!complete)
        return result;
    const zk::calc::Outcome outcome = zk::calc::evaluate(expression, variables);
    result.value = outcome.value;
    result.error = outcome.error;
    return result;
}

QString formatCalculated(double value, int decimals)
{
    if (decimals < 0)
        return zk::text::formatFloat(value);
    // Ten significant digits, as the fixed notation of the program writes them.
    if (value != 0.0) {
        // Digits before the decimal point; zero is excluded above because it has no logarithm.
        // 1234567.8916 gives 7, so 3 decimals are kept and the value is rounded to 1234567.892
        // before formatting. From 11 digits on, keep is negative and whole places are rounded.
        const int magnitude = int(std::floor(std::log10(std::fabs(value)))) + 1;
        const int keep = 10 - magnitude;
        if (keep < decimals) {
            const double scale = std::pow(10.0, keep);
            value = std::round(value * scale) / scale;
        }
    }
    return zk::text::formatFixed(value, decimals);
}

} // namespace zk::masks
