#pragma once

#include "common/Mail.h"
#include "positions/NetPosReport.h"

#include <functional>

namespace kovra::positions {

// The statements of the client-wise net position: the report of the form's
// choices narrowed to one client, group or branch, as a text file (60 lines a
// page, at 15 characters an inch) or a PDF, and mailed. A run works on its
// own copy of the choices: the form's boxes stay as they were.
struct NetPosOutput {
    NetPosArgs args;             // the form's choices
    NetPosCompanyInfo company;   // name, settings key, program folder
    QString multiGroup;          // "Multi Group": group codes parted by commas
    QString clientGroup;         // "Client Group": an ACGROUP id
    QDate dbDate;                // today by the database's clock: the export runs' folder
};

// --- the text and PDF files ------------------------------------------------------------

// "report.txt" in `folder` without a client; with one, NetPos_<client>.txt
// (mail) or NetPos_<client>_<first five of the company>.txt (batch export).
QString netPosTextName(const QString &folder, const QString &client, const QString &company = QString(), bool batch = false);
// The export runs' names: key_DAV_ASON_ddmmyyyy.txt or key_DAV_DTRNG_ddmmyyyy_ddmmyyyy.txt.
QString exportRunName(const NetPosArgs &args, const QString &key);
// <folder>/<d>/NetPosition_<d>_<client>.pdf, d the first date as ddmmyyyy.
QString clientPdfName(const QString &folder, const NetPosArgs &args, const QString &client);

// The report narrowed to a client (both ends of the client range), or as it is.
NetPosArgs forClient(const NetPosArgs &args, const QString &client);

// Writes the report of `args` to `path` as text (.txt) or PDF (.pdf): complete
// or not at all (a temporary file renamed into place). Returns the rows written.
qint64 writeNetPosFile(db::Database &db, const NetPosArgs &args, const NetPosCompanyInfo &company, const QString &path);

// CONETPOS_EXPORT: report.txt, or the client's text for mail, in `folder`.
QString CONETPOS_EXPORT(db::Database &db, const NetPosArgs &args, const NetPosCompanyInfo &company, const QString &folder,
                        const QString &client);
// CONETPOS_EXPORT_new: report.txt, or the client's file for the batch export.
QString CONETPOS_EXPORT_new(db::Database &db, const NetPosArgs &args, const NetPosCompanyInfo &company,
                            const QString &folder, const QString &client);
// CONETPOS_EXPORT_new1: the file `name` in the folder of the database's date.
QString CONETPOS_EXPORT_new1(db::Database &db, const NetPosOutput &output, const QString &name);
// conet_Export_PDF: the client's PDF in the folder of the first date.
QString conet_Export_PDF(db::Database &db, const NetPosArgs &args, const NetPosCompanyInfo &company, const QString &client);

// --- the export runs ----------------------------------------------------------------------

enum class ExportRun { Client, Group, Pdf, Branch };

// The keys of a run: the clients, groups or branches with trades of the
// report's dates in the report's trade table, narrowed by the exchange,
// client range, symbol, branch, "Multi Group", "Client Group" and the user's
// scope (values bound); in code order.
QStringList exportKeys(db::Database &db, const NetPosOutput &output, ExportRun run);

struct RunResult {
    QStringList files;     // written
    QStringList problems;  // a key or client that could not be written, and why
    int sent = 0;          // mails accepted by the server
    int failed = 0;        // mails not sent
    int noAddress = 0;     // clients without a mail address
    bool empty = true;     // nothing to do: no key, no recipient
    QString message(const QString &done) const;
};

using RunProgress = std::function<bool(int done, int total)>;

// One file per key: the client, group and branch runs write the export-run
// texts, the PDF run the clients' PDFs. A key that cannot name a file, or a
// report that fails, is reported and the run goes on with the next key.
RunResult runExport(db::Database &db, const NetPosOutput &output, ExportRun run, const RunProgress &progress = {});

// --- mail -----------------------------------------------------------------------------------

enum class MailRoute { OutlookExpress, Outlook, Pdf };

using NetPosRecipient = MailRecipient;

// "E-Mail": the distinct clients that have trades in the report's trade
// table and dates (narrowed as the report is), with their addresses (empty
// for a client without one: the mail run names it).
QList<NetPosRecipient> mailRecipients(db::Database &db, const NetPosArgs &args);
// "E-Mail (PDF)": the distinct clients billed on the first date.
QList<NetPosRecipient> pdfMailRecipients(db::Database &db, const NetPosArgs &args);

// The subject and body of each route.
QString netPosMailSubject(MailRoute route, const QString &exchange, const QString &client);
QString netPosMailBody(MailRoute route);

using MailSender = std::function<void(const MailMessage &)>;
// One statement per recipient, written and mailed; one DIGITAL_LOGFILE row per
// client ("NetPosition"), written after the send with its outcome. A
// statement is deleted once its mail went out; one whose mail failed is kept.
RunResult mailNetPositions(db::Database &db, const NetPosOutput &output, MailRoute route,
                           const QList<NetPosRecipient> &recipients, const MailSender &send, const QString &user,
                           const RunProgress &progress = {});

} // namespace kovra::positions
