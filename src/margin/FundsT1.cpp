/*
 * Works out what the clients of a margin day hold on the T+1 date and carries that total into
 * their margin rows. applyFundsT1 runs checkFundsT1 first, then runFundsT1 inside one transaction;
 * a caller with its own transaction uses runFundsT1 directly and relies on the same check having
 * passed. Per client, the pass adds up the switched-on sources: this company's ledger, securities
 * and cash account through the free functions, and the capital-market tables through Capital. The
 * sum goes into MTM_T, which then decides whether the deposit is credited with the MTM loss before
 * it is capped at the margin.
 */
#include "margin/FundsT1.h"

#include "charges/WorkingDays.h"

#include "margin/MarginDesk.h"

#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"

#include <map>

namespace kovra::margin {

namespace {

// Tail of the row updates in runFundsT1, with binds in the order margin date, exchange, client. A
// null or empty FILETYPE counts as MG13, so such rows are included. dayClients uses the same file
// type test; the two must stay alike, or a client would be worked out without a row to write to.
const QString DayRows = QStringLiteral("WDATE = ? AND EXCHANGE = ? AND CLIENTCD = ? "
                                       "AND COALESCE(NULLIF(FILETYPE, ''), 'MG13') NOT IN ('MG17', 'MG16')");

// Expects the credit in the first selected column and the debit in the second. The subtraction is
// done row by row in Decimal and not by SUM in the database, so the result stays exact; no rows
// give zero. A positive result is in the client's favour.
Decimal balance(db::Database &db, const QString &sql, const QVariantList &binds)
{
    Decimal sum;
    auto q = db.query(sql, binds);
    while (q.next())
        sum += q.decimal(0) - q.decimal(1);
    return sum;
}

// Quantities are netted per price and percentage before anything is multiplied, so deposits and
// withdrawals of a holding cancel first. With 100 in and 40 out at price 250 and 80 percent, the
// value is 60 * 250 * 80 / 100 = 12000. The first bind belongs to the price subquery, ahead of the
// account and date. Both joins are inner: a scrip without a price in force or without a SHAREMST
// row adds nothing.
Decimal securitiesValue(db::Database &db, const FundsT1Request &r, const QString &account)
{
    // Each holding at the one price in force on the T+1 date.
    auto q = db.query(QStringLiteral("SELECT v.CLOSPRICE, s.VARIANCE, d.DQTYCREDIT, d.DQTYDEBIT FROM {SECURITYDEPOSIT} d "
                                     "JOIN (%1) v ON v.SCRIPCD = d.SCRIPCD "
                                     "JOIN {SHAREMST} s ON s.SH_CODE = d.SCRIPCD WHERE d.CLIENTCD = ? AND d.TRXDATE <= ?")
                          .arg(pricesInForce()),
                      {r.t1Date, account, r.t1Date});
    struct Group {
        Decimal price, percent, quantity;
    };
    std::map<std::pair<QString, QString>, Group> groups;
    while (q.next()) {
        const Decimal price = q.decimal(0);
        // A scrip without a variance counts at its full value.
        const Decimal percent = q.value(1).isNull() ? Decimal(100) : q.decimal(1);
        // Keyed by the text of both numbers, so different scrips sharing a price and percentage
        // fall into one group; the value is the same as if they were kept apart.
        Group &g = groups[{price.toString(), percent.toString()}];
        g.price = price;
        g.percent = percent;
        g.quantity += q.decimal(2) - q.decimal(3);
    }
    Decimal value;
    for (const auto &[key, g] : groups)
        if (!g.quantity.isZero())
            value += g.quantity * g.price * g.percent / Decimal(100);
    return value;
}

} // namespace

// Also becomes the text of the activity log entry in runFundsT1, so sources left out are recorded
// there too.
QString FundsT1Result::message() const
{
    return QStringLiteral("T+1 funds of %1 client(s) written on %2 margin row(s); MTM loss credited on %3, deposit capped on %4.")
        .arg(clients)
        .arg(rows)
        .arg(credited)
        .arg(capped) +
           (skipped.isEmpty() ? QString() : QStringLiteral("\nLeft out:\n") + skipped.join(QLatin1Char('\n')));
}

// Credit less debit up to the T+1 date, then the debits of the latest CDSMarg posting are added
// back. A ledger at -300 that includes a margin charge of 500 on that posting date gives -300 +
// 500 = 200.
Decimal ledgerFundsT1(db::Database &db, const FundsT1Request &r, const QString &client)
{
    const QString exchangeOnly = r.allExchanges ? QString() : QStringLiteral(" AND EXCHANGE = ?");
    QVariantList binds{client, r.t1Date};
    if (!r.allExchanges)
        binds << r.exchange;
    Decimal funds = balance(db, QStringLiteral("SELECT CREDIT, DEBIT FROM {PARTYTRN} WHERE PARTY_CD = ? AND WDATE <= ?") + exchangeOnly,
                            binds);
    // The margin charged on the last posting date is not money the client
    // owes on T+1: it is counted back in.
    const QVariant lastPosting = db.scalar(QStringLiteral("SELECT MAX(VALUE_DATE) FROM {PARTYTRN} WHERE BILLNO = 'CDSMarg' "
                                                          "AND EXCHANGE = ? AND VALUE_DATE <= ?"),
                                           {r.exchange, r.t1Date});
    // Without such a posting the T+1 date stands in. The date is looked up for the request's
    // exchange even when the ledger spans all exchanges.
    const QDate posted = lastPosting.isNull() ? r.t1Date : lastPosting.toDate();
    QVariantList back{client, posted};
    if (!r.allExchanges)
        back << r.exchange;
    // The rows selected carry debits, so their balance is normally negative and subtracting it
    // raises the funds. Entries with a credit only are kept out, since a margin released on that
    // day is not a charge to count back.
    funds -= balance(db, QStringLiteral("SELECT CREDIT, DEBIT FROM {PARTYTRN} WHERE PARTY_CD = ? AND VALUE_DATE = ? "
                                        "AND BILLNO = 'CDSMarg' AND COALESCE(DEBIT, 0) <> 0") + exchangeOnly,
                     back);
    return funds;
}

QDate fundsT1Date(db::Database &db, const QDate &marginDate)
{
    // The null date returned here is one that checkFundsT1 refuses as a T+1 date.
    if (!marginDate.isValid())
        return QDate();
    return charges::NextWorkingDay(db, marginDate, QString(), 1);
}

namespace {

// DISTINCT matters: a client may have several margin rows on the day, and a second pass over the
// same client would credit the MTM loss again to a row still short.
QStringList dayClients(db::Database &db, const FundsT1Request &r)
{
    return db.texts(QStringLiteral("SELECT DISTINCT CLIENTCD FROM {CUMARGIN} WHERE WDATE = ? AND EXCHANGE = ? "
                                   "AND CLIENTCD IS NOT NULL AND COALESCE(NULLIF(FILETYPE, ''), 'MG13') NOT IN ('MG17', 'MG16') "
                                   "ORDER BY CLIENTCD"),
                    {r.marginDate, r.exchange});
}

// The capital-market tables each switched-on source reads.
QList<std::pair<QString, QStringList>> capitalSources(const FundsT1Request &r)
{
    // Shared by checkFundsT1, which probes these tables, and runFundsT1, which names the sources
    // it leaves out. A table newly read in Capital has to be added here, or the check will not
    // notice that it is absent.
    const QStringList rates = {QStringLiteral("SHAREMST"), QStringLiteral("RATEFILE"), QStringLiteral("CLGRATE")};
    QList<std::pair<QString, QStringList>> out;
    if (r.capitalBalance) {
        out.append({QStringLiteral("Include Balance of Capital"), {QStringLiteral("PARTYTRN"), QStringLiteral("PARTYMST")}});
        // Listed only under the capital balance because balanceAmount is the one place that works
        // it out; without that balance the switch has no effect.
        if (r.optionSellValue)
            out.append({QStringLiteral("Include Option Sell Value(Cap)"), {QStringLiteral("FOTRNMAST"), QStringLiteral("FODAILYPRICE")}});
    }
    if (r.capitalSecurities)
        out.append({QStringLiteral("Include Capital Sec val"), rates + QStringList{QStringLiteral("SECURITYDEPOSIT")}});
    if (r.capitalStock)
        out.append({QStringLiteral("Include Capital Stock"), rates + QStringList{QStringLiteral("DEMATLGR")}});
    return out;
}

// Quantity, price and percentage rows, valued exactly.
Decimal holdingsValue(db::Database &db, const QString &sql, const QVariantList &binds)
{
    Decimal value;
    auto q = db.query(sql, binds);
    while (q.next())
        value += q.decimal(0) * q.decimal(1) * q.decimal(2) / Decimal(100);
    return value;
}

// Holds references, so the connection and the request must outlive it. runFundsT1 passes its own
// adjusted copy of the request, declared before this object.
struct Capital {
    db::Database &db;
    const FundsT1Request &r;

