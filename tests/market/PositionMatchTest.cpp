/*
 * Tests the comparison of our own trades with the positions of the exchange, and the merger that
 * moves positions from one exchange to another. For the comparison, prepare() fills {CUTRNMAST}
 * and {CUPOSITION}, and the rows from matchPositions are checked as text. For the merger,
 * checkMerge tests the request and returns a plan, which mergePositions then carries out; both are
 * handed the function that verifies the password. A plan holds good just until someone else
 * merges, so the tests also run one that has been overtaken.
 */
#include "MarketTestSupport.h"
#include "TestMain.h"

#include "market/PositionMatch.h"

#include "core/Refusal.h"

#include <QTest>

using namespace kovra;
using namespace kovra::market;

namespace positionmatchtest {

const QDate Day(2010, 2, 26);
Decimal dec(const char *t) { return Decimal::fromString(QString::fromLatin1(t)); }

// Each line reads symbol, expiry, ours, exchange, difference, where the difference is ours less
// the exchange's. The lines aren't sorted here, so the expected texts also fix the order in which
// matchPositions returns them.
QString text(const QList<MatchRow> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << QStringLiteral("%1|%2|%3|%4|%5").arg(r.symbol, r.expiry.toString(Qt::ISODate), r.ours.toString(),
                                                     r.exchange.toString(), r.diff().toString());
    return out.join(QLatin1Char('\n'));
}

// The trade table's clearing member rows and a position file: USDINR Feb
// matches, EURINR differs by a quantity, GBPINR is missing from our side.
void prepare(test::MarketCompany &c)
{
    // Names the client code whose trades count as our side for NSE when no client is asked for.
    // This keeps the 5 units of C999 out of the USDINR line.
    c.t->exec(QStringLiteral("UPDATE {CUPARA} SET COMCMID = 'CM01' WHERE EXCHANGE = 'NSE'"));
    const QString trade = QStringLiteral(
        "INSERT INTO {CUTRNMAST} (TRADE_DATE, EXCHANGE, CLIENTCODE, SYMBOL, EXPIRYDATE, TRN_QTY, UNIT, TRADEPRICE, REF_PRICE, "
        "MULTIPLIER, TRADESTATUS) VALUES (?, 'NSE', ?, ?, ?, ?, ?, ?, ?, 1, ?)");
    const QDate feb = Day, mar(2010, 3, 29);
    c.t->exec(trade, {Day, "CM01", "USDINR", feb, 2000, 2, "46.10", QVariant(), "11"});
    c.t->exec(trade, {Day, "CM01", "EURINR", mar, 3000, 3, "62.00", QVariant(), "11"});
    // If the position comparison took this row, our EURINR side would be 3 - 3 = 0 instead of 3.
    // The money comparison does count it.
    c.t->exec(trade, {Day, "CM01", "EURINR", mar, -3000, -3, "62.10", QVariant(), "CF"}); // not a traded row
    c.t->exec(trade, {Day, "C999", "USDINR", feb, 5000, 5, "46", QVariant(), "11"});      // another client
    const QString pos = QStringLiteral(
        "INSERT INTO {CUPOSITION} (PDATE, EXCHANGE, CLIENTCD, SYMBOL, EXPIRY_DATE, BFLONGQTY, BOPEN_QTY, BFSHORTQTY, SOPEN_QTY, "
        "MTMSETT_VAL, SETTPRICE) VALUES (?, 'NSE', ?, ?, ?, 0, ?, 0, ?, ?, 46)");
    c.t->exec(pos, {Day, "C001", "USDINR", feb, 2, 0, "-40"});
    c.t->exec(pos, {Day, "C001", "EURINR", mar, 2, 0, "-300"});
    // No trade has this symbol, so the contract reaches the result from the position file alone.
    c.t->exec(pos, {Day, "C002", "GBPINR", mar, 0, 4, "25"});
}

class PositionMatchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void positionsShowMatchDifferenceAndMissingContract()
    {
        test::MarketCompany c;
        prepare(c);
        MatchRequest r{QStringLiteral("NSE"), Day, MatchBasis::Position, QString(), QString()};
        // Our side is counted in UNIT, not TRN_QTY: the 3000 of EURINR stands as 3 against 2, a
        // difference of 1. GBPINR has 0 on our side and is still listed.
        QCOMPARE(text(matchPositions(c.db(), r)),
                 QStringLiteral("EURINR|2010-03-29|3|2|1\nGBPINR|2010-03-29|0|4|-4\nUSDINR|2010-02-26|2|2|0"));
        r.symbol = QStringLiteral("USDINR");
        QCOMPARE(text(matchPositions(c.db(), r)), QStringLiteral("USDINR|2010-02-26|2|2|0"));
    }

