/*
 * Runs the interest window: its boxes feed the calculation of a cycle's interest, the posting or
 * deletion of its ledger entries, and the reports. A cycle is chosen from the menu, then interest
 * is calculated or posted, then a report is viewed or printed. selectCycle sets CycleNo, which
 * inputs and deleteEntries pass on; calculate and post keep their run's number in m_run, which
 * ShowReport reads. Box texts are read before a worker starts and reach it by value, since Qt
 * widgets belong to the window's own thread.
 */
#include "interest/forms/FrmIntCalc.h"
#include "db/Database.h"

#include "accounts/forms/COFINLED.h"
#include "accounts/forms/Pickers.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "interest/InterestPosting.h"
#include "masters/forms/clienthelp.h"
#include "report/Report.h"
#include "report/TextReport.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/ReportForm.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>

namespace kovra::interest {

using ui::Field;

namespace frmintcalc_detail {

// The hourglass while a run lasts, whatever ends it.
struct Busy {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Use this as a
    // local variable: a copy would restore once more than was set.
    Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
};

} // namespace frmintcalc_detail

// Describes the boxes and buttons first, then calls build(), and after that reaches the controls
// by name to set focus, tab order and starting values. The names are used as keys throughout the
// class, and the report code names two of them in its refusals.
FrmIntCalc::FrmIntCalc(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Interest Calculation"))
{
    setObjectName(QStringLiteral("FrmIntCalc"));
    // Closing deletes the window, and m_run and CycleNo go with it, so it has to be created with
    // new, as the registration at the end does.
    setAttribute(Qt::WA_DeleteOnClose);
    // The two client boxes and the control account box all take their column definition from the
    // client master's PAR_CODE.
    const db::Column &code = schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"));
    auto &k = m_kit;
    k.section(QStringLiteral("Interest Cycle"), 4, QStringLiteral("FrameCycle"));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")).readonly());
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")).readonly());
    k.section(QStringLiteral("Clients"), 4, QStringLiteral("FrameClients"));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client From")).column(code).upper());
    k.field(Field::action(QStringLiteral("Command3"), QStringLiteral("..."), [this] { pickClient(); })
                .tip(QStringLiteral("Branch Help")));
    // Leaving Client From copies its code here over whatever this box holds. For the range A101 to
    // A150, enter A101 first and A150 after it; leaving Client From again puts A101 back.
    k.field(Field::text(QStringLiteral("Text10"), QStringLiteral("Client To")).column(code).upper());
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Branch"), 10).upper().onNewRow());
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("GroupClient")).source([this] {
        return groupClients(m_session.db());
    }));
    k.section(QStringLiteral("Calculation"), 4, QStringLiteral("FrameCalc"));
    k.field(Field::number(QStringLiteral("Text5"), QStringLiteral("Intt. Per.")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Applicable In Credit Balance")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Exclude Margin")));
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("Unreleased Cheques")));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Interest Calculation Combind")).onNewRow());
    k.field(Field::check(QStringLiteral("Check5"), QStringLiteral("Int Calc Slab")));
    k.field(Field::check(QStringLiteral("Check6"), QStringLiteral("Margin Vs Security(lower)")));
    k.field(Field::check(QStringLiteral("Check7"), QStringLiteral("Pledgeable")));
    k.field(Field::check(QStringLiteral("Check8"), QStringLiteral("Exclude Capital Code ")).onNewRow());
    auto *frame = new QGroupBox(QStringLiteral("Report"));
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *fl = new QHBoxLayout(frame);
    m_detail = new QRadioButton(QStringLiteral("Branch/Client wise Detail"));
    m_detail->setObjectName(QStringLiteral("Option1"));
    m_summary = new QRadioButton(QStringLiteral("Branch/Client wise Summary"));
    m_summary->setObjectName(QStringLiteral("Option2"));
    m_consolidated = new QRadioButton(QStringLiteral("Branch/Date wise Consolidated"));
    m_consolidated->setObjectName(QStringLiteral("Option3"));
    for (QRadioButton *b : {m_detail, m_summary, m_consolidated})
        fl->addWidget(b);
    // Radio buttons with the same parent exclude one another, and the layout makes the frame the
    // parent of all three. One is checked from the start, so there is a report kind before the
    // user picks any.
    m_detail->setChecked(true);
    k.widget(frame, 4);
    k.section(QStringLiteral("Posting"), 4, QStringLiteral("FramePost"));
    k.field(Field::date(QStringLiteral("Text7"), QStringLiteral("Posting Date")));
    k.field(Field::number(QStringLiteral("Text9"), QStringLiteral("Min. Post Amount ")));
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Control Account Code")).column(code).upper().onNewRow());
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("..."), [this] { pickAccount(); })
                .tip(QStringLiteral("Branch Help")));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Posting Exchange"), {QStringLiteral("NSE"), QStringLiteral("MCX")}));
    k.field(Field::text(QStringLiteral("Text8"), QStringLiteral("Posting Narration"), 50).onNewRow().spanning(3));
    k.field(Field::list(QStringLiteral("Combo3"), QStringLiteral("STAX"), {QStringLiteral("N"), QStringLiteral("Y")}));
    k.button({QStringLiteral("Command2"), QStringLiteral("&Calculate"), {}, [this] { calculate(); }});
    k.button({QStringLiteral("Command7"), QStringLiteral("&Post Intt."), {}, [this] { post(); }});
    k.button({QStringLiteral("Command9"), QStringLiteral("&Delete"), {}, [this] { deleteEntries(); }});
    k.button({QStringLiteral("Command1"), QStringLiteral("&View"), {}, [this] { view(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("&Dos Print"), {}, [this] { dosPrint(); }});
    k.button({QStringLiteral("Command6"), QStringLiteral("&Exit"), {}, [this] { close(); }});
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    // The cycle's dates come from its list only: the walk passes them by.
    for (const char *box : {"Text1", "Text2"})
        k.control(QString::fromLatin1(box))->setFocusPolicy(Qt::NoFocus);
    // Text1 and Text2 are absent here, in keeping with the focus policy set just above.
    k.tabOrder({QStringLiteral("Text3"), QStringLiteral("Command3"), QStringLiteral("Text10"), QStringLiteral("Text4"),
                QStringLiteral("Combo2"), QStringLiteral("Text5"), QStringLiteral("Check1"), QStringLiteral("Check2"),
                QStringLiteral("Check4"), QStringLiteral("Check3"), QStringLiteral("Check5"), QStringLiteral("Check6"),
                QStringLiteral("Check7"), QStringLiteral("Check8"), QStringLiteral("Option1"), QStringLiteral("Option2"),
                QStringLiteral("Option3"), QStringLiteral("Text7"), QStringLiteral("Text9"), QStringLiteral("Text6"),
                QStringLiteral("Command5"), QStringLiteral("Combo1"), QStringLiteral("Text8"), QStringLiteral("Combo3"),
                QStringLiteral("Command2"), QStringLiteral("Command7"), QStringLiteral("Command9"), QStringLiteral("Command1"),
                QStringLiteral("Command4"), QStringLiteral("Command6")});
    // "Client To" follows "Client From" as it is left.
    k.onLeave(QStringLiteral("Text3"), [this] { m_kit.setText(QStringLiteral("Text10"), m_kit.text(QStringLiteral("Text3"))); },
              ui::FormKit::Leave::Always);
    auto *menu = k.menuBar();
    // The slot holds its own copy of fn, because it runs long after the constructor's local
    // variables are gone. The menu actions are plain Qt actions rather than kit buttons, so the
    // call goes through guarded here.
    auto item = [&](const char *name, const QString &caption, std::function<void()> fn) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, fn] { m_kit.guarded(fn); });
    };
    item("mnuintcyclecreation", QStringLiteral("Interest Cycle Creation"), [this] { createCycle(); });
    item("mnuintcycleselection", QStringLiteral("Interest Cycle Selection"), [this] { selectCycle(); });

    k.setChecked(QStringLiteral("Check2"), true);
    // The exchange must be set before cessAccounts runs, since that reads it back from the box.
    k.setText(QStringLiteral("Combo1"), QStringLiteral("NSE"));
    k.setText(QStringLiteral("Combo3"), QStringLiteral("N"));
    k.setText(QStringLiteral("Text9"), QStringLiteral("0"));
    // The cess accounts follow the posting exchange.
    auto cessAccounts = [this] {
        // Both accounts are replaced together, so the pair belongs to the exchange now in the box.
        const WindowParameters p = windowParameters(m_session.db(), m_kit.text(QStringLiteral("Combo1")));
        SbcCtrlCode = p.sbcControl;
        KkcCtrlCode = p.kkcControl;
    };
    // The starting exchange was set before the signal is connected, so its accounts have to be
    // fetched by this direct call.
    cessAccounts();
    // The lambda is captured by value because the local one ends with the constructor. Passing
    // this as context ends the connection when the window is destroyed.
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this,
            [this, cessAccounts] { m_kit.guarded(cessAccounts); });
    const SegmentDatabases seg = readSegmentDatabases(session.db());
    EqLinkName = seg.capitalLink;
    EqDbUser = seg.capitalOwner;
    // Comes after the starting values, so that they are part of the state marked clean.
    k.markClean();
    resize(900, 600);
}

