/*
 * Keeps a report's rows as one typed array per column and gives single cells back as a Cell or a
 * QVariant. Columns are declared first; then each row gets one value per column and is closed by
 * endRow(). Until then m_rows is the index of the row being filled: store() compares an array's
 * size with it to refuse a second value, and m_given counts the values so far. Text columns hold
 * indexes into one list of texts shared by the whole table. A value that does not fit its column's
 * type turns that column into one of QVariants, so callers need not know the types beforehand.
 */
#include "report/ColumnTable.h"

#include <new>
#include <optional>
#include <stdexcept>

#include <sys/mman.h>

namespace kovra::report {

namespace {

// Integer types not listed here, such as ULongLong, fall through to Variant in naturalType() and
// are kept as they came. The listed ones all fit the qint64 a column stores.
bool isIntegerType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
        return true;
    default: return false;
    }
}

// The column a value would sit in best.
ColumnTable::Type naturalType(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return ColumnTable::Type::Number;
    const int t = v.typeId();
    if (t == QMetaType::QString)
        return ColumnTable::Type::Text;
    if (t == QMetaType::QDate)
        return ColumnTable::Type::Date;
    if (t == QMetaType::Double)
        return ColumnTable::Type::Real;
    if (isIntegerType(t))
        return ColumnTable::Type::Integer;
    return ColumnTable::Type::Variant;
}

// A QVariant that holds a null QString or an invalid QDate need not count as null here. Those are
// caught later, by the null test in addText() and by kNoDay.
bool isNullValue(const QVariant &v) { return !v.isValid() || v.isNull(); }

} // namespace

// ---------------------------------------------------------------- cells

QVariant Cell::toVariant() const
{
    switch (kind) {
    case Null: return QVariant();
    case Text: return QVariant(text);
    case Integer: {
        QVariant v = QVariant::fromValue(qlonglong(integer));
        // Integers are held as qint64 whatever they came as; converting back returns an Int 5 as
        // an Int and not as a LongLong.
        if (intType != QMetaType::LongLong)
            v.convert(QMetaType(intType));
        return v;
    }
    case Number: return QVariant::fromValue(number);
    case Date: return QVariant(date());
    case Real: return QVariant(real);
    case Other: return other;
    }
    return QVariant();
}

// Only the members belonging to the new kind are written. The others keep what an earlier value
// left in them, so a reader must go by `kind` first.
void Cell::set(const QVariant &v)
{
    if (isNullValue(v)) {
        kind = Null;
        return;
    }
    switch (naturalType(v)) {
    case ColumnTable::Type::Number:
        kind = Number;
        // The cast is sound because naturalType() has just matched the exact type held by the
        // variant; the same goes for the text and the date below.
        number = *static_cast<const Decimal *>(v.constData());
        return;
    case ColumnTable::Type::Text:
        kind = Text;
        text = *static_cast<const QString *>(v.constData());
        return;
    case ColumnTable::Type::Date:
        integer = static_cast<const QDate *>(v.constData())->toJulianDay();
        kind = integer == kNoDay ? Null : Date;
        return;
    case ColumnTable::Type::Real:
        kind = Real;
        real = v.toDouble();
        return;
    case ColumnTable::Type::Integer:
        kind = Integer;
        intType = v.typeId();
        integer = v.toLongLong();
        return;
    case ColumnTable::Type::Variant:
    case ColumnTable::Type::Auto:
        kind = Other;
        other = v;
        return;
    }
}

// Answers the common pairs of kind and pattern directly, without making a QVariant. Each shortcut
// must give the text formatValue() would give; pairs without one leave the switch and end there.
QString formatCell(const Cell &c, const QString &pattern, PatternKind kind)
{
    switch (c.kind) {
    case Cell::Null: return QString();
    case Cell::Number:
        if (kind == PatternKind::Number)
            return c.number.format(pattern);
        if (kind == PatternKind::None)
            return c.number.toString();
        break;
    case Cell::Text:
        if (kind == PatternKind::None)
            return c.text;
        break;
    case Cell::Integer:
        if (kind == PatternKind::Number)
            return Decimal(c.integer).format(pattern);
        if (kind == PatternKind::None)
            return QString::number(c.integer);
        break;
    case Cell::Date:
        // Any pattern that is not a date pattern, a number pattern included, gives the plain form:
        // 5 March 2024 shows as 05-03-2024.
        if (kind != PatternKind::Date)
            return c.date().toString(QStringLiteral("dd-MM-yyyy"));
        break;
    case Cell::Real:
        if (kind == PatternKind::None)
            return Decimal::fromDouble(c.real).toString();
        break;
    case Cell::Other: break;
    }
    // The rest exactly as the value itself is shown.
    return formatValue(c.toVariant(), pattern, kind);
}

