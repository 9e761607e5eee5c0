/*
 * Builds a stamp duty register for a date range by running up to three queries and adding their
 * rows into one map keyed by group, client and name. Stamp duty bookings come first, then trade
 * turnover, then custodial stamp duty when asked for. The map's sort order gives the client rows,
 * and a single pass over them adds sub-totals and a grand total as grid lines. The report builder
 * works from the client rows instead of those lines, so it needs a finished register and the
 * criteria that produced it.
 */
#include "charges/StampRegister.h"

#include "db/Database.h"
#include "report/Report.h"

#include <QMap>

#include <tuple>

namespace kovra::charges {

namespace stampregister_detail {

using Key = std::tuple<QString, QString, QString>; // group, client, name

// Text and values grow together, so the question marks in `where` keep the order of `binds`. Each
// condition starts with " AND ", which means the query it joins must already have a WHERE
// condition in front of it.
struct Sql {
    QString where;
    QVariantList binds;
    void add(const QString &condition, const QVariantList &values = {})
    {
        where += QStringLiteral(" AND ") + condition;
        binds << values;
    }
};

// The group, client and name columns and the filters every member shares.
QString groupColumns(const StampRegisterCriteria &c)
{
    // A client without a state is grouped under "Not Def.", one without a branch under "HO". The
    // expression has no placeholder, so putting it in the SELECT list does not shift the binds.
    const QString group = c.statewise ? QStringLiteral("COALESCE(P.STATECODE, 'Not Def.')")
                                      : QStringLiteral("COALESCE(P.BRANCHIND, 'HO')");
    return group + QStringLiteral(", P.PAR_CODE, SUBSTR(P.PAR_NAME, 1, 35)");
}

void clientFilters(const StampRegisterCriteria &c, Sql &sql)
{
    // The same COALESCE as in the group column makes a filter on "HO" also find clients whose
    // branch is null. The branch filter holds in a statewise run too.
    if (!c.branch.isEmpty())
        sql.add(QStringLiteral("COALESCE(P.BRANCHIND, 'HO') = ?"), {c.branch});
    if (!c.client.isEmpty())
        sql.add(QStringLiteral("P.PAR_CODE = ?"), {c.client});
}

// The firm's own clearing-member codes stay out unless asked for. An
// exchange without a code excludes nobody (a null in the list would
// otherwise exclude everybody).
void memberFilter(const StampRegisterCriteria &c, const QString &column, Sql &sql)
{
    if (c.includeMemberCodes)
        return;
    if (c.exchange.isEmpty())
        sql.add(column + QStringLiteral(" NOT IN (SELECT COMCMID FROM {CUPARA} WHERE COMCMID IS NOT NULL)"));
    else
        sql.add(column + QStringLiteral(" NOT IN (SELECT COMCMID FROM {CUPARA} WHERE COMCMID IS NOT NULL AND EXCHANGE = ?)"),
                {c.exchange});
}

} // namespace stampregister_detail

StampRegisterRow StampRegister::grandTotal() const
{
    StampRegisterRow t;
    // Adds the client rows and not `lines`, where the sub-totals would count every amount again.
    // Group, client and name stay empty in the result.
    for (const StampRegisterRow &r : rows) {
        t.turnover = t.turnover + r.turnover;
        t.stampDuty = t.stampDuty + r.stampDuty;
        t.staxStamp = t.staxStamp + r.staxStamp;
    }
    return t;
}

QString StampRegister::summary() const
{
    if (rows.isEmpty())
        return QStringLiteral("No stamp duty or turnover in the range.");
    const StampRegisterRow t = grandTotal();
    // Each group has exactly one sub-total line, so counting those gives the number of groups.
    int groups = 0;
    for (const Line &l : lines)
        groups += l.kind == Kind::SubTotal ? 1 : 0;
    // The two single calls fill %1 and %2, and the last call then fills %3 to %5 together.
    // Changing the order of the calls would put the figures in the wrong places.
    QString text = QStringLiteral("%1 clients in %2 groups: stamp duty %3, tax on it %4, turnover %5.")
                       .arg(rows.size())
                       .arg(groups)
                       .arg(t.stampDuty.toFixed(2), t.staxStamp.toFixed(2), t.turnover.toFixed(2));
    if (tradesWithoutMultiplier > 0)
        text += QStringLiteral(" %1 trades without a multiplier counted with a multiplier of 1.").arg(tradesWithoutMultiplier);
    return text;
}

StampRegister stampRegister(db::Database &db, const StampRegisterCriteria &c)
{
    using namespace stampregister_detail;
    StampRegister reg;
    QMap<Key, StampRegisterRow> sums;
    // Finds or creates the row of the current record's client. It reads columns 0 to 2, so each
    // query must select the group columns first and its own amounts from column 3 on. A client met
    // in several queries ends up in one row with the amounts of all of them.
    const auto row = [&](const db::Query &q) -> StampRegisterRow & {
        StampRegisterRow &r = sums[Key{q.text(0), q.text(1), q.text(2)}];
        r.group = q.text(0);
        r.client = q.text(1);
        r.name = q.text(2);
        return r;
    };
    const QString columns = groupColumns(c);

    // Stamp duty booked on the stamp duty control accounts, with its tax.
    {
        Sql sql;
        // The two dates go in first because BETWEEN stands before the added conditions in the SQL
        // text. The other two queries follow the same order.
        sql.binds = {c.from, c.to};
        if (c.exchange.isEmpty()) {
            sql.add(QStringLiteral("T.PARTY_CD IN (SELECT STAMPDUTYCONTROL FROM {CUPARA} WHERE STAMPDUTYCONTROL IS NOT NULL)"));
        } else {
            // No null test is needed here: a null in an IN list matches nothing, while in a NOT IN
            // list it would reject every row.
            sql.add(QStringLiteral("T.PARTY_CD IN (SELECT STAMPDUTYCONTROL FROM {CUPARA} WHERE EXCHANGE = ?)"), {c.exchange});
            sql.add(QStringLiteral("T.EXCHANGE = ?"), {c.exchange});
        }
        clientFilters(c, sql);
        // The join takes the client from ETAX_CLIENT, since PARTY_CD holds the control account. A
        // booking whose client has no CUPARTYMST row drops out.
        db::Query q = db.query(QStringLiteral("SELECT %1, T.CREDIT, T.STAX FROM {PARTYTRN} T JOIN {CUPARTYMST} P "
                                              "ON P.PAR_CODE = T.ETAX_CLIENT WHERE T.VALUE_DATE BETWEEN ? AND ? "
                                              "AND T.TRN_TYPE = 'F'%2")
                                   .arg(columns, sql.where),
                               sql.binds);
        while (q.next()) {
            StampRegisterRow &r = row(q);
            r.stampDuty = r.stampDuty + q.decimal(3);
            r.staxStamp = r.staxStamp + q.decimal(4);
        }
    }
    // Turnover of the trades.
    {
        Sql sql;
        sql.binds = {c.from, c.to};
        // In SQL a null status or price satisfies neither of these two conditions, so such trades
        // are left out as well.
        sql.add(QStringLiteral("T.TRADESTATUS NOT IN ('BF', 'CF', 'EX', 'AS')"));
        sql.add(QStringLiteral("T.TRADEPRICE <> 0"));
        if (!c.includeClosing)
            sql.add(QStringLiteral("T.TRADESTATUS <> 'CL'"));
        if (c.buysOnly)
            sql.add(QStringLiteral("T.TRN_QTY > 0"));
        if (!c.exchange.isEmpty())
            sql.add(QStringLiteral("T.EXCHANGE = ?"), {c.exchange});
        memberFilter(c, QStringLiteral("T.CLIENTCODE"), sql);
        clientFilters(c, sql);
        db::Query q = db.query(QStringLiteral("SELECT %1, T.TRN_QTY, T.TRADEPRICE, T.REF_PRICE, T.MULTIPLIER, T.STRIKEPRICE "
                                              "FROM {CUTRNMAST} T JOIN {CUPARTYMST} P ON P.PAR_CODE = T.CLIENTCODE "
                                              "WHERE T.TRADE_DATE BETWEEN ? AND ?%2")
                                   .arg(columns, sql.where),
                               sql.binds);
        while (q.next()) {
            StampRegisterRow &r = row(q);
            // The sign only tells the side of the trade; sales must add to the turnover and not
            // reduce it.
            const Decimal qty = q.decimal(3).abs();
            // Strike turnover is quantity times strike alone. Reference price and multiplier are
            // not read, so these trades never raise the count of missing multipliers.
            if (c.strikeBasis) {
                r.turnover = r.turnover + qty * q.decimal(7);
                continue;
            }
            // A missing reference price silently counts as 1, whereas a missing multiplier also
            // counts as 1 but is tallied for the summary.
            const Decimal ref = q.isNull(5) ? Decimal(1) : q.decimal(5);
            Decimal multiplier(1);
            if (q.isNull(6))
                ++reg.tradesWithoutMultiplier;
            else
                multiplier = q.decimal(6);
            // The price is rounded to four places before quantity and multiplier enlarge it. With
            // quantity -50, price 1.23456, reference 1 and multiplier 1000, the price becomes
            // 1.2346 and the turnover 50 * 1.2346 * 1000 = 61730; without rounding it would be
            // 61728.
            r.turnover = r.turnover + qty * (q.decimal(4) * ref).roundHalfAway(4) * multiplier;
        }
    }
    // Stamp duty of the custodial charges.
    if (c.custodian) {
        Sql sql;
        sql.binds = {c.from, c.to};
        if (!c.exchange.isEmpty())
            sql.add(QStringLiteral("C.EXCHANGE = ?"), {c.exchange});
        memberFilter(c, QStringLiteral("C.CLIENTCD"), sql);
        clientFilters(c, sql);
        db::Query q = db.query(QStringLiteral("SELECT %1, C.CUST_STAMP FROM {CUST_CUCHARGES} C JOIN {CUPARTYMST} P "
                                              "ON P.PAR_CODE = C.CLIENTCD WHERE C.TRADE_DATE BETWEEN ? AND ?%2")
                                   .arg(columns, sql.where),
                               sql.binds);
        while (q.next()) {
            StampRegisterRow &r = row(q);
            // Custodial stamp duty joins the booked duty in the same field; the tax field is left
            // as it was.
            r.stampDuty = r.stampDuty + q.decimal(3);
        }
    }

    // The map returns its values in key order, which puts the clients of a group next to each
    // other. The sub-totals below depend on that.
    reg.rows = sums.values();
    StampRegisterRow group;
    for (int i = 0; i < reg.rows.size(); ++i) {
        const StampRegisterRow &r = reg.rows.at(i);
        reg.lines.append({StampRegister::Kind::Client, r});
        group.group = r.group;
        group.turnover = group.turnover + r.turnover;
        group.stampDuty = group.stampDuty + r.stampDuty;
        group.staxStamp = group.staxStamp + r.staxStamp;
        // Looks one row ahead to close a group at its last client. Rows of groups A, A, B give
        // client, client, sub-total, client, sub-total, and then the grand total. The accumulator
        // is reset so that B does not start with A's amounts.
        if (i + 1 == reg.rows.size() || reg.rows.at(i + 1).group != r.group) {
            reg.lines.append({StampRegister::Kind::SubTotal, group});
            group = StampRegisterRow();
        }
    }
    // An empty register gets no lines at all, not a grand total of zero.
    if (!reg.rows.isEmpty())
        reg.lines.append({StampRegister::Kind::GrandTotal, reg.grandTotal()});
    return reg;
}

std::shared_ptr<report::Report> stampRegisterReport(const StampRegister &reg, const StampRegisterCriteria &c,
                                                    const QString &companyName)
{
    using report::Align;
    report::ReportLayout layout;
    layout.name = QStringLiteral("Currstamp");
    layout.title = QStringLiteral("Stampduty Register");
    const QString day = QStringLiteral("dd-MM-yyyy");
    layout.setText(QStringLiteral("Company"), companyName);
    layout.setText(QStringLiteral("Heading"), QStringLiteral("From:") + c.from.toString(day) + QStringLiteral(" To:") + c.to.toString(day));
    // Only the captions change between state and branch. The data field is named "Branch" in both
    // cases, so the group below can always refer to it.
    const QString group = c.statewise ? QStringLiteral("State") : QStringLiteral("Branch");
    layout.columns = {{QStringLiteral("clientcode"), QStringLiteral("Client"), 10},
                      {QStringLiteral("Name"), QStringLiteral("Client Name"), 35},
                      {QStringLiteral("turnover"), QStringLiteral("Turnover"), 18, Align::Right, QStringLiteral("0.00"), true},
                      {QStringLiteral("stampduty"), QStringLiteral("StampDuty"), 14, Align::Right, QStringLiteral("0.00"), true},
                      {QStringLiteral("stax_stamp"), QStringLiteral("Stax StampDuty"), 14, Align::Right, QStringLiteral("0.00"), true}};
    report::ReportGroup g;
    g.field = QStringLiteral("Branch");
    g.header = group + QStringLiteral(": {value}");
    g.footer = (c.statewise ? QStringLiteral("StateNet:- ") : QStringLiteral("BranchNet:- ")) + QStringLiteral("{value}");
    layout.groups = {g};
    layout.grandTotalCaption = QStringLiteral("Grand Total:-");
    report::ReportTable table;
    table.fields = {QStringLiteral("RepType"), QStringLiteral("Branch"), QStringLiteral("clientcode"), QStringLiteral("Name"),
                    QStringLiteral("turnover"), QStringLiteral("stampduty"), QStringLiteral("stax_stamp")};
    // The values must follow the order of `table.fields`. Only client rows are passed on; the
    // sub-total and grand total lines of the register are left out.
    for (const StampRegisterRow &r : reg.rows)
        table.rows.append({group, r.group, r.client, r.name, QVariant::fromValue(r.turnover), QVariant::fromValue(r.stampDuty),
                           QVariant::fromValue(r.staxStamp)});
    return std::make_shared<report::Report>(std::move(layout), std::move(table));
}

} // namespace kovra::charges
