/*
 * Reads trade confirmations from the database into a compact form in memory and turns them into
 * tables, reports, files and mails. The trade rows are matched in code with clients, firms,
 * brokerage rules and charges read beforehand, then merged if asked, sorted, and spread into table
 * columns. Texts are stored once and passed around as indexes, and values shared by many trades
 * sit in a common head, so those lists must stay together with the trades. Export and mailing read
 * the confirmation once and cut each client's or group's part from it. Their client lists come
 * from separate queries, so a listed client may have an empty part, for which no file is written.
 */
#include "reports/Confirmation.h"

#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "core/LineReader.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/RowReader.h"
#include "mail/MailRun.h"
#include "positions/PositionCommon.h"
#include "report/PrinterChoice.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <cstring>
#include <numeric>
#include <vector>

namespace kovra::reports {

using positions::Sql;

const QStringList &confTradeTables()
{
    static const QStringList tables{QStringLiteral("CUTRNMAST"), QStringLiteral("CUCTRNMAST"), QStringLiteral("CUTRNMAST_SUMM")};
    return tables;
}

// Throws a Refusal at the first condition that fails. Equal dates pass and give a range of one
// day.
void checkConfArgs(const ConfArgs &a)
{
    if (!a.from.isValid())
        throw Refusal(QStringLiteral("From Date is Missing"), QStringLiteral("Text4"));
    if (!a.to.isValid())
        throw Refusal(QStringLiteral("To Date is Missing"), QStringLiteral("Text6"));
    if (a.from > a.to)
        throw Refusal(QStringLiteral("From Date is after To Date"), QStringLiteral("Text4"));
    // The table name becomes part of the statement's text, where it cannot be a bound value, so a
    // name outside the list has to be stopped before a statement is built.
    if (!confTradeTables().contains(a.tradeTable))
        throw Refusal(QStringLiteral("Unknown trade table ") + a.tradeTable);
}

namespace {

// The exchange a trade is confirmed under: EXCH_NEW where given, otherwise EXCHANGE. GetConfQry
// uses this one expression both for the column it returns and for its exchange filter, so the two
// agree.
const QString kEff = QStringLiteral("COALESCE(t.EXCH_NEW, t.EXCHANGE)");

// The day summaries keep no time, serial, trade or order number, nor a posting flag.
bool isSummary(const ConfArgs &a) { return a.tradeTable == QLatin1String("CUTRNMAST_SUMM"); }

// The condition names the party table as "p", so a statement using it must give that table this
// alias. Its values are added to binds and have to join the statement together with the condition,
// or the placeholders and values fall out of step.
QString scopeCondition(const BranchScope &scope, QVariantList &binds) { return scope.condition(QStringLiteral("p"), binds); }

} // namespace

// Builds the statement and its values without running it; the database is asked just for the way
// its dialect writes a date parameter. The selected columns are read back by position through
// confrow::Column, so their order and that enum must change together.
ConfQuery GetConfQry(db::Database &db, const ConfArgs &a)
{
    checkConfArgs(a);
    const QString d = db.dialect().dateParam();
    const bool summ = isSummary(a);
    // For the summary table a constant takes the place of a column it lacks: "NULL" for the time,
    // "0" for the serial. The result keeps the same number of columns at the same positions.
    auto col = [&](const char *c, const char *none) { return summ ? QString::fromLatin1(none) : QStringLiteral("t.") + QLatin1String(c); };
    // The clients' names, groups and brokerage methods, the firm's lines, the
    // contracts' lots and the clients' charges are the same on every row of a
    // client, an exchange or a contract: readConfirmation looks them up once
    // rather than joining them to each trade, and values and merges the rows.
    Sql s(QStringLiteral("SELECT %1 AS TRADE_TIME, t.CLIENTCODE AS CLNT, t.INSTRUMENT_TYPE AS INS_TYP, t.STRIKEPRICE AS STK, "
                         "t.SYMBOL, t.EXPIRYDATE, t.TRADE_DATE, t.TRADESTATUS AS TR_ST, t.MULTIPLIER, t.TRN_QTY, t.TRADEPRICE, "
                         "t.NETPRICE, t.TRN_BROK AS BROK, t.OPTIONTYPE, t.SECURITYNAME AS CONTRACT, %2 AS EXCHANGE, %3 AS TRN_SLNO, "
                         "COALESCE(t.USERID, '0') AS USERID, %4 AS TRADENO, %5 AS ORDERNO FROM {%6} t")
              .arg(col("TRADE_TIME", "NULL"), kEff, col("TRN_SLNO", "0"), col("TRADENO", "NULL"), col("ORDERNO", "NULL"), a.tradeTable));
    // COALESCE keeps the trades without a remark: NULL <> 'PS03' is not true in SQL and would drop
    // them. The date parameter is put in twice, and the two values fill the places in the order
    // from, to.
    s.add(QStringLiteral(" WHERE t.TRADE_DATE >= %1 AND t.TRADE_DATE <= %1 AND COALESCE(t.REMARK, ' ') <> 'PS03'").arg(d), {a.from, a.to});
    if (a.exchange != QLatin1String("All"))
        s.add(QStringLiteral(" AND %1 = ?").arg(kEff), {a.exchange});
    // Leaves out trades whose client code is the COMCMID that CUPARA holds for the trade's
    // exchange.
    if (!a.exchangeTrades)
        s.add(QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM {CUPARA} cm WHERE cm.EXCHANGE = t.EXCHANGE AND cm.COMCMID = t.CLIENTCODE)"));
    if (!a.userId.isEmpty())
        s.add(QStringLiteral(" AND t.USERID = ?"), {a.userId});
    if (!a.ctclId.isEmpty())
        s.add(QStringLiteral(" AND SUBSTR(t.CTCLID, 1, 12) = ?"), {a.ctclId});
    // A start code switches the range on, so clientTo has to be set with it. One client is chosen
    // by giving the same code twice, as the export and the mailing do for the file of each client.
    if (!a.clientFrom.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE >= ? AND t.CLIENTCODE <= ?"), {a.clientFrom, a.clientTo});
    if (a.ignoreBfCf)
        s.add(QStringLiteral(" AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF')"));
    if (!a.includeCl)
        s.add(QStringLiteral(" AND COALESCE(t.TRADESTATUS, ' ') <> 'CL'"));
    if (!a.contract.isEmpty())
        s.add(QStringLiteral(" AND t.SECURITYNAME = ?"), {a.contract});
    // Both conditions together pick the trades made on the expiry day itself, not the earlier
    // trades of contracts with that expiry.
    if (a.expiry.isValid())
        s.add(QStringLiteral(" AND t.EXPIRYDATE = %1 AND t.TRADE_DATE = t.EXPIRYDATE").arg(d), {a.expiry});
    if (a.outstanding && !summ)
        s.add(QStringLiteral(" AND t.POSTINGFLAG IS NULL"));
    return ConfQuery{s.text, s.binds};
}

namespace {

// The statement's columns by position, and where the added ones go.
namespace confrow {
// These are the positions of the SELECT list in GetConfQry, counted from 0. kOrderNo must stay
// last, since ConfRowReader sizes its per-column memory as kOrderNo + 1.
enum Column {
    kTradeTime, kClnt, kInsTyp, kStk, kSymbol, kExpiry, kTradeDate, kTrSt, kMultiplier, kQty, kPrice, kNetPrice, kBrok,
    kOptionType, kContract, kExchange, kSerial, kUserId, kTradeNo, kOrderNo
};
} // namespace confrow

// The column names of the finished table in their order. confirmationTable adds its values by
// counting up in the same order, so a name put in here needs its value at the same place there, or
// the later values land under the wrong names.
const QStringList &confirmationFields()
{
    static const QStringList fields = QStringLiteral("TRADE_TIME CLNT PAR_NAME INS_TYP STK SYMBOL EXPIRYDATE TRADE_DATE TR_ST MULTIPLIER "
                                                     "TRN_QTY TRADEPRICE NETPRICE BROK PVALUE SVALUE OPTIONTYPE CONTRACT GROUPCLIENT "
                                                     "COMPANY ADD1 ADD2 ADD3 ADD4 PHNOS BRANCHIND EXCHANGE TRN_SLNO STAX NSETAX STAMP "
                                                     "STAX_TURN USERID TRADENO ORDERNO RW CLIENT")
                                          .split(QLatin1Char(' '));
    return fields;
}

// The firm's name, address lines and phones of each exchange.
QHash<QString, QVariantList> firmLines(db::Database &db)
{
    QHash<QString, QVariantList> out;
    auto q = db.query(QStringLiteral("SELECT EXCHANGE, COMPANY, ADD1, ADD2, ADD3, ADD4, PHNOS FROM {CUPARA}"));
    // The six values keep the order COMPANY to PHNOS, because confirmationTable copies them into
    // its columns by position.
    while (q.next())
        out.insert(q.text(0), {q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6)});
    return out;
}

// The market lot of each contract, by exchange and contract name; a lot of 0 is left out.
QHash<QString, Decimal> contractLots(db::Database &db)
{
    QHash<QString, Decimal> out;
    auto q = db.query(QStringLiteral("SELECT EXCHANGE, CONTNAME, MKTLOT FROM {CUCONTRACTS} WHERE COALESCE(MKTLOT, 0) <> 0"));
    // readConfirmation builds the same "exchange|contract" key for its lookup. A contract not
    // found there gives a zero lot, which leaves its quantity undivided.
    while (q.next())
        out.insert(q.text(0) + QLatin1Char('|') + q.text(1), q.decimal(2));
    return out;
}

// The clients of the confirmation, narrowed by branch, group, code range and
// the user's branch scope, by code.
QHash<QString, ConfClientLines> confClients(db::Database &db, const ConfArgs &a)
{
    // The condition 1 = 1 lets each optional filter below begin with AND, whichever of them are
    // present.
    Sql s(QStringLiteral("SELECT p.PAR_CODE, p.PAR_NAME, p.GROUPCLIENT, p.BRANCHIND FROM {CUPARTYMST} p WHERE 1 = 1"));
    if (!a.branch.isEmpty())
        s.add(QStringLiteral(" AND p.BRANCHIND = ?"), {a.branch});
    if (!a.clientFrom.isEmpty())
        s.add(QStringLiteral(" AND p.PAR_CODE >= ? AND p.PAR_CODE <= ?"), {a.clientFrom, a.clientTo});
    if (!a.group.isEmpty())
        s.add(QStringLiteral(" AND p.GROUPCLIENT = ?"), {a.group});
    QVariantList scopeBinds;
    const QString scope = scopeCondition(a.scope, scopeBinds);
    s.add(scope, scopeBinds);
    QHash<QString, ConfClientLines> out;
    db::RowReader r(db, s.text, s.binds);
    // A missing name, group or branch stays a null string, distinct from an empty one.
    auto text = [&](int c) { return r.isNull(c) ? QString() : r.string(c); };
    while (r.next()) {
        // The last field joins code and name, as in "C01  Alpha". It becomes the CLIENT column,
        // which the report groups by.
        const QString code = r.string(0), name = text(1);
        out.insert(code, {code, name, text(2), text(3), code + QStringLiteral("  ") + name});
    }
    return out;
}

// Whether each client pays the brokerage in the value of a trade ("Pay",
// "Charge"), by client and exchange; a client without the exchange's row
// has no confirmation on it.
QHash<QString, bool> brokerageInValue(db::Database &db, const ConfArgs &a)
{
    // A missing brokerage method falls to ELSE and reads as 0: the client's row still admits its
    // trades, but their values go without brokerage. The map thus tells three cases apart: no row,
    // row without brokerage, row with it.
    Sql s(QStringLiteral("SELECT PARTY_CD, EXCHANGE, CASE WHEN BROKERAGEMETHOD IN ('Pay', 'Charge') THEN 1 ELSE 0 END "
                         "FROM {CUPARTYMST_FIXES} WHERE 1 = 1"));
    if (a.exchange != QLatin1String("All"))
        s.add(QStringLiteral(" AND EXCHANGE = ?"), {a.exchange});
    if (!a.clientFrom.isEmpty())
        s.add(QStringLiteral(" AND PARTY_CD >= ? AND PARTY_CD <= ?"), {a.clientFrom, a.clientTo});
    QHash<QString, bool> out;
    db::RowReader r(db, s.text, s.binds);
    while (r.next())
        out.insert(r.string(0) + QLatin1Char('|') + r.string(1), r.integer(2) != 0);
    return out;
}

// Each client's daily and expiry bill charges of the range, by client and
// exchange: STAX, NSETAX, STAMP, STAX_TURN.
QHash<QString, QVariantList> clientCharges(db::Database &db, const ConfArgs &a)
{
    const QString d = db.dialect().dateParam();
    // The sums are read back as columns 2 to 5 and keep this order up to the four charge columns
    // of the table; WNSETAX supplies the one called NSETAX there. COALESCE keeps a missing amount
    // from affecting the other sums, and the result is one line per client and exchange for the
    // whole range.
    Sql s(QStringLiteral("SELECT PARTY_CD, EXCHANGE, SUM(COALESCE(STAX, 0)), SUM(COALESCE(WNSETAX, 0)), SUM(COALESCE(STAMP, 0)), "
                         "SUM(COALESCE(STAXTURN, 0)) FROM {PARTYTRN} WHERE TR_DATE >= %1 AND TR_DATE <= %1 "
                         "AND SUBSTR(BILLNO, 1, 6) IN ('DLYMTM', 'DLYEXP')")
              .arg(d),
          {a.from, a.to});
    if (!a.clientFrom.isEmpty())
        s.add(QStringLiteral(" AND PARTY_CD >= ? AND PARTY_CD <= ?"), {a.clientFrom, a.clientTo});
    if (a.exchange != QLatin1String("All"))
        s.add(QStringLiteral(" AND EXCHANGE = ?"), {a.exchange});
    s.add(QStringLiteral(" GROUP BY PARTY_CD, EXCHANGE"));
    QHash<QString, QVariantList> out;
    auto q = db.query(s.text, s.binds);
    while (q.next())
        out.insert(q.text(0) + QLatin1Char('|') + q.text(1),
                   {QVariant::fromValue(q.decimal(2)), QVariant::fromValue(q.decimal(3)), QVariant::fromValue(q.decimal(4)),
                    QVariant::fromValue(q.decimal(5))});
    return out;
}

} // namespace

namespace {

// A text of the confirmation's order: a missing one comes before any other.
int compareTexts(const QString &x, const QString &y)
{
    // With x missing alone this gives 0 - 1 = -1, with y missing alone 1 - 0 = 1, and with both
    // missing 0. An empty text that is not null goes on to the ordinary comparison and so follows
    // the missing ones.
    if (x.isNull() || y.isNull())
        return int(y.isNull()) - int(x.isNull());
    return x.compare(y);
}

// The place of each text in the confirmation's order, equal texts alike.
std::vector<quint32> textRanks(const QStringList &texts)
{
    // Sorts the indexes, then numbers the distinct texts from 0 up. The texts null, "B", "A", "B"
    // get the ranks 0, 2, 1, 2. Comparing two ranks then gives the same answer as comparing the
    // texts, and a rank fits in half of a 64-bit key.
    std::vector<quint32> ids(size_t(texts.size()));
    std::iota(ids.begin(), ids.end(), 0u);
    std::sort(ids.begin(), ids.end(), [&](quint32 x, quint32 y) { return compareTexts(texts[x], texts[y]) < 0; });
    std::vector<quint32> rank(ids.size());
    quint32 at = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0 && compareTexts(texts[ids[i - 1]], texts[ids[i]]) != 0)
            ++at;
        rank[ids[i]] = at;
    }
    return rank;
}

