#pragma once

#include "positions/NetPosGrid.h"
#include "ui/FormKit.h"

#include <QDialog>

class QLabel;
class QTableWidget;

namespace kovra {
struct Session;
}

namespace kovra::positions {

// "Net Position": the client-wise net position as one grid report in the
// company's layout (generic, MERVAL or QUILD), saved as a spreadsheet. Its
// opener hands it the choices and the built statement (never SQL text).
class Comb_Netpos : public QDialog {
    Q_OBJECT
public:
    explicit Comb_Netpos(Session &session, QWidget *parent = nullptr);

    // The opener's choices (dates, exchange) and its statement.
    void setQuery(const NetPosArgs &args, const NetPosQuery &query);
    // The show action: runs the statement and lays the grid out.
    void showNetPositions();
    // DAV_NETPOS<ddmmyyyy>.xlsx in the program folder; returns the file.
    QString exportWorkbook();

    const NetPosSheet &sheet() const { return m_sheet; }
    GridLayout layoutKind() const { return m_layout; }
    QTableWidget *grid() const { return m_table; }
    ui::FormKit &kit() { return m_kit; }

private:
    void showSheet();

    Session &m_session;
    ui::FormKit m_kit;
    QList<QLabel *> m_titles;
    QTableWidget *m_table;
    NetPosArgs m_args;
    NetPosQuery m_query;
    NetPosSheet m_sheet;
    GridLayout m_layout;
    bool m_wirzo;
};

} // namespace kovra::positions
