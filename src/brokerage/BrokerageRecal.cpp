/*
 * Recalculates brokerage on the unposted trades of an exchange and range of dates, and reports
 * what still looks unpriced or odd. BrokerageRecal refuses bad requests, prepares the work tables,
 * sets a session flag and hands over to Run, which does all its writing in one transaction. Each
 * pass prices trades and is followed by its own checks, so a later pass works on the results of
 * the earlier one. The passes share one scope object and change its symbol, which is why it is set
 * again before the final count. The result text and the FUTIRT price conversion stand apart from
 * this path.
 */
#include "brokerage/BrokerageRecal.h"

#include "brokerage/OrderBrokerage.h"
#include "brokerage/PerTradeBrokerage.h"
#include "brokerage/SameDayBrokerage.h"
#include "brokerage/SlabGroupBrokerage.h"
#include "core/TextNumbers.h"
#include "brokerage/SlabWorkTables.h"
#include "common/DataLocks.h"
#include "core/DateText.h"
#include "core/Counted.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/RowReader.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace kovra::brokerage {

RecalcOptions companyRecalcOptions(const QString &company)
{
    RecalcOptions o;
    // Turns on the last step of the normal pass, ctclDiscount().
    o.ctclBrokDiscount = Settings::flag(QStringLiteral("CtclBrokDiscount"), company);
    // Leaves the list of wrong slabs empty and keeps the codes of TMMASTER out of the zero
    // brokerage list.
    o.lenientChecks = Settings::flag(QStringLiteral("LenientBrokChecks"), company);
    return o;
}

// BrokerageRecal calls this itself only when no transaction is open. A caller that brings its own
// transaction has to call it before opening that transaction.
void PrepareRecalcWorkTables(db::Database &db)
{
    for (const auto &t : brokerageWorkTables())
        db.createWorkTable(t);
}

namespace {

// Holds "Y" while a recalculation runs and is emptied on success and on failure alike.
const QString kSessionFlag = QStringLiteral("BROKRECALC");

// One recalculation from start to end. It keeps references to the request and the progress
// callback, so both must outlive it.
class Run {
public:
    Run(db::Database &db, const RecalcRequest &r, const RecalcProgress &p) : m_db(db), m_r(r), m_progress(p)
    {
        // The symbol is left out here on purpose: the normal pass sets it and the same-day pass
        // clears it.
        m_scope.exchange = r.exchange;
        m_scope.from = r.from;
        m_scope.to = r.to;
        m_scope.client = r.client;
    }

    // `sql` with its named values (the scope's where the caller gives none) bound in order.
    QString bound(const QString &sql, QHash<QString, QVariant> values, QVariantList &binds)
    {
        const auto scopeValues = m_scope.values();
        // A value given by the caller wins over the scope's value of the same name.
        for (auto it = scopeValues.cbegin(); it != scopeValues.cend(); ++it)
            if (!values.contains(it.key()))
                values.insert(it.key(), it.value());
        return bindNamed(m_db, sql, values, binds);
    }

    qint64 exec(const QString &sql, QHash<QString, QVariant> values = {})
    {
        QVariantList binds;
        const QString text = bound(sql, std::move(values), binds);
        return m_db.exec(text, binds);
    }

    db::Query query(const QString &sql, QHash<QString, QVariant> values = {})
    {
        QVariantList binds;
        const QString text = bound(sql, std::move(values), binds);
        return m_db.query(text, binds);
    }

    // Sets `set` on the run's trades that also meet `condition` (" AND ...").
    qint64 updateScopedTrades(const QString &set, const QString &condition)
    {
        return exec(QStringLiteral("UPDATE {CUTRNMAST} AS t SET ") + set + QStringLiteral(" WHERE ") + m_scope.whereSql(QStringLiteral("t"))
                    + condition);
    }

    // Does nothing without a callback. Counts of -1 stand for a stage that has no measurable
    // progress.
    void tell(const QString &stage, qint64 done = -1, qint64 total = -1)
    {
        if (m_progress)
            m_progress(stage, done, total);
    }

