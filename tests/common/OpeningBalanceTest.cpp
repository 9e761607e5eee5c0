/*
 * Saves opening balances through SaveOpeningBalance and reads the resulting PARTYTRN rows back
 * with SQL. Both tests build their own TestDb with prepareCommon, so no rows carry over between
 * them. The first saves repeatedly for one account and shows that a later call changes the
 * existing row; the second expects a Refusal and an empty table.
 */
#include "CommonFixture.h"
#include "TestMain.h"

#include "core/Refusal.h"

#include "common/OpeningBalance.h"

#include <QTest>

using namespace kovra;
using namespace kovra::test;

class OpeningBalanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void createdThenChangedInPlace()
    {
        TestDb t;
        prepareCommon(t);
        addParty(t, QStringLiteral("A100"), QStringLiteral("Suspense"));
        const QDate yearFrom(2024, 4, 1);
        SaveOpeningBalance(t.db(), QStringLiteral("NSE"), QStringLiteral("A100"), Decimal(-2500), yearFrom);
        // The query runs anew at each call. A ledger row adds two list entries, the formatted text
        // and then CONTROLNO, so a size of 2 means exactly one row.
        auto row = [&] {
            auto q = t->query(QStringLiteral("SELECT WDATE, VALUE_DATE, DEBIT, CREDIT, TRN_TYPE, BILLNO, SEGMENT, CONTROLNO, NARR "
                                             "FROM {PARTYTRN} WHERE PARTY_CD = 'A100' AND EXCHANGE = 'NSE'"));
            QStringList r;
            while (q.next())
                r << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                         .arg(q.date(0).toString(Qt::ISODate), q.date(1).toString(Qt::ISODate), q.decimal(2).toString(),
                              q.decimal(3).toString(), q.text(4), q.text(5), q.text(6), q.text(8))
                  << q.text(7);
            return r;
        };
        const QStringList first = row();
        QCOMPARE(first.size(), 2);
        // The sign picks the column: -2500 becomes debit 2500, and +1000 below becomes credit
        // 1000. The row is dated the day before the given date, so 2024-04-01 gives 2024-03-31.
        QCOMPARE(first[0], QStringLiteral("2024-03-31 2024-03-31 2500 0 O OPN NSE-SX Op.Balance"));
        QVERIFY(!first[1].isEmpty());

        SaveOpeningBalance(t.db(), QStringLiteral("NSE"), QStringLiteral("A100"), Decimal(1000), QDate(2025, 4, 1));
        // Dates and control number stay as first saved, although this call passed 2025-04-01.
        QCOMPARE(row(), (QStringList{QStringLiteral("2024-03-31 2024-03-31 0 1000 O OPN NSE-SX Op.Balance"), first[1]}));
        // A zero balance clears both amounts but keeps the row.
        SaveOpeningBalance(t.db(), QStringLiteral("NSE"), QStringLiteral("A100"), Decimal(0), yearFrom);
        QCOMPARE(row().value(0), QStringLiteral("2024-03-31 2024-03-31 0 0 O OPN NSE-SX Op.Balance"));

        // one row per exchange, each with its own control number
        SaveOpeningBalance(t.db(), QStringLiteral("MCX"), QStringLiteral("A100"), Decimal::fromString(u"12.5"), yearFrom);
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(DISTINCT CONTROLNO) FROM {PARTYTRN} WHERE PARTY_CD = 'A100'")).toInt(), 2);
        QCOMPARE(Decimal::fromVariant(t->scalar(QStringLiteral("SELECT CREDIT FROM {PARTYTRN} WHERE EXCHANGE = 'MCX'"))),
                 Decimal::fromString(u"12.5"));
    }

    void unknownAccountIsRefused()
    {
        TestDb t;
        prepareCommon(t);
        try {
            SaveOpeningBalance(t.db(), QStringLiteral("NSE"), QStringLiteral("NOSUCH"), Decimal(-10), QDate(2024, 4, 1));
            QFAIL("an opening balance was saved for an unknown account");
        } catch (const Refusal &e) {
            QVERIFY(e.text().contains(QStringLiteral("NOSUCH")));
        }
        // Counts the whole table, so a row written under another account would show as well.
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN}")).toInt(), 0);
    }
};

KOVRA_TEST(OpeningBalanceTest)
#include "OpeningBalanceTest.moc"
