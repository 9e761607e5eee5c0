/*
 * Builds the trade check list from CUTRNMAST in three forms that share one SQL builder, querySql.
 * checkListReport runs nothing: it returns a layout carrying the SQL, its binds and the columns.
 * checkListGrid runs the query itself and builds finished rows for a sheet, and checkListText
 * prints a table fetched beforehand as paged plain text. The report and the text find their
 * columns by SQL alias, the grid by position, so a renamed alias or a moved column has to be
 * followed in the matching places. Totals in the grid and the text are signed sums, with sells
 * counting negative.
 */
#include "trades/TradeCheckList.h"

#include "core/Decimal.h"
#include "core/Refusal.h"
#include "db/Database.h"

#include <QLocale>

#include <functional>
#include <optional>

namespace kovra::trades {

namespace checklist_detail {

// ContractNotes and Grid share a select list; ContractNotes alone joins the contract notes, adds
// their number and names the brokerage trn_Brok.
enum class Query { Plain, ContractNotes, Grid };

// The binds stand in the order of the question marks in the text, so a condition and its bind are
// added together.
struct Sql {
    QString text;
    QVariantList binds;
};

// The query of one of the three presentations; the columns in their order.
Sql querySql(const CheckListRequest &r, Query kind)
{
    if (!r.from.isValid() || !r.to.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    // A blank box leaves this unset and adds no condition, while a typed 0 is a real limit and
    // does add one.
    std::optional<Decimal> value;
    if (!r.valueText.trimmed().isEmpty()) {
        value = Decimal::parse(r.valueText);
        if (!value)
            throw Refusal(QStringLiteral("Value>= must be a number!"), QStringLiteral("Text3"));
    }
    // The client code shown: the actual code, or the client's short code on
    // the exchange; the contract-note variant shows the short code where
    // there is one.
    const QString shown = kind == Query::ContractNotes ? QStringLiteral("COALESCE(p1.SHORTCODE, t.CLIENTCODE)")
                          : r.shortCodes               ? QStringLiteral("p1.SHORTCODE")
                                                       : QStringLiteral("p.PAR_CODE");
    // The side comes from the sign of the quantity; a quantity of 0 reads as Buy.
    const QString buySell = QStringLiteral("CASE WHEN t.TRN_QTY < 0 THEN 'Sell' ELSE 'Buy' END");
    // Signed like the quantity: a sale of 50 at 200 has TRN_QTY -50 and a value of -10000. The
    // Value column and the Value>= condition use this same expression.
    const QString value2 = QStringLiteral("t.TRN_QTY * t.TRADEPRICE");
    QString columns;
    switch (kind) {
    case Query::Plain:
        columns = QStringLiteral("t.EXCHANGE AS exchange, t.USERID AS userid, t.SYMBOL AS symbol, t.EXPIRYDATE AS expirydate, "
                                 "t.MULTIPLIER AS multiplier, t.TRADE_TIME AS trade_time, t.TRADE_DATE AS trade_date, "
                                 "t.TRADENO AS tradeno, %4 AS orderno, %1 AS buysell, t.TRN_QTY AS qty, "
                                 "t.TRADEPRICE AS tradeprice, %2 AS Value, %3 AS clientcode, t.ORGCLIENTID AS orgclientid, "
                                 "p.PAR_NAME AS par_name, p.ITAXNO AS itaxno, t.NETPRICE AS netprice, "
                                 "COALESCE(t.TRN_BROK, 0) AS Brok, t.ORDER_TIME AS order_time");
        break;
    case Query::ContractNotes:
    case Query::Grid:
        // checkListGrid reads these 22 columns by index, 0 for exchange to 21 for userid;
        // inserting or moving one here shifts its headings, patterns and totals.
        columns = QStringLiteral("t.EXCHANGE AS exchange, %3 AS clientcode, p.PAR_NAME AS par_name, t.ORGCLIENTID AS orgclientid, "
                                 "t.TRADENO AS tradeno, t.TRADE_TIME AS trade_time, t.TRADE_DATE AS trade_date, "
                                 "%5 AS orderno, t.ORDER_TIME AS order_time, t.SYMBOL AS symbol, t.EXPIRYDATE AS expirydate, "
                                 "t.OPTIONTYPE AS optiontype, t.STRIKEPRICE AS strikeprice, t.MULTIPLIER AS multiplier, "
                                 "%1 AS buysell, t.TRN_QTY AS qty, t.TRADEPRICE AS tradeprice, %2 AS Value, "
                                 "t.NETPRICE AS netprice, p.ITAXNO AS itaxno, COALESCE(t.TRN_BROK, 0) AS %4, t.USERID AS userid");
        // Appended last, so the positions of the shared columns stay as they are.
        if (kind == Query::ContractNotes)
            columns += QStringLiteral(", pc.CONTNO AS contno");
        break;
    }
    // The order number as the query gives it: its digits however long (its
    // 21 digits fit no decimal; a cast to text would show a company file's
    // form of it).
    const QString orderNo = QStringLiteral("t.ORDERNO");
    // %4 differs between the lists: the order number in the plain one, the alias of the brokerage
    // in the other, where the order number is %5. The multi-argument arg fills all places at once,
    // so the order of the arguments has to match.
    columns = kind == Query::Plain ? columns.arg(buySell, value2, shown, orderNo)
                                   : columns.arg(buySell, value2, shown,
                                                 kind == Query::ContractNotes ? QStringLiteral("trn_Brok") : QStringLiteral("Brok"),
                                                 orderNo);

    Sql s;
    // Inner joins: a trade is listed when its client has both a party row and a CUPARTYMST_FIXES
    // row for the trade's exchange.
    s.text = QStringLiteral("SELECT ") + columns
             + QStringLiteral(" FROM {CUTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                              "JOIN {CUPARTYMST_FIXES} p1 ON p1.PARTY_CD = p.PAR_CODE AND p1.EXCHANGE = t.EXCHANGE");
    // A client's contract note of the day on the trade's own exchange: one
    // row at most, so a trade is listed once.
    if (kind == Query::ContractNotes)
        s.text += QStringLiteral(" JOIN {CUPARTYCONT} pc ON pc.PDATE = t.TRADE_DATE AND pc.PARTY_CD = t.CLIENTCODE "
                                 "AND pc.EXCHANGE = t.EXCHANGE");
    s.text += QStringLiteral(" WHERE t.TRADE_DATE >= ? AND t.TRADE_DATE <= ? AND t.EXCHANGE = ? "
                             "AND t.TRADESTATUS NOT IN ('BF', 'CF', 'CL')");
    s.binds << r.from << r.to << r.exchange;
    // Compared with the actual client code, also when short codes are shown.
    if (!r.client.isEmpty()) {
        s.text += QStringLiteral(" AND t.CLIENTCODE = ?");
        s.binds << r.client;
    }
    if (!r.userId.isEmpty()) {
        s.text += QStringLiteral(" AND t.USERID = ?");
        s.binds << r.userId;
    }
    if (value) {
        s.text += QStringLiteral(" AND ") + value2 + QStringLiteral(" >= ?");
        s.binds << QVariant::fromValue(*value);
    }
    // The clearing member's own trades are left out; an exchange without one
    // leaves nothing out.
    if (!r.includeCm) {
        // The null test in the subquery matters: one null COMCMID among the values would keep NOT
        // IN from being true for any trade, and the list would come out empty.
        s.text += QStringLiteral(" AND t.CLIENTCODE NOT IN (SELECT a.COMCMID FROM {CUPARA} a WHERE a.EXCHANGE = ? AND a.COMCMID IS NOT NULL)");
        s.binds << r.exchange;
    }
    // A client may have no short code; the empty string gives such rows one place in the order
    // whichever way the engine sorts nulls. TRN_SLNO ends each order below, so trades with equal
    // keys keep a fixed sequence.
    const QString client = QStringLiteral("COALESCE(") + shown + QStringLiteral(", '')");
    switch (r.order) {
    case CheckListRequest::Order::DateClient:
        s.text += QStringLiteral(" ORDER BY t.TRADE_DATE, %1, t.TRN_SLNO").arg(client);
        break;
    case CheckListRequest::Order::ClientDate:
        s.text += QStringLiteral(" ORDER BY %1, t.TRADE_DATE, t.TRN_SLNO").arg(client);
        break;
    case CheckListRequest::Order::DateTradeNo:
        s.text += QStringLiteral(" ORDER BY t.TRADE_DATE, t.TRADENO, t.TRN_SLNO");
        break;
    }
    return s;
}

// The C locale keeps the month names English on a machine of any language: 5 March 2026 gives
// 05-Mar-2026.
QString longDate(const QDate &d) { return QLocale::c().toString(d, QStringLiteral("dd-MMM-yyyy")); }

} // namespace checklist_detail
using namespace checklist_detail;

report::ReportLayout checkListReport(const CheckListRequest &r, CheckListVariant variant)
{
    using report::Align;
    using report::ReportColumn;
    const bool notes = variant == CheckListVariant::ContractNotes;
    const Sql s = querySql(r, notes ? Query::ContractNotes : Query::Plain);
    report::ReportLayout l;
    l.name = notes ? QStringLiteral("TrdChk_new") : QStringLiteral("TrdChk");
    l.title = QStringLiteral("Trade Check List");
    l.setText(QStringLiteral("Company"), r.companyName);
    l.setText(QStringLiteral("Date"), QStringLiteral("Date From - %1 To %2").arg(longDate(r.from), longDate(r.to)));
    l.setText(QStringLiteral("Exchange"), QStringLiteral("Exchange :-") + r.exchange);
    // Landscape on the wide continuous paper of the dot-matrix printers.
    l.setUserPaper(2400, 3500);
    l.orientation = report::Orientation::Landscape;
    l.linesPerPage = kCheckListLinesPerPage;
    // `field` must be the alias in the SQL of the chosen variant, as with trn_Brok for contract
    // notes and Brok for the plain list; `total` marks a column for the sum line.
    auto col = [](const char *field, const char *caption, int width, Align a = Align::Left, const char *pattern = "",
                  bool total = false) {
        return report::textColumn(field, caption, width, QString::fromLatin1(pattern), a, total);
    };
    if (!notes)
        l.columns = {col("exchange", "Exch", 4),
                     col("userid", "User Id", 8),
                     col("symbol", "Symbol", 8),
                     col("expirydate", "Expiry", 10, Align::Left, "dd-MM-yyyy"),
                     col("multiplier", "Mult", 5, Align::Right),
                     col("trade_time", "Time", 8),
                     col("trade_date", "Date", 10, Align::Left, "dd-MM-yyyy"),
                     col("tradeno", "Trade No", 8, Align::Right),
                     col("orderno", "Order No", 16, Align::Right),
                     col("buysell", "B/S", 4),
                     col("qty", "Qty", 8, Align::Right, "", true),
                     col("tradeprice", "Price", 9, Align::Right, "0.0000"),
                     col("Value", "Value", 13, Align::Right, "0.00", true),
                     col("clientcode", "Client", 10),
                     col("orgclientid", "Org Client", 10),
                     col("par_name", "Name", 16),
                     col("itaxno", "PAN", 10),
                     col("netprice", "Net Price", 9, Align::Right, "0.0000"),
                     col("Brok", "Brok", 9, Align::Right, "0.00", true),
                     col("order_time", "Ord Time", 8)};
    else
        l.columns = {col("exchange", "Exch", 4),
                     col("clientcode", "Client", 10),
                     col("par_name", "Name", 16),
                     col("orgclientid", "Org Client", 10),
                     col("tradeno", "Trade No", 8, Align::Right),
                     col("trade_time", "Time", 8),
                     col("trade_date", "Date", 10, Align::Left, "dd-MM-yyyy"),
                     col("orderno", "Order No", 16, Align::Right),
                     col("order_time", "Ord Time", 8),
                     col("symbol", "Symbol", 8),
                     col("expirydate", "Expiry", 10, Align::Left, "dd-MM-yyyy"),
                     col("optiontype", "Opt", 3),
                     col("strikeprice", "Strike", 8, Align::Right),
                     col("multiplier", "Mult", 5, Align::Right),
                     col("buysell", "B/S", 4),
                     col("qty", "Qty", 8, Align::Right, "", true),
                     col("tradeprice", "Price", 9, Align::Right, "0.0000"),
                     col("Value", "Value", 13, Align::Right, "0.00", true),
                     col("netprice", "Net Price", 9, Align::Right, "0.0000"),
                     col("itaxno", "PAN", 10),
                     col("trn_Brok", "Brok", 9, Align::Right, "0.00", true),
                     col("userid", "User Id", 8),
                     col("contno", "Cont No", 12)};
    l.grandTotalCaption = QStringLiteral("TOTAL : -");
    l.sql = s.text;
    l.binds = s.binds;
    return l;
}

CheckListGrid checkListGrid(db::Database &db, const CheckListRequest &r)
{
    // Query::Grid follows the short-code choice of the request, which the contract-note query does
    // not.
    const Sql s = querySql(r, Query::Grid);
    CheckListGrid g;
    g.headings = {QStringLiteral("Exchange"),     QStringLiteral("Client Code"), QStringLiteral("Client Name"),
                  QStringLiteral("Org. Client"),  QStringLiteral("Trade No."),   QStringLiteral("Trade Time"),
                  QStringLiteral("Trade Date"),   QStringLiteral("Order No."),   QStringLiteral("Order Time"),
                  QStringLiteral("Symbol"),       QStringLiteral("Expiry Date"), QStringLiteral("Option Type"),
                  QStringLiteral("Strike Price"), QStringLiteral("Multiplier"),  QStringLiteral("Buy/Sale"),
                  QStringLiteral("Qty."),         QStringLiteral("Trade Price"), QStringLiteral("Value"),
                  QStringLiteral("Net. Price"),   QStringLiteral("Pan No."),     QStringLiteral("Brok."),
                  QStringLiteral("Userid")};
    // The index is the column's position in the query: 6 and 10 are dates, 15 the quantity, 16 and
    // 18 prices, 17 and 20 the value and brokerage. The rest stay empty.
    g.patterns = QStringList(22);
    g.patterns[6] = g.patterns[10] = QStringLiteral("dd-MM-yyyy");
    g.patterns[15] = QStringLiteral("0");
    g.patterns[16] = g.patterns[18] = QStringLiteral("0.0000");
    g.patterns[17] = g.patterns[20] = QStringLiteral("0.00");

    // Rows are kept at 22 cells even for a single text, so titles, trades and the total have the
    // same width.
    auto titled = [](const QString &text) {
        QVariantList row(22);
        row[0] = text;
        return row;
    };
    g.rows << titled(r.companyName)
           << titled(QStringLiteral("Date From - %1 To %2").arg(longDate(r.from), longDate(r.to)))
           << titled(QStringLiteral("Exchange :-") + r.exchange);
    Decimal qty, value, brok;
    auto q = db.query(s.text, s.binds);
    // Columns read as decimals so the sheet gets numbers. The trade number, 4, is added in the
    // test below; the order number, 7, goes through as text because its digits can be more than a
    // decimal holds.
    const QList<int> numbers = {12, 13, 15, 16, 17, 18, 20};
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < 22; ++c) {
            const QVariant v = q.value(c);
            // A null stays an empty cell and does not turn into 0 or an empty text, so a missing
            // strike shows blank.
            if (v.isNull())
                row << QVariant();
            else if (c == 6 || c == 10)
                row << q.date(c);
            else if (numbers.contains(c) || c == 4)
                row << QVariant::fromValue(q.decimal(c));
            else
                row << q.text(c);
        }
        qty = qty + q.decimal(15);
        value = value + q.decimal(17);
        brok = brok + q.decimal(20);
        g.rows << row;
        // Counts trades alone: with 5 trades there are 12 rows, made of 3 titles, 5 trades, 3
        // blank rows and the total, and tradeRows is 5.
        ++g.tradeRows;
    }
    for (int i = 0; i < 3; ++i)
        g.rows << QVariantList(22);
    QVariantList total(22);
    total[0] = QStringLiteral("TOTAL : -");
    total[15] = QVariant::fromValue(qty);
    total[17] = QVariant::fromValue(value);
    total[20] = QVariant::fromValue(brok);
    g.rows << total;
    return g;
}

QString checkListSheetName() { return QStringLiteral("Trade_Log_Register.xlsx"); }

QString checkListText(const report::ReportTable &t, const CheckListRequest &r, CheckListVariant variant)
{
    const bool notes = variant == CheckListVariant::ContractNotes;
    struct Cell {
        const char *field;
        const char *heading;
        int width;
        bool right;
        const char *pattern;
    };
    // Each trade takes two lines: who and when, then what and at what price.
    QList<Cell> first = {{"trade_date", "Trade Date", 10, false, "dd-MM-yyyy"},
                               {"trade_time", "Time", 8, false, ""},
                               {"tradeno", "Trade No", 8, true, ""},
                               {"orderno", "Order No", 16, true, ""},
                               {"order_time", "Ord Time", 8, false, ""},
                               {"userid", "User Id", 10, false, ""},
                               {"clientcode", "Client", 10, false, ""},
                               {"orgclientid", "Org Client", 12, false, ""},
                               {"par_name", "Client Name", 30, false, ""},
                               {"itaxno", "PAN", 10, false, ""},
                               {"contno", "Cont No", 14, false, ""}};
    QList<Cell> second = {{"symbol", "Symbol", 10, false, ""},
                                {"expirydate", "Expiry", 10, false, "dd-MM-yyyy"},
                                {"optiontype", "Opt", 3, false, ""},
                                {"strikeprice", "Strike", 10, true, ""},
                                {"multiplier", "Mult", 8, true, ""},
                                {"buysell", "B/S", 4, false, ""},
                                {"qty", "Qty", 10, true, ""},
                                {"tradeprice", "Trade Price", 12, true, "0.0000"},
                                {"Value", "Value", 16, true, "0.00"},
                                {"netprice", "Net Price", 12, true, "0.0000"},
                                {notes ? "trn_Brok" : "Brok", "Brok", 12, true, "0.00"}};
    // Only the fields the variant's query gives (the plain one has neither
    // option type, strike nor contract note).
    for (QList<Cell> *cells : {&first, &second})
        cells->removeIf([&](const Cell &c) { return t.indexOf(QString::fromLatin1(c.field)) < 0; });
    // The width of the trade date column and the blank after it, 10 + 1, so the second line starts
    // under the time. The total line puts its 9-character caption into this space.
    const int indent = 11;
    // A left-aligned text is cut to its width, but a number is replaced by asterisks: 1234567 cut
    // to 6 characters would read as 123456, a believable wrong amount.
    auto fit = [](const QString &text, int width, bool right) -> QString {
        if (text.size() > width)
            return right ? QString(width, QLatin1Char('*')) : text.left(width);
        return right ? text.rightJustified(width) : text.leftJustified(width);
    };
    auto lineOf = [&](const QList<Cell> &cells, int pad, const std::function<QString(const Cell &)> &text) {
        QString out(pad, QLatin1Char(' '));
        for (const Cell &c : cells)
            out += fit(text(c), c.width, c.right) + QLatin1Char(' ');
        while (out.endsWith(QLatin1Char(' ')))
            out.chop(1);
        return out;
    };
    auto heading = [](const Cell &c) { return QString::fromLatin1(c.heading); };

    QStringList body;
    Decimal qty, value, brok;
    for (const QVariantList &row : t.rows) {
        auto cellText = [&](const Cell &c) {
            const int i = t.indexOf(QString::fromLatin1(c.field));
            if (i < 0)
                return QString();
            const QVariant v = row.value(i);
            // Numbers without a pattern read as their shortest form on both
            // engines (the server returns its declared scale: "1.0000").
            if (c.right && !*c.pattern && !v.isNull() && Decimal::parse(v.toString()))
                return Decimal::fromVariant(v).toString();
            return report::formatValue(v, QString::fromLatin1(c.pattern));
        };
        body << lineOf(first, 0, cellText) << lineOf(second, indent, cellText);
        // Added from the row's own values and not from the printed cells, so rounding to a pattern
        // or a cell of asterisks does not enter the totals.
        qty = qty + Decimal::fromVariant(row.value(t.indexOf(QStringLiteral("qty"))));
        value = value + Decimal::fromVariant(row.value(t.indexOf(QStringLiteral("Value"))));
        brok = brok + Decimal::fromVariant(row.value(t.indexOf(notes ? QStringLiteral("trn_Brok") : QStringLiteral("Brok"))));
    }
    const QString rule(kCheckListCharsPerLine, QLatin1Char('-'));
    QStringList tail{rule};
    // Runs through the same cells as the second line of a trade, so the sums land under their
    // columns; the others get blanks.
    tail << lineOf(second, indent, [&](const Cell &c) -> QString {
        const QString f = QString::fromLatin1(c.field);
        if (f == QLatin1String("qty"))
            return qty.toString();
        if (f == QLatin1String("Value"))
            return value.toFixed(2);
        // Matches Brok and trn_Brok, whichever the variant has.
        if (f.endsWith(QLatin1String("Brok")))
            return brok.toFixed(2);
        return QString();
    });
    // The caption stands in the indent of the line, whichever columns follow.
    tail.last().replace(0, 9, QStringLiteral("TOTAL : -"));

    // Pages of kCheckListLinesPerPage lines: the heading, then whole trades.
    QStringList head;
    // qMax keeps the padding from going negative when a company name is longer than the line; such
    // a name starts at the left edge.
    const auto centred = [](const QString &s) -> QString {
        return QString(qMax(0, (kCheckListCharsPerLine - int(s.size())) / 2), QLatin1Char(' ')) + s;
    };
    head << centred(r.companyName) << centred(QStringLiteral("Trade Check List"))
         << QStringLiteral("Date From - %1 To %2").arg(longDate(r.from), longDate(r.to))
         << QStringLiteral("Exchange :-") + r.exchange << QString() << lineOf(first, 0, heading)
         << lineOf(second, indent, heading) << rule;
    // `head` has 8 lines and the page line makes 9. With 60 lines to a page, for instance, 51 are
    // left, and halving and doubling gives 50, or 25 trades of two lines. The page length must be
    // at least 11: below that this becomes 0 or less and the loop below would not advance.
    const int perPage = (kCheckListLinesPerPage - int(head.size()) - 1) / 2 * 2; // whole trades, and the page line
    QList<QStringList> pages;
    // The isEmpty test gives a list without trades one page, so pages.last() below has something
    // to return and the total is still printed.
    for (qsizetype at = 0; at < body.size() || pages.isEmpty(); at += perPage)
        pages << body.mid(at, perPage);
    // The rule and the total stay together. With 50 lines a page, 48 lines of trades leave room
    // for both; 50 do not, and the two go onto a page of their own under the heading.
    if (pages.last().size() + tail.size() > perPage)
        pages << QStringList();
    pages.last() << tail;
    QString out;
    for (int p = 0; p < pages.size(); ++p) {
        // A form feed goes between pages, not after the last, where it would push out an empty
        // sheet.
        if (p > 0)
            out += QLatin1Char('\f');
        QStringList lines = head;
        // The page count is known once the total is placed, so the page line goes into a copy of
        // the heading, at index 4: after the exchange and before the blank line.
        lines.insert(4, QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size()));
        lines << pages[p];
        out += lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return out;
}

} // namespace kovra::trades
