/*
 * Builds two windows that gather the choices for a client report and turn them into a printable
 * layout. Each constructor declares its boxes on the inherited form kit, builds them and then puts
 * in the starting values. Later prepare() reads the same boxes by control name into a plain choice
 * struct, hands that to the listing code and passes the layout through the dot matrix printer
 * selection. The control names are the only link between the two steps, so a renamed box has to be
 * changed in both.
 */
#include "clients/forms/ClientListForms.h"

#include "clients/ClientListings.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "ui/FormRegistry.h"
#include "ui/ReportPrinting.h"

#include <QCheckBox>
#include <QComboBox>

namespace kovra::clients {

using ui::Field;

namespace {
// Used both as the starting account group and as the text the leave handler compares with, so the
// match is exact and case-sensitive.
const QString kSundry = QStringLiteral("Sundry Debtors/Creditors");
const QString kBoth = QStringLiteral("BOTH");
} // namespace

ClientList_Ins_Frm::ClientList_Ins_Frm(Session &session, QWidget *parent)
    : ui::ReportForm(session, QStringLiteral("Client Detail"), parent), m_session(session)
{
    setObjectName(QStringLiteral("ClientList_Ins_Frm"));
    kit().field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), m_session.exchanges).spanning(2));
    kit().field(Field::check(QStringLiteral("Check2"), QStringLiteral("A/c Open Date Basis")).onNewRow());
    kit().field(Field::check(QStringLiteral("Check1"), QStringLiteral("Active Client Only")).onNewRow());
    kit().field(Field::check(QStringLiteral("Check3"), QStringLiteral("InActive Client Only")));
    kit().section(QStringLiteral("A/c Open Date"), 2, QStringLiteral("Frame1"));
    kit().field(Field::date(QStringLiteral("Text1"), QStringLiteral("From ")));
    kit().field(Field::date(QStringLiteral("Text2"), QStringLiteral("TO")));
    kit().section(QStringLiteral("Active For the Period"), 2, QStringLiteral("Frame2"));
    kit().field(Field::date(QStringLiteral("Text4"), QStringLiteral("From ")));
    kit().field(Field::date(QStringLiteral("Text3"), QStringLiteral("TO")));
    kit().build();
    // Without an exchange in the session the list keeps whatever build() gave it.
    if (!m_session.exchange.isEmpty())
        kit().setText(QStringLiteral("Combo1"), m_session.exchange);
}

std::optional<report::ReportLayout> ClientList_Ins_Frm::prepare()
{
    ClientDetailChoice c;
    c.exchange = kit().text(QStringLiteral("Combo1"));
    c.openFrom = kit().date(QStringLiteral("Text1"));
    c.openTo = kit().date(QStringLiteral("Text2"));
    // The control numbers run backwards here: Text4 is the start of the active period and Text3
    // its end, as the constructor declares them.
    c.activeFrom = kit().date(QStringLiteral("Text4"));
    c.activeTo = kit().date(QStringLiteral("Text3"));
    c.openDateBasis = kit().checked(QStringLiteral("Check2"));
    c.activeOnly = kit().checked(QStringLiteral("Check1"));
    c.inactiveOnly = kit().checked(QStringLiteral("Check3"));
    report::ReportLayout l = clientDetailReport(c);
    ui::selectDotMatrixPrinter(l);
    return l;
}

