/*
 * Builds the rows that take open futures positions from one day to the next, stores them in
 * CUTRNMAST, and fills in lot counts and reference rates that stored rows lack. CarriedForwardRows
 * writes off each net position at the day's closing price, BroughtForwardRows turns those stored
 * rows round again for a later day, and ClosingRows offsets what expires on the day. These three
 * only read and return PositionRow lists; InsertPositionRows stores such a list and GroupOf gives
 * a row the shape of a trade group. A null UNIT or REF_PRICE marks a value still to be found,
 * which CompleteDay and its helpers look for. The lot scheme functions recompute brokerage on rows
 * already stored.
 */
#include "billing/PositionRows.h"
#include "schema/TradeTables.h"

#include "billing/BillRun.h"
#include "charges/BillRecord.h"
#include "charges/BillTypes.h"
#include "core/DateText.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/SelectedWrite.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace kovra::billing {

using charges::ClientGroups;
using charges::LoadNumber;
using charges::TradeGroup;

namespace positionrows_detail {

// Serials for `count` new rows, drawn in one statement.
QList<qint64> drawSerials(db::Database &db, int count)
{
    // With no rows there is nothing to number, so no sequence call is made.
    if (count <= 0)
        return {};
    return db.nextSequences(count);
}

// The lot count of a quantity: 1000 to the lot when the contract names none;
// none at all for a contract the master lacks (no lot is made up for it).
std::optional<Decimal> unitsOf(const Decimal &qty, const QHash<QString, Decimal> &lots, const QString &contract)
{
    const auto it = lots.constFind(contract);
    if (it == lots.constEnd())
        return std::nullopt;
    // The sign of the quantity is kept: -5000 at a lot of 1000 gives -5 units.
    return qty / (it->isZero() ? Decimal(1000) : *it);
}

} // namespace positionrows_detail

using namespace positionrows_detail;

// Joins the parts without separators in upper case, so FUTCUR, USDINR and 27 March 2024 give
// FUTCURUSDINR27MAR2024. The C locale keeps the month name English whatever the machine's
// settings; a local month name would no longer match the names that prices and lot sizes are
// looked up by.
QString ContractName(const QString &instrument, const QString &symbol, const QDate &expiry)
{
    return (instrument + symbol + QLocale::c().toString(expiry, QStringLiteral("ddMMMyyyy"))).toUpper();
}

// Writes all rows under one trade date as own-format position rows. The values are loaded by
// position, so the calls in the loop must follow the column list exactly; a column added to one
// needs its call at the same place in the other.
void InsertPositionRows(db::Database &db, const QDate &tradeDate, const QList<PositionRow> &rows)
{
    if (rows.isEmpty())
        return;
    // One serial for each row, drawn before the load starts; row i takes serial i below.
    const QList<qint64> serials = drawSerials(db, int(rows.size()));
    db::BulkLoad load(db, QStringLiteral("CUTRNMAST"),
                      {QStringLiteral("TRADE_DATE"), QStringLiteral("TRADESTATUS"), QStringLiteral("INSTRUMENT_TYPE"),
                       QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"), QStringLiteral("STRIKEPRICE"),
                       QStringLiteral("OPTIONTYPE"), QStringLiteral("SECURITYNAME"), QStringLiteral("BOOKTYPE"),
                       QStringLiteral("BOOKTYPENAME"), QStringLiteral("MKT_TYPE"), QStringLiteral("BUYSELLIND"),
                       QStringLiteral("TRN_QTY"), QStringLiteral("TRADEPRICE"), QStringLiteral("NETPRICE"),
                       QStringLiteral("CLIENTCODE"), QStringLiteral("TRN_SLNO"), QStringLiteral("POSTINGFLAG"),
                       QStringLiteral("TRN_BROK"), QStringLiteral("BROKROUND"), QStringLiteral("EXCHANGE"),
                       QStringLiteral("MULTIPLIER"), QStringLiteral("BROKTYPE"), QStringLiteral("VALUE_DATE"),
                       QStringLiteral("REF_PRICE"), QStringLiteral("CLIENT_STATECD"), QStringLiteral("DEALING_STATECD"),
                       QStringLiteral("UNIT")},
                      db::BulkLoad::Mode::Staged);
    for (int i = 0; i < rows.size(); ++i) {
        const PositionRow &r = rows.at(i);
        load.beginRow(i + 1);
        load.date(tradeDate);
        // Fills seven columns at once, TRADESTATUS through SECURITYNAME, in the order of the
        // braces.
        LoadContract(load, {r.status, r.instrument, r.symbol, r.expiry, r.strike, r.optionType, r.securityName});
        load.text(QStringLiteral("01"));
        load.text(QStringLiteral("RL"));
        load.text(QStringLiteral("01"));
        load.text(r.buySell);
        LoadNumber(load, r.qty);
        LoadNumber(load, r.price);
        // The same price goes into TRADEPRICE and then NETPRICE: brokerage is stored in its own
        // column and does not change the net price of these rows.
        LoadNumber(load, r.price);
        load.text(r.client);
        load.integer(serials.value(i));
        load.text(QStringLiteral("Y"));
        LoadNumber(load, r.brokerage);
        LoadNumber(load, Decimal());
        load.text(r.exchange);
        LoadNumber(load, r.multiplier);
        load.text(QStringLiteral("V"));
        load.date(r.valueDate);
        // An unknown rate is stored as null, not as 0, because CompleteDayRates picks its rows by
        // REF_PRICE IS NULL.
        if (r.refPrice)
            LoadNumber(load, *r.refPrice);
        else
            load.null();
        load.text(r.clientState);
        load.text(r.dealingState);
        // Null again stands for unknown: CompleteDayUnits fills only rows whose UNIT is null, so a
        // 0 written here would stay.
        if (r.units)
            LoadNumber(load, *r.units);
        else
            load.null();
    }
    load.finish();
}

