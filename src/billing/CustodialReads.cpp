// What the custodial run reads before it changes anything: each reader
// reads only, and refuses the run (a Refusal, nothing written) where the day
// cannot be charged as it stands: parameters missing, codes missing from the
// client master, a client without a slab, a setting that is no rate.
#include "billing/CustodialReads.h"

#include "billing/CustodialShared.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/Database.h"
#include "db/RowReader.h"

#include <QStringList>
#include <QVariantList>

#include <algorithm>

namespace kovra::billing::custodial {

// The row supplies the ledger accounts postVouchers credits and the state used for clients without
// one. The refusal also carries the name "Combo1" beside its message.
ExchangeParams readExchange(db::Database &db, const QString &exchange)
{
    db::Query q = db.query(QStringLiteral("SELECT BROKACCOUNT, STAXCD, SBCCONTROLCODE, KKCCONTROLCODE, STAMPDUTYCONTROL, NSETAXCD, "
                                          "SEBI_CONTROL, DEF_STCODE, FINYRFROM, FINYRTO, STAXPER FROM {CUPARA} WHERE EXCHANGE = ?"),
                           {exchange});
    if (!q.next())
        throw Refusal(QStringLiteral("Parameters of exchange %1 are missing.").arg(exchange), QStringLiteral("Combo1"));
    ExchangeParams p;
    p.brokAccount = q.text(0).trimmed();
    p.staxAccount = q.text(1).trimmed();
    p.sbcAccount = q.text(2).trimmed();
    p.kkcAccount = q.text(3).trimmed();
    p.stampAccount = q.text(4).trimmed();
    p.trxnAccount = q.text(5).trimmed();
    p.sebiAccount = q.text(6).trimmed();
    p.defaultState = q.text(7).trimmed();
    p.yearFrom = q.date(8);
    p.yearTo = q.date(9);
    p.staxPer = q.decimal(10);
    return p;
}

QMap<QString, Client> readClients(db::Database &db, const CustodialRequest &r, const ExchangeParams &ex,
                                  const QList<QPair<QString, QString>> &instruments)
{
    // Read once into a map, so the client loop needs no query per state. A state not listed here
    // counts as no union territory.
    QHash<QString, bool> unionTerritories;
    db::Query s = db.query(QStringLiteral("SELECT STATEID, UT FROM {STATEMST} WHERE STATEID IS NOT NULL"));
    while (s.next())
        unionTerritories.insert(s.text(0).trimmed(), s.text(1).trimmed() == QLatin1String("Y"));

    // Only neighbouring repeats are dropped, which suffices for a list grouped by client. A code
    // returning later would merely be asked for twice, as the result is keyed by code.
    QStringList codes;
    for (const auto &[code, instrument] : instruments)
        if (codes.isEmpty() || codes.last() != code)
            codes << code;
    // This setting turns off only stampSwitch below; stampOn still follows the client's own row.
    const bool stampOff =
        Settings::flag(r.plumarNew ? QStringLiteral("WaiveCustStampDuty") : QStringLiteral("CustGstStampDutyOff"), r.company);
    // The two tests treat odd values differently: on takes anything but blank and "N", while yes
    // takes only "Y". A value of "1" is therefore on but not yes.
    auto on = [](const QString &v) { return !v.trimmed().isEmpty() && v.trimmed() != QLatin1String("N"); };
    auto yes = [](const QString &v) { return v.trimmed() == QLatin1String("Y"); };
    QMap<QString, Client> out;
    // A bound list of codes at a time.
    constexpr int kChunk = 500;
    // With 1,200 codes this runs three queries, of 500, 500 and 200 codes.
    for (int from = 0; from < codes.size(); from += kChunk) {
        const int n = std::min(kChunk, int(codes.size()) - from);
        // The exchange is bound first because its placeholder, in the join on the fixes, stands
        // before the IN list.
        QVariantList binds{r.exchange};
        for (int i = 0; i < n; ++i)
            binds << codes.at(from + i);
        // Both joins are outer joins, so a client without a branch row or fixes row is still
        // returned and not reported as missing.
        db::RowReader q(db,
            QStringLiteral("SELECT P.PAR_CODE, P.PAR_NAME, P.GSTREGNO, COALESCE(P.BRANCHIND, 'HO'), COALESCE(P.STATECODE, 'DEF'), P.GSTSTATECODE, "
                           "B.STCODE, P.STPDECIMAL_FO, P.STP_BROKROUND_FO, P.INCLUDE_STAX, F.TRANSACTIONFEEAPPLIED, F.STAMPDUTYAPPLIED, "
                           "P.CUST_TRXN_CHRG, P.CUST_STAMP_DUTY, P.CUST_SEBI_CHRG FROM {CUPARTYMST} P "
                           "LEFT JOIN {BRANCHMST} B ON B.CODE = COALESCE(P.BRANCHIND, 'HO') "
                           "LEFT JOIN {CUPARTYMST_FIXES} F ON F.PARTY_CD = P.PAR_CODE AND F.EXCHANGE = ? WHERE P.PAR_CODE IN (")
                + QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')'),
            binds);
        while (q.next()) {
            auto text = [&](int i) { return q.string(i); };
            Client c;
            c.code = text(0);
            c.name = text(1);
            c.gstReg = text(2);
            c.branch = text(3);
            c.stateCode = text(4);
            // A blank state falls back to the exchange's default for both client and dealing
            // state. A client with neither is therefore treated as being in the same state.
            c.clientState = text(5).trimmed().isEmpty() ? ex.defaultState : text(5).trimmed();
            c.dealingState = text(6).trimmed().isEmpty() ? ex.defaultState : text(6).trimmed();
            c.unionTerritory = unionTerritories.value(c.dealingState);
            c.sameState = c.clientState == c.dealingState;
            // placesSet keeps apart a client whose master row says 4 places from one that merely
            // gets 4 by default.
            c.placesSet = !q.isNull(7);
            c.places = c.placesSet ? int(q.integer(7)) : 4;
            c.round = yes(text(8));
            c.inclusive = yes(text(9));
            c.feeOn = on(text(10));
            c.stampOn = on(text(11));
            c.trxnSwitch = yes(text(12));
            c.stampSwitch = yes(text(13)) && !stampOff;
            c.sebiSwitch = yes(text(14));
            out.insert(c.code, c);
        }
    }
    // All missing codes are gathered before refusing, so one run names them all.
    QStringList unknown;
    for (const QString &code : codes)
        if (!out.contains(code))
            unknown << code;
    if (!unknown.isEmpty())
        throw Refusal(QStringLiteral("Custodial trades of %1 are of codes missing from the client master: %2")
                          .arg(dayText(r.tradeDate), unknown.join(QStringLiteral(", "))));
    return out;
}

