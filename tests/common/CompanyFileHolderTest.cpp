#include "OpenWatch.h"
#include "SameDayRace.h"
#include "TestDb.h"
#include "TestMain.h"

#include "common/DayLock.h"
#include "core/Refusal.h"
#include "core/SharedFile.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/DriverHandle.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kovra;
using namespace kovra::test;

namespace companyfileholdertest {

const QDate kDay{2025, 6, 16};

// OPER2 billing NSE's day in another process.
int billTheDay(const QStringList &args)
{
    return holdOperator(args, [](db::Database &db) { LockDay(db, DayRun::Bills, QStringLiteral("NSE"), kDay, QStringLiteral("OPER2")); });
}

// The same after another login put FIFOs beside the file under the names
// an earlier version's record of this process took ("<file>-run-<process>"
// and its ".new"): the run neither waits on them nor goes unnamed.
int billAPlantedDay(const QStringList &args)
{
    const QString record = args.value(0) + QStringLiteral("-run-") + QString::number(QCoreApplication::applicationPid());
    for (const QString &name : QStringList{record, record + QStringLiteral(".new")}) {
        const QByteArray path = QFile::encodeName(name);
        if (::mkfifo(path.constData(), 0666) != 0 || ::lchown(path.constData(), 54322, 54320) != 0)
            return 4;
    }
    return billTheDay(args);
}

// Another process writing the company file without a day of its own (a
// master's save, a session of another program).
int writeNoDay(const QStringList &args)
{
    return holdOperator(args, [](db::Database &db) { db.exec(QStringLiteral("UPDATE {CUPARA} SET COMPANY = COMPANY")); });
}

// OPER2 billing NSE's day and telling its run anew, over and over, while it
// holds the day.
int billAndTellAgain(const QStringList &args)
{
    int told = 0;
    return holdOperator(
        args, [](db::Database &db) { LockDay(db, DayRun::Bills, QStringLiteral("NSE"), kDay, QStringLiteral("OPER2")); },
        [&told](db::Database &db) {
            db.dialect().announceFileHolder(db, QStringLiteral("OPER2"),
                                            ++told % 2 ? QStringLiteral("NSE 16-06-2025 is being billed again")
                                                       : QStringLiteral("NSE 16-06-2025 is being billed"),
                                            QStringLiteral("10:30:00"));
        });
}

// One of eight operators billing NSE's day at once, each as OPER<n>, with
// the wait of args[3] (ms): the one that takes the day holds it until every
// other has given up waiting for it (each leaves a mark beside the start
// line), however slowly the machine starts them.
int billTheDayAtOnce(const QStringList &args)
{
    SetDayLockWait(args.value(3).toInt());
    const QDir marks = QFileInfo(args.value(2)).dir();
    const QString me = QStringLiteral("OPER") + args.value(4);
    return raceOperator(args, [&args, &marks, &me] {
        auto db = TestDb::openFromArgs(args);
        db->setOperator(me); // as its login does
        try {
            db::Transaction tx(*db);
            LockDay(*db, DayRun::Bills, QStringLiteral("NSE"), kDay, me);
            while (marks.entryList({QStringLiteral("gave-up-*")}, QDir::Files).size() < 7)
                QThread::msleep(5);
            tx.commit();
        } catch (const Refusal &) {
            QFile(marks.filePath(QStringLiteral("gave-up-") + args.value(4))).open(QIODevice::WriteOnly);
            throw;
        }
    });
}

// Another process of the machine holding thousands of locks of files of
// its own, as any login may: the kernel's list of every lock grows by them.
constexpr int kManyLocks = 5000;
int holdManyLocks(const QStringList &args)
{
    return holdUntilLetGo(args, [&args] {
        const int fd = ::open(QFile::encodeName(args.value(2) + QStringLiteral("/many-locks")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        for (int i = 0; fd >= 0 && i < kManyLocks; ++i) {
            struct flock l {};
            l.l_type = F_WRLCK;
            l.l_whence = SEEK_SET;
            l.l_start = 2 * i; // apart, so that the kernel keeps each
            l.l_len = 1;
            if (::fcntl(fd, F_SETLK, &l) != 0)
                return false;
        }
        return fd >= 0; // held with the descriptor, until the process ends
    });
}

// A program of a login that may write the company file's "-shm" holding the
// engine's write byte there with a lock of its open file.
int holdAnOpenFileLock(const QStringList &args)
{
    return holdUntilLetGo(args, [&args] {
        const int fd = ::open(QFile::encodeName(args.value(0) + QStringLiteral("-shm")).constData(), O_RDWR | O_CLOEXEC);
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        l.l_start = 120;
        l.l_len = 1;
        return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &l) == 0;
    });
}

// What a refused wait for the company file says of `who`, to be waited for until `until` has ended.
QString stillWritten(const QString &who, const QString &until)
{
    return QStringLiteral("The company file is still being written by %1: nothing was posted. Run it again when %2 has ended.").arg(who, until);
}

// A lock of an open file on `shm` (made the group's, 0660, as its company
// file is, whose mode the engine gives an empty one), as a wait names it.
QString openFileHolder(const QString &shm)
{
    struct stat st {};
    if (::chmod(QFile::encodeName(shm).constData(), 0660) != 0 || ::chmod(QFile::encodeName(shm.chopped(4)).constData(), 0660) != 0
        || ::stat(QFile::encodeName(shm).constData(), &st) != 0)
        return QStringLiteral("(%1 could not be made the group's)").arg(shm);
    const group *g = ::getgrgid(st.st_gid);
    const QString takers = (st.st_uid == 0 ? QString() : userName(st.st_uid) + QStringLiteral(", ")) + QStringLiteral("a member of the group ")
                           + (g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid)) + QStringLiteral(" or root");
    return QStringLiteral("another program holding an open-file lock on %1, which names no process (%2 may take one)").arg(shm, takers);
}

// The refusal of a run of the test's own on `db`, and how long it waited.
QString refusalOf(db::Database &db, qint64 *waited = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    try {
        db::Transaction tx(db);
    } catch (const Refusal &e) {
        if (waited)
            *waited = clock.elapsed();
        return e.text();
    }
    return QStringLiteral("the company file was written by two at once");
}

// The record the process `pid` keeps beside `file`; empty when there is none.
QString recordOf(const QString &file, qint64 pid)
{
    const QDir dir = QFileInfo(file).dir();
    const QStringList names = dir.entryList({QFileInfo(file).fileName() + QStringLiteral("-run-%1-*").arg(pid)}, QDir::Files);
    return names.size() == 1 ? dir.filePath(names.first()) : QString();
}

QString loginOf(unsigned uid)
{
    const passwd *pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

} // namespace companyfileholdertest

KOVRA_CHILD(billTheDay, companyfileholdertest::billTheDay)
KOVRA_CHILD(billAPlantedDay, companyfileholdertest::billAPlantedDay)
KOVRA_CHILD(writeNoDay, companyfileholdertest::writeNoDay)
KOVRA_CHILD(billTheDayAtOnce, companyfileholdertest::billTheDayAtOnce)
KOVRA_CHILD(billAndTellAgain, companyfileholdertest::billAndTellAgain)
KOVRA_CHILD(holdManyLocks, companyfileholdertest::holdManyLocks)
KOVRA_CHILD(holdAnOpenFileLock, companyfileholdertest::holdAnOpenFileLock)
KOVRA_CHILD(holdIndexBytes, holdIndexBytes)

// A run on a SQLite company that gave up waiting for the company file named
// no one ("... being written by another operator's run"). It names the run
// and operator that hold the file, as a day's wait does, from what the
// holding process keeps beside the file while its transaction lasts, and
// only while it does: a process killed in its run, a record another login
// wrote or one an earlier process of the same number left never names
// anyone; any other holder is named by its process and login.
class CompanyFileHolderTest : public QObject {
    Q_OBJECT

