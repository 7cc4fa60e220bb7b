// The list pages of the settings dialog: NC and TruTops machines, the
// external-program table, the order dialogs and the small page handlers.
#include "RecordingHost.h"

#include "core/settingsui/BoostPartsExtDlg.h"
#include "core/settings/SettingsStore.h"
#include "core/settingsui/ConfigDlg.h"
#include "core/widgets/ListBoxMoves.h"
#include "core/widgets/ReorderList.h"
#include "core/widgets/TemplateDlg.h"

#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <platform/fs/PathMap.h>
#include <platform/ini/IniFile.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>
using namespace zk::settingsui;

namespace {

// Checks the list pages of the settings dialog by what ends up in the settings file. Env writes a
// file into a temporary home and builds the dialog over it; a test then works the dialog's fields
// and handlers and reads the file again through Env::file(). Such a reading is a snapshot, so it
// is taken after the step under test and renewed after the next one. Answers to message boxes and
// actions on modal dialogs are queued beforehand, because the call that opens them does not return
// until they are closed.
const QString kCfg = QStringLiteral("Configuration");

// MaxExt and MaxMasch hold the last index, not the count: MaxMasch=2 means three machines. Some
// entries are there to be handled: the empty Ext-1 is a gap to close, FontName after the machines
// must survive renumbering, and Extra is a key that applying the machine drops.
const QByteArray kLists =
    "[Configuration]\r\nDatenbankUser=TEST\r\n"
    "[PrgExt]\r\nMaxExt=3\r\nExt-0=.DWG\r\nOn-0=1\r\nExt-1=\r\nOn-1=1\r\nExt-2=.IDW\r\nOn-2=0\r\nExt-3=.IPT\r\nOn-3=1\r\n"
    "[.DWG]\r\nProgram=\"/opt/Mein CAD/bin/cad\" -open \"%FILE\"\r\nTemplate=/vorlagen/a.dwg\r\nDDEService=CAD\r\n"
    "[.IDW]\r\nTemplate=/vorlagen/norm.idw;/vorlagen/kunde.idw\r\n"
    "[.IPT]\r\nProgram=\"C:\\Autodesk\\InventorView.exe\" %FILE\r\n"
    "[PrgMasch]\r\nFontSize=10\r\nMaxMasch=2\r\nMaschine-0=TRUMPF1\r\nMaschine-1=AMADA\r\nMaschine-2=FINN\r\n"
    "FontName=Courier New\r\n"
    "[TRUMPF1]\r\nProgramm=trumpf %FILE\r\nExtra=1\r\n[AMADA]\r\nProgramm=amada %FILE\r\n[FINN]\r\nProgramm=finn\r\nShow=2\r\n"
    "[TCMasch]\r\nMaxMasch=0\r\nMaschine-0=L49\r\n"
    "[L49]\r\nTCMasch=L49\r\nTCTyp=Laser\r\nTCControl=Sin 840D\r\nTCGmtDir=/trutops/gmt\r\nTCGeoDir=/trutops/geo\r\n"
    "[SuchDlg]\r\nCase=1\r\n";

} // namespace

class TestConfigLists : public QObject
{
    Q_OBJECT

private:
    // One dialog with its surroundings. The order of the members matters: dlg comes last and is
    // released first, while the host, the scripted answers and the home folder still exist.
    struct Env
    {
        zk::test::TestHome home;
        zk::test::ScriptedDialogs dialogs;
        RecordingHost host;
        QString userFolder;
        std::unique_ptr<TfrmConfig> dlg;

        // The dialog reads the file in its constructor, so the folders, the search paths and the
        // file have to be in place before it is made. An empty ini leaves the file unwritten.
        explicit Env(const QByteArray &ini = kLists)
        {
            userFolder = home.dataHome() + QStringLiteral("/Zalkor/");
            // The desktop's MIME database lies in the system data folder.
            qputenv("XDG_DATA_DIRS", QFile::encodeName(home.dataDirs()) + ":/usr/local/share:/usr/share");
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.configHome());
            // The path map is shared by the whole process, so entries from an earlier test would
            // still apply here.
            zk::fs::pathMap().clear();
            if (!ini.isEmpty())
                zk::test::writeFile(iniPath(), ini);
            ConfigContext ctx;
            ctx.userFolder = userFolder;
            ctx.commonFolder = home.dataDirs() + QStringLiteral("/Zalkor/");
            // The dialog gets a plain pointer to a member of this Env and must not outlive it.
            ctx.host = &host;
            dlg = std::make_unique<TfrmConfig>(ctx);
        }
        ~Env() { dlg.reset(); }
        QString iniPath() const { return userFolder + QStringLiteral("Zalkor.ini"); }
        // Parses the file anew on each call, so it shows what is on disk and not what the dialog
        // holds.
        zk::ini::IniFile file() const { return zk::ini::IniFile(iniPath()); }
    };

    static QStringList items(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    // Reads a numbered machine list as it is stored. Without MaxMasch the default of -1 gives an
    // empty list, and a missing number shows up as an empty string instead of being skipped.
    static QStringList machines(const zk::ini::IniFile &ini, const QString &section)
    {
        QStringList out;
        const int max = ini.readInteger(section, QStringLiteral("MaxMasch"), -1);
        for (int i = 0; i <= max; ++i)
            out << ini.readString(section, QStringLiteral("Maschine-%1").arg(i));
        return out;
    }

    // Runs `action` on the next modal dialog once it is shown.
    static void onNextModal(std::function<void(QWidget *)> action)
    {
        // Has to be set up before the call that opens the dialog. The timer can't fire until an
        // event loop runs, and the next one is the dialog's own, so the dialog is already the
        // active modal widget by then.
        QTimer::singleShot(0, qApp, [action] {
            QWidget *w = QApplication::activeModalWidget();
            QVERIFY(w);
            action(w);
        });
    }

private slots:
    void ncDeleteMiddleMachine();
    void ncDragLastToFirst();
    void ncApplyNewMachineTakesOverCadProgram();
    void ncApplyExistingRewritesSection();
    void truTopsApplyNameDifferingInCase();
    void truTopsNoMachineClearsFields();
    void truTopsDeleteMachine();
    void reservedNamesRefused_data();
    void reservedNamesRefused();
    void extensionListNormalisedAndApplied();
    void extensionDeleteRenumbers();
    void extensionTemplatesAndViewerRule();
    void pendingEditsAskAtOk();
    void templateOrderDialog();
    void boostOrderDialog();
    void archiveLabel_data();
    void archiveLabel();
    void inventorFileNameRules();
    void desktopExecToCommand_data();
    void desktopExecToCommand();
    void defaultProgramFromDesktop();
    void activeMaskPage();
    void ncPageTakesTheFilesMachineList();
    void deviceOfEachComPort();
};

