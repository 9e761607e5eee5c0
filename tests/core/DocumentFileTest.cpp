#include "OpenWatch.h"
#include "TestMain.h"

#include "core/DocumentFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

using namespace kovra;

namespace {

struct Stat {
    unsigned mode = 0;
    gid_t group = 0;
};

Stat statOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {unsigned(st.st_mode & 07777), st.st_gid};
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Every entry of a folder, hidden ones too.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The pages of a file not yet on disk (written, or being written back), as
// the system's cachestat call tells them; -1 where it cannot (an older
// system, or a memory file system whose pages never reach a disk).
qint64 pagesNotOnDisk(const QString &path)
{
#ifdef __linux__
    struct statfs fs {};
    if (::statfs(QFile::encodeName(path).constData(), &fs) != 0 || fs.f_type == TMPFS_MAGIC)
        return -1;
    struct Range {
        quint64 offset, length;
    } range{0, 0};
    struct Counts {
        quint64 cached, dirty, writeback, evicted, recentlyEvicted;
    } counts{};
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    constexpr long kCachestat = 451;
    const long rc = ::syscall(kCachestat, fd, &range, &counts, 0);
    ::close(fd);
    return rc == 0 ? qint64(counts.dirty + counts.writeback) : -1;
#else
    Q_UNUSED(path);
    return -1;
#endif
}

// Sets or clears an environment variable for a scope.
struct ScopedVariable {
    const char *name;
    ScopedVariable(const char *n, const QByteArray &value) : name(n) { qputenv(name, value); }
    ~ScopedVariable() { qunsetenv(name); }
};

// A child that writes a document in the folder of its argument and stops
// half-way: it tells its temporary file and waits to be killed.
int halfWrittenDocument(const QStringList &args)
{
    DocumentFile f(QDir(args.value(0)).filePath(QStringLiteral("MGN_A001_16062025_NSE.txt")));
    f.write(QByteArray(300 * 1024, 'x'));
    std::fputs(qPrintable(f.temporaryPath() + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
    std::getchar();
    return 0;
}

// A child that writes a document, its argument, in the folder "rejects" of
// the folder of its second argument, or directly in it when a third says
// "root"; "by name" writes it in "rejects" by its path alone, as a run does in
// a folder it did not make.
int writeInSharedFolder(const QStringList &args)
{
    try {
        const QByteArray by = "by " + QByteArray::number(::getuid());
        if (args.value(2) == QLatin1String("by name")) {
            writeDocument(args.value(1) + QStringLiteral("/rejects/") + args.value(0), by);
            return 0;
        }
        const QStringList folders = args.value(2) == QLatin1String("root") ? QStringList() : QStringList{QStringLiteral("rejects")};
        writeDocument(documentPath(args.value(1), folders, args.value(0)), by);
        return 0;
    } catch (const DocumentError &e) {
        test::tell(e.text());
        return 1;
    }
}

// Another run's sweep of the folder of its argument: prints how many
// temporary files it removed.
int sweepFolder(const QStringList &args)
{
    std::fputs(qPrintable(QString::number(removeStaleTemporaries(args.value(0)))), stdout);
    return 0;
}

// What another run's sweep of `folder` removed; -1 when it did not end well.
int sweptByAnother(const QString &folder)
{
    QProcess sweep;
    sweep.start(test::selfPath(), {QStringLiteral("--child"), QStringLiteral("sweepFolder"), folder});
    if (!sweep.waitForFinished(60000) || sweep.exitCode() != 0)
        return -1;
    return QString::fromLatin1(sweep.readAllStandardOutput()).toInt();
}

} // namespace

KOVRA_CHILD(halfWrittenDocument, halfWrittenDocument)
KOVRA_CHILD(writeInSharedFolder, writeInSharedFolder)
KOVRA_CHILD(sweepFolder, sweepFolder)

class DocumentFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathParts_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("problem");
        QTest::newRow("client code") << "C001" << "";
        QTest::newRow("code with a dot and blanks inside") << "A.B 1" << "";
        QTest::newRow("date text") << "16062025" << "";
        QTest::newRow("empty") << "" << "it is empty";
        QTest::newRow("climbs out") << "../C001" << "it holds a folder separator";
        QTest::newRow("a folder below") << "C/001" << "it holds a folder separator";
        QTest::newRow("other separator") << "C\\001" << "it holds a folder separator";
        QTest::newRow("parent alone") << ".." << "it holds \"..\"";
        QTest::newRow("two dots inside") << "C..1" << "it holds \"..\"";
        QTest::newRow("hidden") << ".C001" << "it begins with a dot";
        QTest::newRow("current folder") << "." << "it begins with a dot";
        QTest::newRow("control character") << QStringLiteral("C0\x01") << "it holds a control character";
        QTest::newRow("line break") << QStringLiteral("C0\n1") << "it holds a control character";
        QTest::newRow("NUL") << QString(QStringLiteral("C0") + QChar(0)) << "it holds a control character";
    }
    void pathParts()
    {
        QFETCH(QString, part);
        QFETCH(QString, problem);
        QCOMPARE(pathPartProblem(part), problem);
        if (problem.isEmpty()) {
            QCOMPARE(checkedPathPart(part, QStringLiteral("client code")), part);
        } else {
            try {
                checkedPathPart(part, QStringLiteral("client code"));
                QFAIL("the part was let through");
            } catch (const DocumentError &e) {
                QCOMPARE(e.text(), QStringLiteral("The client code \"%1\" cannot be part of a file name: %2").arg(part, problem));
            }
        }
    }

