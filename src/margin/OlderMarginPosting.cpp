#include "margin/OlderMarginPosting.h"

#include "margin/Serials.h"

#include "common/DayLock.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"

namespace kovra::margin {

// A named namespace: the folder is built as one unity source.
namespace oldermargin {

bool isMg13(const OlderPostingRequest &r) { return r.kind == OlderMarginKind::Mg13; }

QString kindText(const OlderPostingRequest &r) { return isMg13(r) ? QStringLiteral("MG13 margin") : QStringLiteral("additional margin"); }

// The margin of a row `m`, every part that is empty counting as 0.
QString amountOf(const OlderPostingRequest &r)
{
    if (!isMg13(r))
        return QStringLiteral("COALESCE(m.MARGIN, 0)");
    if (r.exchange == QLatin1String("MCX"))
        return QStringLiteral("COALESCE(m.MARGIN, 0) + COALESCE(m.MTMVALUE, 0) + COALESCE(m.SPLMGN, 0) + COALESCE(m.TENDERMGN, 0) "
                              "+ COALESCE(m.DELVMGN, 0) - COALESCE(m.SPREADBEN, 0)");
    return QStringLiteral("COALESCE(m.INITMARGIN, 0) + COALESCE(m.MTMVALUE, 0)");
}

// The margin rows of the posting date: ADDMARGIN's, or CUMARGIN's MG13 rows.
QString marginTable(const OlderPostingRequest &r) { return isMg13(r) ? QStringLiteral("{CUMARGIN} m") : QStringLiteral("{ADDMARGIN} m"); }
QString marginDay(const OlderPostingRequest &r)
{
    return isMg13(r) ? QStringLiteral("m.WDATE = ? AND m.EXCHANGE = ? AND (m.FILETYPE = 'MG13' OR m.FILETYPE IS NULL)")
                     : QStringLiteral("m.WDATE = ? AND m.EXCHANGE = ?");
}
QString marginRows(const OlderPostingRequest &r) { return marginTable(r) + QStringLiteral(" WHERE ") + marginDay(r); }

// Narrations a run writes on its reversal rows (and older runs' reversal
// and copy rows): never turned back again.
QStringList notReversed(const OlderPostingRequest &r)
{
    if (isMg13(r))
        return {QStringLiteral("%Rev Margin%"), QStringLiteral("CLNT:DM%"), QStringLiteral("%RevDlyMarg%")};
    return {QStringLiteral("%Rev ADD.Margin%"), QStringLiteral("%RevAdln_%")};
}

void refuseUnlessMarginRowsHaveClients(db::Database &db, const OlderPostingRequest &r)
{
    const QVariantList day{r.postingDate, r.exchange};
    if (db.exists(QStringLiteral("SELECT 1 FROM ") + marginRows(r) + QStringLiteral(" AND m.CLIENTCD IS NULL"), day))
        throw Refusal(QStringLiteral("Blank Client Codes Exists!"), QStringLiteral("Text1"));
    QStringList unknown;
    auto q = db.query(QStringLiteral("SELECT DISTINCT m.CLIENTCD FROM ") + marginRows(r)
                          + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM {CUPARTYMST} p WHERE p.PAR_CODE = m.CLIENTCD) "
                                           "ORDER BY m.CLIENTCD"),
                      day);
    while (q.next())
        unknown << q.text(0);
    if (!unknown.isEmpty())
        throw Refusal(QStringLiteral("The client master does not know %1 of the %2 of %3: nothing was posted.")
                          .arg(unknown.join(QStringLiteral(", ")), kindText(r), DateText::format(r.postingDate)),
                      QStringLiteral("Text1"));
}

