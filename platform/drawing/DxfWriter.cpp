/*
 * Turns a Document into the bytes of an ASCII DXF file, as group-code/value pairs appended to one
 * growing buffer, and can save them to disk. The target version is fixed first and decides which
 * sections, subclass markers, handles and entity kinds go out; curves, hatches and multi-line
 * texts that an old version lacks become polylines and plain texts. Block handles are settled
 * before any output, because tables, blocks, entities and layouts refer to one another by handle.
 * Walking a block sets the current block, owner and space flag that the entity methods read. The
 * handle seed stands near the top but is known last, so a placeholder is overwritten at the end.
 */
#include "DxfWriter.h"

#include "DisplayList.h"
#include "Document.h"

#include <platform/text/Encoding.h>

#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <unordered_map>

namespace zk::drawing {

namespace {

// The index is the version number used throughout, oldest first. The Writer compares it with
// thresholds (4 for handles, 5 for subclass markers and OBJECTS, 6 for LWPOLYLINE and HATCH, 7 for
// layouts and lineweights), so entries must keep their positions.
const char *const versionNames[8] = {"AC1002", "AC1003", "AC1004", "AC1006", "AC1009", "AC1012", "AC1014", "AC1015"};

// Good for one run: the buffer, the block list and the set of used handles only grow, so a second
// run() would append a second file to the first. The document is held by reference and must
// outlive the Writer.
class Writer
{
public:
    Writer(const Document &doc, const WriteOptions &options) : m_doc(doc), m_opt(options)
    {
        // A negative option keeps the document's own version; an unknown one gives -1 and is
        // raised to 0, so it goes out as AC1002. An option above 7 is lowered to 7, so 9 writes
        // AC1015.
        m_v = options.version < 0 ? std::max(0, dxfVersionNumber(doc.version)) : std::min(options.version, 7);
        m_r13 = m_v >= 5;
        m_r14 = m_v >= 6;
        m_r2000 = m_v >= 7;
        m_handles = m_v >= 4;
        m_next = 0x20;
        // Handles of the document's entities are kept; table and object
        // handles are taken from above the highest one.
        for (const Block &b : doc.blocks) {
            // With 1F4 (hex) as the highest handle found, the first new one is 1F5; a drawing
            // without handles starts at 20 (hex). Deleted entities count too, which merely leaves
            // gaps.
            for (const Entity &e : b.entities)
                m_next = std::max(m_next, e.handle + 1);
            m_next = std::max({m_next, b.handle + 1, b.recordHandle + 1});
        }
        m_out.reserve(1 << 16);
    }

    // prepareBlocks() has to come first, since the tables already print the block records and
    // layout handles it settles. The bytes returned here still hold the placeholder seed;
    // patchHandSeed() must follow before result() is taken.
    QByteArray run()
    {
        prepareBlocks();
        header();
        if (m_r13) {
            section("CLASSES");
            endSection();
        }
        tables();
        blocks();
        entities();
        if (m_r13)
            objects();
        pair(0, "EOF");
        return m_out;
    }

private:
    // --- output -------------------------------------------------------------
    void pair(int code, QByteArrayView value)
    {
        // Codes are right-aligned in three columns, so 0 goes out as two spaces and a zero.
        // patchHandSeed() rebuilds this exact layout, so a change to the padding or the line ends
        // must be made there as well.
        char buf[8];
        const int n = std::snprintf(buf, sizeof buf, "%3d", code);
        m_out.append(buf, n);
        m_out.append("\r\n");
        m_out.append(value);
        m_out.append("\r\n");
    }
    void str(int code, const QString &value)
    {
        QString v = value;
        // A line break inside a value would start a new line of the file and shift the code/value
        // pairing of everything after it.
        v.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        QByteArray bytes;
        if (text::fitsWindows1252(v)) {
            bytes = text::encodeWindows1252(v);
        } else {
            // Characters outside Windows-1252 become \U+ and four hex digits, so a Greek capital
            // omega goes out as \U+03A9. The loop works on UTF-16 units; a character beyond FFFF
            // therefore yields two such escapes, one for each surrogate.
            QString escaped;
            for (QChar c : v) {
                if (text::fitsWindows1252(QStringView(&c, 1)))
                    escaped += c;
                else
                    escaped += QStringLiteral("\\U+") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
            }
            bytes = text::encodeWindows1252(escaped);
        }
        pair(code, bytes);
    }
    void integer(int code, long long value) { pair(code, QByteArray::number(value)); }
    void num(int code, double value)
    {
        // NaN and infinity have no spelling as a DXF number, and readDxf() refuses a file that
        // holds one.
        if (!std::isfinite(value))
            value = 0;
        // Fixed notation, then trailing zeros are cut but one decimal is kept: at precision 6, 2.5
        // goes from 2.500000 to 2.5 and 3 from 3.000000 over "3." to 3.0. Precision 0 yields no
        // point at all, hence the other branch.
        QByteArray t = QByteArray::number(value, 'f', std::clamp(m_opt.precision, 0, 16));
        if (t.contains('.')) {
            while (t.endsWith('0'))
                t.chop(1);
            if (t.endsWith('.'))
                t.append('0');
        } else {
            t.append(".0");
        }
        // Small negative values can round to minus zero; they are written like plain zero.
        if (t == "-0.0")
            t = "0.0";
        pair(code, t);
    }
    void point(int code, double x, double y, double z)
    {
        // The coordinates of one point sit ten codes apart: point(11, ...) writes codes 11, 21 and
        // 31.
        num(code, x);
        num(code + 10, y);
        num(code + 20, z);
    }
    void point2(int code, double x, double y)
    {
        num(code, x);
        num(code + 10, y);
    }
    void handle(int code, std::uint64_t h) { pair(code, QByteArray::number(qulonglong(h), 16).toUpper()); }
    // Numbers run upwards from above the document's highest handle, so a new handle can't meet a
    // kept one, and m_next at the end of the run is the first free handle.
    std::uint64_t newHandle() { return m_next++; }
    void section(const char *name)
    {
        pair(0, "SECTION");
        pair(2, name);
    }
    void endSection() { pair(0, "ENDSEC"); }

