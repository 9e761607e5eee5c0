#include "db/BulkLoad.h"

#include "db/Database.h"
#include "db/DriverHandle.h"

#include <QSqlError>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace kovra::db {

BulkLoadError::BulkLoadError(qint64 line, const QString &reason)
    : std::runtime_error(QStringLiteral("Line %1: %2").arg(line).arg(reason).toStdString()), m_line(line),
      m_reason(reason)
{
}

namespace {

// "yyyy-mm-dd" into out (10 bytes) for the years 1..9999; 0 otherwise.
int writeIsoDate(const QDate &d, char *out)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (y < 1 || y > 9999)
        return 0;
    out[0] = char('0' + y / 1000);
    out[1] = char('0' + y / 100 % 10);
    out[2] = char('0' + y / 10 % 10);
    out[3] = char('0' + y % 10);
    out[4] = '-';
    out[5] = char('0' + m / 10);
    out[6] = char('0' + m % 10);
    out[7] = '-';
    out[8] = char('0' + day / 10);
    out[9] = char('0' + day % 10);
    return 10;
}

QByteArray isoDateText(const QDate &d)
{
    char buf[10];
    const int n = writeIsoDate(d, buf);
    return n ? QByteArray(buf, n) : d.toString(Qt::ISODate).toLatin1();
}

// The text a timestamp is bound as (the driver's own form for QDateTime).
QByteArray timestampText(const QDateTime &t) { return t.toString(Qt::ISODateWithMs).toLatin1(); }

// A number's text, as Decimal::toString gives it, into out (48 bytes) without
// a QString between: the short form for up to 18 digits, else the long one.
int writeNumber(const Decimal &v, char *out)
{
    if (const auto fixed = FixedDecimal::fromDecimal(v))
        return fixed->write(out);
    const QByteArray t = v.toString().toLatin1();
    std::memcpy(out, t.constData(), size_t(t.size()));
    return int(t.size());
}

// The text's characters into out (as many bytes as characters) while they are
// ASCII; false at the first that is not (out then holds part of the text).
bool narrowAscii(QStringView v, char *out)
{
    const char16_t *in = v.utf16();
    const qsizetype n = v.size();
    char16_t seen = 0;
    for (qsizetype i = 0; i < n; ++i) {
        seen |= in[i];
        out[i] = char(in[i]);
    }
    return seen < 0x80;
}

