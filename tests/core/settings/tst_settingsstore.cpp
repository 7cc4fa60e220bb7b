// The settings store on its own, without any widget: every kind of key read
// and written back, keys it does not own kept, unchanged saves byte for byte,
// changed values written, passwords sealed, the tables written at once.
#include "core/settings/Secrets.h"
#include "core/settings/SettingsStore.h"

#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <platform/fs/PathMap.h>
#include <platform/ini/IniFile.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QtTest>

namespace {

// Splitting at '\n' leaves the '\r' on each line and adds an empty last entry after a final line
// break: "a\r\nb\r\n" gives "a\r", "b\r" and "". That does no harm as long as both files compared
// go through here.
QList<QByteArray> linesOf(const QByteArray &file)
{
    return file.split('\n');
}

} // namespace

// Most cases follow one pattern: write or save through one store, then look at the file itself or
// at a second store from Env::open(). The second store shares no memory with the first, so what it
// returns must have come from disk.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private:
    // One test's private world: a home of its own, the folders in it and the path of the ini file.
    // It is a local variable in each test, so every data row starts without a file from the row
    // before.
    struct Env
    {
        zk::test::TestHome home;
        QString userFolder;

        // The folder must exist before a test writes the ini file into it. QSettings::setPath()
        // works only for QSettings objects created afterwards, so it belongs here, ahead of any
        // registry copy. The path map is shared by the process and is emptied so that no drive
        // from another case is still mapped.
        Env()
        {
            userFolder = home.dataHome() + QStringLiteral("/Zalkor/");
            QDir().mkpath(userFolder);
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.configHome());
            zk::fs::pathMap().clear();
        }
        ~Env() { zk::fs::pathMap().clear(); }
        // userFolder already ends in a slash, so the file name is simply appended.
        QString iniPath() const { return userFolder + QStringLiteral("Zalkor.ini"); }
        // All three folders end in a slash and lie inside the test home. The build number 77 is
        // the value the tests later look for as storedBuild and under the key "Built".
        SettingsLocation location() const
        {
            SettingsLocation where;
            where.userFolder = userFolder;
            where.commonFolder = home.dataDirs() + QStringLiteral("/Zalkor/");
            where.programFolder = home.path() + QStringLiteral("/bin/");
            where.buildNumber = QStringLiteral("77");
            return where;
        }
        // Calls load() but not finishLoad(): whether and when the load is finished is part of what
        // the tests vary.
        std::unique_ptr<SettingsStore> open() const
        {
            auto store = std::make_unique<SettingsStore>(location());
            store->load();
            return store;
        }
    };

private slots:
    void keysAreReadAsTheDialogShowsThem_data();
    void keysAreReadAsTheDialogShowsThem();
    void everyKindRoundTrips();
    void keysItDoesNotOwnStay();
    void changedValueIsWritten_data();
    void changedValueIsWritten();
    void passwordsAreSealed();
    void erpKeysStayUntilRead();
    void tablesAreWrittenAtOnce();
    void unreadableFileIsNeverWritten();
    void saveBeforeTheLoadIsFinished();
};

