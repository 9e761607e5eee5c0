#pragma once

#include "clients/AccountFixes.h"
#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::clients {

// "Account Fixes": the defaults a new client account starts from. Save is
// open only to a user with the right to change them.
class acfixes : public QWidget {
    Q_OBJECT
public:
    explicit acfixes(Session &session, QWidget *parent = nullptr);

    void load();
    void save();

private:
    Session &m_session;
    AccountFixes m_read;
    ui::FormKit m_kit{this, QStringLiteral("Account Fixes")};
};

} // namespace kovra::clients
