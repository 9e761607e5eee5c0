/*
 * Checks which dates are closed to an operator: an exchange's lock date and the user's unlock days
 * give a limit, judged by one function for trades and another for vouchers, and a third function
 * decides who may edit opening balances. The data-driven cases fill a new TestDb through
 * lockedCompany and compare one answer per row, with dates on both sides of the limit. The other
 * cases cover refusals, an absent lock date and the matching of names.
 */
#include "CommonFixture.h"
#include "TestMain.h"

#include "core/Refusal.h"

#include "common/DataLocks.h"
#include "common/ShowError.h"

#include <QTest>

using namespace kovra;
using namespace kovra::test;

namespace {

// Lock date 31-03-2024 on MCX, NSE, NCDEX and BSE; none on USE. User RAVI: 5 MCX
// days, 2 NSE days (NCDEXUNLOCKDAYS), 5 voucher days; user ASHA: none set.
void lockedCompany(TestDb &t)
{
    prepareCommon(t);
    // BSE, SGX and NMCE get the same lock date as MCX, so their trades staying open shows a rule
    // of the exchange and not an absent date.
    for (const char *e : {"MCX", "NSE", "NCDEX", "BSE", "SGX", "NMCE"})
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, DATABLOCKDATE) VALUES (?, ?)"),
                {QString::fromLatin1(e), QDate(2024, 3, 31)});
    addExchange(t, QStringLiteral("USE"));
    t->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, MCXUNLOCKDAYS, NCDEXUNLOCKDAYS, UNLOCKVOU) VALUES "
                           "('RAVI', 5, 2, 5), ('ASHA', NULL, NULL, NULL)"));
}

} // namespace

class DataLocksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tradeLock_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("locked");
        // Trades are locked up to and including the lock date less the user's days: 31 March less
        // 5 is 26 March, so the 26th is locked and the 27th is open. The lower-case user in the
        // second row must still find RAVI.
        QTest::newRow("MCX limit day is locked") << "MCX" << "RAVI" << QDate(2024, 3, 26) << true;
        QTest::newRow("MCX day after the limit") << "MCX" << "ravi" << QDate(2024, 3, 27) << false;
        QTest::newRow("NSE takes the NCDEX days") << "NSE" << "RAVI" << QDate(2024, 3, 29) << true;
        QTest::newRow("NSE after its limit") << "NSE" << "RAVI" << QDate(2024, 3, 30) << false;
        // NCDEX was refused as an exchange without a lock rule: its import could not run
        QTest::newRow("NCDEX takes its own days") << "NCDEX" << "RAVI" << QDate(2024, 3, 29) << true;
        QTest::newRow("NCDEX after its limit") << "NCDEX" << "RAVI" << QDate(2024, 3, 30) << false;
        // Days that are NULL count as zero, which puts the limit on the lock date itself.
        QTest::newRow("empty days are none") << "MCX" << "ASHA" << QDate(2024, 3, 31) << true;
        QTest::newRow("empty days, next day") << "MCX" << "ASHA" << QDate(2024, 4, 1) << false;
        QTest::newRow("BSE never") << "BSE" << "ASHA" << QDate(2020, 1, 1) << false;
        QTest::newRow("SGX never") << "SGX" << "ASHA" << QDate(2020, 1, 1) << false;
        QTest::newRow("NMCE never") << "NMCE" << "ASHA" << QDate(2020, 1, 1) << false;
        QTest::newRow("USE never") << "USE" << "ASHA" << QDate(2020, 1, 1) << false;
    }
    void tradeLock()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, user);
        QFETCH(QDate, date);
        QFETCH(bool, locked);
        TestDb t;
        lockedCompany(t);
        QCOMPARE(IsTradeLocked(t.db(), date, user, exchange), locked);
    }

    void tradeLockRefusesWhatItCannotJudge()
    {
        TestDb t;
        lockedCompany(t);
        // an exchange without a lock rule, a code in the wrong case, an unknown user
        for (const char *e : {"XYZ", "mcx", ""}) {
            try {
                IsTradeLocked(t.db(), QDate(2024, 3, 1), QStringLiteral("RAVI"), QString::fromLatin1(e));
                QFAIL("an exchange without a lock rule was judged");
            } catch (const Refusal &err) {
                // The text is checked as well as the type, since an unknown user raises Refusal
                // too.
                QVERIFY(err.text().contains(QStringLiteral("No data lock rule")));
            }
        }
        QVERIFY_THROWS_EXCEPTION(Refusal, IsTradeLocked(t.db(), QDate(2024, 3, 1), QStringLiteral("NOBODY"), QStringLiteral("MCX")));
        // what the operator reads through the central error handler
        ScopedRecorder rec;
        try {
            IsTradeLocked(t.db(), QDate(2024, 3, 1), QStringLiteral("RAVI"), QStringLiteral("XYZ"));
        } catch (const std::exception &e) {
            ShowError(e);
        }
        QCOMPARE(rec.last(), QStringLiteral("No data lock rule for the exchange \"XYZ\""));
        // without a lock date nothing is locked
        t->exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = NULL WHERE EXCHANGE = 'MCX'"));
        // The year 2000 lies far before RAVI's limit of 26 March 2024, so only the cleared lock
        // date can make this day open.
        QVERIFY(!IsTradeLocked(t.db(), QDate(2000, 1, 1), QStringLiteral("RAVI"), QStringLiteral("MCX")));
    }

    void voucherLock_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("locked");
        // Unlike for trades, the limit day itself is open: 31 March less 5 voucher days is 26
        // March, and the 25th is the last locked day.
        QTest::newRow("limit day is open") << "RAVI" << QDate(2024, 3, 26) << false;
        QTest::newRow("day before the limit") << "Ravi" << QDate(2024, 3, 25) << true;
        QTest::newRow("lock date itself open without days") << "ASHA" << QDate(2024, 3, 31) << false;
        QTest::newRow("before the lock date") << "ASHA" << QDate(2024, 3, 30) << true;
    }
    void voucherLock()
    {
        QFETCH(QString, user);
        QFETCH(QDate, date);
        QFETCH(bool, locked);
        TestDb t;
        lockedCompany(t);
        // Starts as a null date, so the last comparison proves that the call hands back the lock
        // date itself, without the user's days taken off, for open and locked answers alike.
        QDate lockDate;
        QCOMPARE(IsVoucherLocked(t.db(), QStringLiteral("MCX"), date, user, lockDate), locked);
        QCOMPARE(lockDate, QDate(2024, 3, 31));
    }

    void voucherLockWithoutLockDateKeepsThePreviousOne()
    {
        TestDb t;
        lockedCompany(t);
        // No row of lockedCompany holds this date, so the comparison after the call would show it
        // if USE, which has no lock date, cleared or replaced it.
        QDate lockDate(2023, 3, 31);
        QVERIFY(!IsVoucherLocked(t.db(), QStringLiteral("USE"), QDate(2000, 1, 1), QStringLiteral("RAVI"), lockDate));
        QCOMPARE(lockDate, QDate(2023, 3, 31));
        QVERIFY_THROWS_EXCEPTION(Refusal,
                                 IsVoucherLocked(t.db(), QStringLiteral("XYZ"), QDate(2024, 1, 1), QStringLiteral("RAVI"), lockDate));
    }

    void openingBalanceRightsByGroup()
    {
        TestDb t;
        prepareCommon(t);
        // The user is stored in lower case and asked for in upper case: user ids match without
        // regard to case, while the group is matched by its description with case counting. A user
        // without a row for the group has no right.
        t->exec(QStringLiteral("INSERT INTO {OPBALUSERFILE} (USERID, GROUPCODE, GROUPDES) VALUES ('ravi', '10', 'Sundry Debtors')"));
        QVERIFY(CanEditOpBalance(t.db(), QStringLiteral("Sundry Debtors"), QStringLiteral("RAVI")));
        QVERIFY(!CanEditOpBalance(t.db(), QStringLiteral("Sundry Creditors"), QStringLiteral("RAVI")));
        QVERIFY(!CanEditOpBalance(t.db(), QStringLiteral("SUNDRY DEBTORS"), QStringLiteral("RAVI")));
        QVERIFY(!CanEditOpBalance(t.db(), QStringLiteral("Sundry Debtors"), QStringLiteral("ASHA")));
    }
};

KOVRA_TEST(DataLocksTest)
#include "DataLocksTest.moc"
