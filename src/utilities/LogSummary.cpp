/*
 * Turns the client and voucher change logs into three things: one day's counts, lists of rows for
 * a date range, and the cells that differ between successive rows. Each row function first checks
 * its range through checkLogRange, then queries with the shared half-open condition and returns
 * plain QVariant rows. Those rows carry no headings, so their cell order must stay in step with
 * the matching column function. Dates and amounts stay typed values, and the display patterns
 * travel separately in LogColumn. logStatus links the LogChange kinds to the STATUS words in the
 * queries.
 */
#include "utilities/LogSummary.h"

#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Query.h"
#include "reports/TradeReportCommon.h"

namespace kovra::utilities {

namespace logsummary {

// Patterns are only attached to columns here; the rows themselves are never formatted with them.
const QString kDay = QStringLiteral("dd-MM-yyyy");
const QString kAmount = QStringLiteral("0.00");

// A log row belongs to a day by the calendar day of its CHNGDATE, whatever its
// time: the range takes from the first day's start to the day after the last.
QString inRange(const QString &column) { return QStringLiteral(" %1 >= ? AND %1 < ? ").arg(column); }

// Leaves each pattern empty. Callers set patterns afterwards by index, so moving a heading means
// moving its index too.
QList<LogColumn> columns(std::initializer_list<const char *> headings)
{
    QList<LogColumn> out;
    for (const char *h : headings)
        out.append({QString::fromLatin1(h), QString()});
    return out;
}

// The day of a stamp (a client log's CHNGDATE holds the time of the save too).
QVariant dayOf(const QVariant &v)
{
    // A null stamp stays null, so the cell is empty instead of holding an invalid date.
    if (v.isNull())
        return QVariant();
    const QDate d = db::Query::toDate(v);
    // A value that yields no valid date also becomes null.
    return d.isValid() ? QVariant(d) : QVariant();
}

// Keeps an absent amount distinct from a real zero: null stays null, 0 becomes a Decimal 0.
QVariant amountOf(const QVariant &v) { return v.isNull() ? QVariant() : QVariant::fromValue(Decimal::fromVariant(v)); }

// Two log texts joined by a blank, as the address lines are shown.
QString joined(const QVariant &a, const QVariant &b) { return a.toString() + QLatin1Char(' ') + b.toString(); }

} // namespace logsummary

// The words are bound into STATUS comparisons and used as hash keys in logCounts, so they must
// match the logged spelling exactly.
QString logStatus(LogChange change)
{
    switch (change) {
    case LogChange::New: return QStringLiteral("ADD");
    case LogChange::Change: return QStringLiteral("CHANGE");
    case LogChange::Deleted: return QStringLiteral("DELETE");
    }
    // Reached only by a value outside the enum, such as one cast from an int.
    return QString();
}

LogCounts logCounts(db::Database &db, const QDate &day, const QString &exchange)
{
    LogCounts out;
    // Returns before any query; the arrays are value-initialised, so all six counts are 0.
    if (!day.isValid())
        return out;
    // For 5 March this binds 5 March and 6 March: a save at 17:30 on the 5th counts, one at
    // midnight starting the 6th does not.
    const QVariantList range{day, day.addDays(1)};
    auto clients = db.query(QStringLiteral("SELECT STATUS, COUNT(*) FROM {CUPARTYMST_LOG} WHERE") + logsummary::inRange(QStringLiteral("CHNGDATE"))
                                + QStringLiteral("GROUP BY STATUS"),
                            range);
    // A status with no rows that day produces no group, so its key is simply missing here.
    QHash<QString, qint64> byStatus;
    while (clients.next())
        byStatus.insert(clients.text(0), clients.integer(1));
    // A voucher is its control and voucher number, however many lines it has.
    auto vouchers = db.query(QStringLiteral("SELECT STATUS, COUNT(*) FROM (SELECT DISTINCT STATUS, CONTROLNO, BILLNO FROM {VOUFILE_LOG} "
                                            "WHERE EXCHANGE = ? AND")
                                 + logsummary::inRange(QStringLiteral("CHNGDATE")) + QStringLiteral(") v GROUP BY STATUS"),
                             QVariantList{exchange} + range);
    // STATUS is part of the inner DISTINCT and CHNGDATE is not. A voucher added with three lines
    // and changed twice that day counts once under ADD and once under CHANGE.
    QHash<QString, qint64> voucherStatus;
    while (vouchers.next())
        voucherStatus.insert(vouchers.text(0), vouchers.integer(1));
    // The enum values 0 to 2 index the arrays directly, so a new kind needs larger arrays as well.
    // value() supplies 0 for a missing status.
    for (LogChange c : {LogChange::New, LogChange::Change, LogChange::Deleted}) {
        out.clients[int(c)] = byStatus.value(logStatus(c));
        out.vouchers[int(c)] = voucherStatus.value(logStatus(c));
    }
    return out;
}

void checkLogRange(const QDate &from, const QDate &to, const QString &fromBox, const QString &toBox)
{
    reports::checkDateRange(from, to, fromBox, toBox);
}

QList<LogColumn> clientLogColumns()
{
    QList<LogColumn> c =
        logsummary::columns({"Code", "Name", "Branch", "Sub Branch", "Group Client", "Date", "User ID", "DB Role", "Client Address"});
    // Index 5 is "Date", the cell clientLogRows fills through dayOf.
    c[5].pattern = logsummary::kDay;
    return c;
}

QList<LogColumn> voucherLogColumns()
{
    QList<LogColumn> c = logsummary::columns({"Date", "Voucher No", "Code", "Narration", "Debit", "Credit", "Cheque No", "A/c No",
                                              "Date", "Time", "User ID", "Machine IP", "DB Role", "Client Address"});
    // "Date" appears twice, so columns are addressed by position: 0 is WDATE, 8 is CHNGDATE.
    c[0].pattern = c[8].pattern = logsummary::kDay;
    // Debit and Credit, the two cells built by amountOf.
    c[4].pattern = c[5].pattern = logsummary::kAmount;
    return c;
}

QList<LogColumn> clientDetailColumns()
{
    // There are 23 headings for the 25 values clientDetailRows selects, because four address lines
    // are shown as two.
    return logsummary::columns({"Code", "Name", "Address1", "Address2", "Pincode", "City", "State", "Phnos", "Mobile No", "Pan No",
                                "Group Cd", "DP Code", "DP A/c No", "Short Name", "BROK DECIMAL", "BRANCH", "GROUP CLIENT",
                                "SUB BRANCH", "TRXN TAX", "STAMP DUTY", "STAX", "Brokerage Method", "Contract Note Generate"});
}

QList<QVariantList> clientLogRows(db::Database &db, const QDate &from, const QDate &to, LogChange change)
{
    // The box names follow the order of the dates, so that a refusal points at the right one.
    checkLogRange(from, to, QStringLiteral("Text2"), QStringLiteral("Text3"));
    QList<QVariantList> out;
    auto q = db.query(QStringLiteral("SELECT PAR_CODE, PAR_NAME, BRANCHIND, SUBBRANCHIND, GROUPCLIENT, CHNGDATE, LOGIN_USERID, "
                                     "DB_ROLE, CLIENT_ADDR FROM {CUPARTYMST_LOG} WHERE STATUS = ? AND")
                          + logsummary::inRange(QStringLiteral("CHNGDATE"))
                          + QStringLiteral("ORDER BY PAR_NAME, PAR_CODE, CHNGDATE, BRANCHIND, SUBBRANCHIND"),
                      {logStatus(change), from, to.addDays(1)});
    // The shown date loses its time, but the sort used the full CHNGDATE, so one client's saves
    // within a day still come in order of time.
    while (q.next())
        out.append({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), logsummary::dayOf(q.value(5)), q.value(6),
                    q.value(7), q.value(8)});
    return out;
}