    // --- header ------------------------------------------------------------
    void header()
    {
        section("HEADER");
        pair(9, "$ACADVER");
        pair(1, versionNames[m_v]);
        if (m_v >= 4) {
            // Names the code page that str() encodes to; the two must change together.
            pair(9, "$DWGCODEPAGE");
            pair(3, "ANSI_1252");
        }
        pair(9, "$INSBASE");
        point(10, 0, 0, 0);
        // The value is a comma-separated text such as "0,0" or "10,20,5". With fewer than two
        // parts, as for an empty value, the variable is left out; a missing z becomes 0.
        const auto headerPoint = [&](const char *name, const QString &var) {
            const QStringList parts = m_doc.headerValue(var).split(QLatin1Char(','));
            if (parts.size() < 2)
                return;
            pair(9, name);
            point(10, parts[0].toDouble(), parts[1].toDouble(), parts.size() > 2 ? parts[2].toDouble() : 0);
        };
        headerPoint("$EXTMIN", QStringLiteral("EXTMIN"));
        headerPoint("$EXTMAX", QStringLiteral("EXTMAX"));
        // An absent or unreadable value converts to 0 and falls back to 1, because a scale of 0
        // would leave dashes without length.
        double lt = m_doc.headerValue(QStringLiteral("LTSCALE")).toDouble();
        pair(9, "$LTSCALE");
        num(40, lt > 0 ? lt : 1);
        pair(9, "$TILEMODE");
        // Anything but a literal "0" counts as 1, so a drawing without the variable opens in model
        // space.
        integer(70, m_doc.headerValue(QStringLiteral("TILEMODE")) == QLatin1String("0") ? 0 : 1);
        if (m_handles) {
            // Just version 4 gets here: below it no handles are written, and from R13 on they are
            // mandatory and need no switch.
            if (!m_r13) {
                pair(9, "$HANDLING");
                integer(70, 1);
            }
            pair(9, "$HANDSEED");
            // Points at the start of the pair with code 5. The offset stays valid because output
            // is appended only, never inserted, until patchHandSeed() runs.
            m_handSeedAt = m_out.size();
            pair(5, "FFFFFFFFFFFF"); // patched at the end, once all handles are known
        }
        endSection();
    }

    // --- tables --------------------------------------------------------------
    std::uint64_t tableHead(const char *name, int count)
    {
        // Returns the table's handle, which its entries name as owner in 330. Before version 4 it
        // is 0 and nothing prints it. The count goes out before the entries, so the caller has to
        // know it in advance.
        pair(0, "TABLE");
        pair(2, name);
        std::uint64_t h = 0;
        if (m_handles) {
            h = newHandle();
            handle(5, h);
        }
        if (m_r13) {
            handle(330, 0);
            pair(100, "AcDbSymbolTable");
        }
        integer(70, count);
        return h;
    }
    // Takes a fresh handle for the record. Type-specific codes must follow the subclass marker
    // written last here, since from R13 on that marker decides how they are read.
    void entryHead(const char *type, std::uint64_t owner, const char *subclass)
    {
        pair(0, type);
        if (m_handles)
            handle(5, newHandle());
        if (m_r13) {
            handle(330, owner);
            pair(100, "AcDbSymbolTableRecord");
            pair(100, subclass);
        }
    }

    void tables()
    {
        section("TABLES");
        std::uint64_t h;
        if (m_r13) {
            h = tableHead("VPORT", 1);
            entryHead("VPORT", h, "AcDbViewportTableRecord");
            pair(2, "*ACTIVE");
            integer(70, 0);
            point2(10, 0, 0);
            point2(11, 1, 1);
            point2(12, 0, 0);
            point2(13, 0, 0);
            point2(14, 1, 1);
            point2(15, 1, 1);
            point(16, 0, 0, 1);
            point(17, 0, 0, 0);
            num(40, 100);
            num(41, 1.5);
            num(42, 50);
            num(43, 0);
            num(44, 0);
            num(50, 0);
            num(51, 0);
            integer(71, 0);
            integer(72, 100);
            integer(73, 1);
            integer(74, 3);
            integer(75, 0);
            integer(76, 0);
            integer(77, 0);
            integer(78, 0);
            pair(0, "ENDTAB");
        }
        // Line types: CONTINUOUS always, then the drawing's own.
        std::vector<const Linetype *> types;
        // These three names are left out whatever their case, since the fixed records below use
        // them; otherwise a name could appear twice in the table.
        for (const Linetype &t : m_doc.linetypes)
            if (t.name.compare(QLatin1String("CONTINUOUS"), Qt::CaseInsensitive) != 0
                && t.name.compare(QLatin1String("BYLAYER"), Qt::CaseInsensitive) != 0
                && t.name.compare(QLatin1String("BYBLOCK"), Qt::CaseInsensitive) != 0)
                types.push_back(&t);
        // The fixed records are ByBlock, ByLayer and CONTINUOUS from R13 on and CONTINUOUS alone
        // before. Two line types of the drawing's own thus give a count of 5 or 3.
        h = tableHead("LTYPE", int(types.size()) + (m_r13 ? 3 : 1));
        // Captures h by reference, so it has to be called while h still holds the LTYPE table's
        // handle; h is reused for each later table.
        const auto ltype = [&](const QString &name, const QString &desc, const std::vector<double> &dashes) {
            entryHead("LTYPE", h, "AcDbLinetypeTableRecord");
            str(2, name);
            integer(70, 0);
            str(3, desc);
            integer(72, 65);
            integer(73, int(dashes.size()));
            double total = 0;
            for (double d : dashes)
                total += std::fabs(d);
            // Gaps are negative lengths, so the pattern length is the sum of absolute values:
            // dashes 5 and -2.5 give 7.5.
            num(40, total);
            for (double d : dashes) {
                num(49, d);
                if (m_r13)
                    integer(74, 0);
            }
        };
        if (m_r13) {
            ltype(QStringLiteral("ByBlock"), QString(), {});
            ltype(QStringLiteral("ByLayer"), QString(), {});
        }
        ltype(QStringLiteral("CONTINUOUS"), QStringLiteral("Solid line"), {});
        for (const Linetype *t : types)
            ltype(t->name, t->description, t->dashes);
        pair(0, "ENDTAB");

        h = tableHead("LAYER", int(m_doc.layers.size()));
        for (const Layer &l : m_doc.layers) {
            entryHead("LAYER", h, "AcDbLayerTableRecord");
            str(2, l.name);
            integer(70, (l.frozen ? 1 : 0) | (l.locked ? 4 : 0));
            // A layer that is off is marked by a negative colour: 3 becomes -3. The minimum of 1
            // is needed because 0 cannot carry a sign and would lose the off state.
            integer(62, l.on ? l.color : -std::max<int>(1, l.color));
            str(6, l.linetype >= 0 ? m_doc.linetypes[std::size_t(l.linetype)].name : QStringLiteral("CONTINUOUS"));
            if (m_r2000) {
                if (!l.plot)
                    integer(290, 0);
                integer(370, l.lineweight);
                handle(390, 0xF);
            }
        }
        pair(0, "ENDTAB");

        h = tableHead("STYLE", int(m_doc.textStyles.size()) + 1);
        // STANDARD is written with fixed values in any case, so a file has at least one text style
        // even when the drawing defines none.
        entryHead("STYLE", h, "AcDbTextStyleTableRecord");
        pair(2, "STANDARD");
        integer(70, 0);
        num(40, 0);
        num(41, 1);
        num(50, 0);
        integer(71, 0);
        num(42, 2.5);
        pair(3, "txt");
        pair(4, "");
        for (const TextStyle &s : m_doc.textStyles) {
            // The fixed record above has taken this name already, so the drawing's own settings
            // for it don't go out.
            if (s.name.compare(QLatin1String("STANDARD"), Qt::CaseInsensitive) == 0)
                continue;
            entryHead("STYLE", h, "AcDbTextStyleTableRecord");
            str(2, s.name);
            integer(70, 0);
            num(40, s.height);
            num(41, s.widthFactor);
            num(50, s.oblique);
            integer(71, 0);
            num(42, 2.5);
            str(3, s.font);
            str(4, s.bigFont);
        }
        pair(0, "ENDTAB");

        if (m_r13) {
            tableHead("VIEW", 0);
            pair(0, "ENDTAB");
            tableHead("UCS", 0);
            pair(0, "ENDTAB");
        }
        h = tableHead("APPID", 1);
        entryHead("APPID", h, "AcDbRegAppTableRecord");
        pair(2, "ACAD");
        integer(70, 0);
        pair(0, "ENDTAB");
        if (m_r13) {
            h = tableHead("DIMSTYLE", 1);
            if (m_r13) {
                // DIMSTYLE entries carry their handle in 105.
                pair(0, "DIMSTYLE");
                handle(105, newHandle());
                handle(330, h);
                pair(100, "AcDbSymbolTableRecord");
                pair(100, "AcDbDimStyleTableRecord");
                pair(2, "STANDARD");
                integer(70, 0);
            }
            pair(0, "ENDTAB");

            // Reads m_written, so it lists exactly the blocks that blocks() writes later, with the
            // record handles those refer back to.
            h = tableHead("BLOCK_RECORD", int(m_written.size()));
            for (const WrittenBlock &b : m_written) {
                pair(0, "BLOCK_RECORD");
                handle(5, b.record);
                handle(330, h);
                pair(100, "AcDbSymbolTableRecord");
                pair(100, "AcDbBlockTableRecord");
                str(2, b.name);
                // Points to the LAYOUT object for model and paper space and is 0 for ordinary
                // blocks. layout() points back with its closing 330.
                if (m_r2000)
                    handle(340, b.layout);
            }
            pair(0, "ENDTAB");
        }
        endSection();
    }

