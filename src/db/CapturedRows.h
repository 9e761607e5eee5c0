// Rows taken from a RowReader, to be read after the reader has moved on (on
// another thread while this one reads the next rows). Each value is kept as
// the reader hands it over: a text's bytes, a number as the engine's double,
// its fixed-point units or its text; a captured row answers as the reader
// would have.
#pragma once

#include "core/Decimal.h"
#include "core/LineReader.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kovra::db {

class RowReader;

// A double as the decimal it stands for (Decimal::fromDouble): as units /
// 10^places, as RowReader::fixedPoint gives it for an engine's double (false
// where it has no such form), and as its plain text (never exponent form)
// into `out`, which has room for Decimal::kFixedTextRoom characters.
bool fixedPointOfDouble(double d, qint64 &units, int &places);
int doubleText(double d, char *out);
// The sign of a number's text (as RowReader::number gives it): -1, 0 or 1.
int signOfNumberText(QByteArrayView text);

// A number exactly as the engine holds it, read from a row (a RowReader's or
// a captured one): through fixedPoint() where it can and number()'s text
// otherwise (read from its bytes where it has at most 18 digits, exponent
// form too); nothing for null.
template <typename Row>
std::optional<Decimal> decimalOf(const Row &r, int i)
{
    if (r.isNull(i))
        return std::nullopt;
    qint64 units = 0;
    int places = 0;
    if (r.fixedPoint(i, units, places))
        return FixedDecimal{units, places}.toDecimal();
    const QByteArrayView text = r.number(i);
    if (const auto f = fixedOfText(text))
        return f->toDecimal();
    return Decimal::fromString(QString::fromLatin1(text));
}

class CapturedRows {
public:
    // How a column is taken: as its text, or as a number.
    enum class As : char { Text, Number };

    explicit CapturedRows(std::vector<As> columns);

    void clear();
    // The reader's current row, added.
    void take(const RowReader &r);
    qsizetype rowCount() const { return m_rows; }

    // One captured row, read as the RowReader would read it; a number column
    // answers the number reads, a text column isNull() and text().
    class Row {
    public:
        bool isNull(int i) const;
        QByteArrayView text(int i) const;
        qint64 integer(int i) const;
        // Valid until the next call on this row.
        QByteArrayView number(int i) const;
        bool fixedPoint(int i, qint64 &units, int &places) const;
        std::optional<Decimal> decimal(int i) const { return decimalOf(*this, i); }
        int sign(int i) const;

    private:
        friend class CapturedRows;
        Row(const CapturedRows &rows, qsizetype n) : m_rows(&rows), m_n(n) {}
        const CapturedRows *m_rows;
        qsizetype m_n;
        mutable char m_scratch[Decimal::kFixedTextRoom];
    };
    Row row(qsizetype n) const { return Row(*this, n); }

private:
    enum class Kind : char { Null, Text, Double, Fixed };
    struct Cell {
        Kind kind = Kind::Null;
        qint32 places = 0;
        union {
            double d;
            qint64 units;
            struct {
                quint32 offset, size;
            } text;
        };
    };
    const Cell &cell(qsizetype row, int i) const { return m_cells[size_t(row) * m_as.size() + size_t(i)]; }
    void keepText(Cell &c, QByteArrayView bytes);

    std::vector<As> m_as;
    std::vector<Cell> m_cells;
    std::vector<char> m_bytes;
    qsizetype m_rows = 0;
};

// Every row of `reader` read on this thread and taken in batches, each batch
// handed to `work` on a second thread while the next is read. What `work`
// throws is thrown here once the batch being read is read; what the read
// throws, once `work` is done with the batch it has. On a machine of one core
// the work runs here, batch by batch.
void readBeside(RowReader &reader, const std::vector<CapturedRows::As> &columns,
                const std::function<void(const CapturedRows &)> &work);

} // namespace kovra::db