// One client row and one control row per margin row, in the order of the
// clients (and of the rows as they were stored).
QList<LedgerRow> marginLedgerRows(db::Database &db, const OlderPostingRequest &r, Decimal &amount)
{
    const QString key = isMg13(r) ? QStringLiteral("m.MARGIN_ID") : QStringLiteral("m.ADDMARGIN_ID");
    auto q = db.query(QStringLiteral("SELECT m.CLIENTCD, p.PAR_NAME, f.DAILYMARGINACCOUNTCODE, %1 FROM %2 "
                                     "JOIN {CUPARTYMST} p ON p.PAR_CODE = m.CLIENTCD "
                                     "LEFT JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = m.CLIENTCD AND f.EXCHANGE = m.EXCHANGE "
                                     "WHERE %3 ORDER BY m.CLIENTCD, %4")
                          .arg(amountOf(r), marginTable(r), marginDay(r), key),
                      {r.postingDate, r.exchange});
    QList<LedgerRow> rows;
    const QDate onDate = isMg13(r) ? r.postingDate : r.reverseDate;
    while (q.next()) {
        const QString client = q.text(0);
        const Decimal net = q.decimal(3);
        amount += net;
        LedgerRow debit;
        debit.party = q.text(2).trimmed().isEmpty() ? client : q.text(2).trimmed();
        debit.wdate = r.postingDate;
        debit.trDate = onDate;
        debit.valueDate = onDate;
        debit.narr = isMg13(r) ? r.exchange + QStringLiteral(" Daily Margin(MG13)") : QStringLiteral("Daily Additional Margin-") + r.exchange;
        debit.debit = net;
        debit.exchange = r.exchange;
        LedgerRow credit = debit;
        credit.party = r.controlAccount;
        credit.narr = isMg13(r) ? QStringLiteral("Margin For:") + q.text(1) : QStringLiteral("CLNT:") + client;
        credit.debit = Decimal();
        credit.credit = net;
        credit.etaxClient = client;
        rows << debit << credit;
    }
    return rows;
}

// The reverse date's rows of the run's bill number turned back: the
// clients' rows first, then the control account's.
QList<LedgerRow> reversalRows(db::Database &db, const OlderPostingRequest &r)
{
    QString skip;
    QVariantList binds{r.reverseDate, r.exchange, olderBillNo(r.kind)};
    for (const QString &pattern : notReversed(r)) {
        skip += QStringLiteral(" AND COALESCE(NARR, ' ') NOT LIKE ?");
        binds << pattern;
    }
    binds << r.controlAccount;
    auto q = db.query(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT FROM {PARTYTRN} WHERE WDATE = ? AND EXCHANGE = ? AND BILLNO = ?%1 "
                                     "ORDER BY CASE WHEN PARTY_CD = ? THEN 1 ELSE 0 END, PARTY_CD, CONTROLNO")
                          .arg(skip),
                      binds);
    QList<LedgerRow> rows;
    const QString narr = r.exchange + (isMg13(r) ? QStringLiteral(" Rev Margin For:") : QStringLiteral(" Rev ADD.Margin For:"))
                         + DateText::format(r.reverseDate);
    while (q.next()) {
        LedgerRow row;
        row.party = q.text(0);
        row.wdate = r.postingDate;
        row.valueDate = r.reverseDate;
        row.narr = narr;
        row.debit = q.decimal(2);
        row.credit = q.decimal(1);
        row.exchange = r.exchange;
        rows << row;
    }
    return rows;
}

qint64 postedRows(db::Database &db, const OlderPostingRequest &r)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE WDATE = ? AND BILLNO = ? AND EXCHANGE = ?"),
                     {r.postingDate, olderBillNo(r.kind), r.exchange})
        .toLongLong();
}

// What the plan reads of the day: the same inside the run's transaction.
void readDay(db::Database &db, OlderPostingPlan &p)
{
    const OlderPostingRequest &r = p.request;
    p.rows.clear();
    p.amount = Decimal();
    p.deleting = int(postedRows(db, r));
    if (r.deleteOnly)
        return;
    if (r.includeMtm)
        p.rows = marginLedgerRows(db, r, p.amount);
    p.clients = int(p.rows.size() / 2);
    const QList<LedgerRow> back = reversalRows(db, r);
    p.reversed = int(back.size());
    p.rows += back;
}