    // A document is under its name whole and owner-only, or not at all; an
    // earlier one stays until the new one is complete.
    void aDocumentTakesItsNameOnlyWhenComplete()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CUCN_C001_16062025_NSE.html"));
        writeDocument(path, "first");
        QCOMPARE(contentOf(path), QByteArray("first"));
        QCOMPARE(statOf(path).mode, 0600u);
        QCOMPARE(entries(dir.path()), QStringList{QFileInfo(path).fileName()});
        {
            DocumentFile f(path);
            f.write(QByteArray(600 * 1024, 'x')); // beyond the buffer: on disk, under the temporary name
            QCOMPARE(contentOf(path), QByteArray("first"));
            QCOMPARE(statOf(f.temporaryPath()).mode, 0600u);
            QVERIFY(QFileInfo(f.temporaryPath()).fileName().startsWith(QLatin1Char('.')));
            // no commit: an error or a cancel
        }
        QCOMPARE(contentOf(path), QByteArray("first"));
        QCOMPARE(entries(dir.path()), QStringList{QFileInfo(path).fileName()});
        DocumentFile f(path);
        f.write("second");
        f.commit();
        QCOMPARE(contentOf(path), QByteArray("second"));
        QCOMPARE(entries(dir.path()), QStringList{QFileInfo(path).fileName()});

