#pragma once

#include "app/Login.h"
#include "ui/FormKit.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kovra::app {

class Main;

// "User Login": the user id and password of the session. Accepted after a
// good login; rejected when the program is to end (EXIT, a single-login or
// machine refusal).
class login : public QDialog {
    Q_OBJECT
public:
    // Brings the user tables up to what the login relies on; throws when that fails.
    login(Main &main, QWidget *parent = nullptr);

    QLabel *Label3, *Label1, *Label2;
    QLabel *LabelWait; // what the login waits for, while it does
    QLineEdit *Text1, *Text2;
    QPushButton *Command2, *Command1;

    // The operator's own db.ini: in a program folder shared by several
    // operators, the one of their own folder there (workFile), so that no
    // operator fills another's login.
    static QString autoLoginFile();
    // What the login says when the operator's own folder there cannot be
    // used (`problem`: the folder, whose it is and the mend).
    static QString ownFolderUnusableText(const QString &problem);
    // The login that autoLoginFile() names (run on the first activation).
    void tryAutoLogin();
    // Runs the login; while another session holds the user's sign-in it
    // says so in the window, which paints and takes EXIT meanwhile.
    void logIn();
    void cancel();

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool waitForSignIn(const QString &waiting);

    Main &m_main;
    ui::FormKit m_kit;
    bool m_activated = false;
    bool m_checking = false; // a login runs (it may wait)
    bool m_gaveUp = false;   // EXIT pressed
};

} // namespace kovra::app
