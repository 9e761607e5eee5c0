#include "InterestFixture.h"
#include "SameDayRace.h"
#include "TestMain.h"

#include "common/DataLocks.h"
#include "core/Refusal.h"
#include "interest/InterestPosting.h"

#include <QTest>
#include <QTextStream>

#include <optional>
#include <thread>

using namespace kovra;
using namespace kovra::test;

namespace postingtest {

// July 2017 (GST in force): A101 owes 36,500 at its own 18 %, B202 (another
// state) 36,500 at the typed 10 %, C303 (a union territory dealt from its
// own state) 73,000 at 10 %.
struct PostingCompany : InterestCompany {
    PostingCompany()
    {
        cycle(QStringLiteral("0004"), QDate(2017, 7, 1), QDate(2017, 7, 31));
        ledger(QStringLiteral("A101"), QDate(2017, 6, 1), QStringLiteral("36500"));
        ledger(QStringLiteral("B202"), QDate(2017, 6, 1), QStringLiteral("36500"));
        ledger(QStringLiteral("C303"), QDate(2017, 6, 1), QStringLiteral("73000"));
        fixes(QStringLiteral("A101"), QStringLiteral("18"));
    }

    static interest::PostingInputs july()
    {
        interest::PostingInputs in;
        in.calc = inputs(QStringLiteral("01-07-2017"), QStringLiteral("31-07-2017"));
        in.calc.cycleNo = QStringLiteral("0004");
        in.calc.stax = QStringLiteral("Y");
        in.postingDate = QStringLiteral("31-07-2017");
        in.narration = QStringLiteral("INTEREST");
        in.controlAccount = QStringLiteral("INT01");
        in.minimum = QStringLiteral("0");
        return in;
    }

    interest::PostingResult post(const interest::PostingInputs &in)
    {
        return interest::applyPosting(db(), interest::planPosting(db(), in));
    }

    // The interest lines, entry by entry.
    QStringList lines()
    {
        return rows(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT, BILLNO, GSTBILLNO, USERID, ETAX_CLIENT, BROK, TRNSLNO FROM {PARTYTRN} "
                                   "WHERE BILLNO LIKE 'PEN/%' ORDER BY BILLNO, TRNSLNO, PARTY_CD"));
    }
};

// One operator of a race: once released at the start line, asks the
// question of July's posting as OP<number>, waits until every operator has
// answered it, then posts; prints "posted" or "refused <what it was told>".
int interestOperator(const QStringList &args)
{
    auto db = TestDb::openFromArgs(args);
    const QString start = args.value(2), answered = args.value(3);
    QTextStream out(stdout);
    if (!StartBarrier::wait(start))
        return 3;
    auto in = PostingCompany::july();
    in.calc.user = QStringLiteral("OP") + args.value(4);
    std::optional<interest::PostingPlan> plan;
    QString told;
    try {
        plan = interest::planPosting(*db, in);
    } catch (const Refusal &r) {
        told = r.text();
    } catch (const std::exception &e) {
        told = QStringLiteral("error ") + QString::fromUtf8(e.what());
    }
    if (!StartBarrier::wait(answered))
        return 4;
    try {
        if (!plan)
            throw Refusal(told);
        interest::applyPosting(*db, *plan);
        out << "posted\n";
    } catch (const Refusal &r) {
        out << "refused " << r.text() << '\n';
    } catch (const std::exception &e) {
        out << "error " << e.what() << '\n';
        return 1;
    }
    return 0;
}

// The calculation runs a company holds (of one user, or of all), with their rows.
QStringList runsOf(PostingCompany &c, const QString &user = QString())
{
    QStringList out;
    const QString mine = user.isEmpty() ? QString() : QStringLiteral(" WHERE t.RUNNO IN (SELECT r.RUNNO FROM {INTRUN} r WHERE r.USERID = ?)");
    for (const char *table : {"INTRUN", "BALANCEFILE1", "CRUNBAL", "INTDETAIL"})
        out += c.rows(QStringLiteral("SELECT '%1', COUNT(*) FROM {%1} t%2").arg(QLatin1String(table), mine),
                      user.isEmpty() ? QVariantList() : QVariantList{user});
    return out;
}

