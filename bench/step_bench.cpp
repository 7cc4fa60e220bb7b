// A STEP assembly of about 50 MB opened in the CAD editor control until its
// first 3D view is drawn, beside its floor in the same run: OpenCASCADE
// alone reading the same file (STEPControl_Reader, all roots) and meshing it
// (BRepMesh_IncrementalMesh with the deflection the 3D view uses, handed in
// ready, so the floor does not even measure the model).
//
// The assembly is written once into a temporary folder: plates of varying
// size, each with its own pattern of holes, placed side by side on a grid of
// floors as the components of one product.
//
//   QT_QPA_PLATFORM=offscreen zalkor-bench-step [--parts 640] [--repeat 3] [--file X.stp, written when missing] [--only ours|floor]

#include "cad/viewercommands/ShapeCadView.h"
#include "platform/cadeditor/CadEditorControl.h"
#include "platform/cadeditor/CadEditorXml.h"
#include "platform/shape3d/ShapeView.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// One plate w x h x t with holes of varying diameter on a jittered grid.
TopoDS_Shape plate(QRandomGenerator &random)
{
    const double w = 200 + random.bounded(200);
    const double h = 100 + random.bounded(150);
    const double t = 2 + random.bounded(8);
    BRepBuilderAPI_MakePolygon outline(gp_Pnt(0, 0, 0), gp_Pnt(w, 0, 0), gp_Pnt(w, h, 0), gp_Pnt(0, h, 0), true);
    BRepBuilderAPI_MakeFace face(gp_Pln(gp::XOY()), outline.Wire());
    const int columns = 3 + random.bounded(4);
    const int rows = 2 + random.bounded(3);
    const double cellW = w / columns, cellH = h / rows;
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            const double radius = std::min(cellW, cellH) * (0.12 + 0.2 * random.generateDouble());
            const double x = cellW * (c + 0.5) + (random.generateDouble() - 0.5) * (cellW / 2 - 2 * radius);
            const double y = cellH * (r + 0.5) + (random.generateDouble() - 0.5) * (cellH / 2 - 2 * radius);
            const gp_Circ circle(gp_Ax2(gp_Pnt(x, y, 0), gp::DZ()), radius);
            const TopoDS_Wire hole = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle).Edge()).Wire();
            face.Add(TopoDS::Wire(hole.Reversed()));
        }
    }
    return BRepPrimAPI_MakePrism(face.Face(), gp_Vec(0, 0, t)).Shape();
}

// The parts as the components of one product, each in its own place.
void writeAssembly(const QString &path, int parts)
{
    QRandomGenerator random(4711);
    BRep_Builder builder;
    TopoDS_Compound assembly;
    builder.MakeCompound(assembly);
    const int perRow = int(std::ceil(std::sqrt(double(parts))));
    for (int i = 0; i < parts; ++i) {
        gp_Trsf place;
        place.SetRotation(gp_Ax1(gp::Origin(), gp::DZ()), (i % 4) * M_PI / 2);
        gp_Trsf move;
        move.SetTranslation(gp_Vec((i % perRow) * 450.0, (i / perRow % perRow) * 450.0, (i / (perRow * perRow)) * 50.0));
        builder.Add(assembly, plate(random).Located(TopLoc_Location(move * place)));
    }
    Interface_Static::SetIVal("write.step.assembly", 1);
    STEPControl_Writer writer;
    if (writer.Transfer(assembly, STEPControl_AsIs) != IFSelect_RetDone
        || writer.Write(QFile::encodeName(path).constData()) != IFSelect_RetDone) {
        std::fprintf(stderr, "writing %s failed\n", qPrintable(path));
        std::exit(1);
    }
}

// The deflection the 3D view derives from the model's size.
double deflectionOf(const TopoDS_Shape &shape)
{
    QElapsedTimer t;
    t.start();
    Bnd_Box box;
    BRepBndLib::Add(shape, box);
    std::printf("bounds of the unmeshed model (the view measures them before meshing): %.1f ms\n", t.nsecsElapsed() / 1e6);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    return std::max(std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) + (z1 - z0) * (z1 - z0)) * 0.001, 1e-6);
}

TopoDS_Shape readStep(const QString &path)
{
    STEPControl_Reader reader;
    if (reader.ReadFile(QFile::encodeName(path).constData()) != IFSelect_RetDone) {
        std::fprintf(stderr, "reading %s failed\n", qPrintable(path));
        std::exit(1);
    }
    reader.TransferRoots();
    return reader.OneShape();
}

struct FloorTimes
{
    double read = 0, mesh = 0;
    int triangles = 0;
};

FloorTimes floorRun(const QString &path, double deflection)
{
    FloorTimes times;
    QElapsedTimer t;
    t.start();
    const TopoDS_Shape shape = readStep(path);
    times.read = t.nsecsElapsed() / 1e6;
    t.restart();
    BRepMesh_IncrementalMesh mesh(shape, deflection, false, 0.35, true);
    times.mesh = t.nsecsElapsed() / 1e6;
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
        TopLoc_Location location;
        const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(TopoDS::Face(it.Current()), location);
        if (!tri.IsNull())
            times.triangles += tri->NbTriangles();
    }
    return times;
}

