#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::utilities {

// "Create/Update Balance": every account's opening balances written again
// from its settings.
class CreateUpdateBal : public QDialog {
    Q_OBJECT

public:
    explicit CreateUpdateBal(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    void createOpeningBalances(); // Start

private:
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::utilities
