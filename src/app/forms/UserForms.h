#pragma once

#include "app/SecurityRights.h"
#include "common/Session.h"
#include "ui/FormKit.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace kovra::app {

// "Password Change ": the logged-in user's own password.
class FrmPasswordChange : public QDialog {
    Q_OBJECT
public:
    FrmPasswordChange(Session &session, QWidget *parent = nullptr);
    QLineEdit *NewPass, *ConfPass;
    QPushButton *Command1, *Command3;
    void changePassword();

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Password Change ")};
};

// "Create New User": users of the application and the exchanges' data-lock dates.
class FrmCreateUser : public QDialog {
    Q_OBJECT
public:
    FrmCreateUser(Session &session, QWidget *parent = nullptr);
    QComboBox *Combo2, *Combo1;
    QLineEdit *Text5, *TxtLogonName, *TxtUserName, *TxtPassword, *Text1, *Text12, *Text4, *Text6, *Text2;
    QPushButton *Command7, *Command5, *Command6, *Command1, *Command2, *Command3, *Command8, *Command9;

    void ref();
    void showExchangeLock();
    void showUser();
    void showUserLockDate();
    void saveEntry();      // save
    void removeUser();     // delete
    void changeDataLock(); // data-lock date
    void clearLoginMark(); // clears the user's login mark
    void allowUserSignIn(); // lifts a sign-in refused after wrong passwords

private:
    void openGroupPicker(const QString &name);
    QStringList userBoxes() const;
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Create New User")};
    QString m_groupCode;
    // The user part as last loaded, saved or emptied, and the exchange's
    // lock date as stored: what differs is the form's unsaved work.
    QStringList m_userShown;
    QString m_lockShown;
};

// "Security": menu rights of one user under one main menu.
class FrmSecurityNew : public QDialog {
    Q_OBJECT
public:
    FrmSecurityNew(Session &session, QWidget *parent = nullptr);
    QComboBox *Combo1, *Combo2, *Combo3, *Combo4;
    QTableWidget *Grid1;
    QPushButton *Command1, *Command2, *Command3;
    QMenu *menu_pop;

    void showRights();
    void saveShownRights();  // save
    void copyBetweenUsers(); // copy
    void lockOptionForAll();
    void saveSettingForAll();
    void openCreateUser();
    void openClientFieldRights();
    // the user whose rights the grid shows
    const QString &loadedUser() const { return m_loadedUser; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void fillUsers();
    QList<RightsRow> gridRows() const;
    RightsRow activeRow() const;
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Security")};
    QString m_loadedUser;
    bool m_filling = false;
    bool m_gridChanged = false; // rights ticked since the grid was loaded or saved
};

// "Client Master Sec": which client fields a user may change.
class Clntsec : public QDialog {
    Q_OBJECT
public:
    Clntsec(Session &session, QWidget *parent = nullptr);
    QComboBox *Combo1, *Combo3, *Combo4;
    QCheckBox *Check1;
    QTableWidget *Grid1;
    QPushButton *Command1, *Command2, *Command3;

    void CLNTSEC_DETAIL();
    void tickAllFields();
    void saveFieldRights();
    void copyFieldRights();

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Client Master Sec")};
};

} // namespace kovra::app
