// The program's functions for reports (FindFile, FrFileExists, FrDeleteFile,
// FrExecPrg) and the report variables of a mask.

#include "core/launch/Launch.h"
#include "records/reports/ReportVariables.h"
#include "records/reports/ScriptFunctions.h"
#include "tests/support/scripteddialogs.h"

#include <platform/report/Report.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zk::records;

namespace {

// Creates the file, or empties an existing one, and writes one byte. True means the open and the
// write both worked. QFile makes no folders, so the parent must exist first: "Ordner/drin.txt"
// needs the mkdir of "Ordner" before it. The destructor closes the file on return, so the file is
// complete for the next check.
bool touch(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

QString variable(const zk::report::Report &report, const QString &name)
{
    for (const auto &v : report.variables()) {
        if (v.first == name)
            return v.second;
    }
    return QStringLiteral("<none>");
}

// The text a memo "[expression]" shows in a one-band report.
QString shown(zk::report::Report &report, const QString &expression)
{
    // The expression lands inside an XML attribute, so it is escaped before it is inserted:
    // <MaskenTitel> becomes &lt;MaskenTitel&gt;. A bare < or quote there would break the
    // definition instead of testing the expression.
    const QString xml = QStringLiteral(
        "<TfrxReport><TfrxReportPage Name=\"P\"><TfrxReportTitle Name=\"T\" Height=\"20\">"
        "<TfrxMemoView Name=\"M\" Width=\"700\" Height=\"18\" Text=\"[%1]\"/></TfrxReportTitle></TfrxReportPage>"
        "</TfrxReport>").arg(expression.toHtmlEscaped().replace(QLatin1Char('"'), QLatin1String("&quot;")));
    auto def = zk::report::parseDefinition(xml.toUtf8());
    if (!def)
        return QStringLiteral("<bad definition>");
    // Replaces the layout and nothing else the callers rely on: variables and functions put into
    // the report earlier must still be there, as the tests call this repeatedly on one report.
    report.setDefinition(*def);
    QString error;
    // Failures come back as text, so the QCOMPARE of the caller prints the reason next to the
    // expected value.
    if (report.prepare(&error) != zk::report::Outcome::Done)
        return error;
    // Notices count as a failure even when prepare() ended with Done. They are returned before the
    // memo is looked up, so a problem in the expression can't hide behind an empty memo.
    if (!report.notices().isEmpty())
        return report.notices().join(QLatin1Char('|'));
    for (const auto &it : report.preparedPages().value(0).items) {
        if (it.name == QLatin1String("M"))
            return it.text();
    }
    return QStringLiteral("<none>");
}

} // namespace

// QtTest runs each private slot as a test and, where a slot has a partner ending in _data, once
// per row of it. The tests build their own report or temporary folder, so they don't depend on
// their order. The program starter is the one thing replaced globally.
class tst_ScriptFunctions : public QObject
{
    Q_OBJECT
private slots:
    void variables_data();
    void variables();
    void functionsInReports();
    void findFile();
    void deleteRefusesFoldersAndPatterns_data();
    void deleteRefusesFoldersAndPatterns();
    void deleteRemovesTheFileOnly();
    void splitProgram_data();
    void splitProgram();
    void execPrgStartsAndRefusesRunAs();
};

void tst_ScriptFunctions::variables_data()
{
    // The values of a row are streamed in the order of these columns, and QFETCH asks for them by
    // the same name and type. A new column needs a value in every row.
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<QList<qint64>>("keys");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("sqlzkid");
    QTest::addColumn<QString>("titleExpr");
    // Without a second query line there is no condition, so Filter holds the word 'Leer'. An empty
    // selection still gives the complete text with empty brackets.
    QTest::newRow("one line query, nothing selected")
        << QStringList{QStringLiteral("SELECT * FROM \"Teile\"")} << QList<qint64>{} << QStringLiteral("Teile")
        << QStringLiteral("'Leer'") << QStringLiteral("''") << QStringLiteral("'Where ZKID in ()'")
        << QStringLiteral("'Teile'");
    // The keys stay in the order 7, 3 and are not sorted. Filter takes the second line of the
    // query, not the SELECT line.
    QTest::newRow("search condition, two rows in selection order")
        << QStringList{QStringLiteral("SELECT * FROM \"Teile\""), QStringLiteral("WHERE Menge > 2")}
        << QList<qint64>{7, 3} << QStringLiteral("Teile") << QStringLiteral("'WHERE Menge > 2'")
        << QStringLiteral("'7,3'") << QStringLiteral("'Where ZKID in (7,3)'") << QStringLiteral("'Teile'");
    // A quote inside a value is doubled, since the value is stored as a quoted literal: O'Brien's
    // Teile becomes 'O''Brien''s Teile'. This row is also the one where the title differs from the
    // table name, so it shows which of them MaskenTitel uses.
    QTest::newRow("quotes in title and condition")
        << QStringList{QStringLiteral("SELECT *"), QStringLiteral("WHERE Name = 'A'")} << QList<qint64>{1}
        << QStringLiteral("O'Brien's Teile") << QStringLiteral("'WHERE Name = ''A'''") << QStringLiteral("'1'")
        << QStringLiteral("'Where ZKID in (1)'") << QStringLiteral("'O''Brien''s Teile'");
}

void tst_ScriptFunctions::variables()
{
    QFETCH(QStringList, sql);
    QFETCH(QList<qint64>, keys);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(QString, selected);
    QFETCH(QString, sqlzkid);
    QFETCH(QString, titleExpr);
    zk::report::Report report;
    // Set before the fill, so that its absence afterwards proves that the fill clears the report
    // first.
    report.setVariable(QStringLiteral("Alt"), QStringLiteral("'weg'"));
    // The three user fields get different texts, so a mix-up between Benutzername, Username and
    // Kürzel would show.
    ReportFacts f;
    f.cadFolder = QStringLiteral("/daten/cad/");
    f.table = QStringLiteral("Teile");
    f.maskTitle = title;
    f.userName = QStringLiteral("Anna Groß");
    f.databaseUser = QStringLiteral("ANNA");
    f.shortName = QStringLiteral("AG");
    f.sqlLines = sql;
    f.selectedKeys = keys;
    FillReportSystemVariables(report, f);
    // Old variables are gone; the category comes first, without value.
    QCOMPARE(variable(report, QStringLiteral("Alt")), QStringLiteral("<none>"));
    // The leading blank belongs to the name of the category. A lookup without it finds nothing.
    QCOMPARE(report.variables().first(), qMakePair(QStringLiteral(" Zalkor"), QString()));
    QCOMPARE(variable(report, QStringLiteral("Filter")), filter);
    QCOMPARE(variable(report, QStringLiteral("Selektiert")), selected);
    QCOMPARE(variable(report, QStringLiteral("SQLZKID")), sqlzkid);
    QCOMPARE(variable(report, QStringLiteral("MaskenTitel")), titleExpr);
    QCOMPARE(variable(report, QStringLiteral("Kürzel")), QStringLiteral("'AG'"));
    QCOMPARE(variable(report, QStringLiteral("Benutzername")), QStringLiteral("'Anna Groß'"));
    QCOMPARE(variable(report, QStringLiteral("Username")), QStringLiteral("'ANNA'"));
    QCOMPARE(variable(report, QStringLiteral("CadPfad")), QStringLiteral("'/daten/cad/'"));
    // Every value is a valid expression that gives the text back.
    QCOMPARE(shown(report, QStringLiteral("<MaskenTitel>")), title);
}

void tst_ScriptFunctions::functionsInReports()
{
    QTemporaryDir dir;
    QVERIFY(touch(dir.filePath(QStringLiteral("teil.pdf"))));
    zk::report::Report report;
    // Installed once for all the expressions below. The paths are put between single quotes, so
    // the temporary path must not contain one itself.
    installScriptFunctions(report, nullptr);
    QCOMPARE(shown(report, QStringLiteral("FindFile('%1')").arg(dir.filePath(QStringLiteral("*.pdf")))),
             QStringLiteral("teil.pdf"));
    // IIF turns the result into a word, which shows that the function gives a real truth value
    // usable in a condition.
    QCOMPARE(shown(report, QStringLiteral("IIF(FrFileExists('%1'), 'ja', 'nein')").arg(dir.filePath(QStringLiteral("teil.pdf")))),
             QStringLiteral("ja"));
    // The pattern does match teil.pdf, so False here means a refusal and not a lack of matches.
    // This has to run before the real deletion below, which removes the file.
    QCOMPARE(shown(report, QStringLiteral("FrDeleteFile('%1')").arg(dir.filePath(QStringLiteral("*.pdf")))),
             QStringLiteral("False"));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("teil.pdf"))));
    QCOMPARE(shown(report, QStringLiteral("FrDeleteFile('%1')").arg(dir.filePath(QStringLiteral("teil.pdf")))),
             QStringLiteral("True"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("teil.pdf"))));
    // Nothing matches: FindFile gives no value, and the memo shows nothing.
    QCOMPARE(shown(report, QStringLiteral("FindFile('%1')").arg(dir.filePath(QStringLiteral("*.dwg")))), QString());
}

