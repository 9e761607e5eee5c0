#pragma once

#include "trades/TradeCheckList.h"
#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::trades {

// "Trade Check List": a range of days' trades of an exchange as a report, a
// grid with totals, a text print and a spreadsheet.
class dlytrd : public QWidget {
    Q_OBJECT

public:
    explicit dlytrd(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }

    void showTRD();     // View
    void ShowTrades();  // Show
    // Writes report.txt; returns the trades written.
    qint64 TRDexp();
    void exportText();  // Export
    void dosPrint();    // Dos Print
    void exportSheet(); // Export to Excel
    CheckListRequest request() const;
    CheckListVariant variant() const;

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
};

} // namespace kovra::trades
