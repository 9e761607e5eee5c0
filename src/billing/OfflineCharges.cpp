/*
 * Charges clients for orders dealt through offline terminals, posting the charge and its taxes to
 * the ledger table PARTYTRN. Call_Tr first has DEL_CallTR clear the day's earlier entries, then
 * reads the trades joined to the charge master, sums one amount per distinct order into entries,
 * and writes each entry as credits to the charge and tax accounts and one debit to the client. The
 * delete finds those rows again by bill number prefix, type and value date, so the insert and the
 * delete must agree on all three.
 */
#include "billing/OfflineCharges.h"

#include "charges/BillGst.h"
#include "charges/TaxMasters.h"
#include "db/Database.h"

#include <QMap>
#include <QSet>

namespace kovra::billing {

CessRates CessRates::load(db::Database &db, const QString &exchange, const QDate &date)
{
    CessRates r;
    db::Query q = db.query(QStringLiteral("SELECT SBCCONTROLCODE, KKCCONTROLCODE FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    // Without a CUPARA row both control codes stay empty, and Call_Tr then writes no cess lines.
    if (q.next()) {
        r.sbcControl = q.text(0);
        r.kkcControl = q.text(1);
    }
    r.sbcPer = charges::CessTypePer(db, r.sbcControl, date, exchange);
    r.kkcPer = charges::CessTypePer(db, r.kkcControl, date, exchange);
    return r;
}

// VALUE_DATE is matched to the trade date because Call_Tr stores the trade date there and the
// posting date in WDATE; a rerun with another posting date still finds the old rows.
void DEL_CallTR(db::Database &db, const QString &exchange, const QDate &tradeDate, const QString &client)
{
    QString sql = QStringLiteral("DELETE FROM {PARTYTRN} WHERE EXCHANGE = ? AND BILLNO LIKE 'CNT%' AND VALUE_DATE = ? AND TRN_TYPE = 'F'");
    QVariantList binds{exchange, tradeDate};
    if (!client.isEmpty()) {
        // ETAX_CLIENT carries the client on every line Call_Tr writes, so the control and tax
        // lines go together with the client's own debit.
        sql += QStringLiteral(" AND (PARTY_CD = ? OR ETAX_CLIENT = ?)");
        binds << client << client;
    }
    db.exec(sql, binds);
}

int Call_Tr(db::Database &db, const QString &exchange, const QDate &tradeDate, const QDate &postingDate,
            const QString &client, const OfflineChargeOptions &options)
{
    DEL_CallTR(db, exchange, tradeDate, client);
    const QString control = db.scalar(QStringLiteral("SELECT CLTR_CONTROLAC FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}).toString();
    // The old entries are already gone here: a return of 0, here or for want of chargeable orders,
    // leaves the day without offline charges.
    if (control.isEmpty())
        return 0;

    // Listed terminals match on the whole CTCLID, the others on its first twelve characters. The
    // NOT NULL test matters: one null in a NOT IN list would keep the condition from ever being
    // true.
    const QString terminal = options.onListedTerminals
                                 ? QStringLiteral("t.CTCLID IN (SELECT x.CTCLID FROM {CALL_TRADE_MST} x WHERE x.EXCHANGE = ?)")
                                 : QStringLiteral("SUBSTR(t.CTCLID, 1, 12) NOT IN (SELECT x.CTCLID FROM {CALL_TRADE_MST} x "
                                                  "WHERE x.EXCHANGE = ? AND x.CTCLID IS NOT NULL)");
    // The charge master is joined on exchange and date range, not on terminal, so an order takes
    // one charge for each narration in force, the highest where several rows share a narration.
    // Grouping folds an order's many trades into one row.
    QString sql = QStringLiteral(
        "SELECT t.CLIENTCODE, t.ORDERNO, t.CTCLID, m.BRANCHIND, m.GSTSTATECODE, c.NARR, MAX(c.AMT) "
        "FROM {CUTRNMAST} t JOIN {CUPARTYMST} m ON m.PAR_CODE = t.CLIENTCODE AND COALESCE(m.CLTR_APPLY, 'Y') = 'Y' "
        "JOIN {CALL_TRADE_MST} c ON c.EXCHANGE = t.EXCHANGE AND c.SLBFROM <= ? AND c.SLBTO >= ? "
        "WHERE t.TRADE_DATE = ? AND t.EXCHANGE = ? AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF') "
        "AND t.CTCLID IS NOT NULL AND %1")
                      .arg(terminal);
    // The binds follow the question marks: two dates for the charge range, the trade date, the
    // trade's exchange, then the exchange inside the terminal condition; the client's comes last.
    QVariantList binds{tradeDate, tradeDate, tradeDate, exchange, exchange};
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND t.CLIENTCODE = ?");
        binds.append(client);
    }
    sql += QStringLiteral(" GROUP BY t.CLIENTCODE, t.ORDERNO, t.CTCLID, m.BRANCHIND, m.GSTSTATECODE, c.NARR");

    struct Entry {
        QString client, branch, gstState, narr;
        Decimal charge;
    };
    QMap<QString, Entry> entries;
    {
        // An order is its number from the ninth character on: numbers that
        // differ in their first eight characters only are one order.
        QSet<QString> orders;
        db::Query q = db.query(sql, binds);
        while (q.next()) {
            // For example 1200000001234567 gives 01234567. A null number, or one of eight
            // characters or fewer, gives an empty text, so such orders of one key and terminal
            // count once.
            const QString orderKey = q.isNull(1) ? QString() : q.decimal(1).toString().mid(8);
            const QChar sep(0x1f);
            // The separator keeps neighbouring texts apart: without it "AB" with "C" and "A" with
            // "BC" would be one key.
            const QString key = q.text(0) + sep + q.text(3) + sep + q.text(4) + sep + q.text(5);
            // The terminal is part of the test but not of the entry's key: the same order number
            // on two terminals is charged twice, into one entry.
            if (orders.contains(key + sep + orderKey + sep + q.text(2)))
                continue;
            orders.insert(key + sep + orderKey + sep + q.text(2));
            Entry &e = entries[key];
            e.client = q.text(0);
            e.branch = q.text(3);
            e.gstState = q.text(4);
            e.narr = q.text(5);
            e.charge += q.decimal(6);
        }
    }
    if (entries.isEmpty())
        return 0;

    charges::GstMasters masters = charges::GstMasters::load(db, exchange);
    const QString staxCd = db.scalar(QStringLiteral("SELECT STAXCD FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}).toString();
    const Decimal staxPer = charges::GetStaxPer(db, tradeDate, exchange);
    const charges::GstRates gst = charges::GstRates::load(db, tradeDate, exchange);
    const CessRates cess = CessRates::load(db, exchange, tradeDate);
    const Decimal hundred(100);
    // A trade date of 5 March gives "CNT- 0503". The prefix must keep matching the LIKE pattern in
    // DEL_CallTR, or a rerun would post a second time.
    const QString billNo = QStringLiteral("CNT- ") + tradeDate.toString(QStringLiteral("ddMM"));
    db::Database::Prepared insert = db.prepare(QStringLiteral(
        "INSERT INTO {PARTYTRN} (PARTY_CD, DEBIT, CREDIT, BROK, WDATE, VALUE_DATE, NARR, BILLNO, USERID, CONTROLNO, "
        "TRN_TYPE, ETAX_CLIENT, EXCHANGE, BRCODE, CLIENT_STATECD, DEALING_STATECD) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'F', ?, ?, ?, ?, ?)"));
    int written = 0;
    for (const Entry &e : std::as_const(entries)) {
        const QString clientState = e.gstState.trimmed().isEmpty() ? masters.defaultState : e.gstState;
        const auto branch = masters.branchState.constFind(e.branch);
        // A branch that is missing from the masters or has a blank state deals from the default
        // state.
        const QString dealingState = branch == masters.branchState.constEnd() || branch->trimmed().isEmpty()
                                         ? masters.defaultState : *branch;
        const QString ut = masters.stateUt.value(e.gstState).trimmed().toUpper() == QLatin1String("Y") ? QStringLiteral("Y")
                                                                                                       : QStringLiteral("N");
        // IGST stands unless client and dealing state are the same, when the tax is split in two.
        // With both "27" the accounts are CGST-27 and SGST-27, or UTT-27 where the state is
        // flagged as a union territory.
        QString first = QStringLiteral("IGST-") + dealingState, second;
        Decimal firstRate = gst.igst, secondRate;
        if (!clientState.isEmpty() && clientState == dealingState) {
            first = QStringLiteral("CGST-") + dealingState;
            firstRate = gst.cgst;
            second = (ut == QLatin1String("Y") ? QStringLiteral("UTT-") : QStringLiteral("SGST-")) + dealingState;
            secondRate = ut == QLatin1String("Y") ? gst.utt : gst.sgst;
        }
        // Each share is rounded by itself, halves to the even digit: 12.50 at 9 percent is 1.125
        // and gives 1.12. The client's debit adds up these rounded shares, so no rounding
        // difference arises between them and the total.
        auto share = [&](const Decimal &per) { return (e.charge * per / hundred).roundHalfEven(2); };
        const Decimal stax = share(staxPer), sbc = share(cess.sbcPer), kkc = share(cess.kkcPer);
        const Decimal gst1 = share(firstRate), gst2 = share(secondRate);
        const Decimal total = e.charge + stax + sbc + kkc + gst1 + gst2;
        const QString narr = e.narr.trimmed().isEmpty()
                                 ? QString(QStringLiteral("OFFLINE TRADING CHARGES - ") + e.client)
                                 : QString(e.narr + QStringLiteral(" CURR trades dated ") + tradeDate.toString(QStringLiteral("dd-MM-yyyy")));
        // One number ties together the lines of an entry; the next entry draws its own.
        const qint64 controlNo = db.nextSequence();
        auto row = [&](const QString &party, const Decimal &debit, const Decimal &credit, const QVariant &brok) {
            insert.exec({party, debit.toVariant(), credit.toVariant(), brok, postingDate, tradeDate, narr, billNo, options.user,
                         controlNo, e.client, exchange, e.branch, clientState, dealingState});
        };
        row(control, Decimal(), e.charge, QVariant());
        row(staxCd, Decimal(), stax, QVariant());
        if (!cess.sbcControl.isEmpty())
            row(cess.sbcControl, Decimal(), sbc, QVariant());
        if (!cess.kkcControl.isEmpty())
            row(cess.kkcControl, Decimal(), kkc, QVariant());
        // The GST lines carry the charge they were worked out on in BROK, which is null on the
        // others. A zero rate has a zero share, so leaving its line out does not change the sums.
        if (!firstRate.isZero())
            row(first, Decimal(), gst1, e.charge.toVariant());
        if (!second.isEmpty() && !secondRate.isZero())
            row(second, Decimal(), gst2, e.charge.toVariant());
        row(e.client, total, Decimal(), QVariant());
        // Counts entries, not ledger lines: one entry may write up to seven lines, and a client
        // with two narrations has two entries.
        ++written;
    }
    return written;
}

} // namespace kovra::billing
