#include "db/SqliteFileHolder.h"

#include "core/PlainFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <limits>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kovra::db::sqlite_holder {

namespace {

// The write lock of a company file in WAL mode: byte 120 of its "-shm" file,
// which the writer locks for as long as its write transaction lasts (the
// first of the WAL index's lock bytes, as SQLite's file format lays them out).
constexpr qint64 kWriteLockByte = 120;
constexpr qint64 kRecordMax = 4096;
const QByteArray kRecordMark = "kovra-run";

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

// The process that holds the write lock of `file`, from the kernel's list
// of locks; 0 when none does.
qint64 lockHolder(const QString &file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file + QStringLiteral("-shm")).constData(), &st) != 0)
        return 0;
    // "1: POSIX  ADVISORY  WRITE 2766 fe:00:10970123 120 120" (a waiter's line has "->" after the number)
    const QByteArray locks = readSmallFile("/proc/locks", qint64(64) << 20);
    for (const QByteArray &line : locks.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 8 || f.at(1) != "POSIX" || f.at(3) != "WRITE")
            continue;
        const QList<QByteArray> id = f.at(5).split(':');
        bool ok[5] = {};
        if (id.size() != 3 || id.at(0).toUInt(&ok[0], 16) != major(st.st_dev) || id.at(1).toUInt(&ok[1], 16) != minor(st.st_dev)
            || id.at(2).toULongLong(&ok[2]) != st.st_ino)
            continue;
        const qint64 from = f.at(6).toLongLong(&ok[3]);
        const qint64 to = f.at(7) == "EOF" ? std::numeric_limits<qint64>::max() : f.at(7).toLongLong(&ok[4]);
        if (ok[0] && ok[1] && ok[2] && ok[3] && from <= kWriteLockByte && kWriteLockByte <= to && f.at(4).toLongLong() > 0)
            return f.at(4).toLongLong();
    }
    return 0;
}

// A process's records are "<file>-run-<process>-<16 random hex digits>":
// a name no other login can take first, so that nothing put beside the file
// under a name the run would use (a FIFO, say) stops or holds it.
QString recordPrefix(const QString &file, qint64 pid) { return QFileInfo(file).fileName() + QStringLiteral("-run-") + QString::number(pid) + QLatin1Char('-'); }

// The process number a record's name carries; 0 for no record's name
// ("<file>-run-<process>", "<file>-run-<process>.new" of earlier versions too).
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

// A text of a record as a message shows it: letters, digits and a few signs.
QString plain(const QByteArray &text)
{
    QString out;
    for (const QChar c : QString::fromUtf8(text).left(100))
        if (c.isLetterOrNumber() || QStringLiteral(" ._:/-").contains(c))
            out += c;
    return out.trimmed();
}

QString loginOf(uid_t uid)
{
    struct passwd pw {};
    struct passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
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

// The lines of the holder's own record, the newest when it has two (one
// replacing another): a file of the holder's login, written by this very
// process (its number and start). Empty when it has none.
QList<QByteArray> recordOf(const QString &file, qint64 pid, const Process &p)
{
    const QDir dir = QFileInfo(file).absoluteDir();
    const QString prefix = recordPrefix(file, pid);
    QList<QByteArray> newest;
    struct timespec newestTime {};
    for (const QString &name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != p.uid || st.st_size > kRecordMax)
            continue;
        FileRules rules;
        rules.owner = unsigned(p.uid);
        const QList<QByteArray> lines = readSmallFile(path, kRecordMax, rules).split('\n');
        if (lines.size() < 5 || lines.at(0) != kRecordMark || lines.at(1) != QByteArray::number(pid) + ' ' + p.started)
            continue;
        if (newest.isEmpty() || st.st_mtim.tv_sec > newestTime.tv_sec
            || (st.st_mtim.tv_sec == newestTime.tv_sec && st.st_mtim.tv_nsec > newestTime.tv_nsec)) {
            newest = lines;
            newestTime = st.st_mtim;
        }
    }
    return newest;
}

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

sqlite3_vfs *g_engine = nullptr;
sqlite3_vfs g_guarded;

// The engine's open, when the entry it opens is a plain file or missing.
int guardedOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    struct stat st {};
    if (name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) && ::lstat(name, &st) == 0
        && !S_ISREG(st.st_mode) && !(S_ISLNK(st.st_mode) && ::stat(name, &st) == 0 && S_ISREG(st.st_mode))) {
        file->pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    return g_engine->xOpen(g_engine, name, file, flags, outFlags);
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
        g_guarded.xOpen = guardedOpen;
        sqlite3_vfs_register(&g_guarded, 1);
    });
}

std::optional<FileRefusal> companyFileRefusal(const QString &file)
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
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QString beside = real + QLatin1String(suffix);
        struct stat st {};
        if (::lstat(QFile::encodeName(beside).constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode))
            return refuseEntry(beside, QStringLiteral("which the engine does not follow"));
        if (!S_ISREG(st.st_mode))
            return plainEntryRefusal(beside);
        if (!mayWriteCompany(st.st_uid, company))
            return refuseEntry(beside, QStringLiteral("who may not write the company file %1").arg(real));
        // the engine plays a journal into the company and removes it, and writes its log
        if (::faccessat(AT_FDCWD, QFile::encodeName(beside).constData(), R_OK | W_OK, AT_EACCESS) != 0)
            return refuseEntry(beside, QStringLiteral("which you may not write, as the engine must"));
    }
    return std::nullopt;
}

QString writeRecord(const QString &file, const Announced &a, bool &tidied)
{
    if (file.isEmpty() || file == QLatin1String(":memory:"))
        return {};
    const QString absolute = QFileInfo(file).absoluteFilePath();
    if (!std::exchange(tidied, true))
        tidy(absolute);
    const qint64 pid = QCoreApplication::applicationPid();
    const Process self = processOf(pid);
    if (!self.known)
        return {};
    const QByteArray body = kRecordMark + '\n' + QByteArray::number(pid) + ' ' + self.started + '\n' + a.user.toUtf8() + '\n'
                            + a.doing.toUtf8() + '\n' + a.since.toUtf8() + '\n';
    // Made exclusively under a name of its own and written in one write: a
    // waiting operator reads this record whole, the last one, or (for a
    // moment) none that is complete.
    QString path;
    const int fd = createUniqueFile(QFileInfo(absolute).absolutePath(), recordPrefix(absolute, pid), QString(), 0644, &path).fd;
    if (fd < 0)
        return {};
    const bool written = ::fchmod(fd, 0644) == 0 && ::write(fd, body.constData(), size_t(body.size())) == ssize_t(body.size());
    ::close(fd);
    if (!written) {
        ::unlink(QFile::encodeName(path).constData());
        return {};
    }
    return path;
}

void removeRecord(const QString &path)
{
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}

Dialect::FileHolder holderOf(const QString &file)
{
    if (file.isEmpty() || file == QLatin1String(":memory:"))
        return {};
    const QString absolute = QFileInfo(file).absoluteFilePath();
    const qint64 pid = lockHolder(absolute);
    if (pid <= 0)
        return {};
    const Process p = processOf(pid);
    if (!p.known)
        return {};
    const QString login = p.uid == ::geteuid() ? QString() : loginOf(p.uid);
    const QList<QByteArray> lines = recordOf(absolute, pid, p);
    const bool own = !lines.isEmpty();
    const QString user = own ? plain(lines.at(2)) : QString();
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

} // namespace kovra::db::sqlite_holder
