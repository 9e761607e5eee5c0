/*
 * Gathers an exchange, two dates and a client range and turns them into the commodity margin
 * report. Leaving the date or choosing an exchange looks up the previous margin date. For a run,
 * prepare() gives the layout and reader() returns the function that fetches the rows and builds
 * the table; both take the boxes through request().
 */
#include "margin/forms/codlymargin.h"
#include "common/ProposedDate.h"

#include "margin/CommodityMarginReport.h"

#include "common/Session.h"
#include "db/Clock.h"
#include "masters/forms/clienthelp.h"
#include "ui/FormRegistry.h"

#include <QComboBox>

namespace kovra::margin {

codlymargin::codlymargin(Session &session, QWidget *parent)
    : ui::ReportForm(session, QStringLiteral("Daily Margin Report(Commodity)"), parent), m_session(session)
{
    setObjectName(QStringLiteral("codlymargin"));
    using ui::Field;
    auto &k = kit();
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date")));
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("Prev. Date")));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Client"), 10).upper().onNewRow());
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("To"), 10).upper());
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("..."), [this] { pickClient(); }).tip(QStringLiteral("Client Help")));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), {QString(), QStringLiteral("NCDEX"), QStringLiteral("MCX")})
                .onNewRow());
    k.build();
    k.onLeave(QStringLiteral("Text1"), [this] { proposePreviousDate(); });
    // Leaving the first client box makes the range a single client: C10 gives C10 to C10. A wider
    // range has to be set in Text3 afterwards, and leaving Text2 again resets it.
    k.onLeave(QStringLiteral("Text2"), [this] { kit().setText(QStringLiteral("Text3"), kit().text(QStringLiteral("Text2"))); });
    // Choosing the exchange proposes its previous margin date as well: the
    // window opens with no exchange chosen.
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this, [this] { proposePreviousDate(); });
    k.setDate(QStringLiteral("Text1"), proposedDate(session));
    resize(760, 240);
}

void codlymargin::proposePreviousDate()
{
    const QString exchange = kit().text(QStringLiteral("Combo1"));
    const QDate p = previousCommodityMarginDate(m_session.db(), exchange, kit().date(QStringLiteral("Text1")));
    // Finding no earlier margin date empties the box, so the date of a formerly chosen exchange
    // doesn't stay.
    if (p.isValid())
        kit().setDate(QStringLiteral("Text4"), p);
    else
        kit().setText(QStringLiteral("Text4"), QString());
}

void codlymargin::pickClient()
{
    if (const auto c = masters::pickClient(m_session, this)) {
        kit().setText(QStringLiteral("Text2"), c->code);
        kit().setText(QStringLiteral("Text3"), c->code);
    }
}

CommodityMarginRequest codlymargin::request()
{
    auto &k = kit();
    // The values follow the member order of CommodityMarginRequest. The two dates share a type, as
    // do the client codes, so swapping them would still compile.
    return {k.text(QStringLiteral("Combo1")), k.date(QStringLiteral("Text1")), k.date(QStringLiteral("Text4")),
            k.text(QStringLiteral("Text2")), k.text(QStringLiteral("Text3"))};
}

std::optional<report::ReportLayout> codlymargin::prepare()
{
    return commodityMarginLayout(request());
}

ui::ReportRead codlymargin::reader(const report::ReportLayout &layout)
{
    // Layout and request are captured by value, so later changes to the boxes don't reach this
    // read; the rows come from the database passed in, not from the form's session.
    return [layout, r = request()](db::Database &db, const report::Progress &) {
        return std::make_shared<report::Report>(layout, commodityMarginTable(commodityMarginRows(db, r)));
    };
}

KOVRA_REGISTER_FORM("m_codlymargin", [](Session &s, QWidget *parent) -> QWidget * { return new codlymargin(s, parent); });

} // namespace kovra::margin
