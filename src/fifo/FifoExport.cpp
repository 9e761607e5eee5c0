/*
 * Writes the FIFO reports of single clients to CSV files and, for a mailing, hands those files to
 * the mail run. Export and mailing draw their clients from the same query, then build a path and a
 * grid for each client and write the file before turning to the next. A client whose file is
 * refused or cannot be written is noted with the reason and the loop goes on, while a refused
 * period reaches the caller before any file is written. The outcome structs turn these counts and
 * lists into one message.
 */
#include "fifo/FifoExport.h"

#include "common/ExchangeParams.h"
#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "fifo/FifoMatch.h"

#include <QDir>

namespace kovra::fifo {

QString kindWord(ReportKind kind)
{
    // ProfitLoss leaves the switch and shares the return below with a value outside the
    // enumeration, so there is a word on every path.
    switch (kind) {
    case ReportKind::AllClientTaxes: return QStringLiteral("AllClient_Tax");
    case ReportKind::Intraday: return QStringLiteral("Intraday");
    case ReportKind::ProfitLoss: break;
    }
    return QStringLiteral("ProfitLoss");
}

QString fifoCsvPath(const QString &root, const QDate &day, ReportKind kind, const QString &clientPart)
{
    // The client part ends up in a file name, so it is checked before documentPath is asked for
    // the path and its folders.
    checkedPathPart(clientPart, QStringLiteral("client code"));
    return documentPath(ownFolder(root), {QStringLiteral("CURJDFLAG"), day.toString(QStringLiteral("ddMMyyyy"))},
                        QStringLiteral("FIFOReport_") + kindWord(kind) + QLatin1Char('_') + clientPart + QStringLiteral(".csv"));
}

QList<ReportClient> reportClients(db::Database &db, ReportKind kind, const ReportRequest &r, ClientList list)
{
    // An empty box is refused with the date range text, an unreadable one with "Invalid Date";
    // both refusals carry the box they belong to.
    const auto dateOf = [](const QString &text, const QString &box) {
        const auto d = DateText::parse(text.trimmed());
        if (!d)
            throw Refusal(text.trimmed().isEmpty() ? DateRangeText : QStringLiteral("Invalid Date"), box);
        return *d;
    };
    const QDate from = dateOf(r.fromText, QStringLiteral("Text1"));
    const QDate to = dateOf(r.toText, QStringLiteral("Text2"));
    if (to < from)
        throw Refusal(DateRangeText, QStringLiteral("Text2"));
    // The inner join drops clients without a master row, and DISTINCT folds a client's many trade
    // rows into one. Each condition below is added together with its own binds, which keeps the
    // placeholders and values in step.
    positions::Sql s(QStringLiteral("SELECT DISTINCT J.CLIENTCODE, P.EMAILNO FROM {CUTRN_JDFLAG1} J "
                                    "JOIN {CUPARTYMST} P ON P.PAR_CODE = J.CLIENTCODE WHERE J.TRADE_DATE >= ? AND J.TRADE_DATE <= ?"),
                     {from, to});
    if (kind == ReportKind::Intraday && list == ClientList::Export)
        s.add(QStringLiteral(" AND J.JDFLAG1 = ?"), {Jobbing});
    const QString cm = GetClearingMemberId(db, r.exchange).trimmed();
    if (!cm.isEmpty())
        s.add(QStringLiteral(" AND J.CLIENTCODE <> ?"), {cm});
    // A null BRANCHIND reads as HO, so such a client is found under HO and under no other branch.
    if (!r.branch.trimmed().isEmpty())
        s.add(QStringLiteral(" AND COALESCE(P.BRANCHIND, 'HO') = ?"), {r.branch.trimmed()});
    if (!r.client.trimmed().isEmpty())
        s.add(QStringLiteral(" AND J.CLIENTCODE = ?"), {r.client.trimmed()});
    s.add(r.scope.condition(QStringLiteral("P")));
    // The sort has to be added last, since a condition appended after it would not be valid SQL.
    s.add(QStringLiteral(" ORDER BY J.CLIENTCODE"));
    QList<ReportClient> out;
    // The address is trimmed so that one made only of blanks counts as missing in mailReports.
    for (auto q = db.query(s.text, s.binds); q.next();)
        out << ReportClient{q.text(0), q.text(1).trimmed()};
    return out;
}

QString ClientwiseOutcome::message() const
{
    QString text = failures.isEmpty() ? QStringLiteral("Export Success\n") : QString();
    text += QStringLiteral("%1 client files written in %2").arg(written).arg(folder);
    if (!failures.isEmpty())
        text += QStringLiteral("\nNot written:\n") + failures.join(QLatin1Char('\n'));
    return text;
}

ClientwiseOutcome exportClientwise(db::Database &db, ReportKind kind, const ReportRequest &r, const QString &root, const QDate &day)
{
    ClientwiseOutcome out;
    out.folder = QDir(root).filePath(QStringLiteral("CURJDFLAG/") + day.toString(QStringLiteral("ddMMyyyy")));
    for (const ReportClient &c : reportClients(db, kind, r)) {
        try {
            const QString path = fifoCsvPath(root, day, kind, c.code);
            writeSheetCsv(path, reportGrid(db, kind, r, c.code));
            // Counted only after the write has returned, so a client is either in this count or in
            // failures, not in both.
            ++out.written;
        } catch (const DocumentError &e) {
            out.failures << c.code + QStringLiteral(": ") + e.text();
        } catch (const Refusal &e) {
            out.failures << c.code + QStringLiteral(": ") + e.text();
        }
    }
    return out;
}

QString FifoMailOutcome::message() const
{
    // withoutAddress is not tested here: its clients are named further down, but being listed
    // there does not by itself withhold the success line.
    const bool whole = mail.failed == 0 && mail.rejected == 0 && mail.unconfirmed == 0 && mail.stopped.isEmpty() && withoutFile.isEmpty();
    QString text = whole ? QStringLiteral("Report Emailed to Client Successfully\n") : QString();
    text += mail.message();
    if (!withoutAddress.isEmpty())
        text += QStringLiteral("\nWithout a mail address: ") + withoutAddress.join(QStringLiteral(", "));
    if (!withoutFile.isEmpty())
        text += QStringLiteral("\nNo file written:\n") + withoutFile.join(QLatin1Char('\n'));
    if (!mail.problems.isEmpty())
        text += QStringLiteral("\n") + mail.problems.join(QLatin1Char('\n'));
    return text;
}

FifoMailOutcome mailReports(db::Database &db, ReportKind kind, const ReportRequest &r, const FifoMailing &m,
                            const mail::MailRunObserver &observer)
{
    FifoMailOutcome out;
    mail::MailRunRequest run;
    run.documentType = FifoDocumentType;
    run.dateText = r.toText.trimmed();
    run.dataPath = m.root;
    run.exchange = m.exchange;
    run.excludeCertificate = true;
    run.path = mail::MailPath::Outlook;
    run.subject = FifoMailSubject;
    run.sender = m.sender;
    for (const ReportClient &c : reportClients(db, kind, r, ClientList::Mailing)) {
        // There is no skip here: a client without an address still gets a file and a row in the
        // mail run.
        if (c.email.isEmpty())
            out.withoutAddress << c.code;
        try {
            const QString path = fifoCsvPath(m.root, m.day, kind, c.code);
            writeSheetCsv(path, reportGrid(db, kind, r, c.code));
            // The row is added after the write, so the run is given only files that were written.
            run.rows << mail::MailRunRow{c.code, path};
        } catch (const DocumentError &e) {
            out.withoutFile << c.code + QStringLiteral(": ") + e.text();
        } catch (const Refusal &e) {
            out.withoutFile << c.code + QStringLiteral(": ") + e.text();
        }
    }
    // With no rows the run is not started and the mail result keeps its initial values.
    if (!run.rows.isEmpty())
        out.mail = mail::runMail(db, run, nullptr, m.smtp, observer);
    return out;
}

} // namespace kovra::fifo