QList<QVariantList> voucherLogRows(db::Database &db, const QString &exchange, const QDate &from, const QDate &to, LogChange change)
{
    checkLogRange(from, to, QStringLiteral("Text8"), QStringLiteral("Text7"));
    QList<QVariantList> out;
    auto q = db.query(QStringLiteral("SELECT WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CHQNO, ACNO, CHNGDATE, CHNGTIME, USERID, "
                                     "MACHINEIP, DB_ROLE, CLIENT_ADDR FROM {VOUFILE_LOG} WHERE EXCHANGE = ? AND STATUS = ? AND")
                          + logsummary::inRange(QStringLiteral("CHNGDATE"))
                          + QStringLiteral("ORDER BY CHNGDATE, CHNGTIME, WDATE, BILLNO, CONTROLNO, PARTY_CD, DEBIT, CREDIT, NARR"),
                      {exchange, logStatus(change), from, to.addDays(1)});
    // The query sorts on down to amounts and narration, which keeps lines of one voucher in a
    // repeatable order when their stamps are equal.
    while (q.next())
        out.append({logsummary::dayOf(q.value(0)), q.value(1), q.value(2), q.value(3), logsummary::amountOf(q.value(4)),
                    logsummary::amountOf(q.value(5)), q.value(6), q.value(7), logsummary::dayOf(q.value(8)), q.value(9),
                    q.value(10), q.value(11), q.value(12), q.value(13)});
    return out;
}

