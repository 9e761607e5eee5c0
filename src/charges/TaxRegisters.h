#pragma once

#include "report/ReportLayout.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::charges {

// A range of client codes as the registers take it: an empty first code means
// every client, an empty last code a range open at its end.
struct ClientRange {
    QString from, to;
};

// One exchange, a period of posting dates and a client range.
struct LedgerRegisterCriteria {
    QString exchange;
    QDate from, to;
    ClientRange clients;
};

// The first and last day of the exchange's financial year; invalid dates when
// the exchange has no parameter row or leaves them empty.
struct RegisterYear {
    QDate from, to;
};
RegisterYear registerYear(db::Database &db, const QString &exchange);

// "Service Tax Liability(Clientwise)": per client account the brokerage and
// service tax of its postings. A posting counts when it carries either; the
// range is judged on the client code the posting records, or on its account
// when it records none.
report::ReportLayout serviceTaxByClient(const LedgerRegisterCriteria &c);
// "Service Tax Summarized-Date Wise": per day the brokerage, debits and credits
// posted to the service tax account "ETAX". The client range is not used.
report::ReportLayout serviceTaxByDate(const LedgerRegisterCriteria &c);
// "Service Tax Register": every posting of a client account with brokerage or
// service tax, by date and account.
report::ReportLayout serviceTaxRegister(const LedgerRegisterCriteria &c);

// The charge of the stamp duty and transaction tax registers, each left out of
// its own control account.
enum class LedgerCharge { StampDuty, TransactionTax };
// The register of the charge's postings; refuses an exchange whose parameters
// name no control account for it.
report::ReportLayout chargeRegister(db::Database &db, LedgerCharge charge, const LedgerRegisterCriteria &c);

struct TurnoverBrokerageCriteria {
    QString exchange; // empty: every exchange
    QDate from, to;
    QString branch;   // empty: every branch
    ClientRange clients;
    bool branchwise = false, groupwise = false;
    bool includeClosing = false;     // "CL" trades count
    bool includeMemberCodes = false; // the clearing members' own trades count
    bool netRate = false;            // turnover on the net price instead of the market price
};
// "Turnover Brokerage Report": per client the commodity trades' turnover
// (|quantity| x price x multiplier) and brokerage, beside the transaction tax
// of its ledger lines, grouped by branch and client group when asked.
report::ReportLayout turnoverBrokerage(const TurnoverBrokerageCriteria &c);

// "Branch ID Details": every commodity terminal user id with the client it is
// mapped to (an unknown client listed without a name).
report::ReportLayout branchIdDetails();

} // namespace kovra::charges
