#include "billing/CustodialRun.h"

#include "brokerage/SameDayBrokerage.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/Lookups.h"
#include "core/Counted.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/RowReader.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <array>
#include <numeric>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kovra::billing {

namespace {

const Decimal kHundred(100);
Decimal r2(const Decimal &v) { return v.roundHalfAway(2); }
QString dayText(const QDate &d) { return d.toString(QStringLiteral("dd-MM-yyyy")); }

// A number handed to a bulk load as units and places, the fewest that hold it
// (as its text would give them), without making that text first; a number of
// more than 18 digits goes as its text.
void putNumber(db::BulkLoad &load, const Decimal &d)
{
    static constexpr quint64 kPow10[] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL,
                                         1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL,
                                         100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
                                         1000000000000000000ULL};
    const __int128 u = d.units();
    if (u == 0) {   // most charge columns of a row
        load.number(FixedDecimal{0, 0});
        return;
    }
    const unsigned __int128 m = u < 0 ? -static_cast<unsigned __int128>(u) : static_cast<unsigned __int128>(u);
    // (A magnitude of 64 bits is divided in 64 bits: the 128-bit division is a library call.)
    const unsigned __int128 whole = m >> 64 == 0 ? quint64(m) / kPow10[Decimal::kPlaces] : m / kPow10[Decimal::kPlaces];
    quint64 fraction = quint64(m - whole * kPow10[Decimal::kPlaces]);
    int places = 0;
    if (fraction != 0) {
        places = Decimal::kPlaces;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --places;
        }
    }
    if (whole >= kPow10[Decimal::kPlaces - places]) {
        load.number(d);
        return;
    }
    const qint64 units = qint64(quint64(whole) * kPow10[places] + fraction);
    load.number(FixedDecimal{u < 0 ? -units : units, places});
}

// The SEBI fee bears GST from this trade date on.
const QDate kSebiGstFrom(2022, 7, 18);

} // namespace

Decimal CustodialCut(const Decimal &value, int places, bool round)
{
    return round ? value.roundHalfAway(places) : value.truncate(places);
}

Decimal CustodialValueBrokerage(const Decimal &averagePrice, const Decimal &percent, const Decimal &quantity, int places, bool round)
{
    return CustodialCut(averagePrice * percent / kHundred, places, round) * quantity;
}

Decimal CustodialUnitBrokerage(const Decimal &quantity, const Decimal &lot, const Decimal &perLot)
{
    return quantity / lot * perLot;
}

ServiceTaxSplit SplitServiceTax(const Decimal &amount, const Decimal &rate, bool taxOnTop)
{
    if (taxOnTop)
        return {amount, amount * rate};
    // (Without a rate the amount divides by one: it is the brokerage as it stands.)
    const Decimal brokerage = rate.isZero() ? r2(amount) : r2(amount / (Decimal(1) + rate));
    return {brokerage, amount - brokerage};
}

Decimal GstPlace::totalRate() const
{
    if (!sameState)
        return rates.igst;
    return rates.cgst + (unionTerritory ? rates.utt : rates.sgst);
}

GstParts GstOn(const Decimal &amount, const GstPlace &place)
{
    GstParts g;
    if (place.sameState) {
        g.cgst = r2(amount * place.rates.cgst / kHundred);
        (place.unionTerritory ? g.utt : g.sgst) = r2(amount * (place.unionTerritory ? place.rates.utt : place.rates.sgst) / kHundred);
    } else {
        g.igst = r2(amount * place.rates.igst / kHundred);
    }
    return g;
}

CustodialGst ComputeCustodialGst(const CustodialGstInput &in)
{
    CustodialGst out;
    out.transaction = r2(in.transaction);
    out.stamp = r2(in.stamp);
    out.sebi = r2(in.sebi);
    if (out.transaction.sign() > 0)
        out.onTransaction = GstOn(out.transaction, in.place);
    if (out.sebi.sign() > 0 && in.sebiBearsGst)
        out.onSebi = GstOn(out.sebi, in.place);
    Decimal b = r2(in.totalBrokerage);
    if (in.inclusive)
        b -= out.transaction + out.onTransaction.total() + out.stamp + out.sebi + out.onSebi.total();
    const Decimal rate = in.place.totalRate();
    if (!in.inclusive) {
        out.onBrokerage = GstOn(b, in.place);
    } else if (!rate.isZero()) {
        // The GST that the brokerage contains, shared out by the parts' rates.
        const Decimal contained = b - r2(b / (Decimal(1) + rate / kHundred));
        GstParts &g = out.onBrokerage;
        if (in.place.sameState) {
            g.cgst = r2(contained * in.place.rates.cgst / rate);
            (in.place.unionTerritory ? g.utt : g.sgst) =
                r2(contained * (in.place.unionTerritory ? in.place.rates.utt : in.place.rates.sgst) / rate);
        } else {
            g.igst = r2(contained * in.place.rates.igst / rate);
        }
        b -= g.total();
    }
    out.brokerage = b;
    out.debit = b + out.onBrokerage.total() + out.transaction + out.onTransaction.total() + out.stamp + out.sebi + out.onSebi.total();
    return out;
}

