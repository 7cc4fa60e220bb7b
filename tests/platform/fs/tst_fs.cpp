/*
 * Runs the zk::fs functions against temporary folders, a helper process and a literal mount table,
 * and compares the results with fixed expectations. A slot ending in _data fills a table, and the
 * slot of the same name then runs once per row and fetches the columns by name. Environment
 * variables and the map behind pathMap() belong to the whole process, so privateTempFolder puts
 * TMPDIR back and resolveCase empties the map before and after use. Foreign locks come from
 * LockHolder, whose child process ends when its input is closed.
 */
#include "platform/fs/CaseLookup.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileMask.h"
#include "platform/fs/Folders.h"
#include "platform/fs/Mounts.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace zk::fs;

namespace {

// Creates or truncates a file, by default with one byte in it. A failing QVERIFY2 in here marks
// the test as failed but returns from this helper alone, so the calling test runs on.
void touch(const QString &path, const QByteArray &content = "x")
{
    // Opening for writing creates no folders, so the parents have to exist first. mkpath also
    // succeeds when they are already there.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    // The bytes may still sit in QFile's buffer here; the destructor closes the file on return, so
    // callers find the content on disk.
    f.write(content);
}

// A child process that holds a lock on a file until it is stopped.
class LockHolder
{
public:
    // Starts the helper and blocks until it writes its first output, so the state of the lock is
    // known when the constructor returns and no test needs to sleep. A helper that doesn't start,
    // stays silent or reports something else leaves m_locked false, which the caller has to check
    // through locked().
    LockHolder(const QString &kind, const QString &file)
    {
        // ZALKOR_LOCKHOLDER has to be a string literal defined by the build, because
        // QStringLiteral works on literals alone.
        m_process.start(QStringLiteral(ZALKOR_LOCKHOLDER), {kind, file});
        m_locked = m_process.waitForStarted() && m_process.waitForReadyRead()
            && m_process.readAllStandardOutput().startsWith("locked");
    }
    // Closing the input asks the child to end, and kill() is the fallback when it doesn't. After
    // stop() the child is already gone: waitForFinished() then returns false, and kill() finds no
    // process to act on.
    ~LockHolder()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished())
            m_process.kill();
    }
    bool locked() const { return m_locked; }
    // Waits for the child to exit, because its locks go away with the process; a check made right
    // after closing the pipe could still meet them. locked() keeps its old answer afterwards.
    void stop()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    bool m_locked = false;
};

} // namespace

// Qt Test calls the private slots in the order declared below. A test and its _data slot are
// paired by name alone, so both have to be renamed together or QFETCH finds no data.
class TestFs : public QObject
{
    Q_OBJECT

private slots:
    void folders();
    void privateTempFolder_data();
    void privateTempFolder();
    void pathMapToLocal_data();
    void pathMapToLocal();
    void pathMapToWindows_data();
    void pathMapToWindows();
    void pathMapRejectsMalformedPrefixes();
    void resolveCase_data();
    void resolveCase();
    void fileMask_data();
    void fileMask();
    void fileNamesOfAFolder();
    void safeComponent_data();
    void safeComponent();
    void accessCodes();
    void accessCodeInUse_data();
    void accessCodeInUse();
    void ownLockIsInUseUntilReleased();
    void driveKind_data();
    void driveKind();
};

// The steps build on one another: each change to the disk or the environment is the starting point
// for the next comparison, so their order matters.
void TestFs::folders()
{
    zk::test::TestHome home;
    QCOMPARE(userFolder(), home.dataHome() + QLatin1String("/Zalkor/"));
    // The common folder falls back to the user folder while it is missing.
    QCOMPARE(commonFolder(), userFolder());
    // The same call must now give another answer, so a result remembered from the first call would
    // fail here.
    QVERIFY(QDir().mkpath(home.dataDirs() + QLatin1String("/Zalkor")));
    QCOMPARE(commonFolder(), home.dataDirs() + QLatin1String("/Zalkor/"));
    // Only the first entry of XDG_DATA_DIRS counts; relative XDG values are ignored.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(home.path() + QLatin1String("/other:") + home.dataDirs()));
    // The first entry, /other, is not created, while the Zalkor folder made above lies under the
    // second entry. The fallback to the user folder shows that the search doesn't go on to it.
    QCOMPARE(commonFolder(), userFolder());
    qputenv("XDG_DATA_HOME", "relative/data");
    // With the relative value ignored, the default below the home folder applies, not a path
    // relative to the working directory.
    QCOMPARE(userFolder(), home.path() + QLatin1String("/home/.local/share/Zalkor/"));
}