// Each row gives one line for the section [Configuration], the member it should end up in and the
// text expected there. The home does not exist yet when the rows are built, so "@ROOT@" stands in
// for its path and is replaced in the test.
void TestSettingsStore::keysAreReadAsTheDialogShowsThem_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("expected");

    // The text has 17 characters; the first 12 are kept and put in upper case.
    QTest::newRow("database user upper case, 12 characters")
        << QByteArray("DatenbankUser=konstrukteur-eins") << "databaseUser" << "KONSTRUKTEUR";
    // Numbers outside the range are moved to the nearest limit: 99999999 becomes 1000000 here, and
    // 3 becomes 500 in the next row. Text that is no number gives 3000 for the SQL timeout
    // instead.
    QTest::newRow("number above the field's range") << QByteArray("ChatZeilen=99999999") << "chatLines" << "1000000";
    QTest::newRow("number below the field's range") << QByteArray("InfoInterval=3") << "infoInterval" << "500";
    QTest::newRow("number that is none") << QByteArray("SQLTimOut=drei") << "sqlTimeout" << "3000";
    QTest::newRow("folder gets its slash") << QByteArray("MaskenPfad=/daten/masken") << "maskFolder" << "/daten/masken/";
    // The drive T: is mapped to the folder "t" in the home, the backslashes become slashes and the
    // closing slash is added.
    QTest::newRow("mapped Windows folder") << QByteArray("DatenbankPfad=T:\\Zalkor\\DB") << "databaseFolder"
                                           << "@ROOT@/t/Zalkor/DB/";
    QTest::newRow("switch off") << QByteArray("DBConnect=0") << "localDatabase" << "0";
    // The file has no user name here, so the database user fills it, already in upper case.
    QTest::newRow("name defaults to the user") << QByteArray("DatenbankUser=meier") << "userName" << "MEIER";
    // The program folder in Env::location() is "bin/" in the home, which is why the fonts are
    // expected below it.
    QTest::newRow("missing font folder: the program's") << QByteArray("AutocadSHX=") << "autoCadShx"
                                                         << "@ROOT@/bin/Fonts/";
    QTest::newRow("extension upper case") << QByteArray("CadExt=.ipt") << "cadExtension" << ".IPT";
}

void TestSettingsStore::keysAreReadAsTheDialogShowsThem()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, member);
    QFETCH(QString, expected);
    Env env;
    QDir().mkpath(env.home.path() + QStringLiteral("/t"));
    // The mapping of T: stands in the file for all rows, though only the one with the Windows
    // folder uses it.
    zk::test::writeFile(env.iniPath(), "[PathMap]\r\nT:=" + QFile::encodeName(env.home.path()) + "/t\r\n[Configuration]\r\n" + line
                                  + "\r\n");
    const Settings s = env.open()->settings();
    // Turns each member into text so that a single column of strings can check folders, numbers
    // and switches alike. A new row with another member needs an entry here too.
    const QMap<QString, QString> values = {
        {"databaseUser", s.databaseUser},
        {"chatLines", QString::number(s.chatLines)},
        {"infoInterval", QString::number(s.infoInterval)},
        {"sqlTimeout", QString::number(s.sqlTimeout)},
        {"maskFolder", s.maskFolder},
        {"databaseFolder", s.databaseFolder},
        {"localDatabase", s.localDatabase ? "1" : "0"},
        {"userName", s.userName},
        {"autoCadShx", s.autoCadShx},
        {"cadExtension", s.cadExtension},
    };
    // Without this check a member missing from the map would read as an empty string, and the
    // failure would look like a wrong value.
    QVERIFY(values.contains(member));
    QCOMPARE(values.value(member), QString(expected).replace(QStringLiteral("@ROOT@"), env.home.path()));
}

