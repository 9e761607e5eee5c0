#include "TestDb.h"
#include "TestMain.h"

#include "common/DayLock.h"
#include "core/Refusal.h"
#include "db/Clock.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>
#include <QTest>

#include <future>
#include <optional>

using namespace kovra;
using namespace kovra::test;


// A session as a waiting run names it: "role kovra, process 4242".
QString sessionOf(db::Database &db)
{
    return QStringLiteral("role %1, process %2")
        .arg(db.scalar(QStringLiteral("SELECT current_user")).toString())
        .arg(db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong());
}

// The day's lock of a run: taken inside the run's transaction, kept to its
// end, and a second operator's run of the same day told who holds it.
class DayLockTest : public QObject {
    Q_OBJECT
    static inline const QDate kLockedDay{2025, 6, 16};
private Q_SLOTS:
    void cleanup() { SetDayLockWait(30000); }

    // The day's row keeps who ran it last; the same transaction takes it
    // again without waiting, other days and other runs are apart.
    void theDaysRowKeepsTheLastRun()
    {
        TestDb t;
        const db::ScopedClock clock(QDateTime(kLockedDay, QTime(18, 5)));
        {
            db::Transaction tx(t.db());
            LockDay(t.db(), DayRun::Bills, QStringLiteral("NSE"), kLockedDay, QStringLiteral("oper2"));
            LockDay(t.db(), DayRun::Bills, QStringLiteral("NSE"), kLockedDay, QStringLiteral("oper2"));
            LockDays(t.db(), DayRun::SchemeBrokerage, QStringLiteral("NSE"), kLockedDay, kLockedDay.addDays(2), QStringLiteral("oper2"));
            tx.commit();
        }
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {DAYLOCK}")).toInt(), 4);
        QCOMPARE(t->scalar(QStringLiteral("SELECT LASTUSER FROM {DAYLOCK} WHERE RUN = 'BILLS' AND EXCHANGE = 'NSE' AND TDATE = ?"), {kLockedDay})
                     .toString(),
                 QStringLiteral("OPER2"));
        // a run's lock is its transaction's: none is taken outside one
        QVERIFY_THROWS_EXCEPTION(db::DbError, LockDay(t.db(), DayRun::Bills, QStringLiteral("NSE"), kLockedDay, QStringLiteral("OPER1")));
    }

    // While one operator's run holds the day, another's run of it waits a
    // bounded time and is then told who holds it; once the first has ended,
    // the day is free. A wait shorter than the quarter of a second between
    // its looks at the server gave up before its first look and named
    // "another operator" (5 of 8 at 50 ms): it looks within any bound.
    void aSecondOperatorIsToldWhoHoldsTheDay_data()
    {
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<bool>("watched");
        QTest::newRow("a run's wait") << 200 << false;
        QTest::newRow("a wait shorter than a look's step") << 50 << false;
        QTest::newRow("a window's wait shorter than a look's step") << 50 << true;
    }
    void aSecondOperatorIsToldWhoHoldsTheDay()
    {
        QFETCH(int, waitMs);
        QFETCH(bool, watched);
        if (!TestDb::onPostgres())
            QSKIP("a SQLite company has one writer at a time: a second run waits at the start of its transaction (the busy "
                  "timeout), before it could ask for the day (shown by the e2e same-day races)");
        TestDb t;
        const auto other = t.openAnother();
        const db::ScopedClock clock(QDateTime(kLockedDay, QTime(11, 25, 49)));
        db::Transaction first(t.db());
        LockDay(t.db(), DayRun::Bills, QStringLiteral("NSE"), kLockedDay, QStringLiteral("OPER2"));
        SetDayLockWait(waitMs);
        std::optional<ScopedDayWaitWatch> window;
        if (watched)
            window.emplace([](const QString &) {});
        {
            db::Transaction second(*other);
            try {
                LockDay(*other, DayRun::Bills, QStringLiteral("NSE"), kLockedDay, QStringLiteral("OPER1"));
                QFAIL("the day was taken twice");
            } catch (const Refusal &e) {
                // it says that nothing was done, and what to do
                QCOMPARE(e.text(), QStringLiteral("NSE 16-06-2025 is still being billed by OPER2 (%1, since 11:25:49): nothing was "
                                                  "posted. Run it again when OPER2's run has ended.")
                                       .arg(sessionOf(t.db())));
            }
            window.reset();
            // another exchange's day, or another run of this day, is free
            LockDay(*other, DayRun::Bills, QStringLiteral("MCX"), kLockedDay, QStringLiteral("OPER1"));
            LockDay(*other, DayRun::Stamp, QStringLiteral("NSE"), kLockedDay, QStringLiteral("OPER1"));
        }
        first.commit();
        db::Transaction again(*other);
        LockDay(*other, DayRun::Bills, QStringLiteral("NSE"), kLockedDay, QStringLiteral("OPER1"));
        again.commit();
        QCOMPARE(t->scalar(QStringLiteral("SELECT LASTUSER FROM {DAYLOCK} WHERE RUN = 'BILLS' AND EXCHANGE = 'NSE'")).toString(),
                 QStringLiteral("OPER1"));
    }

