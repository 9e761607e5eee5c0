#pragma once

#include "ui/FormKit.h"
#include <QList>
#include <QWidget>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class EditGrid;
} // namespace kovra::ui

namespace kovra::charges {

// "Expense Schedule": which heads each client is charged, at what amount,
// taxed or not, per period; and a client's next period opened from the last.
class Exp_Sch : public QWidget {
    Q_OBJECT
public:
    explicit Exp_Sch(Session &session, QWidget *parent = nullptr);

    void showdata();          // the schedule of the client (all clients) into the grid
    void showdata_1();        // the periods of the panel's client
    void lookUpClient();      // the client looked up
    void headChosen(int row); // a head's defaults into its row
    void saveGrid();          // "Save/Update": the grid
    void deleteRow();         // "Delete": marks the active row
    void startNewPeriod();    // "New Slab"
    void openPeriod();        // "Save/Update": the panel's new period
    void rowClicked(int row); // the row's client into the panel
    ui::EditGrid *grid() const { return m_grid; }

private:
    void fillHeads();

    Session &m_session;
    ui::FormKit m_kit;
    ui::EditGrid *m_grid;
    QList<qint64> m_ids; // the stored row of each grid row; 0 for a row typed in
};

} // namespace kovra::charges
