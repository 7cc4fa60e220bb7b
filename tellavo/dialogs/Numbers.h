#pragma once
// Reading the numbers typed into Tellavo's dialogs, with the conversion
// message a field that holds none gets, and the buttons the dialogs share.

#include <QString>

#include <optional>

class QDialog;
class QDialogButtonBox;

namespace zk::tellavo {

// A whole number ("12", " -3 "); nullopt for anything else.
std::optional<int> wholeNumber(const QString &text);
// A number in the German format ("2,5", "5"); nullopt for anything else.
std::optional<double> userNumber(const QString &text);
// "'abc' ist kein gültiger Integerwert." / "... Gleitkommawert."
QString notWholeNumberMessage(const QString &text);
QString notNumberMessage(const QString &text);

// The "&OK" and "&Abbruch" buttons of a dialog, accepting and rejecting it.
QDialogButtonBox *okCancelButtons(QDialog *dialog);

} // namespace zk::tellavo
