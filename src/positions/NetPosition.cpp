/*
 * Builds the one SQL statement, with its bound values, that produces the net position report,
 * after refusing arguments that cannot be reported. buildNetPosQuery checks the arguments, looks
 * up the footer, the previous closing date and the clearing member, then hands them to a Builder,
 * whose statement method nests the rest. Rows flow from the trade table through aggregate (per
 * client, contract and user), block (joined to masters and prices) and position (blocks summed)
 * into the CTE "pos", to which taxes, margins and ledger balances are joined. Each step returns
 * its text together with its binds, so pieces must be added in the order their placeholders stand
 * in the final text.
 */
#include "positions/NetPosition.h"

#include "common/CompanyPatterns.h"
#include "common/CrossCurrency.h"
#include "common/ExchangeParams.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"

namespace kovra::positions {

using db::Database;

// Looks the company up, by name and key, in one configured list per flag. The flags are
// independent of each other, and what they change in Builder is the MTM figure, not quantities or
// values.
NetPosCompany NetPosCompany::of(const QString &companyName, const QString &companyKey)
{
    NetPosCompany c;
    c.name = companyName;
    // With this flag the Trades block gives a closing value to futures alone; other instruments
    // keep just the cost side of the MTM.
    c.futOnlyMtm = companyInList(QStringLiteral("NetPosFutOnlyMtmFirms"), companyName, companyKey);
    // With this flag the OptionBf block still adds its quantities and values, but an MTM of 0.
    c.noBfOptMtm = companyInList(QStringLiteral("NetPosNoBfOptMtmFirms"), companyName, companyKey);
    // With this flag the statement leaves MTM as the blocks summed it, even when taxes, margin or
    // ledger balance are included.
    c.mtmAsIs = companyInList(QStringLiteral("NetPosMtmAsIsFirms"), companyName, companyKey);
    return c;
}

// The trade tables a report may read. A table name is put into the SQL as text and cannot be
// bound, so checkNetPosArgs refuses a name that is not in this list before aggregate uses it.
const QStringList &netPosTradeTables()
{
    static const QStringList tables = {QStringLiteral("CUTRNMAST"), QStringLiteral("CUTRNMAST_SUMM"), QStringLiteral("CUCTRNMAST")};
    return tables;
}

// The size factor of a currency contract from its symbol, or nullopt when the symbol is in no
// known group and the contract's own lot has to serve. The same table is written as SQL in
// factorSql; a change to one must be made in the other, or figures worked out here and in the
// query will disagree.
std::optional<int> sizeFactor(const QString &symbol)
{
    const QString s = symbol.trimmed();
    // Must come before the prefixes: USDJPY also begins with USD and would otherwise get 1000
    // instead of 100000.
    if (s == QLatin1String("USDJPY"))
        return 100000;
    static const QList<QPair<QString, int>> byPrefix = {
        {QStringLiteral("USD"), 1000}, {QStringLiteral("10Y"), 2000}, {QStringLiteral("EUR"), 1000},
        {QStringLiteral("GBP"), 1000}, {QStringLiteral("840"), 2000}, {QStringLiteral("JPY"), 100000}};
    for (const auto &[prefix, factor] : byPrefix)
        if (s.left(3) == prefix)
            return factor;
    return std::nullopt;
}

// Checks the arguments alone, apart from one lookup of the exchange, and throws a Refusal at the
// first failure, mostly naming the input field concerned. Later checks rely on earlier ones: the
// range is compared only once both dates are known to be valid.
void checkNetPosArgs(Database &db, const NetPosArgs &a)
{
    if (!a.from.isValid())
        throw Refusal(QStringLiteral("Enter the Date From (dd-mm-yyyy)."), QStringLiteral("Text1"));
    // As on a date, only the first date counts; the second may be blank and is not looked at.
    if (!a.asOn) {
        if (!a.to.isValid())
            throw Refusal(QStringLiteral("Enter the Date To (dd-mm-yyyy)."), QStringLiteral("Text2"));
        // Equal dates pass, giving a range of one day.
        if (a.to < a.from)
            throw Refusal(QStringLiteral("Invalid Date Range! The Date To %1 is before the Date From %2.")
                              .arg(a.to.toString(QStringLiteral("dd-MM-yyyy")), a.from.toString(QStringLiteral("dd-MM-yyyy"))),
                          QStringLiteral("Text2"));
    }
    if (!a.closeDate.isValid())
        throw Refusal(QStringLiteral("Enter the Clos. Price Date (dd-mm-yyyy)."), QStringLiteral("Text3"));
    if (!netPosTradeTables().contains(a.tradeTable))
        throw Refusal(QStringLiteral("The trade table \"%1\" cannot be reported.").arg(a.tradeTable));
    if (a.exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Select the Exchange."), QStringLiteral("Combo1"));
    // "All" is matched exactly, case included, and is the one value that needs no row in the
    // parameters; aggregate, bills, margins and balances test for the same spelling.
    if (a.exchange != QLatin1String("All")
        && !db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {a.exchange}))
        throw Refusal(QStringLiteral("The exchange \"%1\" has no parameters.").arg(a.exchange), QStringLiteral("Combo1"));
    // Codes are compared as text, not as numbers: a range from "9" to "10" is refused, because
    // "10" sorts before "9". The order is tested only when both ends are given.
    if (!a.clientFrom.isEmpty() && !a.clientTo.isEmpty() && a.clientTo < a.clientFrom)
        throw Refusal(QStringLiteral("Invalid client range: \"%1\" comes before \"%2\".").arg(a.clientTo, a.clientFrom),
                      QStringLiteral("Text4"));
    // The two choices become opposite HAVING conditions on the same sum, so no position could meet
    // both.
    if (a.openOnly && a.zeroOnly)
        throw Refusal(QStringLiteral("Choose either Open Position Only or Zero Position Only."), QStringLiteral("Check4"));
}

// Checks the stored data rather than the arguments. buildNetPosQuery does not run it, so a caller
// that wants these refusals has to call it as well.
void checkNetPosData(Database &db, const NetPosArgs &a)
{
    // The block joins prices by date, exchange and contract name; a second matching price row
    // would repeat the aggregated row and double its quantities and values in the sums.
    if (const auto d = duplicatePrice(db, a.closeDate, a.exchange))
        throw Refusal(*d, QStringLiteral("Text1"));
    // The same holds for the contract master, which the block joins by exchange and contract name
    // and expects to find once.
    if (const auto d = duplicateContract(db, a.from))
        throw Refusal(*d, QStringLiteral("Text1"));
}

// A named namespace: the folder is built as one unity source.
namespace netpos {

// The sources of rows that position can unite. Trades is always present; the others take part in a
// date range only, each on its own option.
enum class Block { Trades, FirstBf, OptionBf, LastCf };

// The contracts of a symbol, by the size factor table, else by the contract's lot.
QString factorSql(const QString &symbol, const QString &lot)
{
    // USDJPY is tested ahead of the USD prefix here too. The symbol is compared as it comes,
    // without trimming, which works because aggregate has already trimmed it.
    return QStringLiteral("CASE WHEN %1 = 'USDJPY' THEN 100000 ELSE CASE SUBSTR(%1, 1, 3) WHEN 'USD' THEN 1000 "
                          "WHEN '10Y' THEN 2000 WHEN 'EUR' THEN 1000 WHEN 'GBP' THEN 1000 WHEN '840' THEN 2000 "
                          "WHEN 'JPY' THEN 100000 ELSE %2 END END")
        .arg(symbol, lot);
}

// A price converted at a rate and rounded to 4 places; the rounding is left
// out where it cannot change the price (no rate, and no more than four
// places), which is most rows of a day.
QString roundedPrice(const QString &price, const QString &noRate, const QString &product)
{
    // The price is kept when ten thousand times it is a whole number: 83.1234 gives 831234 and
    // stays, while 83.12345 gives 831234.5 and is rounded. Where binary fractions make the test
    // fail for a four-place price, the ELSE branch rounds it to the same figure, so the shortcut
    // affects only the work done. A null price falls to the ELSE branch and stays null.
    return QStringLiteral("CASE WHEN %1 AND %2 * 10000 = CAST(%2 * 10000 AS BIGINT) THEN %2 ELSE ROUND(%3, 4) END")
        .arg(noRate, price, product);
}

// Writes the statement from the inside out; its methods are const and only return text and binds,
// while the constructor fixes all state. It keeps references to the database, the arguments and
// the company flags, so these must outlive it.
class Builder {
public:
    // The engine decides m_oneSort once, here; orderKeys, riders and positionKeys are used only
    // when it is set, and every level of the statement has to follow the same choice.
    Builder(Database &db, const NetPosArgs &a, const NetPosCompany &co, const QString &clMember, const QDate &prevClose,
            bool userWise)
        : m_db(db), m_a(a), m_co(co), m_dp(db.dialect().dateParam()), m_clMember(clMember), m_prevClose(prevClose),
          m_userWise(userWise), m_oneSort(db.engine() == db::Engine::Postgres)
    {}

