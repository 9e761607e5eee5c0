#pragma once

#include "accounts/VoucherBasics.h"

namespace kovra::accounts {

// --- the compliance ledger ---------------------------------------------------------

struct ComplianceArgs {
    QDate from, to;
    QString exchange;      // an exchange, or "ALL"
    QStringList clients;   // empty: every client
    bool includeCapital = false; // the capital-market segment's balance
    QString user;          // who calculates
};

// Splits "A, B" into codes; refuses an unknown code (naming it) or an empty piece.
QStringList complianceClients(db::Database &db, const QString &text);

// Fills PCRTABLE for the range in one transaction, replacing the range's rows:
// per exchange, day and client with a margin row, its margin (from its MG13
// row), ledger balance, security value and, when asked, capital-market
// balance. One calculation of the company at a time, held in the user's
// name. Returns the rows written.
int calculateCompliance(db::Database &db, const ComplianceArgs &args, const QString &compPrefix,
                        const QString &companyName);

struct ComplianceLine {
    QString code, name;
    QDate day;
    Decimal cmFinBal, finBal, margin, secVal, shortfall;
    bool hasCmFinBal = false;
};
enum class ComplianceLayout { Detail, PerClient, PerDay };
// The report: shortfall = FINBAL + SEC_VAL - MARGIN (+ CMFINBAL when asked).
QList<ComplianceLine> complianceReport(db::Database &db, const ComplianceArgs &args, ComplianceLayout layout);

// --- interest cycles -------------------------------------------------------------------

struct InterestCycle {
    QString number;
    QDate from, to;
};
QList<InterestCycle> interestCycles(db::Database &db);
// Creates the next cycle; refuses an empty or inverted period and one that
// overlaps or encloses a cycle. Returns its number.
QString createInterestCycle(db::Database &db, const QDate &from, const QDate &to);
// Deletes a cycle that has no interest posted; refuses otherwise, and says so
// when the cycle is gone.
void deleteInterestCycle(db::Database &db, const QString &number);

} // namespace kovra::accounts
