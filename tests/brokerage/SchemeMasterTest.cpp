/*
 * Checks how a client's scheme sets are saved, split, proposed, deleted and refused, and what each
 * change leaves in the log. The tests call the brokerage functions directly and compare both
 * tables as lines of text. A set is the group of scheme rows sharing one date range, and ranges of
 * different sets may overlap. The clock is pinned for the whole class, because log times, the
 * proposed start and one refusal text depend on it.
 */
#include "SchemeFixture.h"
#include "TestMain.h"

#include "brokerage/SchemeMaster.h"
#include "core/Refusal.h"
#include "db/Clock.h"

using namespace kovra;
using namespace kovra::test;
using brokerage::Period;

// Scheme sets of a client and their log.
class SchemeMasterTest : public QObject {
    Q_OBJECT

    struct Company : SchemeCompany {
        // One stamp serves all saves and deletions, so the user and machine in the log lines are
        // known beforehand.
        const brokerage::ChangeStamp stamp{QStringLiteral("ADMIN"), QStringLiteral("10.0.0.1")};
        Company() { client(QStringLiteral("C1")); }
        // Gives lines such as "01-01-2000-31-03-2021 OB M", ordered by start date and then scheme,
        // whatever order they were saved in.
        QStringList rows()
        {
            QStringList out;
            auto q = t->query(QStringLiteral("SELECT SCHEME, DATEFR, DATETO, SCHEDULE FROM {SCHEMEMST} ORDER BY DATEFR, SCHEME"));
            while (q.next())
                out << Period{q.date(1), q.date(2)}.text() + QLatin1Char(' ') + q.text(0) + QLatin1Char(' ') + q.text(3);
            return out;
        }
        // Sorted by status and scheme, not by time: ADD lines come before DEL lines even when the
        // deletion was logged earlier.
        QStringList logRows()
        {
            QStringList out;
            auto q = t->query(QStringLiteral("SELECT STATUS, SCHEME, SCHEDULE, USERID, MACHINEIP, CHNGTIME FROM {SCHEMEMST_LOG} "
                                             "ORDER BY STATUS, SCHEME"));
            while (q.next())
                out << QStringList{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5)}.join(QLatin1Char(' '));
            return out;
        }
        // Without a start date the ticked schemes replace set p; with one, they form a new set
        // from that day and p is the set it grows out of.
        void save(const Period &p, std::optional<QDate> start, QMap<QString, QString> ticked)
        {
            brokerage::saveSchemeSet(db(), QStringLiteral("C1"), p, start, ticked, stamp);
        }
    };

