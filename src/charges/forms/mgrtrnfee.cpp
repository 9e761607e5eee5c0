/*
 * Edits margin percentages and transaction fees stored per exchange, client (or all clients),
 * symbol and period. The boxes at the top form a MarginKey through key(); the RatePeriodBox uses
 * that key to list the stored periods and calls load when one is to be shown. Choosing a client,
 * by typing, picker or fee row, therefore has to fill the code box before the periods are listed.
 * Saving and deleting read the key and the period first and empty the boxes afterwards. Nothing is
 * cached here: rates come from the database at each load.
 */
#include "charges/forms/mgrtrnfee.h"

#include "charges/forms/Pickers.h"
#include "charges/forms/RatePeriodBox.h"
#include "common/ExchangeParams.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "schema/Schema.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"
#include "ui/PickerDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace kovra::charges {

namespace mgrtrnfee_detail {

// The order is a contract with load, which fills these boxes by position: regular, special,
// delivery period, fee per lakh, fee per unit. A box added or moved here needs the same change in
// the list of values there.
const QStringList kRateBoxes{QStringLiteral("Text7"), QStringLiteral("Text8"), QStringLiteral("Text9"), QStringLiteral("Text11"),
                             QStringLiteral("Text12")};

// Ties a number box to its column of MARGINTABLE, so that the field is described by the schema and
// not by limits repeated in this form.
ui::Field marginRate(const char *box, const char *caption, const char *column)
{
    return ui::Field::number(QString::fromLatin1(box), QString::fromLatin1(caption))
        .column(schema::column(QStringLiteral("MARGINTABLE"), QString::fromLatin1(column)));
}

} // namespace mgrtrnfee_detail

using namespace mgrtrnfee_detail;

mgrtrnfee::mgrtrnfee(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Margin & Transaction Fee"))
{
    setObjectName(QStringLiteral("mgrtrnfee"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 4, QStringLiteral("fraKey"));
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange")));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Client Type"), {QStringLiteral("Specific"), QStringLiteral("Common")}));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client Code"), 6).upper().onNewRow());
    // The code must be in its box before the name is looked up and the periods are listed, since
    // both read it from there. m_periods is still unset when this lambda is made; that is harmless
    // because it runs on a click, after the constructor has set the pointer.
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] {
                pickInto(m_kit, QStringLiteral("Text1"), m_session, this, QStringLiteral("clienthelp"), "v_client");
                m_kit.setText(QStringLiteral("Text2"), GetPartyName(m_session.db(), m_kit.text(QStringLiteral("Text1"))));
                m_periods->list();
            }).tip(QStringLiteral("Client Help(F3)")));
    k.field(Field::text(QStringLiteral("Text2"), QString(), 60).readonly());
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Symbol"))
                .column(schema::column(QStringLiteral("MARGINTABLE"), QStringLiteral("SYMBOL")))
                .upper()
                .onNewRow());
    k.field(Field::action(QStringLiteral("Command2"), QStringLiteral("..."), [this] {
                pickInto(m_kit, QStringLiteral("Text3"), m_session, this, QStringLiteral("symbolhelp"), "V_symbol");
            }).tip(QStringLiteral("Symbol Help(F3)")));
    // The first callback builds the key anew at each call, so a listing follows whatever exchange,
    // client and symbol the boxes hold at that time. The second puts the rates of a period into
    // the boxes.
    m_periods = new RatePeriodBox(k, {QStringLiteral("Combo3"), QStringLiteral("Command7"), QStringLiteral("Text5"), QStringLiteral("Text10")},
                                  [this] { return marginPeriods(m_session.db(), key()); },
                                  [this](const Period &p) { load(p); });
    m_periods->declare(QStringLiteral("Date From"), QString(), QStringLiteral("New Slab"));

    k.section(QStringLiteral("Margins"), 2, QStringLiteral("Frame1"));
    k.field(marginRate("Text7", "Regular (Gross Exp.) Margin (%)", "REGULAR_MARGIN"));
    k.field(marginRate("Text8", "Additional/Special Margin", "SPECIAL_MARGIN").onNewRow());
    k.field(marginRate("Text9", "Delivery Period Margin (%)", "DELIVERYPERIOD_MARGIN").onNewRow());
    k.section(QStringLiteral("Transaction Fee"), 2, QStringLiteral("Frame2"));
    k.field(marginRate("Text11", "Turnover Specific Commodity (%)", "TRANSACTION_FEE_PERLAKH"));
    k.field(marginRate("Text12", "Per Unit Based(Rs.):", "TRANSACTION_FEE_PERUNIT").onNewRow());
    k.field(Field::label(QStringLiteral("Label12"), QStringLiteral("(Traded Qty*Traded Unit)")));

    k.button({QStringLiteral("Command6"), QStringLiteral("Save"), Qt::Key_F9, [this] { saveRates(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("Delete"), {}, [this] { deleteRates(); }});
    k.button({QStringLiteral("Command5"), QStringLiteral("Refresh"), Qt::Key_F2, [this] { clearEntry(); }});
    k.button(ui::Button::exit(QStringLiteral("Command3"), QStringLiteral("Exit")));
    k.button({QStringLiteral("Command8"), QStringLiteral("Margin && Trxn Fee Help"), {}, [this] { pickFeeRow(); }});
    k.build();
    // The period box declares its fields before build and is attached after it, when the controls
    // have been made.
    m_periods->attach();
    // F3 acts on the box that has the focus and does nothing elsewhere. From the client box it
    // fills code and name; the periods follow through lookUpClient when that box is left.
    k.key(Qt::Key_F3, [this] {
        QWidget *focus = focusWidget();
        if (focus == m_kit.control(QStringLiteral("Text3")))
            pickInto(m_kit, QStringLiteral("Text3"), m_session, this, QStringLiteral("symbolhelp"), "V_symbol");
        else if (focus == m_kit.control(QStringLiteral("Text1"))) {
            pickInto(m_kit, QStringLiteral("Text1"), m_session, this, QStringLiteral("clienthelp"), "v_client");
            m_kit.setText(QStringLiteral("Text2"), GetPartyName(m_session.db(), m_kit.text(QStringLiteral("Text1"))));
        }
    });
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::activated, this,
            [this] { m_kit.guarded([this] { clientType(); }); });
    k.onLeave(QStringLiteral("Text1"), [this] { lookUpClient(); });

    // The read-only name and the small picker buttons are left out of the order; F3 opens the same
    // pickers from the keyboard.
    const QStringList order{"Combo2", "Combo1", "Text1", "Text3", "Combo3", "Text5", "Text7", "Text8", "Text9",
                            "Text11", "Text12", "Command6", "Command4", "Command5", "Command3", "Command8"};
    m_kit.tabOrder(order);

    // The client type is set before clientType runs, because that method reads the box to decide
    // what to enable.
    k.guarded([this] {
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo2")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo2"), m_session.exchange);
        m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("Specific"));
        clientType();
    });
    k.markClean();
    resize(760, 460);
}

