/*
 * Builds two posting forms on the form kit and registers them. Each proceeds alike: the boxes are
 * read into a plain request, a copy of it goes to a job started with runOffThread, and the job's
 * outcome comes back to be shown in a message. The option form also derives boxes from one
 * another: the exchange sets the position date and control account, and exchange and date together
 * set the reversal date. The brokerage form works over a range of days and shows the day at work
 * in a label.
 */
#include "billing/forms/OPTMTM_Post.h"
#include "common/ProposedDate.h"

#include "billing/BrokerageAccounts.h"
#include "billing/OptionMtm.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "schema/Schema.h"
#include "db/Database.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>

namespace kovra::billing {

OPTMTM_Post::OPTMTM_Post(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Option MTM Posting"))
{
    setObjectName(QStringLiteral("OPTMTM_Post"));
    setWindowTitle(QStringLiteral("Option MTM Posting"));
    m_kit.section(QString(), 2);
    // The quoted names are the keys by which later reads, writes and leave handlers find their
    // box. The compiler does not check them, so a renamed box must be renamed at each use.
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Position as on")));
    m_kit.field(ui::Field::date(QStringLiteral("Text5"), QStringLiteral("Reversal Date")));
    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("Control A/c"))
                     .column(schema::column(QStringLiteral("CUPARA"), QStringLiteral("OPTMTMCONTROLAC")))
                     .upper());
    m_kit.section(QStringLiteral("Closing Rate"), 1, QStringLiteral("Frame1"));
    auto *prices = new QWidget(this);
    auto *row = new QHBoxLayout(prices);
    row->setContentsMargins(0, 0, 0, 0);
    m_closingFile = new QRadioButton(QStringLiteral("Clos FIle"), prices);
    m_closingFile->setObjectName(QStringLiteral("Option1"));
    m_riskParameters = new QRadioButton(QStringLiteral("Risk Parameter File"), prices);
    m_riskParameters->setObjectName(QStringLiteral("Option2"));
    row->addWidget(m_closingFile);
    row->addWidget(m_riskParameters);
    row->addStretch();
    // The two buttons share one parent, so Qt keeps them exclusive: once one is checked, exactly
    // one stays checked. That is why postOptionMtm need only ask about m_riskParameters and can
    // take the closing file otherwise.
    m_closingFile->setChecked(true);
    m_kit.widget(prices, 1);
    m_kit.section(QString(), 1);
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Only")));
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { postOptionMtm(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();

    m_kit.setText(QStringLiteral("Combo1"), session.exchange);
    // Setting the combo's text is not the operator leaving it, so the leave step is run once by
    // hand to fill the dates and the control account for the session's exchange.
    m_kit.guarded([this] { exchangeLeft(); });
    m_kit.onLeave(QStringLiteral("Combo1"), [this] { exchangeLeft(); });
    m_kit.onLeave(QStringLiteral("Text1"), [this] { placeReversalDate(); });
    m_kit.onLeave(QStringLiteral("Text2"), [this] {
        const QString code = m_kit.text(QStringLiteral("Text2"));
        // An empty code passes here, so the operator can leave the box blank and move on; only a
        // code that is filled in and unknown is refused.
        if (!code.isEmpty() && !ClientExists(m_session.db(), code))
            throw Refusal(QStringLiteral("Invalid Code"), QStringLiteral("Text2"));
    });
    resize(520, 300);
}

// Runs at opening and on each leaving of the exchange box, so a date or control account typed
// earlier is replaced.
void OPTMTM_Post::exchangeLeft()
{
    // A newly chosen exchange starts again from today's positions.
    m_kit.setDate(QStringLiteral("Text1"), proposedDate(m_session));
    m_kit.setText(QStringLiteral("Text2"), OptionMtmControlAccount(m_session.db(), m_kit.text(QStringLiteral("Combo1"))));
    // Must come last, since it reads the exchange and the position date just set.
    placeReversalDate();
}

// Overwrites whatever reversal date is in the box. It is called when the exchange or the position
// date is left and again after a posting, so a date typed by hand lasts only until the next of
// these.
void OPTMTM_Post::placeReversalDate()
{
    m_kit.setDate(QStringLiteral("Text5"), LatestOptionMtmBefore(m_session.db(), m_kit.text(QStringLiteral("Combo1")),
                                                                  m_kit.date(QStringLiteral("Text1"))));
}

void OPTMTM_Post::postOptionMtm()
{
    // All boxes are read before the job starts. The job holds its own copy of the request and
    // touches no widget, so later changes on the form cannot reach it.
    OptionMtmRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.positionDate = m_kit.date(QStringLiteral("Text1"));
    r.reversalDate = m_kit.date(QStringLiteral("Text5"));
    r.controlAccount = m_kit.text(QStringLiteral("Text2"));
    r.prices = m_riskParameters->isChecked() ? OptionMtmPrices::RiskParameters : OptionMtmPrices::ClosingFile;
    r.deleteOnly = m_kit.checked(QStringLiteral("Check1"));
    r.user = m_session.LoginUser;
    const OptionMtmOutcome out = m_kit.runOffThread<OptionMtmOutcome>(
        m_session.db(), QStringLiteral("The option MTM posting was stopped: nothing was posted."),
        [r](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("posting the option MTM of %1 %2").arg(r.exchange, r.positionDate.toString(QStringLiteral("dd-MM-yyyy"))));
            return PostOptionMtm(db, r);
        });
    QString text = out.message;
    // Only the counts that belong to the chosen run are shown. With 12 clients and 30 reversed
    // lines, a posting adds "12 clients posted, 30 earlier lines reversed".
    if (r.deleteOnly)
        text += QStringLiteral("\n%1 lines removed").arg(out.deleted);
    else
        text += QStringLiteral("\n%1 clients posted, %2 earlier lines reversed").arg(out.clients).arg(out.reversed);
    Messages::current().information(text, QStringLiteral("Message"));
    // The run may have changed which postings exist, so the proposed date is looked up afresh.
    placeReversalDate();
}

BrokAcPost::BrokAcPost(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Brokerage Account Posting"))
{
    setObjectName(QStringLiteral("BrokAcPost"));
    setWindowTitle(QStringLiteral("Brokerage Account Posting"));
    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges).spanning(3));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")).onNewRow());
    m_kit.field(ui::Field::date(QStringLiteral("Text2"), QStringLiteral("To")));
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Only")).onNewRow());
    m_kit.field(ui::Field::label(QStringLiteral("Label4")).onNewRow().spanning(3));
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { transferBrokerage(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    if (auto *status = qobject_cast<QLabel *>(m_kit.control(QStringLiteral("Label4"))))
        status->setStyleSheet(QStringLiteral("color: blue"));
    m_kit.setText(QStringLiteral("Combo1"), session.exchange);
    // Read once, so both ends of the range start on the same day.
    const QDate today = proposedDate(session);
    m_kit.setDate(QStringLiteral("Text1"), today);
    m_kit.setDate(QStringLiteral("Text2"), today);
    // A one-day run needs only its first date.
    m_kit.onLeave(QStringLiteral("Text1"), [this] {
        // Leaving the first date always pulls the second one to it. With a range of 3rd to 10th,
        // leaving "Date From" makes it 3rd to 3rd, so a longer range needs its end entered
        // afterwards. An invalid first date leaves the end alone.
        if (m_kit.date(QStringLiteral("Text1")).isValid())
            m_kit.setDate(QStringLiteral("Text2"), m_kit.date(QStringLiteral("Text1")));
    });
    resize(460, 220);
}

void BrokAcPost::transferBrokerage()
{
    BrokerageTransferRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.from = m_kit.date(QStringLiteral("Text1"));
    r.to = m_kit.date(QStringLiteral("Text2"));
    r.deleteOnly = m_kit.checked(QStringLiteral("Check1"));
    r.user = m_session.LoginUser;
    auto *status = qobject_cast<QLabel *>(m_kit.control(QStringLiteral("Label4")));
    const BrokerageTransferOutcome out = m_kit.runOffThread<BrokerageTransferOutcome>(
        m_session.db(), QStringLiteral("The brokerage account posting was stopped: nothing of the day at work was posted."),
        [r](db::Database &db, const ui::RunSteps &steps) {
            // The posting reports each day through this callback, which passes it on as the step's
            // text: 3 June 2024 becomes "03-06-2024" in the label.
            return PostBrokerageTransfers(db, r, [&steps](const QDate &d) { steps.say(d.toString(QStringLiteral("dd-MM-yyyy"))); });
        },
        [status = QPointer<QLabel>(status)](const QString &step) {
            // The QPointer turns null when the label is destroyed, so a step that arrives after
            // that is dropped.
            if (status)
                status->setText(step);
        });
    if (status)
        status->clear();
    Messages::current().information(out.message, QStringLiteral("Message"));
}

} // namespace kovra::billing

// The form keeps the session by reference, so the session must outlive the form made here.
KOVRA_REGISTER_FORM("m_optmtmpost", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::billing::OPTMTM_Post(s, parent);
});
KOVRA_REGISTER_FORM("m_BrokAcPost", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::billing::BrokAcPost(s, parent);
});
