/*
 * Turns bill and margin rows into two client-by-client statements, one by period and one by month,
 * and lays each out as a grid or a report. The date boxes are checked first and become MtmArgs or
 * MonthArgs, from which the queries fill MtmLine records ordered by group. That order must be
 * kept, because fillMtmSheet closes a group when the name changes. For a grid, layMtmHeadings
 * gives the shape, and addStockSections must follow fillMtmSheet, which cuts the sheet back to
 * five rows. Amounts stay in rupees until they are shown.
 */
#include "positions/MtmSummary.h"

#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "positions/NetPosByMonth.h"
#include "positions/PositionCommon.h"

namespace kovra::positions {

QString noGroupHeading() { return QStringLiteral("(NO GROUP)"); }

namespace {

const Decimal kLakh(100000);

// An empty box gives a null date, while text that does not parse to a valid date is refused under
// the box's own name. The callers here test for emptiness first and so get a valid date back.
QDate boxDate(const DateBox &b)
{
    if (b.text.trimmed().isEmpty())
        return QDate();
    const auto d = DateText::parse(b.text.trimmed());
    if (!d || !d->isValid())
        throw Refusal(QStringLiteral("Invalid Date"), b.name);
    return *d;
}

// Reads the lines of a statement: group, client, name, then the amounts.
QList<MtmLine> readLines(db::Database &db, const Sql &s, int amounts)
{
    // The select list must put its amounts from column 3 on without a gap: mtmSummaryLines asks
    // for 6, mtmMonthLines for 13 (twelve months and the total).
    QList<MtmLine> out;
    auto q = db.query(s.text, s.binds);
    while (q.next()) {
        MtmLine l;
        l.group = q.text(0);
        l.client = q.text(1);
        l.name = q.text(2);
        for (int i = 0; i < amounts; ++i)
            l.amounts << q.decimal(3 + i);
        out << l;
    }
    return out;
}

// The clients of the user's reach joined as p; those without a group last.
Sql clientJoin(const BranchScope &scope, const QString &codeColumn)
{
    // The condition is glued straight after 1 = 1, so it has to bring its own leading AND or be
    // empty, and its binds travel with the text. The inner join drops rows whose code has no party
    // record.
    QVariantList binds;
    const QString cond = scope.condition(QStringLiteral("p"), binds);
    return Sql(QStringLiteral(" JOIN {CUPARTYMST} p ON p.PAR_CODE = %1 WHERE 1 = 1%2").arg(codeColumn, cond), binds);
}

// The CASE gives 0 to named groups and 1 to null ones, which puts the latter last however the
// database sorts nulls. It needs the party table under the alias p.
const QString kGroupOrder = QStringLiteral("CASE WHEN p.GROUPCLIENT IS NULL THEN 1 ELSE 0 END, p.GROUPCLIENT");

} // namespace

DatePair checkDatePair(const DateBox &from, const DateBox &to, const QString &what)
{
    // Emptiness is settled for both boxes before either is parsed, so a half-filled pair is
    // reported as missing even if the other box holds unreadable text.
    const bool noFrom = from.text.trimmed().isEmpty(), noTo = to.text.trimmed().isEmpty();
    if (noFrom && noTo)
        throw Refusal(what + QStringLiteral(" Is Missing"), from.name);
    // One bound alone would match no bill and show zeros as if there were none.
    if (noFrom)
        throw Refusal(from.caption + QStringLiteral(" Is Missing"), from.name);
    if (noTo)
        throw Refusal(to.caption + QStringLiteral(" Is Missing"), to.name);
    DatePair p{boxDate(from), boxDate(to)};
    if (p.from > p.to)
        throw Refusal(QStringLiteral("%1 is after %2").arg(from.caption, to.caption), from.name);
    return p;
}

MtmArgs checkMtmBoxes(const DateBox &from1, const DateBox &to1, const DateBox &from2, const DateBox &to2,
                      const DateBox &margin)
{
    MtmArgs a;
    const DatePair p1 = checkDatePair(from1, to1, QStringLiteral("Date 1"));
    const DatePair p2 = checkDatePair(from2, to2, QStringLiteral("Date 2"));
    if (margin.text.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Margin Date Is Missing"), margin.name);
    a.from1 = p1.from;
    a.to1 = p1.to;
    a.from2 = p2.from;
    a.to2 = p2.to;
    a.marginDate = boxDate(margin);
    return a;
}

QDate lastBillDate(db::Database &db, const QDate &from2, const QDate &to2)
{
    const QString d = db.dialect().dateParam();
    // The upper bound is exclusive, so a bill of to2 itself does not count: for 1 to 20 June the
    // latest date is sought from the 1st to the 19th.
    auto q = db.query(QStringLiteral("SELECT MAX(BILLDATE) FROM {CUBILL} WHERE BILLDATE >= %1 AND BILLDATE < %1").arg(d),
                      {from2, to2});
    // MAX without GROUP BY returns one row even when nothing matches, holding null, so having a
    // row does not prove there was a bill.
    if (q.next() && !q.isNull(0))
        return q.date(0);
    return to2.addDays(-1);
}

QList<MtmLine> mtmSummaryLines(db::Database &db, const MtmArgs &a)
{
    // The dates are bound in the order their placeholders stand in the text: E, A and B in the
    // select list, then the two periods of the bill filter. With periods of 1 April to 31 May and
    // 1 to 20 June, a bill of 10 April goes into E, one of 19 June into A and one of 20 June into
    // B. If from2 equals to2, A covers no day and its null sum becomes 0.
    const QString d = db.dialect().dateParam();
    // Each client's bills are read once, each bill summed into the periods it
    // lies in; the margin is summed apart, and both are looked up from the
    // clients of the user's reach, so that nothing is grouped twice.
    Sql s(QStringLiteral("SELECT p.GROUPCLIENT, p.PAR_CODE, p.PAR_NAME, COALESCE(b.A, 0), COALESCE(b.B, 0), "
                         "COALESCE(b.A, 0) + COALESCE(b.B, 0), COALESCE(m.D, 0), COALESCE(b.E, 0), "
                         "COALESCE(b.A, 0) + COALESCE(b.B, 0) + COALESCE(b.E, 0) FROM {CUPARTYMST} p "
                         "LEFT JOIN (SELECT CLIENTID AS CODE, SUM(NETAMT) FILTER (WHERE BILLDATE >= %1 AND BILLDATE <= %1) AS E, "
                         "SUM(NETAMT) FILTER (WHERE BILLDATE >= %1 AND BILLDATE <= %1) AS A, "
                         "SUM(NETAMT) FILTER (WHERE BILLDATE = %1) AS B FROM {CUBILL} "
                         "WHERE (BILLDATE >= %1 AND BILLDATE <= %1) OR (BILLDATE >= %1 AND BILLDATE <= %1) GROUP BY CLIENTID) b "
                         "ON b.CODE = p.PAR_CODE")
              .arg(d),
          {a.from1, a.to1, a.from2, a.to2.addDays(-1), a.to2, a.from1, a.to1, a.from2, a.to2});
    // The firm's own margin is that of PRO; its other PRO accounts are left out.
    s.add(QStringLiteral(" LEFT JOIN (SELECT CLIENTCD AS CODE, SUM(COALESCE(MARGIN, 0)) AS D FROM {CUMARGIN} WHERE WDATE = %1 "
                         "AND COALESCE(FILETYPE, 'MG13') NOT IN ('MG16', 'MG17') AND (CLIENTCD = 'PRO' OR NOT ")
              .arg(d),
          {a.marginDate});
    // Completes the NOT left open above, together with its own binds. PRO itself gets in by the
    // equality before the OR.
    s.add(startsWith(QStringLiteral("CLIENTCD"), QStringLiteral("PRO")));
    // Either a bill or a margin row is enough for a client to be listed. The brackets keep that OR
    // apart from the scope condition appended next, which would otherwise bind to the margin side
    // alone.
    s.add(QStringLiteral(") GROUP BY CLIENTCD) m ON m.CODE = p.PAR_CODE WHERE (b.CODE IS NOT NULL OR m.CODE IS NOT NULL)"));
    QVariantList binds;
    const QString scope = a.scope.condition(QStringLiteral("p"), binds);
    s.add(scope, binds);
    s.add(QStringLiteral(" ORDER BY %1, p.PAR_CODE, p.PAR_NAME").arg(kGroupOrder));
    return readLines(db, s, 6);
}

MonthArgs checkMonthBoxes(const DateBox &from, const DateBox &to)
{
    const DatePair p = checkDatePair(from, to, QStringLiteral("Date 1"));
    if (p.to >= p.from.addYears(1))
        throw Refusal(QStringLiteral("The range is over twelve months: a month's column would add two years together"),
                      to.name);
    MonthArgs a;
    a.from = p.from;
    a.to = p.to;
    return a;
}

QList<MtmLine> mtmMonthLines(db::Database &db, const MonthArgs &a)
{
    // Within twelve months each calendar month falls in one column, April first.
    const QString d = db.dialect().dateParam();
    Sql s(QStringLiteral("SELECT p.GROUPCLIENT, b.CLIENTID, p.PAR_NAME"));
    // Starting on the 1st makes each step of the loop land on a month's first day. The columns
    // thus span whole months, and the date filter further down trims the first and last to the
    // range asked for.
    QDate month(a.from.year(), a.from.month(), 1);
    // Fragments are kept by column with their own binds because calendar and column order differ:
    // a range from January to June meets JAN first, but APR comes first in the SQL, and the binds
    // must follow the text.
    QMap<int, Sql> byColumn;
    for (; month <= a.to; month = month.addMonths(1)) {
        // January gives (1 + 8) % 12 = 9 and April gives 0, so the months line up with the
        // captions of monthHeadings.
        const int col = (month.month() + 8) % 12; // APR 0 .. MAR 11
        byColumn[col] = Sql(QStringLiteral(", SUM(CASE WHEN b.BILLDATE >= %1 AND b.BILLDATE < %1 THEN b.NETAMT ELSE 0 END)").arg(d),
                            {month, month.addMonths(1)});
    }
    // Months outside the range still yield a column of 0, so the amounts stay at fixed places for
    // readLines.
    for (int col = 0; col < 12; ++col)
        s.add(byColumn.contains(col) ? byColumn[col] : Sql(QStringLiteral(", 0")));
    s.add(QStringLiteral(", SUM(b.NETAMT) FROM {CUBILL} b"));
    s.add(clientJoin(a.scope, QStringLiteral("b.CLIENTID")));
    s.add(QStringLiteral(" AND b.BILLDATE >= %1 AND b.BILLDATE <= %1 AND ").arg(d), {a.from, a.to});
    s.add(startsWith(QStringLiteral("b.BILLNO"), QStringLiteral("DLY")));
    s.add(QStringLiteral(" GROUP BY p.GROUPCLIENT, b.CLIENTID, p.PAR_NAME ORDER BY %1, b.CLIENTID, p.PAR_NAME").arg(kGroupOrder));
    return readLines(db, s, 13);
}

// In lakhs 1,234,567 becomes 12.34567 and is shown as 12.35; in rupees the amount passes through
// unrounded.
Decimal mtmShown(const Decimal &amount, bool lakhs) { return lakhs ? (amount / kLakh).roundHalfAway(2) : amount; }

MtmHeadings summaryHeadings(const QString &company)
{
    MtmHeadings h;
    h.company = company;
    h.captions = {QStringLiteral("MTM"), QStringLiteral("TODAY BILL"), QStringLiteral("MTD (A+B)"), QStringLiteral("USED MARGIN"),
                  QStringLiteral("MTM"), QStringLiteral("ATD (C+E)")};
    h.letters = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"),
                 QStringLiteral("F")};
    // Column 0 is the row header, 1 to 3 describe the client and 4 to 9 hold the six amounts; 10
    // to 13 have no caption but give addStockSections the 13 columns its futures section fills.
    // The number 14 is also how layMtmHeadings and fillMtmSheet tell this grid from the monthly
    // one.
    h.columns = 14;
    h.widths = {{1, 60}, {2, 80}, {13, 100}};
    for (int c = 3; c <= 12; ++c)
        h.widths[c] = 120;
    return h;
}

MtmHeadings monthHeadings(const QString &company)
{
    MtmHeadings h;
    h.company = company;
    h.captions = {QStringLiteral("APR"), QStringLiteral("MAY"), QStringLiteral("JUN"), QStringLiteral("JUL"), QStringLiteral("AUG"),
                  QStringLiteral("SEP"), QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC"), QStringLiteral("JAN"),
                  QStringLiteral("FEB"), QStringLiteral("MAR"), QStringLiteral("TOTAL")};
    for (char l = 'A'; l <= 'M'; ++l)
        h.letters << QString(QLatin1Char(l));
    h.columns = 18;
    h.widths = {{1, 60}, {2, 80}};
    for (int c = 3; c <= 8; ++c)
        h.widths[c] = 120;
    for (int c = 9; c <= 16; ++c)
        h.widths[c] = 100;
    return h;
}

NetPosSheet layMtmHeadings(const MtmHeadings &h)
{
    NetPosSheet s;
    s.fixedRows = 1;
    s.setShape(5, h.columns);
    s.widths = h.widths;
    const int last = 3 + int(h.captions.size());
    s.setText(0, 1, h.company);
    s.merge(0, 1, h.columns == 14 ? 9 : h.columns - 1);
    s.at(0, 1).bold = s.at(0, 1).centred = true;
    const QStringList fixed{QStringLiteral("CLIENT ID"), QStringLiteral("GROUP"), QStringLiteral("CLIENT NAME")};
    for (int c = 1; c <= last; ++c) {
        s.setText(1, c, c <= 3 ? fixed[c - 1] : h.captions[c - 4]);
        if (c >= 4)
            s.setText(2, c, h.letters[c - 4]);
        for (int r : {1, 2})
            s.at(r, c).bold = s.at(r, c).centred = true;
    }
    return s;
}

void setSummaryPeriods(NetPosSheet &s, const QString &from1, const QString &to1, const QString &lastBill, const QString &to2,
                       const QString &margin)
{
    for (int c = 4; c <= 9; ++c)
        s.setText(3, c, c == 8 ? QStringLiteral("From ") + from1 : QStringLiteral("AS ON "));
    // In column order 4 to 9: A is dated by the last bill, B, C and F by to2, D by the margin
    // date, and E ends at to1.
    const QStringList row4{lastBill, to2, to2, margin, QStringLiteral(" To ") + to1, to2};
    for (int c = 4; c <= 9; ++c)
        s.setText(4, c, row4[c - 4]);
    for (int r : {3, 4})
        for (int c = 3; c <= 9; ++c)
            s.at(r, c).bold = s.at(r, c).centred = true;
}

namespace {
// A client's and a group's amounts as money, to the paisa (or to a hundredth
// of a lakh); the grand total in plain notation, as its sum is written.
const QString kMoney = QStringLiteral("0.00");
} // namespace

void fillMtmSheet(NetPosSheet &s, const QList<MtmLine> &lines, bool lakhs)
{
    s.setShape(5, s.columnCount());
    // Without lines the number of amounts comes from the sheet's width, so a grand total of zeros
    // still fills its columns. Otherwise the first line decides, and the others must carry as many
    // amounts.
    const int amounts = lines.isEmpty() ? (s.columnCount() == 14 ? 6 : 13) : int(lines.first().amounts.size());
    const int lastCol = s.columnCount() - 1;
    QList<Decimal> group(amounts), grand(amounts);
    int row = 5;
    // Sums arrive exact and are converted only here: two clients with 400 rupees each show 0.00 in
    // lakhs, yet their total of 800 shows 0.01.
    auto totalRow = [&](int r, const QString &label, const QList<Decimal> &sums, int boldTo, const QString &pattern) {
        s.setText(r, 3, label);
        for (int i = 0; i < amounts; ++i) {
            s.setNumber(r, 4 + i, mtmShown(sums[i], lakhs), pattern);
            s.at(r, 4 + i).centred = true;
        }
        s.setBold(r, 1, boldTo);
    };
    for (int i = 0; i < lines.size(); ++i) {
        const MtmLine &l = lines[i];
        // Groups are found by comparing neighbours, so a group split over separate places in the
        // list would get two headings and two totals.
        if (i == 0 || l.group != lines[i - 1].group) {
            s.setText(row, 2, l.group.isEmpty() ? noGroupHeading() : l.group);
            s.at(row, 2).bold = true;
        }
        s.setText(row, 1, l.client);
        s.at(row, 1).centred = true;
        s.setText(row, 3, l.name);
        for (int k = 0; k < amounts; ++k) {
            s.setNumber(row, 4 + k, mtmShown(l.amounts[k], lakhs), kMoney);
            s.at(row, 4 + k).centred = true;
            group[k] += l.amounts[k];
            grand[k] += l.amounts[k];
        }
        ++row;
        // The size test comes first, so the last line closes its group without reading lines[i +
        // 1], which does not exist there.
        if (i + 1 == lines.size() || lines[i + 1].group != l.group) {
            totalRow(row, QStringLiteral("Total"), group, amounts == 6 ? 9 : lastCol, kMoney);
            group = QList<Decimal>(amounts);
            // Two clients on rows 5 and 6 put Total on row 7 and the next group on row 9, with row
            // 8 blank.
            row += 2;
        }
    }
    // a blank row, then the grand total (the two empty rows of a grid without clients kept)
    const int grandRow = std::max(row, s.rowCount()) + (lines.isEmpty() ? 1 : 0);
    totalRow(grandRow, QStringLiteral("G.TOTAL"), grand, amounts == 6 ? 9 : lastCol, QString());
    for (int c = 4 + amounts; c <= lastCol; ++c)
        s.setNumber(grandRow, c, Decimal());
}

void addStockSections(NetPosSheet &s, const QDate &asOn, const QList<FutureStock> &futures, const QList<OptionStock> &options)
{
    auto title = [&](int r, const QString &text) {
        s.setText(r, 1, text);
        s.merge(r, 1, 13);
        s.setBold(r, 1, 13);
    };
    auto headings = [&](int r, const QStringList &texts) {
        for (int c = 1; c <= texts.size(); ++c) {
            s.setText(r, c, texts[c - 1]);
            s.at(r, c).centred = true;
        }
        s.setBold(r, 1, 13);
    };
    // Counted from the sheet's current end to leave one blank row; the options repeat this after
    // the futures have lengthened the sheet.
    int row = s.rowCount() + 1;
    title(row++, QStringLiteral("CURRENCY FUTURE STOCK DETAILS"));
    QStringList fut{QStringLiteral("COMPANY"), QStringLiteral("Opening Stock"), QStringLiteral("AVERAGE PRICE")};
    // Four months give eight headings; with the three before and the two after they make 13,
    // matching the code and twelve values of each row below.
    for (const QDate &k : monthKeys(asOn))
        fut << monthKey(k) << QStringLiteral("AVERAGE PRICE ") + monthKey(k);
    fut << QStringLiteral("STOCK AS ON ") + DateText::format(asOn) << QStringLiteral("Average Price");
    headings(row++, fut);
    for (const FutureStock &f : futures) {
        s.setText(row, 1, f.code);
        const QList<Decimal> v{f.qtyBefore, f.priceBefore, f.qty[0], f.price[0], f.qty[1], f.price[1],
                               f.qty[2],    f.price[2],    f.qty[3], f.price[3], f.qtyAsOn, f.priceAsOn};
        for (int i = 0; i < v.size(); ++i)
            s.setNumber(row, 2 + i, v[i]);
        ++row;
    }
    row = s.rowCount() + 1;
    title(row++, QStringLiteral("CURRENCY OPTIONS STOCK DETAILS"));
    headings(row++, {QStringLiteral("COMPANY"), QStringLiteral("Strike Price"), QStringLiteral("OPT TYPE"), QStringLiteral("EXPIRY MONTH"),
                     DateText::format(asOn.addDays(-1)), DateText::format(asOn), QStringLiteral("AVERAGE PRICE "),
                     QStringLiteral("CLOSING PRICE"), QStringLiteral("Option MTM Profit & Loss"), QStringLiteral("Total RISK in option")});
    for (const OptionStock &o : options) {
        s.setText(row, 1, o.code);
        s.setNumber(row, 2, o.strike);
        s.setText(row, 3, o.optionType);
        s.setText(row, 4, o.expiryMonth);
        const QList<Decimal> v{o.qtyBefore, o.qtyOpen, o.price, o.close, o.mtm, Decimal()};
        for (int i = 0; i < v.size(); ++i)
            s.setNumber(row, 5 + i, v[i]);
        ++row;
    }
}

namespace {

report::ReportLayout mtmLayout(const QString &name, const QString &title, const QString &company, const QStringList &amounts,
                               const QStringList &captions, bool lakhs)
{
    // The lists amounts (field names) and captions (headings) are paired by index, so both need
    // the same length.
    report::ReportLayout l;
    l.name = name;
    l.title = title;
    l.setText(QStringLiteral("Company"), company);
    l.setText(QStringLiteral("Amounts"), lakhs ? QStringLiteral("In Lacs") : QStringLiteral("In Rupees"));
    l.orientation = report::Orientation::Landscape;
    l.columns << report::textColumn("CLIENTID", "Client", 10) << report::textColumn("PAR_NAME", "Name", 24);
    // Money to two places; in lakhs the exact amount is kept and shown to two
    // places, so that totals are rounded once.
    const QString pattern = QStringLiteral("0.00");
    for (int i = 0; i < amounts.size(); ++i)
        l.columns << report::textColumn(amounts[i].toLatin1().constData(), captions[i].toLatin1().constData(), 12, pattern,
                                        report::Align::Right, true);
    report::ReportGroup g;
    g.field = QStringLiteral("groupclient");
    g.header = QStringLiteral("Group: {value}");
    g.footer = QStringLiteral("Total");
    l.groups << g;
    l.grandTotalCaption = QStringLiteral("G.TOTAL");
    return l;
}

// Not rounded, unlike mtmShown: 1,234,567 goes out as 12.34567 and the column's pattern shortens
// it.
QVariant reportAmount(const Decimal &v, bool lakhs) { return QVariant::fromValue(lakhs ? v / kLakh : v); }

} // namespace

report::ReportLayout mtmDetailLayout(const QString &company, bool lakhs)
{
    return mtmLayout(QStringLiteral("MTMdetail"), QStringLiteral("MTM Summary"), company,
                     {QStringLiteral("CURR_MONTH"), QStringLiteral("TODAY"), QStringLiteral("NETMTM"), QStringLiteral("MARGIN"),
                      QStringLiteral("ASON_LASTMONTH"), QStringLiteral("TOTALMTM")},
                     {QStringLiteral("MTM (A)"), QStringLiteral("Today Bill (B)"), QStringLiteral("MTD A+B (C)"),
                      QStringLiteral("Used Margin (D)"), QStringLiteral("MTM (E)"), QStringLiteral("ATD C+E (F)")},
                     lakhs);
}

report::ReportTable mtmDetailTable(const QList<MtmLine> &lines, const MtmArgs &args, const QString &text1, const QString &text2,
                                   const QDate &lastBill, const QString &text4, const QString &text5)
{
    // Rows are plain lists matched to the fields by position, 17 of each, so a field added or
    // moved here needs the same change in the loop.
    report::ReportTable t;
    t.fields = {QStringLiteral("groupclient"), QStringLiteral("CLIENTID"), QStringLiteral("PAR_NAME"), QStringLiteral("ASON_LASTMONTH"),
                QStringLiteral("CURR_MONTH"), QStringLiteral("TODAY"), QStringLiteral("NETMTM"), QStringLiteral("MARGIN"),
                QStringLiteral("TOTALMTM"), QStringLiteral("CLMARGIN"), QStringLiteral("USED_MARGIN"), QStringLiteral("BAL_MARGIN"),
                QStringLiteral("DATE1FR"), QStringLiteral("DATE1TO"), QStringLiteral("DATE2FR"), QStringLiteral("DATE2TO"),
                QStringLiteral("MARDT")};
    for (const MtmLine &l : lines) {
        const auto &a = l.amounts; // A, B, C, D, E, F
        const bool k = args.lakhs;
        // E comes ahead of A in the record, hence a[4] before a[0]. The three zeros fill CLMARGIN,
        // USED_MARGIN and BAL_MARGIN, and DATE2FR carries the last bill date.
        t.rows << QVariantList{l.group.isEmpty() ? noGroupHeading() : l.group, l.client, l.name, reportAmount(a[4], k),
                               reportAmount(a[0], k), reportAmount(a[1], k), reportAmount(a[2], k), reportAmount(a[3], k),
                               reportAmount(a[5], k), QVariant::fromValue(Decimal()), QVariant::fromValue(Decimal()),
                               QVariant::fromValue(Decimal()), text1, text2, DateText::format(lastBill), text4, text5};
    }
    return t;
}

report::ReportLayout mtmMonthLayout(const QString &company, bool lakhs)
{
    // The captions serve as field names as well; mtmMonthTable takes its fields from the same
    // list, which keeps layout and data in step.
    const MtmHeadings h = monthHeadings(company);
    return mtmLayout(QStringLiteral("MTMdetail_month"), QStringLiteral("MTM Summary Month Wise"), company, h.captions, h.captions,
                     lakhs);
}

report::ReportTable mtmMonthTable(const QList<MtmLine> &lines, bool lakhs)
{
    report::ReportTable t;
    t.fields = {QStringLiteral("groupclient"), QStringLiteral("CLIENTID"), QStringLiteral("par_name")};
    t.fields += monthHeadings(QString()).captions;
    for (const MtmLine &l : lines) {
        QVariantList row{l.group.isEmpty() ? noGroupHeading() : l.group, l.client, l.name};
        for (const Decimal &a : l.amounts)
            row << reportAmount(a, lakhs);
        t.rows << row;
    }
    return t;
}

} // namespace kovra::positions