// Client by client, then by day and contract ("Date ContractWise") or by
// contract and day, then by time, exchange, serial and price; rows alike keep
// the order they were read in. Each row's key is made once, of whole numbers:
// the places of its texts in the order and its day.
void sortConfirmation(Confirmation &c, bool contractWise)
{
    const std::vector<quint32> text = textRanks(c.texts);
    QStringList codes;
    codes.reserve(qsizetype(c.clients.size()));
    for (const ConfClientLines &l : c.clients)
        codes << l.code;
    const std::vector<quint32> client = textRanks(codes);
    // A missing date gives 0 and comes before the valid ones. The clamp holds the day at
    // 0xfffffffe at most, so that adding 1 still fits in 32 bits; a larger value would spill into
    // the client's half of the key.
    auto dayKey = [](const QDate &d) -> quint64 {
        return d.isValid() ? quint64(std::clamp<qint64>(d.toJulianDay(), 0, 0xfffffffeLL)) + 1 : 0;
    };
    // Two packed numbers settle client, day, contract and time before the other fields are looked
    // at. The serial needs its own flag because a trade without one also has a number in that
    // field.
    struct Key {
        quint64 first, second;
        __int128 price;
        qint64 serial;
        quint32 exchange, index;
        bool hasSerial;
    };
    // each head's part of the key, made once
    struct HeadKey {
        quint64 first, second;
        quint32 client, exchange;
    };
    std::vector<HeadKey> heads;
    heads.reserve(c.heads.size());
    for (const ConfHead &h : c.heads) {
        const quint32 who = client[size_t(h.client)];
        const quint64 day = dayKey(h.day), contract = text[h.contract];
        // Client rank 2, contract rank 5 and day key 7 give first = 2 << 32 | 5 and second = 7 <<
        // 32 when contractWise is off; when it is on, 5 and 7 change places. The low half of
        // second stays free for the time's rank, which differs from trade to trade.
        heads.push_back(
            {quint64(who) << 32 | (contractWise ? day : contract), (contractWise ? contract : day) << 32, who, text[h.exchange]});
    }
    // client by client first, counted into place, then each client's rows sorted on the rest of the key
    std::vector<size_t> start(c.clients.size() + 1, 0);
    // Counts each client's trades one place to the right of its rank, so that the running sum
    // gives the place where each client begins. Clients with 2, 0 and 3 trades give 0, 2, 0, 3 and
    // after the sum 0, 2, 2, 5.
    for (const ConfTrade &t : c.trades)
        ++start[heads[t.head].client + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    // The copy moves on as keys are put in place, while start has to stay unchanged to bound the
    // sorts below.
    std::vector<size_t> fill(start.begin(), start.end() - 1);
    std::vector<Key> keys(c.trades.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const ConfTrade &t = c.trades[i];
        const HeadKey &h = heads[t.head];
        keys[fill[h.client]++] = Key{h.first, h.second | text[t.time], t.price.units(), t.serial, h.exchange, quint32(i), t.hasSerial};
    }
    auto less = [](const Key &x, const Key &y) {
        if (x.first != y.first)
            return x.first < y.first;
        if (x.second != y.second)
            return x.second < y.second;
        if (x.exchange != y.exchange)
            return x.exchange < y.exchange;
        // A trade without a serial comes before those that have one.
        if (x.hasSerial != y.hasSerial)
            return !x.hasSerial;
        if (x.serial != y.serial)
            return x.serial < y.serial;
        if (x.price != y.price)
            return x.price < y.price;
        // The place in the reading order decides between trades otherwise alike. No two keys
        // compare equal, so the unstable std::sort still gives a repeatable order.
        return x.index < y.index;
    };
    for (size_t b = 0; b + 1 < start.size(); ++b)
        std::sort(keys.begin() + qsizetype(start[b]), keys.begin() + qsizetype(start[b + 1]), less);
    std::vector<size_t> order(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        order[i] = keys[i].index;
    keys = {};
    // rows[i] takes rows[order[i]], cycle by cycle, without a second copy of the rows
    std::vector<ConfTrade> &rows = c.trades;
    // With order 2, 0, 1 the row at 0 is held aside, row 2 moves to 0, row 1 moves to 2, and the
    // held row goes to 1. Setting order[at] to at marks a place as done, so the outer loop passes
    // over it later. This relies on order naming each row exactly once.
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == i)
            continue;
        ConfTrade held = std::move(rows[i]);
        size_t at = i;
        while (order[at] != i) {
            const size_t from = order[at];
            rows[at] = std::move(rows[from]);
            order[at] = at;
            at = from;
        }
        rows[at] = std::move(held);
        order[at] = at;
    }
}

