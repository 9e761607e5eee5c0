#include "tradeimport/DayBrokerage.h"

#include "brokerage/BrokerageBasics.h"
#include "brokerage/PerTradeBrokerage.h"
#include "brokerage/SlabResolver.h"
#include "db/BulkLoad.h"
#include "core/LineReader.h"
#include "db/RowReader.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <vector>
#include <memory>
#include <limits>
#include <optional>

namespace kovra::tradeimport {

namespace daybrokerage_detail {

// The column that tells one row of a trade table from every other; empty for
// a table priced client by client.
QString rowKeyOf(const QString &table)
{
    if (table.compare(QLatin1String("IMPORTLEGS"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("IMP_ID");
    if (table.compare(QLatin1String("CUTRNMAST"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("TRN_SLNO");
    return QString();
}

// Every client's brokerage settings on an exchange, read once.
QHash<QString, brokerage::ClientBrokerage> settingsOf(db::Database &db, const QString &exchange)
{
    QHash<QString, brokerage::ClientBrokerage> out;
    auto q = db.query(QStringLiteral("SELECT PARTY_CD, BROKERAGEMETHOD, BROKUPTODECIMAL FROM {CUPARTYMST_FIXES} WHERE EXCHANGE = ?"),
                      {exchange});
    while (q.next()) {
        const QString party = q.text(0);
        if (out.contains(party))
            continue;
        brokerage::ClientBrokerage s;
        s.found = true;
        s.method = q.text(1);
        bool ok = false;
        const int d = q.text(2).trimmed().toInt(&ok);
        if (ok && d >= 0 && d <= brokerage::kRatePlaces)
            s.decimals = d;
        out.insert(party, s);
    }
    return out;
}

// The slabs a client's trades are looked up in: the client's own and the
// common ones. Clients without slabs of their own share one look-up. Every
// slab of the exchange is read at once: finding a client's look-up then
// reads nothing (nor can it, while a statement's rows stream).
class Slabs {
public:
    Slabs(db::Database &db, const QString &exchange)
    {
        for (brokerage::Slab &s : brokerage::SlabResolver::load(db, QStringLiteral("EXCHANGE = ? AND SLB_BROKTYPE = ?"), {exchange, kBrokType()})) {
            const QString owner = s.owner;
            m_byOwner[owner].append(std::move(s));
        }
    }
    const brokerage::SlabResolver &of(const QString &client)
    {
        const bool own = m_byOwner.find(client) != m_byOwner.end();
        const QString key = own ? client : brokerage::kCommonOwner;
        auto it = m_resolvers.find(key);
        if (it == m_resolvers.end()) {
            QList<brokerage::Slab> slabs = slabsOf(key);
            if (key != brokerage::kCommonOwner)
                slabs += slabsOf(brokerage::kCommonOwner);
            it = m_resolvers.emplace(key, std::make_unique<brokerage::SlabResolver>(std::move(slabs))).first;
        }
        return *it->second;
    }

private:
    static QString kBrokType() { return QStringLiteral("NN"); }
    QList<brokerage::Slab> slabsOf(const QString &owner) const
    {
        const auto it = m_byOwner.find(owner);
        return it == m_byOwner.end() ? QList<brokerage::Slab>() : it->second;
    }
    std::map<QString, QList<brokerage::Slab>> m_byOwner;
    std::map<QString, std::unique_ptr<brokerage::SlabResolver>> m_resolvers;
};

constexpr int kClientsPerQuery = 500;

// The key of a client on an exchange: the client, a zero byte, the exchange
// (as the engine orders them).
bool isKey(const QByteArray &key, QByteArrayView client, QByteArrayView exchange)
{
    return key.size() == client.size() + 1 + exchange.size() && key.startsWith(client) && key.at(client.size()) == '\0'
        && key.endsWith(exchange);
}

// The clients of a read by exchange and code, found from a row's bytes
// without a key made for the row.
class ClientIndex {
public:
    // The place of the client, or -1.
    qsizetype find(QByteArrayView client, QByteArrayView exchange) const
    {
        for (const auto &[name, clients] : m_exchanges)
            if (name == exchange) {
                const auto it = clients.constFind(QByteArray::fromRawData(client.data(), client.size()));
                return it == clients.constEnd() ? -1 : *it;
            }
        return -1;
    }
    void insert(QByteArrayView client, QByteArrayView exchange, qsizetype place)
    {
        for (auto &[name, clients] : m_exchanges)
            if (name == exchange) {
                clients.insert(client.toByteArray(), place);
                return;
            }
        m_exchanges.push_back({exchange.toByteArray(), {{client.toByteArray(), place}}});
    }

private:
    // A read holds the rows of an exchange or two.
    std::vector<std::pair<QByteArray, QHash<QByteArray, qsizetype>>> m_exchanges;
};

// The work table is emptied of the slice's outcomes before a pricing loads
// its own. A work table of the run's own is read only by the statement that
// follows each pricing: it is emptied whole, so that a row of the pricing
// never meets an older outcome of the same row id.
void emptyPricing(db::Database &db, const QString &sliceExchange, const QDate &sliceDate)
{
    if (!db.stagedTable(QStringLiteral("IMPORTPRICING")).isEmpty())
        db.exec(QStringLiteral("DELETE FROM {IMPORTPRICING}"));
    else
        db.exec(QStringLiteral("DELETE FROM {IMPORTPRICING} WHERE IMP_EXCHANGE = ? AND IMP_DATE = ?"), {sliceExchange, sliceDate});
}

// The work table's columns, in the order a priced row is loaded.
QStringList pricingColumns()
{
    return {QStringLiteral("IMP_EXCHANGE"), QStringLiteral("IMP_DATE"), QStringLiteral("ROW_ID"), QStringLiteral("BROKROUND"),
            QStringLiteral("BROKTYPE"),     QStringLiteral("BROKRECAL"), QStringLiteral("TRN_BROK"), QStringLiteral("NETPRICE")};
}

// One priced row, as it is loaded into the work table: BROKTYPE and
// BROKRECAL only when a slab priced it, each amount null when the pricing
// gives none.
template <typename Number>
void loadPriced(db::BulkLoad &load, const QString &sliceExchange, const QDate &sliceDate, qint64 row, const Number &brokRound,
                bool recalculated, QStringView brokType, const Number *trnBrok, const Number *netPrice)
{
    load.beginRow(0);
    load.text(sliceExchange);
    load.date(sliceDate);
    load.integer(row);
    load.number(brokRound);
    if (recalculated) {
        load.text(brokType);
        load.text(QStringView(u"Y"));
    } else {
        load.null();
        load.null();
    }
    for (const Number *n : {trnBrok, netPrice}) {
        if (n)
            load.number(*n);
        else
            load.null();
    }
}

// The pricing of the rows of one read, ahead of the day's transfer: the
// clients and their settings and slabs, and each row's outcome, kept in a
// few bytes until they are loaded into the work table.
class RowPricer {
public:
    explicit RowPricer(db::Database &db, const QDate &date) : m_db(db), m_date(date) {}

    // Reads the settings and slabs of an exchange, once.
    void prepare(const QString &exchange) { exchangeOf(exchange); }

    // Streams the rows of `select`, pricing each row whose client's exchange
    // is at hand and keeping the others with their inputs; every client and
    // exchange read is known afterwards, priced rows or not.
    void readRows(const QString &select, const QVariantList &binds, const std::function<bool(const db::CapturedRows::Row &)> &eachRow,
                  const std::vector<db::CapturedRows::As> &moreColumns);

    // Reads the exchanges not at hand and prices the rows that waited for them.
    void priceWaiting();

    // The clients read, in code order, then exchange's, as the engine orders them (bytes).
    QList<QPair<QString, QString>> clientsInOrder() const;

    // Empties the slice's pricing and loads every outcome into it; returns
    // the number of rows priced.
    qint64 loadOutcomes(const QString &sliceExchange, const QDate &sliceDate);

private:
    struct Exchange {
        QHash<QString, brokerage::ClientBrokerage> settings;
        std::unique_ptr<Slabs> slabs;
    };
    // Each row's outcome is kept in a few bytes: its numbers as fixed
    // points, else whole. Pricing a trade again costs less than looking up an
    // earlier one of the same inputs.
    struct Outcome {
        FixedDecimal brokRound, trnBrok, netPrice;
        qint32 whole = -1;  // index into `wholes`
        char brokType = 0;  // 'V' / 'U' when recalculated
        bool hasTrnBrok = false, hasNetPrice = false;
    };
    // The clients of the rows (client and exchange), each once: found once
    // for all its rows, which come in the file's order, a client's trades
    // among everyone's.
    struct ClientState {
        QString client;
        QString exchange;
        QByteArray key; // client, a zero byte, exchange (as the engine orders them)
        const brokerage::ClientBrokerage *settings = nullptr;
        const brokerage::SlabResolver *resolver = nullptr;
        // The slab of the client's last trade, by the text of its symbol and
        // instrument (each text read once, see `names`): a client trades a
        // few contracts, and the slab of a contract is looked up once.
        const QChar *slabSymbol = nullptr;
        const QChar *slabInstrument = nullptr;
        const brokerage::Slab *slab = nullptr;
    };
    struct Waiting {
        qint64 row;
        size_t state;
        brokerage::TradeInputs inputs;
    };

    Exchange &exchangeOf(const QString &exchange);
    // The place of a client in `states`, made (with its settings where its
    // exchange is at hand) the first time it is met.
    size_t stateOf(QByteArrayView client, QByteArrayView exchange);
    // The text of `bytes`, made once and kept (unchanged) while the rows are
    // priced; `kept` then holds its bytes.
    const QString &nameOf(QByteArrayView bytes, QByteArray &kept);
    // Prices one row for its client, the slab of its contract looked up
    // only when the contract changes.
    void price(qint64 row, ClientState &c, const brokerage::TradeInputs &t);

    db::Database &m_db;
    const QDate m_date;
    std::map<QString, Exchange> m_exchanges;
    std::vector<brokerage::TradeOutcome> m_wholes;
    std::vector<std::pair<qint64, Outcome>> m_rows;
    std::vector<ClientState> m_states;
    QHash<QByteArray, QString> m_names;
    ClientIndex m_stateOf;
    std::vector<Waiting> m_waiting;
};

const brokerage::ClientBrokerage &noSettings()
{
    static const brokerage::ClientBrokerage none;
    return none;
}

RowPricer::Exchange &RowPricer::exchangeOf(const QString &exchange)
{
    auto it = m_exchanges.find(exchange);
    if (it == m_exchanges.end()) {
        it = m_exchanges.emplace(exchange, Exchange{}).first;
        it->second.settings = settingsOf(m_db, exchange);
        it->second.slabs = std::make_unique<Slabs>(m_db, exchange);
    }
    return it->second;
}

size_t RowPricer::stateOf(QByteArrayView c, QByteArrayView x)
{
    qsizetype place = m_stateOf.find(c, x);
    if (place < 0) {
        ClientState n;
        n.client = QString::fromUtf8(c);
        n.exchange = QString::fromUtf8(x);
        n.key = c.toByteArray() + '\0' + x.toByteArray();
        if (const auto e = m_exchanges.find(n.exchange); e != m_exchanges.end()) {
            const auto s = e->second.settings.constFind(n.client);
            n.settings = s == e->second.settings.constEnd() ? &noSettings() : &*s;
            n.resolver = &e->second.slabs->of(n.client);
        }
        place = qsizetype(m_states.size());
        m_stateOf.insert(c, x, place);
        m_states.push_back(std::move(n));
    }
    return size_t(place);
}

const QString &RowPricer::nameOf(QByteArrayView bytes, QByteArray &kept)
{
    auto it = m_names.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
    if (it == m_names.constEnd())
        it = m_names.insert(bytes.toByteArray(), QString::fromUtf8(bytes));
    kept = it.key();
    return *it;
}

void RowPricer::price(qint64 row, ClientState &c, const brokerage::TradeInputs &t)
{
    if (!c.slabSymbol || c.slabSymbol != t.symbol.constData() || c.slabInstrument != t.instrument.constData()) {
        c.slab = c.resolver->resolve(brokerage::SlabResolver::importSteps(), c.client, m_date, t.symbol, t.instrument);
        c.slabSymbol = t.symbol.constData();
        c.slabInstrument = t.instrument.constData();
    }
    const brokerage::Slab *slab = c.slab;
    brokerage::TradeOutcome o = brokerage::priceTradeBySlab(slab, *c.settings, t, false);
    Outcome p;
    bool compact = !o.recalculated || o.brokType == QLatin1String("V") || o.brokType == QLatin1String("U");
    if (compact) {
        const auto br = FixedDecimal::fromDecimal(o.brokRound);
        compact = br.has_value();
        if (br)
            p.brokRound = *br;
    }
    if (compact && o.trnBrok) {
        const auto v = FixedDecimal::fromDecimal(*o.trnBrok);
        compact = v.has_value();
        if (v)
            p.trnBrok = *v;
        p.hasTrnBrok = true;
    }
    if (compact && o.netPrice) {
        const auto v = FixedDecimal::fromDecimal(*o.netPrice);
        compact = v.has_value();
        if (v)
            p.netPrice = *v;
        p.hasNetPrice = true;
    }
    if (compact) {
        p.brokType = o.recalculated ? char(o.brokType.at(0).unicode()) : 0;
    } else {
        p.whole = qint32(m_wholes.size());
        m_wholes.push_back(std::move(o));
    }
    m_rows.emplace_back(row, p);
}

void RowPricer::readRows(const QString &select, const QVariantList &binds, const std::function<bool(const db::CapturedRows::Row &)> &eachRow,
                         const std::vector<db::CapturedRows::As> &moreColumns)
{
    db::RowReader reader(m_db, select, binds);
    using As = db::CapturedRows::As;
    // The row id and the numbers as numbers; the client, exchange, symbol and instrument as texts.
    constexpr size_t kOwn = 11;
    std::vector<As> columns(kOwn + moreColumns.size(), As::Number);
    for (size_t i : {1, 2, 3, 4})
        columns[i] = As::Text;
    std::copy(moreColumns.begin(), moreColumns.end(), columns.begin() + kOwn);
    QByteArray symbolBytes, instrumentBytes;
    size_t current = 0;
    bool known = false;
    brokerage::TradeInputs t;
    // Nothing here reads the database: the rows are priced beside the read.
    db::readBeside(reader, columns, [&](const db::CapturedRows &rows) {
        for (qsizetype n = 0; n < rows.rowCount(); ++n) {
            const db::CapturedRows::Row r = rows.row(n);
            const qint64 priced = !eachRow || eachRow(r) ? r.integer(10) : -1;
            if (priced < 0)
                continue; // neither priced nor counted
            const QByteArrayView c = r.text(1);
            const QByteArrayView x = r.text(2);
            if (!known || !isKey(m_states[current].key, c, x)) {
                known = true;
                current = stateOf(c, x);
            }
            if (priced == 0)
                continue; // its client counts, the row is not priced
            if (r.text(3) != symbolBytes)
                t.symbol = nameOf(r.text(3), symbolBytes);
            if (r.text(4) != instrumentBytes)
                t.instrument = nameOf(r.text(4), instrumentBytes);
            t.price = r.decimal(5).value_or(Decimal());
            t.strike = r.decimal(6);
            t.quantity = r.decimal(7);
            t.unit = r.decimal(8);
            t.multiplier = r.decimal(9);
            ClientState &state = m_states[current];
            if (state.resolver)
                price(r.integer(0), state, t);
            else
                m_waiting.push_back({r.integer(0), current, t});
        }
    });
}

void RowPricer::priceWaiting()
{
    for (ClientState &c : m_states)
        if (!c.resolver) {
            Exchange &e = exchangeOf(c.exchange);
            const auto s = e.settings.constFind(c.client);
            c.settings = s == e.settings.constEnd() ? &noSettings() : &*s;
            c.resolver = &e.slabs->of(c.client);
        }
    for (const Waiting &w : m_waiting)
        price(w.row, m_states[w.state], w.inputs);
    m_waiting = {};
}

QList<QPair<QString, QString>> RowPricer::clientsInOrder() const
{
    std::vector<const ClientState *> ordered;
    ordered.reserve(m_states.size());
    for (const ClientState &c : m_states)
        ordered.push_back(&c);
    std::sort(ordered.begin(), ordered.end(), [](const ClientState *a, const ClientState *b) { return a->key < b->key; });
    QList<QPair<QString, QString>> clients;
    for (const ClientState *c : ordered)
        clients << qMakePair(c->client, c->exchange);
    return clients;
}

qint64 RowPricer::loadOutcomes(const QString &sliceExchange, const QDate &sliceDate)
{
    emptyPricing(m_db, sliceExchange, sliceDate);
    db::BulkLoad load(m_db, QStringLiteral("IMPORTPRICING"), pricingColumns(), db::BulkLoad::Mode::Grouped);
    for (const auto &[row, p] : m_rows) {
        if (p.whole >= 0) {
            const brokerage::TradeOutcome &o = m_wholes[size_t(p.whole)];
            loadPriced(load, sliceExchange, sliceDate, row, o.brokRound, o.recalculated, o.brokType,
                       o.trnBrok ? &*o.trnBrok : nullptr, o.netPrice ? &*o.netPrice : nullptr);
        } else {
            loadPriced(load, sliceExchange, sliceDate, row, p.brokRound, p.brokType != 0,
                       p.brokType == 'V' ? QStringView(u"V") : QStringView(u"U"),
                       p.hasTrnBrok ? &p.trnBrok : nullptr, p.hasNetPrice ? &p.netPrice : nullptr);
        }
    }
    load.finish();
    if (m_rows.size() > size_t(kClientsPerQuery))
        m_db.refreshStatistics(QStringLiteral("IMPORTPRICING"));
    return qint64(m_rows.size());
}

} // namespace daybrokerage_detail
using namespace daybrokerage_detail;

qint64 priceRowsAhead(db::Database &db, const QString &select, const QVariantList &binds, const QDate &date,
                      const QString &exchangeHint, QList<QPair<QString, QString>> &clients, const QString &sliceExchange,
                      const QDate &sliceDate, const std::function<bool(const db::CapturedRows::Row &)> &eachRow,
                      const std::vector<db::CapturedRows::As> &moreColumns)
{
    RowPricer pricer(db, date);
    // Nothing else is read while the rows stream: the settings and slabs of
    // the exchange the rows are expected on are read first. A row of another
    // exchange waits with its inputs until the read ends.
    pricer.prepare(exchangeHint);
    pricer.readRows(select, binds, eachRow, moreColumns);
    pricer.priceWaiting();
    clients = pricer.clientsInOrder();
    return pricer.loadOutcomes(sliceExchange, sliceDate);
}

qint64 priceClientsOfDay(db::Database &db, const QString &table, const QDate &date,
                         const QList<QPair<QString, QString>> &clients, const QString &sliceExchange,
                         const QDate &sliceDate, const QList<QPair<qint64, qint64>> &pricedKeys)
{
    if (clients.isEmpty())
        return 0;
    const QString key = rowKeyOf(table);
    if (key.isEmpty()) {
        qint64 n = 0;
        for (const auto &c : clients)
            n += brokerage::ImportBrokerage(db, table, c.first, date, c.second);
        return n;
    }
    const QString tableSql = brokerage::tradeTableSql(table);

    // The clients of each exchange, in their given order, each once: a
    // row's outcome is loaded once.
    QStringList exchanges;
    QHash<QString, QStringList> byExchange;
    QSet<QPair<QString, QString>> listed;
    for (const auto &c : clients) {
        if (listed.contains(c))
            continue;
        listed.insert(c);
        if (!byExchange.contains(c.second))
            exchanges << c.second;
        byExchange[c.second] << c.first;
    }

    // The trades were just booked: without fresh figures the planner reads
    // the whole day for every chunk of clients instead of the chunk's trades.
    if (clients.size() > kClientsPerQuery)
        db.refreshStatistics(table);
    emptyPricing(db, sliceExchange, sliceDate);
    auto load = std::make_unique<db::BulkLoad>(db, QStringLiteral("IMPORTPRICING"), pricingColumns(), db::BulkLoad::Mode::Grouped);
    // Clients with a trade that has no row key are priced on their own.
    QList<QPair<QString, QString>> apart;
    qint64 priced = 0;
    for (const QString &exchange : exchanges) {
        const QHash<QString, brokerage::ClientBrokerage> settings = settingsOf(db, exchange);
        Slabs slabs(db, exchange);
        const QStringList &list = byExchange[exchange];
        for (qsizetype from = 0; from < list.size(); from += kClientsPerQuery) {
            const QStringList chunk = list.mid(from, kClientsPerQuery);
            QVariantList binds{date, exchange};
            QStringList marks;
            for (const QString &c : chunk) {
                binds << c;
                marks << QStringLiteral("?");
            }
            QString skip;
            for (const auto &[low, high] : pricedKeys) {
                skip += QStringLiteral(" AND NOT (COALESCE(%1, -1) BETWEEN ? AND ?)").arg(key);
                binds << low << high;
            }
            // Read whole before any row is written: a statement's rows and the
            // load cannot stream on one connection at once.
            std::vector<std::pair<qint64, brokerage::TradeOutcome>> outcomes;
            QSet<QString> unkeyed;
            for (const QString &c : chunk)
                slabs.of(c);
            {
                auto q = db.query(QStringLiteral("SELECT %1, CLIENTCODE, SYMBOL, INSTRUMENT_TYPE, %2, %3, %4, %5, %6 FROM %7 "
                                                 "WHERE TRADE_DATE = ? AND EXCHANGE = ? AND TRADEPRICE <> 0 AND %8 "
                                                 "AND CLIENTCODE IN (%9)%10 ORDER BY CLIENTCODE")
                                      .arg(key, brokerage::exactSql(QStringLiteral("TRADEPRICE")), brokerage::exactSql(QStringLiteral("STRIKEPRICE")),
                                           brokerage::exactSql(QStringLiteral("TRN_QTY")), brokerage::exactSql(QStringLiteral("UNIT")),
                                           brokerage::exactSql(QStringLiteral("MULTIPLIER")), tableSql, brokerage::kNormalTradeSql,
                                           marks.join(QStringLiteral(", ")), skip),
                                  binds);
                QString client;
                const brokerage::ClientBrokerage *clientSettings = nullptr;
                const brokerage::SlabResolver *resolver = nullptr;
                static const brokerage::ClientBrokerage none;
                while (q.next()) {
                    if (q.isNull(0)) {
                        unkeyed.insert(q.text(1));
                        continue;
                    }
                    if (q.text(1) != client || !resolver) {
                        client = q.text(1);
                        const auto s = settings.constFind(client);
                        clientSettings = s == settings.constEnd() ? &none : &*s;
                        resolver = &slabs.of(client);
                    }
                    brokerage::TradeInputs t;
                    t.symbol = q.text(2);
                    t.instrument = q.text(3);
                    t.price = brokerage::exactDecimal(q.value(4));
                    t.strike = brokerage::exactNumber(q.value(5));
                    t.quantity = brokerage::exactNumber(q.value(6));
                    t.unit = brokerage::exactNumber(q.value(7));
                    t.multiplier = brokerage::exactNumber(q.value(8));
                    const brokerage::Slab *slab = resolver->resolve(brokerage::SlabResolver::importSteps(), client, date, t.symbol, t.instrument);
                    outcomes.emplace_back(q.integer(0), brokerage::priceTradeBySlab(slab, *clientSettings, t, false));
                }
            }
            for (const auto &[row, o] : outcomes) {
                load->beginRow(0);
                load->text(sliceExchange);
                load->date(sliceDate);
                load->integer(row);
                load->number(o.brokRound);
                if (o.recalculated) {
                    load->text(o.brokType);
                    load->text(QStringLiteral("Y"));
                } else {
                    load->null();
                    load->null();
                }
                if (o.trnBrok)
                    load->number(*o.trnBrok);
                else
                    load->null();
                if (o.netPrice)
                    load->number(*o.netPrice);
                else
                    load->null();
            }
            // Nothing of the chunk waits in the load when the next chunk is read.
            load->flush();
            for (const QString &c : chunk)
                if (unkeyed.contains(c))
                    apart << qMakePair(c, exchange);
        }
    }
    load->finish();
    load.reset();
    if (clients.size() > kClientsPerQuery)
        db.refreshStatistics(QStringLiteral("IMPORTPRICING"));
    // Their keyed rows are priced with the rest of their trades.
    for (const auto &c : apart)
        db.exec(QStringLiteral("DELETE FROM {IMPORTPRICING} WHERE IMP_EXCHANGE = ? AND IMP_DATE = ? AND ROW_ID IN "
                               "(SELECT T.%1 FROM %2 T WHERE T.CLIENTCODE = ? AND T.EXCHANGE = ?)")
                    .arg(key, tableSql),
                {sliceExchange, sliceDate, c.first, c.second});
    priced += db.exec(QStringLiteral("UPDATE %1 AS T SET BROKROUND = K.BROKROUND, "
                                     "BROKTYPE = CASE WHEN K.BROKRECAL = 'Y' THEN K.BROKTYPE ELSE T.BROKTYPE END, "
                                     "BROKRECAL = CASE WHEN K.BROKRECAL = 'Y' THEN 'Y' ELSE T.BROKRECAL END, "
                                     "TRN_BROK = COALESCE(K.TRN_BROK, T.TRN_BROK), NETPRICE = COALESCE(K.NETPRICE, T.NETPRICE) "
                                     "FROM {IMPORTPRICING} K WHERE K.IMP_EXCHANGE = ? AND K.IMP_DATE = ? AND K.ROW_ID = T.%2")
                          .arg(tableSql, key),
                      {sliceExchange, sliceDate});
    db.exec(QStringLiteral("DELETE FROM {IMPORTPRICING} WHERE IMP_EXCHANGE = ? AND IMP_DATE = ?"), {sliceExchange, sliceDate});
    for (const auto &c : apart)
        priced += brokerage::ImportBrokerage(db, table, c.first, date, c.second);
    return priced;
}

} // namespace kovra::tradeimport
