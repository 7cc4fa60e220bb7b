/*
 * Flattens one block of a drawing into plain arrays of 2D points, runs and texts, then answers
 * which items lie in an area or nearest a point. DisplayList::build sizes the chord tolerance,
 * lets Builder walk the block's entities and expand inserts recursively, and finally builds the
 * grid index. Every nested entity ends up in the item of the top-level entity that shows it, so a
 * pick on an insert's content yields the insert. query and nearest read the grid, so buildIndex
 * has to run after the items are complete.
 */
#include "DisplayList.h"

#include "Document.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zk::drawing {

namespace {

constexpr double Huge = 1e15; // coordinates beyond this are treated as broken

// Affine map of drawing space: p' = m * p + t (3x3 and a shift).
struct Xf
{
    // Row by row, so m[1] is the share of y in the new x. The defaults form the identity.
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double t[3] = {0, 0, 0};

    // The resulting z is dropped: this is the step that projects the rotated drawing onto the
    // viewing plane.
    void apply(double x, double y, double z, double &ox, double &oy) const
    {
        ox = m[0] * x + m[1] * y + m[2] * z + t[0];
        oy = m[3] * x + m[4] * y + m[5] * z + t[1];
    }
    // this * other
    Xf operator*(const Xf &o) const
    {
        // The right-hand map acts first: (a * b) applied to a point equals a applied to b's
        // result. The shift of `o` therefore goes through this matrix before the own shift is
        // added.
        Xf r;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                r.m[i * 3 + j] = m[i * 3] * o.m[j] + m[i * 3 + 1] * o.m[3 + j] + m[i * 3 + 2] * o.m[6 + j];
            r.t[i] = m[i * 3] * o.t[0] + m[i * 3 + 1] * o.t[1] + m[i * 3 + 2] * o.t[2] + t[i];
        }
        return r;
    }
    // How much lengths grow, for chord counts and text heights.
    double scale() const
    {
        // Square root of the area factor in the xy plane. Scaling by 2 and 3 gives sqrt(6), about
        // 2.45, a mean for uneven scales; mirroring does not change it because of fabs, and a
        // plane seen edge-on gives 0.
        const double det = m[0] * m[4] - m[1] * m[3];
        return std::sqrt(std::fabs(det));
    }
    static Xf translate(double x, double y, double z)
    {
        Xf r;
        r.t[0] = x;
        r.t[1] = y;
        r.t[2] = z;
        return r;
    }
    static Xf rotateZ(double radians)
    {
        Xf r;
        const double c = std::cos(radians), s = std::sin(radians);
        r.m[0] = c; r.m[1] = -s; r.m[3] = s; r.m[4] = c;
        return r;
    }
    static Xf scaled(double sx, double sy, double sz)
    {
        Xf r;
        r.m[0] = sx; r.m[4] = sy; r.m[8] = sz;
        return r;
    }
    static Xf mirrorX()
    {
        // Extrusion (0, 0, -1): the entity's x axis points the other way.
        return scaled(-1, 1, -1);
    }
};

// Inherited colour and layer of the insert an entity is drawn through.
struct Context
{
    // Passed down while a block is expanded. The defaults serve top-level entities; colour 256
    // means the colour is taken from the layer.
    std::int32_t layer = 0;
    std::int16_t aci = 256;
    std::int32_t trueColor = -1;
    std::int16_t linetype = -1;
};

} // namespace

// Reduces MTEXT with its formatting codes to bare text with line breaks. "{\fArial;A}\PB" becomes
// "A", a line break and "B": the braces vanish, the font code is skipped up to its semicolon and
// \P breaks the line.
QString plainMText(const QString &in)
{
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        if (c == QLatin1Char('{') || c == QLatin1Char('}'))
            continue;
        // A backslash as the last character has no code after it and is kept as text.
        if (c != QLatin1Char('\\') || i + 1 >= in.size()) {
            out += c;
            continue;
        }
        const QChar k = in[++i];
        switch (k.unicode()) {
        case 'P': case 'X': out += QLatin1Char('\n'); break;
        case '~': out += QLatin1Char(' '); break;
        case '\\': case '{': case '}': out += k; break;
        // These switches carry no argument. They need a case of their own, since the default
        // branch would swallow the text up to the next semicolon.
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': break;
        case 'S': { // stacked fraction up to ';'
            const qsizetype end = in.indexOf(QLatin1Char(';'), i);
            // "\S1^2;" yields "1/2". Without a semicolon the rest of the string is taken as the
            // fraction.
            QString frac = in.mid(i + 1, end < 0 ? -1 : end - i - 1);
            frac.replace(QLatin1Char('^'), QLatin1Char('/')).replace(QLatin1Char('#'), QLatin1Char('/'));
            out += frac;
            i = end < 0 ? in.size() : end;
            break;
        }
        default: { // \f...; \H...; \C...; \A...; \W...; \Q...; \T...; \p...;
            const qsizetype end = in.indexOf(QLatin1Char(';'), i);
            // i stops on the semicolon and the loop's increment steps over it. A code that is
            // never closed ends the text here.
            i = end < 0 ? in.size() : end;
            break;
        }
        }
    }
    return out;
}

// Replaces the %% codes of single-line texts: "%%c50 %%p0.1" becomes a diameter sign, "50 ", a
// plus-minus sign and "0.1". The underline and overline switches are removed, as the result is a
// string without formatting.
QString plainText(const QString &in)
{
    if (!in.contains(QLatin1String("%%")))
        return in;
    QString s = in;
    s.replace(QLatin1String("%%c"), QStringLiteral("\u2300"), Qt::CaseInsensitive);
    s.replace(QLatin1String("%%d"), QStringLiteral("\u00b0"), Qt::CaseInsensitive);
    s.replace(QLatin1String("%%p"), QStringLiteral("\u00b1"), Qt::CaseInsensitive);
    s.replace(QLatin1String("%%u"), QString(), Qt::CaseInsensitive);
    s.replace(QLatin1String("%%o"), QString(), Qt::CaseInsensitive);
    s.replace(QLatin1String("%%%"), QStringLiteral("%"));
    return s;
}

