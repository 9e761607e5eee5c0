#pragma once

#include "core/Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::utilities {

// "Data Update": repairs of data written by older versions.

// The date range the form proposes: the financial year of the first
// parameter row (by exchange); either date invalid when not there.
struct RepairRange {
    QDate from, to;
};
RepairRange repairRange(db::Database &db);
// The exchanges the repair offers.
QStringList repairExchanges();

// --- bill charges: the charges of old bills' ledger rows copied into the bills ---
enum class BillKind { Mtm, Expiry };
struct BillChargeRequest {
    BillKind kind = BillKind::Mtm;
    QString exchange;
    QString fromText, toText; // "dd-mm-yyyy"
};
struct BillCharges {
    QString billNo, client;
    QDate date;
    Decimal stax, nsetax, stamp, staxTurn; // an empty amount is 0
    bool operator==(const BillCharges &) const = default;
};
struct BillChargePlan {
    BillChargeRequest request;
    QDate from, to;
    QList<BillCharges> bills; // one per bill that exists, by date and client
    qint64 ledgerRows = 0;    // ledger rows of the range read
};
// Refuses an empty or impossible date, an inverted range, an exchange not
// offered, a bill with two ledger rows of different charges (named), and a
// range in which no ledger row matches a bill.
BillChargePlan planBillCharges(db::Database &db, const BillChargeRequest &request);
QString billChargeQuestion(const BillChargePlan &plan);
// In one transaction, the ledger rows read again first (a change since the
// plan is refused); returns the bills updated.
qint64 applyBillCharges(db::Database &db, const BillChargePlan &plan);
QString billChargeDone(const BillChargePlan &plan, qint64 updated);

// --- code widths: code columns narrower than the catalogue declares ---
struct NarrowColumn {
    QString table, column, stored, declared; // the engine's types
};
struct WideningPlan {
    QList<NarrowColumn> columns;
};
// The client and account code columns (and the parameter table's text
// columns) that are stored narrower than declared; none is refused.
WideningPlan planCodeWidening(db::Database &db);
QString wideningQuestion(const WideningPlan &plan);
// The guarded upgrade, which widens them all in one transaction; returns
// how many it widened.
qint64 applyCodeWidening(db::Database &db, const WideningPlan &plan);
QString wideningDone(qint64 widened);

// --- brokerage conversion ---
struct BrokeragePlan {
    qint64 mcxMethods = 0, ncdexMethods = 0; // clients with slabs of their own and no method
    qint64 turnFlags = 0;                    // turnover tax flags "Y" to recode "C"
    qint64 commonSlabs = 0;                  // default slab rows to copy as the common slab
    bool operator==(const BrokeragePlan &) const = default;
};
// Refuses when there is nothing to convert.
BrokeragePlan planBrokerageConversion(db::Database &db);
QString brokerageQuestion(const BrokeragePlan &plan);
// In one transaction that counts again first.
BrokeragePlan applyBrokerageConversion(db::Database &db, const BrokeragePlan &plan);
QString brokerageDone(const BrokeragePlan &done);

} // namespace kovra::utilities