// Reads the statement's rows. Rows come client by client, and most values
// stand on the row before: those are taken again rather than made anew, and
// each text is held once in `texts` and given by its index there.
class ConfRowReader {
public:
    // Index 0 stands for a missing text, so the list handed in must already hold its null string
    // there; otherwise the first text added would read as missing. The list is kept by reference
    // and has to outlive the reader, and m_bytes must grow in step with it, since one index serves
    // both.
    ConfRowReader(db::Database &db, const ConfQuery &q, QStringList &texts) : m_r(db, q.sql, q.binds), m_texts(texts)
    {
        for (const QString &s : texts) {
            m_bytes.push_back(s.toUtf8());
            if (!s.isNull())
                m_ids.insert(m_bytes.back(), quint32(m_bytes.size() - 1));
        }
    }
    bool next() { return m_r.next(); }
    bool isNull(int c) const { return m_r.isNull(c); }

    // The index of the column's text in the texts, added there when new; 0 when missing.
    quint32 text(int c)
    {
        if (m_r.isNull(c))
            return 0;
        const QByteArrayView v = m_r.text(c);
        // Looks first at the text this column had last, then in the hash. The shortcut compares
        // bytes and spares both hashing and decoding where a value repeats from row to row.
        quint32 &last = m_lastText[c];
        if (last != 0 && v == QByteArrayView(m_bytes[last]))
            return last;
        // The lookup key borrows the row's bytes without copying them. That is enough for a
        // search; the key stored further down is a copy, because the row's bytes do not last.
        const auto it = m_ids.constFind(QByteArray::fromRawData(v.data(), v.size()));
        if (it != m_ids.cend())
            return last = *it;
        QString s = QString::fromUtf8(v);
        // A text that is given but empty must not turn into a null string, which would make it
        // count as missing in the sort.
        if (s.isNull())
            s = QString::fromLatin1("");
        last = quint32(m_texts.size());
        m_texts << s;
        m_bytes.push_back(v.toByteArray());
        m_ids.insert(m_bytes.back(), last);
        return last;
    }
    QDate date(int c)
    {
        const QByteArrayView v = m_r.text(c);
        // The date is decoded again when the column's bytes differ from the last ones. date() and
        // exact() share the same slot and its set flag, so a column has to be read through one of
        // them and not both.
        Last &l = m_last[c];
        if (!l.set || v != QByteArrayView(l.bytes)) {
            l.bytes = v.toByteArray();
            l.date = m_r.date(c);
            l.set = true;
        }
        return l.date;
    }
    // The number exactly as the engine holds it, from its fixed point where
    // it has one; 0 and `missing` when not given.
    Decimal exact(int c, bool &missing)
    {
        qint64 units = 0;
        int places = 0;
        missing = false;
        // A fixed-point value arrives as a whole number and a count of places: 12345 with 2 places
        // is 123.45. The conversion is repeated when either differs from the last row's. Without a
        // fixed point the general reading is used, and a value it cannot turn into a number counts
        // as 0 without being marked missing.
        if (!m_r.fixedPoint(c, units, places)) {
            missing = m_r.isNull(c);
            return missing ? Decimal() : m_r.decimal(c).value_or(Decimal());
        }
        Last &l = m_last[c];
        if (!l.set || units != l.units || places != l.places) {
            l.units = units;
            l.places = places;
            l.number = FixedDecimal{units, places}.toDecimal();
            l.set = true;
        }
        return l.number;
    }
    qint64 integer(int c) const { return m_r.integer(c); }
    // A trade number's digits, however long (an older company's double aside).
    LongWhole longWhole(int c) const
    {
        // Text that does not parse within kLongWholeDigits digits falls back to the integer
        // reading.
        const auto digits = parseLongWhole(m_r.text(c), kLongWholeDigits);
        return digits ? *digits : LongWhole(m_r.integer(c));
    }
    std::optional<Decimal> decimal(int c) const { return m_r.decimal(c); }

private:
    struct Last {
        bool set = false;
        QByteArray bytes;
        QDate date;
        qint64 units = 0;
        int places = 0;
        Decimal number;
    };
    db::RowReader m_r;
    QStringList &m_texts;
    std::vector<QByteArray> m_bytes; // the texts' own bytes, by index
    QHash<QByteArray, quint32> m_ids;
    Last m_last[confrow::kOrderNo + 1];
    quint32 m_lastText[confrow::kOrderNo + 1] = {};
};

