#include "db/SqliteFileHolder.h"

#include "core/PlainFile.h"
#include "core/SharedFile.h"
#include "db/Database.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kovra::db::sqlite_holder {

namespace {

// The engine's locks (its unix file layer): the write-ahead log's index
// ("-shm") keeps its lock bytes from 120 on: the writer's, the checkpoint's,
// the recovery's, the five readers' and the byte every connection holds
// while it has the index open. The file itself keeps, for the journal's
// locking, the pending byte at 1 GiB, the reserved byte and 510 shared bytes.
constexpr off_t kShmWriteLock = 120;
constexpr off_t kShmRecoverLock = 122;
constexpr off_t kShmLastReader = 127;
constexpr off_t kShmOpenLock = 128;
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kFileLockBytes = 2 + 510;
constexpr qint64 kRecordMax = 4096;
constexpr char kRecordMark[] = "kovra-run";

QByteArray readSmallFile(const QByteArray &path, qint64 limit, const FileRules &rules = {})
{
    const int fd = openPlainFile(QFile::decodeName(path), FileUse::Read, rules).fd;
    if (fd < 0)
        return {};
    QByteArray out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0 || out.size() + n > limit)
            break;
        out.append(buffer, n);
    }
    ::close(fd);
    return out;
}

// What a process is, as /proc tells it: its effective user, its program's
// name and when it started (in clock ticks since the system's start).
struct Process {
    bool known = false;
    uid_t uid = 0;
    QByteArray program;
    QByteArray started;
};

Process processOf(qint64 pid)
{
    Process p;
    const QByteArray dir = "/proc/" + QByteArray::number(pid);
    const QByteArray stat = readSmallFile(dir + "/stat", 8192);
    const QByteArray status = readSmallFile(dir + "/status", 16384);
    // "<pid> (<program>) <state> ...": the start time is the 22nd field, the
    // program's name in parentheses may hold spaces and parentheses
    const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return p;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return p;
    p.program = stat.mid(open + 1, close - open - 1);
    p.started = fields.at(19);
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith("Uid:")) {
            const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
            bool ok = false;
            p.uid = uid_t(ids.value(1).toUInt(&ok));
            p.known = ok;
        }
    return p;
}

const Process &thisProcess()
{
    static const auto *self = new Process(processOf(QCoreApplication::applicationPid())); // outlives a look under way at exit
    return *self;
}

// A text of a record as a message shows it: letters, digits and a few signs.
QString plain(const QByteArray &text)
{
    QString out;
    for (const QChar c : QString::fromUtf8(text).left(100))
        if (c.isLetterOrNumber() || QStringLiteral(" ._:/-").contains(c))
            out += c;
    return out.trimmed();
}

QString groupName(gid_t gid)
{
    struct group g {};
    struct group *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &g, buffer.data(), buffer.size(), &found) == 0 && found && found->gr_name)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

// --- the lock, as the kernel tells it ---

struct Lock {
    bool held = false;
    pid_t pid = 0;      // -1: an open file description's, which names no process
    short type = F_UNLCK;
    off_t start = 0, length = 0; // the bytes it holds (0: to the end)
    QString path;       // the file it is on
};

