/*
 * Keeps secrets encrypted under a per-folder key file, and hashes passwords with libsodium.
 * Protect and Unprotect both get the key through loadKey, which checks the file and, for Protect
 * alone, may create it first. The nonce is stored in front of the ciphertext, so opening a value
 * takes only the key. Password hashing uses no key file, because salt and cost sit inside the hash
 * string. Encryption and hashing begin only after sodiumReady has succeeded.
 */
#include "platform/secret/Secret.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <sodium.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace secret {
namespace {

// sodium_init gives 0 on first success and 1 when already initialised, so only a negative result
// is a failure. The static keeps the first outcome for the whole process.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::atomic<bool> minimalCost{false};

// Wipes the bytes it holds when it goes out of scope.
struct SecureBytes {
    explicit SecureBytes(qsizetype n) : bytes(n, '\0') {}
    ~SecureBytes() { sodium_memzero(bytes.data(), size_t(bytes.size())); }
    // Not copyable: QByteArray shares its buffer and detaches on writing, so a copy could leave
    // bytes that the destructor's wipe does not reach.
    SecureBytes(const SecureBytes&) = delete;
    SecureBytes& operator=(const SecureBytes&) = delete;
    unsigned char* data() { return reinterpret_cast<unsigned char*>(bytes.data()); }
    QByteArray bytes;
};

// Moves all n bytes through read or write on a regular file, going on after
// an interrupted call.
template <class Byte, class Op>
bool transferAll(int fd, Byte* buf, size_t n, Op op)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t r = op(fd, buf + done, n - done);
        if (r < 0 && errno == EINTR)
            continue;
        // Zero from read means the file ended early, so a short file counts as a failure and not
        // as a complete key.
        if (r <= 0)
            return false;
        done += size_t(r);
    }
    return true;
}

bool readAll(int fd, unsigned char* buf, size_t n)
{
    return transferAll(fd, buf, n, [](int f, unsigned char* b, size_t k) { return ::read(f, b, k); });
}

bool writeAll(int fd, const unsigned char* buf, size_t n)
{
    return transferAll(fd, buf, n, [](int f, const unsigned char* b, size_t k) { return ::write(f, b, k); });
}

// Writes a fresh key to a private temporary file and links it into place, so
// the key file appears whole or not at all; when another process was faster,
// its key stays.
bool createKeyFile(const QByteArray& path)
{
    // The temporary file lies beside the target because a hard link cannot cross file systems;
    // mkstemp replaces the X characters in this buffer with the real name.
    QByteArray tmpl = path + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    unsigned char key[crypto_secretbox_KEYBYTES];
    randombytes_buf(key, sizeof key);
    // The key is flushed to disk before the link gives it its final name, so that name does not
    // lead to unwritten contents.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, key, sizeof key) && ::fsync(fd) == 0;
    sodium_memzero(key, sizeof key);
    ::close(fd);
    // link never replaces an existing file. EEXIST counts as success because loadKey opens the
    // path again and reads whichever key won.
    bool ok = written && (::link(tmpl.constData(), path.constData()) == 0 || errno == EEXIST);
    ::unlink(tmpl.constData());
    return ok;
}

// Reads the installation key into key; creates the key file when allowed.
bool loadKey(const QString& folder, unsigned char* key, bool create)
{
    if (!sodiumReady())
        return false;
    const QByteArray path = QFile::encodeName(KeyFilePath(folder));
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        if (!createKeyFile(path))
            return false;
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    struct stat st {};
    // Only a regular file of exactly the key length is accepted; a truncated or longer one is
    // refused before anything is read.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == off_t(crypto_secretbox_KEYBYTES);
    // The key is for this account only.
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0600) == 0;
    ok = ok && readAll(fd, key, crypto_secretbox_KEYBYTES);
    ::close(fd);
    // A read that failed midway may have left part of the key in the caller's buffer.
    if (!ok)
        sodium_memzero(key, crypto_secretbox_KEYBYTES);
    return ok;
}

} // namespace

QString KeyFilePath(const QString& folder) { return QDir(folder).filePath(QString::fromLatin1(kKeyFileName)); }

bool IsProtected(QStringView text) { return text.startsWith(QLatin1String(kProtectedPrefix)); }

bool Protect(const QString& folder, const QString& plain, QString* out)
{
    out->clear();
    if (plain.isEmpty())
        return true;
    SecureBytes key(crypto_secretbox_KEYBYTES);
    if (!loadKey(folder, key.data(), true))
        return false;
    QByteArray message = plain.toUtf8();
    // Layout: 24 bytes of nonce, 16 of authentication tag, then the ciphertext, as long as the
    // message. A 5-byte secret makes 45 bytes, which is 60 base64 characters, or 65 with the
    // prefix.
    QByteArray box(qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // A nonce must not repeat under one key. Drawing a new one each time also makes the same
    // secret look different on each save.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    const int rc = crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                                         reinterpret_cast<const unsigned char*>(message.constData()),
                                         size_t(message.size()), nonce, key.data());
    sodium_memzero(message.data(), size_t(message.size()));
    if (rc != 0)
        return false;
    *out = QString::fromLatin1(kProtectedPrefix) + QString::fromLatin1(box.toBase64());
    return true;
}

bool Unprotect(const QString& folder, const QString& stored, QString* plain)
{
    plain->clear();
    if (!IsProtected(stored)) {
        *plain = stored;
        return true;
    }
    // Strict decoding: a stray character fails here instead of being skipped.
    const auto decoded =
        QByteArray::fromBase64Encoding(QStringView(stored).sliced(qsizetype(qstrlen(kProtectedPrefix))).toLatin1(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QByteArray& box = *decoded;
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // The overhead is 40 bytes. A shorter box would make the message size below negative; exactly
    // 40 is an empty message.
    if (box.size() < overhead)
        return false;
    SecureBytes key(crypto_secretbox_KEYBYTES);
    // Never creates a key here, since a new one could not open a value sealed under another.
    if (!loadKey(folder, key.data(), false))
        return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    SecureBytes message(box.size() - overhead);
    // The tag is checked as part of opening, so a changed byte or a different key fails and *plain
    // stays empty.
    if (crypto_secretbox_open_easy(message.data(), nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(box.size()) - crypto_secretbox_NONCEBYTES, nonce, key.data()) != 0)
        return false;
    *plain = QString::fromUtf8(message.bytes);
    return true;
}

QString HashPassword(const QString& plain)
{
    if (!sodiumReady())
        return {};
    // Read once, so that both limits come from the same setting even if it changes meanwhile.
    const bool minimal = minimalCost.load();
    const unsigned long long ops = minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    QByteArray pw = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc =
        crypto_pwhash_str_alg(out, pw.constData(), size_t(pw.size()), ops, mem, crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(pw.data(), size_t(pw.size()));
    if (rc != 0)
        return {};
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& hash, const QString& plain)
{
    // The limit counts the terminating zero, so a hash of 127 characters is the longest accepted.
    if (!sodiumReady() || !IsPasswordHash(hash) || hash.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return false;
    const QByteArray h = hash.toLatin1();
    QByteArray pw = plain.toUtf8();
    // Salt and cost are read from the hash itself, so hashes made at either cost setting verify.
    const bool ok = crypto_pwhash_str_verify(h.constData(), pw.constData(), size_t(pw.size())) == 0;
    sodium_memzero(pw.data(), size_t(pw.size()));
    return ok;
}

bool IsPasswordHash(QStringView text) { return text.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX)); }

void SetMinimalHashCostForTests(bool minimal) { minimalCost.store(minimal); }

} // namespace secret
