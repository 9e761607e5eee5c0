#pragma once

#include "report/ReportLayout.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::contractnotes {

// What the contract note report form ("Contract Note", contfo) reports: the
// session's exchange, a trade date, a client range, the user's branch scope.
struct NoteReportRequest {
    QString exchange;
    QDate date;
    QString clientFrom, clientTo;   // the standard report: a range when both are given
    QString client;                 // the pre-printed report: one client when given
    QString userFlag, userBranch, userSubBranch;   // "BRANCH"/"SUBBRANCH" scope of the user
};

// The standard report: every numbered trade of the date (not brought or
// carried forward) with the firm, the client's branch and the day's bill
// charges of the exchange; grouped by client, with the note's buy and sale
// values (trade value less brokerage) totalled.
report::ReportTable StandardNoteRows(db::Database &db, const NoteReportRequest &request);
report::ReportLayout StandardNoteLayout(const NoteReportRequest &request);

// The pre-printed report: option trades of the date (with their number when
// the client-day has one) and numbered futures trades, with the STT and the
// ledger's taxes of the day's bills. `linesPerPage` of the text print.
report::ReportTable PrePrintedNoteRows(db::Database &db, const NoteReportRequest &request);
// The layout: "focont.rpt" of the program folder when there is one, else the
// program's own; lines per page from CUPARAMETERS.CONTLINE (35 when empty).
report::ReportLayout PrePrintedNoteLayout(db::Database &db, const NoteReportRequest &request);
int PrePrintedLinesPerPage(db::Database &db);

// The contract numbers of a date range (and client range when both are
// given), of every exchange, with the client's name, by date and client
// ("Contract Note View").
report::ReportTable ContractNumberList(db::Database &db, const QDate &from, const QDate &to, const QString &clientFrom,
                                       const QString &clientTo);

// The fixed-width helpers of the text layouts: the text padded with blanks
// in front (LPAD) or behind (RPAD) to the width; a longer text is returned as
// it is, never cut; a width below 0 counts as 0.
QString LPAD(const QString &text, int width);
QString RPAD(const QString &text, int width);
// A typed date given its dashes: "050124" -> "05-01-2024", "05012024" ->
// "05-01-2024"; an empty text or one with "-" third is left alone. The
// result is not checked: the caller does (IsValidDate).
QString setdateformat(const QString &text);
// A number column as text: its plain digits ("1000005001"); empty for null.
QString numberText(const QVariant &v);

} // namespace kovra::contractnotes
