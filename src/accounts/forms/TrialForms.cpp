/*
 * Shows trial balance, balance sheet, profit and loss and debtor/creditor figures, as reports or
 * in grids that can be clicked through to the detail. The report forms collect criteria, build a
 * report and view it, write it to report.txt or print from that file. The grid forms keep the
 * fetched lines in a member and use the clicked row as an index into it: balance sheet, then sub
 * groups, then accounts, then the ledger. The two group windows are shared through g_summ. Grid
 * methods here mostly count from 1, Qt's own from 0, so indexes shift by one between them.
 */
#include "accounts/forms/TrialForms.h"

#include "accounts/forms/ClFinLed_New.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "core/DocumentFile.h"
#include "core/ProgramFolder.h"
#include "report/PrinterChoice.h"
#include "report/TextReport.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/InputHelpers.h"
#include "ui/ReportPrinting.h"
#include "ui/WorkArea.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace kovra::accounts {

using ui::Field;

namespace {

// Two option buttons in a frame, the first chosen.
QGroupBox *trialOptions(const char *frame, const QString &title, const char *a, const QString &ca, const char *b, const QString &cb,
                        QRadioButton *&ra, QRadioButton *&rb)
{
    // The box is made without a parent; the caller hands it to a form kit. Both buttons sit in the
    // same box, which makes them exclude each other. The first is checked before the caller
    // connects its handlers, so this sets the state silently.
    auto *box = new QGroupBox(title);
    box->setObjectName(QString::fromLatin1(frame));
    auto *lay = new QHBoxLayout(box);
    ra = new QRadioButton(ca);
    ra->setObjectName(QString::fromLatin1(a));
    rb = new QRadioButton(cb);
    rb->setObjectName(QString::fromLatin1(b));
    lay->addWidget(ra);
    lay->addWidget(rb);
    ra->setChecked(true);
    return box;
}

// "As On" or a "Date Range": the frame of the two choices, "As On" chosen,
// and the two date boxes (Text1 "As On Date", Text2 "Date To").
void asOnOrRange(ui::FormKit &k, QRadioButton *&asOn, QRadioButton *&range)
{
    // Text1 has two uses: the closing date for "As On" and the first date for a range. The forms
    // relabel it and hide or show Text2 to match, and periodOf() reads the boxes by the same rule.
    k.section(QString(), 3);
    k.widget(trialOptions("Frame1", QStringLiteral("Select "), "Option1", QStringLiteral("As On"), "Option2", QStringLiteral("Date Range"),
                          asOn, range),
             1);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("As On Date")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")));
}

// The read-only list of a window ("Grid1"), in a section of its own.
ui::Grid *listSection(ui::FormKit &k, const QSize &minimum)
{
    k.section(QString(), 1);
    auto *g = new ui::Grid;
    g->setObjectName(QStringLiteral("Grid1"));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setMinimumSize(minimum);
    k.widget(g, 1);
    return g;
}

// The period of the two date boxes: up to Text1 "As On", else Text1 to Text2.
BalanceSheetPeriod periodOf(const ui::FormKit &k, const QRadioButton *asOn)
{
    // With "As On", p.from stays a null date and Text2 is not read, so a date left in the hidden
    // box has no effect.
    BalanceSheetPeriod p;
    p.asOn = asOn->isChecked();
    if (p.asOn) {
        p.to = k.date(QStringLiteral("Text1"));
    } else {
        p.from = k.date(QStringLiteral("Text1"));
        p.to = k.date(QStringLiteral("Text2"));
    }
    return p;
}

// Amount columns: two decimals, right aligned.
void amountColumns(ui::Grid *g, const QList<int> &columns)
{
    // Columns count from 1 here, so {2, 4} means the second and the fourth.
    for (int c : columns) {
        g->setColumnFormat(c, QStringLiteral("0.00"));
        g->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Gives the grid its column count and headings. With the default of zero rows it also empties the
// grid, which lets TrialChk switch one grid between a one-column and a five-column list.
void trialHeadings(ui::Grid *g, const QStringList &h, int rows = 0)
{
    auto *cells = g->cells();
    cells->setShape(rows, int(h.size()));
    for (int c = 0; c < h.size(); ++c) {
        cells->column(c).heading = h[c];
        cells->columnChanged(c);
    }
}

// The text print's file, where it was written.
QString writeReportText(const report::Report &r)
{
    // One fixed name serves the trial balance, balance sheet and debtors forms, so the file holds
    // whichever of them wrote last.
    const QString file = workFile(QStringLiteral("report.txt"));
    r.writeText(file);
    return file;
}

// Export's confirmation names the file it wrote: no box asks where it goes.
void reportExported(const QString &file)
{
    Messages::current().information(QStringLiteral("Report Exported Successfully!\n") + QDir::toNativeSeparators(file));
}

// Labels are found by name, "lbl" plus the field's name: "Text1" gives "lblText1". If there is no
// such label, nothing happens.
void setLabel(QWidget *form, const char *name, const QString &text)
{
    if (auto *l = form->findChild<QLabel *>(QStringLiteral("lbl") + QString::fromLatin1(name)))
        l->setText(text);
}

// Hides or shows a field together with its label. The label may be missing, but the control is
// used unchecked, so the name must be one the kit holds.
void showField(ui::FormKit &kit, QWidget *form, const char *name, bool on)
{
    kit.control(QString::fromLatin1(name))->setVisible(on);
    if (auto *l = form->findChild<QLabel *>(QStringLiteral("lbl") + QString::fromLatin1(name)))
        l->setVisible(on);
}

// Slot 0 holds the level 2 window and slot 1 the level 3 window. These windows delete themselves
// on close; QPointer then turns null, which is how instance() knows to build a new one.
QPointer<TrialSumm> g_summ[2];

} // namespace

// --- TRIALFRM ----------------------------------------------------------------------------------

TRIALFRM::TRIALFRM(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Trial Balance"))
{
    setObjectName(QStringLiteral("TRIALFRM"));
    setAttribute(Qt::WA_DeleteOnClose);
    db::Database &db = session.db();
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges + QStringList{QStringLiteral("All")}));
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Branch"), QStringList{QString()} + branchCodes(db)).upper());
    k.field(Field::combo(QStringLiteral("Combo3"), QStringLiteral("Group"), QStringList{QString()} + mainGroups(db)));
    k.widget(trialOptions("Frame1", QString(), "Option1", QStringLiteral("As On Date"), "Option2", QStringLiteral("Date Range"), m_asOn,
                          m_range),
             1);
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("As On Date")));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("From")).onNewRow());
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("To")));
    k.section(QString(), 4);
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Opening Only")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Ignore Nil Balances")));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Include NSE")));
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("Show Margin")));
    k.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), Qt::Key_F11, [this] { view(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Dos Print(F12)"), Qt::Key_F12, [this] { dosPrint(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Export(F7)"), Qt::Key_F7, [this] { exportReport(); }});
    k.button({QStringLiteral("mnu_new_Trial"), QStringLiteral("New Trial Balance"), {}, [this] { newTrial(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    k.build();
    auto *check = k.optionsMenu()->addAction(QStringLiteral("Trial Difference Checking"));
    check->setObjectName(QStringLiteral("m_trialchk"));
    connect(check, &QAction::triggered, this, [this] { m_kit.guarded([this] { openTrialCheck(); }); });
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.setText(QStringLiteral("Combo1"), QStringLiteral("All"));
    k.setChecked(QStringLiteral("Check2"), true);
    k.setChecked(QStringLiteral("Check4"), true);
    // The handlers listen to clicked, which a setChecked() call does not emit. asOnMode() and
    // rangeMode() can therefore check their own button without being called again.
    connect(m_asOn, &QRadioButton::clicked, this, [this] { asOnMode(); });
    connect(m_range, &QRadioButton::clicked, this, [this] { rangeMode(); });
    // Brings the date boxes in line with the button trialOptions() checked, because that happened
    // before the handlers were connected.
    asOnMode();
    resize(760, 300);
}

// Empties and locks the range boxes so that no date of the unused choice stays visible, then
// proposes the last day of the financial year. A date typed earlier in Text3 is replaced.
void TRIALFRM::asOnMode()
{
    m_asOn->setChecked(true);
    m_kit.setText(QStringLiteral("Text1"), QString());
    m_kit.setText(QStringLiteral("Text2"), QString());
    m_kit.setEnabled(QStringLiteral("Text1"), false);
    m_kit.setEnabled(QStringLiteral("Text2"), false);
    m_kit.setEnabled(QStringLiteral("Text3"), true);
    m_kit.setDate(QStringLiteral("Text3"), m_session.FinYrTo);
}

// The mirror of asOnMode(): the single date is emptied and locked, and the range is reset to the
// full financial year, whatever it held before.
void TRIALFRM::rangeMode()
{
    m_range->setChecked(true);
    m_kit.setText(QStringLiteral("Text3"), QString());
    m_kit.setEnabled(QStringLiteral("Text3"), false);
    m_kit.setDate(QStringLiteral("Text1"), m_session.FinYrFrom);
    m_kit.setDate(QStringLiteral("Text2"), m_session.FinYrTo);
    m_kit.setEnabled(QStringLiteral("Text1"), true);
    m_kit.setEnabled(QStringLiteral("Text2"), true);
}

// Copies the dates of both choices; asOn tells the reader of the structure which of them count.
// The "Include NSE" check box ends up in includeEquity.
TrialArgs TRIALFRM::args() const
{
    TrialArgs a;
    a.exchange = m_kit.text(QStringLiteral("Combo1"));
    a.branch = m_kit.text(QStringLiteral("Combo2"));
    a.group = m_kit.text(QStringLiteral("Combo3"));
    a.asOn = m_asOn->isChecked();
    a.asOnDate = m_kit.date(QStringLiteral("Text3"));
    a.from = m_kit.date(QStringLiteral("Text1"));
    a.to = m_kit.date(QStringLiteral("Text2"));
    a.openingOnly = m_kit.checked(QStringLiteral("Check1"));
    a.ignoreNil = m_kit.checked(QStringLiteral("Check2"));
    a.includeEquity = m_kit.checked(QStringLiteral("Check3"));
    a.showMargin = m_kit.checked(QStringLiteral("Check4"));
    return a;
}

// Viewing, export and printing each build their report here from the criteria of that moment. The
// paper is set after the printer is selected and whatever that selection returned, unlike the
// debtors list, which sets its paper on success alone.
std::shared_ptr<report::Report> TRIALFRM::PrepareTrialReport()
{
    auto r = trialReport(m_session.db(), args(), m_session.CompanyName);
    ui::selectDotMatrixPrinter(r->layout());
    r->layout().setPaper(report::PaperA3, report::Orientation::Portrait);
    return r;
}

void TRIALFRM::view() { ui::FrmMG13::showReport(PrepareTrialReport(), QStringLiteral("Trial Balance Report")); }

void TRIALFRM::trial_exp() { writeReportText(*PrepareTrialReport()); }

// The text file must be written before the batch starts, so the order of these two calls matters.
void TRIALFRM::dosPrint()
{
    trial_exp();
    report::runPrintBatch(QStringLiteral("print"));
}

void TRIALFRM::exportReport()
{
    reportExported(writeReportText(*PrepareTrialReport())); // a failure ends here: no confirmation
}

// The criteria are checked before the dialog is built, so a check that throws opens no window. The
// rows are loaded before the dialog runs, which lets it open at the width its texts need. The
// dialog keeps its own copy of the criteria for a later refresh.
void TRIALFRM::newTrial()
{
    const TrialArgs a = args();
    checkTrialArgs(m_session.db(), a);
    FRmTrialNet grid(m_session, this);
    grid.showTrial(a);
    ui::runModal(grid);
}

// Created without a parent and not kept: the window deletes itself on close and may outlive this
// form.
void TRIALFRM::openTrialCheck()
{
    auto *check = new TrialChk(m_session, nullptr);
    ui::showWindow(check);
}

// --- TrialChk ----------------------------------------------------------------------------------

TrialChk::TrialChk(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Trial Difference Checking"))
{
    setObjectName(QStringLiteral("TrialChk"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 2);
    // Takes the session's exchanges as they are, without the "All" entry the trial balance form
    // adds.
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    k.widget(trialOptions("Frame1", QString(), "Option1", QStringLiteral("Code Missing in Client Master"), "Option2",
                          QStringLiteral("Code Missing in Client Fixes"), m_master, m_fixes),
             1);
    k.section(QString(), 1);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setMinimumHeight(320);
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command2"), QStringLiteral("&Show"), {}, [this] { showMissingCodes(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Update"), {}, [this] { swapSameSideBills(); }});
    k.button({QStringLiteral("Command1"), QStringLiteral("&Exit"), {}, [this] { close(); }});
    k.build();
    k.exitsWithoutAsking(ui::Holds::Display);
    k.setText(QStringLiteral("Combo1"), session.exchange);
    resize(720, 520);
}

// The exchange and the option are read from the controls while the lambda is being created, on the
// calling side. The work itself uses the captured values and the database handed to it, so it
// touches neither widgets nor the session's connection.
void TrialChk::showMissingCodes()
{
    const QStringList codes = m_kit.runOffThread<QStringList>(
        m_session.db(), QStringLiteral("The codes' check was stopped: nothing was shown."),
        [exchange = m_kit.text(QStringLiteral("Combo1")), in = m_fixes->isChecked() ? MissingIn::ClientFixes : MissingIn::ClientMaster](
            db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("looking for the codes missing"));
            return codesMissing(db, exchange, in);
        });
    // Sets the grid back to one column, as the bill list may have left five there.
    trialHeadings(m_grid, {QStringLiteral("Code ")});
    QList<QVariantList> rows;
    for (const QString &c : codes)
        rows << QVariantList{c};
    m_grid->cells()->appendRows(rows);
    m_grid->autoFit(1);
}

// Shows the planned swaps. Amounts are written as text with two decimals, so 1250.5 appears as
// 1250.50, and their alignment is set by hand. The column widths are fitted last, once the texts
// are in place.
void TrialChk::listBills(const QList<SameSideBill> &bills)
{
    trialHeadings(m_grid, {QStringLiteral("Bill Date"), QStringLiteral("Bill No"), QStringLiteral("Client"), QStringLiteral("Debit"),
                           QStringLiteral("Credit")});
    QList<QVariantList> rows;
    for (const SameSideBill &b : bills)
        rows << QVariantList{DateText::format(b.date), b.billNo, b.client, b.debit.toFixed(2), b.credit.toFixed(2)};
    m_grid->cells()->appendRows(rows);
    for (int c = 4; c <= 5; ++c)
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    for (int c = 1; c <= 5; ++c)
        m_grid->autoFit(c);
}

// Works in four steps: plan off the thread, list the plan, ask, then swap off the thread. Nothing
// is swapped before the user has seen the list and agreed. An empty plan ends with a message and
// no question.
void TrialChk::swapSameSideBills()
{
    db::Database &db = m_session.db();
    // Used for both runs, planning and swapping.
    const QString stopped = QStringLiteral("The swap was stopped: no bill changed sides.");
    const QList<SameSideBill> bills = m_kit.runOffThread<QList<SameSideBill>>(db, stopped, [user = m_session.LoginUser](db::Database &on,
                                                                                                                   const ui::RunSteps &steps) {
        steps.say(QStringLiteral("looking for the bills to swap"));
        return planBillSwap(on, user);
    });
    // Listed before the empty check, so that a plan without bills also clears what the grid showed
    // before.
    listBills(bills);
    if (bills.isEmpty()) {
        Messages::current().information(QStringLiteral("No daily MTM or expiry bill has its detail rows on the side of its "
                                                       "ledger posting: nothing to swap."));
        return;
    }
    if (!Messages::current().ask(QStringLiteral("Swap the debit and credit of the detail rows of the %1 bill(s) listed?\n"
                                                "Yes: each listed bill's detail rows change sides. No: nothing changes.")
                                     .arg(bills.size()),
                                 QStringLiteral("Confirm?")))
        return;
    // Hands over the list the user confirmed instead of planning again, so the swap is asked for
    // exactly the bills that were listed. The list is captured by value and does not depend on
    // this method's variables.
    const BillSwapResult r = m_kit.runOffThread<BillSwapResult>(db, stopped, [user = m_session.LoginUser, bills](db::Database &on,
                                                                                                             const ui::RunSteps &steps) {
        steps.say(QStringLiteral("swapping the bills' sides"));
        return swapBillSides(on, user, bills);
    });
    Messages::current().information(billSwapDone(r));
}

// --- FRmTrialNet -------------------------------------------------------------------------------

FRmTrialNet::FRmTrialNet(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Trail Report"))
{
    setObjectName(QStringLiteral("FRmTrialNet"));
    m_company = new QLabel(session.CompanyName);
    m_company->setObjectName(QStringLiteral("Title0"));
    m_title = new QLabel(QStringLiteral("Trial Balance"));
    m_title->setObjectName(QStringLiteral("Title2"));
    QFont bold = m_company->font();
    bold.setBold(true);
    m_company->setFont(bold);
    m_title->setFont(bold);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setMinimumSize(1000, 460);
    m_kit.section(QString(), 1);
    m_kit.widget(m_company, 1);
    m_kit.widget(m_title, 1);
    m_kit.widget(m_grid, 1);
    // F8 repeats the query with the criteria of the last showing. Before a first showing there are
    // none, and the key does nothing.
    m_kit.button({QStringLiteral("Command5"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] {
                      if (m_args)
                          showTrial(*m_args);
                  }});
    m_kit.button({QStringLiteral("Command8"), QStringLiteral("E&xport "), {}, [this] {
                      const QString f = exportWorkbook();
                      Messages::current().information(QStringLiteral("File Successfully Exported : ") + f);
                  }});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("Exit(Esc)"), {}, [this] { reject(); }});
    m_kit.build();
    m_kit.exitsWithoutAsking(ui::Holds::Display);
    trialHeadings(m_grid, {QStringLiteral("Group"), QStringLiteral("Sub Group"), QStringLiteral("Sub sub Group"), QStringLiteral("A/C Code"),
                           QStringLiteral("Account Head Name"), QStringLiteral("Op.Balance"), QStringLiteral("Total Debit"),
                           QStringLiteral("Total Credit"), QStringLiteral("Debit Clos.Bal"), QStringLiteral("Credit Clos.Bal")});
    // Grid columns 6 to 10 are the five amounts, counted from 1; columnNeeds() sees the same ones
    // as 5 to 9.
    for (int c = 6; c <= 10; ++c)
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    fitColumns();
    // Installed after the first fitting. From here on a resize of the viewport fits the columns
    // again.
    m_grid->viewport()->installEventFilter(this);
}