    // Amounts added, taken away and multiplied exactly on either engine.
    QString plus(const QStringList &terms) const { return m_db.dialect().amountsAdded(terms); }
    // Makes a term for plus: a subtraction is written as one sum in which the term to take away is
    // passed through minus, so that the whole sum is handled by the dialect at once.
    QString minus(const QString &term) const { return m_db.dialect().amountTakenAway(term); }
    QString times(const QStringList &factors) const { return m_db.dialect().amountsMultiplied(factors); }

    // The exchange's name, address and narrations as the report shows them,
    // from the parameter row `x`.
    static QList<QPair<QString, QString>> exchangeTexts(const QString &x)
    {
        // Pairs of an SQL expression and its column name. Used with `x` inside a block and `xn` in
        // the outer statement, so both paths give the same names. TRIM cleans only the ends, so an
        // empty address part in the middle leaves two spaces. A default narration replaces a null,
        // not an empty text.
        return {{x + QStringLiteral(".COMPANY"), QStringLiteral("COMPANY")},
                {QStringLiteral("TRIM(COALESCE(%1.ADD1, '') || ' ' || COALESCE(%1.ADD2, '') || ' ' || COALESCE(%1.ADD3, '') || ' ' || "
                                "COALESCE(%1.ADD4, '') || ' ' || COALESCE(%1.PHNOS, ''))")
                     .arg(x),
                 QStringLiteral("COMPADDRESS")},
                {QStringLiteral("COALESCE(%1.STAMPDUTYNARR, 'STAMP DUTY')").arg(x), QStringLiteral("STAMPDUTY")},
                {QStringLiteral("COALESCE(%1.TAX1NARR, 'TAX1')").arg(x), QStringLiteral("TAX1NARR")},
                {QStringLiteral("COALESCE(%1.TAX2NARR, 'TAX2')").arg(x), QStringLiteral("TAX2NARR")},
                {QStringLiteral("COALESCE(%1.TAX3NARR, 'TAX3')").arg(x), QStringLiteral("TAX3NARR")},
                {QStringLiteral("COALESCE(%1.TAX4NARR, 'TAX4')").arg(x), QStringLiteral("TAX4NARR")}};
    }

    // The keys of the report's order by which a null and an empty text sort
    // alike, as a block makes them from its aggregated rows `a`.
    QList<QPair<QString, QString>> orderKeys() const
    {
        // The raw columns remain selected beside these keys, because the report shows them as
        // stored, while the keys are for sorting and grouping.
        QList<QPair<QString, QString>> out = {{QStringLiteral("COALESCE(a.OPTTYPE, '')"), QStringLiteral("OKEY")},
                                              {QStringLiteral("COALESCE(a.ITYPE, '')"), QStringLiteral("IKEY")}};
        if (m_userWise)
            out.append({QStringLiteral("COALESCE(a.USERID, '')"), QStringLiteral("UKEY")});
        if (m_a.includeOrgCode)
            out.append({QStringLiteral("COALESCE(a.ORGCLIENTID, '')"), QStringLiteral("GKEY")});
        return out;
    }

    // The client's name and the exchange's texts, which a block carries to
    // the report when the groupings are in the report's order.
    static QList<QPair<QString, QString>> riders()
    {
        return QList<QPair<QString, QString>>{{QStringLiteral("p.PAR_NAME"), QStringLiteral("NAME")}} + exchangeTexts(QStringLiteral("x"));
    }

    // The report's order, as the union names its keys (a split not chosen is
    // the same on every row and is left out).
    QStringList reportOrder() const
    {
        // The sequence must stay equal to the ORDER BY written out in statement for the other
        // engine, or the two engines would list positions differently.
        QStringList keys = {QStringLiteral("CODE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"), QStringLiteral("STRIKEPRICE"),
                            QStringLiteral("OKEY"), QStringLiteral("IKEY"), QStringLiteral("EX1"), QStringLiteral("MULTIPLIER"),
                            QStringLiteral("MKTLOT")};
        if (m_userWise)
            keys << QStringLiteral("UKEY");
        if (m_a.includeOrgCode)
            keys << QStringLiteral("GKEY");
        return keys;
    }

    // The keys the position level groups by: the report's order first, as
    // the union names them, so that the rows it sorts to group them come in
    // the order the report needs.
    QStringList positionKeys() const
    {
        // The added columns are needed because position selects them without summing, so they must
        // be grouped. The riders split no group: the name depends on CODE and the texts on EX1,
        // both already keys.
        QStringList keys = reportOrder();
        keys << QStringLiteral("CLOSE_RATE") << QStringLiteral("OPTIONTYPE") << QStringLiteral("INSTRUMENT_TYPE");
        if (m_userWise)
            keys << QStringLiteral("USERID");
        if (m_a.includeOrgCode)
            keys << QStringLiteral("ORGCLIENTID");
        for (const auto &r : riders())
            keys << r.second;
        return keys;
    }