namespace {

// Fills the arrays of a DisplayList for one build. m_depth and m_box are working state of the
// entity being walked, so the order of calls is setTolerance, then build, and within a shape
// beginRun, point, endRun.
class Builder
{
public:
    Builder(const Document &doc, DisplayList &list, const Rotation &rot, int detail)
        : m_doc(doc), m_list(list), m_detail(detail)
    {
        // The view rotation becomes the outermost map, without a shift; inserts multiply their own
        // placement onto it from the right.
        std::copy(rot.m, rot.m + 9, m_root.m);
        m_layer0 = doc.findLayer(QStringLiteral("0"));
    }

    void setTolerance(double extent)
    {
        // Chord error relative to the drawing's size; thumbnails take coarse chords.
        m_tolerance = std::max(extent, 1e-9) * (m_detail > 0 ? 2e-3 : 2e-5);
    }

    // `block` must be a valid index; DisplayList::build checks it beforehand. Items are appended
    // in the block's entity order, which query later restores by sorting.
    void build(int block)
    {
        const Block &b = m_doc.blocks[std::size_t(block)];
        for (int i = 0; i < int(b.entities.size()); ++i) {
            const Entity &e = b.entities[std::size_t(i)];
            if (e.flags & (EntityFlag::Deleted | EntityFlag::Invisible))
                continue;
            Item item;
            item.entity = i;
            item.layer = e.layer;
            // Start positions are noted before the walk and the counts taken as differences
            // afterwards. This works because everything the entity produces, nested blocks
            // included, is appended in one stretch.
            item.firstRun = std::uint32_t(m_list.runs.size());
            item.firstText = std::uint32_t(m_list.texts.size());
            // The box starts inside out so that the first grown point sets all four sides.
            m_box[0] = m_box[1] = std::numeric_limits<double>::max();
            m_box[2] = m_box[3] = std::numeric_limits<double>::lowest();
            // Only viewports of the shown block itself get a frame; entity() passes over those met
            // inside an insert.
            if (e.type == EntityType::Viewport) {
                viewport(b, e);
            } else {
                entity(b, e, m_root, Context{}, 0);
            }
            item.runCount = std::uint32_t(m_list.runs.size()) - item.firstRun;
            item.textCount = std::uint32_t(m_list.texts.size()) - item.firstText;
            if (item.runCount == 0 && item.textCount == 0)
                continue;
            // If every coordinate is NaN, the comparisons in grow never take one over, the box
            // stays inside out and the first test catches it.
            if (!(m_box[0] <= m_box[2]) || std::fabs(m_box[0]) > Huge || std::fabs(m_box[2]) > Huge
                || std::fabs(m_box[1]) > Huge || std::fabs(m_box[3]) > Huge) {
                // Broken geometry is dropped from display, not from the drawing.
                m_list.runs.resize(item.firstRun);
                // The points of the dropped entity stay in the array. Runs address points by
                // index, so later runs simply begin behind them.
                m_list.texts.resize(item.firstText);
                continue;
            }
            std::copy(m_box, m_box + 4, item.box);
            m_list.items.push_back(item);
        }
    }

private:
    void grow(double x, double y)
    {
        m_box[0] = std::min(m_box[0], x);
        m_box[1] = std::min(m_box[1], y);
        m_box[2] = std::max(m_box[2], x);
        m_box[3] = std::max(m_box[3], y);
    }

    // Points are stored as x, y pairs, already transformed, while run positions count pairs, hence
    // the division by 2 in beginRun and endRun. Each point also widens the box of the current
    // top-level entity.
    void point(const Xf &xf, double x, double y, double z)
    {
        double ox, oy;
        xf.apply(x, y, z, ox, oy);
        m_list.points.push_back(ox);
        m_list.points.push_back(oy);
        grow(ox, oy);
    }

    // Opens a run with its layer, colour and line type already resolved. Runs cannot be nested:
    // endRun completes whichever run is last in the list.
    Run &beginRun(const Entity &e, const Context &ctx, Run::Kind kind)
    {
        Run r;
        r.begin = std::uint32_t(m_list.points.size() / 2);
        r.kind = kind;
        resolve(e, ctx, r.layer, r.aci, r.trueColor, r.linetype);
        m_list.runs.push_back(r);
        return m_list.runs.back();
    }

    void endRun()
    {
        Run &r = m_list.runs.back();
        // The count comes from the length of the point array, so points have to be added or
        // removed before this call. A run that received none is taken out again.
        r.count = std::uint32_t(m_list.points.size() / 2) - r.begin;
        if (r.count == 0)
            m_list.runs.pop_back();
    }

    // Settles what an entity inherits. `ctx` holds the values of the insert around it and counts
    // only while m_depth is above 0; the entity's own values apply at top level.
    void resolve(const Entity &e, const Context &ctx, std::int32_t &layer, std::int16_t &aci, std::int32_t &rgb,
                 std::int16_t &linetype) const
    {
        // Entities of a block on layer "0" take the layer of the insert that shows them.
        layer = m_depth > 0 && e.layer == m_layer0 ? ctx.layer : e.layer;
        // A by-block colour takes the insert's colour. If the insert itself is coloured by its
        // layer (256), the entity moves to the insert's layer as well, since the colour has to be
        // looked up there and not on the entity's own layer.
        if (e.color == ColorByBlock && m_depth > 0) {
            aci = ctx.aci;
            rgb = ctx.trueColor;
            if (aci == 256)
                layer = ctx.layer;
        } else {
            // Colour numbers outside 1 to 256 fall back to 256, by layer.
            aci = (e.color <= 0 || e.color > 256) ? std::int16_t(256) : e.color;
            rgb = e.trueColor;
            if (e.color < 0)
                aci = 256;
        }
        linetype = std::int16_t(e.linetype >= 0 ? e.linetype : -1);
        // Without a line type of its own the entity takes that of its layer. This comes last
        // because the branches above may have replaced the layer by the insert's.
        if (linetype < 0) {
            const std::int32_t lt = layer >= 0 && layer < int(m_doc.layers.size())
                                        ? m_doc.layers[std::size_t(layer)].linetype
                                        : -1;
            linetype = std::int16_t(lt);
        }
    }

