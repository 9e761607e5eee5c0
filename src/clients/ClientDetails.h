#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::clients {

// Digits typed into a date box as a day, month and year ("ddmmyy",
// "ddmmyyyy", or with separators) rebuilt as "dd-mm-yyyy". A two-digit year
// is read in the hundred years that end ten years after `today`: with today
// in 2026, 120590 is 12-05-1990 and 120536 is 12-05-2036. Other text comes
// back unchanged.
QString pivotDateText(const QString &typed, const QDate &today);

// A table that keeps one row of particulars per client code (CODE).
struct DetailTable {
    QString name;
    QStringList panColumns; // checked on every save
};
const DetailTable &personalDetails(); // PERSONAL_DETAIL
const DetailTable &nomineeDetails();  // NOMINEE_DETAIL

// The client's row, by column: text as stored, a date as a QDate, null as an
// invalid QVariant; nothing when the client has none.
std::optional<QVariantMap> detailsOf(db::Database &db, const DetailTable &table, const QString &code);

// Writes the client's row (adding it when there is none), the columns given
// and no others; empty text is null. Refuses, before the transaction, an
// empty code and a PAN of the wrong shape ("Invalid PAN No!", naming the
// column). Returns 1 when a row was added, 0 when it was changed.
int saveDetails(db::Database &db, const DetailTable &table, const QString &code, const QVariantMap &values);

// The client master's risk category (CUPARTYMST.RISK_CATG), the one field
// that holds it; empty when the client has none or is not saved yet.
QString riskCategoryOf(db::Database &db, const QString &code);
// Sets it, trimmed. Refuses when the client is not in the client master.
void setRiskCategory(db::Database &db, const QString &code, const QString &category);

// Saves the client's KYC particulars and the client master's risk category
// together, in one transaction: both or neither. The risk category is
// refused (before anything is written) when the client is not in the master.
void savePersonalDetails(db::Database &db, const QString &code, const QVariantMap &values, const QString &riskCategory);

// The custodial brokerage settings of a client, as its posting reads them:
// a setting the client row leaves null is shown as what the posting does
// with it (4 decimals, truncation, no tax included, no charge).
struct CustodialSettings {
    QString sebiRegNo;
    QString cpCode;
    QString uccCode;
    int brokerageDecimals = 4; // STPDECIMAL_FO
    int rateDecimals = 4;      // MRATEDEC_FO
    QString round = QStringLiteral("Y");       // STP_BROKROUND_FO (none shows "Y", though the posting then truncates)
    QString includeTax = QStringLiteral("N");  // INCLUDE_STAX
    QString transactionCharge = QStringLiteral("N"); // CUST_TRXN_CHRG
    QString stampDuty = QStringLiteral("N");         // CUST_STAMP_DUTY
    QString sebiCharge = QStringLiteral("N");        // CUST_SEBI_CHRG
};
// Nothing when the client is not in the client master. A stored value
// outside the offered ones comes back as it is (decimals 0 or above 9, a
// switch other than Y and N).
std::optional<CustodialSettings> custodialSettingsOf(db::Database &db, const QString &code);
// Writes the ten columns of the client's row and no other. Refuses, before
// the transaction, a client not in the master ("Client Code does not exist"),
// decimals outside 1 to 9 and switches other than Y and N, naming the box
// (`fields` maps a column to it).
void saveCustodialSettings(db::Database &db, const QString &code, const CustodialSettings &s,
                           const QMap<QString, QString> &fields = {});

} // namespace kovra::clients
