#include "MasterSaves.h"
#include "SameDayRace.h"
#include "TestDb.h"
#include "TestMain.h"

#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Dialect.h"
#include "masters/HolidayCalendar.h"
#include "db/Database.h"
#include "schema/AuditTables.h"

#include <QHash>
#include <QScopeGuard>
#include <QTest>

#include <chrono>
#include <future>

using namespace kovra;
using namespace kovra::e2e;

namespace mastersaveracetest {

// Another operator's save of the same row, not yet committed (a child
// process): OP1 makes the save named after the holder's folder inside a
// transaction of its own and keeps it open until let go.
int openSave(const QStringList &args)
{
    const MasterSave *save = masterSave(args.value(3));
    if (!save)
        return 2;
    const QString folder = args.value(4);
    return test::holdOperator(args, [&](db::Database &db) {
        schema::setAuditIdentity(db, QStringLiteral("OP1"), QStringLiteral("desk1"), QStringLiteral("kovra"));
        save->saveFirst(db, QStringLiteral("OP1"), folder);
    });
}

// OP2's save of the row: "posted", or "refused <text>" / "error <text>".
// Each connection works for its operator, as after the login.
QString saveBy(db::Database &db, const MasterSave &save, const QString &folder)
{
    try {
        schema::setAuditIdentity(db, QStringLiteral("OP2"), QStringLiteral("desk2"), QStringLiteral("kovra"));
        save.save(db, QStringLiteral("OP2"), folder);
        return QStringLiteral("posted");
    } catch (const Refusal &r) {
        return QStringLiteral("refused ") + r.text();
    } catch (const std::exception &e) {
        return QStringLiteral("error ") + QString::fromUtf8(e.what());
    }
}

// The same on a connection of its own, as another operator.
QString secondSave(const QStringList &company, const QString &name, const QString &folder)
{
    try {
        auto db = test::TestDb::openFromArgs(company);
        return saveBy(*db, *masterSave(name), folder);
    } catch (const std::exception &e) {
        return QStringLiteral("error ") + QString::fromUtf8(e.what());
    }
}

// Two holidays whose holds fell on one row of the masters' holds as they
// were: 4,096 rows, a key held on the one of its hash's lowest 12 bits.
std::pair<QDate, QDate> daysOfOneOldRow(const db::Database &db)
{
    QHash<qint64, QDate> seen;
    for (QDate d(2026, 1, 1);; d = d.addDays(1)) {
        const qint64 row = db::holdKeyOf(MasterHoldName(db, QStringLiteral("HOLIDAY"), {d})) & 4095;
        if (seen.contains(row))
            return {seen.value(row), d};
        seen.insert(row, d);
    }
}

// The holiday `day` saved by `user` on its own connection, as a line.
QString saveDay(db::Database &db, const QDate &day, const QString &user)
{
    try {
        schema::setAuditIdentity(db, user, QStringLiteral("desk"), QStringLiteral("kovra"));
        masters::saveHoliday(db, day, QStringLiteral("HOLIDAY"), QStringLiteral("NSE"), {QStringLiteral("NSE")});
        return QStringLiteral("posted");
    } catch (const Refusal &r) {
        return QStringLiteral("refused ") + r.text();
    }
}

// An operator of a race of two days (the extra arguments), the even ones
// saving the first, the odd ones the second, as OP<number>.
int dayOperator(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    const int number = args.last().toInt();
    const QDate day = QDate::fromString(args.value(args.size() - 3 + number % 2), Qt::ISODate);
    return test::raceOperator(args, [&] {
        const QString told = saveDay(*db, day, QStringLiteral("OP%1").arg(number));
        if (told != QLatin1String("posted"))
            throw Refusal(told.mid(8));
    });
}

// Another operator's save of the holiday the extra argument names, kept open.
int openDaySave(const QStringList &args)
{
    const QDate day = QDate::fromString(args.value(3), Qt::ISODate);
    return test::holdOperator(args, [&](db::Database &db) {
        schema::setAuditIdentity(db, QStringLiteral("OP1"), QStringLiteral("desk1"), QStringLiteral("kovra"));
        masters::saveHoliday(db, day, QStringLiteral("HOLIDAY"), QStringLiteral("NSE"), {QStringLiteral("NSE")});
    });
}

// The new keys each operator of a race of commits holds.
constexpr int kRaceKeys = 500;

// An operator holding keys none held before in one transaction, committed
// at the start line with the others' (OP<number>).
int newKeysOperator(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    const int number = args.last().toInt();
    db::Transaction tx(*db);
    for (int i = 0; i < kRaceKeys; ++i)
        HoldMaster(*db, QStringLiteral("HOLIDAY"), {QDate(2030, 1, 1).addDays(number * kRaceKeys + i)}, QStringLiteral("OP%1").arg(number));
    return test::raceOperator(args, [&] { tx.commit(); });
}

// The masters' holds filled to their bound by the owner: `rows` keys held
// at 09:30 of the day before.
void fillHolds(db::Database &db, qint64 rows)
{
    db.exec(QStringLiteral("INSERT INTO {MASTER_HOLDS} (HOLD_KEY, LAST_KEY, LAST_USER, LAST_AT) "
                           "SELECT k, k, 'OP8', CAST('2025-06-15 09:30:00' AS TIMESTAMP) FROM generate_series(1, ?) k"),
            {rows});
}

// The rows of the masters' holds the server says its sessions have read so far.
qint64 holdRowsRead(db::Database &db)
{
    return db.scalar(QStringLiteral("SELECT seq_tup_read + COALESCE(idx_tup_fetch, 0) FROM pg_stat_user_tables WHERE relid = to_regclass(?)"),
                     {db.table(QStringLiteral("MASTER_HOLDS"))})
        .toLongLong();
}

} // namespace mastersaveracetest