    // The trade rows of a block, aggregated per client and contract before
    // anything is joined to them. Each row's converted price is worked out
    // once: the sums of values are split by side and by whether the row
    // counts in the turnover, so that every row falls into one of them.
    Sql aggregate(Block b) const
    {
        const NetPosArgs &a = m_a;
        const bool trades = b == Block::Trades;
        const QString q = QStringLiteral("t.TRN_QTY");
        // The rate is the one of the closing date for every row, whatever day it was traded.
        // Without a rate, 1 leaves the price as it is, and block later reads RR = 1 as "not
        // converted".
        const QString rr = QStringLiteral("COALESCE(rb.REF_RATE, 1)");
        // For example, a price of 1.0853 at a rate of 83.2517 makes 90.35307 and is used as
        // 90.3531.
        auto converted = [&](const char *price) {
            const QString p = QStringLiteral("t.") + QLatin1String(price);
            return roundedPrice(p, QStringLiteral("rb.REF_RATE IS NULL"), p + QStringLiteral(" * ") + rr);
        };
        QString value;
        // At the market rate brokerage stays out of the values; this flag also decides whether Z
        // and D are real sums, so the three must change together.
        const bool withBrok = trades && !a.mktRate;
        switch (b) {
        case Block::Trades:
            // TRN_QTY is signed, so a sale's value is negative and adding the brokerage works
            // against the client on both sides. Buying 2000 at 80 with 40 brokerage gives 160000 +
            // 40 = 160040; selling 2000 at 81 with 30 gives -162000 + 30 = -161970, a sale value
            // of 161970.
            value = times({q, converted("TRADEPRICE"), QStringLiteral("t.MULTIPLIER")});
            if (withBrok)
                value = plus({value, QStringLiteral("COALESCE(t.TRN_BROK, 0)")});
            break;
        case Block::FirstBf:
            // No brokerage is added here: the choice of column, TRADEPRICE or NETPRICE, makes the
            // difference between market and net rate.
            value = times({q, converted(a.mktRate ? "TRADEPRICE" : "NETPRICE"), QStringLiteral("t.MULTIPLIER")});
            break;
        case Block::LastCf:
            value = times({q, converted("NETPRICE"), QStringLiteral("t.MULTIPLIER")});
            break;
        case Block::OptionBf:
            value = QStringLiteral("0"); // valued at the previous closing price once the prices are joined
            break;
        }
        // Per contract name: a contract's symbol, type, strike, option type
        // and expiry are those of its name, so its rows are grouped by the
        // name alone and carry them along.
        Sql s(QStringLiteral("SELECT t.EXCHANGE AS EX1, t.CLIENTCODE AS CODE, t.SECURITYNAME AS SECNAME, MAX(TRIM(t.SYMBOL)) AS SYMBOL, "
                             "MAX(t.INSTRUMENT_TYPE) AS ITYPE, MAX(COALESCE(t.STRIKEPRICE, 0)) AS STRIKE, MAX(t.OPTIONTYPE) AS OPTTYPE, "
                             "MAX(t.EXPIRYDATE) AS EXPIRY, t.MULTIPLIER AS MULT, t.USERID AS USERID, "));
        if (a.includeOrgCode)
            s.add(QStringLiteral("COALESCE(t.ORGCLIENTID, t.CLIENTCODE) AS ORGCLIENTID, "));
        // Sale quantities and values stay negative up to the block, which relies on it: the net
        // quantity is BQ + SQ, not a difference. MAX only lifts the rate out of the group; it is
        // not a choice among several rates.
        s.add(QStringLiteral("MAX(") + rr + QStringLiteral(") AS RR, "
                                  "SUM(CASE WHEN t.TRN_QTY > 0 THEN t.TRN_QTY ELSE 0 END) AS BQ, "
                                  "SUM(CASE WHEN t.TRN_QTY < 0 THEN t.TRN_QTY ELSE 0 END) AS SQ, "
                                  "SUM(COALESCE(t.TRN_BROK, 0)) AS BRK, "));
        if (trades) {
            const QString turn = QStringLiteral("t.TRADESTATUS IN ('11', '12')");
            // The null test is needed because NOT IN is neither true nor false for a null status;
            // without it such a row would fall into neither sum and its value would be lost.
            const QString other = QStringLiteral("(t.TRADESTATUS IS NULL OR t.TRADESTATUS NOT IN ('11', '12'))");
            // A row of quantity 0 meets none of the four conditions, so its brokerage reaches the
            // MTM only through Z. The placeholders are filled in one call, which keeps the
            // repeated value text the same in all four sums.
            s.add(QStringLiteral("SUM(CASE WHEN t.TRN_QTY > 0 AND %1 THEN %3 ELSE 0 END) AS BV1, "
                                 "SUM(CASE WHEN t.TRN_QTY > 0 AND %2 THEN %3 ELSE 0 END) AS BV2, "
                                 "SUM(CASE WHEN t.TRN_QTY < 0 AND %1 THEN %3 ELSE 0 END) AS SV1, "
                                 "SUM(CASE WHEN t.TRN_QTY < 0 AND %2 THEN %3 ELSE 0 END) AS SV2, ")
                      .arg(turn, other, value));
            // What the value sums hold of brokerage: of rows without quantity
            // (counted in the MTM's cost) and of the turnover's rows (taken out of it).
            if (withBrok)
                s.add(QStringLiteral("SUM(CASE WHEN t.TRN_QTY = 0 THEN COALESCE(t.TRN_BROK, 0) ELSE 0 END) AS Z, "
                                     "SUM(CASE WHEN %1 THEN CASE WHEN t.TRN_QTY > 0 THEN COALESCE(t.TRN_BROK, 0) "
                                     "WHEN t.TRN_QTY < 0 THEN 0 - COALESCE(t.TRN_BROK, 0) ELSE 0 END ELSE 0 END) AS D, ")
                          .arg(turn));
            else
                s.add(QStringLiteral("0 AS Z, 0 AS D, "));
            // The service tax rate changes on the exchange's date: the brokerage on either side of it.
            s.add(QStringLiteral("SUM(CASE WHEN t.TRADE_DATE > x.NEWSTAXDATE THEN t.TRN_BROK END) AS BRKNEW, "
                                 "SUM(CASE WHEN t.TRADE_DATE > x.NEWSTAXDATE THEN NULL ELSE t.TRN_BROK END) AS BRKOLD"));
        } else {
            // The whole value goes into the first pair of sums and the rest are constant zeros, so
            // that block can read the same names from each source. BRKNEW and BRKOLD are not made
            // here, so only the Trades case of block may use them.
            s.add(QStringLiteral("SUM(CASE WHEN t.TRN_QTY > 0 THEN %1 ELSE 0 END) AS BV1, 0 AS BV2, "
                                 "SUM(CASE WHEN t.TRN_QTY < 0 THEN %1 ELSE 0 END) AS SV1, 0 AS SV2, 0 AS Z, 0 AS D")
                      .arg(value));
        }
        // Only a cross-currency pair is converted: a rate stored for a rupee pair is no rate.
        s.add(QStringLiteral(" FROM {%1} t LEFT JOIN {RBIREFRATE} rb ON rb.SYMB = t.SYMBOL AND rb.TRDATE = %2 AND rb.SYMB IN (%3)")
                  .arg(a.tradeTable, m_dp, crossCurrencySqlList()),
              {a.closeDate});
        // Joined for NEWSTAXDATE alone, which only the trades' brokerage split reads. A trade on
        // the change date itself, or on an exchange without such a date, counts at the old rate.
        if (trades)
            s.add(QStringLiteral(" LEFT JOIN {CUPARA} x ON x.EXCHANGE = t.EXCHANGE"));
        // A plain "<>" would also drop rows whose remark is null, so these are let in explicitly.
        s.add(QStringLiteral(" WHERE (t.REMARK IS NULL OR t.REMARK <> 'PS03')"));
        switch (b) {
        // As on a date takes trades of any earlier day whose contract has not expired before that
        // date; one expiring on the day still counts. A range goes by trade date alone and keeps
        // contracts that expired within it.
        case Block::Trades:
            // As on a date nearly every trade counts: the rows are read in
            // their order rather than through the date's index.
            if (a.asOn)
                s.add(QStringLiteral(" AND t.EXPIRYDATE >= %1 AND COALESCE(t.TRADE_DATE, t.TRADE_DATE) <= %1").arg(m_dp), {a.from, a.from});
            else
                s.add(QStringLiteral(" AND t.TRADE_DATE >= %1 AND t.TRADE_DATE <= %1").arg(m_dp), {a.from, a.to});
            if (!a.includeBfCf)
                s.add(QStringLiteral(" AND t.TRADESTATUS NOT IN ('BF', 'CF')"));
            if (!a.includeCl)
                s.add(QStringLiteral(" AND t.TRADESTATUS NOT IN ('CL', 'EX', 'AS')"));
            // Only the leading part of the stored id is compared: 13 characters for BSE, 12 for
            // other exchanges, going by EXCH_NEW where it is filled and by EXCHANGE otherwise.
            if (!a.ctclId.isEmpty())
                s.add(QStringLiteral(" AND SUBSTR(t.CTCLID, 1, CASE WHEN COALESCE(t.EXCH_NEW, t.EXCHANGE) = 'BSE' THEN 13 ELSE 12 END) = ?"),
                      {a.ctclId});
            break;
        case Block::FirstBf:
            s.add(QStringLiteral(" AND t.TRADESTATUS = 'BF' AND t.TRADE_DATE = %1").arg(m_dp), {a.from});
            break;
        // Builds the opening option position from the rows dated before the range, for contracts
        // still alive on its first day, instead of reading one day's BF rows.
        case Block::OptionBf:
            s.add(QStringLiteral(" AND SUBSTR(t.INSTRUMENT_TYPE, 1, 3) = 'OPT' AND t.TRADE_DATE < %1 AND t.EXPIRYDATE >= %1").arg(m_dp),
                  {a.from, a.from});
            break;
        case Block::LastCf:
            s.add(QStringLiteral(" AND t.TRADESTATUS = 'CF' AND t.TRADE_DATE = %1").arg(m_dp), {a.to});
            break;
        }
        // These filters apply to every source alike; a filter put into one case of the switch
        // above would let the other blocks bring back rows the user excluded.
        if (a.exchange != QLatin1String("All"))
            s.add(executedOn(a.exchange));
        if (a.expiry.isValid())
            s.add(QStringLiteral(" AND t.EXPIRYDATE = %1").arg(m_dp), {a.expiry});
        if (!a.contract.isEmpty())
            s.add(QStringLiteral(" AND t.SECURITYNAME = ?"), {a.contract});
        if (!a.clientFrom.isEmpty())
            s.add(QStringLiteral(" AND t.CLIENTCODE >= ? AND t.CLIENTCODE <= ?"), {a.clientFrom, a.clientTo});
        if (!a.symbol.isEmpty())
            s.add(QStringLiteral(" AND t.SYMBOL = ?"), {a.symbol});
        if (!a.userId.isEmpty())
            s.add(QStringLiteral(" AND t.USERID = ?"), {a.userId});
        if (!a.orgCode.isEmpty())
            s.add(QStringLiteral(" AND t.ORGCLIENTID = ?"), {a.orgCode});
        if (a.instrumentType != QLatin1String("ALL") && !a.instrumentType.isEmpty())
            s.add(QStringLiteral(" AND ")).add(startsWith(QStringLiteral("t.INSTRUMENT_TYPE"), a.instrumentType));
        // The clearing member's own rows are left out unless asked for. The id is empty when all
        // exchanges are reported, and then nothing is left out.
        if (!m_clMember.isEmpty() && !a.showExchange)
            s.add(QStringLiteral(" AND t.CLIENTCODE <> ?"), {m_clMember});
        // USERID is a grouping column even when the report is not split by user; position then
        // adds the users' rows together.
        s.add(QStringLiteral(" GROUP BY t.EXCHANGE, t.CLIENTCODE, t.SECURITYNAME, t.MULTIPLIER, t.USERID"));
        if (a.includeOrgCode)
            s.add(QStringLiteral(", COALESCE(t.ORGCLIENTID, t.CLIENTCODE)"));
        return s;
    }

