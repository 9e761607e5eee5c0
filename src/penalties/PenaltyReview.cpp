#include "penalties/PenaltyReview.h"
#include "common/Lookups.h"

#include "charges/WorkingDays.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "penalties/PenaltyFile.h"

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

namespace {

// One ledger line of a penalty bill, as it is and as the move leaves it.
struct BillLine {
    qint64 id = 0;
    QString party, etax, narr, billNo;
    bool taxable = false; // the client line that carries the GST invoice
    Decimal debit, taxableAmount;
};

// A bill to move: its lines, the day it was posted, the states it was charged under.
struct BillMove {
    ReviewLine line;
    QList<BillLine> lines;
    QDate postedOn;
    QString clientState, dealingState;
    bool gst = false;
    Decimal penalty;
};

QVariant orNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// `text` with `from` at its start replaced by `to`; as it was otherwise.
QString withPrefix(const QString &text, const QString &from, const QString &to)
{
    return text.startsWith(from) ? to + text.mid(from.size()) : text;
}

// The bills whose code the operator changed, each once, to its new code
// (in capitals). Refuses a bill given two codes and codes that are no
// client of the exchange.
QList<BillMove> movesOf(db::Database &db, const PenaltyScope &scope, const QList<ReviewLine> &lines)
{
    QList<BillMove> moves;
    QStringList unknown;
    QSet<QString> seen;
    QHash<qint64, QString> codeOfBill;
    for (const ReviewLine &l : lines) {
        const QString code = l.code.trimmed().toUpper();
        if (code.isEmpty() || l.controlNo == 0 || code == l.storedCode)
            continue;
        if (codeOfBill.contains(l.controlNo)) {
            if (codeOfBill.value(l.controlNo) != code)
                throw Refusal(QStringLiteral("Bill %1 is given two codes, %2 and %3: give it one.")
                                  .arg(l.billNo, codeOfBill.value(l.controlNo), code),
                              QStringLiteral("Grid1"));
            continue;
        }
        codeOfBill.insert(l.controlNo, code);
        if (!seen.contains(code)) {
            seen.insert(code);
            if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} P JOIN {CUPARTYMST_FIXES} F ON F.PARTY_CD = P.PAR_CODE "
                                          "AND F.EXCHANGE = ? WHERE P.PAR_CODE = ?"),
                           {scope.exchange, code}))
                unknown << code;
        }
        BillMove m;
        m.line = l;
        m.line.code = code;
        moves.append(m);
    }
    if (!unknown.isEmpty())
        throw Refusal(QStringLiteral("These codes are no client of %1; nothing was moved: %2")
                          .arg(scope.exchange, unknown.join(QStringLiteral(", "))),
                      QStringLiteral("Grid1"));
    return moves;
}

// Who took the bill off the code it was shown with, and when, as the
// ledger tells it: another review that moved it (its audit row), the day's
// file posted again (the stamps of the bill's new lines), else the last run
// that took the day.
QString whoChangedBill(db::Database &db, const PenaltyScope &scope, const BillMove &m, const DayTaken &taken)
{
    db::Query log = db.query(QStringLiteral("SELECT NEW_CODE, USERID, CHANGED_AT FROM {PENALTY_CODE_LOG} WHERE EXCHANGE = ? AND TR_DATE = ? "
                                            "AND FILETYPE = ? AND CONTROLNO = ? AND OLD_CODE = ? "
                                            "ORDER BY CHANGED_AT DESC, PENALTY_CODE_LOG_ID DESC LIMIT 1"),
                             {scope.exchange, scope.tradeDate, scope.fileType, m.line.controlNo, m.line.storedCode});
    if (log.next())
        return QStringLiteral("moved to %1 by %2").arg(log.text(0), DateText::whoAndWhen(log.text(1), log.timestamp(2)));
    if (!m.line.billNo.isEmpty()) {
        db::Query again = db.query(QStringLiteral("SELECT USERID, CHNGDATE, CHNGTIME FROM {PARTYTRN} WHERE BILLNO = ? AND ") + kScope +
                                       QStringLiteral(" ORDER BY PARTYTRN_ID LIMIT 1"),
                                   QVariantList{m.line.billNo} + scopeBinds(scope));
        if (again.next()) {
            const QString poster = again.text(0);
            const QDate on = again.date(1);
            // a posting without GST stamps no time on its lines: the day's hold has it
            if (!on.isValid() && poster == taken.lastUser)
                return QStringLiteral("posted again by %1").arg(DateText::whoAndWhen(poster, taken.lastRun));
            return QStringLiteral("posted again by %1")
                .arg(DateText::whoAndWhen(poster, on, QTime::fromString(again.text(2), QStringLiteral("HH:mm:ss"))));
        }
    }
    return QStringLiteral("the day's penalty posting changed by %1").arg(DateText::whoAndWhen(taken.lastUser, taken.lastRun));
}

