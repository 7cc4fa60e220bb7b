/*
 * Seals passwords for storage in the settings and opens them again with a random key kept in a
 * file of the user. protect() and reveal() both get the key through loadKey(), which reads it from
 * disk on each call and creates it when there is none. A sealed value is a prefix followed by the
 * Base64 of nonce, ciphertext and authentication tag; the prefix tells reveal() which cipher to
 * use. The path override and the pending key notice are process-wide, so a different key path must
 * be set before the first value is sealed or opened.
 */
#include "core/settings/Secrets.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

const QString Secrets::Prefix = QStringLiteral("ZKENC2:");
const QString Secrets::OldPrefix = QStringLiteral("ZKENC1:");

namespace {

// Shared by setKeyFilePath() and keyFilePath(); an empty path selects the default location.
QString &overridePath()
{
    static QString path;
    return path;
}

bool sodiumReady()
{
    // sodium_init() gives 1 when the library is already initialised, so only negative results
    // count as failure. The static runs it once and keeps the answer.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// read() may deliver fewer bytes than asked for, hence the loop. An end of file before len bytes
// counts as failure, so a partly filled buffer is not taken for a key.
bool readAll(int fd, unsigned char *buf, size_t len)
{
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

// Holds only the latest notice until takeKeyNotice() hands it over and empties it.
QString &keyNotice()
{
    static QString text;
    return text;
}

// A new key, written to a private temporary file first and linked into place,
// so that nobody ever sees a half-written key and two programs starting at once
// agree on one key (link() fails when the name exists).
enum class Created { Yes, Exists, Failed };

Created createKey(const QString &path, unsigned char key[crypto_secretbox_KEYBYTES])
{
    const QByteArray native = QFile::encodeName(path);
    // The temporary file lies beside the target because link() cannot cross file systems.
    QByteArray temp = native + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Created::Failed;
    crypto_secretbox_keygen(key);
    // The order matters: access is narrowed before the first key byte is written, and fsync()
    // finishes before the link makes the key visible under its real name.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, key, crypto_secretbox_KEYBYTES) && ::fsync(fd) == 0;
    ::close(fd);
    Created result = Created::Failed;
    if (written)
        result = ::link(temp.constData(), native.constData()) == 0 ? Created::Yes
                 : errno == EEXIST                                  ? Created::Exists
                                                                    : Created::Failed;
    ::unlink(temp.constData());
    // A key that did not get its name must not be used: what it sealed could not be opened with
    // the key that is on disk.
    if (result != Created::Yes)
        sodium_memzero(key, crypto_secretbox_KEYBYTES);
    return result;
}

// Reads the user's key, creating it on first use. O_NOFOLLOW refuses a planted
// symlink. An empty key file (left by a crash) is replaced; a key file others
// could read is replaced too and said so (takeKeyNotice).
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

    // Creation is tried first, so Exists is the usual outcome once a key is there. With an empty
    // file, the first pass removes it and the second creates the key. The limit of three ends the
    // loop if other programs keep replacing the file.
    for (int attempt = 0; attempt < 3; ++attempt) {
        switch (createKey(path, key)) {
        case Created::Yes:
            return true;
        case Created::Failed:
            return fail(QStringLiteral("Der Schlüssel %1 konnte nicht angelegt werden: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        case Created::Exists:
            break;
        }
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                continue; // replaced by another program in between
            return fail(QStringLiteral("Der Schlüssel %1 konnte nicht gelesen werden: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        // The checks use the open descriptor and not the path, so they apply to the very file that
        // is read below.
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(fd);
            return fail(QStringLiteral("Der Schlüssel %1 gehört nicht diesem Benutzer.").arg(path));
        }
        // The mask covers all group and other bits: mode 0640 leaves 040 and counts as exposed,
        // 0600 leaves 0.
        const bool exposed = (st.st_mode & 077) != 0;
        if (st.st_size == 0 || exposed) {
            ::close(fd);
            if (::unlink(native.constData()) != 0 && errno != ENOENT)
                return fail(QStringLiteral("Der Schlüssel %1 konnte nicht ersetzt werden: %2")
                                .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
            // Only this case needs the notice: values sealed with the removed key can no longer be
            // opened, while an empty file held no key.
            if (exposed)
                keyNotice() = QStringLiteral("Der Schlüssel %1 war für andere Benutzer lesbar und wurde durch einen "
                                             "neuen ersetzt. Die gespeicherten Passwörter müssen neu eingegeben werden.")
                                  .arg(path);
            continue;
        }
        // A file of any other size is reported as damaged and left in place, unlike an empty one.
        const bool ok = st.st_size == crypto_secretbox_KEYBYTES && readAll(fd, key, crypto_secretbox_KEYBYTES);
        ::close(fd);
        if (!ok)
            return fail(QStringLiteral("Der Schlüssel %1 ist beschädigt.").arg(path));
        return true;
    }
    return fail(QStringLiteral("Der Schlüssel %1 konnte nicht angelegt werden.").arg(path));
}

// The associated data that binds a sealed value to its place: names compare
// without regard to case, as settings keys do.
QByteArray boundName(const QString &name)
{
    // " DbPass" and "dbpass" give the same bytes. Changing this text, or renaming the setting,
    // makes values already sealed under it unreadable.
    return QByteArrayLiteral("Zalkor:") + name.trimmed().toCaseFolded().toUtf8();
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

// True for both forms; a value that is protected but not current has the old one.
bool Secrets::isProtected(const QString &stored)
{
    return stored.startsWith(Prefix) || stored.startsWith(OldPrefix);
}

bool Secrets::isCurrent(const QString &stored)
{
    return stored.startsWith(Prefix);
}

QString Secrets::takeKeyNotice()
{
    return std::exchange(keyNotice(), QString());
}

std::optional<QString> Secrets::protect(const QString &clear, const QString &name, QString *error)
{
    // An empty password stays empty and touches no key file. Callers must tell this empty string
    // from nullopt, which means that the key could not be had.
    if (clear.isEmpty())
        return QString();
    unsigned char key[crypto_secretbox_KEYBYTES];
    // One buffer and one key file serve both ciphers, which works only while their key sizes
    // agree.
    static_assert(crypto_secretbox_KEYBYTES == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
    if (!loadKey(key, error))
        return std::nullopt;
    QByteArray plain = clear.toUtf8();
    const QByteArray ad = boundName(name);
    constexpr qsizetype nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    // Layout: 24 bytes of nonce, the ciphertext, 16 bytes of tag. A password of 6 bytes gives 46
    // bytes, which is 64 characters of Base64 and 71 with the prefix.
    QByteArray box(nonceBytes + plain.size() + qsizetype(crypto_aead_xchacha20poly1305_ietf_ABYTES), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A nonce must not repeat under the same key. Drawing a new one each time also makes the same
    // password look different whenever it is sealed.
    randombytes_buf(nonce, nonceBytes);
    unsigned long long sealedLen = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + nonceBytes, &sealedLen,
                                               reinterpret_cast<const unsigned char *>(plain.constData()),
                                               quint64(plain.size()), reinterpret_cast<const unsigned char *>(ad.constData()),
                                               quint64(ad.size()), nullptr, nonce, key);
    sodium_memzero(key, sizeof key);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return Prefix + QString::fromLatin1(box.toBase64());
}

std::optional<QString> Secrets::reveal(const QString &stored, const QString &name, QString *error)
{
    // Text without a known prefix counts as clear text and is returned unchanged, without loading
    // the key.
    if (!isProtected(stored))
        return stored;
    const bool old = !isCurrent(stored);
    const qsizetype nonceBytes = old ? qsizetype(crypto_secretbox_NONCEBYTES)
                                     : qsizetype(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    const qsizetype macBytes = old ? qsizetype(crypto_secretbox_MACBYTES)
                                   : qsizetype(crypto_aead_xchacha20poly1305_ietf_ABYTES);
    // Prefix.size() fits the old form too, since both prefixes have seven characters; a prefix of
    // another length would need its own offset.
    const QByteArray box = QByteArray::fromBase64(stored.mid(Prefix.size()).toLatin1());
    // Must come before the subtraction below, which would otherwise give a negative length.
    // Invalid Base64 that decodes to too little ends here as well.
    if (box.size() < nonceBytes + macBytes) {
        if (error)
            *error = QStringLiteral("Das gespeicherte Passwort ist beschädigt.");
        return std::nullopt;
    }
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!loadKey(key, error))
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const auto *cipher = nonce + nonceBytes;
    const qsizetype cipherLen = box.size() - nonceBytes;
    QByteArray plain(cipherLen - macBytes, '\0');
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    int rc = -1;
    if (old) {
        // The old form has no associated data, so name plays no part in opening it.
        rc = crypto_secretbox_open_easy(out, cipher, quint64(cipherLen), nonce, key);
    } else {
        const QByteArray ad = boundName(name);
        unsigned long long plainLen = 0;
        rc = crypto_aead_xchacha20poly1305_ietf_decrypt(out, &plainLen, nullptr, cipher, quint64(cipherLen),
                                                        reinterpret_cast<const unsigned char *>(ad.constData()),
                                                        quint64(ad.size()), nonce, key);
    }
    sodium_memzero(key, sizeof key);
    // A different key, another name in the current form and altered bytes all fail the same check
    // and cannot be told apart.
    if (rc != 0) {
        if (error)
            *error = QStringLiteral("Das gespeicherte Passwort kann mit dem Schlüssel dieses Benutzers nicht gelesen werden.");
        return std::nullopt;
    }
    // The text is converted before the wipe because fromUtf8() makes its own copy; the returned
    // string is the caller's to handle.
    const QString clear = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return clear;
}
