/*
 * Supplies report rows from memory or from a temporary file behind one interface, so that a large
 * result need not stay in memory. spoolRows() drains a query through SpoolWriter, which packs each
 * value as a tag and its bytes; SpoolReader unpacks them one row at a time into reused cells. The
 * file holds neither row marks nor column names, so writer and reader have to agree on the format
 * and the column count. Each read() starts a new pass from the first row, which lets a report be
 * counted first and drawn afterwards.
 */
#include "report/ReportRows.h"

#include "core/Decimal.h"
#include "core/PlainFile.h"
#include "db/Query.h"

#include <QDataStream>
#include <QDir>

#include <cstring>

namespace kovra::report {

// The lookup behind every implementation of the rows: case is ignored, the first of several equal
// names wins, and -1 means absent.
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

class ColumnReader : public RowReader {
public:
    // Refers to the table inside its ColumnRows, so the rows have to outlive the reader.
    explicit ColumnReader(const ColumnTable &t) : m_t(t) {}
    bool next() override { return ++m_at < m_t.size(); }
    void get(int column, Cell &out) const override { m_t.get(m_at, column, out); }

private:
    const ColumnTable &m_t;
    // Stands before the first row, so next() has to succeed once before get() may be called.
    qint64 m_at = -1;
};

class ColumnRows : public ReportRows {
public:
    explicit ColumnRows(ColumnTable t) : m_t(std::move(t)) {}
    const QStringList &fields() const override { return m_t.fields(); }
    qint64 size() const override { return m_t.size(); }
    std::unique_ptr<RowReader> read() const override { return std::make_unique<ColumnReader>(m_t); }

private:
    ColumnTable m_t;
};

// ---------------------------------------------------------------- spooled

// Each value: a tag byte, then its payload.
enum Tag : char { tNull, tText, tInteger, tDouble, tDate, tBool, tDecimal, tFloat, tOther };

// One MiB: the amount after which the writer flushes, and the reader's initial buffer size.
constexpr qsizetype kChunk = 1 << 20;

class SpoolWriter {
public:
    // The space beyond the chunk is for the row that crosses the limit, since the buffer is
    // flushed only at the end of a row.
    explicit SpoolWriter(TemporaryFile &file) : m_file(file) { m_buf.reserve(kChunk + 4096); }

