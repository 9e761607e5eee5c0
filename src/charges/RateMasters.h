#pragma once

#include "charges/RatePeriods.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::charges {

// The five rate masters on the one period chain. Each takes the operator's
// boxes as typed, refuses what cannot be stored (kovra::Refusal, before any
// transaction) and returns the message to show when the work is done.
//
// A save applies to the chosen period when `newStart` is empty, otherwise it
// closes the chosen (latest) period and opens the new one to the open end.

// Who changed a tax master row, written with every change.
struct ChangeStamp {
    QString user;
    QString machineIp;
};

// --- tax master ---

struct TaxMasterKey {
    QString exchange, taxType, code;
    QString codeType = QStringLiteral("CLIENT"); // "CLIENT", "STATE", "BRANCH"
};

// The value boxes as typed; empty boxes are empty strings.
struct TaxMasterValues {
    QString taxPer, maxTax, futPer, optPer, futInt, passiveTax, optPassiveTax;
    QString spFlag = QStringLiteral("P"); // "P", "S", "SP"
    bool sepStamp = false, sepTrnx = false, sepTax1 = false;
    bool fixAmt = false;
};

// The key's chain; the code type is part of the key, so a client, a state
// and a branch that share a code keep separate periods.
RatePeriods taxMasterPeriods(db::Database &db, const TaxMasterKey &key);
// The values stored for a period; none without a row.
std::optional<TaxMasterValues> loadTaxMaster(db::Database &db, const TaxMasterKey &key, const Period &period);
QString saveTaxMaster(db::Database &db, const TaxMasterKey &key, const Period &chosen, const QString &newStart,
                      const TaxMasterValues &values, const ChangeStamp &stamp);
QString deleteTaxMaster(db::Database &db, const TaxMasterKey &key, const Period &chosen);

// --- GST and service-tax rates, and the SBC and KKC cess ---

// The types the GST rate master offers for an exchange: its charge account
// codes that are set, then the four GST components.
QStringList gstRateTypes(db::Database &db, const QString &exchange);
// The cess codes of an exchange: SBC, then KKC, each when set.
QStringList cessTypes(db::Database &db, const QString &exchange);

RatePeriods gstRatePeriods(db::Database &db, const QString &exchange, const QString &taxType);
RatePeriods cessPeriods(db::Database &db, const QString &exchange, const QString &cessType);
QString saveGstRate(db::Database &db, const QString &exchange, const QString &taxType, const Period &chosen,
                    const QString &newStart, const QString &percent);
QString deleteGstRate(db::Database &db, const QString &exchange, const QString &taxType, const Period &chosen);
QString saveCessRate(db::Database &db, const QString &exchange, const QString &cessType, const Period &chosen,
                     const QString &newStart, const QString &percent);
QString deleteCessRate(db::Database &db, const QString &exchange, const QString &cessType, const Period &chosen);

// --- margin and transaction fee ---

// An empty client is the common rows, an empty symbol all symbols.
struct MarginKey {
    QString exchange;
    bool specific = true; // "Specific" client type: a client code is required
    QString client, symbol;
};
struct MarginValues {
    QString regular, special, deliveryPeriod, feePerUnit, feePerLakh;
};

RatePeriods marginPeriods(db::Database &db, const MarginKey &key);
// The fee rows of an exchange for the margin and fee picker: client code
// (empty for a common row), first and last day as "dd-mm-yyyy", fee per lakh.
// Every row is its own line, a symbol's rows too.
QList<QStringList> marginFeeRows(db::Database &db, const QString &exchange);
std::optional<MarginValues> loadMargin(db::Database &db, const MarginKey &key, const Period &period);
QString saveMargin(db::Database &db, const MarginKey &key, const Period &chosen, const QString &newStart,
                   const MarginValues &values);
QString deleteMargin(db::Database &db, const MarginKey &key, const Period &chosen);

// A rate box's text as a number: empty is none; anything but a plain
// number is refused ("Invalid value!") rather than cut to its leading digits.
QVariant rateBox(const QString &text, const QString &field = QString());

} // namespace kovra::charges

namespace kovra::charges {

// --- GST applicability of the charges ---

// The charge types whose GST flag is kept, in the order they are offered.
QStringList gstChargeTypes();
// The stored flag of the pair; a pair without a row shows the column's default "Y".
QString gstFlag(db::Database &db, const QString &exchange, const QString &taxType);
// Rewrites the pair's row or adds it: one row per pair.
QString saveGstFlag(db::Database &db, const QString &exchange, const QString &taxType, const QString &flag);

} // namespace kovra::charges
