/*
 * Reads a day's rates, client settings, trade groups and earlier bills from the database, passes
 * them to the calculators of BillCalc, and stores the resulting bills with their scrip-wise rows.
 * CalcBillsAllClients loads everything once and goes through ComputeBills; BuildClientBill takes a
 * single client through loadOne and BuildBill. Both replace the scrip-wise summary first and
 * insert the bills last. The Calc functions read the database afresh on each call and return an
 * amount without writing bills or summary rows. Nothing is kept between calls, so two calls agree
 * as long as the stored data has not changed between them.
 */
#include "charges/BillBuilder.h"

#include "charges/BillGst.h"
#include "charges/BillRecord.h"
#include "charges/ScripSummary.h"
#include "db/Database.h"

#include <algorithm>

namespace kovra::charges {

namespace billbuilder_detail {

// One client's bill as the calculators see it.
struct OneClient {
    ChargeDay day;
    ClientMaster client;
    ClientGroups groups;
    EarlierBills earlier;
};

// The two checks stand before the trades are read, so no caller goes on to calculate with a
// default-made ClientMaster. A client without trades or earlier bills is no error: value() then
// gives empty groups and empty earlier bills.
OneClient loadOne(db::Database &db, const QDate &date, const QString &client, const QString &exchange,
                  const QString &billType, const CompanySettings &company)
{
    // The day comes first because its trnxSymbFlag is needed to load the trade groups; the other
    // three members start empty and are filled once the client has passed the checks.
    OneClient o{ChargeDay::load(db, date, exchange, billType, company), {}, {}, {}};
    const auto clients = LoadClientMasters(db, exchange, {client});
    if (!clients.contains(client))
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("Client %1 is not in the Client Master").arg(client));
    // Being in the client master is not enough: a client can be found there and still lack the
    // settings for this exchange.
    if (!clients.value(client).hasFixes)
        throw db::DbError(db::DbError::Kind::Other,
                          QStringLiteral("Client %1 has no settings for exchange %2").arg(client, exchange));
    o.client = clients.value(client);
    o.groups = LoadTradeGroups(db, date, exchange, billType, client, o.day.trnxSymbFlag).value(client);
    o.earlier = LoadEarlierBills(db, date, exchange, billType, client).value(client);
    return o;
}

} // namespace billbuilder_detail

using namespace billbuilder_detail;

// Reads no database. A client who is unknown or without settings is skipped silently here, where
// loadOne would throw, so one incomplete client does not stop the run for the others.
QList<Bill> ComputeBills(const ChargeDay &day, const QMap<QString, ClientGroups> &groups,
                         const QHash<QString, ClientMaster> &clients, const QHash<QString, EarlierBills> &earlier,
                         const QDate &postingDate)
{
    // The clients with rows of the bill type, and those with only other bills
    // of the day: they get a bill too (of zeros, but for what the day's caps
    // give back).
    QStringList codes = groups.keys();
    // The test keeps a client from being billed twice. With groups for A and C and earlier bills
    // for B and C, the list becomes A, C, B.
    for (auto it = earlier.constBegin(); it != earlier.constEnd(); ++it)
        if (!groups.contains(it.key()))
            codes.append(it.key());
    // The codes appended from the hash come in no fixed order; sorting makes the bills come out by
    // client code in every run.
    std::sort(codes.begin(), codes.end());
    QList<Bill> bills;
    bills.reserve(codes.size());
    // Stands in for the groups of a client who has other bills of the day but no rows of this
    // type. Being static, it can be passed by reference without building an empty list per client.
    static const ClientGroups none;
    for (const QString &code : std::as_const(codes)) {
        const auto c = clients.constFind(code);
        // The end test must come first, since the iterator may not be dereferenced when the client
        // was not found.
        if (c == clients.constEnd() || !c->hasFixes)
            continue;
        const auto g = groups.constFind(code);
        bills.append(BuildSetBill(day, *c, g == groups.constEnd() ? none : g.value(), earlier.value(code), postingDate));
    }
    return bills;
}

void CalcBillsAllClients(db::Database &db, const QDate &tradeDate, const QString &client, const QString &exchange,
                         const QString &billType, const QDate &postingDate, const CompanySettings &company)
{
    const ChargeDay day = ChargeDay::load(db, tradeDate, exchange, billType, company);
    const auto groups = LoadTradeGroups(db, tradeDate, exchange, billType, client, day.trnxSymbFlag);
    // An empty client code asks for all clients, hence the empty list; otherwise the list holds
    // that one code.
    const auto clients = LoadClientMasters(db, exchange, client.isEmpty() ? QStringList() : QStringList{client});
    // Removed before WriteScripRows, or a repeated run would leave the old summary rows beside the
    // new ones.
    DeleteScripSummary(db, tradeDate, client, billType, exchange);
    WriteScripRows(db, day, groups, clients, GstMasters::load(db, exchange), postingDate);
    // The caps count every bill of the client's day already stored.
    InsertBills(db, ComputeBills(day, groups, clients, LoadEarlierBills(db, tradeDate, exchange, QString(), client),
                                 postingDate));
}