// Bits that tell a value not given from a true 0, as both are stored as 0. The first two go into
// the missing field of a head, the last two into that of a trade, where they have to fit a quint8.
enum Missing { kNoStrike = 1, kNoMultiplier = 2, kNoPrice = 4, kNoNetPrice = 8 };

// "Merge Same Mkt Rate": the trades of a client, contract, day, rate and the
// other keys as one row with the quantities, brokerage and values added, the
// earliest time, net rate, serial, trade and order number that is given.
void mergeSameRate(Confirmation &c)
{
    // the keys' bytes: the head stands for the client, contract, day, status and user, a rate not given for itself
    struct Key {
        __int128 price;
        quint32 head, noPrice;
    };
    // Whether x should replace y as the earliest time. A missing y gives way to x and a missing x
    // does not displace a given y, so a missing time comes last here, the reverse of compareTexts.
    auto lessText = [&](quint32 x, quint32 y) { return y == 0 || (x != 0 && c.text(x).compare(c.text(y)) < 0); };
    QHash<QByteArray, size_t> at;
    std::vector<ConfTrade> merged;
    for (ConfTrade &t : c.trades) {
        Key k;
        // Clears the padding as well as the fields. The key is hashed and compared byte by byte,
        // and leftover bytes in the padding would keep equal trades apart.
        std::memset(&k, 0, sizeof k);
        k.noPrice = (t.missing & kNoPrice) ? 1 : 0;
        k.price = k.noPrice ? 0 : t.price.units();
        k.head = t.head;
        const QByteArray key(reinterpret_cast<const char *>(&k), sizeof k);
        const auto it = at.constFind(key);
        // The first trade of a key becomes the merged row and later ones are added to it. The hash
        // holds its position rather than a pointer, since merged may move its rows in memory as it
        // grows.
        if (it == at.cend()) {
            at.insert(key, merged.size());
            merged.push_back(std::move(t));
            continue;
        }
        ConfTrade &m = merged[*it];
        if (lessText(t.time, m.time))
            m.time = t.time;
        // Values are added, not worked out again, so purchases and sales at one rate keep their
        // own sides. Buying 50 and selling 20 at 100, with a multiplier of 1 and no brokerage,
        // gives quantity 30, purchase value 5000 and sale value 2000.
        m.qty += t.qty;
        m.brok += t.brok;
        m.pValue += t.pValue;
        m.sValue += t.sValue;
        if (!(t.missing & kNoNetPrice) && ((m.missing & kNoNetPrice) || t.netPrice < m.netPrice)) {
            m.netPrice = t.netPrice;
            m.missing &= quint8(~kNoNetPrice);
        }
        if (t.hasSerial && (!m.hasSerial || t.serial < m.serial)) {
            m.serial = t.serial;
            m.hasSerial = true;
        }
        if (t.hasTradeNo && (!m.hasTradeNo || t.tradeNo < m.tradeNo)) {
            m.tradeNo = t.tradeNo;
            m.hasTradeNo = true;
        }
        // orderNo is a place in orderNos, given out in reading order, so the numbers themselves
        // have to be parsed and compared. 0 means that the trade has none.
        if (t.orderNo != 0
            && (m.orderNo == 0
                || Decimal::parse(c.orderNos[t.orderNo]).value_or(Decimal()) < Decimal::parse(c.orderNos[m.orderNo]).value_or(Decimal())))
            m.orderNo = t.orderNo;
    }
    c.trades = std::move(merged);
}

// The heads of the rows read, each held once: a row with the same client,
// contract, day, status and user as the row before takes its head again,
// another looks its own up.
class ConfHeads {
public:
    explicit ConfHeads(std::vector<ConfHead> &heads) : m_heads(heads) {}

