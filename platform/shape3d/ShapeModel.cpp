/*
 * Reads CAD files into a shape with its counts, bounds and display triangles, and writes that
 * shape out again. load() fills a private Data block and hands it to the model as its last step,
 * so a failed load leaves a null model with an error text. Copies share that block, which is const
 * from then on. The accessors only read it and answer a null model with zeros or empty values.
 * exportTo() starts from the kept shape, not from the triangle list.
 */
#include "platform/shape3d/ShapeModel.h"

#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <StlAPI_Writer.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <mutex>

namespace zk::shape3d {

struct ShapeModel::Data
{
    TopoDS_Shape shape;
    int shapes = 0;
    int solids = 0;
    int faces = 0;
    Bounds bounds;
    QList<Triangle> triangles;
};

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

enum class Format { None, Step, Iges, Stl };

// Expects the extension with its dot and ignores case. A name without a suffix reaches this as "."
// and gives None.
Format formatOf(const QString &ext)
{
    const QString e = ext.toUpper();
    if (e == QLatin1String(".STP") || e == QLatin1String(".STEP"))
        return Format::Step;
    if (e == QLatin1String(".IGS") || e == QLatin1String(".IGES"))
        return Format::Iges;
    if (e == QLatin1String(".STL"))
        return Format::Stl;
    return Format::None;
}

// OpenCASCADE's readers print their progress to standard output; the
// program's users never see it, and tests would drown in it.
void quietOcct()
{
    // load() may run on several threads at once: call_once lets one of them do the setup while the
    // others wait for it.
    static std::once_flag once;
    std::call_once(once, [] {
        Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
        IGESControl_Controller::Init();
    });
}

void tessellate(const TopoDS_Shape &shape, Bounds &bounds, QList<Triangle> &triangles)
{
    Bnd_Box box;
    BRepBndLib::Add(shape, box);
    // A shape without geometry has a void box, whose corners cannot be asked for; both outputs
    // stay as they came in.
    if (box.IsVoid())
        return;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    // A deflection of a thousandth of the diagonal keeps round faces round
    // on screen without millions of triangles for a large assembly.
    const double diagonal = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) + (z1 - z0) * (z1 - z0));
    // The mesh is stored in the faces of the shape itself, where the loop below finds it. A
    // diagonal of 200 gives a deflection of 0.2; the lower limit keeps it above zero for a
    // point-like shape. The angle of 0.35 radians, about 20 degrees, leaves even a tiny bore with
    // roughly 18 segments.
    BRepMesh_IncrementalMesh mesh(shape, qMax(diagonal * 0.001, 1e-6), false, 0.35, true);
    bounds.min = QVector3D(float(x0), float(y0), float(z0));
    bounds.max = QVector3D(float(x1), float(y1), float(z1));
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
        const TopoDS_Face &face = TopoDS::Face(it.Current());
        TopLoc_Location location;
        const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, location);
        // A face that could not be meshed is left out; the others still show.
        if (tri.IsNull())
            continue;
        // The nodes are in the face's own frame. Without this transformation the placed parts of
        // an assembly would all lie at their local origins.
        const gp_Trsf trsf = location.Transformation();
        const bool reversed = face.Orientation() == TopAbs_REVERSED;
        auto node = [&](int i) {
            const gp_Pnt p = tri->Node(i).Transformed(trsf);
            return QVector3D(float(p.X()), float(p.Y()), float(p.Z()));
        };
        // Triangles and nodes are numbered from 1 here.
        for (int i = 1; i <= tri->NbTriangles(); ++i) {
            int n1, n2, n3;
            tri->Triangle(i).Get(n1, n2, n3);
            // The mesh follows the underlying surface, not the face's orientation. Swapping two
            // corners turns the winding: (0,0,0), (1,0,0), (0,1,0) has the normal +z, and with the
            // last two swapped -z.
            if (reversed)
                std::swap(n2, n3);
            Triangle t{node(n1), node(n2), node(n3), {}};
            t.normal = QVector3D::normal(t.a, t.b, t.c);
            triangles.append(t);
        }
    }
}

} // namespace

ShapeModel::ShapeModel() = default;
ShapeModel::~ShapeModel() = default;
ShapeModel::ShapeModel(const ShapeModel &) = default;
ShapeModel &ShapeModel::operator=(const ShapeModel &) = default;

bool ShapeModel::canRead(const QString &path)
{
    const Format f = formatOf(u'.' + QFileInfo(path).suffix());
    return f == Format::Step || f == Format::Iges;
}

