/*
 * Builds a form that shows an exchange's penalty letters for a date in a report viewer, or mails
 * them signed. The constructor sets the fields and their defaults, and both buttons then read
 * their choices back from those fields. The long work goes through runOffThread, which gets copies
 * of the choices, so the worker's code reads neither widgets nor the session. Input that cannot be
 * used leaves a handler as a Refusal before the run starts. Viewing needs no certificate; mailing
 * opens the certificate store again when the button is pressed.
 */
#include "penalties/forms/PenaltyLetterForm.h"

#include "common/ProposedDate.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "mail/MailRun.h"
#include "mail/Signing.h"
#include "penalties/PenaltyLetter.h"
#include "report/Report.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace kovra::penalties {

namespace {
QString subjectFor(const QString &exchange) { return QStringLiteral("Currency Margin Shortage-") + exchange; }
} // namespace

// Lays out the fields first, calls build(), and then fills in the proposals. The object names are
// the keys by which the other methods read the fields, so renaming one here means renaming it
// there too.
Penality_Log::Penality_Log(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Penality Log"))
{
    setObjectName(QStringLiteral("Penality_Log"));
    setWindowTitle(QStringLiteral("Penality Log"));
    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), {QStringLiteral("NSE"), QStringLiteral("MCX")}));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Date")));
    m_kit.field(ui::Field::text(QStringLiteral("Text3"), QStringLiteral("Client"), 10).upper().onNewRow());
    m_kit.field(ui::Field::text(QStringLiteral("TxtFileName"), QStringLiteral("File Name")).readonly().onNewRow().spanning(3));
    m_kit.field(ui::Field::list(QStringLiteral("Combo2"), QStringLiteral("Digital Id")).onNewRow().spanning(3));
    m_kit.field(ui::Field::text(QStringLiteral("Text4"), QStringLiteral("Subject Line"), 200).onNewRow().spanning(3));
    // Both choices go out through the company's mail server.
    auto *mailClient = new QGroupBox(QStringLiteral("Mail Client"));
    mailClient->setObjectName(QStringLiteral("Frame3"));
    auto *row = new QHBoxLayout(mailClient);
    auto *outlook = new QRadioButton(QStringLiteral("MS Outlook"));
    outlook->setObjectName(QStringLiteral("Option4"));
    auto *express = new QRadioButton(QStringLiteral("Outlook Express"));
    express->setObjectName(QStringLiteral("Option3"));
    row->addWidget(outlook);
    row->addWidget(express);
    // One of the two radio buttons is checked from the start; mailLetters() does not read which
    // one is chosen.
    outlook->setChecked(true);
    m_kit.widget(mailClient, 4);
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("View"), {}, [this] { viewLetters(); }});
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Email"), {}, [this] { mailLetters(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command4")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();

    m_kit.setDate(QStringLiteral("Text1"), proposedDate(session));
    Get_Digital();
    // The exchange is set before the signal is connected, so this change does not reach the
    // handler below and the subject has to be set once by hand. With NSE it reads "Currency Margin
    // Shortage-NSE".
    m_kit.setText(QStringLiteral("Combo1"), session.exchange);
    m_kit.setText(QStringLiteral("Text4"), subjectFor(m_kit.text(QStringLiteral("Combo1"))));
    // From here on a change of exchange rewrites the subject line, and wording the user typed
    // there is replaced.
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this,
            [this](const QString &exchange) { m_kit.setText(QStringLiteral("Text4"), subjectFor(exchange)); });
    // Comes after the proposals; a default set below this call would not be covered by it.
    m_kit.markClean();
    resize(640, 320);
}

// The digital ids of the certificate store, listed quietly: the letters can
// be viewed without one, and Email says what is missing when it signs.
void Penality_Log::Get_Digital()
{
    // Stays empty when the store cannot be opened, and setItems() then gets an empty list. That
    // empty list is what makes mailLetters() try again. Exceptions other than SigningError still
    // pass through.
    QStringList entries;
    try {
        const mail::CertificateStore store = mail::CertificateStore::open(m_session.CompPrefix);
        for (const mail::CertificateEntry &c : store.certificates())
            entries << c.entry();
    } catch (const mail::SigningError &) {
        // no store: Email names it
    }
    m_kit.setItems(QStringLiteral("Combo2"), entries);
}

