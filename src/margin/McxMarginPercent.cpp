/*
 * Keeps the margin percentages of the MCX contracts: showMcxMargins first adds rows for traded
 * contracts that have none, then lists them, and updateMcxMargins checks the edited grid and
 * stores it. Both treat an empty percentage as different from 0, which the small conversion
 * helpers carry between typed text, optional values and database nulls.
 */
#include "margin/McxMarginPercent.h"

#include "common/MasterHold.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"

namespace kovra::margin {

// A named namespace: the folder is built as one unity source.
namespace mcxpercent {

QVariant optionalValue(const std::optional<Decimal> &v)
{
    // An empty percentage becomes an invalid QVariant instead of 0, so a cleared cell is stored
    // empty.
    return v ? QVariant::fromValue(*v) : QVariant();
}

std::optional<Decimal> storedPercent(const db::Query &q, int i)
{
    // The null test comes first so that an empty column is not mistaken for a percentage of 0.
    return q.isNull(i) ? std::nullopt : std::optional<Decimal>(q.decimal(i));
}

std::optional<Decimal> typedPercent(const QString &text, int row, const QString &what)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const auto d = Decimal::parse(t);
    // Rounding to two places must leave the number unchanged: 12.50 passes, 12.505 rounds to 12.50
    // and is refused. The limit is on the absolute value, so it holds for negative figures too.
    if (!d || d->abs() >= Decimal(100000000) || d->roundHalfEven(2) != *d)
        throw Refusal(QStringLiteral("Row %1: the %2 \"%3\" is no percentage of at most two places. Nothing was updated.")
                          .arg(row)
                          .arg(what, t),
                      QStringLiteral("Grid1"));
    return d;
}

} // namespace mcxpercent

QList<McxMarginRow> showMcxMargins(db::Database &db, const QString &exchange, const QDate &from, bool zeroOnly)
{
    using namespace mcxpercent;
    QList<McxMarginRow> rows;
    if (!from.isValid())
        return rows;
    {
        db::Transaction tx(db);
        // Held: two operators showing at once would add the same contracts' rows.
        HoldMaster(db, QStringLiteral("DLYMGNMCX"), {});
        // DISTINCT reduces a contract's many trades to one row, and NOT EXISTS makes a repeated
        // call add nothing. The exchange limits only this insert, not the list read below.
        db.exec(QStringLiteral("INSERT INTO {DLYMGNMCX} (SYMBOL, EXPIRYDATE) SELECT DISTINCT t.SYMBOL, t.EXPIRYDATE "
                               "FROM {COTRNMAST} t WHERE t.EXCHANGE = ? AND t.EXPIRYDATE >= ? AND t.SYMBOL IS NOT NULL "
                               "AND NOT EXISTS (SELECT 1 FROM {DLYMGNMCX} m WHERE m.SYMBOL = t.SYMBOL AND m.EXPIRYDATE = t.EXPIRYDATE)"),
                {exchange, from});
        tx.commit();
    }
    // Read after the commit, so the rows just added are listed. With 'N' the first half of the OR
    // lets every row through; with 'Y' only an empty or 0 exposure remains.
    auto q = db.query(QStringLiteral("SELECT SYMBOL, EXPIRYDATE, EXPMARGIN, ADDMARGL, ADDMARGS FROM {DLYMGNMCX} "
                                     "WHERE EXPIRYDATE >= ? AND (? = 'N' OR COALESCE(EXPMARGIN, 0) = 0) ORDER BY SYMBOL, EXPIRYDATE"),
                      {from, zeroOnly ? QStringLiteral("Y") : QStringLiteral("N")});
    while (q.next())
        rows.append({q.text(0), q.date(1), storedPercent(q, 2), storedPercent(q, 3), storedPercent(q, 4)});
    return rows;
}

int updateMcxMargins(db::Database &db, const QList<McxMarginEntry> &entries)
{
    using namespace mcxpercent;
    if (entries.isEmpty())
        throw Refusal(QStringLiteral("No contracts to update: press Show first."), QStringLiteral("Command4"));
    // The whole grid is parsed before the transaction starts, so a bad cell in the last row stops
    // the update before the first write.
    QList<McxMarginRow> typed;
    for (int i = 0; i < entries.size(); ++i) {
        const McxMarginEntry &e = entries[i];
        const auto expiry = DateText::parse(e.expiry);
        if (e.symbol.trimmed().isEmpty() || !expiry)
            throw Refusal(QStringLiteral("Row %1 names no contract. Nothing was updated.").arg(i + 1), QStringLiteral("Grid1"));
        typed.append({e.symbol.trimmed(), *expiry, typedPercent(e.exposure, i + 1, QStringLiteral("exposure margin")),
                      typedPercent(e.addLong, i + 1, QStringLiteral("long margin")),
                      typedPercent(e.addShort, i + 1, QStringLiteral("short margin"))});
    }
    int changed = 0;
    db::Transaction tx(db);
    for (int i = 0; i < typed.size(); ++i) {
        const McxMarginRow &r = typed[i];
        auto q = db.query(QStringLiteral("SELECT EXPMARGIN, ADDMARGL, ADDMARGS FROM {DLYMGNMCX} WHERE SYMBOL = ? AND EXPIRYDATE = ?"),
                          {r.symbol, r.expiry});
        // Throwing here skips the commit, so updates made for earlier rows of the grid are not
        // committed either.
        if (!q.next())
            throw Refusal(QStringLiteral("Row %1: %2 of %3 is no longer stored. Nothing was updated.")
                              .arg(i + 1)
                              .arg(r.symbol, DateText::format(r.expiry)),
                          QStringLiteral("Grid1"));
        // Two empty percentages are equal, but empty and 0 are not, so typing 0 over an empty cell
        // is a change. Unchanged rows are neither written nor counted.
        if (storedPercent(q, 0) == r.exposure && storedPercent(q, 1) == r.addLong && storedPercent(q, 2) == r.addShort)
            continue;
        changed += db.exec(QStringLiteral("UPDATE {DLYMGNMCX} SET EXPMARGIN = ?, ADDMARGL = ?, ADDMARGS = ? "
                                          "WHERE SYMBOL = ? AND EXPIRYDATE = ?"),
                           {optionalValue(r.exposure), optionalValue(r.addLong), optionalValue(r.addShort), r.symbol, r.expiry});
    }
    tx.commit();
    return changed;
}

} // namespace kovra::margin
