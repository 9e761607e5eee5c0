/*
 * Produces the HTML contract notes of a date range and the log that names them. A run is checked
 * first, then goes day by day: firm data and all client notes of the day are loaded in a few
 * set-wise queries, and each client with trades gets a page queued for writing. Reading stays on
 * the calling thread while pages are made on others, which share the entries of written notes and
 * the flags saying which have their file. The queue must be finished before the log or the result
 * is built from them. The log is kept in memory and written once, also when the run fails.
 */
#include "contractnotes/ContractNoteRun.h"
#include "common/Lookups.h"

#include "charges/TaxMasters.h"
#include "core/DocumentFile.h"
#include "core/PlainFile.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace kovra::contractnotes {

namespace {

using db::Database;

// The trades' numbers (order and trade number) as the exchange wrote them.
QString wholeText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    const auto d = Decimal::parse(v.toString());
    return d ? d->toString() : v.toString();
}

// "(client IN (?, ?))" or "(client = ?)" for the listed clients.
QString clientCondition(const QString &column, const QStringList &clients, QVariantList &binds)
{
    // One mark is written and one value bound for each client, in the same order. An empty list
    // would give "IN ()", so the caller asks for a condition only when clients are listed.
    QStringList marks;
    for (const QString &c : clients) {
        marks << QStringLiteral("?");
        binds << c;
    }
    return QStringLiteral(" AND %1 IN (%2)").arg(column, marks.join(QStringLiteral(", ")));
}

// A condition with the values for its marks. Both must be appended together, after the query's own
// text and binds, or the marks take the wrong values.
struct Scope {
    QString sql;
    QVariantList binds;
};

// The rows of a query's clients when it lists them; else nothing: every row
// of the day is read and the rows of clients without a note are passed over
// as they come. A condition on the day's contract numbers would have the
// server match each trade against them, which it does row by row while the
// day's fresh writes are missing from its statistics.
Scope scopeOf(const DayNotesQuery &q, const QString &clientColumn)
{
    Scope s;
    if (!q.clients.isEmpty())
        s.sql = clientCondition(clientColumn, q.clients, s.binds);
    return s;
}

} // namespace

// Reads the page options that are set per company.
PageOptions NoteSettings(const QString &company)
{
    PageOptions o;
    o.regulatorLogoUrl = Settings::value(QStringLiteral("RegulatorLogoUrl"), company);
    o.arbitrationPageUrl = Settings::value(QStringLiteral("NseArbitrationPageUrl"), company);
    o.mcxComplaintEmail = Settings::value(QStringLiteral("McxComplaintEmail"), company);
    // The setting is worded as a negative, so it is turned round here: with NoFinBalanceInNetTotal
    // on, the balance stays out of the net total.
    o.finBalanceInNet = !Settings::flag(QStringLiteral("NoFinBalanceInNetTotal"), company);
    return o;
}

