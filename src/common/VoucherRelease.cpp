#include "common/VoucherRelease.h"

#include "common/Numbering.h"
#include "core/Decimal.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/Dialect.h"

#include <QDateTime>

namespace kovra {

namespace {

using db::Database;
using db::DbError;

enum class Kind { Payment, Receipt, Journal };

Kind kindOf(const QString &type)
{
    if (type == QLatin1String("BPV") || type == QLatin1String("CPV"))
        return Kind::Payment;
    if (type == QLatin1String("BRV") || type == QLatin1String("CRV"))
        return Kind::Receipt;
    if (type == QLatin1String("JV"))
        return Kind::Journal;
    throw Refusal(QStringLiteral("Unknown voucher type \"%1\"").arg(type));
}

// The rows of one voucher still to be released; binds: date, type, exchange, control number.
QString voucherRows(const Database &db, const QString &unposted)
{
    return QStringLiteral("VOUDATE = %1 AND VOUTYPE = ? AND %2 AND EXCHANGE = ? AND CONTROLNO = ?")
        .arg(db.dialect().dateParam(), unposted);
}

const QString kUnposted = QStringLiteral("VOUNO = 'UnPosted'");

// Refuses a voucher with a row whose account, or bank/cash account, is not in
// the master: its ledger rows would land on no account, or its contra rows be
// left out and the voucher post unbalanced.
void requireAccounts(Database &db, const QString &where, const QVariantList &binds, bool bankCash)
{
    QString sql = QStringLiteral("SELECT v.CLIENTCODE, v.BANKCASHCD, "
                                 "CASE WHEN EXISTS (SELECT 1 FROM {CUPARTYMST} m WHERE m.PAR_CODE = v.CLIENTCODE) "
                                 "THEN 1 ELSE 0 END AS has_account "
                                 "FROM {VOUFILE} v WHERE %1 AND (NOT EXISTS (SELECT 1 FROM {CUPARTYMST} m WHERE m.PAR_CODE = v.CLIENTCODE)")
                      .arg(where);
    if (bankCash)
        sql += QStringLiteral(" OR NOT EXISTS (SELECT 1 FROM {CUPARTYMST} m WHERE m.PAR_CODE = v.BANKCASHCD)");
    sql += QLatin1Char(')');
    auto q = db.query(sql, binds);
    if (!q.next())
        return;
    const QString missing = q.integer(2) == 0 ? q.text(0) : q.text(1);
    throw Refusal(missing.isEmpty()
                      ? QStringLiteral("A row of the voucher has no account; the voucher is not released")
                      : QStringLiteral("The account \"%1\" does not exist; the voucher is not released").arg(missing));
}

// Every voucher posts balanced; anything else is undone.
void requireBalanced(Database &db, const QString &voucherNo, const QDate &date, const QString &exchange, qint64 controlNo)
{
    auto q = db.query(QStringLiteral("SELECT SUM(COALESCE(DEBIT, 0)), SUM(COALESCE(CREDIT, 0)) FROM {PARTYTRN} "
                                     "WHERE BILLNO = ? AND WDATE = %1 AND EXCHANGE = ? AND CONTROLNO = ?")
                          .arg(db.dialect().dateParam()),
                      {voucherNo, date, exchange, controlNo});
    q.next();
    const Decimal debit = q.decimal(0), credit = q.decimal(1);
    if (debit != credit)
        throw Refusal(QStringLiteral("The voucher does not balance (debit %1, credit %2); it is not released")
                          .arg(debit.toFixed(2), credit.toFixed(2)));
}

// Logs the ledger rows of this release only (an earlier release of the same
// control number is logged already).
void writeLog(Database &db, const QString &voucherNo, const QDate &date, const QString &exchange, qint64 controlNo,
              const QDateTime &now, const QString &machineIp)
{
    db.exec(QStringLiteral("INSERT INTO {VOUFILE_LOG} (EXCHANGE, WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, "
                           "SETTNO, VALUE_DATE, USERID, CHQNO, STATUS, CHNGDATE, CHNGTIME, MACHINEIP) "
                           "SELECT EXCHANGE, WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, SETTNO, VALUE_DATE, "
                           "USERID, CHQNO, 'ADD', %1, ?, ? FROM {PARTYTRN} "
                           "WHERE BILLNO = ? AND WDATE = %1 AND EXCHANGE = ? AND CONTROLNO = ?")
                .arg(db.dialect().dateParam()),
            {now.date(), now.toString(QStringLiteral("HH:mm:ss")), machineIp, voucherNo, date, exchange, controlNo});
}

void stamp(Database &db, const QString &voucherNo, const QDateTime &now, const QString &where, const QVariantList &binds)
{
    db.exec(QStringLiteral("UPDATE {VOUFILE} SET VOUNO = ?, RELDATE = ? WHERE ") + where,
            QVariantList{voucherNo, now} + binds);
}

// A journal voucher: one ledger row per voucher row, amounts as they stand.
void postJournal(Database &db, const QString &voucherNo, const QString &valueDate, const QString &where,
                 const QVariantList &binds)
{
    db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, SEGMENT, WDATE, BILLNO, SBILLNO, TRN_TYPE, TRN_FLAG, NARR, "
                           "PARTY_CD, DEBIT, CREDIT, QTY, RATE, MKT_RATE, BROK, STAX, TRNSLNO, VALUE_DATE, POSTED, USERID, "
                           "CONTROLNO, BRANCHCODE, CHQNO) "
                           "SELECT EXCHANGE, EXCHANGE || '-SX', VOUDATE, ?, ?, 'V', 'V', NARR, CLIENTCODE, DEBIT, CREDIT, "
                           "0, 0, 0, 0, 0, 0, %1, 'Y', USERID, CONTROLNO, BRANCHCODE, CHQNO FROM {VOUFILE} WHERE %2")
                .arg(valueDate, where),
            QVariantList{voucherNo, voucherNo} + binds);
}

