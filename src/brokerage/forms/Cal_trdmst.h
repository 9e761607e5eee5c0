#pragma once

#include "ui/FormKit.h"
#include "brokerage/SchemeRates.h"

#include <QDialog>

#include <functional>

namespace kovra {
struct Session;
}

namespace kovra::brokerage {

// The period list, "New Slab" and the new period's days every scheme rate
// master shares: the list is rebuilt from the key's chain, the latest chosen.
class PeriodControls {
public:
    explicit PeriodControls(ui::FormKit &kit) : m_kit(kit) {}
    void declare(std::function<void()> newSlab); // Combo5, Command7, Text9, Text8
    void fill(const QList<Period> &periods); // the latest chosen
    Period chosen() const;
    void propose(const Period &offered);
    // A first day typed (or proposed by "New Slab") makes the save a new
    // period, checked as one: after the chosen start, the latest period only.
    std::optional<QDate> newStart() const;
    void clear();

private:
    ui::FormKit &m_kit;
};

// "Call and Trade Charge Master": the charge per order of each terminal.
class Cal_trdmst : public QDialog {
    Q_OBJECT
public:
    explicit Cal_trdmst(Session &session, QWidget *parent = nullptr);

    void listRanges();    // the terminal's periods, the latest loaded
    void loadRange();     // the chosen period's amount and narration
    void saveCharge();    // save
    void clearEntry();    // "Refresh"
    void deleteCharge();  // "Delete"

private:
    RateChain chain() const;

    Session &m_session;
    ui::FormKit m_kit;
    PeriodControls m_periods;
};

} // namespace kovra::brokerage
