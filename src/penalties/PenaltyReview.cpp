#include "penalties/PenaltyReview.h"

#include "charges/WorkingDays.h"
#include "common/DataLocks.h"
#include "core/Counted.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"

#include <QSet>

namespace kovra::penalties {

namespace {

// The scope's penalty lines in the ledger; a missing file type counts as 1.
const QString kScope = QStringLiteral("SCRIPCD = 'PEN' AND TRN_TYPE = 'P' AND VALUE_DATE = ? AND COALESCE(CBILLNO, '1') = ? "
                                      "AND EXCHANGE = ?");

QVariantList scopeBinds(const PenaltyScope &s) { return {s.tradeDate, QString::number(s.fileType), s.exchange}; }

} // namespace

int PenaltyDaysOf(db::Database &db, const QString &exchange)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT PENALITYDAYS FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    const qint64 days = v.isNull() ? 0 : db::Query::toInteger(v);
    return days > 0 ? int(days) : 1;
}

PenaltyDates PenaltyDatesOf(db::Database &db, const QString &exchange, const QDate &tradeDate, int penaltyDays)
{
    PenaltyDates d;
    d.posting = charges::NextWorkingDay(db, tradeDate, exchange, penaltyDays);
    QDate day = tradeDate;
    for (int i = 0; i < 6; ++i)
        day = charges::NextWorkingDay(db, day, exchange, 1);
    d.provisional = day;
    return d;
}

QList<ReviewLine> ShowPenaltyLines(db::Database &db, const PenaltyScope &scope, bool addExPrefix)
{
    QList<ReviewLine> out;
    db::Query q = db.query(QStringLiteral("SELECT PARTY_CD, NARR, BILLNO, DEBIT, CREDIT, CONTROLNO FROM {PARTYTRN} WHERE ") + kScope +
                               QStringLiteral(" AND COALESCE(GST_TAXABLE_AMT, 0) <> 0 ORDER BY CONTROLNO, PARTY_CD"),
                           scopeBinds(scope));
    while (q.next()) {
        ReviewLine l;
        l.storedCode = q.text(0);
        l.code = addExPrefix ? QStringLiteral("EX") + l.storedCode : l.storedCode;
        l.narr = q.text(1);
        l.billNo = q.text(2);
        l.debit = q.decimal(3);
        l.credit = q.decimal(4);
        l.controlNo = q.integer(5);
        out.append(l);
    }
    return out;
}

ReviewOutcome SavePenaltyCodes(db::Database &db, const PenaltyScope &scope, const QList<ReviewLine> &lines, const QString &user)
{
    if (!scope.tradeDate.isValid())
        throw Refusal(QStringLiteral("Enter the Margin Date"), QStringLiteral("Text1"));
    QList<ReviewLine> moves;
    QStringList unknown;
    QSet<QString> seen;
    for (const ReviewLine &l : lines) {
        const QString code = l.code.trimmed().toUpper();
        if (code.isEmpty() || l.controlNo == 0 || code == l.storedCode)
            continue;
        if (!seen.contains(code)) {
            seen.insert(code);
            if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} P JOIN {CUPARTYMST_FIXES} F ON F.PARTY_CD = P.PAR_CODE "
                                          "AND F.EXCHANGE = ? WHERE P.PAR_CODE = ?"),
                           {scope.exchange, code}))
                unknown << code;
        }
        ReviewLine m = l;
        m.code = code;
        moves.append(m);
    }
    if (!unknown.isEmpty())
        throw Refusal(QStringLiteral("These codes are no client of %1; nothing was moved: %2")
                          .arg(scope.exchange, unknown.join(QStringLiteral(", "))),
                      QStringLiteral("Grid1"));
    ReviewOutcome out;
    if (moves.isEmpty()) {
        out.message = QStringLiteral("No client code was changed: nothing to update.");
        return out;
    }
    // The lock applies to the date the bills were posted on.
    QSet<QDate> postedOn;
    for (const ReviewLine &m : moves) {
        db::Query q = db.query(QStringLiteral("SELECT DISTINCT WDATE FROM {PARTYTRN} WHERE CONTROLNO = ? AND ") + kScope,
                               QVariantList{m.controlNo} + scopeBinds(scope));
        while (q.next())
            postedOn.insert(q.date(0));
    }
    for (const QDate &d : postedOn)
        if (d.isValid() && IsTradeLocked(db, d, user.toUpper(), scope.exchange))
            throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);

    const QDateTime now = db::Clock::now(db);
    db::Transaction tx(db);
    for (const ReviewLine &m : moves) {
        const QVariantList bill = QVariantList{m.controlNo} + scopeBinds(scope);
        qint64 changed = db.exec(QStringLiteral("UPDATE {PARTYTRN} SET PARTY_CD = ? WHERE PARTY_CD = ? AND CONTROLNO = ? AND ") + kScope,
                                 QVariantList{m.code, m.storedCode} + bill);
        changed += db.exec(QStringLiteral("UPDATE {PARTYTRN} SET ETAX_CLIENT = ? WHERE ETAX_CLIENT = ? AND CONTROLNO = ? AND ") + kScope,
                           QVariantList{m.code, m.storedCode} + bill);
        db.exec(QStringLiteral("UPDATE {PENALTY_TB} SET CODE = ? WHERE CODE = ? AND TR_DATE = ? AND FILETYPE = ? AND EXCHANGE = ?"),
                {m.code, m.storedCode, scope.tradeDate, scope.fileType, scope.exchange});
        db.exec(QStringLiteral("INSERT INTO {PENALTY_CODE_LOG} (EXCHANGE, TR_DATE, FILETYPE, CONTROLNO, OLD_CODE, NEW_CODE, LINES, "
                               "USERID, CHANGED_AT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {scope.exchange, scope.tradeDate, scope.fileType, m.controlNo, m.storedCode, m.code, changed, user.toUpper(), now});
        out.lines += changed;
        ++out.bills;
    }
    tx.commit();
    out.message = QStringLiteral("Updated Successfully\n%1 moved: %2 changed.")
                      .arg(counted(out.bills, QStringLiteral("bill")), counted(out.lines, QStringLiteral("ledger line")));
    return out;
}

} // namespace kovra::penalties
