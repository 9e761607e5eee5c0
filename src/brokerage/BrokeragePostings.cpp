/*
 * Produces two results of a trading day from rows already in the database: the transfer of client
 * brokerage to the firm's accounts, and the STT records of commodity sells. Both routines first
 * delete what an earlier call left for the date and exchange, so a repeat replaces rows and does
 * not double them. PostBrokTransfer lets the database sum by posting date and sign, then inserts
 * one line per sum. BuildSttFile has sttSells gather and sum the sells in memory, then writes
 * contract, client and day records from that one ordered list, the upper levels adding up amounts
 * already rounded below.
 */
#include "brokerage/BrokeragePostings.h"

#include "core/Decimal.h"
#include "core/LineReader.h"
#include "charges/BillTypes.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/RowReader.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

namespace kovra::brokerage {

namespace brokeragepostings_detail {

// Changes the name shown in the narration only; the EXCHANGE column and the deletes of
// PostBrokTransfer use the code as passed in.
QString exchangeName(const QString &exchange) { return exchange == QLatin1String("MCX") ? QStringLiteral("MSEI") : exchange; }

} // namespace brokeragepostings_detail

// The deletes find earlier lines by their narration, so the texts they look for and the texts
// inserted further down must stay in step. With a changed wording the old lines would stay and the
// next call would add a second set.
void PostBrokTransfer(db::Database &db, const QDate &billDate, const QString &exchange, const QString &brokAccount,
                      const QString &secondAccount, bool deleteOnly)
{
    db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE VALUE_DATE = ? AND EXCHANGE = ? AND PARTY_CD IN (?, ?) "
                           "AND UPPER(NARR) LIKE 'BROKERAGE FOR THE DAY%'"),
            {billDate, exchange, brokAccount, secondAccount});
    db.exec(QStringLiteral("DELETE FROM {CUSTOCKTRN} WHERE VALUE_DATE = ? AND EXCHANGE = ? AND CLIENTCODE IN (?, ?) "
                           "AND NARR = 'Trf. To Brokerage A/c'"),
            {billDate, exchange, brokAccount, secondAccount});
    if (deleteOnly)
        return;

    struct Sum {
        QDate wdate;
        Decimal amount;
    };
    // Reads all sums into a list before the caller inserts, so no query is still reading the table
    // being written. The statement's sign column serves the grouping only; the callers take the
    // sign from the amount.
    auto sums = [&](const QString &sql) {
        QList<Sum> out;
        db::Query q = db.query(sql, {billDate, exchange});
        while (q.next()) {
            // A group without a posting date or with a zero sum makes no line.
            const Decimal amount = q.decimal(2);
            if (!amount.isZero() && q.date(0).isValid())
                out.append({q.date(0), amount});
        }
        return out;
    };
    const QString narr = QStringLiteral("Brokerage for the day(%1)").arg(brokeragepostings_detail::exchangeName(exchange));
    const QString segment = exchange + QStringLiteral("-SX");
    // Positive and negative brokerage do not net: 500 and -120 on one posting date give a line of
    // 500 for brokAccount and one of 120 for secondAccount.
    for (const Sum &s : sums(QStringLiteral("SELECT WDATE, CASE WHEN BROK > 0 THEN 1 ELSE -1 END, SUM(BROK) FROM {PARTYTRN} "
                                             "WHERE VALUE_DATE = ? AND EXCHANGE = ? AND ETAX_CLIENT IS NULL "
                                             "AND (TRN_TYPE IS NULL OR TRN_TYPE NOT IN ('G', 'C')) AND BROK <> 0 "
                                             "GROUP BY WDATE, CASE WHEN BROK > 0 THEN 1 ELSE -1 END"))) {
        const bool positive = s.amount > Decimal();
        db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (WDATE, PARTY_CD, NARR, DEBIT, CREDIT, BILLNO, SCRIPCD, TRN_TYPE, "
                               "VALUE_DATE, TR_DATE, EXCHANGE, SEGMENT) VALUES (?, ?, ?, ?, ?, 'Brok.Trf', 'FUTBRK', 'V', ?, ?, ?, ?)"),
                {s.wdate, positive ? brokAccount : secondAccount, narr, QVariant::fromValue(positive ? Decimal() : s.amount.abs()),
                 QVariant::fromValue(positive ? s.amount : Decimal()), billDate, billDate, exchange, segment});
    }
    // The bill detail is summed on its own, not copied from the ledger sums, and without a
    // condition on the transaction type.
    for (const Sum &s : sums(QStringLiteral("SELECT WDATE, CASE WHEN BROK > 0 THEN 1 ELSE -1 END, SUM(COALESCE(BROK, 0)) "
                                             "FROM {CUSTOCKTRN} WHERE VALUE_DATE = ? AND EXCHANGE = ? AND BROK IS NOT NULL "
                                             "AND BROK <> 0 GROUP BY WDATE, CASE WHEN BROK > 0 THEN 1 ELSE -1 END"))) {
        const bool positive = s.amount > Decimal();
        db.exec(QStringLiteral("INSERT INTO {CUSTOCKTRN} (WDATE, CLIENTCODE, NARR, CREDIT, DEBIT, TRXTYPE, VALUE_DATE, "
                               "EXCHANGE, MULTIPLIER, CLOSRATE) VALUES (?, ?, 'Trf. To Brokerage A/c', ?, ?, 'FUTBRK', ?, ?, 0, 0)"),
                {s.wdate, positive ? brokAccount : secondAccount, QVariant::fromValue(positive ? Decimal() : s.amount.abs()),
                 QVariant::fromValue(positive ? s.amount : Decimal()), billDate, exchange});
    }
}

