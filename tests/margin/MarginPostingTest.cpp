/*
 * Posts client margins to the ledger table PARTYTRN against a control account and checks the rows,
 * balances and refusals that result. Two ways of posting are covered: one amount per client, and
 * one amount per margin component. A test fills a margin company with addMargin, then plans a run
 * and applies the plan; planning refuses bad input, while applying writes the rows. Results are
 * read back through row queries, balance and checkRows. Runs within a test share one ledger, so
 * their order matters: a run reverses what an earlier run left open on its reverse date.
 */
#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/ComponentPosting.h"
#include "margin/MarginControl.h"
#include "margin/MarginPosting.h"

#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/DbError.h"

#include <QTest>

#include <functional>

using namespace kovra;
using namespace kovra::margin;

namespace marginpostingtest {

// December 2026 is the default month, so day(14) is 14-12-2026. The arguments run day first, the
// reverse of QDate's own order.
QDate day(int d, int m = 12) { return QDate(2026, m, d); }

// Works on its own copy of the list, so expected rows can be written pair by pair in reading order
// and still be compared in text order.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// One client margin row.
struct Mg {
    // The tests fill these members by position in brace lists. The amounts share one type, so a
    // member added or moved among them would shift figures into other columns without a compile
    // error.
    QDate date;
    const char *client;
    // A null file type is stored as NULL, not as an empty string; the test of rows without a file
    // type depends on that.
    const char *fileType = "MG13";
    // An amount left out stays null and is stored as NULL, which is not the same as "0". Tests use
    // both: a client with no figure and a client whose figure is zero.
    const char *margin = nullptr;
    const char *mtmLoss = nullptr;
    const char *spl1 = nullptr;
    const char *nbp = nullptr;
    const char *peak = nullptr;
    const char *total = nullptr;
    const char *exchange = "NSE";
    // Goes into the SQL text as the table name; the interest futures rows name CUMARGIN_INTFUT
    // here instead.
    const char *table = "CUMARGIN";
};

// Amounts travel as text, so no floating point value comes between the literal in the test and the
// bound parameter.
QVariant num(const char *v) { return v ? QVariant(QString::fromLatin1(v)) : QVariant(); }

// The client code fills both ACTUALCODE and CLIENTCD. Columns without a member in Mg, such as
// INITMARGIN and MTMVALUE, are set by a separate UPDATE after the call.
void addMargin(test::MarginCompany &c, const Mg &m)
{
    // A table name cannot be a bound parameter, so it is put in with arg; the eleven values are
    // bound in the order of the column list and must stay in step with it.
    c.t->exec(QStringLiteral("INSERT INTO {%1} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN, MTMLOSS, SPLMGN1, "
                             "NET_BUY_PREMIUM, PEAKMGN, TOTALMGN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                  .arg(QLatin1String(m.table)),
              {m.date, QString::fromLatin1(m.exchange), m.fileType ? QVariant(QString::fromLatin1(m.fileType)) : QVariant(),
               QString::fromLatin1(m.client), QString::fromLatin1(m.client), num(m.margin), num(m.mtmLoss), num(m.spl1), num(m.nbp),
               num(m.peak), num(m.total)});
}

// Builds a run whose posting date equals its margin date. For example, standard(day(15), day(14))
// posts the margin of the 15th on the 15th and takes back what was posted for the 14th. Options
// are left at their defaults, and tests set them on the returned request.
MarginPostingRequest standard(const QDate &m, const QDate &r, const QString &exchange = QStringLiteral("NSE"))
{
    MarginPostingRequest q;
    // The list is positional with three dates side by side: margin date, reverse date, posting
    // date. Swapping two of them would compile and change what the run does.
    q.basics = {exchange, m, r, m, QStringLiteral("EMARG"), QStringLiteral("OPER")};
    return q;
}

// Runs both steps back to back, so nothing can come between the plan and its writing. The counts
// in the returned plan were settled by planning. Tests that need something to happen in between,
// or only the question, call the two steps themselves.
MarginPostingPlan postStandard(test::MarginCompany &c, const MarginPostingRequest &r)
{
    const MarginPostingPlan p = planMarginPosting(c.db(), r);
    applyMarginPosting(c.db(), p);
    return p;
}

// Takes its dates the way standard does, so one pair of dates can drive both kinds of run.
ComponentPostingRequest components(const QDate &m, const QDate &r, const QString &exchange = QStringLiteral("NSE"))
{
    ComponentPostingRequest q;
    q.basics = {exchange, m, r, m, QStringLiteral("EMARG"), QStringLiteral("OPER")};
    // The stamp is fixed rather than read from the clock, so the change date, time, user and
    // machine columns can be compared literally.
    q.audit = {QDate(2025, 6, 16), QStringLiteral("10:30:00"), QStringLiteral("OPER"), QStringLiteral("10.0.0.7")};
    return q;
}

// Counterpart of postStandard for components: the plan is applied at once and handed back for its
// counts and its question flag.
ComponentPostingPlan postComponents(test::MarginCompany &c, const ComponentPostingRequest &r)
{
    const ComponentPostingPlan p = planComponentPosting(c.db(), r);
    applyComponentPosting(c.db(), p);
    return p;
}

// The rows a run wrote, in the order of their control numbers.
const QString StandardRows = QStringLiteral(
    "SELECT PARTY_CD, WDATE, NARR, DEBIT, CREDIT, VALUE_DATE, TR_DATE, TRN_FLAG, CHQNO, ETAX_CLIENT, SEGMENT, MARGINFLAG, BILLNO, "
    "SCRIPCD, TRN_TYPE, EXCHANGE FROM {PARTYTRN} WHERE VALUE_DATE = ? ORDER BY CONTROLNO, CREDIT, PARTY_CD");
// CHQNO tells the component and whether a row is new or a reversal (SPANN, SPANO), and MTYPE tells
// the file type. The last four columns show the request's audit stamp.
const QString ComponentRows = QStringLiteral(
    "SELECT PARTY_CD, WDATE, NARR, DEBIT, CREDIT, VALUE_DATE, TR_DATE, CHQNO, MTYPE, ETAX_CLIENT, SEGMENT, MARGINFLAG, "
    "CHNGDATE, CHNGTIME, USERID, MACHINEIP FROM {PARTYTRN} WHERE VALUE_DATE = ? ORDER BY CONTROLNO, CREDIT, PARTY_CD");

// A party's balance (debit less credit) of the margin rows of an exchange.
QString balance(test::MarginCompany &c, const QString &party, const QString &exchange = QStringLiteral("NSE"))
{
    // Positive means the party owes margin, so a client comes out positive and the control account
    // negative. COALESCE keeps the difference from becoming NULL when one column holds no value in
    // any matching row. The BILLNO filter matches the rows of both kinds of posting.
    return Decimal::fromVariant(c.t->scalar(QStringLiteral("SELECT SUM(COALESCE(DEBIT, 0)) - SUM(COALESCE(CREDIT, 0)) FROM {PARTYTRN} "
                                                           "WHERE PARTY_CD = ? AND EXCHANGE = ? AND BILLNO = 'CDSMarg'"),
                                            {party, exchange}))
        .toString();
}

// Flattens each open margin into "date|account|balance", so a whole check can be compared with a
// short list; an empty list means that nothing stands open up to the date.
QStringList checkRows(test::MarginCompany &c, const QDate &upTo, const QString &exchange = QStringLiteral("NSE"))
{
    QStringList out;
    for (const OpenMargin &o : openMargins(c.db(), exchange, QStringLiteral("EMARG"), upTo))
        out << QStringLiteral("%1|%2|%3").arg(o.date.toString(QStringLiteral("dd-MM-yyyy")), o.account, o.balance.toString());
    return out;
}

// Qt Test runs a private slot as a test, and a slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row. The class has no fields: test slots build their
// own MarginCompany.
class MarginPostingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The example of the standard posting, row for row.
    void standardPostingWorkedExample()
    {
        // The first run is there to leave 45000 open for the 14th, so that the second has
        // something to reverse.
        test::MarginCompany c;
        addMargin(c, {day(14), "C001", "MG13", "45000"});
        postStandard(c, standard(day(14), day(11)));
        addMargin(c, {day(15), "C001", "MG13", "52000", "2000", "1500"});
        // The amount is 52000 less the MTM loss of 2000, which gives 50000. The special margin of
        // 1500 stays in, because no option excludes it.
        const MarginPostingPlan p = postStandard(c, standard(day(15), day(14)));
        // The counts are per client, not per row: one posted and one reversed stand for four
        // ledger rows.
        QCOMPARE(p.posted, 1);
        QCOMPARE(p.reversed, 1);
        // Both pairs have the value date of the 15th. TR_DATE tells them apart: the reversal
        // carries the 14th, the date of the margin it closes.
        QCOMPARE(c.rows(StandardRows, {day(15)}),
                 sorted({"C001|15-12-2026|CDS Daily Margin(15-12-2026) (NSE)-MG13|50000|0|15-12-2026|15-12-2026|-|-|-|NSE-SX|MG13|CDSMarg|CDSMAR|M|NSE",
                              "EMARG|15-12-2026|CLNT:SAMPLE CLIENT-MG13|0|50000|15-12-2026|15-12-2026|-|-|C001|NSE-SX|MG13|CDSMarg|CDSMAR|M|NSE",
                              "C001|15-12-2026|CDS RevDlyMarg of 14-12-2026 (NSE)-MG13|0|45000|15-12-2026|14-12-2026|-|-|-|NSE-SX|MG13|CDSMarg|CDSMAR|M|NSE",
                              "EMARG|15-12-2026|CLNT:SAMPLE CLIENT (NSE)|45000|0|15-12-2026|14-12-2026|-|-|-|NSE-SX|MG13|CDSMarg|CDSMAR|M|NSE"}));
        // A control number per client pair and per reversal pair.
        QCOMPARE(c.rows(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE VALUE_DATE = ? GROUP BY CONTROLNO"), {day(15)}),
                 QStringList({"2", "2"}));
        // 45000 from the first run, plus 50000, less the 45000 taken back. The control account
        // must mirror it with the opposite sign.
        QCOMPARE(balance(c, "C001"), QStringLiteral("50000"));
        QCOMPARE(balance(c, "EMARG"), QStringLiteral("-50000"));
    }

    // Each amount option applies alone; the total margin when the company asks.
    void amountOptions_data()
    {
        // The amounts follow from margin 52000, MTM loss 2000, special margin 1500 and net buy
        // premium 100. With no option the loss comes off: 50000. S takes off a further 1500, N a
        // further 100, and L leaves the loss in. So SNL is 52000 - 1500 - 100 = 50400.
        QTest::addColumn<QString>("options"); // S exclude special, N exclude net buy premium, L include MTM loss, T total margin setting
        QTest::addColumn<QString>("amount");
        QTest::newRow("none") << "" << "50000";
        QTest::newRow("exclude special margin") << "S" << "48500";
        QTest::newRow("exclude net buy premium") << "N" << "49900";
        QTest::newRow("include MTM loss") << "L" << "52000";
        QTest::newRow("special and net buy premium") << "SN" << "48400";
        QTest::newRow("special with MTM loss keeps the loss") << "SL" << "50500";
        QTest::newRow("net buy premium with MTM loss keeps the loss") << "NL" << "51900";
        QTest::newRow("all three keep the loss") << "SNL" << "50400";
        // The setting takes the total margin of 51000 as it stands, without deducting the loss.
        QTest::newRow("total margin setting") << "T" << "51000";
        // An option overrides the setting: the result is 52000, the same as L alone, and the 51000
        // plays no part.
        QTest::newRow("total margin setting with an option") << "TL" << "52000";
    }
    // Turns the letters into request flags, so a row can combine options freely; an empty string
    // leaves them all off.
    void amountOptions()
    {
        QFETCH(QString, options);
        QFETCH(QString, amount);
        test::MarginCompany c;
        // The null in the list is the peak margin, which has to be given here to reach the total
        // margin behind it.
        addMargin(c, {day(15), "C001", "MG13", "52000", "2000", "1500", "100", nullptr, "51000"});
        MarginPostingRequest r = standard(day(15), day(14));
        r.excludeSpecialMargin = options.contains(QLatin1Char('S'));
        r.excludeNetBuyPremium = options.contains(QLatin1Char('N'));
        r.includeMtmLoss = options.contains(QLatin1Char('L'));
        r.totalMarginPosting = options.contains(QLatin1Char('T'));
        postStandard(c, r);
        QCOMPARE(balance(c, "C001"), amount);
    }

    // Three daily postings in a row: each reverses the day before, the control
    // account balances, and the check lists only the last date.
    void threeDaysBalance_data()
    {
        // The value goes into REVMARGSINGLE. Balances and open margins must come out alike either
        // way; only the number and wording of the control account's rows differ.
        QTest::addColumn<QString>("single");
        QTest::newRow("contras per client") << "N";
        QTest::newRow("one contra per run") << "Y";
    }
    void threeDaysBalance()
    {
        QFETCH(QString, single);
        test::MarginCompany c;
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET REVMARGSINGLE = ? WHERE EXCHANGE = 'NSE'"), {single});
        const char *amounts[3][2] = {{"1000", "200"}, {"1500", "300"}, {"1200", "700"}};
        // Each pass posts one day and names the day before as its reverse date: 14 with 13, 15
        // with 14, 16 with 15. The first reversal finds nothing posted.
        for (int i = 0; i < 3; ++i) {
            addMargin(c, {day(14 + i), "C001", "MG13", amounts[i][0]});
            addMargin(c, {day(14 + i), "C002", "MG13", amounts[i][1]});
            postStandard(c, standard(day(14 + i), day(13 + i)));
        }
        // Only the last day's amount remains: for C001, 1000 + 1500 - 1000 + 1200 - 1500 = 1200.
        QCOMPARE(balance(c, "C001"), QStringLiteral("1200"));
        QCOMPARE(balance(c, "C002"), QStringLiteral("700"));
        // 1200 and 700 together, on the credit side. The check below shows the same sum as a
        // positive 1900.
        QCOMPARE(balance(c, "EMARG"), QStringLiteral("-1900"));
        QCOMPARE(checkRows(c, day(16)), QStringList{"16-12-2026|EMARG|1900"});
        // The margin of the 15th was closed by the run of the 16th, so a check up to the 15th
        // finds nothing open.
        QCOMPARE(checkRows(c, day(15)), QStringList());
        QCOMPARE(checkRows(c, day(16), QStringLiteral("BSE")), QStringList());
        // With one contra per run, the control account gets a single credit of 1900 (1200 + 700)
        // and a single debit of 1800, the 1500 and 300 of the day before.
        if (single == QLatin1String("Y"))
            QCOMPARE(c.rows(QStringLiteral("SELECT NARR, TR_DATE, CREDIT, DEBIT FROM {PARTYTRN} WHERE VALUE_DATE = ? AND PARTY_CD = 'EMARG'"),
                            {day(16)}),
                     QStringList({"CDS Exposure Margin-(16-12-2026)-MG13|16-12-2026|1900|0",
                                  "CDS Reverse Expo. Margin -(15-12-2026)|15-12-2026|0|1800"}));
    }

    // A re-run replaces the date's posting; Delete removes it and reopens
    // what it had reversed.
    void rerunReplacesAndDeleteRemoves()
    {
        test::MarginCompany c;
        addMargin(c, {day(14), "C001", "MG13", "1000"});
        postStandard(c, standard(day(14), day(11)));
        addMargin(c, {day(15), "C001", "MG13", "1500"});
        postStandard(c, standard(day(15), day(14)));
        // Control numbers are not selected, so the comparison does not require a re-run to use the
        // same ones.
        const QStringList once = c.rows(QStringLiteral("SELECT PARTY_CD, NARR, DEBIT, CREDIT, TR_DATE FROM {PARTYTRN}"));
        // The same request again must leave the same rows. If the date's earlier rows were not
        // removed first, they would show up twice.
        postStandard(c, standard(day(15), day(14)));
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CD, NARR, DEBIT, CREDIT, TR_DATE FROM {PARTYTRN}")), once);
        MarginPostingRequest del = standard(day(15), day(14));
        // The dates stay the same; the flag makes the run remove the posting of the 15th without
        // writing a new one.
        del.deleteOnly = true;
        postStandard(c, del);
        QCOMPARE(c.count(QStringLiteral("{PARTYTRN} WHERE VALUE_DATE = ?"), {day(15)}), 0);
        // The deleted rows included the reversal of the 14th, so its 1000 is open again.
        QCOMPARE(balance(c, "C001"), QStringLiteral("1000"));
        // Delete on a date with nothing posted still goes through.
        postStandard(c, del);
        // With the reverse date the margin date itself, the run takes back what it writes.
        postStandard(c, standard(day(15), day(15)));
        // The 1500 is posted and taken back within one run, and both rows carry the 15th as
        // TR_DATE.
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT, TR_DATE FROM {PARTYTRN} WHERE VALUE_DATE = ? AND PARTY_CD = 'C001'"),
                        {day(15)}),
                 QStringList({"C001|0|1500|15-12-2026", "C001|1500|0|15-12-2026"}));
    }