    static constexpr unsigned kGroup = 54320, kOther = 54321, kForger = 54322;

    static QString program() { return QFileInfo(selfPath()).fileName().left(15); }

private Q_SLOTS:
    void cleanup() { SetDayLockWait(30000); }

    void theHolderOfTheFileIsNamed_data()
    {
        QTest::addColumn<QString>("holder");  // the holding child
        QTest::addColumn<QString>("meddled"); // what happens to its record, or to it, before the wait
        QTest::addColumn<bool>("otherLogin"); // the holder runs as another login
        QTest::addColumn<bool>("named");      // OPER2's run is named, else the process
        QTest::newRow("a run of a day") << "billTheDay" << "" << false << true;
        QTest::newRow("a run of a day of another login") << "billTheDay" << "" << true << true;
        QTest::newRow("a run of a day, FIFOs of another login under the record's old names") << "billAPlantedDay" << "" << false << true;
        QTest::newRow("a write of no day") << "writeNoDay" << "" << false << false;
        QTest::newRow("a record that another login wrote") << "billTheDay" << "forged" << false << false;
        QTest::newRow("a record an earlier process of the number left") << "billTheDay" << "earlier" << false << false;
        QTest::newRow("a holder killed in its run, and another holding since") << "billTheDay" << "killed" << false << false;
    }
    void theHolderOfTheFileIsNamed()
    {
        QFETCH(QString, holder);
        QFETCH(QString, meddled);
        QFETCH(bool, otherLogin);
        QFETCH(bool, named);
        if (TestDb::onPostgres())
            QSKIP("a server names a day's holder from its session (the day's wait, DayLockTest)");
        if ((otherLogin || meddled == QLatin1String("forged") || holder == QLatin1String("billAPlantedDay")) && ::geteuid() != 0)
            QSKIP("another login's process and files are made by root");
        TestDb t;
        // the company where the holder works: the test's own, or a copy
        // that the other login may write in, in a folder of its own
        FolderForOthers shared;
        std::unique_ptr<db::Database> copy;
        QString file = t.source().path;
        std::unique_ptr<HoldingOperator> holding;
        if (otherLogin) {
            if (!shared.isValid())
                QSKIP(qPrintable(shared.whyNot()));
            const QString folder = shared.filePath(QStringLiteral("company")), signals_ = shared.filePath(QStringLiteral("signals"));
            file = folder + QStringLiteral("/company.db");
            QVERIFY(QDir().mkdir(folder) && QDir().mkdir(signals_));
            t->exec(QStringLiteral("VACUUM INTO ?"), {file});
            for (const QString &path : {folder, signals_, file})
                QCOMPARE(::chown(QFile::encodeName(path).constData(), kOther, kGroup), 0);
            copy = TestDb::openFromArgs({file, t.owner()});
            holding = std::make_unique<HoldingOperator>(QStringList{file, t.owner()}, signals_, kOther, kGroup, holder);
        } else {
            holding = std::make_unique<HoldingOperator>(t, holder);
        }
        db::Database &waiter = copy ? *copy : t.db();
        QVERIFY2(holding->holds(), qPrintable(holding->output()));
        const QString record = companyfileholdertest::recordOf(file, holding->process());
        QVERIFY2(record.isEmpty() == (holder == QLatin1String("writeNoDay")), qPrintable(record));
        if (meddled == QLatin1String("forged") || meddled == QLatin1String("earlier")) {
            // the holder's record, as it reads, given to another login; or
            // another record under its number, of a process that started earlier
            QFile f(record);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QList<QByteArray> lines = f.readAll().split('\n');
            f.close();
            QVERIFY(lines.size() > 2);
            if (meddled == QLatin1String("earlier")) {
                lines[1] = lines[1].split(' ').value(0) + " 1";
                lines[2] = "ANITA";
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(lines.join('\n'));
                f.close();
            } else {
                QCOMPARE(::chown(QFile::encodeName(record).constData(), kForger, kGroup), 0);
            }
        }
        std::unique_ptr<HoldingOperator> since; // the holder after the killed one
        if (meddled == QLatin1String("killed")) {
            holding->kill();
            since = std::make_unique<HoldingOperator>(t, QStringLiteral("writeNoDay"));
            QVERIFY2(since->holds(), qPrintable(since->output()));
            QVERIFY(QFileInfo::exists(record)); // the killed run's record is left behind
        }
        const qint64 pid = since ? since->process() : holding->process();

        SetDayLockWait(300);
        QString told;
        try {
            db::Transaction tx(waiter);
            QFAIL("the company file was written by two at once");
        } catch (const Refusal &e) {
            told = e.text();
        }
        QString who, until;
        if (named) {
            who = QStringLiteral("OPER2's run (NSE 16-06-2025 is being billed, since 10:30:00%1)")
                      .arg(otherLogin ? QStringLiteral("; login %1, process %2").arg(companyfileholdertest::loginOf(kOther)).arg(pid) : QString());
            until = QStringLiteral("OPER2's run");
        } else {
            who = QStringLiteral("process %1 (%2)").arg(pid).arg(program());
            until = QStringLiteral("that session");
        }
        QCOMPARE(told, QStringLiteral("The company file is still being written by %1: nothing was posted. Run it again when %2 has ended.")
                           .arg(who, until));
        QVERIFY2(holding->ended() || meddled == QLatin1String("killed"), qPrintable(holding->output()));
        if (since)
            QVERIFY2(since->ended(), qPrintable(since->output()));
        // the holder's record goes with its transaction; the next run of a
        // day removes what a killed one left
        if (meddled != QLatin1String("killed")) {
            QVERIFY(!QFileInfo::exists(record));
            return;
        }
        db::Transaction tx(waiter);
        LockDay(waiter, DayRun::Bills, QStringLiteral("NSE"), companyfileholdertest::kDay, QStringLiteral("OPER1"));
        QVERIFY(!QFileInfo::exists(record));
        tx.commit();
        QVERIFY(QDir(QFileInfo(file).path()).entryList({QFileInfo(file).fileName() + QStringLiteral("-run-*")}, QDir::Files).isEmpty());
    }

