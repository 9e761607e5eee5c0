/*
 * Selects billed trades and GST invoices, turns them into printable reports, and mails or exports
 * them per client. Criteria become a BillQuery of SQL text and matching binds, and the report
 * functions run it and lay the rows out under one heading per bill or invoice. The recipient lists
 * run the same bill queries as the reports, so that a client without a bill in the selection gets
 * no mail. BillReport depends on the queries beyond their columns: it needs the rows of a bill
 * next to each other, and it knows an expiry report by a piece of the SQL text. Placeholders are
 * positional, so each condition and its bind must be added together.
 */
#include "billing/BillReports.h"

#include "mail/MailRun.h"

#include "charges/BillTypes.h"
#include "core/DocumentFile.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "report/LayoutFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>

namespace kovra::billing {

namespace billreports_detail {

using report::Align;

// The trade rows that make a bill of the type, beside the bill (alias b).
QString rowsOfBill(const QString &billType)
{
    // The bill join matches only client, date and exchange, so a client with a futures and an
    // option bill on one day would have every trade paired with both. This condition ties the
    // number's beginning to the kind of trade. The last percent sign stays in the SQL as the LIKE
    // wildcard.
    return QStringLiteral("(b.BILLNO LIKE '%1%' AND %2)").arg(billType, charges::billTypeCondition(billType));
}

// The columns of a bill report: the bill, the client, the trade row and the bill's charges.
QString billColumns()
{
    // Ends after the joins with a space, ready for a WHERE. The bill's charges repeat on each of
    // its trade rows, so they must not be summed over rows. The joins are inner: a trade without
    // its client, settings, bill or exchange parameters does not appear. BillReport reads the
    // columns by these aliases.
    return QStringLiteral(
        "SELECT t.EXCHANGE AS exchange, b.BILLDATE AS billdate, p.COMPANY AS company, p.ADD1 AS add1, p.ADD2 AS add2, "
        "p.ADD3 AS add3, p.ADD4 AS add4, m.PAR_CODE AS par_code, m.PAR_NAME AS par_name, m.PAR_ADD1 AS par_add1, "
        "m.PAR_ADD2 AS par_add2, m.PAR_ADD3 AS par_add3, m.PAR_ADD4 AS par_add4, m.EMAILNO AS emailno, b.BILLNO AS billno, "
        "b.BDATE AS bdate, t.INSTRUMENT_TYPE AS instrument_type, t.SYMBOL AS symbol, t.EXPIRYDATE AS expirydate, "
        "t.TRADE_DATE AS trade_date, t.OPTIONTYPE AS optiontype, t.MULTIPLIER AS multiplier, t.TRN_QTY AS trn_qty, "
        "t.TRADEPRICE AS tradeprice, t.STRIKEPRICE AS strikeprice, t.NETPRICE AS netprice, t.TRADESTATUS AS tradestatus, "
        "t.TRN_BROK AS trn_brok, t.REF_PRICE AS ref_price, f.BROKERAGEMETHOD AS brokeragemethod, "
        "COALESCE(b.STAX, 0) AS stax, COALESCE(b.NSETAX, 0) AS nsetax, COALESCE(b.STAMP, 0) AS stamp, "
        "COALESCE(b.STAX_TURN, 0) AS stax_turn, COALESCE(b.STAX_STAMP, 0) AS stax_stamp, COALESCE(b.TAX1, 0) AS tax1, "
        "COALESCE(b.TAX2, 0) AS tax2, COALESCE(b.STAX_TAX1, 0) AS stax_tax1, COALESCE(b.STAX_TAX2, 0) AS stax_tax2, "
        "COALESCE(p.TAX1NARR, 'Tax1 Charges') AS tax1narr, p.TAX1CONTROL AS tax1control, "
        "COALESCE(p.TAX2NARR, 'Tax2 Charges') AS tax2narr, p.TAX2CONTROL AS tax2control, p.STAMPDUTYNARR AS stampdutynarr, "
        "COALESCE(b.TAX3, 0) AS tax3, COALESCE(b.STAX_TAX3, 0) AS stax_tax3, COALESCE(p.TAX3NARR, 'Tax3 Charges') AS tax3narr, "
        "p.TAX3CONTROL AS tax3control, COALESCE(b.TAX4, 0) AS tax4, COALESCE(p.TAX4NARR, 'Tax4 Charges') AS tax4narr, "
        "p.TAX4CONTROL AS tax4control, COALESCE(b.SBC_STAX, 0) AS sbc_stax, COALESCE(b.KKC_STAX, 0) AS kkc_stax, "
        "COALESCE(b.CGST, 0) AS cgst, COALESCE(b.SGST, 0) AS sgst, COALESCE(b.IGST, 0) AS igst, COALESCE(b.UTT, 0) AS utt, "
        "COALESCE(b.NETAMT, 0) AS netamt "
        "FROM {CUTRNMAST} t JOIN {CUPARTYMST} m ON m.PAR_CODE = t.CLIENTCODE "
        "JOIN {CUBILL} b ON b.CLIENTID = t.CLIENTCODE AND b.BDATE = t.TRADE_DATE AND b.EXCHANGE = t.EXCHANGE "
        "JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = t.CLIENTCODE AND f.EXCHANGE = t.EXCHANGE "
        "JOIN {CUPARA} p ON p.EXCHANGE = t.EXCHANGE ");
}

// Every bill's rows together, in one order whatever the engine.
const QString kBillOrder = QStringLiteral(" ORDER BY b.BDATE, t.CLIENTCODE, b.BILLNO, t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, "
                                          "t.STRIKEPRICE, t.OPTIONTYPE, t.TRADE_DATE, t.TRADESTATUS, t.TRN_SLNO");

// The client's branch, group and range, as the forms narrow them.
void narrow(QString &where, QVariantList &binds, const QString &branch, const QString &group, const QString &from,
            const QString &to)
{
    // Each filter left empty adds nothing. Its bind goes to the end of the list, so the caller
    // must already have added the binds of the conditions before it.
    if (!branch.isEmpty()) {
        where += QStringLiteral(" AND m.BRANCHIND = ?");
        binds << branch;
    }
    // The range depends on its first client alone: without one, a last client given is ignored.
    if (!from.isEmpty()) {
        // An emptied last client selects nothing.
        where += QStringLiteral(" AND m.PAR_CODE >= ? AND m.PAR_CODE <= ?");
        binds << from << to;
    }
    if (!group.isEmpty()) {
        where += QStringLiteral(" AND m.GROUPCLIENT = ?");
        binds << group;
    }
}

// A position of -1, which Fields gives for an unknown name, yields an empty variant here and no
// read outside the row.
Decimal money(const QVariantList &row, int i) { return Decimal::fromVariant(row.value(i)); }

// Finds a column's position by name. Names are put in small letters both when stored and when
// looked up, so the case in which the database returns them does not matter. Of two columns with
// the same name the later one wins.
struct Fields {
    QHash<QString, int> at;
    explicit Fields(const QStringList &names)
    {
        for (int i = 0; i < names.size(); ++i)
            at.insert(names.at(i).toLower(), i);
    }
    int operator()(const char *name) const { return at.value(QString::fromLatin1(name).toLower(), -1); }
};

QString contractName(const QString &instrument, const QString &symbol, const QDate &expiry)
{
    // The C locale keeps the month names English on every machine; the whole name is then put in
    // capitals, so "Mar" becomes "MAR".
    return (instrument + symbol + QLocale::c().toString(expiry, QStringLiteral("ddMMMyyyy"))).toUpper();
}

// The party's address lines that are not empty, joined.
QString joined(const QStringList &parts)
{
    // The parts " A ", "" and "B" give "A, B"; a part of spaces alone leaves no stray comma.
    QStringList out;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty())
            out << p.trimmed();
    return out.join(QStringLiteral(", "));
}

// Words with their first letter in capitals and the rest in small letters.
QString initialCapitals(const QString &text)
{
    QString out = text.toLower();
    bool start = true;
    for (QChar &c : out) {
        if (c.isLetter()) {
            if (start)
                c = c.toUpper();
            start = false;
        } else {
            // A digit holds the next letter small, any other sign starts a new word: "STAMP DUTY"
            // becomes "Stamp Duty" and "TAX 1ST" becomes "Tax 1st".
            start = !c.isDigit();
        }
    }
    return out;
}

} // namespace billreports_detail

