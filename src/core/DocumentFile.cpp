#include "core/DocumentFile.h"

#include "core/PlainFile.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/SharedFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kovra {

namespace {

constexpr qsizetype kBuffer = 256 * 1024;

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// The group's id; throws when the system has no such group.
gid_t groupId(const QString &name)
{
    std::vector<char> buf(16384);
    struct group g {};
    struct group *found = nullptr;
    const int rc = ::getgrnam_r(name.toLocal8Bit().constData(), &g, buf.data(), buf.size(), &found);
    if (rc != 0 || !found)
        throw DocumentError(QStringLiteral("The document group \"%1\" (setting DocumentGroup) is not a group of this system").arg(name));
    return found->gr_gid;
}

// Gives a file or folder just made its mode and, when one is set, its group.
void restrict(const QString &path, int fd, const DocumentAccess &access, unsigned mode)
{
    if (!access.group.isEmpty()) {
        const gid_t gid = groupId(access.group);
        const int rc = fd >= 0 ? ::fchown(fd, uid_t(-1), gid) : ::chown(native(path).constData(), uid_t(-1), gid);
        if (rc != 0)
            throw DocumentError(QStringLiteral("%1 cannot be given to the document group \"%2\": %3")
                                    .arg(path, access.group, systemError(errno)));
    }
    const int rc = fd >= 0 ? ::fchmod(fd, mode_t(mode)) : ::chmod(native(path).constData(), mode_t(mode));
    if (rc != 0)
        throw DocumentError(QStringLiteral("The permissions of %1 cannot be set: %2").arg(path, systemError(errno)));
}

thread_local DocumentRun *openRun = nullptr;

// A file of another user under the name of `path` in its sticky `folder`,
// which lets only the file's owner (and the folder's, and root) remove or
// replace it: the document cannot take its name. Null when there is none.
std::optional<DocumentError> heldByAnother(const QString &path, const QString &folder)
{
    const uid_t me = ::geteuid();
    struct stat d {}, earlier {};
    if (me == 0 || ::stat(native(folder).constData(), &d) != 0 || !(d.st_mode & S_ISVTX) || d.st_uid == me
        || ::lstat(native(path).constData(), &earlier) != 0 || earlier.st_uid == me)
        return std::nullopt;
    const QString owner = userName(earlier.st_uid);
    return DocumentError(QStringLiteral("%1 cannot be put in place: %3 of that name belongs to %2, and the sticky bit of "
                                        "its folder lets only its owner replace it (%2 may remove it).")
                             .arg(path, owner, entryKind(earlier.st_mode)));
}

} // namespace

struct DocumentRun::State {
    mutable std::mutex guard;
    int documents = 0;
    QSet<QString> folders; // of the documents, and those holding a folder made
};

// What the writer tells the run open in its thread.
struct DocumentRunAccess {
    static void document(const QString &folder)
    {
        if (DocumentRun *run = openRun) {
            const std::lock_guard<std::mutex> lock(run->m_state->guard);
            ++run->m_state->documents;
            run->m_state->folders.insert(folder);
        }
    }
    // A folder made: the entry naming it lies in its parent.
    static void folder(const QString &path)
    {
        if (DocumentRun *run = openRun) {
            const std::lock_guard<std::mutex> lock(run->m_state->guard);
            run->m_state->folders.insert(QFileInfo(path).absolutePath());
        }
    }
};