    // The MCX comparison used to add the settlement price to the money.
    void mtmComparesMoneyOnly()
    {
        test::MarketCompany c;
        prepare(c);
        MatchRequest r{QStringLiteral("NSE"), Day, MatchBasis::Mtm, QString(), QString()};
        // Our money is quantity times price, summed by contract. EURINR gives 3000 x 62.00 - 3000
        // x 62.10 = -300 and agrees with the file; USDINR gives 2000 x 46.10 = 92200, which less
        // -40 is 92240.
        QCOMPARE(text(matchPositions(c.db(), r)),
                 QStringLiteral("EURINR|2010-03-29|-300|-300|0\nGBPINR|2010-03-29|0|25|-25\nUSDINR|2010-02-26|92200|-40|92240"));
        // The trades stay under NSE, so our side falls to 0 and the exchange's money stands alone.
        // SETTPRICE is 46 on each row: were it added, USDINR would show 6 instead of -40.
        c.t->exec(QStringLiteral("UPDATE {CUPOSITION} SET EXCHANGE = 'MCX'"));
        r.exchange = QStringLiteral("MCX");
        QCOMPARE(text(matchPositions(c.db(), r)),
                 QStringLiteral("EURINR|2010-03-29|0|-300|300\nGBPINR|2010-03-29|0|25|-25\nUSDINR|2010-02-26|0|-40|40"));
        // A client narrows both sides to that client.
        r = {QStringLiteral("NSE"), Day, MatchBasis::Position, QString(), QStringLiteral("C999")};
        // The client asked for takes the place of the clearing member's code, so the trade of C999
        // now counts with its 5 units. No position row belongs to C999, which leaves 0 on the
        // other side.
        QCOMPARE(text(matchPositions(c.db(), r)), QStringLiteral("USDINR|2010-02-26|5|0|5"));
    }

