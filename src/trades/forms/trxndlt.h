#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::trades {

// "Transaction Deletion": a day's trades of an exchange and its imported legs.
class trxndlt : public QWidget {
    Q_OBJECT

public:
    explicit trxndlt(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    void deleteTrades();

private:
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::trades