    // Returns the index of the head with this row's values, adding it when new. The client and the
    // exchange come from the caller as indexes; the firm is left out of the key because it follows
    // from the exchange. An index is returned rather than a reference, since m_heads may move as
    // it grows.
    quint32 read(ConfRowReader &r, int client, quint32 exchange, int firm)
    {
        using namespace confrow;
        Key k;
        // The padding has to be zero here too, for memcmp and the hash read the key as plain
        // bytes.
        std::memset(&k, 0, sizeof k);
        bool noStrike = false, noMultiplier = false;
        k.strike = r.exact(kStk, noStrike).units();
        k.multiplier = r.exact(kMultiplier, noMultiplier).units();
        // Dates are kept as day numbers so that they can be compared as bytes. An invalid date has
        // a number outside the valid range and comes back invalid from fromJulianDay.
        k.expiry = r.date(kExpiry).toJulianDay();
        k.day = r.date(kTradeDate).toJulianDay();
        k.instrument = r.text(kInsTyp);
        k.symbol = r.text(kSymbol);
        k.status = r.text(kTrSt);
        k.optionType = r.text(kOptionType);
        k.contract = r.text(kContract);
        k.userId = r.text(kUserId);
        k.exchange = exchange;
        k.client = client;
        // The flags belong to the key, so a missing strike price and a strike price of 0 get
        // separate heads.
        k.missing = (noStrike ? kNoStrike : 0) | (noMultiplier ? kNoMultiplier : 0);
        if (m_any && std::memcmp(&k, &m_last, sizeof k) == 0)
            return m_lastHead;
        m_any = true;
        // Has to be set before the lookup, whose key borrows the bytes of m_last instead of
        // copying them.
        m_last = k;
        const auto it = m_at.constFind(QByteArray::fromRawData(reinterpret_cast<const char *>(&m_last), sizeof m_last));
        if (it != m_at.cend())
            return m_lastHead = *it;
        m_lastHead = quint32(m_heads.size());
        // This key is a real copy: one that pointed into m_last would change with the next row and
        // spoil the hash.
        m_at.insert(QByteArray(reinterpret_cast<const char *>(&k), sizeof k), m_lastHead);
        ConfHead &h = m_heads.emplace_back();
        h.instrument = k.instrument;
        h.symbol = k.symbol;
        h.status = k.status;
        h.optionType = k.optionType;
        h.contract = k.contract;
        h.exchange = k.exchange;
        h.userId = k.userId;
        h.client = k.client;
        h.firm = firm;
        h.missing = k.missing;
        h.expiry = QDate::fromJulianDay(k.expiry);
        h.day = QDate::fromJulianDay(k.day);
        h.strike = Decimal::fromUnits(k.strike);
        h.multiplier = Decimal::fromUnits(k.multiplier);
        return m_lastHead;
    }

private:
    // a head's values as bytes, alike exactly when the values are
    struct Key {
        __int128 strike, multiplier;
        qint64 expiry, day;
        quint32 instrument, symbol, status, optionType, contract, exchange, userId;
        qint32 client, missing;
    };
    std::vector<ConfHead> &m_heads;
    QHash<QByteArray, quint32> m_at;
    Key m_last;
    quint32 m_lastHead = 0;
    // Guards the first comparison, as m_last holds no values until a row has been read.
    bool m_any = false;
};

} // namespace

// Refuses if duplicateContract reports one for the first date, then reads the lookups and walks
// the trades once. The steps after the loop depend on their order: merging removes rows, sorting
// moves them, and the charges go to the first row of a client and exchange, so they must be placed
// last.
Confirmation readConfirmation(db::Database &db, const ConfArgs &a)
{
    using namespace confrow;
    if (const auto dup = positions::duplicateContract(db, a.from))
        throw Refusal(*dup);
    const ConfQuery q = GetConfQry(db, a);
    Confirmation out;
    QHash<QString, int> firmOf;
    {
        const QHash<QString, QVariantList> firms = firmLines(db);
        for (auto it = firms.cbegin(); it != firms.cend(); ++it) {
            firmOf.insert(it.key(), int(out.firms.size()));
            out.firms << it.value();
        }
    }
    // The charges and the lots are read just when the options call for them. An empty map leaves
    // the charges at zero or the quantities undivided.
    const QHash<QString, QVariantList> charges = a.withoutTaxes ? QHash<QString, QVariantList>() : clientCharges(db, a);
    const QHash<QString, Decimal> lots = a.actualQty ? contractLots(db) : QHash<QString, Decimal>();
    const QHash<QString, ConfClientLines> clients = confClients(db, a);
    const QHash<QString, bool> payers = brokerageInValue(db, a);
    QHash<QString, int> clientAt; // out.clients by code
    ConfRowReader r(db, q, out.texts);
    ConfHeads heads(out.heads);
    quint32 client = 0, exchange = 0;
    int clientIndex = -1, firm = -1;
    bool payer = false, inValue = false;
    bool started = false;
    while (r.next()) {
        // only the trades of the clients chosen, on an exchange with its parameters and the client's row of it
        const quint32 rowExchange = r.text(kExchange), rowClient = r.text(kClnt);
        // Equal indexes mean equal texts, so no strings are compared here. started is needed
        // because a first row with a missing exchange or client has index 0, the same as the
        // starting values, and would look unchanged.
        const bool newExchange = !started || rowExchange != exchange, newClient = !started || rowClient != client;
        if (newExchange) {
            exchange = rowExchange;
            firm = firmOf.value(out.text(rowExchange), -1);
        }
        if (newClient) {
            client = rowClient;
            const QString &code = out.text(rowClient);
            const auto it = clients.constFind(code);
            if (it == clients.cend()) {
                clientIndex = -1;
            } else {
                // The statement sets no order, so a client may come back after another one.
                // clientAt then returns its existing place, which keeps one entry per client.
                const auto known = clientAt.constFind(code);
                if (known != clientAt.cend()) {
                    clientIndex = *known;
                } else {
                    clientIndex = int(out.clients.size());
                    clientAt.insert(code, clientIndex);
                    out.clients.push_back(*it);
                }
            }
        }
        if (newClient || newExchange) {
            const auto it = payers.constFind(out.text(rowClient) + QLatin1Char('|') + out.text(rowExchange));
            // payer says that the client has a row for this exchange, inValue that brokerage
            // counts in the value. Both depend on the pair, so a change of either side looks them
            // up again.
            payer = it != payers.cend();
            inValue = payer && *it;
        }
        started = true;
        if (firm < 0 || clientIndex < 0 || !payer)
            continue;
        const quint32 head = heads.read(r, clientIndex, rowExchange, firm);
        ConfTrade &t = out.trades.emplace_back();
        t.head = head;
        t.time = r.text(kTradeTime);
        bool noPrice = false, noNetPrice = false, none = false;
        t.qty = r.exact(kQty, none);
        t.price = r.exact(kPrice, noPrice);
        t.netPrice = r.exact(kNetPrice, noNetPrice);
        t.brok = r.exact(kBrok, none);
        t.missing = quint8((noPrice ? kNoPrice : 0) | (noNetPrice ? kNoNetPrice : 0));
        // the value: price × quantity × multiplier, with the brokerage for the clients who pay it
        const Decimal value = (t.price * t.qty * out.heads[head].multiplier + (inValue ? t.brok : Decimal())).abs();
        // The sign of the quantity chooses the side. Buying 10 at 200 with multiplier 1 and
        // brokerage 5 gives 2000 + 5 = 2005 as purchase value; selling 10 gives -2000 + 5, so 1995
        // as sale value. The brokerage is added before abs(), which is why it raises the cost of a
        // purchase and lowers the proceeds of a sale. A quantity of 0 leaves both sides unset.
        if (t.qty.sign() > 0)
            t.pValue = value;
        else if (t.qty.sign() < 0)
            t.sValue = value;
        if ((t.hasSerial = !r.isNull(kSerial)))
            t.serial = r.integer(kSerial);
        if ((t.hasTradeNo = !r.isNull(kTradeNo)))
            t.tradeNo = r.longWhole(kTradeNo);
        if (!r.isNull(kOrderNo)) {
            // The trade keeps the place of its order number, and the number itself is held as text
            // of at most 19 characters. Place 0 is taken to mean none, so the list must not start
            // out empty.
            t.orderNo = quint32(out.orderNos.size());
            out.orderNos << r.decimal(kOrderNo)->toString().left(19);
        }
    }
    if (a.merge)
        mergeSameRate(out);
    if (a.actualQty) {
        // quantities in lots of the contract
        std::vector<Decimal> lot;
        // The lot is looked up once per head, as exchange and contract are the same for the trades
        // of a head.
        lot.reserve(out.heads.size());
        for (const ConfHead &h : out.heads)
            lot.push_back(lots.value(out.text(h.exchange) + QLatin1Char('|') + out.text(h.contract)));
        // A quantity of 150 in a lot of 50 becomes 3; without a lot it stays 150. The values were
        // worked out from the full quantity while reading, so this division does not change them.
        for (ConfTrade &t : out.trades)
            if (!lot[t.head].isZero())
                t.qty /= lot[t.head];
    }
    sortConfirmation(out, a.contractWise);
    // the charges are the client's of the whole range: once per client and exchange
    if (!charges.isEmpty()) {
        QSet<quint64> charged;
        for (ConfTrade &t : out.trades) {
            const ConfHead &h = out.head(t);
            const quint64 key = quint64(quint32(h.client)) << 32 | h.exchange;
            if (charged.contains(key))
                continue;
            // Marked before the lookup, so a client without charges is not searched for again.
            // Since one row carries the sums, a stamp charge of 12 over three trades adds up to 12
            // and not 36.
            charged.insert(key);
            const auto c = charges.constFind(out.client(t).code + QLatin1Char('|') + out.text(h.exchange));
            if (c == charges.cend())
                continue;
            t.charges = int(out.charges.size());
            out.charges.push_back({c->at(0).value<Decimal>(), c->at(1).value<Decimal>(), c->at(2).value<Decimal>(),
                                   c->at(3).value<Decimal>()});
        }
    }
    return out;
}

