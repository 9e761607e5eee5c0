#pragma once

#include "common/BranchScope.h"
#include "common/SqlText.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace kovra {
struct Session;
}
namespace kovra::db {
class Database;
}
namespace kovra::report {
struct ReportTable;
}

namespace kovra::positions {

using kovra::Sql;

// The signed-in user's reach over the clients: "BRANCH" keeps the clients of
// the user's branch, "SUBBRANCH" those of the user's group; anything else all.
struct UserScope : BranchScope {
    static UserScope of(const Session &session);
    // " AND <client>.BRANCHIND = ?" or " AND <client>.GROUPCLIENT = ?", or nothing.
    Sql condition(const QString &clientAlias) const;
};

// A client a mailing goes to, and its address.
struct MailRecipient {
    QString code, email;
};

// The filters a mailing's recipients share, over trades `t` of clients `p`:
// the expiry (when valid), branch and contract (when given), the days (open
// on `from` when `asOn`, else traded from `from` to `to`) and, unless
// `includeBfCf`, no brought- or carried-forward rows.
struct RecipientTrades {
    QDate expiry;
    QString branch, contract;
    bool asOn = false;
    QDate from, to;
    bool includeBfCf = false;
};
Sql recipientTradeFilter(const QString &dateParam, const RecipientTrades &f);

// The recipients `s` selects (client code, address), kept to the user's
// reach over the clients `p` and ordered by code and address.
QList<MailRecipient> readRecipients(db::Database &db, Sql s, const UserScope &scope);

// " AND" the trade of `t` was executed on the exchange: its EXCH_NEW, else its
// EXCHANGE. Written as two plain tests so that a planner can count the rows.
Sql executedOn(const QString &exchange);

// "Double Closing Rates Found for this date " with the first contract priced
// twice on the date (every exchange when `exchange` is "All"); none when there is none.
std::optional<QString> duplicatePrice(db::Database &db, const QDate &date, const QString &exchange);
// "Double Contract Found" with the first contract listed twice among those
// expiring on or after the date; none when there is none.
std::optional<QString> duplicateContract(db::Database &db, const QDate &date);

// The first characters of a prefix comparison: SUBSTR(expr, 1, n) = ? with
// n the prefix's length (a number of the program's, never typed text).
Sql startsWith(const QString &expr, const QString &prefix);

// A date as the file names write it: ddmmyyyy.
QString fileDate(const QDate &date);

// Writes a client document at `path` through `write` (the report writers put
// a document in place whole, owner-only: core/DocumentFile), making its
// folder first when it is missing.
void writeComplete(const QString &path, const std::function<void(const QString &)> &write);

// A code, exchange or date text used as a part of a file's path, checked by
// the documents' one rule (core/DocumentFile): refused with the code named.
void checkPathPart(const QString &part, const QString &what);

// The rows of a statement as a report reads them: the named number columns
// as Decimal (to six places, as the embedded engine hands its numbers back,
// so that both engines read alike), the named date columns as dates, and,
// when `heading` is given, a last column CLIENT with the heading it makes of a row.
using RowHeading = std::function<QString(const QStringList &fields, const QVariantList &row)>;
report::ReportTable readPositionTable(db::Database &db, const QString &sql, const QVariantList &binds,
                                      const QStringList &numbers, const QStringList &dates, const RowHeading &heading = {});

// As readPositionTable, for a statement whose other columns are all text,
// read as a long read: values taken typed from the engine, and a value that
// repeats the one above it in its column (a client's code and name, a
// contract, a constant) shared rather than built again.
report::ReportTable readTextPositionTable(db::Database &db, const QString &sql, const QVariantList &binds,
                                          const QStringList &numbers, const QStringList &dates, const RowHeading &heading = {});

// The columns the position layouts share: the multiplier, the quantities
// and values bought, sold and net, and the futures exposure, summed.
QList<report::ReportColumn> tradedColumns();
// A contract's net position over a range of days: contract and strike, the
// traded columns, the options' exposure, the rates and the MTM.
QList<report::ReportColumn> contractRangeColumns();

// The client groups' ids (ACGROUP), in order.
QStringList clientGroupIds(db::Database &db);

// "a, b" -> {"a", "b"}: the trimmed, non-empty parts of a comma-separated list.
QStringList commaList(const QString &text);

} // namespace kovra::positions