void BuildClientBill(db::Database &db, const QDate &tradeDate, const QString &client, const QString &exchange,
                     const QString &billType, const QDate &postingDate, const CompanySettings &company)
{
    // Loading comes before deleting: if the client fails the checks, the exception leaves the
    // stored summary as it was.
    const OneClient o = loadOne(db, tradeDate, client, exchange, billType, company);
    DeleteScripSummary(db, tradeDate, client, billType, exchange);
    // WriteScripRows takes groups and clients keyed by code, so the one client is wrapped in maps
    // of a single entry.
    QMap<QString, ClientGroups> groups;
    groups.insert(client, o.groups);
    WriteScripRows(db, o.day, groups, {{client, o.client}}, GstMasters::load(db, exchange), postingDate);
    InsertBills(db, {BuildBill(o.day, o.client, o.groups, o.earlier, postingDate)});
}

Decimal CalcTrxnTax(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                    const QString &billType, const CompanySettings &company)
{
    const OneClient o = loadOne(db, billDate, client, exchange, billType, company);
    // Picks the overload in BillCalc by its argument types; the one taking a Database is not
    // called again.
    return CalcTrxnTax(o.day, o.client, o.groups);
}

Decimal CalcTax1(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                 const QString &billType, const CompanySettings &company)
{
    const OneClient o = loadOne(db, billDate, client, exchange, billType, company);
    return CalcTax1(o.day, o.client, o.groups);
}

Decimal CalcTax2(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                 const QString &billType, const CompanySettings &company)
{
    const OneClient o = loadOne(db, billDate, client, exchange, billType, company);
    return CalcTax2(o.day, o.client, o.groups);
}

Decimal CalcTax3(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                 const QString &billType, const CompanySettings &company)
{
    const OneClient o = loadOne(db, billDate, client, exchange, billType, company);
    return CalcTax3(o.day, o.client, o.groups, o.earlier);
}

Decimal CalcTax4(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                 const QString &billType, bool *tax4Applied, QString *sepTax4, const CompanySettings &company)
{
    const OneClient o = loadOne(db, billDate, client, exchange, billType, company);
    bool applied = false;
    QString sep;
    // The calculator writes through both pointers without testing them, so it gets locals, and
    // callers may pass null for what they don't need.
    const Decimal amount = CalcTax4(o.day, o.client, o.groups, &applied, &sep);
    if (tax4Applied)
        *tax4Applied = applied;
    if (sepTax4)
        *sepTax4 = sep;
    return amount;
}

Decimal CalcBillAmount(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                       const QString &billType)
{
    // Goes around loadOne, so a client missing from the master raises no error here. No ChargeDay
    // is loaded either, hence the fixed false in place of its trnxSymbFlag.
    return CalcBillAmount(LoadTradeGroups(db, billDate, exchange, billType, client, false).value(client));
}

Decimal CalcBrokTurnover(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                         const QString &billType, Decimal *billTurnover)
{
    const OneClient o = loadOne(db, billDate, client, exchange, billType, CompanySettings::defaults());
    return CalcBrokTurnover(o.client, o.groups, billTurnover);
}

Decimal CalcStampDuty(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                      const QString &billType, const CompanySettings &company)
{
    const OneClient o = loadOne(db, billDate, client, exchange, billType, company);
    // The earlier bills matter because a cap may be shared by the client's bills of the day.
    return CalcStampDuty(o.day, o.client, o.groups, o.earlier);
}

Decimal CalcStaxOnBrok(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                       const QString &billType)
{
    const OneClient o = loadOne(db, billDate, client, exchange, billType, CompanySettings::defaults());
    return CalcStaxOnBrok(o.day, o.client, o.groups);
}

Decimal CalcStaxOnTrxnTax(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                          const QString &billType, const CompanySettings &company)
{
    const OneClient o = loadOne(db, billDate, client, exchange, billType, company);
    // The charge is worked out first and the tax taken on it, so the tax carries the sign of the
    // charge.
    return CalcStaxOnTrxnTax(o.day, o.client, CalcTrxnTax(o.day, o.client, o.groups));
}

Decimal CalcStaxOnStamp(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                        const QString &billType, const CompanySettings &company)
{
    const OneClient o = loadOne(db, billDate, client, exchange, billType, company);
    return CalcStaxOnStamp(o.day, o.client, CalcStampDuty(o.day, o.client, o.groups, o.earlier));
}

Decimal CalcStaxOnTax1(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                       const QString &billType, const CompanySettings &company)
{
    const OneClient o = loadOne(db, billDate, client, exchange, billType, company);
    // Takes the groups rather than the finished TAX1, because the amount is worked out again
    // before the client's TAX1 switch.
    return CalcStaxOnTax1(o.day, o.client, o.groups);
}

Decimal CalcStaxOnTax2(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                       const QString &billType, const CompanySettings &company)
{
    const OneClient o = loadOne(db, billDate, client, exchange, billType, company);
    return CalcStaxOnTax2(o.day, o.client, CalcTax2(o.day, o.client, o.groups));
}

Decimal CalcStaxOnTax3(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                       const QString &billType, const CompanySettings &company)
{
    const OneClient o = loadOne(db, billDate, client, exchange, billType, company);
    return CalcStaxOnTax3(o.day, o.client, o.groups, o.earlier);
}

} // namespace kovra::charges