// The day's rate for each of the given symbols. Several rates of one symbol on the day come down
// to the highest, and a symbol without a rate is left out of the result, so callers test with
// contains and never meet a made-up 0.
QHash<QString, Decimal> ReferenceRates(db::Database &db, const QDate &date, const QStringList &symbols)
{
    QHash<QString, Decimal> out;
    db::Query q = db.query(QStringLiteral("SELECT SYMB, MAX(REF_RATE) FROM {RBIREFRATE} WHERE TRDATE = ? GROUP BY SYMB"), {date});
    while (q.next())
        if (symbols.contains(q.text(0)) && !q.isNull(1))
            out.insert(q.text(0), q.decimal(1));
    return out;
}

// Lot sizes by contract name for one exchange. Names are kept exactly as stored, so a look-up has
// to use the same spelling and case. A lot size of 0 stays in the map, which lets callers tell a
// contract without a lot from one the master does not hold.
QHash<QString, Decimal> LotSizes(db::Database &db, const QString &exchange)
{
    QHash<QString, Decimal> out;
    db::Query q = db.query(QStringLiteral("SELECT CONTNAME, MKTLOT FROM {CUCONTRACTS} WHERE EXCHANGE = ?"), {exchange});
    while (q.next())
        out.insert(q.text(0), q.decimal(1));
    return out;
}

// Reopens the previous day's CF rows as BF rows of the trade date, one for one and with the sign
// reversed. Nothing is written here. An empty client takes in the whole exchange.
QList<PositionRow> BroughtForwardRows(db::Database &db, const QDate &tradeDate, const QDate &previousDay,
                                      const QString &exchange, const QString &client,
                                      const CompanySettings &company)
{
    QString sql = QStringLiteral("SELECT CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, TRN_QTY, TRADEPRICE, MULTIPLIER, "
                                 "REF_PRICE, EXCHANGE FROM {CUTRNMAST} WHERE EXCHANGE = ? AND TRADESTATUS = 'CF' AND ")
        + schema::positionRowsSql() + QStringLiteral(" AND TRADE_DATE = ?");
    // Every carried position is reopened, also one whose contract expired
    // before the day without its expiry bill: it stays until it is billed.
    QVariantList binds{exchange, previousDay};
    // The placeholders are bound in the order exchange, previous day, client, so this condition
    // and its value must both be added last.
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND CLIENTCODE = ?");
        binds.append(client);
    }
    const auto rates = ReferenceRates(db, tradeDate, company.CrossCurrencySymbols);
    const auto lots = LotSizes(db, exchange);
    // On BSE before the configured date a reopened position keeps its rate.
    const bool keepRate = exchange == QLatin1String("BSE") && company.BseRefPriceFrom.isValid()
                          && tradeDate < company.BseRefPriceFrom;
    QList<PositionRow> out;
    db::Query q = db.query(sql + QStringLiteral(" ORDER BY CLIENTCODE, SYMBOL, EXPIRYDATE"), binds);
    while (q.next()) {
        PositionRow r;
        r.client = q.text(0);
        r.instrument = q.text(1);
        r.symbol = q.text(2);
        r.expiry = q.date(3);
        // A carried row holds the opposite of the position, and reversing it restores the
        // position: 5000 bought was carried as -5000 and comes back as 5000. The side below is
        // taken from the stored sign, so a stored -5000 gives side 1.
        r.qty = -q.decimal(4);
        r.buySell = q.decimal(4) > Decimal() ? QStringLiteral("2") : QStringLiteral("1");
        r.price = q.decimal(5);
        r.multiplier = q.decimal(6);
        // The rate stored with the carried row is the starting value; it remains when the trade
        // date has no rate for the symbol.
        if (!q.isNull(7))
            r.refPrice = q.decimal(7);
        r.exchange = q.text(8);
        r.status = QStringLiteral("BF");
        r.securityName = ContractName(r.instrument, r.symbol, r.expiry);
        // The value date of a reopened row is the day it was carried from, while
        // CarriedForwardRows uses its own trade date.
        r.valueDate = previousDay;
        // A rate of the trade date replaces the carried one, except while keepRate holds.
        if (!keepRate && rates.contains(r.symbol))
            r.refPrice = rates.value(r.symbol);
        r.units = unitsOf(r.qty, lots, r.securityName);
        out.append(r);
    }
    return out;
}

