/*
 * Turns the edited grid into a checked plan and writes that plan to the scope's table in one
 * transaction. planSave picks the lines worth writing, reads their contracts and clients in bulk,
 * and has rowOf convert each line through LineReader, which throws at the first bad cell. The plan
 * also carries each touched row as it was loaded. applySave hands the plan to saveOnce, which
 * locks those rows, reads them again and compares them with the loaded copies before it deletes,
 * updates and inserts. A plan must therefore come from planSave, since saveOnce does not check
 * cell values again.
 */
#include "trades/TradeSave.h"

#include "common/DataLocks.h"
#include "core/WholeNumber.h"
#include "schema/Schema.h"
#include "trades/TradeSql.h"

#include <QSet>

namespace kovra::trades {

namespace tradesave_detail {

// A cell the save reads as a number: empty is `empty` (none: refused as
// blank), anything that is not a number is refused, and so is a number the
// column cannot hold.
class LineReader {
public:
    // The number is the grid line counted from 1, as the operator sees it, not the list index.
    LineReader(const TradeLine &line, int number) : m_line(line), m_number(number) {}

    // The checks run in a fixed order: blank, not a number, not whole, too large. The operator is
    // told of the first that fails, and blankText matters only when `empty` is none.
    Decimal number(int col, const QString &column, const std::optional<Decimal> &empty, const QString &blankText,
                   bool whole = false) const
    {
        const QString text = m_line.cell(col).trimmed();
        if (text.isEmpty()) {
            if (!empty)
                fail(blankText, col);
            return *empty;
        }
        const auto n = Decimal::parse(text);
        if (!n)
            fail(QStringLiteral("%1 is not a number in Line:").arg(columnCaption(col)), col);
        // A fraction is found by cutting the decimals off and comparing: 2.5 becomes 2, which
        // differs, so it is refused, while 3 stays 3 and passes.
        if (whole && *n != n->truncate(0))
            fail(col == ColQty ? QStringLiteral("Qty is not a whole number of lots in Line:")
                               : QStringLiteral("%1 is not a whole number in Line:").arg(columnCaption(col)),
                 col);
        // The limits are read from CUTRNMAST whichever table the scope names, so lines of the
        // day's legs are held to the same sizes.
        const db::Column &c = schema::column(QStringLiteral("CUTRNMAST"), column);
        // Length less scale is the room before the decimal point: a column of length 12 and scale
        // 2 takes 10 whole digits, and an 11-digit number is refused. Decimals are not limited
        // here, and a column with no stated length skips the test.
        if (c.length > 0 && n->wholeDigits() > c.length - c.scale)
            fail(QStringLiteral("%1 is too large in Line:").arg(columnCaption(col)), col);
        return *n;
    }

    // A trade or order number: its digits, exactly however long (empty is 0).
    QString wholeNumber(int col, const QString &column) const
    {
        const QString text = m_line.cell(col).trimmed();
        if (text.isEmpty())
            return QStringLiteral("0");
        // The digits are kept as text rather than passed through a numeric type, so a long order
        // number reaches the row unrounded.
        const auto digits = wholeNumberDigits(text);
        // Parsing the text again only chooses the message: "12.5" is a number but not a whole one,
        // while "abc" is no number at all.
        if (!digits)
            fail(Decimal::parse(text) ? QStringLiteral("%1 is not a whole number in Line:").arg(columnCaption(col))
                                      : QStringLiteral("%1 is not a number in Line:").arg(columnCaption(col)),
                 col);
        const db::Column &c = schema::column(QStringLiteral("CUTRNMAST"), column);
        if (wholeDigitCount(*digits) > c.length - c.scale)
            fail(QStringLiteral("%1 is too large in Line:").arg(columnCaption(col)), col);
        return *digits;
    }

