/*
 * Loads, saves and deletes the tax, GST, cess and margin rates of an exchange, each held for date
 * periods, and keeps the flag that says whether a charge type bears GST. The dated rates go
 * through a RatePeriods object built for the table and key; tax, GST and cess also get a guard
 * that looks for posted bills before a delete. Saves check the key, the period and the typed text
 * first, then either change the chosen period or open a new one through saveOn. Bad input is
 * thrown as a Refusal, so a returned string is always the success message.
 */
#include "charges/RateMasters.h"

#include "charges/BillTypes.h"
#include "common/MasterHold.h"
#include "core/Decimal.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"

#include <algorithm>

namespace kovra::charges {

namespace ratemasters_detail {

const QString kSymbolInstrument = QStringLiteral("FUTCOM");

// A stored null becomes an empty box and not "0", so loading a rate and saving it again keeps the
// difference between no rate and a rate of zero.
QString text(const QVariant &v)
{
    if (v.isNull())
        return QString();
    return Decimal::fromVariant(v).toString();
}

QVariant box(const QString &t) { return rateBox(t); }

// The new period's first day as typed: empty for none.
std::optional<QDate> newStartOf(const QString &typed)
{
    if (typed.trimmed().isEmpty())
        return std::nullopt;
    // Day and month need two digits and must exist in the calendar: "01-04-2024" is taken, while
    // "1-4-2024" and "31-02-2024" are refused.
    const QDate d = QDate::fromString(typed.trimmed(), QStringLiteral("dd-MM-yyyy"));
    if (!d.isValid())
        throw Refusal(QStringLiteral("Invalid Date!"));
    return d;
}

// Saves in place or opens the new period; true when a new period was opened.
RatePeriods::Saved saveOn(RatePeriods &periods, const Period &chosen, const QString &newStart,
                          const QList<RateColumn> &values, bool *opened)
{
    // The date is parsed before anything is written, so a mistyped one leaves the chosen period as
    // it was.
    const std::optional<QDate> start = newStartOf(newStart);
    *opened = start.has_value();
    if (start) {
        periods.saveNew(chosen, *start, values);
        // A new period is reported as Added, the same value that save can return; callers that
        // word the two cases differently need `opened`.
        return RatePeriods::Saved::Added;
    }
    return periods.save(chosen, values);
}

// Posted bills of the exchange dated in the period used its rates: deleting
// them would leave those bills without the rates they were made with.
std::function<std::optional<QString>(const Period &)> billsGuard(db::Database &db, const QString &exchange,
                                                                 const QString &client = QString())
{
    // The guard holds the database by reference and copies the exchange and client, so the
    // database must outlive the RatePeriods object that carries it.
    return [&db, exchange, client](const Period &p) -> std::optional<QString> {
        // BETWEEN includes both ends: a bill dated on the last day of the period blocks its
        // deletion just as one on the first day does.
        QString sql = QStringLiteral("SELECT MIN(BDATE) FROM {CUBILL} WHERE EXCHANGE = ? AND BDATE BETWEEN ? AND ?");
        QVariantList binds{exchange, p.from, p.to};
        if (!client.isEmpty()) {
            sql += QStringLiteral(" AND CLIENTID = ?");
            binds << client;
        }
        const QVariant first = db.scalar(sql, binds);
        // MIN over no rows is null, which here means that no bill used the period and nothing
        // stands against the delete.
        if (first.isNull())
            return std::nullopt;
        return QStringLiteral("Bills from %1 are posted at the rates of %2! The period cannot be deleted.")
            .arg(first.toDate().toString(QStringLiteral("dd-MM-yyyy")), p.text());
    };
}

// Reads one parameter row and returns its codes in column order, trimmed, without blanks or
// repeats; an exchange without a row gives an empty list. The column names become part of the SQL
// text, so they must be fixed names and not user input.
QStringList parameterCodes(db::Database &db, const QString &exchange, const QStringList &columns)
{
    QStringList out;
    db::Query q = db.query(QStringLiteral("SELECT %1 FROM {CUPARA} WHERE EXCHANGE = ?").arg(columns.join(QStringLiteral(", "))),
                           {exchange});
    if (q.next())
        for (int i = 0; i < columns.size(); ++i)
            if (!q.text(i).trimmed().isEmpty() && !out.contains(q.text(i).trimmed()))
                out << q.text(i).trimmed();
    return out;
}

void requireExchange(const QString &exchange)
{
    if (exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Exchange is Missing!"));
}

void requirePeriod(const Period &chosen)
{
    if (chosen.isNull())
        throw Refusal(QStringLiteral("Date Range is Missing!"));
}

} // namespace ratemasters_detail

// Empty text gives a null value, to be stored as no rate, while "0" gives a real zero. Text that
// is not a number is refused with the name of its field.
QVariant rateBox(const QString &text, const QString &field)
{
    if (text.trimmed().isEmpty())
        return QVariant();
    const std::optional<Decimal> d = Decimal::parse(text);
    if (!d)
        throw Refusal(QStringLiteral("Invalid value!"), field);
    return QVariant::fromValue(*d);
}

// --- tax master ---

RatePeriods taxMasterPeriods(db::Database &db, const TaxMasterKey &key)
{
    RatePeriods periods(db, QStringLiteral("TAXMASTER"),
                        {{QStringLiteral("EXCHANGE"), key.exchange},
                         {QStringLiteral("TAXTYPE"), key.taxType},
                         {QStringLiteral("CLIENTCD"), key.code},
                         {QStringLiteral("CODETYPE"), key.codeType}},
                        QStringLiteral("%1 %2 %3 %4").arg(key.exchange, key.taxType, key.codeType, key.code));
    // A row of one client is guarded by that client's bills alone. The common row and rows of
    // other code types pass an empty client, which drops that condition, so any bill of the
    // exchange in the period blocks the delete.
    const bool ownRow = key.codeType == QLatin1String("CLIENT") && key.code != kCommonCode;
    periods.setDeleteGuard(ratemasters_detail::billsGuard(db, key.exchange, ownRow ? key.code : QString()));
    return periods;
}

std::optional<TaxMasterValues> loadTaxMaster(db::Database &db, const TaxMasterKey &key, const Period &period)
{
    using ratemasters_detail::text;
    // The values below are picked by position, so a column added or moved here shifts the indexes
    // that follow.
    const std::optional<QVariantList> row = taxMasterPeriods(db, key).load(
        period, {QStringLiteral("TAXPER"), QStringLiteral("MAX_TAX"), QStringLiteral("FUTPER"), QStringLiteral("OPTPER"),
                 QStringLiteral("FUTINT"), QStringLiteral("PASSIVE_TAX"), QStringLiteral("OPTPASSIVE_TAX"),
                 QStringLiteral("SPFLAG"), QStringLiteral("SEP_TAX4"), QStringLiteral("FIXAMT")});
    if (!row)
        return std::nullopt;
    TaxMasterValues v;
    v.taxPer = text(row->at(0));
    v.maxTax = text(row->at(1));
    v.futPer = text(row->at(2));
    v.optPer = text(row->at(3));
    v.futInt = text(row->at(4));
    v.passiveTax = text(row->at(5));
    v.optPassiveTax = text(row->at(6));
    const QString sp = row->at(7).toString().trimmed().toUpper();
    // Only "S" and "SP" are kept; anything else, an empty column included, reads as "P".
    v.spFlag = sp == QLatin1String("S") || sp == QLatin1String("SP") ? sp : QStringLiteral("P");
    // Three marks in one text, in the order stamp, transaction, tax 1: "101" sets the first and
    // the last. A shorter or empty text leaves the marks it lacks off.
    const QString sep = row->at(8).toString();
    v.sepStamp = sep.mid(0, 1) == QLatin1String("1");
    v.sepTrnx = sep.mid(1, 1) == QLatin1String("1");
    v.sepTax1 = sep.mid(2, 1) == QLatin1String("1");
    v.fixAmt = row->at(9).toString().trimmed().toUpper() == QLatin1String("Y");
    return v;
}

QString saveTaxMaster(db::Database &db, const TaxMasterKey &key, const Period &chosen, const QString &newStart,
                      const TaxMasterValues &v, const ChangeStamp &stamp)
{
    using namespace ratemasters_detail;
    requireExchange(key.exchange);
    requirePeriod(chosen);
    if (key.code.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing!"), QStringLiteral("Text1"));
    if (v.taxPer.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Tax % is Missing!"), QStringLiteral("Text4"));
    // A code type other than "CLIENT" is accepted only for the tax types "STAMP" and "TAX3".
    if (key.codeType != QLatin1String("CLIENT") && key.taxType != QLatin1String("STAMP") &&
        key.taxType != QLatin1String("TAX3"))
        throw Refusal(QStringLiteral("Branch & State are in use only for Stampduty/TAX3"));
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // The order must stay the one loadTaxMaster takes apart.
    const QString sepTax4 = flag(v.sepStamp) + flag(v.sepTrnx) + flag(v.sepTax1);
    // An empty passive rate is stored as 0, where the other empty rates are none.
    const auto rateOrZero = [](const QString &text, const QString &field) {
        return text.trimmed().isEmpty() ? QVariant::fromValue(Decimal(0)) : rateBox(text, field);
    };
    // Each box is parsed while the list is built, so one bad number refuses the save before any
    // column is written.
    const QList<RateColumn> values{
        {QStringLiteral("TAXPER"), rateBox(v.taxPer, QStringLiteral("Text4"))},
        {QStringLiteral("MAX_TAX"), rateBox(v.maxTax, QStringLiteral("Text6"))},
        {QStringLiteral("FUTPER"), rateBox(v.futPer, QStringLiteral("Text7"))},
        {QStringLiteral("OPTPER"), rateBox(v.optPer, QStringLiteral("Text8"))},
        {QStringLiteral("FUTINT"), rateBox(v.futInt, QStringLiteral("Text9"))},
        {QStringLiteral("PASSIVE_TAX"), rateOrZero(v.passiveTax, QStringLiteral("Text10"))},
        {QStringLiteral("OPTPASSIVE_TAX"), rateOrZero(v.optPassiveTax, QStringLiteral("Text11"))},
        {QStringLiteral("SPFLAG"), v.spFlag},
        {QStringLiteral("SEP_TAX4"), sepTax4},
        {QStringLiteral("FIXAMT"), v.fixAmt ? QStringLiteral("Y") : QStringLiteral("N")}};
    RatePeriods periods = taxMasterPeriods(db, key);
    // One reading of the clock serves both audit columns, so date and time cannot fall on
    // different sides of midnight.
    const QDateTime now = db::Clock::now(db);
    periods.setAudit({{QStringLiteral("LOGIN_USER"), stamp.user.toUpper()},
                      {QStringLiteral("CHNGDATE"), now.date()},
                      {QStringLiteral("CHNGTIME"), now.time().toString(QStringLiteral("HH:mm:ss"))},
                      {QStringLiteral("MACHINEIP"), stamp.machineIp}});
    bool opened = false;
    const RatePeriods::Saved saved = saveOn(periods, chosen, newStart, values, &opened);
    // Opening a new period comes back as Added and so shares the second message.
    return saved == RatePeriods::Saved::Updated ? QStringLiteral("Service Tax Successfully Updated")
                                                : QStringLiteral("Tax Details Successfully Added");
}

QString deleteTaxMaster(db::Database &db, const TaxMasterKey &key, const Period &chosen)
{
    // Built through taxMasterPeriods so that the bills guard is attached; a RatePeriods object
    // made directly would lack it.
    taxMasterPeriods(db, key).remove(chosen);
    return QStringLiteral("Details Successfully Deleted");
}

// --- GST and cess ---

QStringList gstRateTypes(db::Database &db, const QString &exchange)
{
    // The exchange's own codes come first, then four fixed types; without a parameter row only the
    // fixed ones are offered.
    return ratemasters_detail::parameterCodes(db, exchange,
                                              {QStringLiteral("NSETAXCD"), QStringLiteral("STAMPDUTYCONTROL"),
                                               QStringLiteral("TAX1CONTROL"), QStringLiteral("TAX2CONTROL"),
                                               QStringLiteral("TAX3CONTROL")})
           + QStringList{QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST"), QStringLiteral("UTT")};
}

QStringList cessTypes(db::Database &db, const QString &exchange)
{
    // No fixed types are added here, so an exchange without cess codes gets an empty list.
    return ratemasters_detail::parameterCodes(db, exchange, {QStringLiteral("SBCCONTROLCODE"), QStringLiteral("KKCCONTROLCODE")});
}

// The tax type is part of the key, so each type has its own run of periods and saving or deleting
// one leaves the others alone.
RatePeriods gstRatePeriods(db::Database &db, const QString &exchange, const QString &taxType)
{
    RatePeriods periods(db, QStringLiteral("STAXMST"),
                        {{QStringLiteral("EXCHANGE"), exchange}, {QStringLiteral("TAXTYPE"), taxType}},
                        exchange + QLatin1Char(' ') + taxType);
    // No client is given, so a bill of any client on the exchange blocks the delete, whichever
    // taxes that bill carries.
    periods.setDeleteGuard(ratemasters_detail::billsGuard(db, exchange));
    return periods;
}

// Works as gstRatePeriods does, but over its own table, whose type column has another name.
RatePeriods cessPeriods(db::Database &db, const QString &exchange, const QString &cessType)
{
    RatePeriods periods(db, QStringLiteral("SBCSTAXMST"),
                        {{QStringLiteral("EXCHANGE"), exchange}, {QStringLiteral("SBCTAXTYPE"), cessType}},
                        exchange + QLatin1Char(' ') + cessType);
    periods.setDeleteGuard(ratemasters_detail::billsGuard(db, exchange));
    return periods;
}

namespace ratemasters_detail {

// Shared by GST and cess, which differ in the RatePeriods object and the rate column they pass in.
// The object is taken by value, so callers can hand over a temporary.
QString saveServiceTaxLike(RatePeriods periods, const QString &exchange, const QString &type, const Period &chosen,
                           const QString &newStart, const QString &percent, const QString &column)
{
    requireExchange(exchange);
    if (type.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Tax Type is Missing!"));
    requirePeriod(chosen);
    // Only a blank is refused; a typed "0" passes and is stored as a zero rate.
    if (percent.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Service Tax % is Missing!"), QStringLiteral("Text4"));
    bool opened = false;
    const RatePeriods::Saved saved =
        saveOn(periods, chosen, newStart, {{column, rateBox(percent, QStringLiteral("Text4"))}}, &opened);
    // Tested before `saved`, because a new period and a first row in the chosen one both come back
    // as Added but have different messages.
    if (opened)
        return QStringLiteral("Service Tax Details Successfully Added");
    return saved == RatePeriods::Saved::Updated ? QStringLiteral("Service Tax Successfully Updated")
                                                : QStringLiteral("Service Tax Successfully Added");
}

} // namespace ratemasters_detail

QString saveGstRate(db::Database &db, const QString &exchange, const QString &taxType, const Period &chosen,
                    const QString &newStart, const QString &percent)
{
    return ratemasters_detail::saveServiceTaxLike(gstRatePeriods(db, exchange, taxType), exchange, taxType, chosen,
                                                  newStart, percent, QStringLiteral("TAXPER"));
}

// Only the rows of the type shown: the period of the other types stays.
QString deleteGstRate(db::Database &db, const QString &exchange, const QString &taxType, const Period &chosen)
{
    gstRatePeriods(db, exchange, taxType).remove(chosen);
    return QStringLiteral("Service Tax Details Successfully Deleted");
}

QString saveCessRate(db::Database &db, const QString &exchange, const QString &cessType, const Period &chosen,
                     const QString &newStart, const QString &percent)
{
    // The rate column must belong to the table behind the periods: SBCTAXPER goes with
    // cessPeriods, TAXPER with gstRatePeriods.
    return ratemasters_detail::saveServiceTaxLike(cessPeriods(db, exchange, cessType), exchange, cessType, chosen,
                                                  newStart, percent, QStringLiteral("SBCTAXPER"));
}

QString deleteCessRate(db::Database &db, const QString &exchange, const QString &cessType, const Period &chosen)
{
    cessPeriods(db, exchange, cessType).remove(chosen);
    return QStringLiteral("Service Tax Details Successfully Deleted");
}

// --- margin and transaction fee ---

RatePeriods marginPeriods(db::Database &db, const MarginKey &key)
{
    // Without `specific` a client code left in the key is ignored and the common row is meant. A
    // blank symbol likewise stands for all symbols, so the label for client C1 without a symbol
    // ends in "C1 all symbols".
    const QString client = key.specific ? key.client.trimmed() : QString();
    const QString symbol = key.symbol.trimmed();
    // No bills guard is attached to margin periods, unlike those of tax, GST and cess.
    return RatePeriods(db, QStringLiteral("MARGINTABLE"),
                       {{QStringLiteral("EXCHANGE"), key.exchange},
                        {QStringLiteral("CLIENTCODE"), client},
                        {QStringLiteral("SYMBOL"), symbol}},
                       QStringLiteral("%1 %2 %3")
                           .arg(key.exchange, client.isEmpty() ? QStringLiteral("Common") : client,
                                symbol.isEmpty() ? QStringLiteral("all symbols") : symbol));
}

QList<QStringList> marginFeeRows(db::Database &db, const QString &exchange)
{
    // COALESCE gives rows without a client or symbol a definite place in the order, whatever the
    // database does with nulls. The symbol sorts the rows but is not returned, so rows of one
    // client and period that differ only in symbol show the same first three cells.
    db::Query q = db.query(QStringLiteral("SELECT CLIENTCODE, DATEFROM, DATETO, TRANSACTION_FEE_PERLAKH FROM {MARGINTABLE} "
                                          "WHERE EXCHANGE = ? ORDER BY DATEFROM, DATETO, COALESCE(CLIENTCODE, ' '), COALESCE(SYMBOL, ' ')"),
                           {exchange});
    QList<QStringList> rows;
    while (q.next())
        rows.append({q.text(0).trimmed(), q.date(1).toString(QStringLiteral("dd-MM-yyyy")),
                     q.date(2).toString(QStringLiteral("dd-MM-yyyy")), ratemasters_detail::text(q.value(3))});
    return rows;
}

namespace ratemasters_detail {

// loadMargin reads these by index and saveMargin pairs them with its typed values and field names,
// so the three lists must keep one order.
const QStringList kMarginColumns{QStringLiteral("REGULAR_MARGIN"), QStringLiteral("SPECIAL_MARGIN"),
                                 QStringLiteral("DELIVERYPERIOD_MARGIN"), QStringLiteral("TRANSACTION_FEE_PERUNIT"),
                                 QStringLiteral("TRANSACTION_FEE_PERLAKH")};

void requireMarginKey(const MarginKey &key)
{
    requireExchange(key.exchange);
    // Without this check a blank client would become the key of the common row in marginPeriods,
    // and a save or delete meant for one client would hit the rates of all.
    if (key.specific && key.client.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing!"), QStringLiteral("Text1"));
}

} // namespace ratemasters_detail

std::optional<MarginValues> loadMargin(db::Database &db, const MarginKey &key, const Period &period)
{
    using ratemasters_detail::text;
    // Returns nothing where a save would refuse, so the common rates are not shown as if they were
    // the client's own.
    if (key.specific && key.client.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<QVariantList> row = marginPeriods(db, key).load(period, ratemasters_detail::kMarginColumns);
    if (!row)
        return std::nullopt;
    return MarginValues{text(row->at(0)), text(row->at(1)), text(row->at(2)), text(row->at(3)), text(row->at(4))};
}

QString saveMargin(db::Database &db, const MarginKey &key, const Period &chosen, const QString &newStart,
                   const MarginValues &v)
{
    using namespace ratemasters_detail;
    requireMarginKey(key);
    requirePeriod(chosen);
    const QStringList typed{v.regular, v.special, v.deliveryPeriod, v.feePerUnit, v.feePerLakh};
    const QStringList fields{QStringLiteral("Text7"), QStringLiteral("Text8"), QStringLiteral("Text9"),
                             QStringLiteral("Text12"), QStringLiteral("Text11")};
    // Parsed ahead of the loop because it decides how empty boxes are treated; an invalid date is
    // refused here already.
    const bool opening = newStartOf(newStart).has_value();
    // At least one box must be filled, for a new period as well as for a change in place.
    if (std::all_of(typed.begin(), typed.end(), [](const QString &t) { return t.trimmed().isEmpty(); }))
        throw Refusal(QStringLiteral("Margin or Transaction Fee is Missing!"), QStringLiteral("Text7"));
    QList<RateColumn> values;
    for (int i = 0; i < typed.size(); ++i) {
        const QVariant value = rateBox(typed.at(i), fields.at(i));
        // A change in place keeps what an empty box does not name; a new
        // period takes every box as it stands.
        if (opening || !value.isNull())
            values.append({kMarginColumns.at(i), value});
    }
    // The instrument type is written only for a row that names a symbol; for all symbols the
    // column is left out of the save.
    if (!key.symbol.trimmed().isEmpty())
        values.append({QStringLiteral("INSTRUMENT_TYPE"), kSymbolInstrument});
    RatePeriods periods = marginPeriods(db, key);
    bool opened = false;
    const RatePeriods::Saved saved = saveOn(periods, chosen, newStart, values, &opened);
    // `opened` is true only when the typed date was parsed, so reading it again here is sure to
    // give a value.
    if (opened)
        return QStringLiteral("Margin Details Successfully Added for %1").arg(Period{*newStartOf(newStart), kOpenEnd}.text());
    return saved == RatePeriods::Saved::Updated ? QStringLiteral("Margin Details Successfully Updated")
                                                : QStringLiteral("Margin Details Successfully Added");
}

QString deleteMargin(db::Database &db, const MarginKey &key, const Period &chosen)
{
    // Checked before the key is built, since a blank client would otherwise select the common row
    // for deletion.
    ratemasters_detail::requireMarginKey(key);
    marginPeriods(db, key).remove(chosen);
    return QStringLiteral("Margin Details Successfully Deleted");
}

} // namespace kovra::charges

namespace kovra::charges {

// saveGstFlag accepts exactly these names, in this spelling, so a new charge type has to be added
// here before its flag can be saved.
QStringList gstChargeTypes()
{
    return {QStringLiteral("TAX1"), QStringLiteral("TAX2"), QStringLiteral("TAX3"), QStringLiteral("TAX4"),
            QStringLiteral("STAMP"), QStringLiteral("ADDMARGIN"), QStringLiteral("TRXNTAX"), QStringLiteral("TOTMINBROK")};
}

QString gstFlag(db::Database &db, const QString &exchange, const QString &taxType)
{
    db::Query q = db.query(QStringLiteral("SELECT GST FROM {TAX_DETAIL} WHERE EXCHANGE = ? AND TAXTYPE = ?"), {exchange, taxType});
    // A pair without a row shows "N" (as the bills count it), though a row
    // added without a flag takes the column's "Y"; a row older than the flag
    // holds none, which the bills count as "N" too.
    if (!q.next())
        return QStringLiteral("N");
    // Case and surrounding blanks are ignored when reading, though saveGstFlag accepts only a
    // plain "Y" or "N".
    return q.text(0).trimmed().toUpper() == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N");
}

QString saveGstFlag(db::Database &db, const QString &exchange, const QString &taxType, const QString &flag)
{
    ratemasters_detail::requireExchange(exchange);
    if (!gstChargeTypes().contains(taxType))
        throw Refusal(QStringLiteral("Tax Type is Missing!"), QStringLiteral("Combo1"));
    if (flag != QLatin1String("Y") && flag != QLatin1String("N"))
        throw Refusal(QStringLiteral("Invalid value!"), QStringLiteral("Combo5"));
    db::Transaction tx(db);
    // The hold comes before the update, so the choice between changing a row and adding one is
    // made while the pair is held.
    HoldMaster(db, QStringLiteral("TAX_DETAIL"), {exchange, taxType});
    // An update that touches no row means the pair has none yet, and it is inserted. The flag is
    // bound first in the update but last in the insert.
    if (db.exec(QStringLiteral("UPDATE {TAX_DETAIL} SET GST = ? WHERE EXCHANGE = ? AND TAXTYPE = ?"), {flag, exchange, taxType}) == 0)
        db.exec(QStringLiteral("INSERT INTO {TAX_DETAIL} (EXCHANGE, TAXTYPE, GST) VALUES (?, ?, ?)"), {exchange, taxType, flag});
    // Both statements belong to one transaction, so the change takes effect only with this commit.
    tx.commit();
    return QStringLiteral("Tax Detail Saved Successfully");
}

} // namespace kovra::charges
