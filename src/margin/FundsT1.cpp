#include "margin/FundsT1.h"

#include "margin/MarginDesk.h"

#include "core/Refusal.h"
#include "db/Database.h"

#include <map>

namespace kovra::margin {

namespace {

const QString DayRows = QStringLiteral("WDATE = ? AND EXCHANGE = ? AND CLIENTCD = ? "
                                       "AND COALESCE(NULLIF(FILETYPE, ''), 'MG13') NOT IN ('MG17', 'MG16')");

Decimal balance(db::Database &db, const QString &sql, const QVariantList &binds)
{
    Decimal sum;
    auto q = db.query(sql, binds);
    while (q.next())
        sum += q.decimal(0) - q.decimal(1);
    return sum;
}

Decimal securitiesValue(db::Database &db, const FundsT1Request &r, const QString &account)
{
    auto q = db.query(QStringLiteral("SELECT v.CLOSPRICE, s.VARIANCE, d.DQTYCREDIT, d.DQTYDEBIT FROM {SECURITYDEPOSIT} d "
                                     "JOIN {SECURITYVALUEPRICE} v ON v.SCRIPCD = d.SCRIPCD JOIN {SHAREMST} s ON s.SH_CODE = d.SCRIPCD "
                                     "WHERE d.CLIENTCD = ? AND d.TRXDATE <= ?"),
                      {account, r.t1Date});
    struct Group {
        Decimal price, percent, quantity;
    };
    std::map<std::pair<QString, QString>, Group> groups;
    while (q.next()) {
        const Decimal price = q.decimal(0);
        const Decimal percent = q.value(1).isNull() ? Decimal(100) : q.decimal(1);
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

QString FundsT1Result::message() const
{
    return QStringLiteral("T+1 funds of %1 client(s) written on %2 margin row(s); MTM loss credited on %3, deposit capped on %4.")
        .arg(clients)
        .arg(rows)
        .arg(credited)
        .arg(capped);
}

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
    const QDate posted = lastPosting.isNull() ? r.t1Date : lastPosting.toDate();
    QVariantList back{client, posted};
    if (!r.allExchanges)
        back << r.exchange;
    funds -= balance(db, QStringLiteral("SELECT CREDIT, DEBIT FROM {PARTYTRN} WHERE PARTY_CD = ? AND VALUE_DATE = ? "
                                        "AND BILLNO = 'CDSMarg' AND COALESCE(DEBIT, 0) <> 0") + exchangeOnly,
                     back);
    return funds;
}

FundsT1Result applyFundsT1(db::Database &db, const FundsT1Request &r)
{
    if (!r.marginDate.isValid())
        throw Refusal(QStringLiteral("Margin Date is Missing!"), QStringLiteral("Text1"));
    if (!r.t1Date.isValid())
        throw Refusal(QStringLiteral("Enter the T+1 date."), QStringLiteral("Text8"));
    QStringList clients;
    {
        auto q = db.query(QStringLiteral("SELECT DISTINCT CLIENTCD FROM {CUMARGIN} WHERE WDATE = ? AND EXCHANGE = ? "
                                         "AND CLIENTCD IS NOT NULL AND COALESCE(NULLIF(FILETYPE, ''), 'MG13') NOT IN ('MG17', 'MG16') "
                                         "ORDER BY CLIENTCD"),
                          {r.marginDate, r.exchange});
        while (q.next())
            clients << q.text(0);
    }
    if (clients.isEmpty())
        throw Refusal(QStringLiteral("No margins of %1 are imported for %2: nothing was updated.")
                          .arg(r.exchange, r.marginDate.toString(QStringLiteral("dd-MM-yyyy"))),
                      QStringLiteral("Text1"));
    // Every client's accounts must be set before anything is written.
    std::map<QString, std::pair<QString, QString>> accounts;
    for (const QString &client : clients) {
        auto q = db.query(QStringLiteral("SELECT MARGINACCOUNT, CASHMARGINACCOUNTCODE FROM {CUPARTYMST_FIXES} "
                                         "WHERE PARTY_CD = ? AND EXCHANGE = ?"),
                          {client, r.exchange});
        if (!q.next())
            throw Refusal(QStringLiteral("Client %1 has no %2 settings in the client master: nothing was updated.").arg(client, r.exchange),
                          QStringLiteral("Combo2"));
        accounts[client] = {q.value(0).isNull() ? client : q.text(0), q.text(1)};
    }
    FundsT1Result result;
    db::Transaction tx(db);
    for (const QString &client : clients) {
        const auto &[marginAccount, cashAccount] = accounts[client];
        Decimal total;
        if (r.ledger)
            total += ledgerFundsT1(db, r, client);
        if (r.securities)
            total += securitiesValue(db, r, marginAccount);
        if (r.cashMargin && !cashAccount.isEmpty()) {
            QVariantList binds{cashAccount, r.t1Date};
            if (!r.allExchanges)
                binds << r.exchange;
            total += balance(db,
                             QStringLiteral("SELECT CREDIT, DEBIT FROM {PARTYTRN} WHERE PARTY_CD = ? AND WDATE <= ?") +
                                 (r.allExchanges ? QString() : QStringLiteral(" AND EXCHANGE = ?")),
                             binds);
        }
        // The column keeps two places.
        const QString rounded = total.toFixed(2);
        const QVariantList day{r.marginDate, r.exchange, client};
        result.rows += db.exec(QStringLiteral("UPDATE {CUMARGIN} SET MTM_T = ? WHERE ") + DayRows,
                               QVariantList{rounded} + day);
        result.credited += db.exec(QStringLiteral("UPDATE {CUMARGIN} SET DEPOSITMARGIN = DEPOSITMARGIN + COALESCE(MTMLOSS, 0) WHERE ") +
                                       DayRows + QStringLiteral(" AND MTM_T >= 0 AND DEPOSITMARGIN < MARGIN"),
                                   day);
        result.capped += db.exec(QStringLiteral("UPDATE {CUMARGIN} SET DEPOSITMARGIN = MARGIN WHERE ") + DayRows +
                                     QStringLiteral(" AND DEPOSITMARGIN > MARGIN"),
                                 day);
        ++result.clients;
    }
    logMarginActivity(db, r.user, r.machine, QStringLiteral("Margin Edit: T+1 funds"),
                      QStringLiteral("%1 %2 T+1 %3: ").arg(r.exchange, r.marginDate.toString(QStringLiteral("dd-MM-yyyy")),
                                                          r.t1Date.toString(QStringLiteral("dd-MM-yyyy"))) +
                          result.message());
    tx.commit();
    return result;
}

} // namespace kovra::margin
