#include "PositionsFixture.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "positions/NetPosReport.h"
#include "positions/NetPosition.h"
#include "positions/PositionCommon.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::positions;
using namespace kovra::test;

namespace {

// A row of the report by its client, symbol and instrument type.
using Row = QHash<QString, QVariant>;

struct Result {
    QStringList columns;
    QMap<QString, Row> rows; // "CODE SYMBOL TYPE" (and " user" with the user split)
    QStringList order;
};

Result run(db::Database &db, const NetPosArgs &a, const NetPosCompany &co = NetPosCompany())
{
    const NetPosQuery q = buildNetPosQuery(db, a, co);
    Result r;
    auto rs = db.query(q.sql, q.binds);
    for (int i = 0; i < rs.record().count(); ++i)
        r.columns << rs.record().fieldName(i).toUpper();
    while (rs.next()) {
        Row row;
        for (int i = 0; i < r.columns.size(); ++i)
            row.insert(r.columns[i], rs.value(i));
        QString key = rs.text(QStringLiteral("CODE")) + QLatin1Char(' ') + rs.text(QStringLiteral("SYMBOL")) + QLatin1Char(' ') +
                      rs.text(QStringLiteral("INSTRUMENT_TYPE"));
        if (!rs.text(QStringLiteral("USERID")).isEmpty())
            key += QLatin1Char(' ') + rs.text(QStringLiteral("USERID"));
        r.rows.insert(key, row);
        r.order << key;
    }
    return r;
}

NetPosArgs asOn(const QDate &d, const QString &exchange = QStringLiteral("NSE"))
{
    NetPosArgs a;
    a.from = d;
    a.closeDate = d;
    a.exchange = exchange;
    return a;
}

Decimal dec(const QVariant &v) { return Decimal::fromVariant(v); }

// The columns of a table of figures: the case's variant, the row by its key,
// the column and the figure expected.
void figureColumns()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
}

void add(const char *name, const char *variant, const char *row, const char *column, const char *expected)
{
    QTest::newRow(name) << QString::fromLatin1(variant) << QString::fromLatin1(row) << QString::fromLatin1(column)
                        << QString::fromLatin1(expected);
}

// Bills, margin files and ledger rows around D1 for the outer levels.
void addLevels(PositionDay &day)
{
    db::Database &db = day.db();
    auto bill = [&](const char *client, const char *exchange, const QDate &d, const char *columns, const QVariantList &values) {
        QString marks;
        for (int i = 0; i < values.size(); ++i)
            marks += QStringLiteral(", ?");
        db.exec(QStringLiteral("INSERT INTO {CUBILL} (CLIENTID, EXCHANGE, BDATE, %1) VALUES (?, ?, ?%2)").arg(QLatin1String(columns), marks),
                QVariantList{QString::fromLatin1(client), QString::fromLatin1(exchange), d} + values);
    };
    bill("C001", "NSE", day.d1, "NSETAX, STAMP, TAX1, TAX2, STAX_TURN, STAX_STAMP, STAX_TAX1, TAX4, CGST, SGST",
         {PositionDay::num("10"), PositionDay::num("1"), PositionDay::num("0.5"), PositionDay::num("0.25"), PositionDay::num("1.8"),
          PositionDay::num("0.18"), PositionDay::num("0.09"), PositionDay::num("0.1"), PositionDay::num("2"), PositionDay::num("2")});
    bill("C001", "NSE", day.d2, "NSETAX, STAMP, TAX1, STAX_TURN, CGST, SGST",
         {PositionDay::num("5"), PositionDay::num("2"), PositionDay::num("0.5"), PositionDay::num("0.9"), PositionDay::num("1"),
          PositionDay::num("1")});
    bill("C002", "MCX", day.d1, "NSETAX", {PositionDay::num("99")});
    auto margin = [&](const char *client, const QDate &d, const char *type, const char *amount) {
        db.exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, MARGIN) VALUES (?, 'NSE', ?, ?, ?)"),
                {d, QString::fromLatin1(type), QString::fromLatin1(client), PositionDay::num(amount)});
    };
    margin("C001", day.prev, "MG13", "4000");
    margin("C002", day.prev, "MG13", "7000");
    margin("C001", day.d1, "MG17", "300");
    auto ledger = [&](const char *client, const char *exchange, const QDate &d, const char *debit, const char *credit) {
        db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, EXCHANGE, WDATE, DEBIT, CREDIT, TRN_TYPE) VALUES (?, ?, ?, ?, ?, 'V')"),
                {QString::fromLatin1(client), QString::fromLatin1(exchange), d, PositionDay::num(debit), PositionDay::num(credit)});
    };
    ledger("C001", "NSE", QDate(2024, 4, 1), "0", "1000");
    ledger("C001", "NSE", day.d1, "300", "0");
    ledger("C001", "NSE", QDate(2024, 4, 25), "5000", "0");
    ledger("C001", "MCX", day.d1, "0", "77");
    ledger("C002", "NSE", day.d1, "0", "50");
    db.exec(QStringLiteral("INSERT INTO {REPORTMSG} (REPORTTYPE, REPORTFOOTER) VALUES ('Net Position', 'Positions are subject to audit.')"));
}

} // namespace

class NetPositionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Each figure of the as-on report of D1 and of the range D1 to D2, worked out by hand.
    void figures_data()
    {
        figureColumns();
        // the worked example: buy 2000 @ 80, sell 1000 @ 81, lot 1000, close 80.5
        for (const auto &[col, value] : {std::pair("PURQTY", "2"), std::pair("SALEQTY", "1"), std::pair("NET_QTY", "1"),
                                         std::pair("PUR_VALUE", "160000"), std::pair("SALE_VALUE", "81000"),
                                         std::pair("NET_VALUE", "-79000"), std::pair("AVGRATE", "79"),
                                         std::pair("EXPO", "80500"), std::pair("MTM", "1500"), std::pair("CLOSE_RATE", "80.5"),
                                         std::pair("TURNOVER", "241000"), std::pair("BROK", "0"), std::pair("MKTLOT", "1000")})
            QTest::newRow(qPrintable(QStringLiteral("example %1").arg(QLatin1String(col))))
                << QStringLiteral("asOn") << QStringLiteral("C001 USDINR FUTCUR") << QString::fromLatin1(col)
                << QString::fromLatin1(value);
        // brokerage in the values; service tax at the old rate on the change date; a "Pay" client
        add("brokerage in the purchase value", "asOn", "C002 USDINR FUTCUR", "PUR_VALUE", "240780");
        add("average with brokerage", "asOn", "C002 USDINR FUTCUR", "AVGRATE", "80.26");
        add("mtm after brokerage", "asOn", "C002 USDINR FUTCUR", "MTM", "720");
        add("service tax at the old rate", "asOn", "C002 USDINR FUTCUR", "STAX", "3.6");
        add("pay client's own brokerage", "asOn", "C002 USDINR FUTCUR", "BROK", "30");
        // an option priced by strike and type; as-on takes the older option trade too
        add("option bought", "asOn", "C002 USDINR OPTCUR", "PUR_VALUE", "2006");
        add("option close", "asOn", "C002 USDINR OPTCUR", "CLOSE_RATE", "0.25");
        add("option mtm", "asOn", "C002 USDINR OPTCUR", "MTM", "-256");
        add("option turnover counts status 12", "asOn", "C002 USDINR OPTCUR", "TURNOVER", "2000");
        // the reference rate converts the traded and closing prices
        add("converted sale value", "asOn", "C002 EURUSD FUTCUR", "SALE_VALUE", "180524");
        add("converted close", "asOn", "C002 EURUSD FUTCUR", "CLOSE_RATE", "90.688");
        add("converted mtm", "asOn", "C002 EURUSD FUTCUR", "MTM", "-852");
        add("converted average", "asOn", "C002 EURUSD FUTCUR", "AVGRATE", "90.262");
        add("converted exposure", "asOn", "C002 EURUSD FUTCUR", "EXPO", "181376");
        // a symbol outside the size factors takes its contract's lot (empty before)
        add("average by the lot when the symbol has no factor", "asOn", "C003 AEDINR FUTCUR", "AVGRATE", "22");
        add("exposure by the lot when the symbol has no factor", "asOn", "C003 AEDINR FUTCUR", "EXPO", "22100");
        add("lot of 500", "asOn", "C003 AEDINR FUTCUR", "SALEQTY", "2");
        // the range with the first day's BF, the option BF and the last day's CF
        add("range trades and CF", "range", "C001 USDINR FUTCUR", "PUR_VALUE", "402010");
        add("range quantity with CF", "range", "C001 USDINR FUTCUR", "NET_QTY", "4");
        add("range mtm at the D2 close", "range", "C001 USDINR FUTCUR", "MTM", "1790");
        add("range service tax at the new rate", "range", "C001 USDINR FUTCUR", "STAX", "1.8");
        add("range brokerage", "range", "C001 USDINR FUTCUR", "BROK", "10");
        add("first BF at the net price", "range", "C002 USDINR FUTCUR", "PUR_VALUE", "320790");
        add("first BF brokerage of a pay client", "range", "C002 USDINR FUTCUR", "BROK", "28");
        add("option BF at the previous close", "range", "C002 USDINR OPTCUR", "PUR_VALUE", "1905");
        add("option BF mtm", "range", "C002 USDINR OPTCUR", "MTM", "-15");
        add("option BF brokerage of a pay client", "range", "C002 USDINR OPTCUR", "BROK", "4");
        // market rate basis: no brokerage anywhere
        add("market rate purchase value", "mrb", "C002 USDINR FUTCUR", "PUR_VALUE", "240750");
        add("market rate brokerage shown as 0", "mrb", "C002 USDINR FUTCUR", "BROK", "0");
        add("market rate service tax shown as 0", "mrb", "C002 USDINR FUTCUR", "STAX", "0");
        add("market rate mtm", "mrb", "C002 USDINR FUTCUR", "MTM", "750");
        // company lists
        add("futures-only mtm leaves options at minus cost", "futOnly", "C002 USDINR OPTCUR", "MTM", "-2006");
        add("futures-only mtm keeps futures", "futOnly", "C001 USDINR FUTCUR", "MTM", "1500");
        add("no option BF mtm", "noBfOpt", "C002 USDINR OPTCUR", "MTM", "-255");
        // the clearing member shows with "Show Exchange"
        add("clearing member shown", "showExchange", "CM01 USDINR FUTCUR", "PURQTY", "1");
        // the user id split
        add("user split U2", "userClient", "C002 USDINR OPTCUR U2", "PURQTY", "5");
        add("user split U3", "userClient", "C002 USDINR OPTCUR U3", "PURQTY", "2");
        add("user client flag", "userClient", "C002 USDINR OPTCUR U3", "USER_CLIENT", "Y");
        // flags and constants repeat on every row
        add("flag BFCF", "asOn", "C001 USDINR FUTCUR", "BFCF", "N");
        add("report type", "asOn", "C001 USDINR FUTCUR", "REPTYPE", "ASON");
        add("exchange box text", "asOn", "C001 USDINR FUTCUR", "EXCHANGE", "NSE");
        add("trade exchange", "asOn", "C001 USDINR FUTCUR", "EX1", "NSE");
        add("company address", "asOn", "C001 USDINR FUTCUR", "COMPADDRESS", "1 Dalal Street Fort Mumbai 400001 022-2200");
        add("stamp duty narration default", "asOn", "C001 USDINR FUTCUR", "STAMPDUTY", "STAMP DUTY");
        add("tax1 narration", "asOn", "C001 USDINR FUTCUR", "TAX1NARR", "SEBI FEES");
        add("no org code column", "asOn", "C001 USDINR FUTCUR", "ORGCLIENTID", "");
        add("org code column", "orgCode", "C001 USDINR FUTCUR", "ORGCLIENTID", "ORG-C001");
        // a price of five places is rounded to four before it is multiplied
        add("a five-place price rounded half away", "fivePlaces", "C003 USDINR FUTCUR", "PUR_VALUE", "80000.1");
        add("a five-place price's turnover", "fivePlaces", "C003 USDINR FUTCUR", "TURNOVER", "80000.1");
    }
    void figures()
    {
        QFETCH(QString, variant);
        QFETCH(QString, row);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        PositionDay day;
        NetPosArgs a = asOn(day.d1);
        NetPosCompany co;
        if (variant == QLatin1String("range")) {
            a.asOn = false;
            a.to = day.d2;
            a.closeDate = day.d2;
            a.firstBf = a.lastCf = a.firstBfOption = true;
        } else if (variant == QLatin1String("mrb")) {
            a.mktRate = true;
        } else if (variant == QLatin1String("futOnly")) {
            co.futOnlyMtm = true;
        } else if (variant == QLatin1String("noBfOpt")) {
            a.asOn = false;
            a.to = day.d1;
            a.firstBfOption = true;
            co.noBfOptMtm = true;
        } else if (variant == QLatin1String("showExchange")) {
            a.showExchange = true;
        } else if (variant == QLatin1String("userClient")) {
            a.userClient = true;
        } else if (variant == QLatin1String("orgCode")) {
            a.includeOrgCode = true;
        } else if (variant == QLatin1String("fivePlaces")) {
            day.trade("C003", day.d1, "11", "USDINR24APRFUT", "1000", "80.00005", "80.00005", "0", "U1");
        }
        const Result r = run(day.db(), a, co);
        QVERIFY2(r.rows.contains(row), qPrintable(QStringLiteral("no row %1 among %2").arg(row, r.order.join(QStringLiteral(", ")))));
        const QVariant v = r.rows[row].value(column);
        const auto number = Decimal::parse(expected);
        if (number && !expected.isEmpty())
            QCOMPARE(dec(v).roundHalfAway(6).toString(), number->toString());
        else
            QCOMPARE(v.toString(), expected);
    }


    // "Open Position Only" drops a terminal user's rows of a contract that net
    // to nothing before the position is summed, and the positions that net to
    // nothing; "Zero Position Only" keeps only the latter.
    void openAndZeroOnly_data()
    {
        figureColumns(); // an empty expected figure: no such row
        add("every user's buys", "all", "C003 USDINR FUTCUR", "PURQTY", "2");
        add("every user's sales", "all", "C003 USDINR FUTCUR", "SALEQTY", "1");
        add("open: a user's closed rows left out", "open", "C003 USDINR FUTCUR", "PURQTY", "1");
        add("open: their sales too", "open", "C003 USDINR FUTCUR", "SALEQTY", "0");
        add("open: their values too", "open", "C003 USDINR FUTCUR", "PUR_VALUE", "80200");
        add("open: a position netting to nothing", "open", "C003 USDINR OPTCUR", "PURQTY", "");
        add("open: an open position kept", "open", "C001 USDINR FUTCUR", "NET_QTY", "1");
        add("zero: a position netting to nothing", "zero", "C003 USDINR OPTCUR", "PURQTY", "1");
        add("zero: its users' sales", "zero", "C003 USDINR OPTCUR", "SALE_VALUE", "350");
        add("zero: an open position", "zero", "C003 USDINR FUTCUR", "PURQTY", "");
    }
    void openAndZeroOnly()
    {
        QFETCH(QString, variant);
        QFETCH(QString, row);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        PositionDay day;
        // U1 closes a futures position of its own while U2 opens one; an option
        // bought by U1 and sold by U2 nets to nothing across them
        day.trade("C003", day.d1, "11", "USDINR24APRFUT", "1000", "80", "80", "0", "U1");
        day.trade("C003", day.d1, "11", "USDINR24APRFUT", "-1000", "81", "81", "0", "U1");
        day.trade("C003", day.d1, "11", "USDINR24APRFUT", "1000", "80.2", "80.2", "0", "U2");
        day.trade("C003", day.d1, "11", "USDINR24APR83CE", "1000", "0.3", "0.3", "0", "U1");
        day.trade("C003", day.d1, "11", "USDINR24APR83CE", "-1000", "0.35", "0.35", "0", "U2");
        NetPosArgs a = asOn(day.d1);
        a.openOnly = variant == QLatin1String("open");
        a.zeroOnly = variant == QLatin1String("zero");
        const Result r = run(day.db(), a);
        if (expected.isEmpty()) {
            QVERIFY2(!r.rows.contains(row), qPrintable(r.order.join(QStringLiteral(", "))));
            return;
        }
        QVERIFY2(r.rows.contains(row), qPrintable(QStringLiteral("no row %1 among %2").arg(row, r.order.join(QStringLiteral(", ")))));
        QCOMPARE(dec(r.rows[row].value(column)).roundHalfAway(6).toString(), Decimal::parse(expected)->toString());
    }

    // The outer levels: each client's bill taxes, MG13 margin and ledger balance.
    void levels_data()
    {
        figureColumns();
        add("two bills summed", "taxes", "C001 USDINR FUTCUR", "NSETAX", "15");
        add("stamp summed", "taxes", "C001 USDINR FUTCUR", "TSTAMP", "3");
        add("service tax of the charges", "taxes", "C001 USDINR FUTCUR", "TSTAX", "2.97");
        add("gst summed", "taxes", "C001 USDINR FUTCUR", "CGST", "3");
        add("tax4 summed", "taxes", "C001 USDINR FUTCUR", "TAX4", "0.1");
        add("no bill of the exchange: empty", "taxes", "C002 USDINR FUTCUR", "NSETAX", "");
        add("as on: no bills", "asOnTaxes", "C001 USDINR FUTCUR", "NSETAX", "");
        add("option mtm as market value", "taxes", "C002 USDINR OPTCUR", "MTM", "1.35");
        add("futures keep their mtm", "taxes", "C002 USDINR FUTCUR", "MTM", "1320");
        add("mtm as is for the listed firms", "taxesAsIs", "C002 USDINR OPTCUR", "MTM", "-155");
        add("margin of the latest MG13 file, not another type's later date", "margin", "C001 USDINR FUTCUR", "MARGIN", "4000");
        add("margin with All is the row exchange's, not 0", "marginAll", "C002 USDINR FUTCUR", "MARGIN", "7000");
        add("no margin row: 0", "margin", "C003 AEDINR FUTCUR", "MARGIN", "0");
        add("ledger balance up to the report date, not after it", "finbal", "C001 USDINR FUTCUR", "FINBAL", "700");
        add("ledger balance with All is the row exchange's, not 0", "finbalAll", "C001 USDINR FUTCUR", "FINBAL", "700");
        add("finbal alone leaves margin 0", "finbal", "C001 USDINR FUTCUR", "MARGIN", "0");
        add("all three: taxes of the range", "all", "C001 USDINR FUTCUR", "NSETAX", "10");
        add("all three: margin", "all", "C001 USDINR FUTCUR", "MARGIN", "4000");
        add("all three: balance at the range end", "all", "C001 USDINR FUTCUR", "FINBAL", "700");
        add("the footer passes through", "all", "C001 USDINR FUTCUR", "REPORTMSG", "Positions are subject to audit.");
    }
    void levels()
    {
        QFETCH(QString, variant);
        QFETCH(QString, row);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        PositionDay day;
        addLevels(day);
        NetPosArgs a = asOn(day.d1);
        NetPosCompany co;
        auto range = [&] {
            a.asOn = false;
            a.to = day.d2;
            a.closeDate = day.d2;
        };
        if (variant.startsWith(QLatin1String("taxes"))) {
            range();
            a.includeTaxes = true;
            co.mtmAsIs = variant == QLatin1String("taxesAsIs");
        } else if (variant == QLatin1String("asOnTaxes")) {
            a.includeTaxes = true;
        } else if (variant.startsWith(QLatin1String("margin"))) {
            a.includeMargin = true;
            if (variant == QLatin1String("marginAll"))
                a.exchange = QStringLiteral("All");
        } else if (variant.startsWith(QLatin1String("finbal"))) {
            a.includeFinbal = true;
            if (variant == QLatin1String("finbalAll"))
                a.exchange = QStringLiteral("All");
        } else if (variant == QLatin1String("all")) {
            range();
            a.to = day.d1;
            a.closeDate = day.d1;
            a.includeTaxes = a.includeMargin = a.includeFinbal = true;
            a.from = day.prev;
        }
        const Result r = run(day.db(), a, co);
        QVERIFY2(r.rows.contains(row), qPrintable(QStringLiteral("no row %1 among %2").arg(row, r.order.join(QStringLiteral(", ")))));
        const QVariant v = r.rows[row].value(column);
        if (expected.isEmpty())
            QVERIFY2(v.isNull(), qPrintable(v.toString()));
        else if (const auto n = Decimal::parse(expected))
            QCOMPARE(dec(v).roundHalfAway(6).toString(), n->toString());
        else
            QCOMPARE(v.toString(), expected);
    }

    // The column lists of the levels: the taxes, margin and balance levels
    // carry the org code only when it is asked for.
    void levelShapes()
    {
        PositionDay day;
        NetPosArgs a = asOn(day.d1);
        a.includeTaxes = true;
        Result r = run(day.db(), a);
        QCOMPARE(r.columns.size(), 61);
        QCOMPARE(r.columns.at(38), QStringLiteral("INCL"));
        QCOMPARE(r.columns.at(44), QStringLiteral("NSETAX"));
        QCOMPARE(r.columns.at(50), QStringLiteral("MARGIN"));
        QCOMPARE(r.columns.at(52), QStringLiteral("TAX4NARR"));
        a.includeMargin = a.includeFinbal = a.includeOrgCode = true;
        r = run(day.db(), a);
        QCOMPARE(r.columns.size(), 62);
        QCOMPARE(r.columns.at(55), QStringLiteral("TAX4NARR"));
        QCOMPARE(r.columns.at(60), QStringLiteral("ORGCLIENTID"));
    }


    // The report's own reader (typed values, repeated values shared) hands
    // out every cell of every shape as the generic reader does: the same
    // type, null where it is null, the same number, date and text.
    void readerMatchesTheGenericReader()
    {
        PositionDay day;
        addLevels(day);
        const QStringList numbers(netposreport::numberColumns().begin(), netposreport::numberColumns().end());
        const QStringList dates(netposreport::dateColumns().begin(), netposreport::dateColumns().end());
        for (int shape = 0; shape < 4; ++shape) {
            NetPosArgs a = asOn(day.d1, shape == 3 ? QStringLiteral("All") : QStringLiteral("NSE"));
            if (shape >= 1) {
                a.asOn = false;
                a.from = day.prev;
                a.to = a.closeDate = day.d2;
                a.firstBf = a.firstBfOption = a.lastCf = true;
            }
            a.includeTaxes = shape >= 2;
            a.includeMargin = a.includeFinbal = a.includeOrgCode = a.userIdWise = shape == 3;
            const NetPosQuery q = buildNetPosQuery(day.db(), a, NetPosCompany());
            const report::ReportTable generic = readPositionTable(day.db(), q.sql, q.binds, numbers, dates);
            const report::ReportTable typed = netPosTable(day.db(), q, a);
            QCOMPARE(typed.fields, generic.fields + QStringList{QStringLiteral("CLIENT")});
            QCOMPARE(typed.rows.size(), generic.rows.size());
            QVERIFY(generic.rows.size() >= 3);
            for (qsizetype r = 0; r < generic.rows.size(); ++r)
                for (qsizetype c = 0; c < generic.fields.size(); ++c) {
                    const QVariant g = generic.rows[r][c], t = typed.rows[r][c];
                    const QString where = QStringLiteral("shape %1 row %2 %3: %4 / %5")
                                              .arg(shape).arg(r).arg(generic.fields[c], g.toString(), t.toString());
                    QVERIFY2(g.isNull() == t.isNull() && g.typeId() == t.typeId(), qPrintable(where));
                    if (g.metaType() == QMetaType::fromType<Decimal>())
                        QVERIFY2(g.value<Decimal>() == t.value<Decimal>(), qPrintable(where));
                    else
                        QVERIFY2(g == t, qPrintable(where));
                }
        }
    }

    // What cannot make a report is refused before anything runs, naming what is wrong.
    void refusals_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        QTest::newRow("no first date") << QStringLiteral("noFrom") << QStringLiteral("Enter the Date From") << QStringLiteral("Text1");
        QTest::newRow("inverted range") << QStringLiteral("inverted") << QStringLiteral("Invalid Date Range!") << QStringLiteral("Text2");
        QTest::newRow("exchange without parameters") << QStringLiteral("noParams") << QStringLiteral("The exchange \"BSE\" has no parameters.")
                                                     << QStringLiteral("Combo1");
        QTest::newRow("client range backwards") << QStringLiteral("clients") << QStringLiteral("Invalid client range") << QStringLiteral("Text4");
        QTest::newRow("unknown trade table") << QStringLiteral("table") << QStringLiteral("The trade table \"PARTYTRN\" cannot be reported.")
                                             << QString();
        QTest::newRow("a price twice, found for All too") << QStringLiteral("dupAll")
                                                          << QStringLiteral("Double Closing Rates Found for this date 15-04-2024: USDINR24APRFUT FX (NSE)")
                                                          << QStringLiteral("Text1");
    }
    void refusals()
    {
        QFETCH(QString, variant);
        QFETCH(QString, message);
        QFETCH(QString, field);
        PositionDay day;
        NetPosArgs a = asOn(day.d1);
        if (variant == QLatin1String("noFrom"))
            a.from = QDate();
        else if (variant == QLatin1String("inverted")) {
            a.asOn = false;
            a.to = QDate(2024, 4, 1);
        } else if (variant == QLatin1String("noParams"))
            a.exchange = QStringLiteral("BSE");
        else if (variant == QLatin1String("clients")) {
            a.clientFrom = QStringLiteral("C003");
            a.clientTo = QStringLiteral("C001");
        } else if (variant == QLatin1String("table"))
            a.tradeTable = QStringLiteral("PARTYTRN");
        else if (variant == QLatin1String("dupAll")) {
            a.exchange = QStringLiteral("All");
            day.price(day.d1, "USDINR24APRFUT", "0", "FX", "80.6");
        }
        try {
            checkNetPosArgs(day.db(), a);
            checkNetPosData(day.db(), a);
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QVERIFY2(r.text().startsWith(message), qPrintable(r.text()));
            QCOMPARE(r.field(), field);
        }
    }


    // The signed-in user's branch scope keeps the report to the branch's clients.
    void userScope()
    {
        PositionDay day;
        NetPosArgs a = asOn(day.d1);
        a.scope = {QStringLiteral("BRANCH"), QStringLiteral("B1"), QString()};
        QStringList codes;
        for (const QString &k : run(day.db(), a).order)
            codes << k.section(QLatin1Char(' '), 0, 0);
        codes.removeDuplicates();
        QCOMPARE(codes, (QStringList{QStringLiteral("C001"), QStringLiteral("C003")}));
        a.scope = {QStringLiteral("SUBBRANCH"), QString(), QStringLiteral("G1")};
        QCOMPARE(run(day.db(), a).order.size(), 2);
    }

    // A layout file of the program folder changes the page; the statement stays the program's.
    void layoutFileOfTheProgramFolder()
    {
        PositionDay day;
        QTemporaryDir folder;
        QFile f(folder.filePath(QStringLiteral("comnetpos.rpt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"name": "MYNETPOS", "linesPerPage": 40, "columns": [{"field": "SYMBOL", "caption": "Sym", "width": 8},
                   {"field": "MTM", "caption": "MTM", "width": 12, "align": "right", "pattern": "0.00", "total": true}],
                   "groups": [{"field": "CLIENT", "header": "Client {value}"}], "sql": "DELETE FROM CUTRNMAST"})");
        f.close();
        const NetPosCompanyInfo company{QStringLiteral("Kovra Test Brokers Ltd"), QStringLiteral("Kov"), folder.path()};
        NetPosArgs a = asOn(day.d1);
        PreparedNetPos p = prepareNetPos(day.db(), a, company);
        QCOMPARE(p.layoutFile, folder.filePath(QStringLiteral("comnetpos.rpt")));
        QCOMPARE(p.report->layout().name, QStringLiteral("MYNETPOS"));
        QCOMPARE(p.report->layout().linesPerPage, 40);
        QVERIFY(p.report->layout().sql.isEmpty());
        QCOMPARE(p.report->rowCount(), 5);
        // the user id split looks for its own file, and without it takes the built-in layout
        a.userClient = true;
        p = prepareNetPos(day.db(), a, company);
        QVERIFY(p.layoutFile.isEmpty());
        QCOMPARE(p.report->layout().name, QStringLiteral("COMNETPOS"));
        QCOMPARE(day.count(QStringLiteral("{CUTRNMAST}")), 12);
    }

    // The report's order within a client and contract: a missing option type
    // sorts as an empty one (the contract size then decides), before any
    // other; with the user split each user's row follows in user order. The
    // client's name and the exchange's texts are on every row.
    void orderWithinAContract()
    {
        PositionDay day;
        day.client("C004", "Lata Impex", "B1", nullptr, nullptr, "Charge");
        day.t->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, STRIKEPRICE, "
                                   "MKTLOT) VALUES ('NSE', 'FUTCUR', 'USDINR', ?, 'USDINR24APRNO', 0, 1000)"),
                    {day.expiry});
        day.contract("USDINR24APREMPTY", "FUTCUR", "USDINR", "0", "", 500);
        day.trade("C004", day.d1, "11", "USDINR24APRFUT", "1000", "80", "80", "1", "U2");
        day.trade("C004", day.d1, "11", "USDINR24APRFUT", "-2000", "80.2", "80.2", "2", "U1");
        day.trade("C004", day.d1, "11", "USDINR24APRNO", "3000", "80.1", "80.1", "0", "U1");
        day.trade("C004", day.d1, "11", "USDINR24APREMPTY", "500", "80.3", "80.3", "0", "U1");
        for (const bool split : {false, true}) {
            NetPosArgs a = asOn(day.d1);
            a.clientFrom = a.clientTo = QStringLiteral("C004");
            a.userIdWise = split;
            const report::ReportTable t = netPosTable(day.db(), buildNetPosQuery(day.db(), a, NetPosCompany()), a);
            QStringList got;
            for (const QVariantList &row : t.rows) {
                QCOMPARE(row[t.indexOf(QStringLiteral("NAME"))].toString(), QStringLiteral("Lata Impex"));
                QCOMPARE(row[t.indexOf(QStringLiteral("COMPADDRESS"))].toString(),
                         QStringLiteral("1 Dalal Street Fort Mumbai 400001 022-2200"));
                QCOMPARE(row[t.indexOf(QStringLiteral("TAX1NARR"))].toString(), QStringLiteral("SEBI FEES"));
                got << row[t.indexOf(QStringLiteral("OPTIONTYPE"))].toString() + QLatin1Char('/') +
                           dec(row[t.indexOf(QStringLiteral("MKTLOT"))]).format(u"0") + QLatin1Char('/') +
                           row[t.indexOf(QStringLiteral("USERID"))].toString() + QLatin1Char('/') +
                           dec(row[t.indexOf(QStringLiteral("NET_QTY"))]).format(u"0");
            }
            QCOMPARE(got, split ? (QStringList{QStringLiteral("/500/U1/1"), QStringLiteral("/1000/U1/3"), QStringLiteral("FX/1000/U1/-2"),
                                              QStringLiteral("FX/1000/U2/1")})
                                : (QStringList{QStringLiteral("/500//1"), QStringLiteral("/1000//3"), QStringLiteral("FX/1000//-1")}));
        }
    }

    // The report's shape: 62 columns in order, one row per client and
    // contract, the clearing member and the PS03 rows left out.
    void shape()
    {
        PositionDay day;
        const Result r = run(day.db(), asOn(day.d1));
        QCOMPARE(r.columns.size(), 62);
        QCOMPARE(r.columns.first(), QStringLiteral("BFCF"));
        QCOMPARE(r.columns.at(16), QStringLiteral("EXCHANGE"));
        QCOMPARE(r.columns.at(35), QStringLiteral("EXPO"));
        QCOMPARE(r.columns.last(), QStringLiteral("REPORTMSG"));
        QCOMPARE(r.order, (QStringList{QStringLiteral("C001 USDINR FUTCUR"), QStringLiteral("C002 EURUSD FUTCUR"),
                                       QStringLiteral("C002 USDINR FUTCUR"), QStringLiteral("C002 USDINR OPTCUR"),
                                       QStringLiteral("C003 AEDINR FUTCUR")}));
    }
};

KOVRA_TEST(NetPositionTest)
#include "NetPositionTest.moc"
