/*
 * Runs the posting of custodial charges for one trade date and shows the charges of a date range
 * in a grid. The posting takes its input from the upper section, runs off the interface thread and
 * sends progress texts back to the form. The grid has two shapes, a plain trade-by-trade list or a
 * titled summary with totals, chosen by "Details"; export writes whichever was shown last. In the
 * summary, showTotal() reads back the cells that showCharges() has written, so it must run after
 * the data rows and only once per fill.
 */
#include "billing/forms/BrokPost_Cust.h"

#include "billing/CustodialRun.h"
#include "charges/WorkingDays.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "db/Database.h"
#include "ui/FillGrid.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/WorkArea.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>

#include <tuple>
#include <QLabel>
#include <QPointer>

namespace kovra::billing {

namespace {
// Used both as the number of title rows and as the index of the heading row. The first data row is
// kTitleRows + 1, that is row 4, in showCharges() and in showTotal() alike.
constexpr int kTitleRows = 3;   // rows 0 to 2: company, address, date; row 3 the headings
// Column 0 is left alone, and the summary writes columns 1 to 18.
constexpr int kColumns = 19;
}

BrokPost_Cust::BrokPost_Cust(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Custodian Brokerage Posting(F&O)"))
{
    setObjectName(QStringLiteral("BrokPost_Cust"));
    m_kit.section(QStringLiteral("Posting"), 4, QStringLiteral("Frame1"));
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date")).onNewRow());
    m_kit.field(ui::Field::date(QStringLiteral("Text2"), QStringLiteral("Posting Date")));
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("System")).onNewRow());
    m_kit.field(ui::Field::check(QStringLiteral("Check3"), QStringLiteral("ZEMA")));
    m_kit.field(ui::Field::check(QStringLiteral("Check4"), QStringLiteral("DORSY")));
    m_kit.field(ui::Field::check(QStringLiteral("Check5"), QStringLiteral("PLUMAR")));
    m_kit.field(ui::Field::check(QStringLiteral("Check6"), QStringLiteral("PLUMAR-NEW")));
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Cancel Posting Only")).onNewRow());
    m_kit.field(ui::Field::text(QStringLiteral("Text4"), QStringLiteral("Status")).readonly());
    m_kit.field(ui::Field::label(QStringLiteral("Label8")).onNewRow().spanning(4));
    m_kit.section(QStringLiteral("Charges"), 4, QStringLiteral("Frame2"));
    m_kit.field(ui::Field::date(QStringLiteral("Text3"), QStringLiteral("Trade Date")));
    m_kit.field(ui::Field::date(QStringLiteral("Text5"), QStringLiteral("To")));
    m_kit.field(ui::Field::text(QStringLiteral("Text6"), QStringLiteral("Client"), 10).upper().onNewRow());
    m_kit.field(ui::Field::check(QStringLiteral("Check7"), QStringLiteral("Details")));
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid3"));
    m_grid->setMinimumHeight(240);
    m_kit.widget(m_grid, 4);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { postCustodialCharges(); }});
    m_kit.button({QStringLiteral("Command8"), QStringLiteral("Show"), {}, [this] { showCharges(); }});
    m_kit.button({QStringLiteral("Picture2"), QStringLiteral("Export"), {}, [this] { exportShown(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("Exit(Esc)")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    // The button is found by its object name, so this search has to follow build().
    if (QWidget *w = findChild<QWidget *>(QStringLiteral("Picture2")))
        w->setToolTip(QStringLiteral("Export to Excel"));
    // The client's custodial parameters and the custodian notes, each in a window of its own.
    for (const auto &[name, caption, form] : {std::tuple{"prdef", "Parameter", "prdef"}, std::tuple{"custcont", "Custodian Contract Note", "contcust"}}) {
        // The name is that of the menu action, while the last item is the key in the form
        // registry. The two can differ: custcont opens the form contcust.
        QAction *action = m_kit.menuBar()->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        const QString formName = QString::fromLatin1(form);
        // An action whose form is not registered stays visible but disabled, so the handler below
        // is reached only with a form to open.
        action->setEnabled(ui::hasForm(formName));
        // formName is captured by value because it belongs to one turn of the loop. The form gets
        // no parent, which makes it a window of its own and not a child of this one.
        connect(action, &QAction::triggered, this, [this, formName] {
            QWidget *w = ui::formFor(formName)(m_session, nullptr);
            ui::showWindow(w);
        });
    }

    m_kit.setText(QStringLiteral("Combo1"), session.exchange);
    m_kit.setChecked(QStringLiteral("Check2"), true);
    // Ticked at the start if either setting is on for this company; the operator can still change
    // it before posting.
    m_kit.setChecked(QStringLiteral("Check5"), Settings::flag(QStringLiteral("CustGstBillCopyDefault"), session.CompPrefix)
                                                    || Settings::flag(QStringLiteral("UseCustNoteGstBill"), session.CompPrefix));
    // The posting date follows the trade date: the next working day.
    m_kit.onLeave(QStringLiteral("Text1"), [this] {
        // Worked out only on leaving the trade date, with the exchange chosen at that moment. An
        // invalid trade date leaves the posting date alone.
        const QDate trade = m_kit.date(QStringLiteral("Text1"));
        if (trade.isValid())
            m_kit.setDate(QStringLiteral("Text2"),
                           charges::NextWorkingDay(m_session.db(), trade, m_kit.text(QStringLiteral("Combo1")), 1));
    });
    // Copies the text as it stands, so emptying the first date empties the second too.
    m_kit.onLeave(QStringLiteral("Text3"), [this] { m_kit.setText(QStringLiteral("Text5"), m_kit.text(QStringLiteral("Text3"))); });
    m_kit.markClean();
    resize(1100, 620);
}

// A fixed name in the work folder, so each export goes to the same path.
QString BrokPost_Cust::exportPath() { return workFile(QStringLiteral("Com_Cust_Charges_Report.csv")); }

// Gathers the whole request from the controls before the run starts. The work itself then needs no
// widget, which matters because Qt widgets may be used only from the interface thread.
void BrokPost_Cust::postCustodialCharges()
{
    CustodialRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.tradeDate = m_kit.date(QStringLiteral("Text1"));
    r.postingDate = m_kit.date(QStringLiteral("Text2"));
    r.cancelOnly = m_kit.checked(QStringLiteral("Check1"));
    r.system = m_kit.checked(QStringLiteral("Check2"));
    r.zema = m_kit.checked(QStringLiteral("Check3"));
    r.dorsy = m_kit.checked(QStringLiteral("Check4"));
    r.plumar = m_kit.checked(QStringLiteral("Check5"));
    r.plumarNew = m_kit.checked(QStringLiteral("Check6"));
    r.user = m_session.LoginUser;
    r.machine = m_session.MachineIp;
    r.company = m_session.CompPrefix;
    auto *status = findChild<QLabel *>(QStringLiteral("Label8"));
    // The first lambda is the work: it holds its own copy of the request and uses the database
    // handed to it, not the session's. The second one takes the progress texts and sorts them by
    // their beginning: "Same Day : " goes to the label and the rest to the status box. Its
    // QPointer reads as null once the label is gone, and the text is then dropped.
    const CustodialOutcome out = m_kit.runOffThread<CustodialOutcome>(
        m_session.db(), QStringLiteral("The custodial charges posting was stopped: nothing was posted."),
        [r](db::Database &db, const ui::RunSteps &steps) {
            return RunCustodialPosting(db, r, [&steps](const QString &text) {
                if (!text.isEmpty())
                    steps.say(text);
            });
        },
        [this, status = QPointer<QLabel>(status)](const QString &text) {
            if (!text.startsWith(QLatin1String("Same Day : ")))
                m_kit.setText(QStringLiteral("Text4"), text);
            else if (status)
                status->setText(text);
        });
    // The label shows progress only, so it is emptied before the outcome is announced; the status
    // box keeps its last text.
    if (status)
        status->clear();
    Messages::current().information(out.message, QStringLiteral("Message"));
}

// Fills the grid in one of two shapes. The detail list returns early, so the title rows, the
// spacers and the totals below belong to the summary only.
void BrokPost_Cust::showCharges()
{
    const QDate from = m_kit.date(QStringLiteral("Text3"));
    const QDate to = m_kit.date(QStringLiteral("Text5"));
    const QString exchange = m_kit.text(QStringLiteral("Combo1"));
    // Only two valid dates in the wrong order are refused. Equal dates are a range of one day, and
    // an invalid date goes on to the query as it is.
    if (from.isValid() && to.isValid() && to < from)
        throw Refusal(QStringLiteral("The last trade date is before the first."), QStringLiteral("Text5"));
    if (m_kit.checked(QStringLiteral("Check7"))) {
        // Trade by trade, headed by the field names; no title or total rows.
        m_grid->setRows(1);
        db::Query q = CustodialChargesDetail(m_session.db(), from, to, m_kit.text(QStringLiteral("Text6")));
        ui::FillGridFromRecordset(q, m_grid);
        return;
    }
    const QList<CustodialSummaryRow> rows =
        CustodialChargesSummary(m_session.db(), exchange, from, to, m_kit.text(QStringLiteral("Text6")));
    // Rows 0 to 2 the titles (the company first), row 3 the headings, the data from row 4.
    m_grid->setRows(1);
    // The grid may still have the columns and field names of the detail list, so the column count
    // is set again and row 0 is blanked before the titles go in.
    m_grid->setCols(kColumns);
    for (int c = 1; c < kColumns; ++c)
        m_grid->setCellText(0, c, QString());
    // Row 0 is there already; three more make rows 0 to 3, the last of them for the headings.
    for (int r = 1; r <= kTitleRows; ++r)
        m_grid->AddItem(QString(), false);
    m_grid->setCellText(0, 1, m_session.CompanyName);
    QStringList address;
    // Blank address lines are left out, so the joined address has no doubled commas.
    for (const QString &line : {m_session.CompAdd1, m_session.CompAdd2, m_session.CompAdd3, m_session.CompAdd4})
        if (!line.trimmed().isEmpty())
            address << line.trimmed();
    m_grid->setCellText(1, 1, address.join(QLatin1Char(',')));
    QString title = QStringLiteral("Trade Date ");
    if (from.isValid())
        title += from.toString(QStringLiteral("dd-MM-yyyy"));
    // A one-day range shows its date once; " To " appears only when the end date differs from the
    // first.
    if (to.isValid() && to != from)
        title += QStringLiteral(" To ") + to.toString(QStringLiteral("dd-MM-yyyy"));
    m_grid->setCellText(2, 1, title);
    const QStringList &headings = CustodialSummaryHeadings();
    for (int c = 1; c <= headings.size(); ++c)
        m_grid->setCellText(kTitleRows, c, headings[c - 1]);
    for (const CustodialSummaryRow &row : rows) {
        // Four text cells, thirteen amounts and one empty cell make 18, one for each of columns 1
        // to 18. The amounts start in column 5, where the alignment below and the sums in
        // showTotal() also start, so a cell added in front must move all three.
        QStringList cells{row.tradeDate.toString(QStringLiteral("dd-MM-yyyy")), row.exchange, row.client, row.name};
        for (const Decimal &d : {row.brok, row.transaction, row.stamp, row.sebi, row.cgst, row.sgst, row.igst, row.utt, row.futTurnover,
                                 row.optTurnover, row.turnover, row.turnoverStrike, row.totalWithGst()})
            cells << d.toFixed(2);
        cells << QString();
        m_grid->AddItem(cells.join(QLatin1Char('\t')), false);
    }
    for (int c = 5; c < kColumns; ++c)
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    // Two empty rows, and the total's own: three empty rows before the total.
    m_grid->AddItem(QString(), false);
    m_grid->AddItem(QString(), false);
    // Comes after the spacers and before the fitting of the columns, so the totals count towards
    // the widths.
    showTotal();
    m_grid->redraw();
    for (int c = 1; c < kColumns; ++c)
        m_grid->autoFit(c);
}

// Adds up what the grid shows, so the total agrees with the two-decimal figures above it: amounts
// of 0.004 and 0.004 show as 0.00 and also total 0.00.
void BrokPost_Cust::showTotal()
{
    m_grid->AddItem(QString(), false);
    QStringList cells{QStringLiteral("TOTAL : -"), QString(), QString(), QString()};
    for (int c = 5; c < kColumns; ++c) {
        Decimal sum;
        // Starts below the headings and runs to the last row. Spacer rows add nothing, but a total
        // row already in the grid would be counted again. The new total row is added only after
        // all the sums are done.
        for (int row = kTitleRows + 1; row < m_grid->rows(); ++row)
            if (const auto d = Decimal::parse(m_grid->cellText(row, c)))
                sum += *d;
        cells << sum.roundHalfEven(2).toFixed(2);
    }
    m_grid->AddItem(cells.join(QLatin1Char('\t')), false);
}

// Writes the grid as it stands, without loading anything: the detail list, or the summary with its
// titles and totals, whichever Show filled last.
void BrokPost_Cust::exportShown()
{
    const QString path = exportPath();
    m_grid->exportCsv(path);
    Messages::current().information(QStringLiteral("File Export to ") + path, QStringLiteral("Message"));
    ui::OpenAndExporeFile(path);
}

} // namespace kovra::billing

// The key brcustpos is what the form registry knows this window by. The form keeps a reference to
// the session, so the session must outlive it.
KOVRA_REGISTER_FORM("brcustpos", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::billing::BrokPost_Cust(s, parent);
});