// Deleting index 1 of three has to close the gap: FINN moves from Maschine-2 to Maschine-1 and the
// old last key goes. The deleted machine's section goes too, while the font keys in the same
// section as the list stay.
void TestConfigLists::ncDeleteMiddleMachine()
{
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    QCOMPARE(items(cfg->PrgList), (QStringList{"TRUMPF1", "AMADA", "FINN"}));
    // Selecting a row is what fills the edit fields from that machine.
    cfg->PrgList->setCurrentRow(1);
    QCOMPARE(cfg->CNCEdit->text(), QStringLiteral("AMADA"));
    cfg->PrgListDelete();

    const zk::ini::IniFile ini = env.file();
    QCOMPARE(machines(ini, QStringLiteral("PrgMasch")), (QStringList{"TRUMPF1", "FINN"}));
    QVERIFY(!ini.valueExists(QStringLiteral("PrgMasch"), QStringLiteral("Maschine-2")));
    QVERIFY(!ini.sectionExists(QStringLiteral("AMADA")));
    QCOMPARE(ini.readString(QStringLiteral("PrgMasch"), QStringLiteral("FontSize")), QStringLiteral("10"));
    QCOMPARE(ini.readString(QStringLiteral("PrgMasch"), QStringLiteral("FontName")), QStringLiteral("Courier New"));
    QCOMPARE(ini.readString(QStringLiteral("FINN"), QStringLiteral("Show")), QStringLiteral("2"));
    // The selection moved on to the former third machine.
    QCOMPARE(cfg->CNCEdit->text(), QStringLiteral("FINN"));
    // FINN is stored with Show=2, so the index shows that the fields were loaded again and not
    // just the name.
    QCOMPARE(cfg->PrgShowStart->currentIndex(), 2);
}

void TestConfigLists::ncDragLastToFirst()
{
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    // With its bracket the search text skips "Maschine-0=TRUMPF1" and finds the section header.
    // All from there to the end of the file is kept for comparison.
    const QByteArray sections = zk::test::readFile(env.iniPath()).mid(zk::test::readFile(env.iniPath()).indexOf("[TRUMPF1]"));
    cfg->PrgList->setCurrentRow(2);
    // This moves the item in the widget alone. PrgListMoved() then tells the dialog the old and
    // new row, and the dialog stores the order, so the two calls belong together in this sequence.
    QVERIFY(MoveFocusedListItem(cfg->PrgList, 0));
    cfg->PrgListMoved(2, 0);
    QCOMPARE(machines(env.file(), QStringLiteral("PrgMasch")), (QStringList{"FINN", "TRUMPF1", "AMADA"}));
    const QByteArray after = zk::test::readFile(env.iniPath());
    QCOMPARE(after.mid(after.indexOf("[TRUMPF1]")), sections); // machine sections untouched
    // Dropping onto the item itself or below the list moves nothing.
    QVERIFY(!MoveFocusedListItem(cfg->PrgList, 0));
    // The item is now at row 0, and with three items the last valid target is 2.
    QVERIFY(!MoveFocusedListItem(cfg->PrgList, 3));
}

