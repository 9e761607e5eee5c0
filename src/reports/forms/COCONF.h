#pragma once

#include "reports/Confirmation.h"
#include "ui/FormKit.h"

#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class FrmMG13;
}

namespace kovra::reports {

// "Trade Confirmation": the clients' trades of a range with their values and
// bill charges, viewed, printed as text, written per client or group and
// mailed to each client.
class COCONF : public QWidget {
    Q_OBJECT
public:
    explicit COCONF(Session &session, QWidget *parent = nullptr);

    ConfArgs args() const;
    std::shared_ptr<report::Report> showcoconf();
    void viewConfirmation();               // View(F11)
    void openGrid();                       // Grid Report
    void printConfirmation();              // Dos Print(F12)
    QStringList exportConfirmationFiles(); // Export(F7): the files written
    void mailConfirmationFiles();          // E-Mail

    QString TrnTable = QStringLiteral("CUTRNMAST");
    ui::FormKit &kit() { return m_kit; }
    ui::FrmMG13 *viewer() const { return m_viewer; }
    const ConfMailResult &lastMailRun() const { return m_lastRun; }

private:
    QString datedFolder() const;
    void clientHelp();
    void contractHelp();

    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_contractWise;
    QRadioButton *m_dateWise;
    QRadioButton *m_outlook;
    QRadioButton *m_outlookExpress;
    ui::FrmMG13 *m_viewer = nullptr;
    ConfMailResult m_lastRun;
};

} // namespace kovra::reports
