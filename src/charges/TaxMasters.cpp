/*
 * Finds the tax percentages that hold on a given date and stores new service tax and GST rates.
 * The percentage functions query the database on each call, and a rate that is not on file mostly
 * comes back as zero. The tax master works differently: one load reads the rows valid on a day
 * into a list with a hash index, and the later look-ups answer from memory with a pointer, or null
 * when nothing matches. Validity periods include both their first and last day throughout.
 */
#include "charges/TaxMasters.h"

#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "db/Database.h"

namespace kovra::charges {

namespace taxmasters_detail {

// Keeps a null column apart from a stored zero. A FUTPER of 0 is a real rate of nothing, while a
// null FUTPER lets TaxRateRow fall back to TAXPER.
std::optional<Decimal> optionalDecimal(const db::Query &q, const char *column)
{
    const QVariant v = q.value(QString::fromLatin1(column));
    if (v.isNull())
        return std::nullopt;
    return Decimal::fromVariant(v);
}

// A GST percent: refuses two rows of one type that both cover the date.
Decimal gstPer(db::Database &db, const QDate &date, const QString &exchange, const QString &type)
{
    // Both ends of a period count, so a row ending on 30 June and another starting on 30 June both
    // cover that day and are refused, even if their percentages are equal.
    db::Query q = db.query(QStringLiteral("SELECT TAXPER FROM {STAXMST} WHERE EXCHANGE = ? AND TAXTYPE = ? "
                                          "AND DATEFROM <= ? AND DATETO >= ?"),
                           {exchange, type, date, date});
    std::optional<Decimal> found;
    while (q.next()) {
        if (found)
            throw Refusal(QStringLiteral("Two %1 rates are defined for %2 on %3! Correct the GST Rate Master.")
                              .arg(type, exchange, date.toString(QStringLiteral("dd-MM-yyyy"))));
        found = q.decimal(0);
    }
    return found.value_or(Decimal());
}

// Works in two steps: the exchange's parameters give the start date and the type code, then
// CessTypePer finds the rate of that code. The column names go into the SQL text because
// identifiers cannot be bound, so they must be constants of the program and never input.
Decimal cessPer(db::Database &db, const QDate &date, const QString &exchange, const char *dateColumn,
                const char *codeColumn)
{
    db::Query p = db.query(QStringLiteral("SELECT %1, %2 FROM {CUPARA} WHERE EXCHANGE = ?")
                               .arg(QLatin1String(dateColumn), QLatin1String(codeColumn)),
                           {exchange});
    // An exchange without parameters is an error here, whereas the service tax look-up answers
    // zero in that case.
    if (!p.next())
        throw db::DbError(db::DbError::Kind::Other,
                          QStringLiteral("No parameters (CUPARA) for exchange %1").arg(exchange));
    const QDate from = p.date(0);
    const QString code = p.text(1);
    // Without a start date the cess does not apply. On the start date itself it already does.
    if (!from.isValid() || date < from)
        return Decimal();
    // The type code alone selects the rows: the master's exchange column is
    // not part of these look-ups.
    return CessTypePer(db, code, date, QString());
}

// Load and find must build their keys through this one function, or rows will not be found. The
// separator keeps neighbouring parts from running together: exchange "X", type "TAX1", level 0 and
// code "C1" give "X|TAX1|0|C1".
QString key(const QString &exchange, const QString &type, int level, const QString &code)
{
    return exchange + QLatin1Char('|') + type + QLatin1Char('|') + QString::number(level) + QLatin1Char('|') + code;
}

} // namespace taxmasters_detail

std::optional<Decimal> StaxPerIfDated(db::Database &db, const QDate &date, const QString &exchange)
{
    db::Query q = db.query(QStringLiteral("SELECT NEWSTAXDATE, STAXPER, STAXPER_OLD FROM {CUPARA} WHERE EXCHANGE = ?"),
                           {exchange});
    // Zero here means that the exchange has no row; the empty result is kept for a row whose date
    // is missing, so callers can tell the two apart.
    if (!q.next())
        return Decimal();
    const QDate from = q.date(0);
    // Without the date from which STAXPER applies, neither rate can be chosen.
    if (!from.isValid())
        return std::nullopt;
    // Column 2 is the old rate and column 1 the new one. A date equal to NEWSTAXDATE gets the new
    // rate.
    if (date < from)
        return q.decimal(2);
    return q.decimal(1);
}

QString StaxUndatedText(const QString &exchange)
{
    return QStringLiteral("The service tax of exchange %1 has no date from which its rate applies "
                          "(S.Tax New Applied Date, NEWSTAXDATE): set it in the exchange's parameters")
        .arg(exchange);
}

Decimal GetStaxPer(db::Database &db, const QDate &date, const QString &exchange)
{
    // Tests whether a rate was found, not whether it is above zero, so a rate of 0 is returned and
    // does not throw.
    if (const auto per = StaxPerIfDated(db, date, exchange))
        return *per;
    throw db::DbError(db::DbError::Kind::Other, StaxUndatedText(exchange));
}

Decimal StaxMasterPer(db::Database &db, const QString &exchange, const QString &taxType, const QDate &date)
{
    if (taxType.isEmpty())
        return Decimal();
    // Where periods overlap, this takes the row that began last instead of refusing as the GST
    // functions do. With rows starting on 1 April and 1 July that both cover 1 August, the July
    // rate is used.
    return Decimal::fromVariant(db.scalar(QStringLiteral("SELECT TAXPER FROM {STAXMST} WHERE EXCHANGE = ? AND TAXTYPE = ? "
                                                         "AND DATEFROM <= ? AND DATETO >= ? ORDER BY DATEFROM DESC"),
                                          {exchange, taxType, date, date}));
}

Decimal GetCGSTPer(db::Database &db, const QDate &date, const QString &exchange)
{
    return taxmasters_detail::gstPer(db, date, exchange, QStringLiteral("CGST"));
}
Decimal GetSGSTPer(db::Database &db, const QDate &date, const QString &exchange)
{
    return taxmasters_detail::gstPer(db, date, exchange, QStringLiteral("SGST"));
}
Decimal GetIGSTPer(db::Database &db, const QDate &date, const QString &exchange)
{
    return taxmasters_detail::gstPer(db, date, exchange, QStringLiteral("IGST"));
}
Decimal GetUTTPer(db::Database &db, const QDate &date, const QString &exchange)
{
    return taxmasters_detail::gstPer(db, date, exchange, QStringLiteral("UTT"));
}

GstRates GstRates::load(db::Database &db, const QDate &date, const QString &exchange)
{
    // The order must match the fields cgst, sgst, igst and utt, as they are filled by position. A
    // refusal in one look-up leaves the whole load, so no partly filled set is returned.
    return {GetCGSTPer(db, date, exchange), GetSGSTPer(db, date, exchange), GetIGSTPer(db, date, exchange),
            GetUTTPer(db, date, exchange)};
}

Decimal CessTypePer(db::Database &db, const QString &typeCode, const QDate &date, const QString &exchange)
{
    if (typeCode.isEmpty())
        return Decimal();
    QString sql = QStringLiteral("SELECT SBCTAXPER FROM {SBCSTAXMST} WHERE SBCTAXTYPE = ? AND DATEFROM <= ? AND DATETO >= ?");
    QVariantList binds{typeCode, date, date};
    // The exchange condition is added at the end of the text and its value at the end of the
    // binds, which keeps the placeholders in step.
    if (!exchange.isEmpty()) {
        sql += QStringLiteral(" AND EXCHANGE = ?");
        binds.append(exchange);
    }
    // The latest start wins. Without an exchange filter, rows of several exchanges may start on
    // the same day, and sorting by exchange as well makes that choice repeatable.
    return Decimal::fromVariant(db.scalar(sql + QStringLiteral(" ORDER BY DATEFROM DESC, EXCHANGE"), binds));
}

Decimal GetKkcPer(db::Database &db, const QDate &date, const QString &exchange)
{
    return taxmasters_detail::cessPer(db, date, exchange, "KKCAPPDATE", "KKCCONTROLCODE");
}

Decimal GetSbcPer(db::Database &db, const QDate &date, const QString &exchange)
{
    return taxmasters_detail::cessPer(db, date, exchange, "SBCAPPDATE", "SBCCONTROLCODE");
}

bool SetTrnxSymbFlag(const QDate &billDate, const CompanySettings &company)
{
    // The start date itself gives false, and so does a company without such a date.
    return company.TrnxSymbChargedFrom.isValid() && billDate < company.TrnxSymbChargedFrom;
}

QStringList TrnxSymbols(db::Database &db)
{
    QStringList out;
    db::Query q = db.query(QStringLiteral("SELECT DISTINCT SYMBOL FROM {TRNX_SYMB} WHERE SYMBOL IS NOT NULL"));
    while (q.next())
        out.append(q.text(0));
    return out;
}

void SaveStaxRate(db::Database &db, const QString &exchange, const QString &taxType, const QDate &from,
                  const QDate &to, const Decimal &percent)
{
    if (exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Exchange is Missing!"));
    if (taxType.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Tax Type is Missing!"));
    if (!from.isValid() || !to.isValid() || to < from)
        throw Refusal(QStringLiteral("Invalid Date Entered!"));
    // Both limits are allowed, so a rate of 0 can be stored.
    if (percent < Decimal() || percent > Decimal(100))
        throw Refusal(QStringLiteral("Service Tax % is Missing!"));
    // Two periods overlap when each starts no later than the other ends, which is why the new end
    // is bound before the new start. Against a row from 1 April to 30 June, a period from 30 June
    // is refused and one from 1 July is accepted.
    const QString overlapping = QStringLiteral("SELECT DATEFROM, DATETO FROM {STAXMST} WHERE EXCHANGE = ? AND TAXTYPE = ? "
                                               "AND DATEFROM <= ? AND DATETO >= ?");
    // as committed before the hold: an overlap found only under it was saved meanwhile
    const bool before = db.exists(overlapping, {exchange, taxType, to, from});
    db::Transaction tx(db);
    const QString who = HoldMaster(db, QStringLiteral("STAXMST"), {exchange, taxType});
    // The overlap is tested again after the hold, because another user may have saved a row since
    // the first test. This second result decides; the first one only shapes the wording of the
    // refusal.
    db::Query q = db.query(overlapping, {exchange, taxType, to, from});
    if (q.next())
        throw Refusal(SavedMeanwhileText(QStringLiteral("The period overlaps the %1 rate of %2 to %3! Close that period first.")
                                             .arg(taxType, q.date(0).toString(QStringLiteral("dd-MM-yyyy")),
                                                  q.date(1).toString(QStringLiteral("dd-MM-yyyy"))),
                                         before, who));
    db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES (?, ?, ?, ?, ?)"),
            {exchange, taxType, from, to, percent.toVariant()});
    tx.commit();
}

QString TaxRateRow::valueBasis() const
{
    const QString f = spFlag.trimmed().toUpper();
    // Anything but these two flags, including an unknown one, counts as premium. Case and outer
    // blanks do not matter, so " sp" gives "SP".
    if (f == QLatin1String("S") || f == QLatin1String("SP"))
        return f;
    return QStringLiteral("P");
}

TaxMasterDay TaxMasterDay::load(db::Database &db, const QDate &date)
{
    using namespace taxmasters_detail;
    TaxMasterDay day;
    // The ascending order matters: a later insert into the index replaces an earlier one under the
    // same key, so the row that began last remains.
    db::Query q = db.query(QStringLiteral("SELECT EXCHANGE, TAXTYPE, CLIENTCD, CODETYPE, TAXPER, FUTPER, OPTPER, FUTINT, "
                                          "PASSIVE_TAX, OPTPASSIVE_TAX, MAX_TAX, SPFLAG, FIXAMT, SEP_TAX4 FROM {TAXMASTER} "
                                          "WHERE DATEFROM <= ? AND DATETO >= ? ORDER BY DATEFROM"),
                           {date, date});
    while (q.next()) {
        TaxRateRow r;
        r.exchange = q.text("EXCHANGE");
        r.taxType = q.text("TAXTYPE");
        r.code = q.text("CLIENTCD");
        r.codeType = q.text("CODETYPE").trimmed().toUpper();
        r.taxPer = optionalDecimal(q, "TAXPER");
        r.futPer = optionalDecimal(q, "FUTPER");
        r.optPer = optionalDecimal(q, "OPTPER");
        r.futInt = optionalDecimal(q, "FUTINT");
        r.passiveTax = optionalDecimal(q, "PASSIVE_TAX");
        r.optPassiveTax = optionalDecimal(q, "OPTPASSIVE_TAX");
        r.maxTax = optionalDecimal(q, "MAX_TAX");
        r.spFlag = q.text("SPFLAG");
        r.fixAmt = q.text("FIXAMT");
        r.sepTax4 = q.text("SEP_TAX4");
        // The index stores positions and not pointers, since appending to the list may move its
        // rows.
        const int at = day.m_rows.size();
        day.m_rows.append(r);
        Level level = Level::Client;
        // The common code is tested first, so its CODETYPE plays no part. A row with an unknown
        // code type is skipped below: it stays in the list but no look-up by level finds it.
        if (r.code == kCommonCode)
            level = Level::Common;
        else if (r.codeType == QLatin1String("STATE"))
            level = Level::State;
        else if (r.codeType == QLatin1String("BRANCH"))
            level = Level::Branch;
        else if (!r.codeType.isEmpty() && r.codeType != QLatin1String("CLIENT"))
            continue;
        day.m_index.insert(key(r.exchange, r.taxType, int(level), r.code), at);
        // TAX4 rows get a second key that separates fixed amounts from percentages. If a client's
        // fixed row began in January and its percentage row in February, "TAX4" finds the February
        // row, while "TAX4#" still finds the January one.
        if (r.taxType == QLatin1String("TAX4"))
            day.m_index.insert(key(r.exchange, r.fixed() ? QStringLiteral("TAX4#") : QStringLiteral("TAX4%"), int(level), r.code), at);
    }
    return day;
}

const TaxRateRow *TaxMasterDay::find(const QString &exchange, const QString &taxType, Level level, const QString &code) const
{
    // At the common level the passed code is ignored. The returned pointer leads into this
    // object's own list, so it must not be used after the object is gone or has been assigned
    // anew.
    const auto it = m_index.constFind(taxmasters_detail::key(exchange, taxType, int(level), level == Level::Common ? kCommonCode : code));
    return it == m_index.constEnd() ? nullptr : &m_rows.at(*it);
}

const TaxRateRow *TaxMasterDay::clientOrCommon(const QString &exchange, const QString &taxType, const QString &client) const
{
    // The choice is made by row, not by column: a client's row wins even if its rate is null, and
    // the common row then does not fill the gap.
    if (const TaxRateRow *r = find(exchange, taxType, Level::Client, client))
        return r;
    return find(exchange, taxType, Level::Common, QString());
}

const TaxRateRow *TaxMasterDay::fourLevels(const QString &exchange, const QString &taxType, const QString &client,
                                           const QString &state, const QString &branch) const
{
    if (const TaxRateRow *r = find(exchange, taxType, Level::Client, client))
        return r;
    // A client without a state skips that level, since an empty code names no state. An empty
    // branch does not skip its level but is looked up as "HO".
    if (!state.isEmpty())
        if (const TaxRateRow *r = find(exchange, taxType, Level::State, state))
            return r;
    if (const TaxRateRow *r = find(exchange, taxType, Level::Branch, branch.isEmpty() ? QStringLiteral("HO") : branch))
        return r;
    return find(exchange, taxType, Level::Common, QString());
}

const TaxRateRow *TaxMasterDay::percentTax4(const QString &exchange, const QString &client) const
{
    // A client with only a fixed TAX4 row gets the common percentage row here, because its own row
    // is filed under the other key. fixedTax4 mirrors this for fixed amounts.
    return clientOrCommon(exchange, QStringLiteral("TAX4%"), client);
}

const TaxRateRow *TaxMasterDay::fixedTax4(const QString &exchange, const QString &client) const
{
    return clientOrCommon(exchange, QStringLiteral("TAX4#"), client);
}

bool TaxMasterDay::anyPerTradeRate(const QString &exchange) const
{
    // Goes through the whole list and not the index, so a row counts whatever its level or code
    // type. TAX4 is not considered.
    for (const TaxRateRow &r : m_rows)
        if (r.exchange == exchange && r.fixed()
            && (r.taxType == QLatin1String("TAX1") || r.taxType == QLatin1String("TAX2") || r.taxType == QLatin1String("TAX3")))
            return true;
    return false;
}

std::optional<TaxRateRow> TaxMasterRow(db::Database &db, const QString &exchange, const QString &taxType,
                                       const QString &code, const QDate &date, bool fixedOnly)
{
    // Matches the code exactly, with no fallback from client to common row; a caller who wants the
    // common row must pass its code.
    db::Query q = db.query(QStringLiteral("SELECT TAXPER, FIXAMT FROM {TAXMASTER} WHERE EXCHANGE = ? AND TAXTYPE = ? "
                                          "AND CLIENTCD = ? AND DATEFROM <= ? AND DATETO >= ? %1 ORDER BY DATEFROM DESC")
                               .arg(fixedOnly ? QStringLiteral("AND FIXAMT = 'Y'") : QString()),
                           {exchange, taxType, code, date, date});
    if (!q.next())
        return std::nullopt;
    // Only these fields are filled. The other rates stay empty, so futuresRate and optionRate
    // return TAXPER and cap returns zero for this row.
    TaxRateRow r;
    r.exchange = exchange;
    r.taxType = taxType;
    r.code = code;
    r.taxPer = taxmasters_detail::optionalDecimal(q, "TAXPER");
    r.fixAmt = q.text("FIXAMT");
    return r;
}

} // namespace kovra::charges