    // Number of chords for an arc. `radius` is in the entity's units and is scaled to the shown
    // size first, so a small circle in a block inserted at a large scale still looks round.
    int chords(double radius, double sweep, const Xf &xf) const
    {
        const double r = std::fabs(radius) * xf.scale();
        int n;
        if (m_detail > 0) {
            n = 12;
        } else if (r <= m_tolerance) {
            // At or below the tolerance the shape is hardly more than a dot. The branch also keeps
            // a radius of 0 out of the division below.
            n = 8;
        } else {
            // A chord over the angle s deviates from its arc by r * (1 - cos(s / 2)); solved for s
            // at the allowed error. Radius 50 and tolerance 0.02 give a step of about 0.0566, so
            // 112 chords for the full circle and about 28 for a quarter. If the ratio is too small
            // to change 1, the step is 0 and the upper limit is used.
            const double step = 2 * std::acos(std::max(-1.0, 1 - m_tolerance / r));
            n = step > 0 ? int(std::ceil(2 * M_PI / step)) : 512;
        }
        n = std::clamp(n, 8, 512);
        return std::max(2, int(std::ceil(n * std::fabs(sweep) / (2 * M_PI))));
    }

    // Adds n + 1 points, both ends included. Angles are in radians; a negative sweep runs
    // clockwise.
    void arc(const Xf &xf, double cx, double cy, double cz, double r, double a0, double sweep)
    {
        const int n = chords(r, sweep, xf);
        for (int k = 0; k <= n; ++k) {
            const double a = a0 + sweep * k / n;
            point(xf, cx + r * std::cos(a), cy + r * std::sin(a), cz);
        }
    }

    void bulgeSegment(const Xf &xf, double x0, double y0, double x1, double y1, double z, double bulge)
    {
        // Arc from (x0, y0) to (x1, y1); the end point itself is added by the caller.
        const double theta = 4 * std::atan(bulge);
        const double dx = x1 - x0, dy = y1 - y0;
        const double chord = std::hypot(dx, dy);
        if (chord <= 0 || !std::isfinite(theta))
            return;
        // r carries the sign of the bulge. Through h this puts the centre on the other side of the
        // chord for a negative bulge, while the points below use the absolute radius and get their
        // direction from theta.
        const double r = chord / (2 * std::sin(theta / 2));
        const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        const double h = r * std::cos(theta / 2); // distance from chord middle to centre (signed)
        const double cx = mx - h * dy / chord, cy = my + h * dx / chord;
        const double a0 = std::atan2(y0 - cy, x0 - cx);
        const int n = chords(r, theta, xf);
        // Inner points only: vertices() has already added the start, and adding the end here would
        // double it.
        for (int k = 1; k < n; ++k) {
            const double a = a0 + theta * k / n;
            point(xf, cx + std::fabs(r) * std::cos(a), cy + std::fabs(r) * std::sin(a), z);
        }
    }