// Sets values unlike the defaults, saves them and compares the settings of a second store, first
// group by group and then as a whole. The group checks tell where a difference lies; the last one
// catches members that no group check covers.
void TestSettingsStore::everyKindRoundTrips()
{
    Env env;
    auto store = env.open();
    // The load is finished and the ERP keys are read before anything is edited.
    // erpKeysStayUntilRead() shows that ERP values saved without readErp() do not reach the file.
    QVERIFY(store->finishLoad());
    (void)store->readErp();

    // A value unlike the defaults in every group and every kind of key.
    Settings s = store->settings();
    s.maskFolder = env.home.path() + QStringLiteral("/masken/");
    // A folder that was emptied must come back empty, neither replaced by a default nor turned
    // into a lone slash.
    s.reportsFolder = QString();
    s.barStyle = 5;
    s.largeIcons = true;
    s.skinItem = 2;
    s.fieldColor = 0x123456;
    s.ncModule = false;
    // With the module on, the second store must have the ERP values after load() alone; with it
    // off they would stay empty until readErp().
    s.erpModule = true;
    s.chatLines = 17;
    // Upper case and shorter than 12 characters, so reading it back changes nothing.
    s.databaseUser = QStringLiteral("KONSTR1");
    s.databaseFolder = env.home.path() + QStringLiteral("/db/");
    s.localDatabase = false;
    s.serverProtocol = 2;
    s.serverName = QStringLiteral("db.example:5433");
    s.alias = QStringLiteral("teile");
    s.login = QStringLiteral("konstrukteur");
    s.loginPassword = QStringLiteral("s3cr3t!");
    // The umlauts check that the encoding is the same on writing and reading.
    s.userName = QStringLiteral("Jürgen Müller");
    s.userEmail = QStringLiteral("jm@example.com");
    s.saveSearch = false;
    s.cadExtension = QStringLiteral(".IPT");
    s.programDialogInterval = 500;
    s.autoVue = env.home.path() + QStringLiteral("/av/autovue");
    s.truTops.layer = QStringLiteral("KONTUR");
    s.truTops.lengthWidth = true;
    s.boost.sqlServer = QStringLiteral("BOOST2");
    s.boost.partsImportFolder = env.home.path() + QStringLiteral("/import/");
    s.boost.useDatabase = false;
    s.boost.sqlUser = QStringLiteral("boostleser");
    // A semicolon starts a comment in an ini file, so the password must come back whole.
    s.boost.sqlPassword = QStringLiteral("boost;geheim");
    s.wicam.archive = QStringLiteral("12 Blech");
    s.wicam.archiveNumber = 12;
    s.wicam.partMachine = 0;
    s.serial.port = true;
    s.serial.baudRate = 6;
    s.serial.ctsState = false;
    s.serial.folder = env.home.path() + QStringLiteral("/cnc/");
    s.inventor.keyField = QStringLiteral("NUMMER");
    s.inventor.op3 = true;
    s.inventor.exportDwgIni = env.home.path() + QStringLiteral("/export.ini");
    s.inventor.stlUnit = QStringLiteral("Zoll");
    s.inventor.indexHint = QStringLiteral("Geändert");
    s.erp.user = QStringLiteral("erpuser");
    s.erp.password = QStringLiteral("erp-geheim");
    s.erp.database = QStringLiteral("ERPDB");
    s.erp.folder = env.home.path() + QStringLiteral("/erp/");
    s.erp.active = true;
    // Number, order and check marks of the list all change: the fourth entry goes, the first moves
    // to index 5 and the new second one is switched off. move(0, 5) needs at least six entries
    // left after the removal.
    s.extPrograms.removeAt(3);
    s.extPrograms.move(0, 5);
    s.extPrograms[1].active = false;
    QVERIFY(store->save(s));
    // A save also updates the settings the store holds in memory, not just the file.
    QCOMPARE(store->settings().databaseUser, QStringLiteral("KONSTR1"));

    Settings again = env.open()->settings();
    // Only what the file holds comes back; the build is the one just written.
    QCOMPARE(again.storedBuild, QStringLiteral("77"));
    // s still carries the build from before the save, while the file now says 77. Copying it over
    // takes this one expected difference out of the final comparison.
    again.storedBuild = s.storedBuild;
    QCOMPARE(again.reportsFolder, QString());
    QCOMPARE(again.erp, s.erp);
    QCOMPARE(again.inventor, s.inventor);
    QCOMPARE(again.serial, s.serial);
    QCOMPARE(again.wicam, s.wicam);
    QCOMPARE(again.boost, s.boost);
    QCOMPARE(again.truTops, s.truTops);
    QCOMPARE(again.extPrograms.size(), s.extPrograms.size());
    // The sizes were compared first, so at(i) stays in range for both lists. The message names the
    // extension that differs.
    for (int i = 0; i < s.extPrograms.size(); ++i)
        QVERIFY2(again.extPrograms.at(i) == s.extPrograms.at(i), qPrintable(s.extPrograms.at(i).extension));
    QVERIFY(again == s);
}

