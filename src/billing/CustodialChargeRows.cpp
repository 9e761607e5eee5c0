// The charge rows of the custodial run: the day's trades summed per group
// exactly (in units, never rounded), each group in one fixed order, and each
// charge row priced once through the tax stage. Nothing here touches the
// database but the tax master's read of the day.
#include "billing/CustodialChargeRows.h"

#include "billing/CustodialShared.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <tuple>

namespace kovra::billing::custodial {

QList<TradeGroup> DayTrades::groups(const brokerage::SameDayDayRead &day, const brokerage::SameDayDayRows &paired)
{
    kinds(day);
    // A group's place by its kind, flag and side (-1: none yet).
    std::vector<int> index(size_t(m_kinds.size()) * 4, -1);
    // The rows come in no order of their groups: each adds to its
    // group's sums, kept apart from the groups' texts, and the groups are
    // made once their sums are whole.
    struct Made {
        int kind, key;
        bool sameDay;
        int sign;
    };
    // (Kept as units: a sum of Decimals is the sum of their units.)
    struct Sums {
        __int128 quantity = 0, value = 0;
    };
    auto add = [](__int128 &sum, const Decimal &d) {
        if (__builtin_add_overflow(sum, d.units(), &sum))
            throw std::overflow_error("Number too large");   // as Decimal says it
    };
    struct OwnSums {
        Decimal rows, brokRound, trnBrok;
    };
    std::vector<Made> made;
    std::vector<Sums> sums;
    std::vector<OwnSums> own;
    made.reserve(size_t(m_kinds.size()));
    sums.reserve(size_t(m_kinds.size()));
    auto take = [&](int row, const brokerage::SameDayRowState &state) {
        if (state.gone || state.quantity.isZero())
            return;
        const bool sameDay = state.flag == 'S';
        const int sign = state.quantity.sign();
        const int kind = m_kindOfRow[size_t(row)];
        int &place = index[size_t(kind) * 4 + (sameDay ? 2 : 0) + (sign > 0 ? 1 : 0)];
        if (place < 0) {
            place = int(sums.size());
            made.push_back(Made{kind, m_keyOfKind[size_t(kind)], sameDay, sign});
            sums.emplace_back();
            if (m_own)
                own.emplace_back();
        }
        Sums &g = sums[size_t(place)];
        const Decimal quantity = state.quantity.abs();
        add(g.quantity, quantity);
        add(g.value, quantity * m_price[size_t(row)]);
        if (m_own) {   // only brokerage taken from the trades reads them
            OwnSums &o = own[size_t(place)];
            o.rows += Decimal(1);
            o.brokRound += m_brokRound[size_t(row)];
            o.trnBrok += m_trnBrok[size_t(row)];
        }
    };
    for (int i = 0; i < paired.rows.size(); ++i)
        take(i, paired.rows.at(i));
    for (const brokerage::SameDayAddedRow &a : paired.added)
        take(a.copyOf, a.state);
    // In the order of contract (client, contract, option type, strike:
    // the read's key, ranked once), same-day flag, side, multiplier and exchange.
    std::vector<int> rank;
    day.keyPlaces(brokerage::SameDayDayRead::StrikeOrder::Number, rank);
    auto order = [&](int x, int y) {
        const Made &a = made[size_t(x)], &b = made[size_t(y)];
        if (a.key != b.key)
            return rank[size_t(a.key)] < rank[size_t(b.key)];
        if (a.sameDay != b.sameDay || a.sign != b.sign)
            return std::tuple(a.sameDay, a.sign) < std::tuple(b.sameDay, b.sign);
        const TradeGroup &ka = m_kinds[size_t(a.kind)], &kb = m_kinds[size_t(b.kind)];
        if (ka.multiplier != kb.multiplier || ka.bse != kb.bse)
            return std::tuple(ka.multiplier, ka.bse) < std::tuple(kb.multiplier, kb.bse);
        return *ka.instrument < *kb.instrument;
    };
    // (Their places sorted, each group then made once.)
    std::vector<int> places(made.size());
    std::iota(places.begin(), places.end(), 0);
    std::sort(places.begin(), places.end(), order);
    QList<TradeGroup> sorted;
    sorted.reserve(qsizetype(places.size()));
    for (const int p : places) {
        const Made &m = made[size_t(p)];
        TradeGroup &g = sorted.emplaceBack(m_kinds[size_t(m.kind)]);
        g.sameDay = m.sameDay;
        g.sign = m.sign;
        g.quantity = Decimal::fromUnits(sums[size_t(p)].quantity);
        g.value = Decimal::fromUnits(sums[size_t(p)].value);
        if (m_own) {
            g.rows = own[size_t(p)].rows;
            g.brokRound = own[size_t(p)].brokRound;
            g.trnBrok = own[size_t(p)].trnBrok;
        }
    }
    return sorted;
}

void DayTrades::kinds(const brokerage::SameDayDayRead &day)
{
    m_byKey.resize(size_t(day.keyCount()));
    m_first.resize(size_t(day.keyCount()));
    static const std::optional<Decimal> kOne = Decimal(1);
    for (size_t place = 0; place < m_kindOfRow.size(); ++place) {
        int &rowKind = m_kindOfRow[place];
        if (rowKind >= 0)
            continue;
        const int key = day.keyOf(int(place)), instrument = day.instrumentOf(int(place));
        // Where neither multiplier nor exchange is read, the key's first
        // kind of the instrument is the row's.
        First &first = m_first[size_t(key)];
        if (!m_multiplier && !m_bse && first.kind >= 0 && first.instrument == instrument) {
            rowKind = first.kind;
            continue;
        }
        const std::optional<Decimal> &multiplier = m_multiplier ? m_multiplierOf[place] : kOne;
        const bool bse = m_bse && m_bseOf[place];
        std::vector<int> &candidates = m_byKey[size_t(key)];
        for (const int k : candidates) {
            const Kind &kind = m_kindOf.at(size_t(k));
            if (kind.instrument == instrument && kind.multiplier == multiplier && kind.bse == bse) {
                rowKind = k;
                break;
            }
        }
        if (rowKind >= 0)
            continue;
        TradeGroup &g = m_kinds.emplace_back();
        g.key = key;
        g.id = &day.key(key);
        g.instrument = &day.instrument(instrument);
        g.multiplier = multiplier.value_or(Decimal());
        g.bse = bse;
        rowKind = int(m_kinds.size()) - 1;
        candidates.push_back(rowKind);
        if (first.kind < 0)
            first = First{instrument, rowKind};
        m_kindOf.push_back(Kind{instrument, multiplier, bse});
        m_keyOfKind.push_back(key);
    }
}

QString contractKey(const ContractKey &k)
{
    // A strike as its exact text.
    return k.client + QLatin1Char('|') + k.contract + QLatin1Char('|') + k.optionType + QLatin1Char('|')
           + (k.strike ? k.strike->toString() : QString());
}

void TaxStage::carveCess(ChargeRow &row) const
{
    const Decimal s = m_rates.combined * kHundred;
    row.stax = r2(row.stax);
    if (s.isZero())
        return;
    if (!m_rates.sbc.isZero())
        row.sbc = r2(row.stax / s * m_rates.sbc * kHundred);
    if (!m_rates.kkc.isZero())
        row.kkc = r2(row.stax / s * m_rates.kkc * kHundred);
    row.stax -= row.sbc + row.kkc;
}

Decimal TaxStage::charge(Charge which, bool on, const Client &c, bool futures, const Decimal &turnover, const Decimal &second)
{
    if (!on)
        return Decimal();
    static const QString kTrxn = QStringLiteral("TRXNTAX"), kStamp = QStringLiteral("STAMP"), kSebi = QStringLiteral("CUST_SEBI"),
                         kNse = QStringLiteral("NSE"), kBse = QStringLiteral("BSE");
    std::optional<Found> &it = m_slabs[which];
    if (!it) {
        const QString &type = which == Stamp ? kStamp : which == Sebi ? kSebi : kTrxn;
        const QString &exchange = which == TrxnNse ? kNse : which == TrxnBse ? kBse : m_r.exchange;
        Found f;
        f.slab = m_master->fourLevels(exchange, type, c.code, c.stateCode, c.branch);
        if (f.slab) {
            f.onTurnover = f.slab->valueBasis() == QLatin1String("P");
            f.futures = f.slab->futuresRate().value_or(Decimal());
            f.option = f.slab->optionRate().value_or(Decimal());
        }
        it = f;
    }
    if (!it->slab)
        return Decimal();
    const Decimal &basis = it->onTurnover ? turnover : second;
    return r2(basis * (futures ? it->futures : it->option) / kHundred);
}

void TaxStage::applyGst(ChargeRow &row)
{
    const Client &c = *row.of;
    // The rows come client by client: the client's master rows are found once.
    if (&c != m_found) {
        m_found = &c;
        m_slabs.fill(std::nullopt);
    }
    CustodialGstInput in;
    in.totalBrokerage = row.amount + (m_r.zema ? row.stax + row.sbc + row.kkc : Decimal());
    if (m_r.plumarNew) {
        // The part executed on BSE at BSE's rate, the rest at NSE's.
        const Decimal bse = row.turnoverBse.value_or(Decimal());
        const Decimal nse = row.turnover - bse;
        in.transaction = charge(TrxnNse, c.trxnSwitch, c, row.futures, nse, nse)
                         + charge(TrxnBse, c.trxnSwitch, c, row.futures, bse, bse);
    } else {
        in.transaction = charge(Trxn, c.trxnSwitch, c, row.futures, row.turnover, row.turnoverSp);
    }
    // Stamp duty is borne on purchases only.
    in.stamp = row.sign < 0 ? Decimal() : charge(Stamp, c.stampSwitch, c, row.futures, row.turnover, row.turnoverSp);
    in.sebi = charge(Sebi, c.sebiSwitch, c, row.futures, row.turnover, row.turnoverSp);
    in.inclusive = c.inclusive;
    in.sebiBearsGst = m_r.tradeDate >= kSebiGstFrom;
    in.place.sameState = c.sameState;
    in.place.unionTerritory = c.unionTerritory;
    in.place.rates = m_rates.gst;
    const CustodialGst g = ComputeCustodialGst(in);
    row.brok = g.brokerage;
    row.gst = g.onBrokerage;
    row.transaction = g.transaction;
    row.trxnGst = g.onTransaction;
    row.stamp = g.stamp;
    row.sebi = g.sebi;
    row.sebiGst = g.onSebi;
    row.stax = row.sbc = row.kkc = row.staxTrxn = Decimal();
}

QList<ChargeRow> ownBrokerageRows(const QList<TradeGroup> &trades, const QMap<QString, Client> &clients, const ExchangeParams &ex)
{
    struct Acc {
        ChargeRow row;
        Decimal rows, brokRound, trnBrok, turnover;
    };
    QMap<QString, Acc> groups;
    for (const TradeGroup &t : trades) {
        Acc &a = groups[contractKey(*t.id)];
        if (a.row.key < 0)
            a.row.key = t.key;
        a.row.id = t.id;
        a.row.quantity += t.quantity;
        a.rows += t.rows;
        a.brokRound += t.brokRound;
        a.trnBrok += t.trnBrok;
        a.turnover += t.value * t.multiplier;
    }
    QList<ChargeRow> out;
    for (Acc &a : groups) {
        if (a.trnBrok.isZero())
            continue;
        const Client &c = clientOf(clients, a.row.client());
        a.row.of = &c;
        a.row.futures = a.row.contract().startsWith(QLatin1String("FUT"));
        const Decimal perUnit = CustodialCut(a.brokRound / a.rows, c.places, c.round);
        a.row.amount = perUnit * a.row.quantity;
        a.row.brok = a.row.amount;
        a.row.stax = r2(a.row.amount * ex.staxPer / kHundred);
        a.row.taxOnTop = true;
        a.row.turnover = r2(a.turnover);
        a.row.turnoverSp = a.row.turnover;
        out.append(std::move(a.row));
    }
    return out;
}

} // namespace kovra::billing::custodial
