#include "app/forms/LoginForm.h"

#include "app/ShellRules.h"
#include "app/forms/AboutForms.h"
#include "app/forms/Main.h"
#include "common/ShowError.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kovra::app {

login::login(Main &main, QWidget *parent) : QDialog(parent), m_main(main), m_kit(this, programCaption())
{
    using ui::Field;
    setObjectName(QStringLiteral("login"));
    prepareUserTables(main.session().db());
    m_kit.section(QString(), 1);
    Label3 = static_cast<QLabel *>(m_kit.field(Field::label(QStringLiteral("Label3"))));
    // Typed letters arrive as capitals; the user id is shown, the password not.
    Text1 = static_cast<QLineEdit *>(m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("User Id"), 10).upper()));
    Text2 = static_cast<QLineEdit *>(m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Password"), 20).password().upper()));
    // Enter on LOGIN, or in the password box, logs in.
    Command2 = m_kit.button({QStringLiteral("Command2"), QStringLiteral("LOGIN"), {}, [this] { logIn(); }, false});
    m_kit.onEnter(QStringLiteral("Text2"), [this] { logIn(); });
    Command1 = m_kit.button({QStringLiteral("Command1"), QStringLiteral("EXIT"), {}, [this] { cancel(); }, false});
    m_kit.build();
    m_kit.exitsWithoutAsking(ui::Holds::Credentials);
    Label3->setText(QStringLiteral("User Login"));
    Label1 = findChild<QLabel *>(QStringLiteral("lblText1"));
    Label2 = findChild<QLabel *>(QStringLiteral("lblText2"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Command2);
    setTabOrder(Command2, Command1);
}

void login::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_activated) {
        m_activated = true;
        QMetaObject::invokeMethod(this, &login::tryAutoLogin, Qt::QueuedConnection);
    }
}

QString login::autoLoginFile() { return workFile(QStringLiteral("db.ini")); }

void login::tryAutoLogin()
{
    m_activated = true;
    std::optional<AutoLogin> auto_;
    try {
        auto_ = readDbIni(autoLoginFile());
    } catch (const std::exception &e) {
        ShowError(e); // the operator's own folder cannot be used: no automatic login
        return;
    }
    if (!auto_)
        return;
    Text1->setText(auto_->userId);
    Text2->setText(auto_->password);
    logIn();
}

void login::logIn()
{
    Session &s = m_main.session();
    LoginResult r;
    try {
        r = runLogin(s.db(), Text1->text(), Text2->text(), m_main.machine());
    } catch (const std::exception &e) {
        ShowError(e);
        reject();
        return;
    }
    switch (r.outcome) {
    case LoginOutcome::Invalid:
        m_kit.refuse(Refusal(QStringLiteral("Invalid User Id or Password!"), QStringLiteral("Text1")));
        return;
    case LoginOutcome::Refused:
        m_kit.refuse(Refusal(signInRefusedText(Text1->text(), r.refusedUntil), QStringLiteral("Text1")));
        return;
    case LoginOutcome::TooLong:
        m_kit.refuse(Refusal(userIdTooLongText(), QStringLiteral("Text1")));
        return;
    case LoginOutcome::MultipleLogin:
        Messages::current().information(QStringLiteral("Multiple Login Not Allowed for this user!"));
        reject();
        return;
    case LoginOutcome::Restricted:
        Messages::current().information(QStringLiteral("This User is Restricted on your Machine! Please contact to Admin "));
        reject();
        return;
    case LoginOutcome::Ok:
        break;
    }
    try {
        enterSession(s, r, Text1->text(), m_main.machine());
        m_main.applyLogin(r);
        if (Settings::flag(QStringLiteral("UseScheduledBatch"), s.CompPrefix)) {
            const BatchSetting b = readBatchSetting(s.db(), m_main.exchangeCombo()->currentText());
            if (b.localIp == s.MachineIp && m_main.about()) {
                m_main.about()->showBatchClock(b.batchTime);
                m_main.Timer2.start();
            }
        }
    } catch (const std::exception &e) {
        ShowError(e);
        reject();
        return;
    }
    accept();
}

void login::cancel() { reject(); }

} // namespace kovra::app
