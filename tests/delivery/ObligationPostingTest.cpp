#include "DeliveryFixture.h"
#include "SameDayRace.h"
#include "TestMain.h"

#include "common/DataLocks.h"
#include "delivery/NcdexAllocation.h"
#include "delivery/ObligationPosting.h"

#include <QTextStream>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::delivery;

namespace obligationpostingtest {

QStringList columns(const char *spaced) { return QString::fromLatin1(spaced).split(QLatin1Char(' ')); }

// Two settlements of 16-12-2026 and two symbols, given out to clients:
// GOLD 101 of the first settlement (10 delivered by C001 at 10, multiplier
// 1.5, with 1 % brokerage), COTTON 102 (15 received by C002 at 6.25,
// multiplier 100) and GOLD 201 of the second (20 delivered by C002). An MCX
// allocation of the same date stands beside them.
struct PostingCompany : ObligationCompany {
    PostingCompany()
    {
        import(file(QStringLiteral("a.csv"), QStringLiteral("NCDEX,OBL,16122026,N,2026240\n101,GOLD,WH01,INE001,50,0,0,750\n"
                                                            "102,COTTON,WH02,INE002,0,40,25000,0\n")));
        import(file(QStringLiteral("b.csv"), QStringLiteral("NCDEX,OBL,16122026,N,2026241\n201,GOLD,WH01,INE001,20,0,0,300\n")));
        allocate("2026240", "101", "C001", true, "10", "1");
        allocate("2026240", "102", "C002", false, "15", "");
        allocate("2026241", "201", "C002", true, "20", "");
        t->exec(QStringLiteral("INSERT INTO {CODELIVERY} (RECORDTYPE, REPORTDATE, EXCHANGE, SETTLETYPE, SETTNO, SYMBOL, CLIENTCODE, DELVQTY, "
                               "DELV_VALUE, CONTROLNO) VALUES ('2', ?, 'MCX', 'N', '1', 'SILVER', 'C001', 5, 500, 77)"),
                {QDate(2026, 12, 16)});
    }
    void allocate(const char *settNo, const char *number, const char *client, bool delivered, const char *qty, const char *brokerage)
    {
        AllocationRequest r;
        r.obligationId = t->scalar(QStringLiteral("SELECT CODELIVERY_ID FROM {CODELIVERY} WHERE RECORDTYPE = '1' AND SETTNO = ? AND DELVRECVNO = ?"),
                                   {QString::fromLatin1(settNo), QString::fromLatin1(number)})
                             .toLongLong();
        r.delivered = delivered;
        r.deliveryText = QStringLiteral("16-12-2026");
        r.qtyText = QString::fromLatin1(qty);
        r.clientCode = QString::fromLatin1(client);
        r.brokeragePerText = QString::fromLatin1(brokerage);
        r.loginUser = QStringLiteral("ADMIN");
        saveAllocation(db(), planAllocation(db(), r));
    }
    ObligationPostingRequest request(const QString &exchange = QStringLiteral("NCDEX"))
    {
        return {exchange, QStringLiteral("16-12-2026"), QStringLiteral("21-12-2026"), QStringLiteral("ADMIN"), QStringLiteral("10.0.0.5")};
    }
    ObligationPostingResult post() { return postObligations(db(), planObligationPosting(db(), request())); }
    ObligationReversalResult reverse() { return reverseObligationPosting(db(), planObligationReversal(db(), request())); }

