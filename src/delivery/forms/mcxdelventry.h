#pragma once

#include "delivery/McxDelivery.h"
#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class EditGrid;
}

namespace kovra::delivery {

// " Delivery Entry/Edit" of MCX deliveries: lines typed in a grid, each a
// client's delivery with its per-unit brokerage, saved as closing trades
// (posted to the ledger and the stock register with "Posting "), and the
// unposted deliveries of a day listed, rewritten and deleted.
class mcxdelventry : public QWidget {
    Q_OBJECT
public:
    explicit mcxdelventry(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    ui::EditGrid *grid() const { return m_grid; }

    void showdata();      // "&View"
    void addLine();       // "&Add"
    void editLines();     // "&Edit"
    void saveLines();     // "&Save" / "&Update"
    void deleteLine();    // "&Delete"
    void refreshScreen(); // "&Refresh"
    void postingTicked(); // "Posting "
    // The grid's rules as a cell is left: the client's name, the brokerage.
    void cellLeft(int row, int col);
    void pickInCell();    // F3: the client or contract picker of the cell

private:
    McxRequest request() const;
    void lockShown();
    Session &m_session;
    ui::FormKit m_kit;
    ui::EditGrid *m_grid = nullptr;
    bool m_unsaved = false;
    bool m_filling = false;
};

} // namespace kovra::delivery
