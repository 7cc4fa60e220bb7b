// The per-user key file and the sealed passwords: what a crash, a careless
// chmod or a value copied between keys must not turn into a readable password.
#include "core/settings/Secrets.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sodium.h>

#include <sys/stat.h>

// QTest calls init() before and cleanup() after each test function, and again for each data row.
// The key file path is state shared by the whole process, so each case sets it to its own home and
// hands it back.
class TestSecrets : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void boundToItsName_data();
    void boundToItsName();
    void emptyKeyFromACrashIsReplaced();
    void keyReadableByOthersIsReplaced_data();
    void keyReadableByOthersIsReplaced();
    void damagedKeyIsNotReplaced();

private:
    // Usable only between init() and cleanup(), since it dereferences m_home. The folder "cfg" is
    // not created here: a test that writes the key by hand has to call mkpath() first.
    QString keyPath() const { return m_home->path() + QStringLiteral("/cfg/secret.key"); }
    std::unique_ptr<zk::test::TestHome> m_home;
};

void TestSecrets::init()
{
    // The home comes first because keyPath() in the next line reads its path.
    m_home = std::make_unique<zk::test::TestHome>();
    Secrets::setKeyFilePath(keyPath());
    // Drops a notice left over from an earlier case, so that the checks on takeKeyNotice() see
    // only what this case caused.
    Secrets::takeKeyNotice();
}

void TestSecrets::cleanup()
{
    Secrets::setKeyFilePath(QString());
    m_home.reset();
}

void TestSecrets::boundToItsName_data()
{
    QTest::addColumn<QString>("sealedAs");
    QTest::addColumn<QString>("readAs");
    QTest::addColumn<bool>("opens");
    QTest::newRow("same name") << "Userpasswort" << "Userpasswort" << true;
    // The case of the key name must not matter for opening a value.
    QTest::newRow("name in other case") << "Userpasswort" << "USERPASSWORT" << true;
    QTest::newRow("copied to another key") << "QuorPw" << "Userpasswort" << false;
    // "LoginPass" is the name the settings store seals its registry copy under, so the value from
    // the ini file must not open there.
    QTest::newRow("copied to the registry") << "Userpasswort" << "LoginPass" << false;
}

void TestSecrets::boundToItsName()
{
    QFETCH(QString, sealedAs);
    QFETCH(QString, readAs);
    QFETCH(bool, opens);
    const std::optional<QString> sealed = Secrets::protect(QStringLiteral("geheim-ä"), sealedAs);
    QVERIFY(sealed && Secrets::isCurrent(*sealed));
    // Only the ASCII part is searched for; the umlaut is there to prove that text beyond ASCII
    // survives the round trip.
    QVERIFY(!sealed->contains(QStringLiteral("geheim")));
    QString error;
    const std::optional<QString> clear = Secrets::reveal(*sealed, readAs, &error);
    // An empty optional means the value did not open. Its content is compared only in the rows
    // that expect one, because an empty optional must not be dereferenced.
    QCOMPARE(bool(clear), opens);
    if (opens)
        QCOMPARE(*clear, QStringLiteral("geheim-ä"));
    else
        QVERIFY(error.contains(QStringLiteral("nicht gelesen werden")));
    // The key file is there by now because protect() needed it. st_mode also carries the file
    // type, so the mask 0777 leaves just the permission bits; 0600 is read and write for the owner
    // alone.
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(keyPath()).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
}