    // Lots of the run's trades that have none: quantity over the contract's
    // lot (1000 for a lot empty or 0). The set-based step fills them as it goes.
    void fillUnits()
    {
        tell(QStringLiteral("Units"));
        // NULLIF turns a lot of 0 into null, so the COALESCE below covers both cases: a quantity
        // of -3000 with a lot of 0 gives -3 lots.
        const QString lot = QStringLiteral("(SELECT NULLIF(c.MKTLOT, 0) FROM {CUCONTRACTS} c WHERE c.CONTNAME = t.SECURITYNAME "
                                           "AND c.EXCHANGE = t.EXCHANGE)");
        // The EXISTS is needed because the subquery is also null for an unknown contract. Such a
        // trade keeps its empty UNIT and is not divided by 1000.
        updateScopedTrades(QStringLiteral("UNIT = ") + roundSql(QStringLiteral("t.TRN_QTY / COALESCE(%1, 1000)").arg(lot), 4),
                           QStringLiteral(" AND t.UNIT IS NULL AND EXISTS (SELECT 1 FROM {CUCONTRACTS} c "
                                          "WHERE c.CONTNAME = t.SECURITYNAME AND c.EXCHANGE = t.EXCHANGE)"));
    }

    // The steps build on each other: slab brokerage first, then the per-trade and per-order slabs
    // where there are any, and the discount last, as it reduces what the others stored. The count
    // of trades written comes from the first step alone.
    PassResult normalPass()
    {
        PassResult result;
        result.type = RecalcType::Normal;
        m_scope.symbol = m_r.symbol;
        if (m_r.workTables) {
            tell(QStringLiteral("Slab brokerage"));
            result.tradesWritten = Curr_Brok(m_db, m_scope);
        } else {
            fillUnits();
            result.tradesWritten = clientByClient();
        }
        if (perTradeOrOrderSlabsExist(m_db, m_scope)) {
            tell(QStringLiteral("Per trade and per order brokerage"));
            TRADE_BROK(m_db, m_scope);
            OB_Brok(m_db, m_scope);
        }
        // Has to run once and after all pricing: it multiplies the stored rate, so a rate of 10
        // becomes 9, and a second run on the same values would make it 8.1.
        if (m_r.options.ctclBrokDiscount)
            ctclDiscount();
        return result;
    }

