#pragma once

#include "ui/FormKit.h"
#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::charges {

// "Expense Posting": the month's scheduled expense charges of an exchange
// posted to the ledger, or that posting deleted.
class Exp_Posting : public QWidget {
    Q_OBJECT
public:
    explicit Exp_Posting(Session &session, QWidget *parent = nullptr);

    void runPosting(); // "Proceed(F9)"

private:
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::charges
