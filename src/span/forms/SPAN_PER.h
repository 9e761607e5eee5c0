#pragma once

#include "span/MarginPerLot.h"

#include "ui/FormKit.h"

#include <QWidget>

#include <memory>

namespace kovra {
struct Session;
}
namespace kovra::report {
class Report;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::span {

// "Symbol Wise Margin (Per Lot)": what one lot of each currency future costs.
class SPAN_PER : public QWidget {
    Q_OBJECT
public:
    explicit SPAN_PER(Session &session, QWidget *parent = nullptr);

    void showMargins();    // Show(F8)
    void printReport();    // Print(F12)
    void exportWorkbook(); // EXPORT (.xlsx)
    void viewReport();     // View
    void exportPdf();      // Export In PDF
    // The report of the rows shown (the grid and the report show the same rows).
    std::shared_ptr<report::Report> spanMrgCalc();
    ui::Grid *grid() const { return m_grid; }

private:
    // The rows of the exchange and the chosen symbol, read off the window's thread.
    QList<PerLotRow> readRows(const QString &exchange);
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    QList<PerLotRow> m_rows;
};

} // namespace kovra::span