// What a posting of the cycle leaves: its ledger lines with their GST
// invoice numbers, its entries, the invoice series' counters and the
// calculation runs.
QStringList cycleFigures(PostingCompany &c)
{
    return c.rows(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT, BILLNO, GSTBILLNO, ETAX_CLIENT, BROK, TRNSLNO FROM {PARTYTRN} "
                                 "WHERE BILLNO LIKE 'PEN/%' ORDER BY BILLNO, TRNSLNO, PARTY_CD"))
           + c.rows(QStringLiteral("SELECT 'entries', COUNT(DISTINCT CONTROLNO) FROM {PARTYTRN} WHERE BILLNO LIKE 'PEN/%'"))
           + c.rows(QStringLiteral("SELECT STATECD, LASTNO FROM {GSTBILLNOFILE} ORDER BY STATECD")) + runsOf(c);
}

} // namespace postingtest

KOVRA_CHILD(interestOperator, postingtest::interestOperator)

namespace postingtest {

class InterestPostingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One balanced entry per client: the client line with the interest and
    // every tax, a contra line per charge, one control number, the cycle's
    // bill number, a GST invoice of the dealing state's series, the user.
    void anEntryPerClientWithItsTaxes()
    {
        PostingCompany c;
        const interest::PostingPlan plan = interest::planPosting(c.db(), PostingCompany::july());
        QCOMPARE(interest::postingQuestion(plan),
                 QStringLiteral("Post the interest of cycle 0004 (01-07-2017 To 31-07-2017) on 31-07-2017 for NSE: 3 entries, -1755.84 in all "
                                "(interest -1488.00, GST -267.84; negative is charged to the clients)?"));
        const interest::PostingResult r = interest::applyPosting(c.db(), plan);
        QCOMPARE(r.entries, 3);
        QCOMPARE(r.lines, 11);
        QCOMPARE(c.lines(), (QStringList{
                                "A101|658.44|0|PEN/0004/A101|PED27JUL17/1|RAVI|-|0|1", "CGST-27|0|50.22|PEN/0004/A101|PED27JUL17/1|RAVI|A101|558|2",
                                "INT01|0|558|PEN/0004/A101|PED27JUL17/1|RAVI|A101|0|2", "SGST-27|0|50.22|PEN/0004/A101|PED27JUL17/1|RAVI|A101|558|2",
                                "B202|365.8|0|PEN/0004/B202|PED27JUL17/2|RAVI|-|0|1", "IGST-27|0|55.8|PEN/0004/B202|PED27JUL17/2|RAVI|B202|310|2",
                                "INT01|0|310|PEN/0004/B202|PED27JUL17/2|RAVI|B202|0|2",
                                "C303|731.6|0|PEN/0004/C303|PED04JUL17/1|RAVI|-|0|1", "CGST-04|0|55.8|PEN/0004/C303|PED04JUL17/1|RAVI|C303|620|2",
                                "INT01|0|620|PEN/0004/C303|PED04JUL17/1|RAVI|C303|0|2", "UTT-04|0|55.8|PEN/0004/C303|PED04JUL17/1|RAVI|C303|620|2"}));
        // each entry balances under its one control number
        QCOMPARE(c.rows(QStringLiteral("SELECT COUNT(DISTINCT CONTROLNO), ROUND(SUM(DEBIT) - SUM(CREDIT), 2) FROM {PARTYTRN} WHERE BILLNO LIKE 'PEN/%' "
                                       "GROUP BY BILLNO ORDER BY BILLNO")),
                 (QStringList{"1|0", "1|0", "1|0"}));
        QCOMPARE(c.rows(QStringLiteral("SELECT NARR FROM {PARTYTRN} WHERE BILLNO = 'PEN/0004/A101' ORDER BY PARTY_CD")),
                 (QStringList{"INTEREST( From 01-07-2017 To 31-07-2017)", "A101-RAM(01-07-2017 To 31-07-2017)",
                              "INTEREST( From 01-07-2017 To 31-07-2017)", "A101-RAM(01-07-2017 To 31-07-2017)"}));
        QCOMPARE(interest::postingDone(plan, r), QStringLiteral("Interest Posted Successfully.\nCycle 0004 on 31-07-2017: 3 entries "
                                                                "(11 ledger lines), -1755.84 in all (interest -1488.00, GST -267.84; "
                                                                "negative is charged to the clients); 0 earlier entries replaced."));
    }