// A machine without a program may take over the one stored for its file extension. The extension
// is given as ".dwg" and still finds the ".DWG" entry.
void TestConfigLists::ncApplyNewMachineTakesOverCadProgram()
{
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    // With no row selected, applying adds a machine instead of changing one.
    cfg->PrgList->setCurrentRow(-1);
    cfg->CNCEdit->setText(QStringLiteral("bystronic"));
    QCOMPARE(cfg->CNCEdit->text(), QStringLiteral("BYSTRONIC"));
    cfg->NCPrg->clear();
    cfg->NCStartDir->setText(QStringLiteral("/alt/"));
    cfg->NCPrgExt->setText(QStringLiteral(".dwg"));
    // No start mode is chosen; it is stored as 3 below.
    cfg->PrgShowStart->setCurrentIndex(-1);
    // Queued before the click, since the question is asked inside UebernehmenClick().
    env.dialogs.answer(zk::ui::Button::Yes);
    cfg->UebernehmenClick();

    QCOMPARE(env.dialogs.texts(),
             QStringList{"Es wurde keine NC-Programm definiert, soll das CAD-Programm übernommen werden?"});
    QCOMPARE(cfg->NCPrg->text(), QStringLiteral("\"/opt/Mein CAD/bin/cad\" -open \"%FILE\""));
    QCOMPARE(cfg->NCVorlage->text(), QStringLiteral("/vorlagen/a.dwg"));
    QCOMPARE(cfg->NCStartDir->text(), QString()); // the table keeps no start folder
    QCOMPARE(cfg->NCDDEService->text(), QStringLiteral("CAD"));
    const zk::ini::IniFile ini = env.file();
    QCOMPARE(machines(ini, QStringLiteral("PrgMasch")), (QStringList{"TRUMPF1", "AMADA", "FINN", "BYSTRONIC"}));
    // Applying writes the full set of keys, empty ones included, so a field added to or removed
    // from a machine changes this number.
    QCOMPARE(ini.readSection(QStringLiteral("BYSTRONIC")).size(), 20);
    QCOMPARE(ini.readString(QStringLiteral("BYSTRONIC"), QStringLiteral("Show")), QStringLiteral("3"));
    QCOMPARE(ini.readString(QStringLiteral("BYSTRONIC"), QStringLiteral("Programm")),
             QStringLiteral("\"/opt/Mein CAD/bin/cad\" -open \"%FILE\""));
    // Applying clears the mark for pending edits, which would otherwise bring up a question at OK.
    QVERIFY(!cfg->CNCChange);
}

// The machine already has a program, so nothing is asked. Its section is replaced as a whole:
// Extra, which has no field in the dialog, does not survive, while the list itself stays as it
// was.
void TestConfigLists::ncApplyExistingRewritesSection()
{
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    cfg->PrgList->setCurrentRow(0);
    cfg->NCPrg->setText(QStringLiteral("trumpf2 %FILE"));
    cfg->UebernehmenClick();
    QVERIFY(env.dialogs.calls().isEmpty());
    const zk::ini::IniFile ini = env.file();
    QCOMPARE(machines(ini, QStringLiteral("PrgMasch")), (QStringList{"TRUMPF1", "AMADA", "FINN"}));
    QCOMPARE(ini.readString(QStringLiteral("TRUMPF1"), QStringLiteral("Programm")), QStringLiteral("trumpf2 %FILE"));
    QVERIFY(!ini.valueExists(QStringLiteral("TRUMPF1"), QStringLiteral("Extra")));
}

// A name that differs just in case means the same machine. The list entry and the section header
// keep the old spelling "L49", and the new one "l49" goes into the TCMasch key inside the section.
void TestConfigLists::truTopsApplyNameDifferingInCase()
{
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    cfg->TCMaschList->setCurrentRow(0);
    QCOMPARE(cfg->TCMasch->text(), QStringLiteral("L49"));
    // The file has this folder without a final slash and the field adds one. The GEO folder below
    // is shown as stored.
    QCOMPARE(cfg->TCGmtDir->text(), QStringLiteral("/trutops/gmt/"));
    QCOMPARE(cfg->TCGeoDir->text(), QStringLiteral("/trutops/geo"));
    cfg->TCMasch->setText(QStringLiteral("l49"));
    cfg->TCControl->setText(QStringLiteral("Sin 840D sl"));
    cfg->TCGmtDir->clear();
    cfg->BtnTCMaschClick();

    QCOMPARE(items(cfg->TCMaschList), QStringList{"L49"});
    const zk::ini::IniFile ini = env.file();
    QCOMPARE(machines(ini, QStringLiteral("TCMasch")), QStringList{"L49"});
    QCOMPARE(ini.readSections().count(QStringLiteral("L49")), 1);
    // Holds whether or not section lookup respects case: if "l49" is found at all, the header must
    // still be spelled "L49".
    QVERIFY(!ini.sectionExists(QStringLiteral("l49")) || ini.readSections().contains(QStringLiteral("L49")));
    QCOMPARE(ini.readString(QStringLiteral("L49"), QStringLiteral("TCMasch")), QStringLiteral("l49"));
    QCOMPARE(ini.readString(QStringLiteral("L49"), QStringLiteral("TCControl")), QStringLiteral("Sin 840D sl"));
    // A cleared folder is stored empty and does not turn into a lone slash.
    QCOMPARE(ini.readString(QStringLiteral("L49"), QStringLiteral("TCGmtDir")), QString());
}

// A machine is loaded first, so that the fields have something to lose when the selection is taken
// away.
void TestConfigLists::truTopsNoMachineClearsFields()
{
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    cfg->TCMaschList->setCurrentRow(0);
    QCOMPARE(cfg->TCTyp->currentText(), QStringLiteral("Laser"));
    cfg->TCMaschList->setCurrentRow(-1);
    for (QLineEdit *e : {cfg->TCMasch, cfg->TCControl, cfg->TCMaschname, cfg->TCControlName, cfg->TCMachineType,
                         cfg->TCGeoDir, cfg->TCGmtDir, cfg->TCJobDir, cfg->TCLCCDir})
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    QVERIFY(cfg->TCTyp->currentText().isEmpty());
}

