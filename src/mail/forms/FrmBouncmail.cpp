/*
 * Reads a mailbox and lists the bounces found there, then hands them on to be recorded. The
 * constructor fills the account boxes from the stored settings through GET_POP3(). checkBounces()
 * builds the account from the boxes, adds the stored password and CA file, and passes the fetched
 * mails through findBounces() into the grid. The user sees how the reading went before
 * recordBounces() gets the same list.
 */
#include "mail/forms/FrmBouncmail.h"

#include "mail/Bounces.h"
#include "mail/MailSetup.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>

namespace kovra::mail {

using ui::Field;

namespace {
// Placeholder of the password box. It is a hint and not the box's text, so it can't be taken for a
// typed password.
const QString MailboxPasswordStored = QStringLiteral("(stored)");
}

FrmBouncmail::FrmBouncmail(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Check Bounce Mails"))
{
    setObjectName(QStringLiteral("FrmBouncmail"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 3, QStringLiteral("Frame1"));
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("POP3 Mail Host"), 100));
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("POP3 User"), 100));
    m_kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("POP3 Password"), 100).password());
    m_kit.field(Field::text(QStringLiteral("Text4"), QStringLiteral("POP3 Port"), 5));
    m_kit.field(Field::text(QStringLiteral("Text6"), QStringLiteral("SSL"), 1));
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setCols(6);
    m_grid->setRows(2);
    const QStringList headings = {QStringLiteral("Date"), QStringLiteral("Bounce Address"), QStringLiteral("Mail Address"),
                                  QStringLiteral("Subject"), QStringLiteral("Bounce Type")};
    // Column 0 holds no heading: heading 0, "Date", goes to column 1, and the rows of bounces use
    // the same columns 1 to 5.
    for (int c = 0; c < headings.size(); ++c)
        m_grid->setCellText(0, c + 1, headings.at(c));
    m_grid->setMinimumHeight(260);
    m_kit.widget(m_grid, 3);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Check Bounce"), {}, [this] { checkBounces(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("Exit")));
    m_kit.build();
    resize(900, 480);
    // Without a stored account the boxes are emptied but stay open, so an account can still be
    // typed for one check.
    if (!GET_POP3()) {
        for (const char *box : {"Text1", "Text2", "Text3", "Text4", "Text6"})
            m_kit.setText(QString::fromLatin1(box), QString());
        Messages::current().show(QStringLiteral("POP3 Setting Not Configured"), QStringLiteral("Validate"), Messages::Icon::Warning);
    }
}

bool FrmBouncmail::GET_POP3()
{
    const auto account = readMailboxAccount(m_session.db(), m_session.CompPrefix);
    if (!account) {
        Messages::current().show(QStringLiteral("POP3 Setting Not Completed"), QStringLiteral("Validate"), Messages::Icon::Warning);
        return false;
    }
    m_kit.setText(QStringLiteral("Text1"), account->host);
    m_kit.setText(QStringLiteral("Text2"), account->user);
    m_kit.setText(QStringLiteral("Text4"), account->port);
    m_kit.setText(QStringLiteral("Text6"), account->ssl);
    // The password stays in the protected settings: the box only says it is there.
    auto *password = m_kit.as<QLineEdit>(QStringLiteral("Text3"));
    password->clear();
    // checkBounces() reads an empty box as "use the stored password", and the hint tells the user
    // that there is one.
    password->setPlaceholderText(account->password.isEmpty() ? QString() : MailboxPasswordStored);
    return true;
}

void FrmBouncmail::checkBounces()
{
    MailboxAccount account;
    account.host = m_kit.text(QStringLiteral("Text1"));
    account.user = m_kit.text(QStringLiteral("Text2"));
    account.port = m_kit.text(QStringLiteral("Text4"));
    account.ssl = m_kit.text(QStringLiteral("Text6"));
    const QString typed = m_kit.as<QLineEdit>(QStringLiteral("Text3"))->text();
    // Read anew at each check. Host, user, port and SSL come from the boxes, which may differ from
    // what is stored; the CA file has no box and comes only from here.
    if (const auto stored = readMailboxAccount(m_session.db(), m_session.CompPrefix)) {
        account.password = stored->password;
        account.caFile = stored->caFile;
    }
    // This must follow the stored values: a typed password takes the place of the stored one for
    // this check and is not saved.
    if (!typed.isEmpty())
        account.password = typed;

    QString outcome;
    QList<BounceRow> bounces;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor when the block ends, also by an exception, and so before the outcome
        // message opens.
        auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        bounces = findBounces(fetchMailbox(account, outcome));
    }
    // One heading row, the bounces and one empty row: 3 bounces give 5 rows, with the bounces in
    // rows 1 to 3 and row 4 empty.
    m_grid->setRows(int(bounces.size()) + 2);
    int row = 1;
    for (const auto &b : bounces) {
        m_grid->setCellText(row, 1, b.dateText());
        m_grid->setCellText(row, 2, b.bounceAddress);
        m_grid->setCellText(row, 3, b.mailAddress);
        m_grid->setCellText(row, 4, b.subject);
        m_grid->setCellText(row, 5, b.typeText);
        ++row;
    }
    // After the loop `row` is the last row. It may have held a bounce of an earlier, longer list,
    // so its cells are emptied.
    for (int col = 1; col <= 5; ++col)
        m_grid->setCellText(row, col, QString());
    for (int col = 1; col <= 5; ++col)
        m_grid->autoFit(col);
    // How the reading went, before anything is recorded.
    Messages::current().show(outcome, QString(), Messages::Icon::None);
    recordBounces(m_session.db(), bounces);
}

// The menu of frmsendmail opens this form by this key, so the two must stay the same.
KOVRA_REGISTER_FORM("m_bouncemail", [](Session &s, QWidget *parent) -> QWidget * { return new FrmBouncmail(s, parent); });

} // namespace kovra::mail