// A descriptor of the file `st` that the engine of this process keeps open;
// -1 when it has none. The list looked through is this process's own.
int engineDescriptor(const struct stat &st)
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    const int own = ::dirfd(dir);
    int found = -1;
    while (const dirent *e = ::readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || fd == own)
            continue;
        struct stat s {};
        if (::fstat(int(fd), &s) == 0 && S_ISREG(s.st_mode) && s.st_dev == st.st_dev && s.st_ino == st.st_ino) {
            found = int(fd);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The first lock on `length` bytes from `start` of the file open on `fd`
// that keeps out a lock of `type` (of a write lock: any; of a read lock: a
// write lock). Asked for an open file description, the kernel names the
// locks of every other, of every kind, this process's own included; a
// kernel without that question is asked for this process, which passes its
// own by.
bool askKernel(int fd, short type, off_t start, off_t length, Lock &out)
{
    for (const int question : {F_OFD_GETLK, F_GETLK}) {
        struct flock l {};
        l.l_type = type;
        l.l_whence = SEEK_SET;
        l.l_start = start;
        l.l_len = length;
        l.l_pid = 0;
        if (::fcntl(fd, question, &l) != 0) {
            if (errno == EINVAL && question == F_OFD_GETLK)
                continue;
            return false;
        }
        if (l.l_type == F_UNLCK)
            return false;
        out.held = true;
        out.pid = l.l_pid;
        out.type = l.l_type;
        out.start = l.l_start;
        out.length = l.l_len;
        return true;
    }
    return false;
}

// The same for a file the engine of this process has not open (its "-shm"
// as the engine first maps it, which it closes again while another keeps it
// from doing so), from the kernel's list of every lock: no descriptor of the
// file is opened, and so none closed, which would let go of the locks
// another connection of this process may take of it meanwhile. The list is
// read only until the file's first lock that keeps out one of `type`.
bool askList(const struct stat &st, short type, off_t start, off_t length, Lock &out)
{
    const int fd = openPlainFile(QStringLiteral("/proc/locks"), FileUse::Read).fd;
    if (fd < 0)
        return false;
    const QByteArray file = QByteArray::number(qulonglong(major(st.st_dev)), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(qulonglong(minor(st.st_dev)), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(qulonglong(st.st_ino));
    QByteArray pending;
    char buffer[65536];
    bool found = false;
    for (ssize_t n; !found && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, n);
        qsizetype end;
        while (!found && (end = pending.indexOf('\n')) >= 0) {
            // "1: POSIX  ADVISORY  WRITE 4242 08:01:10952766 120 128" (a
            // waiter's line has "->" after the number, and is passed by)
            const QList<QByteArray> f = pending.left(end).simplified().split(' ');
            pending.remove(0, end + 1);
            if (f.size() < 8 || f.at(1) == "->" || f.at(5) != file)
                continue;
            const bool write = f.at(3) == "WRITE";
            const off_t from = off_t(f.at(6).toLongLong()), to = f.at(7) == "EOF" ? -1 : off_t(f.at(7).toLongLong());
            if ((!write && type != F_WRLCK) || from > start + length - 1 || (to >= 0 && to < start))
                continue;
            found = true;
            out.held = true;
            out.pid = f.at(1) == "OFDLCK" ? -1 : pid_t(f.at(4).toInt());
            out.type = write ? F_WRLCK : F_RDLCK;
            out.start = from;
            out.length = to < 0 ? 0 : to - from + 1;
        }
    }
    ::close(fd);
    return found;
}

// Who holds the company file `file`: a lock that keeps readers or an
// opening out of its index, else the writer's lock of the index, else a
// lock of the file itself that keeps a reader out (a journal's writer, a
// closing connection). A connection waits to read before it waits to write
// (its transaction begins with a read), so that what keeps it from reading
// is whom it waits for first.
Lock lockOf(const QString &file)
{
    Lock lock;
    struct stat st {};
    const QString shm = file + QStringLiteral("-shm");
    if (::stat(QFile::encodeName(shm).constData(), &st) == 0) {
        const off_t gate = kShmOpenLock - kShmRecoverLock + 1;
        const int fd = engineDescriptor(st);
        if (fd >= 0 ? askKernel(fd, F_RDLCK, kShmRecoverLock, gate, lock) || askKernel(fd, F_WRLCK, kShmWriteLock, 1, lock)
                    : askList(st, F_RDLCK, kShmRecoverLock, gate, lock) || askList(st, F_WRLCK, kShmWriteLock, 1, lock)) {
            lock.path = shm;
            return lock;
        }
    }
    if (::stat(QFile::encodeName(file).constData(), &st) == 0)
        if (const int fd = engineDescriptor(st); fd >= 0 && askKernel(fd, F_RDLCK, kPendingByte, kFileLockBytes, lock))
            lock.path = file;
    return lock;
}

// What the lock keeps the file in, as the waiter is told it: empty for
// "being written" (the writer's lock, or the file's own).
QString lockState(const Lock &lock)
{
    if (!lock.path.endsWith(QLatin1String("-shm")) || (lock.start <= kShmWriteLock && (lock.length == 0 || lock.start + lock.length > kShmWriteLock)))
        return QString();
    if (lock.start <= kShmLastReader && (lock.length == 0 || lock.start + lock.length > kShmRecoverLock))
        return QStringLiteral("kept from its readers");
    return QStringLiteral("kept from being opened");
}

// Who may take a lock of `type` on the file `path` (a write lock: who may
// write it; a read lock: who may read it): "anita, a member of the group
// kovraops or root".
QString lockTakers(const QString &path, short type)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("a login that may open it");
    const bool write = type == F_WRLCK;
    if (st.st_mode & (write ? S_IWOTH : S_IROTH))
        return QStringLiteral("any login");
    QStringList who;
    if ((st.st_mode & (write ? S_IWUSR : S_IRUSR)) && st.st_uid != 0)
        who << userName(st.st_uid);
    if (st.st_mode & (write ? S_IWGRP : S_IRGRP))
        who << QStringLiteral("a member of the group ") + groupName(st.st_gid);
    if (who.isEmpty())
        return QStringLiteral("root");
    return who.join(QStringLiteral(", ")) + QStringLiteral(" or root");
}

// The record's name beside `file` of the process `pid` that started at `started`.
QString recordPath(const QString &file, qint64 pid, const QByteArray &started)
{
    return file + QStringLiteral("-run-%1-%2").arg(pid).arg(QString::fromLatin1(started));
}

// The lines of the holder's own record: a file of the holder's login,
// written by this very process (its number and start). Empty when it has none.
QList<QByteArray> recordOf(const QString &file, qint64 pid, const Process &p)
{
    FileRules rules;
    rules.owner = unsigned(p.uid);
    const QList<QByteArray> lines = readSmallFile(QFile::encodeName(recordPath(file, pid, p.started)), kRecordMax, rules).split('\n');
    if (lines.size() < 5 || lines.at(0) != kRecordMark || lines.at(1) != QByteArray::number(pid) + ' ' + p.started)
        return {};
    return lines;
}

// A lock of a process, by the process's record where it has one.
Dialect::FileHolder processHolder(const QString &file, qint64 pid)
{
    const Process p = processOf(pid);
    if (!p.known)
        return {}; // ended as it was looked at
    const QString login = p.uid == ::geteuid() ? QString() : userName(p.uid);
    const QList<QByteArray> lines = recordOf(file, pid, p);
    const QString user = lines.isEmpty() ? QString() : plain(lines.at(2));
    const QString process = QStringLiteral("process %1 (%2)").arg(pid).arg(plain(p.program));
    if (user.isEmpty())
        return {login.isEmpty() ? process : QStringLiteral("%1 of login %2").arg(process, login), QStringLiteral("that session")};
    // the user the holder works for, between its runs (a master's save)
    if (plain(lines.at(3)).isEmpty())
        return {QStringLiteral("%1 (process %2, %3%4)")
                    .arg(user)
                    .arg(pid)
                    .arg(plain(p.program), login.isEmpty() ? QString() : QStringLiteral("; login ") + login),
                QStringLiteral("that session")};
    QStringList what;
    if (const QString doing = plain(lines.at(3)); !doing.isEmpty())
        what << doing;
    if (const QString since = plain(lines.at(4)); !since.isEmpty())
        what << QStringLiteral("since ") + since;
    QString about = what.join(QStringLiteral(", "));
    if (!login.isEmpty())
        about += (about.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("login %1, process %2").arg(login).arg(pid);
    const QString run = user + QStringLiteral("'s run");
    return {about.isEmpty() ? run : QStringLiteral("%1 (%2)").arg(run, about), run};
}

// A lock that names no process: the program takes none such, so no record
// of its names it; the file it is on and who may take one there do.
Dialect::FileHolder unnamedHolder(const Lock &lock)
{
    const QString kind = lock.pid < 0 ? QStringLiteral("an open-file lock on %1, which names no process").arg(lock.path)
                                      : QStringLiteral("a lock on %1 of a process this system does not show").arg(lock.path);
    return {QStringLiteral("another program holding %1 (%2 may take one)").arg(kind, lockTakers(lock.path, lock.type)),
            QStringLiteral("that program")};
}

Dialect::FileHolder holderNow(const QString &file)
{
    const Lock lock = lockOf(file);
    if (!lock.held)
        return {};
    Dialect::FileHolder h = lock.pid > 0 ? processHolder(file, lock.pid) : unnamedHolder(lock);
    if (!h.who.isEmpty())
        h.state = lockState(lock);
    return h;
}

// One look of a file at a time in a process: a look that does not end (a
// file system that does not answer) holds up no wait, nor a second look.
struct Look {
    std::mutex guard;
    std::condition_variable ended;
    bool done = false;
    Dialect::FileHolder holder;
};

std::mutex &looksGuard()
{
    static auto *guard = new std::mutex; // outlives the looks still under way at exit
    return *guard;
}
QHash<QString, std::shared_ptr<Look>> &looks()
{
    static auto *running = new QHash<QString, std::shared_ptr<Look>>;
    return *running;
}

// --- the records beside the file ---

// A process's record beside a file, and the connections' parts of it.
struct Record {
    struct Part {
        quint64 order = 0;
        Announced announced;
    };
    std::map<quint64, Part> parts;
    bool tidied = false;
};

std::mutex &recordsGuard()
{
    static auto *guard = new std::mutex;
    return *guard;
}
QHash<QString, Record> &records()
{
    static auto *all = new QHash<QString, Record>;
    return *all;
}
quint64 g_parts = 0, g_order = 0; // under recordsGuard()

// The process number a record's name carries; 0 for no record's name (the
// names of earlier versions' records too: "<file>-run-<process>",
// "<file>-run-<process>.new", "<file>-run-<process>-<random>").
qint64 recordProcess(const QString &name, const QString &prefix)
{
    if (!name.startsWith(prefix))
        return 0;
    qsizetype end = prefix.size();
    while (end < name.size() && name.at(end).isDigit())
        ++end;
    bool ok = false;
    const qint64 pid = name.mid(prefix.size(), end - prefix.size()).toLongLong(&ok);
    return ok ? pid : 0;
}

// Removes the records of this login's processes that have ended (killed in
// their run, say), so that none is left beside the file for long.
void tidy(const QString &file)
{
    const QFileInfo info(file);
    const QString prefix = info.fileName() + QStringLiteral("-run-");
    const QDir dir = info.absoluteDir();
    for (const QString &name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
        const qint64 pid = recordProcess(name, prefix);
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat st {};
        if (pid <= 0 || ::lstat(path.constData(), &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode))
            continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            ::unlink(path.constData());
    }
}

// Puts `a` in this process's record beside `file`: written whole under a
// name of its own, then renamed over the record, so that a waiting operator
// reads the last record or this one, never none.
bool putRecord(const QString &file, const Announced &a)
{
    const Process &self = thisProcess();
    if (!self.known)
        return false;
    const qint64 pid = QCoreApplication::applicationPid();
    const QString path = recordPath(file, pid, self.started);
    const QByteArray body = QByteArray(kRecordMark) + '\n' + QByteArray::number(pid) + ' ' + self.started + '\n' + a.user.toUtf8() + '\n'
                            + a.doing.toUtf8() + '\n' + a.since.toUtf8() + '\n';
    QString written;
    const int fd = createUniqueFile(QFileInfo(file).absolutePath(), QFileInfo(path).fileName() + QLatin1Char('.'), QString(), 0644,
                                    &written)
                       .fd;
    if (fd < 0)
        return false;
    const bool whole = ::fchmod(fd, 0644) == 0 && ::write(fd, body.constData(), size_t(body.size())) == ssize_t(body.size());
    ::close(fd);
    if (whole && ::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    ::unlink(QFile::encodeName(written).constData());
    return false;
}

// The record as the newest part says, or none without parts (or when it
// cannot be written: a record left as it was would name a run that ended).
void renewRecord(const QString &file, const Record &r)
{
    const Record::Part *newest = nullptr;
    for (const auto &[id, part] : r.parts)
        if (!newest || part.order > newest->order)
            newest = &part;
    if (newest && putRecord(file, newest->announced))
        return;
    if (thisProcess().known)
        ::unlink(QFile::encodeName(recordPath(file, QCoreApplication::applicationPid(), thisProcess().started)).constData());
}

// --- the engine's opens ---

// Whether the user `uid` may write the company file `company` anyway: what
// that user keeps beside it changes nothing they could not change.
bool mayWriteCompany(uid_t uid, const struct stat &company)
{
    if (uid == ::geteuid() || uid == 0 || uid == company.st_uid || (company.st_mode & S_IWOTH))
        return true;
    if (!(company.st_mode & S_IWGRP))
        return false;
    struct passwd pw {};
    struct passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) != 0 || !found)
        return false;
    if (found->pw_gid == company.st_gid)
        return true;
    gid_t groups[256];
    int count = 256;
    if (::getgrouplist(found->pw_name, found->pw_gid, groups, &count) < 0)
        return false;
    for (int i = 0; i < count; ++i)
        if (groups[i] == company.st_gid)
            return true;
    return false;
}

// The company file `real` (whose state is `company`) where its mode keeps
// this user from writing it. The engine opens it for reading alone then, and
// makes the files it keeps beside it of the same mode, which it cannot
// write either: the mode is what to change, by its owner or root.
std::optional<FileRefusal> modeRefusal(const QString &real, const struct stat &company)
{
    if (::faccessat(AT_FDCWD, QFile::encodeName(real).constData(), W_OK, AT_EACCESS) == 0 || errno != EACCES)
        return std::nullopt;
    const bool own = company.st_uid == ::geteuid();
    const QString mode = QStringLiteral("%1").arg(company.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return FileRefusal(real,
                       QStringLiteral("%1 is the company file, a file of %2 of mode %3, which you may not write")
                           .arg(real, own ? QStringLiteral("yours") : userName(company.st_uid) + QStringLiteral("'s"), mode),
                       own ? QStringLiteral("let it be written again (chmod u+w %1), as its owner or root may").arg(real)
                           : QStringLiteral("ask %1 (its owner) or root to change its mode").arg(userName(company.st_uid)));
}

// What stands at `beside`, a file the engine keeps beside the company file
// `real` (whose state is `company`), that it must not open.
std::optional<FileRefusal> besideRefusal(const QString &beside, const struct stat &company, const QString &real)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(beside).constData(), &st) != 0)
        return std::nullopt;
    if (S_ISLNK(st.st_mode))
        return refuseEntry(beside, QStringLiteral("which the engine does not follow"));
    if (!S_ISREG(st.st_mode))
        return plainEntryRefusal(beside);
    if (!mayWriteCompany(st.st_uid, company))
        return refuseEntry(beside, QStringLiteral("who may not write the company file %1").arg(real));
    // the engine plays a journal into the company and removes it, and writes its log
    if (::faccessat(AT_FDCWD, QFile::encodeName(beside).constData(), R_OK | W_OK, AT_EACCESS) != 0) {
        // (one the engine made of a company file's mode that is the fault)
        if (auto refusal = modeRefusal(real, company))
            return refusal;
        return refuseEntry(beside, QStringLiteral("which you may not write, as the engine must"));
    }
    return std::nullopt;
}