void TestConfigLists::truTopsDeleteMachine()
{
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    // A second machine is added first, so that deleting L49 leaves one that has to move from index
    // 1 to index 0.
    cfg->TCMasch->setText(QStringLiteral("L76"));
    cfg->BtnTCMaschClick();
    cfg->TCMaschList->setCurrentRow(0);
    cfg->TCMaschListDelete();
    QCOMPARE(items(cfg->TCMaschList), QStringList{"L76"});
    const zk::ini::IniFile ini = env.file();
    QCOMPARE(machines(ini, QStringLiteral("TCMasch")), QStringList{"L76"});
    QVERIFY(!ini.sectionExists(QStringLiteral("L49")));
    QCOMPARE(ini.readString(QStringLiteral("L76"), QStringLiteral("TCMasch")), QStringLiteral("L76"));
}

// A machine's name becomes a section of the same settings file, so it must not meet a section that
// serves something else: a fixed one, an extension or a machine of the other list. The rows vary
// the case on purpose. "inventor" is refused although the test file has no such section, and a
// closing bracket would end the section header early.
void TestConfigLists::reservedNamesRefused_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("name");
    QTest::newRow("nc Configuration") << "nc" << "CONFIGURATION";
    QTest::newRow("nc PrgExt") << "nc" << "PRGEXT";
    QTest::newRow("nc extension section") << "nc" << ".DWG";
    QTest::newRow("nc TruTops machine") << "nc" << "L49";
    QTest::newRow("nc bracket") << "nc" << "A]B";
    QTest::newRow("tc Inventor") << "tc" << "inventor";
    QTest::newRow("tc SuchDlg") << "tc" << "SuchDlg";
    QTest::newRow("tc NC machine") << "tc" << "Amada";
}

void TestConfigLists::reservedNamesRefused()
{
    QFETCH(QString, list);
    QFETCH(QString, name);
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    // Kept as raw bytes, so the comparison at the end also notices a rewrite that leaves the
    // values alone.
    const QByteArray before = zk::test::readFile(env.iniPath());
    if (list == QLatin1String("nc")) {
        cfg->CNCEdit->setText(name);
        cfg->UebernehmenClick();
        // The counts are those of the test file, three NC machines and one TruTops machine; a
        // refused name must not stay in the list either.
        QCOMPARE(cfg->PrgList->count(), 3);
    } else {
        cfg->TCMasch->setText(name);
        cfg->BtnTCMaschClick();
        QCOMPARE(cfg->TCMaschList->count(), 1);
    }
    QCOMPARE(env.dialogs.calls().size(), 1);
    QCOMPARE(env.dialogs.calls().first().icon, zk::ui::Icon::Error);
    QVERIFY(env.dialogs.texts().first().startsWith(QStringLiteral("Der Name \"")));
    QCOMPARE(zk::test::readFile(env.iniPath()), before);
}

void TestConfigLists::extensionListNormalisedAndApplied()
{
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    // The empty Ext-1 was dropped at load and the file renumbered to match.
    QCOMPARE(items(cfg->PrgExtBox), (QStringList{".DWG", ".IDW", ".IPT"}));
    zk::ini::IniFile ini = env.file();
    QCOMPARE(ini.readString(QStringLiteral("PrgExt"), QStringLiteral("MaxExt")), QStringLiteral("2"));
    QCOMPARE(ini.readString(QStringLiteral("PrgExt"), QStringLiteral("Ext-1")), QStringLiteral(".IDW"));
    // The check mark travels with its extension: .IDW was number 2 and switched off, and is now
    // number 1 and still off.
    QCOMPARE(ini.readString(QStringLiteral("PrgExt"), QStringLiteral("On-1")), QStringLiteral("0"));
    // The highest old number has to go, or the last extension would be stored twice.
    QVERIFY(!ini.valueExists(QStringLiteral("PrgExt"), QStringLiteral("Ext-3")));

    // A new extension typed in lower case without its dot.
    cfg->PrgExtBox->setCurrentRow(-1);
    cfg->PrgExt->setText(QStringLiteral("step"));
    cfg->edPrgFilename->setText(QStringLiteral("\"/opt/Free CAD/freecad\" \"%FILE\""));
    cfg->PrgShow->setCurrentIndex(-1);
    cfg->btnExtUebernehmenClick();
    // Applying adds the dot and turns the text to upper case before the entry is listed.
    QCOMPARE(items(cfg->PrgExtBox), (QStringList{".DWG", ".IDW", ".IPT", ".STEP"}));
    QCOMPARE(cfg->PrgExtBox->item(3)->checkState(), Qt::Checked);
    ini = env.file();
    QCOMPARE(ini.readString(QStringLiteral("PrgExt"), QStringLiteral("MaxExt")), QStringLiteral("3"));
    QCOMPARE(ini.readString(QStringLiteral("PrgExt"), QStringLiteral("Ext-2")), QStringLiteral(".IPT"));
    QCOMPARE(ini.readString(QStringLiteral("PrgExt"), QStringLiteral("Ext-3")), QStringLiteral(".STEP"));
    QCOMPARE(ini.readString(QStringLiteral(".STEP"), QStringLiteral("Program")),
             QStringLiteral("\"/opt/Free CAD/freecad\" \"%FILE\""));
    QCOMPARE(ini.readString(QStringLiteral(".STEP"), QStringLiteral("Show")), QStringLiteral("3"));
    // The lookup ignores case, though the entry was stored as ".STEP".
    QCOMPARE(cfg->extEntry(QStringLiteral(".step"))->PrgFile, QStringLiteral("\"/opt/Free CAD/freecad\" \"%FILE\""));
    // The table behind the list grows along with it, one entry for each of the four rows.
    QCOMPARE(cfg->ExtPrg.size(), 4);

    // OK writes the list again and the check marks with it.
    cfg->PrgExtBox->item(0)->setCheckState(Qt::Unchecked);
    cfg->Okbtn->click();
    ini = env.file();
    QCOMPARE(ini.readString(QStringLiteral("PrgExt"), QStringLiteral("On-0")), QStringLiteral("0"));
    QCOMPARE(ini.readString(QStringLiteral("PrgExt"), QStringLiteral("Ext-3")), QStringLiteral(".STEP"));
}

