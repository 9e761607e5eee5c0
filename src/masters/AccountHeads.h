#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// The firm's own ledger accounts, kept beside the clients in the account
// master under the same code. A head's opening balance per exchange is held
// twice, as OPBAL of its exchange row and as its "Op.Balance" ledger row; a
// save writes both in one transaction so that they never differ.
struct AccountHead {
    QString code;
    QString name;
    QString groupCode;   // the main group's description
    QString groupLevel1; // the sub group's description
    QString groupLevel2;
    QString groupLevel3;
    QString branch;
    QString subBranch;
    QString remarks;
    QString gstRegNo;
    bool commonBank = false;
};

struct LoadedHead {
    std::optional<AccountHead> head; // none: a new code
    Decimal opBal;                   // signed: debit negative; 0 without an exchange row
};
LoadedHead loadHead(db::Database &db, const QString &code, const QString &exchange);

// The distinct non-empty values of GROUPLEVEL2 or GROUPLEVEL3 (level 2 or 3), by value.
QStringList groupLevels(db::Database &db, int level);

// Whether the user (in any case) may change the opening balances of the
// accounts of the main group.
bool CanEditOpBalance(db::Database &db, const QString &groupDes, const QString &userId);

// The amount typed in an opening-balance box: digits with optional grouping
// commas and places ("1,500.25"); empty is 0. Anything else is refused,
// naming the box `field`. Signed as stored: a debit balance negative.
Decimal openingAmount(const QString &typed, bool debit, const QString &field);

enum class HeadSaved { Inserted, Updated };
// Saves the head and its opening balance on `exchange`: a new head gets an
// exchange row for every exchange of `exchanges`. Changing the balance
// (from what is stored for that exchange) needs the user's right for the
// head's main group. A client's code is refused: clients are kept by the
// client master. One transaction.
HeadSaved saveHead(db::Database &db, const AccountHead &head, const QString &exchange, const QStringList &exchanges,
                   const Decimal &signedAmount, const QString &userId, const QDate &finYrFrom);

// Whether the head has an opening ledger row with an amount (the delete asks first).
bool openingBalanceExists(db::Database &db, const QString &code);
// Deletes the head, its exchange rows and its opening ledger rows in one
// transaction; refused for an unknown code, a client, or a head with
// postings other than its opening rows. Returns the rows deleted.
int deleteHead(db::Database &db, const QString &code);

} // namespace kovra::masters

namespace kovra::masters {
// The account heads (every account outside the clients' group) whose
// description begins with `prefix`, by description: code, description, group.
QList<QStringList> otherAccounts(db::Database &db, const QString &prefix);
} // namespace kovra::masters
