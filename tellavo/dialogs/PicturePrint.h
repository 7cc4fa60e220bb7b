#pragma once
// Printing one picture on one job, as the main window's and the simulation
// window's "Drucken" do: the print options dialog, then the printer.

#include <QImage>
#include <QString>

class QPrinter;
class QWidget;

namespace zk::tellavo {

// Asks for the print options and prints the picture on `printer` under the
// job title. Nothing happens on cancel; a size field that holds no number
// stops with the conversion message. False when nothing was printed.
bool printPictureWithOptions(QWidget *parent, QPrinter &printer, const QImage &picture, const QString &title);

// The printer setup dialog for the program's printer.
void printerSetup(QWidget *parent, QPrinter &printer);

} // namespace zk::tellavo
