/*
 * Checks the client, bank and custodian stamp postings by comparing the ledger they leave, line by
 * line. Each posting has two steps: a plan function reads and calculates, and a post function
 * writes the plan, replacing an earlier posting of the same kind. A plan is good for one moment:
 * if another posting comes between the steps, the post is refused. The failure tests share
 * failEverywhere, which breaks a posting at one statement after another.
 */
#include "StampFixture.h"
#include "TestMain.h"

#include "charges/StampPosting.h"
#include "core/Refusal.h"
#include "core/DateText.h"
#include "db/Clock.h"
#include "db/DbError.h"

#include <functional>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::charges;

namespace {

// Client rows of the stamp file as an import leaves them.
void clientRow(StampCompany &c, const char *client, const char *stamp, const char *state = "27", const char *fileType = "01")
{
    // The rows are inserted directly, so a test can use negative amounts and several rows per
    // client without writing a file for them. They are all of record type "20".
    c.t->exec("INSERT INTO {CUSTAMPFILE} (RECORDTYPE, STAMPDATE, TYPE, EXCHANGE, CLIENTCODE, STATECODE, TOTALSTAMP, FILE_FLAG) "
              "VALUES ('20', ?, 'E', 'NSE', ?, ?, ?, ?)",
              {stampDay(), client ? QString::fromLatin1(client) : QString(), QString::fromLatin1(state), amt(stamp),
               QString::fromLatin1(fileType)});
}

ClientStampRequest clientRequest(const char *fileType = "01")
{
    return {stampDay(), "NSE", QString::fromLatin1(fileType), "STAMPCTL", "ADMIN"};
}

// Runs `run` failing at every statement in turn, checking that each failure
// leaves the ledger as it was, until it runs through.
template <class Run>
void failEverywhere(StampCompany &c, Run run)
{
    // The run has to plan as well as post, since a plan made once outside would not be fresh for
    // each attempt. Its success must also change the ledger, which the last check demands; a
    // replacement does so through its new control number.
    const QStringList before = c.ledger();
    int failures = 0;
    for (int n = 1;; ++n) {
        c.db().failStatement(n);
        try {
            run();
            // Disarms the failure that this round did not reach, before the ledger is read again.
            c.db().failStatement(0);
            break;
        } catch (const db::DbError &e) {
            QCOMPARE(e.kind(), db::DbError::Kind::Injected);
            ++failures;
            QVERIFY2(c.ledger() == before, qPrintable(QStringLiteral("changed by a failure at statement %1").arg(n)));
        }
        QVERIFY(n < 500);
    }
    // Some failures must really have struck inside the run, or the comparisons above prove
    // nothing.
    QVERIFY(failures > 2);
    QVERIFY(c.ledger() != before);
}

} // namespace