// Reads the exchange's CUPARA row into the firm data of a note, and refuses when there is none, as
// no note could be headed without it. The tax rate depends on the date, so this is loaded anew for
// each day of a run.
NoteFirm LoadNoteFirm(Database &db, const QString &exchange, const QDate &date)
{
    auto q = db.query(QStringLiteral("SELECT COMPANY, CONTADD1, CONTADD2, CONTADD3, PHNOS, FAXNO, EMAIL, GREV_EMAIL, PANNO, "
                                     "COSEBIREGNNO, STAXREGNO, NSETRDID, CORPORATE_OFFICE, AUTHSIGN1, AUTHSIGN2, AUTHSIGN3, "
                                     "COMP_OFF_NAME, COMP_OFF_CONT_NO, COMP_OFF_EMAIL, CINNO, PLACE, STAMPDUTYNARR, TAX1NARR, "
                                     "TAX2NARR, TAX3NARR, TAX4NARR FROM {CUPARA} WHERE EXCHANGE = ?"),
                      {exchange});
    if (!q.next())
        throw Refusal(QStringLiteral("Exchange %1 has no parameters").arg(exchange));
    NoteFirm f;
    f.exchange = exchange;
    // The targets stand in the order of the SELECT's 26 columns and are filled by index, so a
    // column inserted in one list needs its partner at the same place in the other.
    QString *fields[] = {&f.company,         &f.contAdd1,          &f.contAdd2,        &f.contAdd3,       &f.phones,
                         &f.fax,             &f.email,             &f.grievanceEmail,  &f.pan,            &f.sebiRegNo,
                         &f.staxRegNo,       &f.memberCode,        &f.corporateOffice, &f.authSign1,      &f.authSign2,
                         &f.authSign3,       &f.complianceName,    &f.complianceContact, &f.complianceEmail, &f.cin,
                         &f.place,           &f.stampNarration,    &f.tax1Narration,   &f.tax2Narration,  &f.tax3Narration,
                         &f.tax4Narration};
    for (int i = 0; i < int(std::size(fields)); ++i)
        *fields[i] = q.text(i);
    // Without a date of the new service-tax rate no rate applies.
    if (db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ? AND NEWSTAXDATE IS NOT NULL"), {exchange}))
        f.staxPercent = charges::GetStaxPer(db, date, exchange);
    return f;
}

// The clients that have a contract number on the day, sorted by code. RunHtmlNotes walks this
// list, so its order is also that of the log and the result.
QStringList NumberedClients(Database &db, const QString &exchange, const QDate &date, const QString &branch)
{
    QString sql = QStringLiteral("SELECT c.PARTY_CD FROM {CUPARTYCONT} c");
    QVariantList binds;
    if (!branch.isEmpty()) {
        sql += QStringLiteral(" JOIN {CUPARTYMST} p ON p.PAR_CODE = c.PARTY_CD AND p.BRANCHIND = ?");
        // The branch is bound first because its mark stands in the JOIN, ahead of the WHERE.
        binds << branch;
    }
    sql += QStringLiteral(" WHERE c.PDATE = ? AND c.EXCHANGE = ? ORDER BY c.PARTY_CD");
    binds << date << exchange;
    return db.texts(sql, binds);
}

// Fills the notes in stages: the numbered clients create the entries, then trades, bills and
// ledger sums are each read by one query and attached by client code. The hash serves the lookups,
// while `order` remembers the sequence of the first query, which a hash does not keep.
QList<ClientNote> LoadDayNotes(Database &db, const DayNotesQuery &query)
{
    QHash<QString, ClientNote> notes;
    QStringList order;
    // the clients with their contract number, master rows and dealing office
    {
        QVariantList binds{query.date, query.exchange};
        Scope s = scopeOf(query, QStringLiteral("fp.PARTY_CD"));
        // A branch counts only when no clients are listed. It narrows just this first query; the
        // later ones read the whole day and pass over clients without an entry.
        if (query.clients.isEmpty() && !query.branch.isEmpty()) {
            s.sql = QStringLiteral(" AND p.BRANCHIND = ?");
            s.binds = {query.branch};
        }
        binds << s.binds;
        auto q = db.query(QStringLiteral("SELECT fp.PARTY_CD, fp.CONTNO, p.PAR_NAME, p.PAR_ADD1, p.PAR_ADD2, p.PAR_ADD3, p.PAR_ADD4, "
                                         "p.CITY, p.STATE, p.PINCODE, p.ITAXNO, x.SHORTCODE, b.CODE, b.ADD1, b.ADD2, b.ADD3, "
                                         "b.ADD4, b.PHNOS, b.FAX "
                                         "FROM {CUPARTYCONT} fp JOIN {CUPARTYMST} p ON p.PAR_CODE = fp.PARTY_CD "
                                         "LEFT JOIN {CUPARTYMST_FIXES} x ON x.PARTY_CD = fp.PARTY_CD AND x.EXCHANGE = fp.EXCHANGE "
                                         "LEFT JOIN {BRANCHMST} b ON b.CODE = COALESCE(p.BRANCHIND, 'HO') "
                                         "WHERE fp.PDATE = ? AND fp.EXCHANGE = ?")
                              + s.sql + QStringLiteral(" ORDER BY fp.PARTY_CD"),
                          binds);
        while (q.next()) {
            ClientNote n;
            n.code = q.text(0);
            // The joins can give a client more than one row, and the first one counts. A code
            // entered twice in `order` would yield an empty second note at the end, because its
            // entry has been taken out by then.
            if (notes.contains(n.code))
                continue;
            n.contNo = q.text(1);
            n.name = q.text(2);
            n.add1 = q.text(3);
            n.add2 = q.text(4);
            n.add3 = q.text(5);
            n.add4 = q.text(6);
            n.city = q.text(7);
            n.state = q.text(8);
            n.pin = q.text(9);
            n.pan = q.text(10);
            // Clients without a SHORTCODE of their own use their client code.
            n.uniqueCode = q.text(11).isEmpty() ? n.code : q.text(11);
            n.date = query.date;
            // A null office code means that the left join found no office, neither the client's
            // branch nor 'HO' for a client without one; the note's branch then stays unset.
            if (!q.isNull(12))
                n.branch = NoteBranch{q.text(13), q.text(14), q.text(15), q.text(16), q.text(17), q.text(18)};
            order << n.code;
            notes.insert(n.code, n);
        }
    }
    // Without a numbered client there is nothing to attach to, so the remaining queries are
    // spared.
    if (order.isEmpty())
        return {};
    // the trades
    {
        QVariantList binds{query.date, query.exchange};
        const Scope s = scopeOf(query, QStringLiteral("f.CLIENTCODE"));
        binds << s.binds;
        QString sql = QStringLiteral("SELECT f.CLIENTCODE, f.ORDERNO, f.ORDER_TIME, f.TRADENO, f.TRADE_TIME, f.TRADESTATUS, "
                                     "f.INSTRUMENT_TYPE, f.SECURITYNAME, f.STRIKEPRICE, f.OPTIONTYPE, f.TRN_QTY, f.TRADEPRICE, "
                                     "f.MULTIPLIER, f.TRN_BROK FROM {CUTRNMAST} f WHERE f.TRADE_DATE = ? AND f.EXCHANGE = ?");
        if (!query.includeBfCf)
            sql += QStringLiteral(" AND COALESCE(f.TRADESTATUS, ' ') NOT IN ('BF', 'CF')");
        // the note sorts its trades by order time and contract below; this
        // order settles their ties, so that a note is the same at every run
        auto q = db.query(sql + s.sql
                              + QStringLiteral(" ORDER BY f.CLIENTCODE, f.ORDER_TIME, f.SECURITYNAME, f.TRADENO, f.ORDERNO, "
                                               "f.TRN_SLNO, f.TRADE_TIME, f.TRN_QTY, f.TRADEPRICE, f.TRN_BROK"),
                          binds);
        while (q.next()) {
            auto it = notes.find(q.text(0));
            if (it == notes.end())
                continue;
            NoteTrade t;
            t.orderNo = wholeText(q.value(1));
            t.orderTime = q.text(2);
            t.tradeNo = wholeText(q.value(3));
            const QString status = q.text(5);
            // For trades brought or carried forward the status is shown where the time would be.
            t.tradeTime = (status == QLatin1String("BF") || status == QLatin1String("CF")) ? status : q.text(4);
            const QString name = q.text(7);
            // Futures are named by the contract alone; other trades add strike and type, so strike
            // 84 and type CE append "-84-CE".
            if (q.text(6).left(3) == QLatin1String("FUT"))
                t.secName = name;
            else
                t.secName = name + QLatin1Char('-') + q.decimal(8).toString() + QLatin1Char('-') + q.text(9);
            t.qty = q.decimal(10);
            t.price = q.decimal(11);
            // Signed from the client's side: a purchase of 2 at 83.25 with multiplier 1000 gives
            // -166500, a sale of the same size +166500. Brokerage is not part of it.
            t.total = -(t.qty * t.price * q.decimal(12));
            t.brokerage = q.decimal(13);
            it->trades.append(t);
        }
    }
    // in order of order time (a trade without one last), then contract
    for (auto it = notes.begin(); it != notes.end(); ++it)
        std::stable_sort(it->trades.begin(), it->trades.end(), [](const NoteTrade &a, const NoteTrade &b) {
            // An empty time would sort before all others as text, so it is handled first: when
            // just one of the two is empty, the other goes ahead. Trades equal in time and
            // contract keep the query's order because the sort is stable.
            if (a.orderTime.isEmpty() != b.orderTime.isEmpty())
                return b.orderTime.isEmpty();
            if (a.orderTime != b.orderTime)
                return a.orderTime < b.orderTime;
            return a.secName < b.secName;
        });
    // the day's bills
    {
        QVariantList binds{query.date, query.exchange};
        const Scope s = scopeOf(query, QStringLiteral("CLIENTID"));
        binds << s.binds;
        // These names and the `fields` below run in parallel, 20 each. Column 0 of the result is
        // the client, which is why the amounts are read from i + 1.
        static const char *const columns[] = {"BROK", "STAX", "NSETAX", "STAX_TURN", "STAMP", "STAX_STAMP", "TAX1",
                                              "STAX_TAX1", "TAX2", "STAX_TAX2", "TAX3", "STAX_TAX3", "TAX4", "SBC_STAX", "KKC_STAX",
                                              "CGST", "SGST", "IGST", "UTT", "TOT"};
        QStringList sums;
        for (const char *c : columns)
            sums << QStringLiteral("SUM(COALESCE(%1, 0))").arg(QLatin1String(c));
        auto q = db.query(QStringLiteral("SELECT CLIENTID, %1 FROM {CUBILL} WHERE BDATE = ? AND EXCHANGE = ?")
                                  .arg(sums.join(QStringLiteral(", ")))
                              + s.sql + QStringLiteral(" GROUP BY CLIENTID"),
                          binds);
        // Several bills of a client arrive already summed in one row; a client without a bill
        // keeps the default figures.
        while (q.next()) {
            auto it = notes.find(q.text(0));
            if (it == notes.end())
                continue;
            NoteBill b;
            Decimal *fields[] = {&b.brok, &b.stax, &b.nseTax, &b.staxTurn, &b.stamp, &b.staxStamp, &b.tax1,
                                 &b.staxTax1, &b.tax2, &b.staxTax2, &b.tax3, &b.staxTax3, &b.tax4, &b.sbc,
                                 &b.kkc, &b.cgst, &b.sgst, &b.igst, &b.utt, &b.tot};
            for (int i = 0; i < int(std::size(fields)); ++i)
                *fields[i] = q.decimal(i + 1);
            it->bill = b;
        }
    }
    // the day's bill lines in the ledger (USE counts its option MTM bills too)
    {
        QVariantList binds{query.date, query.exchange};
        const Scope s = scopeOf(query, QStringLiteral("PARTY_CD"));
        binds << s.binds;
        // Credit less debit: 500 credited and 1200 debited give -700. The COALESCE on BILLNO below
        // keeps rows without a bill number, which NOT LIKE on a null would drop.
        QString sql = QStringLiteral("SELECT PARTY_CD, SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {PARTYTRN} "
                                     "WHERE TR_DATE = ? AND EXCHANGE = ? AND TRN_TYPE = 'F' AND TRN_FLAG = 'S'");
        if (query.exchange != QLatin1String("USE"))
            sql += QStringLiteral(" AND COALESCE(BILLNO, ' ') NOT LIKE 'OPTMTM%'");
        auto q = db.query(sql + s.sql + QStringLiteral(" GROUP BY PARTY_CD"), binds);
        while (q.next()) {
            auto it = notes.find(q.text(0));
            if (it != notes.end())
                it->ledgerNet = q.decimal(1);
        }
    }
    QList<ClientNote> out;
    out.reserve(order.size());
    // Moves each note out of the hash in client code order, which empties the hash as it goes.
    for (const QString &code : order)
        out.append(notes.take(code));
    return out;
}

// The folder of a day is named by its date without separators: 5 January 2024 gives "05012024"
// below the base.
QString DayFolder(const QString &base, const QDate &date)
{
    return QDir(base).filePath(date.toString(QStringLiteral("ddMMyyyy")));
}

// Composes the path as text only and creates nothing. With a folder per client, the upper-cased
// code becomes one more level below the day.
QString NotePath(const QString &base, const QDate &date, const QString &client, const QString &exchange, bool perClientFolder)
{
    QDir dir(DayFolder(base, date));
    if (perClientFolder)
        dir.setPath(dir.filePath(client.toUpper()));
    return dir.filePath(NoteFileName(client, date, exchange));
}

// The path used when a note is written. The client code is checked first because it may become a
// folder name; RunHtmlNotes catches a DocumentError from here and reports it against that client
// alone.
QString NoteDocumentPath(const QString &base, const QDate &date, const QString &client, bool perClientFolder,
                         const QString &fileName)
{
    checkedPathPart(client, QStringLiteral("client code"));
    QStringList folders{date.toString(QStringLiteral("ddMMyyyy"))};
    if (perClientFolder)
        folders << client.toUpper();
    return documentPath(base, folders, fileName);
}

// A line reads like "05-JAN-2024,C001". The C locale keeps the month names the same on each
// machine, which ReadNoteRunLog relies on.
QString NoteLogLine(const QDate &date, const QString &client)
{
    return QLocale::c().toString(date, QStringLiteral("dd-MMM-yyyy")).toUpper() + QLatin1Char(',') + client;
}

// An empty path falls back to the given file name in the program's work folder.
NoteRunLog::NoteRunLog(const QString &path, const QString &programFileName)
    : m_path(path.isEmpty() ? workFile(programFileName) : path)
{
}

// Only collects the line in memory; nothing reaches the disk before keep(). The bytes are Latin-1,
// as the reader expects.
void NoteRunLog::add(const QDate &date, const QString &client) { m_lines += NoteLogLine(date, client).toLatin1() + '\n'; }

void NoteRunLog::keep() const { writeDocument(m_path, m_lines); }

// Reads back what NoteRunLog wrote. A file that cannot be opened gives an empty list, and lines
// without a comma or with an unreadable date are passed over.
QList<LoggedNote> ReadNoteRunLog(const QString &path)
{
    QList<LoggedNote> out;
    PlainFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    while (!f.atEnd()) {
        const QString line = QString::fromLatin1(f.readLine()).trimmed();
        const int comma = line.indexOf(QLatin1Char(','));
        if (comma < 0)
            continue;
        const QDate d = QLocale::c().toDate(line.left(comma), QStringLiteral("dd-MMM-yyyy"));
        // The split is at the first comma, so a further comma would stay part of the client code.
        if (d.isValid())
            out.append({d, line.mid(comma + 1)});
    }
    return out;
}

// Throws at the first condition that fails, in the order exchange, first date, last date, client.
// Equal dates are accepted as a run of one day.
void refuseNoteRunRange(Database &db, const QString &exchange, const QDate &from, const QDate &to, const QString &typedClient)
{
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}))
        throw Refusal(QStringLiteral("Exchange %1 has no parameters").arg(exchange));
    if (!from.isValid())
        throw Refusal(QStringLiteral("Enter the Date"), QStringLiteral("DTPDate"));
    if (!to.isValid())
        throw Refusal(QStringLiteral("Enter the last Date"), QStringLiteral("DTPto"));
    if (to < from)
        throw Refusal(QStringLiteral("The last Date is before the first Date"), QStringLiteral("DTPto"));
    const QString client = typedClient.trimmed();
    // An empty client means all clients, but a text of blanks alone is refused: trimmed, it would
    // otherwise start a run for everyone.
    if ((!typedClient.isEmpty() && client.isEmpty()) || (!client.isEmpty() && !ClientExists(db, client)))
        throw Refusal(QStringLiteral("Invalid Client Code."), QStringLiteral("Text2"), QStringLiteral("Validate"),
                      Messages::Icon::Critical);
}

