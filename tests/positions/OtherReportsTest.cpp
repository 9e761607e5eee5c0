/*
 * Checks the older net position, the net position II and the net position summary by running their
 * queries on a small prepared trading day and comparing single figures with results worked out
 * beforehand. In the figure tests, each data row builds its own PositionDay, adds the charges,
 * fees or prices it needs, fills the argument struct for its variant and asks the query builder
 * for a statement. rowsBy runs that statement and indexes the result by a text key, and
 * compareFigure looks up one row and column in it. The remaining tests cover mailing, the grid and
 * export, and refused arguments. Set-up order matters, because some updates must follow the
 * inserts or copies they act on.
 */
#include "PositionsFixture.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "positions/NetPosSummary.h"
#include "positions/NetPositionII.h"
#include "positions/OlderNetPosition.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::positions;
using namespace kovra::test;

namespace {

// Rows of a statement by a key made of the named columns.
QMap<QString, QHash<QString, QVariant>> rowsBy(db::Database &db, const BuiltQuery &q, const QStringList &keyColumns)
{
    // A later row with the same key replaces the earlier one, so the key columns must tell apart
    // the rows a test looks at. The map is ordered, which keeps the list of keys in a failure
    // message sorted.
    QMap<QString, QHash<QString, QVariant>> out;
    auto rs = db.query(q.sql, q.binds);
    QStringList names;
    // Names are upper-cased so that look-ups do not depend on the case in which the driver reports
    // columns.
    for (int i = 0; i < rs.record().count(); ++i)
        names << rs.record().fieldName(i).toUpper();
    while (rs.next()) {
        QHash<QString, QVariant> row;
        // When a statement returns two columns of one name, the first one is kept.
        for (int i = 0; i < names.size(); ++i)
            if (!row.contains(names[i]))
                row.insert(names[i], rs.value(i));
        QStringList key;
        // A null or absent column adds an empty part but still its separator. A consolidated row
        // without a client code therefore has the key " USDINR 80.5", with a leading space.
        for (const QString &k : keyColumns) {
            const QVariant v = row.value(k);
            // Rates go through a decimal rounded to four places, so that the driver's numeric type
            // or a tiny binary remainder does not change the key. A close of 80.5 must read "80.5"
            // to match the test data.
            if (k == QLatin1String("CLOSE_RATE") || k == QLatin1String("TURNPER"))
                key << Decimal::fromVariant(v).roundHalfAway(4).toString();
            else
                key << v.toString();
        }
        out.insert(key.join(QLatin1Char(' ')), row);
    }
    return out;
}

// The day's charges in the ledger: C002's brokerage tax and transaction tax
// credited to the exchange's accounts, its STT and a contract note's other charges.
void addCharges(PositionDay &day, const char *noteRegister)
{
    db::Database &db = day.db();
    // A null pointer is stored as SQL NULL, not as an empty string. The same date goes into
    // TR_DATE and WDATE, and the exchange is fixed as NSE.
    auto line = [&](const char *party, const char *etax, const char *bill, const char *scrip, const char *type, const QDate &tr,
                    const char *debit, const char *credit) {
        db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, ETAX_CLIENT, BILLNO, SCRIPCD, TRN_TYPE, TR_DATE, WDATE, EXCHANGE, "
                               "DEBIT, CREDIT) VALUES (?, ?, ?, ?, ?, ?, ?, 'NSE', ?, ?)"),
                {QString::fromLatin1(party), etax ? QVariant(QString::fromLatin1(etax)) : QVariant(),
                 bill ? QVariant(QString::fromLatin1(bill)) : QVariant(), scrip ? QVariant(QString::fromLatin1(scrip)) : QVariant(),
                 QString::fromLatin1(type), tr, tr, PositionDay::num(debit), PositionDay::num(credit)});
    };
    // On the two tax lines the party is the account credited, and ETAX_CLIENT carries the client.
    // The tests find this 5.4 under BROK and the 3.2 below under NSETAX.
    line("STAXAC", "C002", "B1", nullptr, "F", day.d1, "0", "5.4");
    line("NSETAXAC", "C002", "B1", nullptr, "F", day.d1, "0", "3.2");
    // If the date range were ignored, this line would raise the 5.4 to 104.4.
    line("STAXAC", "C002", "B0", nullptr, "F", QDate(2024, 3, 1), "0", "99"); // before the range
    // Here the client is the party itself and the amount is a debit. The bill number FSTT sets
    // this line apart as STT.
    line("C002", nullptr, "FSTT", nullptr, "F", day.d1, "10", "0");
    // The bill number CN1 equals the CONTNO put into the register below, which ties this charge to
    // a contract note. The caller names the register, because the older report is tested with
    // COPARTYCONT and the net position II with CUPARTYCONT.
    line("C002", nullptr, "CN1", "F&OSTM", "F", day.d1, "7", "0");
    db.exec(QStringLiteral("INSERT INTO {%1} (PARTY_CD, PDATE, EXCHANGE, CONTNO) VALUES ('C002', ?, 'NSE', 'CN1')")
                .arg(QLatin1String(noteRegister)),
            {day.d1});
}

