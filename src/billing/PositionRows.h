#pragma once

#include "charges/BillCalc.h"

namespace kovra::db {
class Database;
}

namespace kovra::billing {

// A position row the billing run writes into the trade table.
struct PositionRow {
    QString client, instrument, symbol, securityName, status, buySell, dealingState, clientState;
    QString optionType = QStringLiteral("FX");
    QDate expiry, valueDate;
    Decimal qty, price, multiplier, brokerage, strike;
    // None for a contract the contract master lacks, or to be completed later from the contract's lot.
    std::optional<Decimal> units;
    std::optional<Decimal> refPrice;
    QString exchange;
};

} // namespace kovra::billing

Q_DECLARE_TYPEINFO(kovra::billing::PositionRow, Q_RELOCATABLE_TYPE);

namespace kovra::billing {

// The contract name of the masters: instrument type, symbol and the expiry as
// ddMONyyyy in capitals, run together (FUTCURUSDINR27DEC2019).
QString ContractName(const QString &instrument, const QString &symbol, const QDate &expiry);

// Writes the rows into CUTRNMAST in one bulk load, each with its own serial
// from the common sequence.
void InsertPositionRows(db::Database &db, const QDate &tradeDate, const QList<PositionRow> &rows);

// The day's rates of the cross-currency symbols (RBIREFRATE), by symbol.
QHash<QString, Decimal> ReferenceRates(db::Database &db, const QDate &date, const QStringList &symbols);

// Lot sizes of the exchange's contracts by contract name (CUCONTRACTS).
QHash<QString, Decimal> LotSizes(db::Database &db, const QString &exchange);

// Brought-forward rows of the daily MTM bill: one for each carried-forward
// row of the previous day, the position reopened at the previous closing
// price, whatever the contract's expiry (one that expired unbilled is
// reopened and carried on until it is billed).
QList<PositionRow> BroughtForwardRows(db::Database &db, const QDate &tradeDate, const QDate &previousDay,
                                      const QString &exchange, const QString &client,
                                      const CompanySettings &company);

// Carried-forward rows: each open position of a futures contract that does
// not expire on the trade date closed at the day's closing price (from the
// day's groups).
// Throws a refusal naming the contracts without a closing price.
QList<PositionRow> CarriedForwardRows(db::Database &db, const QDate &tradeDate, const QString &exchange,
                                      const QMap<QString, charges::ClientGroups> &groups,
                                      const CompanySettings &company);

// Closing rows of the futures expiring on the trade date at the symbol's
// closing price.
QList<PositionRow> ClosingRows(db::Database &db, const QDate &tradeDate, const QString &exchange, const QString &client,
                               const CompanySettings &company);

// The lot size of a row's contract (an SQL expression over the CUTRNMAST row
// `row`): the contract's market lot, `withoutLot` when the contract row gives
// none (1000 for the lot counts, 1 for the lot brokerage). Rows whose
// contract is not in the contract master are left alone by the callers.
QString LotOfRowSql(const QString &row, int withoutLot = 1000);

// Fills the lot count of the day's rows where it is missing.
void CompleteDayUnits(db::Database &db, const QDate &tradeDate, const QString &exchange);
// Fills the reference rate of the day's cross-currency rows where it is missing.
void CompleteDayRates(db::Database &db, const QDate &tradeDate, const QString &exchange,
                      const CompanySettings &company);
// Brings the day's groups and rows up to date: rates first (which change the
// money, so the groups are read again), then the missing lot counts (in the
// rows, and in the groups by the same rule). The rows are the whole day's,
// every client's and every kind's: `groups` holds the rows of `billType`
// (one client's on a selective run), and the day's rows are filled whatever
// those lack. `beside` is what the load read of the day's other rows; where
// it could not tell, they are looked up.
void CompleteDay(db::Database &db, const QDate &tradeDate, const QString &exchange, const CompanySettings &company,
                 const QString &billType, const std::function<QMap<QString, charges::ClientGroups>()> &load,
                 QMap<QString, charges::ClientGroups> &groups, const charges::RowsBesideGroups &beside, bool selective = false);

// The lot brokerage of one client's generated rows of the day (closing rows
// of the futures, exercise and assignment rows of the options: `statuses`):
// the client's own "LOT" rate of the scheme brokerage master, else the common
// one, per lot.
void LotBrokerage(db::Database &db, const QString &client, const QDate &tradeDate, const QString &exchange,
                  const QStringList &statuses = {QStringLiteral("CL")});
// The clients whose lot scheme is valid on the date and who have priced rows
// of those statuses.
QStringList LotSchemeClients(db::Database &db, const QDate &tradeDate, const QString &exchange,
                             const QStringList &statuses = {QStringLiteral("CL")});

// The groups of generated rows, to add to the day's groups in memory.
charges::TradeGroup GroupOf(const PositionRow &row);

} // namespace kovra::billing