    // One block of the union: the aggregated rows with their client, the
    // client's settings of the exchange, the exchange's parameters, the
    // contract and the closing prices. The aggregated rows are already one
    // per client, contract and terminal user (a contract's name stands for
    // its symbol, type, strike, option type and expiry, and the client, the
    // contract and the exchange's parameters are one row each), which is the
    // block's grouping: each row is a group of the block, its figures taken
    // as they are, and the position level sums them.
    Sql block(Block b) const
    {
        const NetPosArgs &a = m_a;
        // A lot of 0 becomes null, so dividing by it gives a null number of contracts instead of
        // an error. NET_UNITS is not divided and stays usable for such a contract.
        const QString lot = QStringLiteral("NULLIF(c2.MKTLOT, 0)");
        // A contract without a price that day is valued at 0. Closing prices are converted at the
        // same rate, and rounded the same way, as the trade prices, so the two sides of the MTM
        // can be compared.
        const QString close = roundedPrice(QStringLiteral("COALESCE(r.CLOSPRICE, 0)"), QStringLiteral("a.RR = 1"),
                                           QStringLiteral("COALESCE(r.CLOSPRICE, 0) * a.RR"));
        const QString prevClose = roundedPrice(QStringLiteral("COALESCE(r1.CLOSPRICE, 0)"), QStringLiteral("a.RR = 1"),
                                               QStringLiteral("COALESCE(r1.CLOSPRICE, 0) * a.RR"));
        const QString net = QStringLiteral("(a.BQ + a.SQ)");
        // Reported sale values are positive; the negative sums SV1 and SV2 themselves go on being
        // used in the MTM and the turnover.
        QString purValue = plus({QStringLiteral("a.BV1"), QStringLiteral("a.BV2")}),
                saleValue = QStringLiteral("ABS(%1)").arg(plus({QStringLiteral("a.SV1"), QStringLiteral("a.SV2")}));
        QString mtm, brok, stax = QStringLiteral("0"), turnover = QStringLiteral("0");
        // Brought and carried forward brokerage depends on the client's method: "Charge" adds it,
        // "Pay" turns its sign, and anything else, a missing method included, gives 0.
        const QString brokByMethod =
            QStringLiteral("(CASE f.STAXMETHOD WHEN 'Charge' THEN a.BRK WHEN 'Pay' THEN 0 - a.BRK ELSE 0 END)");
        switch (b) {
        case Block::Trades:
            // The closing value of what is still open; the cost is taken off below.
            mtm = times({net, close, QStringLiteral("a.MULT")});
            // Wraps the closing value only, so it must come before the cost is subtracted;
            // afterwards it would remove the cost of options as well.
            if (m_co.futOnlyMtm)
                mtm = QStringLiteral("CASE WHEN SUBSTR(a.ITYPE, 1, 3) = 'FUT' THEN %1 ELSE 0 END").arg(mtm);
            // Taking away a negative sale value adds the proceeds. Without brokerage, 3000 bought
            // at 80, 1000 sold at 81 and a close of 82 give 2000 * 82 - 240000 + 81000 = 5000,
            // which is 4000 on the open part and 1000 on the closed one.
            mtm = plus({mtm, minus(QStringLiteral("a.BV1")), minus(QStringLiteral("a.BV2")), minus(QStringLiteral("a.SV1")),
                        minus(QStringLiteral("a.SV2")), minus(QStringLiteral("a.Z"))});
            brok = QStringLiteral("a.BRK");
            // Each part is taxed at its own percentage. The inner COALESCE keeps a client with
            // trades on only one side of the change date from getting a null total. A client
            // without a method is treated as "Charge" here.
            stax = QStringLiteral("(CASE WHEN COALESCE(f.STAXMETHOD, 'Charge') IN ('Charge', 'Pay') THEN "
                                  "COALESCE(a.BRKNEW * x.STAXPER / 100, 0) + COALESCE(a.BRKOLD * x.STAXPER_OLD / 100, 0) ELSE 0 END)");
            // Both sides are added gross, and D takes the brokerage back out. With the purchase of
            // 160040 and sale of -161970 above, D is 40 - 30 = 10 and the turnover 160040 + 161970
            // - 10 = 322000, that is 160000 + 162000.
            turnover = plus({QStringLiteral("a.BV1"), minus(QStringLiteral("a.SV1")), minus(QStringLiteral("a.D"))});
            break;
        case Block::FirstBf:
        case Block::LastCf:
            // BV2, SV2 and Z are 0 in these blocks, so the first pair of sums is the whole cost.
            mtm = plus({times({net, close, QStringLiteral("a.MULT")}), minus(QStringLiteral("a.BV1")), minus(QStringLiteral("a.SV1"))});
            brok = brokByMethod;
            break;
        case Block::OptionBf:
            // Replaces the zeros that aggregate supplied. The option position counts as opened at
            // the last close before the range, not at what was paid for it.
            purValue = times({QStringLiteral("a.BQ"), prevClose, QStringLiteral("a.MULT")});
            saleValue = QStringLiteral("ABS(%1)").arg(times({QStringLiteral("a.SQ"), prevClose, QStringLiteral("a.MULT")}));
            // Only the price movement counts: a net quantity of 5000 with a previous close of 0.30
            // and a close of 0.45 gives 2250 - 1500 = 750.
            mtm = m_co.noBfOptMtm ? QStringLiteral("0")
                                  : plus({times({net, close, QStringLiteral("a.MULT")}),
                                          minus(times({net, prevClose, QStringLiteral("a.MULT")}))});
            brok = brokByMethod;
            break;
        }
        // UNION ALL matches columns by position, so this list must have the same order and number
        // for every block. With BQ 3000, SQ -1000 and a lot of 1000, it gives PURQTY 3, SALEQTY 1,
        // NET_QTY 2 and NET_UNITS 2000.
        Sql s(QStringLiteral("SELECT a.EX1, a.CODE, a.SYMBOL, a.ITYPE AS INSTRUMENT_TYPE, a.STRIKE AS STRIKEPRICE, "
                             "a.OPTTYPE AS OPTIONTYPE, a.EXPIRY AS EXPIRYDATE, a.MULT AS MULTIPLIER, c2.MKTLOT AS MKTLOT, "
                             "a.BQ / %1 AS PURQTY, %2 AS PUR_VALUE, (0 - a.SQ / %1) AS SALEQTY, %3 AS SALE_VALUE, "
                             "(a.BQ + a.SQ) / %1 AS NET_QTY, (a.BQ + a.SQ) AS NET_UNITS, %4 AS CLOSE_RATE, %5 AS MTM, %6 AS BROK, %7 AS STAX, %8 AS TURNOVER, "
                             "0 AS TURNPER, 0 AS STAMP, a.USERID")
                  .arg(lot, purValue, saleValue, close, mtm, brok, stax, turnover));
        s.add(a.includeOrgCode ? QStringLiteral(", a.ORGCLIENTID") : QStringLiteral(", CAST(NULL AS VARCHAR(20)) AS ORGCLIENTID"));
        if (m_oneSort)
            for (const auto &[expr, name] : orderKeys() + riders())
                s.add(QStringLiteral(", ") + expr + QStringLiteral(" AS ") + name);
        s.add(QStringLiteral(" FROM ("));
        s.add(aggregate(b));
        // Clients, client settings, parameters and contracts are inner joins: a row lacking one of
        // them drops out of the report. Only the price may be absent.
        s.add(QStringLiteral(") a JOIN {CUPARTYMST} p ON p.PAR_CODE = a.CODE "
                             "JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = a.CODE AND f.EXCHANGE = a.EX1 "
                             "JOIN {CUPARA} x ON x.EXCHANGE = a.EX1 "
                             "JOIN {CUCONTRACTS} c2 ON c2.EXCHANGE = a.EX1 AND c2.CONTNAME = a.SECNAME "
                             "LEFT JOIN {CUDAILYPRICE} r ON r.WDATE = %1 AND r.EXCHANGE = a.EX1 AND r.CONTNAME = a.SECNAME")
                  .arg(m_dp),
              {a.closeDate});
        // Both conditions extend the ON clause of the price join. In the WHERE clause they would
        // drop positions without a price instead of valuing them at 0. A price row without option
        // type is read as 'FF'.
        const QString optionMatch = QStringLiteral(" AND COALESCE(%1.OPTIONTYPE, 'FF') = a.OPTTYPE");
        const QString strikeMatch = QStringLiteral(" AND COALESCE(%1.STRIKEPRICE, 0) = a.STRIKE");
        if (b == Block::Trades || b == Block::FirstBf || b == Block::OptionBf)
            s.add(optionMatch.arg(QLatin1Char('r')));
        if (b == Block::Trades || b == Block::OptionBf)
            s.add(strikeMatch.arg(QLatin1Char('r')));
        if (b == Block::OptionBf) {
            s.add(QStringLiteral(" LEFT JOIN {CUDAILYPRICE} r1 ON r1.WDATE = %1 AND r1.EXCHANGE = a.EX1 AND r1.CONTNAME = a.SECNAME")
                      .arg(m_dp),
                  {m_prevClose});
            s.add(optionMatch.arg(QStringLiteral("r1")) + strikeMatch.arg(QStringLiteral("r1")));
        }
        // Ends the join conditions and lets every filter below start with AND, whether or not
        // another one precedes it.
        s.add(QStringLiteral(" WHERE 1 = 1"));
        if (!a.branch.isEmpty())
            s.add(QStringLiteral(" AND p.BRANCHIND = ?"), {a.branch});
        if (!a.group.isEmpty())
            s.add(QStringLiteral(" AND p.GROUPCLIENT = ?"), {a.group});
        s.add(a.scope.condition(QStringLiteral("p")));
        // Drops rows that are flat within this block, before the blocks are united. The HAVING in
        // position then tests the sum over all blocks.
        if (b == Block::OptionBf || a.openOnly)
            s.add(QStringLiteral(" AND a.BQ + a.SQ <> 0"));
        return s;
    }

