/*
 * Runs the entry screen for one delivery: it prices the entry while the boxes are filled in, then
 * plans, confirms and saves it. Boxes, lists and ticks lead to recompute, which gathers the screen
 * through request, has previewDelivery price it and writes the figures back. Changing the delivery
 * type goes through applyPresetSides first, because the sides are part of what is priced.
 * saveEntry ends in refreshEntry, which empties the screen for the next delivery and holds
 * m_emptying meanwhile so that no figures appear. Deletion is left to the delvedit dialog.
 */
#include "delivery/forms/delventry.h"
#include "common/ProposedDate.h"

#include "delivery/forms/delvedit.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "masters/forms/conthelp.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QScopedValueRollback>

namespace kovra::delivery {

namespace delventry_detail {

// Only kDelivered is ever tested for: request and applyPresetSides take any other text, an empty
// one included, as received.
const QString kReceived = QStringLiteral("Recived From Client");
const QString kDelivered = QStringLiteral("Delivered To Client");
const QStringList kSides{QStringLiteral("Dr"), QStringLiteral("Cr")};

} // namespace delventry_detail
using namespace delventry_detail;

// The order matters: the controls exist only after build, the handlers are attached next, and the
// starting values come last, through the same refreshEntry that the Refresh button uses.
delventry::delventry(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral(" Delivery Entry/Edit"))
{
    setObjectName(QStringLiteral("delventry"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 4, QStringLiteral("fraDelivery"));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::text(QStringLiteral("billno"), QStringLiteral("Bill No."), 30).readonly().tip(QStringLiteral("Numbered when saved")));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Delivery Date")).onNewRow());
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Expiry Date")));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Contract")).column(schema::column("CONSDLTRX", "CONTNAME")).upper().onNewRow().spanning(2));
    k.field(Field::action(QStringLiteral("Command6"), QStringLiteral("..."), [this] { pickContract(); }));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Client Code")).column(schema::column("CODELIVERY", "CLIENTCODE")).upper().onNewRow());
    k.field(Field::action(QStringLiteral("Command7"), QStringLiteral("..."), [this] { pickClient(); }, Qt::Key_F3));
    k.field(Field::label(QStringLiteral("Text6")).spanning(2));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Client To Client")).onNewRow());
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Second Client")).column(schema::column("CODELIVERY", "CLIENTCODE")).upper());
    k.field(Field::action(QStringLiteral("Command10"), QStringLiteral("..."), [this] { pickCounterClient(); }));
    k.field(Field::text(QStringLiteral("orgclientid"), QStringLiteral("Original Client ID"), 20).upper());
    k.field(Field::list(QStringLiteral("Option1"), QStringLiteral("Delivery Type"), {kReceived, kDelivered}).onNewRow());
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Service Tax Applied")));

    k.section(QString(), 4, QStringLiteral("fraAmounts"));
    k.field(Field::number(QStringLiteral("qty"), QStringLiteral("Qty")));
    k.field(Field::number(QStringLiteral("delv_price"), QStringLiteral("Delv. Price")).withPlaces(2));
    k.field(Field::number(QStringLiteral("delv_value"), QStringLiteral("Delv. Value")).readonly().onNewRow());
    k.field(Field::number(QStringLiteral("brok"), QStringLiteral("Brok.")).readonly().onNewRow());
    // The brokerage and service tax sides are read-only because recompute writes them from the
    // pricing. The sales tax and premium sides stay open to the operator and are only preset by
    // the delivery type.
    k.field(Field::list(QStringLiteral("BROKFLAG"), QString(), kSides).readonly());
    k.field(Field::number(QStringLiteral("servicetax"), QStringLiteral("Service Tax")));
    k.field(Field::list(QStringLiteral("STAXFLAG"), QString(), kSides).readonly());
    k.field(Field::number(QStringLiteral("STAx"), QStringLiteral("Sales Tax")).withPlaces(2).onNewRow());
    k.field(Field::list(QStringLiteral("SALETaXFLAG"), QString(), kSides));
    k.field(Field::list(QStringLiteral("staxformno"), QStringLiteral("Sales Tax Form"), {QStringLiteral(" "), QStringLiteral("CST"), QStringLiteral("LST")}));
    k.field(Field::number(QStringLiteral("premdesc"), QStringLiteral("Premium/Discount")).withPlaces(2).onNewRow());
    k.field(Field::list(QStringLiteral("PREMDESCFLAG"), QString(), kSides));
    k.field(Field::number(QStringLiteral("netamt"), QStringLiteral("Net Pay/Recvd.")).readonly().onNewRow());
    k.field(Field::list(QStringLiteral("NETAMTFLAG"), QString(), kSides).readonly());

    k.button({QStringLiteral("Command2"), QStringLiteral("&Save"), Qt::Key_F9, [this] { saveEntry(); }});
    ui::Button refresh = ui::Button::refresh(QStringLiteral("Command3"), [this] { refreshEntry(); }, QStringLiteral("&Refresh"));
    k.button(refresh);
    k.button({QStringLiteral("Command8"), QStringLiteral("&Delivery Delete"), Qt::Key_F6, [this] { openDeletion(); }});
    k.button(ui::Button::exit(QStringLiteral("Command4"), QStringLiteral("&Exit")));
    k.build();

    // The figures follow every box they depend on; an amount box is checked
    // each time it is left, and keeps the focus while refused.
    for (const char *box : {"Text1", "Text4", "Text5", "Text3", "servicetax"})
        k.onLeave(QString::fromLatin1(box), [this] { recompute(); });
    // The box name is copied into the handler, so the check knows which box it is judging. The
    // check comes before recompute, so that the amount is judged before it is priced.
    for (const char *box : {"qty", "delv_price", "STAx", "premdesc"})
        k.onLeave(QString::fromLatin1(box), [this, name = QString::fromLatin1(box)] {
            checkDeliveryBox(name, m_kit.text(name));
            recompute();
        }, ui::FormKit::Leave::Always);
    // The expiry date starts as the delivery date each time the operator enters it.
    k.control(QStringLiteral("Text2"))->installEventFilter(this);
    // BROKFLAG and STAXFLAG are left out on purpose of this list's effect: recompute writes both
    // itself, and a handler on them would call it again from within.
    for (const char *list : {"Combo1", "SALETaXFLAG", "PREMDESCFLAG", "staxformno"})
        connect(k.as<QComboBox>(QString::fromLatin1(list)), &QComboBox::currentIndexChanged, this,
                [this] { m_kit.guarded([this] { recompute(); }); });
    // A change of type has to reset the sides before pricing, so this list calls applyPresetSides
    // instead of recompute. Sides the operator had chosen by hand are replaced.
    connect(k.as<QComboBox>(QStringLiteral("Option1")), &QComboBox::currentIndexChanged, this,
            [this] { m_kit.guarded([this] { applyPresetSides(); }); });
    connect(k.as<QCheckBox>(QStringLiteral("Check1")), &QCheckBox::toggled, this, [this] { m_kit.guarded([this] { recompute(); }); });
    // The second client's box can be used only while the tick is set. refreshEntry disables it
    // directly, since toggled isn't sent when the tick was already off.
    connect(k.as<QCheckBox>(QStringLiteral("Check2")), &QCheckBox::toggled, this, [this](bool on) { m_kit.setEnabled(QStringLiteral("Text3"), on); });
    k.guarded([this] {
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo1")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
        refreshEntry();
    });
    resize(760, 420);
}

