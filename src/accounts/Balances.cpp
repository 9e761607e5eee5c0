#include "accounts/Balances.h"

#include "core/DateText.h"
#include "db/Dialect.h"
#include "db/SelectedWrite.h"

namespace kovra::accounts {

// A named namespace: the folder is built as one unity source.
namespace balances_detail {

// A table of the company, or of another segment's database by its link.
QString tableOf(const char *name, const QString &link)
{
    return link.isEmpty() ? QStringLiteral("{%1}").arg(QLatin1String(name))
                          : QStringLiteral("{%1@%2}").arg(QLatin1String(name), link);
}

// A day's net split into a debit and a credit, as BALANCEFILE1 holds them.
QString splitNet(const QString &netSelect)
{
    return QStringLiteral("SELECT n.PC, n.D, CASE WHEN n.NET < 0 THEN 0 - n.NET ELSE 0 END AS DR, "
                          "CASE WHEN n.NET > 0 THEN n.NET ELSE 0 END AS CR FROM (%1) n WHERE n.NET <> 0")
        .arg(netSelect);
}

// The sources of one database (the company's own when `link` is empty), each
// giving client code PC, day D, debit DR and credit CR.
QString sourcesOf(db::Database &db, const BalanceSources &s, const QString &link, QVariantList &binds)
{
    const db::Dialect &d = db.dialect();
    const QString ledger = tableOf("PARTYTRN", link), master = tableOf("CUPARTYMST", link);
    const QString sundry = d.startsWith(QStringLiteral("m.GROUPCODE"), QStringLiteral("Sundry"));
    auto clientFilter = [&](const QString &code) {
        QString f = QStringLiteral(" AND ") + s.clients.condition(code, binds, master);
        if (!s.capitalLink.isEmpty())
            f += QStringLiteral(" AND %1 NOT IN (SELECT c.PAR_CODE FROM {PARTYMST@%2} c WHERE c.PAR_CODE IS NOT NULL)")
                     .arg(code, s.capitalLink);
        return f;
    };
    const QString net = QStringLiteral("ROUND(SUM(%1), 4)").arg(netOf(QStringLiteral("p")));

    // A: the clients' own ledger, across exchanges.
    QString own = QStringLiteral("SELECT p.PARTY_CD AS PC, p.WDATE AS D, %1 AS NET FROM %2 p JOIN %3 m ON m.PAR_CODE = p.PARTY_CD "
                                 "WHERE p.WDATE IS NOT NULL AND %4 AND NOT %5 AND NOT %6")
                      .arg(net, ledger, master, sundry, d.startsWith(QStringLiteral("COALESCE(m.PAR_NAME, '')"), QStringLiteral("SM-")),
                           d.startsWith(QStringLiteral("COALESCE(m.PAR_NAME, '')"), QStringLiteral("DM-")));
    if (s.excludeMargin)
        own += QStringLiteral(" AND COALESCE(p.SCRIPCD, '-') NOT IN ('CDSMAR', 'F&OMT')");
    if (!s.skipBillPrefix.isEmpty()) {
        own += QStringLiteral(" AND COALESCE(SUBSTR(p.BILLNO, 1, %1), '-') <> ?").arg(s.skipBillPrefix.size());
        binds << s.skipBillPrefix;
    }
    own += clientFilter(QStringLiteral("p.PARTY_CD")) + QStringLiteral(" GROUP BY p.PARTY_CD, p.WDATE");
    QString all = splitNet(own);

    // B: each client's daily margin account of each exchange.
    if (!s.excludeMargin) {
        QString margin = QStringLiteral("SELECT f.PARTY_CD AS PC, p.WDATE AS D, %1 AS NET FROM %2 f "
                                        "JOIN %3 p ON p.PARTY_CD = f.DAILYMARGINACCOUNTCODE AND p.EXCHANGE = f.EXCHANGE "
                                        "JOIN %4 m ON m.PAR_CODE = f.PARTY_CD WHERE p.WDATE IS NOT NULL AND %5")
                             .arg(net, tableOf("CUPARTYMST_FIXES", link), ledger, master, sundry);
        if (!s.skipBillPrefix.isEmpty()) {
            margin += QStringLiteral(" AND COALESCE(SUBSTR(p.BILLNO, 1, %1), '-') <> ?").arg(s.skipBillPrefix.size());
            binds << s.skipBillPrefix;
        }
        margin += clientFilter(QStringLiteral("f.PARTY_CD")) + QStringLiteral(" GROUP BY f.PARTY_CD, p.WDATE");
        all += QStringLiteral(" UNION ALL ") + splitNet(margin);
    }
    // C: vouchers not yet released nor cancelled, each line as it stands.
    if (s.unreleased)
        all += QStringLiteral(" UNION ALL SELECT v.CLIENTCODE AS PC, v.VOUDATE AS D, COALESCE(v.DEBIT, 0) AS DR, "
                              "COALESCE(v.CREDIT, 0) AS CR FROM %1 v JOIN %2 m ON m.PAR_CODE = v.CLIENTCODE "
                              "WHERE %3 AND v.VOUDATE IS NOT NULL AND COALESCE(v.STATUS, '-') <> 'Cancel' AND %4")
                   .arg(tableOf("VOUFILE", link), master, sundry, d.startsWith(QStringLiteral("v.VOUNO"), QStringLiteral("UnP")))
               + clientFilter(QStringLiteral("v.CLIENTCODE"));
    return all;
}

} // namespace balances_detail


QString netOf(const QString &alias)
{
    return QStringLiteral("COALESCE(%1.CREDIT, 0) - COALESCE(%1.DEBIT, 0)").arg(alias);
}

Decimal openingBalance(db::Database &db, const QString &account, const QDate &date)
{
    return Decimal::fromVariant(db.scalar(QStringLiteral("SELECT SUM(%1) FROM {PARTYTRN} p WHERE p.PARTY_CD = ? AND p.WDATE < %2")
                                              .arg(netOf(QStringLiteral("p")), db.dialect().dateParam()),
                                          {account, date}));
}

QString ClientScope::condition(const QString &code, QVariantList &binds, const QString &master) const
{
    QStringList parts;
    if (!clientFrom.isEmpty()) {
        parts << QStringLiteral("%1 BETWEEN ? AND ?").arg(code);
        binds << clientFrom << (clientTo.isEmpty() ? clientFrom : clientTo);
    }
    if (!branch.isEmpty()) {
        parts << QStringLiteral("%1 IN (SELECT b.PAR_CODE FROM %2 b WHERE COALESCE(b.BRANCHIND, 'HO') = ? "
                                "AND b.GROUPCODE = 'Sundry Debtors/Creditors')")
                     .arg(code, master);
        binds << branch;
    }
    if (!groupClient.isEmpty()) {
        parts << QStringLiteral("%1 IN (SELECT g.PAR_CODE FROM %2 g WHERE g.GROUPCLIENT = ?)").arg(code, master);
        binds << groupClient;
    }
    return parts.isEmpty() ? QStringLiteral("1 = 1") : parts.join(QStringLiteral(" AND "));
}

BalanceCount buildBalances(db::Database &db, qint64 run, const QDate &from, const BalanceSources &sources)
{
    BalanceCount count;
    const QString dp = db.dialect().dateParam();
    // A balance past what its column (or a company file) keeps is refused naming its client and day.
    auto balanceOf = [](int code, int day) {
        return [code, day](const db::Query &row) {
            return QStringLiteral("The balance of %1 on %2").arg(row.text(code), DateText::format(row.date(day)));
        };
    };
    QStringList links{QString()};
    links += sources.segmentLinks;
    // One row per client and day, the days up to `from` as well: CRUNBAL
    // brings those forward.
    for (const QString &link : std::as_const(links)) {
        QVariantList binds{run, link};
        const QString union_ = balances_detail::sourcesOf(db, sources, link, binds);
        count.days += db::insertSelected(db, QStringLiteral("BALANCEFILE1"),
                                         {QStringLiteral("RUNNO"), QStringLiteral("PARTY_CODE"), QStringLiteral("BDATE"),
                                          QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("EXCHANGE")},
                                         QStringLiteral("SELECT ?, u.PC, u.D, SUM(u.DR), SUM(u.CR), ? FROM (%1) u GROUP BY u.PC, u.D").arg(union_),
                                         binds, balanceOf(1, 2));
    }
    // Every day up to `from` is brought forward to it; each later day stands
    // alone. The running balance sums the unrounded days.
    count.balances = db::insertSelected(
        db, QStringLiteral("CRUNBAL"),
        {QStringLiteral("RUNNO"), QStringLiteral("BRANCHIND"), QStringLiteral("PARTY_CODE"), QStringLiteral("BDATE"), QStringLiteral("BALANCE"),
         QStringLiteral("RUNBAL")},
        QStringLiteral("SELECT ?, m.BRANCHIND, x.PC, x.D, ROUND(x.BAL, 2), ROUND(SUM(x.BAL) OVER (PARTITION BY x.PC ORDER BY x.D), 2) "
                       "FROM (SELECT y.PC, y.D, SUM(y.NET) AS BAL FROM (SELECT b.PARTY_CODE AS PC, "
                       "CASE WHEN b.BDATE <= %1 THEN %1 ELSE b.BDATE END AS D, %2 AS NET FROM {BALANCEFILE1} b WHERE b.RUNNO = ?) y "
                       "GROUP BY y.PC, y.D) x JOIN {CUPARTYMST} m ON m.PAR_CODE = x.PC")
            .arg(dp, netOf(QStringLiteral("b"))),
        {run, from, from, run}, balanceOf(2, 3));
    return count;
}

} // namespace kovra::accounts
