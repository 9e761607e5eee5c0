#include "charges/ScripSummary.h"

#include "core/DateText.h"
#include "charges/BillRecord.h"

#include "db/BulkLoad.h"
#include "db/Database.h"

#include <QMap>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace kovra::charges {

namespace scripsummary_detail {

struct Sums {
    Decimal p, s, n, tp, ts, tn, brok, gross, qty, units, priceQty, netQty, buy, sell;
};

// The rate of a charge for a contract row; none when no level gives one.
std::optional<Decimal> scripRate(const TaxRateRow *row, const TradeGroup &g, bool interestFirst)
{
    if (!row)
        return std::nullopt;
    if (g.isOption())
        return row->optionRate();
    if (interestFirst && g.isInterestFuture())
        return row->futInt ? row->futInt : row->futuresRate();
    return row->futuresRate();
}

Decimal basisValue(const Sums &s, const QString &basis, bool forTrxn)
{
    const Decimal p = forTrxn ? s.tp : s.p;
    const Decimal st = forTrxn ? s.ts : s.s;
    if (basis == QLatin1String("S"))
        return st;
    if (basis == QLatin1String("SP"))
        return p + st;
    return p;
}


// One client's contract rows while they are built: their keys, the group that
// sets each row's columns, the sums, and where each row sits in `out` (in key
// order). Kept from client to client so its buffers are reused.
struct ClientRows {
    struct Entry {
        QString key;
        int sample = 0;
        qsizetype at = 0;
    };
    QList<ScripRow> out;
    std::vector<Entry> entries;
    std::vector<int> entryOf;   // the entry of each group of the client
    std::vector<int> order;     // the entries in the order of their keys
    std::vector<Sums> sums;     // by entry
    QHash<QString, int> byKey;
};

// Gives each group of a client the entry of its contract row: groups of the
// same exchange, contract, status, branch and states share one. A client
// without a code takes the columns of the key's last group, others its first.
void keyEntries(const ChargeDay &day, const ClientGroups &list, const ClientMaster &c, ClientRows &rows)
{
    rows.entries.clear();
    rows.byKey.clear();
    rows.entryOf.assign(size_t(list.size()), 0);
    QDate lastExpiry;
    QString lastExpiryText;
    for (int i = 0; i < list.size(); ++i) {
        const TradeGroup &g = list.at(i);
        const QString &exchNew = g.exchNew.isEmpty() ? day.exchange : g.exchNew;
        // A group of the previous group's row (the groups of a contract
        // come together) joins it without its key being made again.
        if (i > 0) {
            const TradeGroup &p = list.at(i - 1);
            if (exchNew == (p.exchNew.isEmpty() ? day.exchange : p.exchNew) && g.expiry == p.expiry && g.symbol == p.symbol
                && g.instrument == p.instrument && g.securityName == p.securityName && g.strikeText == p.strikeText
                && g.optionType == p.optionType && g.status == p.status && g.brcode == p.brcode
                && g.clientState == p.clientState && g.dealingState == p.dealingState) {
                const int e = rows.entryOf[size_t(i - 1)];
                if (c.code.isEmpty())
                    rows.entries[size_t(e)].sample = i;
                rows.entryOf[size_t(i)] = e;
                continue;
            }
        }
        if (g.expiry != lastExpiry || i == 0) {
            lastExpiry = g.expiry;
            lastExpiryText = g.expiry.toString(Qt::ISODate);
        }
        const QString &expiry = lastExpiryText;
        QString key;
        key.reserve(96);
        for (const QString *part : {&exchNew, &g.brcode, &g.clientState, &g.dealingState, &g.status, &g.instrument, &g.symbol,
                                    &expiry, &g.strikeText, &g.optionType, &g.securityName}) {
            if (part != &exchNew)
                key += QChar(0x1f);
            key += *part;
        }
        const auto found = rows.byKey.constFind(key);
        int e;
        if (found == rows.byKey.constEnd()) {
            e = int(rows.entries.size());
            rows.byKey.insert(key, e);
            rows.entries.push_back({std::move(key), i, 0});
        } else {
            e = *found;
            // A client without a code takes the columns of the key's last group.
            if (c.code.isEmpty())
                rows.entries[size_t(e)].sample = i;
        }
        rows.entryOf[size_t(i)] = e;
    }
}

// Opens a row in `out` for each entry, in the order of the keys, with the
// columns of the day, the client and the entry's group; amounts are left 0.
void openRows(const ChargeDay &day, const ClientGroups &list, const ClientMaster &c, const QDate &postingDate, ClientRows &rows)
{
    rows.out.clear();
    rows.order.resize(rows.entries.size());
    for (size_t k = 0; k < rows.order.size(); ++k)
        rows.order[k] = int(k);
    std::sort(rows.order.begin(), rows.order.end(), [&](int a, int b) { return rows.entries[size_t(a)].key < rows.entries[size_t(b)].key; });
    for (const int e : rows.order) {
        ClientRows::Entry &entry = rows.entries[size_t(e)];
        const TradeGroup &g = list.at(entry.sample);
        entry.at = rows.out.size();
        ScripRow &r = rows.out.emplaceBack();
        r.billDate = postingDate;
        r.bdate = day.date;
        r.billType = day.billType;
        r.client = c.code;
        r.exchange = day.exchange;
        r.exchNew = g.exchNew.isEmpty() ? day.exchange : g.exchNew;
        r.status = g.status;
        r.instrument = g.instrument;
        r.symbol = g.symbol;
        r.expiry = g.expiry;
        r.strike = g.strike;
        r.optionType = g.optionType;
        r.securityName = g.securityName;
        r.brcode = g.brcode;
        r.clientState = g.clientState;
        r.dealingState = g.dealingState;
    }
}

// Adds each group into the sums of its entry: turnovers (positions aside),
// brokerage, quantities, and the gross amount signed as the client's money.
void sumEntries(const ChargeDay &day, const ClientGroups &list, ClientRows &rows)
{
    rows.sums.clear();
    rows.sums.resize(rows.entries.size());
    for (int i = 0; i < list.size(); ++i) {
        const TradeGroup &g = list.at(i);
        Sums &s = rows.sums[size_t(rows.entryOf[size_t(i)])];
        const bool position = g.isPosition();
        if (!position) {
            // A group without a strike (a future) adds nothing to the strike turnovers.
            const bool struck = !g.strike.isZero();
            const Decimal strikeTurnover = struck ? g.strikeTurnover() : Decimal();
            const bool normal = g.status == QLatin1String("11");
            s.p += g.turnover;
            if (struck)
                s.s += strikeTurnover;
            if (normal)
                s.n += g.turnover;
            if (!(day.trnxSymbFlag && g.trnxSymbol)) {
                s.tp += g.turnover;
                if (struck)
                    s.ts += strikeTurnover;
                if (normal)
                    s.tn += g.turnover;
            }
            (g.side > 0 ? s.buy : s.sell) += g.turnover;
        }
        s.brok += g.brokerage;
        s.qty += g.qty;
        s.units += g.units;
        // A buy is money out of the client's pocket: its amount is the turnover negated.
        if (g.side > 0) {
            s.gross -= g.turnover;
            s.priceQty += g.turnover;
            s.netQty += g.netTurnover;
        } else {
            s.gross += g.turnover;
            s.priceQty -= g.turnover;
            s.netQty -= g.netTurnover;
        }
    }
}

// The rate rows of a client's charges, looked up once for all its rows.
struct ClientRates {
    const TaxRateRow *stamp, *t1, *t2, *t3, *t4;
};

// Sets a row's charges, amounts and average prices from its sums, each in
// paise: a charge is its turnover by bill type and basis times its rate, 0
// when the client's switch is off or no rate applies.
void chargeRow(const ChargeDay &day, const ClientMaster &c, const ClientRates &rates, const TradeGroup &g, const Sums &s, ScripRow &r)
{
    const Decimal hundred(100);
    const TaxRateRow *trxnRow = day.rates.clientOrCommon(r.exchNew, QStringLiteral("TRXNTAX"), c.code);
    auto charge = [&](const QString &sw, const TaxRateRow *row, bool onExpiry, bool forTrxn, bool strikeOnOptExp, bool premiumOnly) -> Decimal {
        if (sw == QLatin1String("N") || !row)
            return Decimal();
        if (day.billType == kOptExp && !onExpiry)
            return Decimal();
        const auto rate = scripRate(row, g, forTrxn);
        if (!rate)
            return Decimal();
        Decimal base;
        if (g.isOption()) {
            QString basis = premiumOnly ? QStringLiteral("P") : row->valueBasis();
            if (strikeOnOptExp && day.billType == kOptExp && day.company.OptExpOnStrikeTurnover)
                basis = QStringLiteral("S");
            base = basisValue(s, basis, forTrxn);
        } else if (day.billType == kDlyExp && !onExpiry) {
            base = forTrxn ? s.tn : s.n;
        } else {
            base = forTrxn ? s.tp : s.p;
        }
        return base * *rate / hundred;
    };
    r.stamp = charge(c.stamp, rates.stamp, day.ex.stampOnExpiry, false, true, false);
    r.nseTax = charge(c.trxn, trxnRow, day.ex.turnTaxOnExpiry, true, false, false);
    r.tax1 = charge(c.tax1, rates.t1, day.ex.tax1OnCl, false, true, false);
    r.tax2 = charge(c.tax2, rates.t2, day.ex.tax2OnCl, false, false, true);
    r.tax3 = charge(c.tax3, rates.t3, day.ex.tax3OnExp, false, true, true);
    r.tax4 = charge(c.tax4, rates.t4, true, false, false, true);
    if (day.company.Tax3ExcludeBse && r.exchNew == QLatin1String("BSE"))
        r.tax3 = Decimal();
    r.brok = s.brok;
    r.gross = s.gross;
    r.qty = s.qty;
    r.units = s.units;
    if (!s.qty.isZero()) {
        r.avgPrice = roundAway(s.priceQty / s.qty, 9);
        r.avgNetPrice = roundAway(s.netQty / s.qty, 9);
    }
    r.buyTurn = s.buy;
    r.saleTurn = s.sell;
    for (Decimal *v : {&r.stamp, &r.nseTax, &r.tax1, &r.tax2, &r.tax3, &r.tax4, &r.brok, &r.gross, &r.buyTurn, &r.saleTurn, &r.avgPrice,
                       &r.avgNetPrice})
        *v = paise(*v);
}

// On a day with GST: the row's branch and states from the client, its GST on
// the brokerage and the charges the flags name (a client with GST only), and
// its net amount after every charge and tax.
void taxRow(const ChargeDay &day, const ClientMaster &c, const GstMasters &gst, ScripRow &r)
{
    if (!day.gst.any())
        return;
    const GstMasters::States st = gst.statesOf(c);
    r.hasGst = true;
    r.brcode = c.branch;
    r.clientState = st.clientState;
    r.dealingState = st.dealingState;
    r.utState = st.utState;
    if (gst.flags.present && c.gst) {
        const GstFlags &f = gst.flags;
        Decimal base = r.brok;
        if (f.trxn)
            base += r.nseTax;
        if (f.stamp)
            base += r.stamp;
        if (f.tax1)
            base += r.tax1;
        if (f.tax2)
            base += r.tax2;
        if (f.tax3)
            base += r.tax3;
        if (f.tax4)
            base += r.tax4;
        const GstSplit split = SplitGst(base, day.gst, st.clientState, st.dealingState, st.utState);
        r.cgst = split.cgst;
        r.sgst = split.sgst;
        r.igst = split.igst;
        r.utt = split.utt;
        r.totalChrg = paise(base);
    }
    r.netAmt = r.gross - r.brok - r.nseTax - r.stamp - r.tax1 - r.tax2 - r.tax3 - r.tax4 - r.cgst - r.sgst - r.igst - r.utt;
}

// The rows of each client in turn, handed to `emit` one client at a time.
void buildRows(const ChargeDay &day, const QMap<QString, ClientGroups> &groups, const QHash<QString, ClientMaster> &clients,
               const GstMasters &gst, const QDate &postingDate, const std::function<void(const QList<ScripRow> &)> &emit)
{
    ClientRows rows;
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        const auto cit = clients.constFind(it.key());
        if (cit == clients.constEnd() || !cit->hasFixes)
            continue;
        const ClientMaster &c = *cit;
        const ClientGroups &list = it.value();
        keyEntries(day, list, c, rows);
        openRows(day, list, c, postingDate, rows);
        sumEntries(day, list, rows);
        const ClientRates rates{day.rates.fourLevels(day.exchange, QStringLiteral("STAMP"), c.code, c.stateCode, c.branch),
                                day.rates.clientOrCommon(day.exchange, QStringLiteral("TAX1"), c.code),
                                day.rates.clientOrCommon(day.exchange, QStringLiteral("TAX2"), c.code),
                                day.rates.fourLevels(day.exchange, QStringLiteral("TAX3"), c.code, c.stateCode, c.branch),
                                day.rates.percentTax4(day.exchange, c.code)};
        for (const int e : rows.order) {
            const ClientRows::Entry &entry = rows.entries[size_t(e)];
            ScripRow &r = rows.out[entry.at];
            chargeRow(day, c, rates, list.at(entry.sample), rows.sums[size_t(e)], r);
            taxRow(day, c, gst, r);
        }
        emit(rows.out);
    }
}

