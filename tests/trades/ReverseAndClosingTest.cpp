/*
 * Tests the runs that book counter trades: the transfer of imported legs, the closing of a
 * member's positions and the reversal of commodity trades. Each run has two steps, a plan that
 * checks the day and may refuse, and an apply that writes what was planned, and the tests work on
 * both the result and the gap between the steps. Failing statements, another operator's run
 * between plan and apply, and operators in parallel processes must leave the trades either fully
 * booked or untouched. The helpers at the top turn table rows into sorted text, so that a whole
 * table can be compared in one step.
 */
#include "SameDayRace.h"
#include "TestMain.h"
#include "TradesFixture.h"

#include "tradeimport/ImportRun.h"
#include "trades/PositionClosing.h"
#include "trades/ReverseTrades.h"
#include "trades/TradeDeletion.h"
#include "common/DataLocks.h"

using namespace kovra;
using namespace kovra::test;
using namespace kovra::trades;

namespace reverseclosingtest {

// Imports a trade file of the fixtures; the legs wait for their transfer.
void import(TradesDay &d, const QString &exchange, const QString &file)
{
    // The file comes from the test fixtures, and kDate is 15-12-2026, the day in the names of the
    // files used.
    tradeimport::ImportRequest r;
    r.exchange = exchange;
    r.tradeDate = TradesDay::kDate;
    r.fileType = tradeimport::FileType::FtpFile;
    r.fileName = tradesFixture(file);
    r.proCode = QStringLiteral("PRO01");
    r.brokerCode = QStringLiteral("BRK01");
    r.memberId = QStringLiteral("90871");
    r.loginUser = QStringLiteral("ADMIN");
    tradeimport::ImportRun run(d.db(), {});
    // The callback returns true for whatever outcome it is handed, so the import is not stopped
    // there.
    const auto out = run.run(r, [](const tradeimport::ImportOutcome &) { return true; });
    // A failed check in this helper marks the test as failed but returns from the helper only; the
    // calling test goes on to its next line.
    QVERIFY2(out.ok(), qPrintable(out.message));
    // The legs must still be waiting, or the transfer under test would find nothing to do.
    QVERIFY(!out.transferred);
}

// The request of a plain run by ADMIN. Tests that need another code or operator change brokerCode
// or loginUser on the copy they get.
ReverseRequest reverseRequest(const QString &exchange)
{
    ReverseRequest r;
    r.dateText = DateText::format(TradesDay::kDate);
    r.brokerCode = QStringLiteral("BRK01");
    r.memberId = QStringLiteral("90871");
    r.exchange = exchange;
    r.loginUser = QStringLiteral("ADMIN");
    return r;
}

// The rows of an exchange as "TRADENO CLIENTCODE UNIT", sorted.
QStringList booked(TradesDay &d, const QString &exchange)
{
    // The rows are sorted as text because the query has no order of its own. A trade and its
    // contra trade share the trade number and so end up side by side, as in "1001 C001 5" and
    // "1001 REV01 -5".
    QStringList out;
    auto q = d.db().query(QStringLiteral("SELECT TRADENO, CLIENTCODE, UNIT FROM {CUTRNMAST} WHERE EXCHANGE = ?"), {exchange});
    while (q.next())
        out << QStringLiteral("%1 %2 %3").arg(q.decimal(0).toString(), q.text(1), q.decimal(2).toString());
    out.sort();
    return out;
}

// One commodity trade of MCX on the day.
void commodityTrade(TradesDay &d, int slno, const QString &client, const char *qty, const QString &status = QStringLiteral("11"),
                    const QString &posted = QString(), const QString &reversed = QString())
{
    // slno feeds both keys: 1 gives the serial number 900001 and the trade number 101. The last
    // three values bound are the status, the posting flag and the reversal mark, in that order.
    // Brokerage is set to 12.5 so that a copy carrying it over would be told from one with 0.
    d.db().exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRN_SLNO, TRADENO, TRADE_DATE, EXCHANGE, SYMBOL, SECURITYNAME, CLIENTCODE, "
                               "TRN_QTY, TRADEPRICE, NETPRICE, MULTIPLIER, TRADESTATUS, POSTINGFLAG, IMP_FLAG, TRN_BROK, BROKROUND) "
                               "VALUES (?, ?, ?, 'MCX', 'GOLD', 'FUTCOMGOLD26DEC2026', ?, ?, 61250, 61250, 10, ?, ?, ?, 12.5, 0.5)"),
                {900000 + slno, 100 + slno, TradesDay::kDate, client, QVariant::fromValue(Decimal::fromString(QString::fromLatin1(qty))), status,
                 posted, reversed});
}