    // The positions: the blocks' rows per client and contract.
    Sql position() const
    {
        const NetPosArgs &a = m_a;
        // As on a date, the trades already reach back to the beginning, so no opening or closing
        // rows are added.
        QList<Block> blocks = {Block::Trades};
        if (!a.asOn) {
            if (a.firstBf)
                blocks << Block::FirstBf;
            if (a.firstBfOption)
                blocks << Block::OptionBf;
            if (a.lastCf)
                blocks << Block::LastCf;
        }
        const QString factor = factorSql(QStringLiteral("u.SYMBOL"), QStringLiteral("u.MKTLOT"));
        // The net value is the sum of the rows' sales less purchases (one
        // exact sum, never the difference of two). Stamp and turnover share
        // are 0 in every block.
        // (the average rate: the net value over the net units, divided exactly)
        const QString average = m_db.dialect().amountDivided(
            QStringLiteral("%6"), times({QStringLiteral("SUM(u.NET_QTY)"), QStringLiteral("u.MULTIPLIER"), QStringLiteral("%1")}));
        // The average text still holds %1 and %6, filled by the same arg call as the rest, so
        // renumbering must cover both. Net purchase value is divided by contracts * multiplier *
        // factor: 240000 bought and 81000 sold, with 2 contracts left at a factor of 1000, give
        // 159000 / 2000 = 79.5. A short position divides two negatives, so its rate is positive
        // too. A flat one shows 0 and avoids the division.
        Sql s(QString(QStringLiteral("SELECT u.EX1, u.CODE, u.SYMBOL, u.INSTRUMENT_TYPE, u.STRIKEPRICE, u.OPTIONTYPE, u.EXPIRYDATE, "
                             "u.MULTIPLIER, u.MKTLOT, SUM(u.PURQTY) AS PURQTY, SUM(u.PUR_VALUE) AS PUR_VALUE, "
                             "SUM(u.SALEQTY) AS SALEQTY, SUM(u.SALE_VALUE) AS SALE_VALUE, SUM(u.NET_QTY) AS NET_QTY, "
                             "CASE WHEN SUM(u.NET_UNITS) = 0 THEN 0 ELSE ") + average + QStringLiteral(" END AS AVGRATE, "
                             "%7 AS NET_VALUE, u.CLOSE_RATE, SUM(u.MTM) AS MTM, "
                             "%2 AS BROK, %3 AS STAX, SUM(u.TURNOVER) AS TURNOVER, 0 AS STAMP, 0 AS TURNPER, "
                             "%8 AS EXPO, "
                             "0 AS STAXTURN, %4 AS USERID, %5 AS ORGCLIENTID"))
                  .arg(factor, a.mktRate ? QStringLiteral("0") : QStringLiteral("SUM(u.BROK)"),
                       a.mktRate ? QStringLiteral("0") : QStringLiteral("SUM(u.STAX)"),
                       m_userWise ? QStringLiteral("u.USERID") : QStringLiteral("CAST(NULL AS VARCHAR(20))"),
                       a.includeOrgCode ? QStringLiteral("u.ORGCLIENTID") : QStringLiteral("CAST(NULL AS VARCHAR(20))"),
                       QStringLiteral("SUM(%1)").arg(plus({QStringLiteral("u.PUR_VALUE"), minus(QStringLiteral("u.SALE_VALUE"))})),
                       QStringLiteral("SUM(%1)").arg(plus({QStringLiteral("u.SALE_VALUE"), minus(QStringLiteral("u.PUR_VALUE"))})),
                       times({QStringLiteral("ABS(SUM(u.NET_QTY))"), QStringLiteral("u.CLOSE_RATE"), factor})));
        if (m_oneSort)
            for (const auto &c : orderKeys() + riders())
                s.add(QStringLiteral(", u.") + c.second);
        s.add(QStringLiteral(" FROM ("));
        for (int i = 0; i < blocks.size(); ++i) {
            if (i > 0)
                s.add(QStringLiteral(" UNION ALL "));
            s.add(block(blocks[i]));
        }
        // Each unsummed column of the select must be among the keys on both paths; a column added
        // to one list needs adding to the other.
        if (m_oneSort) {
            s.add(QStringLiteral(") u GROUP BY u.") + positionKeys().join(QStringLiteral(", u.")));
        } else {
            s.add(QStringLiteral(") u GROUP BY u.EX1, u.CODE, u.SYMBOL, u.EXPIRYDATE, u.MULTIPLIER, u.MKTLOT, u.INSTRUMENT_TYPE, "
                                 "u.STRIKEPRICE, u.OPTIONTYPE, u.CLOSE_RATE"));
            if (m_userWise)
                s.add(QStringLiteral(", u.USERID"));
            if (a.includeOrgCode)
                s.add(QStringLiteral(", u.ORGCLIENTID"));
        }
        // Tests units rather than contracts, as the number of contracts is null where the lot is
        // 0.
        if (a.openOnly)
            s.add(QStringLiteral(" HAVING SUM(u.NET_UNITS) <> 0"));
        else if (a.zeroOnly)
            s.add(QStringLiteral(" HAVING SUM(u.NET_UNITS) = 0"));
        return s;
    }