void compareFigure(const QMap<QString, QHash<QString, QVariant>> &rows, const QString &row, const QString &column,
                   const QString &expected)
{
    // A failed check returns from this helper and not from the calling test. That does no harm
    // while the call is the last statement of each figure test.
    QVERIFY2(rows.contains(row), qPrintable(QStringLiteral("no row %1 among %2").arg(row, rows.keys().join(QStringLiteral(" | ")))));
    const QVariant v = rows[row].value(column);
    // An expected value that parses as a number is compared as a decimal, other text such as "NSE"
    // as a string. The actual figure is rounded to six places but the expected one is not. An
    // average of 79.8333 therefore matches only if the query itself has rounded to four places,
    // since 479000 / 6000 would otherwise give 79.833333.
    if (const auto n = Decimal::parse(expected))
        QCOMPARE(Decimal::fromVariant(v).roundHalfAway(6).toString(), n->toString());
    else
        QCOMPARE(v.toString(), expected);
}

} // namespace

// Qt Test pairs a slot with the slot of the same name ending in _data and runs it once per data
// row, so a failure is reported under the row's name.
class OtherReportsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. The C locale keeps text formatted through the default locale the
    // same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The older net position over the commodity trades, worked out by hand.
    void olderFigures_data()
    {
        // The column names and types must agree with the QFETCH lines of the test, which look them
        // up by name at run time.
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        auto add = [](const char *name, const char *variant, const char *row, const char *column, const char *expected) {
            QTest::newRow(name) << QString::fromLatin1(variant) << QString::fromLatin1(row) << QString::fromLatin1(column)
                                << QString::fromLatin1(expected);
        };
        // This form counts units, not contracts. C001 is left with 1000 units at a net cost of
        // 79000, so the average is 79, the MTM 1000 x (80.5 - 79) = 1500 and the exposure 1000 x
        // 80.5 = 80500.
        add("units bought", "asOn", "C001 USDINR 80.5", "PURQTY", "2000");
        add("net value sold less bought", "asOn", "C001 USDINR 80.5", "NET_VALUE", "-79000");
        add("average", "asOn", "C001 USDINR 80.5", "AVGRATE", "79");
        add("mtm", "asOn", "C001 USDINR 80.5", "MTM", "1500");
        add("exposure", "asOn", "C001 USDINR 80.5", "EXPO", "80500");
        add("common fee on turnover", "asOn", "C001 USDINR 80.5", "TURNPER", "3615");
        add("pay client's value with brokerage", "asOn", "C002 USDINR 80.5", "PUR_VALUE", "240780");
        add("pay client's brokerage negative", "asOn", "C002 USDINR 80.5", "BROK", "-30");
        // 12 percent of the brokerage of 30 gives 3.6. The net position II expects 18 percent of
        // the same 30, which is 5.4.
        add("service tax at the old rate", "asOn", "C002 USDINR 80.5", "STAX", "3.6");
        add("client's own fee", "asOn", "C002 USDINR 80.5", "TURNPER", "4815");
        add("option row by its close", "asOn", "C002 USDINR 0.25", "MTM", "-256");
        add("option turnover of 11 and 12", "asOn", "C002 USDINR 0.25", "TURNOVER", "2000");
        add("no conversion in the older form", "asOn", "C002 EURUSD 1.09", "MTM", "-30");
        add("close from the commodity prices, not the currency prices", "asOn", "C003 AEDINR 22.1", "CLOSE_RATE", "22.1");
        // The last part of the key is TURNPER. The brought-forward row has a fee of 0, which
        // separates it from the period's row at the same close. Its value of 80002 includes the 2
        // shown as BROK.
        add("BF row apart from a period row with a fee", "range", "C002 USDINR 80.7 0", "PUR_VALUE", "80002");
        add("BF brokerage of a pay client", "range", "C002 USDINR 80.7 0", "BROK", "-2");
        add("average of the position, not of its parts' averages", "rangeNoFee", "C001 USDINR 80.7", "AVGRATE", "80.25");
        add("range new counts the PS03 row too", "rangeNew", "C001 USDINR24APRFUT", "PURQTY", "7000");
        add("range new: mtm", "rangeNew", "C001 USDINR24APRFUT", "MTM", "4000");
        // The ledger lines name no contract, so these rows look for the amount on one chosen
        // contract of the client. They do not check what the client's other rows show.
        add("range new: brokerage from the ledger", "rangeNew", "C002 USDINR24APRFUT", "BROK", "5.4");
        add("range new: transaction tax from the ledger", "rangeNew", "C002 USDINR24APR83CE", "NSETAX", "3.2");
        add("range new: STT", "rangeNew", "C002 EURUSD24APRFUT", "STT", "10");
        add("range new: other charges", "rangeNew", "C002 EURUSD24APRFUT", "OTHER", "7");
        add("range new with All reports every exchange", "rangeNewAll", "C001 USDINR24APRFUT", "NET_QTY", "6000");
        add("range new on a company whose COPARTYCONT became CUPARTYCONT", "rangeNewRenamed", "C002 EURUSD24APRFUT", "OTHER", "7");
    }
    void olderFigures()
    {
        QFETCH(QString, variant);
        QFETCH(QString, row);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        PositionDay day;
        // Must come before the currency prices are set to 99 below, so that the commodity side
        // keeps the day's own closes, such as the 22.1 expected for AEDINR.
        test::copyDayToCommodity(day.db());
        addCharges(day, "COPARTYCONT");
        // The expected charge is still 7 with this table gone, so the range query must not depend
        // on its presence.
        if (variant == QLatin1String("rangeNewRenamed"))
            day.db().exec(QStringLiteral("DROP TABLE {COPARTYCONT}"));
        // the currency prices differ: the older form must not read them
        day.db().exec(QStringLiteral("UPDATE {CUDAILYPRICE} SET CLOSPRICE = 99"));
        // With fees, brought-forward and period trades fall into separate rows by TURNPER.
        // rangeNoFee leaves the fees out so that both parts meet in one row and its average can be
        // checked.
        if (variant != QLatin1String("rangeNoFee")) {
            day.db().exec(QStringLiteral("INSERT INTO {MARGINTABLE} (CLIENTCODE, EXCHANGE, DATEFROM, DATETO, TRANSACTION_FEE_PERLAKH) "
                                         "VALUES ('C002', 'NSE', ?, ?, 2)"),
                          {QDate(2024, 4, 1), QDate(2050, 12, 31)});
            // A null client code marks the exchange's common rate. It applies to C001, which has
            // no row of its own, while C002 takes its own 2.
            day.db().exec(QStringLiteral("INSERT INTO {MARGINTABLE} (CLIENTCODE, EXCHANGE, DATEFROM, DATETO, TRANSACTION_FEE_PERLAKH) "
                                         "VALUES (NULL, 'NSE', ?, ?, 1.5)"),
                          {QDate(2024, 4, 1), QDate(2050, 12, 31)});
        }
        OlderNetPosArgs a;
        a.from = a.closeDate = day.d1;
        a.exchange = QStringLiteral("NSE");
        QStringList key{QStringLiteral("CODE"), QStringLiteral("SYMBOL"), QStringLiteral("CLOSE_RATE")};
        BuiltQuery q;
        // Tested before the plain "range" prefix below, which would match these variants too.
        if (variant.startsWith(QLatin1String("rangeNew"))) {
            a.mode = OlderNetPosArgs::Mode::RangeNew;
            a.to = day.d1;
            if (variant == QLatin1String("rangeNewAll"))
                a.exchange = QStringLiteral("All");
            // These rows are found by contract name, not by symbol and close.
            key = {QStringLiteral("CODE"), QStringLiteral("SECURITYNAME")};
            q = olderNetPosRangeQuery(day.db(), a);
        } else {
            // Covers "range" and "rangeNoFee"; "asOn" passes by with the default mode. The close
            // moves to the second day, hence 80.7 in the keys instead of 80.5.
            if (variant.startsWith(QLatin1String("range"))) {
                a.mode = OlderNetPosArgs::Mode::Range;
                a.to = a.closeDate = day.d2;
                a.firstBf = a.lastCf = true;
                // Only this variant needs the fee in its key, to pick the brought-forward row out
                // of two that otherwise share a key.
                if (variant == QLatin1String("range"))
                    key << QStringLiteral("TURNPER");
            }
            q = olderNetPosQuery(day.db(), a);
        }
        compareFigure(rowsBy(day.db(), q, key), row, column, expected);
    }

    // The client-wise net position II, as on a date and over a range.
    void netPosIIFigures_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        auto add = [](const char *name, const char *variant, const char *row, const char *column, const char *expected) {
            QTest::newRow(name) << QString::fromLatin1(variant) << QString::fromLatin1(row) << QString::fromLatin1(column)
                                << QString::fromLatin1(expected);
        };
        // Quantities are contracts here: 7000 stored units in lots of 1000 give 7.
        add("contracts from the stored units", "asOn", "C001 USDINR 80.5", "PURQTY", "7");
        add("net value", "asOn", "C001 USDINR 80.5", "NET_VALUE", "-479000");
        // C002's 3 contracts cost 240780 with brokerage, and 240780 / 3000 = 80.26.
        add("average at the net price", "asOn", "C002 USDINR 80.5", "AVGRATE", "80.26");
        add("futures of option type FX have no futures exposure", "asOn", "C001 USDINR 80.5", "FUT_EXPO", "0");
        // 1000 units bought at 80 and closed at 80.5 gain 500, and the multiplier of 2 makes it
        // 1000. The exposure of the same trade is expected without the multiplier, at 1000 x 80.5
        // = 80500.
        add("as-on mtm counts the multiplier", "asOn", "C003 USDINR 80.5", "MTM", "1000");
        add("service tax at the exchange's percent, not 18 times the brokerage", "asOn", "C002 USDINR 80.5", "STAX", "5.4");
        add("option priced by its strike and type, not every price of its name", "asOn", "C002 USDINR 0.25", "PURQTY", "7");
        // A futures price was matched on the option type too: a price row without one, or
        // trades of type FF against a price of FX, left the futures unpriced.
        add("futures priced by a price row without an option type", "asOn", "C002 EURUSD 1.09", "CLOSE_RATE", "1.09");
        add("futures of type FF priced by a price of type FX", "asOn", "C003 USDINR 80.5", "FUT_EXPO", "80500");
        // Joining both fee rows to the trades would count each trade twice and give 6 instead of
        // 3.
        add("two current fee rows do not double the quantities", "asOn", "C002 USDINR 80.5", "PURQTY", "3");
        add("the client's current fee rate", "asOn", "C002 USDINR 80.5", "TURNPER", "2");
        add("the exchange's common fee rate", "asOn", "C001 USDINR 80.5", "TURNPER", "1.5");
        add("range: contracts", "range", "C001 USDINR24APRFUT", "PURQTY", "8");
        add("range: net contracts", "range", "C001 USDINR24APRFUT", "NET_QTY", "7");
        // 0.27 is the option's close on the second day; the as-on rows use 0.25 from the first.
        add("range: options priced, not at 0", "range", "C002 USDINR24APR83CE", "CLOSE_RATE", "0.27");
        add("range: option mtm", "range", "C002 USDINR24APR83CE", "MTM", "-155");
        add("range: brokerage from the ledger", "range", "C002 EURUSD24APRFUT", "BROK", "5.4");
        add("range: STT", "range", "C002 EURUSD24APRFUT", "STT", "10");
        add("range: other charges of the note", "range", "C002 USDINR24APRFUT", "OTHER", "7");
        add("range: constant exchange", "range", "C001 USDINR24APRFUT", "EXCHANGE", "NSE");
    }
    void netPosIIFigures()
    {
        QFETCH(QString, variant);
        QFETCH(QString, row);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        PositionDay day;
        addCharges(day, "CUPARTYCONT");
        db::Database &db = day.db();
        // the client's two current rows (one per symbol) and the exchange's common row
        for (const char *rate : {"2", "2"})
            db.exec(QStringLiteral("INSERT INTO {MARGINTABLE} (CLIENTCODE, EXCHANGE, DATEFROM, DATETO, TRANSACTION_FEE_PERLAKH) "
                                   "VALUES ('C002', 'NSE', ?, ?, ?)"),
                    {QDate(2024, 4, 1), QDate(2050, 12, 31), PositionDay::num(rate)});
        db.exec(QStringLiteral("INSERT INTO {MARGINTABLE} (CLIENTCODE, EXCHANGE, DATEFROM, DATETO, TRANSACTION_FEE_PERLAKH) "
                               "VALUES (NULL, 'NSE', ?, ?, 1.5)"),
                {QDate(2024, 4, 1), QDate(2050, 12, 31)});
        // a put of the same name priced too; a contract of multiplier 2
        day.price(day.d1, "USDINR24APR83CE", "83", "PE", "0.9");
        // The updates that follow act on stored rows, so this trade must be inserted first. The
        // symbol filter leaves C003's AEDINR trade as it was.
        day.trade("C003", day.d1, "11", "USDINR24APRFUT", "1000", "80", "80", "0", "U1");
        db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET MULTIPLIER = 2, OPTIONTYPE = 'FF' WHERE CLIENTCODE = 'C003' AND SYMBOL = 'USDINR'"));
        // Removes the option type from one futures price, so that the EURUSD row proves a price
        // without a type is still matched.
        db.exec(QStringLiteral("UPDATE {CUDAILYPRICE} SET OPTIONTYPE = NULL WHERE CONTNAME = 'EURUSD24APRFUT'"));
        NetPosIIArgs a;
        a.exchange = QStringLiteral("NSE");
        a.from = a.closeDate = day.d1;
        QStringList key{QStringLiteral("CODE"), QStringLiteral("SYMBOL"), QStringLiteral("CLOSE_RATE")};
        BuiltQuery q;
        // "asOn" relies on the default of the argument struct; the range has to switch it off and
        // move the close to the second day.
        if (variant == QLatin1String("range")) {
            a.asOn = false;
            a.to = a.closeDate = day.d2;
            key = {QStringLiteral("CODE"), QStringLiteral("SECURITYNAME")};
            q = netPosIIRangeQuery(db, a);
        } else {
            q = netPosIIAsOnQuery(db, a);
        }
        compareFigure(rowsBy(db, q, key), row, column, expected);
    }

    // The net position summary, client-wise, consolidated, by user id and as a net summary.
    void summaryFigures_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        auto add = [](const char *name, const char *variant, const char *row, const char *column, const char *expected) {
            QTest::newRow(name) << QString::fromLatin1(variant) << QString::fromLatin1(row) << QString::fromLatin1(column)
                                << QString::fromLatin1(expected);
        };
        add("contracts bought", "asOn", "C001 USDINR 80.5", "PURQTY", "7");
        add("value at the net rate", "asOn", "C001 USDINR 80.5", "PUR_VALUE", "560000");
        // The net cost of 479000 over 6000 units gives 79.8333, and 6000 x 80.5 - 479000 = 4000 is
        // the MTM in the next row.
        add("average of the position", "asOn", "C001 USDINR 80.5", "AVGRATE", "79.8333");
        add("mtm", "asOn", "C001 USDINR 80.5", "MTM", "4000");
        // Expects 500 where the older form expects 2000 for the same option, because that form
        // also counts status 12.
        add("turnover of status 11 at the traded rate", "asOn", "C002 USDINR 0.25", "TURNOVER", "500");
        add("pay client's option", "asOn", "C002 USDINR 0.25", "MTM", "-257");
        add("no conversion", "asOn", "C002 EURUSD 1.09", "MTM", "-12");
        add("lot of 500", "asOn", "C003 AEDINR 22.1", "SALEQTY", "2");
        // Both variants must give 4: the first brought-forward position belongs in the range
        // whether or not includeBfCf is set, and setting it must not add the position again.
        add("first BF added once", "rangeBf", "C002 USDINR 80.7", "PURQTY", "4");
        add("first BF counted once with Include BF/CF too", "rangeBfBoth", "C002 USDINR 80.7", "PURQTY", "4");
        // C001's 7 and C002's 3 make 10. The key starts with a space because a consolidated row
        // has no code.
        add("consolidated over the clients", "consolidated", " USDINR 80.5", "PURQTY", "10");
        // Grouped by user, the CODE column holds the user id.
        add("by user id", "userId", "U2 USDINR 80.5", "PURQTY", "3");
        add("net summary", "net", "C002", "NET_QTY", "8");
        // The sum of C002's three positions: 720 on USDINR, -257 on the option and -12 on EURUSD.
        // The 720 is 3000 x 80.5 - 240780.
        add("net summary mtm", "net", "C002", "MTM", "451");
    }
    void summaryFigures()
    {
        QFETCH(QString, variant);
        QFETCH(QString, row);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        PositionDay day;
        NetPosSummaryArgs a;
        a.from = a.closeDate = day.d1;
        QStringList key{QStringLiteral("CODE"), QStringLiteral("SYMBOL"), QStringLiteral("CLOSE_RATE")};
        if (variant.startsWith(QLatin1String("rangeBf"))) {
            a.asOn = false;
            a.to = a.closeDate = day.d2;
            a.includeBfCf = variant == QLatin1String("rangeBfBoth");
        } else if (variant == QLatin1String("consolidated")) {
            a.grouping = NetPosSummaryArgs::Grouping::Consolidated;
        } else if (variant == QLatin1String("userId")) {
            a.grouping = NetPosSummaryArgs::Grouping::UserIdWise;
        } else if (variant == QLatin1String("net")) {
            a.netSummary = true;
            // The net summary is looked up by client alone, as its row spans several symbols and
            // closes.
            key = {QStringLiteral("CODE")};
        }
        compareFigure(rowsBy(day.db(), netPosSummaryQuery(day.db(), a), key), row, column, expected);
    }


    // Each client's mail carries a statement of its own, not one shared file
    // that the next client's statement overwrites; each is logged before it
    // leaves and removed once sent.
    void olderMailOneFilePerClient()
    {
        PositionDay day;
        test::copyDayToCommodity(day.db());
        QTemporaryDir dir;
        OlderNetPosArgs a;
        a.from = a.closeDate = day.d1;
        a.exchange = QStringLiteral("NSE");
        const auto to = olderMailRecipients(day.db(), a);
        QCOMPARE(to.size(), 2); // C003 has no address
        // Filled from inside the send callback, because a statement is deleted after sending and
        // could not be read once the call returns.
        QHash<QString, QString> sent;
        // The callback stands in for the mail transport. Its count of one SENDING row holds for
        // the second mail too, so the first client's row must have left that status before the
        // next is logged.
        const OlderMailResult r = mailOlderNetPositions(
            day.db(), a, QStringLiteral("Kovra Test Brokers Ltd"), dir.path(), to,
            [&](const MailMessage &m) {
                // The client's row is logged before the mail leaves.
                QCOMPARE(day.count(QStringLiteral("{DIGITAL_LOGFILE} WHERE STATUS = 'SENDING'")), 1);
                QFile f(m.attachmentPath);
                // A failure here leaves only the callback. The client's entry then stays missing
                // and the checks on its content below fail as well.
                QVERIFY(f.open(QIODevice::ReadOnly));
                // The file name comes first, then the content, so one string serves both the
                // startsWith check on the name and the contains checks on the text.
                sent.insert(m.to.value(0), QFileInfo(m.attachmentPath).fileName() + QLatin1Char('\n') + QString::fromLatin1(f.readAll()));
            },
            QStringLiteral("RAVI"));
        QCOMPARE(r.sent, 2);
        QVERIFY(sent.value(QStringLiteral("asha@client.test")).startsWith(QStringLiteral("NetPos_C001.txt")));
        QVERIFY(sent.value(QStringLiteral("asha@client.test")).contains(QStringLiteral("C001 - Asha Traders")));
        // An absent entry would pass this check as an empty string; the two checks before it rule
        // that out.
        QVERIFY(!sent.value(QStringLiteral("asha@client.test")).contains(QStringLiteral("Ravi Exports")));
        QVERIFY(sent.value(QStringLiteral("ravi@client.test")).contains(QStringLiteral("C002 - Ravi Exports")));
        QCOMPARE(day.count(QStringLiteral("{DIGITAL_LOGFILE} WHERE STATUS = 'SEND'")), 2);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 0);
    }

    // The summary's grid rows and its workbook with the log beside it.
    void summaryGridAndExport()
    {
        PositionDay day;
        NetPosSummaryArgs a;
        a.from = a.closeDate = day.d1;
        const auto rows = netPosSummaryRows(day.db(), a);
        QCOMPARE(rows.size(), 5);
        // Compares formatted text, so the number of decimals and the date format count as well.
        // The figures hang together: 81000 - 560000 = -479000 net, and 560000 + 81000 = 641000
        // turnover.
        QCOMPARE(rows.first(), (QStringList{QStringLiteral("B1"), QStringLiteral("C001"), QStringLiteral("Asha Traders"),
                                            QStringLiteral("USDINR"), QStringLiteral("26-04-2024"), QStringLiteral("NSE"),
                                            QStringLiteral("7"), QStringLiteral("560000.00"), QStringLiteral("1"),
                                            QStringLiteral("81000.00"), QStringLiteral("6"), QStringLiteral("-479000.00"),
                                            QStringLiteral("79.8333"), QStringLiteral("80.5000"), QStringLiteral("4000.00"),
                                            QStringLiteral("641000.00")}));
        QTemporaryDir dir;
        // The time is passed in, not read from the clock, which lets the log line be compared
        // exactly below.
        const QString file = writeNetPosSummary(dir.path(), summaryHeadings(false), rows, {}, QDateTime(day.d1, QTime(9, 30)));
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("NETPOSSUMM.xlsx"));
        QFile log(dir.filePath(QStringLiteral("NETPOSSUM.LOG")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // Comparing the whole file also proves that one export writes a single line.
        QCOMPARE(QString::fromLatin1(log.readAll()), QStringLiteral("15-04-2024 09:30:00 NETPOSSUMM.xlsx: 5 row(s) exported.\n"));
    }

    // What cannot make a summary is refused before anything runs.
    void summaryRefusals()
    {
        PositionDay day;
        NetPosSummaryArgs a;
        // Written out with try and catch because the message itself is checked; the second refusal
        // below checks only the exception type.
        try {
            netPosSummaryQuery(day.db(), a);
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), QStringLiteral("Please Specify The Date"));
        }
        // With the date set, the next refusal can no longer come from the missing date. It must
        // come from asking for a net summary and user-wise grouping together.
        a.from = day.d1;
        a.netSummary = true;
        a.grouping = NetPosSummaryArgs::Grouping::UserIdWise;
        QVERIFY_THROWS_EXCEPTION(Refusal, netPosSummaryQuery(day.db(), a));
    }
};

// The include after this line brings in the generated meta-object code. It is needed because the
// Q_OBJECT class is defined in a source file, and it must follow the class, whose full definition
// it uses.
KOVRA_TEST(OtherReportsTest)
#include "OtherReportsTest.moc"