// The width the grid needs besides its columns. The scroll bar is counted even while hidden, so
// its appearing does not cover the last column. With a header of 30, a bar of 17 and a frame of 1
// this gives 30 + 17 + 2 + 4 = 53.
int FRmTrialNet::gridChrome() const
{
    return m_grid->verticalHeader()->sizeHint().width() + m_grid->verticalScrollBar()->sizeHint().width() + 2 * m_grid->frameWidth()
           + 4;
}

// Measures three widths per column: least fits the heading, lines also fits the texts on account
// rows, and all fits the texts on every row. A name column with a heading of 60 pixels, a longest
// account text of 110 and a total's label of 200 gets 84, 122 and 212. Amount columns get their
// heading or 80, whichever is wider, and their cells are not measured. The result holds least <=
// lines <= all, which the two passes of fitColumns() build on.
FRmTrialNet::ColumnNeeds FRmTrialNet::columnNeeds() const
{
    const QFontMetrics heads(m_grid->horizontalHeader()->font());
    const QFontMetrics cells(m_grid->font());
    ColumnNeeds n;
    for (int c = 0; c < 10; ++c) {
        const int heading = heads.horizontalAdvance(m_grid->cells()->column(c).heading) + 24;
        int least = c < 5 ? heading : qMax(80, heading), lines = least, all = least;
        // The test on c skips the row scan for the amount columns, where the three widths are
        // equal.
        for (int r = 0; c < 5 && r < m_grid->model()->rowCount(); ++r) {
            const int wide = cells.horizontalAdvance(m_grid->model()->index(r, c).data().toString()) + 12;
            all = qMax(all, wide);
            // Grid rows are matched to m_rows by position. A grid row beyond the end of m_rows
            // counts as an account row, and the size test in front prevents reading past the list.
            if (r >= m_rows.size() || m_rows[r].kind == TrialGridRow::Account)
                lines = qMax(lines, wide);
        }
        n.least << least;
        n.lines << lines;
        n.all << all;
    }
    return n;
}

