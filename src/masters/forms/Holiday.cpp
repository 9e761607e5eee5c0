/*
 * Lets the operator declare, look up and delete holidays by date and exchange. Leaving the date
 * box looks up the stored reason for the chosen exchange, and the picker fills the date and reason
 * directly. Saving and deleting both end in reset(), which prepares the form for the next entry
 * with a proposed date and the default exchange.
 */
#include "masters/forms/Holiday.h"
#include "common/ProposedDate.h"

#include "masters/HolidayCalendar.h"
#include "masters/forms/HolidayHelp.h"

#include "common/ExchangeParams.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "db/Clock.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"

namespace kovra::masters {

using ui::Button;
using ui::Field;

Holiday::Holiday(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("Holiday"));
    m_kit.section(QString(), 1);
    // The list is the session's exchanges with the entry for all exchanges added at the end.
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), m_session.exchanges + QStringList{kAllExchanges})
                    .bind(QStringLiteral("EXCHANGE")));
    m_kit.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date")).bind(QStringLiteral("HDATE")));
    m_kit.field(Field::memo(QStringLiteral("Text2"), QStringLiteral("Holiday For"))
                    .column(schema::column(QStringLiteral("HOLIDAY"), QStringLiteral("REASON"))).bind(QStringLiteral("REASON")));
    m_kit.button(Button::save(QStringLiteral("Command1"), [this] { saveEntry(); }));
    m_kit.button(Button::remove(QStringLiteral("Command2"), [this] { deleteEntry(); }, QStringLiteral("Delete(Ctr-D)")));
    m_kit.button(Button::refresh(QStringLiteral("Command3"), [this] { ref(); }));
    m_kit.button(Button::exit(QStringLiteral("Command4")));
    m_kit.button({QStringLiteral("Command5"), QStringLiteral("F11"), QKeySequence(Qt::Key_F11), [this] { pickHoliday(); }});
    m_kit.onLeave(QStringLiteral("Text1"), [this] { dateLeft(); });
    m_kit.build();
    // The window opens on the session's exchange, whereas reset() later goes to the default
    // exchange of the database.
    m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
    m_kit.guarded([this] { m_kit.setDate(QStringLiteral("Text1"), proposedDate(m_session)); });
}

// The date and the exchange stay as they are, so dateLeft() can call this without losing the date
// just typed.
void Holiday::ref()
{
    m_kit.setText(QStringLiteral("Text2"), QString());
    m_kit.markClean();
}

// A text that is no date leaves the form alone. A date with a holiday shows its reason; for any
// other date the reason box is emptied, even if something had been typed in it.
void Holiday::dateLeft()
{
    const auto date = DateText::parse(m_kit.text(QStringLiteral("Text1")));
    if (!date)
        return;
    const auto reason = holidayReason(m_session.db(), *date, m_kit.text(QStringLiteral("Combo1")));
    if (reason)
        m_kit.setText(QStringLiteral("Text2"), *reason);
    else
        ref();
}

void Holiday::reset()
{
    ref();
    QString def;
    // The order matters when a call fails. If the default exchange cannot be read, the date is not
    // proposed either and the old one stays; if only the date fails, the exchange already read is
    // still used below.
    try {
        def = GetDefaultExchange(m_session.db());
        m_kit.setDate(QStringLiteral("Text1"), proposedDate(m_session));
    } catch (const std::exception &) {
        // no parameter row: no default exchange
    }
    // Reached after a failure too, so the exchange box is always set: an empty default gives
    // "NCDEX".
    m_kit.setText(QStringLiteral("Combo1"), def.isEmpty() ? QStringLiteral("NCDEX") : def);
}

void Holiday::saveEntry()
{
    const QDate date = m_kit.date(QStringLiteral("Text1"));
    saveHoliday(m_session.db(), date, m_kit.text(QStringLiteral("Text2")), m_kit.text(QStringLiteral("Combo1")), m_session.exchanges);
    // Marked clean only once the holiday is stored; if saving throws, the entry stays as typed and
    // still counts as changed.
    m_kit.markClean();
    Messages::current().information(QStringLiteral("Holiday Added Successfully!"));
    reset();
}

void Holiday::deleteEntry()
{
    const QDate date = m_kit.date(QStringLiteral("Text1"));
    // Thrown before anything is deleted. The refusal names "Text1", the date box.
    if (!date.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    deleteHoliday(m_session.db(), date, m_kit.text(QStringLiteral("Text2")), m_kit.text(QStringLiteral("Combo1")));
    Messages::current().information(QStringLiteral("Holiday Deleted Successfully!"));
    reset();
}

void Holiday::pickHoliday()
{
    // The list is asked for the exchange now selected, and that selection is kept. A closed picker
    // gives no choice and a row without a date gives an empty one; both leave the boxes alone.
    const auto choice = HolidayHelp::pick(m_session.db(), m_kit.text(QStringLiteral("Combo1")), this);
    if (choice && !choice->v_hdate.isEmpty()) {
        m_kit.setText(QStringLiteral("Text1"), choice->v_hdate);
        m_kit.setText(QStringLiteral("Text2"), choice->v_reason);
    }
}

KOVRA_REGISTER_FORM("m_holiday", [](Session &s, QWidget *parent) -> QWidget * { return new Holiday(s, parent); });

} // namespace kovra::masters
