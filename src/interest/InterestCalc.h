#pragma once

#include "accounts/Balances.h"
#include "core/Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kovra::interest {

// The other segments' databases the interest reads, from SYSTEM.DBMAST: the
// capital-market database (its clients, settlement calendar, rates and scrip
// master) and the segments whose balances a combined calculation adds. Each
// is reached through its link (a schema of the server, or an attached file on
// SQLite) with the company's own connection: no password of the login is
// used for them. A link that is no plain name is never used: the calculation
// that needs it is refused, naming it.
struct SegmentDatabases {
    QString capitalLink;   // the "NSE" row with SEP_DB "Y" (EqLinkName); empty when none
    QString capitalOwner;  // its DBUSER (EqDbUser), else the default owner
    QStringList combined;  // links of the "BSE", "FO" and "COM" rows with SEP_DB "Y", in the list's order
    QStringList badLinks;  // "<exchange> link \"name\"" for each name that is not a plain name
};
SegmentDatabases readSegmentDatabases(db::Database &db);

// What the window reads as it opens: the SBC and KKC control accounts of
// the exchange's parameters (empty when there are none).
struct WindowParameters {
    QString sbcControl, kkcControl;
};
WindowParameters windowParameters(db::Database &db, const QString &exchange);
// The clients' group-client values, each once, in order.
QStringList groupClients(db::Database &db);

// The window's boxes as typed.
struct InterestInputs {
    QString dateFrom, dateTo;          // "Date From", "Date To" ("dd-mm-yyyy")
    QString clientFrom, clientTo, branch, groupClient;
    QString rate;                      // "Intt. Per.": percent a year; empty: 0
    bool creditToo = false;            // "Applicable In Credit Balance"
    bool excludeMargin = true;         // "Exclude Margin"
    bool unreleased = false;           // "Unreleased Cheques"
    bool combined = false;             // "Interest Calculation Combind"
    bool slab = false;                 // "Int Calc Slab"
    bool securityRelief = false;       // "Margin Vs Security(lower)"
    bool pledgeable = false;           // "Pledgeable"
    bool excludeCapital = false;       // "Exclude Capital Code "
    QString exchange = QStringLiteral("NSE"); // "Posting Exchange"
    QString stax = QStringLiteral("N");       // "STAX": taxes only for exactly "Y"
    QString cycleNo;                   // the chosen cycle; its own interest entries bear no interest
    QString user;
};

// The inputs checked: every box read, nothing computed yet.
struct InterestRequest {
    QDate from, to;
    Decimal rate;
    accounts::BalanceSources sources;
    bool creditToo = false, slab = false, taxes = false, relief = false, pledgeable = false;
    QString exchange, cycleNo, user;
    SegmentDatabases segments;
};

// Refuses, naming the box, a period without dates or inverted, a rate that
// is no number (or below 0), an exchange without parameters, and a
// segment's database that the options need but that is not listed, does not
// answer or is no plain name. (A client has one parameter row per exchange:
// CUPARTYMST_FIXES is keyed so.) "Client To" left
// empty stands for "Client From" alone.
InterestRequest checkInterest(db::Database &db, const InterestInputs &in);

struct InterestCount {
    qint64 run = 0;       // the run that holds the rows
    qint64 clients = 0;
    qint64 rows = 0;      // client-days
    Decimal interest;     // the period's interest of every client, taxes aside
};

// Removes the runs that a new run replaces (dropReplacedRuns), then
// computes a new run in one transaction: balances, one row per
// client and calendar day of the period with its running balance, the
// securities' relief when asked, the interest at the client's rate (else the
// typed one) or by slab, and the taxes in force on each day.
InterestCount calculateInterest(db::Database &db, const InterestRequest &r, qint64 previous = 0);

// Made before the transaction that computes inside it (see computeInterest).
void prepareInterestWork(db::Database &db);
// The computation alone, inside the caller's transaction, into run `run`
// (INTRUN's row written here).
InterestCount computeInterest(db::Database &db, const InterestRequest &r, qint64 run);
// Removes a run's rows (inside the caller's transaction or on its own).
void dropRun(db::Database &db, qint64 run);
// Removes the runs that a new run of `r` replaces: the run `previous` (the
// window's; 0: none), the user's earlier runs of the same cycle and exchange
// (another window's, or the run of a posting since replaced: one user's
// calculations and postings of a cycle keep one run), and every run older
// than a day.
void dropReplacedRuns(db::Database &db, const InterestRequest &r, qint64 previous);

// A run's rows day by day: a SELECT with two bound values, both the run,
// giving RUNNO, BRANCHIND, CODE, DT, BAL, SECVALUE, MARGIN, SECURITY,
// RUNBAL, INTT, STAX, SBC, KKC, CLIENT_STATECD, DEALING_STATECD, UT_STATE,
// CGST, SGST, IGST, UTT and PENPER of each client and calendar day of the
// period. Reports and tests read it; the posting sums the rows by their days.
QString dailyInterestSql(db::Database &db);

// "Interest Calculated." with the counts.
QString calculatedText(const InterestCount &c);

} // namespace kovra::interest
