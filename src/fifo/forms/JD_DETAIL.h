#pragma once

#include "fifo/FifoSheet.h"
#include "ui/FormKit.h"

#include <QDialog>

class QTableWidget;

namespace kovra {
struct Session;
}

namespace kovra::fifo {

// "FIFO Detail": the delivery lots of one client's contract behind a line of
// the FIFO profit and loss.
class JD_DETAIL : public QDialog {
    Q_OBJECT

public:
    explicit JD_DETAIL(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    const FifoSheet &sheet() const { return m_sheet; }
    QTableWidget *grid() const { return m_grid; }

    // Fills the grid from the four boxes.
    void showDetail();
    // Writes the grid to FIFO.xlsx in the program folder; returns its path.
    QString writeWorkbook();

private:
    Session &m_session;
    ui::FormKit m_kit;
    QTableWidget *m_grid = nullptr;
    FifoSheet m_sheet;
};

} // namespace kovra::fifo
