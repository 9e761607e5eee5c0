// Brokerage from the clients' slabs: the day's trade groups gathered into
// one sum per contract, side and slab (and, in the variant, multiplier), each
// priced by exactly one slab, and the charge rows given in the order of their
// keys' whole texts whatever the codes hold. A client without a slab, or a
// lot-charged contract without its lot, refuses the run.
#include "billing/CustodialChargeRows.h"

#include "billing/CustodialShared.h"
#include "core/Refusal.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace kovra::billing::custodial {

namespace {

// The day's trade groups gathered as the slabs charge them: one sum per
// contract, side and slab (and, in the variant, multiplier), in the order of
// their keys' texts.
class SlabGroups {
public:
    // One per run of trade groups of the same key; runs of a key that
    // come apart are put together after, in the order of their keys.
    struct Acc {
        const TradeGroup *first = nullptr;   // its contract and side
        const Client *client = nullptr;
        const Slab *slab = nullptr;
        bool sameDaySlab = false;
        Decimal quantity;
        Decimal value, signedValue;   // Σ |q| × price and Σ q × price
        Decimal bseQuantity, bseValue;
    };

    SlabGroups(const CustodialRequest &r, const QList<TradeGroup> &trades, const QMap<QString, Client> &clients,
               const QHash<QString, Slab> &slabs, const Lots &lots)
        : m_r(r), m_trades(trades), m_clientOfRow(clients), m_slabs(slabs), m_lots(lots), m_clientBefore(size_t(trades.size()), 0)
    {
    }

    // Each key's texts looked at once: whether it is of futures, and of the
    // client of the group before; whether every text is plain.
    void scanTrades();
    // Every trade group summed into its key's run. Refuses a client without
    // a slab for an instrument and a lot-charged contract without its lot.
    void gather();
    // The runs in the order of their keys' whole texts.
    std::vector<int> keyOrder() const;
    // Whether two runs are of the same key.
    bool sameKey(int x, int y) const { return same(m_keys[size_t(x)], m_keys[size_t(y)]); }

    std::vector<Acc> accs;
    std::vector<char> futuresOfKey;

private:
    // Each row's key is its contract's text and the rest (side, slab, kind,
    // multiplier); each text is made once and keys hold their places.
    struct Key {
        int contract;   // in `contracts`
        int rest;       // in `rests`
    };

    bool same(const Key &a, const Key &b) const
    {
        if (m_plain[size_t(a.contract)] && m_plain[size_t(b.contract)])
            return a.contract == b.contract && a.rest == b.rest;
        return m_contracts.at(a.contract) + m_rests.at(a.rest) == m_contracts.at(b.contract) + m_rests.at(b.rest);
    }
    int contractOf(const TradeGroup &t);
    int restOf(const QString &text);
    int restOfGroup(const TradeGroup &t, const Slab *slab, bool sameDaySlab);
    std::vector<int> plainContractRanks() const;

