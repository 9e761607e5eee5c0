#pragma once

#include "db/Database.h"

#include <QDate>
#include <QString>

namespace kovra {

// Serial numbers. Each is drawn and its counter advanced in one statement, so
// two sessions asking at the same moment never get the same number; inside the
// caller's transaction the draw commits or rolls back with the caller's work
// (and another session asking for the same counter waits for that).

// The next number of a type ("BPV", "JV", ...) on a date; every type counts
// from 1 again on every date. A type longer than 10 characters is refused.
qint64 NextBillNo(db::Database &db, const QString &type, const QDate &date);

// The next number of a voucher series (voucher type followed by series name),
// as seven digits with leading zeros. A monthly series counts from 1 in every
// month, a series without restart (VOU_SERIES.MONTHLY "N") runs on for ever.
QString NextVoucherNo(db::Database &db, const QString &seriesKey, const QDate &date);

// "N" for a series without restart, otherwise the stored flag or "Y".
QString IsMonthlySeries(db::Database &db, const QString &seriesKey);

// The next GST invoice serial of the date's month, the dealing state and the
// invoice prefix: one above both the last serial issued here and the highest
// GSTNO of such invoices already in the ledger.
qint64 NextGstBillNo(db::Database &db, const QString &prefix, const QString &stateCode, const QDate &date);
// The same for `count` invoices at once, in one statement: the first of
// `count` consecutive serials, all of them taken.
qint64 NextGstBillNos(db::Database &db, const QString &prefix, const QString &stateCode, const QDate &date, qint64 count);

// The NSE client registration files of a day, whichever of the two NSE
// windows writes them, share one counter (UCCHISTORY). The next file number
// of the day, drawn in one statement, above `atLeast` too (the highest file of
// the day in the folder it goes to): a day numbers 99 files at most, and the
// hundredth is refused. Numbers are unique, not gapless: a file that could not
// be written leaves its number unused.
qint64 NextUccFileNo(db::Database &db, const QDate &day, qint64 atLeast = 0);
// How many files the day has numbered so far (the next is one more).
qint64 UccFilesOfDay(db::Database &db, const QDate &day);

// The batch files of the other exchanges' registrations: the next batch of a
// day for an exchange, drawn in one statement, one above both the last batch
// drawn here and the highest recorded in the window's batch table
// (`batchTable`: BATCHFILE or USEBATCHFILE), so that two files of a day never
// share a number, recorded or not.
qint64 NextUccBatchNo(db::Database &db, const QString &batchTable, const QString &exchange, const QDate &day);
// The highest batch of the day drawn or recorded so far; 0 when none.
qint64 LastUccBatchNo(db::Database &db, const QString &batchTable, const QString &exchange, const QDate &day);

} // namespace kovra
