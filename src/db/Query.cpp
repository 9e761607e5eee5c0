/*
 * Steps through a result and turns its cells into dates, timestamps and integers. A caller calls
 * next() and then asks for values; a look-up by name goes through indexOf(), which reads the
 * column names on first need and keeps the positions it finds for the rows that follow. Those
 * caches are mutable members filled from const methods, so one Query must not be read from two
 * threads at once.
 */
#include "db/Query.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/FileWholeNumber.h"

namespace kovra::db {

bool Query::next()
{
    // A result the server handed over whole is read here with no statement
    // at work to interrupt: a stop of the run is looked for as its rows go.
    if (m_db && (++m_read % 1024) == 0)
        m_db->refuseWhenStopped();
    if (m_q.next())
        return true;
    // A false from the engine's next() means the end or a failure; the last error tells which.
    if (m_q.lastError().isValid()) {
        // the engine's word for a read the stop interrupted is not the operator's
        if (m_db)
            m_db->refuseWhenStopped();
        throw DbError::fromSql(m_q.lastError(), m_q.lastQuery().left(400));
    }
    return false;
}

const QStringList &Query::names() const
{
    if (!m_named) {
        const QSqlRecord r = m_q.record();
        m_names.reserve(r.count());
        for (int i = 0; i < r.count(); ++i)
            m_names << r.fieldName(i);
        m_named = true;
    }
    return m_names;
}

int Query::indexOf(const QString &name) const
{
    // With A, B and C asked on each row, finding A leaves m_nextAsked at B, and after C it wraps
    // to A. The comparison is exact in case; a miss falls through to the hash.
    if (!m_asked.empty()) {
        const Asked &next = m_asked[m_nextAsked];
        if (next.name == name) {
            m_nextAsked = (m_nextAsked + 1) % m_asked.size();
            return next.index;
        }
    }
    auto known = m_positions.constFind(name);
    if (known == m_positions.constEnd()) {
        const QStringList &n = names();
        int found = -1;
        for (int i = 0; i < n.size() && found < 0; ++i)
            if (n[i].compare(name, Qt::CaseInsensitive) == 0)
                found = i;
        // An absent name is kept too, as -1, so it is not searched for again. Of columns with the
        // same name the first wins.
        known = m_positions.insert(name, found);
        if (m_asked.size() < 64)
            m_asked.push_back({name, found});
    }
    // The name asked after this one is looked for first next time.
    for (size_t i = 0; i < m_asked.size(); ++i) {
        if (m_asked[i].name == name) {
            m_nextAsked = (i + 1) % m_asked.size();
            break;
        }
    }
    return *known;
}

QVariant Query::value(int i) const
{
    QVariant v = m_q.value(i);
    return v.typeId() == QMetaType::QByteArray ? fileWholeRead(v) : v;
}

QVariant Query::value(const QString &name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw DbError(DbError::Kind::Other, QStringLiteral("No column %1 in the result").arg(name));
    return value(i);
}

QDate Query::toDate(const QVariant &v)
{
    if (v.isNull())
        return QDate();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QString) {
        // "yyyy-MM-dd", and what follows, read in place
        const QString &s = *static_cast<const QString *>(v.constData());
        // "2024-03-15 10:20" gives the digits 2,0,2,4,0,3,1,5, so 2024, 3 and 15; an impossible
        // day such as 2024-02-30 gives an invalid date.
        if (s.size() >= 10 && s[4] == u'-' && s[7] == u'-') {
            static constexpr int at[8] = {0, 1, 2, 3, 5, 6, 8, 9};
            int d[8];
            int k = 0;
            for (; k < 8; ++k) {
                const char16_t c = s[at[k]].unicode();
                if (c < u'0' || c > u'9')
                    break;
                d[k] = c - u'0';
            }
            if (k == 8)
                return QDate(d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3], d[4] * 10 + d[5], d[6] * 10 + d[7]);
        }
    }
    const QString s = v.toString();
    return QDate::fromString(s.left(10), Qt::ISODate);
}

QDateTime Query::toTimestamp(const QVariant &v)
{
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    QString s = v.toString();
    // The ISO form has a T between date and time where the text may have a blank.
    s.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    return dt.isValid() ? dt : QDateTime::fromString(s, Qt::ISODate);
}

qint64 Query::toInteger(const QVariant &v)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Double)
        return qRound64(v.toDouble());
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    // Text such as "12.50" is no whole number to toLongLong and goes on to Decimal.
    if (ok)
        return i;
    return Decimal::fromVariant(v).toLongLong();
}

} // namespace kovra::db
