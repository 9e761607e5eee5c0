/*
 * Writes a deal number into matching trades in two steps, and fills the lists from which the user
 * picks the match. planDealUpdate turns the typed text into typed values and makes every check;
 * applyDealUpdate turns that plan into one UPDATE and repeats none of the checks, so a plan must
 * come from planDealUpdate first. The list functions only read, each narrowed by the choices made
 * before it.
 */
#include "trades/DealUpdate.h"

#include "core/DateText.h"
#include "core/Refusal.h"
#include "schema/Schema.h"
#include "trades/TradeSave.h"

namespace kovra::trades {

DealPlan planDealUpdate(db::Database &db, const DealRequest &r)
{
    auto refuse = [](const QString &text, const QString &field) { return Refusal(text, field, QString()); };
    if (r.dateText.trimmed().isEmpty())
        throw refuse(QStringLiteral("Please Enter Trade Date"), QStringLiteral("Text1"));
    if (r.dealNo.trimmed().isEmpty())
        throw refuse(QStringLiteral("Please Enter Deal No."), QStringLiteral("Text2"));
    if (r.symbol.trimmed().isEmpty())
        throw refuse(QStringLiteral("Please Select Symbol"), QStringLiteral("Combo2"));
    if (r.client.trimmed().isEmpty())
        throw refuse(QStringLiteral("Please Select Valid Clientcode"), QStringLiteral("Combo4"));
    // All four empty-box checks come before any parsing, so an unreadable date with no symbol
    // chosen is reported as the missing symbol first.
    DealPlan p;
    const auto date = DateText::parse(r.dateText.trimmed());
    if (!date)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    p.date = *date;
    p.exchange = r.exchange;
    p.client = r.client.trimmed();
    p.symbol = r.symbol.trimmed();
    p.dealNo = r.dealNo.trimmed();
    p.replaceAll = r.replaceAll;
    // The limit is taken from the schema, so it follows the column's declared length; it applies
    // to the trimmed number, and surrounding blanks do not count.
    const int max = schema::column(QStringLiteral("CUTRNMAST"), QStringLiteral("REMARK")).length;
    if (p.dealNo.size() > max)
        throw Refusal(QStringLiteral("Deal No can be at most %1 characters!").arg(max), QStringLiteral("Text2"));
    // An empty box leaves the optional unset, which applyDealUpdate reads as no condition; text
    // that cannot be read is refused rather than treated as empty.
    if (!r.expiryText.trimmed().isEmpty()) {
        const auto e = DateText::parse(r.expiryText.trimmed());
        if (!e)
            throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Combo3"));
        p.expiry = *e;
    }
    if (!r.priceText.trimmed().isEmpty()) {
        p.price = Decimal::parse(r.priceText);
        if (!p.price)
            throw Refusal(QStringLiteral("Price must be a number!"), QStringLiteral("Combo5"));
    }
    if (!r.qtyText.trimmed().isEmpty()) {
        p.qty = Decimal::parse(r.qtyText);
        if (!p.qty)
            throw Refusal(QStringLiteral("Qty must be a number!"), QStringLiteral("Text3"));
    }
    // The deal marks the client's trades on every exchange: each exchange they are on must be open.
    QStringList exchanges{p.exchange};
    // Expiry, price and quantity do not narrow this query, so an exchange is checked even if those
    // would exclude its trades. The chosen exchange is in the list from the start and is checked
    // even without a matching trade: chosen NSE with trades on BSE alone checks both.
    auto q = db.query(QStringLiteral("SELECT DISTINCT EXCHANGE FROM {CUTRNMAST} WHERE CLIENTCODE = ? AND TRADE_DATE = ? "
                                     "AND SYMBOL = ? AND EXCHANGE IS NOT NULL ORDER BY 1"),
                      {p.client, p.date, p.symbol});
    while (q.next())
        if (!exchanges.contains(q.text(0)))
            exchanges << q.text(0);
    for (const QString &exchange : exchanges)
        requireEditable(db, TradeScope{TradeTable::Trades, exchange, p.date}, r.loginUser, {p.client});
    return p;
}

qint64 applyDealUpdate(db::Database &db, const DealPlan &p)
{
    // Each condition added below appends its placeholder and its value together, because the
    // values are bound by position.
    QString sql = QStringLiteral("UPDATE {CUTRNMAST} SET REMARK = ? WHERE CLIENTCODE = ? AND TRADE_DATE = ? AND SYMBOL = ?");
    QVariantList binds{p.dealNo, p.client, p.date, p.symbol};
    if (p.expiry) {
        sql += QStringLiteral(" AND EXPIRYDATE = ?");
        binds << *p.expiry;
    }
    if (p.price) {
        sql += QStringLiteral(" AND TRADEPRICE = ?");
        binds << QVariant::fromValue(*p.price);
    }
    if (p.qty) {
        sql += QStringLiteral(" AND TRN_QTY = ?");
        binds << QVariant::fromValue(*p.qty);
    }
    // Without replaceAll, trades that already carry a remark are left alone and not counted: of 5
    // matching trades with 2 already marked, 3 change; with replaceAll all 5 do.
    if (!p.replaceAll)
        sql += QStringLiteral(" AND REMARK IS NULL");
    db::Transaction t(db);
    const qint64 n = db.exec(sql, binds);
    t.commit();
    return n;
}

QString dealDone(qint64 marked) { return QStringLiteral(" Deal Updated     (%1 trades)").arg(marked); }

namespace {

// Reads the first column as text for a list. The sorting is left to the database, which compares
// real values: price 9.5 comes before 10.25, and 28-03-2025 before 25-04-2025, where sorting the
// finished text would reverse both.
QStringList distinct(db::Database &db, const QString &sql, const QVariantList &binds, bool dates = false)
{
    QStringList out;
    auto q = db.query(sql, binds);
    while (q.next())
        out << (dates ? DateText::format(q.date(0)) : q.isNull(0) ? QString() : q.decimal(0).toString());
    return out;
}

QStringList distinctText(db::Database &db, const QString &sql, const QVariantList &binds) { return db.texts(sql, binds); }

} // namespace

QStringList dealClients(db::Database &db, const QString &exchange, const QDate &date)
{
    return distinctText(db, QStringLiteral("SELECT DISTINCT CLIENTCODE FROM {CUTRNMAST} WHERE EXCHANGE = ? AND TRADE_DATE = ? "
                                           "AND CLIENTCODE IS NOT NULL ORDER BY 1"),
                        {exchange, date});
}

QStringList dealSymbols(db::Database &db, const QString &exchange, const QDate &date)
{
    return distinctText(db, QStringLiteral("SELECT DISTINCT SYMBOL FROM {CUTRNMAST} WHERE EXCHANGE = ? AND TRADE_DATE = ? "
                                           "AND SYMBOL IS NOT NULL ORDER BY 1"),
                        {exchange, date});
}

QStringList dealExpiries(db::Database &db, const QString &exchange, const QDate &date, const QString &symbol)
{
    // The closing true picks the date format; without it the column would be read as a decimal.
    return distinct(db, QStringLiteral("SELECT DISTINCT EXPIRYDATE FROM {CUTRNMAST} WHERE EXCHANGE = ? AND TRADE_DATE = ? "
                                       "AND SYMBOL = ? AND EXPIRYDATE IS NOT NULL ORDER BY 1"),
                    {exchange, date, symbol}, true);
}

QStringList dealPrices(db::Database &db, const QString &exchange, const QDate &date, const QString &symbol,
                       const QDate &expiry)
{
    // The expiry must be equal, so trades with no expiry stored add no price to this list.
    return distinct(db, QStringLiteral("SELECT DISTINCT TRADEPRICE FROM {CUTRNMAST} WHERE EXCHANGE = ? AND TRADE_DATE = ? "
                                       "AND SYMBOL = ? AND EXPIRYDATE = ? AND TRADEPRICE IS NOT NULL ORDER BY 1"),
                    {exchange, date, symbol, expiry});
}

} // namespace kovra::trades