// Copies the delivery date over the expiry date on entry to the box, replacing whatever stood
// there. An expiry date other than the delivery date therefore has to be typed after entering the
// box.
bool delventry::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first because the cast below is valid only for a focus event.
    if (event->type() == QEvent::FocusIn && watched == m_kit.control(QStringLiteral("Text2"))) {
        // The operator's entry, not the focus given back by a refusal or a window.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason
            || reason == Qt::ShortcutFocusReason)
            m_kit.setText(QStringLiteral("Text2"), m_kit.text(QStringLiteral("Text1")));
    }
    // The event is passed on, so the box still takes the focus in the usual way.
    return QWidget::eventFilter(watched, event);
}

// Collects the screen as plain values. recompute and saveEntry both use it, so the preview and the
// saved delivery start from the same set of boxes; a new input has to be added here to reach
// either. Amounts and dates go as typed text, not as parsed numbers.
DeliveryRequest delventry::request() const
{
    DeliveryRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.dateText = m_kit.text(QStringLiteral("Text1"));
    r.expiryText = m_kit.text(QStringLiteral("Text2"));
    r.contractName = m_kit.text(QStringLiteral("Text4"));
    r.clientCode = m_kit.text(QStringLiteral("Text5"));
    r.clientToClient = m_kit.checked(QStringLiteral("Check2"));
    r.secondClientCode = m_kit.text(QStringLiteral("Text3"));
    r.orgClientId = m_kit.text(QStringLiteral("orgclientid"));
    r.received = m_kit.text(QStringLiteral("Option1")) != kDelivered;
    r.qtyText = m_kit.text(QStringLiteral("qty"));
    r.priceText = m_kit.text(QStringLiteral("delv_price"));
    r.premiumText = m_kit.text(QStringLiteral("premdesc"));
    r.salesTaxText = m_kit.text(QStringLiteral("STAx"));
    r.serviceTaxText = m_kit.text(QStringLiteral("servicetax"));
    r.premiumSide = m_kit.text(QStringLiteral("PREMDESCFLAG"));
    r.salesTaxSide = m_kit.text(QStringLiteral("SALETaXFLAG"));
    r.serviceTaxSide = m_kit.text(QStringLiteral("STAXFLAG"));
    r.brokerageSide = m_kit.text(QStringLiteral("BROKFLAG"));
    r.serviceTaxApplied = m_kit.checked(QStringLiteral("Check1"));
    // Taken straight from the list, so the first item arrives as the single space it is.
    r.salesTaxForm = m_kit.as<QComboBox>(QStringLiteral("staxformno"))->currentText();
    r.loginUser = m_session.LoginUser;
    r.machine = m_session.MachineIp;
    return r;
}

