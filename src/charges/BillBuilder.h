#pragma once

#include "charges/BillCalc.h"

namespace kovra::db {
class Database;
}

namespace kovra::charges {

// The bills of all clients at once, by the rules of that computation: of the
// clients in `groups` and of those in `earlier` (other bills of the day), that
// have a settings row for the exchange (others get none).
QList<Bill> ComputeBills(const ChargeDay &day, const QMap<QString, ClientGroups> &groups,
                         const QHash<QString, ClientMaster> &clients, const QHash<QString, EarlierBills> &earlier,
                         const QDate &postingDate);

// Set-based: the bills of one bill type, exchange and trade date for all
// clients (or one) from one pass over the day's trades, with their scrip-wise
// summary rebuilt; the rows are inserted into CUBILL. The caller has removed
// the earlier bills of the day and type.
void CalcBillsAllClients(db::Database &db, const QDate &tradeDate, const QString &client, const QString &exchange,
                         const QString &billType, const QDate &postingDate, const CompanySettings &company);

// Client by client: one client's bill, with its scrip-wise summary, inserted
// into CUBILL. A client missing from the client master, or without settings
// for the exchange, is an error (DbError naming the client and what it lacks).
void BuildClientBill(db::Database &db, const QDate &tradeDate, const QString &client, const QString &exchange,
                     const QString &billType, const QDate &postingDate, const CompanySettings &company);

// The named calculators, each for one client's bill read from the database
// (the same functions the client-by-client builder uses). The service taxes
// on the charges come unrounded; the bill stores them to the paisa.
Decimal CalcTrxnTax(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                    const QString &billType, const CompanySettings &company = CompanySettings::defaults());
Decimal CalcTax1(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                 const QString &billType, const CompanySettings &company = CompanySettings::defaults());
Decimal CalcTax2(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                 const QString &billType, const CompanySettings &company = CompanySettings::defaults());
Decimal CalcTax3(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                 const QString &billType, const CompanySettings &company = CompanySettings::defaults());
// Also what TAX4 contains (SEP_TAX4) and whether it applies.
Decimal CalcTax4(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                 const QString &billType, bool *tax4Applied, QString *sepTax4,
                 const CompanySettings &company = CompanySettings::defaults());
Decimal CalcBillAmount(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                       const QString &billType);
// Also the bill's turnover.
Decimal CalcBrokTurnover(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                         const QString &billType, Decimal *billTurnover);
Decimal CalcStampDuty(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                      const QString &billType, const CompanySettings &company = CompanySettings::defaults());
Decimal CalcStaxOnBrok(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                       const QString &billType);
Decimal CalcStaxOnTrxnTax(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                          const QString &billType, const CompanySettings &company = CompanySettings::defaults());
Decimal CalcStaxOnStamp(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                        const QString &billType, const CompanySettings &company = CompanySettings::defaults());
Decimal CalcStaxOnTax1(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                       const QString &billType, const CompanySettings &company = CompanySettings::defaults());
Decimal CalcStaxOnTax2(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                       const QString &billType, const CompanySettings &company = CompanySettings::defaults());
Decimal CalcStaxOnTax3(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                       const QString &billType, const CompanySettings &company = CompanySettings::defaults());

} // namespace kovra::charges