    // Names a table in the capital-market database by its link, such as {PARTYTRN@link}.
    QString t(const char *table) const { return QStringLiteral("{%1@%2}").arg(QString::fromLatin1(table), r.capital.linkName); }

    Decimal ledger(const QString &account) const
    {
        return balance(db, QStringLiteral("SELECT CREDIT, DEBIT FROM %1 WHERE PARTY_CD = ? AND WDATE <= ?").arg(t("PARTYTRN")),
                       {account, r.t1Date});
    }

    Decimal balanceAmount(const QString &client) const
    {
        const Decimal base = ledger(client);
        // Only the client's own ledger is tested for its sign. With Credit chosen, a ledger of
        // -200 counts as 0, yet a margin account at 150 is still added below, giving 150.
        const bool counts = r.balanceKind == BalanceKind::Credit  ? base > Decimal()
                            : r.balanceKind == BalanceKind::Debit ? base < Decimal()
                                                                  : !base.isZero();
        Decimal amount = counts ? base : Decimal();
        if (r.capitalMarginAccount) {
            const QVariant account = db.scalar(QStringLiteral("SELECT MARGINACCOUNT FROM %1 WHERE PAR_CODE = ?").arg(t("PARTYMST")), {client});
            if (!account.isNull())
                amount += ledger(account.toString());
        }
        if (r.optionSellValue) {
            // Short options open on the T+1 date at that day's closing price.
            auto q = db.query(QStringLiteral("SELECT s.q, p.CLOSPRICE FROM (SELECT f.SECURITYNAME AS sn, f.OPTIONTYPE AS ot, "
                                             "f.STRIKEPRICE AS sp, SUM(f.TRN_QTY) AS q FROM %1 f WHERE f.CLIENTCODE = ? "
                                             "AND f.TRADE_DATE <= ? AND f.EXPIRYDATE >= ? AND %3 "
                                             "GROUP BY f.SECURITYNAME, f.OPTIONTYPE, f.STRIKEPRICE) s "
                                             "JOIN %2 p ON p.WDATE = ? AND p.CONTNAME = s.sn AND COALESCE(p.STRIKEPRICE, 0) = "
                                             "COALESCE(s.sp, 0) AND COALESCE(p.OPTIONTYPE, 'FX') = COALESCE(s.ot, 'FX') WHERE s.q < 0")
                                  .arg(t("FOTRNMAST"), t("FODAILYPRICE"),
                                       db.dialect().startsWith(QStringLiteral("f.INSTRUMENT_TYPE"), QStringLiteral("OPT"))),
                              {client, r.t1Date, r.t1Date, r.t1Date});
            while (q.next())
                amount += q.decimal(0) * q.decimal(1);
        }
        return amount;
    }

