#pragma once

#include "app/CompanySelection.h"
#include "app/Login.h"
#include "app/ShellRules.h"
#include "common/Session.h"
#include "core/Messages.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace kovra::ui {
class FormKit;
}

namespace kovra::app {

class frmAbout;
class PictureForm;

// The main window: menus and toolbar, banner, clock and notice timers, status
// bar, and the session of the company and user logged in. Exit (the menu or
// the toolbar's LOG OUT) logs out and opens the company list again; closing
// the window logs out and ends the program. Either asks first while a window
// holds typed changes, and waits for a run that is still going.
class Main : public QMainWindow {
    Q_OBJECT
public:
    explicit Main(QWidget *parent = nullptr);
    ~Main() override;

    Session &session() { return m_session; }
    const MachineId &machine() const { return m_machine; }
    void setMachine(const MachineId &m) { m_machine = m; }

    // The first activation: about panel, picture window, company list.
    void startUp();
    // The company list, modal; ends the program when it is left without a login.
    void openCompanyList();
    // Log-out: LOGOUT row, machine cleared, connection closed, company list again.
    void closeCompany();

    // Called by the company list and the login.
    void applyCompany(const CompanyDress &dress);
    void applyLogin(const LoginResult &result);
    void showNotice(const BillNotice &notice);
    void endProgram();
    bool programEnded() const { return m_ended; }

    // Opens the window of a menu item (or runs its action).
    void openMenuItem(const QString &name);
    // How the session ends: Exit's log-out, or the program's end.
    enum class Leaving { LogOut, EndProgram };
    // Ends the session as `how` says, asking first (see the class); false
    // when it did not end now.
    bool leave(Leaving how);
    // The titles of the windows whose handler is running.
    QStringList runningWindows() const;
    QAction *menuAction(const QString &name) const { return m_actions.value(name); }
    QAction *toolbarButton(int position) const; // 1..8
    frmAbout *about() const;
    QComboBox *exchangeCombo() const { return m_combo; }

    // The scheduled batch of the company: run once at the batch time.
    std::function<void()> scheduledBatch;

    // timer handlers
    void scrollBanner();
    void showClockAndRunBatch();
    void checkBillDeletions();
    int noticeTicks() const { return m_ticks; }

    QTimer Timer1, Timer2, TradeTimer;
    QTimer m_waitForRuns;

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildMenus();
    void buildToolbar();
    void refreshItemStates();
    void startUpdation();
    void logoutSteps();
    // A run waits for its day: the item is not opened, and the status bar says why.
    bool refusedWhileWaiting();
    void openWindow(const QString &name, bool modal);
    void leaveNow(Leaving how);
    void askToLeaveAfterRuns(const QString &question, Leaving how);
    QString stillRunningQuestion(Leaving how) const;
    QStringList windowsHolding(bool running) const;
    QList<ui::FormKit *> sessionKits() const;

    Session m_session;
    MachineId m_machine;
    QMdiArea *m_mdi = nullptr;
    QToolBar *m_toolbar = nullptr;
    QComboBox *m_combo = nullptr;
    QLabel *m_banner = nullptr;
    QLabel *m_runLine = nullptr;
    QList<QLabel *> m_panels;
    void showStartPanels(bool shown);
    QHash<QString, QAction *> m_actions;
    QList<QAction *> m_buttons;
    QSet<QString> m_rightsDisabled;
    QSet<int> m_buttonsDisabled;
    QSet<QString> m_companyHidden;
    bool m_showOptionMtm = false;
    QHash<QString, QPointer<QWidget>> m_open;
    QPointer<frmAbout> m_about; // null once the panel is closed
    QPointer<PictureForm> m_picture;
    int m_ticks = 10;
    bool m_starting = false;
    bool m_ended = false;
    bool m_noticeFailed = false;
    bool m_asking = false; // a question of leave() is open
    QString m_ownRun;      // the main window's own run while it goes ("Start Updation")
    Messages::Withdraw m_withdrawLeave; // the question of an exit while a run goes stands
    bool m_batchDue = false; // the batch's time came while a run waited
    Leaving m_leaving = Leaving::LogOut;
};

} // namespace kovra::app