// The same for the engine's own name of a file beside the company file
// (`company` with `suffix`), as the engine opens it.
std::optional<FileRefusal> engineBesideRefusal(const QString &company, const char *suffix)
{
    struct stat st {};
    if (::stat(QFile::encodeName(company).constData(), &st) != 0)
        return std::nullopt;
    return besideRefusal(company + QLatin1String(suffix), st, company);
}

thread_local std::optional<FileRefusal> t_refused;

sqlite3_vfs *g_engine = nullptr;
sqlite3_vfs g_guarded;

// What the file object the engine gives the open keeps after the engine's
// own part of it: a company file's name, and the connection that waits
// while another keeps the engine from reading it (waitReadsWith).
struct FileSlot {
    const char *name;
    ReadWait wait;
    void *connection;
    quint64 id; // of a company file open now (liveSlots), never again another's
};
int g_slotOffset = 0;

FileSlot &slotOf(sqlite3_file *file) { return *reinterpret_cast<FileSlot *>(reinterpret_cast<char *>(file) + g_slotOffset); }

// The company files open now, by their slots' numbers.
std::mutex &slotsGuard()
{
    static auto *guard = new std::mutex;
    return *guard;
}
QHash<quint64, const FileSlot *> &liveSlots()
{
    static auto *live = new QHash<quint64, const FileSlot *>;
    return *live;
}
quint64 g_slots = 0; // under slotsGuard()