// Takes the boxes as they stand, the rate and dates still as text; checkInterest and planPosting
// do the checking. Calculation and posting both start from here, so an option added to the window
// has to be read here to reach either.
InterestInputs FrmIntCalc::inputs() const
{
    InterestInputs in;
    const auto &k = m_kit;
    in.dateFrom = k.text(QStringLiteral("Text1"));
    in.dateTo = k.text(QStringLiteral("Text2"));
    in.clientFrom = k.text(QStringLiteral("Text3"));
    in.clientTo = k.text(QStringLiteral("Text10"));
    in.branch = k.text(QStringLiteral("Text4"));
    in.groupClient = k.text(QStringLiteral("Combo2"));
    in.rate = k.text(QStringLiteral("Text5"));
    in.creditToo = k.checked(QStringLiteral("Check1"));
    in.excludeMargin = k.checked(QStringLiteral("Check2"));
    in.unreleased = k.checked(QStringLiteral("Check4"));
    in.combined = k.checked(QStringLiteral("Check3"));
    in.slab = k.checked(QStringLiteral("Check5"));
    in.securityRelief = k.checked(QStringLiteral("Check6"));
    in.pledgeable = k.checked(QStringLiteral("Check7"));
    in.excludeCapital = k.checked(QStringLiteral("Check8"));
    in.exchange = k.text(QStringLiteral("Combo1"));
    in.stax = k.text(QStringLiteral("Combo3"));
    // The number is not in a box: the window shows just the cycle's dates, and selectCycle sets
    // the three together.
    in.cycleNo = CycleNo;
    in.user = m_session.LoginUser;
    return in;
}

