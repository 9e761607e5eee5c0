/*
 * Reads and writes the lot size and MTM percentage that CUINSTRUMENTS keeps for an instrument type
 * and symbol, and lists the futures types to choose from. Saving checks the boxes, holds the key
 * inside a transaction and then inserts or updates, with different rules for the MTM % in each
 * case.
 */
#include "masters/SymbolMaster.h"

#include "masters/ContractName.h"

#include "common/MasterHold.h"
#include "db/Database.h"

namespace kovra::masters {

using db::Database;

std::optional<SymbolDetails> symbolData(Database &db, const QString &instrumentType, const QString &symbol)
{
    auto q = db.query(QStringLiteral("SELECT LOTSIZE, MTMVALPER FROM {CUINSTRUMENTS} WHERE INSTRUMENT = ? AND INSTRUMENT_TYPE = ?"),
                      {symbol, instrumentType});
    if (!q.next())
        return std::nullopt;
    SymbolDetails d;
    // A null column leaves its member as the empty string it starts with.
    if (!q.isNull(0))
        d.lot = q.decimal(0).toString();
    if (!q.isNull(1))
        d.mtmPercent = q.decimal(1).toString();
    return d;
}

QStringList symbolIndexList(Database &db)
{
    // DISTINCT is needed because a type appears once for each of its symbols.
    return db.texts(QStringLiteral("SELECT DISTINCT INSTRUMENT_TYPE FROM {CUINSTRUMENTS} "
                                   "WHERE SUBSTR(INSTRUMENT_TYPE, 1, 3) = 'FUT' ORDER BY INSTRUMENT_TYPE"));
}

namespace {

// Empty text is null; otherwise the text must be a number.
std::optional<QVariant> symbolNumberOrNull(const QString &text)
{
    // There are three outcomes: blank gives a null to store, "50" gives the number, and "abc"
    // gives no value at all, which the caller turns into a refusal.
    if (text.trimmed().isEmpty())
        return QVariant();
    const auto d = Decimal::parse(text);
    if (!d)
        return std::nullopt;
    return QVariant::fromValue(*d);
}

} // namespace

void saveSymbol(Database &db, const QString &instrumentType, const QString &symbol, const QString &lot,
                const QString &mtmPercent)
{
    if (instrumentType.isEmpty())
        throw Refusal(QStringLiteral("Index is Missing!"), QStringLiteral("INSTRUMENT_TYPE"));
    if (symbol.isEmpty())
        throw Refusal(QStringLiteral("Symbol is Missing!"), QStringLiteral("INSTRUMENT"));
    const auto lotValue = symbolNumberOrNull(lot);
    if (!lotValue)
        throw Refusal(QStringLiteral("Regular Lot is not a number!"), QStringLiteral("LOTSIZE"));
    db::Transaction tx(db);
    HoldMaster(db, QStringLiteral("CUINSTRUMENTS"), {instrumentType, symbol});
    const bool exists = db.exists(QStringLiteral("SELECT 1 FROM {CUINSTRUMENTS} WHERE INSTRUMENT_TYPE = ? AND INSTRUMENT = ?"),
                                  {instrumentType, symbol});
    const auto mtm = symbolNumberOrNull(mtmPercent);
    // Whether the MTM % must be a number depends on the row being new, so this check waits for the
    // lookup. It still comes before both writes, and it ensures that the INSERT has a value to
    // dereference.
    if (!exists && !mtm)
        throw Refusal(QStringLiteral("MTM % is not a number!"), QStringLiteral("MTMVALPER"));
    if (!exists) {
        db.exec(QStringLiteral("INSERT INTO {CUINSTRUMENTS} (INSTRUMENT_TYPE, INSTRUMENT, LOTSIZE, MTMVALPER) VALUES (?, ?, ?, ?)"),
                {instrumentType, symbol, *lotValue, *mtm});
    } else {
        // The MTM % is read again with leadingNumber, so "abc" is stored as 0 here, where a new
        // row would be refused.
        db.exec(QStringLiteral("UPDATE {CUINSTRUMENTS} SET LOTSIZE = ?, MTMVALPER = ? WHERE INSTRUMENT_TYPE = ? AND INSTRUMENT = ?"),
                {*lotValue, QVariant::fromValue(leadingNumber(mtmPercent)), instrumentType, symbol});
    }
    tx.commit();
}

} // namespace kovra::masters
