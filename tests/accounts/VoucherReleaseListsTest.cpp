/*
 * Drives voucher release against a test company, once through the two list forms and once through
 * the plan and apply functions behind them. The fixture writes waiting voucher lines straight into
 * VOUFILE, a form or a plan picks some of them, and applying the plan gives each voucher its
 * number and writes ledger and log rows. Helper queries then read the tables back as text for
 * comparison. Planning and applying are separate steps, so several tests let something happen in
 * between and check the refusal. The last test does this with operators racing one another.
 */
#include "AccountsFixture.h"
#include "SameDayRace.h"
#include "TestMain.h"

#include "accounts/VoucherReleaseRun.h"
#include "accounts/forms/Vou_RelForms.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTextStream>

#include <memory>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace voucherreleaseliststest {

// Voucher numbers drawn on this day end in its day and month, as in BPV1-0504, and the date box
// shows it as 05-04-2024. Changing it means changing the expected texts too.
const QDate kDay(2024, 4, 5);

// A null pointer gives an empty QVariant, which is not the same as the text "0". Payment and
// receipt lines leave their unused side null, while journal lines pass "0".
QVariant amount(const char *text)
{
    return text ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text))) : QVariant();
}

// Sets up the session a form needs, with the user, machine and exchanges that the release messages
// and the log show. Its helpers write voucher lines and read tables back in a settled order, so
// that tests can compare plain text.
struct ReleaseCompany : AccountsCompany {
    Session s;
    // Holds the time still for the life of the company, so messages such as "by RAVI on 05-04-2024
    // at 16:30:05" can be compared whole.
    db::ScopedClock clock{QDateTime(kDay, QTime(16, 30, 5))};
    ReleaseCompany()
    {
        // The session is given a further connection from openAnother rather than sharing the one
        // the helper queries below run on.
        s.con3 = t.openAnother();
        s.LoginUser = QStringLiteral("RAVI");
        s.MachineIp = QStringLiteral("10.0.0.7");
        s.CompanyName = ctx.companyName;
        s.CompPrefix = ctx.compPrefix;
        s.FinYrFrom = ctx.finYrFrom;
        s.FinYrTo = ctx.finYrTo;
        s.user = t.owner();
        s.SchemaUser = t.owner();
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
        s.exchange = QStringLiteral("NSE");
    }

    // A voucher line as voucher entry saves it: "UnPosted" unless given a number.
    void line(qint64 controlNo, const char *type, const char *client, const char *debit, const char *credit,
              const char *bankCash = nullptr, const QDate &day = kDay, const char *exchange = "NSE",
              const char *status = nullptr, const char *vouno = "UnPosted")
    {
        // The entering user is MEERA while the session logs in as RAVI, so the two can be told
        // apart. The narration carries the control number, which lets ledger checks trace a row
        // back: control number 11 gives "line of 11".
        t->exec(QStringLiteral("INSERT INTO {VOUFILE} (EXCHANGE, VOUTYPE, VOUDATE, VOUNO, CONTROLNO, CLIENTCODE, NARR, DEBIT, "
                               "CREDIT, BRANCHCODE, BANKCASHCD, USERID, STATUS, BRANCHID) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'HO', ?, 'MEERA', ?, 'HO')"),
                {QString::fromLatin1(exchange), QString::fromLatin1(type), day, QString::fromLatin1(vouno), controlNo,
                 QString::fromLatin1(client), QStringLiteral("line of %1").arg(controlNo), amount(debit), amount(credit),
                 QString::fromLatin1(bankCash), QString::fromLatin1(status)});
    }

    // The voucher numbers of a control number's lines, in row order.
    QStringList numbers(qint64 controlNo)
    {
        // One entry comes back per line, not per voucher, so comparing the list also checks how
        // many lines the voucher has and that they share one number.
        QStringList out;
        for (auto q = t->query(QStringLiteral("SELECT VOUNO FROM {VOUFILE} WHERE CONTROLNO = ? ORDER BY VOUFILE_ID"), {controlNo});
             q.next();)
            out << q.text(0);
        return out;
    }

