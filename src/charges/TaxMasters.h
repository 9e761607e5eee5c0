#pragma once

#include "charges/BillTypes.h"
#include "core/Decimal.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::charges {

// --- percentages of a date (plain numbers: 18 means 18 %) ---

// Service tax on brokerage: STAXPER_OLD before NEWSTAXDATE, STAXPER from it;
// 0 when the exchange has no parameter row. A row without NEWSTAXDATE is an
// error (DbError): neither rate can be chosen.
Decimal GetStaxPer(db::Database &db, const QDate &date, const QString &exchange);
// The same rate, empty for an exchange row without NEWSTAXDATE; and the
// operator's text of that fault.
std::optional<Decimal> StaxPerIfDated(db::Database &db, const QDate &date, const QString &exchange);
QString StaxUndatedText(const QString &exchange);

// The STAXMST percentage of a type (a GST type or a charge's account code)
// for the exchange on the date; 0 when no row covers it (or the code is empty).
Decimal StaxMasterPer(db::Database &db, const QString &exchange, const QString &taxType, const QDate &date);

// The four GST percents. Two rows of one type covering the date are refused
// (kovra::Refusal naming the type and date) instead of taking whichever the
// database returns first.
Decimal GetCGSTPer(db::Database &db, const QDate &date, const QString &exchange);
Decimal GetSGSTPer(db::Database &db, const QDate &date, const QString &exchange);
Decimal GetIGSTPer(db::Database &db, const QDate &date, const QString &exchange);
Decimal GetUTTPer(db::Database &db, const QDate &date, const QString &exchange);

struct GstRates {
    Decimal cgst, sgst, igst, utt;
    bool any() const { return !cgst.isZero() || !sgst.isZero() || !igst.isZero() || !utt.isZero(); }
    static GstRates load(db::Database &db, const QDate &date, const QString &exchange);
};

// The SBCSTAXMST percentage of a cess type code on the date: of the rows
// entered under `exchange`, or under any exchange when it is empty; 0 for an
// empty code or without a row. The bill runs and their offline charges read
// their exchange's rows, GetKkcPer and GetSbcPer every exchange's.
Decimal CessTypePer(db::Database &db, const QString &typeCode, const QDate &date, const QString &exchange);
// KKC and SBC cess: the percentage of the exchange's cess code (CUPARA) on
// the date, 0 before the cess applies or without a rate row of that code,
// whatever exchange the rate row was entered under.
Decimal GetKkcPer(db::Database &db, const QDate &date, const QString &exchange);
Decimal GetSbcPer(db::Database &db, const QDate &date, const QString &exchange);

// Whether the symbols of TRNX_SYMB are left out of the transaction charge on
// the bill date: true before the company's TrnxSymbChargedFrom date.
bool SetTrnxSymbFlag(const QDate &billDate, const CompanySettings &company);
// The non-empty symbols of TRNX_SYMB.
QStringList TrnxSymbols(db::Database &db);

// Adds a GST or service-tax rate row. Refuses a period that overlaps another
// row of the same exchange and type, an end before the start, and a
// percentage outside 0 to 100. Runs in its own transaction.
void SaveStaxRate(db::Database &db, const QString &exchange, const QString &taxType, const QDate &from,
                  const QDate &to, const Decimal &percent);

// --- the tax master ---

// One TAXMASTER row valid on the day; empty optionals stand for null columns.
struct TaxRateRow {
    QString exchange, taxType, code, codeType;
    std::optional<Decimal> taxPer, futPer, optPer, futInt, passiveTax, optPassiveTax, maxTax;
    QString spFlag, fixAmt, sepTax4;

    bool fixed() const { return fixAmt.trimmed().toUpper() == QLatin1String("Y"); }
    // Futures rate: FUTPER, else TAXPER.
    std::optional<Decimal> futuresRate() const { return futPer ? futPer : taxPer; }
    // Interest-rate futures rate: FUTINT, else TAXPER.
    std::optional<Decimal> interestRate() const { return futInt ? futInt : taxPer; }
    // Options rate: OPTPER, else TAXPER.
    std::optional<Decimal> optionRate() const { return optPer ? optPer : taxPer; }
    // "P" premium (also when empty), "S" strike, "SP" strike plus premium.
    QString valueBasis() const;
    Decimal cap() const { return maxTax.value_or(Decimal()); }
};

// The rows of TAXMASTER valid on one date, looked up by level. A level is the
// client's own row (CODETYPE "CLIENT" or empty), the row of the client's state
// (CODETYPE "STATE"), of its branch (CODETYPE "BRANCH") or the common row
// "ZZZZZZ" (any CODETYPE). Where a key has two rows valid on the date (the
// master keeps one), the one that began last is taken.
class TaxMasterDay {
public:
    enum class Level { Client, State, Branch, Common };
    static TaxMasterDay load(db::Database &db, const QDate &date);

    const TaxRateRow *find(const QString &exchange, const QString &taxType, Level level, const QString &code) const;
    // The client's row, else the common row.
    const TaxRateRow *clientOrCommon(const QString &exchange, const QString &taxType, const QString &client) const;
    // The client's, the state's, the branch's ("HO" when empty) or the common row.
    const TaxRateRow *fourLevels(const QString &exchange, const QString &taxType, const QString &client,
                                 const QString &state, const QString &branch) const;
    // TAX4 rates skip the fixed-amount rows.
    const TaxRateRow *percentTax4(const QString &exchange, const QString &client) const;
    // The fixed-amount TAX4 row of the client, else the common one.
    const TaxRateRow *fixedTax4(const QString &exchange, const QString &client) const;
    // True when any TAX1 to TAX3 row of the exchange is a fixed amount per trade.
    bool anyPerTradeRate(const QString &exchange) const;
    const QList<TaxRateRow> &rows() const { return m_rows; }

private:
    QList<TaxRateRow> m_rows;
    QHash<QString, int> m_index;
};

// The last valid TAXMASTER row by exchange, type and client (for the master
// forms and the fixed TAX4 amount); none when the key has no row on the date.
std::optional<TaxRateRow> TaxMasterRow(db::Database &db, const QString &exchange, const QString &taxType,
                                       const QString &code, const QDate &date, bool fixedOnly);

} // namespace kovra::charges
