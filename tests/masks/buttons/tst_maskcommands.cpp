// The dispatcher of the mask buttons and its commands of the mask itself:
// presets (tag 10), a web address (tag 7), a program run with the record's
// values as arguments (tag 6), a number without a command, and a mask whose
// table is not open. On SQLite and PostgreSQL.

#include "core/launch/Launch.h"
#include "masks/buttons/MaskCommands.h"
#include "masks/controls/MaskBtn.h"
#include "masks/data/DataSource.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QTableView>
#include <QTest>

using namespace zk::test;
using zk::masks::MaskCommands;

namespace {

// The mask's host, recording the addresses it is asked to open.
class UrlHost : public MaskWindowHost
{
public:
    using MaskWindowHost::MaskWindowHost;
    QStringList opened;
    bool openUrl(const QString &address) override
    {
        opened << address;
        return true;
    }
};

struct CommandScene
{
    explicit CommandScene(const QString &engine)
        : db(engine)
    {
    }
    ~CommandScene()
    {
        closeMask(mask);
        setProgramStarter(previous);
    }

    bool build()
    {
        c = db.connect();
        if (!c || !createParts(*c, 2))
            return false;
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"
                                 "[DEFAULT]\nBenennung=Neu <Artikelnummer>\nZeichnungsnummer=\nGibtsNicht=x\n"
                                 "[Blech]\nDicke=2,5\n"
                                 "[onUrlWeb]\nUrl=https://example.com/teil/<Artikelnummer>\n"
                                 "[onUrlDatei]\nUrl=file:///etc/passwd\n"));
        const QString maskFile = writePartsMask(folders.maskFolder);
        QString dbm = readText(maskFile);
        const char *buttons[][2] = {{"10", ""}, {"10", "Ext=Blech"}, {"7", "Ext=Web"}, {"7", "Ext=Datei"},
                                    {"7", "Ext=Leer"}, {"6", "ZMaske=/bin/echo --teil <Benennung> %FILE"},
                                    {"6", "ZMaske=/bin/echo\nRunAs=1"}, {"42", ""}};
        for (int i = 0; i < 8; ++i)
            dbm += QStringLiteral("[Button_%1]\nName=B%1\nAction=%2\n%3\nLeft=%4\nTop=40\nWidth=40\nHeight=24\n")
                       .arg(i + 1)
                       .arg(QLatin1String(buttons[i][0]), QLatin1String(buttons[i][1]))
                       .arg(10 + 50 * i);
        writeText(maskFile, dbm);
        host = std::make_unique<UrlHost>(c.get(), folders.databaseFolder, folders.userFolder);
        mask = openMask(*host, maskFile);
        if (!mask)
            return false;
        commands.wire(*mask);
        previous = setProgramStarter([this](const QString &program, const QStringList &arguments, const QString &,
                                            zk::shell::ShowMode) {
            started << (QStringList{program} + arguments).join(u'|');
            return zk::shell::StartResult{};
        });
        return true;
    }
    TMaskBtn *button(int n) const
    {
        return qobject_cast<TMaskBtn *>(mask->FindComponent(QStringLiteral("Button%1").arg(n)));
    }
    zk::masks::DataSource &data() const { return *mask->MainDataSource(); }

    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    std::unique_ptr<UrlHost> host;
    QPointer<TfrmMaske> mask;
    MaskCommands commands;
    QStringList started;
    ProgramStarter previous;
};

} // namespace

class TestMaskCommands : public QObject
{
    Q_OBJECT

private slots:
    void presets_data() { addEngineRows(); }
    void presets();
    void webAddress_data() { addEngineRows(); }
    void webAddress();
    void runProgram_data() { addEngineRows(); }
    void runProgram();
    void noCommandAndNoTable_data() { addEngineRows(); }
    void noCommandAndNoTable();
    void searchPreselection_data() { addEngineRows(); }
    void searchPreselection();
};

void TestMaskCommands::presets()
{
    QFETCH(QString, engine);
    CommandScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    QVERIFY(s.data().edit());
    QVERIFY(s.data().setText(QStringLiteral("Zeichnungsnummer"), QStringLiteral("Z-7")));
    QVERIFY(s.data().post());
    ScriptedDialogs dialogs;
    // "DEFAULT": references put in, an empty value empties its field, a key
    // the table lacks is passed over; the record is left in edit state.
    QVERIFY(s.button(1)->isEnabled());
    s.button(1)->click();
    QCOMPARE(s.data().state(), zk::masks::DataState::Edit);
    QCOMPARE(s.data().text(QStringLiteral("Benennung")), QStringLiteral("Neu A-1"));
    QVERIFY(s.data().isNull(QStringLiteral("Zeichnungsnummer")));
    // Another section; the pending edit is posted first.
    s.button(2)->click();
    QCOMPARE(s.data().text(QStringLiteral("Dicke")), QStringLiteral("2,5"));
    QVERIFY(s.data().post());
    QCOMPARE(dbValue(*s.c, QStringLiteral("SELECT Benennung FROM Teile WHERE Artikelnummer = 'A-1'")).toString(),
             QStringLiteral("Neu A-1"));
    QCOMPARE(dialogs.texts(), QStringList());
}