void TestSettingsStore::keysItDoesNotOwnStay()
{
    Env env;
    // Holds what the store has no member for: comments, a foreign key and a foreign section,
    // together with a key surrounded by blanks.
    const QByteArray original =
        "; von Hand gepflegt\r\n"
        "[Configuration]\r\n"
        "DatenbankUser=MEIER\r\n"
        "LetzteAenderung=von Hand\r\n"
        "  ChatZeilen = 250 \r\n"
        "\r\n"
        "[SuchDlg]\r\n"
        "Case=1\r\n"
        "[Eigenes]\r\n"
        "a=b ; c\r\n"
        "; Ende\r\n";
    zk::test::writeFile(env.iniPath(), original);
    auto store = env.open();
    QVERIFY(store->finishLoad());
    // This first save may add the store's own keys, so the file is compared in pieces below and
    // not with the original as a whole.
    QVERIFY(store->save(store->settings()));
    const QByteArray saved = zk::test::readFile(env.iniPath());
    QVERIFY(saved.startsWith("; von Hand gepflegt\r\n[Configuration]\r\n"));
    // Each piece starts with the line break before it, so it matches from the start of a line. The
    // second one runs from [SuchDlg] to the closing comment, which shows that nothing was inserted
    // in between.
    for (const QByteArray &line : {QByteArray("\r\nLetzteAenderung=von Hand\r\n"),
                                   QByteArray("\r\n[SuchDlg]\r\nCase=1\r\n[Eigenes]\r\na=b ; c\r\n; Ende\r\n"),
                                   QByteArray("\r\nDatenbankUser=MEIER\r\n")})
        QVERIFY2(saved.contains(line), line.constData());
    // The blanks around the key and the value do not count when the number is read.
    QCOMPARE(store->settings().chatLines, 250);

    // Saving the same value again, from this store or a new one, changes no byte.
    QVERIFY(store->save(store->settings()));
    // The measure is the file after the first save, which already holds the keys that save added.
    QCOMPARE(zk::test::readFile(env.iniPath()), saved);
    // A new store knows only the file, so this also shows that reading and writing back alters no
    // value.
    auto fresh = env.open();
    QVERIFY(fresh->finishLoad());
    QVERIFY(fresh->save(fresh->settings()));
    QCOMPARE(zk::test::readFile(env.iniPath()), saved);
}

// Each row names the member to change and the exact line the file must hold afterwards, so it also
// pins down the key name and the way the value is written.
void TestSettingsStore::changedValueIsWritten_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("text") << "userEmail" << QByteArray("UserEMail=neu@example.com");
    QTest::newRow("number") << "chatLines" << QByteArray("ChatZeilen=42");
    QTest::newRow("switch") << "fastDwg" << QByteArray("FastDWG=1");
    // Colours are written as decimal numbers.
    QTest::newRow("colour") << "gridEvenColor" << QByteArray("GridEvenColor=255");
    QTest::newRow("section Inventor") << "layerContour" << QByteArray("LayerKont=Aussen");
    QTest::newRow("section DWG") << "dwgWriteCommand" << QByteArray("DWGSchreiben=/opt/oda/dxf2dwg %1 %2");
    // Moving the second entry to the front puts .DXF at index 0 and the former first entry at
    // index 1.
    QTest::newRow("list order") << "extOrder" << QByteArray("Ext-0=.DXF");
    QTest::newRow("list check") << "extCheck" << QByteArray("On-0=0");
}