using namespace billreports_detail;

BillQuery DailyBillQuery(const DailyBillCriteria &c)
{
    BillQuery q;
    // Both dates are included. The text ends in AND, so the switch below has to add a condition
    // for the SQL to be complete.
    QString where = QStringLiteral("WHERE t.EXCHANGE = ? AND t.TRADE_DATE >= ? AND t.TRADE_DATE <= ? AND ");
    q.binds << c.exchange << c.from << c.to;
    // For all bills, the outer brackets hold the four alternatives together; without them the OR
    // would let rows past the exchange, date and client conditions.
    switch (c.kind) {
    case DailyBillKind::FutureMtm:
        where += rowsOfBill(charges::kDlyMtm);
        break;
    case DailyBillKind::OptionPremium:
        where += rowsOfBill(charges::kOptDly);
        break;
    case DailyBillKind::AllBill:
        where += QLatin1Char('(') + rowsOfBill(charges::kDlyMtm) + QStringLiteral(" OR ") + rowsOfBill(charges::kDlyExp)
                 + QStringLiteral(" OR ") + rowsOfBill(charges::kOptDly) + QStringLiteral(" OR ") + rowsOfBill(charges::kOptExp)
                 + QLatin1Char(')');
        break;
    }
    narrow(where, q.binds, c.branch, c.group, c.clientFrom, c.clientTo);
    q.sql = billColumns() + where + kBillOrder;
    return q;
}

