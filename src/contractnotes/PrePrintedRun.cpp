/*
 * Turns the contract notes of a period into printed text and passes that text to a print batch.
 * The note heads, the summed bills and the tax percents are read into memory first; the trades are
 * then streamed in the same order as the heads, so one forward pass merges the two. That merge
 * rests on both queries using one Selection, with the same joins, conditions, values and order.
 * Lines go to a sink given by the caller; the file half gathers them in large buffers and commits
 * report.txt only at the end. A fault is thrown as a Refusal, so a refused run never reaches the
 * commit.
 */
#include "contractnotes/PrePrintedRun.h"

#include "charges/TaxMasters.h"
#include "contractnotes/ContractNoteReport.h"
#include "core/Beside.h"
#include "core/DocumentFile.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "core/LineReader.h"
#include "db/CapturedRows.h"
#include "db/Database.h"
#include "db/RowReader.h"
#include "report/TextReport.h"

#include <QFileInfo>
#include <QHash>

namespace kovra::contractnotes {

namespace {

const QString kTitle = QStringLiteral("Contract Note");
const QString kBatch = QStringLiteral("PRINTCONT");

// Never returns, so callers go on as if the tested condition holds. Only the checks of the request
// pass a `field`; faults found in the data leave it empty.
[[noreturn]] void refuse(const QString &text, const QString &field = QString())
{
    throw Refusal(text, field, kTitle, Messages::Icon::Critical);
}

// The notes' rows and conditions, shared by the note query and the trade
// query so that both come in the same order of notes.
struct Selection {
    QString from;
    QString where;
    // One value for each ? of `where`, in the same order. A condition added without its value
    // would shift the values after it.
    QVariantList binds;
    static constexpr const char *order = "pc.CONTNO, pc.PARTY_CD, pc.PDATE";
};

Selection selection(const PrePrintedLayout &layout, const PrePrintedRequest &r)
{
    Selection s;
    // An inner join: a note whose party has no row in CUPARTYMST is absent from the heads and from
    // the trades alike.
    s.from = QStringLiteral("{CUPARTYCONT} pc JOIN {CUPARTYMST} pm ON pm.PAR_CODE = pc.PARTY_CD");
    if (layout.needsExchangeSettings)
        s.from += QStringLiteral(" JOIN {CUPARTYMST_FIXES} pmf ON pmf.PARTY_CD = pc.PARTY_CD AND pmf.EXCHANGE = pc.EXCHANGE");
    // A client whose BRANCHIND is NULL or empty takes the address of branch HO; without the
    // fallback the inner join would drop the client's notes.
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
    // Both ends of the range are included. A first client with no last one cannot get here, as
    // checkPrePrintedRequest refuses it.
    if (!r.clientFrom.isEmpty()) {
        s.where += QStringLiteral(" AND pm.PAR_CODE >= ? AND pm.PAR_CODE <= ?");
        s.binds << r.clientFrom << r.clientTo;
    }
    // The user's scope is added to the branch chosen, not put in its place. With branch B1 chosen
    // by a user scoped to B2, both conditions apply and no note is found.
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

// Gives 17 columns whatever the layout: a join the layout does not use is filled with NULLs, or
// with the party code for column 9, so headOf can read by fixed position.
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

// The indexes are the positions in noteColumns; a column added or moved there must be followed
// here.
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

// A client's bills of a date.
using BillKey = std::pair<QString, QDate>;

// The bills of the period on the request's exchange, summed per client and date.
QHash<BillKey, PrintedBills> billSums(db::Database &db, const PrePrintedLayout &layout, const PrePrintedRequest &r)
{
    // The sums stand in the order of the members of PrintedBills, which is filled from them by
    // position below. COALESCE counts a missing amount as 0, so a group of NULLs still gives a
    // number.
    QString sql = QStringLiteral(
        "SELECT CLIENTID, BDATE, SUM(COALESCE(BROK, 0)), SUM(COALESCE(STAX, 0)), SUM(COALESCE(STAMP, 0)), "
        "SUM(COALESCE(NSETAX, 0)), SUM(COALESCE(STAX_TURN, 0)), SUM(COALESCE(STAX_STAMP, 0)), SUM(COALESCE(NETAMT, 0)) "
        "FROM {CUBILL} WHERE BDATE >= ? AND BDATE <= ? AND EXCHANGE = ?");
    if (layout.dailyMtmBillsOnly)
        sql += QStringLiteral(" AND BILLNO LIKE 'DLYMTM%'");
    sql += QStringLiteral(" GROUP BY CLIENTID, BDATE");
    // An insert replaces an entry with the same key, so this relies on the grouping to give one
    // row per client and date.
    QHash<BillKey, PrintedBills> sums;
    auto q = db.query(sql, {r.from, r.to, r.exchange});
    while (q.next())
        sums.insert({q.text(0), q.date(1)},
                    {q.decimal(2), q.decimal(3), q.decimal(4), q.decimal(5), q.decimal(6), q.decimal(7), q.decimal(8)});
    return sums;
}

// The trades of the selected notes, in the notes' order.
QString tradeSql(const Selection &s)
{
    // A NULL TRADESTATUS is turned into a blank because NULL NOT IN (...) is not true in SQL and
    // would drop the trade. The order begins with the notes' own, which NoteSequence needs, and
    // then goes by time and trade number. A trade without a matching contract on its exchange is
    // not read.
    return QStringLiteral("SELECT pc.PARTY_CD, pc.PDATE, t.ORDERNO, t.ORDER_TIME, t.TRADENO, t.TRADE_TIME, "
                          "t.SECURITYNAME, t.TRN_QTY, t.TRADEPRICE, t.TRN_BROK, c.MKTLOT FROM %1 "
                          "JOIN {CUTRNMAST} t ON t.CLIENTCODE = pc.PARTY_CD AND t.TRADE_DATE = pc.PDATE "
                          "AND t.EXCHANGE = pc.EXCHANGE "
                          "JOIN {CUCONTRACTS} c ON c.CONTNAME = t.SECURITYNAME AND c.EXCHANGE = t.EXCHANGE "
                          "WHERE %2 AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF') "
                          "ORDER BY %3, t.TRADE_TIME, t.TRADENO")
        .arg(s.from, s.where, QString::fromLatin1(Selection::order));
}

using Row = db::CapturedRows::Row;

// How each column of a trade is taken from the read.
const std::vector<db::CapturedRows::As> &tradeColumns()
{
    using As = db::CapturedRows::As;
    // One entry for each of the 11 columns of tradeSql, in its order. PDATE is taken as text
    // because isCurrent compares it as bytes.
    static const std::vector<As> columns{As::Text,   As::Text,   As::Number, As::Text,   As::Number, As::Text,
                                         As::Text,   As::Number, As::Number, As::Number, As::Number};
    return columns;
}

// An order or trade number as its digits (numberText's rule), written into
// `digits` or, for a text that is no number, into `other`.
QByteArrayView numberTextOf(const Row &row, int i, char (&digits)[Decimal::kFixedTextRoom], QByteArray &other)
{
    if (row.isNull(i))
        return {};
    // Three ways are tried in turn: the fixed-point value of the row, the row's text read as a
    // fixed decimal, and a general parse of that text. A text that fails all three is returned
    // unchanged.
    std::optional<Decimal> d;
    qint64 units = 0;
    int places = 0;
    if (row.fixedPoint(i, units, places)) {
        d = FixedDecimal{units, places}.toDecimal();
    } else if (const auto f = FixedDecimal::parse(row.number(i))) {
        d = f->toDecimal();
    } else {
        // Copied because the view returned below may point at it; it has to live as long as the
        // caller uses that view.
        other = row.number(i).toByteArray();
        d = Decimal::parse(QString::fromUtf8(other));
        if (!d)
            return other;
    }
    return QByteArrayView(digits, d->writeString(digits));
}

// Where a trade's order and trade numbers are written as text.
struct TradeScratch {
    // One scratch serves all trades, so a PrintedTrade must be used up before the next tradeOf
    // overwrites these buffers.
    char orderNo[Decimal::kFixedTextRoom], tradeNo[Decimal::kFixedTextRoom];
    QByteArray otherOrderNo, otherTradeNo;
};

// The trade of a row, its texts in the row or in `scratch`; refuses one that
// cannot be printed.
PrintedTrade tradeOf(const Row &row, const PrintedHead &note, const Decimal &staxPercent, TradeScratch &scratch)
{
    PrintedTrade t;
    t.orderNo = numberTextOf(row, 2, scratch.orderNo, scratch.otherOrderNo);
    t.orderTime = row.text(3);
    t.tradeNo = numberTextOf(row, 4, scratch.tradeNo, scratch.otherTradeNo);
    t.tradeTime = row.text(5);
    t.contract = row.text(6);
    // Runs only for a refusal, and reads the trade number and contract through references, so both
    // must be set before it is called.
    const auto where = [&] {
        return QStringLiteral("client %1, %2, trade %3 (%4)")
            .arg(note.partyCode, noteDateText(note.date), QString::fromUtf8(t.tradeNo), QString::fromUtf8(t.contract));
    };
    // Must stay ahead of the two lines below, which dereference the quantity and the price without
    // a test of their own.
    if (row.isNull(7) || row.isNull(8))
        refuse(QStringLiteral("A trade has no quantity or no price: %1. No contract note was printed.").arg(where()));
    t.quantity = *row.decimal(7);
    t.price = *row.decimal(8);
    // A missing brokerage counts as 0, which makes the service tax of the trade 0 too.
    t.brokerage = row.decimal(9).value_or(Decimal());
    // A NULL lot leaves the default of PrintedTrade in place; only a stored 0 is refused.
    if (!row.isNull(10)) {
        t.lot = *row.decimal(10);
        if (t.lot.sign() == 0)
            refuse(QStringLiteral("The contract %1 has a market lot of 0: %2. No contract note was printed.")
                       .arg(QString::fromUtf8(t.contract), where()));
    }
    // The rate is a percentage: brokerage 200 at 18 gives a service tax of 36.
    t.serviceTax = t.brokerage * staxPercent / Decimal(100);
    return t;
}

// The notes written in their order as their trades come: each trade's note
// is started once the notes before it are ended, those without trades too.
class NoteSequence {
public:
    // Only references are kept, so the heads, bills, percents and writer must outlive the
    // sequence, and the heads must not change during it.
    NoteSequence(const QList<PrintedHead> &heads, const QHash<BillKey, PrintedBills> &bills,
                 const QHash<QDate, Decimal> &staxPercents, PrePrintedWriter &writer)
        : m_heads(heads), m_bills(bills), m_staxPercents(staxPercents), m_writer(writer)
    {
    }

    // Moves forward until the open note is the trade's. With notes A, B and C and trades for A and
    // C only, the first trade of C ends A, starts and ends B without trades, then starts C. There
    // is no way back, so trades out of the notes' order would be lost.
    void trade(const Row &row)
    {
        while (!isCurrent(row))
            if (!startNext())
                return; // no note of the trade is left: not printed
        m_writer.trade(tradeOf(row, m_heads.at(m_at - 1), m_staxPercent, m_scratch));
    }
    // Ends the open note and writes those left.
    void finish()
    {
        while (startNext()) {
        }
    }

private:
    bool isCurrent(const Row &row) const
    {
        // a date's text begins yyyy-mm-dd
        const QByteArrayView date = row.text(1);
        // The length is capped because first() may not ask for more than the text holds.
        // "2024-03-05 00:00:00" is compared as "2024-03-05".
        return m_open && row.text(0) == QByteArrayView(m_party)
               && date.first(std::min<qsizetype>(date.size(), 10)) == QByteArrayView(m_date);
    }
    // Ends the open note and starts the next; false when none is left.
    bool startNext()
    {
        // Bills are looked up only when a note ends, as they are printed after its trades. A
        // client without bills on the date gets an empty PrintedBills.
        if (m_open) {
            const PrintedHead &head = m_heads.at(m_at - 1);
            static const PrintedBills noBills;
            const auto b = m_bills.constFind({head.partyCode, head.date});
            m_writer.endNote(b == m_bills.constEnd() ? noBills : *b);
            m_open = false;
        }
        // Calling again after the last note is harmless: m_open is already false, so nothing is
        // ended twice.
        if (m_at == m_heads.size())
            return false;
        const PrintedHead &head = m_heads.at(m_at++);
        // Party and date are kept as bytes so that each trade row can be compared without
        // converting its text.
        m_party = head.partyCode.toUtf8();
        m_date = head.date.toString(Qt::ISODate).toLatin1();
        m_staxPercent = m_staxPercents.value(head.date);
        m_writer.startNote(head);
        m_open = true;
        return true;
    }

    const QList<PrintedHead> &m_heads;
    const QHash<BillKey, PrintedBills> &m_bills;
    const QHash<QDate, Decimal> &m_staxPercents;
    PrePrintedWriter &m_writer;
    // The open note is therefore at m_at - 1.
    qsizetype m_at = 0;   // the notes started
    bool m_open = false;
    QByteArray m_party, m_date;
    Decimal m_staxPercent;
    TradeScratch m_scratch;
};

} // namespace

void checkPrePrintedRequest(const PrePrintedRequest &r)
{
    // Validity is tested before the two dates are compared. A period of a single day, with both
    // dates equal, is accepted.
    if (!r.from.isValid())
        refuse(QStringLiteral("Enter Trade Date"), QStringLiteral("Text1"));
    if (!r.to.isValid())
        refuse(QStringLiteral("Enter the last trade date of the period."), QStringLiteral("Text4"));
    if (r.to < r.from)
        refuse(QStringLiteral("The period ends on %1, before it begins on %2.").arg(noteDateText(r.to), noteDateText(r.from)),
               QStringLiteral("Text4"));
    // A last client without a first is let through; selection then sets no client condition.
    if (!r.clientFrom.isEmpty() && r.clientTo.isEmpty())
        refuse(QStringLiteral("Enter the last client of the range that begins with %1.").arg(r.clientFrom), QStringLiteral("Text3"));
}

int writePrePrintedNotes(db::Database &db, const PrePrintedLayout &layout, const PrePrintedRequest &r,
                         const NoteLineSink &out)
{
    checkPrePrintedRequest(r);
    // The notes, the bills and the tax percents are read before the trades,
    // whose rows are streamed: a connection reads one result at a time.
    const QHash<BillKey, PrintedBills> bills = billSums(db, layout, r);
    const Selection s = selection(layout, r);
    QList<PrintedHead> heads;
    {
        // The block closes this result before the tax percents are read on the same connection.
        auto notes = db.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                                  .arg(noteColumns(layout), s.from, s.where, QString::fromLatin1(Selection::order)),
                              s.binds);
        while (notes.next())
            heads << headOf(notes);
    }
    // One lookup per distinct date: 300 notes over 2 dates ask for the percent twice.
    QHash<QDate, Decimal> staxPercents;
    for (const PrintedHead &head : std::as_const(heads))
        if (!staxPercents.contains(head.date))
            staxPercents.insert(head.date, charges::GetStaxPer(db, head.date, r.exchange));

