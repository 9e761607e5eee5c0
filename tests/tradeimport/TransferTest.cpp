/*
 * Tests how imported legs are booked into the trade tables. leg() writes rows straight into
 * IMPORTLEGS, one of the two transfer functions books them, and rows() and flags() read back the
 * trade tables and the marks left on the legs. The firm's own trades are expected in CUTRNMAST and
 * custodial ones in CUCTRNMAST, normally as a client row and a contra row of opposite quantity.
 * Each test builds its own company, and changes to masters or legs come before the transfer that
 * reads them.
 */
#include "TestMain.h"
#include "TradeImportFixture.h"

#include "brokerage/PerTradeBrokerage.h"
#include "schema/TradeTables.h"
#include "tradeimport/Transfer.h"

using namespace kovra;
using namespace kovra::test;
using namespace kovra::tradeimport;

namespace transfertest {

// The defaults make a leg that the standard transfer books as the firm's own: the member id equals
// the one in args(), the status is 11 and the client is in the master. A test changes only the
// fields it is about, so changing a default here shifts the expected rows of many tests.
struct LegRow {
    QString tmid = QStringLiteral("90871");
    QString cp;
    QString status = QStringLiteral("11");
    QString client = QStringLiteral("C001");
    QString user = QStringLiteral("101");
    QString org = QStringLiteral("X1");
    QString exchange = QStringLiteral("NSE");
    QString ctcl;
};

// Writes a buy of 3000 USDINR, 3 units of the 1000 lot set up by TradeCompany. The leg's exchange
// fills both IMP_EXCHANGE, which places it in a slice, and EXCHANGE, which is the trade's own; a
// test that wants them to differ updates EXCHANGE afterwards. IMP_FLAG is not set, so the leg
// waits to be transferred. Order numbers follow the trade number: trade 2 gets order 502.
void leg(TradeCompany &c, int tradeNo, const LegRow &l)
{
    c.db().exec(QStringLiteral("INSERT INTO {IMPORTLEGS} (IMP_EXCHANGE, IMP_DATE, TRADENO, TRADE_DATE, INSTRUMENT_TYPE, SYMBOL, "
                               "EXPIRYDATE, SECURITYNAME, TRADEPRICE, NETPRICE, TRN_QTY, UNIT, CLIENTCODE, TMID, CPCODE, "
                               "TRADESTATUS, BUYSELLIND, EXCHANGE, ORGCLIENTID, USERID, ORDERNO, CTCLID) VALUES (?, ?, ?, ?, 'FUTCUR', "
                               "'USDINR', ?, 'FUTCURUSDINR29DEC2026', 83.25, 83.25, 3000, 3, ?, ?, ?, ?, '1', ?, ?, ?, ?, ?)"),
                {l.exchange, TradeCompany::kDate, tradeNo, TradeCompany::kDate, QDate(2026, 12, 29), l.client, l.tmid, l.cp,
                 l.status, l.exchange, l.org, l.user, 500 + tradeNo, l.ctcl});
}

// Slice and trade share exchange and date here, and the broker and member match the company's
// parameters. Neither listClients nor priceBooked is set, so a test that needs the booked clients
// or priced rows sets one of them itself.
TransferArgs args(const QString &exchange = QStringLiteral("NSE"))
{
    TransferArgs a;
    a.sliceExchange = exchange;
    a.sliceDate = TradeCompany::kDate;
    a.brokerCode = QStringLiteral("BRK01");
    a.memberId = QStringLiteral("90871");
    a.tradeDate = TradeCompany::kDate;
    a.exchange = exchange;
    return a;
}

// Commits before returning, so the tests read finished rows. The settings reach the standard
// transfer only: TransferImportedTrades2 takes none, and passing them together with userIdWise
// changes nothing.
TransferResult transfer(TradeCompany &c, const CompanySettings &s = {}, bool userIdWise = false,
                        const QString &exchange = QStringLiteral("NSE"))
{
    db::Transaction tx(c.db());
    const TransferResult r = userIdWise ? TransferImportedTrades2(c.db(), args(exchange))
                                        : TransferImportedTrades(c.db(), args(exchange), s);
    tx.commit();
    return r;
}

// "client qty status" of a trade table's rows, sorted.
QStringList rows(TradeCompany &c, const QString &table)
{
    // The exchange follows the status, and EXCH_NEW is added after a slash only when filled, as in
    // "C001 3000 11 NSE/BSE". The query has no order of its own, so the sort makes the lists
    // comparable; it also puts BRK01's contra rows ahead of the C clients.
    QStringList out;
    auto q = c.db().query(QStringLiteral("SELECT CLIENTCODE, TRN_QTY, TRADESTATUS, EXCHANGE, EXCH_NEW FROM {%1}").arg(table));
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4%5").arg(q.text(0), q.decimal(1).toString(), q.text(2), q.text(3),
                                                   q.text(4).isEmpty() ? QString() : QLatin1Char('/') + q.text(4));
    out.sort();
    return out;
}

QString flags(TradeCompany &c)
{
    // One letter for each leg, in trade number order: "YYS" means the first two were booked and
    // the third set aside. A leg without a flag adds nothing, so the string comes out shorter and
    // the comparison fails. Leg numbers stay at one digit, so the order is the same whether
    // TRADENO sorts as text or as a number.
    QStringList out;
    auto q = c.db().query(QStringLiteral("SELECT IMP_FLAG FROM {IMPORTLEGS} ORDER BY TRADENO"));
    while (q.next())
        out << q.text(0);
    return out.join(QString());
}

} // namespace transfertest
using namespace transfertest;

class TransferTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every leg lands in exactly one table, or is set aside and reported.
    void eachLegLandsInOneTable_data()
    {
        QTest::addColumn<QString>("tmid");
        QTest::addColumn<QString>("cp");
        QTest::addColumn<QString>("status");
        // The two lists are the full expected content of CUTRNMAST and CUCTRNMAST, so a leg booked
        // into both tables, or into the wrong one, fails the row.
        QTest::addColumn<QStringList>("own");
        QTest::addColumn<QStringList>("custodian");
        QTest::addColumn<QString>("flag");
        // One bought leg of 3000 makes two rows, the client's with 3000 and the broker's contra
        // with -3000, listed in the sorted order of rows().
        const QStringList ownPair{"BRK01 -3000 11 NSE", "C001 3000 11 NSE"};
        QTest::newRow("the firm's trade") << "90871" << "" << "11" << ownPair << QStringList() << "Y";
        QTest::newRow("no member id is the firm's") << "" << "" << "11" << ownPair << QStringList() << "Y";
        QTest::newRow("the firm's with a CP code was booked twice before")
            << "90871" << "CP1" << "11" << QStringList() << QStringList({"BRK01 -3000 11 NSE", "C001 3000 11 NSE"}) << "Y";
        // Both rows are expected with status 11 although the leg carries 17. The standard transfer
        // does this for custodial legs; the user-id-wise one keeps the leg's status.
        QTest::newRow("another member's, status made 11")
            << "12345" << "" << "17" << QStringList() << QStringList({"BRK01 -3000 11 NSE", "C001 3000 11 NSE"}) << "Y";
        // Status 17 is accepted from another member but not on a leg of the firm's own, which
        // stays out of both tables and gets the mark S.
        QTest::newRow("the firm's of status 17 was lost before") << "90871" << "" << "17" << QStringList() << QStringList() << "S";
        QTest::newRow("the firm's without a status") << "90871" << "" << "" << QStringList() << QStringList() << "S";
    }
    void eachLegLandsInOneTable()
    {
        QFETCH(QString, tmid);
        QFETCH(QString, cp);
        QFETCH(QString, status);
        QFETCH(QStringList, own);
        QFETCH(QStringList, custodian);
        QFETCH(QString, flag);
        // A fresh company for each data row, so the tables hold nothing but what this one leg
        // produced.
        TradeCompany c;
        LegRow l;
        l.tmid = tmid;
        l.cp = cp;
        l.status = status;
        leg(c, 1, l);
        const TransferResult r = transfer(c);
        QCOMPARE(rows(c, QStringLiteral("CUTRNMAST")), own);
        QCOMPARE(rows(c, QStringLiteral("CUCTRNMAST")), custodian);
        QCOMPARE(flags(c), flag);
        QCOMPARE(r.setAside, flag == QLatin1String("S") ? 1 : 0);
        // Notes must be there exactly when a leg was set aside; a clean booking has to leave them
        // empty.
        QCOMPARE(r.notes.isEmpty(), flag != QLatin1String("S"));
    }

    // Each booked row takes a serial of one block, in the legs' order: client
    // rows, then contra rows, then the custodial rows and their contra rows;
    // so too when a custodial leg lies between the firm's own legs.
    void serialsFollowTheLegs_data()
    {
        QTest::addColumn<bool>("interleaved");
        QTest::newRow("consecutive legs") << false;
        QTest::newRow("custodial leg between") << true;
    }
    void serialsFollowTheLegs()
    {
        QFETCH(bool, interleaved);
        TradeCompany c;
        // Both data rows use three legs of the firm and one of member 12345; only the place of the
        // custodial leg changes, from fourth to second. The expected serials therefore keep the
        // same shape and only the trade numbers move.
        LegRow other;
        other.tmid = QStringLiteral("12345");
        leg(c, 1, LegRow());
        leg(c, 2, interleaved ? other : LegRow());
        leg(c, 3, LegRow());
        leg(c, 4, interleaved ? LegRow() : other);
        transfer(c);
        QStringList booked;
        // Serials come from a sequence whose position the test does not know, so they are compared
        // as distances from the first one. The -1 marks that no row has been read yet.
        qint64 first = -1;
        auto q = c.db().query(QStringLiteral("SELECT TRN_SLNO, TRADENO, CLIENTCODE FROM {CUTRNMAST} ORDER BY TRN_SLNO"));
        while (q.next()) {
            // The query is ordered by serial, so the first row read holds the lowest one and
            // becomes offset 0.
            if (first < 0)
                first = q.integer(0);
            booked << QStringLiteral("%1 %2 %3").arg(q.integer(0) - first).arg(q.text(1), q.text(2));
        }
        // Trade numbers of the firm's second and third legs: 1, 3, 4 when the custodial leg is
        // second, and 1, 2, 3 when it comes last.
        const QString own = interleaved ? QStringLiteral("3") : QStringLiteral("2");
        const QString last = interleaved ? QStringLiteral("4") : QStringLiteral("3");
        // Offsets 0 to 2 are the client rows and 3 to 5 their contra rows. A client row and its
        // contra are thus three apart here, not neighbours.
        QCOMPARE(booked, QStringList({"0 1 C001", "1 " + own + " C001", "2 " + last + " C001", "3 1 BRK01", "4 " + own + " BRK01",
                                      "5 " + last + " BRK01"}));
        QStringList custodial;
        q = c.db().query(QStringLiteral("SELECT TRN_SLNO, TRADENO, CLIENTCODE FROM {CUCTRNMAST} ORDER BY TRN_SLNO"));
        while (q.next())
            custodial << QStringLiteral("%1 %2 %3").arg(q.integer(0) - first).arg(q.text(1), q.text(2));
        const QString custodialLeg = interleaved ? QStringLiteral("2") : QStringLiteral("4");
        // Custodial rows are counted from the same first serial, which shows that both tables draw
        // from one block: 6 for the client row, 7 for its contra.
        QCOMPARE(custodial, QStringList({"6 " + custodialLeg + " C001", "7 " + custodialLeg + " BRK01"}));
        // The next serial drawn follows the transfer's.
        QCOMPARE(c.db().nextSequence() - first, 8);
    }

    // The clients told for the brokerage: those of the client rows booked,
    // each once in code order, with the exchange of their trades; none of an
    // exercise, a custodial or a set-aside leg, nor one the master lacks. The
    // same when the rows are priced as they are booked (the pricing's read
    // tells them), a client whose only trade is left unpriced included, and
    // with contra rows on the terminals' broker codes a client whose only
    // trade makes no contra row (its leg names no member).
    void clientsOfTheBookedRows_data()
    {
        QTest::addColumn<bool>("userIdWise");
        QTest::addColumn<bool>("priced");
        QTest::addColumn<bool>("terminalBrokers");
        QTest::addColumn<QStringList>("clients");
        // C404 is not in the master, C003 is an exercise, C004 is custodial and C005 has status
        // 17, which leaves these four.
        const QStringList standard = {"C001 NSE", "C002 NSE", "C010 NSE", "C011 NSE"};
        // C005 joins the list, because the user-id-wise transfer books the firm's leg of status 17
        // as well.
        const QStringList userIdWise = {"C001 NSE", "C002 NSE", "C005 NSE", "C010 NSE", "C011 NSE"};
        QTest::newRow("standard") << false << false << false << standard;
        QTest::newRow("user-id-wise: the member's status is not asked") << true << false << false << userIdWise;
        QTest::newRow("standard, priced as booked") << false << true << false << standard;
        QTest::newRow("user-id-wise, priced as booked") << true << true << false << userIdWise;
        // Terminal broker codes are tried with the standard transfer alone, as the setting is not
        // an argument of the other one.
        QTest::newRow("terminal broker codes") << false << false << true << standard;
        QTest::newRow("terminal broker codes, priced as booked") << false << true << true << standard;
    }
    void clientsOfTheBookedRows()
    {
        QFETCH(bool, userIdWise);
        QFETCH(bool, priced);
        QFETCH(bool, terminalBrokers);
        QFETCH(QStringList, clients);
        TradeCompany c;
        // The defaults give a leg the standard transfer books; a second or third argument turns it
        // into one of the exceptions.
        auto client = [](const char *code, const char *status = "11", const char *tmid = "90871") {
            LegRow l;
            l.client = QString::fromLatin1(code);
            l.status = QString::fromLatin1(status);
            l.tmid = QString::fromLatin1(tmid);
            return l;
        };
        // C002 comes before C001, and C001 returns as trade 7, so the test shows that the list is
        // ordered by code and not by leg, and that a repeated client is told once.
        leg(c, 1, client("C002"));
        leg(c, 2, client("C001"));
        leg(c, 3, client("C404"));
        leg(c, 4, client("C003", "EX"));
        leg(c, 5, client("C004", "11", "12345"));
        leg(c, 6, client("C005", "17"));
        leg(c, 7, client("C001"));
        leg(c, 8, client("C010"));
        LegRow noMember = client("C011");
        // An empty member id counts as the firm's, so the client row is booked; with terminal
        // broker codes on, the leg makes no contra row and the client must still be told.
        noMember.tmid.clear();
        leg(c, 9, noMember);
        // Both must be in the master before the transfer, or they would be dropped from the list
        // just as C404 is.
        c.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('C010', 'Client Ten'), ('C011', 'Client Eleven')"));
        // A price of zero leaves C010's only trade unpriced; the client is expected in the list
        // all the same.
        c.db().exec(QStringLiteral("UPDATE {IMPORTLEGS} SET TRADEPRICE = 0 WHERE TRADENO = '8'"));
        db::Transaction tx(c.db());
        // Exactly one of the two switches is set, so when rows are priced as booked the client
        // list has to come from the pricing itself, without listClients.
        TransferArgs a = args();
        (priced ? a.priceBooked : a.listClients) = true;
        CompanySettings s;
        s.ContraOnTerminalBrokerCode = terminalBrokers;
        const TransferResult r = userIdWise ? TransferImportedTrades2(c.db(), a) : TransferImportedTrades(c.db(), a, s);
        QCOMPARE(r.priced, priced);
        // The list is not sorted here, so the comparison covers the order in which the transfer
        // tells the clients.
        QStringList told;
        for (const auto &[code, exchange] : r.bookedClients)
            told << code + QLatin1Char(' ') + exchange;
        QCOMPARE(told, clients);
    }

    // Legs a run writes marked wait above their slice's mark: the transfer
    // books them without writing them again (a leg set aside alone is), a
    // leg an earlier run booked lies below the mark and is not booked again,
    // and a second transfer books only the legs written after the first.
    void markedLegsAreBookedOnce_data()
    {
        QTest::addColumn<bool>("userIdWise");
        QTest::newRow("standard") << false;
        QTest::newRow("user-id-wise") << true;
    }
    void markedLegsAreBookedOnce()
    {
        QFETCH(bool, userIdWise);
        TradeCompany c;
        // Inserts the leg and then marks it, giving the state of a leg that a run writes with its
        // flag already Y.
        auto markedLeg = [&c](int tradeNo, const LegRow &l) {
            leg(c, tradeNo, l);
            c.db().exec(QStringLiteral("UPDATE {IMPORTLEGS} SET IMP_FLAG = 'Y' WHERE TRADENO = ?"), {tradeNo});
        };
        markedLeg(1, LegRow{}); // an earlier run's, booked then
        {
            // The object makes itself known for this database while it lives: of() finds it here
            // and gives null once the block has ended.
            MarkedLegs marks(c.db());
            QCOMPARE(MarkedLegs::of(c.db()), &marks);
            // Leg 1 is the only leg so far, so its IMP_ID is the highest and becomes the mark.
            // Legs 2 to 4 are written later and get higher ids, which is how they count as waiting
            // although all of them carry Y.
            marks.open(QStringLiteral("NSE"), TradeCompany::kDate, c.count(QStringLiteral("SELECT MAX(IMP_ID) FROM {IMPORTLEGS}")));
            db::Transaction tx(c.db());
            markedLeg(2, LegRow{});
            LegRow other;
            other.status = QStringLiteral("17"); // the standard transfer sets it aside
            markedLeg(3, other);
            // Called twice within one transaction, so the second call has to know from the marks,
            // not from a commit, what the first one has taken.
            auto once = [&] { return userIdWise ? TransferImportedTrades2(c.db(), args()) : TransferImportedTrades(c.db(), args(), {}); };
            const TransferResult first = once();
            // Legs 2 and 3 are waiting. The user-id-wise transfer books both; the standard one
            // books leg 2 and sets aside leg 3 for its status 17.
            QCOMPARE(first.clientRows, userIdWise ? 2 : 1);
            QCOMPARE(first.setAside, userIdWise ? 0 : 1);
            // Only the leg set aside changes its letter. The booked ones keep the Y they were
            // written with.
            QCOMPARE(flags(c), userIdWise ? QStringLiteral("YYY") : QStringLiteral("YYS"));
            markedLeg(4, LegRow{});
            const TransferResult second = once();
            // Leg 4 alone is new. A count above 1 would mean that legs of the first call were
            // booked a second time.
            QCOMPARE(second.clientRows, 1);
            QCOMPARE(second.setAside, 0);
            QCOMPARE(flags(c), userIdWise ? QStringLiteral("YYYY") : QStringLiteral("YYSY"));
            // Leg 1 stands for work of an earlier run, and this test never booked it, so a row for
            // trade 1 could only come from reading past the mark.
            QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRADENO = 1")), 0);
            // The leg's mark must not be carried over into the trade table.
            QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE IMP_FLAG IS NOT NULL")), 0);
            // A client row and a contra row for each booked leg: legs 2, 3 and 4 give 6, legs 2
            // and 4 give 4.
            QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), userIdWise ? 6 : 4);
            tx.commit();
        }
        QCOMPARE(MarkedLegs::of(c.db()), nullptr);
    }

    // Rows priced as they are booked leave the date's other rows of the
    // booked clients unpriced, unless a contra row may be booked under a
    // booked client's code (its reverse code).
    void contraRowsUnderABookedClientAreLeftToPrice_data()
    {
        QTest::addColumn<QString>("reverse");
        QTest::addColumn<bool>("others");
        QTest::newRow("no reverse code") << "" << false;
        // C100 is a client in the master but has no leg in this test, so a contra row under its
        // code touches no booked client.
        QTest::newRow("the code of no booked client") << "C100" << false;
        QTest::newRow("a booked client's code") << "C002" << true;
    }
    void contraRowsUnderABookedClientAreLeftToPrice()
    {
        QFETCH(QString, reverse);
        QFETCH(bool, others);
        TradeCompany c;
        LegRow first;
        leg(c, 1, first);
        LegRow second;
        second.client = QStringLiteral("C002");
        leg(c, 2, second);
        // Only the first leg gets a reverse code; the contra row of the second always goes to
        // BRK01.
        c.db().exec(QStringLiteral("UPDATE {IMPORTLEGS} SET REVERSECODE = ? WHERE TRADENO = 1"), {reverse});
        db::Transaction tx(c.db());
        TransferArgs a = args();
        a.priceBooked = true;
        const TransferResult r = TransferImportedTrades(c.db(), a, {});
        QVERIFY(r.priced);
        QCOMPARE(r.clientRows, 2);
        QCOMPARE(r.othersToPrice, others);
        // Without a reverse code both contra rows are BRK01's, so 2. With C100 just the first
        // leg's contra row is found, so 1. With C002 it is that contra row plus the client's own
        // trade, so 2 again.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE CLIENTCODE = ?"), {reverse.isEmpty() ? QStringLiteral("BRK01") : reverse}),
                 reverse == QLatin1String("C100") ? 1 : 2);
    }

    // The day's reference rate of a pair, on the rows just booked and on the
    // date's earlier rows; none on another date's rows, on a leg of another
    // trade date, or on a pair without a rate.
    void referenceRatesOfTheDate()
    {
        TradeCompany c;
        // These rows go straight into the trade table without a reference price, as if booked
        // before. Their serials are set by hand, far above those the transfer is expected to draw.
        const QString earlier = QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADENO, TRADE_DATE, EXCHANGE, SYMBOL, CLIENTCODE) "
                                               "VALUES (?, ?, ?, 'NSE', 'EURUSD', 'C002')");
        c.db().exec(earlier, {900001, QStringLiteral("91"), TradeCompany::kDate});
        c.db().exec(earlier, {900002, QStringLiteral("92"), TradeCompany::kDate.addDays(-1)});
        leg(c, 1, LegRow());
        leg(c, 2, LegRow());
        leg(c, 3, LegRow());
        // Legs 1 and 3 become EURUSD, which has a rate; leg 2 stays USDINR, which has none.
        c.db().exec(QStringLiteral("UPDATE {IMPORTLEGS} SET SYMBOL = 'EURUSD' WHERE TRADENO IN ('1', '3')"));
        // Only the trade date moves back a day. IMP_DATE stays, so leg 3 is still part of the
        // slice and is booked, but without a rate.
        c.db().exec(QStringLiteral("UPDATE {IMPORTLEGS} SET TRADE_DATE = ? WHERE TRADENO = '3'"), {TradeCompany::kDate.addDays(-1)});
        transfer(c);
        QStringList rates;
        // A null price is printed as "-", so that it cannot be mistaken for a rate of zero.
        auto q = c.db().query(QStringLiteral("SELECT TRADENO, CLIENTCODE, SYMBOL, REF_PRICE FROM {CUTRNMAST} ORDER BY TRADENO, CLIENTCODE"));
        while (q.next())
            rates << QStringLiteral("%1 %2 %3 %4").arg(q.text(0), q.text(1), q.text(2), q.isNull(3) ? QStringLiteral("-") : q.decimal(3).toString());
        // Trade 91 gets its rate although this transfer did not book it: the update covers the
        // date's rows, not just the new ones. Trade 92 lies a day earlier and stays empty. Contra
        // rows get the same rate as their client rows.
        QCOMPARE(rates, QStringList({"1 BRK01 EURUSD 1.0832", "1 C001 EURUSD 1.0832", "2 BRK01 USDINR -", "2 C001 USDINR -",
                                     "3 BRK01 EURUSD -", "3 C001 EURUSD -", "91 C002 EURUSD 1.0832", "92 C002 EURUSD -"}));
    }

    void contraRowsAndClearingHouse()
    {
        TradeCompany c;
        // No exchange contra rows; custodian contra rows still.
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET NOT_CR_CONTRA = 'Y' WHERE EXCHANGE = 'NSE'"));
        // One leg of the firm and one custodial leg under the same parameter show that
        // NOT_CR_CONTRA takes the contra row from CUTRNMAST only.
        LegRow other;
        other.tmid = QStringLiteral("12345");
        leg(c, 1, LegRow());
        leg(c, 2, other);
        transfer(c);
        QCOMPARE(rows(c, QStringLiteral("CUTRNMAST")), QStringList({"C001 3000 11 NSE"}));
        QCOMPARE(rows(c, QStringLiteral("CUCTRNMAST")), QStringList({"BRK01 -3000 11 NSE", "C001 3000 11 NSE"}));

        // From the clearing start date a BSE trade is booked under the clearing house.
        TradeCompany d;
        // The clearing fields are set on the NSE row although the leg is a BSE one. The start date
        // equals the trade date, so the first day itself already counts.
        d.db().exec(QStringLiteral("UPDATE {CUPARA} SET CLEARING_STARTDATE = ?, CLEARING_HOUSE = 'NSE' WHERE EXCHANGE = 'NSE'"),
                    {TradeCompany::kDate});
        LegRow bse;
        bse.exchange = QStringLiteral("BSE");
        leg(d, 1, bse);
        transfer(d, {}, false, QStringLiteral("BSE"));
        // The row moves to the clearing house's exchange, and the exchange it was traded on is
        // kept in EXCH_NEW, hence "NSE/BSE".
        QCOMPARE(rows(d, QStringLiteral("CUTRNMAST")), QStringList({"BRK01 -3000 11 NSE/BSE", "C001 3000 11 NSE/BSE"}));
    }

    // Rows priced as they are booked under the clearing house's exchange, or
    // a leg under another exchange than the slice's, clients with slabs of
    // their own among them, get what the client-by-client pricing of the
    // booked rows gives.
    void rowsOfAnotherExchangeArePricedAsBooked_data()
    {
        QTest::addColumn<bool>("clearing");
        QTest::addColumn<QStringList>("clients");
        // With clearing, both BSE legs end up under NSE. Without it, leg 1 stays on BSE and leg 2
        // is turned into an MCX trade inside the BSE slice.
        QTest::newRow("the clearing house's") << true << QStringList({"C001 NSE", "C002 NSE"});
        QTest::newRow("a leg of another exchange") << false << QStringList({"C001 BSE", "C002 MCX"});
    }
    void rowsOfAnotherExchangeArePricedAsBooked()
    {
        QFETCH(bool, clearing);
        QFETCH(QStringList, clients);
        // Run on both companies alike, so a difference in the final rows can come only from the
        // way they were priced.
        auto prepare = [&](TradeCompany &c) {
            if (clearing)
                c.db().exec(QStringLiteral("UPDATE {CUPARA} SET CLEARING_STARTDATE = ?, CLEARING_HOUSE = 'NSE' WHERE EXCHANGE = 'NSE'"),
                            {TradeCompany::kDate});
            const QString slab = QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, EXCHANGE, SLBFROM, SLBTO, SLB_BROKTYPE, "
                                                "SLB_INSTRUMENT, BROKTYPE, FIXEDBROK, FIXMIN) VALUES (?, ?, ?, ?, 'NN', 'AllTyp', 'Unit', 0, ?)");
            // Each slab gets a rate of its own: 10 and 11 on NSE, 12 and 13 on BSE, 14 and 15 on
            // MCX, the second of each pair being C002's. A row priced from the wrong exchange or
            // the wrong client's slab therefore shows up in the result.
            int rate = 10;
            for (const char *x : {"NSE", "BSE", "MCX"}) {
                c.db().exec(slab, {QStringLiteral("COMMON"), QString::fromLatin1(x), QDate(2026, 1, 1), QDate(2026, 12, 31), rate++});
                c.db().exec(slab, {QStringLiteral("C002"), QString::fromLatin1(x), QDate(2026, 1, 1), QDate(2026, 12, 31), rate++});
            }
            LegRow bse;
            bse.exchange = QStringLiteral("BSE");
            leg(c, 1, bse);
            bse.client = QStringLiteral("C002");
            leg(c, 2, bse);
            // EXCHANGE alone is changed. IMP_EXCHANGE remains BSE, so the transfer of the BSE
            // slice still picks up this leg.
            if (!clearing)
                c.db().exec(QStringLiteral("UPDATE {IMPORTLEGS} SET EXCHANGE = 'MCX' WHERE TRADENO = '2'"));
        };
        // Decimals are read as text, so the two companies are compared on what is stored, digit
        // for digit. Ordering by client and trade number keeps the rows in step even if their
        // serials differ.
        auto priced = [](TradeCompany &c) {
            QStringList out;
            auto q = c.db().query(QStringLiteral("SELECT CLIENTCODE, EXCHANGE, CAST(BROKROUND AS TEXT), BROKTYPE, BROKRECAL, "
                                                 "CAST(TRN_BROK AS TEXT), CAST(NETPRICE AS TEXT) FROM {CUTRNMAST} ORDER BY CLIENTCODE, TRADENO"));
            while (q.next()) {
                QStringList r;
                for (int i = 0; i < 7; ++i)
                    r << q.text(i);
                out << r.join(QLatin1Char(' '));
            }
            return out;
        };
        // Two companies with the same legs: the first is priced client by client after booking and
        // gives the expected rows, the second is priced while booking.
        TradeCompany byClient, asBooked;
        prepare(byClient);
        prepare(asBooked);
        {
            db::Transaction tx(byClient.db());
            TransferArgs a = args(QStringLiteral("BSE"));
            a.listClients = true;
            const TransferResult r = TransferImportedTrades(byClient.db(), a, {});
            // The transfer's own list drives the pricing, one call for each client and exchange,
            // so it must name the exchange the row was booked under and not that of the slice.
            for (const auto &[client, exchange] : r.bookedClients)
                brokerage::ImportBrokerage(byClient.db(), QStringLiteral("CUTRNMAST"), client, TradeCompany::kDate, exchange);
            tx.commit();
        }
        // Not committed: the rows are read back on the same database while the transaction is
        // still open.
        db::Transaction tx(asBooked.db());
        TransferArgs a = args(QStringLiteral("BSE"));
        a.priceBooked = true;
        const TransferResult r = TransferImportedTrades(asBooked.db(), a, {});
        // Checked first, because the transfer reports here whether it priced the rows itself; the
        // comparison below is about that case.
        QVERIFY(r.priced);
        QStringList told;
        for (const auto &[code, exchange] : r.bookedClients)
            told << code + QLatin1Char(' ') + exchange;
        QCOMPARE(told, clients);
        const QStringList expected = priced(byClient);
        QCOMPARE(expected.size(), 4); // and the two contra rows
        // Makes sure the reference rows were really priced. Without it, two sets left equally
        // unpriced would compare equal and the test would prove nothing.
        QCOMPARE(expected.filter(QStringLiteral(" Y ")).size(), 2);
        QCOMPARE(priced(asBooked), expected);
    }

    // GST state codes: the client's or branch's state, else the exchange's
    // default, on the rows just booked and on the date's earlier trades
    // (another exchange's, stale or without codes); another date's are left.
    void stateCodesOfTheDate()
    {
        TradeCompany c;
        // Rows of another exchange than the one transferred, placed there as earlier trades, with
        // the dealing state left null.
        const QString earlier = QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADE_DATE, EXCHANGE, CLIENTCODE, BRCODE, "
                                               "CLIENT_STATECD, DEALING_STATECD) VALUES (?, ?, 'BSE', ?, ?, ?, NULL)");
        // A stale client state 99 that has to be replaced by C002's own 29, while branch BR1
        // supplies the dealing state 24.
        c.db().exec(earlier, {900001, TradeCompany::kDate, QStringLiteral("C002"), QStringLiteral("BR1"), QStringLiteral("99")});
        c.db().exec(earlier, {900002, TradeCompany::kDate, QStringLiteral("C003"), QString(), QString()});
        // Same as the row before but a day earlier; it must come out with both codes still empty.
        c.db().exec(earlier, {900003, TradeCompany::kDate.addDays(-1), QStringLiteral("C003"), QString(), QString()});
        LegRow second;
        second.client = QStringLiteral("C002");
        LegRow unknown; // a client missing from the master has no state code at all
        unknown.client = QStringLiteral("C404");
        leg(c, 1, LegRow());
        leg(c, 2, second);
        leg(c, 3, unknown);
        transfer(c);
        QStringList codes;
        // The trade date leads the order, so the row of the day before is the first one in the
        // expected list.
        auto q = c.db().query(QStringLiteral("SELECT EXCHANGE, CLIENTCODE, CLIENT_STATECD, DEALING_STATECD, TRADE_DATE FROM {CUTRNMAST} "
                                             "ORDER BY TRADE_DATE, EXCHANGE, CLIENTCODE, TRADENO"));
        while (q.next())
            codes << QStringLiteral("%1 %2 %3 %4%5").arg(q.text(0), q.text(1), q.text(2), q.text(3),
                                                      q.date(4) == TradeCompany::kDate ? QString() : QStringLiteral(" earlier"));
        // C001 has no state of its own and takes the default 27, with 24 from its branch; C002 has
        // its own 29 and no branch. The three NSE contra rows take the default as BRK01's state.
        // C404 gets not even the default, although its contra row does. The first entry has three
        // spaces because both of its codes are empty.
        QCOMPARE(codes, QStringList({"BSE C003   earlier", "BSE C002 29 24", "BSE C003 27 ", "NSE BRK01 27 ", "NSE BRK01 27 ",
                                     "NSE BRK01 27 ", "NSE C001 27 24", "NSE C002 29 ", "NSE C404  "}));
    }

    // A contra row's client state code is its own client's: the code it is
    // booked under (a listed client's own state, none for a code the master
    // lacks) or the broker's (its own, the exchange's default, or none when
    // the master lacks the broker), on each way of finding the contra code.
    void contraStateCodes_data()
    {
        QTest::addColumn<int>("way"); // 0 reverse codes, 1 terminal broker codes, 2 user-id wise
        QTest::addColumn<QString>("broker"); // the broker's state code; "-" leaves it out of the master
        QTest::addColumn<QString>("brokerRow");
        // Three ways times three broker cases make nine rows, and the outcome must not depend on
        // the way.
        for (int way : {0, 1, 2}) {
            const QByteArray w = QByteArray::number(way);
            QTest::newRow(QByteArray(w + " own state").constData()) << way << QStringLiteral("33") << QStringLiteral("BRK01 33");
            // An empty broker state leaves BRK01 in the master without one, so the NSE default 28
            // applies.
            QTest::newRow(QByteArray(w + " default").constData()) << way << QString() << QStringLiteral("BRK01 28");
            QTest::newRow(QByteArray(w + " unlisted").constData()) << way << QStringLiteral("-") << QStringLiteral("BRK01 ");
        }
    }
    void contraStateCodes()
    {
        QFETCH(int, way);
        QFETCH(QString, broker);
        QFETCH(QString, brokerRow);
        TradeCompany c;
        // Each exchange a default state of its own: the rows take their exchange's.
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DEF_STCODE = CASE EXCHANGE WHEN 'NSE' THEN '28' WHEN 'BSE' THEN '26' "
                                   "WHEN 'MCX' THEN '25' ELSE '24' END"));
        if (broker == QLatin1String("-"))
            c.db().exec(QStringLiteral("DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'BRK01'"));
        else if (!broker.isEmpty())
            c.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET GSTSTATECODE = ? WHERE PAR_CODE = 'BRK01'"), {broker});
        // For way 2 both switches stay off; that way is chosen by calling the other transfer
        // function.
        CompanySettings s;
        s.UseReverseCodeMaster = way == 0;
        s.ContraOnTerminalBrokerCode = way == 1;
        // C002 is listed with its own state 29, and NOSUCH is a code the master does not have.
        // With the broker as the third, they cover the three sources of a contra row's state.
        const QStringList codes = {QStringLiteral("C002"), QStringLiteral("NOSUCH")};
        // Each leg has its own client code (X0 to X2) and user id (100 to 102), so that one master
        // row leads to one contra code.
        for (int i = 0; i < 3; ++i) {
            LegRow l;
            l.org = QStringLiteral("X%1").arg(i);
            l.user = QStringLiteral("10%1").arg(i);
            leg(c, i + 1, l);
            // Reverse codes need a row for the third leg too, naming BRK01. The other ways fall
            // back on the broker when no terminal matches, so only two rows are written.
            if (way == 0) // the third the broker's own code
                c.db().exec(QStringLiteral("INSERT INTO {CUREVERSE_CODE} (CODE, REVERSE, EXCHANGE) VALUES (?, ?, 'NSE')"),
                            {l.org, i == 2 ? QStringLiteral("BRK01") : codes[i]});
            else if (i < 2) // the third booked under the broker
                c.terminal(QStringLiteral("NSE"), way == 1 ? QStringLiteral("V") : QString(), way == 1 ? l.org : l.user,
                           QStringLiteral("C001"), {}, {}, {}, codes[i]);
        }
        transfer(c, s, way == 2);
        QStringList out;
        auto q = c.db().query(QStringLiteral("SELECT CLIENTCODE, CLIENT_STATECD FROM {CUTRNMAST} ORDER BY CLIENTCODE"));
        while (q.next())
            out << q.text(0) + QLatin1Char(' ') + q.text(1);
        // The three C001 rows are the client side and take NSE's default 28; the other three are
        // the contra rows, with the broker's varying by data row.
        QCOMPARE(out, QStringList({brokerRow, "C001 28", "C001 28", "C001 28", "C002 29", "NOSUCH "}));
    }

    // The terminal's remark, cut to the column, for the trades of its user id and CTCL id.
    void terminalRemarks()
    {
        TradeCompany c;
        CompanySettings s;
        s.RemarkFromTerminalMaster = true;
        // The terminal's CTCL id has 12 digits.
        c.db().exec(QStringLiteral("INSERT INTO {CUBRANCHFILE} (EXCHANGE, BRANCHCODE, CTCLID, REMARKS) VALUES "
                                   "('NSE', '101', '111122223333', 'DESK-ONE-LONG')"));
        LegRow withCtcl;
        // One digit longer than the terminal's id and still expected to match, so the trailing 9
        // plays no part in the lookup.
        withCtcl.ctcl = QStringLiteral("1111222233339");
        leg(c, 1, withCtcl);
        leg(c, 2, LegRow());
        transfer(c, s);
        QStringList remarks;
        auto q = c.db().query(QStringLiteral("SELECT TRADENO, CLIENTCODE, REMARK FROM {CUTRNMAST} ORDER BY TRADENO, CLIENTCODE"));
        while (q.next())
            remarks << QStringLiteral("%1 %2 %3").arg(q.text(0), q.text(1), q.text(2));
        // The remark is cut to six characters, and the contra row gets it as well. Leg 2 has the
        // same user id but no CTCL id and stays without a remark, so the user id alone is not
        // enough.
        QCOMPARE(remarks, QStringList({"1 BRK01 DESK-O", "1 C001 DESK-O", "2 BRK01 ", "2 C001 "}));
    }

    void reverseCodesAndIgnoredUsers()
    {
        TradeCompany c;
        CompanySettings s;
        s.UseReverseCodeMaster = true;
        // The first two rows both fit the default leg, one by its client code X1 and one by its
        // user id 101; the third is there for a leg that fits by code only.
        c.db().exec(QStringLiteral("INSERT INTO {CUREVERSE_CODE} (CODE, USERID, REVERSE, EXCHANGE) VALUES "
                                   "('X1', NULL, 'REVCODE', 'NSE'), (NULL, '101', 'REVUSER', 'NSE'), ('X2', NULL, 'REVCODE', 'NSE')"));
        c.db().exec(QStringLiteral("INSERT INTO {IGNORE_USER} (USERID) VALUES ('999')"));
        LegRow byCode;
        byCode.org = QStringLiteral("X2");
        // User 102 has no reverse code, which leaves the client code X2 to decide.
        byCode.user = QStringLiteral("102");
        LegRow ignored;
        ignored.user = QStringLiteral("999");
        leg(c, 1, LegRow()); // the user id's reverse code wins over the client code's
        leg(c, 2, byCode);
        leg(c, 3, ignored);
        const TransferResult r = transfer(c, s);
        QCOMPARE(rows(c, QStringLiteral("CUTRNMAST")),
                 QStringList({"C001 3000 11 NSE", "C001 3000 11 NSE", "REVCODE -3000 11 NSE", "REVUSER -3000 11 NSE"}));
        // An ignored leg is marked I, apart from the S of a leg set aside, and it has a counter of
        // its own in the result.
        QCOMPARE(flags(c), QStringLiteral("YYI"));
        QCOMPARE(r.ignored, 1);
        QVERIFY(r.notes.join(QString()).contains(QStringLiteral("ignored terminal user ids")));
    }

    void custodialByClientFlag()
    {
        TradeCompany c;
        CompanySettings s;
        // With this setting the client's CUSTODIAN flag decides the table: C100's leg carries the
        // firm's own member id and still goes to CUCTRNMAST.
        s.SplitCustodianByClientFlag = true;
        c.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, CUSTODIAN) VALUES "
                                   "('C001', 'NSE', 'N'), ('C100', 'NSE', 'Y')"));
        LegRow custodial;
        custodial.client = QStringLiteral("C100");
        LegRow unknown;
        // C002 is in the party master but has no row in CUPARTYMST_FIXES. With no flag to go by,
        // its leg is set aside and not taken as either kind.
        unknown.client = QStringLiteral("C002");
        leg(c, 1, LegRow());
        leg(c, 2, custodial);
        leg(c, 3, unknown);
        transfer(c, s);
        QCOMPARE(rows(c, QStringLiteral("CUTRNMAST")), QStringList({"BRK01 -3000 11 NSE", "C001 3000 11 NSE"}));
        QCOMPARE(rows(c, QStringLiteral("CUCTRNMAST")), QStringList({"BRK01 -3000 11 NSE", "C100 3000 11 NSE"}));
        QCOMPARE(flags(c), QStringLiteral("YYS"));
    }

    void userIdWiseTransfer()
    {
        TradeCompany c;
        // User 101 is the default of LegRow, so legs 1 and 2 both come from this terminal; leg 3
        // uses a user id no terminal has.
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C001"), {}, {}, {}, QStringLiteral("TERMBRK"));
        LegRow other;
        other.tmid = QStringLiteral("12345");
        other.status = QStringLiteral("05");
        LegRow noTerminal;
        noTerminal.user = QStringLiteral("777");
        leg(c, 1, LegRow());
        leg(c, 2, other);
        leg(c, 3, noTerminal);
        transfer(c, {}, true);
        // Leg 1's contra row goes to the terminal's broker code, leg 3's to BRK01 because no
        // terminal was found.
        QCOMPARE(rows(c, QStringLiteral("CUTRNMAST")),
                 QStringList({"BRK01 -3000 11 NSE", "C001 3000 11 NSE", "C001 3000 11 NSE", "TERMBRK -3000 11 NSE"}));
        // custodial rows keep the file's status here
        QCOMPARE(rows(c, QStringLiteral("CUCTRNMAST")), QStringList({"BRK01 -3000 05 NSE", "C001 3000 05 NSE"}));
        QCOMPARE(flags(c), QStringLiteral("YYY"));
    }
};

// The class is defined in a .cpp file with Q_OBJECT, so its moc output has to be included below
// for the test to link.
KOVRA_TEST(TransferTest)
#include "TransferTest.moc"
