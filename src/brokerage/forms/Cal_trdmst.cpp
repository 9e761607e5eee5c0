/*
 * Edits the charge and narration held per exchange, terminal id and period, and supplies the
 * period controls that steer it. The rate chain is rebuilt from Combo1 and Text1 on every use, so
 * the boxes on screen are the key the form works with. Leaving Text1 or choosing an exchange lists
 * the chain's periods in Combo5 and loads the selected one; saving, deleting and New Slab then act
 * on that selection. Saving and deleting clear the entry before they report, so whatever they need
 * from the boxes must be read first.
 */
#include "brokerage/forms/Cal_trdmst.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "schema/Schema.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QComboBox>

namespace kovra::brokerage {

// The owning form calls this among its own field() calls and before build(), since the controls
// join the section that is open at that moment.
void PeriodControls::declare(std::function<void()> newSlab)
{
    using ui::Field;
    m_kit.field(Field::list(QStringLiteral("Combo5"), QStringLiteral("Date Range")).onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command7"), QStringLiteral("New Slab"), std::move(newSlab)).tip(QStringLiteral("New Slab")));
    m_kit.field(Field::date(QStringLiteral("Text9"), QString()));
    m_kit.field(Field::date(QStringLiteral("Text8"), QString()).readonly());
}

void PeriodControls::fill(const QList<Period> &periods)
{
    QStringList items;
    for (const Period &p : periods)
        items << p.text();
    m_kit.setItems(QStringLiteral("Combo5"), items);
    auto *combo = m_kit.as<QComboBox>(QStringLiteral("Combo5"));
    combo->setMinimumContentsLength(21);
    // An empty list gives 0 - 1 = -1, which QComboBox takes as no selection; three periods give
    // index 2, the last. Selecting from code does not emit activated, so the caller has to load
    // the period itself.
    combo->setCurrentIndex(int(items.size()) - 1);
}

// The item's text is the only record of the period: fromText() must be able to read what text()
// wrote in fill().
Period PeriodControls::chosen() const { return Period::fromText(m_kit.text(QStringLiteral("Combo5"))); }

void PeriodControls::propose(const Period &offered)
{
    m_kit.setEnabled(QStringLiteral("Text9"), true);
    // Once these boxes are filled, newStart() returns a date, so the next save counts as a new
    // period until clear() empties them.
    m_kit.setDate(QStringLiteral("Text9"), offered.from);
    m_kit.setDate(QStringLiteral("Text8"), offered.to);
    m_kit.focus(QStringLiteral("Text9"));
}

std::optional<QDate> PeriodControls::newStart() const
{
    // Both boxes must be empty for the save to concern the chosen period. If Text9 is emptied
    // while Text8 still holds the proposed end, the entry still counts as a new period.
    if (m_kit.text(QStringLiteral("Text9")).isEmpty() && m_kit.text(QStringLiteral("Text8")).isEmpty())
        return std::nullopt;
    return m_kit.date(QStringLiteral("Text9"));
}

void PeriodControls::clear()
{
    m_kit.setText(QStringLiteral("Text9"), QString());
    m_kit.setText(QStringLiteral("Text8"), QString());
}

// m_periods keeps a reference to m_kit, so m_kit has to stay declared before it in the class.
Cal_trdmst::Cal_trdmst(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Call and Trade Charge Master")), m_periods(m_kit)
{
    setObjectName(QStringLiteral("Cal_trdmst"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 4);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Ctcl Id"), 20).upper());
    // The chain and the chosen period are read when the button is pressed, not when the form is
    // built.
    m_periods.declare([this] { m_periods.propose(chain().propose(m_periods.chosen())); });
    k.field(Field::number(QStringLiteral("Text2"), QStringLiteral("Fixed Brok"))
                .column(schema::column(QStringLiteral("CALL_TRADE_MST"), QStringLiteral("AMT")))
                .onNewRow());
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Nar"),
                         {QStringLiteral("Charges for Auto-square off of Intra-day"), QStringLiteral("Call & Trade Charges")})
                .spanning(3));
    k.button(ui::Button::save(QStringLiteral("Command5"), [this] { saveCharge(); }));
    k.button(ui::Button::refresh(QStringLiteral("Command2"), [this] { clearEntry(); }));
    k.button(ui::Button::remove(QStringLiteral("Command4"), [this] { deleteCharge(); }, QStringLiteral("Delete")));
    k.button(ui::Button::exit(QStringLiteral("Command3"), QStringLiteral("Exit")));
    k.build();
    // An empty terminal id lists nothing, so the chain is not queried for a blank key.
    k.onLeave(QStringLiteral("Text1"), [this] {
        if (!m_kit.text(QStringLiteral("Text1")).isEmpty())
            listRanges();
    });
    // QComboBox emits activated for a user's choice only, so filling the list from code does not
    // load a second time.
    connect(k.as<QComboBox>(QStringLiteral("Combo5")), &QComboBox::activated, this, [this] { m_kit.guarded([this] { loadRange(); }); });
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::activated, this, [this] { m_kit.guarded([this] { listRanges(); }); });
    k.guarded([this] {
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo1")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
    });
    k.markClean();
    resize(640, 220);
}

RateChain Cal_trdmst::chain() const
{
    return callTradeChain(m_session.db(), m_kit.text(QStringLiteral("Combo1")), m_kit.text(QStringLiteral("Text1")));
}

void Cal_trdmst::listRanges()
{
    m_periods.fill(chain().list());
    loadRange();
}

void Cal_trdmst::loadRange()
{
    // The values come back in the order the columns are named: index 0 is AMT, index 1 is NARR.
    // Only the first row is used; with no row both boxes are emptied, and a null AMT shows as
    // empty rather than as zero.
    const QList<QVariantList> rows = chain().load(m_periods.chosen(), {QStringLiteral("AMT"), QStringLiteral("NARR")});
    m_kit.setText(QStringLiteral("Text2"), rows.isEmpty() || rows[0][0].isNull() ? QString() : Decimal::fromVariant(rows[0][0]).toString());
    m_kit.setText(QStringLiteral("Combo2"), rows.isEmpty() ? QString() : rows[0][1].toString());
    m_kit.markClean();
}

void Cal_trdmst::saveCharge()
{
    CallTradeEntry e;
    e.exchange = m_kit.text(QStringLiteral("Combo1"));
    e.ctclId = m_kit.text(QStringLiteral("Text1"));
    e.chosen = m_periods.chosen();
    e.newStart = m_periods.newStart();
    e.amount = m_kit.number(QStringLiteral("Text2"));
    e.narration = m_kit.text(QStringLiteral("Combo2"));
    const QString said = saveCallTrade(m_session.db(), e);
    // Reached only when the save returns: if it throws, the typed values stay on screen for
    // correction.
    clearEntry();
    Messages::current().show(said, QStringLiteral("Confirm"), Messages::Icon::Information);
}

void Cal_trdmst::clearEntry()
{
    // Combo1 is left out, so the exchange stays for the next terminal. Combo5 is emptied below
    // because its periods belong to the terminal just cleared.
    for (const char *name : {"Text1", "Text2", "Combo2"})
        m_kit.setText(QString::fromLatin1(name), QString());
    m_kit.setItems(QStringLiteral("Combo5"), {});
    m_periods.clear();
    m_kit.markClean();
}

void Cal_trdmst::deleteCharge()
{
    if (m_kit.text(QStringLiteral("Text1")).isEmpty())
        throw Refusal(QStringLiteral("Ctcl Id is Missing"), QStringLiteral("Text1"), QStringLiteral("Error"), Messages::Icon::Critical);
    if (!Messages::current().ask(QStringLiteral("Are You Sure"), QStringLiteral("Confirm")))
        return;
    // Must run before clearEntry(), which empties the boxes that chain() and chosen() read.
    const int deleted = chain().remove(m_periods.chosen());
    clearEntry();
    Messages::current().show(deleted ? QStringLiteral("Brokerage Details Successfully Deleted") : QStringLiteral("No Record Deleted."),
                             QStringLiteral("Message"), Messages::Icon::Information);
}

} // namespace kovra::brokerage

KOVRA_REGISTER_FORM("Cal_trdmst", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::brokerage::Cal_trdmst(s, parent); });