    // Walks vertices of `stride` numbers: x, y, bulge for stride 3, or x, y, z, bulge for stride
    // 4. The bulge is always the last number and belongs to the segment that starts at its vertex.
    void vertices(const Xf &xf, const double *pool, std::size_t count, std::size_t stride, bool closed,
                  bool bulges)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const double *p = pool + i * stride;
            point(xf, p[0], p[1], stride > 3 ? p[2] : 0);
            const bool last = i + 1 == count;
            if (last && !closed)
                break;
            const double b = bulges ? p[stride - 1] : 0;
            if (b != 0) {
                // On a closed outline the last vertex's bulge bends the segment back to the first
                // one. A straight closing segment needs no point, as the run's kind closes it.
                const double *q = last ? pool : p + stride;
                bulgeSegment(xf, p[0], p[1], q[0], q[1], stride > 3 ? p[2] : 0, b);
            }
        }
    }

    // Turns a text entity into a TextItem with its anchor, height and rotation in view
    // coordinates. Nothing is added for blank text, so the item may end up empty and be skipped by
    // build().
    void text(const Entity &e, const Xf &xf, const Context &ctx)
    {
        TextItem t;
        const bool mtext = e.type == EntityType::MText || e.type == EntityType::Leader;
        // An attribute definition is shown by its tag, as it holds a placeholder and not a value.
        const QString raw = e.type == EntityType::AttDef ? m_doc.string(e.tag) : m_doc.string(e.text);
        t.text = mtext ? plainMText(raw) : plainText(raw);
        if (t.text.trimmed().isEmpty())
            return;
        t.multiLine = mtext;
        // resolve() wants a place for the line type, which texts do not use.
        resolve(e, ctx, t.layer, t.aci, t.trueColor, m_scratchLinetype);
        // The entity's height comes first, then the one of its style; if neither is positive, 2.5
        // is taken.
        double height = e.v[6];
        if (height <= 0 && e.style >= 0)
            height = m_doc.textStyles[std::size_t(e.style)].height;
        if (height <= 0)
            height = 2.5;
        double px = e.v[0], py = e.v[1], pz = e.v[2];
        t.widthFactor = e.v[8] > 0 ? e.v[8] : 1;
        t.oblique = e.v[9];
        double rot = e.v[7] * M_PI / 180;
        if (mtext) {
            t.widthFactor = 1;
            t.oblique = 0;
            // Attachment points count 1 to 9 from the top left, row by row. 6 gives halign 5 % 3 =
            // 2 and valign 3 - 5 / 3 = 2, so middle right; values outside the range are clamped.
            const int attach = std::clamp(int(e.v[10]), 1, 9);
            t.halign = std::int8_t((attach - 1) % 3);
            t.valign = std::int8_t(3 - (attach - 1) / 3); // top row 3, middle 2, bottom 1
        } else {
            const int h = int(e.v[10]), v = int(e.v[11]);
            // With any alignment other than the default, the text hangs on its second point, not
            // on the first.
            if (h != 0 || v != 0) {
                px = e.v[3];
                py = e.v[4];
                pz = e.v[5];
            }
            // Overrides the anchor chosen above: these two modes start at the first point. Points
            // (0, 0) and (30, 40) give a width of 50 and a rotation of about 53 degrees.
            // Coinciding points leave the width 0 and the entity's own rotation in force.
            if (h == 3 || h == 5) { // aligned, fit: between the two points
                const double dx = e.v[3] - e.v[0], dy = e.v[4] - e.v[1];
                t.fitWidth = std::hypot(dx, dy);
                if (t.fitWidth > 0)
                    rot = std::atan2(dy, dx);
                px = e.v[0];
                py = e.v[1];
                pz = e.v[2];
                t.halign = 0;
            } else if (h == 4) {
                t.halign = 1;
                t.valign = 2;
            } else {
                t.halign = std::int8_t(std::clamp(h, 0, 2));
                t.valign = std::int8_t(std::clamp(v, 0, 3));
            }
        }
        double x, y;
        xf.apply(px, py, pz, x, y);
        // Direction of the text's base line after the transform.
        double dx, dy;
        xf.apply(px + std::cos(rot), py + std::sin(rot), pz, dx, dy);
        t.x = x;
        t.y = y;
        // Height and fitted width have to be scaled by hand, because only points go through the
        // transform.
        const double s = xf.scale();
        t.height = height * s;
        t.fitWidth *= s;
        // Taken from the two transformed points, so the rotation of surrounding inserts and of the
        // view is included. A horizontal text in an insert turned by 90 degrees ends up at pi / 2.
        t.rotation = std::atan2(dy - y, dx - x);
        // Rough bounds: enough for the index and for picking.
        const int lines = int(t.text.count(QLatin1Char('\n'))) + 1;
        qsizetype longest = 0;
        for (const auto &l : QStringView(t.text).split(QLatin1Char('\n')))
            longest = std::max(longest, l.size());
        const double w = t.fitWidth > 0 ? t.fitWidth : double(longest) * t.height * 0.75 * t.widthFactor;
        const double h = t.height * (lines * 1.7);
        // The diagonal is used as reach in all directions, so rotation and alignment need no look.
        // Ten characters of height 2.5 give w = 18.75, h = 4.25 and a reach of about 19.2.
        const double ext = std::hypot(w, h);
        grow(x - ext, y - ext);
        grow(x + ext, y + ext);
        m_list.texts.push_back(std::move(t));
    }

    // Draws the frame of a paper-space viewport around its centre v[0], v[1] with width v[3] and
    // height v[4].
    void viewport(const Block &, const Entity &e)
    {
        if (e.v[3] <= 0 || e.v[4] <= 0)
            return;
        Context ctx;
        beginRun(e, ctx, Run::Closed);
        const double x0 = e.v[0] - e.v[3] / 2, x1 = e.v[0] + e.v[3] / 2;
        const double y0 = e.v[1] - e.v[4] / 2, y1 = e.v[1] + e.v[4] / 2;
        point(m_root, x0, y0, 0);
        point(m_root, x1, y0, 0);
        point(m_root, x1, y1, 0);
        point(m_root, x0, y1, 0);
        endRun();
        // A viewport without a positive v[8] keeps its frame but gets no entry here. The entry
        // takes the entity's own values, whereas the frame has gone through m_root.
        if (e.v[8] > 0)
            m_list.viewports.push_back(ViewportItem{e.v[0], e.v[1], e.v[3], e.v[4], e.v[5], e.v[6], e.v[8], e.layer});
    }

    // Adds one entity under the map xf0. Inserts and dimensions come back here for their children
    // with depth + 1, everything else ends in runs or texts.
    void entity(const Block &b, const Entity &e, const Xf &xf0, const Context &ctx, int depth)
    {
        Xf xf = xf0;
        // These types store their coordinates in the entity's own system, which an extrusion of
        // (0, 0, -1) mirrors. Lines, points, ellipses and splines hold world coordinates and must
        // not be mirrored.
        const bool ocs = e.type == EntityType::Circle || e.type == EntityType::Arc || e.type == EntityType::LwPolyline
                         || e.type == EntityType::Text || e.type == EntityType::MText || e.type == EntityType::Insert
                         || e.type == EntityType::Solid || e.type == EntityType::Hatch || e.type == EntityType::Attrib
                         || e.type == EntityType::AttDef;
        // 3D polylines share the type of the flat ones but are left out of the mirroring. The
        // mirror stands on the right so that it acts before the surrounding placement.
        if (ocs && (e.flags & EntityFlag::MirroredOcs) && !(e.type == EntityType::LwPolyline && (e.flags & EntityFlag::Polyline3d)))
            xf = xf0 * Xf::mirrorX();
        const double *pool = e.poolCount ? b.pool.data() + e.poolBegin : nullptr;
        // An entity whose numbers would reach past the end of the block's pool draws nothing.
        if (e.poolCount && std::size_t(e.poolBegin) + e.poolCount > b.pool.size())
            return;
        switch (e.type) {
        case EntityType::Line:
            beginRun(e, ctx, Run::Open);
            point(xf, e.v[0], e.v[1], e.v[2]);
            point(xf, e.v[3], e.v[4], e.v[5]);
            endRun();
            break;
        case EntityType::Point:
            beginRun(e, ctx, Run::Dot);
            point(xf, e.v[0], e.v[1], e.v[2]);
            endRun();
            break;
        case EntityType::Circle:
            // Written as a negation so that a NaN radius is refused too.
            if (!(e.v[3] > 0))
                break;
            beginRun(e, ctx, Run::Closed);
            arc(xf, e.v[0], e.v[1], e.v[2], e.v[3], 0, 2 * M_PI * (1 - 1e-9));
            m_list.points.resize(m_list.points.size() - 2); // the closing point repeats the first
            endRun();
            break;
        case EntityType::Arc: {
            if (!(e.v[3] > 0))
                break;
            // Arcs run counterclockwise from the start to the end angle. From 350 to 10 degrees
            // the difference is -340, which becomes a sweep of 20; equal angles give a full turn.
            double a0 = e.v[4] * M_PI / 180, a1 = e.v[5] * M_PI / 180;
            double sweep = std::fmod(a1 - a0, 2 * M_PI);
            if (sweep <= 0)
                sweep += 2 * M_PI;
            beginRun(e, ctx, Run::Open);
            arc(xf, e.v[0], e.v[1], e.v[2], e.v[3], a0, sweep);
            endRun();
            break;
        }
        case EntityType::Ellipse: {
            // v[3] to v[5] is the major axis as a vector from the centre, v[6] the length of the
            // minor axis relative to it; v[7] and v[8] are parameters in radians, not angles seen
            // from the centre.
            const double mx = e.v[3], my = e.v[4], mz = e.v[5];
            const double ratio = e.v[6];
            // Minor axis: the major turned by 90 degrees in the plane (z assumed up).
            const double nx = -my * ratio, ny = mx * ratio;
            double t0 = e.v[7], t1 = e.v[8];
            double sweep = t1 - t0;
            // An end parameter at or before the start means the curve passes through a full turn:
            // pi to 0 gives a sweep of pi. Anything longer than one turn is cut to one.
            while (sweep <= 0)
                sweep += 2 * M_PI;
            sweep = std::min(sweep, 2 * M_PI);
            const int n = chords(std::hypot(mx, my), sweep, xf);
            beginRun(e, ctx, Run::Open);
            for (int k = 0; k <= n; ++k) {
                const double t = t0 + sweep * k / n;
                const double c = std::cos(t), s = std::sin(t);
                point(xf, e.v[0] + mx * c + nx * s, e.v[1] + my * c + ny * s, e.v[2] + mz * c);
            }
            endRun();
            break;
        }
        case EntityType::LwPolyline: {
            if (!pool || e.poolCount < 4)
                break;
            const bool closed = e.flags & EntityFlag::Closed;
            beginRun(e, ctx, closed ? Run::Closed : Run::Open);
            vertices(xf, pool, e.poolCount / 4, 4, closed, true);
            endRun();
            break;
        }
        case EntityType::Spline:
            spline(e, pool, xf, ctx);
            break;
        case EntityType::Text:
        case EntityType::MText:
        case EntityType::Attrib:
            text(e, xf, ctx);
            break;
        case EntityType::AttDef:
            // Definitions show only when their block is viewed directly. Through an insert they
            // are left out, and the insert's own attributes carry the values.
            if (depth == 0)
                text(e, xf, ctx);
            break;
        case EntityType::Solid:
        case EntityType::Face3d: {
            const bool solid = e.type == EntityType::Solid;
            // Joining a solid's corners in stored order would cross two sides into a bow tie,
            // hence the swapped last pair below.
            beginRun(e, ctx, solid ? Run::FillFirst : Run::Closed);
            point(xf, e.v[0], e.v[1], e.v[2]);
            point(xf, e.v[3], e.v[4], e.v[5]);
            if (solid) { // SOLID's corners run 1 2 4 3
                point(xf, e.v[9], e.v[10], e.v[11]);
                point(xf, e.v[6], e.v[7], e.v[8]);
            } else {
                point(xf, e.v[6], e.v[7], e.v[8]);
                point(xf, e.v[9], e.v[10], e.v[11]);
            }
            endRun();
            break;
        }
        case EntityType::Hatch:
        case EntityType::Leader: {
            const bool hatch = e.type == EntityType::Hatch;
            bool first = true;
            // The pool is a sequence of outlines, each a vertex count followed by x, y and bulge
            // for every vertex. An outline of 4 vertices takes 13 numbers.
            std::size_t i = 0;
            while (pool && i < e.poolCount) {
                const std::size_t n = std::size_t(pool[i]);
                // Compared by division, as n * 3 could overflow for a broken count. With 13
                // numbers and i = 0, at most (13 - 1) / 3 = 4 vertices are accepted; a larger
                // count ends the walk and keeps the outlines read so far.
                if (n > (e.poolCount - i - 1) / 3)
                    break;
                // In a solid hatch only the first outline is FillFirst. The others are FillNext,
                // which tells another outline of the same fill from the start of a new one.
                const Run::Kind kind = !hatch ? Run::Open
                                       : (e.flags & EntityFlag::SolidFill) ? (first ? Run::FillFirst : Run::FillNext)
                                                                           : Run::Closed;
                beginRun(e, ctx, kind);
                vertices(xf, pool + i + 1, n, 3, hatch, true);
                endRun();
                first = false;
                i += 1 + n * 3;
            }
            if (!hatch) {
                for (const LeaderArrow &a : leaderArrows(e, pool)) {
                    beginRun(e, ctx, Run::FillFirst);
                    for (int k = 0; k < 3; ++k)
                        point(xf, a.x[k], a.y[k], 0);
                    endRun();
                }
            }
            if (!hatch && e.text >= 0)
                text(e, xf, ctx);
            break;
        }
        case EntityType::Image: {
            // Only the picture's outline is drawn. v[3] to v[5] is the step along one side and w
            // the number of steps: 200 steps of 0.5 make a side of 100.
            const double w = e.v[9], h = e.v[10];
            beginRun(e, ctx, Run::Closed);
            point(xf, e.v[0], e.v[1], e.v[2]);
            point(xf, e.v[0] + e.v[3] * w, e.v[1] + e.v[4] * w, e.v[2] + e.v[5] * w);
            point(xf, e.v[0] + e.v[3] * w + e.v[6] * h, e.v[1] + e.v[4] * w + e.v[7] * h, e.v[2]);
            point(xf, e.v[0] + e.v[6] * h, e.v[1] + e.v[7] * h, e.v[2] + e.v[8] * h);
            endRun();
            break;
        }
        case EntityType::Insert:
        case EntityType::Dimension:
            insert(e, xf, ctx, depth);
            break;
        case EntityType::Viewport:
            break;
        }
    }

    // Expands a block reference. `depth` limits the recursion, while m_depth tells resolve() that
    // there is a surrounding insert; it must be lowered again on each way out after it was raised.
    void insert(const Entity &e, const Xf &xf, const Context &ctx, int depth)
    {
        // The depth limit ends the recursion of blocks that contain themselves, directly or
        // through others.
        if (e.block < 0 || e.block >= int(m_doc.blocks.size()) || depth > 16)
            return;
        const Block &blk = m_doc.blocks[std::size_t(e.block)];
        Context inner;
        std::int16_t lt;
        // Resolved before m_depth is raised, so the insert is judged at its own level. The result
        // already holds inherited values, which is how by-block colours pass through several
        // nested inserts.
        resolve(e, ctx, inner.layer, inner.aci, inner.trueColor, lt);
        if (e.type == EntityType::Dimension) {
            // The block of a dimension is drawn where it stands, without insertion point, scale or
            // rotation.
            Xf plain = xf;
            ++m_depth;
            for (const Entity &child : blk.entities)
                if (!(child.flags & (EntityFlag::Deleted | EntityFlag::Invisible)))
                    entity(blk, child, plain, inner, depth + 1);
            --m_depth;
            return;
        }
        const int cols = std::max(1, int(e.v[7])), rows = std::max(1, int(e.v[8]));
        // Multiplied as double because the int product could overflow. Larger arrays are not drawn
        // at all.
        if (double(cols) * rows > 10000)
            return;
        const Xf rot = Xf::rotateZ(e.v[6] * M_PI / 180);
        // A factor of 0 counts as 1; otherwise the block would collapse to a line or a point.
        const Xf scale = Xf::scaled(e.v[3] == 0 ? 1 : e.v[3], e.v[4] == 0 ? 1 : e.v[4], e.v[5] == 0 ? 1 : e.v[5]);
        const Xf base = Xf::translate(-blk.base[0], -blk.base[1], -blk.base[2]);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // Read from right to left: base point to the origin, scale, array offset,
                // rotation, insertion point. With base (1, 0), scale 2, rotation 90 and insertion
                // (10, 0), the child point (3, 0) goes to (4, 0), (0, 4) and (10, 4). The array
                // offset comes after the scale and before the rotation, so the spacing is not
                // scaled but turns with the insert: a column spacing of 5 puts the next copy at
                // (10, 9).
                const Xf place = Xf::translate(e.v[0], e.v[1], e.v[2]) * rot
                                 * Xf::translate(c * e.v[9], r * e.v[10], 0) * scale * base;
                const Xf full = xf * place;
                ++m_depth;
                for (const Entity &child : blk.entities)
                    if (!(child.flags & (EntityFlag::Deleted | EntityFlag::Invisible)))
                        entity(blk, child, full, inner, depth + 1);
                --m_depth;
            }
    }

    void spline(const Entity &e, const double *pool, const Xf &xf, const Context &ctx)
    {
        const int degree = int(e.v[0]);
        // The pool holds nk knots, then nc control points as x, y, z, weight, then nf fit points
        // as x, y, z.
        const std::size_t nk = std::size_t(e.v[1]), nc = std::size_t(e.v[2]), nf = std::size_t(e.v[3]);
        if (!pool || nk + nc * 4 + nf * 3 > e.poolCount)
            return;
        const double *knots = pool;
        const double *ctrl = pool + nk;
        const double *fit = ctrl + nc * 4;
        beginRun(e, ctx, Run::Open);
        // De Boor needs more control points than the degree; with fewer the fit or control points are joined below.
        if (nc >= 2 && degree >= 1 && std::size_t(degree) < nc && nk == nc + std::size_t(degree) + 1) {
            // The curve is defined only between these two knots; the ones outside merely shape its
            // ends.
            const double u0 = knots[degree], u1 = knots[nc];
            // Sampled evenly in the parameter, independent of the chord tolerance: 5 control
            // points give 60 chords.
            const int samples = m_detail > 0 ? int(nc) * 2 : std::clamp(int(nc) * 12, 16, 4000);
            std::vector<double> d(std::size_t(degree + 1) * 4);
            for (int k = 0; k <= samples; ++k) {
                const double u = u0 + (u1 - u0) * k / samples;
                // Knot span.
                std::size_t span = std::size_t(degree);
                // Finds the knot interval holding u and skips empty ones. The limit nc keeps the
                // end value u1 in the last interval, where the control points it needs still
                // exist.
                while (span + 1 < nc && knots[span + 1] <= u)
                    ++span;
                for (int j = 0; j <= degree; ++j) {
                    const double *p = ctrl + (span - std::size_t(degree) + std::size_t(j)) * 4;
                    // Coordinates are multiplied by the weight so that rational curves can be
                    // blended linearly; the division by w below undoes it.
                    d[std::size_t(j) * 4 + 0] = p[0] * p[3];
                    d[std::size_t(j) * 4 + 1] = p[1] * p[3];
                    d[std::size_t(j) * 4 + 2] = p[2] * p[3];
                    d[std::size_t(j) * 4 + 3] = p[3];
                }
                for (int r = 1; r <= degree; ++r)
                    for (int j = degree; j >= r; --j) {
                        const std::size_t i = span - std::size_t(degree) + std::size_t(j);
                        const double den = knots[i + std::size_t(degree) + 1 - std::size_t(r)] - knots[i];
                        // Repeated knots make the interval empty; the weight 0 then avoids a
                        // division by zero.
                        const double a = den != 0 ? (u - knots[i]) / den : 0;
                        for (int c = 0; c < 4; ++c)
                            d[std::size_t(j) * 4 + std::size_t(c)] = (1 - a) * d[std::size_t(j - 1) * 4 + std::size_t(c)]
                                                                      + a * d[std::size_t(j) * 4 + std::size_t(c)];
                    }
                const double *q = &d[std::size_t(degree) * 4];
                const double w = q[3] != 0 ? q[3] : 1;
                point(xf, q[0] / w, q[1] / w, q[2] / w);
            }
        } else if (nf >= 2) {
            for (std::size_t i = 0; i < nf; ++i)
                point(xf, fit[i * 3], fit[i * 3 + 1], fit[i * 3 + 2]);
        } else {
            for (std::size_t i = 0; i < nc; ++i)
                point(xf, ctrl[i * 4], ctrl[i * 4 + 1], ctrl[i * 4 + 2]);
        }
        endRun();
    }

    const Document &m_doc;
    DisplayList &m_list;
    int m_detail;
    Xf m_root;
    // Index of layer "0", whose entities take over the layer of the insert.
    int m_layer0 = 0;
    int m_depth = 0;
    double m_tolerance = 0.01;
    // Min x, min y, max x, max y of the top-level entity being built.
    double m_box[4] = {0, 0, 0, 0};
    std::int16_t m_scratchLinetype = -1;
};

