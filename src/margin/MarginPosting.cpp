#include "margin/MarginPosting.h"
#include "common/Lookups.h"

#include "margin/Serials.h"

#include "common/DayLock.h"
#include "core/DateText.h"
#include "db/Database.h"

#include <QSet>

namespace kovra::margin {

using db::Database;

namespace {

// The run's flag in SQL: "I" for interest futures, otherwise none.
QString flagCondition(const QString &flag, QVariantList &binds, const QString &column = QStringLiteral("TRN_FLAG"))
{
    if (flag.isEmpty())
        return column + QStringLiteral(" IS NULL");
    binds << flag;
    return column + QStringLiteral(" = ?");
}

// The margin rows of a file type, a row without one counting as MG13,
// written so that the planner can weigh it as a plain comparison.
QString fileTypeCondition(const QString &fileType, QVariantList &binds, const QString &column = QStringLiteral("m.FILETYPE"))
{
    binds << fileType;
    if (fileType == QLatin1String("MG13"))
        return QStringLiteral("(%1 = ? OR %1 IS NULL)").arg(column);
    return column + QStringLiteral(" = ?");
}

// The rows an earlier run of the same margin date, file type and flag wrote.
// They are found through the value date: the bill number mark is compared as
// text so that no planner walks every margin row of every day by its index.
QString earlierRunCondition(const MarginPostingRequest &r, const QString &flag, QVariantList &binds)
{
    binds << r.basics.marginDate << r.basics.exchange << r.fileType;
    QString where = QStringLiteral("VALUE_DATE = ? AND BILLNO || '' = 'CDSMarg' AND TRN_TYPE = 'M' AND EXCHANGE = ? "
                                   "AND COALESCE(MARGINFLAG, 'MG13') = ? AND ");
    return where + flagCondition(flag, binds);
}

struct Client {
    QString code;
    QString account;
    QString name;
    Decimal amount;
};

} // namespace

QString marginAmountExpression(const MarginPostingRequest &r)
{
    if (!r.excludeSpecialMargin && !r.excludeNetBuyPremium && !r.includeMtmLoss && r.totalMarginPosting)
        return QStringLiteral("COALESCE(m.TOTALMGN, 0)");
    // Each option applies alone: what it takes out, and only that.
    QString e = QStringLiteral("COALESCE(m.MARGIN, 0)");
    if (r.excludeSpecialMargin)
        e += QStringLiteral(" - COALESCE(m.SPLMGN1, 0)");
    if (r.excludeNetBuyPremium)
        e += QStringLiteral(" - COALESCE(m.NET_BUY_PREMIUM, 0)");
    if (!r.includeMtmLoss)
        e += QStringLiteral(" - COALESCE(m.MTMLOSS, 0)");
    return e;
}

namespace {

// What the stages of the plan share: the margin table, the interest
// futures' flag and whether the control account takes one total.
struct PlanTerms {
    const MarginPostingRequest &request;
    QString table, F;
    bool single = false;
};

// The form's question: was the reverse margin date posted? Asked only when
// it has margin rows and the exchange has been posted before.
bool asksPreviousMarginDate(Database &db, const PlanTerms &t)
{
    const PostingBasics &b = t.request.basics;
    const QString &X = b.exchange, &T = t.request.fileType;
    const QVariantList survivorBinds{b.marginDate};
    QVariantList binds{b.reverseDate, X, T};
    const QString flag = flagCondition(t.F, binds);
    binds += survivorBinds;
    const bool postedOnR = db.exists(QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE WDATE = ? AND EXCHANGE = ? AND BILLNO = 'CDSMarg' "
                                                    "AND TRN_TYPE = 'M' AND COALESCE(MARGINFLAG, 'MG13') = ? AND %1 AND %2")
                                         .arg(flag, kNotRemovedByRun),
                                     binds);
    if (postedOnR || !db.exists(QStringLiteral("SELECT 1 FROM {%1} WHERE WDATE = ? AND EXCHANGE = ?").arg(t.table), {b.reverseDate, X}))
        return false;
    QVariantList any{X, T};
    const QString flag2 = flagCondition(t.F, any);
    any += survivorBinds;
    return db.exists(QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE EXCHANGE = ? AND BILLNO = 'CDSMarg' "
                                    "AND TRN_TYPE = 'M' AND COALESCE(MARGINFLAG, 'MG13') = ? AND %1 AND %2")
                         .arg(flag2, kNotRemovedByRun),
                     any);
}

