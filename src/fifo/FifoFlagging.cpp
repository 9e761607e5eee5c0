#include "fifo/FifoFlagging.h"

#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/KeyedUpdate.h"
#include "db/Database.h"
#include "db/Query.h"
#include "schema/FifoTables.h"

#include <QHash>
#include <algorithm>
#include <map>

namespace kovra::fifo {

namespace fifoflagging {

const QString kWork = QStringLiteral("DAV_CLIENTJDP");

// What the matching reads of a work row and what it changes: the rest of
// the row stays in the work table, written there by the load.
struct WorkRow {
    qint64 rowNo = 0;
    qint64 key = 0;      // how the row is found again (KeyedUpdate)
    QString group;
    Lot lot;
    Decimal readQty;     // as read, to write only what the matching changed
    QString readFlag;
};

// A contract group: client, contract, option type and strike, an empty value
// being one value among the others.
QString groupKey(const db::Query &q, int client, int secName, int option, int strike)
{
    const auto part = [&q](int c, bool number) {
        const QVariant x = q.value(c);
        if (x.isNull() || x.toString().isEmpty())
            return QStringLiteral("\x1e");
        return number ? Decimal::fromVariant(x).toString() : x.toString();
    };
    return part(client, false) + QChar(0x1f) + part(secName, false) + QChar(0x1f) + part(option, false) + QChar(0x1f)
           + part(strike, true);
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

// The work table's columns after ROW_NO, in its order.
QString workColumns()
{
    const db::TableDecl work = schema::fifoFlagWorkTable();
    QStringList cols;
    for (qsizetype i = 1; i < work.columns.size(); ++i)
        cols << work.columns.at(i).name;
    return cols.join(QStringLiteral(", "));
}

// Writes the rows of the trades `filter` picks into the work table, inside
// the database: grouped by `groupBy` and the contract, with the columns
// `fields` (and their binds) between the contract's and the reference price,
// numbered in the order `order` (the work table numbers its rows as they
// come). The second mode keeps a row per reference price, the first
// averages it. Returns the rows written.
qint64 insertGrouped(db::Database &db, const FlagRequest &r, bool beforePeriod, const QString &fields, const QVariantList &fieldBinds,
                     const QString &groupBy, const QString &having, const QString &order)
{
    const bool byRef = r.mode == FifoMode::DayThenPeriod;
    const QString cols = QStringLiteral("t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.SECURITYNAME, t.OPTIONTYPE, t.STRIKEPRICE");
    const QString price = byRef ? QStringLiteral("t.REF_PRICE") : QStringLiteral("AVG(t.REF_PRICE)");
    const QString groupPrice = byRef ? QStringLiteral(", t.REF_PRICE") : QString();
    const Filter f = filter(r, beforePeriod);
    // Each row is written as jobbing, the commonest outcome: the matching
    // starts from none and writes back only the rows that end otherwise.
    return db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3, %4, %5, '%6'").arg(kWork, workColumns(), cols, fields, price, Jobbing)
                       + f.sql
                       + QStringLiteral(" GROUP BY %1, %2%3 %4 ORDER BY %5").arg(groupBy, cols, groupPrice, having, order),
                   fieldBinds + f.binds);
}

// The client's trades of the period, each trade serial one row, then a row
// per contract brought into the period.
void loadTrades(db::Database &db, const FlagRequest &r, FlagResult &out)
{
    // Ordered as grouped, so that one sort serves both.
    const QString byTrade = QStringLiteral("t.TRN_SLNO, t.TRADE_DATE, t.CLIENTCODE, t.TRADEPRICE, t.USERID, t.ORDERNO, t.TRADENO, "
                                           "t.TRADE_TIME, t.ORGCLIENTID, t.EXCHANGE, t.MULTIPLIER");
    const QString contract = QStringLiteral("t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.SECURITYNAME, t.OPTIONTYPE, t.STRIKEPRICE");
    out.tradeRows = insertGrouped(db, r, false,
                                  QStringLiteral("t.TRADE_DATE, t.CLIENTCODE, t.TRN_SLNO, SUM(t.TRN_QTY), t.TRADEPRICE, t.TRADEPRICE, "
                                                 "t.USERID, t.ORDERNO, t.TRADENO, t.TRADE_TIME, t.ORGCLIENTID, t.MULTIPLIER, t.EXCHANGE"),
                                  {}, byTrade, QString(),
                                  byTrade + QStringLiteral(", ") + contract
                                      + (r.mode == FifoMode::DayThenPeriod ? QStringLiteral(", t.REF_PRICE") : QString()));
    out.bfRows = insertGrouped(db, r, true,
                               QStringLiteral("?, t.CLIENTCODE, NULL, SUM(t.TRN_QTY), COALESCE(c.CLOSPRICE, 0), COALESCE(c.CLOSPRICE, 0), "
                                              "NULL, NULL, NULL, NULL, NULL, t.MULTIPLIER, t.EXCHANGE"),
                               {r.dateFrom}, QStringLiteral("t.CLIENTCODE, c.CLOSPRICE, t.EXCHANGE, t.MULTIPLIER"),
                               QStringLiteral("HAVING SUM(t.TRN_QTY) <> 0"),
                               QStringLiteral("t.SECURITYNAME, t.OPTIONTYPE, t.STRIKEPRICE, t.EXCHANGE, t.MULTIPLIER"));
}

// The work table's rows as the matching needs them, in their order; rows
// the load has just written start unflagged.
QList<WorkRow> readWork(db::Database &db, bool loaded)
{
    QList<WorkRow> rows;
    db::Query q = db.query(QStringLiteral("SELECT w.ROW_NO, %1, w.CLIENTCODE, w.SECURITYNAME, w.OPTIONTYPE, w.STRIKEPRICE, w.TRADE_DATE, "
                                          "w.TRADE_TIME, w.TRN_SLNO, w.TRN_QTY, w.JDFLAG1 FROM %2 w ORDER BY w.ROW_NO")
                               .arg(db::KeyedUpdate::rowKeySql(db, QStringLiteral("w"), QStringLiteral("ROW_NO")), kWork));
    while (q.next()) {
        WorkRow w;
        w.rowNo = q.integer(0);
        w.key = q.integer(1);
        w.group = groupKey(q, 2, 3, 4, 5);
        w.lot.date = q.date(6);
        w.lot.time = q.text(7);
        w.lot.serial = q.isNull(8) ? 0 : q.integer(8);
        w.lot.qty = q.decimal(9);
        w.readFlag = q.text(10);
        w.readQty = w.lot.qty;
        if (!loaded)
            w.lot.flag = w.readFlag;
        rows << w;
    }
    return rows;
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

// A delivery copy: the row it copies in the work table, its own quantity
// and flag.
struct Copy {
    qint64 of = 0;
    Decimal qty;
    QString flag;
};

// One contract group, classified in place; its delivery copies are appended
// to `copies`.
int flagGroup(QList<WorkRow> &rows, const QList<int> &group, FifoMode mode, QList<Copy> &copies)
{
    QList<Lot> lots;
    Decimal sum;
    for (int i : group) {
        lots << rows.at(i).lot;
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
            rows[group.at(i)].lot.qty = lots.at(i).qty;
            rows[group.at(i)].lot.flag = lots.at(i).flag;
            continue;
        }
        // A copy of a copy copies the same trade.
        int source = lots.at(i).copyOf;
        while (source >= group.size())
            source = lots.at(source).copyOf;
        copies << Copy{rows.at(group.at(source)).rowNo, lots.at(i).qty, lots.at(i).flag};
    }
    return splits;
}

// Whether a group is matched rather than made jobbing whole: its quantities
// do not add up to 0.
bool matched(const QList<WorkRow> &rows, const QList<int> &group)
{
    Decimal sum;
    for (int i : group)
        sum += rows.at(i).lot.qty;
    return !sum.isZero();
}

FlagResult flagAll(QList<WorkRow> &rows, FifoMode mode, FlagResult out, QList<Copy> &copies, bool &anyMatched)
{
    QHash<QString, QList<int>> groups;
    QStringList order;
    for (int i = 0; i < rows.size(); ++i) {
        auto g = groups.find(rows.at(i).group);
        if (g == groups.end()) {
            order << rows.at(i).group;
            g = groups.insert(rows.at(i).group, {});
        }
        *g << i;
    }
    anyMatched = false;
    for (const QString &k : order) {
        anyMatched = anyMatched || matched(rows, groups.value(k));
        out.splits += flagGroup(rows, groups.value(k), mode, copies);
    }
    const auto count = [&out](const QString &flag) {
        if (flag == Jobbing)
            ++out.jobbing;
        else if (flag == Delivery)
            ++out.delivery;
        else
            ++out.unflagged;
    };
    // A matching leaves no row of quantity 0 in the work table.
    for (const WorkRow &r : rows)
        if (!anyMatched || !r.lot.qty.isZero())
            count(r.lot.flag);
    for (const Copy &c : copies)
        count(c.flag);
    return out;
}

// Writes back what the matching changed: the quantity and flag of the rows
// it changed, found by their key, and the delivery copies, each a copy of
// its row in the work table with a serial of its own (drawn in the order the
// copies were made) and no user.
void writeWork(db::Database &db, const QList<WorkRow> &rows, const QList<Copy> &copies)
{
    // The keyed update names the session's tables, not company tables.
    const QString changes = schema::fifoFlagChangeTable().name;
    const auto unstage = [&db, &changes] {
        db.stageTable(kWork, QString());
        db.stageTable(changes, QString());
    };
    db.stageTable(kWork, kWork);
    db.stageTable(changes, changes);
    try {
        db::KeyedUpdate up(db, kWork, QStringLiteral("ROW_NO"), {QStringLiteral("TRN_QTY"), QStringLiteral("JDFLAG1")}, changes,
                           db::KeyedUpdate::Key::RowId);
        for (const WorkRow &r : rows) {
            if (r.lot.qty == r.readQty && r.lot.flag == r.readFlag)
                continue;
            up.beginRow(r.key);
            up.number(r.lot.qty);
            up.text(r.lot.flag);
        }
        up.finish();
    } catch (...) {
        unstage();
        throw;
    }
    unstage();
    if (copies.isEmpty())
        return;
    const QList<qint64> serials = db.nextSequences(copies.size());
    // The copy's own values are bound; the rest is the copied row's.
    const QStringList own = {QStringLiteral("TRN_SLNO"), QStringLiteral("TRN_QTY"), QStringLiteral("USERID"), QStringLiteral("JDFLAG1")};
    const QStringList names = workColumns().split(QStringLiteral(", "));
    QStringList values;
    for (const QString &c : names)
        values << (own.contains(c) ? QStringLiteral("?") : c);
    const QString insert = QStringLiteral("INSERT INTO %1 (ROW_NO, %2) SELECT ?, %3 FROM %1 WHERE ROW_NO = ?")
                               .arg(kWork, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    qint64 rowNo = 0;
    for (const WorkRow &r : rows)
        rowNo = std::max(rowNo, r.rowNo);
    for (qsizetype i = 0; i < copies.size(); ++i) {
        QVariantList binds{++rowNo};
        for (const QString &c : names) {
            if (c == own.at(0))
                binds << serials.at(i);
            else if (c == own.at(1))
                binds << copies.at(i).qty.toVariant();
            else if (c == own.at(2))
                binds << QVariant();
            else if (c == own.at(3))
                binds << copies.at(i).flag;
        }
        binds << copies.at(i).of;
        db.exec(insert, binds);
    }
}

// Matches what the work table holds and writes back what changed.
FlagResult flagWork(db::Database &db, FifoMode mode, FlagResult out, bool loaded)
{
    QList<WorkRow> rows = readWork(db, loaded);
    QList<Copy> copies;
    bool anyMatched = false;
    out = flagAll(rows, mode, out, copies, anyMatched);
    writeWork(db, rows, copies);
    // Once any group is matched, the rows of quantity 0, of every client
    // and contract, leave the work table; a table of groups that were all
    // jobbing whole keeps them.
    if (anyMatched)
        out.zeroRows = db.exec(QStringLiteral("DELETE FROM %1 WHERE TRN_QTY = 0").arg(kWork));
    return out;
}

// The session's work tables, made before the transaction.
void createWorkTables(db::Database &db)
{
    db.createWorkTable(schema::fifoFlagWorkTable());
    if (db::KeyedUpdate::loadsWorkTable(db))
        db.createWorkTable(schema::fifoFlagChangeTable());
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

    createWorkTables(db);
    db::Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM ") + kWork);
    FlagResult out;
    loadTrades(db, r, out);
    out = flagWork(db, r.mode, out, true);
    tx.commit();
    return out;
}

FlagResult reflagFifoWork(db::Database &db, FifoMode mode)
{
    if (db::KeyedUpdate::loadsWorkTable(db))
        db.createWorkTable(schema::fifoFlagChangeTable());
    db::Transaction tx(db);
    const FlagResult out = flagWork(db, mode, {}, false);
    tx.commit();
    return out;
}

} // namespace kovra::fifo
