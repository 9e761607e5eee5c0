#pragma once

#include "fifo/FifoReports.h"
#include "fifo/FifoRun.h"
#include "fifo/FifoSheet.h"
#include "ui/FormKit.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace kovra {
struct Session;
}

namespace kovra::fifo {

class JD_DETAIL;

// "Delivery Gain(FIFO Basis)": the FIFO run over a period's trades, its
// profit and loss, the all-client report with taxes, the intraday jobbing
// report, their spreadsheet and CSV files and their mails.
class JD_Flag : public QDialog {
    Q_OBJECT

public:
    explicit JD_Flag(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }

    void classifyTrades();          // Proceed(F9)
    void showReport();              // Show(F8)
    void exportCsv();               // Export(CSV)
    void mailStatements();          // EMail
    QString writeSummaryWorkbook(); // the summary grid as a workbook; its path
    // A click on a cell of the summary grid (row and column of the grid):
    // a client code of a line with an open position opens its detail.
    void openClientDetail(int row, int col);

    const FifoSheet &summary() const { return m_grid; }
    const FifoSheet &charges() const { return m_chargesGrid; }
    ReportKind shownKind() const { return m_kind; }
    QTableWidget *grid1() const { return m_table1; }
    QTableWidget *grid2() const { return m_table2; }
    // The detail window the last drill-down opened (while it lives).
    JD_DETAIL *lastDetail() const { return m_detail; }

private:
    ProceedRequest proceedRequest() const;
    ReportRequest reportRequest() const;
    QRadioButton *radio(const QString &name, const QString &caption, bool on);
    void showGrids();
    void showTaxNames();

    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_fifo1 = nullptr, *m_fifo2 = nullptr;
    QRadioButton *m_future = nullptr, *m_option = nullptr, *m_both = nullptr;
    QRadioButton *m_exportAll = nullptr, *m_clientwise = nullptr;
    QRadioButton *m_marketRate = nullptr, *m_tradePrice = nullptr;
    QCheckBox *m_allClient = nullptr, *m_intraday = nullptr;
    QLineEdit *m_bfDate = nullptr; // Text8, never shown
    QToolButton *m_picture = nullptr;
    QTableWidget *m_table1 = nullptr, *m_table2 = nullptr;
    FifoSheet m_grid, m_chargesGrid;
    ReportKind m_kind = ReportKind::ProfitLoss;
    JD_DETAIL *m_detail = nullptr;
};

} // namespace kovra::fifo
