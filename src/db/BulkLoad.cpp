#include "db/BulkLoad.h"

#include "db/Database.h"

namespace kovra::db {

BulkLoadError::BulkLoadError(qint64 line, const QString &reason)
    : std::runtime_error(QStringLiteral("Line %1: %2").arg(line).arg(reason).toStdString()), m_line(line),
      m_reason(reason)
{
}

// One prepared insert, run for each complete row.
class BulkLoad::Engine {
public:
    Engine(Database &db, const QString &table, const QStringList &columns)
        : m_width(columns.size()),
          m_insert(db.prepare(QStringLiteral("INSERT INTO {%1} (%2) VALUES (%3)")
                                  .arg(table, columns.join(QStringLiteral(", ")),
                                       QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")))))
    {
        requireIdentifier(table);
        for (const auto &c : columns)
            requireIdentifier(c);
        m_row.reserve(m_width);
    }

    void begin(qint64 line)
    {
        flushRow();
        m_line = line;
        m_open = true;
    }
    void push(QVariant v)
    {
        if (!m_open)
            throw BulkLoadError(m_line, QStringLiteral("value given before beginRow()"));
        if (m_row.size() >= m_width)
            throw BulkLoadError(m_line, QStringLiteral("more values than columns"));
        m_row.append(std::move(v));
    }
    void flushRow()
    {
        if (!m_open)
            return;
        m_open = false;
        if (m_row.size() != m_width)
            throw BulkLoadError(m_line, QStringLiteral("%1 values for %2 columns").arg(m_row.size()).arg(m_width));
        try {
            m_insert.exec(m_row);
        } catch (const DbError &e) {
            if (e.kind() == DbError::Kind::Injected || e.kind() == DbError::Kind::ConnectionLost)
                throw;
            throw BulkLoadError(m_line, e.text());
        }
        m_row.clear();
        ++m_rows;
    }

    int m_width;
    Database::Prepared m_insert;
    QVariantList m_row;
    qint64 m_line = 0;
    qint64 m_rows = 0;
    bool m_open = false;
};

BulkLoad::BulkLoad(Database &db, const QString &table, const QStringList &columns)
    : m_engine(std::make_unique<Engine>(db, table, columns))
{
}

BulkLoad::~BulkLoad() = default;

void BulkLoad::beginRow(qint64 sourceLine) { m_engine->begin(sourceLine); }
void BulkLoad::text(QStringView value) { m_engine->push(value.isEmpty() ? QVariant() : QVariant(value.toString())); }
void BulkLoad::text(QByteArrayView latin1)
{
    m_engine->push(latin1.isEmpty() ? QVariant() : QVariant(QString::fromLatin1(latin1)));
}
void BulkLoad::integer(qint64 value) { m_engine->push(QVariant(value)); }
void BulkLoad::number(const Decimal &value) { m_engine->push(QVariant::fromValue(value)); }
void BulkLoad::date(const QDate &value) { m_engine->push(value.isValid() ? QVariant(value) : QVariant()); }
void BulkLoad::timestamp(const QDateTime &value) { m_engine->push(value.isValid() ? QVariant(value) : QVariant()); }
void BulkLoad::null() { m_engine->push(QVariant()); }

qint64 BulkLoad::finish()
{
    m_engine->flushRow();
    return m_engine->m_rows;
}

qint64 BulkLoad::rows() const { return m_engine->m_rows; }

} // namespace kovra::db
