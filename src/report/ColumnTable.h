#pragma once

#include "core/Decimal.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

namespace kovra::report {

// The Julian day of no date.
inline constexpr qint64 kNoDay = QDate().toJulianDay();

// One value of a report's row as its column holds it: a text shares its
// characters with the table's, a number, an integer, a date or a double sits
// in place. Only a value of a rare type (a timestamp, bytes, a flag) is kept
// as the QVariant it came as.
struct Cell {
    enum Kind : quint8 { Null, Text, Integer, Number, Date, Real, Other };
    Kind kind = Null;
    int intType = QMetaType::LongLong; // an integer's own type, as it came
    qint64 integer = 0;                // Integer; Date: the Julian day
    double real = 0;
    Decimal number;
    QString text;
    QVariant other;

    bool isNull() const { return kind == Null; }
    QDate date() const { return QDate::fromJulianDay(integer); }
    QVariant toVariant() const;
    template <class T>
    T value() const
    {
        return toVariant().value<T>();
    }
    // Refills this cell with `v`, typed as a column would hold it.
    void set(const QVariant &v);
    static Cell of(const QVariant &v)
    {
        Cell c;
        c.set(v);
        return c;
    }
};

// A cell as the pattern shows it: the same text formatValue makes of the
// same value as a QVariant.
QString formatCell(const Cell &cell, const QString &pattern, PatternKind kind);
// The amount a total adds of a cell, as Decimal::fromVariant reads the same
// value; throws std::invalid_argument as it does for a text that is no number.
Decimal cellAmount(const Cell &cell);

// The memory of a table's columns. A column of a large table (2 MB and more)
// lies on huge pages where the system gives them on request: a table of a
// million rows otherwise spends about half of its laying out in the kernel,
// which hands its columns over 4 KB at a time.
void *columnMemory(size_t bytes);
void releaseColumnMemory(void *memory, size_t bytes);

template <class T>
struct ColumnAllocator {
    using value_type = T;
    ColumnAllocator() = default;
    template <class U>
    ColumnAllocator(const ColumnAllocator<U> &) // NOLINT: converts as std::allocator does
    {
    }
    T *allocate(size_t n) { return static_cast<T *>(columnMemory(n * sizeof(T))); }
    void deallocate(T *p, size_t n) { releaseColumnMemory(p, n * sizeof(T)); }
    friend bool operator==(const ColumnAllocator &, const ColumnAllocator &) { return true; }
};

template <class T>
using ColumnArray = std::vector<T, ColumnAllocator<T>>;

// A report's rows held as typed columns: a column of exact numbers, of
// whole numbers, of dates (Julian days), of doubles, or of texts (indexes
// into the table's texts, a text that repeats held once). No row is a list
// and no value a heap object of its own, so a table of a million rows costs
// its columns' arrays and nothing per cell. Filled a row at a time, each
// column's value given in the columns' order, then endRow().
class ColumnTable {
public:
    // Auto: the type of the column's first value that is not null.
    enum class Type : quint8 { Text, Integer, Number, Date, Real, Variant, Auto };

    ColumnTable() = default;
    // A column more; returns its index. An Integer column gives its values
    // back as `intType` (QMetaType::Int, LongLong, ...).
    int addColumn(const QString &field, Type type, int intType = QMetaType::LongLong);
    const QStringList &fields() const { return m_fields; }
    int columnCount() const { return int(m_columns.size()); }
    Type type(int column) const { return m_columns[size_t(column)].type; }
    int indexOf(const QString &field) const; // without regard to case; -1 when absent
    qint64 size() const { return m_rows; }
    bool isEmpty() const { return m_rows == 0; }
    void reserve(qint64 rows);

    // The table's texts: 0 is no text (null). intern() adds a text once; a
    // column whose texts all but never repeat adds each as it comes.
    quint32 intern(const QString &text);
    const QString &textAt(quint32 i) const { return m_texts[qsizetype(i)]; }
    // Starts the table's texts from `texts`, whose first must be the null
    // text, so that a Text column may be given their indexes as they are.
    void setTexts(const QStringList &texts);

