/*
 * Runs provisional penalty postings and their reversals against a test company and compares the
 * ledger rows they leave with lines written out in full. A test inserts margin rows, fills a
 * request, has it planned and then applied, and reads PARTYTRN back. Refused and failed runs are
 * checked the other way round: a snapshot taken before must equal the ledger after. The clock is
 * fixed for the whole class, because change times, lock messages and the window's default dates
 * come from it. Tests that need a ledger build their own company, so a run in one does not count
 * as an earlier day in another.
 */
#include "../margin/MarginTestSupport.h"
#include "TestMain.h"

#include "penalties/ProvisionalPenalty.h"
#include "penalties/ProvisionalReversal.h"
#include "penalties/forms/ProvisionalPenaltyForm.h"
#include "margin/forms/MarginEditNew.h"

#include "common/DataLocks.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/DbError.h"
#include "ui/FormRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::penalties;

namespace provisionalpenaltytest {

// A Monday; six working days on is the Tuesday of the next week.
const QDate Trade(2026, 12, 7);
// From Monday the 7th the working days are the 8th, 9th, 10th, 11th, 14th and 15th. The expected
// lines spell out this date and the trade date (15-12-2026, and 0712 in narrations and bill
// numbers), so moving either constant means changing those texts too.
const QDate Posting(2026, 12, 15);

// Amounts are bound as their text, as a file gives them.
QVariant dec(const char *v) { return QVariant(QString::fromLatin1(v)); }

// The margin company with a penalty control account on NSE and BSE, GST
// rates of 9 + 9 (18 across states), Maharashtra (27) as the default state
// and its tax accounts; C001 is in Maharashtra, C002 in Karnataka.
struct Company : test::MarginCompany {
    // Adds to the base company what a charge needs before it can be posted: the control account,
    // the tax accounts, the clients' states and the GST rates. The refusal tests take one of these
    // away again and expect the run to name it.
    Company()
    {
        // The accounts must exist in the master as well as being named in CUPARA: a control or tax
        // account the master does not hold refuses the run.
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('PENCTRL', 'PENALTY CONTROL'), "
                               "('CGST-27', 'CGST MH'), ('SGST-27', 'SGST MH'), ('IGST-27', 'IGST MH')"));
        // There is no WHERE, so each exchange row the base company has gets the control account
        // and the default state. That state is the dealing side of the GST and gives the suffix of
        // the tax accounts, as in IGST-27.
        t->exec(QStringLiteral("UPDATE {CUPARA} SET SHORTCONTROLCD = 'PENCTRL', DEF_STCODE = '27'"));
        t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET GSTSTATECODE = '27' WHERE PAR_CODE = 'C001'"));
        // C001 shares the dealing state 27 and is taxed by CGST and SGST halves, while C002 in
        // state 29 is taxed by IGST alone. Tests with GST use both clients to go down both paths.
        t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET GSTSTATECODE = '29' WHERE PAR_CODE = 'C002'"));
        // The rates run over the financial year from 01-04-2026 to 31-03-2027. The posting date
        // must fall inside a rate's range, otherwise a run with GST is refused.
        for (const char *x : {"NSE", "BSE"})
            for (const auto &[type, per] : {std::pair{"CGST", "9"}, {"SGST", "9"}, {"IGST", "18"}})
                t->exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES (?, ?, ?, ?, ?)"),
                        {QString::fromLatin1(x), QString::fromLatin1(type), QDate(2026, 4, 1), QDate(2027, 3, 31), dec(per)});
    }
    // Stores one margin row; a null pointer for deposit, file type or total becomes an SQL NULL.
    // The shortfall of a plain run is deposit less margin, so 40000 against 65000 gives -25000.
    // TOTALMGN matters only where a combined BSE run reads the client's NSE row.
    void margin(const QDate &d, const char *client, const char *deposit, const char *margin, const char *fileType = "MG13",
                const char *exchange = "NSE", const char *total = nullptr)
    {
        t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, DEPOSITMARGIN, MARGIN, TOTALMGN) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {d, QString::fromLatin1(exchange), fileType ? QVariant(QString::fromLatin1(fileType)) : QVariant(),
                 QString::fromLatin1(client), QString::fromLatin1(client), deposit ? dec(deposit) : QVariant(), dec(margin), total ? dec(total) : QVariant()});
    }
    // The run's lines as the ledger holds them, in the order written.
    QStringList lines(const QDate &trade = Trade)
    {
        // Selects by VALUE_DATE, the trade date, and not by WDATE: the runs of several trade dates
        // here share one posting date, and only VALUE_DATE tells them apart. Reversal lines carry
        // the same SCRIPCD and VALUE_DATE, so once a reversal has run they are returned as well.
        return rows(QStringLiteral("SELECT PARTY_CD, WDATE, NARR, DEBIT, CREDIT, BILLNO, ETAX_CLIENT, SEGMENT FROM {PARTYTRN} "
                                   "WHERE SCRIPCD = 'CURPNL' AND VALUE_DATE = ? ORDER BY PARTYTRN_ID"),
                    {trade}, true);
    }
    // Debits less credits of each account touched, the accounts that do not net to zero.
    QStringList unbalanced()
    {
        // The sum runs over the CURPNL lines of all trade dates and exchanges. A charge of 200
        // nets to zero only when its reversal credits 200 to the same account, so the result is
        // the list of accounts a reversal has not squared.
        return rows(QStringLiteral("SELECT PARTY_CD, SUM(DEBIT) - SUM(CREDIT) FROM {PARTYTRN} WHERE SCRIPCD = 'CURPNL' "
                                   "GROUP BY PARTY_CD HAVING SUM(DEBIT) - SUM(CREDIT) <> 0"));
    }
};

