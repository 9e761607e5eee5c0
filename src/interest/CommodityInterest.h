#pragma once

#include "common/BranchScope.h"
#include "core/Decimal.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::interest {

// "Interest Calculation Report(Commoidty)": simple interest on the clients'
// daily balances of BALANCEFILE between two dates, by client group. Every
// layout is made from the same daily figures, so that each gives the same
// totals for the same data: a day's interest is the client's balance at the
// end of the day at the yearly rate, rounded half to even to the paisa; it
// counts on a debit day, and on a credit day only with "Include Credit".

// round_half_even(rate × balance / 36500, 2): a debit balance gives a
// negative interest.
Decimal dailyInterest(const Decimal &rate, const Decimal &balance);

struct CoInterestRequest {
    QString fromText, toText; // Text1 "Date From", Text2 "Date To" (dd-mm-yyyy), both days counted
    QString rateText;         // Text3 "Int(Yr %)": a number, a "%" after it allowed
    QString client;           // Text5: one client; empty, every client of each group
    QString group;            // Combo1: one group; empty, every group
    bool includeCredit = false; // Check1
};

struct CoInterestDay {
    QDate day;
    bool moved = false;  // the client has ledger amounts on the day
    Decimal movement;    // their net (credit - debit)
    Decimal balance;     // at the end of the day
    Decimal interest;    // the day's interest at the balance
    bool counts = false; // a debit day, or a credit day with "Include Credit"
};

struct CoInterestClient {
    QString group, code;
    Decimal opening;     // the balance before the first day
    QList<CoInterestDay> days;
    Decimal interest;    // the counted days' interest
    Decimal counted;     // the counted days' balances
};

struct CoInterestRun {
    QDate from, to;
    Decimal rate;
    QString rateText;
    bool includeCredit = false;
    QList<CoInterestClient> clients; // by group, then client
};

// Refuses a missing or impossible date, a period that ends before it begins,
// and a rate that is no number or below 0; then the clients of a group
// within the user's reach (`scope`), each with its days.
CoInterestRun commodityInterest(db::Database &db, const BranchScope &scope, const CoInterestRequest &request);

// The groups of the clients within the user's reach, each once, in order.
QStringList interestGroups(db::Database &db, const BranchScope &scope);

enum class CoInterestLayout {
    ClientDetail,    // "Client", "Detail": each client's days
    ClientSummary,   // "Client", "Summary": each client's interest
    GroupDetail,     // "Group", "Detail": each group's days, its clients summed
    GroupSummary,    // "Group", "Summary": each group's counted balances and interest
    GroupDateClient, // "Group/Date/Client": one group's client amounts day by day, no interest
};

// The report of a run; "Group/Date/Client" without a group is refused.
report::ReportLayout coInterestLayout(const CoInterestRun &run, CoInterestLayout layout, const QString &group);
report::ReportTable coInterestTable(const CoInterestRun &run, CoInterestLayout layout, const QString &group);

} // namespace kovra::interest
