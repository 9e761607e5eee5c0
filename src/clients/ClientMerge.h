#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::clients {

// Moving one client's business (the old code) to another client (the new
// code) within one exchange and a range of dates: trades, ledger lines,
// bills, stock rows, margins, vouchers, contract numbers and what goes with
// them, in one transaction. The old client keeps its master row and can
// still be picked and posted to.

// How a table that holds a client code takes part in a merge.
struct ClientCodeTable {
    enum class Action {
        Move, // the code column of the exchange's rows in the date range is rewritten
        Keep, // left alone (the reason says why)
    };
    QString table;
    QString codeColumn;
    Action action = Action::Keep;
    QString caption;         // the progress caption of a step
    QString dateColumn;      // Move: the date the range applies to
    bool byExchange = true;  // Move: the table has an EXCHANGE column
    QString exchangeColumn = QStringLiteral("EXCHANGE");  // its name, where the table names it otherwise
    // Move with a contract given: "trade" matches SECURITYNAME, "stock" the
    // contract's symbol and expiry; empty: the contract plays no part.
    QString contractMatch;
    // Move: columns that with the code form a unique key; a row whose key the
    // new code already holds stays with the old code.
    QStringList keyColumns;
    QString reason;          // Keep: why
};

// Every table of the catalogue with a client-code column, and its part in a merge, in the order of the steps.
const QList<ClientCodeTable> &clientCodeTables();

struct MergeRequest {
    QString exchange;
    QDate from, to;
    QString oldCode, newCode;
    QString contract; // optional: a contract name of the exchange
    QString userId;   // the login: its data locks apply, and it signs the audit row
};

struct MergeStep {
    QString caption;
    QString table;
    int moved = 0;
    int kept = 0; // rows the new code already held a key of
};

struct MergeResult {
    QList<MergeStep> steps;
    int moved() const;
    // "Client Merging Completed: n rows of OLD moved to NEW" and a line per
    // table that had rows of the old client.
    QString message(const MergeRequest &r) const;
};

// Told the caption of each step before it runs.
using MergeObserver = std::function<void(const QString &caption)>;

// Checks the request (codes given, different and in the client master; the
// range the right way round; the new client set up on the exchange; the contract a contract name of the exchange;
// the range not locked for the user) and throws a Refusal naming the box to
// focus, before anything is written. Returns the contract's symbol and expiry
// (empty without a contract).
struct MergeContract {
    QString name, symbol;
    QDate expiry;
};
MergeContract checkMerge(db::Database &db, const MergeRequest &r);

// Checks, then moves every table in one transaction and writes the audit row
// (CLIENTMERGE_LOG). A database failure leaves both clients as they were.
MergeResult mergeClients(db::Database &db, const MergeRequest &r, const MergeObserver &observer = {});

} // namespace kovra::clients
