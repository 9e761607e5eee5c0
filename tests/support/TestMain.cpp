#include "TestMain.h"

#include "TestDb.h"

#include "db/Clock.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra::test {

namespace {
std::map<std::string, TestFactory> &tests()
{
    static std::map<std::string, TestFactory> t;
    return t;
}
std::map<std::string, ChildMain> &children()
{
    static std::map<std::string, ChildMain> c;
    return c;
}
QString g_self;

// The signals Qt Test's crash handler takes, and their handlers before the
// first class ran. Qt Test leaves its handler in place after a class when
// the one it replaced was the default, and the next class's handler then
// hands a signal on to it: an abort in any class but the first ran the
// handler over and over, printing its message each time, until the run was
// killed. Each class starts from the program's own handlers instead.
constexpr int kHandledSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGILL, SIGBUS, SIGFPE, SIGSEGV, SIGPIPE, SIGTERM};

void restoreSignalHandlers()
{
    static struct Saved {
        struct sigaction actions[std::size(kHandledSignals)];
        Saved()
        {
            for (size_t i = 0; i < std::size(kHandledSignals); ++i)
                sigaction(kHandledSignals[i], nullptr, &actions[i]);
        }
    } saved;
    for (size_t i = 0; i < std::size(kHandledSignals); ++i)
        sigaction(kHandledSignals[i], &saved.actions[i], nullptr);
}
} // namespace

