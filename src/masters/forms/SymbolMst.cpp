/*
 * Edits the regular lot and MTM percentage kept for one symbol of an index. The index and symbol
 * together key the record: leaving the symbol box or picking from symbol help loads the two
 * numbers, and saving writes them back under the same pair. The boxes themselves hold the working
 * state, so a load or save works on whatever they show at that moment.
 */
#include "masters/forms/SymbolMst.h"

#include "masters/SymbolMaster.h"
#include "masters/forms/symbolhelp.h"

#include "common/Session.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"

namespace kovra::masters {

using ui::Button;
using ui::Field;

SymbolMst::SymbolMst(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("SymbolMst"));
    auto col = [](const char *c) { return schema::column(QStringLiteral("CUINSTRUMENTS"), QLatin1String(c)); };
    m_kit.section(QString(), 1);
    m_kit.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Index"))
                    .column(col("INSTRUMENT_TYPE")).upper().bind(QStringLiteral("INSTRUMENT_TYPE"))
                    .source([this] { return symbolIndexList(m_session.db()); }));
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Symbol")).column(col("INSTRUMENT")).upper()
                    .bind(QStringLiteral("INSTRUMENT")));
    m_kit.field(Field::action(QStringLiteral("Command4"), QStringLiteral("..."), [this] { pickSymbol(); }));
    m_kit.field(Field::number(QStringLiteral("Text2"), QStringLiteral("Regular Lot")).column(col("LOTSIZE")).bind(QStringLiteral("LOTSIZE")));
    m_kit.field(Field::number(QStringLiteral("Text3"), QStringLiteral("MTM %")).column(col("MTMVALPER")).bind(QStringLiteral("MTMVALPER")));
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("&Save"), QKeySequence(Qt::Key_F9), [this] { saveEntry(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("&Refresh"), QKeySequence(Qt::Key_F2), [this] { clearEntry(); }});
    m_kit.button(Button::exit(QStringLiteral("Command3"), QStringLiteral("&Exit")));
    // A blank symbol is not looked up, so tabbing through an empty form leaves the number boxes
    // alone.
    m_kit.onLeave(QStringLiteral("Text1"), [this] {
        if (!m_kit.text(QStringLiteral("Text1")).isEmpty())
            SymbolData(m_kit.text(QStringLiteral("Combo1")), m_kit.text(QStringLiteral("Text1")));
    });
    m_kit.build();
    // Blanks the index, so the form does not open with one already chosen.
    m_kit.setText(QStringLiteral("Combo1"), QString());
}

// A pair with no record blanks both numbers, so the figures of the symbol shown before cannot be
// saved under the new one.
void SymbolMst::SymbolData(const QString &instrumentType, const QString &symbol)
{
    m_kit.guarded([&] {
        const auto d = symbolData(m_session.db(), instrumentType, symbol);
        m_kit.setText(QStringLiteral("Text2"), d ? d->lot : QString());
        m_kit.setText(QStringLiteral("Text3"), d ? d->mtmPercent : QString());
    });
}

// An exception from saveSymbol skips the rest of the block, so the typed values stay in their
// boxes and no success message appears.
void SymbolMst::saveEntry()
{
    m_kit.guarded([this] {
        saveSymbol(m_session.db(), m_kit.text(QStringLiteral("Combo1")), m_kit.text(QStringLiteral("Text1")),
                   m_kit.text(QStringLiteral("Text2")), m_kit.text(QStringLiteral("Text3")));
        m_kit.markClean();
        Messages::current().information(QStringLiteral("symbol Details Successfully Added/Updated"));
        clearEntry();
    });
}

// The index is left as it is, so several symbols of one index can be entered in a row.
void SymbolMst::clearEntry()
{
    for (const char *box : {"Text1", "Text2", "Text3"})
        m_kit.setText(QLatin1String(box), QString());
    m_kit.markClean();
}

void SymbolMst::pickSymbol()
{
    // The symbols of every exchange: this form names none.
    if (const auto symbol = symbolhelp::pick(m_session.db(), QString(), this)) {
        // The numbers are loaded here directly and do not wait for the symbol box to be left.
        m_kit.setText(QStringLiteral("Text1"), *symbol);
        SymbolData(m_kit.text(QStringLiteral("Combo1")), *symbol);
    }
}

KOVRA_REGISTER_FORM("SymbolMst", [](Session &s, QWidget *parent) -> QWidget * { return new SymbolMst(s, parent); });

} // namespace kovra::masters
