/*
 * Keeps three kinds of market figures that users enter: contract prices of a day, reference rates,
 * and symbol closing rates. The list functions return what is stored or, when nothing is, rows
 * with a zero figure for the user to fill in; the save functions replace the stored scope by a
 * delete and a bulk load in one transaction. Reference rates can also come from a file:
 * planRefRateImport reads and checks it without writing, and applyRefRateImport replaces just the
 * date and symbol pairs it found. USDJPY is stored as a hundredth of the typed figure, so its
 * readers and writers in this code must convert alike.
 */
#include "market/RateEntry.h"

#include "market/MarketFile.h"

#include "common/CrossCurrency.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "masters/ContractName.h"

#include <QHash>
#include <QSet>

namespace kovra::market {

using db::Database;

namespace {

// Common gate of the save functions. The date is tested first, as a lock can only be looked up for
// a real day; both refusals name the caller's date box.
void refuseLocked(Database &db, const QDate &date, const QString &user, const QString &exchange, const QString &dateBox)
{
    if (!date.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), dateBox);
    if (isDayLocked(db, date, user, exchange))
        throw Refusal(DataLockedMessage, dateBox, QStringLiteral("Validate"), Messages::Icon::Critical);
}

// Overwrites binds with date and exchange, then adds the symbol if there is one. The statement it
// is joined to must therefore begin its conditions with WDATE and EXCHANGE, in that order, and
// further values may be added only after this call. The symbol is cut out of CONTNAME by dropping
// 6 characters in front and 9 behind: a name of 21 characters leaves the 6 from the seventh on.
QString symbolFilter(const PriceEntryScope &s, QVariantList &binds)
{
    binds = {s.date, s.exchange};
    if (s.symbol.isEmpty())
        return QString();
    binds << s.symbol;
    return QStringLiteral(" AND SUBSTR(CONTNAME, 7, LENGTH(CONTNAME) - 15) = ?");
}

// The one symbol whose stored rate differs from the typed one. The comparison is exact, upper case
// included.
const QString USDJPY = QStringLiteral("USDJPY");

} // namespace

// Only MCX and NSE days are looked up; for another exchange the answer is false without a query.
bool isDayLocked(Database &db, const QDate &date, const QString &userId, const QString &exchange)
{
    if (exchange != QLatin1String("MCX") && exchange != QLatin1String("NSE"))
        return false;
    return IsTradeLocked(db, date, userId, exchange);
}

// Fair wins when both flags are set.
PriceSet priceSetFor(bool fair, bool fair2)
{
    if (fair)
        return PriceSet::Fair;
    return fair2 ? PriceSet::Fair2 : PriceSet::Daily;
}

// Returns one of three fixed names, which is why callers can put it into the SQL text, where a
// table name cannot be bound.
QString priceTable(PriceSet set)
{
    switch (set) {
    case PriceSet::Fair: return QStringLiteral("CUDAILYPRICE_FAIR");
    case PriceSet::Fair2: return QStringLiteral("CUDAILYPRICE_FAIR2");
    case PriceSet::Daily: break;
    }
    return QStringLiteral("CUDAILYPRICE");
}