// A cheap size of the drawing for the chord tolerance: the spread of the
// entities' first points.
double roughExtent(const Document &doc, int block)
{
    double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = std::numeric_limits<double>::lowest(), y1 = x1;
    const Block &b = doc.blocks[std::size_t(block)];
    for (const Entity &e : b.entities) {
        // Skipped are types that keep their coordinates in the pool or draw through a block. A
        // spline, for instance, has its degree in v[0], which would distort the measure.
        if (e.flags & EntityFlag::Deleted || e.type == EntityType::LwPolyline || e.type == EntityType::Hatch
            || e.type == EntityType::Spline || e.type == EntityType::Leader || e.type == EntityType::Dimension)
            continue;
        if (std::fabs(e.v[0]) > Huge || std::fabs(e.v[1]) > Huge)
            continue;
        x0 = std::min(x0, e.v[0]);
        x1 = std::max(x1, e.v[0]);
        y0 = std::min(y0, e.v[1]);
        y1 = std::max(y1, e.v[1]);
    }
    // No entity was measured, so a middling size stands in. The lower limit of 1 below keeps the
    // tolerance from vanishing when all first points coincide.
    if (x0 > x1)
        return 100;
    return std::max({x1 - x0, y1 - y0, 1.0});
}

} // namespace

// Rebuilds everything from nothing. Source, revision, block, rotation and detail record what the
// list was made from, and are set even if the block index is invalid and the list stays empty.
void DisplayList::build(const Document &doc, int blockIndex, const Rotation &rot, int detailLevel)
{
    points.clear();
    runs.clear();
    texts.clear();
    items.clear();
    viewports.clear();
    source = &doc;
    revision = doc.revision();
    block = blockIndex;
    rotation = rot;
    detail = detailLevel;
    m_extents = QRectF();
    if (blockIndex < 0 || blockIndex >= int(doc.blocks.size())) {
        buildIndex();
        return;
    }
    Builder builder(doc, *this, rot, detailLevel);
    // The tolerance has to be set before the walk, since chords() reads it for each curve.
    builder.setTolerance(roughExtent(doc, blockIndex));
    builder.build(blockIndex);
    buildIndex();
}

