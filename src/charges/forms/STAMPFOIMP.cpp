/*
 * Runs the stamp work of a trade date from one dialog: file import, client matching and posting,
 * and bank posting. The handlers read their boxes into a request, hand it to the charges functions
 * and report the outcome; the import, the planning and the postings go through the kit's
 * runOffThread. Both postings take the same path: plan first, then any question to the operator,
 * then the posting of that very plan, while their delete ticks branch off before any planning. The
 * matching section has no date, exchange or file type of its own and uses those of the import
 * section.
 */
#include "charges/forms/STAMPFOIMP.h"
#include "db/Database.h"
#include "common/ProposedDate.h"

#include "charges/StampFiles.h"
#include "charges/StampPosting.h"
#include "charges/WorkingDays.h"
#include "common/ExchangeParams.h"
#include "common/Session.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FilePickers.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/InputHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>

namespace kovra::charges {

namespace stampform_detail {

// A grid of headed columns, emptied to `blankRows` rows, then the rows given
// (one blank row after them when they fill it).
void fillGrid(ui::Grid *grid, const QStringList &heads, const QList<QVariantList> &rows, int blankRows)
{
    grid->useOwnCells();
    // Shrinking to the heading row before growing again keeps lines of an earlier, longer fill
    // from staying below a shorter one.
    grid->setRows(1);
    grid->setCols(int(heads.size()) + 1);
    // Column 0 is left free, so heading c goes to column c + 1, and the values below follow the
    // same shift.
    for (int c = 0; c < heads.size(); ++c)
        grid->setCellText(0, c + 1, heads[c]);
    // Row 0 holds the headings. With blankRows 5, no data gives max(5, 1) + 1 = 6 rows, and 5 data
    // rows give max(5, 6) + 1 = 7, which leaves the last one blank.
    grid->setRows(std::max<int>(blankRows, int(rows.size()) + 1) + 1);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            grid->setCellText(r + 1, c + 1, rows[r][c]);
    for (int c = 1; c <= heads.size(); ++c)
        grid->autoFit(c);
}

} // namespace stampform_detail

using namespace stampform_detail;

STAMPFOIMP::STAMPFOIMP(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("STAMP Import"))
{
    setObjectName(QStringLiteral("STAMPFOIMP"));
    using ui::Field;
    auto &k = m_kit;
    // Each field joins the section opened last, so the order of these calls decides where a
    // control lands. The names are also the keys by which the handlers find the controls: renaming
    // one means changing its lookups and the tab order too.
    k.section(QStringLiteral("Import"), 4, QStringLiteral("fraImport"));
    k.field(Field::list(QStringLiteral("Combo3"), QStringLiteral("Exchange")));
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("File Type"), StampFileTypes));
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("Trade Date")));
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("NCL")));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("File Name")).spanning(3).onNewRow());
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("Open File"), [this] { chooseFile(QStringLiteral("Text1")); })
                .tip(QStringLiteral("Open File")));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Import Basis"),
                        {QStringLiteral("Actual Code"), QStringLiteral("Short Code")})
                .onNewRow());
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Only")));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Pro Code"), 10).upper());
    k.field(Field::label(QStringLiteral("Text2"), QStringLiteral("Records")));
    k.section(QStringLiteral("Blank Client Codes"), 1, QStringLiteral("fraBlank"));
    m_missing = new ui::Grid;
    m_missing->setObjectName(QStringLiteral("fp1"));
    m_missing->setMinimumHeight(110);
    k.widget(m_missing, 1);

    k.section(QStringLiteral("Stamp Matching"), 4, QStringLiteral("fraMatch"));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Control Code"), 10).upper());
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Delete Posting")));
    k.field(Field::action(QStringLiteral("Command4"), QStringLiteral("Post"), [this] { POST(); }));
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("Show"), [this] { Show(); }));
    m_match = new ui::Grid;
    m_match->setObjectName(QStringLiteral("fp2"));
    m_match->setMinimumHeight(130);
    k.widget(m_match, 4);

    k.section(QStringLiteral("Stamp File Bank Post"), 4, QStringLiteral("fraBank"));
    k.field(Field::list(QStringLiteral("Combo5"), QStringLiteral("Exchange")));
    k.field(Field::list(QStringLiteral("Combo4"), QStringLiteral("File Type"), StampFileTypes));
    k.field(Field::date(QStringLiteral("Text10"), QStringLiteral("Trade Date")));
    k.field(Field::date(QStringLiteral("Text8"), QStringLiteral("Posting Date")));
    k.field(Field::text(QStringLiteral("Text9"), QStringLiteral("File Name")).spanning(3).onNewRow());
    k.field(Field::action(QStringLiteral("Command6"), QStringLiteral("Open File"), [this] { chooseFile(QStringLiteral("Text9")); }));
    k.field(Field::text(QStringLiteral("Text7"), QStringLiteral("Bank Code"), 10).upper().onNewRow());
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Stamp Control A/c"), 10).upper());
    k.field(Field::check(QStringLiteral("Check5"), QStringLiteral("NCL")));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Delete Posting")));
    k.field(Field::action(QStringLiteral("Command7"), QStringLiteral("Proceed"), [this] { Proceed(); }));

    k.button({QStringLiteral("Command2"), QStringLiteral("&Import"), {}, [this] { Import(); }});
    k.button(ui::Button::exit(QStringLiteral("Command3"), QStringLiteral("&Exit")));
    k.button(ui::Button::exit(QStringLiteral("Command8")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    k.tabOrder({QStringLiteral("Combo3"), QStringLiteral("Combo2"), QStringLiteral("Text3"), QStringLiteral("Text1"),
                QStringLiteral("Command1"), QStringLiteral("Combo1"), QStringLiteral("Text4"), QStringLiteral("Command2"),
                QStringLiteral("Command3")});

    m_kit.as<QComboBox>(QStringLiteral("Combo1"))->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Needs the built controls, so it follows build(). The order inside counts as well:
    // exchangeChosen() reads Combo3, and bankTradeDateLeft() reads Text10 and Combo5, so these are
    // set before the calls.
    k.guarded([this] {
        auto &db = m_session.db();
        const QDate today = proposedDate(m_session);
        for (const char *box : {"Combo3", "Combo5"}) {
            ui::FillExchangeCombo(m_kit.as<QComboBox>(QString::fromLatin1(box)), m_session.exchanges);
            m_kit.setText(QString::fromLatin1(box), m_session.exchange);
        }
        m_kit.setDate(QStringLiteral("Text3"), today);
        m_kit.setDate(QStringLiteral("Text10"), today);
        m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("Actual Code"));
        m_kit.setText(QStringLiteral("Combo2"), QStringLiteral("01"));
        m_kit.setText(QStringLiteral("Combo4"), QStringLiteral("01"));
        exchangeChosen();
        // One control account is offered to both the matching and the bank section; when none is
        // found, both boxes stay as they are.
        if (const auto control = FindStampControl(db, m_session.exchange)) {
            m_kit.setText(QStringLiteral("Text5"), *control);
            m_kit.setText(QStringLiteral("Text6"), *control);
        }
        m_kit.setText(QStringLiteral("Text7"), GetClearingBank(db, m_session.exchange));
        bankTradeDateLeft();
    });
    // activated is sent for a choice made by the operator, not for a change made in code, which is
    // why exchangeChosen() is also called directly while the defaults are filled in.
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo3")), &QComboBox::activated, this,
            [this] { m_kit.guarded([this] { exchangeChosen(); }); });
    k.onLeave(QStringLiteral("Text10"), [this] { bankTradeDateLeft(); });
    // Both grids open with headings and blank rows only. The headings and blank counts are
    // repeated in Import() and Show(), so a changed column has to be changed there too.
    fillGrid(m_missing, {QStringLiteral("OrgClientcd"), QStringLiteral("Client Code")}, {}, 5);
    fillGrid(m_match, {QStringLiteral("Code"), QStringLiteral("File Stamp"), QStringLiteral("Bill Stamp"), QStringLiteral("Diff.")}, {},
             15);
    // Comes after all the filling, so that the defaults set above do not count as the operator's
    // changes.
    k.markClean();
    resize(900, 740);
}

