/*
 * Signs users in against small rights files in temporary folders and checks which rights they get,
 * what they are asked and what the sign-in leaves in the object. The usual order is to write the
 * file, set its path, call ReadAtSignIn, which loads the groups and the administrator flag, and
 * then call CheckForAccess. Scripted dialogs take the place of real ones and record each call, so
 * a test can also prove that nothing was shown. A granted right comes from a character in a
 * group's flag string, and the last table tests that reading directly without a file.
 */
#include "core/rights/Rights.h"

#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

using zk::test::ScriptedDialogs;

namespace {

// The UTF-8 byte order mark, put in front of the text by one row of bomAndNoBomReadAlike.
const QByteArray kBom = "\xEF\xBB\xBF";

// The rights file used by most rows: an administrator, users with and
// without groups, groups with short, exact and long flag strings.
const QByteArray kRights =
    "[CONFIG]\r\n"
    "ADMIN=Chef\r\n"
    "[chef]\r\n"
    "Gruppe=Gast\r\n"
    "[anna]\r\n"
    "Gruppe=Kurz;Voll\r\n"
    "[bert]\r\n"
    "Gruppe=Kurz\r\n"
    "[carl]\r\n"
    "Setup=0\r\n"
    "[dora]\r\n"
    "Gruppe=\"Konstruktion Nord\", Gast\r\n"
    "[emil]\r\n"
    "Gruppe=Genau\r\n"
    "[fritz]\r\n"
    "Gruppe=Lang;Zeichen\r\n"
    "[gerd]\r\n"
    "Gruppe=Gast;;Voll\r\n"
    "[hans]\r\n"
    "Gruppe=Zeichen\r\n"
    "[Gast]\r\n"
    "Teile=100000000000000000\r\n"
    "[Kurz]\r\n"
    "Zeichnungen=0000\r\n"
    "[Voll]\r\n"
    "Zeichnungen=111111111111111111\r\n"
    "[Konstruktion Nord]\r\n"
    "Zeichnungen=001\r\n"
    "[Genau]\r\n"
    "Zeichnungen=000000000000000\r\n"
    "[Lang]\r\n"
    "Zeichnungen=1111111111111111\r\n"
    "[Zeichen]\r\n"
    "Zeichnungen=x0A2\r\n";

// Replaces the whole file and returns its path, or an empty string when it cannot be opened. The
// file is closed on return, so the bytes can be read by the code under test straight away.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(bytes);
    return path;
}

// Returns a complete argon2 string that carries its own salt and cost settings, or an empty string
// on failure. The salt is random, so two calls with the same password give different strings. The
// minimum limits keep the time and memory needed low.
QString argon2Hash(const QByteArray &password)
{
    char out[crypto_pwhash_STRBYTES];
    // sodium_init returns 1 when the library was initialised before, so only a negative value is a
    // failure.
    if (sodium_init() < 0
        || crypto_pwhash_str(out, password.constData(), quint64(password.size()), crypto_pwhash_OPSLIMIT_MIN,
                             crypto_pwhash_MEMLIMIT_MIN)
               != 0)
        return QString();
    return QString::fromLatin1(out);
}

} // namespace

class TestRights : public QObject
{
    Q_OBJECT

private slots:
    void rightsTable_data();
    void rightsTable();
    void noRightsFileGrantsAllAndAsksNothing();
    void bomAndNoBomReadAlike_data();
    void bomAndNoBomReadAlike();
    void password_data();
    void password();
    void serverModeChecksTheAuthenticatedLogin();
    void editedFileCountsAtNextCheck();
    void flagStrings_data();
    void flagStrings();

private:
    zk::test::TestHome m_home;
};

