/*
 * Holds what a report looks like and turns single values into the text it shows. The layout
 * methods keep the named texts and the paper choice, which pageLayout() converts to Qt's page
 * types. fetch() runs the layout's query and readAll() loads its result into a ReportTable.
 * formatValue() picks its path by the PatternKind that patternKind() reads from the pattern's
 * characters, and falls back to a plain text form when value and pattern do not match.
 */
#include "report/ReportLayout.h"

#include "core/Decimal.h"
#include "db/Database.h"

#include <QDateTime>

namespace kovra::report {

// Field and caption are read as Latin-1, one byte per character, so UTF-8 literals beyond ASCII
// would come out wrong.
ReportColumn textColumn(const char *field, const char *caption, int width, const QString &pattern, Align align, bool total)
{
    ReportColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = QString::fromLatin1(caption);
    c.width = width;
    c.pattern = pattern;
    c.align = align;
    c.total = total;
    return c;
}

void ReportLayout::setText(const QString &name, const QString &value)
{
    for (auto &t : texts) {
        // Names match without regard to case; a match keeps its stored spelling and its place in
        // the printed order, and only the value changes.
        if (t.first.compare(name, Qt::CaseInsensitive) == 0) {
            t.second = value;
            return;
        }
    }
    texts.append({name, value});
}

// An absent name gives a null string, which isEmpty() does not tell apart from a field set to
// empty text.
QString ReportLayout::text(const QString &name) const
{
    for (const auto &t : texts)
        if (t.first.compare(name, Qt::CaseInsensitive) == 0)
            return t.second;
    return QString();
}

// For PaperUser the size has to be set before, through setUserPaper(), because the check uses the
// stored one. A refused code throws before anything is assigned, so the layout keeps its former
// paper and orientation.
void ReportLayout::setPaper(int code, Orientation o)
{
    pageSizeOf(code, userPaper); // refuses an unknown code here, not at printing
    paperCode = code;
    orientation = o;
}

// Selects PaperUser as well and leaves the orientation alone. The size is checked when the page
// size is made: a zero or negative side makes pageLayout() throw.
void ReportLayout::setUserPaper(int widthTenthsMm, int heightTenthsMm)
{
    userPaper = QSizeF(widthTenthsMm, heightTenthsMm);
    paperCode = PaperUser;
}

QPageLayout ReportLayout::pageLayout() const
{
    return QPageLayout(pageSizeOf(paperCode, userPaper),
                       orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

// Decides whether BandBuilder makes footers at all: without a total column there are neither group
// footers nor a grand total.
bool ReportLayout::hasTotals() const
{
    for (const auto &c : columns)
        if (c.total)
            return true;
    return false;
}

QPageSize pageSizeOf(int paperCode, const QSizeF &userPaper)
{
    switch (paperCode) {
    case PaperA3: return QPageSize(QPageSize::A3);
    case PaperA4: return QPageSize(QPageSize::A4);
    case Paper10x14: return QPageSize(QPageSize::Imperial10x14);
    case PaperUser:
        // Tenths of a millimetre become millimetres: 2100 x 2970 gives 210 x 297 mm. A default
        // QSizeF has negative sides, so a user paper without a size ends in the throw below.
        if (userPaper.width() > 0 && userPaper.height() > 0)
            return QPageSize(userPaper / 10.0, QPageSize::Millimeter, QStringLiteral("User"));
        break;
    default: break;
    }
    throw std::invalid_argument("Unknown paper size " + std::to_string(paperCode));
}

// With duplicate names the first column wins.
int ReportTable::indexOf(const QString &field) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

ReportTable readAll(db::Query &q, const Progress &progress)
{
    ReportTable t;
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    for (int i = 0; i < n; ++i)
        t.fields << rec.fieldName(i);
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.value(i);
        t.rows << row;
        // Reported after every 1000th row, with -1 because the number of rows is not known while
        // reading. Cancelling discards the rows read so far.
        if (progress && t.rows.size() % 1000 == 0 && !progress(t.rows.size(), -1))
            throw Cancelled();
    }
    return t;
}

ReportTable fetch(db::Database &db, const ReportLayout &layout, const Progress &progress)
{
    // A query of blanks alone counts as none and is refused before the database is asked.
    if (layout.sql.trimmed().isEmpty())
        throw std::invalid_argument("The report " + layout.name.toStdString() + " has no query.");
    db::Query q = db.query(layout.sql, layout.binds);
    return readAll(q, progress);
}

PatternKind patternKind(const QString &pattern)
{
    // Tested first, because the scan below would reach the end of an empty pattern at once and
    // call it a number.
    if (pattern.isEmpty())
        return PatternKind::None;
    // Digits, grouping commas, then at most one point and digits: a number.
    qsizetype i = 0;
    const qsizetype n = pattern.size();
    while (i < n && (pattern[i] == QLatin1Char('0') || pattern[i] == QLatin1Char('#') || pattern[i] == QLatin1Char(',')))
        ++i;
    if (i < n && pattern[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && (pattern[i] == QLatin1Char('0') || pattern[i] == QLatin1Char('#')))
            ++i;
    }
    // Anything left over makes it a date pattern: "#,##0.00" is read to its end and is a number,
    // "dd-MM-yyyy" stops at its first character. A comma after the point or a unit such as "0 kg"
    // also gives Date.
    return i == n ? PatternKind::Number : PatternKind::Date;
}

QString formatValue(const QVariant &value, const QString &pattern) { return formatValue(value, pattern, patternKind(pattern)); }

// Inside the switch, `break` means that the value does not suit the pattern and goes on to the
// plain forms at the end; the other paths return their text directly.
QString formatValue(const QVariant &value, const QString &pattern, PatternKind kind)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const int type = value.typeId();
    switch (kind) {
    case PatternKind::Number: {
        if (type == QMetaType::QDate || type == QMetaType::QDateTime)
            break;
        // Decimal is a type of its own that Qt need not know how to convert to an integer, so it
        // is let through by its metatype before the general test.
        if (value.metaType() != QMetaType::fromType<Decimal>() && type != QMetaType::Double &&
            type != QMetaType::Float && !value.canConvert<qlonglong>())
            break;
        if (value.metaType() == QMetaType::fromType<Decimal>())
            return static_cast<const Decimal *>(value.constData())->format(pattern);
        // Text that is no number, such as "n/a", is shown unchanged in a number column.
        if (type == QMetaType::QString && !Decimal::parse(value.toString()))
            return value.toString();
        try {
            return Decimal::fromVariant(value).format(pattern);
        } catch (const std::exception &) {
            return value.toString();
        }
    }
    case PatternKind::Date: {
        if (type == QMetaType::QDateTime)
            return value.toDateTime().toString(pattern);
        const QDate d = db::Query::toDate(value);
        if (d.isValid()) {
            // A time part in the pattern needs the full timestamp.
            if (type == QMetaType::QString && value.toString().size() > 10)
                return db::Query::toTimestamp(value).toString(pattern);
            // The fast path writes exactly four year digits as two pairs, so a year such as 12345
            // has to take the general formatter.
            if (pattern == QLatin1String("dd-MM-yyyy") && d.year() >= 1000 && d.year() <= 9999) {
                // the common pattern, without the calendar's general formatter
                char16_t text[10];
                const auto two = [&](int at, int v) {
                    text[at] = char16_t(u'0' + v / 10);
                    text[at + 1] = char16_t(u'0' + v % 10);
                };
                two(0, d.day());
                text[2] = text[5] = u'-';
                two(3, d.month());
                // For 5 March 2024 the pairs are 05, 03, 20 and 24, which gives 05-03-2024. The
                // array has no terminator, so the length 10 is passed along.
                two(6, d.year() / 100);
                two(8, d.year() % 100);
                return QString(reinterpret_cast<const QChar *>(text), 10);
            }
            return d.toString(pattern);
        }
        return value.toString();
    }
    case PatternKind::None: break;
    }
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return Decimal::fromVariant(value).toString();
    // QVariant's own text for a date is in ISO order (2024-03-05), so the day-first form is asked
    // for explicitly.
    if (type == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd-MM-yyyy"));
    return value.toString();
}

} // namespace kovra::report