    // The row-by-row way: all trades of the scope are reset, then each client, day and instrument
    // is priced on its own. Trades that no engine reaches keep a null BROKRECAL, and checks()
    // reads that as brokerage not defined.
    qint64 clientByClient()
    {
        const QString broker = excludedBrokerAccount(m_db, m_r.exchange);
        tell(QStringLiteral("Reset"));
        qint64 written = exec(QStringLiteral("UPDATE {CUTRNMAST} AS t SET BROKFLAG = 'NN', BROKRECAL = NULL, TRN_BROK = 0, "
                                             "BROKROUND = 0 WHERE ")
                              + m_scope.whereSql(QStringLiteral("t")));
        // A trade at price 0 gets no brokerage and is marked as done at once, otherwise the checks
        // could list its client as undefined. These rows are already in the count of the reset.
        exec(QStringLiteral("UPDATE {CUTRNMAST} AS t SET BROKRECAL = 'Y', TRN_BROK = 0, BROKROUND = 0 WHERE ")
             + m_scope.whereSql(QStringLiteral("t")) + QStringLiteral(" AND t.TRADEPRICE = 0"));
        struct Entry {
            QString client;
            QDate date;
            QString instrument;
            QString strikeFlag;
        };
        QList<Entry> entries;
        {
            // The join leaves out clients without a CUPARTYMST row. Also left out are clients
            // whose INTERNET_INTRODATE_FO has been reached and who have a scheme other than LOT or
            // MMC in force on the trade date; an empty date reads as the open end, 31 December
            // 2050, so it shuts nobody out before then.
            auto q = query(QStringLiteral("SELECT DISTINCT t.CLIENTCODE, t.TRADE_DATE, t.INSTRUMENT_TYPE, "
                                          "COALESCE(p.BROK_STRIKEPREM, 'N') FROM {CUTRNMAST} t "
                                          "JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE WHERE ")
                               + m_scope.whereSql(QStringLiteral("t"))
                               + QStringLiteral(" AND t.CLIENTCODE <> COALESCE(:BROKER, '') "
                                                "AND NOT (COALESCE(p.INTERNET_INTRODATE_FO, :OPENEND) <= t.TRADE_DATE "
                                                "AND EXISTS (SELECT 1 FROM {SCHEMEMST} sm WHERE sm.CLIENTCD = t.CLIENTCODE "
                                                "AND sm.SCHEME NOT IN ('LOT', 'MMC') AND sm.DATEFR <= t.TRADE_DATE "
                                                "AND sm.DATETO >= t.TRADE_DATE)) ORDER BY 1, 2, 3"),
                           {{QStringLiteral("BROKER"), broker}, {QStringLiteral("OPENEND"), openSlabEnd()}});
            // The list is read to its end before the loop below updates the same table.
            while (q.next())
                entries.append({q.text(0), q.date(1), q.text(2), q.text(3)});
        }
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const Entry &e = entries[i];
            tell(e.client, i + 1, entries.size());
            auto slabs = m_db.query(QStringLiteral("SELECT COUNT(*), SUM(COALESCE(FIXEDBROK, 0) + COALESCE(FIXMIN, 0)) "
                                                   "FROM {CUBROKSLAB} WHERE SLB_CLIENTCD = ? AND EXCHANGE = ? "
                                                   "AND SLB_BROKTYPE = 'NN' AND SLBFROM <= ? AND SLBTO >= ?"),
                                    {e.client, m_r.exchange, e.date, e.date});
            // An aggregate without GROUP BY returns one row even when no slab matches, so the
            // result needs no test.
            slabs.next();
            // The count tells slabs that add up to zero from no slab at all: with none, the sum is
            // null and would read as 0 too, but the trades must go to an engine.
            if (slabs.integer(0) > 0 && exactDecimal(slabs.value(1)).isZero()) {
                // Slabs that add up to nothing: no brokerage, nothing put into the price.
                written += m_db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRN_BROK = 0, BROKRECAL = 'Y', NETPRICE = TRADEPRICE "
                                                    "WHERE CLIENTCODE = ? AND TRADE_DATE = ? AND EXCHANGE = ? "
                                                    "AND INSTRUMENT_TYPE = ? AND POSTINGFLAG IS NULL"),
                                     {e.client, e.date, m_r.exchange, e.instrument});
            } else if (m_r.newSystem) {
                CalcBrokerage(m_db, e.client, e.date, m_r.exchange, e.instrument, e.strikeFlag);
            } else {
                RecalcBrokerage(m_db, QStringLiteral("CUTRNMAST"), e.client, e.date, m_r.exchange, e.instrument, e.strikeFlag);
            }
        }
        return written;
    }

    // CTCL trades of entitled clients pay 90% of their brokerage.
    void ctclDiscount()
    {
        tell(QStringLiteral("CTCL discount"));
        // The right-hand sides of an UPDATE see the row as it was before, so each assignment below
        // has to repeat this expression and cannot read the new BROKROUND.
        const QString reduced = roundSql(QStringLiteral("t.BROKROUND * 0.9"), kRatePlaces);
        const QString amount = roundSql(QStringLiteral("abs(t.TRN_QTY) * ") + reduced, 2);
        // Brokerage lowers the net price of a sell and raises that of a buy, and the other way
        // round when TRN_BROK is negative. A sell of 100 at 200 with a rate of 0.5 gets a rate of
        // 0.45, a net price of 199.55 and a brokerage of 45.00; the sign of TRN_BROK is kept.
        updateScopedTrades(
            QStringLiteral("BROKROUND = %1, NETPRICE = CASE WHEN (t.TRN_QTY < 0) = (COALESCE(t.TRN_BROK, 0) >= 0) THEN %2 ELSE %3 END, "
                           "TRN_BROK = CASE WHEN t.TRN_BROK < 0 THEN -%4 ELSE %4 END, BROKRECAL = 'Y'")
                .arg(reduced, roundSql(QStringLiteral("t.TRADEPRICE - ") + reduced, 4),
                     roundSql(QStringLiteral("t.TRADEPRICE + ") + reduced, 4), amount),
            QStringLiteral(" AND t.TRADEPRICE <> 0 AND SUBSTR(t.CTCLID, 1, 12) IN ('111111111111', '333333333333') "
                           "AND EXISTS (SELECT 1 FROM {CUPARTYMST} p WHERE p.PAR_CODE = t.CLIENTCODE AND p.BROK_10_DISC = 'Y')"));
    }

    // Works from the slabs to the trades: clients with 'SD' slabs, then the contracts they traded
    // on each day, then one reset and pricing for each such contract.
    PassResult sameDayPass()
    {
        PassResult result;
        result.type = RecalcType::SameDay;
        // This pass takes every symbol, even when the request names one; run() puts the symbol
        // back before it counts.
        m_scope.symbol.clear();
        fillUnits();
        // Clients with same-day slabs, and the instruments they cover.
        QList<QPair<QString, QString>> pairs;
        {
            QString sql = QStringLiteral("SELECT DISTINCT SLB_CLIENTCD, SLB_INSTRUMENT FROM {CUBROKSLAB} "
                                         "WHERE SLB_BROKTYPE = 'SD' AND EXCHANGE = ?");
            QVariantList binds{m_r.exchange};
            if (!m_r.client.isEmpty()) {
                sql += QStringLiteral(" AND SLB_CLIENTCD = ?");
                binds << m_r.client;
            }
            auto q = m_db.query(sql + QStringLiteral(" ORDER BY 1, 2"), binds);
            QHash<QString, QStringList> byClient;
            // Keeps the clients in the order of the query, which the hash would lose.
            QStringList order;
            while (q.next()) {
                if (!byClient.contains(q.text(0)))
                    order << q.text(0);
                byClient[q.text(0)] << q.text(1);
            }
            for (const QString &c : order) {
                // A slab for all types takes the place of the client's single instruments. With
                // both "AllTyp" and one instrument in the list, the contracts of that instrument
                // would be processed twice.
                if (byClient[c].contains(kAllTypes))
                    pairs.append({c, kAllTypes});
                else
                    for (const QString &i : byClient[c])
                        pairs.append({c, i});
            }
        }
        struct Group {
            SameDayGroup g;
            QString instrument;
        };
        QList<Group> groups;
        for (const auto &pair : pairs) {
            // The strike is read as exact text, so that the group's value finds the same rows
            // again in the updates below.
            QString sql = QStringLiteral("SELECT DISTINCT t.TRADE_DATE, t.SECURITYNAME, t.OPTIONTYPE, ")
                + exactSql(QStringLiteral("t.STRIKEPRICE")) + QStringLiteral(", t.INSTRUMENT_TYPE FROM {CUTRNMAST} t WHERE ")
                + m_scope.whereSql(QStringLiteral("t")) + QStringLiteral(" AND t.CLIENTCODE = :PC");
            if (pair.second != kAllTypes)
                sql += QStringLiteral(" AND t.INSTRUMENT_TYPE = :PI");
            // PI may be given even when the statement does not use it, as only names that occur
            // are bound.
            auto q = query(sql + QStringLiteral(" ORDER BY 1, 2, 3"),
                           {{QStringLiteral("PC"), pair.first}, {QStringLiteral("PI"), pair.second}});
            // All groups are collected before any is priced, because the pricing updates the table
            // this query reads.
            while (q.next()) {
                Group gr;
                gr.g = SameDayGroup{q.date(0), pair.first, m_r.exchange, q.text(1), q.text(2), exactNumber(q.value(3))};
                gr.instrument = q.text(4);
                groups.append(gr);
            }
        }
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const SameDayGroup &g = groups[i].g;
            tell(QStringLiteral("Same Day : ") + g.client, i + 1, groups.size());
            setBFlag(m_db, g);
            // The order of the binds must follow the question marks of the condition: four plain
            // values, then two each for option type and strike, one for the value and one for its
            // null mark.
            QVariantList binds{g.client, g.tradeDate, g.exchange, g.contract};
            bindSameValue(binds, g.optionType);
            // An empty strike is passed as null and so matches rows whose strike is null; a plain
            // equality would find none of them.
            bindSameValue(binds, g.strike ? g.strike->toVariant() : QVariant());
            const QString where = QStringLiteral("CLIENTCODE = ? AND TRADE_DATE = ? AND EXCHANGE = ? AND SECURITYNAME = ? AND ")
                + sameValueSql(QStringLiteral("OPTIONTYPE")) + QStringLiteral(" AND ") + sameValueSql(QStringLiteral("STRIKEPRICE"))
                + QStringLiteral(" AND POSTINGFLAG IS NULL AND ") + kNormalTradeSql;
            // Opens the contract's trades again before pricing. The count of this reset is what
            // the pass reports as written, so the updates after it add nothing.
            result.tradesWritten += m_db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET BROKRECAL = NULL, TRN_BROK = 0, BROKROUND = 0 WHERE ")
                                                  + where,
                                              binds);
            // As in the normal pass, trades at price 0 are closed with no brokerage.
            m_db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET BROKRECAL = 'Y', TRN_BROK = 0, BROKROUND = 0 WHERE ") + where
                          + QStringLiteral(" AND TRADEPRICE = 0"),
                      binds);
            // Gets the instrument but not the contract, so it is called again for every contract
            // group of the same client, day and instrument. BcalSDNew comes after it and works on
            // the values it leaves.
            CalcBrokerage(m_db, g.client, g.tradeDate, m_r.exchange, groups[i].instrument, QStringLiteral("N"));
            BcalSDNew(m_db, m_r.exchange, g.client, g.contract, g.tradeDate);
        }
        return result;
    }

    // The check lists from one aggregate query over the range: per client
    // and day, the brokerage and whether a trade is still without it.
    void checksInSql(const QString &range, const QHash<QString, QVariant> &values, const QSet<QString> &members, PassResult &result)
    {
        QSet<QString> notDefined;
        auto q = query(QStringLiteral("SELECT t.CLIENTCODE, t.TRADE_DATE, SUM(t.TRN_BROK), "
                                      "MAX(CASE WHEN t.BROKRECAL IS NULL THEN 1 ELSE 0 END) FROM {CUTRNMAST} t WHERE ")
                           + range + QStringLiteral(" GROUP BY t.CLIENTCODE, t.TRADE_DATE ORDER BY 1, 2"),
                       values);
        while (q.next()) {
            const QString code = q.text(0);
            // The query gives a row per day, but a client is listed once however many of its days
            // have unpriced trades.
            if (q.integer(3) == 1 && !notDefined.contains(code)) {
                notDefined.insert(code);
                result.notDefined.rows.append({code, kNotDefinedReason});
            }
            // A null sum reads as 0 and is listed too. So is a day whose amounts cancel out, such
            // as 5 and -5.
            if (exactDecimal(q.value(2)).isZero() && !code.isEmpty() && !members.contains(code))
                result.zeroDays.rows.append({code, DateText::format(q.date(1)), exactDecimal(q.value(2)).toString()});
        }
    }

    // The same lists from the trades read once, without the database sorting
    // them all by client and day: per client and day whether every brokerage
    // is zero (or none) and whether a trade is without it. The few clients
    // listed are put in the database's order of their codes. False (nothing
    // added) where only the aggregate query gives the same lists: a day whose
    // brokerages differ in sign (a sum of binary amounts may miss zero), a
    // listed client without a code, or too many clients to order this way.
    bool checksInProgram(const std::function<QString(bool)> &rangeSql, const QHash<QString, QVariant> &values, const QSet<QString> &members,
                         PassResult &result)
    {
        struct Day {
            QDate day;
            // Flags are enough in place of a sum: with amounts of one sign only, the total is zero
            // exactly when neither sign was seen.
            bool positive = false, negative = false, unpriced = false;
        };
        // The days are positions in the shared list of days, in the order in which the trades were
        // met.
        struct Client {
            QString code;
            std::vector<size_t> days;
        };
        // These give each new text or pair of numbers the next number, which is also its position
        // in clients or days. An element must therefore be appended exactly when a number was
        // added.
        TextNumbers clientCodes, dayTexts;
        KeyNumbers<2> clientDays;
        std::vector<Client> clients;
        std::vector<Day> days;
        {
            // The checks read every client, so the choice of how to read the table must not be
            // based on the single client of the request.
            RecalcScope range = m_scope;
            range.client.clear();
            const QString sql = QStringLiteral("SELECT t.CLIENTCODE, t.TRADE_DATE, t.TRN_BROK, "
                                               "CASE WHEN t.BROKRECAL IS NULL THEN 1 ELSE 0 END FROM {CUTRNMAST} t WHERE ")
                + rangeSql(readThroughTable(m_db, range));
            QHash<QString, QVariant> all = m_scope.values();
            // Inserted second, so the caller's values replace scope values of the same name.
            all.insert(values);
            QVariantList binds;
            db::RowReader r(m_db, bindNamed(m_db, sql, all, binds), binds);
            while (r.next()) {
                // Giving up is possible here because nothing has been put into the result yet; the
                // same holds for each return of false below.
                if (r.isNull(0))
                    return false; // a trade without a client code
                const QByteArrayView code = r.text(0);
                bool added = false;
                const size_t client = clientCodes.number(code, added);
                if (added)
                    clients.push_back({QString::fromUtf8(code), {}});
                const size_t day = dayTexts.number(r.text(1), added);
                const size_t at = clientDays.number({quint32(client), quint32(day)}, added);
                // The date is parsed only for a new pair of client and day; other trades are
                // matched by the text of the date.
                if (added) {
                    clients[client].days.push_back(days.size());
                    days.push_back({r.date(1)});
                }
                Day &d = days[at];
                const int sign = r.sign(2);
                if (sign != 0)
                    (sign < 0 ? d.negative : d.positive) = true;
                if (r.integer(3) == 1)
                    d.unpriced = true;
            }
        }
        // The trades come in no particular order, while the lists show each client's days by date.
        for (Client &c : clients)
            std::sort(c.days.begin(), c.days.end(), [&days](size_t a, size_t b) { return days[a].day < days[b].day; });
        // The clients to list, in the database's order of their codes.
        QStringList listed;
        for (const Client &c : clients) {
            bool list = false;
            for (size_t at : c.days) {
                const Day &d = days[at];
                // Amounts of 5 and -5 may or may not sum to zero in the database, so the aggregate
                // query decides for the whole list.
                if (d.positive && d.negative)
                    return false;
                if (d.unpriced && c.code.isEmpty())
                    return false;
                list = list || d.unpriced || (!d.positive && !d.negative && !c.code.isEmpty() && !members.contains(c.code));
            }
            if (list)
                listed << c.code;
        }
        // Each code adds one SELECT to the statement below, and SQLite by default accepts at most
        // 500 in one compound.
        if (listed.size() > 400)
            return false;
        // Without a code the statement below would have an empty subquery and fail.
        if (listed.isEmpty())
            return true;
        QStringList selects;
        QVariantList codes;
        for (const QString &code : std::as_const(listed)) {
            selects << QStringLiteral("SELECT ? AS CODE");
            codes << code;
        }
        // The database sorts the codes itself, as its collation may differ from the order of
        // QString; this keeps the lists equal to those of checksInSql.
        auto ordered = m_db.query(QStringLiteral("SELECT CODE FROM (") + selects.join(QStringLiteral(" UNION ALL "))
                                      + QStringLiteral(") c ORDER BY 1"),
                                  codes);
        const QString zero = Decimal().toString();
        while (ordered.next()) {
            const QString code = ordered.text(0);
            bool added = false;
            // The code was numbered during the read, so this finds its existing position and adds
            // nothing.
            const Client &c = clients[clientCodes.number(code.toUtf8(), added)];
            bool unpriced = false;
            for (size_t at : c.days) {
                const Day &d = days[at];
                unpriced = unpriced || d.unpriced;
                if (!d.positive && !d.negative && !members.contains(code))
                    result.zeroDays.rows.append({code, DateText::format(d.day), zero});
            }
            if (unpriced)
                result.notDefined.rows.append({code, kNotDefinedReason});
        }
        return true;
    }

    // Fills the three lists of a pass from the trades as they stand after it. The first two cover
    // the whole exchange for the run's days, with posted trades and with clients and symbols
    // outside the request.
    void checks(PassResult &result)
    {
        tell(QStringLiteral("Checks"));
        const QString broker = m_db.scalar(QStringLiteral("SELECT COMCMID FROM {CUPARA} WHERE EXCHANGE = ?"), {m_r.exchange}).toString();
        const QHash<QString, QVariant> values{{QStringLiteral("BROKER"), broker}};
        // The run's days of the exchange, every client but the broker's account.
        const auto range = [](bool throughTable) -> QString {
            // The COALESCE of the column with itself keeps its value but is no longer a bare
            // column, so an index on the trade date is not used.
            const QString day = throughTable ? QStringLiteral("COALESCE(t.TRADE_DATE, t.TRADE_DATE)") : QStringLiteral("t.TRADE_DATE");
            // The "t." at the end of the text qualifies TRADESTATUS, the first word of
            // kNormalTradeSql, so that constant has to go on starting with its column.
            return QStringLiteral("t.EXCHANGE = :SX AND %1 >= :SF AND %1 <= :ST AND t.").arg(day) + kNormalTradeSql
                + QStringLiteral(" AND COALESCE(t.CLIENTCODE, '') <> COALESCE(:BROKER, '')");
        };

        result.notDefined.title = kNotDefinedReason;
        result.notDefined.headings = {QStringLiteral("Code"), QStringLiteral("Reason")};
        result.zeroDays.title = QStringLiteral("Zero Brokerage");
        result.zeroDays.headings = {QStringLiteral("Code"), QStringLiteral("Date"), QStringLiteral("Brokerage")};
        QSet<QString> members;
        // Without the lenient option the set stays empty and exempts nobody.
        if (m_r.options.lenientChecks) {
            auto tm = m_db.query(QStringLiteral("SELECT DISTINCT CLIENTID FROM {TMMASTER} WHERE CLIENTID IS NOT NULL"));
            while (tm.next())
                members.insert(tm.text(0));
        }
        if (!checksInProgram(range, values, members, result))
            checksInSql(range(false), values, members, result);

        result.wrongSlabs.title = kWrongBrok;
        result.wrongSlabs.headings = {QStringLiteral("Code"), QStringLiteral("Exchange")};
        if (!m_r.options.lenientChecks) {
            // Looks at the slabs of every exchange, not only the one of the request. A null FIXMIN
            // or FIXEDBROK does not meet its comparison.
            auto w = m_db.query(QStringLiteral("SELECT SLB_CLIENTCD, EXCHANGE FROM {CUBROKSLAB} WHERE BROKTYPE = 'Value' "
                                               "AND (FIXMIN > 5 OR FIXEDBROK > 5) ORDER BY 1, 2"));
            while (w.next())
                result.wrongSlabs.rows.append({w.text(0), w.text(1)});
        }
    }

    RecalcResult run()
    {
        RecalcResult out;
        db::Transaction tx(m_db);
        QList<RecalcType> types;
        // Normal comes first, so that the same-day pass resets and prices its contracts over the
        // normal result.
        if (m_r.bothTypes)
            types = {RecalcType::Normal, RecalcType::SameDay};
        else
            types = {m_r.type};
        for (RecalcType type : types) {
            PassResult p = type == RecalcType::Normal ? normalPass() : sameDayPass();
            // Called inside the loop so that each pass reports the state it left, before the next
            // one changes it.
            checks(p);
            out.passes.append(p);
        }
        m_scope.symbol = m_r.symbol;
        auto q = query(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(t.TRN_BROK), 0) FROM {CUTRNMAST} t WHERE ")
                       + m_scope.whereSql(QStringLiteral("t")));
        if (q.next()) {
            out.trades = q.value(0).toLongLong();
            out.brokerage = q.decimal(1);
        }
        // A range without a trade to price may hold billed ones: the
        // operator is told they are billed, not that there are none.
        if (out.trades == 0) {
            // Turns the scope into its billed counterpart by replacing text, so it depends on the
            // exact wording in whereSql(). If that wording changed, nothing would be replaced and
            // the count would be zero again.
            QString billed = m_scope.whereSql(QStringLiteral("t"));
            billed.replace(QStringLiteral("t.POSTINGFLAG IS NULL"), QStringLiteral("t.POSTINGFLAG IS NOT NULL"));
            auto b = query(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} t WHERE ") + billed);
            if (b.next())
                out.billed = b.value(0).toLongLong();
        }
        tell(QStringLiteral("Saving"));
        // Back to normal inside the transaction: nothing that can fail comes
        // after the commit.
        m_db.setSessionValue(kSessionFlag, QString());
        tx.commit();
        return out;
    }

