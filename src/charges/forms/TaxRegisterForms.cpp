/*
 * Collects the criteria for tax, turnover and branch reports and sends the result to the viewer,
 * the printer or a text file. LedgerRegisterForm covers five registers, told apart by a Kind that
 * sets the name, caption, boxes and layout; turnbrokco and CRUSER_PRINT are forms of their own. On
 * the two forms with criteria the path is the same: criteria() reads the boxes, built() makes the
 * layout and runs it, and the button's method outputs the report. Nothing is kept between two
 * buttons, so each press runs the report again with the boxes as they stand.
 */
#include "charges/forms/TaxRegisterForms.h"
#include "common/ProposedDate.h"

#include "charges/forms/Pickers.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "report/Report.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace kovra::charges {

namespace taxregisterforms_detail {

using ui::Field;

// The differences between the registers that concern the form itself; the layouts are chosen in
// built(). The pointers refer to string literals, so the struct can be copied freely.
struct KindText {
    const char *objectName;
    const char *caption;
    bool clients;   // takes a client range
    bool pickers;   // the period in date pickers DTP1/DTP2 (else Text1/Text2)
};

KindText textOf(LedgerRegisterForm::Kind k)
{
    // Without a default branch a compiler can warn when a new Kind has no text here.
    switch (k) {
    case LedgerRegisterForm::Kind::ServiceTaxByClient: return {"Staxreg", "Service Tax Liability(Clientwise)", true, false};
    case LedgerRegisterForm::Kind::ServiceTaxByDate: return {"staxsm", "Service Tax Summarized-Date Wise", false, false};
    case LedgerRegisterForm::Kind::ServiceTaxRegister: return {"Staxreg1", "Service Tax Register", true, true};
    case LedgerRegisterForm::Kind::StampDuty: return {"StampReg", "Stampduty Register", true, true};
    case LedgerRegisterForm::Kind::TransactionTax: return {"TurnTaxReg", "Transaction Tax Register", true, true};
    }
    // Reached only by a value outside the enumeration; it gives null texts and no client range.
    return {};
}

// The client range boxes with the picker between them; a code typed into the
// first box alone makes a range of that client.
void clientBoxes(ui::FormKit &k, Session &session, QWidget *form, const QString &picker)
{
    // Both ends of the range use the definition of the client code column, so they accept the same
    // codes.
    const db::Column code = schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client")).column(code).upper());
    k.field(Field::action(picker, QStringLiteral("..."),
                          [&k, &session, form] {
                              // A picked client fills both ends and so makes a range of one;
                              // closing the picker without a choice changes nothing. The lambda
                              // holds references to the kit and the session, so both have to live
                              // as long as the form.
                              const QString picked = pickFrom(session, form, QStringLiteral("clienthelp"), "v_client");
                              if (picked.isEmpty())
                                  return;
                              k.setText(QStringLiteral("Text3"), picked);
                              k.setText(QStringLiteral("Text4"), picked);
                          },
                          QKeySequence(Qt::Key_F3))
                .tip(QStringLiteral("Client Help(F3)")));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("To")).column(code).upper());
    // The copy is made every time the first box is left. To enter a range from A10 to B20, type
    // A10, move on, and then replace the A10 in the second box; going back through the first box
    // sets the second to A10 again.
    k.onLeave(QStringLiteral("Text3"), [&k] { k.setText(QStringLiteral("Text4"), k.text(QStringLiteral("Text3"))); });
}

// Meant for forms that called clientBoxes(), since the two boxes exist only there. The codes are
// passed on as typed, with no check of their order.
ClientRange rangeOf(const ui::FormKit &k)
{
    return {k.text(QStringLiteral("Text3")), k.text(QStringLiteral("Text4"))};
}

void exported(const QString &text)
{
    Messages::current().show(text, QString(), Messages::Icon::None);
}

} // namespace taxregisterforms_detail

