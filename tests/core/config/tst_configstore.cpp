// The settings store: first start, an old settings file, passwords, Cancel,
// the registry copy and the defaults taken from the environment.
#include "RecordingHost.h"

#include "core/widgets/ColorBox.h"
#include "core/settingsui/ConfigDlg.h"
#include "core/widgets/RadioGroup.h"
#include "core/widgets/ReorderList.h"
#include "core/settings/Secrets.h"

#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <platform/fs/PathMap.h>
#include <platform/ini/IniFile.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include <sodium.h>

namespace {

// The lines of one section as the file holds them, header included.
QByteArray sectionBlock(const QByteArray &file, const QByteArray &name)
{
    // The search includes the line break before the bracket, so a section is found only when a
    // line precedes its header. The name has to be in the file's own encoding, since the
    // comparison is on raw bytes.
    const QByteArray header = "\r\n[" + name + "]\r\n";
    const qsizetype start = file.indexOf(header);
    if (start < 0)
        return {};
    // The block stops before the line break that leads into the next header, so that break is not
    // part of it. For the last section there is no such header, and mid() with -1 takes everything
    // up to the end of the file.
    const qsizetype end = file.indexOf("\r\n[", start + header.size());
    return file.mid(start, end < 0 ? -1 : end - start);
}

// Every setting-holding control of the dialog by name, as text.
QMap<QString, QString> controlValues(const QWidget *root)
{
    // Keys are object names and values are plain text, so two snapshots can be compared with == or
    // walked key by key. Widgets that match no cast below, such as labels, leave no entry.
    QMap<QString, QString> out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        // Qt names its own helper children this way, for example the line edit inside a spin box
        // ("qt_spinbox_lineedit"). Without the skip they would appear as settings of their own.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        // The first matching cast wins, so the order counts. A ColorBox is asked for before
        // QComboBox and yields a bare colour number, while a plain combo box yields index and
        // text, as in "4|Office".
        if (auto *c = qobject_cast<ColorBox *>(w))
            out[name] = QString::number(c->colorValue());
        else if (auto *c = qobject_cast<QComboBox *>(w))
            out[name] = QString::number(c->currentIndex()) + QLatin1Char('|') + c->currentText();
        else if (auto *s = qobject_cast<QSpinBox *>(w))
            out[name] = QString::number(s->value());
        else if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->isCheckable())
            out[name] = b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        else if (auto *r = qobject_cast<RadioGroup *>(w))
            out[name] = QString::number(r->itemIndex());
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            out[name] = e->text();
        else if (auto *l = qobject_cast<QListWidget *>(w)) {
            // A checked item gets a "+" after its text. Three items with only the middle one
            // unchecked read ".DWG+,.PDF,.TXT+", so order, text and check state all take part in a
            // comparison.
            QStringList items;
            for (int i = 0; i < l->count(); ++i)
                items << l->item(i)->text() + (l->item(i)->checkState() == Qt::Checked ? QStringLiteral("+") : QString());
            out[name] = items.join(QLatin1Char(','));
        }
    }
    return out;
}

} // namespace

// Runs the settings dialog against a throwaway home folder and checks what it shows, what it
// writes to Zalkor.ini and what it tells its host. A test usually builds an Env, prepares files or
// environment variables, and only then calls open(), because the dialog loads its settings while
// it is constructed. Later steps click OK or Cancel and read the file again, or open a second
// dialog on the same folder. Environment variables, the path map, the QSettings path and the key
// file path belong to the whole process, so a test that changes them has to put them back for the
// next one.
class TestConfigStore : public QObject
{
    Q_OBJECT

private:
    // One test's surroundings. Members are destroyed in reverse order, so the dialog goes first,
    // then the host it points to, and the home folder last.
    struct Env
    {
        zk::test::TestHome home;
        RecordingHost host;
        QString userFolder;
        std::unique_ptr<TfrmConfig> dlg;

        Env()
        {
            userFolder = home.dataHome() + QStringLiteral("/Zalkor/");
            QDir().mkpath(userFolder);
            // Redirects the per-user store that stands in for the registry into the test home. It
            // has to happen before a QSettings object is created, since setPath() does not affect
            // existing ones.
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.configHome());
            // The path map is shared by the whole process. Drive letters that an earlier test
            // loaded from its [PathMap] would otherwise still resolve here.
            zk::fs::pathMap().clear();
        }
        ~Env()
        {
            // The dialog is closed before the map is cleared, so it never runs with the mappings
            // it loaded already gone.
            dlg.reset();
            zk::fs::pathMap().clear();
        }
        // Names the file in the standard user folder, even when open() was given another folder.
        QString iniPath() const { return userFolder + QStringLiteral("Zalkor.ini"); }
        // Builds a new dialog, which loads the settings on the way. Pointers from an earlier
        // open() are dead afterwards, so values needed for a comparison must be copied out first.
        TfrmConfig *open(const QString &folder = {})
        {
            // The old dialog is destroyed before the new one is built. Assigning over it instead
            // would leave both alive while the second one loads.
            dlg.reset();
            ConfigContext ctx;
            ctx.userFolder = folder.isEmpty() ? userFolder : folder;
            ctx.commonFolder = home.dataDirs() + QStringLiteral("/Zalkor/");
            ctx.programFolder = home.path() + QStringLiteral("/bin/");
            ctx.buildNumber = QStringLiteral("1234");
            // The dialog gets only a pointer. The host stays in Env across several open() calls,
            // so its records add up over them.
            ctx.host = &host;
            dlg = std::make_unique<TfrmConfig>(ctx);
            return dlg.get();
        }
        // The legacy file as installed: the stored sample with the placeholder "@ROOT@" replaced
        // by this run's home path. Tests also use it as the "before" state in comparisons.
        QByteArray legacyBytes() const
        {
            QByteArray bytes = zk::test::readFile(QStringLiteral(ZALKOR_TEST_DATA "/legacy/Zalkor.ini"));
            bytes.replace("@ROOT@", QFile::encodeName(home.path()));
            return bytes;
        }
        // To be called before open(), otherwise the dialog finds no old file and starts with its
        // first-start defaults.
        void installLegacy() const { zk::test::writeFile(iniPath(), legacyBytes()); }
    };

