/*
 * Classifies trades as jobbing or delivery by FIFO and fills the work table with the result. It
 * works in two stages: planProceed turns the typed boxes into a checked plan and refuses what
 * cannot be run, then runProceed carries that plan out in one transaction. Both take their rows
 * through selection and bfRows, so the checks and the copy follow the same filters. The run reads
 * trades in contract order, gathers consecutive rows into one position, has it classified, and
 * passes it to the Writer. The Writer holds delivery copies back until finish, which must come
 * before the commit.
 */
#include "fifo/FifoRun.h"

#include "common/DayLock.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/RowReader.h"

#include <QHash>

#include <array>

namespace kovra::fifo {

// A named namespace: the folder is built as one unity source.
namespace fiforun_detail {

using positions::Sql;


// The work table's columns as a run writes them.
const QStringList kColumns = {
    QStringLiteral("RUN_NO"),      QStringLiteral("ROW_NO"),       QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"),
    QStringLiteral("EXPIRYDATE"),  QStringLiteral("SECURITYNAME"), QStringLiteral("OPTIONTYPE"),      QStringLiteral("STRIKEPRICE"),
    QStringLiteral("TRADE_DATE"),  QStringLiteral("CLIENTCODE"),   QStringLiteral("TRN_SLNO"),        QStringLiteral("TRN_QTY"),
    QStringLiteral("TRADEPRICE"),  QStringLiteral("NETPRICE"),     QStringLiteral("USERID"),          QStringLiteral("ORDERNO"),
    QStringLiteral("TRADENO"),     QStringLiteral("TRADE_TIME"),   QStringLiteral("ORGCLIENTID"),     QStringLiteral("MULTIPLIER"),
    QStringLiteral("EXCHANGE"),    QStringLiteral("REF_PRICE"),    QStringLiteral("JDFLAG1"),         QStringLiteral("PAR_CODE"),
};

// The values a row carries through the run, as the engine's text, in the
// work table's order from INSTRUMENT_TYPE to REF_PRICE, then the client.
enum Field {
    // The entries from fIns to fRefPrice are also the column numbers of the SELECT in runProceed
    // and the order of kColumns after ROW_NO, so the three must change together. fParty is not a
    // selected column of its own: it takes the trade's own client code.
    fIns, fSymbol, fExpiry, fSecName, fOpt, fStrike, fDate, fClient, fSerial, fQty, fTradePrice, fNetPrice, fUser,
    fOrder, fTradeNo, fTime, fOrgClient, fMultiplier, fExchange, fRefPrice, fParty, kFields
};

// One row's values in one block of text.
class Fields {
public:
    Fields() { m_text.reserve(192); }
    void set(int field, QByteArrayView value)
    {
        // A field has no stored start, only the end of the one before it. A skipped or repeated
        // field would shift the text of its neighbours, so it throws instead.
        if (field != m_filled)
            throw std::logic_error("FIFO row fields are set in order");
        m_text.append(value.data(), value.size());
        m_ends[size_t(field)] = int(m_text.size());
        ++m_filled;
    }
    // Returns a view into this object's text, good only while the object lives unchanged. With
    // "FUT" and "ABCD" set first, the ends are 3 and 7, so field 1 begins at 3 and is 4 bytes
    // long.
    QByteArrayView at(int field) const
    {
        const int begin = field == 0 ? 0 : m_ends[size_t(field - 1)];
        return QByteArrayView(m_text.constData() + begin, m_ends[size_t(field)] - begin);
    }
    // The same values, one replaced (an empty value is null).
    Fields with(int field, QByteArrayView value) const
    {
        // The new value may differ in length and move every later end, so the whole block is built
        // again instead of patched. All fields of the source must have been set.
        Fields out;
        for (int f = 0; f < kFields; ++f)
            out.set(f, f == field ? value : at(f));
        return out;
    }

private:
    QByteArray m_text;
    std::array<int, kFields> m_ends{};
    int m_filled = 0;
};

QByteArray utf8(const QString &s) { return s.toUtf8(); }

// Plain ASCII bytes go to the load as they are; a single byte of 0x80 or above sends the whole
// value through a UTF-8 decode.
void putText(db::BulkLoad &load, QByteArrayView value)
{
    bool ascii = true;
    for (char c : value)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        load.text(value);
    else
        load.text(QString::fromUtf8(value));
}

// The trades a run copies, after FROM: of the exchange, neither brought nor
// carried forward, of the boxes' filters and the operator's reach.
Sql selection(const ProceedPlan &p, bool beforePeriod)
{
    const ProceedRequest &r = p.request;
    // The inner join drops a trade whose client code is not in the party table; the filters on
    // branch, group and reach need that row.
    Sql s(QStringLiteral(" FROM {CUTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE"));
    // A left join, so that a contract without a closing price still comes out, with a null price
    // the callers can refuse by name. A price row without strike or option type counts as strike 0
    // and type 'FX'. Its date is bound here, ahead of the exchange, in the order of the question
    // marks.
    if (beforePeriod)
        s.add(QStringLiteral(" LEFT JOIN {CUDAILYPRICE} c2 ON c2.EXCHANGE = t.EXCHANGE AND c2.WDATE = ? AND c2.CONTNAME = t.SECURITYNAME "
                             "AND COALESCE(c2.STRIKEPRICE, 0) = t.STRIKEPRICE AND COALESCE(c2.OPTIONTYPE, 'FX') = t.OPTIONTYPE"),
              {p.bfDate});
    // A trade with no status counts as an ordinary one; without the COALESCE, a null would fail
    // the NOT IN test and the trade would be lost.
    s.add(QStringLiteral(" WHERE COALESCE(t.TRADESTATUS, '-') NOT IN ('BF', 'CF') AND t.EXCHANGE = ?"), {r.exchange});
    if (r.instruments == Instruments::Futures)
        s.add(QStringLiteral(" AND t.INSTRUMENT_TYPE LIKE 'FUT%'"));
    else if (r.instruments == Instruments::Options)
        s.add(QStringLiteral(" AND t.INSTRUMENT_TYPE LIKE 'OPT%'"));
    // Before the period there is no lower date. When only an expiry date was given, neither branch
    // applies and trades of any date are taken.
    if (beforePeriod)
        s.add(QStringLiteral(" AND t.TRADE_DATE < ?"), {p.from});
    else if (p.from.isValid())
        s.add(QStringLiteral(" AND t.TRADE_DATE >= ? AND t.TRADE_DATE <= ?"), {p.from, p.to});
    if (!r.branch.trimmed().isEmpty())
        s.add(QStringLiteral(" AND COALESCE(p.BRANCHIND, 'HO') = ?"), {r.branch.trimmed()});
    if (!r.group.trimmed().isEmpty())
        s.add(QStringLiteral(" AND p.GROUPCLIENT = ?"), {r.group.trimmed()});
    if (!r.client.trimmed().isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE = ?"), {r.client.trimmed()});
    if (p.expiry.isValid())
        s.add(QStringLiteral(" AND t.EXPIRYDATE >= ?"), {p.expiry});
    s.add(r.scope.condition(QStringLiteral("p")));
    return s;
}

// One open position before the period, grouped as the brought-forward row
// that stands for it.
struct BfRow {
    // Built by positionKey, so that runProceed can find the row from a trade of the same position.
    QString key;
    Fields fields;
    Decimal qty;
    // False when the price join found no closing price for the contract.
    bool priced = false;
    bool unlotted = false; // a multiplier of 0
    QString contract;
};

// The separator keeps neighbouring parts apart: client "AB" with contract "C" must not give the
// key of client "A" with contract "BC". Both sides pass the strike through Decimal rather than
// using the database's text.
QString positionKey(QByteArrayView client, QByteArrayView secName, QByteArrayView opt, const Decimal &strike)
{
    QString k = QString::fromUtf8(client);
    k += QChar(0x1f);
    k += QString::fromUtf8(secName);
    k += QChar(0x1f);
    k += QString::fromUtf8(opt);
    k += QChar(0x1f);
    k += strike.toString();
    return k;
}

// The open positions before the period, one row each (of the branch in the
// summary mode), with the closing price of the day brought forward from.
QList<BfRow> bfRows(db::Database &db, const ProceedPlan &p)
{
    QList<BfRow> out;
    if (!p.request.firstBf || !p.from.isValid())
        return out;
    const bool summary = p.summaryMode();
    // In summary mode the clients of a branch fold into one row, and the lowest client code stands
    // in for them in the party column.
    const QString client = summary ? QStringLiteral("MIN(t.CLIENTCODE)") : QStringLiteral("t.CLIENTCODE");
    const QString by = QStringLiteral("t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.SECURITYNAME, t.OPTIONTYPE, t.STRIKEPRICE, "
                                      "c2.CLOSPRICE, t.EXCHANGE, t.MULTIPLIER");
    Sql s(QStringLiteral("SELECT t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.SECURITYNAME, t.OPTIONTYPE, t.STRIKEPRICE, "
                         "c2.CLOSPRICE, t.EXCHANGE, t.MULTIPLIER, SUM(t.TRN_QTY), AVG(t.REF_PRICE), ")
          + client);
    s.add(selection(p, true));
    // Quantities of 100 and -60 leave one row of 40; 50 and -50 leave none. Price, multiplier and
    // symbol are grouped too, so one position key can have several rows. The ORDER BY numbers
    // count the selected columns from 1, which makes 12 the client, while the reader below counts
    // from 0.
    s.add(QStringLiteral(" GROUP BY ") + (summary ? by : QStringLiteral("t.CLIENTCODE, ") + by)
          + QStringLiteral(" HAVING SUM(t.TRN_QTY) <> 0 ORDER BY 12, 4, 5, 6, 1, 2, 3, 9, 7"));
    const QByteArray bfDate = p.bfDate.isValid() ? p.bfDate.toString(Qt::ISODate).toLatin1() : QByteArray();
    const QByteArray branch = utf8(p.request.branch.trimmed());
    db::RowReader q(db, s.text, s.binds);
    while (q.next()) {
        BfRow b;
        const QByteArray party = q.text(11).toByteArray();
        // The view points into branch or party, so both must outlive its use in this pass.
        const QByteArrayView clientCode = summary ? QByteArrayView(branch) : QByteArrayView(party);
        const QByteArray price = q.text(6).toByteArray();
        b.priced = !q.isNull(6);
        b.qty = q.decimal(9).value_or(Decimal());
        // The average reference price is rounded to 4 places with halves away from zero: 1.00005
        // becomes 1.0001. Without any reference price it stays empty.
        const QByteArray ref = q.isNull(10) ? QByteArray() : utf8(q.decimal(10).value_or(Decimal()).roundHalfAway(4).toString());
        const QByteArray qty = utf8(b.qty.toString());
        b.fields.set(fIns, q.text(0));
        b.fields.set(fSymbol, q.text(1));
        b.fields.set(fExpiry, q.text(2));
        b.fields.set(fSecName, q.text(3));
        b.fields.set(fOpt, q.text(4));
        b.fields.set(fStrike, q.text(5));
        b.fields.set(fDate, bfDate);
        b.fields.set(fClient, clientCode);
        // Serial 1 and the brought-forward date are the same values that take gives the matching
        // lot in runProceed.
        b.fields.set(fSerial, "1");
        b.fields.set(fQty, qty);
        // The 0 only fills the field of an unpriced row. Planning and running both refuse such a
        // row, so it is not written to the work table.
        b.fields.set(fTradePrice, b.priced ? QByteArrayView(price) : QByteArrayView("0"));
        b.fields.set(fNetPrice, b.priced ? QByteArrayView(price) : QByteArrayView("0"));
        // Empty values still have to be set, because the fields accept no gap in their order.
        for (int f : {fUser, fOrder, fTradeNo, fTime, fOrgClient})
            b.fields.set(f, QByteArrayView());
        b.fields.set(fMultiplier, q.text(8));
        b.fields.set(fExchange, q.text(7));
        b.fields.set(fRefPrice, ref);
        b.fields.set(fParty, party);
        b.key = positionKey(clientCode, q.text(3), q.text(4), q.decimal(5).value_or(Decimal()));
        b.contract = q.string(3);
        // A missing multiplier counts as 0 as well.
        b.unlotted = q.decimal(8).value_or(Decimal()).isZero();
        out << b;
    }
    return out;
}

QString bfContractText(const BfRow &b)
{
    return b.contract + QStringLiteral(" of ") + QString::fromUtf8(b.fields.at(fClient));
}

// Writes the classified rows of the run.
class Writer {
public:
    Writer(db::Database &db, qint64 runNo) : m_db(db), m_load(db, QStringLiteral("CUTRN_JDFLAG1"), kColumns), m_runNo(runNo) {}

    // One position's rows: the originals now, the delivery copies once
    // their serials are drawn.
    void position(QList<Lot> &lots, QList<Fields> &fields, ProceedResult &r)
    {
        // Classification may add lots beyond the rows that were read. Each takes the values of the
        // row its copyOf points at, with user and time emptied, which brings the two lists back to
        // equal length.
        for (qsizetype i = fields.size(); i < lots.size(); ++i)
            fields << fields.at(lots.at(i).copyOf).with(fUser, {}).with(fTime, {});
        for (qsizetype i = 0; i < lots.size(); ++i) {
            const Lot &l = lots.at(i);
            // Copies are counted here although they are written later, so the three counts
            // together match the rows written once finish has run.
            count(l, r);
            if (l.isCopy())
                m_copies.append({fields.at(i), l.qty, l.flag});
            else
                write(fields.at(i), l.qty, l.flag, std::nullopt);
        }
    }

    // Call it once, after the last position. Drawing the serials together takes one request for
    // all copies, and gives the copies the highest row numbers, behind all originals. The result
    // is the number of rows written.
    qint64 finish()
    {
        const QList<qint64> serials = m_copies.isEmpty() ? QList<qint64>() : m_db.nextSequences(m_copies.size());
        for (qsizetype i = 0; i < m_copies.size(); ++i)
            write(m_copies.at(i).fields, m_copies.at(i).qty, m_copies.at(i).flag, serials.at(i));
        m_load.finish();
        return m_rowNo;
    }

private:
    struct Copy {
        Fields fields;
        Decimal qty;
        QString flag;
    };

    static void count(const Lot &l, ProceedResult &r)
    {
        if (l.flag == Jobbing)
            ++r.jobbingRows;
        else if (l.flag == Delivery)
            ++r.deliveryRows;
        else
            ++r.unflaggedRows;
    }

    // Values must go out exactly in the order of kColumns. The quantity comes from the lot and not
    // from the stored text, because a split changes it: a trade of 100 split into 60 and 40 still
    // has "100" in its fields.
    void write(const Fields &f, const Decimal &qty, const QString &flag, std::optional<qint64> serial)
    {
        m_load.beginRow(++m_rowNo);
        m_load.integer(m_runNo);
        m_load.integer(m_rowNo);
        for (int i = fIns; i <= fRefPrice; ++i) {
            if (i == fQty)
                m_load.number(qty);
            else if (i == fSerial && serial)
                m_load.integer(*serial);
            else
                putText(m_load, f.at(i));
        }
        m_load.text(flag);
        putText(m_load, f.at(fParty));
    }

    db::Database &m_db;
    db::BulkLoad m_load;
    qint64 m_runNo;
    qint64 m_rowNo = 0;
    QList<Copy> m_copies;
};

} // namespace fiforun_detail

using namespace fiforun_detail;

ProceedPlan planProceed(db::Database &db, const ProceedRequest &r)
{
    ProceedPlan p;
    p.request = r;
    // Read before the trades, so that a run ending while this plan is being made or looked at is
    // noticed when runProceed takes the company.
    p.companyRuns = CompanyRunsSoFar(db, DayRun::Fifo);
    p.from = typedDate(r.fromText, QStringLiteral("Text1"));
    const QDate to = typedDate(r.toText, QStringLiteral("Text2"));
    p.expiry = typedDate(r.expiryText, QStringLiteral("Text9"));
    if (!p.expiry.isValid() && (!p.from.isValid() || !to.isValid()))
        throw Refusal(DateRangeText, QStringLiteral("Text1"));
    // A "Date From" needs its "To Date", and comes before it; a "To Date"
    // alone (with an expiry date) sets no range.
    if (p.from.isValid() && (!to.isValid() || to < p.from))
        throw Refusal(DateRangeText, QStringLiteral("Text2"));
    // A "To Date" without a "Date From" is left out of the plan, so p.to is valid only together
    // with p.from.
    if (p.from.isValid())
        p.to = to;

    // The run reads the period's trades with their clients, often just
    // loaded: the planner measures both first where they changed since last
    // measured, or it plans the join for a few rows and takes minutes.
    db.refreshStaleStatistics({QStringLiteral("CUTRNMAST"), QStringLiteral("CUPARTYMST")});

    // A missing multiplier is refused like a 0. The condition follows directly on the WHERE clause
    // that selection has built.
    Sql zeroLot(QStringLiteral("SELECT DISTINCT t.SECURITYNAME"));
    zeroLot.add(selection(p, false)).add(QStringLiteral(" AND COALESCE(t.MULTIPLIER, 0) = 0 ORDER BY 1"));
    QStringList unlotted;
    for (auto q = db.query(zeroLot.text, zeroLot.binds); q.next();)
        unlotted << q.text(0);
    if (!unlotted.isEmpty())
        throw Refusal(QStringLiteral("Multiplier (lot) of 0 for: %1").arg(unlotted.join(QStringLiteral(", "))), QStringLiteral("Combo3"));

    if (r.firstBf && p.from.isValid()) {
        // The latest priced day, not simply the day before: with "Date From" on a Monday and the
        // last prices on Friday, it is Friday.
        p.bfDate = db.scalar(QStringLiteral("SELECT MAX(WDATE) FROM {CUDAILYPRICE} WHERE EXCHANGE = ? AND WDATE < ?"),
                             {r.exchange, p.from})
                       .toDate();
        // A contract priced twice would match the price join twice and double its quantity, either
        // within one row or as two rows. This has to be ruled out before bfRows is read.
        if (p.bfDate.isValid())
            if (const auto twice = positions::duplicatePrice(db, p.bfDate, r.exchange))
                throw Refusal(*twice, QStringLiteral("Text1"));
        QStringList unpriced;
        // A multiplier of 0 stops at the first position found, while missing prices are collected
        // so that one refusal names them all.
        for (const BfRow &b : bfRows(db, p)) {
            ++p.bfPositions;
            if (b.unlotted)
                throw Refusal(QStringLiteral("Multiplier (lot) of 0 for: %1").arg(bfContractText(b)), QStringLiteral("Combo3"));
            if (!b.priced)
                unpriced << bfContractText(b);
        }
        if (!unpriced.isEmpty()) {
            const QString day = p.bfDate.isValid() ? DateText::format(p.bfDate) : QStringLiteral("any day before ") + DateText::format(p.from);
            throw Refusal(QStringLiteral("Closing Rates Not Found For %1 (brought forward from %2): %3")
                              .arg(r.exchange, day, unpriced.join(QStringLiteral(", "))),
                          QStringLiteral("Text1"));
        }
    }
    Sql any(QStringLiteral("SELECT 1"));
    any.add(selection(p, false)).add(QStringLiteral(" LIMIT 1"));
    // Open positions to bring forward are enough for a run, even when the period itself has no
    // trades.
    if (p.bfPositions == 0 && !db.exists(any.text, any.binds))
        throw Refusal(QStringLiteral("No trades of %1 to classify: the earlier run's rows are kept.").arg(r.exchange),
                      QStringLiteral("Text1"));
    return p;
}

ProceedResult runProceed(db::Database &db, const ProceedPlan &p, const ProceedProgress &progress)
{
    const ProceedRequest &r = p.request;
    const bool summary = p.summaryMode();
    const QByteArray branch = utf8(r.branch.trimmed());
    ProceedResult res;
    // From here to the commit everything belongs to one transaction, and a Refusal thrown on the
    // way leaves before the commit.
    res.bfDate = p.bfDate;
    db::Transaction tx(db);
    // The company's one work table: a second run waits here until this one
    // ends, and is told who runs it once the wait is long; one that ended
    // since the question stands, and this run is refused naming it.
    RefuseIfCompanyTakenSince(TakeCompany(db, DayRun::Fifo, r.user), p.companyRuns, DayRun::Fifo,
                              QStringLiteral("Look at the FIFO classification first; run it again only to replace it."));
    res.runNo = db.nextSequence();
    // The company's one run row, of the run that left the table.
    db.exec(QStringLiteral("INSERT INTO {CUFIFORUN} (KEYNO, RUN_NO, EXCHANGE, MODE, DATE_FROM, DATE_TO, EXPIRY_FROM, BF_DATE, USERID, "
                           "RUN_AT, ROWS_WRITTEN) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0) ON CONFLICT (KEYNO) DO UPDATE SET "
                           "RUN_NO = excluded.RUN_NO, EXCHANGE = excluded.EXCHANGE, MODE = excluded.MODE, DATE_FROM = excluded.DATE_FROM, "
                           "DATE_TO = excluded.DATE_TO, EXPIRY_FROM = excluded.EXPIRY_FROM, BF_DATE = excluded.BF_DATE, "
                           "USERID = excluded.USERID, RUN_AT = excluded.RUN_AT, ROWS_WRITTEN = 0"),
            {res.runNo, r.exchange, r.mode == FifoMode::Period ? QStringLiteral("FIFO-1") : QStringLiteral("FIFO-2"), p.from, p.to,
             p.expiry, p.bfDate, r.user, db::Clock::now(db)});
    // Clears the whole table and not just this exchange, since it holds the rows of one run at a
    // time. It comes after the company is taken, so that no other FIFO run is using it.
    db.exec(QStringLiteral("DELETE FROM {CUTRN_JDFLAG1}"));

    // The positions brought forward, checked again inside the run.
    QHash<QString, QList<BfRow>> bf;
    for (BfRow &b : bfRows(db, p)) {
        if (!b.priced)
            throw Refusal(QStringLiteral("Closing Rates Not Found For %1: %2").arg(r.exchange, bfContractText(b)), QStringLiteral("Text1"));
        // Rows sharing a key, for example with two multipliers, are kept side by side and later
        // join the same position.
        bf[b.key] << b;
        ++res.bfRows;
    }

    Writer out(db, res.runNo);
    QList<Lot> lots;
    QList<Fields> fields;
    // Closes the gathered position. The first trade finds nothing gathered and returns at once.
    // Progress must read the names before the lists are cleared, and classification must come
    // before the writer, which needs the flags and the added copies.
    auto flush = [&] {
        if (lots.isEmpty() && fields.isEmpty())
            return;
        if (progress)
            progress(QString::fromUtf8(fields.first().at(fClient)), QString::fromUtf8(fields.first().at(fSecName)));
        const PositionOutcome o = classifyPosition(lots, r.mode);
        ++res.positions;
        res.zeroPositions += o.zeroSum ? 1 : 0;
        res.splits += o.splits;
        out.position(lots, fields, res);
        lots.clear();
        fields.clear();
    };
    // Adds to both lists together, as the writer expects. The lot is dated before the period and
    // has no time.
    auto take = [&](BfRow &b) {
        Lot l;
        l.date = p.bfDate;
        l.serial = 1;
        l.qty = b.qty;
        lots << l;
        fields << b.fields;
    };

    Sql s(QStringLiteral("SELECT t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.SECURITYNAME, t.OPTIONTYPE, t.STRIKEPRICE, t.TRADE_DATE, "
                         "t.CLIENTCODE, t.TRN_SLNO, t.TRN_QTY, t.TRADEPRICE, t.NETPRICE, t.USERID, t.ORDERNO, t.TRADENO, "
                         "t.TRADE_TIME, t.ORGCLIENTID, t.MULTIPLIER, t.EXCHANGE, t.REF_PRICE"));
    s.add(selection(p, false));
    // Each client's contract together; the rows are numbered in this order
    // (the matching orders them its own way).
    s.add(summary ? QStringLiteral(" ORDER BY t.SECURITYNAME, t.OPTIONTYPE, t.STRIKEPRICE, t.TRADE_DATE, t.TRN_SLNO")
                  : QStringLiteral(" ORDER BY t.CLIENTCODE, t.SECURITYNAME, t.OPTIONTYPE, t.STRIKEPRICE, t.TRADE_DATE, t.TRN_SLNO"));
    {
        db::RowReader q(db, s.text, s.binds, db::RowReader::Meanwhile::Statements); // positions written as they are read
        while (q.next()) {
            // In summary mode each trade carries the branch as its client, so trades of different
            // clients in one contract fall into one position.
            const QByteArrayView client = summary ? QByteArrayView(branch) : q.text(fClient);
            // A new position when its client or contract differs from the last row's.
            const bool same = !fields.isEmpty() && fields.last().at(fClient) == client && fields.last().at(fSecName) == q.text(fSecName)
                              && fields.last().at(fOpt) == q.text(fOpt) && fields.last().at(fStrike) == q.text(fStrike);
            // Rows A/X, A/X, A/Y, B/Y give three positions. The finished one must be flushed
            // before the brought-forward rows of the next are taken, or they would land in the
            // wrong position.
            if (!same) {
                flush();
                const QString key = positionKey(client, q.text(fSecName), q.text(fOpt), q.decimal(fStrike).value_or(Decimal()));
                if (auto it = bf.find(key); it != bf.end()) {
                    for (BfRow &b : *it)
                        take(b);
                    // Removing what was used leaves in bf just the positions that had no trade in
                    // the period, which are handled after the loop.
                    bf.erase(it);
                }
            }
            Lot l;
            l.date = q.date(fDate);
            l.time = q.string(fTime);
            l.serial = q.integer(fSerial);
            l.qty = q.decimal(fQty).value_or(Decimal());
            lots << l;
            Fields f;
            for (int i = fIns; i <= fRefPrice; ++i)
                f.set(i, i == fClient ? client : q.text(i));
            // Keeps the trade's own client, which in summary mode is no longer in fClient.
            f.set(fParty, q.text(fClient));
            fields << f;
            ++res.trades;
        }
        // The last position has no following row to close it.
        flush();
    }
    // Positions open before the period without a trade in it.
    QStringList alone = bf.keys();
    // A hash gives its keys in no fixed order; sorting makes the row numbers repeatable.
    std::sort(alone.begin(), alone.end());
    for (const QString &key : alone) {
        for (BfRow &b : bf[key])
            take(b);
        flush();
    }
    // The delivery copies are written here, so the row count is complete only now.
    const qint64 written = out.finish();
    db.exec(QStringLiteral("UPDATE {CUFIFORUN} SET ROWS_WRITTEN = ? WHERE KEYNO = 1"), {written});
    tx.commit();
    // The planner's figures for the reports; the run stands without them.
    try {
        // Runs after the commit, so a database error here cannot undo the classification and is
        // passed over.
        db.refreshStatisticsIfChanged(QStringLiteral("CUTRN_JDFLAG1"));
    } catch (const db::DbError &) {
    }
    return res;
}

QString proceedDone(const ProceedPlan &plan, const ProceedResult &r)
{
    // the positions netting to nothing are said when there are any
    const QString zero = r.zeroPositions ? QStringLiteral(" (%1 adding up to 0)").arg(r.zeroPositions) : QString();
    // Each arg fills the lowest marker still open, so the calls must keep the order of the
    // numbers. The part about zero positions is empty when there are none.
    return QStringLiteral("Brokerage Flag Successfully Updated\n%1 trades and %2 brought-forward positions of %3 in %4 positions"
                          "%5: %6 jobbing rows, %7 delivery rows, %8 split")
        .arg(r.trades)
        .arg(r.bfRows)
        .arg(plan.request.exchange)
        .arg(r.positions)
        .arg(zero)
        .arg(r.jobbingRows)
        .arg(r.deliveryRows)
        .arg(r.splits)
        + (r.unflaggedRows ? QStringLiteral(", %1 rows of quantity 0 left unclassified").arg(r.unflaggedRows) : QString());
}

const QStringList &workColumns() { return fiforun_detail::kColumns; }

} // namespace kovra::fifo
