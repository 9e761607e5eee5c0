/*
 * Turns report criteria into ReportLayout objects that hold a title, headings, columns, one SQL
 * statement and its bind values; the rows are not read here. A builder first checks the period and
 * sets the headings, then gathers optional conditions in a Where, whose SQL text and binds grow
 * together, and finally splices that text into a fixed statement. Binds are positional, so their
 * order must follow the question marks in the finished SQL. The database is queried here just for
 * an exchange's year and for the control account of a charge register.
 */
#include "charges/TaxRegisters.h"

#include "core/Refusal.h"
#include "db/Database.h"

namespace kovra::charges {

namespace taxregisters_detail {

using report::Align;
using report::textColumn;

const QString kAmount = QStringLiteral("0.00");
const QString kDay = QStringLiteral("dd-MM-yyyy");

// Conditions and their bind values, kept in step. Each condition starts with " AND ", so the text
// can only follow a WHERE that already has a condition. Callers assign the binds of that fixed
// part first, then call add in the order the conditions are to stand.
struct Where {
    QString sql;
    QVariantList binds;
    void add(const QString &condition, const QVariantList &values = {})
    {
        sql += QStringLiteral(" AND ") + condition;
        // Appends the values one by one, not as a nested list, so each question mark gets its own
        // bind.
        binds << values;
    }
};

// The one reading of a client range, on whichever column holds the code.
void clientRange(const QString &column, const ClientRange &r, Where &w)
{
    // Without a first code the last one is ignored too: from empty and to "C200" adds no
    // condition.
    if (r.from.isEmpty())
        return;
    // From "A100" to "A199" adds two conditions and two binds; with an empty last code just the
    // first is added.
    w.add(column + QStringLiteral(" >= ?"), {r.from});
    if (!r.to.isEmpty())
        w.add(column + QStringLiteral(" <= ?"), {r.to});
}

// Checks only that both dates exist. A first day later than the last passes, and BETWEEN then
// matches no rows.
void checkPeriod(const QDate &from, const QDate &to)
{
    if (!from.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    if (!to.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text2"));
}

// The headings of the ledger registers: the exchange and the period, also on an empty register.
report::ReportLayout ledgerLayout(const QString &name, const QString &title, const LedgerRegisterCriteria &c)
{
    // Comes before all else, so chargeRegister refuses a bad period before it looks up the control
    // account.
    checkPeriod(c.from, c.to);
    report::ReportLayout l;
    l.name = name;
    l.title = title;
    l.setText(QStringLiteral("Exchange"), QStringLiteral("Exchange: ") + c.exchange);
    l.setText(QStringLiteral("Period"), QStringLiteral("(From ") + c.from.toString(kDay) + QStringLiteral(" To ") +
                                            c.to.toString(kDay) + QStringLiteral(")"));
    return l;
}

// The postings of client accounts in the period on the exchange.
Where clientPostings(const LedgerRegisterCriteria &c)
{
    Where w;
    // These three binds belong to "BETWEEN ? AND ? AND T.EXCHANGE = ?" in the callers' statements.
    // That part must stay ahead of the spliced conditions, whose binds are appended after these.
    w.binds = {c.from, c.to, c.exchange};
    w.add(QStringLiteral("T.PARTY_CD NOT IN ('ETAX', 'SERTAX')"));
    // A null counts as zero: a posting with null brokerage and a tax of 5 stays, one with both
    // null or zero drops out.
    w.add(QStringLiteral("(COALESCE(T.BROK, 0) <> 0 OR COALESCE(T.STAX, 0) <> 0)"));
    return w;
}

} // namespace taxregisters_detail

using namespace taxregisters_detail;

RegisterYear registerYear(db::Database &db, const QString &exchange)
{
    RegisterYear y;
    auto q = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    if (q.next()) {
        // Each end is tested on its own, so a row with one date filled gives one valid and one
        // invalid date.
        y.from = q.isNull(0) ? QDate() : q.date(0);
        y.to = q.isNull(1) ? QDate() : q.date(1);
    }
    return y;
}

report::ReportLayout serviceTaxByClient(const LedgerRegisterCriteria &c)
{
    report::ReportLayout l = ledgerLayout(QStringLiteral("staxL"), QStringLiteral("Service Tax Liability(Clientwise)"), c);
    Where w = clientPostings(c);
    // The range may test another code than the one shown: a posting on account A1 that records
    // client B5 is found by the range B1 to B9, yet is summed under A1.
    clientRange(QStringLiteral("COALESCE(T.ETAX_CLIENT, T.PARTY_CD)"), c.clients, w);
    l.columns = {textColumn("etax_client", "Client", 10), textColumn("par_name", "Client Name", 35),
                 textColumn("Brokerage", "Brokerage", 16, kAmount, Align::Right, true),
                 textColumn("Credit", "Service Tax", 16, kAmount, Align::Right, true)};
    // The inner join leaves out postings whose account has no row in CUPARTYMST.
    l.sql = QStringLiteral("SELECT T.PARTY_CD AS etax_client, P.PAR_NAME AS par_name, SUM(COALESCE(T.BROK, 0)) AS Brokerage, "
                           "SUM(COALESCE(T.STAX, 0)) AS Credit FROM {PARTYTRN} T JOIN {CUPARTYMST} P ON P.PAR_CODE = T.PARTY_CD "
                           "WHERE T.WDATE BETWEEN ? AND ? AND T.EXCHANGE = ?%1 GROUP BY T.PARTY_CD, P.PAR_NAME "
                           "ORDER BY T.PARTY_CD")
                .arg(w.sql);
    l.binds = w.binds;
    return l;
}

report::ReportLayout serviceTaxByDate(const LedgerRegisterCriteria &c)
{
    report::ReportLayout l = ledgerLayout(QStringLiteral("staxsumm"), QStringLiteral("Service Tax Summarized-Date Wise"), c);
    l.columns = {textColumn("Exchange", "Exchange", 10), textColumn("wdate", "Date", 12, kDay),
                 textColumn("Brokerage", "Brokerage", 16, kAmount, Align::Right, true),
                 textColumn("debit", "Debit", 16, kAmount, Align::Right, true),
                 textColumn("Credit", "Credit", 16, kAmount, Align::Right, true)};
    // A day without postings to the account gives no row. The exchange is grouped on only because
    // it is selected; the condition holds it to one value.
    l.sql = QStringLiteral("SELECT T.EXCHANGE AS Exchange, T.WDATE AS wdate, SUM(COALESCE(T.BROK, 0)) AS Brokerage, "
                           "SUM(COALESCE(T.DEBIT, 0)) AS debit, SUM(COALESCE(T.CREDIT, 0)) AS Credit FROM {PARTYTRN} T "
                           "WHERE T.WDATE BETWEEN ? AND ? AND T.EXCHANGE = ? AND T.PARTY_CD = 'ETAX' "
                           "GROUP BY T.WDATE, T.EXCHANGE ORDER BY T.WDATE");
    l.binds = {c.from, c.to, c.exchange};
    return l;
}

report::ReportLayout serviceTaxRegister(const LedgerRegisterCriteria &c)
{
    report::ReportLayout l = ledgerLayout(QStringLiteral("staxrg"), QStringLiteral("Service Tax Register"), c);
    Where w = clientPostings(c);
    clientRange(QStringLiteral("T.PARTY_CD"), c.clients, w);
    l.columns = {textColumn("PARTY_CD", "Client", 10), textColumn("par_name", "Client Name", 30),
                 textColumn("billno", "Bill No", 14), textColumn("wdate", "Date", 12, kDay),
                 textColumn("brok", "Brokerage", 14, kAmount, Align::Right, true),
                 textColumn("stax", "Service Tax", 14, kAmount, Align::Right, true)};
    // One row per posting, with nothing summed. PARTYTRN_ID as the last sort key keeps postings of
    // the same day and account in a fixed order.
    l.sql = QStringLiteral("SELECT T.PARTY_CD, P.PAR_NAME AS par_name, T.BILLNO AS billno, T.WDATE AS wdate, "
                           "COALESCE(T.BROK, 0) AS brok, COALESCE(T.STAX, 0) AS stax FROM {PARTYTRN} T "
                           "JOIN {CUPARTYMST} P ON P.PAR_CODE = T.PARTY_CD WHERE T.WDATE BETWEEN ? AND ? AND T.EXCHANGE = ?%1 "
                           "ORDER BY T.WDATE, T.PARTY_CD, T.PARTYTRN_ID")
                .arg(w.sql);
    l.binds = w.binds;
    return l;
}

report::ReportLayout chargeRegister(db::Database &db, LedgerCharge charge, const LedgerRegisterCriteria &c)
{
    // Everything that is not StampDuty takes the transaction tax branch, so a further LedgerCharge
    // value would need its own case here and in the choices below.
    const bool stamp = charge == LedgerCharge::StampDuty;
    report::ReportLayout l = stamp ? ledgerLayout(QStringLiteral("StampRg"), QStringLiteral("Stampduty Register"), c)
                                   : ledgerLayout(QStringLiteral("TTaxReg"), QStringLiteral("Transaction Tax Register"), c);
    // A column name cannot be bound, so it is put into the SQL text; it comes from these two
    // literals, never from the criteria.
    const QString control = stamp ? QStringLiteral("STAMPDUTYCONTROL") : QStringLiteral("NSETAXCD");
    const QString account =
        db.scalar(QStringLiteral("SELECT %1 FROM {CUPARA} WHERE EXCHANGE = ?").arg(control), {c.exchange}).toString();
    // An empty code would exclude no account, and the control account's own lines would appear
    // among the clients'.
    if (account.isEmpty())
        throw Refusal(QStringLiteral("The parameters of %1 name no %2 control account.")
                          .arg(c.exchange, stamp ? QStringLiteral("stamp duty") : QStringLiteral("transaction tax")),
                      QStringLiteral("Combo1"));
    const QString column = stamp ? QStringLiteral("STAMP") : QStringLiteral("WNSETAX");
    Where w;
    // The account is the fourth bind because "T.PARTY_CD <> ?" stands fourth, ahead of the client
    // range.
    w.binds = {c.from, c.to, c.exchange, account};
    clientRange(QStringLiteral("T.PARTY_CD"), c.clients, w);
    l.columns = {textColumn("PARTY_CD", "Client", 10), textColumn("par_name", "Client Name", 30),
                 textColumn("billno", "Bill No", 14), textColumn("wdate", "Date", 12, kDay),
                 stamp ? textColumn("charge", "Stamp Duty", 14, kAmount, Align::Right, true)
                       : textColumn("charge", "Transaction Tax", 16, kAmount, Align::Right, true)};
    // The charge column goes in twice, as the value shown and as the test that drops null and zero
    // charges. Both arguments are passed in one arg call, so place markers are not looked for in
    // the inserted text.
    l.sql = QStringLiteral("SELECT T.PARTY_CD, P.PAR_NAME AS par_name, T.BILLNO AS billno, T.WDATE AS wdate, T.%1 AS charge "
                           "FROM {PARTYTRN} T JOIN {CUPARTYMST} P ON P.PAR_CODE = T.PARTY_CD "
                           "WHERE T.WDATE BETWEEN ? AND ? AND T.EXCHANGE = ? AND T.PARTY_CD <> ? AND COALESCE(T.%1, 0) <> 0%2 "
                           "ORDER BY T.WDATE, T.PARTY_CD, T.PARTYTRN_ID")
                .arg(column, w.sql);
    l.binds = w.binds;
    return l;
}

report::ReportLayout turnoverBrokerage(const TurnoverBrokerageCriteria &c)
{
    checkPeriod(c.from, c.to);
    report::ReportLayout l;
    l.name = QStringLiteral("TrBrokFo");
    l.title = QStringLiteral("Turnover Brokerage Report");
    l.setText(QStringLiteral("Period"), c.from.toString(QStringLiteral("dd-MMM-yyyy")) + QStringLiteral(" To ") +
                                            c.to.toString(QStringLiteral("dd-MMM-yyyy")));
    // The exchange is optional here, unlike in the ledger registers, so its heading and its
    // conditions appear only when one is given.
    if (!c.exchange.isEmpty())
        l.setText(QStringLiteral("Exchange"), QStringLiteral("Exchange: ") + c.exchange);

    Where trades;
    trades.binds = {c.from, c.to};
    // NOT IN is not true for a null, so trades without a status are left out as well.
    trades.add(QStringLiteral("T.TRADESTATUS NOT IN ('BF', 'CF', 'AS', 'EX')"));
    if (!c.includeClosing)
        trades.add(QStringLiteral("T.TRADESTATUS <> 'CL'"));
    // The subquery must skip nulls: a single null in a NOT IN list would keep every trade out.
    // With an exchange given, just that exchange's codes are excluded.
    if (!c.includeMemberCodes) {
        if (c.exchange.isEmpty())
            trades.add(QStringLiteral("T.CLIENTCODE NOT IN (SELECT COMCMID FROM {CUPARA} WHERE COMCMID IS NOT NULL)"));
        else
            trades.add(QStringLiteral("T.CLIENTCODE NOT IN (SELECT COMCMID FROM {CUPARA} WHERE COMCMID IS NOT NULL AND EXCHANGE = ?)"),
                       {c.exchange});
    }
    // The exchange may be bound twice, first inside the member code subquery and then here. For
    // exchange X without member codes the binds run from, to, X, X.
    if (!c.exchange.isEmpty())
        trades.add(QStringLiteral("T.EXCHANGE = ?"), {c.exchange});
    if (!c.branch.isEmpty())
        trades.add(QStringLiteral("P.BRANCHIND = ?"), {c.branch});
    clientRange(QStringLiteral("T.CLIENTCODE"), c.clients, trades);

    // The ledger half repeats the exchange, branch and client filters under its own alias. Change
    // them in both halves, or turnover and tax will cover different clients. The closing and
    // member code switches affect trades only.
    Where ledger;
    ledger.binds = {c.from, c.to};
    ledger.add(QStringLiteral("COALESCE(L.WNSETAX, 0) <> 0"));
    ledger.add(QStringLiteral("L.ETAX_CLIENT IS NULL"));
    if (!c.exchange.isEmpty())
        ledger.add(QStringLiteral("L.EXCHANGE = ?"), {c.exchange});
    if (!c.branch.isEmpty())
        ledger.add(QStringLiteral("P.BRANCHIND = ?"), {c.branch});
    clientRange(QStringLiteral("L.PARTY_CD"), c.clients, ledger);

    const QString price = c.netRate ? QStringLiteral("T.NETPRICE") : QStringLiteral("T.TRADEPRICE");
    // Trades supply turnover and brokerage with a zero tax, ledger lines the tax with zeros for
    // the rest, and the outer SUM merges them into one row. A trade of -50 at 100 with multiplier
    // 10 and a ledger tax of 12 give turnover 50000 and tax 12. UNION ALL is needed because UNION
    // would collapse two identical trades into one. A client with tax but no trades is still
    // listed.
    l.sql = QStringLiteral("SELECT branch, grp, client, name, SUM(turn) AS turn, SUM(brok) AS brok, SUM(nsetax) AS nsetax FROM ("
                           "SELECT P.BRANCHIND AS branch, P.GROUPCLIENT AS grp, T.CLIENTCODE AS client, P.PAR_NAME AS name, "
                           "ABS(T.TRN_QTY) * COALESCE(%1, 0) * COALESCE(T.MULTIPLIER, 1) AS turn, COALESCE(T.TRN_BROK, 0) AS brok, "
                           "0 AS nsetax FROM {COTRNMAST} T JOIN {CUPARTYMST} P ON P.PAR_CODE = T.CLIENTCODE "
                           "WHERE T.TRADE_DATE BETWEEN ? AND ?%2 "
                           "UNION ALL SELECT P.BRANCHIND, P.GROUPCLIENT, L.PARTY_CD, P.PAR_NAME, 0, 0, COALESCE(L.WNSETAX, 0) "
                           "FROM {PARTYTRN} L JOIN {CUPARTYMST} P ON P.PAR_CODE = L.PARTY_CD "
                           "WHERE L.TR_DATE BETWEEN ? AND ?%3) X GROUP BY branch, grp, client, name "
                           "ORDER BY COALESCE(branch, ''), COALESCE(grp, ''), client")
                .arg(price, trades.sql, ledger.sql);
    // The trade half stands first in the SQL, so its binds must come first.
    l.binds = trades.binds + ledger.binds;

    l.columns = {textColumn("client", "Client", 10), textColumn("name", "Client Name", 30),
                 textColumn("turn", "Turnover", 18, kAmount, Align::Right, true),
                 textColumn("brok", "Brokerage", 14, kAmount, Align::Right, true),
                 textColumn("nsetax", "Trans. Tax", 14, kAmount, Align::Right, true)};
    // Branch is added before client group, matching the branch, then group order of the rows.
    if (c.branchwise)
        l.groups.append({QStringLiteral("branch"), QStringLiteral("Branch: {value}"), QStringLiteral("Branch Total {value}")});
    if (c.groupwise)
        l.groups.append({QStringLiteral("grp"), QStringLiteral("Group: {value}"), QStringLiteral("Group Total {value}")});
    return l;
}

report::ReportLayout branchIdDetails()
{
    report::ReportLayout l;
    l.name = QStringLiteral("UserIDRP");
    l.title = QStringLiteral("Branch ID Details");
    l.grandTotal = false;
    l.columns = {textColumn("BRANCHCODE", "Branch/User Id", 14), textColumn("CLIENTID", "Client", 10),
                 textColumn("RECORDTYPE", "Type", 5), textColumn("STATION", "Station", 12),
                 textColumn("PROCLIENT", "Pro Client", 10), textColumn("EXCHANGE", "Exchange", 10),
                 textColumn("PAR_NAME", "Client Name", 30)};
    // Takes no criteria and so has no binds. Sorting on all the listed columns but the name keeps
    // the order repeatable.
    l.sql = QStringLiteral("SELECT B.BRANCHCODE, B.CLIENTID, B.RECORDTYPE, B.STATION, B.PROCLIENT, B.EXCHANGE, P.PAR_NAME "
                           "FROM {COBRANCHFILE} B LEFT JOIN {CUPARTYMST} P ON P.PAR_CODE = B.CLIENTID "
                           "ORDER BY B.EXCHANGE, B.BRANCHCODE, B.CLIENTID, B.RECORDTYPE, B.PROCLIENT, B.STATION");
    return l;
}

} // namespace kovra::charges