namespace {

// A set-group folder that its group may write: a folder several operators
// share through the group, such as a shared program folder.
bool groupFolder(const QString &path)
{
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0 && (st.st_mode & S_ISGID) && (st.st_mode & S_IWGRP);
}

// Why the operator may not make a folder that others are to write in, in
// `parent`: a folder of another user that others may write (a program folder
// shared through a group). The folder would be the operator's, who could then
// remove or replace whatever the others put in it; root or the parent's owner
// makes it. Empty when the operator may make it.
QString sharedFolderRefusal(const QString &path, const QString &parent)
{
    struct stat d {};
    const uid_t me = ::geteuid();
    if (me == 0 || ::stat(native(parent).constData(), &d) != 0 || d.st_uid == me || !(d.st_mode & (S_IWGRP | S_IWOTH)))
        return QString();
    return QStringLiteral("The folder %1 is not made: %2 is %3's and others may write in it (mode %4), and a folder you made "
                          "there would be yours, so that you could remove or replace the files the others put in it. Let %5 "
                          "make it (in the program folder the owner's command kovra --create-company makes the folders the "
                          "runs share).")
        .arg(path, parent, userName(d.st_uid))
        .arg(d.st_mode & 07777, 4, 8, QLatin1Char('0'))
        .arg(folderKeepers(d.st_uid, parent));
}

// Makes one folder; an existing one is left as it is. Made in a folder the
// group shares, it is the group's as well (its group passed on by the
// set-group bit), so that every operator may add files to it, and sticky,
// so that each operator's files stay theirs; in such a folder of another
// user only root and that user make it (sharedFolderRefusal).
void makeFolder(const QString &path, const DocumentAccess &access)
{
    const QString parent = QFileInfo(path).absolutePath();
    const bool shared = access.group.isEmpty() ? groupFolder(parent) : true;
    if (shared && !QFileInfo::exists(path))
        if (const QString refusal = sharedFolderRefusal(path, parent); !refusal.isEmpty())
            throw DocumentError(refusal);
    if (::mkdir(native(path).constData(), 0700) == 0) {
        restrict(path, -1, access, access.group.isEmpty() && shared ? 03770 : access.folderMode);
        DocumentRunAccess::folder(path);
        return;
    }
    const int error = errno;
    if (error == EEXIST && QFileInfo(path).isDir())
        return; // made meanwhile by another run
    throw DocumentError(QStringLiteral("The folder %1 cannot be made: %2").arg(path, systemError(error)));
}

// A folder in which another user could remove or replace the documents
// (foreignFolderProblem) is not written in.
void refuseForeignFolder(const QString &folder)
{
    if (const QString problem = foreignFolderProblem(folder); !problem.isEmpty())
        throw DocumentError(problem);
}

bool inside(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// What an engine that writes a temporary file by its name (an embedded
// database copy) keeps beside it while it writes: "<temporary>-journal" and
// the like, gone when it closes the file.
constexpr const char *kSideSuffixes[] = {"-journal", "-wal", "-shm"};

// The length of `name` without a side file's suffix; 0 when it has none.
size_t withoutSideSuffix(const char *name)
{
    const size_t n = std::strlen(name);
    for (const char *suffix : kSideSuffixes) {
        const size_t k = std::strlen(suffix);
        if (n > k && std::strcmp(name + n - k, suffix) == 0)
            return n - k;
    }
    return 0;
}

// ".<name>.<8 hex digits>.part", as DocumentFile names its temporary files.
bool isTemporaryName(const char *name)
{
    const size_t n = std::strlen(name);
    constexpr size_t tail = 1 + 8 + 5; // ".xxxxxxxx.part"
    if (n < 2 + tail || name[0] != '.' || std::strcmp(name + n - 5, ".part") != 0 || name[n - tail] != '.')
        return false;
    for (size_t i = n - tail + 1; i < n - 5; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// The temporary files this process is writing. A sweep passes them by
// whatever the file system's locks do: where locks are per process (a
// network file system) a second descriptor of this process would get the
// lock of its own file.
std::mutex liveGuard;
QSet<QString> &liveTemporaries()
{
    static QSet<QString> live;
    return live;
}
void setLive(const QString &path, bool live)
{
    const std::lock_guard<std::mutex> lock(liveGuard);
    if (live)
        liveTemporaries().insert(path);
    else
        liveTemporaries().remove(path);
}
bool isLive(const QString &path)
{
    const std::lock_guard<std::mutex> lock(liveGuard);
    return liveTemporaries().contains(path);
}

// A temporary file's writer holds an exclusive lock on it from just after
// creating it until it has been renamed into place; a killed writer's lock
// is gone with its process.
bool lockTemporary(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// A document's temporary file at `path` in `folder`, made and locked as one
// step, so that no sweep of another run finds it unlocked: made without a
// name, locked, and only then given its name. Where the file system makes no
// file without a name, it is made under its name and locked at once, and kept
// only when it still has that name once locked (a sweep that took it
// meanwhile left it without one). -1 with `error` when it was not made
// (EEXIST: the name was taken, or the file taken away; another name is tried).
int makeLockedTemporary(const QString &folder, const QString &path, bool &locked, int &error)
{
    const PlainOpen nameless = createNamelessFile(folder, 0600);
    if (nameless) {
        locked = lockTemporary(nameless.fd);
        error = nameFile(nameless.fd, path);
        if (error == 0)
            return nameless.fd;
        ::close(nameless.fd);
        if (error != EOPNOTSUPP)
            return -1;
    } else if (nameless.error != EOPNOTSUPP) {
        error = nameless.error;
        return -1;
    }
    const PlainOpen made = openPlainFile(path, FileUse::Create, {.mode = 0600});
    if (!made) {
        error = made.refusal ? EEXIST : made.error;
        return -1;
    }
    locked = lockTemporary(made.fd);
    const bool heldElsewhere = !locked && errno == EWOULDBLOCK; // a sweep has it, to remove it
    struct stat held {}, named {};
    if (heldElsewhere || ::fstat(made.fd, &held) != 0 || ::lstat(native(path).constData(), &named) != 0 || held.st_dev != named.st_dev
        || held.st_ino != named.st_ino) {
        ::close(made.fd);
        error = EEXIST;
        return -1;
    }
    return made.fd;
}

// Sweeps a folder when this process has not swept it in the last minute: a
// run of many documents into one folder lists it once, not once a document.
void removeStaleTemporariesNow(const QString &folder)
{
    static std::mutex guard;
    static QHash<QString, QElapsedTimer> swept;
    {
        const std::lock_guard<std::mutex> lock(guard);
        auto it = swept.find(folder);
        if (it != swept.end() && !it->hasExpired(60 * 1000))
            return;
        QElapsedTimer now;
        now.start();
        swept.insert(folder, now);
    }
    removeStaleTemporaries(folder);
}

} // namespace

namespace {

// Whether the temporary file `name` of the folder is held by a writer: one
// of this process, or a lock another process's writer holds on it.
bool heldTemporary(const QString &folder, int dfd, const char *name)
{
    if (isLive(folder + QLatin1Char('/') + QFile::decodeName(name)))
        return true;
    const int fd = openEntryAt(dfd, name);
    if (fd < 0)
        return errno != ENOENT; // another user's file or a link: not ours to judge
    const bool held = !lockTemporary(fd);
    ::close(fd);
    return held;
}

// A side file of a temporary file that no writer holds (or that is gone):
// left by a run killed while an engine wrote the temporary file.
bool isStaleSideFile(const QString &folder, int dfd, const char *name)
{
    const size_t n = withoutSideSuffix(name);
    if (n == 0)
        return false;
    const std::string temporary(name, n);
    if (!isTemporaryName(temporary.c_str()) || heldTemporary(folder, dfd, temporary.c_str()))
        return false;
    struct stat st {};
    return ::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
           && ::unlinkat(dfd, name, 0) == 0;
}

} // namespace

int removeStaleTemporaries(const QString &folder)
{
    const QByteArray dirName = native(folder);
    DIR *dir = ::opendir(dirName.constData());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent *e = ::readdir(dir)) {
        if (isStaleSideFile(folder, ::dirfd(dir), e->d_name)) {
            ++removed;
            continue;
        }
        if (!isTemporaryName(e->d_name) || isLive(folder + QLatin1Char('/') + QFile::decodeName(e->d_name)))
            continue;
        const int dfd = ::dirfd(dir);
        // never through a link, and without waiting on a device
        const int fd = openEntryAt(dfd, e->d_name);
        if (fd < 0)
            continue; // another user's file, a link, or gone meanwhile
        struct stat held {};
        struct stat named {};
        // Only a regular file no writer holds, and still the file of that
        // name: a writer renames its file into place before it lets go.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && lockTemporary(fd) &&
            ::fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino && ::unlinkat(dfd, e->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

DocumentRun::DocumentRun() : m_outer(openRun), m_state(std::make_unique<State>()) { openRun = this; }

DocumentRun::~DocumentRun()
{
    if (openRun == this)
        openRun = m_outer;
}

DocumentRun *DocumentRun::current() { return openRun; }

DocumentRun::Member::Member(DocumentRun *run) : m_outer(openRun)
{
    if (run)
        openRun = run;
}

DocumentRun::Member::~Member() { openRun = m_outer; }

int DocumentRun::pending() const
{
    const std::lock_guard<std::mutex> lock(m_state->guard);
    return m_state->documents;
}

void DocumentRun::finish()
{
    QSet<QString> folders;
    {
        const std::lock_guard<std::mutex> lock(m_state->guard);
        m_state->documents = 0;
        folders.swap(m_state->folders);
    }
    // One flush of each file system the run wrote to, its documents' data
    // and names with it: the system writes the files out together, where a
    // sync of each file would wait on the disk once a file.
    QSet<dev_t> flushed;
    for (const QString &folder : std::as_const(folders)) {
        const int fd = openFolder(folder);
        if (fd < 0) {
            if (errno == ENOENT)
                continue; // removed meanwhile: nothing of it to keep
            throw DocumentError(QStringLiteral("The folder %1 cannot be forced to disk: %2").arg(folder, systemError(errno)));
        }
        const auto closeFolder = qScopeGuard([fd] { ::close(fd); });
        struct stat st {};
        if (::fstat(fd, &st) != 0 || flushed.contains(st.st_dev))
            continue;
#ifdef __linux__
        const int rc = ::syncfs(fd);
#else
        const int rc = ::fsync(fd);
        ::sync();
#endif
        if (rc != 0)
            throw DocumentError(QStringLiteral("The documents in %1 cannot be forced to disk: %2").arg(folder, systemError(errno)));
        flushed.insert(st.st_dev);
    }
}

DocumentAccess DocumentAccess::current()
{
    DocumentAccess a;
    a.group = Settings::value(QStringLiteral("DocumentGroup")).trimmed();
    a.fileMode = a.group.isEmpty() ? 0600 : 0640;
    a.folderMode = a.group.isEmpty() ? 0700 : 03770;
    return a;
}

QString pathPartProblem(const QString &part)
{
    if (part.isEmpty())
        return QStringLiteral("it is empty");
    if (part.contains(QLatin1Char('/')) || part.contains(QLatin1Char('\\')))
        return QStringLiteral("it holds a folder separator");
    if (part.contains(QLatin1String("..")))
        return QStringLiteral("it holds \"..\"");
    if (part.startsWith(QLatin1Char('.')))
        return QStringLiteral("it begins with a dot");
    for (const QChar c : part)
        if (c.category() == QChar::Other_Control || c.unicode() == 0)
            return QStringLiteral("it holds a control character");
    return QString();
}

QString checkedPathPart(const QString &part, const QString &what)
{
    const QString problem = pathPartProblem(part);
    if (!problem.isEmpty())
        throw DocumentError(QStringLiteral("The %1 \"%2\" cannot be part of a file name: %3").arg(what, part, problem));
    return part;
}

QString makeDocumentFolder(const QString &root, const QStringList &parts)
{
    if (root.trimmed().isEmpty())
        throw DocumentError(QStringLiteral("No folder is given for the documents"));
    const DocumentAccess access = DocumentAccess::current();
    const QString base = QDir::cleanPath(QDir(root).absolutePath());
    // the output folder itself, and the folders above it that are missing
    QStringList missing;
    for (QString f = base; !QFileInfo::exists(f); f = QFileInfo(f).path()) {
        missing.prepend(f);
        if (QFileInfo(f).path() == f)
            break;
    }
    if (!missing.isEmpty())
        refuseForeignFolder(QFileInfo(missing.first()).path());
    for (const QString &f : missing)
        makeFolder(f, access);
    const QString canonicalRoot = QFileInfo(base).canonicalFilePath();
    if (canonicalRoot.isEmpty() || !QFileInfo(base).isDir())
        throw DocumentError(QStringLiteral("The folder %1 cannot be used for the documents").arg(base));
    refuseForeignFolder(base);

    // A link among the parts must not lead elsewhere: each folder is made
    // only in one that resolves inside the output folder.
    auto outside = [&](const QString &folder) {
        const QString resolved = QFileInfo(folder).canonicalFilePath();
        return resolved.isEmpty() || !QFileInfo(resolved).isDir() || !inside(resolved, canonicalRoot);
    };
    auto refuse = [&](const QString &folder) {
        return DocumentError(QStringLiteral("The folder %1 leads outside the output folder %2").arg(folder, base));
    };
    QString path = base;
    for (const QString &part : parts) {
        const QString parent = path;
        path += QLatin1Char('/') + checkedPathPart(part, QStringLiteral("folder name"));
        if (!QFileInfo::exists(path)) {
            if (outside(parent))
                throw refuse(parent);
            makeFolder(path, access);
        }
        refuseForeignFolder(path);
    }
    if (outside(path))
        throw refuse(path);
    // as the caller wrote the root
    return parts.isEmpty() ? root : QDir(root).filePath(parts.join(QLatin1Char('/')));
}

void makeDocumentsFolderIfMissing(const QString &folder)
{
    if (folder.trimmed().isEmpty() || QFileInfo(folder).isDir())
        return;
    const QString documents = QDir::cleanPath(documentsFolder());
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (path == documents)
        makeDocumentFolder(documents);
    else if (QFileInfo(path).path() == documents && pathPartProblem(QFileInfo(path).fileName()).isEmpty())
        makeDocumentFolder(documents, {QFileInfo(path).fileName()});
}

QString documentPath(const QString &root, const QStringList &folders, const QString &fileName)
{
    const QString name = checkedPathPart(fileName, QStringLiteral("file name"));
    return makeDocumentFolder(root, folders) + QLatin1Char('/') + name;
}

DocumentFile::DocumentFile(const QString &path) : m_path(path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString folder = info.absolutePath();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        throw DocumentError(QStringLiteral("%1 is not a file name").arg(path));
    makeDocumentsFolderIfMissing(folder);
    if (!QFileInfo(folder).isDir())
        throw DocumentError(QStringLiteral("The folder of %1 does not exist").arg(path));
    m_folder = folder;
    refuseForeignFolder(folder);
    // nor in one where another could take the document's name from it
    if (const QString problem = unstickyFolderProblem(path, folder); !problem.isEmpty())
        throw DocumentError(problem);
    if (auto held = heldByAnother(path, folder))
        throw *held;
    const DocumentAccess access = DocumentAccess::current();
    removeStaleTemporariesNow(folder);
    // A name of its own in the same folder, so that the rename stays on one file system.
    for (int attempt = 0; m_fd < 0; ++attempt) {
        m_temporary = folder + QStringLiteral("/.") + name.left(160)
                      + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        setLive(m_temporary, true);
        // Where the file system has no locks no sweep removes anything.
        int error = 0;
        m_fd = makeLockedTemporary(folder, m_temporary, m_locked, error);
        if (m_fd < 0) {
            setLive(m_temporary, false);
            if (error != EEXIST || attempt > 20)
                throw DocumentError(QStringLiteral("%1 cannot be written: %2").arg(path, systemError(error)));
        }
    }
    try {
        restrict(m_temporary, m_fd, access, access.fileMode);
    } catch (...) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(native(m_temporary).constData());
        setLive(m_temporary, false);
        throw;
    }
    m_buffer.reserve(kBuffer);
}

DocumentFile::~DocumentFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_temporary.isEmpty()) {
        ::unlink(native(m_temporary).constData());
        for (const char *suffix : kSideSuffixes)
            ::unlink(native(m_temporary + QLatin1String(suffix)).constData());
    }
    if (!m_temporary.isEmpty())
        setLive(m_temporary, false);
}

void DocumentFile::fail(const QString &what, int error)
{
    throw DocumentError(QStringLiteral("%1 %2: %3").arg(m_path, what, systemError(error)));
}

void DocumentFile::write(const char *data, qsizetype size)
{
    if (m_fd < 0)
        throw DocumentError(QStringLiteral("%1 is already closed").arg(m_path));
    if (m_buffer.size() + size > kBuffer)
        flush();
    if (size >= kBuffer) {
        m_buffer = QByteArray::fromRawData(data, size);
        flush();
        m_buffer.reserve(kBuffer);
        return;
    }
    m_buffer.append(data, size);
}

void DocumentFile::flush()
{
    const char *p = m_buffer.constData();
    qsizetype left = m_buffer.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("cannot be written"), errno);
        }
        p += n;
        left -= n;
    }
    m_buffer.clear();
}

