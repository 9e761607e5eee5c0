/*
 * Works out what each client has in margins, ledger balances and deposited securities on two
 * dates, and turns it into one report or into one file per client, exported or mailed. The amounts
 * of both dates are added into one Collector, whose rows are then sorted by client and laid out in
 * a table. A file run lists its clients first, then builds the same report again for each of them,
 * with the request narrowed to that client. Both runs share the path, log and problem handling of
 * writeClientFiles, which hands each finished file to the caller's own step.
 */
#include "margin/ClientMarginReport.h"
#include "common/Lookups.h"

#include "margin/MarginDesk.h"
#include "margin/PostingCommon.h"

#include "common/Mail.h"
#include "core/DocumentFile.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "report/Report.h"
#include "report/ReportLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <map>
#include <tuple>

namespace kovra::margin {

namespace {

using Key = std::tuple<QDate, QString, QString>;

// Rows under construction. The name is part of the key, so a client whom the NSE database knows
// under another name gets a second row for the same date instead of having that balance added to
// the first.
struct Collector {
    std::map<Key, ClientMarginRow> rows;
    // Asking for a row is enough to create it, so a caller that wants no row for a zero amount has
    // to test before calling.
    ClientMarginRow &at(const QDate &d, const QString &code, const QString &name)
    {
        // Cut before the key is built, so that two names differing only after the 25th character
        // fall on one row.
        const QString shortName = name.left(25);
        auto [it, added] = rows.try_emplace(Key{d, code, shortName});
        if (added) {
            it->second.date = d;
            it->second.code = code;
            it->second.name = shortName;
        }
        return it->second;
    }
};

const QString Sundry = QStringLiteral("p.GROUPCODE LIKE 'Sundry%'");

// Adds one day's amounts to the collector, source by source. In each statement the client
// condition comes last, which is why withClient can append the code after the other binds; a
// condition with a placeholder added behind it would shift the values.
void collectDay(db::Database &db, const ClientMarginRequest &r, const QDate &day, Collector &out)
{
    const QString clientOnly = r.client.isEmpty() ? QString() : QStringLiteral(" AND p.PAR_CODE = ?");
    auto withClient = [&](QVariantList binds) {
        if (!r.client.isEmpty())
            binds << r.client;
        return binds;
    };
    // Margins: MCX and USE report the whole margin; the other exchanges
    // report its initial and MTM parts.
    {
        auto q = db.query(QStringLiteral("SELECT p.PAR_CODE, p.PAR_NAME, m.EXCHANGE, m.MARGIN, m.INITMARGIN, m.MTMVALUE "
                                         "FROM {CUMARGIN} m JOIN {CUPARTYMST} p ON p.PAR_CODE = m.CLIENTCD "
                                         "WHERE m.WDATE = ? AND m.FILETYPE IN ('MG13', 'SH13') AND m.EXCHANGE = ? AND ") +
                              Sundry + clientOnly,
                          withClient({day, r.exchange}));
        while (q.next()) {
            const bool whole = q.text(2) == QLatin1String("MCX") || q.text(2) == QLatin1String("USE");
            // MG13 and SH13 rows of a client add up. With MARGIN 150, INITMARGIN 100 and MTMVALUE
            // 20, MCX adds 150 and an exchange of the second kind adds 120. A row is made here
            // even when the amount is zero.
            out.at(day, q.text(0), q.text(1)).margin += whole ? q.decimal(3) : q.decimal(4) + q.decimal(5);
        }
    }
    // Ledger balances and cash-margin balances: summed here, a zero sum gives no row.
    auto balances = [&](const QString &sql, QVariantList binds, Decimal ClientMarginRow::*field) {
        // Credit counts positive and debit negative: credits of 500 and debits of 200 give 300.
        // The sums are completed before the zero test, since postings that cancel out would
        // otherwise leave a row with nothing on it.
        std::map<std::pair<QString, QString>, Decimal> sums;
        auto q = db.query(sql, withClient(std::move(binds)));
        while (q.next())
            sums[{q.text(0), q.text(1)}] += q.decimal(2) - q.decimal(3);
        for (const auto &[who, sum] : sums)
            if (!sum.isZero())
                out.at(day, who.first, who.second).*field += sum;
    };
    const QString exchangeOnly = r.allExchanges ? QString() : QStringLiteral(" AND t.EXCHANGE = ?");
    QVariantList ledgerBinds{day};
    if (!r.allExchanges)
        ledgerBinds << r.exchange;
    // The balance runs over the postings up to and including the day. A NULL BILLNO needs its own
    // test, because comparing NULL with a text is never true in SQL and those postings would drop
    // out of the balance.
    balances(QStringLiteral("SELECT p.PAR_CODE, p.PAR_NAME, t.CREDIT, t.DEBIT FROM {PARTYTRN} t "
                            "JOIN {CUPARTYMST} p ON p.PAR_CODE = t.PARTY_CD WHERE t.WDATE <= ? "
                            "AND (t.BILLNO IS NULL OR t.BILLNO <> 'CDSMarg')") +
                 exchangeOnly + QStringLiteral(" AND ") + Sundry + clientOnly,
             ledgerBinds, &ClientMarginRow::financial);
    // The postings stand under the cash margin account, and the join leads from that account and
    // exchange back to the client, whose code and name the row gets. The balance is gathered
    // whatever r.cashMargin says; that choice takes effect when the report is laid out.
    balances(QStringLiteral("SELECT p.PAR_CODE, p.PAR_NAME, t.CREDIT, t.DEBIT FROM {PARTYTRN} t "
                            "JOIN {CUPARTYMST_FIXES} f ON f.CASHMARGINACCOUNTCODE = t.PARTY_CD AND f.EXCHANGE = t.EXCHANGE "
                            "JOIN {CUPARTYMST} p ON p.PAR_CODE = f.PARTY_CD WHERE t.WDATE <= ?") +
                 exchangeOnly + QStringLiteral(" AND ") + Sundry + clientOnly,
             ledgerBinds, &ClientMarginRow::cash);
    // The client's balance in the firm's NSE database, under the name it has
    // there; the F&O margin postings do not count.
    if (r.nseDatabase && r.nse.configured())
        balances(QStringLiteral("SELECT p.PAR_CODE, p.PAR_NAME, t.CREDIT, t.DEBIT FROM {PARTYTRN@%1} t "
                                "JOIN {PARTYMST@%1} p ON p.PAR_CODE = t.PARTY_CD WHERE t.WDATE <= ? "
                                "AND (t.BILLNO IS NULL OR t.BILLNO <> 'F&OMarg') AND ")
                         .arg(r.nse.linkName) +
                     Sundry + clientOnly,
                 {day}, &ClientMarginRow::financial);
    // Deposited securities: quantity netted per client, price and percentage;
    // each holding at the one price in force on the day.
    {
        // The first day fills the placeholder inside the pricesInForce() text, which stands ahead
        // of the one for TRXDATE; the client code follows both.
        auto q = db.query(QStringLiteral("SELECT p.PAR_CODE, p.PAR_NAME, v.CLOSPRICE, s.VARIANCE, d.DQTYCREDIT, d.DQTYDEBIT "
                                         "FROM {SECURITYDEPOSIT} d JOIN (%1) v ON v.SCRIPCD = d.SCRIPCD "
                                         "JOIN {SHAREMST} s ON s.SH_CODE = d.SCRIPCD JOIN {CUPARTYMST} p ON p.PAR_CODE = d.CLIENTCD "
                                         "WHERE d.TRXDATE <= ? AND ")
                                  .arg(pricesInForce()) +
                              Sundry + clientOnly,
                          withClient({day, day}));
        struct Group {
            QString code, name;
            Decimal price, percent, quantity;
        };
        // Credits and debits of one client are netted where price and percentage agree, even
        // across different securities, which leaves the value unchanged. Another price or
        // percentage needs a group of its own, since each quantity is valued at its own.
        std::map<std::tuple<QString, QString, QString, QString>, Group> groups;
        while (q.next()) {
            const Decimal price = q.decimal(2);
            // A security without a VARIANCE counts at its full price, not at nothing.
            const Decimal percent = q.value(3).isNull() ? Decimal(100) : q.decimal(3);
            Group &g = groups[{q.text(0), q.text(1), price.toString(), percent.toString()}];
            g.code = q.text(0);
            g.name = q.text(1);
            g.price = price;
            g.percent = percent;
            g.quantity += q.decimal(4) - q.decimal(5);
        }
        // A net quantity of 10 at a price of 250 and 80 percent adds 2000. A quantity netted to
        // zero makes no row; a net debit lowers the value.
        for (const auto &[key, g] : groups)
            if (!g.quantity.isZero())
                out.at(day, g.code, g.name).securities += g.quantity * g.price * g.percent / Decimal(100);
    }
}

} // namespace

QDate clientMarginPreviousDay(db::Database &db, const QDate &date, const QString &exchange, const QString &company)
{
    return previousWorkingDay(db, date, exchange, company);
}

namespace {

// Tries both tables that the NSE balance query joins, before any amount is read. Without the
// option, or without a configured link, nothing is tried; clientMarginLeftOut speaks for the
// second case.
void refuseSilentNseDatabase(db::Database &db, const ClientMarginRequest &r)
{
    if (r.nseDatabase && r.nse.configured())
        for (const QString &table : {QStringLiteral("PARTYTRN"), QStringLiteral("PARTYMST")})
            if (!linkAnswers(db, r.nse, table))
                throw Refusal(QStringLiteral("The NSE database (link %1) does not answer, or has no %2: "
                                             "\"Fin from NSE DataBase\" cannot be worked out.")
                                  .arg(r.nse.linkName, table),
                              QStringLiteral("Check8"));
}

} // namespace

QStringList clientMarginLeftOut(const ClientMarginRequest &r)
{
    if (r.nseDatabase && !r.nse.configured())
        return {QStringLiteral("Fin from NSE DataBase: no NSE database is configured; its balances are left out.")};
    return {};
}

QList<ClientMarginRow> clientMarginRows(db::Database &db, const ClientMarginRequest &r)
{
    // The refusal names the field at fault: Text4 when only the previous date is invalid, DTP1
    // when the report date is, even if both are.
    if (!r.date.isValid() || !r.previous.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), r.date.isValid() ? QStringLiteral("Text4") : QStringLiteral("DTP1"));
    if (r.exchange.isEmpty())
        throw Refusal(QStringLiteral("Select the exchange of the report."), QStringLiteral("Combo1"));
    refuseSilentNseDatabase(db, r);
    Collector c;
    collectDay(db, r, r.date, c);
    // Both days feed the same collector, so equal dates would add every amount twice to the same
    // rows.
    if (r.previous != r.date)
        collectDay(db, r, r.previous, c);
    QList<ClientMarginRow> out;
    for (const auto &[key, row] : c.rows)
        out << row;
    // The map runs by date first, the report by client first. The stable sort keeps rows of one
    // client and date that differ in name in the map's order.
    std::stable_sort(out.begin(), out.end(), [](const ClientMarginRow &a, const ClientMarginRow &b) {
        return std::tie(a.code, a.date) < std::tie(b.code, b.date);
    });
    return out;
}

