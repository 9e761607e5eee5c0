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

// What one read of a day's trades of an exchange tells the checks before
// its bills: a flag left clear means that the check's own statement would find
// nothing, so that it need not be run; a set flag means it may (it is run to
// answer). `expiryTrades` is exact: some trade of the day is at its expiry.
struct DayScreen {
    bool clientStates = false;      // a client without its GST state code
    bool clientBranches = false;    // a client without its branch code
    bool branchMaster = false;      // a client's branch missing from the branch master
    bool exchangeSettings = false;  // a client without its settings for the exchange
    bool futuresClients = false;    // a client of futures trades without its client row or settings
    bool brokerage = false;         // trades without their brokerage calculated (the clearing member's aside)
    bool expiryTrades = false;
    bool blankClients = true;       // trades without a client code
};
DayScreen ScreenDay(db::Database &db, const QString &exchange, const QDate &tradeDate, const QString &clearingMember);

// The checks of the masters before a GST-era day is billed, in their order;
// the first that finds anything answers. None when all pass. With a screen of
// the day, the checks it clears are not run.
std::optional<MasterCheckFailure> Validate(db::Database &db, const QString &exchange, const QDate &tradeDate,
                                           const QString &client, const DayScreen *screen = nullptr);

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
