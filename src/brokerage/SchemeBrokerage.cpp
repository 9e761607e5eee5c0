#include "brokerage/SchemeBrokerage.h"

#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/Lookups.h"
#include "core/Counted.h"
#include "core/Refusal.h"
#include "core/LineReader.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/RowReader.h"
#include "db/StagedWorkTable.h"
#include "db/TableDecl.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace kovra::brokerage {

namespace schemebrokerage {

const QString kCommonClient = QStringLiteral("ZZZZZZ");

// The trades of the request that count (brought and carried forward rows do not).
QString scopeSql(const SchemeRequest &r)
{
    return QStringLiteral("t.EXCHANGE = ? AND t.TRADE_DATE >= ? AND t.TRADE_DATE <= ? %1"
                          "AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF') ")
        .arg(r.client.isEmpty() ? QString() : QStringLiteral("AND t.CLIENTCODE = ? "));
}
QVariantList scopeBinds(const SchemeRequest &r)
{
    QVariantList b{r.exchange, r.from, r.to};
    if (!r.client.isEmpty())
        b.append(r.client);
    return b;
}

// Where the request's trades lie together in the table's storage (a range's
// trades loaded at once), its passes over them read them in the order stored
// rather than finding each through the day index.
db::Dialect::StoredStretch scopeStretch(db::Database &db, const SchemeRequest &r)
{
    db::Dialect::StoredStretch s = db.dialect().storedStretch(
        db, QStringLiteral("CUTRNMAST"),
        QStringLiteral("EXCHANGE = ? AND TRADE_DATE >= ? AND TRADE_DATE <= ?") +
            (r.client.isEmpty() ? QString() : QStringLiteral(" AND CLIENTCODE = ?")),
        scopeBinds(r));
    if (!s.condition.isEmpty())
        s.condition = QStringLiteral("AND t.") + s.condition + u' ';
    return s;
}

// A trade of a client on a scheme that day, introduced on or before it.
const QString kOnScheme = QStringLiteral(
    "EXISTS (SELECT 1 FROM {SCHEMEMST} s WHERE s.CLIENTCD = t.CLIENTCODE AND s.SCHEME IN ('LOT', 'OB') "
    "AND s.DATEFR <= t.TRADE_DATE AND s.DATETO >= t.TRADE_DATE) "
    "AND EXISTS (SELECT 1 FROM {CUPARTYMST} p WHERE p.PAR_CODE = t.CLIENTCODE AND p.INTERNET_INTRODATE_FO <= t.TRADE_DATE) ");
// A priced trade through a terminal that has a charge that day.
const QString kCharged = QStringLiteral(
    "t.TRADEPRICE <> 0 AND EXISTS (SELECT 1 FROM {CALL_TRADE_MST} m WHERE m.EXCHANGE = t.EXCHANGE AND m.CTCLID = t.CTCLID "
    "AND m.SLBFROM <= t.TRADE_DATE AND m.SLBTO >= t.TRADE_DATE) ");

QString listed(const std::set<QString> &names)
{
    const QStringList items(names.begin(), names.end());
    const int shown = 10;
    QString text = items.mid(0, shown).join(QStringLiteral(", "));
    if (items.size() > shown)
        text += QStringLiteral(" and %1 more").arg(items.size() - shown);
    return text;
}

struct Rate {
    QDate from, to;
    std::optional<Decimal> fixedAmount, futRate, optRate;
    QString category, calcType;
};

// The rate rows of the schemes valid somewhere in the range, by client and
// scheme, each list latest first.
QHash<QString, QList<Rate>> loadRates(db::Database &db, const SchemeRequest &r)
{
    QHash<QString, QList<Rate>> rates;
    db::Query q = db.query(QStringLiteral("SELECT CLIENTCD, BROKTYPE, DATEFR, DATETO, FIXAMT, FIXPER, FIXPEROPT, CATG, CALC_TYPE "
                                          "FROM {FIXBROKMAST} WHERE BROKTYPE IN ('LOT', 'OB') AND DATEFR <= ? AND DATETO >= ? "
                                          "ORDER BY CLIENTCD, BROKTYPE, DATEFR DESC, DATETO DESC, FIXAMT"),
                           {r.to, r.from});
    auto opt = [&](int i) { return q.isNull(i) ? std::optional<Decimal>() : std::optional<Decimal>(q.decimal(i)); };
    while (q.next())
        rates[q.text(0) + QLatin1Char('|') + q.text(1)].append(
            {q.date(2), q.date(3), opt(4), opt(5), opt(6), q.text(7).trimmed(), q.text(8).trimmed()});
    return rates;
}

const QList<Rate> *ratesOf(const QHash<QString, QList<Rate>> &rates, const QString &owner, const QString &scheme)
{
    const auto it = rates.constFind(owner + QLatin1Char('|') + scheme);
    return it == rates.constEnd() ? nullptr : &*it;
}

// The client's own rate valid on the day, else the common one.
const Rate *pickRate(const QList<Rate> *own, const QList<Rate> *common, const QDate &day)
{
    for (const QList<Rate> *list : {own, common})
        if (list)
            for (const Rate &rate : *list)
                if (rate.from <= day && day <= rate.to)
                    return &rate;
    return nullptr;
}

const Rate *findRate(const QHash<QString, QList<Rate>> &rates, const QString &client, const QString &scheme, const QDate &day)
{
    return pickRate(ratesOf(rates, client, scheme), ratesOf(rates, kCommonClient, scheme), day);
}

// A client on a scheme somewhere in the range, introduced by its end: the
// periods of each scheme and the day it was introduced.
struct SchemeClient {
    QDate introduced;
    QList<QPair<QDate, QDate>> lot, ob;

