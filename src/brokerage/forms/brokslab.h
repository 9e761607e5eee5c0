#pragma once

#include "brokerage/BrokerageSlabs.h"

#include <QDialog>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class FormKit;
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

    void Combo5_GotFocus();   // the selection's periods, the latest chosen and shown
    void Combo5_Click();      // the chosen period's slab into the boxes
    void Combo1_Click();      // a brokerage type chosen
    void Command4_Click();    // "&Refresh"
    void Command6_Click();    // "&Save"
    void Command5_Click();    // "&Delete"
    void Command7_Click();    // "New Slab"
    void Command8_Click();    // "&Help": the slab list as a picker
    void Text1_LostFocus();   // the owner code looked up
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
    ui::FormKit *m_kit;
    ui::Grid *m_duplicates;
    QRadioButton *m_clientId, *m_slabId, *m_common;
};

} // namespace kovra::brokerage
