/*
 * Creates the opening balances in two stages: a plan is worked out first, and only after the user
 * agrees is it applied away from the window's thread. One and the same plan feeds the question,
 * the writing and the closing message, so the user is asked about the work that is then carried
 * out.
 */
#include "utilities/forms/CreateUpdateBal.h"
#include "db/Database.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "utilities/OpeningBalances.h"

#include <QApplication>
#include <QLabel>

namespace kovra::utilities {

using ui::Button;

CreateUpdateBal::CreateUpdateBal(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Create/Update Balance"))
{
    setObjectName(QStringLiteral("CreateUpdateBal"));
    auto *note = new QLabel(QStringLiteral("Opening balances of every account, from its settings, dated %1")
                                .arg(DateText::format(session.FinYrFrom.addDays(-1))),
                            this);
    note->setObjectName(QStringLiteral("Label1"));
    m_kit.widget(note);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Start"), {}, [this] { createOpeningBalances(); }});
    m_kit.button(Button::exit(QStringLiteral("Command2")));
    m_kit.exitsWithoutAsking(ui::Holds::Display);
    m_kit.build();
    setWindowTitle(QStringLiteral("Create/Update Balance"));
    resize(460, 140);
}

void CreateUpdateBal::createOpeningBalances()
{
    const OpeningPlan plan = planOpeningBalances(m_session.db(), m_session.FinYrFrom);
    // A refusal ends here, before applyOpeningBalances has been called.
    if (!Messages::current().ask(openingQuestion(plan), QStringLiteral("Confirm")))
        return;
    // The plan is captured by value, so the worker has its own copy, and it writes through the
    // connection it is given as "on", not through m_session.
    const OpeningResult done = m_kit.runOffThread<OpeningResult>(
        m_session.db(), QStringLiteral("The opening balances run was stopped: nothing was written."),
        [plan](db::Database &on, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("writing the opening balances"));
            return applyOpeningBalances(on, plan);
        });
    Messages::current().information(openingDone(plan, done));
}

KOVRA_REGISTER_FORM("m_createupdbal", [](Session &s, QWidget *parent) -> QWidget * { return new CreateUpdateBal(s, parent); });

} // namespace kovra::utilities