db::BulkLoad *openScripLoad(db::Database &db, std::optional<db::BulkLoad> &load)
{
    if (!load)
        load.emplace(db, QStringLiteral("SCRIPSUMCUR"),
                      QStringList{QStringLiteral("BILLDATE"), QStringLiteral("BILLNO"), QStringLiteral("BDATE"), QStringLiteral("CLIENTID"),
                       QStringLiteral("EXCHANGE"), QStringLiteral("EXCH_NEW"), QStringLiteral("C_TRADESTATUS"),
                       QStringLiteral("C_INSTRUMENT_TYPE"), QStringLiteral("C_SYMBOL"), QStringLiteral("C_EXPIRYDATE"),
                       QStringLiteral("C_STRIKEPRICE"), QStringLiteral("C_OPTIONTYPE"), QStringLiteral("C_SECURITYNAME"),
                       QStringLiteral("C_BRCODE"), QStringLiteral("C_TRN_QTY"), QStringLiteral("C_UNIT"),
                       QStringLiteral("C_TRADEPRICE"), QStringLiteral("C_NETPRICE"), QStringLiteral("GROSSAMT"),
                       QStringLiteral("BROK"), QStringLiteral("STAMP"), QStringLiteral("NSETAX"), QStringLiteral("TAX1"),
                       QStringLiteral("TAX2"), QStringLiteral("TAX3"), QStringLiteral("TAX4"), QStringLiteral("BUY_TURN"),
                       QStringLiteral("SALE_TURN"), QStringLiteral("C_DEALING_STATECD"), QStringLiteral("C_CLIENT_STATECD"),
                       QStringLiteral("C_UT_STATE"), QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST"),
                       QStringLiteral("UTT"), QStringLiteral("TOTAL_CHRG"), QStringLiteral("NETAMT")});
    return &*load;
}

