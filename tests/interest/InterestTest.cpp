/*
 * Runs the interest calculation on small companies built row by row and compares the stored tables
 * with figures worked out by hand. Ledger lines become day totals in BALANCEFILE1, then a balance
 * brought forward and running balances in CRUNBAL, and from those each day's interest, relief and
 * taxes. Ledger amounts are debit positive while balances and interest are credit positive, so
 * signs flip between what a test keys and what it expects. The first two tests call the balance
 * builder alone, inside their own transaction; the rest go through the whole calculation. In the
 * expected rows "-" stands for a column without a value, which is not the same as 0.
 */
#include "InterestFixture.h"
#include "TestMain.h"

#include "accounts/Balances.h"
#include "core/Refusal.h"
#include "db/DbError.h"
#include "interest/InterestCalc.h"

#include <QTest>

using namespace kovra;
using namespace kovra::test;

namespace interesttest {

// Date From for the tests that call buildBalances directly; the whole calculation gets its period
// as dd-MM-yyyy text instead.
const QDate kFrom(2017, 4, 10);

// The capital-market database the security relief values deposits by,
// named in SYSTEM's list of databases: its settlements of 10-04-2017 and
// its scrips INFY and TCS, without prices.
struct ReliefMarket {
    // Both settlements start on this day, and the relief tests use it as their one-day period and
    // as the margin date. Moving it means moving the period texts in those tests too.
    static inline const QDate kDay{2017, 4, 10};
    // Held as members so that both schemas last as long as the market object, which is why the
    // tests keep it in a named local until their checks are done.
    LinkedSchema system, cap;
    explicit ReliefMarket(InterestCompany &c) : system(c.t, QStringLiteral("SYSTEM")), cap(c.t, QStringLiteral("CAPDB"))
    {
        // The text starts inside the {TABLE@LINK} form that the exec calls write in full, so it
        // has the closing brace but no opening one.
        system.create(QStringLiteral("DBMAST@SYSTEM} (EXCHANGE VARCHAR(10), SEP_DB VARCHAR(1), LINKNAME VARCHAR(30), DBUSER VARCHAR(30))"));
        c.t->exec(QStringLiteral("INSERT INTO {DBMAST@SYSTEM} VALUES ('NSE', 'Y', 'CAPDB', 'CAPDB')"));
        cap.create(QStringLiteral("SETTFILE@CAPDB} (SETTNO VARCHAR(20), PERIODFROM DATE)"));
        cap.create(QStringLiteral("RATEFILE@CAPDB} (RATE_CODE VARCHAR(20), RATE_SETTNO VARCHAR(20), CLOS NUMERIC(18,4), RATE_VAR NUMERIC(9,4))"));
        cap.create(QStringLiteral("CLGRATE@CAPDB} (CLG_SCRIPCD VARCHAR(20), CLG_SETTNO VARCHAR(20), CLG_RATE NUMERIC(18,4), RATE_VAR NUMERIC(9,4))"));
        cap.create(QStringLiteral("SHAREMST@CAPDB} (SH_CODE VARCHAR(20), VARIANCE NUMERIC(9,4))"));
        // Closing prices in RATEFILE are keyed under the NN settlement and clearing rates in
        // CLGRATE under the BR one, so both numbers need a row for the day.
        c.t->exec(QStringLiteral("INSERT INTO {SETTFILE@CAPDB} VALUES ('NN2017070', ?), ('BR2017070', ?)"), {kDay, kDay});
        // VARIANCE stays NULL for both scrips, so a haircut in these tests can come only from the
        // RATE_VAR of a price row.
        c.t->exec(QStringLiteral("INSERT INTO {SHAREMST@CAPDB} VALUES ('INFY', NULL), ('TCS', NULL)"));
    }
};

// Ledger lines "CODE dd-mm amount [scrip]" of 2017 (a debit positive).
void keyLedger(InterestCompany &c, const QStringList &lines)
{
    for (const QString &l : lines) {
        const QStringList p = l.split(QLatin1Char(' '));
        const QDate day = QDate::fromString(p[1] + QStringLiteral("-2017"), QStringLiteral("dd-MM-yyyy"));
        // value(3) gives an empty scrip when the line has three words, where p[3] would be out of
        // range. The first three words are indexed directly and must be there.
        c.ledger(p[0], day, p[2], QStringLiteral("DLYMTM"), p.value(3));
    }
}

// The balances and the interest of one period, each from the ledger as a
// company holds it, on both engines.
class InterestCalcTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The balance brought forward to Date From, then each later day's
    // movement, with the running balance; the work table keeps every day,
    // those up to Date From too, one row each.
    void balancesBringForwardThenRun_data()
    {
        // Qt Test calls this _data slot first and then the slot of the same name once per row.
        // Column names and types must match what that slot fetches.
        QTest::addColumn<QStringList>("ledger");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QStringList>("expected"); // CRUNBAL: code|day|balance|running
        QTest::addColumn<QStringList>("days");     // BALANCEFILE1: code|day|debit|credit
        // 5,000 Dr less 2,000 Cr is 3,000 Dr, so the opening row is -3,000; 1,000 Dr the next day
        // makes the running balance -4,000. Each day before Date From still has its own row in the
        // work table.
        QTest::newRow("5,000 Dr and 2,000 Cr before, 1,000 Dr after: each earlier day kept")
            << QStringList{"A101 01-04 5000", "A101 02-04 -2000", "A101 11-04 1000"} << QString()
            << QStringList{"A101|10-04|-3000|-3000", "A101|11-04|-1000|-4000"}
            << QStringList{"A101|01-04|5000|0", "A101|02-04|0|2000", "A101|11-04|1000|0"};
        // With nothing dated up to Date From there is nothing to bring forward, and the running
        // balance starts from the first movement.
        QTest::newRow("a first movement after Date From has no opening row")
            << QStringList{"A101 12-04 100"} << QString() << QStringList{"A101|12-04|-100|-100"} << QStringList{"A101|12-04|100|0"};
        // The opening row depends on whether earlier days exist, not on their sum: +100 and -100
        // on two days bring forward 0 and still give a row.
        QTest::newRow("earlier rows summing to 0 keep an opening row of 0")
            << QStringList{"A101 01-04 100", "A101 02-04 -100"} << QString() << QStringList{"A101|10-04|0|0"}
            << QStringList{"A101|01-04|100|0", "A101|02-04|0|100"};
        // Here both amounts fall on one day, so the day itself nets to 0 and is missing from the
        // work table as well, unlike the two separate days above.
        QTest::newRow("a day netting to 0 gives no row")
            << QStringList{"A101 12-04 100", "A101 12-04 -100"} << QString() << QStringList{} << QStringList{};
        // buildBalances is given Date From but no end date, so it sets no upper limit on the days
        // it keeps.
        QTest::newRow("movements after the period stay")
            << QStringList{"A101 30-06 250"} << QString() << QStringList{"A101|30-06|-250|-250"} << QStringList{"A101|30-06|250|0"};
        QTest::newRow("margin lines are left out unless asked for")
            << QStringList{"A101 11-04 100", "A101 11-04 900 CDSMAR"} << QString() << QStringList{"A101|11-04|-100|-100"}
            << QStringList{"A101|11-04|100|0"};
        // The 900 on scrip CDSMAR now joins the 100 of the same day: one row of 1,000, not two
        // rows.
        QTest::newRow("margin lines count when margins are not excluded")
            << QStringList{"A101 11-04 100", "A101 11-04 900 CDSMAR"} << QStringLiteral("margin")
            << QStringList{"A101|11-04|-1000|-1000"} << QStringList{"A101|11-04|1000|0"};
        QTest::newRow("Client From without Client To takes that client, not nobody")
            << QStringList{"A101 11-04 100", "B202 11-04 200"} << QStringLiteral("from=B202")
            << QStringList{"B202|11-04|-200|-200"} << QStringList{"B202|11-04|200|0"};
        // The test itself creates D404 with an empty branch, and it is listed under HO next to
        // A101, while C303 is left out.
        QTest::newRow("branch HO takes clients without a branch")
            << QStringList{"A101 11-04 100", "C303 11-04 300", "D404 11-04 400"} << QStringLiteral("branch=HO")
            << QStringList{"A101|11-04|-100|-100", "D404|11-04|-400|-400"} << QStringList{"A101|11-04|100|0", "D404|11-04|400|0"};
        // E505 is named "SM-Sub Broker" and is left out by that name; its branch and state are
        // those of an ordinary client.
        QTest::newRow("SM- accounts and other groups have no balance")
            << QStringList{"E505 11-04 100", "INT01 11-04 -100"} << QString() << QStringList{} << QStringList{};
    }

