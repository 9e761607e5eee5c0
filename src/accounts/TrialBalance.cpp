/*
 * Builds the accounts' closing statements from the ledger and bill tables: trial balance, balance
 * sheet, profit and loss, and the debtors and creditors list. Query builders join SQL text and
 * binds piece by piece, so a piece has to be added in the order in which its placeholders appear
 * in the finished statement. Amounts are credit less debit throughout: a negative balance is a
 * debit and a positive one a credit, and the split into two columns comes last. The trial balance
 * goes through ledgerSums, withBillSums, accountsOf and, with the equity segment, withEquityRows
 * before trialQuery wraps it. The printed report lets the database sort that statement, while the
 * grid reads it unsorted, then orders and totals it in memory. Date and filter checks throw a
 * Refusal before the main statement runs.
 */
#include "accounts/TrialBalance.h"

#include "accounts/ClientLedger.h"
#include "common/LinkedDatabase.h"
#include "common/Lookups.h"
#include "common/SqlText.h"
#include "core/DateText.h"
#include "core/LineReader.h"
#include "core/Settings.h"
#include "db/Dialect.h"
#include "db/RowReader.h"
#include "report/XlsxBook.h"

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

namespace kovra::accounts {

namespace {

using db::Database;
using report::Align;
using report::ReportColumn;
using report::textColumn;
using report::ReportLayout;

using Q = Sql;

// A failed look at the linked database counts as a missing column. Callers can then leave the
// linked part out of a statement instead of stopping the whole report.
bool linkHas(Database &db, const QString &link, const char *table, const char *column)
{
    try {
        return ColumnExistsAtLink(db, QString::fromLatin1(table), QString::fromLatin1(column), link, link);
    } catch (const std::exception &) {
        return false;
    }
}

// The company's heading texts from a parameter row.
void heading(Database &db, ReportLayout &l, const QString &exchange, const QString &title)
{
    // Without a parameter row for the exchange the title and telephone are empty and both address
    // lines are a lone comma; the report is still made.
    auto q = db.query(QStringLiteral("SELECT COMPANY, ADD1, ADD2, ADD3, ADD4, PHNOS FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    const bool row = q.next();
    l.title = row ? q.text(0) : QString();
    l.setText(QStringLiteral("Address1"), row ? q.text(1) + QLatin1Char(',') + q.text(2) : QStringLiteral(","));
    l.setText(QStringLiteral("Address2"), row ? q.text(3) + QLatin1Char(',') + q.text(4) : QStringLiteral(","));
    l.setText(QStringLiteral("Telephone"), row ? q.text(5) : QString());
    l.setText(QStringLiteral("Title"), title);
}

// A letter is raised only at the start of the text or right after a space, so "M/S RAO" becomes
// "M/s Rao" and "3M INDIA" becomes "3m India".
QString properCase(const QString &s)
{
    QString out = s.toLower();
    bool start = true;
    for (QChar &c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}

// Has to agree with the UPPER(TRIM(...)) the statements put around group columns: the result is
// bound against them and is the key of the balances in balanceSheet. " Capital " gives "CAPITAL".
QString groupKey(const QString &g) { return g.trimmed().toUpper(); }

// d.toFixed(2) for an amount in whole paise (what ledger sums are), without
// the general rounding; any other value takes toFixed.
QString fixed2(const Decimal &d)
{
    const auto paise = d.scaled(2);
    if (!paise)
        return d.toFixed(2);
    return FixedDecimal{*paise, 2}.toString();
}

void requireDate(const QDate &d)
{
    if (!d.isValid())
        throw Refusal(QStringLiteral("Date is invalid or blank."), QStringLiteral("Text1"), QString(), Messages::Icon::None);
}

} // namespace

// --- the trial balance ------------------------------------------------------------------

void checkTrialArgs(Database &db, const TrialArgs &a)
{
    // Only the dates of the chosen mode are checked; the other mode's may be blank. A range of one
    // day, from equal to to, passes. Empty branch and group mean no filter, so they are not looked
    // up.
    if (a.asOn) {
        if (!a.asOnDate.isValid())
            throw Refusal(QStringLiteral("Enter the As On Date (dd-mm-yyyy)."), QStringLiteral("Text3"));
    } else {
        if (!a.from.isValid())
            throw Refusal(QStringLiteral("Enter the From date (dd-mm-yyyy)."), QStringLiteral("Text1"));
        if (!a.to.isValid())
            throw Refusal(QStringLiteral("Enter the To date (dd-mm-yyyy)."), QStringLiteral("Text2"));
        if (a.to < a.from)
            throw Refusal(QStringLiteral("Invalid Date Range!"), QStringLiteral("Text2"));
    }
    if (!a.branch.isEmpty() && !BranchExists(db, a.branch))
        throw Refusal(QStringLiteral("The branch \"%1\" does not exist.").arg(a.branch), QStringLiteral("Combo2"));
    if (!a.group.isEmpty() && !db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE GROUPCODE = ?"), {a.group}))
        throw Refusal(QStringLiteral("No account belongs to the group \"%1\".").arg(a.group), QStringLiteral("Combo3"));
}

QString trialTitle(const TrialArgs &a)
{
    if (a.asOn)
        return QStringLiteral("Trial Balance As On ") + DateText::format(a.asOnDate);
    return QStringLiteral("Trial Balance From ") + DateText::format(a.from) + QStringLiteral(" to ") + DateText::format(a.to);
}

namespace {

// A date column within the report's period: up to the as-on date, or within the range.
Q periodOf(Database &db, const TrialArgs &a, const QString &column)
{
    // Both ends count. The text begins with AND, so the statement before it must already have a
    // WHERE, which is why several of them end in "WHERE 1 = 1". The date placeholder stands once
    // in the as-on form and twice in the range form, matching the binds.
    const QString dp = db.dialect().dateParam();
    return a.asOn ? Q().add(QStringLiteral(" AND %1 <= %2").arg(column, dp), {a.asOnDate})
                  : Q().add(QStringLiteral(" AND %1 >= %2 AND %1 <= %2").arg(column, dp), {a.from, a.to});
}

// The company's ledger in one pass, per account: its opening postings
// (dated on or before the period's end), what lies before a range, and the
// movements of the period; margin postings left out on request. An opening
// posting's narration begins "Op.B". Accounts without a row that counts are
// left out.
Q ledgerSums(Database &db, const TrialArgs &a)
{
    const QString dp = db.dialect().dateParam();
    const QDate end = a.asOn ? a.asOnDate : a.to;
    // This condition decides which postings are brought forward. It is repeated inside the sums
    // below, so that one reading of the ledger separates openings from movements.
    const QString isOpening = db.dialect().startsWith(QStringLiteral("t.NARR"), QStringLiteral("Op.B"));
    const QString amount = QStringLiteral("(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0))");
    // sums of ledger amounts, in the engine's cheapest exact form
    auto sum = [&](const char *e) { return db.dialect().sumOfAmounts(QString::fromLatin1(e)); };
    Q pass;
    // Opening-only: the amount is both opening and closing balance, and the movements are constant
    // zeros. Nil postings are filtered out by the WHERE, so an account with nothing but those
    // gives no row at all.
    if (a.openingOnly) {
        pass.add(QString(QStringLiteral("SELECT t.PARTY_CD AS pc, ") + sum("%1")
                         + QStringLiteral(" AS opbal, 0 AS dr, 0 AS cr, ") + sum("%1")
                         + QStringLiteral(" AS closing, COUNT(*) AS n FROM {PARTYTRN} t WHERE %2 AND %1 <> 0 AND t.WDATE <= %3"))
                     .arg(amount, isOpening, dp),
                 {end});
    } else if (a.asOn) {
        // the opening postings' own sides, taken out of the totals (sums
        // that skip empty amounts and other rows, made whole after, exactly:
        // a company file works out a plain difference of two sums in
        // doubles); the closing balance is every row's amount
        const db::Dialect &d = db.dialect();
        // Builds "from less taken" for two of the inner sums. The COALESCE is needed because the
        // CASE without ELSE yields null when an account has no opening posting, and null would
        // wipe out the difference.
        auto less = [&d](const char *from, const char *taken) -> QString {
            return d.amountsAdded({QStringLiteral("COALESCE(x.%1, 0)").arg(QLatin1String(from)),
                                   d.amountTakenAway(QStringLiteral("COALESCE(x.%1, 0)").arg(QLatin1String(taken)))});
        };
        // Example: an opening credit of 500, then a debit of 200 and a credit of 50. The inner
        // sums are odr empty, ocr 500, tdr 200, tcr 550, which give an opening of 500, debit 200,
        // credit 50 and a closing of 350.
        pass.add(QString(QStringLiteral("SELECT x.pc AS pc, ") + less("ocr", "odr") + QStringLiteral(" AS opbal, ") + less("tdr", "odr")
                         + QStringLiteral(" AS dr, ") + less("tcr", "ocr") + QStringLiteral(" AS cr, ") + less("tcr", "tdr")
                         + QStringLiteral(" AS closing, x.n AS n FROM (SELECT t.PARTY_CD AS pc, ")
                         + sum("CASE WHEN %1 THEN t.DEBIT END") + QStringLiteral(" AS odr, ") + sum("CASE WHEN %1 THEN t.CREDIT END")
                         + QStringLiteral(" AS ocr, ") + sum("t.DEBIT") + QStringLiteral(" AS tdr, ") + sum("t.CREDIT")
                         + QStringLiteral(" AS tcr, %2 AS n FROM {PARTYTRN} t WHERE t.WDATE <= %3"))
                     .arg(isOpening,
                          a.ignoreNil ? QStringLiteral("1") // nil balances are left out anyway
                                      : QStringLiteral("SUM(CASE WHEN %1 AND %2 = 0 THEN 0 ELSE 1 END)").arg(isOpening, amount),
                          dp),
                 {end});
    } else {
        // An opening posting goes to the opening balance whatever its date; any other posting goes
        // there when it is dated before the range. With an opening credit of 100, a debit of 30
        // before the range and a credit of 50 within it: opening 70, debit 0, credit 50, closing
        // 120. The start date is bound three times, once for each CASE, and then the end date. The
        // count n skips nil opening postings, so an account with no other rows drops out.
        pass.add(QString(QStringLiteral("SELECT t.PARTY_CD AS pc, ") + sum("CASE WHEN %1 THEN %2 WHEN t.WDATE < %3 THEN %2 ELSE 0 END")
                  + QStringLiteral(" AS opbal, ") + sum("CASE WHEN %1 THEN 0 WHEN t.WDATE >= %3 THEN COALESCE(t.DEBIT, 0) ELSE 0 END")
                  + QStringLiteral(" AS dr, ") + sum("CASE WHEN %1 THEN 0 WHEN t.WDATE >= %3 THEN COALESCE(t.CREDIT, 0) ELSE 0 END")
                  + QStringLiteral(" AS cr, ") + sum("%2")
                  + QStringLiteral(" AS closing, SUM(CASE WHEN %1 AND %2 = 0 THEN 0 ELSE 1 END) AS n FROM {PARTYTRN} t WHERE t.WDATE <= %3"))
                     .arg(isOpening, amount, dp),
                 {a.from, a.from, a.from, end});
    }
    // Opening postings stay even when they carry the margin code. The COALESCE keeps postings
    // without a SCRIPCD, for which a plain <> would be null and lose the row.
    if (!a.showMargin && !a.openingOnly)
        pass.add(QStringLiteral(" AND (%1 OR COALESCE(t.SCRIPCD, ' ') <> 'CDSMAR')").arg(isOpening));
    if (a.exchange != QLatin1String("All"))
        pass.add(QStringLiteral(" AND t.EXCHANGE = ?"), {a.exchange});
    // No condition on the ledger rows can be added after this point. In the as-on form the grouped
    // select is a derived table, and the bracket below closes it.
    pass.add(QStringLiteral(" GROUP BY t.PARTY_CD"));
    if (a.asOn && !a.openingOnly)
        pass.add(QStringLiteral(") x"));
    Q ledger;
    ledger.add(QStringLiteral("SELECT l.pc AS pc, l.opbal AS opbal, l.dr AS dr, l.cr AS cr, l.closing AS closing FROM ("))
        .add(pass)
        .add(QStringLiteral(") l WHERE l.n > 0"));
    return ledger;
}

// The difference accounts' bill rows (D), with their brought forward before
// a range, summed on their own by account code and met with the ledger's
// sums by that code (an opening-only report has none).
Q withBillSums(Database &db, const TrialArgs &a, const Q &ledger)
{
    if (a.openingOnly)
        return ledger;
    // The exchange filter is needed in up to two SELECTs of the union, so it is built afresh for
    // each, with its own bind.
    const bool all = a.exchange == QLatin1String("All");
    const QString stock = QStringLiteral(" FROM {CUSTOCKTRN} s JOIN {CUPARA} p ON p.EXCHANGE = s.EXCHANGE WHERE 1 = 1");
    auto exchange = [&] { return all ? Q() : Q().add(QStringLiteral(" AND s.EXCHANGE = ?"), {a.exchange}); };
    const db::Dialect &d = db.dialect();
    Q bills;
    // Bill rows are first laid out as opening, debit and credit, then summed by difference
    // account. Bills of debit 100 and credit 40 with 25 brought forward close at 40 - 100 + 25 =
    // -35.
    bills.add(QStringLiteral("SELECT k.pc AS pc, SUM(k.opbal) AS opbal, SUM(k.dr) AS dr, SUM(k.cr) AS cr, "
                             "SUM(%1) AS closing FROM ("
                             "SELECT p.SHDIFFACCOUNT AS pc, 0 AS opbal, COALESCE(s.DEBIT, 0) AS dr, COALESCE(s.CREDIT, 0) AS cr")
                      .arg(d.amountsAdded({QStringLiteral("k.cr"), d.amountTakenAway(QStringLiteral("k.dr")), QStringLiteral("k.opbal")}))
              + stock)
        .add(periodOf(db, a, QStringLiteral("s.WDATE")))
        .add(exchange());
    // Only a range has bills before its start; an as-on report already counts every bill up to its
    // date as a movement. These rows fill the opening column and leave debit and credit at zero.
    if (!a.asOn)
        bills.add(QStringLiteral(" UNION ALL SELECT p.SHDIFFACCOUNT, %1, 0, 0")
                          .arg(d.amountsAdded({QStringLiteral("COALESCE(s.CREDIT, 0)"),
                                               d.amountTakenAway(QStringLiteral("COALESCE(s.DEBIT, 0)"))}))
                      + stock + QStringLiteral(" AND s.WDATE < %1").arg(d.dateParam()),
                  {a.from})
            .add(exchange());
    bills.add(QStringLiteral(") k GROUP BY k.pc"));
    // the two sums of an account added exactly (a company file works out a
    // plain + in doubles)
    auto both = [&d](const char *c) -> QString {
        return d.amountsAdded({QStringLiteral("COALESCE(g.%1, 0)").arg(QLatin1String(c)), QStringLiteral("COALESCE(b.%1, 0)").arg(QLatin1String(c))})
               + QStringLiteral(" AS ") + QLatin1String(c);
    };
    Q local;
    // The join is full because an account may have ledger postings only, bills only, or both. The
    // code is therefore taken from whichever side has it, and a side that is absent counts as
    // zero. Bills whose parameter row names no difference account come out with a null code, which
    // the join in accountsOf drops.
    local.add(QStringLiteral("SELECT COALESCE(g.pc, b.pc) AS pc, %1, %2, %3, %4 FROM (")
                  .arg(both("opbal"), both("dr"), both("cr"), both("closing")))
        .add(ledger)
        .add(QStringLiteral(") g FULL JOIN ("))
        .add(bills)
        .add(QStringLiteral(") b ON b.pc = g.pc"));
    return local;
}

// The accounts met once, after every sum is made, with their names, groups
// and closing balance, of the branch and group asked for.
Q accountsOf(const TrialArgs &a, const Q &local)
{
    Q accounts;
    // The order of these columns is a contract: withEquityRows appends its SELECTs by UNION ALL,
    // which matches columns by position and takes their names from this first SELECT. A column
    // added or moved here has to be added or moved in each of those too.
    accounts.add(QStringLiteral("SELECT m.PAR_CODE AS code, m.PAR_NAME AS name, x.opbal AS opbal, x.dr AS dr, x.cr AS cr"
                                ", m.GROUPCODE AS gr, m.GROUPLEVEL1 AS gr1, m.GROUPLEVEL2 AS gr2, x.closing AS closing FROM ("))
        .add(local)
        .add(QStringLiteral(") x JOIN {CUPARTYMST} m ON m.PAR_CODE = x.pc WHERE 1 = 1"));
    if (!a.branch.isEmpty())
        accounts.add(QStringLiteral(" AND m.BRANCHIND = ?"), {a.branch});
    if (!a.group.isEmpty())
        accounts.add(QStringLiteral(" AND m.GROUPCODE = ?"), {a.group});
    return accounts;
}

// E, F, G: the accounts here and the equity segment's, whose accounts are
// those of its own master: its openings, and (but for an opening-only
// report) its ordinary postings and stock rows of the period.
Q withEquityRows(Database &db, const TrialArgs &a, const Q &accounts, const QString &link)
{
    const QString ordinary = QStringLiteral(" AND (t.NARR IS NULL OR t.NARR NOT LIKE 'Op.B%')");
    Q equityOpenings;
    // Ends in a WHERE clause, so more conditions can follow it directly, as the opening-only case
    // below does. The master's opening balance fills both the opening and the closing column.
    equityOpenings.add(QStringLiteral("SELECT m.PAR_CODE, m.PAR_NAME, COALESCE(m.OP_BAL, 0), 0, 0, m.GROUPCODE, m.GROUPLEVEL1, "
                                      "m.GROUPLEVEL2, COALESCE(m.OP_BAL, 0) FROM {PARTYMST@%1} m WHERE COALESCE(m.OP_BAL, 0) <> 0")
                           .arg(link));
    Q inner;
    inner.add(accounts);
    if (a.openingOnly) {
        inner.add(QStringLiteral(" UNION ALL ")).add(equityOpenings);
        if (!a.branch.isEmpty())
            inner.add(QStringLiteral(" AND m.BRANCHIND = ?"), {a.branch});
        if (!a.group.isEmpty())
            inner.add(QStringLiteral(" AND m.GROUPCODE = ?"), {a.group});
        return inner;
    }
    // Movements come one row per posting, with an opening of zero and a closing of credit less
    // debit. They need no grouping here, because trialQuery sums by account around the whole
    // union. Postings narrated as openings are left out, since the openings are taken from OP_BAL
    // of the master.
    inner.add(QStringLiteral(" UNION ALL SELECT m.PAR_CODE, m.PAR_NAME, 0, COALESCE(t.DEBIT, 0), COALESCE(t.CREDIT, 0), "
                             "m.GROUPCODE, m.GROUPLEVEL1, m.GROUPLEVEL2, COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0) FROM {PARTYTRN@%1} t "
                             "JOIN {PARTYMST@%1} m ON m.PAR_CODE = t.PARTY_CD WHERE 1 = 1")
                  .arg(link)
              + ordinary)
        .add(periodOf(db, a, QStringLiteral("t.WDATE")));
    inner.add(QStringLiteral(" UNION ALL ")).add(equityOpenings);
    // The stock rows are added only when the linked database has both columns the SELECT relies
    // on; otherwise the union simply ends with the openings.
    if (linkHas(db, link, "STOCKTRN", "SDATE") && linkHas(db, link, "PARA", "SHDIFFACCOUNT"))
        // the stock rows meet their own exchange's parameter row only
        inner.add(QStringLiteral(" UNION ALL SELECT m.PAR_CODE, m.PAR_NAME, 0, COALESCE(s.DEBIT, 0), COALESCE(s.CREDIT, 0), "
                                 "m.GROUPCODE, m.GROUPLEVEL1, m.GROUPLEVEL2, COALESCE(s.CREDIT, 0) - COALESCE(s.DEBIT, 0) FROM {STOCKTRN@%1} s "
                                 "JOIN {PARA@%1} p ON p.EXCHANGE = s.EXCHANGE "
                                 "JOIN {PARTYMST@%1} m ON m.PAR_CODE = p.SHDIFFACCOUNT WHERE 1 = 1")
                      .arg(link))
            .add(periodOf(db, a, QStringLiteral("s.SDATE")));
    return inner;
}

} // namespace

BuiltQuery trialQuery(Database &db, const TrialArgs &a)
{
    checkTrialArgs(db, a);
    const QString dp = db.dialect().dateParam();
    const QString link = a.includeEquity ? equityLink(db) : QString();
    const Q local = withBillSums(db, a, ledgerSums(db, a));
    // A link that is absent, cannot be read or has no such master column leaves the company's own
    // accounts alone, without an error.
    const bool equity = !link.isEmpty() && linkHas(db, link, "PARTYMST", "PAR_CODE");
    const Q accounts = accountsOf(a, local);

    // FDATE and TDATE are two placeholders even when they show one date: the as-on date twice, or
    // for an opening-only range its first day twice.
    const QVariantList dates = a.asOn ? QVariantList{a.asOnDate, a.asOnDate}
                                      : a.openingOnly ? QVariantList{a.from, a.from} : QVariantList{a.from, a.to};
    // These values are bound first because their placeholders stand at the head of the statement,
    // before those of the derived table.
    const QVariantList heads = QVariantList{a.exchange, a.asOn ? QStringLiteral("ASON") : QStringLiteral("RANGE")} + dates;
    const QString head = QStringLiteral("SELECT CAST(? AS VARCHAR(10)) AS EXCHANGE, CAST(? AS VARCHAR(5)) AS REPTYPE, %1 AS FDATE, %1 AS TDATE, ")
                             .arg(dp);
    // at the amounts' four places: a sum of REAL amounts (SQLite) that is nil
    // may differ from 0 in its last bits
    const bool dropNil = a.ignoreNil && !a.openingOnly;
    // the groups and the closing balance on its side, then the derived table
    auto finals = [](const QString &closing) {
        // The closing balance is put on one side as a positive figure: -150 gives FINALDEBIT 150
        // and FINALCREDIT 0, 150 gives the reverse, and nil gives zero in both.
        return QStringLiteral("i.gr AS GR, i.gr1 AS GR1, i.gr2 AS GR2, "
                              "CASE WHEN SIGN(%1) < 0 THEN ABS(%1) ELSE 0 END AS FINALDEBIT, CASE WHEN SIGN(%1) > 0 THEN %1 ELSE 0 END AS FINALCREDIT "
                              "FROM (")
            .arg(closing);
    };
    if (!equity) {
        // each account once already, with its closing balance
        const QString closing = QStringLiteral("i.closing");
        Q outer;
        outer.add(head + QStringLiteral("i.code AS CODE, i.name AS NAME, i.opbal AS OPBAL, i.dr AS DEBIT, i.cr AS CREDIT, ")
                      + finals(closing),
                  heads)
            .add(accounts)
            .add(QStringLiteral(") i"));
        // The balance is a plain column here, so WHERE can test it. The form with equity rows
        // below tests a sum and needs HAVING.
        if (dropNil)
            outer.add(QStringLiteral(" WHERE ROUND(%1, 4) <> 0").arg(closing));
        return {outer.text, outer.binds};
    }
    const QString closing = QStringLiteral("SUM(i.closing)");
    Q outer;
    // An account of both books becomes one line only if its code, name and three groups agree. If,
    // say, the names differ, the same code shows on two lines.
    outer.add(head + QStringLiteral("i.code AS CODE, i.name AS NAME, SUM(i.opbal) AS OPBAL, SUM(i.dr) AS DEBIT, SUM(i.cr) AS CREDIT, ")
                  + finals(closing),
              heads)
        .add(withEquityRows(db, a, accounts, link))
        .add(QStringLiteral(") i GROUP BY i.code, i.name, i.gr, i.gr1, i.gr2"));
    if (dropNil)
        outer.add(QStringLiteral(" HAVING ROUND(%1, 4) <> 0").arg(closing));
    return {outer.text, outer.binds};
}

// With the setting on, accounts of the same group, sub group and name come in no promised order.
// trialOrder follows the same keys for the grid, so a change to this order has to be made there as
// well.
BuiltQuery sortedTrialQuery(Database &db, const TrialArgs &a, const QString &companyName)
{
    BuiltQuery q = trialQuery(db, a);
    const bool withoutCode = Settings::flag(QStringLiteral("TrialOrderWithoutCode"), companyName);
    // ordered by the grouped statement itself (the output names)
    q.sql += QStringLiteral(" ORDER BY GR, GR1, NAME%1").arg(withoutCode ? QString() : QStringLiteral(", CODE"));
    return q;
}

// The groups break on GR, which leads the statement's ORDER BY, so the rows of a group arrive
// together.
std::shared_ptr<report::Report> trialReport(Database &db, const TrialArgs &a, const QString &company)
{
    const BuiltQuery q = sortedTrialQuery(db, a, company);
    ReportLayout l;
    l.name = QStringLiteral("TRIALRP");
    l.title = company;
    l.setText(QStringLiteral("Period"), trialTitle(a));
    l.setPaper(report::PaperA3, report::Orientation::Portrait);
    l.columns = {textColumn("CODE", "A/C Code", 10),
                 textColumn("NAME", "Account Head Name", 34),
                 textColumn("OPBAL", "Op.Balance", 15, QStringLiteral("0.00"), Align::Right, true),
                 textColumn("DEBIT", "Total Debit", 15, QStringLiteral("0.00"), Align::Right, true),
                 textColumn("CREDIT", "Total Credit", 15, QStringLiteral("0.00"), Align::Right, true),
                 textColumn("FINALDEBIT", "Debit Clos.Bal", 15, QStringLiteral("0.00"), Align::Right, true),
                 textColumn("FINALCREDIT", "Credit Clos.Bal", 15, QStringLiteral("0.00"), Align::Right, true)};
    report::ReportGroup g;
    g.field = QStringLiteral("GR");
    g.header = QStringLiteral("{value}");
    g.footer = QStringLiteral("Total {value}");
    l.groups = {g};
    l.sql = q.sql;
    l.binds = q.binds;
    l.linesPerPage = 60;
    return report::Report::run(db, l);
}

namespace {

// The grid's amounts added as whole millionths (what the engines hand back
// for sums of four-place amounts) while they fit 64 bits, without a general
// decimal; what overflows them, and a value that is no such number (more
// places, beyond 64 bits), is carried exactly beside them.
class GridSum {
public:
    // On overflow the sum so far moves into the decimal part and counting restarts from the new
    // amount, so nothing is lost or rounded. The wrapped value that the builtin leaves in sum is
    // overwritten before use.
    void add(qint64 millionths)
    {
        qint64 sum;
        if (__builtin_add_overflow(m_units, millionths, &sum)) {
            add(FixedDecimal{m_units, 6}.toDecimal());
            sum = millionths;
        }
        m_units = sum;
    }
    void add(const Decimal &other)
    {
        m_other += other;
        m_hasOther = true;
    }
    // Takes over both parts of the other sum; the whole-number part may itself spill over on the
    // way.
    void add(const GridSum &o)
    {
        add(o.m_units);
        if (o.m_hasOther)
            add(o.m_other);
    }
    Decimal value() const
    {
        // The decimal addition is skipped while nothing was carried, which is the usual path for
        // plain amounts.
        const Decimal v = FixedDecimal{m_units, 6}.toDecimal();
        return m_hasOther ? v + m_other : v;
    }
    void clear() { *this = GridSum(); }

private:
    qint64 m_units = 0;
    Decimal m_other;
    bool m_hasOther = false;
};

// Indexed by an amount's count of decimal places: 12.34 is 1234 at scale 2, times 10000, which
// makes 12340000 millionths.
constexpr qint64 kMillionthsPow10[7] = {1000000, 100000, 10000, 1000, 100, 10, 1};

// An amount read from a result (its text; empty for null) as whole
// millionths; false when it is no such number.
bool readMillionths(QByteArrayView text, qint64 &out)
{
    if (text.isEmpty()) {
        out = 0;
        return true;
    }
    const auto f = FixedDecimal::parse(text);
    // The table above ends at six places, so a finer amount must be turned away before it is used
    // as an index. Too large a product also gives false, and the caller then takes the Decimal
    // path.
    if (!f || f->scale > 6)
        return false;
    return !__builtin_mul_overflow(f->units, kMillionthsPow10[f->scale], &out);
}

// toFixed(2) of a count of millionths: half away from zero.
QString paiseText(qint64 millionths)
{
    static const QString zero = QStringLiteral("0.00");
    // Division truncates towards zero and the remainder keeps the sign, hence the two tests.
    // 1005000 gives 100 and a rest of 5000, so "1.01"; -1005000 gives "-1.01".
    qint64 paise = millionths / 10000;
    const qint64 rest = millionths % 10000;
    if (rest >= 5000)
        ++paise;
    else if (rest <= -5000)
        --paise;
    // Tested after the rounding, so that a small negative such as -4000 prints as "0.00" without a
    // sign.
    if (paise == 0)
        return zero;
    return FixedDecimal{paise, 2}.toString();
}

// Text by its characters' codes (as the engines compare bytes of UTF-8),
// but a run of digits by its number: "Client 2" before "Client 10", as an
// operator counts (by the codes alone, accounts 1, 10, 11, ... 19, 2
// followed each other).
int compareByCodes(const QString &x, const QString &y)
{
    // Cheap way out for strings that share one buffer, as the group texts handed from row to row
    // by readTrialLines do.
    if (x.constData() == y.constData() && x.size() == y.size())
        return 0;
    const char16_t *p = reinterpret_cast<const char16_t *>(x.constData());
    const char16_t *q = reinterpret_cast<const char16_t *>(y.constData());
    const char16_t *pe = p + x.size(), *qe = q + y.size();
    // Only the ASCII digits form numbers; digits of other scripts are compared by their codes.
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    // surrogates (characters beyond U+FFFF) come after U+E000..U+FFFF
    auto rank = [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF ? c + 0x2000 : c >= 0xE000 ? c - 0x800 : int(c); };
    while (p < pe && q < qe) {
        if (digit(*p) && digit(*q)) {
            const char16_t *ps = p, *qs = q;
            while (p < pe && digit(*p))
                ++p;
            while (q < qe && digit(*q))
                ++q;
            const char16_t *pz = ps, *qz = qs; // leading zeros do not count
            // The last digit is kept even if it is a zero, so that "0" and "000" are still read as
            // a number, of one digit.
            while (pz + 1 < p && *pz == u'0')
                ++pz;
            while (qz + 1 < q && *qz == u'0')
                ++qz;
            // Without leading zeros the longer run is the larger number, so 9 comes before 10 with
            // no conversion and no limit on length. Runs of equal length are decided by their
            // first differing digit.
            if (p - pz != q - qz)
                return p - pz < q - qz ? -1 : 1;
            for (; pz < p; ++pz, ++qz)
                if (*pz != *qz)
                    return *pz < *qz ? -1 : 1;
            // Decides at once, before the rest of the text is looked at: "A7x" comes before
            // "A007a". It also means that two texts compare equal only if they are identical,
            // which trialOrder relies on.
            if (p - ps != q - qs) // equal numbers: fewer leading zeros first
                return p - ps < q - qs ? -1 : 1;
            continue;
        }
        if (*p != *q)
            return rank(*p) < rank(*q) ? -1 : 1;
        ++p;
        ++q;
    }
    // One text is the beginning of the other, and the shorter comes first.
    return p < pe ? 1 : q < qe ? -1 : 0;
}

// The accounts as the statement gives them, with their amounts' cells, the
// order's null keys, and their amounts summed by group and sub group (null
// apart from empty), whose accounts are together once ordered.
struct TrialLines {
    // nulls and pairOf run parallel to lines, and pairFirst runs parallel to pairSums. The
    // accounts stay in reading order; sorting works on indexes, so these lists remain aligned.
    QList<TrialGridRow> lines;
    std::vector<quint8> nulls; // the order's null keys: GR, GR1, NAME, CODE
    std::vector<std::array<GridSum, 5>> pairSums;
    std::vector<int> pairOf, pairFirst; // each account's pair; each pair's first account
};

TrialLines readTrialLines(Database &db, const TrialArgs &a)
{
    TrialLines t;
    const BuiltQuery q = trialQuery(db, a);
    // Columns are read by position from here on, so a change to the select list of trialQuery has
    // to be carried into the amounts table and the literal positions below.
    db::RowReader r(db, q.sql, q.binds);
    // by position: EXCHANGE, REPTYPE, FDATE, TDATE, CODE, NAME, OPBAL, DEBIT, CREDIT, GR, GR1, GR2, FINALDEBIT, FINALCREDIT
    static constexpr int amounts[5] = {6, 7, 8, 12, 13};
    // each group and sub group's pair
    QHash<QString, int> pairIndex;
    int pair = -1;
    // the group texts of the last account, shared by the next ones of the same group
    QByteArray lastRaw[3];
    QString lastGroup[3];
    while (r.next()) {
        TrialGridRow row;
        row.cells.reserve(10);
        // The first row has no pair yet and must look one up. Being true here also keeps the test
        // below from calling back() on an empty list.
        bool changed = pair < 0;
        for (int g = 0; g < 3; ++g) {
            const QByteArrayView text = r.text(9 + g);
            if (text != lastRaw[g]) {
                // Copied because a QByteArrayView does not own its bytes, and the comparison with
                // the next row needs them to last.
                lastRaw[g] = text.toByteArray();
                lastGroup[g] = QString::fromUtf8(text);
                // The third group is shown but has no totals, so a change in it alone does not
                // start a new pair.
                changed = changed || g < 2;
            }
            row.cells << lastGroup[g];
        }
        row.cells << r.string(4) << r.string(5);
        // Bits 1, 2, 4 and 8 mark a null GR, GR1, NAME and CODE. They follow the order of the sort
        // keys, so trialOrder can test key k with 1 << k. The cells alone cannot tell null from
        // empty.
        const quint8 null = quint8((r.isNull(9) ? 1 : 0) | (r.isNull(10) ? 2 : 0) | (r.isNull(5) ? 4 : 0) | (r.isNull(4) ? 8 : 0));
        // A step from null to an empty group leaves the text unchanged and shows only in the null
        // bits, so both are checked. If neither changed, the previous pair still holds and the
        // hash lookup is saved.
        if (changed || (null & 3) != (t.nulls.back() & 3)) {
            // The zero character keeps the two texts apart, so "AB" with "C" and "A" with "BC" get
            // different keys. The leading digit, 0 to 3, holds the null bits.
            const QString key = QChar(u'0' + (null & 3)) + lastGroup[0] + QChar(u'\0') + lastGroup[1];
            auto it = pairIndex.constFind(key);
            if (it == pairIndex.constEnd()) {
                it = pairIndex.insert(key, int(t.pairSums.size()));
                t.pairSums.emplace_back();
                // The size before the append is the index this account is about to get.
                t.pairFirst.push_back(int(t.lines.size()));
            }
            pair = *it;
        }
        t.nulls.push_back(null);
        t.pairOf.push_back(pair);
        // the account's own amounts are its cells
        for (int k = 0; k < 5; ++k) {
            const QByteArrayView v = r.number(amounts[k]);
            qint64 units = 0;
            // The usual path needs no general decimal. Totals add the full amount and not the
            // rounded cell: two amounts of 0.004 show as 0.00 each but add 0.008, which prints as
            // 0.01.
            if (readMillionths(v, units)) {
                row.cells << paiseText(units);
                t.pairSums[size_t(pair)][size_t(k)].add(units);
            } else {
                const Decimal d = Decimal::fromVariant(QVariant(QString::fromLatin1(v)));
                row.cells << fixed2(d);
                t.pairSums[size_t(pair)][size_t(k)].add(d);
            }
        }
        t.lines.append(std::move(row));
    }
    return t;
}

// The accounts in the order of the sorted statement: group, sub group,
// name, code (nulls where the engine puts them, text by compareByCodes); the
// groups and sub groups ranked once, then the accounts by rank, name and code.
std::vector<int> trialOrder(const TrialLines &t, bool withCode, bool nullsFirst)
{
    // Cells hold GR, GR1, GR2, CODE, NAME, so the keys group, sub group, name, code are cells 0,
    // 1, 4, 3. Leaving out the code just drops the last key.
    static constexpr int keyCells[4] = {0, 1, 4, 3};
    const int keys = withCode ? 4 : 3;
    std::vector<int> order(t.lines.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // whether account x comes before account y by keys from..to-1
    auto before = [&](int x, int y, int from, int to) {
        for (int k = from; k < to; ++k) {
            const bool nx = t.nulls[size_t(x)] & (1 << k), ny = t.nulls[size_t(y)] & (1 << k);
            if (nx || ny) {
                // Two nulls are equal on this key, and the next one decides.
                if (nx && ny)
                    continue;
                // Exactly one side is null here. With nulls first, x leads if it is the null one;
                // with nulls last, nx is false for the x that has a value, which equals
                // nullsFirst, and so x leads again.
                return nx == nullsFirst;
            }
            const int c = compareByCodes(t.lines[size_t(x)].cells[keyCells[k]], t.lines[size_t(y)].cells[keyCells[k]]);
            if (c != 0)
                return c < 0;
        }
        return false;
    };
    // the groups and sub groups ranked once, then the accounts by rank, name and code
    std::vector<int> pairs(t.pairFirst.size()), rank(t.pairFirst.size());
    for (size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = int(i);
    // Two pairs never tie, since they differ in a text or in a null bit, so a plain sort gives one
    // fixed order. Each pair is compared through its first account, because all its accounts share
    // the group keys.
    std::sort(pairs.begin(), pairs.end(), [&](int x, int y) { return before(t.pairFirst[size_t(x)], t.pairFirst[size_t(y)], 0, 2); });
    for (size_t i = 0; i < pairs.size(); ++i)
        rank[size_t(pairs[i])] = int(i);
    // Comparing two small ranks replaces comparing group texts for every pair of accounts. The
    // sort is stable so that accounts equal on all keys, as when the code is left out, keep the
    // order in which they were read.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const int rx = rank[size_t(t.pairOf[size_t(x)])], ry = rank[size_t(t.pairOf[size_t(y)])];
        return rx != ry ? rx < ry : before(x, y, 2, keys);
    });
    return order;
}

} // namespace

QList<TrialGridRow> trialGridRows(Database &db, const TrialArgs &a, const QString &companyName)
{
    QList<TrialGridRow> out;
    GridSum sub[5], grp[5], grand[5];
    // Empties the sums it prints, so the next group starts from zero. Whoever needs the values
    // afterwards, such as the next level up or the trial difference, must take them before the
    // call.
    auto total = [&](TrialGridRow::Kind kind, const QString &label, GridSum (&s)[5]) {
        TrialGridRow t;
        t.kind = kind;
        t.cells = {QString(), QString(), QString(), QString(), label};
        t.cells.reserve(10);
        t.sums.reserve(5);
        for (int i = 0; i < 5; ++i) {
            const Decimal v = s[i].value();
            t.cells << fixed2(v);
            t.sums << v;
            s[i].clear();
        }
        out << std::move(t);
    };
    // An account's line, then the totals that close after it, which the next
    // account (none after the last) decides. Cells: GR, GR1, GR2, CODE, NAME, amounts.
    auto place = [&](TrialGridRow &row, const TrialGridRow *next) {
        // Copied first, because the row is moved into the result on the next line.
        const QString gr = row.cells[0], gr1 = row.cells[1];
        out << std::move(row);
        // The groups are compared by their shown text. A null and an empty group look alike, so
        // when they follow each other no total falls between them and both count in the same one.
        const bool groupChanges = !next || next->cells[0] != gr;
        // a new group closes its sub group too
        if (groupChanges || next->cells[1] != gr1) {
            // Passed up before total() clears the sub group; the main group does the same towards
            // the grand totals below. The sub group has to close first, or its amounts would be
            // missing from the group.
            for (int k = 0; k < 5; ++k)
                grp[k].add(sub[k]);
            total(TrialGridRow::SubGroupTotal, QStringLiteral("* Group Totals-") + gr1, sub);
        }
        if (groupChanges) {
            for (int k = 0; k < 5; ++k)
                grand[k].add(grp[k]);
            total(TrialGridRow::GroupTotal, QStringLiteral("* Main Group Totals-") + gr, grp);
        }
    };
    {
        // The accounts are read as the statement gives them and put in the
        // order of the sorted statement here.
        TrialLines t = readTrialLines(db, a);
        const bool withCode = !Settings::flag(QStringLiteral("TrialOrderWithoutCode"), companyName);
        const std::vector<int> order = trialOrder(t, withCode, db.dialect().nullsSortFirst());
        // Room for the accounts plus about a quarter for totals; only a guess to save
        // reallocation, not a limit.
        out.reserve(qsizetype(t.lines.size() + t.lines.size() / 4 + 8));
        int last = -1;
        for (size_t i = 0; i < order.size(); ++i) {
            const int at = order[i];
            // the sub group adds its accounts' amounts on meeting them (a
            // closed sub group adds to its group, a closed group to the
            // grand totals)
            if (t.pairOf[size_t(at)] != last) {
                last = t.pairOf[size_t(at)];
                for (int k = 0; k < 5; ++k)
                    sub[k].add(t.pairSums[size_t(last)][size_t(k)]);
            }
            // The row is moved out, while the next one is only looked at and is still whole. The
            // last account has no next, which closes its sub group and group. Without any account
            // no group totals appear, only the closing rows below.
            place(t.lines[at], i + 1 < order.size() ? &t.lines[order[i + 1]] : nullptr);
        }
    }
    out << TrialGridRow{TrialGridRow::Blank, {}, {}};
    // Debit closings less credit closings, taken before the grand totals are printed, because
    // printing clears them. Closings of 1000 debit and 980 credit leave a difference of 20.
    const Decimal difference = grand[3].value() - grand[4].value();
    total(TrialGridRow::GrandTotal, QStringLiteral("* Grand Totals "), grand);
    out << TrialGridRow{TrialGridRow::Blank, {}, {}};
    TrialGridRow d;
    d.kind = TrialGridRow::Difference;
    d.cells = {QString(), QString(), QString(), QString(), QStringLiteral("* Trial Difference "), QString(), QString(), QString(),
               QString(), fixed2(difference)};
    d.sums = {difference};
    out << d;
    return out;
}

void writeTrialWorkbook(const QString &path, const QString &company, const QString &title, const QList<TrialGridRow> &rows)
{
    report::XlsxBook book(path, QStringLiteral("TrialDetail"));
    book.text(0, 0, company, true);
    book.text(2, 0, title, true);
    const QStringList heads{QStringLiteral("Group"),          QStringLiteral("Sub Group"),     QStringLiteral("Sub sub Group"),
                            QStringLiteral("A/C Code"),       QStringLiteral("Account Head Name"), QStringLiteral("Op.Balance"),
                            QStringLiteral("Total Debit"),    QStringLiteral("Total Credit"),  QStringLiteral("Debit Clos.Bal"),
                            QStringLiteral("Credit Clos.Bal")};
    for (int c = 0; c < heads.size(); ++c)
        book.text(4, c, heads[c], true);
    book.freezeRows(5);
    // Company in row 0, title in row 2 and headings in row 4, counted from 0, so data starts at
    // row 5, just below the frozen part.
    int r = 5;
    for (const auto &row : rows) {
        const bool bold = row.kind != TrialGridRow::Account && row.kind != TrialGridRow::Difference;
        for (int c = 0; c < row.cells.size(); ++c) {
            if (row.cells[c].isEmpty())
                continue;
            // Cells from the sixth on are amounts and are written as numbers, read back from their
            // text. The workbook therefore holds the figures at two places, as the grid shows
            // them, not the fuller values in the rows' sums.
            if (c >= 5)
                book.number(r, c, Decimal::fromString(row.cells[c]), QStringLiteral("0.00"), bold);
            else
                book.text(r, c, row.cells[c], bold);
        }
        // Counts for blank rows too, which have no cells but keep their empty line in the sheet.
        ++r;
    }
    book.columnWidth(4, 34);
    book.close();
}

// --- balance sheet and profit and loss reports --------------------------------------------

std::shared_ptr<report::Report> balanceSheetReport(Database &db, const QString &exchange, const QDate &asOn)
{
    requireDate(asOn);
    ReportLayout l;
    l.name = QStringLiteral("RptBalSheet");
    heading(db, l, exchange, QStringLiteral("Balance Sheet as on ") + DateText::format(asOn));
    // each account on its own line, whatever its name
    l.sql = QStringLiteral("SELECT m.GROUPCODE, m.GROUPLEVEL1, m.PAR_CODE, m.PAR_NAME, "
                           "SUM(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)) AS BALANCE FROM {PARTYTRN} t "
                           "JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD WHERE t.WDATE <= %1 AND t.EXCHANGE = ? "
                           "GROUP BY m.GROUPCODE, m.GROUPLEVEL1, m.PAR_CODE, m.PAR_NAME "
                           "ORDER BY m.GROUPCODE, m.GROUPLEVEL1, m.PAR_NAME, m.PAR_CODE")
                .arg(db.dialect().dateParam());
    l.binds = {asOn, exchange};
    l.setPaper(report::PaperA4, report::Orientation::Landscape);
    l.columns = {textColumn("PAR_CODE", "Code", 10), textColumn("PAR_NAME", "Account", 40),
                 textColumn("BALANCE", "Balance", 16, QStringLiteral("0.00"), Align::Right, true)};
    report::ReportGroup g1, g2;
    g1.field = QStringLiteral("GROUPCODE");
    g1.footer = QStringLiteral("Total {value}");
    g2.field = QStringLiteral("GROUPLEVEL1");
    g2.header = QStringLiteral("  {value}");
    g2.footer = QStringLiteral("  Total {value}");
    l.groups = {g1, g2};
    l.grandTotal = false;
    return report::Report::run(db, l);
}

namespace {

BuiltQuery profitLossQuery(Database &db, const QString &exchange, const QDate &asOn)
{
    // Revenue comes out positive and expenditure negative. Rows of type 'O' or with no type are
    // left out, and accounts whose movements cancel out are dropped by the HAVING. There is no
    // ORDER BY, so that profitLossReport can append its own.
    QString sql = QStringLiteral("SELECT m.PAR_CODE AS code, m.PAR_NAME AS name, SUM(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)) AS net "
                                 "FROM {PARTYTRN} t JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD "
                                 "WHERE m.GROUPCODE IN ('Expenditure', 'Revenue') AND t.TRN_TYPE IS NOT NULL AND t.TRN_TYPE <> 'O' "
                                 "AND t.WDATE <= %1")
                      .arg(db.dialect().dateParam());
    QVariantList binds{asOn};
    if (exchange != QLatin1String("All")) {
        sql += QStringLiteral(" AND t.EXCHANGE = ?");
        binds << exchange;
    }
    // each account on its own line: grouped by code
    sql += QStringLiteral(" GROUP BY m.PAR_CODE, m.PAR_NAME HAVING SUM(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)) <> 0");
    return {sql, binds};
}

} // namespace

Decimal profitLossNet(Database &db, const QString &exchange, const QDate &asOn)
{
    requireDate(asOn);
    const BuiltQuery q = profitLossQuery(db, exchange, asOn);
    // The signed balances are simply added: 1000 of revenue and -700 of expenditure give 300, and
    // a negative result is a loss.
    Decimal net;
    auto r = db.query(q.sql, q.binds);
    while (r.next())
        net += r.decimal(2);
    return net;
}

std::shared_ptr<report::Report> profitLossReport(Database &db, const QString &exchange, const QDate &asOn)
{
    requireDate(asOn);
    const BuiltQuery q = profitLossQuery(db, exchange, asOn);
    report::ReportTable table;
    table.fields = {QStringLiteral("MAINHEAD"), QStringLiteral("AC_NAME"), QStringLiteral("BAL"), QStringLiteral("CODE")};
    Decimal net;
    {
        QList<QVariantList> expenditure, revenue;
        auto r = db.query(q.sql + QStringLiteral(" ORDER BY m.PAR_NAME, m.PAR_CODE"), q.binds);
        while (r.next()) {
            // The sign picks the side, not the account's group: an account of the Expenditure
            // group with 200 more credit than debit is listed under Revenue with 200. The amount
            // loses its sign in the row, so the net is added up from the signed value.
            const Decimal v = r.decimal(2);
            net += v;
            (v.sign() < 0 ? expenditure : revenue)
                << QVariantList{v.sign() < 0 ? QStringLiteral("Expenditure") : QStringLiteral("Revenue"), properCase(r.text(1)),
                                QVariant::fromValue(v.abs()), r.text(0)};
        }
        // Joined only after reading, since the rows come by name with both sides mixed. This puts
        // each side in one block for the MAINHEAD group and keeps the order by name within it.
        table.rows = expenditure + revenue;
    }
    ReportLayout l;
    l.name = QStringLiteral("RptProfitLossAc");
    heading(db, l, QStringLiteral("NSE"), QStringLiteral("Profit & Loss A/c as on ") + DateText::format(asOn));
    // A net of exactly nil is headed as a profit.
    l.setText(QStringLiteral("Net"), (net.sign() < 0 ? QStringLiteral("Net Loss : ") : QStringLiteral("Net Profit : ")) + net.abs().toFixed(2));
    l.columns = {textColumn("CODE", "Code", 10), textColumn("AC_NAME", "Account", 40),
                 textColumn("BAL", "Amount", 16, QStringLiteral("0.00"), Align::Right, true)};
    report::ReportGroup g;
    g.field = QStringLiteral("MAINHEAD");
    g.footer = QStringLiteral("Total {value}");
    l.groups = {g};
    l.grandTotal = false;
    return std::make_shared<report::Report>(l, table);
}

// --- the balance sheet grid ------------------------------------------------------------------

namespace {

// The lines of the books in the period: the ledger, and the bill detail rows
// of the difference accounts (as the trial balance counts them), as a source
// "t" of PARTY_CD, CREDIT and DEBIT.
Q bookLines(Database &db, const BalanceSheetPeriod &p)
{
    const QString dp = db.dialect().dateParam();
    // As of a date, only the end of the period is needed. The checks sit here because the balance
    // sheet and both drill-down lists build their source through this function, so they refuse the
    // same periods.
    if (!p.to.isValid() || (!p.asOn && !p.from.isValid()))
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    if (!p.asOn && p.to < p.from)
        throw Refusal(QStringLiteral("Invalid Date Range!"), QStringLiteral("Text2"));
    auto period = [&](const char *column) {
        return p.asOn ? Q().add(QStringLiteral(" AND %1 <= %2").arg(QString::fromLatin1(column), dp), {p.to})
                      : Q().add(QStringLiteral(" AND %1 >= %2 AND %1 <= %2").arg(QString::fromLatin1(column), dp), {p.from, p.to});
    };
    Q q;
    // Yields the part of a statement that follows FROM, with the lines as t and their accounts as
    // m. Callers go on with their own WHERE. Bills without a difference account are skipped, and
    // lines whose code is not in the account master fall out at the join.
    q.add(QStringLiteral("(SELECT l.PARTY_CD AS PARTY_CD, COALESCE(l.CREDIT, 0) AS CREDIT, COALESCE(l.DEBIT, 0) AS DEBIT "
                         "FROM {PARTYTRN} l WHERE 1 = 1"))
        .add(period("l.WDATE"))
        .add(QStringLiteral(" UNION ALL SELECT x.SHDIFFACCOUNT, COALESCE(s.CREDIT, 0), COALESCE(s.DEBIT, 0) FROM {CUSTOCKTRN} s "
                            "JOIN {CUPARA} x ON x.EXCHANGE = s.EXCHANGE WHERE x.SHDIFFACCOUNT IS NOT NULL"))
        .add(period("s.WDATE"))
        .add(QStringLiteral(") t JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD"));
    return q;
}

} // namespace

BalanceSheet balanceSheet(Database &db, const BalanceSheetPeriod &p)
{
    const QString sdc = QStringLiteral("SUNDRY DEBTORS/CREDITORS");
    const QString key = QStringLiteral("UPPER(TRIM(m.GROUPCODE))");
    const QString balance = QStringLiteral("SUM(t.CREDIT - t.DEBIT)");
    Q q;
    // The combined debtors and creditors group is kept out, because the loop below splits it. The
    // COALESCE lets accounts without a group through; a plain <> would be null for them.
    q.add(QStringLiteral("SELECT %1 AS g, %2 AS bal FROM ").arg(key, balance))
        .add(bookLines(db, p))
        .add(QStringLiteral(" WHERE COALESCE(%1, ' ') <> ? GROUP BY %1").arg(key), {sdc});
    // Accounts are summed one by one and then collected by sign, so a debtor is not set off
    // against a creditor. Balances of -300, -50 and 120 give SUNDRY DEBTORS -350 and SUNDRY
    // CREDITORS 120, not one net of -230. The source with its binds is repeated in both rounds.
    for (const auto &[name, sign] : {std::pair("SUNDRY DEBTORS", "<"), std::pair("SUNDRY CREDITORS", ">")}) {
        q.add(QStringLiteral(" UNION ALL SELECT '%1', SUM(a.bal) FROM (SELECT m.PAR_CODE, %2 AS bal FROM ")
                  .arg(QString::fromLatin1(name), balance))
            .add(bookLines(db, p))
            .add(QStringLiteral(" WHERE %1 = ? GROUP BY m.PAR_CODE) a WHERE a.bal %2 0").arg(key, QString::fromLatin1(sign)), {sdc});
    }
    QHash<QString, Decimal> balances;
    {
        auto r = db.query(q.text, q.binds);
        // Adds instead of assigning, because a key can come twice: accounts may carry the group
        // SUNDRY DEBTORS itself, besides the row made by the split above.
        while (r.next())
            balances[r.text(0)] += r.decimal(1);
    }
    // The label is turned into the same upper-case key the statement returns. A group with no
    // lines gives a default Decimal.
    auto bal = [&](const char *g) { return balances.value(groupKey(QString::fromLatin1(g))); };
    BalanceSheet s;
    // Expenditure is normally negative, so this addition is revenue less expenses: 1000 and -700
    // give a profit of 300.
    s.profit = bal("Expenditure") + bal("Revenue");
    // Each line pairs a liability with the asset printed beside it; the two amounts have nothing
    // to do with each other. The labels double as lookup keys, so rewording one also changes which
    // group it finds.
    const QList<QPair<const char *, const char *>> sides = {
        {"Capital", "Current Assets"},
        {"Reserve & Surplus", "Fixed Assets"},
        {"Current Liabilities", "Investments"},
        {"Expenses Payable", "Loan & Advances"},
        {"Loans", "Sundry Debtors"},
        {"Sundry Creditors", "Miscellaneous Exp (Asset)"},
        {"Miscellaneous Exp (Liab)", ""},
    };
    for (const auto &[l, a] : sides) {
        // Assets have debit balances, which are negative, so the sign is turned for display. An
        // empty label marks a line without an asset, and its amount is zero.
        BalanceSheetRow row{QString::fromLatin1(l), bal(l), QString::fromLatin1(a), *a ? -bal(a) : Decimal(0)};
        s.rows << row;
    }
    // A loss stays on the liabilities side as a negative amount and lowers that total.
    s.rows << BalanceSheetRow{QStringLiteral("Profit/Loss A/c"), s.profit, QString(), Decimal(0)};
    s.rows << BalanceSheetRow{QStringLiteral("Share Diff A/c"), bal("Share Diff A/c"), QString(), Decimal(0)};
    // Runs after the last row is appended, since the totals are taken from the rows themselves.
    for (const auto &row : s.rows) {
        s.liabilities += row.liabilityAmount;
        s.assets += row.assetAmount;
    }
    return s;
}

QList<GroupLine> subGroups(Database &db, const QString &group, const BalanceSheetPeriod &p)
{
    Q q;
    q.add(QStringLiteral("SELECT m.GROUPLEVEL1, SUM(t.CREDIT - t.DEBIT) FROM "))
        .add(bookLines(db, p))
        .add(QStringLiteral(" WHERE UPPER(TRIM(m.GROUPCODE)) = ? GROUP BY m.GROUPLEVEL1 ORDER BY m.GROUPLEVEL1"), {groupKey(group)});
    QList<GroupLine> out;
    auto r = db.query(q.text, q.binds);
    while (r.next()) {
        const Decimal b = r.decimal(1);
        // The code stays empty because the line stands for a sub group, not an account. The
        // balance goes to one side without its sign; a nil balance leaves zero on both.
        out.append({QString(), r.text(0), b.sign() < 0 ? b.abs() : Decimal(0), b.sign() > 0 ? b : Decimal(0)});
    }
    return out;
}

QList<GroupLine> groupAccounts(Database &db, const QString &subGroup, const BalanceSheetPeriod &p, const QString &group)
{
    Q q;
    q.add(QStringLiteral("SELECT m.PAR_CODE, m.PAR_NAME, SUM(t.CREDIT - t.DEBIT) FROM ")).add(bookLines(db, p));
    // An empty name asks for the accounts without a sub group, stored as null or as blanks, and
    // not for all of them. An empty main group, below, does mean any group.
    if (subGroup.isEmpty())
        q.add(QStringLiteral(" WHERE (m.GROUPLEVEL1 IS NULL OR TRIM(m.GROUPLEVEL1) = '')"));
    else
        q.add(QStringLiteral(" WHERE UPPER(TRIM(m.GROUPLEVEL1)) = ?"), {groupKey(subGroup)});
    if (!group.isEmpty())
        q.add(QStringLiteral(" AND UPPER(TRIM(m.GROUPCODE)) = ?"), {groupKey(group)});
    q.add(QStringLiteral(" GROUP BY m.PAR_CODE, m.PAR_NAME ORDER BY m.PAR_CODE"));
    QList<GroupLine> out;
    auto r = db.query(q.text, q.binds);
    while (r.next()) {
        const Decimal b = r.decimal(2);
        out.append({r.text(0), r.text(1), b.sign() < 0 ? b.abs() : Decimal(0), b.sign() > 0 ? b : Decimal(0)});
    }
    return out;
}

QDate ledgerFromDate(Database &db, const QString &code, const QDate &yearFrom)
{
    QDate first;
    {
        auto q = db.query(QStringLiteral("SELECT MIN(WDATE) FROM {PARTYTRN} WHERE PARTY_CD = ?"), {code});
        // MIN gives one row even for an account without postings, with null in it, so the null has
        // to be tested as well as the row.
        if (q.next() && !q.isNull(0))
            first = q.date(0);
    }
    if (!yearFrom.isValid())
        return first;
    // The earlier of the two, so that no posting is cut off. With a year from 1 April, a first
    // posting on 15 March gives 15 March, and one on 10 May gives 1 April. Without postings the
    // start of the year stands.
    return first.isValid() && first < yearFrom ? first : yearFrom;
}

// --- the debtors and creditors list ---------------------------------------------------------------

Decimal filterAmount(const QString &text)
{
    QString t = text.trimmed();
    // Commas go wherever they stand, so "1,25,000.50" reads as 125000.50.
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return Decimal(0);
    const auto d = Decimal::parse(t);
    if (!d)
        throw Refusal(QStringLiteral("Filter Value is not an amount: %1").arg(text), QStringLiteral("Text5"));
    return *d;
}

BuiltQuery debtorsQuery(Database &db, const DebtorsArgs &a)
{
    if (!a.onDate.isValid())
        throw Refusal(QStringLiteral("Enter the On Date (dd-mm-yyyy)."), QStringLiteral("Text1"));
    // Read up front, so that a text that is no amount is refused before the database is asked
    // anything.
    const Decimal limit = filterAmount(a.filterValue);
    if (!a.branch.isEmpty() && !BranchExists(db, a.branch))
        throw Refusal(QStringLiteral("The branch \"%1\" does not exist.").arg(a.branch), QStringLiteral("Combo3"));
    const QString dp = db.dialect().dateParam();
    const bool all = a.exchange == QLatin1String("All");
    // The account filters, made anew for each SELECT of the union. They begin with AND and attach
    // to the SELECT written last, so each use must come before the next UNION ALL.
    auto accounts = [&](bool namesOnly) {
        Q f;
        if (!a.accountGroup.trimmed().isEmpty())
            f.add(QStringLiteral(" AND UPPER(TRIM(m.GROUPLEVEL1)) = ?"), {groupKey(a.accountGroup)});
        if (!a.branch.isEmpty())
            f.add(QStringLiteral(" AND m.BRANCHIND = ?"), {a.branch});
        if (!a.clientGroup.isEmpty())
            f.add(QStringLiteral(" AND UPPER(TRIM(m.GROUPCLIENT)) = ?"), {groupKey(a.clientGroup)});
        if (!a.showMarginCodes) {
            f.add(QStringLiteral(" AND SUBSTR(m.PAR_NAME, 1, 3) NOT IN ('DM-', 'CM-', 'SM-')"));
            Q_UNUSED(namesOnly);
        }
        return f;
    };
    const QString who = QStringLiteral("m.PAR_CODE AS code, m.PAR_NAME AS name, COALESCE(m.BRANCHIND, 'Not Defined') AS branch");
    Q inner;
    // Postings narrated as opening balances are left out, because the openings come from
    // CUPARTYMST_FIXES in the next part of the union. Postings with no narration are let in by the
    // IS NULL test, as NOT LIKE alone would drop them.
    inner.add(QStringLiteral("SELECT ") + who
              + QStringLiteral(", COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0) AS bal FROM {PARTYTRN} t "
                               "JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD WHERE t.WDATE <= %1 "
                               "AND (t.NARR IS NULL OR t.NARR NOT LIKE 'Op.Bal%')")
                    .arg(dp),
              {a.onDate})
        .add(accounts(false));
    if (!a.showMarginCodes)
        inner.add(QStringLiteral(" AND (t.BILLNO IS NULL OR t.BILLNO <> 'CDSMarg')"));
    if (!all)
        inner.add(QStringLiteral(" AND t.EXCHANGE = ?"), {a.exchange});
    inner.add(QStringLiteral(" UNION ALL SELECT ") + who
              + QStringLiteral(", COALESCE(f.OPBAL, 0) FROM {CUPARTYMST_FIXES} f JOIN {CUPARTYMST} m ON m.PAR_CODE = f.PARTY_CD "
                               "WHERE COALESCE(f.OPBAL, 0) <> 0"))
        .add(accounts(true));
    if (!all)
        inner.add(QStringLiteral(" AND f.EXCHANGE = ?"), {a.exchange});
    const QString link = a.includeCapital ? equityLink(db) : QString();
    if (!link.isEmpty()) {
        // The lines are grouped by code, name and branch further down, so the name decides whether
        // capital balances merge. With -500 here and 200 in capital, the shared name gives one
        // debit of 300; the name with the suffix gives a debit of 500 and a separate credit of
        // 200.
        inner.add(QStringLiteral(" UNION ALL SELECT m.PAR_CODE, %1, COALESCE(m.BRANCHIND, 'Not Defined'), "
                                 "COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0) FROM {PARTYTRN@%2} t "
                                 "JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD WHERE t.WDATE <= %3")
                      .arg(a.mergeWithCode ? QStringLiteral("m.PAR_NAME") : QStringLiteral("m.PAR_NAME || '- Capital Code'"), link, dp),
                  {a.onDate})
            .add(accounts(false));
        if (!a.showMarginCodes)
            inner.add(QStringLiteral(" AND (t.BILLNO IS NULL OR t.BILLNO <> 'F&OMarg')"));
    }
    Q outer;
    // The date is bound once more here, ahead of the binds of the inner union, because its
    // placeholder opens the statement. Accounts that balance to nil are dropped before the
    // selection below narrows the list.
    outer.add(QStringLiteral("SELECT %1 AS asondate, i.code AS party_cd, i.name AS par_name, i.branch AS branchind, "
                             "CASE WHEN SIGN(SUM(i.bal)) < 0 THEN ABS(SUM(i.bal)) ELSE 0 END AS Debit, "
                             "CASE WHEN SIGN(SUM(i.bal)) > 0 THEN SUM(i.bal) ELSE 0 END AS Credit FROM (")
                  .arg(dp),
              {a.onDate})
        .add(inner)
        .add(QStringLiteral(") i GROUP BY i.code, i.name, i.branch HAVING SUM(i.bal) <> 0"));
    if (a.selection == DebtorsArgs::Debtors)
        outer.add(QStringLiteral(" AND SIGN(SUM(i.bal)) < 0"));
    else if (a.selection == DebtorsArgs::Creditors)
        outer.add(QStringLiteral(" AND SIGN(SUM(i.bal)) > 0"));
    // Strictly more than the limit, on either side: with 500, balances of 500 and -500 are left
    // out and -500.01 is listed. A blank text adds no condition.
    if (!a.filterValue.trimmed().isEmpty())
        outer.add(QStringLiteral(" AND SIGN(ABS(SUM(i.bal)) - %1) > 0").arg(db.dialect().numericParam()), {limit.toVariant()});
    // The branch comes first because debtorsReport groups on it.
    outer.add(QStringLiteral(" ORDER BY i.branch, i.code, i.name"));
    return {outer.text, outer.binds};
}

std::shared_ptr<report::Report> debtorsReport(Database &db, const DebtorsArgs &a)
{
    const BuiltQuery q = debtorsQuery(db, a);
    ReportLayout l;
    l.name = QStringLiteral("CODCLIST");
    // The list may cover several exchanges, so the heading is taken from the first parameter row
    // by exchange name. With no row at all, the report has neither title nor address.
    auto c = db.query(QStringLiteral("SELECT COMPANY, ADD1, ADD2, ADD3, ADD4 FROM {CUPARA} ORDER BY EXCHANGE"));
    if (c.next()) {
        l.title = c.text(0);
        // An empty address part is skipped without moving the others up: if only ADD1 and ADD3 are
        // filled, Address1 and Address3 are set.
        for (int i = 1; i <= 4; ++i)
            if (!c.text(i).isEmpty())
                l.setText(QStringLiteral("Address%1").arg(i), c.text(i));
    }
    l.setText(QStringLiteral("Title"), QStringLiteral("Debtors / Creditors List as on ") + DateText::format(a.onDate));
    l.columns = {textColumn("party_cd", "Code", 10), textColumn("par_name", "Name", 40),
                 textColumn("Debit", "Debit", 16, QStringLiteral("0.00"), Align::Right, true),
                 textColumn("Credit", "Credit", 16, QStringLiteral("0.00"), Align::Right, true)};
    report::ReportGroup g;
    g.field = QStringLiteral("branchind");
    g.header = QStringLiteral("Branch : {value}");
    g.footer = QStringLiteral("Total {value}");
    l.groups = {g};
    l.sql = q.sql;
    l.binds = q.binds;
    l.setUserPaper(2400, 3500);
    return report::Report::run(db, l);
}

} // namespace kovra::accounts
