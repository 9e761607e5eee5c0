#pragma once

#include "accounts/VoucherLists.h"
#include "ui/FormKit.h"

#include <QDialog>
#include <QPointer>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::accounts {

class Vou_Entry;

// "Voucher List": the vouchers of one exchange and day, unposted or released,
// read only; a click in the first column opens the voucher on the entry
// screen for correction and closes the list.
class vouedit : public QDialog {
    Q_OBJECT
public:
    // Without an entry screen, a pick opens the session's voucher entry window.
    vouedit(Session &session, Vou_Entry *entry = nullptr, QWidget *parent = nullptr);
    void show_(); // "&Show"
    // A click on the first column of list row `row` (0: the first line).
    void pick(int row);
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    Vou_Entry *entry() const { return m_entry; }

private:
    void setHeadings(bool unposted);

    Session &m_session;
    QPointer<Vou_Entry> m_entry;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    EditListFilter m_shown;
    QList<EditListRow> m_rows;
};

// "about": every row of the voucher table as it stood when the window
// opened, read only; "Command1" adds an empty line to the list and writes
// "ABC" into the unbound grid's current cell.
class map : public QWidget {
    Q_OBJECT
public:
    map(Session &session, QWidget *parent = nullptr);
    void addLine(); // "Command1"
    ui::Grid *grid() const { return m_grid; }
    ui::Grid *dataGrid() const { return m_data; }

private:
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    ui::Grid *m_data;
};

} // namespace kovra::accounts