void tst_ScriptFunctions::findFile()
{
    QTemporaryDir dir;
    QVERIFY(touch(dir.filePath(QStringLiteral("b-2.txt"))));
    QVERIFY(touch(dir.filePath(QStringLiteral("a-1.txt"))));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Ordner.txt")));
    // Three entries match and the order of a folder listing is not fixed, so the check accepts
    // each of them. The narrower patterns below have one match and can be compared exactly.
    const auto found = FindFile(dir.filePath(QStringLiteral("*.txt")));
    QVERIFY(found);
    // A name without folder, one of the matches (folders match too).
    QVERIFY2((QStringList{QStringLiteral("a-1.txt"), QStringLiteral("b-2.txt"), QStringLiteral("Ordner.txt")}.contains(*found)),
             qPrintable(*found));
    QCOMPARE(FindFile(dir.filePath(QStringLiteral("a-?.txt"))), std::optional<QString>(QStringLiteral("a-1.txt")));
    QCOMPARE(FindFile(dir.filePath(QStringLiteral("Ordner.*"))), std::optional<QString>(QStringLiteral("Ordner.txt")));
    QVERIFY(!FindFile(dir.filePath(QStringLiteral("*.dwg"))));
    QVERIFY(!FindFile(QString()));
    // A folder that doesn't exist gives no value, the same as a pattern without matches.
    QVERIFY(!FindFile(dir.filePath(QStringLiteral("fehlt/*.txt"))));
}

