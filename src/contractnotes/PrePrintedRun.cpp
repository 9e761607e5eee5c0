#include "contractnotes/PrePrintedRun.h"

#include "charges/TaxMasters.h"
#include "contractnotes/ContractNoteReport.h"
#include "core/DocumentFile.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "report/TextReport.h"

#include <QFileInfo>
#include <QHash>

namespace kovra::contractnotes {

namespace {

const QString kTitle = QStringLiteral("Contract Note");
const QString kBatch = QStringLiteral("PRINTCONT");

[[noreturn]] void refuse(const QString &text, const QString &field = QString())
{
    throw Refusal(text, field, kTitle, Messages::Icon::Critical);
}

// The notes' rows and conditions, shared by the note query and the trade
// query so that both come in the same order of notes.
struct Selection {
    QString from;
    QString where;
    QVariantList binds;
    static constexpr const char *order = "pc.CONTNO, pc.PARTY_CD, pc.PDATE";
};

Selection selection(const PrePrintedLayout &layout, const PrePrintedRequest &r)
{
    Selection s;
    s.from = QStringLiteral("{CUPARTYCONT} pc JOIN {CUPARTYMST} pm ON pm.PAR_CODE = pc.PARTY_CD");
    if (layout.needsExchangeSettings)
        s.from += QStringLiteral(" JOIN {CUPARTYMST_FIXES} pmf ON pmf.PARTY_CD = pc.PARTY_CD AND pmf.EXCHANGE = pc.EXCHANGE");
    if (layout.needsBranch)
        s.from += QStringLiteral(" JOIN {BRANCHMST} bm ON bm.CODE = COALESCE(NULLIF(pm.BRANCHIND, ''), 'HO')");
    if (layout.needsParameters)
        s.from += QStringLiteral(" JOIN {CUPARA} pa ON pa.EXCHANGE = pc.EXCHANGE");
    s.where = QStringLiteral("pc.PDATE >= ? AND pc.PDATE <= ? AND pc.EXCHANGE = ?");
    s.binds = {r.from, r.to, r.exchange};
    if (!r.branch.isEmpty()) {
        s.where += QStringLiteral(" AND pm.BRANCHIND = ?");
        s.binds << r.branch;
    }
    if (!r.clientFrom.isEmpty()) {
        s.where += QStringLiteral(" AND pm.PAR_CODE >= ? AND pm.PAR_CODE <= ?");
        s.binds << r.clientFrom << r.clientTo;
    }
    const QString flag = r.userFlag.trimmed().toUpper();
    if (flag == QLatin1String("BRANCH")) {
        s.where += QStringLiteral(" AND pm.BRANCHIND = ?");
        s.binds << r.userBranch;
    } else if (flag == QLatin1String("SUBBRANCH")) {
        s.where += QStringLiteral(" AND pm.SUBBRANCHIND = ?");
        s.binds << r.userSubBranch;
    }
    return s;
}

QString noteColumns(const PrePrintedLayout &layout)
{
    QString c = QStringLiteral("pc.PARTY_CD, pc.PDATE, pc.CONTNO, pm.PAR_NAME, pm.PAR_ADD1, pm.PAR_ADD2, pm.PAR_ADD3, "
                               "pm.PAR_ADD4, pm.ITAXNO");
    c += layout.needsExchangeSettings ? QStringLiteral(", COALESCE(pmf.SHORTCODE, pc.PARTY_CD)") : QStringLiteral(", pc.PARTY_CD");
    c += layout.needsBranch ? QStringLiteral(", bm.ADD1, bm.ADD2, bm.ADD3, bm.ADD4") : QStringLiteral(", NULL, NULL, NULL, NULL");
    c += layout.needsParameters ? QStringLiteral(", pa.COMP_OFF_NAME, pa.COMP_OFF_EMAIL, pa.COMP_OFF_CONT_NO")
                                : QStringLiteral(", NULL, NULL, NULL");
    return c;
}

PrintedHead headOf(const db::Query &q)
{
    PrintedHead h;
    h.partyCode = q.text(0);
    h.date = q.date(1);
    h.contractNo = q.text(2);
    h.name = q.text(3);
    h.add1 = q.text(4);
    h.add2 = q.text(5);
    h.add3 = q.text(6);
    h.add4 = q.text(7);
    h.pan = q.text(8);
    h.actualCode = q.text(9);
    h.branchAdd1 = q.text(10);
    h.branchAdd2 = q.text(11);
    h.branchAdd3 = q.text(12);
    h.branchAdd4 = q.text(13);
    h.officeName = q.text(14);
    h.officeEmail = q.text(15);
    h.officeContact = q.text(16);
    return h;
}

QString billKey(const QString &client, const QDate &date) { return client + QLatin1Char('|') + date.toString(Qt::ISODate); }

// The bills of the period on the request's exchange, summed per client and date.
QHash<QString, PrintedBills> billSums(db::Database &db, const PrePrintedLayout &layout, const PrePrintedRequest &r)
{
    QString sql = QStringLiteral(
        "SELECT CLIENTID, BDATE, SUM(COALESCE(BROK, 0)), SUM(COALESCE(STAX, 0)), SUM(COALESCE(STAMP, 0)), "
        "SUM(COALESCE(NSETAX, 0)), SUM(COALESCE(STAX_TURN, 0)), SUM(COALESCE(STAX_STAMP, 0)), SUM(COALESCE(NETAMT, 0)) "
        "FROM {CUBILL} WHERE BDATE >= ? AND BDATE <= ? AND EXCHANGE = ?");
    if (layout.dailyMtmBillsOnly)
        sql += QStringLiteral(" AND BILLNO LIKE 'DLYMTM%'");
    sql += QStringLiteral(" GROUP BY CLIENTID, BDATE");
    QHash<QString, PrintedBills> sums;
    auto q = db.query(sql, {r.from, r.to, r.exchange});
    while (q.next())
        sums.insert(billKey(q.text(0), q.date(1)),
                    {q.decimal(2), q.decimal(3), q.decimal(4), q.decimal(5), q.decimal(6), q.decimal(7), q.decimal(8)});
    return sums;
}

// The trades of the selected notes, in the notes' order.
db::Query tradeQuery(db::Database &db, const PrePrintedLayout &layout, const PrePrintedRequest &r)
{
    const Selection s = selection(layout, r);
    return db.query(QStringLiteral("SELECT pc.PARTY_CD, pc.PDATE, t.ORDERNO, t.ORDER_TIME, t.TRADENO, t.TRADE_TIME, "
                                   "t.SECURITYNAME, t.TRN_QTY, t.TRADEPRICE, t.TRN_BROK, c.MKTLOT FROM %1 "
                                   "JOIN {CUTRNMAST} t ON t.CLIENTCODE = pc.PARTY_CD AND t.TRADE_DATE = pc.PDATE "
                                   "AND t.EXCHANGE = pc.EXCHANGE "
                                   "JOIN {CUCONTRACTS} c ON c.CONTNAME = t.SECURITYNAME AND c.EXCHANGE = t.EXCHANGE "
                                   "WHERE %2 AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF') "
                                   "ORDER BY %3, t.TRADE_TIME, t.TRADENO")
                        .arg(s.from, s.where, QString::fromLatin1(Selection::order)),
                    s.binds);
}

// The trade of the current row; refuses one that cannot be printed.
PrintedTrade tradeOf(const db::Query &q, const PrintedHead &note, const Decimal &staxPercent)
{
    PrintedTrade t;
    t.orderNo = numberText(q.value(2));
    t.orderTime = q.text(3);
    t.tradeNo = numberText(q.value(4));
    t.tradeTime = q.text(5);
    t.contract = q.text(6);
    const auto where = [&] {
        return QStringLiteral("client %1, %2, trade %3 (%4)").arg(note.partyCode, noteDateText(note.date), t.tradeNo, t.contract);
    };
    if (q.isNull(7) || q.isNull(8))
        refuse(QStringLiteral("A trade has no quantity or no price: %1. No contract note was printed.").arg(where()));
    t.quantity = q.decimal(7);
    t.price = q.decimal(8);
    t.brokerage = q.decimal(9);
    if (!q.isNull(10)) {
        t.lot = q.decimal(10);
        if (t.lot.sign() == 0)
            refuse(QStringLiteral("The contract %1 has a market lot of 0: %2. No contract note was printed.").arg(t.contract, where()));
    }
    t.serviceTax = t.brokerage * staxPercent / Decimal(100);
    return t;
}

} // namespace

void checkPrePrintedRequest(const PrePrintedRequest &r)
{
    if (!r.from.isValid())
        refuse(QStringLiteral("Enter Trade Date"), QStringLiteral("Text1"));
    if (!r.to.isValid())
        refuse(QStringLiteral("Enter the last trade date of the period."), QStringLiteral("Text4"));
    if (r.to < r.from)
        refuse(QStringLiteral("The period ends on %1, before it begins on %2.").arg(noteDateText(r.to), noteDateText(r.from)),
               QStringLiteral("Text4"));
    if (!r.clientFrom.isEmpty() && r.clientTo.isEmpty())
        refuse(QStringLiteral("Enter the last client of the range that begins with %1.").arg(r.clientFrom), QStringLiteral("Text3"));
}

int writePrePrintedNotes(db::Database &db, const PrePrintedLayout &layout, const PrePrintedRequest &r,
                         const std::function<void(const QString &)> &out)
{
    checkPrePrintedRequest(r);
    // The notes, the bills and the tax percents are read before the trades,
    // whose rows are streamed: a connection reads one result at a time.
    const QHash<QString, PrintedBills> bills = billSums(db, layout, r);
    const Selection s = selection(layout, r);
    QList<PrintedHead> heads;
    {
        auto notes = db.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                                  .arg(noteColumns(layout), s.from, s.where, QString::fromLatin1(Selection::order)),
                              s.binds);
        while (notes.next())
            heads << headOf(notes);
    }
    QHash<QDate, Decimal> staxPercents;
    for (const PrintedHead &head : std::as_const(heads))
        if (!staxPercents.contains(head.date))
            staxPercents.insert(head.date, charges::GetStaxPer(db, head.date, r.exchange));
    static const PrintedBills noBills;

