#pragma once

#include "brokerage/BrokerageRecal.h"
#include "core/Decimal.h"

#include <QDate>
#include <QString>
#include <QVariantList>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::brokerage {

using brokerage::CheckList;

// The brokerage of the trades of clients on a brokerage scheme, for one
// exchange and range of trade dates, and the call-and-trade charge of orders
// placed through a charged terminal (CTCL id).
//
//   "LOT": each trade pays |quantity| / market lot x the rate's FIXAMT.
//   "OB":  each order pays once, on its first trade: the fixed amount, the
//          rate-based amount (FIXPER for futures, FIXPEROPT otherwise, times
//          the order's market units for "Unit", else its turnover / 100,
//          rounded to the paisa), or the lower or higher of the two (CATG).
// A client's own rate row is used before the common row ("ZZZZZZ"). When a
// client is on both schemes on a day, "OB" stands.
//
// The whole run is one transaction, and every check comes before it: an
// empty exchange, a backwards range, a locked date, a traded contract that
// the contract master lacks or holds without a market lot. Trades already
// billed are never changed: they are listed. The trades are read and priced
// before the transaction; it then writes them all from a work table of the
// session in one joined UPDATE (and the charges in another). A run starts from each trade's
// brokerage without the charge an earlier run added (kept in CTCL_CHARGE),
// so running it twice gives the same brokerage. No trigger is involved: the
// schema has none on the trade's brokerage.
struct SchemeRequest {
    QString exchange;
    QDate from, to;
    QString client; // "Selective Client": empty for all
    QString user;   // the login user, for the data lock
};

struct SchemeResult {
    qint64 lotTrades = 0;      // trades priced per market lot
    qint64 orders = 0;         // orders priced order-wise
    qint64 orderTrades = 0;    // their trades
    qint64 chargedOrders = 0;  // orders (and terminals) given the call-and-trade charge
    bool chargesBooked = false; // the exchange books the charges to its control account instead
    CheckList billed;          // trades already billed, left as they were
    CheckList noRate;          // scheme client days without a rate row: their trades are left uncomputed
    QString summary() const;
};

// The brokerage of one order under "OB" from its figures, as the run
// computes it: none when no value is left to store.
struct OrderFigures {
    Decimal turnover;      // T: sum of |qty| x (price + strike) x multiplier
    Decimal units;         // U: |sum of qty / market lot|
    std::optional<Decimal> fixedAmount; // FIXAMT
    std::optional<Decimal> rate;        // FIXPER or FIXPEROPT
    QString calcType;      // "Unit" or "Value"
    QString category;      // "Lower" or "Higher"
};
Decimal orderBrokerage(const OrderFigures &f);

SchemeResult SchemeBrokerageRun(db::Database &db, const SchemeRequest &r);

// The check after a run: every client whose counting trades of the exchange
// and range still carry no computed brokerage. The query is the program's
// own; the values it is given are bound.
class BrokerageCheck {
public:
    BrokerageCheck(QString exchange, QDate from, QDate to);
    CheckList rows(db::Database &db) const;

private:
    QString m_exchange;
    QDate m_from, m_to;
};

} // namespace kovra::brokerage
