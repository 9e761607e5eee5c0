/*
 * Supplies the SQL conditions, checks, table readers and column lists that position reports and
 * mailings share. recipientTradeFilter and executedOn return pieces that begin with AND, so they
 * belong behind an existing WHERE in a statement that uses the aliases they name; readRecipients
 * then adds the user's scope and the sort order and runs the query. The two table readers fix each
 * column's kind once, from its name, and convert cell by cell, the second one reusing a value that
 * repeats.
 */
#include "positions/PositionCommon.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/RowReader.h"
#include "report/ReportLayout.h"

#include <QFileInfo>

#include <cstring>
#include <iterator>

namespace kovra::positions {

UserScope UserScope::of(const Session &session) { return {BranchScope::of(session)}; }

// Turns the base class's text and separately filled binds into one Sql, so the two cannot be
// parted. The call names BranchScope because this method hides the base's version.
Sql UserScope::condition(const QString &clientAlias) const
{
    QVariantList binds;
    const QString text = BranchScope::condition(clientAlias, binds);
    return Sql(text, binds);
}

Sql recipientTradeFilter(const QString &dateParam, const RecipientTrades &f)
{
    Sql s;
    if (f.expiry.isValid())
        s.add(QStringLiteral(" AND t.EXPIRYDATE = %1").arg(dateParam), {f.expiry});
    if (!f.branch.isEmpty())
        s.add(QStringLiteral(" AND p.BRANCHIND = ?"), {f.branch});
    if (!f.contract.isEmpty())
        s.add(QStringLiteral(" AND t.SECURITYNAME = ?"), {f.contract});
    // The as-on case binds the start date twice and ignores the end date: a contract must be
    // traded by that day and not yet expired on it.
    if (f.asOn)
        s.add(QStringLiteral(" AND t.EXPIRYDATE >= %1 AND t.TRADE_DATE <= %1").arg(dateParam), {f.from, f.from});
    else
        s.add(QStringLiteral(" AND t.TRADE_DATE >= %1 AND t.TRADE_DATE <= %1").arg(dateParam), {f.from, f.to});
    if (!f.includeBfCf)
        s.add(QStringLiteral(" AND t.TRADESTATUS NOT IN ('BF', 'CF')"));
    return s;
}

// The statement must select code and address as its first two columns and end within its WHERE
// clause, because conditions and a sort by column position are appended. It is taken by value, so
// the caller's copy stays as it was.
QList<MailRecipient> readRecipients(db::Database &db, Sql s, const UserScope &scope)
{
    s.add(scope.condition(QStringLiteral("p")));
    s.add(QStringLiteral(" ORDER BY 1, 2"));
    QList<MailRecipient> out;
    auto q = db.query(s.text, s.binds);
    while (q.next())
        out.append({q.text(0), q.text(1)});
    return out;
}

// A trade with EXCH_NEW 'X' and EXCHANGE 'Y' belongs to X only; EXCHANGE counts only where
// EXCH_NEW is null.
Sql executedOn(const QString &exchange)
{
    return Sql(QStringLiteral(" AND (t.EXCH_NEW = ? OR (t.EXCH_NEW IS NULL AND t.EXCHANGE = ?))"), {exchange, exchange});
}

std::optional<QString> duplicatePrice(db::Database &db, const QDate &date, const QString &exchange)
{
    if (!date.isValid())
        return std::nullopt;
    Sql s(QStringLiteral("SELECT EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE FROM {CUDAILYPRICE} WHERE WDATE = %1")
              .arg(db.dialect().dateParam()),
          {date});
    if (exchange != QLatin1String("All"))
        s.add(QStringLiteral(" AND EXCHANGE = ?"), {exchange});
    // GROUP BY puts nulls together, so two rows of one contract that both lack a strike are found
    // as a pair.
    s.add(QStringLiteral(" GROUP BY EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE HAVING COUNT(*) > 1 "
                         "ORDER BY EXCHANGE, CONTNAME LIMIT 1"));
    auto q = db.query(s.text, s.binds);
    if (!q.next())
        return std::nullopt;
    QString contract = q.text(1);
    // A null or zero strike is not shown, so a contract without one appears by name alone, while
    // an option may read "ABC 100 CE".
    if (!q.isNull(2) && !q.decimal(2).isZero())
        contract += QLatin1Char(' ') + q.decimal(2).toString();
    if (!q.text(3).isEmpty())
        contract += QLatin1Char(' ') + q.text(3);
    // Passing the three texts to one arg call fills the markers in a single pass, so a percent
    // sign in a contract name is not taken for a marker.
    return QStringLiteral("Double Closing Rates Found for this date %1: %2 (%3)")
        .arg(DateText::format(date), contract, q.text(0));
}

// Grouping ignores the expiry, so one name listed with two different expiries counts as double.
// Contracts that expired before the date are not looked at.
std::optional<QString> duplicateContract(db::Database &db, const QDate &date)
{
    if (!date.isValid())
        return std::nullopt;
    auto q = db.query(QStringLiteral("SELECT EXCHANGE, CONTNAME FROM {CUCONTRACTS} WHERE EXPIRYDATE >= %1 "
                                     "GROUP BY EXCHANGE, CONTNAME HAVING COUNT(*) > 1 ORDER BY EXCHANGE, CONTNAME LIMIT 1")
                          .arg(db.dialect().dateParam()),
                      {date});
    if (!q.next())
        return std::nullopt;
    return QStringLiteral("Double Contract Found: %1 (%2)").arg(q.text(1), q.text(0));
}

// For t.SYMBOL and "ABC" this gives SUBSTR(t.SYMBOL, 1, 3) = ?. Unlike with LIKE, a % or _ in the
// prefix is an ordinary character. No AND is included, so the caller has to supply it.
Sql startsWith(const QString &expr, const QString &prefix)
{
    return Sql(QStringLiteral("SUBSTR(%1, 1, %2) = ?").arg(expr).arg(prefix.size()), {prefix});
}

void writeComplete(const QString &path, const std::function<void(const QString &)> &write)
{
    const QFileInfo info(path);
    // The folder has to exist before the writer opens the file.
    makeDocumentFolder(info.absolutePath());
    write(path);
}

// An invalid date gives an empty text.
QString fileDate(const QDate &date) { return date.toString(QStringLiteral("ddMMyyyy")); }

void checkPathPart(const QString &part, const QString &what)
{
    const QString problem = pathPartProblem(part);
    if (!problem.isEmpty())
        throw Refusal(QStringLiteral("The %1 \"%2\" cannot be part of a file name: %3").arg(what, part, problem));
}

report::ReportTable readPositionTable(db::Database &db, const QString &sql, const QVariantList &binds, const QStringList &numbers,
                                      const QStringList &dates, const RowHeading &heading)
{
    auto q = db.query(sql, binds);
    report::ReportTable t;
    const int n = q.record().count();
    // 1 is a number, 2 a date, 0 a value passed on as it came. A name in both lists is read as a
    // number.
    QList<int> kind;
    for (int i = 0; i < n; ++i) {
        // Names are raised to upper case before the case-sensitive lookup, so callers must give
        // their number and date columns in upper case.
        const QString f = q.record().fieldName(i).toUpper();
        t.fields << f;
        kind << (numbers.contains(f) ? 1 : dates.contains(f) ? 2 : 0);
    }
    if (heading)
        t.fields << QStringLiteral("CLIENT");
    while (q.next()) {
        QVariantList row;
        row.reserve(n + 1);
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            // Nulls stay empty rather than becoming zero, so a report can tell a missing figure
            // from a real one.
            if (v.isNull())
                row << QVariant();
            else if (kind[i] == 1)
                row << QVariant::fromValue(Decimal::fromVariant(v).roundHalfAway(6));
            else if (kind[i] == 2)
                row << QVariant(db::Query::toDate(v));
            else
                row << v;
        }
        // The callback sees the converted cells, but not yet the CLIENT cell, although the field
        // list already names it.
        if (heading)
            row << heading(t.fields, row);
        t.rows << row;
    }
    return t;
}