void TestRights::rightsTable_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<bool>("admin");

    // "chef" is only in group Gast, which refuses Zeichnungen; as the
    // administrator (named "Chef") he may do everything.
    QTest::newRow("administrator in other case") << "chef" << "Zeichnungen" << 4 << true << true;
    QTest::newRow("administrator, name typed upper case") << "CHEF" << "Zeichnungen" << 9 << true << true;
    // carl has a section but no Gruppe line. Without groups nothing restricts him, so every right
    // is granted.
    QTest::newRow("user without Gruppe") << "carl" << "Zeichnungen" << 4 << true << false;
    QTest::newRow("user without section") << "niemand" << "Zeichnungen" << 1 << true << false;
    // "0000" is read as "0000111111": right 5 comes from the appended ones.
    QTest::newRow("short string padded: right 5 granted") << "bert" << "Zeichnungen" << 5 << true << false;
    // "0000" plus six ones makes ten characters, so right 10 is the last one there and right 11 in
    // the row after next lies beyond the end.
    QTest::newRow("short string padded: right 10 granted") << "bert" << "Zeichnungen" << 10 << true << false;
    QTest::newRow("short string padded: right 3 refused") << "bert" << "Zeichnungen" << 3 << false << false;
    QTest::newRow("short string padded: right 11 beyond end") << "bert" << "Zeichnungen" << 11 << false << false;
    // One granting group is enough: Kurz has 0 at the third place, Voll has 1.
    QTest::newRow("second group grants what the first refuses") << "anna" << "Zeichnungen" << 3 << true << false;
    // Fifteen characters are taken as they stand. With six ones appended, right 16 in the next row
    // would be granted.
    QTest::newRow("exactly 15 characters not padded") << "emil" << "Zeichnungen" << 5 << false << false;
    QTest::newRow("exactly 15 characters, right 16 beyond end") << "emil" << "Zeichnungen" << 16 << false << false;
    QTest::newRow("16 ones, right 16 granted") << "fritz" << "Zeichnungen" << 16 << true << false;
    QTest::newRow("16 ones, right 17 beyond end") << "fritz" << "Zeichnungen" << 17 << false << false;
    // Rights count from 1, so 0 points at no character and is refused even in a string of ones.
    QTest::newRow("right 0 refused") << "fritz" << "Zeichnungen" << 0 << false << false;
    // A key missing from the group refuses, whereas an empty value is padded and grants the first
    // six rights, as flagStrings shows.
    QTest::newRow("group without key for the table") << "bert" << "Teile" << 1 << false << false;
    QTest::newRow("table key found in any case") << "anna" << "ZEICHNUNGEN" << 3 << true << false;
    QTest::newRow("group name with a blank, quoted") << "dora" << "Zeichnungen" << 3 << true << false;
    // Konstruktion Nord has "001", which gives right 3 but not right 2. dora's other group, Gast,
    // has no Zeichnungen key and cannot help.
    QTest::newRow("group name with a blank, its refusal") << "dora" << "Zeichnungen" << 2 << false << false;
    QTest::newRow("second group after the quoted one") << "dora" << "Teile" << 1 << true << false;
    // hans gets "x0A2" plus six ones. Letters refuse like 0, and the 2 at the fourth place grants
    // like 1.
    QTest::newRow("letter in flag string refuses") << "hans" << "Zeichnungen" << 1 << false << false;
    QTest::newRow("letter A in flag string refuses") << "hans" << "Zeichnungen" << 3 << false << false;
    QTest::newRow("digit 2 in flag string grants") << "hans" << "Zeichnungen" << 4 << true << false;
    QTest::newRow("empty list item skipped, next group counts") << "gerd" << "Zeichnungen" << 2 << true << false;
}

