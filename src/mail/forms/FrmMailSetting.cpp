/*
 * Edits the one set of mail settings: the sending and receiving accounts, folder conventions,
 * queue and default mail text. The constructor lays out the boxes and then loads them through
 * showSettings(), which calls show() for a stored setup or clearEntry() when there is none.
 * saveSettings() reads the same boxes back into a MailSetup. The two passwords take a path of
 * their own: they are never loaded into their boxes, a placeholder marks a stored one, and a typed
 * one goes to saveMailSetup() beside the setup.
 */
#include "mail/forms/FrmMailSetting.h"

#include "mail/MailSetup.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace kovra::mail {

using ui::Field;

namespace {
// Only ever a placeholder: QLineEdit::text() does not return it, so saving can't store the hint as
// a password.
const QString StoredPassword = QStringLiteral("(stored: type to change)");
}

FrmMailSetting::FrmMailSetting(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Mail Server Setting"))
{
    setObjectName(QStringLiteral("FrmMailSetting"));
    // Finds a column of MSGSETUP in the schema by its name, so the names used below must be those
    // of the schema.
    auto col = [](const char *c) { return schema::column(QStringLiteral("MSGSETUP"), QString::fromLatin1(c)); };

    m_kit.section(QStringLiteral("Out Going Mail SMTP Setting"), 2, QStringLiteral("Frame1"));
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("SMTP Host")).column(col("SMTPHOST")));
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("SMTP User")).column(col("SMTPUSER")));
    // The password boxes are tied to no column: their text is kept apart from the MSGSETUP values,
    // by markStoredPasswords() and saveSettings().
    m_kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("SMTP Password"), 100).password());
    m_kit.field(Field::text(QStringLiteral("Text4"), QStringLiteral("SMTP Sending  Port"), 5));
    m_kit.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Encrypted Connection Reuired(SSL)")));

    m_kit.section(QStringLiteral("Incoming Mail POP3 Setting"), 2, QStringLiteral("Frame2"));
    m_kit.field(Field::text(QStringLiteral("Text5"), QStringLiteral("POP3 Host")).column(col("POP3HOST")));
    m_kit.field(Field::text(QStringLiteral("Text6"), QStringLiteral("POP3 User")).column(col("POP3USER")));
    m_kit.field(Field::text(QStringLiteral("Text7"), QStringLiteral("POP3 Password"), 100).password());
    m_kit.field(Field::text(QStringLiteral("Text8"), QStringLiteral("POP3 Receiving Port"), 5));
    m_kit.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Encrypted Connection Reuired(SSL)")));

    m_kit.section(QStringLiteral("File Convention "), 2, QStringLiteral("Frame3"));
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Contract Note "), folderConventions()));
    m_kit.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Financial Ledger"), folderConventions()));
    m_kit.field(Field::list(QStringLiteral("Combo3"), QStringLiteral("Margin File"), folderConventions()));
    m_kit.field(Field::list(QStringLiteral("Combo4"), QStringLiteral("Bill File"), folderConventions()));

    m_kit.section(QString(), 2, QStringLiteral("Frame4"));
    m_kit.field(Field::list(QStringLiteral("Combo5"), QStringLiteral("Mail Option"), mailOptions()));
    m_kit.field(Field::list(QStringLiteral("Combo6"), QStringLiteral("File Methods"), fileMethods()));
    m_kit.field(Field::text(QStringLiteral("Text9"), QStringLiteral("System Timed Out After"), 3));
    m_kit.field(Field::label(QStringLiteral("Label9"), QString()));
    m_kit.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Bluk Mail Option(SMTP Server)")).onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text10"), QStringLiteral("Mail in Single Queue(Total)"), 3).onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text11"), QStringLiteral("Next Queue Time (Mins)"), 3));

    m_kit.section(QString(), 1, QStringLiteral("Frame5"));
    m_kit.field(Field::text(QStringLiteral("TXTUPLOADPATH"), QStringLiteral("Upload Path")).column(col("UPLOAD_PATH")));
    m_kit.field(Field::text(QStringLiteral("TXTMAILSUB"), QStringLiteral("Mail Subject"), 30));
    m_kit.field(Field::memo(QStringLiteral("TXTMAILTEXT"), QStringLiteral("Mail Body")).column(col("MSGTEXT")));
    // This address belongs to another table, CUPARA, which is why showSettings() can read it
    // without a mail setup.
    m_kit.field(Field::text(QStringLiteral("Text12"), QStringLiteral("Registered Certificate Mail ID"))
                    .column(schema::column(QStringLiteral("CUPARA"), QStringLiteral("CERTMAILID")))
                    .lower());

    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Save"), QKeySequence(Qt::Key_F9), [this] { saveSettings(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Refresh"), {}, [this] { clearEntry(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command3"), QStringLiteral("Exit")));
    m_kit.build();
    m_kit.setText(QStringLiteral("Label9"), QStringLiteral("Mins"));
    m_kit.as<QPlainTextEdit>(QStringLiteral("TXTMAILTEXT"))->setMaximumHeight(90);

    // The tick only opens and closes the two queue boxes. Their values are shown and saved whether
    // it is set or not.
    connect(m_kit.as<QCheckBox>(QStringLiteral("Check3")), &QCheckBox::toggled, this, [this](bool on) {
        m_kit.setEnabled(QStringLiteral("Text10"), on);
        m_kit.setEnabled(QStringLiteral("Text11"), on);
    });
    // toggled is emitted only when the tick changes, and the box starts without one, so the
    // matching closed state has to be set by hand.
    m_kit.setEnabled(QStringLiteral("Text10"), false);
    m_kit.setEnabled(QStringLiteral("Text11"), false);
    // Comes last, as loading needs the boxes that build() made.
    m_kit.guarded([this] { showSettings(); });
}

void FrmMailSetting::showSettings()
{
    const auto s = readMailSetup(m_session.db());
    // No setup is stored yet. The entry is emptied first and the certificate address filled in
    // after it, because clearEntry() empties Text12 too.
    if (!s) {
        clearEntry();
        m_kit.setText(QStringLiteral("Text12"), certificateMailId(m_session.db()));
        // clearEntry() does not mark the form clean by itself, since it also serves "Refresh";
        // here the empty form is the starting state.
        m_kit.markClean();
        return;
    }
    show(*s);
}

// The name hides QWidget::show() for code that holds a FrmMailSetting. The window can still be
// shown through a QWidget pointer, which is what the registered factory returns. A new setting
// needs its line here, in clearEntry() and in saveSettings(), since the three cover the same
// boxes.
void FrmMailSetting::show(const MailSetup &s)
{
    m_kit.setText(QStringLiteral("Text1"), s.smtpHost);
    m_kit.setText(QStringLiteral("Text2"), s.smtpUser);
    m_kit.setText(QStringLiteral("Text4"), s.smtpPort);
    m_kit.setChecked(QStringLiteral("Check2"), s.smtpSsl);
    m_kit.setText(QStringLiteral("Text5"), s.pop3Host);
    m_kit.setText(QStringLiteral("Text6"), s.pop3User);
    m_kit.setText(QStringLiteral("Text8"), s.pop3Port);
    m_kit.setChecked(QStringLiteral("Check1"), s.pop3Ssl);
    m_kit.setText(QStringLiteral("Combo1"), s.contractFolder);
    m_kit.setText(QStringLiteral("Combo2"), s.finFolder);
    m_kit.setText(QStringLiteral("Combo3"), s.marginFolder);
    m_kit.setText(QStringLiteral("Combo4"), s.billFolder);
    // The first pair is spelled out so that the type of the list can be deduced from it; the
    // second then needs only braces.
    for (const auto &[box, value] : {std::pair{QStringLiteral("Combo5"), s.mailOption}, {QStringLiteral("Combo6"), s.fileMethod}}) {
        auto *c = m_kit.as<QComboBox>(box);
        // findText() gives -1 for a value that is not in the list. It matches the whole text and
        // its case, so a value that differs only in case also leaves none chosen.
        c->setCurrentIndex(c->findText(value)); // none chosen when the row has none
    }
    m_kit.setText(QStringLiteral("Text9"), s.timeout);
    m_kit.setText(QStringLiteral("Text10"), s.mailInQueue);
    m_kit.setText(QStringLiteral("Text11"), s.nextQueueDelay);
    m_kit.setText(QStringLiteral("TXTUPLOADPATH"), s.uploadPath);
    m_kit.setText(QStringLiteral("TXTMAILSUB"), s.subject);
    m_kit.setText(QStringLiteral("TXTMAILTEXT"), s.body);
    m_kit.setText(QStringLiteral("Text12"), s.certMailId);
    markStoredPasswords();
    // After the last box is filled, so that the state taken as clean is the one that was stored.
    m_kit.markClean();
}

// A stored password shows as a hint in its empty box, never as its text.
void FrmMailSetting::markStoredPasswords()
{
    // Pairs each password box with the name of its protected setting; the company prefix then
    // picks whose password is meant.
    for (const auto &[box, name] :
         {std::pair{QStringLiteral("Text3"), SmtpPasswordSetting}, {QStringLiteral("Text7"), Pop3PasswordSetting}}) {
        auto *e = m_kit.as<QLineEdit>(box);
        // Also drops a password just typed and saved, so it does not stay in the box after "Save".
        e->clear();
        e->setPlaceholderText(hasMailPassword(name, m_session.CompPrefix) ? StoredPassword : QString());
    }
}

// Empties the boxes only; nothing stored changes until "Save". The password hints go as well,
// although the stored passwords remain, and markStoredPasswords() brings them back after saving.
void FrmMailSetting::clearEntry()
{
    for (const char *box : {"Text1", "Text2", "Text4", "Text5", "Text6", "Text8", "Text9", "Text10", "Text11",
                            "TXTUPLOADPATH", "TXTMAILSUB", "TXTMAILTEXT", "Text12"})
        m_kit.setText(QString::fromLatin1(box), QString());
    for (const char *box : {"Text3", "Text7"}) {
        auto *e = m_kit.as<QLineEdit>(QString::fromLatin1(box));
        e->clear();
        e->setPlaceholderText(QString());
    }
    // Index -1 means that no entry is chosen, which differs from choosing the first one.
    for (const char *box : {"Combo1", "Combo2", "Combo3", "Combo4", "Combo5", "Combo6"})
        m_kit.as<QComboBox>(QString::fromLatin1(box))->setCurrentIndex(-1);
    m_kit.setChecked(QStringLiteral("Check1"), false);
    m_kit.setChecked(QStringLiteral("Check2"), false);
}

// Gathers the boxes into a new MailSetup and stores it in one call. If that call throws, the steps
// after it don't run: the typed passwords stay in their boxes and no success is reported.
void FrmMailSetting::saveSettings()
{
    MailSetup s;
    s.smtpHost = m_kit.text(QStringLiteral("Text1"));
    s.smtpUser = m_kit.text(QStringLiteral("Text2"));
    s.smtpPort = m_kit.text(QStringLiteral("Text4"));
    s.smtpSsl = m_kit.checked(QStringLiteral("Check2"));
    s.pop3Host = m_kit.text(QStringLiteral("Text5"));
    s.pop3User = m_kit.text(QStringLiteral("Text6"));
    s.pop3Port = m_kit.text(QStringLiteral("Text8"));
    s.pop3Ssl = m_kit.checked(QStringLiteral("Check1"));
    s.contractFolder = m_kit.text(QStringLiteral("Combo1"));
    s.finFolder = m_kit.text(QStringLiteral("Combo2"));
    s.marginFolder = m_kit.text(QStringLiteral("Combo3"));
    s.billFolder = m_kit.text(QStringLiteral("Combo4"));
    s.mailOption = m_kit.text(QStringLiteral("Combo5"));
    s.fileMethod = m_kit.text(QStringLiteral("Combo6"));
    s.timeout = m_kit.text(QStringLiteral("Text9"));
    s.mailInQueue = m_kit.text(QStringLiteral("Text10"));
    s.nextQueueDelay = m_kit.text(QStringLiteral("Text11"));
    s.uploadPath = m_kit.text(QStringLiteral("TXTUPLOADPATH"));
    s.subject = m_kit.text(QStringLiteral("TXTMAILSUB"));
    // Taken from the widget itself, so the body keeps its line breaks.
    s.body = m_kit.as<QPlainTextEdit>(QStringLiteral("TXTMAILTEXT"))->toPlainText();
    s.certMailId = m_kit.text(QStringLiteral("Text12"));
    auto *smtp = m_kit.as<QLineEdit>(QStringLiteral("Text3"));
    auto *pop3 = m_kit.as<QLineEdit>(QStringLiteral("Text7"));
    // The passwords travel beside the setup and not in it. An empty text stands for "not typed",
    // and the stored password is then kept.
    saveMailSetup(m_session.db(), s, smtp->text(), pop3->text(), m_session.CompPrefix);
    // Must follow the saving: it clears the typed text and asks again which passwords are stored,
    // so a first password shows its hint at once.
    markStoredPasswords();
    m_kit.markClean();
    Messages::current().information(QStringLiteral("Mail Server Setting Successfully Saved"));
}

// The "Mail Setting" entry in the menu of frmsendmail looks for this key.
KOVRA_REGISTER_FORM("m_mailset", [](Session &s, QWidget *parent) -> QWidget * { return new FrmMailSetting(s, parent); });

} // namespace kovra::mail