    // The scheme of a trade of the day: "OB" stands over "LOT"; empty when
    // the client is on neither that day or not yet introduced.
    QString schemeOn(const QDate &day) const
    {
        if (day < introduced)
            return QString();
        auto holds = [&day](const QList<QPair<QDate, QDate>> &periods) {
            return std::any_of(periods.begin(), periods.end(), [&day](const auto &p) { return p.first <= day && day <= p.second; });
        };
        return holds(ob) ? QStringLiteral("OB") : holds(lot) ? QStringLiteral("LOT") : QString();
    }
};

// The scheme clients of the request, and the condition that picks out their
// trades (with its bound values).
const QString kSchemeClientTrades = QStringLiteral(
    "AND t.CLIENTCODE IN (SELECT s.CLIENTCD FROM {SCHEMEMST} s WHERE s.SCHEME IN ('LOT', 'OB') AND s.DATEFR <= ? AND s.DATETO >= ?) ");
QHash<QString, SchemeClient> loadSchemeClients(db::Database &db, const SchemeRequest &r)
{
    QHash<QString, SchemeClient> clients;
    QVariantList binds{r.to, r.from, r.to};
    if (!r.client.isEmpty())
        binds.append(r.client);
    db::Query q = db.query(QStringLiteral("SELECT s.CLIENTCD, s.SCHEME, s.DATEFR, s.DATETO, (SELECT MIN(p.INTERNET_INTRODATE_FO) FROM "
                                          "{CUPARTYMST} p WHERE p.PAR_CODE = s.CLIENTCD) FROM {SCHEMEMST} s WHERE s.SCHEME IN ('LOT', 'OB') "
                                          "AND s.DATEFR <= ? AND s.DATETO >= ? AND EXISTS (SELECT 1 FROM {CUPARTYMST} p "
                                          "WHERE p.PAR_CODE = s.CLIENTCD AND p.INTERNET_INTRODATE_FO <= ?)%1")
                               .arg(r.client.isEmpty() ? QString() : QStringLiteral(" AND s.CLIENTCD = ?")),
                           binds);
    while (q.next()) {
        SchemeClient &c = clients[q.text(0)];
        c.introduced = q.date(4);
        (q.text(1) == QLatin1String("OB") ? c.ob : c.lot).append({q.date(2), q.date(3)});
    }
    return clients;
}

// The market lot of each contract of the exchange: 0 when a row of the
// contract holds none.
std::unordered_map<std::string, Decimal> loadLots(db::Database &db, const QString &exchange)
{
    std::unordered_map<std::string, Decimal> lots;
    db::Query q = db.query(QStringLiteral("SELECT CONTNAME, MAX(MKTLOT), MIN(COALESCE(MKTLOT, 0)) FROM {CUCONTRACTS} WHERE EXCHANGE = ? "
                                          "GROUP BY CONTNAME"),
                           {exchange});
    while (q.next())
        lots.emplace(q.text(0).toStdString(), q.decimal(2).isZero() ? Decimal() : q.decimal(1));
    return lots;
}

// An order of an order-wise client: its trades and its figures so far.
struct Order {
    qint64 first = 0; // the serial of its first trade, which carries the brokerage
    bool futures = false;
    QString client;
    QDate day;
    Decimal turnover, units;
    std::vector<qint64> serials;
};

// What the run writes on one trade: its brokerage and whether it was
// computed; for a call-and-trade charge, the charge it holds.
struct Priced {
    qint64 serial = 0;
    Decimal brokerage;
    bool computed = true;
    std::optional<Decimal> charge;
};

// The run's results go into a work table of the session and reach the
// trades in one joined UPDATE, rather than a statement per trade.
class WorkStage {
public:
    static constexpr const char *kTable = "SCHEMEBROK_RUN";

