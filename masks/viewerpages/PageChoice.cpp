/*
 * Decides from an extension and its program entry how a file is shown, and maps that decision to a
 * notebook page. The rules run from the entry's flags to the extension and the first match wins,
 * so their order is part of the result. Nothing is stored or loaded here.
 */
#include "masks/viewerpages/PageChoice.h"

#include <QStringList>

namespace zk::masks::viewerpages {

namespace {

// The extension is expected with its dot, as in ".GEO".
bool oneOf(const QString &ext, std::initializer_list<const char *> list)
{
    for (const char *e : list)
        if (ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool isBuiltInExtension(const QString &ext)
{
    return SeededExtensions.contains(ext);
}

Choice choosePage(const QString &ext, const PExtList *entry)
{
    Choice c;
    // This flag beats all others in the entry, and neither the office page nor the open button is
    // asked for.
    if (entry && entry->NoViewer) {
        c.viewer = Viewer::None;
        return c;
    }
    if (entry && entry->UseShellView) {
        c.viewer = Viewer::ShellView;
        return c;
    }
    // Without an entry this is false, and the next condition then sets neither flag.
    const bool internExt = entry && entry->UseIntern;
    // Both flags are independent of the viewer picked below: an entry with PrgASCII for an
    // extension that is not built in asks for the office page and still gets the text viewer.
    // PrgASCII is tested before the video and picture lists, so a ".PNG" entry with it is shown as
    // text. A lower-case ".pdf" misses the exact test and, without PrgASCII, stays Unchanged.
    if (entry && !entry->UseAutoVue && !internExt) {
        c.openButton = true;
        c.officePage = !isBuiltInExtension(ext);
    }
    // PDF and the drawing formats compare exactly, the lists without regard to case.
    if (entry && entry->UseAutoVue)
        c.viewer = Viewer::AutoVue;
    else if (ext == QLatin1String(".PDF"))
        c.viewer = Viewer::Pdf;
    else if (oneOf(ext, {".GEO", ".TMT", ".TAF", ".GMT", ".BMT", ".MTL", ".RPF", ".WZG", ".TRG", ".VLG", ".MMT"}))
        c.viewer = Viewer::Geo;
    else if (ext == QLatin1String(".WMF"))
        c.viewer = Viewer::Metafile;
    else if (ext == QLatin1String(".DWG") || ext == QLatin1String(".DXF"))
        c.viewer = Viewer::Drawing;
    else if (ext == QLatin1String(".STP") || ext == QLatin1String(".STEP") || ext == QLatin1String(".DWF")
             || ext == QLatin1String(".SAT") || ext == QLatin1String(".IGES") || ext == QLatin1String(".IGS"))
        c.viewer = Viewer::CadEditor;
    else if (oneOf(ext, {".SLDPRT", ".SLDASM", ".SLDDRW", ".IPT", ".IAM", ".IPN", ".IDE", ".IDW"}))
        c.viewer = Viewer::PartPreview;
    else if (ext == QLatin1String(".RTF"))
        c.viewer = Viewer::Rtf;
    else if (ext == QLatin1String(".TXT") || (entry && entry->PrgASCII))
        c.viewer = Viewer::Text;
    else if (oneOf(ext, {".ASF", ".MPG", ".MPEG", ".AVI", ".WMV"}))
        c.viewer = Viewer::Video;
    else if (oneOf(ext, {".TGA", ".PCX", ".JPG", ".TIF", ".TIFF", ".PNG", ".JPEG", ".AFI", ".DCX", ".PCC", ".VST",
                         ".GIF", ".BMP"}))
        c.viewer = Viewer::Picture;
    return c;
}

// An AutoVue file maps to the office page, not to AutoVuePage. Unchanged has no page of its own
// and gives -1.
int pageOf(Viewer viewer)
{
    switch (viewer) {
    case Viewer::None:
        return DefaultPage;
    case Viewer::ShellView:
    case Viewer::Metafile:
        return VectorPage;
    case Viewer::AutoVue:
        return OfficePage;
    case Viewer::Pdf:
        return PdfPage;
    case Viewer::Geo:
        return GeoPage;
    case Viewer::Drawing:
        return DwgPage;
    case Viewer::CadEditor:
        return CadEditorPage;
    case Viewer::PartPreview:
    case Viewer::Picture:
        return PixelPage;
    case Viewer::Rtf:
    case Viewer::Text:
        return TextPage;
    case Viewer::Video:
        return VideoPage;
    case Viewer::Unchanged:
        break;
    }
    return -1;
}

} // namespace zk::masks::viewerpages