// A null cell gives a default Decimal and does not throw. Texts, dates and the rare types go
// through Decimal::fromVariant().
Decimal cellAmount(const Cell &c)
{
    switch (c.kind) {
    case Cell::Null: return Decimal();
    case Cell::Number: return c.number;
    case Cell::Integer: return Decimal(c.integer);
    case Cell::Real: return Decimal::fromDouble(c.real);
    default: return Decimal::fromVariant(c.toVariant());
    }
}

// ---------------------------------------------------------------- memory

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
}

// For 3 MB the length is rounded up to 4 MB and 6 MB are mapped. If the mapping starts 1 MB past a
// boundary, 1 MB is cut off in front and 1 MB behind, leaving 4 MB on the boundary. If it starts
// on a boundary, nothing is cut in front and the whole extra 2 MB go behind.
void *columnMemory(size_t bytes)
{
    if (bytes < kHugePage)
        return ::operator new(bytes);
    // whole huge pages, on a huge page's boundary: the mapping is made a page
    // longer and cut to the boundary
    const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void *mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char *const start = static_cast<char *>(mapped);
    char *const aligned = reinterpret_cast<char *>((reinterpret_cast<quintptr>(start) + kHugePage - 1) & ~quintptr(kHugePage - 1));
    if (aligned > start)
        ::munmap(start, size_t(aligned - start));
    if (const size_t tail = kHugePage - size_t(aligned - start))
        ::munmap(aligned + length, tail);
    // a system without them on request keeps its small pages
    ::madvise(aligned, length, MADV_HUGEPAGE);
    return aligned;
}

// `bytes` must be the size asked of columnMemory(): it alone tells which of the two ways the
// memory was obtained, and how long the mapping is.
void releaseColumnMemory(void *memory, size_t bytes)
{
    if (bytes < kHugePage)
        return ::operator delete(memory);
    ::munmap(memory, (bytes + kHugePage - 1) / kHugePage * kHugePage);
}

// ---------------------------------------------------------------- the table

qint64 ColumnTable::Column::filled() const
{
    switch (type) {
    case Type::Text: return qint64(texts.size());
    case Type::Integer:
    case Type::Date: return qint64(ints.size());
    case Type::Number: return qint64(numbers.size());
    case Type::Real: return qint64(reals.size());
    case Type::Variant: return qint64(values.size());
    case Type::Auto: return pendingNulls;
    }
    return 0;
}

int ColumnTable::addColumn(const QString &field, Type type, int intType)
{
    // A new column would start empty beside columns that already hold m_rows values, and store()
    // would refuse its first value.
    if (m_rows > 0)
        throw std::logic_error("A column cannot be added to a table that has rows.");
    Column c;
    c.field = field;
    c.type = type;
    c.intType = intType;
    m_columns.push_back(std::move(c));
    m_fields << field;
    return int(m_columns.size()) - 1;
}

