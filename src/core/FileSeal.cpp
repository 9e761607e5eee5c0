/*
 * Records what a file was when it was counted (size, modification time, owner and, once its bytes
 * are read, a SHA-256 digest) and later tells whether the file under that path still holds the
 * same content. A FileDigest is fed the bytes as they are read, and its finish() yields the seal.
 * Later a second seal of the path is compared with the first by fileChange(), whose text is
 * wrapped for the user and thrown as a Refusal. Along that path an empty text means "no change to
 * report".
 */
#include "core/FileSeal.h"

#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "core/SharedFile.h"

#include <QDateTime>
#include <QFile>
#include <QScopeGuard>

#include <openssl/evp.h>

#include <cerrno>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace kovra {

namespace {

FileSeal sealOfStat(const struct stat &st)
{
    FileSeal s;
    s.size = qint64(st.st_size);
    // Seconds and nanoseconds become one count: 5 s and 20 ns give 5000000020. fileChange()
    // divides it by 1000000 for Qt's milliseconds.
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    s.owner = unsigned(st.st_uid);
    return s;
}

} // namespace

FileSeal FileSeal::now(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return sealOfStat(st);
}

// Asks the descriptor, not the name, so the seal describes the file actually opened even when
// another has since taken its path. The digest stays empty.
FileSeal FileSeal::ofOpenFile(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    return sealOfStat(st);
}

FileSeal FileSeal::ofWholeFile(const QString &path)
{
    // A regular file only: a pipe or a device under the name is no file
    // counted (and opening it must not wait for a writer).
    const int fd = openPlainFile(path, FileUse::Read).fd;
    if (fd < 0)
        return {};
    // Set before the FileDigest is made, since its constructor may throw and the descriptor must
    // be closed then too.
    const auto closed = qScopeGuard([fd] { ::close(fd); });
    FileDigest digest(fd);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {};
        if (got == 0)
            break;
        digest.add(QByteArrayView(buffer.constData(), qsizetype(got)));
    }
    return digest.finish();
}

struct FileDigest::Context {
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

FileDigest::FileDigest(int fd) : m_context(std::make_unique<Context>()), m_seal(FileSeal::ofOpenFile(fd))
{
    if (!m_context->md || EVP_DigestInit_ex(m_context->md, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("The file's digest cannot be taken (OpenSSL's SHA-256 is not available)");
}

// Defined here, where Context is complete: the unique_ptr needs that to delete it.
FileDigest::~FileDigest() = default;

void FileDigest::add(QByteArrayView bytes)
{
    // A digest already in the seal means finish() has run; the context is then closed to more
    // bytes, so they are ignored.
    if (!bytes.isEmpty() && m_seal.digest.isEmpty())
        EVP_DigestUpdate(m_context->md, bytes.data(), size_t(bytes.size()));
}

const FileSeal &FileDigest::finish()
{
    // Finalises once; a repeated call returns the same seal. Even an empty file gets a 32-byte
    // digest, so an empty one means the bytes were not digested.
    if (m_seal.digest.isEmpty()) {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_DigestFinal_ex(m_context->md, md, &n);
        m_seal.digest = QByteArray(reinterpret_cast<const char *>(md), int(n));
    }
    return m_seal;
}

QString fileChange(const FileSeal &counted, const FileSeal &again)
{
    if (!counted.isRead())
        return QString();
    if (!again.isRead())
        return QStringLiteral("it is gone");
    // What is booked is the bytes read: a file written again with the same
    // bytes is the file counted; its time tells when and by whom it changed.
    const bool otherSize = again.size != counted.size;
    // Digests count only when both seals have one; otherwise equal sizes pass as unchanged.
    const bool otherBytes = !counted.digest.isEmpty() && !again.digest.isEmpty() && again.digest != counted.digest;
    if (!otherSize && !otherBytes)
        return QString();
    QString change = otherSize ? QStringLiteral("its size went from %1 to %2 bytes").arg(counted.size).arg(again.size)
                               : QStringLiteral("its content is not what was counted");
    if (again.modifiedNs != counted.modifiedNs || again.owner != counted.owner)
        change += QStringLiteral("; it was written again at %1 by %2")
                      .arg(QDateTime::fromMSecsSinceEpoch(again.modifiedNs / 1000000).toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")),
                           userName(again.owner));
    return change;
}

QString fileChangedText(const QString &what, const QString &path, const FileSeal &counted, const FileSeal &again)
{
    const QString change = fileChange(counted, again);
    if (change.isEmpty())
        return QString();
    return QStringLiteral("The %1 %2 changed after the question was asked (%3). Nothing was imported: import the file again.")
        .arg(what, path, change);
}

QString changedSinceQuestion(const QString &what, const QString &path, const FileSeal &counted)
{
    FileSeal again = FileSeal::now(path);
    // Only the bytes tell a file of the same size apart (its time may have
    // been set back): they are read again, once.
    if (again.isRead() && again.size == counted.size && !counted.digest.isEmpty())
        again = FileSeal::ofWholeFile(path);
    return fileChangedText(what, path, counted, again);
}

void refuseIfChangedSinceQuestion(const QString &what, const QString &path, const FileSeal &counted, const QString &fileBox,
                                  const QString &title)
{
    if (const QString changed = changedSinceQuestion(what, path, counted); !changed.isEmpty())
        throw Refusal(changed, fileBox, title);
}

} // namespace kovra