// Sorts the items into a grid stored in two flat arrays: m_cellItems lists the items cell after
// cell, and m_cellStart tells where each cell begins. The first pass counts, the second one
// places.
void DisplayList::buildIndex()
{
    m_cellStart.clear();
    m_cellItems.clear();
    m_large.clear();
    m_seen.assign(items.size(), 0);
    m_stamp = 0;
    if (items.empty()) {
        m_cols = m_rows = 0;
        return;
    }
    double x0 = items[0].box[0], y0 = items[0].box[1], x1 = items[0].box[2], y1 = items[0].box[3];
    for (const Item &it : items) {
        x0 = std::min(x0, it.box[0]);
        y0 = std::min(y0, it.box[1]);
        x1 = std::max(x1, it.box[2]);
        y1 = std::max(y1, it.box[3]);
    }
    m_extents = QRectF(QPointF(x0, y0), QPointF(x1, y1));
    // The minimum keeps a flat drawing, such as one horizontal line, from dividing by zero below.
    const double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
    // About four items per cell, at most 1024 cells a side.
    const double cells = std::clamp(double(items.size()) / 4, 1.0, 1024.0 * 1024.0);
    const double aspect = w / h;
    // 400 items over 200 by 100 units aim at 100 cells; the aspect of 2 gives sqrt(200), so 14
    // columns, and 100 / 14, so 7 rows.
    m_cols = std::clamp(int(std::sqrt(cells * aspect)), 1, 1024);
    m_rows = std::clamp(int(cells / m_cols), 1, 1024);
    m_cellW = w / m_cols;
    m_cellH = h / m_rows;
    // Both passes must use the same ranges, or the counts would not fit the placing. The clamp
    // takes in items on the right or upper edge, whose quotient equals the number of cells.
    const auto cellRange = [&](const Item &it, int &c0, int &r0, int &c1, int &r1) {
        c0 = std::clamp(int((it.box[0] - x0) / m_cellW), 0, m_cols - 1);
        c1 = std::clamp(int((it.box[2] - x0) / m_cellW), 0, m_cols - 1);
        r0 = std::clamp(int((it.box[1] - y0) / m_cellH), 0, m_rows - 1);
        r1 = std::clamp(int((it.box[3] - y0) / m_cellH), 0, m_rows - 1);
    };
    // The extra last element stays 0, so m_cellStart ends with the total and every cell can read
    // its end from the next entry.
    std::vector<std::uint32_t> counts(std::size_t(m_cols) * std::size_t(m_rows) + 1, 0);
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        int c0, r0, c1, r1;
        cellRange(items[i], c0, r0, c1, r1);
        // An item over more than 64 cells would fill the lists, so it is kept apart and each grid
        // query tests it directly.
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > 64) {
            m_large.push_back(i);
            continue;
        }
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                ++counts[std::size_t(r) * std::size_t(m_cols) + std::size_t(c)];
    }
    m_cellStart.assign(counts.size(), 0);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Running total: counts 2, 0, 3, 0 become starts 0, 2, 2, 5.
        m_cellStart[i] = sum;
        sum += counts[i];
    }
    m_cellItems.assign(sum, 0);
    // A copy serves as write positions, which move on with every item placed; m_cellStart itself
    // must keep the beginnings.
    std::vector<std::uint32_t> fill(m_cellStart.begin(), m_cellStart.end());
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        int c0, r0, c1, r1;
        cellRange(items[i], c0, r0, c1, r1);
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > 64)
            continue;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                m_cellItems[fill[std::size_t(r) * std::size_t(m_cols) + std::size_t(c)]++] = i;
    }
}

