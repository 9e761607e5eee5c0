#pragma once

#include "ui/FormKit.h"
#include "charges/RateMasters.h"

#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}

namespace kovra::charges {

class RatePeriodBox;

// "Tax Master": the rates of the exchange transaction charge, stamp duty, the
// four configurable taxes and the minimum brokerage, per exchange, charge
// type, code (a client, all clients, a state or a branch) and period.
class TaxMaster : public QWidget {
    Q_OBJECT
public:
    explicit TaxMaster(Session &session, QWidget *parent = nullptr);

    void chargeTypeChosen(); // the boxes the charge type uses
    void codeType(int kind); // 0 Client, 1 State, 2 Branch, 3 Common
    void lookUpCode();       // the code looked up
    void saveRates();        // "Save(F9)"
    void deleteRates();      // "Delete"
    void clearEntry();       // "Refresh(F2)"
    RatePeriodBox &periods() { return *m_periods; }

private:
    TaxMasterKey key() const;
    void load(const Period &p);
    void emptyValues();
    void pickCode();
    void openBeside(const QString &form);

    Session &m_session;
    ui::FormKit m_kit;
    RatePeriodBox *m_periods;
    QRadioButton *m_kinds[4];
    QRadioButton *m_premium, *m_strike, *m_strikePremium;
};

} // namespace kovra::charges