void TestSettingsStore::changedValueIsWritten()
{
    QFETCH(QString, member);
    QFETCH(QByteArray, line);
    Env env;
    auto store = env.open();
    QVERIFY(store->finishLoad());
    // Brings all keys into the file first. Otherwise the second save could add lines, and the
    // comparison line by line would no longer fit.
    QVERIFY(store->save(store->settings()));
    const QByteArray before = zk::test::readFile(env.iniPath());

    // A row whose member has no branch here leaves s unchanged and fails further down, because its
    // line cannot be both missing before and present after.
    Settings s = store->settings();
    if (member == QLatin1String("userEmail"))
        s.userEmail = QStringLiteral("neu@example.com");
    else if (member == QLatin1String("chatLines"))
        s.chatLines = 42;
    else if (member == QLatin1String("fastDwg"))
        s.fastDwg = true;
    else if (member == QLatin1String("gridEvenColor"))
        s.gridEvenColor = 255;
    else if (member == QLatin1String("dwgWriteCommand"))
        s.dwgWriteCommand = QStringLiteral("/opt/oda/dxf2dwg %1 %2");
    else if (member == QLatin1String("layerContour"))
        s.inventor.layerContour = QStringLiteral("Aussen");
    else if (member == QLatin1String("extOrder"))
        s.extPrograms.move(1, 0);
    else if (member == QLatin1String("extCheck"))
        s.extPrograms[0].active = false;
    QVERIFY(store->save(s));
    const QByteArray after = zk::test::readFile(env.iniPath());

    // The line breaks on both sides demand the whole line: "ChatZeilen=42" is not found in
    // "ChatZeilen=420".
    QVERIFY2(after.contains("\r\n" + line + "\r\n"), after.constData());
    QVERIFY(!before.contains("\r\n" + line + "\r\n"));
    // Nothing but the changed lines moved: same number of lines, one or two differ.
    const QList<QByteArray> a = linesOf(before), b = linesOf(after);
    // Equal length is needed before the loop, which reads both lists with one index.
    QCOMPARE(a.size(), b.size());
    int differing = 0;
    for (int i = 0; i < a.size(); ++i)
        differing += a.at(i) != b.at(i) ? 1 : 0;
    // A single value changes one line. Swapping two extensions changes two, Ext-0 and Ext-1.
    QVERIFY2(differing >= 1 && differing <= 2, qPrintable(QString::number(differing)));
    QVERIFY(env.open()->settings() == s);
}

