// The assembly export: the rows a structure gives (in the session's own
// table, on both engines), the archive with its page, and the window.

#include "cad/assemblyexport/ApprenticeReader.h"
#include "cad/assemblyexport/AssemblyArchive.h"
#include "cad/assemblyexport/AssemblyList.h"
#include "cad/assemblyexport/ExportAsmDlg.h"
#include "platform/db/Connection.h"
#include "platform/ini/IniFile.h"
#include "tests/support/automationstandin.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace zk::cad::asmexport;

namespace {

// Structures answered from a table, as the read-only server would; a file
// named in `refuse` raises the server's error.
class TableReader final : public StructureReader
{
public:
    // Keyed by full path. A file without an entry still opens, as a document without references
    // that is named after its base name, so the parts need no entries.
    QHash<QString, AsmDocument> documents;
    QString refuse;
    // Every path asked for, in order and including a refused one, so that a test can also prove
    // that a file was never read.
    QStringList opened;

    std::optional<AsmDocument> open(const QString &file, QString *error) override
    {
        opened << file;
        if (file == refuse) {
            *error = QStringLiteral("Die Datei ist beschädigt.");
            return std::nullopt;
        }
        return documents.value(file, AsmDocument{QFileInfo(file).completeBaseName(), {}});
    }
};

// Creates the missing folders and overwrites an existing file. A failing QVERIFY here returns only
// from this helper: the test is marked as failed, but its next lines still run.
void touch(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Three levels: Top.iam with its drawing holds Sub.iam (with drawing), the
// project's 4711.ipt (with drawing) and a missing part; Sub.iam holds the
// standard part Norm/4711.ipt and Bolt.ipt, and Sub2.iam that holds Bolt.ipt
// again.
struct Project
{
    // Removes the whole tree when the Project goes, so the paths below are valid only while it
    // lives.
    QTemporaryDir dir;
    TableReader reader;
    QString top, sub, sub2, part, norm, bolt, missing;

    QString path(const QString &name) const { return dir.filePath(name); }

    Project()
    {
        top = path(QStringLiteral("P/Top.iam"));
        sub = path(QStringLiteral("P/Sub.iam"));
        sub2 = path(QStringLiteral("P/Sub2.iam"));
        part = path(QStringLiteral("P/4711.ipt"));
        norm = path(QStringLiteral("Norm/4711.ipt"));
        bolt = path(QStringLiteral("Norm/Bolt.ipt"));
        missing = path(QStringLiteral("P/Gone.ipt"));
        // Each model file contains its own path, which later shows which of the two 4711.ipt files
        // was packed under which name. The missing part is left out here but is still referenced
        // below, so it has a row and no file.
        for (const QString &f : {top, sub, sub2, part, norm, bolt})
            touch(f, f.toUtf8());
        // A drawing lies beside its model and shares its base name. Sub2 and the two standard
        // parts get none, so the expected rows show no drawing for them.
        touch(path(QStringLiteral("P/Top.idw")), "top drawing");
        touch(path(QStringLiteral("P/Sub.idw")), "sub drawing");
        touch(path(QStringLiteral("P/4711.idw")), "part drawing");
        // The order of the references decides the order of the expected rows, and with it the row
        // indexes and positions that the tests check.
        reader.documents.insert(top, {QStringLiteral("Top"),
                                      {{sub, QStringLiteral("Sub")},
                                       {part, QStringLiteral("Blech 4711")},
                                       {missing, QStringLiteral("Gone")}}});
        reader.documents.insert(sub, {QStringLiteral("Sub"),
                                      {{norm, QStringLiteral("Norm 4711")},
                                       {bolt, QStringLiteral("Bolt")},
                                       {sub2, QStringLiteral("Sub2")}}});
        reader.documents.insert(sub2, {QStringLiteral("Sub2"), {{bolt, QStringLiteral("Bolt")}}});
    }
};

// "<depth><img> <display name> <file name relative to the project>"
QStringList describe(const QList<AsmRow> &rows, const QTemporaryDir &dir)
{
    QStringList out;
    // The depth becomes leading dots, so a part at depth 2 with image 93 reads "..93 Norm 4711
    // Norm/4711.ipt". Both strings go into one arg call, so a percent sign in a name is not taken
    // for a placeholder.
    for (const AsmRow &r : rows)
        out << QStringLiteral("%1%2 %3 %4").arg(QString(r.depth, QLatin1Char('.'))).arg(r.imgIndex)
                   .arg(r.displayName, QDir(dir.path()).relativeFilePath(r.filename));
    return out;
}

// Returns what the script printed. A missing interpreter or an exception in the script gives no
// message of its own, only empty or short output that fails the caller's comparison.
QString python(const QString &script, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList zipEntries(const QString &archive)
{
    // The archive is read by Python's zipfile, not by the code that wrote it. The names keep their
    // order in the archive, so comparing the lists checks the order as well.
    return python(QStringLiteral("import sys,zipfile;print('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))"),
                  {archive})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString zipText(const QString &archive, const QString &entry)
{
    return python(QStringLiteral("import sys,zipfile;sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())"),
                  {archive, entry});
}

// The rows of Export.html: "<Bezeichnung> | <Datei>" with the tags dropped.
QStringList pageRows(const QString &html)
{
    QStringList out;
    // Captures the second and third cell of each numbered row. The dot does not match a line
    // break, so a row has to stand on one line of the page to be found.
    static const QRegularExpression row(QStringLiteral("<tr><td>\\d+</td><td[^>]*>(.*?)</td><td>(.*?)</td></tr>"));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    for (auto it = row.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Only the file cell loses its tags, such as a link around the name. The text of both
        // cells stays escaped as the page has it, which lets a test check the escaping.
        QString file = m.captured(2);
        file.remove(tag);
        out << m.captured(1) + QStringLiteral(" | ") + file;
    }
    return out;
}

} // namespace

// The tests with a _data function run once per database engine and get a fresh database each time.
// Most of them build the rows of the same Project, so a change to that structure moves the
// expected lists, indexes and counts in several tests at once.
class tst_AssemblyExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_home = std::make_unique<zk::test::TestHome>(); }

    void listsEveryLevel_data() { zk::test::addEngineRows(); }
    void listsEveryLevel()
    {
        QFETCH(QString, engine);
        ZK_TEST_DATABASE(db, engine);
        ZK_CONNECT(conn, db);
        // A table of the database with the same name is never the session's.
        QVERIFY(conn->exec(QStringLiteral("CREATE TABLE zk_asmexport (x INTEGER)")));
        // The 7 marks the database's own table. It is read back after two builds to prove that
        // they neither emptied nor filled that table.
        QVERIFY(conn->exec(QStringLiteral("INSERT INTO zk_asmexport VALUES (7)")));

        Project p;
        const AsmListResult result = buildAssemblyList(*conn, p.reader, p.top);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.displayName, QStringLiteral("Top"));
        // In these rows 94 goes with .iam, 93 with .ipt and 95 with .idw files. A sub-assembly's
        // drawing stands before it, as with Sub, while a part's drawing follows it, as with 4711.
        const QStringList expected = {
            QStringLiteral("94 Top P/Top.iam"),
            // The assembly's own drawing (parent 0) heads the references.
            QStringLiteral(".95 Top P/Top.idw"),
            QStringLiteral(".95 Sub P/Sub.idw"),
            QStringLiteral(".94 Sub P/Sub.iam"),
            QStringLiteral("..93 Norm 4711 Norm/4711.ipt"),
            QStringLiteral("..93 Bolt Norm/Bolt.ipt"),
            QStringLiteral("..94 Sub2 P/Sub2.iam"),
            QStringLiteral("...93 Bolt Norm/Bolt.ipt"),
            QStringLiteral(".93 Blech 4711 P/4711.ipt"),
            QStringLiteral(".95 Blech 4711 P/4711.idw"),
            QStringLiteral(".93 Gone P/Gone.ipt"),
        };
        QCOMPARE(describe(result.rows, p.dir), expected);
        // Positions in the parent's list; the top rows carry the reference count.
        QList<int> positions;
        for (const AsmRow &r : result.rows)
            positions << r.iamIndex;
        // A drawing shares the position of its model: Sub is reference 1 of Top, so Sub.idw and
        // Sub.iam both carry 1, and 4711 carries 2 twice. The first two values are 3 because Top
        // has three references.
        QCOMPARE(positions, (QList<int>{3, 3, 1, 1, 1, 2, 3, 1, 2, 2, 3}));
        QCOMPARE(result.rows.at(0).parent, qint64(-1));
        QCOMPARE(result.rows.at(1).parent, qint64(0));
        // Sub.iam hangs on the id of the Top.idw row, not on that of Top.iam, although its depth
        // is 1. One level down, the standard part hangs on the row of Sub.iam itself.
        QCOMPARE(result.rows.at(3).parent, result.rows.at(1).autoId);
        QCOMPARE(result.rows.at(4).parent, result.rows.at(3).autoId);

        // Built again (the window's next show), the table starts empty.
        const AsmListResult again = buildAssemblyList(*conn, p.reader, p.top);
        QCOMPARE(describe(again.rows, p.dir), expected);
        // The plain name could reach the session's own table, so the schema is spelled out: public
        // on the server, main in a local database.
        const QString own = conn->isServer() ? QStringLiteral("public.zk_asmexport") : QStringLiteral("main.zk_asmexport");
        QCOMPARE(conn->exec(QStringLiteral("SELECT x FROM ") + own).rows, (QList<QVariantList>{{7}}));

        // Another session sees nothing of this one's rows.
        ZK_CONNECT(other, db, QStringLiteral("other"));
        const AsmListResult small = buildAssemblyList(*other, p.reader, p.sub2);
        QCOMPARE(describe(small.rows, p.dir), (QStringList{QStringLiteral("94 Sub2 P/Sub2.iam"),
                                                           QStringLiteral(".93 Bolt Norm/Bolt.ipt")}));
        // The first session builds again after the second one did, and must still get its full
        // eleven rows.
        QCOMPARE(buildAssemblyList(*conn, p.reader, p.top).rows.size(), expected.size());
    }