// Nets each client's futures groups by contract and returns one CF row with the opposite quantity
// for each position still open, at the day's closing price. All rows are built before a missing
// price is reported, so a refusal names every contract concerned and returns no rows.
QList<PositionRow> CarriedForwardRows(db::Database &db, const QDate &tradeDate, const QString &exchange,
                                      const QMap<QString, ClientGroups> &groups, const CompanySettings &company)
{
    QHash<QString, Decimal> prices;
    {
        // Names are trimmed and put in upper case here, and the groups' security names get the
        // same treatment below; the two must stay alike or a price that exists is reported as
        // missing.
        db::Query q = db.query(QStringLiteral("SELECT CONTNAME, CLOSPRICE FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ?"),
                               {tradeDate, exchange});
        while (q.next())
            prices.insert(q.text(0).trimmed().toUpper(), q.decimal(1));
    }
    const auto rates = ReferenceRates(db, tradeDate, company.CrossCurrencySymbols);
    const auto lots = LotSizes(db, exchange);
    QList<PositionRow> out;
    QStringList missing;
    // The day's groups run through few expiries: each one's text is made once.
    QDate lastExpiry;
    QString lastExpiryText;
    // The reference returned is to the one cached text and changes with the next call for another
    // expiry, so it has to be used at once, as the key below does.
    auto expiryText = [&](const QDate &d) -> const QString & {
        if (d != lastExpiry || lastExpiryText.isNull()) {
            lastExpiry = d;
            lastExpiryText = d.toString(Qt::ISODate);
            // An invalid date gives a null text; an empty one is kept in its place so that null
            // goes on meaning that nothing has been cached yet.
            if (lastExpiryText.isNull())
                lastExpiryText = QLatin1String("");
        }
        return lastExpiryText;
    };
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        // One client's net in one contract. The sample points into the caller's groups, which are
        // not changed while the position is in use, and supplies the contract's descriptive
        // fields.
        struct Position {
            const TradeGroup *sample = nullptr;
            Decimal qty;
        };
        // Made anew for each client, so positions of different clients are never netted against
        // each other.
        QMap<QString, Position> positions;
        for (const TradeGroup &g : it.value()) {
            // A contract expiring that day is closed by its expiry bill, not
            // carried; one that expired earlier unbilled is carried on.
            if (!g.instrument.startsWith(QLatin1String("FUT")) || !g.expiry.isValid() || g.expiry == tradeDate)
                continue;
            // Groups are netted only when symbol, expiry, multiplier and instrument all agree, as
            // in USDINR|2024-03-27|1000|FUTCUR. The multiplier is part of the key because
            // quantities with different multipliers do not add up to one position.
            Position &p = positions[g.symbol + QLatin1Char('|') + expiryText(g.expiry) + QLatin1Char('|')
                                    + g.multiplierText + QLatin1Char('|') + g.instrument];
            // Takes the first group as sample but goes on replacing it while its security name is
            // empty, since the closing price is looked up by that name.
            if (!p.sample || p.sample->securityName.isEmpty())
                p.sample = &g;
            p.qty += g.qty;
        }
        for (const Position &p : std::as_const(positions)) {
            // Bought 3000 and sold 3000 leaves nothing to carry, and so needs no closing price
            // either.
            if (p.qty.isZero())
                continue;
            const QString name = p.sample->securityName.trimmed().toUpper();
            const auto price = prices.constFind(name);
            if (price == prices.constEnd()) {
                // Several clients may hold the same contract; its name is listed once.
                if (!missing.contains(name))
                    missing.append(name);
                continue;
            }
            PositionRow r;
            r.client = it.key();
            r.instrument = p.sample->instrument;
            r.symbol = p.sample->symbol;
            r.expiry = p.sample->expiry;
            r.multiplier = p.sample->multiplier;
            // The row offsets the position: a net of 5000 becomes -5000 on side 2, a net of -2000
            // becomes 2000 on side 1.
            r.qty = -p.qty;
            r.buySell = p.qty > Decimal() ? QStringLiteral("2") : QStringLiteral("1");
            r.price = *price;
            r.status = QStringLiteral("CF");
            r.securityName = name;
            r.valueDate = tradeDate;
            r.exchange = exchange;
            if (rates.contains(r.symbol))
                r.refPrice = rates.value(r.symbol);
            r.units = unitsOf(r.qty, lots, name);
            out.append(r);
        }
    }
    // Carrying only the priced positions would drop the others from the next day, so the whole
    // list is refused.
    if (!missing.isEmpty())
        throw DayRefusal(QStringLiteral("Closing Rates Not Found For: ") + missing.join(QStringLiteral(", ")),
                         QStringLiteral("DTP1"), missing);
    return out;
}