    // Before the run's transaction, as a work table must be; the table goes
    // with the stage.
    explicit WorkStage(db::Database &db)
        : m_db(db),
          m_table(db,
                  {QString::fromLatin1(kTable),
                   {db::Column::integer(QStringLiteral("ROW_ID")), db::Column::numeric(QStringLiteral("TRN_BROK"), 18, 4),
                    db::Column::numeric(QStringLiteral("CTCL_CHARGE"), 14, 4)},
                   {},
                   {}},
                  QString::fromLatin1(kTable))
    {
    }

    // Writes the rows on the request's unbilled counting trades of their
    // serials (the dates keep the join to the range's trades): the brokerage
    // alone, or a charge with its brokerage. A trade left uncomputed is
    // staged without a brokerage and written with none computed (0).
    void write(const std::vector<Priced> &rows, const SchemeRequest &r)
    {
        if (rows.empty())
            return;
        if (m_loaded)
            m_db.exec(QStringLiteral("DELETE FROM {%1}").arg(QString::fromLatin1(kTable)));
        m_loaded = true;
        const bool charges = rows.front().charge.has_value();
        {
            QStringList columns{QStringLiteral("ROW_ID"), QStringLiteral("TRN_BROK")};
            if (charges)
                columns << QStringLiteral("CTCL_CHARGE");
            db::BulkLoad load(m_db, QString::fromLatin1(kTable), columns);
            qint64 line = 0;
            for (const Priced &p : rows) {
                load.beginRow(++line);
                load.integer(p.serial);
                if (!p.computed)
                    load.null();
                else
                    number(load, p.brokerage);
                if (charges)
                    number(load, p.charge.value_or(Decimal()));
            }
            load.finish();
        }
        m_db.refreshStatistics(QString::fromLatin1(kTable));
        // The join hashes the work table: held in memory, the trades are
        // written in one pass in their stored order; spilled in batches, the
        // table is read and written once a batch.
        db::RoomyRead room(m_db, 32 + int(rows.size() / 10000));
        m_db.exec(QStringLiteral("UPDATE {CUTRNMAST} AS t SET TRN_BROK = COALESCE(w.TRN_BROK, 0), "
                                 "BROKRECAL = CASE WHEN w.TRN_BROK IS NULL THEN NULL ELSE 'Y' END%1 FROM {%2} w "
                                 "WHERE t.TRN_SLNO = w.ROW_ID AND t.EXCHANGE = ? AND t.TRADE_DATE >= ? AND t.TRADE_DATE <= ? AND t.POSTINGFLAG IS NULL "
                                 "AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF')")
                      .arg(charges ? QStringLiteral(", CTCL_BROK = w.TRN_BROK, CTCL_CHARGE = w.CTCL_CHARGE, REMARK = 'C'") : QString(),
                           QString::fromLatin1(kTable)),
                  {r.exchange, r.from, r.to});
    }

private:
    // An amount of at most four places goes as its whole ten-thousandths,
    // without text made of it on the way.
    static void number(db::BulkLoad &load, const Decimal &v)
    {
        if (const auto units = v.scaled(4))
            load.number(FixedDecimal{*units, 4});
        else
            load.number(v);
    }

