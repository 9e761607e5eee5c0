/*
 * Shows sixteen account defaults as pick lists and stores them as one record. The constructor, the
 * tab order and load() all walk kFixBoxes, which ties each column to its list, and the kit carries
 * the values by column name. load() keeps the record it read in m_read; save() sends a copy of it
 * with only the values replaced by those now chosen.
 */
#include "clients/forms/acfixes.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"

#include <QLabel>

namespace kovra::clients {

namespace {

struct FixBox {
    const char *column;
    const char *control;
    const char *label;
};
// Left column, then right column.
const FixBox kFixBoxes[] = {
    {"BROKDEC", "Combo1", "Brokerage Upto Decimal:"},
    {"STAMPDTAPP", "Combo3", "Stamp Duty Applied"},
    {"TRNFEE", "Combo7", "Transaction Fee Applied"},
    {"SPLMGN", "Combo11", "Special Margin Applied(Y/N)"},
    {"STAXMETHOD", "Combo6", "Service Tax Method"},
    {"STAXTRNFEE", "Combo8", "S.Tax on Transaction Fee(C/P/N)"},
    {"CMACCOUNT", "Combo9", "Cash Margin Code"},
    {"DMACCOUNT", "Combo10", "Daily MTM A/c Code"},
    {"BROKMETHOD", "Combo12", "Brokerage Method(Charge/Pay)"},
    {"CONTNOTE", "Combo5", "Generate Contract Note"},
    {"MARGPOSTAPP", "Combo2", "Margin Posting Applied(MG13)"},
    {"REGMGN", "Combo13", "Regular Margin Applied(Y/N)"},
    {"DELVMGN", "Combo14", "Delivery Margin Applied(Y/N)"},
    {"EMAIL", "Combo4", "Send Report throught Email"},
    {"INT_CAL", "Combo15", "Interest Applied"},
    {"STAX_STAMP", "Combo16", "Stax on Stampduty"},
};

} // namespace

acfixes::acfixes(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("acfixes"));
    m_kit.section(QStringLiteral("Automatic Open Account"), 2);
    m_kit.field(ui::Field::label(QStringLiteral("Label17")).spanning(2));
    // Two columns: the first eight boxes down the left, the other eight down the right.
    for (int i = 0; i < 8; ++i)
        for (const FixBox &b : {kFixBoxes[i], kFixBoxes[i + 8]})
            m_kit.field(ui::Field::list(QString::fromLatin1(b.control), QString::fromLatin1(b.label),
                                        accountFixChoices(QString::fromLatin1(b.column)))
                            .bind(QString::fromLatin1(b.column)));
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("&Save"), Qt::Key_F9, [this] { save(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit")));
    m_kit.build();
    // Sixteen pick lists, chosen again in seconds: Esc closes without a question.
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    // The fields were added row by row, left and right in turn, so BROKDEC is followed by
    // BROKMETHOD. The tab order comes from the table instead and runs down the left column, then
    // the right: Combo1, Combo3 and on to Combo16, then the buttons.
    QStringList order;
    for (const FixBox &b : kFixBoxes)
        order << QString::fromLatin1(b.control);
    m_kit.tabOrder(order << QStringLiteral("Command1") << QStringLiteral("Command2"));

    // The right is read once, when the window opens. Without it only the Save button is shut off;
    // the lists still load for viewing.
    const bool may = mayChangeAccountFixes(session.db(), session);
    m_kit.setEnabled(QStringLiteral("Command1"), may);
    m_kit.setText(QStringLiteral("Label17"), may ? QString() : QStringLiteral("You may view the defaults; changing them needs the right to edit Account Fixes."));
    m_kit.guarded([this] { load(); });
}

void acfixes::load()
{
    m_read = accountFixes(m_session.db());
    QMap<QString, QString> values;
    // A column missing from the record yields an empty string, so its list is still set and does
    // not keep an earlier choice.
    for (const FixBox &b : kFixBoxes)
        values.insert(QString::fromLatin1(b.column), m_read.values.value(QString::fromLatin1(b.column)));
    m_kit.setValues(values);
    m_kit.markClean();
}

void acfixes::save()
{
    AccountFixes typed = m_read;
    typed.values = m_kit.values();
    try {
        saveAccountFixes(m_session.db(), m_session, typed);
    } catch (const Refusal &r) {
        // A refusal without a field is taken to mean that the stored defaults changed since
        // load(). They are then read again, replacing the choices made here, before the refusal is
        // passed on. For a refusal with a field the choices stay, and nameOf() turns the column
        // into its control's name.
        const bool changedMeanwhile = r.field().isEmpty();
        if (changedMeanwhile)
            load();
        throw Refusal(r.text(), m_kit.nameOf(r.field()), r.title(), r.icon());
    }
    m_kit.markClean();
    Messages::current().information(QStringLiteral("Account Fixes Successfully Updated"));
    // Read again so that m_read matches what is now stored and the next save starts from it.
    load();
}

KOVRA_REGISTER_FORM("m_acfixes", [](Session &s, QWidget *parent) -> QWidget * { return new acfixes(s, parent); });

} // namespace kovra::clients