    // Each client's bill taxes and charges of the period.
    Sql bills() const
    {
        // One row per client, over all the exchanges chosen, so joining it by client does not
        // multiply positions. The client's totals therefore repeat on each of the client's
        // position rows and must not be added up over them.
        const NetPosArgs &a = m_a;
        Sql s(QStringLiteral("SELECT cu.CLIENTID, SUM(cu.NSETAX) AS NSETAX, SUM(cu.STAMP) AS TSTAMP, SUM(cu.TAX1) AS TSTAX1, "
                             "SUM(cu.TAX2) AS TSTAX2, SUM(cu.TAX3) AS TSTAX3, SUM(COALESCE(cu.STAX_TURN, 0) + COALESCE(cu.STAX_STAMP, 0) "
                             "+ COALESCE(cu.STAX_TAX1, 0) + COALESCE(cu.STAX_TAX2, 0) + COALESCE(cu.STAX_TAX3, 0)) AS TSTAX, "
                             "SUM(cu.TAX4) AS TAX4, SUM(cu.SBC_STAX) AS SBC_STAX, SUM(cu.KKC_STAX) AS KKC_STAX, SUM(cu.CGST) AS CGST, "
                             "SUM(cu.SGST) AS SGST, SUM(cu.IGST) AS IGST, SUM(cu.UTT) AS UTT FROM {CUBILL} cu "
                             "JOIN {CUPARTYMST} p ON p.PAR_CODE = cu.CLIENTID "
                             "JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = cu.CLIENTID AND f.EXCHANGE = cu.EXCHANGE "
                             "WHERE cu.BDATE >= %1 AND cu.BDATE <= %1")
                  .arg(m_dp),
              {a.from, a.asOn ? QDate() : a.to});
        if (a.exchange != QLatin1String("All"))
            s.add(QStringLiteral(" AND cu.EXCHANGE = ?"), {a.exchange});
        if (!a.branch.isEmpty())
            s.add(QStringLiteral(" AND p.BRANCHIND = ?"), {a.branch});
        if (!m_clMember.isEmpty() && !a.showExchange)
            s.add(QStringLiteral(" AND cu.CLIENTID <> ?"), {m_clMember});
        if (!a.clientFrom.isEmpty())
            s.add(QStringLiteral(" AND cu.CLIENTID >= ? AND cu.CLIENTID <= ?"), {a.clientFrom, a.clientTo});
        if (!a.group.isEmpty())
            s.add(QStringLiteral(" AND p.GROUPCLIENT = ?"), {a.group});
        s.add(a.scope.condition(QStringLiteral("p")));
        s.add(QStringLiteral(" GROUP BY cu.CLIENTID"));
        return s;
    }