ShapeModel ShapeModel::load(const QString &path)
{
    ShapeModel model;
    model.m_file = path;
    const Format format = formatOf(u'.' + QFileInfo(path).suffix());
    if (format != Format::Step && format != Format::Iges) {
        model.m_error = QStringLiteral("Die Datei \"%1\" ist keine STEP- oder IGES-Datei.").arg(shown(path));
        return model;
    }
    if (!QFileInfo(path).isFile()) {
        model.m_error = QStringLiteral("Die Datei \"%1\" ist nicht vorhanden.").arg(shown(path));
        return model;
    }
    quietOcct();
    auto data = std::make_shared<Data>();
    const QByteArray name = QFile::encodeName(path);
    try {
        // Both readers share this base class, so one lambda serves both formats. OneShape() gives
        // a single result as it is and several as one compound.
        auto readWith = [&](XSControl_Reader &reader) {
            if (reader.ReadFile(name.constData()) != IFSelect_RetDone)
                return false;
            reader.TransferRoots();
            data->shapes = reader.NbShapes();
            if (data->shapes == 0)
                return false;
            data->shape = reader.OneShape();
            return true;
        };
        bool read = false;
        if (format == Format::Step) {
            STEPControl_Reader reader;
            read = readWith(reader);
        } else {
            IGESControl_Reader reader;
            read = readWith(reader);
        }
        if (!read || data->shape.IsNull()) {
            model.m_error = QStringLiteral("Die Datei \"%1\" enthält keine lesbaren Körper.").arg(shown(path));
            return model;
        }
        for (TopExp_Explorer it(data->shape, TopAbs_SOLID); it.More(); it.Next())
            ++data->solids;
        // The explorer goes through the shape tree without removing repeats: a face shared by two
        // solids counts twice. A file of loose surfaces has faces but no solids.
        for (TopExp_Explorer it(data->shape, TopAbs_FACE); it.More(); it.Next())
            ++data->faces;
        tessellate(data->shape, data->bounds, data->triangles);
    } catch (const Standard_Failure &failure) {
        model.m_error = QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                            .arg(shown(path), QString::fromLocal8Bit(failure.GetMessageString()));
        return model;
    }
    // From here on the data is reachable only as const, which is what lets copies on different
    // threads read it without a lock.
    model.m_data = std::move(data);
    return model;
}

bool ShapeModel::isNull() const
{
    return !m_data;
}

int ShapeModel::shapeCount() const
{
    return m_data ? m_data->shapes : 0;
}

int ShapeModel::solidCount() const
{
    return m_data ? m_data->solids : 0;
}

int ShapeModel::faceCount() const
{
    return m_data ? m_data->faces : 0;
}

Bounds ShapeModel::bounds() const
{
    // Minimum above maximum makes isEmpty() true. A default Bounds would not do: its corners are
    // both zero, which counts as a point and not as empty.
    if (!m_data)
        return {QVector3D(1, 1, 1), QVector3D(0, 0, 0)};
    return m_data->bounds;
}

const QList<Triangle> &ShapeModel::triangles() const
{
    // The result is a reference, so a null model needs a list that outlives the call. For a loaded
    // model the reference holds as long as some copy still shares the data.
    static const QList<Triangle> none;
    return m_data ? m_data->triangles : none;
}

bool ShapeModel::exportTo(const QString &path, const QString &format, QString *error) const
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // The format comes from this argument alone; the suffix of the path is not looked at.
    const Format f = formatOf(format);
    if (!m_data || f == Format::None)
        return fail(QStringLiteral("Die Zeichnung kann nicht als \"%1\" gespeichert werden (%2).").arg(format, shown(path)));
    // Written beside the target and renamed over it: a failed export leaves
    // an earlier file whole.
    QTemporaryFile temp(QFileInfo(path).absolutePath() + QStringLiteral("/.zk-export-XXXXXX"));
    if (!temp.open())
        return fail(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(shown(path)));
    // Opening was needed to create the file and fix its name. The writers open it again by that
    // name.
    temp.close();
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    bool written = false;
    try {
        // STL takes the mesh that tessellate() left in the faces, so it is as fine as the display.
        // STEP and IGES take the exact geometry.
        if (f == Format::Stl) {
            StlAPI_Writer writer;
            written = writer.Write(m_data->shape, tempName.constData());
        } else if (f == Format::Step) {
            STEPControl_Writer writer;
            written = writer.Transfer(m_data->shape, STEPControl_AsIs) == IFSelect_RetDone
                      && writer.Write(tempName.constData()) == IFSelect_RetDone;
        } else {
            IGESControl_Writer writer("MM", 1);
            written = writer.AddShape(m_data->shape);
            writer.ComputeModel();
            written = written && writer.Write(tempName.constData());
        }
    } catch (const Standard_Failure &) {
        written = false;
    }
    if (!written || std::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(shown(path)));
    // The file now has its final name, so there is nothing left to remove. On the failing returns
    // above auto-removal is still on and deletes the partial file.
    temp.setAutoRemove(false);
    return true;
}

} // namespace zk::shape3d