void tst_ScriptFunctions::deleteRefusesFoldersAndPatterns_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("folder") << "Ordner";
    QTest::newRow("star") << "*.txt";
    // Matches exactly one file, a-1.txt, and is still refused: a unique match doesn't turn a
    // pattern into a name.
    QTest::newRow("question mark") << "a-?.txt";
    // The file st*r.txt really exists in the test folder, so the star itself is the ground for
    // refusal. Creating it needs a file system that allows a star in names.
    QTest::newRow("literal star in a real name") << "st*r.txt";
    QTest::newRow("missing file") << "fehlt.txt";
    QTest::newRow("empty") << "";
}

void tst_ScriptFunctions::deleteRefusesFoldersAndPatterns()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(touch(dir.filePath(QStringLiteral("a-1.txt"))));
    QVERIFY(touch(dir.filePath(QStringLiteral("st*r.txt"))));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Ordner")));
    QVERIFY(touch(dir.filePath(QStringLiteral("Ordner/drin.txt"))));
    // filePath() with an empty name would give the temporary folder itself and repeat the folder
    // case, so the empty row passes an empty string directly.
    QVERIFY(!FrDeleteFile(name.isEmpty() ? QString() : dir.filePath(name)));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("a-1.txt"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("st*r.txt"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Ordner/drin.txt"))));
}

void tst_ScriptFunctions::deleteRemovesTheFileOnly()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ziel.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    QVERIFY(touch(target));
    QVERIFY(QFile::link(target, link));
    QVERIFY(FrFileExists(link));
    // The link goes, what it points to stays.
    QVERIFY(FrDeleteFile(link));
    // Asks about the link itself. QFile::exists follows links and would also say no for a link
    // left behind with a missing target.
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFile::exists(target));
    QVERIFY(FrDeleteFile(target));
    QVERIFY(!FrFileExists(target));
    QVERIFY(!FrFileExists(dir.path()));
}

