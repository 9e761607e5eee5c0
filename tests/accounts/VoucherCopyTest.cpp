/*
 * Checks two ways of copying stored vouchers: a whole voucher to a new date, and ticked journal
 * lines to their copy accounts on the same day. Both go in two steps: a plan is made from what was
 * typed or ticked, and an apply step writes from that plan, refusing when another copy came in
 * between. Most tests call these steps directly with a database and a context; one drives them
 * through the forms, with a session for the same company. Each test builds its own CopyCompany,
 * which also fixes the clock while it lives, so no vouchers carry over from one test to the next.
 */
#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/VoucherCopy.h"
#include "accounts/forms/VouCopy.h"
#include "accounts/forms/Vou_Entry.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace {

// The session repeats the values of the fixture's context, so the form opened from it and the
// direct calls with ctx work on the same company, year and user names. A value changed in one has
// to be changed in the other.
struct CopyCompany : AccountsCompany {
    Session s;
    CopyCompany()
    {
        // The forms take their database from the session, which gets a connection opened besides
        // the fixture's own.
        s.con3 = t.openAnother();
        s.LoginUser = QStringLiteral("RAVI");
        s.MachineIp = ctx.machineIp;
        s.CompanyName = ctx.companyName;
        s.CompPrefix = ctx.compPrefix;
        s.FinYrFrom = ctx.finYrFrom;
        s.FinYrTo = ctx.finYrTo;
        s.user = t.owner();
        s.SchemaUser = t.owner();
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
        // Has to match the exchange that posted() forces on its vouchers, because the menu test
        // looks for those vouchers through this session.
        s.exchange = QStringLiteral("MCX");
        // PC001 is the copy account of C001: the code with a P in front. C002 is given none on
        // purpose of the menu test, which expects PC002 to be shown as invalid; adding that
        // account here would break it.
        account(QStringLiteral("PC001"), QStringLiteral("Asha Traders Copy"), QStringLiteral("Sundry Debtors/Creditors"));
        // The refusals for an overtaken copy quote this moment as "10-06-2024 at 11:30:00", so the
        // expected texts depend on it.
        db::Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(11, 30)));
    }
    // The clock is set through a static call and not through this object, so without the reset the
    // fixed time would outlive the company and reach later tests.
    ~CopyCompany() { db::Clock::setFixed(QDateTime()); }

    // An MCX voucher, posted at once; returns its number.
    QString posted(const VoucherHead &head, const QList<VoucherLine> &lines)
    {
        // The head comes in as a const reference, so the exchange is changed on a copy and the
        // caller's head keeps its own.
        VoucherHead h = head;
        h.exchange = QStringLiteral("MCX");
        return saveNewVoucher(db(), ctx, h, lines).postedNo;
    }
    // Gives a query's result as one text, cells joined by "|" and rows by a line break, so that
    // two states compare with a single QCOMPARE. The sort is on columns 1, 2 and 3, so at least
    // three columns must be asked for. A NULL comes out as an empty cell.
    QString rows(const QString &table, const QString &columns, const QString &where, const QVariantList &binds = {})
    {
        QStringList out;
        for (auto q = t->query(QStringLiteral("SELECT %1 FROM {%2} WHERE %3 ORDER BY 1, 2, 3").arg(columns, table, where), binds);
             q.next();) {
            QStringList cells;
            // The number of cells is taken from the commas in the column list: "BILLTYPE,
            // BILLDATE, LASTNO" has two, giving three cells.
            for (int i = 0; i < columns.count(QLatin1Char(',')) + 1; ++i)
                cells << q.value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out.join(QLatin1Char('\n'));
    }
    // What a failed copy must leave as it found.
    QString state()
    {
        // Rows are told apart by their keys, so an added, removed or rewritten row shows even
        // where its number is the same. FLAG is included because a journal copy marks the source
        // line there, and the counters because a failed copy must not use up a number. The "1 = 1"
        // is there because rows() always writes a WHERE.
        return rows(QStringLiteral("VOUFILE"), QStringLiteral("VOUFILE_ID, VOUNO, CONTROLNO, COALESCE(FLAG, '-')"), QStringLiteral("1 = 1"))
               + QLatin1Char('#') + rows(QStringLiteral("PARTYTRN"), QStringLiteral("PARTYTRN_ID, BILLNO, CONTROLNO"), QStringLiteral("1 = 1"))
               + QLatin1Char('#') + rows(QStringLiteral("BILLNOFILE"), QStringLiteral("BILLTYPE, BILLDATE, LASTNO"), QStringLiteral("1 = 1"));
    }
};

