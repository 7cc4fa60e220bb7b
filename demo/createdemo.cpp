// zalkor-demo: creates the demo database of a sheet-metal shop.
//
//   zalkor-demo --local FOLDER            SQLite file in FOLDER (local mode)
//   zalkor-demo --server HOST[:PORT]|:PORT --alias DB [--login NAME] [--owner ROLE]
//                                         PostgreSQL (":PORT": the local socket); the
//                                         password comes from $PGPASSWORD; --owner: the
//                                         site's owner role (zalkor-admin init-server),
//                                         which then owns the tables
//   --records N                           number of parts (default 60)
//   --force                               drop and recreate existing demo tables
//
// The data is made from fixed lists with a fixed seed, so every run gives the
// same records.
#include "platform/auditlog/AuditLog.h"
#include "platform/db/Connection.h"
#include "platform/db/Site.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTextStream>

using namespace zk::db;

namespace {

// Shared by insertRow(), fill() and main(). Each message ends with Qt::endl, which also flushes
// it, so it is out before the program returns its exit code.
QTextStream err(stderr);

// Shorthand for the tables below: the type is written as text and parsed by ColumnType::parse().
// Columns are nullable unless the third argument says otherwise, and demoTables() never passes it,
// so the inserts may leave fields out.
ColumnDef col(const char *name, const char *type, bool notNull = false)
{
    return {QString::fromUtf8(name), ColumnType::parse(QString::fromLatin1(type)), notNull};
}

// Describes one table for the creation loop in main(), which drops and creates the tables in list
// order.
struct DemoTable
{
    QString name;
    QList<ColumnDef> columns;
    // Each field gets an index of its own, named after table and field, for example
    // "Teile_Artikelnummer".
    QStringList indexFields; // indexed for searching
};

// The order counts in one place: main() gives the audit log to the first table, so "Teile" has to
// stay at the front. The insert functions repeat the field names as plain text, so a renamed
// column must be changed there too. Tables refer to each other by numbers such as Artikelnummer or
// Auftragsnummer; these definitions declare no foreign keys, which lets fill() write order lines
// before their order.
QList<DemoTable> demoTables()
{
    return {
        {QStringLiteral("Teile"),
         {col("ZKID", "AUTOINC"), col("ZKLock", "BOOLEAN"), col("ZKParent", "INTEGER"),
          col("Artikelnummer", "SHORTSTRING(30)"), col("Benennung", "SHORTSTRING(60)"),
          col("Werkstoff", "SHORTSTRING(30)"), col("Dicke", "DECIMAL(8,2)"),
          col("Laenge", "DECIMAL(10,2)"), col("Breite", "DECIMAL(10,2)"),
          col("Gewicht", "DECIMAL(10,3)"), col("Oberflaeche", "SHORTSTRING(30)"),
          col("Kunde", "SHORTSTRING(60)"), col("Zeichnungsnummer", "SHORTSTRING(30)"),
          col("Erstellt", "DATE"), col("Ersteller", "SHORTSTRING(30)"),
          col("Bemerkung", "MEMO"),
          // The assembly a part is made for and how many of it: the CAM
          // exports' order rows come from them.
          col("ArtikelStammNr", "SHORTSTRING(30)"), col("Menge", "INTEGER")},
         {QStringLiteral("Artikelnummer")}},
        {QStringLiteral("Zeichnungen"),
         {col("ZKID", "AUTOINC"), col("ZKLock", "BOOLEAN"), col("ZKParent", "INTEGER"),
          col("Zeichnungsnummer", "SHORTSTRING(30)"), col("Benennung", "SHORTSTRING(60)"),
          col("Revision", "SHORTSTRING(5)"), col("Format", "SHORTSTRING(5)"),
          col("Massstab", "SHORTSTRING(10)"), col("Werkstoff", "SHORTSTRING(30)"),
          col("Gezeichnet", "SHORTSTRING(30)"), col("Datum", "DATE"),
          col("Geprueft", "SHORTSTRING(30)"), col("Freigegeben", "BOOLEAN"),
          col("Bemerkung", "MEMO")},
         {QStringLiteral("Zeichnungsnummer")}},
        {QStringLiteral("Auftraege"),
         {col("ZKID", "AUTOINC"), col("ZKLock", "BOOLEAN"), col("ZKParent", "INTEGER"),
          col("Auftragsnummer", "SHORTSTRING(30)"), col("Kunde", "SHORTSTRING(60)"),
          col("Projekt", "SHORTSTRING(60)"), col("Artikelnummer", "SHORTSTRING(30)"),
          col("Menge", "INTEGER"), col("Termin", "DATE"), col("Status", "SHORTSTRING(15)"),
          col("Kostenstelle", "SHORTSTRING(15)"), col("Bemerkung", "MEMO")},
         {QStringLiteral("Auftragsnummer")}},
        // The order lines of an order (the order mask's detail grid).
        {QStringLiteral("Positionen"),
         {col("ZKID", "AUTOINC"), col("Auftragsnummer", "SHORTSTRING(30)"), col("Pos", "INTEGER"),
          col("Artikelnummer", "SHORTSTRING(30)"), col("Benennung", "SHORTSTRING(60)"), col("Menge", "INTEGER"),
          col("Einzelpreis", "DECIMAL(10,2)"), col("Bearbeiter", "SHORTSTRING(30)")},
         {QStringLiteral("Auftragsnummer")}},
        // The parts of an assembly as a tree (the parts mask's tree list):
        // Artikelnummer is the assembly, Teil the part in it.
        {QStringLiteral("Stueckliste"),
         {col("ZKID", "AUTOINC"), col("ZKParent", "INTEGER"), col("Artikelnummer", "SHORTSTRING(30)"),
          col("Position", "SHORTSTRING(10)"), col("Teil", "SHORTSTRING(30)"), col("Benennung", "SHORTSTRING(60)"),
          col("Menge", "INTEGER")},
         {QStringLiteral("Artikelnummer")}},
        // Materials of the parts as the CAM exports propose them (quality,
        // sheet thickness, nesting rotation).
        {QStringLiteral("Werkstoff"),
         {col("ZKID", "AUTOINC"), col("Werkstoff", "SHORTSTRING(30)"), col("Guete", "SHORTSTRING(30)"),
          col("Material", "SHORTSTRING(30)"), col("Blechdicke", "DECIMAL(8,2)"), col("DrehID", "INTEGER")},
         {QStringLiteral("Werkstoff")}},
        // Sheets in stock per material (the WiCAM nesting's sheet table).
        {QStringLiteral("QUORMat"),
         {col("ZKID", "AUTOINC"), col("Material", "SHORTSTRING(30)"), col("Format", "SHORTSTRING(50)"),
          col("XDIM", "SHORTSTRING(15)"), col("YDIM", "SHORTSTRING(15)"), col("Anzahl", "INTEGER"),
          col("LagerOrt", "SHORTSTRING(15)")},
         {QStringLiteral("Material")}},
    };
}

// pick() chooses from these lists by position. Inserting, removing or reordering entries therefore
// changes the generated records although the seed stays the same.
const QStringList kBenennungen = {
    QStringLiteral("Winkel"), QStringLiteral("Halter"), QStringLiteral("Abdeckblech"),
    QStringLiteral("Konsole"), QStringLiteral("Lasche"), QStringLiteral("Gehäusedeckel"),
    QStringLiteral("Montageplatte"), QStringLiteral("Seitenwand"), QStringLiteral("Bodenblech"),
    QStringLiteral("Rückwand"), QStringLiteral("Strebe"), QStringLiteral("Flansch"),
    QStringLiteral("Schutzgitter"), QStringLiteral("Kabelkanal"), QStringLiteral("Tür links"),
    QStringLiteral("Tür rechts"), QStringLiteral("Versteifung"), QStringLiteral("Lüftungsblech")};
// Two other places depend on these names: densityOf() looks at how they begin, and the materials
// array in fillManufacturing() has one row for each of them. A new entry needs a row there, or
// parts would name a material that the "Werkstoff" and "QUORMat" tables do not have.
const QStringList kWerkstoffe = {
    QStringLiteral("S235JR"), QStringLiteral("DC01"), QStringLiteral("1.4301"),
    QStringLiteral("AlMg3"), QStringLiteral("S355J2"), QStringLiteral("1.4571"),
    QStringLiteral("DX51D+Z275")};
const QList<double> kDicken = {0.8, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0};
const QStringList kOberflaechen = {
    QStringLiteral("roh"), QStringLiteral("verzinkt"), QStringLiteral("pulverbeschichtet RAL 7035"),
    QStringLiteral("gebürstet"), QStringLiteral("eloxiert"), QStringLiteral("lackiert RAL 5010")};
const QStringList kKunden = {
    QStringLiteral("Maschinenbau Keller GmbH"), QStringLiteral("Hofmann Anlagenbau"),
    QStringLiteral("Stahlbau Brenner KG"), QStringLiteral("Fördertechnik Wiese GmbH"),
    QStringLiteral("Elektro Schäfer AG"), QStringLiteral("Lüftungsbau Großmann")};
// The first name also serves as Bearbeiter for the lines of the fixed order in
// fillManufacturing(), as the first customer and the first status do for the order itself.
const QStringList kMitarbeiter = {
    QStringLiteral("M. Weber"), QStringLiteral("S. Krüger"), QStringLiteral("T. Öztürk"),
    QStringLiteral("A. Schmidt"), QStringLiteral("J. Becker")};
const QStringList kStatus = {
    QStringLiteral("angelegt"), QStringLiteral("in Arbeit"), QStringLiteral("gefertigt"),
    QStringLiteral("geliefert")};
const QStringList kFormate = {QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("A2"),
                              QStringLiteral("A1")};
const QStringList kMassstaebe = {QStringLiteral("1:1"), QStringLiteral("1:2"), QStringLiteral("1:5"),
                                 QStringLiteral("2:1")};

// Uses one draw from the generator. bounded() excludes its upper limit, so the index runs from 0
// to size - 1; the list must not be empty. The result is a reference into the list and is valid
// only as long as the list is.
template<typename T>
const T &pick(QRandomGenerator &rng, const QList<T> &list)
{
    return list.at(int(rng.bounded(quint32(list.size()))));
}

// Decides by the start of the name: "AlMg3" gives 2.7, "1.4301" and "1.4571" give 7.9, and
// anything else, such as "DC01", falls through to 7.85.
double densityOf(const QString &werkstoff)
{
    if (werkstoff.startsWith(QLatin1String("Al")))
        return 2.7;
    if (werkstoff.startsWith(QLatin1String("1.4")))
        return 7.9;
    return 7.85;
}

// Fields and values are matched by position, so both lists need the same length and order. The
// values are bound to "?" marks and never become part of the SQL text; only the names do, quoted
// by the dialect. Callers leave out ZKID, which is an AUTOINC column. A failure is printed here
// with the table's name, so callers just pass the false on.
bool insertRow(Connection &db, const QString &table, const QStringList &fields, const QVariantList &values)
{
    const Dialect &d = db.dialect();
    QStringList names, marks;
    for (const QString &f : fields) {
        names << d.quoteName(f);
        marks << QStringLiteral("?");
    }
    // This form of arg() fills the three places in one pass, so a "%1" inside a name would not be
    // replaced again.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(d.quoteName(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    const Result r = db.exec(sql, values);
    if (!r)
        err << "Fehler beim Schreiben in " << table << ": " << r.error.text << Qt::endl;
    return r.ok;
}

// The assembly of the demo parts: six parts each.
QString demoAssembly(int part)
{
    // Parts count from 1, hence the - 1 before the integer division: parts 1 to 6 give BG-1000,
    // and part 7 gives (7 - 1) / 6 = 1 and so BG-1001.
    return QStringLiteral("BG-%1").arg(1000 + (part - 1) / 6);
}

// What the CAM exports work on: the demo order for the first assembly with an
// order line per part (the parts whose drawings the demo home holds), the
// materials and the sheets in stock.
bool fillManufacturing(Connection &db, int parts)
{
    // fill() numbers its own orders from A-24-501 upwards, one for every three parts. This number
    // stays distinct as long as there are fewer than 500 of them, that is below 1500 parts.
    const QString order = QStringLiteral("A-24-1000");
    // Fewer than six parts give fewer lines; with four parts the order has four. This keeps the
    // SELECT below from asking for a part that was not written.
    const int lines = qMin(parts, 6);
    for (int i = 1; i <= lines; ++i) {
        // Name and quantity are read back from "Teile" because fill() drew or computed them and
        // did not keep them. The parts must therefore be written before this function runs.
        const Result part = db.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                                        .arg(db.dialect().quoteName(QStringLiteral("Benennung")),
                                             db.dialect().quoteName(QStringLiteral("Menge")),
                                             db.dialect().quoteName(QStringLiteral("Teile")),
                                             db.dialect().quoteName(QStringLiteral("Artikelnummer"))),
                                    {QStringLiteral("T-%1").arg(10000 + i)});
        if (!part || part.rows.isEmpty())
            return false;
        // The indexes 0 and 1 follow the order of the SELECT: Benennung, then Menge. For i = 3 the
        // line has Pos 30, part T-10003 and a price of 12.5 * 3 = 37.5.
        if (!insertRow(db, QStringLiteral("Positionen"),
                       {QStringLiteral("Auftragsnummer"), QStringLiteral("Pos"), QStringLiteral("Artikelnummer"),
                        QStringLiteral("Benennung"), QStringLiteral("Menge"), QStringLiteral("Einzelpreis"),
                        QStringLiteral("Bearbeiter")},
                       {order, i * 10, QStringLiteral("T-%1").arg(10000 + i), part.rows.at(0).at(0),
                        part.rows.at(0).at(1), 12.5 * i, kMitarbeiter.first()}))
            return false;
    }
    // The order asks for one piece of assembly BG-1000, the one parts 1 to 6 belong to. Its values
    // are fixed and take nothing from the random generator.
    if (!insertRow(db, QStringLiteral("Auftraege"),
                   {QStringLiteral("ZKLock"), QStringLiteral("Auftragsnummer"), QStringLiteral("Kunde"),
                    QStringLiteral("Projekt"), QStringLiteral("Artikelnummer"), QStringLiteral("Menge"),
                    QStringLiteral("Termin"), QStringLiteral("Status"), QStringLiteral("Kostenstelle"),
                    QStringLiteral("Bemerkung")},
                   {false, order, kKunden.first(), QStringLiteral("Schaltschrank SK-12"), demoAssembly(1), 1,
                    QDate(2024, 2, 15), kStatus.first(), QStringLiteral("KST-120"),
                    QStringLiteral("Demo-Auftrag für die Fertigung: Teile T-10001 bis T-10006 der Baugruppe %1.")
                        .arg(demoAssembly(1))}))
        return false;
    struct Material
    {
        const char *werkstoff, *guete;
        double dicke;
        int dreh;
    };
    // The thickness belongs to the material row and is independent of the Dicke drawn for each
    // part. The quality differs from the material's name in three rows, for instance "X5CrNi18-10"
    // for "1.4301".
    const Material materials[] = {{"S235JR", "S235JR", 2.0, 4}, {"DC01", "DC01", 1.0, 4},
                                  {"1.4301", "X5CrNi18-10", 1.5, 2}, {"AlMg3", "AlMg3", 2.0, 4},
                                  {"S355J2", "S355J2", 3.0, 4}, {"1.4571", "X6CrNiMoTi17-12-2", 1.5, 2},
                                  {"DX51D+Z275", "DX51D", 1.0, 4}};
    for (const Material &m : materials) {
        if (!insertRow(db, QStringLiteral("Werkstoff"),
                       {QStringLiteral("Werkstoff"), QStringLiteral("Guete"), QStringLiteral("Material"),
                        QStringLiteral("Blechdicke"), QStringLiteral("DrehID")},
                       {QString::fromUtf8(m.werkstoff), QString::fromUtf8(m.guete), QString::fromUtf8(m.werkstoff),
                        m.dicke, m.dreh}))
            return false;
        const QString name = QString::fromUtf8(m.werkstoff);
        // Each inner list holds XDIM, YDIM and the number of sheets. For "S235JR" this writes
        // "S235JR-3000-1500" with 12 sheets on "Regal 1" and "S235JR-2500-1250" with 20 on "Regal
        // 2". The shelf number starts again at 1 for the next material.
        const QList<QList<int>> sheets = {{3000, 1500, 12}, {2500, 1250, 20}};
        int place = 1;
        for (const QList<int> &s : sheets) {
            // XDIM and YDIM are text columns, so the numbers are converted, while Anzahl stays an
            // integer.
            if (!insertRow(db, QStringLiteral("QUORMat"),
                           {QStringLiteral("Material"), QStringLiteral("Format"), QStringLiteral("XDIM"),
                            QStringLiteral("YDIM"), QStringLiteral("Anzahl"), QStringLiteral("LagerOrt")},
                           {name, QStringLiteral("%1-%2-%3").arg(name).arg(s.at(0)).arg(s.at(1)), QString::number(s.at(0)),
                            QString::number(s.at(1)), s.at(2), QStringLiteral("Regal %1").arg(place++)}))
                return false;
        }
    }
    return true;
}

