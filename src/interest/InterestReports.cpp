/*
 * Builds the layout of one of three reports on a run's interest: texts, SQL, bound values, columns
 * and groups. The rows themselves are read later, when the layout is run. interestReport first
 * refuses a missing run or an unreadable rate, then fills the layout by kind. Detail and summary
 * take the run's days through namedFrom, which adds names and drops days without a balance; the
 * consolidation reads the days bare and works out its own interest.
 */
#include "interest/InterestReports.h"

#include "core/Decimal.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "interest/InterestCalc.h"

namespace kovra::interest {

// A named namespace: the folder is built as one unity source.
namespace interestreports_detail {

using report::Align;
using report::ReportColumn;

// The pattern settles the alignment: without one the column is left-aligned text, with one it is a
// right-aligned figure.
ReportColumn column(const char *field, const char *caption, int width, const char *pattern = "", bool total = false)
{
    ReportColumn c = report::textColumn(field, caption, width, QString::fromLatin1(pattern),
                                        *pattern ? Align::Right : Align::Left);
    // Dates have a pattern too but read as text, so they go back to the left. The comparison is
    // exact: a date column with another pattern would stay on the right.
    if (QByteArray(pattern) == "dd-MM-yyyy")
        c.align = Align::Left;
    c.total = total;
    return c;
}

// The field must be a column the layout's SELECT returns, by its alias where it has one, such as
// BRANCH or CLIENT from kNamed.
report::ReportGroup group(const char *field, const char *header)
{
    report::ReportGroup g;
    g.field = QString::fromLatin1(field);
    g.header = QString::fromLatin1(header);
    g.footer = QStringLiteral("Total {value}");
    return g;
}

// The branch and the client with their names.
const QString kNamed = QStringLiteral(
    "COALESCE(i.BRANCHIND, '') || ' ' || COALESCE(b.NAME, '') AS BRANCH, i.CODE || ' ' || COALESCE(m.PAR_NAME, '') AS CLIENT, "
    "i.BRANCHIND, b.NAME AS BRNAME, i.CODE, m.PAR_NAME AS NAME");
// From the run's days (its two bound values the run), the named ones with a balance.
QString namedFrom(db::Database &db)
{
    // The left joins keep a client or branch that has no master record; COALESCE in kNamed then
    // leaves its name blank. A day whose running balance is NULL counts as zero and is dropped.
    return QStringLiteral("FROM (%1) i LEFT JOIN {CUPARTYMST} m ON m.PAR_CODE = i.CODE LEFT JOIN {BRANCHMST} b ON b.CODE = i.BRANCHIND "
                          "WHERE COALESCE(i.RUNBAL, 0) <> 0")
        .arg(dailyInterestSql(db));
}

} // namespace interestreports_detail

using namespace interestreports_detail;

report::ReportLayout interestReport(db::Database &db, qint64 run, InterestReportKind kind, const QString &fromText,
                                    const QString &toText, const QString &rateText)
{
    // The names passed with the refusals are controls of FrmIntCalc: Command2 is its Calculate
    // button and Text5 its rate box. Renaming them there means renaming them here.
    if (run == 0)
        throw Refusal(QStringLiteral("Calculate the interest first."), QStringLiteral("Command2"), QStringLiteral("Message"));
    Decimal rate;
    // A blank rate is accepted and leaves the Decimal at its initial value; it is still bound,
    // because each query has a placeholder for it.
    if (!rateText.trimmed().isEmpty()) {
        const auto r = Decimal::parse(rateText.trimmed());
        if (!r)
            throw Refusal(QStringLiteral("Intt. Per. \"%1\" is not a number!").arg(rateText.trimmed()), QStringLiteral("Text5"));
        rate = *r;
    }
    const QString np = db.dialect().numericParam();
    const QString period = QStringLiteral("Interest From ") + fromText + QStringLiteral(" To ") + toText;
    report::ReportLayout l;
    l.setPaper(report::PaperA4, report::Orientation::Portrait);
    l.linesPerPage = 60;
    switch (kind) {
    case InterestReportKind::Detail:
        l.name = QStringLiteral("RptInt");
        l.title = QStringLiteral("Interest Detail");
        l.setText(QStringLiteral("Period"), period);
        // INTT is shown as the run stored it, not worked out again from the rate shown. With 18
        // typed, a client whose own rate is 15 shows 15, and one without a rate shows 18. The sort
        // keeps the rows of a branch and of a client together for the two groups.
        l.sql = QStringLiteral("SELECT %1, i.DT, i.BAL, i.RUNBAL, i.INTT, i.SECVALUE, COALESCE(i.PENPER, %2) AS penper %3 "
                               "ORDER BY i.BRANCHIND, i.CODE, i.DT")
                    .arg(kNamed, np, namedFrom(db));
        // The binds follow the placeholders' order in the finished text: the rate in the SELECT
        // list, then the run twice inside the FROM.
        l.binds = {QVariant::fromValue(rate), run, run};
        l.columns = {column("DT", "Date", 10, "dd-MM-yyyy"),  column("BAL", "Movement", 14, "0.00"),
                     column("RUNBAL", "Balance", 15, "0.00"), column("INTT", "Interest", 11, "0.00", true),
                     column("SECVALUE", "Securities", 14, "0.00"), column("penper", "Rate %", 8, "0.00")};
        l.groups = {group("BRANCH", "Branch : {value}"), group("CLIENT", "{value}")};
        break;
    case InterestReportKind::Summary:
        l.name = QStringLiteral("RptIntSumm");
        l.title = QStringLiteral("Interest Summary");
        l.setText(QStringLiteral("Period"), period);
        // Days without a balance are already gone: a client with a balance on 5 days of 7 shows 5
        // days. One row can show just one rate, so the highest of the client's days is taken.
        l.sql = QStringLiteral("SELECT s.BRANCH, s.CODE, s.NAME, COUNT(*) AS DAYS, MIN(s.DT) AS FIRSTDAY, MAX(s.DT) AS LASTDAY, "
                               "SUM(s.INTT) AS INTT, MAX(s.penper) AS penper FROM (SELECT %1, i.DT, i.BAL, i.RUNBAL, i.INTT, "
                               "COALESCE(i.PENPER, %2) AS penper %3) s GROUP BY s.BRANCH, s.CODE, s.NAME ORDER BY s.BRANCH, s.CODE")
                    .arg(kNamed, np, namedFrom(db));
        l.binds = {QVariant::fromValue(rate), run, run};
        l.columns = {column("CODE", "Code", 10),          column("NAME", "Name", 28),
                     column("DAYS", "Days", 5, "0"),      column("FIRSTDAY", "From", 10, "dd-MM-yyyy"),
                     column("LASTDAY", "To", 10, "dd-MM-yyyy"), column("INTT", "Interest", 13, "0.00", true),
                     column("penper", "Rate %", 8, "0.00")};
        l.groups = {group("BRANCH", "Branch : {value}")};
        break;
    case InterestReportKind::Consolidated:
        l.name = QStringLiteral("RptIntDyBr");
        l.title = QStringLiteral("Interest Branch/Date wise");
        l.setText(QStringLiteral("Rate"), QStringLiteral("Penalty (%)  ") + rateText);
        // Interest is charged on the branch's net balance of the day, so clients' credits offset
        // debits. Balances of -100000 and 40000 make -60000; at 18 percent that is -60000 * 18 /
        // 100 / 365, rounded to -29.59. A net credit or zero gives 0.
        l.sql = QStringLiteral("SELECT i.BRANCHIND, i.DT, SUM(COALESCE(i.BAL, 0)) AS BALANCE, SUM(COALESCE(i.RUNBAL, 0)) AS RUNBAL, "
                               "CASE WHEN SIGN(SUM(COALESCE(i.RUNBAL, 0))) < 0 THEN ROUND(SUM(COALESCE(i.RUNBAL, 0)) * %1 / 100 / 365, 2) "
                               "ELSE 0 END AS INTT FROM (%2) i GROUP BY i.BRANCHIND, i.DT "
                               "ORDER BY i.BRANCHIND, i.DT")
                    .arg(np, dailyInterestSql(db));
        l.binds = {QVariant::fromValue(rate), run, run};
        l.columns = {column("DT", "Date", 10, "dd-MM-yyyy"), column("BALANCE", "Movement", 15, "0.00"),
                     column("RUNBAL", "Balance", 16, "0.00"), column("INTT", "Interest", 12, "0.00", true)};
        l.groups = {group("BRANCHIND", "Branch : {value}")};
        break;
    }
    return l;
}

QString interestViewerCaption(InterestReportKind kind)
{
    return kind == InterestReportKind::Detail ? QStringLiteral("Interest Report ") : QStringLiteral("Interest Report");
}

} // namespace kovra::interest