// Each row plants something at the two candidate places and names the one that must be chosen. The
// runtime folder has precedence, and the folder under TMPDIR is used when the first is refused or
// unset.
void TestFs::privateTempFolder_data()
{
    QTest::addColumn<QString>("runtimeState"); // what is found at $XDG_RUNTIME_DIR/zalkor
    QTest::addColumn<QString>("tmpState");     // what is found at $TMPDIR/zalkor-<uid>
    QTest::addColumn<QString>("expected");     // "runtime", "tmp" or "none"

    QTest::newRow("fresh runtime folder") << "missing" << "missing" << "runtime";
    // The folder is planted with mode 0755 and accepted, but the common check at the end of the
    // test expects 0700.
    QTest::newRow("existing 0755 folder is tightened") << "open" << "missing" << "runtime";
    QTest::newRow("symlink in runtime is refused") << "symlink" << "missing" << "tmp";
    QTest::newRow("no runtime variable") << "unset" << "missing" << "tmp";
    QTest::newRow("both planted as symlinks") << "symlink" << "symlink" << "none";
    // Both places hold a real folder with mode 0700, so the owner is the one thing that can lead
    // to the refusal.
    QTest::newRow("folder of another user") << "foreign" << "foreign" << "none";
}

// Prepares both candidate places, calls the function once and then inspects the returned folder on
// disk, not just its name.
void TestFs::privateTempFolder()
{
    QFETCH(QString, runtimeState);
    QFETCH(QString, tmpState);
    QFETCH(QString, expected);
    zk::test::TestHome home;
    QTemporaryDir tmp;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // tmp was created before this line and elsewhere comes after it, so elsewhere is made inside
    // tmp. It is destroyed first, as locals go in reverse order.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    // QCOMPARE, QVERIFY and QSKIP leave the function by returning, so a guard is needed to restore
    // TMPDIR on those ways out too. A null value means the variable was not set, which differs
    // from set but empty.
    auto restore = qScopeGuard([&] {
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
    });
    // Giving a folder away with chown needs privileges, so these rows are skipped before anything
    // is planted.
    if ((runtimeState == QLatin1String("foreign") || tmpState == QLatin1String("foreign")) && ::geteuid() != 0)
        QSKIP("giving a folder to another user needs root");

    QTemporaryDir elsewhere;
    const QString runtimePath = home.runtimeDir() + QLatin1String("/zalkor");
    const QString tmpPath = QDir::cleanPath(tmp.path()) + QStringLiteral("/zalkor-%1").arg(::geteuid());
    // The states "missing" and "unset" match no branch and leave the path empty. Checks that fail
    // inside the lambda end the lambda, not the test. The explicit chmod calls make the modes
    // independent of the umask that mkdir applies.
    auto plant = [&](const QString &state, const QString &path) {
        if (state == QLatin1String("open")) {
            QVERIFY(QDir().mkdir(path));
            ::chmod(QFile::encodeName(path).constData(), 0755);
        } else if (state == QLatin1String("symlink")) {
            QVERIFY(QFile::link(elsewhere.path(), path));
        } else if (state == QLatin1String("foreign")) {
            QVERIFY(QDir().mkdir(path));
            // The id merely has to differ from the effective user, which is root when this branch
            // runs.
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
            ::chmod(QFile::encodeName(path).constData(), 0700);
        }
    };
    if (runtimeState == QLatin1String("unset"))
        qunsetenv("XDG_RUNTIME_DIR");
    else
        plant(runtimeState, runtimePath);
    plant(tmpState, tmpPath);

    QString error;
    // The full qualification is needed because the test slot has the same name and would otherwise
    // hide the function.
    const QString folder = zk::fs::privateTempFolder(&error);
    // With both places refused, the caller must get an empty path and a reason, not some third
    // folder.
    if (expected == QLatin1String("none")) {
        QVERIFY2(folder.isEmpty(), qPrintable(folder));
        QVERIFY(!error.isEmpty());
        return;
    }
    // The result carries a trailing slash, so callers can append a file name directly.
    QCOMPARE(folder, (expected == QLatin1String("runtime") ? runtimePath : tmpPath) + QLatin1Char('/'));
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    // The mask drops the file type bits, leaving the permissions: nothing for group and others,
    // whatever the folder had before.
    QCOMPARE(st.st_mode & 0777, 0700u);
    // Nothing was written through a planted link.
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

// Backslashes are doubled for C++, so "\\\\Server" stands for two of them. The rows rely on the
// three mappings added in pathMapToLocal.
void TestFs::pathMapToLocal_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("drive") << "X:\\Zeich\\4711.dwg" << "/mnt/x/Zeich/4711.dwg";
    QTest::newRow("drive letter case") << "x:\\a" << "/mnt/x/a";
    QTest::newRow("drive root") << "X:\\" << "/mnt/x/";
    // A path without a separator after the colon is taken from the root of the drive, as there is
    // no current folder per drive to start from.
    QTest::newRow("drive-relative") << "X:a.txt" << "/mnt/x/a.txt";
    // Without a mapping the drive stays in place and just the separators are turned.
    QTest::newRow("unmapped drive keeps its form") << "Q:\\dir\\f" << "Q:/dir/f";
    QTest::newRow("unc share") << "\\\\Server\\CAD\\teile\\1.dxf" << "/srv/cad/teile/1.dxf";
    QTest::newRow("unc case-insensitive") << "\\\\SERVER\\cad\\x" << "/srv/cad/x";
    QTest::newRow("longest unc prefix wins") << "\\\\server\\cad\\nc\\p.nc" << "/srv/nc/p.nc";
    // A prefix has to end at a separator: "cad" is mapped, but "cadold" merely begins with the
    // same letters and must not become /srv/cadold.
    QTest::newRow("share name prefix is no match") << "\\\\server\\cadold\\x" << "//server/cadold/x";
    QTest::newRow("local path passes") << "/home/u/a.txt" << "/home/u/a.txt";
    QTest::newRow("mixed separators") << "X:/Zeich\\a" << "/mnt/x/Zeich/a";
}