void TestConfigLists::extensionDeleteRenumbers()
{
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    cfg->PrgExtBox->setCurrentRow(0);
    cfg->PrgExtBoxDelete();
    QCOMPARE(items(cfg->PrgExtBox), (QStringList{".IDW", ".IPT"}));
    const zk::ini::IniFile ini = env.file();
    QCOMPARE(ini.readString(QStringLiteral("PrgExt"), QStringLiteral("MaxExt")), QStringLiteral("1"));
    QCOMPARE(ini.readString(QStringLiteral("PrgExt"), QStringLiteral("Ext-0")), QStringLiteral(".IDW"));
    QCOMPARE(ini.readString(QStringLiteral("PrgExt"), QStringLiteral("On-0")), QStringLiteral("0"));
    QCOMPARE(ini.readString(QStringLiteral("PrgExt"), QStringLiteral("On-1")), QStringLiteral("1"));
    QVERIFY(!ini.valueExists(QStringLiteral("PrgExt"), QStringLiteral("Ext-2")));
    QVERIFY(!ini.sectionExists(QStringLiteral(".DWG")));
    QCOMPARE(cfg->ExtPrg.size(), 2);
    // The selection passes to the row that moved up, and its values fill the fields.
    QCOMPARE(cfg->PrgExt->text(), QStringLiteral(".IDW"));
}

void TestConfigLists::extensionTemplatesAndViewerRule()
{
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    // The menu is already set when the dialog has been built. The stored text is split at the
    // semicolon into two templates.
    QCOMPARE(env.host.templateMenus.value(QStringLiteral(".IDW")),
             (QStringList{"/vorlagen/norm.idw", "/vorlagen/kunde.idw"}));
    // The .IPT entry starts InventorView.exe and its command is switched off; the .IDW entry names
    // no program and its command stays on. Each default is the opposite of what is expected, so a
    // call that was never made fails the check.
    QCOMPARE(env.host.commands.value(QStringLiteral("InventorReplaceIPT"), true), false);
    QCOMPARE(env.host.commands.value(QStringLiteral("InventorReplaceIDWReferenzBtn"), false), true);

    // One template left: the drop-down goes at the next rebuild.
    cfg->PrgExtBox->setCurrentRow(1);
    cfg->edPrgTemplates->setText(QStringLiteral("/vorlagen/norm.idw"));
    cfg->btnExtUebernehmenClick();
    // The default is a filled list for the same reason: the test passes only if an empty menu was
    // really sent.
    QVERIFY(env.host.templateMenus.value(QStringLiteral(".IDW"), {QStringLiteral("x")}).isEmpty());
}

// Leaves an unapplied edit on two pages, so that OK has to ask twice. Both questions have the same
// text; the stored values tell which answer went where.
void TestConfigLists::pendingEditsAskAtOk()
{
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    cfg->show();
    cfg->PrgExtBox->setCurrentRow(0);
    // Typed and not set, because a line edit emits textEdited for typing but not for setText().
    QTest::keyClicks(cfg->PrgDDEOpen, QStringLiteral("[open(\"%FILE\")]"));
    cfg->PrgList->setCurrentRow(2);
    QTest::keyClicks(cfg->NCDDETopic, QStringLiteral("System"));
    // The answers are used in the order given: Yes goes to the extension and its key is stored, No
    // goes to the machine and its key is not.
    env.dialogs.answer(zk::ui::Button::Yes).answer(zk::ui::Button::No);
    cfg->Okbtn->click();
    QCOMPARE(env.dialogs.texts(), (QStringList{"Sollen die Änderungen Übernommen werden?",
                                               "Sollen die Änderungen Übernommen werden?"}));
    const zk::ini::IniFile ini = env.file();
    QCOMPARE(ini.readString(QStringLiteral(".DWG"), QStringLiteral("DDEOpen")), QStringLiteral("[open(\"%FILE\")]"));
    QVERIFY(!ini.valueExists(QStringLiteral("FINN"), QStringLiteral("NCTopic")));
}

// Runs the order dialog twice over the same files. Cancelling keeps the old text, and accepting
// replaces it with the chosen order.
void TestConfigLists::templateOrderDialog()
{
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    cfg->edPrgTemplates->setText(QStringLiteral("/alt.idw"));
    const QStringList files = {QStringLiteral("/v/a.idw"), QStringLiteral("/v/b.idw"), QStringLiteral("/v/c.idw")};

    onNextModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    cfg->chooseTemplates(files);
    QCOMPARE(cfg->edPrgTemplates->text(), QStringLiteral("/alt.idw"));

    onNextModal([](QWidget *w) {
        auto *dlg = qobject_cast<TfrmTemplate *>(w);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Reihenfolge der Vorlagen bestimmen"));
        dlg->lbTemplate->setCurrentRow(2);
        MoveFocusedListItem(dlg->lbTemplate, 0);
        dlg->OKBtn->click();
    });
    cfg->chooseTemplates(files);
    // The last item was dragged to the front, so a, b, c becomes c, a, b. The final entry ends in
    // a semicolon too.
    QCOMPARE(cfg->edPrgTemplates->text(), QStringLiteral("/v/c.idw;/v/a.idw;/v/b.idw;"));
}