namespace {

// A number's text as the engine hands it out ("-12.5", "1e-05"); zero when
// empty, as the generic reader takes an empty text.
Decimal numberOfText(QByteArrayView text)
{
    // A stack buffer spares a string allocation for each number. Longer text, or text that does
    // not parse, takes the slower conversion below.
    char16_t wide[64];
    if (text.size() <= qsizetype(std::size(wide))) {
        // Going through uchar keeps a byte above 127 from being sign-extended into a different
        // character.
        for (qsizetype k = 0; k < text.size(); ++k)
            wide[k] = char16_t(uchar(text[k]));
        if (auto d = Decimal::parse(QStringView(wide, text.size())))
            return *d;
    }
    return Decimal::fromVariant(QVariant(QString::fromLatin1(text)));
}

// One column of a long read: the last value built and what it was built
// from. Rows of one client or contract repeat their codes, names, dates and
// constants, and a repeated value is the last one again, not a new copy.
struct ColumnValue {
    int kind = 0; // 0 text, 1 number, 2 date
    QByteArray source;
    // Tells a new column from one holding an empty text. Without it, an empty first cell would
    // match the empty source and yield a value that was never built.
    bool built = false;
    QVariant value;

    bool same(QByteArrayView bytes) const { return built && QByteArrayView(source) == bytes; }
    // Copies the bytes, because the view may point at memory that does not outlast the row, such
    // as the local double in readTextPositionTable.
    void keep(QByteArrayView bytes, QVariant v)
    {
        source.resize(bytes.size());
        // memcpy must not be given a null pointer, even for zero bytes, and an empty view may hold
        // one.
        if (!bytes.isEmpty())
            std::memcpy(source.data(), bytes.data(), size_t(bytes.size()));
        value = std::move(v);
        built = true;
    }
};

} // namespace

