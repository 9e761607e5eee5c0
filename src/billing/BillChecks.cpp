/*
 * Runs read-only checks on a day's trades and client masters, and returns problems as rows of text
 * for display. ScreenDay condenses one exchange's day into yes/no flags with a single query.
 * Validate can take those flags to skip detail queries that would find nothing, and stops at its
 * first failing check. The remaining three functions are independent listings that need no screen
 * and no earlier call.
 */
#include "billing/BillChecks.h"
#include "schema/TradeTables.h"

#include "core/Decimal.h"
#include "db/Database.h"

#include <iterator>

namespace kovra::billing {

namespace billchecks_detail {

// Binds are matched to the question marks in the order they appear in the SQL, and columns must
// not exceed the width of the select list.
QList<QStringList> rowsOf(db::Database &db, const QString &sql, const QVariantList &binds, int columns)
{
    QList<QStringList> out;
    db::Query q = db.query(sql, binds);
    while (q.next()) {
        QStringList r;
        for (int i = 0; i < columns; ++i)
            r.append(q.text(i));
        out.append(r);
    }
    return out;
}

} // namespace billchecks_detail

using namespace billchecks_detail;

// The outer SELECT aggregates without GROUP BY, so a day without trades still gives one row, made
// of NULLs. Trades are first reduced to one row per client, and a NULL client code forms its own
// group, which finds no match in either join and raises blankClients and exchangeSettings.
DayScreen ScreenDay(db::Database &db, const QString &exchange, const QDate &tradeDate, const QString &clearingMember)
{
    // The trades by client beside the client's masters: each column answers
    // whether a check's statement can find a row.
    const QString masterClient = QStringLiteral(
        "m.PAR_CODE IS NOT NULL AND m.PAR_CODE NOT IN (SELECT p.COMCMID FROM {CUPARA} p WHERE p.COMCMID IS NOT NULL)");
    // The single arg() call fills all three %1 places with the same client condition. The
    // conditions here have to stay in step with the detail queries in Validate: if a flag is
    // narrower than its query, a real failure is skipped unseen.
    const QString sql = QStringLiteral(
        "SELECT MAX(CASE WHEN %1 AND m.GSTSTATECODE IS NULL THEN 1 ELSE 0 END), "
        "MAX(CASE WHEN %1 AND m.BRANCHIND IS NULL THEN 1 ELSE 0 END), "
        "MAX(CASE WHEN %1 AND (m.BRANCHIND IS NULL OR m.BRANCHIND NOT IN (SELECT b.CODE FROM {BRANCHMST} b WHERE b.CODE IS NOT NULL)) "
        "THEN 1 ELSE 0 END), "
        "MAX(CASE WHEN f.PARTY_CD IS NULL THEN 1 ELSE 0 END), "
        "MAX(CASE WHEN d.FUT = 1 AND (m.PAR_CODE IS NULL OR f.PARTY_CD IS NULL) THEN 1 ELSE 0 END), "
        "MAX(CASE WHEN d.CLIENTCODE <> ? AND d.NOBROK = 1 THEN 1 ELSE 0 END), "
        "MAX(d.ATEXPIRY), MAX(CASE WHEN d.CLIENTCODE IS NULL THEN 1 ELSE 0 END) "
        "FROM (SELECT t.CLIENTCODE, "
        "MAX(CASE WHEN t.INSTRUMENT_TYPE LIKE 'FUT%' THEN 1 ELSE 0 END) AS FUT, "
        "MAX(CASE WHEN t.BROKRECAL IS NULL AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF', 'CL') THEN 1 ELSE 0 END) AS NOBROK, "
        "MAX(CASE WHEN t.TRADE_DATE = t.EXPIRYDATE THEN 1 ELSE 0 END) AS ATEXPIRY "
        "FROM {CUTRNMAST} t WHERE t.TRADE_DATE = ? AND t.EXCHANGE = ? GROUP BY t.CLIENTCODE) d "
        "LEFT JOIN {CUPARTYMST} m ON m.PAR_CODE = d.CLIENTCODE "
        "LEFT JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = d.CLIENTCODE AND f.EXCHANGE = ?")
                            .arg(masterClient);
    DayScreen s;
    // The clearing member comes first because its placeholder sits in the select list, ahead of
    // the date and exchange of the inner query and the exchange of the last join.
    db::Query q = db.query(sql, {clearingMember, tradeDate, exchange, exchange});
    if (!q.next())
        return s;
    // Position in this array is the column number in the SELECT: column 0 sets clientStates and
    // column 7 sets blankClients. Adding or moving a column means changing both lists together.
    bool *flags[] = {&s.clientStates, &s.clientBranches, &s.branchMaster, &s.exchangeSettings,
                     &s.futuresClients, &s.brokerage, &s.expiryTrades, &s.blankClients};
    for (int i = 0; i < int(std::size(flags)); ++i)
        *flags[i] = q.integer(i) != 0;
    return s;
}

// Returns nullopt when no check fails. A screen must come from the same exchange and date; a null
// screen runs every query. The flags cover the whole day, so with one client named a set flag only
// means the query is worth running, not that this client fails.
std::optional<MasterCheckFailure> Validate(db::Database &db, const QString &exchange, const QDate &tradeDate,
                                           const QString &client, const DayScreen *screen)
{
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE DEF_STCODE IS NOT NULL")))
        return MasterCheckFailure{QStringLiteral("Default State Code not Defined in Para"), {}};

    // The day's clients with a client row, but the clearing members of every exchange.
    const QString dayClients = QStringLiteral(
        "FROM {CUPARTYMST} m WHERE m.PAR_CODE IN (SELECT DISTINCT t.CLIENTCODE FROM {CUTRNMAST} t WHERE t.TRADE_DATE = ? "
        "AND t.EXCHANGE = ?) AND m.PAR_CODE NOT IN (SELECT p.COMCMID FROM {CUPARA} p WHERE p.COMCMID IS NOT NULL)");
    // These binds serve the two checks that can be narrowed to one client. The client is appended
    // last because its condition follows the date and exchange in the text. The later checks bind
    // only date and exchange, so they look at the whole day even when a client is given.
    QVariantList binds{tradeDate, exchange};
    QString selective;
    if (!client.isEmpty()) {
        selective = QStringLiteral(" AND m.PAR_CODE = ?");
        binds.append(client);
    }
    auto runs = [&](bool DayScreen::*flag) { return !screen || screen->*flag; };
    // Shared by all the checks: a non-empty result returns at once, so rows is still empty when
    // the next check begins, and a skipped check passes.
    QList<QStringList> rows;
    if (runs(&DayScreen::clientStates))
        rows = rowsOf(db, QStringLiteral("SELECT m.PAR_CODE ") + dayClients + QStringLiteral(" AND m.GSTSTATECODE IS NULL") + selective
                              + QStringLiteral(" ORDER BY m.PAR_CODE"),
                      binds, 1);
    if (!rows.isEmpty())
        return MasterCheckFailure{QStringLiteral("GST State Code not Defined in Client Master"), rows};
    if (runs(&DayScreen::clientBranches))
        rows = rowsOf(db, QStringLiteral("SELECT m.PAR_CODE ") + dayClients + QStringLiteral(" AND m.BRANCHIND IS NULL") + selective
                              + QStringLiteral(" ORDER BY m.PAR_CODE"),
                      binds, 1);
    if (!rows.isEmpty())
        return MasterCheckFailure{QStringLiteral("Branch Code is not Defined in Client Master"), rows};
    if (runs(&DayScreen::branchMaster))
        rows = rowsOf(db, QStringLiteral("SELECT DISTINCT m.BRANCHIND ") + dayClients
                              + QStringLiteral(" AND (m.BRANCHIND IS NULL OR m.BRANCHIND NOT IN (SELECT b.CODE FROM {BRANCHMST} b "
                                               "WHERE b.CODE IS NOT NULL)) ORDER BY m.BRANCHIND"),
                      {tradeDate, exchange}, 1);
    if (!rows.isEmpty())
        return MasterCheckFailure{QStringLiteral("Branch Master is not Exist"), rows};
    // Starts from the trades rather than the client master, so it also reports codes with no
    // client row, blank codes and clearing members.
    if (runs(&DayScreen::exchangeSettings))
        rows = rowsOf(db, QStringLiteral("SELECT DISTINCT t.CLIENTCODE FROM {CUTRNMAST} t WHERE t.TRADE_DATE = ? AND t.EXCHANGE = ? "
                                         "AND NOT EXISTS (SELECT 1 FROM {CUPARTYMST_FIXES} f WHERE f.PARTY_CD = t.CLIENTCODE "
                                         "AND f.EXCHANGE = t.EXCHANGE) ORDER BY t.CLIENTCODE"),
                      {tradeDate, exchange}, 1);
    if (!rows.isEmpty())
        return MasterCheckFailure{QStringLiteral("CODE is not Exist In Partymst_Fixes"), rows};
    return std::nullopt;
}

// Lists clients having at least one charge set to 'N'. A NULL applied flag reads as 'C', while a
// NULL STAXMETHOD is left as it is and does not match. The include switches affect only the
// filter: with tax1Include false, a client whose sole 'N' is TAX1APPLIED is left out, yet the
// TAX1APPLIED column is still returned for the others.
QList<QStringList> TaxesDetailRows(db::Database &db, const QDate &tradeDate, const QString &exchange, const QString &client,
                                   bool tax1Include, bool tax2Include)
{
    QString sql = QStringLiteral(
        "SELECT DISTINCT t.CLIENTCODE, f.STAXMETHOD, COALESCE(f.TRANSACTIONFEEAPPLIED, 'C'), COALESCE(f.STAMPDUTYAPPLIED, 'C'), "
        "COALESCE(f.TAX1APPLIED, 'C'), COALESCE(f.TAX2APPLIED, 'C') FROM {CUTRNMAST} t JOIN {CUPARTYMST_FIXES} f "
        "ON f.PARTY_CD = t.CLIENTCODE AND f.EXCHANGE = t.EXCHANGE WHERE t.TRADE_DATE = ? AND t.CLIENTCODE IS NOT NULL "
        "AND t.EXCHANGE = ? AND t.CLIENTCODE NOT IN (SELECT p.COMCMID FROM {CUPARA} p WHERE p.COMCMID IS NOT NULL) AND "
        "(f.STAXMETHOD = 'N' OR COALESCE(f.TRANSACTIONFEEAPPLIED, 'C') = 'N' OR COALESCE(f.STAMPDUTYAPPLIED, 'C') = 'N'%1%2)");
    sql = sql.arg(tax1Include ? QStringLiteral(" OR COALESCE(f.TAX1APPLIED, 'C') = 'N'") : QString(),
                  tax2Include ? QStringLiteral(" OR COALESCE(f.TAX2APPLIED, 'C') = 'N'") : QString());
    QVariantList binds{tradeDate, exchange};
    if (!client.isEmpty()) {
        // Goes after the closing bracket of the OR group, so it narrows every alternative and its
        // bind comes last.
        sql += QStringLiteral(" AND t.CLIENTCODE = ?");
        binds.append(client);
    }
    return rowsOf(db, sql + QStringLiteral(" ORDER BY 1"), binds, 6);
}

// Both end dates are included. Instrument types are cut to three characters before DISTINCT, so
// several types sharing a prefix give one row per date, client and exchange. Sorting uses the
// stored date, not the formatted day-first text.
QList<QStringList> UnpostedTrades(db::Database &db, const QDate &from, const QDate &to)
{
    QList<QStringList> out;
    db::Query q = db.query(QStringLiteral("SELECT DISTINCT TRADE_DATE, CLIENTCODE, EXCHANGE, SUBSTR(INSTRUMENT_TYPE, 1, 3) "
                                          "FROM {CUTRNMAST} WHERE (POSTINGFLAG IS NULL OR POSTINGFLAG = 'N') "
                                          "AND TRADE_DATE >= ? AND TRADE_DATE <= ? ORDER BY 1, 2, 3, 4"),
                           {from, to});
    while (q.next())
        out.append({q.date(0).toString(QStringLiteral("dd-MM-yyyy")), q.text(1), q.text(2), q.text(3)});
    return out;
}

// Compares the net quantity traded before asOn with the 'BF' rows dated asOn, and lists only
// differences. Earlier quantities of 10 and -4 net to 6; against a brought-forward 5 the row ends
// 5, 6, 1.
QList<QStringList> PositionVsBroughtForward(db::Database &db, const QDate &asOn)
{
    QList<QStringList> out;
    // Each half of the UNION puts 0 in the other's column, so a position present on one side only
    // still appears, with 0 for the missing side. Earlier 'BF' and 'CF' rows are excluded so that
    // carried balances are not counted on top of the trades behind them.
    db::Query q = db.query(QStringLiteral(
                               "SELECT EXCH, CODE, SEC, SUM(BFQTY), SUM(QTY) FROM ("
                               "SELECT EXCHANGE AS EXCH, CLIENTCODE AS CODE, SECURITYNAME AS SEC, 0 AS BFQTY, SUM(TRN_QTY) AS QTY "
                               "FROM {CUTRNMAST} WHERE TRADE_DATE < ? AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF') "
                               "GROUP BY EXCHANGE, CLIENTCODE, SECURITYNAME HAVING SUM(TRN_QTY) <> 0 "
                               "UNION ALL SELECT EXCHANGE, CLIENTCODE, SECURITYNAME, SUM(TRN_QTY), 0 FROM {CUTRNMAST} "
                               "WHERE TRADE_DATE = ? AND TRADESTATUS = 'BF' AND %1 GROUP BY EXCHANGE, CLIENTCODE, SECURITYNAME "
                               "HAVING SUM(TRN_QTY) <> 0) x GROUP BY EXCH, CODE, SEC HAVING SUM(QTY - BFQTY) <> 0 "
                               "ORDER BY EXCH, CODE, SEC").arg(schema::positionRowsSql()),
                           {asOn, asOn});
    while (q.next()) {
        const Decimal bf = q.decimal(3), qty = q.decimal(4);
        out.append({q.text(0), q.text(1), q.text(2), bf.toString(), qty.toString(), (qty - bf).toString()});
    }
    return out;
}

} // namespace kovra::billing