// Checks everything a run depends on before any folder or file is made. The empty exchange is
// tested first so that its message comes instead of the one about a missing layout.
void CheckNoteRun(Database &db, const NoteRunRequest &r)
{
    if (r.exchange.isEmpty())
        throw Refusal(QStringLiteral("Select the exchange in the main window first"));
    if (!LayoutFor(r.exchange, r.oldNseLayout))
        throw Refusal(QStringLiteral("There is no contract note layout for exchange %1").arg(r.exchange));
    refuseNoteRunRange(db, r.exchange, r.from, r.to, r.client);
    if (r.baseFolder.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Enter the File Path"), QStringLiteral("Text4"));
}

// Makes the notes for each day of the range and returns the counts, the notes and the problems of
// single clients. A client without a number or without trades counts as rejected. Refusals from
// the checks leave before anything is written.
NoteRunResult RunHtmlNotes(Database &db, const NoteRunRequest &r, const NoteRunProgress &progress)
{
    CheckNoteRun(db, r);
    // The layout can be dereferenced because CheckNoteRun has refused an exchange without one.
    const NoteLayout layout = *LayoutFor(r.exchange, r.oldNseLayout);
    const QString client = r.client.trimmed();
    NoteRunResult result;

    makeDocumentFolder(r.baseFolder);
    NoteRunLog log(r.logPath, QStringLiteral("currency.log"));
    DocumentRun documents;
    // The notes are made and written on a few threads beside the reading
    // of the next ones (each note's figures land in its own entry, which
    // stays where it is as others are added); the log names those that have
    // their file, in the order of the run.
    std::deque<WrittenNote> written;
    // One flag for each entry of `written`, set once its file exists. The vector may move its
    // elements when it grows, so setting a flag and adding one both take the lock.
    std::vector<char> logged;
    std::mutex writtenGuard;
    // The index is that of the queued job and is used as the place in `logged`, so each new entry
    // must be followed by exactly one queue.add, in the same order.
    DocumentQueue queue([&](qsizetype i) {
        const std::lock_guard<std::mutex> lock(writtenGuard);
        logged[size_t(i)] = 1;
    });
    // Walks the entries in the order they were queued, whatever order the threads finished in. It
    // takes no lock and is therefore called only after the queue has been finished.
    const auto keepLog = [&] {
        for (size_t i = 0; i < logged.size(); ++i)
            if (logged[i])
                log.add(written[i].date, written[i].client);
        log.keep();
    };
    // A lambda, so that the return on cancelling leaves only the loops; the queue is still
    // finished and the log still kept.
    const auto runDays = [&] {
        for (QDate date = r.from; date <= r.to; date = date.addDays(1)) {
            DayNotesQuery query;
            query.exchange = r.exchange;
            query.date = date;
            query.includeBfCf = r.page.includeBfCf;
            QStringList clients;
            if (client.isEmpty()) {
                clients = NumberedClients(db, r.exchange, date, r.branch);
                query.branch = r.branch;
            } else {
                // A typed client is taken without looking for a number. If there is none for the
                // day, no note is loaded and the client is counted as rejected; the branch is not
                // applied.
                clients = {client};
                query.clients = clients;
            }
            if (clients.isEmpty())
                continue;
            // kept while a note of the day is still to be made
            const auto firm = std::make_shared<const NoteFirm>(LoadNoteFirm(db, r.exchange, date));
            const auto notes = std::make_shared<const QList<ClientNote>>(LoadDayNotes(db, query));
            // The pointers lead into the shared list, which is const and so does not move its
            // notes while they are in use.
            QHash<QString, const ClientNote *> byCode;
            for (const ClientNote &n : *notes)
                byCode.insert(n.code, &n);
            // The day's folder is made with its first note: a day whose
            // clients have no trades gets none.
            bool dayFolderMade = false;
            int done = 0;
            for (const QString &code : clients) {
                const ClientNote *note = byCode.value(code);
                QString path;
                if (note && !note->trades.isEmpty()) {
                    if (!dayFolderMade) {
                        makeDocumentFolder(r.baseFolder, {date.toString(QStringLiteral("ddMMyyyy"))});
                        dayFolderMade = true;
                    }
                    // A failure over one client's path is recorded and the run goes on. The path
                    // stays empty, so the client is counted neither as generated nor as rejected.
                    try {
                        path = NoteDocumentPath(r.baseFolder, date, code, r.perClientFolder, NoteFileName(code, date, r.exchange));
                    } catch (const DocumentError &e) {
                        result.problems << QStringLiteral("Client %1: %2").arg(code, e.text());
                    }
                }
                if (!note || note->trades.isEmpty()) {
                    ++result.rejected;
                } else if (!path.isEmpty()) {
                    WrittenNote *w = nullptr;
                    {
                        // The lock covers both additions because a worker may be setting a flag at
                        // the same moment. The pointer stays usable after it, as adding to the end
                        // of a deque does not move its elements.
                        const std::lock_guard<std::mutex> lock(writtenGuard);
                        w = &written.emplace_back();
                        logged.push_back(0);
                    }
                    w->client = code;
                    w->date = date;
                    w->path = path;
                    w->contNo = note->contNo;
                    // The entry is filled before the job is queued, since the job may start at
                    // once. Capturing `notes` keeps the list alive for the raw pointer `note`, and
                    // `firm` is shared in the same way; `layout` and `r` can be references because
                    // the queue is finished before this function returns.
                    queue.add(path, [&layout, firm, notes, note, &r, w] {
                        return ContractNotePage(layout, *firm, *note, r.page, &w->figures);
                    });
                    // Counts notes queued, not files written; the log is what tells which ones
                    // have their file.
                    ++result.generated;
                }
                ++done;
                // Asked after every client, rejected ones included. An answer of false stops
                // further notes, but those already queued are still completed and logged.
                if (progress && !progress(date, done, int(clients.size()), result.generated, result.rejected)) {
                    result.cancelled = true;
                    return;
                }
            }
        }
    };
    try {
        runDays();
        queue.finish();
    } catch (...) {
        // The queued notes are finished here too, so that the log names each file made before the
        // failure and the workers no longer touch the shared entries while it is read.
        try {
            queue.finish();
        } catch (...) {
            // the run's first failure is the one it reports
        }
        keepLog();
        throw;
    }
    keepLog();
    // Reached after a complete or a cancelled run, but not when an exception is passed on.
    documents.finish();
    // Copied only now because the workers write each note's figures into its entry while making
    // the page.
    result.notes = QList<WrittenNote>(written.begin(), written.end());
    return result;
}

} // namespace kovra::contractnotes
