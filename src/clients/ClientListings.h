#pragma once

#include "report/ReportLayout.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::clients {

// The clients of one exchange with their particulars, one row per client.
struct ClientDetailChoice {
    QString exchange;
    QDate openFrom, openTo;     // "A/c Open Date"; invalid: empty box
    QDate activeFrom, activeTo; // "Active For the Period"
    bool openDateBasis = false; // only clients opened in the open-date range
    bool activeOnly = false;    // only clients with a trade of the exchange in the period
    bool inactiveOnly = false;  // only clients without one
};
// The listing's layout and query: clients of the sundry group with a
// settings row of the exchange, less the "SM-", "DM-" and "MTM-" accounts.
// A ticked filter with an empty date box lists nobody (active, open date) or
// everybody (inactive). Lines fit 15 characters an inch on wide paper.
report::ReportLayout clientDetailReport(const ClientDetailChoice &c);

// The party master listing, one row per account.
struct PartyListChoice {
    QString accountGroup;  // GROUPCODE; empty: every group
    QString exchange;      // "BOTH" or empty: every exchange
    QDate from, to;        // opening dates; the filter applies when both are valid
    QString branch;        // BRANCHINDs; empty: every branch
    QString clientGroup;   // GROUPCLIENT; empty: every group
    bool detail = false;   // the detail listing of the ticked fields
    QSet<QString> fields;  // the detail listing's ticked fields (captions of partyListFields())
};
// The detail listing's fields, by their captions.
QStringList partyListFields();
// The standard listing shows each account's brokerage from its open slab
// (ending 31-12-2050) of the exchange, the "AllTyp" slab before the others;
// an exchange chosen drops accounts without one. The detail listing shows
// code and name and the ticked fields (the others empty) of the accounts with
// a settings row (of the exchange chosen). Lines fit 12 characters an inch.
report::ReportLayout partyListReport(const PartyListChoice &c);

// The account groups (GROUPCODE) the clients use, in order.
QStringList accountGroupCodes(db::Database &db);

} // namespace kovra::clients
