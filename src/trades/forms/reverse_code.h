#pragma once

#include "ui/EditGrid.h"
#include "ui/FormKit.h"

#include <QDialog>

class QLabel;

namespace kovra {
struct Session;
}

namespace kovra::trades {

// "Reverse Code Utility": the reverse codes by client code or terminal user id.
class reverse_code : public QDialog {
    Q_OBJECT

public:
    explicit reverse_code(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    ui::EditGrid *grid() const { return m_grid; }
    void saveMapping();   // Save
    void deleteMapping(); // Delete
    void listMappings();

private:
    bool byCode() const;
    void kindChosen();
    void valueLeft();
    void clearBoxes();
    ui::EditGrid::Move leaveCell(int col, int row, int newCol, int newRow);

    Session &m_session;
    ui::FormKit m_kit;
    ui::EditGrid *m_grid = nullptr;
    QLabel *m_label = nullptr;
    bool m_gridChanged = false;
    bool m_filling = false;
};

} // namespace kovra::trades
