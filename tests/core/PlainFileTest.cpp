#include "TestMain.h"

#include "core/PlainFile.h"
#include "core/SharedFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kovra;

namespace plainfiletest {

constexpr unsigned kGroup = 54320, kOther = 54322, kOwner = 54323;

bool give(const QString &path, unsigned uid) { return ::lchown(QFile::encodeName(path).constData(), uid, kGroup) == 0; }

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

bool makeSocket(const QString &path)
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a {};
    a.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (s < 0 || size_t(name.size()) >= sizeof a.sun_path)
        return false;
    std::memcpy(a.sun_path, name.constData(), size_t(name.size()));
    const bool made = ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return made;
}

// Puts at `path` in `dir` what a row names: "" nothing; "mine" the
// operator's file; "theirs" another user's; "fifo", "socket", "folder" of
// another user; "their link" another user's link to their file; "my link"
// the operator's link to their file; "my link to a fifo"; "my dangling
// link" (to nothing); "my link in their folder" (`path` lies in a folder of
// theirs).
bool plant(const QString &what, const QString &path, const QString &dir)
{
    const QByteArray name = QFile::encodeName(path);
    const QString theirs = QDir(dir).filePath(QStringLiteral("their-file"));
    if (what.isEmpty())
        return true;
    if (what == QLatin1String("mine"))
        return writeBytes(path, "earlier\n");
    if (what == QLatin1String("theirs"))
        return writeBytes(path, "theirs\n") && give(path, kOther);
    if (what == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0666) == 0 && give(path, kOther);
    if (what == QLatin1String("socket"))
        return makeSocket(path) && give(path, kOther);
    if (what == QLatin1String("folder"))
        return QDir().mkdir(path) && give(path, kOther);
    if (what == QLatin1String("their link"))
        return writeBytes(theirs, "theirs\n") && give(theirs, kOther) && QFile::link(theirs, path) && give(path, kOther);
    if (what == QLatin1String("my link") || what == QLatin1String("my link in their folder"))
        return writeBytes(theirs, "theirs\n") && give(theirs, kOther) && QFile::link(theirs, path)
               && (what == QLatin1String("my link") || give(QFileInfo(path).path(), kOther));
    if (what == QLatin1String("my dangling link"))
        return QFile::link(QDir(dir).filePath(QStringLiteral("gone")), path);
    if (what == QLatin1String("my link to a fifo")) {
        const QString fifo = QDir(dir).filePath(QStringLiteral("their-fifo"));
        return ::mkfifo(QFile::encodeName(fifo).constData(), 0666) == 0 && give(fifo, kOther) && QFile::link(fifo, path);
    }
    return false;
}

} // namespace plainfiletest
namespace pt = plainfiletest;

