/*
 * Turns the boxes of a form into request structs and runs the database work behind viewing,
 * printing and exporting contract notes. request() feeds exportNotes() and prepareReport(), which
 * showNotes() and printNotes() share; prePrintedRequest() serves the company layout branch of
 * showNotes(). Box values are copied into the work before runOffThread gets it, because widgets
 * may be touched only on the form's thread, and the work uses the Database it is handed.
 * FrmContView stands apart: it lays out a table that was read before the dialog was built.
 */
#include "contractnotes/forms/contfo.h"
#include "common/ProposedDate.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "contractnotes/ContractNumbering.h"
#include "contractnotes/PrePrintedLayouts.h"
#include "contractnotes/PrePrintedRun.h"
#include "core/Counted.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "report/Report.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"

#include <QMenuBar>
#include <QVBoxLayout>

namespace kovra::contractnotes {

// Declares the boxes and buttons first and fills the dates only after build(). The branch and
// group lists are read outside guarded, so an exception from either read leaves the constructor
// and no form comes into being.
contfo::contfo(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("contfo"));
    setWindowTitle(QStringLiteral("Contract Note"));
    auto &db = session.db();
    const db::Column &code = schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"));
    m_kit.section(QStringLiteral("Contract Note ") + session.exchange, 2);
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date Fr.")));
    m_kit.field(ui::Field::date(QStringLiteral("Text4"), QStringLiteral("To")));
    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("Client")).column(code).upper());
    m_kit.field(ui::Field::text(QStringLiteral("Text3"), QString()).column(code).upper());
    // The empty first entry lets the branch stay unchosen; the requests then carry an empty
    // string. The group list below works the same way.
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Branch"), QStringList{QString()} + BranchCodes(db)));
    m_kit.field(ui::Field::list(QStringLiteral("Combo2"), QStringLiteral("Group"), QStringList{QString()} + ClientGroups(db)));
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Pre Printed")));
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("Date Range")));
    m_kit.field(ui::Field::check(QStringLiteral("Check3"), QStringLiteral("Without Taxes")));
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("View(F11)"), Qt::Key_F11, [this] { showNotes(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Dos Print(F12)"), Qt::Key_F12, [this] { printNotes(); }});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("Export(F7)"), Qt::Key_F7, [this] { exportNotes(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command5")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    // The menu actions are connected here by hand and not declared as kit buttons, so each handler
    // enters guarded itself.
    if (auto *bar = m_kit.menuBar()) {
        QAction *viewNotes = bar->addAction(QStringLiteral("View"));
        viewNotes->setObjectName(QStringLiteral("m_view"));
        connect(viewNotes, &QAction::triggered, this, [this] { m_kit.guarded([this] { showNotes(); }); });
        QAction *view = bar->addAction(QStringLiteral("Contract View"));
        view->setObjectName(QStringLiteral("contview"));
        connect(view, &QAction::triggered, this, [this] {
            m_kit.guarded([this] {
                // The table is complete before the dialog is made, so a read that throws opens no
                // window.
                const report::ReportTable numbers = m_kit.runOffThread<report::ReportTable>(
                    m_session.db(), QStringLiteral("The contract numbers' read was stopped: nothing was shown."),
                    [from = m_kit.date(QStringLiteral("Text1")), to = m_kit.date(QStringLiteral("Text4")),
                     clientFrom = m_kit.text(QStringLiteral("Text2")), clientTo = m_kit.text(QStringLiteral("Text3"))](db::Database &db,
                                                                                                                    const ui::RunSteps &steps) {
                        steps.say(QStringLiteral("reading the contract numbers"));
                        return ContractNumberList(db, from, to, clientFrom, clientTo);
                    });
                // The dialog is a local with its grid as a child: both are gone when this block
                // ends, so nothing may keep a pointer to them.
                FrmContView form(numbers, this);
                ui::runModal(form);
            });
        });
    }
    // Leaving the first date overwrites the second, even one already set: with the 5th in Text1
    // and the 9th in Text4, both end on the 5th. A range is therefore entered with Text4 last. An
    // invalid date leaves Text4 as it was.
    m_kit.onLeave(QStringLiteral("Text1"), [this] {
        const QDate d = m_kit.date(QStringLiteral("Text1"));
        if (d.isValid())
            m_kit.setDate(QStringLiteral("Text4"), d);
    });
    m_kit.onLeave(QStringLiteral("Text2"), [this] {
        const QString client = m_kit.text(QStringLiteral("Text2"));
        if (client.isEmpty())
            return;
        // The refusal is thrown before Text3 is touched, so an unknown code never reaches the
        // second client box. An empty Text2 has already returned above, without a lookup and
        // without clearing Text3.
        if (!ClientExists(m_session.db(), client))
            throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text2"), QStringLiteral("Message"));
        m_kit.setText(QStringLiteral("Text3"), client);
    });
    // The date is worked out before either box is set, so if that throws, both stay as build()
    // left them.
    m_kit.guarded([&] {
        const QDate today = proposedDate(session);
        m_kit.setDate(QStringLiteral("Text1"), today);
        m_kit.setDate(QStringLiteral("Text4"), today);
    });
    resize(560, 300);
}

