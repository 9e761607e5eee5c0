#pragma once

#include "contractnotes/PrePrintedPage.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::contractnotes {

// What the note form's View asks of a pre-printed layout: the notes of the
// exchange in the period, of the branch and client range when given, within
// the user's branch scope.
struct PrePrintedRequest {
    QString exchange;
    QDate from, to;
    QString clientFrom, clientTo;   // no client condition when clientFrom is empty
    QString branch;                 // empty: every branch
    QString userFlag, userBranch, userSubBranch;   // "BRANCH"/"SUBBRANCH" scope of the user
    bool withoutTaxes = false;      // "Without Taxes" (a layout with that choice)
};

// The request's own faults, refused with a message naming them: no date,
// a period that ends before it begins, a from-client without a to-client.
void checkPrePrintedRequest(const PrePrintedRequest &request);

// Writes the notes of the request in the layout, line by line in Latin-1, to `out`, by
// contract number: a note for each contract note number of the period (with
// the client's rows the layout needs), its trades (not brought or carried
// forward, of contracts of the exchange), and the client's bills of the
// note's exchange and date. A trade without quantity or price, or of a
// contract whose market lot is 0, is refused, naming the client, the date
// and the trade. Returns the number of notes.
int writePrePrintedNotes(db::Database &db, const PrePrintedLayout &layout, const PrePrintedRequest &request,
                         const NoteLineSink &out);

// The run of View: checks the request and that the print batch PRINTCONT.sh
// is in the program folder, writes report.txt of workFolder() whole
// (Latin-1, CR LF, through the document writer: an earlier report.txt stays
// as it was when anything fails) and runs the batch (report::printThroughBatch):
// refused with what the batch said when it failed; `printed` gets what it
// said when it sent the notes. Refuses an empty selection. Returns the number
// of notes.
int runPrePrintedNotes(db::Database &db, const PrePrintedLayout &layout, const PrePrintedRequest &request,
                       QString *printed = nullptr);
// Its two halves: report.txt written (the database read, no window
// touched), and the batch run over it (the windows turning meanwhile),
// which returns what the batch said once it sent the notes.
int writePrePrintedFile(db::Database &db, const PrePrintedLayout &layout, const PrePrintedRequest &request);
QString printPrePrintedFile();

// The message of a run that printed.
inline constexpr const char *kPrePrintedDone = "Contract Notes  Genrated";

} // namespace kovra::contractnotes