// The client pass: each client with a margin on the date and posting
// switched on, summed per client first; the settings and name join the sums.
QList<Client> readMarginClients(Database &db, const PlanTerms &t)
{
    const PostingBasics &b = t.request.basics;
    QVariantList binds{b.marginDate, b.exchange};
    const QString type = fileTypeCondition(t.request.fileType, binds);
    binds << b.exchange;
    auto q = db.query(
        QStringLiteral("SELECT s.CLIENTCD, COALESCE(f.DAILYMARGINACCOUNTCODE, s.CLIENTCD), p.PAR_NAME, s.AMOUNT "
                       "FROM (SELECT m.CLIENTCD, SUM(%1) AS AMOUNT FROM {%2} m "
                       "WHERE m.WDATE = ? AND m.EXCHANGE = ? AND %3 AND m.CLIENTCD IS NOT NULL "
                       "GROUP BY m.CLIENTCD "
                       "HAVING MAX(CASE WHEN m.MARGIN IS NOT NULL AND m.MARGIN <> 0 THEN 1 ELSE 0 END) = 1) s "
                       "JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = s.CLIENTCD AND f.EXCHANGE = ? "
                       "LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = s.CLIENTCD "
                       "WHERE f.MTMPOSTINGAPPLIED_MG13 IS NULL OR f.MTMPOSTINGAPPLIED_MG13 = 'Y' "
                       "ORDER BY s.CLIENTCD")
            .arg(marginAmountExpression(t.request), t.table, type),
        binds);
    QList<Client> clients;
    while (q.next())
        clients << Client{q.text(0), q.text(1), q.text(2), q.decimal(3)};
    return clients;
}

// A client margin row of the reverse margin date, to be taken back.
struct Reversed {
    QString party;
    QString name;
    Decimal debit;
    QString flag;
};

// The reversal pass: the client margin rows of the reverse margin date,
// never a control account's contras (whatever the control account was).
// With the reverse margin date equal to the margin date, the rows this run
// writes are the ones reversed. Each with its account's name.
QList<Reversed> readReversed(Database &db, const PlanTerms &t, const QList<Client> &clients)
{
    const PostingBasics &b = t.request.basics;
    QList<Reversed> reversed;
    QVariantList binds{b.reverseDate, b.controlAccount, b.exchange, t.request.fileType};
    const QString flag = flagCondition(t.F, binds, QStringLiteral("t.TRN_FLAG"));
    binds << b.marginDate;
    auto q = db.query(QStringLiteral("SELECT t.PARTY_CD, p.PAR_NAME, t.DEBIT, t.TRN_FLAG FROM {PARTYTRN} t "
                                     "LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = t.PARTY_CD "
                                     "WHERE t.VALUE_DATE = ? AND t.PARTY_CD <> ? AND t.NARR LIKE 'CDS Daily Margin(%' "
                                     "AND t.CHQNO IS NULL AND t.SCRIPCD = 'CDSMAR' AND t.EXCHANGE = ? AND t.TRN_TYPE = 'M' "
                                     "AND COALESCE(t.MARGINFLAG, 'MG13') = ? AND %1 AND NOT (t.VALUE_DATE = ? AND t.BILLNO = 'CDSMarg') "
                                     "ORDER BY t.CONTROLNO, t.PARTY_CD")
                          .arg(flag),
                      binds);
    while (q.next())
        reversed << Reversed{q.text(0), q.text(1), q.decimal(2), q.text(3)};
    if (b.reverseDate == b.marginDate)
        for (const Client &c : clients)
            if (c.account != b.controlAccount)
                reversed << Reversed{c.account, QString(), c.amount, t.F};
    for (Reversed &rv : reversed)
        if (rv.name.isEmpty())
            rv.name = GetPartyName(db, rv.party);
    return reversed;
}

