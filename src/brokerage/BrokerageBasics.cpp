/*
 * Builds the SQL text and reads the values that brokerage recalculation works with, keeping
 * decimals exact on the way. The SQL builders return fragments only; whoever joins them must add
 * the binds in the order in which the placeholders stand. distinctRows collects the different
 * value combinations of some columns, and matchRowSql with bindMatchRow leads from one combination
 * back to its rows. RecalcScope writes named placeholders, which bindNamed turns into positional
 * ones.
 */
#include "brokerage/BrokerageBasics.h"

#include "common/DataLocks.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/DbError.h"
#include "db/Dialect.h"

#include <QRegularExpression>

namespace kovra::brokerage {

// NULL and blank text give no value, which keeps them apart from a real 0; exactDecimal drops that
// difference and returns 0 for both.
std::optional<Decimal> exactNumber(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    if (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray)
        return Decimal::fromVariant(v);
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return std::nullopt;
    if (auto d = Decimal::parse(s))
        return d;
    // Handles exponent text that Decimal::parse did not take: "1.5E-3" gives mantissa 1.5 and
    // exponent -3, the loop builds a scale of 1000 and the result is 0.0015. Exponents of 400 and
    // beyond go to the general conversion at the end.
    static const QRegularExpression exp(QStringLiteral(R"(^([-+]?\d*\.?\d*)[eE]([-+]?\d+)$)"));
    const auto m = exp.match(s);
    if (m.hasMatch()) {
        auto mantissa = Decimal::parse(m.captured(1));
        bool ok = false;
        const int e = m.captured(2).toInt(&ok);
        if (mantissa && ok && qAbs(e) < 400) {
            Decimal scale(1);
            for (int i = 0; i < qAbs(e); ++i)
                scale *= Decimal(10);
            return e < 0 ? *mantissa / scale : *mantissa * scale;
        }
    }
    return Decimal::fromVariant(v);
}

Decimal exactDecimal(const QVariant &v) { return exactNumber(v).value_or(Decimal()); }

// Fetches the number as text, so that exactNumber can parse its digits instead of receiving a
// binary double.
QString exactSql(const QString &column) { return QStringLiteral("CAST(%1 AS TEXT)").arg(column); }

// A missing or zero multiplier counts as 1; used as 0 it would wipe out whatever it is multiplied
// with.
Decimal effectiveMultiplier(const std::optional<Decimal> &multiplier)
{
    return multiplier && !multiplier->isZero() ? *multiplier : Decimal(1);
}

ClientBrokerage readClientBrokerage(db::Database &db, const QString &client, const QString &exchange)
{
    ClientBrokerage s;
    auto q = db.query(QStringLiteral("SELECT BROKERAGEMETHOD, BROKUPTODECIMAL FROM {CUPARTYMST_FIXES} "
                                     "WHERE PARTY_CD = ? AND EXCHANGE = ?"),
                      {client, exchange});
    if (!q.next())
        return s;
    s.found = true;
    s.method = q.text(0);
    bool ok = false;
    // Blank text, text that is no whole number and values outside 0 to kRatePlaces leave the
    // default of ClientBrokerage in place.
    const int d = q.text(1).trimmed().toInt(&ok);
    if (ok && d >= 0 && d <= kRatePlaces)
        s.decimals = d;
    return s;
}

// A table name can't be bound as a parameter and is joined into the statement, so anything but a
// plain identifier of at most 63 characters throws. "trades" becomes "{TRADES}".
QString tradeTableSql(const QString &table)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!ident.match(table).hasMatch())
        throw db::DbError(db::DbError::Kind::BadInput, QStringLiteral("Not a table name: \"%1\"").arg(table));
    return QLatin1Char('{') + table.toUpper() + QLatin1Char('}');
}

// Two places give "100.0" and a negative count gives "1.0". The ".0" keeps the division in
// roundSql from being done in whole numbers.
QString powerOfTenSql(int places)
{
    return QStringLiteral("1") + QString(qMax(0, places), QLatin1Char('0')) + QStringLiteral(".0");
}

QString roundSql(const QString &expr, int places)
{
    const QString scale = powerOfTenSql(places);
    return QStringLiteral("(round((%1) * %2, 0) / %2)").arg(expr, scale);
}

// A value that already fits is returned untouched, without going through multiply and divide: at 2
// places 12.34 scales to 1234 and stays, 12.346 scales to 1234.6 and becomes 12.35. The expression
// is repeated in the text, so a placeholder inside it would need a bind for each copy.
QString roundColumnsSql(const QString &expr, int places)
{
    const QString scale = powerOfTenSql(places);
    return QStringLiteral("(CASE WHEN (%1) * %2 = CAST((%1) * %2 AS BIGINT) THEN (%1) ELSE %3 END)")
        .arg(expr, scale, roundSql(expr, places));
}

// Here the scale is itself SQL, such as a column, so each row can have its own number of places.
// It must not be 0.
QString roundByScaleSql(const QString &expr, const QString &scale)
{
    return QStringLiteral("(round((%1) * %2, 0) / %2)").arg(expr, scale);
}

// Plain equality is never true for NULL, hence the second half. Each use takes two binds, the
// value and a 0 or 1 flag, which bindSameValue adds together.
QString sameValueSql(const QString &column) { return QStringLiteral("(%1 = ? OR (%1 IS NULL AND ? = 1))").arg(column); }

