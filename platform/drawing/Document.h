#pragma once
// The drawing as the engine holds it: tables (layers, line types, text
// styles), blocks with their entities, layouts and header variables. The model
// knows no widget and no painter; the renderer and the DXF writer read it.
//
// Entities are kept compact because a shop's drawings reach a million of
// them: one fixed record per entity with up to twelve numbers, and the
// variable parts (vertices, knots, boundary loops) in one number pool per
// block. Texts live in a string table of the document.

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace zk::drawing {

enum class EntityType : std::uint8_t {
    Line,
    Point,
    Circle,
    Arc,
    Ellipse,
    LwPolyline, // also the POLYLINE of 2D and 3D vertices
    Spline,
    Text,
    MText,
    Insert,
    Attrib,
    AttDef,
    Solid,  // SOLID and TRACE: filled, corners 1 2 4 3
    Face3d, // 3DFACE: drawn as its edges
    Hatch,  // drawn as its boundary (filled when solid)
    Dimension, // drawn as its block
    Leader,    // drawn as its lines
    Image,     // drawn as its frame
    Viewport,  // paper-space window on model space
};

// The DXF name of a type as the control reports it ("LINE", "LWPOLYLINE", ...).
QString entityTypeName(EntityType type);

namespace EntityFlag {
enum : std::uint8_t {
    Closed = 1,      // polyline closed, spline closed
    Invisible = 2,   // code 60 = 1, or an invisible attribute
    PaperSpace = 4,  // code 67 = 1 in the entities section
    Deleted = 8,     // removed by the user or an export filter
    SolidFill = 16,  // solid hatch
    Polyline3d = 32, // POLYLINE with 3D vertices (written back as such)
    MirroredOcs = 64, // extrusion (0, 0, -1): x of the entity's own coordinates runs the other way
};
}

constexpr std::int16_t ColorByBlock = 0;
constexpr std::int16_t ColorByLayer = 256;

struct Entity
{
    EntityType type = EntityType::Line;
    std::uint8_t flags = 0;
    std::int16_t color = ColorByLayer; // AutoCAD colour index, 0 by block, 256 by layer
    std::int32_t trueColor = -1;       // 0xRRGGBB when the entity has one (code 420)
    std::int32_t layer = 0;            // index into Document::layers
    std::int32_t linetype = -1;        // index into Document::linetypes, -1 by layer
    std::int16_t lineweight = -1;      // hundredths of a millimetre; negative: by layer/block/default
    std::uint64_t handle = 0;
    // Geometry by type (x, y, z in drawing units, angles in degrees):
    //  Line: 0-2 start, 3-5 end.  Point: 0-2.  Circle: 0-2 centre, 3 radius.
    //  Arc: 0-2 centre, 3 radius, 4 start angle, 5 end angle.
    //  Ellipse: 0-2 centre, 3-5 major axis end (relative), 6 ratio, 7-8 start and end parameter (radians).
    //  LwPolyline: 0 elevation, 1 constant width; vertices in the pool as x, y, z, bulge.
    //  Spline: 0 degree, 1 knot count, 2 control point count, 3 fit point count; pool: knots,
    //          control points as x, y, z, weight, then fit points as x, y, z.
    //  Text, Attrib, AttDef: 0-2 first alignment point, 3-5 second alignment point, 6 height,
    //          7 rotation, 8 width factor, 9 oblique angle, 10 horizontal, 11 vertical justification.
    //  MText: 0-2 insertion, 6 height, 7 rotation, 8 reference width, 10 attachment point (1..9).
    //  Insert: 0-2 insertion, 3-5 scale, 6 rotation, 7 columns, 8 rows, 9 column, 10 row spacing.
    //  Solid, Face3d: 0-11 four corners.  Dimension: the block it shows (block field).
    //  Hatch: pool of loops: count n, then n times x, y, bulge.
    //  Leader: pool of lines as Hatch loops; 3 arrowhead size (0 none), 4 how many of the
    //          first lines start with an arrowhead; MText's 0-2, 6 for its text.
    //  Image: 0-2 insertion, 3-5 u vector, 6-8 v vector, 9-10 size in pixels.
    //  Viewport: 0-2 centre in paper space, 3 width, 4 height, 5-7 view centre (model), 8 view height.
    double v[12] = {};
    std::uint32_t poolBegin = 0;
    std::uint32_t poolCount = 0;
    std::int32_t text = -1;  // string table: the text, the value of an attribute
    std::int32_t tag = -1;   // string table: the tag of an attribute or attribute definition
    std::int32_t block = -1; // Insert, Dimension: index into Document::blocks
    std::int32_t style = -1; // Text, MText, Attrib, AttDef: index into Document::textStyles
};

struct Layer
{
    QString name;
    std::int16_t color = 7; // always positive; off is kept in `on`
    std::int32_t trueColor = -1;
    std::int32_t linetype = -1;
    std::int16_t lineweight = -3;
    bool on = true;
    bool frozen = false;
    bool locked = false;
    bool plot = true;
};

struct Linetype
{
    QString name;
    QString description;
    // Dash lengths in drawing units: positive drawn, negative gap, 0 a dot.
    std::vector<double> dashes;
};

struct TextStyle
{
    QString name;
    QString font;    // font file (e.g. "txt.shx" or "arial.ttf")
    QString bigFont;
    double height = 0;
    double widthFactor = 1;
    double oblique = 0;
};

struct Block
{
    QString name;
    double base[3] = {0, 0, 0};
    std::uint64_t handle = 0;       // of the BLOCK entity
    std::uint64_t recordHandle = 0; // of its BLOCK_RECORD
    QString layerName = QStringLiteral("0");
    std::vector<Entity> entities;
    std::vector<double> pool;
    // Attribute entities follow their insert directly in `entities`; the
    // insert's attribute count says how many.
};

struct Layout
{
    QString name;
    int block = -1; // the block holding the layout's entities (*Model_Space, *Paper_Space...)
    int order = 0;
};

// Where an entity lives: block index and position in its entity list.
struct EntityRef
{
    int block = -1;
    int index = -1;
    bool valid() const { return block >= 0 && index >= 0; }
};

class Document
{
public:
    Document();

    // The version as written in $ACADVER ("AC1015"); "AC1009" when the file had none.
    QString version = QStringLiteral("AC1009");
    // Header variables by name without the "$" (upper case), values as text;
    // points as "x,y" or "x,y,z".
    QMap<QString, QString> header;

    std::vector<Layer> layers;
    std::vector<Linetype> linetypes;
    std::vector<TextStyle> textStyles;
    std::vector<Block> blocks;
    std::vector<Layout> layouts; // model first, then the paper-space layouts in tab order
    std::vector<QString> strings;

    // Entity types read but not kept, with their counts ("3DSOLID" -> 2).
    QMap<QString, int> skipped;

    int modelSpace() const { return m_modelSpace; }
    int paperSpace() const { return m_paperSpace; }
    // Sets up the two space blocks; the reader calls it after the BLOCKS section.
    void ensureSpaces();

    int findLayer(const QString &name) const; // case-insensitive; -1 when missing
    int layerIndex(const QString &name);      // finds or adds a layer (colour 7)
    // Renames a layer and keeps the lookup by name in step.
    void renameLayer(int index, const QString &name);
    int findBlock(const QString &name) const;
    int findLinetype(const QString &name) const;
    int findTextStyle(const QString &name) const;
    int addString(const QString &text);

    QString headerValue(const QString &name) const { return header.value(name.toUpper()); }
    void setHeaderValue(const QString &name, const QString &value) { header.insert(name.toUpper(), value); }

    // Handles: every entity has one; the lookup is built on first use and
    // kept up to date by addEntity.
    std::uint64_t newHandle();
    EntityRef findHandle(std::uint64_t handle) const;
    Entity *entity(EntityRef ref);
    const Entity *entity(EntityRef ref) const;
    // Appends an entity (with pool numbers) to a block and gives it a handle.
    EntityRef addEntity(int block, Entity entity, const std::vector<double> &pool = {});

    const QString &string(int index) const;

    // Entities drawn in a layout block, not deleted.
    std::size_t liveEntityCount(int block) const;
    // All live entities of model and paper space (attributes included).
    std::size_t liveEntityCount() const;

    // Bumped by every change, so views know to rebuild what they cached.
    std::uint64_t revision() const { return m_revision; }
    void touch() { ++m_revision; }

private:
    void buildHandleIndex() const;

    int m_modelSpace = -1;
    int m_paperSpace = -1;
    std::uint64_t m_nextHandle = 0x100;
    std::uint64_t m_revision = 1;
    mutable QHash<std::uint64_t, EntityRef> m_handles;
    mutable bool m_handlesBuilt = false;
    QHash<QString, int> m_layerByName; // upper-case names
};

// The arrowheads of a leader: closed and filled, as long as the leader's
// arrowhead size and a third of it wide, the tip on the first point of a
// line and pointing away from the second. Corners as x, y: tip, then the
// two back corners.
struct LeaderArrow
{
    double x[3], y[3];
};
std::vector<LeaderArrow> leaderArrows(const Entity &leader, const double *pool);

} // namespace zk::drawing