namespace trialforms {

// Shares `room` out among the name columns (0 to 4) towards `wanted`: a
// column that wants no more than an even share of what is left gets it all,
// the others split the rest evenly.
void shareOut(QList<int> &widths, const QList<int> &wanted, int &room)
{
    // Columns are served in order of how much they lack, the smallest first, so that what they
    // leave of their share goes to the later ones. With room for 90 and lacks of 10, 0, 50, 100
    // and 40 for columns 0 to 4, the order is 1, 0, 4, 2, 3 and they get 0, 10, 26, 27 and 27.
    // room ends at 0; whatever is not needed stays in it for the next call.
    QList<int> names{0, 1, 2, 3, 4};
    std::sort(names.begin(), names.end(), [&](int a, int b) { return wanted[a] - widths[a] < wanted[b] - widths[b]; });
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int c = names[i];
        // The share is the room left divided by the columns still waiting, so the last column
        // divides by 1 and takes up the rounding. Negative room counts as zero and widens nothing.
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        const int more = std::clamp(std::max(0, room) / int(names.size() - i), 0, std::max(0, wanted[c] - widths[c]));
        widths[c] += more;
        room -= more;
    }
}

} // namespace trialforms

void FRmTrialNet::fitColumns()
{
    // Every column, the credit closing balance the last, seen without
    // scrolling, each heading whole. The names (groups, codes, heads) share
    // the room left: first so that every account's line shows whole, then
    // the totals' labels; a column whose texts fit in an even share shows
    // them whole ("Sundry Debtors/Creditors" was cut on every client row,
    // each column's share in proportion to its longest text, a total's
    // label, while an empty column beside it kept its room).
    const ColumnNeeds n = columnNeeds();
    // Starts from the heading widths, so the sharing below can widen a column but not cut its
    // heading.
    QList<int> widths = n.least;
    int amounts = 0, leastNames = 0;
    for (int c = 0; c < widths.size(); ++c) {
        if (c < 5)
            leastNames += widths[c];
        else
            amounts += widths[c];
    }
    // The minimum depends on headings, amounts and chrome, not on the current width. A resize it
    // causes comes back here through eventFilter() and works out the same minimum, so the two do
    // not chase each other.
    m_grid->setMinimumWidth(std::max(1000, gridChrome() + leastNames + amounts));
    // What is left for the names after the amounts, the headings and a slack of 2. A viewport of
    // 1100 with 500 for amounts and 420 for name headings leaves 178. It can be negative in a
    // narrow window; shareOut() then adds nothing.
    int room = m_grid->viewport()->width() - amounts - 2 - leastNames;
    trialforms::shareOut(widths, n.lines, room);
    // The second pass has just what the first left over, so a long total's label cannot take room
    // from an account's own line.
    trialforms::shareOut(widths, n.all, room);
    for (int c = 0; c < widths.size(); ++c)
        m_grid->setColumnWidth(c, widths[c]);
}

