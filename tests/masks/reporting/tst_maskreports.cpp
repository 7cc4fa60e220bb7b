// The report and e-mail commands of the mask buttons: a report found in the
// reports folder and exported with the mask's variables (quoted texts), an
// export format that is not offered, missing reports, a condition the
// database refuses, and the e-mail after the export with the fresh file
// attached. On SQLite and PostgreSQL.

#include "masks/data/MaskDataSet.h"
#include "masks/reporting/MaskReports.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QFile>
#include <QTest>

using namespace zk::test;

namespace {

// The title prints two variables and the data band prints the Artikelnummer of each record, so the
// exported text shows both the variables used and the records selected. The &#34; entities are the
// quotes around the field name.
const char *kReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.9.3">
  <Datasets><item DataSet="frxDBDataset1" DataSetName="DB"/></Datasets>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="ReportTitle1" Height="30" Left="0" Top="18" Width="718">
      <TfrxMemoView Name="Title" Left="0" Top="0" Width="700" Height="20" Font.Height="-13" Font.Name="Arial" Text="Liste [Tabelle] von [Benutzername]"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Height="20" Left="0" Top="60" Width="718" DataSet="frxDBDataset1" DataSetName="DB" RowCount="0">
      <TfrxMemoView Name="Nr" Left="0" Top="0" Width="200" Height="18" DataSet="frxDBDataset1" DataSetName="DB" Font.Height="-13" Font.Name="Arial" Text="[DB.&#34;Artikelnummer&#34;]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
)";

// One test's folders, database, connection and open mask. Members are destroyed in reverse order,
// so the host goes before the connection whose raw pointer it was given, and the connection before
// the database. The destructor body closes the mask ahead of all of them.
struct ReportScene
{
    explicit ReportScene(const QString &engine)
        : db(engine)
    {
    }
    ~ReportScene() { closeMask(mask); }

    // The text in sections is appended behind [DatenBank], so it has to begin with its own section
    // header; otherwise its keys would land in [DatenBank]. False means that the connection, the
    // parts or the mask could not be made, and the test must stop there.
    bool build(const QString &sections)
    {
        c = db.connect();
        if (!c || !createParts(*c, 3))
            return false;
        // Both paths end in a slash because file names are appended to them directly.
        cad = folders.dir.path() + QStringLiteral("/cad/");
        reports = folders.dir.path() + QStringLiteral("/reports/");
        writeText(reports + QStringLiteral("liste.fr3"), QString::fromUtf8(kReport));
        // arg() works on the first literal only, before sections is added, so percent names such
        // as %FILENAME in the sections stay untouched.
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(cad) + sections);
        host = std::make_unique<MaskWindowHost>(c.get(), folders.databaseFolder, folders.userFolder);
        mask = openMask(*host, writePartsMask(folders.maskFolder));
        if (!mask)
            return false;
        return true;
    }

    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    std::unique_ptr<MaskWindowHost> host;
    // A QPointer turns null when the window is deleted elsewhere, so it does not dangle.
    QPointer<TfrmMaske> mask;
    QString cad;
    QString reports;
};

} // namespace

class TestMaskReports : public QObject
{
    Q_OBJECT

private slots:
    void report_data();
    void report();
    void refusedCondition_data() { addEngineRows(); }
    void refusedCondition();
    void mailAfterExport_data() { addEngineRows(); }
    void mailAfterExport();
};