void TestFs::pathMapToLocal()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    PathMap map;
    // Trailing separators are given on some mappings and left off on others. Results such as
    // /mnt/x/a, with a single slash, need both forms to be treated alike.
    QVERIFY(map.add(QStringLiteral("X:"), QStringLiteral("/mnt/x/")));
    QVERIFY(map.add(QStringLiteral("\\\\server\\cad"), QStringLiteral("/srv/cad")));
    // Added after the shorter \\server\cad, so taking the first mapping that fits would send p.nc
    // to /srv/cad/nc instead of /srv/nc.
    QVERIFY(map.add(QStringLiteral("\\\\server\\cad\\nc\\"), QStringLiteral("/srv/nc")));
    QCOMPARE(map.toLocal(path), expected);
}

void TestFs::pathMapToWindows_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("drive") << "/mnt/x/Zeich/4711.dwg" << "X:\\Zeich\\4711.dwg";
    // The root needs its backslash, since "X:" alone would mean the current folder of that drive
    // on Windows.
    QTest::newRow("drive root") << "/mnt/x" << "X:\\";
    QTest::newRow("unc") << "/srv/cad/teile/1.dxf" << "\\\\server\\cad\\teile\\1.dxf";
    QTest::newRow("longest local folder wins") << "/srv/nc/p.nc" << "\\\\server\\cad\\nc\\p.nc";
    // /mnt/x must not match /mnt/xy. The unmapped path comes back with its separators turned and
    // nothing else changed.
    QTest::newRow("folder name prefix is no match") << "/mnt/xy/a" << "\\mnt\\xy\\a";
}