// Every bill as the ledger holds it, by the keys of its lines: the day it
// was posted, the states and penalty of its client line. Refuses a bill no
// longer on the code it was shown with, naming who changed it.
void readBillLines(db::Database &db, const PenaltyScope &scope, QList<BillMove> &moves, const DayTaken &taken)
{
    for (BillMove &m : moves) {
        db::Query q = db.query(QStringLiteral("SELECT PARTYTRN_ID, PARTY_CD, ETAX_CLIENT, NARR, BILLNO, WDATE, CLIENT_STATECD, "
                                              "DEALING_STATECD, GST_TAXABLE_AMT, DEBIT FROM {PARTYTRN} WHERE CONTROLNO = ? AND ") +
                                   kScope + QStringLiteral(" ORDER BY PARTYTRN_ID"),
                               QVariantList{m.line.controlNo} + scopeBinds(scope));
        bool onClient = false;
        while (q.next()) {
            BillLine b;
            b.id = q.integer(0);
            b.party = q.text(1);
            b.etax = q.text(2);
            b.narr = q.text(3);
            b.billNo = q.text(4);
            b.taxable = !q.isNull(8);
            b.taxableAmount = q.decimal(8);
            b.debit = q.decimal(9);
            if (q.date(5).isValid())
                m.postedOn = q.date(5);
            if (b.party == m.line.storedCode) {
                onClient = true;
                if (!q.isNull(6) || !q.isNull(7)) {
                    m.gst = true;
                    m.clientState = q.text(6).trimmed();
                    m.dealingState = q.text(7).trimmed();
                }
                if (b.taxable)
                    m.penalty = b.taxableAmount;
                else if (!m.gst && m.penalty.isZero())
                    m.penalty = b.debit;
            }
            m.lines.append(b);
        }
        if (!onClient)
            throw Refusal(QStringLiteral("Bill %1 is no longer on %2 (%3): show the lines again.")
                              .arg(m.line.billNo, m.line.storedCode, whoChangedBill(db, scope, m, taken)),
                          QStringLiteral("Grid1"));
    }
}

// The new clients of the bills. Refuses a bill posted on a locked day, and a
// bill charged with GST moving to a client of other states: it keeps its
// invoice and its split, so it moves only to a client of the same state,
// dealt from the same state.
QHash<QString, PenaltyClient> checkBillMoves(db::Database &db, const PenaltyScope &scope, const QList<BillMove> &moves,
                                             const QString &user)
{
    for (const BillMove &m : moves)
        if (m.postedOn.isValid() && IsTradeLocked(db, m.postedOn, user.toUpper(), scope.exchange))
            throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
    const QString defaultState = db.scalar(QStringLiteral("SELECT DEF_STCODE FROM {CUPARA} WHERE EXCHANGE = ?"), {scope.exchange})
                                     .toString()
                                     .trimmed();
    QHash<QString, PenaltyClient> clients;
    for (const BillMove &m : moves) {
        if (!clients.contains(m.line.code))
            clients.insert(m.line.code, PenaltyClientsOf(db, scope.exchange, defaultState, m.line.code).value(m.line.code));
        const PenaltyClient &c = clients[m.line.code];
        if (m.gst && (c.clientState != m.clientState || c.dealingState != m.dealingState))
            throw Refusal(QStringLiteral("Bill %1 of %2 carries GST of state %3 dealt from %4; %5 is of state %6 dealt from %7. "
                                         "A bill moves only to a client of the same states: nothing was moved.")
                              .arg(m.line.billNo, m.line.storedCode, m.clientState, m.dealingState, m.line.code, c.clientState,
                                   c.dealingState),
                          QStringLiteral("Grid1"));
    }
    return clients;
}

// The bill's lines moved to the new client: its code, narrations and bill
// number, and on the invoice line the client's GST registration; gives how
// many lines changed.
qint64 moveBillLines(db::Database &db, const BillMove &m, const PenaltyClient &c, const QString &fromClientName)
{
    const QString &from = m.line.storedCode, &to = m.line.code;
    const QString fromClnt = QStringLiteral("CLNT: ") + from, toClnt = QStringLiteral("CLNT: ") + to;
    const QString fromName = QLatin1Char('-') + fromClientName + QLatin1Char('-');
    const QString toName = QLatin1Char('-') + c.name + QLatin1Char('-');
    qint64 changed = 0;
    for (const BillLine &b : m.lines) {
        QString narr = b.narr;
        if (narr.startsWith(fromClnt)) {
            const QString rest = withPrefix(narr.mid(fromClnt.size()), fromName, toName);
            narr = toClnt + rest;
        }
        const QString party = b.party == from ? to : b.party;
        const QString etax = b.etax == from ? to : b.etax;
        const QString billNo = withPrefix(b.billNo, QStringLiteral("PEN/") + from + QLatin1Char('-'),
                                          QStringLiteral("PEN/") + to + QLatin1Char('-'));
        const bool invoiceLine = b.taxable && b.party == from;
        if (party == b.party && etax == b.etax && narr == b.narr && billNo == b.billNo && !invoiceLine)
            continue;
        changed += db.exec(QStringLiteral("UPDATE {PARTYTRN} SET PARTY_CD = ?, ETAX_CLIENT = ?, NARR = ?, BILLNO = ?, "
                                          "GSTREG_NO = CASE WHEN ? = 1 THEN ? ELSE GSTREG_NO END WHERE PARTYTRN_ID = ?"),
                           {party, orNull(etax), orNull(narr), orNull(billNo),
                            invoiceLine ? 1 : 0, c.gstReg.isEmpty() ? QVariant() : QVariant(c.gstReg), b.id});
    }
    return changed;
}