    // The next value of the row for each column, in order.
    void addText(int column, quint32 textIndex);
    // A text like the column's one above it is found without a look-up.
    void addText(int column, const QString &text);
    void addInteger(int column, qint64 v);
    void addNumber(int column, const Decimal &v);
    void addDate(int column, const QDate &d);
    void addReal(int column, double v);
    void addNull(int column);
    // Any value, kept in the column's type; a value that does not fit
    // turns the column into one of values as they came.
    void addValue(int column, const QVariant &v);
    void endRow();

    // Refills `out` with a cell.
    void get(qint64 row, int column, Cell &out) const;
    QVariant value(qint64 row, int column) const;

    // Every row as a list of values, and back (small reports, tests, grids).
    ReportTable toTable() const;
    static ColumnTable fromTable(const ReportTable &t);

private:
    struct Column {
        QString field;
        Type type = Type::Variant;
        int intType = QMetaType::LongLong;
        ColumnArray<qint64> ints;   // Integer; Date (Julian days, QDate()'s for none)
        ColumnArray<quint32> texts; // Text: indexes into the table's texts
        ColumnArray<Decimal> numbers;
        ColumnArray<double> reals;
        std::vector<QVariant> values;
        std::vector<bool> nulls; // Integer, Number, Real: empty while no value is null
        qint64 pendingNulls = 0; // Auto: the nulls before its first value
        quint32 lastText = 0;    // Text: the index given last
        // Text: its first texts looked up, how many of them were new, and
        // whether so many were that the rest are added unlooked.
        int lookups = 0, newTexts = 0;
        bool distinctTexts = false;
        qint64 filled() const;
    };
    void markNull(Column &c, bool null);
    void toVariants(Column &c);
    // Adds a value to the row's column: a second one for the row is refused
    // here, a missing one by endRow, which then needs only count them.
    template <class Array, class... A>
    void store(Column &c, Array &to, A &&...value)
    {
        if (qint64(to.size()) != m_rows)
            twoValues(c);
        to.emplace_back(std::forward<A>(value)...);
        ++m_given;
    }
    [[noreturn]] void twoValues(const Column &c) const;
    // The add functions' rarer paths: a value of another type than its
    // column's, a column that holds nulls.
    void addOtherText(int column, quint32 textIndex);
    void addOtherNumber(int column, const Decimal &v);
    void addOtherInteger(int column, qint64 v);

    QStringList m_fields;
    std::vector<Column> m_columns;
    QStringList m_texts{QString()};
    QHash<QString, quint32> m_index; // made when first needed
    static constexpr int kTextsSampled = 512;
    qint64 m_rows = 0;
    int m_given = 0; // the values the row being filled has so far
};

// The values of the long tables' own types go straight in.
inline void ColumnTable::addText(int column, quint32 textIndex)
{
    Column &c = m_columns[size_t(column)];
    if (c.type == Type::Text)
        store(c, c.texts, textIndex);
    else
        addOtherText(column, textIndex);
}

inline void ColumnTable::addNumber(int column, const Decimal &v)
{
    Column &c = m_columns[size_t(column)];
    if (c.type == Type::Number && c.nulls.empty())
        store(c, c.numbers, v);
    else
        addOtherNumber(column, v);
}

inline void ColumnTable::addInteger(int column, qint64 v)
{
    Column &c = m_columns[size_t(column)];
    if (c.type == Type::Integer && c.nulls.empty())
        store(c, c.ints, v);
    else
        addOtherInteger(column, v);
}

inline void ColumnTable::addDate(int column, const QDate &d)
{
    Column &c = m_columns[size_t(column)];
    if (c.type == Type::Date)
        store(c, c.ints, d.toJulianDay());
    else
        addValue(column, d.isValid() ? QVariant(d) : QVariant());
}

} // namespace kovra::report