void TestFs::pathMapToWindows()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    PathMap map;
    // A bare lower-case letter is accepted as a drive and comes out as "X:" in the results.
    QVERIFY(map.add(QStringLiteral("x"), QStringLiteral("/mnt/x")));
    QVERIFY(map.add(QStringLiteral("\\\\server\\cad"), QStringLiteral("/srv/cad")));
    QVERIFY(map.add(QStringLiteral("\\\\server\\cad\\nc"), QStringLiteral("/srv/nc")));
    QCOMPARE(map.toWindows(path), expected);
    // The way back gives the local path again.
    QCOMPARE(map.toLocal(expected),
             path == QLatin1String("/mnt/x") ? QStringLiteral("/mnt/x/") : path);
}

void TestFs::pathMapRejectsMalformedPrefixes()
{
    PathMap map;
    // In order: nothing, two letters, a server without a share, a ".." part, a digit as drive, and
    // a drive with a folder. The prefix doubles as the failure message, which tells the refused
    // forms apart.
    for (const char *bad : {"", "XY:", "\\\\server", "\\\\server\\..\\x", "1:", "X:\\dir"})
        QVERIFY2(!map.add(QString::fromLatin1(bad), QStringLiteral("/mnt")), bad);
    QVERIFY(!map.add(QStringLiteral("X:"), QStringLiteral("relative/folder")));
    QVERIFY(map.entries().isEmpty());
    // A second mapping of the same prefix replaces the first.
    QVERIFY(map.add(QStringLiteral("y:"), QStringLiteral("/a")));
    // "y:" and "Y:\" differ in case and trailing separator but count as one prefix, so a single
    // entry remains and it leads to /b.
    QVERIFY(map.add(QStringLiteral("Y:\\"), QStringLiteral("/b")));
    QCOMPARE(map.entries().size(), 1);
    QCOMPARE(map.toLocal(QStringLiteral("Y:\\f")), QStringLiteral("/b/f"));
}

// Both columns are relative to the temporary root. Names are corrected to the spelling on disk
// part by part, until a part doesn't exist.
void TestFs::resolveCase_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("exact") << "Zeich/4711.dwg" << "Zeich/4711.dwg";
    QTest::newRow("file name case") << "Zeich/4711.DWG" << "Zeich/4711.dwg";
    QTest::newRow("folder and file case") << "ZEICH/Sub/A_1.Dxf" << "Zeich/sub/a_1.dxf";
    QTest::newRow("umlaut case") << "zeich/ÄNDERUNG.TXT" << "Zeich/änderung.txt";
    QTest::newRow("missing file keeps its name") << "zeich/neu.DWG" << "Zeich/neu.DWG";
    // Once "fehlt" is not found, nothing below it can be looked up, so "X.dwg" stays as asked
    // while "zeich" in front of it is still corrected.
    QTest::newRow("missing folder keeps the rest") << "zeich/fehlt/X.dwg" << "Zeich/fehlt/X.dwg";
    QTest::newRow("trailing slash") << "zeich/SUB/" << "Zeich/sub/";
}

void TestFs::resolveCase()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    touch(root + QLatin1String("Zeich/4711.dwg"));
    touch(root + QLatin1String("Zeich/sub/a_1.dxf"));
    touch(root + QString::fromUtf8("Zeich/änderung.txt"));
    // Qualified because the slot of the same name hides the function.
    QCOMPARE(zk::fs::resolveCase(root + path), root + expected);

    // Through the program-wide map: a Windows path finds the file in another case.
    pathMap().clear();
    QVERIFY(pathMap().add(QStringLiteral("P:"), dir.path()));
    QString windows = QStringLiteral("P:\\") + path;
    // replace() changes the string in place and returns it. "P:\Zeich\4711.DWG" is first mapped to
    // the temporary folder and then matched to 4711.dwg, so localPath() has to do both steps.
    QCOMPARE(localPath(windows.replace(QLatin1Char('/'), QLatin1Char('\\'))), root + expected);
    pathMap().clear();
}