namespace {

// --- what the run reads before it changes anything ---

struct ExchangeParams {
    QString brokAccount, staxAccount, sbcAccount, kkcAccount, stampAccount, trxnAccount, sebiAccount, defaultState;
    QDate yearFrom, yearTo;
    Decimal staxPer;   // the exchange's current service tax, for brokerage taken from the trades
};

struct Client {
    QString code, name, gstReg, branch, stateCode;
    QString clientState, dealingState;
    bool unionTerritory = false;
    bool sameState = true;   // its state is the dealing state
    int places = 4;
    bool placesSet = false;
    bool round = false;
    bool inclusive = false;
    bool feeOn = false, stampOn = false;                       // the client's charge switches of the exchange
    bool trxnSwitch = false, stampSwitch = false, sebiSwitch = false;   // its custodial charge switches
};

// The client of a code, without a copy of it; a code not read gives a client of no settings.
const Client &clientOf(const QMap<QString, Client> &clients, const QString &code)
{
    static const Client none;
    const auto it = clients.constFind(code);
    return it == clients.cend() ? none : *it;
}

// The client of the rows, found again only when the code changes: the rows
// come client by client.
class ClientOfRows {
public:
    explicit ClientOfRows(const QMap<QString, Client> &clients) : m_clients(clients) {}
    const Client &operator()(const QString &code)
    {
        if (!m_client || code != m_code) {
            m_client = &clientOf(m_clients, code);
            m_code = code;
        }
        return *m_client;
    }

private:
    const QMap<QString, Client> &m_clients;
    QString m_code;
    const Client *m_client = nullptr;
};

struct Slab {
    qint64 id = 0;
    bool unit = false;   // on the "Unit" basis, else on "Value"
    Decimal buyPercent, sellPercent, perLot;
};

QString slabKey(const QString &client, const QString &type, const QString &instrument)
{
    return client + QLatin1Char('|') + type + QLatin1Char('|') + instrument;
}

const QString kNotForward = QStringLiteral("COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF')");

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

// The clients of the day's custodial trades (brought and carried forward
// rows aside), given with the instruments each trades, as their master rows
// give them. Codes missing from the client master are refused.
QMap<QString, Client> readClients(db::Database &db, const CustodialRequest &r, const ExchangeParams &ex,
                                  const QList<QPair<QString, QString>> &instruments)
{
    QHash<QString, bool> unionTerritories;
    db::Query s = db.query(QStringLiteral("SELECT STATEID, UT FROM {STATEMST} WHERE STATEID IS NOT NULL"));
    while (s.next())
        unionTerritories.insert(s.text(0).trimmed(), s.text(1).trimmed() == QLatin1String("Y"));

    QStringList codes;
    for (const auto &[code, instrument] : instruments)
        if (codes.isEmpty() || codes.last() != code)
            codes << code;
    const bool stampOff =
        Settings::flag(r.plumarNew ? QStringLiteral("WaiveCustStampDuty") : QStringLiteral("CustGstStampDutyOff"), r.company);
    auto on = [](const QString &v) { return !v.trimmed().isEmpty() && v.trimmed() != QLatin1String("N"); };
    auto yes = [](const QString &v) { return v.trimmed() == QLatin1String("Y"); };
    QMap<QString, Client> out;
    // A bound list of codes at a time.
    constexpr int kChunk = 500;
    for (int from = 0; from < codes.size(); from += kChunk) {
        const int n = std::min(kChunk, int(codes.size()) - from);
        QVariantList binds{r.exchange};
        for (int i = 0; i < n; ++i)
            binds << codes.at(from + i);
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
            c.clientState = text(5).trimmed().isEmpty() ? ex.defaultState : text(5).trimmed();
            c.dealingState = text(6).trimmed().isEmpty() ? ex.defaultState : text(6).trimmed();
            c.unionTerritory = unionTerritories.value(c.dealingState);
            c.sameState = c.clientState == c.dealingState;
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
    QStringList unknown;
    for (const QString &code : codes)
        if (!out.contains(code))
            unknown << code;
    if (!unknown.isEmpty())
        throw Refusal(QStringLiteral("Custodial trades of %1 are of codes missing from the client master: %2")
                          .arg(dayText(r.tradeDate), unknown.join(QStringLiteral(", "))));
    return out;
}

// The slabs valid on the trade date, one per client, kind and instrument:
// the latest period, then the row entered last.
QHash<QString, Slab> readSlabs(db::Database &db, const CustodialRequest &r)
{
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
        s.sellPercent = q.isNull(6) ? s.buyPercent : q.decimal(6);
        s.perLot = q.decimal(7);
        out.insert(key, s);
    }
    return out;
}

// The one slab that prices a trade: for same-day quantity the client's
// same-day slab of the instrument, else its all-type one; for the rest (and
// same-day quantity without a same-day slab) its normal slab of the
// instrument, else the all-type one.
const Slab *slabFor(const QHash<QString, Slab> &slabs, const QString &client, const QString &instrument, bool sameDay, bool &sameDaySlab)
{
    sameDaySlab = false;
    if (sameDay) {
        for (const QString &i : {instrument, QStringLiteral("AllTyp")}) {
            auto it = slabs.constFind(slabKey(client, QStringLiteral("SD"), i));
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
        if (!slabFor(slabs, client, instrument, false, sameDay))
            missing << client + QStringLiteral(" (") + instrument + QLatin1Char(')');
    }
    if (!missing.isEmpty())
        throw Refusal(QStringLiteral("No brokerage slab of %1 on %2 for: %3")
                          .arg(r.exchange, dayText(r.tradeDate), missing.join(QStringLiteral(", "))));
}

// --- the charge rows ---

// A client's contract, option type and strike, as the day read holds them.
using ContractKey = brokerage::SameDayDayRead::Key;

struct ChargeRow {
    int key = -1;   // the day read's key of its client, contract, option type and strike
    const ContractKey *id = nullptr;   // and what that key stands for
    const Client *of = nullptr;        // its client's settings
    int sign = 0;   // 1: a buy, -1: a sale, 0: no side (brokerage taken from the trades)
    bool futures = false;   // its contract is of futures
    Decimal quantity, rate, amount, brok, stax, sbc, kkc, staxTrxn, turnover, turnoverSp;
    std::optional<Decimal> turnoverBse;
    Decimal transaction, stamp, sebi;
    GstParts gst, trxnGst, sebiGst;
    QString gstBillNo;
    std::optional<qint64> gstNo;
    bool billCopied = false;
    const QString &client() const { return id->client; }
    const QString &contract() const { return id->contract; }
    // "BUY", "SELL" or empty.
    QString side() const { return sign > 0 ? QStringLiteral("BUY") : sign < 0 ? QStringLiteral("SELL") : QString(); }
    // The service tax is charged on top of the brokerage (brokerage taken from
    // the trades, or the ZEMA setting), not carved out of the amount.
    bool taxOnTop = false;
    // What the row's DEBIT holds: the service tax only when the amount contains it.
    Decimal debit() const
    {
        const Decimal charges = brok + gst.total() + transaction + trxnGst.total() + stamp + sebi + sebiGst.total();
        return taxOnTop ? charges : charges + stax + sbc + kkc;
    }
};

struct TradeGroup {
    int key = 0;   // the day read's key of its client, contract, option type and strike
    const ContractKey *id = nullptr;   // and what that key stands for
    const QString *instrument = nullptr;
    const QString &client() const { return id->client; }
    const QString &contract() const { return id->contract; }
    bool sameDay = false;
    bool bse = false;   // executed on BSE
    int sign = 1;
    Decimal value, multiplier, quantity, rows, brokRound, trnBrok;   // value: sum of |quantity| x price
};

// The day's trades summed per contract, instrument, same-day flag, side,
// multiplier and exchange of execution. The sums the charge rows take from
// them (quantity and quantity x price) are exact, so trades at different
// prices share a group. The trades come from the pairing's read of the day:
// each row's price and brokerage as read, its flag and quantity as the
// pairing left them, and the rows the pairing added. Only what the run's
// kind of brokerage takes is read: the multiplier where brokerage is taken
// from the trades or the variant prices on it, the exchange of execution for
// the variant, the trades' brokerage where it is taken from them (groups
// that differ in nothing else would add up to the same charge rows).
class DayTrades {
public:
    explicit DayTrades(const CustodialRequest &r) : m_multiplier(r.plumarNew || !r.system), m_bse(r.plumarNew), m_own(!r.system) {}

    // What the groups take of each row, besides the pairing's own columns.
    QString columns() const
    {
        QString out = QStringLiteral("TRADEPRICE");
        if (m_multiplier)
            out += QStringLiteral(", COALESCE(MULTIPLIER, 1)");
        if (m_bse)
            out += QStringLiteral(", CASE WHEN EXCH_NEW = 'BSE' THEN 1 ELSE 0 END");
        if (m_own)
            out += QStringLiteral(", BROKROUND, TRN_BROK");
        return out;
    }

    // One row of the read: the pairing's columns first (client, contract,
    // option type, strike, instrument), then ours from `c`.
    // `place`: the row's place in the read, the next one.
    void add(const db::RowReader &q, int c, int place)
    {
        Q_ASSERT(size_t(place) == m_price.size());
        m_kindOfRow.push_back(-1);
        m_price.push_back(q.decimal(c++).value_or(Decimal()));
        if (m_multiplier)
            m_multiplierOf.push_back(q.decimal(c++));
        if (m_bse)
            m_bseOf.push_back(q.integer(c++) == 1);
        if (m_own) {
            m_brokRound.push_back(q.decimal(c).value_or(Decimal()));
            m_trnBrok.push_back(q.decimal(c + 1).value_or(Decimal()));
        }
    }

    // `day`: the read that gave the rows.
    QList<TradeGroup> groups(const brokerage::SameDayDayRead &day, const brokerage::SameDayDayRows &paired)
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

private:
    // The kind of each row not yet given one: its read's key and
    // instrument, multiplier and exchange of execution.
    void kinds(const brokerage::SameDayDayRead &day)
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

    struct Kind {
        int instrument = 0;
        std::optional<Decimal> multiplier;
        bool bse = false;
    };
    bool m_multiplier, m_bse, m_own;
    std::vector<std::vector<int>> m_byKey;   // kinds by the read's key
    struct First {
        int instrument = -1, kind = -1;
    };
    std::vector<First> m_first;   // the first kind of each key
    std::vector<Kind> m_kindOf;
    std::vector<TradeGroup> m_kinds;
    std::vector<int> m_keyOfKind;   // the read's key of each kind
    // Each row read, by its place: its kind in m_kinds (the group but for
    // its flag and side; -1 until given one) and what it adds to the sums.
    std::vector<int> m_kindOfRow;
    std::vector<Decimal> m_price, m_brokRound, m_trnBrok;
    std::vector<std::optional<Decimal>> m_multiplierOf;
    std::vector<char> m_bseOf;
};

QString contractKey(const ContractKey &k)
{
    // A strike as its exact text.
    return k.client + QLatin1Char('|') + k.contract + QLatin1Char('|') + k.optionType + QLatin1Char('|')
           + (k.strike ? k.strike->toString() : QString());
}

struct Rates {
    Decimal combined, sbc, kkc;   // fractions
    charges::GstRates gst;
    Decimal trxnRate, sebiRate, stampRate;   // fractions of the traded value, where no GST stage prices the charges
};

// What each charge row bears once priced: under GST the charges of the tax
// master and GST on them and on the brokerage (GST replaces service tax: a
// row under GST carries none); else the service tax cess parts carved out of
// the tax, the tax taken to the paisa first, as the charge row keeps it.
class TaxStage {
public:
    // Reads what the rows take: the tax master of the day, under GST.
    TaxStage(db::Database &db, const CustodialRequest &r, const Rates &rates) : m_r(r), m_rates(rates), m_gst(rates.gst.any())
    {
        if (m_gst)
            m_master.emplace(charges::TaxMasterDay::load(db, m_r.tradeDate));
    }

    void apply(ChargeRow &row)
    {
        if (m_gst)
            applyGst(row);
        else
            carveCess(row);
    }

private:
    void carveCess(ChargeRow &row) const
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

    // The master rows a row may take: of a tax type and exchange.
    enum Charge { Trxn, TrxnNse, TrxnBse, Stamp, Sebi, kCharges };
    struct Found {
        const charges::TaxRateRow *slab = nullptr;
        bool onTurnover = true;   // the charge is on the turnover, else on the second basis
        Decimal futures, option;  // its rates, in percent
    };

    Decimal charge(Charge which, bool on, const Client &c, bool futures, const Decimal &turnover, const Decimal &second)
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

    void applyGst(ChargeRow &row)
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

    const CustodialRequest &m_r;
    const Rates &m_rates;
    const bool m_gst;
    std::optional<charges::TaxMasterDay> m_master;
    const Client *m_found = nullptr;
    std::array<std::optional<Found>, kCharges> m_slabs;
};


// The market lot of each contract of the exchange, where a slab of the
// day prices by lots (else none is read): the first row of a name, none
// where it has no lot.
using Lots = QHash<QString, std::optional<Decimal>>;
Lots readLots(db::Database &db, const CustodialRequest &r, const QHash<QString, Slab> &slabs)
{
    Lots out;
    if (std::none_of(slabs.cbegin(), slabs.cend(), [](const Slab &s) { return s.unit; }))
        return out;
    db::Query q = db.query(QStringLiteral("SELECT CONTNAME, MKTLOT FROM {CUCONTRACTS} WHERE EXCHANGE = ?"), {r.exchange});
    while (q.next())
        if (!out.contains(q.text(0)))
            out.insert(q.text(0), q.isNull(1) ? std::nullopt : std::optional<Decimal>(q.decimal(1)));
    return out;
}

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

// Brokerage from the client's slabs: one row per contract, side and slab,
// each through the tax stage as it is made.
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

// Brokerage the trades carry: one row per contract, both sides together.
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

// --- the ledger ---

struct NoteKey {
    QString gstBillNo;
    std::optional<qint64> gstNo;
};

// The notes of one contract side: the first one read, and whether another
// carries a different GST bill.
struct Notes {
    NoteKey first;
    bool twoBills = false;
};

// The custodian notes of the day per contract side (and per contract, for
// rows without a side): their GST bill numbers, by the day read's key of the
// contract and the side the notes name ("BUY", "SELL", "*" or none; notes of
// another side are never looked for).
class DayNotes {
public:
    enum Side { Buy, Sell, Any, None, kSides };

    DayNotes(db::Database &db, const CustodialRequest &r, const brokerage::SameDayDayRead &day, bool anySide)
    {
        // A side's notes give the GST bill of the first of them in the order
        // of client, contract, flag and bill. Where every side has one bill
        // the order changes nothing, and the notes are read as they come.
        if (!read(db, r, day, anySide, false))
            read(db, r, day, anySide, true);
    }

    // The notes of a contract side, or none.
    const Notes *find(int key, Side side) const
    {
        if (key < 0)
            return nullptr;
        const Entry &e = m_notes[size_t(key) * kSides + side];
        return e.found ? &e.notes : nullptr;
    }
    // A charge row's side as the notes name it, or `none` where it has no side.
    static Side sideOf(int sign, Side none) { return sign > 0 ? Buy : sign < 0 ? Sell : none; }

private:
    struct Entry {
        Notes notes;
        bool found = false;
    };
    // The side a note names, its flag trimmed; -1 for any other.
    static int sideOf(QByteArrayView flag)
    {
        if (flag == "BUY")
            return Buy;
        if (flag == "SELL")
            return Sell;
        const QString t = QString::fromUtf8(flag).trimmed();
        return t == QLatin1String("BUY") ? Buy : t == QLatin1String("SELL") ? Sell : t == QLatin1String("*") ? Any : t.isEmpty() ? None : -1;
    }
    // Gives false where a side has two bills and the notes were not read in order.
    bool read(db::Database &db, const CustodialRequest &r, const brokerage::SameDayDayRead &day, bool anySide, bool ordered)
    {
        m_notes.assign(size_t(day.keyCount()) * kSides, Entry());
        db::RowReader q(db, QStringLiteral("SELECT PARTY_CD, CONTNAME, OPTIONTYPE, STRIKEPRICE, BSFLAG, GSTBILLNO, GSTNO FROM {CUCPARTYCONT} "
                                           "WHERE EXCHANGE = ? AND PDATE = ?")
                                + (ordered ? QStringLiteral(" ORDER BY PARTY_CD, CONTNAME, BSFLAG, GSTBILLNO") : QString()),
                        {r.exchange, r.tradeDate});
        bool twoBills = false;
        // Many notes name one bill: its text is held once, shared by them
        // (and found again as the note before's without a look-up).
        QByteArray lastBillText;
        QString lastBill;
        QSet<QString> bills;
        while (q.next()) {
            // Notes of a contract the day has no trades of are never looked for.
            const int key = day.findKey(q.text(0), q.text(1), q.text(2), q.decimal(3));
            if (key < 0)
                continue;
            const int side = sideOf(q.text(4));
            if (side < 0 && !anySide)
                continue;
            const QByteArrayView billText = q.text(5);
            if (billText.isEmpty()) {
                lastBillText.clear();
                lastBill = q.string(5);
            } else if (billText != lastBillText) {
                lastBillText = billText.toByteArray();
                lastBill = *bills.insert(q.string(5));
            }
            const NoteKey n{lastBill, q.isNull(6) ? std::optional<qint64>() : std::optional<qint64>(q.integer(6))};
            if (side >= 0)
                twoBills = add(key, side, n) || twoBills;
            if (anySide)
                twoBills = add(key, Any, n) || twoBills;
            if (twoBills && !ordered)
                return false;
        }
        return true;
    }
    // Gives whether the side has two bills now.
    bool add(int key, int side, const NoteKey &n)
    {
        Entry &e = m_notes[size_t(key) * kSides + size_t(side)];
        if (!e.found) {
            e.notes = Notes{n, false};
            e.found = true;
        } else if (e.notes.first.gstBillNo != n.gstBillNo || e.notes.first.gstNo != n.gstNo) {
            e.notes.twoBills = true;
        }
        return e.notes.twoBills;
    }

    std::vector<Entry> m_notes;
};

struct Voucher {
    QString client, clientState, dealingState, branch, gstBillNo, gstReg;
    Decimal debit, brok, stax, sbc, kkc, cgst, sgst, igst, utt, transaction, sebi, stamp, taxable;

    // Every line to the paisa, and the client debited with exactly what the
    // other lines credit: the charges keep the client's places on the charge
    // rows, so their sums are rounded here.
    void settle()
    {
        for (Decimal *d : {&brok, &stax, &sbc, &kkc, &cgst, &sgst, &igst, &utt, &transaction, &sebi, &stamp})
            *d = r2(*d);
        debit = brok + stax + sbc + kkc + cgst + sgst + igst + utt + transaction + sebi + stamp;
        taxable = transaction + brok + sebi;
    }
};

// Work done on a second thread while this one goes on with the database
// (which stays on this thread). wait() gives back what the work threw; the
// work is always waited for before the object goes.
class Beside {
public:
    Beside() = default;
    Beside(const Beside &) = delete;
    Beside &operator=(const Beside &) = delete;
    ~Beside()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    void start(std::function<void()> work)
    {
        Q_ASSERT(!m_thread.joinable());
        m_thread = std::thread([this, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                m_error = std::current_exception();
            }
        });
    }
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }

private:
    std::thread m_thread;
    std::exception_ptr m_error;
};