private:
    db::Database &m_db;
    const RecalcRequest &m_r;
    const RecalcProgress &m_progress;
    // Shared by all steps and changed by the passes; bound() reads it at each call, so a statement
    // uses the symbol set at that moment.
    RecalcScope m_scope;
};

} // namespace

RecalcResult BrokerageRecal(db::Database &db, const RecalcRequest &r, const RecalcProgress &progress)
{
    // Both refusals come before the flag and the first write, so a refused request leaves nothing
    // to undo.
    refuseRecalcRange(r.exchange, r.from, r.to);
    refuseUnsetOrLockedDay(db, r.exchange, r.from, r.user);
    // Inside a caller's transaction the work tables must exist already, see
    // PrepareRecalcWorkTables.
    if (db.transactionDepth() == 0)
        PrepareRecalcWorkTables(db);
    db.setSessionValue(kSessionFlag, QStringLiteral("Y"));
    try {
        Run run(db, r, progress);
        // If this throws, Run and its transaction object are destroyed before the handler below
        // starts, so the flag is cleared after that transaction has ended.
        return run.run();
    } catch (...) {
        try {
            db.setSessionValue(kSessionFlag, QString());
        } catch (...) {
            // the run's own error is the one to report
        }
        // Passes on the first error; a failure while clearing the flag was caught above and does
        // not replace it.
        throw;
    }
}

