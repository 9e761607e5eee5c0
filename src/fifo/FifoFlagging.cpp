#include "fifo/FifoFlagging.h"

#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/Query.h"
#include "schema/FifoTables.h"

#include <QHash>
#include <map>

namespace kovra::fifo {

namespace fifoflagging {

// The work table's columns after ROW_NO, in its order.
enum Col {
    cIns, cSymbol, cExpiry, cSecName, cOpt, cStrike, cDate, cClient, cSerial, cQty, cTradePrice, cNetPrice, cUser, cOrder,
    cTradeNo, cTime, cOrgClient, cMultiplier, cExchange, cRefPrice, cFlag, kCols
};

const QString kWork = QStringLiteral("DAV_CLIENTJDP");

struct WorkRow {
    QVariantList v;
    QString flag() const { return v.at(cFlag).toString(); }
    Decimal qty() const { return Decimal::fromVariant(v.at(cQty)); }
};

// A contract group: client, contract, option type and strike, an empty value
// being one value among the others.
QString groupKey(const WorkRow &r)
{
    const auto part = [&r](int c) {
        const QVariant &x = r.v.at(c);
        if (x.isNull() || x.toString().isEmpty())
            return QStringLiteral("\x1e");
        return c == cStrike ? Decimal::fromVariant(x).toString() : x.toString();
    };
    return part(cClient) + QChar(0x1f) + part(cSecName) + QChar(0x1f) + part(cOpt) + QChar(0x1f) + part(cStrike);
}

// What the trade rows and the brought-forward rows share after FROM.
struct Filter {
    QString sql;
    QVariantList binds;
};

Filter filter(const FlagRequest &r, bool beforePeriod)
{
    Filter f;
    f.sql = QStringLiteral(" FROM {CUTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE");
    if (beforePeriod) {
        f.sql += QStringLiteral(" LEFT JOIN {CUDAILYPRICE} c ON c.WDATE = ? AND c.CONTNAME = t.SECURITYNAME AND c.EXCHANGE = t.EXCHANGE "
                                "AND COALESCE(c.STRIKEPRICE, 0) = COALESCE(t.STRIKEPRICE, 0) "
                                "AND COALESCE(c.OPTIONTYPE, 'FX') = COALESCE(t.OPTIONTYPE, 'FX')");
        f.binds << r.closeDatePrev;
    }
    f.sql += QStringLiteral(" WHERE t.CLIENTCODE = ? AND t.TRADESTATUS NOT IN ('BF', 'CF')");
    f.binds << r.client.trimmed();
    if (!r.instrumentPrefix.trimmed().isEmpty()) {
        f.sql += QStringLiteral(" AND SUBSTR(t.INSTRUMENT_TYPE, 1, ?) = ?");
        f.binds << r.instrumentPrefix.trimmed().size() << r.instrumentPrefix.trimmed();
    }
    if (r.expiry.isValid()) {
        f.sql += QStringLiteral(" AND t.EXPIRYDATE = ?");
        f.binds << r.expiry;
    }
    if (beforePeriod) {
        f.sql += QStringLiteral(" AND t.TRADE_DATE < ? AND t.EXPIRYDATE >= ?");
        f.binds << r.dateFrom << r.dateFrom;
    } else {
        f.sql += QStringLiteral(" AND t.TRADE_DATE >= ? AND t.TRADE_DATE <= ?");
        f.binds << r.dateFrom << r.dateTo;
    }
    return f;
}

QList<WorkRow> read(db::Database &db, const QString &sql, const QVariantList &binds)
{
    QList<WorkRow> rows;
    db::Query q = db.query(sql, binds);
    while (q.next()) {
        WorkRow w;
        for (int i = 0; i < kCols; ++i)
            w.v << q.value(i);
        rows << w;
    }
    return rows;
}

// The rows of the trades `filter` picks, grouped by contract and by
// `groupBy`, with the columns `fields` between the contract's and the
// reference price; `tail` follows the grouping. The second mode keeps a row
// per reference price, the first averages it.
QList<WorkRow> readGrouped(db::Database &db, const FlagRequest &r, bool beforePeriod, const QString &fields, const QString &groupBy,
                           const QString &tail)
{
    const bool byRef = r.mode == FifoMode::DayThenPeriod;
    const QString cols = QStringLiteral("t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.SECURITYNAME, t.OPTIONTYPE, t.STRIKEPRICE");
    const QString price = byRef ? QStringLiteral("t.REF_PRICE") : QStringLiteral("AVG(t.REF_PRICE)");
    const QString groupPrice = byRef ? QStringLiteral(", t.REF_PRICE") : QString();
    const Filter f = filter(r, beforePeriod);
    return read(db,
                QStringLiteral("SELECT %1, %2, %3, NULL").arg(cols, fields, price) + f.sql
                    + QStringLiteral(" GROUP BY %1, %2%3 %4").arg(cols, groupBy, groupPrice, tail),
                f.binds);
}

QList<WorkRow> loadTrades(db::Database &db, const FlagRequest &r, FlagResult &out)
{
    // Each trade serial is one row.
    QList<WorkRow> rows = readGrouped(db, r, false,
                                      QStringLiteral("t.TRADE_DATE, t.CLIENTCODE, t.TRN_SLNO, SUM(t.TRN_QTY), t.TRADEPRICE, t.TRADEPRICE, "
                                                     "t.USERID, t.ORDERNO, t.TRADENO, t.TRADE_TIME, t.ORGCLIENTID, t.MULTIPLIER, t.EXCHANGE"),
                                      QStringLiteral("t.TRADE_DATE, t.CLIENTCODE, t.TRN_SLNO, t.TRADEPRICE, t.USERID, t.ORDERNO, t.TRADENO, "
                                                     "t.TRADE_TIME, t.ORGCLIENTID, t.EXCHANGE, t.MULTIPLIER"),
                                      QStringLiteral("ORDER BY t.TRN_SLNO, t.TRADE_DATE"));
    out.tradeRows = rows.size();
    QList<WorkRow> bf = readGrouped(db, r, true,
                                    QStringLiteral("NULL, t.CLIENTCODE, NULL, SUM(t.TRN_QTY), COALESCE(c.CLOSPRICE, 0), COALESCE(c.CLOSPRICE, 0), "
                                                   "NULL, NULL, NULL, NULL, NULL, t.MULTIPLIER, t.EXCHANGE"),
                                    QStringLiteral("t.CLIENTCODE, c.CLOSPRICE, t.EXCHANGE, t.MULTIPLIER"),
                                    QStringLiteral("HAVING SUM(t.TRN_QTY) <> 0 "
                                                   "ORDER BY t.SECURITYNAME, t.OPTIONTYPE, t.STRIKEPRICE, t.EXCHANGE, t.MULTIPLIER"));
    for (WorkRow &w : bf)
        w.v[cDate] = r.dateFrom;
    out.bfRows = bf.size();
    return rows + bf;
}

QList<WorkRow> readWork(db::Database &db)
{
    const db::TableDecl work = schema::fifoFlagWorkTable();
    QStringList cols;
    for (qsizetype i = 1; i < work.columns.size(); ++i)
        cols << work.columns.at(i).name;
    return read(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY ROW_NO").arg(cols.join(QStringLiteral(", ")), kWork), {});
}

Lot lotOf(const WorkRow &r)
{
    Lot l;
    l.date = db::Query::toDate(r.v.at(cDate));
    l.time = r.v.at(cTime).toString();
    l.serial = r.v.at(cSerial).isNull() ? 0 : db::Query::toInteger(r.v.at(cSerial));
    l.qty = r.qty();
    l.flag = r.flag();
    return l;
}

// Matches the open lots among `members` and gives each delivery copy the time
// of the lot it was split from, so that a later pass walks it in its place.
int match(QList<Lot> &lots, const QList<int> &members)
{
    QList<int> open;
    for (int i : members)
        if (lots.at(i).flag.isEmpty())
            open << i;
    if (open.isEmpty())
        return 0;
    const qsizetype before = lots.size();
    const int splits = matchGroup(lots, open);
    for (qsizetype i = before; i < lots.size(); ++i)
        lots[i].time = lots.at(lots.at(i).copyOf).time;
    return splits;
}

// One contract group, classified in place; delivery copies are appended to
// `rows` without their serial.
int flagGroup(QList<WorkRow> &rows, const QList<int> &group, FifoMode mode)
{
    QList<Lot> lots;
    Decimal sum;
    for (int i : group) {
        lots << lotOf(rows.at(i));
        sum += lots.last().qty;
    }
    QList<int> all;
    for (int i = 0; i < lots.size(); ++i)
        all << i;
    int splits = 0;
    const auto reopen = [&lots] {
        bool any = false;
        for (Lot &l : lots)
            if (l.flag == Delivery) {
                l.flag.clear();
                any = true;
            }
        return any;
    };
    if (sum.isZero()) {
        for (Lot &l : lots)
            l.flag = Jobbing;
    } else if (mode == FifoMode::Period) {
        reopen();
        splits += match(lots, all);
    } else {
        std::map<QDate, QList<int>> byDate;
        for (int i : all)
            if (lots.at(i).flag.isEmpty())
                byDate[lots.at(i).date] << i;
        for (const auto &[date, members] : byDate)
            splits += match(lots, members);
        if (reopen()) {
            all.clear();
            for (int i = 0; i < lots.size(); ++i)
                all << i;
            splits += match(lots, all);
        }
    }
    for (int i = 0; i < lots.size(); ++i) {
        if (i < group.size()) {
            WorkRow &r = rows[group.at(i)];
            r.v[cQty] = lots.at(i).qty.toVariant();
            r.v[cFlag] = lots.at(i).flag;
            continue;
        }
        // A delivery copy: the trade's columns, its own quantity and flag, no user.
        WorkRow copy = rows.at(group.at(lots.at(i).copyOf));
        copy.v[cQty] = lots.at(i).qty.toVariant();
        copy.v[cFlag] = lots.at(i).flag;
        copy.v[cUser] = QVariant();
        copy.v[cSerial] = QVariant();
        rows << copy;
    }
    return splits;
}

FlagResult flagAll(db::Database &db, QList<WorkRow> &rows, FifoMode mode, FlagResult out)
{
    QHash<QString, QList<int>> groups;
    QStringList order;
    for (int i = 0; i < rows.size(); ++i) {
        const QString k = groupKey(rows.at(i));
        if (!groups.contains(k))
            order << k;
        groups[k] << i;
    }
    const qsizetype originals = rows.size();
    for (const QString &k : order)
        out.splits += flagGroup(rows, groups.value(k), mode);
    // The copies' serials, in the order they were made.
    const qsizetype copies = rows.size() - originals;
    if (copies > 0) {
        const QList<qint64> serials = db.nextSequences(copies);
        for (qsizetype i = 0; i < copies; ++i)
            rows[originals + i].v[cSerial] = serials.at(i);
    }
    for (const WorkRow &r : rows) {
        if (r.flag() == Jobbing)
            ++out.jobbing;
        else if (r.flag() == Delivery)
            ++out.delivery;
        else
            ++out.unflagged;
    }
    return out;
}

void writeWork(db::Database &db, const QList<WorkRow> &rows)
{
    const db::TableDecl work = schema::fifoFlagWorkTable();
    QStringList names;
    for (const db::Column &c : work.columns)
        names << c.name;
    db.exec(QStringLiteral("DELETE FROM ") + kWork);
    // The bulk load names the session's table, not a company table.
    db.stageTable(kWork, kWork);
    try {
        db::BulkLoad load(db, kWork, names);
        qint64 n = 0;
        for (const WorkRow &r : rows) {
            load.beginRow(++n);
            load.integer(n);
            for (int i = 0; i < kCols; ++i) {
                const QVariant &v = r.v.at(i);
                const db::Column &c = work.columns.at(i + 1);
                if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
                    load.null();
                else if (c.type == db::ColumnType::Date)
                    load.date(db::Query::toDate(v));
                else if (c.type == db::ColumnType::Numeric)
                    load.number(Decimal::fromVariant(v));
                else if (c.type == db::ColumnType::Integer)
                    load.integer(db::Query::toInteger(v));
                else
                    load.text(v.toString());
            }
        }
        load.finish();
    } catch (...) {
        db.stageTable(kWork, QString());
        throw;
    }
    db.stageTable(kWork, QString());
}

} // namespace fifoflagging

using namespace fifoflagging;

FlagResult runFifoFlagging(db::Database &db, const FlagRequest &r)
{
    if (!r.dateFrom.isValid() || !r.dateTo.isValid() || r.dateTo < r.dateFrom)
        throw Refusal(DateRangeText, QStringLiteral("Text1"));
    // A contract priced twice on the day would be carried in twice.
    db::Query twice = db.query(
        QStringLiteral("SELECT c.CONTNAME, COALESCE(c.OPTIONTYPE, 'FX'), COALESCE(c.STRIKEPRICE, 0), c.EXCHANGE FROM {CUDAILYPRICE} c "
                       "WHERE c.WDATE = ? AND c.CONTNAME IN (SELECT t.SECURITYNAME FROM {CUTRNMAST} t WHERE t.CLIENTCODE = ? "
                       "AND t.TRADE_DATE < ? AND t.EXPIRYDATE >= ?) "
                       "GROUP BY c.CONTNAME, COALESCE(c.OPTIONTYPE, 'FX'), COALESCE(c.STRIKEPRICE, 0), c.EXCHANGE HAVING COUNT(*) > 1 "
                       "ORDER BY 1, 2, 3, 4"),
        {r.closeDatePrev, r.client.trimmed(), r.dateFrom, r.dateFrom});
    QStringList named;
    while (twice.next())
        named << twice.text(0);
    if (!named.isEmpty())
        throw Refusal(QStringLiteral("The closing price of %1 on %2 is given twice: correct the closing prices first.")
                          .arg(named.join(QStringLiteral(", ")), DateText::format(r.closeDatePrev)),
                      QStringLiteral("Text1"));

    db.createWorkTable(schema::fifoFlagWorkTable());
    db::Transaction tx(db);
    FlagResult out;
    QList<WorkRow> rows = loadTrades(db, r, out);
    out = flagAll(db, rows, r.mode, out);
    writeWork(db, rows);
    tx.commit();
    return out;
}

FlagResult reflagFifoWork(db::Database &db, FifoMode mode)
{
    db::Transaction tx(db);
    QList<WorkRow> rows = readWork(db);
    const FlagResult out = flagAll(db, rows, mode, {});
    writeWork(db, rows);
    tx.commit();
    return out;
}

} // namespace kovra::fifo
