#pragma once

#include "ui/FormKit.h"
#include "brokerage/BrokerageSlabs.h"

#include <QDialog>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
} // namespace kovra::ui

namespace kovra::brokerage {

// "Brokerage Master": one brokerage slab at a time, selected by owner,
// exchange, type, instrument, symbol and period; saved, given a new period or
// deleted, every change logged.
class brokslab : public QDialog {
    Q_OBJECT
public:
    explicit brokslab(Session &session, QWidget *parent = nullptr);

    void listPeriods();          // the selection's periods, the latest chosen and shown
    void showPeriodSlab();       // the chosen period's slab into the boxes
    void brokerageTypeChosen();  // a brokerage type chosen
    void clearEntry();           // "&Refresh"
    void saveEntry();            // "&Save"
    void deleteSlab();           // "&Delete"
    void offerNewPeriod();       // "New Slab"
    void pickFromSlabHelp();     // "&Help": the slab list as a picker
    void showOwnerName();        // the owner code looked up
    // Opened from the client master: the client's code and name in the boxes.
    Q_INVOKABLE void setClient(const QString &code, const QString &name);

    QString v_broktype = QStringLiteral("NN");
    QString v_sideflag;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    SlabSelection selection() const;
    Workstation workstation() const;
    void afterChange();
    void ownerKind(int kind);
    void fillDuplicates();
    void basisChosen();

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_duplicates;
    QRadioButton *m_clientId, *m_slabId, *m_common;
};

} // namespace kovra::brokerage
