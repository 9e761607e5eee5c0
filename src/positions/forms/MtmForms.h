#pragma once

#include "positions/MtmSummary.h"
#include "ui/FormKit.h"

#include <QDialog>

#include <memory>

class QRadioButton;
class QTableWidget;

namespace kovra {
struct Session;
}
namespace kovra::report {
class Report;
}
namespace kovra::ui {
class FrmMG13;
}

namespace kovra::positions {

// Shows a sheet in a table as the grid holds it: row for row, merged ranges,
// bold and centred cells, the given widths as the least a column gets.
void showSheetIn(QTableWidget *table, const NetPosSheet &sheet);

// "MTM Summary": each client group's bills of an earlier period, of the
// current month and of the day, the margin used and, on request, the open
// futures and options by expiry month.
class MTM_Detail : public QDialog {
    Q_OBJECT
public:
    explicit MTM_Detail(Session &session, QWidget *parent = nullptr);

    void showSummary();       // Show(F8)
    std::shared_ptr<report::Report> showdata();
    void view();              // View
    QString exportPdfFile();  // Exp In PDF; returns the file
    QString exportWorkbook(); // E&xport Excel; returns the file
    void showMonthWise();

    const NetPosSheet &sheet() const { return m_sheet; }
    ui::FormKit &kit() { return m_kit; }
    ui::FrmMG13 *viewer() const { return m_viewer; }

private:
    MtmArgs args() const;

    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_default;
    QRadioButton *m_lakhs;
    QTableWidget *m_grid;
    NetPosSheet m_sheet;
    ui::FrmMG13 *m_viewer = nullptr;
};

// "MTM Summary Month Wise": the clients' daily bills month by month, April to March.
class MTM_Detail_Month : public QDialog {
    Q_OBJECT
public:
    explicit MTM_Detail_Month(Session &session, QWidget *parent = nullptr);

    void showSummary();
    std::shared_ptr<report::Report> showdata();
    void view();
    QString exportPdfFile();
    QString exportWorkbook();

    const NetPosSheet &sheet() const { return m_sheet; }
    ui::FormKit &kit() { return m_kit; }
    ui::FrmMG13 *viewer() const { return m_viewer; }

private:
    MonthArgs args() const;

    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_default;
    QRadioButton *m_lakhs;
    QTableWidget *m_grid;
    NetPosSheet m_sheet;
    ui::FrmMG13 *m_viewer = nullptr;
};

} // namespace kovra::positions
