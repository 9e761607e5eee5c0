#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::contractnotes {

// Contract numbers. Every path that numbers notes (the contract note run, the
// report form's export, the custodian printing form) draws its serials from
// one counter per table, exchange and period, in the same transaction that
// writes the numbers: a client-day of an exchange gets exactly one number
// whichever path asks first, two sessions numbering at once never share a
// serial, and the serials of one day's run follow each other without a gap.
//
// A period is the exchange's contract-number series: from its start date
// (CUPARA.COCONTINITDATE) on; a trade date before the start date continues
// the series before it; without a start date the exchange has one series.
// A counter takes over the highest serial already written in its period, so
// numbers given before it existed are never given again.

// Which notes a numbering writes: ordinary notes from CUTRNMAST into
// CUPARTYCONT, or the notes of custodial trades from CUCTRNMAST into
// CUPARTYCONT_CUST (a series of its own).
enum class NoteBook { Ordinary, Custodial };

QString tradeTableOf(NoteBook book);
QString contractTableOf(NoteBook book);

// The contract number text of a serial: the exchange ("MSEI" for MCX), "/" and
// the serial.
QString ContractNoText(const QString &exchange, qint64 serial);

// What the contract note form ("Contract Note", contgen) numbers.
struct NumberingRequest {
    QString exchange;
    QDate from, to;
    QString branch;                  // empty: every branch
    QString clientFrom, clientTo;    // clientFrom empty: every client
    bool includeClosed = false;      // "Include CL Transactions"
    NoteBook book = NoteBook::Ordinary;
};

struct NumberedDay {
    QDate date;
    int notes = 0;
    qint64 firstSerial = 0, lastSerial = 0;
};

// Refuses, before anything is written: an empty exchange or first date, a
// last date before the first, and a run while the latest earlier trade date
// of the exchange's series (its clients with contract notes, its usual trades)
// has no contract note at all ("Previous Contract Notes are Not Generated!").
void CheckNumbering(db::Database &db, const NumberingRequest &request);

// Numbers the client-days of each trade date of the range that have trades
// of the exchange, a client with contract notes on the exchange and no number
// yet; each date in one transaction. Call CheckNumbering first.
QList<NumberedDay> NumberContractNotes(db::Database &db, const NumberingRequest &request);

// The client-days of the request (its dates, branch and clients) that have
// their number already: the notes, their trades, and the last number given.
struct NumberedBefore {
    int notes = 0;
    qint64 trades = 0;
    QString last; // "NSE/240"
};
NumberedBefore NumberedNotes(db::Database &db, const NumberingRequest &request);

// What a numbering of the request did, for the operator: "Contract Note
// Generated Successfully", then the notes numbered, or why there was none to
// number (the dates hold no trades of the exchange, or none of a client
// chosen with contract notes, or all are numbered already: how many, and the
// last number).
QString NumberingDoneText(db::Database &db, const NumberingRequest &request, const QList<NumberedDay> &days);

// The latest numbered trade date of the exchange in the book (invalid when none).
QDate LatestNumberedDate(db::Database &db, const QString &exchange, NoteBook book = NoteBook::Ordinary);

// The last contract number of the exchange's current series, for the heading
// "Last Contract Note No .NSE/57 Date : 05-03-2024"; empty when none.
QString LastContractNoteText(db::Database &db, const QString &exchange);

// What the contract note report's export numbers (its clients marked for
// contract notes, FOCONTGEN "Y"), on the session's exchange.
struct ReportNumberingRequest {
    QString exchange;
    QDate from;
    bool dateRange = false;          // from the date onward instead of the date alone
    QString branch, group, client;   // each empty: no condition
};
// The same numbering as the contract note form, for these client-days;
// returns the notes numbered.
int NumberReportNotes(db::Database &db, const ReportNumberingRequest &request);

// --- custodian notes: one number per contract side of a client's custodial
// trades of a day, with one GST bill number per client and day ---

// The serial the next custodian numbering of the exchange and trade date starts with.
qint64 NextCustodianSerial(db::Database &db, const QString &exchange, const QDate &date);

// Numbers the contract sides of the exchange and date (of one client when
// given) of clients that have custodial trades, contract notes on the exchange
// and no custodian numbers of the day yet; all in one transaction. Returns the
// sides numbered. Refuses an empty exchange or an invalid date.
int NumberCustodianNotes(db::Database &db, const QString &exchange, const QDate &date, const QString &client);

// The GST bill number text: "CX", the state code, "/", the month as MAR24, "/", the serial.
QString CustodianGstBillNo(const QString &stateCode, const QDate &date, qint64 serial);

} // namespace kovra::contractnotes