    PrePrintedWriter writer(layout, out, r.withoutTaxes);
    writer.begin();
    if (!heads.isEmpty()) {
        auto trades = tradeQuery(db, layout, r);
        bool tradeAhead = trades.next();
        for (const PrintedHead &head : std::as_const(heads)) {
            const Decimal per = staxPercents.value(head.date);
            writer.startNote(head);
            while (tradeAhead && trades.text(0) == head.partyCode && trades.date(1) == head.date) {
                writer.trade(tradeOf(trades, head, per));
                tradeAhead = trades.next();
            }
            const auto b = bills.constFind(billKey(head.partyCode, head.date));
            writer.endNote(b == bills.constEnd() ? noBills : *b);
        }
    }
    writer.finish();
    return int(heads.size());
}

int runPrePrintedNotes(db::Database &db, const PrePrintedLayout &layout, const PrePrintedRequest &r)
{
    checkPrePrintedRequest(r);
    if (!QFileInfo(programFile(kBatch + QStringLiteral(".sh"))).isFile())
        refuse(report::missingBatchMessage(kBatch) + QStringLiteral(" No contract note was printed."));

    // The printers read Latin-1: a character beyond it prints as "?".
    DocumentFile file(programFile(QStringLiteral("report.txt")));
    QByteArray buffer;
    const int count = writePrePrintedNotes(db, layout, r, [&](const QString &line) {
        const qsizetype at = buffer.size();
        buffer.resize(at + line.size() + 2);
        char *to = buffer.data() + at;
        for (const QChar ch : line)
            *to++ = ch.unicode() < 0x100 ? char(ch.unicode()) : '?';
        *to++ = '\r';
        *to = '\n';
        if (buffer.size() >= 1 << 16) {
            file.write(buffer);
            buffer.clear();
        }
    });
    if (count == 0)
        refuse(QStringLiteral("There is no contract note on %1 from %2 to %3 for the clients chosen. Nothing was printed.")
                   .arg(r.exchange, noteDateText(r.from), noteDateText(r.to)));
    file.write(buffer);
    file.commit();
    if (!report::startPrintBatch(kBatch))
        refuse(report::missingBatchMessage(kBatch));
    return count;
}

} // namespace kovra::contractnotes