private slots:
    // Qt Test runs these slots in the order of declaration. A slot ending in _data is not a test
    // itself but supplies the rows for the test of the same name.
    void firstStart_data();
    void firstStart();
    void firstStartFileAndFolders();
    void seededExtensionTable();
    void legacyFileRoundTrip();
    void clearPasswordsAreSealed();
    void exposedKeyAsksForThePasswordsAgain();
    void olderSealedFormOpensAndIsRewritten();
    void cancelRestoresEverything();
    void registryCopy();
    void erpKeysLoadWhenSwitchedOnLater();
    void environmentDefaults_data();
    void environmentDefaults();
    void wicamHomeOnItsDrive();
    void serialOptionsThisSystemCannotUse();
    void skinAndBarStyle();
    void copyIntoStandardUserFolder();
};

void TestConfigStore::firstStart_data()
{
    // Each row names a control and the text controlValues() gives for it when no Zalkor.ini
    // exists. For combo boxes that is index and text together, so a reordered list fails as well
    // as a renamed item.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("expected"); // "@U" stands for the user folder
    QTest::newRow("MaskenPfad") << "ZKMaskenPfad" << "@UMasken/";
    QTest::newRow("ReportsPfad") << "ReportsPfad" << "@UReports/";
    QTest::newRow("DatenbankPfad") << "beDBPfad" << "@UDB/";
    QTest::newRow("BarSyle") << "cbBarStyle" << "4|Office";
    QTest::newRow("ScrollBars") << "cbScrollbars" << "3|Hybrid";
    QTest::newRow("FieldColor") << "cbFeldColor" << "8026859";
    QTest::newRow("GridEvenColor") << "cbGridEvenColor" << "15921906";
    QTest::newRow("InventorSupport") << "cbInventorModul" << "1";
    QTest::newRow("TruTops") << "cbTruTops" << "0";
    QTest::newRow("DBuffer") << "cbDBPartialLoad" << "1";
    QTest::newRow("InfoInterval") << "speInfoInterval" << "2000";
    QTest::newRow("AutoVvCount") << "speAutoCompleteLines" << "300";
    QTest::newRow("TreelistExpand missing gives item 0") << "rgTreelist" << "0";
    QTest::newRow("DBConnect") << "cbDBLocal" << "1";
    // Local and server mode exclude each other: this row expects 0 where the row for cbDBLocal
    // expects 1.
    QTest::newRow("Server opposite") << "cbDBServer" << "0";
    QTest::newRow("ServerTimeOut") << "spNXServerTimeout" << "6000";
    QTest::newRow("SQLTimOut") << "spNXSQLTimeout" << "3000";
    QTest::newRow("CadExt") << "CADExt" << ".DWG";
    QTest::newRow("Interval") << "PrgdiaInterval" << "250";
    QTest::newRow("TCParam") << "TCParam"
                             << "-idwg -force -t 0.005 -s deu -j c_yes -U auto -d -a 1 -g 0.5 -h 0.1 -c ( CONTOUR ) "
                                "-M 3 -W 0.35 -ogeo -x %GEODIR @%FILELIST";
    QTest::newRow("TCAntahl") << "TCAnzahl" << "Anzahl";
    QTest::newRow("Boost design value") << "TCBoostSQLDataBase" << "T1000_V01_V001";
    QTest::newRow("Boost order") << "TCBoostParts_PExt" << ".ipt;.dwg;.dxf;.iam;.stp;.sldprt";
    QTest::newRow("PNPartMasch") << "PNPart_Menu" << "1|20,1316 - Lasern";
    QTest::newRow("CTSState") << "CTSState" << "1";
    QTest::newRow("STLEinheit by text") << "INV_STLEinheit" << "4|Millimeter";
    QTest::newRow("STLAufloesung by text") << "INV_STLAufloesung" << "1|Mittel";
    QTest::newRow("IndexHint") << "INV_IndexHint" << "ACHTUNG! Geänderte Zeichnung";
    // The expected text is empty here. The row still proves that the control exists, because
    // firstStart() puts a marker text in place of a missing one.
    QTest::newRow("ERP off: empty") << "QuorSys" << "";
}

void TestConfigStore::firstStart()
{
    QFETCH(QString, control);
    QFETCH(QString, expected);
    // Some defaults are taken from this variable, so a value inherited from the machine running
    // the tests could change the result.
    qunsetenv("COMPUTERNAME");
    Env env;
    TfrmConfig *cfg = env.open();
    // The user folder already ends in a slash, so "@UDB/" becomes ".../Zalkor/DB/" without a
    // separator being added.
    expected.replace(QLatin1String("@U"), env.userFolder);
    // The fallback text keeps a misspelled or removed control apart from one that is merely empty.
    QCOMPARE(controlValues(cfg).value(control, QStringLiteral("<missing control>")), expected);
}

