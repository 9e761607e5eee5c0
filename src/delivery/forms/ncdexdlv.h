#pragma once

#include "delivery/NcdexAllocation.h"
#include "ui/FormKit.h"

#include <QDialog>
#include <QWidget>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::delivery {

// The delivery panel the allocation and its edit share: the boxes of one
// delivery with its charges and net, recomputed on every change.
class DeliveryPanel {
public:
    // Declares the panel's boxes on the kit (in the current section).
    static void declare(ui::FormKit &kit, bool editing, std::function<void()> pickClient);
    // Shows the figures in their boxes.
    static void show(ui::FormKit &kit, const PanelFigures &f);
    // Empties the boxes (ref).
    static void clear(ui::FormKit &kit, bool editing);
};

// "NCDEX Delivery ": the open NCDEX delivery obligations of a report date,
// one picked and given to a client with its charges, and saved with its
// posting; with "Enable Edit/Delete  Delivery" an obligation's allocations
// open for editing.
class ncdexdlv : public QWidget {
    Q_OBJECT
public:
    explicit ncdexdlv(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    qint64 picked() const { return m_picked ? m_picked->id : 0; }

    void showdata();                   // "&View": the list of the report date
    void cellPicked(int row, int col); // a click in the list
    void saveAllocation();             // "&Save"
    void refreshScreen();              // "&Refresh"
    void directionChosen();            // Option1
    void recompute();                  // the panel after any change
    void clientLeft();                 // the client's name and its brokerage rate
    void quantityLeft();               // the quantity within the balance
    void pickClient();

private:
    bool delivered() const;
    PanelInput panelInput() const;
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    QList<Obligation> m_shown;
    std::optional<Obligation> m_picked;
};

// "NCDEX Delivery Edit": the allocations of one obligation in one direction;
// a picked one is rewritten ("&Update") or deleted ("&Delete").
class ncdexdlvedit : public QDialog {
    Q_OBJECT
public:
    ncdexdlvedit(Session &session, const Obligation &obligation, bool delivered, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }

    void showdata();
    void cellPicked(int row, int col);
    void updateAllocation(); // "&Update"
    void deleteAllocation(); // "&Delete"
    void recompute();
    void clientLeft();
    void pickClient();

private:
    AllocationChange change() const;
    Session &m_session;
    Obligation m_obligation;
    bool m_delivered;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    QList<Allocation> m_shown;
    std::optional<Allocation> m_picked;
};

} // namespace kovra::delivery
