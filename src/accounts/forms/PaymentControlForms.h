#pragma once

#include "accounts/PaymentControl.h"
#include "ui/FormKit.h"

#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::accounts {

// "Payment Control Report-II" (second = false) and "Payment Control Report"
// with its grid (second = true).
class Paycont : public QWidget {
    Q_OBJECT
public:
    Paycont(Session &session, bool withGrid, QWidget *parent = nullptr);

    PaymentControlArgs args() const;
    // The report of the form's choices (PCR_WOF; PCR or PCR_NAR_WOF).
    std::shared_ptr<report::Report> ShowPCR();
    void view();
    // report.txt in the program folder.
    std::shared_ptr<report::Report> PCR_export();
    void dosPrint();
    void exportText();
    // Show Grid: the grid filled and shown.
    void SHOW_pcr_grid();
    // X&LS: PCR.xlsx in the program folder; refused before Show Grid.
    QString exportWorkbook();
    void branchHelp();
    void clientHelp();
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    const QList<PcrGridRow> &gridRows() const { return m_rows; }

private:
    void clientLeft();

    Session &m_session;
    bool m_withGrid;
    ui::FormKit m_kit;
    QRadioButton *m_default = nullptr, *m_type4 = nullptr;
    ui::Grid *m_grid = nullptr;
    QList<PcrGridRow> m_rows;
    QString m_gridExchange;
    bool m_gridShown = false;
};

} // namespace kovra::accounts
