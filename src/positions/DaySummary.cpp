/*
 * Gives two views of a day's billing: a report layout whose SQL sums account postings per client
 * into one column per bill type, and a CSV with one line per bill and its margins. The layout
 * function only assembles text and binds and leaves running them to the report, while the CSV
 * function runs its own query and returns the finished text. Binds are positional in both, so each
 * added piece of SQL must bring its values in the order of its placeholders. The file writer puts
 * the CSV text on disk only when there is some.
 */
#include "positions/DaySummary.h"

#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "positions/PositionCommon.h"

namespace kovra::positions {

void checkDaySummDates(const QString &fromText, const QString &toText)
{
    // Blank text and an unreadable date get different messages, both tied to the box they came
    // from. The start date is read first, so its problem is the one reported when both are bad.
    auto read = [](const QString &text, const QString &box, const QString &what) {
        if (text.trimmed().isEmpty())
            throw Refusal(what + QStringLiteral(" is Missing"), box);
        const auto d = DateText::parse(text.trimmed());
        if (!d || !d->isValid())
            throw Refusal(QStringLiteral("Invalid Date"), box);
        return *d;
    };
    const QDate from = read(fromText, QStringLiteral("Text1"), QStringLiteral("From Date"));
    const QDate to = read(toText, QStringLiteral("Text4"), QStringLiteral("To Date"));
    // Equal dates pass, which gives a summary of a single day.
    if (from > to)
        throw Refusal(QStringLiteral("From Date is after To Date"), QStringLiteral("Text1"));
}

report::ReportLayout daySummaryLayout(db::Database &db, const DaySummArgs &a, const QString &company)
{
    const QString d = db.dialect().dateParam();
    const QString amount = QStringLiteral("COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)");
    auto prefix = [](int n, const char *p) { return QStringLiteral("SUBSTR(t.BILLNO, 1, %1) = '%2'").arg(n).arg(QLatin1String(p)); };
    // "DLYEXP" also begins with "DLY", so the daily kind must exclude it, or expiry postings would
    // be counted in both columns. "DLY0105" falls under FUTDLY and "DLYEXP0105" under FUTEXP;
    // "OPTDLY0105" starts with "OPT" and matches neither.
    const QString futDly = prefix(3, "DLY") + QStringLiteral(" AND NOT ") + prefix(6, "DLYEXP");
    // Kinds and names are paired by index. The five kinds do not overlap, and the WHERE clause
    // admits no other bill number, so NET equals the sum of the five columns.
    const QStringList kinds{futDly, prefix(6, "DLYEXP"), prefix(6, "OPTDLY"), prefix(6, "OPTEXP"), prefix(4, "OPEX")};
    const QStringList names{QStringLiteral("FUTDLY"), QStringLiteral("FUTEXP"), QStringLiteral("OPTDLY"), QStringLiteral("OPTEXP"),
                            QStringLiteral("OPTEXAS")};
    // The period is selected as two constant columns, so the dates are bound here and once more
    // for the WHERE clause.
    Sql s(QStringLiteral("SELECT %1 AS FDATE, %1 AS TDATE, COALESCE(p.BRANCHIND, '') AS BRANCHIND, COALESCE(b.NAME, '') AS BNAME, "
                         "p.GROUPCLIENT, t.PARTY_CD, SUBSTR(p.PAR_NAME, 1, 35) AS PAR_NAME")
              .arg(d),
          {a.from, a.to});
    QStringList any;
    for (int i = 0; i < kinds.size(); ++i) {
        s.add(QStringLiteral(", SUM(CASE WHEN %1 THEN %2 ELSE 0 END) AS %3").arg(kinds[i], amount, names[i]));
        // The brackets keep each kind's AND inside its own branch of the OR list.
        any << QStringLiteral("(%1)").arg(kinds[i]);
    }
    // Left joins keep postings whose code has no client master row. A branch or group filter below
    // does drop them, since their p columns are NULL and never equal the chosen value.
    s.add(QStringLiteral(", 0 AS STAMP, SUM(%1) AS NET FROM {PARTYTRN} t LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = t.PARTY_CD "
                         "LEFT JOIN {BRANCHMST} b ON b.CODE = p.BRANCHIND WHERE t.WDATE >= %2 AND t.WDATE <= %2 "
                         "AND t.ETAX_CLIENT IS NULL AND (%3)")
              .arg(amount, d, any.join(QStringLiteral(" OR "))),
          {a.from, a.to});
    if (a.exchange != QLatin1String("All"))
        s.add(QStringLiteral(" AND t.EXCHANGE = ?"), {a.exchange});
    if (!a.branch.isEmpty())
        s.add(QStringLiteral(" AND p.BRANCHIND = ?"), {a.branch});
    if (!a.group.isEmpty())
        s.add(QStringLiteral(" AND p.GROUPCLIENT = ?"), {a.group});
    if (!a.client.isEmpty())
        s.add(QStringLiteral(" AND t.PARTY_CD = ?"), {a.client});
    QVariantList scopeBinds;
    const QString scope = a.scope.condition(QStringLiteral("p"), scopeBinds);
    s.add(scope, scopeBinds);
    // Grouping takes in the full name, although the select shows its first 35 characters. Branch
    // leads the sort so that the rows of a branch stay together for the layout's group.
    s.add(QStringLiteral(" GROUP BY p.BRANCHIND, b.NAME, p.GROUPCLIENT, t.PARTY_CD, p.PAR_NAME "
                         "ORDER BY COALESCE(p.BRANCHIND, ''), t.PARTY_CD, p.GROUPCLIENT, p.PAR_NAME"));

    report::ReportLayout l;
    l.name = QStringLiteral("DAYSUMMRP");
    l.title = QStringLiteral("Day Summary");
    l.setText(QStringLiteral("Company"), company);
    l.setText(QStringLiteral("Period"), QStringLiteral("From %1 To %2").arg(DateText::format(a.from), DateText::format(a.to)));
    l.setText(QStringLiteral("Exchange"), QStringLiteral("Exchange : ") + a.exchange);
    l.orientation = report::Orientation::Landscape;
    const QString money = QStringLiteral("0.00");
    l.columns << report::textColumn("PARTY_CD", "Client", 10) << report::textColumn("PAR_NAME", "Name", 30)
              << report::textColumn("GROUPCLIENT", "Group", 10)
              << report::textColumn("FUTDLY", "Fut Daily", 14, money, report::Align::Right, true)
              << report::textColumn("FUTEXP", "Fut Expiry", 14, money, report::Align::Right, true)
              << report::textColumn("OPTDLY", "Opt Daily", 14, money, report::Align::Right, true)
              << report::textColumn("OPTEXP", "Opt Expiry", 14, money, report::Align::Right, true)
              << report::textColumn("OPTEXAS", "Opt Ex/As", 14, money, report::Align::Right, true)
              << report::textColumn("NET", "Net", 14, money, report::Align::Right, true);
    report::ReportGroup g;
    g.field = QStringLiteral("BRANCHIND");
    g.header = QStringLiteral("Branch : {value}");
    g.footer = QStringLiteral("Branch Total {value}");
    l.groups << g;
    l.sql = s.text;
    l.binds = s.binds;
    return l;
}

// A bill may be spread over several CUBILL rows, which are summed into one line, while the joined
// margin figure repeats on each of them. It is therefore taken with MAX: three rows with a margin
// of 1000 give 1000, where SUM would give 3000. Margin rows without a file type count as MG13 and
// so stay in. COMCMID must exclude NULL, because a single NULL inside NOT IN would remove every
// bill.
QString daySummaryCsv(db::Database &db, const QDate &date, const QString &exchange, const BranchScope &scope)
{
    const QString d = db.dialect().dateParam();
    // The day's margin of each client and exchange, summed once, so that a
    // bill is written once whatever its client's margin rows.
    Sql s(QStringLiteral("SELECT b.CLIENTID, b.BDATE, b.BILLNO, SUM(COALESCE(b.GROSSAMT, 0)), "
                         "SUM(COALESCE(b.BROK, 0) + COALESCE(b.STAMP, 0) + COALESCE(b.NSETAX, 0) + COALESCE(b.STAX, 0) "
                         "+ COALESCE(b.TAX1, 0) + COALESCE(b.TAX2, 0)), COALESCE(MAX(m.IM), 0), COALESCE(MAX(m.MTM), 0) "
                         "FROM {CUBILL} b LEFT JOIN (SELECT CLIENTCD, EXCHANGE, SUM(COALESCE(INITMARGIN, 0)) AS IM, "
                         "SUM(COALESCE(MTMVALUE, 0)) AS MTM FROM {CUMARGIN} WHERE WDATE = %1 "
                         "AND COALESCE(FILETYPE, 'MG13') NOT IN ('MG16', 'MG17') GROUP BY CLIENTCD, EXCHANGE) m "
                         "ON m.CLIENTCD = b.CLIENTID AND m.EXCHANGE = b.EXCHANGE WHERE b.BDATE = %1 "
                         "AND b.CLIENTID NOT IN (SELECT COMCMID FROM {CUPARA} WHERE COMCMID IS NOT NULL)")
              .arg(d),
          {date, date});
    if (exchange != QLatin1String("All"))
        s.add(QStringLiteral(" AND b.EXCHANGE = ?"), {exchange});
    // A limited scope is applied through the client master, so a bill whose client is not found
    // there is left out; without a limit such bills stay.
    if (scope.limits()) {
        QVariantList binds;
        const QString cond = scope.condition(QStringLiteral("p"), binds);
        s.add(QStringLiteral(" AND b.CLIENTID IN (SELECT p.PAR_CODE FROM {CUPARTYMST} p WHERE 1 = 1%1)").arg(cond), binds);
    }
    // The exchange is part of the key but is not printed, so the same bill number on two exchanges
    // gives two lines.
    s.add(QStringLiteral(" GROUP BY b.CLIENTID, b.BDATE, b.BILLNO, b.EXCHANGE ORDER BY b.CLIENTID, b.BILLNO, b.EXCHANGE"));
    QString out;
    auto q = db.query(s.text, s.binds);
    while (q.next()) {
        // The last column is the sum of the two margins: 1000 initial and -250 MTM give 750.
        const Decimal init = q.decimal(5), mtm = q.decimal(6);
        out += QStringList{q.text(0), DateText::format(q.date(1)), q.text(2), q.decimal(3).toString(), q.decimal(4).toString(),
                           init.toString(), mtm.toString(), (init + mtm).toString()}
                   .join(QLatin1Char(','))
             + QStringLiteral("\r\n");
    }
    return out;
}

bool writeDaySummaryCsv(db::Database &db, const QDate &date, const QString &exchange, const BranchScope &scope, const QString &path)
{
    const QString text = daySummaryCsv(db, date, exchange, scope);
    // Nothing is written for an empty result, so a file already at the path stays as it was.
    if (text.isEmpty())
        return false;
    // The content goes to the path handed to the callback, which must be used instead of the outer
    // one, and it is committed before the callback returns.
    writeComplete(path, [&](const QString &p) {
        DocumentFile f(p);
        f.write(text.toLatin1());
        f.commit();
    });
    return true;
}

} // namespace kovra::positions