    db::Database &m_db;
    db::StagedWorkTable m_table;
    bool m_loaded = false;
};

// Puts the rows in the order of their serials, rows of one serial in the
// order given. Serials drawn from one sequence lie close together: then each
// row is placed by its serial's count, without comparing rows.
void inSerialOrder(std::vector<Priced> &rows)
{
    const auto bySerial = [](const Priced &a, const Priced &b) { return a.serial < b.serial; };
    if (std::is_sorted(rows.begin(), rows.end(), bySerial))
        return;
    const auto [low, high] = std::minmax_element(rows.begin(), rows.end(), bySerial);
    const quint64 span = quint64(high->serial - low->serial) + 1;
    if (span > 4 * quint64(rows.size())) {
        std::stable_sort(rows.begin(), rows.end(), bySerial);
        return;
    }
    const qint64 first = low->serial;
    std::vector<size_t> place(size_t(span) + 1, 0);
    for (const Priced &p : rows)
        ++place[size_t(p.serial - first) + 1];
    for (size_t i = 1; i < place.size(); ++i)
        place[i] += place[i - 1];
    std::vector<Priced> sorted(rows.size());
    for (Priced &p : rows)
        sorted[place[size_t(p.serial - first)]++] = std::move(p);
    rows = std::move(sorted);
}

} // namespace schemebrokerage

using namespace schemebrokerage;

Decimal orderBrokerage(const OrderFigures &f)
{
    std::optional<Decimal> byRate;
    if (f.rate)
        byRate = (*f.rate * (f.calcType == QLatin1String("Unit") ? f.units : f.turnover / Decimal(100))).roundHalfAway(2);
    if (byRate && !byRate->isZero()) {
        // Only a row that says "Lower" or "Higher" compares the two; an empty or
        // other choice charges nothing.
        if (f.category == QLatin1String("Lower"))
            return f.fixedAmount && *f.fixedAmount < *byRate ? *f.fixedAmount : *byRate;
        if (f.category == QLatin1String("Higher"))
            return f.fixedAmount && !(*f.fixedAmount < *byRate) ? *f.fixedAmount : *byRate;
        return Decimal();
    }
    return f.fixedAmount.value_or(Decimal());
}

QString SchemeResult::summary() const
{
    if (lotTrades == 0 && orders == 0 && chargedOrders == 0)
        return QStringLiteral("No trade of a scheme client or a charged terminal in these dates: nothing calculated");
    QString text = QStringLiteral("Successfully Calculated Brokerage\nLot-wise: %1\nOrder-wise: %2 (%3)")
                       .arg(counted(lotTrades, QStringLiteral("trade")), counted(orders, QStringLiteral("order")),
                            counted(orderTrades, QStringLiteral("trade")));
    if (!chargesBooked)
        text += QStringLiteral("\nCall and trade charge: %1").arg(counted(chargedOrders, QStringLiteral("order")));
    return text;
}

