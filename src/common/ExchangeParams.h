#pragma once

#include "db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra {

// Settings of one exchange from its parameter row (CUPARA). Every reader runs
// one query at the moment it is called and keeps nothing, so a change made in
// the parameter form counts at the next call.
//
// Readers marked "needs the row" throw DbError when the exchange has no
// parameter row; the others answer their default.

QString GetDefaultExchange(db::Database &db);                          // needs a row
QString GetClearingBank(db::Database &db, const QString &exchange);    // needs the row
QString GetClearingMemberId(db::Database &db, const QString &exchange);
int GetMtmDays(db::Database &db, const QString &exchange);             // 0 without a row
QString GetStampControl(db::Database &db, const QString &exchange);    // needs the row
QString GetTax1Control(db::Database &db, const QString &exchange);     // needs the row
QString GetTax2Control(db::Database &db, const QString &exchange);     // needs the row
QString GetTax3Control(db::Database &db, const QString &exchange);     // needs the row
QString GetTax4Control(db::Database &db, const QString &exchange);     // needs the row
QString GetImportFolder(db::Database &db, const QString &exchange);
// Where the day's files of an exchange are looked for (what a file picker
// proposes): its import folder, else the program folder.
QString DayFilesFolder(db::Database &db, const QString &exchange);
QString GetTradingMemberId(db::Database &db, const QString &exchange);
QString GetExcludeElm(db::Database &db, const QString &exchange);          // EXCL_ELM
QString GetDefaultClosingPriceType(db::Database &db, const QString &exchange); // DEFCLOSPRICETYPE
// The same columns, nothing when the exchange has no row.
std::optional<QString> FindStampControl(db::Database &db, const QString &exchange);
std::optional<QString> FindProCode(db::Database &db, const QString &exchange);

// The exchanges that have a parameter row, in order; whether there is any.
QStringList ParameterExchanges(db::Database &db);
bool HasExchangeParams(db::Database &db);
// The first non-empty import folder and company logo address, rows taken by
// exchange; empty when no row has one.
QString GetFirstImportFolder(db::Database &db);
QString GetCompanyLogoUrl(db::Database &db);
// The least import folder of all rows (text order); empty when none has one.
QString GetLeastImportFolder(db::Database &db);
// The financial year of the first row, by exchange, that has a start; `to`
// is not valid when that row has no end. Nothing when no row has a start.
struct FinancialYear {
    QDate from, to;
};
std::optional<FinancialYear> GetFirstFinancialYear(db::Database &db);
// The "NSE" row's switch; "N" when empty or missing.
QString GetNotCrContra(db::Database &db);
// "Y": vouchers of the exchange are released with series numbers; "N" otherwise.
QString GetContVouNo(db::Database &db, const QString &exchange);
// The mail account's password, from the protected settings (SMTPPASSWORD,
// company section `company`), where the mail settings window keeps it; never
// stored in a table. The account's server and login are the mail settings'
// (MSGSETUP), not the parameter table's SMTPSERVER and SMTPUSERID.
QString GetSmtpPassword(const QString &company = QString());

// From CLEARING_STARTDATE of the "NSE" row on, trades are booked under the
// clearing house's code. Returns true on or after that date and sets
// `ClearingHouse` to CLEARING_HOUSE ("NSE" when empty); before it, or without
// a start date, returns false and sets "NSE". Throws without an "NSE" row.
bool CheckClearingHouse(db::Database &db, const QDate &date, QString &ClearingHouse);
// The same for the buy-side stamp duty type: STAMP_BUY_TYPE ("I" when empty)
// on or after STAMP_BUY_STARTDATE, else "C".
bool CheckStampBuyType(db::Database &db, const QDate &date, QString &StampBuyType);

// The tax, control-account, voucher and batch settings of one exchange, as the
// bill postings, tax calculators, voucher forms and login read them together.
struct ExchangeParams {
    QString StaxTurnActivate;
    QString StaxCd;
    QString NseTaxCd;
    QString StaxTurnControl;
    bool VoucherFlag = false;      // false: a saved voucher is released at once
    QString SttEffectDate;         // "dd-mm-yyyy"
    bool SttEffectSet = false;
    QString StaxStampControl;
    QString Tax1Control, Tax2Control, Tax3Control;
    QString StaxTax1, StaxTax2, StaxTax3;
    QString StaxPay;
    QString BatchTime;
    QString LocalIpDav;
    QString RptSize;
};

// Fills `params` from the exchange's row, each field with its default for an
// empty column; an exchange without a transaction-tax effective date gets no
// date and SttEffectSet off. With exactly "All" only RptSize is read. Throws, changing
// nothing, when the row (or, for "All", any row) is missing.
void LoadExchangeParams(db::Database &db, const QString &exchange, ExchangeParams &params);

} // namespace kovra
