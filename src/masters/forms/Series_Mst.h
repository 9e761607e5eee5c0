#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::ui {
class EditGrid;
}

namespace kovra::masters {

// "Series Master": the voucher number series of each voucher type.
class Series_Mst : public QWidget {
    Q_OBJECT
public:
    explicit Series_Mst(Session &session, QWidget *parent = nullptr);

    void fillGrid();  // the series of the chosen type
    void saveGrid();  // "Save(F9)"
    void deleteRow(); // "Delete": the current grid row
    ui::EditGrid *grid() const { return m_grid; }

private:
    Session &m_session;
    ui::EditGrid *m_grid;
    ui::FormKit m_kit{this, QStringLiteral("Series Master")};
};

} // namespace kovra::masters
