/*
 * Calculates the STT of one exchange and trade date, with up to two broker codes taken into the
 * request. Proceed() gathers the boxes into a request, has calculateStt() work on it off the
 * interface thread and reports the count it returns. The broker codes are checked earlier, as each
 * box is left, by a rule both boxes share.
 */
#include "brokerage/forms/STTCAL.h"
#include "common/ProposedDate.h"

#include "brokerage/SttCalculation.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QComboBox>

namespace kovra::brokerage {

STTCAL::STTCAL(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("STT Calculation"))
{
    setObjectName(QStringLiteral("STTCAL"));
    using ui::Field;
    auto &k = m_kit;
    const db::Column code = schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"));
    k.section(QString(), 2, QStringLiteral("fraCriteria"));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("Trade Date")));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Broker Codes")).column(code).upper().onNewRow());
    k.field(Field::text(QStringLiteral("Text2"), QString()).column(code).upper());
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("STT %")).readonly().onNewRow());
    k.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { Proceed(); }});
    k.button(ui::Button::exit(QStringLiteral("Command2")));
    // The form holds criteria only, so there is nothing to ask about on exit.
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    k.guarded([this] {
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo1")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
        m_kit.setDate(QStringLiteral("Text4"), proposedDate(m_session));
        // Proceed() reads the rate back from this read-only box, so the percentage on screen is
        // the one handed to the calculation.
        m_kit.setText(QStringLiteral("Text3"), QString::fromLatin1(SttPercentText));
    });
    k.onLeave(QStringLiteral("Text1"), [this] { brokerLeft(QStringLiteral("Text1")); });
    k.onLeave(QStringLiteral("Text2"), [this] { brokerLeft(QStringLiteral("Text2")); });
    k.markClean();
    resize(460, 200);
}

// The box is passed by name so that one rule serves both and the refusal points at the box that
// was left. An empty code passes, since either broker may be left out.
void STTCAL::brokerLeft(const QString &box)
{
    const QString code = m_kit.text(box);
    if (!code.isEmpty() && !ClientExists(m_session.db(), code))
        throw Refusal(QStringLiteral("Invalid Client Code!"), box, QStringLiteral("Validate"), Messages::Icon::Information);
}

void STTCAL::Proceed()
{
    // The values are matched to the request's members by position. The two broker codes are
    // neighbours of the same type, so swapping them would still compile.
    const SttCalcRequest rq{m_kit.text(QStringLiteral("Combo1")), m_kit.date(QStringLiteral("Text4")),
                            m_kit.numberOr(QStringLiteral("Text3"), Decimal()), m_kit.text(QStringLiteral("Text1")).toUpper(),
                            m_kit.text(QStringLiteral("Text2")).toUpper(), m_session.LoginUser};
    // The request is captured by value and the job uses the database it is given, so the worker
    // reads neither the boxes nor the session.
    const SttCalcCount n = m_kit.runOffThread<SttCalcCount>(
        m_session.db(), QStringLiteral("The STT calculation was stopped: the trades' STT is as it was."), [rq](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("working out the trades' STT"));
            return calculateStt(db, rq);
        });
    // Built from the request rather than the boxes, so the message describes what was actually
    // calculated. It is skipped when the run throws.
    Messages::current().information(sttCalculatedText(rq, n), QStringLiteral("Message"));
}

// The form is looked up under this key, which differs from its object name.
KOVRA_REGISTER_FORM("m_sttcal", [](Session &s, QWidget *parent) -> QWidget * { return new STTCAL(s, parent); });

} // namespace kovra::brokerage
