/*
 * Holds the steps that trade registers and statements have in common: refusing bad input, reading
 * a layout's query into typed columns, and turning rows and columns into a sheet or a report. On
 * the reading path the layout decides the type of a field, readReportColumns fetches and converts
 * the rows, and readReportRows and prepareReport wrap its result as a plain table or as a report.
 * The checks answer by throwing a Refusal that carries the box concerned, so a plain return means
 * the input passed. No state is kept between calls.
 */
#include "reports/TradeReportCommon.h"

#include "common/Lookups.h"
#include "core/DateText.h"
#include "core/LineReader.h"
#include "core/Refusal.h"
#include "positions/PositionCommon.h"
#include "db/Database.h"
#include "db/Query.h"
#include "report/XlsxBook.h"

#include <QSqlRecord>

namespace kovra::reports {

bool StatementColumn::rightAligned() const
{
    // A column with a numeric pattern such as "0.00" is right-aligned without the flag; the flag
    // serves numbers printed as they are. reportColumns passes the answer on, and
    // readReportColumns then reads right-aligned columns as numbers.
    return number || report::patternKind(pattern) == report::PatternKind::Number;
}

void checkDateRange(const QDate &from, const QDate &to, const QString &fromBox, const QString &toBox)
{
    // Validity comes before the order of the dates, since a comparison with an invalid date says
    // nothing.
    if (!from.isValid())
        throw Refusal(QStringLiteral("From Date is Mising!"), fromBox);
    if (!to.isValid())
        throw Refusal(QStringLiteral("To Date is Mising!"), toBox);
    // Equal dates pass, so a period may be a single day.
    if (to < from)
        throw Refusal(QStringLiteral("To Date %1 is before From Date %2!").arg(DateText::format(to), DateText::format(from)), toBox);
}

void checkClient(db::Database &db, const QString &code, const QString &box)
{
    // The empty code is let through first and costs no query.
    if (!code.isEmpty() && !ClientExists(db, code))
        throw Refusal(QStringLiteral("Invalid Client Code! %1 is not a client.").arg(code), box);
}

void writeSheet(const QString &path, const QString &sheetName, const QList<StatementColumn> &columns,
                const report::ReportTable &table)
{
    report::XlsxBook book(path, sheetName);
    QList<int> at;
    QList<report::XlsxBook::CellFormat> formats;
    for (int c = 0; c < columns.size(); ++c) {
        book.text(0, c, columns[c].heading, true);
        book.columnWidth(c, qMax(8, columns[c].width + 2));
        // The place of each column's field is looked up once, not per cell. A field the table
        // lacks gives a negative place: the column keeps its heading and its cells stay unwritten.
        at << table.indexOf(columns[c].field);
        formats << book.cellFormat(columns[c].pattern, false);
    }
    book.freezeRows(1);
    // Row r of the table goes to sheet row r + 1, because the headings hold row 0.
    for (int r = 0; r < table.rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c)
            if (at[c] >= 0) {
                // A number without a pattern (lots, counts) is still a number, in the sheet's general form.
                const QVariant v = table.rows[r].value(at[c]);
                if (formats[c].kind == report::PatternKind::None && v.userType() == qMetaTypeId<Decimal>())
                    book.number(r + 1, c, v.value<Decimal>(), formats[c]);
                else
                    book.value(r + 1, c, v, formats[c]);
            }
    book.close();
}

namespace {

// A number as a report reads it: to six places (a double or a whole number
// the engine hands back already is; a number's text is read in place).
Decimal reportNumber(const QVariant &v)
{
    // The value's type picks the cheapest exact way to a Decimal; other types, and texts that do
    // not parse as a number, end at the rounding conversion after the switch.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: return Decimal::fromVariant(v);
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(v.constData());
        // The engine's plain text of a number ("-1234.56780000"), read in
        // place where it has six places or fewer past its zeros.
        char bytes[48];
        // A longer text would overrun the buffer, so it goes to the general parser below.
        if (text.size() <= qsizetype(sizeof bytes)) {
            qsizetype n = 0;
            for (const QChar c : text)
                bytes[n++] = c.unicode() < 128 ? char(c.unicode()) : '\0'; // no number holds a NUL
            if (const auto f = FixedDecimal::parse(QByteArrayView(bytes, n)); f && f->scale <= 6)
                return f->toDecimal();
        }
        if (const auto d = Decimal::parse(text)) {
            // a plain text of six places or fewer is the number already
            const qsizetype dot = text.indexOf(u'.');
            // Six decimals and their point are seven characters: "12.345678" has 9 - 2 = 7 and is
            // returned unchanged, while "12.3456789" has 8 and is rounded to 12.345679. With an
            // exponent the places cannot be counted this way, so such a text is rounded too.
            const bool plain = !text.contains(u'e', Qt::CaseInsensitive);
            return plain && (dot < 0 || text.size() - dot <= 7) ? *d : d->roundHalfAway(6);
        }
        break;
    }
    default: break;
    }
    return Decimal::fromVariant(v).roundHalfAway(6);
}

} // namespace

