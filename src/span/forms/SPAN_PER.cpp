/*
 * Shows and prints the margin of one lot per symbol for a chosen exchange. Both the grid and the
 * report get their rows from readRows, which works off the window's thread, and turn them into
 * cells through perLotTable. Printing, viewing and the PDF share spanMrgCalc, which reads again at
 * each call, while the workbook export takes the grid as it stands.
 */
#include "span/forms/SPAN_PER.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "report/Report.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/ReportPrinting.h"

#include <QApplication>
#include <QPrinter>

namespace kovra::span {

SPAN_PER::SPAN_PER(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Symbol Wise Margin (Per Lot)"))
{
    setObjectName(QStringLiteral("SPAN_PER"));
    m_kit.exitsWithoutAsking(ui::Holds::Display);
    m_kit.section(QString(), 2);
    // The lambda keeps a reference to the session, which must therefore outlive the form, just as
    // m_session requires.
    m_kit.field(ui::Field::combo(QStringLiteral("Combo1"), QStringLiteral("Symbol"))
                    .upper()
                    .source([&session] { return riskSymbols(session.db()); }));
    m_kit.field(ui::Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"),
                                {QStringLiteral("MCX"), QStringLiteral("NSE"), QStringLiteral("USE")}));
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    // The headings come from the report's own layout, so the grid and the printed sheet cannot
    // drift apart. The exchange is left empty because just the columns are used here.
    const QList<report::ReportColumn> columns = perLotLayout(QString()).columns;
    m_grid->setCols(int(columns.size()) + 1);
    for (int c = 0; c < columns.size(); ++c) {
        m_grid->setCellText(0, c + 1, columns[c].caption);
        // Index 2 is the third report column and lands in grid column 3; from there on the cells
        // are right-aligned.
        if (c >= 2)
            m_grid->setColumnAlignment(c + 1, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_kit.widget(m_grid, 2);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { showMargins(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Print(F12)"), Qt::Key_F12, [this] { printReport(); }});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("EXPORT"), {}, [this] { exportWorkbook(); }});
    m_kit.button({QStringLiteral("Command5"), QStringLiteral("View"), {}, [this] { viewReport(); }});
    m_kit.button({QStringLiteral("Command6"), QStringLiteral("Export In PDF"), {}, [this] { exportPdf(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2")));
    m_kit.build();
    m_kit.fillLists();
    // The starting choices are set after the lists are filled, so that filling them cannot replace
    // these choices.
    m_kit.setText(QStringLiteral("Combo1"), QString());
    m_kit.setText(QStringLiteral("Combo2"), QStringLiteral("NSE"));
    // Print stays off until showMargins has succeeded once.
    m_kit.setEnabled(QStringLiteral("Command3"), false);
    resize(1200, 600);
}

QList<PerLotRow> SPAN_PER::readRows(const QString &exchange)
{
    return m_kit.runOffThread<QList<PerLotRow>>(
        m_session.db(), QStringLiteral("The margins' read was stopped: nothing was shown."),
        [exchange, symbol = m_kit.text(QStringLiteral("Combo1"))](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("working out the margins per lot"));
            return marginPerLotRows(db, exchange, symbol, QDate());
        });
}

void SPAN_PER::showMargins()
{
    m_rows = readRows(m_kit.text(QStringLiteral("Combo2")));
    const report::ReportTable table = perLotTable(m_rows);
    // Dropping to the heading row first clears the earlier result before the new size is set.
    m_grid->setRows(1);
    m_grid->setRows(int(table.rows.size()) + 1);
    for (int r = 0; r < table.rows.size(); ++r)
        for (int c = 0; c < table.fields.size(); ++c)
            m_grid->setCellText(r + 1, c + 1, table.rows[r][c]);
    for (int c = 1; c <= table.fields.size(); ++c)
        m_grid->autoFit(c);
    // Not reached when the read throws, so a first Show that fails leaves Print disabled.
    m_kit.setEnabled(QStringLiteral("Command3"), true);
}

// Reads the rows again for the exchange and symbol now on the form and replaces m_rows; the grid
// is not repainted. The printer choice is applied to the layout before the report takes it.
std::shared_ptr<report::Report> SPAN_PER::spanMrgCalc()
{
    const QString exchange = m_kit.text(QStringLiteral("Combo2"));
    m_rows = readRows(exchange);
    report::ReportLayout layout = perLotLayout(exchange);
    ui::selectDotMatrixPrinter(layout);
    return std::make_shared<report::Report>(layout, perLotTable(m_rows));
}

void SPAN_PER::printReport()
{
    const auto report = spanMrgCalc();
    QPrinter printer;
    // The printer is set up from the report's layout before anything is drawn on it.
    ui::choosePrinter(printer, report->layout());
    ui::printReport(printer, *report);
}

void SPAN_PER::exportWorkbook()
{
    const QString path = workFile(QStringLiteral("SymbolMargin.xlsx"));
    // No new read here: a symbol or exchange changed since the last Show does not affect the file.
    m_grid->exportXlsx(path);
    Messages::current().information(QStringLiteral("File Successfully Exported : ") + path);
}

void SPAN_PER::viewReport()
{
    ui::FrmMG13::showReport(spanMrgCalc(), QStringLiteral("SymbolWise Margin Report"));
}

void SPAN_PER::exportPdf()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Qt stacks override cursors, so each one set needs one restore. Without this catch a failing
    // read or export would leave the wait cursor on for the whole application; the exception then
    // goes on to the caller.
    try {
        spanMrgCalc()->exportPdf(workFile(QStringLiteral("SymbolMargin.pdf")));
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    // Restored before the message, so the user answers it with the normal pointer.
    QApplication::restoreOverrideCursor();
    Messages::current().information(QStringLiteral("SymbolWise Margin Report Successfully Exported"),
                                    QStringLiteral("Information"));
}

KOVRA_REGISTER_FORM("m_span_per", [](Session &s, QWidget *parent) -> QWidget * { return new SPAN_PER(s, parent); });

} // namespace kovra::span