// The old date is the day on which journal() saves when it is given none, as the number JV1-0504
// shows: type, count of the day, then day and month. A voucher saved on another date is not found
// through this request.
CopyRequest request(const QString &vouNo, const QString &newDate = QStringLiteral("03-05-2024"))
{
    return {QStringLiteral("05-04-2024"), vouNo, newDate};
}

} // namespace

class VoucherCopyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A whole voucher copied: every row under one new control number; a
    // numbered copy takes its number from the new date's counter and ledger
    // rows valued on the new date, exchange and segment kept; a copy on an
    // exchange that holds vouchers for release waits "UnPosted" without ledger rows.
    void copiesTheWholeVoucher_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("ledgerRows");
        // The number is JV2 because the test first posts another journal on 3 May, which takes
        // JV1-0305. Four voucher lines give four ledger rows.
        QTest::newRow("posted at once") << false << QStringLiteral("JV2-0305") << 4;
        QTest::newRow("held for release") << true << QStringLiteral("UnPosted") << 0;
    }
    void copiesTheWholeVoucher()
    {
        QFETCH(bool, held);
        QFETCH(QString, number);
        QFETCH(int, ledgerRows);
        CopyCompany c;
        // Four lines over four different accounts that balance: 100 + 250.50 on the debit side,
        // 300 + 50.50 on the credit side, 350.50 each.
        const QString source = c.posted(journal(), {line(QStringLiteral("C001"), QStringLiteral("100"), QStringLiteral("0")),
                                                    line(QStringLiteral("C002"), QStringLiteral("250.50"), QStringLiteral("0")),
                                                    line(QStringLiteral("RENT01"), QStringLiteral("0"), QStringLiteral("300")),
                                                    line(QStringLiteral("ABC01"), QStringLiteral("0"), QStringLiteral("50.50"))});
        QCOMPARE(source, QStringLiteral("JV1-0504"));
        // the new date's counter already stands at 1
        c.posted(journal(QStringLiteral("03-05-2024")), {line(QStringLiteral("C001"), QStringLiteral("1"), QStringLiteral("0")),
                                                          line(QStringLiteral("RENT01"), QStringLiteral("0"), QStringLiteral("1"))});
        // Fills columns that the test's own lines do not set, so the comparison of source and copy
        // further down has values to find there. The release date, 6 April, differs from the
        // voucher date and so cannot be mistaken for it.
        c.db().exec(QStringLiteral("UPDATE {VOUFILE} SET RELDATE = ?, ACNO = '5010001', BILLNO = 'B1', UNREAL = 'Y', "
                                   "ADVANCE = 'Y' WHERE VOUNO = ?"),
                    {QDateTime(QDate(2024, 4, 6), QTime(0, 0)), source});
        // Switched on after both vouchers are posted: the source keeps its number and ledger rows,
        // and the hold meets the copy alone.
        if (held)
            c.db().exec(QStringLiteral("UPDATE {CUPARA} SET VOUCHERFLAG = 'Y' WHERE EXCHANGE = 'MCX'"));
        // Limited to 5 April, because the counter of 3 May is expected to move from 1 to 2 when
        // the copy is posted at once.
        const QString countersBefore = c.rows(QStringLiteral("BILLNOFILE"), QStringLiteral("BILLTYPE, BILLDATE, LASTNO"),
                                              QStringLiteral("BILLDATE = ?"), {QDate(2024, 4, 5)});

        // The flag is already set when the plan is made, so plan and apply see the same setting.
        const CopyPlan plan = planCopy(c.db(), c.ctx, request(source));
        QCOMPARE(plan.voucherRows, 4);
        const CopyResult r = applyCopy(c.db(), c.ctx, plan);
        QCOMPARE(r.voucherNo, number);
        QCOMPARE(r.voucherRows, 4);
        QCOMPARE(r.ledgerRows, ledgerRows);
        QCOMPARE(copyDone(r), QStringLiteral("Voucher Copied Successfully\nVoucher %1 (control number %2): 4 voucher rows, %3 "
                                             "ledger rows.")
                                  .arg(number)
                                  .arg(r.controlNo)
                                  .arg(ledgerRows));
        // the bill number and the unrealised and advance marks too: the copy keeps every column of the source line
        // but its date, number and control number
        const QString cols = QStringLiteral("CLIENTCODE, EXCHANGE, VOUTYPE, DEBIT, CREDIT, ACNO, BILLNO, UNREAL, ADVANCE, RELDATE, "
                                            "USERID, COALESCE(FLAG, '-')");
        // The copy is looked up by its new control number, date and number together, so a row that
        // missed one of them would be absent from the left side. Both sides sort by client code
        // first, and the four codes differ, so the rows line up.
        QCOMPARE(c.rows(QStringLiteral("VOUFILE"), cols, QStringLiteral("CONTROLNO = ? AND VOUDATE = ? AND VOUNO = ?"),
                        {r.controlNo, QDate(2024, 5, 3), number})
                     .replace(QLatin1String("RAVI"), QString()),
                 c.rows(QStringLiteral("VOUFILE"), cols, QStringLiteral("VOUNO = ?"), {source}).replace(QLatin1String("RAVI"), QString()));
        // In the held case the number is "UnPosted" and the expected count is 0, so the same query
        // also shows that no ledger row was written under it.
        QCOMPARE(c.count(QStringLiteral("PARTYTRN"), QStringLiteral("CONTROLNO = ? AND BILLNO = ? AND SBILLNO = ? AND WDATE = ? "
                                                                    "AND VALUE_DATE = ? AND EXCHANGE = 'MCX' AND SEGMENT = 'MCX-SX'"),
                         {r.controlNo, number, number, QDate(2024, 5, 3), QDate(2024, 5, 3)}),
                 ledgerRows);
        c.requireLedgerBalanced();
        // the old date's counter is untouched
        QCOMPARE(c.rows(QStringLiteral("BILLNOFILE"), QStringLiteral("BILLTYPE, BILLDATE, LASTNO"), QStringLiteral("BILLDATE = ?"),
                        {QDate(2024, 4, 5)}),
                 countersBefore);
    }

    // Every row but the last two lookups' neighbours spoils a single field of the request; the
    // expected text is that of the check which the bad field should meet.
    void refusesBeforeWriting_data()
    {
        QTest::addColumn<QString>("oldDate");
        QTest::addColumn<QString>("vouNo");
        QTest::addColumn<QString>("newDate");
        QTest::addColumn<QString>("refusal");
        const QString d = QStringLiteral("05-04-2024"), n = QStringLiteral("JV1-0504");
        QTest::newRow("no date") << QString() << n << d << "Existing Voucher Date is Missing";
        QTest::newRow("no number") << d << QString() << d << "Voucher No is Missing";
        QTest::newRow("no new date") << d << n << QString() << "New Voucher Date is Missing";
        // The text has the right shape but 31 February is no calendar day, so it is told apart
        // from a missing date.
        QTest::newRow("no date at all") << QStringLiteral("31-02-2024") << n << d << "Invalid Date";
        // The number exists, but on 5 April: number and date must belong to the same voucher.
        QTest::newRow("number of another date") << QStringLiteral("06-04-2024") << n << d << "Voucher No does not Exist";
        QTest::newRow("unknown number") << d << QStringLiteral("JV9-0504") << d << "Voucher No does not Exist";
        QTest::newRow("past the year") << d << n << QStringLiteral("01-04-2025") << "Voucher Date should be in Financial Year!";
    }
    void refusesBeforeWriting()
    {
        QFETCH(QString, oldDate);
        QFETCH(QString, vouNo);
        QFETCH(QString, newDate);
        QFETCH(QString, refusal);
        CopyCompany c;
        c.posted(journal(), {line(QStringLiteral("C001"), QStringLiteral("100"), QStringLiteral("0")),
                             line(QStringLiteral("RENT01"), QStringLiteral("0"), QStringLiteral("100"))});
        // Only the plan is called, so the refusal is shown to come before the apply step, while
        // nothing has been written.
        QCOMPARE(refusalOf([&] { planCopy(c.db(), c.ctx, {oldDate, vouNo, newDate}); }), refusal);
    }

    // A copy whose question another operator's copy overtook is refused,
    // naming them and when, and copies nothing (two operators answering Yes
    // copied the voucher twice; a journal line copied meanwhile named nobody).
    void aCopyOvertakenSinceItsQuestionNamesWhoCopied_data()
    {
        QTest::addColumn<bool>("journalCopy");
        QTest::addColumn<QString>("told");
        QTest::newRow("a voucher") << false
                                   << "MCX 03-05-2024 was given voucher copies by MEERA on 10-06-2024 at 11:30:00 since the question: nothing "
                                      "was posted. Look at the day's copies first; copy it again only if it is still wanted.";
        // The two kinds of copy name different days: a whole voucher the date it was copied to, 3
        // May, a journal line the day it was listed for, 5 April, since its copy stays on that
        // day.
        QTest::newRow("a journal line") << true
                                        << "The line of C001 in JV1-0504 was copied or changed meanwhile (MCX 05-04-2024 was last given "
                                           "voucher copies by MEERA on 10-06-2024 at 11:30:00): press \"Show\" again.";
    }
    void aCopyOvertakenSinceItsQuestionNamesWhoCopied()
    {
        QFETCH(bool, journalCopy);
        QFETCH(QString, told);
        CopyCompany c;
        const QString source = c.posted(journal(), {line(QStringLiteral("C001"), QStringLiteral("100"), QStringLiteral("0")),
                                                    line(QStringLiteral("RENT01"), QStringLiteral("0"), QStringLiteral("100"))});
        // The second operator differs in the login name alone; both act on one connection, one
        // after the other, so the overlap comes from the order of calls and needs no threads.
        VoucherContext theirs = c.ctx;
        theirs.loginUser = QStringLiteral("MEERA");
        // Makes the plan at once and hands back a function that applies it later. That gap stands
        // for the time a question is open. Plan and context are captured by value because they are
        // locals of this call and must still exist when the function runs.
        const auto copy = [&](const VoucherContext &ctx) -> std::function<void()> {
            if (!journalCopy) {
                const CopyPlan p = planCopy(c.db(), ctx, request(source));
                return [&c, ctx, p] { applyCopy(c.db(), ctx, p); };
            }
            const QString day = QStringLiteral("05-04-2024");
            const JournalCopyPlan p = planJournalCopy(c.db(), ctx, day, {journalLinesToCopy(c.db(), ctx, day).first()});
            return [&c, ctx, p] { applyJournalCopy(c.db(), ctx, p); };
        };
        // The order is the test: my plan is made first, then theirs is made and applied in one go,
        // and mine is applied last against data that has moved on.
        const auto mine = copy(c.ctx);
        copy(theirs)();
        const QString copied = c.state();
        QCOMPARE(refusalOf(mine), told);
        QCOMPARE(c.state(), copied);
    }

    // A failure at any statement of either copy leaves the vouchers, the
    // ledger and the counters as they were.
    void failureLeavesNothing()
    {
        CopyCompany c;
        const QString source = c.posted(journal(), {line(QStringLiteral("C001"), QStringLiteral("100"), QStringLiteral("0")),
                                                    line(QStringLiteral("RENT01"), QStringLiteral("0"), QStringLiteral("100"))});
        // Both plans are made before any failure is armed, so the counted statements are those of
        // the apply step. They stay usable through the whole loop because a failed copy leaves
        // nothing changed, and the voucher copy goes to 3 May while the journal plan is for 5
        // April.
        const CopyPlan plan = planCopy(c.db(), c.ctx, request(source));
        const QList<JournalLine> listed = journalLinesToCopy(c.db(), c.ctx, QStringLiteral("05-04-2024"));
        const JournalCopyPlan jplan = planJournalCopy(c.db(), c.ctx, QStringLiteral("05-04-2024"), {listed.first()});
        for (const bool journalCopy : {false, true}) {
            const QString before = c.state();
            // Fails statement 1, then 2, and so on. Once n is beyond the last statement of the
            // copy nothing fails, the copy goes through and the loop ends.
            for (int n = 1;; ++n) {
                c.db().failStatement(n);
                bool done = true;
                try {
                    // The casts give both branches the type void, since the results themselves are
                    // not needed.
                    journalCopy ? void(applyJournalCopy(c.db(), c.ctx, jplan)) : void(applyCopy(c.db(), c.ctx, plan));
                } catch (const std::exception &) {
                    done = false;
                }
                // Disarmed before state() runs, as its own queries could otherwise meet the
                // failure.
                c.db().failStatement(0);
                if (done)
                    break;
                QCOMPARE(c.state(), before);
                // Stops a copy that never succeeds from looping without end.
                QVERIFY(n < 40);
            }
            // The last round must have written something; without this, a copy that did nothing
            // would pass every comparison above.
            QVERIFY(c.state() != before);
        }
    }

    // Opened from the entry's menu item "Copy Voucher": the question first,
    // No writes nothing; then the journal lines of the day, a tick fills the
    // copy account, only the ticked line is copied and marked.
    void fromTheEntryMenu()
    {
        CopyCompany c;
        const QString first = c.posted(journal(), {line(QStringLiteral("C001"), QStringLiteral("100"), QStringLiteral("0")),
                                                   line(QStringLiteral("RENT01"), QStringLiteral("0"), QStringLiteral("100"))});
        c.posted(journal(), {line(QStringLiteral("C002"), QStringLiteral("40"), QStringLiteral("0")),
                             line(QStringLiteral("C001"), QStringLiteral("0"), QStringLiteral("40"))});
        ScopedRecorder rec;
        int opened = 0;
        // The runner answers for modal dialogs while it is in scope, so the whole dialogue with
        // the form happens inside this function, during the menu action below. Its return value is
        // the dialog's result; a dialog of another kind is rejected.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            auto *f = qobject_cast<VouCopy *>(&d);
            if (!f)
                return int(QDialog::Rejected);
            ++opened;
            auto &k = f->kit();
            auto click = [&](const char *name) { f->findChild<QPushButton *>(QString::fromLatin1(name))->click(); };
            k.setText(QStringLiteral("Text1"), QStringLiteral("05-04-2024"));
            k.setText(QStringLiteral("Text2"), first);
            k.setText(QStringLiteral("Text4"), QStringLiteral("03-05-2024"));
            // One answer is queued, a No, and the first click uses it up. The second click finds
            // no queued answer and the copy goes ahead.
            rec.answers = {false};
            click("Command1");
            // QCOMPARE leaves its function by a plain return, which does not compile in a lambda
            // that returns int, hence the small void lambdas. A failed check therefore leaves just
            // its own block, and the steps after it still run.
            [&] {
                QCOMPARE(rec.texts(), QStringList{copyQuestion()});
                QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("VOUDATE = ?"), {QDate(2024, 5, 3)}), 0);
            }();
            click("Command1");
            [&] { QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("VOUNO = 'JV1-0305'")), 2); }();

            k.setText(QStringLiteral("Text3"), QStringLiteral("05-04-2024"));
            click("Command3");
            ui::Grid *g = f->grid();
            [&] {
                // One heading row and the four lines of the two vouchers of 5 April. The copy just
                // made is dated 3 May and is not listed.
                QCOMPARE(g->rows(), 5);
                QCOMPARE(g->cellText(0, 13), QStringLiteral("Copy Name"));
                QCOMPARE(g->cellText(1, 2), QStringLiteral("C001"));
                QCOMPARE(g->cellText(1, 6), QStringLiteral("100.00"));
            }();
            // nothing ticked: refused, nothing said to be copied
            rec.clear();
            click("Command4");
            [&] { QCOMPARE(rec.last(), QStringLiteral("No line is ticked: tick the lines to copy in \"Select\".")); }();
            // a client without a copy account
            int c002 = 0;
            for (int r = 1; r < g->rows(); ++r)
                if (g->cellText(r, 2) == QLatin1String("C002"))
                    c002 = r;
            auto tick = [&](int row, bool on) {
                auto *m = g->model();
                // The grid counts its heading as row 0 and the model does not, so grid row 1 is
                // model row 0. Setting the check state stands for the user's click, and the form
                // fills columns 12 and 13 in answer to it.
                m->setData(m->index(row - 1, 10), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            };
            tick(c002, true);
            [&] {
                QCOMPARE(g->cellText(c002, 12), QStringLiteral("PC002"));
                QCOMPARE(g->cellText(c002, 13), QStringLiteral("Invalid Client Code"));
            }();
            click("Command4");
            [&] { QCOMPARE(rec.last(), QStringLiteral("Cose is missing in ClientMaster")); }();
            // Unticking must empty the name again, and the line has to be out of the selection
            // before the next copy, which it would stop once more.
            tick(c002, false);
            [&] { QCOMPARE(g->cellText(c002, 13), QString()); }();
            tick(1, true);
            [&] { QCOMPARE(g->cellText(1, 13), QStringLiteral("Asha Traders Copy")); }();
            rec.clear();
            click("Command4");
            [&] {
                QCOMPARE(rec.last(), QStringLiteral("Voucher Copied Successfully\n1 journal lines copied to their copy accounts."));
                // re-listed: the copied line is gone, C001's other line stays
                QCOMPARE(g->rows(), 4);
                QVERIFY(rec.shownInsideTransaction().isEmpty());
            }();
            return int(QDialog::Accepted);
        });
        Vou_Entry entry(c.s);
        // The entry lives on the stack, so Qt must not delete it when it closes.
        entry.setAttribute(Qt::WA_DeleteOnClose, false);
        entry.findChild<QAction *>(QStringLiteral("m_copyvou"))->trigger();
        // The checks above run only if the form opens; without this count the test would pass when
        // the menu item did nothing.
        QCOMPARE(opened, 1);
        // The copied line keeps the number and amount of its source and differs in the account.
        // The last count is 1 because C001's other line, of 40, was not ticked and stays unmarked.
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("CLIENTCODE = 'PC001' AND FLAG = 'Y' AND VOUNO = ? AND DEBIT = 100"),
                         {first}),
                 1);
        QCOMPARE(c.count(QStringLiteral("PARTYTRN"), QStringLiteral("PARTY_CD = 'PC001' AND BILLNO = ? AND DEBIT = 100"), {first}), 1);
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("CLIENTCODE = 'C001' AND FLAG = 'Y'")), 1);
    }
};

KOVRA_TEST(VoucherCopyTest)

#include "VoucherCopyTest.moc"