void TestConfigStore::firstStartFileAndFolders()
{
    // Set before open(), because the defaults are read during the load, and removed right after
    // it. A failing QCOMPARE leaves the function at once, so cleaning up at the end could be
    // skipped.
    qputenv("COMPUTERNAME", "WERK-PC7");
    Env env;
    TfrmConfig *cfg = env.open();
    qunsetenv("COMPUTERNAME");

    QCOMPARE(cfg->edDBUser->text(), QStringLiteral("WERK-PC7"));
    QCOMPARE(cfg->edUserName->text(), QStringLiteral("WERK-PC7"));
    QCOMPARE(cfg->AutoCADSHX->text(), env.home.path() + QStringLiteral("/bin/Fonts/"));
    // The load creates the database and report folders, while the default mask folder is only a
    // path in the dialog and is not created.
    QVERIFY(QFileInfo(env.userFolder + QStringLiteral("DB")).isDir());
    QVERIFY(QFileInfo(env.userFolder + QStringLiteral("Reports")).isDir());
    QVERIFY(!QFileInfo::exists(env.userFolder + QStringLiteral("Masken")));
    QCOMPARE(env.host.connections, 1);
    QVERIFY(env.host.busyAtConnect); // the connection opens inside the load
    QVERIFY(!env.host.busy.isBusy());

    // OK was not clicked in this test, so what the file holds was written by the load itself.
    zk::ini::IniFile ini(env.iniPath());
    QVERIFY(ini.exists());
    QCOMPARE(ini.readString(QStringLiteral("Configuration"), QStringLiteral("Built")), QStringLiteral("1234"));
    // MaxExt is the number of the last entry, not the count: the 44 seeded extensions are numbered
    // 0 to 43. The fallback -1 makes a missing key fail.
    QCOMPARE(ini.readInteger(QStringLiteral("PrgExt"), QStringLiteral("MaxExt"), -1), 43);
    QCOMPARE(ini.readString(QStringLiteral("PrgExt"), QStringLiteral("Ext-43")), QStringLiteral(".IGS"));
    QCOMPARE(ini.readString(QStringLiteral(".SLDDRW"), QStringLiteral("UseBtn")), QStringLiteral("0"));
    QCOMPARE(ini.readString(QStringLiteral(".TIFF"), QStringLiteral("UseIntern")), QStringLiteral("1"));
}

void TestConfigStore::seededExtensionTable()
{
    Env env;
    TfrmConfig *cfg = env.open();
    // The list box, the program entries and the small icons run in parallel, and index i has to
    // mean the same extension in all three.
    QCOMPARE(cfg->PrgExtBox->count(), 44);
    QCOMPARE(cfg->ExtPrg.size(), 44);
    QCOMPARE(cfg->SmallImageList.size(), 44);
    const PExtList defaults;
    for (int i = 0; i < 44; ++i) {
        QCOMPARE(cfg->PrgExtBox->item(i)->text(), SeededExtensions.at(i));
        QCOMPARE(cfg->PrgExtBox->item(i)->checkState(), Qt::Checked);
        const PExtList &e = cfg->ExtPrg.at(i);
        QVERIFY2(e == defaults, qPrintable(SeededExtensions.at(i)));
        // Comparing with a default-constructed entry would still succeed if the defaults
        // themselves changed, so the expected values are also stated outright here.
        QVERIFY(e.UseIntern && e.PrgOpenOnes && e.PrgZKMinimize && e.PrgChangeWin && e.PrgClose && e.PrgDDEESC);
        QCOMPARE(e.PrgShow, qint8(1));
        QCOMPARE(e.PrgDDEWait, 4);
    }
    // Lookups ignore case; an extension that is not listed has no entry.
    QVERIFY(cfg->extEntry(QStringLiteral(".dwg")) == &cfg->ExtPrg.at(0));
    // Callers have to test the result, since an unknown extension gives a null pointer and not a
    // default entry.
    QVERIFY(cfg->extEntry(QStringLiteral(".XYZ")) == nullptr);
    QVERIFY(cfg->CheckIntern(QStringLiteral(".PDF")));
    // Unlike extEntry(), CheckIntern() does not accept another spelling: ".PDF" is found, ".pdf"
    // is not.
    QVERIFY(!cfg->CheckIntern(QStringLiteral(".pdf")));
    QCOMPARE(cfg->ExtInIconList(QStringLiteral(".jt")), 18);
    QVERIFY(cfg->ExtCanExport(QStringLiteral(".step")));
}

void TestConfigStore::legacyFileRoundTrip()
{
    Env env;
    env.installLegacy();
    // The bytes that installLegacy() wrote, taken from the sample and not from disk, because
    // open() already writes the file back.
    const QByteArray before = env.legacyBytes();
    TfrmConfig *cfg = env.open();

    // Odd spellings and a Windows folder without trailing backslash load.
    QCOMPARE(cfg->TCAnzahl->text(), QStringLiteral("Stückzahl"));
    QCOMPARE(cfg->cbBarStyle->currentIndex(), 2);
    QCOMPARE(cfg->cbNXDBBackupAlias->currentText(), QStringLiteral("sicherung"));
    QVERIFY(!cfg->cbSolidEdgeModul->isChecked());
    QVERIFY(!cfg->TCBoostParts_CheckMaterial->isChecked());
    // The Windows folder is shown as a native path below the test home, with the drive resolved
    // and the trailing slash added.
    QCOMPARE(cfg->beDBPfad->text(), env.home.path() + QStringLiteral("/laufwerk-d/Zalkor/DB/"));
    QCOMPARE(cfg->INV_STLEinheit->currentText(), QStringLiteral("Zoll"));
    QCOMPARE(cfg->edUserName->text(), QStringLiteral("Jürgen Müller"));
    // The empty Ext-1 is gone and the list renumbered; the quoted program stays quoted.
    QCOMPARE(controlValues(cfg).value(QStringLiteral("PrgExtBox")), QStringLiteral(".DWG+,.PDF,.TXT+"));
    // Program lines are not treated as folders: drive letter, backslashes, quotes and the %FILE
    // placeholder stay as the file has them.
    QCOMPARE(cfg->ExtPrg.at(0).PrgFile, QStringLiteral("\"C:\\Program Files\\Acad\\acad.exe\" /nologo %FILE"));
    QVERIFY(!cfg->ExtPrg.at(0).PrgDDEESC);
    QVERIFY(cfg->ExtPrg.at(1).PrgDDEESC); // key missing: on
    // The ERP module is off: its fields stay empty.
    QVERIFY(cfg->QuorUser->text().isEmpty());

    cfg->show();
    cfg->Okbtn->click();
    QCOMPARE(cfg->result(), int(QDialog::Accepted));

    const QByteArray after = zk::test::readFile(env.iniPath());
    // What the program does not own is byte for byte as it was.
    QVERIFY(after.startsWith("; Zalkor Einstellungen (von Hand gepflegt)\r\n[Configuration]\r\n"));
    for (const QByteArray &section : {QByteArray("SuchDlg"), QByteArray("PathMap"), QByteArray("INVBatch"),
                                      QByteArray("TRUMPF1"), QByteArray("L49")})
        QCOMPARE(sectionBlock(after, section), sectionBlock(before, section));
    // Byte F6 is "ö" and DF is "ß" in Windows-1252. The literal is split after DF because a hex
    // escape takes in every hex digit that follows, and the "e" would become part of it.
    QVERIFY(after.contains("\r\n[ExportAsm]\r\nZiel=\\\\server\\export\\\r\nGr\xf6\xdf" "e=A3\r\n"));
    // These keys and comments have to survive in a section the program does write. The Quor lines
    // matter most: their fields are empty while the module is off, and saving those empty fields
    // would wipe the stored values.
    for (const QByteArray &line : {QByteArray("HeardBeat=7777"), QByteArray("LetzteÄnderung=von Hand, 3. März"),
                                   QByteArray("QuorUser=erpuser"), QByteArray("QuorSys=TEST"),
                                   QByteArray("QuorPersonalnr=4711"), QByteArray("FontSize=10"),
                                   QByteArray("FontName=Courier New"), QByteArray("; Ende")}) {
        // This source is UTF-8 while the settings file has one byte per character, hence the
        // conversion. The line breaks on both sides force a whole-line match, so "FontSize=10"
        // does not match "FontSize=100".
        const QByteArray bytes = QStringLiteral("\r\n%1\r\n").arg(QString::fromUtf8(line)).toLatin1();
        QVERIFY2(after.contains(bytes), line.constData());
    }
    // A doubled line feed would show line ends being converted twice. C3 is the first byte of the
    // German umlauts in UTF-8, so its absence shows they were not written in that encoding.
    QVERIFY(!after.contains("\r\n\n") && !after.contains("\xc3")); // still Windows-1252 with CR LF

    // What it owns reads back equal in a new store.
    const QMap<QString, QString> first = controlValues(cfg);
    // open() destroys the dialog behind cfg, which is why its values were copied out beforehand.
    TfrmConfig *again = env.open();
    const QMap<QString, QString> second = controlValues(again);
    // Compared key by key and not as whole maps, so that a failure names the control and both of
    // its values.
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        QVERIFY2(second.value(it.key()) == it.value(),
                 qPrintable(it.key() + QStringLiteral(": ") + it.value() + QStringLiteral(" / ") + second.value(it.key())));
}