    const CustodialRequest &m_r;
    const QList<TradeGroup> &m_trades;
    ClientOfRows m_clientOfRow;
    const QHash<QString, Slab> &m_slabs;
    const Lots &m_lots;
    std::vector<Key> m_keys;
    QStringList m_contracts;   // each with the '|' that follows it in a key
    QHash<QString, int> m_contractIndex;
    std::vector<int> m_contractOfKey;
    QStringList m_rests;
    QHash<QString, int> m_restIndex;
    // A contract's text, with its '|', holds four '|' but where a code holds
    // one; none of four is the start of another, and two keys of such
    // contracts are the same where their parts are.
    std::vector<char> m_plain;
    std::vector<char> m_clientBefore;
    bool m_allPlain = true;
    // The client of the group at hand.
    const Client *m_client = nullptr;
    // Where every key is plain, in place of `contracts`: each contract's key and client.
    std::vector<const ContractKey *> m_contractIds;
    std::vector<const Client *> m_clientOfContract;
    // Without the variant the rest is the slab's, its kind's and the side's:
    // each slab's rests found once.
    std::unordered_map<const Slab *, std::array<int, 4>> m_restsOfSlab;
};

void SlabGroups::scanTrades()
{
    // Where no code of the day holds a '|' (nor a character that its read
    // could have made of other bytes), every key's text is plain and its own:
    // the keys stand for their texts, which are never made.
    auto plainPart = [](QStringView part) {
        for (const QChar ch : part)
            if (ch == QLatin1Char('|') || ch.unicode() == 0 || ch == QChar::ReplacementCharacter)
                return false;
        return true;
    };
    for (qsizetype i = 0; i < m_trades.size(); ++i) {
        const TradeGroup &g = m_trades.at(i);
        const TradeGroup *t = i > 0 ? &m_trades.at(i - 1) : nullptr;
        if (t && t->id == g.id) {
            m_clientBefore[size_t(i)] = 1;
            continue;
        }
        m_clientBefore[size_t(i)] = t && t->client() == g.client();
        m_allPlain = m_allPlain && plainPart(g.id->client) && plainPart(g.id->contract) && plainPart(g.id->optionType);
        if (size_t(g.key) >= futuresOfKey.size())
            futuresOfKey.resize(size_t(g.key) + 1, 0);
        futuresOfKey[size_t(g.key)] = g.contract().startsWith(QLatin1String("FUT"));
    }
}

int SlabGroups::contractOf(const TradeGroup &t)
{
    if (size_t(t.key) >= m_contractOfKey.size())
        m_contractOfKey.resize(size_t(t.key) + 1, -1);
    int &c = m_contractOfKey[size_t(t.key)];
    if (c < 0 && m_allPlain) {
        c = int(m_contractIds.size());
        m_contractIds.push_back(t.id);
        m_clientOfContract.push_back(m_client);
        m_plain.push_back(1);
    } else if (c < 0) {
        const QString text = contractKey(*t.id) + QLatin1Char('|');
        auto it = m_contractIndex.constFind(text);
        if (it == m_contractIndex.cend()) {
            it = m_contractIndex.insert(text, int(m_contracts.size()));
            m_contracts.append(text);
            m_plain.push_back(text.count(QLatin1Char('|')) == 4);
        }
        c = *it;
    }
    return c;
}

int SlabGroups::restOf(const QString &text)
{
    auto it = m_restIndex.constFind(text);
    if (it == m_restIndex.cend()) {
        it = m_restIndex.insert(text, int(m_rests.size()));
        m_rests.append(text);
    }
    return *it;
}

int SlabGroups::restOfGroup(const TradeGroup &t, const Slab *slab, bool sameDaySlab)
{
    auto restText = [&]() -> QString {
        return QString::number(t.sign) + QLatin1Char('|') + QString::number(slab->id) + (sameDaySlab ? QStringLiteral("|SD") : QStringLiteral("|NN"))
               + (m_r.plumarNew ? QLatin1Char('|') + t.multiplier.toString() : QString());
    };
    if (m_r.plumarNew)
        return restOf(restText());
    auto [it, fresh] = m_restsOfSlab.try_emplace(slab, std::array<int, 4>{-1, -1, -1, -1});
    int &slot = it->second[(sameDaySlab ? 2 : 0) + (t.sign > 0 ? 1 : 0)];
    if (slot < 0)
        slot = restOf(restText());
    return slot;
}

void SlabGroups::gather()
{
    // The groups come client by client: the slab of the group before serves
    // the next of the same client, instrument and flag.
    const TradeGroup *chosenFor = nullptr;
    const Slab *chosen = nullptr;
    bool chosenSameDay = false;
    for (qsizetype i = 0; i < m_trades.size(); ++i) {
        const TradeGroup &t = m_trades.at(i);
        // (The slab chosen serves the groups after it until the client changes.)
        const bool sameClient = chosenFor && m_clientBefore[size_t(i)];
        if (!sameClient)
            m_client = &m_clientOfRow(t.client());
        if (!sameClient || (chosenFor->instrument != t.instrument && *chosenFor->instrument != *t.instrument)
            || chosenFor->sameDay != t.sameDay) {
            chosen = slabFor(m_slabs, t.client(), *t.instrument, t.sameDay, chosenSameDay);
            chosenFor = &t;
        }
        const bool sameDaySlab = chosenSameDay;
        const Slab *slab = chosen;
        if (!slab)
            throw Refusal(QStringLiteral("No brokerage slab of %1 for %2 (%3).").arg(dayText(m_r.tradeDate), t.client(), *t.instrument));
        const int rest = restOfGroup(t, slab, sameDaySlab);
        Key key{contractOf(t), rest};
        // The trades come in contract and side order: most share the group of the trade before.
        if (m_keys.empty() || !same(key, m_keys.back())) {
            m_keys.push_back(key);
            accs.push_back(Acc{&t, m_client, slab, sameDaySlab, {}, {}, {}, {}, {}});
        }
        Acc &a = accs.back();
        if (t.bse) {
            a.bseQuantity += t.quantity;
            a.bseValue += t.value;
        }
        a.quantity += t.quantity;
        a.value += t.value;
        if (t.sign > 0)
            a.signedValue += t.value;
        else if (t.sign < 0)
            a.signedValue -= t.value;
        if (slab->unit) {
            const QString &contract = t.contract();
            const std::optional<Decimal> lot = m_lots.value(contract);
            if (!lot || lot->sign() <= 0)
                throw Refusal(QStringLiteral("Contract %1 has no market lot: its brokerage per lot cannot be worked out.").arg(contract));
        }
    }
}

// Where every key is plain: each contract's place in the texts' order, each
// text's parts compared in place (a part that is the start of the other
// ends where the '|' after it meets the other's next character).
std::vector<int> SlabGroups::plainContractRanks() const
{
    std::vector<QString> strikes(m_contractIds.size());
    for (size_t i = 0; i < m_contractIds.size(); ++i)
        if (m_contractIds[i]->strike)
            strikes[i] = m_contractIds[i]->strike->toString();
    // (From part `from` on: those before it are the same.)
    auto before = [&](int x, int y, int from) {
        const ContractKey &a = *m_contractIds[size_t(x)], &b = *m_contractIds[size_t(y)];
        const QStringView pa[] = {a.client, a.contract, a.optionType, strikes[size_t(x)]};
        const QStringView pb[] = {b.client, b.contract, b.optionType, strikes[size_t(y)]};
        for (int i = from; i < 4; ++i) {
            const QStringView u = pa[i], v = pb[i];
            const qsizetype n = std::min(u.size(), v.size());
            const int c = QStringView(u.data(), n).compare(QStringView(v.data(), n));
            if (c != 0)
                return c < 0;
            if (u.size() != v.size())
                return u.size() < v.size() ? QLatin1Char('|') < v[n] : u[n] < QLatin1Char('|');
        }
        return false;
    };
    std::vector<int> ranked(m_contractIds.size());
    std::iota(ranked.begin(), ranked.end(), 0);
    // The groups come client by client: where each client's contracts come
    // together, the clients are put in order, then each client's contracts.
    struct Run {
        int from, to;
    };
    std::vector<Run> runs;
    std::unordered_set<const Client *> seen;
    bool together = true;
    for (int i = 0; i < int(m_contractIds.size());) {
        int j = i + 1;
        while (j < int(m_contractIds.size()) && m_clientOfContract[size_t(j)] == m_clientOfContract[size_t(i)])
            ++j;
        runs.push_back(Run{i, j});
        together = together && seen.insert(m_clientOfContract[size_t(i)]).second;
        i = j;
    }
    if (together) {
        std::sort(runs.begin(), runs.end(), [&](const Run &a, const Run &b) { return before(a.from, b.from, 0); });
        auto at = ranked.begin();
        for (const Run &run : runs) {
            const auto start = at;
            for (int i = run.from; i < run.to; ++i)
                *at++ = i;
            std::sort(start, at, [&](int x, int y) { return before(x, y, 1); });
        }
    } else {
        std::sort(ranked.begin(), ranked.end(), [&](int x, int y) { return before(x, y, 0); });
    }
    std::vector<int> contractRank(m_contractIds.size());
    for (size_t i = 0; i < ranked.size(); ++i)
        contractRank[size_t(ranked[i])] = int(i);
    return contractRank;
}

std::vector<int> SlabGroups::keyOrder() const
{
    std::vector<int> order(accs.size());
    std::iota(order.begin(), order.end(), 0);
    if (!std::all_of(m_plain.cbegin(), m_plain.cend(), [](char p) { return p != 0; })) {
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            const Key &a = m_keys[size_t(x)], &b = m_keys[size_t(y)];
            return m_contracts.at(a.contract) + m_rests.at(a.rest) < m_contracts.at(b.contract) + m_rests.at(b.rest);
        });
        return order;
    }
    // Where every contract's text is plain, its place among them decides,
    // then the rest's place among the rests.
    auto ranks = [](const QStringList &texts) {
        std::vector<int> ranked(size_t(texts.size())), rank(size_t(texts.size()));
        std::iota(ranked.begin(), ranked.end(), 0);
        std::sort(ranked.begin(), ranked.end(), [&](int x, int y) { return texts.at(x) < texts.at(y); });
        for (size_t i = 0; i < ranked.size(); ++i)
            rank[size_t(ranked[i])] = int(i);
        return rank;
    };
    const std::vector<int> restRank = ranks(m_rests);
    const std::vector<int> contractRank = m_allPlain ? plainContractRanks() : ranks(m_contracts);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const Key &a = m_keys[size_t(x)], &b = m_keys[size_t(y)];
        if (a.contract != b.contract)
            return contractRank[size_t(a.contract)] < contractRank[size_t(b.contract)];
        return restRank[size_t(a.rest)] < restRank[size_t(b.rest)];
    });
    return order;
}

