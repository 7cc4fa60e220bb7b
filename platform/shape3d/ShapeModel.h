#pragma once
// A STEP or IGES file read through OpenCASCADE: its shapes, their bounding
// box and the triangles they tessellate into, and exports of the shapes as
// STL, STEP or IGES. The reading runs on any thread; a loaded model is shared
// read-only.

#include <QList>
#include <QString>
#include <QVector3D>

#include <memory>

namespace zk::shape3d {

struct Triangle
{
    QVector3D a, b, c;
    QVector3D normal; // outward, unit length
};

struct Bounds
{
    QVector3D min, max;
    bool isEmpty() const { return min.x() > max.x(); }
    QVector3D centre() const { return (min + max) / 2; }
    QVector3D size() const { return max - min; }
};

class ShapeModel
{
public:
    ShapeModel();
    ~ShapeModel();
    ShapeModel(const ShapeModel &);
    ShapeModel &operator=(const ShapeModel &);

    // Reads the file by its extension (".STP", ".STEP", ".IGS", ".IGES") and
    // tessellates it. On failure the model is null and error() says why in
    // German, naming the file.
    static ShapeModel load(const QString &path);
    static bool canRead(const QString &path);

    bool isNull() const;
    QString error() const { return m_error; }
    QString fileName() const { return m_file; }

    // The shapes the file's roots gave.
    int shapeCount() const;
    int solidCount() const;
    int faceCount() const;
    Bounds bounds() const;
    const QList<Triangle> &triangles() const;

    // Writes the shapes as ".STL", ".STP"/".STEP" or ".IGS"/".IGES" through a
    // file beside the target renamed over it; false with a German reason.
    bool exportTo(const QString &path, const QString &format, QString *error) const;

private:
    struct Data;
    std::shared_ptr<const Data> m_data;
    QString m_error;
    QString m_file;
};

} // namespace zk::shape3d
