// Internal to the bulk load: what its two engines share. The row protocol
// (a value per column, in order, a text checked against its column before
// it is taken, a row that is not whole refused with its source line), the
// batches the failure switch counts as statements, and the texts of dates,
// timestamps and numbers, which both engines write alike.
#pragma once

#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/FileWholeNumber.h"
#include "db/SqliteNumbers.h"
#include "db/TableDecl.h"

#include "core/WholeNumber.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kovra::db {

namespace bulkload_detail {

// "yyyy-mm-dd" into out (10 bytes) for the years 1..9999; 0 otherwise.
inline int writeIsoDate(const QDate &d, char *out)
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

// The text a timestamp is bound as (the driver's own form for QDateTime). A
// load stamps its rows with one moment: the last text is kept for the next.
QByteArray timestampText(const QDateTime &t);

// A number's text, as Decimal::toString gives it, into out (48 bytes) without
// a QString between: the short form for up to 18 digits, else the long one.
inline int writeNumber(const Decimal &v, char *out)
{
    if (const auto fixed = FixedDecimal::fromDecimal(v))
        return fixed->write(out);
    const QByteArray t = v.toString().toLatin1();
    std::memcpy(out, t.constData(), size_t(t.size()));
    return int(t.size());
}

// The text's characters into out (as many bytes as characters) while they are
// ASCII; false at the first that is not (out then holds part of the text).
inline bool narrowAscii(QStringView v, char *out)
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

inline bool isAscii(QByteArrayView v)
{
    for (char c : v)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// A text as UTF-8 into out: its characters straight while they are ASCII.
inline void textAsUtf8(QStringView v, std::string &out)
{
    out.resize(size_t(v.size()));
    if (!narrowAscii(v, out.data())) {
        const QByteArray u = v.toUtf8();
        out.assign(u.constData(), size_t(u.size()));
    }
}

// Latin-1 bytes as UTF-8 into out.
inline void latin1AsUtf8(QByteArrayView v, std::string &out)
{
    if (isAscii(v)) {
        out.assign(v.data(), size_t(v.size()));
        return;
    }
    out.clear();
    for (char ch : v) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
        } else {
            out += char(0xC0 | (b >> 6));
            out += char(0x80 | (b & 0x3F));
        }
    }
}

inline quint64 magnitude(qint64 v) { return v < 0 ? quint64(0) - quint64(v) : quint64(v); }

// A number column's declared digits, as the checks of a value use them.
struct NumberLimit {
    int whole = -1; // digits before the point; -1: not a declared number column
    int places = 0;
    bool digits = false; // a long whole number: an integer or its digits on the company file
    __int128 placesUnit = 0; // 10^-places in units of 10^-18 (0: more places than a double's)
    __int128 heldBelow = 0;  // |units| below which a value of the places is held by a double
    // Whether the company file keeps the column's values as doubles.
    bool doubles() const { return whole >= 0 && !digits; }
    // |units of 10^-18| at or past which a Decimal does not fit, once
    // rounded half away to `places`; 0: every Decimal fits.
    __int128 decimalBound = 0;

    static NumberLimit of(const std::optional<NumberDigits> &d)
    {
        NumberLimit n;
        if (!d || d->whole < 0 || d->places < 0)
            return n;
        n.whole = d->whole;
        n.places = d->places;
        n.digits = d->keptAsDigits();
        // Below 10^(15 - places) a number of the column's places has fifteen digits at most.
        if (n.places >= 0 && n.places <= Decimal::kDoublePlaces) {
            n.placesUnit = 1;
            for (int i = n.places; i < Decimal::kPlaces; ++i)
                n.placesUnit *= 10;
            n.heldBelow = n.placesUnit;
            for (int i = 0; i < Decimal::kDoubleDigits - n.places; ++i)
                n.heldBelow *= 10;
        }
        // A Decimal holds about 1.7e20: a column of 21 whole digits holds any.
        if (n.whole + Decimal::kPlaces <= 38) {
            __int128 bound = 1;
            for (int i = 0; i < n.whole + Decimal::kPlaces; ++i)
                bound *= 10;
            if (n.places < Decimal::kPlaces) {
                __int128 half = 5;
                for (int i = n.places + 1; i < Decimal::kPlaces; ++i)
                    half *= 10;
                bound -= half;
            }
            n.decimalBound = bound;
        }
        return n;
    }