void refuseUnlessPostable(db::Database &db, const OlderPostingPlan &p)
{
    const OlderPostingRequest &r = p.request;
    const QString day = DateText::format(r.postingDate);
    if (r.deleteOnly) {
        if (p.deleting == 0)
            throw Refusal(QStringLiteral("No %1 of %2 is posted for %3: nothing to delete.").arg(kindText(r), r.exchange, day),
                          QStringLiteral("Text1"));
        return;
    }
    if (p.deleting > 0) {
        // the posting's rows carry no stamp: the day's hold names its last posting
        const DayTaken last = DaySoFar(db, DayRun::Margin, r.exchange, r.postingDate);
        throw Refusal(QStringLiteral("Margin Already Posted for this Date!")
                          + (last.lastWas(DayRun::Margin) ? QStringLiteral(" (%1)").arg(LastTakenText(DayRun::Margin, r.exchange, r.postingDate, last))
                                                          : QString()),
                      QStringLiteral("Text1"));
    }
    if (!r.includeMtm)
        throw Refusal(QStringLiteral("\"Include MTM Value\" is not ticked: no margin of %1 would be posted. Nothing was posted.").arg(day),
                      QStringLiteral("Check2"));
    if (p.clients == 0)
        throw Refusal(QStringLiteral("No %1 of %2 of %3 to post: nothing was posted.").arg(kindText(r), r.exchange, day),
                      QStringLiteral("Text1"));
}

void setMarginPosted(db::Database &db, const OlderPostingRequest &r)
{
    if (r.deleteOnly) {
        db.exec(QStringLiteral("UPDATE {DAYTASK} SET MARGPOST = NULL WHERE EXCHANGE = ? AND DDATE = ?"), {r.exchange, r.postingDate});
        return;
    }
    if (db.exec(QStringLiteral("UPDATE {DAYTASK} SET MARGPOST = 'OK' WHERE EXCHANGE = ? AND DDATE = ?"), {r.exchange, r.postingDate}) == 0)
        db.exec(QStringLiteral("INSERT INTO {DAYTASK} (EXCHANGE, DDATE, MARGPOST) VALUES (?, ?, 'OK')"), {r.exchange, r.postingDate});
}

bool sameRows(const QList<LedgerRow> &a, const QList<LedgerRow> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].party != b[i].party || a[i].debit != b[i].debit || a[i].credit != b[i].credit || a[i].narr != b[i].narr)
            return false;
    return true;
}

} // namespace oldermargin

QString olderBillNo(OlderMarginKind kind)
{
    return kind == OlderMarginKind::Mg13 ? QStringLiteral("F&OMarg") : QStringLiteral("F&OADMG");
}

QDate olderReverseDate(db::Database &db, const QDate &postingDate, const QString &exchange, const QString &company)
{
    if (!postingDate.isValid())
        return {};
    return previousWorkingDay(db, postingDate, exchange, company);
}

OlderPostingPlan planOlderPosting(db::Database &db, const OlderPostingRequest &request)
{
    using namespace oldermargin;
    OlderPostingRequest r = request;
    r.controlAccount = r.controlAccount.trimmed().toUpper();
    if (r.exchange != QLatin1String("MCX") && r.exchange != QLatin1String("NCDEX"))
        throw Refusal(QStringLiteral("This margin posting is for MCX and NCDEX, not for \"%1\".").arg(r.exchange), QStringLiteral("Combo2"));
    if (!r.postingDate.isValid())
        throw Refusal(QStringLiteral("Enter the posting date."), QStringLiteral("Text1"), QStringLiteral("Message"));
    if (!r.deleteOnly && !r.reverseDate.isValid())
        throw Refusal(QStringLiteral("Enter the date whose margin is reversed."), QStringLiteral("Text2"), QStringLiteral("Message"));
    if (!r.deleteOnly && r.reverseDate >= r.postingDate)
        throw Refusal(QStringLiteral("The reverse date must be before the posting date."), QStringLiteral("Text2"));
    if (!r.deleteOnly && r.controlAccount.isEmpty())
        throw Refusal(QStringLiteral("Control A/c is Missing!"), QStringLiteral("Text3"), QStringLiteral("Message"));
    // The lock, the financial year and the control account, as every margin
    // posting checks them; this window's boxes are named otherwise.
    try {
        const QString control = r.deleteOnly && r.controlAccount.isEmpty() ? DefaultControlAccount : r.controlAccount;
        const QDate reverse = r.reverseDate.isValid() ? r.reverseDate : r.postingDate;
        checkPostingBasics(db, {r.exchange, r.postingDate, reverse, r.postingDate, control, r.user});
    } catch (const Refusal &e) {
        const QString box = e.field() == QLatin1String("Text4") ? QStringLiteral("Text3") : QStringLiteral("Text1");
        if (!r.deleteOnly || e.field() != QLatin1String("Text4"))
            throw Refusal(e.text(), box, e.title(), e.icon());
    }
    OlderPostingPlan p;
    p.request = r;
    p.dayRuns = DayRunsSoFar(db, DayRun::Margin, r.exchange, r.postingDate);
    if (!r.deleteOnly && r.includeMtm)
        refuseUnlessMarginRowsHaveClients(db, r);
    readDay(db, p);
    refuseUnlessPostable(db, p);
    return p;
}

