#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::charges {

// One validity period of a rate row, both days included.
struct Period {
    QDate from, to;

    bool isNull() const { return !from.isValid() || !to.isValid(); }
    // "dd-mm-yyyy-dd-mm-yyyy", 21 characters, as the period boxes show it.
    QString text() const;
    // The period of such a text; a null period for anything else.
    static Period fromText(const QString &text);
    // Offered for a key that has no rows yet: 01-01-2000 to the open end.
    static Period defaultPeriod();
    bool operator==(const Period &o) const { return from == o.from && to == o.to; }
};

// A column and the value bound to it. In a key an empty value selects (and
// stores) null: the common rows of a table are its rows without that code.
struct RateColumn {
    QString column;
    QVariant value;
};

// The chain of dated rows one key holds in a rate table. Every rate master
// edits its rows through this one class, so the chain stays whole: periods
// never overlap, closing a period and opening the next is one unit of work
// (the close is never left without the new row), a new period always ends
// on the open end, and deleting the latest period hands its days back to the
// period before it so the key keeps a rate. Each refusal names the row that
// is in the way; the checks against the stored periods are made inside the
// save's transaction, under the key's hold, so that two operators' saves of
// one key at once never leave two rows of a period or overlapping periods.
class RatePeriods {
public:
    // `table` and the key's columns are the program's own names; only the
    // values come from the operator (bound). `keyText` names the key in messages.
    RatePeriods(db::Database &db, QString table, QList<RateColumn> key, QString keyText);

    // Columns written beside the values by every insert and update, the close
    // included (the tax master's user, date, time and machine).
    void setAudit(QList<RateColumn> audit) { m_audit = std::move(audit); }
    // Asked before a delete: a text refuses it (rates that posted bills used).
    void setDeleteGuard(std::function<std::optional<QString>(const Period &)> guard) { m_guard = std::move(guard); }

    // The key's periods by start date.
    QList<Period> list() const;
    // The last period of the list, or the default period for a key without rows.
    Period latest() const;
    // The values of the named columns of the period's row; none without a row.
    std::optional<QVariantList> load(const Period &period, const QStringList &columns) const;

    // The new period offered after the chosen one: from the day after its
    // start to the open end. Refuses any period but the latest.
    Period propose(const Period &chosen) const;

    enum class Saved { Updated, Added };
    // Writes the values into the chosen period's row, or adds the key's first
    // row with that period.
    Saved save(const Period &chosen, const QList<RateColumn> &values);
    // Closes the chosen (latest) period on the day before `newStart` and adds
    // the period from `newStart` to the open end with the values.
    void saveNew(const Period &chosen, const QDate &newStart, const QList<RateColumn> &values);
    // Deletes the latest period; the one before it then runs to its end.
    void remove(const Period &chosen);

private:
    QString keyWhere() const;
    QVariantList keyBinds() const;
    // Inside a save's transaction: the key's periods held (HoldMaster);
    // who held them last and when.
    QString hold() const;
    void requireLatest(const Period &chosen, const QString &title) const;
    void insert(const Period &period, const QList<RateColumn> &values);

    db::Database &m_db;
    QString m_table;
    QList<RateColumn> m_key;
    QString m_keyText;
    QList<RateColumn> m_audit;
    std::function<std::optional<QString>(const Period &)> m_guard;
};

} // namespace kovra::charges