// The rows follow Windows mask habits, not shell globbing: "*.*" takes names without a dot, and
// "4711.*" takes the bare "4711".
void TestFs::fileMask_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("matches");

    QTest::newRow("*.* matches a name without dot") << "README" << "*.*" << true;
    QTest::newRow("*.* matches a dotted name") << "a.txt" << "*.*" << true;
    QTest::newRow("* matches all") << "a.b.c" << "*" << true;
    QTest::newRow("case-insensitive") << "4711.dwg" << "4711.DWG" << true;
    QTest::newRow("umlaut case-insensitive") << "Änderung.txt" << "ä*.TXT" << true;
    QTest::newRow("base.* matches the bare base") << "4711" << "4711.*" << true;
    QTest::newRow("base.* matches extensions") << "4711.idw" << "4711.*" << true;
    QTest::newRow("base.* not a longer base") << "4711_1.idw" << "4711.*" << false;
    QTest::newRow("side files") << "4711_1.idw" << "4711_*.*" << true;
    QTest::newRow("side files not the main file") << "4711.idw" << "4711_*.*" << false;
    QTest::newRow("? one character") << "a1.txt" << "a?.txt" << true;
    // Question marks directly before the dot may stand for nothing, so both of them match empty
    // here. In "a?b" the mark has a letter after it and must take a character.
    QTest::newRow("? may end before the dot") << "a.txt" << "a??.txt" << true;
    QTest::newRow("? not in the middle of a name") << "ab" << "a?b" << false;
    QTest::newRow("extension must match") << "a.txt" << "*.dxf" << false;
    // A mask ending in a dot asks for names without an extension.
    QTest::newRow("*. matches names without dot") << "README" << "*." << true;
    QTest::newRow("*. refuses dotted names") << "a.txt" << "*." << false;
    QTest::newRow("empty mask matches nothing") << "a" << "" << false;
    // The star has to take "-4711-" and leave "A.dwg" for the rest of the mask.
    QTest::newRow("star in the middle") << "Teil-4711-A.dwg" << "Teil*A.dwg" << true;
}

void TestFs::fileMask()
{
    QFETCH(QString, name);
    QFETCH(QString, mask);
    QFETCH(bool, matches);
    QCOMPARE(matchesFileMask(name, mask), matches);
}

// Files and links to files, hidden ones too, in QDir::Name's order; not
// folders, links to folders or broken links.
void TestFs::fileNamesOfAFolder()
{
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    for (const char *name : {"b.dwg", "A.DWG", ".versteckt", "a_1.dwg"}) {
        QFile f(d + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir().mkdir(d + QStringLiteral("Unterordner")));
    QVERIFY(QFile::link(d + QStringLiteral("b.dwg"), d + QStringLiteral("verweis.dwg")));
    QVERIFY(QFile::link(d + QStringLiteral("Unterordner"), d + QStringLiteral("ordnerverweis")));
    // fehlt.dwg is not created. A symbolic link can be made without its target, which gives the
    // broken link that has to be left out.
    QVERIFY(QFile::link(d + QStringLiteral("fehlt.dwg"), d + QStringLiteral("kaputt.dwg")));
    // QDir serves as the reference here, while the literal list below fixes the same answer
    // independently, including the order with "A" before "a".
    const QStringList expected = QDir(d).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QCOMPARE(zk::fs::fileNamesIn(d), expected);
    QCOMPARE(zk::fs::fileNamesIn(d), (QStringList{".versteckt", "A.DWG", "a_1.dwg", "b.dwg", "verweis.dwg"}));
    QVERIFY(zk::fs::fileNamesIn(d + QStringLiteral("gibtsnicht")).isEmpty());
}

// A safe component is one plain name that can be appended to a folder without leaving it and
// without acting as a mask.
void TestFs::safeComponent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");

    QTest::newRow("plain") << "4711.dwg" << true;
    QTest::newRow("blanks and umlauts") << "Größe 1.txt" << true;
    QTest::newRow("dots inside") << "a..b" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("slash") << "../etc/passwd" << false;
    QTest::newRow("backslash") << "..\\x" << false;
    QTest::newRow("absolute") << "/etc" << false;
    // Assembled from parts because a plain C string would end at the zero character and test just
    // "a".
    QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << false;
    QTest::newRow("line break") << "a\nb" << false;
    QTest::newRow("star widens a mask") << "A-*" << false;
    QTest::newRow("question mark widens a mask") << "A-?" << false;
    QTest::newRow("drive") << "C:Angebot" << false;
    // The colon is refused after a single leading letter, where it would name a drive, and
    // accepted after the longer "Teil".
    QTest::newRow("colon later is a name") << "Teil:2" << true;
    QTest::newRow("way up and elsewhere") << "../../../home/anna/Dokumente/Angebot" << false;
}