// The right-hand list offers what the left-hand one does not hold yet, and a button is enabled
// just while it has something to move. Accepting an emptied order clears the field, and cancelling
// after a change leaves it alone.
void TestConfigLists::boostOrderDialog()
{
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    cfg->TCBoostParts_PExt->setText(QStringLiteral(".ipt;.dwg;"));
    onNextModal([](QWidget *w) {
        auto *dlg = qobject_cast<TfrmBoostPartsExt *>(w);
        QVERIFY(dlg);
        QCOMPARE(items(dlg->DstListBox), (QStringList{".ipt", ".dwg"}));
        // Of the listed extensions only the CAD formats not yet chosen are offered.
        QCOMPARE(items(dlg->SrcListBox), QStringList()); // .idw is no Boost format, the others are chosen
        QVERIFY(!dlg->btnLeft->isEnabled());
        // The Right button moves the selected entries, so one has to be selected before the click.
        dlg->DstListBox->item(1)->setSelected(true);
        dlg->btnRight->click();
        QCOMPARE(items(dlg->SrcListBox), QStringList{".dwg"});
        QVERIFY(dlg->btnLeft->isEnabled());
        dlg->btnAllRight->click();
        QVERIFY(!dlg->btnRight->isEnabled());
        dlg->OKBtn->click();
    });
    cfg->TCBoostParts_PExtRightButtonClick();
    QCOMPARE(cfg->TCBoostParts_PExt->text(), QString()); // an empty order is the empty text

    onNextModal([](QWidget *w) {
        auto *dlg = qobject_cast<TfrmBoostPartsExt *>(w);
        // The order is changed before cancelling, so the unchanged field below proves that Cancel
        // discards it.
        dlg->btnAllLeft->click();
        dlg->CancelBtn->click();
    });
    cfg->TCBoostParts_PExtRightButtonClick();
    QCOMPARE(cfg->TCBoostParts_PExt->text(), QString());
}

// The tag is the number at the start of the archive name, and the label pads it to four digits: 12
// gives ar0012, and 12345 is not cut. Without a leading number the tag is -1 and the label empty,
// even if a number follows later in the name.
void TestConfigLists::archiveLabel_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("label");
    QTest::newRow("number 12") << "12 Blechteile" << 12 << "/ar/u/ar/ar0012/c2d/archiv";
    QTest::newRow("five digits") << "12345 Alt" << 12345 << "/ar/u/ar/ar12345/c2d/archiv";
    QTest::newRow("no number") << "Blechteile 12" << -1 << "";
    QTest::newRow("empty") << "" << -1 << "";
}

void TestConfigLists::archiveLabel()
{
    QFETCH(QString, archive);
    QFETCH(int, tag);
    QFETCH(QString, label);
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    // The label begins with this folder, so it is set before the archive is chosen.
    cfg->ArDrive->setText(QStringLiteral("/ar/"));
    cfg->PNArCombo->setEditText(archive);
    QCOMPARE(cfg->PNArCombo->property("Tag").toInt(), tag);
    QCOMPARE(cfg->ArLabel->text(), label);
    cfg->Okbtn->click();
    // 99 is none of the expected tags, so a key that was not written can't pass for a right one.
    QCOMPARE(env.file().readInteger(kCfg, QStringLiteral("PNArchivTag"), 99), tag);
}

void TestConfigLists::inventorFileNameRules()
{
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    cfg->show();
    cfg->INV_IndexHint->clear();
    // The point and the semicolon are dropped as they are typed, and the blanks stay.
    QTest::keyClicks(cfg->INV_IndexHint, QStringLiteral("Rev. A; neu"));
    QCOMPARE(cfg->INV_IndexHint->text(), QStringLiteral("Rev A neu"));
    cfg->INV_ExportDWGFileName->setText(QStringLiteral("Data"));
    // Called directly, because setting the text does not move the focus and the rule is applied on
    // leaving the field. It puts an underscore in front; an empty field ends up as the underscore
    // alone.
    cfg->INV_ExportDWGFileNameExit();
    QCOMPARE(cfg->INV_ExportDWGFileName->text(), QStringLiteral("_Data"));
    cfg->INV_ExportDWGFileName->clear();
    cfg->INV_ExportDWGFileNameExit();
    QCOMPARE(cfg->INV_ExportDWGFileName->text(), QStringLiteral("_"));

    // Every add-in box shows or hides its bar button.
    cfg->INV_Addin_STL_erstellen->click();
    // The click switches the box off and hides its button. The one checked next was not clicked
    // and stays visible.
    QCOMPARE(env.host.items.value(QStringLiteral("INV_Stl"), true), false);
    QCOMPARE(env.host.items.value(QStringLiteral("INV_SaveAll"), false), true);
}