// Returns CL rows that bring futures expiring on the trade date to zero, at the symbol's closing
// price. The sum takes in the day's rows of every status, closing rows already stored included:
// 3000 with an earlier -3000 nets to 0 and gives no second row.
QList<PositionRow> ClosingRows(db::Database &db, const QDate &tradeDate, const QString &exchange, const QString &client,
                               const CompanySettings &company)
{
    // These prices are kept by symbol alone, unlike the contract prices used in
    // CarriedForwardRows, because all the contracts closed here share one expiry.
    QHash<QString, Decimal> prices;
    {
        db::Query q = db.query(QStringLiteral("SELECT SYMBOL, CLOSPRICE FROM {CUSYMBOLCLOSPRICE} WHERE WDATE = ? AND EXCHANGE = ?"),
                               {tradeDate, exchange});
        while (q.next())
            prices.insert(q.text(0), q.decimal(1));
    }
    // A null multiplier counts as 1 both in the selection and in the grouping, so such rows are
    // netted with those that say 1. MAX picks one state code for the group where rows differ.
    QString sql = QStringLiteral("SELECT CLIENTCODE, SYMBOL, EXPIRYDATE, COALESCE(MULTIPLIER, 1), INSTRUMENT_TYPE, SUM(TRN_QTY), "
                                 "MAX(DEALING_STATECD), MAX(CLIENT_STATECD) FROM {CUTRNMAST} WHERE TRADE_DATE = ? "
                                 "AND EXPIRYDATE = ? AND EXCHANGE = ? AND INSTRUMENT_TYPE LIKE 'FUT%'");
    QVariantList binds{tradeDate, tradeDate, exchange};
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND CLIENTCODE = ?");
        binds.append(client);
    }
    sql += QStringLiteral(" GROUP BY CLIENTCODE, SYMBOL, EXPIRYDATE, COALESCE(MULTIPLIER, 1), INSTRUMENT_TYPE "
                          "ORDER BY CLIENTCODE, SYMBOL");
    const auto rates = ReferenceRates(db, tradeDate, company.CrossCurrencySymbols);
    const auto lots = LotSizes(db, exchange);
    QList<PositionRow> out;
    db::Query q = db.query(sql, binds);
    while (q.next()) {
        const Decimal net = q.decimal(5);
        // A symbol without a closing price is passed over without an exception, where
        // CarriedForwardRows refuses the day.
        if (net.isZero() || !prices.contains(q.text(1)))
            continue;
        PositionRow r;
        r.client = q.text(0);
        r.symbol = q.text(1);
        r.expiry = q.date(2);
        r.multiplier = q.decimal(3);
        r.instrument = q.text(4);
        r.qty = -net;
        r.buySell = net > Decimal() ? QStringLiteral("2") : QStringLiteral("1");
        r.price = prices.value(r.symbol);
        r.dealingState = q.text(6);
        r.clientState = q.text(7);
        r.status = QStringLiteral("CL");
        r.securityName = ContractName(r.instrument, r.symbol, r.expiry);
        r.exchange = exchange;
        if (rates.contains(r.symbol))
            r.refPrice = rates.value(r.symbol);
        r.units = unitsOf(r.qty, lots, r.securityName);
        out.append(r);
    }
    return out;
}

