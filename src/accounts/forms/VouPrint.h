#pragma once

#include "accounts/VoucherPrint.h"
#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::accounts {

// "Voucher Printing": vouchers of a range listed, detailed, printed as text or viewed.
class VouPrint : public QWidget {
    Q_OBJECT
public:
    VouPrint(Session &session, QWidget *parent = nullptr);

    void show_();
    // A click on the selection column of a list row (0 = the first data row).
    void pickRow(int row);
    void print();
    void view();
    void advice();
    ui::FormKit &kit() { return m_kit; }
    // The report Print or View would take now.
    std::shared_ptr<report::Report> prepared(bool forView);

private:
    void detail(const PrintListRow &row);
    QDate from() const;
    QDate to() const;

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_list;
    ui::Grid *m_detail;
    QList<PrintListRow> m_rows;
    PickedVoucher m_held;
    QList<PickedVoucher> m_collected;
};

} // namespace kovra::accounts
