#pragma once

#include "accounts/VoucherReleaseRun.h"
#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::accounts {

// "Voucher Release(New)": the waiting voucher lines of an exchange, a day or
// every day, one type or all, with a tick each; Release releases the
// vouchers of the ticked lines.
class VouRelNew : public QWidget {
    Q_OBJECT
public:
    VouRelNew(Session &session, QWidget *parent = nullptr);

    void show_vou();
    void release();
    // A click on a list row (0 = the first data row).
    void rowClicked(int row);
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    // Ticks a listed row as the operator does.
    void tick(int row, bool on);

private:
    void typeChosen();
    void list(const QStringList &headings);

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    QList<WaitingLine> m_lines;
};

// "Voucher Release": the waiting voucher lines of an exchange and a day (or
// every day); Release releases every waiting voucher of the chosen type on
// the day in the date box.
class vourel : public QWidget {
    Q_OBJECT
public:
    vourel(Session &session, QWidget *parent = nullptr);

    void show_vou();
    void release();
    void rowClicked(int row);
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }

private:
    void list(const QStringList &headings);

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    QList<WaitingLine> m_lines;
};

} // namespace kovra::accounts
