#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::ui {
class Grid;
}

namespace kovra::utilities {

// "Master Log": the audit log of the client tables by table, column,
// activity and days, and the old and new values of the chosen entry.
class Master_log : public QDialog {
    Q_OBJECT

public:
    explicit Master_log(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *entries() const { return m_entries; }
    ui::Grid *lines() const { return m_lines; }

    void tabledata();  // the Columns list again, both grids emptied
    void tabledata1(); // the entries again, the detail emptied
    void Grid1_Click(int row, int col);

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_entries = nullptr;
    ui::Grid *m_lines = nullptr;
};

} // namespace kovra::utilities
