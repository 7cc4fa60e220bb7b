// viewer_demo pdf|wmf|picture|cad|step FOLDER [--slides]: the viewer window over
// the files of FOLDER, one record per file name, as the mask would open it.

#include "cad/cadeditor/CadEditorDlg.h"
#include "cad/viewercommands/DrawingCadView.h"
#include "cad/viewercommands/ShapeCadView.h"
#include "cad/viewers/PdfViewerDlg.h"
#include "cad/viewers/PixelViewerDlg.h"
#include "cad/viewers/VectorViewerDlg.h"
#include "core/context/Busy.h"
#include "listrecords.h"
#include "platform/cadeditor/CadEditorControl.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

using namespace zk::viewers;

// Builds a record list from the files in a folder that match the kind, then runs one modal window
// over it until it is closed. The kind picks both the file pattern and the window; an unknown one
// falls through to JPEG files and the pixel viewer. The context holds pointers to records and
// busy, so both are declared before the window and outlive it. With --slides the list page is
// opened by a timer, which fires once exec() runs the event loop; the cad and step kinds ignore
// that switch.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as the first argument, so kind and folder make three.
    if (args.size() < 3)
        return 2;
    const QString kind = args[1];
    const QDir folder(args[2]);
    const bool slides = args.contains(QStringLiteral("--slides"));
    const QString ext = kind == "pdf" ? "*.pdf" : kind == "wmf" ? "*.wmf" : kind == "cad" ? "*.dxf" : kind == "step" ? "*.stp" : "*.jpg";
    QList<zk::test::ListRecords::Row> rows;
    qint64 key = 1;
    QStringList files = folder.entryList({ext}, QDir::Files, QDir::Name);
    // A name with an underscore gets no record and uses up no key. completeBaseName() cuts just
    // the last suffix, so "a.b.pdf" becomes "a.b".
    for (const QString &f : files)
        if (!f.contains('_'))
            rows.append({key++, QFileInfo(f).completeBaseName()});
    zk::test::ListRecords records(folder.absolutePath(), rows);
    BusyState busy;
    ViewerContext context;
    context.busy = &busy;
    context.records = &records;
    context.userFolder = QDir::tempPath();
    context.databaseUser = "demo";
    const QString first = files.isEmpty() ? QString() : folder.filePath(files.first());
    std::unique_ptr<QDialog> window;
    if (kind == "pdf") {
        auto *w = new TfrmPDFViewer(context);
        w->FFileName = first;
        if (slides)
            QTimer::singleShot(500, w, [w] { w->dxBarLargeButton1Click(); });
        window.reset(w);
    } else if (kind == "wmf") {
        auto *w = new TfrmVectorViewer(context);
        w->loadFile(first);
        if (slides)
            QTimer::singleShot(500, w, [w] { w->ListeClick(); });
        window.reset(w);
    } else if (kind == "cad" || kind == "step") {
        // Static, so the registry lasts until the program ends and outlives the editor built over
        // it.
        static zk::cadeditor::CadViewRegistry views;
        zk::viewercommands::registerDrawingView(views);
        zk::viewercommands::registerShapeView(views);
        auto *w = new zk::cadeditor::TfrmCadEditor(views);
        w->fCadFile = first;
        window.reset(w);
    } else {
        auto *w = new TfrmPixelViewer(context);
        w->LoadFile(first);
        if (slides)
            QTimer::singleShot(500, w, [w] { w->dxBarListeClick(); });
        window.reset(w);
    }
    window->resize(1500, 950);
    window->exec();
    return 0;
}