    // The settlements' closing rate, else clearing rate, of a scrip.
    QString rateJoins() const
    {
        // Expects a subquery named h with the scrip code in sc. Its two binds, the NSE settlement
        // and then the BSE one, must follow those of the subquery. The rate joins are outer, so a
        // scrip found in just one of the rate tables is still valued; with neither, its rate is 0.
        return QStringLiteral(" JOIN %1 s ON s.SH_CODE = h.sc LEFT JOIN %2 rf ON rf.RATE_CODE = h.sc AND rf.RATE_SETTNO = ? "
                              "LEFT JOIN %3 cg ON cg.CLG_SCRIPCD = h.sc AND cg.CLG_SETTNO = ?")
            .arg(t("SHAREMST"), t("RATEFILE"), t("CLGRATE"));
    }

    // The settlement's own variance goes before the scrip master's, and 100 percent applies when
    // both are null.
    Decimal securities(const QString &client) const
    {
        const QString percent = r.varianceApply ? QStringLiteral("COALESCE(rf.RATE_VAR, s.VARIANCE, 100)") : QStringLiteral("100");
        return holdingsValue(db,
                             QStringLiteral("SELECT h.q, COALESCE(rf.CLOS, cg.CLG_RATE, 0), %2 FROM (SELECT d.SCRIPCD AS sc, "
                                            "SUM(COALESCE(d.DQTYCREDIT, 0) - COALESCE(d.DQTYDEBIT, 0)) AS q FROM %1 d "
                                            "WHERE d.CLIENTCD = ? AND d.TRXDATE <= ? GROUP BY d.SCRIPCD) h%3 WHERE h.q <> 0")
                                 .arg(t("SECURITYDEPOSIT"), percent, rateJoins()),
                             {client, r.t1Date, r.nseSettlementNo, r.bseSettlementNo});
    }

