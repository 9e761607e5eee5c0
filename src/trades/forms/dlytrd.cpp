/*
 * Gathers the criteria of a trade list and turns them into a report view, a grid, a text file that
 * can go on to a print batch, and a spreadsheet. The report, the grid and the text each read the
 * boxes afresh through request(), so a command sees the criteria as they stand when it runs. The
 * contract note variant reaches the report and the text but not the grid. The spreadsheet is made
 * from the grid's present contents, so ShowTrades has to run first for it to hold trades.
 */
#include "trades/forms/dlytrd.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "report/TextReport.h"
#include "schema/Schema.h"
#include "trades/forms/TradePickers.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/ReportForm.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QHBoxLayout>
#include <QRadioButton>

namespace kovra::trades {

using ui::Button;
using ui::Field;

dlytrd::dlytrd(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Trade Check List"))
{
    setObjectName(QStringLiteral("dlytrd"));
    auto &k = m_kit;
    k.section(QString(), 4, QStringLiteral("Frame2"));
    k.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Trade Date")));
    k.field(Field::date(QStringLiteral("DTP2"), QStringLiteral("To")));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client")).column(schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"))).upper());
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("User ID")).column(schema::column(QStringLiteral("CUTRNMAST"), QStringLiteral("USERID"))).upper());
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Value>="), 20));
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Actual/Short"), {QStringLiteral("ACTUAL"), QStringLiteral("SHORT")}));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Include CM Trades")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Cnote No")));
    k.field(Field::check(QStringLiteral("chk16dig"), QStringLiteral("16 Digit")));
    k.section(QStringLiteral("Order By"), 1, QStringLiteral("Frame1"));
    auto *orders = new QWidget;
    auto *ordersLayout = new QHBoxLayout(orders);
    ordersLayout->setContentsMargins(0, 0, 0, 0);
    // The object names matter: request() finds the chosen order by looking up Option2 and Option3,
    // and uses the results without a null check.
    for (const auto &o : {qMakePair(QStringLiteral("Option1"), QStringLiteral("Trade Date/Client")),
                          qMakePair(QStringLiteral("Option2"), QStringLiteral("Client/Trade Date")),
                          qMakePair(QStringLiteral("Option3"), QStringLiteral("Date/Trade No"))}) {
        auto *b = new QRadioButton(o.second, orders);
        b->setObjectName(o.first);
        ordersLayout->addWidget(b);
    }
    ordersLayout->addStretch();
    k.widget(orders, 1);
    k.section(QString(), 1, QStringLiteral("FrameGrid"));
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid2"));
    m_grid->setMinimumHeight(320);
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), [this] { showTRD(); }});
    k.button({QStringLiteral("Command6"), QStringLiteral("Show"), {}, [this] { ShowTrades(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12), [this] { dosPrint(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [this] { exportText(); }});
    k.button({QStringLiteral("Picture1"), QStringLiteral("Export to Excel"), {}, [this] { exportSheet(); }});
    k.button({QStringLiteral("Command5"), QStringLiteral("Client Help"), QKeySequence(Qt::Key_F3), [this] {
        if (const auto c = pickClient(m_session, this))
            m_kit.setText(QStringLiteral("Text1"), c->first);
    }});
    k.button(Button::exit(QStringLiteral("Command4")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();

    const QDate today = proposedDate(m_session);
    k.setDate(QStringLiteral("DTP1"), today);
    k.setDate(QStringLiteral("DTP2"), today);
    k.setItems(QStringLiteral("Combo1"), m_session.exchanges);
    k.setText(QStringLiteral("Combo1"), m_session.exchange);
    k.setText(QStringLiteral("Combo2"), QStringLiteral("ACTUAL"));
    // Matches the order that request() gives when neither of the other two buttons is checked.
    findChild<QRadioButton *>(QStringLiteral("Option1"))->setChecked(true);
    // Leaving the first date pulls the second along, so a single day needs one entry. For a range
    // the second date is set afterwards: leaving DTP1 at the 5th makes DTP2 the 5th, and entering
    // the 9th there then gives the 5th to the 9th.
    k.onLeave(QStringLiteral("DTP1"), [this] { m_kit.setText(QStringLiteral("DTP2"), m_kit.text(QStringLiteral("DTP1"))); },
              ui::FormKit::Leave::Always);
    k.markClean();
    resize(1200, 640);
}

CheckListRequest dlytrd::request() const
{
    CheckListRequest r;
    r.from = m_kit.date(QStringLiteral("DTP1"));
    r.to = m_kit.date(QStringLiteral("DTP2"));
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.client = m_kit.text(QStringLiteral("Text1"));
    r.userId = m_kit.text(QStringLiteral("Text2"));
    r.valueText = m_kit.text(QStringLiteral("Text3"));
    r.shortCodes = m_kit.text(QStringLiteral("Combo2")) == QLatin1String("SHORT");
    r.includeCm = m_kit.checked(QStringLiteral("Check1"));
    // Option1 has no branch: the order then keeps the default that CheckListRequest starts with.
    if (findChild<QRadioButton *>(QStringLiteral("Option2"))->isChecked())
        r.order = CheckListRequest::Order::ClientDate;
    else if (findChild<QRadioButton *>(QStringLiteral("Option3"))->isChecked())
        r.order = CheckListRequest::Order::DateTradeNo;
    r.companyName = m_session.CompanyName;
    return r;
}

CheckListVariant dlytrd::variant() const
{
    return m_kit.checked(QStringLiteral("Check2")) ? CheckListVariant::ContractNotes : CheckListVariant::Plain;
}

void dlytrd::showTRD()
{
    ui::ShowReport(this, m_session.db(), checkListReport(request(), variant()), QStringLiteral("Trade Check List"));
}

void dlytrd::ShowTrades()
{
    // The rows are fetched before the wait cursor is set and the grid is touched, so a failing
    // query leaves the earlier list in place and no cursor to restore.
    const CheckListGrid g = checkListGrid(m_session.db(), request());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_grid->useOwnCells();
    // Shrinking to one column and one row first drops the previous list. The grid then gets one
    // column more than there are headings, because column 0 is kept free of them: 12 headings make
    // 13 columns, with the first heading in column 1.
    m_grid->setCols(1);
    m_grid->setRows(1);
    m_grid->setCols(int(g.headings.size()) + 1);
    for (int c = 0; c < g.headings.size(); ++c) {
        m_grid->setCellText(0, c + 1, g.headings[c]);
        m_grid->setColumnFormat(c + 1, g.patterns[c]);
        // Patterns run parallel to the headings. The first ten headings, c from 0 to 9 or grid
        // columns 1 to 10, are left aligned; from grid column 11 on the cells are right aligned.
        m_grid->setColumnAlignment(c + 1, (c < 10 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    m_grid->cells()->appendRows(g.rows);
    // The number of title rows comes with each result, so spans of the previous list are cleared
    // before the new ones are set.
    m_grid->clearSpans();
    for (int r = 0; r < g.titleRows; ++r)
        m_grid->setSpan(r, 0, 1, int(g.headings.size()));
    // Fitting comes after the rows are in, since the widths depend on their text.
    for (int c = 1; c <= g.headings.size(); ++c)
        m_grid->autoFit(c);
    m_grid->redraw();
    QApplication::restoreOverrideCursor();
}

// Shared by the export and the print. The count is taken from the fetched rows, not from the lines
// of the text, so headings and totals added by the text do not raise it. Failures are left to the
// caller.
qint64 dlytrd::TRDexp()
{
    const report::ReportLayout layout = checkListReport(request(), variant());
    const report::ReportTable rows = report::fetch(m_session.db(), layout);
    report::writeReportFile(checkListText(rows, request(), variant()));
    return rows.rows.size();
}

void dlytrd::exportText()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qint64 n = 0;
    try {
        n = TRDexp();
    } catch (...) {
        // Override cursors stack in Qt, so the one set above must be taken off on this path too,
        // or the wait cursor would stay. The rethrow skips the success message.
        QApplication::restoreOverrideCursor();
        throw;
    }
    // Restored before the message, so that its box does not open under a wait cursor.
    QApplication::restoreOverrideCursor();
    Messages::current().information(QStringLiteral("Report Exported Successfully: %1 trades in %2")
                                        .arg(n)
                                        .arg(QDir::toNativeSeparators(workFile(QStringLiteral("report.txt")))));
}

// The text file is written first; if that throws, the batch is not started.
void dlytrd::dosPrint()
{
    TRDexp();
    report::runPrintBatch(QStringLiteral("print"));
}

// Nothing is queried here: criteria changed since the last Show do not appear in the sheet until
// the grid is filled again.
void dlytrd::exportSheet()
{
    const QString path = workFile(checkListSheetName());
    m_grid->exportXlsx(path);
    Messages::current().information(QStringLiteral("File Export to ") + QDir::toNativeSeparators(path));
}

KOVRA_REGISTER_FORM("m_dlytrd", [](Session &s, QWidget *parent) -> QWidget * { return new dlytrd(s, parent); });

} // namespace kovra::trades