// The CAD editor control as the editor window and the mask's page hold it:
// the file loaded through its command document, then the control drawn.
struct OursTimes
{
    double load = 0, paint = 0;
    qsizetype triangles = 0;
};

OursTimes oursRun(const QString &path, QImage *shown)
{
    OursTimes times;
    zk::cadeditor::CadViewRegistry views;
    zk::viewercommands::registerShapeView(views);
    zk::cadeditor::CadEditorControl control(views);
    control.resize(1280, 900);
    control.show();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    if (!control.ProcessXML(zk::cadeditor::commandDocument(zk::cadeditor::loadBody(path)))) {
        std::fprintf(stderr, "the control refused %s: %s\n", qPrintable(path), qPrintable(control.lastError()));
        std::exit(1);
    }
    times.load = t.nsecsElapsed() / 1e6;
    t.restart();
    *shown = control.grab().toImage();
    times.paint = t.nsecsElapsed() / 1e6;
    if (auto *view = dynamic_cast<zk::viewercommands::ShapeCadView *>(control.view()))
        times.triangles = view->view()->model().triangles().size();
    return times;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int parts = 640, repeat = 3;
    QString file, only; // --only ours|floor: one side alone, for a profiler
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--parts"))
            parts = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--repeat"))
            repeat = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--file"))
            file = args[i + 1];
        else if (args[i] == QLatin1String("--only"))
            only = args[i + 1];
    }
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));

    // Written into a temporary folder unless --file names one to keep.
    QTemporaryDir dir;
    if (file.isEmpty())
        file = dir.filePath(QStringLiteral("Baugruppe.stp"));
    if (!QFileInfo::exists(file)) {
        QElapsedTimer t;
        t.start();
        writeAssembly(file, parts);
        std::printf("written: %d parts, %.1f MB in %.1f s\n", parts, QFileInfo(file).size() / 1e6, t.elapsed() / 1e3);
    }
    // The deflection from the same bounds the view measures, taken before
    // the timing (it also warms the file cache and OpenCASCADE's tables).
    const double deflection = deflectionOf(readStep(file));

    std::vector<double> ours, oursLoad, oursPaint, floorRead, floorMesh, floorAll;
    int triangles = 0;
    qsizetype oursTriangles = 0;
    QImage shown;
    // Turn about which goes first, so neither always finds the other's
    // memory freed before it.
    for (int i = 0; i < (only.isEmpty() ? repeat * 2 : repeat); ++i) {
        const bool floorTurn = only.isEmpty() ? (i % 2 == 0) == (i / 2 % 2 == 0) : only == QLatin1String("floor");
        if (floorTurn) {
            const FloorTimes f = floorRun(file, deflection);
            floorRead.push_back(f.read);
            floorMesh.push_back(f.mesh);
            floorAll.push_back(f.read + f.mesh);
            triangles = f.triangles;
            std::printf("  floor %9.1f ms (read %.1f, mesh %.1f)\n", f.read + f.mesh, f.read, f.mesh);
        } else {
            const OursTimes o = oursRun(file, &shown);
            ours.push_back(o.load + o.paint);
            oursLoad.push_back(o.load);
            oursPaint.push_back(o.paint);
            oursTriangles = o.triangles;
            std::printf("  ours  %9.1f ms (load %.1f, first paint %.1f)\n", o.load + o.paint, o.load, o.paint);
        }
        std::fflush(stdout);
    }
    if (ours.empty() || floorAll.empty())
        return 0;
    const double o = median(ours), fl = median(floorAll);
    std::printf("file %.1f MB, %d triangles (the view holds %lld), deflection %.3f, median of %d\n",
                QFileInfo(file).size() / 1e6, triangles, (long long)oursTriangles, deflection, repeat);
    std::printf("%-40s %9.1f ms\n", "floor: STEPControl_Reader", median(floorRead));
    std::printf("%-40s %9.1f ms\n", "floor: BRepMesh_IncrementalMesh", median(floorMesh));
    std::printf("%-40s %9.1f ms\n", "CAD editor: load (read, mesh, triangles)", median(oursLoad));
    std::printf("%-40s %9.1f ms\n", "CAD editor: first paint", median(oursPaint));
    std::printf("%-40s %9.1f ms   floor %9.1f ms   ratio %.2f (target 1.50)\n", "CAD editor: first 3D view", o, fl, o / fl);
    // A view that drew nothing would be fast for the wrong reason.
    const QRgb background = shown.pixel(2, 2);
    int drawn = 0;
    for (int y = 0; y < shown.height(); y += 4)
        for (int x = 0; x < shown.width(); x += 4)
            drawn += shown.pixel(x, y) != background;
    if (drawn == 0) {
        std::fprintf(stderr, "the first view shows nothing\n");
        return 1;
    }
    return 0;
}