// Every file the program reads or makes is opened through one place that
// refuses at once what is no plain file it may use: a reader stopped for
// good on a FIFO that another operator put in the import folder, and a run's
// record beside the company file was opened through a FIFO of another's
// under its name, holding the company file's lock meanwhile.
class PlainFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whatStandsAtTheNameDecides_data()
    {
        QTest::addColumn<int>("use");
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("ownOnly");
        // "opened", or the refusal's entry: %1 the path, %2 the other user,
        // %3 the folder, %4 the test's folder
        QTest::addColumn<QString>("outcome");
        const int read = int(FileUse::Read), append = int(FileUse::Append), create = int(FileUse::Create), replace = int(FileUse::Replace);
        QTest::newRow("read: none") << read << "" << false << "%1 does not exist";
        QTest::newRow("read: the operator's link to nothing") << read << "my dangling link" << false
                                                              << "%1 is a link of yours to %4/gone, which does not exist";
        QTest::newRow("read: the operator's file") << read << "mine" << false << "opened";
        QTest::newRow("read: another's file") << read << "theirs" << false << "opened";
        QTest::newRow("read: another's file, the operator's own asked for") << read << "theirs" << true << "%1 is a file of %2's, not yours";
        QTest::newRow("read: a FIFO") << read << "fifo" << false << "%1 is a FIFO of %2's, not a file";
        QTest::newRow("read: a socket") << read << "socket" << false << "%1 is a socket of %2's, not a file";
        QTest::newRow("read: a folder") << read << "folder" << false << "%1 is a folder of %2's, not a file";
        QTest::newRow("read: another's link")
            << read << "their link" << false << "%1 is a link of %2's, which is not followed (it may lead to a file of another's)";
        QTest::newRow("read: the operator's link") << read << "my link" << false << "opened";
        QTest::newRow("read: the operator's link to a FIFO") << read << "my link to a fifo" << false << "%1 is a link to a FIFO of %2's, not a file";
        QTest::newRow("read: the operator's link in another's folder")
            << read << "my link in their folder" << false << "%1 is a link in %3, a folder of %2's, who may change where it leads: it is not followed";
        QTest::newRow("append: none") << append << "" << false << "opened";
        QTest::newRow("append: the operator's file") << append << "mine" << false << "opened";
        QTest::newRow("append: another's file") << append << "theirs" << false << "%1 is a file of %2's, not yours";
        QTest::newRow("append: a FIFO") << append << "fifo" << false << "%1 is a FIFO of %2's, not a file";
        QTest::newRow("append: the operator's link") << append << "my link" << false << "%1 is a link of yours, not a file";
        QTest::newRow("create: none") << create << "" << false << "opened";
        QTest::newRow("create: the operator's file") << create << "mine" << false << "%1 is there already";
        QTest::newRow("create: a FIFO") << create << "fifo" << false << "%1 is a FIFO of %2's, not a file";
        QTest::newRow("create: another's link") << create << "their link" << false << "%1 is a link of %2's, not a file";
        QTest::newRow("create: a folder") << create << "folder" << false << "%1 is a folder of %2's, not a file";
        QTest::newRow("replace: the operator's file") << replace << "mine" << false << "opened";
        QTest::newRow("replace: the operator's link") << replace << "my link" << false << "opened";
        QTest::newRow("replace: another's file") << replace << "theirs" << false << "%1 is a file of %2's, not yours";
        QTest::newRow("replace: a FIFO") << replace << "fifo" << false << "%1 is a FIFO of %2's, not a file";
        QTest::newRow("replace: a socket") << replace << "socket" << false << "%1 is a socket of %2's, not a file";
    }
    void whatStandsAtTheNameDecides()
    {
        QFETCH(int, use);
        QFETCH(QString, planted);
        QFETCH(bool, ownOnly);
        QFETCH(QString, outcome);
        if (::geteuid() != 0 && !planted.isEmpty() && planted != QLatin1String("mine") && planted != QLatin1String("my dangling link"))
            QSKIP("the entries of another user are made by root");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("in"));
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + QStringLiteral("/X_16062025_41207.TXT");
        QVERIFY2(pt::plant(planted, path, dir.path()), qPrintable(planted));
        FileRules rules;
        if (ownOnly)
            rules.owner = currentUser();
        // a reader asks about the name it was given, nothing there included
        const bool refusedBefore = (use == int(FileUse::Read) ? fileToReadRefusal(path, MissingFileWords::named(), rules) : plainEntryRefusal(path, FileUse(use), rules))
                                       .has_value();
        const PlainOpen got = openPlainFile(path, FileUse(use), rules);
        if (got)
            ::close(got.fd);
        QString expected = outcome;
        expected.replace(QStringLiteral("%1"), path)
            .replace(QStringLiteral("%2"), userName(pt::kOther))
            .replace(QStringLiteral("%3"), folder)
            .replace(QStringLiteral("%4"), dir.path());
        QCOMPARE(got ? QStringLiteral("opened") : got.refusal ? got.refusal->entry() : got.whyNot(), expected);
        // the check without opening agrees; what was refused stands as it was
        QCOMPARE(refusedBefore, bool(got.refusal));
        if (got.refusal && planted == QLatin1String("mine"))
            QCOMPARE(pt::bytesOf(path), QByteArray("earlier\n"));
        // a file replaced is made anew, and the one a link led to is left alone
        if (got && use == int(FileUse::Replace)) {
            QVERIFY(!QFileInfo(path).isSymLink());
            QCOMPARE(QFileInfo(path).size(), 0);
            if (planted == QLatin1String("my link"))
                QCOMPARE(pt::bytesOf(dir.filePath(QStringLiteral("their-file"))), QByteArray("theirs\n"));
        }
    }

    // The words name the entry, whose it is, what became of the run and who
    // may remove it: its owner, root and the folder's owner.
    void theWordsSayWhoMayRemoveIt()
    {
        if (::geteuid() != 0)
            QSKIP("the entries of another user are made by root");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("import"));
        QVERIFY(QDir().mkdir(folder) && pt::give(folder, pt::kOwner));
        const QString path = folder + QStringLiteral("/X_16062025_41207.TXT");
        QVERIFY(pt::plant(QStringLiteral("fifo"), path, dir.path()));
        PlainFile f(path);
        QVERIFY(!f.open(QIODevice::ReadOnly));
        QCOMPARE(f.whyNot(nothingImported()),
                 QStringLiteral("%1 is a FIFO of %2's, not a file: nothing was imported; ask %2 (or root or %3, the owner of %4) to remove it.")
                     .arg(path, userName(pt::kOther), userName(pt::kOwner), folder));
        QCOMPARE(f.errorString(),
                 QStringLiteral("%1 is a FIFO of %2's, not a file; ask %2 (or root or %3, the owner of %4) to remove it.")
                     .arg(path, userName(pt::kOther), userName(pt::kOwner), folder));
    }

    // A temporary file of the program's own takes a name no other has, is
    // the operator's alone and goes with its object.
    void aTemporaryFileIsItsOwn()
    {
        QTemporaryDir dir;
        QString first, second;
        {
            TemporaryFile a(QStringLiteral("kovra-report-"), QStringLiteral(".rows"), dir.path());
            TemporaryFile b(QStringLiteral("kovra-report-"), QStringLiteral(".rows"), dir.path());
            QVERIFY2(a.isValid() && b.isValid(), qPrintable(a.problem() + b.problem()));
            first = a.path();
            second = b.path();
            QVERIFY(first != second);
            QCOMPARE(test::modeOf(first), 0600u);
            QVERIFY(a.write("rows") == 4 && a.flush());
            QCOMPARE(readPlainFile(first, {.owner = currentUser()}), QByteArray("rows"));
        }
        QVERIFY(!QFileInfo::exists(first) && !QFileInfo::exists(second));
    }

    // No file is opened in src/ but through the one open: a reader or writer
    // that opens a file by hand waits on a FIFO, follows a link or writes
    // through an entry someone else made.
    void noFileIsOpenedAroundTheOneOpen()
    {
        const QString src = QDir(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../src"))).canonicalPath();
        QVERIFY2(!src.isEmpty(), "the sources are not beside the tests");
        static const QList<std::pair<const char *, QRegularExpression>> ways{
            {"a QFile", QRegularExpression(QStringLiteral(R"(\bQFile\s+\w+\s*[({;]|\bnew\s+QFile\b|\bQFile\s*>|\bQFile::copy\b)"))},
            {"a Qt temporary, saved or lock file", QRegularExpression(QStringLiteral(R"(\bQ(Temporary|Save|Lock)File\b)"))},
            {"the system's open", QRegularExpression(QStringLiteral(R"((?<![\w:>.])::open(at)?\s*\(|\bopen(at)?\s*\([^;]*\bO_(RDONLY|WRONLY|RDWR)\b)"))},
            {"a C or C++ stream", QRegularExpression(QStringLiteral(R"(\bf(re)?open\s*\(|\bstd::(i|o)?fstream\b|\btmpfile\s*\(|\bmk(o?s)?temps?\s*\()"))},
            {"a library opening a file by its name",
             QRegularExpression(QStringLiteral(R"(\bcurl_mime_filedata\b|\bBIO_new_file\b|\bsqlite3_open|\bfreexl_open\b|\bsetZipName\b|)"
                                               R"(\bsetStandard(Input|Output|Error)File\s*\((?!\s*QProcess::nullDevice))"))},
        };
        // the one open itself; the helper reading the descriptor the program
        // opened for it (/dev/fd/N); the engine's own opens, each asked
        // about the company file first (ReadOnlyQuery), made on a document's
        // own temporary file (SchemaExport) or in memory (ScratchKeySet)
        static const QStringList allowed{QStringLiteral("core/PlainFile.cpp"), QStringLiteral("market/xlsreader/XlsReaderMain.cpp:freexl_open"),
                                         QStringLiteral("db/ReadOnlyQuery.cpp:sqlite3_open"), QStringLiteral("db/SchemaExport.cpp:sqlite3_open"),
                                         QStringLiteral("db/ScratchKeySet.cpp:sqlite3_open")};
        QStringList found;
        QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(src).relativeFilePath(path);
            if (allowed.contains(relative))
                continue;
            const QStringList lines = QString::fromUtf8(pt::bytesOf(path)).split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString code = lines[i].section(QStringLiteral("//"), 0, 0);
                if (code.trimmed().startsWith(QLatin1String("#include")))
                    continue;
                for (const auto &[what, pattern] : ways) {
                    const QRegularExpressionMatch m = pattern.match(code);
                    if (!m.hasMatch())
                        continue;
                    const QString token = m.captured(0).trimmed().section(QRegularExpression(QStringLiteral(R"([\s(])")), 0, 0);
                    if (!allowed.contains(relative + QLatin1Char(':') + token))
                        found << QStringLiteral("%1:%2: %3: %4").arg(relative).arg(i + 1).arg(QLatin1String(what), lines[i].trimmed());
                }
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

KOVRA_TEST(PlainFileTest)
#include "PlainFileTest.moc"
