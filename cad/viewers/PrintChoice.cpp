/*
 * Copies a printer choice between a QPrinter and one INI section, using the same five keys in both
 * directions. Loading picks the printer first and then sets paper, copies and orientation on it,
 * each with its own answer to a missing or unusable value. Saving writes what the QPrinter reports
 * at that moment and hands back the result of the INI save.
 */
#include "cad/viewers/PrintChoice.h"

#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace zk::viewers {

namespace {
const QString kName = QStringLiteral("PrinterName");
const QString kIndex = QStringLiteral("PrinterIndex");
const QString kPaper = QStringLiteral("PaperIndex");
const QString kCopies = QStringLiteral("Copies");
const QString kOrientation = QStringLiteral("Orientation");
// The print device numbers orientations 1 portrait, 2 landscape.
constexpr int kPortrait = 1;
constexpr int kLandscape = 2;
} // namespace

void loadPrintChoice(QPrinter &printer, const QString &iniFile, const QString &section, QWidget *parent)
{
    if (!QFileInfo::exists(iniFile))
        return;
    const zk::ini::IniFile ini(iniFile);
    if (!ini.sectionExists(section))
        return;
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    const QString name = ini.readString(section, kName, QString());
    const int index = ini.readInteger(section, kIndex, -1);
    QString chosen;
    // The index counts only when no name is stored: a stored name that is not in the list goes to
    // the default printer, even if the index would fit.
    if (!name.isEmpty() && printers.contains(name))
        chosen = name;
    else if (name.isEmpty() && index >= 0 && index < printers.size())
        chosen = printers.at(index);
    if (!chosen.isEmpty()) {
        // With neither a name nor an index stored, both branches are passed over and the printer
        // stays as the caller set it, without a notice.
        printer.setPrinterName(chosen);
    } else if (!name.isEmpty() || index >= 0) {
        const QString wanted = name.isEmpty() ? QStringLiteral("Nr. %1").arg(index) : name;
        const QString fallback = QPrinterInfo::defaultPrinterName();
        if (!fallback.isEmpty())
            printer.setPrinterName(fallback);
        zk::ui::information(parent, QStringLiteral("Der Drucker \"%1\" ist nicht vorhanden; es wird der Standarddrucker%2 verwendet.")
                                        .arg(wanted, fallback.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(fallback)));
    }
    const int paper = ini.readInteger(section, kPaper, -1);
    if (paper > 0) {
        // The number is a Windows paper id, as written by savePrintChoice. An id that Qt does not
        // know comes back as Custom and leaves the page size alone.
        const QPageSize::PageSizeId id = QPageSize::id(paper);
        if (id != QPageSize::Custom)
            printer.setPageSize(QPageSize(id));
    }
    const int copies = ini.readInteger(section, kCopies, printer.copyCount());
    if (copies > 0)
        printer.setCopyCount(copies);
    // The mask keeps the low 15 bits, so 0x8001 still reads as 1, portrait. A missing key or any
    // number other than 1 gives landscape.
    const int orientation = ini.readInteger(section, kOrientation, kLandscape) & 0x7fff;
    printer.setPageOrientation(orientation == kPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
}

bool savePrintChoice(const QPrinter &printer, const QString &iniFile, const QString &section)
{
    zk::ini::IniFile ini(iniFile);
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    ini.writeString(section, kName, printer.printerName());
    // indexOf gives -1 for a printer outside the list, which loadPrintChoice reads as no index.
    ini.writeInteger(section, kIndex, int(printers.indexOf(printer.printerName())));
    ini.writeInteger(section, kPaper, printer.pageLayout().pageSize().windowsId());
    ini.writeInteger(section, kCopies, printer.copyCount());
    ini.writeInteger(section, kOrientation,
                     printer.pageLayout().orientation() == QPageLayout::Portrait ? kPortrait : kLandscape);
    return ini.save();
}

} // namespace zk::viewers