// SQL text for the lot size of a row's contract, where row is the table name or alias the text is
// used under. NULLIF turns a lot of 0 into null, so a lot of 0 and a contract not in the master
// both end at withoutLot; callers that must tell them apart add an EXISTS test on the master. MAX
// keeps the subquery to a single value.
QString LotOfRowSql(const QString &row, int withoutLot)
{
    return QStringLiteral("COALESCE((SELECT NULLIF(MAX(c.MKTLOT), 0) FROM {CUCONTRACTS} c WHERE c.CONTNAME = %1.SECURITYNAME "
                          "AND c.EXCHANGE = %1.EXCHANGE), %2)")
        .arg(row)
        .arg(withoutLot);
}

// Sets the lot count on the day's rows that have none, for contracts the master holds. Rows that
// already have a UNIT are not touched, so running it again changes nothing more.
void CompleteDayUnits(db::Database &db, const QDate &tradeDate, const QString &exchange)
{
    // Without a contract of the exchange no row gets a lot count: the day's
    // rows need not be read at all.
    if (!db.query(QStringLiteral("SELECT 1 FROM {CUCONTRACTS} WHERE EXCHANGE = ?"), {exchange}).next())
        return;
    // The day's rows, loaded together, are read in the order stored where
    // they lie together: a look-up of each through the day index costs more.
    const db::Dialect::StoredStretch stretch = db.dialect().storedStretch(
        db, QStringLiteral("CUTRNMAST"), QStringLiteral("TRADE_DATE = ? AND EXCHANGE = ?"), {tradeDate, exchange});
    // The EXISTS test keeps rows of unknown contracts at null, where the fallback in LotOfRowSql
    // would otherwise give them a count. The stretch only adds to the table name and the condition
    // and binds no values of its own.
    db.exec(QStringLiteral("UPDATE {CUTRNMAST}%2 SET UNIT = TRN_QTY / %1 "
                           "WHERE TRADE_DATE = ? AND EXCHANGE = ? AND UNIT IS NULL AND EXISTS (SELECT 1 FROM {CUCONTRACTS} c "
                           "WHERE c.CONTNAME = {CUTRNMAST}.SECURITYNAME AND c.EXCHANGE = {CUTRNMAST}.EXCHANGE)%3")
                .arg(LotOfRowSql(QStringLiteral("{CUTRNMAST}")), stretch.tableSuffix,
                     stretch.condition.isEmpty() ? QString() : QString(QStringLiteral(" AND ") + stretch.condition)),
            {tradeDate, exchange});
}