// Selects the trades made on their contract's expiry day, for either the option or the futures
// expiry bills.
BillQuery ExpiryBillQuery(const ExpiryBillCriteria &c)
{
    BillQuery q;
    // BillReport looks for the words "t.TRADE_DATE = t.EXPIRYDATE AND" in the finished SQL to
    // treat the report as an expiry report. Rewording this condition would change how its amounts
    // are worked out.
    QString where = QStringLiteral("WHERE t.TRADE_DATE = ? AND t.EXCHANGE = ? AND t.TRADE_DATE = t.EXPIRYDATE AND ");
    // The expiry comes before the exchange here, the reverse of the daily query, to follow the
    // placeholders.
    q.binds << c.expiry << c.exchange;
    where += rowsOfBill(c.options ? charges::kOptExp : charges::kDlyExp);
    narrow(where, q.binds, c.branch, c.group, c.clientFrom, c.clientTo);
    q.sql = billColumns() + where + kBillOrder;
    return q;
}

// The column names must match the fields that BillReport fills. Rates show four decimals, money
// two.
report::ReportLayout BillLayout(const QString &title)
{
    report::ReportLayout l;
    l.name = QStringLiteral("comtmbills");
    l.title = title;
    l.linesPerPage = 60;
    l.columns = {{QStringLiteral("DESCR"), QStringLiteral("Particulars"), 40, Align::Left, QString(), false},
                 {QStringLiteral("QTY"), QStringLiteral("Quantity"), 10, Align::Right, QString(), false},
                 {QStringLiteral("RATE"), QStringLiteral("Rate"), 10, Align::Right, QStringLiteral("0.0000"), false},
                 {QStringLiteral("BROK"), QStringLiteral("Brokerage"), 10, Align::Right, QStringLiteral("0.00"), false},
                 {QStringLiteral("PVALUE"), QStringLiteral("Purchase/Debit"), 15, Align::Right, QStringLiteral("0.00"), false},
                 {QStringLiteral("SVALUE"), QStringLiteral("Sale/Credit"), 15, Align::Right, QStringLiteral("0.00"), false}};
    // Groups the rows by the BILL field, whose text is itself the heading of the group.
    l.groups = {{QStringLiteral("BILL"), QStringLiteral("{value}"), QString(), QString()}};
    l.grandTotal = false;
    return l;
}