void TestFs::safeComponent()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(isSafeFileNameComponent(name), safe);
    // An empty path is the refusal signal of safeChildPath(), so it has to agree with
    // isSafeFileNameComponent() on each row.
    QCOMPARE(safeChildPath(QStringLiteral("/data/"), name).isEmpty(), !safe);
    if (safe)
        QCOMPARE(safeChildPath(QStringLiteral("/data"), name), QStringLiteral("/data/") + name);
}

void TestFs::accessCodes()
{
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    touch(root + QLatin1String("a.dwg"));
    touch(root + QLatin1String("plain.txt"));

    QCOMPARE(fileAccessCode(root + QLatin1String("a.dwg")), int(AccessOk));
    QCOMPARE(fileAccessCode(QString()), int(FileNotFound));
    // The next lines separate two cases: here the folder exists and the file doesn't, while a
    // missing folder, or a file in a folder's place, gives PathNotFound.
    QCOMPARE(fileAccessCode(root + QLatin1String("b.dwg")), int(FileNotFound));
    QCOMPARE(fileAccessCode(root + QLatin1String("missing/a.dwg")), int(PathNotFound));
    QCOMPARE(fileAccessCode(root + QLatin1String("plain.txt/a.dwg")), int(PathNotFound));
    // Q: has no mapping, so the path stays a relative one below a folder "Q:" that isn't there.
    QCOMPARE(fileAccessCode(QStringLiteral("Q:/unmapped/a.dwg")), int(PathNotFound));
    QCOMPARE(fileAccessCode(dir.path()), int(AccessDenied));
    // Common Linux file systems allow 255 bytes per name, so 300 letters fail because of the name
    // itself, not because the file is missing.
    QCOMPARE(fileAccessCode(root + QString(300, QLatin1Char('n'))), int(InvalidName));
    // Root may read a file whatever its permission bits say, so the check makes sense for other
    // users alone.
    if (::geteuid() != 0) {
        QFile::setPermissions(root + QLatin1String("a.dwg"), QFile::WriteOwner);
        QCOMPARE(fileAccessCode(root + QLatin1String("a.dwg")), int(AccessDenied));
    }
}

void TestFs::accessCodeInUse_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected");

    QTest::newRow("exclusive flock in another process") << "flock" << int(FileInUse);
    QTest::newRow("OFD write lock in another process") << "ofd" << int(FileInUse);
    // A shared lock lets others read, so the file must still count as accessible.
    QTest::newRow("shared flock does not block readers") << "shared" << int(AccessOk);
}

void TestFs::accessCodeInUse()
{
    QFETCH(QString, kind);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString file = dir.path() + QLatin1String("/teil.dwg");
    touch(file);
    {
        LockHolder holder(kind, file);
        // Without this check a helper that failed to lock would show up as a wrong access code
        // below.
        QVERIFY(holder.locked());
        QCOMPARE(fileAccessCode(file), expected);
        holder.stop();
        QCOMPARE(fileAccessCode(file), int(AccessOk));
    }
}

