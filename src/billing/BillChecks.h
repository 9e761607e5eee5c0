#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::billing {

// A failed check of the masters the GST split needs: the message (title
// "Validate") and the offending codes, one per row (a second column where the
// check gives one).
struct MasterCheckFailure {
    QString message;
    QList<QStringList> rows;
};

// The checks of the masters before a GST-era day is billed, in their order;
// the first that finds anything answers. None when all pass.
std::optional<MasterCheckFailure> Validate(db::Database &db, const QString &exchange, const QDate &tradeDate,
                                           const QString &client);

// Clients of the day with a tax or charge switched off (the client taxes
// detail list): code, service tax method, transaction charge, stamp duty,
// TAX1, TAX2 switches, distinct rows.
QList<QStringList> TaxesDetailRows(db::Database &db, const QDate &tradeDate, const QString &exchange, const QString &client,
                                   bool tax1Include, bool tax2Include);

// Trade days, clients, exchanges and kinds ("FUT", "OPT") with trades no bill
// has marked as posted, over every exchange.
QList<QStringList> UnpostedTrades(db::Database &db, const QDate &from, const QDate &to);
// Positions left open by the trades before `asOn` that its brought-forward
// rows do not carry: exchange, client, contract, BF quantity, quantity,
// difference.
QList<QStringList> PositionVsBroughtForward(db::Database &db, const QDate &asOn);

} // namespace kovra::billing