// Goes through the trade rows once and starts a new bill whenever the heading text changes. Each
// bill gets a line per trade, then its charges that are not zero, then its net amount.
std::shared_ptr<report::Report> BillReport(db::Database &db, const BillQuery &query, const QString &title)
{
    report::ReportLayout layout = BillLayout(title);
    report::ReportTable out;
    out.fields = {QStringLiteral("BILL"), QStringLiteral("DESCR"), QStringLiteral("QTY"), QStringLiteral("RATE"), QStringLiteral("BROK"),
                  QStringLiteral("PVALUE"), QStringLiteral("SVALUE")};
    db::Query q = db.query(query.sql, query.binds);
    // This table must stay unchanged until the last bill is closed, because the pointer to the
    // latest row points into it.
    const report::ReportTable in = report::readAll(q);
    const Fields f(in.fields);
    auto text = [&](const QVariantList &row, const char *name) { return row.value(f(name)).toString(); };
    auto date = [&](const QVariantList &row, const char *name) { return db::Query::toDate(row.value(f(name))); };
    auto amount = [&](const QVariantList &row, const char *name) { return money(row, f(name)); };
    // Decides whether the reference price is applied to the trade values below.
    const bool expiryReport = query.sql.contains(QLatin1String("t.TRADE_DATE = t.EXPIRYDATE AND"));
    auto line = [&](const QString &bill, const QString &descr, const QVariant &qty, const QVariant &rate, const QVariant &brok,
                    const Decimal &debit, const Decimal &credit) {
        // A zero side is passed as an empty value, so a row shows a figure only on the side it
        // belongs to.
        out.rows.append({bill, descr, qty, rate, brok, debit.isZero() ? QVariant() : QVariant::fromValue(debit),
                         credit.isZero() ? QVariant() : QVariant::fromValue(credit)});
    };
    // A charge: debited to the client when positive, credited when paid back.
    auto charge = [&](const QString &bill, const QString &label, const Decimal &v) {
        if (!v.isZero())
            line(bill, label, {}, {}, {}, v > Decimal() ? v : Decimal(), v < Decimal() ? v.abs() : Decimal());
    };
    QString currentBill;
    const QVariantList *last = nullptr;
    // Adds the charges and the net line of the bill just finished. They are read from its latest
    // row, which serves as well as any other because the bill's columns are the same on each.
    // Before the first row there is nothing to close.
    auto closeBill = [&] {
        if (!last)
            return;
        const QVariantList &r = *last;
        // Falls back to a fixed caption, since the query, unlike for the four tax captions, puts
        // no default in place of a missing stamp duty text.
        const QString stampName = text(r, "stampdutynarr").isEmpty() ? QStringLiteral("Stamp Duty") : text(r, "stampdutynarr");
        charge(currentBill, QStringLiteral("Service Tax"), amount(r, "stax"));
        charge(currentBill, QStringLiteral("Transaction Charges"), amount(r, "nsetax"));
        charge(currentBill, QStringLiteral("Service Tax on Transaction Charges"), amount(r, "stax_turn"));
        charge(currentBill, stampName, amount(r, "stamp"));
        charge(currentBill, QStringLiteral("Service Tax on Other Charges"), amount(r, "stax_stamp"));
        // Builds the names of three columns for each number: for "1" these are tax1narr, tax1 and
        // stax_tax1. TAX4 stands outside the loop because it has no service tax column.
        for (const char *n : {"1", "2", "3"}) {
            const QString narr = text(r, QStringLiteral("tax%1narr").arg(QLatin1String(n)).toLatin1().constData());
            charge(currentBill, narr, amount(r, QStringLiteral("tax%1").arg(QLatin1String(n)).toLatin1().constData()));
            charge(currentBill, QStringLiteral("Service Tax on ") + narr,
                   amount(r, QStringLiteral("stax_tax%1").arg(QLatin1String(n)).toLatin1().constData()));
        }
        charge(currentBill, text(r, "tax4narr"), amount(r, "tax4"));
        charge(currentBill, QStringLiteral("SBC"), amount(r, "sbc_stax"));
        charge(currentBill, QStringLiteral("KKC"), amount(r, "kkc_stax"));
        for (const char *g : {"cgst", "sgst", "igst", "utt"})
            charge(currentBill, QString::fromLatin1(g).toUpper(), amount(r, g));
        // Written with line and not charge, so that a net of zero still gets its row, as "Net
        // Amount Credited" with both sides empty.
        const Decimal net = amount(r, "netamt");
        line(currentBill, net < Decimal() ? QStringLiteral("Net Amount Debited") : QStringLiteral("Net Amount Credited"), {}, {}, {},
             net < Decimal() ? net.abs() : Decimal(), net < Decimal() ? Decimal() : net);
    };
    for (const QVariantList &r : in.rows) {
        // The company is the same on every row, because a query covers one exchange; the first row
        // that names it fills the page heading.
        if (layout.text(QStringLiteral("Company")).isEmpty()) {
            layout.setText(QStringLiteral("Company"), text(r, "company"));
            layout.setText(QStringLiteral("Address"),
                           joined({text(r, "add1"), text(r, "add2"), text(r, "add3"), text(r, "add4")}));
        }
        // gr: the bill date and the client; one bill of it per bill number.
        const QString bill = QStringLiteral("Bill No. %1   Bill Date %2   %3 %4   %5")
                                 .arg(text(r, "billno"), date(r, "billdate").toString(QStringLiteral("dd-MM-yyyy")),
                                      text(r, "par_code"), text(r, "par_name"),
                                      joined({text(r, "par_add1"), text(r, "par_add2"), text(r, "par_add3"), text(r, "par_add4")}));
        // The heading holds number, date and client, and so also serves as the bill's identity.
        if (bill != currentBill) {
            // Must come before the heading and the latest row are replaced, as the closing lines
            // belong to the previous bill.
            closeBill();
            currentBill = bill;
        }
        last = &r;
        const QString instrument = text(r, "instrument_type");
        QString descr = contractName(instrument, text(r, "symbol"), date(r, "expirydate"));
        // Strike price and option type are added only for instruments that begin with "OPT".
        if (instrument.startsWith(QLatin1String("OPT")))
            descr += QLatin1Char(' ') + amount(r, "strikeprice").toString() + QLatin1Char(' ') + text(r, "optiontype");
        // Only these five statuses are shown behind the contract; a row with another status
        // carries no mark.
        const QString status = text(r, "tradestatus");
        if (status == QLatin1String("BF") || status == QLatin1String("CF") || status == QLatin1String("CL")
            || status == QLatin1String("EX") || status == QLatin1String("AS"))
            descr += QStringLiteral(" (") + status + QLatin1Char(')');
        const Decimal qty = amount(r, "trn_qty"), price = amount(r, "tradeprice");
        const Decimal brok = amount(r, "trn_brok");
        // The value of the row, with the brokerage a paying or charged client's price carries.
        Decimal v = price * qty * amount(r, "multiplier");
        // The value has the sign of the quantity. Outside the expiry report it is multiplied by
        // the reference price, or by 1 where that is null, and rounded to two decimals: 80 x 10 x
        // 1000 with a reference price of 0.5 gives 400000.
        if (!expiryReport) {
            const QVariant ref = r.value(f("ref_price"));
            v = charges::roundAway(v * (ref.isNull() ? Decimal(1) : Decimal::fromVariant(ref)), 2);
        }
        // A charged client's brokerage is added to what it pays; a paid client's is given back.
        const QString method = text(r, "brokeragemethod").trimmed();
        // With a brokerage of 5, a charged client's purchase of 1000 becomes 1005 and its sale of
        // -1000 becomes -995. For a paid client they become 995 and -1005. With any other method
        // the value stays as it is.
        if (method == QLatin1String("Charge"))
            v += brok;
        else if (method == QLatin1String("Pay"))
            v -= brok.abs();
        // The quantity chooses the side, not the value: bought rows are debits, sold rows credits,
        // and a quantity of zero fills neither.
        line(bill, descr, QVariant::fromValue(qty), QVariant::fromValue(price), QVariant::fromValue(brok.abs()),
             qty > Decimal() ? v.abs() : Decimal(), qty < Decimal() ? v.abs() : Decimal());
    }
    // The loop closes a bill only when the next one begins, so the last one is closed here.
    closeBill();
    return std::make_shared<report::Report>(layout, out);
}