    // --- blocks ----------------------------------------------------------------
    struct WrittenBlock
    {
        // Position in m_doc.blocks, not in m_written; the two orders differ, as the spaces are
        // moved to the front.
        int index;
        QString name;
        // Handles of the BLOCK_RECORD, BLOCK, ENDBLK and LAYOUT. The last stays 0 unless the block
        // is one of the two spaces.
        std::uint64_t record = 0, begin = 0, end = 0, layout = 0;
    };

    // Decides which blocks are written, in what order and under which handles. It fills m_written
    // and m_recordOf, on which tables(), blocks(), entityList() and objects() depend.
    void prepareBlocks()
    {
        const int model = m_doc.modelSpace(), paper = m_doc.paperSpace();
        // The spaces first (R13 and later need them), then the others in order.
        const auto add = [&](int i, const QString &name) {
            WrittenBlock w;
            w.index = i;
            w.name = name;
            const Block &b = m_doc.blocks[std::size_t(i)];
            // Handles the document already has are kept and a 0 is replaced. The ENDBLK handle is
            // drawn anew in every case.
            w.record = b.recordHandle ? b.recordHandle : newHandle();
            w.begin = b.handle ? b.handle : newHandle();
            w.end = newHandle();
            m_written.push_back(w);
            m_recordOf[i] = w.record;
        };
        // Before R13 the two spaces are not in the list at all; their entities then appear in the
        // ENTITIES section alone.
        if (m_r13) {
            add(model, QStringLiteral("*Model_Space"));
            add(paper, QStringLiteral("*Paper_Space"));
        }
        for (int i = 0; i < int(m_doc.blocks.size()); ++i) {
            if (i == model || i == paper)
                continue;
            const QString &name = m_doc.blocks[std::size_t(i)].name;
            if (!m_r13 && name.startsWith(QLatin1String("*Paper_Space"), Qt::CaseInsensitive))
                continue; // older versions have one paper space only
            add(i, name);
        }
        // Record handles of blocks may repeat after edits; keep them unique.
        QSet<std::uint64_t> used;
        // The first block with a given handle keeps it: if two blocks both carry 1A, the second
        // gets a new one. m_recordOf is set again here, since add() stored the handle from before
        // this check.
        for (WrittenBlock &w : m_written) {
            if (used.contains(w.record))
                w.record = newHandle();
            used.insert(w.record);
            m_recordOf[w.index] = w.record;
        }
        // Layout handles are drawn this early because the BLOCK_RECORD table prints them long
        // before objects() writes the layouts themselves.
        for (WrittenBlock &w : m_written) {
            if (w.index == model)
                m_modelLayout = w.layout = newHandle();
            else if (w.index == paper)
                m_paperLayout = w.layout = newHandle();
        }
    }

    void blocks()
    {
        section("BLOCKS");
        for (const WrittenBlock &w : m_written) {
            const Block &b = m_doc.blocks[std::size_t(w.index)];
            // The two spaces are told apart by index rather than by name; they need a BLOCK entry
            // but keep it empty.
            const bool space = w.index == m_doc.modelSpace() || w.index == m_doc.paperSpace();
            pair(0, "BLOCK");
            if (m_handles)
                handle(5, w.begin);
            if (m_r13) {
                handle(330, w.record);
                pair(100, "AcDbEntity");
            }
            if (w.index == m_doc.paperSpace() && m_r13)
                integer(67, 1);
            str(8, b.layerName.isEmpty() ? QStringLiteral("0") : b.layerName);
            if (m_r13)
                pair(100, "AcDbBlockBegin");
            str(2, w.name);
            // Flag 1 marks an anonymous block: "*D5" gets 1, while "*Model_Space" gets 0 in spite
            // of its asterisk.
            integer(70, w.name.startsWith(QLatin1Char('*')) && !space ? 1 : 0);
            point(10, b.base[0], b.base[1], b.base[2]);
            if (m_r13) {
                str(3, w.name);
                pair(1, "");
            }
            // What lies in model and paper space goes to ENTITIES instead; writing it here too
            // would put it into the file twice. Layer filtering is off, so a block keeps its full
            // content.
            if (!space)
                entityList(w.index, false);
            pair(0, "ENDBLK");
            if (m_handles)
                handle(5, w.end);
            if (m_r13) {
                handle(330, w.record);
                pair(100, "AcDbEntity");
                if (w.index == m_doc.paperSpace())
                    integer(67, 1);
            }
            str(8, b.layerName.isEmpty() ? QStringLiteral("0") : b.layerName);
            if (m_r13)
                pair(100, "AcDbBlockEnd");
        }
        endSection();
    }

    void entities()
    {
        // Both spaces share this one section; code 67 set to 1 on each paper space entity tells
        // them apart.
        section("ENTITIES");
        entityList(m_doc.modelSpace(), true);
        entityList(m_doc.paperSpace(), true);
        endSection();
    }