// A company file's methods as the engine has them, but for the mapping of
// its index, which first asks what stands at "-shm" (the engine opens it by
// its name, once it maps the index), and for the index's locks and its
// mapping, which tell a read kept out by another (ReadRetry).
struct GuardedMethods {
    sqlite3_io_methods methods; // first: the file's pMethods point here
    const sqlite3_io_methods *engine;
};

std::mutex &methodsGuard()
{
    static auto *guard = new std::mutex;
    return *guard;
}

// The engine begins a read by locking a reader's byte of the file's index
// (mapping the index first, and locking its opening byte, when it is the
// first of this process): when another holds them, it tries again a
// hundred times over ten seconds, asking no one, and then fails with
// "locking protocol". Here each try the index kept out of this thread is
// taken as what it is, another's lock waited for: the engine's pause before
// the next try goes to the connection's wait (ReadWait), which tells the
// window, looks for the holder and may end the wait, and is drawn out so
// that the engine's tries last the wait's whole bound. Once the wait is
// over the next lock or mapping of the index fails at once, the connection
// telling what its wait came to.
// The engine pauses at once after the try it failed: a note older than
// that moment is of a try whose statement has ended (its busy handler gave
// up), and the file it names may be closed, or another thread's by now.
struct ReadRetry {
    quint64 slot = 0; // the file whose index this thread's last lock or mapping found held
    std::chrono::steady_clock::time_point at;
    bool gaveUp = false;
};
thread_local ReadRetry t_retry;
constexpr auto kFreshNote = std::chrono::milliseconds(250);

