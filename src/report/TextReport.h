#pragma once

#include "report/ReportBands.h"

namespace kovra::report {

// The report as fixed-width text for dot-matrix printers: every page starts
// with the title, the text fields, "Page n of m" and the column headings, holds
// at most layout.linesPerPage lines, and pages are parted by a form feed. A
// header of a group that breaks pages starts a new page.
QString textReport(const ReportLayout &layout, const std::vector<Band> &bands);
// Writes it to a file (Latin-1, as the printers read it), as it is laid out;
// `lineCount` lines come from `bands` (for the page count).
void writeTextReport(const QString &path, const ReportLayout &layout, const std::vector<Band> &bands);
void writeTextReport(const QString &path, const ReportLayout &layout, BandSource &bands, const LineCount &lineCount);

// Text that a form laid out itself, as report.txt of workFolder() (Latin-1).
void writeReportFile(const QString &text);

// The print batch files of the program folder: "print", "printcont" (contract
// notes), "printvou" (vouchers), "printview" (tax registers).
// NAME.sh of the program folder, its name matched without regard to case
// ("PRINTCONT" runs printcont.sh), the one of the exact name first; empty
// when there is none. Throws a Refusal naming the file and why when none
// may run: a batch runs in the operator's name, so only one that no one but
// root and the program folder's owner could have written or put there
// (sharedFileProblem). The name must be a plain file name
// (std::invalid_argument).
QString printBatchFile(const QString &name);
// What became of a print: sent, or why not, in the operator's words.
struct PrintOutcome {
    bool sent = false;
    QString text;
};
// Every print that runs a batch runs it here: printBatchFile(NAME) in
// workFolder() (where report.txt is), waited for at most 30 seconds (the
// windows painting meanwhile). Sent: "report.txt sent to the printer by
// print.sh" (with the batch's last line, if it said something); a batch that
// failed is told with its exit status and last line, a missing one with
// "<Name>.sh File is Missing in Program Folder!", and one still running
// when the wait ends is left to go on by itself. Throws when the batch
// cannot be started.
PrintOutcome printThroughBatch(const QString &name);
// printThroughBatch, its outcome shown to the operator (title "Message");
// true when the report was sent.
bool runPrintBatch(const QString &name);
// How long a print waits for its batch, in milliseconds; tests shorten it.
void setPrintBatchWait(int ms);
// The message for a missing batch file.
QString missingBatchMessage(const QString &name);

} // namespace kovra::report
