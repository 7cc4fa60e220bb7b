#pragma once
// Which viewer page shows a file: from the tab's extension, its entry in the
// external-program table and the viewer settings. The table of rules lives
// here alone, so the page chooser can be read and tested as one piece.

#include "core/settings/ExtPrg.h"

#include <QString>

namespace zk::masks::viewerpages {

// The pages of the viewer notebook `View`, by index.
enum Page {
    DefaultPage = 0,
    DwgPage = 1,
    TextPage = 2,
    PixelPage = 3,
    OfficePage = 4,
    InventorPage = 5, // the black "Inventor" panel; no file's extension calls for it
    VideoPage = 6,
    VectorPage = 7,
    AutoVuePage = 8,
    GeoPage = 10,
    MessagePage = 11,
    CadEditorPage = 12,
    PdfPage = 13,
};

// What is done with the file.
enum class Viewer {
    None,        // the entry says "no viewer": page 0
    ShellView,   // the desktop's thumbnail (or the file's icon) on page 7
    AutoVue,     // an AutoVue entry; no such control here: page 4
    Pdf,         // page 13
    Geo,         // TRUMPF files: read-only text on page 10
    Metafile,    // page 7
    Drawing,     // the drawing engine on page 1
    CadEditor,   // neutral CAD formats: page 12
    PartPreview, // SolidWorks and Inventor: the preview picture (file + "ZK") on page 3
    Rtf,         // page 2, rich text
    Text,        // page 2, plain text
    Video,       // page 6
    Picture,     // page 3
    Unchanged,   // the page on view stays (page 4 when the office page was chosen)
};

struct Choice
{
    Viewer viewer = Viewer::Unchanged;
    // The office page with program, folder and state comes first (the
    // extension has an entry, no built-in viewer and is not built in).
    bool officePage = false;
    // The open button's file is set (no built-in viewer, an entry, no AutoVue).
    bool openButton = false;
};

// The extension is one of the 44 the built-in viewer knows (exact case).
bool isBuiltInExtension(const QString &ext);

// `entry`: the extension's entry, nullptr when the list has none.
Choice choosePage(const QString &ext, const PExtList *entry);

// The page the viewer shows on.
int pageOf(Viewer viewer);

} // namespace zk::masks::viewerpages
