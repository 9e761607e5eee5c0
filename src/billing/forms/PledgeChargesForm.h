#pragma once

#include "ui/FormKit.h"
#include "billing/PledgeCharges.h"

#include <QWidget>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::billing {

// "PLEDGE/TXN Posting": each client's transaction, pledge or re-pledge charge
// over a range, corrected in the grid if need be, then posted with its GST.
class PLEDGE_TXN_COM : public QWidget {
    Q_OBJECT
public:
    explicit PLEDGE_TXN_COM(Session &session, QWidget *parent = nullptr);
    ~PLEDGE_TXN_COM() override;

    void showCharges();   // Show
    void updateCharges(); // UPDATE
    void postCharges();   // Posting
    ui::Grid *grid() const { return m_grid; }
    qint64 runId() const { return m_runId; }

private:
    void fillGrid(const ChargeRun &run);

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    qint64 m_runId = 0;
    QString m_runType;
    QString m_runExchange;
    QDate m_shownFor;            // the Show's posting day and its postings then
    qint64 m_postingsAtShow = 0;
    bool m_gridEdited = false;   // grid amounts changed since the last Show or UPDATE
};

} // namespace kovra::billing
