/*
 * Builds the client profile in two forms and runs the welcome-letter mailing. The listing is only
 * described here, as a layout with SQL and binds for the caller to run, whereas the letter's
 * profile is queried at once into a two-column table. The mailing picks its recipients, reads the
 * log to see who was served before, then for each client writes a PDF, mails it and logs the
 * outcome. That log is the memory between runs. The SQL helpers assume that CUPARTYMST has the
 * alias p and that binds are added in the order their placeholders appear.
 */
#include "clients/WelcomeLetter.h"

#include "core/DateText.h"
#include "core/Decimal.h"
#include "core/DocumentFile.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "mail/MailRun.h"
#include "mail/ReportMessages.h"
#include "report/LayoutFile.h"
#include "report/Report.h"
#include "core/ProgramFolder.h"

#include <QFile>

#include <QRegularExpression>
#include <QSet>

namespace kovra::clients {

namespace {

// A slab counts as open only when its end date equals this day exactly; a later or earlier end
// does not match.
const QDate kStandardSlabEnd(2050, 12, 31);

// "Y" when the client's activation flag has "1" at `position` (1: NSE, 2: MCX, 3: USE, 4: BSE).
QString active(int position)
{
    // SUBSTR counts from 1: the flag "1001" gives Y, N, N, Y for positions 1 to 4. A NULL or too
    // short flag falls to the ELSE and gives 'N'.
    return QStringLiteral("CASE WHEN SUBSTR(p.ACTIVEFLAG, %1, 1) = '1' THEN 'Y' ELSE 'N' END").arg(position);
}

// The client's standard open slab of the exchange: "NN", the "AllTyp" one
// first (only it when `allTypesOnly`), so that a client has one.
QString standardSlab(bool allTypesOnly)
{
    // The text brings two placeholders, the exchange and then the slab end date, which the caller
    // must bind in that order at the place where it is inserted. LIMIT 1 keeps the subquery to a
    // single value, and SLB_ID settles ties. With no matching slab the result is NULL, so an inner
    // join drops the client and a left join keeps it.
    return QStringLiteral("(SELECT s2.SLB_ID FROM {CUBROKSLAB} s2 WHERE s2.SLB_CLIENTCD = p.PAR_CODE AND s2.EXCHANGE = ? "
                          "AND s2.SLBTO = ? AND s2.SLB_BROKTYPE = 'NN'%1 "
                          "ORDER BY CASE WHEN s2.SLB_INSTRUMENT = 'AllTyp' THEN 0 ELSE 1 END, s2.SLB_INSTRUMENT, s2.SLB_ID LIMIT 1)")
        .arg(allTypesOnly ? QStringLiteral(" AND s2.SLB_INSTRUMENT = 'AllTyp'") : QString());
}

// The date and code ranges of the window, each when both ends are given.
void addRanges(const ProfileChoice &c, QString &sql, QVariantList &binds)
{
    // The conditions begin with AND, so the SQL passed in must already have a WHERE; that is why
    // the callers end theirs with "WHERE 1 = 1". Both ends are inclusive. Text and binds grow
    // together, so this has to run after the earlier placeholders are bound.
    if (c.from.isValid() && c.to.isValid()) {
        sql += QStringLiteral(" AND p.INTRODATE >= ? AND p.INTRODATE <= ?");
        binds << c.from << c.to;
    }
    if (!c.firstCode.trimmed().isEmpty() && !c.lastCode.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND p.PAR_CODE >= ? AND p.PAR_CODE <= ?");
        binds << c.firstCode.trimmed() << c.lastCode.trimmed();
    }
}

// A NULL or unreadable date gives an empty text rather than an invalid date.
QString dateText(const QVariant &v)
{
    const QDate d = v.toDate();
    return d.isValid() ? DateText::format(d) : QString();
}

// NULL stays blank, which keeps "no slab" apart from a brokerage of zero.
QString amountText(const QVariant &v) { return v.isNull() ? QString() : Decimal::fromVariant(v).toString(); }

} // namespace

report::ReportLayout clientProfileReport(const ProfileChoice &c)
{
    report::ReportLayout l;
    l.name = QStringLiteral("RptClientProfile");
    l.title = QStringLiteral("Client Profile");
    l.setText(QStringLiteral("Exchange"), c.exchange);
    if (c.from.isValid() && c.to.isValid())
        l.setText(QStringLiteral("Period"), QStringLiteral("Introduced From %1 To %2").arg(DateText::format(c.from), DateText::format(c.to)));
    l.grandTotal = false;
    // At most 204 characters with the gaps: a 13.6-inch line at 15 characters an inch.
    l.columns = {report::textColumn("PAR_CODE", "Code", 10),
                 report::textColumn("NAME", "Name", 30),
                 report::textColumn("INTRODATE", "Introduced", 10, QStringLiteral("dd-MM-yyyy")),
                 report::textColumn("ITAXNO", "PAN", 10),
                 report::textColumn("MOBILENOS", "Mobile", 15),
                 report::textColumn("EMAILNO", "E-Mail", 25),
                 report::textColumn("BRANCHIND", "Branch", 8),
                 report::textColumn("UCICATG", "Category", 8),
                 report::textColumn("SHORTCODE", "Short Code", 12),
                 report::textColumn("STAMPDUTYAPPLIED", "Stamp", 5),
                 report::textColumn("TRANSACTIONFEEAPPLIED", "Fee", 3),
                 report::textColumn("FIXEDBROK", "Brokerage", 12, QStringLiteral("0.0000"), report::Align::Right),
                 report::textColumn("FIXMIN", "Minimum", 10, QStringLiteral("0.0000"), report::Align::Right),
                 report::textColumn("AC_NSE", "NSE", 3),
                 report::textColumn("AC_MCX", "MCX", 3),
                 report::textColumn("AC_USE", "USE", 3),
                 report::textColumn("AC_BSE", "BSE", 3)};
    // Selects more than the built-in columns show, such as the address and bank fields, which a
    // layout file loaded below can use as well. The inner joins leave out clients without settings
    // or without an 'AllTyp' slab on the exchange.
    l.sql = QStringLiteral("SELECT p.PAR_CODE, SUBSTR(p.PAR_NAME, 1, 70) AS NAME, p.PAR_ADD1, p.PAR_ADD2, p.PAR_ADD3, p.PAR_ADD4, "
                           "p.INTRODATE, p.ITAXNO, p.DOB, p.PHNOS, p.MOBILENOS, p.EMAILNO, p.PINCODE, p.BANKACNO1, p.STATE, "
                           "p.CITY, p.BANKNAME1, COALESCE(p.BANKADD11, '') || '  ' || COALESCE(p.BANKADD12, '') AS BANKADD, "
                           "f.STAMPDUTYAPPLIED, f.SHORTCODE, f.BROKERAGEMETHOD, f.STAXMETHOD, f.TRANSACTIONFEEAPPLIED, "
                           "s.FIXEDBROK, s.FIXMIN, p.BRANCHIND, p.UCICATG, %1 AS AC_NSE, %2 AS AC_MCX, %3 AS AC_USE, "
                           "%4 AS AC_BSE, p.MICRNO, p.IFSC "
                           "FROM {CUPARTYMST} p JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = p.PAR_CODE AND f.EXCHANGE = ? "
                           "JOIN {CUBROKSLAB} s ON s.SLB_ID = %5 WHERE 1 = 1")
                .arg(active(1), active(2), active(3), active(4), standardSlab(true));
    // The exchange appears twice: first for the settings join, then for the slab subquery,
    // followed by the slab end date. The range values come after these because their conditions
    // stand in the WHERE.
    l.binds = {c.exchange, c.exchange, kStandardSlabEnd};
    addRanges(c, l.sql, l.binds);
    l.sql += QStringLiteral(" ORDER BY p.PAR_CODE");
    // An installation's own layout of the listing, fed the same rows.
    const QString file = programFile(QStringLiteral("DavClientProfile.rpt"));
    if (QFile::exists(file)) {
        report::ReportLayout own = report::loadLayout(file);
        // Query and binds are replaced as a pair, since the number of values must match the
        // placeholders. Nothing else set on the built-in layout is carried over.
        own.sql = l.sql;
        own.binds = l.binds;
        return own;
    }
    return l;
}

report::ReportLayout clientProfileLayout(const QString &exchange)
{
    report::ReportLayout l;
    l.name = QStringLiteral("RptClientProfile");
    l.title = QStringLiteral("Client Profile");
    l.setText(QStringLiteral("Exchange"), exchange);
    l.grandTotal = false;
    // These column names must match the field names that clientProfile puts in its table, since
    // the two are joined in one report.
    l.columns = {report::textColumn("PARTICULAR", "Particulars", 28), report::textColumn("DETAIL", "Details", 70)};
    return l;
}

report::ReportTable clientProfile(db::Database &db, const QString &exchange, const QString &code)
{
    report::ReportTable t;
    t.fields = {QStringLiteral("PARTICULAR"), QStringLiteral("DETAIL")};
    // The values are read below by position, so a column added in the middle shifts each index
    // after it; only the end of the list can be extended freely. Left joins keep a client who has
    // no settings or slab.
    auto q = db.query(QStringLiteral("SELECT p.PAR_CODE, p.PAR_NAME, p.PAR_ADD1, p.PAR_ADD2, p.PAR_ADD3, p.PAR_ADD4, p.PINCODE, p.CITY, "
                                     "p.STATE, p.ITAXNO, p.DOB, p.INTRODATE, p.PHNOS, p.MOBILENOS, p.EMAILNO, p.BANKNAME1, "
                                     "p.BANKADD11, p.BANKADD12, p.BANKACNO1, p.MICRNO, p.IFSC, p.BRANCHIND, p.UCICATG, "
                                     "f.PARTY_CD, f.SHORTCODE, f.BROKERAGEMETHOD, f.STAXMETHOD, f.STAMPDUTYAPPLIED, "
                                     "f.TRANSACTIONFEEAPPLIED, s.FIXEDBROK, s.FIXMIN, %1, %2, %3, %4 "
                                     "FROM {CUPARTYMST} p LEFT JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = p.PAR_CODE AND f.EXCHANGE = ? "
                                     "LEFT JOIN {CUBROKSLAB} s ON s.SLB_ID = %5 WHERE p.PAR_CODE = ?")
                          .arg(active(1), active(2), active(3), active(4), standardSlab(false)),
                      {exchange, exchange, kStandardSlabEnd, code});
    // The table returned here already has its field names, only no rows.
    if (!q.next())
        return t;
    const auto row = [&](const QString &particular, const QString &detail) { t.rows.append({particular, detail}); };
    QStringList address;
    // Columns 2 to 5 are the four address lines. Blank ones are dropped, so "12 Hill Road", "",
    // "Pune", "" gives "12 Hill Road, Pune".
    for (int i = 2; i <= 5; ++i)
        if (!q.text(i).trimmed().isEmpty())
            address << q.text(i).trimmed();
    row(QStringLiteral("Client Code"), q.text(0));
    row(QStringLiteral("Name"), q.text(1));
    row(QStringLiteral("Address"), address.join(QStringLiteral(", ")));
    row(QStringLiteral("Pin Code"), q.text(6));
    row(QStringLiteral("City"), q.text(7));
    row(QStringLiteral("State"), q.text(8));
    row(QStringLiteral("PAN"), q.text(9));
    row(QStringLiteral("Date of Birth"), dateText(q.value(10)));
    row(QStringLiteral("Account Opened"), dateText(q.value(11)));
    row(QStringLiteral("Telephone"), q.text(12));
    row(QStringLiteral("Mobile"), q.text(13));
    row(QStringLiteral("E-Mail"), q.text(14));
    row(QStringLiteral("Bank"), q.text(15));
    // The outer trim removes the two-space gap when either half is empty.
    row(QStringLiteral("Bank Address"), QString(q.text(16).trimmed() + QStringLiteral("  ") + q.text(17).trimmed()).trimmed());
    row(QStringLiteral("Bank A/c No."), q.text(18));
    row(QStringLiteral("MICR"), q.text(19));
    row(QStringLiteral("IFSC"), q.text(20));
    row(QStringLiteral("Branch"), q.text(21));
    row(QStringLiteral("Client Category"), q.text(22));
    row(QStringLiteral("Exchange"), exchange);
    // Column 23 is the settings row's own join key, so it is NULL just when the join found no
    // settings. Testing another settings column could mistake an empty value for a missing row.
    if (q.isNull(23)) {
        row(QStringLiteral("Settings"), QStringLiteral("Not set up on %1").arg(exchange));
    } else {
        row(QStringLiteral("Short Code"), q.text(24));
        row(QStringLiteral("Brokerage Method"), q.text(25));
        row(QStringLiteral("Service Tax Method"), q.text(26));
        row(QStringLiteral("Stamp Duty Applied"), q.text(27));
        row(QStringLiteral("Transaction Fee Applied"), q.text(28));
    }
    // Kept outside the branch because the slab is joined independently: a client without settings
    // can still have a brokerage.
    row(QStringLiteral("Brokerage"), amountText(q.value(29)));
    row(QStringLiteral("Minimum Brokerage"), amountText(q.value(30)));
    row(QStringLiteral("Active on NSE / MCX / USE / BSE"),
        QStringList{q.text(31), q.text(32), q.text(33), q.text(34)}.join(QStringLiteral(" / ")));
    return t;
}

QString welcomeMailBody(db::Database &db)
{
    QString text = mail::reportMessage(db, QStringLiteral("Welcome Letter")).trimmed();
    // A missing or blank stored text falls back to a fixed sentence, so the mail is not sent with
    // an empty middle.
    if (text.isEmpty())
        text = QStringLiteral("Please Find Attached File");
    const QString br = QStringLiteral("\r\n");
    return QStringLiteral("Dear Client, ") + br + br + text + br + br + br;
}

QString WelcomeResult::message() const
{
    // Counts of 3, 1, 0 and 2 read "3 mailed, 1 failed, 0 without address, 2 mailed before (not
    // mailed again)". The last part is left out at zero, and each problem follows on its own line.
    QString m = QStringLiteral("%1 mailed, %2 failed, %3 without address").arg(mailed).arg(failed).arg(withoutAddress);
    if (mailedBefore)
        m += QStringLiteral(", %1 mailed before (not mailed again)").arg(mailedBefore);
    if (!problems.isEmpty())
        m += QStringLiteral("\n") + problems.join(QLatin1Char('\n'));
    return m;
}

WelcomeResult sendWelcomeLetters(db::Database &db, const WelcomeRequest &r, const MailSettings &smtp, const WelcomeObserver &observer)
{
    const ProfileChoice &c = r.choice;
    // Differing validity means that exactly one date was given; the refusal names the box of the
    // missing one.
    if (c.from.isValid() != c.to.isValid())
        throw Refusal(QStringLiteral("Enter both dates of the range"), c.from.isValid() ? QStringLiteral("Text2") : QStringLiteral("Text1"));
    if (c.from.isValid() && c.to < c.from)
        throw Refusal(QStringLiteral("Date To is before Date From"), QStringLiteral("Text2"));

    struct Recipient {
        QString code, address;
    };
    // The recipients are read in full and the query is closed at the end of the block, before the
    // loop starts writing log rows and sending mail.
    QList<Recipient> recipients;
    {
        QString sql = QStringLiteral("SELECT p.PAR_CODE, p.EMAILNO FROM {CUPARTYMST} p WHERE 1 = 1");
        QVariantList binds;
        // Works on a copy, so the filled-in last code affects this query only.
        ProfileChoice range = c;
        if (range.lastCode.trimmed().isEmpty())
            range.lastCode = range.firstCode; // one typed code: that client
        addRanges(range, sql, binds);
        auto q = db.query(sql + QStringLiteral(" ORDER BY p.PAR_CODE"), binds);
        while (q.next())
            recipients.append({q.text(0), q.text(1).trimmed()});
    }
    QSet<QString> sentBefore;
    {
        // An interrupted "SENDING" counts as sent, while failed clients and those without an
        // address are tried again. The match is on the client code alone, whatever exchange or
        // dates the earlier run had.
        auto q = db.query(QStringLiteral("SELECT DISTINCT PAR_CODE FROM {WELCOMELETTER_LOG} WHERE STATUS IN (?, ?)"),
                          {WelcomeSent, mail::StatusSending});
        while (q.next())
            sentBefore.insert(q.text(0));
    }

    WelcomeResult result;
    // the operator's own folder of a shared program folder, which holds a day's folders too
    const QString own = ownFolder(r.programFolder);
    // With a first date of 5 March 2024 the subfolder is "05032024"; without dates the PDFs go
    // straight into the operator's folder.
    result.folder = c.from.isValid() ? makeDocumentFolder(own, {c.from.toString(QStringLiteral("ddMMyyyy"))}) : makeDocumentFolder(own);
    const QString body = welcomeMailBody(db);
    const report::ReportLayout layout = clientProfileLayout(c.exchange);
    // No transaction is opened around the loop, so a later failure does not undo the rows of
    // clients already handled. The problem text is cut to 300 characters.
    const auto log = [&](const Recipient &to, const QString &file, const QString &status, const QString &problem) {
        db.exec(QStringLiteral("INSERT INTO {WELCOMELETTER_LOG} (PAR_CODE, EMAILNO, FILENAME, STATUS, PROBLEM, LOGIN_USERID, SENDDATE) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {to.code, to.address, file, status, problem.left(300), r.userId, db::Clock::now(db)});
    };
    for (int i = 0; i < recipients.size(); ++i) {
        const Recipient &to = recipients[i];
        if (observer)
            observer(i, int(recipients.size()), to.code);
        // Checked before the earlier-run test, so a client whose address has since been removed is
        // counted and logged as having none, even if a letter went out before.
        if (to.address.isEmpty()) {
            ++result.withoutAddress;
            log(to, QString(), WelcomeNoAddress, QString());
            continue;
        }
        // Only counted: the row from the earlier run stays the record, and no new one is added.
        if (sentBefore.contains(to.code)) {
            ++result.mailedBefore;
            continue;
        }
        // Declared outside the try so that the failure row can name the file; it is still empty
        // when making the path is what failed.
        QString path;
        try {
            path = documentPath(result.folder, {}, QStringLiteral("Client_Profile_") + to.code + QStringLiteral(".pdf"));
            report::Report(layout, clientProfile(db, c.exchange, to.code)).exportPdf(path);
        } catch (const DocumentError &e) {
            ++result.failed;
            result.problems << to.code + QStringLiteral(": ") + e.text();
            log(to, path, WelcomeFailed, e.text());
            continue;
        }
        MailMessage m;
        // One address field may hold several recipients separated by semicolons or commas. Empty
        // parts are dropped, so a trailing separator adds no recipient.
        m.to = to.address.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts);
        m.subject = QStringLiteral("Client Profile");
        m.body = body;
        m.attachmentPath = path;
        m.sent = db::Clock::now(db);
        // The row says "SENDING" while the mail is on its way: a run stopped
        // in between leaves it so, and no later run mails the letter again.
        const QString why = mail::mailLogged(
            [&](const QString &status) {
                log(to, path, status, QString());
                // The returned id is a dummy: the update callback ignores it and finds the row by
                // client code and "SENDING" status.
                return qint64(0);
            },
            [&](qint64, const QString &status) {
                const bool sent = status == mail::StatusSent;
                // Only this run's row can match, because clients with an older "SENDING" row were
                // skipped above. Any status other than sent is taken as the failure text and goes
                // into PROBLEM.
                db.exec(QStringLiteral("UPDATE {WELCOMELETTER_LOG} SET STATUS = ?, PROBLEM = ? WHERE PAR_CODE = ? AND STATUS = ?"),
                        {sent ? WelcomeSent : WelcomeFailed, sent ? QString() : status.left(300), to.code, mail::StatusSending});
            },
            [&] { SendMail(smtp, m); }, QString());
        if (!why.isEmpty()) {
            ++result.failed;
            result.problems << to.code + QStringLiteral(": ") + why;
            continue;
        }
        // Reached only after a successful send; each other outcome has already continued with its
        // own counter.
        ++result.mailed;
    }
    return result;
}

} // namespace kovra::clients