// Returns the indices of items whose boxes overlap the area, in ascending order and so in drawing
// order. Boxes are rough, so callers that need precision measure further, as nearest() does.
void DisplayList::query(const QRectF &area, std::vector<std::uint32_t> &out) const
{
    out.clear();
    if (items.empty())
        return;
    const QRectF a = area.normalized();
    if (a.contains(m_extents)) {
        out.resize(items.size());
        for (std::uint32_t i = 0; i < items.size(); ++i)
            out[i] = i;
        return;
    }
    // QRectF reports no intersection for a rectangle without width or height, so a flat drawing
    // has to go on to the box tests.
    if (!a.intersects(m_extents) && !(m_extents.width() == 0 || m_extents.height() == 0))
        return;
    // Items already reported carry the current stamp, which saves clearing m_seen for each query.
    // When the counter wraps to 0, old marks could match again, so they are cleared once. The
    // method is const but writes this state, so one list must not be queried from two threads at
    // once.
    if (++m_stamp == 0) {
        std::fill(m_seen.begin(), m_seen.end(), 0);
        m_stamp = 1;
    }
    const auto overlaps = [&](const Item &it) {
        // Touching edges count as overlap, which also lets boxes without width or height be found.
        return it.box[2] >= a.left() && it.box[0] <= a.right() && it.box[3] >= a.top() && it.box[1] <= a.bottom();
    };
    const double x0 = m_extents.left(), y0 = m_extents.top();
    // Clamped before the conversion: an area far outside the drawing (or not a
    // number) has no int cell index.
    const auto cell = [](double at, int count) { return at > 0 ? (at < count - 1 ? int(at) : count - 1) : 0; };
    const int c0 = cell((a.left() - x0) / m_cellW, m_cols);
    const int c1 = cell((a.right() - x0) / m_cellW, m_cols);
    const int r0 = cell((a.top() - y0) / m_cellH, m_rows);
    const int r1 = cell((a.bottom() - y0) / m_cellH, m_rows);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const std::size_t cell = std::size_t(r) * std::size_t(m_cols) + std::size_t(c);
            for (std::uint32_t k = m_cellStart[cell]; k < m_cellStart[cell + 1]; ++k) {
                const std::uint32_t i = m_cellItems[k];
                if (m_seen[i] != m_stamp && overlaps(items[i])) {
                    m_seen[i] = m_stamp;
                    out.push_back(i);
                }
            }
        }
    // Large items are in no cell, so they need no stamp to appear once.
    for (std::uint32_t i : m_large)
        if (overlaps(items[i]))
            out.push_back(i);
    // The cells deliver items in grid order; sorting brings back the drawing order.
    std::sort(out.begin(), out.end());
}