void DocumentFile::commit()
{
    if (m_committed)
        return;
    if (m_fd < 0)
        throw DocumentError(QStringLiteral("%1 is already closed").arg(m_path));
    flush();
    // Not forced to disk here: a sync per file would cost a run of many
    // clients several times its time; the run open in this thread forces its
    // documents together when it finishes. The rename alone keeps a stopped
    // or killed run from leaving a part of a file under the name.
    const int fd = m_fd;
    m_fd = -1;
    // The lock goes with the file's last descriptor: a second one keeps it
    // until the file has its name, so no sweep removes a complete document.
    const int held = m_locked ? ::dup(fd) : -1;
    const auto release = qScopeGuard([held] {
        if (held >= 0)
            ::close(held);
    });
    if (::close(fd) != 0)
        fail(QStringLiteral("cannot be written"), errno);
    if (::rename(native(m_temporary).constData(), native(m_path).constData()) != 0) {
        const int error = errno;
        if (error == EPERM)
            if (auto held = heldByAnother(m_path, m_folder))
                throw *held; // made meanwhile
        fail(QStringLiteral("cannot be put in place"), error);
    }
    m_committed = true;
    DocumentRunAccess::document(m_folder);
}

struct DocumentQueue::State {
    std::function<void(qsizetype)> written;
    DocumentRun *run = DocumentRun::current();
    std::mutex guard;
    std::condition_variable ready, room;
    struct Job {
        qsizetype number = 0;
        QString path;
        std::function<QByteArray()> make;
    };
    std::deque<Job> queue;
    qsizetype handed = 0;
    bool closing = false;
    std::exception_ptr error;
    std::mutex reporting; // one `written` call at a time
    std::vector<std::thread> threads;

