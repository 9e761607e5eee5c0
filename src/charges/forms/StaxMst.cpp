/*
 * Edits one percentage per exchange, type and period, with a single form class working on two
 * tables. The Kind given at construction picks the table, the list of types and the save and
 * delete functions. The exchange decides which types are offered, exchange and type together
 * decide the chain of periods, and a period handed over by RatePeriodBox comes back through
 * load(). Saving and deleting show the text the rate functions return and then empty the entry.
 */
#include "charges/forms/StaxMst.h"

#include "charges/RateMasters.h"
#include "charges/forms/RatePeriodBox.h"
#include "common/ExchangeParams.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QComboBox>

namespace kovra::charges {

ServiceTaxRateForm::ServiceTaxRateForm(Session &session, Kind kind, QWidget *parent)
    : QDialog(parent), m_session(session), m_kind(kind), m_kit(this, kind == Kind::Gst ? QStringLiteral("Service Tax Master") : QStringLiteral("SBC Service Tax Master"))
{
    const bool gst = kind == Kind::Gst;
    setObjectName(gst ? QStringLiteral("StaxMst") : QStringLiteral("SBCStaxMst"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 4, QStringLiteral("fraRate"));
    k.field(Field::list(QStringLiteral("Combo4"), QStringLiteral("Exchange")));
    k.field(Field::list(QStringLiteral("Combo6"), QStringLiteral("S.Tax A/c")).onNewRow());
    // The period box gets callbacks instead of values, because the exchange and type it depends on
    // change while the form is open.
    m_periods = new RatePeriodBox(k, {QStringLiteral("Combo5"), QStringLiteral("Command7"), QStringLiteral("Text9"), QStringLiteral("Text8")},
                                  [this] { return chain(); }, [this](const Period &p) { load(p); });
    m_periods->declare(QStringLiteral("Date Range"), QString(), QStringLiteral("New Slab"));
    k.field(Field::number(QStringLiteral("Text4"), QStringLiteral("S.Tax %"))
                .column(gst ? schema::column(QStringLiteral("STAXMST"), QStringLiteral("TAXPER"))
                            : schema::column(QStringLiteral("SBCSTAXMST"), QStringLiteral("SBCTAXPER")))
                .onNewRow());
    k.button(ui::Button::save(QStringLiteral("Command6"), [this] { saveRate(); }));
    k.button(ui::Button::remove(QStringLiteral("Command5"), [this] { deleteRate(); }, QStringLiteral("Delete(Ctr-D)")));
    k.button(ui::Button::refresh(QStringLiteral("Command4"), [this] { clearEntry(); }));
    k.button(ui::Button::exit(QStringLiteral("Command3")));
    k.build();
    m_periods->attach();
    // QComboBox::activated fires on a pick by the user and not on a change made by code, so the
    // constructor and clearEntry() call exchangeChosen() themselves after setting the exchange.
    connect(k.as<QComboBox>(QStringLiteral("Combo4")), &QComboBox::activated, this,
            [this] { m_kit.guarded([this] { exchangeChosen(); }); });

    const QStringList order{"Combo4", "Combo6", "Combo5", "Text9", "Text4", "Command6", "Command5", "Command4", "Command3"};
    m_kit.tabOrder(order);

    // The order counts: the exchanges are listed first, then one is chosen, and the types are read
    // for that choice.
    k.guarded([this] {
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo4")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo4"), m_session.exchange);
        exchangeChosen();
    });
    k.markClean();
    resize(560, 240);
}

// Built anew from the boxes at each call, so it follows the exchange and type shown at that moment
// and nothing has to be invalidated.
RatePeriods ServiceTaxRateForm::chain() const
{
    const QString exchange = m_kit.text(QStringLiteral("Combo4")), type = m_kit.text(QStringLiteral("Combo6"));
    return m_kind == Kind::Gst ? gstRatePeriods(m_session.db(), exchange, type) : cessPeriods(m_session.db(), exchange, type);
}

void ServiceTaxRateForm::exchangeChosen()
{
    const QString exchange = m_kit.text(QStringLiteral("Combo4"));
    const QStringList types = m_kind == Kind::Gst ? gstRateTypes(m_session.db(), exchange) : cessTypes(m_session.db(), exchange);
    m_kit.setItems(QStringLiteral("Combo6"), types);
    // With no types for the exchange the index is -1 and the type is blank; otherwise the first
    // type is chosen.
    m_kit.as<QComboBox>(QStringLiteral("Combo6"))->setCurrentIndex(types.isEmpty() ? -1 : 0);
}

void ServiceTaxRateForm::load(const Period &p)
{
    // One column is asked for, so the rate is at index 0. Both a missing row and a null rate leave
    // the box blank, while a stored zero is still shown as a number.
    const std::optional<QVariantList> row =
        chain().load(p, {m_kind == Kind::Gst ? QStringLiteral("TAXPER") : QStringLiteral("SBCTAXPER")});
    m_kit.setText(QStringLiteral("Text4"),
                   row && !row->at(0).isNull() ? Decimal::fromVariant(row->at(0)).toString() : QString());
}

// An exception from the save skips everything after it, so the entry stays on screen to be
// corrected.
void ServiceTaxRateForm::saveRate()
{
    const QString exchange = m_kit.text(QStringLiteral("Combo4")), type = m_kit.text(QStringLiteral("Combo6"));
    const QString percent = m_kit.text(QStringLiteral("Text4"));
    const QString said = m_kind == Kind::Gst
                             ? saveGstRate(m_session.db(), exchange, type, m_periods->chosen(), m_periods->newStart(), percent)
                             : saveCessRate(m_session.db(), exchange, type, m_periods->chosen(), m_periods->newStart(), percent);
    m_kit.markClean();
    Messages::current().show(said, QStringLiteral("Confirm"), Messages::Icon::Information);
    clearEntry();
}

void ServiceTaxRateForm::deleteRate()
{
    const QString exchange = m_kit.text(QStringLiteral("Combo4")), type = m_kit.text(QStringLiteral("Combo6"));
    const QString said = m_kind == Kind::Gst ? deleteGstRate(m_session.db(), exchange, type, m_periods->chosen())
                                             : deleteCessRate(m_session.db(), exchange, type, m_periods->chosen());
    Messages::current().information(said);
    clearEntry();
}

void ServiceTaxRateForm::clearEntry()
{
    // The refresh takes the default exchange from the database, while the constructor opens on the
    // session's exchange.
    m_kit.setText(QStringLiteral("Combo4"), GetDefaultExchange(m_session.db()));
    exchangeChosen();
    m_periods->clear();
    m_kit.setText(QStringLiteral("Text4"), QString());
    m_kit.markClean();
}

// Only the cess form is registered here; the Gst form is opened from the menu of TaxMaster.
KOVRA_REGISTER_FORM("m_sbctaxmst", [](Session &s, QWidget *parent) -> QWidget * { return new SBCStaxMst(s, parent); });

} // namespace kovra::charges