// Carries one date, that of Text1, and the client range; client repeats the start of the range.
// The user fields come from the session, not from boxes, so the operator cannot change them here.
NoteReportRequest contfo::request() const
{
    NoteReportRequest r;
    r.exchange = m_session.exchange;
    r.date = m_kit.date(QStringLiteral("Text1"));
    r.clientFrom = m_kit.text(QStringLiteral("Text2"));
    r.clientTo = m_kit.text(QStringLiteral("Text3"));
    r.client = r.clientFrom;
    r.userFlag = m_session.USERFLAG;
    r.userBranch = m_session.BRANCHNAME;
    r.userSubBranch = m_session.SubBranchname;
    return r;
}

// Checks the date before any work starts, so a missing one costs no database read. The same copied
// request goes to the layout and to the rows, which keeps the two in step whatever happens to the
// boxes meanwhile.
std::shared_ptr<report::Report> contfo::prepareReport()
{
    const NoteReportRequest r = request();
    if (!r.date.isValid())
        throw Refusal(QStringLiteral("Enter Trade Date"), QStringLiteral("Text1"), QStringLiteral("Contract Note"),
                      Messages::Icon::Critical);
    return m_kit.runOffThread<std::shared_ptr<report::Report>>(
        m_session.db(), QStringLiteral("The contract notes' read was stopped: nothing was shown or printed."),
        [r, prePrinted = m_kit.checked(QStringLiteral("Check1"))](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading the contract notes"));
            if (prePrinted)
                return std::make_shared<report::Report>(PrePrintedNoteLayout(db, r), PrePrintedNoteRows(db, r));
            return std::make_shared<report::Report>(StandardNoteLayout(r), StandardNoteRows(db, r));
        });
}

// Unlike request(), this one takes both dates, the branch and the tax choice. The group box is not
// part of it; only exportNotes() reads that.
PrePrintedRequest contfo::prePrintedRequest() const
{
    PrePrintedRequest r;
    r.exchange = m_session.exchange;
    r.from = m_kit.date(QStringLiteral("Text1"));
    r.to = m_kit.date(QStringLiteral("Text4"));
    r.clientFrom = m_kit.text(QStringLiteral("Text2"));
    r.clientTo = m_kit.text(QStringLiteral("Text3"));
    r.branch = m_kit.text(QStringLiteral("Combo1"));
    r.userFlag = m_session.USERFLAG;
    r.userBranch = m_session.BRANCHNAME;
    r.userSubBranch = m_session.SubBranchname;
    r.withoutTaxes = m_kit.checked(QStringLiteral("Check3"));
    return r;
}

// Takes one of two paths: a company with its own layout gets a file written and printed, and no
// report window; any other company gets prepareReport() on screen. Check1 matters only on the
// second path.
void contfo::showNotes()
{
    // A company printing on its own stationery gets its layout as text for
    // the dot-matrix printer; the boxes are left as the operator set them.
    const QString layout = companyNoteLayout(m_session.CompPrefix);
    if (!layout.isEmpty()) {
        // The layout is looked up while the captures are made, before the work begins. The work
        // dereferences format, so a name that companyNoteLayout returns has to be one that
        // prePrintedLayout knows.
        const int notes = m_kit.runOffThread<int>(
            m_session.db(), QStringLiteral("The contract notes' print was stopped: nothing was printed."),
            [format = prePrintedLayout(layout), r = prePrintedRequest()](db::Database &db, const ui::RunSteps &steps) {
                steps.say(QStringLiteral("writing the contract notes"));
                return writePrePrintedFile(db, *format, r);
            });
        // Takes no argument: it relies on the file written by the step above, so the two must stay
        // in this order.
        const QString printed = printPrePrintedFile();
        // arg applies only to the literal after the plus, so the text of kPrePrintedDone is not
        // searched for place markers. For 3 notes the second line begins "3 contract notes: ".
        Messages::current().information(QString::fromLatin1(kPrePrintedDone) + QStringLiteral("\n%1: %2").arg(counted(notes, QStringLiteral("contract note")), printed));
        return;
    }
    auto report = prepareReport();
    ui::FrmMG13::showReport(report, QStringLiteral("Contract Note"));
}

