#pragma once

#include "delivery/DeliverySave.h"
#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::delivery {

// "Delivery Delete": a day's hand-entered deliveries of one direction,
// marked in the grid and deleted with every row they booked.
class delvedit : public QDialog {
    Q_OBJECT
public:
    explicit delvedit(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    const QList<qint64> &marked() const { return m_marked; }

    void showdata();        // "&View"
    void markRow();         // "&Delete": the active row goes to the marked list
    void deleteMarked();    // "&Save"

private:
    void fillGrid(bool received);
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    QList<qint64> m_marked;
    QList<SavedDelivery> m_shown;
};

} // namespace kovra::delivery