namespace billreports_detail {
// The clients of a bill report's rows with an address, each once.
QList<BillRecipient> recipientsOf(db::Database &db, const BillQuery &q)
{
    QList<BillRecipient> out;
    QSet<QString> seen;
    db::Query rows = db.query(q.sql, q.binds);
    while (rows.next()) {
        const QString client = rows.value(QStringLiteral("par_code")).toString();
        const QString email = rows.value(QStringLiteral("emailno")).toString().trimmed();
        // An address of spaces counts as none, as it was trimmed above. The rows hold one line per
        // trade, so the set is what keeps a client from being listed once for each trade.
        if (email.isEmpty() || seen.contains(client))
            continue;
        seen.insert(client);
        out.append({client, email});
    }
    return out;
}
} // namespace billreports_detail

QList<BillRecipient> DailyBillRecipients(db::Database &db, const DailyBillCriteria &criteria)
{
    // The report's own rows of its first date: a client is mailed once, and
    // only when the report holds a bill of theirs.
    if (!criteria.from.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    DailyBillCriteria first = criteria;
    // Only the copy is narrowed to one day; branch, group, client range and kind of bill still
    // apply.
    first.to = first.from;
    return recipientsOf(db, DailyBillQuery(first));
}

QList<BillRecipient> ExpiryBillRecipients(db::Database &db, const ExpiryBillCriteria &criteria)
{
    // Refused before any query runs, since an invalid date could not select an expiry.
    if (!criteria.expiry.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Combo2"));
    return recipientsOf(db, ExpiryBillQuery(criteria));
}

// With three mailed and one failed, the text says that not every bill was mailed, then "Mailed:
// 3", "Not sent: 1" and the reason. The caller's success text appears only when nothing failed.
QString BillMailResult::message(const QString &success) const
{
    QString text = failed == 0 ? success : QStringLiteral("Not every bill was mailed.");
    text += QStringLiteral("\nMailed: %1").arg(sent);
    if (failed)
        text += QStringLiteral("\nNot sent: %1\n%2").arg(failed).arg(problems.join(QLatin1Char('\n')));
    return text;
}

// Handles each client inside its own try block, so that one failure does not keep the others from
// their bills. A client handled ends up in one of three counts: sent, failed or without rows.
BillMailResult MailBills(db::Database &db, const QList<BillRecipient> &recipients, const BillMailing &m)
{
    BillMailResult result;
    for (const BillRecipient &to : recipients) {
        QString path;
        try {
            // Checked before any work is done for the client, because the code goes into the names
            // of the bill files.
            checkedPathPart(to.client, QStringLiteral("client code"));
            const std::shared_ptr<report::Report> report = m.reportFor(to.client);
            // A client with nothing to report is counted apart and is not a failure; no file is
            // made for it.
            if (!report || report->isEmpty()) {
                ++result.withoutRows;
                continue;
            }
            path = m.fileFor(to.client);
            // The file has to exist before the mail goes out, as it is the attachment.
            report->exportTo(path);
            MailMessage mail;
            mail.to = QStringList{to.email};
            mail.subject = m.subjectFor(to.client);
            mail.attachmentPath = path;
            mail.sent = db::Clock::now(db);
            // The actual sending is handed over as a function, to be run from within mailDocument.
            // An empty answer means success; any other text is the reason shown to the user.
            const QString why = mail::mailDocument(db,
                                                   {to.client, to.email, m.sender, path, QString(), QString(), m.docType, QString(),
                                                    m.exchange, m.exchange, m.date, QDate()},
                                                   [&] { SendMail(m.smtp, mail); });
            if (!why.isEmpty()) {
                ++result.failed;
                result.problems << to.client + QStringLiteral(": ") + why;
                continue;
            }
            ++result.sent;
            // Only a sent bill's file goes: a failed one stays for a second try.
            QFile::remove(path);
        } catch (const std::exception &e) {
            // Covers errors in building, exporting or sending alike. A file already exported is
            // not removed here either.
            ++result.failed;
            result.problems << to.client + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }
    return result;
}

QString DailyBillTextFile(const QString &folder, const QString &dateText, const QString &client)
{
    checkedPathPart(client, QStringLiteral("client code"));
    return documentPath(folder, {}, QStringLiteral("DailyBill(") + dateText + QStringLiteral(")_") + client + QStringLiteral(".txt"));
}

QString DailyBillPdfFile(const QString &folder, const QString &dateText, const QString &client)
{
    checkedPathPart(client, QStringLiteral("client code"));
    // The PDF name carries the date without its hyphens, so dd-MM-yyyy becomes ddMMyyyy. The same
    // digits are also passed to documentPath as a part of their own. Other separators would stay
    // in.
    QString digits = dateText;
    digits.remove(QLatin1Char('-'));
    return documentPath(folder, {digits}, QStringLiteral("DailyBill_") + digits + QLatin1Char('_') + client + QStringLiteral(".pdf"));
}

// The newest expiry comes first, and each date appears once however many contracts share it.
QList<QDate> ExpiryDates(db::Database &db)
{
    QList<QDate> out;
    db::Query q = db.query(QStringLiteral("SELECT DISTINCT EXPIRYDATE FROM {CUCONTRACTS} WHERE EXPIRYDATE IS NOT NULL "
                                          "ORDER BY EXPIRYDATE DESC"));
    while (q.next())
        out << q.date(0);
    return out;
}

// Gives the earliest expiry in today's month and year, even if it has already passed. The list may
// be in any order. The result is an invalid date when the month has none, so callers must test it.
QDate FirstExpiryOfMonth(const QList<QDate> &expiries, const QDate &today)
{
    QDate first;
    for (const QDate &d : expiries)
        if (d.year() == today.year() && d.month() == today.month() && (!first.isValid() || d < first))
            first = d;
    return first;
}

BillQuery InvoiceQuery(const InvoiceCriteria &c)
{
    BillQuery q;
    // Adds up the bills that share client, invoice number and dates, so a futures and an option
    // bill under one GST number make one row. A client needs its settings row to appear, while
    // missing exchange parameters only lead to the default captions.
    q.sql = QStringLiteral(
        "SELECT b.CLIENTID AS PARTY_CD, f.SHORTCODE AS UCC_Code, m.PAR_NAME, m.PAR_ADD1, m.PAR_ADD2, m.PAR_ADD3, m.STATE, m.CITY, "
        "m.PINCODE, m.ITAXNO, b.GSTREG_NO AS CLIENT_GSTREGNO, b.BDATE AS TRADEDATE, b.BILLDATE AS INVOICEDATE, "
        "b.GSTBILLNO AS INVOICENO, SUM(COALESCE(b.BROK, 0)) AS BROK, SUM(COALESCE(b.NSETAX, 0)) AS NSETAX, "
        "COALESCE(p.STAMPDUTYNARR, 'Stamp Duty') AS StampNarr, SUM(COALESCE(b.STAMP, 0)) AS STAMPDUTY, "
        "COALESCE(p.TAX1NARR, 'Tax1Narr') AS Tax1Narr, SUM(COALESCE(b.TAX1, 0)) AS TAX1, "
        "COALESCE(p.TAX2NARR, 'Tax2Narr') AS Tax2Narr, SUM(COALESCE(b.TAX2, 0)) AS TAX2, "
        "COALESCE(p.TAX3NARR, 'Tax3Narr') AS Tax3Narr, SUM(COALESCE(b.TAX3, 0)) AS TAX3, "
        "COALESCE(p.TAX4NARR, 'Tax4Narr') AS Tax4Narr, SUM(COALESCE(b.TAX4, 0)) AS TAX4, SUM(COALESCE(b.CGST, 0)) AS CGST, "
        "SUM(COALESCE(b.SGST, 0)) AS SGST, SUM(COALESCE(b.IGST, 0)) AS IGST, SUM(COALESCE(b.UTT, 0)) AS UTT, "
        "SUM(COALESCE(b.CGST, 0) + COALESCE(b.SGST, 0) + COALESCE(b.IGST, 0) + COALESCE(b.UTT, 0)) AS GST, "
        "SUM(COALESCE(b.TOTAL_CHRG, 0)) AS TOTALCHRG "
        "FROM {CUBILL} b JOIN {CUPARTYMST} m ON m.PAR_CODE = b.CLIENTID "
        "JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = b.CLIENTID AND f.EXCHANGE = b.EXCHANGE "
        "LEFT JOIN {CUPARA} p ON p.EXCHANGE = b.EXCHANGE WHERE b.BDATE = ? AND b.EXCHANGE = ?");
    q.binds << c.date << c.exchange;
    // This condition belongs to the WHERE part, so it has to be added before the GROUP BY text
    // below.
    if (!c.client.isEmpty()) {
        q.sql += QStringLiteral(" AND m.PAR_CODE = ?");
        q.binds << c.client;
    }
    // Every selected column that is not a sum must be listed here as well. The HAVING part drops
    // an invoice whose GST amounts add up to zero.
    q.sql += QStringLiteral(
        " GROUP BY b.CLIENTID, f.SHORTCODE, m.PAR_NAME, m.PAR_ADD1, m.PAR_ADD2, m.PAR_ADD3, m.STATE, m.CITY, m.PINCODE, m.ITAXNO, "
        "b.GSTREG_NO, b.BDATE, b.BILLDATE, b.GSTBILLNO, p.STAMPDUTYNARR, p.TAX1NARR, p.TAX2NARR, p.TAX3NARR, p.TAX4NARR "
        "HAVING SUM(COALESCE(b.CGST, 0) + COALESCE(b.SGST, 0) + COALESCE(b.IGST, 0) + COALESCE(b.UTT, 0)) <> 0 "
        "ORDER BY b.CLIENTID, b.GSTBILLNO, b.BDATE, b.BILLDATE");
    return q;
}

report::ReportLayout InvoiceLayout()
{
    // The installation's own layout in the program folder, else the program's.
    QString file = programFile(QStringLiteral("Bill_Invoice_Dav.rpt"));
    // The second path is a resource built into the program, used when the program folder holds no
    // layout of that name.
    if (!QFile::exists(file))
        file = QStringLiteral(":/billing/Bill_Invoice_Dav.rpt");
    if (!QFile::exists(file))
        throw Refusal(QStringLiteral("Bill Invoice Rpt File not found!'"), QString(), QStringLiteral("Alert"));
    report::ReportLayout l = report::loadLayout(file);
    // Set after loading, so that A4 portrait applies whatever paper the layout file asks for.
    l.setPaper(report::PaperA4, report::Orientation::Portrait);
    return l;
}

// Writes each invoice as a block of rows under the same INVOICE text: three rows about the client
// without an amount, the charges and taxes that are not zero, and the total.
std::shared_ptr<report::Report> InvoiceReport(db::Database &db, const InvoiceCriteria &criteria)
{
    report::ReportLayout layout = InvoiceLayout();
    const BillQuery query = InvoiceQuery(criteria);
    db::Query q = db.query(query.sql, query.binds);
    const report::ReportTable in = report::readAll(q);
    const Fields f(in.fields);
    auto text = [&](const QVariantList &row, const char *name) { return row.value(f(name)).toString().trimmed(); };
    auto date = [&](const QVariantList &row, const char *name) {
        return db::Query::toDate(row.value(f(name))).toString(QStringLiteral("dd-MM-yyyy"));
    };
    {
        // Read apart from the invoice rows, so the company heading is filled even when no invoice
        // is found.
        db::Query p = db.query(QStringLiteral("SELECT COMPANY, ADD1, ADD2, ADD3, ADD4 FROM {CUPARA} WHERE EXCHANGE = ?"),
                               {criteria.exchange});
        if (p.next()) {
            layout.setText(QStringLiteral("Company"), p.text(0));
            layout.setText(QStringLiteral("Address"), joined({p.text(1), p.text(2), p.text(3), p.text(4)}));
        }
    }
    report::ReportTable out;
    out.fields = {QStringLiteral("INVOICE"), QStringLiteral("PARTICULARS"), QStringLiteral("AMOUNT")};
    for (const QVariantList &r : in.rows) {
        // the bill's GST invoice number; a bill without one (the numbers are
        // copied from the contract notes' table only where the company says
        // so) shows no empty "Tax Invoice No."
        const QString number = text(r, "INVOICENO");
        const QString invoice = (number.isEmpty() ? QString() : QStringLiteral("Tax Invoice No. %1   ").arg(number))
                                + QStringLiteral("Invoice Date %1   Trade Date %2   Segment CUR").arg(date(r, "INVOICEDATE"), date(r, "TRADEDATE"));
        // Rows added without an amount get an empty value, so no figure is set against the client
        // details.
        auto add = [&](const QString &particulars, const QVariant &amount = QVariant()) {
            out.rows.append({invoice, particulars, amount});
        };
        add(QStringLiteral("Client: %1 %2   UCC: %3").arg(text(r, "PARTY_CD"), text(r, "PAR_NAME"), text(r, "UCC_Code")));
        add(QStringLiteral("Address: ") + joined({text(r, "PAR_ADD1"), text(r, "PAR_ADD2"), text(r, "PAR_ADD3"), text(r, "CITY"),
                                                  text(r, "STATE"), text(r, "PINCODE")}));
        add(QStringLiteral("PAN: %1   GSTIN: %2").arg(text(r, "ITAXNO"), text(r, "CLIENT_GSTREGNO")));
        auto amount = [&](const char *name) { return Decimal::fromVariant(r.value(f(name))); };
        // The order here is the order of print, with each total after the amounts it covers. The
        // list is built anew for each invoice because the stamp and tax captions come from its
        // row.
        const struct {
            QString label;
            const char *field;
        } services[] = {{QStringLiteral("Brokerage"), "BROK"},
                        {QStringLiteral("Exchange Transation Charges"), "NSETAX"},
                        {initialCapitals(text(r, "StampNarr")), "STAMPDUTY"},
                        {initialCapitals(text(r, "Tax1Narr")), "TAX1"},
                        {initialCapitals(text(r, "Tax2Narr")), "TAX2"},
                        {initialCapitals(text(r, "Tax3Narr")), "TAX3"},
                        {initialCapitals(text(r, "Tax4Narr")), "TAX4"},
                        {QStringLiteral("Total Charges"), "TOTALCHRG"},
                        {QStringLiteral("CGST"), "CGST"},
                        {QStringLiteral("SGST"), "SGST"},
                        {QStringLiteral("IGST"), "IGST"},
                        {QStringLiteral("UTT"), "UTT"},
                        {QStringLiteral("Total GST"), "GST"}};
        for (const auto &s : services)
            if (!amount(s.field).isZero())
                add(s.label, QVariant::fromValue(amount(s.field)));
        // Always printed. Charges of 500 with CGST 45 and SGST 45 give a Total GST of 90 and an
        // invoice total of 590; the single taxes are not added again.
        add(QStringLiteral("Invoice Total"), QVariant::fromValue(amount("TOTALCHRG") + amount("GST")));
    }
    return std::make_shared<report::Report>(layout, out);
}

// Lists the clients with at least one bill of the day that carries GST, leaving out those without
// a branch and those of excluded branches. ExportInvoices makes one file for each.
QStringList InvoiceClients(db::Database &db, const InvoiceCriteria &c)
{
    // Branches that take no invoice (the company's list, by the branch code's beginning).
    QStringList excluded;
    // The setting is a list separated by commas; spaces around an entry do not count.
    for (const QString &b : Settings::value(QStringLiteral("InvoiceExcludedBranches"), QString(), QStringLiteral("TM,H.O.,PURC"))
                                .split(QLatin1Char(','), Qt::SkipEmptyParts))
        excluded << b.trimmed();
    QString sql = QStringLiteral(
        "SELECT DISTINCT m.PAR_CODE, m.BRANCHIND FROM {CUPARTYMST} m WHERE m.GROUPCODE LIKE 'Sundry%' AND m.BRANCHIND IS NOT NULL "
        "AND EXISTS (SELECT 1 FROM {CUPARTYMST_FIXES} f WHERE f.PARTY_CD = m.PAR_CODE AND f.EXCHANGE = ?) "
        "AND EXISTS (SELECT 1 FROM {CUBILL} b WHERE b.CLIENTID = m.PAR_CODE AND b.BDATE = ? AND b.EXCHANGE = ? "
        "AND COALESCE(b.CGST, 0) + COALESCE(b.SGST, 0) + COALESCE(b.IGST, 0) + COALESCE(b.UTT, 0) <> 0)");
    // The exchange is bound twice, once for the client's settings and once for the bill, with the
    // date between them.
    QVariantList binds{c.exchange, c.date, c.exchange};
    if (!c.client.isEmpty()) {
        sql += QStringLiteral(" AND m.PAR_CODE = ?");
        binds << c.client;
    }
    QStringList out;
    db::Query q = db.query(sql + QStringLiteral(" ORDER BY m.PAR_CODE"), binds);
    while (q.next()) {
        const QString branch = q.text(1).trimmed();
        // Compares beginnings and minds the case: an entry "TM" leaves out "TM" and "TM01", but
        // not "tm01".
        if (branch.isEmpty() || std::any_of(excluded.begin(), excluded.end(), [&](const QString &x) { return branch.startsWith(x); }))
            continue;
        out << q.text(0);
    }
    return out;
}

QString InvoicePdfFile(const QString &folder, const QString &client)
{
    // The file name is made of the client code and no date, so invoices of different days exported
    // to one folder share a path.
    checkedPathPart(client, QStringLiteral("client code"));
    return documentPath(folder, {}, QStringLiteral("Bill_Invoice_Dav_") + client + QStringLiteral(".pdf"));
}

// Writes one PDF per client and reports which were written and which codes could not be used. An
// error in building or exporting a report ends the run by exception; the files written before it
// remain.
InvoiceExport ExportInvoices(db::Database &db, const InvoiceCriteria &criteria, const QString &folder,
                             const std::function<void(const QString &)> &beforeEach)
{
    InvoiceLayout();  // the layout file first: nothing is written without it
    InvoiceExport out;
    InvoiceCriteria one = criteria;
    for (const QString &client : InvoiceClients(db, criteria)) {
        // Asks for the problem as text, so that an unusable code is noted and the export goes on
        // to the next client.
        if (const QString problem = pathPartProblem(client); !problem.isEmpty()) {
            out.problems << client + QStringLiteral(": ") + problem;
            continue;
        }
        // The callback is optional and runs just before a client's report is built, not for
        // clients passed over.
        if (beforeEach)
            beforeEach(client);
        // Only the client changes from one invoice to the next; date and exchange stay as the
        // caller gave them.
        one.client = client;
        InvoiceReport(db, one)->exportPdf(InvoicePdfFile(folder, client));
        // Noted only once the export has returned, so the list names no client whose file failed.
        out.written << client;
    }
    return out;
}

} // namespace kovra::billing