report::ColumnTable readReportColumns(db::Database &db, const report::ReportLayout &layout)
{
    // Names are gathered in upper case because the record's names are compared in upper case
    // below, whatever case the engine returns.
    QStringList numbers, dates;
    for (const report::ReportColumn &c : layout.columns) {
        // Alignment is tested first, so a right-aligned column is a number even if its pattern is
        // a date's.
        if (c.align == report::Align::Right)
            numbers << c.field.toUpper();
        else if (report::patternKind(c.pattern) == report::PatternKind::Date)
            dates << c.field.toUpper();
    }
    // A group's field need not be among the printed columns, so its dates are gathered separately.
    for (const report::ReportGroup &g : layout.groups)
        if (report::patternKind(g.pattern) == report::PatternKind::Date)
            dates << g.field.toUpper();
    using Type = report::ColumnTable::Type;
    auto q = db.query(layout.sql, layout.binds);
    report::ColumnTable t;
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    for (int i = 0; i < n; ++i) {
        const QString f = rec.fieldName(i).toUpper();
        t.addColumn(f, numbers.contains(f) ? Type::Number : dates.contains(f) ? Type::Date : Type::Auto);
    }
    while (q.next()) {
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            // Nulls are set aside before any conversion, so that an empty sum stays empty and does
            // not become 0.
            if (v.isNull())
                t.addNull(i);
            else if (t.type(i) == Type::Number)
                t.addNumber(i, reportNumber(v));
            else if (t.type(i) == Type::Date)
                t.addDate(i, db::Query::toDate(v));
            else if (t.type(i) == Type::Text && v.typeId() == QMetaType::QString)
                t.addText(i, *static_cast<const QString *>(v.constData()));
            else
                t.addValue(i, v);
        }
        // Exactly one value has been added to each column by now, null or not, which keeps the
        // columns equally long.
        t.endRow();
    }
    return t;
}

report::ReportTable readReportRows(db::Database &db, const report::ReportLayout &layout)
{
    return readReportColumns(db, layout).toTable();
}

std::shared_ptr<report::Report> prepareReport(db::Database &db, const report::ReportLayout &layout)
{
    return std::make_shared<report::Report>(layout, readReportColumns(db, layout));
}

QList<report::ReportColumn> reportColumns(const QList<StatementColumn> &columns, const QStringList &totals)
{
    QList<report::ReportColumn> out;
    for (const StatementColumn &c : columns) {
        report::ReportColumn col;
        col.field = c.field;
        col.caption = c.heading;
        col.width = c.width;
        col.pattern = c.pattern;
        col.align = c.rightAligned() ? report::Align::Right : report::Align::Left;
        // Matched by exact field name, case included; a name in `totals` that no column has is
        // without effect.
        col.total = totals.contains(c.field);
        out << col;
    }
    return out;
}

} // namespace kovra::reports