namespace {
double segmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // Position of the foot point along the segment, 0 at a and 1 at b. For (5, 3) and the segment
    // (0, 0) to (4, 0) it is 1.25, clamped to 1, and the distance goes to the end point: about
    // 3.16. A segment without length is measured as a point.
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}
} // namespace

// Returns an index into `items`, not an entity index, or -1 if nothing lies within the tolerance.
// Filled shapes are hit on their outline, not inside.
int DisplayList::nearest(double x, double y, double tolerance) const
{
    std::vector<std::uint32_t> candidates;
    query(QRectF(x - tolerance, y - tolerance, 2 * tolerance, 2 * tolerance), candidates);
    int best = -1;
    // Starting at the tolerance rejects anything farther away without a separate test.
    double bestDistance = tolerance;
    for (std::uint32_t i : candidates) {
        const Item &it = items[i];
        double d = std::numeric_limits<double>::max();
        for (std::uint32_t r = it.firstRun; r < it.firstRun + it.runCount; ++r) {
            const Run &run = runs[r];
            const double *p = points.data() + std::size_t(run.begin) * 2;
            // A single point has no segment for the loop below.
            if (run.count == 1)
                d = std::min(d, std::hypot(x - p[0], y - p[1]));
            for (std::uint32_t k = 1; k < run.count; ++k)
                d = std::min(d, segmentDistance(x, y, p[2 * k - 2], p[2 * k - 1], p[2 * k], p[2 * k + 1]));
            // The closing side is not stored as a segment. With two points it would only repeat
            // the one already measured.
            if (run.kind != Run::Open && run.count > 2)
                d = std::min(d, segmentDistance(x, y, p[2 * run.count - 2], p[2 * run.count - 1], p[0], p[1]));
        }
        for (std::uint32_t t = it.firstText; t < it.firstText + it.textCount; ++t) {
            const TextItem &ti = texts[t];
            // Inside the text's rough box counts as a hit.
            const double c = std::cos(-ti.rotation), s = std::sin(-ti.rotation);
            const double lx = (x - ti.x) * c - (y - ti.y) * s, ly = (x - ti.x) * s + (y - ti.y) * c;
            const double w = ti.fitWidth > 0 ? ti.fitWidth : ti.text.size() * ti.height * 0.75 * ti.widthFactor;
            // The box begins at the anchor for left-aligned text, half a width before it when
            // centred and a full width before it when right-aligned.
            const double left = ti.halign == 1 ? -w / 2 : ti.halign == 2 ? -w : 0;
            if (lx >= left - tolerance && lx <= left + w + tolerance && std::fabs(ly) <= ti.height * 2)
                d = std::min(d, 0.0);
        }
        // At equal distance the later item wins, which is the one further on in drawing order.
        if (d <= bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

} // namespace zk::drawing