    void mergerGateNeedsRightAndAdminPassword()
    {
        test::MarketCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, RECORDID, PASSWRD1) VALUES ('ADMIN', '00', 'stored:SECRET')"));
        // The two users differ just in the third and fourth characters of SECTYPE, and that
        // decides who may merge.
        c.t->exec(QStringLiteral("INSERT INTO {CUMNUFILE} (USERID, MNUNAME, SECTYPE) VALUES ('OPER', 'Position Matching', '01110'), "
                                 "('VIEWER', 'Position Matching', '01000')"));
        const PasswordVerifier verify = [](db::Database &db, const QString &typed) {
            return db.exists(QStringLiteral("SELECT 1 FROM {USERFILE} WHERE RECORDID = '00' AND PASSWRD1 = ?"),
                             {QString(QStringLiteral("stored:") + typed)});
        };
        // Small letters are accepted for a password stored in capitals, while a missing letter is
        // not.
        QVERIFY(adminPasswordMatches(c.db(), QStringLiteral("secret"), verify));
        QVERIFY(!adminPasswordMatches(c.db(), QStringLiteral("secre"), verify));
        // Without a verifier the answer is no even for the right password, so a caller that
        // forgets to supply one can't get through.
        QVERIFY(!adminPasswordMatches(c.db(), QStringLiteral("secret"), PasswordVerifier()));
        MergeRequest m{Day, QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("CF1"), QStringLiteral("CT1"),
                       QStringLiteral("OPER"), QStringLiteral("secret")};
        // The unchanged request has to pass first. Each refusal below then comes from the one
        // field altered in its copy.
        checkMerge(c.db(), m, verify);
        // Returns the refusal's text, or an empty string if the request was accepted, so a request
        // let through by mistake fails the comparison.
        const auto refused = [&](MergeRequest bad) {
            try {
                checkMerge(c.db(), bad, verify);
                return QString();
            } catch (const Refusal &e) {
                return e.text();
            }
        };
        MergeRequest viewer = m;
        viewer.userId = QStringLiteral("VIEWER");
        QCOMPARE(refused(viewer), QStringLiteral("You have no right to run the position merger."));
        MergeRequest wrong = m;
        wrong.password = QStringLiteral("guess");
        QCOMPARE(refused(wrong), QStringLiteral("Invalid Admin Password!"));
        MergeRequest noContra = m;
        noContra.toContra.clear();
        QCOMPARE(refused(noContra), QStringLiteral("Contra Client Codes are Mandatory!"));
        MergeRequest same = m;
        same.to = QStringLiteral("NSE");
        QCOMPARE(refused(same), QStringLiteral("The From and To Exchange must differ."));
    }

    // Futures carried forward move with fresh serials; open options are closed
    // and reopened group by group; all in one transaction. A second merger
    // asked before the first ran is refused, naming who merged and when, and
    // moves nothing (it went through, moving nothing, and said it was done).
    void mergerMovesPositionsWithFreshSerials()
    {
        test::MarketCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, RECORDID, PASSWRD1) VALUES ('ADMIN', '00', 'stored:SECRET')"));
        c.t->exec(QStringLiteral("INSERT INTO {CUMNUFILE} (USERID, MNUNAME, SECTYPE) VALUES ('OPER', 'Position Matching', '01111')"));
        const PasswordVerifier verify = [](db::Database &db, const QString &typed) {
            return db.exists(QStringLiteral("SELECT 1 FROM {USERFILE} WHERE RECORDID = '00' AND PASSWRD1 = ?"),
                             {QString(QStringLiteral("stored:") + typed)});
        };
        const QString row = QStringLiteral(
            "INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADE_DATE, EXCHANGE, CLIENTCODE, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, "
            "SECURITYNAME, INSTRUMENT_TYPE, TRN_QTY, UNIT, TRADEPRICE, MULTIPLIER, TRADESTATUS) "
            "VALUES (?, ?, 'NSE', ?, 'USDINR', ?, ?, ?, 'C', ?, ?, ?, 46, 1, ?)");
        const QDate mar(2010, 3, 29);
        // CF1 is the contra code given for NSE, so this position must arrive at BSE under CT1. The
        // K01 row below isn't a contra and keeps its client code.
        c.t->exec(row, {101, Day, "CF1", mar, 0, "FX", "FUTCUR", 2000, 2, "CF"});
        c.t->exec(row, {102, Day, "K01", mar, 0, "FX", "FUTCUR", -1000, -1, "CF"});
        // This trade and the next share client, expiry, strike and option type, so they form one
        // group of 4000: one row closes it at NSE and one reopens it at BSE.
        c.t->exec(row, {103, Day.addDays(-3), "K01", mar, 46, "CE", "OPTCUR", 2000, 2, "11"});
        c.t->exec(row, {104, Day.addDays(-2), "K01", mar, 46, "CE", "OPTCUR", 2000, 2, "11"});
        c.t->exec(row, {105, Day.addDays(-1), "CF1", mar, 47, "PE", "OPTCUR", 1000, 1, "11"});
        c.t->exec(row, {106, Day.addDays(-1), "CF1", mar, 47, "PE", "OPTCUR", -1000, -1, "11"}); // closed: not moved
        c.t->exec(row, {107, Day.addDays(-1), "K02", Day, 46, "CE", "OPTCUR", 1000, 1, "11"});   // expires on the day
        MergeRequest m{Day, QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("CF1"), QStringLiteral("CT1"),
                       QStringLiteral("OPER"), QStringLiteral("SECRET")};
        const QString all = QStringLiteral("SELECT EXCHANGE, CLIENTCODE, STRIKEPRICE, TRADESTATUS, TRN_QTY, UNIT, FILETYPE, EXCH_NEW "
                                           "FROM {CUTRNMAST} WHERE TRADE_DATE = ?");
        // Sees just the rows of the merger's day, which at this point are the two futures; the
        // option trades are of earlier days.
        const QStringList before = c.rows(all, {Day});
        c.t->exec(QStringLiteral("INSERT INTO {CUMNUFILE} (USERID, MNUNAME, SECTYPE) VALUES ('ANITA', 'Position Matching', '01111')"));
        MergeRequest second = m;
        second.userId = QStringLiteral("ANITA");
        // Made before the first merger runs, so it records a state that the merger then changes.
        // Moved below the loop, it would no longer be overtaken.
        const MergePlan asked = checkMerge(c.db(), second, verify);
        // Lets each statement fail in turn until a merger gets through, and after each failure the
        // day must be as it was. checkMerge runs inside the loop too, so its own statements are
        // also made to fail and each attempt has a new plan.
        for (int n = 1;; ++n) {
            c.db().failStatement(n);
            try {
                mergePositions(c.db(), checkMerge(c.db(), m, verify), verify);
                c.db().failStatement(0);
                break;
            } catch (const db::DbError &) {
                c.db().failStatement(0);
                QCOMPARE(c.rows(all, {Day}), before);
            }
        }
        // Two rows have become eight. Each future keeps its NSE row, with status CL instead of CF,
        // and gains a CF row and an opposite CL row at BSE. The option group adds -4000 at NSE and
        // 4000 at BSE. FILETYPE and EXCH_NEW are set on the six new rows alone.
        QCOMPARE(c.rows(all, {Day}), QStringList({
            "BSE|CT1|0|CF|2000|2|CL|NSE", "BSE|CT1|0|CL|-2000|-2|CL|NSE", "BSE|K01|0|CF|-1000|-1|CL|NSE",
            "BSE|K01|0|CL|1000|1|CL|NSE", "BSE|K01|46|CL|4000|4|CL|NSE",
            "NSE|CF1|0|CL|2000|2|-|-", "NSE|K01|0|CL|-1000|-1|-|-", "NSE|K01|46|CL|-4000|-4|CL|NSE"}));
        const QStringList merged = c.rows(all, {Day});
        try {
            mergePositions(c.db(), asked, verify);
            QFAIL("merged twice");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QStringLiteral("BSE 26-02-2010 was merged into another exchange by OPER on 16-06-2025 at 10:30:00 since the "
                                              "question: nothing was posted. Look at the positions of both exchanges first; merge again only what is still to "
                                              "move."));
        }
        // The overtaken plan must leave no trace, not even rows with a quantity of zero.
        QCOMPARE(c.rows(all, {Day}), merged);
        // Every row the merger wrote has a serial of its own.
        QCOMPARE(c.count(QStringLiteral("{CUTRNMAST} WHERE TRN_SLNO IS NULL")), 0);
        // COUNT(DISTINCT) skips nulls, so the check for null serials goes first. Equal counts then
        // mean that no serial is used twice, the 101 to 107 set above included.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(DISTINCT TRN_SLNO) FROM {CUTRNMAST}")).toInt(),
                 c.count(QStringLiteral("{CUTRNMAST}")));
    }

    void maxCarryForwardDatePerExchange()
    {
        test::MarketCompany c;
        prepare(c);
        // Of the trades from prepare(), the EURINR row alone has status CF, and it is dated 26
        // February. Asked about 29 March, the day it expires, the list is empty.
        QCOMPARE(maxCarryForwardDates(c.db(), Day), QStringList({"NSE - 26-02-2010"}));
        QCOMPARE(maxCarryForwardDates(c.db(), QDate(2010, 3, 29)), QStringList());
    }
};

KOVRA_TEST(PositionMatchTest)

} // namespace positionmatchtest

#include "PositionMatchTest.moc"
