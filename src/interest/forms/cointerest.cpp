#include "interest/forms/cointerest.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "db/Clock.h"
#include "masters/forms/clienthelp.h"
#include "report/Report.h"
#include "ui/FormRegistry.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace kovra::interest {

namespace {

QRadioButton *radio(QHBoxLayout *lay, const char *name, const QString &caption)
{
    auto *b = new QRadioButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    lay->addWidget(b);
    return b;
}

} // namespace

cointerest::cointerest(Session &session, QWidget *parent)
    : ui::ReportForm(session, QStringLiteral("Interest Calculation Report(Commoidty)"), parent), m_session(session)
{
    setObjectName(QStringLiteral("cointerest"));
    using ui::Field;
    auto &k = kit();
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Int(Yr %)"), 10).upper());
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Include Credit")));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Client"), 10).upper());
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("..."), [this] { pickClient(); }).tip(QStringLiteral("Client Help")));
    k.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Group"))
                .upper()
                .source([&session] { return QStringList{QString()} + interestGroups(session.db(), BranchScope::of(session)); }));
    auto *type = new QGroupBox(QStringLiteral("Report Type"));
    type->setObjectName(QStringLiteral("Frame1"));
    auto *typeLay = new QHBoxLayout(type);
    m_group = radio(typeLay, "Option1", QStringLiteral("Group"));
    m_client = radio(typeLay, "Option2", QStringLiteral("Client"));
    m_groupDate = radio(typeLay, "Option5", QStringLiteral("Group/Date/Client"));
    k.widget(type, 1);
    auto *layout = new QGroupBox(QString());
    layout->setObjectName(QStringLiteral("Frame3"));
    auto *layoutLay = new QHBoxLayout(layout);
    m_detail = radio(layoutLay, "Option3", QStringLiteral("Detail"));
    m_summary = radio(layoutLay, "Option4", QStringLiteral("Summary"));
    k.widget(layout, 1);
    m_client->setChecked(true);
    m_detail->setChecked(true);
    k.build();
    k.fillLists();
    k.setText(QStringLiteral("Combo1"), QString());
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("Text1"), QDate(today.year(), today.month(), 1));
    k.setDate(QStringLiteral("Text2"), today);
    k.setText(QStringLiteral("Text3"), QStringLiteral("15"));
    resize(760, 280);
}

void cointerest::pickClient()
{
    if (const auto c = masters::pickClient(m_session, this))
        kit().setText(QStringLiteral("Text5"), c->code);
}

CoInterestLayout cointerest::chosenLayout() const
{
    if (m_groupDate->isChecked())
        return CoInterestLayout::GroupDateClient;
    if (m_group->isChecked())
        return m_summary->isChecked() ? CoInterestLayout::GroupSummary : CoInterestLayout::GroupDetail;
    return m_summary->isChecked() ? CoInterestLayout::ClientSummary : CoInterestLayout::ClientDetail;
}

CoInterestRequest cointerest::request()
{
    auto &k = kit();
    CoInterestRequest r;
    r.fromText = k.text(QStringLiteral("Text1"));
    r.toText = k.text(QStringLiteral("Text2"));
    r.rateText = k.text(QStringLiteral("Text3"));
    r.client = k.text(QStringLiteral("Text5"));
    r.group = k.text(QStringLiteral("Combo1"));
    r.includeCredit = k.checked(QStringLiteral("Check1"));
    return r;
}

std::optional<report::ReportLayout> cointerest::prepare()
{
    // The layout is checked before the balances are read.
    return coInterestLayout(CoInterestRun{}, chosenLayout(), request().group);
}

ui::ReportRead cointerest::reader(const report::ReportLayout &)
{
    // The interest is worked out with the read, and the layout from it.
    return [scope = BranchScope::of(m_session), r = request(), kind = chosenLayout()](db::Database &db, const report::Progress &) {
        const CoInterestRun run = commodityInterest(db, scope, r);
        return std::make_shared<report::Report>(coInterestLayout(run, kind, r.group), coInterestTable(run, kind, r.group));
    };
}

KOVRA_REGISTER_FORM("m_cointerest", [](Session &s, QWidget *parent) -> QWidget * { return new cointerest(s, parent); });

} // namespace kovra::interest
