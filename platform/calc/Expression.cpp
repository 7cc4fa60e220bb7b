/*
 * Evaluates one expression with muParser, built afresh for each call, and hands back either a
 * value or an error text. Names are checked before they are defined, and the parser's exceptions
 * end here as text.
 */
#include "platform/calc/Expression.h"

#include <muParser.h>

#include <cmath>
#include <vector>

namespace zk::calc {

bool isValidVariableName(const QString &name)
{
    if (name.isEmpty() || name.at(0).isDigit())
        return false;
    for (const QChar c : name) {
        // The limit of 128 admits ASCII letters and digits alone, so "Länge" is refused.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

Outcome evaluate(const QString &expression, const QList<Variable> &variables)
{
    Outcome outcome;
    // muparser keeps pointers to the variables: they live until the end.
    std::vector<double> values;
    // Reserved in full beforehand: a push_back that reallocated would leave the parser with
    // dangling pointers to earlier values.
    values.reserve(size_t(variables.size()));
    try {
        mu::Parser parser;
        parser.SetDecSep('.');
        parser.SetArgSep(';');
        for (const Variable &v : variables) {
            if (!isValidVariableName(v.name)) {
                outcome.error = QStringLiteral("invalid variable name \"%1\"").arg(v.name);
                return outcome;
            }
            values.push_back(v.value);
            parser.DefineVar(v.name.toStdString(), &values.back());
        }
        parser.SetExpr(expression.toStdString());
        const double result = parser.Eval();
        // Floating-point arithmetic can yield infinity or NaN without an exception.
        if (!std::isfinite(result)) {
            outcome.error = QStringLiteral("the result is no finite number");
            return outcome;
        }
        outcome.value = result;
    } catch (const mu::Parser::exception_type &e) {
        outcome.error = QString::fromStdString(e.GetMsg());
    }
    return outcome;
}

} // namespace zk::calc