    // A posting whose question another operator's posting of the day
    // overtook refuses, naming them, and writes nothing (the second
    // deleted and replaced the first's rows in silence).
    void aPostingOvertakenSinceItsQuestionNamesTheOtherOperator_data()
    {
        QTest::addColumn<bool>("component");
        QTest::newRow("the standard posting") << false;
        QTest::newRow("the component posting") << true;
    }
    // The order is the point: this operator plans, another plans and applies the same date, and
    // only then is the first plan applied.
    void aPostingOvertakenSinceItsQuestionNamesTheOtherOperator()
    {
        QFETCH(bool, component);
        test::MarginCompany c;
        // Fixes the time that the refusal quotes. The component request carries its own time of
        // 10:30:00, yet the message must say 11:25:49, so it comes from this clock.
        const db::ScopedClock clock(QDateTime(QDate(2025, 6, 16), QTime(11, 25, 49)));
        addMargin(c, {day(15), "C001", "MG13", "1500"});
        // Holds the delayed apply step, so that the two kinds of posting can share the checks
        // below.
        std::function<void()> mine;
        if (component) {
            const ComponentPostingPlan p = planComponentPosting(c.db(), components(day(15), day(14)));
            // The plan is captured by value because it is local to this block and would be gone
            // when mine is called. The company outlives the call, so a reference is enough.
            mine = [&c, p] { applyComponentPosting(c.db(), p); };
            ComponentPostingRequest theirs = components(day(15), day(14));
            theirs.basics.user = QStringLiteral("anita");
            postComponents(c, theirs);
        } else {
            const MarginPostingPlan p = planMarginPosting(c.db(), standard(day(15), day(14)));
            mine = [&c, p] { applyMarginPosting(c.db(), p); };
            MarginPostingRequest theirs = standard(day(15), day(14));
            theirs.basics.user = QStringLiteral("anita");
            postStandard(c, theirs);
        }
        // Taken after the other operator's posting, so the final comparison shows that the refused
        // run neither removed nor added rows.
        const QStringList posted = c.snapshot("PARTYTRN");
        try {
            mine();
            QFAIL("not refused");
        } catch (const Refusal &e) {
            // The user was given as anita and is named in capitals.
            QCOMPARE(e.text(), QStringLiteral("NSE 15-12-2026 was posted for margins by ANITA on 16-06-2025 at 11:25:49 since the question: "
                                              "nothing was posted. Look at the day's margin posting first; post again only to replace it."));
        }
        QCOMPARE(c.snapshot("PARTYTRN"), posted);
    }