void TestRights::rightsTable()
{
    QFETCH(QString, user);
    QFETCH(QString, table);
    QFETCH(int, right);
    QFETCH(bool, granted);
    QFETCH(bool, admin);

    QTemporaryDir db;
    writeFile(db.filePath(QStringLiteral("ZalkorSec.dat")), kRights);
    // No answer is scripted, because no user in kRights has a PW line and so no prompt is due.
    ScriptedDialogs dialogs;
    AccessRights rights;
    rights.setRightsFile(AccessRights::RightsFilePath(db.path()));
    // Must come before the checks: it fills Admin and the group list that CheckForAccess goes by.
    QVERIFY(rights.ReadAtSignIn(user));
    QCOMPARE(rights.Admin, admin);
    QCOMPARE(rights.CheckForAccess(table, right), granted);
    QVERIFY(dialogs.calls().isEmpty()); // a check shows nothing
}

void TestRights::noRightsFileGrantsAllAndAsksNothing()
{
    QTemporaryDir db;
    ScriptedDialogs dialogs;
    AccessRights rights;
    rights.setRightsFile(AccessRights::RightsFilePath(db.path() + u'/'));
    // The three members are set to the opposite of what is expected, as if another user had signed
    // in before. ReadAtSignIn has to reset them even though there is no file to read.
    rights.GroupAccess = {QStringLiteral("left over")};
    rights.Admin = true;
    rights.StartSetup = false;
    QVERIFY(rights.ReadAtSignIn(QStringLiteral("anna")));
    QVERIFY(!rights.Admin);
    QVERIFY(rights.GroupAccess.isEmpty());
    QVERIFY(rights.StartSetup);
    for (int right = 1; right <= 16; ++right)
        QVERIFY(rights.CheckForAccess(QStringLiteral("Zeichnungen"), right));
    QVERIFY(dialogs.calls().isEmpty());

    // Groups read earlier do not refuse anything once the file is gone.
    rights.GroupAccess = {QStringLiteral("Kurz")};
    // With a file present, Kurz would refuse this right. The missing file has to be noticed at the
    // check itself, since no new sign-in takes place.
    QVERIFY(rights.CheckForAccess(QStringLiteral("Zeichnungen"), AccessRight::EditRecord));
}

void TestRights::bomAndNoBomReadAlike_data()
{
    QTest::addColumn<bool>("bom");
    QTest::newRow("UTF-8 without BOM") << false;
    QTest::newRow("UTF-8 with BOM") << true;
}

void TestRights::bomAndNoBomReadAlike()
{
    QFETCH(bool, bom);
    // Names outside ASCII in user, group and table names.
    const QByteArray text = QStringLiteral("[CONFIG]\r\nADMIN=Jörg\r\n"
                                           "[Jürgen]\r\nGruppe=\"Prüfung Süd\"\r\nSetup=0\r\n"
                                           "[Prüfung Süd]\r\nMaßblätter=10100\r\n")
                                .toUtf8();
    QTemporaryDir db;
    // [CONFIG] is the first line, so a mark left in the text would stick to it and the ADMIN entry
    // would be lost.
    writeFile(db.filePath(QStringLiteral("ZalkorSec.dat")), bom ? kBom + text : text);
    ScriptedDialogs dialogs;
    AccessRights rights;
    rights.setRightsFile(AccessRights::RightsFilePath(db.path()));
    QVERIFY(rights.ReadAtSignIn(QStringLiteral("Jürgen")));
    QCOMPARE(rights.GroupAccess, QStringList{QStringLiteral("Prüfung Süd")});
    QVERIFY(!rights.StartSetup);
    QVERIFY(!rights.Admin);
    const QString table = QStringLiteral("Maßblätter");
    // "10100" is padded to "10100111111", so rights 1 and 3 are granted and 2 and 4 are refused by
    // the written digits.
    QVERIFY(rights.CheckForAccess(table, 1));
    QVERIFY(!rights.CheckForAccess(table, 2));
    QVERIFY(rights.CheckForAccess(table, 3));
    QVERIFY(!rights.CheckForAccess(table, 4));

    AccessRights admin;
    admin.setRightsFile(rights.rightsFile());
    // The file says Jörg. The comparison has to ignore case for letters outside ASCII as well.
    QVERIFY(admin.ReadAtSignIn(QStringLiteral("JÖRG")));
    QVERIFY(admin.Admin);
}

