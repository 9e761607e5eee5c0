/*
 * Prices the brokerage of a day's closing, exercise and assignment rows on one exchange and writes
 * it back to the same rows. Both entry points build a row condition, a slab source and a settings
 * lookup and hand them to one routine. That routine reads the rows, groups those with equal priced
 * columns, finds a slab for each group, prices the group once and checks the results before the
 * first update. It then writes by serial number, or by matching values as soon as one row has no
 * serial. The slabs and settings are read only once there is a row to price.
 */
#include "brokerage/ExpiryBrokerage.h"

#include "brokerage/RoundInDb.h"
#include "core/DateText.h"
#include "db/Database.h"
#include "db/SelectedWrite.h"
#include "db/KeyedUpdate.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace kovra::brokerage {

// Used when the contract gives no lot above zero. An unlisted symbol gets 1000, so the lot rule
// never divides by zero: 200000 JPYINR are 200000 / 100000 = 2 lots.
Decimal fallbackUnitsPerLot(const QString &symbol)
{
    static const QHash<QString, int> lots{{QStringLiteral("USDINR"), 1000}, {QStringLiteral("EURINR"), 1000},
                                          {QStringLiteral("GBPINR"), 1000}, {QStringLiteral("EURUSD"), 1000},
                                          {QStringLiteral("GBPUSD"), 1000}, {QStringLiteral("JPYINR"), 100000},
                                          {QStringLiteral("USDJPY"), 100000}, {QStringLiteral("10YGS7"), 2000}};
    return Decimal(lots.value(symbol, 1000));
}

// Works out one row's figures without touching the database. Fields of the outcome left empty are
// not written, so their columns keep what they hold. Without a slab the rate is zero, which still
// yields a BROKROUND of 0 and, for a client with settings, a zero TRN_BROK. The units per lot must
// not be zero when the lot rule applies.
TradeOutcome priceClosingRow(const Slab *slab, bool symbolSlab, const ClientBrokerage &settings,
                             const TradeInputs &row, const Decimal &unitsPerLot)
{
    TradeOutcome out;
    Decimal rate;
    bool lotRule = false;
    if (slab) {
        const Decimal expiry = slab->optionExpiry.value_or(Decimal());
        const Decimal fixMin = slab->fixMin.value_or(Decimal());
        // The percentage rule gives a rate per unit, with the minimum as its floor: price 250 at
        // 0.02 is 0.05, and a minimum of 0.10 lifts it to 0.10. A slab found by symbol takes this
        // rule whatever its basis.
        if (symbolSlab || slab->valueBasis()) {
            const Decimal x = row.price * expiry / Decimal(100);
            rate = x < fixMin ? fixMin : x;
        } else {
            lotRule = true;
            // This is the amount for the whole row, not a rate per unit: 5000 units at 1000 per
            // lot and 2 per lot give 10. The slab's minimum plays no part, and the sign of the
            // quantity is dropped.
            rate = row.quantity.value_or(Decimal()).abs() / unitsPerLot * expiry;
        }
        if (symbolSlab)
            out.brokType = QStringLiteral("V");
    }
    const int places = settings.atLeastTwo();
    out.brokRound = rate.roundHalfEven(places).roundHalfAway(kRatePlaces);
    // BROKROUND, and "V" for a symbol slab, are already set here, so a client without settings
    // gets only those two. An unknown method below ends the same way; the method names are
    // compared with case.
    if (!settings.found)
        return out;
    const QString &method = settings.method;
    const bool charge = method == QLatin1String("Charge");
    const bool pay = method == QLatin1String("Pay");
    const bool ignore = method == QLatin1String("Ignore");
    if (!charge && !pay && !ignore)
        return out;
    // The rate already covers the whole quantity, so it is not multiplied again, and the net price
    // is simply the trade price. "Ignore" writes a zero brokerage here together with that price.
    if (lotRule) {
        out.trnBrok = charge ? rate : pay ? -rate : Decimal();
        out.netPrice = row.price;
        return out;
    }
    // Unlike under the lot rule, the net price stays empty, so the stored NETPRICE is left alone.
    if (ignore) {
        out.trnBrok = Decimal();
        return out;
    }
    // The amount and the net price both start from the rate rounded to the client's places. With
    // price 250, rate 0.05, quantity -1000 and an effective multiplier of 1 the amount is 50:
    // "Charge" gives 50 and a net price of 249.95, "Pay" gives -50 and 250.05. A missing quantity
    // counts as zero and takes the buy side.
    const Decimal p = RoundInDb(rate, places);
    const Decimal qty = row.quantity.value_or(Decimal());
    const Decimal amount = qty.abs() * p * effectiveMultiplier(row.multiplier);
    const bool sell = qty < Decimal();
    if (pay) {
        out.trnBrok = RoundInDb(Decimal() - amount, 2);
        out.netPrice = (sell ? row.price + p : row.price - p).roundHalfEven(2);
    } else {
        out.trnBrok = amount.roundHalfEven(2);
        out.netPrice = (sell ? row.price - p : row.price + p).roundHalfEven(2);
    }
    return out;
}

