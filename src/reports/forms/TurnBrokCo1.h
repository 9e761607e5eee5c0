#pragma once

#include "reports/TurnoverStatement.h"
#include "ui/FormKit.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class FrmMG13;
class Grid;
} // namespace kovra::ui

namespace kovra::reports {

// "Turnover-Brokerage Statement": the period's brokerage, turnover, active
// and passive turnover and lots in the grouping chosen, as a grid with four
// totals, a report, a text print and a spreadsheet.
class TurnBrokCo1 : public QWidget {
    Q_OBJECT

public:
    explicit TurnBrokCo1(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    QPointer<ui::FrmMG13> lastViewer() const { return m_viewer; }

    // What the boxes ask for, and the statement of the report type chosen.
    TurnoverRequest request() const;
    int queryNumber() const;

    void showStatement(); // Show(F8): the grid and the totals
    void view();        // View(F11)
    void dosPrint();    // Dos Print(F12)
    void exportText();  // Export(F7)
    void exportSheet(); // XLS

private:
    std::shared_ptr<report::Report> prepared();
    void clearStatement();
    void leaveDateBox(const QString &name);
    void fillSubBranches();

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    QRadioButton *m_premium = nullptr, *m_strike = nullptr;
    QRadioButton *m_normal = nullptr, *m_lakh = nullptr, *m_crore = nullptr;
    std::optional<TurnoverResult> m_shown;
    QPointer<ui::FrmMG13> m_viewer;
};

} // namespace kovra::reports
