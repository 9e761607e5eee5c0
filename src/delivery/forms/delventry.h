#pragma once

#include "delivery/DeliverySave.h"
#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::delivery {

// " Delivery Entry/Edit": one commodity delivery, priced as it is typed and
// saved with its stock rows, closing trades, ledger posting and bills.
class delventry : public QWidget {
    Q_OBJECT
public:
    explicit delventry(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }

    void recompute();        // value, brokerage, service tax, sides and net from the boxes
    void applyPresetSides(); // the delivery type's sides, then the net again
    void pickClient();        // the client picker, then the figures again
    void pickCounterClient(); // the client picker for the second client
    void pickContract();      // contracts expiring on the expiry date, then the figures again
    void saveEntry();        // "&Save"
    void refreshEntry();     // "&Refresh"
    void openDeletion();     // "&Delivery Delete"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DeliveryRequest request() const;
    Session &m_session;
    ui::FormKit m_kit;
    bool m_emptying = false; // a refresh is emptying the screen
};

} // namespace kovra::delivery
