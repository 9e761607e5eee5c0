#pragma once

#include "ui/FormKit.h"
#include "billing/RangeBilling.h"

#include <QWidget>

class QLabel;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::billing {

// "Bill Posting - Date Range": the day-status grid of a range (computed, not
// editable) and the run that bills its days one by one through the daily
// bill run.
class Posting_Range : public QWidget {
    Q_OBJECT
public:
    explicit Posting_Range(Session &session, QWidget *parent = nullptr);

    void checkDays(); // Show
    void billDays();  // Start
    const QList<RangeDay> &days() const { return m_days; }
    const QList<RangeLine> &lines() const { return m_lines; }
    ui::Grid *grid() const { return m_grid; }

private:
    void fillGrid();
    void pickClient();
    void clientLeft();
    BillRunRequest request() const;

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    QLabel *m_status = nullptr;
    QList<RangeDay> m_days;
    QString m_shownExchange;
    QList<RangeLine> m_lines;
};

} // namespace kovra::billing
