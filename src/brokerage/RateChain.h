#pragma once

#include "charges/RatePeriods.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::brokerage {

using charges::Period;
using charges::RateColumn;

// The period a save writes: the chosen one, or from `newStart` to `openEnd`.
// Refused (focusing Combo5 or Text9) without a chosen period, for a new start
// not after the chosen one's, and for a new start when the chosen period does
// not end where the latest does (`latestEnd`, asked only then).
Period savedPeriod(const Period &chosen, const std::optional<QDate> &newStart, const QDate &openEnd,
                   const std::function<QDate()> &latestEnd);

// The dated rows of one key of a scheme rate table (the terminal charges,
// the scheme rates), whose periods follow one another: a new period starts
// after the chosen (latest) one's start, closes it on the day before and
// runs to the open end. A period may hold several rows (turnover bands):
// saving a period replaces its rows. Refusals come before any transaction.
class RateChain {
public:
    RateChain(db::Database &db, QString table, QString fromColumn, QString toColumn, QList<RateColumn> key);

    // The key's periods by start; the default period for a key without rows.
    QList<Period> list() const;
    // The named columns of the period's rows, in the order rows were written.
    QList<QVariantList> load(const Period &period, const QStringList &columns) const;
    // From today to the open end; refuses any period but the latest.
    Period propose(const Period &chosen) const;

    enum class Saved { Added, Updated };
    // Replaces the rows of the chosen period (or of a new period from
    // `newStart`, closing the chosen one) with `rows`, each the values of
    // `columns`. One transaction.
    Saved save(const Period &chosen, const std::optional<QDate> &newStart, const QStringList &columns, const QList<QVariantList> &rows);
    // Deletes the period's rows; returns how many.
    int remove(const Period &chosen);

private:
    QString keyWhere() const;
    QVariantList keyBinds() const;
    QDate latestEnd() const;

    db::Database &m_db;
    QString m_table, m_from, m_to;
    QList<RateColumn> m_key;
};

} // namespace kovra::brokerage