    void balancesBringForwardThenRun()
    {
        QFETCH(QStringList, ledger);
        QFETCH(QString, options);
        QFETCH(QStringList, expected);
        // Each data row gets a company of its own, so a fixed run number cannot meet rows left by
        // another case.
        InterestCompany c;
        // D404 has no branch, for the HO case, and E505 has the SM- name. Both exist in every row
        // but show up only where the ledger moves them.
        c.client(QStringLiteral("D404"), QStringLiteral("HARI"), QStringLiteral("27"), QString());
        c.client(QStringLiteral("E505"), QStringLiteral("SM-Sub Broker"), QStringLiteral("27"), QStringLiteral("HO"));
        keyLedger(c, ledger);
        accounts::BalanceSources s;
        // Margins are excluded unless the options text says "margin", so an empty text is the
        // default case.
        s.excludeMargin = !options.contains(QLatin1String("margin"));
        // A row carries one option at most. The offsets skip the prefix: 5 characters for "from=",
        // 7 for "branch=". clientTo is left unset on purpose for the Client From case.
        if (options.startsWith(QLatin1String("from=")))
            s.clients.clientFrom = options.mid(5);
        if (options.startsWith(QLatin1String("branch=")))
            s.clients.branch = options.mid(7);
        // The transaction belongs to the caller here: buildBalances writes inside it, and the
        // tables are read after the commit.
        db::Transaction tx(c.db());
        // 7 is the run number the rows are filed under; the queries below must ask for the same
        // one.
        const accounts::BalanceCount count = accounts::buildBalances(c.db(), 7, kFrom, s);
        tx.commit();
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CODE, BDATE, BALANCE, RUNBAL FROM {CRUNBAL} WHERE RUNNO = 7 ORDER BY PARTY_CODE, BDATE")),
                 expected);
        // QTEST compares with the "days" column of the data row by name, which is why that column
        // is not fetched above.
        QTEST(c.rows(QStringLiteral("SELECT PARTY_CODE, BDATE, DEBIT, CREDIT FROM {BALANCEFILE1} WHERE RUNNO = 7 "
                                    "ORDER BY PARTY_CODE, BDATE")),
              "days");
        // The count is of CRUNBAL rows, the opening row included, and not of work table days: the
        // first case has 2 balances and 3 days.
        QCOMPARE(count.balances, qint64(expected.size()));
    }

    // The daily margin account and unreleased vouchers join the client's day.
    void marginAccountAndUnreleasedVouchers()
    {
        InterestCompany c;
        // The margin account is no client of its own; its lines reach A101 only through the
        // DAILYMARGINACCOUNTCODE row that follows, which is for exchange NSE.
        c.account(QStringLiteral("DM-A101"), QStringLiteral("DM-Ram margin"), QStringLiteral("Margin"));
        c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (EXCHANGE, PARTY_CD, DAILYMARGINACCOUNTCODE) VALUES ('NSE', 'A101', 'DM-A101')"));
        // 1,000 Dr on the client less 400 Cr on the margin account leaves -600 for the day. The
        // further 100 Cr is on MCX, which has no such row for A101; counting it would give -500.
        c.ledger(QStringLiteral("A101"), QDate(2017, 4, 11), QStringLiteral("1000"));
        c.ledger(QStringLiteral("DM-A101"), QDate(2017, 4, 11), QStringLiteral("-400"));
        c.ledger(QStringLiteral("DM-A101"), QDate(2017, 4, 11), QStringLiteral("-100"), QStringLiteral("M"), QString(), QStringLiteral("MCX"));
        // Three vouchers of 10,000 Cr on one day: one unposted, one unposted but cancelled, one
        // with a real number. Only the first counts, so 12-04 shows 10,000 and the running balance
        // is -600 + 10,000 = 9,400; a second one let in would show 20,000.
        for (const auto &[no, status] : {std::pair("UnPosted", ""), std::pair("UnPosted", "Cancel"), std::pair("BRV1-1104", "")})
            c.t->exec(QStringLiteral("INSERT INTO {VOUFILE} (EXCHANGE, VOUTYPE, VOUDATE, VOUNO, CLIENTCODE, CREDIT, STATUS) "
                                     "VALUES ('NSE', 'BRV', ?, ?, 'A101', 10000, ?)"),
                      {QDate(2017, 4, 12), QString::fromLatin1(no), QString::fromLatin1(status)});
        accounts::BalanceSources s;
        // Both switches are needed: with margins excluded, or without the unreleased vouchers, one
        // of the two expected days would change.
        s.excludeMargin = false;
        s.unreleased = true;
        db::Transaction tx(c.db());
        accounts::buildBalances(c.db(), 8, kFrom, s);
        tx.commit();
        // the margin account of NSE only; the one unreleased, uncancelled voucher
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CODE, BDATE, BALANCE, RUNBAL FROM {CRUNBAL} WHERE RUNNO = 8 ORDER BY BDATE")),
                 (QStringList{"A101|11-04|-600|-600", "A101|12-04|10000|9400"}));
    }

    // The day's interest on the running balance (with the securities'
    // relief): plain at the client's rate, else the typed one, or by slab.
    void interestOfADay_data()
    {
        QTest::addColumn<QString>("balance");  // the balance brought forward (credit positive)
        QTest::addColumn<QString>("typed");    // "Intt. Per."
        QTest::addColumn<QString>("fixes");    // the client's rate, slab amount and slab rate ("" none)
        QTest::addColumn<QString>("form");     // "plain", "credit" (credit counts too), "slab"
        QTest::addColumn<QString>("interest"); // each day's
        // 36,500 x 10 / 100 / 365 = 10.00: a year counts 365 days, and 36,500 is chosen so that
        // each percent is worth 1.00 a day.
        QTest::newRow("-36,500 at 10% is -10.00 a day") << "-36500" << "10" << "" << "plain" << "-10";
        QTest::newRow("a credit bears none") << "36500" << "10" << "" << "plain" << "0";
        QTest::newRow("a credit earns +10.00 when credit counts") << "36500" << "10" << "" << "credit" << "10";
        // The client's 20 wins over the typed 10, so the day doubles to -20.
        QTest::newRow("the client's own rate before the typed one") << "-36500" << "10" << "20" << "plain" << "-20";
        QTest::newRow("no rate anywhere is 0") << "-36500" << "" << "" << "plain" << "0";
        // The slab rate applies up to the slab amount and the client's rate to the rest: 100,000
        // at 12% is 12,000 a year, 50,000 at 18% is 9,000, and 21,000 / 365 = 57.53.
        QTest::newRow("slab 100,000 at 12/18: -150,000") << "-150000" << "10" << "18,100000,12" << "slab" << "-57.53";
        // The whole debit lies inside the slab, so only the 12% applies: 6,000 / 365 = 16.44.
        QTest::newRow("slab 100,000 at 12/18: -50,000") << "-50000" << "10" << "18,100000,12" << "slab" << "-16.44";
        // By slab a day without interest has no value at all ("-"), where the plain form stores 0.
        QTest::newRow("slab: a credit day has none") << "50000" << "10" << "18,100000,12" << "slab" << "-";
        // The typed 10 does not stand in for a missing parameter row when calculating by slab;
        // compare the next row, where the row exists.
        QTest::newRow("slab: no parameter row, no interest") << "-50000" << "10" << "" << "slab" << "-";
        // The parameter row exists but its slab rate is empty, so the typed 10% is used inside the
        // slab: 5,000 / 365 = 13.70, which reads back as -13.7 without the trailing zero.
        QTest::newRow("slab: no slab rate takes the typed one") << "-50000" << "10" << "18,100000," << "slab" << "-13.7";
    }

    void interestOfADay()
    {
        QFETCH(QString, balance);
        QFETCH(QString, typed);
        QFETCH(QString, fixes);
        QFETCH(QString, form);
        QFETCH(QString, interest);
        InterestCompany c;
        // The balance is credit positive and the ledger debit positive, hence the minus. Dated
        // before the period, it is brought forward and stays the same on all three days.
        c.ledger(QStringLiteral("A101"), QDate(2017, 4, 1), (-Decimal::fromString(balance)).toString());
        // An empty text writes no parameter row, while "18,100000," writes one with an empty slab
        // rate; the slab cases above tell these two apart.
        if (!fixes.isEmpty()) {
            const QStringList f = fixes.split(QLatin1Char(','));
            c.fixes(QStringLiteral("A101"), f.value(0), f.value(1), f.value(2));
        }
        auto in = InterestCompany::inputs(QStringLiteral("10-04-2017"), QStringLiteral("12-04-2017"), typed);
        in.creditToo = form == QLatin1String("credit");
        in.slab = form == QLatin1String("slab");
        const qint64 run = c.calculate(in);
        // Passing the text through Decimal gives it the same form as the values read back.
        const QString b = Decimal::fromString(balance).toString();
        // BAL is filled only on the first day, where the balance is brought forward; later days
        // have no movement but repeat the running balance. The interest is the same each day, so
        // it is not added to the balance it is worked on.
        QCOMPARE(c.days(run, QStringLiteral("DT, BAL, RUNBAL, INTT")),
                 (QStringList{"10-04|" + b + "|" + b + "|" + interest, "11-04|-|" + b + "|" + interest, "12-04|-|" + b + "|" + interest}));
    }

    // GST on the rounded interest at the rates of each day: the same state
    // CGST and SGST (UTT in a union territory), another state IGST; STAX "N"
    // none. The rates change on 01-07-2017, inside the period.
    void taxesOnTheInterest_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("stax");
        QTest::addColumn<QStringList>("expected"); // day|INTT|CGST|SGST|IGST|UTT|STAX
        // 57.53 x 9% = 5.1777, so -5.18 for each of the two. On 30-06 the taxes that apply are 0,
        // and those that do not apply have no value.
        QTest::newRow("the same state: CGST and SGST 9% of -57.53")
            << "A101" << "Y" << QStringList{"30-06|-57.53|0|0|-|-|0", "01-07|-57.53|-5.18|-5.18|-|-|0"};
        // One tax of 18% in place of two of 9%: 57.53 x 18% = 10.3554, so -10.36, which is also
        // the sum of the two halves in the other case.
        QTest::newRow("another state: IGST 18%")
            << "B202" << "Y" << QStringList{"30-06|-57.53|-|-|0|-|0", "01-07|-57.53|-|-|-10.36|-|0"};
        // UTT takes the place of SGST at the same 9%, and SGST then has no value rather than 0.
        QTest::newRow("a union territory dealt from its own state: CGST and UTT")
            << "C303" << "Y" << QStringList{"30-06|-57.53|0|-|-|0|0", "01-07|-57.53|-5.18|-|-|-5.18|0"};
        // With "N" even the STAX column is empty, where the other cases store 0 in it.
        QTest::newRow("STAX N: no tax at all")
            << "A101" << "N" << QStringList{"30-06|-57.53|-|-|-|-|-", "01-07|-57.53|-|-|-|-|-"};
    }

    void taxesOnTheInterest()
    {
        QFETCH(QString, client);
        QFETCH(QString, stax);
        QFETCH(QStringList, expected);
        InterestCompany c;
        // 150,000 Dr from before the period, with 12% up to 100,000 and 18% above, gives the 57.53
        // a day used in every expected row.
        c.ledger(client, QDate(2017, 6, 1), QStringLiteral("150000"));
        c.fixes(client, QStringLiteral("18"), QStringLiteral("100000"), QStringLiteral("12"));
        // Two days only, the last under the old rates and the first under the new, so one run must
        // pick its rates day by day.
        auto in = InterestCompany::inputs(QStringLiteral("30-06-2017"), QStringLiteral("01-07-2017"));
        in.slab = true;
        in.stax = stax;
        const qint64 run = c.calculate(in);
        QCOMPARE(c.days(run, QStringLiteral("DT, INTT, CGST, SGST, IGST, UTT, STAX")),
                 expected);
    }

    // Days before a client's first movement have no balance and no
    // interest; every chosen client has every day of the period.
    void everyClientHasEveryDay()
    {
        InterestCompany c;
        // The first movement falls on the second day of the period, so 10-04 must still come out
        // for A101, without a balance and with interest 0.
        c.ledger(QStringLiteral("A101"), QDate(2017, 4, 11), QStringLiteral("36500"));
        c.ledger(QStringLiteral("B202"), QDate(2017, 4, 1), QStringLiteral("73000"));
        const qint64 run = c.calculate(InterestCompany::inputs(QStringLiteral("10-04-2017"), QStringLiteral("11-04-2017")));
        // No rate is typed in the inputs call, and its default gives 10%: 36,500 makes -10 and
        // 73,000 makes -20. SECVALUE is 0 on days that have a balance row and empty on the others,
        // even though B202 still bears interest on 11-04.
        QCOMPARE(c.days(run, QStringLiteral("CODE, DT, BAL, RUNBAL, INTT, SECVALUE, CLIENT_STATECD, DEALING_STATECD, UT_STATE"),
                        QStringLiteral("CODE, DT")),
                 (QStringList{"A101|10-04|-|-|0|-|27|27|N", "A101|11-04|-36500|-36500|-10|0|27|27|N",
                              "B202|10-04|-73000|-73000|-20|0|29|27|N", "B202|11-04|-|-73000|-20|-|29|27|N"}));
    }

    // A balance past what its column keeps, or past what a company file
    // keeps exactly, is refused naming its client, day, column and value, and
    // nothing of the run is kept; a balance brought forward past fifteen
    // digits is rounded once, from its exact sum. The server refused a
    // balance past its column in words that named none of them, and the
    // company file named the column and the value alone.
    void aBalancePastWhatIsKeptNamesItsClient_data()
    {
        QTest::addColumn<QStringList>("ledger");
        QTest::addColumn<QString>("onFile"); // the refusal ("": calculated)
        QTest::addColumn<QString>("onServer");
        QTest::addColumn<QStringList>("balances"); // CRUNBAL where calculated
        // 14 digits with 2 after the point leave 12 before it, so the largest balance kept is
        // 999,999,999,999.99; this one has 13.
        const QString column = QStringLiteral("The balance of A101 on 11-04-2017: column BALANCE: -2000000000000 is too large a number "
                                              "(the column holds 14 digits, 2 after the point)");
        QTest::newRow("a debit of 2,00,000 crores named no client on either engine, nor its column on the server")
            << QStringList{"A101 11-04 2000000000000"} << column << column << QStringList{};
        // Each line alone has 15 digits and can be keyed; their sum 120000000000.2468 has 16. The
        // company file refuses it at the DEBIT of the work table, while the server keeps it and
        // rounds the balance to .25.
        QTest::newRow("a client's day past fifteen digits named no client on a company file")
            << QStringList{"A101 11-04 60000000000.1234", "A101 11-04 60000000000.1234", "B202 11-04 100"}
            << "The balance of A101 on 11-04-2017: column DEBIT: 120000000000.2468 cannot be kept exactly, the company file's limit is "
               "reached (it keeps a number to fifteen significant digits and nine places): a server company holds it"
            << "" << QStringList{"A101|11-04|-120000000000.25|-120000000000.25", "B202|11-04|-100|-100"};
        // The two halves fall on separate days, so no day total is too long. Their sum ends in
        // .245, exactly half way, and must become .25; rounding to even would give .24.
        QTest::newRow("the days brought forward, past fifteen digits, round half away from their exact sum")
            << QStringList{"A101 01-04 60000000000.1225", "A101 02-04 60000000000.1225"} << "" << ""
            << QStringList{"A101|10-04|-120000000000.25|-120000000000.25"};
    }
    void aBalancePastWhatIsKeptNamesItsClient()
    {
        QFETCH(QStringList, ledger);
        QFETCH(QString, onFile);
        QFETCH(QString, onServer);
        QFETCH(QStringList, balances);
        InterestCompany c;
        keyLedger(c, ledger);
        // The same data row serves both engines: the one the tests run on decides which text is
        // expected, and an empty text means the calculation must succeed.
        const QString refusal = TestDb::onPostgres() ? onServer : onFile;
        // Checking the inputs stands outside the try block: the period is valid, and the refusal
        // looked for comes from storing the figures.
        const auto r = interest::checkInterest(c.db(), InterestCompany::inputs(QStringLiteral("10-04-2017"), QStringLiteral("30-04-2017")));
        try {
            const qint64 run = interest::calculateInterest(c.db(), r).run;
            QVERIFY2(refusal.isEmpty(), qPrintable(QStringLiteral("calculated, where it should be refused: ") + refusal));
            // Ordering by client alone is enough, since no client in these cases has more than one
            // balance row.
            QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CODE, BDATE, BALANCE, RUNBAL FROM {CRUNBAL} WHERE RUNNO = ? ORDER BY PARTY_CODE"), {run}),
                     balances);
        } catch (const db::DbError &e) {
            // A row that expects no refusal also ends here if the database raises one: its text is
            // then compared with an empty text and the test fails.
            QCOMPARE(e.text(), refusal);
            // Run header, work table, balances and details must all be empty: a refusal part way
            // through may not leave the earlier steps behind.
            for (const char *table : {"INTRUN", "BALANCEFILE1", "CRUNBAL", "INTDETAIL"})
                QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {%1}").arg(QLatin1String(table))).toInt(), 0);
        }
    }

    // An amount of the security relief past its column (the day's margin,
    // the securities' value) is refused naming the client, the day, the
    // column and the value in the same words on both engines, and nothing of
    // the run is kept. The server's words named none of them, and the
    // company file named the column and the value alone.
    void aReliefPastItsColumnNamesItsClient_data()
    {
        QTest::addColumn<QString>("margin");
        QTest::addColumn<QString>("shares"); // of INFY at 100
        QTest::addColumn<QString>("refusal");
        // 10^13 has 14 digits before the point where the column has room for 12. The 800 shares
        // are worth only 80,000, so the margin alone is at fault.
        QTest::newRow("a margin of 10^13") << "10000000000000" << "800"
                                           << "The interest of A101 from 10-04-2017: column MARGIN: 10000000000000 is too large a number "
                                              "(the column holds 14 digits, 2 after the point)";
        // The margin is ordinary here; 100,000,000,000 shares at 100 make the 10^13.
        QTest::newRow("securities worth 10^13") << "50000" << "100000000000"
                                                << "The interest of A101 from 10-04-2017: column SECURITY: 10000000000000 is too large a "
                                                   "number (the column holds 14 digits, 2 after the point)";
    }
    void aReliefPastItsColumnNamesItsClient()
    {
        QFETCH(QString, margin);
        QFETCH(QString, shares);
        QFETCH(QString, refusal);
        InterestCompany c;
        ReliefMarket market(c);
        c.t->exec(QStringLiteral("INSERT INTO {RATEFILE@CAPDB} VALUES ('INFY', 'NN2017070', 100, NULL)"));
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYDEPOSIT} (CLIENTCD, SCRIPCD, TRXDATE, DQTYCREDIT, DQTYDEBIT) VALUES ('A101', 'INFY', ?, ?, 0)"),
                  {QDate(2017, 4, 1), QVariant::fromValue(Decimal::fromString(shares))});
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, CLIENTCD, EXCHANGE, MARGIN) VALUES (?, 'A101', 'NSE', ?)"),
                  {ReliefMarket::kDay, QVariant::fromValue(Decimal::fromString(margin))});
        // A debit brought forward gives the client a balance for the relief to work against.
        c.ledger(QStringLiteral("A101"), QDate(2017, 4, 1), QStringLiteral("120000"));
        auto in = InterestCompany::inputs(QStringLiteral("10-04-2017"), QStringLiteral("10-04-2017"));
        in.securityRelief = true;
        try {
            c.calculate(in);
            // QFAIL marks the failure and returns from the slot; it does not throw a DbError, so
            // the handler below cannot take it for the refusal.
            QFAIL("calculated");
        } catch (const db::DbError &e) {
            QCOMPARE(e.text(), refusal);
        }
        for (const char *table : {"INTRUN", "BALANCEFILE1", "CRUNBAL", "INTDETAIL"})
            QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {%1}").arg(QLatin1String(table))).toInt(), 0);
    }

    // A run's rows are its own: a later calculation replaces the window's
    // earlier run and leaves another operator's run alone.
    void runsAreKeptApart()
    {
        InterestCompany c;
        c.ledger(QStringLiteral("A101"), QDate(2017, 4, 1), QStringLiteral("36500"));
        // One checked request serves all four calculations, so the runs differ only in their
        // number and in which run they replace.
        const auto r = interest::checkInterest(c.db(), InterestCompany::inputs(QStringLiteral("10-04-2017"), QStringLiteral("10-04-2017")));
        const qint64 mine = interest::calculateInterest(c.db(), r).run;
        const qint64 theirs = interest::calculateInterest(c.db(), r).run;
        // The third argument names the run to be replaced. The second call above passes none,
        // which is why it left the first run in place.
        const qint64 again = interest::calculateInterest(c.db(), r, mine).run;
        // Ordered by number, the other run comes first: the replacing run gets a new, higher
        // number and does not reuse the old one.
        QCOMPARE(c.rows(QStringLiteral("SELECT RUNNO FROM {INTRUN} ORDER BY RUNNO")),
                 (QStringList{QString::number(theirs), QString::number(again)}));
        // The replaced run must go from its detail table too, not just from the list of runs.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {INTDETAIL} WHERE RUNNO = ?"), {mine}).toInt(), 0);
        // The one balance row is the opening balance of A101; the replacement has not touched it.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CRUNBAL} WHERE RUNNO = ?"), {theirs}).toInt(), 1);
        // a day later the stale run goes with the next calculation
        db::ScopedClock later(QDateTime(QDate(2030, 1, 2), QTime(10, 0)));
        // The call replaces only the run it is given, so the other one must have gone by age for a
        // single run to remain.
        interest::calculateInterest(c.db(), r, again);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {INTRUN}")).toInt(), 1);
    }

    // Bad input is refused by name before anything is computed.
    void badInputIsRefused_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a cycle without dates") << "" << "" << "10" << "Date From is Missing! Select an interest cycle.";
        QTest::newRow("an inverted period") << "12-04-2017" << "10-04-2017" << "10" << "Date From 12-04-2017 is after Date To 10-04-2017!";
        // The second character is the letter O, not a zero, so the text looks like 10 but does not
        // parse.
        QTest::newRow("a rate that is no number") << "10-04-2017" << "12-04-2017" << "1O" << "Intt. Per. \"1O\" is not a number!";
        // April has 30 days. Date To is valid, so the refusal is due to Date From alone.
        QTest::newRow("an impossible date") << "31-04-2017" << "12-05-2017" << "10" << "Invalid Date";
    }

    void badInputIsRefused()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, rate);
        QFETCH(QString, refusal);
        InterestCompany c;
        c.ledger(QStringLiteral("A101"), QDate(2017, 4, 1), QStringLiteral("36500"));
        try {
            // Bad input comes back as a Refusal; a DbError, as in the column tests above, would
            // not be caught here and would fail the test.
            c.calculate(InterestCompany::inputs(from, to, rate));
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), refusal);
        }
        // The ledger does hold a balance that bears interest, so an empty INTRUN shows the
        // calculation stopped before it began a run.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {INTRUN}")).toInt(), 0);
    }

    // The securities deposited count against the debit up to the day's
    // margin; prices and haircuts come from the capital-market database.
    void securitiesRelieveUpToTheMargin_data()
    {
        // All cases start from a debit of 120,000 at 10%. SECVALUE is the smaller of MARGIN and
        // SECURITY, and interest runs on what is left of the debit after it.
        QTest::addColumn<QString>("margin");  // the client's margin on the margin date, "amount[ type]"; "other": another client's
        QTest::addColumn<QString>("deposit"); // quantity, "P" when pledgeable, "@dd-mm" when dated other than 01-04
        QTest::addColumn<QString>("price");   // "clos", "clos40" (a 40 % haircut), "clg" (clearing rate only)
        QTest::addColumn<bool>("pledgeOnly"); // "Pledgeable" ticked
        QTest::addColumn<QString>("expected"); // MARGIN|SECURITY|SECVALUE|INTT
        // 800 x 100 = 80,000 of securities, but only 50,000 counts: 70,000 x 10% / 365 = 19.18.
        QTest::newRow("margin 50,000 against securities 80,000: interest on -70,000")
            << "50000" << "800" << "clos" << false << "50000|80000|50000|-19.18";
        // The other way round: the securities are the smaller figure, so 60,000 counts and 60,000
        // x 10% / 365 = 16.44.
        QTest::newRow("securities 60,000 against margin 90,000") << "90000" << "600" << "clos" << false << "90000|60000|60000|-16.44";
        // 1,200 x 100 = 120,000, halved to 60,000. That is below the margin of 70,000, so the
        // halved value is what counts.
        QTest::newRow("pledgeable 120,000 with margin 70,000: half the market value")
            << "70000" << "1200P" << "clos" << true << "70000|60000|60000|-16.44";
        // Nothing counts, so the full 120,000 bears interest: 12,000 / 365 = 32.88.
        QTest::newRow("a deposit not pledgeable does not count when asked for pledgeable ones")
            << "70000" << "1200" << "clos" << true << "70000|0|0|-32.88";
        // SECURITY comes out at 32,000, which is 80,000 x 40 / 100, and the remaining 88,000 gives
        // 24.11 a day.
        QTest::newRow("a haircut of 40%") << "50000" << "800" << "clos40" << false << "50000|32000|32000|-24.11";
        QTest::newRow("the clearing rate without a closing price") << "50000" << "800" << "clg" << false << "50000|80000|50000|-19.18";
        QTest::newRow("a deposit after the day does not count") << "50000" << "800@11-04" << "clos" << false << "50000|0|0|-32.88";
        // SECURITY is still worked out and stored; the relief is 0 because the margin it is held
        // against is 0.
        QTest::newRow("no margin of the client on the margin date: no relief")
            << "other" << "800" << "clos" << false << "0|80000|0|-32.88";
        QTest::newRow("MG16 margins are left out") << "50000 MG16" << "800" << "clos" << false << "0|80000|0|-32.88";
    }

    void securitiesRelieveUpToTheMargin()
    {
        QFETCH(QString, margin);
        QFETCH(QString, deposit);
        QFETCH(QString, price);
        QFETCH(bool, pledgeOnly);
        QFETCH(QString, expected);
        InterestCompany c;
        ReliefMarket market(c);
        const QDate day = ReliefMarket::kDay;
        // Matches both "clos" and "clos40". For "clg" no closing price row is written at all, so
        // the clearing rate has to be used.
        if (price.startsWith(QLatin1String("clos")))
            c.t->exec(QStringLiteral("INSERT INTO {RATEFILE@CAPDB} VALUES ('INFY', 'NN2017070', 100, ?)"),
                      {price == QLatin1String("clos40") ? QVariant(40) : QVariant()});
        // The clearing row is written in every case, with a NULL rate unless the case asks for it,
        // so a row without a rate stands beside each closing price.
        c.t->exec(QStringLiteral("INSERT INTO {CLGRATE@CAPDB} VALUES ('INFY', 'BR2017070', ?, NULL)"),
                  {price == QLatin1String("clg") ? QVariant(100) : QVariant()});
        // a scrip priced on another settlement only is never valued at that price
        c.t->exec(QStringLiteral("INSERT INTO {RATEFILE@CAPDB} VALUES ('TCS', 'NN2017069', 500, NULL)"));
        // 100 TCS at 500 would add 50,000 to SECURITY if the other settlement's price were taken.
        // The deposit is pledgeable, so the cases limited to pledgeable ones watch for it as well.
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYDEPOSIT} (CLIENTCD, SCRIPCD, TRXDATE, DQTYCREDIT, DQTYDEBIT, PLEDGEABLE) "
                                 "VALUES ('A101', 'TCS', ?, 100, 0, 'Y')"),
                  {QDate(2017, 4, 1)});
        // "800@11-04" splits into the quantity and its day; without "@" there is one part and the
        // deposit is dated 01-04. The trailing "P" is looked for in the first part only.
        const QStringList dep = deposit.split(QLatin1Char('@'));
        const bool pledgeable = dep[0].endsWith(QLatin1Char('P'));
        const QString qty = pledgeable ? dep[0].chopped(1) : dep[0];
        const QDate depositDay = dep.size() > 1 ? QDate::fromString(dep[1] + QStringLiteral("-2017"), QStringLiteral("dd-MM-yyyy"))
                                                : QDate(2017, 4, 1);
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYDEPOSIT} (CLIENTCD, SCRIPCD, TRXDATE, DQTYCREDIT, DQTYDEBIT, PLEDGEABLE) "
                                 "VALUES ('A101', 'INFY', ?, ?, 0, ?)"),
                  {depositDay, qty.toInt(), pledgeable ? QStringLiteral("Y") : QString()});
        const QStringList m = margin.split(QLatin1Char(' '));
        // For "other" the margin of 50,000 goes to B202, and A101 is left with only the row of
        // three days earlier, whose 99,999 would show in MARGIN if the date were ignored. value(1)
        // is empty when no file type is given.
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, CLIENTCD, EXCHANGE, MARGIN, FILETYPE) VALUES (?, ?, 'NSE', ?, ?)"),
                  {day, margin == QLatin1String("other") ? QStringLiteral("B202") : QStringLiteral("A101"),
                   margin == QLatin1String("other") ? 50000 : m[0].toInt(), m.value(1)});
        // the client's margin of an earlier date is not the margin date's
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, CLIENTCD, EXCHANGE, MARGIN) VALUES (?, 'A101', 'NSE', 99999)"),
                  {day.addDays(-3)});
        c.ledger(QStringLiteral("A101"), QDate(2017, 4, 1), QStringLiteral("120000"));
        auto in = InterestCompany::inputs(QStringLiteral("10-04-2017"), QStringLiteral("10-04-2017"));
        in.securityRelief = true;
        in.pledgeable = pledgeOnly;
        const qint64 run = c.calculate(in);
        // The period is a single day, so exactly one row is expected.
        QCOMPARE(c.days(run, QStringLiteral("MARGIN, SECURITY, SECVALUE, INTT")),
                 QStringList{expected});
    }

    // The combined calculation adds each listed segment's ledger to the
    // client's day, "Exclude Capital Code " leaves out the capital-market
    // segment's clients, and a link that is no plain name or does not
    // answer is refused by name.
    void segmentsCombinedCapitalClientsLeftOut()
    {
        InterestCompany c;
        LinkedSchema system(c.t, QStringLiteral("SYSTEM"));
        system.create(QStringLiteral("DBMAST@SYSTEM} (EXCHANGE VARCHAR(10), SEP_DB VARCHAR(1), LINKNAME VARCHAR(30), DBUSER VARCHAR(30))"));
        // BSE has no DBUSER and is still read through its link. FO is marked "N" and no FODB
        // schema is made, so the calculation succeeds only if that segment is left alone.
        c.t->exec(QStringLiteral("INSERT INTO {DBMAST@SYSTEM} VALUES ('NSE', 'Y', 'CAPDB', 'CAPDB'), ('BSE', 'Y', 'BSEDB', NULL), "
                                 "('FO', 'N', 'FODB', NULL)"));
        LinkedSchema cap(c.t, QStringLiteral("CAPDB"));
        cap.create(QStringLiteral("PARTYMST@CAPDB} (PAR_CODE VARCHAR(20))"));
        // B202 is the capital-market client, so its ledger line below must not reach the balances.
        c.t->exec(QStringLiteral("INSERT INTO {PARTYMST@CAPDB} VALUES ('B202')"));
        LinkedSchema bse(c.t, QStringLiteral("BSEDB"));
        bse.create(QStringLiteral("PARTYTRN@BSEDB} (PARTY_CD VARCHAR(20), WDATE DATE, DEBIT NUMERIC(18,2), CREDIT NUMERIC(18,2), "
                                  "BILLNO VARCHAR(40), SCRIPCD VARCHAR(20), EXCHANGE VARCHAR(10))"));
        bse.create(QStringLiteral("CUPARTYMST@BSEDB} (PAR_CODE VARCHAR(20), PAR_NAME VARCHAR(60), GROUPCODE VARCHAR(60), "
                                  "BRANCHIND VARCHAR(10), GROUPCLIENT VARCHAR(20))"));
        bse.create(QStringLiteral("CUPARTYMST_FIXES@BSEDB} (PARTY_CD VARCHAR(20), EXCHANGE VARCHAR(10), DAILYMARGINACCOUNTCODE VARCHAR(20))"));
        bse.create(QStringLiteral("VOUFILE@BSEDB} (CLIENTCODE VARCHAR(20), VOUDATE DATE, VOUNO VARCHAR(20), DEBIT NUMERIC(18,2), "
                                  "CREDIT NUMERIC(18,2), STATUS VARCHAR(10))"));
        // The segment keeps its own client list, and A101 is entered there in the clients' group
        // along with its ledger.
        c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST@BSEDB} (PAR_CODE, PAR_NAME, GROUPCODE) VALUES ('A101', 'RAM', 'Sundry Debtors/Creditors')"));
        // 1,000 Cr before the period and 50 Dr inside it, so the segment adds to both the opening
        // balance and a later day.
        c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN@BSEDB} (PARTY_CD, WDATE, DEBIT, CREDIT, BILLNO, EXCHANGE) "
                                 "VALUES ('A101', ?, 0, 1000, 'B1', 'BSE'), ('A101', ?, 50, 0, 'B2', 'BSE')"),
                  {QDate(2017, 4, 1), QDate(2017, 4, 11)});
        c.ledger(QStringLiteral("A101"), QDate(2017, 4, 11), QStringLiteral("100"));
        c.ledger(QStringLiteral("B202"), QDate(2017, 4, 11), QStringLiteral("100"));
        auto in = InterestCompany::inputs(QStringLiteral("10-04-2017"), QStringLiteral("11-04-2017"));
        in.combined = true;
        in.excludeCapital = true;
        const qint64 run = c.calculate(in);
        // The opening 1,000 comes from BSE alone. On 11-04 the company's 100 Dr and the segment's
        // 50 Dr make one row of -150, and 1,000 - 150 = 850. B202 has no row.
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CODE, BDATE, BALANCE, RUNBAL FROM {CRUNBAL} WHERE RUNNO = ? ORDER BY PARTY_CODE, BDATE"), {run}),
                 (QStringList{"A101|10-04|1000|1000", "A101|11-04|-150|850"}));

        // Gives the refusal's text, or a fixed word when the calculation goes through, so both
        // outcomes compare as text. Only a Refusal is caught; a plain database error would get out
        // and fail the test.
        auto refusal = [&](const interest::InterestInputs &i) {
            try {
                c.calculate(i);
            } catch (const Refusal &r) {
                return r.text();
            }
            return QStringLiteral("(computed)");
        };
        // No schema of this name was made, so the link is well formed but leads nowhere.
        c.t->exec(QStringLiteral("UPDATE {DBMAST@SYSTEM} SET LINKNAME = 'NODB' WHERE EXCHANGE = 'BSE'"));
        QCOMPARE(refusal(in), QStringLiteral("The database of link NODB does not answer, or has no PARTYTRN: "
                                             "the combined balances cannot be worked out."));
        c.t->exec(QStringLiteral("UPDATE {DBMAST@SYSTEM} SET LINKNAME = 'x; DROP TABLE y' WHERE EXCHANGE = 'BSE'"));
        // The refusal names the segment and quotes the link as it stands, a different text from
        // the one for a link that does not answer.
        QCOMPARE(refusal(in), QStringLiteral("SYSTEM.DBMAST names a link that is no plain name (BSE link \"x; DROP TABLE y\"): "
                                             "nothing computed."));
        // a calculation that needs no other segment is not held up by it
        in.combined = in.excludeCapital = false;
        // The bad link is still in DBMAST. With both switches off it is not needed, so the
        // calculation goes through.
        QCOMPARE(refusal(in), QStringLiteral("(computed)"));
    }

    // Without the capital-market database the relief never runs.
    void noCapitalDatabaseNoRelief()
    {
        // No ReliefMarket is made here, so there is no list of databases to find the capital
        // market in.
        InterestCompany c;
        c.ledger(QStringLiteral("A101"), QDate(2017, 4, 1), QStringLiteral("36500"));
        auto in = InterestCompany::inputs(QStringLiteral("10-04-2017"), QStringLiteral("10-04-2017"));
        in.securityRelief = true;
        const qint64 run = c.calculate(in);
        // Asking for the relief is no error: MARGIN and SECURITY stay empty, where a client
        // without margin has 0, SECVALUE is 0 and the full -10 is charged.
        QCOMPARE(c.days(run, QStringLiteral("MARGIN, SECURITY, SECVALUE, INTT")),
                 QStringList{"-|-|0|-10"});
        // Leaving out the capital market's clients cannot be skipped in the same way, since it
        // needs that segment's client list; the calculation is refused instead.
        in.excludeCapital = true;
        QVERIFY_THROWS_EXCEPTION(Refusal, c.calculate(in));
    }
};

} // namespace interesttest

using interesttest::InterestCalcTest;
// The using-declaration above lets the macro take the plain class name outside the namespace. The
// .moc include that follows is needed because a Q_OBJECT class is defined in a .cpp file.
KOVRA_TEST(InterestCalcTest)

#include "InterestTest.moc"