// Closing a list without a choice leaves the boxes as they were.
void FrmIntCalc::pickClient()
{
    if (const auto c = masters::pickClient(m_session, this)) {
        // Both ends get the same code, so a pick of A101 selects the range A101 to A101, a single
        // client. For a wider range, change Client To afterwards.
        m_kit.setText(QStringLiteral("Text3"), c->code);
        m_kit.setText(QStringLiteral("Text10"), c->code);
    }
}

// The control account is chosen from the same client list as the client range.
void FrmIntCalc::pickAccount()
{
    if (const auto c = masters::pickClient(m_session, this))
        m_kit.setText(QStringLiteral("Text6"), c->code);
}

void FrmIntCalc::selectCycle()
{
    accounts::FrmBillingHelp help(m_session.db(), this);
    ui::runModal(help);
    // A list closed without a choice leaves the cycle as it was.
    if (!help.picked)
        return;
    // The date boxes are read-only and filled here alone. Set them together with CycleNo, or the
    // window would show the dates of one cycle and work on another.
    m_kit.setText(QStringLiteral("Text1"), help.V_Cyclefrom);
    m_kit.setText(QStringLiteral("Text2"), help.V_CycleTo);
    CycleNo = help.V_CycleNo;
}

// The new cycle is not taken over: nothing is read back from the dialog, so it still has to be
// chosen through selectCycle.
void FrmIntCalc::createCycle()
{
    accounts::FrmBillingCycleCreationQuery creation(m_session, this);
    ui::runModal(creation);
}

void FrmIntCalc::calculate()
{
    // The boxes are read and checked before the worker starts, so a refused entry ends the click
    // without a run being started.
    const InterestRequest r = checkInterest(m_session.db(), inputs());
    // The worker gets copies of the request and of the earlier run's number, and works on the
    // database handle passed to it, not on the window's members.
    const InterestCount c = m_kit.runOffThread<InterestCount>(
        m_session.db(), QStringLiteral("The interest calculation was stopped: nothing was kept."),
        [r, previous = m_run](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("working out the clients' interest"));
            return calculateInterest(db, r, previous);
        });
    // Set after the worker has returned: if the call ends in an exception, m_run still names the
    // earlier run and the reports go on using it.
    m_run = c.run;
    Messages::current().show(calculatedText(c), QApplication::applicationName(), Messages::Icon::None);
}

