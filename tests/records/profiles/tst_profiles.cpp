// The field-list profiles: the file the dialog writes, overwriting and
// deleting profiles, loading into the caller's list, the refusal of lines the
// file cannot keep, and profiles of two tables side by side.

#include "platform/ini/IniFile.h"
#include "records/profiles/ProfileDlg.h"
#include "tests/support/scripteddialogs.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using zk::profiles::TfrmProfile;

namespace {

// Copies the item texts in row order, so that lists can be compared as a whole.
QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Clears first, because addItems() appends to what is there.
void setLines(QListWidget &list, const QStringList &lines)
{
    list.clear();
    list.addItems(lines);
}

// A dialog over the caller's list, shown (which reads the file).
struct Profiles
{
    // The file name, section prefix and list must be set before show(), since showing reads the
    // file. The folder comes with its trailing slash, and user and suffix join to
    // "tester_profile.ini".
    Profiles(const QString &folder, QListWidget &caller, const QString &section = {})
        : dialog(folder, QStringLiteral("tester"))
    {
        dialog.fProfil = QStringLiteral("_profile.ini");
        dialog.fSection = section;
        // The dialog only points to the caller's list, so the list must outlive it; the tests
        // declare it first.
        dialog.fListbox = &caller;
        dialog.show();
    }
    // Goes the way of the user: the name is typed, and the click happens only if that enabled the
    // button. False therefore means either a disabled button or a refused save.
    bool save(const QString &name)
    {
        dialog.edProfil->setText(name);
        return dialog.SaveBtn->isEnabled() && dialog.SaveBtnClick();
    }
    // Selecting a row also puts its name into the edit field and enables loading. A failing
    // QVERIFY leaves only this helper; the test is marked as failed but continues after the call.
    void select(const QString &name)
    {
        const QList<QListWidgetItem *> found = dialog.ProfileBox->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        dialog.ProfileBox->setCurrentItem(found.first());
    }
    TfrmProfile dialog;
};

} // namespace

class TestProfiles : public QObject
{
    Q_OBJECT
private slots:
    void saveOverwriteAndLoad();
    void deleteRenumbers();
    void missingEntries();
    void emptyListCannotBeSaved();
    void lineWithSemicolonIsRefused();
    void tablesDoNotMix();
};

void TestProfiles::saveOverwriteAndLoad()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QListWidget caller;
    setLines(caller, {QStringLiteral("Dicke=2"), QStringLiteral("Werkstoff=DC01")});
    {
        // The block ends the first dialog before the file is read, so the later checks and the
        // second dialog depend on the file alone.
        Profiles p(folder, caller);
        QVERIFY(p.save(QStringLiteral("Blech")));
        // The dialog reads the caller's list at the moment of saving, so changing the list between
        // two saves gives the profiles different lines.
        setLines(caller, {QStringLiteral("Menge=1")});
        QVERIFY(p.save(QStringLiteral("Einzeln")));
        // The same name again: its lines replaced, its place kept.
        setLines(caller, {QStringLiteral("Dicke=3"), QStringLiteral("Werkstoff=S235JR"), QStringLiteral("Menge=5")});
        QVERIFY(p.save(QStringLiteral("Blech")));
        QCOMPARE(items(p.dialog.ProfileBox), (QStringList{QStringLiteral("Blech"), QStringLiteral("Einzeln")}));
        QVERIFY(p.dialog.isVisible()); // saving keeps the dialog open
    }
    const zk::ini::IniFile ini(folder + QStringLiteral("tester_profile.ini"));
    // MaxMT is the highest number in use, not the count: two profiles are MT-0 and MT-1, giving 1.
    // The default of -1 tells a missing entry from a real one.
    QCOMPARE(ini.readInteger(QStringLiteral("MULTIEDIT"), QStringLiteral("MaxMT"), -1), 1);
    QCOMPARE(ini.readString(QStringLiteral("MULTIEDIT"), QStringLiteral("MT-0")), QStringLiteral("Blech"));
    // Each line is closed by a semicolon, the last one included; reading relies on that, as
    // missingEntries() shows.
    QCOMPARE(ini.readString(QStringLiteral("MT-Blech"), QStringLiteral("Profile")),
             QStringLiteral("Dicke=3;Werkstoff=S235JR;Menge=5;"));

    // A line found in no profile, so the comparison after loading proves that the list is replaced
    // and not extended.
    setLines(caller, {QStringLiteral("alt")});
    Profiles p(folder, caller);
    p.select(QStringLiteral("Einzeln"));
    QVERIFY(p.dialog.LoadBtn->isEnabled());
    QCOMPARE(p.dialog.edProfil->text(), QStringLiteral("Einzeln"));
    // Return in the list acts like the load button: it fills the caller's list and closes the
    // dialog as accepted.
    QTest::keyClick(p.dialog.ProfileBox, Qt::Key_Return);
    QCOMPARE(items(&caller), QStringList{QStringLiteral("Menge=1")});
    QCOMPARE(p.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(p.dialog.bbCancel->text(), QStringLiteral("Schliessen"));
}