std::shared_ptr<report::Report> clientMarginReport(db::Database &db, const ClientMarginRequest &r, bool mg2)
{
    const QList<ClientMarginRow> rows = clientMarginRows(db, r);
    const QString footer = db.scalar(QStringLiteral("SELECT REPORTFOOTER FROM {REPORTMSG} WHERE REPORTTYPE = 'Margin'"))
                               .toString();
    report::ReportTable table;
    table.fields = {QStringLiteral("TDATE"),     QStringLiteral("CODE"),      QStringLiteral("NAME"),
                    QStringLiteral("MARGIN"),    QStringLiteral("financial"), QStringLiteral("SEC_VALUE"),
                    QStringLiteral("MARGINAMT"), QStringLiteral("TOTAL")};
    const auto money = [](const Decimal &d) { return QVariant::fromValue(d); };
    // The total leaves out the margin itself: financial 1000, securities 500 and cash 200 give
    // 1700 with the cash margin chosen and 1500 without, whatever the margin is.
    for (const ClientMarginRow &row : rows)
        table.rows << QVariantList{row.date,           row.code,          row.name,
                                   money(row.margin),  money(row.financial), money(row.securities),
                                   money(row.marginAmount(r.cashMargin)), money(row.total(r.cashMargin))};
    report::ReportLayout l;
    const QString dateText = QLocale::c().toString(r.date, QStringLiteral("dd-MM-yyyy"));
    const QString previousText = QLocale::c().toString(r.previous, QStringLiteral("dd-MM-yyyy"));
    l.name = mg2 ? QStringLiteral("MG02new") : QStringLiteral("MG02RP");
    l.title = QStringLiteral("Client Margin Report");
    l.setText(QStringLiteral("Exchange"), r.exchange);
    if (mg2) {
        l.setText(QStringLiteral("Trade Date"), QStringLiteral("Trade Date T (%1)").arg(dateText));
        l.setText(QStringLiteral("Prev. Date"), QStringLiteral("Prev. Date : T -1 (%1)").arg(previousText));
    } else {
        l.setText(QStringLiteral("Date"), dateText);
        l.setText(QStringLiteral("Previous Day"), previousText);
    }
    if (!footer.isEmpty())
        l.setText(QStringLiteral("Note"), footer);
    const auto col = [](const char *field, const char *caption, int width, bool money) {
        return money ? report::textColumn(field, caption, width, QStringLiteral("0.00"), report::Align::Right)
                     : report::textColumn(field, caption, width);
    };
    l.columns = {col("TDATE", "Date", 10, false), col("CODE", "Code", 10, false), col("NAME", "Name", 25, false),
                 col("MARGIN", "Margin", 14, true), col("financial", "Fin Balance", 14, true),
                 col("SEC_VALUE", "Securities", 14, true)};
    l.columns[0].pattern = QStringLiteral("dd-MM-yyyy");
    // The table carries MARGINAMT in either case, as zero when the cash margin is not chosen; only
    // its column is left off.
    if (r.cashMargin)
        l.columns << col("MARGINAMT", "Cash Margin", 14, true);
    l.columns << col("TOTAL", "Total", 14, true);
    l.grandTotal = false;
    return std::make_shared<report::Report>(l, table);
}