void bindSameValue(QVariantList &binds, const QVariant &value)
{
    const bool null = value.isNull() || !value.isValid()
        || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
    binds << (null ? QVariant() : value) << (null ? 1 : 0);
}

DistinctRows distinctRows(db::Database &db, const QString &tableSql, const QString &where, const QVariantList &binds,
                          const QStringList &columns)
{
    DistinctRows out;
    out.columns = columns;
    QStringList select;
    // Each column is selected twice, as stored and as text. For columns A and B the result is A,
    // text of A, B, text of B, so the second column is read from positions 2 and 3.
    for (const auto &c : columns)
        select << c << exactSql(c);
    auto q = db.query(QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + tableSql
                          + QStringLiteral(" WHERE ") + where + QStringLiteral(" GROUP BY ") + columns.join(QStringLiteral(", ")),
                      binds);
    while (q.next()) {
        QVariantList raw, exact;
        for (int i = 0; i < columns.size(); ++i) {
            raw << q.value(2 * i);
            exact << q.value(2 * i + 1);
        }
        out.raw << raw;
        out.exact << exact;
    }
    return out;
}

// Starts with " AND ", so it can only follow an existing condition. The columns must be in the
// order of the raw row given to bindMatchRow.
QString matchRowSql(const QStringList &columns)
{
    QString out;
    for (const auto &c : columns)
        out += QStringLiteral(" AND ") + sameValueSql(c);
    return out;
}

void bindMatchRow(QVariantList &binds, const QVariantList &raw)
{
    for (const auto &v : raw)
        bindSameValue(binds, v);
}

QString RecalcScope::whereSql(const QString &a) const
{
    // COALESCE of the date with itself changes no value, but it makes an expression of the column,
    // which keeps a plain index on TRADE_DATE from being used.
    const QString day = throughTable ? QStringLiteral("COALESCE(%1.TRADE_DATE, %1.TRADE_DATE)").arg(a) : a + QStringLiteral(".TRADE_DATE");
    QString w = QStringLiteral("%1.EXCHANGE = :SX AND %2 >= :SF AND %2 <= :ST AND %1.POSTINGFLAG IS NULL AND %1.").arg(a, day)
        + kNormalTradeSql;
    if (!client.isEmpty())
        w += QStringLiteral(" AND %1.CLIENTCODE = :SC").arg(a);
    if (!symbol.isEmpty())
        w += QStringLiteral(" AND %1.SYMBOL = :SS").arg(a);
    return w;
}

QHash<QString, QVariant> RecalcScope::values() const
{
    // Client and symbol are listed even when empty and absent from the condition; bindNamed looks
    // up only the names it meets in the text.
    return {{QStringLiteral("SX"), exchange}, {QStringLiteral("SF"), from}, {QStringLiteral("ST"), to},
            {QStringLiteral("SC"), client}, {QStringLiteral("SS"), symbol}};
}

QString bindNamed(db::Database &db, const QString &sql, const QHash<QString, QVariant> &values, QVariantList &binds)
{
    QString out;
    out.reserve(sql.size());
    bool quoted = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // A colon inside a quoted literal is copied as it is. A doubled quote flips the flag twice
        // and so leaves it unchanged.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // Names start with a capital or an underscore, so a cast such as "::text" passes through,
        // while "::TEXT" would be taken for a name.
        if (quoted || c != QLatin1Char(':') || i + 1 >= sql.size() || !(sql[i + 1].isUpper() || sql[i + 1] == QLatin1Char('_'))) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        while (j < sql.size() && (sql[j].isUpper() || sql[j].isDigit() || sql[j] == QLatin1Char('_')))
            ++j;
        const QString name = sql.mid(i + 1, j - i - 1);
        if (!values.contains(name))
            throw db::DbError(db::DbError::Kind::BadInput, QStringLiteral("No value for :%1").arg(name));
        const QVariant v = values.value(name);
        // A name used twice is bound twice, once for each question mark. Decimals get the
        // placeholder of the dialect.
        out += v.metaType() == QMetaType::fromType<Decimal>() ? db.dialect().numericParam() : QStringLiteral("?");
        binds << v;
        i = j - 1;
    }
    return out;
}

void refuseRecalcRange(const QString &exchange, const QDate &from, const QDate &to)
{
    if (exchange.isEmpty())
        throw Refusal(QStringLiteral("Select the Exchange"), QStringLiteral("Combo1"));
    if (!from.isValid())
        throw Refusal(QStringLiteral("Invalid Date!"), QStringLiteral("Text1"));
    if (!to.isValid())
        throw Refusal(QStringLiteral("Invalid Date!"), QStringLiteral("Text2"));
    if (to < from)
        throw Refusal(QStringLiteral("The To date is before the From date"), QStringLiteral("Text2"));
}

// Expects a range that refuseRecalcRange has passed, so that `from` is a valid date. An exchange
// without parameters is refused before its lock is looked up.
void refuseUnsetOrLockedDay(db::Database &db, const QString &exchange, const QDate &from, const QString &user)
{
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}))
        throw Refusal(QStringLiteral("Parameters of the exchange %1 are not defined").arg(exchange), QStringLiteral("Combo1"));
    if (IsTradeLocked(db, from, user, exchange))
        throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
}

} // namespace kovra::brokerage