// The bill's own penalty row moved: the client's row of the scope posted the
// same day with the bill's penalty. Rows that alike cannot be told apart, so
// one of them is moved and the others stay.
void movePenaltyRow(db::Database &db, const PenaltyScope &scope, const BillMove &m)
{
    const QString &from = m.line.storedCode, &to = m.line.code;
    const QVariantList rowOf{from, scope.tradeDate, scope.fileType, scope.exchange, m.postedOn, QVariant::fromValue(m.penalty)};
    const QString rowWhere = QStringLiteral("CODE = ? AND TR_DATE = ? AND COALESCE(FILETYPE, 1) = ? AND EXCHANGE = ? AND WDATE = ? "
                                            "AND PENALTY_AMT = ?");
    struct PenaltyRow {
        QVariant shortfall, fileType;
    };
    QList<PenaltyRow> rows;
    db::Query pq = db.query(QStringLiteral("SELECT SHORTFAL_AMT, FILETYPE FROM {PENALTY_TB} WHERE ") + rowWhere +
                                QStringLiteral(" ORDER BY CASE WHEN SHORTFAL_AMT IS NULL THEN 1 ELSE 0 END, SHORTFAL_AMT"),
                            rowOf);
    while (pq.next())
        rows.append({pq.isNull(0) ? QVariant() : QVariant::fromValue(pq.decimal(0)), pq.isNull(1) ? QVariant() : QVariant(pq.integer(1))});
    if (rows.isEmpty())
        return;
    db.exec(QStringLiteral("DELETE FROM {PENALTY_TB} WHERE ") + rowWhere, rowOf);
    for (qsizetype i = 0; i < rows.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO {PENALTY_TB} (EXCHANGE, WDATE, TR_DATE, CODE, SHORTFAL_AMT, PENALTY_AMT, FILETYPE) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {scope.exchange, m.postedOn, scope.tradeDate, i == 0 ? to : from, rows[i].shortfall,
                 QVariant::fromValue(m.penalty), rows[i].fileType});
}

} // namespace

ReviewOutcome SavePenaltyCodes(db::Database &db, const PenaltyScope &scope, const QList<ReviewLine> &lines, const QString &user)
{
    if (!scope.tradeDate.isValid())
        throw Refusal(QStringLiteral("Enter the Margin Date"), QStringLiteral("Text1"));
    QList<BillMove> moves = movesOf(db, scope, lines);
    ReviewOutcome out;
    if (moves.isEmpty()) {
        out.message = QStringLiteral("No client code was changed: nothing to update.");
        return out;
    }
    db::Transaction tx(db);
    // A posting or deletion of the day's file, or another operator's review,
    // ends first; the bills are then read as it left them, and a bill that
    // is gone from the code it was shown with refuses the save, naming who
    // took it away.
    const DayTaken taken = TakeDay(db, DayRun::Penalty, scope.exchange, scope.tradeDate, user);
    readBillLines(db, scope, moves, taken);
    const QHash<QString, PenaltyClient> clients = checkBillMoves(db, scope, moves, user);
    QHash<QString, QString> names;   // of the codes the bills leave
    for (const BillMove &m : moves)
        if (!names.contains(m.line.storedCode))
            names.insert(m.line.storedCode, GetPartyName(db, m.line.storedCode));
    const QDateTime now = db::Clock::now(db);
    for (const BillMove &m : moves) {
        const QString &from = m.line.storedCode, &to = m.line.code;
        const qint64 changed = moveBillLines(db, m, *clients.constFind(to), names.value(from));
        movePenaltyRow(db, scope, m);
        db.exec(QStringLiteral("INSERT INTO {PENALTY_CODE_LOG} (EXCHANGE, TR_DATE, FILETYPE, CONTROLNO, OLD_CODE, NEW_CODE, LINES, "
                               "USERID, CHANGED_AT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {scope.exchange, scope.tradeDate, scope.fileType, m.line.controlNo, from, to, changed, user.toUpper(), now});
        out.lines += changed;
        ++out.bills;
    }
    tx.commit();
    out.message = QStringLiteral("Updated Successfully\n%1 moved: %2 changed.")
                      .arg(counted(out.bills, QStringLiteral("bill")), counted(out.lines, QStringLiteral("ledger line")));
    return out;
}

} // namespace kovra::penalties
