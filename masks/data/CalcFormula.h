#pragma once
// The formulas of calculated fields (table settings section onCALC): an
// arithmetic expression with field references "<Field>" (or "<Table:Field>"
// for a related table's record). Each reference becomes a variable of the
// expression that holds the field's value; the value itself never becomes
// part of the expression's text. A "," in the formula is a decimal point, as
// field values are written with a decimal comma.

#include <QString>

#include <functional>
#include <optional>

namespace zk::masks {

// A field reference's number: nullopt with *error set when the field is
// missing, empty or holds no number.
using FormulaValue = std::function<std::optional<double>(const QString &reference, QString *error)>;

struct FormulaResult
{
    std::optional<double> value;
    QString error;
};

FormulaResult calculateFormula(const QString &formula, const FormulaValue &value);

// A field's text as a number: "1,5", "1.5", "1.234,5"; nullopt for anything else.
std::optional<double> numberOfText(const QString &text);

// The value as the calculated field's text: with `decimals` -1 the shortest
// form, else fixed notation with that many decimals (10 significant digits);
// German decimal comma.
QString formatCalculated(double value, int decimals);

} // namespace zk::masks