namespace {

// The order matters: the pricing loop reads these by position, and the update by values matches
// its bound values against the same list.
const QStringList kClosingColumns{QStringLiteral("CLIENTCODE"), QStringLiteral("SYMBOL"), QStringLiteral("INSTRUMENT_TYPE"),
                                  QStringLiteral("SECURITYNAME"), QStringLiteral("TRADEPRICE"), QStringLiteral("TRN_QTY"),
                                  QStringLiteral("MULTIPLIER")};

bool valueBasisExactly(const Slab &s) { return s.basis == kValueBasis; }

// The client's own slabs only: the generated closing, exercise and
// assignment rows of a client without a slab of its own (one priced at the
// "COMMON" slab for its trades) carry no brokerage; they are listed to the
// caller as rows without a slab.
const QList<SlabStep> &closingSteps()
{
    using O = SlabStep::Owner;
    using S = SlabStep::Symbol;
    using I = SlabStep::Instrument;
    // Tried from first to last, the trade's own symbol before any symbol. The pricing loop takes
    // the first two as symbol slabs, so their places must not change. Only the last two accept a
    // slab of another basis, which is how the lot rule is reached.
    static const QList<SlabStep> steps{SlabStep{O::Client, S::Trade, I::Trade, valueBasisExactly},
                                       SlabStep{O::Client, S::Trade, I::Any, valueBasisExactly},
                                       SlabStep{O::Client, S::Any, I::Trade, {}}, SlabStep{O::Client, S::Any, I::Any, {}}};
    return steps;
}

} // namespace