// Prices the current entry without saving it. The brokerage and service tax sides are both input
// and output: request reads them from the screen, and the priced ones are written back for the
// next call.
void delventry::recompute()
{
    // An emptied screen shows no figures: the lists set back to their first
    // items would otherwise price the empty entry ("0.00" in every amount).
    if (m_emptying)
        return;
    const DeliveryPrice p = previewDelivery(m_session.db(), request());
    auto &k = m_kit;
    // Emptied first, so the name of an earlier client can't stay beside an empty code.
    k.setText(QStringLiteral("Text6"), QString());
    if (const QString code = k.text(QStringLiteral("Text5")); !code.isEmpty())
        k.setText(QStringLiteral("Text6"), GetPartyName(m_session.db(), code));
    k.setNumber(QStringLiteral("delv_value"), p.value);
    k.setNumber(QStringLiteral("brok"), p.brokerage.amount);
    k.setText(QStringLiteral("BROKFLAG"), sideText(p.net.brokerageSide));
    k.setText(QStringLiteral("STAXFLAG"), sideText(p.net.serviceTaxSide));
    // The tax is shown only when the box is ticked and p.methods has a row. Otherwise the box is
    // left empty instead of showing a zero, and the next request reads it as empty text.
    if (k.checked(QStringLiteral("Check1")) && p.methods.hasRow)
        k.setNumber(QStringLiteral("servicetax"), p.net.serviceTax);
    else
        k.setText(QStringLiteral("servicetax"), QString());
    k.setNumber(QStringLiteral("netamt"), p.net.net);
}

// Sets every side before the last line prices the entry, because request reads four of them. The
// premium and sales tax lists have handlers of their own that may price a half-changed set on the
// way; the final recompute replaces those figures.
void delventry::applyPresetSides()
{
    const PresetSides s = presetSides(m_kit.text(QStringLiteral("Option1")) != kDelivered);
    m_kit.setText(QStringLiteral("PREMDESCFLAG"), sideText(s.premium));
    m_kit.setText(QStringLiteral("SALETaXFLAG"), sideText(s.salesTax));
    m_kit.setText(QStringLiteral("BROKFLAG"), sideText(s.brokerage));
    m_kit.setText(QStringLiteral("STAXFLAG"), sideText(s.serviceTax));
    m_kit.setText(QStringLiteral("NETAMTFLAG"), sideText(s.net));
    recompute();
}

