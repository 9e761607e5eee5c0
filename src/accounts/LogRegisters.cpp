/*
 * Produces voucher registers as rows of text for a grid, and one of them also as a comma-separated
 * file. voucherLog lists the change log, logRegister lists posted vouchers and adds facts from the
 * log and the ledger, and sebiRegister lists bank ledger rows with a running balance. The rows of
 * sebiRegister go either to sebiRegisterGrid for display or through writeSebiRegisterFile to disk.
 * The queries bind values by position, so each optional condition must add its value in the order
 * in which its placeholder appears in the SQL.
 */
#include "accounts/LogRegisters.h"

#include "accounts/Balances.h"
#include "core/Decimal.h"
#include "core/DocumentFile.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "report/Report.h"

#include <QDir>

namespace kovra::accounts {

// A named namespace: the folder is built as one unity source.
namespace logregisters_detail {

// An invalid date becomes an empty cell.
QString registerDay(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : QString(); }
QString registerMoney(const Decimal &d) { return d.toFixed(2); }

// Both the grid and the text file use these headings. Their order has to match the fields listed
// in sebiRegisterGrid and sebiRegisterText, because cells are paired with headings by position
// alone.
const QStringList kSebiHeadings = {QStringLiteral("Bank Code"), QStringLiteral("Bank Name"),  QStringLiteral("Date"),
                                   QStringLiteral("Voucher No"), QStringLiteral("Cheque"),   QStringLiteral("A/C Code"),
                                   QStringLiteral("A/C Name"),  QStringLiteral("Narration"), QStringLiteral("Receipts"),
                                   QStringLiteral("Payments"),  QStringLiteral("Running Balance")};

} // namespace logregisters_detail


QList<QPair<QString, QString>> registerAccounts(db::Database &db)
{
    QList<QPair<QString, QString>> out;
    // An account qualifies when the first three letters of its GROUPLEVEL1 match those of some
    // voucher type's description, ignoring case; "Bank Accounts" matches a description starting
    // with "BAN". EXISTS lists an account once even if several voucher types match.
    for (auto q = db.query(QStringLiteral("SELECT m.PAR_CODE, m.PAR_NAME FROM {CUPARTYMST} m WHERE %1 AND m.PAR_NAME IS NOT NULL "
                                          "AND EXISTS (SELECT 1 FROM {VOUTYPE} t WHERE UPPER(SUBSTR(t.VOU_DES, 1, 3)) = "
                                          "UPPER(SUBSTR(m.GROUPLEVEL1, 1, 3))) ORDER BY m.PAR_NAME, m.PAR_CODE")
                               .arg(db.dialect().startsWith(QStringLiteral("m.GROUPCODE"), QStringLiteral("Current"))));
         q.next();)
        out << qMakePair(q.text(0), q.text(1));
    return out;
}

QDate firstLoggedVoucherDate(db::Database &db)
{
    // This is the earliest voucher date in the log, not the date of the earliest change. On an
    // empty log MIN gives NULL, and that is what toDate receives.
    return db::Query::toDate(db.scalar(QStringLiteral("SELECT MIN(WDATE) FROM {VOUFILE_LOG}")));
}

RegisterGrid voucherLog(db::Database &db, const RegisterArgs &a, const QString &status)
{
    using namespace logregisters_detail;
    RegisterGrid g;
    g.headings = {QStringLiteral("Vou. Date"), QStringLiteral("Bill No"),     QStringLiteral("Code"),        QStringLiteral("Debit"),
                  QStringLiteral("Credit"),    QStringLiteral("Cheque No"),   QStringLiteral("Userid"),      QStringLiteral("Status"),
                  QStringLiteral("Change Date"), QStringLiteral("Change Time"), QStringLiteral("Change IP"), QStringLiteral("Exchange")};
    // Positions count from 0, so these are Debit and Credit. The SELECT below returns its columns
    // in the order of the headings, and a column added to one must be added to the other.
    g.amountColumns = {3, 4};
    const QString dp = db.dialect().dateParam();
    QString sql = QStringLiteral("SELECT WDATE, BILLNO, PARTY_CD, DEBIT, CREDIT, CHQNO, USERID, STATUS, CHNGDATE, CHNGTIME, MACHINEIP, "
                                 "EXCHANGE FROM {VOUFILE_LOG} WHERE WDATE >= %1 AND WDATE <= %1")
                      .arg(dp);
    QVariantList binds{a.from, a.to};
    // The typed number is put in upper case while the column is compared as stored, so "br12"
    // finds "BR12".
    if (!a.voucherNo.isEmpty()) {
        sql += QStringLiteral(" AND BILLNO = ?");
        binds << a.voucherNo.toUpper();
    }
    // Only the exact text "ALL" lifts the status filter; any other value, including "all", is
    // matched against STATUS.
    if (status != QLatin1String("ALL")) {
        sql += QStringLiteral(" AND STATUS = ?");
        binds << status;
    }
    // The log has no key: its own columns break the ties of one moment.
    sql += QStringLiteral(" ORDER BY CHNGDATE, CHNGTIME, WDATE, BILLNO, CONTROLNO, PARTY_CD, STATUS, EXCHANGE, DEBIT, CREDIT");
    // A NULL amount leaves the cell empty, so it can be told from a recorded zero, which shows as
    // 0.00.
    auto money = [](const db::Query &q, int i) { return q.isNull(i) ? QString() : registerMoney(q.decimal(i)); };
    for (auto q = db.query(sql, binds); q.next();)
        g.rows << QStringList{registerDay(q.date(0)), q.text(1),         q.text(2),  money(q, 3),  money(q, 4), q.text(5),
                              q.text(6),              q.text(7),         registerDay(q.date(8)), q.text(9), q.text(10), q.text(11)};
    return g;
}

RegisterGrid logRegister(db::Database &db, const RegisterArgs &a)
{
    RegisterGrid g;
    g.headings = {QStringLiteral("Date"),     QStringLiteral("Voucher"),   QStringLiteral("Bank Code"),       QStringLiteral("Bank Name"),
                  QStringLiteral("Exch"),     QStringLiteral("Branch"),    QStringLiteral("Cheque"),          QStringLiteral("A/C Code"),
                  QStringLiteral("A/C Name"), QStringLiteral("Narration"), QStringLiteral("Receipts"),        QStringLiteral("Payments"),
                  QStringLiteral("Created By"), QStringLiteral("Last Modified by"), QStringLiteral("Reco Date"), QStringLiteral("Exchange")};
    g.amountColumns = {10, 11};
    const QString dp = db.dialect().dateParam();
    // The ledger row of the line: its bank or cash account's, or the
    // client's own for a line without one.
    const QString ledgerRow = QStringLiteral("FROM {PARTYTRN} p WHERE p.EXCHANGE = v.EXCHANGE AND p.CONTROLNO = v.CONTROLNO "
                                             "AND p.PARTY_CD = COALESCE(v.BANKCASHCD, v.CLIENTCODE)");
    // The ledger fragment is used twice: EXISTS keeps only lines that have reached the ledger, and
    // MAX takes the latest REALDATE when several ledger rows fit. The last modifier is the user of
    // the newest matching log row, or the voucher's own user when the log names none. A line
    // without a bank or cash account shows the client's name as Bank Name while its Bank Code
    // stays empty.
    QString sql = QStringLiteral(
                      "SELECT v.VOUDATE, v.VOUNO, v.BANKCASHCD, b.PAR_NAME, v.EXCHANGE, COALESCE(v.BRANCHCODE, 'HO'), CAST(v.CHQNO AS VARCHAR(20)), "
                      "v.CLIENTCODE, c.PAR_NAME, v.NARR, v.CREDIT, v.DEBIT, v.USERID, "
                      "COALESCE((SELECT l.USERID FROM {VOUFILE_LOG} l WHERE l.BILLNO = v.VOUNO AND l.PARTY_CD = v.CLIENTCODE "
                      "AND l.WDATE = v.VOUDATE AND l.EXCHANGE = v.EXCHANGE AND l.USERID IS NOT NULL "
                      "ORDER BY l.CHNGDATE DESC, l.CHNGTIME DESC LIMIT 1), v.USERID), "
                      "(SELECT MAX(p.REALDATE) %1) "
                      "FROM {VOUFILE} v JOIN {CUPARTYMST} c ON c.PAR_CODE = v.CLIENTCODE "
                      "JOIN {CUPARTYMST} b ON b.PAR_CODE = COALESCE(v.BANKCASHCD, v.CLIENTCODE) "
                      "WHERE v.VOUDATE >= %2 AND v.VOUDATE <= %2 AND v.VOUNO <> 'UnPosted' AND EXISTS (SELECT 1 %1)")
                      .arg(ledgerRow, dp);
    QVariantList binds{a.from, a.to};
    if (!a.voucherNo.isEmpty()) {
        sql += QStringLiteral(" AND v.VOUNO = ?");
        binds << a.voucherNo.toUpper();
    }
    // This compares BANKCASHCD itself, without the fallback to the client, so choosing an account
    // leaves out lines that have no bank or cash account.
    if (!a.account.isEmpty()) {
        sql += QStringLiteral(" AND v.BANKCASHCD = ?");
        binds << a.account;
    }
    sql += QStringLiteral(" ORDER BY v.VOUDATE, v.VOUNO, v.VOUFILE_ID");
    for (auto q = db.query(sql, binds); q.next();) {
        QStringList r;
        r << logregisters_detail::registerDay(q.date(0));
        // Columns 1 to 9 are copied as they come. The amounts, the two users and the REALDATE
        // follow, and the exchange from column 4 is repeated at the end to fill the sixteenth
        // heading.
        for (int i = 1; i <= 9; ++i)
            r << q.text(i);
        r << logregisters_detail::registerMoney(q.decimal(10)) << logregisters_detail::registerMoney(q.decimal(11)) << q.text(12) << q.text(13) << logregisters_detail::registerDay(q.date(14)) << q.text(4);
        g.rows << r;
    }
    return g;
}

QList<SebiRow> sebiRegister(db::Database &db, const RegisterArgs &a)
{
    const QString dp = db.dialect().dateParam();
    // The first day is bound twice because the opening query uses it both as the date shown on the
    // row and as the limit for earlier entries. The opening half's values must all come before the
    // period's, as its text comes first in the UNION.
    QVariantList binds{a.from, a.from};
    // Each bank account with earlier entries gets one row carrying their sum: -250 goes to DR as
    // 250, and 250 goes to CR. An account with no earlier entries has no opening row and its
    // balance starts from nothing. The typed NULLs line up with the columns of the period query,
    // and the leading digit of '0OPN' sorts the row ahead of bill numbers that begin with a
    // letter.
    QString opening = QStringLiteral(
                          "SELECT b.PAR_CODE AS BANKCODE, b.PAR_NAME AS BANKNAME, %1 AS WDATE, '0OPN' AS BILLNO, "
                          "CAST(NULL AS VARCHAR(20)) AS CHQNO, CAST(NULL AS VARCHAR(10)) AS ACCODE, CAST(NULL AS VARCHAR(100)) AS ACNAME, "
                          "'Opening Balance' AS NARR, CASE WHEN o.S < 0 THEN 0 - o.S ELSE 0 END AS DR, "
                          "CASE WHEN o.S < 0 THEN 0 ELSE o.S END AS CR, 0 AS ID "
                          "FROM (SELECT p.PARTY_CD, SUM(%2) AS S FROM {PARTYTRN} p WHERE p.WDATE < %1 GROUP BY p.PARTY_CD) o "
                          "JOIN {CUPARTYMST} b ON b.PAR_CODE = o.PARTY_CD WHERE b.GROUPLEVEL1 = 'Bank Accounts'")
                          .arg(dp, netOf(QStringLiteral("p")));
    if (!a.account.isEmpty()) {
        opening += QStringLiteral(" AND b.PAR_CODE = ?");
        binds << a.account;
    }
    // ETAX_CLIENT supplies the account on the other side of the entry. The LEFT JOIN keeps bank
    // rows that have none, with the A/C columns empty.
    QString period = QStringLiteral(
                         "SELECT p.PARTY_CD, b.PAR_NAME, p.WDATE, p.BILLNO, p.CHQNO, c.PAR_CODE, c.PAR_NAME, p.NARR, "
                         "COALESCE(p.DEBIT, 0), COALESCE(p.CREDIT, 0), p.PARTYTRN_ID FROM {PARTYTRN} p "
                         "JOIN {CUPARTYMST} b ON b.PAR_CODE = p.PARTY_CD LEFT JOIN {CUPARTYMST} c ON c.PAR_CODE = p.ETAX_CLIENT "
                         "WHERE b.GROUPLEVEL1 = 'Bank Accounts' AND p.WDATE >= %1 AND p.WDATE <= %1")
                         .arg(dp);
    binds << a.from << a.to;
    if (!a.voucherNo.isEmpty()) {
        period += QStringLiteral(" AND p.BILLNO = ?");
        binds << a.voucherNo.toUpper();
    }
    if (!a.account.isEmpty()) {
        period += QStringLiteral(" AND p.PARTY_CD = ?");
        binds << a.account;
    }
    // An empty bill number after every other; rows of one date and number
    // in the order they were written.
    const QString order = QStringLiteral("u.WDATE, CASE WHEN u.BILLNO IS NULL THEN 1 ELSE 0 END, u.BILLNO, u.ID");
    // The balance restarts for each bank and adds rows in the same order in which they are listed,
    // so each figure belongs to the row it stands on. From an opening DR of 250, a CR of 100 gives
    // -150. Changing only one of the two ORDER BY clauses would make the balances jump about.
    const QString sql = QStringLiteral("SELECT u.BANKCODE, u.BANKNAME, u.WDATE, u.BILLNO, u.CHQNO, u.ACCODE, u.ACNAME, u.NARR, u.DR, u.CR, "
                                       "SUM(u.CR - u.DR) OVER (PARTITION BY u.BANKCODE ORDER BY %1 ROWS UNBOUNDED PRECEDING) "
                                       "FROM (%2 UNION ALL %3) u ORDER BY u.BANKCODE, u.BANKNAME, %1")
                            .arg(order, opening, period);
    QList<SebiRow> out;
    for (auto q = db.query(sql, binds); q.next();) {
        SebiRow r;
        r.bankCode = q.text(0);
        r.bankName = q.text(1);
        r.date = q.date(2);
        r.voucherNo = q.text(3);
        r.chequeNo = q.text(4);
        r.acCode = q.text(5);
        r.acName = q.text(6);
        r.narration = q.text(7);
        // Receipts are the bank account's own debits and payments its credits, whereas logRegister
        // reads the client's voucher line and takes them the other way round. The balance is
        // credits less debits, so a receipt of 500 lowers it by 500.
        r.receipts = q.decimal(8).toString();
        r.payments = q.decimal(9).toString();
        r.runningBalance = q.decimal(10).roundHalfAway(4).toString();
        out << r;
    }
    return out;
}

// The amounts arrive as text with the places the query gave them, and are parsed again here to
// show two places. The text file keeps them as they are.
RegisterGrid sebiRegisterGrid(const QList<SebiRow> &rows)
{
    RegisterGrid g;
    g.headings = logregisters_detail::kSebiHeadings;
    g.amountColumns = {8, 9, 10};
    for (const SebiRow &r : rows)
        g.rows << QStringList{r.bankCode,
                              r.bankName,
                              logregisters_detail::registerDay(r.date),
                              r.voucherNo,
                              r.chequeNo,
                              r.acCode,
                              r.acName,
                              r.narration,
                              logregisters_detail::registerMoney(Decimal::fromString(r.receipts)),
                              logregisters_detail::registerMoney(Decimal::fromString(r.payments)),
                              logregisters_detail::registerMoney(Decimal::fromString(r.runningBalance))};
    return g;
}

QString sebiRegisterFileName(const QString &account)
{
    if (account.isEmpty())
        return QStringLiteral("All_Log Register SEBI.txt");
    // The account code becomes part of a file name, so it goes through checkedPathPart first; the
    // second argument names the value being checked.
    return checkedPathPart(account, QStringLiteral("bank account code")) + QStringLiteral("_Log Register SEBI.txt");
}

QByteArray sebiRegisterText(const QString &companyName, const QList<SebiRow> &rows)
{
    QStringList lines{companyName, logregisters_detail::kSebiHeadings.join(QLatin1Char(','))};
    for (const SebiRow &r : rows) {
        // The field order repeats that of kSebiHeadings. Each field passes through csvField before
        // the commas are added, whereas the company name and the headings are written unchanged.
        QStringList f{r.bankCode, r.bankName, logregisters_detail::registerDay(r.date), r.voucherNo, r.chequeNo, r.acCode, r.acName, r.narration,
                      r.receipts, r.payments, r.runningBalance};
        for (QString &v : f)
            v = report::csvField(v);
        lines << f.join(QLatin1Char(','));
    }
    // Every line ends in CR LF, including the last, and a register without rows still yields the
    // company and heading lines. Characters outside Latin-1 do not survive the conversion.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

QString writeSebiRegisterFile(db::Database &db, const RegisterArgs &args, const QString &companyName, const QString &folder)
{
    // The registers of one account and date in the order they were written.
    QList<SebiRow> rows = sebiRegister(db, args);
    // The rows are read before the file object is created, so a failing query ends the call before
    // any file work starts. The path is returned only after the commit.
    DocumentFile file(QDir(folder).filePath(sebiRegisterFileName(args.account)));
    file.write(sebiRegisterText(companyName, rows));
    file.commit();
    return file.path();
}

} // namespace kovra::accounts