namespace {

// The table the written values go through on their way to the trades.
const QString kWorkTable = QStringLiteral("EXPIRYBROKPRICING");
// BROKROUND comes first because it is always written; the other three follow the order of the bits
// in shape().
const QStringList kWrittenColumns{QStringLiteral("BROKROUND"), QStringLiteral("BROKTYPE"), QStringLiteral("TRN_BROK"),
                                  QStringLiteral("NETPRICE")};

// The two placeholders are the date and then the exchange, so every scope list must begin with
// those. Rows with a zero or null price are left out.
const QString kClosingWhere =
    QStringLiteral("TRADESTATUS IN ('CL', 'EX', 'AS') AND TRADE_DATE = ? AND EXCHANGE = ? AND TRADEPRICE <> 0");

// One distinct combination of the priced columns, priced once.
struct PricedCombo {
    QVariantList raw; // as stored, to find the rows again
    TradeOutcome outcome;
    // Which of BROKTYPE, TRN_BROK, NETPRICE the outcome writes (bits 0..2).
    int shape() const
    {
        // A zero brokerage still sets its bit, because the test is whether a value is present. A
        // row with a brokerage and a net price but no type gives 2 + 4 = 6.
        return (outcome.brokType.isEmpty() ? 0 : 1) | (outcome.trnBrok ? 2 : 0) | (outcome.netPrice ? 4 : 0);
    }
};

// Prices the closing rows found by `where` (those of the clients in `asked`
// when given) and writes each. A combination of the priced columns is priced
// once; `settingsOf` gives a row's client settings.
ExpiryBrokerageResult priceClosingRows(db::Database &db, const QDate &tradeDate, const QString &exchange, const QString &where,
                                       const QVariantList &scope, const QSet<QString> *asked, const std::function<SlabResolver()> &makeSlabs,
                                       const std::function<const ClientBrokerage &(const QString &)> &settingsOf)
{
    ExpiryBrokerageResult result;
    // The serial is column 0; each priced column then adds its stored form at 1 + 2i and its exact
    // form at 2 + 2i. ORDER BY counts from 1, so it names 2, 4, 6 and so on, the stored forms.
    QStringList select{QStringLiteral("TRN_SLNO")}, order;
    for (const QString &c : kClosingColumns) {
        order << QString::number(select.size() + 1);
        select << c << exactSql(c);
    }
    // Each row's serial and the combination it carries; rows without a serial
    // are found again by their values.
    std::vector<std::pair<qint64, int>> rows;
    // One row without a serial switches the whole run to updates by value, since such rows never
    // enter the serial list.
    bool unnumbered = false;
    QHash<QString, int> comboOf;
    QList<PricedCombo> combos;
    QList<QVariantList> exact;
    {
        db::Query q = db.query(QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM {CUTRNMAST} WHERE ")
                                   + where + QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")),
                               scope);
        const int n = int(kClosingColumns.size());
        QString key;
        while (q.next()) {
            if (asked && !asked->contains(q.value(2).toString()))
                continue;
            key.clear();
            for (int i = 0; i < n; ++i) {
                const QVariant v = q.value(2 + 2 * i);
                // The mark for null keeps it apart from an empty text, and the separator after
                // each value keeps "AB", "C" apart from "A", "BC".
                if (v.isNull())
                    key += QChar(0x1e);
                else
                    key += v.toString();
                key += QChar(0x1f);
            }
            auto it = comboOf.constFind(key);
            if (it == comboOf.constEnd()) {
                PricedCombo c;
                QVariantList e;
                for (int i = 0; i < n; ++i) {
                    c.raw << q.value(1 + 2 * i);
                    e << q.value(2 + 2 * i);
                }
                it = comboOf.insert(key, int(combos.size()));
                combos << c;
                exact << e;
            }
            if (q.isNull(0))
                unnumbered = true;
            else
                rows.emplace_back(q.integer(0), *it);
        }
    }
    if (combos.isEmpty())
        return result;
    const SlabResolver slabs = makeSlabs();

    QHash<QString, Decimal> lots;
    // Looks each contract up once per run. The fallback is kept under the contract too, so the
    // first symbol seen with it decides.
    auto unitsPerLot = [&](const QString &contract, const QString &symbol) {
        if (!lots.contains(contract)) {
            const Decimal lot = exactDecimal(db.scalar(QStringLiteral("SELECT CAST(MKTLOT AS TEXT) FROM {CUCONTRACTS} "
                                                                      "WHERE CONTNAME = ? AND EXCHANGE = ?"),
                                                       {contract, exchange}));
            lots.insert(contract, lot > Decimal() ? lot : fallbackUnitsPerLot(symbol));
        }
        return lots.value(contract);
    };
    const QList<SlabStep> &steps = closingSteps();
    for (int i = 0; i < combos.size(); ++i) {
        const QVariantList &v = exact[i];
        const QString rowClient = v[0].toString();
        TradeInputs t;
        t.symbol = v[1].toString();
        t.instrument = v[2].toString();
        t.price = exactDecimal(v[4]);
        t.quantity = exactNumber(v[5]);
        t.multiplier = exactNumber(v[6]);
        const Slab *slab = nullptr;
        bool symbolSlab = false;
        // Steps are tried one at a time so that the loop knows which one matched.
        for (int s = 0; s < steps.size() && !slab; ++s) {
            slab = slabs.resolve({steps[s]}, rowClient, tradeDate, t.symbol, t.instrument);
            symbolSlab = slab && (s % 4) < 2;
        }
        // The row is only reported here; it is still priced, at zero, and written.
        if (!slab)
            result.withoutSlab << rowClient + QLatin1Char(' ') + t.symbol;
        combos[i].outcome = priceClosingRow(slab, symbolSlab, settingsOf(rowClient), t, unitsPerLot(v[3].toString(), t.symbol));
        // A brokerage past its column is refused naming the client and the contract, alike on both engines.
        const TradeOutcome &o = combos[i].outcome;
        const QString name = QStringLiteral("The expiry brokerage of %1 for %2 of %3")
                                 .arg(rowClient, v[3].toString(), DateText::format(tradeDate));
        // These checks cover every combination before any update starts, so a refused figure
        // leaves no row half done.
        db::keptInColumnOf(db, QStringLiteral("CUTRNMAST"), QStringLiteral("BROKROUND"), o.brokRound, name);
        if (o.trnBrok)
            db::keptInColumnOf(db, QStringLiteral("CUTRNMAST"), QStringLiteral("TRN_BROK"), *o.trnBrok, name);
        if (o.netPrice)
            db::keptInColumnOf(db, QStringLiteral("CUTRNMAST"), QStringLiteral("NETPRICE"), *o.netPrice, name);
    }
    result.withoutSlab.removeDuplicates();

    if (unnumbered) {
        // Each combination written to every row that carries it.
        for (const PricedCombo &c : combos) {
            const TradeOutcome &o = c.outcome;
            QString set = QStringLiteral("BROKROUND = ?");
            QVariantList binds{o.brokRound.toVariant()};
            if (!o.brokType.isEmpty()) {
                set += QStringLiteral(", BROKTYPE = ?");
                binds << o.brokType;
            }
            appendPricedColumns(o, set, binds);
            // Bound values must follow the statement's placeholders: the SET values, then the
            // scope, then the matched row. The written columns are not among the matched ones, so
            // one update cannot hide rows from the next.
            binds += scope;
            bindMatchRow(binds, c.raw);
            result.rowsWritten += db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET ") + set + QStringLiteral(" WHERE ") + where
                                              + matchRowSql(kClosingColumns),
                                          binds);
        }
        return result;
    }
    // Each row by its serial, the rows that take the same columns together.
    std::sort(rows.begin(), rows.end());
    // One pass per set of columns, because a keyed update has a fixed column list. Shape 6, for
    // example, writes BROKROUND, TRN_BROK and NETPRICE and leaves BROKTYPE as stored.
    for (int shape = 0; shape < 8; ++shape) {
        QStringList columns{kWrittenColumns[0]};
        for (int bit = 0; bit < 3; ++bit)
            if (shape & (1 << bit))
                columns << kWrittenColumns[bit + 1];
        std::optional<db::KeyedUpdate> up;
        for (const auto &[serial, combo] : rows) {
            const PricedCombo &c = combos[combo];
            if (c.shape() != shape)
                continue;
            // Created at the first matching row, so a shape that no row has costs no statement.
            // The values below must be given in the order of the column list.
            if (!up)
                up.emplace(db, QStringLiteral("CUTRNMAST"), QStringLiteral("TRN_SLNO"), columns, kWorkTable);
            const TradeOutcome &o = c.outcome;
            up->beginRow(serial);
            up->number(o.brokRound);
            if (shape & 1)
                up->text(o.brokType);
            if (shape & 2)
                up->number(*o.trnBrok);
            if (shape & 4)
                up->number(*o.netPrice);
        }
        if (up)
            result.rowsWritten += int(up->finish());
    }
    return result;
}