    void value(const QVariant &v)
    {
        // A null of whatever type shrinks to one byte, so its type is lost.
        if (!v.isValid() || v.isNull()) {
            m_buf += char(tNull);
            return;
        }
        if (v.metaType() == QMetaType::fromType<Decimal>()) {
            m_buf += char(tDecimal);
            // Stored as text, so that the digits do not pass through a binary floating-point
            // number.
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
            // The listed integer types are widened to 64 signed bits and come back as LongLong.
            // Unsigned 64-bit values are not listed, as they may not fit, and take the general
            // path below.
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
        // Other types, QDateTime among them, go through QVariant's own stream format. The length
        // in front lets the reader fetch the whole value before it decodes it.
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

    // Called after each row; a row may carry the buffer past the chunk size, but it is not split
    // between two writes.
    void endRow()
    {
        if (m_buf.size() >= kChunk)
            flush();
    }

    // Has to be called once more after the last row, or the rows still in the buffer never reach
    // the file. A short write counts as a failure too.
    void flush()
    {
        if (!m_buf.isEmpty() && m_file.write(m_buf) != m_buf.size())
            throw std::runtime_error(
                QStringLiteral("The report's rows cannot be written to %1: %2").arg(m_file.path(), m_file.errorString()).toStdString());
        m_buf.clear();
    }

private:
    template <typename T>
    void raw(T v)
    {
        // Copies the value as it lies in memory, in the machine's byte order, so T has to be a
        // plain type without pointers.
        m_buf.append(reinterpret_cast<const char *>(&v), sizeof v);
    }
    void text(const QString &s)
    {
        // The count is in UTF-16 units, not bytes: "abc" takes 4 bytes for the count and 6 for the
        // text, 11 with its tag.
        raw(qint32(s.size()));
        m_buf.append(reinterpret_cast<const char *>(s.constData()), s.size() * qsizetype(sizeof(QChar)));
    }

    TemporaryFile &m_file;
    QByteArray m_buf;
};

class SpoolReader : public RowReader {
public:
    SpoolReader(const QString &path, int width) : m_file(path, {.owner = currentUser()}), m_width(width)
    {
        // Qt's buffering is turned off because the reader keeps its own buffer.
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw std::runtime_error(QStringLiteral("The report's rows cannot be read from %1: %2")
                                         .arg(path, m_file.errorString())
                                         .toStdString());
        m_buf.resize(kChunk);
        m_row.resize(size_t(width));
    }

    bool next() override
    {
        // The end of the data is expected only here, between rows. Once a row has begun, need()
        // throws when bytes are missing.
        if (!have(1))
            return false;
        for (Cell &c : m_row)
            value(c);
        return true;
    }
    // Copies the cell out, because the next row overwrites m_row.
    void get(int column, Cell &out) const override { out = m_row[size_t(column)]; }

private:
    // At least n unread bytes held, reading more when needed; false at the end.
    bool have(qsizetype n)
    {
        if (m_end - m_at >= n)
            return true;
        const qsizetype held = m_end - m_at;
        // The unread rest moves to the front to make room behind it: with 3 bytes left and 8
        // wanted, they go to offset 0 and reading continues at 3. Pointers into the buffer taken
        // earlier are no longer valid.
        std::memmove(m_buf.data(), m_buf.constData() + m_at, size_t(held));
        m_at = 0;
        m_end = held;
        // A single value may be longer than the buffer, which then grows to hold it whole.
        if (m_buf.size() < n)
            m_buf.resize(n);
        // One read may return less than was asked for, so it repeats until n bytes are there.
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
        // Copied rather than read through a cast pointer, since the tag bytes leave numbers at
        // unaligned offsets.
        std::memcpy(&v, m_buf.constData() + m_at, sizeof v);
        m_at += sizeof v;
        return v;
    }
    QString text()
    {
        const qint32 n = raw<qint32>();
        const qsizetype bytes = qsizetype(n) * qsizetype(sizeof(QChar));
        // Comes before the buffer's address is taken, because refilling moves the data.
        need(bytes);
        QString s(n, Qt::Uninitialized);
        std::memcpy(s.data(), m_buf.constData() + m_at, size_t(bytes));
        m_at += bytes;
        return s;
    }
    // Cells are reused from row to row and only the member that belongs to the new kind is set;
    // the others may keep older values, so look at `kind` first.
    void value(Cell &c)
    {
        switch (Tag(raw<char>())) {
        case tNull: c.kind = Cell::Null; return;
        case tText:
            c.kind = Cell::Text;
            c.text = text();
            return;
        case tInteger:
            c.kind = Cell::Integer;
            c.intType = QMetaType::LongLong;
            c.integer = raw<qint64>();
            return;
        case tDouble:
            c.kind = Cell::Real;
            c.real = raw<double>();
            return;
        // A float has its own tag so that it comes back as a float rather than a double.
        case tFloat: c.set(QVariant(raw<float>())); return;
        case tDate:
            c.integer = raw<qint64>();
            // The day number kNoDay stands for no date and is read as null.
            c.kind = c.integer == kNoDay ? Cell::Null : Cell::Date;
            return;
        case tBool: c.set(QVariant(raw<char>() != 0)); return;
        case tDecimal:
            c.kind = Cell::Number;
            c.number = Decimal::fromString(text());
            return;
        case tOther: {
            const qint32 n = raw<qint32>();
            need(n);
            QByteArray bytes(m_buf.constData() + m_at, n);
            m_at += n;
            QDataStream in(bytes);
            QVariant v;
            in >> v;
            c.set(v);
            return;
        }
        }
        // Every case above returns, so this is reached only by a byte that is no Tag.
        throw std::runtime_error("The report's spooled rows are damaged.");
    }

    PlainFile m_file;
    int m_width;
    std::vector<Cell> m_row;
    QByteArray m_buf;
    qsizetype m_at = 0, m_end = 0;
};

// Owns the temporary file, which each read() opens again by its path, so readers keep separate
// positions. spoolRows() fills the members directly before it hands the object out.
class SpooledRows : public ReportRows {
public:
    SpooledRows()
    {
        if (!m_file.isValid())
            throw std::runtime_error(QStringLiteral("No room for the report's rows: %1").arg(m_file.problem()).toStdString());
    }
    const QStringList &fields() const override { return m_fields; }
    qint64 size() const override { return m_rows; }
    std::unique_ptr<RowReader> read() const override
    {
        return std::make_unique<SpoolReader>(m_file.path(), int(m_fields.size()));
    }

    TemporaryFile m_file{QStringLiteral("kovra-report-"), QStringLiteral(".rows")};
    QStringList m_fields;
    qint64 m_rows = 0;
};

} // namespace

std::shared_ptr<ReportRows> memoryRows(ColumnTable table) { return std::make_shared<ColumnRows>(std::move(table)); }

std::shared_ptr<ReportRows> memoryRows(const ReportTable &table) { return memoryRows(ColumnTable::fromTable(table)); }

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
    // Two buffers have to be emptied: the writer's into the file object, then the file object's
    // own. A reader opens the file separately by path and would otherwise miss the last rows.
    out.flush();
    if (!rows->m_file.flush())
        throw std::runtime_error(QStringLiteral("The report's rows cannot be written to %1: %2")
                                     .arg(rows->m_file.path(), rows->m_file.errorString())
                                     .toStdString());
    return rows;
}

// Loads all rows into memory, so the saving of a spooled source is lost. Integers that were
// spooled arrive as LongLong, whatever type the query gave.
ReportTable toTable(const ReportRows &rows)
{
    ReportTable t;
    t.fields = rows.fields();
    t.rows.reserve(rows.size());
    auto r = rows.read();
    const int n = int(t.fields.size());
    Cell cell;
    while (r->next()) {
        QVariantList row;
        row.reserve(n);
        for (int c = 0; c < n; ++c) {
            r->get(c, cell);
            row << cell.toVariant();
        }
        t.rows << row;
    }
    return t;
}

} // namespace kovra::report
