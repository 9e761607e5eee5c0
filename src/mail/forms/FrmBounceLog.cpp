/*
 * Asks for a range of days and an optional client code and turns them into the layout of the
 * bounce report. A typed code is checked when its box is left: the client's name appears beside
 * it, or the box is emptied. A client picked from the list fills both at once. prepare() then
 * passes the two dates and the code on as they stand in the boxes.
 */
#include "mail/forms/FrmBounceLog.h"
#include "common/ProposedDate.h"
#include "common/Lookups.h"

#include "mail/BounceLog.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FormRegistry.h"
#include "common/Lookups.h"

#include <QDialog>
#include <QVariant>

namespace kovra::mail {

using ui::Field;

FrmBounceLog::FrmBounceLog(Session &session, QWidget *parent)
    : ui::ReportForm(session, QStringLiteral("Bounce Mail Log"), parent), m_session(session)
{
    setObjectName(QStringLiteral("FrmBounceLog"));
    kit().field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")));
    kit().field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")));
    kit().field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client Code"), 10).upper());
    kit().field(Field::action(QStringLiteral("Command4"), QStringLiteral("?"), [this] { pickClient(); }));
    kit().field(Field::label(QStringLiteral("Label3"), QString()));
    kit().onLeave(QStringLiteral("Text3"), [this] { checkClient(); });
    kit().build();
    // Without a form registered as "clienthelp" the picker button stays disabled, and a code can
    // still be typed.
    kit().setEnabled(QStringLiteral("Command4"), ui::hasForm(QStringLiteral("clienthelp")));
    const QDate today = proposedDate(session);
    kit().setDate(QStringLiteral("Text1"), today);
    kit().setDate(QStringLiteral("Text2"), today);
}

void FrmBounceLog::checkClient()
{
    // Cleared first, so that an emptied or refused code leaves no former client's name beside it.
    kit().setText(QStringLiteral("Label3"), QString());
    const QString code = kit().text(QStringLiteral("Text3"));
    if (code.isEmpty())
        return;
    const QString name = clientName(m_session.db(), code);
    // An empty name alone does not refuse the code: a client on file without a name passes. The
    // second query runs only when no name was found.
    if (name.isEmpty() && !ClientExists(m_session.db(), code)) {
        kit().setText(QStringLiteral("Text3"), QString());
        Messages::current().show(QStringLiteral("Invalid Client Code"), QStringLiteral("validate"), Messages::Icon::Warning);
        return;
    }
    kit().setText(QStringLiteral("Label3"), name);
}

void FrmBounceLog::pickClient()
{
    const ui::ClientChoice picked = ui::pickRegisteredClient(m_session, this);
    // An empty code leaves both boxes as they were.
    if (!picked.code.isEmpty()) {
        kit().setText(QStringLiteral("Text3"), picked.code);
        kit().setText(QStringLiteral("Label3"), picked.name);
    }
}

std::optional<report::ReportLayout> FrmBounceLog::prepare()
{
    return bounceLogReport(m_session.db(), kit().text(QStringLiteral("Text1")), kit().text(QStringLiteral("Text2")),
                           kit().text(QStringLiteral("Text3")));
}

// The menu of frmsendmail looks for this same key; if only one of the two changes, the menu item
// is disabled.
KOVRA_REGISTER_FORM("m_frmbounceLog", [](Session &s, QWidget *parent) -> QWidget * { return new FrmBounceLog(s, parent); });

} // namespace kovra::mail