// Works in two steps with the user's answer between them: the plan supplies the figures for the
// question, then applyPosting checks and computes again, since the ledger may have changed while
// the question was open. The plan is passed by value, so edits to the boxes after planning have no
// effect on the posting.
void FrmIntCalc::post()
{
    PostingInputs in;
    in.calc = inputs();
    in.postingDate = m_kit.text(QStringLiteral("Text7"));
    in.narration = m_kit.text(QStringLiteral("Text8"));
    in.controlAccount = m_kit.text(QStringLiteral("Text6"));
    in.minimum = m_kit.text(QStringLiteral("Text9"));
    const QString stopped = QStringLiteral("The interest posting was stopped: nothing was posted.");
    const PostingPlan plan = m_kit.runOffThread<PostingPlan>(m_session.db(), stopped, [in, previous = m_run](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("working out the interest to post"));
        return planPosting(db, in, previous);
    });
    // Shown before the question, so the box agrees with the minimum the plan used. It stays at 0
    // even if the user then declines.
    if (plan.minimumReset)
        m_kit.setText(QStringLiteral("Text9"), QStringLiteral("0"));
    // Declining leaves m_run valid: the plan's own run was rolled back and the window's earlier
    // one was not touched.
    if (!Messages::current().ask(postingQuestion(plan), QStringLiteral("Confirm")))
        return;
    const PostingResult r = m_kit.runOffThread<PostingResult>(m_session.db(), stopped, [plan](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("posting the interest"));
        return applyPosting(db, plan);
    });
    // The posted run replaces the window's earlier one, so the old number must not be kept;
    // reports from here on show exactly what was posted.
    m_run = r.run;
    Messages::current().show(postingDone(plan, r), QApplication::applicationName(), Messages::Icon::None);
}

// Deletes by cycle, exchange and client range, branch and group; the rate and the calculation
// options play no part. No calculation is needed first, because the entries are found in the
// ledger and not through m_run.
void FrmIntCalc::deleteEntries()
{
    CycleScope scope{CycleNo, m_kit.text(QStringLiteral("Combo1")), {}};
    // The values are positional: client from, client to, branch, group client. Their order must
    // match the members of ClientScope, as the compiler would not notice two texts being swapped.
    scope.clients = {m_kit.text(QStringLiteral("Text3")), m_kit.text(QStringLiteral("Text10")), m_kit.text(QStringLiteral("Text4")),
                     m_kit.text(QStringLiteral("Combo2"))};
    const DeletionPlan plan = planDeletion(m_session.db(), scope, m_session.LoginUser);
    // With nothing to remove there is no question and no worker; the empty result, all counts
    // zero, makes deletionDone give its other text.
    if (plan.lines == 0 && plan.vouchers == 0) {
        Messages::current().show(deletionDone(plan, {}), QApplication::applicationName(), Messages::Icon::None);
        return;
    }
    if (!Messages::current().ask(deletionQuestion(plan), QStringLiteral("Confirm")))
        return;
    const DeletionResult r = m_kit.runOffThread<DeletionResult>(
        m_session.db(), QStringLiteral("The deletion was stopped: nothing was deleted."), [plan](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("deleting the interest entries"));
            return applyDeletion(db, plan);
        });
    Messages::current().show(deletionDone(plan, r), QApplication::applicationName(), Messages::Icon::None);
}

// Detail is what remains when neither of the other two is checked, so a new option needs its own
// test before the last return.
InterestReportKind FrmIntCalc::reportKind() const
{
    if (m_summary->isChecked())
        return InterestReportKind::Summary;
    if (m_consolidated->isChecked())
        return InterestReportKind::Consolidated;
    return InterestReportKind::Detail;
}

// Passes the box texts as they are now, while the rows come from the run in m_run. With no run
// yet, interestReport refuses, and so neither viewing nor printing starts.
report::ReportLayout FrmIntCalc::ShowReport()
{
    return interestReport(m_session.db(), m_run, reportKind(), m_kit.text(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Text2")),
                          m_kit.text(QStringLiteral("Text5")));
}

void FrmIntCalc::view()
{
    // The ui:: prefix is needed: inside the class the plain name means the member function, which
    // merely builds the layout.
    viewer = ui::ShowReport(this, m_session.db(), ShowReport(), interestViewerCaption(reportKind()));
}

void FrmIntCalc::dosPrint()
{
    // Built before the hourglass appears, so a refusal for a missing run or a bad rate comes with
    // the normal cursor.
    const report::ReportLayout layout = ShowReport();
    {
        // The inner block ends the hourglass before the print batch is started.
        frmintcalc_detail::Busy busy;
        report::Report::run(m_session.db(), layout)->writeText(workFile(QStringLiteral("report.txt")));
    }
    // Must follow the block above, since report.txt has to be completely written before the batch
    // is started.
    report::runPrintBatch(QStringLiteral("print"));
}

} // namespace kovra::interest

// The window is opened by this key; its lifetime is then governed by its parent and by deletion on
// close.
KOVRA_REGISTER_FORM("fin_sm5", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::interest::FrmIntCalc(s, parent); });