namespace completeday_detail {

// Whether a row of the day that the bill type's groups do not hold (another
// kind's, or one without a client) lacks a lot count or a reference rate that
// it could be given, as the day's rows tell it: for a load that could not tell.
bool OtherRowsIncomplete(db::Database &db, const QDate &tradeDate, const QString &exchange, const CompanySettings &company,
                         const QString &billType)
{
    // Binding follows the text of the statement: day and exchange, then the symbols, then the day
    // again for the rate subquery.
    QVariantList binds{tradeDate, exchange};
    QString rate;
    // Without symbols the whole rate condition is left out, as there would be nothing to put in
    // the IN list.
    if (!company.CrossCurrencySymbols.isEmpty()) {
        QStringList marks;
        for (const QString &s : company.CrossCurrencySymbols) {
            marks.append(QStringLiteral("?"));
            binds.append(s);
        }
        binds.append(tradeDate);
        rate = QStringLiteral(" OR (SYMBOL IN (%1) AND REF_PRICE IS NULL AND EXISTS (SELECT 1 FROM {RBIREFRATE} r "
                              "WHERE r.SYMB = {CUTRNMAST}.SYMBOL AND r.TRDATE = ?))")
                   .arg(marks.join(QLatin1Char(',')));
    }
    // The CASE turns the test into 1 or 0. A plain NOT would yield null for a row whose condition
    // is null, and the row would be missed.
    return db.exists(QStringLiteral("SELECT 1 FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? "
                                    "AND CASE WHEN %1 AND CLIENTCODE IS NOT NULL THEN 1 ELSE 0 END = 0 "
                                    "AND ((UNIT IS NULL AND EXISTS (SELECT 1 FROM {CUCONTRACTS} c "
                                    "WHERE c.CONTNAME = {CUTRNMAST}.SECURITYNAME AND c.EXCHANGE = {CUTRNMAST}.EXCHANGE))%2)")
                         .arg(charges::billTypeCondition(billType), rate),
                     binds);
}

// The same, as the load read those rows: a contract the master holds, or a
// symbol with a rate of the day.
bool OtherRowsIncomplete(db::Database &db, const QDate &tradeDate, const QString &exchange, const CompanySettings &company,
                         const charges::RowsBesideGroups &beside)
{
    // Each master table is read only when the load noted something that it could supply.
    if (!beside.contractsWithoutUnit.isEmpty()) {
        const auto lots = LotSizes(db, exchange);
        if (std::any_of(beside.contractsWithoutUnit.begin(), beside.contractsWithoutUnit.end(),
                        [&](const QString &c) { return lots.contains(c); }))
            return true;
    }
    if (beside.symbolsWithoutRate.isEmpty())
        return false;
    const auto rates = ReferenceRates(db, tradeDate, company.CrossCurrencySymbols);
    return std::any_of(beside.symbolsWithoutRate.begin(), beside.symbolsWithoutRate.end(),
                       [&](const QString &s) { return rates.contains(s); });
}

} // namespace completeday_detail

// Fills missing rates and lot counts in the stored day and brings the groups in memory to the same
// state, with as few statements and reloads as it can. The groups are reloaded through load when
// rates may have changed, while lot counts alone can be added in memory. Groups that lack nothing
// are left as they are.
void CompleteDay(db::Database &db, const QDate &tradeDate, const QString &exchange, const CompanySettings &company,
                 const QString &billType, const std::function<QMap<QString, ClientGroups>()> &load,
                 QMap<QString, ClientGroups> &groups, const charges::RowsBesideGroups &beside, bool selective)
{
    QSet<QString> withoutRate;
    bool withoutUnit = false;
    for (const ClientGroups &list : std::as_const(groups))
        for (const TradeGroup &g : list) {
            if (g.rowsWithoutRate > 0)
                withoutRate.insert(g.symbol);
            withoutUnit = withoutUnit || g.rowsWithoutUnit > 0;
        }
    // The groups of a whole day tell whether any of the bill type's rows
    // lacks a rate or a lot count; one client's groups tell nothing of the
    // others' rows, and no bill type's of the other kinds' rows of the day:
    // those the load read beside the groups, in the same pass.
    const bool othersIncomplete =
        !selective && (beside.read ? completeday_detail::OtherRowsIncomplete(db, tradeDate, exchange, company, beside)
                                   : completeday_detail::OtherRowsIncomplete(db, tradeDate, exchange, company, billType));
    // Here the groups cannot vouch for the other rows, so both updates run over the whole day and
    // exchange. The reload is needed only if the groups themselves lacked something.
    if (selective || othersIncomplete) {
        CompleteDayRates(db, tradeDate, exchange, company);
        CompleteDayUnits(db, tradeDate, exchange);
        if (!withoutRate.isEmpty() || withoutUnit)
            groups = load();
        return;
    }
    // A rate changes the turnover of a group, which cannot be corrected from its totals, so the
    // groups are loaded again. That is done only if at least one of the symbols really has a rate
    // for the day.
    if (!withoutRate.isEmpty()) {
        const auto rates = ReferenceRates(db, tradeDate, company.CrossCurrencySymbols);
        if (std::any_of(withoutRate.begin(), withoutRate.end(), [&](const QString &s) { return rates.contains(s); })) {
            CompleteDayRates(db, tradeDate, exchange, company);
            groups = load();
        }
    }
    if (!withoutUnit)
        return;
    // This runs after any reload above, so reloaded groups still show their rows without a lot
    // count and are completed in the loop below.
    CompleteDayUnits(db, tradeDate, exchange);
    const auto lots = LotSizes(db, exchange);
    for (ClientGroups &list : groups)
        for (TradeGroup &g : list) {
            if (g.rowsWithoutUnit == 0)
                continue;
            const auto lot = lots.constFind(g.securityName);
            if (lot == lots.constEnd())
                continue;
            // Dividing the uncounted quantity once gives the same as dividing row by row, since a
            // group has one contract: 3 units and 2000 uncounted at a lot of 1000 make 5. A lot of
            // 0 counts as 1000, as in unitsOf.
            g.units += g.qtyWithoutUnit / (lot->isZero() ? Decimal(1000) : *lot);
            g.rowsWithoutUnit = 0;
        }
}