void tst_ScriptFunctions::splitProgram_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("parameters");
    // The program ends with its extension, found without regard to case, and the rest becomes the
    // parameters.
    QTest::newRow("exe with parameters") << "/opt/Tools/Konv.EXE /a Datei.dxf" << "/opt/Tools/Konv.EXE" << "/a Datei.dxf";
    QTest::newRow("bat") << "start.bat x" << "start.bat" << "x";
    // The cut comes after lauf.bat although .exe stands earlier, so the whole line is the program
    // and no parameters remain.
    QTest::newRow(".bat before .exe, whatever their place") << "tool.exe lauf.bat" << "tool.exe lauf.bat" << "";
    QTest::newRow("com") << "  alt.com  1 2 " << "alt.com" << "1 2";
    QTest::newRow("no known extension") << "xdg-open datei.pdf" << "" << "";
}

void tst_ScriptFunctions::splitProgram()
{
    QFETCH(QString, command);
    QFETCH(QString, program);
    QFETCH(QString, parameters);
    // The qualified name is needed: inside the class, plain splitProgram means the test slot.
    const ProgramSplit s = zk::records::splitProgram(command);
    QCOMPARE(s.program, program);
    QCOMPARE(s.parameters, parameters);
}

void tst_ScriptFunctions::execPrgStartsAndRefusesRunAs()
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("Werkzeug.exe"));
    QVERIFY(touch(program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct Start
    {
        QString program;
        QStringList arguments;
        QString folder;
    };
    QList<Start> starts;
    // From here FrExecPrg reaches this lambda instead of starting a process. It records each start
    // and reports code 2 for a path that doesn't exist, the same number the last call expects
    // back.
    const ProgramStarter previous = setProgramStarter(
        [&](const QString &p, const QStringList &a, const QString &f, zk::shell::ShowMode) {
            zk::shell::StartResult r;
            if (!QFileInfo::exists(p))
                r.code = 2;
            else
                starts.append({p, a, f});
            return r;
        });
    zk::test::ScriptedDialogs dialogs;
    const int started = FrExecPrg(program + QStringLiteral(" \"zwei Worte\" B"), dir.path(), 1, false);
    QVERIFY(ExecSucceeded(started));
    QCOMPARE(starts.size(), 1);
    // Quotes hold words together and are then dropped: "zwei Worte" B gives two arguments, not
    // three.
    QCOMPARE(starts.first().arguments, (QStringList{QStringLiteral("zwei Worte"), QStringLiteral("B")}));
    QCOMPARE(starts.first().folder, dir.path());

    // "runas" starts nothing and says why.
    const int refused = FrExecPrg(program, dir.path(), 1, true);
    QCOMPARE(refused, 5);
    // The count is still 1 from the first call, so the refused call did not reach the starter.
    QCOMPARE(starts.size(), 1);
    QCOMPARE(dialogs.texts().last(), RunAsRefusedText);

    // A program that is not there: the code and its text with the program.
    const int missing = FrExecPrg(dir.filePath(QStringLiteral("fehlt.exe")), dir.path(), 1, false);
    QCOMPARE(missing, 2);
    QCOMPARE(dialogs.texts().last(), QStringLiteral("Datei wurde nicht gefunden.\n") + dir.filePath(QStringLiteral("fehlt.exe")));
    // The lambda refers to the local list, so the former starter goes back while that list still
    // exists.
    setProgramStarter(previous);
}

QTEST_MAIN(tst_ScriptFunctions)
#include "tst_scriptfunctions.moc"