    // --- entities --------------------------------------------------------------
    void entityList(int blockIndex, bool topLevel)
    {
        const Block &b = m_doc.blocks[std::size_t(blockIndex)];
        // The five members set from here on are the context for head(), poolOf(), polyline(),
        // attribCount() and flattened(). None of these may be called for an entity of another
        // block until entityList() has switched over.
        m_block = &b;
        // Falls back to 0 for the spaces of versions before R13, which have no record; the owner
        // is not printed there.
        m_owner = m_recordOf.count(blockIndex) ? m_recordOf[blockIndex] : 0;
        m_paper = blockIndex == m_doc.paperSpace();
        m_blockIndex = blockIndex;
        bool skipAttribs = false;
        for (std::size_t i = 0; i < b.entities.size(); ++i) {
            const Entity &e = b.entities[i];
            if (e.type == EntityType::Attrib) {
                if (skipAttribs)
                    continue;
            } else {
                skipAttribs = false;
            }
            if (e.flags & EntityFlag::Deleted)
                continue;
            // Layer names are compared in upper case, so the option's list must hold upper-case
            // names. An entity whose layer index is out of range is not filtered and goes out on
            // layer 0.
            if (topLevel && m_opt.filterLayers && e.layer >= 0 && e.layer < int(m_doc.layers.size())
                && !m_opt.layers.contains(m_doc.layers[std::size_t(e.layer)].name.toUpper())) {
                skipAttribs = e.type == EntityType::Insert;
                continue;
            }
            if (e.type == EntityType::Attrib)
                continue; // written with their insert
            // The index travels along because attributes are found by position after their insert,
            // and display list items by entity index.
            entity(e, int(i));
        }
    }

    // Writes what entities have in common; type-specific codes follow. Callers that turn one
    // entity into several pass newHandleNeeded for the second and later ones, so the first alone
    // can keep the document's handle.
    void head(const char *type, const Entity &e, bool newHandleNeeded = false)
    {
        pair(0, type);
        if (m_handles) {
            std::uint64_t h = e.handle;
            // An entity without a handle, or with one already given out, gets a new one: of two
            // entities both carrying 2B, the first keeps it. A handle used twice would make
            // references to it ambiguous.
            if (newHandleNeeded || h == 0 || m_usedHandles.contains(h))
                h = newHandle();
            m_usedHandles.insert(h);
            handle(5, h);
        }
        if (m_r13) {
            handle(330, m_owner);
            pair(100, "AcDbEntity");
        }
        if (m_paper)
            integer(67, 1);
        const QString layer = e.layer >= 0 && e.layer < int(m_doc.layers.size())
                                  ? m_doc.layers[std::size_t(e.layer)].name
                                  : QStringLiteral("0");
        str(8, layer);
        if (e.linetype >= 0 && e.linetype < int(m_doc.linetypes.size()))
            str(6, m_doc.linetypes[std::size_t(e.linetype)].name);
        // By-layer colour is what a reader assumes when 62 is absent, so it isn't written. The
        // same holds for the line type above when the index is negative.
        if (e.color != ColorByLayer)
            integer(62, e.color);
        // Values below -2 leave the code out, which stands for the default weight.
        if (m_r2000 && e.lineweight >= -2)
            integer(370, e.lineweight);
        // Attributes and their definitions carry invisibility in their own flag 70, written by
        // attribute().
        if (e.flags & EntityFlag::Invisible && e.type != EntityType::Attrib && e.type != EntityType::AttDef)
            integer(60, 1);
    }

    void extrusion(const Entity &e)
    {
        // Without a 210 the extrusion is (0, 0, 1), so just mirrored entities need the code. Their
        // coordinates then go out unchanged, and the reader does the mirroring.
        if (e.flags & EntityFlag::MirroredOcs)
            point(210, 0, 0, -1);
    }

    const double *poolOf(const Entity &e) const
    {
        // Gives nullptr for an entity without pool data and for a range that runs past the current
        // block's pool. Callers must test for it before reading.
        if (!e.poolCount || std::size_t(e.poolBegin) + e.poolCount > m_block->pool.size())
            return nullptr;
        return m_block->pool.data() + e.poolBegin;
    }

    // x, y, z, bulge vertices as a polyline of this version.
    void polyline(const Entity &e, const double *v, std::size_t count, std::size_t stride, bool closed,
                  bool newHandleNeeded)
    {
        if (count == 0)
            return;
        // An LWPOLYLINE vertex has no z, so 3D polylines use the older POLYLINE form even in new
        // versions.
        const bool is3d = e.flags & EntityFlag::Polyline3d;
        if (m_r14 && !is3d) {
            head("LWPOLYLINE", e, newHandleNeeded);
            pair(100, "AcDbPolyline");
            integer(90, long(count));
            integer(70, closed ? 1 : 0);
            // Slots 0 and 1 mean elevation and constant width for this entity type alone. In other
            // types passed in here they hold something else, hence the type test.
            if (e.type == EntityType::LwPolyline && e.v[0] != 0)
                num(38, e.v[0]);
            if (e.type == EntityType::LwPolyline && e.v[1] != 0)
                num(43, e.v[1]);
            for (std::size_t i = 0; i < count; ++i) {
                const double *p = v + i * stride;
                point2(10, p[0], p[1]);
                // The bulge is the last value of a vertex: slot 3 for x, y, z, bulge and slot 2
                // for x, y, bulge. Code 42 belongs to the vertex just written, so it has to follow
                // its point; a straight segment leaves it out.
                if (stride >= 3 && p[stride - 1] != 0)
                    num(42, p[stride - 1]);
            }
            extrusion(e);
            return;
        }
        head("POLYLINE", e, newHandleNeeded);
        if (m_r13)
            pair(100, is3d ? "AcDb3dPolyline" : "AcDb2dPolyline");
        // Announces that VERTEX entities follow, up to the SEQEND below; the flag and the closing
        // entity belong together.
        integer(66, 1);
        // A 2D polyline in this form keeps its elevation in the z of this otherwise unused point.
        point(10, 0, 0, e.type == EntityType::LwPolyline && !is3d ? e.v[0] : 0);
        // Bit 1 is closed and bit 8 is 3D, so a closed 3D polyline gets 9.
        integer(70, (closed ? 1 : 0) | (is3d ? 8 : 0));
        extrusion(e);
        for (std::size_t i = 0; i < count; ++i) {
            const double *p = v + i * stride;
            pair(0, "VERTEX");
            // Vertices have no handle in the document, so each draws a new one, as does SEQEND.
            if (m_handles)
                handle(5, newHandle());
            if (m_r13) {
                handle(330, m_owner);
                pair(100, "AcDbEntity");
            }
            if (m_paper)
                integer(67, 1);
            str(8, m_doc.layers[std::size_t(std::max(0, e.layer))].name);
            if (m_r13) {
                pair(100, "AcDbVertex");
                pair(100, is3d ? "AcDb3dPolylineVertex" : "AcDb2dVertex");
            }
            // Only 3D polylines give a z here; for the others the elevation has gone out with the
            // POLYLINE itself.
            point(10, p[0], p[1], stride >= 4 && is3d ? p[2] : 0);
            if (stride >= 3 && !is3d && p[stride - 1] != 0)
                num(42, p[stride - 1]);
            if (is3d)
                integer(70, 32);
        }
        pair(0, "SEQEND");
        if (m_handles)
            handle(5, newHandle());
        if (m_r13) {
            handle(330, m_owner);
            pair(100, "AcDbEntity");
        }
        if (m_paper)
            integer(67, 1);
        str(8, m_doc.layers[std::size_t(std::max(0, e.layer))].name);
    }