    // Each client's margin of the latest MG13 file of its exchange up to the
    // report date (in the range with a range).
    Sql margins() const
    {
        // The latest date is found per exchange, since exchanges may have files of different days.
        // A client absent from that latest file gets no margin, even if an earlier file lists one.
        const NetPosArgs &a = m_a;
        Sql latest(QStringLiteral("SELECT EXCHANGE, MAX(WDATE) AS MDATE FROM {CUMARGIN} WHERE FILETYPE = 'MG13'"));
        if (a.asOn)
            latest.add(QStringLiteral(" AND WDATE <= %1").arg(m_dp), {a.from});
        else
            latest.add(QStringLiteral(" AND WDATE >= %1 AND WDATE <= %1").arg(m_dp), {a.from, a.to});
        if (a.exchange != QLatin1String("All"))
            latest.add(QStringLiteral(" AND EXCHANGE = ?"), {a.exchange});
        latest.add(QStringLiteral(" GROUP BY EXCHANGE"));
        return Sql(QStringLiteral("SELECT mg.CLIENTCD, mg.EXCHANGE, SUM(COALESCE(mg.MARGIN, 0)) AS MARGIN FROM {CUMARGIN} mg JOIN ("))
            .add(latest)
            .add(QStringLiteral(") md ON md.EXCHANGE = mg.EXCHANGE AND mg.WDATE = md.MDATE WHERE mg.FILETYPE = 'MG13' "
                                "GROUP BY mg.CLIENTCD, mg.EXCHANGE"));
    }

    // Each client's ledger balance (credit positive) up to the report date.
    Sql balances() const
    {
        // Usable only inside statement, because it reads the CTE "pos" to keep to clients that
        // have a position. The sum runs from the first entry, not from the start of the range.
        const NetPosArgs &a = m_a;
        Sql s(QStringLiteral("SELECT l.PARTY_CD, l.EXCHANGE, SUM(COALESCE(l.CREDIT, 0) - COALESCE(l.DEBIT, 0)) AS FINBAL "
                             "FROM {PARTYTRN} l WHERE l.PARTY_CD IN (SELECT CODE FROM pos) AND l.WDATE <= %1")
                  .arg(m_dp),
              {a.asOn ? a.from : a.to});
        if (a.exchange != QLatin1String("All"))
            s.add(QStringLiteral(" AND l.EXCHANGE = ?"), {a.exchange});
        s.add(QStringLiteral(" GROUP BY l.PARTY_CD, l.EXCHANGE"));
        return s;
    }

