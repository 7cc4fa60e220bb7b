#pragma once
// One renderer for screen, printer, PDF and thumbnails: it draws a layout of
// a Document onto any QPainter through a Viewport. What it draws from is a
// DisplayList it keeps per document revision; layer switches and colours are
// read at each draw.

#include "DisplayList.h"
#include "Viewport.h"

#include <QColor>
#include <list>
#include <vector>

class QPainter;

namespace zk::drawing {

class Document;

struct RenderOptions
{
    bool blackBackground = true;
    bool fillBackground = true;
    bool monochrome = false; // everything in the foreground colour
    bool lineTypes = true;
    int detail = 0; // 1: coarse chords for thumbnails
    // Pen widths in millimetres by colour index (index 1 to 255); empty: hairlines.
    std::vector<double> penWidthsMm;
    double dotsPerMm = 0; // device resolution the pen widths are scaled with
};

class Renderer
{
public:
    void draw(const Document &doc, int block, QPainter &painter, const Viewport &viewport,
              const RenderOptions &options);

    // The list for a layout, built when the document changed since the last call.
    const DisplayList &displayList(const Document &doc, int block, const Rotation &rotation, int detail = 0);

    // Items looked at by the last draw (for checks that a zoomed view stays cheap).
    std::size_t lastItemsDrawn() const { return m_lastItems; }
    void invalidate() { m_lists.clear(); }

    // The screen colour of a colour index on a background.
    static QColor screenColor(int aci, bool blackBackground);

private:
    void drawList(const Document &doc, const DisplayList &list, QPainter &painter, const Viewport &viewport,
                  const RenderOptions &options, bool paper);

    std::list<DisplayList> m_lists; // stable addresses: a paper draw holds two at once
    std::vector<std::uint32_t> m_visible;
    std::size_t m_lastItems = 0;
};

} // namespace zk::drawing