    // Whether |value| = units * 10^-scale, rounded half away to the
    // column's places, stays below 10^whole.
    bool holdsUnits(quint64 units, int scale) const
    {
        static constexpr quint64 pow10[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
                                            100000000ull, 1000000000ull, 10000000000ull, 100000000000ull,
                                            1000000000000ull, 10000000000000ull, 100000000000000ull,
                                            1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
                                            1000000000000000000ull};
        if (scale > places) {
            const int drop = scale - places;
            if (drop > 18)
                return true; // rounds to nothing
            const quint64 p = pow10[drop];
            units = units / p + (units % p >= p / 2 ? 1 : 0);
            scale = places;
        }
        const int digits = whole + scale; // units must stay below 10^digits
        if (digits >= 19)
            return true; // every 64-bit magnitude does (below 1.9e19)
        return units < pow10[std::max(digits, 0)];
    }
};

} // namespace bulkload_detail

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
        m_numbers.reserve(size_t(m_width));
        const QHash<QString, NumberDigits> &digits = db.numberDigits(db.table(table));
        for (const auto &c : columns)
            m_numbers.push_back(bulkload_detail::NumberLimit::of(digits.value(c.toUpper(), NumberDigits{-1, -1})));
        m_keepsDoubles = db.engine() == kovra::db::Engine::Sqlite;
        // a table whose file declares a number column without digits, or none: its numbers may be kept as doubles
        m_undeclared = m_keepsDoubles
                       && (digits.isEmpty() || std::any_of(digits.cbegin(), digits.cend(), [](const NumberDigits &d) { return d.whole < 0; }));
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
    // Before a number: a number its column's declared digits cannot hold
    // once rounded to the column's places (as the server rounds and refuses
    // it) is refused here, naming its column and line, on both engines
    // alike; the row is dropped. Where the company file keeps numbers as
    // doubles, the value written is the one the server keeps, rounded to
    // the column's places, and one the double cannot hold exactly (more
    // than fifteen significant digits) is refused too: the engines keep the
    // same amounts or refuse them.
    void checkNumber(qint64 v)
    {
        const int c = slot();
        const bulkload_detail::NumberLimit &n = m_numbers[size_t(c)];
        if (n.whole >= 0 && !n.holdsUnits(bulkload_detail::magnitude(v), 0))
            refuseNumber(c, QString::number(v));
        if (m_keepsDoubles && n.doubles() && bulkload_detail::magnitude(v) > kDoubleWhole && !Decimal(v).heldByDouble())
            refuseDigits(c, QString::number(v));
    }
    FixedDecimal checkNumber(FixedDecimal v)
    {
        const int c = slot();
        const bulkload_detail::NumberLimit &n = m_numbers[size_t(c)];
        if (n.whole >= 0 && !n.holdsUnits(bulkload_detail::magnitude(v.units), v.scale)) {
            char text[32];
            refuseNumber(c, QString::fromLatin1(text, v.write(text)));
        }
        if (m_undeclared && v.scale > 0 && !v.toDecimal().heldByDouble()) {
            char text[32];
            refuseDigits(c, QString::fromLatin1(text, v.write(text))); // a column declared nowhere keeps doubles too
        }
        if (!m_keepsDoubles || !n.doubles())
            return v;
        if (v.scale > n.places) {
            const auto rounded = FixedDecimal::fromDecimal(v.toDecimal().roundHalfAway(n.places));
            v = rounded ? *rounded : v;
        }
        if (bulkload_detail::magnitude(v.units) > kDoubleWhole && !v.toDecimal().heldByDouble()) {
            char text[32];
            refuseDigits(c, QString::fromLatin1(text, v.write(text)));
        }
        return v;
    }
    Decimal checkNumber(Decimal v)
    {
        const int c = slot();
        const bulkload_detail::NumberLimit &n = m_numbers[size_t(c)];
        if (n.decimalBound > 0 && (v.units() >= n.decimalBound || v.units() <= -n.decimalBound))
            refuseNumber(c, v.toString());
        if (m_undeclared && !v.scaled(0) && !v.heldByDouble())
            refuseDigits(c, v.toString()); // a column declared nowhere keeps doubles too
        if (!m_keepsDoubles || !n.doubles())
            return v;
        const __int128 m = v.units() < 0 ? -v.units() : v.units();
        if (n.placesUnit == 0 || m % n.placesUnit != 0)
            v = v.roundHalfAway(n.places);
        else if (m < n.heldBelow)
            return v; // of the column's places already, and of fifteen digits
        if (!v.heldByDouble())
            refuseDigits(c, v.toString());
        return v;
    }
    // A number's text into a number column where the company file keeps
    // doubles: the number to write in its place (rounded to the column's
    // places, checked as above); nothing where the text goes as it is.
    std::optional<FixedDecimal> numberOfText(QByteArrayView latin1)
    {
        if (m_undeclared) {
            if (const auto fixed = FixedDecimal::parse(latin1); fixed && fixed->scale > 0)
                checkNumber(*fixed); // refuses what no double keeps; the text goes as it is
            return std::nullopt;
        }
        if (!m_keepsDoubles || !m_numbers[size_t(slot())].doubles())
            return std::nullopt;
        const auto fixed = FixedDecimal::parse(latin1);
        return fixed ? std::optional<FixedDecimal>(checkNumber(*fixed)) : std::nullopt;
    }
    std::optional<FixedDecimal> numberOfText(QStringView v)
    {
        if (!m_keepsDoubles || !m_numbers[size_t(slot())].doubles())
            return std::nullopt;
        return numberOfText(QByteArrayView(v.toLatin1()));
    }
    // A number given as its text (a whole number that may be wider than 64
    // bits, into a long whole number's column): its whole digits against the
    // column's. A text that is no number is refused here, naming its column
    // and line, on both engines alike (an empty one is null).
    void checkNumberText(QByteArrayView latin1)
    {
        const int c = slot();
        const bulkload_detail::NumberLimit &n = m_numbers[size_t(c)];
        if (n.whole < 0 || latin1.isEmpty())
            return;
        if (const auto fixed = FixedDecimal::parse(latin1)) {
            checkNumber(*fixed);
            return;
        }
        const QByteArrayView t = trimmedView(latin1);
        if (!isNumberText(t))
            refuseNoNumber(c, QString::fromLatin1(t));
        qsizetype i = !t.isEmpty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
        while (i < t.size() && t[i] == '0')
            ++i;
        qsizetype whole = 0;
        while (i + whole < t.size() && t[i + whole] >= '0' && t[i + whole] <= '9')
            ++whole;
        if (whole > n.whole)
            refuseNumber(c, QString::fromLatin1(t));
    }
    void checkNumberText(QStringView v)
    {
        if (m_numbers[size_t(slot())].whole >= 0)
            checkNumberText(QByteArrayView(v.toLatin1()));
    }
    // A long whole number's column on the company file: the form the file
    // keeps a value given there in (see FileWholeNumber.h), a whole number
    // rounded half away as the server keeps it, and refused, naming its
    // column and line, where the file keeps none. Nothing for an empty text
    // (null), any other column, or on the server, whose NUMERIC keeps it.
    std::optional<FileWhole> wholeOf(QByteArrayView latin1)
    {
        if (!keepsWholeAsInteger())
            return std::nullopt;
        if (latin1.isEmpty())
            return std::nullopt; // null
        return keptWhole([&] { return fileWholeForText(latin1, m_numbers[size_t(slot())].whole, column()); });
    }
    std::optional<FileWhole> wholeOf(QStringView v)
    {
        return keepsWholeAsInteger() ? wholeOf(QByteArrayView(v.toLatin1())) : std::nullopt;
    }
    std::optional<FileWhole> wholeOf(const Decimal &v)
    {
        if (!keepsWholeAsInteger())
            return std::nullopt;
        return keptWhole([&] { return fileWholeForText(v.toString().toLatin1(), m_numbers[size_t(slot())].whole, column()); });
    }
    std::optional<FileWhole> wholeOf(const FixedDecimal &v)
    {
        if (!keepsWholeAsInteger())
            return std::nullopt;
        if (v.scale > 0)
            return wholeOf(v.toDecimal());
        return wholeOf(v.units);
    }
    std::optional<FileWhole> wholeOf(qint64 v)
    {
        if (!keepsWholeAsInteger())
            return std::nullopt;
        return keptWhole([&] { return fileWholeFor(LongWhole(v), m_numbers[size_t(slot())].whole, column()); });
    }
    // A value in the form the file keeps it in.
    void whole(const FileWhole &w)
    {
        if (w.isInteger())
            integer(w.integer());
        else
            digits(w.digits());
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
    // A long whole number's digits past 64 bits, as the company file keeps them.
    virtual void digits(QByteArrayView twentyTwo) = 0;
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

    // A whole number of units past which fifteen digits may not hold a value.
    static constexpr quint64 kDoubleWhole = 999999999999999ull;

    void refuseDigits(int c, const QString &value)
    {
        m_open = false;
        discardRow();
        throw BulkLoadError(m_line, DbError::beyondFileLimit(m_columns[c].toUpper(), value));
    }

    bool keepsWholeAsInteger() { return m_keepsDoubles && m_numbers[size_t(slot())].digits; }
    QString column() { return m_columns[slot()].toUpper(); }
    template <typename Form>
    FileWhole keptWhole(Form form)
    {
        try {
            return form();
        } catch (const DbError &e) {
            m_open = false;
            discardRow();
            throw BulkLoadError(m_line, e.text());
        }
    }

    [[noreturn]] void refuseNoNumber(int c, QString value)
    {
        m_open = false;
        discardRow();
        if (value.size() > 40)
            value = value.left(40) + QStringLiteral("...");
        throw BulkLoadError(m_line, DbError::noNumber(m_columns[c].toUpper(), value));
    }

    void refuseNumber(int c, const QString &value)
    {
        m_open = false;
        discardRow();
        const bulkload_detail::NumberLimit &n = m_numbers[size_t(c)];
        throw BulkLoadError(m_line, beyondColumnText(m_columns[c].toUpper(), value, n.whole, n.places));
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
    bool m_keepsDoubles = false; // the engine keeps numbers as binary doubles
    bool m_undeclared = false;   // ... in a table declared nowhere in this process
    QString m_table;
    QStringList m_columns;
    QString m_statement; // what the failure switch and errors name
    int m_width;
    std::vector<int> m_textWidths; // per column: the characters a text may hold, 0 for no limit
    std::vector<bulkload_detail::NumberLimit> m_numbers; // per column: the declared digits of a number
    int m_col = 0;
    qint64 m_line = 0;
    qint64 m_rows = 0;
    int m_batchRows = 0;
    bool m_open = false;
    bool m_batchOpen = false;
    bool m_finished = false;
};

namespace bulkload_detail {

// The engine of each kind for the table's columns (see BulkLoad::Mode).
std::unique_ptr<BulkLoad::Engine> makeCopyEngine(Database &db, const QString &table, const QStringList &columns);
std::unique_ptr<BulkLoad::Engine> makeSqliteEngine(Database &db, const QString &table, const QStringList &columns, bool staged,
                                                   bool grouped);

} // namespace bulkload_detail

} // namespace kovra::db
