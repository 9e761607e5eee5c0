/*
 * Builds the trade confirmation of one exchange over a date range as report rows plus a layout,
 * and mails clients a text copy of their own trades. The report and the client list take their
 * conditions from one shared WHERE builder, so both are narrowed by the same choices. The mail run
 * walks the list its caller passes in, narrows the arguments to one code at a time, writes that
 * report to a file and hands it to the mail code with a log row. A refusal or document error while
 * building becomes that client's problem text, and the loop goes on.
 */
#include "positions/CommodityConfirmation.h"

#include "charges/TaxMasters.h"
#include "common/ExchangeParams.h"
#include "common/Lookups.h"
#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "mail/MailRun.h"
#include "positions/PositionCommon.h"
#include "report/Report.h"

#include <QDir>
#include <QHash>

namespace kovra::positions {

// The quantity carries the side of the trade, so V is negative for a sale and one brokerage method
// moves the two sides in opposite directions. With price 200, multiplier 10 and brokerage 50, a
// purchase of 5 has V = 10000 and gives 9950 for "Pay" or 10050 for "Charge"; a sale of 5 has V =
// -10000 and gives 10050 for "Pay" or 9950 for "Charge".
CoConfValues coConfValues(const Decimal &qty, const Decimal &price, const Decimal &multiplier, const Decimal &brokerage,
                          const QString &brokerageMethod, const QString &staxMethod, const Decimal &staxPercent)
{
    const Decimal v = price * qty * multiplier;
    Decimal adjusted = v;
    // Method names are compared exactly, case included; an empty or differently spelled method
    // leaves V as it is.
    if (brokerageMethod == QLatin1String("Pay"))
        adjusted = v - brokerage;
    else if (brokerageMethod == QLatin1String("Charge"))
        adjusted = v + brokerage;
    CoConfValues out;
    // The side follows the quantity, not the adjusted value, so a brokerage larger than V cannot
    // turn a purchase into a sale. A zero quantity fills neither value.
    if (qty.sign() > 0)
        out.pValue = adjusted.abs();
    else if (qty.sign() < 0)
        out.sValue = adjusted.abs();
    // The tax depends on the brokerage alone: 50 at 10 percent gives 5 for "Charge" and -5 for
    // "Pay".
    if (staxMethod == QLatin1String("Charge"))
        out.stax = brokerage * staxPercent / Decimal(100);
    else if (staxMethod == QLatin1String("Pay"))
        out.stax = -(brokerage * staxPercent / Decimal(100));
    return out;
}

// The first failing check throws, with the input it concerns as the second argument. coConfRows
// and coConfMailClients call this before they query; coConfLayout does not.
void checkCoConfArgs(db::Database &db, const CoConfArgs &a)
{
    if (!a.from.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    if (!a.to.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP2"));
    if (a.from > a.to)
        throw Refusal(QStringLiteral("Invalid Date Range! %1 is after %2.").arg(DateText::format(a.from), DateText::format(a.to)),
                      QStringLiteral("DTP1"));
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {a.exchange}))
        throw Refusal(QStringLiteral("The exchange \"%1\" has no parameters.").arg(a.exchange), QStringLiteral("Combo1"));
    if (!a.clientFrom.isEmpty() && !ClientExists(db, a.clientFrom))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text1"));
    // The upper code is looked up under the same condition as the lower one, because narrowed()
    // ignores clientTo when clientFrom is empty.
    if (!a.clientFrom.isEmpty() && !ClientExists(db, a.clientTo))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text2"));
}

namespace {

// The conditions the report and the mail run share.
Sql narrowed(db::Database &db, const CoConfArgs &a)
{
    const QString d = db.dialect().dateParam();
    // The text opens with WHERE, so the query it is added to must end at its joins and must name
    // the trades t and the client master p. Callers may append further AND terms or an ORDER BY.
    // Both date placeholders come from the one %1, and the binds follow the order of the
    // placeholders.
    Sql s(QStringLiteral(" WHERE t.TRADE_DATE >= %1 AND t.TRADE_DATE <= %1 AND t.EXCHANGE = ?").arg(d), {a.from, a.to, a.exchange});
    if (!a.branch.isEmpty())
        s.add(QStringLiteral(" AND p.BRANCHIND = ?"), {a.branch});
    if (!a.clientFrom.isEmpty())
        s.add(QStringLiteral(" AND p.PAR_CODE >= ? AND p.PAR_CODE <= ?"), {a.clientFrom, a.clientTo});
    // A trade without a status is NULL, and NULL NOT IN (...) is not true in SQL, so without the
    // '-' substitute such ordinary trades would vanish. The CL condition below needs it for the
    // same reason.
    if (a.ignoreBfCf)
        s.add(QStringLiteral(" AND COALESCE(t.TRADESTATUS, '-') NOT IN ('BF', 'CF')"));
    if (!a.includeCl)
        s.add(QStringLiteral(" AND COALESCE(t.TRADESTATUS, '-') <> 'CL'"));
    if (!a.contract.isEmpty())
        s.add(QStringLiteral(" AND t.SECURITYNAME = ?"), {a.contract});
    if (!a.group.isEmpty())
        s.add(QStringLiteral(" AND p.GROUPCLIENT = ?"), {a.group});
    // The clearing member's own trades are left out unless they are asked for; an exchange for
    // which no member code is found gets no such condition.
    const QString member = GetClearingMemberId(db, a.exchange);
    if (!a.showExchange && !member.isEmpty())
        s.add(QStringLiteral(" AND p.PAR_CODE <> ?"), {member});
    return s;
}

// The order here is the order of the values in each row that coConfRows appends. A field added,
// removed or moved must change in both places, or later values land under the wrong names.
const QStringList kFields{QStringLiteral("clnt"),       QStringLiteral("PAR_NAME"),   QStringLiteral("ins_typ"),
                          QStringLiteral("SYMBOL"),     QStringLiteral("EXPIRYDATE"), QStringLiteral("TRADE_DATE"),
                          QStringLiteral("tr_st"),      QStringLiteral("MULTIPLIER"), QStringLiteral("TRN_QTY"),
                          QStringLiteral("TRADEPRICE"), QStringLiteral("NETPRICE"),   QStringLiteral("brok"),
                          QStringLiteral("PValue"),     QStringLiteral("SVALUE"),     QStringLiteral("OPTIONTYPE"),
                          QStringLiteral("contract"),   QStringLiteral("GROUPCLIENT"), QStringLiteral("COMPANY"),
                          QStringLiteral("ADD1"),       QStringLiteral("ADD2"),       QStringLiteral("ADD3"),
                          QStringLiteral("ADD4"),       QStringLiteral("PHNOS"),      QStringLiteral("BRANCHIND"),
                          QStringLiteral("trade_time"), QStringLiteral("EXCHANGE"),   QStringLiteral("Stax"),
                          QStringLiteral("CLIENT")};

} // namespace

report::ReportTable coConfRows(db::Database &db, const CoConfArgs &a)
{
    checkCoConfArgs(db, a);
    // The joins are inner: a trade whose client has no fixes row for the exchange gives no
    // confirmation row. The loop below reads columns by position, so the select order is fixed
    // too.
    Sql s(QStringLiteral(
        "SELECT t.CLIENTCODE, p.PAR_NAME, t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.TRADE_DATE, t.TRADESTATUS, t.MULTIPLIER, "
        "t.TRN_QTY, t.TRADEPRICE, t.NETPRICE, t.TRN_BROK, t.OPTIONTYPE, t.SECURITYNAME, p.GROUPCLIENT, x.COMPANY, x.ADD1, x.ADD2, "
        "x.ADD3, x.ADD4, x.PHNOS, p.BRANCHIND, t.TRADE_TIME, t.EXCHANGE, f.BROKERAGEMETHOD, f.STAXMETHOD "
        "FROM {COTRNMAST} t JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = t.CLIENTCODE AND f.EXCHANGE = t.EXCHANGE "
        "JOIN {CUPARTYMST} p ON p.PAR_CODE = f.PARTY_CD JOIN {CUPARA} x ON x.EXCHANGE = f.EXCHANGE"));
    s.add(narrowed(db, a));
    // Sorting by client first keeps each client's rows together for the layout's group; the serial
    // settles trades with equal times.
    s.add(QStringLiteral(" ORDER BY t.CLIENTCODE, t.SECURITYNAME, t.TRADE_DATE, t.TRADE_TIME, t.TRN_SLNO"));
    // Tax rates are kept by date for the length of this call. Rows are sorted by client and
    // contract before date, so the same dates keep coming back, and a map saves the repeated
    // lookups where remembering only the last date would not.
    QHash<QDate, Decimal> rates;
    auto rateOn = [&](const QDate &d) {
        auto it = rates.constFind(d);
        if (it == rates.cend())
            it = rates.insert(d, charges::GetStaxPer(db, d, a.exchange));
        return *it;
    };
    report::ReportTable t;
    t.fields = kFields;
    auto q = db.query(s.text, s.binds);
    auto num = [](const Decimal &v) { return QVariant::fromValue(v); };
    while (q.next()) {
        const QDate day = q.date(5);
        const CoConfValues v = coConfValues(q.decimal(8), q.decimal(9), q.decimal(7), q.decimal(11), q.text(24), q.text(25), rateOn(day));
        const QString time = q.text(22);
        // The values follow kFields. A missing time is shown as midnight, and the last value joins
        // code and name into the CLIENT text that heads each section.
        t.rows << QVariantList{q.text(0),  q.text(1),        q.text(2),        q.text(3),        q.date(4),        day,
                               q.text(6),  num(q.decimal(7)), num(q.decimal(8)), num(q.decimal(9)), num(q.decimal(10)),
                               num(q.decimal(11)), num(v.pValue), num(v.sValue), q.text(12), q.text(13), q.text(14),
                               q.text(15), q.text(16),       q.text(17),       q.text(18),       q.text(19),       q.text(20),
                               q.text(21), time.isEmpty() ? QStringLiteral("00:00:00") : time, q.text(23), num(v.stax),
                               QString(q.text(0) + QStringLiteral("  ") + q.text(1))};
    }
    return t;
}

report::ReportLayout coConfLayout(db::Database &db, const CoConfArgs &a)
{
    using report::Align;
    using report::textColumn;
    report::ReportLayout l;
    l.name = QStringLiteral("COCONFIRMDATE");
    auto firm = db.query(QStringLiteral("SELECT COMPANY, ADD1, ADD2, ADD3, ADD4, PHNOS FROM {CUPARA} WHERE EXCHANGE = ?"), {a.exchange});
    // Without a parameter row the layout simply has no title, address or phone.
    if (firm.next()) {
        l.title = firm.text(0);
        QStringList address;
        // Blank address lines are skipped before joining, so "12 Dock Road", "", "Harbour", ""
        // becomes "12 Dock Road, Harbour" without stray commas.
        for (int i = 1; i <= 4; ++i)
            if (!firm.text(i).trimmed().isEmpty())
                address << firm.text(i).trimmed();
        l.setText(QStringLiteral("Address"), address.join(QStringLiteral(", ")));
        if (!firm.text(5).isEmpty())
            l.setText(QStringLiteral("Phone"), QStringLiteral("Phone : ") + firm.text(5));
    }
    l.setText(QStringLiteral("Heading"), QStringLiteral("Trade Confirmation (%1) From %2 To %3")
                                             .arg(a.exchange, DateText::format(a.from), DateText::format(a.to)));
    const QString money = QStringLiteral("0.00");
    // Column names must match entries of kFields, as must the group field below.
    l.columns = {textColumn("contract", "Contract", 24),
                 textColumn("TRADE_DATE", "Date", 10, QStringLiteral("dd-MM-yyyy")),
                 textColumn("trade_time", "Time", 8),
                 textColumn("tr_st", "St", 3),
                 textColumn("TRN_QTY", "Qty", 9, QStringLiteral("0"), Align::Right),
                 textColumn("TRADEPRICE", "Rate", 11, QStringLiteral("0.0000"), Align::Right),
                 textColumn("MULTIPLIER", "Mult", 7, QStringLiteral("0"), Align::Right),
                 textColumn("brok", "Brok", 9, money, Align::Right, true),
                 textColumn("PValue", "Pur. Value", 14, money, Align::Right, true),
                 textColumn("SVALUE", "Sale Value", 14, money, Align::Right, true),
                 textColumn("Stax", "S.Tax", 9, money, Align::Right, true)};
    report::ReportGroup g;
    g.field = QStringLiteral("CLIENT");
    g.header = QStringLiteral("Client : {value}");
    g.footer = QStringLiteral("Total");
    l.groups = {g};
    return l;
}

QList<CoConfClient> coConfMailClients(db::Database &db, const CoConfArgs &a)
{
    checkCoConfArgs(db, a);
    // DISTINCT makes one entry of a client with many trades. The fixes table is not joined here,
    // so a listed client can still turn out to have no confirmation rows; the mail run counts it
    // as empty.
    Sql s(QStringLiteral("SELECT DISTINCT p.PAR_CODE, p.EMAILNO FROM {COTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE"));
    s.add(narrowed(db, a));
    s.add(QStringLiteral(" AND UPPER(COALESCE(p.EMAILENABLED, 'N')) = 'Y' ORDER BY p.PAR_CODE, p.EMAILNO"));
    QList<CoConfClient> out;
    auto q = db.query(s.text, s.binds);
    while (q.next())
        out << CoConfClient{q.text(0), q.text(1)};
    return out;
}

QString CoConfMailResult::message() const
{
    // Empty confirmations do not change the heading; only failures and missing addresses do. With
    // 3 sent and 1 without an address, the text is the "with problems" heading, "3 mailed", "1
    // without an e-mail address" and then that client's problem line.
    QStringList lines{failed || noAddress ? QStringLiteral("Confirmation mail run finished with problems")
                                          : QStringLiteral("Confirmation Report Emailed to Clients Successfully"),
                      QStringLiteral("%1 mailed").arg(sent)};
    if (empty)
        lines << QStringLiteral("%1 without trades, not mailed").arg(empty);
    if (noAddress)
        lines << QStringLiteral("%1 without an e-mail address").arg(noAddress);
    if (failed)
        lines << QStringLiteral("%1 not sent").arg(failed);
    return (lines + problems).join(QLatin1Char('\n'));
}

CoConfMailResult mailCoConfirmations(db::Database &db, const CoConfArgs &a, const QString &folder, const QList<CoConfClient> &clients,
                                     const std::function<void(const MailMessage &)> &send, const QString &user)
{
    CoConfMailResult r;
    for (const CoConfClient &c : clients) {
        // The log row is filled before anything can fail, so each outcome that is logged carries
        // the same details. Texts are cut to fixed lengths, and the two dates hold the start and
        // end of the range.
        mail::DocumentLogRow log;
        log.code = c.code.left(10);
        log.email = c.email.left(100);
        log.sender = user.left(20);
        log.docType = QStringLiteral("TradeConfirmation");
        log.exchange = a.exchange.left(10);
        log.segment = a.exchange.left(15);
        log.fileDate = a.from;
        log.tradeDate = a.to;
        if (mail::mailAddresses(c.email).isEmpty()) {
            ++r.noAddress;
            r.problems << c.code + QStringLiteral(": no e-mail address");
            mail::logDocument(db, log, mail::StatusNoAddress);
            continue;
        }
        // Setting both ends of the range to one code limits the report to this client while the
        // other choices stay as given.
        CoConfArgs one = a;
        one.clientFrom = one.clientTo = c.code;
        QString file, why;
        try {
            report::Report report(coConfLayout(db, one), coConfRows(db, one));
            if (report.isEmpty()) {
                // An empty confirmation leaves the loop here, before a file is written or a log
                // row is passed on.
                ++r.empty;
                continue;
            }
            // The client's own document: never a file another client's mail reads.
            file = QDir(folder).filePath(QStringLiteral("COCONF_%1_%2.txt")
                                             .arg(checkedPathPart(c.code, QStringLiteral("client code")), fileDate(a.from)));
            report.layout().linesPerPage = 60;
            writeComplete(file, [&](const QString &path) { report.writeText(path); });
        } catch (const Refusal &e) {
            // The reason is kept rather than rethrown, so one client's failure does not stop the
            // others. Exceptions of other types are not caught here and end the run.
            why = e.text();
        } catch (const DocumentError &e) {
            why = e.text();
        }
        // The path is still empty if the failure came before the file name was built.
        log.file = file.left(300);
        MailMessage m;
        m.to = mail::mailAddresses(c.email);
        m.subject = QStringLiteral("Trade Confirmation - ") + c.code;
        m.body = QStringLiteral("Trade Confirmation from %1 to %2").arg(DateText::format(a.from), DateText::format(a.to));
        m.attachmentPath = file;
        // The reason goes in and the outcome comes back in the same variable: an empty text counts
        // as sent, and anything else is listed under the client's code.
        why = mail::mailClientDocument(db, log, why, m, send);
        if (!why.isEmpty()) {
            ++r.failed;
            r.problems << c.code + QStringLiteral(": ") + why;
            continue;
        }
        ++r.sent;
    }
    return r;
}

} // namespace kovra::positions