// The name passed to printText depends on Check1, the same box that chose the layout in
// prepareReport(), so the two choices have to change together.
void contfo::printNotes()
{
    auto report = prepareReport();
    report->printText(m_kit.checked(QStringLiteral("Check1")) ? QStringLiteral("printcont") : QStringLiteral("print"));
}

// Writes the pre-printed layout whether or not Check1 is ticked; here that box decides only
// whether the notes are numbered first.
void contfo::exportNotes()
{
    NoteReportRequest r = request();
    if (!r.date.isValid())
        throw Refusal(QStringLiteral("Enter Trade Date"), QStringLiteral("Text1"), QStringLiteral("Contract Note"),
                      Messages::Icon::Critical);
    // Left empty when Check1 is off, and the work then skips the numbering step. The request is
    // filled here because it reads boxes, which the work must not do.
    std::optional<ReportNumberingRequest> numbering;
    if (m_kit.checked(QStringLiteral("Check1"))) {
        ReportNumberingRequest n;
        n.exchange = r.exchange;
        n.from = r.date;
        n.dateRange = m_kit.checked(QStringLiteral("Check2"));
        n.branch = m_kit.text(QStringLiteral("Combo1"));
        n.group = m_kit.text(QStringLiteral("Combo2"));
        n.client = r.clientFrom;
        numbering = n;
    }
    m_kit.runOffThread(m_session.db(), QStringLiteral("The contract notes' export was stopped: nothing was exported."),
                       [r, numbering, path = workFile(QStringLiteral("report.txt"))](db::Database &db, const ui::RunSteps &steps) {
                           // Numbering comes before the rows are read below, so that the read runs
                           // on notes already numbered. Swapping the steps would write the file
                           // from the state before numbering.
                           if (numbering) {
                               steps.say(QStringLiteral("numbering the contract notes"));
                               NumberReportNotes(db, *numbering);
                           }
                           steps.say(QStringLiteral("writing the contract notes"));
                           report::Report(PrePrintedNoteLayout(db, r), PrePrintedNoteRows(db, r)).writeText(path);
                       });
    Messages::current().show(QStringLiteral("CDS Contract Note Exported"), QString(), Messages::Icon::None);
}

// Copies the table into the grid and keeps no reference to it, so the caller's table need not
// outlive the constructor.
FrmContView::FrmContView(const report::ReportTable &t, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmContView"));
    setWindowTitle(QStringLiteral("Contract Note View"));
    auto *layout = new QVBoxLayout(this);
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    layout->addWidget(m_grid);
    // One extra column and row: row 0 holds the field names and column 0 gets no text. With 3
    // fields and 5 rows the grid is 4 by 6, and the last value lands in row 5, column 3. An empty
    // table still shows its headings.
    m_grid->setCols(int(t.fields.size()) + 1);
    m_grid->setRows(int(t.rows.size()) + 1);
    for (int c = 0; c < t.fields.size(); ++c)
        m_grid->setCellText(0, c + 1, t.fields.at(c));
    // Each row must hold a value for every field, since the inner loop runs to the field count and
    // not to the row's own length.
    for (int r = 0; r < t.rows.size(); ++r)
        for (int c = 0; c < t.fields.size(); ++c)
            m_grid->setCellText(r + 1, c + 1, t.rows.at(r).at(c));
    // Fitted after the cells are filled, as the widths depend on their text; column 0 is left out.
    for (int c = 1; c <= t.fields.size(); ++c)
        m_grid->autoFit(c);
    resize(560, 420);
}

// The form is handed its parent, so Qt deletes it along with that widget; with a null parent the
// caller has to.
KOVRA_REGISTER_FORM("m_ContNote", [](Session &s, QWidget *parent) -> QWidget * { return new contfo(s, parent); });

} // namespace kovra::contractnotes