// The commodity rows as "TRADENO CLIENTCODE TRN_QTY IMP_FLAG TRN_BROK source", sorted.
QStringList commodityRows(TradesDay &d)
{
    // The join follows PAIR_SLNO back to the trade a copy was made from and shows that trade's
    // number. A row without a source ends in a blank, and a row without a mark has two blanks in
    // the middle, as in "103 C003 100  12.5 ".
    QStringList out;
    auto q = d.db().query(QStringLiteral("SELECT T.TRADENO, T.CLIENTCODE, T.TRN_QTY, T.IMP_FLAG, T.TRN_BROK, S.TRADENO FROM {COTRNMAST} T "
                                         "LEFT JOIN {COTRNMAST} S ON S.TRN_SLNO = T.PAIR_SLNO"));
    while (q.next())
        out << QStringList{q.text(0), q.text(1), q.decimal(2).toString(), q.text(3), q.decimal(4).toString(), q.isNull(5) ? QString() : q.text(5)}.join(QLatin1Char(' '));
    out.sort();
    return out;
}

// Last trade date 15-12-2026, closing rate date one day later, member TM01 and reverse code REV01.
// The user is left open, since the tests compare the name given in refusals.
ClosingRequest closingRequest(const QString &user)
{
    return {DateText::format(TradesDay::kDate), DateText::format(TradesDay::kDate.addDays(1)), QStringLiteral("TM01"), QStringLiteral("REV01"),
            user};
}

// The member's positions of the closing's tests: a long future carried
// forward to the next day, priced there, and a long option.
ClosingRequest closingDay(TradesDay &d)
{
    const QDate rate = TradesDay::kDate.addDays(1);
    TradesDay::Trade t;
    t.client = QStringLiteral("TM01");
    d.trade(t);
    // The same t is turned into an option, so it keeps the client and the date of the future
    // booked before it.
    t.tradeNo = 1004, t.type = QStringLiteral("OPTCUR"), t.optionType = QStringLiteral("PE"), t.lots = 1;
    d.trade(t);
    TradesDay::Trade cf;
    // The carried-forward row stands on the rate date with negative lots, against the long future:
    // it is the row that the closing turns into the member's closing row.
    cf.client = QStringLiteral("TM01"), cf.date = rate, cf.status = QStringLiteral("CF"), cf.lots = -2, cf.tradeNo = 0;
    d.trade(cf);
    // The price is entered for the rate date and for NSE. Without it the plan would be refused, as
    // the cases of closing show.
    d.db().exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, EXPIRYDATE, CLOSPRICE) VALUES (?, 'NSE', ?, ?, 83.5)"),
                {rate, TradesDay::name(QStringLiteral("FUTCUR"), QStringLiteral("USDINR")), TradesDay::kExpiry});
    return closingRequest(QStringLiteral("ADMIN"));
}

// An operator closing the member's positions (a child process), once released.
int closingOperator(const QStringList &args)
{
    // The child opens the parent's test database from its arguments; it shares no objects with the
    // parent, just the data.
    auto db = TestDb::openFromArgs(args);
    const ClosingRequest r = closingRequest(QStringLiteral("OP") + args.last());
    return raceOperator(args, [&] { applyClosing(*db, planClosing(*db, r)); });
}

} // namespace reverseclosingtest
// The name given here is the one raceOperators is called with, as a string, so the two must be
// kept the same.
KOVRA_CHILD(closingOperator, reverseclosingtest::closingOperator)
using namespace reverseclosingtest;