using namespace taxregisterforms_detail;

// The initialiser list sets m_kind before the body runs, which matters because fromBox() and
// toBox() read it while the fields are being declared.
LedgerRegisterForm::LedgerRegisterForm(Session &session, Kind kind, QWidget *parent)
    : QWidget(parent), m_session(session), m_kind(kind), m_kit(this, QString::fromLatin1(textOf(kind).caption))
{
    const KindText t = textOf(kind);
    setObjectName(QString::fromLatin1(t.objectName));
    auto &k = m_kit;
    k.section(QString(), 2, QStringLiteral("fraCriteria"));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges).spanning(2));
    k.field(Field::date(fromBox(), QStringLiteral("Date From")));
    k.field(Field::date(toBox(), QStringLiteral("To")));
    // Only the date wise summary goes without a client range.
    if (t.clients)
        clientBoxes(k, session, this, QStringLiteral("Command1"));
    k.button({QStringLiteral("cmdView"), QStringLiteral("&View"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { View(); }});
    k.button({QStringLiteral("cmdDosPrint"), QStringLiteral("&Dos Print"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { DosPrint(); }});
    k.button({QStringLiteral("cmdExport"), QStringLiteral("E&xport"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] { Export(); }});
    k.button(ui::Button::exit(QStringLiteral("cmdExit"), QStringLiteral("&Exit")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();

    k.setText(QStringLiteral("Combo1"), session.exchange);
    // The first period is filled in by this call, as the signal is connected only on the next
    // line. From then on a change of exchange replaces both dates, including any the user has
    // typed.
    showYear();
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this, [this] { m_kit.guarded([this] { showYear(); }); });
    k.markClean();
    resize(640, 260);
}

// The date boxes have different names from form to form: the stamp duty register has DTP1 and
// DTP2, the date wise summary Text1 and Text2. Code that touches the period has to go through
// these two methods.
QString LedgerRegisterForm::fromBox() const { return textOf(m_kind).pickers ? QStringLiteral("DTP1") : QStringLiteral("Text1"); }
QString LedgerRegisterForm::toBox() const { return textOf(m_kind).pickers ? QStringLiteral("DTP2") : QStringLiteral("Text2"); }

// The period opens as the chosen exchange's financial year.
void LedgerRegisterForm::showYear()
{
    const RegisterYear y = registerYear(m_session.db(), m_kit.text(QStringLiteral("Combo1")));
    m_kit.setDate(fromBox(), y.from);
    m_kit.setDate(toBox(), y.to);
}

// For a kind without client boxes the range keeps its default value, and the missing boxes are not
// read.
LedgerRegisterCriteria LedgerRegisterForm::criteria() const
{
    LedgerRegisterCriteria c;
    c.exchange = m_kit.text(QStringLiteral("Combo1"));
    c.from = m_kit.date(fromBox());
    c.to = m_kit.date(toBox());
    if (textOf(m_kind).clients)
        c.clients = rangeOf(m_kit);
    return c;
}

// Turns the criteria into a layout and runs it against the database. The service tax layouts need
// the criteria alone, while stamp duty and transaction tax share chargeRegister(), which also
// takes the database and the charge wanted.
std::shared_ptr<report::Report> LedgerRegisterForm::built()
{
    LedgerRegisterCriteria c = criteria();
    report::ReportLayout layout;
    // A refusal about the period names Text1 or Text2, which do not exist on the forms with date
    // pickers. It is thrown again with the real box, so a Text1 refusal on the stamp duty register
    // points to DTP1. Refusals about other fields pass through untouched.
    try {
        switch (m_kind) {
        case Kind::ServiceTaxByClient: layout = serviceTaxByClient(c); break;
        case Kind::ServiceTaxByDate: layout = serviceTaxByDate(c); break;
        case Kind::ServiceTaxRegister: layout = serviceTaxRegister(c); break;
        case Kind::StampDuty: layout = chargeRegister(m_session.db(), LedgerCharge::StampDuty, c); break;
        case Kind::TransactionTax: layout = chargeRegister(m_session.db(), LedgerCharge::TransactionTax, c); break;
        }
    } catch (const Refusal &r) {
        // The rules name the period boxes of the first forms.
        if (r.field() == QLatin1String("Text1") || r.field() == QLatin1String("Text2"))
            throw Refusal(r.text(), r.field() == QLatin1String("Text1") ? fromBox() : toBox());
        throw;
    }
    return report::Report::run(m_session.db(), layout);
}

void LedgerRegisterForm::View() { ui::FrmMG13::showReport(built(), windowTitle()); }

void LedgerRegisterForm::DosPrint() { built()->printText(); }

// The message comes after the file is written, so an exception on the way leaves it unsaid. Each
// kind writes to the same file name, report.txt, as does the turnover report.
void LedgerRegisterForm::Export()
{
    built()->writeText(workFile(QStringLiteral("report.txt")));
    exported(m_kind == Kind::ServiceTaxRegister ? QStringLiteral("Exported Successfully.") : QStringLiteral("Export Successfully."));
}

turnbrokco::turnbrokco(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Turnover Brokerage Report"))
{
    setObjectName(QStringLiteral("turnbrokco"));
    auto &k = m_kit;
    k.section(QString(), 2, QStringLiteral("fraCriteria"));
    // All is added to the session's exchanges for this form only; criteria() turns it into an
    // empty exchange.
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), session.exchanges + QStringList{QStringLiteral("All")}).spanning(2));
    k.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("DTP2"), QStringLiteral("Date To")));
    k.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Branch")).upper().spanning(2));
    // The picker is named Command5 here because Command1 is the View button of this form.
    clientBoxes(k, session, this, QStringLiteral("Command5"));
    k.section(QStringLiteral("Report Options"), 2, QStringLiteral("Frame1"));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Branchwise")));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Grouwise")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Include CL Transactions")));
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("Include Exch. Code")));
    // The two radio buttons have the group box as parent and so exclude each other. Only the net
    // rate button is kept as a member, since market rate is simply the case where it is unchecked.
    auto *rate = new QGroupBox(QStringLiteral("Rate"), this);
    rate->setObjectName(QStringLiteral("Frame2"));
    auto *row = new QHBoxLayout(rate);
    auto *market = new QRadioButton(QStringLiteral("Mkt Rate"), rate);
    market->setObjectName(QStringLiteral("Option2"));
    m_netRate = new QRadioButton(QStringLiteral("Net Rate"), rate);
    m_netRate->setObjectName(QStringLiteral("Option1"));
    row->addWidget(market);
    row->addWidget(m_netRate);
    row->addStretch();
    market->setChecked(true);
    k.widget(rate, 2);
    k.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), [this] { View(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12), [this] { DosPrint(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [this] { Export(); }});
    k.button(ui::Button::exit(QStringLiteral("Command4")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();

    k.setText(QStringLiteral("Combo2"), session.exchange);
    // The date is asked for once and used for both ends, so the form opens on a period of a single
    // day.
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("DTP1"), today);
    k.setDate(QStringLiteral("DTP2"), today);
    k.setItems(QStringLiteral("Combo1"), BranchCodes(session.db()));
    // Filling the list may leave a branch selected, so the box is blanked afterwards and the form
    // opens without one.
    k.setText(QStringLiteral("Combo1"), QString());
    k.markClean();
    resize(640, 400);
}

// The numbers of the check boxes do not follow their order on the form: Check2 and Check3 are the
// groupings, Check1 and Check4 the two inclusions. With All chosen the exchange is passed on
// empty, so the word itself never reaches the report.
TurnoverBrokerageCriteria turnbrokco::criteria() const
{
    const auto &k = m_kit;
    TurnoverBrokerageCriteria c;
    const QString exchange = k.text(QStringLiteral("Combo2"));
    c.exchange = exchange == QLatin1String("All") ? QString() : exchange;
    c.from = k.date(QStringLiteral("DTP1"));
    c.to = k.date(QStringLiteral("DTP2"));
    c.branch = k.text(QStringLiteral("Combo1"));
    c.clients = rangeOf(k);
    c.branchwise = k.checked(QStringLiteral("Check2"));
    c.groupwise = k.checked(QStringLiteral("Check3"));
    c.includeClosing = k.checked(QStringLiteral("Check1"));
    c.includeMemberCodes = k.checked(QStringLiteral("Check4"));
    c.netRate = m_netRate->isChecked();
    return c;
}

std::shared_ptr<report::Report> turnbrokco::built()
{
    TurnoverBrokerageCriteria c = criteria();
    try {
        return report::Report::run(m_session.db(), turnoverBrokerage(c));
    } catch (const Refusal &r) {
        // The layout's name for the start of the period becomes DTP1, and any other field becomes
        // DTP2.
        throw Refusal(r.text(), r.field() == QLatin1String("Text1") ? QStringLiteral("DTP1") : QStringLiteral("DTP2"));
    }
}

void turnbrokco::View() { ui::FrmMG13::showReport(built(), QStringLiteral("Turnover Brokerage Report")); }
void turnbrokco::DosPrint() { built()->printText(); }
void turnbrokco::Export() { built()->writeText(workFile(QStringLiteral("report.txt"))); }

// This report takes no criteria, so the form consists of its buttons alone.
CRUSER_PRINT::CRUSER_PRINT(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Branch ID Details"))
{
    setObjectName(QStringLiteral("CRUSER_PRINT"));
    auto &k = m_kit;
    k.button({QStringLiteral("Command2"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), [this] { View(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12), [this] { DosPrint(); }});
    k.button(ui::Button::exit(QStringLiteral("Command4")));
    k.exitsWithoutAsking(ui::Holds::Display);
    k.build();
    resize(420, 120);
}

// The layout is the same at each call; only the data read by the run can differ.
void CRUSER_PRINT::View()
{
    ui::FrmMG13::showReport(report::Report::run(m_session.db(), branchIdDetails()), QStringLiteral("Branch ID Details"));
}

void CRUSER_PRINT::DosPrint() { report::Report::run(m_session.db(), branchIdDetails())->printText(); }

using K = LedgerRegisterForm::Kind;
// Five keys open the same class, and the Kind passed here is all that separates them. A new
// register needs a Kind, its texts in textOf(), a case in built() and a line here.
KOVRA_REGISTER_FORM("m_staxreg", [](Session &s, QWidget *p) -> QWidget * { return new LedgerRegisterForm(s, K::ServiceTaxByClient, p); });
KOVRA_REGISTER_FORM("m_staxsm", [](Session &s, QWidget *p) -> QWidget * { return new LedgerRegisterForm(s, K::ServiceTaxByDate, p); });
KOVRA_REGISTER_FORM("m_staxreg1", [](Session &s, QWidget *p) -> QWidget * { return new LedgerRegisterForm(s, K::ServiceTaxRegister, p); });
KOVRA_REGISTER_FORM("m_stampreg", [](Session &s, QWidget *p) -> QWidget * { return new LedgerRegisterForm(s, K::StampDuty, p); });
KOVRA_REGISTER_FORM("m_turntaxreg", [](Session &s, QWidget *p) -> QWidget * { return new LedgerRegisterForm(s, K::TransactionTax, p); });
KOVRA_REGISTER_FORM("m_turnbrokco", [](Session &s, QWidget *p) -> QWidget * { return new turnbrokco(s, p); });
KOVRA_REGISTER_FORM("m_cruser_print", [](Session &s, QWidget *p) -> QWidget * { return new CRUSER_PRINT(s, p); });

} // namespace kovra::charges
