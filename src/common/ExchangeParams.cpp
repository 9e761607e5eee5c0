#include "common/ExchangeParams.h"
#include "core/Refusal.h"

#include "core/DateText.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"

namespace kovra {

namespace {

using db::Database;
using db::DbError;

Refusal noParameterRow(const QString &exchange)
{
    return Refusal(QStringLiteral("The exchange parameters of \"%1\" are missing (no CUPARA row)").arg(exchange));
}

// One column of the exchange's row. `found` tells whether the row exists.
QString columnOf(Database &db, const QString &column, const QString &exchange, bool *found = nullptr)
{
    db::requireIdentifier(column);
    auto q = db.query(QStringLiteral("SELECT %1 FROM {CUPARA} WHERE EXCHANGE = ?").arg(column), {exchange});
    const bool has = q.next();
    if (found)
        *found = has;
    return has ? q.text(0) : QString();
}

QString requiredColumn(Database &db, const QString &column, const QString &exchange)
{
    bool found = false;
    const QString v = columnOf(db, column, exchange, &found);
    if (!found)
        throw noParameterRow(exchange);
    return v;
}

// Column of the first row returned, whatever the exchange.
QString firstRowColumn(Database &db, const QString &column, bool *found = nullptr)
{
    db::requireIdentifier(column);
    auto q = db.query(QStringLiteral("SELECT %1 FROM {CUPARA} ORDER BY EXCHANGE").arg(column));
    const bool has = q.next();
    if (found)
        *found = has;
    return has ? q.text(0) : QString();
}

QString orDefault(const QString &v, const QString &def) { return v.isEmpty() ? def : v; }

// A setting of the "NSE" row that applies from its start date on.
bool datedSetting(Database &db, const QDate &date, const QString &startColumn, const QString &valueColumn,
                  const QString &emptyValue, const QString &beforeValue, QString &out)
{
    if (!date.isValid())
        throw Refusal(QStringLiteral("No valid date given"));
    auto q = db.query(QStringLiteral("SELECT %1, %2 FROM {CUPARA} WHERE EXCHANGE = 'NSE'").arg(startColumn, valueColumn));
    if (!q.next())
        throw noParameterRow(QStringLiteral("NSE"));
    const QDate start = q.date(0);
    if (start.isValid() && date >= start) {
        out = orDefault(q.text(1), emptyValue);
        return true;
    }
    out = beforeValue;
    return false;
}

} // namespace

QString GetDefaultExchange(Database &db)
{
    bool found = false;
    const QString v = firstRowColumn(db, QStringLiteral("DEFAULTEXCHANGE"), &found);
    if (!found)
        throw Refusal(QStringLiteral("The exchange parameters are missing (CUPARA is empty)"));
    return v;
}

QString GetClearingBank(Database &db, const QString &exchange) { return requiredColumn(db, QStringLiteral("COMCLGBANK"), exchange); }
QString GetClearingMemberId(Database &db, const QString &exchange) { return columnOf(db, QStringLiteral("COMCMID"), exchange); }

int GetMtmDays(Database &db, const QString &exchange)
{
    auto q = db.query(QStringLiteral("SELECT MTMDAYS FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    return q.next() ? static_cast<int>(q.integer(0)) : 0;
}

QString GetStampControl(Database &db, const QString &exchange) { return requiredColumn(db, QStringLiteral("STAMPDUTYCONTROL"), exchange); }
QString GetTax1Control(Database &db, const QString &exchange) { return requiredColumn(db, QStringLiteral("TAX1CONTROL"), exchange); }
QString GetTax2Control(Database &db, const QString &exchange) { return requiredColumn(db, QStringLiteral("TAX2CONTROL"), exchange); }
QString GetTax3Control(Database &db, const QString &exchange) { return requiredColumn(db, QStringLiteral("TAX3CONTROL"), exchange); }
QString GetTax4Control(Database &db, const QString &exchange) { return requiredColumn(db, QStringLiteral("TAX4CONTROL"), exchange); }
QString GetImportFolder(Database &db, const QString &exchange) { return columnOf(db, QStringLiteral("FOLDERS"), exchange); }
QString DayFilesFolder(Database &db, const QString &exchange)
{
    const QString folder = GetImportFolder(db, exchange).trimmed();
    return folder.isEmpty() ? programFolder() : folder;
}
QString GetTradingMemberId(Database &db, const QString &exchange) { return columnOf(db, QStringLiteral("NSETRDID"), exchange); }
QString GetExcludeElm(Database &db, const QString &exchange) { return columnOf(db, QStringLiteral("EXCL_ELM"), exchange); }
QString GetDefaultClosingPriceType(Database &db, const QString &exchange)
{
    return columnOf(db, QStringLiteral("DEFCLOSPRICETYPE"), exchange);
}

namespace {

std::optional<QString> foundColumn(Database &db, const QString &column, const QString &exchange)
{
    bool found = false;
    const QString v = columnOf(db, column, exchange, &found);
    return found ? std::optional<QString>(v) : std::nullopt;
}

// The first non-null value of a column, rows taken by exchange.
QString firstSetColumn(Database &db, const QString &column)
{
    db::requireIdentifier(column);
    return db.scalar(QStringLiteral("SELECT %1 FROM {CUPARA} WHERE %1 IS NOT NULL ORDER BY EXCHANGE").arg(column)).toString();
}

} // namespace

std::optional<QString> FindStampControl(Database &db, const QString &exchange)
{
    return foundColumn(db, QStringLiteral("STAMPDUTYCONTROL"), exchange);
}

std::optional<QString> FindProCode(Database &db, const QString &exchange) { return foundColumn(db, QStringLiteral("PROCODE"), exchange); }

QStringList ParameterExchanges(Database &db)
{
    return db.texts(QStringLiteral("SELECT EXCHANGE FROM {CUPARA} ORDER BY EXCHANGE"));
}

bool HasExchangeParams(Database &db) { return db.exists(QStringLiteral("SELECT 1 FROM {CUPARA}")); }

QString GetFirstImportFolder(Database &db) { return firstSetColumn(db, QStringLiteral("FOLDERS")); }
QString GetCompanyLogoUrl(Database &db) { return firstSetColumn(db, QStringLiteral("COMP_LOGO_URL")); }
QString GetLeastImportFolder(Database &db) { return db.scalar(QStringLiteral("SELECT MIN(FOLDERS) FROM {CUPARA}")).toString(); }

std::optional<FinancialYear> GetFirstFinancialYear(Database &db)
{
    auto q = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO FROM {CUPARA} WHERE FINYRFROM IS NOT NULL ORDER BY EXCHANGE LIMIT 1"));
    if (!q.next())
        return std::nullopt;
    return FinancialYear{q.date(0), q.isNull(1) ? QDate() : q.date(1)};
}

QString GetNotCrContra(Database &db)
{
    return orDefault(columnOf(db, QStringLiteral("NOT_CR_CONTRA"), QStringLiteral("NSE")), QStringLiteral("N"));
}

QString GetContVouNo(Database &db, const QString &exchange)
{
    return orDefault(columnOf(db, QStringLiteral("CONT_VOUNO"), exchange), QStringLiteral("N"));
}

QString GetSmtpPassword(const QString &company) { return Settings::secret(QStringLiteral("SMTPPASSWORD"), company); }

bool CheckClearingHouse(Database &db, const QDate &date, QString &ClearingHouse)
{
    return datedSetting(db, date, QStringLiteral("CLEARING_STARTDATE"), QStringLiteral("CLEARING_HOUSE"),
                        QStringLiteral("NSE"), QStringLiteral("NSE"), ClearingHouse);
}

bool CheckStampBuyType(Database &db, const QDate &date, QString &StampBuyType)
{
    return datedSetting(db, date, QStringLiteral("STAMP_BUY_STARTDATE"), QStringLiteral("STAMP_BUY_TYPE"),
                        QStringLiteral("I"), QStringLiteral("C"), StampBuyType);
}

void LoadExchangeParams(Database &db, const QString &exchange, ExchangeParams &params)
{
    if (exchange == QLatin1String("All")) {
        // The report size is company-wide; any row's non-empty value serves.
        auto q = db.query(QStringLiteral("SELECT COUNT(*), MAX(RPTSIZE) FROM {CUPARA}"));
        if (!q.next() || q.integer(0) == 0)
            throw Refusal(QStringLiteral("The exchange parameters are missing (CUPARA is empty)"));
        params.RptSize = q.text(1);
        return;
    }
    auto q = db.query(QStringLiteral("SELECT STAXTURN_ACTIVATE, STAXCD, NSETAXCD, STAXTURN_CONTROL, VOUCHERFLAG, "
                                     "FOSTTONBILLEFFECTDATE, STAXSTAMP_CONTROL, TAX1CONTROL, STAX_TAX1, TAX2CONTROL, "
                                     "STAX_TAX2, TAX3CONTROL, STAX_TAX3, STAXPAY, BATCH_TIME_DAV, LOCAL_IP_DAV "
                                     "FROM {CUPARA} WHERE EXCHANGE = ?"),
                      {exchange});
    if (!q.next())
        throw noParameterRow(exchange);
    ExchangeParams p = params;
    p.StaxTurnActivate = orDefault(q.text(0), QStringLiteral("N"));
    p.StaxCd = q.text(1);
    p.NseTaxCd = q.text(2);
    p.StaxTurnControl = q.text(3);
    p.VoucherFlag = orDefault(q.text(4), QStringLiteral("N")) != QLatin1String("N");
    // An exchange without an effective date has none: nothing of the exchange loaded before is kept.
    const QDate stt = q.date(5);
    p.SttEffectDate = stt.isValid() ? DateText::format(stt) : QString();
    p.SttEffectSet = stt.isValid();
    p.StaxStampControl = q.text(6);
    p.Tax1Control = q.text(7);
    p.StaxTax1 = q.text(8);
    p.Tax2Control = q.text(9);
    p.StaxTax2 = q.text(10);
    p.Tax3Control = q.text(11);
    p.StaxTax3 = q.text(12);
    p.StaxPay = orDefault(q.text(13), p.StaxCd);
    p.BatchTime = orDefault(q.text(14), QStringLiteral("0"));
    p.LocalIpDav = q.text(15);
    params = p;
}

} // namespace kovra