// The fee rows of the exchange shown; a pick fills the client type, the
// client code and the period (a common row: "Common" and no code). Closing the
// picker leaves the boxes as they were.
void mgrtrnfee::pickFeeRow()
{
    const QString exchange = m_kit.text(QStringLiteral("Combo2"));
    const std::optional<QStringList> row =
        ui::pick(this, {QStringLiteral("MgrTrnFeeHelp"), QStringLiteral("Margin & Transaction Fee"), QStringLiteral("Code"),
                        {QStringLiteral("Code"), QStringLiteral("Date From"), QStringLiteral("Date To"), QStringLiteral("Trxn Fee %")},
                        {1000, 1500, 1500, 1800},
                        [this, exchange](const QString &prefix) {
                            // The rows are read again for each filter text, then narrowed by the
                            // start of the code without regard to case: "ab" keeps AB12 and drops
                            // CAB1.
                            QList<QStringList> rows = marginFeeRows(m_session.db(), exchange);
                            // A common row has no code: only an empty filter lists it.
                            if (!prefix.isEmpty())
                                rows.removeIf([&](const QStringList &r) { return !r[0].startsWith(prefix, Qt::CaseInsensitive); });
                            return rows;
                        }});
    if (!row)
        return;
    const bool common = row->at(0).isEmpty();
    m_kit.setText(QStringLiteral("Combo1"), common ? QStringLiteral("Common") : QStringLiteral("Specific"));
    // Called by hand, as setting the box from code does not emit activated. It must come before
    // the code and period are filled in: for a common row it empties the client boxes, and for a
    // specific one it runs ref, which would wipe rates already loaded.
    clientType();
    if (!common) {
        m_kit.setText(QStringLiteral("Text1"), row->at(0));
        m_kit.setText(QStringLiteral("Text2"), GetPartyName(m_session.db(), row->at(0)));
    }
    // Listed only now, when type and code are both in place, so that the chosen period is looked
    // for among the periods of the right key.
    m_periods->list();
    // The two date columns are joined into one "from-to" text for parsing. If that gives no
    // period, the list stays as it was just filled.
    const Period chosen = Period::fromText(row->at(1) + QLatin1Char('-') + row->at(2));
    if (!chosen.isNull())
        m_periods->choose(chosen);
}

// Collects the key from the boxes as they stand. Any type other than "Common", an empty one
// included, counts as specific. For "Common" the client code is normally empty, because clientType
// clears and disables its box.
MarginKey mgrtrnfee::key() const
{
    MarginKey key;
    key.exchange = m_kit.text(QStringLiteral("Combo2"));
    key.specific = m_kit.text(QStringLiteral("Combo1")) != QLatin1String("Common");
    key.client = m_kit.text(QStringLiteral("Text1"));
    key.symbol = m_kit.text(QStringLiteral("Text3"));
    return key;
}

