/*
 * Turns a scope (table, date and exchange) plus filters into one query with bound values, and
 * turns its rows into lines of grid texts, by way of lineColumns and lineOfRow. The queries on the
 * trade tables take table, key and condition from the small functions near the top, so the
 * placeholders and scopeBinds must keep one order. Whether the scope is after transfer decides
 * which columns are filled, compared and searched. Loading leaves posted rows out without a word;
 * the posted checks are separate calls. The database is only read here, and no result is kept
 * between calls.
 */
#include "trades/TradeEdit.h"

#include "common/Lookups.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "core/WholeNumber.h"
#include "masters/ContractName.h"
#include "trades/TradeSql.h"

namespace kovra::trades {

namespace tradeedit_detail {

// The position gives the month number: index plus one, so DEC is 12, and a text not found gives -1
// + 1 = 0, which both users test for. Entries are upper case, so the text looked up must be
// upper-cased first.
const QStringList kMonths = {QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"), QStringLiteral("APR"),
                             QStringLiteral("MAY"), QStringLiteral("JUN"), QStringLiteral("JUL"), QStringLiteral("AUG"),
                             QStringLiteral("SEP"), QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")};

// A stored number as the grid shows it: exact, empty for null.
QString numberText(const QVariant &v)
{
    return v.isNull() ? QString() : Decimal::fromVariant(v).toString();
}
// Null stays empty, apart from a stored zero. With 6 places 101.5 reads 101.500000; lineChanged
// compares texts, so an edited price has to return to this form to count as unchanged.
QString fixedText(const QVariant &v, int places)
{
    return v.isNull() ? QString() : Decimal::fromVariant(v).toFixed(places);
}

// The columns a save writes, whose change makes a line changed.
const QList<int> kSavedAfter = {ColClient, ColContract, ColOptionType, ColStrike, ColQty, ColTradeType, ColFlag,
                                ColPrice, ColBrok, ColNetPrice, ColTradeNo, ColTradeTime, ColOrderNo, ColOrderTime,
                                ColBranch, ColRm, ColState, ColDealingState};
// Branch, RM and the two states are absent because lineOfRow leaves them unset before transfer.
// The multiplier counts only here: after transfer a change to it alone does not make a line
// changed.
const QList<int> kSavedBefore = {ColClient, ColContract, ColOptionType, ColStrike, ColQty, ColTradeType, ColFlag,
                                 ColPrice, ColBrok, ColNetPrice, ColTradeNo, ColTradeTime, ColOrderNo, ColOrderTime,
                                 ColMultiplier};

} // namespace tradeedit_detail
using namespace tradeedit_detail;

QString tableOf(TradeTable t)
{
    switch (t) {
    case TradeTable::Trades: return QStringLiteral("{CUTRNMAST}");
    case TradeTable::Custodial: return QStringLiteral("{CUCTRNMAST}");
    case TradeTable::DayLegs: return QStringLiteral("{IMPORTLEGS}");
    }
    // Reached only by a value outside the three enumerators. Without a default case a compiler can
    // warn when a table is added and not handled.
    return QString();
}

// The name comes without an alias; callers put their own before it. Any table but DayLegs gets
// TRN_SLNO, so a new enumerator would take that key without notice.
QString keyOf(TradeTable t) { return t == TradeTable::DayLegs ? QStringLiteral("IMP_ID") : QStringLiteral("TRN_SLNO"); }

// The argument is the table alias used in the query. The two placeholders stand in a different
// order for day legs (exchange, date) than for the other tables (date, exchange); scopeBinds must
// change together with this.
QString scopeCondition(TradeTable t, const QString &a)
{
    if (t == TradeTable::DayLegs)
        return QStringLiteral("%1.IMP_EXCHANGE = ? AND %1.IMP_DATE = ?").arg(a);
    return QStringLiteral("%1.TRADE_DATE = ? AND %1.EXCHANGE = ?").arg(a);
}

// Values in the placeholder order of scopeCondition. Where a statement has a placeholder before
// the condition, its value goes in front of these, as in tradeDetails; later conditions append
// theirs.
QVariantList scopeBinds(const TradeScope &s)
{
    if (s.table == TradeTable::DayLegs)
        return {s.exchange, s.date};
    return {s.date, s.exchange};
}

// The order is the grid's column order, which columnCaption relies on: 17 headings before
// transfer, 21 after. New columns belong at the end, or the earlier numbers shift.
QStringList gridHeadings(bool afterTransfer)
{
    QStringList h = {QStringLiteral("Client"),     QStringLiteral("Client Name"), QStringLiteral("Contract"),
                     QStringLiteral("Option Type"), QStringLiteral("StrikePrice"), QStringLiteral("Qty"),
                     QStringLiteral("Trade Type"), QStringLiteral("Flag"),        QStringLiteral("Trade Price"),
                     QStringLiteral("Brok"),       QStringLiteral("Net Price"),   QStringLiteral("Trade No"),
                     QStringLiteral("Trade Time"), QStringLiteral("Order No"),    QStringLiteral("Order Time"),
                     QStringLiteral("Row Id"),     QStringLiteral("Multiplier")};
    if (afterTransfer)
        h << QStringLiteral("BRANCH") << QStringLiteral("RM") << QStringLiteral("STATECODE") << QStringLiteral("DEALING STATECD");
    return h;
}

// Columns count from 1: column 1 is "Client", 17 "Multiplier", 21 "DEALING STATECD". A number
// outside the list, such as 0 or 22, gives an empty caption.
QString columnCaption(int col) { return gridHeadings(true).value(col - 1); }

// Both lines must come in the same text form, since "5" and "5.0" differ here. The client name and
// row id are not compared, as neither list holds them.
bool lineChanged(const TradeLine &now, const TradeLine &loaded, bool afterTransfer)
{
    for (int c : afterTransfer ? kSavedAfter : kSavedBefore)
        if (now.cell(c) != loaded.cell(c))
            return true;
    return false;
}

SearchField searchFieldOf(const QString &item)
{
    // The keys must match the texts of searchItems letter for letter, case included. "None" has no
    // entry and falls to the default, and so does an unknown text, which then means no search
    // rather than an error.
    static const QHash<QString, SearchField> fields = {
        {QStringLiteral("TradeNo"), SearchField::TradeNo},       {QStringLiteral("Qty"), SearchField::Qty},
        {QStringLiteral("TradePrice"), SearchField::TradePrice}, {QStringLiteral("OrderNo"), SearchField::OrderNo},
        {QStringLiteral("UserId"), SearchField::UserId},         {QStringLiteral("OrgClientId"), SearchField::OrgClientId},
        {QStringLiteral("StrikePrice"), SearchField::StrikePrice}, {QStringLiteral("Remarks"), SearchField::Remarks}};
    return fields.value(item, SearchField::None);
}

QStringList searchItems(bool afterTransfer)
{
    QStringList items = {QStringLiteral("None"),    QStringLiteral("TradeNo"), QStringLiteral("Qty"),
                         QStringLiteral("TradePrice"), QStringLiteral("OrderNo"), QStringLiteral("UserId"),
                         QStringLiteral("OrgClientId"), QStringLiteral("StrikePrice")};
    // Offered only after transfer, because loadTrades applies a Remarks search only there.
    if (afterTransfer)
        items << QStringLiteral("Remarks");
    return items;
}

QStringList orderByItems()
{
    // loadTrades compares these texts literally; an entry renamed in one place only would fall
    // back to ordering by key alone.
    return {QStringLiteral("Symbol-Time"), QStringLiteral("Symbol-ExpiryDate"), QStringLiteral("Trade Time")};
}

// lineOfRow reads these columns by position, so an insertion or move here must be made there too.
// The query must also join the party table under the alias P for the client name.
QString lineColumns(TradeTable t, const QString &a)
{
    const QString key = keyOf(t);
    return QStringLiteral("%1.%2, %1.CLIENTCODE, P.PAR_NAME, %1.SECURITYNAME, %1.OPTIONTYPE, %1.STRIKEPRICE, %1.UNIT, "
                          "%1.OPENCLOSFLAG, %1.TRADESTATUS, %1.TRADEPRICE, %1.TRN_BROK, %1.NETPRICE, %1.TRADENO, "
                          "%1.TRADE_TIME, %1.ORDERNO, %1.ORDER_TIME, %1.MULTIPLIER, %1.BRCODE, %1.RM_CODE, "
                          "%1.CLIENT_STATECD, %1.DEALING_STATECD")
        .arg(a, key);
}

// Counts the columns of lineColumns, at positions 0 to 20. A column a query appends after them
// starts at 21, where loadTrades reads the expiry date.
int lineColumnCount() { return 21; }

TradeLine lineOfRow(const db::Query &q, bool afterTransfer)
{
    TradeLine l;
    l.set(ColRowId, QString::number(q.integer(0)));
    l.set(ColClient, q.text(1));
    l.set(ColName, q.text(2));
    l.set(ColContract, q.text(3));
    l.set(ColOptionType, q.text(4));
    l.set(ColStrike, numberText(q.value(5)));
    l.set(ColQty, numberText(q.value(6)));
    l.set(ColTradeType, q.text(7));
    l.set(ColFlag, q.text(8));
    l.set(ColPrice, fixedText(q.value(9), 6));
    // A null brokerage reads "0", while the other null numbers formatted here by numberText and
    // fixedText stay empty.
    l.set(ColBrok, q.isNull(10) ? QStringLiteral("0") : numberText(q.value(10)));
    l.set(ColNetPrice, fixedText(q.value(11), 6));
    l.set(ColTradeNo, wholeNumberText(q.value(12)));
    l.set(ColTradeTime, q.text(13));
    l.set(ColOrderNo, wholeNumberText(q.value(14)));
    l.set(ColOrderTime, q.text(15));
    l.set(ColMultiplier, fixedText(q.value(16), 4));
    // The query selects these four for either kind of scope; before transfer the cells are simply
    // not filled.
    if (afterTransfer) {
        l.set(ColBranch, q.text(17));
        l.set(ColRm, q.text(18));
        l.set(ColState, q.text(19));
        l.set(ColDealingState, q.text(20));
    }
    return l;
}

QList<TradeLine> loadTrades(db::Database &db, const TradeFilter &f)
{
    const TradeScope &s = f.scope;
    if (!s.date.isValid())
        throw Refusal(QStringLiteral("Trade Date is not a valid date!"), QStringLiteral("Text10"));
    const bool after = s.afterTransfer();
    const QString t = tableOf(s.table);
    // The inner join drops a trade whose contract name and exchange are not in the contract table.
    // The left join keeps a trade whose client has no party row, or no client at all, which the
    // null-client filter needs.
    QString sql = QStringLiteral("SELECT ") + lineColumns(s.table, QStringLiteral("T")) + QStringLiteral(", T.EXPIRYDATE FROM ") + t
                  + QStringLiteral(" T JOIN {CUCONTRACTS} C ON C.CONTNAME = T.SECURITYNAME AND C.EXCHANGE = T.EXCHANGE "
                                   "LEFT JOIN {CUPARTYMST} P ON P.PAR_CODE = T.CLIENTCODE WHERE ")
                  + scopeCondition(s.table, QStringLiteral("T"));
    QVariantList binds = scopeBinds(s);
    // Day legs are scoped by import date and import exchange, so the trade's own date and exchange
    // must match as well. These values go in directly after the scope's, before any filter adds
    // its own.
    if (s.table == TradeTable::DayLegs) {
        sql += QStringLiteral(" AND T.TRADE_DATE = ? AND T.EXCHANGE = ?");
        binds << s.date << s.exchange;
    }
    // A null status would make NOT IN yield null and lose the row; the '-' keeps trades without a
    // status. Posted rows and rows with an IMP_FLAG never reach the grid.
    sql += QStringLiteral(" AND T.POSTINGFLAG IS NULL AND COALESCE(T.TRADESTATUS, '-') NOT IN ('BF', 'CF') AND T.IMP_FLAG IS NULL");
    // Condition and values are appended in one step, which keeps placeholders and bound values in
    // line whichever filters are set.
    auto add = [&](const QString &condition, const QVariantList &values = {}) {
        sql += QStringLiteral(" AND ") + condition;
        binds << values;
    };
    // A number typed into a filter must be one: a search for letters is refused
    // rather than failing the query.
    auto numberOf = [](const QString &text, const QString &what, const QString &box) {
        const auto n = Decimal::parse(text);
        if (!n)
            throw Refusal(QStringLiteral("%1 must be a number!").arg(what), box);
        return *n;
    };

    if (!f.contract.isEmpty())
        add(QStringLiteral("T.SECURITYNAME = ?"), {f.contract});
    // The given id is compared whole with the first 13 characters of the stored one for BSE, 12
    // for other exchanges, so an id longer than that finds nothing.
    if (after && !f.ctclId.isEmpty()) {
        const int n = s.exchange == QLatin1String("BSE") ? 13 : 12;
        add(QStringLiteral("SUBSTR(T.CTCLID, 1, %1) = ?").arg(n), {f.ctclId});
    }
    if (!f.instrumentType.isEmpty())
        add(QStringLiteral("T.INSTRUMENT_TYPE = ?"), {f.instrumentType});
    // Asking for trades without a client overrides the client filter, and the account exclusion
    // below is skipped as well.
    if (f.nullClients) {
        add(QStringLiteral("T.CLIENTCODE IS NULL"));
    } else {
        add(QStringLiteral("T.CLIENTCODE IS NOT NULL"));
        if (!f.client.isEmpty())
            add(QStringLiteral("T.CLIENTCODE = ?"), {f.client});
    }
    if (!f.nullClients && !f.cmAccounts) {
        // One exclusion or the other applies, not both: parties of category TM, or the exchange's
        // clearing member code. The IS NOT NULL in the second matters, as one null in a NOT IN
        // list would reject every trade.
        if (after && f.tmExclusion)
            add(QStringLiteral("T.CLIENTCODE NOT IN (SELECT M.PAR_CODE FROM {CUPARTYMST} M WHERE COALESCE(M.CATG, '1') = 'TM')"));
        else
            add(QStringLiteral("T.CLIENTCODE NOT IN (SELECT A.COMCMID FROM {CUPARA} A WHERE A.EXCHANGE = ? AND A.COMCMID IS NOT NULL)"),
                {s.exchange});
    }
    // The sign of TRN_QTY tells the side. A zero quantity shows only when no side is chosen.
    if (f.side == Side::Buy)
        add(QStringLiteral("T.TRN_QTY > 0"));
    else if (f.side == Side::Sale)
        add(QStringLiteral("T.TRN_QTY < 0"));
    if (!f.userId.isEmpty())
        add(QStringLiteral("T.USERID = ?"), {f.userId});
    if (!f.tradePrice.isEmpty()) {
        const Decimal price = masters::leadingNumber(f.tradePrice);
        add(f.priceAtLeast ? QStringLiteral("T.TRADEPRICE >= ?") : QStringLiteral("T.TRADEPRICE = ?"), {QVariant::fromValue(price)});
    }
    const QString v = f.searchValue;
    switch (f.search) {
    case SearchField::None:
        break;
    case SearchField::Qty:
        // After transfer the number is compared with UNIT, the column the grid shows; before it,
        // with the signed TRN_QTY, so a sale is found by a negative number.
        add(after ? QStringLiteral("T.UNIT = ?") : QStringLiteral("T.TRN_QTY = ?"),
            {QVariant::fromValue(numberOf(v, QStringLiteral("Qty"), QStringLiteral("Text9")))});
        break;
    case SearchField::TradePrice:
        add(QStringLiteral("T.TRADEPRICE = ?"), {QVariant::fromValue(numberOf(v, QStringLiteral("TradePrice"), QStringLiteral("Text9")))});
        break;
    case SearchField::TradeNo:
    case SearchField::OrderNo: {
        // Compared as the whole number the text is, by its digits however
        // long; a text that is no whole number matches no trade.
        const QString column = f.search == SearchField::TradeNo ? QStringLiteral("T.TRADENO") : QStringLiteral("T.ORDERNO");
        if (const auto number = wholeNumberValue(v))
            add(column + QStringLiteral(" = ?"), {*number});
        else
            add(QStringLiteral("1 = 0"));
        break;
    }
    case SearchField::StrikePrice:
        // Compared as the number the text is; a text that is no number matches no trade.
        if (const auto n = Decimal::parse(v))
            add(QStringLiteral("T.STRIKEPRICE = ?"), {QVariant::fromValue(*n)});
        else
            add(QStringLiteral("1 = 0"));
        break;
    case SearchField::UserId:
        add(QStringLiteral("T.USERID = ?"), {v});
        break;
    case SearchField::OrgClientId:
        add(QStringLiteral("T.ORGCLIENTID = ?"), {v});
        break;
    case SearchField::Remarks:
        if (after)
            add(QStringLiteral("T.REMARK = ?"), {v});
        break;
    }
    if (after && !f.optionType.isEmpty())
        add(QStringLiteral("T.OPTIONTYPE = ?"), {f.optionType});
    if (after && !f.expiryDate.isEmpty()) {
        const auto d = DateText::parse(f.expiryDate);
        if (!d)
            throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text16"));
        add(QStringLiteral("T.EXPIRYDATE = ?"), {*d});
    }
    int month = 0;
    if (after && !f.expiryMonth.isEmpty()) {
        // "dec" gives 11 + 1 = 12; "XYZ" gives -1 + 1 = 0 and is refused. Zero set above means no
        // month filter, so the two cases must be kept apart here.
        month = int(kMonths.indexOf(f.expiryMonth.toUpper())) + 1;
        if (month == 0)
            throw Refusal(QStringLiteral("Exp Month must be a month such as DEC!"), QStringLiteral("Text17"));
    }
    const QString key = QStringLiteral("T.") + keyOf(s.table);
    // The key comes last in each order so that equal rows keep a fixed sequence between loads.
    // COALESCE sorts null texts with empty ones, whatever place an engine gives to nulls.
    if (f.orderBy == QLatin1String("Symbol-Time"))
        sql += QStringLiteral(" ORDER BY COALESCE(T.SYMBOL, ''), COALESCE(T.TRADE_TIME, ''), ") + key;
    else if (f.orderBy == QLatin1String("Symbol-ExpiryDate"))
        sql += QStringLiteral(" ORDER BY COALESCE(T.SYMBOL, ''), T.EXPIRYDATE, ") + key;
    else if (f.orderBy == QLatin1String("Trade Time"))
        sql += QStringLiteral(" ORDER BY COALESCE(T.TRADE_TIME, ''), ") + key;
    else
        sql += QStringLiteral(" ORDER BY ") + key;

    QList<TradeLine> out;
    auto q = db.query(sql, binds);
    while (q.next()) {
        // The month of the expiry is compared here: the engines name months differently.
        if (month != 0 && q.date(21).month() != month)
            continue;
        out << lineOfRow(q, after);
    }
    return out;
}

QString postedMessage() { return QStringLiteral("Trades Posted for this Date! Posting to be cancelled for Editing!"); }

// One posted row is enough, whatever its status or client, and no grid filter plays a part.
bool scopePosted(db::Database &db, const TradeScope &scope)
{
    return db.exists(QStringLiteral("SELECT 1 FROM %1 T WHERE %2 AND T.POSTINGFLAG IS NOT NULL")
                         .arg(tableOf(scope.table), scopeCondition(scope.table, QStringLiteral("T"))),
                     scopeBinds(scope));
}

bool clientsPosted(db::Database &db, const TradeScope &scope, const QStringList &clients)
{
    QStringList codes = clients;
    // Repeated and empty codes go before the list is split, so they take up no placeholders.
    codes.removeDuplicates();
    codes.removeAll(QString());
    bool posted = false;
    forChunks(variants(codes), [&](const QVariantList &chunk) {
        // Once a chunk has found a posted trade, the OR short-circuits and later chunks run no
        // query. The scope's values come before the chunk's, as their placeholders do.
        posted = posted
                 || db.exists(QStringLiteral("SELECT 1 FROM %1 T WHERE %2 AND T.POSTINGFLAG IS NOT NULL AND T.CLIENTCODE IN ")
                                  .arg(tableOf(scope.table), scopeCondition(scope.table, QStringLiteral("T")))
                                  + placeholders(int(chunk.size())),
                              scopeBinds(scope) + chunk);
    });
    return posted;
}

QStringList instrumentTypes(db::Database &db, const QString &exchange)
{
    QStringList out;
    auto q = db.query(QStringLiteral("SELECT INSTRUMENT_TYPE FROM {CUINSTRUMENTS} WHERE EXCHANGE = ? ORDER BY INSTRUMENT_TYPE"),
                      {exchange});
    while (q.next())
        out << q.text(0);
    return out;
}

// The same code that loadTrades excludes unless clearing member accounts are asked for. A null
// code comes back as an empty text.
QString clearingMember(db::Database &db, const QString &exchange)
{
    return db.scalar(QStringLiteral("SELECT COMCMID FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}).toString();
}

QString clientName(db::Database &db, const QString &code)
{
    if (code.isEmpty())
        return QString();
    return GetPartyName(db, code);
}

std::optional<ClientCells> clientCells(db::Database &db, const QString &code)
{
    // No value means the code is empty or unknown, which a caller can tell from a known client
    // whose cells are blank.
    if (code.isEmpty() || !ClientExists(db, code))
        return std::nullopt;
    ClientCells c;
    c.name = GetPartyName(db, code);
    c.branch = GetPartyBranch(db, code);
    c.rm = GetPartyRm(db, code);
    c.state = GetPartyGstState(db, code);
    // Derived from the branch read above, not from the client, so the branch must be fetched
    // first.
    c.dealingState = GetBranchGstState(db, c.branch);
    return c;
}

TradeDetails tradeDetails(db::Database &db, const TradeScope &scope, qint64 key)
{
    TradeDetails d;
    // The key alone is not enough: a row of another date or exchange is not found and the details
    // stay at their defaults. The key is bound first because its placeholder stands before the
    // scope's.
    auto q = db.query(QStringLiteral("SELECT T.USERID, T.ORGCLIENTID, T.CTCLID FROM %1 T WHERE T.%2 = ? AND %3")
                          .arg(tableOf(scope.table), keyOf(scope.table), scopeCondition(scope.table, QStringLiteral("T"))),
                      QVariantList{key} + scopeBinds(scope));
    if (q.next()) {
        if (!q.isNull(0))
            d.userId = q.text(0);
        if (!q.isNull(1))
            d.orgClientId = q.text(1);
        if (!q.isNull(2))
            d.ctclId = q.text(2);
    }
    return d;
}

QPair<QString, QString> quantityTotals(const QList<TradeLine> &lines)
{
    // Exact sums; the sale total is negative, as the quantities it sums,
    // and kept to whole contracts after each line (halves to even),
    // whatever event asked for it.
    Decimal buy, sale;
    // Sales of -1.5 and -1.5 run to -2, then -3.5 becomes -4, whereas the same two buys sum to
    // exactly 3; rounding only at the end would change the sale total. Zero quantities enter
    // neither sum.
    for (const TradeLine &l : lines) {
        const Decimal v = masters::leadingNumber(l.cell(ColQty));
        if (v > Decimal())
            buy = buy + v;
        else if (v < Decimal())
            sale = (sale + v).roundHalfEven(0);
    }
    return {buy.toString(), sale.toString()};
}

// Splits a name by position: six characters, a middle part of any length, and nine for the expiry.
// "FUTIDXNIFTY28MAR2024" has 20 characters and gives "FUTIDX", "NIFTY" (20 - 15 = 5) and 28 March
// 2024.
std::optional<ContractParts> contractParts(const QString &name)
{
    // Six plus nine is the least that can be cut; a name of exactly 15 characters passes with an
    // empty middle part.
    if (name.size() < 15)
        return std::nullopt;
    const QString tail = name.right(9).toUpper();
    bool dayOk = false, yearOk = false;
    const int day = tail.left(2).toInt(&dayOk);
    const int month = int(kMonths.indexOf(tail.mid(2, 3))) + 1;
    const int year = tail.mid(5, 4).toInt(&yearOk);
    // A day the month lacks, such as 31FEB2024, makes an invalid date. So does month 0, which
    // makes it harmless to build the date before the checks below.
    const QDate expiry(year, month, day);
    if (!dayOk || !yearOk || month == 0 || !expiry.isValid())
        return std::nullopt;
    return ContractParts{name.left(6), name.mid(6, name.size() - 15), expiry};
}

} // namespace kovra::trades
