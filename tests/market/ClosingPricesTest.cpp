/*
 * Drives the import and removal of a day's closing prices against a test company's database and
 * compares the stored rows and refusal texts with exact expected values. Data goes from a file, a
 * fixture or bytes written by the test, through request() into a plan, which is then applied or
 * refused. The import() helper does both steps at once; tests that look at the plan, or let
 * something happen between question and posting, call them separately. Tests that touch the
 * database build their own company, so no rows pass from one to another. A last group measures the
 * engine's work and forces statements to fail.
 */
#include "MarketTestSupport.h"
#include "TestMain.h"

#include "market/ClosingPrices.h"
#include "masters/ContractName.h"

#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/DriverHandle.h"

#include <QTest>

#include <functional>

using namespace kovra;
using namespace kovra::market;
using test::marketFixture;

namespace closingpricestest {

// The trade date behind almost everything here: the dated fixture names, the lines written inline
// and the expected expiry 26FEB2010 all agree with it. A contract expiring on this very day gives
// a symbol price, one expiring in March normally does not, so moving the date means changing the
// files and the expectations together.
const QDate Day(2010, 2, 26);

// The column order fixes the "|"-joined strings the tests expect, with "-" for a column that holds
// no value. There is no ORDER BY: the expected lists stand in text order of the joined row, where
// "." sorts before "|", so strike 46.5 comes before strike 46.
const QString DailyRows = QStringLiteral(
    "SELECT EXCHANGE, CONTNAME, STRIKEPRICE, CLOSPRICE, EXPIRYDATE, OPTIONTYPE, COPIED_FROM FROM {CUDAILYPRICE} WHERE WDATE = ?");
// The price is part of the row because a symbol can have several closing prices on one day, one
// row for each distinct price.
const QString SymbolRows = QStringLiteral("SELECT EXCHANGE, SYMBOL, CLOSPRICE FROM {CUSYMBOLCLOSPRICE} WHERE WDATE = ?");

// An empty `file` leaves the path null. That serves the case of no file being named, and the tests
// that write their own file and set `path` afterwards.
PriceRequest request(const QString &exchange, const QString &file, bool deletePrevious = false)
{
    PriceRequest r;
    r.exchange = exchange;
    r.tradeDate = Day;
    r.path = file.isEmpty() ? QString() : marketFixture(file);
    r.deletePrevious = deletePrevious;
    return r;
}

// Returns what applyPriceImport counts, which the tests compare with the number of prices
// expected. A Refusal from planning or from applying passes straight to the caller, so a test that
// must know which of the two refused cannot use this helper.
int import(db::Database &db, PriceFormat f, const PriceRequest &r) { return applyPriceImport(db, planPriceImport(db, f, r)); }

// What the engine did for `work`, in units that grow with the rows its
// statements visit: on SQLite the steps of its virtual machine (in hundreds),
// on PostgreSQL the day's prices' rows its scans read and the entries it read
// of their indexes. Only the ratio of two runs means anything. PostgreSQL
// counts the index entries a scan returns, not those its conditions pass
// over inside the index: there a delete that finds no row reads nothing,
// where SQLite's steps still show the entries it went through.
qint64 engineWork(db::Database &db, const std::function<void()> &work)
{
    // SQLite runs inside the test's own process, so its work can be counted directly; PostgreSQL
    // works in a server and has to be asked for its statistics.
    if (db.engine() == db::Engine::Sqlite) {
        qint64 steps = 0;
        sqlite3 *h = db::sqliteHandle(db);
        // SQLite calls the handler once for about every 100 virtual machine instructions. It must
        // return 0: any other value interrupts the running statement. The lambda captures nothing,
        // as a C function pointer requires, so the counter travels through the void pointer.
        sqlite3_progress_handler(h, 100, [](void *n) -> int {
            ++*static_cast<qint64 *>(n);
            return 0;
        }, &steps);
        work();
        // A null handler switches the callback off. The handler holds the address of `steps`,
        // which exists only during this call, so it must be gone before the function returns.
        sqlite3_progress_handler(h, 0, nullptr, nullptr);
        return steps;
    }
    // The server's counts before and after, the work committed in between (a
    // run makes its work tables before its transaction): the session hands
    // its counts over when it next waits for a statement, at once when asked.
    const auto read = [&db] {
        // PostgreSQL keeps a session's counts back for a while before publishing them. Without
        // this request a reading could miss the work just done, and the difference would come out
        // too small.
        db.scalar(QStringLiteral("SELECT pg_catalog.pg_stat_force_next_flush()"));
        // The statistics views cover every schema of the database, so both sums are limited to
        // this company's schema; a table of the same name elsewhere would otherwise be counted
        // too.
        const QString schema = db.schemaOf(db.owner());
        // The index view has one row for each index of the table, hence SUM; in that view relname
        // is the table's name, not the index's. COALESCE turns the null of a sum over no rows into
        // 0.
        return db.scalar(QStringLiteral("SELECT (SELECT COALESCE(SUM(seq_tup_read), 0) FROM pg_catalog.pg_stat_user_tables "
                                        "WHERE schemaname = ? AND relname = 'cudailyprice') + (SELECT COALESCE(SUM(idx_tup_read), 0) "
                                        "FROM pg_catalog.pg_stat_user_indexes WHERE schemaname = ? AND relname = 'cudailyprice')"),
                         {schema, schema})
            .toLongLong();
    };
    // The server's counters only add up over time, so a run's work is the difference of two
    // readings.
    const qint64 before = read();
    work();
    return read() - before;
}

// A price file of one contract's `lines` lines of its reader's layout: the
// strikes of one option, calls and puts in turn (40, 40.25, ...), or one
// futures line over and over, as a damaged file has it; closing at `close`.
QByteArray oneContractFile(PriceFormat format, bool strikes, int lines, const QString &close)
{
    // The lines expire on 26 March 2010, a month after the trade date, which keeps symbol prices
    // out of the measured work. Fields holding 1 or a single letter only fill the layout up to the
    // position of the closing price.
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
        const QString strike = strikes ? QString::number(40 + i * 0.25, 'f', 2) : QStringLiteral("0");
        // Even lines are calls and odd lines puts, so 40.00 is a CE and 40.25 a PE. The seeding of
        // NSE's rows in the proportion test relies on this: it steps by two to hit just the calls.
        const QString option = !strikes ? QString() : i % 2 ? QStringLiteral("PE") : QStringLiteral("CE");
        const QString instrument = strikes ? QStringLiteral("OPTCUR") : QStringLiteral("FUTCUR");
        QString line;
        // The layouts differ in where the same four values stand and in how they write dates: MCX
        // has 26FEB2010 and a field after the price, the daily BSE file has 26-02-2010 and the
        // price last.
        switch (format) {
        case PriceFormat::Mcx:
            line = QStringLiteral("26FEB2010,b,c,d,%1,USDINR,26MAR2010,h,%2,%3,1,1,1,1,1,1,1,1,1,1,%4,v\n");
            break;
        case PriceFormat::BseDaily:
            line = QStringLiteral("26-02-2010,%1,USDINR,26-03-2010,%2,%3,1,1,1,1,1,1,1,1,1,1,1,1,%4\n");
            break;
        // In this test class the remaining format is the BSE settlement file, which has an extra
        // field after the date and the price as its eighth.
        default:
            line = QStringLiteral("26-02-2010,S,%1,USDINR,26-03-2010,%2,%3,%4\n");
            break;
        }
        // The four values go in with one arg() call, so the markers are filled in a single pass
        // and nothing inside a value is taken for a marker.
        text += line.arg(instrument, strike, option, close).toLatin1();
    }
    return text;
}

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and its partner then runs once for each row, reading the columns with QFETCH. Because Q_OBJECT
// stands in a .cpp file, the generated .moc has to be included at the end of it.
class ClosingPricesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Formats and options travel as int, a type Qt's table columns know without registration, and
    // are cast back in the test. The exchange decides what an option means: CP selects the
    // workbook for USE and nothing for BSE, while MCX gives its one format even for the CSV
    // option.
    void dispatchFollowsExchangeAndOption_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("format"); // -1: nothing runs
        QTest::newRow("NSE CN") << "NSE" << int(PriceOption::CnFile) << int(PriceFormat::CnFile);
        QTest::newRow("NSE PS03") << "NSE" << int(PriceOption::Ps03) << int(PriceFormat::Ps03Nse);
        QTest::newRow("NSE MS/BC does nothing") << "NSE" << int(PriceOption::MsBc) << -1;
        QTest::newRow("BSE SETT") << "BSE" << int(PriceOption::Sett) << int(PriceFormat::BseSett);
        QTest::newRow("BSE CP does nothing") << "BSE" << int(PriceOption::Cp) << -1;
        QTest::newRow("USE CP") << "USE" << int(PriceOption::Cp) << int(PriceFormat::UseWorkbook);
        QTest::newRow("USE other") << "USE" << int(PriceOption::Md) << int(PriceFormat::UseCsv);
        QTest::newRow("MCX any") << "MCX" << int(PriceOption::CsvOpt) << int(PriceFormat::Mcx);
        QTest::newRow("NCDEX has no branch") << "NCDEX" << int(PriceOption::MsBc) << -1;
    }
    void dispatchFollowsExchangeAndOption()
    {
        QFETCH(QString, exchange);
        QFETCH(int, option);
        QFETCH(int, format);
        // The result may be empty, for an exchange without a branch or an option it does not
        // serve; both are compared as -1.
        const auto f = priceFormatFor(exchange, PriceOption(option));
        QCOMPARE(f ? int(*f) : -1, format);
    }

    // The CN file replaces the day's NSE prices and symbol prices; a second
    // import of the same file leaves the same rows.
    void cnFileReplacesTheDay()
    {
        test::MarketCompany c;
        // OLD lies on the trade date and has to disappear, KEPT lies one day earlier and has to
        // stay. Together they show that the replacement is bounded by the date and is not limited
        // to the contracts in the file.
        c.t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, CONTNAME, CLOSPRICE, EXCHANGE) VALUES (?, 'OLD', 1, 'NSE'), "
                                 "(?, 'KEPT', 1, 'NSE')"),
                  {Day, Day.addDays(-1)});
        c.t->exec(QStringLiteral("INSERT INTO {CUSYMBOLCLOSPRICE} (WDATE, SYMBOL, CLOSPRICE, EXCHANGE) VALUES (?, 'OLD', 1, 'NSE')"), {Day});
        // The first pass replaces the seeded rows, the second the import's own. A delete that
        // missed rows would show in the second pass as doubled entries.
        for (int run = 0; run < 2; ++run) {
            QCOMPARE(import(c.db(), PriceFormat::CnFile, request("NSE", "cn_26022010.txt")), 4);
            QCOMPARE(c.rows(DailyRows, {Day}),
                     QStringList({"NSE|FUTCUREURINR29MAR2010|-|62.5|2010-03-29|FX|-",
                                  "NSE|FUTCURUSDINR26FEB2010|-|46.12|2010-02-26|FX|-",
                                  "NSE|OPTCURUSDINR26FEB2010|46.5|0|2010-02-26|PE|-",
                                  "NSE|OPTCURUSDINR26FEB2010|46|0.25|2010-02-26|CE|-"}));
            // Just one of the four contracts counts here: the USDINR future expiring on the trade
            // date, at 46.12. The two options expiring that day give nothing, and the EURINR
            // future runs until 29 March.
            QCOMPARE(c.rows(SymbolRows, {Day}), QStringList({"NSE|USDINR|46.12"}));
        }
        QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE} WHERE CONTNAME = 'KEPT'")), 1);
        // The company setting takes every expiring contract, one row per distinct price.
        PriceRequest all = request("NSE", "cn_26022010.txt");
        // With this set, options expiring on the day count as well, so USDINR gets 0, 0.25 and
        // 46.12 from its three contracts. EURINR still has no price, as its contract does not
        // expire.
        all.symbolPriceFromAllExpiring = true;
        import(c.db(), PriceFormat::CnFile, all);
        QCOMPARE(c.rows(SymbolRows, {Day}), QStringList({"NSE|USDINR|0", "NSE|USDINR|0.25", "NSE|USDINR|46.12"}));
    }

    // Each refusal names what is wrong and leaves the day as it was.
    void badFilesChangeNothing_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QDate>("yearTo"); // the exchange's financial year ends then; invalid: not set
        // A complete line of 19 fields with the price in the last and an empty strike. Rows that
        // need a broken file start from it, so that a single thing is wrong in each.
        const QByteArray cnLine = "26-02-2010,FUTCUR,USDINR,26-02-2010,,FF,1,1,1,1,1,1,1,1,1,1,1,1,46.1\n";
        QTest::newRow("CN: no file named") << int(PriceFormat::CnFile) << "NSE" << QByteArray() << "File Name is Missing or Invalid!" << QString() << QDate();
        // A first line that does not fit the layout condemns the file as a whole, so the message
        // names no line, unlike an error found further down.
        QTest::newRow("CN: a heading line first") << int(PriceFormat::CnFile) << "NSE"
                                                  << ("Date,Instrument,Symbol\n" + cnLine)
                                                  << "This is not a Valid NSE Currency Closing Rate File!" << QString() << QDate();
        // The pattern includes the comma and the F of FUTCUR, so the trade date changes and the
        // expiry, the same date followed by two commas, stays as it is.
        QTest::newRow("CN: another day") << int(PriceFormat::CnFile) << "NSE"
                                         << QByteArray(cnLine).replace("26-02-2010,F", "25-02-2010,F")
                                         << "File Dosn't Belongs To Given Date" << QString() << QDate();
        // The first line passes the check on the file's day, so the wrong date further down is
        // reported with its line, and the good first line is not kept either.
        QTest::newRow("CN: a later line of another day")
            << int(PriceFormat::CnFile) << "NSE" << (cnLine + QByteArray(cnLine).replace("26-02-2010,F", "27-02-2010,F"))
            << "Line 2 of the file: the line is dated 27-02-2010, not the trade date 26-02-2010.\nNothing was imported." << QString() << QDate();
        QTest::newRow("CN: a short line") << int(PriceFormat::CnFile) << "NSE" << (cnLine + "26-02-2010,FUTCUR,USDINR\n")
                                          << "Line 2 of the file: the line has 3 fields, the CN file layout needs at least "
                                             "19.\nNothing was imported." << QString() << QDate();
        // The content is a single line break and not empty bytes, since empty bytes would mean
        // that no file is named and lead to the other message.
        QTest::newRow("CN: an empty file") << int(PriceFormat::CnFile) << "NSE" << QByteArray("\n")
                                           << "This is not a Valid NSE Currency Closing Rate File!" << QString() << QDate();
        // Fields are counted from 1: six describing the contract, twelve fillers, and the price as
        // the nineteenth.
        QTest::newRow("BSE: a price that is no number")
            << int(PriceFormat::BseDaily) << "BSE" << QByteArray("26-02-2010,FUTCUR,USDINR,26-02-2010,0,FF,1,1,1,1,1,1,1,1,1,1,1,1,n/a\n")
            << "Line 1 of the file: field 19 (closing price) is not a number: \"n/a\".\nNothing was imported." << QString() << QDate();
        QTest::newRow("BSE: another day") << int(PriceFormat::BseDaily) << "BSE"
                                          << QByteArray("25-02-2010,FUTCUR,USDINR,26-02-2010,0,FF,1,1,1,1,1,1,1,1,1,1,1,1,4\n")
                                          << "File doesn't Belong to Given Date" << QString() << QDate();
        // A file from which no price can be taken is refused. Were it accepted with a count of 0,
        // the day's earlier prices could be replaced by nothing.
        QTest::newRow("MCX: only commodities") << int(PriceFormat::Mcx) << "MCX"
                                               << QByteArray(test::readBytes(marketFixture("mcx_commodities.csv")))
                                               << "The file holds no price to import.\nNothing was imported." << QString() << QDate();
        QTest::newRow("CSV(FUT): an option in the futures file")
            << int(PriceFormat::CsvFut) << "NSE" << QByteArray("H\nOPTCURUSDINR26-FEB-2010PE44.2500,1,1,1,1,0.03\n")
            << "Line 2 of the file: the contract \"OPTCURUSDINR26-FEB-2010PE44.2500\" is not a future.\nNothing was imported." << QString() << QDate();
        QTest::newRow("NCDEX: another exchange") << int(PriceFormat::Ncdex) << "NCDEX"
                                                 << QByteArray("26-02-2010,FUTCUR,X,26-FEB-2010\n")
                                                 << "File doesn't Belong to Given Exchange" << QString() << QDate();
        // An empty expected message makes the test look for one phrase and not the full text.
        QTest::newRow("USE workbook: not a workbook") << int(PriceFormat::UseWorkbook) << "USE"
                                                      << QByteArray("this is text\n") << "" << QString() << QDate();
        // The same content is used with different names, trade years and exchanges, so in the two
        // CSV(FUT) rows the name or the year is the reason for the refusal and not the lines.
        const QByteArray futures("H\nFUTCURUSDINR26-FEB-2010,1,1,1,1,44.5\n");
        // These used to be imported "successfully" under the day chosen.
        QTest::newRow("CSV(FUT): a file named for another day")
            << int(PriceFormat::CsvFut) << "NSE" << futures
            << "File doesn't Belong to Given Date\nThe file is of 25-02-2010, the trade date 26-02-2010." << "FUT_SETTLE_25022010.csv"
            << QDate();
        // The file name agrees with the trade date, so that check passes; 26 February 2010 lies
        // after the year's end on 31 December 2009, which leaves the financial year as the cause.
        QTest::newRow("CSV(FUT): a day after the financial year")
            << int(PriceFormat::CsvFut) << "NSE" << futures
            << "Trade Date should be in Financial Year!\nThe year runs from 01-04-2009 to 31-12-2009." << "FUT_SETTLE_26022010.csv"
            << QDate(2009, 12, 31);
        QTest::newRow("MCX: the NSE futures file")
            << int(PriceFormat::Mcx) << "MCX" << futures << "File doesn't Belong to Given Exchange" << "FUT_SETTLE_26022010.csv" << QDate();
    }
    void badFilesChangeNothing()
    {
        QFETCH(int, format);
        QFETCH(QString, exchange);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QFETCH(QString, fileName);
        QFETCH(QDate, yearTo);
        test::MarketCompany c;
        // The row has the file's own exchange and the trade date, which makes it one that a
        // day-replacing import would delete. Its survival shows that the refusal came before any
        // lasting change.
        c.t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, CONTNAME, CLOSPRICE, EXCHANGE) VALUES (?, 'OLD', 1, ?)"),
                  {Day, exchange});
        if (yearTo.isValid())
            c.t->exec(QStringLiteral("UPDATE {CUPARA} SET FINYRFROM = ?, FINYRTO = ? WHERE EXCHANGE = ?"), {QDate(2009, 4, 1), yearTo, exchange});
        PriceRequest r = request(exchange, QString());
        // The default name carries no date, so a row that gives no name cannot fail on a day read
        // from it. The .xls ending also suits the row that passes plain text as a workbook.
        r.path = content.isEmpty() ? QString()
                                   : test::writeMarketFile(c.t.folder(), fileName.isEmpty() ? QStringLiteral("prices.xls") : fileName, content);
        try {
            import(c.db(), PriceFormat(format), r);
            // QFAIL records the failure and returns from the test, so the check after the catch
            // block is reached just when the file was refused.
            QFAIL("the file was taken");
        } catch (const Refusal &e) {
            if (!message.isEmpty())
                QCOMPARE(e.text(), message);
            else
                QVERIFY(e.text().contains(QStringLiteral("is not an Excel workbook")));
        }
        // The query has no condition on day or exchange, so a price stored under any other key
        // would be noticed too.
        QCOMPARE(c.rows(QStringLiteral("SELECT CONTNAME FROM {CUDAILYPRICE}")), QStringList({"OLD"}));
    }

    // An expiring contract gives its symbol's closing price, 25 characters
    // at most: a longer symbol was cut by nobody, so that the server refused
    // the whole import naming no line, and SQLite kept 30 characters in the
    // column. Its line is refused as a line with any other field wrong; the
    // same symbol on a line that gives no symbol's price is imported.
    void symbolLongerThanItsPriceColumnIsRefusedByItsLine_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message"); // empty: imported
        // 30 characters, five more than the column for symbol prices takes.
        const QByteArray s("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
        // Builds the full refusal text, since the field is the symbol's position in each layout: 3
        // in the CN file, 4 in the BSE settlement file, 6 for MCX, 7 for USE.
        const auto refused = [](int line, int field) {
            return QStringLiteral("Line %1 of the file: field %2 (symbol) \"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234\" is longer than 25 "
                                  "characters.\nNothing was imported.")
                .arg(line)
                .arg(field);
        };
        // A good line placed before the long symbol. In the refused row it shows that the lines
        // ahead of the bad one are not stored; in the accepted row it supplies a symbol price,
        // USDINR, that fits the column.
        const QByteArray cn = "26-02-2010,FUTCUR,USDINR,26-02-2010,,FF,1,1,1,1,1,1,1,1,1,1,1,1,46.1\n";
        QTest::newRow("NSE CN") << int(PriceFormat::CnFile) << "NSE" << "prices.txt"
                                << (cn + "26-02-2010,FUTCUR," + s + ",26-02-2010,,FF,1,1,1,1,1,1,1,1,1,1,1,1,46.2\n") << refused(2, 3);
        QTest::newRow("NSE MD") << int(PriceFormat::Md) << "NSE" << "cd2602abc.txt"
                                << ("x,FUTCUR," + s + ",26-02-2010,,,1,1,1,1,46.12,y\n") << refused(1, 3);
        QTest::newRow("BSE MS/BC") << int(PriceFormat::BseDaily) << "BSE" << "prices.csv"
                                   << ("26-02-2010,FUTCUR," + s + ",26-02-2010,0,FF,1,1,1,1,1,1,1,1,1,1,1,1,46.10\n") << refused(1, 3);
        QTest::newRow("BSE SETT") << int(PriceFormat::BseSett) << "BSE" << "prices.csv"
                                  << ("26-02-2010,S,FUTCUR,USDINR,26-02-2010,0,FF,46.15\n26-02-2010,S,FUTCUR," + s + ",26-02-2010,0,,72\n")
                                  << refused(2, 4);
        QTest::newRow("MCX") << int(PriceFormat::Mcx) << "MCX" << "prices.csv"
                             << ("26FEB2010,b,c,d,FUTCUR," + s + ",26FEB2010,h,0,,1,1,1,1,1,1,1,1,1,1,46.13,v\n") << refused(1, 6);
        QTest::newRow("USE") << int(PriceFormat::UseCsv) << "USE" << "prices.csv"
                             << ("26-02-2010,a,b,SHORT,CF,CURFUT," + s + ",26 Feb 2010,,,1,1,1,1,46.11,z\n") << refused(1, 7);
        QTest::newRow("NMCE") << int(PriceFormat::Nmce) << "NMCE" << "prices.txt"
                              << ("NMCE\nClosing prices\nOn 26 FEB 2010 close\nA|B|C|" + s + "FEB2010|E|F|G|9800|I\n") << refused(4, 4);
        QTest::newRow("NCDEX") << int(PriceFormat::Ncdex) << "NCDEX" << "prices.csv"
                               << ("26-02-2010,FUTCOM," + s + ",26-FEB-2010,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,2100,2105.5\n")
                               << refused(1, 3);
        // The option expires on the trade date, but the CN import takes symbol prices from futures
        // unless the company setting says otherwise, so the length limit is not applied to it.
        QTest::newRow("NSE CN: an option gives no symbol's price")
            << int(PriceFormat::CnFile) << "NSE" << "prices.txt"
            << (cn + "26-02-2010,OPTCUR," + s + ",26-02-2010,46,CE,1,1,1,1,1,1,1,1,1,1,1,1,0.25\n") << QString();
        // A future expiring on 29 March gives no symbol price on 26 February, so its long symbol
        // goes only into the contract's name.
        QTest::newRow("BSE MS/BC: a future expiring later gives none")
            << int(PriceFormat::BseDaily) << "BSE" << "prices.csv"
            << ("26-02-2010,FUTCUR," + s + ",29-03-2010,0,FF,1,1,1,1,1,1,1,1,1,1,1,1,46.10\n") << QString();
    }
    void symbolLongerThanItsPriceColumnIsRefusedByItsLine()
    {
        QFETCH(int, format);
        QFETCH(QString, exchange);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        test::MarketCompany c;
        // The NMCE reader looks its symbols up in the contract master. Without this entry that row
        // would end with the message about the master and never reach the length check.
        c.t->exec(QStringLiteral("INSERT INTO {COCONTRACTS} (SYMBOL, EXPIRYDATE) VALUES ('ABCDEFGHIJKLMNOPQRSTUVWXYZ1234', ?)"), {Day});
        c.t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, CONTNAME, CLOSPRICE, EXCHANGE) VALUES (?, 'OLD', 1, ?)"), {Day, exchange});
        PriceRequest r = request(exchange, QString());
        r.path = test::writeMarketFile(c.t.folder(), fileName, content);
        // Currency and commodity symbol prices live in two tables. Reading both lets one query
        // serve all rows of the test, whatever the exchange.
        const QString symbols = QStringLiteral("SELECT SYMBOL FROM {CUSYMBOLCLOSPRICE} UNION ALL SELECT SYMBOL FROM {COSYMBOLCLOSPRICE}");
        if (message.isEmpty()) {
            QVERIFY(import(c.db(), PriceFormat(format), r) > 0);
            // The price row has to carry the symbol uncut inside its contract name; the limit of
            // 25 applies to the symbol price alone.
            QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE} WHERE CONTNAME LIKE '%ABCDEFGHIJKLMNOPQRSTUVWXYZ1234%'")), 1);
            // The loop may have nothing to visit: the BSE row of the table stores no symbol price
            // at all, and that is a correct outcome.
            for (const QString &symbol : c.rows(symbols))
                QVERIFY2(symbol.size() <= 25, qPrintable(symbol));
            return;
        }
        try {
            import(c.db(), PriceFormat(format), r);
            QFAIL("the file was taken");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), message);
        }
        QCOMPARE(c.rows(QStringLiteral("SELECT CONTNAME FROM {CUDAILYPRICE}")), QStringList({"OLD"}));
        QCOMPARE(c.rows(symbols), QStringList());
    }

    void mdFileTakesItsDayFromItsName()
    {
        test::MarketCompany c;
        // The file name cd2602abc.txt holds day and month as 2602, which agrees with the trade
        // date 26 February.
        QCOMPARE(import(c.db(), PriceFormat::Md, request("NSE", "cd2602abc.txt")), 2);
        QCOMPARE(c.rows(DailyRows, {Day}), QStringList({"NSE|FUTCURUSDINR26FEB2010|0|46.12|2010-02-26|FX|-",
                                                        "NSE|OPTCURUSDINR26FEB2010|46.5|0.1|2010-02-26|PE|-"}));
        QCOMPARE(c.rows(SymbolRows, {Day}), QStringList({"NSE|USDINR|46.12"}));
        PriceRequest other = request("NSE", "cd2602abc.txt");
        other.tradeDate = Day.addDays(1);
        try {
            // Calls the planning step alone, to show that the wrong day is found there, before
            // anything would be written.
            planPriceImport(c.db(), PriceFormat::Md, other);
            QFAIL("another day's file was taken");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QStringLiteral("Not a Valid Date File!"));
        }
    }

    // The futures and options files each replace only their own rows.
    void csvFilesKeepEachOthersRows()
    {
        test::MarketCompany c;
        QCOMPARE(import(c.db(), PriceFormat::CsvOpt, request("NSE", "csv_opt.csv")), 2);
        QCOMPARE(import(c.db(), PriceFormat::CsvFut, request("NSE", "csv_fut.csv")), 2);
        // The options file comes a second time after the futures file. It has to replace its own
        // two rows and leave the two futures; a delete of the whole day would leave two rows
        // instead of four.
        QCOMPARE(import(c.db(), PriceFormat::CsvOpt, request("NSE", "csv_opt.csv")), 2);
        QCOMPARE(c.rows(DailyRows, {Day}), QStringList({"NSE|FUTCUREURINR29MAR2010|0|62.5|2010-03-29|FX|-",
                                                        "NSE|FUTCURUSDINR26FEB2010|0|46.12|2010-02-26|FX|-",
                                                        "NSE|OPTCURUSDINR26FEB2010|44.25|0.03|2010-02-26|PE|-",
                                                        "NSE|OPTCURUSDINR26FEB2010|46|0.25|2010-02-26|CE|-"}));
        // This price comes from the futures file and has to survive the later options import. The
        // options expiring the same day, at 0.03 and 0.25, add none of their own.
        QCOMPARE(c.rows(SymbolRows, {Day}), QStringList({"NSE|USDINR|46.12"}));
    }

    // BSE prices replace their contracts one by one; under the NSE clearing
    // house the contracts NSE lacks are copied there, once each (the daily and
    // the settlement file's rows of one future used to give two NSE prices), and
    // a re-import or a removal takes the copies with it.
    void bsePricesAndTheirCopiesUnderNse()
    {
        test::MarketCompany c;
        // Sets the NSE clearing house to start on the trade date itself, so the test also covers
        // the first day on which it applies.
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET CLEARING_STARTDATE = ? WHERE EXCHANGE = 'NSE'"), {Day});
        // NSE's own price for the EURINR future is 62 while the BSE file has 62.4, so the figure
        // tells whether the row was left alone or overwritten by a copy.
        c.t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, CONTNAME, CLOSPRICE, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, EXCHANGE) "
                                 "VALUES (?, 'FUTCUREURINR29MAR2010', 62, ?, 0, 'FX', 'NSE')"),
                  {Day, QDate(2010, 3, 29)});
        import(c.db(), PriceFormat::BseSett, request("BSE", "bse_sett.csv"));
        QCOMPARE(import(c.db(), PriceFormat::BseDaily, request("BSE", "bse_daily.csv")), 3);
        // The USDINR future appears twice under BSE because the two files give it different option
        // types: FX at 46.1 from the daily file, FF at 46.15 from the settlement file. Neither
        // replaces the other.
        const QStringList bse({"BSE|FUTCUREURINR29MAR2010|0|62.4|2010-03-29|FX|-",
                               "BSE|FUTCURGBPINR26FEB2010|0|72|2010-02-26|FX|-",
                               "BSE|FUTCURUSDINR26FEB2010|0|46.1|2010-02-26|FX|-",
                               "BSE|FUTCURUSDINR26FEB2010|0|46.15|2010-02-26|FF|-",
                               "BSE|OPTCURUSDINR26FEB2010|46|0.2|2010-02-26|CE|-"});
        // One copy for USDINR although BSE has two rows, taken from the daily file at 46.1, and
        // none for EURINR, which NSE prices itself. COPIED_FROM is what later tells these rows
        // from NSE's own.
        const QStringList copies({"NSE|FUTCURGBPINR26FEB2010|0|72|2010-02-26|FX|BSE",
                                  "NSE|FUTCURUSDINR26FEB2010|0|46.1|2010-02-26|FX|BSE",
                                  "NSE|OPTCURUSDINR26FEB2010|46|0.2|2010-02-26|CE|BSE"});
        const QString nse = QStringLiteral("NSE|FUTCUREURINR29MAR2010|0|62|2010-03-29|FX|-");
        QStringList all = bse + copies + QStringList{nse};
        // The three groups are easier to read apart; sorting brings them into the text order that
        // the query helper's result has.
        all.sort();
        QCOMPARE(c.rows(DailyRows, {Day}), all);
        // Just BSE symbols: the rows copied under NSE bring no symbol price with them. USDINR has
        // two, as its FX and FF rows closed differently.
        QCOMPARE(c.rows(SymbolRows, {Day}), QStringList({"BSE|GBPINR|72", "BSE|USDINR|46.1", "BSE|USDINR|46.15"}));
        // A second import with a changed price refreshes the copy, never doubles it.
        const QString changed = test::writeMarketFile(
            c.t.folder(), QStringLiteral("bse.csv"),
            QByteArray(test::readBytes(marketFixture("bse_daily.csv"))).replace("46.10", "46.30"));
        PriceRequest again = request("BSE", QString());
        again.path = changed;
        import(c.db(), PriceFormat::BseDaily, again);
        // Still three after the second import: the earlier copies are not mistaken for prices that
        // NSE has itself, which would have kept the old 46.1 in place.
        QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE} WHERE EXCHANGE = 'NSE' AND COPIED_FROM = 'BSE'")), 3);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT CLOSPRICE FROM {CUDAILYPRICE} WHERE EXCHANGE = 'NSE' AND COPIED_FROM = 'BSE' "
                                            "AND CONTNAME = 'FUTCURUSDINR26FEB2010'")).toString().toDouble(),
                 46.3);
        // "Delete Previous Import": prices, symbol prices and copies go; NSE's own row stays.
        QVERIFY(deletesInsteadOfImport(PriceFormat::BseDaily, true));
        // Deleting has the same two steps as importing: the plan is made when the question is
        // asked, and the operator's name is given when it is carried out.
        deleteDayPrices(c.db(), planPriceDeletion(c.db(), PriceFormat::BseDaily, Day), QStringLiteral("OPER"));
        QCOMPARE(c.rows(QStringLiteral("SELECT EXCHANGE, CONTNAME FROM {CUDAILYPRICE}")), QStringList({"NSE|FUTCUREURINR29MAR2010"}));
        QCOMPARE(c.count(QStringLiteral("{CUSYMBOLCLOSPRICE}")), 0);
    }

    // A BSE file replaces the day's BSE rows of its contracts, option types
    // (a row without one stands for FX) and strikes, and leaves every other
    // row: another option type or strike of the contract, another contract,
    // exchange or day. A line listed twice gives its later price.
    void bseFileReplacesTheRowsOfItsContractsOptionTypesAndStrikes_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("file");
        // Three lines make two prices: strikes 46 and 46.00 are the same number, so the second and
        // third line name the same option and the later price, 0.35, is the one kept.
        QTest::newRow("MS/BC") << int(PriceFormat::BseDaily)
                               << QByteArray("26-02-2010,FUTCUR,USDINR,26-03-2010,0,,1,1,1,1,1,1,1,1,1,1,1,1,46.2\n"
                                             "26-02-2010,OPTCUR,USDINR,26-03-2010,46,CE,1,1,1,1,1,1,1,1,1,1,1,1,0.3\n"
                                             "26-02-2010,OPTCUR,USDINR,26-03-2010,46.00,CE,1,1,1,1,1,1,1,1,1,1,1,1,0.35\n");
        QTest::newRow("SETT") << int(PriceFormat::BseSett)
                              << QByteArray("26-02-2010,S,FUTCUR,USDINR,26-03-2010,0,,46.2\n"
                                            "26-02-2010,S,OPTCUR,USDINR,26-03-2010,46,CE,0.3\n"
                                            "26-02-2010,S,OPTCUR,USDINR,26-03-2010,46.00,CE,0.35\n");
    }
    void bseFileReplacesTheRowsOfItsContractsOptionTypesAndStrikes()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, file);
        test::MarketCompany c;
        const QDate expiry(2010, 3, 26);
        // Every stored row closes at 1, a price neither file contains. In the result a 1 therefore
        // marks a row left alone, and any other price one that came from the file.
        const auto stored = [&](const QDate &day, const char *exchange, const char *contract, const char *strike, const char *option) {
            c.t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, CONTNAME, CLOSPRICE, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, EXCHANGE) "
                                     "VALUES (?, ?, 1, ?, ?, ?, ?)"),
                      {day, QString::fromLatin1(contract), expiry, QVariant::fromValue(*Decimal::parse(QString::fromLatin1(strike))),
                       QString::fromLatin1(option), QString::fromLatin1(exchange)});
        };
        stored(Day, "BSE", "FUTCURUSDINR26MAR2010", "0", "FX");        // replaced
        stored(Day, "BSE", "FUTCURUSDINR26MAR2010", "0", "");          // replaced: no option type is FX
        // FF is an option type of its own and does not count as FX, so this row stays although
        // contract and strike are the same.
        stored(Day, "BSE", "FUTCURUSDINR26MAR2010", "0", "FF");
        // Stored with four decimals, while the file has 46 and 46.00: the match has to go by
        // value, not by the way the strike is written.
        stored(Day, "BSE", "OPTCURUSDINR26MAR2010", "46.0000", "CE"); // replaced
        stored(Day, "BSE", "OPTCURUSDINR26MAR2010", "46", "PE");
        stored(Day, "BSE", "OPTCURUSDINR26MAR2010", "46.25", "CE");
        stored(Day, "BSE", "FUTCUREURINR26MAR2010", "0", "FX");
        stored(Day, "NSE", "OPTCURUSDINR26MAR2010", "46", "CE");
        stored(Day.addDays(-1), "BSE", "OPTCURUSDINR26MAR2010", "46", "CE");
        PriceRequest r = request("BSE", QString());
        r.path = test::writeMarketFile(c.t.folder(), QStringLiteral("BC20100226.CSV"), file);
        // The count is that of the prices stored, 2, and not of the file's three lines.
        QCOMPARE(import(c.db(), PriceFormat(format), r), 2);
        QCOMPARE(c.rows(DailyRows, {Day}), QStringList({"BSE|FUTCUREURINR26MAR2010|0|1|2010-03-26|FX|-",
                                                        "BSE|FUTCURUSDINR26MAR2010|0|1|2010-03-26|FF|-",
                                                        "BSE|FUTCURUSDINR26MAR2010|0|46.2|2010-03-26|FX|-",
                                                        "BSE|OPTCURUSDINR26MAR2010|46.25|1|2010-03-26|CE|-",
                                                        "BSE|OPTCURUSDINR26MAR2010|46|0.35|2010-03-26|CE|-",
                                                        "BSE|OPTCURUSDINR26MAR2010|46|1|2010-03-26|PE|-",
                                                        "NSE|OPTCURUSDINR26MAR2010|46|1|2010-03-26|CE|-"}));
        // The row of the day before has the same contract, option type and strike as a line of the
        // file; the date alone keeps it.
        QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE} WHERE WDATE = ?"), {Day.addDays(-1)}), 1);
    }

    // The USE prices are stored under the USE trades' instrument types
    // (FUTCUR, OPTCUR), so that those trades find their prices (they were
    // stored under FUTZEV and OPTZEV, which no contract carries).
    void useFileAndWorkbook()
    {
        test::MarketCompany c;
        auto plan = planPriceImport(c.db(), PriceFormat::UseCsv, request("USE", "use_prices.csv"));
        // The day has no USE prices yet, so there is nothing to ask about. Further down the same
        // flag must be set once the CSV prices are stored.
        QVERIFY(!plan.askReimport);
        QCOMPARE(applyPriceImport(c.db(), plan), 3);
        QCOMPARE(c.rows(DailyRows, {Day}), QStringList({"USE|FUTCURGBPINR29MAR2010|0|72.5|2010-03-29|FX|-",
                                                        "USE|FUTCURUSDINR26FEB2010|0|46.11|2010-02-26|FX|-",
                                                        "USE|OPTCURUSDINR26FEB2010|46.25|0.5|2010-02-26|CE|-"}));
        // USDINR alone, from its future: the option expiring the same day, at 0.5, is not used,
        // and GBPINR expires in March.
        QCOMPARE(c.rows(SymbolRows, {Day}), QStringList({"USE|USDINR|46.11"}));
        // The name a USE trade of that contract carries.
        QCOMPARE(masters::contractName(masters::useInstrumentType(QStringLiteral("FUT")), QStringLiteral("USDINR"), QDate(2010, 2, 26)),
                 QStringLiteral("FUTCURUSDINR26FEB2010"));
        // The workbook replaces the day, asking first; its date cells are dates.
        plan = planPriceImport(c.db(), PriceFormat::UseWorkbook, request("USE", "use_cp.xls"));
        QVERIFY(plan.askReimport);
        QCOMPARE(applyPriceImport(c.db(), plan), 3);
        // None of the CSV's rows is left, although the workbook names its contracts differently
        // (USD instead of USDINR). The whole USE day is replaced, not the matching contracts.
        QCOMPARE(c.rows(DailyRows, {Day}), QStringList({"USE|FUTCURUSD26FEB2010|0|46.115|2010-02-26|FX|-",
                                                        "USE|OPTCUREUR29MAR2010|0|0.5|2010-03-29|PE|-",
                                                        "USE|OPTCURUSD26FEB2010|46.25|0.3|2010-02-26|CE|-"}));
        // In the workbook the option expiring on the day counts as well, so USD has 0.3 beside the
        // future's 46.115; the CSV import takes the future alone.
        QCOMPARE(c.rows(SymbolRows, {Day}), QStringList({"USE|USD|0.3", "USE|USD|46.115"}));
    }

    // Every MCX import copies the contracts NSE lacks under NSE, whoever
    // clears the day (the copies were made only under the NSE clearing house).
    void mcxPricesAreAskedForAndCopiedAfterEveryImport()
    {
        test::MarketCompany c;
        // NSE has its own price, 0.2, for the option that MCX closes at 0.21. The difference shows
        // in the result below that the import leaves it as it is.
        c.t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, CONTNAME, CLOSPRICE, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, EXCHANGE) "
                                 "VALUES (?, 'OPTCURUSDINR26FEB2010', 0.2, ?, 46, 'CE', 'NSE')"),
                  {Day, QDate(2010, 2, 26)});
        auto plan = planPriceImport(c.db(), PriceFormat::Mcx, request("MCX", "mcx_bc.csv"));
        // No clearing start date has been set at this point, so the flag does not come from the
        // clearing house.
        QVERIFY(plan.copyToNse);
        QCOMPARE(applyPriceImport(c.db(), plan), 2);
        QCOMPARE(c.rows(DailyRows, {Day}), QStringList({"MCX|FUTCURUSDINR26FEB2010|0|46.13|2010-02-26|FX|-",
                                                        "MCX|OPTCURUSDINR26FEB2010|46|0.21|2010-02-26|CE|-",
                                                        "NSE|FUTCURUSDINR26FEB2010|0|46.13|2010-02-26|FX|MCX",
                                                        "NSE|OPTCURUSDINR26FEB2010|46|0.2|2010-02-26|CE|-"}));
        QCOMPARE(c.rows(SymbolRows, {Day}), QStringList({"MCX|USDINR|46.13"}));
        // Now the NSE clearing house is in force as well, since five days before. The copying must
        // be the same, and the second import must not add a second copy.
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET CLEARING_STARTDATE = ? WHERE EXCHANGE = 'NSE'"), {Day.addDays(-5)});
        plan = planPriceImport(c.db(), PriceFormat::Mcx, request("MCX", "mcx_bc.csv"));
        QVERIFY(plan.askReimport);
        QVERIFY(plan.copyToNse);
        applyPriceImport(c.db(), plan);
        QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE} WHERE EXCHANGE = 'MCX'")), 2);
        QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE} WHERE EXCHANGE = 'NSE' AND COPIED_FROM = 'MCX'")), 1);
        QCOMPARE(c.count(QStringLiteral("{CUSYMBOLCLOSPRICE}")), 1);
    }

    // An import or a deletion whose question another operator's run of the
    // day's prices overtook refuses, naming them and when, and changes
    // nothing (the second replaced or deleted the first's prices in silence);
    // a run of NSE's prices overtakes MCX's, whose copies go under NSE.
    void aPriceRunOvertakenSinceItsQuestionNamesTheOtherOperator_data()
    {
        // Besides the kind of run, the rows vary whose prices were imported in between. The
        // message names the exchange that was overtaken, so in the second row it starts with NSE
        // although the refused import is for MCX.
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("theirs"); // the exchange whose prices the other operator imported
        QTest::addColumn<QString>("told");
        QTest::newRow("a reimport") << false << "MCX"
                                    << "MCX 26-02-2010 was given closing prices by ANITA on 16-06-2025 at 11:25:49 since the question: "
                                       "nothing was posted. Look at the day's closing prices first; import again only to replace them.";
        QTest::newRow("a reimport, NSE imported since") << false << "NSE"
                                                        << "NSE 26-02-2010 was given closing prices by ANITA on 16-06-2025 at 11:25:49 since "
                                                           "the question: nothing was posted. Look at the day's closing prices first; import again only "
                                                           "to replace them.";
        QTest::newRow("a deletion") << true << "MCX"
                                    << "MCX 26-02-2010 was given closing prices by ANITA on 16-06-2025 at 11:25:49 since the question: "
                                       "nothing was posted. Look at the day's closing prices first; delete again only to remove them.";
    }
    void aPriceRunOvertakenSinceItsQuestionNamesTheOtherOperator()
    {
        QFETCH(bool, deleting);
        QFETCH(QString, theirs);
        QFETCH(QString, told);
        test::MarketCompany c;
        // The refusal quotes the time of the other run to the second, so the clock is held at a
        // set moment for as long as this object lives.
        const db::ScopedClock clock(QDateTime(QDate(2025, 6, 16), QTime(11, 25, 49)));
        import(c.db(), PriceFormat::Mcx, request("MCX", "mcx_bc.csv"));
        // Both plans are made here, before the other operator's run, as if the questions were now
        // on screen. Made any later, they would already know of that run and nothing would be
        // overtaken.
        const PricePlan reimport = planPriceImport(c.db(), PriceFormat::Mcx, request("MCX", "mcx_bc.csv"));
        QVERIFY(reimport.askReimport);
        const PriceDeletion deletion = planPriceDeletion(c.db(), PriceFormat::Mcx, Day);
        const bool mcx = theirs == QLatin1String("MCX");
        PriceRequest other = mcx ? request("MCX", "mcx_bc.csv") : request("NSE", "ps03_nse.csv");
        // Given in lower case and expected in capitals in the message.
        other.user = QStringLiteral("anita");
        import(c.db(), mcx ? PriceFormat::Mcx : PriceFormat::Ps03Nse, other);
        // Taken after the other run and before the refused one, so the comparison at the end
        // concerns the refused run alone.
        const QStringList before = c.rows(DailyRows, {Day}) + c.rows(SymbolRows, {Day});
        try {
            // The casts to void give both branches of the conditional one type and drop their
            // results.
            deleting ? void(deleteDayPrices(c.db(), deletion, QStringLiteral("OPER"))) : void(applyPriceImport(c.db(), reimport));
            QFAIL("not refused");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), told);
        }
        QCOMPARE(c.rows(DailyRows, {Day}) + c.rows(SymbolRows, {Day}), before);
    }

    // Reads one position file in two ways. Under NSE it gives three prices with option types;
    // under MCX, with the other format, it gives the two futures alone, at strike 0 and without an
    // option type.
    void positionFilePrices()
    {
        test::MarketCompany c;
        QCOMPARE(import(c.db(), PriceFormat::Ps03Nse, request("NSE", "ps03_nse.csv")), 3);
        QCOMPARE(c.rows(DailyRows, {Day}), QStringList({"NSE|FUTCURUSDINR26FEB2010|0|46.14|2010-02-26|FX|-",
                                                        "NSE|FUTIRCGS201926MAR2010|0|101|2010-03-26|FX|-",
                                                        "NSE|OPTCURUSDINR26MAR2010|46|0.35|2010-03-26|CE|-"}));
        QCOMPARE(import(c.db(), PriceFormat::Ps03, request("MCX", "ps03_nse.csv")), 2);
        QCOMPARE(c.rows(QStringLiteral("SELECT CONTNAME, STRIKEPRICE, OPTIONTYPE FROM {CUDAILYPRICE} WHERE EXCHANGE = 'MCX'")),
                 QStringList({"FUTCURUSDINR26FEB2010|0|-", "FUTIRCGS201926MAR2010|0|-"}));
    }

    void commodityPrices()
    {
        test::MarketCompany c;
        QCOMPARE(import(c.db(), PriceFormat::Ncdex, request("NCDEX", "ncdex_prices.csv")), 2);
        // Commodity exchanges keep their symbol prices in a table of their own, so the query used
        // for the currency tests would find nothing here.
        QCOMPARE(c.rows(QStringLiteral("SELECT EXCHANGE, SYMBOL, CLOSPRICE FROM {COSYMBOLCLOSPRICE}")),
                 QStringList({"NCDEX|CHANA|2105.5"}));
        PriceRequest nmce = request("NMCE", "nmce_prices.txt");
        try {
            // Here the very first symbol is missing from the master. With no line before it to
            // keep, planning refuses outright; once PEPPER is known, the same file gives a partial
            // plan.
            planPriceImport(c.db(), PriceFormat::Nmce, nmce);
            QFAIL("a symbol missing from the contract master was taken");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QStringLiteral("Contract Master not Updated!"));
        }
        // A symbol the master lacks stops the file there: the lines before it
        // stay imported, without the settlement prices (before, nothing was kept).
        c.t->exec(QStringLiteral("INSERT INTO {COCONTRACTS} (SYMBOL, EXPIRYDATE) VALUES ('PEPPER', ?)"), {QDate(2010, 3, 20)});
        // PEPPER is now in the master and RUBBER is not, so the plan holds one price and the
        // reason it stopped, and applying it does not throw.
        const PricePlan partial = planPriceImport(c.db(), PriceFormat::Nmce, nmce);
        QCOMPARE(partial.stopped, QStringLiteral("Contract Master not Updated!"));
        QCOMPARE(applyPriceImport(c.db(), partial), 1);
        // The day in the contract's name comes from the master's expiry, 20 March 2010.
        QCOMPARE(c.rows(QStringLiteral("SELECT CONTNAME, CLOSPRICE FROM {CUDAILYPRICE} WHERE EXCHANGE = 'NMCE'")),
                 QStringList({"FUTCOMPEPPER20MAR2010|15100"}));
        QCOMPARE(c.count(QStringLiteral("{COSYMBOLCLOSPRICE} WHERE EXCHANGE = 'NMCE'")), 0);
        QCOMPARE(stoppedNotice(partial, 1).text, QStringLiteral("Contract Master not Updated!\n1 price imported before it"));
        // Two RUBBER contracts expire in a February, one in 2009 and one in 2010. The name
        // expected below, with 26FEB2010, shows that the year decides too and not the month alone.
        c.t->exec(QStringLiteral("INSERT INTO {COCONTRACTS} (SYMBOL, EXPIRYDATE) VALUES ('RUBBER', ?), ('RUBBER', ?)"),
                  {QDate(2009, 2, 15), QDate(2010, 2, 26)});
        QCOMPARE(import(c.db(), PriceFormat::Nmce, nmce), 2);
        QCOMPARE(c.rows(QStringLiteral("SELECT CONTNAME, CLOSPRICE FROM {CUDAILYPRICE} WHERE EXCHANGE = 'NMCE'")),
                 QStringList({"FUTCOMPEPPER20MAR2010|15100", "FUTCOMRUBBER26FEB2010|9800"}));
        // RUBBER expires on the trade date and gives the one symbol price; PEPPER runs until March
        // and gives none.
        QCOMPARE(c.count(QStringLiteral("{COSYMBOLCLOSPRICE} WHERE EXCHANGE = 'NMCE'")), 1);
        deleteDayPrices(c.db(), planPriceDeletion(c.db(), PriceFormat::Nmce, Day), QStringLiteral("OPER"));
        QCOMPARE(c.count(QStringLiteral("{COSYMBOLCLOSPRICE} WHERE EXCHANGE = 'NMCE'")), 0);
    }

    // A file of one contract's many lines: MCX's strikes (NSE prices every
    // other one) or one futures line over and over, as a damaged file has
    // it; BSE's strikes onto the day NSE priced, or imported again onto the
    // day of their earlier import. Every line is kept once, the earlier rows
    // replaced, and the contracts NSE lacks copied there, as for a short
    // file; four times the lines take about four times the engine's work
    // (each MCX row's copy, and each BSE line's delete of the row it
    // replaces, looked through every row of its contract, so that the work
    // grew with the square of the lines).
    void oneContractOfManyLinesTakesWorkInProportion_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("strikes");
        QTest::addColumn<bool>("again");
        // Counted per two lines so that halves stay whole numbers: 1 means the puts alone are
        // copied, 2 every line, and 0 none, as a BSE settlement import makes no copies.
        QTest::addColumn<int>("copiesPerTwoLines");
        QTest::newRow("MCX: the strikes of one option") << int(PriceFormat::Mcx) << true << false << 1;
        QTest::newRow("MCX: one futures line repeated") << int(PriceFormat::Mcx) << false << false << 2;
        QTest::newRow("BSE MS/BC: strikes onto NSE's") << int(PriceFormat::BseDaily) << true << false << 1;
        QTest::newRow("BSE MS/BC: strikes imported again") << int(PriceFormat::BseDaily) << true << true << 1;
        QTest::newRow("BSE SETT: strikes onto NSE's") << int(PriceFormat::BseSett) << true << false << 0;
        QTest::newRow("BSE SETT: strikes imported again") << int(PriceFormat::BseSett) << true << true << 0;
    }
    void oneContractOfManyLinesTakesWorkInProportion()
    {
        QFETCH(int, format);
        QFETCH(bool, strikes);
        QFETCH(bool, again);
        QFETCH(int, copiesPerTwoLines);
        const PriceFormat f = PriceFormat(format);
        const QString exchange = f == PriceFormat::Mcx ? QStringLiteral("MCX") : QStringLiteral("BSE");
        qint64 work[2] = {};
        const int sizes[2] = {200, 800};
        for (int k = 0; k < 2; ++k) {
            // Multiplying before dividing keeps the integer result exact: 200 lines at 1 copy per
            // two lines make 100 copies, 800 lines make 400.
            const int lines = sizes[k], copied = lines * copiesPerTwoLines / 2;
            // A new company for each size, as rows left from the 200-line run would add to the
            // work of the 800-line run.
            test::MarketCompany c;
            c.t->exec(QStringLiteral("UPDATE {CUPARA} SET CLEARING_STARTDATE = ? WHERE EXCHANGE = 'NSE'"), {Day});
            // Steps by two and uses the strike formula of oneContractFile, so NSE is given exactly
            // the calls of the strikes file (40.00, 40.50, ...) and lacks the puts.
            for (int i = 0; i < lines; i += 2)
                c.t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, CONTNAME, CLOSPRICE, EXPIRYDATE, STRIKEPRICE, "
                                         "OPTIONTYPE, EXCHANGE) VALUES (?, 'OPTCURUSDINR26MAR2010', 0.2, ?, ?, 'CE', 'NSE')"),
                          {Day, QDate(2010, 3, 26), QVariant::fromValue(*Decimal::parse(QString::number(40 + i * 0.25, 'f', 2)))});
            PriceRequest r = request(exchange, QString());
            r.path = test::writeMarketFile(c.t.folder(), QStringLiteral("BC20100226.CSV"), oneContractFile(f, strikes, lines, "0.19"));
            // The earlier import closes at 0.19 and the measured one at 0.21, so the price alone
            // tells old rows from new.
            if (again)
                import(c.db(), f, r);
            r.path = test::writeMarketFile(c.t.folder(), QStringLiteral("BC20100226.CSV"), oneContractFile(f, strikes, lines, "0.21"));
            // Planned outside the measurement, so reading the file and checking the day are not
            // counted, just the applying.
            const PricePlan plan = planPriceImport(c.db(), f, r);
            // A failing QCOMPARE returns from the function it stands in, here the lambda. The test
            // itself runs on to the counts below after such a failure.
            work[k] = engineWork(c.db(), [&] { QCOMPARE(applyPriceImport(c.db(), plan), int(plan.rows.size())); });
            QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE} WHERE EXCHANGE = ? AND CLOSPRICE = 0.21"), {exchange}), lines);
            // The same count without the price: if it were higher than the one before, rows at
            // 0.19 would have been left behind.
            QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE} WHERE EXCHANGE = ?"), {exchange}), lines);
            // the puts of the odd strikes, which NSE lacks; or the futures line
            const QString copies = strikes ? QStringLiteral("OPTIONTYPE = 'PE'") : QStringLiteral("OPTIONTYPE = 'FX' AND STRIKEPRICE = 0");
            QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE} WHERE EXCHANGE = 'NSE' AND COPIED_FROM = ? AND CLOSPRICE = 0.21 AND ")
                                 + copies,
                             {exchange}),
                     copied);
            // Counts copies at any price and of any contract, which would reveal an outdated copy
            // or one of a contract NSE prices itself.
            QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE} WHERE COPIED_FROM = ?"), {exchange}), copied);
        }
        // Four times the lines should cost about four times the work, while growth with the square
        // would cost about sixteen times. The limit of 6 leaves room for index depth and fixed
        // costs and is still far from 16.
        QVERIFY2(work[1] <= 6 * work[0], qPrintable(QStringLiteral("the engine's work: %1 for %2 lines, %3 for %4")
                                                        .arg(work[0]).arg(sizes[0]).arg(work[1]).arg(sizes[1])));
    }

    // A failure at any statement of an import leaves the day as it was.
    void failureAtAnyStatementLeavesTheDay_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("file");
        QTest::newRow("CN") << int(PriceFormat::CnFile) << "NSE" << "cn_26022010.txt";
        QTest::newRow("BSE with copies") << int(PriceFormat::BseDaily) << "BSE" << "bse_daily.csv";
        QTest::newRow("NCDEX") << int(PriceFormat::Ncdex) << "NCDEX" << "ncdex_prices.csv";
    }
    void failureAtAnyStatementLeavesTheDay()
    {
        QFETCH(int, format);
        QFETCH(QString, exchange);
        QFETCH(QString, file);
        test::MarketCompany c;
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET CLEARING_STARTDATE = ? WHERE EXCHANGE = 'NSE'"), {Day});
        // Gives the exchange a price to be replaced, so a failure after the deletes would show as
        // a missing row if the transaction did not bring it back.
        c.t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, CONTNAME, CLOSPRICE, EXCHANGE, STRIKEPRICE, OPTIONTYPE) "
                                 "VALUES (?, 'FUTCURUSDINR26FEB2010', 1, ?, 0, 'FX')"),
                  {Day, exchange});
        c.t->exec(QStringLiteral("INSERT INTO {CUSYMBOLCLOSPRICE} (WDATE, SYMBOL, CLOSPRICE, EXCHANGE) VALUES (?, 'USDINR', 1, ?)"),
                  {Day, exchange});
        const QStringList before = c.rows(DailyRows, {Day}) + c.rows(SymbolRows, {Day});
        // One plan serves all the attempts. That works because a failed attempt leaves the day as
        // it was when the plan was made; otherwise a later attempt would find the day changed.
        const auto plan = planPriceImport(c.db(), PriceFormat(format), request(exchange, file));
        // Fails the first statement, then the second, and so on. Once n exceeds the number of
        // statements the import runs, nothing fails, the import succeeds and the loop ends, so no
        // count has to be kept here.
        for (int n = 1;; ++n) {
            c.db().failStatement(n);
            try {
                applyPriceImport(c.db(), plan);
                // Switched off before any check, since the queries that read the rows back are
                // statements too and could be the ones to fail.
                c.db().failStatement(0);
                // At least the first two attempts must have failed. Without this the test would
                // pass even if no failure had ever been triggered.
                QVERIFY(n > 2);
                break;
            } catch (const std::exception &) {
                c.db().failStatement(0);
                QCOMPARE(c.rows(DailyRows, {Day}) + c.rows(SymbolRows, {Day}), before);
            }
        }
        // The first entry of `before` is the seeded price row, so this shows that the final,
        // undisturbed attempt did change the day's prices.
        QVERIFY(c.rows(DailyRows, {Day}) != before.mid(0, 1));
    }
};

KOVRA_TEST(ClosingPricesTest)

} // namespace closingpricestest

#include "ClosingPricesTest.moc"