    // Curves an old version lacks go out as the chords the renderer draws.
    void flattened(const Entity &e, int index)
    {
        // The display list covers a whole block, so it is built once and kept until a curve from
        // another block arrives. Rebuilding it for each curve would draw the complete block again
        // every time.
        if (!m_flat || m_flatBlock != m_blockIndex) {
            m_flat = std::make_unique<DisplayList>();
            m_flat->build(m_doc, m_blockIndex, Rotation{}, 0);
            m_flatBlock = m_blockIndex;
            m_itemOf.clear();
            for (std::size_t k = 0; k < m_flat->items.size(); ++k)
                m_itemOf[m_flat->items[k].entity] = k;
        }
        const auto it = m_itemOf.find(index);
        // An entity for which the display list holds no item leaves no trace in the file.
        if (it == m_itemOf.end())
            return;
        const Item &item = m_flat->items[it->second];
        Entity plain = e;
        // Without this, extrusion() would mark the chord points as mirrored, although they are
        // taken just as the display list gives them.
        plain.flags &= std::uint8_t(~EntityFlag::MirroredOcs);
        plain.v[0] = 0;
        plain.v[1] = 0;
        bool first = true;
        for (std::uint32_t r = item.firstRun; r < item.firstRun + item.runCount; ++r) {
            const Run &run = m_flat->runs[r];
            std::vector<double> v;
            // The third value fills the bulge slot of a stride of 3; 0 keeps each chord straight.
            for (std::uint32_t k = 0; k < run.count; ++k)
                v.insert(v.end(), {m_flat->points[(run.begin + k) * 2], m_flat->points[(run.begin + k) * 2 + 1], 0});
            // A curve made of several runs becomes several polylines. The first may keep the
            // entity's handle; the later ones need their own.
            polyline(plain, v.data(), run.count, 3, run.kind != Run::Open, !first);
            first = false;
        }
    }

    void textBody(const Entity &e, const QString &value)
    {
        point(10, e.v[0], e.v[1], e.v[2]);
        // A text height of 0 or less is replaced by 2.5, as mtext() does too. The codes after it
        // are left out where the value equals the DXF default.
        num(40, e.v[6] > 0 ? e.v[6] : 2.5);
        str(1, value);
        if (e.v[7] != 0)
            num(50, e.v[7]);
        if (e.v[8] != 1 && e.v[8] > 0)
            num(41, e.v[8]);
        if (e.v[9] != 0)
            num(51, e.v[9]);
        if (e.style >= 0 && e.style < int(m_doc.textStyles.size()))
            str(7, m_doc.textStyles[std::size_t(e.style)].name);
        if (e.v[10] != 0)
            integer(72, long(e.v[10]));
        // The second point counts once the text is justified horizontally (slot 10) or vertically
        // (slot 11). Plain left and baseline text has 0 in both and needs the first point alone.
        // The vertical code itself is left to the callers, which use different codes for it.
        if (e.v[10] != 0 || e.v[11] != 0)
            point(11, e.v[3], e.v[4], e.v[5]);
        extrusion(e);
    }

