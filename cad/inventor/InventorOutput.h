#pragma once
// Output steps shared by the Inventor link's save command and the Inventor
// batch: printing a document, the preview picture in the presentation look
// and the PDF through Inventor's PDF translator.

#include "core/settings/Settings.h"
#include "platform/automation/Automation.h"

#include <QString>

namespace zk::cad {

// The object a get of the member gives; an empty answer is the server's
// "Objektvariable nicht festgelegt." error.
zk::automation::ObjectPtr requireObject(const zk::automation::ObjectPtr &from, qint32 member,
                                        const zk::automation::Args &args = {});

// The active document of the running Inventor; nullptr without Inventor or
// without a document.
zk::automation::ObjectPtr activeDocumentIfAny();

// Prints the document through its print manager with Inventor's current
// printer settings.
void printDocument(const zk::automation::ObjectPtr &doc);

// The presentation look: white sheet for a drawing, the "Präsentation"
// ("Presentation" in English) colour scheme with background type 52737 for
// any other document. Created, it remembers the active scheme and the
// background type; restore() puts back what it switched, and the destructor
// does so when an error ended the command before.
class PresentationLook
{
public:
    PresentationLook(zk::automation::ObjectPtr app, zk::automation::ObjectPtr doc, bool drawing);
    ~PresentationLook();
    PresentationLook(const PresentationLook &) = delete;
    PresentationLook &operator=(const PresentationLook &) = delete;

    void switchOn();
    void restore();

    // A white colour of the server.
    zk::automation::ObjectPtr white() const;

private:
    zk::automation::ObjectPtr m_app;
    zk::automation::ObjectPtr m_doc;
    bool m_drawing;
    QString m_scheme;
    qint64 m_backgroundType = 0;
    zk::automation::ObjectPtr m_sheetColor; // remembered when switched
    bool m_switched = false;
    bool m_restored = false;
};

// Paths as Inventor names them (Windows or local form): the path with the
// extension after the last "." of its file name replaced (a name without one
// gets it appended), the extension without its dot, the file name without
// folder and extension.
QString changeFileExt(const QString &path, const QString &ext);
QString fileSuffix(const QString &path);
QString fileBaseName(const QString &path);

// True when the file exists and another program holds it.
bool IsFileInUse(const QString &path);

// The translator's format text of the flat pattern as DWG, from the settings'
// AutoCAD version and layers.
QString flatPatternFormat(const Settings::Inventor &settings);

// Length and width (mm, the larger extent is the length; equal extents: X),
// area (m²) of a flat pattern from its extents in cm.
struct FlatPatternSize
{
    double length = 0;
    double width = 0;
    double area = 0;
};
FlatPatternSize flatPatternSize(double xExtent, double yExtent);

// Rounded half away from zero to `decimals`, on the number's shortest
// decimal form (1.005 gives 1.01).
double roundedHalfAway(double value, int decimals);

// The preview picture of a file as the mask's file tree shows it: the file's
// path with "." + its extension in lower case + "ZK" (4711.ipt: 4711.iptZK).
QString previewPicturePath(const QString &file);

struct PreviewLook
{
    int orientation = 0; // camera view orientation; 0 leaves the view
    bool fit = false;    // fit and apply the camera first
    bool removeBackground = true;
    int width = 1920;
    int height = 1200;
};

// Saves the camera's view as `png` (top and bottom colour) and renames it to
// the preview picture of `file`, replacing an old one; a failed rename is not
// reported.
void savePreview(const zk::automation::ObjectPtr &camera, const zk::automation::ObjectPtr &top,
                 const zk::automation::ObjectPtr &bottom, const QString &file, const QString &png, int width,
                 int height);

// Saves the active view as `png` (white top and bottom) and renames it to the
// preview picture of `file`, replacing an old one; a failed rename is not
// reported. The look is put back afterwards, also after an error.
void writePreviewPicture(const zk::automation::ObjectPtr &app, const zk::automation::ObjectPtr &doc, bool drawing,
                         const QString &file, const QString &png, const PreviewLook &look);

// Saves the document as PDF through the PDF translator add-in with the sheet
// range "all sheets". With `askOptions` only when the add-in reports save
// options for it; false when it did not.
bool savePdfThroughTranslator(const zk::automation::ObjectPtr &app, const zk::automation::ObjectPtr &doc,
                              const QString &pdf, bool askOptions);

} // namespace zk::cad
