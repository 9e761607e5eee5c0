/*
 * Takes the exchange, dates, control account and options for provisional penalties and posts them
 * in two steps. The constructor fills the exchange list and trade date first, because the proposed
 * posting date and control account are derived from them. Posting first makes a plan from the
 * form's values and then applies that plan off the thread. The link to the other segment is read
 * once, at opening, and goes into later requests.
 */
#include "penalties/forms/ProvisionalPenaltyForm.h"
#include "db/Database.h"
#include "common/ProposedDate.h"

#include "penalties/ProvisionalPenalty.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "margin/forms/MarginFormParts.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QComboBox>

namespace kovra::penalties {

// Builds the fields, then proposes values in order of dependence: exchange, trade date, posting
// date, control account.
Prov_Penality::Prov_Penality(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Provisional Penality Posting"))
{
    setObjectName(QStringLiteral("Prov_Penality"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date")));
    m_kit.field(ui::Field::date(QStringLiteral("Text3"), QStringLiteral("Posting Date")));
    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("Control A/c"))
                    .column(schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE")))
                    .upper());
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("Combine Margin")));
    m_kit.field(ui::Field::check(QStringLiteral("Check3"), QStringLiteral("Incl GST")));
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Only")));
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { postProvisionalPenalties(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2")));
    m_kit.build();

    margin::fillExchanges(m_kit.as<QComboBox>(QStringLiteral("Combo1")), session);
    m_kit.setDate(QStringLiteral("Text1"), proposedDate(session));
    // Both proposals read fields set just above. If the posting date throws, the control account
    // is not loaded, as the two share one guarded step.
    m_kit.guarded([this] {
        proposePostingDate();
        loadControlAccount();
    });
    // Kept in a guarded call of its own, apart from the proposals. m_foLink keeps its default
    // value if this read throws.
    m_kit.guarded([this] { m_foLink = margin::readSegmentLinks(m_session.db()).nse; });
    // Qt emits activated when the user picks an entry, not when code sets one, which is why the
    // constructor loads the first account itself. A pick replaces an account typed by hand.
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::activated, this,
            [this] { m_kit.guarded([this] { loadControlAccount(); }); });
    m_kit.onLeave(QStringLiteral("Text1"), [this] { proposePostingDate(); });
    resize(480, 200);
}

void Prov_Penality::loadControlAccount()
{
    m_kit.setText(QStringLiteral("Text2"), penaltyControlAccount(m_session.db(), m_kit.text(QStringLiteral("Combo1"))));
}

// An invalid trade date leaves the posting date as it stands; a valid one overwrites it, including
// a date the user had entered.
void Prov_Penality::proposePostingDate()
{
    const QDate trade = margin::leftDate(m_kit, QStringLiteral("Text1"));
    if (trade.isValid())
        m_kit.setDate(QStringLiteral("Text3"),
                      provisionalPostingDate(m_session.db(), trade, m_kit.text(QStringLiteral("Combo1"))));
}

// Copies the form into a request, plans on the calling thread and applies in the worker.
void Prov_Penality::postProvisionalPenalties()
{
    m_kit.guarded([&] {
        ProvisionalRequest r;
        r.exchange = m_kit.text(QStringLiteral("Combo1"));
        r.tradeDate = m_kit.date(QStringLiteral("Text1"));
        r.postingDate = m_kit.date(QStringLiteral("Text3"));
        r.controlAccount = m_kit.text(QStringLiteral("Text2"));
        r.combine = m_kit.checked(QStringLiteral("Check2"));
        r.includeGst = m_kit.checked(QStringLiteral("Check3"));
        r.deleteOnly = m_kit.checked(QStringLiteral("Check1"));
        r.foLink = m_foLink;
        r.user = m_session.LoginUser;
        r.machineIp = m_session.MachineIp;
        auto &db = m_session.db();
        // An exception while planning ends the action before applyProvisionalPenalty() is reached.
        const ProvisionalPlan plan = planProvisionalPenalty(db, r);
        // The plan is captured by value, so the worker does not depend on the fields or on the
        // request. The local plan is still needed afterwards for the result text.
        const ProvisionalResult result = m_kit.runOffThread<ProvisionalResult>(
            db, QStringLiteral("The penalty posting was stopped: nothing was posted."),
            [plan](db::Database &on, const ui::RunSteps &steps) {
                steps.say(QStringLiteral("posting the provisional penalties"));
                return applyProvisionalPenalty(on, plan);
            });
        Messages::current().information(provisionalResultText(plan, result));
    });
}

KOVRA_REGISTER_FORM("prvp", [](Session &s, QWidget *parent) -> QWidget * { return new Prov_Penality(s, parent); });

} // namespace kovra::penalties
