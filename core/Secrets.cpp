/*
 * Turns short texts into sealed ones and back with libsodium's secretbox, which encrypts and adds
 * a tag that reveals changes. Both directions fetch the key from its file through loadKey on each
 * call, and the first call that needs it creates the file. The only state shared between calls is
 * the path override and the result of starting libsodium, so another key path has to be set before
 * the calls that should use it.
 */
#include "core/Secrets.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString Secrets::Prefix = QStringLiteral("ZKENC1:");

namespace {

QString &overridePath()
{
    // Built on first use, so it does not depend on the order in which static objects of other
    // files are initialised.
    static QString path;
    return path;
}

bool sodiumReady()
{
    // sodium_init gives 0 the first time and 1 when it already ran; both count as ready. A failure
    // is remembered for the rest of the run.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

bool readAll(int fd, unsigned char *buf, size_t len)
{
    // A read may deliver less than asked: after 20 of 32 bytes the next one asks for 12 at offset
    // 20. End of file before len counts as failure.
    size_t done = 0;
    while (done < len) {
        const ssize_t n = ::read(fd, buf + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool writeAll(int fd, const unsigned char *buf, size_t len)
{
    size_t done = 0;
    while (done < len) {
        const ssize_t n = ::write(fd, buf + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Reads the user's key, creating it on first use. O_EXCL makes two programs
// starting at once agree on one key; O_NOFOLLOW refuses a planted symlink.
bool loadKey(unsigned char key[crypto_secretbox_KEYBYTES], QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!sodiumReady())
        return fail(QStringLiteral("Die Verschlüsselung konnte nicht gestartet werden."));
    const QString path = Secrets::keyFilePath();
    const QByteArray native = QFile::encodeName(path);
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("Der Ordner %1 für den Schlüssel konnte nicht angelegt werden.").arg(dir));

    // Creation is tried first; EEXIST is the normal case on later runs and leads on to reading.
    int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        crypto_secretbox_keygen(key);
        // Without fsync a crash could lose the key after values were already sealed with it.
        const bool ok = writeAll(fd, key, crypto_secretbox_KEYBYTES) && ::fsync(fd) == 0;
        ::close(fd);
        // A partly written file would be found by the next call and rejected for its size each
        // time.
        if (!ok) {
            ::unlink(native.constData());
            return fail(QStringLiteral("Der Schlüssel %1 konnte nicht geschrieben werden.").arg(path));
        }
        return true;
    }
    if (errno != EEXIST)
        return fail(QStringLiteral("Der Schlüssel %1 konnte nicht angelegt werden: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));

    fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("Der Schlüssel %1 konnte nicht gelesen werden: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    // Checked on the open descriptor, so the answers hold for the very file read below, even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return fail(QStringLiteral("Der Schlüssel %1 gehört nicht diesem Benutzer.").arg(path));
    }
    if ((st.st_mode & 077) != 0)
        ::fchmod(fd, 0600); // a key others can read is tightened, not trusted blindly
    // A wrong size is an error, not a reason for a new key, which would make existing sealed
    // values unreadable.
    const bool ok = st.st_size == crypto_secretbox_KEYBYTES && readAll(fd, key, crypto_secretbox_KEYBYTES);
    ::close(fd);
    if (!ok)
        return fail(QStringLiteral("Der Schlüssel %1 ist beschädigt.").arg(path));
    return true;
}

} // namespace

QString Secrets::keyFilePath()
{
    if (!overridePath().isEmpty())
        return overridePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Zalkor/secret.key");
}

void Secrets::setKeyFilePath(const QString &path)
{
    overridePath() = path;
}

bool Secrets::isProtected(const QString &stored)
{
    return stored.startsWith(Prefix);
}

std::optional<QString> Secrets::protect(const QString &clear, QString *error)
{
    if (clear.isEmpty())
        return QString();
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!loadKey(key, error))
        return std::nullopt;
    const QByteArray plain = clear.toUtf8();
    // Layout: 24 bytes nonce, 16 bytes tag, then as many bytes as the text. Ten bytes of text give
    // 50, or 68 base64 characters after the prefix.
    QByteArray box(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A nonce must not repeat under one key. Sealing the same text twice therefore gives different
    // results, so stored values cannot be compared for equality.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          quint64(plain.size()), nonce, key);
    sodium_memzero(key, sizeof key);
    return Prefix + QString::fromLatin1(box.toBase64());
}

std::optional<QString> Secrets::reveal(const QString &stored, QString *error)
{
    if (!isProtected(stored))
        return stored;
    const QByteArray box = QByteArray::fromBase64(stored.mid(Prefix.size()).toLatin1());
    // Keeps the length computed for plain from going negative; exactly 40 bytes is a sealed empty
    // text.
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) {
        if (error)
            *error = QStringLiteral("Das gespeicherte Passwort ist beschädigt.");
        return std::nullopt;
    }
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!loadKey(key, error))
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const auto *cipher = nonce + crypto_secretbox_NONCEBYTES;
    const qsizetype cipherLen = box.size() - qsizetype(crypto_secretbox_NONCEBYTES);
    QByteArray plain(cipherLen - qsizetype(crypto_secretbox_MACBYTES), '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), cipher,
                                              quint64(cipherLen), nonce, key);
    sodium_memzero(key, sizeof key);
    // Another key and a single altered byte both end here, as the tag no longer matches.
    if (rc != 0) {
        if (error)
            *error = QStringLiteral("Das gespeicherte Passwort kann mit dem Schlüssel dieses Benutzers nicht gelesen werden.");
        return std::nullopt;
    }
    const QString clear = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return clear;
}