    // A connection's record beside the file was written once its run held
    // the day and withdrawn before its COMMIT or ROLLBACK: a wait that gave
    // up meanwhile, the file held without a record, named only "process
    // 1598 (kovra)" (7 of 585 refusals). The record names the operator the
    // connection works for from before its transaction may hold the file,
    // its run once it holds its day, and stands until the file is let go.
    void aConnectionsRecordCoversItsWholeHoldOfTheFile()
    {
        if (TestDb::onPostgres())
            QSKIP("a server names a day's holder from its session (the day's wait, DayLockTest)");
        TestDb t;
        const auto other = t.openAnother();
        const auto holder = [&] { return other->dialect().fileHolder(*other, 5000).who; };
        const QString run = QStringLiteral("OPER2's run (NSE 16-06-2025 is being billed, since 10:30:00)");
        t->setOperator(QStringLiteral("OPER2"));
        QString atItsEnd;
        sqlite3 *handle = db::sqliteHandle(t.db());
        // as the transaction commits, before the engine lets the file go
        std::function<void()> look = [&] { atItsEnd = holder(); };
        {
            db::Transaction tx(t.db());
            QCOMPARE(holder(), QStringLiteral("OPER2 (process %1, %2)").arg(QCoreApplication::applicationPid()).arg(program()));
            LockDay(t.db(), DayRun::Bills, QStringLiteral("NSE"), companyfileholdertest::kDay, QStringLiteral("OPER2"));
            QCOMPARE(holder(), run);
            sqlite3_commit_hook(handle, [](void *seen) { return (*static_cast<std::function<void()> *>(seen))(), 0; }, &look);
            tx.commit();
            sqlite3_commit_hook(handle, nullptr, nullptr);
        }
        QCOMPARE(atItsEnd, run);
        QCOMPARE(holder(), QString());
        // between its runs, a save of no day is its operator's
        db::Transaction tx(t.db());
        QCOMPARE(holder(), QStringLiteral("OPER2 (process %1, %2)").arg(QCoreApplication::applicationPid()).arg(program()));
    }

