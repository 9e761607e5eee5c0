#pragma once

// The pieces of the bill run that its futures and option steps share
// (BillRunSteps.cpp): the run's context, the conditions that find a run's
// rows, the trade summary and the trial difference. Internal to the billing
// folder.

#include "billing/BillRun.h"
#include "charges/BillCalc.h"

#include <functional>
#include <stdexcept>

namespace kovra::billing::billrun_detail {

// A failure of the day that is not a database error (the error report shows
// its text as it stands).
class DayFailure : public std::runtime_error {
public:
    explicit DayFailure(const QString &text) : std::runtime_error(text.toStdString()) {}
};

struct RunContext {
    const BillRunRequest &r;
    CompanySettings company;
    Progress progress;
    int step = 0;
    void status(const QString &text);
};

ExpiryBrokerage &expiryEngine();
QString dateText(const QDate &d);
// The bill-number prefixes a run of the bill type owns (the older expiry
// numbering with the expiry bills).
QStringList prefixesOf(const QString &billType);
// The condition on a bill-number column that selects the run's bills: every
// bill of the type, or the selected client's bill numbers.
QString billCondition(const QString &column, const BillRunRequest &r, QVariantList &binds);
// " AND <column> = ?" with the client bound; empty for every client.
QString clientCondition(const QString &column, const QString &client, QVariantList &binds);
QString paraText(db::Database &db, const QString &exchange, const char *column);

// The trade summary rows of the day's groups whose instrument begins with
// `instrumentPrefix`, one per client, contract, status and side.
void writeTradeSummary(db::Database &db, const BillRunRequest &r, const QMap<QString, charges::ClientGroups> &groups,
                       const QString &instrumentPrefix);
// The reader of the day's trade groups of the run's bill type: its first
// read marks the rows of `marking` (a condition on a trade row) posted in the
// same pass, and tells `beside` (which outlives the reader) what the day's
// other rows lack; any read after it reads the rows as they stand.
std::function<QMap<QString, charges::ClientGroups>()> dayLoader(db::Database &db, RunContext &run, bool markTrnx, const QString &marking,
                                                                charges::RowsBesideGroups &beside);
// Credit less debit of the run's ledger lines and detail rows.
Decimal trialDifference(db::Database &db, const BillRunRequest &r);
// Marks the day's task flag of the run ("OK"), inserting the day's row when it has none.
void markDayTask(db::Database &db, const QString &exchange, const QDate &day, const char *column);
// The day's bill deletion mark ("DELETION" with the run's remark), written once.
void markDeletion(db::Database &db, const BillRunRequest &r, const QString &remark);

// --- the option bills' own steps (OptionRun.cpp) ---
void cancelOptionBills(db::Database &db, RunContext &run);
QMap<QString, charges::ClientGroups> optionPositionsAndGroups(db::Database &db, RunContext &run);
void closeOptionDay(db::Database &db, RunContext &run, const QMap<QString, charges::ClientGroups> &groups);

} // namespace kovra::billing::billrun_detail