    // Runs that share a day's hold (a file's import and the posting of what
    // it brought) wait for each other, and the waiting operator is told what
    // the holder is doing, not what the waiter came to do (the stamp file
    // was "being posted for stamp duty by another operator"); so is the
    // operator of a SQLite company, whose waits named no holder.
    void aWaiterIsToldWhatTheHolderIsDoing_data()
    {
        QTest::addColumn<int>("holding");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<QString>("told");
        QTest::newRow("a stamp file, for the stamp posting")
            << int(DayRun::StampImport) << int(DayRun::Stamp) << "NSE 16-06-2025 is still being imported for stamp duty by OPER2";
        QTest::newRow("the stamp posting, for a stamp file")
            << int(DayRun::Stamp) << int(DayRun::StampImport) << "NSE 16-06-2025 is still being posted for stamp duty by OPER2";
        QTest::newRow("a margin file, for the margin posting")
            << int(DayRun::MarginImport) << int(DayRun::Margin) << "NSE 16-06-2025 is still being imported for margins by OPER2";
        QTest::newRow("risk parameters, for the SPAN margins")
            << int(DayRun::RiskImport) << int(DayRun::Span) << "NSE 16-06-2025 is still being imported for risk parameters by OPER2";
        QTest::newRow("the SPAN margins, for another SPAN run")
            << int(DayRun::Span) << int(DayRun::Span) << "NSE 16-06-2025 is still being calculated for SPAN margins by OPER2";
        QTest::newRow("a member's positions closed, for a trade file")
            << int(DayRun::PositionClosing) << int(DayRun::TradeImport) << "NSE 16-06-2025 is still being given closing trades by OPER2";
        QTest::newRow("the day's trades deleted, for the position merger")
            << int(DayRun::TradeDeletion) << int(DayRun::PositionMerge) << "NSE 16-06-2025 is still being cleared of its trades by OPER2";
        QTest::newRow("a margin copy, for a margin file")
            << int(DayRun::MarginCopy) << int(DayRun::MarginImport) << "NSE 16-06-2025 is still being given copied margins by OPER2";
        // a run of the whole company waits for another of its kind
        QTest::newRow("the FIFO run, for another FIFO run") << int(DayRun::Fifo) << int(DayRun::Fifo)
                                                            << "The company is still being classified for FIFO by OPER2";
    }
    void aWaiterIsToldWhatTheHolderIsDoing()
    {
        QFETCH(int, holding);
        QFETCH(int, waiting);
        QFETCH(QString, told);
        // a SQLite company is held whole, by the run that writes its file,
        // which named no one: "... written by OPER2's run (NSE 16-06-2025 is
        // being imported for stamp duty, since ...)"
        if (!TestDb::onPostgres()) {
            const QString what = told.section(QStringLiteral(" is still being "), 0, 0), doing = told.section(QStringLiteral(" is still being "), 1);
            told = QStringLiteral("The company file is still being written by OPER2's run (%1 is being %2")
                       .arg(what == QLatin1String("The company") ? QStringLiteral("the company") : what, doing.section(QStringLiteral(" by "), 0, 0));
        }
        TestDb t;
        const auto other = t.openAnother();
        db::Transaction first(t.db());
        const auto hold = [](db::Database &db, DayRun run, const QString &user) {
            if (run == DayRun::Fifo)
                LockCompany(db, run, user);
            else
                LockDay(db, run, QStringLiteral("NSE"), kLockedDay, user);
        };
        hold(t.db(), DayRun(holding), QStringLiteral("oper2"));
        SetDayLockWait(200);
        try {
            db::Transaction second(*other);
            hold(*other, DayRun(waiting), QStringLiteral("OPER1"));
            QFAIL("the shared hold was taken twice");
        } catch (const Refusal &e) {
            QCOMPARE(e.text().section(QRegularExpression(QStringLiteral(" \\(role |,? \\(?since ")), 0, 0), told);
        }
    }