QString billNumber(const CustodialRequest &r, const QString &client)
{
    return QStringLiteral("CCD/") + r.exchange + QLatin1Char('/') + r.tradeDate.toString(QStringLiteral("ddMMyyyy")) + QLatin1Char('/') + client;
}

} // namespace

namespace {

// Another operator's run of the day ended after this one read the day and
// before it took the day: what it read is read again.
struct DayRunMeanwhile {};

// The request as the run applies it: the variant has no tax on top of
// brokerage.
CustodialRequest effectiveRequest(const CustodialRequest &request)
{
    CustodialRequest r = request;
    if (r.plumarNew)
        r.zema = false;
    return r;
}

// Refuses, before anything is read for the run: no exchange, a trade or
// posting date missing, a posting date before the trade date or outside the
// financial year, either day locked. Gives the exchange's accounts.
ExchangeParams checkCustodialRequest(db::Database &db, const CustodialRequest &r)
{
    if (r.exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Select the exchange."), QStringLiteral("Combo1"));
    if (!r.tradeDate.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing"), QStringLiteral("Text1"));
    if (!r.postingDate.isValid())
        throw Refusal(QStringLiteral("Posting Date is Missing"), QStringLiteral("Text2"));
    if (r.postingDate < r.tradeDate)
        throw Refusal(QStringLiteral("The posting date %1 is before the trade date %2.").arg(dayText(r.postingDate), dayText(r.tradeDate)),
                      QStringLiteral("Text2"));
    const ExchangeParams ex = readExchange(db, r.exchange);
    for (const QDate &d : {r.tradeDate, r.postingDate}) {
        QDate lockDate;
        if (IsVoucherLocked(db, r.exchange, d, r.user, lockDate))
            throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
    }
    if (!ex.yearFrom.isValid() || !ex.yearTo.isValid() || r.postingDate < ex.yearFrom || r.postingDate > ex.yearTo)
        throw Refusal(QStringLiteral("Date should be in Financial Year!"), QStringLiteral("Text2"));
    return ex;
}

// The day's tax and charge rates, as fractions; a setting that is no rate
// refuses the run.
Rates readRates(db::Database &db, const CustodialRequest &r)
{
    Rates rates;
    rates.combined = (charges::GetStaxPer(db, r.tradeDate, r.exchange) + charges::GetSbcPer(db, r.tradeDate, r.exchange)
                      + charges::GetKkcPer(db, r.tradeDate, r.exchange))
                     / kHundred;
    rates.sbc = charges::GetSbcPer(db, r.tradeDate, r.exchange) / kHundred;
    rates.kkc = charges::GetKkcPer(db, r.tradeDate, r.exchange) / kHundred;
    if (r.plumarNew)
        rates.combined = rates.sbc = rates.kkc = Decimal();   // the variant charges no service tax
    rates.gst = charges::GstRates::load(db, r.tradeDate, r.exchange);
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

// What the run read of the day before anything changes. Built in place and
// never moved: the day's read and the tax stage hold on to its parts.
struct CustodialPlan {
    explicit CustodialPlan(const CustodialRequest &r) : dayTrades(r) {}
    CustodialPlan(const CustodialPlan &) = delete;
    CustodialPlan &operator=(const CustodialPlan &) = delete;

    ExchangeParams ex;
    qint64 runsBefore = 0;   // the day's runs when it was read
    Rates rates;
    DayTrades dayTrades;
    std::optional<brokerage::SameDayDayRead> day;
    QMap<QString, Client> clients;
    QHash<QString, Slab> slabs;
    Lots lots;
    std::optional<TaxStage> tax;
};

// The day read once, before anything changes: its clients and their
// instruments here, its rows for the same-day pairing and the charge rows,
// the slabs (every instrument of a slab-charged day has one) and the tax stage.
void readCustodialDay(db::Database &db, const CustodialRequest &r, CustodialPlan &p)
{
    p.rates = readRates(db, r);
    p.day.emplace(db, QStringLiteral("CUCTRNMAST"), r.tradeDate, r.exchange, p.dayTrades.columns(),
                  [&dayTrades = p.dayTrades](const db::RowReader &q, int c, int place) { dayTrades.add(q, c, place); });
    const QList<QPair<QString, QString>> instruments = p.day->clientsAndInstruments();
    p.clients = readClients(db, r, p.ex, instruments);
    p.slabs = readSlabs(db, r);
    if (r.system) {
        requireSlabs(r, p.slabs, instruments);
        p.lots = readLots(db, r, p.slabs);
    }
    p.tax.emplace(db, r, p.rates);
}

// Refuses a posting that could not be written whole: an account of the
// exchange the day's charges go to not set or not opened, a bill number too
// long, a client without a dealing state under GST.
void checkPostingAccounts(db::Database &db, const CustodialRequest &r, const CustodialPlan &p)
{
    const ExchangeParams &ex = p.ex;
    const Rates &rates = p.rates;
    QStringList problems;
    QSet<QString> needed;
    auto need = [&](const QString &account, const QString &what) {
        if (account.isEmpty())
            problems << QStringLiteral("the %1 account of %2 is not set").arg(what, r.exchange);
        else
            needed.insert(account);
    };
    need(ex.brokAccount, QStringLiteral("brokerage"));
    const bool gst = rates.gst.any();
    bool trxn = false, sebi = false, stamp = false;
    for (const Client &c : p.clients) {
        if (billNumber(r, c.code).size() > 30)
            problems << QStringLiteral("the bill number of %1 is longer than 30 characters").arg(c.code);
        if (gst) {
            if (c.dealingState.isEmpty()) {
                problems << QStringLiteral("%1 has no dealing state").arg(c.code);
                continue;
            }
            if (c.clientState != c.dealingState) {
                needed.insert(QStringLiteral("IGST-") + c.dealingState);
            } else {
                needed.insert(QStringLiteral("CGST-") + c.dealingState);
                needed.insert((c.unionTerritory ? QStringLiteral("UTT-") : QStringLiteral("SGST-")) + c.dealingState);
            }
            trxn = trxn || c.trxnSwitch;
            sebi = sebi || c.sebiSwitch;
            stamp = stamp || c.stampSwitch;
        } else if (r.system) {
            trxn = trxn || c.feeOn;
            sebi = sebi || c.feeOn;
            stamp = stamp || c.stampOn;
        }
    }
    if (trxn)
        need(ex.trxnAccount, QStringLiteral("transaction charge"));
    if (sebi)
        need(ex.sebiAccount, QStringLiteral("SEBI fee"));
    if (stamp)
        need(ex.stampAccount, QStringLiteral("stamp duty"));
    // Brokerage taken from the trades bears the exchange's current
    // service tax whatever the day's rate; the cess is carved out of
    // the tax only at a day's rate.
    if (!gst && (!rates.combined.isZero() || (!r.system && !ex.staxPer.isZero())))
        need(ex.staxAccount, QStringLiteral("service tax"));
    if (!gst && !rates.combined.isZero()) {
        if (!rates.sbc.isZero())
            need(ex.sbcAccount, QStringLiteral("SBC cess"));
        if (!rates.kkc.isZero())
            need(ex.kkcAccount, QStringLiteral("KKC cess"));
    }
    QStringList missing;
    for (const QString &account : needed)
        if (!ClientExists(db, account))
            missing << account;
    missing.sort();
    if (!missing.isEmpty())
        problems << QStringLiteral("accounts not opened: ") + missing.join(QStringLiteral(", "));
    if (!problems.isEmpty())
        throw Refusal(QStringLiteral("Brokerage of %1 cannot be posted: %2.").arg(dayText(r.tradeDate), problems.join(QStringLiteral("; "))));
}

// Trade rows cut at an earlier same-day boundary are joined again (the
// day's same-day flags are cleared with the pairing). Each added row goes
// back into its cut row in two statements; a row cut out of an added row
// (never written by this run) is taken back one at a time, the latest
// first. The day's read sees the rows as joined again; no split is left.
void rejoinCutRows(db::Database &db, const CustodialRequest &r, std::optional<brokerage::SameDayDayRead> &day, CustodialOutcome &out)
{
    const QVariantList splitDay{r.tradeDate, r.exchange};
    // The rows put back together change under the day's read: read again below.
    QList<qint64> rejoinedSerials;
    if (day) {
        db::Query q = db.query(QStringLiteral("SELECT CUT_SLNO, ADDED_SLNO FROM {CUST_SPLITS} WHERE TRADE_DATE = ? AND EXCHANGE = ?"), splitDay);
        while (q.next())
            rejoinedSerials << q.integer(0) << q.integer(1);
    }
    // (The added rows gathered once: a join of the splits on the added
    // serial, which no index covers, would pair every split with every other.)
    const bool chained = db.exists(QStringLiteral("SELECT 1 FROM {CUST_SPLITS} S WHERE S.TRADE_DATE = ? AND S.EXCHANGE = ? "
                                                  "AND S.CUT_SLNO IN (SELECT P.ADDED_SLNO FROM {CUST_SPLITS} P)"),
                                   splitDay);
    if (!chained) {
        db.exec(QStringLiteral("UPDATE {CUCTRNMAST} AS T SET TRN_QTY = T.TRN_QTY + A.TRN_QTY, "
                               "UNIT = CASE WHEN T.UNIT IS NULL THEN NULL ELSE T.UNIT + COALESCE(A.UNIT, 0) END "
                               "FROM {CUST_SPLITS} S JOIN {CUCTRNMAST} A ON A.TRN_SLNO = S.ADDED_SLNO "
                               "WHERE S.TRADE_DATE = ? AND S.EXCHANGE = ? AND T.TRN_SLNO = S.CUT_SLNO"),
                splitDay);
        out.rejoined += db.exec(QStringLiteral("DELETE FROM {CUCTRNMAST} WHERE TRN_SLNO IN "
                                               "(SELECT ADDED_SLNO FROM {CUST_SPLITS} WHERE TRADE_DATE = ? AND EXCHANGE = ?)"),
                                splitDay);
    } else {
        QList<QPair<qint64, qint64>> cuts;
        db::Query q = db.query(QStringLiteral("SELECT CUT_SLNO, ADDED_SLNO FROM {CUST_SPLITS} WHERE TRADE_DATE = ? AND EXCHANGE = ? "
                                              "ORDER BY ADDED_SLNO DESC"),
                               {r.tradeDate, r.exchange});
        while (q.next())
            cuts.append({q.integer(0), q.integer(1)});
        for (const auto &[cut, added] : cuts) {
            db.exec(QStringLiteral("UPDATE {CUCTRNMAST} SET TRN_QTY = TRN_QTY + (SELECT A.TRN_QTY FROM {CUCTRNMAST} A WHERE A.TRN_SLNO = ?), "
                                   "UNIT = CASE WHEN UNIT IS NULL THEN NULL ELSE UNIT + COALESCE((SELECT A.UNIT FROM {CUCTRNMAST} A "
                                   "WHERE A.TRN_SLNO = ?), 0) END WHERE TRN_SLNO = ? AND EXISTS (SELECT 1 FROM {CUCTRNMAST} A WHERE A.TRN_SLNO = ?)"),
                    {added, added, cut, added});
            out.rejoined += db.exec(QStringLiteral("DELETE FROM {CUCTRNMAST} WHERE TRN_SLNO = ?"), {added});
        }
    }
    // In one statement: the splits are still there to name the rows.
    if (day)
        day->readAgain(db, rejoinedSerials,
                       QStringLiteral("SELECT CUT_SLNO FROM {CUST_SPLITS} WHERE TRADE_DATE = ? AND EXCHANGE = ? "
                                      "UNION SELECT ADDED_SLNO FROM {CUST_SPLITS} WHERE TRADE_DATE = ? AND EXCHANGE = ?"),
                       splitDay + splitDay);
    db.exec(QStringLiteral("DELETE FROM {CUST_SPLITS} WHERE TRADE_DATE = ? AND EXCHANGE = ?"), {r.tradeDate, r.exchange});
}

// What an earlier run of the day wrote goes first: its ledger lines, its
// charge rows and its cuts of the trade rows.
void removeEarlierRun(db::Database &db, const CustodialRequest &r, CustodialPlan &p, CustodialOutcome &out, QString &step)
{
    out.removedLines = db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE VALUE_DATE = ? AND SCRIPCD = 'CDS' AND TRN_TYPE = 'C' AND EXCHANGE = ?"),
                               {r.tradeDate, r.exchange});
    step = QStringLiteral("2");
    out.removedRows = db.exec(QStringLiteral("DELETE FROM {CUST_CUCHARGES} WHERE TRADE_DATE = ? AND EXCHANGE = ?"), {r.tradeDate, r.exchange});
    rejoinCutRows(db, r, p.day, out);
}

// The cancelling run's end: the day's same-day flags cleared, so that the
// trades are as imported; gives its "done" text.
QString finishCancel(db::Database &db, const CustodialRequest &r, const CustodialOutcome &out)
{
    db.exec(QStringLiteral("UPDATE {CUCTRNMAST} SET BROKFLAG = NULL WHERE TRADE_DATE = ? AND EXCHANGE = ? AND BROKFLAG IS NOT NULL AND ")
                + kNotForward,
            {r.tradeDate, r.exchange});
    if (out.removedLines == 0 && out.removedRows == 0)
        return QStringLiteral("Nothing of %1 was posted: there was nothing to cancel.").arg(dayText(r.tradeDate));
    return QStringLiteral("Brokerage A/c Posting Cancelled Successfully!\n%1 and %2 of %3 removed")
        .arg(counted(out.removedLines, QStringLiteral("ledger line")), counted(out.removedRows, QStringLiteral("charge row")),
             dayText(r.tradeDate));
}

// The charge rows, made on a second thread from what the pairing leaves,
// while the pairing writes.
struct Charging {
    brokerage::SameDayDayRows dayRows;
    QList<TradeGroup> trades;
    QList<ChargeRow> rows;
    Beside thread;
};

void makeChargeRows(const CustodialRequest &r, CustodialPlan &p, Charging &c)
{
    c.trades = p.dayTrades.groups(*p.day, c.dayRows);
    if (r.system) {
        c.rows = slabRows(r, c.trades, p.clients, p.slabs, p.lots, p.rates, *p.tax);
    } else {
        c.rows = ownBrokerageRows(c.trades, p.clients, p.ex);
        for (ChargeRow &row : c.rows)
            p.tax->apply(row);
    }
}

// Same-day quantity of the clients with same-day slabs: all their contracts
// through an all-type slab, else those of their instruments. The pairing
// replaces the day's flags, writing only those that change (without a
// client to pair it clears them), and records each cut for the next run to
// join again; the charge rows start once the pairing has read the day.
void pairSameDay(db::Database &db, const CustodialRequest &r, CustodialPlan &p, Charging &c, CustodialOutcome &out,
                 const std::function<void(const QString &)> &progress)
{
    QMap<QString, QSet<QString>> sameDayClients;   // client -> instruments ("AllTyp": all)
    db::Query q = db.query(QStringLiteral("SELECT DISTINCT SLB_CLIENTCD, SLB_INSTRUMENT FROM {CUBROKSLAB} WHERE EXCHANGE = ? AND SLB_BROKTYPE = 'SD'"),
                           {r.exchange});
    while (q.next())
        sameDayClients[q.text(0)].insert(q.text(1));
    // The day's pairing in one pass: one read, which the charge rows take
    // their trades from too, and a few writes.
    if (progress && !sameDayClients.isEmpty())
        progress(QStringLiteral("Same Day"));
    const brokerage::SameDayDayResult paired = brokerage::setBFlagForDay(
        db, *p.day,
        [&](const QString &client, const QString &instrument) {
            const auto it = sameDayClients.constFind(client);
            return it != sameDayClients.cend() && (it->contains(QStringLiteral("AllTyp")) || it->contains(instrument));
        },
        true, c.dayRows, [&] { c.thread.start([&] { makeChargeRows(r, p, c); }); });
    if (!paired.cuts.isEmpty()) {
        db::BulkLoad load(db, QStringLiteral("CUST_SPLITS"),
                          {QStringLiteral("EXCHANGE"), QStringLiteral("TRADE_DATE"), QStringLiteral("CUT_SLNO"), QStringLiteral("ADDED_SLNO")});
        qint64 line = 0;
        for (const brokerage::SameDayCut &cut : paired.cuts) {
            load.beginRow(++line);
            load.text(r.exchange);
            load.date(r.tradeDate);
            load.integer(cut.cutSerial);
            load.integer(cut.addedSerial);
        }
        load.finish();
    }
    out.cutRows += paired.cuts.size();
    out.flaggedContracts += paired.groups;
    if (progress && !sameDayClients.isEmpty())
        progress(QStringLiteral("Same Day : %1 paired, %2 cut").arg(paired.groups).arg(paired.cuts.size()));
}

// Where the company copies the custodian notes' GST bill into the charges,
// each row takes its note's bill; a contract with two bills refuses the run.
void copyNoteBills(const CustodialRequest &r, const Rates &rates, const DayNotes &notes, QList<ChargeRow> &rows)
{
    const bool billCopy = r.plumar
                          && Settings::flag(r.plumarNew ? QStringLiteral("UseCustNoteGstBill") : QStringLiteral("CustGstBillCopy"), r.company)
                          && rates.gst.any();
    if (!billCopy)
        return;
    for (ChargeRow &row : rows) {
        const Notes *n = notes.find(row.key, DayNotes::sideOf(row.sign, DayNotes::None));
        if (n && n->twoBills)
            throw Refusal(QStringLiteral("%1 has two GST bill numbers for %2 %3 on %4.")
                              .arg(row.client(), row.contract(), row.side(), dayText(r.tradeDate)));
        if (n) {
            row.gstBillNo = n->first.gstBillNo;
            row.gstNo = n->first.gstNo;
        }
        row.billCopied = true;
    }
}

// One voucher per client, states and GST bill of its custodian notes, each
// row taken in as it is written; a row without a note is counted unposted.
class VoucherGathering {
public:
    VoucherGathering(const DayNotes &notes, CustodialOutcome &out) : m_notes(notes), m_out(out) {}

    void add(const ChargeRow &row)
    {
        const Notes *n = m_notes.find(row.key, DayNotes::sideOf(row.sign, DayNotes::Any));
        if (!n) {
            ++m_out.unposted;
            return;
        }
        const QString &gstBill = row.billCopied ? row.gstBillNo : n->first.gstBillNo;
        // The rows come client by client: most go to the voucher of the row
        // before. (A bill shared with the row before is the same without a
        // look at its text.)
        if (!m_last || m_lastClient != row.of
            || ((m_last->gstBillNo.constData() != gstBill.constData() || m_last->gstBillNo.size() != gstBill.size())
                && m_last->gstBillNo != gstBill)) {
            const Client &c = *row.of;
            m_lastClient = row.of;
            m_last = &m_vouchers[row.client() + QLatin1Char('|') + gstBill];
            Voucher &v = *m_last;
            v.client = row.client();
            v.clientState = c.clientState;
            v.dealingState = c.dealingState;
            v.branch = c.branch;
            v.gstBillNo = gstBill;
            v.gstReg = c.gstReg;
        }
        Voucher &v = *m_last;
        v.brok += r2(row.brok);
        v.stax += r2(row.stax);
        v.sbc += row.sbc;
        v.kkc += row.kkc;
        v.cgst += row.gst.cgst + row.trxnGst.cgst + row.sebiGst.cgst;
        v.sgst += row.gst.sgst + row.trxnGst.sgst + row.sebiGst.sgst;
        v.igst += row.gst.igst + row.trxnGst.igst + row.sebiGst.igst;
        v.utt += row.gst.utt + row.trxnGst.utt + row.sebiGst.utt;
        v.transaction += row.transaction;
        v.sebi += row.sebi;
        v.stamp += row.stamp;
    }

    QMap<QString, Voucher> &vouchers() { return m_vouchers; }

private:
    const DayNotes &m_notes;
    CustodialOutcome &m_out;
    QMap<QString, Voucher> m_vouchers;
    Voucher *m_last = nullptr;
    const Client *m_lastClient = nullptr;
};

// Every charge row into the day's charges in one bulk load, each taken into
// its voucher as it is written (unless no posting is asked for).
void writeChargeRows(db::Database &db, const CustodialRequest &r, const QList<ChargeRow> &rows, VoucherGathering &vouchers,
                     CustodialOutcome &out)
{
    db::BulkLoad load(db, QStringLiteral("CUST_CUCHARGES"),
                      {QStringLiteral("EXCHANGE"), QStringLiteral("TRADE_DATE"), QStringLiteral("CLIENTCD"), QStringLiteral("CONTNAME"),
                       QStringLiteral("OPTIONTYPE"), QStringLiteral("STRIKEPRICE"), QStringLiteral("DEBIT"), QStringLiteral("BROK"),
                       QStringLiteral("STAX"), QStringLiteral("BSFLAG"), QStringLiteral("MKTRATE"), QStringLiteral("CUST_QTY"),
                       QStringLiteral("CUST_TRXN"), QStringLiteral("STAX_TRXN"), QStringLiteral("CUST_SEBI"), QStringLiteral("CUST_STAMP"),
                       QStringLiteral("SBC_TAX"), QStringLiteral("KKC_TAX"), QStringLiteral("BILL_DATE"), QStringLiteral("GSTBILLNO"),
                       QStringLiteral("GSTNO"), QStringLiteral("SEBI_CHRG_CGST"), QStringLiteral("SEBI_CHRG_SGST"),
                       QStringLiteral("SEBI_CHRG_IGST"), QStringLiteral("SEBI_CHRG_UTT"), QStringLiteral("CGST"), QStringLiteral("SGST"),
                       QStringLiteral("IGST"), QStringLiteral("UTT"), QStringLiteral("CLIENT_STATECD"), QStringLiteral("DEALING_STATECD"),
                       QStringLiteral("DEALING_BRCODE"), QStringLiteral("TURNOVER"), QStringLiteral("TURNOVER_STRIKE"),
                       QStringLiteral("TURNOVER_SP"), QStringLiteral("TRXN_CHRG_CGST"), QStringLiteral("TRXN_CHRG_SGST"),
                       QStringLiteral("TRXN_CHRG_IGST"), QStringLiteral("TRXN_CHRG_UTT"), QStringLiteral("TOTAL_BROK"),
                       QStringLiteral("TURNOVER_BSE")});
    qint64 n = 0;
    const QString kBuy = QStringLiteral("BUY"), kSell = QStringLiteral("SELL"), kNoSide;
    for (const ChargeRow &row : rows) {
        const Client &c = *row.of;
        load.beginRow(++n);
        load.text(r.exchange);
        load.date(r.tradeDate);
        load.text(row.client());
        load.text(row.contract());
        load.text(row.id->optionType);
        if (!row.id->strike)
            load.null();
        else
            putNumber(load, *row.id->strike);
        putNumber(load, r2(row.debit()));
        putNumber(load, r2(row.brok));
        putNumber(load, r2(row.stax));
        load.text(row.sign > 0 ? kBuy : row.sign < 0 ? kSell : kNoSide);
        if (row.sign == 0) {
            load.null();
            load.null();
        } else {
            putNumber(load, row.rate);
            putNumber(load, row.quantity);
        }
        putNumber(load, row.transaction);
        putNumber(load, row.staxTrxn);
        putNumber(load, row.sebi);
        putNumber(load, row.stamp);
        putNumber(load, row.sbc);
        putNumber(load, row.kkc);
        if (row.billCopied) {
            load.date(r.postingDate);
            load.text(row.gstBillNo);
            if (!row.gstNo)
                load.null();
            else
                load.integer(*row.gstNo);
        } else {
            load.null();
            load.null();
            load.null();
        }
        for (const Decimal &d : {row.sebiGst.cgst, row.sebiGst.sgst, row.sebiGst.igst, row.sebiGst.utt, row.gst.cgst, row.gst.sgst,
                                 row.gst.igst, row.gst.utt})
            putNumber(load, d);
        load.text(c.clientState);
        load.text(c.dealingState);
        load.text(c.branch);
        putNumber(load, row.turnover);
        putNumber(load, Decimal());
        putNumber(load, row.turnoverSp);
        for (const Decimal &d : {row.trxnGst.cgst, row.trxnGst.sgst, row.trxnGst.igst, row.trxnGst.utt})
            putNumber(load, d);
        putNumber(load, r2(row.amount));
        if (row.turnoverBse)
            putNumber(load, *row.turnoverBse);
        else
            load.null();
        if (!r.dorsy)
            vouchers.add(row);
    }
    out.chargeRows = int(load.finish());
}

// The ledger lines of the day's vouchers, in one staged bulk load.
class VoucherLines {
public:
    enum class Kind { Income, Client, Tax };

    VoucherLines(db::Database &db, const CustodialRequest &r)
        : m_r(r), m_user(r.user.toUpper()), m_segment(r.exchange + QStringLiteral("-SX")),
          m_load(db, QStringLiteral("PARTYTRN"),
                 {QStringLiteral("WDATE"), QStringLiteral("TR_DATE"), QStringLiteral("VALUE_DATE"), QStringLiteral("CHQNO"),
                  QStringLiteral("QTY"), QStringLiteral("RATE"), QStringLiteral("MKT_RATE"), QStringLiteral("SCRIPCD"),
                  QStringLiteral("TRN_TYPE"), QStringLiteral("TRN_FLAG"), QStringLiteral("POSTED"), QStringLiteral("USERID"),
                  QStringLiteral("CONTROLNO"), QStringLiteral("EXCHANGE"), QStringLiteral("BILLNO"), QStringLiteral("SEGMENT"),
                  QStringLiteral("PARTY_CD"), QStringLiteral("NARR"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"),
                  QStringLiteral("BROK"), QStringLiteral("STAX"), QStringLiteral("ETAX_CLIENT"), QStringLiteral("CLIENT_STATECD"),
                  QStringLiteral("DEALING_STATECD"), QStringLiteral("DEALING_BRCODE"), QStringLiteral("GST_TAXABLE_AMT"),
                  QStringLiteral("P_CGST"), QStringLiteral("P_SGST"), QStringLiteral("P_IGST"), QStringLiteral("P_UTT"),
                  QStringLiteral("GSTBILLNO"), QStringLiteral("GSTREG_NO")},
                 db::BulkLoad::Mode::Staged)
    {
    }

    // One line of voucher v under its control and bill number. A negative
    // amount is a reversal: it goes to the other side.
    void write(const Voucher &v, qint64 control, const QString &billNo, const QString &party, const QString &narr, const Decimal &amount,
               Kind kind, const Decimal &brok, const Decimal &stax)
    {
        m_load.beginRow(++m_line);
        m_load.date(m_r.postingDate);
        m_load.date(m_r.tradeDate);
        m_load.date(m_r.tradeDate);
        for (int i = 0; i < 4; ++i)
            putNumber(m_load, Decimal());
        m_load.text(QStringLiteral("CDS"));
        m_load.text(QStringLiteral("C"));
        m_load.text(QStringLiteral("F"));
        m_load.text(QStringLiteral("Y"));
        m_load.text(m_user);
        m_load.integer(control);
        m_load.text(m_r.exchange);
        m_load.text(billNo);
        m_load.text(m_segment);
        m_load.text(party);
        m_load.text(narr);
        const bool debitSide = (kind == Kind::Client) == (amount.sign() >= 0);
        putNumber(m_load, debitSide ? amount.abs() : Decimal());
        putNumber(m_load, debitSide ? Decimal() : amount.abs());
        putNumber(m_load, brok);
        putNumber(m_load, stax);
        if (kind == Kind::Client)
            m_load.null();
        else
            m_load.text(v.client);
        if (kind == Kind::Tax) {
            m_load.null();
            m_load.null();
            m_load.null();
        } else {
            m_load.text(v.clientState);
            m_load.text(v.dealingState);
            m_load.text(v.branch);
        }
        if (kind == Kind::Client) {
            for (const Decimal &d : {v.taxable, v.cgst, v.sgst, v.igst, v.utt})
                putNumber(m_load, d.abs());
            m_load.text(v.gstBillNo);
            m_load.text(v.gstReg);
        } else {
            for (int i = 0; i < 7; ++i)
                m_load.null();
        }
    }

    void finish() { m_load.finish(); }

private:
    const CustodialRequest &m_r;
    const QString m_user;
    const QString m_segment;
    db::BulkLoad m_load;
    qint64 m_line = 0;
};

// Each voucher settled to the paisa and posted: the income and the client's
// debit, then each tax and charge that is not nil, under one control number
// of the voucher. Control numbers are drawn at once, so no other statement
// interrupts the load; the lines gather first (staged on SQLite) and reach
// the ledger and its indexes in one statement.
void postVouchers(db::Database &db, const CustodialRequest &r, const CustodialPlan &p, QMap<QString, Voucher> &vouchers,
                  CustodialOutcome &out, const std::function<void(const QString &)> &progress, QString &step)
{
    using Kind = VoucherLines::Kind;
    const ExchangeParams &ex = p.ex;
    step = QStringLiteral("7");
    for (Voucher &v : vouchers)
        v.settle();
    const QList<qint64> controls = vouchers.isEmpty() ? QList<qint64>() : db.nextSequences(vouchers.size());
    VoucherLines lines(db, r);
    const QString tradeText = dayText(r.tradeDate);
    int voucherIndex = 0;
    for (const Voucher &v : vouchers) {
        step = QStringLiteral("8");
        const qint64 control = controls.at(voucherIndex++);
        const QString billNo = billNumber(r, v.client);
        const QString name = p.clients[v.client].name;
        const auto write = [&](const QString &party, const QString &narr, const Decimal &amount, Kind kind, const Decimal &brok,
                               const Decimal &stax) { lines.write(v, control, billNo, party, narr, amount, kind, brok, stax); };
        write(ex.brokAccount, QStringLiteral("Brokerage-(") + tradeText + QLatin1Char(')'), v.brok, Kind::Income, v.brok.abs(), Decimal());
        write(v.client, QStringLiteral("Brokerage with Stax-(") + tradeText + QLatin1Char(')'), v.debit, Kind::Client, v.brok.abs(),
              v.stax.abs());
        const QList<QPair<QString, Decimal>> taxes{{QStringLiteral("CGST"), v.cgst},
                                                   {QStringLiteral("SGST"), v.sgst},
                                                   {QStringLiteral("IGST"), v.igst},
                                                   {QStringLiteral("UTT"), v.utt}};
        for (const auto &[kind, amount] : taxes)
            if (!amount.isZero())
                write(kind + QLatin1Char('-') + v.dealingState, kind + QStringLiteral(" -") + name, amount, Kind::Income, Decimal(), Decimal());
        if (!v.transaction.isZero())
            write(ex.trxnAccount, QStringLiteral("Transaction -") + name, v.transaction, Kind::Income, Decimal(), Decimal());
        if (!v.sebi.isZero())
            write(ex.sebiAccount, QStringLiteral("SEBI -") + name, v.sebi, Kind::Income, Decimal(), Decimal());
        if (!v.stamp.isZero())
            write(ex.stampAccount, QStringLiteral("STAMP DUTY -") + name, v.stamp, Kind::Income, Decimal(), Decimal());
        if (!v.stax.isZero())
            write(ex.staxAccount, QStringLiteral("BROK with Stax -") + name, v.stax, Kind::Tax, v.stax.abs(), Decimal());
        if (!v.sbc.isZero())
            write(ex.sbcAccount, QStringLiteral("SBC -") + name, v.sbc, Kind::Tax, v.sbc.abs(), Decimal());
        if (!v.kkc.isZero())
            write(ex.kkcAccount, QStringLiteral("KKC -") + name, v.kkc, Kind::Tax, v.kkc.abs(), Decimal());
        ++out.vouchers;
        if (progress)
            progress(v.client);
    }
    step = QStringLiteral("10");
    lines.finish();
}

// The day charged and posted, in the run's transaction: the same-day
// pairing, the charge rows and (unless no posting is asked for) the
// vouchers of the clients whose custodian notes are printed.
void chargeAndPost(db::Database &db, const CustodialRequest &r, CustodialPlan &p, CustodialOutcome &out,
                   const std::function<void(const QString &)> &progress, QString &step)
{
    step = QStringLiteral("4");
    Charging charging;
    pairSameDay(db, r, p, charging, out, progress);
    step = QStringLiteral("6");
    // Rows without a side (brokerage taken from the trades) look for the contract's notes of either side.
    const DayNotes notes(db, r, *p.day, !r.system);
    charging.thread.wait();
    copyNoteBills(r, p.rates, notes, charging.rows);
    VoucherGathering vouchers(notes, out);
    writeChargeRows(db, r, charging.rows, vouchers, out);
    if (!r.dorsy)
        postVouchers(db, r, p, vouchers.vouchers(), out, progress, step);
}

// The run's "done" text, with its counts.
QString custodialDoneText(const CustodialRequest &r, const CustodialOutcome &out)
{
    QString message = QStringLiteral("Brokerage Posting Completed\n%1 of %2: %3 and %4")
                          .arg(counted(out.chargeRows, QStringLiteral("charge row")), dayText(r.tradeDate),
                               r.dorsy ? QStringLiteral("no posting asked for") : counted(out.vouchers, QStringLiteral("voucher")) + QStringLiteral(" posted"),
                               counted(out.cutRows, QStringLiteral("trade row")) + QStringLiteral(" cut at the same-day quantity"));
    if (out.chargeRows == 0)
        message = QStringLiteral("No custodial trades of %1 on %2: nothing was charged or posted.").arg(r.exchange, dayText(r.tradeDate));
    if (out.unposted)
        message += QStringLiteral("\n%1 without a custodian contract note not posted: print the custodian notes and run again.")
                       .arg(counted(out.unposted, QStringLiteral("charge row")));
    return message;
}

CustodialOutcome postOnce(db::Database &db, const CustodialRequest &request, const std::function<void(const QString &)> &progress)
{
    const CustodialRequest r = effectiveRequest(request);
    // --- the plan: checks and reads, before anything changes ---
    CustodialPlan plan(r);
    plan.ex = checkCustodialRequest(db, r);
    plan.runsBefore = DayRunsSoFar(db, DayRun::Custodial, r.exchange, r.tradeDate);
    if (!r.cancelOnly) {
        readCustodialDay(db, r, plan);
        if (!r.dorsy)
            checkPostingAccounts(db, r, plan);
    }

    // --- the write, in one transaction ---
    CustodialOutcome out;
    // A database error names the step it stopped in; nothing of the run stays.
    QString step = QStringLiteral("1");
    try {
        if (!r.cancelOnly)
            brokerage::PrepareSameDayWorkTable(db);
        db::Transaction tx(db);
        // Another operator's run of the day ends first: what it wrote goes
        // below as an earlier run's does, and what this one read is read again.
        if (LockDay(db, DayRun::Custodial, r.exchange, r.tradeDate, r.user) != plan.runsBefore + 1)
            throw DayRunMeanwhile{};
        removeEarlierRun(db, r, plan, out, step);
        if (r.cancelOnly) {
            out.message = finishCancel(db, r, out);
            tx.commit();
            return out;
        }
        chargeAndPost(db, r, plan, out, progress, step);
        tx.commit();
    } catch (const db::DbError &e) {
        throw db::DbError(e.kind(), e.text() + QStringLiteral(" At Line No : ") + step);
    }
    out.message = custodialDoneText(r, out);
    return out;
}

} // namespace

CustodialOutcome RunCustodialPosting(db::Database &db, const CustodialRequest &request, const std::function<void(const QString &)> &progress)
{
    // Each try again follows another operator's run that ended: they end, and
    // so do the tries.
    for (int attempt = 1;; ++attempt) {
        try {
            return postOnce(db, request, progress);
        } catch (const DayRunMeanwhile &) {
            if (attempt == 100)
                throw Refusal(QStringLiteral("Other operators ran the custodial posting of %1 meanwhile: run it again.")
                                  .arg(dayText(request.tradeDate)));
        }
    }
}

// --- the charges report ---

db::Query CustodialChargesDetail(db::Database &db, const QDate &from, const QDate &to, const QString &client)
{
    QVariantList binds{from, to};
    QString sql = QStringLiteral(
        // The field names head the grid's columns: quoted, so that both engines keep their case.
        "SELECT A.CLIENTCODE AS \"CLIENTCODE\", B.PAR_NAME AS \"PAR_NAME\", A.TRADE_DATE AS \"TRADE_DATE\", A.SYMBOL AS \"SYMBOL\", "
        "A.EXPIRYDATE AS \"EXPIRYDATE\", A.STRIKEPRICE AS \"STRIKEPRICE\", A.OPTIONTYPE AS \"OPTIONTYPE\", C.BSFLAG AS \"BSIND\", "
        "ABS(A.TRN_QTY) AS \"TRN_QTY\", A.TRADEPRICE AS \"TRADEPRICE\", C.TURNOVER AS \"TURNOVER\", C.BROK AS \"BROK\", "
        "C.GST_ON_BROK AS \"GST_ON_BROK\", C.TRXN_CHRG AS \"TRXN_CHRG\", C.GST_ON_TRXN AS \"GST_ON_TRXN\", C.STAMP_DUTY AS \"STAMP_DUTY\", "
        "C.SEBI_CHRG AS \"SEBI_CHRG\", C.DEBIT + CASE WHEN A.TRN_QTY < 0 THEN ROUND(ABS(A.TRN_QTY * A.TRADEPRICE) * "
        "CASE WHEN SUBSTR(A.INSTRUMENT_TYPE, 1, 3) = 'FUT' THEN 0.0001 ELSE 0.0005 END, 2) ELSE 0 END AS \"TOTAL_CHARGES\" "
        "FROM {CUCTRNMAST} A JOIN {CUPARTYMST} B ON B.PAR_CODE = A.CLIENTCODE "
        "JOIN (SELECT EXCHANGE, TRADE_DATE, CLIENTCD, CONTNAME, OPTIONTYPE, STRIKEPRICE, BSFLAG, SUM(COALESCE(TURNOVER, 0)) AS TURNOVER, "
        "SUM(COALESCE(BROK, 0)) AS BROK, SUM(COALESCE(CGST, 0) + COALESCE(SGST, 0) + COALESCE(IGST, 0) + COALESCE(UTT, 0)) AS GST_ON_BROK, "
        "SUM(COALESCE(CUST_TRXN, 0)) AS TRXN_CHRG, SUM(COALESCE(TRXN_CHRG_CGST, 0) + COALESCE(TRXN_CHRG_SGST, 0) + "
        "COALESCE(TRXN_CHRG_IGST, 0) + COALESCE(TRXN_CHRG_UTT, 0)) AS GST_ON_TRXN, SUM(COALESCE(CUST_STAMP, 0)) AS STAMP_DUTY, "
        "SUM(COALESCE(CUST_SEBI, 0)) AS SEBI_CHRG, SUM(COALESCE(DEBIT, 0)) AS DEBIT FROM {CUST_CUCHARGES} "
        "WHERE TRADE_DATE >= ? AND TRADE_DATE <= ? AND BSFLAG IS NOT NULL "
        "GROUP BY EXCHANGE, TRADE_DATE, CLIENTCD, CONTNAME, OPTIONTYPE, STRIKEPRICE, BSFLAG) C "
        "ON C.EXCHANGE = A.EXCHANGE AND C.TRADE_DATE = A.TRADE_DATE AND C.CLIENTCD = A.CLIENTCODE AND C.CONTNAME = A.SECURITYNAME "
        "AND COALESCE(C.OPTIONTYPE, ' ') = COALESCE(A.OPTIONTYPE, ' ') AND COALESCE(C.STRIKEPRICE, 0) = COALESCE(A.STRIKEPRICE, 0) "
        "AND C.BSFLAG = CASE WHEN A.TRN_QTY > 0 THEN 'BUY' ELSE 'SELL' END "
        "WHERE A.TRADE_DATE >= ? AND A.TRADE_DATE <= ? AND A.CLIENTCODE <> 'CQUILD' AND ");
    sql += kNotForward;
    binds << from << to;
    if (!client.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.CLIENTCODE = ?");
        binds << client.trimmed();
    }
    sql += QStringLiteral(" ORDER BY A.TRADE_DATE, A.CLIENTCODE, A.SECURITYNAME, A.TRN_SLNO");
    return db.query(sql, binds);
}

const QStringList &CustodialSummaryHeadings()
{
    static const QStringList h{QStringLiteral("Trade Date"), QStringLiteral("Exchange"), QStringLiteral("Party Code"), QStringLiteral("Party Name"),
                               QStringLiteral("Brok."), QStringLiteral("Turnover Charge"), QStringLiteral("Stamp Duty"), QStringLiteral("SEBI Fees"),
                               QStringLiteral("Trxn_Chrg_CGST"), QStringLiteral("Trxn_Chrg_SGST"), QStringLiteral("Trxn_Chrg_IGST"),
                               QStringLiteral("Trxn_Chrg_UTT"), QStringLiteral("FutTurn"), QStringLiteral("OptTurn"), QStringLiteral("Turnover"),
                               QStringLiteral("Turnover_Strike"), QStringLiteral("Total Charges with GST")};
    return h;
}

QList<CustodialSummaryRow> CustodialChargesSummary(db::Database &db, const QString &exchange, const QDate &from, const QDate &to,
                                                   const QString &client)
{
    QList<CustodialSummaryRow> out;
    if (!from.isValid() || !to.isValid())
        return out;
    QVariantList binds{from, to, exchange};
    QString sql = QStringLiteral(
        "SELECT C.TRADE_DATE, C.CLIENTCD, P.PAR_NAME, SUBSTR(C.CONTNAME, 1, 3), SUM(COALESCE(C.BROK, 0)), SUM(COALESCE(C.CUST_TRXN, 0)), "
        "SUM(COALESCE(C.CUST_STAMP, 0)), SUM(COALESCE(C.CUST_SEBI, 0)), "
        "SUM(COALESCE(C.TRXN_CHRG_CGST, 0) + COALESCE(C.CGST, 0) + COALESCE(C.SEBI_CHRG_CGST, 0)), "
        "SUM(COALESCE(C.TRXN_CHRG_SGST, 0) + COALESCE(C.SGST, 0) + COALESCE(C.SEBI_CHRG_SGST, 0)), "
        "SUM(COALESCE(C.TRXN_CHRG_IGST, 0) + COALESCE(C.IGST, 0) + COALESCE(C.SEBI_CHRG_IGST, 0)), "
        "SUM(COALESCE(C.TRXN_CHRG_UTT, 0) + COALESCE(C.UTT, 0) + COALESCE(C.SEBI_CHRG_UTT, 0)), "
        "SUM(COALESCE(C.TURNOVER, 0)), SUM(COALESCE(C.TURNOVER_STRIKE, 0)), "
        "SUM(COALESCE(C.BROK, 0) + COALESCE(C.CUST_TRXN, 0) + COALESCE(C.CUST_STAMP, 0) + COALESCE(C.CUST_SEBI, 0)) "
        "FROM {CUST_CUCHARGES} C JOIN {CUPARTYMST} P ON P.PAR_CODE = C.CLIENTCD "
        "WHERE C.TRADE_DATE >= ? AND C.TRADE_DATE <= ? AND C.EXCHANGE = ? AND C.CLIENTCD <> 'CNSE'");
    if (!client.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND C.CLIENTCD = ?");
        binds << client.trimmed();
    }
    sql += QStringLiteral(" GROUP BY C.TRADE_DATE, SUBSTR(C.CONTNAME, 1, 3), C.CLIENTCD, P.PAR_NAME "
                          "ORDER BY C.TRADE_DATE, C.CLIENTCD, SUBSTR(C.CONTNAME, 1, 3)");
    db::Query q = db.query(sql, binds);
    while (q.next()) {
        CustodialSummaryRow row;
        row.tradeDate = q.date(0);
        row.exchange = exchange;
        row.client = q.text(1);
        row.name = q.text(2);
        const QString kind = q.text(3);
        // Amounts of a day and client sum a few stored values, the charges
        // among them kept to four places: four places recover them exactly.
        auto money = [&](int i) { return q.decimal(i).roundHalfAway(4); };
        row.brok = money(4);
        row.transaction = money(5);
        row.stamp = money(6);
        row.sebi = money(7);
        row.cgst = money(8);
        row.sgst = money(9);
        row.igst = money(10);
        row.utt = money(11);
        row.turnover = money(12);
        row.turnoverStrike = money(13);
        row.charges = money(14);
        if (kind == QLatin1String("FUT"))
            row.futTurnover = row.turnover;
        else if (kind == QLatin1String("OPT"))
            row.optTurnover = row.turnover;
        out.append(row);
    }
    return out;
}

} // namespace kovra::billing