// Sets the day's reference rate on rows of the cross currency symbols that have none. A rate
// already stored is kept, even if it differs from the table's, and rows of a symbol without a rate
// that day are not touched.
void CompleteDayRates(db::Database &db, const QDate &tradeDate, const QString &exchange,
                      const CompanySettings &company)
{
    if (company.CrossCurrencySymbols.isEmpty())
        return;
    QStringList marks;
    // The day is bound three times: for the rate to set, for the rows, and after the symbols for
    // the EXISTS test.
    QVariantList binds{tradeDate, tradeDate, exchange};
    for (const QString &s : company.CrossCurrencySymbols) {
        marks.append(QStringLiteral("?"));
        binds.append(s);
    }
    binds.append(tradeDate);
    db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET REF_PRICE = (SELECT MAX(r.REF_RATE) FROM {RBIREFRATE} r "
                           "WHERE r.SYMB = {CUTRNMAST}.SYMBOL AND r.TRDATE = ?) WHERE TRADE_DATE = ? AND EXCHANGE = ? "
                           "AND SYMBOL IN (%1) AND REF_PRICE IS NULL AND EXISTS (SELECT 1 FROM {RBIREFRATE} r "
                           "WHERE r.SYMB = {CUTRNMAST}.SYMBOL AND r.TRDATE = ?)")
                .arg(marks.join(QLatin1Char(','))),
            binds);
}

namespace positionrows_detail {
// "IN (?, ?)" for the statuses, bound in order.
QString statusList(const QStringList &statuses, QVariantList &binds)
{
    // Appends to the caller's binds, so values for earlier placeholders must be in the list before
    // the call and those for later ones added after it.
    QStringList marks;
    for (const QString &s : statuses) {
        marks.append(QStringLiteral("?"));
        binds.append(s);
    }
    return QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}
} // namespace positionrows_detail

// Recomputes the brokerage of one client's rows of the day in the given statuses as lots times a
// fixed rate: 5000 at a lot of 1000 and a rate of 20 gives 100. The sign of the quantity plays no
// part. Rows whose contract is not in the master keep their brokerage.
void LotBrokerage(db::Database &db, const QString &client, const QDate &tradeDate, const QString &exchange,
                  const QStringList &statuses)
{
    // Where several periods cover the day, the one that began first is used.
    auto rateOf = [&](const QString &code) -> std::optional<Decimal> {
        db::Query q = db.query(QStringLiteral("SELECT FIXAMT FROM {FIXBROKMAST} WHERE BROKTYPE = 'LOT' AND CLIENTCD = ? "
                                              "AND DATEFR <= ? AND DATETO >= ? ORDER BY DATEFR"),
                               {code, tradeDate, tradeDate});
        if (!q.next())
            return std::nullopt;
        return q.decimal(0);
    };
    // The client's own rate goes before the common one, even if it is 0. With neither, the rate
    // stays 0 and the rows' brokerage is set to 0.
    Decimal rate;
    if (const auto own = rateOf(client))
        rate = *own;
    else if (const auto common = rateOf(charges::kCommonCode))
        rate = *common;
    // A contract without a lot size counts the quantity itself as lots.
    QVariantList binds{rate.toVariant(), tradeDate, client};
    const QString status = statusList(statuses, binds);
    binds.append(exchange);
    // A brokerage past its column is refused naming the client, the contract and the day, alike on both engines.
    db::updateSelected(db, QStringLiteral("CUTRNMAST"), QString(),
                       {{QStringLiteral("TRN_BROK"), QStringLiteral("ABS(TRN_QTY) / %1 * %2")
                                                         .arg(LotOfRowSql(QStringLiteral("{CUTRNMAST}"), 1), db.dialect().numericParam())},
                        {QStringLiteral("BROKRECAL"), QStringLiteral("'Y'")}},
                       QStringLiteral("TRADE_DATE = ? AND CLIENTCODE = ? AND TRADESTATUS%1 AND EXCHANGE = ? "
                                      "AND EXISTS (SELECT 1 FROM {CUCONTRACTS} c WHERE c.CONTNAME = {CUTRNMAST}.SECURITYNAME "
                                      "AND c.EXCHANGE = {CUTRNMAST}.EXCHANGE)")
                           .arg(status),
                       binds, [](const db::Query &row) {
                           // Describes the row concerned for the message, so the text is built
                           // from the row's own columns.
                           return QStringLiteral("The lot brokerage of %1 for %2 (%3) of %4")
                               .arg(row.text(QStringLiteral("CLIENTCODE")), row.text(QStringLiteral("SECURITYNAME")),
                                    row.text(QStringLiteral("TRADESTATUS")), DateText::format(row.date(QStringLiteral("TRADE_DATE"))));
                       });
}