    // Writes one entity and its dependants. The context set by entityList() must match e, and
    // index must be its position in that block.
    void entity(const Entity &e, int index)
    {
        const double *pool = poolOf(e);
        switch (e.type) {
        case EntityType::Line:
            head("LINE", e);
            if (m_r13) pair(100, "AcDbLine");
            point(10, e.v[0], e.v[1], e.v[2]);
            point(11, e.v[3], e.v[4], e.v[5]);
            break;
        case EntityType::Point:
            head("POINT", e);
            if (m_r13) pair(100, "AcDbPoint");
            point(10, e.v[0], e.v[1], e.v[2]);
            break;
        case EntityType::Circle:
        case EntityType::Arc:
            head(e.type == EntityType::Arc ? "ARC" : "CIRCLE", e);
            if (m_r13) pair(100, "AcDbCircle");
            point(10, e.v[0], e.v[1], e.v[2]);
            num(40, e.v[3]);
            // Has to precede the AcDbArc marker, since centre, radius and extrusion belong to the
            // circle part and just the two angles to the arc part.
            extrusion(e);
            if (e.type == EntityType::Arc) {
                if (m_r13) pair(100, "AcDbArc");
                num(50, e.v[4]);
                num(51, e.v[5]);
            }
            break;
        case EntityType::Ellipse:
            // R12 and older have no ELLIPSE, so the curve goes out as chords.
            if (!m_r13) {
                flattened(e, index);
                break;
            }
            head("ELLIPSE", e);
            pair(100, "AcDbEllipse");
            point(10, e.v[0], e.v[1], e.v[2]);
            point(11, e.v[3], e.v[4], e.v[5]);
            point(210, 0, 0, 1);
            num(40, e.v[6]);
            num(41, e.v[7]);
            num(42, e.v[8]);
            break;
        case EntityType::LwPolyline:
            // Four pool values make one vertex, so a poolCount of 12 is three vertices. Without
            // usable pool data nothing is written.
            if (pool)
                polyline(e, pool, e.poolCount / 4, 4, e.flags & EntityFlag::Closed, false);
            break;
        case EntityType::Spline: {
            // The pool holds the knots first, then control points as x, y, z, weight, then fit
            // points as x, y, z. A cubic with 8 knots, 4 control points and no fit points takes 8
            // + 16 = 24 values.
            const std::size_t nk = std::size_t(e.v[1]), nc = std::size_t(e.v[2]), nf = std::size_t(e.v[3]);
            // Counts that ask for more than the pool range holds would make the loops below read
            // past it; such a spline is drawn as chords, even in a new version.
            if (!m_r13 || !pool || nk + nc * 4 + nf * 3 > e.poolCount) {
                flattened(e, index);
                break;
            }
            bool rational = false;
            // One weight other than 1 makes the spline rational, and then a weight is written for
            // every control point, not just the unusual ones.
            for (std::size_t i = 0; i < nc; ++i)
                rational = rational || pool[nk + i * 4 + 3] != 1;
            head("SPLINE", e);
            pair(100, "AcDbSpline");
            point(210, 0, 0, 1);
            // Bit 8 is planar, 4 rational and 1 closed: a closed rational spline gets 13.
            integer(70, 8 | ((e.flags & EntityFlag::Closed) ? 1 : 0) | (rational ? 4 : 0));
            integer(71, long(e.v[0]));
            integer(72, long(nk));
            integer(73, long(nc));
            integer(74, long(nf));
            num(42, 1e-10);
            num(43, 1e-10);
            for (std::size_t i = 0; i < nk; ++i)
                num(40, pool[i]);
            if (rational)
                for (std::size_t i = 0; i < nc; ++i)
                    num(41, pool[nk + i * 4 + 3]);
            for (std::size_t i = 0; i < nc; ++i)
                point(10, pool[nk + i * 4], pool[nk + i * 4 + 1], pool[nk + i * 4 + 2]);
            for (std::size_t i = 0; i < nf; ++i)
                point(11, pool[nk + nc * 4 + i * 3], pool[nk + nc * 4 + i * 3 + 1], pool[nk + nc * 4 + i * 3 + 2]);
            break;
        }
        case EntityType::Text:
            head("TEXT", e);
            if (m_r13) pair(100, "AcDbText");
            textBody(e, m_doc.string(e.text));
            if (m_r13) pair(100, "AcDbText");
            // The vertical justification of a TEXT belongs after the second AcDbText marker, which
            // is why textBody() leaves it out.
            if (e.v[11] != 0)
                integer(73, long(e.v[11]));
            break;
        case EntityType::MText:
            mtext(e, e.v[0], e.v[1], e.v[2], m_doc.string(e.text), false);
            break;
        case EntityType::Insert: {
            // Counts the attributes directly behind the insert, deleted ones included, because the
            // loop below uses the number as an offset range.
            const int attribs = attribCount(index);
            head("INSERT", e);
            if (m_r13) pair(100, "AcDbBlockReference");
            if (attribs > 0)
                integer(66, 1);
            str(2, e.block >= 0 ? m_doc.blocks[std::size_t(e.block)].name : QString());
            point(10, e.v[0], e.v[1], e.v[2]);
            // Scales of 1, a rotation of 0, single rows and columns and zero spacings are DXF
            // defaults and stay unwritten.
            if (e.v[3] != 1) num(41, e.v[3]);
            if (e.v[4] != 1) num(42, e.v[4]);
            if (e.v[5] != 1) num(43, e.v[5]);
            if (e.v[6] != 0) num(50, e.v[6]);
            if (e.v[7] > 1) integer(70, long(e.v[7]));
            if (e.v[8] > 1) integer(71, long(e.v[8]));
            if (e.v[9] != 0) num(44, e.v[9]);
            if (e.v[10] != 0) num(45, e.v[10]);
            extrusion(e);
            if (attribs > 0) {
                for (int k = 1; k <= attribs; ++k) {
                    const Entity &a = m_block->entities[std::size_t(index + k)];
                    // A deleted attribute is passed over here because entityList() never gets to
                    // write attributes itself. If all are deleted, the insert is still closed by
                    // SEQEND, as its 66 has announced one.
                    if (a.flags & EntityFlag::Deleted)
                        continue;
                    attribute(a, "ATTRIB");
                }
                pair(0, "SEQEND");
                if (m_handles)
                    handle(5, newHandle());
                if (m_r13) {
                    handle(330, m_owner);
                    pair(100, "AcDbEntity");
                }
                if (m_paper)
                    integer(67, 1);
                str(8, m_doc.layers[std::size_t(std::max(0, e.layer))].name);
            }
            break;
        }
        case EntityType::Attrib:
            break;
        case EntityType::AttDef:
            attribute(e, "ATTDEF");
            break;
        case EntityType::Solid:
        case EntityType::Face3d:
            head(e.type == EntityType::Solid ? "SOLID" : "3DFACE", e);
            if (m_r13) pair(100, e.type == EntityType::Solid ? "AcDbTrace" : "AcDbFace");
            // Corner c uses code 10 + c, so the four corners take 10 to 13 for x, 20 to 23 for y
            // and 30 to 33 for z.
            for (int c = 0; c < 4; ++c)
                point(10 + c, e.v[c * 3], e.v[c * 3 + 1], e.v[c * 3 + 2]);
            // A 3DFACE has its corners in world coordinates and knows no extrusion.
            if (e.type == EntityType::Solid) extrusion(e);
            break;
        case EntityType::Hatch:
            hatch(e, pool);
            break;
        case EntityType::Dimension:
            // A dimension goes out as an insert of the block that holds its lines and text. These
            // already lie in place, so the insertion point is the origin; without a block there is
            // nothing to write.
            if (e.block < 0)
                break;
            head("INSERT", e);
            if (m_r13) pair(100, "AcDbBlockReference");
            str(2, m_doc.blocks[std::size_t(e.block)].name);
            point(10, 0, 0, 0);
            break;
        case EntityType::Leader: {
            bool first = true;
            std::size_t i = 0;
            Entity plain = e;
            plain.v[0] = plain.v[1] = 0;
            // The pool is a chain of lines, each a count n followed by n times three values. With
            // a poolCount of 10 and a count of 3, one line fills it: 1 + 3 * 3 = 10.
            while (pool && i < e.poolCount) {
                const std::size_t n = std::size_t(pool[i]);
                // Dividing the remaining length instead of multiplying n keeps a huge count from
                // overflowing past the test. A count of 4 in the 10 values above exceeds 9 / 3 and
                // ends the loop.
                if (n > (e.poolCount - i - 1) / 3)
                    break;
                polyline(plain, pool + i + 1, n, 3, false, !first);
                first = false;
                i += 1 + n * 3;
            }
            // Arrowheads as filled triangles (SOLID, its third corner twice).
            for (const LeaderArrow &a : leaderArrows(e, pool)) {
                // The first flag is shared by lines, arrowheads and text, so just one of the parts
                // can take over the leader's handle.
                head("SOLID", plain, !first);
                first = false;
                if (m_r13) pair(100, "AcDbTrace");
                point(10, a.x[0], a.y[0], 0);
                point(11, a.x[1], a.y[1], 0);
                point(12, a.x[2], a.y[2], 0);
                point(13, a.x[2], a.y[2], 0);
            }
            if (e.text >= 0)
                mtext(e, e.v[0], e.v[1], e.v[2], m_doc.string(e.text), !first);
            break;
        }
        case EntityType::Image: {
            const double w = e.v[9], h = e.v[10];
            // The frame runs from the origin along one axis times the width, then along the other
            // times the height. Origin (10, 20), axes (0.5, 0) and (0, 0.5) and size 200 by 100
            // give the corners (10, 20), (110, 20), (110, 70), (10, 70). The picture itself is not
            // written.
            const double v[12] = {e.v[0], e.v[1], 0,
                                  e.v[0] + e.v[3] * w, e.v[1] + e.v[4] * w, 0,
                                  e.v[0] + e.v[3] * w + e.v[6] * h, e.v[1] + e.v[4] * w + e.v[7] * h, 0,
                                  e.v[0] + e.v[6] * h, e.v[1] + e.v[7] * h, 0};
            Entity plain = e;
            plain.v[0] = plain.v[1] = 0;
            polyline(plain, v, 4, 3, true, false);
            break;
        }
        case EntityType::Viewport:
            if (!m_r13)
                break;
            head("VIEWPORT", e);
            pair(100, "AcDbViewport");
            point(10, e.v[0], e.v[1], 0);
            num(40, e.v[3]);
            num(41, e.v[4]);
            integer(68, 1);
            // Ids start at 2, as 1 is the paper space's own viewport, and count on through the
            // whole file.
            integer(69, 2 + m_viewportId++);
            point2(12, e.v[5], e.v[6]);
            point2(13, 0, 0);
            point2(14, 10, 10);
            point2(15, 10, 10);
            point(16, 0, 0, 1);
            point(17, 0, 0, 0);
            num(42, 50);
            num(43, 0);
            num(44, 0);
            num(45, e.v[8]);
            num(50, 0);
            num(51, 0);
            integer(72, 1000);
            integer(90, 32864);
            break;
        }
    }

