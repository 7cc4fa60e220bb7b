/*
 * Draws one layout of a Document by turning its display list into pens, segments, fills and texts
 * for a QPainter. The public entry point fetches a cached list, draws it, and for a paper layout
 * draws the model list once more through each usable viewport frame, clipped to it. A pass first
 * asks the list which items are visible, then paints fills as it meets them while sorting lines
 * and dots by pen, then paints those, and last the texts. The visible-item buffer and the item
 * counter are members shared by the passes, so passes must run one after another.
 */
#include "Renderer.h"

#include "Aci.h"
#include "Document.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace zk::drawing {

namespace {

// Collects what shares one pen, so that the painter changes pens once per bucket and not once per
// run.
struct Bucket
{
    QPen pen;
    QVector<QLineF> lines;
    std::vector<QPolygonF> polylines; // dashed runs keep their pattern along the whole run
    QVector<QPointF> dots;
};

// Liang-Barsky clipping of a segment to a rectangle; false when nothing is left.
bool clip(double &x0, double &y0, double &x1, double &y1, double minX, double minY, double maxX, double maxY)
{
    // The part kept is t0 to t1 along the segment. From (-10,5) to (10,5) against x 0 to 20, the
    // left edge gives r = -10/-20 = 0.5 and the right 30/20 = 1.5, so t runs from 0.5 to 1 and x
    // from 0 to 10. The arguments change only when the result is true.
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - minX, maxX - x0, y0 - minY, maxY - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: there is no crossing to divide out, and it is
        // either wholly outside or not limited by the edge.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        // A negative p means the segment enters across this edge and can only raise t0; a positive
        // one means it leaves and can only lower t1.
        if (p[i] < 0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
    }
    const double ox = x0, oy = y0;
    x0 = ox + t0 * dx;
    y0 = oy + t0 * dy;
    x1 = ox + t1 * dx;
    y1 = oy + t1 * dy;
    return true;
}

} // namespace

QColor Renderer::screenColor(int aci, bool blackBackground)
{
    // Index 7 and whatever lies outside 1 to 255, such as an unresolved 256, take the colour that
    // contrasts with the background.
    if (aci == 7 || aci <= 0 || aci > 255)
        return blackBackground ? QColor(255, 255, 255) : QColor(0, 0, 0);
    return aciColor(aci);
}

const DisplayList &Renderer::displayList(const Document &doc, int block, const Rotation &rotation, int detail)
{
    for (DisplayList &l : m_lists)
        if (l.source == &doc && l.block == block && l.detail == detail) {
            // A changed revision or rotation rebuilds the list in place, so references to it stay
            // valid but see new content.
            if (l.revision != doc.revision() || !(l.rotation == rotation))
                l.build(doc, block, rotation, detail);
            return l;
        }
    // One list per layout and detail is kept; a handful at most.
    if (m_lists.size() >= 6)
        m_lists.pop_front();
    // The oldest built list goes first, even if it was used a moment ago. A reference from an
    // earlier call may therefore dangle after a call that adds a list.
    m_lists.emplace_back();
    m_lists.back().build(doc, block, rotation, detail);
    return m_lists.back();
}