// Watches the viewport, whose width is what the columns have to fill. At a resize event the widget
// already has its new size, so fitColumns() reads the right width. The event is passed on to the
// base class and not swallowed.
bool FRmTrialNet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_grid->viewport())
        fitColumns();
    return QDialog::eventFilter(watched, event);
}

QString FRmTrialNet::title() const { return m_title->text(); }

// Fetches the rows, refills the grid, then works out a width for the window and fits the columns.
// m_rows and the grid must hold the same rows in the same order, since the colours, columnNeeds()
// and the export rely on it.
void FRmTrialNet::showTrial(const TrialArgs &a)
{
    // Show(F8) passes the stored criteria back in, so a can refer to the content of m_args itself;
    // the assignment then leaves it unchanged.
    m_args = a;
    m_title->setText(trialTitle(a));
    m_rows = trialGridRows(m_session.db(), a, m_session.CompPrefix);
    auto *cells = m_grid->cells();
    // Drops the rows but keeps the ten columns and the headings set in the constructor.
    cells->setShape(0, cells->columnCount());
    QList<QVariantList> shown;
    for (const auto &r : m_rows) {
        QVariantList line;
        // value() returns an empty entry past the end, so a row with fewer than ten cells is
        // padded and not read out of range.
        for (int c = 0; c < 10; ++c)
            line << r.cells.value(c);
        shown << line;
    }
    cells->appendRows(shown);
    // Tints what remains after account, blank and difference rows are left out. Index i is grid
    // row i + 1.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind != TrialGridRow::Account && m_rows[i].kind != TrialGridRow::Blank && m_rows[i].kind != TrialGridRow::Difference)
            m_grid->setRowColour(i + 1, QColor(225, 232, 240));
    // As wide as the names need where there is room: at its own least size
    // the window cut them while the work area beside it stood empty.
    const QList<int> need = columnNeeds().all;
    // The width of the dialog around the grid. It asks QDialog::sizeHint() and not this class's
    // override, which would mix in m_wantedWidth from an earlier showing. If the dialog hints 1022
    // and the grid needs 1000, 22 remain.
    const int around = QDialog::sizeHint().width() - m_grid->sizeHint().expandedTo(m_grid->minimumSize()).width();
    // Continuing with 22 around, a chrome of 53 and columns needing 1200, the wish is 22 + 53 +
    // 1200 + 2 = 1277.
    const int wanted = around + gridChrome() + std::accumulate(need.cbegin(), need.cend(), 0) + 2;
    const QMdiArea *area = ui::workArea();
    // The limit is the visible work area, else the screen, else the wish itself. In a work area
    // 1150 wide, a wish of 1277 is cut to 1150.
    const int room = area && area->isVisible() ? area->viewport()->width() : screen() ? screen()->availableSize().width() : wanted;
    m_wantedWidth = std::min(wanted, room);
    // Announces that sizeHint() has a new value. A window already open is widened below when it is
    // too narrow, and is not made smaller; one not yet shown can take the width from the hint.
    updateGeometry();
    if (isVisible() && width() < m_wantedWidth)
        resize(m_wantedWidth, height());
    // Called directly, because new rows need new shares even when the size stayed the same and no
    // resize event came.
    fitColumns();
}