// The file codes %f, %F, %u and %U become %FILE, an icon code is dropped, and a doubled percent
// sign becomes a single one. A command without a file code gets %FILE at the end, as it would
// otherwise start without the file. In the last row the entry holds a backslash and an s, which
// the desktop format uses for a blank.
void TestConfigLists::desktopExecToCommand_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("command");
    QTest::newRow("plain %f") << "okular %f" << "okular %FILE";
    QTest::newRow("%U and an icon code") << "firefox --new-window %U %i" << "firefox --new-window %FILE";
    QTest::newRow("quoted program kept quoted") << "\"/opt/My Viewer/view\" --flag %F"
                                                << "\"/opt/My Viewer/view\" --flag %FILE";
    QTest::newRow("no file code") << "gimp" << "gimp %FILE";
    QTest::newRow("escaped percent") << "tool --pct=50%% %u" << "tool --pct=50% %FILE";
    QTest::newRow("desktop escape of a blank") << "my\\sprog %f" << "my prog %FILE";
}

void TestConfigLists::desktopExecToCommand()
{
    QFETCH(QString, exec);
    QFETCH(QString, command);
    QCOMPARE(DesktopExecToCommand(exec), command);
}

void TestConfigLists::defaultProgramFromDesktop()
{
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    // The desktop only names a program that is installed.
    const QString program = env.home.path() + QStringLiteral("/bin/plotview");
    zk::test::writeFile(program, "#!/bin/sh\n");
    // The execute permission is part of being installed; writing the script alone does not give
    // it.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The second group has an Exec line of its own. The expected command comes from the first
    // group, so reading has to stop at the group's end.
    zk::test::writeFile(env.home.dataHome() + QStringLiteral("/applications/zk-plotview.desktop"),
               "[Desktop Entry]\nType=Application\nName=Plot\nExec=" + QFile::encodeName(program)
                   + " --single %U\n[Desktop Action new]\nExec=plotview --new\n");
    // Links the PDF type to the entry above. The lookup goes from the extension to the type, from
    // there to the entry and then to its Exec line.
    zk::test::writeFile(env.home.configHome() + QStringLiteral("/mimeapps.list"),
               "[Default Applications]\napplication/pdf=zk-plotview.desktop\n");
    const QString expected = program + QStringLiteral(" --single %FILE");
    // The replacement text makes a failed lookup readable in the test output.
    QCOMPARE(DefaultProgramForExtension(QStringLiteral(".PDF")).value_or(QStringLiteral("<none>")), expected);

    cfg->PrgExtBox->setCurrentRow(-1);
    cfg->PrgExt->setText(QStringLiteral("pdf"));
    cfg->BtnFindExtClick();
    QCOMPARE(cfg->PrgExt->text(), QStringLiteral(".PDF"));
    QCOMPARE(cfg->edPrgFilename->text(), expected);
    // A program that was found counts as an edit that has not been applied yet.
    QVERIFY(cfg->ExtChange);
    QVERIFY(cfg->rbUseIntern->isEnabled());
}

void TestConfigLists::activeMaskPage()
{
    Env env;
    TfrmConfig *cfg = env.dlg.get();
    const QString tableIni = env.home.path() + QStringLiteral("/db/Teile.ini");
    // CadPath has no final slash here, and the page shows it with one.
    zk::test::writeFile(tableIni, "[DatenBank]\r\nCadPath=/daten/teile\r\nFokus=Benennung\r\nIndex=ZeichNr\r\nFelder=12\r\n"
                         "DATEIZAEHLER=1\r\nEmailFeld=Mail\r\n[Default]\r\nMenge=1\r\n[onCopy]\r\nZeichNr=\r\n");
    env.host.mask = {true, QStringLiteral("/masken/TEILE.DBM"), QStringLiteral("/daten/db/"), QStringLiteral("Teile"), tableIni};
    cfg->setActivePage(12);
    QCOMPARE(cfg->SectionCaption->text(), QStringLiteral("Aktive Maske"));
    QCOMPARE(cfg->AktiveMaske->text(), QStringLiteral("/masken/TEILE.DBM"));
    // The page joins the table folder and the table name given by the host.
    QCOMPARE(cfg->AktiveTabelle->text(), QStringLiteral("/daten/db/Teile"));
    QCOMPARE(cfg->lbCadPath->text(), QStringLiteral("/daten/teile/"));
    QCOMPARE(cfg->lbEingabeFokus->text(), QStringLiteral("Benennung"));
    QCOMPARE(cfg->lbEmailFeld->text(), QStringLiteral("Mail"));
    const QStringList memo = cfg->mIniwerte->toPlainText().split(QLatin1Char('\n'));
    // The sections appear in a fixed order and with headings of the page's own. [AutoFill] is
    // listed though the file has none, and [Default] is shown as [DEFAULT].
    QCOMPARE(memo.mid(0, 6), (QStringList{"[AutoFill]", "", "[DEFAULT]", "Menge=1", "", "[SQLUpdate]"}));
    QVERIFY(memo.contains(QStringLiteral("ZeichNr=")));

    env.host.mask = {};
    cfg->setActivePage(0);
    // The page is filled when it is shown, so the test leaves it and comes back for the changed
    // mask to be noticed.
    cfg->setActivePage(12);
    QCOMPARE(cfg->AktiveMaske->text(), QStringLiteral("Keine Maske geladen"));
    QCOMPARE(cfg->lbEingabeFokus->text(), QStringLiteral("Benennung")); // an earlier visit's labels stay
}