// Leaves the exchange, the client type, the client and the list of periods alone; callers that
// want those reset do it themselves. The start box for a new period is also disabled, so that no
// new start can be typed until it is enabled again.
void mgrtrnfee::ref()
{
    m_kit.setText(QStringLiteral("Text3"), QString());
    m_kit.setText(QStringLiteral("Text5"), QString());
    m_kit.setText(QStringLiteral("Text10"), QString());
    m_kit.setEnabled(QStringLiteral("Text5"), false);
    for (const QString &b : kRateBoxes)
        m_kit.setText(b, QString());
}

// With "Specific" there may be no client yet, so the boxes are only emptied and the periods wait
// for a code. With "Common" the key is complete without a client, so the code and name are cleared
// first and the periods listed at once.
void mgrtrnfee::clientType()
{
    const bool common = m_kit.text(QStringLiteral("Combo1")) == QLatin1String("Common");
    m_kit.setEnabled(QStringLiteral("Text1"), !common);
    m_kit.setEnabled(QStringLiteral("Command1"), !common);
    if (!common) {
        ref();
        return;
    }
    m_kit.setText(QStringLiteral("Text1"), QString());
    m_kit.setText(QStringLiteral("Text2"), QString());
    m_periods->list();
}

// Runs when the client box is left. An empty code is let through, so that the user can move on to
// the picker or another box; an unknown one is refused with the name of the box at fault, before
// the name or the periods change.
void mgrtrnfee::lookUpClient()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (code.isEmpty())
        return;
    if (!ClientExists(m_session.db(), code))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text1"));
    m_kit.setText(QStringLiteral("Text2"), GetPartyName(m_session.db(), code));
    m_periods->list();
}

void mgrtrnfee::load(const Period &p)
{
    // A specific key without a client names no rates, so there is nothing to read.
    const MarginKey k = key();
    if (k.specific && k.client.isEmpty())
        return;
    // The stored row as it is: a column without a value shows an empty box,
    // never the value of the period shown before.
    const std::optional<MarginValues> v = loadMargin(m_session.db(), k, p);
    // Five values for the five entries of kRateBoxes, in the same order. A missing row gives five
    // empty texts, so the loop below needs no case of its own.
    const QStringList values = v ? QStringList{v->regular, v->special, v->deliveryPeriod, v->feePerLakh, v->feePerUnit}
                                 : QStringList{QString(), QString(), QString(), QString(), QString()};
    for (int i = 0; i < kRateBoxes.size(); ++i)
        m_kit.setText(kRateBoxes[i], values[i]);
}

// Falls back to NCDEX when the database names no default exchange.
void mgrtrnfee::resetExchange()
{
    const QString exchange = GetDefaultExchange(m_session.db());
    m_kit.setText(QStringLiteral("Combo2"), exchange.isEmpty() ? QStringLiteral("NCDEX") : exchange);
}

void mgrtrnfee::saveRates()
{
    MarginValues v;
    v.regular = m_kit.text(QStringLiteral("Text7"));
    v.special = m_kit.text(QStringLiteral("Text8"));
    v.deliveryPeriod = m_kit.text(QStringLiteral("Text9"));
    v.feePerLakh = m_kit.text(QStringLiteral("Text11"));
    v.feePerUnit = m_kit.text(QStringLiteral("Text12"));
    // Both the listed period and the start typed for a new one are handed over; saveMargin works
    // out which applies. A throw here leaves the typed rates in their boxes, as the emptying comes
    // later.
    const QString said = saveMargin(m_session.db(), key(), m_periods->chosen(), m_periods->newStart(), v);
    m_kit.markClean();
    Messages::current().information(said);
    ref();
    resetExchange();
    m_kit.setText(QStringLiteral("Text1"), QString());
    m_kit.setText(QStringLiteral("Text2"), QString());
    // Needed a second time, because the boxes were changed again after the first call.
    m_kit.markClean();
}

// The key and period are read before clearEntry empties the boxes that they come from. If the
// delete throws, the entry stays on screen.
void mgrtrnfee::deleteRates()
{
    const QString said = deleteMargin(m_session.db(), key(), m_periods->chosen());
    Messages::current().information(said);
    clearEntry();
}

// The type is set back to "Specific" before clientType, which then enables the client boxes. That
// branch does not touch the client's name, so the name is cleared separately.
void mgrtrnfee::clearEntry()
{
    ref();
    m_kit.setText(QStringLiteral("Text1"), QString());
    resetExchange();
    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("Specific"));
    clientType();
    m_kit.setText(QStringLiteral("Text2"), QString());
    m_kit.markClean();
}

// Registers a factory under the form's name. The new widget is handed its parent, which by Qt's
// rules then deletes it; without a parent the caller has to.
KOVRA_REGISTER_FORM("mgrtrnfee", [](Session &s, QWidget *parent) -> QWidget * { return new mgrtrnfee(s, parent); });

} // namespace kovra::charges
