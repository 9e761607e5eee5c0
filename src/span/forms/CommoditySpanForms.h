#pragma once

#include "span/MarginPerLot.h"

#include "ui/FormKit.h"

#include <QWidget>

#include <memory>

namespace kovra {
struct Session;
}
namespace kovra::report {
class Report;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::span {

// "SPAN Margin": one commodity client's SPAN, exposure and total margin per
// symbol of its open NCDEX positions on a date.
class SPAN : public QWidget {
    Q_OBJECT
public:
    explicit SPAN(Session &session, QWidget *parent = nullptr);

    void showMargins(); // Command3 "Show"
    void pickClient();  // Command1 "Client Help"
    ui::Grid *grid() const { return m_grid; }

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
};

// "Symbol Wise Margin (Per Lot)" of the commodity desk: one lot of each
// instrument's future of a near expiry, from one exchange's risk set.
class SPAN_PER_old : public QWidget {
    Q_OBJECT
public:
    explicit SPAN_PER_old(Session &session, QWidget *parent = nullptr);

    void showMargins();  // Show(F8)
    void printSheet();   // Print(F12)
    // The expiry list: the first three expiries of the exchange's risk set.
    void fillExpiries();
    std::shared_ptr<report::Report> sheet() const;
    ui::Grid *grid() const { return m_grid; }

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    QList<LotMarginRow> m_rows;
};

} // namespace kovra::span
