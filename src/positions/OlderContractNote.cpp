/*
 * Turns the trades of one date and exchange into contract note rows, one section per client, and
 * supplies the layout that prints them. olderNoteRows checks the arguments, runs one query and
 * splits each trade into a purchase half and a sale half, taking the net amount from olderNoteNet.
 * olderNoteLayout either loads a layout file or builds the columns itself. In both cases the
 * layout and the table are tied together by field names alone.
 */
#include "positions/OlderContractNote.h"

#include "common/Lookups.h"
#include "core/DateText.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "report/LayoutFile.h"

#include <QFile>

namespace kovra::positions {

// A purchase of 10 at 100 with brokerage 5 gives 1005 for "Pay", 995 for "Charge" and 1000 for any
// other text. The method is compared exactly, upper and lower case included. A zero quantity gives
// side 0, so the brokerage drops out and the net is 0.
Decimal olderNoteNet(const Decimal &qty, const Decimal &price, const Decimal &brokerage, const QString &method)
{
    const Decimal value = price * qty;
    // The brokerage is the client's: it adds to what a "Pay" client pays for a
    // purchase and takes from what he gets for a sale; "Charge" the reverse.
    const int side = qty.sign();
    if (method == QLatin1String("Pay"))
        return value + brokerage * Decimal(side);
    if (method == QLatin1String("Charge"))
        return value - brokerage * Decimal(side);
    return value;
}

// An empty client means every client and skips the lookup; an empty exchange is refused, since the
// query compares the exchange with exactly one value.
void checkOlderNoteArgs(db::Database &db, const OlderNoteArgs &a)
{
    if (!a.date.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    if (a.exchange.isEmpty())
        throw Refusal(QStringLiteral("Exchange is Missing!"), QStringLiteral("Combo1"));
    if (!a.client.isEmpty() && !ClientExists(db, a.client))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text1"));
}

report::ReportTable olderNoteRows(db::Database &db, const OlderNoteArgs &a)
{
    checkOlderNoteArgs(db, a);
    QVariantList binds{a.date, a.exchange};
    // The bills are summed per client, date and exchange before they are joined. Joined directly,
    // a client with two bills on the day would have each trade listed twice. The LEFT JOINs keep
    // trades that have no settings, contract number or bill, while the plain JOIN on CUPARTYMST
    // leaves out a trade whose client has no master row.
    QString sql = QStringLiteral(
        "SELECT t.TRADE_DATE, pc.CONTNO, p.PAR_CODE, p.PAR_NAME, p.PAR_ADD1, p.PAR_ADD2, p.PAR_ADD3, p.PAR_ADD4, t.ORDERNO, "
        "t.TRADENO, t.TRADE_TIME, t.TRN_QTY, t.TRADEPRICE, t.TRN_BROK, t.SECURITYNAME, f.STAXMETHOD, b.STAX, b.NSETAX "
        "FROM {COTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
        "LEFT JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = t.CLIENTCODE AND f.EXCHANGE = t.EXCHANGE "
        "LEFT JOIN {CUPARTYCONT} pc ON pc.PARTY_CD = t.CLIENTCODE AND pc.PDATE = t.TRADE_DATE "
        "LEFT JOIN (SELECT CLIENTID, BDATE, EXCHANGE, SUM(COALESCE(STAX, 0)) AS STAX, SUM(COALESCE(NSETAX, 0)) AS NSETAX "
        "FROM {CUBILL} GROUP BY CLIENTID, BDATE, EXCHANGE) b ON b.CLIENTID = t.CLIENTCODE AND b.BDATE = t.TRADE_DATE "
        "AND b.EXCHANGE = t.EXCHANGE "
        "WHERE t.TRADE_DATE = ? AND t.EXCHANGE = ?");
    if (!a.client.isEmpty()) {
        sql += QStringLiteral(" AND t.CLIENTCODE = ?");
        // The value is appended together with its condition, because the ? marks are filled in
        // order: date, exchange, then client.
        binds << a.client;
    }
    sql += QStringLiteral(" ORDER BY p.PAR_CODE, t.TRADE_TIME, t.TRN_SLNO");
    report::ReportTable t;
    // These names follow the order in which the loop below appends its values; SECURITYNAME stands
    // between the purchase and the sale fields. A value added in one place needs its name at the
    // same position here.
    t.fields = {QStringLiteral("TRADE_DATE"), QStringLiteral("CONTNO"),    QStringLiteral("PAR_CODE"),   QStringLiteral("PAR_NAME"),
                QStringLiteral("PAR_ADD1"),   QStringLiteral("PAR_ADD2"),  QStringLiteral("PAR_ADD3"),   QStringLiteral("PAR_ADD4"),
                QStringLiteral("ORDERNO"),    QStringLiteral("TRADENO"),   QStringLiteral("TRADE_TIME"), QStringLiteral("PurQty"),
                QStringLiteral("PurPrice"),   QStringLiteral("PurValue"),  QStringLiteral("PurBrok"),    QStringLiteral("PurNet"),
                QStringLiteral("SECURITYNAME"), QStringLiteral("SaleQty"), QStringLiteral("SalePrice"),  QStringLiteral("SaleValue"),
                QStringLiteral("SaleBrok"),   QStringLiteral("SaleNet"),   QStringLiteral("STAX"),       QStringLiteral("NSETAX"),
                QStringLiteral("CLIENT")};
    auto q = db.query(sql, binds);
    QString lastClient;
    auto num = [](const Decimal &d) { return QVariant::fromValue(d); };
    while (q.next()) {
        const Decimal qty = q.decimal(11), price = q.decimal(12), brok = q.decimal(13);
        const QString method = q.text(15);
        const bool buy = qty.sign() > 0, sale = qty.sign() < 0;
        const Decimal net = olderNoteNet(qty, price, brok, method);
        const QString client = q.text(2);
        // This relies on the query sorting by client code first. A client with three trades and
        // service tax of 12.50 gets 12.50, 0 and 0, so the section adds up to 12.50 and not 37.50.
        const bool first = client != lastClient;
        lastClient = client;
        // Order and trade numbers keep every digit.
        auto digits = [&](int i) { return q.isNull(i) ? QString() : q.decimal(i).toString(); };
        QVariantList row{q.date(0), q.text(1), client, q.text(3), q.text(4), q.text(5), q.text(6), q.text(7), digits(8), digits(9),
                         q.text(10)};
        // Only the half that matches the sign of the quantity is filled and the other holds zeros,
        // so the column totals need no condition. A trade with zero quantity has zeros in both
        // halves.
        row << num(buy ? qty : Decimal()) << num(buy ? price : Decimal()) << num(buy ? qty * price : Decimal())
            << num(buy ? brok : Decimal()) << num(buy ? net : Decimal()) << q.text(14);
        // The sale quantity and value keep their minus sign: a sale of 4 at 50 shows -4 and -200.
        row << num(sale ? qty : Decimal()) << num(sale ? price : Decimal()) << num(sale ? qty * price : Decimal())
            << num(sale ? brok : Decimal()) << num(sale ? net : Decimal());
        row << num(first ? q.decimal(16) : Decimal()) << num(first ? q.decimal(17) : Decimal());
        // Code and name are always part of the heading, while blank address lines are skipped so
        // that no empty pieces appear between the commas. The text is the same on each trade of a
        // client, as the section field needs.
        QStringList heading{client, q.text(3)};
        for (int i = 4; i <= 7; ++i)
            if (!q.text(i).trimmed().isEmpty())
                heading << q.text(i).trimmed();
        row << heading.join(QStringLiteral(", "));
        t.rows << row;
    }
    return t;
}

report::ReportLayout olderNoteLayout(const OlderNoteArgs &a)
{
    using report::Align;
    using report::textColumn;
    const QString file = programFile(QStringLiteral("comcont.rpt"));
    report::ReportLayout l;
    if (QFile::exists(file)) {
        l = report::loadLayout(file);
    } else {
        l.name = QStringLiteral("comcont");
        l.title = QStringLiteral("Contract Note");
        l.orientation = report::Orientation::Landscape;
        const QString money = QStringLiteral("0.00"), rate = QStringLiteral("0.0000");
        // Quantities and rates carry no total flag; values, brokerage, net amounts and charges do,
        // and are summed for each client.
        l.columns = {textColumn("CONTNO", "Contract No.", 12),
                     textColumn("TRADE_TIME", "Time", 9),
                     textColumn("ORDERNO", "Order No.", 20),
                     textColumn("TRADENO", "Trade No.", 10),
                     textColumn("SECURITYNAME", "Contract", 24),
                     textColumn("PurQty", "Buy Qty", 8, QStringLiteral("0"), Align::Right),
                     textColumn("PurPrice", "Buy Rate", 11, rate, Align::Right),
                     textColumn("PurValue", "Buy Value", 14, money, Align::Right, true),
                     textColumn("PurBrok", "Brok(B)", 9, money, Align::Right, true),
                     textColumn("PurNet", "Buy Net", 14, money, Align::Right, true),
                     textColumn("SaleQty", "Sale Qty", 8, QStringLiteral("0"), Align::Right),
                     textColumn("SalePrice", "Sale Rate", 11, rate, Align::Right),
                     textColumn("SaleValue", "Sale Value", 14, money, Align::Right, true),
                     textColumn("SaleBrok", "Brok(S)", 9, money, Align::Right, true),
                     textColumn("SaleNet", "Sale Net", 14, money, Align::Right, true),
                     textColumn("STAX", "S.Tax", 10, money, Align::Right, true),
                     textColumn("NSETAX", "Trn.Chg", 10, money, Align::Right, true)};
        report::ReportGroup g;
        g.field = QStringLiteral("CLIENT");
        g.header = QStringLiteral("Client : {value}");
        g.footer = QStringLiteral("Total");
        l.groups = {g};
        // A note per client: no sum over clients.
        l.grandTotal = false;
    }
    // A layout loaded from the file could bring its own query, so both query and binds are emptied
    // on either path and the rows come from olderNoteRows. The two texts are set afterwards, so
    // they also apply to a loaded layout.
    l.sql.clear();
    l.binds.clear();
    l.setText(QStringLiteral("TradeDate"), QStringLiteral("Trade Date : ") + DateText::format(a.date));
    l.setText(QStringLiteral("Exchange"), QStringLiteral("Exchange : ") + a.exchange);
    return l;
}

} // namespace kovra::positions
