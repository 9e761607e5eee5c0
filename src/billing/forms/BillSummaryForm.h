#pragma once

#include "ui/FormKit.h"
#include "billing/BillSummary.h"

#include <QWidget>

#include <memory>

class QLabel;
class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::report {
class Report;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::billing {

// "Bill Summary": the stored bills of a range summed per client or per bill
// date and client, in the grid, as a report, as the text print and as a
// spreadsheet. Reads only.
class fosumm : public QWidget {
    Q_OBJECT
public:
    explicit fosumm(Session &session, QWidget *parent = nullptr);

    BillSummaryRequest request() const;
    void showSummary();       // Show
    void exportSpreadsheet(); // X&LS
    void viewSummary();       // View
    void printSummary();      // Dos Print
    void exportSummary();     // Export
    ui::Grid *grid() const { return m_grid; }
    // The report of the current choices (View, Dos Print and Export).
    std::shared_ptr<report::Report> showfosumm();

private:
    void ShowGridTotal(const report::ReportTable &table);
    void pickClient();
    QRadioButton *radio(QWidget *box, const char *name, const char *caption);

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    QLabel *m_title;
    QRadioButton *m_all, *m_futMtm, *m_futExp, *m_optDly, *m_optExp, *m_clientWise, *m_dateWise;
};

} // namespace kovra::billing