void writeRow(db::BulkLoad &load, qint64 line, const ScripRow &r)
{
    {
        load.beginRow(line);
        load.date(r.billDate);
        load.text(r.billType);
        load.date(r.bdate);
        load.text(r.client);
        load.text(r.exchange);
        load.text(r.exchNew);
        LoadContract(load, {r.status, r.instrument, r.symbol, r.expiry, r.strike, r.optionType, r.securityName});
        load.text(r.brcode);
        LoadNumber(load, r.qty);
        LoadNumber(load, r.units);
        LoadNumber(load, r.avgPrice);
        LoadNumber(load, r.avgNetPrice);
        for (const Decimal &v : {r.gross, r.brok, r.stamp, r.nseTax, r.tax1, r.tax2, r.tax3, r.tax4, r.buyTurn, r.saleTurn})
            LoadNumber(load, v);
        load.text(r.dealingState);
        load.text(r.clientState);
        load.text(r.utState);
        if (r.hasGst) {
            for (const Decimal &v : {r.cgst, r.sgst, r.igst, r.utt, r.totalChrg, r.netAmt})
                LoadNumber(load, v);
        } else {
            for (int i = 0; i < 6; ++i)
                load.null();
        }
    }
}

} // namespace scripsummary_detail

using namespace scripsummary_detail;

