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

login::login(Main &main, QWidget *parent) : QDialog(parent), m_main(main)
{
    setObjectName(QStringLiteral("login"));
    prepareUserTables(main.session().db());
    setWindowTitle(programCaption());

    Label3 = new QLabel(QStringLiteral("User Login"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label1 = new QLabel(QStringLiteral("User Id"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(10);
    Text1->setEchoMode(QLineEdit::Password);
    Label2 = new QLabel(QStringLiteral("Password"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setMaxLength(20);
    Text2->setEchoMode(QLineEdit::Password);
    Command2 = new QPushButton(QStringLiteral("LOGIN"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command1 = new QPushButton(QStringLiteral("EXIT"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2->setAutoDefault(false);
    Command1->setAutoDefault(false);

    auto *g = new QGridLayout(this);
    g->addWidget(Label3, 0, 0, 1, 2);
    g->addWidget(Label1, 1, 0);
    g->addWidget(Text1, 1, 1);
    g->addWidget(Label2, 2, 0);
    g->addWidget(Text2, 2, 1);
    g->addWidget(Command2, 3, 0);
    g->addWidget(Command1, 3, 1);
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Command2);
    setTabOrder(Command2, Command1);

    // typed letters arrive as capitals
    for (QLineEdit *box : {Text1, Text2}) {
        connect(box, &QLineEdit::textEdited, box, [box](const QString &t) {
            const int pos = box->cursorPosition();
            box->setText(t.toUpper());
            box->setCursorPosition(pos);
        });
        box->installEventFilter(this);
    }
    connect(Text1, &QLineEdit::returnPressed, this, [this] { Text2->setFocus(); });
    connect(Text2, &QLineEdit::returnPressed, this, [this] { Command2->setFocus(); });
    connect(Command2, &QPushButton::clicked, this, &login::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &login::Command1_Click);
}

bool login::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto *box = qobject_cast<QLineEdit *>(watched))
            QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
    if (watched == Command2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Command2_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void login::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_activated) {
        m_activated = true;
        QMetaObject::invokeMethod(this, &login::Form_Activate, Qt::QueuedConnection);
    }
}

void login::Form_Activate()
{
    m_activated = true;
    const auto auto_ = readDbIni(programFile(QStringLiteral("db.ini")));
    if (!auto_)
        return;
    Text1->setText(auto_->userId);
    Text2->setText(auto_->password);
    Command2_Click();
}

void login::Command2_Click()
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
        Messages::current().validation(QStringLiteral("Invalid User Id or Password!"));
        Text1->setFocus();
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

void login::Command1_Click() { reject(); }

} // namespace kovra::app
