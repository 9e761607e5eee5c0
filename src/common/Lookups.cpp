/*
 * Answers single questions about clients, branches, bills, contracts, prices and the ledger, each
 * by a fresh query; nothing is cached here. Single values come through partyColumn, which throws
 * on an unknown client, or firstText, which gives empty text. The existence checks only ask
 * whether a row comes back. GetLedgerBalance and ExistingClients build their SQL to fit the
 * arguments, so text and bind list must stay in step.
 */
#include "common/Lookups.h"
#include "core/Refusal.h"

#include "common/Checks.h"
#include "db/Dialect.h"

namespace kovra {

namespace {

using db::Database;
using db::DbError;

QString partyColumn(Database &db, const QString &column, const QString &code)
{
    // A column name cannot be bound, so it is put into the text and must be a plain identifier;
    // the code is bound.
    db::requireIdentifier(column);
    auto q = db.query(QStringLiteral("SELECT %1 FROM {CUPARTYMST} WHERE PAR_CODE = ?").arg(column), {code});
    if (!q.next())
        throw Refusal(QStringLiteral("The account code \"%1\" does not exist").arg(code));
    return q.text(0);
}

QString firstText(Database &db, const QString &sql, const QVariantList &binds)
{
    auto q = db.query(sql, binds);
    // No row is no error here: the result is a null QString, which also counts as empty.
    return q.next() ? q.text(0) : QString();
}

} // namespace

QString GetPartyName(Database &db, const QString &code)
{
    return firstText(db, QStringLiteral("SELECT PAR_NAME FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {code});
}

QString GetPartyBranch(Database &db, const QString &code) { return partyColumn(db, QStringLiteral("BRANCHIND"), code); }
QString GetPartyRm(Database &db, const QString &code) { return partyColumn(db, QStringLiteral("RMCODE"), code); }
QString GetPartyGroup(Database &db, const QString &code) { return partyColumn(db, QStringLiteral("GROUPCODE"), code); }

QString GetPartyGstState(Database &db, const QString &code)
{
    // The two tables share no join condition: the filter on EXCHANGE picks the parameter row that
    // is paired with the client. Without such a row the product is empty, so even a client with
    // its own GSTSTATECODE gets empty text.
    return firstText(db,
                     QStringLiteral("SELECT COALESCE(m.GSTSTATECODE, p.DEF_STCODE) FROM {CUPARTYMST} m, {CUPARA} p "
                                    "WHERE m.PAR_CODE = ? AND m.STATECODE IS NOT NULL AND p.EXCHANGE = 'NSE'"),
                     {code});
}

QString GetBranchGstState(Database &db, const QString &branch)
{
    return firstText(db,
                     QStringLiteral("SELECT COALESCE(b.STCODE, p.DEF_STCODE) FROM {BRANCHMST} b, {CUPARA} p "
                                    "WHERE b.CODE = ? AND p.EXCHANGE = 'NSE'"),
                     {branch});
}

bool ClientExists(Database &db, const QString &code)
{
    return db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {code});
}

QSet<QString> ExistingClients(Database &db, const QSet<QString> &codes)
{
    // Bounds the IN list, as databases limit its length or the number of bound values. With 1200
    // codes the queries take 500, 500 and 200.
    constexpr qsizetype kChunk = 500;
    QSet<QString> found;
    QVariantList chunk;
    chunk.reserve(kChunk);
    auto ask = [&] {
        if (chunk.isEmpty())
            return;
        // One mark per code: for three codes "?" and two times ", ?" make "?, ?, ?". An empty
        // chunk would still get one mark with no value, hence the return above.
        QString marks = QStringLiteral("?");
        marks += QStringLiteral(", ?").repeated(chunk.size() - 1);
        auto q = db.query(QStringLiteral("SELECT PAR_CODE FROM {CUPARTYMST} WHERE PAR_CODE IN (") + marks + QLatin1Char(')'), chunk);
        while (q.next())
            found.insert(q.text(0));
        chunk.clear();
    };
    for (const QString &code : codes) {
        chunk << code;
        if (chunk.size() == kChunk)
            ask();
    }
    // The last codes, fewer than 500; after an exact multiple the chunk is empty and nothing is
    // asked.
    ask();
    return found;
}

bool ClientExchExists(Database &db, const QString &exchange, const QString &code)
{
    return db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = ? AND EXCHANGE = ?"), {code, exchange});
}

bool BranchExists(Database &db, const QString &branch)
{
    return db.exists(QStringLiteral("SELECT 1 FROM {BRANCHMST} WHERE CODE = ?"), {branch});
}

bool StateExists(Database &db, const QString &state)
{
    return db.exists(QStringLiteral("SELECT 1 FROM {STATEMST} WHERE CODE = ?"), {state});
}

bool BillsExistOn(Database &db, const QDate &date)
{
    requireValidDate(date);
    return db.exists(QStringLiteral("SELECT 1 FROM {CUBILL} WHERE BDATE = %1").arg(db.dialect().dateParam()), {date});
}

bool DupContractsExist(Database &db, const QDate &date)
{
    requireValidDate(date);
    return db.exists(QStringLiteral("SELECT EXCHANGE, CONTNAME FROM {CUCONTRACTS} WHERE EXPIRYDATE >= %1 "
                                    "GROUP BY EXCHANGE, CONTNAME HAVING COUNT(*) > 1")
                         .arg(db.dialect().dateParam()),
                     {date});
}

bool DupPricesExist(Database &db, const QDate &date, const QString &exchange)
{
    requireValidDate(date);
    // Name, strike and option type compared together, a missing part as empty.
    return db.exists(QStringLiteral("SELECT CONTNAME, STRIKEPRICE, OPTIONTYPE FROM {CUDAILYPRICE} "
                                    "WHERE WDATE = %1 AND EXCHANGE = ? "
                                    "GROUP BY CONTNAME, STRIKEPRICE, OPTIONTYPE HAVING COUNT(*) > 1")
                         .arg(db.dialect().dateParam()),
                     {date, exchange});
}

Decimal GetLedgerBalance(Database &db, const QString &code, const QString &exchange, const QDate &from, const QDate &to)
{
    requireValidDate(from);
    requireValidDate(to);
    const bool all = exchange == QLatin1String("All");
    const QString dp = db.dialect().dateParam();
    const QString exch = all ? QString() : QStringLiteral(" AND EXCHANGE = ?");
    // The rows before the period and the rows of the period.
    const QString sql = QStringLiteral("SELECT SUM(bal) FROM ("
                                       "SELECT SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) AS bal FROM {PARTYTRN} "
                                       "WHERE PARTY_CD = ? AND WDATE < %1%2 "
                                       "UNION ALL "
                                       "SELECT SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {PARTYTRN} "
                                       "WHERE PARTY_CD = ? AND WDATE >= %1 AND WDATE <= %1%2) parts")
                            .arg(dp, exch);
    // Values follow the marks from left to right: code, from, then exchange if one is named, and
    // code, from, to, exchange for the second half. A filter added to one half needs its value at
    // the same place here.
    QVariantList binds{code, from};
    if (!all)
        binds << exchange;
    binds << code << from << to;
    if (!all)
        binds << exchange;
    // SUM skips the NULL of a half without rows. With 100 credited before `from` and 30 debited in
    // the period, the halves give 100 and -30 and the result is 70.
    return Decimal::fromVariant(db.scalar(sql, binds));
}

QStringList BranchCodes(db::Database &db)
{
    return db.texts(QStringLiteral("SELECT CODE FROM {BRANCHMST} ORDER BY CODE"));
}

QStringList ClientGroups(db::Database &db)
{
    return db.texts(QStringLiteral("SELECT DISTINCT GROUPCLIENT FROM {CUPARTYMST} WHERE GROUPCLIENT IS NOT NULL "
                                   "ORDER BY GROUPCLIENT"));
}

} // namespace kovra