    // The server refusing a sub-assembly ends the walk; the rows read so far stay.
    void serverErrorKeepsRows_data() { zk::test::addEngineRows(); }
    void serverErrorKeepsRows()
    {
        QFETCH(QString, engine);
        ZK_TEST_DATABASE(db, engine);
        ZK_CONNECT(conn, db);
        Project p;
        p.reader.refuse = p.sub;
        const AsmListResult result = buildAssemblyList(*conn, p.reader, p.top);
        QVERIFY(!result.ok);
        QCOMPARE(result.error, QStringLiteral("Die Datei ist beschädigt."));
        // Sub.iam and its drawing are listed although Sub.iam could not be opened, so a
        // reference's row is made before its document is read. Nothing below Sub and none of Top's
        // later references appear.
        QCOMPARE(describe(result.rows, p.dir),
                 (QStringList{QStringLiteral("94 Top P/Top.iam"), QStringLiteral(".95 Top P/Top.idw"),
                              QStringLiteral(".95 Sub P/Sub.idw"), QStringLiteral(".94 Sub P/Sub.iam")}));
        // The part follows Sub in Top's references, so opening it would mean that the walk went on
        // after the error.
        QVERIFY(!p.reader.opened.contains(p.part));
    }

    // Two files named 4711.ipt from different folders both reach the archive;
    // a file listed twice goes in once; the missing file is listed only on the
    // page; a long path is kept.
    void archiveHoldsEveryFile_data() { zk::test::addEngineRows(); }
    void archiveHoldsEveryFile()
    {
        QFETCH(QString, engine);
        ZK_TEST_DATABASE(db, engine);
        ZK_CONNECT(conn, db);
        Project p;
        // The two folder names alone make 240 characters, so the whole path is longer than that,
        // while each single name stays below the usual limit of 255.
        const QString deep = p.path(QStringLiteral("Tief/") + QString(120, QLatin1Char('v')) + QLatin1Char('/')
                                    + QString(120, QLatin1Char('w')) + QStringLiteral("/Lang.ipt"));
        touch(deep, "deep");
        // Appended behind the bolt in Sub2, and before the list is built, since the reader answers
        // from this table.
        p.reader.documents[p.sub2].references << AsmReference{deep, QStringLiteral("Lang")};
        const AsmListResult result = buildAssemblyList(*conn, p.reader, p.top);
        QVERIFY2(result.ok, qPrintable(result.error));
        // Rows 0 to 7 are those of the plain project, ending with the bolt in Sub2. The new part
        // comes right after it, at index 8.
        QCOMPARE(result.rows.at(8).filename, deep);

        QTemporaryDir out;
        const QString archive = out.filePath(QStringLiteral("Top.zip"));
        // An existing archive at the target must be replaced; if this text were left, Python could
        // not read the file as a zip.
        touch(archive, "an old archive");
        const ArchivePlan plan = planArchive(result.rows);
        QString error;
        QList<int> progress;
        QVERIFY2(writeAssemblyArchive(archive, result.rows, plan, QStringLiteral("Baugruppe \"Top\" exportieren"),
                                      [&](int n) { progress << n; }, &error),
                 qPrintable(error));
        // Only the final value is checked: it has to reach the number of planned files.
        QCOMPARE(progress.last(), int(plan.files.size()));
        QVERIFY(!QFile::exists(archive + QStringLiteral(".part")));

        QStringList entries = zipEntries(archive);
        // The page comes first, then the files in row order. The standard 4711.ipt is listed
        // before the project's part and keeps the plain name, so the later one gets its folder in
        // front and becomes P/4711.ipt.
        QCOMPARE(entries, (QStringList{QStringLiteral("Export.html"), QStringLiteral("Top.iam"),
                                       QStringLiteral("Top.idw"), QStringLiteral("Sub.idw"),
                                       QStringLiteral("Sub.iam"), QStringLiteral("4711.ipt"),
                                       QStringLiteral("Bolt.ipt"), QStringLiteral("Sub2.iam"),
                                       QStringLiteral("Lang.ipt"), QStringLiteral("P/4711.ipt"),
                                       QStringLiteral("4711.idw")}));
        // The content is the path of the source file, so these two lines prove that the files were
        // not swapped under their names.
        QCOMPARE(zipText(archive, QStringLiteral("4711.ipt")), p.norm);
        QCOMPARE(zipText(archive, QStringLiteral("P/4711.ipt")), p.part);

        const QString page = zipText(archive, QStringLiteral("Export.html"));
        // The page has twelve rows against ten packed files: the bolt appears twice with the same
        // entry, and the missing part shows its full path in place of one.
        QCOMPARE(pageRows(page),
                 (QStringList{QStringLiteral("Top | Top.iam"), QStringLiteral("Top | Top.idw"),
                              QStringLiteral("Sub | Sub.idw"), QStringLiteral("Sub | Sub.iam"),
                              QStringLiteral("Norm 4711 | 4711.ipt"), QStringLiteral("Bolt | Bolt.ipt"),
                              QStringLiteral("Sub2 | Sub2.iam"), QStringLiteral("Bolt | Bolt.ipt"),
                              QStringLiteral("Lang | Lang.ipt"), QStringLiteral("Blech 4711 | P/4711.ipt"),
                              QStringLiteral("Blech 4711 | 4711.idw"),
                              QStringLiteral("Gone | Datei nicht gefunden! ") + p.missing}));
        QVERIFY(page.contains(QStringLiteral("Baugruppe &quot;Top&quot; exportieren")));
    }

