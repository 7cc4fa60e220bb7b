/*
 * Keeps the in-memory drawing consistent: looks up tables by name, hands out handles, appends
 * entities, and works out leader arrowheads. References between parts are indices into the
 * document's vectors, so they survive growth, while pointers and references into those vectors may
 * not. Two lookups are caches: layer names are rehashed when their count differs from the layer
 * table's, and the handle index is built by the first call that needs it and then extended by
 * addEntity. Of the methods here only addEntity calls touch(); after other changes the revision
 * stays as it was.
 */
#include "Document.h"

#include <cmath>

namespace zk::drawing {

// There is no default case, so a compiler can warn when a new enumerator lacks a name; a value
// outside the enum gives an empty string. Old-style polylines share LwPolyline and so report
// LWPOLYLINE too.
QString entityTypeName(EntityType type)
{
    switch (type) {
    case EntityType::Line: return QStringLiteral("LINE");
    case EntityType::Point: return QStringLiteral("POINT");
    case EntityType::Circle: return QStringLiteral("CIRCLE");
    case EntityType::Arc: return QStringLiteral("ARC");
    case EntityType::Ellipse: return QStringLiteral("ELLIPSE");
    case EntityType::LwPolyline: return QStringLiteral("LWPOLYLINE");
    case EntityType::Spline: return QStringLiteral("SPLINE");
    case EntityType::Text: return QStringLiteral("TEXT");
    case EntityType::MText: return QStringLiteral("MTEXT");
    case EntityType::Insert: return QStringLiteral("INSERT");
    case EntityType::Attrib: return QStringLiteral("ATTRIB");
    case EntityType::AttDef: return QStringLiteral("ATTDEF");
    case EntityType::Solid: return QStringLiteral("SOLID");
    case EntityType::Face3d: return QStringLiteral("3DFACE");
    case EntityType::Hatch: return QStringLiteral("HATCH");
    case EntityType::Dimension: return QStringLiteral("DIMENSION");
    case EntityType::Leader: return QStringLiteral("LEADER");
    case EntityType::Image: return QStringLiteral("IMAGE");
    case EntityType::Viewport: return QStringLiteral("VIEWPORT");
    }
    return {};
}

Document::Document()
{
    // string() falls back to this entry for a bad index, so the table must never become empty.
    strings.emplace_back(); // index 0: the empty text
}

// Adds only what is missing, so a second call changes nothing.
void Document::ensureSpaces()
{
    m_modelSpace = findBlock(QStringLiteral("*Model_Space"));
    if (m_modelSpace < 0) {
        Block b;
        b.name = QStringLiteral("*Model_Space");
        blocks.push_back(std::move(b));
        m_modelSpace = int(blocks.size()) - 1;
    }
    m_paperSpace = findBlock(QStringLiteral("*Paper_Space"));
    if (m_paperSpace < 0) {
        Block b;
        b.name = QStringLiteral("*Paper_Space");
        blocks.push_back(std::move(b));
        m_paperSpace = int(blocks.size()) - 1;
    }
    if (layers.empty() || findLayer(QStringLiteral("0")) < 0)
        layerIndex(QStringLiteral("0"));
    bool hasModel = false;
    for (const Layout &l : layouts)
        hasModel = hasModel || l.block == m_modelSpace;
    if (!hasModel)
        layouts.insert(layouts.begin(), Layout{QStringLiteral("Model"), m_modelSpace, 0});
    // Reached with one layout only when that one is the model, as a lone paper layout has just had
    // the model put before it.
    if (layouts.size() == 1)
        layouts.push_back(Layout{QStringLiteral("Layout1"), m_paperSpace, 1});
}

int Document::findLayer(const QString &name) const
{
    // Differing sizes are the only sign of a stale map. A name edited directly in `layers` goes
    // unnoticed, hence renameLayer. When names differ only in case, the later layer wins.
    if (m_layerByName.size() != int(layers.size())) {
        auto &map = const_cast<QHash<QString, int> &>(m_layerByName);
        map.clear();
        for (int i = 0; i < int(layers.size()); ++i)
            map.insert(layers[std::size_t(i)].name.toUpper(), i);
    }
    return m_layerByName.value(name.toUpper(), -1);
}

int Document::layerIndex(const QString &name)
{
    int i = findLayer(name);
    if (i >= 0)
        return i;
    Layer l;
    l.name = name;
    layers.push_back(l);
    i = int(layers.size()) - 1;
    // findLayer has just synchronised the map, so this insert keeps both sizes equal and spares
    // the next lookup a rebuild.
    m_layerByName.insert(name.toUpper(), i);
    return i;
}

void Document::renameLayer(int index, const QString &name)
{
    auto &layer = layers.at(std::size_t(index));
    // The old key goes first, so a rename that changes only case doesn't delete the entry just
    // written.
    m_layerByName.remove(layer.name.toUpper());
    layer.name = name;
    m_layerByName.insert(name.toUpper(), index);
}

int Document::findBlock(const QString &name) const
{
    for (int i = 0; i < int(blocks.size()); ++i)
        if (blocks[std::size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int Document::findLinetype(const QString &name) const
{
    for (int i = 0; i < int(linetypes.size()); ++i)
        if (linetypes[std::size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int Document::findTextStyle(const QString &name) const
{
    for (int i = 0; i < int(textStyles.size()); ++i)
        if (textStyles[std::size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int Document::addString(const QString &text)
{
    // Every empty text shares index 0; other texts are appended without looking for an equal one.
    if (text.isEmpty())
        return 0;
    strings.push_back(text);
    return int(strings.size()) - 1;
}

const QString &Document::string(int index) const
{
    if (index < 0 || index >= int(strings.size()))
        return strings.front();
    return strings[std::size_t(index)];
}

std::uint64_t Document::newHandle()
{
    if (!m_handlesBuilt)
        buildHandleIndex();
    bool ok = false;
    const std::uint64_t seed = headerValue(QStringLiteral("HANDSEED")).toULongLong(&ok, 16);
    // The header seed can only raise the counter. With the counter at 0x100 and a seed of "2A0",
    // the handle returned is 0x2A0 and "2A1" is written back.
    if (ok && seed > m_nextHandle)
        m_nextHandle = seed;
    // addEntity may have kept a handle at or above the counter without moving it, so taken values
    // are stepped over here.
    while (m_handles.contains(m_nextHandle))
        ++m_nextHandle;
    const std::uint64_t h = m_nextHandle++;
    setHeaderValue(QStringLiteral("HANDSEED"), QString::number(m_nextHandle, 16).toUpper());
    return h;
}

void Document::buildHandleIndex() const
{
    m_handles.clear();
    auto &self = const_cast<Document &>(*this);
    for (int b = 0; b < int(blocks.size()); ++b) {
        const auto &list = blocks[std::size_t(b)].entities;
        for (int i = 0; i < int(list.size()); ++i) {
            const std::uint64_t h = list[std::size_t(i)].handle;
            // Handle 0 means none and is not indexed. Of two entities with the same handle, the
            // later one is found.
            if (h != 0) {
                m_handles.insert(h, EntityRef{b, i});
                if (h >= self.m_nextHandle)
                    self.m_nextHandle = h + 1;
            }
        }
        // Block and record handles push the counter past themselves but are not in the map, so
        // findHandle does not return them.
        if (blocks[std::size_t(b)].handle >= self.m_nextHandle)
            self.m_nextHandle = blocks[std::size_t(b)].handle + 1;
        if (blocks[std::size_t(b)].recordHandle >= self.m_nextHandle)
            self.m_nextHandle = blocks[std::size_t(b)].recordHandle + 1;
    }
    m_handlesBuilt = true;
}

EntityRef Document::findHandle(std::uint64_t handle) const
{
    if (!m_handlesBuilt)
        buildHandleIndex();
    return m_handles.value(handle, EntityRef{});
}

// The pointer goes into the block's entity vector; a later addEntity to that block can invalidate
// it, so keep the EntityRef instead.
Entity *Document::entity(EntityRef ref)
{
    if (ref.block < 0 || ref.block >= int(blocks.size()))
        return nullptr;
    auto &list = blocks[std::size_t(ref.block)].entities;
    if (ref.index < 0 || ref.index >= int(list.size()))
        return nullptr;
    return &list[std::size_t(ref.index)];
}

const Entity *Document::entity(EntityRef ref) const
{
    return const_cast<Document *>(this)->entity(ref);
}

EntityRef Document::addEntity(int block, Entity entity, const std::vector<double> &pool)
{
    Block &b = blocks.at(std::size_t(block));
    if (!pool.empty()) {
        // Offsets count from the start of the block's pool, so they must be taken before the
        // numbers are appended. With an empty pool argument the entity keeps the range it came
        // with.
        entity.poolBegin = std::uint32_t(b.pool.size());
        entity.poolCount = std::uint32_t(pool.size());
        b.pool.insert(b.pool.end(), pool.begin(), pool.end());
    }
    // A handle already in use is replaced. Either branch builds the index before the entity is
    // appended, so the insert below extends a complete map.
    if (entity.handle == 0 || findHandle(entity.handle).valid())
        entity.handle = newHandle();
    b.entities.push_back(entity);
    const EntityRef ref{block, int(b.entities.size()) - 1};
    m_handles.insert(entity.handle, ref);
    touch();
    return ref;
}

std::size_t Document::liveEntityCount(int block) const
{
    if (block < 0 || block >= int(blocks.size()))
        return 0;
    std::size_t n = 0;
    for (const Entity &e : blocks[std::size_t(block)].entities)
        if (!(e.flags & EntityFlag::Deleted))
            ++n;
    return n;
}

std::size_t Document::liveEntityCount() const
{
    // A space not yet set up has index -1 and counts as 0.
    return liveEntityCount(m_modelSpace) + liveEntityCount(m_paperSpace);
}

// `pool` must point at the leader's own first number, since reading starts at 0 and is bounded by
// poolCount.
std::vector<LeaderArrow> leaderArrows(const Entity &e, const double *pool)
{
    std::vector<LeaderArrow> arrows;
    const double size = e.v[3];
    if (e.type != EntityType::Leader || !pool || !(size > 0) || !std::isfinite(size))
        return arrows;
    const int withArrow = int(e.v[4]);
    std::size_t i = 0;
    for (int line = 0; line < withArrow && i < e.poolCount; ++line) {
        const double count = pool[i];
        // The negated test also rejects NaN. With poolCount 7 and i at 0, at most (7 - 0 - 1) / 3
        // = 2 points fit; a larger count ends the scan, because the start of the next line can't
        // be known.
        if (!(count >= 0) || count > double(e.poolCount - i - 1) / 3)
            break;
        const std::size_t n = std::size_t(count);
        const double *p = pool + i + 1;
        i += 1 + n * 3;
        // The direction from the tip to the first point apart from it.
        for (std::size_t k = 1; k < n; ++k) {
            const double dx = p[k * 3] - p[0], dy = p[k * 3 + 1] - p[1];
            const double length = std::hypot(dx, dy);
            // Points coinciding with the tip give no direction. A line without a distinct point
            // gets no arrow, so results need not match line numbers.
            if (!(length > 1e-12))
                continue;
            const double ux = dx / length, uy = dy / length;
            const double bx = p[0] + ux * size, by = p[1] + uy * size;
            const double half = size / 6;
            // Tip (0, 0), next point (10, 0) and size 3 give a back centre of (3, 0) and half 0.5,
            // so the corners are (3, 0.5) and (3, -0.5).
            arrows.push_back({{p[0], bx - uy * half, bx + uy * half}, {p[1], by + ux * half, by - ux * half}});
            break;
        }
    }
    return arrows;
}

} // namespace zk::drawing