void TestMaskReports::report_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("file");     // the export expected in the record folder; empty: none
    QTest::addColumn<QStringList>("texts"); // messages
    engineRows([](const QString &e) {
        // addRow() returns a reference, which the lambda's deduced return type would turn into a
        // copy; the pointer keeps the real row. In the rows, %FILENAME becomes A-1, so
        // "%FILENAME.html" gives "A-1.html". The csv row expects neither a file nor a message,
        // while the two rows without a usable report expect a message and no file.
        auto row = [&](const char *name) { return &QTest::addRow("%s: %s", qPrintable(e), name); };
        *row("html from the reports folder") << e << "Report=liste.fr3\nExport=html\nDatei=%FILENAME.html\n"
                                             << "A-1.html" << QStringList();
        *row("pdf in lower case") << e << "Report=liste.fr3\nExport=pdf\nDatei=%FILENAME.pdf\n" << "A-1.pdf"
                                  << QStringList();
        *row("csv is no report export") << e << "Report=liste.fr3\nExport=CSV\nDatei=%FILENAME.csv\n" << ""
                                        << QStringList();
        *row("no report") << e << "Export=PDF\n" << ""
                          << QStringList{"Es wurde kein Report definiert!\nFunktion wird abgebrochen."};
        *row("report not found") << e << "Report=fehlt.fr3\nExport=PDF\n" << ""
                                 << QStringList{"Konnte den Report \"%R/fehlt.fr3\" nicht finden!\nFunktion wird abgebrochen."};
        *row("condition of the report") << e
                                        << "Report=liste.fr3\nExport=html\nDatei=%FILENAME.html\nSQL=Where Artikelnummer <> 'A-2'\n"
                                        << "A-1.html" << QStringList();
    });
}

void TestMaskReports::report()
{
    QFETCH(QString, engine);
    QFETCH(QString, section);
    QFETCH(QString, file);
    QFETCH(QStringList, texts);
    ReportScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    // The name given to runReport() below, "Liste", selects the section [onReportListe].
    QVERIFY(s.build(QStringLiteral("[onReportListe]\n") + section));
    const QString whereBefore = s.mask->queryLine(1);
    // The lambda holds s by reference, so s has to outlive reports; it does, being declared first.
    // The user name contains a quote to test how the variables are quoted.
    zk::masks::MaskReports reports([&s] {
        return zk::masks::MaskReports::Settings{s.reports, QStringLiteral("O'Neil"), QStringLiteral("TESTER"),
                                                QStringLiteral("ON")};
    });
    // The dialogs object must exist before the command runs, so that the messages are collected in
    // it.
    ScriptedDialogs dialogs;
    reports.runReport(*s.mask, QStringLiteral("Liste"));
    QStringList expected;
    // The copy t is changed in place by replace(). QDir drops the trailing slash of the reports
    // path, so "%R/fehlt.fr3" gets a single slash.
    for (QString t : texts)
        expected << t.replace(QLatin1String("%R"), QDir(s.reports).path());
    QCOMPARE(dialogs.texts(), expected);
    // Without an export the path is empty, and so is its file name, which matches the rows with an
    // empty file column.
    QCOMPARE(QFileInfo(reports.lastExport()).fileName(), file);
    if (!file.isEmpty())
        QVERIFY(QFile::exists(s.cad + file));
    if (file.endsWith(QLatin1String(".html"))) {
        const QString html = readText(s.cad + file);
        // The variables are texts: a quote in the user's name stays one.
        QVERIFY2(html.contains(QStringLiteral("Liste Teile von O&#39;Neil")) || html.contains(QStringLiteral("Liste Teile von O'Neil")),
                 qPrintable(html.left(2000)));
        // A-2 is missing exactly in the row with an SQL line. A-3 must be there in both html rows,
        // which shows that the list is not just the mask's current record.
        QCOMPARE(html.contains(QStringLiteral("A-2")), !section.contains(QLatin1String("SQL=")));
        QVERIFY(html.contains(QStringLiteral("A-3")));
    }
    // Afterwards the mask shows its own selection again.
    QCOMPARE(s.mask->queryLine(1), whereBefore);
    // Also after the condition row, whose report covered only A-1 and A-3, the mask has to hold
    // all three records.
    QCOMPARE(s.mask->nxCachedDataSet()->recordCount(), 3);
}