// Raises just the width; the zero height leaves the layout's own height in force. m_wantedWidth
// comes from the last showTrial().
QSize FRmTrialNet::sizeHint() const { return QDialog::sizeHint().expandedTo(QSize(m_wantedWidth, 0)); }

QString FRmTrialNet::exportWorkbook()
{
    // in the export folder (by default the operator's own: another operator's export never replaces it)
    const QString file = QDir(makeDocumentFolder(m_session.exportFolder())).filePath(QStringLiteral("TrialDetail.xlsx"));
    // Writes the rows and title on display without a new query, so the workbook agrees with the
    // grid even if the books have changed since.
    writeTrialWorkbook(file, m_session.CompanyName, title(), m_rows);
    return file;
}

// --- BalSheet and ProfitLossAc -------------------------------------------------------------------

BalSheet::BalSheet(Session &session, bool profitAndLoss, QWidget *parent)
    : QWidget(parent), m_session(session), m_profitAndLoss(profitAndLoss),
      m_kit(this, profitAndLoss ? QStringLiteral("Profit and Loss Account") : QStringLiteral("Balance Sheet"))
{
    // The flag chooses between two forms with the same controls. Profit and loss adds "All" to a
    // copy of the exchanges and starts on it; the balance sheet starts on the session's own
    // exchange.
    setObjectName(profitAndLoss ? QStringLiteral("ProfitLossAc") : QStringLiteral("BalSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 2);
    QStringList exchanges = session.exchanges;
    if (profitAndLoss)
        exchanges << QStringLiteral("All");
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), exchanges));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date as on")));
    k.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), Qt::Key_F11, [this] { view(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Dos Print(F12)"), Qt::Key_F12, [this] { dosPrint(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Export(F7)"), Qt::Key_F7, [this] { exportReport(); }});
    k.button({QStringLiteral("Command4"), profitAndLoss ? QStringLiteral("&Exit") : QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.setText(QStringLiteral("Combo1"), profitAndLoss ? QStringLiteral("All") : session.exchange);
    k.setDate(QStringLiteral("Text1"), session.FinYrTo);
    resize(420, 160);
}

// View, print and export each call this, so every one of them reflects the exchange and date in
// the boxes at that moment.
std::shared_ptr<report::Report> BalSheet::ShowReport()
{
    const QString exchange = m_kit.text(QStringLiteral("Combo1"));
    const QDate on = m_kit.date(QStringLiteral("Text1"));
    return m_profitAndLoss ? profitLossReport(m_session.db(), exchange, on) : balanceSheetReport(m_session.db(), exchange, on);
}

void BalSheet::view()
{
    ui::FrmMG13::showReport(ShowReport(), m_profitAndLoss ? QStringLiteral("Profit/Loss Statement") : QStringLiteral("Balance Sheet"));
}

void BalSheet::trial_exp() { writeReportText(*ShowReport()); }

// Writes the text file first, then starts the batch.
void BalSheet::dosPrint()
{
    trial_exp();
    report::runPrintBatch(QStringLiteral("print"));
}

// The file is written while the argument is evaluated, so a failed write leaves no confirmation
// behind.
void BalSheet::exportReport() { reportExported(writeReportText(*ShowReport())); }

// --- TrialSumm2 and TrialSumm3 ---------------------------------------------------------------------

TrialSumm::TrialSumm(Session &session, int level, QWidget *parent)
    : QWidget(parent), m_session(session), m_level(level), m_kit(this, QStringLiteral("Group Details"))
{
    // Level 2 lists the sub groups of a group and level 3 the accounts of a sub group, with a code
    // column in front. The window starts empty; open() supplies the group and the period and fills
    // it.
    setObjectName(level == 2 ? QStringLiteral("TrialSumm2") : QStringLiteral("TrialSumm3"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    asOnOrRange(k, m_asOn, m_range);
    m_grid = listSection(k, QSize(560, 320));
    k.section(QString(), 2);
    k.field(Field::number(QStringLiteral("Text4"), QStringLiteral("Debit")).readonly());
    k.field(Field::number(QStringLiteral("Text3"), QStringLiteral("Credit")).readonly());
    k.button({QStringLiteral("Command1"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    if (level == 2)
        trialHeadings(m_grid, {QStringLiteral("Group Description"), QStringLiteral("Debit"), QStringLiteral("Credit")});
    else
        trialHeadings(m_grid, {QStringLiteral("Code"), QStringLiteral("Group Description"), QStringLiteral("Debit"), QStringLiteral("Credit")});
    // The amounts are columns 2 and 3 at level 2, and 3 and 4 at level 3, counted from 1.
    // setColumnWidth() below counts from 0, so 0 and 1 both mean the description there.
    const int amounts = level == 2 ? 2 : 3;
    amountColumns(m_grid, {amounts, amounts + 1});
    m_grid->setColumnWidth(level == 2 ? 0 : 1, 260);
    connect(m_grid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &i) { m_kit.guarded([this, i] { click(i.row() + 1, i.column() + 1); }); });
    connect(m_asOn, &QRadioButton::clicked, this, [this] {
        showField(m_kit, this, "Text2", false);
        setLabel(this, "Text1", QStringLiteral("As On Date"));
    });
    connect(m_range, &QRadioButton::clicked, this, [this] {
        showField(m_kit, this, "Text2", true);
        setLabel(this, "Text1", QStringLiteral("Date From"));
    });
    showField(m_kit, this, "Text2", false);
    resize(620, 480);
}

// Returns the one window of the level, building it if none exists or the last was closed. A level
// other than 2 uses the second slot. Opening another group therefore reuses the window and
// replaces its content.
TrialSumm *TrialSumm::instance(Session &session, int level)
{
    QPointer<TrialSumm> &w = g_summ[level == 2 ? 0 : 1];
    if (!w)
        w = new TrialSumm(session, level);
    return w;
}

BalanceSheetPeriod TrialSumm::period() const { return periodOf(m_kit, m_asOn); }

// Sets the window to the caller's group and period, then loads it. parentGroup matters at level 3,
// where ShowTrial() passes it on to the account query.
void TrialSumm::open(const QString &group, const BalanceSheetPeriod &p, const QString &parentGroup)
{
    v_group = group;
    m_parentGroup = parentGroup;
    (p.asOn ? m_asOn : m_range)->setChecked(true);
    // setChecked() does not emit clicked, so the handlers that adjust the second date box and the
    // label do not run, and their work is done here.
    showField(m_kit, this, "Text2", !p.asOn);
    setLabel(this, "Text1", p.asOn ? QStringLiteral("As On Date") : QStringLiteral("Date From"));
    // The reverse of periodOf(): for "As On" the closing date goes into Text1 and Text2 is
    // emptied; for a range, from and to go into Text1 and Text2. period() then reads back the
    // period that was passed in.
    m_kit.setDate(QStringLiteral("Text1"), p.asOn ? p.to : p.from);
    m_kit.setDate(QStringLiteral("Text2"), p.asOn ? QDate() : p.to);
    ShowTrial();
}

// Keeps the lines in m_lines in grid order, because click() finds its line by row number. The
// totals are worked out again after each load.
void TrialSumm::ShowTrial()
{
    const BalanceSheetPeriod p = period();
    m_lines = m_level == 2 ? subGroups(m_session.db(), v_group, p) : groupAccounts(m_session.db(), v_group, p, m_parentGroup);
    auto *cells = m_grid->cells();
    cells->setShape(0, cells->columnCount());
    QList<QVariantList> rows;
    for (const auto &l : m_lines) {
        QVariantList r;
        // Level 3 has the code as an extra first column; without it the other values would sit one
        // column too far left.
        if (m_level == 3)
            r << l.code;
        r << l.description << QVariant::fromValue(l.debit) << QVariant::fromValue(l.credit);
        rows << r;
    }
    cells->appendRows(rows);
    ShowTotal();
}

void TrialSumm::ShowTotal()
{
    // every listed line counts, the accounts without a sub group too
    Decimal debit, credit;
    // Adds up the same lines the grid shows: debits of 100.50 and 20.25 give 120.75 in Text4.
    for (const auto &l : m_lines) {
        debit += l.debit;
        credit += l.credit;
    }
    m_kit.setText(QStringLiteral("Text4"), debit.toFixed(2));
    m_kit.setText(QStringLiteral("Text3"), credit.toFixed(2));
}

// Rows and columns count from 1, and only the first column reacts. Level 2 leads on to the
// accounts of the clicked sub group, level 3 to the ledger of the clicked account. The period goes
// along, so the next window covers the same dates.
void TrialSumm::click(int row, int col)
{
    if (col != 1 || row < 1 || row > m_lines.size())
        return;
    // A reference into this window's own m_lines. It stays valid during next->open(), since that
    // refills the list of the other level's window.
    const GroupLine &l = m_lines[row - 1];
    const BalanceSheetPeriod p = period();
    if (m_level == 2) {
        TrialSumm *next = instance(m_session, 3);
        // The clicked description becomes the group of the next window, and the group shown here
        // its parent.
        next->open(l.description, p, v_group);
        ui::showWindow(next);
        next->raise();
        return;
    }
    ClFinLed_New *ledger = ClFinLed_New::instance(m_session, nullptr);
    ledger->kit().setText(QStringLiteral("Text1"), l.code);
    // "As On": the ledger from the account's first day, so that it shows every row the list counted
    ledger->kit().setDate(QStringLiteral("Text11"), p.asOn ? ledgerFromDate(m_session.db(), l.code, m_session.FinYrFrom) : p.from);
    ledger->kit().setDate(QStringLiteral("Text12"), p.to);
    ui::showWindow(ledger);
    ledger->raise();
    // Called last, once the account and both dates are in the ledger's boxes.
    ledger->showLedger();
}

// --- BalsheetFrm ---------------------------------------------------------------------------------

BalsheetFrm::BalsheetFrm(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Balance Sheet"))
{
    setObjectName(QStringLiteral("BalsheetFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    asOnOrRange(k, m_asOn, m_range);
    m_grid = listSection(k, QSize(640, 300));
    k.button({QStringLiteral("Command2"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { ShowTrial(); }});
    k.button({QStringLiteral("Command1"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    trialHeadings(m_grid, {QStringLiteral("LIABILITIES"), QStringLiteral("   Amount(in Rs.)"), QStringLiteral("ASSETS"),
                           QStringLiteral("   Amount(in Rs.)")});
    amountColumns(m_grid, {2, 4});
    m_grid->setColumnWidth(0, 200);
    m_grid->setColumnWidth(2, 200);
    // The heading counts as row 1 here, so the first data row, model row 0, arrives in click() as
    // 2. TrialSumm adds just 1, so the two click() methods number their rows differently.
    connect(m_grid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &i) { m_kit.guarded([this, i] { click(i.row() + 2, i.column() + 1); }); });
    connect(m_asOn, &QRadioButton::clicked, this, [this] { asOnMode(); });
    connect(m_range, &QRadioButton::clicked, this, [this] { rangeMode(); });
    asOnMode();
    resize(700, 440);
    // Loads the sheet at once. asOnMode() must have run before, since it puts the date into Text1
    // that the query reads.
    ShowTrial();
}

// Proposes the end of the financial year in Text1 and hides the second date. Text2 keeps its
// value, which periodOf() ignores in this mode. The figures stay until Show(F8) is pressed.
void BalsheetFrm::asOnMode()
{
    m_asOn->setChecked(true);
    m_kit.setDate(QStringLiteral("Text1"), m_session.FinYrTo);
    showField(m_kit, this, "Text2", false);
    setLabel(this, "Text1", QStringLiteral("As On Date"));
}

// Replaces what Text1 and Text2 held with the first and last day of the financial year, since
// Text1 changes its meaning from closing date to first date.
void BalsheetFrm::rangeMode()
{
    m_range->setChecked(true);
    m_kit.setDate(QStringLiteral("Text1"), m_session.FinYrFrom);
    m_kit.setDate(QStringLiteral("Text2"), m_session.FinYrTo);
    showField(m_kit, this, "Text2", true);
    setLabel(this, "Text1", QStringLiteral("Date From"));
}

BalanceSheetPeriod BalsheetFrm::period() const { return periodOf(m_kit, m_asOn); }

void BalsheetFrm::ShowTrial()
{
    // Kept in a member because click() looks up the caption of the clicked row in it.
    m_sheet = balanceSheet(m_session.db(), period());
    auto *cells = m_grid->cells();
    cells->setShape(0, cells->columnCount());
    QList<QVariantList> rows;
    // The asset amount is left blank where a row has no asset caption, so no stray figure stands
    // beside an empty cell. Two liability captions are exempt, and their rows show the asset
    // amount without a caption.
    for (const auto &r : m_sheet.rows)
        rows << QVariantList{r.liability, QVariant::fromValue(r.liabilityAmount), r.asset,
                             r.asset.isEmpty() && r.liability != QLatin1String("Miscellaneous Exp (Liab)")
                                     && r.liability != QLatin1String("Profit/Loss A/c")
                                 ? QVariant()
                                 : QVariant::fromValue(r.assetAmount)};
    // Put in the grid but not in m_sheet.rows, which is why click() has to stop before it.
    rows << QVariantList{QStringLiteral("Total"), QVariant::fromValue(m_sheet.liabilities), QString(),
                         QVariant::fromValue(m_sheet.assets)};
    cells->appendRows(rows);
    // Rows count from 1, so the size of the list is the number of the last row: nine lines and the
    // total make ten, and row 10 is coloured.
    m_grid->setRowColour(int(rows.size()), QColor(187, 210, 221));
}

// Opens the sub groups of the clicked caption for the same period. Columns 1 and 3 hold captions,
// the amounts do not react.
void BalsheetFrm::click(int row, int col)
{
    // the captions of rows 2 to 10 (the last row is the total)
    if ((col != 1 && col != 3) || row < 2 || row > m_sheet.rows.size() + 1)
        return;
    // Undoes the offset of 2 added by the click handler. With nine lines the accepted rows are 2
    // to 10, giving indexes 0 to 8; the total arrives as 11 and is turned away above.
    const BalanceSheetRow &r = m_sheet.rows[row - 2];
    QString group = col == 1 ? r.liability : r.asset;
    // Neither a blank cell nor the profit and loss line leads to a group listing.
    if (group.isEmpty() || group == QLatin1String("Profit/Loss A/c"))
        return;
    // The sheet shows debtors and creditors as separate captions, but both open the one combined
    // group, so either click lists the same sub groups.
    if (group == QLatin1String("Sundry Debtors") || group == QLatin1String("Sundry Creditors"))
        group = QStringLiteral("Sundry Debtors/Creditors");
    TrialSumm *next = TrialSumm::instance(m_session, 2);
    next->open(group, period());
    ui::showWindow(next);
    next->raise();
}

// --- codrcrlist -----------------------------------------------------------------------------------

codrcrlist::codrcrlist(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Debtors / Creditors List"))
{
    // Sets up the criteria of the debtors and creditors list. The combined account group, the
    // session's exchange, the end of the financial year and "Merge With Code" are preselected.
    setObjectName(QStringLiteral("codrcrlist"));
    setAttribute(Qt::WA_DeleteOnClose);
    db::Database &db = session.db();
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("On Date")));
    k.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Account Group"), accountSubGroups(db)).upper());
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), session.exchanges + QStringList{QStringLiteral("All")}));
    k.field(Field::combo(QStringLiteral("Combo3"), QStringLiteral("Branch"), QStringList{QString()} + branchCodes(db)).upper());
    k.field(Field::combo(QStringLiteral("Combo4"), QStringLiteral("Group ")));
    // Takes digits and commas, then at most one point followed by digits: "1,250.50" can be typed
    // and "-5" cannot. The box may also stay empty.
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Filter Value")));
    auto *box = new QGroupBox(QStringLiteral("Selection"));
    box->setObjectName(QStringLiteral("Frame1"));
    auto *lay = new QHBoxLayout(box);
    m_both = new QRadioButton(QStringLiteral("Both"));
    m_both->setObjectName(QStringLiteral("Option1"));
    m_debtors = new QRadioButton(QStringLiteral("Debtors"));
    m_debtors->setObjectName(QStringLiteral("Option2"));
    m_creditors = new QRadioButton(QStringLiteral("Creditors"));
    m_creditors->setObjectName(QStringLiteral("Option3"));
    // The three buttons share one box as parent, so checking one clears the others.
    for (auto *r : {m_both, m_debtors, m_creditors})
        lay->addWidget(r);
    m_both->setChecked(true);
    k.widget(box, 2);
    k.section(QString(), 3);
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Show Margin Codes")));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Include Capital Balance")));
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("Merge With Code")));
    k.button({QStringLiteral("Command1"), QStringLiteral("&View"), Qt::Key_F7, [this] { view(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("&Dos Print"), Qt::Key_F6, [this] { dosPrint(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("E&xport"), Qt::Key_F5, [this] { exportReport(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("&Exit"), {}, [this] { close(); }});
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    ui::FillGroupCombo(k.as<QComboBox>(QStringLiteral("Combo4")), db);
    k.setText(QStringLiteral("Combo4"), QString());
    k.setDate(QStringLiteral("Text1"), session.FinYrTo);
    k.setText(QStringLiteral("Combo1"), QStringLiteral("Sundry Debtors/Creditors"));
    k.setText(QStringLiteral("Combo2"), session.exchange);
    k.setChecked(QStringLiteral("Check4"), true);
    // amounts only: no minus sign
    k.as<QLineEdit>(QStringLiteral("Text5"))
        ->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*\\.?[0-9]*")), this));
    resize(640, 300);
}

DebtorsArgs codrcrlist::args() const
{
    DebtorsArgs a;
    a.onDate = m_kit.date(QStringLiteral("Text1"));
    a.accountGroup = m_kit.text(QStringLiteral("Combo1"));
    a.exchange = m_kit.text(QStringLiteral("Combo2"));
    a.branch = m_kit.text(QStringLiteral("Combo3"));
    a.clientGroup = m_kit.text(QStringLiteral("Combo4"));
    // Passed on as typed, so commas can still be in it.
    a.filterValue = m_kit.text(QStringLiteral("Text5"));
    // "Both" is the fallback when neither of the other two buttons is checked.
    a.selection = m_debtors->isChecked() ? DebtorsArgs::Debtors : m_creditors->isChecked() ? DebtorsArgs::Creditors : DebtorsArgs::Both;
    a.showMarginCodes = m_kit.checked(QStringLiteral("Check2"));
    a.includeCapital = m_kit.checked(QStringLiteral("Check3"));
    a.mergeWithCode = m_kit.checked(QStringLiteral("Check4"));
    return a;
}

// The one place where this list is built, for viewing, printing and export alike. The user paper
// size is set when selectDotMatrixPrinter() reports success; otherwise the report's own paper
// stands.
std::shared_ptr<report::Report> codrcrlist::showdrcr()
{
    auto r = debtorsReport(m_session.db(), args());
    if (ui::selectDotMatrixPrinter(r->layout()))
        r->layout().setUserPaper(2400, 3500);
    return r;
}

void codrcrlist::view() { ui::FrmMG13::showReport(showdrcr(), QStringLiteral("Debtor/Creditor List")); }

// Writes the text and returns the report it was written from.
std::shared_ptr<report::Report> codrcrlist::CODC_EXPORT()
{
    auto r = showdrcr();
    writeReportText(*r);
    return r;
}

void codrcrlist::dosPrint()
{
    // The file has to be there before the batch is started.
    CODC_EXPORT();
    report::runPrintBatch(QStringLiteral("print"));
}

void codrcrlist::exportReport()
{
    CODC_EXPORT();
    Messages::current().show(QStringLiteral("Debtor/Creditors List Successfully Exported"), QString(), Messages::Icon::None);
}

} // namespace kovra::accounts

// The forms reached by a key are registered here. TrialChk, FRmTrialNet and TrialSumm have no
// entry below because other windows in this code open them.
KOVRA_REGISTER_FORM("m_trbal", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::TRIALFRM(s, parent);
});
// This key and the next open the same class; false gives the balance sheet report, true the profit
// and loss account.
KOVRA_REGISTER_FORM("m_balsheet", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::BalSheet(s, false, parent);
});
KOVRA_REGISTER_FORM("m_profitloss", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::BalSheet(s, true, parent);
});
// Opens the clickable on-screen balance sheet, a different class from the report form above.
KOVRA_REGISTER_FORM("balsh", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::BalsheetFrm(s, parent);
});
KOVRA_REGISTER_FORM("financial_ssm4", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::codrcrlist(s, parent);
});