    // A credit balance earning interest credits the client and debits the
    // contra accounts; STAX "N" writes the client and control lines only.
    void aCreditEntryWithoutTaxes()
    {
        PostingCompany c;
        c.t->exec(QStringLiteral("DELETE FROM {PARTYTRN}"));
        c.ledger(QStringLiteral("B202"), QDate(2017, 6, 1), QStringLiteral("-36500"));
        auto in = PostingCompany::july();
        in.calc.creditToo = true;
        in.calc.stax = QStringLiteral("N");
        c.post(in);
        QCOMPARE(c.lines(), (QStringList{"B202|0|310|PEN/0004/B202|PED27JUL17/1|RAVI|-|0|1", "INT01|310|0|PEN/0004/B202|PED27JUL17/1|RAVI|B202|0|2"}));
    }

    // The minimum post amount is compared with the interest alone: 25 posts
    // -25.00 and not -24.99; a minimum that is no number posts everyone.
    void theMinimumPostAmount_data()
    {
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QStringList>("posted");
        QTest::addColumn<bool>("reset");
        QTest::newRow("25 posts -25.00, not -24.99") << "25" << QStringList{"A101|25"} << false;
        QTest::newRow("0 posts everyone") << "0" << QStringList{"A101|25", "B202|24.99"} << false;
        QTest::newRow("no number is taken as 0") << "2S" << QStringList{"A101|25", "B202|24.99"} << true;
    }