// Follows the exchange of the import section: looks up its pro code and rewords the Check4 tick,
// whose caption depends on the exchange. The tick itself stays on or off as it was.
void STAMPFOIMP::exchangeChosen()
{
    const QString exchange = m_kit.text(QStringLiteral("Combo3"));
    if (const auto proCode = FindProCode(m_session.db(), exchange))
        m_kit.setText(QStringLiteral("Text4"), *proCode);
    m_kit.as<QCheckBox>(QStringLiteral("Check4"))->setText(standardLayoutCaption(exchange));
}

// Proposes the bank posting date: the next working day after the trade date, worked out for the
// bank section's exchange with its GetMtmDays value. It writes over whatever the posting date box
// holds, a date typed by hand included.
void STAMPFOIMP::bankTradeDateLeft()
{
    const QDate trade = m_kit.date(QStringLiteral("Text10"));
    // Without a valid trade date there is nothing to count from, so the posting date is left
    // alone.
    if (!trade.isValid())
        return;
    const QString exchange = m_kit.text(QStringLiteral("Combo5"));
    auto &db = m_session.db();
    m_kit.setDate(QStringLiteral("Text8"), NextWorkingDay(db, trade, exchange, GetMtmDays(db, exchange)));
}

// Serves both Open File buttons: the box named gives the dialog its starting path and takes the
// result. A cancelled dialog returns an empty name, and the box then keeps its text.
void STAMPFOIMP::chooseFile(const QString &box)
{
    const QString file = ui::pickFileToOpen(this, QStringLiteral("Open File To Import"), m_kit.text(box),
                                            QStringLiteral("Csv Files (*.csv);;All Files (*.*)"));
    if (!file.isEmpty())
        m_kit.setText(box, QDir::toNativeSeparators(file));
}

