#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::mail {

// "Check Bounce Mails": reads the firm's mailbox, lists the bounces and
// records those of clients who had a contract note on the bounce's day.
class FrmBouncmail : public QDialog {
    Q_OBJECT
public:
    explicit FrmBouncmail(Session &session, QWidget *parent = nullptr);

    bool GET_POP3();     // fills the mailbox boxes from the mail settings
    void checkBounces(); // "Check Bounce"

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
};

} // namespace kovra::mail