// Spreads the trades into the columns of confirmationFields. which lists places in c.trades to
// take, in the order given; a null pointer takes them all, and an empty list gives a table with
// its columns but no rows. The confirmation's texts must enter the table before others are
// interned, because trades and heads refer to them by their index.
report::ColumnTable confirmationTable(const Confirmation &c, const std::vector<qsizetype> *which)
{
    using Type = report::ColumnTable::Type;
    report::ColumnTable t;
    // a trade number beyond 64 bits is kept as its text, so such a column holds values as they are
    bool longTradeNo = false;
    // Looks at the whole confirmation even when which picks a part, so that the parts cut from one
    // confirmation have the same column types.
    for (const ConfTrade &r : c.trades)
        longTradeNo = longTradeNo || (r.hasTradeNo && r.tradeNo > LongWhole(std::numeric_limits<qint64>::max()));
    const QStringList &fields = confirmationFields();
    for (const QString &f : fields) {
        Type type = Type::Text;
        int intType = QMetaType::LongLong;
        if (f == u"STK" || f == u"MULTIPLIER" || f == u"TRN_QTY" || f == u"TRADEPRICE" || f == u"NETPRICE" || f == u"BROK"
            || f == u"PVALUE" || f == u"SVALUE" || f == u"STAX" || f == u"NSETAX" || f == u"STAMP" || f == u"STAX_TURN")
            type = Type::Number;
        else if (f == u"EXPIRYDATE" || f == u"TRADE_DATE")
            type = Type::Date;
        else if (f == u"TRN_SLNO" || (f == u"TRADENO" && !longTradeNo))
            type = Type::Integer;
        else if (f == u"TRADENO")
            type = Type::Variant;
        else if (f == u"RW")
            type = Type::Integer, intType = QMetaType::Int;
        t.addColumn(f, type, intType);
    }
    // the confirmation's texts are the table's, its clients' lines and firms' added once each
    t.setTexts(c.texts);
    struct ClientTexts {
        quint32 code, name, group, branch, line;
    };
    std::vector<ClientTexts> clients;
    clients.reserve(c.clients.size());
    for (const ConfClientLines &l : c.clients)
        clients.push_back({t.intern(l.code), t.intern(l.name), t.intern(l.group), t.intern(l.branch), t.intern(l.line)});
    std::vector<std::array<quint32, 6>> firms;
    for (const QVariantList &f : c.firms) {
        std::array<quint32, 6> lines{};
        for (size_t i = 0; i < lines.size(); ++i)
            lines[i] = t.intern(f.value(qsizetype(i)).isNull() ? QString() : f.value(qsizetype(i)).toString());
        firms.push_back(lines);
    }
    std::vector<quint32> orderNos;
    orderNos.reserve(size_t(c.orderNos.size()));
    for (const QString &o : c.orderNos)
        orderNos.push_back(t.intern(o));
    const std::array<Decimal, 4> noCharges{};
    const qsizetype n = which ? qsizetype(which->size()) : qsizetype(c.trades.size());
    t.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const ConfTrade &r = c.trades[size_t(which ? (*which)[size_t(i)] : i)];
        const ConfHead &h = c.head(r);
        const ClientTexts &who = clients[size_t(h.client)];
        int col = 0;
        t.addText(col++, r.time);
        t.addText(col++, who.code);
        t.addText(col++, who.name);
        t.addText(col++, h.instrument);
        t.addNumber(col++, h.strike);
        t.addText(col++, h.symbol);
        t.addDate(col++, h.expiry);
        t.addDate(col++, h.day);
        t.addText(col++, h.status);
        for (const Decimal *d : {&h.multiplier, &r.qty, &r.price, &r.netPrice, &r.brok, &r.pValue, &r.sValue})
            t.addNumber(col++, *d);
        t.addText(col++, h.optionType);
        t.addText(col++, h.contract);
        t.addText(col++, who.group);
        // Without a firm the six columns get text 0, the missing one.
        for (int f = 0; f < 6; ++f)
            t.addText(col++, h.firm < 0 ? 0 : firms[size_t(h.firm)][size_t(f)]);
        t.addText(col++, who.branch);
        t.addText(col++, h.exchange);
        if (r.hasSerial)
            t.addInteger(col++, r.serial);
        else
            t.addNull(col++);
        // A negative index marks a trade that carries no charges. It gets four zeros, which leave
        // the column totals as they are.
        for (const Decimal &x : r.charges < 0 ? noCharges : c.charges[size_t(r.charges)])
            t.addNumber(col++, x);
        t.addText(col++, h.userId);
        // A missing number stays null. 9223372036854775807 is the largest that still goes in as an
        // integer; anything above it is stored as its digits, in the Variant column chosen above
        // for this case.
        if (!r.hasTradeNo)
            t.addNull(col++);
        else if (r.tradeNo <= LongWhole(std::numeric_limits<qint64>::max()))
            t.addInteger(col++, qint64(r.tradeNo));
        else
            t.addValue(col++, QVariant(longWholeText(r.tradeNo)));
        t.addText(col++, orderNos[r.orderNo]);
        t.addInteger(col++, 1);
        t.addText(col++, who.line);
        t.endRow();
    }
    return t;
}

report::ColumnTable confirmationRows(db::Database &db, const ConfArgs &a) { return confirmationTable(readConfirmation(db, a)); }

