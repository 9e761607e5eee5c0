#pragma once

#include "ui/FormKit.h"

#include <QWidget>

class QLabel;

namespace kovra {
struct Session;
}

namespace kovra::trades {

// "Reverse Trade Generate": the day's waiting legs of an exchange go into the
// trade tables with their contra trades.
class TrfToMain : public QWidget {
    Q_OBJECT

public:
    explicit TrfToMain(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    void transferTrades(); // Proceed(F9)
    void reverseCommodityTrades(); // Proceed(F9) with "Commodity Trades"
    void exchangeChosen();

private:
    void brokerLeft();

    Session &m_session;
    ui::FormKit m_kit;
    QLabel *m_status = nullptr;
};

} // namespace kovra::trades