// Follows three passwords from clear text through the first write-back, an unchanged save, a
// changed password and finally a foreign key. Each password contains "geheim", so one search for
// that word finds any of them left in clear.
void TestSettingsStore::passwordsAreSealed()
{
    Env env;
    zk::test::writeFile(env.iniPath(), "[Configuration]\r\nUserpasswort=geheim\r\nQuorPw=erp-geheim\r\nQuorCom=0\r\n"
                                       "TCBoostSQLPassword=boost-geheim\r\n");
    auto store = env.open();
    // Passwords still in clear are accepted on reading; load() gives them out before anything has
    // been sealed.
    QCOMPARE(store->settings().loginPassword, QStringLiteral("geheim"));
    QCOMPARE(store->settings().boost.sqlPassword, QStringLiteral("boost-geheim"));
    // Finishing the load writes the file back, and that is the moment the clear passwords are
    // replaced.
    QVERIFY(store->finishLoad());

    // The first write-back seals both, the ERP one although its module is off.
    const QByteArray file = zk::test::readFile(env.iniPath());
    QVERIFY(!file.contains("geheim"));
    // IniFile returns the text as stored, while the store would return the opened password.
    zk::ini::IniFile ini(env.iniPath());
    const QString sealed = ini.readString(QStringLiteral("Configuration"), SettingsStore::LoginPasswordKey);
    QVERIFY(Secrets::isProtected(sealed));
    // value_or() turns a value that does not open into a failed comparison instead of access to an
    // empty optional.
    QCOMPARE(Secrets::reveal(sealed, SettingsStore::LoginPasswordKey).value_or(QString()), QStringLiteral("geheim"));
    QCOMPARE(Secrets::reveal(ini.readString(QStringLiteral("Configuration"), SettingsStore::ErpPasswordKey),
                             SettingsStore::ErpPasswordKey)
                 .value_or(QString()),
             QStringLiteral("erp-geheim"));
    QCOMPARE(Secrets::reveal(ini.readString(QStringLiteral("Configuration"), SettingsStore::BoostPasswordKey),
                             SettingsStore::BoostPasswordKey)
                 .value_or(QString()),
             QStringLiteral("boost-geheim"));
    // Bound to its key: the same bytes do not open under the other one.
    QVERIFY(!Secrets::reveal(sealed, SettingsStore::ErpPasswordKey));

    // Unchanged: the same sealed bytes; the registry copy is sealed for its own key.
    QVERIFY(store->save(store->settings()));
    QCOMPARE(zk::ini::IniFile(env.iniPath()).readString(QStringLiteral("Configuration"), SettingsStore::LoginPasswordKey),
             sealed);
    QVERIFY(store->writeRegistryCopy(store->settings()));
    // On Unix the native format is a file below the path Env has set, so the search through the
    // home further down covers this copy as well.
    QSettings reg(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Ostrand"), QStringLiteral("Zalkor"));
    const QString copy = reg.value(QStringLiteral("LoginPass")).toString();
    QVERIFY(Secrets::isProtected(copy));
    QCOMPARE(Secrets::reveal(copy, QStringLiteral("LoginPass")).value_or(QString()), QStringLiteral("geheim"));

    // Changed: sealed anew, readable by a new store, in clear nowhere.
    Settings s = store->settings();
    // The new password contains "geheim" too, so the search below looks for the old and the new
    // one at once.
    s.loginPassword = QStringLiteral("neues-geheim");
    QVERIFY(store->save(s));
    const QString resealed =
        zk::ini::IniFile(env.iniPath()).readString(QStringLiteral("Configuration"), SettingsStore::LoginPasswordKey);
    QVERIFY(Secrets::isProtected(resealed));
    QVERIFY(resealed != sealed);
    QCOMPARE(env.open()->settings().loginPassword, QStringLiteral("neues-geheim"));
    // Renews the registry copy before the search, so that it is checked with the new password.
    QVERIFY(store->writeRegistryCopy(store->settings()));
    // Goes through every file in the home, whichever code wrote it. Without QDir::Hidden, files
    // and folders starting with a dot would be left out.
    QDirIterator it(env.home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray bytes = zk::test::readFile(it.next());
        QVERIFY2(!bytes.contains("geheim"), qPrintable(it.filePath()));
    }

    // Another user's key: the value cannot be opened and stays as it is.
    Secrets::setKeyFilePath(env.home.path() + QStringLiteral("/other.key"));
    // With the other key the password is shown as empty. Saving that empty value must not
    // overwrite the sealed text, or the owner of the right key would lose the password.
    auto foreign = env.open();
    QVERIFY(foreign->settings().loginPassword.isEmpty());
    QVERIFY(foreign->save(foreign->settings()));
    // The key path is shared by the process, so the override ends here and does not reach the next
    // test.
    Secrets::setKeyFilePath(QString());
    QCOMPARE(zk::ini::IniFile(env.iniPath()).readString(QStringLiteral("Configuration"), SettingsStore::LoginPasswordKey),
             resealed);
}

// While the ERP module is off, its keys stay in the file and are not shown in the settings. Only
// after readErp() and with the module switched on does a save write them.
void TestSettingsStore::erpKeysStayUntilRead()
{
    Env env;
    // With the C++ escapes resolved, the folder in the file is \\ERP\test.
    zk::test::writeFile(env.iniPath(), "[Configuration]\r\nQuorCom=0\r\nQuorUser=erpuser\r\nQuorPfad=\\\\ERP\\test\r\n");
    auto store = env.open();
    QVERIFY(store->settings().erp.user.isEmpty());
    Settings s = store->settings();
    // Set without a call to readErp(), so the save below must not carry it into the file.
    s.erp.user = QStringLiteral("jemand");
    QVERIFY(store->save(s));
    QByteArray file = zk::test::readFile(env.iniPath());
    // Both lines are checked as one piece: values and order are untouched, and the backslashes are
    // not converted.
    QVERIFY(file.contains("\r\nQuorUser=erpuser\r\nQuorPfad=\\\\ERP\\test\r\n"));
    // The module's own switch is written all the same, under "QuorModul", although the file came
    // with "QuorCom".
    QVERIFY(file.contains("\r\nQuorModul=0\r\n"));

    // Switched on: the file's keys, written from then on.
    const Settings::Erp erp = store->readErp();
    QCOMPARE(erp.user, QStringLiteral("erpuser"));
    s = store->settings();
    s.erpModule = true;
    // readErp() returns the group and the test puts it into the settings itself. Without this step
    // the save would take the ERP values from s, not the ones just read from the file.
    s.erp = erp;
    s.erp.system = QStringLiteral("PROD2");
    QVERIFY(store->save(s));
    file = zk::test::readFile(env.iniPath());
    QVERIFY(file.contains("\r\nQuorSys=PROD2\r\n"));
    QVERIFY(file.contains("\r\nQuorUser=erpuser\r\n"));
    QCOMPARE(env.open()->settings().erp.system, QStringLiteral("PROD2"));
}

// The save and remove calls for the tables write the file themselves, with no save() after them.
// Each takes the complete new list along with the one entry concerned, so an entry is dropped by
// leaving it out of the list.
void TestSettingsStore::tablesAreWrittenAtOnce()
{
    Env env;
    auto store = env.open();
    QVERIFY(store->finishLoad());
    // Without any file the list starts with the built-in extensions.
    QCOMPARE(store->settings().extPrograms.size(), SeededExtensions.size());

    // An external program: its section and the list.
    PExtList entry;
    // The path contains a blank and is therefore quoted; the quotes must come back with it.
    entry.PrgFile = QStringLiteral("\"/opt/cad prog/cad\" %FILE");
    entry.PrgDDEESC = false;
    entry.PrgShow = 3;
    QList<SettingsStore::ExtListItem> list = {{QStringLiteral(".DWG"), true}, {QStringLiteral(".STEP"), false}};
    QVERIFY(store->saveExtProgram(list, QStringLiteral(".STEP"), entry));
    QCOMPARE(store->settings().extPrograms.size(), 2);
    // The lookup ignores case: ".step" finds the entry saved as ".STEP".
    QCOMPARE(*store->settings().extEntry(QStringLiteral(".step")), entry);
    QCOMPARE(env.open()->settings().extPrograms, store->settings().extPrograms);
    zk::ini::IniFile ini(env.iniPath());
    // "MaxExt" holds the highest index, not the number of entries, so a list of two gives 1.
    QCOMPARE(ini.readString(QStringLiteral("PrgExt"), QStringLiteral("MaxExt")), QStringLiteral("1"));
    // The new list is shorter than the built-in one, so keys beyond its last index must be gone
    // from the file.
    QVERIFY(!ini.valueExists(QStringLiteral("PrgExt"), QStringLiteral("Ext-2")));
    QVERIFY(!ini.valueExists(QStringLiteral("PrgExt"), QStringLiteral("On-43")));
    QVERIFY(store->removeExtProgram({{QStringLiteral(".DWG"), true}}, QStringLiteral(".STEP")));
    // Read through a new IniFile, because ini still holds the file as it was before the removal.
    QVERIFY(!zk::ini::IniFile(env.iniPath()).sectionExists(QStringLiteral(".STEP")));

    // NC machines: the list, the machine's section, and a name of the
    // program's own sections only leaves the list.
    QVERIFY(store->save(store->settings())); // the file has its section [Inventor] now
    NcMachine m;
    m.program = QStringLiteral("/opt/nc/edit");
    m.ncFolder = env.home.path() + QStringLiteral("/nc/");
    m.autoFolder = false;
    m.show = 3;
    // "Inventor" is listed as a machine and is at the same time one of the program's own sections,
    // which sets up the removal below.
    QVERIFY(store->saveNcMachine({QStringLiteral("Laser"), QStringLiteral("Inventor")}, QStringLiteral("Laser"), m));
    QCOMPARE(store->ncMachineAt(0), std::make_pair(QStringLiteral("Laser"), m));
    QCOMPARE(env.open()->settings().ncMachines, (QStringList{QStringLiteral("Laser"), QStringLiteral("Inventor")}));
    // Takes "Inventor" off the list; its section must survive. For "Laser" in the next call the
    // section goes too.
    QVERIFY(store->removeNcMachine({QStringLiteral("Laser")}, QStringLiteral("Inventor")));
    QVERIFY(store->removeNcMachine({}, QStringLiteral("Laser")));
    // Loads the file again, since ini does not follow what the store writes.
    ini.load(env.iniPath());
    QVERIFY(!ini.sectionExists(QStringLiteral("Laser")));
    QVERIFY(ini.sectionExists(QStringLiteral("Inventor")));
    // The highest index of an empty list is -1.
    QCOMPARE(ini.readString(QStringLiteral("PrgMasch"), QStringLiteral("MaxMasch")), QStringLiteral("-1"));

    // TruTops machines: the listed name points at the section by its key "TCMasch".
    TruTopsMachine t;
    t.name = QStringLiteral("TC5000");
    t.gmtDir = env.home.path() + QStringLiteral("/gmt/");
    QVERIFY(store->saveTruTopsMachine({QStringLiteral("TC5000")}, QStringLiteral("TC5000"), t));
    QCOMPARE(store->truTopsMachineNameAt(0), QStringLiteral("TC5000"));
    QCOMPARE(store->truTopsMachine(QStringLiteral("TC5000")), t);
    QVERIFY(store->removeTruTopsMachine({}, QStringLiteral("TC5000")));
    // An index with no machine behind it gives an empty name.
    QVERIFY(store->truTopsMachineNameAt(0).isEmpty());
}

void TestSettingsStore::unreadableFileIsNeverWritten()
{
    // A folder where the file should be cannot be read, also by root.
    Env env;
    // mkpath() creates a folder under the very name of the ini file.
    QVERIFY(QDir().mkpath(env.iniPath()));
    // The file inside shows later that the folder was neither replaced nor emptied.
    zk::test::writeFile(env.iniPath() + QStringLiteral("/inhalt"), "bleibt");
    auto store = env.open();
    QVERIFY(!store->loadError().isEmpty());
    // Despite the error the store offers usable defaults, here the database folder below the user
    // folder.
    QCOMPARE(store->settings().databaseFolder, env.userFolder + QStringLiteral("DB/"));
    QString error;
    // finishLoad() is where the file would be written back, so it has to refuse after a failed
    // load.
    QVERIFY(!store->finishLoad(&error));
    // The message names the file, in the spelling of the platform.
    QVERIFY(error.contains(QDir::toNativeSeparators(env.iniPath())));
    QVERIFY(QFileInfo(env.iniPath()).isDir());
    QCOMPARE(zk::test::readFile(env.iniPath() + QStringLiteral("/inhalt")), QByteArray("bleibt"));
}

void TestSettingsStore::saveBeforeTheLoadIsFinished()
{
    // The main window reads the store at its start; the dialog finishes the
    // load later. A save in between must survive that finish.
    Env env;
    zk::test::writeFile(env.iniPath(), "[Configuration]\r\nUserpasswort=geheim\r\n");
    auto store = env.open();
    Settings s = store->settings();
    s.userEmail = QStringLiteral("zwischen@example.com");
    // Saved while only load() has run; finishLoad() follows in the next line and writes as well.
    QVERIFY(store->save(s));
    QVERIFY(store->finishLoad());
    zk::ini::IniFile ini(env.iniPath());
    // Had the finish written back the state from load(), the address saved in between would be
    // gone.
    QCOMPARE(ini.readString(QStringLiteral("Configuration"), QStringLiteral("UserEMail")), s.userEmail);
    QCOMPARE(ini.readString(QStringLiteral("Configuration"), QStringLiteral("Built")), QStringLiteral("77"));
    // Cutting in with a save must not keep the finish from completing the file: the list of
    // extensions is there, and the password is sealed as usual.
    QVERIFY(ini.valueExists(QStringLiteral("PrgExt"), QStringLiteral("MaxExt")));
    QVERIFY(!zk::test::readFile(env.iniPath()).contains("geheim"));
}

// The store is tested without widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestSettingsStore)

#include "tst_settingsstore.moc"
