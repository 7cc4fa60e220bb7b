#pragma once
// The entities of one layout flattened into point runs in projected drawing
// coordinates (inserts expanded, arcs and curves cut into chords), with a
// grid index over their bounds so a zoomed-in redraw and a pick look only at
// what lies in the window. Built once per document revision, rotation and
// detail; layer switches and colours are applied when drawing, so they need
// no rebuild.

#include "Viewport.h"

#include <QRectF>
#include <QString>
#include <cstdint>
#include <vector>

namespace zk::drawing {

class Document;

// Texts as shown: MTEXT formatting codes removed ("\\P" becomes a line break),
// and TEXT's "%%c", "%%d", "%%p" as their symbols.
QString plainMText(const QString &in);
QString plainText(const QString &in);

struct Run
{
    enum Kind : std::uint8_t { Open, Closed, FillFirst, FillNext, Dot };
    std::uint32_t begin = 0; // index of the first point (x at 2*begin)
    std::uint32_t count = 0;
    std::int32_t layer = 0;      // layer deciding visibility and "by layer" colour
    std::int32_t trueColor = -1; // 0xRRGGBB, or -1
    std::int16_t aci = 256;      // 256: the layer's colour
    std::int16_t linetype = -1;  // -1: continuous or by layer (resolved at build)
    Kind kind = Open;
};

struct TextItem
{
    QString text; // lines separated by '\n'
    double x = 0, y = 0;
    double height = 1;
    double rotation = 0; // radians
    double widthFactor = 1;
    double oblique = 0; // degrees
    double fitWidth = 0; // > 0: stretched between its two points
    std::int32_t layer = 0;
    std::int32_t trueColor = -1;
    std::int16_t aci = 256;
    std::int8_t halign = 0; // 0 left, 1 centre, 2 right
    std::int8_t valign = 0; // 0 baseline, 1 bottom, 2 middle, 3 top
    bool multiLine = false;
};

struct ViewportItem
{
    double cx, cy, width, height; // frame in paper units
    double viewX, viewY, viewHeight; // model window shown
    std::int32_t layer;
};

struct Item
{
    std::uint32_t firstRun = 0, runCount = 0;
    std::uint32_t firstText = 0, textCount = 0;
    double box[4] = {0, 0, 0, 0}; // min x, min y, max x, max y
    std::int32_t entity = -1;     // index in the layout block
    std::int32_t layer = 0;       // the entity's own layer (a frozen insert hides all)
};

class DisplayList
{
public:
    // Detail 0: chords fine enough for the main view; 1: coarse, for thumbnails.
    void build(const Document &doc, int block, const Rotation &rotation, int detail);

    std::vector<double> points; // x, y pairs
    std::vector<Run> runs;
    std::vector<TextItem> texts;
    std::vector<Item> items;
    std::vector<ViewportItem> viewports;

    QRectF extents() const { return m_extents; }
    bool empty() const { return items.empty(); }

    // Items whose bounds meet the area, each once, in drawing order.
    void query(const QRectF &area, std::vector<std::uint32_t> &out) const;
    // The item nearest to a point within a distance (drawing units), or -1.
    int nearest(double x, double y, double tolerance) const;

    // Identifies what the list was built from.
    const Document *source = nullptr;
    std::uint64_t revision = 0;
    int block = -1;
    Rotation rotation;
    int detail = 0;

private:
    void buildIndex();

    QRectF m_extents;
    // Grid over m_extents: cell offsets into m_cellItems (CSR), items too
    // large for the grid in m_large.
    int m_cols = 0, m_rows = 0;
    double m_cellW = 1, m_cellH = 1;
    std::vector<std::uint32_t> m_cellStart;
    std::vector<std::uint32_t> m_cellItems;
    std::vector<std::uint32_t> m_large;
    mutable std::vector<std::uint32_t> m_seen;
    mutable std::uint32_t m_stamp = 0;
};

} // namespace zk::drawing
