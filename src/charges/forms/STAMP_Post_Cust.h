#pragma once

#include "ui/FormKit.h"
#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::charges {

// "Custodian STT Posting": the stamp duty of the custodial clients' buy
// trades of a day, posted to the ledger against the stamp control account,
// replaced after a question, or cancelled.
class STAMP_Post_Cust : public QDialog {
    Q_OBJECT
public:
    explicit STAMP_Post_Cust(Session &session, QWidget *parent = nullptr);

    void Proceed(); // "Proceed(F9)"
    ui::FormKit &kit() { return m_kit; }

private:
    void tradeDateLeft();

    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::charges
