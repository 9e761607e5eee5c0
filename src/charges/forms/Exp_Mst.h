#pragma once

#include "ui/FormKit.h"
#include <QWidget>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
} // namespace kovra::ui

namespace kovra::charges {

// "Expense Master": the firm's expense heads charged to clients.
class Exp_Mst : public QWidget {
    Q_OBJECT
public:
    explicit Exp_Mst(Session &session, QWidget *parent = nullptr);

    void showdata();   // the heads into the list
    void showdata_1(); // the head chosen into the boxes
    void saveHead();   // "Save/Update"
    void deleteHead(); // "Delete"
    void clearEntry(); // "Refresh"

private:
    void openBeside(QWidget *w);

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
};

} // namespace kovra::charges
