/*
 * Checks and stores three kinds of rates: the charge per terminal, the scheme rates in turnover
 * bands, and the introducer's percentage. The first two go through a RateChain, built here from a
 * table, its two date columns and the key values, which then saves the period. The introducer's
 * list has no chain: it is replaced whole in a transaction of its own. Entries are checked before
 * their rows are written, and a failed check is thrown as a Refusal naming the field.
 */
#include "brokerage/SchemeRates.h"

#include "common/Lookups.h"
#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "db/Database.h"

namespace kovra::brokerage {

namespace schemerates {
// A missing number becomes an empty QVariant, which keeps "not entered" apart from an entered 0.
QVariant num(const std::optional<Decimal> &d) { return d ? QVariant::fromValue(*d) : QVariant(); }
} // namespace schemerates
using namespace schemerates;

RateChain callTradeChain(db::Database &db, const QString &exchange, const QString &ctclId)
{
    return RateChain(db, QStringLiteral("CALL_TRADE_MST"), QStringLiteral("SLBFROM"), QStringLiteral("SLBTO"),
                     {{QStringLiteral("EXCHANGE"), exchange}, {QStringLiteral("CTCLID"), ctclId}});
}

QString saveCallTrade(db::Database &db, const CallTradeEntry &e)
{
    if (e.ctclId.isEmpty())
        throw Refusal(QStringLiteral("Ctcl Id is Missing!"), QStringLiteral("Text1"));
    if (e.chosen.isNull())
        throw Refusal(QStringLiteral("Date Range is Missing!"), QStringLiteral("Combo5"));
    // Only a missing amount is refused; an entered 0 passes.
    if (!e.amount)
        throw Refusal(QStringLiteral("Amt is Missing!"), QStringLiteral("Text2"));
    // The values of a row must stand in the order of the column names: amount, then narration.
    const auto saved = callTradeChain(db, e.exchange, e.ctclId)
                           .save(e.chosen, e.newStart, {QStringLiteral("AMT"), QStringLiteral("NARR")}, {{num(e.amount), e.narration}});
    if (e.newStart)
        return QStringLiteral("Successfully Added");
    return saved == RateChain::Saved::Updated ? QStringLiteral("Brokerage Successfully Updated") : QStringLiteral("Brokerage Successfully Added");
}

RateChain adhocChain(db::Database &db, const QString &client, const QString &scheme, const QString &calcType)
{
    // The calculation type is part of the key, so the "Value" and "Unit" rates of one client and
    // scheme are separate chains.
    return RateChain(db, QStringLiteral("FIXBROKMAST"), QStringLiteral("DATEFR"), QStringLiteral("DATETO"),
                     {{QStringLiteral("CLIENTCD"), client}, {QStringLiteral("BROKTYPE"), scheme}, {QStringLiteral("CALC_TYPE"), calcType}});
}

QString saveAdhoc(db::Database &db, const AdhocEntry &e)
{
    if (e.client.isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing!"), QStringLiteral("Text1"));
    // The common code skips the client lookup; every other code must exist.
    if (e.client != kAllClients && !ClientExists(db, e.client))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text1"));
    if (e.scheme.isEmpty())
        throw Refusal(QStringLiteral("Scheme/Adhoc is Missing!"), QStringLiteral("Combo3"));
    // A first row without its fixed amount saves nothing, and says nothing.
    if (e.bands.isEmpty() || !e.bands.first().fixedAmount)
        return QString();
    QList<QVariantList> rows;
    for (int i = 0; i < e.bands.size(); ++i) {
        const AdhocBand &b = e.bands[i];
        // Only later rows can fail here, as the first was settled above. Rows are counted from 1
        // for the operator: i = 1 reads "row 2".
        if (!b.fixedAmount)
            throw Refusal(QStringLiteral("Fixed Amt / Percentage is Missing in row %1!").arg(i + 1), QStringLiteral("fp1"));
        // Compared only when both limits are given, and equal limits pass. From 500000 to 100000
        // is refused.
        if (b.turnoverFrom && b.turnoverTo && *b.turnoverTo < *b.turnoverFrom)
            throw Refusal(QStringLiteral("Turnover to is below Turnover From in row %1!").arg(i + 1), QStringLiteral("fp1"));
        // The seven values follow the order of kAdhocColumns and must change with it. Missing
        // turnover limits stay empty, while missing rates become 0 and a missing category "Lower".
        rows.append({num(b.turnoverFrom), num(b.turnoverTo), num(b.fixedAmount), QVariant::fromValue(b.futRate.value_or(Decimal())),
                     QVariant::fromValue(b.optRate.value_or(Decimal())), b.category.isEmpty() ? QStringLiteral("Lower") : b.category,
                     e.unlimited});
    }
    // Reached only after every band has passed, so a refusal in row 3 leaves rows 1 and 2 unsaved
    // too.
    const auto saved = adhocChain(db, e.client, e.scheme, e.calcType).save(e.chosen, e.newStart, kAdhocColumns, rows);
    return saved == RateChain::Saved::Updated ? QStringLiteral("Brokerage Successfully Updated") : QStringLiteral("Brokerage Successfully Added");
}

QList<IntroRange> loadIntro(db::Database &db, const QString &client, const QString &exchange)
{
    QList<IntroRange> out;
    db::Query q = db.query(QStringLiteral("SELECT DATEFR, DATETO, INTROPER FROM {INTROBROK} WHERE CLIENTCD = ? AND EXCHANGE = ? "
                                          "ORDER BY DATEFR, DATETO"),
                           {client, exchange});
    // A null percentage stays "no value" and is not turned into 0; saving the list back unchanged
    // would then be refused.
    while (q.next())
        out.append({q.date(0), q.date(1), q.isNull(2) ? std::nullopt : std::optional<Decimal>(q.decimal(2))});
    return out;
}

void saveIntro(db::Database &db, const QString &client, const QString &exchange, const QList<IntroRange> &ranges)
{
    if (client.isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing!"), QStringLiteral("Text1"));
    // The whole list is checked before the transaction starts. An empty list passes, and the save
    // then just clears the stored ranges.
    for (int i = 0; i < ranges.size(); ++i) {
        const IntroRange &r = ranges[i];
        if (!r.from.isValid() || !r.to.isValid() || !r.percent)
            throw Refusal(QStringLiteral("All Fields are Mandatory!"), QStringLiteral("Grid1"));
        if (r.from > r.to)
            throw Refusal(QStringLiteral("Date From is after Date To in row %1!").arg(i + 1), QStringLiteral("Grid1"));
        // The limit holds for both signs: 999.99 and -5 pass, 1000 and -1000 do not.
        if (r.percent->abs() >= Decimal(1000))
            throw Refusal(QStringLiteral("Intro % must be below 1000 in row %1!").arg(i + 1), QStringLiteral("Grid1"));
    }
    db::Transaction tx(db);
    // Held before the delete, so that two saves for the same client and exchange follow each other
    // and their lists don't mix.
    HoldMaster(db, QStringLiteral("INTROBROK"), {client, exchange});
    db.exec(QStringLiteral("DELETE FROM {INTROBROK} WHERE CLIENTCD = ? AND EXCHANGE = ?"), {client, exchange});
    for (const IntroRange &r : ranges)
        db.exec(QStringLiteral("INSERT INTO {INTROBROK} (CLIENTCD, DATEFR, DATETO, INTROPER, EXCHANGE) VALUES (?, ?, ?, ?, ?)"),
                {client, r.from, r.to, num(r.percent), exchange});
    tx.commit();
}

int deleteIntro(db::Database &db, const QString &client, const QString &exchange)
{
    if (client.isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing!"), QStringLiteral("Text1"));
    db::Transaction tx(db);
    const int n = db.exec(QStringLiteral("DELETE FROM {INTROBROK} WHERE CLIENTCD = ? AND EXCHANGE = ?"), {client, exchange});
    tx.commit();
    return n;
}

} // namespace kovra::brokerage
