/*
 * Builds the bank book and the cash book as reports over one shared query, and looks up the bank
 * accounts and the printer that go with them. bankBook and cashBook are thin entrances to book(),
 * where the kind of book picks the conditions, the grouping and the columns. There the SQL grows
 * piece by piece beside a list of its bound values, and both go with the column layout to
 * Report::run. No state is kept between calls.
 */
#include "accounts/Books.h"

#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"

#include <QLocale>

namespace kovra::accounts {

// A named namespace: the folder is built as one unity source.
namespace books_detail {

using report::Align;
using report::ReportColumn;
using report::ReportLayout;

// The pattern also decides the alignment: exactly "0.00" puts a column to the right, so the
// amounts line up, while a date pattern or none leaves it on the left.
ReportColumn bookColumn(const char *field, const char *caption, int width, const char *pattern = "", bool total = false)
{
    ReportColumn c = report::textColumn(field, caption, width, QString::fromLatin1(pattern),
                                        QByteArray(pattern) == "0.00" ? Align::Right : Align::Left);
    c.total = total;
    return c;
}

enum class Book { Bank, Cash };

std::shared_ptr<report::Report> book(db::Database &db, const BookArgs &a, Book kind)
{
    if (!a.from.isValid() || !a.to.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    if (a.from > a.to)
        throw Refusal(QStringLiteral("The From date is after the To date."), QStringLiteral("DTP1"));
    const db::Dialect &d = db.dialect();
    const QString dp = d.dateParam();
    const bool bank = kind == Book::Bank;
    // One of two fixed column names, so it can be written into the SQL text, where a column to
    // sort by cannot be a bound value.
    const QString sortKey = a.byDate ? QStringLiteral("p.WDATE") : QStringLiteral("p.PARTY_CD");
    // The voucher side: each distinct voucher line once, so that a ledger
    // line is listed once however many equal lines its voucher has.
    QString sql = QStringLiteral(
                      "SELECT p.WDATE, p.PARTY_CD, m.PAR_NAME, v.CLIENTCODE, p.NARR, COALESCE(p.DEBIT, 0) AS DEBIT, "
                      "COALESCE(p.CREDIT, 0) AS CREDIT, p.BILLNO, p.CHQNO%1 "
                      "FROM {PARTYTRN} p JOIN {CUPARTYMST} m ON m.PAR_CODE = p.PARTY_CD "
                      "JOIN (SELECT DISTINCT CONTROLNO, CLIENTCODE, BANKCASHCD, COALESCE(DEBIT, 0) AS DR, COALESCE(CREDIT, 0) AS CR, "
                      "COALESCE(CAST(CHQNO AS VARCHAR(20)), '') AS CHQ, EXCHANGE FROM {VOUFILE}) v "
                      "ON v.CONTROLNO = p.CONTROLNO AND v.EXCHANGE = p.EXCHANGE "
                      "AND COALESCE(p.CREDIT, 0) = v.DR AND COALESCE(p.DEBIT, 0) = v.CR "
                      "WHERE p.TRN_TYPE = 'V' AND p.WDATE >= %2 AND p.WDATE <= %2")
                      .arg(bank ? QString() : QStringLiteral(", ") + sortKey + QStringLiteral(" AS repord"), dp);
    // The two date placeholders come first in the text, so their values come first here. Every
    // condition added below must append its value in the same step, or the later values shift to
    // the wrong placeholders.
    QVariantList binds{a.from, a.to};
    if (bank) {
        sql += QStringLiteral(" AND p.PARTY_CD = ? AND v.BANKCASHCD = p.PARTY_CD AND COALESCE(p.CHQNO, '') = v.CHQ AND %1")
                   .arg(d.startsWith(QStringLiteral("p.BILLNO"), QStringLiteral("B")));
        binds << a.bankCode;
        if (!a.voucherNo.isEmpty()) {
            sql += QStringLiteral(" AND p.BILLNO = ?");
            binds << a.voucherNo;
        }
    } else {
        // The brackets are needed: without them the OR would split the whole WHERE clause, and CP
        // lines of any date or exchange would be listed.
        sql += QStringLiteral(" AND (%1 OR %2)")
                   .arg(d.startsWith(QStringLiteral("p.BILLNO"), QStringLiteral("CR")), d.startsWith(QStringLiteral("p.BILLNO"), QStringLiteral("CP")));
    }
    if (a.exchange.compare(QLatin1String("All"), Qt::CaseInsensitive) != 0) {
        sql += QStringLiteral(" AND p.EXCHANGE = ?");
        binds << a.exchange;
    }
    // The bank book holds a single PARTY_CD, so both sort options give it date order; in the cash
    // book the code option keeps each account's lines together. PARTYTRN_ID settles the order of
    // lines with the same date and voucher number.
    sql += QStringLiteral(" ORDER BY %1, p.WDATE, p.BILLNO, p.PARTYTRN_ID, v.CLIENTCODE").arg(sortKey);

    ReportLayout l;
    l.name = QStringLiteral("BankBookRp");
    l.title = bank ? QStringLiteral("Bank Book") : QStringLiteral("Cash Book");
    // The C locale keeps the month names English whatever the workstation's language.
    const QLocale c = QLocale::c();
    l.setText(QStringLiteral("Period"), c.toString(a.from, QStringLiteral("dd-MMM-yyyy")) + QStringLiteral(" To ")
                                            + c.toString(a.to, QStringLiteral("dd-MMM-yyyy")));
    l.linesPerPage = 60;
    l.sql = sql;
    l.binds = binds;
    l.columns = {bookColumn("WDATE", "Date", 10, "dd-MM-yyyy"), bookColumn("BILLNO", "Voucher No", 16),
                 bookColumn("CHQNO", "Cheque", 8), bookColumn("CLIENTCODE", "Code", 10), bookColumn("NARR", "Narration", 30),
                 bookColumn("DEBIT", "Receipts", 13, "0.00", true), bookColumn("CREDIT", "Payments", 13, "0.00", true)};
    // The bank book names its account in a group with a total; the cash book mixes accounts and
    // shows the code as a second column instead, so the column list must be filled before this
    // insert.
    if (bank)
        l.groups = {report::ReportGroup{QStringLiteral("PAR_NAME"), QStringLiteral("{value}"), QStringLiteral("Total {value}"), QString()}};
    else
        l.columns.insert(1, bookColumn("PARTY_CD", "Account", 10));
    return report::Report::run(db, l);
}

} // namespace books_detail


std::shared_ptr<report::Report> bankBook(db::Database &db, const BookArgs &args)
{
    if (args.bankCode.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Bank Name is Missing!"), QStringLiteral("Combo2"));
    return books_detail::book(db, args, books_detail::Book::Bank);
}

std::shared_ptr<report::Report> cashBook(db::Database &db, const BookArgs &args) { return books_detail::book(db, args, books_detail::Book::Cash); }

// Accounts without a name are left out. A name held by two accounts is listed twice, as nothing
// here makes the names distinct.
QStringList bankAccountNames(db::Database &db)
{
    QStringList out;
    for (auto q = db.query(QStringLiteral("SELECT PAR_NAME FROM {CUPARTYMST} WHERE %1 AND GROUPCODE = 'Current Assets' "
                                          "AND PAR_NAME IS NOT NULL ORDER BY PAR_NAME, PAR_CODE")
                               .arg(db.dialect().startsWith(QStringLiteral("GROUPLEVEL1"), QStringLiteral("Bank"))));
         q.next();)
        out << q.text(0);
    return out;
}

QString bankAccountCode(db::Database &db, const QString &name)
{
    return db.scalar(QStringLiteral("SELECT PAR_CODE FROM {CUPARTYMST} WHERE PAR_NAME = ? ORDER BY PAR_CODE"), {name}).toString();
}

QString bookPrinter(const QStringList &installed)
{
    static const QStringList names = {QStringLiteral("EPSON LQ-2090 ESC/P 2 Ver 2.0"), QStringLiteral("Epson LQ-2070 ESC/P 2"),
                                      QStringLiteral("Epson LQ-1070 ESC/P 2")};
    // The order of the installed list decides, not the order of the names above: with LQ-2070
    // installed before LQ-1070, the LQ-1070 is chosen. Names must match exactly, including case.
    QString chosen;
    for (const QString &p : installed)
        if (names.contains(p))
            chosen = p;
    return chosen;
}

} // namespace kovra::accounts