namespace brokeragepostings_detail {

// A client's sells of one contract on the day.
struct SttSell {
    QString client, instrument, symbol, option;
    QDate expiry;
    // True for a client whose brokerage method is "Pay" in any case of letters; BuildSttFile then
    // turns the sign of the contract's total.
    bool paying = false;
    Decimal qty, value;
};

// The day's sells that bear STT, summed per client and contract, in the
// order of client and contract. A trade's value is |quantity| times its
// price by the reference price (1 when empty) rounded to four places. The
// sums are made here, exactly and a trade at a time: a hash is cheaper than
// the database's grouping, and SQLite would sum in floating point.
std::vector<SttSell> sttSells(db::Database &db, const QString &exchange, const QDate &tradeDate, const QString &broker1,
                              const QString &broker2)
{
    // The clients of the exchange that bear STT, and whether it is paid back.
    QHash<QString, bool> bearing;
    {
        // An empty CSTT counts as 'Y', so a client is left out only by another value or by having
        // no settings row on this exchange.
        db::RowReader r(db, QStringLiteral("SELECT PARTY_CD, BROKERAGEMETHOD FROM {CUPARTYMST_FIXES} WHERE EXCHANGE = ? "
                                           "AND COALESCE(CSTT, 'Y') = 'Y'"),
                        {exchange});
        while (r.next())
            bearing.insert(r.string(0), r.text(1).trimmed().compare("Pay", Qt::CaseInsensitive) == 0);
    }
    // Sells are stored with a negative quantity. The COALESCE keeps trades with a null status,
    // which a plain NOT IN would drop, because a comparison with null is not true.
    QString sql = QStringLiteral("SELECT CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, OPTIONTYPE, TRN_QTY, TRADEPRICE, REF_PRICE "
                                 "FROM {COTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? AND TRN_QTY < 0 "
                                 "AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF', 'CL', 'EX', 'AS') AND TRADEPRICE <> 0");
    QVariantList binds{tradeDate, exchange};
    // An empty broker code adds no condition, so it shuts out no client.
    for (const QString &broker : {broker1, broker2}) {
        if (broker.isEmpty())
            continue;
        sql += QStringLiteral(" AND CLIENTCODE <> ?");
        binds.append(broker);
    }
    std::vector<SttSell> sells;
    // Where each client and contract sums, by its columns' text; -1 for a
    // client that bears no STT.
    std::unordered_map<std::string, int> at;
    std::string key;
    // The day's sells are most of its trades: read by the server's workers
    // together where it has them (the sums do not depend on the rows' order).
    db::SharedScan shared(db);
    db::RowReader r(db, sql, binds);
    while (r.next()) {
        key.clear();
        for (int c = 0; c < 5; ++c) {
            const QByteArrayView part = r.text(c);
            key.append(part.data(), size_t(part.size()));
            // The separator keeps neighbouring columns apart: without it "AB" and "C" would make
            // the same key as "A" and "BC", and two contracts would be summed as one.
            key += '\x1f';
        }
        // The client is looked up only on the first trade of a key. If it bears no STT the entry
        // stays at -1, and later trades of that key are skipped without another lookup.
        auto [it, added] = at.try_emplace(key, -1);
        if (added) {
            const auto client = bearing.constFind(r.string(0));
            if (client != bearing.constEnd()) {
                // An index is kept and not a pointer, because the vector may move its elements
                // when it grows.
                it->second = int(sells.size());
                sells.push_back({client.key(), r.string(1), r.string(2), r.string(4), r.date(3), client.value(), {}, {}});
            }
        }
        if (it->second < 0)
            continue;
        SttSell &s = sells[size_t(it->second)];
        const Decimal qty = r.decimal(5).value_or(Decimal()).abs();
        const Decimal price = r.decimal(6).value_or(Decimal());
        const std::optional<Decimal> reference = r.decimal(7);
        s.qty += qty;
        // The price is rounded before the quantity multiplies it: 10 at 100.12345 with a reference
        // of 1.5 gives 150.185175, rounded to 150.1852, so a value of 1501.852.
        s.value += qty * (reference ? price * *reference : price).roundHalfAway(4);
    }
    // Each text compared once (a tuple's order compares each twice).
    std::sort(sells.begin(), sells.end(), [](const SttSell &a, const SttSell &b) {
        for (const auto &[x, y] : {std::pair{&a.client, &b.client}, std::pair{&a.instrument, &b.instrument}, std::pair{&a.symbol, &b.symbol}})
            if (const int c = x->compare(*y))
                return c < 0;
        // Expiry is compared as a date, between symbol and option, so the contracts of a symbol
        // follow the calendar whatever form the date text has.
        if (a.expiry != b.expiry)
            return a.expiry < b.expiry;
        return a.option.compare(b.option) < 0;
    });
    return sells;
}

} // namespace brokeragepostings_detail