void TestSecrets::emptyKeyFromACrashIsReplaced()
{
    QVERIFY(QDir().mkpath(QFileInfo(keyPath()).path()));
    QFile empty(keyPath());
    // Opening for writing and closing at once leaves a file of zero bytes.
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // Owner-only rights keep this case about the size alone: with rights for others the key would
    // be replaced for that reason, and a notice would follow.
    QVERIFY(QFile::setPermissions(keyPath(), QFile::ReadOwner | QFile::WriteOwner));
    QString error;
    const std::optional<QString> sealed = Secrets::protect(QStringLiteral("geheim"), QStringLiteral("Userpasswort"), &error);
    QVERIFY2(sealed, qPrintable(error));
    // The new file holds a complete secretbox key, 32 bytes in libsodium.
    QCOMPARE(QFileInfo(keyPath()).size(), qint64(crypto_secretbox_KEYBYTES));
    QCOMPARE(Secrets::reveal(*sealed, QStringLiteral("Userpasswort")).value_or(QString()), QStringLiteral("geheim"));
    // A crash is no exposure: nothing to tell the user.
    QVERIFY(Secrets::takeKeyNotice().isEmpty());
}

void TestSecrets::keyReadableByOthersIsReplaced_data()
{
    // The modes are octal. 0620 lets the group write but not read, so write access alone must be
    // enough to give the key up.
    QTest::addColumn<int>("mode");
    QTest::newRow("readable by all") << 0644;
    QTest::newRow("readable by the group") << 0640;
    QTest::newRow("writable by the group") << 0620;
}

void TestSecrets::keyReadableByOthersIsReplaced()
{
    QFETCH(int, mode);
    const std::optional<QString> sealed = Secrets::protect(QStringLiteral("geheim"), QStringLiteral("Userpasswort"));
    QVERIFY(sealed);
    QFile key(keyPath());
    QVERIFY(key.open(QIODevice::ReadOnly));
    // Kept to prove further down that the key bytes really changed, not just the file's rights.
    const QByteArray oldKey = key.readAll();
    key.close();
    QCOMPARE(::chmod(QFile::encodeName(keyPath()).constData(), mode_t(mode)), 0);

    // What others could read is no secret any more: the value does not open
    // with the new key, and the user is told to enter the passwords again.
    QVERIFY(!Secrets::reveal(*sealed, QStringLiteral("Userpasswort")));
    // Taking the notice also clears it, so it is held in a variable for both checks on its text.
    const QString notice = Secrets::takeKeyNotice();
    QVERIFY2(notice.contains(QStringLiteral("neu eingegeben")), qPrintable(notice));
    QVERIFY(notice.contains(keyPath()));
    QVERIFY(Secrets::takeKeyNotice().isEmpty()); // told once
    // The same QFile opens the path again and so reads whatever file is there now.
    QVERIFY(key.open(QIODevice::ReadOnly));
    QVERIFY(key.readAll() != oldKey);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(keyPath()).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
    // The replacement must be a working key: a value sealed after the change opens again.
    const std::optional<QString> again = Secrets::protect(QStringLiteral("neu"), QStringLiteral("Userpasswort"));
    QCOMPARE(Secrets::reveal(*again, QStringLiteral("Userpasswort")).value_or(QString()), QStringLiteral("neu"));
}

// A key of the wrong size may still be the one the values were sealed with
// (a file system error, a restore): it is reported, never replaced.
void TestSecrets::damagedKeyIsNotReplaced()
{
    QVERIFY(QDir().mkpath(QFileInfo(keyPath()).path()));
    QFile key(keyPath());
    QVERIFY(key.open(QIODevice::WriteOnly));
    // Four bytes instead of 32. Not being empty is what sets this file apart from the one a crash
    // leaves.
    key.write("kurz");
    key.close();
    // As in the test with the empty key, the rights are made right so that only the size can be
    // the reason for the outcome.
    QVERIFY(QFile::setPermissions(keyPath(), QFile::ReadOwner | QFile::WriteOwner));
    QString error;
    QVERIFY(!Secrets::protect(QStringLiteral("geheim"), QStringLiteral("Userpasswort"), &error));
    QVERIFY(error.contains(QStringLiteral("beschädigt")));
    // Still the four bytes of "kurz"; a replaced key would show 32.
    QCOMPARE(QFileInfo(keyPath()).size(), qint64(4));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
