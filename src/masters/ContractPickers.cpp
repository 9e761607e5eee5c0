/*
 * Runs the queries behind the symbol, instrument, contract and scrip pick lists and the multiplier
 * lookup. The list functions append conditions to an SQL text and push their values onto a bind
 * list side by side. The placeholders are positional, so both must grow in the same order. Prefix
 * matching goes through one shared helper, and nothing is kept between calls.
 */
#include "masters/ContractPickers.h"

#include "core/DateText.h"
#include "db/Database.h"

namespace kovra::masters {

using db::Database;

namespace {

// "column begins with prefix", case-sensitive on both engines (LIKE is not).
QString pickerBeginsWith(const QString &column, int from, const QString &prefix, QVariantList &binds)
{
    // Even without a prefix, rows where the column is NULL are left out.
    if (prefix.isEmpty())
        return QStringLiteral(" AND %1 IS NOT NULL").arg(column);
    binds << prefix;
    // SUBSTR counts from 1. Column CONTNAME, from 7 and prefix "USD" give SUBSTR(CONTNAME, 7, 3) =
    // ?, which FUTCURUSDINR27DEC2012 meets. The column name is pasted into the SQL, so it must
    // come from code; only the prefix is bound.
    return QStringLiteral(" AND SUBSTR(%1, %2, %3) = ?").arg(column).arg(from).arg(prefix.size());
}

} // namespace

QStringList symbolChoices(Database &db, const QString &exchange, const QString &prefix)
{
    QVariantList binds;
    // The always-true condition lets each later one start with AND.
    QString sql = QStringLiteral("SELECT DISTINCT TRIM(SYMBOL) FROM {CUCONTRACTS} WHERE 1 = 1");
    if (!exchange.isEmpty()) {
        sql += QStringLiteral(" AND EXCHANGE = ?");
        binds << exchange;
    }
    sql += pickerBeginsWith(QStringLiteral("SYMBOL"), 1, prefix, binds);
    sql += QStringLiteral(" ORDER BY 1");
    return db.texts(sql, binds);
}

QList<QStringList> instrumentChoices(Database &db, const QString &exchange, const QString &prefix)
{
    QList<QStringList> out;
    if (exchange.isEmpty())
        return out;
    // The exchange is bound first because its placeholder stands before the prefix's.
    QVariantList binds{exchange};
    QString sql = QStringLiteral("SELECT INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, COMULTIPLIER, PRICEUNIT, DELVUNIT, MKTLOT "
                                 "FROM {COCONTRACTS} WHERE EXCHANGE = ?");
    sql += pickerBeginsWith(QStringLiteral("SYMBOL"), 1, prefix, binds);
    sql += QStringLiteral(" ORDER BY SYMBOL, EXPIRYDATE, INSTRUMENT_TYPE, CONTNAME");
    auto q = db.query(sql, binds);
    // A NULL multiplier or market lot becomes an empty cell, so it can be told from a stored zero.
    while (q.next())
        out << QStringList{q.text(0), q.text(1), DateText::format(q.date(2)),
                           q.isNull(3) ? QString() : q.decimal(3).format(u"0.0000"), q.text(4), q.text(5),
                           q.isNull(6) ? QString() : q.decimal(6).toString()};
    return out;
}

QStringList contractChoices(Database &db, const ContractFilter &f, const QString &prefix)
{
    QVariantList binds;
    // A table name cannot be a bound value, so it is chosen from two fixed texts.
    QString sql = QStringLiteral("SELECT DISTINCT CONTNAME FROM %1 WHERE EXCHANGE IS NOT NULL")
                      .arg(f.commodity ? QStringLiteral("{COCONTRACTS}") : QStringLiteral("{CUCONTRACTS}"));
    if (!f.exchange.isEmpty()) {
        sql += QStringLiteral(" AND EXCHANGE = ?");
        binds << f.exchange;
    }
    // The two date filters are independent; when both are valid, a contract must meet both.
    if (f.expiringFrom.isValid()) {
        sql += QStringLiteral(" AND EXPIRYDATE >= ?");
        binds << f.expiringFrom;
    }
    if (f.expiringOn.isValid()) {
        sql += QStringLiteral(" AND EXPIRYDATE = ?");
        binds << f.expiringOn;
    }
    // Position 7 is the first character after a six-character type such as FUTCUR.
    sql += pickerBeginsWith(QStringLiteral("CONTNAME"), 7, prefix, binds);
    sql += QStringLiteral(" ORDER BY CONTNAME");
    return db.texts(sql, binds);
}

std::optional<Decimal> contractMultiplier(Database &db, const QString &exchange, const QString &name)
{
    auto q = db.query(QStringLiteral("SELECT COMULTIPLIER FROM {CUCONTRACTS} WHERE CONTNAME = ? AND EXCHANGE = ?"),
                      {name, exchange});
    if (!q.next())
        return std::nullopt;
    return q.decimal(0);
}

QStringList scripColumns()
{
    return {QStringLiteral("SH_NAME"), QStringLiteral("SH_CODE"), QStringLiteral("SH_SYMBOL"), QStringLiteral("SH_SERIES"),
            QStringLiteral("ISINCODE"), QStringLiteral("SH_NODFROM"), QStringLiteral("SH_NODTO"), QStringLiteral("SH_SETTNO")};
}

QList<QStringList> scripChoices(Database &db, const QString &prefix)
{
    QVariantList binds;
    QString sql = QStringLiteral("SELECT %1 FROM {SHAREMST} WHERE 1 = 1").arg(scripColumns().join(u", "));
    // The helper is skipped for an empty prefix, so scrips with a NULL name stay in the full list.
    if (!prefix.isEmpty())
        sql += pickerBeginsWith(QStringLiteral("SH_NAME"), 1, prefix, binds);
    sql += QStringLiteral(" ORDER BY SH_NAME");
    QList<QStringList> out;
    auto q = db.query(sql, binds);
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.columnCount(); ++i) {
            const QVariant v = q.value(i);
                // Indexes 5 and 6 are SH_NODFROM and SH_NODTO in scripColumns(); reordering that
                // list means changing them here too.
                row << (i == 5 || i == 6 ? DateText::format(q.date(i)) : v.toString());
        }
        out << row;
    }
    return out;
}

} // namespace kovra::masters
