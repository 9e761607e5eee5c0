/*
 * Checks the import of exchange risk parameter files: what each reader stores, which earlier set
 * it replaces, and that a refused or failed import changes nothing. Most tests send a fixture or a
 * written file through importRiskParameters into a test database and look at CUREPCAT$_PARAM_FILE
 * afterwards, by count, by riskRows or as whole table rows. The rules for single values are tested
 * on readRiskFile alone, from memory and without a database.
 */
#include "SpanTestSupport.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "db/DbError.h"
#include "span/RiskParamImport.h"
#include "span/RiskStore.h"

#include <QBuffer>
#include <QTest>

#include <vector>

using namespace kovra;
using namespace kovra::span;
using test::dec;
using test::spanFixture;

namespace riskimporttest {

const QDate Day(2026, 12, 18);

// Takes a fixture's file name and imports it under the given exchange and date, which together
// name the set that is replaced.
RiskImportResult import(db::Database &db, const QString &exchange, const QString &file, const QDate &day = Day)
{
    return importRiskParameters(db, {exchange, day, spanFixture(file)});
}

// Counts one set, that of an exchange and a date, so a neighbouring set never hides a loss or a
// surplus.
int rowCount(db::Database &db, const QString &exchange, const QDate &day = Day)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUREPCAT$_PARAM_FILE} WHERE EXCHANGE = ? AND WDATE = ?"),
                     {exchange, day})
        .toInt();
}

// "kind:symbol:expiry:price:delta:strike:callput:first" of each row, in file order.
QStringList described(const QList<RiskRow> &rows)
{
    // Indexed by the numeric value of RiskKind, so the order of these codes must follow that enum;
    // a kind added there needs its code at the same place here.
    static const char *kinds[] = {"FP", "FA", "OA", "UP", "SOM", "CS"};
    QStringList out;
    for (const RiskRow &r : rows)
        out << QStringLiteral("%1:%2:%3:%4:%5:%6:%7%8")
                   .arg(QString::fromLatin1(kinds[int(r.kind)]), r.symbol, r.expiry.toString(Qt::ISODate),
                        r.kind == RiskKind::ShortOptionMinimum || r.kind == RiskKind::SpreadRate ? r.spreadValue.toString()
                                                                                                : r.price.toString(),
                        r.delta.toString(), r.strike.toString(), r.callPut, r.firstOption ? QStringLiteral("*") : QString());
    return out;
}

} // namespace riskimporttest

using namespace riskimporttest;