void TestMaskCommands::webAddress()
{
    QFETCH(QString, engine);
    CommandScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    ScriptedDialogs dialogs;
    s.button(3)->click();
    QCOMPARE(s.host->opened, QStringList{"https://example.com/teil/A-1"});
    // Only web and mail addresses are opened; an empty Url does nothing.
    s.button(4)->click();
    s.button(5)->click();
    QCOMPARE(s.host->opened.size(), 1);
    QCOMPARE(dialogs.texts(),
             QStringList{"Die Adresse \"file:///etc/passwd\" ist keine Web- oder E-Mail-Adresse und wird nicht geöffnet."});
}

void TestMaskCommands::runProgram()
{
    QFETCH(QString, engine);
    CommandScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    // A value with blanks and a quote stays one argument (%FILE stands for the
    // command line itself, as written); a pending edit is posted, not dropped.
    QVERIFY(s.data().edit());
    QVERIFY(s.data().setText(QStringLiteral("Benennung"), QStringLiteral("Blech \"x\" --alles")));
    ScriptedDialogs dialogs;
    s.button(6)->click();
    QCOMPARE(s.started, QStringList{"/bin/echo|--teil|Blech \"x\" --alles|/bin/echo --teil <Benennung> %FILE"});
    QVERIFY(!s.data().isEditing());
    QCOMPARE(dbValue(*s.c, QStringLiteral("SELECT Benennung FROM Teile WHERE Artikelnummer = 'A-1'")).toString(),
             QStringLiteral("Blech \"x\" --alles"));
    // "As administrator" is refused in German and starts nothing.
    s.button(7)->click();
    QCOMPARE(s.started.size(), 1);
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY(dialogs.texts().first().contains(RunAsRefusedText));
    // Without the right to run programs nothing happens but the refusal.
    s.host->refusedRights.insert(11);
    s.button(6)->click();
    QCOMPARE(s.started.size(), 1);
    QCOMPARE(dialogs.texts().last(),
             QStringLiteral("Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!"));
    // The record's message comes first when its trigger names a program start
    // (1 or 2), not for a refused start.
    QStringList messages;
    s.commands.setRecordMessage([&](TfrmMaske &m) { messages << QString::number(m.messageTrigger()); });
    s.mask->setMessageTrigger(1);
    s.button(6)->click();
    QVERIFY(messages.isEmpty());
    s.host->refusedRights.remove(11);
    for (int trigger : {0, 1, 2, 3, -1}) {
        s.mask->setMessageTrigger(trigger);
        s.button(6)->click();
    }
    QCOMPARE(messages, (QStringList{"1", "2"}));
    QCOMPARE(s.started.size(), 6);
}

void TestMaskCommands::noCommandAndNoTable()
{
    QFETCH(QString, engine);
    CommandScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    // A number without a command only posts a pending edit.
    QVERIFY(s.data().edit());
    QVERIFY(s.data().setText(QStringLiteral("Benennung"), QStringLiteral("gepostet")));
    ScriptedDialogs dialogs;
    QVERIFY(s.button(8)->isEnabled());
    s.button(8)->click();
    QVERIFY(!s.data().isEditing());
    QCOMPARE(dbValue(*s.c, QStringLiteral("SELECT Benennung FROM Teile WHERE Artikelnummer = 'A-1'")).toString(),
             QStringLiteral("gepostet"));
    // The commands of parts not handed in stay disabled; a closed table is said.
    MaskCommands none;
    QVERIFY(!none.serves(MaskCommands::NcProgram));
    QVERIFY(!none.serves(MaskCommands::Drawing));
    s.mask->nxCachedDataSet()->close();
    s.commands.BtnClick(*s.mask, MaskCommands::Presets, s.button(1), Qt::NoModifier);
    QCOMPARE(dialogs.texts(), QStringList{"Keine Datenbank aktiv."});
}

// The search command hands its dialog the field to preselect: with Ctrl
// alone the mask field that had the focus last, otherwise the grid's focused
// column, whose operators the dialog then adjusts.
void TestMaskCommands::searchPreselection()
{
    QFETCH(QString, engine);
    CommandScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    QStringList asked;
    s.commands.setSearchDialog([&asked](TfrmMaske &, const QString &preselect, bool adjust) {
        asked << preselect.toLower() + (adjust ? QStringLiteral(" adjusted") : QString());
    });
    QWidget *editor = s.mask->editorOfField(QStringLiteral("Benennung"));
    QVERIFY(editor);
    s.mask->FeldonEnter(editor);
    QTableView *grid = s.mask->recordGrid();
    QVERIFY(grid);
    const int column = s.data().fieldIndex(QStringLiteral("Artikelnummer"));
    QVERIFY(column >= 0);
    grid->setCurrentIndex(grid->model()->index(0, column));
    ScriptedDialogs dialogs;
    for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
                                     Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)})
        s.commands.BtnClick(*s.mask, MaskCommands::Search, nullptr, m);
    QCOMPARE(asked, QStringList({"artikelnummer adjusted", "benennung", "artikelnummer adjusted"}));
    QCOMPARE(dialogs.texts(), QStringList());
}

QTEST_MAIN(TestMaskCommands)
#include "tst_maskcommands.moc"
