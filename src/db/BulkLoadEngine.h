// Internal to the bulk load: what its two engines share. The row protocol
// (a value per column, in order, a text checked against its column before
// it is taken, a row that is not whole refused with its source line), the
// batches the failure switch counts as statements, and the texts of dates,
// timestamps and numbers, which both engines write alike.
#pragma once

#include "db/BulkLoad.h"
#include "db/Database.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstring>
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

// The text a timestamp is bound as (the driver's own form for QDateTime).
inline QByteArray timestampText(const QDateTime &t) { return t.toString(Qt::ISODateWithMs).toLatin1(); }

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

namespace bulkload_detail {

// The engine of each kind for the table's columns (see BulkLoad::Mode).
std::unique_ptr<BulkLoad::Engine> makeCopyEngine(Database &db, const QString &table, const QStringList &columns);
std::unique_ptr<BulkLoad::Engine> makeSqliteEngine(Database &db, const QString &table, const QStringList &columns, bool staged,
                                                   bool grouped);

} // namespace bulkload_detail

} // namespace kovra::db