bool isAscii(QByteArrayView v)
{
    for (char c : v)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

// What both engines share: the row protocol (a value per column, in order)
// and the batches.
class BulkLoad::Engine : public Database::PendingWrite {
public:
    Database &database() { return m_db; }
    const QString &table() const { return m_table; }
    Engine(Database &db, const QString &table, const QStringList &columns)
        : m_db(db), m_table(table), m_columns(columns), m_width(int(columns.size()))
    {
        requireIdentifier(table);
        for (const auto &c : columns)
            requireIdentifier(c);
        if (m_width == 0)
            throw DbError(DbError::Kind::BadInput, QStringLiteral("A bulk load of %1 names no column").arg(table));
        const QHash<QString, int> &widths = db.textWidths(db.table(table));
        m_textWidths.reserve(size_t(m_width));
        for (const auto &c : columns)
            m_textWidths.push_back(widths.value(c.toUpper()));
    }

    // Before a text value: a text no column keeps as given (a NUL in it, or
    // more characters than the column holds) is refused here, naming its
    // column and line, on both engines alike; the row is dropped.
    void checkText(QStringView v)
    {
        const int c = slot();
        const int width = m_textWidths[size_t(c)];
        qsizetype characters = v.size();
        if (width > 0 && characters > width)
            for (QChar ch : v)
                characters -= ch.isLowSurrogate() ? 1 : 0;
        refuseText(c, v.contains(QChar(0)), width > 0 && characters > width, [&] { return v.toString(); });
    }
    void checkText(QByteArrayView latin1)
    {
        const int c = slot();
        const int width = m_textWidths[size_t(c)];
        refuseText(c, latin1.contains('\0'), width > 0 && latin1.size() > width,
                   [&] { return QString::fromLatin1(latin1); });
    }
    ~Engine() override
    {
        if (m_db.pendingWrite() == this)
            m_db.setPendingWrite(nullptr);
    }

    void beginRow(qint64 line)
    {
        closeRow();
        if (m_finished)
            throw BulkLoadError(line, QStringLiteral("row given after the load was finished"));
        m_line = line;
        m_col = 0;
        m_open = true;
    }

    // Before a value: its column, checked.
    int slot()
    {
        if (!m_open)
            throw BulkLoadError(m_line, QStringLiteral("value given before beginRow()"));
        if (m_col >= m_width)
            throw BulkLoadError(m_line, QStringLiteral("more values than the %1 columns").arg(m_width));
        return m_col;
    }
    // After a value: the row goes out once it is complete.
    void filled()
    {
        if (++m_col < m_width)
            return;
        m_open = false;
        if (!m_batchOpen) {
            m_db.countStatement(m_statement);
            startBatch();
            m_batchOpen = true;
            m_batchRows = 0;
        } else if (m_batchRows >= BulkLoad::kBatchRows) {
            // The stream goes on; the failure switch sees a statement per batch.
            try {
                m_db.countStatement(m_statement);
            } catch (...) {
                abandonBatch();
                throw;
            }
            m_batchRows = 0;
        }
        writeRow();
        ++m_rows;
        ++m_batchRows;
    }

    void flush()
    {
        if (m_batchOpen)
            endBatch();
    }

    qint64 finish()
    {
        closeRow();
        flush();
        m_finished = true;
        return m_rows;
    }

    qint64 rows() const { return m_rows; }

    void endPending(bool abandon) override
    {
        if (abandon)
            abandonBatch();
        else
            flush();
    }

    virtual void text(QStringView v) = 0;
    virtual void latin1(QByteArrayView v) = 0;
    virtual void integer(qint64 v) = 0;
    virtual void number(const Decimal &v) = 0;
    virtual void number(const FixedDecimal &v) = 0;
    virtual void date(const QDate &v) = 0;
    virtual void timestamp(const QDateTime &v) = 0;
    virtual void null() = 0;

protected:
    template <typename Shown>
    void refuseText(int c, bool nul, bool tooLong, Shown shown)
    {
        if (!nul && !tooLong)
            return;
        m_open = false;
        discardRow();
        const QString column = m_columns[c].toUpper();
        if (nul)
            throw BulkLoadError(m_line, QStringLiteral("column %1: ").arg(column) + Database::nulText(QStringLiteral("the text")));
        QString text = shown();
        if (text.size() > 40)
            text = text.left(40) + QStringLiteral("...");
        throw BulkLoadError(m_line, QStringLiteral("column %1: \"%2\" is longer than %3 characters")
                                        .arg(column, text)
                                        .arg(m_textWidths[size_t(c)]));
    }

    void closeRow()
    {
        if (!m_open)
            return;
        m_open = false;
        if (m_col != m_width) {
            discardRow();
            throw BulkLoadError(m_line, QStringLiteral("%1 values for %2 columns").arg(m_col).arg(m_width));
        }
    }
    void endBatch()
    {
        m_batchOpen = false;
        m_batchRows = 0;
        sendBatch();
    }
    void abandonBatch()
    {
        if (!m_batchOpen)
            return;
        m_batchOpen = false;
        m_batchRows = 0;
        dropBatch();
    }

    virtual void startBatch() = 0;
    virtual void writeRow() = 0;
    virtual void sendBatch() = 0;
    virtual void dropBatch() = 0;
    virtual void discardRow() {}

    Database &m_db;
    QString m_table;
    QStringList m_columns;
    QString m_statement; // what the failure switch and errors name
    int m_width;
    std::vector<int> m_textWidths; // per column: the characters a text may hold, 0 for no limit
    int m_col = 0;
    qint64 m_line = 0;
    qint64 m_rows = 0;
    int m_batchRows = 0;
    bool m_open = false;
    bool m_batchOpen = false;
    bool m_finished = false;
};

namespace {

// ---------------------------------------------------------------- PostgreSQL

// COPY ... FROM STDIN on the session's own connection. A row's values are
// held as given until the row is complete, then written in the engine's
// binary form where every column of the load has a type that form serves
// (texts, whole numbers, exact numbers, dates, timestamps), one at least is
// not a text, and the server keeps texts in UTF-8 (the server stores typed
// rows a quarter faster so, texts alone no faster); else, and from the first
// value the binary form
// cannot carry exactly as the server would read its text (a text for a
// number or date column in another form than the plain one, a date for a
// timestamp, a number for a whole-number column with places), in text form:
// values parted by tabs, rows by line ends, \N for null, backslash escapes.
// Both forms store the same values: the server applies the column's width
// and places to a binary number as to its text.
class CopyEngine final : public BulkLoad::Engine {
public:
    CopyEngine(Database &db, const QString &table, const QStringList &columns)
        : Engine(db, table, columns), m_conn(driverHandle<PGconn *>(db, "PGconn*", "pg_conn*")),
          m_cells(size_t(columns.size()))
    {
        m_statement = QStringLiteral("COPY ") + db.table(table) + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
            + QStringLiteral(") FROM STDIN");
        m_binary = binaryServes(db, table, columns);
        m_sql = (m_binary ? m_statement + QStringLiteral(" (FORMAT binary)") : m_statement).toUtf8();
        m_buf.reserve(kSendAt + 4096);
        widenLocalSendBuffer();
    }
    ~CopyEngine() override
    {
        try {
            abandonBatch();
        } catch (...) {
        }
    }

    void text(QStringView v) override
    {
        Cell &c = cell();
        if (v.isEmpty()) {
            c.kind = Cell::Kind::Null;
        } else {
            c.kind = Cell::Kind::Text;
            c.bytes.resize(size_t(v.size()));
            if (!narrowAscii(v, c.bytes.data())) {
                const QByteArray u = v.toUtf8();
                c.bytes.assign(u.constData(), size_t(u.size()));
            }
        }
        filled();
    }
    void latin1(QByteArrayView v) override
    {
        Cell &c = cell();
        if (v.isEmpty()) {
            c.kind = Cell::Kind::Null;
        } else {
            c.kind = Cell::Kind::Text;
            if (isAscii(v)) {
                c.bytes.assign(v.data(), size_t(v.size()));
            } else {
                c.bytes.clear();
                for (char ch : v) {
                    const auto b = static_cast<unsigned char>(ch);
                    if (b < 0x80) {
                        c.bytes += ch;
                    } else {
                        c.bytes += char(0xC0 | (b >> 6));
                        c.bytes += char(0x80 | (b & 0x3F));
                    }
                }
            }
        }
        filled();
    }
    void integer(qint64 v) override
    {
        Cell &c = cell();
        c.kind = Cell::Kind::Integer;
        c.integer = v;
        filled();
    }
    void number(const Decimal &v) override
    {
        Cell &c = cell();
        c.kind = Cell::Kind::Number;
        c.bytes.resize(48);
        c.bytes.resize(size_t(writeNumber(v, c.bytes.data())));
        filled();
    }
    void number(const FixedDecimal &v) override
    {
        Cell &c = cell();
        c.kind = Cell::Kind::Number;
        c.bytes.resize(24);
        c.bytes.resize(size_t(v.write(c.bytes.data())));
        filled();
    }
    void date(const QDate &v) override
    {
        Cell &c = cell();
        c.kind = v.isValid() ? Cell::Kind::Date : Cell::Kind::Null;
        c.date = v;
        filled();
    }
    void timestamp(const QDateTime &v) override
    {
        Cell &c = cell();
        c.kind = v.isValid() ? Cell::Kind::Timestamp : Cell::Kind::Null;
        c.stamp = v;
        filled();
    }
    void null() override
    {
        cell().kind = Cell::Kind::Null;
        filled();
    }

private:
    // A value as given, held until its row is complete.
    struct Cell {
        enum class Kind : unsigned char { Null, Text, Integer, Number, Date, Timestamp } kind = Kind::Null;
        qint64 integer = 0;
        std::string bytes; // a text in UTF-8; a number's text
        QDate date;
        QDateTime stamp;
    };
    // The column types the binary form serves, by the server's type ids.
    enum class Stored : unsigned char { Text, Int2, Int4, Int8, Numeric, Date, Timestamp };

    // The rows go out in small pieces, so that the server always has some
    // to read while the next are made: a large piece kept the client waiting
    // for the socket to take all of it, and then the server waiting while
    // the client made the next.
    static constexpr size_t kSendAt = 16 * 1024;
    static constexpr int kLocalSendBuffer = 4 * 1024 * 1024;

    Cell &cell() { return m_cells[size_t(slot())]; }

    bool binaryServes(Database &db, const QString &table, const QStringList &columns)
    {
        const char *encoding = PQparameterStatus(m_conn, "server_encoding");
        const char *integerStamps = PQparameterStatus(m_conn, "integer_datetimes");
        if (!encoding || std::strcmp(encoding, "UTF8") != 0 || !integerStamps || std::strcmp(integerStamps, "on") != 0)
            return false;
        const QHash<QString, int> &types = db.storedTypeIds(db.table(table));
        m_stored.reserve(size_t(columns.size()));
        for (const auto &c : columns) {
            switch (types.value(c.toUpper())) {
            case 25:   // text
            case 1042: // character
            case 1043: m_stored.push_back(Stored::Text); break;
            case 21: m_stored.push_back(Stored::Int2); break;
            case 23: m_stored.push_back(Stored::Int4); break;
            case 20: m_stored.push_back(Stored::Int8); break;
            case 1700: m_stored.push_back(Stored::Numeric); break;
            case 1082: m_stored.push_back(Stored::Date); break;
            case 1114: m_stored.push_back(Stored::Timestamp); break;
            default: return false;
            }
        }
        // Texts alone the server reads as fast from the text form, which is
        // the shorter.
        return std::any_of(m_stored.begin(), m_stored.end(), [](Stored s) { return s != Stored::Text; });
    }

    // A local socket's send buffer is small and fixed (a network one grows
    // by itself): a wider one lets the client run ahead of the server while
    // it parses and stores the rows, in place of the two taking turns.
    void widenLocalSendBuffer()
    {
        const int fd = PQsocket(m_conn);
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0 || address.ss_family != AF_UNIX)
            return;
        int size = 0;
        socklen_t sizeLength = sizeof size;
        if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, &sizeLength) == 0 && size < kLocalSendBuffer)
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kLocalSendBuffer, sizeof kLocalSendBuffer);
    }

    // ---- binary form

    void put16(int v)
    {
        const auto u = quint16(v);
        m_buf += char(u >> 8);
        m_buf += char(u & 0xFF);
    }
    void put32(qint64 v)
    {
        const auto u = quint32(v);
        for (int shift = 24; shift >= 0; shift -= 8)
            m_buf += char((u >> shift) & 0xFF);
    }
    void put64(qint64 v)
    {
        const auto u = quint64(v);
        for (int shift = 56; shift >= 0; shift -= 8)
            m_buf += char((u >> shift) & 0xFF);
    }

    // Plain digits with an optional minus: the value, when it fits.
    static std::optional<qint64> plainWhole(const std::string &s)
    {
        size_t i = s.size() && s[0] == '-' ? 1 : 0;
        if (i == s.size() || s.size() - i > 18)
            return std::nullopt;
        qint64 v = 0;
        for (size_t k = i; k < s.size(); ++k) {
            if (s[k] < '0' || s[k] > '9')
                return std::nullopt;
            v = v * 10 + (s[k] - '0');
        }
        return i ? -v : v;
    }

    // A number as "-123.4500" (optional minus, digits, optional point and
    // digits) in the server's form: base-10000 digits about the point, its
    // places kept as the display scale. False for any other text.
    bool putNumeric(const char *p, size_t n)
    {
        size_t i = 0;
        const bool negative = n > 0 && p[0] == '-';
        if (negative)
            ++i;
        size_t wholeFrom = i;
        while (i < n && p[i] >= '0' && p[i] <= '9')
            ++i;
        const size_t wholeTo = i;
        size_t placesFrom = i, placesTo = i;
        if (i < n && p[i] == '.') {
            placesFrom = ++i;
            while (i < n && p[i] >= '0' && p[i] <= '9')
                ++i;
            placesTo = i;
            if (placesTo == placesFrom)
                return false;
        }
        if (i != n || wholeTo == wholeFrom)
            return false;
        const size_t scale = placesTo - placesFrom;
        if (scale > 1000)
            return false;
        while (wholeFrom < wholeTo && p[wholeFrom] == '0')
            ++wholeFrom;
        const size_t wholeDigits = wholeTo - wholeFrom;
        const size_t wholeGroups = (wholeDigits + 3) / 4;
        const size_t groups = wholeGroups + (scale + 3) / 4;
        quint16 digit[300];
        if (groups > std::size(digit))
            return false;
        size_t at = wholeFrom;
        for (size_t g = 0; g < wholeGroups; ++g) {
            const size_t take = g == 0 ? wholeDigits - 4 * (wholeGroups - 1) : 4;
            int v = 0;
            for (size_t k = 0; k < take; ++k)
                v = v * 10 + (p[at++] - '0');
            digit[g] = quint16(v);
        }
        at = placesFrom;
        for (size_t g = wholeGroups; g < groups; ++g) {
            int v = 0;
            for (int k = 0; k < 4; ++k)
                v = v * 10 + (at < placesTo ? p[at++] - '0' : 0);
            digit[g] = quint16(v);
        }
        int weight = int(wholeGroups) - 1;
        size_t first = 0, last = groups;
        while (first < last && digit[first] == 0) {
            ++first;
            --weight;
        }
        while (last > first && digit[last - 1] == 0)
            --last;
        const size_t count = last - first;
        put32(qint64(8 + 2 * count));
        put16(int(count));
        put16(count ? weight : 0);
        put16(count && negative ? 0x4000 : 0);
        put16(int(scale));
        for (size_t g = first; g < last; ++g)
            put16(digit[g]);
        return true;
    }

    bool putWhole(Stored to, qint64 v)
    {
        switch (to) {
        case Stored::Int2:
            if (v < -32768 || v > 32767)
                return false;
            put32(2);
            put16(int(v));
            return true;
        case Stored::Int4:
            if (v < INT32_MIN || v > INT32_MAX)
                return false;
            put32(4);
            put32(v);
            return true;
        default:
            put32(8);
            put64(v);
            return true;
        }
    }
    void putBytes(const char *p, size_t n)
    {
        put32(qint64(n));
        m_buf.append(p, n);
    }
    // Days from 2000-01-01, the server's origin.
    static qint64 serverDays(const QDate &d) { return d.toJulianDay() - 2451545; }

    // One value in binary form for its column; false when the form cannot
    // carry it exactly as the server would read its text.
    bool putBinary(const Cell &c, Stored to)
    {
        switch (c.kind) {
        case Cell::Kind::Null: put32(-1); return true;
        case Cell::Kind::Text:
            switch (to) {
            case Stored::Text: putBytes(c.bytes.data(), c.bytes.size()); return true;
            case Stored::Numeric: return putNumeric(c.bytes.data(), c.bytes.size());
            case Stored::Date: {
                const QDate d = plainDate(c.bytes);
                if (!d.isValid())
                    return false;
                put32(4);
                put32(serverDays(d));
                return true;
            }
            case Stored::Timestamp: return false;
            default: {
                const auto v = plainWhole(c.bytes);
                return v && putWhole(to, *v);
            }
            }
        case Cell::Kind::Integer:
            switch (to) {
            case Stored::Text: {
                char text[24];
                putBytes(text, size_t(FixedDecimal{c.integer, 0}.write(text)));
                return true;
            }
            case Stored::Numeric: {
                char text[24];
                return putNumeric(text, size_t(FixedDecimal{c.integer, 0}.write(text)));
            }
            case Stored::Date:
            case Stored::Timestamp: return false;
            default: return putWhole(to, c.integer);
            }
        case Cell::Kind::Number:
            switch (to) {
            case Stored::Text: putBytes(c.bytes.data(), c.bytes.size()); return true;
            case Stored::Numeric: return putNumeric(c.bytes.data(), c.bytes.size());
            case Stored::Date:
            case Stored::Timestamp: return false;
            default: {
                const auto v = plainWhole(c.bytes);
                return v && putWhole(to, *v);
            }
            }
        case Cell::Kind::Date: {
            char text[10];
            if (to == Stored::Text && writeIsoDate(c.date, text)) {
                putBytes(text, 10);
                return true;
            }
            if (to != Stored::Date || !writeIsoDate(c.date, text))
                return false;
            put32(4);
            put32(serverDays(c.date));
            return true;
        }
        case Cell::Kind::Timestamp: {
            if (to == Stored::Text) {
                const QByteArray t = timestampText(c.stamp);
                putBytes(t.constData(), size_t(t.size()));
                return true;
            }
            char text[10];
            if (to != Stored::Timestamp || !writeIsoDate(c.stamp.date(), text))
                return false;
            put32(8);
            put64(serverDays(c.stamp.date()) * 86400000000LL + qint64(c.stamp.time().msecsSinceStartOfDay()) * 1000);
            return true;
        }
        }
        return false;
    }
    // "yyyy-mm-dd" exactly; an invalid date otherwise.
    static QDate plainDate(const std::string &s)
    {
        if (s.size() != 10 || s[4] != '-' || s[7] != '-')
            return {};
        int v[3] = {0, 0, 0};
        const int from[3] = {0, 5, 8}, len[3] = {4, 2, 2};
        for (int f = 0; f < 3; ++f)
            for (int k = 0; k < len[f]; ++k) {
                const char ch = s[size_t(from[f] + k)];
                if (ch < '0' || ch > '9')
                    return {};
                v[f] = v[f] * 10 + (ch - '0');
            }
        return v[0] >= 1 ? QDate(v[0], v[1], v[2]) : QDate();
    }
    bool putBinaryRow()
    {
        put16(m_width);
        for (int i = 0; i < m_width; ++i)
            if (!putBinary(m_cells[size_t(i)], m_stored[size_t(i)]))
                return false;
        return true;
    }

    // ---- text form

    static bool needsEscape(const char *p, size_t n)
    {
        bool escape = false;
        for (size_t i = 0; i < n; ++i)
            escape |= p[i] == '\\' || p[i] == '\t' || p[i] == '\n' || p[i] == '\r';
        return escape;
    }
    void putEscaped(const std::string &s)
    {
        if (!needsEscape(s.data(), s.size())) {
            m_buf += s;
            return;
        }
        for (char c : s) {
            switch (c) {
            case '\\': m_buf += "\\\\"; break;
            case '\t': m_buf += "\\t"; break;
            case '\n': m_buf += "\\n"; break;
            case '\r': m_buf += "\\r"; break;
            default: m_buf += c;
            }
        }
    }
    void putText(const Cell &c)
    {
        switch (c.kind) {
        case Cell::Kind::Null: m_buf += "\\N"; break;
        case Cell::Kind::Text: putEscaped(c.bytes); break;
        case Cell::Kind::Number: m_buf += c.bytes; break;
        case Cell::Kind::Integer: {
            char buf[24];
            m_buf.append(buf, size_t(FixedDecimal{c.integer, 0}.write(buf)));
            break;
        }
        case Cell::Kind::Date: {
            char text[10];
            if (const int n = writeIsoDate(c.date, text))
                m_buf.append(text, size_t(n));
            else
                m_buf += isoDateText(c.date).toStdString();
            break;
        }
        case Cell::Kind::Timestamp: m_buf += timestampText(c.stamp).toStdString(); break;
        }
    }
    void putTextRow()
    {
        for (int i = 0; i < m_width; ++i) {
            if (i > 0)
                m_buf += '\t';
            putText(m_cells[size_t(i)]);
        }
        m_buf += '\n';
    }

    DbError serverError(const PGresult *r, const QString &fallback) const
    {
        const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        QString text = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn)).trimmed();
        if (text.isEmpty())
            text = fallback;
        const QSqlError e(QString(), text, QSqlError::StatementError, QString::fromLatin1(state ? state : ""));
        return DbError::fromSql(e, m_statement);
    }

    void startBatch() override
    {
        // Another load's COPY still open on the connection ends first.
        if (Database::PendingWrite *other = m_db.pendingWrite()) {
            m_db.setPendingWrite(nullptr);
            other->endPending(false);
        }
        // The rest of a query the driver is still reading is dropped (by
        // PQexec), as when the driver itself runs another statement.
        PGresult *r = PQexec(m_conn, m_sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        if (!ok) {
            const DbError e = serverError(r, QStringLiteral("COPY did not start"));
            PQclear(r);
            // Whatever came back after the refusal.
            while (PGresult *more = PQgetResult(m_conn))
                PQclear(more);
            throw e;
        }
        PQclear(r);
        m_lines.clear();
        m_copied = 0;
        m_buf.clear();
        if (m_binary) {
            static const char signature[] = "PGCOPY\n\377\r\n";
            m_buf.append(signature, 11);
            put32(0); // flags
            put32(0); // header extension
        }
        m_rowStart = m_buf.size();
        m_db.setPendingWrite(this);
    }

    void writeRow() override
    {
        if (m_binary && !putBinaryRow()) {
            // From this row on the load goes in text form: the rows before
            // it end their COPY, and a text one starts.
            m_buf.resize(m_rowStart);
            sendBatch();
            m_binary = false;
            m_sql = m_statement.toUtf8();
            startBatch();
        }
        if (!m_binary)
            putTextRow();
        m_rowStart = m_buf.size();
        // Source lines by row, as runs of consecutive lines.
        ++m_copied;
        if (m_lines.empty() || m_line != m_lines.back().line + (m_copied - m_lines.back().row))
            m_lines.push_back({m_copied, m_line});
        if (m_buf.size() >= kSendAt)
            send(m_buf.size());
    }

    // Sends the first n bytes of the buffer.
    void send(size_t n)
    {
        if (n == 0)
            return;
        if (PQputCopyData(m_conn, m_buf.data(), int(n)) != 1) {
            const QString why = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            dropBatch();
            throw DbError(DbError::Kind::ConnectionLost, why, QString(), m_statement);
        }
        m_buf.erase(0, n);
        m_rowStart -= n;
    }

    void sendBatch() override
    {
        if (m_db.pendingWrite() == this)
            m_db.setPendingWrite(nullptr);
        if (m_binary) {
            put16(-1); // the trailer
            m_rowStart = m_buf.size();
        }
        send(m_rowStart);
        if (PQputCopyEnd(m_conn, nullptr) != 1) {
            const QString why = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            throw DbError(DbError::Kind::ConnectionLost, why, QString(), m_statement);
        }
        std::optional<DbError> failure;
        qint64 line = m_lines.empty() ? m_line : m_lines.front().line;
        QString reason;
        while (PGresult *r = PQgetResult(m_conn)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK && !failure) {
                failure = serverError(r, QStringLiteral("COPY failed"));
                reason = rejectReason(r, line);
            }
            PQclear(r);
        }
        if (!failure)
            return;
        if (failure->kind() == DbError::Kind::ConnectionLost)
            throw *failure;
        throw BulkLoadError(line, reason);
    }

    // "COPY t, line 3, column mktlot: "abc"" names the row (within the
    // batch) and the column; the line becomes the row's source line.
    QString rejectReason(const PGresult *r, qint64 &line) const
    {
        QString message = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)).trimmed();
        if (message.isEmpty())
            message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        const QString context = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_CONTEXT));
        const qsizetype at = context.indexOf(QLatin1String(", line "));
        if (at >= 0) {
            qsizetype i = at + 7, j = i;
            while (j < context.size() && context[j].isDigit())
                ++j;
            const qint64 row = context.mid(i, j - i).toLongLong();
            if (row >= 1 && row <= m_copied) {
                auto run = std::upper_bound(m_lines.begin(), m_lines.end(), row,
                                            [](qint64 r, const Run &x) { return r < x.row; });
                --run;
                line = run->line + (row - run->row);
            }
            const qsizetype col = context.indexOf(QLatin1String(", column "), j);
            if (col >= 0) {
                qsizetype k = col + 9, e = k;
                while (e < context.size() && (context[e].isLetterOrNumber() || context[e] == QLatin1Char('_')))
                    ++e;
                return QStringLiteral("column %1: %2").arg(context.mid(k, e - k).toUpper(), message);
            }
        }
        return message;
    }

    void dropBatch() override
    {
        if (m_db.pendingWrite() == this)
            m_db.setPendingWrite(nullptr);
        m_buf.clear();
        m_rowStart = 0;
        if (PQputCopyEnd(m_conn, "bulk load abandoned") == 1)
            while (PGresult *r = PQgetResult(m_conn))
                PQclear(r);
    }

    PGconn *m_conn;
    QByteArray m_sql;
    bool m_binary = false;
    std::vector<Stored> m_stored; // binary: each column's stored type
    std::vector<Cell> m_cells;    // the values of the row being given
    std::string m_buf;
    size_t m_rowStart = 0; // the bytes of whole rows (and the header) in m_buf
    struct Run {
        qint64 row;  // the first row of the run, from 1
        qint64 line; // its source line; the next rows have the next lines
    };
    std::vector<Run> m_lines; // source lines of the rows of the open COPY
    qint64 m_copied = 0;
};