QString recalcDoneText(const RecalcRequest &r, const RecalcResult &result)
{
    const QString range = r.from == r.to ? DateText::format(r.from)
                                         : QStringLiteral("%1 to %2").arg(DateText::format(r.from), DateText::format(r.to));
    // Has to be tested before the plain case of no trades, as both have a count of zero.
    if (result.trades == 0 && result.billed > 0)
        return QStringLiteral("The %1 of %2 on %3 are billed: their brokerage stays as billed (cancel the bills to recalculate it)")
            .arg(counted(result.billed, QStringLiteral("trade")), r.exchange, range);
    if (result.trades == 0)
        return QStringLiteral("No trades of %1 on %2: no brokerage calculated").arg(r.exchange, range);
    // The arg calls apply to the second text only. The first call fills %1 with the count, the
    // next one the three markers that remain.
    return kRecalcDone + QStringLiteral("\n%1 of %2 on %3, brokerage %4")
                             .arg(counted(result.trades, QStringLiteral("trade")))
                             .arg(r.exchange, range, result.brokerage.format(u"##,##,##0.00"));
}

// Converts prices in place on the unposted FUTIRT trades of the range, whatever their exchange,
// and returns how many were changed. An inverted range is not refused; it matches no trade and
// gives 0.
int ConvertFutirtPrices(db::Database &db, const QDate &from, const QDate &to)
{
    if (!from.isValid())
        throw Refusal(QStringLiteral("Invalid Date!"), QStringLiteral("Text1"));
    if (!to.isValid())
        throw Refusal(QStringLiteral("Invalid Date!"), QStringLiteral("Text2"));
    // Keeps a quarter of the distance to 100 and cuts to six places without rounding: 94.123457 is
    // 5.876543 below 100, a quarter of that is 1.46913575, and 98.53086425 becomes 98.530864.
    const QString converted = QStringLiteral("(trunc((100 - (100 - TRADEPRICE) * 0.25) * 1000000.0, 0) / 1000000.0)");
    db::Transaction tx(db);
    // FUTFLAG stops a second conversion, which would take 92 to 98 and then to 99.5. Both prices
    // are computed from the old TRADEPRICE, so NETPRICE holds no brokerage afterwards.
    const int n = db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRADEPRICE = %1, NETPRICE = %1, FUTFLAG = 'Y' "
                                         "WHERE INSTRUMENT_TYPE = 'FUTIRT' AND POSTINGFLAG IS NULL AND FUTFLAG IS NULL "
                                         "AND TRADE_DATE >= ? AND TRADE_DATE <= ?")
                              .arg(converted),
                          {from, to});
    tx.commit();
    return n;
}

} // namespace kovra::brokerage
