/*
 * Asks for a password and opens the brokerage master when it matches. checkPassword does the work
 * on "Ok": it compares the text with the company's prefix as context, and either shows a message
 * or runs the master modally on top of this dialog.
 */
#include "brokerage/forms/Brok_Pwd.h"

#include "brokerage/BrokerageSlabs.h"
#include "brokerage/forms/brokslab.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"

#include <QLabel>
#include <QLineEdit>

namespace kovra::brokerage {

Brok_Pwd::Brok_Pwd(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Brokerage Pwd Master"))
{
    setObjectName(QStringLiteral("Brok_Pwd"));
    m_kit.field(ui::Field::text(QStringLiteral("Text1"), QStringLiteral("Password")));
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Ok"), {}, [this] { checkPassword(); }, false});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Exit"), {}, [this] { reject(); }, false});
    m_kit.build();
    m_kit.as<QLineEdit>(QStringLiteral("Text1"))->setEchoMode(QLineEdit::Password);
    // The label is looked up by the name "lblText1" and renamed; if no such label is found,
    // nothing happens.
    if (auto *label = findChild<QLabel *>(QStringLiteral("lblText1")))
        label->setObjectName(QStringLiteral("Label1"));
    resize(360, 110);
}

// The text is taken straight from the line edit and passed on unaltered.
void Brok_Pwd::checkPassword()
{
    auto *box = m_kit.as<QLineEdit>(QStringLiteral("Text1"));
    const QString typed = box->text();
    if (!brokeragePasswordMatches(typed, m_session.CompPrefix)) {
        Messages::current().show(QStringLiteral("Invalid Password"), QString(), Messages::Icon::None);
        return;
    }
    // The gate stays open behind the master, and is there again when the
    // master closes; each "Ok" checks the password anew.
    brokslab master(m_session, this);
    // The call returns when the master closes, and the master, a local object, is destroyed then.
    ui::runModal(master);
}

} // namespace kovra::brokerage