    static constexpr size_t kQueued = 32;

    void work()
    {
        const DocumentRun::Member member(run);
        for (;;) {
            Job job;
            {
                std::unique_lock lock(guard);
                ready.wait(lock, [this] { return closing || !queue.empty(); });
                if (queue.empty())
                    return;
                job = std::move(queue.front());
                queue.pop_front();
            }
            room.notify_one();
            try {
                writeDocument(job.path, job.make());
                if (written) {
                    const std::lock_guard<std::mutex> lock(reporting);
                    written(job.number);
                }
            } catch (...) {
                const std::lock_guard<std::mutex> lock(guard);
                if (!error)
                    error = std::current_exception();
                queue.clear(); // the documents after it are not written
                room.notify_all();
            }
        }
    }

    void rethrow()
    {
        if (error)
            std::rethrow_exception(error);
    }

    // Lets the writers finish what is queued, then waits for them to end.
    void closeAndJoin()
    {
        {
            const std::lock_guard<std::mutex> lock(guard);
            closing = true;
        }
        ready.notify_all();
        for (std::thread &t : threads)
            if (t.joinable())
                t.join();
    }
};

DocumentQueue::DocumentQueue(std::function<void(qsizetype)> written) : m_state(std::make_unique<State>())
{
    m_state->written = std::move(written);
    const unsigned cores = std::thread::hardware_concurrency();
    const int n = std::clamp(int(cores) - 1, 1, 3);
    for (int i = 0; i < n; ++i)
        m_state->threads.emplace_back([state = m_state.get()] { state->work(); });
}