// ---------------------------------------------------------------- SQLite

// One statement prepared once; values bound straight through the C API and
// each row stepped as soon as it is complete. Staged, the rows are stepped
// into a session table of untyped columns (values kept as bound, so the
// target's column types convert them exactly as a direct insert would) and
// copied to the target in one statement when the load is flushed or another
// statement runs. Grouped, the values of a few rows are held and the rows
// inserted together by one statement of that many rows (what each statement
// costs besides its rows, such as an AUTOINCREMENT counter's update, is paid
// once a group); the rows held are inserted when the load is flushed or
// another statement runs, and a group refused is inserted again row by row,
// so that the first row refused names its source line.
class SqliteEngine final : public BulkLoad::Engine {
public:
    SqliteEngine(Database &db, const QString &table, const QStringList &columns, bool staged, bool grouped)
        : Engine(db, table, columns), m_handle(sqliteHandle(db)), m_scratch(size_t(columns.size())),
          m_staged(staged)
    {
        QString marks;
        for (int i = 0; i < columns.size(); ++i)
            marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
        m_statement = db.sql(QStringLiteral("INSERT INTO {%1} (%2) VALUES (%3)")
                                 .arg(table, columns.join(QStringLiteral(", ")), marks));
        if (!m_staged) {
            m_stmt = prepareOrThrow(m_statement);
            if (grouped && columns.size() <= kGroupValues / 2) {
                m_group = kGroupValues / int(columns.size());
                if (m_group > kGroupRows)
                    m_group = kGroupRows;
                QStringList rows;
                for (int r = 0; r < m_group; ++r)
                    rows << QStringLiteral("(%1)").arg(marks);
                m_multi = prepareOrThrow(db.sql(QStringLiteral("INSERT INTO {%1} (%2) VALUES %3")
                                                    .arg(table, columns.join(QStringLiteral(", ")), rows.join(QStringLiteral(", ")))));
                m_scratch.resize(size_t(m_group) * size_t(columns.size()));
                m_cells.resize(m_scratch.size());
                m_lines.resize(size_t(m_group));
            }
            return;
        }
        const QString stage = QStringLiteral("temp.KOVRA_STAGE_%1_%2")
                                  .arg(table.toUpper())
                                  .arg(qHash(columns.join(QLatin1Char(',')).toUpper()), 0, 16);
        QStringList plain, defs;
        for (int i = 0; i < columns.size(); ++i)
            plain << QStringLiteral("C%1").arg(i);
        defs = plain;
        defs << QStringLiteral("SOURCE_LINE");
        run(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2)").arg(stage, defs.join(QStringLiteral(", "))));
        run(QStringLiteral("DELETE FROM %1").arg(stage));
        m_stmt = prepareOrThrow(QStringLiteral("INSERT INTO %1 VALUES (%2, ?)").arg(stage, marks));
        m_copy = prepareOrThrow(db.sql(QStringLiteral("INSERT INTO {%1} (%2) SELECT %3 FROM %4 ORDER BY rowid")
                                           .arg(table, columns.join(QStringLiteral(", ")), plain.join(QStringLiteral(", ")), stage)));
        m_replay = prepareOrThrow(QStringLiteral("SELECT %1, SOURCE_LINE FROM %2 ORDER BY rowid").arg(plain.join(QStringLiteral(", ")), stage));
        m_direct = prepareOrThrow(m_statement);
        m_clear = prepareOrThrow(QStringLiteral("DELETE FROM %1").arg(stage));
    }
    ~SqliteEngine() override
    {
        if (m_staged || m_group) {
            try {
                abandonBatch();
            } catch (...) {
            }
        }
        for (sqlite3_stmt *st : {m_stmt, m_copy, m_replay, m_direct, m_clear, m_multi})
            sqlite3_finalize(st);
    }

