/*
 * Works out clients' charges, lets the amounts be corrected in a grid and posts them. Show has the
 * charges worked out as a run, keeps the run's id and fills the grid; UPDATE writes the grid's
 * amounts back to that run; Posting hands over the run's id, not the amounts. The form therefore
 * remembers the type, exchange and posting day its run was shown for, and compares them with the
 * boxes before relying on the run. Edits not yet stored block a posting until UPDATE or a new
 * Show.
 */
#include "billing/forms/PledgeChargesForm.h"
#include "common/ProposedDate.h"

#include "billing/BillRun.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

namespace kovra::billing {

namespace {
// Heading n belongs to grid column n + 1, as column 0 has none. The same order is repeated in the
// cells of fillGrid and the pointers of updateCharges; the three must change together.
const QStringList kGridHeadings{QStringLiteral("Exch"), QStringLiteral("Code"), QStringLiteral("Amount"), QStringLiteral("Fut Turn"),
                                QStringLiteral("Opt Turn"), QStringLiteral("FUT_BUY"), QStringLiteral("FUT_SELL"),
                                QStringLiteral("OPT_BUY"), QStringLiteral("OPT_SELL")};
}

PLEDGE_TXN_COM::PLEDGE_TXN_COM(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("PLEDGE/TXN Posting"))
{
    setObjectName(QStringLiteral("PLEDGE_TXN_COM"));
    setWindowTitle(QStringLiteral("PLEDGE/TXN Posting"));
    m_kit.section(QStringLiteral("Txn/Pledge Chrg"), 2, QStringLiteral("Frame2"));
    // These constants are also compared with the box's text later, so the list must offer exactly
    // these strings.
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Type"), {kTxnCharge, kPledgeCharge, kRepledgeCharge}));
    m_kit.field(ui::Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Date Range")).onNewRow());
    m_kit.field(ui::Field::date(QStringLiteral("Text2"), QStringLiteral("To")));
    m_kit.field(ui::Field::text(QStringLiteral("Text3"), QStringLiteral("Code"), 10).upper().onNewRow());
    m_kit.field(ui::Field::text(QStringLiteral("Text4"), QStringLiteral("Control A/C"), 10).upper());
    m_kit.field(ui::Field::date(QStringLiteral("Text5"), QStringLiteral("Posting Date")).onNewRow());
    m_kit.field(ui::Field::text(QStringLiteral("Text6"), QStringLiteral("Working Days")).readonly());
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("Delete Posting")).onNewRow());
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setCols(10);
    for (int c = 1; c <= 9; ++c) {
        m_grid->setCellText(0, c, kGridHeadings[c - 1]);
        if (c >= 3) {
            m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setColumnFormat(c, QStringLiteral("0.00"));
        }
        // Exchange and code stay locked and only the amounts can be edited. updateCharges takes
        // the client from column 2, so a changed code would store the amounts under another
        // client.
        m_grid->setColumnLocked(c, c < 3);
    }
    m_grid->setEditable(true);
    m_grid->setMinimumHeight(260);
    connect(m_grid, &ui::Grid::cellEdited, this, [this] {
        // This flag, not the kit's dirty mark, is what postCharges looks at.
        m_gridEdited = true;
        m_kit.markDirty();
    });
    m_kit.widget(m_grid, 4);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("&Show(F8)"), Qt::Key_F8, [this] { showCharges(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("UPDATE"), {}, [this] { updateCharges(); }});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("Posting"), {}, [this] { postCharges(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command5"), QStringLiteral("&Exit(Esc)")));
    m_kit.build();

    m_kit.setText(QStringLiteral("Combo1"), kTxnCharge);
    // NSE is proposed whenever the session offers it, even if the session's own exchange is
    // another one.
    m_kit.setText(QStringLiteral("Combo2"), session.exchanges.contains(QStringLiteral("NSE")) ? QStringLiteral("NSE") : session.exchange);
    const QDate today = proposedDate(session);
    for (const char *box : {"Text1", "Text2", "Text5"})
        m_kit.setDate(QString::fromLatin1(box), today);
    m_kit.onLeave(QStringLiteral("Text1"), [this] {
        // The end of the range follows its start each time the start is left; the posting date is
        // not moved.
        if (m_kit.date(QStringLiteral("Text1")).isValid())
            m_kit.setDate(QStringLiteral("Text2"), m_kit.date(QStringLiteral("Text1")));
    });
    // Comes after the starting values, so that they do not count as the operator's changes.
    m_kit.markClean();
    resize(760, 560);
}

PLEDGE_TXN_COM::~PLEDGE_TXN_COM()
{
    // An exception that escapes a destructor ends the program, so a failing database must not get
    // past this point. The id is still 0 if no Show succeeded.
    try {
        ForgetChargeRun(m_session.db(), m_runId);
    } catch (const std::exception &) {
        // The rows of a run nobody can post any more do no harm.
    }
}

void PLEDGE_TXN_COM::fillGrid(const ChargeRun &run)
{
    // Leaves only the heading row, so the rows of an earlier Show do not stay above the new ones.
    m_grid->setRows(1);
    const QString exchange = m_kit.text(QStringLiteral("Combo2"));
    for (const ChargeRow &r : run.rows) {
        // One tab-separated text per client, in the headings' order: exchange, code, then seven
        // amounts. These two-decimal texts are what updateCharges later parses back.
        QStringList cells{exchange, r.client};
        for (const Decimal &d : {r.total, r.futTurn, r.optTurn, r.futBuy, r.futSell, r.optBuy, r.optSell})
            cells << d.toFixed(2);
        m_grid->AddItem(cells.join(QLatin1Char('\t')), false);
    }
    m_grid->redraw();
    for (int c = 1; c <= 9; ++c)
        m_grid->autoFit(c);
}

void PLEDGE_TXN_COM::showCharges()
{
    ChargeRequest r;
    r.typeText = m_kit.text(QStringLiteral("Combo1"));
    r.exchange = m_kit.text(QStringLiteral("Combo2"));
    r.client = m_kit.text(QStringLiteral("Text3"));
    r.from = m_kit.date(QStringLiteral("Text1"));
    r.to = m_kit.date(QStringLiteral("Text2"));
    r.postingDate = m_kit.date(QStringLiteral("Text5"));
    r.company = m_session.CompPrefix;
    ChargeRun run;
    try {
        // The previous run's id goes along with the request, 0 on the first Show, and the id that
        // comes back replaces it below.
        run = m_kit.runOffThread<ChargeRun>(m_session.db(), QStringLiteral("The charges' working out was stopped: nothing was shown."),
                                            [r, runId = m_runId](db::Database &db, const ui::RunSteps &steps) {
                                                steps.say(QStringLiteral("working out the charges"));
                                                return ShowCharges(db, r, runId);
                                            });
    } catch (const DayRefusal &refusal) {
        // The codes the operator must give rates to.
        Messages::current().validation(refusal.text() + QStringLiteral(":\n") + refusal.codes().join(QLatin1Char('\n')));
        // Nothing has been assigned yet, so the grid and the remembered run still belong together
        // as the last successful Show left them.
        return;
    }
    m_runId = run.runId;
    // Taken from the request rather than the boxes, so they name what was really worked out. The
    // posting day and count below come from the run itself.
    m_runType = r.typeText;
    m_runExchange = r.exchange;
    m_shownFor = run.postingDate;
    m_postingsAtShow = run.postingsSoFar;
    // Working days are shown for the transaction charge only; for the other types the box is
    // emptied, so that an earlier figure does not linger.
    m_kit.setText(QStringLiteral("Text6"), r.typeText == kTxnCharge ? QString::number(run.workingDays) : QString());
    fillGrid(run);
    // The grid now equals the stored run, so a posting need not wait for UPDATE.
    m_gridEdited = false;
    m_kit.markClean();
}

void PLEDGE_TXN_COM::updateCharges()
{
    // An id of 0 means no Show has succeeded on this form.
    if (!m_runId)
        throw Refusal(QStringLiteral("Press Show first: there are no charges to update."), QStringLiteral("Command1"));
    QList<ChargeRow> rows;
    for (int row = 1; row < m_grid->rows(); ++row) {
        ChargeRow r;
        r.client = m_grid->cellText(row, 2).trimmed();
        if (r.client.isEmpty())
            continue;
        // Column c fills values[c - 3]: column 3 is the total, column 9 the option sales.
        Decimal *values[] = {&r.total, &r.futTurn, &r.optTurn, &r.futBuy, &r.futSell, &r.optBuy, &r.optSell};
        for (int c = 3; c <= 9; ++c) {
            const QString text = m_grid->cellText(row, c).trimmed();
            // An empty cell counts as zero. Other text must parse, and since the whole grid is
            // read before the job starts, one bad cell means nothing is stored. Column 4 would be
            // reported as "Fut Turn of" the client.
            const auto v = text.isEmpty() ? std::optional<Decimal>(Decimal()) : Decimal::parse(text);
            if (!v)
                throw Refusal(QStringLiteral("%1 of %2 is not an amount: \"%3\"").arg(kGridHeadings[c - 1], r.client, text));
            *values[c - 3] = *v;
        }
        rows.append(r);
    }
    const int changed = m_kit.runOffThread<int>(m_session.db(), QStringLiteral("The update was stopped: the charges are as they were."),
                                                [runId = m_runId, rows](db::Database &db, const ui::RunSteps &steps) {
                                                    steps.say(QStringLiteral("updating the charges"));
                                                    return UpdateCharges(db, runId, rows);
                                                });
    // Reached only when the update succeeded; after a failure the flag stays set and posting is
    // still refused.
    m_gridEdited = false;
    m_kit.markClean();
    Messages::current().information(QStringLiteral("Update Successfully\n%1 updated").arg(changed == 1 ? QStringLiteral("1 client")
                                                                                                        : QStringLiteral("%1 clients").arg(changed)),
                                    QStringLiteral("Message"));
}

void PLEDGE_TXN_COM::postCharges()
{
    ChargePosting p;
    p.typeText = m_kit.text(QStringLiteral("Combo1"));
    p.exchange = m_kit.text(QStringLiteral("Combo2"));
    p.client = m_kit.text(QStringLiteral("Text3"));
    p.controlAccount = m_kit.text(QStringLiteral("Text4"));
    p.from = m_kit.date(QStringLiteral("Text1"));
    p.to = m_kit.date(QStringLiteral("Text2"));
    p.postingDate = m_kit.date(QStringLiteral("Text5"));
    p.deleteOnly = m_kit.checked(QStringLiteral("Check2"));
    // Only a Show of the same charge is posted.
    p.runId = m_runType == p.typeText ? m_runId : 0;
    // The charges were shown with the exchange's day as it stood then.
    if (p.runId && m_runExchange == p.exchange) {
        // Filled only when both type and exchange match the run; otherwise the two fields keep the
        // defaults of ChargePosting.
        p.shownFor = m_shownFor;
        p.postingsAtShow = m_postingsAtShow;
    }
    p.user = m_session.LoginUser;
    p.machine = m_session.MachineIp;
    // The posting carries the run's id and not the grid's amounts, so edits not stored would be
    // left out of it. A delete-only run is let through regardless.
    if (!p.deleteOnly && m_gridEdited)
        throw Refusal(QStringLiteral("The grid has changes not stored: press UPDATE first."), QStringLiteral("Command2"));
    const ChargePostingOutcome out = m_kit.runOffThread<ChargePostingOutcome>(
        m_session.db(), QStringLiteral("The charges' posting was stopped: nothing was posted."), [p](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("posting the charges"));
            return PostCharges(db, p);
        });
    // The shown charges may be posted again over this posting.
    if (m_runType == p.typeText && m_runExchange == p.exchange && m_shownFor == p.postingDate)
        m_postingsAtShow = out.dayPostings;
    Messages::current().information(out.message, QStringLiteral("Message"));
}

} // namespace kovra::billing

// The destructor uses the session's database too, so the session must still exist when the form is
// destroyed.
KOVRA_REGISTER_FORM("PLEDGE_TXN_COM", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::billing::PLEDGE_TXN_COM(s, parent);
});