// What the index's lock or mapping for `slot` came to, `rc`, noted.
int noteIndex(const FileSlot &slot, int rc)
{
    if (rc == SQLITE_BUSY && slot.wait)
        t_retry = {slot.id, std::chrono::steady_clock::now(), false};
    else if (rc == SQLITE_OK)
        t_retry = {};
    return rc;
}

// Whether the wait of the index for `slot` is over: the lock or mapping asked fails at once.
bool readWaitOver(const FileSlot &slot)
{
    if (t_retry.slot != slot.id || !t_retry.gaveUp)
        return false;
    t_retry = {};
    return true;
}

int guardedShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **mapped)
{
    const auto *guarded = reinterpret_cast<const GuardedMethods *>(file->pMethods);
    const FileSlot &slot = slotOf(file);
    if (readWaitOver(slot))
        return SQLITE_PROTOCOL;
    if (region == 0 && slot.name)
        if (auto refusal = engineBesideRefusal(QFile::decodeName(slot.name), "-shm")) {
            t_refused = std::move(refusal);
            return SQLITE_CANTOPEN;
        }
    return noteIndex(slot, guarded->engine->xShmMap(file, region, size, extend, mapped));
}

int guardedShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    const auto *guarded = reinterpret_cast<const GuardedMethods *>(file->pMethods);
    if (!(flags & SQLITE_SHM_LOCK))
        return guarded->engine->xShmLock(file, offset, n, flags);
    const FileSlot &slot = slotOf(file);
    if (readWaitOver(slot))
        return SQLITE_PROTOCOL;
    return noteIndex(slot, guarded->engine->xShmLock(file, offset, n, flags));
}

