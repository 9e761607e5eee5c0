#pragma once

#include "span/ClientSpanRun.h"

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

// "Clientwise Margin": the client-wise SPAN run of the current exchange and
// its display.
class SPAN_NEW : public QWidget {
    Q_OBJECT
public:
    explicit SPAN_NEW(Session &session, QWidget *parent = nullptr);

    void calculateMargin(); // Calculate(F9)
    void showMargins();     // Show(F8)
    void viewReport();      // View(F11)
    void printReport();     // Dos Print(F12)
    std::shared_ptr<report::Report> showfosumm();
    ui::Grid *grid() const { return m_grid; }

private:
    bool symbolwise() const;

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    bool m_running = false;
};

} // namespace kovra::span
