#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class EditGrid;
}

namespace kovra::delivery {

// "Trade Delivery": delivery trades typed in a grid, one a row, and saved
// together with the rate worked out from each row's amount.
class delvtrade : public QWidget {
    Q_OBJECT
public:
    explicit delvtrade(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    ui::EditGrid *grid() const { return m_grid; }

    void addRow();     // "&Add"
    void deleteRow();  // "&Delete": the last row
    void saveRows();   // "&Save"
    void cellChanged(int row, int col);
    void pickInCell(); // F3: the client or the commodity contract

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::EditGrid *m_grid = nullptr;
    bool m_filling = false;
};

} // namespace kovra::delivery