    void text(QStringView v) override
    {
        const int c = slot();
        if (v.isEmpty()) {
            bindNull(c);
        } else {
            std::string &s = scratch(c);
            s.resize(size_t(v.size()));
            if (!narrowAscii(v, s.data()))
                s = v.toUtf8().toStdString();
            bindScratch(c);
        }
        filled();
    }
    void latin1(QByteArrayView v) override
    {
        const int c = slot();
        if (v.isEmpty()) {
            bindNull(c);
        } else {
            std::string &s = scratch(c);
            if (isAscii(v)) {
                s.assign(v.data(), size_t(v.size()));
            } else {
                s.clear();
                for (char ch : v) {
                    const auto b = static_cast<unsigned char>(ch);
                    if (b < 0x80) {
                        s += ch;
                    } else {
                        s += char(0xC0 | (b >> 6));
                        s += char(0x80 | (b & 0x3F));
                    }
                }
            }
            bindScratch(c);
        }
        filled();
    }
    void integer(qint64 v) override
    {
        bindInteger(slot(), v);
        filled();
    }
    // Numbers go as their exact text, as every other statement binds them;
    // the column's affinity makes them numbers.
    void number(const Decimal &v) override
    {
        const int c = slot();
        std::string &s = scratch(c);
        s.resize(48);
        s.resize(size_t(writeNumber(v, s.data())));
        bindScratch(c);
        filled();
    }
    void number(const FixedDecimal &v) override
    {
        const int c = slot();
        if (v.scale == 0) {
            bindInteger(c, v.units);
        } else {
            std::string &s = scratch(c);
            s.resize(24);
            s.resize(size_t(v.write(s.data())));
            bindScratch(c);
        }
        filled();
    }
    void date(const QDate &v) override
    {
        const int c = slot();
        if (!v.isValid()) {
            bindNull(c);
        } else {
            std::string &s = scratch(c);
            s.resize(10);
            if (writeIsoDate(v, s.data()) == 0)
                s = v.toString(Qt::ISODate).toStdString();
            bindScratch(c);
        }
        filled();
    }
    void timestamp(const QDateTime &v) override
    {
        const int c = slot();
        if (!v.isValid()) {
            bindNull(c);
        } else {
            scratch(c) = timestampText(v).toStdString();
            bindScratch(c);
        }
        filled();
    }
    void null() override
    {
        bindNull(slot());
        filled();
    }

private:
    // A group's statement holds at most this many values, of at most this many rows.
    static constexpr int kGroupValues = 1024;
    static constexpr int kGroupRows = 16;
    // A held value: the row's text stays in its scratch string.
    struct Cell {
        enum class Kind : unsigned char { Null, Integer, Text } kind = Kind::Null;
        qint64 integer = 0;
    };
    // The place of column c of the row being given: of the statement, or of
    // the rows held.
    size_t place(int c) const { return size_t(m_held) * size_t(m_width) + size_t(c); }
    std::string &scratch(int c) { return m_scratch[place(c)]; }
    void bindScratch(int c)
    {
        if (m_group) {
            m_cells[place(c)].kind = Cell::Kind::Text;
            return;
        }
        const std::string &s = m_scratch[size_t(c)];
        sqlite3_bind_text(m_stmt, c + 1, s.data(), int(s.size()), SQLITE_STATIC);
    }
    void bindNull(int c)
    {
        if (m_group)
            m_cells[place(c)].kind = Cell::Kind::Null;
        else
            sqlite3_bind_null(m_stmt, c + 1);
    }
    void bindInteger(int c, qint64 v)
    {
        if (m_group)
            m_cells[place(c)] = {Cell::Kind::Integer, v};
        else
            sqlite3_bind_int64(m_stmt, c + 1, v);
    }
    // Binds held row r as the row of st whose first value is parameter `first`.
    void bindHeld(sqlite3_stmt *st, int r, int first)
    {
        const size_t base = size_t(r) * size_t(m_width);
        for (int c = 0; c < m_width; ++c) {
            const Cell &cell = m_cells[base + size_t(c)];
            switch (cell.kind) {
            case Cell::Kind::Null: sqlite3_bind_null(st, first + c); break;
            case Cell::Kind::Integer: sqlite3_bind_int64(st, first + c, cell.integer); break;
            case Cell::Kind::Text: {
                const std::string &s = m_scratch[base + size_t(c)];
                sqlite3_bind_text(st, first + c, s.data(), int(s.size()), SQLITE_STATIC);
                break;
            }
            }
        }
    }
    // The rows held go to the table: a whole group in one statement, the
    // rest (or a group refused) one by one.
    void writeHeld()
    {
        const int held = m_held;
        m_held = 0;
        // A row half given when another statement runs keeps its values, as
        // the first row of the next group.
        const auto keepHalfRow = [&] {
            if (!m_open || held == 0)
                return;
            const size_t from = size_t(held) * size_t(m_width);
            for (int c = 0; c < m_col; ++c) {
                m_cells[size_t(c)] = m_cells[from + size_t(c)];
                std::swap(m_scratch[size_t(c)], m_scratch[from + size_t(c)]);
            }
        };
        if (held == m_group) {
            for (int r = 0; r < held; ++r)
                bindHeld(m_multi, r, r * m_width + 1);
            const int rc = sqlite3_step(m_multi);
            sqlite3_reset(m_multi);
            if (rc == SQLITE_DONE) {
                keepHalfRow();
                return;
            }
        }
        for (int r = 0; r < held; ++r) {
            bindHeld(m_stmt, r, 1);
            insertBound(m_lines[size_t(r)]);
        }
        keepHalfRow();
    }
    // The one-row statement stepped with the values bound; a row refused
    // names its source line.
    void insertBound(qint64 line)
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_DONE) {
            sqlite3_reset(m_stmt);
            return;
        }
        const QString why = QString::fromUtf8(sqlite3_errmsg(m_handle));
        sqlite3_reset(m_stmt);
        throw BulkLoadError(line, why);
    }

    sqlite3_stmt *prepareOrThrow(const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v3(m_handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            const DbError e = sqliteError(m_handle, m_statement);
            sqlite3_finalize(st);
            throw e;
        }
        return st;
    }
    // A statement of the load's own, run through the engine's interface.
    void run(const QString &sql)
    {
        sqlite3_stmt *st = prepareOrThrow(sql);
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) {
            const DbError e = sqliteError(m_handle, m_statement);
            sqlite3_finalize(st);
            throw e;
        }
        sqlite3_finalize(st);
    }
    void step(sqlite3_stmt *st)
    {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
            sqlite3_reset(st);
            return;
        }
        const DbError e = sqliteError(m_handle, m_statement);
        sqlite3_reset(st);
        throw e;
    }

    void startBatch() override
    {
        if (!m_staged && !m_group)
            return;
        // Another load's rows still pending on the connection are written first.
        if (Database::PendingWrite *other = m_db.pendingWrite()) {
            m_db.setPendingWrite(nullptr);
            other->endPending(false);
        }
        m_db.setPendingWrite(this);
    }
    void writeRow() override
    {
        if (m_group) {
            m_lines[size_t(m_held)] = m_line;
            if (++m_held == m_group)
                writeHeld();
            return;
        }
        if (m_staged)
            sqlite3_bind_int64(m_stmt, m_width + 1, m_line);
        insertBound(m_line);
    }
    void sendBatch() override
    {
        if (m_group) {
            if (m_db.pendingWrite() == this)
                m_db.setPendingWrite(nullptr);
            writeHeld();
            return;
        }
        if (!m_staged)
            return;
        if (m_db.pendingWrite() == this)
            m_db.setPendingWrite(nullptr);
        const int rc = sqlite3_step(m_copy);
        sqlite3_reset(m_copy);
        if (rc != SQLITE_DONE)
            replay(); // the statement took nothing back: the rows again one by one, for the line refused
        step(m_clear);
    }
    // The staged rows inserted one by one, as a direct load would: the first
    // one refused names its source line.
    void replay()
    {
        struct Reset {
            sqlite3_stmt *st;
            ~Reset() { sqlite3_reset(st); }
        } resetReplay{m_replay};
        while (sqlite3_step(m_replay) == SQLITE_ROW) {
            for (int i = 0; i < m_width; ++i)
                sqlite3_bind_value(m_direct, i + 1, sqlite3_column_value(m_replay, i));
            const qint64 line = sqlite3_column_int64(m_replay, m_width);
            const int rc = sqlite3_step(m_direct);
            if (rc == SQLITE_DONE) {
                sqlite3_reset(m_direct);
                continue;
            }
            const QString why = QString::fromUtf8(sqlite3_errmsg(m_handle));
            sqlite3_reset(m_direct);
            sqlite3_reset(m_replay);
            step(m_clear);
            throw BulkLoadError(line, why);
        }
    }
    void dropBatch() override
    {
        if (m_group) {
            if (m_db.pendingWrite() == this)
                m_db.setPendingWrite(nullptr);
            m_held = 0;
            return;
        }
        if (!m_staged)
            return;
        if (m_db.pendingWrite() == this)
            m_db.setPendingWrite(nullptr);
        step(m_clear);
    }

    sqlite3 *m_handle;
    sqlite3_stmt *m_stmt = nullptr;
    std::vector<std::string> m_scratch; // each column's bound text, kept until its row is stepped
    bool m_staged;
    sqlite3_stmt *m_copy = nullptr, *m_replay = nullptr, *m_direct = nullptr, *m_clear = nullptr;
    int m_group = 0;                 // grouped: the rows of a group's statement
    sqlite3_stmt *m_multi = nullptr; // the group's statement
    std::vector<Cell> m_cells;       // the values of the rows held (their texts in m_scratch)
    std::vector<qint64> m_lines;     // the source lines of the rows held
    int m_held = 0;
};

} // namespace