DocumentQueue::~DocumentQueue()
{
    m_state->closeAndJoin();
}

void DocumentQueue::add(const QString &path, std::function<QByteArray()> make)
{
    {
        std::unique_lock lock(m_state->guard);
        m_state->room.wait(lock, [this] { return m_state->error || m_state->queue.size() < State::kQueued; });
        m_state->rethrow();
        m_state->queue.push_back({m_state->handed++, path, std::move(make)});
    }
    m_state->ready.notify_one();
}

void DocumentQueue::finish()
{
    m_state->closeAndJoin();
    m_state->rethrow();
}

void writeDocument(const QString &path, const QByteArray &bytes)
{
    DocumentFile f(path);
    f.write(bytes);
    f.commit();
}

void copyDocument(const QString &from, const QString &to)
{
    PlainFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw DocumentError(notOpenedText(source.refusal(), QStringLiteral("it was not copied"),
                                          QStringLiteral("The file %1 cannot be read: %2").arg(from, source.errorString())));
    DocumentFile f(to);
    QByteArray chunk;
    while (!(chunk = source.read(kBuffer)).isEmpty())
        f.write(chunk);
    if (source.error() != QFileDevice::NoError)
        throw DocumentError(QStringLiteral("The file %1 cannot be read: %2").arg(from, source.errorString()));
    f.commit();
}

} // namespace kovra