namespace schemebrokerage {

// Refuses, before anything is read for the run, a request it cannot take:
// no exchange, a missing or inverted date, an unknown client, an exchange
// without parameters, or a day locked for the user.
void checkRequest(db::Database &db, const SchemeRequest &r)
{
    refuseRecalcRange(r.exchange, r.from, r.to);
    if (!r.client.isEmpty() && !ClientExists(db, r.client))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text3"));
    refuseUnsetOrLockedDay(db, r.exchange, r.from, r.user);
}

// A result with its two check lists titled and no rows yet; the
// call-and-trade charge counts as booked when the exchange has a control
// account for it.
SchemeResult emptyResult(db::Database &db, const SchemeRequest &r)
{
    const QString controlAccount =
        db.scalar(QStringLiteral("SELECT CLTR_CONTROLAC FROM {CUPARA} WHERE EXCHANGE = ?"), {r.exchange}).toString().trimmed();
    SchemeResult result;
    result.chargesBooked = !controlAccount.isEmpty();
    result.billed.title = QStringLiteral("Billed Trades Not Changed");
    result.billed.headings = {QStringLiteral("Code"), QStringLiteral("Trade Date"), QStringLiteral("Trades")};
    result.noRate.title = QStringLiteral("Scheme Rate Not Defined");
    result.noRate.headings = {QStringLiteral("Code"), QStringLiteral("Trade Date"), QStringLiteral("Scheme")};
    return result;
}

// The masters the trades are priced by, each read once: the rates valid in
// the range, the contracts' lots and the clients on a scheme.
struct SchemeMasters {
    QHash<QString, QList<Rate>> rates;
    std::unordered_map<std::string, Decimal> lots;
    QHash<QString, SchemeClient> schemeClients;
};

SchemeMasters loadMasters(db::Database &db, const SchemeRequest &r)
{
    SchemeMasters m;
    m.rates = loadRates(db, r);
    m.lots = loadLots(db, r.exchange);
    m.schemeClients = loadSchemeClients(db, r);
    return m;
}

// What the reading of the trades leaves: the lot-wise trades priced (or
// left uncomputed without a rate), the order-wise trades gathered by day,
// client and order number, the (day, client, scheme) without a rate, and the
// traded contracts the contract master lacks or holds without a lot.
struct SchemeReading {
    std::vector<Priced> priced;
    std::map<std::tuple<qint64, std::string, std::string>, Order> orders;
    std::set<std::tuple<QDate, QString, QString>> unrated;
    std::set<QString> missing, noLot;
};

// The statement that reads the request's unposted trades and its values.
// When most clients are on a scheme, each trade read is told apart by its
// client's look-up, made once a client, rather than matched to the scheme
// master on the server; an order's figures are read only when a client is
// on the order-wise scheme somewhere in the range.
struct TradeRead {
    QString sql;
    QVariantList binds;
};

TradeRead schemeTradeRead(db::Database &db, const SchemeRequest &r, const SchemeMasters &m)
{
    const bool mostOnScheme =
        r.client.isEmpty() &&
        2 * qint64(m.schemeClients.size()) >= db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST}")).toLongLong();
    TradeRead read{QString(), scopeBinds(r)};
    if (!mostOnScheme)
        read.binds << r.to << r.from;
    const db::Dialect::StoredStretch stretch = scopeStretch(db, r);
    const bool orderWise =
        std::any_of(m.schemeClients.begin(), m.schemeClients.end(), [](const SchemeClient &c) { return !c.ob.isEmpty(); });
    read.sql = QStringLiteral("SELECT t.TRN_SLNO, t.TRADE_DATE, t.CLIENTCODE, t.TRN_QTY, t.SECURITYNAME%1 FROM {CUTRNMAST} t%2 WHERE ")
                   .arg(orderWise ? QStringLiteral(", t.ORDERNO, t.INSTRUMENT_TYPE, t.TRADEPRICE, t.STRIKEPRICE, t.MULTIPLIER") : QString(),
                        stretch.tableSuffix) +
               scopeSql(r) + stretch.condition + QStringLiteral("AND t.POSTINGFLAG IS NULL ") +
               (mostOnScheme ? QString() : kSchemeClientTrades);
    return read;
}

// Reads each trade of the request once, in the order stored, and prices or
// gathers it into a SchemeReading; writes nothing. The client's and the
// contract's look-ups are made when they change from the trade before.
class SchemeTradeReader {
public:
    SchemeTradeReader(const SchemeMasters &m, SchemeResult &result, SchemeReading &reading)
        : m_masters(m), m_result(result), m_reading(reading),
          m_commonLot(ratesOf(m.rates, kCommonClient, QStringLiteral("LOT")))
    {}

    void read(db::RowReader &q)
    {
        while (q.next()) {
            const QDate day = q.date(1);
            moveToClient(q);
            const QString scheme = m_onScheme ? m_onScheme->schemeOn(day) : QString();
            if (scheme.isEmpty() || !moveToContract(q))
                continue;
            const Decimal qty = q.decimal(3).value_or(Decimal());
            if (scheme == QLatin1String("LOT"))
                priceLotTrade(q.integer(0), day, qty);
            else
                addToOrder(q, day, qty);
        }
    }

private:
    // What each client's trades need, looked up once: read in the order
    // stored, a client's trades come among everyone else's.
    struct ClientOf {
        QString text;
        const QList<Rate> *ownLot;
        const SchemeClient *onScheme;
    };

    void moveToClient(db::RowReader &q)
    {
        if (m_client == std::string_view(q.text(2).data(), size_t(q.text(2).size())))
            return;
        m_client.assign(q.text(2).data(), size_t(q.text(2).size()));
        auto seen = m_clientsSeen.find(m_client);
        if (seen == m_clientsSeen.end()) {
            const QString text = q.string(2);
            const auto found = m_masters.schemeClients.constFind(text);
            seen = m_clientsSeen
                       .emplace(m_client, ClientOf{text, ratesOf(m_masters.rates, text, QStringLiteral("LOT")),
                                                   found == m_masters.schemeClients.constEnd() ? nullptr : &*found})
                       .first;
        }
        m_clientText = seen->second.text;
        m_ownLot = seen->second.ownLot;
        m_onScheme = seen->second.onScheme;
    }