    // Joins everything into the final select and reports the number of columns through `columns`.
    // The shape depends on the options: 62 columns without taxes, margin or ledger balance; with
    // any of them 61, or 62 when the organisation code is included. The order after column 38
    // differs too, so reading by position must follow the same choices.
    Sql statement(const QString &footer, int &columns) const
    {
        const NetPosArgs &a = m_a;
        const bool outer = a.includeTaxes || a.includeMargin || a.includeFinbal;
        const bool all = a.exchange == QLatin1String("All");
        auto yn = [](bool on) -> QString { return on ? QStringLiteral("'Y'") : QStringLiteral("'N'"); };
        // When one of the three extras is included, positions other than futures show their
        // closing value in place of profit or loss, unless the company's flag keeps the summed
        // MTM.
        const QString mtm = outer && !m_co.mtmAsIs
                                ? QStringLiteral("CASE WHEN SUBSTR(A.INSTRUMENT_TYPE, 1, 3) = 'FUT' THEN A.MTM "
                                                 "ELSE A.NET_QTY * A.CLOSE_RATE * A.MULTIPLIER END")
                                : QStringLiteral("A.MTM");
        // The client's name and the exchange's texts: carried by the positions,
        // or joined to them.
        QMap<QString, QString> texts;
        // With m_oneSort the positions already carry these columns under their final names;
        // otherwise they come from the aliases pn and xn, joined below.
        texts.insert(QStringLiteral("NAME"), m_oneSort ? QStringLiteral("A.NAME") : QStringLiteral("pn.PAR_NAME AS NAME"));
        for (const auto &[expr, name] : exchangeTexts(QStringLiteral("xn")))
            texts.insert(name, m_oneSort ? QString(QStringLiteral("A.") + name) : QString(expr + QStringLiteral(" AS ") + name));
        QStringList cols;
        QVariantList headBinds;
        // the columns every shape begins with (1 to 38)
        cols << yn(a.includeBfCf) + QStringLiteral(" AS BFCF")
             << (a.userClient ? QStringLiteral("'Y'") : QStringLiteral("CAST(NULL AS VARCHAR(1))")) + QStringLiteral(" AS USER_CLIENT")
             << yn(a.showBrok) + QStringLiteral(" AS SHOWBROK") << QStringLiteral("A.EX1")
             << (a.asOn ? QStringLiteral("'ASON'") : QStringLiteral("'RANGE'")) + QStringLiteral(" AS REPTYPE")
             << m_dp + QStringLiteral(" AS FDATE") << m_dp + QStringLiteral(" AS TDATE")
             << yn(a.clientTotals) + QStringLiteral(" AS CLFOOTER") << m_dp + QStringLiteral(" AS CLOSDATE")
             << QStringLiteral("A.CODE") << texts[QStringLiteral("NAME")] << QStringLiteral("A.SYMBOL") << QStringLiteral("A.INSTRUMENT_TYPE")
             << QStringLiteral("A.STRIKEPRICE") << QStringLiteral("A.OPTIONTYPE") << QStringLiteral("A.EXPIRYDATE")
             << QStringLiteral("CAST(? AS VARCHAR(10)) AS EXCHANGE") << QStringLiteral("A.MULTIPLIER") << QStringLiteral("A.MKTLOT")
             << QStringLiteral("A.PURQTY") << QStringLiteral("A.PUR_VALUE") << QStringLiteral("A.SALEQTY")
             << QStringLiteral("A.SALE_VALUE") << QStringLiteral("A.NET_QTY") << QStringLiteral("A.AVGRATE")
             << QStringLiteral("A.NET_VALUE") << QStringLiteral("A.CLOSE_RATE") << mtm + QStringLiteral(" AS MTM")
             << QStringLiteral("A.BROK") << QStringLiteral("A.STAX") << QStringLiteral("A.TURNOVER") << QStringLiteral("A.STAMP")
             << QStringLiteral("A.TURNPER") << texts[QStringLiteral("COMPANY")] << texts[QStringLiteral("COMPADDRESS")]
             << QStringLiteral("A.EXPO") << QStringLiteral("A.STAXTURN") << QStringLiteral("A.USERID");
        // These values follow the placeholders in cols: FDATE, TDATE, CLOSDATE, EXCHANGE. A new
        // placeholder among the columns needs its value at the same place here.
        headBinds << a.from << (a.asOn ? QDate() : a.to) << a.closeDate << a.exchange;
        const QString incl = yn(a.includeTaxes) + QStringLiteral(" AS INCL");
        const QString avgFormat = yn(a.avgRateFormat) + QStringLiteral(" AS INCLAVGRATE");
        const QStringList narrations = {texts[QStringLiteral("STAMPDUTY")], texts[QStringLiteral("TAX1NARR")],
                                        texts[QStringLiteral("TAX2NARR")], texts[QStringLiteral("TAX3NARR")]};
        const QString tax4Narration = texts[QStringLiteral("TAX4NARR")];
        const QString org = QStringLiteral("A.ORGCLIENTID");
        // Without the taxes the alias B is not joined, so the column must be a constant. With
        // them, a client without bills gets null here, whereas margin and ledger balance turn a
        // missing row into 0.
        auto taxFigure = [&](const char *name) -> QString {
            return (a.includeTaxes ? QStringLiteral("B.") + QLatin1String(name) : QStringLiteral("0")) + QStringLiteral(" AS ") +
                   QLatin1String(name);
        };
        const QString margin = (a.includeMargin ? QStringLiteral("COALESCE(M.MARGIN, 0)") : QStringLiteral("0")) + QStringLiteral(" AS MARGIN");
        const QString finbal = (a.includeFinbal ? QStringLiteral("COALESCE(L.FINBAL, 0)") : QStringLiteral("0")) + QStringLiteral(" AS FINBAL");
        // This shape always has ORGCLIENTID, null when not split by it; the other one has it only
        // on request.
        if (!outer) {
            for (const char *n : {"NSETAX", "TSTAMP", "TSTAX1", "TSTAX2", "TSTAX3", "TSTAX"})
                cols << QStringLiteral("0 AS ") + QLatin1String(n);
            cols << incl << narrations << QStringLiteral("0 AS TAX4") << QStringLiteral("0 AS SBC_STAX")
                 << QStringLiteral("0 AS KKC_STAX") << tax4Narration << avgFormat << QStringLiteral("0 AS MARGIN")
                 << QStringLiteral("0 AS FINBAL");
            for (const char *n : {"CGST", "SGST", "IGST", "UTT"})
                cols << QStringLiteral("0 AS ") + QLatin1String(n);
            cols << org;
        } else {
            cols << incl << narrations << avgFormat;
            for (const char *n : {"NSETAX", "TSTAMP", "TSTAX1", "TSTAX2", "TSTAX3", "TSTAX"})
                cols << taxFigure(n);
            if (!a.includeMargin && !a.includeFinbal) {
                // the taxes level
                cols << QStringLiteral("0 AS MARGIN") << QStringLiteral("0 AS FINBAL") << tax4Narration
                     << taxFigure("TAX4") << taxFigure("SBC_STAX") << taxFigure("KKC_STAX");
            } else {
                // the margin and ledger-balance levels
                cols << margin << finbal << taxFigure("TAX4") << taxFigure("SBC_STAX") << taxFigure("KKC_STAX")
                     << tax4Narration;
            }
            for (const char *n : {"CGST", "SGST", "IGST", "UTT"})
                cols << taxFigure(n);
            if (a.includeOrgCode)
                cols << org;
        }
        cols << QStringLiteral("CAST(? AS VARCHAR(1000)) AS REPORTMSG");
        // Taken after the last column is appended, so that REPORTMSG is counted.
        columns = int(cols.size());

        Sql s(QStringLiteral("WITH pos AS ("));
        s.add(position());
        s.add(QStringLiteral(") SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM pos A"), headBinds);
        if (!m_oneSort)
            s.add(QStringLiteral(" JOIN {CUPARTYMST} pn ON pn.PAR_CODE = A.CODE JOIN {CUPARA} xn ON xn.EXCHANGE = A.EX1"));
        // The footer belongs to the last placeholder of the select list. It has to be bound before
        // the joins below add their own values; the name and exchange join above has none.
        s.binds << footer;
        if (a.includeTaxes)
            s.add(QStringLiteral(" LEFT JOIN (")).add(bills()).add(QStringLiteral(") B ON B.CLIENTID = A.CODE"));
        // For a single exchange the subquery has one row per client. For all exchanges it has one
        // per client and exchange, and without the second condition a client on two exchanges
        // would see each position twice.
        if (a.includeMargin)
            s.add(QStringLiteral(" LEFT JOIN (")).add(margins()).add(
                all ? QStringLiteral(") M ON M.CLIENTCD = A.CODE AND M.EXCHANGE = A.EX1") : QStringLiteral(") M ON M.CLIENTCD = A.CODE"));
        // Follows the same rule as the margins: the exchange is part of the join only when several
        // are reported.
        if (a.includeFinbal)
            s.add(QStringLiteral(" LEFT JOIN (")).add(balances()).add(
                all ? QStringLiteral(") L ON L.PARTY_CD = A.CODE AND L.EXCHANGE = A.EX1") : QStringLiteral(") L ON L.PARTY_CD = A.CODE"));
        if (m_oneSort) {
            s.add(QStringLiteral(" ORDER BY A.") + reportOrder().join(QStringLiteral(", A.")));
        } else {
            // Spelled out because this path has no key columns. Turning nulls into empty texts
            // also keeps the engines alike, which by default place nulls at opposite ends.
            s.add(QStringLiteral(" ORDER BY A.CODE, A.SYMBOL, A.EXPIRYDATE, A.STRIKEPRICE, COALESCE(A.OPTIONTYPE, ''), "
                                 "COALESCE(A.INSTRUMENT_TYPE, ''), A.EX1, A.MULTIPLIER, A.MKTLOT, COALESCE(A.USERID, ''), "
                                 "COALESCE(A.ORGCLIENTID, '')"));
        }
        return s;
    }

private:
    Database &m_db;
    const NetPosArgs &m_a;
    const NetPosCompany &m_co;
    // The dialect's text for one date placeholder. Each place it appears takes one value, so a
    // condition using it twice is given two, even when both are the same date.
    QString m_dp;
    QString m_clMember;
    // The date whose prices value the OptionBf block; not set for other reports.
    QDate m_prevClose;
    bool m_userWise;
    // On an engine that adds decimals exactly (PostgreSQL) the position level
    // takes its keys in the report's order: the one sort of the blocks' rows
    // then serves the position level and the report's order, and the
    // client's name and the exchange's texts ride along instead of being
    // joined to every position again. SQLite adds doubles in the order it
    // meets a group's rows: its statement keeps its own grouping.
    bool m_oneSort;
};

} // namespace netpos

// The entry point: validates, gathers what the statement depends on and returns text and binds
// without running the report. The result also holds the values looked up and the column count, so
// the caller can work with them without asking again.
NetPosQuery buildNetPosQuery(Database &db, const NetPosArgs &args, const NetPosCompany &company)
{
    // Must run first, as the lookups and the SQL text below take the dates, the exchange and the
    // table name as valid.
    checkNetPosArgs(db, args);
    NetPosQuery out;
    {
        // Ordering makes the choice repeatable when several footers are stored; with none, the
        // footer stays empty.
        auto q = db.query(QStringLiteral("SELECT REPORTFOOTER FROM {REPORTMSG} WHERE REPORTTYPE = 'Net Position' "
                                         "ORDER BY REPORTFOOTER LIMIT 1"));
        if (q.next())
            out.footer = q.text(0);
    }
    // Either option splits positions by user; aggregate groups by user anyway, so only the later
    // levels change.
    out.userIdWise = args.userIdWise || args.userClient;
    if (!args.asOn && args.firstBfOption) {
        // One date serves the whole report, so with all exchanges NSE's price dates decide which
        // day was the previous close. It is the last day with prices before the range, which need
        // not be the calendar day before.
        const QString exchange = args.exchange == QLatin1String("All") ? QStringLiteral("NSE") : args.exchange;
        out.prevCloseDate = db::Query::toDate(db.scalar(
            QStringLiteral("SELECT MAX(WDATE) FROM {CUDAILYPRICE} WHERE WDATE < %1 AND EXCHANGE = ?").arg(db.dialect().dateParam()),
            {args.from, exchange}));
    }
    out.clMemberId = args.exchange == QLatin1String("All") ? QString() : GetClearingMemberId(db, args.exchange);
    // The builder refers to args and company directly, which is sound here because it lives no
    // longer than this call.
    netpos::Builder b(db, args, company, out.clMemberId, out.prevCloseDate, out.userIdWise);
    const Sql s = b.statement(out.footer, out.columnCount);
    out.sql = s.text;
    out.binds = s.binds;
    return out;
}

} // namespace kovra::positions