    // The checks before a run, each with its words and its box; nothing written.
    void postingChecks_data()
    {
        // A row spoils one thing, either through SQL run on the company (setup) or by clearing one
        // request value (change). The box column is the field name the refusal must carry: Text1
        // margin date, Text2 reverse date, Text3 posting date, Text4 control account.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("change"); // M margin date, R reverse, P posting, C control, X exchange with nothing
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("box");
        QTest::newRow("margin date") << "" << "M" << "Margin Date is Missing!" << "Text1";
        QTest::newRow("reverse date") << "" << "R" << "Reverse Margin Date is Missing!" << "Text2";
        QTest::newRow("posting date") << "" << "P" << "Posting Date is Missing!" << "Text3";
        QTest::newRow("control account") << "" << "C" << "Control A/c is Missing!" << "Text4";
        // The lock date equals the margin date, so this covers the boundary: the lock date itself
        // counts as locked. The trailing space is part of the compared message.
        QTest::newRow("locked margin date") << "UPDATE {CUPARA} SET DATABLOCKDATE = '2026-12-15'" << ""
                                            << "Data is Locked for this date! Contact ADMIN to Release Lock " << "Text1";
        // The year ends on the 14th, one day before the posting date.
        QTest::newRow("outside the financial year") << "UPDATE {CUPARA} SET FINYRTO = '2026-12-14'" << ""
                                                    << "Posting Date should be in Financial Year!" << "Text3";
        // A missing start of the year refuses the run just as a date outside the year does.
        QTest::newRow("no financial year") << "UPDATE {CUPARA} SET FINYRFROM = NULL" << ""
                                           << "Posting Date should be in Financial Year!" << "Text3";
        QTest::newRow("unknown control account") << "DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'EMARG'" << ""
                                                 << "Invalid Control A/c!" << "Text4";
        QTest::newRow("no trade and no margin") << "DELETE FROM {CUMARGIN}" << ""
                                                << "Margin Date is not Working Day! Pls Check Margin Date " << "Text1";
    }
    void postingChecks()
    {
        QFETCH(QString, setup);
        QFETCH(QString, change);
        QFETCH(QString, message);
        QFETCH(QString, box);
        // Both kinds of posting must refuse with the same words and the same box. A new company is
        // built for each, so the setup is applied afresh.
        for (const bool byComponents : {false, true}) {
            test::MarginCompany c;
            // Must come before the setup: the last case deletes the margin rows and would
            // otherwise find this one still there.
            addMargin(c, {day(15), "C001", "MG13", "1000"});
            if (!setup.isEmpty())
                c.t->exec(setup);
            // Starts as a valid set of values, so the one that is cleared below is the only
            // missing one. Only planning is called, which shows that the checks come before the
            // apply step.
            PostingBasics b{QStringLiteral("NSE"), day(15), day(14), day(15), QStringLiteral("EMARG"), QStringLiteral("OPER")};
            if (change == QLatin1String("M"))
                b.marginDate = QDate();
            if (change == QLatin1String("R"))
                b.reverseDate = QDate();
            if (change == QLatin1String("P"))
                b.postingDate = QDate();
            if (change == QLatin1String("C"))
                b.controlAccount.clear();
            try {
                if (byComponents) {
                    ComponentPostingRequest r = components(day(15), day(14));
                    r.basics = b;
                    planComponentPosting(c.db(), r);
                } else {
                    MarginPostingRequest r = standard(day(15), day(14));
                    r.basics = b;
                    planMarginPosting(c.db(), r);
                }
                QFAIL("not refused");
            } catch (const Refusal &e) {
                QCOMPARE(e.text(), message);
                QCOMPARE(e.field(), box);
            }
        }
    }