KOVRA_CHILD(openMasterSave, mastersaveracetest::openSave)
KOVRA_CHILD(newKeysOperator, mastersaveracetest::newKeysOperator)
KOVRA_CHILD(dayOperator, mastersaveracetest::dayOperator)
KOVRA_CHILD(openDaySave, mastersaveracetest::openDaySave)

// An operator saving a master row while another operator's save of the same
// row is still open fares as after that save: the second save waits for the
// first and then finds the row (it found none, and both were written, or the
// server refused the second with its duplicate key error). Where the save
// refuses a row already there, the second is refused with the save's own
// text, naming the first where the row keeps who saved it.
class MasterSaveRaceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSaveBesideAnotherOperatorsOpenSaveSavesOnce_data()
    {
        QTest::addColumn<QString>("name");
        for (const MasterSave &s : masterSaves())
            QTest::newRow(s.name) << QString::fromLatin1(s.name);
    }
    void aSaveBesideAnotherOperatorsOpenSaveSavesOnce()
    {
        QFETCH(QString, name);
        const MasterSave &save = *masterSave(name);
        QStringList after;
        QString toldAfter;
        {
            test::TestDb t;
            save.prepare(t.db(), t.folder());
            schema::setAuditIdentity(t.db(), QStringLiteral("OP1"), QStringLiteral("desk1"), QStringLiteral("kovra"));
            save.saveFirst(t.db(), QStringLiteral("OP1"), t.folder());
            toldAfter = mastersaveracetest::saveBy(t.db(), save, t.folder());
            after = savedRows(t.db(), save);
        }
        test::TestDb t;
        save.prepare(t.db(), t.folder());
        test::HoldingOperator first(t, QStringLiteral("openMasterSave"), {name, t.folder()});
        QVERIFY2(first.holds(), qPrintable(first.output()));
        // The second save is given time to pass the first's open save, as
        // it did before it waited for it; then the first commits.
        auto second = std::async(std::launch::async, mastersaveracetest::secondSave, t.childArgs(), name, t.folder());
        second.wait_for(std::chrono::milliseconds(500));
        QVERIFY2(first.ended(), qPrintable(first.output()));
        const QString told = second.get();
        if (save.refused.isEmpty()) {
            QCOMPARE(told, QStringLiteral("posted"));
            QCOMPARE(told, toldAfter);
        } else {
            QVERIFY2(told.startsWith(QStringLiteral("refused ") + QString(save.refused).replace(QLatin1String("%1"), QLatin1String("OP1"))),
                     qPrintable(told));
            // 12 saves refused in their own words and named nobody, and 11
            // of them then "(saved by another operator meanwhile)", their
            // tables keeping no saver: each names who saved the row, where
            // its table keeps it or as the hold of its key keeps who held it
            // last, as the save after the other's says too.
            // (A save refused before its transaction, by its own look, does
            // not hold the key, and names nobody after the other's.)
            if (toldAfter.contains(QLatin1String("(saved by ")))
                QCOMPARE(told, toldAfter);
            else
                QVERIFY2(told.startsWith(toldAfter + QStringLiteral(" (saved by OP1 on ")), qPrintable(told));
            QVERIFY2(told.contains(QLatin1String("(saved by OP1 on ")), qPrintable(told));
        }
        QCOMPARE(savedRows(t.db(), save), after);
    }

    // Two keys whose holds shared a row of the masters' holds: the row
    // remembered the last key held on it, so a save refused for what the
    // first key's saver left named nobody once the other key's save came
    // between (the third of three saves in turn, 5 of 5 times; 12 of 30
    // refusals when 8 operators saved both at once); and on the server a
    // save of the one waited for an open save of the other, refused after
    // 30 s for its hold. Now each key's hold keeps its own saver and waits
    // for no other key's.
    void twoKeysOfOneOldHoldRowKeepTheirSaversInTurn()
    {
        test::TestDb t;
        const auto [first, second] = mastersaveracetest::daysOfOneOldRow(t.db());
        const QString refused = QStringLiteral("refused Update not allowed ! Delete First to change! (saved by OP1 on 16-06-2025 at 10:30:00)");
        QCOMPARE(mastersaveracetest::saveDay(t.db(), first, QStringLiteral("OP1")), QStringLiteral("posted"));
        QCOMPARE(mastersaveracetest::saveDay(t.db(), second, QStringLiteral("OP2")), QStringLiteral("posted"));
        QCOMPARE(mastersaveracetest::saveDay(t.db(), first, QStringLiteral("OP3")), refused);
        QCOMPARE(mastersaveracetest::saveDay(t.db(), second, QStringLiteral("OP3")), QString(refused).replace(QLatin1String("OP1"), QLatin1String("OP2")));
    }

    void twoKeysOfOneOldHoldRowSavedAtOnceNameTheirSavers()
    {
        test::TestDb t;
        const auto [first, second] = mastersaveracetest::daysOfOneOldRow(t.db());
        const test::RaceOutcome race = test::raceOperators(t, QStringLiteral("dayOperator"),
                                                           {first.toString(Qt::ISODate), second.toString(Qt::ISODate)}, 8);
        QVERIFY2(race.failures.isEmpty(), qPrintable(race.failures.join(QLatin1Char('\n'))));
        for (int parity = 0; parity < 2; ++parity) {
            QStringList lines;
            int poster = -1;
            for (int i = parity; i < race.lines.size(); i += 2) {
                lines << race.lines[i];
                if (race.lines[i] == QLatin1String("posted"))
                    poster = i;
            }
            QVERIFY2(lines.count(QStringLiteral("posted")) == 1, qPrintable(race.lines.join(QLatin1Char('\n'))));
            const QString named = QStringLiteral("refused Update not allowed ! Delete First to change! (saved by OP%1 on 16-06-2025 at 10:30:00)")
                                      .arg(poster);
            for (const QString &line : std::as_const(lines))
                QVERIFY2(line == QLatin1String("posted") || line == named, qPrintable(race.lines.join(QLatin1Char('\n'))));
        }
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {HOLIDAY}")).toInt(), 2);
    }

    void aSaveWaitsForNoOtherKeysOpenSave()
    {
        if (!test::TestDb::onPostgres())
            QSKIP("a company file's transaction holds the whole file: every save waits for an open one");
        test::TestDb t;
        const auto [first, second] = mastersaveracetest::daysOfOneOldRow(t.db());
        // (a save that waits gives up soon, as held by the other)
        db::setLockWait(2000);
        const auto restore = qScopeGuard([] { db::setLockWait(30000); });
        test::HoldingOperator open(t, QStringLiteral("openDaySave"), {first.toString(Qt::ISODate)});
        QVERIFY2(open.holds(), qPrintable(open.output()));
        const auto other = t.openAnother();
        QCOMPARE(mastersaveracetest::saveDay(*other, second, QStringLiteral("OP2")), QStringLiteral("posted"));
        // the same key's save still waits for it, and names it
        QVERIFY2(mastersaveracetest::saveDay(*other, first, QStringLiteral("OP2")).startsWith(QStringLiteral("refused The record being saved is still held by ")),
                 "the same key's save did not wait");
        QVERIFY2(open.ended(), qPrintable(open.output()));
    }

    // The bound of the masters' holds counted the table twice for each new
    // key: a commit of 20,000 new keys took 4.5 s, the rows of the keys held
    // longest ago locked meanwhile, and a save of such a master waited and
    // was refused naming the role that committed. The rows past the bound
    // go in one statement as the commit ends, reading the bound's rows and
    // those that go: a commit of 50,000 new keys through the owner's routine
    // beside an open save of the key held longest ago waits for none,
    // passes that key's row by, and reads no more than a few times the rows
    // it keeps and removes; the save then commits as it would alone.
    void aCommitOfManyNewKeysLeavesAnOldKeysSaveAlone()
    {
        if (!test::TestDb::onPostgres())
            QSKIP("a company file's transaction holds the whole file: a save waits for the commit by design (MasterHoldTest keeps its bound)");
        test::TestDb t;
        auto op = t.openAsMember(test::TestDb::Member::Operator);
        if (!op)
            QSKIP("an operator's role needs a test role that may make roles (scripts/with-postgres)");
        // the key held longest ago: a holiday saved (and then removed) at 09:00
        const QDate old(2026, 3, 2);
        db::Clock::setFixed(QDateTime(QDate(2025, 6, 15), QTime(9, 0, 0)));
        const auto restore = qScopeGuard([] { db::Clock::setFixed(QDateTime(QDate(2025, 6, 16), QTime(10, 30, 0))); });
        QCOMPARE(mastersaveracetest::saveDay(t.db(), old, QStringLiteral("OP9")), QStringLiteral("posted"));
        db::Clock::setFixed(QDateTime(QDate(2025, 6, 16), QTime(10, 30, 0)));
        t->exec(QStringLiteral("DELETE FROM {HOLIDAY}"));
        mastersaveracetest::fillHolds(t.db(), db::kMasterHoldRows - 1);
        test::HoldingOperator open(t, QStringLiteral("openDaySave"), {old.toString(Qt::ISODate)});
        QVERIFY2(open.holds(), qPrintable(open.output()));

        const QString flush = QStringLiteral("SELECT pg_stat_force_next_flush()");
        t->exec(flush);
        op->exec(flush);
        const qint64 before = mastersaveracetest::holdRowsRead(t.db());
        constexpr qint64 added = 50000;
        op->begin();
        op->exec(QStringLiteral("SELECT count(*) FROM generate_series(1, ?) k, LATERAL %1.kovra_hold_master(k + 1000000) h").arg(t->schemaOf(t.owner())),
                 {added});
        op->commit();
        op->exec(flush);
        const qint64 read = mastersaveracetest::holdRowsRead(t.db()) - before;
        QVERIFY2(read < 20 * (added + db::kMasterHoldRows), qPrintable(QStringLiteral("%1 rows of the holds read").arg(read)));
        QVERIFY2(open.ended(), qPrintable(open.output()));
        // the bound's rows and the open save's, which stays with its saver
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {MASTER_HOLDS}")).toLongLong(), db::kMasterHoldRows + 1);
        QCOMPARE(t->scalar(QStringLiteral("SELECT LAST_USER FROM {MASTER_HOLDS} WHERE HOLD_KEY = ?"),
                           {db::holdKeyOf(MasterHoldName(t.db(), QStringLiteral("HOLIDAY"), {old}))})
                     .toString(),
                 QStringLiteral("OP1"));
    }

    // Commits of new keys at once each counted the table and removed what
    // the count left over the bound: once a session had held every row and
    // let go, two at once removed too many, and one failed at its COMMIT
    // ("LIMIT must not be negative"). Eight operators commit new keys at
    // once on holds at their bound: every commit stands, none removes a row
    // another's bound keeps, and the next commit brings the holds back to
    // their bound.
    void commitsOfNewKeysAtOnceAllStand()
    {
        if (!test::TestDb::onPostgres())
            QSKIP("a company file's commits take turns: each trims alone (MasterHoldTest)");
        test::TestDb t;
        mastersaveracetest::fillHolds(t.db(), db::kMasterHoldRows);
        const test::RaceOutcome race = test::raceOperators(t, QStringLiteral("newKeysOperator"), {}, 8);
        QVERIFY2(race.failures.isEmpty(), qPrintable(race.failures.join(QLatin1Char('\n'))));
        QCOMPARE(race.posted(), 8);
        const auto rows = [&] { return t->scalar(QStringLiteral("SELECT COUNT(*) FROM {MASTER_HOLDS}")).toLongLong(); };
        QVERIFY2(rows() >= db::kMasterHoldRows, qPrintable(QString::number(rows())));
        // (every key of the race is newer than those of the fill)
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {MASTER_HOLDS} WHERE LAST_USER <> 'OP8'")).toLongLong(),
                 std::min<qint64>(rows(), 8 * mastersaveracetest::kRaceKeys));
        db::Transaction tx(t.db());
        HoldMaster(t.db(), QStringLiteral("HOLIDAY"), {QDate(2029, 1, 1)}, QStringLiteral("OP9")); // a key none of the race held
        tx.commit();
        QCOMPARE(rows(), db::kMasterHoldRows);
    }
};

KOVRA_TEST(MasterSaveRaceTest)

#include "MasterSaveRaceTest.moc"