        // a copy is a document too, whatever the mode of its source
        const QString source = dir.filePath(QStringLiteral("source.pdf"));
        QFile s(source);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write("pdf bytes");
        s.close();
        QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        copyDocument(source, dir.filePath(QStringLiteral("upload.pdf")));
        QCOMPARE(contentOf(dir.filePath(QStringLiteral("upload.pdf"))), QByteArray("pdf bytes"));
        QCOMPARE(statOf(dir.filePath(QStringLiteral("upload.pdf"))).mode, 0600u);
        QVERIFY_THROWS_EXCEPTION(DocumentError, writeDocument(dir.filePath(QStringLiteral("missing/x.txt")), "x"));
    }

    // A run's documents, those its own thread wrote and those of a thread
    // that joined it, and of a run opened inside it, are on disk once it
    // finishes; a document written with no run open is not one of them, and
    // one removed meanwhile is passed by.
    void aRunsDocumentsAreOnDiskWhenItFinishes()
    {
        QTemporaryDir dir;
        const QByteArray page(64 * 1024, 'n');
        writeDocument(dir.filePath(QStringLiteral("outside.txt")), page);
        if (pagesNotOnDisk(dir.filePath(QStringLiteral("outside.txt"))) < 0)
            QSKIP("this system cannot tell which pages of a file are not yet on disk");
        QVERIFY(!DocumentRun::current());
        QStringList written;
        {
            DocumentRun run;
            QCOMPARE(DocumentRun::current(), &run);
            const QString folder = makeDocumentFolder(dir.path(), {QStringLiteral("16062025"), QStringLiteral("A001")});
            written << folder + QStringLiteral("/CUCN_A001.html") << folder + QStringLiteral("/CUCN_A002.html")
                    << folder + QStringLiteral("/CUCN_A003.html");
            writeDocument(written[0], page);
            std::thread([&] {
                const DocumentRun::Member member(&run);
                writeDocument(written[1], page);
            }).join();
            writeDocument(folder + QStringLiteral("/gone.html"), page);
            QVERIFY(QFile::remove(folder + QStringLiteral("/gone.html")));
            {
                DocumentRun inner;
                writeDocument(written[2], page);
                QCOMPARE(inner.pending(), 1);
                inner.finish();
                QCOMPARE(inner.pending(), 0);
            }
            QCOMPARE(DocumentRun::current(), &run);
            QCOMPARE(run.pending(), 3);
            run.finish();
            QCOMPARE(run.pending(), 0);
        }
        QVERIFY(!DocumentRun::current());
        for (const QString &path : written) {
            QCOMPARE(contentOf(path), page);
            QCOMPARE(pagesNotOnDisk(path), 0);
        }
    }

    // Documents handed to a queue are each made and written whole by its
    // threads, in the run open where it was made, and each is told written
    // once; one that cannot be made or written stops the queue with its own
    // error.
    void aQueueWritesEachDocumentInItsRun()
    {
        QTemporaryDir dir;
        DocumentRun run;
        QList<qsizetype> told;
        {
            DocumentQueue queue([&](qsizetype i) { told.append(i); });
            for (int i = 0; i < 200; ++i)
                queue.add(dir.filePath(QStringLiteral("CUCN_%1.html").arg(i)), [i] { return QByteArray(100 + i, 'a' + char(i % 26)); });
            queue.finish();
        }
        std::sort(told.begin(), told.end());
        QCOMPARE(told.size(), 200);
        QCOMPARE(told.first(), 0);
        QCOMPARE(told.last(), 199);
        QCOMPARE(run.pending(), 200);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(contentOf(dir.filePath(QStringLiteral("CUCN_%1.html").arg(i))), QByteArray(100 + i, 'a' + char(i % 26)));
        QCOMPARE(entries(dir.path()).size(), 200); // no temporary file left

        DocumentQueue failing;
        try {
            failing.add(dir.filePath(QStringLiteral("missing/CUCN_X.html")), [] { return QByteArray("x"); });
            for (int i = 0; i < 1000; ++i)
                failing.add(dir.filePath(QStringLiteral("after_%1.html").arg(i)), [] { return QByteArray("y"); });
            failing.finish();
            QFAIL("a document that could not be written went unreported");
        } catch (const DocumentError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("missing/CUCN_X.html")), qPrintable(e.text()));
        }
        QVERIFY_THROWS_EXCEPTION(DocumentError, failing.add(dir.filePath(QStringLiteral("later.html")), [] { return QByteArray("z"); }));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("later.html"))));
        // what the making of a document throws reaches the caller as it is
        DocumentQueue making;
        making.add(dir.filePath(QStringLiteral("overflow.html")), []() -> QByteArray { throw std::overflow_error("amount out of range"); });
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, making.finish());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("overflow.html"))));
    }

    // A killed run's temporary file is removed by the next document made in
    // its folder; one another process is writing, and every file not named
    // as a temporary document, stay. Before, each kill left one more behind.
    void aKilledRunsTemporaryFileIsRemovedByTheNext()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        auto make = [&](const QString &name) {
            QFile f(QDir(folder).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("cut sh");
        };
        const QStringList others{QStringLiteral(".notes.part"), QStringLiteral("bill.txt.0123abcd.part"),
                                 QStringLiteral(".bill.txt.0123ABCD.part"), QStringLiteral(".bill.txt.0123abc.part"),
                                 QStringLiteral("bill.txt")};
        for (const QString &name : others)
            make(name);
        make(QStringLiteral(".bill.txt.0123abcd.part")); // a killed run's
        QVERIFY(QDir(folder).mkdir(QStringLiteral(".sub.0123abcd.part")));
        QTemporaryDir away;
        const QString target = QDir(away.path()).filePath(QStringLiteral("keep"));
        QFile(target).open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(target, QDir(folder).filePath(QStringLiteral(".link.0123abcd.part"))));

        // another process half-way through a document of the folder
        QProcess child;
        child.start(test::selfPath(), {QStringLiteral("--child"), QStringLiteral("halfWrittenDocument"), folder});
        QVERIFY(child.waitForReadyRead(30000));
        const QString inProgress = QString::fromLocal8Bit(child.readLine()).trimmed();
        QVERIFY2(QFileInfo(inProgress).fileName().startsWith(QLatin1Char('.')), qPrintable(inProgress));

        writeDocument(QDir(folder).filePath(QStringLiteral("next.txt")), "next");
        QStringList expected = others + QStringList{QStringLiteral(".sub.0123abcd.part"), QStringLiteral(".link.0123abcd.part"),
                                                    QFileInfo(inProgress).fileName(), QStringLiteral("next.txt")};
        expected.sort();
        QCOMPARE(entries(folder), expected);
        QVERIFY(QFileInfo::exists(target));
        {
            // a document being written in this process is held as well
            DocumentFile live(QDir(folder).filePath(QStringLiteral("live.txt")));
            QCOMPARE(removeStaleTemporaries(folder), 0);
            QVERIFY(QFileInfo::exists(live.temporaryPath()));
            live.write("live");
            live.commit();
        }

        child.kill(); // SIGKILL
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(removeStaleTemporaries(folder), 1);
        expected.removeOne(QFileInfo(inProgress).fileName());
        expected << QStringLiteral("live.txt");
        expected.sort();
        QCOMPARE(entries(folder), expected);
    }

    // Another run's sweep that came between a document's making of its
    // temporary file and its lock took the file for a stale one and removed
    // it: the save ended "GST.CSV cannot be put in place: No such file or
    // directory" (1 of 224 races). The file is made and locked as one step:
    // a sweep held up in the very making of it, or one while it is written,
    // takes nothing, and the document has its name and bytes.
    void aSweepOfAnotherRunTakesNoTemporaryFile()
    {
        QTemporaryDir dir;
        const QString folder = QFileInfo(dir.path()).canonicalFilePath();
        const QString path = folder + QStringLiteral("/GST.CSV");
        const test::OpenWatch making(folder, true,
                                     {[](const QString &opened) { return opened.endsWith(QLatin1String(".part")); },
                                      [folder] { sweptByAnother(folder); }});
        if (!making.isValid())
            QSKIP(qPrintable(making.whyNot()));
        try {
            DocumentFile f(path);
            QCOMPARE(sweptByAnother(folder), 0);
            QVERIFY(QFileInfo::exists(f.temporaryPath()));
            f.write("GSTIN,AMOUNT\n");
            f.commit();
        } catch (const DocumentError &e) {
            QFAIL(qPrintable(e.text()));
        }
        QCOMPARE(contentOf(path), QByteArray("GSTIN,AMOUNT\n"));
        QCOMPARE(entries(folder), QStringList{QStringLiteral("GST.CSV")});
    }

    // A killed SQLite backup left its copy's journal, write-ahead log and
    // shared memory beside its temporary file, and no sweep removed them: one
    // set gathered per killed backup. They go with their temporary file (or
    // after it), and stay while their writer holds it.
    void aKilledCopysSideFilesGoWithItsTemporaryFile()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        auto make = [&](const QString &name) {
            QFile f(QDir(folder).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("pages");
        };
        DocumentFile live(QDir(folder).filePath(QStringLiteral("live.dat")));
        const QString killed = QStringLiteral(".daily.dat.0123abcd.part");
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            make(killed + QLatin1String(suffix));
        make(QStringLiteral(".daily.dat.89abcdef.part-wal")); // its temporary file swept already
        const QStringList others{QStringLiteral("daily.dat-journal"), QStringLiteral(".daily.dat.0123abc.part-wal"),
                                 QStringLiteral(".daily.dat.0123abcd.part-log")};
        for (const QString &name : others)
            make(name);
        const QString liveSide = QFileInfo(live.temporaryPath()).fileName() + QStringLiteral("-journal");
        make(liveSide);

        QCOMPARE(removeStaleTemporaries(folder), 5);
        QStringList expected = others + QStringList{QFileInfo(live.temporaryPath()).fileName(), liveSide};
        expected.sort();
        QCOMPARE(entries(folder), expected);
        live.write("live");
        live.commit();
    }

    // Folders made for documents are owner-only, and a path part or a link
    // never leads out of the output folder.
    void foldersStayInsideTheOutputFolder()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("notes"));
        const QString folder = makeDocumentFolder(root, {QStringLiteral("16062025"), QStringLiteral("C001")});
        QCOMPARE(folder, root + QStringLiteral("/16062025/C001"));
        QCOMPARE(statOf(root).mode, 0700u);
        QCOMPARE(statOf(root + QStringLiteral("/16062025")).mode, 0700u);
        QCOMPARE(statOf(folder).mode, 0700u);
        QCOMPARE(documentPath(root, {QStringLiteral("16062025")}, QStringLiteral("a.html")), root + QStringLiteral("/16062025/a.html"));

        QVERIFY_THROWS_EXCEPTION(DocumentError, makeDocumentFolder(root, {QStringLiteral("..")}));
        QVERIFY_THROWS_EXCEPTION(DocumentError, documentPath(root, {QStringLiteral("16062025")}, QStringLiteral("../../x.html")));
        // a link inside the folder that leads elsewhere
        QVERIFY(QFile::link(dir.path(), root + QStringLiteral("/away")));
        try {
            makeDocumentFolder(root, {QStringLiteral("away"), QStringLiteral("C001")});
            QFAIL("a folder outside the output folder was used");
        } catch (const DocumentError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("leads outside the output folder")), qPrintable(e.text()));
        }
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("C001"))));
    }

    // A folder made in a set-group folder that its group may write (a shared
    // program folder) is the group's too, and sticky, so that no operator
    // removes or replaces another's file there (it was 2770); any other
    // stays its owner's.
    void aFolderMadeInAGroupsFolderIsTheGroups_data()
    {
        QTest::addColumn<int>("parentMode");
        QTest::addColumn<int>("madeMode");
        QTest::newRow("the owner's folder") << 0700 << 0700;
        QTest::newRow("a set-group folder of the group") << 02770 << 03770;
        QTest::newRow("a set-group shared folder, sticky") << 03770 << 03770;
        QTest::newRow("written by the group without the set-group bit") << 0770 << 0700;
        QTest::newRow("a set-group folder the group only reads") << 02750 << 0700;
    }
    void aFolderMadeInAGroupsFolderIsTheGroups()
    {
        QFETCH(int, parentMode);
        QFETCH(int, madeMode);
        QTemporaryDir dir;
        const QString parent = dir.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkdir(parent));
        QCOMPARE(::chmod(QFile::encodeName(parent).constData(), mode_t(parentMode)), 0);
        const QString folder = makeDocumentFolder(parent, {QStringLiteral("rejects"), QStringLiteral("16062025")});
        QCOMPARE(statOf(parent + QStringLiteral("/rejects")).mode, unsigned(madeMode));
        QCOMPARE(statOf(folder).mode, unsigned(madeMode));
        QCOMPARE(statOf(folder).group, statOf(parent).group);
    }

    // Two operators of one group write in the shared program folder
    // (set-group and sticky). The folder "rejects" the first one made was
    // theirs alone, so the second one's trade import could write no reject
    // file for good; then it was the group's without the sticky bit, so the
    // second removed and replaced the first one's reject file. In the one the
    // folder's owner made, the group's and sticky, each adds files and keeps
    // their own, and a file of the same name by the other is refused, naming
    // it and its owner, as in the sticky folder itself.
    void operatorsShareTheFoldersTheOwnerMadeInASharedFolder()
    {
        if (::geteuid() != 0)
            QSKIP("two operators' users are made by root");
        constexpr unsigned group = 54320, first = 54321, second = 54322;
        const test::FolderForOthers dir;
        if (!dir.isValid())
            QSKIP(qPrintable(dir.whyNot()));
        const QString shared = test::makeSharedProgramFolder(dir.path(), group);
        QVERIFY(!shared.isEmpty());
        const QString rejects = shared + QStringLiteral("/rejects");
        QVERIFY(QDir().mkdir(rejects)); // root's, of the group through the set-group bit
        QCOMPARE(::chmod(QFile::encodeName(rejects).constData(), 03770), 0);
        const auto write = [&](unsigned uid, const QString &name, const QString &where, QString *errors) {
            return test::runChildAs(uid, group, {QStringLiteral("writeInSharedFolder"), name, shared, where}, errors);
        };
        const QString refused = QStringLiteral(" cannot be put in place: a file of that name belongs to %1, and the sticky bit "
                                               "of its folder lets only its owner replace it")
                                    .arg(first);
        QString errors;
        QVERIFY2(write(first, QStringLiteral("TRADES.bad"), QString(), &errors) == 0, qPrintable(errors));
        QVERIFY2(write(first, QStringLiteral("TRADES.bad"), QString(), &errors) == 0, qPrintable(errors)); // one's own again
        QVERIFY2(write(second, QStringLiteral("OTHER.bad"), QString(), &errors) == 0, qPrintable(errors));
        QCOMPARE(write(second, QStringLiteral("TRADES.bad"), QString(), &errors), 1);
        QVERIFY2(errors.contains(rejects + QStringLiteral("/TRADES.bad") + refused), qPrintable(errors));
        QCOMPARE(statOf(rejects).mode, 03770u);
        QCOMPARE(statOf(rejects).group, gid_t(group));
        QCOMPARE(contentOf(rejects + QStringLiteral("/TRADES.bad")), "by " + QByteArray::number(first));
        QCOMPARE(statOf(rejects + QStringLiteral("/TRADES.bad")).mode, 0600u);
        QCOMPARE(contentOf(rejects + QStringLiteral("/OTHER.bad")), "by " + QByteArray::number(second));
        QCOMPARE(entries(rejects), QStringList({QStringLiteral("OTHER.bad"), QStringLiteral("TRADES.bad")}));

        QVERIFY2(write(first, QStringLiteral("report.txt"), QStringLiteral("root"), &errors) == 0, qPrintable(errors));
        QCOMPARE(write(second, QStringLiteral("report.txt"), QStringLiteral("root"), &errors), 1);
        QVERIFY2(errors.contains(shared + QStringLiteral("/report.txt") + refused), qPrintable(errors));
        QCOMPARE(contentOf(shared + QStringLiteral("/report.txt")), "by " + QByteArray::number(first));
        QCOMPARE(entries(shared), QStringList({QStringLiteral("rejects"), QStringLiteral("report.txt")}));
    }

    // The folder "rejects" of the shared program folder, made by the second
    // operator before any run (3770, theirs): the first one's import wrote
    // its reject list there, and the second, the folder's owner, moved it
    // aside and put a file of theirs under its name (the sticky bit binds no
    // folder's owner). A run now writes only in a folder of root's, the
    // program folder's owner's or its own there: one of another operator's
    // (or a link of theirs) is refused, naming it, its owner and the mend,
    // and none is made by an operator, whose it would be.
    void aFolderAnotherOperatorMadeInTheSharedFolderIsRefused_data()
    {
        QTest::addColumn<QString>("planted"); // "rejects" before the run: "none", "folder" or "link" of the second operator's
        QTest::addColumn<QString>("where");   // how the first one writes: through the folder made, or "by name"
        QTest::addColumn<QString>("refusal");
        QTest::newRow("made by no one") << "none" << "" << "The folder %1/rejects is not made: %1 is root's and others may write in it";
        QTest::newRow("the other operator's folder")
            << "folder" << "" << "The folder %1/rejects is not used: it belongs to 54322, not to root, and lies in %1";
        QTest::newRow("the other operator's folder, written in by name")
            << "folder" << "by name" << "The folder %1/rejects is not used: it belongs to 54322, not to root";
        QTest::newRow("the other operator's link to a folder of root's there")
            << "link" << "" << "The folder %1/rejects is not used: it belongs to 54322, not to root";
    }
    void aFolderAnotherOperatorMadeInTheSharedFolderIsRefused()
    {
        QFETCH(QString, planted);
        QFETCH(QString, where);
        QFETCH(QString, refusal);
        if (::geteuid() != 0)
            QSKIP("two operators' users are made by root");
        constexpr unsigned group = 54320, first = 54321, second = 54322;
        const test::FolderForOthers dir;
        if (!dir.isValid())
            QSKIP(qPrintable(dir.whyNot()));
        const QString shared = test::makeSharedProgramFolder(dir.path(), group);
        QVERIFY(!shared.isEmpty());
        const QString rejects = shared + QStringLiteral("/rejects"), elsewhere = shared + QStringLiteral("/owners");
        if (planted == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(rejects));
            QCOMPARE(::chown(QFile::encodeName(rejects).constData(), second, group), 0);
            QCOMPARE(::chmod(QFile::encodeName(rejects).constData(), 03770), 0);
        } else if (planted == QLatin1String("link")) {
            QVERIFY(QDir().mkdir(elsewhere));
            QCOMPARE(::chmod(QFile::encodeName(elsewhere).constData(), 03770), 0);
            QVERIFY(QFile::link(elsewhere, rejects));
            QCOMPARE(::lchown(QFile::encodeName(rejects).constData(), second, group), 0);
        }
        QString errors;
        QCOMPARE(test::runChildAs(first, group, {QStringLiteral("writeInSharedFolder"), QStringLiteral("TRADES.bad"), shared, where},
                                  &errors),
                 1);
        QVERIFY2(errors.startsWith(refusal.arg(shared)), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("owner's command kovra --create-company")), qPrintable(errors));
        // nothing of the first one's went where the second could take it
        QVERIFY(!QFileInfo::exists(rejects + QStringLiteral("/TRADES.bad")));
        QVERIFY(planted != QLatin1String("none") || !QFileInfo::exists(rejects));
        if (planted == QLatin1String("folder"))
            QCOMPARE(entries(rejects), QStringList());
    }

    // With DocumentGroup set, the group reads the documents and adds to their folders.
    void theDocumentGroupReads()
    {
        const group *g = ::getgrgid(::getgid());
        QVERIFY(g);
        QTemporaryDir dir;
        {
            ScopedVariable group("KOVRA_DOCUMENTGROUP", QByteArray(g->gr_name));
            const QString folder = makeDocumentFolder(dir.filePath(QStringLiteral("out")), {QStringLiteral("16062025")});
            QCOMPARE(statOf(folder).mode, 03770u);
            QCOMPARE(statOf(folder).group, g->gr_gid);
            const QString path = QDir(folder).filePath(QStringLiteral("bill.txt"));
            writeDocument(path, "bill");
            QCOMPARE(statOf(path).mode, 0640u);
            QCOMPARE(statOf(path).group, g->gr_gid);
        }
        {
            ScopedVariable group("KOVRA_DOCUMENTGROUP", "no-such-group-of-kovra");
            try {
                writeDocument(dir.filePath(QStringLiteral("x.txt")), "x");
                QFAIL("a document was written for a group the system lacks");
            } catch (const DocumentError &e) {
                QVERIFY2(e.text().contains(QStringLiteral("no-such-group-of-kovra")), qPrintable(e.text()));
            }
            QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("out")});
        }
    }
};

KOVRA_TEST(DocumentFileTest)
#include "DocumentFileTest.moc"