    // Only Reverse posts the reversal of a date without margin data.
    void onlyReverseAndTheQuestion()
    {
        test::MarginCompany c;
        addMargin(c, {day(14), "C001", "MG13", "1000"});
        postStandard(c, standard(day(14), day(11)));
        MarginPostingRequest r = standard(day(16), day(14));
        r.onlyReverse = true;
        // No margin row exists for the 16th. Nothing is posted, and the 1000 of the 14th is taken
        // back, which brings the client to zero.
        const MarginPostingPlan p = postStandard(c, r);
        QCOMPARE(p.posted, 0);
        QCOMPARE(balance(c, "C001"), QStringLiteral("0"));
        // The reverse date has margin rows but no posting: the run asks first.
        addMargin(c, {day(17), "C001", "MG13", "10"});
        addMargin(c, {day(18), "C001", "MG13", "20"});
        // The margin row of the 17th has not been posted, so the plan raises the question.
        // Planning alone is enough to see it, and nothing is written here.
        QVERIFY(planMarginPosting(c.db(), standard(day(18), day(17))).askPreviousDate);
        // With the 16th as reverse date there are no margin rows to have been missed, so there is
        // no question.
        QVERIFY(!planMarginPosting(c.db(), standard(day(18), day(16))).askPreviousDate);
        // Never for an exchange without postings.
        addMargin(c, {day(17), "C001", "MG13", "10", nullptr, nullptr, nullptr, nullptr, nullptr, "BSE"});
        addMargin(c, {day(18), "C001", "MG13", "20", nullptr, nullptr, nullptr, nullptr, nullptr, "BSE"});
        // The BSE rows repeat the pattern that raised the question for NSE. What differs is that
        // no BSE margin was ever posted here.
        QVERIFY(!planMarginPosting(c.db(), standard(day(18), day(17), "BSE")).askPreviousDate);
    }