// Unlike the two postings, Delete Only is not handled here as a separate branch: it travels in the
// request, and importStampFile() gets the same call either way.
void STAMPFOIMP::Import()
{
    StampImportRequest rq;
    rq.exchange = m_kit.text(QStringLiteral("Combo3"));
    rq.fileType = m_kit.text(QStringLiteral("Combo2"));
    rq.tradeDate = m_kit.date(QStringLiteral("Text3"));
    rq.path = m_kit.text(QStringLiteral("Text1"));
    // Any text other than exactly "Short Code" means the actual code, so the wording in the
    // combo's list and this comparison must change together.
    rq.basis = m_kit.text(QStringLiteral("Combo1")) == QLatin1String("Short Code") ? ImportBasis::ShortCode : ImportBasis::ActualCode;
    rq.deleteOnly = m_kit.checked(QStringLiteral("Check1"));
    rq.proCode = m_kit.text(QStringLiteral("Text4"));
    rq.standard = m_kit.checked(QStringLiteral("Check4"));
    rq.user = m_session.LoginUser;
    // The request is captured by value and the work uses the database passed to it, so the worker
    // touches neither the controls nor the session, which belong to the GUI thread. The result is
    // shown only after the run has returned.
    const StampImportResult r = m_kit.runOffThread<StampImportResult>(
        m_session.db(), QStringLiteral("The stamp import was stopped: nothing of the file was imported."), [rq](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("importing the stamp file"));
            return importStampFile(db, rq);
        });
    m_kit.setText(QStringLiteral("Text2"), QString::number(r.lines));
    if (!r.missing.isEmpty()) {
        QList<QVariantList> rows;
        // Each entry is a pair: the first part goes under "OrgClientcd", the second under "Client
        // Code".
        for (const auto &m : r.missing)
            rows.append({m.first, m.second});
        fillGrid(m_missing, {QStringLiteral("OrgClientcd"), QStringLiteral("Client Code")}, rows, 5);
    }
    Messages::current().show(r.message, r.title, Messages::Icon::Information);
}

// Posts or cancels the client stamp. The control code comes from the matching section, the trade
// date, exchange and file type from the import section.
void STAMPFOIMP::POST()
{
    ClientStampRequest rq{m_kit.date(QStringLiteral("Text3")), m_kit.text(QStringLiteral("Combo3")), m_kit.text(QStringLiteral("Combo2")),
                          m_kit.text(QStringLiteral("Text5")), m_session.LoginUser};
    auto &db = m_session.db();
    const QString day = m_kit.text(QStringLiteral("Text3"));
    // Cancelling uses the session's database directly and ends the method, so no plan is made and
    // no question asked. A count of 0 means there was nothing to cancel and gets its own message.
    if (m_kit.checked(QStringLiteral("Check2"))) {
        const int removed = cancelClientStamp(db, rq);
        Messages::current().information(removed == 0 ? QStringLiteral("No STAMP Posting for %1 to cancel.").arg(day)
                                                     : QStringLiteral("STAMP Posting for %1 Cancelled Successfully\n%2 removed.")
                                                           .arg(day, counted(removed, QStringLiteral("ledger line"))));
        return;
    }
    const QString stopped = QStringLiteral("The stamp posting was stopped: nothing was posted.");
    // Planning and posting are separate runs so that the question between them can be asked on the
    // GUI thread. It is asked only if the plan found an earlier posting; a refusal returns before
    // the second run, with nothing posted.
    const ClientStampPlan plan = m_kit.runOffThread<ClientStampPlan>(db, stopped, [rq](db::Database &d, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("working out the stamp duty"));
        return planClientStamp(d, rq);
    });
    if (plan.posted && !Messages::current().ask(QStringLiteral("STAMP already Posted!,Do you Want to RePost?"), QString()))
        return;
    // Posts the plan made above instead of working it out again, so what goes to the ledger is
    // what was planned before the question.
    const PostingCount n = m_kit.runOffThread<PostingCount>(db, stopped, [plan](db::Database &d, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("posting the stamp duty"));
        return postClientStamp(d, plan);
    });
    Messages::current().information(clientStampPostedText(rq, n));
}

