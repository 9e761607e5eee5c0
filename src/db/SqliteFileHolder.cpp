#include "db/SqliteFileHolder.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <limits>
#include <utility>

#include <fcntl.h>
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

QByteArray readSmallFile(const QByteArray &path, qint64 limit)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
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

QString recordPath(const QString &file, qint64 pid) { return file + QStringLiteral("-run-") + QString::number(pid); }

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
        bool ok = false;
        const qint64 pid = name.mid(prefix.size()).section(QLatin1Char('.'), 0, 0).toLongLong(&ok);
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat st {};
        if (!ok || pid <= 0 || ::lstat(path.constData(), &st) != 0 || st.st_uid != ::geteuid())
            continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            ::unlink(path.constData());
    }
}

} // namespace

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
    // written whole under another name, then put in place: a waiting
    // operator reads either the last record or this one
    const QString path = recordPath(absolute, pid);
    const QByteArray fresh = QFile::encodeName(path + QStringLiteral(".new")), target = QFile::encodeName(path);
    const int fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return {};
    const bool written = ::fchmod(fd, 0644) == 0 && ::write(fd, body.constData(), size_t(body.size())) == ssize_t(body.size());
    ::close(fd);
    if (!written || ::rename(fresh.constData(), target.constData()) != 0) {
        ::unlink(fresh.constData());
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
    // the record, when it is the holder's own: a file of the holder's login,
    // written by this very process
    const QByteArray path = QFile::encodeName(recordPath(absolute, pid));
    struct stat st {};
    QList<QByteArray> lines;
    if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == p.uid && st.st_size <= kRecordMax)
        lines = readSmallFile(path, kRecordMax).split('\n');
    const bool own = lines.size() >= 5 && lines.at(0) == kRecordMark && lines.at(1) == QByteArray::number(pid) + ' ' + p.started;
    const QString user = own ? plain(lines.at(2)) : QString();
    if (user.isEmpty()) {
        const QString process = QStringLiteral("process %1 (%2)").arg(pid).arg(plain(p.program));
        return {login.isEmpty() ? process : QStringLiteral("%1 of login %2").arg(process, login), QStringLiteral("that session")};
    }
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
