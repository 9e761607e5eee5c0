#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::trades {

// "TM Open & Closed": closes a trading member's open positions.
class FrmTmOpenAndClosed : public QDialog {
    Q_OBJECT

public:
    explicit FrmTmOpenAndClosed(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    void closePositions(); // Position Closed

private:
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::trades