    void theMinimumPostAmount()
    {
        QFETCH(QString, minimum);
        QFETCH(QStringList, posted);
        QFETCH(bool, reset);
        InterestCompany c;
        c.cycle(QStringLiteral("0005"), QDate(2017, 4, 10), QDate(2017, 4, 10));
        c.ledger(QStringLiteral("A101"), QDate(2017, 4, 1), QStringLiteral("91250"));
        c.ledger(QStringLiteral("B202"), QDate(2017, 4, 1), QStringLiteral("91213.5"));
        interest::PostingInputs in;
        in.calc = InterestCompany::inputs(QStringLiteral("10-04-2017"), QStringLiteral("10-04-2017"));
        in.calc.cycleNo = QStringLiteral("0005");
        in.postingDate = QStringLiteral("10-04-2017");
        in.narration = QStringLiteral("INTEREST");
        in.controlAccount = QStringLiteral("INT01");
        in.minimum = minimum;
        const interest::PostingPlan plan = interest::planPosting(c.db(), in);
        QCOMPARE(plan.minimumReset, reset);
        interest::applyPosting(c.db(), plan);
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CD, DEBIT FROM {PARTYTRN} WHERE BILLNO LIKE 'PEN/%' AND TRNSLNO = 1 ORDER BY PARTY_CD")),
                 posted);
    }

    // Posting a cycle again replaces its entries: one set, new control
    // numbers, GST invoices numbered on (a number once issued is not issued
    // again); and the earlier posting's calculation run (it was kept beside the new one).
    void aCyclePostedTwiceLeavesOneSet()
    {
        PostingCompany c;
        c.post(PostingCompany::july());
        const QStringList first = c.lines();
        const QStringList runs = runsOf(c);
        const qint64 firstControl = c.t->scalar(QStringLiteral("SELECT MAX(CONTROLNO) FROM {PARTYTRN} WHERE BILLNO LIKE 'PEN/%'")).toLongLong();
        const interest::PostingPlan again = interest::planPosting(c.db(), PostingCompany::july());
        QCOMPARE(again.earlierEntries, 3);
        const interest::PostingResult r = interest::applyPosting(c.db(), again);
        QCOMPARE(r.replaced, 3);
        // whose entries they were, and when: the entries are stamped now
        QVERIFY2(interest::postingDone(again, r).endsWith(QStringLiteral("; 3 earlier entries replaced (posted by RAVI on 16-06-2025 at 10:30:00).")),
                 qPrintable(interest::postingDone(again, r)));
        QStringList renumbered = first;
        renumbered.replaceInStrings(QStringLiteral("PED27JUL17/1"), QStringLiteral("PED27JUL17/3"));
        renumbered.replaceInStrings(QStringLiteral("PED27JUL17/2"), QStringLiteral("PED27JUL17/4"));
        renumbered.replaceInStrings(QStringLiteral("PED04JUL17/1"), QStringLiteral("PED04JUL17/2"));
        QCOMPARE(c.lines(), renumbered);
        QVERIFY(c.t->scalar(QStringLiteral("SELECT MIN(CONTROLNO) FROM {PARTYTRN} WHERE BILLNO LIKE 'PEN/%'")).toLongLong() > firstControl);
        QCOMPARE(runsOf(c), runs);
    }

    // The cycle's own entries bear no interest when the cycle is computed
    // again, so a second posting on the period's last day posts the same.
    void theCyclesOwnEntriesBearNoInterest()
    {
        PostingCompany c;
        auto in = PostingCompany::july();
        in.calc.stax = QStringLiteral("N");
        const QString amounts = QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT FROM {PARTYTRN} WHERE BILLNO LIKE 'PEN/%' "
                                               "ORDER BY BILLNO, TRNSLNO, PARTY_CD");
        c.post(in);
        const QStringList first = c.rows(amounts);
        QCOMPARE(first.size(), 6);
        c.post(in);
        QCOMPARE(c.rows(amounts), first);
    }

    // Deleting client A101's interest removes its client line and every
    // contra line of its entry, and nothing of other clients' entries on the
    // same accounts, of other exchanges, or of bill numbers that only begin alike.
    void deletingOneClientLeavesTheOthers()
    {
        PostingCompany c;
        c.post(PostingCompany::july());
        c.ledger(QStringLiteral("A101"), QDate(2017, 7, 31), QStringLiteral("5"), QStringLiteral("PEN/00041"));
        c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, DEBIT, CREDIT, BILLNO, EXCHANGE, TRNSLNO, CONTROLNO) "
                                 "VALUES ('A101', ?, 1, 0, 'PEN/0004/A101', 'MCX', 1, 999999)"),
                  {QDate(2017, 7, 31)});
        interest::CycleScope scope{QStringLiteral("0004"), QStringLiteral("NSE"), {}};
        scope.clients.clientFrom = QStringLiteral("A101");
        const interest::DeletionPlan plan = interest::planDeletion(c.db(), scope, QStringLiteral("RAVI"));
        QCOMPARE(interest::deletionQuestion(plan),
                 QStringLiteral("Delete the interest of cycle 0004 for NSE: 1 entries (4 ledger lines) and 0 voucher lines?"));
        const interest::DeletionResult r = interest::applyDeletion(c.db(), plan);
        QCOMPARE(interest::deletionDone(plan, r),
                 QStringLiteral("Entry Deleted Successfully.\n1 entries (4 ledger lines) and 0 voucher lines of cycle 0004."));
        QCOMPARE(c.rows(QStringLiteral("SELECT PARTY_CD, BILLNO, EXCHANGE FROM {PARTYTRN} WHERE BILLNO LIKE 'PEN/%' "
                                       "ORDER BY BILLNO, EXCHANGE, TRNSLNO, PARTY_CD")),
                 (QStringList{"A101|PEN/0004/A101|MCX", "B202|PEN/0004/B202|NSE", "IGST-27|PEN/0004/B202|NSE",
                              "INT01|PEN/0004/B202|NSE", "C303|PEN/0004/C303|NSE", "CGST-04|PEN/0004/C303|NSE",
                              "INT01|PEN/0004/C303|NSE", "UTT-04|PEN/0004/C303|NSE", "A101|PEN/00041|NSE"}));
        // nothing left to delete is said, not reported as success
        const interest::DeletionPlan none = interest::planDeletion(c.db(), scope, QStringLiteral("RAVI"));
        QCOMPARE(interest::deletionDone(none, interest::applyDeletion(c.db(), none)),
                 QStringLiteral("No interest entry of cycle 0004 for NSE in this scope: nothing deleted."));
    }

    // 32 operators posting a cycle at once each answered a question that
    // counted the entries as they stood, and then replaced the entries that
    // another operator had posted since: one set of ledger lines, but 31
    // sets of GST invoice numbers drawn and voided. Entries posted or
    // deleted since the question stop the posting, naming who did it; the
    // refused posting leaves no calculation run of its own (it left the
    // run its question was computed in).
    void aQuestionOverTakenByAnotherOperatorPostsNothing_data()
    {
        QTest::addColumn<bool>("postedBefore");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("refusal");
        // named with when, as the bills are
        const QString posted = QStringLiteral("OP2 posted 3 entries of interest cycle 0004 for NSE on 16-06-2025 at 10:30:00 since the "
                                              "question: nothing was posted. Look at them first; post again only to replace them.");
        QTest::newRow("posted since a question of no entries") << false << "post" << posted;
        QTest::newRow("posted again since a question of 3 entries") << true << "post" << posted;
        QTest::newRow("deleted since") << true << "delete"
                                       << "OP2 deleted 3 entries of interest cycle 0004 for NSE on 16-06-2025 at 10:30:00 since the "
                                          "question: nothing was posted. Look at the cycle first; post again only if it is still wanted.";
    }

    void aQuestionOverTakenByAnotherOperatorPostsNothing()
    {
        QFETCH(bool, postedBefore);
        QFETCH(QString, meanwhile);
        QFETCH(QString, refusal);
        PostingCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('OP2')"));
        if (postedBefore)
            c.post(PostingCompany::july());
        const QStringList myRuns = runsOf(c, QStringLiteral("RAVI"));
        const interest::PostingPlan mine = interest::planPosting(c.db(), PostingCompany::july());
        auto other = c.t.openAnother();
        if (meanwhile == QLatin1String("post")) {
            auto in = PostingCompany::july();
            in.calc.user = QStringLiteral("OP2");
            interest::applyPosting(*other, interest::planPosting(*other, in));
        } else {
            const interest::CycleScope scope{QStringLiteral("0004"), QStringLiteral("NSE"), {}};
            interest::applyDeletion(*other, interest::planDeletion(*other, scope, QStringLiteral("OP2")));
        }
        const QStringList lines = c.lines();
        const QStringList counters = c.rows(QStringLiteral("SELECT STATECD, LASTNO FROM {GSTBILLNOFILE} ORDER BY STATECD"));
        QCOMPARE(refusalText([&] { interest::applyPosting(c.db(), mine); }), refusal);
        QCOMPARE(c.lines(), lines);
        QCOMPARE(c.rows(QStringLiteral("SELECT STATECD, LASTNO FROM {GSTBILLNOFILE} ORDER BY STATECD")), counters);
        QCOMPARE(runsOf(c, QStringLiteral("RAVI")), myRuns);
        // the question asked again counts what is there now, and posts
        const interest::PostingResult r = interest::applyPosting(c.db(), interest::planPosting(c.db(), PostingCompany::july()));
        QCOMPARE(r.replaced, meanwhile == QLatin1String("post") ? 3 : 0);
        QCOMPARE(r.entries, 3);
    }

    // Operators, as real processes, post July's interest at once, each
    // having answered the question before any posts: the cycle holds what
    // one operator's posting leaves, its GST invoice numbers and its
    // calculation runs included (each refused operator left a run of its
    // own), and every other operator is told who posted.
    void operatorsPostingACycleAtOnceLeaveOneOperatorsFiguresAndRuns_data()
    {
        QTest::addColumn<bool>("postedBefore");
        QTest::newRow("a cycle not posted yet") << false;
        QTest::newRow("a cycle posted once") << true;
    }

    void operatorsPostingACycleAtOnceLeaveOneOperatorsFiguresAndRuns()
    {
        QFETCH(bool, postedBefore);
        QStringList one;
        {
            PostingCompany c;
            if (postedBefore)
                c.post(PostingCompany::july());
            auto in = PostingCompany::july();
            in.calc.user = QStringLiteral("OP0");
            c.post(in);
            one = cycleFigures(c);
        }
        for (const int operators : raceSizes()) {
            PostingCompany c;
            if (postedBefore)
                c.post(PostingCompany::july());
            QStringList allowed;
            for (int i = 0; i < operators; ++i)
                allowed << QStringLiteral("OP%1 posted 3 entries of interest cycle 0004 for NSE on ").arg(i);
            const QString folder = QDir(c.t.folder()).filePath(QStringLiteral("answered%1").arg(operators));
            QVERIFY(QDir().mkpath(folder));
            const StartBarrier answered(folder);
            std::thread release([&] { answered.release(operators); });
            const RaceOutcome race = raceOperators(c.t, QStringLiteral("interestOperator"), {answered.path()}, operators);
            release.join();
            const QString what = QStringLiteral("%1 operators: ").arg(operators);
            QVERIFY2(race.failures.isEmpty(), qPrintable(what + race.failures.join(QLatin1Char('\n'))));
            QVERIFY2(race.lines.count(QStringLiteral("posted")) == 1, qPrintable(what + race.lines.join(QLatin1Char('\n'))));
            QVERIFY2(race.unexpectedRefusals(allowed).isEmpty(), qPrintable(what + race.unexpectedRefusals(allowed).join(QLatin1Char('\n'))));
            QCOMPARE(cycleFigures(c), one);
        }
    }

    // Bad input is refused by name, and nothing is posted.
    void badInputPostsNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no posting date") << "date=" << "Invalid Or Blank Posting Date";
        QTest::newRow("a blank narration") << "narration=  " << "Narration should not Balank.";
        QTest::newRow("no control account") << "control=" << "Invalid Or Blank Contra Code";
        QTest::newRow("an unknown control account") << "control=NOPE" << "Invalid Code!";
        QTest::newRow("a locked posting date") << "lock" << DataLockedMessage;
        QTest::newRow("a posting date outside the year") << "date=01-04-2018" << "Posting Date should be in Financial Year!";
        QTest::newRow("no cycle") << "cycle=" << "No Interest Cycle Selected.";
        QTest::newRow("a rate that is no number") << "rate=ten" << "Intt. Per. \"ten\" is not a number!";
        QTest::newRow("a missing GST head")
            << "drop=CGST-27" << "The CGST account CGST-27 is not in the account master: the interest cannot be posted!";
        QTest::newRow("no service tax account")
            << "stax" << "The service tax account of exchange NSE is missing: the interest of A101 cannot be posted!";
        QTest::newRow("an inverted period") << "to=01-06-2017" << "Date From 01-07-2017 is after Date To 01-06-2017!";
    }

    void badInputPostsNothing()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        PostingCompany c;
        auto in = PostingCompany::july();
        const QString value = change.section(QLatin1Char('='), 1);
        if (change.startsWith(QLatin1String("date=")))
            in.postingDate = value;
        else if (change.startsWith(QLatin1String("narration=")))
            in.narration = value;
        else if (change.startsWith(QLatin1String("control=")))
            in.controlAccount = value;
        else if (change.startsWith(QLatin1String("cycle=")))
            in.calc.cycleNo = value;
        else if (change.startsWith(QLatin1String("rate=")))
            in.calc.rate = value;
        else if (change.startsWith(QLatin1String("to=")))
            in.calc.dateTo = value;
        else if (change.startsWith(QLatin1String("drop=")))
            c.t->exec(QStringLiteral("DELETE FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {value});
        else if (change == QLatin1String("lock"))
            c.t->exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ?"), {QDate(2017, 8, 31)});
        else if (change == QLatin1String("stax"))
            c.t->exec(QStringLiteral("UPDATE {CUPARA} SET STAXCD = NULL, STAXPER = 12"));
        QCOMPARE(refusalText([&] { c.post(in); }), refusal);
        QCOMPARE(c.lines(), QStringList());
    }

    // A failure at any statement of a posting that replaces the cycle's
    // entries leaves the earlier set whole; the posting that gets through
    // leaves one set.
    void aFailureAtAnyStatementLeavesTheCyclePostedOrNot()
    {
        PostingCompany c;
        c.post(PostingCompany::july());
        const QStringList before = c.lines();
        const QString counters = c.rows(QStringLiteral("SELECT STATECD, LASTNO FROM {GSTBILLNOFILE} ORDER BY STATECD")).join(QLatin1Char(';'));
        const interest::PostingPlan plan = interest::planPosting(c.db(), PostingCompany::july());
        int failures = 0;
        for (int n = 1;; ++n) {
            QVERIFY2(n < 400, "the posting never got through");
            c.db().failStatement(n);
            try {
                interest::applyPosting(c.db(), plan);
            } catch (const db::DbError &e) {
                QVERIFY2(e.kind() == db::DbError::Kind::Injected, qPrintable(e.text()));
                c.db().failStatement(0);
                ++failures;
                QCOMPARE(c.lines(), before);
                QCOMPARE(c.rows(QStringLiteral("SELECT STATECD, LASTNO FROM {GSTBILLNOFILE} ORDER BY STATECD")).join(QLatin1Char(';')), counters);
                continue;
            }
            c.db().failStatement(0);
            break;
        }
        QVERIFY(failures > 10);
        QCOMPARE(c.lines().size(), before.size());
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(DISTINCT CONTROLNO) FROM {PARTYTRN} WHERE BILLNO LIKE 'PEN/%'")).toInt(), 3);
    }

private:
    static QString refusalText(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const Refusal &r) {
            return r.text();
        }
        return QStringLiteral("(done)");
    }
};

} // namespace postingtest

using postingtest::InterestPostingTest;
KOVRA_TEST(InterestPostingTest)

#include "PostingTest.moc"