namespace {

std::shared_ptr<report::Report> confirmationReport(report::ColumnTable rows, const ConfArgs &a, const QString &company)
{
    report::ReportLayout l;
    l.name = a.contractWise ? QStringLiteral("COCONFIRM") : QStringLiteral("COCONFIRMDATE");
    l.title = QStringLiteral("Trade Confirmation");
    l.setText(QStringLiteral("Company"), company);
    l.setText(QStringLiteral("DRANGE"), QStringLiteral("From %1 To %2").arg(DateText::format(a.from), DateText::format(a.to)));
    l.orientation = report::Orientation::Landscape;
    l.linesPerPage = 60;
    const QString money = QStringLiteral("0.00");
    using report::Align;
    auto dateCol = report::textColumn("TRADE_DATE", "Date", 10, QStringLiteral("dd-MM-yyyy"));
    auto contract = report::textColumn("CONTRACT", "Contract", 24);
    // The first two columns follow the sort: contractWise orders by day and then contract, so the
    // date stands first; otherwise the contract does.
    if (a.contractWise)
        l.columns << dateCol << contract;
    else
        l.columns << contract << dateCol;
    l.columns << report::textColumn("TRADE_TIME", "Time", 8) << report::textColumn("TRN_QTY", "Qty", 10, QString(), Align::Right)
              << report::textColumn("TRADEPRICE", "Rate", 12, QStringLiteral("0.0000"), Align::Right)
              << report::textColumn("BROK", "Brok", 10, money, Align::Right, true)
              << report::textColumn("PVALUE", "Buy Value", 14, money, Align::Right, true)
              << report::textColumn("SVALUE", "Sell Value", 14, money, Align::Right, true)
              << report::textColumn("STAX", "S.Tax", 9, money, Align::Right, true)
              << report::textColumn("NSETAX", "Trn.Chg", 9, money, Align::Right, true)
              << report::textColumn("STAMP", "Stamp", 9, money, Align::Right, true)
              << report::textColumn("STAX_TURN", "Tax Turn", 9, money, Align::Right, true);
    report::ReportGroup g;
    // CLIENT holds the code as well as the name, so two clients with the same name remain separate
    // groups.
    g.field = QStringLiteral("CLIENT");
    g.header = QStringLiteral("Client : {value}");
    g.footer = QStringLiteral("Total {value}");
    l.groups << g;
    return std::make_shared<report::Report>(l, std::move(rows));
}

} // namespace

std::shared_ptr<report::Report> confirmationReport(db::Database &db, const ConfArgs &a, const QString &company)
{
    return confirmationReport(confirmationRows(db, a), a, company);
}

QString chooseConfirmationPrinter(report::ReportLayout &layout, bool contractWise, bool skipPrinterSelect,
                                  const QStringList &installedPrinters)
{
    // Returns empty and leaves the layout untouched. skipPrinterSelect has no effect unless the
    // report is contractWise. An empty result further down means that no suitable printer was
    // found, and the layout is unchanged then too.
    if (contractWise && skipPrinterSelect)
        return QString();
    const QString device = report::lastDotMatrixPrinter(installedPrinters);
    if (!device.isEmpty())
        report::selectDotMatrixPrinter(layout, device, contractWise ? 4000 : 3500, 2400);
    return device;
}

// Code C01 on exchange EX1 gives "C01_EX1_CONF_DAV_", the date and ".pdf"; the text form has no
// extension. Code and exchange come from data and pass through checkedPathPart before they become
// part of a file name.
QString confFileName(const QString &code, const QString &exchange, const QDate &from, bool pdf)
{
    return checkedPathPart(code, QStringLiteral("client code")) + QLatin1Char('_') + checkedPathPart(exchange, QStringLiteral("exchange"))
         + QStringLiteral("_CONF_DAV_") + positions::fileDate(from) + (pdf ? QStringLiteral(".pdf") : QString());
}