    // Texts passed here end in "Line:" because the line number is appended to them. As this never
    // returns, callers may use an optional right after testing it.
    [[noreturn]] void fail(const QString &text, int col) const
    {
        throw LineRefusal(text + QString::number(m_number), m_number, col);
    }

private:
    // Held by reference, so a reader must not outlive the line it reads.
    const TradeLine &m_line;
    int m_number;
};

// A new line the operator typed into, beyond the defaults a new line gets.
bool typedInto(const TradeLine &l)
{
    // Cells left out of this list do not count as typing: a new line with only a brokerage or a
    // flag is passed over without a message, not refused.
    for (int c : {ColClient, ColContract, ColStrike, ColQty, ColPrice, ColNetPrice, ColTradeNo, ColOrderNo})
        if (!l.cell(c).trimmed().isEmpty())
            return true;
    return false;
}

// What a save needs from the contract master. A missing lot stays apart from a lot of zero here,
// though rowOf refuses both.
struct Contract {
    QString instrumentType;
    std::optional<Decimal> lot;
    Decimal multiplier;
};

// Reads the contracts in chunks instead of one query per line. A name without a row on this
// exchange is simply absent from the result, which rowOf reports as an invalid contract.
QHash<QString, Contract> contractsOf(db::Database &db, const QString &exchange, const QStringList &names)
{
    QHash<QString, Contract> out;
    forChunks(variants(names), [&](const QVariantList &chunk) {
        // The exchange is bound ahead of the names, matching the order of the marks in the
        // statement.
        auto q = db.query(QStringLiteral("SELECT CONTNAME, INSTRUMENT_TYPE, MKTLOT, COMULTIPLIER FROM {CUCONTRACTS} "
                                         "WHERE EXCHANGE = ? AND CONTNAME IN ")
                              + placeholders(int(chunk.size())),
                          QVariantList{exchange} + chunk);
        while (q.next()) {
            Contract c;
            c.instrumentType = q.text(1);
            if (!q.isNull(2))
                c.lot = q.decimal(2);
            c.multiplier = q.decimal(3);
            out.insert(q.text(0), c);
        }
    });
    return out;
}

// Gives back those of the codes that exist in the client master, so absence from the set means an
// invalid client.
QSet<QString> clientsOf(db::Database &db, const QStringList &codes)
{
    QSet<QString> out;
    forChunks(variants(codes), [&](const QVariantList &chunk) {
        auto q = db.query(QStringLiteral("SELECT PAR_CODE FROM {CUPARTYMST} WHERE PAR_CODE IN ") + placeholders(int(chunk.size())),
                          chunk);
        while (q.next())
            out.insert(q.text(0));
    });
    return out;
}

// Converts one line, throwing a LineRefusal at its first fault. The order of the checks decides
// which fault the operator sees first. Both lookups must already cover this line's contract and
// client, or a valid entry would be refused.
TradeRow rowOf(const TradeLine &l, int number, bool after, const QHash<QString, Contract> &contracts,
               const QSet<QString> &clients)
{
    const LineReader r(l, number);
    TradeRow row;
    row.line = number;
    // Key 0 marks a new row from here on: planSave sorts inserts from updates by it.
    row.key = l.isNew() ? 0 : l.key();
    row.clientCode = l.cell(ColClient).trimmed();
    // The set compares letter case exactly, and the code is trimmed but not upper-cased, unlike
    // the contract name below.
    if (row.clientCode.isEmpty() || !clients.contains(row.clientCode))
        r.fail(QStringLiteral("Invalid Client Entered in Line:"), ColClient);
    row.securityName = l.cell(ColContract).trimmed().toUpper();
    if (row.securityName.isEmpty())
        r.fail(QStringLiteral("Blank Contract in Line:"), ColContract);
    const auto parts = contractParts(row.securityName);
    const auto contract = contracts.constFind(row.securityName);
    // Both are needed: the name must split into symbol and expiry, and the exchange must list the
    // contract. The later lines dereference both without testing again.
    if (!parts || contract == contracts.cend())
        r.fail(QStringLiteral("Invalid Contract Entered in Line:"), ColContract);
    // The lot turns lots into units, so a zero lot would store a trade of no units.
    if (!contract->lot || contract->lot->isZero())
        r.fail(QStringLiteral("Market Lot of the Contract is missing in Line:"), ColContract);
    row.lots = r.number(ColQty, QStringLiteral("UNIT"), std::nullopt, QStringLiteral("Blank Qty in Line:"), true);
    row.tradePrice = r.number(ColPrice, QStringLiteral("TRADEPRICE"), std::nullopt, QStringLiteral("Trade Price is blank in Line:"));
    row.brokerage = r.number(ColBrok, QStringLiteral("TRN_BROK"), std::nullopt, QStringLiteral("Brokerage is Missing in Line:"));
    // Net price and strike may be blank and then become 0, so the blank message is never used and
    // is left empty.
    row.netPrice = r.number(ColNetPrice, QStringLiteral("NETPRICE"), Decimal(), QString());
    row.strike = r.number(ColStrike, QStringLiteral("STRIKEPRICE"), Decimal(), QString());
    row.tradeNo = r.wholeNumber(ColTradeNo, QStringLiteral("TRADENO"));
    row.orderNo = r.wholeNumber(ColOrderNo, QStringLiteral("ORDERNO"));
    // The sign carries through: -2 lots of a 50-unit contract give -100 units and the indicator
    // "2", while 2 lots give 100 and "1".
    row.units = row.lots * *contract->lot;
    row.buySell = row.lots < Decimal() ? QStringLiteral("2") : QStringLiteral("1");
    row.optionType = l.cell(ColOptionType).trimmed().toUpper();
    row.openClose = l.cell(ColTradeType).trimmed();
    // A new row is stored as OPEN whatever its cell says. A loaded row keeps its own text unless
    // the cell is blank.
    if (row.openClose.isEmpty() || row.key == 0)
        row.openClose = QStringLiteral("OPEN");
    row.tradeStatus = l.cell(ColFlag).trimmed();
    row.tradeTime = l.cell(ColTradeTime).trimmed();
    row.orderTime = l.cell(ColOrderTime).trimmed();
    // The instrument type is the contract's own: the "Index" box may be empty
    // or name another instrument than the contract typed.
    row.instrumentType = contract->instrumentType.isEmpty() ? parts->instrumentType : contract->instrumentType;
    row.symbol = parts->symbol;
    row.expiry = parts->expiry;
    if (after) {
        // After the transfer the contract's multiplier is written and the grid's cell is not read.
        // Before it, the cell wins and the contract's value only fills a blank.
        row.multiplier = contract->multiplier;
        row.branch = l.cell(ColBranch).trimmed();
        row.rm = l.cell(ColRm).trimmed();
        row.state = l.cell(ColState).trimmed();
        row.dealingState = l.cell(ColDealingState).trimmed();
    } else {
        row.multiplier = r.number(ColMultiplier, QStringLiteral("MULTIPLIER"), contract->multiplier, QString());
    }
    return row;
}

// The columns of a row that a line sets, with their values, in one order.
QList<QPair<QString, QVariant>> setValues(const TradeRow &r, bool after)
{
    auto d = [](const Decimal &v) { return QVariant::fromValue(v); };
    // Both the UPDATE and the INSERT are built from this list, so a column added here is written
    // by both. TRN_QTY takes the units and UNIT the lots.
    QList<QPair<QString, QVariant>> v = {
        {QStringLiteral("CLIENTCODE"), r.clientCode},   {QStringLiteral("SECURITYNAME"), r.securityName},
        {QStringLiteral("INSTRUMENT_TYPE"), r.instrumentType}, {QStringLiteral("SYMBOL"), r.symbol},
        {QStringLiteral("EXPIRYDATE"), r.expiry},       {QStringLiteral("OPTIONTYPE"), r.optionType},
        {QStringLiteral("STRIKEPRICE"), d(r.strike)},   {QStringLiteral("TRN_QTY"), d(r.units)},
        {QStringLiteral("UNIT"), d(r.lots)},            {QStringLiteral("OPENCLOSFLAG"), r.openClose},
        {QStringLiteral("TRADESTATUS"), r.tradeStatus}, {QStringLiteral("TRADEPRICE"), d(r.tradePrice)},
        {QStringLiteral("BUYSELLIND"), r.buySell},      {QStringLiteral("NETPRICE"), d(r.netPrice)},
        {QStringLiteral("TRN_BROK"), d(r.brokerage)},   {QStringLiteral("TRADENO"), r.tradeNo},
        {QStringLiteral("TRADE_TIME"), r.tradeTime},    {QStringLiteral("ORDERNO"), r.orderNo},
        {QStringLiteral("ORDER_TIME"), r.orderTime},    {QStringLiteral("MULTIPLIER"), d(r.multiplier)},
    };
    // rowOf fills these four only after the transfer. Leaving them out before it keeps an update
    // from blanking the columns.
    if (after)
        v << qMakePair(QStringLiteral("BRCODE"), QVariant(r.branch)) << qMakePair(QStringLiteral("RM_CODE"), QVariant(r.rm))
          << qMakePair(QStringLiteral("CLIENT_STATECD"), QVariant(r.state))
          << qMakePair(QStringLiteral("DEALING_STATECD"), QVariant(r.dealingState));
    return v;
}

QString changedText(const TradeLine &loaded, qint64 key)
{
    // The number comes from the line as loaded, not as edited, so the operator can recognise the
    // trade. A blank number falls back to the row's key.
    const QString no = loaded.cell(ColTradeNo).isEmpty() ? QStringLiteral("(serial %1)").arg(key) : loaded.cell(ColTradeNo);
    return QStringLiteral("Trade No %1 was changed by another operator since it was loaded! Nothing is saved: "
                          "press Show/Add(F8) to see it as it is now.")
        .arg(no);
}

} // namespace tradesave_detail
using namespace tradesave_detail;

QString saveQuestion() { return QStringLiteral("Save These Entries?"); }

QString saveSummary(const SaveResult &r)
{
    return QStringLiteral("Trades saved: %1 changed, %2 added, %3 deleted.").arg(r.updated).arg(r.inserted).arg(r.deleted);
}

void requireEditable(db::Database &db, const TradeScope &scope, const QString &loginUser, const QStringList &clients)
{
    // Tested first because the lock and posting checks below both look up by this date.
    if (!scope.date.isValid())
        throw Refusal(QStringLiteral("Trade Date is not a valid date!"), QStringLiteral("Text10"));
    if (IsTradeLocked(db, scope.date, loginUser.toUpper(), scope.exchange))
        throw Refusal(DataLockedMessage, QStringLiteral("Text10"), QStringLiteral("Validate"), Messages::Icon::Critical);
    if (clientsPosted(db, scope, clients))
        throw Refusal(postedMessage(), QStringLiteral("Text10"));
}

// Works in two passes: the first picks the lines to write and gathers their codes, the second
// converts them once the masters are read. It only reads the database, so a refusal leaves nothing
// to undo.
SavePlan planSave(db::Database &db, const SaveRequest &req)
{
    const bool after = req.scope.afterTransfer();
    // Deletions count as loaded lines, since their keys too mean something only in the scope they
    // were read from.
    bool anyLoaded = !req.deletions.isEmpty();
    for (const TradeLine &l : req.lines)
        anyLoaded = anyLoaded || !l.isNew();
    // Without this, rows loaded for one date could be planned under another date set in the boxes
    // since. A grid of new lines alone passes, even before any Show/Add.
    if (anyLoaded && (!req.loadedFrom || *req.loadedFrom != req.scope))
        throw Refusal(scopeChangedText(), QStringLiteral("Text10"));
    // No clients are given yet because the lines are still unread. Those of new trades are checked
    // further down.
    requireEditable(db, req.scope, req.loginUser, {});

    // The lines the save writes.
    QList<int> written;
    QStringList names, codes;
    for (int i = 0; i < req.lines.size(); ++i) {
        const TradeLine &l = req.lines[i];
        bool write;
        if (l.isNew()) {
            write = typedInto(l);
        } else {
            // Without the loaded copy there is nothing to compare the line with, now or at the
            // time of writing, so an unknown key stops the save.
            const auto was = req.loaded.constFind(l.key());
            if (was == req.loaded.cend())
                throw LineRefusal(QStringLiteral("The line was not loaded by Show/Add: press Show/Add(F8) again. Line:")
                                      + QString::number(i + 1),
                                  i + 1, ColClient);
            write = lineChanged(l, *was, after);
        }
        if (!write)
            continue;
        written << i;
        // Trimmed and upper-cased exactly as rowOf does it. If the two differed, the lookup there
        // would miss a contract that exists.
        names << l.cell(ColContract).trimmed().toUpper();
        codes << l.cell(ColClient).trimmed();
    }
    names.removeDuplicates();
    codes.removeDuplicates();
    // A blank code need not be looked up; its line stays in `written` and rowOf refuses it.
    codes.removeAll(QString());
    const auto contracts = contractsOf(db, req.scope.exchange, names);
    const auto clients = clientsOf(db, codes);

    SavePlan plan;
    plan.scope = req.scope;
    plan.loginUser = req.loginUser;
    plan.brokerCode = req.brokerCode;
    for (int i : written) {
        TradeRow row = rowOf(req.lines[i], i + 1, after, contracts, clients);
        if (row.key == 0) {
            plan.inserts << row;
        } else {
            // The copy travels with the plan so that saveOnce can tell whether the row has changed
            // since.
            plan.loaded.insert(row.key, req.loaded.value(row.key));
            plan.updates << row;
        }
    }
    // A new trade of a client whose trades of the day are posted would miss
    // the posted bill.
    QStringList newClients;
    for (const TradeRow &row : plan.inserts)
        newClients << row.clientCode;
    if (clientsPosted(db, req.scope, newClients))
        throw Refusal(postedMessage(), QStringLiteral("Text10"));
    for (qint64 key : req.deletions) {
        // A key that was never loaded is skipped without a message, as no copy exists to check it
        // against.
        if (!req.loaded.contains(key))
            continue;
        plan.deletions << key;
        plan.loaded.insert(key, req.loaded.value(key));
    }
    return plan;
}

namespace tradesave_detail {

// May run twice for one save, so the plan is only read and the counts start from zero on each run.
// A refusal thrown inside leaves before the commit.
SaveResult saveOnce(db::Database &db, const SavePlan &plan)
{
    SaveResult result;
    if (plan.isEmpty())
        return result;
    const TradeScope &s = plan.scope;
    const bool after = s.afterTransfer();
    const QString table = tableOf(s.table);
    const QString key = keyOf(s.table);

    db::Transaction t(db);
    QList<qint64> keyList;
    for (const TradeRow &r : plan.updates)
        keyList << r.key;
    keyList << plan.deletions;
    const QVariantList keys = variants(keyList);
    if (!keys.isEmpty()) {
        // The rows are taken first, so that another operator's save of them
        // waits for this one and then finds them changed; then each must read
        // as it was loaded, still in the scope, unposted and untransferred.
        // They are taken in the order of their keys, as every save and code
        // change takes them: two that share rows never wait in a ring. (An
        // engine without row locks holds the whole file from the
        // transaction's start: nothing more to take.)
        db.lockRows(table, key, keyList);
        // Read by their keys alone, the scope and flags tested here: given the
        // day's scope as well, a planner may walk the whole day's index.
        const int extra = lineColumnCount();
        // Both forms put the exchange before the date, because the loop below reads them by
        // position.
        const QString scopeColumns = s.table == TradeTable::DayLegs ? QStringLiteral("T.IMP_EXCHANGE, T.IMP_DATE")
                                                                    : QStringLiteral("T.EXCHANGE, T.TRADE_DATE");
        QHash<qint64, TradeLine> now;
        forChunks(keys, [&](const QVariantList &chunk) {
            // The left join keeps a row whose client code is not in the master. An inner join
            // would drop it and make it look deleted.
            auto q = db.query(QStringLiteral("SELECT %1, %2, T.POSTINGFLAG, T.IMP_FLAG FROM %3 T "
                                             "LEFT JOIN {CUPARTYMST} P ON P.PAR_CODE = T.CLIENTCODE WHERE T.%4 IN ")
                                  .arg(lineColumns(s.table, QStringLiteral("T")), scopeColumns, table, key)
                                  + placeholders(int(chunk.size())),
                              chunk);
            while (q.next()) {
                // A row that has left the scope or been flagged is left out of `now`, so the
                // comparison below treats it just like a deleted one.
                if (q.text(extra) != s.exchange || q.date(extra + 1) != s.date || !q.isNull(extra + 2) || !q.isNull(extra + 3))
                    continue;
                const TradeLine l = lineOfRow(q, after);
                now.insert(l.key(), l);
            }
        });
        // plan.loaded holds the updated and the deleted rows alike, so this one loop checks both
        // before the first write.
        for (auto it = plan.loaded.cbegin(); it != plan.loaded.cend(); ++it) {
            const auto found = now.constFind(it.key());
            if (found == now.cend() || lineChanged(*found, it.value(), after))
                throw Refusal(changedText(it.value(), it.key()), QStringLiteral("Grid1"));
        }
    }

    // A serial may repeat (position rows carry their trade's), so each write
    // names the rows checked above: the key within the scope, unposted and
    // untransferred, never a namesake of another day or state.
    const QString checked = (s.table == TradeTable::DayLegs ? QStringLiteral(" AND IMP_EXCHANGE = ? AND IMP_DATE = ?")
                                                            : QStringLiteral(" AND TRADE_DATE = ? AND EXCHANGE = ?"))
                            + QStringLiteral(" AND POSTINGFLAG IS NULL AND IMP_FLAG IS NULL");
    const QVariantList checkedBinds = scopeBinds(s);
    for (qint64 k : plan.deletions)
        result.deleted += db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key) + checked,
                                  QVariantList{k} + checkedBinds);