// The engine's pause between two tries of a read: where the last try found
// the index held, the connection waits instead, the longer the more tries
// the engine made (its pause tells them), so that its hundred tries last
// longer than the wait's bound; the engine's own pause elsewhere.
int guardedSleep(sqlite3_vfs *, int micro)
{
    ReadWait wait = nullptr;
    void *connection = nullptr;
    if (t_retry.slot != 0 && !t_retry.gaveUp && std::chrono::steady_clock::now() - t_retry.at < kFreshNote) {
        const std::lock_guard<std::mutex> lock(slotsGuard());
        if (const FileSlot *slot = liveSlots().value(t_retry.slot)) {
            wait = slot->wait;
            connection = slot->connection;
        }
    }
    if (!wait) {
        t_retry = {};
        return g_engine->xSleep(g_engine, micro);
    }
    // the engine pauses 1 us at its 6th to 9th tries, then (n - 9)^2 * 39 us
    const int tries = micro <= 1 ? 9 : 9 + int(std::lround(std::sqrt(micro / 39.0)));
    const qint64 cap = std::max<qint64>(10, lockWait() / 80);
    const qint64 pauseMs = std::min<qint64>(std::max<qint64>(qint64(1) << std::clamp(tries - 6, 0, 20), micro / 1000), cap);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pauseMs);
    do {
        if (!wait(connection)) {
            t_retry.gaveUp = true;
            break;
        }
    } while (std::chrono::steady_clock::now() < end);
    t_retry.at = std::chrono::steady_clock::now();
    return micro;
}

