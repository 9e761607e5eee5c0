// The edit of a released voucher (updateReleasedVoucher): checked as a new
// voucher is, refused when another user changed it since it was opened or
// its day is locked, passed over when nothing changed (its lines logged),
// else its ledger lines and rows written again in one transaction, the kept
// lines keeping their bank reconciliation, every change logged, and refused
// unless it balances.
#include "accounts/VoucherEntryParts.h"

#include "common/ExchangeParams.h"
#include "common/InputRules.h"
#include "common/Lookups.h"
#include "db/Dialect.h"

#include <QHash>

#include <algorithm>

namespace kovra::accounts {

using db::Database;
using namespace voucherentry;

namespace {

struct LedgerLine {
    QString party, etax, narr;
    Decimal debit, credit;
    QVariant chq;
    QVariant bankCtrl; // carried from a stored line that is kept as it was
    QVariant realDate; // likewise: the realisation date the bank reconciliation gave it
};

struct StoredLine {
    qint64 key = 0;
    QString party, narr, etax;
    Decimal debit, credit;
    QVariant chq;
    QVariant bankCtrl;
    bool matched = false;
    QVariant realDate, segment, valueDate;
};

bool sameLedgerLine(const StoredLine &s, const LedgerLine &n)
{
    return s.party == n.party && s.debit == n.debit && s.credit == n.credit && s.chq.toString() == n.chq.toString();
}

// The voucher's lines as stored.
QList<StoredLine> readStoredLines(Database &db, const VoucherTables &vt, const VoucherHead &head)
{
    QList<StoredLine> stored;
    auto q = db.query(QStringLiteral("SELECT PARTYTRN_ID, PARTY_CD, NARR, ETAX_CLIENT, DEBIT, CREDIT, CHQNO, BANK_CTRLNO, "
                                     "REALDATE, SEGMENT, VALUE_DATE FROM %1 WHERE CONTROLNO = ? AND BILLNO = ? ORDER BY PARTYTRN_ID")
                          .arg(vt("PARTYTRN")),
                      {head.controlNo, head.voucherNo});
    while (q.next())
        stored.append({q.integer(0), q.text(1), q.text(2), q.text(3), q.decimal(4), q.decimal(5), q.value(6), q.value(7), false,
                       q.isNull(8) ? QVariant() : QVariant(q.date(8)), q.value(9),
                       q.isNull(10) ? QVariant() : QVariant(q.date(10))});
    return stored;
}

// The voucher's head as stored: its first row's fields, and each account's
// bank account number.
struct StoredHead {
    bool found = false;
    QDate date, billDate;
    QString type, bankCash, settNo, series, reason, instr, brok, exchange, user, branch;
    QVariant relDate;
    QHash<QString, QString> acno; // account -> its bank account number
};

StoredHead readStoredHead(Database &db, const VoucherTables &vt, const VoucherHead &head)
{
    StoredHead sh;
    auto q = db.query(QStringLiteral("SELECT VOUDATE, BILLDATE, VOUTYPE, BANKCASHCD, SETTNO, VOU_SERIES, REASON, INSTR_TYPE, "
                                     "BROKFLAG, EXCHANGE, USERID, BRANCHCODE, RELDATE, CLIENTCODE, ACNO FROM %1 "
                                     "WHERE CONTROLNO = ? AND VOUNO = ? ORDER BY VOUFILE_ID")
                          .arg(vt("VOUFILE")),
                      {head.controlNo, head.voucherNo});
    while (q.next()) {
        if (!sh.found) {
            sh.found = true;
            sh.date = q.date(0);
            sh.billDate = q.date(1);
            sh.type = q.text(2);
            sh.bankCash = q.text(3);
            sh.settNo = q.text(4);
            sh.series = q.text(5);
            sh.reason = q.text(6);
            sh.instr = q.text(7);
            sh.brok = q.text(8);
            sh.exchange = q.text(9);
            sh.user = q.text(10);
            sh.branch = q.text(11);
            sh.relDate = q.value(12);
        }
        if (!q.text(14).isEmpty() && !sh.acno.contains(q.text(13)))
            sh.acno.insert(q.text(13), q.text(14));
    }
    return sh;
}

// The stored voucher and what the edit gives, side by side.
struct VoucherEdit {
    const VoucherHead &head;
    const Resolved &r;
    const QList<VoucherLine> &lines;
    QList<StoredLine> stored;
    StoredHead sh;
    QHash<qint64, int> byKey; // a stored line's key -> its place in `stored`
    QString reason;           // the head's, as stored (three characters)
    bool bankCash = false;