    // Eight operators bill the day at once with a short wait: those who gave
    // up named no one (27 of 20 runs' refusals, eight operators at 300 ms),
    // or only a process (4 of 398 at 50 ms). Each names the operator whose
    // run held the file, another than its own (by its run, or, as its
    // transaction begins and ends, by the operator it works for).
    void operatorsWhoGiveUpAtOnceNameTheHolder_data()
    {
        QTest::addColumn<int>("wait");
        QTest::newRow("a wait of 50 ms") << 50;
        QTest::newRow("a wait of 300 ms") << 300;
    }
    void operatorsWhoGiveUpAtOnceNameTheHolder()
    {
        QFETCH(int, wait);
        if (TestDb::onPostgres())
            QSKIP("a server names a day's holder from its session (the day's wait, DayLockTest)");
        TestDb t;
        const RaceOutcome race = raceOperators(t, QStringLiteral("billTheDayAtOnce"), {QString::number(wait)}, 8);
        QVERIFY2(race.failures.isEmpty(), qPrintable(race.failures.join(u'\n')));
        QVERIFY2(race.posted() >= 1 && race.posted() < 8, qPrintable(race.lines.join(u'\n')));
        static const QRegularExpression named(QStringLiteral(
            "^refused The company file is still being written by OPER(\\d)(?:'s run \\(NSE 16-06-2025 is being billed, since "
            "10:30:00\\): nothing was posted\\. Run it again when OPER\\1's run has ended\\.| \\(process \\d+, [^)]+\\): nothing was "
            "posted\\. Run it again when that session has ended\\.)$"));
        for (int i = 0; i < race.lines.size(); ++i) {
            const QString &line = race.lines[i];
            if (line == QLatin1String("posted"))
                continue;
            const QRegularExpressionMatch m = named.match(line);
            QVERIFY2(m.hasMatch() && m.captured(1) != QString::number(i), qPrintable(QStringLiteral("operator %1: %2").arg(i).arg(line)));
        }
    }

