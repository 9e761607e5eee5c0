#pragma once

#include "charges/BillCalc.h"

namespace kovra::db {
class Database;
}

namespace kovra::charges {

// The charges a billing run applies to all of a day's bills once they exist:
// each as a plain function over the bills in memory, and as the procedure of
// the same name over the stored bills (read, changed, written back).
//
// Every step that changes a charge also brings the service tax on that charge
// up to date (the others stay as the bill was built), and leaves alone a
// charge that the bill's TAX4 contains.

// --- fixed TAX1 to TAX3 per trade ---
// Distinct trade numbers per client of the bill type (position rows aside).
QHash<QString, qint64> LoadTradeCounts(db::Database &db, const QDate &date, const QString &exchange,
                                       const QString &billType, const QString &client);
void ApplyPerTradeCharges(const ChargeDay &day, const QHash<QString, ClientMaster> &clients,
                          const QHash<QString, qint64> &tradeCounts, QList<Bill> &bills);
void CalcPerTradeCharges(db::Database &db, const QDate &tradeDate, const QString &client, const QString &exchange,
                         const QString &billType, const CompanySettings &company);

// --- fixed TAX4 per client and day ---
// The client's own fixed TAX4 amount (FIXAMT "Y"), else the common one; an own
// row of 0 means none. Charged on the daily MTM bill (and the daily option
// bill) of clients charged TAX4,
// once per client and day: `alreadyCharged` lists the clients whose TAX4
// control account already holds a fixed amount of the day.
void ApplyFixedTax4(const ChargeDay &day, const QHash<QString, ClientMaster> &clients, const QSet<QString> &alreadyCharged,
                    QList<Bill> &bills);
// Whether any of the bills is one a fixed TAX4 would be charged on, before
// the clients already charged are known (none: the run need not look for them).
bool AnyFixedTax4Due(const ChargeDay &day, const QHash<QString, ClientMaster> &clients, const QList<Bill> &bills);
QSet<QString> ClientsWithTax4Posted(db::Database &db, const QDate &date, const QString &exchange);

// --- stamp duty from the slabs, by the buying side, from the exchange's file ---
struct StampSlab {
    QString type;       // "F" fixed amount, "P" a factor of the turnover
    Decimal from, to, per;
};
QList<StampSlab> LoadStampSlabs(db::Database &db, const QDate &date);
// The stamp of one contract side's turnover.
Decimal SlabStamp(const QList<StampSlab> &slabs, const Decimal &turnover);
void ApplyStampSlabs(const ChargeDay &day, const QHash<QString, ClientMaster> &clients,
                     const QMap<QString, ClientGroups> &groups, const QList<StampSlab> &slabs,
                     const QHash<QString, EarlierBills> &earlier, QList<Bill> &bills);
void CalcStampSlabs(db::Database &db, const QDate &billDate, const QString &client, const QString &billType,
                    const QString &exchange, const CompanySettings &company);

// The stamp on the buying side, capped as the bills were built: client by
// client (CapStamp, `earlier` the bills of other types) or all clients at
// once (CapStampOfTheDay, `earlier` every bill of the day).
enum class StampCapOf { ClientByClient, AllClientsAtOnce };
void ApplyStampByState(const ChargeDay &day, const QHash<QString, ClientMaster> &clients,
                       const QMap<QString, ClientGroups> &groups, const QHash<QString, EarlierBills> &earlier,
                       QList<Bill> &bills, StampCapOf cap = StampCapOf::ClientByClient);
void CalcStampByState(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                      const QString &billType, const CompanySettings &company);

// The smallest whole number not below the amount.
qint64 CeilInDb(const Decimal &amount);

// A client's stamp duty of the day from the exchange's file, split by the
// kind of bill that carries it.
struct StampSummary {
    Decimal total, futures, option, futExpiry, optExpiry;
    // The part a bill of the type takes: the last bill of the day that carries
    // stamp takes the rest of the rounded total.
    Decimal partFor(const QString &billType) const;
};
// Rebuilds the summary rows of CUSTAMPFILE for the date and exchange (of one
// client when given): the detail records of each code pair of the file
// (trading member, client) are summed and rounded to whole rupees, then the
// pairs of a client are added. Records whose client code the import left
// unmapped are summarised under an empty client; their file codes are
// returned.
QStringList BuildStampSummary(db::Database &db, const QString &exchange, const QDate &stampDate, const QString &client);
QHash<QString, StampSummary> LoadStampSummary(db::Database &db, const QString &exchange, const QDate &stampDate);
void ApplyStampFromFile(const ChargeDay &day, const QHash<QString, ClientMaster> &clients,
                        const QHash<QString, StampSummary> &summary, QList<Bill> &bills);

// --- the transaction charge by execution exchange, and the minimum brokerage ---
void ApplyTrxnTaxByExch(const ChargeDay &day, const QHash<QString, ClientMaster> &clients,
                        const QMap<QString, ClientGroups> &groups, QList<Bill> &bills);
void CalcTrxnTaxByExch(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                       const QString &billType, const CompanySettings &company);

// The brokerage of the day of the clients that owe a minimum brokerage (every
// instrument, position rows aside).
QHash<QString, Decimal> LoadDayBrokerage(db::Database &db, const QDate &date, const QString &exchange,
                                         const QString &client);
void ApplyMinBrokTopUp(const ChargeDay &day, const QHash<QString, ClientMaster> &clients,
                       const QHash<QString, Decimal> &dayBrokerage, const QHash<QString, EarlierBills> &earlier,
                       QList<Bill> &bills);
void CalcMinBrokTopUp(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                      const QString &billType, const CompanySettings &company);

} // namespace kovra::charges
