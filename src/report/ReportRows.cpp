#include "report/ReportRows.h"

#include "core/Decimal.h"
#include "db/Query.h"

#include <QDataStream>
#include <QDir>
#include <QTemporaryFile>

#include <cstring>

namespace kovra::report {

int ReportRows::indexOf(const QString &field) const
{
    const QStringList &f = fields();
    for (int i = 0; i < f.size(); ++i)
        if (f[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

// ---------------------------------------------------------------- in memory

class TableReader : public RowReader {
public:
    explicit TableReader(const ReportTable &t) : m_t(t) {}
    bool next(QVariantList &row) override
    {
        if (m_at >= m_t.rows.size())
            return false;
        row = m_t.rows[m_at++];
        return true;
    }

private:
    const ReportTable &m_t;
    qsizetype m_at = 0;
};

class TableRows : public ReportRows {
public:
    explicit TableRows(ReportTable t) : m_t(std::move(t)) {}
    const QStringList &fields() const override { return m_t.fields; }
    qint64 size() const override { return m_t.rows.size(); }
    std::unique_ptr<RowReader> read() const override { return std::make_unique<TableReader>(m_t); }

private:
    ReportTable m_t;
};

// ---------------------------------------------------------------- spooled

// Each value: a tag byte, then its payload.
enum Tag : char { tNull, tText, tInteger, tDouble, tDate, tBool, tDecimal, tFloat, tOther };

constexpr qsizetype kChunk = 1 << 20;

class SpoolWriter {
public:
    explicit SpoolWriter(QTemporaryFile &file) : m_file(file) { m_buf.reserve(kChunk + 4096); }

    void value(const QVariant &v)
    {
        if (!v.isValid() || v.isNull()) {
            m_buf += char(tNull);
            return;
        }
        if (v.metaType() == QMetaType::fromType<Decimal>()) {
            m_buf += char(tDecimal);
            text(v.value<Decimal>().toString());
            return;
        }
        switch (v.typeId()) {
        case QMetaType::QString:
            m_buf += char(tText);
            text(*static_cast<const QString *>(v.constData()));
            return;
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            m_buf += char(tInteger);
            raw(qint64(v.toLongLong()));
            return;
        case QMetaType::Double:
            m_buf += char(tDouble);
            raw(v.toDouble());
            return;
        case QMetaType::Float:
            m_buf += char(tFloat);
            raw(v.toFloat());
            return;
        case QMetaType::QDate:
            m_buf += char(tDate);
            raw(qint64(v.toDate().toJulianDay()));
            return;
        case QMetaType::Bool:
            m_buf += char(tBool);
            m_buf += char(v.toBool() ? 1 : 0);
            return;
        default: {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << v;
            m_buf += char(tOther);
            raw(qint32(bytes.size()));
            m_buf += bytes;
            return;
        }
        }
    }

    void endRow()
    {
        if (m_buf.size() >= kChunk)
            flush();
    }

    void flush()
    {
        if (!m_buf.isEmpty() && m_file.write(m_buf) != m_buf.size())
            throw std::runtime_error(
                QStringLiteral("The report's rows cannot be written to %1: %2").arg(m_file.fileName(), m_file.errorString()).toStdString());
        m_buf.clear();
    }

private:
    template <typename T>
    void raw(T v)
    {
        m_buf.append(reinterpret_cast<const char *>(&v), sizeof v);
    }
    void text(const QString &s)
    {
        raw(qint32(s.size()));
        m_buf.append(reinterpret_cast<const char *>(s.constData()), s.size() * qsizetype(sizeof(QChar)));
    }

    QTemporaryFile &m_file;
    QByteArray m_buf;
};

class SpoolReader : public RowReader {
public:
    SpoolReader(const QString &path, int width) : m_file(path), m_width(width)
    {
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw std::runtime_error(QStringLiteral("The report's rows cannot be read from %1: %2")
                                         .arg(path, m_file.errorString())
                                         .toStdString());
        m_buf.resize(kChunk);
    }

    bool next(QVariantList &row) override
    {
        if (!have(1))
            return false;
        row.resize(m_width);
        for (int c = 0; c < m_width; ++c)
            row[c] = value();
        return true;
    }

private:
    // At least n unread bytes held, reading more when needed; false at the end.
    bool have(qsizetype n)
    {
        if (m_end - m_at >= n)
            return true;
        const qsizetype held = m_end - m_at;
        std::memmove(m_buf.data(), m_buf.constData() + m_at, size_t(held));
        m_at = 0;
        m_end = held;
        if (m_buf.size() < n)
            m_buf.resize(n);
        while (m_end < n) {
            const qint64 got = m_file.read(m_buf.data() + m_end, m_buf.size() - m_end);
            if (got <= 0)
                return false;
            m_end += got;
        }
        return true;
    }
    void need(qsizetype n)
    {
        if (!have(n))
            throw std::runtime_error("The report's spooled rows end too early.");
    }
    template <typename T>
    T raw()
    {
        need(sizeof(T));
        T v;
        std::memcpy(&v, m_buf.constData() + m_at, sizeof v);
        m_at += sizeof v;
        return v;
    }
    QString text()
    {
        const qint32 n = raw<qint32>();
        const qsizetype bytes = qsizetype(n) * qsizetype(sizeof(QChar));
        need(bytes);
        QString s(n, Qt::Uninitialized);
        std::memcpy(s.data(), m_buf.constData() + m_at, size_t(bytes));
        m_at += bytes;
        return s;
    }
    QVariant value()
    {
        switch (Tag(raw<char>())) {
        case tNull: return QVariant();
        case tText: return QVariant(text());
        case tInteger: return QVariant(qlonglong(raw<qint64>()));
        case tDouble: return QVariant(raw<double>());
        case tFloat: return QVariant(raw<float>());
        case tDate: return QVariant(QDate::fromJulianDay(raw<qint64>()));
        case tBool: return QVariant(raw<char>() != 0);
        case tDecimal: return QVariant::fromValue(Decimal::fromString(text()));
        case tOther: {
            const qint32 n = raw<qint32>();
            need(n);
            QByteArray bytes(m_buf.constData() + m_at, n);
            m_at += n;
            QDataStream in(bytes);
            QVariant v;
            in >> v;
            return v;
        }
        }
        throw std::runtime_error("The report's spooled rows are damaged.");
    }

    QFile m_file;
    int m_width;
    QByteArray m_buf;
    qsizetype m_at = 0, m_end = 0;
};

class SpooledRows : public ReportRows {
public:
    SpooledRows()
    {
        m_file.setFileTemplate(QDir::tempPath() + QStringLiteral("/kovra-report-XXXXXX.rows"));
        if (!m_file.open())
            throw std::runtime_error(
                QStringLiteral("No room for the report's rows in %1: %2").arg(QDir::tempPath(), m_file.errorString()).toStdString());
    }
    const QStringList &fields() const override { return m_fields; }
    qint64 size() const override { return m_rows; }
    std::unique_ptr<RowReader> read() const override
    {
        return std::make_unique<SpoolReader>(m_file.fileName(), int(m_fields.size()));
    }

    QTemporaryFile m_file;
    QStringList m_fields;
    qint64 m_rows = 0;
};

} // namespace

std::shared_ptr<ReportRows> memoryRows(ReportTable table) { return std::make_shared<TableRows>(std::move(table)); }

std::shared_ptr<ReportRows> spoolRows(db::Query &q, const Progress &progress)
{
    auto rows = std::make_shared<SpooledRows>();
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    for (int i = 0; i < n; ++i)
        rows->m_fields << rec.fieldName(i);
    SpoolWriter out(rows->m_file);
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            out.value(q.value(i));
        out.endRow();
        ++rows->m_rows;
        if (progress && rows->m_rows % 1000 == 0 && !progress(rows->m_rows, -1))
            throw Cancelled();
    }
    out.flush();
    if (!rows->m_file.flush())
        throw std::runtime_error(QStringLiteral("The report's rows cannot be written to %1: %2")
                                     .arg(rows->m_file.fileName(), rows->m_file.errorString())
                                     .toStdString());
    return rows;
}

ReportTable toTable(const ReportRows &rows)
{
    ReportTable t;
    t.fields = rows.fields();
    t.rows.reserve(rows.size());
    auto r = rows.read();
    QVariantList row;
    while (r->next(row))
        t.rows << row;
    return t;
}

} // namespace kovra::report
