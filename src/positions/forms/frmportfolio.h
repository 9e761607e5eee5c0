#pragma once

#include "positions/Portfolio.h"
#include "ui/FormKit.h"

#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class FrmMG13;
}

namespace kovra::positions {

// "Exposure & Portfolio Report": the clients' open positions at the closing
// prices of a date with their exposure, viewed, printed as text, written to
// report.txt, or mailed to each client as its own text.
class frmportfolio : public QWidget {
    Q_OBJECT
public:
    explicit frmportfolio(Session &session, QWidget *parent = nullptr);

    std::shared_ptr<report::Report> show_portfolio();
    void view();          // View(F11)
    void dosPrint();      // Dos Print(F12)
    QString exportText(); // Export(F7): report.txt
    void email();         // Email

    ui::FormKit &kit() { return m_kit; }
    ui::FrmMG13 *viewer() const { return m_viewer; }
    const PortfolioMailResult &lastMailRun() const { return m_lastRun; }

private:
    PortfolioArgs args() const;
    QString portfolio_EXPORT();
    void clientHelp();

    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_clientCode;
    QRadioButton *m_originalCode;
    ui::FrmMG13 *m_viewer = nullptr;
    PortfolioMailResult m_lastRun;
};

} // namespace kovra::positions
