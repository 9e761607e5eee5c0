#include "db/Query.h"

#include "db/DbError.h"

namespace kovra::db {

QVariant Query::value(const QString &name) const
{
    const int i = m_q.record().indexOf(name);
    if (i < 0)
        throw DbError(DbError::Kind::Other, QStringLiteral("No column %1 in the result").arg(name));
    return m_q.value(i);
}

QDate Query::toDate(const QVariant &v)
{
    if (v.isNull())
        return QDate();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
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
    if (ok)
        return i;
    return Decimal::fromVariant(v).toLongLong();
}

} // namespace kovra::db