private Q_SLOTS:
    void initTestCase() { db::Clock::setFixed(QDateTime(QDate(2025, 6, 16), QTime(10, 30, 5))); }
    void cleanupTestCase() { db::Clock::setFixed(QDateTime()); }

    // Saving the chosen set replaces it; the log holds what was added and
    // what was taken out, never schemes the set never held.
    void saveAndLog()
    {
        Company c;
        const Period first = Period::defaultPeriod();
        QCOMPARE(brokerage::schemeSets(c.db(), QStringLiteral("C1")), QList<Period>{first});
        c.save(first, std::nullopt, {{"TC", "M"}, {"FOTBC", "Q"}});
        QCOMPARE(c.rows(), (QStringList{"01-01-2000-31-12-2050 FOTBC Q", "01-01-2000-31-12-2050 TC M"}));
        QCOMPARE(c.logRows(), (QStringList{"ADD FOTBC Q ADMIN 10.0.0.1 10:30:05", "ADD TC M ADMIN 10.0.0.1 10:30:05"}));
        c.save(first, std::nullopt, {{"TC", "Y"}});
        QCOMPARE(c.rows(), (QStringList{"01-01-2000-31-12-2050 TC Y"}));
        // Two lines from the first save and two from the second, one of them the DEL of FOTBC
        // checked next. Deleting the set, which then holds only TC, brings the count to 5.
        QCOMPARE(c.logRows().size(), 4);
        QVERIFY(c.logRows().contains(QStringLiteral("DEL FOTBC Q ADMIN 10.0.0.1 10:30:05")));
        QCOMPARE(brokerage::scheduleName(brokerage::loadSchemeSet(c.db(), QStringLiteral("C1"), first).value("TC")),
                 QStringLiteral("YEARLY"));

        QCOMPARE(brokerage::deleteSchemeSet(c.db(), QStringLiteral("C1"), first, c.stamp), 1);
        QCOMPARE(c.rows(), QStringList());
        QCOMPARE(c.logRows().size(), 5);
    }

    // A new set closes the schemes it carries over on the day before; the
    // schemes left unticked keep their range, so sets may overlap (the
    // whole set was closed, and TC stopped applying to later trades).
    void newSet()
    {
        Company c;
        const Period first = Period::defaultPeriod();
        c.save(first, std::nullopt, {{"TC", "M"}, {"OB", "M"}});
        // The proposal starts on the pinned day and keeps the end of the chosen set.
        QCOMPARE(brokerage::proposeSchemeSet(c.db(), QStringLiteral("C1"), first), (Period{QDate(2025, 6, 16), QDate(2050, 12, 31)}));
        // OB is carried over, so its old row now ends on 31-03-2021 and a new one starts on
        // 01-04-2021. TC is not ticked and keeps running to 2050, which leaves three rows and
        // three distinct ranges.
        c.save(first, QDate(2021, 4, 1), {{"OB", "M"}});
        QCOMPARE(c.rows(), (QStringList{"01-01-2000-31-03-2021 OB M", "01-01-2000-31-12-2050 TC M", "01-04-2021-31-12-2050 OB M"}));
        const Period latest{QDate(2021, 4, 1), QDate(2050, 12, 31)};
        QCOMPARE(brokerage::schemeSets(c.db(), QStringLiteral("C1")),
                 (QList<Period>{{QDate(2000, 1, 1), QDate(2021, 3, 31)}, first, latest}));
        // Either set that ends last may begin the next one, and the overlapping set saves.
        QCOMPARE(brokerage::proposeSchemeSet(c.db(), QStringLiteral("C1"), first).to, QDate(2050, 12, 31));
        // Replacing the latest set touches only rows with exactly its range. The closed OB row and
        // the overlapping TC row must come through unchanged.
        c.save(latest, std::nullopt, {{"OB", "Q"}, {"FODMC", "M"}});
        QCOMPARE(c.rows(), (QStringList{"01-01-2000-31-03-2021 OB M", "01-01-2000-31-12-2050 TC M", "01-04-2021-31-12-2050 FODMC M",
                                        "01-04-2021-31-12-2050 OB Q"}));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("OB with LOT") << "oblot" << "Both OB and LOT are Selected! Select Any One For Given Client";
        QTest::newRow("new start on the chosen start") << "start" << "Invalid Date Entered!";
        // naming who saved the latest set, from the sets' log (it named nobody)
        QTest::newRow("older set chosen for a new one") << "older"
                                                        << "Latest Date Range Must Be Selected (saved by ADMIN on 16-06-2025 at 10:30:05)";
        QTest::newRow("unknown client") << "client" << "Invalid Client Code!";
    }
    void refused()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        Company c;
        const Period first = Period::defaultPeriod();
        // These two saves leave TC in an older set ending 31-03-2021 and a latest one from
        // 01-04-2021, the starting point for each refusal.
        c.save(first, std::nullopt, {{"TC", "M"}});
        c.save(first, QDate(2021, 4, 1), {{"TC", "M"}});
        const Period older{QDate(2000, 1, 1), QDate(2021, 3, 31)};
        const Period latest{QDate(2021, 4, 1), QDate(2050, 12, 31)};
        const QStringList before = c.rows();
        const int logged = c.logRows().size();
        // The fault picks one save, which must throw. QFAIL is reached only when nothing was
        // thrown, and only a Refusal is caught, so another kind of exception cannot pass as the
        // expected one.
        try {
            if (fault == QLatin1String("oblot"))
                c.save(latest, std::nullopt, {{"OB", "M"}, {"LOT", "M"}});
            // A start equal to the chosen set's own start would have to close that set on
            // 31-03-2021, the day before it begins.
            if (fault == QLatin1String("start"))
                c.save(latest, QDate(2021, 4, 1), {{"TC", "M"}});
            // The older set ends in 2021 while the latest runs to 2050, so it may not begin a new
            // one.
            if (fault == QLatin1String("older"))
                c.save(older, QDate(2022, 4, 1), {{"TC", "M"}});
            if (fault == QLatin1String("client"))
                brokerage::saveSchemeSet(c.db(), QStringLiteral("NOBODY"), latest, std::nullopt, {{"TC", "M"}}, c.stamp);
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
        }
        // A refusal must leave no partial write: the scheme rows are the same, and no log line has
        // been added.
        QCOMPARE(c.rows(), before);
        QCOMPARE(c.logRows().size(), logged);
    }
};

KOVRA_TEST(SchemeMasterTest)
#include "SchemeMasterTest.moc"
