/*
 * Compares the clearing member's trades with the exchange's position file, and moves open
 * positions from one exchange to another. Matching runs two queries, one per side, into one map
 * keyed by symbol and expiry, so a contract found on one side only still gives a row. A merger
 * takes two steps: checkMerge validates the request and notes the run counts of both exchanges'
 * day, then mergePositions repeats the checks, takes both days, compares the counts with the
 * plan's and writes futures and options in one transaction. The password check is a function kept
 * behind a mutex for the process, but the merger uses the one passed to it.
 */
#include "market/PositionMatch.h"
#include "schema/TradeTables.h"

#include "common/DayLock.h"
#include "common/ExchangeParams.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QMap>

#include <mutex>

namespace kovra::market {

using db::Database;

namespace {

using Key = QPair<QString, QDate>;

// The two totals of one symbol and expiry. The map creates the pair on first use, so a side
// without rows keeps its default Decimal.
struct Sides {
    Decimal ours, exchange;
};

// Adds the value to the binds and returns the matching condition, or does neither for an empty
// value. Placeholders are positional, so calls must come in the order in which their text is
// joined to the statement, after the binds of the fixed part. The column name goes into the SQL as
// text and must be a constant of the code.
QString filterSql(const QString &column, const QString &value, QVariantList &binds)
{
    if (value.isEmpty())
        return QString();
    binds << value;
    return QStringLiteral(" AND %1 = ?").arg(column);
}

} // namespace

QList<MatchRow> matchPositions(Database &db, const MatchRequest &r)
{
    if (!r.date.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text6"));
    // Only our side falls back to the clearing member's code. The file side filters on r.client
    // itself, so an empty client leaves the file unfiltered there.
    const QString member = r.client.isEmpty() ? GetClearingMemberId(db, r.exchange) : r.client;
    QMap<Key, Sides> sums;
    if (r.basis == MatchBasis::Mtm) {
        QVariantList b{r.date, member, r.exchange};
        const QString f = filterSql(QStringLiteral("SYMBOL"), r.symbol, b);
        auto q = db.query(QStringLiteral("SELECT SYMBOL, EXPIRYDATE, TRN_QTY, TRADEPRICE, REF_PRICE, MULTIPLIER FROM {CUTRNMAST} "
                                         "WHERE TRADE_DATE = ? AND CLIENTCODE = ? AND EXCHANGE = ?")
                              + f,
                          b);
        while (q.next()) {
            // A null reference price counts as 1 and leaves the trade price as it is. The price is
            // rounded to four places before the quantity and multiplier enlarge it, which is why
            // rows are added here and not by SUM in the query: quantity 2, price 83.12345 and
            // multiplier 1000 give 83.1235 * 2 * 1000 = 166247.
            const Decimal ref = q.isNull(4) ? Decimal(1) : q.decimal(4);
            sums[{q.text(0), q.date(1)}].ours += q.decimal(2) * (q.decimal(3) * ref).roundHalfAway(4) * q.decimal(5);
        }
        // The file's money: settlement values only. A price is never added to them.
        QVariantList e{r.date, r.exchange};
        QString ef = filterSql(QStringLiteral("SYMBOL"), r.symbol, e);
        ef += filterSql(QStringLiteral("CLIENTCD"), r.client, e);
        // Each value has its own COALESCE because one null would make the whole addition null, and
        // SUM would then leave out the row's other amounts.
        auto x = db.query(QStringLiteral("SELECT SYMBOL, EXPIRY_DATE, SUM(COALESCE(MTMSETT_VAL, 0) + COALESCE(NETPREM, 0) "
                                         "+ COALESCE(FUTFINSETT_VAL, 0) + COALESCE(EXASVAL, 0)) FROM {CUPOSITION} "
                                         "WHERE PDATE = ? AND EXCHANGE = ?")
                              + ef + QStringLiteral(" GROUP BY SYMBOL, EXPIRY_DATE"),
                          e);
        while (x.next())
            sums[{x.text(0), x.date(1)}].exchange += x.decimal(2);
    } else {
        // The date is bound twice: trades up to and including it, in contracts that expire on it
        // or later.
        QVariantList b{r.date, r.date, r.exchange, member};
        const QString f = filterSql(QStringLiteral("SYMBOL"), r.symbol, b);
        auto q = db.query(QStringLiteral("SELECT SYMBOL, EXPIRYDATE, SUM(UNIT), SUM(TRN_QTY) FROM {CUTRNMAST} "
                                         "WHERE TRADE_DATE <= ? AND EXPIRYDATE >= ? AND EXCHANGE = ? AND CLIENTCODE = ? "
                                         "AND TRADESTATUS NOT IN ('BF', 'CF', 'CL', 'EX', 'AS')")
                              + f + QStringLiteral(" GROUP BY SYMBOL, EXPIRYDATE"),
                          b);
        // The net TRN_QTY decides whether a position is open, while the net UNIT is the figure
        // compared. A contract that nets to zero makes no entry, so it shows up only if the file
        // has it. Both sides store sizes without sign: 5 long here against 5 short in the file
        // gives a difference of 0.
        while (q.next())
            if (!q.decimal(3).isZero())
                sums[{q.text(0), q.date(1)}].ours += q.decimal(2).abs();
        QVariantList e{r.date, r.exchange};
        QString ef = filterSql(QStringLiteral("SYMBOL"), r.symbol, e);
        ef += filterSql(QStringLiteral("CLIENTCD"), r.client, e);
        // Long less short, with nulls as zero: BFLONGQTY 10, BOPEN_QTY 5, BFSHORTQTY 3 and a null
        // SOPEN_QTY give 12. The sum runs over the clients before abs() is taken, so opposite
        // positions of two clients offset each other.
        auto x = db.query(QStringLiteral("SELECT SYMBOL, EXPIRY_DATE, SUM((COALESCE(BFLONGQTY, 0) + COALESCE(BOPEN_QTY, 0)) "
                                         "- (COALESCE(BFSHORTQTY, 0) + COALESCE(SOPEN_QTY, 0))) FROM {CUPOSITION} "
                                         "WHERE PDATE = ? AND EXCHANGE = ?")
                              + ef + QStringLiteral(" GROUP BY SYMBOL, EXPIRY_DATE"),
                          e);
        while (x.next())
            if (!x.decimal(2).isZero())
                sums[{x.text(0), x.date(1)}].exchange += x.decimal(2).abs();
    }
    QList<MatchRow> out;
    // QMap walks its keys in order, and a pair compares the symbol first and then the expiry. The
    // sorted result depends on this; a hash would lose it.
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        out << MatchRow{it.key().first, it.key().second, it->ours, it->exchange};
    return out;
}

// --- merger ---------------------------------------------------------------------

namespace {
// Guards g_verifier, since copying a std::function while another thread assigns it is a data race.
std::mutex g_verifierLock;
PasswordVerifier g_verifier;
} // namespace

void setPasswordVerifier(PasswordVerifier verifier)
{
    std::lock_guard<std::mutex> lock(g_verifierLock);
    g_verifier = std::move(verifier);
}

// Returns a copy, so the caller runs the check after the lock is released and a slow query in it
// does not hold up setPasswordVerifier.
PasswordVerifier passwordVerifier()
{
    std::lock_guard<std::mutex> lock(g_verifierLock);
    return g_verifier;
}

// The verifier is tested first because calling an empty std::function throws. An empty password
// fails without reaching the verifier.
bool adminPasswordMatches(Database &db, const QString &typed, const PasswordVerifier &verifier)
{
    return verifier && !typed.isEmpty() && verifier(db, typed.toUpper());
}

// Reads SECTYPE as one flag per character: "00010" grants the merger, "10010" does not because the
// first flag locks the item. Fewer than four characters, an empty answer included, give no right.
// The user id is compared in upper case on both sides.
bool mayMergePositions(Database &db, const QString &userId)
{
    const QVariant rights = db.scalar(QStringLiteral("SELECT SECTYPE FROM {CUMNUFILE} WHERE UPPER(USERID) = ? AND MNUNAME = ?"),
                                      {userId.toUpper(), MergerMenuCaption});
    const QString s = rights.toString();
    // full lock, view, add, edit, delete
    return s.size() >= 4 && s.at(0) != QLatin1Char('1') && s.at(3) == QLatin1Char('1');
}

// Stops at the first failed check, the user's right and the password before the entries. The run
// counts are read only once the request has passed; mergePositions needs them to notice a run that
// came after the question.
MergePlan checkMerge(Database &db, const MergeRequest &r, const PasswordVerifier &verifier)
{
    if (!mayMergePositions(db, r.userId))
        throw Refusal(QStringLiteral("You have no right to run the position merger."), QString());
    if (!adminPasswordMatches(db, r.password, verifier))
        throw Refusal(QStringLiteral("Invalid Admin Password!"), QStringLiteral("Text10"));
    if (r.fromContra.trimmed().isEmpty() || r.toContra.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Contra Client Codes are Mandatory!"),
                      r.fromContra.trimmed().isEmpty() ? QStringLiteral("TxtFromExchContra") : QStringLiteral("TxtToExchContra"));
    if (!r.date.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("AsOnDate"));
    if (r.from.isEmpty() || r.to.isEmpty())
        throw Refusal(QStringLiteral("Select both exchanges."), QStringLiteral("CmbFromExch"));
    if (r.from == r.to)
        throw Refusal(QStringLiteral("The From and To Exchange must differ."), QStringLiteral("CmbToExch"));
    return {r, DayRunsSoFar(db, DayRun::PositionMerge, r.from, r.date), DayRunsSoFar(db, DayRun::PositionMerge, r.to, r.date)};
}

MergeResult mergePositions(Database &db, const MergePlan &plan, const PasswordVerifier &verifier)
{
    const MergeRequest &r = plan.request;
    // Repeated because rights, password or request may not be what they were when the plan was
    // made. The new plan it returns is dropped on purpose: its fresh counts would hide a run made
    // since the question, so the comparison below uses the counts in plan.
    checkMerge(db, r, verifier);
    // Every declared column of the trade table but the serial (a fresh one) and
    // any surrogate key is copied.
    const db::Catalogue cat = schema::fullCatalogue();
    const db::TableDecl *trades = cat.table(QStringLiteral("CUTRNMAST"));
    // The list comes from the declared table, so a column added to the declaration is copied
    // without a change here.
    QStringList copied;
    for (const auto &c : trades->columns)
        if (c.type != db::ColumnType::Serial && c.name != QLatin1String("TRN_SLNO"))
            copied << c.name;
    // A copy's select list: each column as it stands, or the expression that
    // replaces it with its bound values, in the columns' order.
    struct Expr {
        QString sql;
        QVariantList binds;
    };
    // Copies the exchange's 'CF' rows of the day, with some columns replaced. Binds must follow
    // the order of the placeholders: the select list first, then the WHERE clause. If the columns
    // run CLIENTCODE, EXCHANGE, EXCH_NEW, the futures copy binds fromContra, toContra, to, from,
    // and then from and date. Walking `copied` and not the hash keeps that order, and a
    // replacement for a column not in `copied` has no effect.
    const auto copyRows = [&](const QHash<QString, Expr> &replace) {
        QStringList list;
        QVariantList binds;
        for (const QString &c : copied) {
            const auto it = replace.constFind(c);
            list << (it == replace.cend() ? c : it->sql);
            if (it != replace.cend())
                binds += it->binds;
        }
        binds << r.from << r.date;
        return db.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, %1) SELECT {NEXTVAL}, %2 FROM {CUTRNMAST} "
                                      "WHERE TRADESTATUS = 'CF' AND EXCHANGE = ? AND TRADE_DATE = ? AND %3")
                           .arg(copied.join(QStringLiteral(", ")), list.join(QStringLiteral(", ")), schema::positionRowsSql()),
                       binds);
    };

    MergeResult result;
    db::Transaction tx(db);
    // The day's trades of both exchanges one run at a time (with their
    // imports), in one order so that two runs never wait in a ring: a second
    // merger since the question is told who moved them.
    for (const QString &x : {std::min(r.from, r.to), std::max(r.from, r.to)})
        RefuseIfTakenSince(TakeDay(db, DayRun::PositionMerge, x, r.date, r.userId), x == r.from ? plan.fromRuns : plan.toRuns,
                           DayRun::PositionMerge, x, r.date,
                           QStringLiteral("Look at the positions of both exchanges first; merge again only what is still to move."));
    // Futures: the day's carried-forward rows become carried-forward rows of the
    // other exchange, with a closing pair there, and are closed on their own.
    QHash<QString, Expr> cf{{QStringLiteral("CLIENTCODE"),
                             {QStringLiteral("CASE WHEN CLIENTCODE = ? THEN ? ELSE CLIENTCODE END"), {r.fromContra, r.toContra}}},
                            {QStringLiteral("EXCHANGE"), {QStringLiteral("?"), {r.to}}},
                            {QStringLiteral("FILETYPE"), {QStringLiteral("'CL'"), {}}},
                            {QStringLiteral("EXCH_NEW"), {QStringLiteral("?"), {r.from}}}};
    // Both copies must run before the UPDATE below, which leaves no 'CF' row on the old exchange
    // for them to select. The second does not pick up rows of the first, because those carry the
    // other exchange. Only this count is kept, so a moved row counts once.
    result.futuresMoved = copyRows(cf);
    // Starts from the same replacements, so the closing row has the same client and exchange as
    // its partner. A 'CF' row of 5 becomes 'CF' 5 and 'CL' -5 on the receiving exchange.
    QHash<QString, Expr> cl = cf;
    cl.insert(QStringLiteral("TRADESTATUS"), {QStringLiteral("'CL'"), {}});
    cl.insert(QStringLiteral("TRN_QTY"), {QStringLiteral("-TRN_QTY"), {}});
    cl.insert(QStringLiteral("UNIT"), {QStringLiteral("-UNIT"), {}});
    copyRows(cl);
    // Changes the status only; quantity, client and exchange of the old rows stay as they were.
    db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRADESTATUS = 'CL' WHERE TRADESTATUS = 'CF' AND EXCHANGE = ? AND TRADE_DATE = ? AND ")
                + schema::positionRowsSql(),
            {r.from, r.date});

    // Options: each open position is closed on its exchange and opened on the other.
    struct Group {
        // One open option position. exchNew and fileType only keep groups apart as the query does;
        // the rows written below carry their own values for both.
        QString instrument, client, symbol, security, option, exchNew, fileType;
        QDate expiry;
        Decimal strike, multiplier, qty, unit;
    };
    QList<Group> groups;
    // A strike other than zero marks an option here. Contracts expiring on the date itself are
    // left out, and so are groups whose quantity nets to zero.
    auto q = db.query(QStringLiteral(
                          "SELECT INSTRUMENT_TYPE, CLIENTCODE, SYMBOL, EXPIRYDATE, SECURITYNAME, STRIKEPRICE, OPTIONTYPE, "
                          "MULTIPLIER, EXCH_NEW, FILETYPE, SUM(TRN_QTY), SUM(UNIT) FROM {CUTRNMAST} "
                          "WHERE TRADE_DATE <= ? AND EXPIRYDATE > ? AND STRIKEPRICE <> 0 AND EXCHANGE = ? "
                          "GROUP BY INSTRUMENT_TYPE, CLIENTCODE, SYMBOL, EXPIRYDATE, SECURITYNAME, STRIKEPRICE, OPTIONTYPE, "
                          "MULTIPLIER, EXCH_NEW, FILETYPE HAVING SUM(TRN_QTY) <> 0 "
                          "ORDER BY CLIENTCODE, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE"),
                      {r.date, r.date, r.from});
    // The members are grouped by type, not in the order of the SELECT, so the column numbers jump.
    // A change to the select list means checking each of them.
    while (q.next())
        groups << Group{q.text(0), q.text(1), q.text(2), q.text(4), q.text(6), q.text(8), q.text(9),
                        q.date(3), q.decimal(5), q.decimal(7), q.decimal(10), q.decimal(11)};
    result.optionGroups = int(groups.size());
    // Serials are drawn before the load writes, which holds the connection.
    QList<qint64> serials;
    // Two serials per group, used in order through `next`: with 3 groups the closing rows take
    // places 0 to 2 and the opening rows 3 to 5.
    for (int i = 0; i < 2 * groups.size(); ++i)
        serials << db.nextSequence();
    int next = 0;
    db::BulkLoad load(db, QStringLiteral("CUTRNMAST"),
                      {QStringLiteral("TRN_SLNO"), QStringLiteral("TRADE_DATE"), QStringLiteral("TRADESTATUS"),
                       QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"),
                       QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE"), QStringLiteral("SECURITYNAME"),
                       QStringLiteral("BOOKTYPE"), QStringLiteral("BOOKTYPENAME"), QStringLiteral("MKT_TYPE"),
                       QStringLiteral("TRN_QTY"), QStringLiteral("CLIENTCODE"), QStringLiteral("TRADEPRICE"),
                       QStringLiteral("NETPRICE"), QStringLiteral("TRN_BROK"), QStringLiteral("BROKROUND"),
                       QStringLiteral("EXCHANGE"), QStringLiteral("MULTIPLIER"), QStringLiteral("UNIT"),
                       QStringLiteral("EXCH_NEW"), QStringLiteral("FILETYPE")});
    // Writes one row; its calls must match the load's column list one for one and in order. A
    // group of 7 gives -7 on the old exchange and 7 on the new one, with UNIT signed the same way.
    // The contra code is replaced on the opening row only, since the closing row belongs to the
    // client who holds the position.
    const auto put = [&](const Group &g, int row, bool opening) {
        load.beginRow(row);
        load.integer(serials.at(next++));
        load.date(r.date);
        load.text(QStringLiteral("CL"));
        load.text(g.instrument);
        load.text(g.symbol);
        load.date(g.expiry);
        load.number(g.strike);
        load.text(g.option);
        load.text(g.security);
        load.text(QStringLiteral("01"));
        load.text(QStringLiteral("RL"));
        load.text(QStringLiteral("01"));
        load.number(opening ? g.qty : -g.qty);
        load.text(opening && g.client == r.fromContra ? r.toContra : g.client);
        // TRADEPRICE, NETPRICE, TRN_BROK and BROKROUND: the transfer carries no price and no
        // brokerage.
        for (int i = 0; i < 4; ++i)
            load.number(Decimal());
        load.text(opening ? r.to : r.from);
        load.number(g.multiplier);
        load.number(opening ? g.unit : -g.unit);
        load.text(r.from);
        load.text(QStringLiteral("CL"));
    };
    for (int i = 0; i < groups.size(); ++i)
        put(groups.at(i), i + 1, false);
    for (int i = 0; i < groups.size(); ++i)
        put(groups.at(i), i + 1, true);
    load.finish();
    tx.commit();
    return result;
}

QStringList maxCarryForwardDates(Database &db, const QDate &asOn)
{
    if (!asOn.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("AsOnDate"));
    QStringList out;
    // The given date limits the expiry, not the trade date, so a date shown can be later than
    // asOn. An exchange with no row that qualifies gets no line.
    auto q = db.query(QStringLiteral("SELECT EXCHANGE, MAX(TRADE_DATE) FROM {CUTRNMAST} WHERE CLIENTCODE IN "
                                     "(SELECT COMCMID FROM {CUPARA} WHERE COMCMID IS NOT NULL) AND EXPIRYDATE > ? "
                                     "GROUP BY EXCHANGE ORDER BY EXCHANGE"),
                      {asOn});
    while (q.next())
        out << q.text(0) + QStringLiteral(" - ") + DateText::format(q.date(1));
    return out;
}

} // namespace kovra::market