void Renderer::draw(const Document &doc, int block, QPainter &painter, const Viewport &viewport,
                    const RenderOptions &options)
{
    const QRectF surface(QPointF(0, 0), viewport.size());
    if (options.fillBackground)
        painter.fillRect(surface, options.blackBackground ? Qt::black : Qt::white);
    m_lastItems = 0;
    if (block < 0 || block >= int(doc.blocks.size()))
        return;
    const bool paper = block != doc.modelSpace();
    const DisplayList &list = displayList(doc, block, viewport.rotation(), options.detail);
    drawList(doc, list, painter, viewport, options, paper);
    if (!paper || list.viewports.empty())
        return;
    // Paper space: each viewport frame shows its window of model space.
    const DisplayList &model = displayList(doc, doc.modelSpace(), Rotation{}, options.detail);
    // Fetched again because building the model list may have evicted the paper list. The model
    // list is then the newest, so this call cannot evict it in turn.
    const DisplayList &paperList = displayList(doc, block, viewport.rotation(), options.detail);
    for (const ViewportItem &vp : paperList.viewports) {
        if (vp.layer >= 0 && vp.layer < int(doc.layers.size())) {
            const Layer &l = doc.layers[std::size_t(vp.layer)];
            if (!l.on || l.frozen)
                continue;
        }
        // Paper units per model unit: a frame 200 high showing 10000 has k = 0.02. The next test
        // also drops zero, negative, infinite and NaN results from a bad view height.
        const double k = vp.height / vp.viewHeight;
        if (!(k > 0) || !std::isfinite(k))
            continue;
        const QPointF a = viewport.toScreen(vp.cx - vp.width / 2, vp.cy + vp.height / 2);
        const QPointF b = viewport.toScreen(vp.cx + vp.width / 2, vp.cy - vp.height / 2);
        const QPointF c = viewport.toScreen(vp.cx, vp.cy);
        Viewport sub;
        sub.setSize(viewport.size());
        const double s = viewport.scale() * k;
        // The sub view covers the whole surface, so its centre is shifted until the model point
        // (viewX, viewY) falls on the frame's centre. With width 800, c.x 600, s 2 and viewX 50
        // the centre is 50 - 200/2 = -50, and the point lands at 2*50 + 400 + 100 = 600.
        sub.setView(QPointF(vp.viewX - (c.x() - viewport.size().width() / 2) / s,
                            vp.viewY + (c.y() - viewport.size().height() / 2) / s),
                    s);
        painter.save();
        // Intersecting keeps a clip the caller has set; the restore below frees the next frame
        // from this one.
        painter.setClipRect(QRectF(a, b).normalized(), Qt::IntersectClip);
        RenderOptions inner = options;
        inner.fillBackground = false;
        drawList(doc, model, painter, sub, inner, false);
        painter.restore();
    }
}