int guardedClose(sqlite3_file *file)
{
    const auto *guarded = reinterpret_cast<const GuardedMethods *>(file->pMethods);
    {
        const std::lock_guard<std::mutex> lock(slotsGuard());
        liveSlots().remove(slotOf(file).id);
    }
    return guarded->engine->xClose(file);
}

const sqlite3_io_methods *guardedMethods(const sqlite3_io_methods *engine)
{
    if (!engine || engine->iVersion < 2 || !engine->xShmMap || !engine->xShmLock)
        return engine;
    const std::lock_guard<std::mutex> lock(methodsGuard());
    static auto *made = new std::vector<std::unique_ptr<GuardedMethods>>;
    for (const auto &m : *made)
        if (m->engine == engine)
            return &m->methods;
    auto m = std::make_unique<GuardedMethods>();
    m->methods = *engine;
    m->methods.xShmMap = guardedShmMap;
    m->methods.xShmLock = guardedShmLock;
    m->methods.xClose = guardedClose;
    m->engine = engine;
    made->push_back(std::move(m));
    return &made->back()->methods;
}

// The engine's open, when what stands at the name may be opened (or is missing).
int guardedOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    std::optional<FileRefusal> refusal;
    if (name) {
        const QString path = QFile::decodeName(name);
        if (flags & SQLITE_OPEN_MAIN_DB)
            refusal = plainEntryRefusal(path);
        else if (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL))
            for (const char *suffix : {"-journal", "-wal"})
                if (path.endsWith(QLatin1String(suffix)))
                    refusal = engineBesideRefusal(path.chopped(int(qstrlen(suffix))), suffix);
    }
    if (refusal) {
        file->pMethods = nullptr;
        t_refused = std::move(refusal);
        return SQLITE_CANTOPEN;
    }
    const int rc = g_engine->xOpen(g_engine, name, file, flags, outFlags);
    slotOf(file) = {};
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_DB) && name && file->pMethods) {
        // the engine keeps the name until it closes the file
        FileSlot &slot = slotOf(file);
        slot.name = name;
        file->pMethods = guardedMethods(file->pMethods);
        if (file->pMethods->xClose == guardedClose) {
            const std::lock_guard<std::mutex> lock(slotsGuard());
            slot.id = ++g_slots;
            liveSlots().insert(slot.id, &slot);
        }
    }
    return rc;
}

} // namespace

void guardEngineOpens()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_engine = sqlite3_vfs_find(nullptr);
        if (!g_engine)
            return;
        g_guarded = *g_engine;
        g_guarded.zName = "kovra-plain-files";
        g_guarded.pNext = nullptr;
        g_slotOffset = int((size_t(g_engine->szOsFile) + alignof(FileSlot) - 1) / alignof(FileSlot) * alignof(FileSlot));
        g_guarded.szOsFile = g_slotOffset + int(sizeof(FileSlot));
        g_guarded.xOpen = guardedOpen;
        g_guarded.xSleep = guardedSleep;
        sqlite3_vfs_register(&g_guarded, 1);
    });
}

