#pragma once

#include "common/RunStages.h"
#include "exports/RecordLayout.h"

#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::exports {

// The client registration (UCC) files: every new client is registered with
// each exchange before he trades there. The firm sends the exchange a file of
// its clients and marks each client it sent (EXPFLAG "Y" on his row of the
// exchange), so that the next incremental file sends only the rest.
//
// Every window runs one export: its choices are checked and the clients
// selected (a Refusal before anything is written); the file's number is drawn
// (unique, in one statement); the file is written whole, owner-only, in
// client-code order; then, once the operator has seen it and said Yes, the
// clients whose lines were written are marked and the batch recorded, in one
// transaction. No leaves no mark.

// What the two NSE windows choose.
struct NseChoice {
    bool newLayout = false;    // the 263-field window: only clients active on NSE
    bool incremental = true;   // "Incremental": only clients not yet sent
    bool actualCode = true;    // "Actual Code", else the NSE short code
    QDate openedFrom, openedTo; // both valid: account opening dates within
    QString clientCode;        // one client only, exactly as typed
    QDate tradedFrom, tradedTo; // both valid: the activity filter
    bool active = true;        // "Active": traded in the range; else not
    // "Mandatory Fields"
    bool panNo = true, address1 = true, address2 = true, address3 = false, pinCode = true;
    bool missingPanOrAddressOnly = false;
};

// The windows of the other exchanges.
enum class UccWindow { Use, Mcx, Bse };

struct UccChoice {
    UccWindow window = UccWindow::Use;
    QString exchange;          // the window's own, or NCDEX where it offers it
    bool incremental = false;
    bool actualCode = true;    // "Actual Code", else "Short Code"
    QDate from, to;            // both valid under Incremental: introduction dates within
    bool newMcxLayout = true;  // "New UCC Format (MCX)"
    QString bseFileName;       // the BSE window's file name, as the operator left it
};

// A file written and not yet marked.
struct UccWritten {
    QString path;
    QString exchange;          // whose rows a Yes marks
    QString number;            // the file's or batch's number as written ("01"); empty for BSE
    QStringList written;       // the clients whose lines were written, in file order
    QStringList cleaned;       // of those, the ones a separator or line break in a value was blanked for
    bool marks = true;         // whether a Yes marks (not for a full NSE file)
    QString batchTable;        // the table a Yes records the batch in; empty for none
    QDate day;
    qint64 batchNo = 0;
};

// --- the NSE windows ----------------------------------------------------------
// "UCI_", the day as yyyymmdd, ".T" and the day's number in two digits at least.
QString nseFileName(const QDate &day, qint64 number);
// The highest number of the day's files in `folder` (0: none), which the
// next file's number passes, so that a file of the day there (another
// company's, or one written before the count was begun again) is never
// replaced.
qint64 nseFilesInFolder(const QString &folder, const QDate &day);
// The name the next file of the day would get, in `folder`.
QString nseProposedPath(db::Database &db, const QString &folder);
// The clients the choice selects, in client-code order.
QList<Record> nseClients(db::Database &db, const NseChoice &choice);
// Writes the file into the folder of `path` under the day's numbered name
// (whatever name `path` ends in: the number must match the header and never
// repeat). Refuses a missing folder, a missing member id, an empty selection
// and the day's hundredth file.
UccWritten writeNseFile(db::Database &db, const NseChoice &choice, const QString &path);

// --- the USE, MCX and BSE windows ---------------------------------------------
// The batch table of a window's file for an exchange: USEBATCHFILE,
// BATCHFILE (MCX's, and NCDEX's from either window), or none for BSE.
QString batchTableOf(UccWindow window, const QString &exchange);
// The batch's text: two digits at least.
QString batchText(qint64 batch);
// The file name for an exchange of a window on a day with a batch; empty
// without the exchange's member id (the window offers no name then).
QString uccFileName(UccWindow window, const QString &exchange, const QDate &day, const QString &memberId, qint64 batch);
// The name the window offers now: the next batch of the day.
QString uccProposedFileName(db::Database &db, UccWindow window, const QString &exchange);
QList<Record> uccClients(db::Database &db, const UccChoice &choice);
// Writes the exchange's file into `folder`. Refuses a missing folder, a
// missing member id, an empty selection and a client without the PAN or
// address the file needs.
UccWritten writeUccFile(db::Database &db, const UccChoice &choice, const QString &folder);

// --- every window -------------------------------------------------------------
// Marks the written clients as sent and records the batch, in one
// transaction; returns the clients marked.
int markUccClients(db::Database &db, const UccWritten &file);

// The question the window asks once the file is written; the run marks on Yes.
using UccConfirm = std::function<bool(const UccWritten &)>;
struct UccOutcome {
    UccWritten file;
    bool confirmed = false;
    int marked = 0;
};
// The one run of every window: write, ask (no transaction open), mark.
UccOutcome runUccExport(db::Database &db, const std::function<UccWritten()> &write, const UccConfirm &confirm);
// The same in stages (a window's: the writing and the marking off its
// thread, the question on it between them).
UccOutcome runUccExport(const RunStages &stages, const std::function<UccWritten(db::Database &)> &write, const UccConfirm &confirm);
// What the question says of a written file: where it is, how many clients
// it holds, and whose values had a separator or line break blanked.
QString uccFileDetails(const UccWritten &file);
// What the run did, in the operator's words: the clients written and marked,
// and whose values were blanked.
QString uccSummary(const UccOutcome &outcome);

// --- the pending list ---------------------------------------------------------
// The clients of an exchange no UCC file has marked: code, name, PAN, branch,
// in client-code order; with `withoutPan` / `withoutAddress` only those
// lacking the PAN / the first address line.
QList<QStringList> pendingUccClients(db::Database &db, const QString &exchange, bool withoutPan, bool withoutAddress);

} // namespace kovra::exports