// Every client's settings for the exchange, read at once.
QHash<QString, ClientBrokerage> exchangeSettings(db::Database &db, const QString &exchange)
{
    QHash<QString, ClientBrokerage> out;
    db::Query q = db.query(QStringLiteral("SELECT PARTY_CD, BROKERAGEMETHOD, BROKUPTODECIMAL FROM {CUPARTYMST_FIXES} WHERE EXCHANGE = ?"),
                           {exchange});
    while (q.next()) {
        ClientBrokerage s;
        s.found = true;
        s.method = q.text(1);
        bool ok = false;
        const int d = q.text(2).trimmed().toInt(&ok);
        // Text that is no number, or one outside 0 to kRatePlaces, leaves the default number of
        // decimals.
        if (ok && d >= 0 && d <= kRatePlaces)
            s.decimals = d;
        // If a client has several rows for the exchange, the last one read wins.
        out.insert(q.text(0), s);
    }
    return out;
}

} // namespace

ExpiryBrokerageResult CalcExpiryBrokerage(db::Database &db, const QDate &tradeDate, const QString &exchange,
                                          const QString &client)
{
    // An empty code means every client, while an empty list in the other overload prices nothing.
    if (!client.isEmpty())
        return CalcExpiryBrokerage(db, tradeDate, exchange, QStringList{client});
    // Every client, priced without settings: an empty code finds no settings row.
    const ClientBrokerage none;
    return priceClosingRows(
        db, tradeDate, exchange, kClosingWhere, {tradeDate, exchange}, nullptr,
        [&] { return SlabResolver(db, exchange, QStringLiteral("NN"), {}); },
        [&none](const QString &) -> const ClientBrokerage & { return none; });
}

ExpiryBrokerageResult CalcExpiryBrokerage(db::Database &db, const QDate &tradeDate, const QString &exchange,
                                          const QStringList &clients)
{
    if (clients.isEmpty())
        return {};
    // One client alone reads only its rows and its settings; many read the
    // day's closing rows and every client's settings once and keep those of
    // the clients asked for.
    QString where = kClosingWhere;
    QVariantList scope{tradeDate, exchange};
    const bool one = clients.size() == 1;
    if (one) {
        where += QStringLiteral(" AND CLIENTCODE = ?");
        scope << clients.first();
    }
    // Compared in memory with the exact client code, also for a single client, on top of the SQL
    // condition. A code listed twice has no further effect.
    const QSet<QString> asked(clients.cbegin(), clients.cend());
    QHash<QString, ClientBrokerage> settings;
    bool settingsRead = false;
    const ClientBrokerage none;
    return priceClosingRows(
        db, tradeDate, exchange, where, scope, &asked,
        [&] { return SlabResolver(db, exchange, QStringLiteral("NN"), one ? clients : QStringList()); },
        [&](const QString &client) -> const ClientBrokerage & {
            // Read when the first combination is priced and not changed afterwards, so the
            // references handed out stay valid throughout the run.
            if (!settingsRead) {
                settings = one ? QHash<QString, ClientBrokerage>{{client, readClientBrokerage(db, client, exchange)}}
                               : exchangeSettings(db, exchange);
                settingsRead = true;
            }
            // A client without a settings row gets the empty settings, so its TRN_BROK and
            // NETPRICE are not written.
            const auto it = settings.constFind(client);
            return it == settings.constEnd() ? none : *it;
        });
}

} // namespace kovra::brokerage