QString olderPostingQuestion(const OlderPostingPlan &p)
{
    const OlderPostingRequest &r = p.request;
    const QString day = DateText::format(r.postingDate);
    if (r.deleteOnly)
        return QStringLiteral("Delete the %1 posting of %2 of %3?\n%4 removed").arg(oldermargin::kindText(r), r.exchange, day,
                                                                                counted(p.deleting, QStringLiteral("ledger row")));
    QString text = QStringLiteral("Commit the %1 posting of %2 of %3?\n%4 of %5 posted").arg(oldermargin::kindText(r), r.exchange, day,
                                                                                        counted(p.clients, QStringLiteral("margin row")),
                                                                                        p.amount.toFixed(2));
    if (p.reversed == 0)
        text += QStringLiteral("; nothing of %1 is posted, so nothing is reversed").arg(DateText::format(r.reverseDate));
    else
        text += QStringLiteral(", %1 of %2 reversed").arg(counted(p.reversed, QStringLiteral("ledger row")), DateText::format(r.reverseDate));
    return text;
}

QString olderPostingDone(const OlderPostingPlan &p)
{
    const OlderPostingRequest &r = p.request;
    if (r.deleteOnly)
        return QStringLiteral("Margin Posting Cancelled!\n%1 of %2 removed").arg(counted(p.deleting, QStringLiteral("ledger row")),
                                                                             DateText::format(r.postingDate));
    return QStringLiteral("Posting successfully completed\n%1 of %2 posted (%3 ledger rows), %4 of %5 reversed")
        .arg(counted(p.clients, QStringLiteral("margin row")), p.amount.toFixed(2))
        .arg(p.clients * 2)
        .arg(counted(p.reversed, QStringLiteral("ledger row")), DateText::format(r.reverseDate));
}

void applyOlderPosting(db::Database &db, const OlderPostingPlan &plan)
{
    using namespace oldermargin;
    const OlderPostingRequest &r = plan.request;
    db::Transaction tx(db);
    // A run of the day's margins since the question is named: its posting stands.
    RefuseIfTakenSince(TakeDay(db, DayRun::Margin, r.exchange, r.postingDate, r.user), plan.dayRuns, DayRun::Margin, r.exchange,
                       r.postingDate, QStringLiteral("Look at the day's margin posting first; start the posting again only to replace it."));
    OlderPostingPlan now;
    now.request = r;
    readDay(db, now);
    refuseUnlessPostable(db, now);
    if (now.deleting != plan.deleting || !sameRows(now.rows, plan.rows))
        throw Refusal(QStringLiteral("The margins of %1 changed meanwhile: start the posting again. Nothing was posted.")
                          .arg(DateText::format(r.postingDate)),
                      QStringLiteral("Text1"));
    if (r.deleteOnly) {
        db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE WDATE = ? AND BILLNO = ? AND EXCHANGE = ?"),
                {r.postingDate, olderBillNo(r.kind), r.exchange});
    } else {
        QList<LedgerRow> rows = plan.rows;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            rows[i].controlNo = i;
            rows[i].billNo = olderBillNo(r.kind);
            rows[i].scrip = QStringLiteral("F&OMAR");
        }
        writeLedgerRows(db, rows, std::nullopt, drawSerials(db, rows.size()));
    }
    if (isMg13(r))
        setMarginPosted(db, r);
    tx.commit();
}

} // namespace kovra::margin
