// TMain's scanning through SANE: single pages into the view, or several
// pages into one multi-page TIFF file that is then opened.

#include "tellavo/workbench/TMain.h"

#include "tellavo/dialogs/FilePrompt.h"
#include "tellavo/imaging/PictureFormats.h"

#include "platform/picture/PictureFile.h"
#include "platform/pictureview/PictureView.h"
#include "platform/scan/Scanner.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QSpinBox>

namespace zk::tellavo {

namespace {

const QString NoScanner = QStringLiteral("Kein Scanner konfiguriert auf Ihrem Computer ");

} // namespace

// Offers the devices found now and remembers the choice in m_scanner, which ScanMenuClick reads
// later. Cancelling leaves the earlier choice in place.
void TMain::SelectScannerMenuClick()
{
    const QList<scan::Device> found = scan::devices();
    if (found.isEmpty()) {
        ui::error(this, NoScanner);
        return;
    }
    QStringList labels;
    int current = 0;
    for (const scan::Device &device : found) {
        // The size is taken before the label is appended, so it is the index this device is about
        // to get: with two labels already listed, a match gives 2. Without a match the first entry
        // stays preselected.
        if (device.name == m_scanner)
            current = int(labels.size());
        labels << device.label();
    }
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, QStringLiteral("Scanner auswählen"), QStringLiteral("Scanner:"),
                                                 labels, current, false, &ok);
    // The labels were filled in the order of the device list, so a label's index is also its
    // device's index.
    if (ok)
        m_scanner = found.at(labels.indexOf(chosen)).name;
}

void TMain::ScanMenuClick()
{
    if (!dirtyCheckPassed())
        return;
    const QList<scan::Device> found = scan::devices();
    if (found.isEmpty()) {
        ui::error(this, NoScanner);
        return;
    }
    // A remembered scanner that is no longer attached falls back to the first device; the empty
    // check above guarantees there is one.
    if (m_scanner.isEmpty() || std::none_of(found.begin(), found.end(), [this](const scan::Device &d) { return d.name == m_scanner; }))
        m_scanner = found.constFirst().name;

    const ui::Button more = ui::questionYesNoCancel(this, QStringLiteral("Weitere Seiten einscannen?"));
    if (more == ui::Button::Cancel)
        return;
    QString tiffName;
    if (more == ui::Button::Yes) {
        FileRequest request;
        request.kind = FileRequest::Kind::Save;
        request.caption = QStringLiteral("Speichern unter...");
        request.filter = QStringLiteral("TIFF (*.tiff *.tif)");
        request.defaultSuffix = QStringLiteral("tiff");
        if (!FFileName.isEmpty()) {
            const QFileInfo info(FFileName);
            // Only the last suffix is replaced, so plan.v2.png suggests plan.v2.tiff in the same
            // folder.
            request.name = info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".tiff"));
        }
        tiffName = askFile(this, request);
        if (tiffName.isEmpty())
            return;
        FFileName = tiffName;
    }
    scanPages(more == ui::Button::Yes, tiffName);
}

void TMain::scanPages(bool multiPage, const QString &tiffName)
{
    // Stays empty until the first page arrives, because the compression is chosen from that page's
    // image.
    std::optional<picture::MultiPageTiffWriter> writer;
    int pages = 0;
    for (;;) {
        scan::ScanResult result;
        runBusy([&] { result = scan::scan(m_scanner, &m_cancel); }, true);
        // Cancelling or a scan error leaves only the loop, so pages already appended are still
        // committed and opened below.
        if (result.cancelled)
            break;
        if (!result.error.isEmpty()) {
            ui::error(this, result.error);
            break;
        }
        if (!multiPage) {
            // A single page exists only in memory: it counts as unsaved, has no file name, and
            // undo must not return to the picture before it.
            FUndoGraphic = QImage();
            setPicture(result.image);
            FDirty = true;
            FFileName.clear();
            FMultiPageFileName.clear();
            ZoomFaktorChange();
            return;
        }
        if (!writer)
            writer.emplace(tiffName, tiffCompressionFor(result.image));
        if (!writer->append(result.image)) {
            ui::error(this, writer->error());
            return;
        }
        ++pages;
        setPicture(result.image);
        FDirty = false;
        ZoomFaktorChange();
        if (ui::question(this, QStringLiteral("Seite %1 eingescannt. Weitere Seite einscannen?").arg(pages))
            != ui::Button::Yes)
            break;
    }
    if (!writer || pages == 0)
        return;
    if (!writer->commit()) {
        ui::error(this, writer->error());
        return;
    }
    LoadFile(tiffName);
}

} // namespace zk::tellavo