void TestConfigLists::ncPageTakesTheFilesMachineList()
{
    const QString prg = QStringLiteral("PrgMasch");
    {
        Env env;
        TfrmConfig *cfg = env.dlg.get();
        // Another program changed the list after the dialog read the file;
        // a blank name is no machine.
        zk::ini::IniFile ini = env.file();
        // The last index is now 3. Number 1 is blank and is skipped, and the blanks around LASER
        // are removed, which leaves TRUMPF1, FINN and LASER.
        ini.writeString(prg, QStringLiteral("MaxMasch"), QStringLiteral("3"));
        ini.writeString(prg, QStringLiteral("Maschine-1"), QStringLiteral("  "));
        ini.writeString(prg, QStringLiteral("Maschine-3"), QStringLiteral(" LASER "));
        QVERIFY(ini.save());
        // Saving the file does not reach the dialog by itself; the list changes when the page is
        // shown.
        QCOMPARE(items(cfg->PrgList), (QStringList{"TRUMPF1", "AMADA", "FINN"}));
        cfg->setActivePage(5);
        QCOMPARE(cfg->SectionCaption->text(), QStringLiteral("NC Programme"));
        QCOMPARE(items(cfg->PrgList), (QStringList{"TRUMPF1", "FINN", "LASER"}));
        // Only the first showing reads it.
        ini.writeString(prg, QStringLiteral("MaxMasch"), QStringLiteral("0"));
        // A second reading would now give TRUMPF1 alone, so the unchanged list below shows that
        // none took place.
        QVERIFY(ini.save());
        cfg->setActivePage(0);
        cfg->setActivePage(5);
        QCOMPARE(items(cfg->PrgList), (QStringList{"TRUMPF1", "FINN", "LASER"}));
    }
    {
        // A file that keeps no list leaves the dialog's as it was.
        Env env;
        TfrmConfig *cfg = env.dlg.get();
        zk::ini::IniFile ini = env.file();
        // Without this key the file counts as having no list, although the numbered names are
        // still in it.
        ini.deleteKey(prg, QStringLiteral("MaxMasch"));
        QVERIFY(ini.save());
        cfg->setActivePage(5);
        QCOMPARE(items(cfg->PrgList), (QStringList{"TRUMPF1", "AMADA", "FINN"}));
    }
}

void TestConfigLists::deviceOfEachComPort()
{
    // The device keys count from 1 and the ports from 0, so CNCDevice2 belongs to index 1, shown
    // as "COM 2". The blanks around its value are there to be trimmed.
    Env env(QByteArray(kLists).replace("DatenbankUser=TEST\r\n",
                                       "DatenbankUser=TEST\r\nCNCPort=1\r\nCNCComport=1\r\nCNCDevice2= /dev/ttyUSB0 \r\n"));
    TfrmConfig *cfg = env.dlg.get();
    // "COM 2" shows its own device, "COM 1" none and the default in grey.
    QCOMPARE(cfg->ComPort->currentText(), QStringLiteral("COM 2"));
    QCOMPARE(cfg->ComDevice->text(), QStringLiteral("/dev/ttyUSB0"));
    QVERIFY(cfg->ComDevice->isEnabled());
    cfg->ComPort->setCurrentIndex(0);
    QCOMPARE(cfg->ComDevice->text(), QString());
    // The default is a placeholder and not text, so it can't be mistaken for a device that was
    // entered.
    QCOMPARE(cfg->ComDevice->placeholderText(), QStringLiteral("/dev/ttyS0"));
    QTest::keyClicks(cfg->ComDevice, QStringLiteral("/dev/pts/7"));
    // Going to another port and back keeps what was typed for each.
    cfg->ComPort->setCurrentIndex(1);
    QCOMPARE(cfg->ComDevice->text(), QStringLiteral("/dev/ttyUSB0"));
    cfg->ComDevice->selectAll();
    // Emptying the field returns the port to its default, which is why no key is left for it after
    // OK.
    QTest::keyClick(cfg->ComDevice, Qt::Key_Delete);
    cfg->ComPort->setCurrentIndex(0);
    QCOMPARE(cfg->ComDevice->text(), QStringLiteral("/dev/pts/7"));
    cfg->Okbtn->click();

    // COM 1 got its key; COM 2 is back at its default and keeps none.
    const zk::ini::IniFile ini = env.file();
    QCOMPARE(ini.readString(kCfg, QStringLiteral("CNCDevice1")), QStringLiteral("/dev/pts/7"));
    QVERIFY(!ini.valueExists(kCfg, QStringLiteral("CNCDevice2")));
    SettingsLocation where;
    where.userFolder = env.userFolder;
    // A second store reads the file without the dialog, so these values come from disk. Index 1
    // has no key and gets its default, index 7 is the last port with one, and index 8 gives an
    // empty name.
    SettingsStore store(where);
    store.load();
    QCOMPARE(store.settings().serial.device(0), QStringLiteral("/dev/pts/7"));
    QCOMPARE(store.settings().serial.device(1), QStringLiteral("/dev/ttyS1"));
    QCOMPARE(store.settings().serial.device(7), QStringLiteral("/dev/ttyS7"));
    QCOMPARE(store.settings().serial.device(8), QString());
}

// One application object serves all the tests, so the search paths and the path map set by one Env
// last until the next one sets them again.
QTEST_MAIN(TestConfigLists)
#include "tst_configlists.moc"