    int attribCount(int index) const
    {
        // Stops at the first entity of another type or at the end of the block, so attributes must
        // stand directly behind their insert in the list.
        int n = 0;
        while (std::size_t(index + n + 1) < m_block->entities.size()
               && m_block->entities[std::size_t(index + n + 1)].type == EntityType::Attrib)
            ++n;
        return n;
    }

    void attribute(const Entity &a, const char *type)
    {
        head(type, a);
        if (m_r13) pair(100, "AcDbText");
        textBody(a, m_doc.string(a.text));
        // The fourth letter tells the types apart: D in ATTDEF, R in ATTRIB. The marker must
        // follow the text part, because tag, flags and the code 74 below are read as belonging to
        // the attribute.
        if (m_r13) pair(100, type[3] == 'D' ? "AcDbAttributeDefinition" : "AcDbAttribute");
        if (type[3] == 'D')
            pair(3, "");
        str(2, m_doc.string(a.tag));
        integer(70, (a.flags & EntityFlag::Invisible) ? 1 : 0);
        // Attributes keep their vertical justification in 74, where a TEXT has it in 73.
        if (a.v[11] != 0)
            integer(74, long(a.v[11]));
    }

    void mtext(const Entity &e, double x, double y, double z, const QString &content, bool newHandleNeeded)
    {
        const double height = e.v[6] > 0 ? e.v[6] : 2.5;
        if (!m_r13) {
            // One TEXT per line, the lines going down from the insertion point.
            const QStringList lines = plainMText(content).split(QLatin1Char('\n'));
            Entity t = e;
            for (int i = 0; i < lines.size(); ++i) {
                head("TEXT", t, newHandleNeeded || i > 0);
                const double rot = e.v[7] * M_PI / 180;
                // The first baseline lies one text height below the insertion point and each
                // further one 1.667 heights lower: at height 3 that is 3, then about 8. Sine and
                // cosine turn the step with the text, so at 90 degrees the lines advance to the
                // right.
                const double down = height * (1 + 1.667 * i);
                point(10, x + down * std::sin(rot), y - down * std::cos(rot), z);
                num(40, height);
                str(1, lines[i]);
                if (e.v[7] != 0)
                    num(50, e.v[7]);
            }
            return;
        }
        head("MTEXT", e, newHandleNeeded);
        pair(100, "AcDbMText");
        point(10, x, y, z);
        num(40, height);
        if (e.type == EntityType::MText && e.v[8] > 0)
            num(41, e.v[8]);
        // Slots 8 and 10 are width and attachment point for an MTEXT only. A leader's text also
        // comes through here and gets attachment 1, top left.
        integer(71, e.type == EntityType::MText && e.v[10] >= 1 ? long(e.v[10]) : 1);
        integer(72, 1);
        // Texts longer than 250 characters go in pieces of code 3, the rest in code 1.
        QString rest = content;
        // 600 characters give two pieces of 250 in code 3 and the last 100 in code 1. Exactly 250
        // go into code 1 alone. The order matters, since readers join the pieces as they come.
        while (rest.size() > 250) {
            str(3, rest.left(250));
            rest = rest.mid(250);
        }
        str(1, rest);
        if (e.style >= 0 && e.style < int(m_doc.textStyles.size()))
            str(7, m_doc.textStyles[std::size_t(e.style)].name);
        if (e.v[7] != 0)
            num(50, e.v[7]);
    }

    void hatch(const Entity &e, const double *pool)
    {
        std::vector<std::pair<const double *, std::size_t>> loops;
        std::size_t i = 0;
        while (pool && i < e.poolCount) {
            const std::size_t n = std::size_t(pool[i]);
            // Same chain of counted loops as in a leader, with the same test against a count that
            // runs past the end. Loops read before that point are kept.
            if (n > (e.poolCount - i - 1) / 3)
                break;
            loops.emplace_back(pool + i + 1, n);
            i += 1 + n * 3;
        }
        if (!m_r14) {
            bool first = true;
            // Before R14 just the outlines go out, as closed polylines; the filling is lost.
            for (const auto &[v, n] : loops) {
                polyline(e, v, n, 3, true, !first);
                first = false;
            }
            return;
        }
        const bool solid = e.flags & EntityFlag::SolidFill;
        head("HATCH", e);
        pair(100, "AcDbHatch");
        point(10, 0, 0, 0);
        point(210, 0, 0, (e.flags & EntityFlag::MirroredOcs) ? -1 : 1);
        QString pattern = m_doc.string(e.text);
        // A pattern name is needed in any case, so an empty one is replaced according to the fill
        // flag.
        if (pattern.isEmpty())
            pattern = solid ? QStringLiteral("SOLID") : QStringLiteral("ANSI31");
        str(2, pattern);
        integer(70, solid ? 1 : 0);
        integer(71, 0);
        integer(91, long(loops.size()));
        for (const auto &[v, n] : loops) {
            // Marks the boundary as a polyline path, which is why plain vertices follow instead of
            // separate edges.
            integer(92, 2);
            bool bulges = false;
            for (std::size_t k = 0; k < n; ++k)
                bulges = bulges || v[k * 3 + 2] != 0;
            // Holds for the whole loop: once it is 1, each vertex must bring a 42, even if its
            // bulge is 0. A loop of straight segments saves them all.
            integer(72, bulges ? 1 : 0);
            integer(73, 1);
            integer(93, long(n));
            for (std::size_t k = 0; k < n; ++k) {
                point2(10, v[k * 3], v[k * 3 + 1]);
                if (bulges)
                    num(42, v[k * 3 + 2]);
            }
            integer(97, 0);
        }
        integer(75, 0);
        integer(76, 1);
        if (!solid) {
            num(52, 0);
            num(41, 1);
            integer(77, 0);
            integer(78, 0);
        }
        integer(98, 0);
    }