QString entryDay() { return QStringLiteral("date(ENTRYDATE)"); }

// Claims the voucher's unposted rows for this release (a second operator
// releasing the same voucher waits here, then finds none); false when there are none.
bool claimRows(Database &db, const QString &where, const QVariantList &binds)
{
    return db.exec(QStringLiteral("UPDATE {VOUFILE} SET VOUNO = VOUNO WHERE ") + where, binds) > 0;
}

} // namespace

bool VoucherValueDateFromEntry(const QString &company) { return Settings::flag(QStringLiteral("VoucherValueDateFromEntry"), company); }

QString PostVouchers(Database &db, const QDate &voucherDate, const QString &voucherType, const QString &exchange,
                     qint64 controlNo, const VoucherPostOptions &options)
{
    const Kind kind = kindOf(voucherType);
    if (!voucherDate.isValid())
        throw Refusal(QStringLiteral("No valid voucher date given"));
    const QString where = voucherRows(db, kUnposted);
    const QVariantList binds{voucherDate, voucherType, exchange, controlNo};
    requireAccounts(db, where, binds, kind != Kind::Journal);
    db::Transaction tx(db);
    // Nothing left to release: no number is drawn and nothing is logged.
    if (!claimRows(db, where, binds)) {
        tx.commit();
        return QString();
    }

    const qint64 serial = NextBillNo(db, voucherType, voucherDate);
    const QString voucherNo = voucherType + QString::number(serial) + QLatin1Char('-') + voucherDate.toString(QStringLiteral("ddMM"));
    // the server's clock, as every workstation sees the same
    const QDateTime now = db::Query::toTimestamp(db.scalar(QStringLiteral("SELECT {NOW}")));
    const QString valueDate = options.valueDateFromEntry ? entryDay() : QStringLiteral("COALESCE(BILLDATE, VOUDATE)");

    if (kind == Kind::Journal) {
        postJournal(db, voucherNo, valueDate, where, binds);
    } else {
        const bool payment = kind == Kind::Payment;
        const QString amount = payment ? QStringLiteral("COALESCE(DEBIT, 0)") : QStringLiteral("COALESCE(CREDIT, 0)");
        const QString accountSide = payment ? amount + QStringLiteral(", 0") : QStringLiteral("0, ") + amount;
        const QString contraSide = payment ? QStringLiteral("0, ") + amount : amount + QStringLiteral(", 0");
        const QString insert = QStringLiteral(
            "INSERT INTO {PARTYTRN} (EXCHANGE, SEGMENT, WDATE, BILLNO, SBILLNO, CHQNO, TRN_TYPE, TRN_FLAG, NARR, PARTY_CD, "
            "ETAX_CLIENT, DEBIT, CREDIT, VALUE_DATE, QTY, RATE, MKT_RATE, BROK, STAX, TRNSLNO, POSTED, USERID, CONTROLNO, "
            "BRANCHCODE, SETTNO, REASON) "
            "SELECT ?, ?, VOUDATE, ?, ?, CHQNO, 'V', 'V', %1, %2, %3, %4, %5, 0, 0, 0, 0, 0, 0, 'Y', USERID, CONTROLNO, "
            "BRANCHCODE, SETTNO, REASON FROM {VOUFILE} v WHERE %6");
        const QVariantList head{exchange, QString(exchange + QStringLiteral("-SX")), voucherNo, voucherNo};
        // the account's rows, then the contra rows on the bank or cash account
        db.exec(insert.arg(QStringLiteral("NARR"), QStringLiteral("CLIENTCODE"), QStringLiteral("BANKCASHCD"), accountSide,
                           valueDate, where),
                head + binds);
        db.exec(insert.arg(QStringLiteral("(SELECT m.PAR_NAME FROM {CUPARTYMST} m WHERE m.PAR_CODE = v.CLIENTCODE)"),
                           QStringLiteral("BANKCASHCD"), QStringLiteral("CLIENTCODE"), contraSide, valueDate, where),
                head + binds);
    }
    stamp(db, voucherNo, now, where, binds);
    writeLog(db, voucherNo, voucherDate, exchange, controlNo, now, options.machineIp);
    requireBalanced(db, voucherNo, voucherDate, exchange, controlNo);
    tx.commit();
    return voucherNo;
}