void TestRights::password_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");

    // Made once and shared by the rows, because the random salt would make a second hash differ
    // from the stored one.
    const QString hash = argon2Hash("Geheim 1");
    // argon2Hash returns an empty string on failure. Stopping here keeps the hash rows from
    // running with an empty stored password.
    QVERIFY(hash.startsWith(QLatin1String("$argon2")));
    QTest::newRow("clear text, right") << "Geheim 1" << false << "Geheim 1" << true;
    QTest::newRow("clear text, other case") << "Geheim 1" << false << "geheim 1" << false;
    QTest::newRow("clear text, wrong") << "Geheim 1" << false << "Geheim" << false;
    QTest::newRow("clear text, empty typed") << "Geheim 1" << false << "" << false;
    QTest::newRow("argon2 hash, right") << hash << false << "Geheim 1" << true;
    QTest::newRow("argon2 hash, wrong") << hash << false << "Geheim 2" << false;
    // A stored hash is verified, not compared as text, so knowing the PW line of the file is not
    // enough to sign in.
    QTest::newRow("argon2 hash typed as password") << hash << false << hash << false;
    QTest::newRow("cancelled prompt") << "Geheim 1" << true << "" << false;
}

void TestRights::password()
{
    QFETCH(QString, stored);
    QFETCH(bool, cancel);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);

    QTemporaryDir db;
    writeFile(db.filePath(QStringLiteral("ZalkorSec.dat")),
              "[anna]\r\nGruppe=Kurz\r\nPW=" + stored.toUtf8() + "\r\n[Kurz]\r\nZeichnungen=0000\r\n");
    ScriptedDialogs dialogs;
    // The answer has to be in place before ReadAtSignIn, which opens the prompt and waits for its
    // result within the call.
    if (cancel)
        dialogs.cancelInput();
    else
        dialogs.answerInput(typed);
    AccessRights rights;
    rights.setRightsFile(AccessRights::RightsFilePath(db.path()));
    QCOMPARE(rights.ReadAtSignIn(QStringLiteral("anna")), accepted);

    // An accepted password shows the prompt alone; a wrong or cancelled one is followed by the
    // error message.
    QCOMPARE(dialogs.calls().size(), accepted ? 1 : 2);
    const ScriptedDialogs::Call &prompt = dialogs.calls().at(0);
    QCOMPARE(prompt.kind, ScriptedDialogs::Kind::Input);
    QCOMPARE(prompt.caption, QStringLiteral("Zalkor - Paßwort"));
    QCOMPARE(prompt.text, QStringLiteral("Bitte Paßwort eingeben:"));
    QCOMPARE(prompt.echo, zk::ui::Echo::Password);
    if (!accepted) {
        QCOMPARE(dialogs.calls().at(1).icon, zk::ui::Icon::Error);
        QCOMPARE(dialogs.calls().at(1).text, QStringLiteral("Falsches Passwort, Programm wird in paar Sekunden beendet!"));
    }
    // The groups are read before the prompt either way.
    QCOMPARE(rights.GroupAccess, QStringList{QStringLiteral("Kurz")});
}

void TestRights::serverModeChecksTheAuthenticatedLogin()
{
    QTemporaryDir db;
    writeFile(db.filePath(QStringLiteral("ZalkorSec.dat")), kRights);
    ScriptedDialogs dialogs;
    AccessRights rights;
    rights.setRightsFile(AccessRights::RightsFilePath(db.path()));
    // The settings name the administrator, the server authenticated "bert".
    const QString user = RightsUserName(true, QStringLiteral("bert"), QStringLiteral("Chef"));
    QCOMPARE(user, QStringLiteral("bert"));
    QVERIFY(rights.ReadAtSignIn(user));
    // Had the name from the settings been used, Chef would be administrator here and the next
    // check would be granted. bert has only Kurz, whose "0000" refuses it.
    QVERIFY(!rights.Admin);
    QVERIFY(!rights.CheckForAccess(QStringLiteral("Zeichnungen"), AccessRight::EditRecord));
    // In local mode the settings' name is all there is.
    QCOMPARE(RightsUserName(false, QString(), QStringLiteral("Chef")), QStringLiteral("Chef"));
}