    // --- objects ---------------------------------------------------------------
    void objects()
    {
        section("OBJECTS");
        // Drawn before writing because the root dictionary names the other two ahead of their own
        // entries.
        const std::uint64_t root = newHandle(), groups = newHandle(), layouts = newHandle();
        // The root dictionary has to be the first object in the section; that is how readers find
        // it. Its owner is 0.
        pair(0, "DICTIONARY");
        handle(5, root);
        handle(330, 0);
        pair(100, "AcDbDictionary");
        pair(3, "ACAD_GROUP");
        handle(350, groups);
        if (m_r2000) {
            pair(3, "ACAD_LAYOUT");
            handle(350, layouts);
        }
        pair(0, "DICTIONARY");
        handle(5, groups);
        handle(330, root);
        pair(100, "AcDbDictionary");
        if (m_r2000) {
            pair(0, "DICTIONARY");
            handle(5, layouts);
            handle(330, root);
            pair(100, "AcDbDictionary");
            pair(3, "Model");
            handle(350, m_modelLayout);
            pair(3, paperName().toLatin1());
            handle(350, m_paperLayout);
            // Each layout gets the block record of its space, taken from m_recordOf after
            // duplicates were resolved. The fifth value is that record, the fourth the tab
            // position.
            layout(m_modelLayout, layouts, QStringLiteral("Model"), 0, m_recordOf[m_doc.modelSpace()]);
            layout(m_paperLayout, layouts, paperName(), 1, m_recordOf[m_doc.paperSpace()]);
        }
        endSection();
    }

    QString paperName() const
    {
        // The first layout tied to the paper space names it; a drawing without one gets a fixed
        // name, since the dictionary entry needs a key.
        for (const Layout &l : m_doc.layouts)
            if (l.block == m_doc.paperSpace())
                return l.name;
        return QStringLiteral("Layout1");
    }

    void layout(std::uint64_t h, std::uint64_t owner, const QString &name, int order, std::uint64_t record)
    {
        pair(0, "LAYOUT");
        handle(5, h);
        handle(330, owner);
        pair(100, "AcDbPlotSettings");
        pair(1, "");
        pair(2, "none_device");
        pair(4, "");
        pair(6, "");
        for (int c = 40; c <= 47; ++c)
            num(c, 0);
        num(48, 0);
        num(49, 0);
        num(140, 0);
        num(141, 0);
        num(142, 1);
        num(143, 1);
        integer(70, 688);
        integer(72, 0);
        integer(73, 0);
        integer(74, 5);
        pair(7, "");
        integer(75, 16);
        num(147, 1);
        num(148, 0);
        num(149, 0);
        // Codes such as 70 occur before and after this marker with different meanings, so neither
        // group may be moved across it.
        pair(100, "AcDbLayout");
        str(1, name);
        integer(70, 1);
        integer(71, order);
        point2(10, 0, 0);
        point2(11, 420, 297);
        point(12, 0, 0, 0);
        point(14, 0, 0, 0);
        point(15, 0, 0, 0);
        num(146, 0);
        point(13, 0, 0, 0);
        point(16, 1, 0, 0);
        point(17, 0, 1, 0);
        integer(76, 0);
        // Closes the link to the BLOCK_RECORD, whose 340 names this layout. It is a second 330
        // besides the owner above and is told apart by its place after the AcDbLayout marker.
        handle(330, record);
    }

    const Document &m_doc;
    WriteOptions m_opt;
    int m_v = 7;
    bool m_r13 = true, m_r14 = true, m_r2000 = true, m_handles = true;
    std::uint64_t m_next = 0x20;
    QByteArray m_out;
    // Stays -1 when the version has no handles, and patchHandSeed() then does nothing.
    qsizetype m_handSeedAt = -1;
    std::vector<WrittenBlock> m_written;
    // From block index to BLOCK_RECORD handle; the spaces are missing from it before R13.
    std::unordered_map<int, std::uint64_t> m_recordOf;
    std::uint64_t m_modelLayout = 0, m_paperLayout = 0;
    // Block being walked. Pool offsets and attribute positions are relative to it.
    const Block *m_block = nullptr;
    int m_blockIndex = -1;
    std::uint64_t m_owner = 0;
    bool m_paper = false;
    int m_viewportId = 0;
    // Handles head() has given out so far, across all blocks, since a handle must be unique in the
    // whole file.
    QSet<std::uint64_t> m_usedHandles;
    // Display list of block m_flatBlock, made when the first curve needs it; m_itemOf finds an
    // entity's item in it.
    std::unique_ptr<DisplayList> m_flat;
    int m_flatBlock = -1;
    std::unordered_map<int, std::size_t> m_itemOf;

public:
    // Must run once, after run(): only then has m_next passed every handle in the file.
    void patchHandSeed()
    {
        if (m_handSeedAt < 0)
            return;
        // Must match byte for byte in length what header() wrote through pair(), or the
        // replacement would eat into the next pair. The seed is usually shorter, so the rest of
        // the buffer moves up.
        const QByteArray placeholder = "  5\r\nFFFFFFFFFFFF\r\n";
        const QByteArray seed = "  5\r\n" + QByteArray::number(qulonglong(m_next), 16).toUpper() + "\r\n";
        m_out.replace(m_handSeedAt, placeholder.size(), seed);
    }
    QByteArray result() { return m_out; }
};

} // namespace

QString dxfVersionName(int version)
{
    // Out-of-range numbers are clamped, so -1 gives AC1002 and 12 gives AC1015.
    return QString::fromLatin1(versionNames[std::clamp(version, 0, 7)]);
}

// Inverse of dxfVersionName() for the names in the table, ignoring case and outer blanks. Gives -1
// for a text it can't place.
int dxfVersionNumber(const QString &acadver)
{
    const QString v = acadver.trimmed().toUpper();
    for (int i = 0; i < 8; ++i)
        if (v == QLatin1String(versionNames[i]))
            return i;
    if (v == QLatin1String("AC1001") || v == QLatin1String("AC1009") || v == QLatin1String("AC1008"))
        return 4;
    // All these names have the same length, so comparing them as text orders them by number:
    // AC1032 comes after AC1015 and is written as 7, the newest version the Writer knows.
    if (v.startsWith(QLatin1String("AC10")) && v > QLatin1String("AC1015"))
        return 7;
    return -1;
}

QByteArray writeDxf(const Document &doc, const WriteOptions &options)
{
    // The three calls depend on their order; the value run() returns is ignored because its seed
    // is not patched yet.
    Writer w(doc, options);
    w.run();
    w.patchHandSeed();
    return w.result();
}

bool writeDxfFile(const Document &doc, const QString &path, const WriteOptions &options, QString *error)
{
    const QByteArray bytes = writeDxf(doc, options);
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed or short
    // write leaves an existing file at the path as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        // The caller may pass a null pointer if the return value is enough.
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace zk::drawing
