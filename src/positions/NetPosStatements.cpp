/*
 * Turns the report of the form's choices into files and mails for a single client, group or branch
 * at a time. Both runs go the same way: the choices are checked once, a list of keys or recipients
 * is walked, a copy of the choices is narrowed to the current one, and writeNetPosFile prepares
 * the report and writes it under a name built here. The export run reads its keys itself through
 * exportKeys; the mail run is given its recipients, which the caller gets beforehand from
 * mailRecipients or pdfMailRecipients. What went well and what did not is gathered in a RunResult,
 * whose message() words it for the operator. No state is kept between calls.
 */
#include "positions/NetPosStatements.h"

#include "mail/MailRun.h"

#include "core/DateText.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "common/ExchangeParams.h"
#include "db/Dialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kovra::positions {

namespace netposfiles {

// Where the net positions' files and their day folders go: the company's
// own work folder, else the program folder (the operator's own folder there
// when it is shared: ownFolder).
QString folderOf(const NetPosCompanyInfo &company)
{
    if (!company.workFolder.isEmpty())
        return company.workFolder;
    // With no program folder given, the process's current directory stands in for it before
    // ownFolder is applied.
    return ownFolder(company.folder.isEmpty() ? QDir::currentPath() : company.folder);
}

} // namespace netposfiles

QString netPosTextName(const QString &folder, const QString &client, const QString &company, bool batch)
{
    // Without a client, `company` and `batch` play no part in the name.
    if (client.isEmpty())
        return QDir(folder).filePath(QStringLiteral("report.txt"));
    // Client C001 gives NetPos_C001.txt; in a batch for a company called Northern it gives
    // NetPos_C001_North.txt.
    QString name = QStringLiteral("NetPos_") + client;
    if (batch)
        name += QLatin1Char('_') + company.left(5);
    name += QStringLiteral(".txt");
    // The client code and the company's first letters are both in the name by now, so this one
    // check covers both before the name is joined to the folder.
    checkPathPart(name, QStringLiteral("file name"));
    return QDir(folder).filePath(name);
}

QString exportRunName(const NetPosArgs &a, const QString &key)
{
    checkPathPart(key, QStringLiteral("code"));
    // An as-on report has one date: `to` is not read here and need not be valid.
    if (a.asOn)
        return key + QStringLiteral("_DAV_ASON_") + fileDate(a.from) + QStringLiteral(".txt");
    return key + QStringLiteral("_DAV_DTRNG_") + fileDate(a.from) + QLatin1Char('_') + fileDate(a.to) + QStringLiteral(".txt");
}

QString clientPdfName(const QString &folder, const NetPosArgs &a, const QString &client)
{
    checkPathPart(client, QStringLiteral("client code"));
    const QString d = fileDate(a.from);
    // The date stands in the folder and again in the file name, so a PDF taken out of its day
    // folder still tells its day.
    return QDir(QDir(folder).filePath(d)).filePath(QStringLiteral("NetPosition_") + d + QLatin1Char('_') + client +
                                                   QStringLiteral(".pdf"));
}

NetPosArgs forClient(const NetPosArgs &args, const QString &client)
{
    // Narrowing works on a copy. A client replaces both ends of whatever range was chosen; an
    // empty one leaves the range as it is.
    NetPosArgs a = args;
    if (!client.isEmpty())
        a.clientFrom = a.clientTo = client;
    return a;
}

qint64 writeNetPosFile(db::Database &db, const NetPosArgs &args, const NetPosCompanyInfo &company, const QString &path)
{
    // The report is prepared before `path` is touched, so choices that are refused leave a file
    // already there as it was.
    const PreparedNetPos p = prepareNetPos(db, args, company);
    // The ending of `path` alone picks the format, in either case of letters; whatever is not .pdf
    // is written as text. It is read here because the lambda is handed another name, `to`.
    const bool pdf = path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    writeComplete(path, [&](const QString &to) {
        if (pdf)
            p.report->exportPdf(to);
        else
            p.report->writeText(to);
    });
    return p.report->rowCount();
}

QString CONETPOS_EXPORT(db::Database &db, const NetPosArgs &args, const NetPosCompanyInfo &company, const QString &folder,
                        const QString &client)
{
    // netPosTextName and forClient both take an empty client as "not narrowed", so report.txt
    // holds the report of the unchanged choices.
    const QString path = netPosTextName(folder, client);
    writeNetPosFile(db, forClient(args, client), company, path);
    return path;
}

