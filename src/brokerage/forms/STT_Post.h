#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::brokerage {

// "CTT Posting": a commodity day's STT records posted to the clients' ledger
// against the bank account, replaced after a question, or cancelled.
class STT_Post : public QDialog {
    Q_OBJECT
public:
    explicit STT_Post(Session &session, QWidget *parent = nullptr);

    void Proceed(); // "Proceed(F9)"
    ui::FormKit &kit() { return m_kit; }

private:
    void tradeDateLeft();
    void bankLeft();

    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::brokerage
