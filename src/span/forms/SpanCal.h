#pragma once

#include "span/MarginCalculator.h"

#include "ui/EditGrid.h"
#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::span {

// "Margin Calculator": what-if SPAN and exposure margins of positions loaded
// for a client or typed by hand. Nothing is stored.
class SpanCal : public QWidget {
    Q_OBJECT
public:
    explicit SpanCal(Session &session, QWidget *parent = nullptr);

    void pickClient();      // client picker
    void showPositions();   // Show(F8)
    void calculateMargin(); // Calculate(F9)
    ui::EditGrid *grid() const { return m_grid; }
    QList<CalculatorRow> gridRows() const;

private:
    ui::EditGrid::Move leaveCell(int col, int row, int newCol, int newRow);

    Session &m_session;
    ui::FormKit m_kit;
    ui::EditGrid *m_grid = nullptr;
};

} // namespace kovra::span
