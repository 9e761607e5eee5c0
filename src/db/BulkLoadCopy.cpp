// The bulk load on PostgreSQL: COPY ... FROM STDIN on the session's own
// connection, in the server's binary form where it serves every column, else
// (and from the first value it cannot carry exactly) in text form. Both forms
// store what the server would store from the value's text; a row the server
// refuses is named by its source line and column.
#include "db/BulkLoadEngine.h"

#include <stdexcept>

#include "db/DriverHandle.h"

#include <QSqlError>

#include "db/PostgresWait.h"

#include <libpq-fe.h>

#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace kovra::db::bulkload_detail {

namespace {

// A date's text where writeIsoDate gives none (years outside 1..9999).
QByteArray isoDateText(const QDate &d)
{
    char buf[10];
    const int n = writeIsoDate(d, buf);
    return n ? QByteArray(buf, n) : d.toString(Qt::ISODate).toLatin1();
}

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
            textAsUtf8(v, c.bytes);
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
            latin1AsUtf8(v, c.bytes);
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
    // (the server's numeric keeps a long whole number as its digits: BulkLoad gives them as a number)
    void digits(QByteArrayView) override { throw std::logic_error("a company file's form of a long whole number, given to the server"); }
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
        PGresult *r = execAwaiting(m_db, m_conn, m_sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        if (!ok) {
            const DbError e = serverError(r, QStringLiteral("COPY did not start"));
            PQclear(r);
            // Whatever came back after the refusal.
            while (PGresult *more = PQgetResult(m_conn))
                PQclear(more);
            m_db.rethrowWaitFailure();
            throw e;
        }
        PQclear(r);
        try {
            m_db.rethrowWaitFailure();
        } catch (...) {
            // the operator stopped the run as the copy began: it is abandoned
            if (PQputCopyEnd(m_conn, "stopped") == 1)
                while (PGresult *more = PQgetResult(m_conn))
                    PQclear(more);
            throw;
        }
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
        while (PGresult *r = awaitResult(m_db, m_conn)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK && !failure) {
                failure = serverError(r, QStringLiteral("COPY failed"));
                reason = rejectReason(r, line);
            }
            PQclear(r);
        }
        m_db.rethrowWaitFailure();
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
        if (const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE); state && qstrcmp(state, "22003") == 0)
            message = DbError::numberTooLarge();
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

} // namespace

std::unique_ptr<BulkLoad::Engine> makeCopyEngine(Database &db, const QString &table, const QStringList &columns)
{
    return std::make_unique<CopyEngine>(db, table, columns);
}

} // namespace kovra::db::bulkload_detail