QString PostDayVouchers(Database &db, const QDate &voucherDate, const QString &voucherType, const QString &exchange,
                        qint64 controlNo, const QString &series, const VoucherPostOptions &options)
{
    const Kind kind = kindOf(voucherType);
    if (!voucherDate.isValid())
        throw Refusal(QStringLiteral("No valid voucher date given"));
    const QVariantList binds{voucherDate, voucherType, exchange, controlNo};
    // The prefix is compared as text, not through LIKE: a LIKE prefix would
    // lead SQLite (case-sensitive LIKE) to read every unposted row of the day
    // through the date index for each voucher, instead of its control number's rows.
    const QString where =
        voucherRows(db, kind == Kind::Journal ? kUnposted : QStringLiteral("SUBSTR(VOUNO, 1, 3) = 'UnP'"));
    requireAccounts(db, where, binds, kind != Kind::Journal);
    db::Transaction tx(db);
    // Nothing left to release: no number is drawn and nothing is logged.
    if (!claimRows(db, where, binds)) {
        tx.commit();
        return QString();
    }

    const QString key = voucherType + series;
    const QString voucherNo = key + NextVoucherNo(db, key, voucherDate);
    // the server's clock, as every workstation sees the same
    const QDateTime now = db::Query::toTimestamp(db.scalar(QStringLiteral("SELECT {NOW}")));

    if (kind == Kind::Journal) {
        postJournal(db, voucherNo, QStringLiteral("COALESCE(BILLDATE, %1)").arg(entryDay()), where, binds);
        stamp(db, voucherNo, now, where, binds);
    } else {
        db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, SEGMENT, WDATE, BRANCHCODE, BILLNO, SBILLNO, CHQNO, "
                               "TRN_TYPE, TRN_FLAG, NARR, PARTY_CD, ETAX_CLIENT, DEBIT, CREDIT, VALUE_DATE, POSTED, USERID, "
                               "CONTROLNO, REASON, INSTR_TYPE) "
                               "SELECT EXCHANGE, EXCHANGE || '-SX', VOUDATE, BRANCHCODE, ?, ?, CHQNO, 'V', 'V', NARR, "
                               "CLIENTCODE, BANKCASHCD, DEBIT, CREDIT, COALESCE(BILLDATE, VOUDATE), 'Y', USERID, CONTROLNO, "
                               "REASON, INSTR_TYPE FROM {VOUFILE} WHERE ")
                    + where,
                QVariantList{voucherNo, voucherNo} + binds);
        // one contra row per account of the voucher, its rows summed, sides exchanged
        db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, SEGMENT, WDATE, BRANCHCODE, BILLNO, SBILLNO, CHQNO, "
                               "TRN_TYPE, TRN_FLAG, NARR, PARTY_CD, ETAX_CLIENT, DEBIT, CREDIT, VALUE_DATE, POSTED, USERID, "
                               "CONTROLNO, REASON, INSTR_TYPE) "
                               "SELECT EXCHANGE, EXCHANGE || '-SX', VOUDATE, BRANCHCODE, ?, ?, CHQNO, 'V', 'V', ?, "
                               "BANKCASHCD, CLIENTCODE, COALESCE(SUM(CREDIT), 0), COALESCE(SUM(DEBIT), 0), "
                               "COALESCE(BILLDATE, VOUDATE), 'Y', USERID, CONTROLNO, REASON, INSTR_TYPE FROM {VOUFILE} "
                               "WHERE %1 GROUP BY EXCHANGE, VOUDATE, BRANCHCODE, CHQNO, BANKCASHCD, "
                               "COALESCE(BILLDATE, VOUDATE), USERID, CONTROLNO, CLIENTCODE, REASON, INSTR_TYPE")
                    .arg(where),
                QVariantList{voucherNo, voucherNo, voucherType} + binds);
        // the rows just released, never those of an earlier release
        stamp(db, voucherNo, now, where, binds);
    }
    writeLog(db, voucherNo, voucherDate, exchange, controlNo, now, options.machineIp);
    requireBalanced(db, voucherNo, voucherDate, exchange, controlNo);
    tx.commit();
    return voucherNo;
}

} // namespace kovra