    // Holdings are netted per scrip up to the T+1 date. With the rate file as the sole source of
    // percentages, a scrip it does not cover counts at 100 percent instead of falling back to the
    // clearing rate or scrip master.
    Decimal stock(const QString &client) const
    {
        QString percent = QStringLiteral("100");
        if (r.varianceApply)
            percent = r.dematPercentFromRateFileOnly ? QStringLiteral("COALESCE(rf.RATE_VAR, 100)")
                                                     : QStringLiteral("COALESCE(rf.RATE_VAR, cg.RATE_VAR, s.VARIANCE, 100)");
        return holdingsValue(db,
                             QStringLiteral("SELECT h.q, COALESCE(rf.CLOS, cg.CLG_RATE, 0), %2 FROM (SELECT d.SCRIPCD AS sc, "
                                            "SUM(COALESCE(d.CREDIT, 0) - COALESCE(d.DEBIT, 0)) AS q FROM %1 d WHERE d.CLIENTCD = ? "
                                            "AND d.TRXTYPE = 'C' AND d.DDATE <= ? GROUP BY d.SCRIPCD) h%3 WHERE h.q <> 0%4")
                                 .arg(t("DEMATLGR"), percent, rateJoins(),
                                      r.ignoreIliquidCapital ? QStringLiteral(" AND COALESCE(rf.ILIQUID, 'N') = 'N'") : QString()),
                             {client, r.t1Date, r.nseSettlementNo, r.bseSettlementNo});
    }
};

} // namespace

// Must pass before runFundsT1, which takes valid dates and a settings row per client for granted.
void checkFundsT1(db::Database &db, const FundsT1Request &r)
{
    if (!r.marginDate.isValid())
        throw Refusal(QStringLiteral("Margin Date is Missing!"), QStringLiteral("Text1"));
    if (!r.t1Date.isValid())
        throw Refusal(QStringLiteral("Enter the T+1 date."), QStringLiteral("Text8"));
    const QStringList clients = dayClients(db, r);
    if (clients.isEmpty())
        throw Refusal(QStringLiteral("No margins of %1 are imported for %2: nothing was updated.")
                          .arg(r.exchange, r.marginDate.toString(QStringLiteral("dd-MM-yyyy"))),
                      QStringLiteral("Text1"));
    // Every client's accounts must be set before anything is written.
    for (const QString &client : clients)
        if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = ? AND EXCHANGE = ?"), {client, r.exchange}))
            throw Refusal(QStringLiteral("Client %1 has no %2 settings in the client master: nothing was updated.").arg(client, r.exchange),
                          QStringLiteral("Combo2"));
    // An unconfigured database is no reason to refuse: runFundsT1 switches its sources off and
    // reports them. One that is configured but does not answer stops the run.
    if (!r.capital.configured())
        return;
    for (const auto &[what, tables] : capitalSources(r))
        for (const QString &table : tables)
            if (!linkAnswers(db, r.capital, table))
                throw Refusal(QStringLiteral("The NSE database (link %1) does not answer, or has no %2: \"%3\" cannot be worked out "
                                             "for T+1. Nothing was updated.")
                                  .arg(r.capital.linkName, table, what),
                              QString());
}

FundsT1Result runFundsT1(db::Database &db, const FundsT1Request &r)
{
    FundsT1Result result;
    FundsT1Request req = r;
    if (!r.capital.configured()) {
        for (const auto &[what, tables] : capitalSources(r))
            result.skipped << QStringLiteral("%1 (T+1): no NSE database is configured.").arg(what);
        // Switched off on the copy, so the loop below never touches the missing link.
        req.capitalBalance = req.capitalSecurities = req.capitalStock = false;
    }
    const Capital capital{db, req};
    for (const QString &client : dayClients(db, req)) {
        auto q = db.query(QStringLiteral("SELECT MARGINACCOUNT, CASHMARGINACCOUNTCODE FROM {CUPARTYMST_FIXES} "
                                         "WHERE PARTY_CD = ? AND EXCHANGE = ?"),
                          {client, req.exchange});
        // The result is not tested because checkFundsT1 has refused clients without this row.
        q.next();
        // Deposited securities are looked up under the margin account, or under the client's own
        // code when none is set; the ledger always uses the client's code.
        const QString marginAccount = q.value(0).isNull() ? client : q.text(0);
        const QString cashAccount = q.text(1);
        Decimal total;
        if (req.ledger)
            total += ledgerFundsT1(db, req, client);
        if (req.securities)
            total += securitiesValue(db, req, marginAccount);
        if (req.cashMargin && !cashAccount.isEmpty()) {
            QVariantList binds{cashAccount, req.t1Date};
            if (!req.allExchanges)
                binds << req.exchange;
            total += balance(db,
                             QStringLiteral("SELECT CREDIT, DEBIT FROM {PARTYTRN} WHERE PARTY_CD = ? AND WDATE <= ?") +
                                 (req.allExchanges ? QString() : QStringLiteral(" AND EXCHANGE = ?")),
                             binds);
        }
        if (req.capitalBalance)
            total += capital.balanceAmount(client);
        if (req.capitalSecurities)
            total += capital.securities(client);
        if (req.capitalStock)
            total += capital.stock(client);
        // The column keeps two places.
        const QString rounded = total.toFixed(2);
        const QVariantList day{req.marginDate, req.exchange, client};
        // MTM_T has to be written first, since the credit below reads it from the row.
        result.rows += db.exec(QStringLiteral("UPDATE {CUMARGIN} SET MTM_T = ? WHERE ") + DayRows,
                               QVariantList{rounded} + day);
        // A changed deposit is a new version of its row: a grid that showed
        // the old one cannot save over it.
        result.credited += db.exec(QStringLiteral("UPDATE {CUMARGIN} SET DEPOSITMARGIN = DEPOSITMARGIN + COALESCE(MTMLOSS, 0), "
                                                  "ROWVERSION = ROWVERSION + 1 WHERE ") +
                                       DayRows + QStringLiteral(" AND MTM_T >= 0 AND DEPOSITMARGIN < MARGIN"),
                                   day);
        result.capped += db.exec(QStringLiteral("UPDATE {CUMARGIN} SET DEPOSITMARGIN = MARGIN, ROWVERSION = ROWVERSION + 1 WHERE ") +
                                     DayRows + QStringLiteral(" AND DEPOSITMARGIN > MARGIN"),
                                 day);
        ++result.clients;
    }
    logMarginActivity(db, req.user, req.machine, QStringLiteral("Margin Edit: T+1 funds"),
                      QStringLiteral("%1 %2 T+1 %3: ").arg(req.exchange, req.marginDate.toString(QStringLiteral("dd-MM-yyyy")),
                                                          req.t1Date.toString(QStringLiteral("dd-MM-yyyy"))) +
                          result.message());
    return result;
}

FundsT1Result applyFundsT1(db::Database &db, const FundsT1Request &r)
{
    // Refusals come before the transaction opens, and the commit is reached only after the pass
    // and its log entry have gone through.
    checkFundsT1(db, r);
    db::Transaction tx(db);
    FundsT1Result result = runFundsT1(db, r);
    tx.commit();
    return result;
}

} // namespace kovra::margin