std::optional<FileRefusal> engineRefusal() { return std::exchange(t_refused, std::nullopt); }

void waitReadsWith(sqlite3 *handle, const char *schema, ReadWait wait, void *connection)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(handle, schema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods
        || file->pMethods->xShmLock != guardedShmLock)
        return;
    const std::lock_guard<std::mutex> lock(slotsGuard());
    slotOf(file).wait = wait;
    slotOf(file).connection = connection;
}

namespace {

std::optional<FileRefusal> fileRefusal(const QString &file, bool written)
{
    if (file.isEmpty() || file == QLatin1String(":memory:") || file.startsWith(QLatin1String("file:")))
        return std::nullopt;
    if (auto refusal = plainEntryRefusal(file))
        return refusal;
    struct stat company {};
    if (::stat(QFile::encodeName(file).constData(), &company) != 0)
        return std::nullopt; // missing: the engine says so, or makes it
    // the engine names its files after the company file as links resolve
    const QString real = QFileInfo(file).canonicalFilePath();
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        if (auto refusal = besideRefusal(real + QLatin1String(suffix), company, real))
            return refusal;
    return written ? modeRefusal(real, company) : std::nullopt;
}

} // namespace

std::optional<FileRefusal> companyFileRefusal(const QString &file) { return fileRefusal(file, false); }

std::optional<FileRefusal> companyFileToWriteRefusal(const QString &file) { return fileRefusal(file, true); }

void FileRecord::write(const QString &file, const Announced &announced)
{
    if (file.isEmpty() || file == QLatin1String(":memory:"))
        return;
    const QString absolute = QFileInfo(file).absoluteFilePath();
    if (!m_file.isEmpty() && m_file != absolute)
        withdraw();
    const std::lock_guard<std::mutex> lock(recordsGuard());
    Record &r = records()[absolute];
    if (!std::exchange(r.tidied, true))
        tidy(absolute);
    if (m_part == 0)
        m_part = ++g_parts;
    r.parts[m_part] = {++g_order, announced};
    if (putRecord(absolute, announced)) {
        m_file = absolute;
        m_announced = announced;
        return;
    }
    r.parts.erase(m_part);
    m_file.clear();
    m_announced = {};
    renewRecord(absolute, r);
}

void FileRecord::withdraw()
{
    if (m_file.isEmpty())
        return;
    const std::lock_guard<std::mutex> lock(recordsGuard());
    if (const auto r = records().find(m_file); r != records().end()) {
        r->parts.erase(m_part);
        renewRecord(m_file, *r);
    }
    m_file.clear();
    m_announced = {};
}

Dialect::FileHolder holderOf(const QString &file, int withinMs)
{
    if (file.isEmpty() || file == QLatin1String(":memory:"))
        return {};
    const QString absolute = QFileInfo(file).absoluteFilePath();
    std::shared_ptr<Look> look;
    {
        const std::lock_guard<std::mutex> lock(looksGuard());
        look = looks().value(absolute);
        if (!look) {
            look = std::make_shared<Look>();
            try {
                std::thread([absolute, look] {
                    Dialect::FileHolder found = holderNow(absolute);
                    {
                        const std::lock_guard<std::mutex> lock(looksGuard());
                        if (looks().value(absolute) == look)
                            looks().remove(absolute);
                    }
                    const std::lock_guard<std::mutex> lock(look->guard);
                    look->holder = std::move(found);
                    look->done = true;
                    look->ended.notify_all();
                }).detach();
            } catch (const std::system_error &) {
                return holderNow(absolute); // no thread to be had: looked at here
            }
            looks().insert(absolute, look);
        }
    }
    std::unique_lock<std::mutex> lock(look->guard);
    look->ended.wait_for(lock, std::chrono::milliseconds(std::max(0, withinMs)), [&look] { return look->done; });
    return look->done ? look->holder : Dialect::FileHolder{};
}

} // namespace kovra::db::sqlite_holder