void TestProfiles::deleteRenumbers()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QListWidget caller;
    setLines(caller, {QStringLiteral("a=1")});
    Profiles p(folder, caller);
    // Leaves MT-0 to MT-2 with MaxMT=2, so that the deletion below hits the middle one.
    for (const char *name : {"Eins", "Zwei", "Drei"})
        QVERIFY(p.save(QLatin1String(name)));
    p.select(QStringLiteral("Zwei"));
    QTest::keyClick(p.dialog.ProfileBox, Qt::Key_Delete);
    QCOMPARE(items(p.dialog.ProfileBox), (QStringList{QStringLiteral("Eins"), QStringLiteral("Drei")}));
    // After the deletion the row before the deleted one is current.
    QCOMPARE(p.dialog.ProfileBox->currentItem()->text(), QStringLiteral("Eins"));
    const zk::ini::IniFile ini(folder + QStringLiteral("tester_profile.ini"));
    // "Drei" moves from MT-2 to MT-1 and MaxMT drops from 2 to 1. Without the move, a gap would be
    // listed as "ERROR".
    QCOMPARE(ini.readInteger(QStringLiteral("MULTIEDIT"), QStringLiteral("MaxMT"), -1), 1);
    QCOMPARE(ini.readString(QStringLiteral("MULTIEDIT"), QStringLiteral("MT-1")), QStringLiteral("Drei"));
    // The old last key must go as well, or "Drei" would stand in the file under two numbers.
    QVERIFY(!ini.valueExists(QStringLiteral("MULTIEDIT"), QStringLiteral("MT-2")));
    QVERIFY(!ini.sectionExists(QStringLiteral("MT-Zwei")));
    // Lines are stored under the profile's name, not its number, so renumbering leaves this
    // section where it is.
    QVERIFY(ini.sectionExists(QStringLiteral("MT-Drei")));
}

void TestProfiles::missingEntries()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QFile file(folder + QStringLiteral("tester_profile.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // MaxMT=2 promises three profiles, but MT-1 has no key and "Weg" has no section. In the
    // Profile line only the first "=" separates key and value; the later ones belong to the stored
    // lines.
    file.write("[MULTIEDIT]\r\nMaxMT=2\r\nMT-0=Eins\r\nMT-2=Weg\r\n[MT-Eins]\r\nProfile=x=1;y=2;Rest\r\n");
    file.close();
    QListWidget caller;
    setLines(caller, {QStringLiteral("bleibt")});
    Profiles p(folder, caller);
    // A numbered key missing shows as "ERROR".
    QCOMPARE(items(p.dialog.ProfileBox), (QStringList{QStringLiteral("Eins"), QStringLiteral("ERROR"), QStringLiteral("Weg")}));
    // A profile whose section is gone leaves the caller's lines alone.
    p.select(QStringLiteral("Weg"));
    // The click is called directly, and the list must still hold "bleibt" afterwards: it may be
    // cleared only once stored lines have been found.
    p.dialog.LoadBtnClick();
    QCOMPARE(items(&caller), QStringList{QStringLiteral("bleibt")});
    // Text after the last ";" is no line.
    Profiles q(folder, caller);
    q.select(QStringLiteral("Eins"));
    q.dialog.LoadBtnClick();
    QCOMPARE(items(&caller), (QStringList{QStringLiteral("x=1"), QStringLiteral("y=2")}));
}

void TestProfiles::emptyListCannotBeSaved()
{
    QTemporaryDir dir;
    QListWidget caller;
    Profiles p(dir.path() + QLatin1Char('/'), caller);
    // A name alone is not enough to save; the caller's list must have lines too. Loading stays
    // disabled because no profile exists yet.
    p.dialog.edProfil->setText(QStringLiteral("Name"));
    QVERIFY(!p.dialog.SaveBtn->isEnabled());
    QVERIFY(!p.dialog.LoadBtn->isEnabled());
}

void TestProfiles::lineWithSemicolonIsRefused()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QListWidget caller;
    // Semicolons separate the stored lines, so this one would come back as two: "Bemerkung=a" and
    // "b".
    setLines(caller, {QStringLiteral("Bemerkung=a;b")});
    // Records the message the refusal shows, which must name both the line and the profile.
    zk::test::ScriptedDialogs dialogs;
    Profiles p(folder, caller);
    QVERIFY(!p.save(QStringLiteral("Kaputt")));
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY(dialogs.texts().at(0).contains(QStringLiteral("Bemerkung=a;b")));
    QVERIFY(dialogs.texts().at(0).contains(QStringLiteral("Kaputt")));
    QCOMPARE(p.dialog.ProfileBox->count(), 0);
    // The refusal comes before anything is written, so not even an empty file appears.
    QVERIFY(!QFile::exists(folder + QStringLiteral("tester_profile.ini")));
}

void TestProfiles::tablesDoNotMix()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QListWidget caller;
    setLines(caller, {QStringLiteral("Artikelnummer")});
    {
        // The section prefix keeps the tables apart within one file: profile "Kurz" of this table
        // is stored in [Teile_MT-Kurz].
        Profiles teile(folder, caller, QStringLiteral("Teile_"));
        QVERIFY(teile.save(QStringLiteral("Kurz")));
    }
    setLines(caller, {QStringLiteral("Auftrag")});
    Profiles auftraege(folder, caller, QStringLiteral("Auftraege_"));
    // The file already holds a profile, but under the other prefix, so this dialog starts empty
    // and can use the same name again.
    QCOMPARE(auftraege.dialog.ProfileBox->count(), 0);
    QVERIFY(auftraege.save(QStringLiteral("Kurz")));
    const zk::ini::IniFile ini(folder + QStringLiteral("tester_profile.ini"));
    QCOMPARE(ini.readString(QStringLiteral("Teile_MT-Kurz"), QStringLiteral("Profile")), QStringLiteral("Artikelnummer;"));
    QCOMPARE(ini.readString(QStringLiteral("Auftraege_MT-Kurz"), QStringLiteral("Profile")), QStringLiteral("Auftrag;"));
}

QTEST_MAIN(TestProfiles)
#include "tst_profiles.moc"