    // Nothing to pack but the page: the archive still holds it.
    void pageAloneWhenNoFileExists()
    {
        AsmRow row;
        row.autoId = 1;
        row.filename = QStringLiteral("/nowhere/A.iam");
        row.displayName = QStringLiteral("A <&>");
        QTemporaryDir out;
        const QString archive = out.filePath(QStringLiteral("A.zip"));
        QString error;
        // The progress callback is empty here, so the writer has to work without one.
        QVERIFY(writeAssemblyArchive(archive, {row}, planArchive({row}), QStringLiteral("A"), {}, &error));
        QCOMPARE(zipEntries(archive), QStringList{QStringLiteral("Export.html")});
        // The display name contains all three characters that need escaping, and each must be
        // escaped exactly once.
        QCOMPARE(pageRows(zipText(archive, QStringLiteral("Export.html"))),
                 QStringList{QStringLiteral("A &lt;&amp;&gt; | Datei nicht gefunden! /nowhere/A.iam")});
    }

    // An archive that cannot be written leaves the old one and says which.
    void failedWriteKeepsOldArchive()
    {
        QTemporaryDir out;
        const QString archive = out.filePath(QStringLiteral("A.zip"));
        touch(archive, "old");
        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("A.zip.part"))); // the partial file cannot be created
        QString error;
        // Empty rows and an empty plan are enough, because creating the partial file already
        // fails.
        QVERIFY(!writeAssemblyArchive(archive, {}, {}, QStringLiteral("A"), {}, &error));
        QVERIFY(error.startsWith(QStringLiteral("Datei \"%1\" konnte nicht erstellt werden!").arg(archive)));
        QFile old(archive);
        QVERIFY(old.open(QIODevice::ReadOnly));
        // The old content is compared, not just the file's existence, so truncating it before the
        // failure would be noticed too.
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    // The structure read through the Apprentice server: the same rows.
    void apprenticeServer_data() { zk::test::addEngineRows(); }
    void apprenticeServer()
    {
        QFETCH(QString, engine);
        ZK_TEST_DATABASE(db, engine);
        ZK_CONNECT(conn, db);
        Project p;
        QString script = QStringLiteral("creatable Inventor.ApprenticeServer @server\n"
                                        "@server is {C343ED82-A129-11D3-B799-0060B0F159EF}\n");
        int n = 0;
        // The hash has no fixed order, so a document's number may differ between runs. That does
        // no harm, as the number only links the script lines of one document.
        for (auto it = p.reader.documents.cbegin(); it != p.reader.documents.cend(); ++it) {
            const QString doc = QStringLiteral("@d%1").arg(++n);
            // The number replaces every %2, so the first document gives @d1 and its reference list
            // @d1refs. The lines then answer with the display name and the count of references.
            script += QStringLiteral("@server call 0x03002502 (\"%1\") = %2\n%2 get 0x03002384 = \"%3\"\n"
                                     "%2 get 0x0300238A = %2refs\n%2refs get 0x7F000006 = %4\n")
                          .arg(it.key(), doc, it->displayName)
                          .arg(it->references.size());
            // The script numbers references from 1, the Qt list from 0: the first reference of @d1
            // is @d1r1, with its full file name and its display name.
            for (int i = 0; i < it->references.size(); ++i)
                script += QStringLiteral("%1refs get 0 (%2) = %1r%2\n%1r%2 get 0x03001708 = \"%3\"\n"
                                         "%1r%2 get 0x03001707 = \"%4\"\n")
                              .arg(doc)
                              .arg(i + 1)
                              .arg(it->references.at(i).fullFileName, it->references.at(i).displayName);
        }
        // Parts open without references of their own.
        script += QStringLiteral("@server call 0x03002502 = @leaf\n@leaf get 0x03002384 = \"Teil\"\n"
                                 "@leaf get 0x0300238A = @none\n@none get 0x7F000006 = 0\n");
        // Built first on the same connection. The second build refills the session's table, but
        // the rows returned here are a list of their own and stay as they are.
        const AsmListResult expected = buildAssemblyList(*conn, p.reader, p.top);
        // Declared before the reader, so it is destroyed after it and still answers while the
        // reader is being torn down.
        zk::test::AutomationStandIn standIn(script);
        ApprenticeReader reader;
        const AsmListResult result = buildAssemblyList(*conn, reader, p.top);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(describe(result.rows, p.dir), describe(expected.rows, p.dir));
        // Three is also the number of assemblies in the project: Top, Sub and Sub2.
        QCOMPARE(standIn.log().filter(QStringLiteral("0x03002504")).size(), 3); // each server closed

    }

    // A damaged assembly that references itself, and a sub-assembly that
    // references the one above it, are listed but not opened again: the walk
    // ends instead of recursing without end.
    void selfReferenceEnds_data() { zk::test::addEngineRows(); }
    void selfReferenceEnds()
    {
        QFETCH(QString, engine);
        ZK_TEST_DATABASE(db, engine);
        ZK_CONNECT(conn, db);
        // These Windows paths do not exist on the test machine, so no drawing is found and the
        // expected rows contain no 95.
        const QString loop = QStringLiteral("P:\\Bau\\Loop.iam");
        const QString sub = QStringLiteral("P:\\Bau\\Sub.iam");
        const QString bolt = QStringLiteral("P:\\Norm\\Bolt.ipt");
        // Script and log write a backslash twice.
        const auto escaped = [](QString path) { return path.replace(QLatin1Char('\\'), QLatin1String("\\\\")); };
        // Writes the script of one document. The name serves as both handle and display name: Loop
        // gives @Loop, its list @Looprefs and its first reference @Loopr1.
        const auto doc = [&](const QString &name, const QString &file, const QList<QPair<QString, QString>> &refs) {
            QString s = QStringLiteral("@server call 0x03002502 (\"%1\") = @%2\n@%2 get 0x03002384 = \"%2\"\n"
                                       "@%2 get 0x0300238A = @%2refs\n@%2refs get 0x7F000006 = %3\n")
                            .arg(escaped(file), name)
                            .arg(refs.size());
            for (int i = 0; i < refs.size(); ++i)
                s += QStringLiteral("@%1refs get 0 (%2) = @%1r%2\n@%1r%2 get 0x03001708 = \"%3\"\n"
                                    "@%1r%2 get 0x03001707 = \"%4\"\n")
                         .arg(name)
                         .arg(i + 1)
                         .arg(escaped(refs.at(i).first), refs.at(i).second);
            return s;
        };
        // Sub names the assembly above it in other case.
        zk::test::AutomationStandIn standIn(
            QStringLiteral("creatable Inventor.ApprenticeServer @server\n")
            + doc(QStringLiteral("Loop"), loop, {{loop, QStringLiteral("Loop")}, {sub, QStringLiteral("Sub")}})
            + doc(QStringLiteral("Sub"), sub, {{bolt, QStringLiteral("Bolt")}, {loop.toLower(), QStringLiteral("Loop")}}));
        ApprenticeReader reader;
        const AsmListResult result = buildAssemblyList(*conn, reader, loop);
        QVERIFY2(result.ok, qPrintable(result.error));
        QStringList rows;
        // Prints the file name as it was returned, since these paths lie in no project folder.
        // That also keeps the lower-case spelling visible.
        for (const AsmRow &r : result.rows)
            rows << QStringLiteral("%1%2 %3").arg(QString(r.depth, QLatin1Char('.'))).arg(r.imgIndex).arg(r.filename);
        // Loop lists itself at depth 1 with nothing below it. Sub is opened and lists the bolt
        // and, at depth 2, Loop in lower case, again with nothing below, so the check for a
        // repeated assembly must ignore case.
        QCOMPARE(rows, (QStringList{QStringLiteral("94 ") + loop, QStringLiteral(".94 ") + loop,
                                    QStringLiteral(".94 ") + sub, QStringLiteral("..93 ") + bolt,
                                    QStringLiteral("..94 ") + loop.toLower()}));
        // Exactly two documents are opened, Loop and Sub. Neither the two repeats nor the bolt
        // causes a call.
        QCOMPARE(standIn.log(QStringLiteral("server")).filter(QStringLiteral("0x03002502")),
                 (QStringList{QStringLiteral("@server call 0x03002502(\"%1\")").arg(escaped(loop)),
                              QStringLiteral("@server call 0x03002502(\"%1\")").arg(escaped(sub))}));
    }

    void withoutApprentice()
    {
        zk::test::ScriptedDialogs dialogs;
        QVERIFY(!checkApprentice(nullptr));
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Autodesk Inventor ist auf diesem Rechner nicht verfügbar.")});
        ApprenticeReader reader;
        QString error;
        QVERIFY(!reader.open(QStringLiteral("/p/Top.iam"), &error));
        QCOMPARE(error, QStringLiteral("Autodesk Inventor ist auf diesem Rechner nicht verfügbar."));
    }

    // The window: the tree, the archive chosen in the save dialog, DestPath
    // written, the window closed.
    void windowExports_data() { zk::test::addEngineRows(); }
    // Runs the window twice through its Export button, first cancelled and then with a target. The
    // window must stay open after the first run and close itself after the second.
    void windowExports()
    {
        QFETCH(QString, engine);
        ZK_TEST_DATABASE(db, engine);
        ZK_CONNECT(conn, db);
        zk::test::ScriptedDialogs dialogs;
        Project p;
        QTemporaryDir out;
        const QString ini = out.filePath(QStringLiteral("Zalkor.ini"));
        // The remembered folder is never created, yet it is still the one offered to the save
        // dialog below.
        touch(ini, "[ExportAsm]\r\nDestPath=" + out.path().toUtf8() + "/old\r\n");
        TfrmExportAsm dlg(*conn, p.reader, {QStringLiteral("Top"), p.top, ini});
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Baugruppe \"Top\" exportieren"));
        QCOMPARE(dlg.rows().size(), 11);
        QCOMPARE(dlg.ASMTreeList->topLevelItemCount(), 1);
        // All rows of depth 1 are children of the top item, in list order: Top.idw is 0, Sub.idw
        // 1, Sub.iam 2, the 4711 part and its drawing 3 and 4, and the missing part 5. Column 1
        // holds the display name and column 2 the file.
        QCOMPARE(dlg.ASMTreeList->topLevelItem(0)->child(0)->text(2), p.path(QStringLiteral("P/Top.idw")));
        QCOMPARE(dlg.ASMTreeList->topLevelItem(0)->child(2)->text(1), QStringLiteral("Sub"));
        QTreeWidgetItem *gone = dlg.ASMTreeList->topLevelItem(0)->child(5);
        QCOMPARE(gone->text(2), QStringLiteral("Datei nicht gefunden!"));
        QCOMPARE(dlg.lbNavigator->text(), QStringLiteral("1 von 11"));
        QVERIFY(!dlg.ProgressBar->isVisible());

        QStringList asked;
        // Replaces the save dialog. An empty string stands for a cancelled dialog; the arguments
        // are kept to check the suggested folder and name.
        dlg.askArchive = [&](QWidget *, const QString &folder, const QString &file) {
            asked << folder << file;
            return QString();
        };
        dlg.ExportClick(); // cancelled: nothing written
        QCOMPARE(asked, (QStringList{out.path() + QStringLiteral("/old"), QStringLiteral("Top.zip")}));
        QVERIFY(dlg.isVisible());

        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("neu")));
        const QString archive = out.filePath(QStringLiteral("neu/Top.zip"));
        dlg.askArchive = [&](QWidget *, const QString &, const QString &) { return archive; };
        dlg.ExportClick();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The page and nine different files: of the eleven rows, the second bolt adds nothing and
        // the missing part cannot be packed.
        QCOMPARE(zipEntries(archive).size(), 10);
        // The folder of the chosen archive replaces the old value, without the file name.
        QCOMPARE(zk::ini::IniFile(ini).readString(QStringLiteral("ExportAsm"), QStringLiteral("DestPath")),
                 out.filePath(QStringLiteral("neu")));
        // Neither the cancelled nor the successful export may show a message.
        QVERIFY(dialogs.calls().isEmpty());
    }

private:
    // A member, so that the test home lasts from initTestCase through all the tests.
    std::unique_ptr<zk::test::TestHome> m_home;
};

QTEST_MAIN(tst_AssemblyExport)
#include "tst_assemblyexport.moc"
