#pragma once

#include "accounts/VoucherLists.h"
#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::accounts {

// "Voucher Release": unposted vouchers listed, released or cancelled.
class Vou_Rel : public QWidget {
    Q_OBJECT
public:
    Vou_Rel(Session &session, QWidget *parent = nullptr);

    void show_();
    void release();
    void releaseAll();
    void cancel();
    // A click on a list row (0 = the first data row).
    void select(int row);
    const ReleaseSelection &selection() const { return m_sel; }
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }

private:
    VoucherContext context() const;
    // The same without the schema's owner, which a run reads with its work (withOwner).
    VoucherContext sessionContext() const;
    void showSelection();

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    QList<ReleaseRow> m_rows;
    ReleaseSelection m_sel;
};

} // namespace kovra::accounts