// Writes the tables in an order that lets later rows refer to earlier ones: drawings, parts, parts
// lists, orders, then the manufacturing data. It stops at the first failure and leaves it to
// main() not to commit.
bool fill(Connection &db, int parts)
{
    // One generator serves the whole function, so adding, removing or moving a single draw changes
    // the records after it. The draws inside a braced value list run from left to right, which the
    // language guarantees; passing them as ordinary function arguments would lose that fixed
    // order.
    QRandomGenerator rng(4711);
    const QDate start(2024, 1, 8);
    QStringList drawingNumbers;
    // Drawings first: parts refer to them by number.
    const int drawings = qMax(1, parts * 2 / 3);
    // 60 parts give 60 * 2 / 3 = 40 drawings. The minimum of one matters because each part picks
    // from drawingNumbers, which must not be empty then.
    for (int i = 1; i <= drawings; ++i) {
        // The running number does not restart with the year: drawing 1 is Z-2024-0001, drawing 400
        // is Z-2024-0400 and drawing 401 is Z-2025-0401.
        const QString nr = QStringLiteral("Z-%1-%2").arg(2024 + (i - 1) / 400).arg(i, 4, 10, QLatin1Char('0'));
        drawingNumbers << nr;
        // Dates follow from the counter without a draw. Drawing 1 is dated three days after the
        // start, on 11 January 2024, and the modulo keeps the offset below 700 days.
        const QDate datum = start.addDays(i * 3 % 700);
        // About three of four drawings are released. The others get no checker and a remark
        // instead, and so use one draw fewer, which shifts the values of the drawings that follow.
        const bool frei = rng.bounded(4) != 0;
        if (!insertRow(db, QStringLiteral("Zeichnungen"),
                       {QStringLiteral("ZKLock"), QStringLiteral("Zeichnungsnummer"), QStringLiteral("Benennung"),
                        QStringLiteral("Revision"), QStringLiteral("Format"), QStringLiteral("Massstab"),
                        QStringLiteral("Werkstoff"), QStringLiteral("Gezeichnet"), QStringLiteral("Datum"),
                        QStringLiteral("Geprueft"), QStringLiteral("Freigegeben"), QStringLiteral("Bemerkung")},
                       {false, nr, pick(rng, kBenennungen), QString(QChar(u'A' + int(rng.bounded(4)))),
                        pick(rng, kFormate), pick(rng, kMassstaebe), pick(rng, kWerkstoffe), pick(rng, kMitarbeiter),
                        datum, frei ? pick(rng, kMitarbeiter) : QString(), frei,
                        frei ? QString() : QStringLiteral("Prüfung ausstehend")}))
            return false;
    }
    // The material and the measurements are drawn ahead of the insert because the weight is
    // computed from them.
    for (int i = 1; i <= parts; ++i) {
        const QString werkstoff = pick(rng, kWerkstoffe);
        const double dicke = pick(rng, kDicken);
        // Lengths run from 50 to 2040 in steps of 10, widths from 20 to 615 in steps of 5.
        const double laenge = 50 + 10 * rng.bounded(200);
        const double breite = 20 + 5 * rng.bounded(120);
        // The first division by 1000 gives grams, if the sizes are millimetres and the density is
        // in g/cm³; round() makes them whole and the second division gives kilograms with three
        // decimals, as the DECIMAL(10,3) column holds them. For 100 x 100 x 2 at 7.85 that is
        // 157000, then 157, then 0.157.
        const double gewicht = std::round(laenge * breite * dicke * densityOf(werkstoff) / 1000.0) / 1000.0;
        // Depends on the counter, not on chance: with 60 parts, numbers 17, 34 and 51 are locked
        // and carry the matching remark.
        const bool locked = i % 17 == 0;
        // Menge cycles with the counter from 5 to 40: part 1 gets 5 * (1 + 1) = 10, part 7 gets 40
        // and part 8 gets 5. fillManufacturing() later copies this value into the order lines of
        // the first parts.
        if (!insertRow(db, QStringLiteral("Teile"),
                       {QStringLiteral("ZKLock"), QStringLiteral("Artikelnummer"), QStringLiteral("Benennung"),
                        QStringLiteral("Werkstoff"), QStringLiteral("Dicke"), QStringLiteral("Laenge"),
                        QStringLiteral("Breite"), QStringLiteral("Gewicht"), QStringLiteral("Oberflaeche"),
                        QStringLiteral("Kunde"), QStringLiteral("Zeichnungsnummer"), QStringLiteral("Erstellt"),
                        QStringLiteral("Ersteller"), QStringLiteral("Bemerkung"), QStringLiteral("ArtikelStammNr"),
                        QStringLiteral("Menge")},
                       {locked, QStringLiteral("T-%1").arg(10000 + i), pick(rng, kBenennungen), werkstoff, dicke,
                        laenge, breite, gewicht, pick(rng, kOberflaechen), pick(rng, kKunden),
                        drawingNumbers.at(int(rng.bounded(quint32(drawingNumbers.size())))),
                        start.addDays(i * 5 % 700), pick(rng, kMitarbeiter),
                        locked ? QStringLiteral("Freigegeben, Änderungen nur über den Konstruktionsleiter.")
                               : QString(),
                        demoAssembly(i), 5 * (1 + i % 8)}))
            return false;
    }
    // Every part is an assembly of a few parts, some of them assemblies again.
    for (int i = 1; i <= parts; ++i) {
        const QString assembly = QStringLiteral("T-%1").arg(10000 + i);
        // Two to four direct children for each assembly.
        const int children = 2 + int(rng.bounded(3));
        for (int c = 1; c <= children; ++c) {
            // Stays within 1 and the number of parts, so Teil names a part that the loop above has
            // written.
            const int part = 1 + int(rng.bounded(quint32(parts)));
            // Built by hand instead of through insertRow() because the new row's ZKID is needed
            // for the rows below it. The clause from returningClause() stands at the end of the
            // statement, and the id is then read from the first column of the result.
            const Result r = db.exec(QStringLiteral("INSERT INTO %1 (%2,%3,%4,%5,%6) VALUES (?,?,?,?,?)%7")
                                         .arg(db.dialect().quoteName(QStringLiteral("Stueckliste")),
                                              db.dialect().quoteName(QStringLiteral("Artikelnummer")),
                                              db.dialect().quoteName(QStringLiteral("Position")),
                                              db.dialect().quoteName(QStringLiteral("Teil")),
                                              db.dialect().quoteName(QStringLiteral("Benennung")),
                                              db.dialect().quoteName(QStringLiteral("Menge")),
                                              db.dialect().returningClause(QStringLiteral("ZKID"))),
                                     {assembly, QString::number(c * 10), QStringLiteral("T-%1").arg(10000 + part),
                                      pick(rng, kBenennungen), int(1 + rng.bounded(4))});
            if (!r) {
                err << "Fehler beim Schreiben in Stueckliste: " << r.error.text << Qt::endl;
                return false;
            }
            // Links the next level: the rows written below carry this id in ZKParent, while the
            // direct children leave ZKParent unset. Both levels name the same assembly in
            // Artikelnummer.
            const qint64 parent = r.value(0, 0).toLongLong();
            // The limit is drawn again before each pass, and the last, failing test uses a draw
            // too. The first pass runs on a 1 or a 2, the second only on a 2, and a third is
            // impossible, so a child has at most two rows below it. Drawing the limit once before
            // the loop would change the records that follow.
            for (int g = 1; g <= int(rng.bounded(3)); ++g) {
                // Position shows the level as text: under the child at "20" the rows are "20.1"
                // and "20.2".
                if (!insertRow(db, QStringLiteral("Stueckliste"),
                               {QStringLiteral("ZKParent"), QStringLiteral("Artikelnummer"), QStringLiteral("Position"),
                                QStringLiteral("Teil"), QStringLiteral("Benennung"), QStringLiteral("Menge")},
                               {parent, assembly, QStringLiteral("%1.%2").arg(c * 10).arg(g),
                                QStringLiteral("T-%1").arg(10001 + int(rng.bounded(quint32(parts)))),
                                pick(rng, kBenennungen), int(1 + rng.bounded(8))}))
                    return false;
            }
        }
    }
    // One order for every three parts, so 60 parts give 20; with fewer than three parts there is
    // still one.
    const int orders = qMax(1, parts / 3);
    for (int i = 1; i <= orders; ++i) {
        // Two to five lines per order.
        const int lines = 2 + int(rng.bounded(4));
        for (int l = 1; l <= lines; ++l) {
            // Pos counts in tens. The price is drawn in hundredths and divided by 100, which gives
            // 5.00 to 204.99. The order number is formed exactly as in the "Auftraege" insert
            // below, and that equality is what connects the lines with their order.
            if (!insertRow(db, QStringLiteral("Positionen"),
                           {QStringLiteral("Auftragsnummer"), QStringLiteral("Pos"), QStringLiteral("Artikelnummer"),
                            QStringLiteral("Benennung"), QStringLiteral("Menge"), QStringLiteral("Einzelpreis"),
                            QStringLiteral("Bearbeiter")},
                           {QStringLiteral("A-24-%1").arg(500 + i), l * 10,
                            QStringLiteral("T-%1").arg(10001 + int(rng.bounded(quint32(parts)))), pick(rng, kBenennungen),
                            int(1 + rng.bounded(50)), double(500 + rng.bounded(20000)) / 100.0, pick(rng, kMitarbeiter)}))
                return false;
        }
        // The project letter, the due date and the number come from the counter, the other varying
        // fields from the generator. Order 1 becomes A-24-501 with "Projekt B", since 1 % 26 is
        // added to 'A', and is due 30 + 11 = 41 days after the start. Quantities run from 5 to 200
        // in steps of 5, cost centres from KST-100 to KST-140 in steps of 10.
        if (!insertRow(db, QStringLiteral("Auftraege"),
                       {QStringLiteral("ZKLock"), QStringLiteral("ZKParent"), QStringLiteral("Auftragsnummer"),
                        QStringLiteral("Kunde"), QStringLiteral("Projekt"), QStringLiteral("Artikelnummer"),
                        QStringLiteral("Menge"), QStringLiteral("Termin"), QStringLiteral("Status"),
                        QStringLiteral("Kostenstelle"), QStringLiteral("Bemerkung")},
                       {false, int(1 + rng.bounded(quint32(parts))), QStringLiteral("A-24-%1").arg(500 + i),
                        pick(rng, kKunden), QStringLiteral("Projekt %1").arg(QChar(u'A' + i % 26)),
                        QStringLiteral("T-%1").arg(10001 + int(rng.bounded(quint32(parts)))),
                        int(5 + 5 * rng.bounded(40)), start.addDays(30 + i * 11 % 600), pick(rng, kStatus),
                        QStringLiteral("KST-%1").arg(100 + int(rng.bounded(5)) * 10), QString()}))
            return false;
    }
    // Runs last because it reads back the parts. It takes no draws, so changes there leave the
    // random records above as they are.
    return fillManufacturing(db, parts);
}

} // namespace

