/*
 * Runs daily margin postings of MCX and NCDEX against a test company and compares the resulting
 * ledger rows, day flags and messages with exact expected values. Margin rows are stored first,
 * then a request is planned and the plan is applied; planning and applying are separate steps so
 * that a question can be put to the operator in between. Each posting debits a client side and
 * credits the control account, and turns back what was posted on the reverse date, so tests that
 * need a reversal must post the days in order. Refusals and injected database failures are checked
 * by comparing the ledger and day flags before and after. The last test drives the same posting
 * through its window.
 */
#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/OlderMarginPosting.h"
#include "margin/forms/marpos.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/DbError.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>

using namespace kovra;
using namespace kovra::margin;

namespace oldermarginpostingtest {

// Friday and Monday have a weekend between them, so the working day before Monday is three
// calendar days back; the other dates follow each other directly.
const QDate Fri(2026, 12, 11), Mon(2026, 12, 14), Tue(2026, 12, 15), Wed(2026, 12, 16);

// MCX and NCDEX with EMARG as their margin control account; C002 keeps its
// MCX daily margin on DM002.
struct Company : test::MarginCompany {
    // The NCDEX row has to be inserted before the control account is set, because that update has
    // no WHERE clause and reaches just the rows present at that moment.
    Company()
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, PROCODE, FINYRFROM, FINYRTO) VALUES ('NCDEX', 'PRO', ?, ?)"),
                {QDate(2026, 4, 1), QDate(2027, 3, 31)});
        t->exec(QStringLiteral("UPDATE {CUPARA} SET CODLYMARGINCONTROL = 'EMARG'"));
        // C002 gets a daily margin account for MCX alone, so its MCX margin is debited to DM002
        // while its NCDEX margin stays on C002 itself.
        t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET DAILYMARGINACCOUNTCODE = 'DM002' WHERE PARTY_CD = 'C002' AND EXCHANGE = 'MCX'"));
    }
    // The parts must be seven values in the column order MARGIN to INITMARGIN; with day, exchange
    // and client they fill the ten placeholders. An empty element is bound as NULL, which is how
    // the tests store a missing part.
    void mg13(const QString &exchange, const QDate &day, const QString &client, const QVariantList &parts)
    {
        t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, MARGIN, MTMVALUE, SPLMGN, TENDERMGN, "
                               "DELVMGN, SPREADBEN, INITMARGIN) VALUES (?, ?, 'MG13', ?, ?, ?, ?, ?, ?, ?, ?)"),
                QVariantList{day, exchange, client} + parts);
    }
    // An empty client is stored as NULL, not as an empty string. The margin is handed over as
    // text, so 25.5 does not pass through a binary floating-point number on its way into the
    // statement.
    void additional(const QString &exchange, const QDate &day, const QString &client, const QString &margin)
    {
        t->exec(QStringLiteral("INSERT INTO {ADDMARGIN} (WDATE, EXCHANGE, CLIENTCD, MARGIN) VALUES (?, ?, ?, ?)"),
                {day, exchange, client.isEmpty() ? QVariant() : QVariant(client), margin});
    }
    // Builds a request that is acceptable as it stands; the refusal cases then spoil one field of
    // it. Fields not set here keep their defaults.
    OlderPostingRequest request(OlderMarginKind kind, const QString &exchange, const QDate &day, const QDate &reverse)
    {
        OlderPostingRequest r;
        r.kind = kind;
        r.exchange = exchange;
        r.postingDate = day;
        r.reverseDate = reverse;
        // Typed in lower case on purpose: the ledger rows are expected on EMARG, so the posting
        // has to match the account whatever its letter case.
        r.controlAccount = QStringLiteral("emarg");
        r.user = QStringLiteral("OPER");
        return r;
    }
    // Plans and applies in one go, leaving no moment for another posting in between. Tests that
    // need such a gap, or the plan's figures, call the two functions themselves.
    void post(const OlderPostingRequest &r) { applyOlderPosting(db(), planOlderPosting(db(), r)); }
    // The margin rows of the ledger, posted date first.
    QStringList ledger()
    {
        // The pattern takes in both bill numbers, F&OMarg and F&OADMG. CONTROLNO orders the rows
        // within a day and bill but is not selected, so two ledgers compare equal even if their
        // control numbers differ.
        return rows(QStringLiteral("SELECT WDATE, BILLNO, SCRIPCD, TRN_TYPE, PARTY_CD, DEBIT, CREDIT, NARR, TR_DATE, VALUE_DATE, ETAX_CLIENT "
                                   "FROM {PARTYTRN} WHERE BILLNO LIKE 'F&O%' ORDER BY WDATE, BILLNO, CONTROLNO"),
                    {}, true);
    }
    // What a refused or failed posting must leave untouched: the margin ledger together with the
    // day flags.
    QStringList state() { return ledger() + snapshot(QStringLiteral("DAYTASK")); }
};

class OlderMarginPostingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The net margin of a row, every empty part counting as 0.
    void netMarginFormulas_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QVariantList>("parts"); // MARGIN, MTMVALUE, SPLMGN, TENDERMGN, DELVMGN, SPREADBEN, INITMARGIN
        QTest::addColumn<QString>("net");
        // An invalid QVariant, bound as NULL, stands for an empty part.
        const QVariant n;
        // 1000 + 200 + 30 + 40 + 50 - 20 = 1300: the spread benefit is subtracted, and the initial
        // margin of 9 does not count for MCX.
        QTest::newRow("MCX, every part") << "MCX" << QVariantList{1000, 200, 30, 40, 50, 20, 9} << "1300";
        QTest::newRow("MCX, empty parts") << "MCX" << QVariantList{n, 150, n, n, 25, n, 9} << "175";
        // A benefit without any margin gives a negative net. It stays a debit of -60 on the client
        // row and a credit of -60 on the control row; the sides are not swapped.
        QTest::newRow("MCX, only a spread benefit") << "MCX" << QVariantList{n, n, n, n, n, 60, n} << "-60";
        // NCDEX takes the initial margin plus the MTM value, 700 + 200 = 900. The 999 in MARGIN
        // and the four 1s are there to show up in the result if they were wrongly added.
        QTest::newRow("NCDEX") << "NCDEX" << QVariantList{999, 200, 1, 1, 1, 1, 700} << "900";
        QTest::newRow("NCDEX, empty MTM") << "NCDEX" << QVariantList{999, n, 1, 1, 1, 1, 700} << "700";
    }
    void netMarginFormulas()
    {
        QFETCH(QString, exchange);
        QFETCH(QVariantList, parts);
        QFETCH(QString, net);
        Company c;
        c.mg13(exchange, Tue, QStringLiteral("C001"), parts);
        // Nothing was posted for Monday, so the plan has no reversal and its two rows are the
        // client row followed by the control row.
        const auto plan = planOlderPosting(c.db(), c.request(OlderMarginKind::Mg13, exchange, Tue, Mon));
        QCOMPARE(plan.amount, Decimal::fromString(net));
        QCOMPARE(plan.rows.size(), 2);
        QCOMPARE(plan.rows.at(0).debit, Decimal::fromString(net));
        QCOMPARE(plan.rows.at(1).credit, Decimal::fromString(net));
    }

    // Monday's MG13 posting, then Tuesday's with Monday's reversal, then
    // Wednesday's: each day turns back the day before's client and control
    // rows and never a reversal row. C002's margin goes to its daily margin
    // account; the control rows carry the client.
    void eachDayReversesTheDayBefore()
    {
        Company c;
        // Monday's net is 100 + 10 = 110, the amount that Tuesday has to turn back.
        c.mg13(QStringLiteral("MCX"), Mon, QStringLiteral("C001"), {100, 10, {}, {}, {}, {}, {}});
        c.mg13(QStringLiteral("MCX"), Tue, QStringLiteral("C001"), {200, {}, {}, {}, {}, {}, {}});
        c.mg13(QStringLiteral("MCX"), Tue, QStringLiteral("C002"), {300, {}, {}, {}, {}, {}, {}});
        c.mg13(QStringLiteral("MCX"), Wed, QStringLiteral("C002"), {50, {}, {}, {}, {}, {}, {}});
        // The proposed reverse date skips the weekend: Monday the 14th gives Friday the 11th.
        QCOMPARE(olderReverseDate(c.db(), Mon, QStringLiteral("MCX"), QStringLiteral("SAM")), Fri);
        c.post(c.request(OlderMarginKind::Mg13, QStringLiteral("MCX"), Mon, Fri));
        const auto tuesday = planOlderPosting(c.db(), c.request(OlderMarginKind::Mg13, QStringLiteral("MCX"), Tue, Mon));
        // The question counts margin rows, 200 + 300 = 500.00 for two clients, while the reversal
        // is counted in ledger rows: Monday's client row and control row.
        QCOMPARE(olderPostingQuestion(tuesday),
                 QStringLiteral("Commit the MG13 margin posting of MCX of 15-12-2026?\n2 margin rows of 500.00 posted, 2 ledger rows of 14-12-2026 reversed"));
        applyOlderPosting(c.db(), tuesday);
        // Each margin row makes two ledger rows, hence four for the two clients; the closing
        // message adds that number to what the question said.
        QCOMPARE(olderPostingDone(tuesday),
                 QStringLiteral("Posting successfully completed\n2 margin rows of 500.00 posted (4 ledger rows), 2 ledger rows of 14-12-2026 reversed"));
        // Tuesday now holds six margin rows in the ledger, four posted and two reversing Monday.
        // Wednesday must turn back just the four, or Monday's 110 would be charged again.
        c.post(c.request(OlderMarginKind::Mg13, QStringLiteral("MCX"), Wed, Tue));
        // Within a day the posted pairs come first, then the reversals with the client side ahead
        // of the control side. A reversal swaps debit and credit, has neither TR_DATE nor
        // ETAX_CLIENT, and takes the reversed day as its value date. C002's margin is debited to
        // DM002, but its control row still names C002 in ETAX_CLIENT.
        QCOMPARE(c.ledger(), (QStringList{
            "14-12-2026|F&OMarg|F&OMAR|M|C001|110|0|MCX Daily Margin(MG13)|14-12-2026|14-12-2026|-",
            "14-12-2026|F&OMarg|F&OMAR|M|EMARG|0|110|Margin For:SAMPLE CLIENT|14-12-2026|14-12-2026|C001",
            "15-12-2026|F&OMarg|F&OMAR|M|C001|200|0|MCX Daily Margin(MG13)|15-12-2026|15-12-2026|-",
            "15-12-2026|F&OMarg|F&OMAR|M|EMARG|0|200|Margin For:SAMPLE CLIENT|15-12-2026|15-12-2026|C001",
            "15-12-2026|F&OMarg|F&OMAR|M|DM002|300|0|MCX Daily Margin(MG13)|15-12-2026|15-12-2026|-",
            "15-12-2026|F&OMarg|F&OMAR|M|EMARG|0|300|Margin For:SECOND CLIENT|15-12-2026|15-12-2026|C002",
            "15-12-2026|F&OMarg|F&OMAR|M|C001|0|110|MCX Rev Margin For:14-12-2026|-|14-12-2026|-",
            "15-12-2026|F&OMarg|F&OMAR|M|EMARG|110|0|MCX Rev Margin For:14-12-2026|-|14-12-2026|-",
            "16-12-2026|F&OMarg|F&OMAR|M|DM002|50|0|MCX Daily Margin(MG13)|16-12-2026|16-12-2026|-",
            "16-12-2026|F&OMarg|F&OMAR|M|EMARG|0|50|Margin For:SECOND CLIENT|16-12-2026|16-12-2026|C002",
            "16-12-2026|F&OMarg|F&OMAR|M|C001|0|200|MCX Rev Margin For:15-12-2026|-|15-12-2026|-",
            "16-12-2026|F&OMarg|F&OMAR|M|DM002|0|300|MCX Rev Margin For:15-12-2026|-|15-12-2026|-",
            "16-12-2026|F&OMarg|F&OMAR|M|EMARG|200|0|MCX Rev Margin For:15-12-2026|-|15-12-2026|-",
            "16-12-2026|F&OMarg|F&OMAR|M|EMARG|300|0|MCX Rev Margin For:15-12-2026|-|15-12-2026|-"}));
        QCOMPARE(c.rows(QStringLiteral("SELECT EXCHANGE, DDATE, MARGPOST FROM {DAYTASK}")),
                 (QStringList{"MCX|14-12-2026|OK", "MCX|15-12-2026|OK", "MCX|16-12-2026|OK"}));
        // Each ledger row needs a control number of its own: 2 rows for Monday, 4 + 2 for Tuesday
        // and 2 + 4 for Wednesday make 14.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(DISTINCT CONTROLNO) FROM {PARTYTRN}")).toInt(), 14);
    }

    // Additional margin: its own bill number and narrations, the reverse date
    // on its client and control rows, and no day flag.
    void additionalMarginHasItsOwnMarks()
    {
        Company c;
        c.additional(QStringLiteral("NCDEX"), Mon, QStringLiteral("C002"), QStringLiteral("40"));
        c.additional(QStringLiteral("NCDEX"), Tue, QStringLiteral("C001"), QStringLiteral("25.5"));
        c.post(c.request(OlderMarginKind::Additional, QStringLiteral("NCDEX"), Mon, Fri));
        c.post(c.request(OlderMarginKind::Additional, QStringLiteral("NCDEX"), Tue, Mon));
        // Monday's rows carry Friday the 11th as transaction and value date, yet Tuesday's run
        // finds them through its reverse date of the 14th. The reversal therefore goes by the day
        // of posting, WDATE, and not by the value date. The control narration holds the client's
        // code, where the MG13 posting writes the name.
        QCOMPARE(c.ledger(), (QStringList{
            "14-12-2026|F&OADMG|F&OMAR|M|C002|40|0|Daily Additional Margin-NCDEX|11-12-2026|11-12-2026|-",
            "14-12-2026|F&OADMG|F&OMAR|M|EMARG|0|40|CLNT:C002|11-12-2026|11-12-2026|C002",
            "15-12-2026|F&OADMG|F&OMAR|M|C001|25.5|0|Daily Additional Margin-NCDEX|14-12-2026|14-12-2026|-",
            "15-12-2026|F&OADMG|F&OMAR|M|EMARG|0|25.5|CLNT:C001|14-12-2026|14-12-2026|C001",
            "15-12-2026|F&OADMG|F&OMAR|M|C002|0|40|NCDEX Rev ADD.Margin For:14-12-2026|-|14-12-2026|-",
            "15-12-2026|F&OADMG|F&OMAR|M|EMARG|40|0|NCDEX Rev ADD.Margin For:14-12-2026|-|14-12-2026|-"}));
        QVERIFY(c.snapshot(QStringLiteral("DAYTASK")).isEmpty());
    }

    // Delete Only takes the day's posting back and clears the day's flag;
    // the day can then be posted again.
    void deleteOnlyTakesTheDayBack()
    {
        Company c;
        c.mg13(QStringLiteral("MCX"), Mon, QStringLiteral("C001"), {100, {}, {}, {}, {}, {}, {}});
        c.mg13(QStringLiteral("MCX"), Tue, QStringLiteral("C001"), {200, {}, {}, {}, {}, {}, {}});
        c.post(c.request(OlderMarginKind::Mg13, QStringLiteral("MCX"), Mon, Fri));
        c.post(c.request(OlderMarginKind::Mg13, QStringLiteral("MCX"), Tue, Mon));
        // Kept to compare with the state after deleting and posting again.
        const QStringList posted = c.state();
        // A deletion needs no reverse date, so a null date is accepted here.
        auto del = c.request(OlderMarginKind::Mg13, QStringLiteral("MCX"), Tue, QDate());
        del.deleteOnly = true;
        const auto plan = planOlderPosting(c.db(), del);
        // Tuesday's own two rows and the two that reversed Monday go together. Leaving the
        // reversal behind would credit Monday's margin a second time when the day is posted again.
        QCOMPARE(plan.deleting, 4);
        applyOlderPosting(c.db(), plan);
        QCOMPARE(olderPostingDone(plan), QStringLiteral("Margin Posting Cancelled!\n4 ledger rows of 15-12-2026 removed"));
        // Monday's client and control rows remain.
        QCOMPARE(c.ledger().size(), 2);
        // The day's row stays in DAYTASK with its flag emptied; it is not deleted.
        QCOMPARE(c.rows(QStringLiteral("SELECT DDATE, MARGPOST FROM {DAYTASK} WHERE DDATE = ?"), {Tue}), QStringList{"15-12-2026|-"});
        c.post(c.request(OlderMarginKind::Mg13, QStringLiteral("MCX"), Tue, Mon));
        // Equal states show that Monday was reversed once more and that the flag is back.
        QCOMPARE(c.state(), posted);
    }

    // A day posted by another operator, before the question or since it,
    // is refused naming them and when (both were "Margin Already Posted for
    // this Date!", naming nobody).
    void aDayPostedByAnotherIsRefusedNamingThem_data()
    {
        QTest::addColumn<bool>("sinceQuestion");
        QTest::addColumn<QString>("told");
        QTest::newRow("before the question") << false
                                             << "Margin Already Posted for this Date! (MCX 15-12-2026 was last posted for margins by ANITA "
                                                "on 16-06-2025 at 11:25:49)";
        QTest::newRow("since the question") << true
                                            << "MCX 15-12-2026 was posted for margins by ANITA on 16-06-2025 at 11:25:49 since the question: "
                                               "nothing was posted. Look at the day's margin posting first; start the posting again only to replace it.";
    }
    void aDayPostedByAnotherIsRefusedNamingThem()
    {
        QFETCH(bool, sinceQuestion);
        QFETCH(QString, told);
        Company c;
        // The clock is fixed so that the time of posting quoted in the message can be compared to
        // the second.
        const db::ScopedClock clock(QDateTime(QDate(2025, 6, 16), QTime(11, 25, 49)));
        c.mg13(QStringLiteral("MCX"), Tue, QStringLiteral("C001"), {200, {}, {}, {}, {}, {}, {}});
        const auto mine = c.request(OlderMarginKind::Mg13, QStringLiteral("MCX"), Tue, Mon);
        // The two requests differ in the user alone, so whatever the refusal says about who posted
        // comes from the stored posting.
        auto theirs = mine;
        theirs.user = QStringLiteral("ANITA");
        std::optional<OlderPostingPlan> plan;
        // The plan is made while the day is still free and becomes outdated with the posting that
        // follows. Applying it must notice this, as the plan itself holds no sign of the other
        // posting.
        if (sinceQuestion)
            plan = planOlderPosting(c.db(), mine);
        c.post(theirs);
        const QStringList posted = c.state();
        try {
            // In the other case planning happens here, after the other operator's posting and
            // inside the try block, so a refusal is caught whether planning or applying raises it.
            applyOlderPosting(c.db(), plan ? *plan : planOlderPosting(c.db(), mine));
            QFAIL("posted twice");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), told);
        }
        // The other operator's posting stands as it was, neither doubled nor replaced.
        QCOMPARE(c.state(), posted);
    }

    // What cannot be posted is refused before anything is written.
    void refusalsChangeNothing_data()
    {
        // The first column picks the change made to an otherwise valid Tuesday posting, the second
        // is the beginning of the expected refusal.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("posted already") << "again" << "Margin Already Posted for this Date!";
        QTest::newRow("blank client code") << "blank" << "Blank Client Codes Exists!";
        QTest::newRow("unknown client") << "unknown" << "The client master does not know ZZ01 of the MG13 margin of 15-12-2026";
        // The lock date is set to the posting date itself, so the lock includes its own day.
        QTest::newRow("locked date") << "locked" << "Data is Locked for this date!";
        QTest::newRow("outside the year") << "year" << "Posting Date should be in Financial Year!";
        QTest::newRow("unknown control") << "control" << "Invalid Control A/c!";
        QTest::newRow("another exchange") << "NSE" << "This margin posting is for MCX and NCDEX, not for \"NSE\"";
        QTest::newRow("MTM not included") << "nomtm" << "\"Include MTM Value\" is not ticked";
        // Tuesday's margin rows are deleted and Monday's kept, so margins of another day do not
        // make up for the missing ones.
        QTest::newRow("no margin rows") << "none" << "No MG13 margin of MCX of 15-12-2026 to post";
        QTest::newRow("nothing to delete") << "delete" << "No MG13 margin of MCX is posted for 16-12-2026: nothing to delete.";
        // The reverse date is set to the posting date, so an equal day is refused as well as a
        // later one.
        QTest::newRow("reverse date after") << "reverse" << "The reverse date must be before the posting date.";
    }
    void refusalsChangeNothing()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        Company c;
        c.mg13(QStringLiteral("MCX"), Mon, QStringLiteral("C001"), {100, {}, {}, {}, {}, {}, {}});
        c.mg13(QStringLiteral("MCX"), Tue, QStringLiteral("C001"), {200, {}, {}, {}, {}, {}, {}});
        // Monday is posted in each case, so there are ledger rows and a day flag that a faulty
        // refusal could damage.
        c.post(c.request(OlderMarginKind::Mg13, QStringLiteral("MCX"), Mon, Fri));
        auto r = c.request(OlderMarginKind::Mg13, QStringLiteral("MCX"), Tue, Mon);
        if (what == QLatin1String("again"))
            c.post(r);
        else if (what == QLatin1String("blank"))
            c.mg13(QStringLiteral("MCX"), Tue, QString(), {5, {}, {}, {}, {}, {}, {}});
        else if (what == QLatin1String("unknown"))
            c.mg13(QStringLiteral("MCX"), Tue, QStringLiteral("ZZ01"), {5, {}, {}, {}, {}, {}, {}});
        else if (what == QLatin1String("locked"))
            c.t->exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'MCX'"), {Tue});
        else if (what == QLatin1String("year"))
            r.postingDate = QDate(2027, 4, 1);
        else if (what == QLatin1String("control"))
            r.controlAccount = QStringLiteral("NOSUCH");
        else if (what == QLatin1String("NSE"))
            r.exchange = what;
        else if (what == QLatin1String("nomtm"))
            r.includeMtm = false;
        else if (what == QLatin1String("none"))
            c.t->exec(QStringLiteral("DELETE FROM {CUMARGIN} WHERE WDATE = ?"), {Tue});
        else if (what == QLatin1String("delete")) {
            // Wednesday was never posted, so a deletion finds no rows to remove.
            r.postingDate = Wed;
            r.deleteOnly = true;
        } else if (what == QLatin1String("reverse"))
            r.reverseDate = Tue;
        // Taken after the case has been set up: the posting made for the "again" case belongs to
        // the state that must survive.
        const QStringList before = c.state();
        try {
            c.post(r);
            QFAIL("posted");
        } catch (const Refusal &e) {
            // Compared by its beginning, because a message may go on with details, such as who
            // posted the day and when.
            QVERIFY2(e.text().startsWith(message), qPrintable(e.text()));
        }
        QCOMPARE(c.state(), before);
    }

    // Lets the first statement fail, then the second and so on, until a run gets through. After
    // each failure the ledger and flags must be as before, which also lets the same plan be
    // applied again on the next round.
    void aFailureAtAnyStatementChangesNothing()
    {
        Company c;
        c.mg13(QStringLiteral("NCDEX"), Mon, QStringLiteral("C001"), {0, 10, {}, {}, {}, {}, 100});
        c.mg13(QStringLiteral("NCDEX"), Tue, QStringLiteral("C001"), {0, 20, {}, {}, {}, {}, 200});
        c.mg13(QStringLiteral("NCDEX"), Tue, QStringLiteral("C002"), {0, 30, {}, {}, {}, {}, 300});
        c.post(c.request(OlderMarginKind::Mg13, QStringLiteral("NCDEX"), Mon, Fri));
        const QStringList before = c.state();
        const auto plan = planOlderPosting(c.db(), c.request(OlderMarginKind::Mg13, QStringLiteral("NCDEX"), Tue, Mon));
        int n = 1;
        for (;; ++n) {
            c.db().failStatement(n);
            try {
                applyOlderPosting(c.db(), plan);
            } catch (const db::DbError &e) {
                // Accepts the planned failure alone; a genuine database error would otherwise pass
                // for an injected one and hide a broken statement.
                QCOMPARE(int(e.kind()), int(db::DbError::Kind::Injected));
                QCOMPARE(c.state(), before);
                // Skips the break below, so the next round arms the following statement.
                continue;
            }
            // Reached when the run ended before its statement n, so the pending failure is
            // switched off before the ledger is read.
            c.db().failStatement(0);
            break;
        }
        // At least four statements must have failed in turn; a loop that ended at once would have
        // proved nothing about the rollback.
        QVERIFY(n > 4);
        // Monday's 2 rows, Tuesday's 4 for two clients, and the 2 that reverse Monday. A row left
        // over from a failed round would raise the count.
        QCOMPARE(c.ledger().size(), 2 + 4 + 2);
    }

    // The window from its menu item: the exchange's control account and the
    // working day before the posting date are proposed; Start asks, posts
    // and says what it posted; Cancel posts nothing.
    void theWindowPostsAfterItsQuestion()
    {
        Company c;
        c.additional(QStringLiteral("MCX"), Tue, QStringLiteral("C001"), QStringLiteral("75"));
        Session session;
        session.con3 = c.t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("MCX")};
        session.exchange = QStringLiteral("MCX");
        session.LoginUser = QStringLiteral("OPER");
        // Records the messages shown and supplies the answers to questions, so the window can run
        // without an operator.
        ScopedRecorder rec;
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("m_marpos"))(session, nullptr));
        QVERIFY(qobject_cast<marpos *>(form.get()));
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("Text3"))->text(), QStringLiteral("EMARG"));
        QVERIFY(form->findChild<QCheckBox *>(QStringLiteral("Check2"))->isChecked());
        form->findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentText(QStringLiteral("Additional"));
        auto *day = form->findChild<QLineEdit *>(QStringLiteral("Text1"));
        // The form is not shown at this point, so the focus changes are sent by hand. Leaving the
        // date field is what formats the typed digits and proposes the reverse date.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason), out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(day, &in);
        day->setText(QStringLiteral("15122026"));
        QApplication::sendEvent(day, &out);
        QCOMPARE(day->text(), QStringLiteral("15-12-2026"));
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("Text2"))->text(), QStringLiteral("14-12-2026"));
        // The first question is answered with no, and the ledger must stay empty.
        rec.answers = {false};
        form->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QVERIFY(c.ledger().isEmpty());
        // Drops the texts of the declined attempt, so the comparison below sees the second one
        // alone. No answer is queued this time, and the posting goes ahead.
        rec.clear();
        form->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        // Monday has no additional margin posted, so the question says that nothing is reversed
        // instead of naming a count. A single row is worded in the singular.
        QCOMPARE(rec.texts(), (QStringList{"Commit the additional margin posting of MCX of 15-12-2026?\n1 margin row of 75.00 posted; "
                                           "nothing of 14-12-2026 is posted, so nothing is reversed",
                                           "Posting successfully completed\n1 margin row of 75.00 posted (2 ledger rows), 0 ledger rows "
                                           "of 14-12-2026 reversed"}));
        // No message may appear while a transaction is open, since it would stay open for as long
        // as the operator leaves the message standing.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(c.ledger().size(), 2);

        // The picture is an extra: it is saved when the variable names a folder, and no check
        // depends on it.
        const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES");
        if (!pictures.isEmpty()) {
            form->resize(1366, 768);
            form->show();
            // Lets the pending show and layout events run before the window is grabbed.
            QCoreApplication::processEvents();
            form->grab().save(QDir(pictures).filePath(QStringLiteral("marpos.png")));
        }
    }
};

} // namespace oldermarginpostingtest

using oldermarginpostingtest::OlderMarginPostingTest;
// The test class with its Q_OBJECT is declared in a source file and not in a header, so the moc
// file has to be included after it.
KOVRA_TEST(OlderMarginPostingTest)
#include "OlderMarginPostingTest.moc"
