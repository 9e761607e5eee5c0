#pragma once

#include "ui/FormKit.h"
#include "report/Report.h"

#include <QDialog>

#include <memory>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
} // namespace kovra::ui

namespace kovra::brokerage {

// "Brokerage List": the slabs of an exchange other than "COMMON", narrowed to
// the owners whose code begins with what is typed; a picker for the brokerage
// master (a click on the blank first column or Enter picks the row's owner),
// and a report with its text print.
class BrokHelp : public QDialog {
    Q_OBJECT
public:
    explicit BrokHelp(Session &session, QWidget *parent = nullptr);

    QString v_client; // the owner picked; empty without a pick

    void SHOWGRID();
    void ShowBrok();
    void showSlabs();   // "&Show"
    void printShown();  // "&Dos Print"
    void pick(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    QRadioButton *m_view, *m_report;
    std::shared_ptr<report::Report> m_shown;
};

} // namespace kovra::brokerage
