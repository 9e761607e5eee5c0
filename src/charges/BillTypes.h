#pragma once

#include "common/CompanySettings.h"
#include "core/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kovra::charges {

// The four bill types and what each selects of a day's trade rows.
inline const QString kDlyMtm = QStringLiteral("DLYMTM");   // futures not expiring on the trade date
inline const QString kDlyExp = QStringLiteral("DLYEXP");   // futures expiring on the trade date
inline const QString kOptDly = QStringLiteral("OPTDLY");   // options, but exercise and assignment
inline const QString kOptExp = QStringLiteral("OPTEXP");   // exercise and assignment
// Bills of the older expiry numbering, cancelled with the expiry bills.
inline const QString kOldExpiryPrefix = QStringLiteral("MTMEDY");
inline const QString kOldOptionExpiryPrefix = QStringLiteral("OPTEDY");
// The client code of the common rate rows and the open end of every period.
inline const QString kCommonCode = QStringLiteral("ZZZZZZ");
inline const QDate kOpenEnd = QDate(2050, 12, 31);

inline bool isOptionBill(const QString &billType) { return billType.startsWith(QLatin1String("OPT")); }
inline bool isExpiryBill(const QString &billType) { return billType.endsWith(QLatin1String("EXP")); }

// "DLYMTM/C1001-0506": the bill type, the client and day and month of the trade date.
QString billNumber(const QString &billType, const QString &client, const QDate &tradeDate);

// The condition on CUTRNMAST rows (columns unqualified) that selects the rows
// of a bill type; "1=1" for any other bill type.
QString billTypeCondition(const QString &billType);

// The two ends of money: amounts to the paisa (half away from zero, as the
// database rounds) and whole rupees.
Decimal roundAway(const Decimal &v, int places);
inline Decimal paise(const Decimal &v) { return roundAway(v, 2); }
inline Decimal rupees(const Decimal &v) { return roundAway(v, 0); }
// The smallest whole number of rupees not below the amount (the database's CEIL).
Decimal rupeesUp(const Decimal &v);

// A client's switch for one charge: "C" charged, "P" paid back, "N" none.
// Empty reads as `empty`; anything else charges.
QString chargeSwitch(const QString &value, const QString &empty = QStringLiteral("C"));
// True for the paying brokerage method (a method beginning with "P", any case).
bool isPayingMethod(const QString &brokerageMethod);

} // namespace kovra::charges
