/*
 * Builds an old binary Excel workbook in memory. setText(), setNumber() and setColumnWidth() just
 * collect, in any order; workbook() then sorts the cells and writes the BIFF8 records, first those
 * of the workbook and then those of its sheet. compoundFile() wraps that stream in the sectors of
 * an OLE2 file, and save() puts the result on disk. Several records refer to others by position or
 * index, so their order in workbook() is part of the format.
 */
#include "platform/report/XlsWriter.h"

#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <cmath>

namespace zk::report {

namespace {

// A growing buffer that writes values in little-endian order, low byte first, whatever the
// machine's own order: u16(0x0809) appends 09 08. Higher bits that do not fit are dropped without
// notice, so callers keep their values in range.
class Bytes
{
public:
    void u8(int v) { m_b.append(char(v & 0xFF)); }
    void u16(int v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(quint32 v)
    {
        u16(int(v & 0xFFFF));
        u16(int(v >> 16));
    }
    void f64(double v)
    {
        quint64 bits;
        // Copies the bit pattern of the IEEE double, which is what the file stores; a cast would
        // convert the value to an integer.
        std::memcpy(&bits, &v, sizeof bits);
        u32(quint32(bits & 0xFFFFFFFFu));
        u32(quint32(bits >> 32));
    }
    void raw(const QByteArray &b) { m_b.append(b); }
    void zeros(int n) { m_b.append(QByteArray(n, '\0')); }
    // An XLUnicodeString with a 8- or 16-bit character count.
    void string(const QString &s, bool wideCount)
    {
        // A text whose characters all lie below 0x100 takes one byte per character, any other
        // takes two throughout. "Müller" needs 6 bytes, while a single "€" (0x20AC) makes the
        // whole text 16-bit.
        bool latin = true;
        for (QChar c : s)
            latin = latin && c.unicode() < 0x100;
        // The count is in UTF-16 units, not bytes, and the flag byte after it tells the reader how
        // wide they are. With the 8-bit count the text must not exceed 255 units.
        if (wideCount)
            u16(int(s.size()));
        else
            u8(int(s.size()));
        u8(latin ? 0 : 1);
        for (QChar c : s) {
            if (latin)
                u8(c.unicode());
            else
                u16(c.unicode());
        }
    }
    const QByteArray &data() const { return m_b; }
    int size() const { return int(m_b.size()); }
    // Overwrites four bytes that must already exist at this position; the buffer does not grow.
    void patch32(int at, quint32 v) { qToLittleEndian(v, m_b.data() + at); }

private:
    QByteArray m_b;
};

// Appends one record: type, body length, body. The length has 16 bits, and BIFF8 allows 8224 bytes
// before a record must be continued. The longest body here, a text cell of 255 wide characters,
// has 6 + 3 + 510 = 519 bytes, so no continuation is needed.
void record(Bytes &out, int type, const Bytes &body)
{
    out.u16(type);
    out.u16(body.size());
    out.raw(body.data());
}

// Opens a part of the stream: kind 0x0005 is the workbook's global part, 0x0010 a worksheet. Each
// such part ends with a 0x000A record.
void bof(Bytes &out, int kind)
{
    Bytes b;
    b.u16(0x0600);
    b.u16(kind);
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0);
    b.u32(0x06);
    record(out, 0x0809, b);
}

void font(Bytes &out, bool bold)
{
    Bytes b;
    b.u16(200);             // 10 pt in twips
    b.u16(bold ? 1 : 0);    // attributes: the old bold bit, which some readers still use
    b.u16(0x7FFF);          // colour: automatic
    b.u16(bold ? 700 : 400);
    b.u16(0);               // escapement
    b.u8(0);                // underline
    b.u8(0);                // family
    b.u8(0);                // character set
    b.u8(0);
    b.string(QStringLiteral("Arial"), false);
    record(out, 0x0031, b);
}

// One entry of the format table. Cells refer to entries by their position, so the order of the
// calls in workbook() decides which number means bold.
void xf(Bytes &out, int fontIndex, bool style)
{
    Bytes b;
    b.u16(fontIndex);
    b.u16(0);                             // number format: General
    b.u16(style ? 0xFFF5 : 0x0001);       // style XF / cell XF (locked), parent 0
    b.u8(0x20);                           // alignment: general, bottom
    b.u8(0);
    b.u8(0);
    b.u8(style ? 0 : 0xF8);               // used attributes
    b.u32(0);                             // borders
    b.u32(0);                             // border colours
    b.u16(0x20C0);                        // pattern colours
    record(out, 0x00E0, b);
}

// The workbook stream inside an OLE2 compound file of 512-byte sectors,
// without mini stream (the stream is padded to the 4096-byte cut-off).
QByteArray compoundFile(QByteArray stream)
{
    // Reserved sector numbers that mark the use of a sector or the end of a chain. The file is
    // laid out as header, data, directory, FAT and DIFAT; sector numbers start after the header,
    // so sector n begins at byte 512 * (n + 1).
    constexpr quint32 FreeSect = 0xFFFFFFFF, EndOfChain = 0xFFFFFFFE, FatSect = 0xFFFFFFFD, DifSect = 0xFFFFFFFC;
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    // The directory records the length before the padding to whole sectors. A stream of 5000 bytes
    // keeps the size 5000 but is filled up to 5120 bytes, 10 sectors.
    const int streamSize = int(stream.size());
    if (stream.size() % 512)
        stream.append(QByteArray(512 - stream.size() % 512, '\0'));
    const int dataSectors = int(stream.size() / 512);
    const int dirSectors = 1;
    int fatSectors = 1, difatSectors = 0;
    // The FAT has an entry for its own sectors too, so its size is found by repetition until it no
    // longer changes. With 127 data sectors the first total is 129, which needs 2 FAT sectors; the
    // next total, 130, still needs 2. DIFAT sectors are added beyond 109 FAT sectors: 110 need
    // one.
    for (;;) {
        const int total = dataSectors + dirSectors + fatSectors + difatSectors;
        const int needFat = (total + 127) / 128;
        const int needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const int dirStart = dataSectors;
    const int fatStart = dirStart + dirSectors;
    const int difatStart = fatStart + fatSectors;

    QList<quint32> fat(fatSectors * 128, FreeSect);
    // Each data sector names its successor and the last one ends the chain. Entries beyond the end
    // of the file keep FreeSect.
    for (int i = 0; i < dataSectors; ++i)
        fat[i] = i + 1 < dataSectors ? quint32(i + 1) : EndOfChain;
    fat[dirStart] = EndOfChain;
    for (int i = 0; i < fatSectors; ++i)
        fat[fatStart + i] = FatSect;
    for (int i = 0; i < difatSectors; ++i)
        fat[difatStart + i] = DifSect;

    Bytes h;
    // The header must come to exactly 512 bytes: 76 bytes of fields, then 109 FAT sector numbers
    // of 4 bytes. Adding or dropping a field would shift everything after it.
    h.raw(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    h.zeros(16);
    h.u16(0x003E);
    h.u16(0x0003);
    h.u16(0xFFFE);
    // Sizes as powers of two: 2^9 = 512 for a sector, 2^6 = 64 for a mini sector.
    h.u16(9);
    h.u16(6);
    h.zeros(6);
    h.u32(0);
    h.u32(quint32(fatSectors));
    h.u32(quint32(dirStart));
    h.u32(0);
    h.u32(4096);
    h.u32(EndOfChain);
    h.u32(0);
    h.u32(difatSectors ? quint32(difatStart) : EndOfChain);
    h.u32(quint32(difatSectors));
    for (int i = 0; i < 109; ++i)
        h.u32(i < fatSectors ? quint32(fatStart + i) : FreeSect);

    Bytes dir;
    // Appends one directory entry of 128 bytes; four of them fill the directory's single sector.
    // The name field has 64 bytes, and its length is counted in bytes with the closing zero, so
    // "Workbook" gives 18.
    auto entry = [&dir](const QString &name, int type, quint32 child, quint32 start, quint32 size) {
        Bytes e;
        for (QChar c : name)
            e.u16(c.unicode());
        e.zeros(64 - int(name.size()) * 2);
        e.u16(name.isEmpty() ? 0 : int(name.size() + 1) * 2);
        e.u8(type);
        e.u8(1); // black
        e.u32(0xFFFFFFFF);
        e.u32(0xFFFFFFFF);
        e.u32(child);
        e.zeros(16 + 4 + 16);
        e.u32(start);
        e.u32(size);
        e.u32(0);
        dir.raw(e.data());
    };
    // The root's child is entry 1, the workbook stream, which starts at sector 0. The two empty
    // entries just fill the sector.
    entry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, quint32(streamSize));
    entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    entry(QString(), 0, 0xFFFFFFFF, 0, 0);

    Bytes out;
    out.raw(h.data());
    out.raw(stream);
    out.raw(dir.data());
    for (quint32 v : fat)
        out.u32(v);
    // Each DIFAT sector holds 127 further FAT sector numbers and, as its last value, the number of
    // the next DIFAT sector.
    for (int d = 0; d < difatSectors; ++d) {
        for (int k = 0; k < 127; ++k) {
            const int index = 109 + d * 127 + k;
            out.u32(index < fatSectors ? quint32(fatStart + index) : FreeSect);
        }
        out.u32(d + 1 < difatSectors ? quint32(difatStart + d + 1) : EndOfChain);
    }
    return out.data();
}

} // namespace

// Excel allows 31 characters in a sheet name, which also keeps the 8-bit count valid.
XlsWriter::XlsWriter(const QString &sheetName) : m_sheet(sheetName.left(31)) {}

bool XlsWriter::setText(int row, int column, const QString &text, bool bold)
{
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns)
        return false;
    m_cells.append({row, column, QVariant(text.left(MaxTextLength)), bold});
    return true;
}

bool XlsWriter::setNumber(int row, int column, double value, bool bold)
{
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns)
        return false;
    // The type of the QVariant, double or string, later decides in workbook() which kind of record
    // the cell becomes.
    m_cells.append({row, column, QVariant(value), bold});
    return true;
}