partylist::partylist(Session &session, QWidget *parent)
    : ui::ReportForm(session, QStringLiteral("Client Master Printing"), parent), m_session(session)
{
    setObjectName(QStringLiteral("partylist"));
    db::Database &db = m_session.db();
    // The sources capture the session's database by reference, so the session must outlive the
    // window.
    kit().field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Account Group")).spanning(3).source([&db] { return accountGroupCodes(db); }));
    kit().field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), m_session.exchanges + QStringList{kBoth}).onNewRow());
    kit().field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")).onNewRow());
    kit().field(Field::date(QStringLiteral("Text2"), QStringLiteral("To")));
    // The empty first entry lets the operator go back to no branch after choosing one; the client
    // group list does the same.
    kit().field(Field::combo(QStringLiteral("Combo3"), QStringLiteral("Branch")).onNewRow().source([&db] { return QStringList{QString()} + BranchCodes(db); }));
    kit().field(Field::combo(QStringLiteral("Combo4"), QStringLiteral("Group ")).source([&db] { return QStringList{QString()} + ClientGroups(db); }));
    kit().field(Field::check(QStringLiteral("Check1"), QStringLiteral("Detail Report")).onNewRow());
    kit().section(QStringLiteral("Print Fields"), 4, QStringLiteral("Frame1"));
    const QStringList fields = partyListFields();
    // Check1 is the detail switch, so the fields start at Check2: field 0 is Check2 and field 9 is
    // Check11. An eleventh field would get the name Check12, which Select All already has, so a
    // longer field list needs new numbering here, in the two loops over the ticks and in
    // prepare().
    for (int i = 0; i < fields.size(); ++i)
        kit().field(Field::check(QStringLiteral("Check%1").arg(i + 2), fields[i]));
    kit().field(Field::check(QStringLiteral("Check12"), QStringLiteral("Select All")));
    kit().build();
    kit().fillLists();
    kit().setText(QStringLiteral("Combo1"), kSundry);
    kit().setText(QStringLiteral("Combo2"), m_session.exchange);
    kit().setText(QStringLiteral("Combo3"), QString());
    kit().setText(QStringLiteral("Combo4"), QString());
    // Another account group than the clients' lists every exchange.
    kit().onLeave(QStringLiteral("Combo1"), [this] {
        // This works one way only: going back to the clients' group leaves the exchange on BOTH
        // until the operator changes it.
        if (kit().text(QStringLiteral("Combo1")) != kSundry)
            kit().setText(QStringLiteral("Combo2"), kBoth);
    });
    // Leaving the first date fills the last.
    kit().onLeave(QStringLiteral("Text1"), [this] { kit().setText(QStringLiteral("Text2"), kit().text(QStringLiteral("Text1"))); });
    connect(kit().as<QCheckBox>(QStringLiteral("Check1")), &QCheckBox::toggled, this, [this] { detailToggled(); });
    // Select All copies its own state to Check2 to Check11, so unticking it clears them all.
    // Changing a single field does not change Select All.
    connect(kit().as<QCheckBox>(QStringLiteral("Check12")), &QCheckBox::toggled, this, [this](bool on) {
        for (int i = 2; i <= 11; ++i)
            kit().setChecked(QStringLiteral("Check%1").arg(i), on);
    });
    // toggled fires only on a change, so this first call brings the field ticks in line with the
    // starting state of Check1.
    detailToggled();
}

// Only the enabled state follows Check1. The ticks themselves are kept, so they are back when the
// detail report is switched on again.
void partylist::detailToggled()
{
    const bool on = kit().checked(QStringLiteral("Check1"));
    for (int i = 2; i <= 12; ++i)
        kit().setEnabled(QStringLiteral("Check%1").arg(i), on);
}

std::optional<report::ReportLayout> partylist::prepare()
{
    PartyListChoice c;
    c.accountGroup = kit().text(QStringLiteral("Combo1"));
    c.exchange = kit().text(QStringLiteral("Combo2"));
    c.from = kit().date(QStringLiteral("Text1"));
    c.to = kit().date(QStringLiteral("Text2"));
    c.branch = kit().text(QStringLiteral("Combo3"));
    c.clientGroup = kit().text(QStringLiteral("Combo4"));
    c.detail = kit().checked(QStringLiteral("Check1"));
    const QStringList fields = partyListFields();
    // Uses the same offset of 2 as the constructor, so partyListFields() must give the same order
    // both times or a tick would stand for another field.
    for (int i = 0; i < fields.size(); ++i)
        if (kit().checked(QStringLiteral("Check%1").arg(i + 2)))
            c.fields.insert(fields[i]);
    report::ReportLayout l = partyListReport(c);
    ui::selectDotMatrixPrinter(l);
    return l;
}

KOVRA_REGISTER_FORM("m_clientlist", [](Session &s, QWidget *parent) -> QWidget * { return new ClientList_Ins_Frm(s, parent); });
KOVRA_REGISTER_FORM("partylist", [](Session &s, QWidget *parent) -> QWidget * { return new partylist(s, parent); });

} // namespace kovra::clients