    // Whether the trade's contract has a lot; a contract the master lacks,
    // or holds without a lot, is noted and its trade passed over.
    bool moveToContract(db::RowReader &q)
    {
        if (!m_lot || m_contract != std::string_view(q.text(4).data(), size_t(q.text(4).size()))) {
            m_contract.assign(q.text(4).data(), size_t(q.text(4).size()));
            const auto found = m_masters.lots.find(m_contract);
            m_lot = found == m_masters.lots.end() ? nullptr : &found->second;
            if (!m_lot || m_lot->isZero())
                (m_lot ? m_reading.noLot : m_reading.missing).insert(q.string(4));
        }
        if (!m_lot || m_lot->isZero()) {
            m_lot = nullptr;
            return false;
        }
        return true;
    }

    // A lot-wise trade: its lots at the client's (else the common) rate of
    // the day, or left uncomputed, so that the check list names the client.
    void priceLotTrade(qint64 serial, const QDate &day, const Decimal &qty)
    {
        const Rate *rate = pickRate(m_ownLot, m_commonLot, day);
        if (!rate) {
            m_reading.priced.push_back({serial, Decimal(), false, std::nullopt});
            m_reading.unrated.insert({day, m_clientText, QStringLiteral("LOT")});
            return;
        }
        m_reading.priced.push_back({serial, (qty.abs() / *m_lot * rate->fixedAmount.value_or(Decimal())).roundHalfAway(4), true, std::nullopt});
        ++m_result.lotTrades;
    }

    // An order-wise trade joins its order: the first serial carries the
    // brokerage, and the order sums its turnover and lots.
    void addToOrder(db::RowReader &q, const QDate &day, const Decimal &qty)
    {
        const qint64 serial = q.integer(0);
        Order &o = m_reading.orders[{day.toJulianDay(), m_client, std::string(q.number(5).data(), size_t(q.number(5).size()))}];
        if (o.serials.empty() || serial < o.first) {
            o.first = serial;
            o.futures = q.text(6).startsWith("FUT");
        }
        o.serials.push_back(serial);
        o.client = m_clientText;
        o.day = day;
        const auto price = q.decimal(7), strike = q.decimal(8), multiplier = q.decimal(9);
        if (price && multiplier)
            o.turnover += qty.abs() * (*price + strike.value_or(Decimal())) * *multiplier;
        o.units += qty / *m_lot;
    }

    const SchemeMasters &m_masters;
    SchemeResult &m_result;
    SchemeReading &m_reading;
    const QList<Rate> *m_commonLot;
    std::unordered_map<std::string, ClientOf> m_clientsSeen;
    std::string m_client, m_contract;
    QString m_clientText;
    const QList<Rate> *m_ownLot = nullptr;
    const SchemeClient *m_onScheme = nullptr;
    const Decimal *m_lot = nullptr;
};

// Prices each gathered order at its client's (else the common) order-wise
// rate of the day: the brokerage on its first trade, 0 on the others; an
// order without a rate leaves its trades uncomputed. The orders are let go.
void priceOrders(const SchemeMasters &m, SchemeReading &reading, SchemeResult &result)
{
    for (const auto &[key, o] : reading.orders) {
        const Rate *rate = findRate(m.rates, o.client, QStringLiteral("OB"), o.day);
        if (!rate) {
            for (const qint64 serial : o.serials)
                reading.priced.push_back({serial, Decimal(), false, std::nullopt});
            reading.unrated.insert({o.day, o.client, QStringLiteral("OB")});
            continue;
        }
        OrderFigures f;
        f.turnover = o.turnover;
        f.units = o.units.abs();
        f.fixedAmount = rate->fixedAmount;
        f.rate = o.futures ? rate->futRate : rate->optRate;
        f.calcType = rate->calcType;
        f.category = rate->category;
        const Decimal brok = orderBrokerage(f);
        for (const qint64 serial : o.serials)
            reading.priced.push_back({serial, serial == o.first ? brok : Decimal(), true, std::nullopt});
        ++result.orders;
        result.orderTrades += qint64(o.serials.size());
    }
    reading.orders.clear();
}

