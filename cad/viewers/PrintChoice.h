#pragma once
// The printer choices a viewer keeps per user (section "PDF_Print" of the
// per-user INI): printer, paper, copies and orientation. The printer is kept
// by name ("PrinterName") beside its index in the printer list
// ("PrinterIndex"), because indices change between machines; the name is
// tried first, then the index, and a printer that is gone gives the default
// printer with a notice.

#include <QString>

class QPrinter;
class QWidget;

namespace zk::viewers {

// Applies the section to the printer; nothing when the file or section is
// missing. A missing printer shows a German notice naming it.
void loadPrintChoice(QPrinter &printer, const QString &iniFile, const QString &section, QWidget *parent);
// Writes the printer's choices; false when the file cannot be written.
bool savePrintChoice(const QPrinter &printer, const QString &iniFile, const QString &section);

} // namespace zk::viewers