// Returns 2 when the options do not fit together and 1 when a database step fails. Existing demo
// tables without --force are not an error: the program says so and returns 0.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Legt die Demo-Datenbank von Zalkor an."));
    parser.addHelpOption();
    const QCommandLineOption local(QStringLiteral("local"), QStringLiteral("Datenbankordner (SQLite)."),
                                   QStringLiteral("folder"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Server host[:port] (PostgreSQL)."),
                                    QStringLiteral("server"));
    const QCommandLineOption alias(QStringLiteral("alias"), QStringLiteral("Datenbankname auf dem Server."),
                                   QStringLiteral("alias"));
    const QCommandLineOption login(QStringLiteral("login"), QStringLiteral("Anmeldename am Server."),
                                   QStringLiteral("login"));
    const QCommandLineOption records(QStringLiteral("records"), QStringLiteral("Anzahl der Teile."),
                                     QStringLiteral("n"), QStringLiteral("60"));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Vorhandene Demo-Tabellen neu anlegen."));
    const QCommandLineOption owner(QStringLiteral("owner"),
                                   QStringLiteral("Eigentümerrolle des Servers (zalkor-admin init-server)."),
                                   QStringLiteral("role"));
    parser.addOptions({local, server, alias, login, records, force, owner});
    // Handles --help and unknown options by itself and ends the program then, so the code below
    // sees only options that were declared.
    parser.process(app);

    ConnectionSettings settings;
    // If both --local and --server are given, --local wins and the server options for the
    // connection are ignored.
    if (parser.isSet(local)) {
        settings.engine = Engine::SQLite;
        settings.folder = parser.value(local);
    } else if (parser.isSet(server)) {
        settings.engine = Engine::PostgreSQL;
        settings.serverName = parser.value(server);
        // ":port" or "/socket/folder:port": the server's local socket, as in the
        // settings' "NamedPIPE" connection.
        if (settings.serverName.startsWith(QLatin1Char(':')) || settings.serverName.startsWith(QLatin1Char('/'))) {
            settings.protocol = Protocol::NamedPipe;
            // Splits at the last colon and keeps the colon with the port. "/run/pg:5433" gives the
            // folder "/run/pg" and the server name ":5433"; ":5433" gives an empty folder;
            // "/run/pg" alone leaves the server name empty. socketDir has to be set first, because
            // the line after it overwrites the text both are cut from.
            const qsizetype colon = settings.serverName.lastIndexOf(QLatin1Char(':'));
            settings.socketDir = colon < 0 ? settings.serverName : settings.serverName.left(colon);
            settings.serverName = colon < 0 ? QString() : settings.serverName.mid(colon);
        }
        settings.alias = parser.value(alias);
        settings.login = parser.value(login);
        settings.password = qEnvironmentVariable("PGPASSWORD");
    } else {
        err << "Bitte --local ORDNER oder --server HOST[:PORT] --alias DATENBANK angeben." << Qt::endl;
        return 2;
    }
    settings.description = QStringLiteral("zalkor-demo");

    auto db = Connection::create(settings);
    if (!db->open()) {
        err << "Keine Verbindung zur Datenbank: " << db->lastError().text << Qt::endl;
        return 1;
    }
    if (parser.isSet(owner)) {
        // SQLite has no roles, so the option is refused rather than ignored.
        if (!db->isServer()) {
            err << "--owner gilt nur für einen Server." << Qt::endl;
            return 2;
        }
        // The tables, their sequences and the audit function belong to the owner;
        // the site's default privileges give the users their rights.
        if (!db->exec(QLatin1String("SET ROLE ") + zk::db::site::ident(parser.value(owner))).ok) {
            err << "Rolle " << parser.value(owner) << " nicht übernommen: " << db->lastError().text << Qt::endl;
            return 1;
        }
    }
    const QList<DemoTable> tables = demoTables();
    // A single existing table is enough to count as a demo database. Once one is found, the ||
    // skips the remaining queries.
    bool exists = false;
    for (const DemoTable &t : tables)
        exists = exists || db->tableExists(t.name);
    if (exists && !parser.isSet(force)) {
        QTextStream(stdout) << "Demo-Datenbank ist bereits vorhanden." << Qt::endl;
        return 0;
    }
    // Everything from here on runs inside this transaction. The error paths below return without
    // reaching tx.commit(), which is called once, after the data is complete.
    Transaction tx(*db);
    for (const DemoTable &t : tables) {
        // Removes the audit table along with its main table; its result is not tested, as only
        // "Teile" is given one below.
        db->dropTable(Dialect::nestedName(t.name, QStringLiteral("Audit Log")));
        // The drop also runs when nothing exists yet, so a first run relies on dropTable()
        // reporting success for a missing table.
        if (!db->dropTable(t.name) || !db->createTable(t.name, t.columns)) {
            err << "Tabelle " << t.name << " konnte nicht angelegt werden: " << db->lastError().text << Qt::endl;
            return 1;
        }
        for (const QString &field : t.indexFields) {
            if (!db->createIndex(t.name, QStringLiteral("%1_%2").arg(t.name, field), {field})) {
                err << "Index auf " << t.name << " konnte nicht angelegt werden: " << db->lastError().text << Qt::endl;
                return 1;
            }
        }
    }
    // Parts keep an audit trail.
    QString auditError;
    // Takes the first entry of demoTables(), which is "Teile", and needs that table to exist
    // already.
    if (!zk::audit::createAuditLog(*db, tables.first().name, &auditError)) {
        err << "Audit-Tabelle konnte nicht angelegt werden: " << auditError << Qt::endl;
        return 1;
    }
    // The || commits only if fill() succeeded. The message here is general; insertRow() and fill()
    // have usually printed the exact cause before it.
    if (!fill(*db, parser.value(records).toInt()) || !tx.commit()) {
        err << "Demo-Daten konnten nicht geschrieben werden." << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "Demo-Datenbank angelegt: " << db->target() << Qt::endl;
    return 0;
}