    PrePrintedWriter writer(layout, out, r.withoutTaxes);
    NoteSequence notes(heads, bills, staxPercents, writer);
    writer.begin();
    if (!heads.isEmpty()) {
        // Takes the same Selection and values as the heads, which keeps both reads in step.
        db::RowReader trades(db, tradeSql(s), s.binds);
        // Nothing here reads the database: the notes are written beside the read.
        db::readBeside(trades, tradeColumns(), [&](const db::CapturedRows &rows) {
            for (qsizetype n = 0; n < rows.rowCount(); ++n)
                notes.trade(rows.row(n));
        });
    }
    // Has to come before writer.finish(): it ends the note still open and writes the notes that
    // had no trades after the last one.
    notes.finish();
    writer.finish();
    return int(heads.size());
}

int writePrePrintedFile(db::Database &db, const PrePrintedLayout &layout, const PrePrintedRequest &r)
{
    checkPrePrintedRequest(r);
    // Tested before the long read, so a missing batch stops the run before any work is done.
    if (report::printBatchFile(kBatch).isEmpty())
        refuse(report::missingBatchMessage(kBatch) + QStringLiteral(" No contract note was printed."));

    // The lines are gathered a megabyte at a time and each megabyte written
    // beside the making of the next.
    DocumentFile file(workFile(QStringLiteral("report.txt")));
    // 1 << 20 is 1,048,576 bytes. Twice that is reserved, so the line that crosses the limit does
    // not make the buffer grow.
    constexpr size_t kChunk = 1 << 20;
    std::vector<char> gathering, writing;
    gathering.reserve(2 * kChunk);
    writing.reserve(2 * kChunk);
    // Declared after the file and the buffers its task refers to, so it is destroyed before them,
    // also when a refusal unwinds the function.
    core::Beside writer;
    // The wait must come first: the running task still reads `writing`, and the swap would change
    // it underneath. After the start, only `gathering` is touched until the next call.
    const auto handOver = [&] {
        writer.wait();
        std::swap(gathering, writing);
        gathering.clear();
        writer.start([&file, &writing] { file.write(writing.data(), qsizetype(writing.size())); });
    };
    const int count = writePrePrintedNotes(db, layout, r, [&](QByteArrayView line) {
        gathering.insert(gathering.end(), line.begin(), line.end());
        gathering.push_back('\r');
        gathering.push_back('\n');
        if (gathering.size() >= kChunk)
            handOver();
    });
    // Passes on the remainder below one chunk; the wait then lets the last write end before the
    // commit.
    handOver();
    writer.wait();
    // Comes before the commit, so an empty selection does not replace an earlier report.txt.
    if (count == 0)
        refuse(QStringLiteral("There is no contract note on %1 from %2 to %3 for the clients chosen. Nothing was printed.")
                   .arg(r.exchange, noteDateText(r.from), noteDateText(r.to)));
    file.commit();
    return count;
}

QString printPrePrintedFile()
{
    const report::PrintOutcome sent = report::printThroughBatch(kBatch);
    // The file is already committed at this point, so a failed batch leaves the new report.txt in
    // place.
    if (!sent.sent)
        refuse(sent.text);
    return sent.text;
}

int runPrePrintedNotes(db::Database &db, const PrePrintedLayout &layout, const PrePrintedRequest &r, QString *printed)
{
    const int count = writePrePrintedFile(db, layout, r);
    const QString sent = printPrePrintedFile();
    // Reached only when the batch sent the notes; after a refusal `printed` keeps its old value.
    if (printed)
        *printed = sent;
    return count;
}

} // namespace kovra::contractnotes