void TestConfigStore::clearPasswordsAreSealed()
{
    Env env;
    env.installLegacy();
    QString passwordAtConnect;
    // The hook runs while the dialog is still being constructed, when cfg has no value yet, so the
    // store is reached through storeBeingShown(). It shows that the clear password is already
    // loaded when the connection opens.
    env.host.onConnect = [&] { passwordAtConnect = storeBeingShown().settings().loginPassword; };
    TfrmConfig *cfg = env.open();

    // The load's own write-back already seals both, the ERP one although its
    // module is off.
    QCOMPARE(passwordAtConnect, QStringLiteral("geheim"));
    QByteArray file = zk::test::readFile(env.iniPath());
    // One search covers both passwords, because "erp-geheim" contains "geheim" too.
    QVERIFY(!file.contains("geheim"));
    zk::ini::IniFile ini(env.iniPath());
    const QString stored = ini.readString(QStringLiteral("Configuration"), QStringLiteral("Userpasswort"));
    QVERIFY(stored.startsWith(QLatin1String("ZKENC2:")));
    // reveal() returns no value on failure. value_or() turns that into an empty string, which then
    // fails the comparison instead of being dereferenced.
    QCOMPARE(Secrets::reveal(stored, QStringLiteral("Userpasswort")).value_or(QString()), QStringLiteral("geheim"));
    // Bound to its key: copied to another key, the value does not open.
    QVERIFY(!Secrets::reveal(stored, QStringLiteral("QuorPw")));
    const QString erp = ini.readString(QStringLiteral("Configuration"), QStringLiteral("QuorPw"));
    QCOMPARE(Secrets::reveal(erp, QStringLiteral("QuorPw")).value_or(QString()), QStringLiteral("erp-geheim"));
    QFileInfo key(Secrets::keyFilePath());
    QVERIFY(key.exists());
    // The mask picks out only the rights of group and others, and none of them may be set. The
    // owner's rights are not looked at.
    QCOMPARE(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());

    // An unchanged password keeps its sealed bytes; a changed one is sealed anew.
    cfg->Okbtn->click();
    QCOMPARE(zk::ini::IniFile(env.iniPath()).readString(QStringLiteral("Configuration"), QStringLiteral("Userpasswort")),
             stored);
    cfg->edNXUserPassword->setText(QStringLiteral("neues-geheim"));
    cfg->Okbtn->click();

    // No file anywhere in the home holds a password in clear.
    QDirIterator it(env.home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // The new password contains "geheim" as well, so the same search finds the old, the changed
    // and the ERP password. Hidden files are included because names with a leading dot would be
    // skipped otherwise.
    while (it.hasNext()) {
        const QByteArray bytes = zk::test::readFile(it.next());
        QVERIFY2(!bytes.contains("geheim"), qPrintable(it.filePath()));
    }
    TfrmConfig *again = env.open();
    QCOMPARE(again->edNXUserPassword->text(), QStringLiteral("neues-geheim"));

    // Another user's key cannot open the value: the field stays empty and the
    // stored value is kept instead of being overwritten with nothing.
    const QString sealed = zk::ini::IniFile(env.iniPath()).readString(QStringLiteral("Configuration"),
                                                                      QStringLiteral("Userpasswort"));
    // Points the secrets code at a different key file, which stands for another user opening the
    // same settings.
    Secrets::setKeyFilePath(env.home.path() + QStringLiteral("/other.key"));
    TfrmConfig *foreign = env.open();
    QVERIFY(foreign->edNXUserPassword->text().isEmpty());
    foreign->Okbtn->click();
    // The path is held for the whole process and not by Env, so it is put back before the
    // following tests need their own key.
    Secrets::setKeyFilePath(QString());
    QCOMPARE(zk::ini::IniFile(env.iniPath()).readString(QStringLiteral("Configuration"), QStringLiteral("Userpasswort")),
             sealed);
}

void TestConfigStore::exposedKeyAsksForThePasswordsAgain()
{
    Env env;
    env.installLegacy();
    // Opening is enough: the write-back seals the passwords and the key file exists afterwards.
    env.open(); // seals the legacy clear passwords
    const QString sealed = zk::ini::IniFile(env.iniPath()).readString(QStringLiteral("Configuration"),
                                                                      QStringLiteral("Userpasswort"));
    QVERIFY(Secrets::isCurrent(sealed));
    // Lets group and others read the key file, which the next load has to take as the key being
    // exposed.
    QVERIFY(QFile::setPermissions(Secrets::keyFilePath(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

    // Must exist before open(), since the message appears during the load and would otherwise wait
    // for someone to close it.
    zk::test::ScriptedDialogs dialogs;
    TfrmConfig *cfg = env.open();
    // The file holds two sealed passwords, the login one and the ERP one, yet the user is asked
    // only once.
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY2(dialogs.texts().at(0).contains(QStringLiteral("Passwörter müssen neu eingegeben werden")),
             qPrintable(dialogs.texts().at(0)));
    QVERIFY(cfg->edNXUserPassword->text().isEmpty());
    QCOMPARE(QFileInfo(Secrets::keyFilePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // The password entered again is sealed with the new key.
    cfg->edNXUserPassword->setText(QStringLiteral("wieder-geheim"));
    cfg->Okbtn->click();
    const QString resealed = zk::ini::IniFile(env.iniPath()).readString(QStringLiteral("Configuration"),
                                                                         QStringLiteral("Userpasswort"));
    // Compared with the value sealed before the exposure, so leaving the old text in the file
    // would fail.
    QVERIFY(resealed != sealed);
    QCOMPARE(Secrets::reveal(resealed, QStringLiteral("Userpasswort")).value_or(QString()), QStringLiteral("wieder-geheim"));
    QCOMPARE(env.open()->edNXUserPassword->text(), QStringLiteral("wieder-geheim"));
}

// A password sealed before values were bound to their key ("ZKENC1:") still
// opens, and the load's write-back seals it anew, bound to its key.
void TestConfigStore::olderSealedFormOpensAndIsRewritten()
{
    Env env;
    // Called for its side effect: sealing anything creates the key file that is read below. The
    // sealed result itself is dropped.
    QVERIFY(Secrets::protect(QStringLiteral("x"), QStringLiteral("y"))); // the user's key
    QFile keyFile(Secrets::keyFilePath());
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    const QByteArray key = keyFile.readAll();
    // The file holds the bare key without header or encoding, so its size has to match libsodium's
    // key length exactly.
    QCOMPARE(key.size(), qsizetype(crypto_secretbox_KEYBYTES));
    const QByteArray plain("alt-geheim");
    // Layout of the older form: nonce, then authentication tag, then ciphertext. For the ten bytes
    // of "alt-geheim" that makes 24 + 16 + 10 = 50 bytes before Base64.
    QByteArray box(qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    // Writes tag and ciphertext right behind the nonce. The nonce is not secret, but it has to
    // travel with the value because opening it needs the same one.
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.constData()),
                          quint64(plain.size()), nonce, reinterpret_cast<const unsigned char *>(key.constData()));
    const QByteArray old = "ZKENC1:" + box.toBase64();
    QByteArray legacy = env.legacyBytes();
    // replace() changes nothing when the text is not found, so the check comes first and reports a
    // changed sample file directly.
    QVERIFY(legacy.contains("Userpasswort=geheim"));
    legacy.replace("Userpasswort=geheim", "Userpasswort=" + old);
    zk::test::writeFile(env.iniPath(), legacy);

    TfrmConfig *cfg = env.open();
    QCOMPARE(cfg->edNXUserPassword->text(), QStringLiteral("alt-geheim"));
    const QString stored = zk::ini::IniFile(env.iniPath()).readString(QStringLiteral("Configuration"),
                                                                      QStringLiteral("Userpasswort"));
    QVERIFY2(Secrets::isCurrent(stored), qPrintable(stored));
    QCOMPARE(Secrets::reveal(stored, QStringLiteral("Userpasswort")).value_or(QString()), QStringLiteral("alt-geheim"));
    // The older form carried no binding to a key name. After the rewrite the value no longer opens
    // under another name.
    QVERIFY(!Secrets::reveal(stored, QStringLiteral("QuorPw")));
}

void TestConfigStore::cancelRestoresEverything()
{
    Env env;
    env.installLegacy();
    TfrmConfig *cfg = env.open();
    // Taken after open() and not from legacyBytes(), because the load rewrites the file. Cancel
    // has to leave it as it was at this point.
    const QByteArray file = zk::test::readFile(env.iniPath());
    const QMap<QString, QString> values = controlValues(cfg);

    QVERIFY(cfg->Okbtn->isDefault()); // Enter confirms; only Escape and Abbruch cancel
    QVERIFY(!cfg->Cancelbtn->isDefault());
    cfg->show();
    cfg->edDBUser->setText(QStringLiteral("ANDERER"));
    cfg->cbInventorModul->setChecked(true);
    QCOMPARE(env.host.bars.value(QStringLiteral("Inventor")), true); // applied at once
    cfg->cbBarStyle->setCurrentIndex(0);
    // The index is set in code, so the handler for a user's choice is called explicitly to pass
    // the new style on.
    cfg->cbBarStyleChange();
    cfg->cbDBServer->setChecked(true);
    cfg->NCEinlesen->setChecked(true);
    cfg->cbFeldColor->setColorValue(0x123456);
    cfg->TCConverter->setText(QStringLiteral("/opt/andere/tc_conv"));
    cfg->Cancelbtn->click();

    QCOMPARE(cfg->result(), int(QDialog::Rejected));
    QCOMPARE(zk::test::readFile(env.iniPath()), file);
    // The dialog object outlives Cancel, so its controls can still be read and must show the
    // values from before the changes.
    QCOMPARE(controlValues(cfg), values);
    QCOMPARE(env.host.bars.value(QStringLiteral("Inventor")), false);
    // The host already saw style 0, so restoring the combo box is not enough: the last look sent
    // has to be style 2 from the file again.
    QCOMPARE(env.host.looks.constLast().barStyle, 2);
    QVERIFY(!cfg->edNXUserlogin->isEnabled()); // local mode again
}

void TestConfigStore::registryCopy()
{
    Env env;
    TfrmConfig *cfg = env.open();
    cfg->edDBUser->setText(QStringLiteral("KONSTR1"));
    cfg->edUserName->setText(QStringLiteral("Erika Muster"));
    cfg->rbServerProtokoll->setItemIndex(2);
    // The text goes straight into the edit field, as these combo boxes also accept names that are
    // not in their list.
    cfg->cbNXDBServerName->setEditText(QStringLiteral("db.example:5433"));
    cfg->cbNXDBAlias->setEditText(QStringLiteral("teile"));
    cfg->cbNXDBBackupAlias->setEditText(QStringLiteral("teile_alt"));
    cfg->spNXServerTimeout->setValue(7000);
    cfg->spNXSQLTimeout->setValue(2500);
    cfg->edNXUserlogin->setText(QStringLiteral("konstrukteur"));
    cfg->edNXUserPassword->setText(QStringLiteral("s3cr3t!"));
    cfg->Okbtn->click();

    QSettings reg(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Ostrand"), QStringLiteral("Zalkor"));
    // Makes sure the redirection in Env works and that the test does not touch the settings of the
    // user running it.
    QVERIFY(reg.fileName().startsWith(env.home.configHome()));
    const QStringList expectedKeys = {"User", "UserName", "Installdir", "DBPfad", "NXConnection", "NXProtocol", "NXServer",
                                      "NXAlias", "NXBackupAlias", "HeardBeat", "SQLTimOut", "LoginName", "LoginPass"};
    // The whole set of keys is compared, so an additional key fails as well as a missing one. Both
    // lists are sorted because their order carries no meaning.
    QStringList keys = reg.allKeys();
    keys.sort();
    QStringList sortedExpected = expectedKeys;
    sortedExpected.sort();
    QCOMPARE(keys, sortedExpected);
    QCOMPARE(reg.value("User").toString(), QStringLiteral("KONSTR1"));
    QCOMPARE(reg.value("UserName").toString(), QStringLiteral("Erika Muster"));
    QCOMPARE(reg.value("Installdir").toString(), env.userFolder);
    QCOMPARE(reg.value("DBPfad").toString(), env.userFolder + QStringLiteral("DB/"));
    QCOMPARE(reg.value("NXConnection").toInt(), 0); // local mode, while the file says DBConnect=1
    QCOMPARE(zk::ini::IniFile(env.iniPath()).readString(QStringLiteral("Configuration"), QStringLiteral("DBConnect")),
             QStringLiteral("1"));
    QCOMPARE(reg.value("NXProtocol").toInt(), 2);
    QCOMPARE(reg.value("NXServer").toString(), QStringLiteral("db.example:5433"));
    QCOMPARE(reg.value("NXAlias").toString(), QStringLiteral("teile"));
    QCOMPARE(reg.value("NXBackupAlias").toString(), QStringLiteral("teile_alt"));
    // This key takes the server timeout from spNXServerTimeout. The unusual spellings "HeardBeat"
    // and "SQLTimOut" are the stored names, so correcting them would cut off existing values.
    QCOMPARE(reg.value("HeardBeat").toInt(), 7000);
    QCOMPARE(reg.value("SQLTimOut").toInt(), 2500);
    QCOMPARE(reg.value("LoginName").toString(), QStringLiteral("konstrukteur"));
    const QString pass = reg.value("LoginPass").toString();
    QVERIFY(Secrets::isProtected(pass));
    // Here the password is bound to "LoginPass", in the settings file to "Userpasswort". One
    // sealed text can therefore not serve both places.
    QCOMPARE(Secrets::reveal(pass, QStringLiteral("LoginPass")).value_or(QString()), QStringLiteral("s3cr3t!"));
    QVERIFY(!zk::test::readFile(reg.fileName()).contains("s3cr3t"));

    // OK again leaves the same values; an empty password is an empty value.
    cfg->edNXUserPassword->clear();
    cfg->Okbtn->click();
    // The dialog stores through a QSettings object of its own, and sync() brings what it wrote
    // into this one.
    reg.sync();
    QCOMPARE(reg.value("LoginPass").toString(), QString());
    QCOMPARE(reg.value("HeardBeat").toInt(), 7000);
}

void TestConfigStore::erpKeysLoadWhenSwitchedOnLater()
{
    Env env;
    env.installLegacy();
    TfrmConfig *cfg = env.open();
    QVERIFY(cfg->QuorUser->text().isEmpty());
    cfg->show();
    // Ticking the box loads the ERP keys from the file on the spot, including the password, which
    // the file holds only in sealed form by now.
    cfg->cbQuorERPModul->setChecked(true);
    QCOMPARE(cfg->QuorUser->text(), QStringLiteral("erpuser"));
    QCOMPARE(cfg->QuorPW->text(), QStringLiteral("erp-geheim"));
    QCOMPARE(cfg->QuorSys->text(), QStringLiteral("TEST"));
    cfg->QuorSys->setText(QStringLiteral("PROD2"));
    cfg->cbQuorlink->setChecked(true);
    cfg->Okbtn->click();
    zk::ini::IniFile ini(env.iniPath());
    QCOMPARE(ini.readString(QStringLiteral("Configuration"), QStringLiteral("QuorSys")), QStringLiteral("PROD2"));
    // Only QuorSys was edited, so the other ERP values must come back from the fields unchanged.
    QCOMPARE(ini.readString(QStringLiteral("Configuration"), QStringLiteral("QuorUser")), QStringLiteral("erpuser"));
    QCOMPARE(ini.readString(QStringLiteral("Configuration"), QStringLiteral("QuorModul")), QStringLiteral("1"));

    // With the module on at load and the connector's conditions met, it starts once.
    const QString common = env.home.dataDirs() + QStringLiteral("/Zalkor/");
    // The connector is looked for in the common folder. Its other conditions, the module and the
    // link option, were saved as switched on by the OK above.
    zk::test::writeFile(common + QStringLiteral("quorlink.EXE"), "#!/bin/sh\n");
    // Drops anything recorded earlier, so the comparison below sees only what the next load
    // starts.
    env.host.started.clear();
    env.open();
    // The record is the program, a bar and the common folder. Comparing with a one-element list
    // also rules out a second start.
    QCOMPARE(env.host.started, QStringList{common + QStringLiteral("quorlink.EXE|") + common});
}

void TestConfigStore::environmentDefaults_data()
{
    QTest::addColumn<QByteArray>("topsDrive");
    QTest::addColumn<QByteArray>("arDrive");
    QTest::addColumn<int>("abasdfLines");
    QTest::addColumn<QString>("expectedDrive"); // "@R" stands for the home folder
    QTest::addColumn<int>("expectedArchives");
    // The first two lines of ABASDF are headings and not archives, so five lines give 5 - 2 = 3
    // entries and two lines give none.
    QTest::newRow("five lines, three archives") << QByteArray("@R/tops") << QByteArray("@R/ar") << 5 << "@R/tops/" << 3;
    // The drive already ends in a slash here, and the expected result shows that no second one is
    // added.
    QTest::newRow("two lines, none") << QByteArray("@R/tops/") << QByteArray("@R/ar") << 2 << "@R/tops/" << 0;
    QTest::newRow("ARDRIVE unset, none") << QByteArray("@R/tops") << QByteArray() << 5 << "@R/tops/" << 0;
    // "T:" is resolved through the [PathMap] section that the test writes into the settings file.
    QTest::newRow("mapped drive letter") << QByteArray("T:") << QByteArray("@R/ar") << 4 << "@R/mnt-t/" << 2;
}

void TestConfigStore::environmentDefaults()
{
    QFETCH(QByteArray, topsDrive);
    QFETCH(QByteArray, arDrive);
    QFETCH(int, abasdfLines);
    QFETCH(QString, expectedDrive);
    QFETCH(int, expectedArchives);
    Env env;
    const QByteArray root = QFile::encodeName(env.home.path());
    expectedDrive.replace(QLatin1String("@R"), env.home.path());
    // The environment wins over the file: TCConverter is given a value here, but the path built
    // from TOPS_DRIVE is expected below. The T: mapping has to be in the file before open() for
    // the drive-letter row.
    zk::test::writeFile(env.iniPath(), "[Configuration]\r\nTCConverter=ignored\r\n[PathMap]\r\nT:=" + root + "/mnt-t\r\n");
    QByteArray abasdf;
    for (int i = 0; i < abasdfLines; ++i)
        abasdf += (i < 2 ? "Kopf " + QByteArray::number(i) : QByteArray::number(10 + i) + " Archiv") + "\r\n";
    zk::test::writeFile(env.home.path() + QStringLiteral("/pn/U/PN/config/abasis/ABASDF"), abasdf);
    qputenv("TOPS_DRIVE", topsDrive.replace("@R", root));
    qputenv("PNDRIVE", root + "/pn");
    // An empty value would still define the variable, and this row is about one that does not
    // exist.
    if (arDrive.isEmpty())
        qunsetenv("ARDRIVE");
    else
        qputenv("ARDRIVE", arDrive.replace("@R", root));
    qputenv("PNHOMEPATH", root + "/pnhome");

    TfrmConfig *cfg = env.open();
    // Removed before the first comparison, because a failing one returns at once and would leave
    // the variables set for later tests.
    for (const char *v : {"TOPS_DRIVE", "PNDRIVE", "ARDRIVE", "PNHOMEPATH"})
        qunsetenv(v);

    QCOMPARE(cfg->TCDrive->text(), expectedDrive);
    QCOMPARE(cfg->TCConverter->text(), expectedDrive + QStringLiteral("TRUMPF.NET/Applications/ToPsCADConverter/Bin/tc_conv.exe"));
    QCOMPARE(cfg->PNDrive->text(), env.home.path() + QStringLiteral("/pn/"));
    QCOMPARE(cfg->PNBin->text(), env.home.path() + QStringLiteral("/pn/u/pn/bin/pn.bat -s %FILE"));
    QVERIFY(QFileInfo(env.home.path() + QStringLiteral("/pnhome")).isDir());
    QCOMPARE(cfg->PNArCombo->count(), expectedArchives);
    // The first entry is the third line of the file, 10 + 2 = 12, which shows that precisely the
    // two headings were skipped.
    if (expectedArchives > 0)
        QCOMPARE(cfg->PNArCombo->itemText(0), QStringLiteral("12 Archiv"));
    QCOMPARE(env.host.bars.value(QStringLiteral("Wicam")), false); // the module switch decides last
}

void TestConfigStore::wicamHomeOnItsDrive()
{
    // As Windows joins HOMEDRIVE and HOMEPATH: "\\zalkor\\" lies on the home
    // drive, which the path map puts into a folder; nothing lands at the root.
    Env env;
    const QByteArray root = QFile::encodeName(env.home.path());
    zk::test::writeFile(env.iniPath(), "[Configuration]\r\n[PathMap]\r\nH:=" + root + "/mnt-h\r\n");
    qputenv("PNHOMEDRIVE", "H:");
    // The leading backslash makes this a path from the root of its drive. Taken without the drive
    // it would become "/zk-home-test" on this system, which is checked for below.
    qputenv("PNHOMEPATH", "\\zk-home-test\\");
    TfrmConfig *cfg = env.open();
    qunsetenv("PNHOMEDRIVE");
    qunsetenv("PNHOMEPATH");
    QVERIFY(cfg);
    QVERIFY(QFileInfo(env.home.path() + QStringLiteral("/mnt-h/zk-home-test")).isDir());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/zk-home-test")));
    // From here on home() is tested directly, without a dialog or files.
    Settings::Wicam w;
    w.homeDrive = env.home.path() + QStringLiteral("/mnt-h/");
    w.homeFolder = QStringLiteral("/zk-home-test/");
    // The drive ends in a slash and the folder starts with one, and the joined path must contain
    // just one of them.
    QCOMPARE(w.home(), env.home.path() + QStringLiteral("/mnt-h/zk-home-test/"));
    // A folder chosen in the dialog is whole already.
    w.homeFolder = w.homeDrive + QStringLiteral("wicam/");
    // The folder already starts with the drive, so putting the drive in front again would double
    // it.
    QCOMPARE(w.home(), w.homeFolder);
    w.homeDrive.clear();
    QCOMPARE(w.home(), w.homeFolder);
}

void TestConfigStore::serialOptionsThisSystemCannotUse()
{
    Env env;
    env.installLegacy();
    TfrmConfig *cfg = env.open();
    // The file chose 4 data bits and 1.5 stop bits: kept, and said plainly.
    QCOMPARE(cfg->DataBits->currentText(), QStringLiteral("4"));
    QCOMPARE(cfg->StopBits->currentText(), QStringLiteral("1.5"));
    // The list uses the German notation, "1,5", although the combo box shows "1.5". The order is
    // fixed too, with data bits before stop bits.
    QCOMPARE(cfg->unsupportedSerialOptions(), (QStringList{QStringLiteral("4 Datenbits"), QStringLiteral("1,5 Stoppbits")}));
    QVERIFY(cfg->lbSerialNotice->text().contains(QStringLiteral("Gewählt, hier nicht verwendbar: 4 Datenbits, 1,5 Stoppbits")));
    // Only the port transfer is chosen: its fields are enabled, the others not.
    QVERIFY(cfg->ComPort->isEnabled());
    QVERIFY(!cfg->CNCPfad->isEnabled());
    // The new data and stop bits are usable, so both drop out of the list and only the RTS choice
    // remains.
    cfg->DataBits->setCurrentIndex(4);
    cfg->StopBits->setCurrentIndex(0);
    cfg->RTSInput->setCurrentIndex(3);
    QCOMPARE(cfg->unsupportedSerialOptions(), QStringList{QStringLiteral("RTS Toggle")});
    // An unsupported choice does not block OK. It is stored by its index, so RTS Toggle ends up as
    // CNCRTS=3.
    cfg->Okbtn->click();
    zk::ini::IniFile ini(env.iniPath());
    QCOMPARE(ini.readString(QStringLiteral("Configuration"), QStringLiteral("CNCRTS")), QStringLiteral("3"));
}

void TestConfigStore::skinAndBarStyle()
{
    Env env;
    const QString common = env.home.dataDirs() + QStringLiteral("/Zalkor/");
    // The skins are read during open(), so these files have to exist first. The dialog lists the
    // Name values in file order, not the section names.
    zk::test::writeFile(common + QStringLiteral("Zalkor.skinres"),
               "[BLUE]\r\nName=Blau\r\nStyleSheet=blau.qss\r\n[DARK]\r\nName=Dunkel\r\nStyleSheet=dunkel.qss\r\n");
    zk::test::writeFile(common + QStringLiteral("blau.qss"), "QWidget { background: #dde8f8; }");
    zk::test::writeFile(common + QStringLiteral("dunkel.qss"), "QWidget { background: #202020; }");
    TfrmConfig *cfg = env.open();
    QCOMPARE(cfg->ASkinNameList, (QStringList{QStringLiteral("Blau"), QStringLiteral("Dunkel")}));
    QVERIFY(cfg->cbSkins->isEnabled());

    cfg->ApplySkinName(QStringLiteral("Dunkel"));
    // Applying a skin moves the bar style to index 5 by itself, and the contents of the style
    // sheet file, not its name, go to the host.
    QCOMPARE(cfg->cbBarStyle->currentIndex(), 5);
    QCOMPARE(env.host.looks.constLast().skinStyleSheet, QStringLiteral("QWidget { background: #202020; }"));
    QCOMPARE(cfg->SkinName(), QStringLiteral("Dunkel"));

    // Choosing another bar style gives up the skin: the selection is cleared, the name is empty
    // and the host gets an empty style sheet.
    cfg->cbBarStyle->setCurrentIndex(3);
    cfg->cbBarStyleChange();
    QCOMPARE(cfg->cbSkins->currentIndex(), -1);
    QVERIFY(cfg->SkinName().isEmpty());
    QVERIFY(env.host.looks.constLast().skinStyleSheet.isEmpty());
    QCOMPARE(env.host.looks.constLast().barStyle, 3);

    // Without the skin file the choice shows "Zalkor Stil" and keeps the stored item.
    QFile::remove(common + QStringLiteral("Zalkor.skinres"));
    zk::ini::IniFile ini(env.iniPath());
    ini.writeInteger(QStringLiteral("Configuration"), QStringLiteral("SkinItem"), 1);
    // The item is written past the dialog and has to be on disk before the next open() reads it.
    QVERIFY(ini.save());
    cfg = env.open();
    QVERIFY(!cfg->cbSkins->isEnabled());
    QCOMPARE(cfg->cbSkins->placeholderText(), QStringLiteral("Zalkor Stil"));
    cfg->Okbtn->click();
    QCOMPARE(zk::ini::IniFile(env.iniPath()).readString(QStringLiteral("Configuration"), QStringLiteral("SkinItem")),
             QStringLiteral("1"));
}

void TestConfigStore::copyIntoStandardUserFolder()
{
    Env env;
    const QString elsewhere = env.home.path() + QStringLiteral("/portable/");
    QDir().mkpath(elsewhere);
    // Only the context gets this folder, so iniPath() still points to the standard one.
    TfrmConfig *cfg = env.open(elsewhere);
    cfg->edUserPosition->setText(QStringLiteral("Meister"));
    cfg->Okbtn->click();
    const QByteArray own = zk::test::readFile(elsewhere + QStringLiteral("Zalkor.ini"));
    QVERIFY(own.contains("UserPosition=Meister"));
    // OK writes the settings into the folder in use and leaves an identical copy in the standard
    // user folder.
    QCOMPARE(zk::test::readFile(env.iniPath()), own);
}

// Supplies main() with an application object, which the widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestConfigStore)
#include "tst_configstore.moc"
