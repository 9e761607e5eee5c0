#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::market {

// --- position matching: the trade table's clearing member rows against the file ---

enum class MatchBasis { Mtm, Position };

struct MatchRequest {
    QString exchange;
    QDate date;
    MatchBasis basis = MatchBasis::Mtm;
    QString symbol; // empty: every symbol
    // Empty: our side is the exchange's clearing member rows and the file's
    // every client; a client code narrows both sides to that client.
    QString client;
};

struct MatchRow {
    QString symbol;
    QDate expiry;
    Decimal ours;
    Decimal exchange;
    Decimal diff() const { return ours - exchange; }
};

// One row per symbol and expiry found on either side, by symbol and expiry.
QList<MatchRow> matchPositions(db::Database &db, const MatchRequest &request);

// --- position merger ----------------------------------------------------------

// Checks a typed password (in upper case, as the login compares it) against
// the administrators' passwords, as the login reads them. The program gives
// the login's check (setPasswordVerifier); without one nothing matches.
using PasswordVerifier = std::function<bool(db::Database &db, const QString &typedUpper)>;
void setPasswordVerifier(PasswordVerifier verifier);
PasswordVerifier passwordVerifier();

// The administrator's password (USERFILE row "00"), checked by the verifier.
bool adminPasswordMatches(db::Database &db, const QString &typed, const PasswordVerifier &verifier);
// The user may run the merger: the "Position Matching" item is not locked for
// him and he holds its edit right.
bool mayMergePositions(db::Database &db, const QString &userId);
inline const QString MergerMenuCaption = QStringLiteral("Position Matching");

struct MergeRequest {
    QDate date;         // "Max CF Position Date"
    QString from;       // exchange that gives up its positions
    QString to;         // exchange that receives them
    QString fromContra; // contra client on `from`
    QString toContra;   // the code that replaces it on `to`
    QString userId;
    QString password;   // the administrator's, as typed
};

// A merger checked for its question, with the runs of both exchanges' day
// so far: one since refuses the merger, named.
struct MergePlan {
    MergeRequest request;
    qint64 fromRuns = 0, toRuns = 0;
};
// Refuses before anything is written: no right, a wrong password, empty contra
// codes ("Contra Client Codes are Mandatory!"), the same exchange on both sides.
MergePlan checkMerge(db::Database &db, const MergeRequest &request, const PasswordVerifier &verifier);

struct MergeResult {
    int futuresMoved = 0; // carried-forward rows copied to the other exchange
    int optionGroups = 0; // open option positions closed and reopened
};
// Moves the day's carried-forward futures and the open option positions of one
// exchange to the other, in one transaction; every row written has a fresh serial.
MergeResult mergePositions(db::Database &db, const MergePlan &plan, const PasswordVerifier &verifier);

// "Check Max CF Date": per exchange, the latest trade date of the clearing
// member rows of contracts expiring after the date ("NSE - 16-06-2025").
QStringList maxCarryForwardDates(db::Database &db, const QDate &asOn);

} // namespace kovra::market