    // A run that holds the file tells its run anew (its day taken, or done
    // with): a look at the holder between the new record's making and the
    // old one's removal found neither, and a wait that ended then named only
    // a process. The record is replaced whole: every look names the run.
    void aRunTellingItselfAnewIsNamedAtEveryLook()
    {
        if (TestDb::onPostgres())
            QSKIP("a server names a day's holder from its session (the day's wait, DayLockTest)");
        TestDb t;
        HoldingOperator holding(t, QStringLiteral("billAndTellAgain"));
        QVERIFY2(holding.holds(), qPrintable(holding.output()));
        for (int look = 0; look < 500; ++look) {
            const QString who = t->dialect().fileHolder(t.db(), 5000).who;
            QVERIFY2(who.startsWith(QLatin1String("OPER2's run (NSE 16-06-2025 is being billed")), qPrintable(QStringLiteral("look %1: %2").arg(look).arg(who)));
        }
        QVERIFY2(holding.ended(), qPrintable(holding.output()));
    }

    // The holder was found by reading the kernel's list of every lock of
    // the machine (/proc/locks) at each step of the wait, which the wait's
    // bound did not cut short: a login holding a million locks of files of
    // its own made one read last minutes, and seven operators' 50-ms waits
    // eight. The kernel is asked about the engine's own bytes: with
    // thousands of locks elsewhere the wait ends within its bound naming the
    // holder, and reads no list of locks.
    void theHolderIsFoundWithoutTheListOfEveryLock()
    {
        if (TestDb::onPostgres())
            QSKIP("a server names a day's holder from its session (the day's wait, DayLockTest)");
        TestDb t;
        HoldingOperator many(t, QStringLiteral("holdManyLocks"));
        QVERIFY2(many.holds(), qPrintable(many.output()));
        HoldingOperator holding(t, QStringLiteral("billTheDay"));
        QVERIFY2(holding.holds(), qPrintable(holding.output()));
        const OpenWatch lists(QStringLiteral("/proc/locks"));
        SetDayLockWait(300);
        qint64 waited = 0;
        QCOMPARE(companyfileholdertest::refusalOf(t.db(), &waited),
                 companyfileholdertest::stillWritten(QStringLiteral("OPER2's run (NSE 16-06-2025 is being billed, since 10:30:00)"),
                                                     QStringLiteral("OPER2's run")));
        QVERIFY2(waited < 300 + 700, qPrintable(QStringLiteral("waited %1 ms").arg(waited)));
        QVERIFY2(holding.ended(), qPrintable(holding.output()));
        QVERIFY2(many.ended(), qPrintable(many.output()));
        if (!lists.isValid())
            QSKIP(qPrintable(QStringLiteral("whether the wait read the list of every lock is not seen: ") + lists.whyNot()));
        QVERIFY2(!lists.openers().contains(QCoreApplication::applicationPid()), "the wait read the kernel's list of every lock");
    }