// Where several fields share a name, the first one is found.
int ColumnTable::indexOf(const QString &field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ColumnTable::reserve(qint64 rows)
{
    for (Column &c : m_columns) {
        switch (c.type) {
        case Type::Text: c.texts.reserve(size_t(rows)); break;
        case Type::Integer:
        case Type::Date: c.ints.reserve(size_t(rows)); break;
        case Type::Number: c.numbers.reserve(size_t(rows)); break;
        case Type::Real: c.reals.reserve(size_t(rows)); break;
        case Type::Variant: c.values.reserve(size_t(rows)); break;
        // An Auto column does not yet know which array it will use.
        case Type::Auto: break;
        }
    }
}

// An empty text that is not null gets an index of its own; only the null text is 0. Equal texts
// may still have different indexes, since addText() adds the texts of a distinct column without
// entering them here. Comparing indexes therefore does not replace comparing texts.
quint32 ColumnTable::intern(const QString &text)
{
    if (text.isNull())
        return 0;
    // Built on the first look-up, or the first after setTexts(), and kept up by the insert below.
    // Index 0 is left out because null texts have already returned.
    if (m_index.isEmpty())
        for (qsizetype i = 1; i < m_texts.size(); ++i)
            m_index.insert(m_texts[i], quint32(i));
    const auto it = m_index.constFind(text);
    if (it != m_index.cend())
        return *it;
    const quint32 i = quint32(m_texts.size());
    m_texts << text;
    m_index.insert(text, i);
    return i;
}

void ColumnTable::setTexts(const QStringList &texts)
{
    // get() reads index 0 as null, so a real text in that place would be lost.
    if (texts.isEmpty() || !texts.first().isNull())
        throw std::invalid_argument("A table's texts begin with the null text.");
    m_texts = texts;
    m_index.clear();
    // The remembered index pointed into the old list; 0 forces a new look-up. Indexes already
    // stored in rows are not changed and now refer to the new list.
    for (Column &c : m_columns)
        c.lastText = 0;
}

// Called once the value is stored and before the row ends. The flags begin with the first null: if
// that comes in row index 3, three false flags are put before it and the list has four entries.
// From then on every value needs its flag, which is why the inline add functions take their short
// way only while the list is empty.
void ColumnTable::markNull(Column &c, bool null)
{
    if (!null && c.nulls.empty())
        return;
    if (c.nulls.empty())
        c.nulls.resize(size_t(m_rows), false);
    c.nulls.push_back(null);
}

void ColumnTable::addOtherText(int column, quint32 textIndex)
{
    addValue(column, textIndex ? QVariant(m_texts[qsizetype(textIndex)]) : QVariant());
}

void ColumnTable::addText(int column, const QString &text)
{
    Column &c = m_columns[size_t(column)];
    if (c.type != Type::Text)
        return addValue(column, text.isNull() ? QVariant() : QVariant(text));
    if (text.isNull()) {
        store(c, c.texts, 0u);
        return;
    }
    // A null in between does not reset lastText, so a text repeated after a gap is still found
    // without a look-up.
    if (c.lastText == 0 || m_texts[qsizetype(c.lastText)] != text) {
        if (c.distinctTexts) {
            // a column of one text a row (order and trade numbers) is not
            // looked up: its next text is all but surely new
            c.lastText = quint32(m_texts.size());
            m_texts << text;
        } else {
            const qsizetype before = m_texts.size();
            c.lastText = intern(text);
            c.newTexts += m_texts.size() > before ? 1 : 0;
            // Decided once, at the 512th look-up: more than 448 new texts among them switch the
            // column over, exactly 448 do not. Texts equal to the one before are not looked up and
            // do not count.
            if (++c.lookups == kTextsSampled)
                c.distinctTexts = c.newTexts > kTextsSampled * 7 / 8;
        }
    }
    store(c, c.texts, c.lastText);
}

// Reached when the column has nulls or is not of type Integer. In an Auto column the value goes on
// as a LongLong and makes that the column's integer type.
void ColumnTable::addOtherInteger(int column, qint64 v)
{
    Column &c = m_columns[size_t(column)];
    if (c.type != Type::Integer)
        return addValue(column, QVariant(qlonglong(v)));
    store(c, c.ints, v);
    markNull(c, false);
}

void ColumnTable::addOtherNumber(int column, const Decimal &v)
{
    Column &c = m_columns[size_t(column)];
    if (c.type != Type::Number)
        return addValue(column, QVariant::fromValue(v));
    store(c, c.numbers, v);
    markNull(c, false);
}

void ColumnTable::addReal(int column, double v)
{
    Column &c = m_columns[size_t(column)];
    if (c.type != Type::Real)
        return addValue(column, QVariant(v));
    store(c, c.reals, v);
    markNull(c, false);
}

// A null still takes a place in the column's array. Texts and dates have a stored value that means
// null; for integers, numbers and reals the place holds a filler, and only the flag set at the end
// tells it from a real zero.
void ColumnTable::addNull(int column)
{
    Column &c = m_columns[size_t(column)];
    switch (c.type) {
    case Type::Text:
        store(c, c.texts, 0u);
        return;
    case Type::Date:
        store(c, c.ints, kNoDay);
        return;
    case Type::Integer: store(c, c.ints, 0); break;
    case Type::Number: store(c, c.numbers); break;
    case Type::Real: store(c, c.reals, 0.0); break;
    case Type::Variant:
        store(c, c.values);
        return;
    case Type::Auto:
        // This branch does not go through store(), so it repeats the check for a second value and
        // the counting itself.
        if (c.pendingNulls != m_rows)
            twoValues(c);
        ++c.pendingNulls;
        ++m_given;
        return;
    }
    markNull(c, true);
}

// Rebuilds the column as QVariants, keeping each integer's type and each null. The room for one
// row more is for the value that caused the change.
void ColumnTable::toVariants(Column &c)
{
    std::vector<QVariant> values;
    values.reserve(size_t(m_rows + 1));
    const int at = int(&c - m_columns.data());
    for (qint64 r = 0; r < c.filled(); ++r)
        values.push_back(value(r, at));
    // The type may change only after the loop, because value() uses it to choose the array it
    // reads.
    c.type = Type::Variant;
    c.values = std::move(values);
    c.ints = {};
    c.texts = {};
    c.numbers = {};
    c.reals = {};
    c.nulls = {};
}

void ColumnTable::addValue(int column, const QVariant &v)
{
    Column &c = m_columns[size_t(column)];
    if (isNullValue(v))
        return addNull(column);
    const Type t = naturalType(v);
    // With three nulls before the first value, m_rows is 3. It is set back to 0 and counted up
    // again while the nulls are stored, so that each passes store()'s check as if given in its own
    // row.
    if (c.type == Type::Auto) {
        // typed by this first value, the nulls before it filled in
        const qint64 nulls = c.pendingNulls;
        const qint64 rows = m_rows;
        c.type = t;
        c.intType = v.typeId();
        c.pendingNulls = 0;
        m_rows = rows - nulls; // markNull pads to the rows before the nulls
        for (qint64 i = 0; i < nulls; ++i, ++m_rows)
            addNull(column);
        m_rows = rows;
        m_given -= int(nulls); // given before, each in its own row
    }
    // Integers must also agree in their own type: a LongLong given to a column of Int turns the
    // column into QVariants, so that each value comes back as the type it was.
    if (t == c.type && c.type != Type::Variant && (t != Type::Integer || v.typeId() == c.intType)) {
        switch (t) {
        case Type::Text: return addText(column, *static_cast<const QString *>(v.constData()));
        case Type::Date: {
            const QDate d = *static_cast<const QDate *>(v.constData());
            // No null flag is needed: an invalid date is stored as kNoDay, which get() reads as
            // null.
            store(c, c.ints, d.toJulianDay());
            return;
        }
        case Type::Integer: store(c, c.ints, v.toLongLong()); break;
        case Type::Number: store(c, c.numbers, *static_cast<const Decimal *>(v.constData())); break;
        case Type::Real: store(c, c.reals, v.toDouble()); break;
        case Type::Variant:
        case Type::Auto: break;
        }
        markNull(c, false);
        return;
    }
    if (c.type != Type::Variant)
        toVariants(c);
    store(c, c.values, v);
}

// Serves both errors, a second value from store() and a missing one from endRow(). The row number
// in the text counts from 1.
void ColumnTable::twoValues(const Column &c) const
{
    throw std::logic_error(
        QStringLiteral("The report row %1 has no value, or two, for %2.").arg(m_rows + 1).arg(c.field).toStdString());
}

void ColumnTable::endRow()
{
    // no column has two values (store): as many values as columns is one each
    if (m_given != int(m_columns.size()))
        for (const Column &c : m_columns)
            if (c.filled() != m_rows + 1)
                twoValues(c);
    // Raised only once the row is complete; if a value is missing, the exception leaves the table
    // at the unfinished row.
    ++m_rows;
    m_given = 0;
}

// Row and column must be in range, as neither is checked. As in Cell::set(), members that do not
// belong to the new kind keep their old contents, so one Cell can be refilled row after row.
void ColumnTable::get(qint64 row, int column, Cell &out) const
{
    const Column &c = m_columns[size_t(column)];
    const size_t r = size_t(row);
    // Looked at before the arrays, since a null's filler would otherwise read as 0.
    if (!c.nulls.empty() && c.nulls[r]) {
        out.kind = Cell::Null;
        return;
    }
    switch (c.type) {
    case Type::Text: {
        const quint32 i = c.texts[r];
        if (i == 0) {
            out.kind = Cell::Null;
        } else {
            out.kind = Cell::Text;
            out.text = m_texts[qsizetype(i)];
        }
        return;
    }
    case Type::Integer:
        out.kind = Cell::Integer;
        out.intType = c.intType;
        out.integer = c.ints[r];
        return;
    case Type::Number:
        out.kind = Cell::Number;
        out.number = c.numbers[r];
        return;
    case Type::Date:
        out.integer = c.ints[r];
        out.kind = out.integer == kNoDay ? Cell::Null : Cell::Date;
        return;
    case Type::Real:
        out.kind = Cell::Real;
        out.real = c.reals[r];
        return;
    case Type::Variant: out.set(c.values[r]); return;
    case Type::Auto: out.kind = Cell::Null; return;
    }
}

QVariant ColumnTable::value(qint64 row, int column) const
{
    const Column &c = m_columns[size_t(column)];
    // Handed back as stored, without the detour through a Cell.
    if (c.type == Type::Variant)
        return c.values[size_t(row)];
    if (c.type == Type::Auto)
        return QVariant();
    Cell cell;
    get(row, column, cell);
    return cell.toVariant();
}

ReportTable ColumnTable::toTable() const
{
    ReportTable t;
    t.fields = m_fields;
    t.rows.reserve(m_rows);
    const int n = columnCount();
    for (qint64 r = 0; r < m_rows; ++r) {
        QVariantList row;
        row.reserve(n);
        for (int c = 0; c < n; ++c)
            row << value(r, c);
        t.rows << row;
    }
    return t;
}

// Goes over the rows twice: first to find each column's type, then to add the values. A column of
// mixed types thus starts as Variant and need not be converted halfway. Rows shorter than the
// field list are filled up with nulls, and values beyond it are ignored.
ColumnTable ColumnTable::fromTable(const ReportTable &t)
{
    ColumnTable out;
    const size_t n = size_t(t.fields.size());
    // Static because the lambda returns a reference, which must stay valid after the call.
    static const QVariant none;
    const auto at = [](const QVariantList &row, size_t c) -> const QVariant & {
        return c < size_t(row.size()) ? row.at(qsizetype(c)) : none;
    };
    // each column the one type its values share; values of several types are
    // kept as they are (the rows are read in their order, each value once)
    struct Seen {
        std::optional<Type> type;
        int intType = QMetaType::LongLong;
    };
    std::vector<Seen> seen(n);
    for (const QVariantList &row : t.rows) {
        for (size_t c = 0; c < n; ++c) {
            Seen &s = seen[c];
            // Once mixed, a column stays so, and its further values need no look.
            if (s.type == Type::Variant)
                continue;
            const QVariant &v = at(row, c);
            if (isNullValue(v))
                continue;
            const Type here = naturalType(v);
            if (!s.type) {
                s.type = here;
                s.intType = v.typeId();
            } else if (*s.type != here || (here == Type::Integer && v.typeId() != s.intType)) {
                s.type = Type::Variant;
            }
        }
    }
    // A column without any value that is not null has no type of its own and becomes Variant.
    for (size_t c = 0; c < n; ++c)
        out.addColumn(t.fields[qsizetype(c)], seen[c].type.value_or(Type::Variant), seen[c].intType);
    out.reserve(t.rows.size());
    for (const QVariantList &row : t.rows) {
        for (size_t c = 0; c < n; ++c)
            out.addValue(int(c), at(row, c));
        out.endRow();
    }
    return out;
}

} // namespace kovra::report