report::ReportTable readTextPositionTable(db::Database &db, const QString &sql, const QVariantList &binds,
                                          const QStringList &numbers, const QStringList &dates, const RowHeading &heading)
{
    db::RowReader r(db, sql, binds);
    report::ReportTable t;
    const int n = r.columnCount();
    // Lives across the rows, one entry per column, so each cell is compared with the last non-null
    // value above it.
    std::vector<ColumnValue> columns(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const QString f = r.columnName(i).toUpper();
        t.fields << f;
        columns[size_t(i)].kind = numbers.contains(f) ? 1 : dates.contains(f) ? 2 : 0;
    }
    if (heading)
        t.fields << QStringLiteral("CLIENT");
    while (r.next()) {
        QVariantList row;
        row.reserve(n + 1);
        for (int i = 0; i < n; ++i) {
            // A null leaves the remembered value alone: after X, null, X the third row still
            // reuses the first one's value.
            if (r.isNull(i)) {
                row << QVariant();
                continue;
            }
            ColumnValue &c = columns[size_t(i)];
            double real = 0;
            // Numbers the engine holds as binary doubles are compared by their eight bytes,
            // without being turned into text. Equal bytes mean an equal value; a zero of the other
            // sign is merely built again.
            if (c.kind == 1 && r.binaryDouble(i, real)) {
                // the generic reader's double, converted as it converts one
                const QByteArrayView bits(reinterpret_cast<const char *>(&real), sizeof real);
                if (!c.same(bits))
                    c.keep(bits, QVariant::fromValue(Decimal::fromDouble(real).roundHalfAway(6)));
            } else {
                const QByteArrayView bytes = c.kind == 1 ? r.number(i) : r.text(i);
                // Dates are compared by their text too, so r.date is called only when that text
                // changes.
                if (!c.same(bytes))
                    c.keep(bytes, c.kind == 1   ? QVariant::fromValue(numberOfText(bytes).roundHalfAway(6))
                                  : c.kind == 2 ? QVariant(r.date(i))
                                                : QVariant(QString::fromUtf8(bytes)));
            }
            row << c.value;
        }
        if (heading)
            row << heading(t.fields, row);
        t.rows << row;
    }
    return t;
}

// The field names are in upper case because the table readers deliver them so.
QList<report::ReportColumn> tradedColumns()
{
    using report::Align;
    using report::textColumn;
    const QString money = QStringLiteral("0.00");
    return {textColumn("MULTIPLIER", "Mult", 6, {}, Align::Right), textColumn("PURQTY", "Buy Qty", 9, {}, Align::Right),
            textColumn("PUR_VALUE", "Buy Value", 13, money, Align::Right, true), textColumn("SALEQTY", "Sale Qty", 9, {}, Align::Right),
            textColumn("SALE_VALUE", "Sale Value", 13, money, Align::Right, true), textColumn("NET_QTY", "Net Qty", 9, {}, Align::Right),
            textColumn("NET_VALUE", "Net Value", 13, money, Align::Right, true),
            textColumn("FUT_EXPO", "Fut Expo", 13, money, Align::Right, true)};
}

// The widths add up to 163: 33 for contract and strike, 85 for the traded columns and 45 for the
// last four. A column added to tradedColumns widens this layout as well.
QList<report::ReportColumn> contractRangeColumns()
{
    using report::Align;
    using report::textColumn;
    return QList<report::ReportColumn>{textColumn("SECURITYNAME", "Contract", 24),
                                       textColumn("STRK", "Strike", 9, QStringLiteral("0.00"), Align::Right)}
           + tradedColumns()
           + QList<report::ReportColumn>{textColumn("OPT_EXPO", "Opt Expo", 13, QStringLiteral("0.00"), Align::Right, true),
                                         textColumn("CLOSE_RATE", "Clos Rate", 10, QStringLiteral("0.0000"), Align::Right),
                                         textColumn("AVGRATE", "Avg Rate", 9, QStringLiteral("0.00"), Align::Right),
                                         textColumn("MTM", "MTM", 13, QStringLiteral("0.00"), Align::Right, true)};
}

QStringList clientGroupIds(db::Database &db)
{
    return db.texts(QStringLiteral("SELECT DISTINCT GROUPID FROM {ACGROUP} WHERE GROUPID IS NOT NULL ORDER BY GROUPID"));
}

QStringList commaList(const QString &text)
{
    QStringList out;
    // Skipping empty parts handles "a,,b"; the trimmed test also drops parts made of blanks, so
    // "a, ,b," gives a and b. Order and duplicates are kept.
    for (const QString &p : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            out << p.trimmed();
    return out;
}

} // namespace kovra::positions
