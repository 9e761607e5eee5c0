/*
 * Closes a member's open positions in three steps: the boxes become a request, the request becomes
 * a plan, and the plan is applied once the user agrees. Planning comes before the question so that
 * it can name the number of positions. The plan that was shown is the one handed on for applying,
 * so it is not worked out again after the answer.
 */
#include "trades/forms/FrmTmOpenAndClosed.h"
#include "db/Database.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "trades/PositionClosing.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QRadioButton>

namespace kovra::trades {

using ui::Button;
using ui::Field;

FrmTmOpenAndClosed::FrmTmOpenAndClosed(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("TM Open & Closed"))
{
    setObjectName(QStringLiteral("FrmTmOpenAndClosed"));
    auto &k = m_kit;
    k.section(QStringLiteral("TM Position Close"), 1, QStringLiteral("Frame1"));
    // Checked and disabled, the button shows a fixed choice; closePositions does not read it.
    auto *nse = new QRadioButton(QStringLiteral("NSE"));
    nse->setObjectName(QStringLiteral("Option1"));
    nse->setChecked(true);
    nse->setEnabled(false);
    k.widget(nse, 1);
    // Both code boxes, the member's and the reverse one, are tied to this one column of the party
    // master.
    const db::Column &code = schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Last Trade Date")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Closing Rate Date")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("TM BackOff Code")).column(code).upper());
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Reverse Code")).column(code).upper());
    auto *note = new QLabel(QStringLiteral("After Close Position RePost All Bills of Last Trade Date"));
    note->setObjectName(QStringLiteral("Label5"));
    note->setStyleSheet(QStringLiteral("color: red;"));
    k.widget(note, 1);
    k.button({QStringLiteral("Command1"), QStringLiteral("Position Closed"), {}, [this] { closePositions(); }});
    k.button(Button::exit(QStringLiteral("Command2"), QStringLiteral("Exit")));
    k.build();
    resize(440, 280);
}

void FrmTmOpenAndClosed::closePositions()
{
    ClosingRequest r;
    r.lastDateText = m_kit.text(QStringLiteral("Text1"));
    r.rateDateText = m_kit.text(QStringLiteral("Text2"));
    r.tmCode = m_kit.text(QStringLiteral("Text3"));
    r.reverseCode = m_kit.text(QStringLiteral("Text4"));
    r.loginUser = m_session.LoginUser;
    const ClosingPlan plan = planClosing(m_session.db(), r);
    // The count fills %1 first; the two codes then go in with one call, so a percent sign and
    // digit inside the first code is not taken for a place to fill. 12 positions of AB1 with
    // reverse code R9 read "Close 12 open positions of AB1 (reverse code R9)?".
    if (!Messages::current().ask(QStringLiteral("Close %1 open positions of %2 (reverse code %3)?")
                                     .arg(plan.positions.size())
                                     .arg(plan.tmCode, plan.reverseCode),
                                 QStringLiteral("Confirm")))
        return;
    // The plan is copied into the job, which works without the boxes.
    const ClosingResult done = m_kit.runOffThread<ClosingResult>(
        m_session.db(), QStringLiteral("The position closing was stopped: nothing was posted."),
        [plan](db::Database &on, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("closing the positions"));
            return applyClosing(on, plan);
        });
    // Reached only when the job has returned its result, so a closing that throws leaves the
    // form's state as it was.
    m_kit.markClean();
    Messages::current().information(closingDone(plan, done));
}

// Opened from the trade import window's menu item "New TM Open Close".
KOVRA_REGISTER_FORM("mnuTmOpenClose", [](Session &s, QWidget *parent) -> QWidget * { return new FrmTmOpenAndClosed(s, parent); });

} // namespace kovra::trades
