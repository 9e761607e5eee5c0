/*
 * Maintains single contracts by hand: an entry is typed, or looked up with F4, and then saved or
 * deleted. entry() gathers the boxes into the ContractEntry that both saveContract() and
 * deleteContracts() take, so the two read the form in the same way. pickContract() gets a name
 * from conthelp, and getcontdata() turns that name into box contents. A successful save or delete
 * ends in clearEntry(), while a failure leaves what was typed.
 */
#include "masters/forms/contspec.h"

#include "masters/ContractSpec.h"
#include "masters/forms/conthelp.h"

#include "common/Session.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"

namespace kovra::masters {

using ui::Button;
using ui::Field;

contspec::contspec(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("contspec"));
    // Looks a column up in the schema, so the symbol and lot boxes follow the CUCONTRACTS
    // definition instead of carrying their own.
    auto col = [](const char *c) { return schema::column(QStringLiteral("CUCONTRACTS"), QLatin1String(c)); };
    m_kit.section(QString(), 1);
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Instrument Type"), {QStringLiteral("FUTCUR")})
                    .bind(QStringLiteral("INSTRUMENT_TYPE")));
    m_kit.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), m_session.exchanges).bind(QStringLiteral("EXCHANGE")));
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Underlying Symbol")).column(col("SYMBOL")).upper()
                    .bind(QStringLiteral("SYMBOL")));
    m_kit.field(Field::action(QStringLiteral("Command5"), QStringLiteral("F4"), [this] { pickContract(); }, QKeySequence(Qt::Key_F4))
                    .tip(QStringLiteral("Instrument Help")));
    m_kit.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Expiry Date")).bind(QStringLiteral("EXPIRYDATE")));
    m_kit.field(Field::label(QStringLiteral("Label6")));
    m_kit.field(Field::number(QStringLiteral("Text3"), QStringLiteral("Lot Size")).column(col("MKTLOT")).bind(QStringLiteral("MKTLOT")));
    m_kit.button(Button::save(QStringLiteral("Command1"), [this] { saveEntry(); }));
    m_kit.button(Button::refresh(QStringLiteral("Command2"), [this] { clearEntry(); }));
    m_kit.button(Button::remove(QStringLiteral("Command3"), [this] { deleteEntry(); }));
    m_kit.button(Button::exit(QStringLiteral("Command4")));
    m_kit.build();
    m_kit.setText(QStringLiteral("Combo2"), m_session.exchange);
}

ContractEntry contspec::entry() const
{
    // Positional: exchange, instrument type, symbol, expiry, lot. The exchange comes before the
    // type, unlike on the form, and as all five are passed as text a swap would still compile.
    return ContractEntry{m_kit.text(QStringLiteral("Combo2")), m_kit.text(QStringLiteral("Combo1")), m_kit.text(QStringLiteral("Text1")),
                         m_kit.text(QStringLiteral("Text2")), m_kit.text(QStringLiteral("Text3"))};
}

void contspec::getcontdata(const QString &exchange, const QString &contractName)
{
    m_kit.guarded([&] {
        const auto c = findContract(m_session.db(), exchange, contractName);
        // An unknown contract returns before any box is touched.
        if (!c)
            return;
        m_kit.setText(QStringLiteral("Text1"), c->symbol);
        m_kit.setText(QStringLiteral("Text2"), c->expiry);
        m_kit.setText(QStringLiteral("Combo1"), c->instrumentType);
        m_kit.setText(QStringLiteral("Label6"), c->name);
        if (!c->lot.isEmpty())
            m_kit.setText(QStringLiteral("Text3"), c->lot);
    });
}

void contspec::saveEntry()
{
    // An exception here skips the rest, so the boxes keep the entry for another try.
    saveContract(m_session.db(), entry());
    m_kit.markClean();
    Messages::current().information(QStringLiteral("Contract Master Successfully Saved"), QStringLiteral("Validate"));
    clearEntry();
}

void contspec::clearEntry()
{
    // Combo1 is not reset; FUTCUR is the one type it lists.
    m_kit.setText(QStringLiteral("Combo2"), m_session.exchange);
    for (const char *box : {"Text1", "Text2", "Text3", "Label6"})
        m_kit.setText(QLatin1String(box), QString());
    m_kit.markClean();
}

void contspec::deleteEntry()
{
    const ContractEntry e = entry();
    // No result is used, so this check can stop a deletion only by throwing. It comes first so
    // that an entry it refuses never reaches the question.
    checkContractDelete(e);
    if (!Messages::current().ask(QStringLiteral("Are you sure to delete?"), QStringLiteral("Confirmation")))
        return;
    // Zero removed rows is reported but not treated as an error, and the entry stays on screen to
    // be corrected.
    if (deleteContracts(m_session.db(), e) == 0) {
        Messages::current().information(QStringLiteral("No contract matches the Instrument Type, Symbol and Expiry Date!"));
        return;
    }
    Messages::current().information(QStringLiteral("Contract Master Detail Removed Successfully"));
    clearEntry();
}

void contspec::pickContract()
{
    // This caller narrows by its exchange only; no expiry filter of another caller applies.
    const QString exchange = m_kit.text(QStringLiteral("Combo2"));
    // The exchange read before the dialog opened serves both the filter and the lookup, so the
    // name is searched where it was listed.
    if (const auto choice = conthelp::pick(m_session.db(), {exchange, {}, {}}, this))
        getcontdata(exchange, choice->v_cont);
}

KOVRA_REGISTER_FORM("m_contspec", [](Session &s, QWidget *parent) -> QWidget * { return new contspec(s, parent); });

} // namespace kovra::masters
