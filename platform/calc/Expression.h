#pragma once
// Arithmetic expressions of calculated fields: numbers with "." as the decimal
// point, + - * / ^, parentheses, comparisons, the functions of muparser (sin,
// cos, tan, sqrt, abs, rint, min, max, sum, avg, ln, log, exp, ...) with ";"
// between their arguments, and named variables.
//
// Values come in as variables, never as text pasted into the expression, so a
// value can only ever be a number and never changes what is calculated.

#include <QList>
#include <QString>

#include <optional>

namespace zk::calc {

struct Variable
{
    QString name; // letters, digits and "_", not starting with a digit
    double value = 0.0;
};

struct Outcome
{
    std::optional<double> value;
    QString error; // the parser's message (English), empty on success

    bool ok() const { return value.has_value(); }
};

// Evaluates `expression` with the variables given. An expression that does not
// parse, names an unknown variable or function, or gives no finite number
// (division by zero, the root of a negative number) is an error.
Outcome evaluate(const QString &expression, const QList<Variable> &variables = {});

// Whether `name` may name a variable.
bool isValidVariableName(const QString &name);

} // namespace zk::calc