// Clients whose LOT scheme covers the day and who have at least one row in the given statuses with
// a price other than 0. A client whose introduction date is later than the day, or null, is left
// out by the join.
QStringList LotSchemeClients(db::Database &db, const QDate &tradeDate, const QString &exchange, const QStringList &statuses)
{
    QStringList out;
    QVariantList binds{tradeDate, tradeDate, tradeDate, tradeDate, exchange};
    const QString status = statusList(statuses, binds);
    // From the few clients of the scheme to their closing rows of the day.
    db::Query q = db.query(QStringLiteral("SELECT DISTINCT s.CLIENTCD FROM {SCHEMEMST} s "
                                          "JOIN {CUPARTYMST} m ON m.PAR_CODE = s.CLIENTCD AND m.INTERNET_INTRODATE_FO <= ? "
                                          "WHERE s.SCHEME = 'LOT' AND s.DATEFR <= ? AND s.DATETO >= ? "
                                          "AND EXISTS (SELECT 1 FROM {CUTRNMAST} t WHERE t.TRADE_DATE = ? AND t.EXCHANGE = ? "
                                          "AND t.CLIENTCODE = s.CLIENTCD AND t.TRADESTATUS%1 AND t.TRADEPRICE <> 0) "
                                          "ORDER BY s.CLIENTCD")
                               .arg(status),
                           binds);
    while (q.next())
        out.append(q.text(0));
    return out;
}

// Gives a single position row the form of a loaded group, so that new rows can be handled together
// with groups read from the database. Totals are simply the row's own values and the row count is
// 1.
TradeGroup GroupOf(const PositionRow &row)
{
    TradeGroup g;
    g.client = row.client;
    g.instrument = row.instrument;
    g.symbol = row.symbol;
    g.expiry = row.expiry;
    g.optionType = row.optionType;
    g.strike = row.strike;
    g.securityName = row.securityName;
    g.multiplier = row.multiplier;
    // The text form is set as well because CarriedForwardRows builds its netting key from it.
    g.multiplierText = row.multiplier.toString();
    g.strikeText = row.strike.toString();
    g.status = row.status;
    g.clientState = row.clientState;
    g.dealingState = row.dealingState;
    g.bookType = QStringLiteral("01");
    g.bookTypeName = QStringLiteral("RL");
    g.priceZero = row.price.isZero();
    g.side = row.qty < Decimal() ? -1 : row.qty.isZero() ? 0 : 1;
    g.absQty = row.qty.abs();
    // The price is converted and rounded to four places before it is multiplied out: 1.085 at
    // 83.1234 becomes 90.1889, and a quantity of 2 with multiplier 1000 gives a turnover of
    // 180377.8. Rounding only at the end would give another amount. Without a reference rate the
    // price is taken as it is.
    const Decimal rupeePrice = (row.price * row.refPrice.value_or(Decimal(1))).roundHalfAway(4);
    g.turnover = g.absQty * rupeePrice * row.multiplier;
    g.netTurnover = g.turnover;
    g.qty = row.qty;
    g.units = row.units.value_or(Decimal());
    // Units of 0 alone would look like a known count; these two fields let CompleteDay recognise
    // the gap and fill it.
    if (!row.units) {
        g.rowsWithoutUnit = 1;
        g.qtyWithoutUnit = row.qty;
    }
    g.brokerage = row.brokerage;
    // Uses the signed quantity and the price before conversion, unlike the turnover above.
    g.priceQty = row.price * row.qty;
    g.netPriceQty = g.priceQty;
    g.rows = 1;
    return g;
}

} // namespace kovra::billing