namespace {
// The folder below which the tests put what other users' children reach:
// TMPDIR, else /tmp, whichever others may pass through up to the root.
// Empty, with the reason in `whyNot`, when neither is.
QString baseForOthers(QString *whyNot)
{
    const auto closedAt = [](const QString &folder) -> QString {
        for (QString at = QFileInfo(folder).canonicalFilePath(); !at.isEmpty(); at = QFileInfo(at).path()) {
            struct stat st {};
            if (::stat(QFile::encodeName(at).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
                return at;
            if (at == QLatin1String("/"))
                break;
        }
        return QString();
    };
    static const QString tmp = QDir::tempPath();
    static const QString closed = closedAt(tmp);
    static const QString closedTmp = closed.isEmpty() ? QString() : closedAt(QStringLiteral("/tmp"));
    if (closed.isEmpty())
        return tmp;
    if (closedTmp.isEmpty())
        return QStringLiteral("/tmp");
    if (whyNot)
        *whyNot = QStringLiteral("other users cannot pass through %1 (above TMPDIR %2) nor %3: no folder of the test's is theirs to reach")
                      .arg(closed, tmp, closedTmp);
    return QString();
}

// A temporary folder below the base for others, made with `mode`; empty
// with the reason when it cannot be made.
std::unique_ptr<QTemporaryDir> temporaryForOthers(const char *name, mode_t mode, QString *whyNot)
{
    const QString base = baseForOthers(whyNot);
    if (base.isEmpty())
        return nullptr;
    auto dir = std::make_unique<QTemporaryDir>(base + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("-XXXXXX"));
    if (!dir->isValid() || ::chmod(QFile::encodeName(dir->path()).constData(), mode) != 0) {
        if (whyNot)
            *whyNot = QStringLiteral("no folder for other users could be made in %1").arg(base);
        return nullptr;
    }
    return dir;
}

// This program as another user may start it: the build may lie where only
// its owner may enter (a clone in a private temporary folder, a home folder
// of mode 0700), so the other user runs a copy in a folder every user may
// pass through. Made once; empty when it cannot be made.
QString programForOthers(QString *whyNot)
{
    static QString reason;
    static const std::unique_ptr<QTemporaryDir> folder = temporaryForOthers("kovra-child", 0755, &reason);
    static const QString copy = [] {
        if (!folder)
            return QString();
        const QString path = folder->filePath(QFileInfo(g_self).fileName());
        if (!QFile::copy(g_self, path) || ::chmod(QFile::encodeName(path).constData(), 0755) != 0) {
            reason = QStringLiteral("no copy of %1 that another user may run").arg(g_self);
            return QString();
        }
        return path;
    }();
    if (whyNot)
        *whyNot = reason;
    return copy;
}
} // namespace

namespace {
// Names the file of a child's words to the child.
constexpr char kToldVariable[] = "KOVRA_TEST_TOLD";

QString toldIn(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

void tell(const QString &words)
{
    const QByteArray bytes = words.toUtf8();
    const QByteArray path = qgetenv(kToldVariable);
    if (path.isEmpty()) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
        return;
    }
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::fprintf(stderr, "the child's words could not be told in %s: %s\n", path.constData(), std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
}

ChildTold::ChildTold(const QString &folder)
{
    if (folder.isEmpty())
        m_dir = std::make_unique<QTemporaryDir>();
    m_path = QDir(m_dir ? m_dir->path() : folder).filePath(QStringLiteral("told"));
    QFile::remove(m_path);
}

ChildTold::~ChildTold() = default;

QProcessEnvironment ChildTold::environment(QProcessEnvironment env) const
{
    env.insert(QString::fromLatin1(kToldVariable), m_path);
    return env;
}

QString ChildTold::words() const { return toldIn(m_path); }

int runChild(const QStringList &args, QString *told, int timeoutMs)
{
    const ChildTold channel;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setProcessEnvironment(channel.environment(QProcessEnvironment::systemEnvironment()));
    p.start(g_self, QStringList{QStringLiteral("--child")} + args);
    const bool ended = p.waitForFinished(timeoutMs);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    if (told)
        *told = channel.words();
    return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QStringList programLines(const QString &errorOutput)
{
    QStringList out;
    for (const QString &line : errorOutput.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("kovra: ")))
            out << line;
    return out;
}

FolderForOthers::FolderForOthers() : m_dir(temporaryForOthers("kovra-test", 0755, &m_whyNot)) {}

FolderForOthers::~FolderForOthers() = default;

QString FolderForOthers::path() const { return m_dir ? m_dir->path() : QString(); }

QString FolderForOthers::filePath(const QString &name) const { return m_dir ? m_dir->filePath(name) : QString(); }

bool startChildAs(QProcess &p, std::unique_ptr<QTemporaryDir> &own, unsigned uid, unsigned gid, const QStringList &args,
                  const QStringList &environment, QString *whyNot)
{
    QString why;
    const QString program = programForOthers(&why);
    // a temporary and runtime folder of its own, which Qt wants of the user
    own = program.isEmpty() ? nullptr : temporaryForOthers("kovra-user", 0700, &why);
    if (!own || ::chown(QFile::encodeName(own->path()).constData(), uid, gid) != 0) {
        if (whyNot)
            *whyNot = why.isEmpty() ? QStringLiteral("no folder of its own for the user %1").arg(uid) : why;
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), own->path());
    env.insert(QStringLiteral("TMPDIR"), own->path());
    env.insert(QString::fromLatin1(kToldVariable), own->filePath(QStringLiteral("told")));
    for (const QString &e : environment)
        env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([uid, gid] {
        const gid_t group = gid;
        if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(uid) != 0)
            ::_exit(126);
    });
    p.start(program, QStringList{QStringLiteral("--child")} + args);
    return true;
}

int runChildAs(unsigned uid, unsigned gid, const QStringList &args, QString *told, const QStringList &environment)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    std::unique_ptr<QTemporaryDir> own;
    if (!startChildAs(p, own, uid, gid, args, environment, told))
        return -1;
    const bool ended = p.waitForFinished(120000);
    if (told)
        *told = toldIn(own->filePath(QStringLiteral("told")));
    if (!ended) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int runTestClasses(const std::vector<std::pair<QString, TestFactory>> &classes, const QStringList &qtArgs)
{
    int failed = 0;
    for (const auto &[name, factory] : classes) {
        restoreSignalHandlers();
        std::unique_ptr<QObject> t = factory();
        failed += QTest::qExec(t.get(), qtArgs) != 0;
    }
    restoreSignalHandlers();
    return failed;
}

bool registerTest(const char *name, TestFactory factory)
{
    tests()[name] = std::move(factory);
    return true;
}

bool registerChild(const char *name, ChildMain main)
{
    children()[name] = std::move(main);
    return true;
}

QString selfPath() { return g_self; }

QString makeSharedProgramFolder(const QString &parent, unsigned gid)
{
    const QString shared = QDir(parent).filePath(QStringLiteral("kovra"));
    const QByteArray native = QFile::encodeName(shared);
    // made closed, then given to the group and opened, so it is never open to others on the way
    if (::chmod(QFile::encodeName(parent).constData(), 0755) != 0 || ::mkdir(native.constData(), 0700) != 0
        || ::chown(native.constData(), 0, gid) != 0 || ::chmod(native.constData(), 03770) != 0)
        return {};
    return shared;
}

namespace {
// The child of writeFileAs: its arguments the path, the mode in octal and
// the bytes in hex.
int writeFileChild(const QStringList &args)
{
    QFile f(args.value(0));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(QByteArray::fromHex(args.value(2).toLatin1())) < 0) {
        tell(f.errorString());
        return 1;
    }
    f.close();
    return ::chmod(QFile::encodeName(f.fileName()).constData(), mode_t(args.value(1).toUInt(nullptr, 8))) == 0 ? 0 : 1;
}
} // namespace
KOVRA_CHILD(writeFile, writeFileChild)

bool writeFileAs(unsigned uid, unsigned gid, const QString &path, const QByteArray &bytes, unsigned mode, QString *errors)
{
    return runChildAs(uid, gid, {QStringLiteral("writeFile"), path, QString::number(mode, 8), QString::fromLatin1(bytes.toHex())},
                      errors)
           == 0;
}

bool rewriteFile(const QString &path, const std::function<std::optional<QByteArray>(const QByteArray &)> &edit, bool keepTime)
{
    struct stat before {};
    QFile f(path);
    if (::stat(QFile::encodeName(path).constData(), &before) != 0 || !f.open(QIODevice::ReadOnly))
        return false;
    const std::optional<QByteArray> bytes = edit(f.readAll());
    f.close();
    if (!bytes || !f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = f.write(*bytes) == bytes->size();
    f.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    return written && (!keepTime || ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

bool rewriteFile(const QString &path, const QByteArray &from, const QByteArray &to, bool keepTime)
{
    return rewriteFile(path, [&](QByteArray bytes) -> std::optional<QByteArray> {
        const qsizetype at = bytes.indexOf(from);
        if (at < 0)
            return std::nullopt;
        return bytes.replace(at, from.size(), to);
    }, keepTime);
}

void whenModalShows(std::function<void(QWidget *modal)> act)
{
    auto *look = new QTimer(qApp);
    look->setInterval(10);
    QObject::connect(look, &QTimer::timeout, look, [look, act = std::move(act)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        look->stop();
        look->deleteLater();
        act(modal);
    });
    look->start();
}

unsigned modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return unsigned(st.st_mode & 07777);
}

StartBarrier::StartBarrier(const QString &folder) : m_path(QDir(folder).filePath(QStringLiteral("start"))) {}

bool StartBarrier::release(int children, int timeoutMs) const
{
    const QFileInfo fi(m_path);
    const QString pattern = fi.fileName() + QStringLiteral(".ready.*");
    QDeadlineTimer deadline(timeoutMs);
    while (QDir(fi.absolutePath()).entryList({pattern}, QDir::Files).size() < children) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    QFile go(m_path + QStringLiteral(".go"));
    return go.open(QIODevice::WriteOnly);
}

bool StartBarrier::wait(const QString &path, int timeoutMs)
{
    QFile ready(path + QStringLiteral(".ready.") + QString::number(QCoreApplication::applicationPid()));
    if (!ready.open(QIODevice::WriteOnly))
        return false;
    ready.close();
    const QString go = path + QStringLiteral(".go");
    QDeadlineTimer deadline(timeoutMs);
    while (!QFile::exists(go)) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(200);
    }
    return true;
}

} // namespace kovra::test

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The forms are measured on one face, the one the system's font rules
    // give the windows' "Sans Serif": a machine without those rules picks
    // whatever face it finds first, and every width a test compares moves.
    if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans"))) {
        QFont face = QApplication::font();
        face.setFamilies({QStringLiteral("DejaVu Sans")});
        QApplication::setFont(face);
    }
    kovra::test::g_self = QCoreApplication::applicationFilePath();
    // No test reads the real clock: the server's date and time are fixed to a
    // working Monday morning unless a test sets another.
    kovra::db::Clock::setFixed(QDateTime(QDate(2025, 6, 16), QTime(10, 30, 0)));
    // Nor does a test write into the documents folder of whoever runs it: the
    // files windows propose go to a folder of this run unless a test says otherwise.
    QTemporaryDir exports;
    if (!qEnvironmentVariableIsSet("KOVRA_EXPORTFOLDER"))
        qputenv("KOVRA_EXPORTFOLDER", exports.path().toLocal8Bit());
    // Every number a test writes to a company file is watched: one that goes
    // around the file's write rule fails the statement after it (and the commit).
    if (!qEnvironmentVariableIsSet("KOVRA_CHECK_FILE_NUMBERS"))
        qputenv("KOVRA_CHECK_FILE_NUMBERS", "1");
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--child")) {
        auto it = kovra::test::children().find(args[2].toStdString());
        if (it == kovra::test::children().end())
            return 2;
        const int rc = it->second(args.mid(3));
        kovra::test::TestDb::releaseServer();
        return rc;
    }
    // "-only Class" runs one class; other arguments go to Qt Test.
    QString only;
    QStringList qtArgs{args.value(0)};
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-only") && i + 1 < args.size())
            only = args[++i];
        else
            qtArgs << args[i];
    }
    std::vector<std::pair<QString, kovra::test::TestFactory>> classes;
    for (auto &[name, factory] : kovra::test::tests())
        if (only.isEmpty() || only == QString::fromStdString(name))
            classes.emplace_back(QString::fromStdString(name), factory);
    const int failed = kovra::test::runTestClasses(classes, qtArgs);
    kovra::test::TestDb::releaseServer();
    return failed == 0 ? 0 : 1;
}