// Lists the days without a rate and refuses the run, before anything is
// written, when a traded contract is missing from the master or has no lot.
void closeReading(const SchemeReading &reading, SchemeResult &result)
{
    for (const auto &[day, client, scheme] : reading.unrated)
        result.noRate.rows.append({client, day.toString(QStringLiteral("dd-MM-yyyy")), scheme});
    if (!reading.missing.empty())
        throw Refusal(QStringLiteral("Contracts Missing in Contracts Master! Import Contract Master\n") + listed(reading.missing),
                      QStringLiteral("Text1"));
    if (!reading.noLot.empty())
        throw Refusal(QStringLiteral("Lot Size not Defined for Some Contracts!\n") + listed(reading.noLot), QStringLiteral("Text1"),
                      QStringLiteral("Confirm"));
}

// In the run's transaction: lists the billed trades of the range (left as
// they are) in one pass, and answers whether an unbilled one holds the
// charge of an earlier run.
bool listBilledTrades(db::Database &db, const SchemeRequest &r, const db::Dialect::StoredStretch &stretch, SchemeResult &result)
{
    bool earlierCharges = false;
    db::Query q = db.query(QStringLiteral("SELECT t.CLIENTCODE, t.TRADE_DATE, CASE WHEN t.POSTINGFLAG IS NULL THEN 1 ELSE 0 END, "
                                          "COUNT(*) FROM {CUTRNMAST} t%1 WHERE ")
                                   .arg(stretch.tableSuffix) +
                               scopeSql(r) + stretch.condition +
                               QStringLiteral("AND ((t.POSTINGFLAG IS NULL AND t.CTCL_CHARGE IS NOT NULL) OR (t.POSTINGFLAG IS NOT NULL AND ((") +
                               kOnScheme + QStringLiteral(")") +
                               (result.chargesBooked ? QString() : QStringLiteral(" OR (") + kCharged + QStringLiteral(")")) +
                               QStringLiteral("))) GROUP BY t.CLIENTCODE, t.TRADE_DATE, CASE WHEN t.POSTINGFLAG IS NULL THEN 1 ELSE 0 END "
                                              "ORDER BY t.CLIENTCODE, t.TRADE_DATE"),
                           scopeBinds(r));
    while (q.next()) {
        if (q.integer(2) == 1)
            earlierCharges = true;
        else
            result.billed.rows.append({q.text(0), q.date(1).toString(QStringLiteral("dd-MM-yyyy")), q.text(3)});
    }
    return earlierCharges;
}

// In the run's transaction: the unbilled trades of the range go back to the
// brokerage without the charge an earlier run added.
void clearEarlierCharges(db::Database &db, const SchemeRequest &r, const db::Dialect::StoredStretch &stretch)
{
    db.exec(QStringLiteral("UPDATE {CUTRNMAST} AS t%1 SET TRN_BROK = CASE WHEN t.TRN_BROK = t.CTCL_BROK THEN t.TRN_BROK - t.CTCL_CHARGE "
                           "ELSE t.TRN_BROK END, CTCL_CHARGE = NULL, CTCL_BROK = NULL, REMARK = NULL WHERE ")
                    .arg(stretch.tableSuffix) +
                scopeSql(r) + stretch.condition + QStringLiteral("AND t.POSTINGFLAG IS NULL AND t.CTCL_CHARGE IS NOT NULL"),
            scopeBinds(r));
}

// In the run's transaction, after the brokerage is written: the first
// priced trade of each order and terminal with a charge that day takes it,
// on top of the brokerage it now holds. Only a terminal with a charge
// somewhere in the range charges a trade.
void chargeTerminals(db::Database &db, const SchemeRequest &r, const db::Dialect::StoredStretch &stretch, WorkStage &work,
                     SchemeResult &result)
{
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CALL_TRADE_MST} WHERE EXCHANGE = ? AND SLBFROM <= ? AND SLBTO >= ?"),
                   {r.exchange, r.to, r.from}))
        return;
    std::vector<Priced> charged;
    {
        db::RowReader q(db,
                        QStringLiteral("SELECT t.TRN_SLNO, t.TRADE_DATE, t.CLIENTCODE, t.ORDERNO, t.CTCLID, (SELECT m.AMT FROM "
                                       "{CALL_TRADE_MST} m WHERE m.EXCHANGE = t.EXCHANGE AND m.CTCLID = t.CTCLID AND m.SLBFROM <= "
                                       "t.TRADE_DATE AND m.SLBTO >= t.TRADE_DATE ORDER BY m.SLBFROM DESC, m.SLBTO DESC LIMIT 1), "
                                       "t.TRN_BROK FROM {CUTRNMAST} t%1 WHERE ")
                                .arg(stretch.tableSuffix) +
                            scopeSql(r) + stretch.condition + QStringLiteral("AND t.POSTINGFLAG IS NULL AND ") + kCharged +
                            QStringLiteral("ORDER BY t.TRADE_DATE, t.CLIENTCODE, t.ORDERNO, t.CTCLID, t.TRN_SLNO"),
                        scopeBinds(r));
        QByteArray last, key;
        while (q.next()) {
            key = q.text(1).toByteArray();
            for (int i : {2, 3, 4})
                key.append('|').append(i == 3 ? q.number(i) : q.text(i));
            if (key == last)
                continue;
            last = key;
            const auto amount = q.decimal(5);
            if (amount && !amount->isZero())
                charged.push_back({q.integer(0), q.decimal(6).value_or(Decimal()) + *amount, true, *amount});
        }
    }
    work.write(charged, r);
    result.chargedOrders = qint64(charged.size());
}

} // namespace schemebrokerage