QString CONETPOS_EXPORT_new(db::Database &db, const NetPosArgs &args, const NetPosCompanyInfo &company,
                            const QString &folder, const QString &client)
{
    // The company's letters keep the files of two companies apart when both export the same client
    // code to one folder, as long as their first five characters differ.
    const QString path = netPosTextName(folder, client, company.name, true);
    writeNetPosFile(db, forClient(args, client), company, path);
    return path;
}

QString CONETPOS_EXPORT_new1(db::Database &db, const NetPosOutput &o, const QString &name)
{
    // `o.args` must come already narrowed: this method changes just the place and the name. The
    // day folder is that of the database's date, not of the report's dates.
    checkPathPart(name, QStringLiteral("file name"));
    const QString folder = QDir(netposfiles::folderOf(o.company)).filePath(fileDate(o.dbDate));
    const QString path = QDir(folder).filePath(name);
    writeNetPosFile(db, o.args, o.company, path);
    return path;
}

QString conet_Export_PDF(db::Database &db, const NetPosArgs &args, const NetPosCompanyInfo &company, const QString &client)
{
    const QString path = clientPdfName(netposfiles::folderOf(company), args, client);
    writeNetPosFile(db, forClient(args, client), company, path);
    return path;
}

Sql notClearingMember(db::Database &db, const NetPosArgs &a, const QString &column);

