/*
 * Builds the trade-file fields that several exchange layouts share, as closures the layout runs
 * later against each trade record. A caller passes its own Layout to setExchangeTradeFields, which
 * fills numbered positions, and then fills the remaining ones itself. The text helpers serve those
 * closures and can also be called directly for the caller's own fields.
 */
#include "exports/TradeFileFields.h"

#include "core/WholeNumber.h"

namespace kovra::exports {

// The call is qualified because this overload hides the one in kovra from an unqualified lookup.
QString wholeNumberText(const Record &r, const QString &column) { return kovra::wholeNumberText(r.value(column)); }

FieldDef wholeNumberField(const QString &column)
{
    // Captured by value: the closure outlives this call and its argument.
    return FieldDef::derived([column](const Record &r) { return wholeNumberText(r, column); });
}

QString tradeDateTimeText(const Record &r, const QString &time, DateForm form)
{
    return dateText(r.date(QStringLiteral("TRADE_DATE")), form) + QLatin1Char(' ') + r.text(time);
}

void setExchangeTradeFields(Layout &l)
{
    const auto stampOf = [](const QString &time) {
        return FieldDef::derived([time](const Record &r) { return tradeDateTimeText(r, time, DateForm::DdMonYyyySpaced); });
    };
    l.at(1, wholeNumberField(QStringLiteral("TRADENO")))
        .column(3, QStringLiteral("INSTRUMENT_TYPE"))
        .column(4, QStringLiteral("SYMBOL"))
        .at(5, FieldDef::date(QStringLiteral("EXPIRYDATE"), DateForm::DdMonYyyyTight))
        .at(6, FieldDef::number(QStringLiteral("STRIKEPRICE")))
        .column(7, QStringLiteral("OPTIONTYPE"))
        .constant(10, QStringLiteral("1"))
        .constant(11, QStringLiteral("RL"))
        .constant(12, QStringLiteral("1"))
        .column(13, QStringLiteral("USERID"))
        .constant(14, QStringLiteral("11"))
        .at(17, FieldDef::derived([](const Record &r) {
            // A null price leaves the field empty instead of writing a zero. Halves round away
            // from zero, so 101.23455 becomes 101.2346.
            const QVariant v = r.value(QStringLiteral("TRADEPRICE"));
            return v.isNull() ? QString() : numberText(Decimal::fromVariant(v).roundHalfAway(4));
        }))
        .at(18, FieldDef::derived([](const Record &r) {
            // Compared as text: equal ids give 2, anything else 1.
            return r.text(QStringLiteral("ORGCLIENTID")) == r.text(QStringLiteral("TMID")) ? QStringLiteral("2") : QStringLiteral("1");
        }))
        .column(20, QStringLiteral("TMID"))
        .constant(21, QStringLiteral("OPEN"))
        .constant(22, QStringLiteral("UNCOVER"))
        .at(23, stampOf(QStringLiteral("TRADE_TIME")))
        .at(24, stampOf(QStringLiteral("TRADE_TIME")))
        .at(25, wholeNumberField(QStringLiteral("ORDERNO")))
        .constant(26, QStringLiteral("Nil"))
        .at(27, stampOf(QStringLiteral("ORDER_TIME")));
}

} // namespace kovra::exports
