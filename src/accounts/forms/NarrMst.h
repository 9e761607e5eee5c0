#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class EditGrid;
}

namespace kovra::accounts {

// "Narration Master": the standard narrations of the voucher grid.
class NarrMst : public QDialog {
    Q_OBJECT
public:
    NarrMst(Session &session, QWidget *parent = nullptr);
    void save();
    void deleteRow();
    ui::EditGrid *grid() const { return m_grid; }

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::EditGrid *m_grid;
};

} // namespace kovra::accounts
