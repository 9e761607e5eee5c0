#pragma once

#include "ui/FormKit.h"
#include "brokerage/AdvanceBrokerage.h"

#include <QDialog>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
} // namespace kovra::ui

namespace kovra::brokerage {

// "Advance Brok. Master": a client's advances, saved and deleted whole.
class AdvBrokMaster : public QDialog {
    Q_OBJECT
public:
    explicit AdvBrokMaster(Session &session, QWidget *parent = nullptr);

    void showClient();  // the client's name and advances
    void chooseRow(int row); // a grid row into the boxes
    void saveEntry();          // "&Save"
    void deleteAdvanceRows();  // "&Delete"

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
};

} // namespace kovra::brokerage
