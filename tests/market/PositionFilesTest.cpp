/*
 * Tests the way a clearing position file gets into {CUPOSITION} and out again. A request names the
 * day and the file, planPositionImport reads the file and notes what the day already holds, and
 * applyPositionImport stores the plan. Because planning and storing are separate steps, several
 * tests change the database between them, or make a statement fail, and then compare the table as
 * text with what it held before. The rest check the stored values, the refusals, the mapping of
 * client codes and the report drawn from the rows.
 */
#include "MarketTestSupport.h"
#include "TestMain.h"

#include "market/PositionFiles.h"
#include "clients/CodeResolution.h"

#include "core/Refusal.h"
#include "db/Clock.h"
#include "report/Report.h"

#include <QTest>

using namespace kovra;
using namespace kovra::market;
using test::marketFixture;

namespace positionfilestest {

// The expected rows and messages spell this day out as text, so it can't be changed alone.
const QDate Day(2010, 2, 26);

// The flag picks which part of an NSE file is taken: from the same ps03_nse.csv, false gives the
// three FUTCUR and OPTCUR rows and true the one FUTIRC row.
PositionRequest request(const QString &file, bool interestFutures = false)
{
    PositionRequest r;
    r.date = Day;
    r.path = marketFixture(file);
    r.interestFutures = interestFutures;
    return r;
}

// Plans and stores in one go, so nothing can come between the two, and returns the number of rows
// stored. Tests that need a gap call the two functions themselves.
int import(db::Database &db, PositionFormat f, const PositionRequest &r)
{
    return applyPositionImport(db, planPositionImport(db, f, r));
}

// The column order here is the order of the fields in the expected texts. No ORDER BY is needed,
// as MarketCompany::rows sorts its lines.
const QString Rows = QStringLiteral(
    "SELECT EXCHANGE, CLEARING_CORP, PDATE, CLIENTCD, INSTRUMENT_TYPE, SYMBOL, EXPIRY_DATE, CONTNAME, STRIKE_PRICE, "
    "OPTIONTYPE, CALEVEL, BFLONGQTY, BOPEN_QTY, BFSHORTQTY, SETTPRICE, MTMSETT_VAL, CLOSPRICE FROM {CUPOSITION}");

class PositionFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each reader's rows, from fixtures in its exact layout.
    void readersStoreTheirLayouts_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("interest");
        // Counts lines read, not rows stored: the NSE fixture has 4 lines read in both runs, but
        // stores 3 rows in one and 1 in the other.
        QTest::addColumn<qint64>("linesRead");
        QTest::addColumn<QStringList>("rows");
        // Shared by the NSE and NCL cases: two different layouts must end in the same three rows.
        const QStringList nse{
            "NSE|-|2010-02-26|C001|FUTCUR|USDINR|2010-02-26|FUTCURUSDINR26FEB2010|0|FF|0|2000|1000|0|46.14|150.5|-",
            "NSE|-|2010-02-26|C001|OPTCUR|USDINR|2010-03-26|OPTCURUSDINR26MAR2010|46|CE|0|0|3000|0|0.35|5|-",
            "NSE|-|2010-02-26|C002|FUTCUR|USDINR|2010-02-26|FUTCURUSDINR26FEB2010|0|FF|0|0|0|1000|46.14|-20|-"};
        QTest::newRow("NSE") << int(PositionFormat::Nse) << "ps03_nse.csv" << false << qint64(4) << nse;
        QTest::newRow("NSE interest futures") << int(PositionFormat::Nse) << "ps03_nse.csv" << true << qint64(4)
                                              << QStringList{"NSE|-|2010-02-26|C003|FUTIRC|GS2019|2010-03-26|"
                                                             "FUTIRCGS201926MAR2010|0|FF|0|0|1|0|101|1|-"};
        QTest::newRow("NCL") << int(PositionFormat::Ncl) << "ncl_ps03.csv" << false << qint64(4) << nse;
        // The blank after FUTCUR is part of the expected INSTRUMENT_TYPE, while the contract name
        // is built without it. Trimming the stored value would break this case.
        QTest::newRow("BSE") << int(PositionFormat::Bse) << "bse_ps03.csv" << false << qint64(1)
                             << QStringList{"BSE|BSE|2010-02-26|B001|FUTCUR |USDINR|2010-02-27|FUTCURUSDINR27FEB2010|0|FF|0|"
                                            "2000|0|0|46.2|10|-"};
        QTest::newRow("ICCL") << int(PositionFormat::Iccl) << "iccl_ps03.csv" << false << qint64(1)
                              << QStringList{"BSE|ICCL|2010-02-26|I001|FUTCUR|USDINR|2010-02-27|FUTCURUSDINR27FEB2010|0|FF|-|"
                                             "0|1000|0|46.2|12|-"};
        // The symbol is stored with its blanks and small letters, yet the contract name holds
        // USDINR. The future has option type FX here, where the other layouts give FF.
        QTest::newRow("USE") << int(PositionFormat::Use) << "use_ps03.csv" << false << qint64(2)
                             << QStringList{"USE|-|2010-02-26|U001|FUTCUR| usdinr |2010-02-26|FUTCURUSDINR26FEB2010|0|FX|0|0|"
                                            "2000|0|46.3|7|-",
                                            "USE|-|2010-02-26|U002|OPTCUR|USDINR|2010-03-26|OPTCURUSDINR26MAR2010|46|CE|0|0|"
                                            "1000|0|46.3|1|-"};
        // Among these cases this is the one that fills the last column, CLOSPRICE, with 46.5 as in
        // SETTPRICE.
        QTest::newRow("NCDEX") << int(PositionFormat::Ncdex) << "ncdex_ps03.csv" << false << qint64(1)
                               << QStringList{"NCDEX|-|2010-02-26|N001|FUTCUR|USDINR|2012-12-27|FUTCURUSDINR27DEC2012|0|FF|-|"
                                              "0|5|0|46.5|3|46.5"};
    }
    void readersStoreTheirLayouts()
    {
        QFETCH(int, format);
        QFETCH(QString, file);
        QFETCH(bool, interest);
        QFETCH(qint64, linesRead);
        QFETCH(QStringList, rows);
        test::MarketCompany c;
        const auto plan = planPositionImport(c.db(), PositionFormat(format), request(file, interest));
        QCOMPARE(plan.linesRead, linesRead);
        // A second import of the day replaces the first.
        applyPositionImport(c.db(), plan);
        // The second run needs a plan of its own, since a plan carries what was found when it was
        // made and the first import has just changed that. The count returned is that of the rows
        // stored, not of those replaced.
        QCOMPARE(applyPositionImport(c.db(), planPositionImport(c.db(), PositionFormat(format), request(file, interest))), int(rows.size()));
        // Had the first import's rows stayed, each line would appear twice here.
        QCOMPARE(c.rows(Rows), rows);
    }

    // A later line of another day is refused in the clearing files (it used
    // to be stored under its own date, beyond the reach of the next import's
    // delete); the MCX and NCDEX files store every line under the chosen date.
    void otherDayLinesAndBadFieldsAreRefused_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("MCX first line of another day")
            << int(PositionFormat::Mcx) << "mcx_ps03.csv" << "File Doesn't Belong to given Date";
        QTest::newRow("NCL first data line of another day") << int(PositionFormat::Ncl) << "ps03_nse.csv"
                                                            << "File Doesn't Belong to given Date";
        QTest::newRow("no file named") << int(PositionFormat::Bse) << "" << "Invalid or Missing File!";
    }
    void otherDayLinesAndBadFieldsAreRefused()
    {
        QFETCH(int, format);
        QFETCH(QString, file);
        QFETCH(QString, message);
        test::MarketCompany c;
        PositionRequest r = request(file);
        // An empty name given to request() still yields the path of the market folder, so the path
        // has to be emptied by hand to stand for no file.
        if (file.isEmpty())
            r.path.clear();
        // The replacement changes each 26-02-2010 in the file, and the added header line moves the
        // first data line to second place.
        if (file == QLatin1String("ps03_nse.csv")) // its second line is another day in the NCL layout
            r.path = test::writeMarketFile(c.t.folder(), QStringLiteral("ncl.csv"),
                                           "header\n" + test::readBytes(marketFixture("ps03_nse.csv")).replace("26-02-2010", "25-02-2010"));
        // The pattern takes in the field after the date, so a 26FEB2010 that isn't followed by
        // CM1, such as an expiry, keeps its value.
        if (file == QLatin1String("mcx_ps03.csv")) // its first line another day
            r.path = test::writeMarketFile(c.t.folder(), QStringLiteral("mcx.csv"),
                                           test::readBytes(marketFixture("mcx_ps03.csv")).replace("26FEB2010,CM1", "25FEB2010,CM1"));
        // Planning alone must refuse: nothing is applied here, so a wrong file is stopped before
        // the day's rows are touched.
        try {
            planPositionImport(c.db(), PositionFormat(format), r);
            QFAIL("the file was taken");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), message);
        }
    }

    // A later line of another day is stored under the chosen date (the file
    // used to be refused for it); its numbers follow the leading-number rule.
    void mcxNumbersFollowTheLeadingNumberRule()
    {
        test::MarketCompany c;
        QCOMPARE(import(c.db(), PositionFormat::Mcx, request("mcx_ps03.csv")), 2);
        // Counting by PDATE shows that both lines took the chosen date; the number returned by the
        // import would be 2 either way.
        QCOMPARE(c.count(QStringLiteral("{CUPOSITION} WHERE PDATE = ?"), {QDate(2010, 2, 26)}), 2);
        // The instrument type keeps the small letters of "futcur" while the contract name has
        // capitals, and the EURINR line ends with 0 for both its numbers.
        QCOMPARE(c.rows(QStringLiteral("SELECT CONTNAME, INSTRUMENT_TYPE, BOPEN_QTY, MTMSETT_VAL, SEG_IND, MEMTYPE FROM {CUPOSITION}")),
                 QStringList({"FUTCUREURINR29MAR2010|FUTCUR|0|0|F|M", "FUTCURUSDINR26FEB2010|futcur|2000|12.5|F|M"}));
    }

    // The two scopes of an NSE day are imports of their own: one never
    // removes the other. The BSE segment's two clearing files give the same
    // day's positions: an ICCL import replaces the BSE one, and the other way
    // round, after the question (both were kept, and the day's positions doubled).
    void scopesKeepEachOthersRows()
    {
        test::MarketCompany c;
        import(c.db(), PositionFormat::Nse, request("ps03_nse.csv", true));
        import(c.db(), PositionFormat::Ncl, request("ncl_ps03.csv", false));
        // One interest futures row and three currency rows: the second import left the first one's
        // row alone.
        QCOMPARE(c.count(QStringLiteral("{CUPOSITION} WHERE EXCHANGE = 'NSE'")), 4);
        // Names no file, as it serves just to work out scopes; its date and its interestFutures
        // flag, false here, are what matter.
        PositionRequest none = request(QString());
        // The rows were stored through the NCL format and are found through the NSE one, so the
        // two formats share a scope.
        QVERIFY(positionsFound(c.db(), positionScope(PositionFormat::Nse, none)).imported);
        // What was found is passed along as the state the operator was asked about. It is read
        // right before the call, so the deletion isn't overtaken, and 4 - 3 leaves the interest
        // futures row.
        deletePositions(c.db(), positionScope(PositionFormat::Nse, none), positionsFound(c.db(), positionScope(PositionFormat::Nse, none)),
                        QStringLiteral("OPER"));
        QCOMPARE(c.count(QStringLiteral("{CUPOSITION} WHERE EXCHANGE = 'NSE'")), 1);

        const QString bseRows = QStringLiteral("SELECT CLEARING_CORP, CLIENTCD FROM {CUPOSITION} WHERE EXCHANGE = 'BSE'");
        import(c.db(), PositionFormat::Bse, request("bse_ps03.csv"));
        // The ICCL scope must see the row that the BSE import stored; otherwise the operator would
        // get no question before it is replaced.
        QVERIFY(positionsFound(c.db(), positionScope(PositionFormat::Iccl, none)).imported);
        import(c.db(), PositionFormat::Iccl, request("iccl_ps03.csv"));
        import(c.db(), PositionFormat::Iccl, request("iccl_ps03.csv"));
        // The first ICCL import removed the BSE row and the second replaced its own, so one row is
        // left and not two or three.
        QCOMPARE(c.rows(bseRows), QStringList({"ICCL|I001"}));
        QVERIFY(positionsFound(c.db(), positionScope(PositionFormat::Bse, none)).imported);
        import(c.db(), PositionFormat::Bse, request("bse_ps03.csv"));
        QCOMPARE(c.rows(bseRows), QStringList({"BSE|B001"}));
        // The interest futures row has also outlived the four imports of the BSE segment.
        QCOMPARE(c.count(QStringLiteral("{CUPOSITION} WHERE EXCHANGE = 'NSE'")), 1);
    }

    // A re-import or a deletion whose question another operator's import of
    // the day overtook refuses, naming them and when, and changes nothing
    // (the second replaced the first's rows in silence; the deletion held no
    // day).
    void aRunOvertakenSinceItsQuestionNamesTheOtherOperator_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("a re-import") << false;
        QTest::newRow("a deletion") << true;
    }
    void aRunOvertakenSinceItsQuestionNamesTheOtherOperator()
    {
        QFETCH(bool, deleting);
        test::MarketCompany c;
        // Fixes the time that the refusal quotes, so that the whole message can be compared.
        const db::ScopedClock clock(QDateTime(QDate(2025, 6, 16), QTime(11, 25, 49)));
        import(c.db(), PositionFormat::Nse, request("ps03_nse.csv"));
        // This plan stands for the question put to the first operator. It must be made before the
        // other import below, or there would be nothing to overtake it.
        const PositionPlan mine = planPositionImport(c.db(), PositionFormat::Nse, request("ps03_nse.csv"));
        QVERIFY(mine.found.imported);
        PositionRequest theirs = request("ps03_nse.csv");
        // Typed in small letters, but the message is expected to name ANITA in capitals.
        theirs.user = QStringLiteral("anita");
        import(c.db(), PositionFormat::Nse, theirs);
        // Taken after the other operator's import, so the final comparison shows that their rows
        // stay. They come from the same file, so the refusal can't rest on the rows being
        // different.
        const QStringList before = c.rows(Rows);
        try {
            // Both runs are checked against the same mine.found. The cast drops the count returned
            // by applyPositionImport, because both arms of the conditional must be void.
            deleting ? deletePositions(c.db(), mine.scope, mine.found, QStringLiteral("OPER")) : void(applyPositionImport(c.db(), mine));
            QFAIL("not refused");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QStringLiteral("NSE 26-02-2010 was imported for clearing positions by ANITA on 16-06-2025 at 11:25:49 since the "
                                              "question: nothing was posted. Look at the day's positions first; %1 again only to %2 them.")
                                   .arg(deleting ? QStringLiteral("delete") : QStringLiteral("import"),
                                        deleting ? QStringLiteral("remove") : QStringLiteral("replace")));
        }
        QCOMPARE(c.rows(Rows), before);
    }

    void clientCodesMappedByCompanySetting()
    {
        test::MarketCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {TM_CUST} (CPCODE, CLIENTID, EXCHANGE) VALUES ('TM01', 'K001', 'NSE')"));
        // TM09 plays no part in the first import: the result is K001 alone. The row comes into use
        // once its code is changed to TM01 below.
        c.t->exec(QStringLiteral("INSERT INTO {TMMASTER} (TMID, CLIENTID, EXCHANGE) VALUES ('TM09', 'K009', 'NSE')"));
        PositionRequest r = request("ps03_nse.csv");
        r.mapClients = true;
        import(c.db(), PositionFormat::Nse, r);
        // DISTINCT with a single result shows that no row kept the C001 or C002 of the file.
        QCOMPARE(c.rows(QStringLiteral("SELECT DISTINCT CLIENTCD FROM {CUPOSITION}")), QStringList({"K001"}));
        // A CP code of another exchange loses its client, then takes the trading member's.
        c.t->exec(QStringLiteral("UPDATE {TM_CUST} SET EXCHANGE = 'BSE'"));
        // With the {TM_CUST} row now under BSE, this is the one NSE mapping left for TM01, and the
        // rows must go from K001 to K009.
        c.t->exec(QStringLiteral("UPDATE {TMMASTER} SET TMID = 'TM01'"));
        import(c.db(), PositionFormat::Nse, r);
        QCOMPARE(c.rows(QStringLiteral("SELECT DISTINCT CLIENTCD FROM {CUPOSITION}")), QStringList({"K009"}));
    }

    // A member code that two mapping rows of the exchange give different
    // clients is refused, naming both rows, and the day keeps what it held;
    // the rows of another exchange take no part.
    void clientMappingNeverPicksOneOfTwo()
    {
        test::MarketCompany c;
        // The same code has a client on each of two exchanges. The NSE import must take K001 and
        // ignore the BSE row, so this is no clash yet.
        c.t->exec(QStringLiteral("INSERT INTO {TM_CUST} (CPCODE, CLIENTID, EXCHANGE) VALUES ('TM01', 'K001', 'NSE'), "
                                 "('TM01', 'K002', 'BSE')"));
        PositionRequest r = request("ps03_nse.csv");
        r.mapClients = true;
        import(c.db(), PositionFormat::Nse, r);
        QCOMPARE(c.rows(QStringLiteral("SELECT DISTINCT CLIENTCD FROM {CUPOSITION}")), QStringList({"K001"}));
        // Puts K001 and K002 both under NSE for TM01, which makes the clash.
        c.t->exec(QStringLiteral("UPDATE {TM_CUST} SET EXCHANGE = 'NSE'"));
        // Stands outside the try block because planning is expected to pass; the clash comes up
        // when the plan is applied.
        const auto plan = planPositionImport(c.db(), PositionFormat::Nse, r);
        try {
            applyPositionImport(c.db(), plan);
            QFAIL("two clients of one CP code were not refused");
        } catch (const clients::MappingClash &e) {
            // Checks the three facts an operator needs to mend the mapping, both clients and the
            // shared code, without tying the test to the full wording.
            QVERIFY2(e.text().contains(QStringLiteral("client K001")) && e.text().contains(QStringLiteral("client K002"))
                         && e.text().contains(QStringLiteral("member code TM01")),
                     qPrintable(e.text()));
        }
        QCOMPARE(c.rows(QStringLiteral("SELECT DISTINCT CLIENTCD FROM {CUPOSITION}")), QStringList({"K001"}));
        // the same client twice is no clash
        c.t->exec(QStringLiteral("UPDATE {TM_CUST} SET CLIENTID = 'K002'"));
        import(c.db(), PositionFormat::Nse, r);
        QCOMPARE(c.rows(QStringLiteral("SELECT DISTINCT CLIENTCD FROM {CUPOSITION}")), QStringList({"K002"}));
    }

    void failureAtAnyStatementKeepsTheDay()
    {
        test::MarketCompany c;
        import(c.db(), PositionFormat::Nse, request("ps03_nse.csv"));
        const QStringList before = c.rows(Rows);
        // An NCL file over a day imported as NSE falls in the same scope, so applying it has rows
        // to replace, and mapClients brings the mapping step in as well.
        PositionRequest r = request("ncl_ps03.csv");
        r.mapClients = true;
        // One plan serves every round: a failed attempt must leave the day as the plan found it,
        // so the plan stays valid.
        const auto plan = planPositionImport(c.db(), PositionFormat::Ncl, r);
        // Makes statement 1 fail, then 2, then 3 and so on, until n is past the last statement and
        // the import goes through. That last round is the one way out of the loop apart from a
        // failed check.
        for (int n = 1;; ++n) {
            c.db().failStatement(n);
            try {
                applyPositionImport(c.db(), plan);
                c.db().failStatement(0);
                // Guards against a loop that proves nothing: at least the first three statements
                // must have failed in turn before the import got through.
                QVERIFY(n > 3);
                break;
            } catch (const std::exception &) {
                // Switched off before the rows are read, so the armed failure can't hit the test's
                // own query.
                c.db().failStatement(0);
                QCOMPARE(c.rows(Rows), before);
            }
        }
    }

    void reportSumsTheDayByContract()
    {
        test::MarketCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, CONTNAME, COMULTIPLIER, MKTLOT) VALUES "
                                 "('NSE', 'FUTCURUSDINR26FEB2010', 1, 1000), ('NSE', 'OPTCURUSDINR26MAR2010', 1, 1000)"));
        import(c.db(), PositionFormat::Nse, request("ps03_nse.csv"));
        const auto plain = report::Report::run(c.db(), positionReportLayout(Day, QStringLiteral("NSE"), false));
        // Three positions in two contracts: C001 and C002 both hold the February future, so
        // without clients they fall into one line.
        QCOMPARE(plain->table().rows.size(), 2);
        const auto byClient = report::Report::run(c.db(), positionReportLayout(Day, QStringLiteral("NSE"), true));
        QCOMPARE(byClient->table().rows.size(), 3);
        // Columns are looked up by name, so the report's columns may be reordered without breaking
        // the test; the row order may not, as row 0 is taken to be C001's future.
        const int qty = byClient->table().indexOf(QStringLiteral("QTY"));
        const int mtm = byClient->table().indexOf(QStringLiteral("MTM"));
        // 2000 brought forward and 1000 bought on the day make 3000.
        QCOMPARE(Decimal::fromVariant(byClient->table().rows.at(0).at(qty)), Decimal(3000));
        QCOMPARE(Decimal::fromVariant(byClient->table().rows.at(0).at(mtm)), Decimal::fromString(u"150.5"));
    }
};

KOVRA_TEST(PositionFilesTest)

} // namespace positionfilestest

#include "PositionFilesTest.moc"
