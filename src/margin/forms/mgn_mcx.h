#pragma once

#include "ui/EditGrid.h"
#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::margin {

// "Margin Manual Entry(MCX)": the margin percentages of the MCX contracts.
class mgn_mcx : public QWidget {
    Q_OBJECT
public:
    explicit mgn_mcx(Session &session, QWidget *parent = nullptr);

    void showContracts();
    void updatePercentages();

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::EditGrid *m_grid = nullptr;
};

} // namespace kovra::margin
