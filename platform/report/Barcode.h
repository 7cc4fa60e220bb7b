#pragma once
// Bar codes of the common kinds, drawn by the report from their module widths.

#include <QList>
#include <QString>

namespace zk::report::detail {

// The widths (in narrow modules) of alternating bars and gaps, bar first, for
// the text in the given kind: "bcCode39", "bcCode39Extended" (as Code 39),
// "bcCode128" (set B), "bcCodeEAN13" (12 or 13 digits; the check digit is
// computed), "bcCode_2_5_interleaved" (an even number of digits). Empty with a
// German text in *error when the text cannot be coded in that kind or the kind
// is unknown.
QList<int> barcodeModules(const QString &kind, const QString &text, QString *error = nullptr);

} // namespace zk::report::detail