    // The waiting run named the operator of whichever session's application
    // name announced the day, which any session may set: a session that
    // held nothing and only said it held the day was taken for the holder.
    // Now the run names the session that really keeps it waiting, with its
    // database role and process, and takes the operator from what that
    // session announced; one that announced nothing (psql holding the day's
    // row) is named by its role, process and application.
    void aWaiterNamesTheSessionThatReallyHoldsTheDay_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("a run of the program, beside a session that only says it holds the day") << true;
        QTest::newRow("psql holding the day's row") << false;
    }
    void aWaiterNamesTheSessionThatReallyHoldsTheDay()
    {
        if (!TestDb::onPostgres())
            QSKIP("a SQLite company cannot tell who holds its write lock (shown by the e2e same-day races)");
        QFETCH(bool, announced);
        TestDb t;
        // the one that only says so is the older session, which was named first
        const auto sayer = t.openAnother(), holder = t.openAnother(), waiter = t.openAnother();
        const db::ScopedClock clock(QDateTime(kLockedDay, QTime(11, 25, 49)));
        db::Transaction held(*holder);
        if (announced) {
            LockDay(*holder, DayRun::Bills, QStringLiteral("NSE"), kLockedDay, QStringLiteral("OPER2"));
            const QString said = holder->scalar(QStringLiteral("SELECT current_setting('application_name')")).toString();
            QVERIFY2(said.endsWith(QLatin1String(" BILLS 11:25:49 OPER2")), qPrintable(said));
            sayer->exec(QStringLiteral("SELECT set_config('application_name', ?, false)"),
                        {QString(said.section(QLatin1Char(' '), 0, 1) + QStringLiteral(" BILLS 09:00:00 BELA"))});
        } else {
            holder->exec(QStringLiteral("SET LOCAL application_name = 'psql'"));
            holder->exec(QStringLiteral("INSERT INTO {DAYLOCK} (RUN, EXCHANGE, TDATE, RUNS) VALUES ('BILLS', 'NSE', ?, 0)"), {kLockedDay});
        }
        SetDayLockWait(400);
        db::Transaction waiting(*waiter);
        try {
            LockDay(*waiter, DayRun::Bills, QStringLiteral("NSE"), kLockedDay, QStringLiteral("OPER1"));
            QFAIL("the day was taken twice");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), announced ? QStringLiteral("NSE 16-06-2025 is still being billed by OPER2 (%1, since 11:25:49): nothing was "
                                                          "posted. Run it again when OPER2's run has ended.")
                                               .arg(sessionOf(*holder))
                                         : QStringLiteral("NSE 16-06-2025 is still being billed by another operator (%1): nothing was "
                                                          "posted. Run it again when that run has ended.")
                                               .arg(sessionOf(*holder)));
        }
    }

    // A run waiting for the day named the session at the end of the line
    // it waited in: when the operator's run that held the day was itself
    // waiting for a table psql held, the waiting run was told "being billed
    // by another operator (role ..., psql)". Now it names the session that
    // holds what it waits for, the day: the operator's run.
    void aWaiterNamesTheDaysHolderNotWhomTheHolderWaitsFor()
    {
        if (!TestDb::onPostgres())
            QSKIP("a SQLite company is held whole by one writer: no line of waits");
        TestDb t;
        const auto psql = t.openAnother(), waiter = t.openAnother();
        const db::ScopedClock clock(QDateTime(kLockedDay, QTime(11, 25, 49)));
        SetDayLockWait(600);
        std::optional<db::Transaction> table(std::in_place, *psql);
        psql->exec(QStringLiteral("SET LOCAL application_name = 'psql'"));
        psql->exec(QStringLiteral("LOCK TABLE {CUPARA} IN ACCESS EXCLUSIVE MODE"));
        std::promise<QString> holding;
        std::future<QString> held = holding.get_future();
        auto run = std::async(std::launch::async, [company = t.childArgs(), holding = std::move(holding)]() mutable {
            const auto db = TestDb::openFromArgs(company);
            db::Transaction tx(*db);
            LockDay(*db, DayRun::Bills, QStringLiteral("NSE"), kLockedDay, QStringLiteral("OPER2"));
            holding.set_value(sessionOf(*db));
            // the run's next statement waits for psql's table until it is let go
            QSqlQuery q(db->handle());
            q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + db->table(QStringLiteral("CUPARA")));
        });
        const QString holder = held.get();
        QThread::msleep(200); // the run waits for psql's table by now
        QString told;
        {
            db::Transaction waiting(*waiter);
            try {
                LockDay(*waiter, DayRun::Bills, QStringLiteral("NSE"), kLockedDay, QStringLiteral("OPER1"));
            } catch (const Refusal &e) {
                told = e.text();
            }
        }
        table.reset();
        run.get();
        QCOMPARE(told, QStringLiteral("NSE 16-06-2025 is still being billed by OPER2 (%1, since 11:25:49): nothing was posted. "
                                      "Run it again when OPER2's run has ended.")
                           .arg(holder));
    }

    // A run that asked its question and then takes its day learns whether
    // another operator's run took the day in between, and is refused, naming
    // whose run stands and when; a day nobody took since goes on.
    void aQuestionOvertakenByAnotherRunIsRefusedNamingIt()
    {
        TestDb t;
        const auto other = t.openAnother();
        const QString nse = QStringLiteral("NSE");
        const qint64 atQuestion = DayRunsSoFar(t.db(), DayRun::Bills, nse, kLockedDay);
        {
            const db::ScopedClock clock(QDateTime(kLockedDay, QTime(11, 25, 49)));
            db::Transaction tx(*other);
            LockDay(*other, DayRun::Bills, nse, kLockedDay, QStringLiteral("anita"));
            tx.commit();
        }
        db::Transaction tx(t.db());
        const DayTaken taken = TakeDay(t.db(), DayRun::Bills, nse, kLockedDay, QStringLiteral("BELA"));
        try {
            RefuseIfTakenSince(taken, atQuestion, DayRun::Bills, nse, kLockedDay, QStringLiteral("Run it again to replace them."));
            QFAIL("the answer of a stale question was taken");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QStringLiteral("NSE 16-06-2025 was billed by ANITA on 16-06-2025 at 11:25:49 since the question: "
                                              "nothing was posted. Run it again to replace them."));
        }
        // asked after ANITA's run: nothing overtook it
        RefuseIfTakenSince(taken, atQuestion + 1, DayRun::Bills, nse, kLockedDay);
    }

    // A run whose question another run of the day's hold overtook is told
    // what that run did, who ran it and when (a trade file imported since a
    // member's closing was asked was "given closing trades"); a run that
    // nobody overtook goes on.
    void aRunOvertakenSinceItsQuestionIsToldWhatTheOtherDid_data()
    {
        QTest::addColumn<int>("taker");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("told");
        QTest::newRow("the same run") << int(DayRun::Stamp) << int(DayRun::Stamp)
                                      << "NSE 16-06-2025 was posted for stamp duty by OPER2 on 16-06-2025 at 18:05:00 since the question: "
                                         "nothing was posted. Look at what that run did first; run it again only to replace it.";
        QTest::newRow("a trade file, since a member's closing")
            << int(DayRun::TradeImport) << int(DayRun::PositionClosing)
            << "NSE 16-06-2025 was imported by OPER2 on 16-06-2025 at 18:05:00 since the question: nothing was posted. Look at what that run did first; run it again only to replace it.";
        QTest::newRow("a margin file, since the margin posting")
            << int(DayRun::MarginImport) << int(DayRun::Margin)
            << "NSE 16-06-2025 was imported for margins by OPER2 on 16-06-2025 at 18:05:00 since the question: nothing was posted. "
               "Look at what that run did first; run it again only to replace it.";
        QTest::newRow("nobody") << -1 << int(DayRun::Margin) << "";
    }
    void aRunOvertakenSinceItsQuestionIsToldWhatTheOtherDid()
    {
        QFETCH(int, taker);
        QFETCH(int, asked);
        QFETCH(QString, told);
        TestDb t;
        const db::ScopedClock clock(QDateTime(kLockedDay, QTime(18, 5)));
        const QString nse = QStringLiteral("NSE");
        const qint64 atQuestion = DayRunsSoFar(t.db(), DayRun(asked), nse, kLockedDay);
        if (taker >= 0) {
            db::Transaction other(t.db());
            LockDay(t.db(), DayRun(taker), nse, kLockedDay, QStringLiteral("oper2"));
            other.commit();
        }
        QCOMPARE(DaySoFar(t.db(), DayRun(asked), nse, kLockedDay).lastUser, taker >= 0 ? QStringLiteral("OPER2") : QString());
        db::Transaction mine(t.db());
        try {
            RefuseIfTakenSince(TakeDay(t.db(), DayRun(asked), nse, kLockedDay, QStringLiteral("OPER1")), atQuestion, DayRun(asked), nse,
                               kLockedDay);
            QVERIFY2(told.isEmpty(), "not refused");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), told);
        }
    }
};

KOVRA_TEST(DayLockTest)
#include "DayLockTest.moc"