QHash<QString, Slab> readSlabs(db::Database &db, const CustodialRequest &r)
{
    // Rows come latest start first, then highest id, and only the first of each key is kept. Of
    // two slabs covering 15 August, one from 1 April and one from 1 July, the July one counts.
    QHash<QString, Slab> out;
    db::Query q = db.query(QStringLiteral("SELECT SLB_CLIENTCD, SLB_BROKTYPE, SLB_INSTRUMENT, SLB_ID, BROKTYPE, FIXEDBROK, FIXEDBROKSALE, "
                                          "FIXMIN FROM {CUBROKSLAB} WHERE EXCHANGE = ? AND SLB_BROKTYPE IN ('NN', 'SD') "
                                          "AND SLBFROM <= ? AND SLBTO >= ? ORDER BY SLB_CLIENTCD, SLB_BROKTYPE, SLB_INSTRUMENT, "
                                          "SLBFROM DESC, SLB_ID DESC"),
                           {r.exchange, r.tradeDate, r.tradeDate});
    while (q.next()) {
        const QString key = slabKey(q.text(0), q.text(1), q.text(2));
        if (out.contains(key))
            continue;
        Slab s;
        s.id = q.integer(3);
        s.unit = q.text(4).trimmed() == QLatin1String("Unit");
        s.buyPercent = q.decimal(5);
        // Only a null sale rate falls back to the purchase rate; a stored zero stays zero.
        s.sellPercent = q.isNull(6) ? s.buyPercent : q.decimal(6);
        s.perLot = q.decimal(7);
        out.insert(key, s);
    }
    return out;
}