// Test functions paired with a _data slot run once per row of its table. The tests build their own
// TradesDay, so no rows are carried from one to the next.
class ReverseAndClosingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The legs the readers leave are transferred with their contra trades,
    // each to the reverse code of the import's own exchange (by the client id
    // as imported, the terminal user id winning), else to the broker code. The
    // transfer used to read only the NSE mappings, whatever the exchange.
    void contraTradesGoToTheExchangesReverseCodes()
    {
        TradesDay d;
        import(d, QStringLiteral("NSE"), QStringLiteral("X_15122026_90871.TXT"));
        import(d, QStringLiteral("BSE"), QStringLiteral("bse_15122026.csv"));
        // The mappings overlap on purpose. On NSE, 1002 matches both user 202 and client C002, and
        // has to go to REV02 by the user. C001 has a different reverse code on each exchange, and
        // C002 has none on BSE.
        d.db().exec(QStringLiteral("INSERT INTO {CUREVERSE_CODE} (CODE, USERID, REVERSE, EXCHANGE) VALUES "
                                   "('C001', NULL, 'REV01', 'NSE'), (NULL, '202', 'REV02', 'NSE'), ('C002', NULL, 'REV01', 'NSE'), "
                                   "('C001', NULL, 'REV02', 'BSE')"));
        CompanySettings s;
        // The mappings above count only with this setting on.
        s.UseReverseCodeMaster = true;
        for (const QString &x : {QStringLiteral("NSE"), QStringLiteral("BSE")}) {
            // Each exchange is planned and applied by itself. The BSE plan is made after NSE was
            // transferred, and must still find its own legs waiting.
            const ReversePlan p = planReverseTrades(d.db(), reverseRequest(x));
            QVERIFY(reverseQuestion(p).startsWith(QStringLiteral("Transfer ")));
            const auto done = applyReverseTrades(d.db(), p, s);
            QVERIFY(reverseDone(done).startsWith(QStringLiteral("Trade Transferred Successfully")));
        }
        // Each trade number appears twice with opposite units, so it adds up to 0. 1003 of C003
        // has no mapping and falls to BRK01.
        QCOMPARE(booked(d, QStringLiteral("NSE")),
                 QStringList({"1001 C001 5", "1001 REV01 -5", "1002 C002 -3", "1002 REV02 3", "1003 BRK01 -2", "1003 C003 2"}));
        // 5001 of C001 goes to REV02 here, not to the REV01 of NSE. 5002 of C002 goes to the
        // broker code, because the mapping of C002 is for NSE.
        QCOMPARE(booked(d, QStringLiteral("BSE")), QStringList({"5001 C001 6", "5001 REV02 -6", "5002 BRK01 -2", "5002 C002 2"}));
        // A leg waits while its IMP_FLAG is null, so a count of 0 means that the legs of both
        // exchanges were marked.
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE IMP_FLAG IS NULL")), 0);
        // Nothing waits any more: a second run says so, and who transferred them.
        QCOMPARE(refusalOf([&] { planReverseTrades(d.db(), reverseRequest(QStringLiteral("NSE"))); }),
                 QStringLiteral("Every trade of this date and exchange is transferred already (NSE 15-12-2026 was last given transferred "
                                "trades by ADMIN on 15-12-2026 at 10:00:00)."));
    }

    // The checks look at the exchange's waiting legs only: another
    // exchange's legs, or legs transferred already, used to block the run.
    void checksOfTheExchangesWaitingLegs_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("message");
        // An empty message means that the plan must go through without a refusal.
        QTest::newRow("blank client of another exchange") << "bse-blank" << "";
        QTest::newRow("blank client transferred already") << "done-blank" << "";
        QTest::newRow("blank client waiting") << "blank" << "Blank Client Codes Exist!,Transfer is Cancelled";
        QTest::newRow("GBPUSD of another exchange without rate") << "bse-gbp" << "";
        QTest::newRow("GBPUSD waiting without rate") << "gbp" << "Ref Rate is not defined in Rate Master";
        QTest::newRow("EURUSD with a rate") << "eur" << "";
        QTest::newRow("no broker code") << "nobroker" << "Broker Code is Missing!";
        QTest::newRow("no import of the day") << "noimport" << "No Trade Imported for this date";
    }
    void checksOfTheExchangesWaitingLegs()
    {
        QFETCH(QString, other);
        QFETCH(QString, message);
        TradesDay d;
        // The contract is added so that a GBPUSD leg is refused for its missing rate and not for
        // an unknown contract.
        d.contract(QStringLiteral("NSE"), QStringLiteral("FUTCUR"), QStringLiteral("GBPUSD"), 1000, QStringLiteral("1"));
        TradesDay::Trade t;
        ReverseRequest r = reverseRequest(QStringLiteral("NSE"));
        // One sound NSE leg goes in first for all cases but noimport. Without it the cases with a
        // BSE leg would be refused for having no import at all, and would say nothing about the
        // check they are for.
        if (other != QLatin1String("noimport"))
            d.leg(t);
        // Each branch changes the leg just entered and enters it again as a second one. The commas
        // keep the changes and the insert together in one statement under the if.
        if (other == QLatin1String("bse-blank"))
            t.exchange = QStringLiteral("BSE"), t.client.clear(), d.leg(t);
        else if (other == QLatin1String("done-blank"))
            t.client.clear(), t.impFlag = QStringLiteral("Y"), d.leg(t);
        else if (other == QLatin1String("blank"))
            t.client.clear(), d.leg(t);
        else if (other == QLatin1String("bse-gbp"))
            t.exchange = QStringLiteral("BSE"), t.symbol = QStringLiteral("GBPUSD"), d.leg(t);
        else if (other == QLatin1String("gbp"))
            t.symbol = QStringLiteral("GBPUSD"), d.leg(t);
        else if (other == QLatin1String("eur"))
            t.symbol = QStringLiteral("EURUSD"), d.leg(t);
        else if (other == QLatin1String("nobroker"))
            r.brokerCode.clear();
        QCOMPARE(refusalOf([&] { planReverseTrades(d.db(), r); }), message);
    }

    void transferFailureLeavesNothing()
    {
        TradesDay d;
        import(d, QStringLiteral("NSE"), QStringLiteral("X_15122026_90871.TXT"));
        CompanySettings s;
        s.UseReverseCodeMaster = true;
        const ReverseRequest r = reverseRequest(QStringLiteral("NSE"));
        // The plan is made inside the function, so each attempt reads the day anew. The number
        // returned must exceed 5, which shows that the failures reached well into the run and did
        // not stop at its first statements.
        QVERIFY(failEveryStatement(d.db(), [&] { applyReverseTrades(d.db(), planReverseTrades(d.db(), r), s); },
                                   [&] { return d.snapshot(); })
                > 5);
        // The run goes through in the end: three legs and their three contra trades make 6 rows.
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 6);
    }

    // The member's open option closes at 0 on the last trade date; its future
    // through the carried-forward row of the closing rate date; the reverse
    // code takes the opposite of both, the future at that day's price of its
    // own exchange. Without the carried-forward rows, or a future's price,
    // the closing is refused: it used to close the reverse side only, skip
    // an unpriced position silently, and price every exchange from NSE.
    void closing_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        // The future in these cases is a net long of 1 contract, the option a short of 3. Each
        // refused case takes away one thing the future needs: its carried-forward row, its price,
        // or the price on its own exchange.
        QTest::newRow("futures and options") << "full" << "";
        QTest::newRow("no carried-forward rows") << "nocf" << "TM01 has no carried-forward rows on 16-12-2026 (post the bills of that "
                                                           "date first) for: FUTCURUSDINR29DEC2026 (NSE)";
        QTest::newRow("no price of the future") << "noprice" << "Closing price of 16-12-2026 is not defined for: FUTCURUSDINR29DEC2026 (NSE)";
        QTest::newRow("price of another exchange only") << "bseprice" << "Closing price of 16-12-2026 is not defined for: FUTCURUSDINR29DEC2026 (NSE)";
        // An option closes at 0 on the last trade date itself, so this case enters neither a price
        // nor a carried-forward row.
        QTest::newRow("options only, no carried rows needed") << "options" << "";
    }
    void closing()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        TradesDay d;
        const QDate rate = TradesDay::kDate.addDays(1);
        TradesDay::Trade t;
        t.client = QStringLiteral("TM01");
        if (what != QLatin1String("options")) {
            t.lots = 2;
            d.trade(t); // long future
            // 2 lots bought and 1 sold leave +1, so a closing that looked at single trades instead
            // of the net would give other rows than expected.
            t.tradeNo = 1002, t.lots = -1;
            d.trade(t); // long 1 contract
        }
        t.tradeNo = 1004, t.type = QStringLiteral("OPTCUR"), t.optionType = QStringLiteral("CE"), t.strike = QStringLiteral("84"),
        t.lots = -3, t.price = QStringLiteral("0.25");
        d.trade(t); // short option
        // A contract expiring on the last trade date is not closed.
        d.db().exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADE_DATE, EXCHANGE, CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                                   "SECURITYNAME, TRN_QTY, UNIT, TRADESTATUS) VALUES (9001, ?, 'NSE', 'TM01', 'FUTCUR', 'EURUSD', ?, "
                                   "'FUTCUREURUSD15DEC2026', 1000, 1, '11')"),
                    {TradesDay::kDate, TradesDay::kDate});
        // The carried-forward row holds -1 lot, the opposite of the net future. The nocf case goes
        // without it although its price is entered, so that the refusal can come from the missing
        // row alone.
        if (what == QLatin1String("full") || what == QLatin1String("noprice") || what == QLatin1String("bseprice")) {
            TradesDay::Trade cf;
            cf.client = QStringLiteral("TM01"), cf.date = rate, cf.status = QStringLiteral("CF"), cf.lots = -1, cf.tradeNo = 0;
            d.trade(cf);
        }
        if (what == QLatin1String("full") || what == QLatin1String("nocf"))
            d.db().exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, EXPIRYDATE, CLOSPRICE) VALUES (?, 'NSE', ?, ?, 83.5)"),
                        {rate, TradesDay::name(QStringLiteral("FUTCUR"), QStringLiteral("USDINR")), TradesDay::kExpiry});
        // The same contract and price, but under BSE: an NSE position must not be closed at it.
        if (what == QLatin1String("bseprice"))
            d.db().exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, EXPIRYDATE, CLOSPRICE) VALUES (?, 'BSE', ?, ?, 83.5)"),
                        {rate, TradesDay::name(QStringLiteral("FUTCUR"), QStringLiteral("USDINR")), TradesDay::kExpiry});
        const ClosingRequest r{DateText::format(TradesDay::kDate), DateText::format(rate), QStringLiteral("TM01"),
                               QStringLiteral("REV01"), QStringLiteral("ADMIN")};
        // Taken before the plan, to show that a refused closing has changed nothing.
        const QStringList before = d.snapshot();
        ClosingPlan plan;
        QCOMPARE(refusalOf([&] { plan = planClosing(d.db(), r); }), message);
        // A refused case ends here, as there is no plan to apply.
        if (!message.isEmpty()) {
            QCOMPARE(d.snapshot(), before);
            return;
        }
        const ClosingResult done = applyClosing(d.db(), plan);
        // Closing rows are found by their status CL. The order by client and instrument fixes the
        // sequence, so the rows need no sorting afterwards.
        QStringList rows;
        auto q = d.db().query(QStringLiteral("SELECT CLIENTCODE, TRADE_DATE, INSTRUMENT_TYPE, UNIT, TRN_QTY, TRADEPRICE, TRADESTATUS, "
                                             "FILETYPE FROM {CUTRNMAST} WHERE TRADESTATUS = 'CL' ORDER BY CLIENTCODE, INSTRUMENT_TYPE"));
        while (q.next())
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                        .arg(q.text(0), DateText::format(q.date(1)), q.text(2), q.decimal(3).toString(), q.decimal(4).toString(),
                             q.decimal(5).toString(), q.text(6), q.text(7));
        if (what == QLatin1String("full")) {
            // The member's future closes on the 16th with -1 at 83.1, the price its
            // carried-forward row already had, while REV01 takes +1 on the 15th at the closing
            // price 83.5. The option of -3 closes with +3 at 0, and REV01 takes the -3.
            QCOMPARE(rows, QStringList({"REV01 15-12-2026 FUTCUR 1 1000 83.5 CL TMCL", "REV01 15-12-2026 OPTCUR -3 -3000 0 CL TMCL",
                                        "TM01 16-12-2026 FUTCUR -1 -1000 83.1 CL TMCL", "TM01 15-12-2026 OPTCUR 3 3000 0 CL TMCL"}));
            // The three counts together must match the four rows: two of the member, of which one
            // is the carried-forward row, and two of the reverse code.
            QCOMPARE(done.memberRows + done.carriedClosed + done.reverseRows, 4);
        } else {
            QCOMPARE(rows, QStringList({"REV01 15-12-2026 OPTCUR -3 -3000 0 CL TMCL", "TM01 15-12-2026 OPTCUR 3 3000 0 CL TMCL"}));
        }
        // The serial numbers must stay unique after the closing. COUNT(DISTINCT) passes over
        // nulls, so a row booked without a number would show up here too.
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(DISTINCT TRN_SLNO) FROM {CUTRNMAST}")),
                 d.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")));
        // A second run books nothing: the options are flat, and the future's
        // carried-forward row is a closing row now; it is told who closed
        // them and when.
        const QString again = refusalOf([&] { planClosing(d.db(), r); });
        // The two cases end in different refusals. With the future, its trades still net to +1 but
        // no CF row is left to close it through; with options alone the position itself is 0.
        if (what == QLatin1String("full"))
            QCOMPARE(again, QStringLiteral("TM01 has no carried-forward rows on 16-12-2026: they were closed by ADMIN on 15-12-2026 at 10:00:00."));
        else
            QCOMPARE(again, QStringLiteral("TM01 has no open position after 15-12-2026: they were closed by ADMIN on 15-12-2026 at 10:00:00."));
    }

    void closingRefusesEmptyBoxes()
    {
        TradesDay d;
        // The texts are compared exactly, with the blank at their start.
        QCOMPARE(refusalOf([&] { planClosing(d.db(), ClosingRequest{QString(), QStringLiteral("16-12-2026"), QStringLiteral("TM01"),
                                                                    QStringLiteral("REV01"), QStringLiteral("ADMIN")}); }),
                 QStringLiteral(" Please Enter Last Trade Date"));
        QCOMPARE(refusalOf([&] { planClosing(d.db(), ClosingRequest{QStringLiteral("15-12-2026"), QStringLiteral("16-12-2026"),
                                                                    QStringLiteral("TM01"), QString(), QStringLiteral("ADMIN")}); }),
                 QStringLiteral(" Please Enter Valid Reversal Code"));
    }

    // The day's unposted, unreversed commodity trades are copied with the
    // opposite quantity onto the code typed, without brokerage, each copy
    // marked and carrying its source: a second run finds nothing, and a trade
    // added later is the only one reversed next. The copies used to go to
    // the clearing member whatever the code box held, and a second run found
    // the copies again.
    void commodityTradesReverseOnceOntoTheCode()
    {
        TradesDay d;
        // Of these five only the first two may be reversed: 103 is posted, 104 is a
        // carried-forward row and 105 has its mark already.
        commodityTrade(d, 1, QStringLiteral("C001"), "500");
        commodityTrade(d, 2, QStringLiteral("C002"), "-300");
        commodityTrade(d, 3, QStringLiteral("C003"), "100", QStringLiteral("11"), QStringLiteral("Y"));
        commodityTrade(d, 4, QStringLiteral("C003"), "200", QStringLiteral("CF"));
        commodityTrade(d, 5, QStringLiteral("C003"), "700", QStringLiteral("11"), QString(), QStringLiteral("Y"));
        ReverseRequest r = reverseRequest(QStringLiteral("MCX"));
        // The code is typed in small letters; the question and the booked rows must show REV01.
        r.brokerCode = QStringLiteral("rev01");
        const CommodityReversePlan p = planCommodityReverse(d.db(), r);
        QCOMPARE(commodityReverseQuestion(p), QStringLiteral("Reverse 2 commodity trades of MCX 15-12-2026 onto REV01?"));
        QCOMPARE(commodityReverseDone(applyCommodityReverse(d.db(), p)), QStringLiteral("2 Trade Transferred Successfully"));
        // The sources 101 and 102 get the mark Y and keep their brokerage of 12.5. Their copies
        // have the opposite quantity, brokerage 0 and the number of their source at the end. The
        // other three rows stay as entered.
        const QStringList once{"101 C001 500 Y 12.5 ", "101 REV01 -500 Y 0 101", "102 C002 -300 Y 12.5 ", "102 REV01 300 Y 0 102",
                               "103 C003 100  12.5 ", "104 C003 200  12.5 ", "105 C003 700 Y 12.5 "};
        QCOMPARE(commodityRows(d), once);
        QCOMPARE(refusalOf([&] { planCommodityReverse(d.db(), r); }),
                 QStringLiteral(" No Trades Found For This Date (MCX 15-12-2026 was last given transferred trades by ADMIN on 15-12-2026 "
                                "at 10:00:00)"));

        commodityTrade(d, 6, QStringLiteral("C001"), "100");
        // Only 106 lacks a mark now, so exactly one copy is made and the earlier copies are not
        // taken for trades to reverse.
        QCOMPARE(applyCommodityReverse(d.db(), planCommodityReverse(d.db(), r)), qint64(1));
        // Two copies of the first run and one of the second.
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {COTRNMAST} WHERE CLIENTCODE = 'REV01'")), 3);
    }

    void commodityReverseRefuses_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("message");
        // The empty code and the unknown code get different refusals, so both checks are needed.
        QTest::newRow("no code") << "" << false << "Broker Code is Missing!";
        QTest::newRow("no client") << "ZZ9" << false << "Invalid Code!";
        QTest::newRow("locked day") << "REV01" << true << DataLockedMessage;
    }
    void commodityReverseRefuses()
    {
        QFETCH(QString, code);
        QFETCH(bool, locked);
        QFETCH(QString, message);
        TradesDay d;
        // One trade that could be reversed is present, so that the refusal cannot be the one for a
        // day without trades.
        commodityTrade(d, 1, QStringLiteral("C001"), "500");
        // The lock date is the trade date itself, which must already count as locked.
        if (locked)
            d.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'MCX'"), {TradesDay::kDate});
        ReverseRequest r = reverseRequest(QStringLiteral("MCX"));
        r.brokerCode = code;
        QCOMPARE(refusalOf([&] { planCommodityReverse(d.db(), r); }), message);
    }

    // The copies and the marks go in together or not at all (a failed mark
    // left the copies to be copied again).
    void commodityReverseFailureLeavesNothing()
    {
        TradesDay d;
        commodityTrade(d, 1, QStringLiteral("C001"), "500");
        commodityTrade(d, 2, QStringLiteral("C002"), "-300");
        ReverseRequest r = reverseRequest(QStringLiteral("MCX"));
        r.brokerCode = QStringLiteral("REV01");
        // One plan serves all attempts. That works only because a failed attempt is undone whole:
        // a mark or copy left behind would make the plan out of date.
        const CommodityReversePlan p = planCommodityReverse(d.db(), r);
        // The commodity rows serve as the state to compare, since this run writes its copies and
        // marks to COTRNMAST.
        QVERIFY(failEveryStatement(d.db(), [&] { applyCommodityReverse(d.db(), p); }, [&] { return commodityRows(d); }) > 2);
        // After the run that goes through there are the two trades and their two copies.
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {COTRNMAST}")), 4);
    }

    void closingFailureLeavesNothing()
    {
        TradesDay d;
        const ClosingRequest r = closingDay(d);
        // Plan and apply are tried together, so the statements of the plan are among those that
        // fail.
        QVERIFY(failEveryStatement(d.db(), [&] { applyClosing(d.db(), planClosing(d.db(), r)); }, [&] { return d.snapshot(); }) > 4);
        // Two closing rows for the member, future and option, and two for the reverse code; a
        // repeated or partial booking would give another number.
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRADESTATUS = 'CL'")), 4);
    }

    // A closing whose question another run of the day's trades overtook
    // refuses, naming that run, who ran it and when, and writes nothing
    // (the refusal named nobody).
    void aClosingOvertakenSinceItsQuestionNamesTheOtherRun_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("told");
        // The user is entered as op2 and has to be named as OP2.
        QTest::newRow("another operator's closing")
            << "closing"
            << "The positions of TM01 changed meanwhile: NSE 15-12-2026 was given closing trades by OP2 on 15-12-2026 at 10:00:00 since "
               "the question: nothing was posted. Look at the member's positions first; run the closing again only for those "
               "still open.";
        QTest::newRow("the last trade date's trades deleted")
            << "deletion"
            << "The positions of TM01 changed meanwhile: NSE 15-12-2026 was cleared of its trades by OP2 on 15-12-2026 at 10:00:00 since "
               "the question: nothing was posted. Look at the member's positions first; run the closing again only for those "
               "still open.";
    }
    void aClosingOvertakenSinceItsQuestionNamesTheOtherRun()
    {
        QFETCH(QString, other);
        QFETCH(QString, told);
        TradesDay d;
        const ClosingRequest r = closingDay(d);
        // This plan is made first and then kept, like a question left open on the screen while
        // someone else works.
        const ClosingPlan mine = planClosing(d.db(), r);
        // The other operator plans and applies in one go, so that run is complete before the older
        // plan is used.
        if (other == QLatin1String("closing"))
            applyClosing(d.db(), planClosing(d.db(), closingRequest(QStringLiteral("op2"))));
        else
            applyDeletion(d.db(), planDeletion(d.db(), {DateText::format(TradesDay::kDate), QStringLiteral("NSE"), QString(),
                                                        false, QStringLiteral("op2")}));
        // Taken after the other run, so that a difference below can come only from the closing
        // that should have refused.
        const QStringList after = d.snapshot();
        QCOMPARE(refusalOf([&] { applyClosing(d.db(), mine); }), told);
        QCOMPARE(d.snapshot(), after);
    }

    // A transfer, a commodity reversal or a deletion of the day's trades
    // whose question another operator's run of the day overtook refuses,
    // naming them, and writes nothing (the waiting trades' transfer held no
    // day and could transfer them twice; the others named nobody).
    void aTradeRunOvertakenSinceItsQuestionNamesTheOtherRun_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("told");
        QTest::newRow("the waiting trades' transfer")
            << "transfer"
            << "NSE 15-12-2026 was given transferred trades by OP2 on 15-12-2026 at 10:00:00 since the question: nothing was posted. "
               "Look at the day's trades first; transfer again only what still waits.";
        QTest::newRow("the commodity trades' reversal")
            << "reverse"
            << "MCX 15-12-2026 was given transferred trades by OP2 on 15-12-2026 at 10:00:00 since the question: nothing was posted. "
               "Look at the day's trades first; proceed again only if they are still to be reversed.";
        // Here a deletion is overtaken by another deletion of the same day.
        QTest::newRow("the day's trades deleted")
            << "delete"
            << "NSE 15-12-2026 was cleared of its trades by OP2 on 15-12-2026 at 10:00:00 since the question: nothing was posted. "
               "Look at the day's trades first; delete again only to remove them.";
    }
    void aTradeRunOvertakenSinceItsQuestionNamesTheOtherRun()
    {
        QFETCH(QString, run);
        QFETCH(QString, told);
        TradesDay d;
        // A function that plans for a user at once and hands back the apply as a second function
        // to be called later. This lets the three kinds of run share the steps at the end of the
        // test, where the time between plan and apply matters.
        std::function<std::function<void()>(const QString &)> plan;
        if (run == QLatin1String("transfer")) {
            import(d, QStringLiteral("NSE"), QStringLiteral("X_15122026_90871.TXT"));
            plan = [&](const QString &user) {
                ReverseRequest r = reverseRequest(QStringLiteral("NSE"));
                r.loginUser = user;
                const ReversePlan p = planReverseTrades(d.db(), r);
                // The plan is copied into the returned function because p ends with the call that
                // made it; d is held by reference and lives until the end of the test.
                return std::function<void()>([&d, p] { applyReverseTrades(d.db(), p, CompanySettings()); });
            };
        } else if (run == QLatin1String("reverse")) {
            commodityTrade(d, 1, QStringLiteral("C001"), "500");
            plan = [&](const QString &user) {
                ReverseRequest r = reverseRequest(QStringLiteral("MCX"));
                r.brokerCode = QStringLiteral("REV01");
                r.loginUser = user;
                const CommodityReversePlan p = planCommodityReverse(d.db(), r);
                return std::function<void()>([&d, p] { applyCommodityReverse(d.db(), p); });
            };
        } else {
            // The closing's trades serve merely as something to delete, so the request that
            // closingDay returns is not used.
            closingDay(d);
            plan = [&](const QString &user) {
                const DeletionPlan p = planDeletion(d.db(), {DateText::format(TradesDay::kDate), QStringLiteral("NSE"), QString(), false, user});
                return std::function<void()>([&d, p] { applyDeletion(d.db(), p); });
            };
        }
        // The order of these two lines is the test: ADMIN's plan is made but not applied, then op2
        // plans and applies the same run.
        const auto mine = plan(QStringLiteral("ADMIN"));
        plan(QStringLiteral("op2"))();
        // The commodity rows are added to the snapshot so that the reversal case is compared in
        // its own table as well.
        const QStringList after = d.snapshot() + commodityRows(d);
        QCOMPARE(refusalOf(mine), told);
        QCOMPARE(d.snapshot() + commodityRows(d), after);
    }

    // Operators closing the member's positions at once close them once: the
    // others wait for the day's trades and then find the positions closed,
    // told who closed them (each closed them again, on a server; then the
    // others were told no name).
    void operatorsAtOnceCloseThePositionsOnce()
    {
        // Each number of operators gets a fresh day, since the positions can be closed only once.
        for (const int operators : raceSizes()) {
            TradesDay d;
            closingDay(d);
            const RaceOutcome race = raceOperators(d.testDb(), QStringLiteral("closingOperator"), {}, operators);
            const QString what = QStringLiteral("%1 operators: ").arg(operators);
            // Failures are looked at first: an operator that broke down with an error is something
            // other than one that was refused.
            QVERIFY2(race.failures.isEmpty(), qPrintable(what + race.failures.join(QLatin1Char('\n'))));
            // Exactly one operator may post. None would mean that they blocked one another, two
            // that the positions were closed twice.
            QVERIFY2(race.posted() == 1, qPrintable(what + race.lines.join(QLatin1Char('\n'))));
            // Which refusal an operator gets depends on when it planned. A plan made before the
            // winner wrote finds the positions changed; one made afterwards finds no
            // carried-forward row or no open position. All three are right, anything else is
            // reported.
            const QStringList unexpected = race.unexpectedRefusals({QStringLiteral("The positions of TM01 changed meanwhile"),
                                                                    QStringLiteral("TM01 has no carried-forward rows"),
                                                                    QStringLiteral("TM01 has no open position")});
            QVERIFY2(unexpected.isEmpty(), qPrintable(what + unexpected.join(QLatin1Char('\n'))));
            // The refusals must name the operator that did post, with the same OP and number that
            // closingOperator builds for its user.
            const QStringList unnamed = race.refusalsNotNaming(QStringLiteral("OP%1").arg(race.poster()));
            QVERIFY2(unnamed.isEmpty(), qPrintable(what + unnamed.join(QLatin1Char('\n'))));
            // The 4 rows of a single closing, however many operators tried.
            QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRADESTATUS = 'CL'")), 4);
        }
    }
};

KOVRA_TEST(ReverseAndClosingTest)
#include "ReverseAndClosingTest.moc"
