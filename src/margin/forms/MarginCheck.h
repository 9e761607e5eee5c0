#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::ui {
class Grid;
}

namespace kovra::margin {

// "Margin Check": the margin dates up to a date on which the exchange's
// margin control account does not net to zero.
class MarginCheck : public QWidget {
    Q_OBJECT
public:
    explicit MarginCheck(Session &session, QWidget *parent = nullptr);

    void showUnbalancedDates(); // "Show"

private:
    void exchangeChosen();

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    QString m_controlAccount = QStringLiteral("EMARG");
};

} // namespace kovra::margin