    const StoredLine *storedOf(const VoucherLine &l) const
    {
        return l.key != 0 && byKey.contains(l.key) ? &stored[byKey.value(l.key)] : nullptr;
    }
};

// Whether the edit changes the voucher: a line removed, the head's fields,
// or a line with a code that is new or differs from its stored line.
bool voucherChanged(const VoucherEdit &e, const QList<qint64> &removed)
{
    const StoredHead &sh = e.sh;
    const VoucherHead &head = e.head;
    const Resolved &r = e.r;
    bool changed = !removed.isEmpty()
                   || (sh.found
                       && (sh.date != r.date || sh.billDate != r.billDate || sh.type != r.typeCode
                           || sh.bankCash != r.bankCashCode || sh.settNo != head.settNo || sh.series != head.series
                           || sh.reason != e.reason || sh.instr != head.instrType || sh.brok != r.brokFlag
                           || sh.exchange != head.exchange));
    for (const VoucherLine &l : e.lines) {
        bool c = true;
        if (hasCode(l))
            if (const StoredLine *s = e.storedOf(l))
                c = s->party != l.code.trimmed() || s->debit != leadingNumber(l.debit) || s->credit != leadingNumber(l.credit)
                    || s->chq.toString() != chequeValue(l.chqno).toString() || s->narr != l.narr;
        changed = changed || (hasCode(l) && c);
    }
    return changed;
}

// The ledger lines of the rewritten voucher: each line with a code, and on a
// bank or cash voucher its contras (one per account and cheque, summed, when
// the exchange numbers by series; else one per line).
QList<LedgerLine> freshLedgerLines(Database &db, const VoucherEdit &e, bool bySeries)
{
    const Resolved &r = e.r;
    QList<LedgerLine> fresh;
    for (const VoucherLine &l : e.lines) {
        if (!hasCode(l))
            continue;
        fresh.append({l.code.trimmed(), e.bankCash ? r.bankCashCode : QString(), l.narr, leadingNumber(l.debit),
                      leadingNumber(l.credit), chequeValue(l.chqno), QVariant()});
    }
    if (!e.bankCash)
        return fresh;
    if (bySeries) {
        QList<LedgerLine> contras;
        for (const LedgerLine &c : QList<LedgerLine>(fresh)) {
            auto it = std::find_if(contras.begin(), contras.end(),
                                   [&](const LedgerLine &x) { return x.etax == c.party && x.chq.toString() == c.chq.toString(); });
            if (it == contras.end())
                contras.append({r.bankCashCode, c.party, r.typeCode, c.credit, c.debit, c.chq, QVariant()});
            else {
                it->debit += c.credit;
                it->credit += c.debit;
            }
        }
        fresh += contras;
    } else {
        const int n = int(fresh.size());
        for (int i = 0; i < n; ++i) {
            const LedgerLine c = fresh[i];
            fresh.append({r.bankCashCode, c.party, GetPartyName(db, c.party), c.credit, c.debit, c.chq, QVariant()});
        }
    }
    return fresh;
}

// Lines kept as they were keep their bank reconciliation; the statement
// lines of the others are released.
void keepReconciliations(Database &db, const VoucherContext &ctx, const QList<StoredLine> &stored, QList<LedgerLine> &fresh)
{
    for (const StoredLine &s : stored) {
        if (s.bankCtrl.isNull() && s.realDate.isNull())
            continue;
        auto it = std::find_if(fresh.begin(), fresh.end(), [&](const LedgerLine &n) {
            return n.bankCtrl.isNull() && n.realDate.isNull() && sameLedgerLine(s, n);
        });
        if (it != fresh.end()) {
            it->bankCtrl = s.bankCtrl;
            it->realDate = s.realDate;
            continue;
        }
        if (s.bankCtrl.isNull())
            continue;
        db.exec(QStringLiteral("UPDATE {BANKDATA} SET BANK_USER = ?, UPD_TYPE = NULL, RECO_FLAG = NULL WHERE CONTROLNO = ?"),
                {ctx.loginUser, s.bankCtrl});
    }
}

// The removed lines logged as deleted, and the field log: account, debit
// and credit of each stored line changed.
void logLineChanges(Database &db, const VoucherTables &vt, const VoucherContext &ctx, const VoucherEdit &e,
                    const QList<qint64> &removed, const Now &now)
{
    const VoucherHead &head = e.head;
    const QString dp = db.dialect().dateParam();
    for (const qint64 key : removed)
        db.exec(logRowsSql(vt, kLoggedLineColumns,
                           QStringLiteral("?, WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, SETTNO, VALUE_DATE, ?, "
                                          "'DELETE', %1, ?, ?, CHQNO")
                               .arg(dp),
                           QStringLiteral("FROM %1 WHERE PARTYTRN_ID = ? AND CONTROLNO = ?").arg(vt("PARTYTRN"))),
                {head.exchange, ctx.loginUser, now.day(), now.time(), ctx.machineIp, key, head.controlNo});
    for (const VoucherLine &l : e.lines) {
        const StoredLine *found = hasCode(l) ? e.storedOf(l) : nullptr;
        if (!found)
            continue;
        const StoredLine &s = *found;
        const QString code = l.code.trimmed();
        const Decimal debit = leadingNumber(l.debit), credit = leadingNumber(l.credit);
        QString fields, from, to;
        if (s.party != code) {
            fields += QStringLiteral(" Client");
            from += s.party;
            to += code;
        }
        if (s.debit != debit) {
            fields += QStringLiteral(": Debit");
            from += QLatin1Char(':') + plainAmount(s.debit);
            to += QLatin1Char(':') + plainAmount(debit);
        }
        if (s.credit != credit) {
            fields += QStringLiteral(": Credit");
            from += QLatin1Char(':') + plainAmount(s.credit);
            to += QLatin1Char(':') + plainAmount(credit);
        }
        if (fields.isEmpty())
            continue;
        db.exec(QStringLiteral("INSERT INTO {VOU_LOG} (EXCHANGE, VOUDATE, CONTROLNO, VOUNO, CHNGFIELD, CHNGITEM, CHNGTO, "
                               "CHNGDATE, CHNGTIME, MACHINEIP, LOGIN_USERID, ORIGINAL_DATA) "
                               "VALUES (?, %1, ?, ?, ?, ?, ?, %1, ?, ?, ?, ?)")
                    .arg(dp),
                {head.exchange, e.r.date, QString::number(head.controlNo), head.voucherNo, fields, from, to, now.day(),
                 now.time(), ctx.machineIp, ctx.loginUser.toUpper(),
                 QString(s.party + QStringLiteral("  : ") + plainAmount(s.debit) + QStringLiteral(" : ") + plainAmount(s.credit))});
    }
}

// The voucher written again: its ledger lines, then its rows, each row
// logged ("ADD" when typed in this edit, else "CHANGE", whether or not
// anything in it changed).
void rewriteVoucher(Database &db, const VoucherTables &vt, const VoucherContext &ctx, const VoucherEdit &e,
                    const QList<LedgerLine> &fresh, const Now &now)
{
    const VoucherHead &head = e.head;
    const Resolved &r = e.r;
    const StoredHead &sh = e.sh;
    const QString dp = db.dialect().dateParam();
    const QString enteredBy = sh.user.isEmpty() ? ctx.loginUser.toUpper() : sh.user;
    // The ledger lines keep the segment and value date the release gave them.
    const StoredLine *first = e.stored.isEmpty() ? nullptr : &e.stored.first();
    const QVariant valueDate = first && !first->valueDate.isNull()
                                   ? first->valueDate
                                   : QVariant(r.billDate.isValid() ? r.billDate : r.date);
    const QVariant segment = first && !first->segment.isNull() ? first->segment : QVariant(head.exchange + QStringLiteral("-SX"));
    for (const LedgerLine &n : fresh)
        db.exec(QStringLiteral("INSERT INTO %1 (EXCHANGE, SEGMENT, REASON, INSTR_TYPE, WDATE, BILLNO, SBILLNO, CHQNO, TRN_TYPE, "
                               "NARR, PARTY_CD, ETAX_CLIENT, DEBIT, CREDIT, QTY, RATE, VALUE_DATE, MKT_RATE, TRN_FLAG, BROK, "
                               "STAX, TRNSLNO, POSTED, USERID, CONTROLNO, SETTNO, BRANCHCODE, BANK_CTRLNO, REALDATE) "
                               "VALUES (?, ?, ?, ?, %2, ?, ?, ?, 'V', ?, ?, ?, ?, ?, 0, 0, %2, 0, 'V', 0, 0, 0, 'Y', ?, ?, ?, ?, ?, %2)")
                    .arg(vt("PARTYTRN"), dp),
                {head.exchange, segment, e.bankCash ? orNull(e.reason) : QVariant(), e.bankCash ? orNull(head.instrType) : QVariant(),
                 r.date, head.voucherNo, head.voucherNo, n.chq, n.narr, n.party, orNull(n.etax), money(n.debit),
                 money(n.credit), valueDate, enteredBy, head.controlNo, orNull(head.settNo), orNull(sh.branch), n.bankCtrl,
                 n.realDate});
    for (const VoucherLine &l : e.lines) {
        if (!hasCode(l))
            continue;
        const QString code = l.code.trimmed();
        const Decimal debit = leadingNumber(l.debit), credit = leadingNumber(l.credit);
        const QString acno = !l.acno.isEmpty() ? l.acno : sh.acno.value(code);
        db.exec(QStringLiteral("INSERT INTO %1 (VOU_SERIES, REASON, INSTR_TYPE, EXCHANGE, VOUTYPE, VOUDATE, VOUNO, CHQNO, NARR, "
                               "CLIENTCODE, DEBIT, CREDIT, ENTRYDATE, USERID, CONTROLNO, BANKCASHCD, SETTNO, BILLDATE, BROKFLAG, "
                               "RELDATE, BRANCHCODE, ACNO) "
                               "VALUES (?, ?, ?, ?, ?, %2, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %2, ?, ?, ?, ?)")
                    .arg(vt("VOUFILE"), dp),
                {head.series, e.bankCash ? orNull(e.reason) : QVariant(), e.bankCash ? orNull(head.instrType) : QVariant(),
                 head.exchange, r.typeCode, r.date, head.voucherNo, chequeValue(l.chqno), l.narr, code,
                 r.family == VoucherFamily::Receipt ? QVariant() : money(debit),
                 r.family == VoucherFamily::Payment ? QVariant() : money(credit), now.at, enteredBy, head.controlNo,
                 e.bankCash ? orNull(r.bankCashCode) : QVariant(), orNull(head.settNo),
                 r.billDate.isValid() ? QVariant(r.billDate) : QVariant(),
                 r.family == VoucherFamily::Journal ? orNull(r.brokFlag) : QVariant(), sh.relDate, orNull(sh.branch),
                 orNull(acno)});
        insertLog(db, vt,
                  {head.exchange, r.date, head.voucherNo, code, l.narr, money(debit), money(credit), head.controlNo,
                   QVariant(), now.day(), ctx.loginUser, l.key == 0 ? QStringLiteral("ADD") : QStringLiteral("CHANGE"),
                   now.day(), now.time(), ctx.machineIp, QVariant(), chequeValue(l.chqno)});
        markChequeLeaf(db, r, l);
    }
}

// A released voucher balances, whatever was typed.
void requireBalanced(const QList<LedgerLine> &fresh)
{
    Decimal dr, cr;
    for (const LedgerLine &n : fresh) {
        dr += n.debit;
        cr += n.credit;
    }
    if (dr != cr)
        throw Refusal(QStringLiteral("The voucher does not balance (debit %1, credit %2).").arg(dr.toFixed(2), cr.toFixed(2)),
                      QStringLiteral("Text3"), QStringLiteral("Error"));
}

} // namespace

void updateReleasedVoucher(Database &db, const VoucherContext &ctx, const VoucherHead &head, const QList<VoucherLine> &lines,
                           const QList<qint64> &removed, const VoucherStamp &stamp)
{
    requireVoucherRight(db, ctx.loginUser, VoucherRight::Edit);
    checkSave(db, ctx, head, lines);
    const Resolved r = resolve(db, head);
    const VoucherTables vt(db, ctx.schemaUser);
    requireUnchanged(db, vt, stamp);
    requireStoredDateOpen(db, ctx, vt, head.controlNo, stamp.isSet() ? stamp.exchange : head.exchange);

    VoucherEdit e{head, r, lines, readStoredLines(db, vt, head), readStoredHead(db, vt, head), {}, head.reason.left(3),
                  r.family == VoucherFamily::Payment || r.family == VoucherFamily::Receipt};
    for (int i = 0; i < e.stored.size(); ++i)
        e.byKey.insert(e.stored[i].key, i);

    if (!voucherChanged(e, removed)) {
        // The voucher stands as it was: nothing is rewritten, but every line
        // the edit kept is logged, as an edit logs its lines.
        // The voucher's rows are not written, so their versions stay.
        db::Transaction tx(db);
        requireUnchanged(db, vt, stamp);
        const Now now = serverNow(db);
        for (const VoucherLine &l : lines) {
            if (!hasCode(l))
                continue;
            insertLog(db, vt,
                      {head.exchange, r.date, head.voucherNo, l.code.trimmed(), l.narr, money(leadingNumber(l.debit)),
                       money(leadingNumber(l.credit)), head.controlNo, QVariant(), now.day(), ctx.loginUser,
                       QStringLiteral("CHANGE"), now.day(), now.time(), ctx.machineIp, QVariant(), chequeValue(l.chqno)});
        }
        tx.commit();
        return;
    }

    const bool bySeries = GetContVouNo(db, head.exchange) == QLatin1String("Y");
    QList<LedgerLine> fresh = freshLedgerLines(db, e, bySeries);

    db::Transaction tx(db);
    takeVoucher(db, vt, stamp);
    const Now now = serverNow(db);
    keepReconciliations(db, ctx, e.stored, fresh);
    logLineChanges(db, vt, ctx, e, removed, now);
    db.exec(QStringLiteral("DELETE FROM %1 WHERE CONTROLNO = ? AND VOUNO = ?").arg(vt("VOUFILE")),
            {head.controlNo, head.voucherNo});
    db.exec(QStringLiteral("DELETE FROM %1 WHERE CONTROLNO = ? AND BILLNO = ?").arg(vt("PARTYTRN")),
            {head.controlNo, head.voucherNo});
    rewriteVoucher(db, vt, ctx, e, fresh, now);
    requireBalanced(fresh);
    tx.commit();
}

} // namespace kovra::accounts
