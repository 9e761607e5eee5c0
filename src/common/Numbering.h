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

} // namespace kovra
