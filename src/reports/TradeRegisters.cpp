/*
 * Builds four trade reports: a transaction register, a summary by user and client, a day book and
 * a count of trades per user. Each entry point checks its request first and then composes a
 * statement whose text and binds grow together. The ones returning a ReportLayout do not run it;
 * they store it in the layout next to columns, texts and groups. The ones returning a ReportTable
 * read it at once. The summary exists in both forms, and both use userIdSummarySql and
 * userIdSummaryColumns, so grid and print show the same figures.
 */
#include "reports/TradeRegisters.h"

#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "reports/TurnoverRule.h"

namespace kovra::reports {

using positions::Sql;

namespace traderegisters {

// The value of a trade at the turnover rule's opening choices.
QString tradeValue(const QString &quantity)
{
    // A default-constructed rule stands for the opening choices. The quantity is an SQL expression
    // over alias t, and the caller decides on its sign: the register passes the signed quantity,
    // the day book its absolute value.
    const TurnoverRule rule;
    return TurnoverRule::valueSql(QStringLiteral("t"), rule.priceSql(QStringLiteral("t")), quantity);
}


// The period line of the reports; callers check the range before they come here.
QString period(const QDate &from, const QDate &to)
{
    return QStringLiteral("From %1 To %2").arg(DateText::format(from), DateText::format(to));
}

// The part the printed reports share. The caller still has to fill in texts, columns, sql and
// binds before the layout is complete.
report::ReportLayout baseLayout(const QString &name, const QString &title, const QString &companyName)
{
    report::ReportLayout l;
    l.name = name;
    // With the company "ABC" the day book is titled "ABC - Day Book"; without a company it is just
    // "Day Book".
    l.title = companyName.isEmpty() ? title : companyName + QStringLiteral(" - ") + title;
    l.setPaper(report::PaperA4, report::Orientation::Landscape);
    l.linesPerPage = 60;
    return l;
}

// The box is passed in so that the refusal can point at the field of the form that asked.
void checkExchange(const QString &exchange, const QString &box)
{
    if (exchange.isEmpty())
        throw Refusal(QStringLiteral("Exchange is Missing!"), box);
}

} // namespace traderegisters

using namespace traderegisters;

// The database is used only to check the two client codes; the statement itself is stored in the
// layout and not run here.
report::ReportLayout transactionRegisterReport(db::Database &db, const TransactionRegisterRequest &r,
                                               const QString &companyName)
{
    checkExchange(r.exchange, QStringLiteral("Combo1"));
    checkDateRange(r.from, r.to, QStringLiteral("Text1"), QStringLiteral("Text4"));
    checkClient(db, r.clientFrom, QStringLiteral("Text2"));
    checkClient(db, r.clientTo, QStringLiteral("Text3"));
    // On MCX the quantity is shown in lots, so 300 at a lot of 100 gives 3; other exchanges show
    // it as stored. NULLIF turns a lot of 0 into a null quantity instead of a division by zero.
    // VALUE is negated, so buys, whose quantity is positive, come out negative and sales positive,
    // and a total is the net of both. COALESCE keeps CLIENT from turning null when the name is
    // null. The exchange is bound twice, for the trades and for the clearing members.
    Sql s(QStringLiteral("SELECT t.EXCHANGE, t.CLIENTCODE || ' ' || COALESCE(p.PAR_NAME, '') AS CLIENT, t.CLIENTCODE, p.PAR_NAME, "
                         "t.TRADE_DATE, t.TRADENO, t.TRADE_TIME, t.ORDERNO, t.SYMBOL, t.EXPIRYDATE, "
                         "CASE WHEN t.EXCHANGE = 'MCX' THEN t.TRN_QTY / NULLIF(k.MKTLOT, 0) ELSE t.TRN_QTY END AS TRN_QTY, "
                         "t.TRADEPRICE, t.NETPRICE, -(%1) AS VALUE, t.TRN_BROK "
                         "FROM {CUTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                         "JOIN {CUCONTRACTS} k ON k.CONTNAME = t.SECURITYNAME AND k.EXCHANGE = t.EXCHANGE "
                         "WHERE t.TRADE_DATE >= ? AND t.TRADE_DATE <= ? AND t.TRADESTATUS NOT IN ('BF', 'CF', 'CL') "
                         "AND t.EXCHANGE = ? AND t.CLIENTCODE NOT IN "
                         "(SELECT m.COMCMID FROM {CUPARA} m WHERE m.EXCHANGE = ? AND m.COMCMID IS NOT NULL)")
              .arg(tradeValue(QStringLiteral("t.TRN_QTY"))),
          {r.from, r.to, r.exchange, r.exchange});
    // Both ends belong to the range and codes compare as text, so C1 to C2 also takes in C10.
    if (!r.clientFrom.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE >= ? AND t.CLIENTCODE <= ?"), {r.clientFrom, r.clientTo});
    // A client without a branch counts as HO, so asking for HO finds it too.
    if (!r.branch.isEmpty())
        s.add(QStringLiteral(" AND COALESCE(p.BRANCHIND, 'HO') = ?"), {r.branch});
    // No default here: once a group is asked for, clients with a null group drop out.
    if (!r.group.isEmpty())
        s.add(QStringLiteral(" AND p.GROUPCLIENT = ?"), {r.group});
    s.add(r.scope.condition(QStringLiteral("p")));
    // Client and day lead the sort because the layout groups by them in that order; otherwise the
    // rows of a group would not arrive together. The rest orders the trades within a day, with
    // TRN_SLNO as the last tie-breaker.
    s.add(QStringLiteral(" ORDER BY t.CLIENTCODE, t.TRADE_DATE, t.TRADE_TIME, t.TRADENO, t.TRN_SLNO"));

    report::ReportLayout l = baseLayout(QStringLiteral("ROT_RP"), QStringLiteral("Register of Transactions"), companyName);
    l.setText(QStringLiteral("Period"), period(r.from, r.to));
    l.setText(QStringLiteral("Exchange"), QStringLiteral("Exchange : ") + r.exchange);
    const QString money = QStringLiteral("0.00"), rate = QStringLiteral("0.0000"), date = QStringLiteral("dd-MM-yyyy");
    // CLIENT and TRADE_DATE are selected but are no columns, since the group headings show them.
    // The second list names the columns to total; quantities and rates are not among them.
    l.columns = reportColumns({{QStringLiteral("TRADENO"), QStringLiteral("Trade No"), QString(), 16},
                               {QStringLiteral("TRADE_TIME"), QStringLiteral("Time"), QString(), 8},
                               {QStringLiteral("ORDERNO"), QStringLiteral("Order No"), QString(), 21},
                               {QStringLiteral("SYMBOL"), QStringLiteral("Symbol"), QString(), 10},
                               {QStringLiteral("EXPIRYDATE"), QStringLiteral("Expiry"), date, 10},
                               {QStringLiteral("TRN_QTY"), QStringLiteral("Quantity"), QString(), 12, true},
                               {QStringLiteral("TRADEPRICE"), QStringLiteral("Rate"), rate, 12},
                               {QStringLiteral("NETPRICE"), QStringLiteral("Net Rate"), rate, 12},
                               {QStringLiteral("VALUE"), QStringLiteral("Value"), money, 18},
                               {QStringLiteral("TRN_BROK"), QStringLiteral("Brokerage"), money, 12}},
                              {QStringLiteral("VALUE"), QStringLiteral("TRN_BROK")});
    // Outer group first: the days are nested within a client. Only the date group carries a
    // pattern for its value.
    l.groups = {report::ReportGroup{QStringLiteral("CLIENT"), QStringLiteral("Client : {value}"), QStringLiteral("Total {value}"), QString()},
                report::ReportGroup{QStringLiteral("TRADE_DATE"), QStringLiteral("Trade Date : {value}"),
                                    QStringLiteral("Total of {value}"), date}};
    // Text and binds must come from the same Sql, as the placeholders are matched by position.
    l.sql = s.text;
    l.binds = s.binds;
    return l;
}

// One row per user and client, for the grid and the printed report alike. It checks nothing, so
// the callers have to check exchange and dates beforehand.
Sql userIdSummarySql(const UserIdSummaryRequest &r)
{
    // BUYVALUE, SALEVALUE and TURNOVER sum the same value expression, the first two split by the
    // sign of the quantity. Buys of 1000 and sales of 1500 thus give a turnover of 2500. A trade
    // with quantity 0 would count in NOOFTRADE and TURNOVER but on neither side.
    Sql s(QStringLiteral("SELECT t.USERID, t.CLIENTCODE, SUM(%1) AS BUYQTY, SUM(CASE WHEN t.TRN_QTY > 0 THEN %2 ELSE 0 END) AS BUYVALUE, "
                         "SUM(%3) AS SALEQTY, SUM(CASE WHEN t.TRN_QTY < 0 THEN %2 ELSE 0 END) AS SALEVALUE, COUNT(*) AS NOOFTRADE, "
                         "SUM(%2) AS TURNOVER FROM {CUTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                         "WHERE t.TRADE_DATE >= ? AND t.TRADE_DATE <= ? AND t.EXCHANGE = ?")
              .arg(TurnoverRule::boughtSql(QStringLiteral("t")), tradeValue(QString()), TurnoverRule::soldSql(QStringLiteral("t"))),
          {r.from, r.to, r.exchange});
    // includeCl governs the CL rows alone; BF and CF rows are left out below in either case.
    if (!r.includeCl)
        s.add(QStringLiteral(" AND t.TRADESTATUS <> 'CL'"));
    if (!r.userId.isEmpty())
        s.add(QStringLiteral(" AND t.USERID = ?"), {r.userId});
    s.add(QStringLiteral(" AND t.TRADESTATUS NOT IN ('BF', 'CF')"));
    s.add(r.scope.condition(QStringLiteral("p")));
    // Null user ids sort as empty text, so their place does not depend on how the database orders
    // nulls.
    s.add(QStringLiteral(" GROUP BY t.USERID, t.CLIENTCODE ORDER BY COALESCE(t.USERID, ''), t.CLIENTCODE"));
    return s;
}

// Runs the statement at once and returns the rows, unlike userIdSummaryReport, which only stores
// it. Both apply the same checks.
report::ReportTable userIdSummary(db::Database &db, const UserIdSummaryRequest &r)
{
    checkExchange(r.exchange, QStringLiteral("Combo1"));
    checkDateRange(r.from, r.to, QStringLiteral("Text1"), QStringLiteral("Text2"));
    const Sql s = userIdSummarySql(r);
    return positions::readPositionTable(db, s.text, s.binds,
                                        {QStringLiteral("BUYQTY"), QStringLiteral("BUYVALUE"), QStringLiteral("SALEQTY"),
                                         QStringLiteral("SALEVALUE"), QStringLiteral("NOOFTRADE"), QStringLiteral("TURNOVER")},
                                        {});
}

QList<StatementColumn> userIdSummaryColumns()
{
    const QString money = QStringLiteral("0.00");
    // The field names are the aliases of userIdSummarySql, so a renamed alias has to be changed
    // here and in the lists of numeric and totalled fields as well.
    return {{QStringLiteral("USERID"), QStringLiteral("User Id"), QString(), 12},
            {QStringLiteral("CLIENTCODE"), QStringLiteral("Client Code"), QString(), 11},
            {QStringLiteral("BUYQTY"), QStringLiteral("Buy Qty"), QStringLiteral("0"), 12, true},
            {QStringLiteral("BUYVALUE"), QStringLiteral("Buy Value"), money, 18},
            {QStringLiteral("SALEQTY"), QStringLiteral("Sale Qty"), QStringLiteral("0"), 12, true},
            {QStringLiteral("SALEVALUE"), QStringLiteral("Sale Value"), money, 18},
            {QStringLiteral("NOOFTRADE"), QStringLiteral("No Of Trade"), QStringLiteral("0"), 11, true},
            {QStringLiteral("TURNOVER"), QStringLiteral("Turnover"), money, 18}};
}

// Needs no database: there is no client code to look up, and the statement is left in the layout.
report::ReportLayout userIdSummaryReport(const UserIdSummaryRequest &r, const QString &companyName)
{
    checkExchange(r.exchange, QStringLiteral("Combo1"));
    checkDateRange(r.from, r.to, QStringLiteral("Text1"), QStringLiteral("Text2"));
    report::ReportLayout l = baseLayout(QStringLiteral("confcumpostion"), QStringLiteral("UserId/Client Summary Report"), companyName);
    l.setText(QStringLiteral("Period"), period(r.from, r.to));
    l.setText(QStringLiteral("Exchange"), QStringLiteral("Exchange : ") + r.exchange);
    // All six figures are totalled. No groups are set, so the rows follow one another in the order
    // of the statement.
    l.columns = reportColumns(userIdSummaryColumns(), {QStringLiteral("BUYQTY"), QStringLiteral("BUYVALUE"), QStringLiteral("SALEQTY"),
                                     QStringLiteral("SALEVALUE"), QStringLiteral("NOOFTRADE"), QStringLiteral("TURNOVER")});
    const Sql s = userIdSummarySql(r);
    l.sql = s.text;
    l.binds = s.binds;
    return l;
}

// Covers a single day, so only the validity of the date is checked and not a range.
report::ReportLayout dayBookReport(const DayBookRequest &r, const QString &companyName)
{
    checkExchange(r.exchange, QStringLiteral("Combo1"));
    if (!r.date.isValid())
        throw Refusal(QStringLiteral("Date is Mising!"), QStringLiteral("Text2"));
    // Valued on the absolute quantity, so sales show a positive value, other than in the
    // transaction register.
    const QString value = tradeValue(QStringLiteral("ABS(t.TRN_QTY)"));
    // The value goes to the buy or the sale side by the sign of the quantity and the other side
    // gets 0. CL rows are left out in every case.
    Sql s(QStringLiteral("SELECT t.TRADE_DATE, t.EXCHANGE, t.CLIENTCODE, p.PAR_NAME, t.SECURITYNAME, %1 AS BUYQTY, "
                         "CASE WHEN t.TRN_QTY > 0 THEN %2 ELSE 0 END AS BUYVALUE, t.TRADEPRICE AS MKTRATE, t.MULTIPLIER, "
                         "t.TRN_BROK, %3 AS SALEQTY, CASE WHEN t.TRN_QTY < 0 THEN %2 ELSE 0 END AS SALEVALUE, t.TRADESTATUS, "
                         "t.NETPRICE FROM {CUTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                         "WHERE t.TRADE_DATE = ? AND t.EXCHANGE = ? AND t.TRADESTATUS <> 'CL'")
              .arg(TurnoverRule::boughtSql(QStringLiteral("t")), value, TurnoverRule::soldSql(QStringLiteral("t"))),
          {r.date, r.exchange});
    // Rows brought or carried forward are listed only on request.
    if (!r.includeBfCf)
        s.add(QStringLiteral(" AND t.TRADESTATUS NOT IN ('BF', 'CF')"));
    if (!r.contract.isEmpty())
        s.add(QStringLiteral(" AND t.SECURITYNAME = ?"), {r.contract});
    s.add(r.scope.condition(QStringLiteral("p")));
    // TRN_SLNO alone sets the order, so the trades of one client are not necessarily next to each
    // other.
    s.add(QStringLiteral(" ORDER BY t.TRN_SLNO"));

    report::ReportLayout l = baseLayout(QStringLiteral("DayBookRp"), QStringLiteral("Day Book"), companyName);
    l.setText(QStringLiteral("Exchange"), QStringLiteral("Exchange : ") + r.exchange);
    const QString money = QStringLiteral("0.00"), rate = QStringLiteral("0.0000");
    l.columns = reportColumns({{QStringLiteral("CLIENTCODE"), QStringLiteral("Client"), QString(), 10},
                               {QStringLiteral("PAR_NAME"), QStringLiteral("Name"), QString(), 22},
                               {QStringLiteral("SECURITYNAME"), QStringLiteral("Contract"), QString(), 26},
                               {QStringLiteral("BUYQTY"), QStringLiteral("Buy Qty"), QStringLiteral("0"), 10},
                               {QStringLiteral("BUYVALUE"), QStringLiteral("Buy Value"), money, 16},
                               {QStringLiteral("SALEQTY"), QStringLiteral("Sale Qty"), QStringLiteral("0"), 10},
                               {QStringLiteral("SALEVALUE"), QStringLiteral("Sale Value"), money, 16},
                               {QStringLiteral("MKTRATE"), QStringLiteral("Mkt Rate"), rate, 12},
                               {QStringLiteral("NETPRICE"), QStringLiteral("Net Rate"), rate, 12},
                               {QStringLiteral("MULTIPLIER"), QStringLiteral("Mult."), QString(), 8, true},
                               {QStringLiteral("TRN_BROK"), QStringLiteral("Brokerage"), money, 12},
                               {QStringLiteral("TRADESTATUS"), QStringLiteral("St"), QString(), 3}},
                              {QStringLiteral("BUYQTY"), QStringLiteral("BUYVALUE"), QStringLiteral("SALEQTY"),
                               QStringLiteral("SALEVALUE"), QStringLiteral("TRN_BROK")});
    // The statement binds one day, so there is a single group and its footer already totals the
    // whole report; a grand total would repeat the same figures.
    l.groups = {report::ReportGroup{QStringLiteral("TRADE_DATE"), QStringLiteral("Trade Date : {value}"),
                                    QStringLiteral("Total of {value}"), QStringLiteral("dd-MM-yyyy")}};
    l.grandTotal = false;
    l.sql = s.text;
    l.binds = s.binds;
    return l;
}

// Counts the trades with status '11' per day, client, user and ORGCLIENTID. Three trades of one
// client by one user on a day give one row with 3 if they share the ORGCLIENTID, and more rows if
// they do not.
report::ReportTable userCount(db::Database &db, const UserCountRequest &r)
{
    checkDateRange(r.from, r.to, QStringLiteral("Text1"), QStringLiteral("Text2"));
    checkClient(db, r.client, QStringLiteral("Text3"));
    Sql s(QStringLiteral("SELECT t.TRADE_DATE AS TDATE, t.CLIENTCODE AS CODE, t.USERID, t.ORGCLIENTID AS ORGCODE, COUNT(*) AS CT "
                         "FROM {CUTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                         "WHERE t.TRADE_DATE >= ? AND t.TRADE_DATE <= ? AND t.TRADESTATUS = '11'"),
          {r.from, r.to});
    // An empty client box sets no limit, so every client within the scope is counted.
    if (!r.client.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE = ?"), {r.client});
    s.add(r.scope.condition(QStringLiteral("p")));
    // GROUP BY gathers null user ids into one group of their own, and COALESCE sorts that group as
    // empty text.
    s.add(QStringLiteral(" GROUP BY t.TRADE_DATE, t.CLIENTCODE, t.USERID, t.ORGCLIENTID "
                         "ORDER BY t.TRADE_DATE, t.CLIENTCODE, COALESCE(t.USERID, ''), COALESCE(t.ORGCLIENTID, '')"));
    report::ReportTable t = positions::readPositionTable(db, s.text, s.binds, {QStringLiteral("CT")}, {QStringLiteral("TDATE")});
    // Only the field name changes, from the alias CT to the COUNT that userCountColumns looks for;
    // the rows stay as read. The lookup relies on the alias in the statement being CT.
    t.fields.replace(t.fields.indexOf(QStringLiteral("CT")), QStringLiteral("COUNT"));
    return t;
}

QList<StatementColumn> userCountColumns()
{
    // The headings repeat the field names. COUNT is the renamed field, so this list fits the table
    // from userCount and not the raw result of its statement.
    return {{QStringLiteral("TDATE"), QStringLiteral("TDATE"), QStringLiteral("dd-MM-yyyy"), 10},
            {QStringLiteral("CODE"), QStringLiteral("CODE"), QString(), 10},
            {QStringLiteral("USERID"), QStringLiteral("USERID"), QString(), 12},
            {QStringLiteral("ORGCODE"), QStringLiteral("ORGCODE"), QString(), 12},
            {QStringLiteral("COUNT"), QStringLiteral("COUNT"), QString(), 8, true}};
}

} // namespace kovra::reports
