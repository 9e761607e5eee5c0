/*
 * Keeps the dated rate periods of one key in a rate table whose name and columns are given at
 * construction. Reads list the periods and load their rows; a save either replaces one period's
 * rows or closes the latest period and starts a new one after it. The save rules sit in a free
 * function that runs twice, once before the transaction to refuse early and once after the key is
 * held, because another operator may have changed the periods in between.
 */
#include "brokerage/RateChain.h"

#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"

namespace kovra::brokerage {

// Table and column names are the program's own; only values are bound.
RateChain::RateChain(db::Database &db, QString table, QString fromColumn, QString toColumn, QList<RateColumn> key)
    : m_db(db), m_table(std::move(table)), m_from(std::move(fromColumn)), m_to(std::move(toColumn)), m_key(std::move(key))
{}

// Placeholders come in the order of m_key, the same order keyBinds gives the values. The key needs
// at least one column, or the WHERE clause would be empty.
QString RateChain::keyWhere() const
{
    QStringList parts;
    for (const RateColumn &c : m_key)
        parts << c.column + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

QVariantList RateChain::keyBinds() const
{
    QVariantList out;
    for (const RateColumn &c : m_key)
        out << c.value;
    return out;
}

QList<Period> RateChain::list() const
{
    // A period with several rows appears once. The default period for an empty list gives a new
    // key something to choose and save.
    QList<Period> out;
    db::Query q = m_db.query(QStringLiteral("SELECT DISTINCT %1, %2 FROM {%3} WHERE %4 ORDER BY %1, %2").arg(m_from, m_to, m_table, keyWhere()),
                             keyBinds());
    while (q.next())
        out.append({q.date(0), q.date(1)});
    if (out.isEmpty())
        out.append(Period::defaultPeriod());
    return out;
}

QList<QVariantList> RateChain::load(const Period &period, const QStringList &columns) const
{
    // The sort follows `columns` from left to right, so their order in the call decides the order
    // of the rows.
    QList<QVariantList> out;
    db::Query q = m_db.query(QStringLiteral("SELECT %1 FROM {%2} WHERE %3 AND %4 = ? AND %5 = ? ORDER BY %1")
                                 .arg(columns.join(QStringLiteral(", ")), m_table, keyWhere(), m_from, m_to),
                             keyBinds() << period.from << period.to);
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < columns.size(); ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}

QDate RateChain::latestEnd() const
{
    // MAX returns a row even for a key without any, so callers test isValid() on the date.
    db::Query q = m_db.query(QStringLiteral("SELECT MAX(%1) FROM {%2} WHERE %3").arg(m_to, m_table, keyWhere()), keyBinds());
    return q.next() ? q.date(0) : QDate();
}

Period savedPeriod(const Period &chosen, const std::optional<QDate> &newStart, const QDate &openEnd,
                   const std::function<QDate()> &latestEnd)
{
    if (chosen.isNull())
        throw Refusal(QStringLiteral("Date Range is Missing!"), QStringLiteral("Combo5"));
    if (!newStart)
        return chosen;
    // The new start must be later than the old one, so the closed period keeps at least one day:
    // from day 1, a start on day 2 closes it on day 1.
    if (!newStart->isValid() || *newStart <= chosen.from)
        throw Refusal(QStringLiteral("Invalid Date Entered!"), QStringLiteral("Text9"));
    // Asked only for a new start, so an older period can still have its rows replaced. A key
    // without rows passes.
    const QDate latest = latestEnd();
    if (latest.isValid() && latest != chosen.to)
        throw Refusal(QStringLiteral("Latest Date Range Must Be Selected"), QStringLiteral("Combo5"), QStringLiteral("Error"));
    return {*newStart, openEnd};
}

Period RateChain::propose(const Period &chosen) const
{
    const QDate latest = latestEnd();
    if (latest.isValid() && latest != chosen.to)
        throw Refusal(QStringLiteral("Latest Date Range Must Be Selected"), QStringLiteral("Combo5"), QStringLiteral("Error"));
    // Today is only a suggestion; savedPeriod still refuses it when it is not after the chosen
    // start.
    return {db::Clock::today(m_db), Period::defaultPeriod().to};
}

RateChain::Saved RateChain::save(const Period &chosen, const std::optional<QDate> &newStart, const QStringList &columns,
                                 const QList<QVariantList> &rows)
{
    // Called for its refusals alone; the period to write is worked out again under the hold.
    savedPeriod(chosen, newStart, Period::defaultPeriod().to, [&] { return latestEnd(); });
    // Remembered only for the wording of a later refusal, which depends on whether the period was
    // stored before the hold.
    const bool existedBefore = !load(chosen, {m_from}).isEmpty();
    QStringList names;
    for (const RateColumn &c : m_key)
        names << c.column;
    // This column order must match the values bound for each inserted row: key, start, end, then
    // `columns`.
    names << m_from << m_to << columns;
    const QString insert = QStringLiteral("INSERT INTO {%1} (%2) VALUES (%3)")
                               .arg(m_table, names.join(QStringLiteral(", ")), QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    db::Transaction tx(m_db);
    // The key's periods held and looked at again: another operator's save
    // of the key a moment ago may have made the chosen period not the latest.
    const QString who = HoldMaster(m_db, m_table, keyBinds());
    Period target;
    try {
        target = savedPeriod(chosen, newStart, Period::defaultPeriod().to, [&] { return latestEnd(); });
    } catch (const Refusal &r) {
        throw SavedMeanwhile(r, who); // it passed before the hold
    }
    // Read under the hold. Not being stored is accepted only when the key has no rows at all, as
    // on its first save.
    const bool existed = !load(chosen, {m_from}).isEmpty();
    // A period chosen from the list that is no longer stored was closed or
    // replaced meanwhile: saving it would add a period beside the new one.
    if (!existed && latestEnd().isValid())
        throw Refusal(SavedMeanwhileText(QStringLiteral("Latest Date Range Must Be Selected"), !existedBefore, who), QStringLiteral("Combo5"),
                      QStringLiteral("Error"));
    // The chosen period ends the day before the new start: a start on day 10 closes it on day 9.
    // All its rows move together, and its rates stay as they were.
    if (newStart)
        m_db.exec(QStringLiteral("UPDATE {%1} SET %2 = ? WHERE %3 AND %4 = ? AND %2 = ?").arg(m_table, m_to, keyWhere(), m_from),
                  QVariantList{newStart->addDays(-1)} + keyBinds() + QVariantList{chosen.from, chosen.to});
    else
        m_db.exec(QStringLiteral("DELETE FROM {%1} WHERE %2 AND %3 = ? AND %4 = ?").arg(m_table, keyWhere(), m_from, m_to),
                  keyBinds() << chosen.from << chosen.to);
    // Each row must hold one value per entry of `columns`, in that order. With no rows and no new
    // start, the delete above stands alone and the period is gone.
    for (const QVariantList &row : rows)
        m_db.exec(insert, keyBinds() + QVariantList{target.from, target.to} + row);
    tx.commit();
    // A first save for a key counts as Added even without a new start, since nothing was replaced.
    return existed && !newStart ? Saved::Updated : Saved::Added;
}

int RateChain::remove(const Period &chosen)
{
    db::Transaction tx(m_db);
    // Neighbouring periods are not touched: the one before keeps the end it was closed with. A
    // period that is not stored gives 0.
    const int n = m_db.exec(QStringLiteral("DELETE FROM {%1} WHERE %2 AND %3 = ? AND %4 = ?").arg(m_table, keyWhere(), m_from, m_to),
                            keyBinds() << chosen.from << chosen.to);
    tx.commit();
    return n;
}

} // namespace kovra::brokerage
