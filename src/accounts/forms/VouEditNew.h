#pragma once

#include "accounts/VoucherLists.h"
#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::accounts {

class Vou_Entry;

// "Voucher Edit(New)": the vouchers of a day, picked to be changed on the entry screen.
class VouEditNew : public QDialog {
    Q_OBJECT
public:
    VouEditNew(Session &session, Vou_Entry *entry, QWidget *parent = nullptr);
    void show_();
    // A click on the pick column of a list row.
    void pick(int row);
    ui::FormKit &kit() { return m_kit; }

private:
    Session &m_session;
    Vou_Entry *m_entry;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    EditListFilter m_shown;
    QList<EditListRow> m_rows;
};

} // namespace kovra::accounts
