#pragma once

#include "core/Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::trades {

// Which table an edit screen works on: the trade table, its custodian twin,
// or the day's imported legs still waiting for the transfer.
enum class TradeTable { Trades, Custodial, DayLegs };

// The rows an edit screen shows and writes: one table, one exchange, one date.
struct TradeScope {
    TradeTable table = TradeTable::Trades;
    QString exchange;
    QDate date;

    bool afterTransfer() const { return table != TradeTable::DayLegs; }
    bool operator==(const TradeScope &o) const { return table == o.table && exchange == o.exchange && date == o.date; }
    bool operator!=(const TradeScope &o) const { return !(*this == o); }
};

// The table's name in SQL ({CUTRNMAST}), and the column that tells its rows
// apart: the trade serial, or the leg's own id in the day's legs.
QString tableOf(TradeTable t);
QString keyOf(TradeTable t);
// The rows of the scope in a statement on alias `a`, with the two values of
// scopeBinds() bound in order.
QString scopeCondition(TradeTable t, const QString &a);
QVariantList scopeBinds(const TradeScope &s);

// The grid's columns, from 1; the screen before the transfer has the first 17.
enum TradeCol : int {
    ColClient = 1, ColName, ColContract, ColOptionType, ColStrike, ColQty, ColTradeType, ColFlag, ColPrice,
    ColBrok, ColNetPrice, ColTradeNo, ColTradeTime, ColOrderNo, ColOrderTime, ColRowId, ColMultiplier,
    ColBranch, ColRm, ColState, ColDealingState,
};
constexpr int kColumnsAfter = 21;
constexpr int kColumnsBefore = 17;
QStringList gridHeadings(bool afterTransfer);
// The operator's name of a column ("Qty"), for messages.
QString columnCaption(int col);

// One line of the grid: its cells by column number (index 0 unused), as the
// grid shows them. A loaded line carries its row's key in the "Row Id" cell.
struct TradeLine {
    QStringList cells = QStringList(kColumnsAfter + 1);

    QString cell(int col) const { return cells.value(col); }
    void set(int col, const QString &text) { cells[col] = text; }
    qint64 key() const { return cells.value(ColRowId).toLongLong(); }
    bool isNew() const { return cells.value(ColRowId).isEmpty(); }
};

// Whether a loaded line differs from its row as loaded, in any cell the
// save writes (the client's name is shown, not saved).
bool lineChanged(const TradeLine &now, const TradeLine &loaded, bool afterTransfer);

// What the "Search" box looks in.
enum class SearchField { None, TradeNo, Qty, TradePrice, OrderNo, UserId, OrgClientId, StrikePrice, Remarks };
SearchField searchFieldOf(const QString &item);
QStringList searchItems(bool afterTransfer);
QStringList orderByItems();

enum class Side { All, Buy, Sale };

// Everything the filters above the grid say.
struct TradeFilter {
    TradeScope scope;
    QString contract;
    QString ctclId;          // after transfer
    QString instrumentType;  // "Index"
    QString client;
    bool nullClients = false; // "Show Null Client Codes"
    bool cmAccounts = false;  // "Show CM A/c Transactions"
    Side side = Side::All;
    QString userId;
    QString tradePrice;
    bool priceAtLeast = false;
    SearchField search = SearchField::None;
    QString searchValue;
    QString optionType;      // after transfer: "", "CE", "PE"
    QString expiryDate;      // after transfer: "dd-mm-yyyy"
    QString expiryMonth;     // after transfer: "DEC"
    QString orderBy = QStringLiteral("Symbol-Time");
    bool tmExclusion = false; // the company's TradeEditTmExclusion setting
};

// The lines of the trades the filters select, in the chosen order (their
// key breaks every tie). Refuses a filter it cannot read (a date, a number
// searched for) before reading anything.
QList<TradeLine> loadTrades(db::Database &db, const TradeFilter &f);

// A line of a row as the grid shows it (also how a row is read again to see
// whether another operator changed it): the row read by the columns of
// lineColumns(), the client master joined as P.
QString lineColumns(TradeTable t, const QString &alias);
// How many columns lineColumns() selects: what a query adds comes after them.
int lineColumnCount();
TradeLine lineOfRow(const db::Query &q, bool afterTransfer);

// "Trades Posted for this Date! Posting to be cancelled for Editing!"
QString postedMessage();
// Whether the scope's table holds posted rows of its date and exchange.
bool scopePosted(db::Database &db, const TradeScope &scope);
// The same for the rows of some clients only: a read of their trades of the
// day, not of the whole day's.
bool clientsPosted(db::Database &db, const TradeScope &scope, const QStringList &clients);

// The instrument types of the exchange, in the master's order.
QStringList instrumentTypes(db::Database &db, const QString &exchange);
// The exchange's clearing member code (COMCMID); empty without one.
QString clearingMember(db::Database &db, const QString &exchange);

// The client's name, or empty.
QString clientName(db::Database &db, const QString &code);

// What the screen fills for a client found on leaving a client cell; none
// when the code is not a client.
struct ClientCells {
    QString name, branch, rm, state, dealingState;
};
std::optional<ClientCells> clientCells(db::Database &db, const QString &code);

// The terminal details of a loaded line's row (user id, client id as
// imported, CTCL id); nulls stay empty.
struct TradeDetails {
    std::optional<QString> userId, orgClientId, ctclId;
};
TradeDetails tradeDetails(db::Database &db, const TradeScope &scope, qint64 key);

// The buy total and the sale total of the grid's quantities (whole
// contracts, the sale total negative) as the boxes show them.
QPair<QString, QString> quantityTotals(const QList<TradeLine> &lines);

// The symbol and expiry of a contract name: the instrument type in its first
// six characters, the expiry in its last nine ("26DEC2014"). None when the
// name is too short or its date part is no date.
struct ContractParts {
    QString instrumentType, symbol;
    QDate expiry;
};
std::optional<ContractParts> contractParts(const QString &name);

} // namespace kovra::trades
