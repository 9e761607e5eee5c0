#pragma once

#include "accounts/VoucherBasics.h"
#include "common/LedgerQuery.h"
#include "common/Mail.h"
#include "report/Report.h"

#include <functional>
#include <memory>

namespace kovra::accounts {

// The ledger statements of the clients that the filters admit.
struct StatementArgs {
    QDate from, to;
    QString exchange = QStringLiteral("All");
    QString groupCode;    // GROUPCODE; empty: every group
    QString fromClient, toClient; // a range of codes; empty: every client
    QString branch;       // BRANCHIND
    QString clientGroup;  // GROUPCLIENT
    bool acknowledgement = false;
    bool ignoreOpening = false;
    bool activeOnly = false;
    bool excludeMargin = false;
};

// Refuses an empty, malformed or inverted range and unknown client codes.
void checkStatementArgs(db::Database &db, const StatementArgs &args);

// The statement rows (ack, ReportMsg, FDate, TDate, wdate, narr, billno, chqno,
// trn_flag, party_cd, Debit, Credit, Total, par_name, add1, add2, phnos,
// trn_id, then the columns LedgerLineOrder orders by): one opening row per
// client, then its postings of the period; not ordered. trn_id is the ledger
// line's key (none on the opening row): it breaks every tie of an order.
BuiltQuery statementQuery(db::Database &db, const StatementArgs &args);

// The layout ComFinled over the rows of a statement query (this one or the
// client ledger's): per client, opening row first, then its lines in the
// ledger's order by `orderBy` (the ledger window's "Order By", LedgerLineOrder),
// with a running balance, the report footer and, when asked, the acknowledgement.
std::shared_ptr<report::Report> statementReport(db::Database &db, const BuiltQuery &query, const QString &company,
                                                const QDate &from, const QDate &to,
                                                const QString &orderBy = QStringLiteral("Date"));
// A statement query in the order statementReport reads it: per client its
// opening row, then its lines in the ledger's order (LedgerLineOrder).
BuiltQuery orderedStatementQuery(const BuiltQuery &query, const QString &orderBy = QStringLiteral("Date"));

// --- statement files and mail -------------------------------------------------------

struct StatementFiles {
    QString exportPath;          // empty: `workFolder`
    QString workFolder;          // the company's (Session::workFolder); empty: the operator's own work folder
    bool pdf = false;            // "Export In PDF"
    bool clientFolders = false;  // "ClientWise Folder"
    bool alternateNaming = false; // the alternate PDF naming
};

struct StatementClient {
    QString code, email;
};

// The clients that get a statement file: those with postings in the period
// (and an e-mail address when `withEmail`).
QList<StatementClient> statementClients(db::Database &db, const StatementArgs &args, bool withEmail);

// The folder and file a client's statement goes to.
QString statementFile(const StatementArgs &args, const StatementFiles &files, const QString &client);

struct StatementResult {
    QString client, email, file;
    QString error; // empty: written (and, for a mailing, sent)
};

// Writes one statement file per client, reading the statements of all of them
// in one pass. A client whose code cannot name a file is reported, not written.
// `progress` may cancel between clients.
QList<StatementResult> writeStatementFiles(db::Database &db, const StatementArgs &args, const StatementFiles &files,
                                           const QList<StatementClient> &clients, const QString &company,
                                           const std::function<bool(int done, int total)> &progress = {});

// Mails each written statement to its client through the company's mail
// server, with one log row (DIGITAL_LOGFILE) and one result per client.
using MailSender = std::function<void(const MailMessage &)>;
void mailStatements(db::Database &db, QList<StatementResult> &results, const MailSender &send, const QString &user,
                    const QString &exchange, const QDate &fileDate);

// Dos Print: the statement of the selection as report.txt in the program folder.
QString statementTextPrint(db::Database &db, const StatementArgs &args, const QString &company);

// --- the statement grid ---------------------------------------------------------------------

struct FinledGridRow {
    enum Kind { ClientHeading, Entry, ClientTotals, GrandTotals, Blank } kind = Entry;
    QStringList cells; // columns 1 to 7
};

// The grid of the statements: per client a heading, its entries with a
// running balance and its totals, then the grand totals. `formulaTotals`
// writes the client totals as sums over the client's entry rows (rows of the
// grid counted from 1, headings included; `firstRow` is the grid row of the
// first of `rows`).
QList<FinledGridRow> finledGridRows(db::Database &db, const StatementArgs &args, bool formulaTotals, int firstRow = 6);
bool finledFormulaTotals(const QString &companyName);

// The whole sheet of the grid: the company, its address, the title, an empty
// row and the headings, then the rows.
QList<QStringList> finledSheet(const QString &company, const QString &address, const QDate &from, const QDate &to,
                               const QList<FinledGridRow> &rows);
// FinLedger.csv and the workbook (amounts as numbers, formulas as their text).
void writeFinledCsv(const QString &path, const QList<QStringList> &sheet);
void writeFinledWorkbook(const QString &path, const QList<QStringList> &sheet);

} // namespace kovra::accounts