// The search goes from the instrument's own slab to "AllTyp", first among the "SD" slabs if the
// trade is same-day, then among the "NN" ones. The pointer returned leads into the hash, so it
// holds only while the hash is unchanged.
const Slab *slabFor(const QHash<QString, Slab> &slabs, const QString &client, const QString &instrument, bool sameDay, bool &sameDaySlab)
{
    sameDaySlab = false;
    if (sameDay) {
        for (const QString &i : {instrument, QStringLiteral("AllTyp")}) {
            auto it = slabs.constFind(slabKey(client, QStringLiteral("SD"), i));
            // A per-unit same-day slab is passed over, and the search moves on to the "AllTyp"
            // same-day slab before it falls back to "NN".
            if (it != slabs.cend() && !it->unit) {
                sameDaySlab = true;
                return &*it;
            }
        }
    }
    for (const QString &i : {instrument, QStringLiteral("AllTyp")}) {
        auto it = slabs.constFind(slabKey(client, QStringLiteral("NN"), i));
        if (it != slabs.cend())
            return &*it;
    }
    return nullptr;
}

void requireSlabs(const CustodialRequest &r, const QHash<QString, Slab> &slabs, const QList<QPair<QString, QString>> &instruments)
{
    QStringList missing;
    for (const auto &[client, instrument] : instruments) {
        bool sameDay = false;
        // Asking with sameDay false demands an "NN" slab. As same-day lookups fall back to those,
        // every client and instrument checked here finds a slab later, whichever way it is asked.
        if (!slabFor(slabs, client, instrument, false, sameDay))
            missing << client + QStringLiteral(" (") + instrument + QLatin1Char(')');
    }
    if (!missing.isEmpty())
        throw Refusal(QStringLiteral("No brokerage slab of %1 on %2 for: %3")
                          .arg(r.exchange, dayText(r.tradeDate), missing.join(QStringLiteral(", "))));
}

Lots readLots(db::Database &db, const CustodialRequest &r, const QHash<QString, Slab> &slabs)
{
    Lots out;
    // Lots are read only if some slab charges by unit. Otherwise, and also with no slabs at all,
    // the result is empty, which does not mean the contracts lack lots.
    if (std::none_of(slabs.cbegin(), slabs.cend(), [](const Slab &s) { return s.unit; }))
        return out;
    db::Query q = db.query(QStringLiteral("SELECT CONTNAME, MKTLOT FROM {CUCONTRACTS} WHERE EXCHANGE = ?"), {r.exchange});
    // The first row of a contract name wins. A null lot is stored as an entry without a value, so
    // it can be told from a contract that is not listed.
    while (q.next())
        if (!out.contains(q.text(0)))
            out.insert(q.text(0), q.isNull(1) ? std::nullopt : std::optional<Decimal>(q.decimal(1)));
    return out;
}

Rates readRates(db::Database &db, const CustodialRequest &r)
{
    Rates rates;
    // The percentages become fractions, so 14, 0.5 and 0.5 give a combined 0.15. The combined rate
    // already contains the two cesses, which are also kept singly below.
    rates.combined = (charges::GetStaxPer(db, r.tradeDate, r.exchange) + charges::GetSbcPer(db, r.tradeDate, r.exchange)
                      + charges::GetKkcPer(db, r.tradeDate, r.exchange))
                     / kHundred;
    rates.sbc = charges::GetSbcPer(db, r.tradeDate, r.exchange) / kHundred;
    rates.kkc = charges::GetKkcPer(db, r.tradeDate, r.exchange) / kHundred;
    if (r.plumarNew)
        rates.combined = rates.sbc = rates.kkc = Decimal();   // the variant charges no service tax
    rates.gst = charges::GstRates::load(db, r.tradeDate, r.exchange);
    // The seed is handed to the settings lookup along with the name. Text that does not parse
    // refuses the run instead of being charged as zero.
    auto rate = [&](const char *name, const char *seed) {
        const QString v = Settings::value(QString::fromLatin1(name), r.company, QString::fromLatin1(seed));
        const std::optional<Decimal> d = Decimal::parse(v);
        if (!d)
            throw Refusal(QStringLiteral("The setting %1 is not a rate: \"%2\"").arg(QString::fromLatin1(name), v));
        return *d;
    };
    rates.trxnRate = rate("CustTrxnChargeRate", "0.0000115");
    rates.sebiRate = rate("CustSebiFeeRate", "0.000002");
    rates.stampRate = rate("CustStampDutyRate", "0.00002");
    return rates;
}

} // namespace kovra::billing::custodial
