#pragma once

#include "interest/InterestCalc.h"
#include "interest/InterestReports.h"
#include "ui/FormKit.h"

#include <QPointer>
#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class FrmMG13;
}

namespace kovra::interest {

// "Interest Calculation": an interest cycle's balances and interest,
// reported, posted and deleted.
class FrmIntCalc : public QWidget {
    Q_OBJECT
public:
    explicit FrmIntCalc(Session &session, QWidget *parent = nullptr);

    ui::FormKit &kit() { return m_kit; }
    // The window's state.
    QString CycleNo, SbcCtrlCode, KkcCtrlCode, EqLinkName, EqDbUser;
    qint64 lastRun() const { return m_run; }

    void selectCycle();                          // "Interest Cycle Selection"
    void createCycle();                          // "Interest Cycle Creation"
    void calculate();                            // "&Calculate"
    void post();                                 // "&Post Intt."
    void deleteEntries();                        // "&Delete"
    report::ReportLayout ShowReport();           // the chosen report's layout
    void view();                                 // "&View"
    void dosPrint();                             // "&Dos Print": REPORT.TXT, then print.sh
    InterestReportKind reportKind() const;
    QPointer<ui::FrmMG13> viewer;                // the viewer of the last View

private:
    InterestInputs inputs() const;
    // "Client From" (and "Client To") from the client list of the user's branches.
    void pickClient();
    // "Control Account Code" from the list of every account.
    void pickAccount();

    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_detail, *m_summary, *m_consolidated;
    qint64 m_run = 0;
};

} // namespace kovra::interest