// The charge row of one key's sums: its rate, its brokerage from the slab
// (per lot or on the value), the service tax split and, where no GST stage
// prices them, the statutory charges on the traded value.
void priceSlabRow(ChargeRow &row, const SlabGroups::Acc &a, const CustodialRequest &r, const Lots &lots, const Rates &rates,
                  const std::vector<char> &futuresOfKey)
{
    const TradeGroup &t = *a.first;
    row.key = t.key;
    row.id = t.id;
    row.sign = t.sign > 0 ? 1 : -1;
    row.quantity = a.quantity;
    const Decimal m = r.plumarNew ? t.multiplier : Decimal(1);
    const Client &c = *a.client;
    row.of = &c;
    row.futures = futuresOfKey[size_t(t.key)];
    const Decimal average = a.value / row.quantity;
    // The variant keeps nine places of a rate per unit where the client names none.
    const int places = r.plumarNew && !c.placesSet ? 9 : c.places;
    row.rate = CustodialCut(average, 4, c.round);
    if (a.slab->unit) {
        row.amount = CustodialUnitBrokerage(row.quantity, *lots.value(row.contract()), a.slab->perLot);
    } else {
        const Decimal &percent = a.sameDaySlab && row.sign < 0 ? a.slab->sellPercent : a.slab->buyPercent;
        row.amount = CustodialValueBrokerage(average, percent, row.quantity, places, c.round) * m;
    }
    const ServiceTaxSplit split = SplitServiceTax(row.amount, rates.combined, r.zema);
    row.taxOnTop = r.zema;
    row.brok = split.brokerage;
    row.stax = split.tax;
    row.turnover = r2(row.rate * row.quantity * m);
    if (r.plumarNew && a.bseQuantity.sign() > 0)
        row.turnoverBse = r2(CustodialCut(a.bseValue / a.bseQuantity, 4, c.round) * a.bseQuantity * m);
    else if (r.plumarNew)
        row.turnoverBse = Decimal();
    if (!rates.gst.any()) {
        const Decimal traded = a.signedValue.abs() * m;
        if (c.feeOn) {
            row.transaction = CustodialCut(traded * rates.trxnRate, places, c.round);
            row.sebi = CustodialCut(traded * rates.sebiRate, places, c.round);
            if (r.zema)
                row.staxTrxn = CustodialCut(traded * rates.trxnRate * rates.combined, places, c.round);
        }
        if (c.stampOn && row.sign > 0)
            row.stamp = CustodialCut(traded * rates.stampRate, places, c.round);
    }
}

} // namespace

