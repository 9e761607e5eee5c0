/*
 * Runs the trade deletion, the reverse code mappings and the deal number update against a
 * TradesDay database built anew in each test function call. Deletion and deal update work in two
 * steps: a plan function checks the request and throws a refusal or returns a plan, and an apply
 * function carries the plan out. The tests therefore arrange rows first, then plan, apply and read
 * the tables back. Refusals are compared as exact text, and where a refusal must change nothing, a
 * snapshot taken just before the call is compared with one taken after it.
 */
#include "TestMain.h"
#include "TradesFixture.h"

#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "trades/DealUpdate.h"
#include "trades/ReverseCodes.h"
#include "trades/TradeDeletion.h"

using namespace kovra;
using namespace kovra::test;
using namespace kovra::trades;

namespace tradetoolstest {

} // namespace tradetoolstest
using namespace tradetoolstest;

// Qt Test runs the private slots as test functions. A slot named with the suffix _data fills the
// table for the slot of the same name without it, which then runs once per row; the QFETCH names
// and types must match the addColumn calls.
class TradeToolsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The deletion takes the day's trades of the exchange (or one user's) and
    // the day's legs of that exchange only; position rows and rows without a
    // status stay. It used to drop every exchange's legs on and after the
    // clearing start date.
    void deletionScope_data()
    {
        QTest::addColumn<QString>("userId");
        // The two counts are taken differently. tradesLeft leaves out the BSE trade, so the check
        // adds 1; legsLeft includes the BSE leg, so the NSE check subtracts 1. For the whole day,
        // 7 trades less 2 deleted are 5, which is 4 + 1, and 3 legs less 2 are 1, the BSE one.
        QTest::addColumn<int>("tradesLeft");
        QTest::addColumn<int>("legsLeft");
        QTest::addColumn<QString>("done");
        QTest::newRow("whole day") << "" << 4 << 1 << "Transaction Successfully Deleted: 2 trades, 2 imported legs";
        QTest::newRow("one user id") << "302" << 5 << 2 << "Transaction Successfully Deleted: 1 trades, 1 imported legs";
    }
    void deletionScope()
    {
        QFETCH(QString, userId);
        QFETCH(int, tradesLeft);
        QFETCH(int, legsLeft);
        QFETCH(QString, done);
        TradesDay d;
        // The clearing start lies five days before the trade date, so the BSE leg added below
        // falls after it. A deletion that went by this date instead of by exchange would take that
        // leg too and fail the last count.
        d.db().exec(QStringLiteral("UPDATE {CUPARA} SET CLEARING_STARTDATE = ? WHERE EXCHANGE = 'NSE'"), {TradesDay::kDate.addDays(-5)});
        TradesDay::Trade t;
        d.trade(t);
        t.tradeNo = 1002, t.userId = QStringLiteral("302");
        d.trade(t);
        // These rows keep user 302 and NSE from the trade before, so they match the request in
        // both table rows and only their status can save them.
        for (const char *status : {"BF", "CF", "CL"})
            t.status = QString::fromLatin1(status), d.trade(t);
        t.status.clear();
        d.trade(t); // no status: the status test keeps it
        // With an ordinary status and user 302 again, this trade is kept by its exchange alone.
        t.status = QStringLiteral("11"), t.exchange = QStringLiteral("BSE");
        d.trade(t);
        t.exchange = QStringLiteral("NSE");
        d.leg(t);
        t.userId = QStringLiteral("301");
        d.leg(t);
        t.exchange = QStringLiteral("BSE");
        d.leg(t);
        // An empty user id in the request means all users of the exchange; "302" narrows both the
        // trades and the legs to that user.
        DeletionRequest r{DateText::format(TradesDay::kDate), QStringLiteral("NSE"), userId, false, QStringLiteral("ADMIN")};
        const DeletionPlan p = planDeletion(d.db(), r);
        QVERIFY(deletionQuestion(p).startsWith(QStringLiteral("Are You Sure to Delete Transactions for : 15-12-2026")));
        // The deletion runs inside this comparison, so the counts below have to come after it.
        QCOMPARE(deletionDone(applyDeletion(d.db(), p)), done);
        // BF, CF, CL and the status-less row stay; the BSE trade too.
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), tradesLeft + 1);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE IMP_EXCHANGE = 'NSE'")), legsLeft - 1);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE IMP_EXCHANGE = 'BSE'")), 1);
    }

    // Refusals of the deletion. Posted custodial trades used to be deleted,
    // and a day without a matching row said "deleted".
    void deletionRefusals_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("no date") << "nodate" << "Trade Date is Missing!";
        // The messages are compared to the last character, trailing space included. The posting
        // message ends in a space, after which the bill run is added in brackets when one is
        // known.
        QTest::newRow("locked") << "locked" << "Data is Locked for this date! Contact ADMIN to Release Lock ";
        QTest::newRow("posted trade of another user") << "posted" << "Transactions are Posted! Posting must be Cancelled to delete! ";
        QTest::newRow("posted custodial trade") << "custodial" << "Transactions are Posted! Posting must be Cancelled to delete! ";
        // the bill run that posted them named (it named nobody)
        QTest::newRow("posted by a bill run") << "billed"
                                              << "Transactions are Posted! Posting must be Cancelled to delete! (NSE 15-12-2026 was last "
                                                 "billed by ANITA on 15-12-2026 at 10:00:00)";
        QTest::newRow("nothing to delete") << "nothing" << "No Transactions found to delete for : 15-12-2026 (NSE, User Id 999)";
    }
    void deletionRefusals()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        TradesDay d;
        TradesDay::Trade t;
        d.trade(t);
        // The request asks for user 301 only, while the posted trades added below for "posted" and
        // "billed" belong to 999. The refusal shows that posting is tested for the whole exchange
        // and day, not just for the rows to be deleted.
        DeletionRequest r{DateText::format(TradesDay::kDate), QStringLiteral("NSE"), QStringLiteral("301"), false, QStringLiteral("ADMIN")};
        if (what == QLatin1String("nodate"))
            r.dateText.clear();
        else if (what == QLatin1String("locked"))
            d.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NSE'"), {TradesDay::kDate});
        else if (what == QLatin1String("posted"))
            t.userId = QStringLiteral("999"), t.posted = QStringLiteral("Y"), d.trade(t);
        else if (what == QLatin1String("custodial"))
            t.table = QStringLiteral("CUCTRNMAST"), t.posted = QStringLiteral("Y"), d.trade(t), r.custodial = true;
        else if (what == QLatin1String("billed")) {
            t.userId = QStringLiteral("999"), t.posted = QStringLiteral("Y"), d.trade(t);
            // The run is recorded for "anita" and committed before the snapshot is taken, so it
            // belongs to the state that must stay the same. The message shows the name in
            // capitals.
            db::Transaction bills(d.db());
            LockDay(d.db(), DayRun::Bills, QStringLiteral("NSE"), TradesDay::kDate, QStringLiteral("anita"));
            bills.commit();
        }
        else
            r.userId = QStringLiteral("999");
        // Taken after the case has been set up, so a difference can only come from planDeletion.
        const QStringList before = d.snapshot();
        QCOMPARE(refusalOf([&] { planDeletion(d.db(), r); }), message);
        QCOMPARE(d.snapshot(), before);
    }

    // A day posted or locked between the question and the delete keeps its
    // trades: the deletion's transaction checks again (it deleted them).
    void deletionChecksTheDayAgain_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("message");
        QTest::newRow("billed meanwhile") << "posted" << "Transactions are Posted! Posting must be Cancelled to delete! ";
        QTest::newRow("locked meanwhile") << "locked" << "Data is Locked for this date! Contact ADMIN to Release Lock ";
    }
    void deletionChecksTheDayAgain()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, message);
        TradesDay d;
        TradesDay::Trade t;
        d.trade(t);
        d.leg(t);
        const DeletionRequest r{DateText::format(TradesDay::kDate), QStringLiteral("NSE"), QString(), false, QStringLiteral("ADMIN")};
        // The plan is made while the day is still open, so it succeeds; the change that follows
        // makes it out of date before it is applied.
        const DeletionPlan p = planDeletion(d.db(), r);
        if (meanwhile == QLatin1String("posted"))
            d.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET POSTINGFLAG = 'Y'"));
        else
            d.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NSE'"), {TradesDay::kDate});
        const QStringList before = d.snapshot();
        QCOMPARE(refusalOf([&] { applyDeletion(d.db(), p); }), message);
        QCOMPARE(d.snapshot(), before);
        // The refusal is thrown inside the deletion's transaction, which must be closed on the way
        // out; one left open would also swallow the work of later callers.
        QCOMPARE(d.db().transactionDepth(), 0);
    }

    // Trades and their legs go together or not at all: a statement that fails partway must leave
    // the snapshot as it was.
    void deletionFailureLeavesNothing()
    {
        TradesDay d;
        TradesDay::Trade t;
        d.trade(t);
        d.leg(t);
        const DeletionRequest r{DateText::format(TradesDay::kDate), QStringLiteral("NSE"), QString(), false, QStringLiteral("ADMIN")};
        // Planning is part of the repeated work, so each call starts from the rows then present.
        // The result must exceed 1, since a deletion of trades and legs takes several statements.
        // Both tables are empty afterwards, which shows that the work also went through in the
        // end.
        QVERIFY(failEveryStatement(d.db(), [&] { applyDeletion(d.db(), planDeletion(d.db(), r)); }, [&] { return d.snapshot(); }) > 1);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 0);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS}")), 0);
    }

    // One mapping per kind, value and exchange; the same code on another
    // exchange is a mapping of its own. Deleting nothing says so (it used to
    // say " Code  Deleted" whatever happened).
    void reverseCodeMaster()
    {
        TradesDay d;
        db::Database &db = d.db();
        QCOMPARE(saveReverseCode(db, MappingKind::Code, QStringLiteral("A1"), QStringLiteral("R1"), QStringLiteral("NSE")),
                 MappingSaved::Inserted);
        QCOMPARE(saveReverseCode(db, MappingKind::Code, QStringLiteral("A1"), QStringLiteral("R2"), QStringLiteral("NSE")),
                 MappingSaved::Updated);
        QCOMPARE(saveReverseCode(db, MappingKind::Code, QStringLiteral("A1"), QStringLiteral("R1"), QStringLiteral("BSE")),
                 MappingSaved::Inserted);
        QCOMPARE(saveReverseCode(db, MappingKind::UserId, QStringLiteral("A1"), QStringLiteral("R3"), QStringLiteral("NSE")),
                 MappingSaved::Inserted);
        // Four saves give three rows, because the second one replaced R1 with R2 for the same
        // kind, value and exchange.
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUREVERSE_CODE}")), 3);
        // value_or turns a mapping that is not found into an empty string, so the comparison fails
        // instead of reading an empty optional.
        QCOMPARE(reverseOf(db, MappingKind::Code, QStringLiteral("A1"), QStringLiteral("NSE")).value_or(QString()), QStringLiteral("R2"));
        QVERIFY(reverseCodeExists(db, QStringLiteral("A1"), QStringLiteral("BSE")));
        QVERIFY(!reverseCodeExists(db, QStringLiteral("A1"), QStringLiteral("MCX")));
        QCOMPARE(refusalOf([&] { saveReverseCode(db, MappingKind::Code, QString(), QStringLiteral("R1"), QStringLiteral("NSE")); }),
                 QStringLiteral("Please Enter All Details "));
        QCOMPARE(refusalOf([&] {
                     // Eleven characters, one more than the limit.
                     saveReverseCode(db, MappingKind::Code, QStringLiteral("ABCDEFGHIJK"), QStringLiteral("R1"), QStringLiteral("NSE"));
                 }),
                 QStringLiteral("Client Code can be at most 10 characters!"));
        QCOMPARE(deleteReverseCode(db, MappingKind::Code, QStringLiteral("A1"), QStringLiteral("NSE")), 1);
        QCOMPARE(deleteReverseCode(db, MappingKind::Code, QStringLiteral("A1"), QStringLiteral("NSE")), 0);
        // Only the UserId mapping of A1 is left on NSE; the Code mapping on BSE still exists but
        // is not listed here.
        QCOMPARE(reverseMappings(db, QStringLiteral("NSE")).size(), 1);
    }

    // A deal number marks the client's trades on every exchange (the BSE
    // trade, 1004, was left out); unmarked ones unless "Replace All".
    void dealUpdate_data()
    {
        QTest::addColumn<bool>("replaceAll");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("remarks");
        // The remarks are listed in trade number order, 1001 to 1004. Here 1001 and 1004 have no
        // remark and take D2, while D1 and PS03 stay.
        QTest::newRow("unmarked only") << false << "" << "D2 D1 PS03 D2";
        QTest::newRow("replace all") << true << "" << "D2 D2 D2 D2";
        QTest::newRow("a sale by its signed quantity") << true << "-1000" << "D1 D1 D2 D2";
    }
    void dealUpdate()
    {
        QFETCH(bool, replaceAll);
        QFETCH(QString, qty);
        QFETCH(QString, remarks);
        TradesDay d;
        TradesDay::Trade t;
        d.trade(t);
        t.tradeNo = 1002, t.remark = QStringLiteral("D1");
        d.trade(t);
        // The lots stay at -1 for trade 1004 as well, so the quantity -1000 picks both 1003 and
        // 1004 and passes over the purchases 1001 and 1002.
        t.tradeNo = 1003, t.remark = QStringLiteral("PS03"), t.lots = -1;
        d.trade(t);
        t.tradeNo = 1004, t.remark.clear(), t.exchange = QStringLiteral("BSE");
        d.trade(t);
        // Trade 1001 is not picked by this quantity and would stay without a remark; D1 makes it
        // visible in the joined text that it was left alone.
        if (qty == QLatin1String("-1000"))
            d.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET REMARK = 'D1' WHERE TRADENO = 1001"));
        DealRequest r;
        r.dateText = DateText::format(TradesDay::kDate);
        r.exchange = QStringLiteral("NSE");
        r.client = QStringLiteral("C001");
        r.symbol = QStringLiteral("USDINR");
        r.qtyText = qty;
        r.dealNo = QStringLiteral("D2");
        r.replaceAll = replaceAll;
        r.loginUser = QStringLiteral("ADMIN");
        applyDealUpdate(d.db(), planDealUpdate(d.db(), r));
        QStringList got;
        auto q = d.db().query(QStringLiteral("SELECT REMARK FROM {CUTRNMAST} ORDER BY TRADENO"));
        // A NULL remark is shown as "~" to tell it from an empty one.
        while (q.next())
            got << (q.isNull(0) ? QStringLiteral("~") : q.text(0));
        QCOMPARE(got.join(QLatin1Char(' ')), remarks);
        // Seven characters, one over the limit. From here on the request is only planned, so the
        // remarks no longer change.
        r.dealNo = QStringLiteral("1234567");
        QCOMPARE(refusalOf([&] { planDealUpdate(d.db(), r); }), QStringLiteral("Deal No can be at most 6 characters!"));
        // Chosen from the BSE lists, the deal is refused by the lock of the client's NSE trades.
        r.dealNo = QStringLiteral("D3");
        r.exchange = QStringLiteral("BSE");
        // An empty text means that nothing was refused. With the same request accepted here, the
        // refusal below can only come from the NSE lock set in between.
        QCOMPARE(refusalOf([&] { planDealUpdate(d.db(), r); }), QString());
        d.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NSE'"), {TradesDay::kDate});
        QCOMPARE(refusalOf([&] { planDealUpdate(d.db(), r); }), DataLockedMessage);
        // Three NSE trades of one symbol and expiry give one entry in each list, and the lists are
        // still filled although the date is now locked.
        QCOMPARE(dealSymbols(d.db(), QStringLiteral("NSE"), TradesDay::kDate), QStringList{QStringLiteral("USDINR")});
        QCOMPARE(dealExpiries(d.db(), QStringLiteral("NSE"), TradesDay::kDate, QStringLiteral("USDINR")),
                 QStringList{QStringLiteral("29-12-2026")});
    }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in a .cpp file; it
// has to come after the class.
KOVRA_TEST(TradeToolsTest)
#include "TradeToolsTest.moc"
