#pragma once

#include "accounts/VoucherAudit.h"
#include "ui/FormKit.h"

#include <QDialog>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::accounts {

// "Missing Cheque": the ledger lines of one exchange with a cheque number in a range.
class misscheque : public QDialog {
    Q_OBJECT
public:
    explicit misscheque(Session &session, QWidget *parent = nullptr);
    QString v_exch; // the exchange whose lines are listed
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    void show_(); // "&Show (F8)"

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
};

// "Voucher Log Details": the field changes of released vouchers.
class Voucher_Log : public QDialog {
    Q_OBJECT
public:
    explicit Voucher_Log(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    void show_(); // "Show(F8)"

private:
    void relabel();

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    QRadioButton *m_byVoucherDate = nullptr;
    QRadioButton *m_byChangeDate = nullptr;
    bool m_running = false;
};

} // namespace kovra::accounts