void TestRights::editedFileCountsAtNextCheck()
{
    QTemporaryDir db;
    const QString file = writeFile(db.filePath(QStringLiteral("ZalkorSec.dat")), kRights);
    ScriptedDialogs dialogs;
    AccessRights rights;
    rights.setRightsFile(AccessRights::RightsFilePath(db.path()));
    QVERIFY(rights.ReadAtSignIn(QStringLiteral("bert")));
    QVERIFY(!rights.CheckForAccess(QStringLiteral("Zeichnungen"), AccessRight::EditRecord));
    // Taken before the first edit, so that each rewritten file can be given the same time again.
    const QDateTime stamp = QFileInfo(file).lastModified();
    // Each edit keeps the file's size and time stamp: only its content tells.
    const auto rewrite = [&](const QByteArray &bytes) {
        writeFile(file, bytes);
        // Writing has changed the time stamp, and setFileTime needs an open file. ReadWrite opens
        // it without emptying it, so the bytes just written stay.
        QFile f(file);
        return f.open(QIODevice::ReadWrite) && f.setFileTime(stamp, QFileDevice::FileModificationTime);
    };
    QByteArray edited = kRights;
    // The line end is part of the pattern, so the longer row of zeros in [Genau] does not match.
    // The third character changes from 0 to 1, which is the place of EditRecord, and the length
    // stays equal.
    edited.replace("Zeichnungen=0000\r\n", "Zeichnungen=0010\r\n");
    QVERIFY(rewrite(edited));
    QVERIFY(rights.CheckForAccess(QStringLiteral("Zeichnungen"), AccessRight::EditRecord));
    // The second check finds the file unchanged and must give the same answer as the first.
    QVERIFY(rights.CheckForAccess(QStringLiteral("Zeichnungen"), AccessRight::EditRecord));
    // Taken away again.
    QVERIFY(rewrite(kRights));
    // bert has not signed in again. His group list is still the one from the sign-in, but the
    // flags behind it follow the file in both directions.
    QVERIFY(!rights.CheckForAccess(QStringLiteral("Zeichnungen"), AccessRight::EditRecord));
    // Gone: no rights file, every right.
    QVERIFY(QFile::remove(file));
    QVERIFY(rights.CheckForAccess(QStringLiteral("Zeichnungen"), AccessRight::EditRecord));
}

void TestRights::flagStrings_data()
{
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("granted");
    QTest::newRow("empty value is six ones") << "" << 6 << true;
    QTest::newRow("empty value, right 7 beyond") << "" << 7 << false;
    // Fourteen zeros plus six ones make twenty characters, and right 15 is the first of the
    // appended ones. One more zero in the text would end the padding.
    QTest::newRow("14 characters padded") << "00000000000000" << 15 << true;
    QTest::newRow("digit 2 grants") << "2" << 1 << true;
    QTest::newRow("digit 0 refuses") << "0" << 1 << false;
    // This is the Arabic-Indic digit one, which Unicode classes as a digit. Only the ASCII digits
    // may count, so a general digit test would wrongly grant it.
    QTest::newRow("non-ASCII digit refuses") << QStringLiteral("\u0661") << 1 << false;
    // Without a lower bound, -1 would be used as a position before the start of the string.
    QTest::newRow("negative right") << "111" << -1 << false;
}

void TestRights::flagStrings()
{
    QFETCH(QString, flags);
    QFETCH(int, right);
    QFETCH(bool, granted);
    QCOMPARE(FlagStringGrants(flags, right), granted);
}

QTEST_MAIN(TestRights)
#include "tst_rights.moc"
