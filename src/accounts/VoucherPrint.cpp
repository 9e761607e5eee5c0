/*
 * Reads voucher rows and shapes them into lists for picking, printable reports and the narration
 * master. The printing path starts at printVoucherList, whose voucher number and control number
 * identify a voucher for printVoucherDetail, voucherReport and bankPaymentAdvice. Those two
 * reports fetch their rows first and then pair the table with a layout that carries no SQL, while
 * journalBook hands its SQL to Report::run. Bad dates are refused before a query is built. SQL
 * text and bind lists are assembled side by side, so a condition and its bind have to be added in
 * the same order. Only saveNarrations changes stored data here.
 */
#include "accounts/VoucherPrint.h"

#include "common/MasterHold.h"
#include "core/DateText.h"
#include "core/Settings.h"
#include "db/BulkLoad.h"
#include "db/Dialect.h"
#include "schema/Schema.h"

#include <QLocale>

namespace kovra::accounts {

namespace {

using db::Database;
using report::Align;
using report::ReportColumn;
using report::textColumn;
using report::ReportLayout;
using report::ReportTable;

// Checks validity alone, the start date first. A reversed range passes and then matches no row,
// because VOUDATE would have to be on or after the later date and on or before the earlier one;
// journalBook makes its own, stricter check.
void requireRange(const QDate &from, const QDate &to)
{
    if (!from.isValid())
        throw Refusal(QStringLiteral("Voucher Date is Missing!"), QStringLiteral("Text1"));
    if (!to.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text4"));
}

QString companyOf(Database &db, const QString &exchange)
{
    return db.scalar(QStringLiteral("SELECT COMPANY FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}).toString();
}

} // namespace

// Sums the lines of a voucher into one row. CONTROLNO is part of the grouping, so vouchers that
// share a type and number but have different control numbers stay apart.
QList<PrintListRow> printVoucherList(Database &db, const QString &exchange, const QString &typeCode, const QDate &from,
                                     const QDate &to)
{
    requireRange(from, to);
    // The code's length becomes the prefix length in the SQL below, so an empty code would leave
    // nothing to compare.
    if (typeCode.isEmpty())
        throw Refusal(QStringLiteral("Voucher Type is Missing!"), QStringLiteral("Combo1"));
    const QString dp = db.dialect().dateParam();
    // The first arg() fills both %1 places, giving one parameter each for from and to, and the
    // second fills %2 with the code's length: "BP" gives SUBSTR(VOUTYPE, 1, 2) = 'BP', which also
    // takes type BPV. COALESCE sits inside SUM so that a side holding nothing but NULLs totals 0
    // and not NULL.
    auto q = db.query(QStringLiteral("SELECT VOUTYPE, VOUNO, SUM(COALESCE(DEBIT, 0)), SUM(COALESCE(CREDIT, 0)), CONTROLNO "
                                     "FROM {VOUFILE} WHERE VOUDATE >= %1 AND VOUDATE <= %1 AND SUBSTR(VOUTYPE, 1, %2) = ? "
                                     "AND EXCHANGE = ? GROUP BY VOUTYPE, VOUNO, CONTROLNO ORDER BY CONTROLNO")
                          .arg(dp)
                          .arg(typeCode.size()),
                      {from, to, typeCode, exchange});
    QList<PrintListRow> out;
    // Fills PrintListRow by position, so the SELECT order and the member order must change
    // together.
    while (q.next())
        out.append({q.text(0), q.text(1), q.decimal(2), q.decimal(3), q.integer(4)});
    return out;
}

// Needs the control number beside the voucher number, as the number alone may fit several
// vouchers. Lines come in VOUFILE_ID order, with the narration cut to 35 characters for the list.
QList<PrintDetailRow> printVoucherDetail(Database &db, const QDate &from, const QDate &to, const QString &voucherNo,
                                         const QString &exchange, qint64 controlNo)
{
    requireRange(from, to);
    const QString dp = db.dialect().dateParam();
    auto q = db.query(QStringLiteral("SELECT BANKCASHCD, SUBSTR(NARR, 1, 35), CHQNO, COALESCE(DEBIT, 0), COALESCE(CREDIT, 0), "
                                     "CLIENTCODE FROM {VOUFILE} WHERE VOUDATE >= %1 AND VOUDATE <= %1 AND VOUNO = ? "
                                     "AND EXCHANGE = ? AND CONTROLNO = ? ORDER BY VOUFILE_ID")
                          .arg(dp),
                      {from, to, voucherNo, exchange, controlNo});
    QList<PrintDetailRow> out;
    // Positional like the list above: column 5, CLIENTCODE, lands in the last member, code.
    while (q.next())
        out.append({q.text(0), q.text(1), q.value(2).toString(), q.decimal(3), q.decimal(4), q.text(5)});
    return out;
}

// Works in three steps: select the lines, append a heading text to each row, then describe the
// page. The heading text is also the group field, so it decides where one voucher ends and the
// next begins.
std::shared_ptr<report::Report> voucherReport(Database &db, const PrintSelection &sel, const QString &compPrefix)
{
    requireRange(sel.from, sel.to);
    const QString dp = db.dialect().dateParam();
    // The bank or cash account is a LEFT JOIN so that a line without a matching account, such as a
    // journal line, still prints, with 'Journal' or an empty bank name. Client and exchange are
    // inner joins: a line whose code has no master row does not appear.
    QString sql = QStringLiteral(
        "SELECT v.EXCHANGE, v.VOUTYPE, v.VOUDATE, v.VOUNO, SUBSTR(v.NARR, 1, 200) AS NARR, v.CHQNO, "
        "COALESCE(v.DEBIT, 0) AS DEBIT, COALESCE(v.CREDIT, 0) AS CREDIT, m.PAR_NAME || '(' || v.CLIENTCODE || ')' AS NAME, "
        "CASE WHEN v.VOUTYPE = 'JV' THEN 'Journal' ELSE COALESCE(b.PAR_NAME, '') END AS BANKNAME, p.COMPANY, v.CONTROLNO "
        "FROM {VOUFILE} v JOIN {CUPARTYMST} m ON m.PAR_CODE = v.CLIENTCODE JOIN {CUPARA} p ON p.EXCHANGE = v.EXCHANGE "
        "LEFT JOIN {CUPARTYMST} b ON b.PAR_CODE = v.BANKCASHCD "
        "WHERE v.VOUDATE >= %1 AND v.VOUDATE <= %1 AND v.EXCHANGE = ?")
                      .arg(dp);
    // These three binds match the placeholders in the WHERE clause; the picked vouchers add theirs
    // behind them.
    QVariantList binds{sel.from, sel.to, sel.exchange};
    // With no picks the condition is left out and the whole range prints. Two picks add "AND ((…)
    // OR (…))" and four binds, seven in total. The outer parentheses matter: without them the OR
    // would let the second pick escape the date and exchange conditions.
    if (!sel.picked.isEmpty()) {
        QStringList marks;
        for (const auto &p : sel.picked) {
            marks << QStringLiteral("(v.VOUNO = ? AND v.CONTROLNO = ?)");
            binds << p.voucherNo << p.controlNo;
        }
        sql += QStringLiteral(" AND (") + marks.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    sql += QStringLiteral(" ORDER BY v.VOUDATE, v.CONTROLNO, v.VOUFILE_ID");
    // Serves only to carry the query and its binds into fetch; the layout that is printed is built
    // separately below.
    ReportLayout probe;
    probe.sql = sql;
    probe.binds = binds;
    ReportTable table = report::fetch(db, probe);

    // Each voucher under a heading of its own.
    const int type = table.indexOf(QStringLiteral("VOUTYPE")), no = table.indexOf(QStringLiteral("VOUNO")),
              date = table.indexOf(QStringLiteral("VOUDATE")), bank = table.indexOf(QStringLiteral("BANKNAME")),
              ctrl = table.indexOf(QStringLiteral("CONTROLNO"));
    // The new field goes last in the field list and its value last in each row, so both get the
    // same index. The text includes the control number, which keeps two vouchers of the same
    // number and date under separate headings. A JV voucher numbered JV1-0504 with control number
    // 12 starts "JV No : JV1-0504" and ends "Journal   Ctrl : 12". The five texts go into a single
    // arg() call, so a percent sign in a bank name is not taken for a placeholder.
    table.fields << QStringLiteral("VOUCHER");
    for (auto &row : table.rows)
        row << QStringLiteral("%1 No : %2   Date : %3   %4   Ctrl : %5")
                   .arg(row[type].toString(), row[no].toString(), DateText::format(db::Query::toDate(row[date])),
                        row[type].toString() == QLatin1String("JV") ? QStringLiteral("Journal")
                                                                     : QStringLiteral("Bank/Cash : ") + row[bank].toString(),
                        row[ctrl].toString());

    ReportLayout l;
    l.name = sel.secondLayout ? QStringLiteral("VouReport_I") : QStringLiteral("VouReport");
    l.title = companyOf(db, sel.exchange);
    l.setText(QStringLiteral("Heading"), QStringLiteral("Voucher"));
    l.setUserPaper(2400, 3500);
    // This layout gives the bank its own column and narrows the particulars from 40 to 34 to help
    // make room. The column names must match the aliases in the SELECT above.
    if (sel.secondLayout) {
        l.columns = {textColumn("NAME", "Account", 34), textColumn("BANKNAME", "Bank/Cash", 20),
                     textColumn("NARR", "Particulars", 34),
                     textColumn("CHQNO", "Cheque No", 10, {}, Align::Right),
                     textColumn("DEBIT", "Debit", 14, QStringLiteral("0.00"), Align::Right, true),
                     textColumn("CREDIT", "Credit", 14, QStringLiteral("0.00"), Align::Right, true)};
        l.linesPerPage = 40;
    } else {
        l.columns = {textColumn("NAME", "Account", 34), textColumn("NARR", "Particulars", 40),
                     textColumn("CHQNO", "Cheque No", 10, {}, Align::Right),
                     textColumn("DEBIT", "Debit", 14, QStringLiteral("0.00"), Align::Right, true),
                     textColumn("CREDIT", "Credit", 14, QStringLiteral("0.00"), Align::Right, true)};
        // The condition groups as (multiple || batch is "printvou") ? 30 : 60, so either one alone
        // halves the page. False is passed because this branch handles only the first layout.
        l.linesPerPage = sel.multiple || voucherPrintBatch(compPrefix, false) == QLatin1String("printvou") ? 30 : 60;
    }
    // The header prints the heading text unchanged. Totals belong to the single voucher, so the
    // grand total over the report is switched off below.
    report::ReportGroup g;
    g.field = QStringLiteral("VOUCHER");
    g.header = QStringLiteral("{value}");
    g.footer = QStringLiteral("Total          Prepared By          Checked By          Authorised By");
    l.groups = {g};
    l.grandTotal = false;
    return std::make_shared<report::Report>(l, table);
}

// The setting is read only for the first layout; the second gets "print" whatever the setting
// says. voucherReport relies on the same answer for its page length, so a change here also changes
// the pagination.
QString voucherPrintBatch(const QString &compPrefix, bool secondLayout)
{
    if (!secondLayout && Settings::flag(QStringLiteral("VoucherTextPrintVou"), compPrefix))
        return QStringLiteral("printvou");
    return QStringLiteral("print");
}

bool voucherSecondLayoutByDefault(const QString &compPrefix)
{
    return Settings::flag(QStringLiteral("VoucherSecondLayout"), compPrefix);
}

// The loop runs over the installed printers without stopping, so their order decides and the order
// of names in the setting has no effect. Names must match exactly, including case, and spaces
// around a semicolon count as part of the name.
QString voucherPrinter(const QStringList &installed)
{
    const QString configured = Settings::value(QStringLiteral("VoucherPrinters"), QString(),
                                               QStringLiteral("EPSON LQ-2090 ESC/P 2 Ver 2.0;Epson LQ-2070 ESC/P 2;"
                                                              "Hewlett-Packard HP-GL/2 Plotter;Epson LQ-1070 ESC/P 2"));
    const QStringList names = configured.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QString chosen;
    for (const QString &p : installed)
        if (names.contains(p))
            chosen = p;
    return chosen;
}

// Prints one voucher as a letter to the bank: the addressee comes from the first row, the payments
// from all rows. `from` selects the rows while `fromText` is only printed, so the caller has to
// keep the two in step.
std::shared_ptr<report::Report> bankPaymentAdvice(Database &db, const QString &exchange, const QDate &from,
                                                  const PickedVoucher &voucher, const QString &fromText)
{
    if (!from.isValid())
        throw Refusal(QStringLiteral("Voucher Date is Missing!"), QStringLiteral("Text1"));
    const QString dp = db.dialect().dateParam();
    ReportLayout l;
    l.name = QStringLiteral("NEFT1");
    // An account number on the voucher line takes precedence, and the client's master number is
    // used only when that is NULL. The alias acnumber is the beneficiary's account, whereas ACNO
    // is the paying account, read from the bank's REMARKS. Both joins are inner, so a line needs a
    // client and a bank master row to be included.
    l.sql = QStringLiteral(
                "SELECT v.CLIENTCODE AS CODE, m.PAR_NAME AS NAME, COALESCE(v.ACNO, m.BANKACNO1) AS acnumber, v.DEBIT AS AMT, "
                "m.BANKNAME1 AS ACNAME, m.IFSC, COALESCE(m.BANKADD11, '') || COALESCE(m.BANKADD12, '') AS BRANCH, "
                "b.PAR_NAME AS BANKNAME, b.PAR_ADD1, b.PAR_ADD2, b.PAR_ADD3, b.KEYPERSON, b.REMARKS AS ACNO, ? AS DEP "
                "FROM {VOUFILE} v JOIN {CUPARTYMST} m ON m.PAR_CODE = v.CLIENTCODE "
                "JOIN {CUPARTYMST} b ON b.PAR_CODE = v.BANKCASHCD "
                "WHERE v.VOUDATE = %1 AND v.VOUNO = ? AND v.EXCHANGE = ? AND v.CONTROLNO = ? ORDER BY v.VOUFILE_ID")
                .arg(dp);
    // fromText comes first because its placeholder, DEP, stands in the SELECT list, ahead of those
    // in the WHERE clause.
    l.binds = {fromText, from, voucher.voucherNo, exchange, voucher.controlNo};
    ReportTable table = report::fetch(db, l);
    // The rows are already in `table`, so the layout passed on keeps neither the query nor its
    // binds.
    l.sql.clear();
    l.binds.clear();
    l.setPaper(report::PaperA4, report::Orientation::Portrait);
    // Reads a letter field from the first row. The empty-table test must come first, since first()
    // may not be called on an empty list; with no rows the fields are blank and the letter is
    // still built.
    auto field = [&](const char *name) {
        const int i = table.indexOf(QString::fromLatin1(name));
        return table.rows.isEmpty() || i < 0 ? QString() : table.rows.first().value(i).toString();
    };
    l.title = QStringLiteral("Date : ") + fromText;
    l.setText(QStringLiteral("Bank"), QStringLiteral("To, ") + field("BANKNAME"));
    l.setText(QStringLiteral("Address1"), field("PAR_ADD1"));
    l.setText(QStringLiteral("Address2"), field("PAR_ADD2"));
    l.setText(QStringLiteral("Address3"), field("PAR_ADD3"));
    l.setText(QStringLiteral("Subject"), QStringLiteral("Sub : Transfer of funds by NEFT from our A/c No. ") + field("ACNO"));
    l.setText(QStringLiteral("Body"), QStringLiteral("Dear Sir, please transfer the amounts below to the accounts shown."));
    l.columns = {textColumn("CODE", "Code", 10), textColumn("NAME", "Beneficiary", 28), textColumn("acnumber", "A/c No", 20),
                 textColumn("ACNAME", "Bank", 20), textColumn("BRANCH", "Branch", 24), textColumn("IFSC", "IFSC", 12),
                 textColumn("AMT", "Amount", 14, QStringLiteral("0.00"), Align::Right, true),
                 textColumn("KEYPERSON", "Attn", 12)};
    l.grandTotalCaption = QStringLiteral("Total   (Authorised Signatory)");
    return std::make_shared<report::Report>(l, table);
}

// --- the journal book --------------------------------------------------------------------

std::shared_ptr<report::Report> journalBook(Database &db, const VoucherContext &ctx, const JournalBookArgs &a)
{
    // Validity comes before the order test below, so that test compares real dates. Equal dates
    // pass and give a book of one day.
    if (!a.from.isValid() || !a.to.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    if (a.from > a.to)
        throw Refusal(QStringLiteral("The From date is after the To date."), QStringLiteral("DTP1"));
    const QString dp = db.dialect().dateParam();
    const VoucherTables vt(db, ctx.schemaUser);
    const bool all = a.exchange.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0;
    ReportLayout l;
    QVariantList binds;
    // The new format reads the voucher lines themselves and groups them by number; the old one
    // reads posted ledger lines and shows the number as a column.
    if (a.newFormat) {
        l.name = QStringLiteral("JBook_new");
        // The first placeholder prints the exchange as requested, so it can read "ALL". The NULL
        // test on STATUS is needed because NULL <> 'Cancel' is not true in SQL, and lines without
        // a status would drop out.
        l.sql = QStringLiteral("SELECT ? AS EXCH, v.VOUDATE AS WDATE, v.CLIENTCODE AS PARTY_CD, m.PAR_NAME, v.CLIENTCODE, v.NARR, "
                               "COALESCE(v.DEBIT, 0) AS DEBIT, COALESCE(v.CREDIT, 0) AS CREDIT, v.VOUNO AS BILLNO, v.CHQNO "
                               "FROM {VOUFILE} v JOIN {CUPARTYMST} m ON m.PAR_CODE = v.CLIENTCODE "
                               "WHERE v.VOUDATE >= %1 AND v.VOUDATE <= %1 AND SUBSTR(v.VOUNO, 1, 2) = 'JV' "
                               "AND (v.STATUS IS NULL OR v.STATUS <> 'Cancel')")
                    .arg(dp);
        // The exchange is bound here for the EXCH column and once more below when it also filters;
        // the two binds belong to different placeholders.
        binds << a.exchange << a.from << a.to;
        if (!all) {
            l.sql += QStringLiteral(" AND v.EXCHANGE = ?");
            binds << a.exchange;
        }
        if (!a.voucherNo.isEmpty()) {
            l.sql += QStringLiteral(" AND v.VOUNO = ?");
            binds << a.voucherNo;
        }
        l.sql += QStringLiteral(" ORDER BY v.VOUDATE, v.VOUNO, v.VOUFILE_ID");
        l.columns = {textColumn("WDATE", "Date", 10, QStringLiteral("dd-MM-yyyy"), Align::Left),
                     textColumn("PARTY_CD", "Code", 10),
                     textColumn("PAR_NAME", "Account Name", 30), textColumn("NARR", "Narration", 36),
                     textColumn("DEBIT", "Debit", 14, QStringLiteral("0.00"), Align::Right, true),
                     textColumn("CREDIT", "Credit", 14, QStringLiteral("0.00"), Align::Right, true)};
        report::ReportGroup g;
        g.field = QStringLiteral("BILLNO");
        g.header = QStringLiteral("Voucher No : {value}");
        g.footer = QStringLiteral("Total {value}");
        l.groups = {g};
    } else {
        // Each ledger line once, whatever the number of voucher rows of its account.
        l.name = QStringLiteral("JBook");
        // EXISTS only tests for a voucher row with the same account, control number and date. A
        // join would multiply instead: two ledger lines and two voucher rows of one account would
        // print as four lines and double the totals.
        l.sql = QStringLiteral("SELECT t.WDATE, t.PARTY_CD, m.PAR_NAME, t.PARTY_CD AS CLIENTCODE, t.NARR, "
                               "COALESCE(t.DEBIT, 0) AS DEBIT, COALESCE(t.CREDIT, 0) AS CREDIT, t.BILLNO, t.CHQNO "
                               "FROM %1 t JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD "
                               "WHERE t.TRN_TYPE = 'V' AND t.WDATE >= %2 AND t.WDATE <= %2 AND SUBSTR(t.BILLNO, 1, 2) = 'JV' "
                               "AND EXISTS (SELECT 1 FROM {VOUFILE} v WHERE v.CLIENTCODE = t.PARTY_CD "
                               "AND v.CONTROLNO = t.CONTROLNO AND v.VOUDATE = t.WDATE)")
                    .arg(vt("PARTYTRN"), dp);
        // No exchange bind comes first here, as this SELECT has no EXCH column.
        binds << a.from << a.to;
        if (!all) {
            l.sql += QStringLiteral(" AND t.EXCHANGE = ?");
            binds << a.exchange;
        }
        if (!a.voucherNo.isEmpty()) {
            l.sql += QStringLiteral(" AND t.BILLNO = ?");
            binds << a.voucherNo;
        }
        // Sorting by account puts an account's lines together across dates; sorting by date keeps
        // a voucher's lines together. The row id comes last so that lines equal in the other keys
        // have a fixed order.
        l.sql += a.sortByDate ? QStringLiteral(" ORDER BY t.WDATE, t.BILLNO, t.PARTYTRN_ID")
                              : QStringLiteral(" ORDER BY t.PARTY_CD, t.BILLNO, t.PARTYTRN_ID");
        l.columns = {textColumn("WDATE", "Date", 10, QStringLiteral("dd-MM-yyyy"), Align::Left),
                     textColumn("BILLNO", "Voucher No", 14),
                     textColumn("PARTY_CD", "Code", 10), textColumn("PAR_NAME", "Account Name", 30),
                     textColumn("NARR", "Narration", 36),
                     textColumn("DEBIT", "Debit", 14, QStringLiteral("0.00"), Align::Right, true),
                     textColumn("CREDIT", "Credit", 14, QStringLiteral("0.00"), Align::Right, true)};
    }
    l.binds = binds;
    l.title = QStringLiteral("Journal Vouchers");
    // The C locale keeps the month names in English whatever the user's locale: 5 April 2024
    // prints as "05-Apr-2024".
    const QLocale c = QLocale::c();
    l.setText(QStringLiteral("Period"),
              c.toString(a.from, QStringLiteral("dd-MMM-yyyy")) + QStringLiteral(" To ") + c.toString(a.to, QStringLiteral("dd-MMM-yyyy")));
    l.linesPerPage = 60;
    return report::Report::run(db, l);
}

QPair<QDate, QDate> exchangeFinancialYear(Database &db, const QString &exchange)
{
    auto q = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    // The empty pair holds two null dates, so a caller can test isValid() and needs no separate
    // result for an unknown exchange.
    if (!q.next())
        return {};
    return {q.date(0), q.date(1)};
}

// --- narrations ------------------------------------------------------------------------------

QStringList storedNarrations(Database &db) { return narrations(db); }

// Checks the whole list before touching the table, so a refusal leaves the stored narrations as
// they were. An empty list, or one of empty texts only, clears the table.
void saveNarrations(Database &db, const QStringList &list)
{
    // Looked up from the schema once and kept for later calls, so the limit follows the declared
    // column.
    static const int length = schema::column(QStringLiteral("NARRATION"), QStringLiteral("NARRATION")).length;
    // The row named in the message counts from 1 and includes empty entries: a too long text at
    // index 2 is reported as Row:3.
    for (int i = 0; i < list.size(); ++i)
        if (list[i].size() > length)
            throw Refusal(QStringLiteral("A narration takes at most %1 characters (Row:%2).").arg(length).arg(i + 1),
                          QStringLiteral("Grid1"));
    // Opened before the delete so that the removal and the reload are committed together, and the
    // emptied table is never committed by itself.
    db::Transaction tx(db);
    HoldMaster(db, QStringLiteral("NARRATION"), {});
    db.exec(QStringLiteral("DELETE FROM {NARRATION}"));
    db::BulkLoad load(db, QStringLiteral("NARRATION"), {QStringLiteral("NARRATION")});
    // Empty texts are skipped but still use up a number, so "a", "", "b" begin rows 1 and 3,
    // matching the positions in the caller's list.
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].isEmpty())
            continue;
        load.beginRow(i + 1);
        load.text(list[i]);
    }
    // The load is finished before the commit so that its rows belong to the same transaction as
    // the delete.
    load.finish();
    tx.commit();
}

} // namespace kovra::accounts
