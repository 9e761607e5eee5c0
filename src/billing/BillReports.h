#pragma once

#include "common/Mail.h"
#include "report/Report.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

namespace kovra::db {
class Database;
}

namespace kovra::billing {

// A query and its bound values.
struct BillQuery {
    QString sql;
    QVariantList binds;
};

// --- the daily MTM bills ---

enum class DailyBillKind { FutureMtm, OptionPremium, AllBill };

struct DailyBillCriteria {
    QString exchange;
    QDate from, to;
    DailyBillKind kind = DailyBillKind::FutureMtm;
    QString branch, group;          // empty: all
    QString clientFrom, clientTo;   // empty first client: all
};

// The bills of the dates with the trade rows each covers: every trade row
// goes with the bill of its own type, so that a bill lists the rows it was
// made from, each once. Columns named as the layout binds them.
BillQuery DailyBillQuery(const DailyBillCriteria &criteria);

// --- the expiry bills ---

struct ExpiryBillCriteria {
    QString exchange;
    QDate expiry;
    bool options = false;           // the option expiry bills, else the futures'
    QString branch, group;
    QString clientFrom, clientTo;
};
BillQuery ExpiryBillQuery(const ExpiryBillCriteria &criteria);

// The bill layout "comtmbills": a bill per client and bill date, its trade
// rows, then its charges and its net amount.
report::ReportLayout BillLayout(const QString &title);
// The bills of a bill query, laid out by "comtmbills"; the company's name and
// address stand under the title.
std::shared_ptr<report::Report> BillReport(db::Database &db, const BillQuery &query, const QString &title);

// --- mailing the bills ---

struct BillRecipient {
    QString client, email;
};
// The clients with an address who have a bill the report shows, each once:
// the criteria of the report, for its first date only. A mailing without a
// date is refused.
QList<BillRecipient> DailyBillRecipients(db::Database &db, const DailyBillCriteria &criteria);
QList<BillRecipient> ExpiryBillRecipients(db::Database &db, const ExpiryBillCriteria &criteria);

// One mailing: for each recipient its own report is written to a file,
// mailed and logged in DIGITAL_LOGFILE (the row written before the mail
// leaves, then given the outcome); the file is removed once the mail is sent
// and kept beside a failure.
struct BillMailing {
    QString docType;                 // DIGITAL_LOGFILE's DOC_TYPE
    QString exchange;
    QDate date;
    QString sender;                  // the login id logged
    std::function<std::shared_ptr<report::Report>(const QString &client)> reportFor;
    std::function<QString(const QString &client)> fileFor;   // the path, its suffix the format
    std::function<QString(const QString &client)> subjectFor;
    MailSettings smtp;
};
struct BillMailResult {
    int sent = 0, failed = 0, withoutRows = 0;
    QStringList problems;
    // What the operator is told: the run's success text when every mail went, with the counts.
    QString message(const QString &success) const;
};
BillMailResult MailBills(db::Database &db, const QList<BillRecipient> &recipients, const BillMailing &mailing);

// The mail text file of a client's daily bill, in `folder`: the company's
// own in the operator's work folder (Session::workFolder).
QString DailyBillTextFile(const QString &folder, const QString &dateText, const QString &client);
// The PDF of a client's daily bill, in the folder of the date's digits, made
// where the text file goes.
QString DailyBillPdfFile(const QString &folder, const QString &dateText, const QString &client);

// Every expiry date of the contract master, newest first.
QList<QDate> ExpiryDates(db::Database &db);
// The earliest of them in the month of `today` (invalid when the month has none).
QDate FirstExpiryOfMonth(const QList<QDate> &expiries, const QDate &today);

// --- the GST invoices of a bill date ---

struct InvoiceCriteria {
    QString exchange;
    QDate date;
    QString client;                  // empty: all
};
// One invoice row per client and GST bill number whose GST is not 0, by client.
BillQuery InvoiceQuery(const InvoiceCriteria &criteria);
// The invoice layout "Bill_Invoice_Dav.rpt" of the program folder, where an
// installation may keep its own; else the one built into the program.
report::ReportLayout InvoiceLayout();
// The invoices laid out by that file, on A4 portrait.
std::shared_ptr<report::Report> InvoiceReport(db::Database &db, const InvoiceCriteria &criteria);
// The clients the export writes an invoice for: billed on the date, of a
// branch and account group that take invoices, with GST on the date.
QStringList InvoiceClients(db::Database &db, const InvoiceCriteria &criteria);
// The exported invoice of a client, in `folder` (Session::workFolder).
QString InvoicePdfFile(const QString &folder, const QString &client);

struct InvoiceExport {
    QStringList written;             // the clients whose invoice was written
    QStringList problems;            // "client: why" of those left without one
};
// Writes the invoice of each of InvoiceClients(); `beforeEach` is told each
// client first. A client whose code cannot name a file is named in the
// problems and the others still get theirs.
InvoiceExport ExportInvoices(db::Database &db, const InvoiceCriteria &criteria, const QString &folder,
                             const std::function<void(const QString &client)> &beforeEach = {});

} // namespace kovra::billing