QList<ChargeRow> slabRows(const CustodialRequest &r, const QList<TradeGroup> &trades, const QMap<QString, Client> &clients,
                          const QHash<QString, Slab> &slabs, const Lots &lots, const Rates &rates, TaxStage &tax)
{
    SlabGroups groups(r, trades, clients, slabs, lots);
    groups.scanTrades();
    groups.gather();
    // In the order of their keys, the first of a key taking in the rest.
    const std::vector<int> order = groups.keyOrder();
    QList<ChargeRow> out;
    out.reserve(qsizetype(groups.accs.size()));
    for (size_t i = 0; i < order.size();) {
        SlabGroups::Acc &a = groups.accs[size_t(order[i])];
        for (++i; i < order.size() && groups.sameKey(order[i], order[i - 1]); ++i) {
            const SlabGroups::Acc &more = groups.accs[size_t(order[i])];
            a.quantity += more.quantity;
            a.value += more.value;
            a.signedValue += more.signedValue;
            a.bseQuantity += more.bseQuantity;
            a.bseValue += more.bseValue;
        }
        ChargeRow &row = out.emplaceBack();
        priceSlabRow(row, a, r, lots, rates, groups.futuresOfKey);
        tax.apply(row);
    }
    return out;
}

} // namespace kovra::billing::custodial