// A condition the database refuses ends the command: the report is not made
// from the mask's own selection, which holds other records.
void TestMaskReports::refusedCondition()
{
    QFETCH(QString, engine);
    ReportScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build(QStringLiteral("[onReportListe]\nReport=liste.fr3\nExport=html\nDatei=%FILENAME.html\n"
                                   "SQL=Where Gibtsnicht = 'A-2'\nSendmail=1\n")));
    const QString whereBefore = s.mask->queryLine(1);
    // Sendmail=1 is set in the section, so an e-mail sent in spite of the refusal would be handed
    // to a program that does not exist.
    qputenv("ZALKOR_MAILER", "/nonexistent/mailer");
    zk::masks::MaskReports reports([&s] { return zk::masks::MaskReports::Settings{s.reports, {}, {}, {}}; });
    ScriptedDialogs dialogs;
    reports.runReport(*s.mask, QStringLiteral("Liste"));
    // The environment belongs to the whole process, so the variable is removed before the checks,
    // any of which may leave the function early.
    qunsetenv("ZALKOR_MAILER");
    const QStringList texts = dialogs.texts();
    QCOMPARE(texts.size(), 1);
    const QString prefix = QStringLiteral("Die Bedingung des Reports \"Where Gibtsnicht = 'A-2'\" konnte nicht "
                                          "ausgeführt werden:\n");
    QVERIFY2(texts.first().startsWith(prefix), qPrintable(texts.first()));
    QVERIFY2(texts.first().endsWith(QLatin1String("\nFunktion wird abgebrochen.")), qPrintable(texts.first()));
    // The database's own reason is part of the text.
    QVERIFY2(texts.first().contains(QLatin1String("gibtsnicht"), Qt::CaseInsensitive), qPrintable(texts.first()));
    QCOMPARE(reports.lastExport(), QString());
    QVERIFY(!QFile::exists(s.cad + QStringLiteral("A-1.html")));
    QCOMPARE(s.mask->queryLine(1), whereBefore);
    QCOMPARE(s.mask->nxCachedDataSet()->recordCount(), 3);
}

void TestMaskReports::mailAfterExport()
{
    QFETCH(QString, engine);
    ReportScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    // The recipients are split at the semicolon, and the quoted one loses its quotes.
    // <Artikelnummer> and %FILENAME both become A-1. Text and Text1 form the body, joined by CR
    // LF; Text2 is missing, so Text3 is not used.
    QVERIFY(s.build(QStringLiteral("[onReportListe]\nReport=liste.fr3\nExport=PDF\nDatei=%FILENAME.pdf\nSendmail=1\n"
                                   "[onEmail]\nEXT=.pdf\n"
                                   "[onEmailListe]\nAN=einkauf@example.com; \"Lager Team <lager@example.com>\"\n"
                                   "CC=<Artikelnummer>@example.com\nBetreff=Liste %FILENAME\nAnhang=%FILE\n"
                                   "Text=Teil <Artikelnummer>\nText1=Gruß\nText3=nie\n")));
    const QString script = s.folders.dir.path() + QStringLiteral("/mailer.sh");
    const QString argsFile = s.folders.dir.path() + QStringLiteral("/mail.txt");
    // The script stands in for the mail program and writes each argument on a line of its own.
    // arg() fills in %1 only; the %s is left for the shell's printf.
    writeText(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(argsFile));
    // The script is started as a program, so its owner needs the right to execute it.
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    qputenv("ZALKOR_MAILER", QFile::encodeName(script));
    zk::masks::MaskReports reports([&s] { return zk::masks::MaskReports::Settings{s.reports, {}, {}, {}}; });
    ScriptedDialogs dialogs;
    reports.runReport(*s.mask, QStringLiteral("Liste"));
    QCOMPARE(dialogs.texts(), QStringList());
    // The mailer is a separate process that may still be running when runReport() returns. The
    // shell creates the file before printf fills it, so the content is compared with retries as
    // well.
    QTRY_VERIFY(QFile::exists(argsFile));
    // The fresh export is attached; recipients, copy, subject and the lines
    // up to the first missing Text key.
    QTRY_COMPARE(readText(argsFile),
                 QStringLiteral("--subject\nListe A-1\n--body\nTeil A-1\r\nGruß\n--attach\n") + s.cad
                     + QStringLiteral("A-1.pdf\n--cc\nA-1@example.com\neinkauf@example.com\nLager Team <lager@example.com>\n"));
    qunsetenv("ZALKOR_MAILER");
}

// The masks are windows, so this test needs a full QApplication.
QTEST_MAIN(TestMaskReports)
#include "tst_maskreports.moc"