void Renderer::drawList(const Document &doc, const DisplayList &list, QPainter &painter, const Viewport &viewport,
                        const RenderOptions &options, bool)
{
    QRectF area = viewport.visibleArea();
    list.query(area, m_visible);
    // Counted before the layer tests, so items on hidden layers are included, and a paper draw
    // adds up its passes.
    m_lastItems += m_visible.size();
    if (m_visible.empty())
        return;

    const double scale = viewport.scale();
    // Screen x is ax * x + bx and screen y is ay * y + by; ay is negative because drawing y grows
    // upwards and painter y downwards.
    const double ax = scale, bx = viewport.size().width() / 2 - viewport.center().x() * scale;
    const double ay = -scale, by = viewport.size().height() / 2 + viewport.center().y() * scale;
    const double w = viewport.size().width(), h = viewport.size().height();
    // Points this far out go through the clipper so the raster engine never sees huge values.
    const double guard = 4 * std::max(w, h) + 1e4;
    const double minX = -16, minY = -16, maxX = w + 16, maxY = h + 16;

    const int layerCount = int(doc.layers.size());
    std::vector<std::uint8_t> hidden(std::size_t(layerCount), 0);
    for (int i = 0; i < layerCount; ++i) {
        const Layer &l = doc.layers[std::size_t(i)];
        hidden[std::size_t(i)] = (!l.on || l.frozen) ? 1 : 0;
    }
    const QColor foreground = options.blackBackground ? QColor(Qt::white) : QColor(Qt::black);
    const bool widths = !options.penWidthsMm.empty() && options.dotsPerMm > 0;
    double ltscale = doc.headerValue(QStringLiteral("LTSCALE")).toDouble();
    if (!(ltscale > 0))
        ltscale = 1;

    std::vector<Bucket> buckets;
    std::unordered_map<std::uint64_t, std::size_t> bucketOf;
    std::uint64_t lastKey = ~0ull;
    std::size_t lastBucket = 0;

    // An own true colour wins over the index; the layer's true colour counts only for index 256
    // (by layer). finalAci is set even in monochrome, because the pen width still depends on it.
    const auto colorOf = [&](std::int16_t aci, std::int32_t layer, std::int32_t rgb, int &finalAci) -> QRgb {
        finalAci = aci;
        if (aci == 256 && layer >= 0 && layer < layerCount) {
            const Layer &l = doc.layers[std::size_t(layer)];
            finalAci = l.color;
            if (rgb < 0)
                rgb = l.trueColor;
        }
        if (options.monochrome)
            return foreground.rgb();
        if (rgb >= 0)
            return QColor::fromRgb(QRgb(0xFF000000u | std::uint32_t(rgb))).rgb();
        return screenColor(finalAci, options.blackBackground).rgb();
    };

    const auto bucketFor = [&](const Run &run) -> Bucket & {
        int finalAci = 7;
        const QRgb rgb = colorOf(run.aci, run.layer, run.trueColor, finalAci);
        const int penIndex = widths ? std::clamp(finalAci, 0, 255) : 0;
        int lt = -1;
        if (options.lineTypes && run.linetype >= 0 && run.linetype < int(doc.linetypes.size())
            && doc.linetypes[std::size_t(run.linetype)].dashes.size() >= 2)
            lt = run.linetype;
        // Colour takes bits 0 to 23, the pen index 24 to 31 and the line type plus one 32 to 47.
        // Red with pen 1 and no line type gives 0x01FF0000. The top bits stay zero, so the start
        // value of lastKey matches no real key.
        const std::uint64_t key = (std::uint64_t(rgb & 0xFFFFFF)) | (std::uint64_t(penIndex) << 24)
                                  | (std::uint64_t(std::uint16_t(lt + 1)) << 32);
        if (key == lastKey)
            return buckets[lastBucket];
        auto it = bucketOf.find(key);
        if (it == bucketOf.end()) {
            Bucket b;
            double px = 0;
            if (widths && std::size_t(penIndex) < options.penWidthsMm.size())
                px = options.penWidthsMm[std::size_t(penIndex)] * options.dotsPerMm;
            b.pen = QPen(QColor::fromRgb(rgb), px);
            // Without a width the pen is a hairline, one pixel under any painter transform; 0.5 mm
            // at 12 dots per mm gives a 6 pixel pen.
            b.pen.setCosmetic(px <= 0);
            // Other caps would lengthen the dashes and eat into the gaps.
            b.pen.setCapStyle(Qt::FlatCap);
            if (lt >= 0) {
                QVector<qreal> pattern;
                const double unit = std::max(px, 1.0);
                double total = 0;
                for (double d : doc.linetypes[std::size_t(lt)].dashes) {
                    // Qt measures dashes in pen widths, hence the division. Lengths 0.5 and -0.25
                    // at scale 20 and LTSCALE 1 give 10 and 5 for a hairline, 5 and 2.5 for a 2
                    // pixel pen. The minimum of 1 keeps zero-length dots visible.
                    const double len = std::max(std::fabs(d) * scale * ltscale / unit, 1.0);
                    total += len;
                    const bool gap = d < 0;
                    // Qt expects dash and gap in turn, starting with a dash. A second entry of the
                    // same sort is added to the one before, and a gap ahead of the first dash is
                    // dropped.
                    if (pattern.size() % 2 == (gap ? 0 : 1)) {
                        if (!pattern.isEmpty())
                            pattern.back() += len;
                        else if (!gap)
                            pattern.push_back(len);
                        continue;
                    }
                    pattern.push_back(len);
                }
                if (pattern.size() % 2 == 1)
                    pattern.push_back(1);
                // A repeat too short to tell from a solid line, or extremely long, is drawn solid.
                if (pattern.size() >= 2 && total > 3 && total < 4096)
                    b.pen.setDashPattern(pattern);
                else
                    lt = -1;
            }
            buckets.push_back(std::move(b));
            it = bucketOf.emplace(key, buckets.size() - 1).first;
        }
        lastKey = key;
        lastBucket = it->second;
        // The reference holds only until the next call, since a new bucket may move the vector;
        // that is why indices are remembered instead.
        return buckets[lastBucket];
    };

    const double *pts = list.points.data();
    QPainterPath fillPath;
    QColor fillColor;
    const auto flushFill = [&] {
        if (!fillPath.isEmpty()) {
            painter.fillPath(fillPath, fillColor);
            fillPath = QPainterPath();
        }
    };
    fillPath.setFillRule(Qt::OddEvenFill);

    for (std::uint32_t idx : m_visible) {
        const Item &item = list.items[idx];
        // A frozen item layer hides the whole item, including runs on other layers. A layer merely
        // switched off hides just the runs that lie on it, tested below.
        if (item.layer >= 0 && item.layer < layerCount && doc.layers[std::size_t(item.layer)].frozen)
            continue;
        for (std::uint32_t r = item.firstRun; r < item.firstRun + item.runCount; ++r) {
            const Run &run = list.runs[r];
            if (run.layer >= 0 && run.layer < layerCount && hidden[std::size_t(run.layer)])
                continue;
            Bucket &bucket = bucketFor(run);
            const double *p = pts + std::size_t(run.begin) * 2;
            if (run.kind == Run::Dot) {
                bucket.dots.push_back(QPointF(ax * p[0] + bx, ay * p[1] + by));
                continue;
            }
            if (run.kind == Run::FillFirst || run.kind == Run::FillNext) {
                // FillFirst starts a new area and paints the previous one; FillNext adds a contour
                // to the same path, where the odd-even rule turns an inner contour into a hole.
                // The outline then goes on to the line code as a closed run.
                if (run.kind == Run::FillFirst)
                    flushFill();
                QPolygonF poly;
                poly.reserve(qsizetype(run.count));
                for (std::uint32_t k = 0; k < run.count; ++k)
                    poly.push_back(QPointF(ax * p[2 * k] + bx, ay * p[2 * k + 1] + by));
                fillPath.addPolygon(poly);
                fillPath.closeSubpath();
                fillColor = bucket.pen.color();
            }
            const bool closed = run.kind != Run::Open && run.count > 2;
            if (bucket.pen.style() == Qt::CustomDashLine) {
                QPolygonF poly;
                poly.reserve(qsizetype(run.count) + 1);
                for (std::uint32_t k = 0; k < run.count; ++k)
                    poly.push_back(QPointF(ax * p[2 * k] + bx, ay * p[2 * k + 1] + by));
                if (closed)
                    poly.push_back(poly.front());
                bucket.polylines.push_back(std::move(poly));
                continue;
            }
            double x0 = ax * p[0] + bx, y0 = ay * p[1] + by;
            // A closed run gets one more step whose end wraps to point 0: four points give
            // segments 0-1, 1-2, 2-3 and 3-0.
            const std::uint32_t n = run.count + (closed ? 1 : 0);
            for (std::uint32_t k = 1; k < n; ++k) {
                const std::uint32_t j = k == run.count ? 0 : k;
                const double x1 = ax * p[2 * j] + bx, y1 = ay * p[2 * j + 1] + by;
                if (std::fabs(x0) < guard && std::fabs(y0) < guard && std::fabs(x1) < guard && std::fabs(y1) < guard) {
                    bucket.lines.push_back(QLineF(x0, y0, x1, y1));
                } else {
                    double cx0 = x0, cy0 = y0, cx1 = x1, cy1 = y1;
                    if (clip(cx0, cy0, cx1, cy1, minX, minY, maxX, maxY))
                        bucket.lines.push_back(QLineF(cx0, cy0, cx1, cy1));
                }
                // The unclipped end is carried on, so clipping one segment does not shift the
                // start of the next.
                x0 = x1;
                y0 = y1;
            }
        }
    }
    // The last area has no following FillFirst to paint it.
    flushFill();

    painter.setRenderHint(QPainter::Antialiasing, false);
    // Buckets come in order of first use, so lines of different pens may overlap in another order
    // than their items.
    for (Bucket &b : buckets) {
        painter.setPen(b.pen);
        if (!b.lines.isEmpty())
            painter.drawLines(b.lines);
        for (const QPolygonF &poly : b.polylines)
            painter.drawPolyline(poly);
        if (!b.dots.isEmpty())
            painter.drawPoints(b.dots.constData(), int(b.dots.size()));
    }

    // Texts after the lines, in a Qt font for display (the reference cap height is measured once).
    static const QFont font = [] {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(100);
        f.setStyleStrategy(QFont::PreferAntialias);
        return f;
    }();
    static const QFontMetricsF metrics(font);
    static const double cap = std::max(metrics.capHeight(), 1.0);
    // Font, pen and render hints stay changed on the painter after a plain draw; only the viewport
    // passes are wrapped in save and restore.
    painter.setFont(font);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (std::uint32_t idx : m_visible) {
        const Item &item = list.items[idx];
        if (item.textCount == 0)
            continue;
        if (item.layer >= 0 && item.layer < layerCount && doc.layers[std::size_t(item.layer)].frozen)
            continue;
        for (std::uint32_t t = item.firstText; t < item.firstText + item.textCount; ++t) {
            const TextItem &ti = list.texts[t];
            if (ti.layer >= 0 && ti.layer < layerCount && hidden[std::size_t(ti.layer)])
                continue;
            // Height of the capitals in pixels; texts too small to read or absurdly large are
            // skipped.
            const double px = ti.height * scale;
            if (px < 1.5 || px > 20000)
                continue;
            int finalAci = 7;
            const QRgb rgb = colorOf(ti.aci, ti.layer, ti.trueColor, finalAci);
            QPen pen(QColor::fromRgb(rgb));
            painter.setPen(pen);
            const QStringList lines = ti.text.split(QLatin1Char('\n'));
            const double k = px / cap;
            double width = 0;
            for (const QString &l : lines)
                width = std::max(width, metrics.horizontalAdvance(l));
            double sx = k * ti.widthFactor;
            // The widest line is stretched or squeezed to the fit width, replacing the width
            // factor: 50 units at scale 4 over 400 font units give 0.5.
            if (ti.fitWidth > 0 && width > 0)
                sx = ti.fitWidth * scale / width;
            const double lineStep = cap * 1.667;
            const double block = lineStep * double(lines.size() - 1);
            double dy = 0; // offset of the first base line in font units
            // Painter y grows downwards, so a negative dy lifts the text. With cap 80 and three
            // lines of a multi-line text, block is 266.72 and the middle case gives 40 - 133.36 =
            // -93.36, leaving 173.36 above and below the insertion point.
            switch (ti.valign) {
            case 1: dy = -metrics.descent() - block; break;
            case 2: dy = cap / 2 - (ti.multiLine ? block / 2 : 0); break;
            case 3: dy = cap; break;
            default: dy = ti.multiLine ? -block : 0; break;
            }
            painter.save();
            // The painter applies the last transform first: text is scaled from font units to
            // pixels, then turned, then moved to its point. The angle is negated because Qt turns
            // clockwise.
            painter.translate(ax * ti.x + bx, ay * ti.y + by);
            painter.rotate(-ti.rotation * 180 / M_PI);
            if (ti.oblique != 0)
                painter.shear(-std::tan(ti.oblique * M_PI / 180) * k / sx, 0);
            painter.scale(sx, k);
            for (int i = 0; i < lines.size(); ++i) {
                const double lw = metrics.horizontalAdvance(lines[i]);
                // Each line is aligned by its own width, in font units because the scale is
                // already set.
                const double dx = ti.halign == 1 ? -lw / 2 : ti.halign == 2 ? -lw : 0;
                painter.drawText(QPointF(dx, dy + lineStep * i), lines[i]);
            }
            painter.restore();
        }
    }
}

} // namespace zk::drawing