void delventry::pickClient()
{
    // An empty code means that nothing was picked, and the code already in the box is kept.
    if (const QString picked = ui::pickRegisteredClient(m_session, this).code; !picked.isEmpty())
        m_kit.setText(QStringLiteral("Text5"), picked);
    recompute();
}

void delventry::pickCounterClient()
{
    if (const QString picked = ui::pickRegisteredClient(m_session, this).code; !picked.isEmpty())
        m_kit.setText(QStringLiteral("Text3"), picked);
}

// Needs a readable expiry date before it can offer contracts; an empty or unreadable one ends in a
// message and leaves the contract as it was.
void delventry::pickContract()
{
    const auto expiry = DateText::parse(m_kit.text(QStringLiteral("Text2")).trimmed());
    if (!expiry) {
        Messages::current().information(QStringLiteral("Expiry Date Missing"), QString());
        return;
    }
    // The same day is given as both bounds, which narrows the choice to that single expiry date.
    const masters::ContractFilter filter{m_kit.text(QStringLiteral("Combo1")), *expiry, *expiry, true};
    if (const auto choice = masters::conthelp::pick(m_session.db(), filter, this))
        m_kit.setText(QStringLiteral("Text4"), choice->v_cont);
    recompute();
}

// Works in two steps around the question: planDelivery makes the plan, and saveDelivery gets that
// same plan, so what was confirmed is what is passed on for saving. A refusal leaves the entry on
// the screen.
void delventry::saveEntry()
{
    // Save can be called by key while a box still has the focus and its leave handler hasn't run,
    // so the figures and sides are brought up to date before request reads them.
    recompute();
    const QString stopped = QStringLiteral("The delivery's save was stopped: nothing was saved.");
    // request() is evaluated while the task is being created, so the task works on a copy and
    // touches no control.
    const DeliveryPlan plan = m_kit.runOffThread<DeliveryPlan>(m_session.db(), stopped, [r = request()](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("checking the delivery"));
        return planDelivery(db, r);
    });
    if (!Messages::current().ask(deliveryQuestion(plan), QStringLiteral("Message")))
        return;
    const DeliverySaved saved = m_kit.runOffThread<DeliverySaved>(m_session.db(), stopped, [plan](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("saving the delivery"));
        return saveDelivery(db, plan);
    });
    // The new number stands in its box while the message is given; refreshEntry then clears it
    // with the rest.
    m_kit.setText(QStringLiteral("billno"), saved.billNo);
    m_kit.markClean();
    Messages::current().information(deliveryDone(saved));
    refreshEntry();
}

void delventry::openDeletion()
{
    // The dialog lives on the stack, so its marks and list are gone when this call returns.
    delvedit dialog(m_session, this);
    ui::runModal(dialog);
}

// Empties the entry but keeps the exchange, then puts back the starting type, date and sides.
// markClean comes last, because the defaults set before it would otherwise count as changes.
void delventry::refreshEntry()
{
    // Restores the old value on every way out, an exception included; a flag left at true would
    // stop recompute for good.
    const QScopedValueRollback emptying(m_emptying, true);
    // Read before clear, which would lose it.
    const QString exchange = m_kit.text(QStringLiteral("Combo1"));
    m_kit.clear();
    m_kit.setText(QStringLiteral("Combo1"), exchange);
    m_kit.setText(QStringLiteral("Option1"), kReceived);
    m_kit.setDate(QStringLiteral("Text1"), proposedDate(m_session));
    m_kit.setEnabled(QStringLiteral("Text3"), false);
    // Called directly because setting the type to an item that is already chosen sends no change
    // signal. Its recompute returns at once while m_emptying is set, so only the sides are filled.
    applyPresetSides();
    m_kit.markClean();
}

} // namespace kovra::delivery

// The form is created with plain new and belongs to the parent it is given.
KOVRA_REGISTER_FORM("m_delventry", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::delivery::delventry(s, parent); });