// A request that passes the checks as it stands: a plain run without combined margins, GST or
// delete-only. Tests change single fields of it, which ties a refusal to the field that was
// changed.
ProvisionalRequest request(const QDate &trade = Trade, const QString &exchange = QStringLiteral("NSE"))
{
    ProvisionalRequest r;
    r.exchange = exchange;
    r.tradeDate = trade;
    // The posting date stays the same whatever trade date is passed, so runs of earlier trade
    // dates also land on 15-12-2026.
    r.postingDate = Posting;
    r.controlAccount = QStringLiteral("PENCTRL");
    // The user goes in in lower case, while the ledger rows and the lock message are expected with
    // OPER: the run stores the name in capitals.
    r.user = QStringLiteral("oper");
    r.machineIp = QStringLiteral("10.0.0.7");
    return r;
}

// Planning and applying in one step, for tests that need only the counts. A refusal or database
// error from either step reaches the caller. Tests that check the skipped clients or the result
// text call the two steps themselves, because they need the plan afterwards.
ProvisionalResult post(Company &c, const ProvisionalRequest &r)
{
    return applyProvisionalPenalty(c.db(), planProvisionalPenalty(c.db(), r));
}

// The F&O segment's margins behind the link FODB.
struct FoDatabase : test::LinkedDb {
    // Creates the F&O margin table under the link name, where a combined run reads it. It starts
    // empty, and a client without a row there is charged on the own deposit alone.
    explicit FoDatabase(Company &company) : LinkedDb(company, QStringLiteral("FODB"))
    {
        c.t->exec(QStringLiteral("CREATE TABLE {FOMARGIN@FODB} (WDATE DATE, CLIENTCD VARCHAR(10), FILETYPE VARCHAR(10), "
                                 "EXCHANGE VARCHAR(10), TYPE VARCHAR(10), DEPOSITMARGIN NUMERIC(18,4), TOTALMGN NUMERIC(18,4))"));
    }
    // The INSERT names no columns, so its values must keep the order of the CREATE TABLE above.
    // Rows are dated Trade with FILETYPE MG13. A combined run takes rows of exchange NFO whose
    // TYPE is NULL or MG13; the combined test adds a row of TYPE MG17 and one of exchange NSE to
    // show that they are passed over.
    void margin(const char *client, const char *deposit, const char *total, const char *type = nullptr, const char *exchange = "NFO")
    {
        c.t->exec(QStringLiteral("INSERT INTO {FOMARGIN@FODB} VALUES (?, ?, 'MG13', ?, ?, ?, ?)"),
                  {Trade, QString::fromLatin1(client), QString::fromLatin1(exchange), type ? QVariant(QString::fromLatin1(type)) : QVariant(),
                   dec(deposit), dec(total)});
    }
    margin::SegmentLink segmentLink() const { return {QStringLiteral("FODB"), QStringLiteral("FODB")}; }
};

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. The two arithmetic tests need no database; the others go through the
// ledger.
class ProvisionalPenaltyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // 10:30 on the trade date reappears as CHNGTIME 10:30:00 and in the text of the locked-day
    // refusal. The fixed time belongs to db::Clock and not to this object, so it has to be taken
    // off again at the end.
    void initTestCase() { db::Clock::setFixed(QDateTime(Trade, QTime(10, 30))); }
    void cleanupTestCase() { db::Clock::setFixed(QDateTime()); }

    // The provisional run keeps the ledger's four places; the combined-margin
    // run rounds to the paisa, half to even (it kept four places too).
    void amount_data()
    {
        // earlierDays counts the short days before this one, so 0 and 1 still give 1% and 2 gives
        // 5%: 25000 x 1% = 250 and 25000 x 5% = 1250. The rate is the same for both runs; they
        // differ in the rounding, which the rows after the loop pin down.
        QTest::addColumn<bool>("combined");
        QTest::addColumn<QString>("shortfall");
        QTest::addColumn<int>("earlierDays");
        QTest::addColumn<QString>("amount");
        for (bool combined : {false, true}) {
            const char *run = combined ? "combined" : "provisional";
            QTest::addRow("%s: 1%% on the first short day", run) << combined << "-25000" << 0 << "250";
            QTest::addRow("%s: still 1%% on the second", run) << combined << "-25000" << 1 << "250";
            QTest::addRow("%s: 5%% from the third", run) << combined << "-25000" << 2 << "1250";
        }
        // The ledger's four places are kept (it was rounded to the paisa, 123.46).
        QTest::newRow("provisional: four places kept") << false << "-12345.67" << 0 << "123.4567";
        QTest::newRow("provisional: a half paisa is kept") << false << "-0.5" << 0 << "0.005";
        // Five earlier days give 5%, and 0.005 x 5% = 0.00025. The fifth place is exactly a half
        // and goes up to 0.0003; rounding half to even would give 0.0002.
        QTest::newRow("provisional: beyond four places, as the ledger keeps it") << false << "-0.005" << 5 << "0.0003";
        QTest::newRow("combined: to the paisa") << true << "-12345.67" << 0 << "123.46";
        // 1234.5 x 1% = 12.345, exactly between two paise. Half to even gives 12.34 where half up
        // would give 12.35, so this row tells the two apart. The next row, 12.355 to 12.36, tells
        // half to even from cutting off.
        QTest::newRow("combined: a half paisa to the even paisa") << true << "-1234.5" << 0 << "12.34";
        QTest::newRow("combined: a half paisa to the even paisa, up") << true << "-1235.5" << 0 << "12.36";
    }
    void amount()
    {
        QFETCH(bool, combined);
        QFETCH(QString, shortfall);
        QFETCH(int, earlierDays);
        QFETCH(QString, amount);
        // The shortfall goes in negative and the amount comes out positive. The parse result is
        // dereferenced unchecked, so a new row must hold text that parses as a number.
        const Decimal s = *Decimal::parse(shortfall), rate = provisionalRate(earlierDays);
        QCOMPARE((combined ? combinedAmount(s, rate) : provisionalAmount(s, rate)).toString(), amount);
    }

    // The expected values follow one sum: own deposit, plus F&O deposit less F&O total, plus for
    // BSE the NSE deposit less the NSE total; a negative cover counts as 0, and the margin is then
    // taken off. In the first row 10000 + (50000 - 45000) - 30000 = -15000.
    void combinedShortfall_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QStringList>("margins"); // deposit, margin, F&O deposit, F&O total, NSE deposit, NSE total
        QTest::addColumn<QString>("shortfall");
        QTest::newRow("NSE covered in part by the F&O surplus") << "NSE" << QStringList{"10000", "30000", "50000", "45000", "0", "0"} << "-15000";
        QTest::newRow("no F&O row: the own deposit alone") << "NSE" << QStringList{"10000", "30000", "0", "0", "0", "0"} << "-20000";
        // The own margin is fully covered here, 30000 against 30000, but the F&O difference of
        // -5000 eats into the deposit: 25000 - 30000 = -5000.
        QTest::newRow("a short F&O segment makes the currency short")
            << "NSE" << QStringList{"30000", "30000", "1000", "6000", "0", "0"} << "-5000";
        // The cover would be 1000 + (0 - 9000) = -8000. Taken as 0 it leaves the whole margin of
        // 30000 short; without that floor the client would be charged on 38000.
        QTest::newRow("a negative cover counts as none") << "NSE" << QStringList{"1000", "30000", "0", "9000", "0", "0"} << "-30000";
        // The F&O part is 0 and the NSE part is 25000 - 10000 = 15000, so the cover is 25000
        // against 30000. The next row has the same figures on NSE, where the last two are ignored
        // and the shortfall is 20000.
        QTest::newRow("BSE adds the NSE currency surplus") << "BSE" << QStringList{"10000", "30000", "5000", "5000", "25000", "10000"} << "-5000";
        QTest::newRow("NSE ignores the NSE columns") << "NSE" << QStringList{"10000", "30000", "5000", "5000", "25000", "10000"} << "-20000";
        QTest::newRow("covered") << "BSE" << QStringList{"10000", "30000", "20000", "0", "0", "0"} << "0";
    }
    void combinedShortfall()
    {
        QFETCH(QString, exchange);
        QFETCH(QStringList, margins);
        QFETCH(QString, shortfall);
        // The six figures are passed on by position, so the rows must keep the order given beside
        // the margins column.
        Decimal v[6];
        for (int i = 0; i < 6; ++i)
            v[i] = *Decimal::parse(margins.at(i));
        QCOMPARE(penalties::combinedShortfall(exchange, {v[0], v[1], v[2], v[3], v[4], v[5]}).toString(), shortfall);
    }

    void postingDateIsTheSixthWorkingDay()
    {
        Company c;
        QCOMPARE(provisionalPostingDate(c.db(), Trade, QStringLiteral("NSE")), Posting);
        // Thursday the 10th drops out of the count, leaving the 8th, 9th, 11th, 14th, 15th and
        // 16th.
        c.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'NSE')"), {QDate(2026, 12, 10)});
        QCOMPARE(provisionalPostingDate(c.db(), Trade, QStringLiteral("NSE")), QDate(2026, 12, 16));
        QCOMPARE(penaltyControlAccount(c.db(), QStringLiteral("NSE")), QStringLiteral("PENCTRL"));
        // An exchange with no control account gives an empty string and no refusal here. It is the
        // run itself that refuses an empty control account.
        QCOMPARE(penaltyControlAccount(c.db(), QStringLiteral("NCDEX")), QString());
    }

    // The lines of a run, a re-run replacing them, one charge for a client
    // short under two file types, file types MG16 and MG17 left out, and the
    // rate of the third short day.
    // A short client missing from the client master refused the whole run;
    // now the others are charged and it is named.
    void aShortClientMissingFromTheMasterIsLeftOutAndNamed()
    {
        Company c;
        c.margin(Trade, "C001", "40000", "65000");
        c.margin(Trade, "X99", "0", "10");
        // X99 has no row in the client master. Since C001 can still be charged, the plan goes
        // ahead and lists X99 in skipped; if X99 were the sole short client the run would be
        // refused, as the refusals test shows.
        const ProvisionalPlan plan = planProvisionalPenalty(c.db(), request());
        QCOMPARE(plan.skipped, QStringList{QStringLiteral("X99")});
        QCOMPARE(plan.clients, 1);
        const ProvisionalResult done = applyProvisionalPenalty(c.db(), plan);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE PARTY_CD = 'X99' OR ETAX_CLIENT = 'X99'")).toInt(), 0);
        // C001 is the party of a single line, its debit. The matching credit stands on the control
        // account with C001 in ETAX_CLIENT.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE PARTY_CD = 'C001'")).toInt(), 1);
        QVERIFY2(provisionalResultText(plan, done).endsWith(QStringLiteral("\nNot charged, not in the client master: X99.")),
                 qPrintable(provisionalResultText(plan, done)));
    }

    void postsOnePairPerShortClient()
    {
        Company c;
        c.margin(Trade, "C001", "40000", "65000");
        c.margin(Trade, "C001", "10000", "12000", "RS13");   // short twice: charged once, for the larger shortfall
        // A NULL deposit counts as 0 and a NULL file type still takes part, so C002 is 100 short
        // and pays 1% of it, 1.
        c.margin(Trade, "C002", nullptr, "100", nullptr);     // no deposit, no file type
        c.margin(Trade, "PRO1", "5000", "9000", "MG17");      // not charged
        c.margin(Trade, "PRO", "9000", "5000");               // covered
        const ProvisionalResult first = post(c, request());
        QCOMPARE(first.clients, 2);
        QCOMPARE(first.lines, 4);
        // Each client has a debit and a matching credit on the control account, which names the
        // client in ETAX_CLIENT. C001 pays 1% of 25000 = 250; the 2000 short under RS13 is not
        // added. WDATE is the posting date, while 0712 is the day and month of the trade date.
        const QStringList expected{
            "C001|15-12-2026|CURPNL - C001-0712|250|0|CURPNL/C001-0712|-|-",
            "PENCTRL|15-12-2026|CLNT:SAMPLE CLIENT|0|250|CURPNL/C001-0712|C001|-",
            "C002|15-12-2026|CURPNL - C002-0712|1|0|CURPNL/C002-0712|-|-",
            "PENCTRL|15-12-2026|CLNT:SECOND CLIENT|0|1|CURPNL/C002-0712|C002|-"};
        QCOMPARE(c.lines(), expected);
        // Four lines with two distinct control numbers: one number ties a client's debit to its
        // credit.
        QCOMPARE(c.rows(QStringLiteral("SELECT COUNT(DISTINCT CONTROLNO), MIN(USERID), MIN(MACHINEIP), MIN(CHNGTIME), MIN(TRN_TYPE) "
                                       "FROM {PARTYTRN}")),
                 QStringList{"2|OPER|10.0.0.7|10:30:00|P"});
        QCOMPARE(c.rows(QStringLiteral("SELECT SUM(DEBIT) - SUM(CREDIT) FROM {PARTYTRN}")), QStringList{"0"});

        // again: the same lines, not twice
        const ProvisionalResult again = post(c, request());
        // A run first removes the lines of its own trade date and exchange, here the four of the
        // first run, and then writes them again, so running it twice charges nobody twice.
        QCOMPARE(again.removed, 4);
        QCOMPARE(c.lines(), expected);

        // two earlier short days in the month (a reversal adds no day): 5%
        c.margin(Trade.addDays(-3), "C001", "40000", "65000");
        // Both earlier days now have margin rows, but neither has been posted. Earlier short days
        // are counted from posted penalties and not from margins: the next run of Trade still
        // charges 1%, although two short days already stand in CUMARGIN.
        c.margin(Trade.addDays(-4), "C001", "40000", "65000");
        post(c, request(Trade.addDays(-3)));
        // The reversed Friday goes on counting as one short day. Its reversal lines add no second
        // one, or the run below would already charge 5%.
        reverseProvisionalPenalties(c.db(), {QStringLiteral("NSE"), Trade.addDays(-3), Posting, QStringLiteral("OPER"), {}});
        QCOMPARE(post(c, request()).clients, 2);
        QCOMPARE(c.lines().value(0), QStringLiteral("C001|15-12-2026|CURPNL - C001-0712|250|0|CURPNL/C001-0712|-|-"));
        // With Thursday posted as well there are two earlier days, the reversed Friday among them,
        // so Trade is charged 25000 x 5% = 1250. A day already posted is not charged anew by
        // itself: Trade has to be run again to pick up the new rate.
        post(c, request(Trade.addDays(-4)));
        post(c, request());
        QCOMPARE(c.lines().value(0), QStringLiteral("C001|15-12-2026|CURPNL - C001-0712|1250|0|CURPNL/C001-0712|-|-"));

        // delete only: the date's lines go, the other dates' stay
        ProvisionalRequest del = request();
        // Delete-only goes through the same plan and apply as a posting. It picks lines by trade
        // date, which is why the lines of Trade - 4 survive although they carry the same posting
        // date.
        del.deleteOnly = true;
        const ProvisionalPlan plan = planProvisionalPenalty(c.db(), del);
        const ProvisionalResult gone = applyProvisionalPenalty(c.db(), plan);
        QCOMPARE(gone.removed, 4);
        QVERIFY(c.lines().isEmpty());
        QVERIFY(!c.lines(Trade.addDays(-4)).isEmpty());
        QVERIFY(provisionalResultText(plan, gone).startsWith(ProvisionalDeletedText));
    }

    void nothingShortIsSaidSo()
    {
        Company c;
        c.margin(Trade, "C001", "65000", "40000");
        // A day with nobody short is not refused. The plan is still applied, so lines left by an
        // earlier run would be removed, and the text reports how many were.
        const ProvisionalPlan plan = planProvisionalPenalty(c.db(), request());
        const ProvisionalResult r = applyProvisionalPenalty(c.db(), plan);
        QCOMPARE(r.lines, 0);
        QCOMPARE(provisionalResultText(plan, r),
                 QStringLiteral("No client was short of margin on 07-12-2026 (NSE): nothing posted, 0 earlier lines removed."));
    }

    // Each refusal comes before anything is written, naming the box.
    void refusals_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("field");
        // The text is matched as a part of the refusal, so a row may give a fragment such as "not
        // set up"; the field must match exactly.
        QTest::addColumn<QString>("text");
        QTest::newRow("no trade date") << "trade" << "Text1" << "Enter the Trade Date";
        QTest::newRow("no posting date") << "posting" << "Text3" << "Posting Date is Missing";
        QTest::newRow("no control account") << "control" << "Text2" << "Penalty Control Code Not defined";
        QTest::newRow("unknown control account") << "badcontrol" << "Text2" << "Control A/c not in the account master: NOPE";
        QTest::newRow("no short client in the client master")
            << "stranger" << "Text1" << "These short clients are not in the client master, so no penalty can be posted to them: X99";
        // The lock date is set to the posting date itself: a day equal to the lock date already
        // counts as locked.
        QTest::newRow("posting date locked") << "lock" << "Text3" << DataLockedMessage;
        QTest::newRow("an earlier run's lines on a locked day")
            << "lockedEarlier" << "Text1"
            << DataLockedMessage + "\n(the provisional penalty lines of 07-12-2026 are dated 01-12-2026, posted by OPER on 07-12-2026 at 10:30:00)";
        QTest::newRow("posting date outside the year") << "year" << "Text3" << "Posting Date should be in Financial Year!";
        QTest::newRow("combined on USE") << "use" << "Combo1" << "Combined margins are set off for NSE and BSE only, not for USE.";
        QTest::newRow("combined without a link") << "nolink" << "Check2" << "not set up";
        QTest::newRow("combined over a link that is no plain name") << "badlink" << "Check2"
                                                                  << "The F&O segment's link \"FODB x\" is no plain name.";
        QTest::newRow("combined over a link that does not answer") << "deadlink" << "Check2" << "does not answer";
        QTest::newRow("GST without rates") << "norates" << "Text3" << "No GST rate of NSE is defined for 15-12-2026";
        QTest::newRow("GST without its accounts") << "notaxaccount" << "Check3" << "GST accounts not in the account master: IGST-27";
    }
    void refusals()
    {
        QFETCH(QString, setup);
        QFETCH(QString, field);
        QFETCH(QString, text);
        // Both clients are short, one in each kind of state, so the run has something to post and
        // tax. Without the row's change it would write lines, and the snapshot check would then
        // fail.
        Company c;
        c.margin(Trade, "C001", "40000", "65000");
        c.margin(Trade, "C002", "10000", "30000");
        FoDatabase fo(c);
        ProvisionalRequest r = request();
        // The earlier run has to be posted and moved to 01-12 before the lock date of 05-12 is set
        // further down. The new posting date, the 15th, lies after the lock, so the refusal can
        // come only from the old lines the run would have to remove.
        if (setup == QLatin1String("lockedEarlier")) {
            post(c, request());
            c.t->exec(QStringLiteral("UPDATE {PARTYTRN} SET WDATE = ?"), {QDate(2026, 12, 1)});
        }
        // Taken after the setup that writes to PARTYTRN. The changes below touch only the request
        // or other tables, so a difference at the end comes from the refused run.
        const QStringList before = c.snapshot(QStringLiteral("PARTYTRN"));
        if (setup == QLatin1String("trade"))
            r.tradeDate = {};
        else if (setup == QLatin1String("posting"))
            r.postingDate = {};
        else if (setup == QLatin1String("control"))
            r.controlAccount.clear();
        else if (setup == QLatin1String("badcontrol"))
            r.controlAccount = QStringLiteral("NOPE");
        else if (setup == QLatin1String("stranger"))
            c.t->exec(QStringLiteral("DELETE FROM {CUMARGIN}")), c.margin(Trade, "X99", "0", "10");
        else if (setup == QLatin1String("lock"))
            c.t->exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NSE'"), {Posting});
        else if (setup == QLatin1String("lockedEarlier"))
            c.t->exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NSE'"), {QDate(2026, 12, 5)});
        else if (setup == QLatin1String("year"))
            r.postingDate = QDate(2027, 4, 1);
        else if (setup == QLatin1String("use")) {
            // No link is given either, yet the refusal expected is the one for the exchange: the
            // exchange is checked before the link.
            r.exchange = QStringLiteral("USE");
            r.combine = true;
        } else if (setup == QLatin1String("nolink")) {
            r.combine = true;
        } else if (setup == QLatin1String("badlink")) {
            r.combine = true;
            // The three link rows fail at successive checks: no link at all, a name with a space
            // in it, and here below a plain name with no database behind it.
            r.foLink = {QStringLiteral("FODB x"), QStringLiteral("FODB")};
        } else if (setup == QLatin1String("deadlink")) {
            r.combine = true;
            r.foLink = {QStringLiteral("NOSUCHDB"), QStringLiteral("NOSUCHDB")};
        } else {
            // This branch takes every setup name not listed above, and the inner else treats
            // whatever is not norates as the tax account row. A new row therefore needs its own
            // branch before this one.
            r.combine = r.includeGst = true;
            r.foLink = fo.segmentLink();
            if (setup == QLatin1String("norates"))
                c.t->exec(QStringLiteral("DELETE FROM {STAXMST}"));
            else
                c.t->exec(QStringLiteral("DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'IGST-27'"));
        }
        // QFAIL and a failed QVERIFY2 or QCOMPARE return from the test, so the ledger is compared
        // only after a refusal with the right text and box.
        try {
            post(c, r);
            QFAIL("not refused");
        } catch (const Refusal &e) {
            QVERIFY2(e.text().contains(text), qPrintable(e.text()));
            QCOMPARE(e.field(), field);
        }
        QCOMPARE(c.snapshot(QStringLiteral("PARTYTRN")), before);
    }

    // The worked example over the F&O segment's database, with and without
    // GST: the GST goes to the tax accounts of the dealing state.
    void combinedMarginsWithGst()
    {
        Company c;
        FoDatabase fo(c);
        c.margin(Trade, "C001", "10000", "30000");
        // If this row took part, its shortfall of 90000 would be the larger one and would set the
        // charge.
        c.margin(Trade, "C001", "0", "90000", "RS13");  // only MG13 rows take part
        c.margin(Trade, "C002", "10000", "30000");
        c.margin(Trade, "PRO1", "10000", "30000");
        fo.margin("C001", "50000", "45000");
        fo.margin("C001", "90000", "0", "MG17");          // another margin type
        fo.margin("C002", "50000", "45000", "MG13");
        fo.margin("PRO1", "90000", "0", nullptr, "NSE");  // not the F&O rows
        ProvisionalRequest r = request();
        r.combine = true;
        r.foLink = fo.segmentLink();
        post(c, r);
        // C001 and C002 each have 10000 + 5000 against 30000, so 15000 short and 150 to pay. PRO1
        // gets no F&O cover: 20000 short, 200 to pay. The segment NSE-SX marks the lines of a
        // combined run; a plain run leaves it empty.
        QCOMPARE(c.lines(), (QStringList{
                                "C001|15-12-2026|CURPNL - C001-0712|150|0|CURPNL/C001-0712|-|NSE-SX",
                                "PENCTRL|15-12-2026|CLNT:SAMPLE CLIENT|0|150|CURPNL/C001-0712|C001|NSE-SX",
                                "C002|15-12-2026|CURPNL - C002-0712|150|0|CURPNL/C002-0712|-|NSE-SX",
                                "PENCTRL|15-12-2026|CLNT:SECOND CLIENT|0|150|CURPNL/C002-0712|C002|NSE-SX",
                                "PRO1|15-12-2026|CURPNL - PRO1-0712|200|0|CURPNL/PRO1-0712|-|NSE-SX",
                                "PENCTRL|15-12-2026|CLNT:PRO ONE|0|200|CURPNL/PRO1-0712|PRO1|NSE-SX"}));

        r.includeGst = true;
        c.t->exec(QStringLiteral("DELETE FROM {CUMARGIN} WHERE CLIENTCD = 'PRO1'"));
        const ProvisionalPlan plan = planProvisionalPenalty(c.db(), r);
        const ProvisionalResult result = applyProvisionalPenalty(c.db(), plan);
        // The tax on 150 is 27. For C001 it is split into 13.5 CGST and 13.5 SGST, for C002 it is
        // one IGST line. The client's debits of 150 and 27 equal the credits on the control and
        // tax accounts. PRO1's lines from the run before are gone, since this run replaced them.
        QCOMPARE(c.lines(), (QStringList{
                                "C001|15-12-2026|CURPNL - C001-0712|150|0|CURPNL/C001-0712|-|NSE-SX",
                                "C001|15-12-2026|CURPNL - C001-0712-GST|27|0|CURPNL/C001-0712|-|NSE-SX",
                                "PENCTRL|15-12-2026|CLNT:SAMPLE CLIENT|0|150|CURPNL/C001-0712|C001|NSE-SX",
                                "CGST-27|15-12-2026|CLNT: C001|0|13.5|CURPNL/C001-0712|C001|NSE-SX",
                                "SGST-27|15-12-2026|CLNT: C001|0|13.5|CURPNL/C001-0712|C001|NSE-SX",
                                "C002|15-12-2026|CURPNL - C002-0712|150|0|CURPNL/C002-0712|-|NSE-SX",
                                "C002|15-12-2026|CURPNL - C002-0712-GST|27|0|CURPNL/C002-0712|-|NSE-SX",
                                "PENCTRL|15-12-2026|CLNT:SECOND CLIENT|0|150|CURPNL/C002-0712|C002|NSE-SX",
                                "IGST-27|15-12-2026|CLNT: C002|0|27|CURPNL/C002-0712|C002|NSE-SX"}));
        // The GST details stand on one line of each bill, not on all of them, so a sum over the
        // column counts each penalty once.
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CD, CLIENT_STATECD, DEALING_STATECD, GST_TAXABLE_AMT, P_CGST, P_SGST, P_IGST, P_UTT "
                                       "FROM {PARTYTRN} WHERE GST_TAXABLE_AMT IS NOT NULL")),
                 (QStringList{"C001|27|27|150|13.5|13.5|0|0", "C002|29|27|150|0|0|27|0"}));
        QCOMPARE(c.rows(QStringLiteral("SELECT COUNT(DISTINCT CONTROLNO) FROM {PARTYTRN}")), QStringList{"2"});
        QCOMPARE(c.rows(QStringLiteral("SELECT SUM(DEBIT) - SUM(CREDIT) FROM {PARTYTRN}")), QStringList{"0"});
        QVERIFY(provisionalResultText(plan, result).contains(QStringLiteral("GST on the penalties: 54.00")));

        // BSE sets the NSE currency surplus against its shortfall as well
        c.margin(Trade, "C001", "10000", "30000", "MG13", "BSE");
        // The BSE cover becomes 10000 + 5000 of F&O + (12000 - 5000) of NSE = 22000 against 30000,
        // so 8000 short and 80 to pay. The NSE side is read from TOTALMGN; MARGIN in that row is
        // still 30000 and plays no part.
        c.t->exec(QStringLiteral("UPDATE {CUMARGIN} SET DEPOSITMARGIN = 12000, TOTALMGN = 5000 WHERE CLIENTCD = 'C001' "
                                 "AND EXCHANGE = 'NSE' AND FILETYPE = 'MG13'"));
        ProvisionalRequest b = request(Trade, QStringLiteral("BSE"));
        b.combine = true;
        b.foLink = fo.segmentLink();
        post(c, b);
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CD, DEBIT, SEGMENT FROM {PARTYTRN} WHERE EXCHANGE = 'BSE' AND DEBIT > 0")),
                 QStringList{"C001|80|BSE-SX"});
    }

    // The combined penalty with GST: the GST is taken on the amount rounded
    // to the paisa and not rounded again, so the client pays 145.6828 (the
    // amount kept four places, 123.4567, and its GST was rounded, 22.22).
    void combinedPenaltyWithGstIsTakenOnTheRoundedAmount()
    {
        Company c;
        FoDatabase fo(c);
        c.margin(Trade, "C001", "0", "12345.67");
        c.margin(Trade, "C002", "0", "12345.67");
        ProvisionalRequest r = request();
        r.combine = r.includeGst = true;
        r.foLink = fo.segmentLink();
        post(c, r);
        // 12345.67 x 1% = 123.4567 becomes 123.46, and the tax is worked out from that: 18% is
        // 22.2228 and each 9% half is 11.1114. Kept to four places, the two halves add up exactly
        // to the client's tax debit, so the bill balances.
        QCOMPARE(c.lines(), (QStringList{
                                "C001|15-12-2026|CURPNL - C001-0712|123.46|0|CURPNL/C001-0712|-|NSE-SX",
                                "C001|15-12-2026|CURPNL - C001-0712-GST|22.2228|0|CURPNL/C001-0712|-|NSE-SX",
                                "PENCTRL|15-12-2026|CLNT:SAMPLE CLIENT|0|123.46|CURPNL/C001-0712|C001|NSE-SX",
                                "CGST-27|15-12-2026|CLNT: C001|0|11.1114|CURPNL/C001-0712|C001|NSE-SX",
                                "SGST-27|15-12-2026|CLNT: C001|0|11.1114|CURPNL/C001-0712|C001|NSE-SX",
                                "C002|15-12-2026|CURPNL - C002-0712|123.46|0|CURPNL/C002-0712|-|NSE-SX",
                                "C002|15-12-2026|CURPNL - C002-0712-GST|22.2228|0|CURPNL/C002-0712|-|NSE-SX",
                                "PENCTRL|15-12-2026|CLNT:SECOND CLIENT|0|123.46|CURPNL/C002-0712|C002|NSE-SX",
                                "IGST-27|15-12-2026|CLNT: C002|0|22.2228|CURPNL/C002-0712|C002|NSE-SX"}));
        QCOMPARE(c.rows(QStringLiteral("SELECT SUM(DEBIT) FROM {PARTYTRN} WHERE PARTY_CD = 'C001'")), QStringList{"145.6828"});
        QCOMPARE(c.rows(QStringLiteral("SELECT SUM(DEBIT) - SUM(CREDIT) FROM {PARTYTRN}")), QStringList{"0"});
        // The invoice columns hold two places: the tax to the paisa.
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CD, GST_TAXABLE_AMT, P_CGST, P_SGST, P_IGST FROM {PARTYTRN} "
                                       "WHERE GST_TAXABLE_AMT IS NOT NULL")),
                 (QStringList{"C001|123.46|11.11|11.11|0", "C002|123.46|0|0|22.22"}));
    }

    // A failure at any statement of the run leaves the ledger as it was.
    void failureAtAnyStatementChangesNothing()
    {
        Company c;
        FoDatabase fo(c);
        c.margin(Trade, "C001", "10000", "30000");
        c.margin(Trade, "C002", "10000", "30000");
        fo.margin("C001", "50000", "45000");
        ProvisionalRequest r = request();
        post(c, r); // an earlier run for the run to replace
        r.combine = r.includeGst = true;
        r.foLink = fo.segmentLink();
        const QStringList before = c.snapshot(QStringLiteral("PARTYTRN"));
        int n = 1;
        // Makes the nth statement fail, with n one higher each time round, until n is past the
        // last statement and the run goes through. The number of statements is not written down
        // anywhere, so the loop keeps covering the run when statements are added.
        for (;; ++n) {
            c.db().failStatement(n);
            try {
                post(c, r);
            } catch (const db::DbError &e) {
                // A database error of another kind would be a real fault and ends the test. The
                // injected one must leave the earlier run's lines in place, although the run
                // deletes them before writing its own.
                QCOMPARE(int(e.kind()), int(db::DbError::Kind::Injected));
                QCOMPARE(c.snapshot(QStringLiteral("PARTYTRN")), before);
                continue;
            } catch (const Refusal &) {
                // a failed read of the checks (the F&O database's dictionary) refuses the run
                c.db().failStatement(0);
                // The injection is switched off before the snapshot, whose own reads must not be
                // hit by it.
                QCOMPARE(c.snapshot(QStringLiteral("PARTYTRN")), before);
                continue;
            }
            c.db().failStatement(0);
            break;
        }
        // Guards the loop itself: if no failure were ever injected, the first pass would succeed
        // and n would still be 1.
        QVERIFY(n > 5);
        // Five lines for C001 (penalty, its GST, control, CGST, SGST) and four for C002 with IGST.
        // The earlier run's lines are not among them, so the pass that went through did replace
        // them.
        QCOMPARE(c.lines().size(), 9);
    }

    // The reversal mirrors every provisional line, GST lines included, so
    // each account nets to zero; a second reversal replaces the first.
    void reversalNetsTheProvisionalLinesToZero()
    {
        Company c;
        FoDatabase fo(c);
        c.margin(Trade, "C001", "10000", "30000");
        c.margin(Trade, "C002", "10000", "30000");
        ProvisionalRequest r = request();
        r.combine = r.includeGst = true;
        r.foLink = fo.segmentLink();
        post(c, r);
        // a line already on the control account with a debit, and one of 0:
        // neither is a charge to take back (the debit was mirrored before)
        c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, NARR, DEBIT, CREDIT, SCRIPCD, VALUE_DATE, EXCHANGE) "
                                 "VALUES ('C001', ?, 'CURPNL - C001-0712', 0, 0, 'CURPNL', ?, 'NSE'), "
                                 "('PENCTRL', ?, 'Adjustment', 50, 0, 'CURPNL', ?, 'NSE')"),
                  {Posting, Trade, Posting, Trade});
        // Eleven lines: the nine of the run and the two inserted by hand. The reversal is expected
        // to take back nine.
        const QStringList provisional = c.lines();
        // what stays once the charges are taken back: the control account's own debit
        const QStringList stray{"PENCTRL|50"};
        ProvisionalReversalRequest rev{QStringLiteral("NSE"), Trade, QDate(2026, 12, 16), QStringLiteral("oper"), QStringLiteral("10.0.0.7")};
        ProvisionalReversalResult result = runProvisionalReversal(c.db(), rev);
        QCOMPARE(result.reversed, 9);
        QCOMPARE(result.removed, 0);
        QCOMPARE(c.unbalanced(), stray);
        QCOMPARE(c.count(QStringLiteral("{PARTYTRN} WHERE NARR = 'Rev-Adjustment'")), 0);
        // Debit and credit change sides, and all lines of a bill get the same narration, including
        // the GST, control and tax lines, whose own narrations differ. TR_DATE keeps the trade
        // date. The amounts are 20000 x 1% = 200, 18% of it = 36 and 9% = 18.
        QStringList mirrored{"C001|16-12-2026|Rev-CURPNL - C001-0712|0|200|F|07-12-2026|OPER",
                             "C001|16-12-2026|Rev-CURPNL - C001-0712|0|36|F|07-12-2026|OPER",
                             "PENCTRL|16-12-2026|Rev-CURPNL - C001-0712|200|0|F|07-12-2026|OPER",
                             "CGST-27|16-12-2026|Rev-CURPNL - C001-0712|18|0|F|07-12-2026|OPER",
                             "PENCTRL|16-12-2026|Rev-CURPNL - C002-0712|200|0|F|07-12-2026|OPER"};
        mirrored.sort();
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CD, WDATE, NARR, DEBIT, CREDIT, SETTNO, TR_DATE, USERID FROM {PARTYTRN} "
                                       "WHERE NARR LIKE 'Rev-%' AND PARTY_CD IN ('C001', 'PENCTRL', 'CGST-27')")),
                 mirrored);
        QVERIFY(provisionalReversalText(rev, result).startsWith(ReversalPostedText + QStringLiteral("\n9 provisional lines")));

        // again, on another day: one set of reversal lines, on the later day
        rev.reversalDate = QDate(2026, 12, 17);
        // The old reversal is found by its trade date, not by the day it was dated, so moving the
        // reversal from the 16th to the 17th leaves no second set behind.
        result = runProvisionalReversal(c.db(), rev);
        QCOMPARE(result.removed, 9);
        QCOMPARE(result.reversed, 9);
        QCOMPARE(c.rows(QStringLiteral("SELECT DISTINCT WDATE FROM {PARTYTRN} WHERE NARR LIKE 'Rev-%'")), QStringList{"17-12-2026"});
        QCOMPARE(c.unbalanced(), stray);

        // inside a run's transaction it goes back with the run
        {
            // The transaction ends without a commit, so both the reversal and the DELETE are
            // rolled back. This needs reverseProvisionalPenalties to work inside the caller's
            // transaction and not commit by itself.
            db::Transaction tx(c.db());
            reverseProvisionalPenalties(c.db(), rev);
            c.db().exec(QStringLiteral("DELETE FROM {PARTYTRN}"));
        }
        QCOMPARE(c.unbalanced(), stray);
        QCOMPARE(c.lines().size(), provisional.size() + 9);

        // the reversal date is checked; nothing to reverse is said so
        rev.reversalDate = QDate(2027, 4, 1);
        QVERIFY_THROWS_EXCEPTION(Refusal, runProvisionalReversal(c.db(), rev));
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NSE'"), {QDate(2026, 12, 20)});
        // The new date, the 21st, is past the lock on the 20th, but the reversal to be replaced is
        // dated the 17th. Replacing it would remove lines from a locked day, so the run is
        // refused.
        rev.reversalDate = QDate(2026, 12, 21);
        try {
            runProvisionalReversal(c.db(), rev);
            QFAIL("an earlier reversal on a locked day was replaced");
        } catch (const Refusal &e) {
            QVERIFY(e.text().startsWith(DataLockedMessage));
        }
        // This trade date has no lines at all, so the lock has nothing to protect and the run ends
        // with zero counts instead of a refusal.
        rev.tradeDate = QDate(2026, 12, 8);
        result = runProvisionalReversal(c.db(), rev);
        QCOMPARE(result.reversed, 0);
        QCOMPARE(provisionalReversalText(rev, result),
                 QStringLiteral("There was no provisional penalty of 08-12-2026 (NSE) to reverse; 0 earlier reversal lines removed."));
        // without the control account the reversal cannot tell a charge from the control's own line
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET SHORTCONTROLCD = NULL WHERE EXCHANGE = 'NSE'"));
        try {
            runProvisionalReversal(c.db(), rev);
            QFAIL("reversed without a control account");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QStringLiteral("Penalty Control Code Not defined"));
        }
    }

    // The window: its defaults, the boxes it no longer shows, a run from
    // Proceed with its counts and no message inside the transaction.
    void windowPostsTheDay()
    {
        Company c;
        Session session;
        // The window works on a connection of its own, so what c reads back afterwards is what the
        // window has committed.
        session.con3 = c.t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE")};
        session.exchange = QStringLiteral("NSE");
        session.LoginUser = QStringLiteral("OPER");
        session.MachineIp = QStringLiteral("10.0.0.7");
        c.margin(Trade, "C001", "40000", "65000");
        std::unique_ptr<QWidget> w(new Prov_Penality(session));
        // the margin edit window finds it by its menu item's name
        QVERIFY(ui::hasForm(QStringLiteral("prvp")));
        QCOMPARE(w->windowTitle(), QStringLiteral("Provisional Penality Posting"));
        const auto box = [&](const char *name) { return w->findChild<QLineEdit *>(QString::fromLatin1(name)); };
        QCOMPARE(box("Text1")->text(), QStringLiteral("07-12-2026"));
        QCOMPARE(box("Text3")->text(), QStringLiteral("15-12-2026"));
        QCOMPARE(box("Text2")->text(), QStringLiteral("PENCTRL"));
        QVERIFY(!box("Text4") && !box("Text6"));
        box("Text1")->setFocus();
        // The posting date is worked out when the trade date box loses the focus, not while its
        // text changes, so the events are sent by hand around setText. From the 8th the sixth
        // working day is the 16th.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason), out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box("Text1"), &in);
        box("Text1")->setText(QStringLiteral("08-12-2026"));
        QApplication::sendEvent(box("Text1"), &out);
        QCOMPARE(box("Text3")->text(), QStringLiteral("16-12-2026"));
        box("Text1")->setText(QStringLiteral("07-12-2026"));
        // No focus event follows this time, so the posting date is not worked out again and has to
        // be put back as well.
        box("Text3")->setText(QStringLiteral("15-12-2026"));

        ScopedRecorder rec;
        w->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QVERIFY2(rec.last().startsWith(ProvisionalPostedText + QStringLiteral("\n1 client charged 250.00 in 2 ledger lines")),
                 qPrintable(rec.last()));
        QCOMPARE(c.lines().size(), 2);

        // The session names no F&O link, so a combined run is refused. The two lines of the first
        // click must stay: the refusal comes before they are removed.
        w->findChild<QCheckBox *>(QStringLiteral("Check2"))->setChecked(true);
        rec.clear();
        w->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QVERIFY2(rec.last().contains(QStringLiteral("not set up")), qPrintable(rec.last()));
        QCOMPARE(c.lines().size(), 2);
        if (qEnvironmentVariableIsSet("KOVRA_GRAB"))
            w->grab().save(QStringLiteral("/tmp/i56a-prov.png"));

        // the margin edit window's menu item opens it, not modal
        margin::MarginEditNew edit(session);
        auto *item = edit.findChild<QAction *>(QStringLiteral("prvp"));
        QVERIFY(item && item->isEnabled());
        QCOMPARE(item->text(), QStringLiteral("Prov Penality Posting"));
        item->trigger();
        QWidget *opened = nullptr;
        // The first window is still open and of the same class, so it is passed over; what is left
        // is the one the menu item opened.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != w.get() && qobject_cast<Prov_Penality *>(top))
                opened = top;
        QVERIFY(opened && opened->isVisible() && !opened->isModal());
        opened->close();
    }
};

} // namespace provisionalpenaltytest

using provisionalpenaltytest::ProvisionalPenaltyTest;
KOVRA_TEST(ProvisionalPenaltyTest)
#include "ProvisionalPenaltyTest.moc"
