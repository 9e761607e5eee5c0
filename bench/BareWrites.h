// The bare writes of a full import: each leg the reader loaded copied into
// the trade table with its contra row, the least every import must write
// once its legs are in.
#pragma once

#include "db/Database.h"
#include "schema/Schema.h"
#include "schema/TradeTables.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <cstdio>
#include <utility>

namespace kovra::bench {

// Column values of the trade rows a leg makes: the client row's and the contra
// row's expression for a trade column.
using RowValues = QHash<QString, std::pair<QString, QString>>;

// Every trade column as a leg's client row and its contra row take it, each
// list joined: the leg's own column (of `legs`, the legs' alias in the
// statement, where named), but for the contra row's changes (its serial past
// the client rows', the quantities negated, the broker's code, the other
// side) and those `changed` makes.
inline std::pair<QString, QString> tradeRowValues(const QString &legs = QString(), const RowValues &changed = {})
{
    const QString p = legs.isEmpty() ? QString() : legs + QLatin1Char('.');
    RowValues values = {
        {QStringLiteral("TRN_SLNO"), {p + QStringLiteral("IMP_ID"), p + QStringLiteral("IMP_ID + 100000000")}},
        {QStringLiteral("TRN_QTY"), {p + QStringLiteral("TRN_QTY"), QStringLiteral("-") + p + QStringLiteral("TRN_QTY")}},
        {QStringLiteral("UNIT"), {p + QStringLiteral("UNIT"), QStringLiteral("-") + p + QStringLiteral("UNIT")}},
        {QStringLiteral("CLIENTCODE"), {p + QStringLiteral("CLIENTCODE"), QStringLiteral("'BRK01'")}},
        {QStringLiteral("BUYSELLIND"),
         {p + QStringLiteral("BUYSELLIND"), QStringLiteral("CASE %1BUYSELLIND WHEN '1' THEN '2' WHEN '2' THEN '1' END").arg(p)}},
    };
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        values.insert(it.key(), it.value());
    QStringList own, contra;
    for (const db::Column &c : schema::tradeColumns()) {
        const auto [client, mirror] = values.value(c.name, {p + c.name, p + c.name});
        own << client;
        contra << mirror;
    }
    return {own.join(QStringLiteral(", ")), contra.join(QStringLiteral(", "))};
}

inline QString tradeColumnList()
{
    QStringList names;
    for (const db::Column &c : schema::tradeColumns())
        names << c.name;
    return names.join(QStringLiteral(", "));
}

// The bare writes that every full import must make once its reader has
// loaded the legs (already marked as transferred): each waiting leg copied
// into the trade table as it stands, its contra row beside it, committed.
// Plain in-engine copies: nothing is priced or numbered. With `masters`,
// each row takes the values the masters give it as it is copied (its
// client's state from the client master, its branch's from the branch
// master), by the joins an in-engine copy needs for them; without, no
// master is read. Run on a company whose legs were loaded but not
// transferred; the rows are taken out again after.
inline double bareWrites(db::Database &db, const QDate &day, bool masters = false, bool priced = false)
{
    RowValues changed;
    QString ownJoins, contraJoins;
    if (masters) {
        changed.insert(QStringLiteral("CLIENT_STATECD"), {QStringLiteral("P.GSTSTATECODE"), QStringLiteral("W.CLIENT_STATECD")});
        changed.insert(QStringLiteral("DEALING_STATECD"), {QStringLiteral("SB.STCODE"), QStringLiteral("SB.STCODE")});
        const QString branch = QStringLiteral(" LEFT JOIN {BRANCHMST} SB ON SB.CODE = W.BRCODE");
        ownJoins = QStringLiteral(" LEFT JOIN {CUPARTYMST} P ON P.PAR_CODE = W.CLIENTCODE") + branch;
        contraJoins = branch;
    }
    if (priced) {
        // each client row takes its outcome from the pricing work table, as it is copied
        ownJoins += QStringLiteral(" LEFT JOIN {IMPORTPRICING} K ON K.IMP_EXCHANGE = 'NSE' AND K.IMP_DATE = W.IMP_DATE AND K.ROW_ID = W.IMP_ID");
        changed.insert(QStringLiteral("TRN_BROK"), {QStringLiteral("COALESCE(K.TRN_BROK, W.TRN_BROK)"), QStringLiteral("W.TRN_BROK")});
        changed.insert(QStringLiteral("NETPRICE"), {QStringLiteral("COALESCE(K.NETPRICE, W.NETPRICE)"), QStringLiteral("W.NETPRICE")});
        changed.insert(QStringLiteral("BROKROUND"), {QStringLiteral("COALESCE(K.BROKROUND, W.BROKROUND)"), QStringLiteral("W.BROKROUND")});
        changed.insert(QStringLiteral("BROKTYPE"), {QStringLiteral("K.BROKTYPE"), QStringLiteral("W.BROKTYPE")});
        changed.insert(QStringLiteral("BROKRECAL"), {QStringLiteral("K.BROKRECAL"), QStringLiteral("W.BROKRECAL")});
    }
    const auto [own, contra] = tradeRowValues(QStringLiteral("W"), changed);
    const QString columns = tradeColumnList();
    const QString waiting = QStringLiteral(" WHERE W.IMP_EXCHANGE = 'NSE' AND W.IMP_DATE = ?");
    QElapsedTimer t;
    t.start();
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (%1) SELECT %2 FROM {IMPORTLEGS} W").arg(columns, own) + ownJoins + waiting,
            {day});
    const double ownRows = t.elapsed() / 1000.0;
    db.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (%1) SELECT %2 FROM {IMPORTLEGS} W").arg(columns, contra) + contraJoins + waiting,
            {day});
    const double contraRows = t.elapsed() / 1000.0 - ownRows;
    tx.commit();
    const double all = t.elapsed() / 1000.0;
    std::printf("bare writes%s%s: client rows %.3f s, contra rows %.3f s, commit %.3f s\n",
                masters ? " taking the masters' values" : "", priced ? " and the pricing's outcomes" : "", ownRows, contraRows,
                all - ownRows - contraRows);
    return all;
}

} // namespace kovra::bench