QList<QVariantList> clientDetailRows(db::Database &db, const QString &code, const QString &exchange, const QDate &from,
                                     const QDate &to, LogChange change)
{
    // Tested before the range, so a missing code is reported first even when the dates are wrong
    // too. The code is trimmed again when bound, so " C001 " finds C001.
    if (code.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing"), QStringLiteral("Text6"), QStringLiteral("Validate"));
    checkLogRange(from, to, QStringLiteral("Text5"), QStringLiteral("Text4"));
    QList<QVariantList> out;
    // A save logs the client row and its settings row at one instant.
    auto q = db.query(QStringLiteral("SELECT p.PAR_CODE, p.PAR_NAME, p.PAR_ADD1, p.PAR_ADD2, p.PAR_ADD3, p.PAR_ADD4, p.PINCODE, p.CITY, "
                                     "p.STATE, p.PHNOS, p.MOBILENOS, p.ITAXNO, p.GROUPCODE, f.DPID, f.DPCLIENTID, f.SHORTCODE, "
                                     "f.BROKUPTODECIMAL, p.BRANCHIND, p.GROUPCLIENT, p.SUBBRANCHIND, f.TRANSACTIONFEEAPPLIED, "
                                     "f.STAMPDUTYAPPLIED, f.STAXMETHOD, f.BROKERAGEMETHOD, f.CONTRACTGENERATE "
                                     "FROM {CUPARTYMST_LOG} p JOIN {CUPARTYMST_FIXES_LOG} f ON f.PARTY_CD = p.PAR_CODE "
                                     "AND f.CHNGDATE = p.CHNGDATE AND f.STATUS = p.STATUS "
                                     "WHERE p.PAR_CODE = ? AND f.EXCHANGE = ? AND p.STATUS = ? AND")
                          + logsummary::inRange(QStringLiteral("p.CHNGDATE")) + QStringLiteral("ORDER BY p.CHNGDATE, p.PAR_NAME"),
                      {code.trimmed(), exchange, logStatus(change), from, to.addDays(1)});
    while (q.next()) {
        // Values 2 and 3 become one cell, 4 and 5 another. The blank is added even when both parts
        // are empty, giving " ".
        QVariantList row{q.value(0), q.value(1), logsummary::joined(q.value(2), q.value(3)),
                         logsummary::joined(q.value(4), q.value(5))};
        // 25 is the number of selected columns: 4 cells above plus values 6 to 24 make 23. Another
        // selected column needs this limit and the headings changed together.
        for (int i = 6; i < 25; ++i)
            row << q.value(i);
        out.append(row);
    }
    return out;
}

QList<QPair<int, int>> changedCells(const QList<QStringList> &rows)
{
    QList<QPair<int, int>> out;
    // Starts at 1 because each row is compared with the one above it.
    for (int r = 1; r < rows.size(); ++r) {
        // A row without a code is not marked itself, yet it still serves as the row above for the
        // next one. value(0) also copes with a row that has no cells.
        if (rows[r].value(0).isEmpty())
            continue;
        // value(c) gives an empty text where the row above is shorter: {"A","x","y"} below
        // {"A","x"} marks column 2. Cells that only the row above has are not visited.
        for (int c = 0; c < rows[r].size(); ++c)
            if (rows[r][c] != rows[r - 1].value(c))
                out.append({r, c});
    }
    return out;
}

} // namespace kovra::utilities
