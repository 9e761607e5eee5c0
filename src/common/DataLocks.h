#pragma once

#include "db/Database.h"

#include <QDate>
#include <QString>

namespace kovra {

// The words every caller shows (title "Validate", critical icon) when a check answers true.
inline const QString DataLockedMessage = QStringLiteral("Data is Locked for this date! Contact ADMIN to Release Lock ");

// Trades and postings of MCX, NSE and NCDEX dated on or before the exchange's
// lock date less the user's unlock days for it (NSE and NCDEX both count the
// NCDEX unlock days) are locked; BSE, USE, SGX and NMCE
// trades never are. Any other exchange code is refused (a Refusal),
// and so is a user without a user row.
bool IsTradeLocked(db::Database &db, const QDate &tradeDate, const QString &userId, const QString &exchange);

// Vouchers dated before the lock date less the user's voucher unlock days are
// locked; the limit day itself is open. When the exchange has a lock date it
// is stored in `VouLockDate`; otherwise that is left as it was.
bool IsVoucherLocked(db::Database &db, const QString &exchange, const QDate &voucherDate, const QString &userId,
                     QDate &VouLockDate);

// May the user change opening balances of accounts of this group?
bool CanEditOpBalance(db::Database &db, const QString &groupDescription, const QString &userId);

} // namespace kovra
