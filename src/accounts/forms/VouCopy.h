#pragma once

#include "accounts/VoucherCopy.h"
#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::accounts {

// "Voucher Copy": one voucher copied to a new date, and a day's journal lines
// copied to their clients' copy accounts.
class VouCopy : public QDialog {
    Q_OBJECT
public:
    explicit VouCopy(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }

    void proceed();   // "Proceed"
    void showLines(); // "Show"
    void copyLines(); // "Copy"

private:
    VoucherContext context() const;
    // Keeps "Copy Code" and "Copy Name" of a row in step with its "Select" cell.
    void selectChanged(int row);

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    QList<JournalLine> m_lines;
    bool m_filling = false;
};

} // namespace kovra::accounts
