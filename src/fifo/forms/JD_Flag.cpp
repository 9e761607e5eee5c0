/*
 * Turns the criteria boxes and option frames of one window into plain request values for the
 * classifying run, the reports, the exports and the mailing. A report lands in m_grid together
 * with its m_kind, and showGrids paints m_grid and m_chargesGrid into the two tables. The
 * workbook, the CSV of the whole grid and the drill-down work from m_grid, not from the table
 * widgets. The hidden Text8 box carries the date found by a classifying run into later report
 * requests. Classifying and mailing go through runOffThread, while the reports and the CSV exports
 * run directly in the call.
 */
#include "fifo/forms/JD_Flag.h"

#include "charges/BillTypes.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "fifo/FifoExport.h"
#include "fifo/forms/FifoGrid.h"
#include "fifo/forms/JD_DETAIL.h"
#include "mail/MailRun.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra::fifo {

using ui::Button;
using ui::Field;

JD_Flag::JD_Flag(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Delivery Gain(FIFO Basis)"))
{
    setObjectName(QStringLiteral("JD_Flag"));
    db::Database &db = session.db();
    auto &k = m_kit;
    const db::Column &code = schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"));
    k.section(QString(), 4);
    k.field(Field::combo(QStringLiteral("Combo3"), QStringLiteral("Exchange"), session.exchanges));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("First BF")));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")).onNewRow());
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("To Date")));
    k.field(Field::date(QStringLiteral("Text9"), QStringLiteral("Expiry Date(>=)")));
    k.field(Field::date(QStringLiteral("Text7"), QStringLiteral("Closing Rate Date")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client")).column(code).upper().onNewRow());
    // The source callbacks keep a reference to the session's database, so the session must outlive
    // this window.
    k.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Branch")).source([&db] { return clientBranches(db); }));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Summary")));
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("GroupClient")).source([&db] { return ClientGroups(db); }));
    k.field(Field::label(QStringLiteral("Text5"), QStringLiteral("Client")).onNewRow());
    k.field(Field::label(QStringLiteral("Text6"), QStringLiteral("Scrip")));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Selective Client")).column(code).upper());

    // The frames of options and the spreadsheet picture, in one row.
    auto *frames = new QWidget;
    auto *row = new QHBoxLayout(frames);
    row->setContentsMargins(0, 0, 0, 0);
    // Puts the given widgets under each other in a titled box and appends that box to the row. The
    // layouts take the parentless widgets over, so the window ends up owning them.
    auto frame = [&](const QString &title, const QString &name, const QList<QWidget *> &items) {
        auto *box = new QGroupBox(title);
        box->setObjectName(name);
        auto *l = new QVBoxLayout(box);
        for (QWidget *w : items)
            l->addWidget(w);
        row->addWidget(box);
    };
    m_fifo1 = radio(QStringLiteral("Option1"), QStringLiteral("FIFO-1"), true);
    m_fifo2 = radio(QStringLiteral("Option2"), QStringLiteral("FIFO-2"), false);
    frame(QStringLiteral("FIFO Report"), QStringLiteral("Frame1"), {m_fifo1, m_fifo2});
    m_future = radio(QStringLiteral("Option8"), QStringLiteral("Future"), false);
    m_option = radio(QStringLiteral("Option7"), QStringLiteral("Option"), false);
    m_both = radio(QStringLiteral("Option9"), QStringLiteral("Future+Option"), true);
    frame(QStringLiteral("Select"), QStringLiteral("Frame2"), {m_future, m_option, m_both});
    m_allClient = new QCheckBox(QStringLiteral("All Client With Taxes"));
    m_allClient->setObjectName(QStringLiteral("Check3"));
    m_intraday = new QCheckBox(QStringLiteral("IntraDay Jobbing Report"));
    m_intraday->setObjectName(QStringLiteral("Check4"));
    m_exportAll = radio(QStringLiteral("Option12"), QStringLiteral("Export All"), true);
    m_clientwise = radio(QStringLiteral("Option13"), QStringLiteral("Export Clientwise"), false);
    frame(QStringLiteral("Report"), QStringLiteral("Frame3"), {m_allClient, m_intraday, m_exportAll, m_clientwise});
    m_marketRate = radio(QStringLiteral("Option11"), QStringLiteral("MktRate"), true);
    m_tradePrice = radio(QStringLiteral("Option10"), QStringLiteral("TradePrice"), false);
    frame(QStringLiteral("Select"), QStringLiteral("Frame4"), {m_marketRate, m_tradePrice});
    // Auto-exclusion works among buttons of the same parent. Each set sits in its own group box,
    // so choosing in one frame leaves the others alone. The check boxes in Frame3 take no part in
    // it and can both be ticked.
    for (auto group : {QList<QRadioButton *>{m_fifo1, m_fifo2}, QList<QRadioButton *>{m_future, m_option, m_both},
                       QList<QRadioButton *>{m_exportAll, m_clientwise}, QList<QRadioButton *>{m_marketRate, m_tradePrice}})
        for (QRadioButton *b : group)
            b->setAutoExclusive(true);
    m_picture = new QToolButton;
    m_picture->setObjectName(QStringLiteral("Picture2"));
    m_picture->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_picture->setToolTip(QStringLiteral("The summary grid as a spreadsheet (FIFO_Summary.xlsx)"));
    m_picture->setFixedSize(24, 24);
    connect(m_picture, &QToolButton::clicked, this, [this] {
        // The slot's work runs inside guarded(), as do the cell click and the change of exchange
        // below.
        m_kit.guarded([this] {
            const QString file = writeSummaryWorkbook();
            Messages::current().information(QStringLiteral("File Exported Successfully\n") + file);
        });
    });
    row->addWidget(m_picture, 0, Qt::AlignBottom);
    row->addStretch();
    k.widget(frames, 4);

    m_table1 = makeSheetTable(QStringLiteral("Grid1"));
    m_table1->setMinimumHeight(270);
    // The heading row of the sheet is not a row of the table, so the table's index is one behind:
    // a click on table row 0 means sheet row 1.
    connect(m_table1, &QTableWidget::cellClicked, this, [this](int r, int c) { m_kit.guarded([=, this] { openClientDetail(r + 1, c); }); });
    k.widget(m_table1, 4);
    m_table2 = makeSheetTable(QStringLiteral("Grid2"));
    // Room for two rows of the default height plus a small margin: the headings and one line of
    // figures.
    m_table2->setFixedHeight(m_table2->verticalHeader()->defaultSectionSize() * 2 + 8);
    k.widget(m_table2, 4);
    // Keeps a value, not an input: classifyTrades writes the date here and reportRequest reads it
    // back as bfDateText.
    m_bfDate = new QLineEdit(this);
    m_bfDate->setObjectName(QStringLiteral("Text8"));
    m_bfDate->hide();

    k.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), QKeySequence(Qt::Key_F9), [this] { classifyTrades(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Show(F8)"), {}, [this] { showReport(); }, false});
    k.button({QStringLiteral("Command8"), QStringLiteral("EMail"), {}, [this] { mailStatements(); }, false});
    k.button({QStringLiteral("Command7"), QStringLiteral("Export(CSV)"), {}, [this] { exportCsv(); }, false});
    k.button(Button::exit(QStringLiteral("Command2")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.tabOrder({QStringLiteral("Combo3"), QStringLiteral("Check1"), QStringLiteral("Text1"), QStringLiteral("Text2"),
                QStringLiteral("Text9"), QStringLiteral("Text7"), QStringLiteral("Text3"), QStringLiteral("Command1"),
                QStringLiteral("Combo1"), QStringLiteral("Check2"), QStringLiteral("Combo2"), QStringLiteral("Text4"),
                QStringLiteral("Command3"), QStringLiteral("Command8"), QStringLiteral("Command7"), QStringLiteral("Command2")});

    // The load: the defaults of every opening.
    k.fillLists();
    k.setText(QStringLiteral("Combo3"), session.exchange);
    k.setChecked(QStringLiteral("Check1"), true);
    k.setChecked(QStringLiteral("Check2"), true);
    k.setText(QStringLiteral("Combo1"), QString());
    k.setText(QStringLiteral("Combo2"), QString());
    k.setDate(QStringLiteral("Text7"), latestPriceDate(db, session.exchange));
    // Connected only after the default exchange has been set, so setting it does not run
    // showTaxNames. The direct call below does the first fill.
    if (auto *exchange = k.as<QComboBox>(QStringLiteral("Combo3")))
        connect(exchange, &QComboBox::currentTextChanged, this, [this] { m_kit.guarded([this] { showTaxNames(); }); });
    // Must come before showTaxNames, which repaints both tables and would otherwise show m_grid
    // without its headings.
    m_grid = emptyProfitLossGrid();
    showTaxNames();
    // Comes after all the defaults, so that they do not count as changes made by the user.
    k.markClean();
    resize(1340, 740);
}

// The button is made without a parent; the frame it is added to becomes its parent.
QRadioButton *JD_Flag::radio(const QString &name, const QString &caption, bool on)
{
    auto *b = new QRadioButton(caption);
    b->setObjectName(name);
    b->setChecked(on);
    return b;
}

// Replaces the charges grid with an empty one under the tax names of the chosen exchange, so
// charges shown by an earlier report disappear. The main grid and m_kind stay, and the main grid
// is merely painted again.
void JD_Flag::showTaxNames()
{
    m_chargesGrid = emptyChargesGrid(taxNames(m_session.db(), m_kit.text(QStringLiteral("Combo3"))));
    showGrids();
}

// Both sheets carry their headings in row 0, hence the heading flag. Whoever assigns m_grid or
// m_chargesGrid has to call this for the change to be seen.
void JD_Flag::showGrids()
{
    showSheet(m_table1, m_grid, true);
    showSheet(m_table2, m_chargesGrid, true);
}

// Gathers the criteria into a value of its own, so the run that gets it needs no widget. Date
// texts are passed on as typed, without being checked here.
ProceedRequest JD_Flag::proceedRequest() const
{
    ProceedRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo3"));
    r.mode = m_fifo2->isChecked() ? FifoMode::DayThenPeriod : FifoMode::Period;
    // Anything but Future or Option counts as both kinds, which is also the choice the window
    // opens with.
    r.instruments = m_future->isChecked() ? Instruments::Futures : m_option->isChecked() ? Instruments::Options : Instruments::Both;
    r.firstBf = m_kit.checked(QStringLiteral("Check1"));
    r.fromText = m_kit.text(QStringLiteral("Text1"));
    r.toText = m_kit.text(QStringLiteral("Text2"));
    r.expiryText = m_kit.text(QStringLiteral("Text9"));
    r.client = m_kit.text(QStringLiteral("Text3"));
    r.branch = m_kit.text(QStringLiteral("Combo1"));
    r.group = m_kit.text(QStringLiteral("Combo2"));
    r.summary = m_kit.checked(QStringLiteral("Check2"));
    r.scope = positions::UserScope::of(m_session);
    r.user = m_session.LoginUser;
    return r;
}

// Like proceedRequest, but for the reports: it adds the closing date, the selective client and the
// rate choice, and leaves out the FIFO mode, the instruments and the expiry date.
ReportRequest JD_Flag::reportRequest() const
{
    ReportRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo3"));
    r.closingDateText = m_kit.text(QStringLiteral("Text7"));
    r.fromText = m_kit.text(QStringLiteral("Text1"));
    r.toText = m_kit.text(QStringLiteral("Text2"));
    r.client = m_kit.text(QStringLiteral("Text3"));
    r.selectiveClient = m_kit.text(QStringLiteral("Text4"));
    r.branch = m_kit.text(QStringLiteral("Combo1"));
    r.summary = m_kit.checked(QStringLiteral("Check2"));
    // MktRate and TradePrice exclude each other, so one flag is enough: false means TradePrice.
    r.marketRate = m_marketRate->isChecked();
    // Empty until a classifying run with First BF ticked has found a date.
    r.bfDateText = m_bfDate->text();
    r.scope = positions::UserScope::of(m_session);
    // Loaded again for each request, so a changed company setting applies from the next report on.
    r.crossCurrency = CompanySettings::load(m_session.CompPrefix).CrossCurrencySymbols;
    return r;
}

// Works in two passes: the first only plans, then the user is asked, and the second carries out
// that same plan. Boxes changed after the first pass began have no effect on the run, because the
// request is captured at its start and travels inside the plan. Answering No ends the call before
// runProceed.
void JD_Flag::classifyTrades()
{
    const ProceedPlan plan = m_kit.runOffThread<ProceedPlan>(
        m_session.db(), QStringLiteral("The FIFO run was stopped: nothing was classified."),
        [request = proceedRequest()](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading the trades to classify"));
            return planProceed(db, request);
        });
    // A plan without a valid start date is described by its expiry date instead of a period.
    const QString period = plan.from.isValid()
        ? QStringLiteral("from %1 to %2").arg(DateText::format(plan.from), DateText::format(plan.to))
        : QStringLiteral("expiring on or after %1").arg(DateText::format(plan.expiry));
    if (!Messages::current().ask(QStringLiteral("Classify the trades of %1 %2 (%3)? Yes: the FIFO table of the last run is replaced. "
                                                "No: it is kept.")
                                     .arg(plan.request.exchange, period,
                                          plan.request.mode == FifoMode::Period ? QStringLiteral("FIFO-1") : QStringLiteral("FIFO-2")),
                                 QStringLiteral("Confirm")))
        return;
    // The client and contract at work stand in their boxes meanwhile.
    const ProceedResult res = m_kit.runOffThread<ProceedResult>(
        m_session.db(), QStringLiteral("The FIFO run was stopped: the FIFO table of the last run is kept."),
        [plan](db::Database &db, const ui::RunSteps &steps) {
            QElapsedTimer shown; // said at most ten times a second
            // The timer is invalid until its first start, so the first pair is reported at once.
            // After that, pairs arriving within 100 ms of the last reported one are dropped: of
            // pairs at 0, 40 and 120 ms, the first and third are shown.
            return runProceed(db, plan, [&](const QString &client, const QString &contract) {
                if (shown.isValid() && shown.elapsed() < 100)
                    return;
                shown.start();
                steps.say(client + QStringLiteral(", ") + contract);
            });
        },
        [this](const QString &step) {
            // Undoes the joining done by the run: the text before the first separator is the
            // client, everything after it the contract. "A1, GOLD, X" gives "A1" and "GOLD, X", so
            // a comma in the contract does no harm, while the client code must not contain the
            // separator.
            m_kit.setText(QStringLiteral("Text5"), step.section(QStringLiteral(", "), 0, 0));
            m_kit.setText(QStringLiteral("Text6"), step.section(QStringLiteral(", "), 1));
        });
    // A run without First BF leaves the date of an earlier run in place. A run with it always
    // overwrites the box, and clears it when no date was found.
    if (plan.request.firstBf)
        m_bfDate->setText(res.bfDate.isValid() ? DateText::format(res.bfDate) : QString());
    m_kit.setText(QStringLiteral("Text5"), QString());
    m_kit.setText(QStringLiteral("Text6"), QString());
    Messages::current().information(proceedDone(plan, res));
}

// Reads the request from the boxes, builds the report they select and paints it. The two box
// reports replace m_grid alone; the profit and loss replaces the charges grid as well, so after a
// box report the second table still holds what it held before.
void JD_Flag::showReport()
{
    db::Database &db = m_session.db();
    const ReportRequest r = reportRequest();
    const ReportKind kind = reportKindFor(m_allClient->isChecked(), m_intraday->isChecked());
    switch (kind) {
    case ReportKind::AllClientTaxes: m_grid = allClientReport(db, r); break;
    case ReportKind::Intraday: m_grid = intradayReport(db, r); break;
    case ReportKind::ProfitLoss: {
        // Grid and charges come out of one call and are stored together, so the two tables belong
        // to the same request.
        ProfitLossReport p = profitLossReport(db, r, taxNames(db, r.exchange));
        m_grid = p.grid;
        m_chargesGrid = p.charges;
        break;
    }
    }
    // Set only once the report has been built. If building throws, the old grid keeps its old
    // kind, and exportCsv and openClientDetail rely on the two matching.
    m_kind = kind;
    showGrids();
}

QString JD_Flag::writeSummaryWorkbook()
{
    const QString file = workFile(QStringLiteral("FIFO_Summary.xlsx"));
    // A copy, so that the sheet name needed for the workbook does not stick to the grid on screen.
    // Whatever report m_grid holds is written, not just the profit and loss.
    FifoSheet s = m_grid;
    s.sheetName = QStringLiteral("FIFO_Summary");
    writeSheetXlsx(file, s);
    return file;
}

// Has two quite different ways. Export All writes the grid already on screen, while Export
// Clientwise makes its reports anew from the current boxes and does not look at m_grid.
void JD_Flag::exportCsv()
{
    db::Database &db = m_session.db();
    // Clientwise export exists only for the two box reports; with neither box ticked the grid is
    // written, even if Export Clientwise is chosen.
    const bool reportBox = m_allClient->isChecked() || m_intraday->isChecked();
    const QDate today = db.serverDate();
    if (!reportBox || m_exportAll->isChecked()) {
        // The grid as shown, under the name of the report it holds.
        const QString path = fifoCsvPath(m_session.workFolder(), today, m_kind, QStringLiteral("ALL"));
        writeSheetCsv(path, m_grid);
        Messages::current().information(QStringLiteral("File Exported Successfully\n") + path);
        return;
    }
    // The kind comes from the boxes here, not from m_kind, since the report on screen may be
    // another one or may not have been shown yet.
    const ClientwiseOutcome out =
        exportClientwise(db, reportKindFor(m_allClient->isChecked(), m_intraday->isChecked()), reportRequest(), m_session.workFolder(), today);
    Messages::current().information(out.message(), QStringLiteral("Alert"));
}

// Mails the report selected by the boxes, whichever report is on screen. With neither box ticked
// it returns without a message.
void JD_Flag::mailStatements()
{
    if (!m_allClient->isChecked() && !m_intraday->isChecked())
        return;
    db::Database &db = m_session.db();
    FifoMailing m;
    m.root = m_session.workFolder();
    m.day = db.serverDate();
    m.sender = m_session.LoginId;
    m.exchange = m_kit.text(QStringLiteral("Combo3"));
    m.smtp = mail::smtpForRun(db, m_session.CompPrefix);
    // Kind, request and mailing data are captured as values before the work starts, so the work
    // reads no widget and later changes to the boxes do not reach it. It must use the database
    // passed in as d.
    const FifoMailOutcome out = m_kit.runOffThread<FifoMailOutcome>(
        db, QStringLiteral("The mailing was stopped: the statements not yet sent are not sent."),
        [kind = reportKindFor(m_allClient->isChecked(), m_intraday->isChecked()), r = reportRequest(), m](db::Database &d,
                                                                                                          const ui::RunSteps &steps) {
            steps.say(QStringLiteral("mailing the statements"));
            // The row counts from 0, so row 0 is announced as statement 1.
            return mailReports(d, kind, r, m, [&steps](int row, mail::MailStep) { steps.say(QStringLiteral("mailing statement %1").arg(row + 1)); });
        });
    Messages::current().information(out.message());
}

void JD_Flag::openClientDetail(int row, int col)
{
    // Only a client code of a profit and loss line with an open position.
    if (col != 1 || m_kind != ReportKind::ProfitLoss || row < 1 || row >= m_grid.rowCount())
        return;
    // Column 13 is read only after the kind check above, because that position has this meaning in
    // the profit and loss grid alone. A missing number and a zero both mean there is nothing to
    // open.
    const auto &open = m_grid.at(row, 13).number;
    if (!open || open->isZero() || m_grid.at(row, 1).text.isEmpty())
        return;
    JD_DETAIL detail(m_session, this);
    detail.kit().setText(QStringLiteral("Text1"), m_grid.at(row, 1).text);
    detail.kit().setText(QStringLiteral("Text2"), m_grid.at(row, 2).text);
    detail.kit().setText(QStringLiteral("Text3"), m_grid.at(row, 3).text);
    // The strike is handed over as the grid displays it, whereas the three boxes before it get the
    // cells' stored text.
    detail.kit().setText(QStringLiteral("Text4"), m_grid.shown(row, 4));
    // Has to follow the four setText calls, since it takes its request from those boxes.
    detail.showDetail();
    m_detail = &detail;
    // Declared after the dialog, so it is destroyed before it: m_detail is null again by the time
    // the dialog dies, also when runModal throws.
    const auto forget = qScopeGuard([this] { m_detail = nullptr; });
    ui::runModal(detail);
}

// Opened from the main window's MIS menu, "Profit - Loss Report (FIFO)".
KOVRA_REGISTER_FORM("curfifo", [](Session &s, QWidget *parent) -> QWidget * { return new JD_Flag(s, parent); });

} // namespace kovra::fifo