// Checks the client and the date, reads the letters off the thread and opens the viewer on the
// finished report.
void Penality_Log::viewLetters()
{
    const QString client = m_kit.text(QStringLiteral("Text3"));
    // The client is optional: an empty code skips the lookup, while a code that is filled in must
    // exist.
    if (!client.isEmpty() && !ClientExists(m_session.db(), client))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text3"));
    const QDate day = m_kit.date(QStringLiteral("Text1"));
    if (!day.isValid())
        throw Refusal(QStringLiteral("Please Specify The Date"), QStringLiteral("Text1"));
    const LetterChoice choice{m_kit.text(QStringLiteral("Combo1")), day, client};
    // The layout is worked out in the capture list, that is on the calling thread, because it
    // needs the session's company name. The worker gets it and the choice by value and adds the
    // rows from the database it is handed.
    auto report = m_kit.runOffThread<std::shared_ptr<report::Report>>(
        m_session.db(), QStringLiteral("The letters' read was stopped: nothing was shown."),
        [choice, layout = penaltyLetterLayout(programFolder(), m_session.CompanyName)](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading the penalty letters"));
            return std::make_shared<report::Report>(layout, penaltyLetterRows(db, choice));
        });
    // Remembered so that lastViewer() can return the window opened last.
    m_viewer = ui::FrmMG13::showReport(report, QStringLiteral("Letter"));
}

// Collects the request from the form, makes sure that a certificate and a date are there, and then
// mails off the thread. The checks go from the store to its certificates, to the chosen entry and
// to the date, so a missing store is reported before the user is asked to pick from an empty list.
void Penality_Log::mailLetters()
{
    // certificates put in the store since the window opened
    if (m_kit.as<QComboBox>(QStringLiteral("Combo2"))->count() == 0)
        Get_Digital();
    LetterMailRequest r;
    r.choice = {m_kit.text(QStringLiteral("Combo1")), m_kit.date(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Text3"))};
    r.subject = m_kit.text(QStringLiteral("Text4"));
    r.companyName = m_session.CompanyName;
    r.certificateEntry = m_kit.text(QStringLiteral("Combo2"));
    r.sender = m_session.LoginUser;
    r.programFolder = programFolder();
    r.company = m_session.CompanyFolder;
    // The letters are signed: the store and a certificate in it are needed now.
    mail::CertificateStore store;
    // Unlike in Get_Digital(), a failure to open the store ends the action here, with the store's
    // own text as the message.
    try {
        store = mail::CertificateStore::open(m_session.CompPrefix);
    } catch (const mail::SigningError &e) {
        throw Refusal(e.text(), QStringLiteral("Combo2"));
    }
    // A store can open and still hold nothing, which is a different case from the SigningError
    // above.
    if (store.certificates().empty())
        throw Refusal(QStringLiteral("No Digital Certificate Found!"), QStringLiteral("Combo2"));
    if (r.certificateEntry.isEmpty())
        throw Refusal(QStringLiteral("Please Specify The Digital ID"), QStringLiteral("Combo2"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    if (!r.choice.tradeDate.isValid())
        throw Refusal(QStringLiteral("Please Specify The Date"), QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Warning);
    // The store moves into a shared pointer to const that the task holds, so the local variable
    // must not be used after this call. The request is copied, and the mail server settings are
    // read inside the run through the run's own database.
    const LetterMailResult out = m_kit.runOffThread<LetterMailResult>(
        m_session.db(), QStringLiteral("The mailing was stopped: the letters not yet sent are not sent."),
        [r, store = std::make_shared<const mail::CertificateStore>(std::move(store)), company = m_session.CompPrefix](db::Database &db,
                                                                                                                       const ui::RunSteps &steps) {
            steps.say(QStringLiteral("mailing the penalty letters"));
            return mailPenaltyLetters(db, r, *store, mail::smtpForRun(db, company));
        });
    // Reached when the run has returned a result; an exception on the way leaves the file name as
    // it was.
    m_kit.setText(QStringLiteral("TxtFileName"), out.lastFile);
    Messages::current().information(out.message(), QStringLiteral("Alert"));
}

} // namespace kovra::penalties

// Stands outside the namespace, hence the full names. The parent, if there is one, owns the new
// widget by Qt's rules.
KOVRA_REGISTER_FORM("m_penalitylog", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::penalties::Penality_Log(s, parent);
});
