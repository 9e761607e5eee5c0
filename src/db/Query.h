#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <vector>

namespace kovra::db {

// A result being read, row by row. Columns are found by name without regard
// to case (PostgreSQL hands names back in lower case) or by position; the
// names are read from the result once, on the first look-up by name.
class Database;

class Query {
public:
    // `db`, when given, is the connection the result is read from: a run
    // stopped while its rows are read throws the run's words (RunStopped).
    explicit Query(QSqlQuery q, const Database *db = nullptr) : m_q(std::move(q)), m_db(db) {}

    // Throws DbError when the engine fails part way (the rows so far were
    // read), RunStopped when a stop of the run ended it.
    bool next();
    // (a long whole number a company file keeps as its digits comes as their text, see FileWholeNumber.h)
    QVariant value(int i) const;
    QVariant value(const QString &name) const;
    bool isNull(const QString &name) const { return value(name).isNull(); }
    bool isNull(int i) const { return m_q.isNull(i); }

    // Null reads as empty text, zero, an invalid date.
    QString text(const QString &name) const { return value(name).toString(); }
    QString text(int i) const { return value(i).toString(); }
    Decimal decimal(const QString &name) const { return Decimal::fromVariant(value(name)); }
    Decimal decimal(int i) const { return Decimal::fromVariant(value(i)); }
    qint64 integer(const QString &name) const { return toInteger(value(name)); }
    qint64 integer(int i) const { return toInteger(value(i)); }
    QDate date(const QString &name) const { return toDate(value(name)); }
    QDate date(int i) const { return toDate(value(i)); }
    QDateTime timestamp(const QString &name) const { return toTimestamp(value(name)); }
    QDateTime timestamp(int i) const { return toTimestamp(value(i)); }

    QSqlRecord record() const { return m_q.record(); }
    int columnCount() const { return int(names().size()); }
    // The position of a column by name, without regard to case; -1 when absent.
    int indexOf(const QString &name) const;
    QSqlQuery &raw() { return m_q; }

    static QDate toDate(const QVariant &v);
    static QDateTime toTimestamp(const QVariant &v);
    static qint64 toInteger(const QVariant &v);

private:
    const QStringList &names() const;

    QSqlQuery m_q;
    const Database *m_db = nullptr;
    quint64 m_read = 0;
    mutable QStringList m_names;
    mutable bool m_named = false;
    // The names asked for, in the order first asked, with their positions:
    // a row is read in the same order every time, so the next name asked is
    // looked for first where the last one was found.
    struct Asked {
        QString name;
        int index;
    };
    mutable std::vector<Asked> m_asked;
    mutable size_t m_nextAsked = 0;
    mutable QHash<QString, int> m_positions;
};

} // namespace kovra::db
