/*
 * Keeps the dated rows of one key in a rate table as a chain, reading and changing them with SQL
 * whose values are bound. Reads, updates and deletes find the key's rows through keyWhere and
 * keyBinds, and list gives the order by start date that latest, requireLatest and remove rely on.
 * save, saveNew and remove refuse a null period first, then open a transaction, take the key's
 * hold and list the periods again before they write. The commit comes last, so a refusal thrown on
 * the way leaves before it.
 */
#include "charges/RatePeriods.h"

#include "charges/BillTypes.h"
#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "db/Database.h"

namespace kovra::charges {

namespace rateperiods_detail {

// Days and months are padded to two digits, so with a four-digit year a day takes ten characters,
// the width fromText cuts by.
const QString kDayFormat = QStringLiteral("dd-MM-yyyy");

QString dayText(const QDate &d) { return d.toString(kDayFormat); }

} // namespace rateperiods_detail

QString Period::text() const
{
    using namespace rateperiods_detail;
    return isNull() ? QString() : dayText(from) + QLatin1Char('-') + dayText(to);
}

// The text is cut by position: ten characters of start day, a dash at index 10, ten characters of
// end day, as in 01-04-2024-31-03-2025. Splitting at the dashes would not do, since the days hold
// dashes too.
Period Period::fromText(const QString &text)
{
    using namespace rateperiods_detail;
    const QString t = text.trimmed();
    if (t.size() != 21 || t.at(10) != QLatin1Char('-'))
        return {};
    Period p{QDate::fromString(t.left(10), kDayFormat), QDate::fromString(t.mid(11), kDayFormat)};
    // A one-day period, start and end equal, passes; an end before its start gives a null period.
    if (p.isNull() || p.to < p.from)
        return {};
    return p;
}

Period Period::defaultPeriod() { return {QDate(2000, 1, 1), kOpenEnd}; }

RatePeriods::RatePeriods(db::Database &db, QString table, QList<RateColumn> key, QString keyText)
    : m_db(db), m_table(std::move(table)), m_key(std::move(key)), m_keyText(std::move(keyText))
{}

// In SQL a comparison with null by = never matches, so an empty key value becomes IS NULL and
// takes no mark. For column A with a value and column B empty this gives A = ? AND B IS NULL, with
// one value to bind.
QString RatePeriods::keyWhere() const
{
    QStringList parts;
    for (const RateColumn &k : m_key)
        parts << (k.value.toString().isEmpty() ? k.column + QStringLiteral(" IS NULL") : k.column + QStringLiteral(" = ?"));
    return parts.join(QStringLiteral(" AND "));
}

// Skips the same empty values as keyWhere and keeps the key's order; if the two tests ever
// differed, the binds after that column would land on the wrong marks.
QVariantList RatePeriods::keyBinds() const
{
    QVariantList binds;
    for (const RateColumn &k : m_key)
        if (!k.value.toString().isEmpty())
            binds << k.value;
    return binds;
}

QList<Period> RatePeriods::list() const
{
    // DATETO breaks a tie of two rows that start together (only hand-made rows do).
    db::Query q = m_db.query(QStringLiteral("SELECT DATEFROM, DATETO FROM {%1} WHERE %2 ORDER BY DATEFROM, DATETO")
                                 .arg(m_table, keyWhere()),
                             keyBinds());
    QList<Period> periods;
    while (q.next())
        periods.append({q.date(0), q.date(1)});
    return periods;
}

// For a key without rows the default period also passes requireLatest, which lets propose and
// saveNew work before the first row exists.
Period RatePeriods::latest() const
{
    const QList<Period> periods = list();
    return periods.isEmpty() ? Period::defaultPeriod() : periods.last();
}

// Both days must equal those of a stored row; a period that merely lies inside one finds nothing.
// The column names go into the statement as they are, so they must be the program's own.
std::optional<QVariantList> RatePeriods::load(const Period &period, const QStringList &columns) const
{
    if (period.isNull())
        return std::nullopt;
    QVariantList binds = keyBinds();
    binds << period.from << period.to;
    db::Query q = m_db.query(QStringLiteral("SELECT %1 FROM {%2} WHERE %3 AND DATEFROM = ? AND DATETO = ?")
                                 .arg(columns.join(QStringLiteral(", ")), m_table, keyWhere()),
                             binds);
    if (!q.next())
        return std::nullopt;
    QVariantList values;
    for (int i = 0; i < columns.size(); ++i)
        values << q.value(i);
    return values;
}

void RatePeriods::requireLatest(const Period &chosen, const QString &title) const
{
    if (chosen.isNull())
        throw Refusal(QStringLiteral("Date Range is Missing!"));
    // Checked against the rows as they are now: another operator may have
    // added a period since the list was built.
    if (!(chosen == latest()))
        throw Refusal(QStringLiteral("Latest Date Range Must Be Selected"), QString(), title);
}

// The day after the start is the earliest date saveNew accepts. For a period from 01-04-2024 it
// offers 02-04-2024, which would close the old period to the single day 01-04-2024.
Period RatePeriods::propose(const Period &chosen) const
{
    requireLatest(chosen, QStringLiteral("Error"));
    return {chosen.from.addDays(1), kOpenEnd};
}

void RatePeriods::insert(const Period &period, const QList<RateColumn> &values)
{
    QStringList columns;
    QVariantList binds;
    // Unlike keyBinds, this binds the empty key values too, since each column named in the insert
    // needs its own mark.
    for (const RateColumn &k : m_key) {
        columns << k.column;
        binds << k.value;
    }
    columns << QStringLiteral("DATEFROM") << QStringLiteral("DATETO");
    binds << period.from << period.to;
    for (const RateColumn &c : values + m_audit) {
        columns << c.column;
        binds << c.value;
    }
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    m_db.exec(QStringLiteral("INSERT INTO {%1} (%2) VALUES (%3)")
                  .arg(m_table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
              binds);
}

QString RatePeriods::hold() const
{
    QVariantList key;
    for (const RateColumn &k : m_key)
        key << k.value;
    return HoldMaster(m_db, m_table, key);
}

RatePeriods::Saved RatePeriods::save(const Period &chosen, const QList<RateColumn> &values)
{
    if (chosen.isNull())
        throw Refusal(QStringLiteral("Date Range is Missing!"));
    // As committed before the hold: a period gone only under it went meanwhile.
    const QList<Period> before = list();
    const bool refusedBefore = !before.contains(chosen) && !before.isEmpty();
    // The key's periods held, and listed inside the save: another operator's
    // period of the key saved a moment ago is seen.
    db::Transaction tx(m_db);
    const QString who = hold();
    const QList<Period> periods = list();
    if (!periods.contains(chosen)) {
        // Only a key without rows takes a row for a period the list did not
        // offer: anywhere else it would overlap a period or leave a gap.
        if (!periods.isEmpty())
            throw Refusal(SavedMeanwhileText(QStringLiteral("The date range %1 of %2 is no longer stored (now %3)! Refresh and choose again.")
                                                 .arg(chosen.text(), m_keyText, periods.last().text()),
                                             refusedBefore, who));
        insert(chosen, values);
        tx.commit();
        return Saved::Added;
    }
    QStringList sets;
    QVariantList binds;
    for (const RateColumn &c : values + m_audit) {
        sets << c.column + QStringLiteral(" = ?");
        binds << c.value;
    }
    if (sets.isEmpty())
        return Saved::Updated;
    // The binds follow the marks of the statement: the SET values, the key, then the two days.
    binds << keyBinds() << chosen.from << chosen.to;
    m_db.exec(QStringLiteral("UPDATE {%1} SET %2 WHERE %3 AND DATEFROM = ? AND DATETO = ?")
                  .arg(m_table, sets.join(QStringLiteral(", ")), keyWhere()),
              binds);
    tx.commit();
    return Saved::Updated;
}

void RatePeriods::saveNew(const Period &chosen, const QDate &newStart, const QList<RateColumn> &values)
{
    if (chosen.isNull())
        throw Refusal(QStringLiteral("Date Range is Missing!"));
    if (!newStart.isValid())
        throw Refusal(QStringLiteral("Invalid Date!"));
    // The start must lie after the chosen start, so that the closed period keeps at least one day.
    if (newStart <= chosen.from || newStart > kOpenEnd)
        throw Refusal(QStringLiteral("Invalid Date Entered!"));
    // As committed before the hold: a later period found only under it was saved meanwhile.
    const bool latestBefore = chosen == latest();
    db::Transaction tx(m_db);
    const QString who = hold();
    // The period chosen after "N" may have changed: only the latest is
    // closed. The later period's saver is named, found before the hold or
    // under it, where the key's hold keeps who saved it.
    try {
        requireLatest(chosen, QStringLiteral("Validate"));
    } catch (const Refusal &r) {
        throw Refusal(SavedMeanwhileText(r.text(), !latestBefore, who), r.field(), r.title(), r.icon());
    }
    const QList<Period> periods = list();
    // The chosen period is left out because it is about to be shortened; another one still running
    // on newStart would share days with the new row.
    for (const Period &p : periods)
        if (!(p == chosen) && p.to >= newStart)
            throw Refusal(QStringLiteral("The new date range %1 overlaps the date range %2 of %3!")
                              .arg(Period{newStart, kOpenEnd}.text(), p.text(), m_keyText));

    // requireLatest has passed, so the chosen period is missing only when the key has no rows at
    // all; then there is nothing to close. Otherwise a period from 01-04-2024 with a new start of
    // 01-10-2024 is closed on 30-09-2024.
    if (periods.contains(chosen)) {
        QStringList sets{QStringLiteral("DATETO = ?")};
        QVariantList binds{newStart.addDays(-1)};
        for (const RateColumn &c : m_audit) {
            sets << c.column + QStringLiteral(" = ?");
            binds << c.value;
        }
        binds << keyBinds() << chosen.from << chosen.to;
        m_db.exec(QStringLiteral("UPDATE {%1} SET %2 WHERE %3 AND DATEFROM = ? AND DATETO = ?")
                      .arg(m_table, sets.join(QStringLiteral(", ")), keyWhere()),
                  binds);
    }
    insert({newStart, kOpenEnd}, values);
    tx.commit();
}

void RatePeriods::remove(const Period &chosen)
{
    if (chosen.isNull())
        throw Refusal(QStringLiteral("Date Range is Missing!"));
    db::Transaction tx(m_db);
    hold();
    const QList<Period> periods = list();
    if (!periods.contains(chosen))
        throw Refusal(QStringLiteral("No rate of %1 is stored for %2!").arg(m_keyText, chosen.text()));
    if (!(chosen == periods.last()))
        throw Refusal(QStringLiteral("Latest Date Range Must Be Selected"));
    // Asked last, under the hold, and only for a period known to be stored and the latest.
    if (m_guard)
        if (const std::optional<QString> why = m_guard(chosen))
            throw Refusal(*why);

    m_db.exec(QStringLiteral("DELETE FROM {%1} WHERE %2 AND DATEFROM = ? AND DATETO = ?").arg(m_table, keyWhere()),
              keyBinds() << chosen.from << chosen.to);
    if (periods.size() > 1) {
        // The row is found by its old end day and takes over the deleted period's end: after
        // deleting 01-10-2024 to the open end, a period ending 30-09-2024 runs to the open end.
        const Period before = periods.at(periods.size() - 2);
        m_db.exec(QStringLiteral("UPDATE {%1} SET DATETO = ? WHERE %2 AND DATEFROM = ? AND DATETO = ?").arg(m_table, keyWhere()),
                  QVariantList{chosen.to} << keyBinds() << before.from << before.to);
    }
    tx.commit();
}

} // namespace kovra::charges