void XlsWriter::setColumnWidth(int column, double characters)
{
    // A second width for the same column replaces the first; a column outside the sheet is
    // ignored.
    if (column >= 0 && column < MaxColumns)
        m_widths.insert(column, characters);
}

QByteArray XlsWriter::workbook() const
{
    Bytes wb;
    bof(wb, 0x0005);
    {
        Bytes b;
        b.u16(1200); // UTF-16
        record(wb, 0x0042, b);
    }
    {
        Bytes b;
        b.u16(0); b.u16(0); b.u16(0x4000); b.u16(0x2000);
        b.u16(0x0038); b.u16(0); b.u16(0); b.u16(1); b.u16(0x0258);
        record(wb, 0x003D, b);
    }
    // Four normal fonts are written so that the bold one becomes the fifth record and thus gets
    // index 5.
    for (int i = 0; i < 4; ++i)
        font(wb, false);
    font(wb, true); // index 5: the format has no font 4
    // The format expects 15 style entries first, so the cell formats land on 15 and 16, the
    // numbers used for the cells below.
    for (int i = 0; i < 15; ++i)
        xf(wb, 0, true);
    xf(wb, 0, false); // 15: normal cell
    xf(wb, 5, false); // 16: bold cell
    {
        Bytes b;
        b.u16(0x8000);
        b.u8(0);
        b.u8(0xFF);
        record(wb, 0x0293, b);
    }
    // Position of the sheet's offset field: the record starts at wb.size(), and its type and
    // length take 4 bytes before the body.
    const int sheetOffsetAt = wb.size() + 4;
    {
        Bytes b;
        b.u32(0); // patched below
        b.u8(0);
        b.u8(0);
        b.string(m_sheet, false);
        record(wb, 0x0085, b);
    }
    record(wb, 0x000A, Bytes());

    // The sheet's offset is known once the global part is closed. It counts from the start of the
    // stream, not of the compound file.
    wb.patch32(sheetOffsetAt, quint32(wb.size()));
    bof(wb, 0x0010);
    // Both are one past the last used index, as the dimensions record wants them; a workbook
    // without cells gives 0 and 0.
    int rows = 0, cols = 0;
    for (const Cell &c : m_cells) {
        rows = std::max(rows, c.row + 1);
        cols = std::max(cols, c.column + 1);
    }
    {
        Bytes b;
        b.u32(0);
        b.u32(quint32(rows));
        b.u16(0);
        b.u16(cols);
        b.u16(0);
        record(wb, 0x0200, b);
    }
    // A QHash has no fixed order, so the columns are sorted; this also makes the output the same
    // on each run.
    QList<int> widthColumns = m_widths.keys();
    std::sort(widthColumns.begin(), widthColumns.end());
    for (int c : widthColumns) {
        Bytes b;
        b.u16(c);
        b.u16(c);
        // Widths are stored in 1/256 of a character and held between 1 and 255 characters: 12.5
        // becomes 3200.
        b.u16(std::clamp(int(std::lround(m_widths.value(c) * 256)), 256, 255 * 256));
        b.u16(15);
        b.u16(0);
        b.u16(0);
        record(wb, 0x007D, b);
    }
    QList<Cell> cells = m_cells;
    // Cells may have been set in any order but are written by row and column. The stable sort
    // keeps entries for the same cell in the order of their calls.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    for (const Cell &c : cells) {
        Bytes b;
        b.u16(c.row);
        b.u16(c.column);
        b.u16(c.bold ? 16 : 15);
        if (c.value.typeId() == QMetaType::Double) {
            b.f64(c.value.toDouble());
            record(wb, 0x0203, b);
        } else {
            b.string(c.value.toString(), true);
            record(wb, 0x0204, b);
        }
    }
    {
        Bytes b;
        b.u16(0x06B6); b.u16(0); b.u16(0); b.u32(0x40);
        b.u16(0); b.u16(0); b.u32(0);
        record(wb, 0x023E, b);
    }
    record(wb, 0x000A, Bytes());
    return compoundFile(wb.data());
}

bool XlsWriter::save(const QString &fileName, QString *error) const
{
    QSaveFile f(fileName);
    // The steps depend on each other and stop at the first failure. QSaveFile replaces the target
    // in commit(), so until then an existing file keeps its content.
    if (!f.open(QIODevice::WriteOnly) || f.write(workbook()) < 0 || !f.commit()) {
        if (error)
            *error = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(fileName);
        return false;
    }
    return true;
}

} // namespace zk::report