// The plan reads the masters and the trades and prices them without a
// transaction, and refuses what cannot run; the write, in one transaction
// that holds the days' lock, lists the billed trades, undoes an earlier
// run's charges, writes the brokerage and then the terminals' charges.
SchemeResult SchemeBrokerageRun(db::Database &db, const SchemeRequest &r)
{
    checkRequest(db, r);
    // The days' runs so far, counted before the trades are read.
    QList<qint64> runsSoFar;
    for (QDate d = r.from; d.isValid() && d <= r.to; d = d.addDays(1))
        runsSoFar << DayRunsSoFar(db, DayRun::SchemeBrokerage, r.exchange, d);
    SchemeResult result;
    SchemeReading reading;
    const auto readTrades = [&] {
        result = emptyResult(db, r);
        reading = SchemeReading();
        const SchemeMasters masters = loadMasters(db, r);
        {
            const TradeRead read = schemeTradeRead(db, r, masters);
            db::RowReader q(db, read.sql, read.binds);
            SchemeTradeReader(masters, result, reading).read(q);
        }
        priceOrders(masters, reading, result);
        closeReading(reading, result);
        // In the order of their serials, the trades are found and written in
        // the order they were stored.
        inSerialOrder(reading.priced);
    };
    readTrades();

    WorkStage work(db);
    db::Transaction tx(db);
    // Another operator's run over these days ends first; one that ended
    // after the trades were read leaves them as it priced them: they are
    // read again, held.
    bool overtaken = false;
    qsizetype day = 0;
    for (QDate d = r.from; d.isValid() && d <= r.to; d = d.addDays(1), ++day)
        overtaken = TakeDay(db, DayRun::SchemeBrokerage, r.exchange, d, r.user).runsBefore > runsSoFar.value(day) || overtaken;
    if (overtaken)
        readTrades();
    const db::Dialect::StoredStretch stretch = scopeStretch(db, r);
    if (listBilledTrades(db, r, stretch, result))
        clearEarlierCharges(db, r, stretch);
    work.write(reading.priced, r);
    if (!result.chargesBooked)
        chargeTerminals(db, r, stretch, work, result);
    tx.commit();
    return result;
}

BrokerageCheck::BrokerageCheck(QString exchange, QDate from, QDate to)
    : m_exchange(std::move(exchange)), m_from(from), m_to(to)
{}

CheckList BrokerageCheck::rows(db::Database &db) const
{
    CheckList list;
    list.title = QStringLiteral("Brokerage Not Defined");
    list.headings = {QStringLiteral("Code"), QStringLiteral("Reason")};
    db::Query q = db.query(QStringLiteral("SELECT DISTINCT t.CLIENTCODE FROM {CUTRNMAST} t WHERE t.EXCHANGE = ? AND t.TRADE_DATE >= ? "
                                          "AND t.TRADE_DATE <= ? AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF', 'CL') "
                                          "AND t.BROKRECAL IS NULL AND t.CLIENTCODE <> COALESCE((SELECT MAX(p.COMCMID) FROM {CUPARA} p "
                                          "WHERE p.EXCHANGE = t.EXCHANGE), ' ') ORDER BY t.CLIENTCODE"),
                           {m_exchange, m_from, m_to});
    while (q.next())
        list.rows.append({q.text(0), QStringLiteral("Brokerage Not Defined")});
    return list;
}

} // namespace kovra::brokerage