BulkLoad::BulkLoad(Database &db, const QString &table, const QStringList &columns, Mode mode)
{
    if (db.transactionDepth() == 0) {
        db.begin();
        m_ownTransaction = &db;
    }
    try {
        if (db.engine() == kovra::db::Engine::Postgres)
            m_engine = std::make_unique<CopyEngine>(db, table, columns);
        else
            m_engine = std::make_unique<SqliteEngine>(db, table, columns, mode == Mode::Staged, mode == Mode::Grouped);
    } catch (...) {
        if (m_ownTransaction)
            m_ownTransaction->rollback();
        throw;
    }
}

BulkLoad::~BulkLoad()
{
    m_engine.reset();
    if (m_ownTransaction) {
        try {
            m_ownTransaction->rollback();
        } catch (...) {
        }
    }
}

void BulkLoad::beginRow(qint64 sourceLine) { m_engine->beginRow(sourceLine); }
void BulkLoad::text(QStringView value)
{
    m_engine->checkText(value);
    m_engine->text(value);
}

void BulkLoad::text(QByteArrayView latin1)
{
    m_engine->checkText(latin1);
    m_engine->latin1(latin1);
}
void BulkLoad::integer(qint64 value) { m_engine->integer(value); }
void BulkLoad::number(const Decimal &value) { m_engine->number(value); }
void BulkLoad::number(const FixedDecimal &value) { m_engine->number(value); }
void BulkLoad::date(const QDate &value) { m_engine->date(value); }
void BulkLoad::timestamp(const QDateTime &value) { m_engine->timestamp(value); }
void BulkLoad::null() { m_engine->null(); }

void BulkLoad::numberOrNull(const std::optional<Decimal> &value)
{
    if (value)
        number(*value);
    else
        null();
}

void BulkLoad::dateOrNull(const std::optional<QDate> &value)
{
    if (value)
        date(*value);
    else
        null();
}

void BulkLoad::flush() { m_engine->flush(); }

qint64 BulkLoad::finish()
{
    const qint64 n = m_engine->finish();
    m_engine->database().noteLoaded(m_engine->table(), n);
    if (Database *db = m_ownTransaction) {
        m_ownTransaction = nullptr;
        db->commit();
    }
    return n;
}

qint64 BulkLoad::rows() const { return m_engine->rows(); }

} // namespace kovra::db
