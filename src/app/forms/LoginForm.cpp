#include "app/forms/LoginForm.h"

#include "app/ShellRules.h"
#include "app/forms/AboutForms.h"
#include "app/forms/Main.h"
#include "common/ShowError.h"
#include "core/DocumentFile.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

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
    // What the login waits for, while another session holds the sign-in.
    LabelWait = static_cast<QLabel *>(m_kit.field(ui::Field::label(QStringLiteral("LabelWait")).spanning(2)));
    m_kit.build();
    m_kit.exitsWithoutAsking(ui::Holds::Credentials);
    Label3->setText(QStringLiteral("User Login"));
    LabelWait->setWordWrap(true);
    LabelWait->hide();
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

QString login::ownFolderUnusableText(const QString &problem)
{
    return problem + QStringLiteral("\nUntil then no login is filled in from your db.ini, and the print and every run that writes "
                                    "its files there refuse.");
}

void login::tryAutoLogin()
{
    m_activated = true;
    std::optional<AutoLogin> auto_;
    try {
        auto_ = readDbIni(autoLoginFile());
    } catch (const DocumentError &e) {
        // said now, not at the first run that writes there
        Messages::current().show(ownFolderUnusableText(e.text()), QStringLiteral("Login"), Messages::Icon::Warning);
        return;
    }
    if (!auto_)
        return;
    Text1->setText(auto_->userId);
    Text2->setText(auto_->password);
    // as LOGIN does: what the login waits for is told in the window, which
    // paints meanwhile, and its EXIT asks
    m_kit.guarded([this] { logIn(); });
}

bool login::waitForSignIn(const QString &waiting)
{
    // LOGIN waits with the login; EXIT ends it, and the window paints.
    Command2->setEnabled(false);
    LabelWait->setText(waiting);
    LabelWait->show();
    // Events as they come for a quarter of a second (a nested event loop
    // would end at once once the program has been told to quit).
    bool due = false;
    QTimer step;
    step.setSingleShot(true);
    connect(&step, &QTimer::timeout, [&due] { due = true; });
    step.start(250);
    while (!due && !m_gaveUp)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !m_gaveUp;
}

void login::logIn()
{
    if (m_checking)
        return;
    Session &s = m_main.session();
    LoginResult r;
    m_checking = true;
    const QPointer<login> self(this);
    const auto waitEnds = qScopeGuard([&] {
        if (!self)
            return;
        m_checking = false;
        Command2->setEnabled(true);
        LabelWait->hide();
    });
    try {
        r = runLogin(s.db(), Text1->text(), Text2->text(), m_main.machine(), menuEntries(),
                     [this](const QString &waiting) { return waitForSignIn(waiting); });
    } catch (const Refusal &e) {
        // A wait for another session's lock that gave up (a table the
        // sign-in writes held in psql), told as every run's: the window
        // stays for another try.
        m_kit.refuse(e);
        return;
    } catch (const std::exception &e) {
        ShowError(e);
        reject();
        return;
    }
    switch (r.outcome) {
    case LoginOutcome::GaveUp:
        return;
    case LoginOutcome::Invalid:
        m_kit.refuse(Refusal(QStringLiteral("Invalid User Id or Password!"), QStringLiteral("Text1")));
        return;
    case LoginOutcome::Refused:
    case LoginOutcome::Busy:
        m_kit.refuse(Refusal(r.refusal, QStringLiteral("Text1")));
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

void login::cancel()
{
    m_gaveUp = true;
    reject();
}

} // namespace kovra::app
