#pragma once

#include "ui/FormKit.h"
#include "charges/RateMasters.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::charges {

class RatePeriodBox;

// "Margin & Transaction Fee": margins and transaction fees per exchange, all
// clients or one, all symbols or one, and period.
class mgrtrnfee : public QWidget {
    Q_OBJECT
public:
    explicit mgrtrnfee(Session &session, QWidget *parent = nullptr);

    void pickFeeRow();
    void clientType();   // "Specific" or "Common" chosen
    void lookUpClient(); // the client looked up
    void saveRates();    // "Save"
    void deleteRates();  // "Delete"
    void clearEntry();   // "Refresh"
    void ref();          // empties the symbol, the new period and the rates
    RatePeriodBox &periods() { return *m_periods; }

private:
    MarginKey key() const;
    void load(const Period &p);
    void resetExchange();

    Session &m_session;
    ui::FormKit m_kit;
    RatePeriodBox *m_periods;
};

} // namespace kovra::charges