// One debit per posted client with its contra (or, with one total, the
// control account's total after them), each client its own group.
void addClientRows(MarginPostingPlan &p, const PlanTerms &t, const QList<Client> &clients, qint64 &group)
{
    const PostingBasics &b = t.request.basics;
    const QString &X = b.exchange, &T = t.request.fileType, &C = b.controlAccount;
    const QDate &M = b.marginDate, &P = b.postingDate;
    Decimal postedTotal;
    const QString dailyNarr = QStringLiteral("CDS Daily Margin(%1) (%2)-%3").arg(dmy(M), X, T);
    for (const Client &c : clients) {
        const qint64 g = group++;
        p.rows << LedgerRow{c.account, P, dailyNarr, c.amount, Decimal(), M, g, M, t.F, QString(), QString(), X, T, QString()};
        if (!t.single)
            p.rows << LedgerRow{C, P, QStringLiteral("CLNT:%1-%2").arg(c.name, T), Decimal(), c.amount, M, g, M, t.F, QString(),
                                c.account, X, T, QString()};
        postedTotal += c.amount;
    }
    p.posted = int(clients.size());
    if (!clients.isEmpty())
        p.lastClient = clients.last().code;
    if (t.single && !clients.isEmpty())
        p.rows << LedgerRow{C, P, QStringLiteral("CDS Exposure Margin-(%1)-%2").arg(dmy(M), T), Decimal(), postedTotal, M, group++,
                            M, t.F, QString(), QString(), X, T, QString()};
}

// Each reversed row credited back with its contra (or the control
// account's total after them), each its own group.
void addReversalRows(MarginPostingPlan &p, const PlanTerms &t, const QList<Reversed> &reversed, qint64 &group)
{
    const PostingBasics &b = t.request.basics;
    const QString &X = b.exchange, &T = t.request.fileType, &C = b.controlAccount;
    const QDate &M = b.marginDate, &R = b.reverseDate, &P = b.postingDate;
    Decimal reversedTotal;
    const QString revNarr = QStringLiteral("CDS RevDlyMarg of %1 (%2)-%3").arg(dmy(R), X, T);
    for (const Reversed &rv : reversed) {
        const qint64 g = group++;
        p.rows << LedgerRow{rv.party, P, revNarr, Decimal(), rv.debit, M, g, R, rv.flag, QString(), QString(), X, T, QString()};
        if (!t.single)
            p.rows << LedgerRow{C, P, QStringLiteral("CLNT:%1 (%2)").arg(rv.name, X), rv.debit, Decimal(), M, g, R, rv.flag,
                                QString(), QString(), X, T, QString()};
        reversedTotal += rv.debit;
    }
    p.reversed = int(reversed.size());
    if (t.single && !reversed.isEmpty())
        p.rows << LedgerRow{C, P, QStringLiteral("CDS Reverse Expo. Margin -(%1)").arg(dmy(R)), reversedTotal, Decimal(), M, group++,
                            R, t.F, QString(), QString(), X, T, QString()};
}

// The peak pass: each client's peak margin posted and taken back on the
// margin date (a peak posted to the control account itself stays).
void addPeakRows(Database &db, MarginPostingPlan &p, const PlanTerms &t, qint64 &group)
{
    const PostingBasics &b = t.request.basics;
    const QString &X = b.exchange, &T = t.request.fileType, &C = b.controlAccount;
    const QDate &M = b.marginDate;
    auto q = db.query(
        QStringLiteral("SELECT m.CLIENTCD, COALESCE(f.DAILYMARGINACCOUNTCODE, m.CLIENTCD), p.PAR_NAME, SUM(COALESCE(m.PEAKMGN, 0)), "
                       "a.PAR_NAME FROM {CUMARGIN} m JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = m.CLIENTCD AND f.EXCHANGE = m.EXCHANGE "
                       "LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = m.CLIENTCD "
                       "LEFT JOIN {CUPARTYMST} a ON a.PAR_CODE = COALESCE(f.DAILYMARGINACCOUNTCODE, m.CLIENTCD) "
                       "WHERE m.WDATE = ? AND m.EXCHANGE = ? AND COALESCE(m.FILETYPE, 'MG13') = ? AND m.CLIENTCD IS NOT NULL "
                       "AND (f.MTMPOSTINGAPPLIED_MG13 IS NULL OR f.MTMPOSTINGAPPLIED_MG13 = 'Y') "
                       "GROUP BY m.CLIENTCD, f.DAILYMARGINACCOUNTCODE, p.PAR_NAME, a.PAR_NAME "
                       "HAVING MAX(CASE WHEN m.PEAKMGN IS NOT NULL AND m.PEAKMGN <> 0 THEN 1 ELSE 0 END) = 1 "
                       "ORDER BY m.CLIENTCD"),
        {M, X, T});
    QList<Client> peaks;
    QHash<QString, QString> accountNames;
    while (q.next())
        if (const Decimal amount = q.decimal(3); !amount.isZero()) {
            peaks << Client{q.text(0), q.text(1), q.text(2), amount};
            accountNames.insert(q.text(1), q.text(4));
        }
    const QString dailyNarr = QStringLiteral("CDS Daily Margin(%1) (%2)-%3").arg(dmy(M), X, T);
    const QString peakRevNarr = QStringLiteral("CDS RevDlyMarg of %1 (%2)-%3").arg(dmy(M), X, T);
    for (const Client &c : peaks) {
        const qint64 g = group++;
        p.rows << LedgerRow{c.account, M, dailyNarr, c.amount, Decimal(), M, g, M, t.F, QStringLiteral("PEAKN"), QString(), X, T,
                            QString()};
        p.rows << LedgerRow{C, M, QStringLiteral("CLNT:%1-%2").arg(c.name, T), Decimal(), c.amount, M, g, M, t.F,
                            QStringLiteral("PEAKN"), c.account, X, T, QString()};
    }
    for (const Client &c : peaks) {
        if (c.account == C)
            continue;
        const qint64 g = group++;
        const QString name = accountNames.value(c.account);
        p.rows << LedgerRow{c.account, M, peakRevNarr, Decimal(), c.amount, M, g, M, t.F, QStringLiteral("PEAKO"), QString(), X, T,
                            QString()};
        p.rows << LedgerRow{C, M, QStringLiteral("CLNT:%1 (%2)").arg(name, X), c.amount, Decimal(), M, g, M, t.F,
                            QStringLiteral("PEAKO"), QString(), X, T, QString()};
    }
}

} // namespace