// With an empty symbol this removes the whole day of the exchange from the chosen table; the other
// two price tables are not touched.
void removeEnteredPrices(Database &db, const PriceEntryScope &scope)
{
    if (!scope.date.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text2"));
    QVariantList binds;
    const QString filter = symbolFilter(scope, binds);
    db::Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM {%1} WHERE WDATE = ? AND EXCHANGE = ?").arg(priceTable(scope.set)) + filter, binds);
    tx.commit();
}

// Stored prices win: once the scope has a single row, contracts traded since are not offered.
// `stored` may be null; otherwise it tells the caller whether the rows came from the price table
// or are only a proposal from the trades.
QList<PriceEntryRow> listEnteredPrices(Database &db, const PriceEntryScope &scope, bool *stored)
{
    if (!scope.date.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text2"));
    QVariantList binds;
    const QString filter = symbolFilter(scope, binds);
    QList<PriceEntryRow> rows;
    // The price table has no symbol or instrument column in use here, so both are cut from
    // CONTNAME: the first 6 characters are the instrument, and the symbol is what symbolFilter
    // compares.
    auto q = db.query(QStringLiteral("SELECT SUBSTR(CONTNAME, 7, LENGTH(CONTNAME) - 15), EXPIRYDATE, CLOSPRICE, "
                                     "STRIKEPRICE, OPTIONTYPE, SUBSTR(CONTNAME, 1, 6) FROM {%1} "
                                     "WHERE WDATE = ? AND EXCHANGE = ?")
                          .arg(priceTable(scope.set))
                          + filter + QStringLiteral(" ORDER BY CONTNAME, STRIKEPRICE, OPTIONTYPE"),
                      binds);
    while (q.next())
        rows << PriceEntryRow{q.text(0), q.date(1), q.decimal(2), q.decimal(3),
                              q.isNull(4) ? QStringLiteral("FF") : q.text(4), q.text(5)};
    if (stored)
        *stored = !rows.isEmpty();
    if (!rows.isEmpty())
        return rows;
    // The exchange comes before the date here, the reverse of the price query, to match this
    // statement's placeholders.
    QVariantList tb{scope.exchange, scope.date};
    // Trades of any trade date count, provided the contract has not expired before the price date.
    // DISTINCT reduces the many trades of a contract to one row.
    QString sql = QStringLiteral("SELECT DISTINCT SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, INSTRUMENT_TYPE FROM {CUTRNMAST} "
                                 "WHERE EXCHANGE = ? AND EXPIRYDATE >= ? AND OPTIONTYPE IS NOT NULL");
    if (!scope.symbol.isEmpty()) {
        sql += QStringLiteral(" AND SYMBOL = ?");
        tb << scope.symbol;
    }
    auto t = db.query(sql + QStringLiteral(" ORDER BY SYMBOL, EXPIRYDATE, INSTRUMENT_TYPE, STRIKEPRICE, OPTIONTYPE"), tb);
    // A missing strike stays empty in the row and becomes zero only when it is saved.
    while (t.next())
        rows << PriceEntryRow{t.text(0), t.date(1), Decimal(),
                              t.isNull(2) ? std::nullopt : std::optional<Decimal>(t.decimal(2)), t.text(3), t.text(4)};
    return rows;
}

// Replaces the whole scope, so a stored price missing from `rows` is gone afterwards. The rows
// must lie within the scope: the delete clears only scope.symbol when it is set, while the load
// writes whatever symbols the rows carry.
void saveEnteredPrices(Database &db, const PriceEntryScope &scope, const QList<PriceEntryRow> &rows, const QString &userId)
{
    refuseLocked(db, scope.date, userId, scope.exchange, QStringLiteral("Text2"));
    QList<PriceEntryRow> kept;
    for (const auto &r : rows)
        if (!r.symbol.trimmed().isEmpty())
            kept << r;
    if (kept.isEmpty())
        throw Refusal(QStringLiteral("There are no prices to save: press Show(F8) first."), QStringLiteral("Grid1"));
    // Checked before the transaction opens, because contractName below needs the expiry. The row
    // number counts only rows that have a symbol.
    for (int i = 0; i < kept.size(); ++i)
        if (!kept.at(i).expiry.isValid())
            throw Refusal(QStringLiteral("Row %1: the expiry date is missing.").arg(i + 1), QStringLiteral("Grid1"));
    QVariantList binds;
    const QString filter = symbolFilter(scope, binds);
    db::Transaction tx(db);
    // Taken before the delete, so that removing the old prices and writing the new ones both
    // happen under the day's hold.
    LockDay(db, DayRun::Prices, scope.exchange, scope.date, userId);
    db.exec(QStringLiteral("DELETE FROM {%1} WHERE WDATE = ? AND EXCHANGE = ?").arg(priceTable(scope.set)) + filter, binds);
    db::BulkLoad load(db, priceTable(scope.set),
                      {QStringLiteral("WDATE"), QStringLiteral("CONTNAME"), QStringLiteral("CLOSPRICE"), QStringLiteral("EXPIRYDATE"),
                       QStringLiteral("EXCHANGE"), QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE")});
    for (int i = 0; i < kept.size(); ++i) {
        const auto &r = kept.at(i);
        load.beginRow(i + 1);
        load.date(scope.date);
        // The instrument has no column of its own and survives only inside this name, from which
        // listEnteredPrices cuts it again.
        load.text(masters::contractName(r.instrument, r.symbol, r.expiry));
        load.number(r.price);
        load.date(r.expiry);
        load.text(scope.exchange);
        load.number(r.strike.value_or(Decimal()));
        load.text(r.optionType);
    }
    load.finish();
    tx.commit();
}

// --- reference rates -------------------------------------------------------------

QList<RefRateRow> listRefRates(Database &db, const QDate &date)
{
    if (!date.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text2"));
    QList<RefRateRow> rows;
    auto q = db.query(QStringLiteral("SELECT SYMB, REF_RATE FROM {RBIREFRATE} WHERE TRDATE = ? ORDER BY SYMB"), {date});
    while (q.next()) {
        // The stored USDJPY rate is the typed figure divided by 100: shown as typed.
        const Decimal rate = q.decimal(1);
        // A stored 1.4525 is shown as 145.25.
        rows << RefRateRow{q.text(0), q.text(0) == USDJPY ? rate * Decimal(100) : rate};
    }
    if (!rows.isEmpty())
        return rows;
    // Nothing stored for the date: offers the cross currency pairs that TRNX_SYMB knows, with a
    // zero rate. The list is joined in as SQL text, so the statement has no binds.
    auto s = db.query(QStringLiteral("SELECT DISTINCT SYMBOL FROM {TRNX_SYMB} WHERE SYMBOL IN (") + crossCurrencySqlList()
                      + QStringLiteral(") ORDER BY SYMBOL"));
    while (s.next())
        rows << RefRateRow{s.text(0), Decimal()};
    return rows;
}

// The exchange serves the lock check only. Rates are kept per date, so saving under one exchange
// replaces the rates that the others see too.
void saveRefRates(Database &db, const QDate &date, const QString &exchange, const QString &userId,
                  const QList<RefRateRow> &rows)
{
    refuseLocked(db, date, userId, exchange, QStringLiteral("Text2"));
    QList<RefRateRow> kept;
    for (const auto &r : rows)
        if (!r.symbol.trimmed().isEmpty())
            kept << r;
    if (kept.isEmpty())
        throw Refusal(QStringLiteral("There are no rates to save: press Show first."), QStringLiteral("Grid2"));
    db::Transaction tx(db);
    // Clears the whole date, symbols missing from the rows included, unlike the file import, which
    // deletes pair by pair.
    db.exec(QStringLiteral("DELETE FROM {RBIREFRATE} WHERE TRDATE = ?"), {date});
    db::BulkLoad load(db, QStringLiteral("RBIREFRATE"), {QStringLiteral("TRDATE"), QStringLiteral("SYMB"), QStringLiteral("REF_RATE")});
    for (int i = 0; i < kept.size(); ++i) {
        const auto &r = kept.at(i);
        load.beginRow(i + 1);
        load.date(date);
        load.text(r.symbol);
        // Rounded to four places after the division, so USDJPY keeps two decimals of the typed
        // figure: 145.256 becomes 1.45256, is stored as 1.4526 and is listed as 145.26. Other
        // pairs are stored as given.
        load.number(r.symbol == USDJPY ? (r.rate / Decimal(100)).roundHalfAway(4) : r.rate);
    }
    load.finish();
    tx.commit();
}

RefRatePlan planRefRateImport(Database &db, const QString &path)
{
    const MissingFileWords missing = requireFile(path, Refusal(QStringLiteral("Invalid File Name Or File Doesn't Exist"), QStringLiteral("Text4"),
                                                               QStringLiteral("Validate"), Messages::Icon::Warning));
    const TextFile file = TextFile::read(path, missing, QStringLiteral("Text4"));
    RefRatePlan p;
    // The seal ties the plan to the content just read; applyRefRateImport uses it to refuse a file
    // that has changed in the meantime.
    p.file = {QStringLiteral("rate file"), path, QStringLiteral("Text4"), file.seal()};
    QHash<QString, int> at; // date|symbol -> row
    for (const FileLine &l : file.lines()) try {
        FileLine clean = l;
        // Apostrophes become spaces, which trimming then removes, so 'FUTCUR' in quotes is
        // recognised too. The work is done on a copy because the lines are const.
        clean.text.replace(QLatin1Char('\''), QLatin1Char(' '));
        const Fields f(clean, QLatin1Char(','), QStringLiteral("Text4"));
        // Tested before the field count, so need() is asked only of FUTCUR lines and a heading or
        // another instrument passes without a count.
        if (f.trimmed(2).toUpper() != QLatin1String("FUTCUR"))
            continue;
        f.need(6, "settlement-price file");
        if (!crossCurrencySymbols().contains(f.trimmed(3).toUpper())) {
            // Counted only to choose the message at the end: it tells a file with futures of other
            // symbols from one with no futures line at all.
            ++p.passedOver;
            continue;
        }
        RefRateFileRow row{l.number, f.date(1, "date"), f.trimmed(3).toUpper(), f.number(6, "rate")};
        const QString key = DateText::format(row.date) + QLatin1Char('|') + row.symbol;
        if (at.contains(key)) {
            const auto &earlier = p.rows.at(at.value(key));
            if (earlier.rate == row.rate)
                continue;
            f.refuse(QStringLiteral("the rate of %1 on %2 differs from the one of line %3")
                         .arg(row.symbol, DateText::format(row.date))
                         .arg(earlier.line));
        }
        // The index is the row's place, so it must be taken before the row is appended.
        at.insert(key, int(p.rows.size()));
        p.rows << row;
    } catch (...) {
        // The try block is the loop's body, so l is still in scope and a fault in reading a field
        // can be reported with its line number.
        refuseLineFault(l.number, QStringLiteral("Text4"));
    }
    if (p.rows.isEmpty())
        throw fileRefusal(p.passedOver ? QStringLiteral("The file holds no FUTCUR line of EURUSD, GBPUSD or USDJPY")
                                       : QStringLiteral("The file holds no FUTCUR line"),
                          QStringLiteral("Text4"));
    for (const auto &r : std::as_const(p.rows))
        if (db.exists(QStringLiteral("SELECT 1 FROM {RBIREFRATE} WHERE TRDATE = ? AND SYMB = ?"), {r.date, r.symbol})) {
            // One stored pair is enough to make the question necessary, so the search stops there.
            p.askReplace = true;
            break;
        }
    return p;
}

int applyRefRateImport(Database &db, const RefRatePlan &plan)
{
    db::Transaction tx(db);
    // Comes before the first delete, so a changed file is refused while the stored rates are still
    // untouched.
    plan.file.refuseIfChanged();
    auto del = db.prepare(QStringLiteral("DELETE FROM {RBIREFRATE} WHERE TRDATE = ? AND SYMB = ?"));
    // Deletes only the pairs in the plan; other symbols of the same dates keep their rates. The
    // deletes are done before the bulk load is opened.
    for (const auto &r : plan.rows)
        del.exec({r.date, r.symbol});
    db::BulkLoad load(db, QStringLiteral("RBIREFRATE"), {QStringLiteral("TRDATE"), QStringLiteral("SYMB"), QStringLiteral("REF_RATE")});
    for (const auto &r : plan.rows) {
        // The row is numbered by its line in the file, not by its place in the plan.
        load.beginRow(r.line);
        load.date(r.date);
        load.text(r.symbol);
        // Must be the same conversion as in saveRefRates, since listRefRates multiplies by 100
        // whichever way the rate came in.
        load.number(r.symbol == USDJPY ? (r.rate / Decimal(100)).roundHalfAway(4) : r.rate);
    }
    load.finish();
    tx.commit();
    return int(plan.rows.size());
}

// --- symbol rates of an expiry day -----------------------------------------------------

void removeExpiryRates(Database &db, const QDate &date, const QString &exchange)
{
    if (!date.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text1"));
    db::Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM {CUSYMBOLCLOSPRICE} WHERE WDATE = ? AND EXCHANGE = ?"), {date, exchange});
    tx.commit();
}

// As soon as one rate is stored for the day, only stored symbols are returned. Otherwise symbols
// of contracts expiring on the date or later are offered with a zero rate.
QList<ExpiryRateRow> listExpiryRates(Database &db, const QDate &date, const QString &exchange)
{
    if (!date.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text1"));
    QList<ExpiryRateRow> rows;
    auto q = db.query(QStringLiteral("SELECT SYMBOL, CLOSPRICE FROM {CUSYMBOLCLOSPRICE} WHERE WDATE = ? AND EXCHANGE = ? "
                                     "ORDER BY SYMBOL"),
                      {date, exchange});
    while (q.next())
        rows << ExpiryRateRow{q.text(0), q.decimal(1)};
    if (!rows.isEmpty())
        return rows;
    // The length test keeps symbols of up to six characters, such as USDINR, and leaves out longer
    // ones.
    auto c = db.query(QStringLiteral("SELECT DISTINCT SYMBOL FROM {CUCONTRACTS} WHERE EXCHANGE = ? AND EXPIRYDATE >= ? "
                                     "AND LENGTH(SYMBOL) < 7 ORDER BY SYMBOL"),
                      {exchange, date});
    while (c.next())
        rows << ExpiryRateRow{c.text(0), Decimal()};
    return rows;
}

// Replaces the rates of the whole exchange day, so symbols missing from the rows lose theirs. Rows
// without a symbol are dropped, but a zero rate is stored like any other figure, and the next
// listing then returns it as stored.
void saveExpiryRates(Database &db, const QDate &date, const QString &exchange, const QString &userId,
                     const QList<ExpiryRateRow> &rows)
{
    if (!date.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text1"));
    refuseLocked(db, date, userId, exchange, QStringLiteral("Text1"));
    QList<ExpiryRateRow> kept;
    for (const auto &r : rows)
        if (!r.symbol.trimmed().isEmpty())
            kept << r;
    if (kept.isEmpty())
        throw Refusal(QStringLiteral("There are no rates to save: press Show(F8) first."), QStringLiteral("Grid1"));
    db::Transaction tx(db);
    // The same kind of hold as in saveEnteredPrices, so contract prices and symbol rates of one
    // exchange and day share it.
    LockDay(db, DayRun::Prices, exchange, date, userId);
    db.exec(QStringLiteral("DELETE FROM {CUSYMBOLCLOSPRICE} WHERE WDATE = ? AND EXCHANGE = ?"), {date, exchange});
    db::BulkLoad load(db, QStringLiteral("CUSYMBOLCLOSPRICE"),
                      {QStringLiteral("WDATE"), QStringLiteral("SYMBOL"), QStringLiteral("CLOSPRICE"), QStringLiteral("EXCHANGE")});
    for (int i = 0; i < kept.size(); ++i) {
        load.beginRow(i + 1);
        load.date(date);
        load.text(kept.at(i).symbol);
        load.number(kept.at(i).rate);
        load.text(exchange);
    }
    load.finish();
    tx.commit();
}

// Looks at the contracts whatever their expiry, so symbols whose contracts have all expired are
// listed too, unlike the proposal in listExpiryRates.
QStringList contractSymbols(Database &db, const QString &exchange)
{
    return db.texts(QStringLiteral("SELECT DISTINCT SYMBOL FROM {CUCONTRACTS} WHERE EXCHANGE = ? AND SYMBOL IS NOT NULL ORDER BY SYMBOL"),
                    {exchange});
}

QStringList clientCodes(Database &db)
{
    return db.texts(QStringLiteral("SELECT PAR_CODE FROM {CUPARTYMST} ORDER BY PAR_CODE"));
}

} // namespace kovra::market