SttFileCounts BuildSttFile(db::Database &db, const QString &exchange, const QDate &tradeDate, const Decimal &sttPercent,
                           const QString &broker1, const QString &broker2)
{
    SttFileCounts n;
    n.replaced = db.exec(QStringLiteral("DELETE FROM {STTFILECO} WHERE STTDATE = ? AND EXCHANGE = ?"), {tradeDate, exchange});
    const std::vector<brokeragepostings_detail::SttSell> records =
        brokeragepostings_detail::sttSells(db, exchange, tradeDate, broker1, broker2);
    // Client totals keep paise from the exchange's effective date on.
    const QDate effective = db.scalar(QStringLiteral("SELECT FOSTTONBILLEFFECTDATE FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}).toDate();
    // Without an effective date, or before it, each client total is rounded to rupees.
    const bool keepPaise = effective.isValid() && effective <= tradeDate;
    const Decimal hundred(100);

    // Values go in by position: begin() fills the first three columns and each record must then
    // supply the other twelve in this order.
    db::BulkLoad load(db, QStringLiteral("STTFILECO"),
                      {QStringLiteral("EXCHANGE"), QStringLiteral("RECORDTYPE"), QStringLiteral("STTDATE"), QStringLiteral("ORGCLIENTCODE"),
                       QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"),
                       QStringLiteral("OPTION_TYPE"), QStringLiteral("SELL_QTY"), QStringLiteral("SELL_VALUE"),
                       QStringLiteral("FUTURES_SELL"), QStringLiteral("STT_FUTURES"), QStringLiteral("TOTALSTT"),
                       QStringLiteral("CLIENTCODE"), QStringLiteral("TYPE")},
                      db::BulkLoad::Mode::Grouped); // a few rows a statement on SQLite
    qint64 line = 0;
    // A record's first three columns; a "20" or "10" record leaves the
    // contract's eight columns empty.
    auto begin = [&](const char *type) {
        load.beginRow(++line);
        load.text(exchange);
        load.text(QByteArrayView(type));
        load.date(tradeDate);
    };
    // The rate as a fraction: exact, as the percentage has at most a few places.
    const Decimal rate = sttPercent / hundred;
    QHash<QString, Decimal> clientTotals;
    for (const brokeragepostings_detail::SttSell &r : records) {
        const bool isFutures = r.instrument.startsWith(QLatin1String("FUT"));
        // STT is rounded per contract, and the client total adds these rounded amounts. A value of
        // 1501.852 at 0.05 percent gives 0.750926, stored as 0.75.
        const Decimal stt = charges::paise(r.value * rate);
        const Decimal futures = isFutures ? r.value : Decimal();
        // Only the total changes sign for a paying client; the STT_FUTURES column keeps the
        // positive amount.
        const Decimal total = r.paying ? -stt : stt;
        clientTotals[r.client] += total;
        begin("30");
        load.text(r.client);
        load.text(r.instrument);
        load.text(r.symbol);
        load.date(r.expiry);
        load.text(r.option);
        load.number(r.qty);
        load.number(r.value);
        load.number(futures);
        load.number(isFutures ? stt : Decimal());
        load.number(total);
        load.text(r.client);
        load.text(QByteArrayView("M"));
    }
    auto contractless = [&] {
        for (int i = 0; i < 8; ++i)
            load.null();
    };
    // A hash has no order of its own, so the codes are sorted to give the "20" records a fixed
    // order.
    QStringList clients = clientTotals.keys();
    clients.sort();
    Decimal day;
    for (const QString &client : clients) {
        const Decimal total = keepPaise ? clientTotals.value(client) : charges::rupees(clientTotals.value(client));
        // The day adds the client totals as written: two clients of 10.40 that each go in as 10
        // add 20 to the day, not 20.80.
        day += total;
        begin("20");
        load.text(client);
        contractless();
        load.number(total);
        load.text(client);
        load.text(QByteArrayView("M"));
    }
    // The day total is in rupees even where the client totals keep paise.
    n.dayTotal = charges::rupees(day);
    // Written even when no sell was found, so such a day still has one record, with a total of
    // zero.
    begin("10");
    load.null();
    contractless();
    load.number(n.dayTotal);
    load.null();
    load.text(QByteArrayView("M"));
    load.finish();
    n.contracts = int(records.size());
    n.clients = int(clientTotals.size());
    return n;
}

} // namespace kovra::brokerage
