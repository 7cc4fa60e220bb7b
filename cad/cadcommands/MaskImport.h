#pragma once
// "Zeichnung Importieren" on a mask window: the import window works on the
// record shown, its drawing template, its record folder and index value, and
// writes attribute values into the record's fields.

#include <QString>

#include <functional>

class TfrmMaske;

namespace zk::cadimport {
class TfrmCadImport;
}

namespace zk::cadcommands {

struct ImportOptions
{
    // The converter command that writes DWG ([DWG] DWGSchreiben); empty: DXF is written instead.
    QString dwgWriterCommand;
    // Shows a drawing in the DWG/DXF viewer (a click on the preview); none when empty.
    std::function<void(const QString &file)> openViewer;
    // Shows the window; true for OK. Modal unless set.
    std::function<bool(zk::cadimport::TfrmCadImport &dialog)> run;
};

// `ZeichnungImportieren1Click` on the mask: a record being inserted gets its
// number first, the window opens on the record's base path, and the record's
// files are shown anew after OK. False when nothing was imported (no open
// table, no number, no usable file name, or the window was cancelled).
bool importDrawing(TfrmMaske &mask, const ImportOptions &options);

} // namespace zk::cadcommands