void WriteScripRows(db::Database &db, const ChargeDay &day, const QMap<QString, ClientGroups> &groups,
                    const QHash<QString, ClientMaster> &clients, const GstMasters &gst, const QDate &postingDate)
{
    std::optional<db::BulkLoad> load;
    qint64 line = 0;
    buildRows(day, groups, clients, gst, postingDate, [&](const QList<ScripRow> &rows) {
        for (const ScripRow &r : rows) {
            try {
                writeRow(*openScripLoad(db, load), ++line, r);
            } catch (const db::BulkLoadError &e) {
                // the row's own value refused: its bill's client and contract, and the run
                throw db::BulkLoadError(e.line(), e.reason(),
                                        QStringLiteral("The bill line of %1 for %2 (%3 of %4)")
                                            .arg(r.client, r.securityName, r.billType, DateText::format(r.bdate)));
            }
        }
    });
    if (load)
        load->finish();
}

void DeleteScripSummary(db::Database &db, const QDate &tradeDate, const QString &client, const QString &billNo,
                        const QString &exchange)
{
    QString sql = QStringLiteral("DELETE FROM {SCRIPSUMCUR} WHERE BDATE = ? AND EXCHANGE = ? AND BILLNO = ?");
    QVariantList binds{tradeDate, exchange, billNo};
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND CLIENTID = ?");
        binds.append(client);
    }
    db.exec(sql, binds);
}

void BuildScripSummary(db::Database &db, const QDate &tradeDate, const QString &client, const QString &exchange,
                       const QString &billType, const QDate &postingDate, const CompanySettings &company)
{
    const ChargeDay day = ChargeDay::load(db, tradeDate, exchange, billType, company);
    const auto groups = LoadTradeGroups(db, tradeDate, exchange, billType, client, day.trnxSymbFlag);
    const auto clients = LoadClientMasters(db, exchange, client.isEmpty() ? QStringList() : QStringList{client});
    WriteScripRows(db, day, groups, clients, GstMasters::load(db, exchange), postingDate);
}

} // namespace kovra::charges
