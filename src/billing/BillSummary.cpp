/*
 * Totals the stored bills of a date range into one table row per client, or per client and day
 * when the request is date-wise, and gives the headings, title, totals and print layout that go
 * with it. One list of amount fields sets the order for the SQL columns, the sums of a group, the
 * table's cells and the totals. The headings and the cells of a row are written out by hand in
 * that same order, so a change to the list has to be carried into both. The layout pairs fields
 * with headings by position, and the totals find their columns by field name. The functions share
 * no state beyond these constant lists.
 */
#include "billing/BillSummary.h"

#include "core/Refusal.h"
#include "db/Database.h"

#include <QMap>

#include <algorithm>

namespace kovra::billing {

namespace {

// The amounts as the bill stores them, in the grid's order; DEBIT and CREDIT
// are the net amount split by its sign.
const QStringList &amountFields()
{
    static const QStringList f{QStringLiteral("GROSSAMT"), QStringLiteral("BROK"), QStringLiteral("STAX"), QStringLiteral("NSETAX"),
                               QStringLiteral("STAMP"), QStringLiteral("TAX1"), QStringLiteral("STAX_TURN"), QStringLiteral("STAX_TAX1"),
                               QStringLiteral("TAX2"), QStringLiteral("STAX_TAX2"), QStringLiteral("SBC_STAX"), QStringLiteral("KKC_STAX"),
                               QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST"), QStringLiteral("UTT"),
                               QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("TAX3"), QStringLiteral("STAX_TAX3"),
                               QStringLiteral("TURNOVER"), QStringLiteral("NETAMT")};
    return f;
}

QString summaryDay(const QDate &d) { return d.toString(QStringLiteral("dd-MM-yyyy")); }

// `column` is pasted into the SQL as an identifier, which cannot be bound, so callers pass
// literals. "All" skips the lookup, since no single exchange's wording would fit; a null or blank
// text also ends in the fallback.
QString narrOf(db::Database &db, const QString &exchange, const char *column, const char *fallback)
{
    if (exchange != QLatin1String("All")) {
        const QVariant v = db.scalar(QStringLiteral("SELECT %1 FROM {CUPARA} WHERE EXCHANGE = ?").arg(QLatin1String(column)), {exchange});
        if (!v.isNull() && !v.toString().trimmed().isEmpty())
            return v.toString().trimmed();
    }
    return QString::fromLatin1(fallback);
}

} // namespace

// The five leading columns, the amounts and the state: 28 fields, which the headings must match
// one for one. In a date-wise summary PARTY_CD carries the trade day and PAR_NAME the client code,
// so these two names do not describe their content there.
const QStringList &BillSummaryGridFields()
{
    static const QStringList f = [] {
        QStringList out{QStringLiteral("PARTY_CD"), QStringLiteral("PAR_NAME"), QStringLiteral("BRANCHIND"), QStringLiteral("GROUPCLIENT"),
                        QStringLiteral("BILLNO")};
        out += amountFields();
        out << QStringLiteral("STATE");
        return out;
    }();
    return f;
}

// The grid's fields behind the request's dates and exchange, which are repeated on the table's
// rows. A grid column therefore sits three places further on in the table.
const QStringList &BillSummaryFields()
{
    static const QStringList f = [] {
        QStringList out{QStringLiteral("FDate"), QStringLiteral("TDate"), QStringLiteral("exchange")};
        out += BillSummaryGridFields();
        return out;
    }();
    return f;
}

bool IsBillSummaryAmount(const QString &field) { return amountFields().contains(field); }

// Reads the bills in one query and adds them up in memory. The join drops a bill whose client has
// no row in the party master, and an empty filter in the request sets no condition.
report::ReportTable LoadBillSummary(db::Database &db, const BillSummaryRequest &r)
{
    if (!r.from.isValid() || !r.to.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    // Both dates are valid by now, so they can be compared; equal dates pass and make a one-day
    // summary.
    if (r.to < r.from)
        throw Refusal(QStringLiteral("To Date (%1) is before the Trade Date (%2).").arg(summaryDay(r.to), summaryDay(r.from)),
                      QStringLiteral("Text3"));
    const bool oneDay = r.from == r.to;
    // DEBIT and CREDIT are worked out below from NETAMT, so they are not selected. The remaining
    // 20 amounts follow the seven leading columns and start at result column 7.
    QStringList stored = amountFields();
    stored.removeAll(QStringLiteral("DEBIT"));
    stored.removeAll(QStringLiteral("CREDIT"));
    QStringList select;
    for (const QString &f : stored)
        select << QStringLiteral("S.") + f;
    QString sql = QStringLiteral("SELECT S.CLIENTID, S.BDATE, S.BILLNO, P.PAR_NAME, COALESCE(P.BRANCHIND, 'HO'), P.GROUPCLIENT, "
                                 "COALESCE(S.CLIENT_STATECD, P.STATECODE), %1 FROM {CUPARTYMST} P "
                                 "JOIN {CUBILL} S ON S.CLIENTID = P.PAR_CODE WHERE S.BDATE >= ? AND S.BDATE <= ?")
                      .arg(select.join(QStringLiteral(", ")));
    QVariantList binds{r.from, r.to};
    if (r.exchange != QLatin1String("All")) {
        sql += QStringLiteral(" AND S.EXCHANGE = ?");
        binds << r.exchange;
    }
    if (!r.client.isEmpty()) {
        sql += QStringLiteral(" AND P.PAR_CODE = ?");
        binds << r.client;
    }
    if (!r.branch.isEmpty()) {
        // The same default as in the select list, so that choosing HO also finds the clients
        // without a branch.
        sql += QStringLiteral(" AND COALESCE(P.BRANCHIND, 'HO') = ?");
        binds << r.branch;
    }
    if (!r.group.isEmpty()) {
        sql += QStringLiteral(" AND P.GROUPCLIENT = ?");
        binds << r.group;
    }
    if (!r.billPrefix.isEmpty()) {
        sql += QStringLiteral(" AND S.BILLNO LIKE ?");
        binds << QString(r.billPrefix + QLatin1Char('%'));
    }

    struct Group {
        QString client, name, branch, group, state, billNo;
        QDate day;
        QList<Decimal> sums;
    };
    // Key: the order the summary is shown in, then what tells groups apart.
    QMap<QStringList, Group> groups;
    db::Query q = db.query(sql, binds);
    const int amounts = int(amountFields().size());
    const int debitAt = int(amountFields().indexOf(QStringLiteral("DEBIT")));
    const int creditAt = int(amountFields().indexOf(QStringLiteral("CREDIT")));
    const int netAt = int(amountFields().indexOf(QStringLiteral("NETAMT")));
    while (q.next()) {
        Group g;
        g.client = q.text(0);
        g.day = r.dateWise ? q.date(1) : QDate();
        // The bill number is part of the key, so over several days it would split a client's row
        // by bill; it is kept only when the range is a single day.
        g.billNo = oneDay ? q.text(2) : QString();
        g.name = q.text(3);
        g.branch = q.text(4);
        g.group = q.text(5);
        g.state = q.text(6);
        // ISO text sorts as the dates do, which the dd-MM-yyyy form would not. Without date-wise
        // the rows run by client name, and the client code next in the key keeps two clients of
        // the same name apart.
        const QString first = r.dateWise ? g.day.toString(Qt::ISODate) : g.name;
        // The state is in the key too: a client whose bills carry two state codes in the range
        // gets two rows.
        const QStringList key{first, g.client, g.name, g.branch, g.group, g.state, g.billNo};
        auto it = groups.find(key);
        if (it == groups.end()) {
            // One zero for each amount field, the two derived ones included, so the sums can be
            // indexed by field position.
            g.sums = QList<Decimal>(amounts);
            it = groups.insert(key, g);
        }
        QList<Decimal> &sums = it->sums;
        int col = 7;
        for (int i = 0; i < amounts; ++i) {
            // Skipped without moving `col`, because the result has no column for these two;
            // advancing it would shift the later amounts.
            if (i == debitAt || i == creditAt)
                continue;
            sums[i] += q.decimal(col++);
        }
        const Decimal net = q.decimal(7 + int(stored.indexOf(QStringLiteral("NETAMT"))));
        // The split is made bill by bill, before summing, so a group can show both sides: nets of
        // -100 and 40 give debit 100, credit 40 and NETAMT -60.
        if (net.sign() < 0)
            sums[debitAt] += net.abs();
        else
            sums[creditAt] += net;
        Q_UNUSED(netAt)
    }
    report::ReportTable out;
    out.fields = BillSummaryFields();
    // The map is walked in key order, so the rows come out sorted. The cells must be appended in
    // the order of BillSummaryFields.
    for (const Group &g : groups) {
        QVariantList row{r.from, r.to, r.exchange};
        if (r.dateWise)
            row << QVariant(g.day) << g.client;
        else
            row << g.client << g.name;
        row << g.branch << g.group << (oneDay ? QVariant(g.billNo) : QVariant());
        for (const Decimal &d : g.sums)
            row << QVariant::fromValue(d);
        row << g.state;
        out.rows.append(row);
    }
    return out;
}

// Positional partner of BillSummaryGridFields. The three tax names come from the exchange's
// settings and are used again in the "S.Tax on" headings.
QStringList BillSummaryHeadings(db::Database &db, const BillSummaryRequest &r)
{
    const QString tax1 = narrOf(db, r.exchange, "TAX1NARR", "TAX1");
    const QString tax2 = narrOf(db, r.exchange, "TAX2NARR", "TAX2");
    const QString tax3 = narrOf(db, r.exchange, "TAX3NARR", "TAX3");
    QStringList h;
    if (r.dateWise)
        h << QStringLiteral("TradeDate") << QStringLiteral("Client Code");
    else
        h << QStringLiteral("Client") << QStringLiteral("Client Name");
    h << QStringLiteral("Branch") << QStringLiteral("Group Client") << QStringLiteral("Bill No.") << QStringLiteral("Gross Amt")
      << QStringLiteral("Brokerage") << QStringLiteral("Service Tax") << QStringLiteral("Trxn. Tax") << QStringLiteral("Stamp Duty")
      << tax1 << QStringLiteral("S.Tax on Trxn.") << QStringLiteral("S.Tax on ") + tax1 << tax2 << QStringLiteral("S.Tax on ") + tax2
      << QStringLiteral("SBC Tax") << QStringLiteral("KKC Tax") << QStringLiteral("CGST") << QStringLiteral("SGST")
      << QStringLiteral("IGST") << QStringLiteral("UTT") << QStringLiteral("Debit") << QStringLiteral("Credit") << tax3
      << QStringLiteral("S.Tax on ") + tax3 << QStringLiteral("TurnOver") << QStringLiteral("Net") << QStringLiteral("State");
    return h;
}

QString BillSummaryTitle(const BillSummaryRequest &r)
{
    return QStringLiteral("Bill Summary Report - ") + r.exchange + QStringLiteral(" - From ") + summaryDay(r.from) + QStringLiteral(" To ") +
           summaryDay(r.to);
}

// The result is in the order of the amount fields, not of the table's columns; a table without
// rows gives a zero for each field.
QList<Decimal> BillSummaryTotals(const report::ReportTable &table)
{
    QList<Decimal> totals(amountFields().size());
    QList<int> at;
    for (const QString &f : amountFields())
        at << table.indexOf(f);
    for (const QVariantList &row : table.rows)
        for (int i = 0; i < at.size(); ++i)
            totals[i] += Decimal::fromVariant(row.value(at[i]));
    return totals;
}

report::ReportLayout BillSummaryLayout(db::Database &db, const BillSummaryRequest &r)
{
    report::ReportLayout layout;
    layout.name = QStringLiteral("fobillsumm");
    layout.title = BillSummaryTitle(r);
    layout.setText(QStringLiteral("Company"), r.company);
    layout.paperCode = report::PaperA3;
    layout.orientation = report::Orientation::Landscape;
    const QStringList headings = BillSummaryHeadings(db, r);
    const QStringList &fields = BillSummaryGridFields();
    for (int i = 0; i < fields.size(); ++i) {
        report::ReportColumn c;
        c.field = fields[i];
        c.caption = headings[i];
        // Amount columns are the ones with a grand total; the others hold text or the day.
        if (IsBillSummaryAmount(fields[i])) {
            c.width = 13;
            c.align = report::Align::Right;
            c.pattern = QStringLiteral("0.00");
            c.total = true;
        } else {
            // Column 1 holds the client name, and so needs the double width, only when the summary
            // is not date-wise; otherwise it holds the short client code.
            c.width = i == 1 && !r.dateWise ? 24 : 12;
            if (i == 0 && r.dateWise)
                c.pattern = QStringLiteral("dd-MM-yyyy");
        }
        layout.columns << c;
    }
    layout.grandTotalCaption = QStringLiteral("TOTAL : -");
    return layout;
}

BillSummaryChoices LoadBillSummaryChoices(db::Database &db)
{
    const auto values = [&db](const QString &sql) {
        QStringList out;
        db::Query q = db.query(sql);
        // Blank values are left out, but the rest are passed on untrimmed, so a choice still
        // equals the stored value when it comes back as a filter.
        while (q.next())
            if (!q.text(0).trimmed().isEmpty())
                out << q.text(0);
        return out;
    };
    // The lists are handed over by position, so their order must follow the members of the result.
    // The first query sets no sort order.
    return {values(QStringLiteral("SELECT DISTINCT GROUPLEVEL1 FROM {CUPARTYMST}")),
            values(QStringLiteral("SELECT CODE FROM {BRANCHMST} ORDER BY CODE")),
            values(QStringLiteral("SELECT DISTINCT GROUPCLIENT FROM {CUPARTYMST} WHERE GROUPCLIENT IS NOT NULL ORDER BY GROUPCLIENT"))};
}

} // namespace kovra::billing