// Sets the file stamp against the bill stamp per code for the import section's trade date and
// exchange; the file type plays no part. The matching runs on the GUI thread, without
// runOffThread.
void STAMPFOIMP::Show()
{
    const QList<StampMatchRow> rows = matchStamp(m_session.db(), m_kit.date(QStringLiteral("Text3")), m_kit.text(QStringLiteral("Combo3")));
    QList<QVariantList> cells;
    for (const StampMatchRow &r : rows)
        cells.append({r.code, r.fileStamp.toFixed(2), r.billStamp.toFixed(2), r.diff.toFixed(2)});
    fillGrid(m_match, {QStringLiteral("Code"), QStringLiteral("File Stamp"), QStringLiteral("Bill Stamp"), QStringLiteral("Diff.")}, cells,
             15);
    // Columns 2 to 4 hold the three amounts, written with two decimals, so right alignment puts
    // their decimal points under each other.
    for (int c = 2; c <= 4; ++c)
        m_match->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
}

// Posts or deletes the bank stamp from the bank section's boxes alone; nothing chosen in the
// import section has a say here.
void STAMPFOIMP::Proceed()
{
    BankStampRequest rq;
    rq.exchange = m_kit.text(QStringLiteral("Combo5"));
    rq.fileType = m_kit.text(QStringLiteral("Combo4"));
    rq.tradeDate = m_kit.date(QStringLiteral("Text10"));
    rq.postingDate = m_kit.date(QStringLiteral("Text8"));
    rq.path = m_kit.text(QStringLiteral("Text9"));
    rq.bankAccount = m_kit.text(QStringLiteral("Text7"));
    rq.controlAccount = m_kit.text(QStringLiteral("Text6"));
    rq.ncl = m_kit.checked(QStringLiteral("Check5"));
    rq.user = m_session.LoginUser;
    auto &db = m_session.db();
    if (m_kit.checked(QStringLiteral("Check3"))) {
        const int removed = deleteBankStamp(db, rq);
        Messages::current().information(removed == 0 ? QStringLiteral("No bank stamp posting of %1 to delete.").arg(DateText::format(rq.tradeDate))
                                                     : QStringLiteral("Posting Deleted SuccessFully\n%1 removed.")
                                                           .arg(counted(removed, QStringLiteral("ledger line"))),
                                        QString());
        return;
    }
    const QString stopped = QStringLiteral("The bank stamp posting was stopped: nothing was posted.");
    // The file is read in the planning run, so its amount is known for the question below and a
    // run stopped here has posted nothing.
    const BankStampPlan plan = m_kit.runOffThread<BankStampPlan>(db, stopped, [rq](db::Database &d, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("reading the bank stamp file"));
        return planBankStamp(d, rq);
    });
    // Asked on each posting, not just on a repeat as in POST(): the operator confirms the planned
    // amount, 1250.5 being shown as 1250.50. Cancel returns before the posting run.
    if (!Messages::current().ask(QStringLiteral("Amount: %1 Posted ").arg(plan.amount.toFixed(2)), QStringLiteral("Confirm"),
                                 Messages::Answers::OkCancel))
        return;
    const PostingCount n = m_kit.runOffThread<PostingCount>(db, stopped, [plan](db::Database &d, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("posting the bank stamp"));
        return postBankStamp(d, plan);
    });
    // All six values go in through a single arg call, which fills the places in one pass, so a
    // percent sign inside an account code is not taken for a place marker. %6 follows %5 without a
    // space, so the earlier-stamp text has to bring its own separator.
    Messages::current().information(QStringLiteral("Bank stamp of %1 posted: %2, %3 on %4 and %5%6.")
                                        .arg(DateText::format(rq.tradeDate), plan.amount.toFixed(2), counted(n.lines, QStringLiteral("ledger line")),
                                             rq.bankAccount, rq.controlAccount, EarlierStampText(n)));
}

// The form is looked up by this name, not by its class, so whatever opens it must use the same
// string.
KOVRA_REGISTER_FORM("m_stmpimp", [](Session &s, QWidget *parent) -> QWidget * { return new STAMPFOIMP(s, parent); });

} // namespace kovra::charges
