#pragma once

#include "clients/Remarks.h"
#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::ui {
class Grid;
}

namespace kovra::clients {

// "Remark Master": dated remarks on clients (left) and the series of standard
// remarks they are taken from (right).
class Remark : public QWidget {
    Q_OBJECT
public:
    explicit Remark(Session &session, QWidget *parent = nullptr);

    void ShowRemarkDetail();                   // the series, narrowed by "Search Sr."
    void ShowRemarkData(const QString &code);  // the client's remarks (everyone's for an empty code)
    void saveRemark();      // Command2
    void deleteRemark();    // Command3
    void refreshRemark();   // Command4
    void saveSeries();      // Command9
    void deleteSeries();    // Command11
    void refreshSeries();   // Command10
    void clientLeft();      // leaving "Client Code"
    void remarkLeft();      // leaving "Remark"
    void seriesLeft();      // leaving "Remark No."
    void pickClient();      // Command5
    void pickRemark(int row); // a row of the remarks grid (1 = the first)

private:
    DatedRemark typed() const;
    Session &m_session;
    ui::Grid *m_series = nullptr;
    ui::Grid *m_remarks = nullptr;
    QList<DatedRemark> m_shown;
    ui::FormKit m_kit{this, QStringLiteral("Remark Master")};
};

} // namespace kovra::clients