// The client, bank and custodian stamp postings.
class StampPostingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clientStampGrossOnTheClientNetOnTheControl()
    {
        StampCompany c;
        // Positive rows are summed as debit and negative ones as credit, so C1 gets 10.00 and 4.00
        // on one line while STAMPCTL gets the net 6.00.
        clientRow(c, "C1", "10.00");
        clientRow(c, "C1", "-4.00");
        // A net of zero still gives both lines, because the client's gross sides are not zero.
        clientRow(c, "C2", "5.00");
        clientRow(c, "C2", "-5.00");
        // Two states make two pairs of lines for the same client, since each line carries one
        // state.
        clientRow(c, "C3", "2.50", "27");
        clientRow(c, "C3", "1.25", "24");
        // A client with no stamp at all gets no lines and is not counted.
        clientRow(c, "PRO", "0");
        clientRow(c, "C1", "99.00", "27", "02"); // another file type's posting is its own
        const PostingCount n = postClientStamp(c.db(), planClientStamp(c.db(), clientRequest()));
        QCOMPARE(n.clients, 3);
        // C1 and C2 have two lines each and C3 has four, one pair per state: 2 + 2 + 4 = 8.
        QCOMPARE(n.lines, 8);
        const QString no = c.t->scalar("SELECT MIN(CONTROLNO) FROM {PARTYTRN}").toString();
        QCOMPARE(c.t->scalar("SELECT COUNT(DISTINCT CONTROLNO) FROM {PARTYTRN}").toInt(), 1);
        QStringList expected{"C1 10.00 4.00 CURSTAMP-C1 # 01 27",      "STAMPCTL 0.00 6.00 CURSTAMP-C1 # 01 27",
                             "C2 5.00 5.00 CURSTAMP-C2 # 01 27",      "STAMPCTL 0.00 0.00 CURSTAMP-C2 # 01 27",
                             "C3 1.25 0.00 CURSTAMP-C3 # 01 24",      "STAMPCTL 0.00 1.25 CURSTAMP-C3 # 01 24",
                             "C3 2.50 0.00 CURSTAMP-C3 # 01 27",      "STAMPCTL 0.00 2.50 CURSTAMP-C3 # 01 27"};
        // The control number is generated, so it is read back and put in place of "#". One number
        // covers the whole posting.
        expected.replaceInStrings("#", no);
        // Both lists are sorted because the expected one is written in pairs of client and control
        // line, not in ledger order.
        expected.sort();
        QStringList got = c.ledger();
        got.sort();
        QCOMPARE(got, expected);
        QCOMPARE(c.imbalance(), Decimal());
        QVERIFY(clientStampPostedText(clientRequest(), n).contains("3 clients, 8 ledger lines"));

        // A second posting replaces the first, under a new control number.
        const PostingCount again = postClientStamp(c.db(), planClientStamp(c.db(), clientRequest()));
        QCOMPARE(again.removed, 8);
        // whose posting it replaced, and when (the text said only how many lines)
        QVERIFY2(clientStampPostedText(clientRequest(), again).endsWith(
                     QStringLiteral(" (8 lines of the earlier posting replaced, posted by %1)").arg(again.removedBy)),
                 qPrintable(clientStampPostedText(clientRequest(), again)));
        // Checks the form of user, date and time rather than their values, with the date as
        // day-month-year.
        QVERIFY2(again.removedBy.contains(QRegularExpression(QStringLiteral("^\\S+ on \\d\\d-\\d\\d-\\d{4} at \\d\\d:\\d\\d:\\d\\d$"))),
                 qPrintable(again.removedBy));
        QVERIFY(c.t->scalar("SELECT MIN(CONTROLNO) FROM {PARTYTRN}").toString() != no);
        // A cancellation takes one file type: type 02 was not posted, so nothing goes, and the
        // eight lines of type 01 remain for the next call.
        QCOMPARE(cancelClientStamp(c.db(), clientRequest("02")), 0);
        QCOMPARE(cancelClientStamp(c.db(), clientRequest()), 8);
    }

    void clientStampRefusalsComeFirst_data()
    {
        // Each setup is one SQL statement that makes the day unfit for posting, and each message
        // is compared whole, down to a trailing space.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        // This row has neither a client nor a FILE_FLAG, and it still has to stop the type 01
        // posting.
        QTest::newRow("blank client code, once found after the old posting was deleted")
            << "INSERT INTO {CUSTAMPFILE} (RECORDTYPE, STAMPDATE, TYPE, EXCHANGE, TOTALSTAMP) VALUES ('20', '2024-03-14', 'E', 'NSE', 3)"
            << "Blank Client Codes Exist in STAMP Records!.";
        QTest::newRow("locked date") << "UPDATE {CUPARA} SET DATABLOCKDATE = '2024-03-31' WHERE EXCHANGE = 'NSE'"
                                     << "Data is Locked for this date! Contact ADMIN to Release Lock ";
        // The year is made to end on 13 March, one day before the stamp day.
        QTest::newRow("outside the financial year") << "UPDATE {CUPARA} SET FINYRTO = '2024-03-13'"
                                                    << "Posting Date should be in Financial Year!";
        QTest::newRow("control account unknown") << "DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'STAMPCTL'"
                                                 << "The account STAMPCTL is not in the account master.";
    }
    void clientStampRefusalsComeFirst()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        StampCompany c;
        clientRow(c, "C1", "10.00");
        // An earlier posting is in place so that the test can tell a refusal that comes first from
        // one that comes after the old lines were deleted.
        postClientStamp(c.db(), planClientStamp(c.db(), clientRequest()));
        const QStringList before = c.ledger();
        // PostgreSQL gets typed DATE literals here. The replacements cover exactly the three dates
        // used in the setups; a setup with another date needs its own.
        if (TestDb::onPostgres())
            setup.replace("'2024-03-14'", "DATE '2024-03-14'").replace("'2024-03-31'", "DATE '2024-03-31'").replace("'2024-03-13'", "DATE '2024-03-13'");
        c.t->exec(setup);
        try {
            postClientStamp(c.db(), planClientStamp(c.db(), clientRequest()));
            QFAIL("posted");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
        }
        QCOMPARE(c.ledger(), before);
    }

    void clientStampAllOrNothing()
    {
        StampCompany c;
        clientRow(c, "C1", "10.00");
        clientRow(c, "C2", "-3.00");
        postClientStamp(c.db(), planClientStamp(c.db(), clientRequest()));
        // Added after the first posting, so the replacement differs in content. A failure must
        // leave the old lines of C1 and C2 and no trace of C3.
        clientRow(c, "C3", "7.00");
        failEverywhere(c, [&] { postClientStamp(c.db(), planClientStamp(c.db(), clientRequest())); });
    }

    void bankStampOfEachLayout_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("fileType");
        QTest::addColumn<bool>("ncl");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("amount"); // empty: refused
        // The amounts stand for what the fixture files hold at the place each layout reads. An
        // empty amount marks a choice that must be refused, as a posting of 0.00 or silence would
        // hide the mistake.
        QTest::newRow("NSE first line, field 4") << "NSE" << "01" << false << "bank_nse.csv" << "1234.50";
        QTest::newRow("BSE header skipped, field 5") << "BSE" << "01" << false << "bank_bse.csv" << "980.25";
        QTest::newRow("NCL type 02 reads record 20") << "BSE" << "02" << true << "bank_ncl.csv" << "410.40";
        QTest::newRow("NCL type CM needs record 10, not a 0.00 posting") << "NSE" << "CM" << true << "bank_ncl.csv" << "";
        QTest::newRow("NSE type 02 has no layout, not silence") << "NSE" << "02" << false << "bank_nse.csv" << "";
        QTest::newRow("BSE file read as NSE: its header is no record") << "NSE" << "01" << false << "bank_bse.csv" << "";
    }
    void bankStampOfEachLayout()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, fileType);
        QFETCH(bool, ncl);
        QFETCH(QString, file);
        QFETCH(QString, amount);
        StampCompany c;
        // The user is given in small letters on purpose: the ledger must show ADMIN.
        BankStampRequest rq{exchange, fileType, stampDay(), stampDay().addDays(1), StampCompany::fixture(file), "BANK1", "STAMPCTL",
                            ncl, "admin"};
        try {
            const BankStampPlan plan = planBankStamp(c.db(), rq);
            // This also catches a case that should have been refused but was planned, because a
            // formatted amount is not equal to the empty text.
            QCOMPARE(plan.amount.toFixed(2), amount);
            postBankStamp(c.db(), plan);
            // Planned afresh, since the first plan is outdated by the posting just made.
            postBankStamp(c.db(), planBankStamp(c.db(), rq)); // a re-run replaces
        } catch (const Refusal &r) {
            // A refusal is right where no amount is expected. The test then ends here, as there is
            // no ledger to check.
            QVERIFY2(amount.isEmpty(), qPrintable(r.text()));
            return;
        }
        QStringList ledger = c.ledger();
        const QString no = c.t->scalar("SELECT MIN(CONTROLNO) FROM {PARTYTRN}").toString();
        // The bank is credited and the control account debited by the same amount. There are two
        // lines after two runs, so the second run did replace the first.
        QCOMPARE(ledger, (QStringList{QStringLiteral("BANK1 0.00 %1 CDSSTAMP-BANK %2 %3 -").arg(amount, no, fileType),
                                      QStringLiteral("STAMPCTL %1 0.00 CDSSTAMP-BANK %2 %3 -").arg(amount, no, fileType)}));
        QCOMPARE(c.t->scalar("SELECT MIN(USERID) || SEGMENT FROM {PARTYTRN} GROUP BY SEGMENT").toString(), "ADMIN" + exchange);
        QCOMPARE(deleteBankStamp(c.db(), rq), 2);
    }

    void bankStampAllOrNothing()
    {
        StampCompany c;
        BankStampRequest rq{"NSE", "01", stampDay(), stampDay(), StampCompany::fixture("bank_nse.csv"), "BANK1", "STAMPCTL", false, "ADMIN"};
        // The plan is built by hand with an amount of 5, unlike the file's 1234.50, so old and new
        // posting can be told apart in the ledger.
        postBankStamp(c.db(), {rq, Decimal(5), 0});
        failEverywhere(c, [&] { postBankStamp(c.db(), planBankStamp(c.db(), rq)); });
    }

    void custodianStampRounding_data()
    {
        QTest::addColumn<QString>("turnover");
        QTest::addColumn<bool>("roundUp");
        QTest::addColumn<QString>("cap");
        QTest::addColumn<QString>("stamp");
        // The rate is a percentage: 80,000 x 0.003 / 100 = 2.40. A cap of 0 means no cap.
        QTest::newRow("80,000 at 0.003%") << "80000" << false << "0" << "2.40";
        QTest::newRow("80,000 rounded up") << "80000" << true << "0" << "3";
        QTest::newRow("333,667 at 0.003%") << "333667" << false << "0" << "10.01";
        QTest::newRow("333,667 rounded up") << "333667" << true << "0" << "11";
        // The order of the steps shows here: 2.40 is rounded up to 3 first and then cut to the cap
        // of 2.
        QTest::newRow("cap after rounding up") << "80000" << true << "2" << "2";
        QTest::newRow("cap above the stamp") << "80000" << true << "5" << "3";
        QTest::newRow("paisa half to even") << "75000" << false << "0" << "2.25";
    }
    void custodianStampRounding()
    {
        QFETCH(QString, turnover);
        QFETCH(bool, roundUp);
        QFETCH(QString, cap);
        QFETCH(QString, stamp);
        // Rates are made from text so that 0.003 is exact; an inexact rate could push a whole
        // amount up by one when rounding up.
        QCOMPARE(custodianStampDuty(Decimal::fromString(turnover), Decimal::fromString(u"0.003"), roundUp, Decimal::fromString(cap)),
                 Decimal::fromString(stamp));
    }

    // Sets up four clients who each take a different way to their rate, then posts them. A
    // client's own rate wins over the state's, a rate out of its dates is passed over, and an
    // empty branch is looked up as HO.
    void custodianRatePrecedenceAndPosting()
    {
        StampCompany c;
        c.t->exec("UPDATE {CUPARTYMST} SET CUST_STAMP_DUTY = 'Y', STATECODE = '27', BRANCHIND = 'BR1' WHERE PAR_CODE IN ('C1', 'C2', 'C3', 'OWN1')");
        c.t->exec("UPDATE {CUPARTYMST} SET BRANCHIND = NULL WHERE PAR_CODE = 'OWN1'");
        c.t->exec("UPDATE {CUPARTYMST} SET STATECODE = '24' WHERE PAR_CODE IN ('C3', 'OWN1')");
        const QString fixes = "INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, STAMPDUTYAPPLIED) VALUES (?, 'NSE', ?)";
        c.t->exec(fixes, {"C1", "C"});
        // The letter sets the side of the client's line: C1 with "C" is debited, C2 with "P" is
        // credited, and the control line takes the other side.
        c.t->exec(fixes, {"C2", "P"});
        c.t->exec(fixes, {"C3", "C"});
        c.t->exec(fixes, {"OWN1", "C"});
        const QString rate = "INSERT INTO {TAXMASTER} (TAXTYPE, EXCHANGE, CLIENTCD, CODETYPE, DATEFROM, DATETO, TAXPER, MAX_TAX, SPFLAG) "
                             "VALUES ('STAMP', 'NSE', ?, ?, ?, ?, ?, ?, 'P')";
        // An empty CODETYPE is taken as a client rate. C1 is also in state 27, whose cap is 2, so
        // a stamp of 3 proves that its own rate was used.
        c.t->exec(rate, {"C1", QVariant(), QDate(2024, 1, 1), QDate(2024, 12, 31), amt("0.003"), QVariant()});
        c.t->exec(rate, {"C2", "CLIENT", QDate(2024, 1, 1), QDate(2024, 3, 13), amt("0.5"), QVariant()}); // ended the day before
        c.t->exec(rate, {"27", "STATE", QDate(2024, 1, 1), QDate(2024, 12, 31), amt("0.003"), amt("2")});
        c.t->exec(rate, {"HO", "BRANCH", QDate(2024, 1, 1), QDate(2024, 12, 31), amt("0.01"), QVariant()});
        // The general rate would give 80,000 x 0.1% = 80, far from the other results, so falling
        // back to it by mistake is easy to see.
        c.t->exec(rate, {"ZZZZZZ", "CLIENT", QDate(2024, 1, 1), QDate(2024, 12, 31), amt("0.1"), QVariant()});
        const QString trade = "INSERT INTO {CUCTRNMAST} (TRADE_DATE, EXCHANGE, CLIENTCODE, TRADESTATUS, TRN_QTY, TRADEPRICE, MULTIPLIER) "
                              "VALUES (?, 'NSE', ?, ?, ?, ?, 1000)";
        // Each buy is worth 1 x 80 x 1000 = 80,000.
        c.t->exec(trade, {stampDay(), "C1", QVariant(), 1, amt("80.0000")});
        c.t->exec(trade, {stampDay(), "C1", QVariant(), -5, amt("80.0000")});     // sells bear no stamp
        c.t->exec(trade, {stampDay(), "C2", QVariant(), 1, amt("80.0000")});      // state rate, capped at 2
        c.t->exec(trade, {stampDay(), "C3", "BF", 1, amt("80.0000")});            // brought forward only: listed, no lines
        c.t->exec(trade, {stampDay(), "OWN1", QVariant(), 1, amt("80.0000")});    // branch HO rate: 8.00

        QCOMPARE(custodianStampOf(c.db(), stampDay(), "C1", "NSE"), Decimal(3));
        QCOMPARE(custodianStampOf(c.db(), stampDay(), "C2", "NSE"), Decimal(2));
        // OWN1 is in state 24, which has no rate, and has no branch, so the HO rate gives 80,000 x
        // 0.01% = 8.
        QCOMPARE(custodianStampOf(c.db(), stampDay(), "OWN1", "NSE"), Decimal(8));
        // Rounding up is switched off by "N", which shows the bare 2.40. An empty value means
        // rounding up, so it is restored before the posting below.
        c.t->exec("UPDATE {CUPARA} SET STAMPROUND = 'N'");
        QCOMPARE(custodianStampOf(c.db(), stampDay(), "C1", "NSE"), Decimal::fromString(u"2.40"));
        c.t->exec("UPDATE {CUPARA} SET STAMPROUND = NULL");

        const CustodianStampRequest rq{"NSE", stampDay(), stampDay().addDays(1), "ADMIN"};
        const PostingCount n = postCustodianStamp(c.db(), planCustodianStamp(c.db(), rq));
        // C3 is listed but has no stamp to post, so four are listed and three are posted.
        QCOMPARE(n.listed, 4);
        QCOMPARE(n.clients, 3);
        QStringList got;
        // Queried here instead of through ledger() because BROK, which repeats the stamp, and
        // ETAX_CLIENT, which names the client on the control line, are not in its output.
        auto q = c.t->query("SELECT PARTY_CD, DEBIT, CREDIT, BILLNO, BROK, COALESCE(ETAX_CLIENT, '-') FROM {PARTYTRN} "
                            "ORDER BY BILLNO, PARTY_CD");
        while (q.next())
            got << QStringList{q.text(0), q.decimal(1).toFixed(2), q.decimal(2).toFixed(2), q.text(3), q.decimal(4).toFixed(2), q.text(5)}
                       .join(' ');
        // Bill numbers follow the listed clients: C3 uses up number 3 without any lines, so OWN1
        // has CSTAMP/4.
        QCOMPARE(got, (QStringList{"C1 3.00 0.00 CSTAMP/1 3.00 -", "STAMPCTL 0.00 3.00 CSTAMP/1 3.00 C1",
                                   "C2 0.00 2.00 CSTAMP/2 2.00 -", "STAMPCTL 2.00 0.00 CSTAMP/2 2.00 C2",
                                   "OWN1 8.00 0.00 CSTAMP/4 8.00 -", "STAMPCTL 0.00 8.00 CSTAMP/4 8.00 OWN1"}));
        QCOMPARE(c.imbalance(), Decimal());
        // Unlike the client stamp posting, each client gets a control number of its own.
        QCOMPARE(c.t->scalar("SELECT COUNT(DISTINCT CONTROLNO) FROM {PARTYTRN}").toInt(), 3);
        QVERIFY(custodianStampPosted(c.db(), rq));

        failEverywhere(c, [&] { postCustodianStamp(c.db(), planCustodianStamp(c.db(), rq)); });
        QCOMPARE(cancelCustodianStamp(c.db(), rq), 6);
    }

    // A posting whose question ("STAMP already Posted!,Do you Want to
    // RePost?", "Amount: ... Posted ") another operator's stamp run of the
    // day overtook posts nothing and names them (the second replaced the
    // first's posting in silence).
    void aPostingOvertakenSinceItsQuestionNamesTheOtherOperator_data()
    {
        QTest::addColumn<QString>("posting");
        QTest::newRow("client stamp") << "client";
        QTest::newRow("bank stamp") << "bank";
        QTest::newRow("custodian stamp") << "custodian";
    }
    void aPostingOvertakenSinceItsQuestionNamesTheOtherOperator()
    {
        QFETCH(QString, posting);
        StampCompany c;
        // A fixed clock lets the refusal's date and time be compared exactly.
        const db::ScopedClock clock(QDateTime(QDate(2025, 6, 16), QTime(11, 25, 49)));
        clientRow(c, "C1", "10.00");
        // Makes the plan at once and returns a function that posts it later, which stands for the
        // time the operator takes to answer. The plan is captured by value because the local one
        // is gone by then; the company is captured by reference.
        const auto plan = [&](const QString &user) -> std::function<void()> {
            if (posting == QLatin1String("client")) {
                ClientStampRequest rq = clientRequest();
                rq.user = user;
                const ClientStampPlan p = planClientStamp(c.db(), rq);
                return [&c, p] { postClientStamp(c.db(), p); };
            }
            if (posting == QLatin1String("bank")) {
                const BankStampRequest rq{"NSE", "01", stampDay(), stampDay(), StampCompany::fixture("bank_nse.csv"), "BANK1", "STAMPCTL",
                                          false, user};
                const BankStampPlan p = planBankStamp(c.db(), rq);
                return [&c, p] { postBankStamp(c.db(), p); };
            }
            // No trades are entered for this case, yet the other operator's run still has to count
            // as overtaking.
            const CustodianStampPlan p = planCustodianStamp(c.db(), {"NSE", stampDay(), stampDay().addDays(1), user});
            return [&c, p] { postCustodianStamp(c.db(), p); };
        };
        // The order matters: ADMIN plans first, then ANITA plans and posts in one go, and ADMIN's
        // plan is out of date when it is posted.
        const auto mine = plan(QStringLiteral("ADMIN"));
        plan(QStringLiteral("ANITA"))();
        const QStringList posted = c.ledger();
        try {
            mine();
            QFAIL("not refused");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QStringLiteral("NSE %1 was posted for stamp duty by ANITA on 16-06-2025 at 11:25:49 since the question: "
                                              "nothing was posted. Look at the day's stamp posting first; post again only to replace it.")
                                   .arg(DateText::format(stampDay())));
        }
        // The ledger must be as ANITA left it, neither replaced nor added to.
        QCOMPARE(c.ledger(), posted);
    }
};

KOVRA_TEST(StampPostingTest)
#include "StampPostingTest.moc"
