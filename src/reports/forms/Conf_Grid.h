#pragma once

#include "positions/NetPosGrid.h"
#include "reports/Confirmation.h"
#include "ui/FormKit.h"

#include <QDialog>

class QTableWidget;

namespace kovra {
struct Session;
}

namespace kovra::reports {

// "Trade Confirmation Grid": the confirmation's trades laid out as a grid
// report, saved as CSV. Its opener hands it the choices the rows come from
// (never SQL text); Show reads them anew.
class Conf_Grid : public QDialog {
    Q_OBJECT
public:
    explicit Conf_Grid(Session &session, QWidget *parent = nullptr);

    void setChoices(const ConfArgs &args) { m_args = args; }
    void showGrid();      // Show(F8)
    QString exportGrid(); // E&xport: the file written

    const positions::NetPosSheet &sheet() const { return m_sheet; }
    ui::FormKit &kit() { return m_kit; }

private:
    void showSheet();

    Session &m_session;
    ui::FormKit m_kit;
    QTableWidget *m_table;
    ConfArgs m_args;
    positions::NetPosSheet m_sheet;
    bool m_clientBlocks;
};

} // namespace kovra::reports