    // The reversal takes the client margin rows back, never the contras left
    // on a former control account; a client switched off is still reversed.
    void reversalTakesClientRowsOnly()
    {
        test::MarginCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('NEWCTL', 'NEW CONTROL')"));
        addMargin(c, {day(14), "C001", "MG13", "1000"});
        addMargin(c, {day(14), "C002", "MG13", "300"});
        postStandard(c, standard(day(14), day(11)));
        // C002 is switched off between the two runs, after its 300 has been posted.
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET MTMPOSTINGAPPLIED_MG13 = 'N' WHERE PARTY_CD = 'C002' AND EXCHANGE = 'NSE'"));
        addMargin(c, {day(15), "C001", "MG13", "1500"});
        addMargin(c, {day(15), "C002", "MG13", "400"});
        MarginPostingRequest r = standard(day(15), day(14));
        // The second run uses a new control account while the contras of the first still stand on
        // EMARG.
        r.basics.controlAccount = QStringLiteral("NEWCTL");
        const MarginPostingPlan p = postStandard(c, r);
        // Only C001 is posted; C002 is switched off, but its old margin is still reversed below.
        QCOMPARE(p.posted, 1);
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CD, CREDIT FROM {PARTYTRN} WHERE VALUE_DATE = ? AND NARR LIKE 'CDS Rev%'"), {day(15)}),
                 QStringList({"C001|1000", "C002|300"}));
        QCOMPARE(balance(c, "C002"), QStringLiteral("0"));
        // The 1000 and 300 credited by the first run stay where they are, since the second run
        // writes its contras to its own control account.
        QCOMPARE(balance(c, "EMARG"), QStringLiteral("-1300"));
        // A debit of 1300 for the reversals against a credit of 1500 for the new margin of C001.
        QCOMPARE(balance(c, "NEWCTL"), QStringLiteral("-200"));
    }

    // REVMARGSINGLE is the run's exchange's own.
    void singleContraOfTheRunsExchange()
    {
        test::MarginCompany c;
        // NSE gets the opposite setting, so reading another exchange's value would show as one
        // contra row instead of two.
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET REVMARGSINGLE = CASE WHEN EXCHANGE = 'NSE' THEN 'Y' ELSE 'N' END"));
        addMargin(c, {day(15), "C001", "MG13", "100", nullptr, nullptr, nullptr, nullptr, nullptr, "BSE"});
        addMargin(c, {day(15), "C002", "MG13", "200", nullptr, nullptr, nullptr, nullptr, nullptr, "BSE"});
        postStandard(c, standard(day(15), day(14), "BSE"));
        // One contra for each of the two clients, as N asks; there is nothing to reverse.
        QCOMPARE(c.count(QStringLiteral("{PARTYTRN} WHERE PARTY_CD = 'EMARG'")), 2);
    }

    // A daily margin account takes the client's rows; peak margin is posted
    // and taken back on the margin date; interest futures carry their flag.
    void accountsPeakAndInterestFutures()
    {
        test::MarginCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('DM001', 'DAILY MARGIN ONE')"));
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET DAILYMARGINACCOUNTCODE = 'DM001' WHERE PARTY_CD = 'C001' AND EXCHANGE = 'NSE'"));
        addMargin(c, {day(14), "C001", "MG13", "800"});
        postStandard(c, standard(day(14), day(11)));
        addMargin(c, {day(15), "C001", "MG13", "1000", nullptr, nullptr, nullptr, "1200"});
        // Both margin and peak are zero, so C002 must not appear among the expected rows.
        addMargin(c, {day(15), "C002", "MG13", "0", nullptr, nullptr, nullptr, "0"});
        MarginPostingRequest r = standard(day(15), day(14));
        r.peakMargin = true;
        // The posting date moves a day past the margin date, which separates the two in the
        // results: WDATE shows the 16th for the daily rows, while VALUE_DATE remains the 15th.
        r.basics.postingDate = day(16);
        postStandard(c, r);
        // Eight rows share the value date: new margin, reversal, peak and peak taken back, two
        // rows each. The peak of 1200 is posted and reversed on the 15th, so it nets to zero,
        // whereas the daily margin goes from 800 to 1000.
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CD, WDATE, NARR, DEBIT, CREDIT, TR_DATE, CHQNO, ETAX_CLIENT FROM {PARTYTRN} "
                                       "WHERE VALUE_DATE = ?"),
                        {day(15)}),
                 sorted({"DM001|15-12-2026|CDS Daily Margin(15-12-2026) (NSE)-MG13|1200|0|15-12-2026|PEAKN|-",
                              "DM001|15-12-2026|CDS RevDlyMarg of 15-12-2026 (NSE)-MG13|0|1200|15-12-2026|PEAKO|-",
                              "DM001|16-12-2026|CDS Daily Margin(15-12-2026) (NSE)-MG13|1000|0|15-12-2026|-|-",
                              "DM001|16-12-2026|CDS RevDlyMarg of 14-12-2026 (NSE)-MG13|0|800|14-12-2026|-|-",
                              "EMARG|15-12-2026|CLNT:DAILY MARGIN ONE (NSE)|1200|0|15-12-2026|PEAKO|-",
                              "EMARG|15-12-2026|CLNT:SAMPLE CLIENT-MG13|0|1200|15-12-2026|PEAKN|DM001",
                              "EMARG|16-12-2026|CLNT:DAILY MARGIN ONE (NSE)|800|0|14-12-2026|-|-",
                              "EMARG|16-12-2026|CLNT:SAMPLE CLIENT-MG13|0|1000|15-12-2026|-|DM001"}));
        // Interest futures: their own table and flag; the MG13 posting stands.
        addMargin(c, {day(15), "C001", "MG13", "70", nullptr, nullptr, nullptr, nullptr, nullptr, "NSE", "CUMARGIN_INTFUT"});
        // Same dates as the run above, so this shows that replacing a date's posting stays within
        // its own kind.
        MarginPostingRequest i = standard(day(15), day(14));
        i.interestFutures = true;
        postStandard(c, i);
        // Only the new pair of 70 appears; the reverse date had no interest futures posting to
        // take back.
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT FROM {PARTYTRN} WHERE TRN_FLAG = 'I'")),
                 QStringList({"DM001|70|0", "EMARG|0|70"}));
        // All eight rows of the earlier run are still there, and they are the ones without a flag.
        QCOMPARE(c.count(QStringLiteral("{PARTYTRN} WHERE VALUE_DATE = ? AND TRN_FLAG IS NULL"), {day(15)}), 8);
    }

    // A failure at any statement of a posting leaves the ledger as it was.
    void failureAtAnyStatementLeavesTheLedger()
    {
        test::MarginCompany c;
        addMargin(c, {day(14), "C001", "MG13", "1000", nullptr, nullptr, nullptr, "5"});
        addMargin(c, {day(14), "C002", "MG13", "300"});
        postStandard(c, standard(day(14), day(11)));
        addMargin(c, {day(15), "C001", "MG13", "1500", nullptr, nullptr, nullptr, "9"});
        addMargin(c, {day(15), "C002", "MG13", "400"});
        postStandard(c, standard(day(15), day(14)));
        MarginPostingRequest r = standard(day(15), day(14));
        // The ledger already holds this posting without peak margin. Asking for it gives the
        // repeated run something new to write, the peak of 9 for C001.
        r.peakMargin = true;
        const ComponentPostingRequest k = components(day(15), day(14));
        for (const bool byComponents : {false, true}) {
            // Taken once per kind of posting: the component runs start from the ledger that the
            // successful standard run left behind.
            const QStringList before = c.snapshot("PARTYTRN");
            int n = 1;
            for (;; ++n) {
                // Makes the nth statement fail, counting from before the plan, so reads in
                // planning are covered as well as writes. As n grows, the failure moves one
                // statement further until the run gets through.
                c.db().failStatement(n);
                try {
                    if (byComponents)
                        applyComponentPosting(c.db(), planComponentPosting(c.db(), k));
                    else
                        applyMarginPosting(c.db(), planMarginPosting(c.db(), r));
                } catch (const db::DbError &e) {
                    // Any other kind of database error is a real failure of the test, not the one
                    // asked for.
                    QCOMPARE(int(e.kind()), int(db::DbError::Kind::Injected));
                    QCOMPARE(c.snapshot("PARTYTRN"), before);
                    continue;
                }
                // Reached only when the run completed without a failure; the injection is switched
                // off before the ledger is read again.
                c.db().failStatement(0);
                break;
            }
            // Guards against a loop that proves nothing: at least five runs must have failed and
            // been compared before one got through.
            QVERIFY(n > 5);
            // The run that got through must have changed the ledger, otherwise the unchanged
            // snapshots above would mean little.
            QVERIFY(c.snapshot("PARTYTRN") != before);
        }
    }

    // The example of the posting by components, row for row, with the margin
    // left open and the check of the control account.
    void componentPostingWorkedExample()
    {
        test::MarginCompany c;
        // The posting of 09-01-2026 leaves SPAN 30,000, ELM 5,000 and ICMTM 700 open.
        addMargin(c, {QDate(2026, 1, 9), "C001", "MG13", "35000", nullptr, "2000"});
        // There is no WHERE, so this has to run before the MG17 row is added; only the MG13 row
        // gets the two figures. SPAN is then 28000 plus the special margin of 2000, and ELM is
        // 5000.
        c.t->exec(QStringLiteral("UPDATE {CUMARGIN} SET INITMARGIN = 28000, MTMVALUE = 5000"));
        addMargin(c, {QDate(2026, 1, 9), "C001", "MG17", "700"});
        // The dates of this example lie in January 2026, and a posting date outside the financial
        // year is refused.
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET FINYRFROM = '2025-04-01', FINYRTO = '2026-03-31'"));
        postComponents(c, components(QDate(2026, 1, 9), QDate(2026, 1, 8)));
        // 30000 SPAN, 5000 ELM and 700 from the MG17 row.
        QCOMPARE(balance(c, "C001"), QStringLiteral("35700"));

        addMargin(c, {QDate(2026, 1, 12), "C001", "MG13", "49500", "1500", "2000", nullptr, "50000"});
        // SPAN becomes 40000 + 2000 = 42000 and ELM 6000. With the loss of 1500 they add up to the
        // margin of 49500.
        c.t->exec(QStringLiteral("UPDATE {CUMARGIN} SET INITMARGIN = 40000, MTMVALUE = 6000 WHERE WDATE = ? AND FILETYPE = 'MG13'"),
                  {QDate(2026, 1, 12)});
        addMargin(c, {QDate(2026, 1, 12), "C001", "MG17", "800"});
        // The 9th to the 12th skips two days: the reverse date is whatever the request names, not
        // the calendar day before.
        const ComponentPostingPlan p = postComponents(c, components(QDate(2026, 1, 12), QDate(2026, 1, 9)));
        QVERIFY(!p.askPreviousDate);
        // The end that all expected rows share: segment, margin flag and the audit stamp set by
        // components.
        const QString tail = QStringLiteral("|NSE-SX|-|16-06-2025|10:30:00|OPER|10.0.0.7");
        // Five new pairs, three reversal pairs for the 9th and one pair taking the peak back, 18
        // rows in all. The reversal narrations name the 12th, so only TR_DATE tells that the 9th
        // is being closed.
        QCOMPARE(c.rows(ComponentRows, {QDate(2026, 1, 12)}),
                 sorted({"C001|12-01-2026|CDS Daily Margin(12-01-2026) (NSE) S P A N |42000|0|12-01-2026|12-01-2026|SPANN|MG13|-" + tail,
                              "EMARG|12-01-2026|CLNT:SAMPLE CLIENT (S P A N)|0|42000|12-01-2026|12-01-2026|SPANN|MG13|C001" + tail,
                              "C001|12-01-2026|CDS Daily Margin(12-01-2026) (NSE) E L M|6000|0|12-01-2026|12-01-2026|ELMN|MG13|-" + tail,
                              "EMARG|12-01-2026|CLNT:SAMPLE CLIENT (E L M)|0|6000|12-01-2026|12-01-2026|ELMN|MG13|C001" + tail,
                              "C001|12-01-2026|CDS Daily Margin(12-01-2026) (NSE) Margin on Consolidated Crystallized Obligation|1500|0|"
                              "12-01-2026|12-01-2026|CRYLN|MG13|-" + tail,
                              "EMARG|12-01-2026|CLNT:SAMPLE CLIENT (Margin on Consolidated Crystallized Obligation)|0|1500|12-01-2026|"
                              "12-01-2026|CRYLN|MG13|C001" + tail,
                              "C001|12-01-2026|CDS Daily Margin(12-01-2026) (NSE) I C M  T M |800|0|12-01-2026|12-01-2026|ICMTMN|MG17|-" + tail,
                              "EMARG|12-01-2026|CLNT:SAMPLE CLIENT (I C M T M)|0|800|12-01-2026|12-01-2026|ICMTMN|MG17|C001" + tail,
                              "C001|12-01-2026|CDS Daily Margin(12-01-2026) (NSE) Peak Margin|50000|0|12-01-2026|12-01-2026|PEAKN|MG13|-" + tail,
                              "EMARG|12-01-2026|CLNT:SAMPLE CLIENT (Peak Margin)|0|50000|12-01-2026|12-01-2026|PEAKN|MG13|C001" + tail,
                              "C001|12-01-2026|CDS RevDlyMarg of 12-01-2026 (NSE)  E L M|0|5000|12-01-2026|09-01-2026|ELMO|MG13|-" + tail,
                              "C001|12-01-2026|CDS RevDlyMarg of 12-01-2026 (NSE)  S P A N|0|30000|12-01-2026|09-01-2026|SPANO|MG13|-" + tail,
                              "C001|12-01-2026|CDS RevDlyMarg of 12-01-2026 (NSE)  I C M T M|0|700|12-01-2026|09-01-2026|ICMTMO|MG17|-" + tail,
                              "EMARG|12-01-2026|CLNT:C001-SAMPLE CLIENT E L M|5000|0|12-01-2026|09-01-2026|ELMO|MG13|-" + tail,
                              "EMARG|12-01-2026|CLNT:C001-SAMPLE CLIENT S P A N|30000|0|12-01-2026|09-01-2026|SPANO|MG13|-" + tail,
                              "EMARG|12-01-2026|CLNT:C001-SAMPLE CLIENT I C M T M|700|0|12-01-2026|09-01-2026|ICMTMO|MG17|-" + tail,
                              "C001|12-01-2026|CDS RevDlyMarg of 12-01-2026 (NSE)  Peak Margin|0|50000|12-01-2026|12-01-2026|PEAKO|MG13|-" + tail,
                              "EMARG|12-01-2026|CLNT:C001-SAMPLE CLIENT Peak Margin|50000|0|12-01-2026|12-01-2026|PEAKO|MG13|-" + tail}));
        // All rows of one client share its control number.
        QCOMPARE(c.count(QStringLiteral("(SELECT DISTINCT CONTROLNO FROM {PARTYTRN} WHERE VALUE_DATE = ? AND NARR LIKE 'CDS Daily%') x"),
                         {QDate(2026, 1, 12)}),
                 1);
        // 42000 + 6000 + 1500 + 800. The peak of 50000 cancels itself, and the 35700 of the 9th is
        // reversed.
        QCOMPARE(balance(c, "C001"), QStringLiteral("50300"));
        QCOMPARE(balance(c, "EMARG"), QStringLiteral("-50300"));
        QCOMPARE(checkRows(c, QDate(2026, 1, 12)), QStringList{"12-01-2026|EMARG|50300"});
        // All three components of the 9th have been taken back, so nothing is left open up to that
        // date.
        QCOMPARE(checkRows(c, QDate(2026, 1, 9)), QStringList());

        // A re-run with the same dates gives the same rows; Delete reopens the day before.
        const QString shape = QStringLiteral("SELECT PARTY_CD, NARR, DEBIT, CREDIT, TR_DATE, CHQNO, MTYPE FROM {PARTYTRN}");
        const QStringList once = c.rows(shape);
        postComponents(c, components(QDate(2026, 1, 12), QDate(2026, 1, 9)));
        QCOMPARE(c.rows(shape), once);
        ComponentPostingRequest del = components(QDate(2026, 1, 12), QDate(2026, 1, 9));
        del.deleteOnly = true;
        postComponents(c, del);
        // Removing the rows of the 12th removes their reversals too, which opens the 35700 of the
        // 9th again.
        QCOMPARE(balance(c, "C001"), QStringLiteral("35700"));
    }

    // Each exchange takes its own columns for SPAN and extreme loss, and
    // names MCX as MSEI.
    void componentAmountsByExchange_data()
    {
        // The source figures differ, so the sums show which columns were used. SPAN for NSE is 100
        // + 10, INITMARGIN and SPLMGN1; for BSE it is 100 + 30, with NET_BUY_PREMIUM instead; for
        // MCX it is 200 + 30, starting from REGMGN.
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("NSE") << "NSE" << QStringList({"SPANN|110", "ELMN|40", "CRYLN|5", "PEAKN|9"});
        QTest::newRow("USE as NSE") << "USE" << QStringList({"SPANN|110", "ELMN|40", "CRYLN|5", "PEAKN|9"});
        QTest::newRow("BSE") << "BSE" << QStringList({"SPANN|130", "ELMN|50", "CRYLN|5", "PEAKN|9"});
        QTest::newRow("MCX") << "MCX" << QStringList({"SPANN|230", "ELMN|60", "CRYLN|5", "PEAKN|9"});
    }
    void componentAmountsByExchange()
    {
        QFETCH(QString, exchange);
        QFETCH(QStringList, rows);
        test::MarginCompany c;
        // MARGIN is only 1 and appears in none of the expected amounts: they come from the
        // component columns.
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, MARGIN, INITMARGIN, SPLMGN1, NET_BUY_PREMIUM, "
                                 "REGMGN, SPLMGN, MTMVALUE, MTMLOSS, PEAKMGN) VALUES (?, ?, 'MG13', 'C001', 1, 100, 10, 30, 200, 60, 40, 5, 9)"),
                  {day(15), exchange});
        postComponents(c, components(day(15), day(14), exchange));
        QStringList expected = rows;
        expected.sort();
        // The pattern keeps the new rows, whose codes end in N, and leaves out the row that takes
        // the peak back.
        QCOMPARE(c.rows(QStringLiteral("SELECT CHQNO, DEBIT FROM {PARTYTRN} WHERE PARTY_CD = 'C001' AND CHQNO LIKE '%N'")), expected);
        // Only the narration uses the other name; the EXCHANGE and SEGMENT columns keep MCX.
        const QString name = exchange == QLatin1String("MCX") ? QStringLiteral("MSEI") : exchange;
        QCOMPARE(c.count(QStringLiteral("{PARTYTRN} WHERE NARR = ? AND EXCHANGE = ? AND SEGMENT = ?"),
                         {QStringLiteral("CDS Daily Margin(15-12-2026) (%1) E L M").arg(name), exchange, QString(exchange + QStringLiteral("-SX"))}),
                 1);
    }

    // Rows without a file type count as MG13 on both sides; a client whose
    // account the client master lacks is refused by name; the peak taken
    // back is only the peak this run posted; switched-off clients and clients
    // without a margin are not posted.
    void componentPostingFaultsMended()
    {
        test::MarginCompany c;
        addMargin(c, {day(15), "C001", nullptr, "100"});
        // Runs while the table holds only the row of C001, so the clients added next have no SPAN
        // figure.
        c.t->exec(QStringLiteral("UPDATE {CUMARGIN} SET INITMARGIN = 100"));
        addMargin(c, {day(15), "C002", "MG13", "0", nullptr, nullptr, nullptr, nullptr});
        addMargin(c, {day(15), "PRO1", "MG13", "10"});
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET MTMPOSTINGAPPLIED_MG13 = 'N' WHERE PARTY_CD = 'PRO1'"));
        // Another margin date's peak on the same posting date stays.
        c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, VALUE_DATE, DEBIT, CREDIT, BILLNO, SCRIPCD, TRN_TYPE, EXCHANGE, "
                                 "CHQNO, MTYPE, NARR, TR_DATE) VALUES ('C001', ?, ?, 77, 0, 'CDSMarg', 'CDSMAR', 'M', 'NSE', 'PEAKN', "
                                 "'MG13', 'CDS Daily Margin(14-12-2026) (NSE) Peak Margin', ?)"),
                  {day(15), day(14), day(14)});
        // Of the three clients only C001 is posted: C002 has a zero margin and PRO1 is switched
        // off.
        const ComponentPostingPlan p = postComponents(c, components(day(15), day(14)));
        QCOMPARE(p.posted, 1);
        // MTYPE is MG13 although the margin row has no file type. There is also no PEAKO row, so
        // the 77 belonging to the 14th was not taken back.
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CD, CHQNO, MTYPE, DEBIT, CREDIT FROM {PARTYTRN} WHERE VALUE_DATE = ?"), {day(15)}),
                 QStringList({"C001|SPANN|MG13|100|0", "EMARG|SPANN|MG13|0|100"}));

        addMargin(c, {day(16), "C009", "MG13", "10"});
        c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE) VALUES ('C009', 'NSE')"));
        const QStringList before = c.snapshot("PARTYTRN");
        try {
            // The refusal comes while planning, before there is a plan to apply. C009 was given a
            // settings row, so the client master is the only place that lacks it.
            planComponentPosting(c.db(), components(day(16), day(15)));
            QFAIL("an unknown client was posted");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QStringLiteral("The account C009 is not in the client master: its margin cannot be posted."));
        }
        QCOMPARE(c.snapshot("PARTYTRN"), before);
    }

    // The reversal takes back what stands open whatever its narration: rows
    // without one stayed open before, and the margin check listed their date.
    void componentReversalReadsNoNarration()
    {
        test::MarginCompany c;
        // Writes the pair directly, leaving NARR out of the column list so that it is NULL. The
        // three dates of each row are all the 14th.
        c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, VALUE_DATE, DEBIT, CREDIT, BILLNO, SCRIPCD, TRN_TYPE, EXCHANGE, "
                                 "CHQNO, MTYPE, ETAX_CLIENT, TR_DATE) VALUES "
                                 "('C001', ?, ?, 500, 0, 'CDSMarg', 'CDSMAR', 'M', 'NSE', 'SPANN', 'MG13', NULL, ?), "
                                 "('EMARG', ?, ?, 0, 500, 'CDSMarg', 'CDSMAR', 'M', 'NSE', 'SPANN', 'MG13', 'C001', ?)"),
                  {day(14), day(14), day(14), day(14), day(14), day(14)});
        // Confirms that the pair counts as open before the run; otherwise the check at the end
        // could pass without a reversal.
        QCOMPARE(checkRows(c, day(14)), QStringList{"14-12-2026|EMARG|500"});
        addMargin(c, {day(15), "C001", "MG13", "100"});
        c.t->exec(QStringLiteral("UPDATE {CUMARGIN} SET INITMARGIN = 100"));
        postComponents(c, components(day(15), day(14)));
        // Both sides come back with debit and credit exchanged, under the reversal code and with
        // the TR_DATE of the margin they close.
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CD, CHQNO, DEBIT, CREDIT, TR_DATE FROM {PARTYTRN} WHERE VALUE_DATE = ? "
                                       "AND CHQNO = 'SPANO'"),
                        {day(15)}),
                 QStringList({"C001|SPANO|0|500|14-12-2026", "EMARG|SPANO|500|0|14-12-2026"}));
        // 500 - 500 + 100: only the new margin is left.
        QCOMPARE(balance(c, "C001"), QStringLiteral("100"));
        QCOMPARE(checkRows(c, day(15)), QStringList{"15-12-2026|EMARG|100"});
    }

    // The flag is kept per exchange. Reading gives an empty optional for an exchange the company
    // does not have, which is distinct from the answer "N".
    void postingParameter()
    {
        test::MarginCompany c;
        QCOMPARE(excludeElmFlag(c.db(), "NSE"), std::optional<QString>("N"));
        // A NULL in the column reads as "N", so callers get a definite answer for an exchange that
        // exists.
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET EXCL_ELM = NULL WHERE EXCHANGE = 'BSE'"));
        QCOMPARE(excludeElmFlag(c.db(), "BSE"), std::optional<QString>("N"));
        saveExcludeElmFlag(c.db(), "NSE", "Y");
        QCOMPARE(excludeElmFlag(c.db(), "NSE"), std::optional<QString>("Y"));
        // Saving for NSE must leave the value of BSE alone.
        QCOMPARE(excludeElmFlag(c.db(), "BSE"), std::optional<QString>("N"));
        QVERIFY(!excludeElmFlag(c.db(), "NCDEX"));
        // Saving refuses where reading only returns empty, so a change for an unknown exchange
        // cannot pass unnoticed.
        QVERIFY_THROWS_EXCEPTION(Refusal, saveExcludeElmFlag(c.db(), "NCDEX", "Y"));
    }
};

} // namespace marginpostingtest

using marginpostingtest::MarginPostingTest;
// The macro is given the bare class name, which the using declaration above makes visible. The moc
// include below is needed because a Q_OBJECT class defined in a source file gets its meta-object
// code from there.
KOVRA_TEST(MarginPostingTest)
#include "MarginPostingTest.moc"