    // What a release may change, as text.
    QString tables()
    {
        // A snapshot to compare before and after a failed release. VOUFILE, BILLNOFILE and DAYLOCK
        // go in by content, so a lost number or a changed run count shows; the ledger, the log and
        // the release set go in by row count.
        QStringList out;
        for (const char *sql : {"SELECT VOUFILE_ID, VOUNO, RELDATE FROM {VOUFILE} ORDER BY VOUFILE_ID",
                                "SELECT COUNT(*) FROM {PARTYTRN}", "SELECT COUNT(*) FROM {VOUFILE_LOG}",
                                "SELECT BILLDATE, BILLTYPE, LASTNO FROM {BILLNOFILE} ORDER BY BILLDATE, BILLTYPE",
                                "SELECT RUN, EXCHANGE, TDATE, RUNS FROM {DAYLOCK} ORDER BY RUN, EXCHANGE, TDATE",
                                "SELECT COUNT(*) FROM {VOU_RELEASE_SET}"})
            for (auto q = t->query(QString::fromLatin1(sql)); q.next();) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.text(i);
                out << cells.join(QLatin1Char('|'));
            }
        return out.join(QLatin1Char('\n'));
    }

    // The release log: every log row, sorted.
    QString releaseLog()
    {
        // Sorting by content keeps the text independent of the order in which rows were written.
        // The first arg call fills the nine places %1 to %9 and the second fills %10 to %13.
        // Amounts are padded to two decimals so that the golden file stays stable.
        QStringList out;
        for (auto q = t->query(QStringLiteral("SELECT BILLNO, WDATE, EXCHANGE, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, USERID, "
                                              "STATUS, CHNGDATE, CHNGTIME, MACHINEIP FROM {VOUFILE_LOG} "
                                              "ORDER BY BILLNO, PARTY_CD, DEBIT, CREDIT"));
             q.next();)
            out << QStringLiteral("%1 %2 %3 %4 \"%5\" %6 %7 %8 %9 %10 %11 %12 %13")
                       .arg(q.text(0), q.date(1).toString(Qt::ISODate), q.text(2), q.text(3), q.text(4),
                            q.decimal(5).toFixed(2), q.decimal(6).toFixed(2), q.text(7), q.text(8))
                       .arg(q.text(9), q.date(10).toString(Qt::ISODate), q.text(11), q.text(12));
        return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }

    // The ledger rows of a voucher number: account debit credit narration, sorted.
    QStringList ledger(const QString &billNo)
    {
        // The sort is by text, not by amount: "HDFC01 0 1000 Asha Traders" comes before "HDFC01 0
        // 500 Ravi Exports" because 1 sorts before 5. Expected lists must be written in that
        // order.
        QStringList out;
        for (auto q = t->query(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT, NARR FROM {PARTYTRN} WHERE BILLNO = ?"), {billNo}); q.next();)
            out << QStringLiteral("%1 %2 %3 %4").arg(q.text(0), q.decimal(1).toString(), q.decimal(2).toString(), q.text(3));
        out.sort();
        return out;
    }
};

// Ends the whole run with qFatal when the control is not found, because QVERIFY returns without a
// value and cannot be used in a function that must return a pointer.
template <class W>
W *child(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Setting the index from code does not emit activated, which Qt keeps for a choice made by the
// user, so the signal is emitted by hand. A text the box does not hold fails the test, but
// QVERIFY2 leaves just this helper and the caller carries on.
void choose(QWidget &form, const char *combo, const QString &text)
{
    auto *c = child<QComboBox>(form, combo);
    const int i = c->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    c->setCurrentIndex(i);
    Q_EMIT c->activated(i);
}

// The form the menu item names, as the main window makes it.
template <class F>
std::unique_ptr<F> open(Session &s, const char *menuName)
{
    // The form is made by the factory registered under the menu name, so a wrong registration
    // fails here too. Delete-on-close is switched off because the returned unique_ptr owns the
    // form; with both, closing it would delete it twice.
    QWidget *w = ui::formFor(QString::fromLatin1(menuName))(s, nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *f = qobject_cast<F *>(w);
    if (!f)
        qFatal("%s opens no release list", menuName);
    f->show();
    return std::unique_ptr<F>(f);
}

// Reads from row 1, since row 0 holds the headings, and skips empty cells, so blank rows at the
// foot of the grid do not count.
QStringList column(ui::Grid *g, int col)
{
    QStringList out;
    for (int r = 1; r < g->rows(); ++r)
        if (!g->cellText(r, col).isEmpty())
            out << g->cellText(r, col);
    return out;
}

// An operator releasing the day's payment vouchers once started: the
// list's plan read and released at once, as OP<number>; prints "posted" or
// "refused <what the operator was told>".
int releaseOperator(const QStringList &args)
{
    // Runs as one contender of the race. Its connection is opened before the barrier, so the time
    // that takes does not spread the operators apart. Argument 2 goes to the barrier and argument
    // 3 is the operator's number. A refusal is a normal outcome and exits with 0; any other
    // exception exits with 1, and a failed wait with 3.
    auto db = TestDb::openFromArgs(args);
    if (!StartBarrier::wait(args.value(2)))
        return 3;
    QTextStream out(stdout);
    const QString user = QStringLiteral("OP") + args.value(3);
    try {
        // The plan is read first and applied straight after, which leaves a short gap where
        // another operator may commit. That gap is what the race is meant to hit.
        applyVoucherRelease(*db, planDayRelease(*db, "NSE", "05-04-2024", "BPV", user, "10.0.0.7", "Kov"));
        out << "posted\n";
    } catch (const Refusal &r) {
        out << "refused " << r.text() << '\n';
    } catch (const std::exception &e) {
        out << "error " << e.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace voucherreleaseliststest

// The name given here is the one the race test hands to raceOperators, so the two must stay the
// same.
KOVRA_CHILD(releaseOperator, voucherreleaseliststest::releaseOperator)
using namespace voucherreleaseliststest;

// Tests build a ReleaseCompany of their own, so numbers start at 1 unless the test fills the day's
// counter itself.
class VoucherReleaseListsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The ticked list: each ticked line releases its whole voucher under its
    // own number and exchange; nothing ticked is refused, not "released".
    void newReleaseReleasesTheTickedVouchers()
    {
        // Control numbers 11 to 14 wait on NSE today and make seven lines. The other four each
        // fail one condition of the list: 15 is cancelled, 16 has a number, 17 is on MCX and 18 is
        // dated the day before.
        ReleaseCompany c;
        c.line(11, "BPV", "C001", "1000", nullptr, "HDFC01");
        c.line(11, "BPV", "C002", "500", nullptr, "HDFC01");
        c.line(12, "BRV", "C001", nullptr, "400", "HDFC01");
        c.line(13, "JV", "C001", "700", "0");
        c.line(13, "JV", "C002", "0", "700");
        c.line(14, "JV", "ABC01", "50", "0");
        c.line(14, "JV", "XYZ02", "0", "50");
        c.line(15, "BPV", "C001", "90", nullptr, "HDFC01", kDay, "NSE", "Cancel");
        c.line(16, "BPV", "C001", "80", nullptr, "HDFC01", kDay, "NSE", nullptr, "BPV9-0504");
        c.line(17, "BPV", "C001", "70", nullptr, "HDFC01", kDay, "MCX");
        c.line(18, "BRV", "C002", nullptr, "60", "HDFC01", kDay.addDays(-1));
        // Collects the messages the form shows, the question before a release included. The
        // release goes on after that question, so no one has to answer it.
        ScopedRecorder rec;
        auto f = open<VouRelNew>(c.s, "VouRelNew");
        ui::Grid *g = f->grid();
        // today's waiting lines of the exchange, every type; cancelled, released and other exchanges' lines are not listed
        QCOMPARE(column(g, 2), (QStringList{"BPV", "BPV", "BRV", "JV", "JV", "JV", "JV"}));
        // The heading tells which list is showing: "Voutype" for the list of every type, "VOUTYPE"
        // once a single type has been chosen.
        QCOMPARE(g->cellText(0, 2), QStringLiteral("Voutype"));
        QCOMPARE(g->rows(), 15);
        // Release stays disabled until one voucher type is chosen.
        QVERIFY(!child<QPushButton>(*f, "Command3")->isEnabled());

        choose(*f, "Combo1", QStringLiteral("BPV"));
        QVERIFY(child<QPushButton>(*f, "Command3")->isEnabled());
        QCOMPARE(column(g, 3), (QStringList{"C001", "C002"}));
        QCOMPARE(g->cellText(0, 2), QStringLiteral("VOUTYPE"));
        child<QPushButton>(*f, "Command3")->click();
        QCOMPARE(rec.last(), QStringLiteral("Tick the vouchers to release first."));
        // The refused press drew no number: the day's counter has no row yet.
        QCOMPARE(c.count(QStringLiteral("BILLNOFILE")), 0);

        // one line of the voucher ticked: the voucher is released whole, under one number
        f->tick(1, true);
        // Clearing first means that texts() below holds just the question and the result of this
        // press.
        rec.clear();
        child<QPushButton>(*f, "Command3")->click();
        // Two lines make four ledger rows because each line of a bank voucher is written twice,
        // once for the client and once for the bank. C001's debit of 1000 comes with an HDFC01
        // credit of 1000, which has the client's name as narration.
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("Release 1 voucher(s) of 2 line(s) to the ledger?"),
                                           QStringLiteral("Voucher Released Successfully\n1 voucher(s) of 2 line(s) released, "
                                                          "4 ledger row(s) written.")}));
        // No message came up while a transaction was open; otherwise locks would be held for as
        // long as the operator takes to answer.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(c.numbers(11), (QStringList{"BPV1-0504", "BPV1-0504"}));
        QCOMPARE(c.ledger(QStringLiteral("BPV1-0504")),
                 (QStringList{"C001 1000 0 line of 11", "C002 500 0 line of 11", "HDFC01 0 1000 Asha Traders",
                              "HDFC01 0 500 Ravi Exports"}));
        QCOMPARE(column(g, 3), QStringList{}); // released lines leave the list

        // two journals ticked, then the exchange box changed: each voucher its own number, under its own exchange
        choose(*f, "Combo1", QStringLiteral("JV"));
        // Ticks count lines from 0, without the heading. The four journal lines are two of voucher
        // 13 and then two of voucher 14, so 0 and 3 tick one line of each.
        f->tick(0, true);
        f->tick(3, true);
        f->kit().setText(QStringLiteral("Combo2"), QStringLiteral("MCX"));
        rec.clear();
        child<QPushButton>(*f, "Command3")->click();
        // Journals write one ledger row per line, having no bank side to add: four lines, four
        // rows.
        QCOMPARE(rec.last(), QStringLiteral("Voucher Released Successfully\n2 voucher(s) of 4 line(s) released, 4 ledger row(s) written."));
        QCOMPARE(c.numbers(13), (QStringList{"JV1-0504", "JV1-0504"}));
        QCOMPARE(c.numbers(14), (QStringList{"JV2-0504", "JV2-0504"}));
        // The exchange box said MCX at the moment of release, yet the waiting MCX voucher was left
        // alone.
        QCOMPARE(c.numbers(17), QStringList{"UnPosted"});
        c.requireLedgerBalanced();

        // every day: Show unavailable, and a click on a line of another day shows its day
        f->kit().setText(QStringLiteral("Combo2"), QStringLiteral("NSE"));
        // With the box ticked the list is no longer bound to one day, so voucher 18 of 4 April
        // joins voucher 12 among the receipts.
        child<QCheckBox>(*f, "Check1")->click();
        QVERIFY(!child<QPushButton>(*f, "Command1")->isEnabled());
        choose(*f, "Combo1", QStringLiteral("BRV"));
        QCOMPARE(column(g, 3), (QStringList{"C001", "C002"}));
        f->rowClicked(1);
        QCOMPARE(f->kit().date(QStringLiteral("DTP1")), kDay.addDays(-1));
        f->rowClicked(5); // an empty row
        QCOMPARE(f->kit().date(QStringLiteral("DTP1")), kDay.addDays(-1));
    }

    // The day's list: Release releases every waiting voucher of the type on
    // the date box's day, each voucher one number on the day's counter.
    void dayReleaseReleasesEveryVoucherOfTheType()
    {
        ReleaseCompany c;
        // Vouchers 21 to 25 wait today with eight lines between them. Voucher 26 already has a
        // number and 27 is dated tomorrow, so neither may be listed or touched.
        c.line(21, "BPV", "C001", "1000", nullptr, "HDFC01");
        c.line(22, "BPV", "C002", "300", nullptr, "HDFC01");
        c.line(22, "BPV", "ABC01", "200", nullptr, "HDFC01");
        c.line(23, "CRV", "C001", nullptr, "500", "CASH01");
        c.line(24, "JV", "C001", "700", "0");
        c.line(24, "JV", "C002", "0", "700");
        c.line(25, "JV", "RENT01", "120", "0");
        c.line(25, "JV", "C001", "0", "120");
        c.line(26, "BPV", "XYZ02", "10", nullptr, "HDFC01", kDay, "NSE", nullptr, "BPV1-0504");
        c.line(27, "BPV", "XYZ02", "20", nullptr, "HDFC01", kDay.addDays(1));
        // The day's counter starts at 1 to agree with voucher 26, which already holds BPV1-0504.
        // The next payment voucher must therefore get number 2.
        c.t->exec(QStringLiteral("INSERT INTO {BILLNOFILE} (BILLDATE, BILLTYPE, LASTNO) VALUES (?, 'BPV', 1)"), {kDay});
        ScopedRecorder rec;
        auto f = open<vourel>(c.s, "vourel");
        ui::Grid *g = f->grid();
        QCOMPARE(f->kit().text(QStringLiteral("Text1")), QStringLiteral("05-04-2024"));
        QCOMPARE(column(g, 1), (QStringList{"BPV", "BPV", "BPV", "CRV", "JV", "JV", "JV", "JV"}));
        QVERIFY(!child<QPushButton>(*f, "Command3")->isEnabled());

        choose(*f, "Combo1", QStringLiteral("BPV"));
        rec.clear();
        child<QPushButton>(*f, "Command3")->click();
        // Three bank lines give six ledger rows, a client row and a bank row for each.
        QCOMPARE(rec.last(), QStringLiteral("Voucher Released Successfully\n2 voucher(s) of 3 line(s) released, 6 ledger row(s) written."));
        QCOMPARE(c.numbers(21), QStringList{"BPV2-0504"});
        QCOMPARE(c.numbers(22), (QStringList{"BPV3-0504", "BPV3-0504"}));
        QCOMPARE(c.numbers(26), QStringList{"BPV1-0504"}); // released earlier: kept
        QCOMPARE(c.numbers(27), QStringList{"UnPosted"});  // another day
        QCOMPARE(column(g, 1), QStringList{});

        // nothing left: refused, and no number drawn
        rec.clear();
        child<QPushButton>(*f, "Command3")->click();
        // naming the release that left nothing (it named nobody)
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("No BPV voucher of NSE waits for release on 05-04-2024 (NSE 05-04-2024 was last "
                                                         "given voucher releases by RAVI on 05-04-2024 at 16:30:05).")});
        // The counter went from 1 to 3 with the two vouchers released, and the refused second
        // press left it there.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT LASTNO FROM {BILLNOFILE} WHERE BILLTYPE = 'BPV'")).toInt(), 3);

        choose(*f, "Combo1", QStringLiteral("CRV"));
        child<QPushButton>(*f, "Command3")->click();
        // A receipt mirrors a payment: the client is credited 500 and the cash account debited 500
        // under the client's name.
        QCOMPARE(c.ledger(QStringLiteral("CRV1-0504")), (QStringList{"C001 0 500 line of 23", "CASH01 500 0 Asha Traders"}));
        choose(*f, "Combo1", QStringLiteral("JV"));
        child<QPushButton>(*f, "Command3")->click();
        QCOMPARE(c.numbers(24), (QStringList{"JV1-0504", "JV1-0504"}));
        QCOMPARE(c.numbers(25), (QStringList{"JV2-0504", "JV2-0504"}));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        c.requireLedgerBalanced();
        // The golden file covers the three releases of this test. They share one log, so the
        // comparison has to wait until the last of them is done.
        compareGolden(c.releaseLog(), QStringLiteral("voucher_release_log.txt"));

        // "All" and a date that is no date are refused before anything is read
        choose(*f, "Combo1", QStringLiteral("All"));
        QVERIFY(!child<QPushButton>(*f, "Command3")->isEnabled());
        // The button is disabled for "All", so the plan function is called directly to check its
        // own refusal.
        QCOMPARE(refusalOf([&] { planDayRelease(c.db(), "NSE", "05-04-2024", "All", "RAVI", {}, {}); }),
                 QStringLiteral("Choose the voucher type to release."));
        // April has 30 days, so the 31st is refused as a date and not rolled over to 1 May.
        QCOMPARE(refusalOf([&] { planDayRelease(c.db(), "NSE", "31-04-2024", "JV", "RAVI", {}, {}); }), QStringLiteral("Invalid Date"));
    }

    // A failure at any statement of either release leaves every table as it
    // was; a plan whose vouchers changed meanwhile is refused.
    void aFailedReleaseLeavesTheTablesAsBefore_data()
    {
        // The same test body runs once for each way of planning, as both end in the same
        // applyVoucherRelease.
        QTest::addColumn<bool>("ticked");
        QTest::newRow("ticked vouchers") << true;
        QTest::newRow("a day's vouchers") << false;
    }
    void aFailedReleaseLeavesTheTablesAsBefore()
    {
        QFETCH(bool, ticked);
        ReleaseCompany c;
        c.line(31, "BPV", "C001", "1000", nullptr, "HDFC01");
        c.line(31, "BPV", "C002", "300", nullptr, "HDFC01");
        c.line(32, "BPV", "ABC01", "200", nullptr, "HDFC01");
        // The smallest and the largest key tick one line of voucher 31 and the single line of
        // voucher 32. Two ticks out of three lines must still release both vouchers whole.
        const QList<qint64> keys{c.t->scalar(QStringLiteral("SELECT MIN(VOUFILE_ID) FROM {VOUFILE}")).toLongLong(),
                                 c.t->scalar(QStringLiteral("SELECT MAX(VOUFILE_ID) FROM {VOUFILE}")).toLongLong()};
        auto plan = [&] {
            return ticked ? planTickedRelease(c.db(), keys, "RAVI", "10.0.0.7", "Kov")
                          : planDayRelease(c.db(), "NSE", "05-04-2024", "BPV", "RAVI", "10.0.0.7", "Kov");
        };
        const QString before = c.tables();
        // Round n makes statement n of the release fail, and the loop ends at the first n that
        // lies beyond its last statement. That way every statement gets its turn without the test
        // knowing how many there are.
        for (int n = 1;; ++n) {
            // Stops the test should the release keep failing, as the loop has no other limit.
            QVERIFY(n < 80);
            // Planned again each round and before the failure is armed, so the injected error
            // strikes while applying and not while planning.
            const VoucherReleasePlan p = plan();
            c.db().failStatement(n);
            try {
                const VoucherSetResult r = applyVoucherRelease(c.db(), p);
                c.db().failStatement(0);
                QCOMPARE(r.vouchers, 2);
                break;
            } catch (const db::DbError &e) {
                QCOMPARE(e.kind(), db::DbError::Kind::Injected);
            }
            // Must be switched off before the tables are read, or the check's own queries could
            // meet the failure.
            c.db().failStatement(0);
            QCOMPARE(c.db().transactionDepth(), 0);
            QCOMPARE(c.tables(), before);
        }
        // Numbering starts at 1 in spite of the failed rounds, so the counter was rolled back
        // along with everything else.
        QCOMPARE(c.numbers(31), (QStringList{"BPV1-0504", "BPV1-0504"}));
        QCOMPARE(c.numbers(32), QStringList{"BPV2-0504"});

        c.line(33, "BPV", "C001", "5", nullptr, "HDFC01");
        // A line is added to voucher 33 after this plan was read. Releasing by the plan would
        // leave that line out, so applying it is refused. No release came in between, and the
        // message names nobody.
        const VoucherReleasePlan stale = planDayRelease(c.db(), "NSE", "05-04-2024", "BPV", "RAVI", {}, "Kov");
        c.line(33, "BPV", "C002", "6", nullptr, "HDFC01");
        QCOMPARE(refusalOf([&] { applyVoucherRelease(c.db(), stale); }),
                 QStringLiteral("The vouchers changed meanwhile: press Show and release again."));
        QCOMPARE(c.numbers(33), (QStringList{"UnPosted", "UnPosted"}));

        // released by another operator since the plan: who is named, and when
        const VoucherReleasePlan overtaken = planDayRelease(c.db(), "NSE", "05-04-2024", "BPV", "RAVI", {}, "Kov");
        // A second connection plays the other operator and commits first. The same check now finds
        // a release made since the plan, so its message can name OPER2 and the time.
        auto other = c.t.openAnother();
        applyVoucherRelease(*other, planDayRelease(*other, "NSE", "05-04-2024", "BPV", "OPER2", {}, "Kov"));
        QCOMPARE(refusalOf([&] { applyVoucherRelease(c.db(), overtaken); }),
                 QStringLiteral("The vouchers changed meanwhile, released by OPER2 on 05-04-2024 at 16:30:05: press Show and release again."));
        // The number is the one OPER2's release drew, next after BPV2-0504; the refused plan
        // changed nothing.
        QCOMPARE(c.numbers(33), (QStringList{"BPV3-0504", "BPV3-0504"}));
    }

    // Operators releasing one day's vouchers at once: the day's release
    // runs were counted after its vouchers were read, so that a release
    // committed in between was told "The vouchers changed meanwhile: press
    // Show and release again." naming nobody, and one that found nothing
    // left was told "No BPV voucher ... waits for release" naming nobody
    // either. One operator releases; every other is told who did.
    void operatorsReleasingADayAtOnceAreToldWhoReleasedIt()
    {
        for (const int operators : raceSizes()) {
            // A new company for each round, so that the release of one race does not leave the
            // next with nothing to do.
            ReleaseCompany c;
            for (int v = 0; v < 6; ++v) {
                // Six vouchers of two lines each give the winner several statements to run while
                // the others are planning or applying.
                c.line(40 + v, "BPV", "C001", "100", nullptr, "HDFC01");
                c.line(40 + v, "BPV", "C002", nullptr, "100", "HDFC01");
            }
            const RaceOutcome race = raceOperators(c.t, QStringLiteral("releaseOperator"), {}, operators);
            const QString what = QStringLiteral("%1 operators: ").arg(operators);
            QVERIFY2(race.failures.isEmpty(), qPrintable(what + race.failures.join(QLatin1Char('\n'))));
            // Exactly one operator may post. Two would mean a voucher released twice, none that
            // they all refused one another.
            QVERIFY2(race.posted() == 1, qPrintable(what + race.lines.join(QLatin1Char('\n'))));
            const QString poster = QStringLiteral("OP%1").arg(race.poster());
            // A loser can be told either of two things. Planning after the winner's commit finds
            // nothing waiting; planning before it and applying after finds the vouchers changed.
            // Both texts stop short of the date and time, because releaseOperator sets no clock of
            // its own.
            const QStringList allowed{
                QStringLiteral("No BPV voucher of NSE waits for release on 05-04-2024 (NSE 05-04-2024 was last given voucher releases by %1 on ")
                    .arg(poster),
                QStringLiteral("The vouchers changed meanwhile, released by %1 on ").arg(poster)};
            QVERIFY2(race.unexpectedRefusals(allowed).isEmpty(), qPrintable(what + race.unexpectedRefusals(allowed).join(QLatin1Char('\n'))));
            // The one winner released the whole day, so no line may be left waiting.
            QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {VOUFILE} WHERE VOUNO = 'UnPosted'")).toInt(), 0);
        }
    }
};

KOVRA_TEST(VoucherReleaseListsTest)
#include "VoucherReleaseListsTest.moc"