QString clientMarginDayFolder(const QString &exportPath, const QDate &reportDate)
{
    return QDir(exportPath).filePath(QLocale::c().toString(reportDate, QStringLiteral("ddMMyyyy")));
}

// Only a text file named DateFirst puts the date ahead of the code. A PDF under DateFirst falls
// through to the general form and is named code first, as MGN_A1_DDMMYYYY_USE.pdf for client A1 on
// USE. Reversed takes the general form too, with its own prefix.
QString clientMarginFileName(const ClientMarginFiles &f, const QString &client, const QDate &date, const QString &exchange)
{
    const QString d8 = QLocale::c().toString(date, QStringLiteral("ddMMyyyy"));
    const QString prefix = f.naming == ClientFileNaming::Reversed ? QStringLiteral("RevMGN_") : QStringLiteral("MGN_");
    if (f.naming == ClientFileNaming::DateFirst && !f.pdf)
        return QStringLiteral("MGN_%1_%2_%3.txt").arg(d8, client, exchange);
    return QStringLiteral("%1%2_%3_%4.%5").arg(prefix, client, d8, exchange, f.pdf ? QStringLiteral("pdf") : QStringLiteral("txt"));
}

QString ClientFilesRun::message() const
{
    QString m;
    if (sent + failed == 0)
        m = QStringLiteral("Files Successfully Exported\n%1 client file(s) written.").arg(files.size());
    else if (failed == 0)
        m = QStringLiteral("File Successfully E-Mailed to Clients\n%1 client file(s) mailed.").arg(sent);
    else
        m = QStringLiteral("%1 client file(s) mailed, %2 not sent: see the log %3.").arg(sent).arg(failed).arg(QDir::toNativeSeparators(log));
    if (!problems.isEmpty())
        m += QStringLiteral("\nNo file for %1 client(s):\n").arg(problems.size()) + problems.join(QLatin1Char('\n'));
    if (!leftOut.isEmpty())
        m += QStringLiteral("\nLeft out:\n") + leftOut.join(QLatin1Char('\n'));
    return m;
}

