#include "PenaltyFixture.h"
#include "TestMain.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "penalties/PenaltyReview.h"
#include "penalties/forms/PenaltyFileForm.h"
#include "ui/FormKit.h"
#include "ui/Grid.h"

#include <QTest>

using namespace penaltytest;

class PenaltyReviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { db::Clock::setFixed(QDateTime()); }

    void datesOfTradeDate_data()
    {
        QTest::addColumn<QDate>("trade");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("posting");
        QTest::addColumn<QDate>("provisional");
        QTest::addColumn<bool>("holiday"); // Wednesday 08-01-2025 a holiday
        // Thursday 02-01-2025, two days on lands on Saturday: Monday; the
        // sixth working day after is the Friday of the next week.
        QTest::newRow("two days from a Thursday") << QDate(2025, 1, 2) << 2 << QDate(2025, 1, 6) << QDate(2025, 1, 10) << false;
        QTest::newRow("one day from a Friday") << QDate(2025, 1, 3) << 1 << QDate(2025, 1, 6) << QDate(2025, 1, 13) << false;
        // The holiday moves both dates past it.
        QTest::newRow("across a holiday") << QDate(2025, 1, 7) << 1 << QDate(2025, 1, 9) << QDate(2025, 1, 16) << true;
    }
    void datesOfTradeDate()
    {
        QFETCH(QDate, trade);
        QFETCH(int, days);
        QFETCH(QDate, posting);
        QFETCH(QDate, provisional);
        QFETCH(bool, holiday);
        PenaltyCompany c;
        if (holiday)
            c.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'NSE')"), {QDate(2025, 1, 8)});
        const penalties::PenaltyDates d = penalties::PenaltyDatesOf(c.t.db(), QStringLiteral("NSE"), trade, days);
        QCOMPARE(d.posting, posting);
        QCOMPARE(d.provisional, provisional);
    }

    // Save moves the whole bill, and only that bill: its client lines, the
    // client named on its control and GST lines, its bill number, narrations
    // and GST registration, its own penalty row, with an audit row. Before,
    // BILLNO and the narrations kept the old code and every penalty row of
    // the old client in scope moved. A code that is no client, or a client
    // of other states than the bill's GST, moves nothing.
    void saveMovesTheWholeBill()
    {
        PenaltyCompany c;
        c.client("B5", "09", "HO", "SB5");
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET GSTREGNO = 'GSTB5' WHERE PAR_CODE = 'B5'"));
        QFile fixture(PenaltyCompany::fixture());
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QString text = QString::fromLatin1(fixture.readAll());
        text.insert(text.indexOf(QLatin1String("Penalty Total")), QStringLiteral("03-01-2025,B2,700.00,40.00\n"));
        PostPenaltyFile(c.t.db(), c.request(c.file(QStringLiteral("twice.csv"), text)));
        const penalties::PenaltyScope scope{QStringLiteral("NSE"), 1, c.tradeDate};
        QList<penalties::ReviewLine> lines = penalties::ShowPenaltyLines(c.t.db(), scope, false);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[1].code, QStringLiteral("B2"));
        QCOMPARE(lines[3].code, QStringLiteral("B2"));
        QCOMPARE(penalties::ShowPenaltyLines(c.t.db(), scope, true).at(1).code, QStringLiteral("EXB2"));
        const QStringList before = c.ledger();

        lines[1].code = QStringLiteral("ZZ9");
        QCOMPARE(refusalOf([&] { penalties::SavePenaltyCodes(c.t.db(), scope, lines, QStringLiteral("op1")); }),
                 QStringLiteral("These codes are no client of NSE; nothing was moved: ZZ9"));
        QCOMPARE(c.ledger(), before);
        lines[1].code = QStringLiteral("u3");
        QCOMPARE(refusalOf([&] { penalties::SavePenaltyCodes(c.t.db(), scope, lines, QStringLiteral("op1")); }),
                 QStringLiteral("Bill PEN/B2-0301 of B2 carries GST of state 09 dealt from 27; U3 is of state 04 dealt from 04. "
                                "A bill moves only to a client of the same states: nothing was moved."));
        QCOMPARE(c.ledger(), before);

        lines[1].code = QStringLiteral("b5");
        const penalties::ReviewOutcome out = penalties::SavePenaltyCodes(c.t.db(), scope, lines, QStringLiteral("op1"));
        QCOMPARE(out.bills, 1);
        QCOMPARE(out.lines, 4);
        QStringList bill;
        db::Query q = c.t->query(QStringLiteral("SELECT PARTY_CD, ETAX_CLIENT, BILLNO, NARR, GSTREG_NO FROM {PARTYTRN} WHERE CONTROLNO = ? "
                                                "ORDER BY PARTYTRN_ID"),
                                 {lines[1].controlNo});
        while (q.next())
            bill << QStringList{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4)}.join(QLatin1Char('|'));
        QCOMPARE(bill, (QStringList{"B5||PEN/B5-0301|PENALTY FOR SHORTFALL(03-01-2025)(NSE)|GSTB5",
                                    "B5||PEN/B5-0301|PENALTY FOR SHORTFALL(03-01-2025)(NSE)-GST|",
                                    "SHORTPEN|B5|PEN/B5-0301|CLNT: B5-Client B5-(NSE)|",
                                    "IGST-27|B5|PEN/B5-0301|CLNT: B5|"}));
        // B2's other bill of the day stays on B2, and so does its penalty row.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE CONTROLNO = ? AND (PARTY_CD = 'B2' OR ETAX_CLIENT = 'B2') "
                                            "AND BILLNO = 'PEN/B2-0301'"),
                             {lines[3].controlNo})
                     .toInt(),
                 4);
        const QStringList rows = c.ledger().filter(QStringLiteral("PENALTY_TB"));
        QCOMPARE(rows, (QStringList{"PENALTY_TB A1 25000.00 1000.05 1", "PENALTY_TB B2 700.00 40.00 1", "PENALTY_TB B5 5000.00 100.50 1",
                                    "PENALTY_TB U3 1000.00 100.50 1"}));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT OLD_CODE || '>' || NEW_CODE FROM {PENALTY_CODE_LOG}")).toString(), QStringLiteral("B2>B5"));
        QVERIFY(c.unbalanced().isEmpty());
    }

    // A bill taken off the code it was shown with since Show refuses the save,
    // naming who took it and when, and nothing moves. Posted again while the
    // save ran, its penalty row moved to the new client and its ledger lines
    // stayed on the old one ("1 bill moved: 0 ledger lines changed"): the
    // save now waits for the posting and reads the bills after it.
    void aBillTakenOffItsCodeSinceShowRefusesTheSave_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("who");
        QTest::newRow("posted again while the save runs") << "repost" << "posted again by OP2 on 10-01-2025 at 11:00:00";
        QTest::newRow("moved by another operator's review") << "review" << "moved to B5 by OP2 on 10-01-2025 at 12:00:00";
        QTest::newRow("the day's posting deleted") << "delete" << "the day's penalty posting changed by OP2 on 10-01-2025 at 12:00:00";
    }
    void aBillTakenOffItsCodeSinceShowRefusesTheSave()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, who);
        PenaltyCompany c;
        c.client("B5", "09", "HO", "SB5");
        c.client("B6", "09", "HO", "SB6");
        PostPenaltyFile(c.t.db(), c.request());
        db::Clock::setFixed(QDateTime(QDate(2025, 1, 10), QTime(12, 0)));
        const penalties::PenaltyScope scope{QStringLiteral("NSE"), 1, c.tradeDate};
        QList<penalties::ReviewLine> shown = penalties::ShowPenaltyLines(c.t.db(), scope, false);
        QCOMPARE(shown.at(1).billNo, QStringLiteral("PEN/B2-0301"));
        shown[1].code = QStringLiteral("B6");
        const auto save = [&] { penalties::SavePenaltyCodes(c.t.db(), scope, shown, QStringLiteral("op1")); };
        QString refused;
        if (meanwhile == QLatin1String("repost")) {
            refused = whileOp2Reposts(c, save);
        } else {
            auto other = c.t.openAnother();
            if (meanwhile == QLatin1String("review")) {
                QList<penalties::ReviewLine> theirs = penalties::ShowPenaltyLines(*other, scope, false);
                theirs[1].code = QStringLiteral("B5");
                penalties::SavePenaltyCodes(*other, scope, theirs, QStringLiteral("op2"));
            } else {
                PenaltyFileRequest r = c.request();
                r.user = QStringLiteral("op2");
                r.deleteOnly = true;
                PostPenaltyFile(*other, r);
            }
            const QStringList before = c.ledger();
            refused = refusalOf(save);
            QCOMPARE(c.ledger(), before);
        }
        QCOMPARE(refused, QStringLiteral("Bill PEN/B2-0301 is no longer on B2 (%1): show the lines again.").arg(who));
        QVERIFY(!c.t->exists(QStringLiteral("SELECT 1 FROM {PENALTY_CODE_LOG} WHERE USERID = 'OP1'")));
        QVERIFY(c.unbalanced().isEmpty());
        if (meanwhile == QLatin1String("delete"))
            return;
        // shown again, the bill moves whole, with its penalty row
        shown = penalties::ShowPenaltyLines(c.t.db(), scope, false);
        shown[1].code = QStringLiteral("B6");
        const penalties::ReviewOutcome out = penalties::SavePenaltyCodes(c.t.db(), scope, shown, QStringLiteral("op1"));
        QCOMPARE(out.message, QStringLiteral("Updated Successfully\n1 bill moved: 4 ledger lines changed."));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE PARTY_CD = 'B6' OR ETAX_CLIENT = 'B6'")).toInt(), 4);
        QCOMPARE(c.ledger().filter(QStringLiteral("PENALTY_TB B6")), QStringList{QStringLiteral("PENALTY_TB B6 5000.00 100.50 1")});
    }

    // The form as an operator drives it: the dates it proposes, a posting,
    // Show without any prefix, a corrected code saved.
    void formPostsShowsAndSaves()
    {
        PenaltyCompany c;
        db::Clock::setFixed(QDateTime(QDate(2025, 1, 3), QTime(10, 0)));
        Session session;
        session.con3 = c.t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("MCX")};
        session.exchange = QStringLiteral("NSE");
        session.LoginUser = QStringLiteral("OP1");
        ScopedRecorder rec;
        penalties::ShortPenal form(session);
        ui::FormKit *kit = form.kit();
        QCOMPARE(kit->text(QStringLiteral("Text1")), QStringLiteral("03-01-2025"));
        QCOMPARE(kit->text(QStringLiteral("Text3")), QStringLiteral("06-01-2025"));
        QCOMPARE(kit->text(QStringLiteral("Text4")), QStringLiteral("13-01-2025"));
        QVERIFY(kit->checked(QStringLiteral("Check1")));
        QVERIFY(!kit->checked(QStringLiteral("Check3")));
        kit->setDate(QStringLiteral("Text3"), c.postingDate);
        kit->setText(QStringLiteral("Text2"), PenaltyCompany::fixture());
        // A provisional penalty of the trade date, which the posting takes back
        // on the provisional posting date (Text4).
        for (const auto &[party, debit, credit] : {std::tuple{"U3", "100", "0"}, {"SHORTPEN", "0", "100"}})
            c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (WDATE, VALUE_DATE, PARTY_CD, NARR, DEBIT, CREDIT, SCRIPCD, BILLNO, EXCHANGE) "
                                     "VALUES (?, ?, ?, 'Provisional penalty', ?, ?, 'CURPNL', 'CURPNL/U3-0301', 'NSE')"),
                      {QDate(2025, 1, 13), c.tradeDate, QString::fromLatin1(party), penaltytest::dec(debit).toString(),
                       penaltytest::dec(credit).toString()});
        // With the provisional posting date cleared the file was posted with
        // no reversal, leaving the client charged twice: now it is refused.
        kit->setText(QStringLiteral("Text4"), QString());
        QVERIFY(!kit->guarded([&] { form.postPenalties(); }));
        QCOMPARE(rec.last(), QStringLiteral("Prov Posting Date is Missing"));
        QVERIFY(!c.t->exists(QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE SCRIPCD <> 'CURPNL'")));
        kit->setDate(QStringLiteral("Text4"), QDate(2025, 1, 13));
        QVERIFY(kit->guarded([&] { form.postPenalties(); }));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE SCRIPCD = 'CURPNL' AND NARR LIKE 'Rev-%' "
                                            "AND WDATE = ?"),
                             {QDate(2025, 1, 13)})
                     .toInt(),
                 2);
        QVERIFY(!c.t->exists(QStringLiteral("SELECT PARTY_CD FROM {PARTYTRN} WHERE SCRIPCD = 'CURPNL' GROUP BY PARTY_CD "
                                            "HAVING SUM(DEBIT) - SUM(CREDIT) <> 0")));
        QVERIFY(rec.last().startsWith(QStringLiteral("SuccessFully Posted Penalty On ShortFall Margin\n3 records posted: 14 ledger lines with GST.")));
        QVERIFY(kit->guarded([&] { form.showPenalties(); }));
        ui::Grid *g = form.grid();
        QCOMPARE(g->rows(), 15);
        QCOMPARE(g->cellText(1, 1), QStringLiteral("A1"));
        QCOMPARE(g->cellText(1, 4), QStringLiteral("1000.05"));
        if (qEnvironmentVariableIsSet("KOVRA_GRAB"))
            form.grab().save(QStringLiteral("/tmp/i56b_shortpenal.png"));
        QVERIFY(kit->guarded([&] { form.saveReview(); }));
        QCOMPARE(rec.last(), QStringLiteral("No client code was changed: nothing to update."));
        c.client("A4", "27", "HO", "SA4");
        g->cells()->setData(g->cells()->index(0, 0), QStringLiteral("A4"), Qt::EditRole);
        QVERIFY(kit->guarded([&] { form.saveReview(); }));
        QCOMPARE(rec.texts().at(rec.texts().size() - 1), QStringLiteral("Updated Successfully\n1 bill moved: 5 ledger lines changed."));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE PARTY_CD = 'A1' OR ETAX_CLIENT = 'A1'")).toInt(), 0);
        // a bill another operator took away since Show is named by the grid's
        // bill number (the refusal named none)
        PenaltyFileRequest gone = c.request();
        gone.user = QStringLiteral("op2");
        gone.deleteOnly = true;
        PostPenaltyFile(*c.t.openAnother(), gone);
        g->cells()->setData(g->cells()->index(0, 0), QStringLiteral("A1"), Qt::EditRole);
        QVERIFY(!kit->guarded([&] { form.saveReview(); }));
        QCOMPARE(rec.last(), QStringLiteral("Bill PEN/A4-0301 is no longer on A4 (the day's penalty posting changed by OP2 on 03-01-2025 "
                                            "at 10:00:00): show the lines again."));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }
};

KOVRA_TEST(PenaltyReviewTest)
#include "PenaltyReviewTest.moc"