namespace {

// The trades of the range with their clients, as the export and mail lists read them.
Sql listBase(db::Database &db, const QString &columns, const QString &table, const ConfArgs &a)
{
    const QString d = db.dialect().dateParam();
    // DISTINCT folds a client's many trades into one line, which means callers may sort just by
    // columns they select. The inner join leaves out trades whose client is not in CUPARTYMST. The
    // table name goes in as text, so callers run checkConfArgs first or pass a fixed name.
    Sql s(QStringLiteral("SELECT DISTINCT %1 FROM {%2} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                         "WHERE t.TRADE_DATE >= %3 AND t.TRADE_DATE <= %3")
              .arg(columns, table, d),
          {a.from, a.to});
    if (!a.clientFrom.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE >= ? AND t.CLIENTCODE <= ?"), {a.clientFrom, a.clientTo});
    if (!a.branch.isEmpty())
        s.add(QStringLiteral(" AND p.BRANCHIND = ?"), {a.branch});
    QVariantList binds;
    const QString scope = scopeCondition(a.scope, binds);
    s.add(scope, binds);
    return s;
}

// A fragment made of AND conditions with their values, without a WHERE of its own, so it has to be
// added to a statement from listBase, whose alias t it uses.
Sql exportFilters(const ConfArgs &a)
{
    Sql s;
    if (a.exchange != QLatin1String("All"))
        s.add(QStringLiteral(" AND t.EXCHANGE = ?"), {a.exchange});
    if (!a.userId.isEmpty())
        s.add(QStringLiteral(" AND t.USERID = ?"), {a.userId});
    if (!a.clientGroup.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE IN (SELECT CLIENTCD FROM {ACGROUP} WHERE GROUPID = ?)"), {a.clientGroup});
    return s;
}

QList<ConfClient> readClients(db::Database &db, const Sql &s)
{
    QList<ConfClient> out;
    auto q = db.query(s.text, s.binds);
    // Expects the client code as the first column and the e-mail address as the second.
    while (q.next())
        out << ConfClient{q.text(0), q.text(1)};
    return out;
}

} // namespace

QList<ConfClient> confExportClients(db::Database &db, const ConfArgs &a)
{
    checkConfArgs(a);
    // Reads CUTRNMAST whichever trade table the arguments name, whereas confMailClients follows
    // a.tradeTable. The list just says whom to try: a client whose part of the confirmation is
    // empty gets no file.
    Sql s = listBase(db, QStringLiteral("t.CLIENTCODE, p.EMAILNO"), QStringLiteral("CUTRNMAST"), a);
    s.add(exportFilters(a));
    if (!a.group.isEmpty())
        s.add(QStringLiteral(" AND p.GROUPCLIENT = ?"), {a.group});
    s.add(QStringLiteral(" ORDER BY t.CLIENTCODE, p.EMAILNO"));
    return readClients(db, s);
}

QStringList confExportGroups(db::Database &db, const ConfArgs &a, const QStringList &groups)
{
    checkConfArgs(a);
    Sql s = listBase(db, QStringLiteral("p.GROUPCLIENT"), QStringLiteral("CUTRNMAST"), a);
    s.add(exportFilters(a));
    s.add(QStringLiteral(" AND p.GROUPCLIENT IS NOT NULL"));
    // An empty list means no restriction. Otherwise one placeholder is made per group, so three
    // groups give IN (?, ?, ?) with the three values in the same order.
    if (!groups.isEmpty()) {
        QStringList marks;
        QVariantList binds;
        for (const QString &g : groups) {
            marks << QStringLiteral("?");
            binds << g;
        }
        s.add(QStringLiteral(" AND p.GROUPCLIENT IN (%1)").arg(marks.join(QStringLiteral(", "))), binds);
    }
    s.add(QStringLiteral(" ORDER BY p.GROUPCLIENT"));
    QStringList out;
    auto q = db.query(s.text, s.binds);
    while (q.next())
        out << q.text(0);
    return out;
}

QList<ConfClient> confMailClients(db::Database &db, const ConfArgs &a)
{
    checkConfArgs(a);
    Sql s = listBase(db, QStringLiteral("t.CLIENTCODE, p.EMAILNO"), a.tradeTable, a);
    // The same status and contract conditions as in GetConfQry. They keep clients off the mailing
    // list whose trades would all be left out of the confirmation.
    if (a.ignoreBfCf)
        s.add(QStringLiteral(" AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF')"));
    if (!a.includeCl)
        s.add(QStringLiteral(" AND COALESCE(t.TRADESTATUS, ' ') <> 'CL'"));
    if (!a.contract.isEmpty())
        s.add(QStringLiteral(" AND t.SECURITYNAME = ?"), {a.contract});
    if (!a.group.isEmpty())
        s.add(QStringLiteral(" AND p.GROUPCLIENT = ?"), {a.group});
    s.add(QStringLiteral(" ORDER BY t.CLIENTCODE, p.EMAILNO"));
    return readClients(db, s);
}

namespace {

// The confirmation read once and parted by client (or group), each part in
// the confirmation's order: the files of a run are cut from it rather than
// each read on its own.
class ConfParts {
public:
    ConfParts(db::Database &db, const ConfArgs &a, bool byGroup) : m_all(readConfirmation(db, a))
    {
        // Row numbers are added in rising order, so a part keeps the order of the sorted
        // confirmation. A group's part may hold several clients, still one after another.
        for (size_t i = 0; i < m_all.trades.size(); ++i)
            m_rows[byGroup ? m_all.client(m_all.trades[i]).group : m_all.client(m_all.trades[i]).code].push_back(qsizetype(i));
    }
    report::ColumnTable part(const QString &key) const
    {
        const auto it = m_rows.constFind(key);
        // An unknown key gets an empty list rather than a null pointer, which confirmationTable
        // would take as a request for the whole confirmation.
        if (it == m_rows.cend())
            return confirmationTable(m_all, &m_none);
        return confirmationTable(m_all, &*it);
    }

private:
    Confirmation m_all;
    QHash<QString, std::vector<qsizetype>> m_rows;
    const std::vector<qsizetype> m_none;
};

// One confirmation written whole to `folder`; empty when it lists no trade.
QString writeConfirmation(report::ColumnTable rows, const ConfArgs &a, const QString &company, const QString &folder,
                          const QString &code, bool pdf)
{
    // The empty path tells the callers that nothing was written: the export leaves it out of its
    // list, and the mailing reports that there is no file to send.
    if (rows.isEmpty())
        return QString();
    const auto report = confirmationReport(std::move(rows), a, company);
    const QString path = documentPath(folder, {}, confFileName(code, a.exchange, a.from, pdf));
    if (pdf)
        report->exportPdf(path);
    else
        report->writeText(path);
    return path;
}

} // namespace

QStringList exportConfirmations(db::Database &db, const ConfArgs &a, const QString &company, const QString &folder, bool byGroup,
                                bool pdf, const QStringList &groups)
{
    QStringList files;
    if (byGroup) {
        const QStringList chosen = confExportGroups(db, a, groups);
        ConfArgs every = a;
        // The group filter is lifted so that one reading covers the chosen groups; the parts are
        // then picked by group name. Keeping it would limit the reading to a single group.
        every.group.clear();
        const ConfParts parts(db, every, true);
        for (const QString &g : chosen) {
            ConfArgs one = a;
            one.group = g;
            // Files by group are written as text, whatever pdf says, and carry the group's name
            // where the client code stands otherwise.
            const QString f = writeConfirmation(parts.part(g), one, company, folder, g, false);
            if (!f.isEmpty())
                files << f;
        }
        return files;
    }
    const QList<ConfClient> clients = confExportClients(db, a);
    const ConfParts parts(db, a, false);
    for (const ConfClient &c : clients) {
        ConfArgs one = a;
        // The copy describes the one client of this file; the trades come from the part already
        // read, not from a new query.
        one.clientFrom = one.clientTo = c.code;
        const QString f = writeConfirmation(parts.part(c.code), one, company, folder, c.code, pdf);
        if (!f.isEmpty())
            files << f;
    }
    return files;
}

QString ConfMailResult::message() const
{
    // Failures and missing addresses change the headline; clients without trades do not. With 5
    // sent and 2 without trades the text is the success line, "5 mailed" and "2 without trades,
    // not mailed", and lines with a count of 0 are left out.
    QStringList lines{failed || noAddress ? QStringLiteral("Confirmation mail run finished with problems")
                                          : QStringLiteral("Confirmation Report Emailed to Clients Successfully"),
                      QStringLiteral("%1 mailed").arg(sent)};
    if (noTrades)
        lines << QStringLiteral("%1 without trades, not mailed").arg(noTrades);
    if (noAddress)
        lines << QStringLiteral("%1 without an e-mail address").arg(noAddress);
    if (failed)
        lines << QStringLiteral("%1 not sent").arg(failed);
    return (lines + problems).join(QLatin1Char('\n'));
}

ConfMailResult mailConfirmations(db::Database &db, const ConfArgs &a, const QString &company, const QString &folder,
                                 const QList<ConfClient> &clients, bool pdf, const QString &body,
                                 const std::function<void(const MailMessage &)> &send, const QString &user)
{
    mail::ClientMailing how{QStringLiteral("TradeConfirmation"), a.exchange, a.from, a.to, user};
    how.removeOnceMailed = false;
    mail::ClientMailRun run(db, how, send);
    MailMessage m;
    m.subject = QStringLiteral("Trade Confirmation");
    m.body = body;
    // Read once before the first mail, so the clients of a run get their confirmations from the
    // same state of the data.
    const ConfParts parts(db, a, false);
    // The run is handed a callback that writes the client's file and sets its path. Returning
    // false says that there is nothing to mail, which is the case when the client's part has no
    // trades.
    for (const ConfClient &c : clients)
        run.mail(c.code, c.email, m, [&](QString &file) {
            ConfArgs one = a;
            one.clientFrom = one.clientTo = c.code;
            file = writeConfirmation(parts.part(c.code), one, company, folder, c.code, pdf);
            return !file.isEmpty();
        });
    const mail::ClientMailCounts &t = run.counts();
    // The values fill the result by position, so their order must follow the fields of
    // ConfMailResult.
    return {t.sent, t.failed, t.noAddress, t.nothing, t.problems};
}

} // namespace kovra::reports

namespace kovra::reports {

QPair<QDate, QDate> financialYearDates(db::Database &db)
{
    // Takes the row of the first exchange in sorted order, so the result is the same on each call
    // when the exchanges differ in their years. An empty table gives a pair of invalid dates,
    // which the caller has to check for.
    auto q = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO FROM {CUPARA} ORDER BY EXCHANGE LIMIT 1"));
    if (!q.next())
        return {};
    return {q.date(0), q.date(1)};
}

} // namespace kovra::reports
