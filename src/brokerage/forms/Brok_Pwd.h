#pragma once

#include "ui/FormKit.h"
#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::brokerage {

// "Brokerage Pwd Master": the password gate in front of the brokerage master
// for a company with the setting BrokMasterGate. The right password
// (the protected setting BrokMasterPassword, compared exactly) opens the
// master, which opens with nothing filled in; the gate stays open behind it
// until "Exit".
class Brok_Pwd : public QDialog {
    Q_OBJECT
public:
    explicit Brok_Pwd(Session &session, QWidget *parent = nullptr);
    void checkPassword();  // "Ok"

private:
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::brokerage
