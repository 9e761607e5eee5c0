#pragma once

#include "core/Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kovra::accounts {

// The one way balances are worked out: a balance is credit minus debit (a
// debit balance is negative), an opening balance at a date is that sum over
// the rows before it, and a running balance is the sum over the rows up to
// and including the current one.

// "COALESCE(a.CREDIT, 0) - COALESCE(a.DEBIT, 0)" for a row alias.
QString netOf(const QString &alias);

// Σ(credit − debit) of the ledger rows of `account` dated before `date`.
Decimal openingBalance(db::Database &db, const QString &account, const QDate &date);

// Which clients a balance run reads. An empty box narrows nothing.
struct ClientScope {
    QString clientFrom, clientTo; // a range of codes, both included; an empty "to" means "from" alone
    QString branch;               // clients of the branch (no branch counts as "HO") in "Sundry Debtors/Creditors"
    QString groupClient;          // clients of the group
    bool narrows() const { return !clientFrom.isEmpty() || !branch.isEmpty() || !groupClient.isEmpty(); }
    // A condition on the client code expression `code` (appending its bound
    // values), read from the account master `master` ("{CUPARTYMST}" or a
    // linked one); "1 = 1" when nothing narrows.
    QString condition(const QString &code, QVariantList &binds, const QString &master = QStringLiteral("{CUPARTYMST}")) const;
};

// What a balance run reads: the clients' own ledger (accounts of a "Sundry"
// group whose names begin neither "SM-" nor "DM-"), their daily margin
// accounts unless margins are left out, and unreleased vouchers when asked.
struct BalanceSources {
    ClientScope clients;
    bool excludeMargin = true;
    bool unreleased = false;
    // Clients of the capital-market segment are left out: its link (empty:
    // no one is left out) and the owner of its tables.
    QString capitalLink;
    // The other segments' databases read beside the company's own ledger,
    // by link name.
    QStringList segmentLinks;
    // Ledger lines whose bill number begins so are left out (a cycle's own
    // interest entries); empty: none.
    QString skipBillPrefix;
};

struct BalanceCount {
    qint64 days = 0;     // BALANCEFILE1 rows: client-days with a movement
    qint64 balances = 0; // CRUNBAL rows
};

// Fills the run's rows of BALANCEFILE1 (per client and day the debits and
// credits of every source, one row a day, the days up to `from` too) and CRUNBAL (the balance brought forward to
// `from`, each later day's movement, and the running balance), inside the
// caller's transaction. A client-day of several segments is summed.
BalanceCount buildBalances(db::Database &db, qint64 run, const QDate &from, const BalanceSources &sources);

} // namespace kovra::accounts