// A lock held by this very process has to be reported as in use as well, and moving the lock
// object must not drop it.
void TestFs::ownLockIsInUseUntilReleased()
{
    QTemporaryDir dir;
    const QString file = dir.path() + QLatin1String("/teil.dwg");
    touch(file);
    // Declared outside the block so that it outlives the lock it takes over.
    FileLock outer;
    {
        FileLock lock = holdInUse(file);
        QVERIFY(lock.isLocked());
        QCOMPARE(fileAccessCode(file), int(FileInUse));
        outer = std::move(lock);
        // The moved-from object must have given up its claim, otherwise its destructor at the end
        // of the block would free the lock that outer now holds.
        QVERIFY(!lock.isLocked());
    }
    // The moved-to lock still holds it after the first object died.
    QCOMPARE(fileAccessCode(file), int(FileInUse));
    outer.release();
    QCOMPARE(fileAccessCode(file), int(AccessOk));

    FileLock missing(dir.path() + QLatin1String("/none"));
    QVERIFY(!missing.isLocked());
    QVERIFY(!missing.errorString().isEmpty());
}

// The expected kinds depend on the mount table in driveKind, where the longest mount point that
// contains the path decides.
void TestFs::driveKind_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("expected");

    QTest::newRow("root file system") << "/home/u/a.dwg" << int(DriveFixed);
    QTest::newRow("nfs mount") << "/mnt/cad/teile/1.dxf" << int(DriveRemote);
    QTest::newRow("cifs mount with blank") << "/mnt/win share/x" << int(DriveRemote);
    QTest::newRow("sshfs") << "/mnt/ssh" << int(DriveRemote);
    QTest::newRow("mount stacked under nfs") << "/mnt/cad/local/x" << int(DriveFixed);
    QTest::newRow("cd") << "/media/cdrom/setup.exe" << int(DriveCdRom);
    QTest::newRow("usb stick") << "/media/stick/a.nc" << int(DriveRemovable);
    // /mnt/cad ends in the middle of "cadx", so the path belongs to the root file system and not
    // to the NFS mount.
    QTest::newRow("name prefix is no mount") << "/mnt/cadx/1" << int(DriveFixed);
}

void TestFs::driveKind()
{
    QFETCH(QString, path);
    QFETCH(int, expected);
    // The text has the layout of /proc/self/mountinfo. Some lines carry a "shared:" field and
    // others none, so the file system type has to be found after the lone "-", not by counting
    // columns. A blank in a mount point is written as \040.
    const QByteArray info =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 22 0:45 / /mnt/cad rw,relatime shared:2 - nfs4 fs:/export/cad rw,vers=4.2\n"
        "31 30 8:2 / /mnt/cad/local rw - ext4 /dev/sda2 rw\n"
        "32 22 0:46 / /mnt/win\\040share rw - cifs //nas/share rw\n"
        "33 22 0:47 / /mnt/ssh rw,nosuid - fuse.sshfs u@h:/ rw\n"
        "34 22 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
        "35 22 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
        "garbage line\n";
    const QList<MountEntry> mounts = parseMountInfo(info);
    // Eight lines go in and seven entries come out: the garbage line is dropped without losing the
    // others.
    QCOMPARE(mounts.size(), 7);
    QCOMPARE(mounts.at(3).mountPoint, QStringLiteral("/mnt/win share"));
    // Stands in for asking the machine about a device. It says yes for 8:17, the stick, and no for
    // 11:0, so the CD must be recognised from its mount entry.
    const auto removable = [](unsigned major, unsigned minor) { return major == 8 && minor == 17; };
    QCOMPARE(driveKindOf(path, mounts, removable), expected);
}

// Supplies a main() with a QCoreApplication, so no display is needed. The moc output is included
// afterwards because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestFs)
#include "tst_fs.moc"