namespace {

struct ListedClient {
    QString code, email;
};

// Clients with margin rows of either date on the exchange (any file type).
QList<ListedClient> listedClients(db::Database &db, const ClientMarginRequest &r, bool withMail)
{
    QVariantList binds{r.date, r.previous, r.exchange};
    QString sql = QStringLiteral("SELECT DISTINCT m.CLIENTCD, p.EMAILNO FROM {CUMARGIN} m JOIN {CUPARTYMST} p ON p.PAR_CODE = m.CLIENTCD "
                                 "WHERE m.WDATE IN (?, ?) AND m.EXCHANGE = ?");
    if (withMail)
        sql += QStringLiteral(" AND p.EMAILNO IS NOT NULL AND p.EMAILNO <> ''");
    if (!r.client.isEmpty()) {
        sql += QStringLiteral(" AND p.PAR_CODE = ?");
        binds << r.client;
    }
    auto q = db.query(sql + QStringLiteral(" ORDER BY m.CLIENTCD"), binds);
    QList<ListedClient> out;
    while (q.next())
        out << ListedClient{q.text(0), q.text(1)};
    return out;
}

// An empty path is refused before anything touches the disk. The call that may make the folder
// comes ahead of the directory test, so that a folder just made passes it.
void refusePath(const ClientMarginFiles &f)
{
    if (f.exportPath.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Export Path is Missing!"), QStringLiteral("Text7"));
    makeDocumentsFolderIfMissing(f.exportPath);
    if (!QFileInfo(f.exportPath).isDir())
        throw Refusal(QStringLiteral("Specified Path Does not Exist!"), QStringLiteral("Text7"));
}

QString dayPart(const QDate &date) { return QLocale::c().toString(date, QStringLiteral("ddMMyyyy")); }

// Where the client's file goes: the day folder, or the client's folder in
// it. A code that cannot be part of a path, or a client folder that leads
// elsewhere, throws DocumentError before any folder is made for the client.
QString clientFilePath(const ClientMarginRequest &r, const ClientMarginFiles &f, const QString &client)
{
    checkedPathPart(client, QStringLiteral("client code"));
    QStringList folders{dayPart(r.date)};
    if (f.clientFolders)
        folders << client;
    return documentPath(f.exportPath, folders, clientMarginFileName(f, client, r.date, r.exchange));
}

void writeClientFile(db::Database &db, const ClientMarginRequest &r, const ClientMarginFiles &f, const QString &client,
                     const QString &path)
{
    ClientMarginRequest one = r;
    one.client = client;
    const auto report = clientMarginReport(db, one, f.mg2);
    if (f.pdf)
        report->exportPdf(path);
    else
        report->writeText(path);
}

// The run's log, gathered line by line and written whole when the run ends
// or fails: the earlier log stays until the new one is complete.
class ClientFilesLog {
public:
    explicit ClientFilesLog(QString path) : m_path(std::move(path)) {}
    void add(const QStringList &fields) { m_bytes += fields.join(QLatin1Char(',')).toUtf8() + "\r\n"; }
    void keep() const { writeDocument(m_path, m_bytes); }

private:
    QString m_path;
    QByteArray m_bytes;
};

// Writes each client's file and calls `done` with the client and the file;
// a client whose file has no path is named in the run's problems and left
// out. The log is kept whatever becomes of the run.
template <typename Done>
void writeClientFiles(db::Database &db, const ClientMarginRequest &r, const ClientMarginFiles &f,
                      const QList<ListedClient> &clients, const ClientFilesLog &log, ClientFilesRun &run, Done done)
{
    try {
        for (const ListedClient &c : clients) {
            QString path;
            // Only the path is guarded here: a bad code costs one client the file, while a failure
            // in writing a file ends the run, even if it is a DocumentError.
            try {
                path = clientFilePath(r, f, c.code);
            } catch (const DocumentError &e) {
                run.problems << QStringLiteral("Client %1: %2").arg(c.code, e.text());
                continue;
            }
            writeClientFile(db, r, f, c.code, path);
            run.files << path;
            done(c, path);
        }
    } catch (...) {
        // The log is const here, but `done` adds to the same object through its own capture, so it
        // holds a line for each client finished before the failure. The exception then goes on to
        // the caller.
        log.keep();
        throw;
    }
    log.keep();
}

QString partyName(db::Database &db, const QString &code)
{
    return GetPartyName(db, code);
}

QString logTime(db::Database &db)
{
    return QLocale::c().toString(db::Clock::now(db), QStringLiteral("dd MMM yyyy HH:mm:ss"));
}

// The clients a file run writes (those with a mail address when `mailed`),
// after the run's refusals; refused with `none` (the exchange and the two
// days in it) when there is none.
QList<ListedClient> clientsToWrite(db::Database &db, const ClientMarginRequest &r, const ClientMarginFiles &f, bool mailed,
                                   const QString &none)
{
    refusePath(f);
    // clientMarginRows would refuse this too, but only inside the run, where the catch-all writes
    // a log. Here the refusal comes before any log or client file.
    refuseSilentNseDatabase(db, r);
    QList<ListedClient> clients = listedClients(db, r, mailed);
    if (clients.isEmpty())
        throw Refusal(none.arg(r.exchange, QLocale::c().toString(r.date, QStringLiteral("dd-MM-yyyy")),
                               QLocale::c().toString(r.previous, QStringLiteral("dd-MM-yyyy"))),
                      QStringLiteral("DTP1"));
    return clients;
}

} // namespace

ClientFilesRun exportClientMarginFiles(db::Database &db, const ClientMarginRequest &r, const ClientMarginFiles &f)
{
    const QList<ListedClient> clients =
        clientsToWrite(db, r, f, false, QStringLiteral("No client has margins of %1 on %2 or %3: no file was written."));
    ClientFilesRun run;
    run.leftOut = clientMarginLeftOut(r);
    const QString exchange = checkedPathPart(r.exchange, QStringLiteral("exchange"));
    // This log goes into the day folder, the mail run's log straight into the export path. Both
    // have the same file name, so the folder is what keeps one from replacing the other.
    run.log = documentPath(f.exportPath, {dayPart(r.date)}, QStringLiteral("mgn_%1_%2.csv").arg(exchange, dayPart(r.date)));
    ClientFilesLog log(run.log);
    writeClientFiles(db, r, f, clients, log, run, [&](const ListedClient &c, const QString &) {
        log.add({c.code, c.email, partyName(db, c.code), logTime(db), QStringLiteral("exported")});
    });
    return run;
}

ClientFilesRun mailClientMarginFiles(db::Database &db, const ClientMarginRequest &r, const ClientMarginFiles &f,
                                     const ClientMailSender &send)
{
    const QList<ListedClient> clients = clientsToWrite(
        db, r, f, true, QStringLiteral("No client with a mail address has margins of %1 on %2 or %3: nothing was mailed."));
    ClientFilesRun run;
    run.leftOut = clientMarginLeftOut(r);
    const QString exchange = checkedPathPart(r.exchange, QStringLiteral("exchange"));
    run.log = documentPath(f.exportPath, {}, QStringLiteral("mgn_%1_%2.csv").arg(exchange, dayPart(r.date)));
    ClientFilesLog log(run.log);
    log.add({QStringLiteral("Code"), QStringLiteral("Email ID"), QStringLiteral("Name"), QStringLiteral("Date & Time"),
             QStringLiteral("Status")});
    const QString dateText = QLocale::c().toString(r.date, QStringLiteral("dd-MM-yyyy"));
    writeClientFiles(db, r, f, clients, log, run, [&](const ListedClient &c, const QString &file) {
        // Of several addresses parted by semicolons only the first is mailed, and it is the one
        // logged: "first;second" gives "first".
        const QString address = c.email.section(QLatin1Char(';'), 0, 0).trimmed();
        // Holds unless send throws. A MailError replaces it and the run goes on with the next
        // client; any other exception leaves before the log line is added and ends the run.
        QString status = QStringLiteral("mail sent successfully");
        try {
            MailMessage m;
            m.to = {address};
            m.subject = QStringLiteral("Client Margin Report of Currency Segment %1-%2").arg(dateText, c.code);
            m.attachmentPath = file;
            send(m);
            ++run.sent;
        } catch (const MailError &e) {
            // The reason without commas, so the log keeps its five fields.
            status = QStringLiteral("not sent: ") + QString::fromUtf8(e.what()).replace(QLatin1Char(','), QLatin1Char(';'));
            ++run.failed;
        }
        log.add({c.code, address, partyName(db, c.code), logTime(db), status});
    });
    return run;
}

} // namespace kovra::margin