MarginPostingPlan planMarginPosting(Database &db, const MarginPostingRequest &request)
{
    const PostingBasics &b = request.basics;
    checkPostingBasics(db, b);
    PlanTerms t{request, request.interestFutures ? QStringLiteral("CUMARGIN_INTFUT") : QStringLiteral("CUMARGIN"),
                request.interestFutures ? QStringLiteral("I") : QString()};
    if (!request.onlyReverse)
        checkWorkingDay(db, b.exchange, b.marginDate, t.table);

    MarginPostingPlan p;
    p.request = request;
    // counted before the day is read: a run of its margins after this is one
    // the question never saw
    p.dayRuns = DayRunsSoFar(db, DayRun::Margin, b.exchange, b.marginDate);
    p.revMargSingle = db.scalar(QStringLiteral("SELECT COALESCE(REVMARGSINGLE, 'N') FROM {CUPARA} WHERE EXCHANGE = ?"), {b.exchange})
                          .toString();
    if (p.revMargSingle.isEmpty())
        p.revMargSingle = QStringLiteral("N");
    t.single = p.revMargSingle == QLatin1String("Y");
    if (request.deleteOnly)
        return p;

    p.askPreviousDate = asksPreviousMarginDate(db, t);
    const QList<Client> clients = readMarginClients(db, t);
    const QList<Reversed> reversed = readReversed(db, t, clients);
    // The client rows first, then the reversals, in one list of the right size.
    p.rows.reserve(2 * (clients.size() + reversed.size()) + 2);
    qint64 group = 0;
    addClientRows(p, t, clients, group);
    addReversalRows(p, t, reversed, group);
    if (request.peakMargin)
        addPeakRows(db, p, t, group);
    return p;
}

void applyMarginPosting(Database &db, const MarginPostingPlan &p)
{
    const MarginPostingRequest &r = p.request;
    const QString F = r.interestFutures ? QStringLiteral("I") : QString();
    // The control numbers, one per group of rows that share one.
    qint64 groups = 0;
    for (const LedgerRow &row : p.rows)
        groups = std::max(groups, row.controlNo + 1);
    db::Transaction tx(db);
    // Another operator's posting of the day ends first; one since the
    // question stands, and this one is refused.
    RefuseIfTakenSince(TakeDay(db, DayRun::Margin, r.basics.exchange, r.basics.marginDate, r.basics.user), p.dayRuns, DayRun::Margin,
                       r.basics.exchange, r.basics.marginDate, QStringLiteral("Look at the day's margin posting first; post again only to replace it."));
    QVariantList binds;
    const QString where = earlierRunCondition(r, F, binds);
    db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE ") + where, binds);
    if (!r.deleteOnly) {
        const QList<qint64> numbers = drawSerials(db, groups);
        writeLedgerRows(db, p.rows, std::nullopt, numbers);
    }
    tx.commit();
}

} // namespace kovra::margin
