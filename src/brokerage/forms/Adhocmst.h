#pragma once

#include "ui/FormKit.h"
#include "brokerage/forms/Cal_trdmst.h"

#include <QDialog>

class QRadioButton;

namespace kovra::ui {
class EditGrid;
}

namespace kovra::brokerage {

// "Adhoc Charge Master": the rates of the schemes, for all clients
// ("Common") or one client, by scheme, calculation type and period.
class Adhocmst : public QDialog {
    Q_OBJECT
public:
    explicit Adhocmst(Session &session, QWidget *parent = nullptr);

    void setCommon(bool common); // Option1 / Option2
    void schemeChosen();  // the type box and rate columns follow the scheme
    void listRanges();
    void loadRange();
    void addBand();         // "+"
    void removeLastBand();  // "-"
    void saveRates();       // save
    void clearEntry();      // "Refresh"
    void deleteRates();     // "Delete"

private:
    RateChain chain() const;
    QString scheme() const;

    Session &m_session;
    ui::FormKit m_kit;
    PeriodControls m_periods;
    ui::EditGrid *m_grid;
    QRadioButton *m_common, *m_client;
};

} // namespace kovra::brokerage