// The tests share no state: those that store rows open a database of their own and import their
// own earlier sets.
class RiskImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each reader's rows, read back as the margins read them.
    void readersStoreTheirElements_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("stored");   // the exchange code the rows stand under
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("spreadRatesRead");

        // Each future gives two rows, its price (FP) and its scenario array (FA): 4 rows for two
        // futures, with 3 options, 1 underlying, 1 minimum and 1 spread rate, make 10. Three
        // spread rates are read, but just the first is stored.
        QTest::newRow("standard: futures, oopPf options (first marked), phyPf, SOM first tier, first spread rate")
            << "NSE" << "nse_risk.xml" << "NSE" << "USDINR"
            << QStringList{"FP:USDINR:2026-12-29:80:1:0:", "FA:USDINR:2026-12-29:0:1:0:",
                           "FP:USDINR:2027-01-27:81:1:0:", "FA:USDINR:2027-01-27:0:1:0:",
                           "OA:USDINR:2026-12-29:0.25:0.4:82.5:C*", "OA:USDINR:2026-12-29:0.15:-0.3:79:P",
                           "OA:USDINR:2027-01-27:0.15:-0.3:79:P", "UP:USDINR::79.5:1:0:",
                           "SOM:USDINR::25:0:0:P", "CS:USDINR::400:0:0:P"}
            << 3;
        // Both options carry the star here, and the 5 rows hold neither a minimum nor a spread
        // rate.
        QTest::newRow("BSE: oopPf and ooePf options, equityPf underlying, phyPf passed over")
            << "BSE" << "bse_risk.xml" << "BSE" << "USDINR"
            << QStringList{"FP:USDINR:2026-12-29:80.1:1:0:", "FA:USDINR:2026-12-29:0:1:0:",
                           "OA:USDINR:2026-12-29:0.3:0.5:82:C*", "OA:USDINR:2026-12-29:0.2:-0.2:78:P*",
                           "UP:USDINR::79.9:1:0:"}
            << 0;
        QTest::newRow("USE: ooePf only, option price in thousandths, a second physical contract kept")
            << "USE" << "use_risk.xml" << "USE" << "USDINR"
            << QStringList{"FP:USDINR:2026-12-29:80.2:1:0:", "FA:USDINR:2026-12-29:0:1:0:",
                           "OA:USDINR:2026-12-29:1.25:0.5:82:C*", "UP:USDINR::79.8:1:0:", "UP:USDINR::79.8:1:0:"}
            << 0;
        // The file is imported as MSEI, but its rows must be looked up under MCX.
        QTest::newRow("MSEI and MCX codes stand under MCX")
            << "MSEI" << "msei_risk.xml" << "MCX" << "USDINR"
            << QStringList{"FP:USDINR:2026-12-29:80.3:1:0:", "FA:USDINR:2026-12-29:0:1:0:", "CS:USDINR::350:0:0:P"}
            << 1;
    }
    void readersStoreTheirElements()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, file);
        QFETCH(QString, stored);
        QFETCH(QString, symbol);
        QFETCH(QStringList, rows);
        QFETCH(int, spreadRatesRead);
        test::TestDb t;
        const RiskImportResult r = import(t.db(), exchange, file);
        QCOMPARE(r.exchanges, QStringList{stored});
        QCOMPARE(r.stored(), rows.size());
        QCOMPARE(r.spreadRatesRead, spreadRatesRead);
        QVERIFY(r.summary().contains(QStringLiteral("%1 rows of %2 for 18-12-2026").arg(rows.size()).arg(stored)));
        QCOMPARE(described(riskRows(t.db(), stored, Day, symbol)), rows);
        // For MSEI this proves that nothing was stored under the code given to the import. Where
        // both codes are the same, it counts a code that the test never imports.
        QCOMPARE(rowCount(t.db(), exchange == stored ? QStringLiteral("XXX") : exchange), 0);
    }

    // A new import replaces the exchange's set of its date alone.
    void importReplacesOneSet()
    {
        test::TestDb t;
        import(t.db(), QStringLiteral("NSE"), QStringLiteral("nse_risk.xml"));
        import(t.db(), QStringLiteral("NSE"), QStringLiteral("nse_risk.xml"), Day.addDays(1));
        import(t.db(), QStringLiteral("BSE"), QStringLiteral("bse_risk.xml"));
        // The third NSE import meets the 10 rows of its own date. The count stays at 10 instead of
        // growing to 20, and the set of the next day and BSE's set keep theirs.
        QCOMPARE(import(t.db(), QStringLiteral("NSE"), QStringLiteral("nse_risk.xml")).stored(), 10);
        QCOMPARE(rowCount(t.db(), QStringLiteral("NSE")), 10);
        QCOMPARE(rowCount(t.db(), QStringLiteral("NSE"), Day.addDays(1)), 10);
        QCOMPARE(rowCount(t.db(), QStringLiteral("BSE")), 5);
        // The set in force is the latest one on or before the day asked for: five days on finds
        // the next day's set, Day finds its own although a later one exists, and the day before
        // the first set finds none.
        QCOMPARE(riskSetDate(t.db(), QStringLiteral("NSE"), Day.addDays(5)), Day.addDays(1));
        QCOMPARE(riskSetDate(t.db(), QStringLiteral("NSE"), Day), Day);
        QVERIFY(!riskSetDate(t.db(), QStringLiteral("NSE"), Day.addDays(-1)).isValid());
    }

    // A refused file or screen leaves the earlier parameters as they were.
    void refusalsKeepTheEarlierSet_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("DOCTYPE with an external entity") << "NSE" << "doctype_entity.xml" << "document type";
        // The message column holds a part of the refusal's text, enough to tell that the file was
        // refused for the expected reason and not for another.
        QTest::newRow("fifteen scenario values")
            << "NSE" << "fifteen_scenarios.xml" << "a future of USDINR holds 15 scenario values, not 16";
        QTest::newRow("not the exchange's layout") << "NSE" << "not_risk.xml" << "not in the exchange's risk parameter layout";
        QTest::newRow("empty file name") << "NSE" << "" << "File Name is Missing!";
        QTest::newRow("no such file") << "NSE" << "missing.xml" << "Invalid File Name or Path.\nFile does not exist.";
        QTest::newRow("no exchange") << "" << "nse_risk.xml" << "Select the Exchange";
        // Written by the test: the exchange's layout with no portfolio in it.
        QTest::newRow("holds no risk parameters")
            << "NSE"
            << "<spanFile><pointInTime><date>20261218</date><clearingOrg><ec>CC</ec><exchange><exch>NSE</exch>"
               "</exchange></clearingOrg></pointInTime></spanFile>"
            << "it holds no risk parameters; the earlier ones are kept";
        // A piece of the file past what one may hold, refused as it comes,
        // whatever the file's line breaks.
        const QString big(70000, QLatin1Char('1'));
        QTest::newRow("a text past its bound")
            << "NSE" << "<spanFile>\n<pointInTime>\n<date>" + big + "</date></pointInTime></spanFile>"
            << "a text at line 3 is longer than 65536 characters";
        QTest::newRow("an element's tag past its bound")
            << "NSE" << "<spanFile note=\"" + big + "\"><pointInTime/></spanFile>" << "an element's tag at line 1 is longer than 65536 characters";
        QTest::newRow("a comment of markup past its bound")
            << "NSE" << "<spanFile><!--" + QString(70000, QLatin1Char('<')) + "--></spanFile>"
            << "a comment at line 1 is longer than 65536 characters";
        // The empty comment splits the text into two pieces of 40,000 characters. Each is under
        // the bound of 65,536, but together they make 80,000, so the bound has to hold for the
        // element and not just for a single piece.
        QTest::newRow("an element's text past its bound, in pieces")
            << "NSE"
            << "<spanFile><pointInTime><clearingOrg><exchange><exch>" + QString(40000, QLatin1Char('N')) + "<!---->"
                   + QString(40000, QLatin1Char('N')) + "</exch></exchange></clearingOrg></pointInTime></spanFile>"
            << "the text of exch at line 1 is longer than 65536 characters";
    }
    void refusalsKeepTheEarlierSet()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, file);
        QFETCH(QString, message);
        test::TestDb t;
        import(t.db(), QStringLiteral("NSE"), QStringLiteral("nse_risk.xml"));
        // An empty name stays empty instead of becoming the path of the fixture folder, so the
        // check for a missing name is the one that answers.
        QString path = file.isEmpty() ? QString() : spanFixture(file);
        if (file.startsWith(u'<')) {
            path = t.folder() + QStringLiteral("/written.xml");
            // The file object ends with this block, which closes the file, so the whole text is on
            // disk before the import opens it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.toUtf8());
        }
        // Only a Refusal is caught; any other exception leaves the function and fails the test.
        try {
            importRiskParameters(t.db(), {exchange, Day, path});
            QFAIL("the import was not refused");
        } catch (const Refusal &r) {
            QVERIFY2(r.text().contains(message), qPrintable(r.text()));
        }
        // The refused import was for the same date as the earlier set, so an early delete or a
        // half-written set would change this count.
        QCOMPARE(rowCount(t.db(), QStringLiteral("NSE")), 10);
    }

    // A file of several megabytes written on one line, as many writers of
    // XML write it, is read as the same file with a line break after each
    // element.
    void oneLineFileReadsAsWithLineBreaks()
    {
        test::TestDb t;
        QList<test::RiskFuture> futures;
        // The futures hold plain character pointers into these arrays, so the vector must live
        // until the file is written. Two texts for each of 16,000 futures make the 32,000 places
        // reserved.
        std::vector<QByteArray> keep; // the texts the futures point to
        keep.reserve(32000);
        for (int i = 0; i < 16000; ++i) {
            // Each future gets an expiry of its own, one day after the one before, so no two of
            // them coincide.
            keep.push_back(Day.addDays(i + 1).toString(Qt::ISODate).toLatin1());
            // Prices and scenario values repeat in cycles of different length, so that a mixed-up
            // row would show: i = 1000 gives the price 73.0 and the scenario values 67 and -46.
            keep.push_back(QByteArray::number(70 + i % 997) + '.' + QByteArray::number(i % 100));
            futures.append({keep[keep.size() - 2].constData(), keep.back().constData(), {QString::number(i % 311), QString::number(-(i % 53))}});
        }
        const QString oneLine = test::writeRiskFile(t.folder(), QStringLiteral("NSE"), QStringLiteral("USDINR"), futures, QStringLiteral("350"));
        QFile f(oneLine);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Makes sure of the test's own premise. If the writer began to break lines or the file
        // shrank, the comparison below would no longer cover a large file on one line.
        QVERIFY2(bytes.size() > 3'000'000 && bytes.count('\n') == 2, qPrintable(QString::number(bytes.size())));
        const QString broken = t.folder() + QStringLiteral("/broken.xml");
        QFile b(broken);
        QVERIFY(b.open(QIODevice::WriteOnly));
        // Works on a copy, because replace changes the array it is called on.
        b.write(QByteArray(bytes).replace("><", ">\n<")); // between tags, never inside a text
        // The file object is still in scope during the import, so it has to be closed here for the
        // last bytes to reach the disk.
        b.close();

        const RiskImportResult one = importRiskParameters(t.db(), {QStringLiteral("NSE"), Day, oneLine});
        QCOMPARE(one.futuresPrices, 16000);
        QCOMPARE(one.futuresArrays, 16000);
        QCOMPARE(one.spreadRates, 1);
        const QStringList stored = test::tableRows(t.db(), QStringLiteral("CUREPCAT$_PARAM_FILE"));
        // Same exchange and date as before, so this import replaces the first one's rows, and the
        // whole table can be compared with what was stored then.
        const RiskImportResult lines = importRiskParameters(t.db(), {QStringLiteral("NSE"), Day, broken});
        QCOMPARE(lines.summary(), one.summary());
        QCOMPARE(test::tableRows(t.db(), QStringLiteral("CUREPCAT$_PARAM_FILE")), stored);
    }

    // A statement failing anywhere in the import leaves the earlier set of
    // the date as it was, on either engine.
    void failureAtAnyStatementKeepsTheEarlierSet()
    {
        test::TestDb t;
        import(t.db(), QStringLiteral("NSE"), QStringLiteral("nse_risk.xml"));
        import(t.db(), QStringLiteral("BSE"), QStringLiteral("bse_risk.xml"));
        // Two futures with a price and an array each, and one spread rate, make 5 rows. The
        // earlier set has 10, so old and new cannot be confused by count.
        const QString file = test::writeRiskFile(t.folder(), QStringLiteral("NSE"), QStringLiteral("USDINR"),
                                                 {{"2026-12-29", "79", {"150"}}, {"2027-01-27", "80", {"140"}}},
                                                 QStringLiteral("350"));
        const QStringList before = test::tableRows(t.db(), QStringLiteral("CUREPCAT$_PARAM_FILE"));
        int n = 1;
        // Lets statement 1 fail, then statement 2 and so on, until n lies past the import's last
        // statement and the import goes through. After each failure the whole table must equal its
        // state before, so the next round starts from the same rows.
        for (;; ++n) {
            t->failStatement(n);
            try {
                importRiskParameters(t.db(), {QStringLiteral("NSE"), Day, file});
            } catch (const db::DbError &e) {
                // Any other database error would be a real one and must end the test, not count as
                // a round.
                QCOMPARE(int(e.kind()), int(db::DbError::Kind::Injected));
                QCOMPARE(test::tableRows(t.db(), QStringLiteral("CUREPCAT$_PARAM_FILE")), before);
                continue;
            }
            // Takes the armed failure away before the counts below run statements of their own.
            t->failStatement(0);
            break;
        }
        // At least two rounds have to fail, or the loop would have shown nothing about a failure
        // partway through.
        QVERIFY(n > 2);
        // The import that went through replaced NSE's 10 rows by 5, while BSE's set was never
        // touched.
        QCOMPARE(rowCount(t.db(), QStringLiteral("NSE")), 5);
        QCOMPARE(rowCount(t.db(), QStringLiteral("BSE")), 5);
    }

    // Values read from the text of the elements.
    void valuesFollowTheNumberAndDateRules_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("setlDate");
        QTest::addColumn<QString>("expected"); // price:expiry, or the refusal
        // A price is read by the rule for a file's field: blanks are passed over, letters end the
        // number, and no number at all gives 0 rather than a refusal.
        QTest::newRow("leading blanks") << " \t12.50" << "2026-12-29" << "12.5:2026-12-29";
        // The date may be written with or without hyphens; both forms give the same expiry.
        QTest::newRow("letters after the number") << "12.5xyz" << "20261229" << "12.5:2026-12-29";
        QTest::newRow("letters only") << "abc" << "2026-12-29" << "0:2026-12-29";
        QTest::newRow("empty") << "" << "2026-12-29" << "0:2026-12-29";
        QTest::newRow("exponent") << "1.25E2" << "2026-12-29" << "125:2026-12-29";
        QTest::newRow("too large") << "100000000" << "2026-12-29" << "is too large";
        QTest::newRow("not a date") << "80" << "2026-13-45" << "is not a date";
        // Before, Decimal's own "Not a number" reached the operator, naming no line.
        QTest::newRow("forty digits") << QString(40, QLatin1Char('9')) << "2026-12-29"
                                      << QStringLiteral("the number \"%1\" at line 1 is out of range").arg(QString(40, QLatin1Char('9')));
        QTest::newRow("a NUL byte") << QStringLiteral("1") + QChar(0) + QStringLiteral("2") << "2026-12-29" << "at line 1";
    }
    void valuesFollowTheNumberAndDateRules()
    {
        QFETCH(QString, price);
        QFETCH(QString, setlDate);
        QFETCH(QString, expected);
        QString ra = QStringLiteral("<ra>");
        // A future must hold 16 scenario values. With fewer, the file would be refused for that
        // and the price and date would not be tested.
        for (int k = 0; k < 16; ++k)
            ra += QStringLiteral("<a>1</a>");
        ra += QStringLiteral("</ra>");
        QByteArray xml = QStringLiteral("<r><pointInTime><clearingOrg><exchange><exch>NSE</exch><futPf>"
                                        "<undPf><exch>NSE</exch><pfCode>USDINR</pfCode></undPf>"
                                        "<fut><p>%1</p><setlDate>%2</setlDate>%3</fut></futPf></exchange>"
                                        "</clearingOrg></pointInTime></r>")
                             .arg(price, setlDate, ra)
                             .toUtf8();
        QBuffer in(&xml);
        in.open(QIODevice::ReadOnly);
        try {
            const RiskFile f = readRiskFile(in, RiskReader::Standard, QStringLiteral("NSE"));
            // The one future gives a price row and an array row, in that order, so the price and
            // expiry are read from the first.
            QCOMPARE(f.rows.size(), 2);
            QCOMPARE(f.rows[0].price.toString() + QLatin1Char(':') + f.rows[0].expiry.toString(Qt::ISODate), expected);
        } catch (const Refusal &r) {
            // A refusal where a value was expected fails here, as its text does not hold the
            // value; a value where a refusal was expected fails in the comparison above.
            QVERIFY2(r.text().contains(expected), qPrintable(r.text()));
        }
    }

    // The reader is chosen by the exchange as written.
    void readerFollowsTheExchangeExactly()
    {
        QCOMPARE(readerFor(QStringLiteral("BSE")), RiskReader::Bse);
        // The comparison is exact, so small letters do not select the BSE reader; a code without a
        // reader of its own gets the standard one.
        QCOMPARE(readerFor(QStringLiteral("bse")), RiskReader::Standard);
        QCOMPARE(readerFor(QStringLiteral("USE")), RiskReader::Use);
        QCOMPARE(readerFor(QStringLiteral("MCX")), RiskReader::Standard);
    }
};

KOVRA_TEST(RiskImportTest)
#include "RiskImportTest.moc"
