#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::trades {

// "Deal Update": a deal number on a client's trades of a day.
class Dealupd : public QDialog {
    Q_OBJECT

public:
    explicit Dealupd(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    void updateDeals(); // update

private:
    void fillDayLists();
    void fillExpiries();
    void fillPrices();

    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::trades