    // What a posting writes and flags, its control number named P.
    QStringList posted(qint64 posting = 0)
    {
        // The allocations' numbers by their obligation: A101 and A101cm.
        QHash<qint64, QString> names{{posting, QStringLiteral("P")}};
        for (auto q = t->query(QStringLiteral("SELECT CONTROLNO, COUNTER_CONTROLNO, DELVRECVNO FROM {CODELIVERY} WHERE RECORDTYPE = '2' "
                                              "AND EXCHANGE = 'NCDEX'"));
             q.next();) {
            names.insert(q.integer(0), QStringLiteral("A") + q.text(2));
            names.insert(q.integer(1), QStringLiteral("A") + q.text(2) + QStringLiteral("cm"));
        }
        QStringList out;
        out << rows(QStringLiteral("PARTYTRN"), columns("CONTROLNO PARTY_CD WDATE VALUE_DATE NARR #DEBIT #CREDIT BILLNO TRN_TYPE USERID"),
                    QStringLiteral("BILLNO, NARR, PARTY_CD, CONTROLNO"), names);
        out << rows(QStringLiteral("CUBILL"), columns("CONTROLNO CLIENTID BILLNO BDATE BILLDATE #BROK #GROSSAMT #NETAMT"),
                    QStringLiteral("CLIENTID, BILLNO, CONTROLNO"), names);
        out << rows(QStringLiteral("CUSTOCKTRN"),
                    columns("CONTROLNO CLIENTCODE TRXTYPE WDATE VALUE_DATE SYMBOL BILLNO #DEBIT #CREDIT #RECVD #DELVRD #MULTIPLIER NARR"),
                    QStringLiteral("TRXTYPE, BILLNO, CLIENTCODE"), names);
        out << rows(QStringLiteral("COTRNMAST"), columns("CLIENTCODE SYMBOL #TRN_QTY COALESCE(POSTINGFLAG,'N')"),
                    QStringLiteral("SYMBOL, CLIENTCODE, TRN_QTY"), names);
        out << rows(QStringLiteral("CODELIVERY"), columns("RECORDTYPE EXCHANGE SETTNO DELVRECVNO CLIENTCODE POSTED_CONTROLNO"),
                    QStringLiteral("RECORDTYPE, EXCHANGE, SETTNO, DELVRECVNO"), names);
        return out;
    }
    QStringList everything() { return posted() + rows(QStringLiteral("CODELIVERY_LOG"), columns("ACTION #ROWSREMOVED"), QStringLiteral("ACTION, CONTROLNO")); }
};

// An operator posting the day's deliveries once started, as OP<number>:
// prints "posted" or "refused <what the operator was told>".
int obligationOperator(const QStringList &args)
{
    auto db = TestDb::openFromArgs(args);
    if (!StartBarrier::wait(args.value(2)))
        return 3;
    QTextStream out(stdout);
    const ObligationPostingRequest r{QStringLiteral("NCDEX"), QStringLiteral("16-12-2026"), QStringLiteral("21-12-2026"),
                                     QStringLiteral("OP") + args.value(3), QStringLiteral("10.0.0.5")};
    try {
        postObligations(*db, planObligationPosting(*db, r));
        out << "posted\n";
    } catch (const Refusal &e) {
        out << "refused " << e.text() << '\n';
    } catch (const std::exception &e) {
        out << "error " << e.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace obligationpostingtest

KOVRA_CHILD(obligationOperator, obligationpostingtest::obligationOperator)
using namespace obligationpostingtest;

class ObligationPostingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every settlement and symbol of the day is posted, each with a balanced
    // pay-out (the first group alone used to be, on the bank's side only),
    // from the exchange's own allocations (every exchange's used to be read);
    // the reversal takes back exactly the rows the posting wrote (it used to
    // delete every bank line of the day whose bill number began "DEL").
    void aDayPostsEveryGroupAndReversesExactly()
    {
        PostingCompany c;
        // a line of the bank that another run posted on the day
        c.db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, VALUE_DATE, BILLNO, TRN_TYPE, EXCHANGE, DEBIT, CREDIT, CONTROLNO) "
                                   "VALUES ('CLGBANK', ?, ?, 'DELV:7', 'P', 'NCDEX', 12, 0, 99999)"),
                    {QDate(2026, 12, 21), QDate(2026, 12, 16)});
        const QStringList before = c.posted();
        const ObligationPostingPlan plan = planObligationPosting(c.db(), c.request());
        QCOMPARE(plan.groups.size(), 3);
        QCOMPARE(obligationPostingQuestion(plan),
                 QStringLiteral("Post the deliveries of NCDEX on 16-12-2026 on 21-12-2026: 3 pay-outs (3 allocations), net -8925.00 to the "
                                "clearing bank CLGBANK?"));
        const ObligationPostingResult r = postObligations(c.db(), plan);
        QCOMPARE(obligationPostingDone(plan, r),
                 QStringLiteral("Posting completed Successfully\n3 allocations of 16-12-2026 posted on 21-12-2026: 6 ledger lines, 3 bills, "
                                "3 stock rows; 6 trades flagged posted."));
        compareGolden(c.posted(r.postingNo).join(QLatin1Char('\n')) + QLatin1Char('\n'), QStringLiteral("obligation_posting.txt"));
        QCOMPARE(c.text(QStringLiteral("SELECT SUM(DEBIT) - SUM(CREDIT) FROM {PARTYTRN} WHERE CONTROLNO <> 99999")).toDouble(), 0.0);
        QVERIFY(deliveriesPosted(c.db(), QStringLiteral("NCDEX"), QDate(2026, 12, 16)));
        QVERIFY(!deliveriesPosted(c.db(), QStringLiteral("MCX"), QDate(2026, 12, 16)));