QStringList exportKeys(db::Database &db, const NetPosOutput &o, ExportRun run)
{
    const NetPosArgs &a = o.args;
    // The table's name is put into the statement as text, since a name cannot be bound; it must
    // therefore be one of the known tables.
    if (!netPosTradeTables().contains(a.tradeTable))
        throw Refusal(QStringLiteral("The trade table \"%1\" cannot be reported.").arg(a.tradeTable));
    const QString dp = db.dialect().dateParam();
    QString key;
    // The PDF run shares the client column because it too writes a file per client. The column is
    // fixed text, which lets it be formatted into the statement.
    switch (run) {
    case ExportRun::Client:
    case ExportRun::Pdf: key = QStringLiteral("t.CLIENTCODE"); break;
    case ExportRun::Group: key = QStringLiteral("p.GROUPCLIENT"); break;
    case ExportRun::Branch: key = QStringLiteral("p.BRANCHIND"); break;
    }
    // The inner join drops trades whose client has no CUPARTYMST row, so they yield no key.
    Sql s(QStringLiteral("SELECT DISTINCT %1 FROM {%2} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE WHERE %1 IS NOT NULL")
              .arg(key, a.tradeTable));
    // As on a date there is no lower bound. In the range both places of %1 take the same marker
    // text, hence the two bound dates.
    if (a.asOn)
        s.add(QStringLiteral(" AND t.TRADE_DATE <= %1").arg(dp), {a.from});
    else
        s.add(QStringLiteral(" AND t.TRADE_DATE >= %1 AND t.TRADE_DATE <= %1").arg(dp), {a.from, a.to});
    if (a.exchange != QLatin1String("All"))
        s.add(executedOn(a.exchange));
    if (!a.clientFrom.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE >= ? AND t.CLIENTCODE <= ?"), {a.clientFrom, a.clientTo});
    if (!a.symbol.isEmpty())
        s.add(QStringLiteral(" AND t.SYMBOL = ?"), {a.symbol});
    if (!a.branch.isEmpty())
        s.add(QStringLiteral(" AND p.BRANCHIND = ?"), {a.branch});
    const QStringList groups = commaList(o.multiGroup);
    // Two codes give IN (?, ?) with two binds. An empty list has to skip the condition, as IN ()
    // is not valid SQL.
    if (!groups.isEmpty()) {
        QStringList marks;
        for (int i = 0; i < groups.size(); ++i)
            marks << QStringLiteral("?");
        QVariantList binds;
        for (const QString &g : groups)
            binds << g;
        s.add(QStringLiteral(" AND p.GROUPCLIENT IN (%1)").arg(marks.join(QStringLiteral(", "))), binds);
    }
    // This is membership in ACGROUP, apart from the party's own GROUPCLIENT above; when both are
    // chosen a client must meet both.
    if (!o.clientGroup.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE IN (SELECT CLIENTCD FROM {ACGROUP} WHERE GROUPID = ?)"), {o.clientGroup});
    s.add(notClearingMember(db, a, QStringLiteral("t.CLIENTCODE")));
    s.add(a.scope.condition(QStringLiteral("p")));
    s.add(QStringLiteral(" ORDER BY 1"));
    return db.texts(s.text, s.binds);
}

QString RunResult::message(const QString &done) const
{
    QStringList lines;
    // The counts tell a mail run from a file run: with no mail sent, failed or lacking an address,
    // the wording is that of files.
    if (sent + failed + noAddress > 0) {
        if (failed == 0 && noAddress == 0 && problems.isEmpty())
            return done;
        lines << QStringLiteral("Mailed to %1 client(s); %2 not sent; %3 without an e-mail address.")
                     .arg(sent)
                     .arg(failed)
                     .arg(noAddress);
    } else {
        if (problems.isEmpty())
            return QStringLiteral("%1: %2 file(s).").arg(done).arg(files.size());
        lines << QStringLiteral("%1 file(s) written; %2 not written.").arg(files.size()).arg(problems.size());
    }
    // Long lists are cut: 23 problems show the first 20 and then "... and 3 more."
    lines += problems.mid(0, 20);
    if (problems.size() > 20)
        lines << QStringLiteral("... and %1 more.").arg(problems.size() - 20);
    return lines.join(QLatin1Char('\n'));
}

RunResult runExport(db::Database &db, const NetPosOutput &o, ExportRun run, const RunProgress &progress)
{
    // These checks stand outside the try below, so choices that cannot be reported end the run
    // before a file is written, while a failure at one key is noted and passed over.
    checkNetPosArgs(db, o.args);
    checkNetPosData(db, o.args);
    const QStringList keys = exportKeys(db, o, run);
    RunResult r;
    r.empty = keys.isEmpty();
    for (int i = 0; i < keys.size(); ++i) {
        // `progress` is told how many keys are done before the next begins. A false from it stops
        // the run: files written so far stay in the result and the stop is not a problem.
        if (progress && !progress(i, int(keys.size())))
            break;
        const QString &key = keys[i];
        try {
            // A fresh copy for each key keeps one key's group or branch from narrowing the next.
            NetPosOutput one = o;
            switch (run) {
            case ExportRun::Client:
                one.args = forClient(o.args, key);
                r.files << CONETPOS_EXPORT_new1(db, one, exportRunName(o.args, key));
                break;
            case ExportRun::Group:
                one.args.group = key;
                r.files << CONETPOS_EXPORT_new1(db, one, exportRunName(o.args, key));
                break;
            case ExportRun::Branch:
                one.args.branch = key;
                r.files << CONETPOS_EXPORT_new1(db, one, exportRunName(o.args, key));
                break;
            case ExportRun::Pdf:
                // The PDFs go to the folder of the report's first date, unlike the texts above,
                // which go to that of the database's date.
                r.files << conet_Export_PDF(db, o.args, o.company, key);
                break;
            }
        } catch (const Refusal &e) {
            r.problems << key + QStringLiteral(": ") + e.text();
        } catch (const std::exception &e) {
            r.problems << key + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }
    return r;
}

// The clearing member's own rows stay out of the lists as they stay out of the report.
Sql notClearingMember(db::Database &db, const NetPosArgs &a, const QString &column)
{
    // An empty Sql adds no condition for the caller. With "All" there is no single exchange to
    // look a member up for.
    if (a.showExchange || a.exchange == QLatin1String("All"))
        return Sql();
    const QString member = GetClearingMemberId(db, a.exchange);
    return member.isEmpty() ? Sql() : Sql(QStringLiteral(" AND %1 <> ?").arg(column), {member});
}

QList<NetPosRecipient> mailRecipients(db::Database &db, const NetPosArgs &a)
{
    if (!netPosTradeTables().contains(a.tradeTable))
        throw Refusal(QStringLiteral("The trade table \"%1\" cannot be reported.").arg(a.tradeTable));
    const QString dp = db.dialect().dateParam();
    // Clients without an address are listed too: the run names them.
    Sql s(QStringLiteral("SELECT DISTINCT t.CLIENTCODE, p.EMAILNO FROM {%1} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                         "WHERE t.CLIENTCODE IS NOT NULL")
              .arg(a.tradeTable));
    s.add(recipientTradeFilter(dp, {a.expiry, a.branch, a.contract, a.asOn, a.from, a.to, a.includeBfCf}));
    // NOT IN is not true for a NULL status, so without "CL" trades that have no status are left
    // out as well.
    if (!a.includeCl)
        s.add(QStringLiteral(" AND t.TRADESTATUS NOT IN ('CL', 'EX', 'AS')"));
    if (!a.clientFrom.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE >= ? AND t.CLIENTCODE <= ?"), {a.clientFrom, a.clientTo});
    if (a.exchange != QLatin1String("All"))
        s.add(executedOn(a.exchange));
    s.add(notClearingMember(db, a, QStringLiteral("t.CLIENTCODE")));
    // The scope is handed on here instead of being added to the statement as exportKeys does.
    return readRecipients(db, s, a.scope);
}

QList<NetPosRecipient> pdfMailRecipients(db::Database &db, const NetPosArgs &a)
{
    // One mail per client, however many bills it has on the day; clients
    // without an address are listed too, so that the run names them.
    Sql s(QStringLiteral("SELECT DISTINCT b.CLIENTID, p.EMAILNO FROM {CUBILL} b JOIN {CUPARTYMST} p ON p.PAR_CODE = b.CLIENTID "
                         "WHERE b.BDATE = %1")
              .arg(db.dialect().dateParam()),
          {a.from});
    // The list rests on bills, not trades: a client who traded but has no bill on `from` is not in
    // it. `to` and `asOn` are not looked at.
    if (!a.branch.isEmpty())
        s.add(QStringLiteral(" AND p.BRANCHIND = ?"), {a.branch});
    if (!a.clientFrom.isEmpty())
        s.add(QStringLiteral(" AND b.CLIENTID >= ? AND b.CLIENTID <= ?"), {a.clientFrom, a.clientTo});
    if (a.exchange != QLatin1String("All"))
        s.add(QStringLiteral(" AND b.EXCHANGE = ?"), {a.exchange});
    return readRecipients(db, s, a.scope);
}

QString netPosMailSubject(MailRoute route, const QString &exchange, const QString &client)
{
    switch (route) {
    case MailRoute::OutlookExpress: return QStringLiteral("Net Position of Currency Segmant - ") + client;
    case MailRoute::Outlook: return QStringLiteral("Net Position of Currency Segment - ") + client;
    case MailRoute::Pdf: return QStringLiteral("NetPosition of ") + exchange + QStringLiteral(" Segment-") + client;
    }
    // Reached just for a value outside MailRoute.
    return QString();
}

QString netPosMailBody(MailRoute route)
{
    return route == MailRoute::OutlookExpress ? QStringLiteral("Net Position") : QString();
}

RunResult mailNetPositions(db::Database &db, const NetPosOutput &o, MailRoute route, const QList<NetPosRecipient> &recipients,
                           const MailSender &send, const QString &user, const RunProgress &progress)
{
    checkNetPosArgs(db, o.args);
    checkNetPosData(db, o.args);
    mail::ClientMailing how{QStringLiteral("NetPosition"), o.args.exchange, o.args.from, QDate(), user};
    how.anyErrorFailsClient = true;
    mail::ClientMailRun run(db, how, send);
    // The text statements go straight into this folder; the PDFs go to a day folder below it.
    const QString folder = netposfiles::folderOf(o.company);
    for (int i = 0; i < recipients.size(); ++i) {
        if (progress && !progress(i, int(recipients.size())))
            break;
        const NetPosRecipient &c = recipients[i];
        MailMessage m;
        m.subject = netPosMailSubject(route, o.args.exchange, c.code);
        m.body = netPosMailBody(route);
        // The callback writes the statement and passes its path back through `file`. It holds the
        // loop's locals by reference, so it must not be kept beyond this turn.
        run.mail(c.code, c.email, m, [&](QString &file) {
            file = route == MailRoute::Pdf ? conet_Export_PDF(db, o.args, o.company, c.code)
                                           : CONETPOS_EXPORT(db, o.args, o.company, folder, c.code);
            return true;
        });
    }
    const mail::ClientMailCounts &t = run.counts();
    // The values are matched to RunResult's members by position; sent, failed and noAddress are
    // all int, so a swap would still compile.
    return {t.files, t.problems, t.sent, t.failed, t.noAddress, recipients.isEmpty()};
}

} // namespace kovra::positions