    // A lock of an open file (which any login that may write the file's
    // "-shm" can take) on the engine's write byte held every run and named
    // nobody ("another operator's run"): such a lock names no process. The
    // wait names the lock, the file it is on and who may take one there.
    void aLockOfAnOpenFileIsNamed()
    {
        if (TestDb::onPostgres())
            QSKIP("a server's company has no file to lock");
        TestDb t;
        const QString shm = QFileInfo(t.source().path).absoluteFilePath() + QStringLiteral("-shm");
        QCOMPARE(::chmod(QFile::encodeName(shm).constData(), 0660), 0);
        HoldingOperator holding(t, QStringLiteral("holdAnOpenFileLock"));
        QVERIFY2(holding.holds(), qPrintable(holding.output()));
        SetDayLockWait(300);
        qint64 waited = 0;
        QCOMPARE(companyfileholdertest::refusalOf(t.db(), &waited),
                 companyfileholdertest::stillWritten(companyfileholdertest::openFileHolder(shm), QStringLiteral("that program")));
        QVERIFY2(waited < 300 + 700, qPrintable(QStringLiteral("waited %1 ms").arg(waited)));
        QVERIFY2(holding.ended(), qPrintable(holding.output()));
    }

    // A lock of the readers' bytes of the file's "-shm" (which any login
    // that may write it can take) stopped every read of every operator: the
    // engine tried again by itself for ten seconds, asking no one, and the
    // operator was told "Database Service Not Started!" for each statement
    // of a run. One of its opening byte, on a "-shm" made while nobody had
    // the company open, kept everyone from opening it ("locking protocol").
    // Each is another's lock, waited for as any other: the window told
    // whose it is, the run's stop asked, the holder named when the wait
    // gives up, once, in words, and the run goes on when the holder lets go,
    // however long after the engine's own ten seconds.
    void aLockOfTheIndexIsWaitedForAndNamed_data()
    {
        QTest::addColumn<QString>("lock");  // "posix" (of a process) or "ofd" (of an open file)
        QTest::addColumn<bool>("opening");  // the company opens (its opening byte), else a run reads (the readers' bytes)
        QTest::addColumn<QString>("meanwhile"); // what happens at the wait's first word to the window: "", "stop", "let go later"
        QTest::newRow("a process's lock of the readers' bytes, as a run reads") << "posix" << false << "";
        QTest::newRow("an open file's lock of the readers' bytes, as a run reads") << "ofd" << false << "";
        QTest::newRow("a process's lock of the opening byte, as the company opens") << "posix" << true << "";
        QTest::newRow("an open file's lock of the opening byte, as the company opens") << "ofd" << true << "";
        QTest::newRow("a run stopped as it waits to read") << "posix" << false << "stop";
        QTest::newRow("a holder letting go past the engine's ten seconds, as a run reads") << "ofd" << false << "let go later";
    }
    void aLockOfTheIndexIsWaitedForAndNamed()
    {
        QFETCH(QString, lock);
        QFETCH(bool, opening);
        QFETCH(QString, meanwhile);
        if (TestDb::onPostgres())
            QSKIP("a server's company has no file to lock");
        TestDb t;
        // a copy of the company that nobody has open, for its opening
        const QString copy = opening ? t.folder() + QStringLiteral("/copy.db") : QString();
        if (opening)
            t->exec(QStringLiteral("VACUUM INTO ?"), {copy});
        const QString file = QFileInfo(opening ? copy : t.source().path).absoluteFilePath(), shm = file + QStringLiteral("-shm");
        HoldingOperator holding(t, QStringLiteral("holdIndexBytes"),
                                {lock, opening ? QStringLiteral("128") : QStringLiteral("123"), opening ? QStringLiteral("1") : QStringLiteral("5"), copy});
        QVERIFY2(holding.holds(), qPrintable(holding.output()));
        QString who, until;
        if (lock == QLatin1String("posix")) {
            who = QStringLiteral("process %1 (%2)").arg(holding.process()).arg(program());
            until = QStringLiteral("that session");
        } else {
            who = companyfileholdertest::openFileHolder(shm);
            until = QStringLiteral("that program");
        }
        const bool letGoLater = meanwhile == QLatin1String("let go later");
        SetDayLockWait(letGoLater ? 30000 : 300);
        QStringList told;
        QElapsedTimer since;
        since.start();
        const db::WaitWatch before = db::threadWaitWatch();
        db::threadWaitWatch() = [&](const QString &waiting) {
            told << waiting;
            if (meanwhile == QLatin1String("stop"))
                throw db::RunStopped(QStringLiteral("The run was stopped: nothing was posted."));
            // past the engine's own ten seconds of tries
            if (letGoLater && since.elapsed() > 11000)
                holding.letGo();
        };
        const auto restore = qScopeGuard([&] { db::threadWaitWatch() = before; });
        QString refused;
        try {
            if (opening)
                TestDb::openFromArgs({copy, t.owner()});
            else
                t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARA}"));
        } catch (const Refusal &e) {
            refused = e.text();
        }
        db::threadWaitWatch() = before;
        const QString state = opening ? QStringLiteral("kept from being opened") : QStringLiteral("kept from its readers");
        QVERIFY2(!told.isEmpty(), "the window was not told of the wait");
        QCOMPARE(told.first(), QStringLiteral("Waiting: the company file is %1 by %2").arg(state, who));
        if (letGoLater) {
            QCOMPARE(refused, QString());
            QCOMPARE(told.last(), QString()); // the wait is over
        } else if (meanwhile == QLatin1String("stop")) {
            QCOMPARE(refused, QStringLiteral("The run was stopped: nothing was posted."));
        } else {
            QCOMPARE(refused, QStringLiteral("The company file is still %1 by %2: nothing was posted. Run it again when %3 has ended.")
                                  .arg(state, who, until));
        }
        QVERIFY2(holding.ended(), qPrintable(holding.output()));
        // once the holder has gone, the company is read and opened again
        if (opening)
            QVERIFY(TestDb::openFromArgs({copy, t.owner()}));
        t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARA}"));
    }
};

KOVRA_TEST(CompanyFileHolderTest)
#include "CompanyFileHolderTest.moc"