        // A posted allocation is not deleted; the reversal frees it again.
        const qint64 gold = c.t->scalar(QStringLiteral("SELECT CONTROLNO FROM {CODELIVERY} WHERE RECORDTYPE = '2' AND DELVRECVNO = '101'")).toLongLong();
        QCOMPARE(refusalOf([&] { planAllocationRemoval(c.db(), gold, QStringLiteral("ADMIN")); }),
                 QStringLiteral("Transactions already Posted! Cancel MTM Posting to delete Transactions."));
        const ObligationReversalPlan rev = planObligationReversal(c.db(), c.request());
        QCOMPARE(obligationReversalQuestion(rev), QStringLiteral("Delete the delivery posting of NCDEX on 16-12-2026: 6 ledger lines and the "
                                                                 "posting of 3 allocations? Yes deletes them; No keeps them."));
        const ObligationReversalResult back = reverseObligationPosting(c.db(), rev);
        QCOMPARE(obligationReversalDone(rev, back),
                 QStringLiteral("Delivery Posting Successfully Deleted\nThe posting of 16-12-2026 taken back: 6 ledger lines, 3 bills, "
                                "3 stock rows removed; 3 allocations no longer posted (6 trades)."));
        QCOMPARE(c.posted(), before);
        planAllocationRemoval(c.db(), gold, QStringLiteral("ADMIN"));
        // and the day posts again
        c.post();
    }

    void badInputIsRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("reversal");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no report date") << "report=" << false << "Report Date Missing!";
        QTest::newRow("no posting date") << "posting=" << false << "Posting Date Missing!";
        QTest::newRow("a posting date that is no date") << "posting=31-02-2026" << false << "Invalid Date";
        QTest::newRow("a locked date") << "lock" << false << DataLockedMessage;
        QTest::newRow("nothing allocated on the date") << "report=17-12-2026" << false
                                                       << "No delivery of NCDEX on 17-12-2026 is allocated to a client: nothing to post.";
        // it used to leave out who posted it
        QTest::newRow("posted already") << "posted" << false << "Delivery For This Date Previously Posted by ADMIN on 16-12-2026 at 10:30:00";
        QTest::newRow("an exchange without its clearing bank") << "bank" << false
                                                               << "The clearing bank account of NCDEX is not set in its exchange parameters";
        // The reversal of a day never posted used to say it had deleted the posting.
        QTest::newRow("no posting to delete") << "" << true << "No delivery posting of NCDEX on 16-12-2026: nothing to delete.";
        QTest::newRow("a locked day's posting") << "lock" << true << DataLockedMessage;
    }
    void badInputIsRefused()
    {
        QFETCH(QString, change);
        QFETCH(bool, reversal);
        QFETCH(QString, refusal);
        PostingCompany c;
        ObligationPostingRequest r = c.request();
        if (change.startsWith(QLatin1String("report=")))
            r.reportText = change.mid(7);
        else if (change.startsWith(QLatin1String("posting=")))
            r.postingText = change.mid(8);
        else if (change == QLatin1String("posted"))
            c.post();
        else if (change == QLatin1String("bank"))
            c.db().exec(QStringLiteral("UPDATE {CUPARA} SET COMCLGBANK = NULL WHERE EXCHANGE = 'NCDEX'"));
        if (change == QLatin1String("lock") && reversal)
            c.post();
        if (change == QLatin1String("lock"))
            c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NCDEX'"), {QDate(2026, 12, 31)});
        const QStringList before = c.everything();
        QCOMPARE(refusalOf([&] {
                     if (reversal)
                         reverseObligationPosting(c.db(), planObligationReversal(c.db(), r));
                     else
                         postObligations(c.db(), planObligationPosting(c.db(), r));
                 }),
                 refusal);
        QCOMPARE(c.everything(), before);
    }

    // A plan made before another allocation of the day was saved is refused
    // at the posting, under the day's hold, naming who saved it, and posts
    // nothing; a day posted since the question names its poster and when.
    void aPlanIsCheckedAgainUnderTheDaysHold()
    {
        PostingCompany c;
        const ObligationPostingPlan plan = planObligationPosting(c.db(), c.request());
        c.allocate("2026240", "101", "C002", true, "5", "");
        const QStringList before = c.everything();
        QCOMPARE(refusalOf([&] { postObligations(c.db(), plan); }),
                 QStringLiteral("The allocations of 16-12-2026 changed meanwhile: NCDEX 16-12-2026 was posted for deliveries by ADMIN on "
                                "16-12-2026 at 10:30:00 since the question: nothing was posted. Look at the allocations first; start the posting again "
                                "only if it is still wanted."));
        QCOMPARE(c.everything(), before);

        // another operator posted the day since the question: who is named
        const ObligationPostingPlan mine = planObligationPosting(c.db(), c.request());
        auto other = c.t.openAnother();
        ObligationPostingRequest theirs = c.request();
        theirs.loginUser = QStringLiteral("OPER2");
        postObligations(*other, planObligationPosting(*other, theirs));
        const QStringList posted = c.everything();
        QCOMPARE(refusalOf([&] { postObligations(c.db(), mine); }), QStringLiteral("Delivery For This Date Previously Posted by OPER2 on 16-12-2026 at 10:30:00"));
        QCOMPARE(c.everything(), posted);
    }

    // A reversal whose question another operator's posting overtook (taken
    // back and posted again) is refused naming them, and takes nothing back;
    // a day another took back before the question says who did.
    void aReversalOvertakenSinceItsQuestionNamesTheOtherOperator()
    {
        PostingCompany c;
        postObligations(c.db(), planObligationPosting(c.db(), c.request()));
        const ObligationReversalPlan mine = planObligationReversal(c.db(), c.request());
        ObligationPostingRequest theirs = c.request();
        theirs.loginUser = QStringLiteral("OPER2");
        reverseObligationPosting(c.db(), planObligationReversal(c.db(), theirs));
        QCOMPARE(refusalOf([&] { planObligationReversal(c.db(), c.request()); }),
                 QStringLiteral("No delivery posting of NCDEX on 16-12-2026 (taken back by OPER2 on 16-12-2026 at 10:30:00): nothing to delete."));
        postObligations(c.db(), planObligationPosting(c.db(), theirs));
        const QStringList posted = c.everything();
        QCOMPARE(refusalOf([&] { reverseObligationPosting(c.db(), mine); }),
                 QStringLiteral("The posting of 16-12-2026 changed meanwhile: NCDEX 16-12-2026 was posted for deliveries by OPER2 on 16-12-2026 "
                                "at 10:30:00 since the question: nothing was posted. Look at the posting first; start again only to take it back."));
        QCOMPARE(c.everything(), posted);
    }

    // Operators posting the day at once: the plan looked for a posting of
    // the day before it read the allocations, so that a posting committed
    // in between was told "No delivery of NCDEX on 16-12-2026 is allocated
    // to a client: nothing to post." naming nobody. One operator posts;
    // every other is told who did.
    void operatorsPostingADayAtOnceAreToldWhoPostedIt()
    {
        for (const int operators : raceSizes()) {
            PostingCompany c;
            const RaceOutcome race = raceOperators(c.t, QStringLiteral("obligationOperator"), {}, operators);
            const QString what = QStringLiteral("%1 operators: ").arg(operators);
            QVERIFY2(race.failures.isEmpty(), qPrintable(what + race.failures.join(QLatin1Char('\n'))));
            QVERIFY2(race.posted() == 1, qPrintable(what + race.lines.join(QLatin1Char('\n'))));
            const QString poster = QStringLiteral("OP%1").arg(race.poster());
            const QStringList allowed{QStringLiteral("Delivery For This Date Previously Posted by %1 on ").arg(poster),
                                      QStringLiteral("The allocations of 16-12-2026 changed meanwhile: NCDEX 16-12-2026 was posted for "
                                                     "deliveries by %1 on ")
                                          .arg(poster)};
            QVERIFY2(race.unexpectedRefusals(allowed).isEmpty(), qPrintable(what + race.unexpectedRefusals(allowed).join(QLatin1Char('\n'))));
        }
    }

    void aFailedPostingOrReversalLeavesNothing()
    {
        PostingCompany c;
        const ObligationPostingPlan plan = planObligationPosting(c.db(), c.request());
        QVERIFY(failEveryStatement(c.db(), [&] { postObligations(c.db(), plan); }, [&] { return c.everything(); }) > 0);
        const ObligationReversalPlan rev = planObligationReversal(c.db(), c.request());
        QVERIFY(failEveryStatement(c.db(), [&] { reverseObligationPosting(c.db(), rev); }, [&] { return c.everything(); }) > 0);
        QVERIFY(!deliveriesPosted(c.db(), QStringLiteral("NCDEX"), QDate(2026, 12, 16)));
    }
};

KOVRA_TEST(ObligationPostingTest)
#include "ObligationPostingTest.moc"