    for (const TradeRow &r : plan.updates) {
        const auto values = setValues(r, after);
        QStringList sets;
        QVariantList binds;
        for (const auto &v : values) {
            sets << v.first + QStringLiteral(" = ?");
            binds << v.second;
        }
        // The marks run SET values, key, scope, so the binds must be appended in that order.
        binds << r.key << checkedBinds;
        result.updated += db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, sets.join(QStringLiteral(", ")), key) + checked,
                                  binds);
    }

    for (const TradeRow &r : plan.inserts) {
        auto values = setValues(r, after);
        // An update never touches these columns; a new row needs them to belong to the scope's
        // date and exchange.
        values << qMakePair(QStringLiteral("TRADE_DATE"), QVariant(s.date))
               << qMakePair(QStringLiteral("EXCHANGE"), QVariant(s.exchange))
               << qMakePair(QStringLiteral("BOOKTYPE"), QVariant(QStringLiteral("RL")))
               << qMakePair(QStringLiteral("MKT_TYPE"), QVariant(QStringLiteral("01")));
        // The day's legs are matched to their scope by the IMP_ columns, so a new leg without them
        // would not be found under its date and exchange.
        if (s.table == TradeTable::DayLegs)
            values << qMakePair(QStringLiteral("IMP_EXCHANGE"), QVariant(s.exchange))
                   << qMakePair(QStringLiteral("IMP_DATE"), QVariant(s.date))
                   << qMakePair(QStringLiteral("REVERSECODE"), QVariant(plan.brokerCode));
        // The serial is drawn inside the statement and has no bind, so columns and marks start one
        // ahead of the binds.
        QStringList columns{QStringLiteral("TRN_SLNO")}, marks{QStringLiteral("{NEXTVAL}")};
        QVariantList binds;
        for (const auto &v : values) {
            columns << v.first;
            marks << QStringLiteral("?");
            binds << v.second;
        }
        result.inserted += db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                   binds);
    }
    t.commit();
    return result;
}

} // namespace tradesave_detail

SaveResult applySave(db::Database &db, const SavePlan &plan)
{
    // The second try repeats the whole of saveOnce, locks and comparison included, so a row
    // changed between the two tries is still noticed.
    return db::onceMoreAfterDeadlock(db, [&] { return tradesave_detail::saveOnce(db, plan); });
}

} // namespace kovra::trades
