#pragma once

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

// The named behaviours and special dates of the company's configuration
// (see core/Settings.h: environment KOVRA_<NAME>, else the settings file's
// [company.<CODE>] or [general] section). Dates are "dd-mm-yyyy"; lists are
// separated by commas.
struct CompanySettings {
    // On an option expiry bill, stamp duty, TAX1 and TAX3 go on the strike turnover.
    bool OptExpOnStrikeTurnover = false;
    // On an option expiry bill, TAX1 leaves out rows at price 0.
    bool Tax1ExpiryNonZeroPrice = false;
    enum class Tax2Basis { Premium, StrikePlusPremium, Strike };
    // Value basis of TAX2 on option expiry bills ("premium", "strike+premium", "strike").
    Tax2Basis Tax2ExpiryBasis = Tax2Basis::Premium;
    // TAX3 leaves out trades executed on BSE.
    bool Tax3ExcludeBse = false;
    // Stamp duty of an option expiry bill on the strike price.
    bool StampOptExpOnStrike = false;
    // GST bill numbers taken from PARTYCONT_NEW after posting.
    bool GstBillNosFromPartyCont = false;
    // The bill posting form opens with "Brokerage on Expiry" unticked.
    bool ExpiryBrokerageOff = false;
    // The option bill posting form opens with "Brokerage on Expiry" unticked.
    bool OptionExpiryBrokerageOff = false;
    // Offline charges only on the terminals listed in the call-and-trade master.
    bool OfflineChargeOnListedCtcl = false;

    // Days on which an exchange traded although the calendar marks them as a
    // Sunday or a holiday (special sessions): billed like working days, and a
    // working day for the previous-day look-up. Setting "SpecialTradingDays".
    QList<QDate> SpecialTradingDays;
    // From this date the symbols of TRNX_SYMB bear the transaction charge
    // (setting "TrnxSymbChargedFrom").
    QDate TrnxSymbChargedFrom;
    // On BSE before this date a brought-forward row keeps the reference rate
    // of the row it came from (setting "BseRefPriceFrom").
    QDate BseRefPriceFrom;
    // Cross-currency symbols whose prices turn into rupees by the reference
    // rate of the day (setting "CrossCurrencySymbols").
    QStringList CrossCurrencySymbols;

    bool isSpecialTradingDay(const QDate &d) const { return SpecialTradingDays.contains(d); }

    // The settings of a company (its three-letter code; empty: the general ones).
    static CompanySettings load(const QString &company);
    // The values a company gets when nothing is configured.
    static CompanySettings defaults();
};

} // namespace kovra::charges
