/*
 * Runs the contract import over small exchange files, one or more for each layout, and checks what
 * ends up in CUCONTRACTS. The import tests open a fresh TestDb, call prepareContractTables, in
 * some cases put rows in with preset, then import and compare the table as text through
 * contracts(). Most slots are driven by a _data slot of the same name, whose columns they fetch by
 * name and type. The functions for names, dates and numbers are also tested without a database.
 * Failing imports, whether through a bad line or a failing statement, must leave the table as it
 * was.
 */
#include "MastersTestSupport.h"
#include "TestMain.h"

#include "masters/ContractImport.h"
#include "masters/ContractName.h"

#include <QTest>

using namespace kovra;
using namespace kovra::masters;

// Stands at global scope, before the namespace opens, because the macro specialises a Qt template
// and cannot be used inside contractimporttest. It lets ContractLayout travel as a test data
// column.
Q_DECLARE_METATYPE(kovra::masters::ContractLayout)

namespace contractimporttest {

// A fixed date passed to the imports, so the outcome does not depend on the day the tests run.
// Expiry is compared with it: the NCDEX contract of 16 December 2026, one day later, is still
// taken.
const QDate kBusiness(2026, 12, 15);

// Every contract as "EXCHANGE NAME lot multiplier", sorted.
QStringList contracts(db::Database &db)
{
    QStringList out;
    auto q = db.query(QStringLiteral("SELECT EXCHANGE, CONTNAME, MKTLOT, COMULTIPLIER FROM {CUCONTRACTS}"));
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4").arg(q.text(0), q.text(1), q.decimal(2).toString(), q.decimal(3).toString());
    // The query has no ORDER BY, so the database may return rows in any order. Sorting makes the
    // lists comparable, and it means the expected lists below must be written in sorted order too.
    out.sort();
    return out;
}

// "EXCHANGE NAME TYPE SYMBOL dd-mm-yyyy lot multiplier" rows put in before an import.
void preset(db::Database &db, const QStringList &rows)
{
    for (const QString &r : rows) {
        // Splitting at single blanks means that no field may contain one and that a row needs all
        // seven. "MCX FUTCOMGOLD05JAN2027 FUTCOM GOLD 05-01-2027 1 1" gives f[3] = GOLD, f[4] =
        // the expiry, f[5] = lot 1 and f[6] = multiplier 1; a shorter row would read past the end
        // of the list.
        const QStringList f = r.split(QLatin1Char(' '));
        db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, CONTNAME, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                               "MKTLOT, COMULTIPLIER) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {f[0], f[1], f[2], f[3], db.toDbDate(f[4]), QVariant::fromValue(Decimal::fromString(f[5])),
                 QVariant::fromValue(Decimal::fromString(f[6]))});
    }
}


class ContractImportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The name is type, symbol, two-digit day, three-letter month in capitals and four-digit year,
    // joined without separators. The import finds existing contracts again on a second run, so the
    // same contract must give the same name however the file spells it: " futcur ", " usdinr " and
    // 5 March 2026 become FUTCURUSDINR05MAR2026, trimmed, in capitals and with the day padded.
    void contractNames_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QDate>("expiry");
        QTest::addColumn<QString>("name");
        QTest::newRow("currency future") << "FUTCUR" << "USDINR" << QDate(2012, 12, 27) << "FUTCURUSDINR27DEC2012";
        QTest::newRow("blanks and lower case") << " futcur " << " usdinr " << QDate(2026, 3, 5) << "FUTCURUSDINR05MAR2026";
        QTest::newRow("september") << "OPTCUR" << "EURINR" << QDate(2027, 9, 28) << "OPTCUREURINR28SEP2027";
    }
    void contractNames()
    {
        QFETCH(QString, type);
        QFETCH(QString, symbol);
        QFETCH(QDate, expiry);
        QFETCH(QString, name);
        QCOMPARE(contractName(type, symbol, expiry), name);
    }

    void fileDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("dd-mm-yyyy") << "29-12-2026" << QDate(2026, 12, 29);
        // Two-digit years are placed in a century: 12 becomes 2012 here and 99 becomes 1999 below.
        // These rows show that the change lies somewhere between the two, not at which year.
        QTest::newRow("DD-MON-YY") << " 27-DEC-12 " << QDate(2012, 12, 27);
        QTest::newRow("DD-MON-YYYY") << "05-Jan-2027" << QDate(2027, 1, 5);
        QTest::newRow("slashes") << "5/1/2027" << QDate(2027, 1, 5);
        QTest::newRow("iso") << "2027-01-05" << QDate(2027, 1, 5);
        QTest::newRow("year 99 is last century") << "01-JAN-99" << QDate(1999, 1, 1);
        // From here on the texts are refused, which the table writes as an invalid QDate. A day
        // that does not exist must not roll over into March, and a year cut to three digits must
        // not pass as the year 202.
        QTest::newRow("heading") << "Expiry" << QDate();
        QTest::newRow("31 February") << "31-02-2027" << QDate();
        QTest::newRow("three-digit year") << "01-01-202" << QDate();
    }
    void fileDates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // parseFileDate returns an empty optional for text that is no date; value_or turns it into
        // the invalid QDate that the refused rows expect.
        QCOMPARE(parseFileDate(text).value_or(QDate()), date);
    }

    // Reading stops at the first character that cannot belong to a number, so "12.5%" gives 12.5,
    // and text without a number in front gives 0. The result cannot tell "abc" from "0"; a caller
    // that must refuse text has to check it separately, as the import does for the market lot.
    void leadingNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("number");
        QTest::newRow("percent sign") << "12.5%" << "12.5";
        QTest::newRow("letters") << "abc" << "0";
        QTest::newRow("negative with blank") << " -10" << "-10";
        QTest::newRow("empty") << "" << "0";
        QTest::newRow("point only") << "." << "0";
    }
    void leadingNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, number);
        QCOMPARE(leadingNumber(text).toString(), number);
    }

    // Each layout: the right contracts, names, lots and multipliers; contracts
    // expiring on the business date and repeated lines give no row.
    void readsEachLayout_data()
    {
        QTest::addColumn<ContractLayout>("layout");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<QStringList>("after");
        // The gold multiplier is a quotient: the file has 2 and 4 as its parts, as the column test
        // below shows, and 2 / 4 gives 0.5.
        QTest::newRow("NCDEX") << ContractLayout::Ncdex << "NCDEX_CN01_15122026.CSV" << QStringList() << 2
                               << QStringList{"NCDEX FUTCOMCASTOR16DEC2026 5 1", "NCDEX FUTCOMGOLD31DEC2026 10 0.5"};
        // An existing contract can be updated without being counted. Two rows are there before and
        // five after, hence 3 inserted; GOLD goes from lot 1 and multiplier 1 to 100 and 10, while
        // the GS2030 row keeps its 7 and 7.
        QTest::newRow("MCX") << ContractLayout::Mcx << "ContractMaster.csv"
                             << QStringList{"MCX FUTCOMGOLD05JAN2027 FUTCOM GOLD 05-01-2027 1 1",
                                            "MCX FUTIRFGS203029DEC2026 FUTIRF GS2030 29-12-2026 7 7"}
                             << 3
                             << QStringList{"MCX FUTCOMGOLD05JAN2027 100 10", "MCX FUTCUREURINR29DEC2026 1000 1",
                                            "MCX FUTCURUSDINR29DEC2026 1000 1", "MCX FUTIRFGS203029DEC2026 7 7",
                                            "MCX OPTCURUSDINR29DEC2026 1000 1"};
        QTest::newRow("NMCE") << ContractLayout::Nmce << "nmce_contracts.txt" << QStringList() << 1
                              << QStringList{"NMCE FUTCOMGOLD28DEC2026 30 10"};
        // An NSE line such as 101,FUTCUR,USDINR,29-12-2026 has no lot or multiplier, so the import
        // supplies them by symbol: 1000 and 1 for USDINR, 2000 and 1 for AUDINR, 100000 and 0.01
        // for JPYINR and USDJPY. The two MCX rows share names with NSE contracts and must stay at
        // 1000 and 1, which holds only if the exchange is part of the match.
        QTest::newRow("NSE") << ContractLayout::Nse << "nse_contracts.csv"
                             << QStringList{"MCX FUTCURUSDJPY29DEC2026 FUTCUR USDJPY 29-12-2026 1000 1",
                                            "MCX FUTCUREURINR29DEC2026 FUTCUR EURINR 29-12-2026 1000 1"}
                             << 7
                             // The USDJPY lot correction of an NSE file used to rewrite the MCX row too.
                             << QStringList{"MCX FUTCUREURINR29DEC2026 1000 1", "MCX FUTCURUSDJPY29DEC2026 1000 1",
                                            "NSE FUTCURAUDINR29DEC2026 2000 1", "NSE FUTCUREURINR29DEC2026 1000 1",
                                            "NSE FUTCURGBPINR29DEC2026 1000 1", "NSE FUTCURJPYINR29DEC2026 100000 0.01",
                                            "NSE FUTCURUSDINR29DEC2026 1000 1", "NSE FUTCURUSDJPY29DEC2026 100000 0.01",
                                            "NSE OPTCURUSDINR29DEC2026 1000 1"};
        // BSE contracts are stored a second time under NSE, and the copies are not counted. The
        // table grows from one row to six, yet inserted is 3, the BSE rows alone. The NSE USDINR
        // future that is already there must not be doubled by its copy.
        QTest::newRow("BSE older") << ContractLayout::BseOld << "bse_contracts_old.csv"
                                   << QStringList{"NSE FUTCURUSDINR29DEC2026 FUTCUR USDINR 29-12-2026 1000 1"} << 3
                                   << QStringList{"BSE FUTCURJPYINR29DEC2026 100000 0.01", "BSE FUTCURUSDINR29DEC2026 1000 1",
                                                  "BSE OPTCURUSDINR29DEC2026 1000 1", "NSE FUTCURJPYINR29DEC2026 100000 0.01",
                                                  "NSE FUTCURUSDINR29DEC2026 1000 1", "NSE OPTCURUSDINR29DEC2026 1000 1"};
        // Starting from an empty table shows the same rule more plainly: three contracts in the
        // file, six rows, 3 inserted.
        QTest::newRow("BSE newer") << ContractLayout::BseNew << "X_CN01_BSE_15122026_1.CSV" << QStringList() << 3
                                   << QStringList{"BSE FUTCURJPYINR29DEC2026 100000 0.01", "BSE FUTCURUSDINR29DEC2026 1000 1",
                                                  "BSE OPTCUREURINR29DEC2026 1000 1", "NSE FUTCURJPYINR29DEC2026 100000 0.01",
                                                  "NSE FUTCURUSDINR29DEC2026 1000 1", "NSE OPTCUREURINR29DEC2026 1000 1"};
    }
    void readsEachLayout()
    {
        QFETCH(ContractLayout, layout);
        QFETCH(QString, file);
        QFETCH(QStringList, before);
        QFETCH(int, inserted);
        QFETCH(QStringList, after);
        test::TestDb t;
        test::prepareContractTables(t.db());
        preset(t.db(), before);
        const auto result = importContracts(t.db(), layout, test::mastersFixture(file), kBusiness);
        QCOMPARE(result.inserted, inserted);
        QCOMPARE(contracts(t.db()), after);
        // A second run finds every contract and adds nothing, not even a second NSE copy.
        QCOMPARE(importContracts(t.db(), layout, test::mastersFixture(file), kBusiness).inserted, 0);
        QCOMPARE(contracts(t.db()), after);
    }

    // Each row names one contract, a SELECT list and the expected values joined by "|" in the
    // order of that list. An empty place stands for NULL or empty text, so "CE|F|" means no strike
    // price and "|" alone means two columns without a value.
    void fillsTheColumnsOfEachLayout_data()
    {
        QTest::addColumn<ContractLayout>("layout");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("values");
        QTest::newRow("NCDEX multiplier parts and file columns")
            << ContractLayout::Ncdex << "NCDEX_CN01_15122026.CSV" << "FUTCOMGOLD31DEC2026"
            << "SYMBOL, OPTIONTYPE, MULTINUM, MULTIDENO, PRICEUNIT, QTY, DELVLOT, CONTSETTLEPRICE, CONTUNDERSERIES, STARTDATE"
            << "GOLD|FF|2|4|RS/10GMS|10 GMS|100|71250|SPOT|2026-06-01";
        QTest::newRow("MCX quantity is also the delivery unit")
            << ContractLayout::Mcx << "ContractMaster.csv" << "FUTCURUSDINR29DEC2026"
            << "SYMBOL, OPTIONTYPE, MKTTYPE, QTY, DELVUNIT, DELVLOT, PRICEUNIT" << "USDINR|FF|F|1000 USD|1000 USD|1000|RS";
        QTest::newRow("NMCE symbol cut from the contract code")
            << ContractLayout::Nmce << "nmce_contracts.txt" << "FUTCOMGOLD28DEC2026"
            << "INSTRUMENT_TYPE, SYMBOL, MULTINUM, MULTIDENO, MKTTYPE, EXPIRYDATE" << "FUTCOM|GOLD|1|1|F|2026-12-28";
        QTest::newRow("BSE older option type from the file")
            << ContractLayout::BseOld << "bse_contracts_old.csv" << "OPTCURUSDINR29DEC2026"
            << "OPTIONTYPE, MKTTYPE, STRIKEPRICE" << "CE|F|";
        QTest::newRow("NSE writes no option or market type")
            << ContractLayout::Nse << "nse_contracts.csv" << "FUTCURUSDINR29DEC2026" << "OPTIONTYPE, MKTTYPE" << "|";
    }
    void fillsTheColumnsOfEachLayout()
    {
        QFETCH(ContractLayout, layout);
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, columns);
        QFETCH(QString, values);
        test::TestDb t;
        test::prepareContractTables(t.db());
        importContracts(t.db(), layout, test::mastersFixture(file), kBusiness);
        // The column list goes into the statement as text, since column names cannot be bound;
        // name and exchange are bound. The exchange is needed because a BSE import stores the same
        // CONTNAME under NSE as well, and the name alone would match two rows.
        auto q = t->query(QStringLiteral("SELECT %1 FROM {CUCONTRACTS} WHERE CONTNAME = ? AND EXCHANGE = ?").arg(columns),
                          {name, exchangeOf(layout)});
        QVERIFY(q.next());
        QStringList got;
        for (int i = 0; i < q.columnCount(); ++i) {
            const QVariant v = q.value(i);
            // The order of these cases matters. NULL is caught first so that it gives an empty
            // place, dates are written in ISO form, and whatever reads as a number goes through
            // Decimal, so that a number gives the same text whether its column is numeric or text.
            // The rest is compared as stored.
            if (v.isNull())
                got << QString();
            else if (v.typeId() == QMetaType::QDate)
                got << v.toDate().toString(Qt::ISODate);
            else if (const auto d = Decimal::parse(v.toString()))
                got << d->toString();
            else
                got << v.toString();
        }
        QCOMPARE(got.join(u'|'), values);
    }

    // A line the reader cannot take stops the import with its number and the
    // reason, and the rows of the lines before it are not kept.
    void badLineLeavesTableAsItWas_data()
    {
        QTest::addColumn<ContractLayout>("layout");
        QTest::addColumn<QString>("base");      // fixture the bad content follows
        QTest::addColumn<QByteArray>("extra");  // appended (or the whole file when base is empty)
        // Counted from 1 over the whole content, fixture lines included, so a line added after a
        // fixture has the number following its last one. 0 means that the error concerns the file
        // as a whole.
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("NSE short line") << ContractLayout::Nse << "nse_contracts.csv" << QByteArray("110,FUTCUR,CHFINR\n")
                                        << 10 << "the line has 3 fields, the NSE layout needs at least 4";
        // Field numbers in the reasons count from 0: Expiry is the fourth heading and is reported
        // as field 3. The field count in "has 3 fields" is an ordinary count.
        QTest::newRow("NSE file with a header line")
            << ContractLayout::Nse << "" << QByteArray("Token,Instrument,Symbol,Expiry\n101,FUTCUR,USDINR,29-12-2026\n")
            << 1 << "field 3 (expiry date) is not a date: \"Expiry\"";
        QTest::newRow("NCDEX non-numeric lot")
            << ContractLayout::Ncdex << "NCDEX_CN01_15122026.CSV"
            << QByteArray("1,FUTCOM,JEERA,31-12-2026,,,,1,1,RS,1,1,KG,abc,01-06-2026,31-12-2026,,,N,N,1,1,1,1,1,1,,J,S\n")
            << 5 << "field 13 (market lot) is not a number: \"abc\"";
        // Thirteen places in, the line has its 1000, and the next 1000 is field 18. Thirty commas
        // after that lead to field 48 with 1 and field 49 with 0. The multiplier is a quotient, so
        // a zero denominator has to be refused before the division.
        QTest::newRow("MCX zero denominator")
            << ContractLayout::Mcx << "ContractMaster.csv"
            << QByteArray("FUTCUR,X,,,CHFINR,,,,,29-DEC-26,,,RS,1000,,,,,1000" + QByteArray(",").repeated(30) + "1,0\n")
            << 10 << "field 49 (multiplier denominator) is 0";
        QTest::newRow("MCX file read as NSE") << ContractLayout::Nse << "" << test::readFile(test::mastersFixture("ContractMaster.csv"))
                                              << 1 << "field 3 (expiry date) is not a date: \"COL3\"";
        QTest::newRow("NSE file read as NMCE") << ContractLayout::Nmce << "" << test::readFile(test::mastersFixture("nse_contracts.csv"))
                                               << 0 << "no line of the file is in the NMCE layout";
        QTest::newRow("NSE file read as MCX") << ContractLayout::Mcx << "" << test::readFile(test::mastersFixture("nse_contracts.csv"))
                                              << 1 << "the line has 4 fields, the MCX layout needs at least 10";
        QTest::newRow("BSE older short contract line")
            << ContractLayout::BseOld << "bse_contracts_old.csv" << QByteArray("1,BCD,FUTCUR,CHFINR,,,29-DEC-26,,FF,1\n")
            << 6 << "the line has 10 fields, the BSE layout needs at least 52";
        QTest::newRow("empty BSE file") << ContractLayout::BseNew << "" << QByteArray() << 0 << "The file is empty";
    }
    void badLineLeavesTableAsItWas()
    {
        QFETCH(ContractLayout, layout);
        QFETCH(QString, base);
        QFETCH(QByteArray, extra);
        QFETCH(int, line);
        QFETCH(QString, reason);
        test::TestDb t;
        test::prepareContractTables(t.db());
        // This is the contract that the good MCX fixture changes from 1 and 1 to 100 and 10. In
        // the zero denominator case the bad line comes after that fixture, so the comparison at
        // the end covers updated rows as well as inserted ones.
        preset(t.db(), {"MCX FUTCOMGOLD05JAN2027 FUTCOM GOLD 05-01-2027 1 1"});
        const QStringList before = contracts(t.db());
        // Joined as bytes, so the line endings of the fixture stay as they are. The fixture has to
        // end with a line break, otherwise the extra line would run on from its last one and the
        // expected line number would be off.
        const QByteArray content = (base.isEmpty() ? QByteArray() : test::readFile(test::mastersFixture(base))) + extra;
        const QString path = test::writeFile(t.folder(), QStringLiteral("bad.csv"), content);
        // Caught by hand because the line, the reason and the message of the exception are all
        // checked. If nothing is thrown, QFAIL ends the test.
        try {
            importContracts(t.db(), layout, path, kBusiness);
            QFAIL("the import went through");
        } catch (const ContractImportError &e) {
            QCOMPARE(e.line(), line);
            QVERIFY2(e.reason().contains(reason), qPrintable(e.reason()));
            QVERIFY(e.message().contains(QStringLiteral("Nothing was imported.")));
        }
        QCOMPARE(contracts(t.db()), before);
    }

    // A failure of the database at any statement keeps nothing of the file.
    void databaseFailureKeepsNothing()
    {
        qint64 statements = 0;
        {
            test::TestDb t;
            test::prepareContractTables(t.db());
            // Taken after the tables are prepared, so that the difference covers the import alone.
            const qint64 start = t->statementCount();
            importContracts(t.db(), ContractLayout::BseOld, test::mastersFixture("bse_contracts_old.csv"), kBusiness);
            statements = t->statementCount() - start;
        }
        // Keeps the loop from passing without testing anything: with a count of 0 it would not run
        // once.
        QVERIFY(statements > 5);
        for (int n = 1; n <= statements; ++n) {
            test::TestDb t;
            test::prepareContractTables(t.db());
            // Set after prepareContractTables, so n counts the statements of the import and not
            // those that build the tables.
            t->failStatement(n);
            QVERIFY_THROWS_EXCEPTION(std::exception,
                                     importContracts(t.db(), ContractLayout::BseOld,
                                                     test::mastersFixture("bse_contracts_old.csv"), kBusiness));
            // 0 switches the failure off, so that the query in contracts() can read the table.
            t->failStatement(0);
            QCOMPARE(contracts(t.db()), QStringList());
        }
    }

    void blankLinesAndMissingFile()
    {
        test::TestDb t;
        test::prepareContractTables(t.db());
        // A blank last line (as many exchange files end) is not a contract line.
        const QString path = test::writeFile(t.folder(), QStringLiteral("nse.csv"), "101,FUTCUR,USDINR,29-12-2026\r\n\r\n");
        QCOMPARE(importContracts(t.db(), ContractLayout::Nse, path, kBusiness).inserted, 1);
        // A file that cannot be found is reported by the same exception type as a bad line, so a
        // caller needs one handler for both.
        QVERIFY_THROWS_EXCEPTION(ContractImportError,
                                 importContracts(t.db(), ContractLayout::Nse, t.folder() + QStringLiteral("/none.csv"), kBusiness));
    }

    void defaultFileNames()
    {
        // The NCDEX name carries the date as ddmmyyyy, so 1 April 2013 gives 01042013. value_or
        // turns a missing name into empty text, which then fails the comparison instead of being
        // read as a value.
        QCOMPARE(defaultContractFile("NCDEX", "/data/ncdex", QDate(2013, 4, 1)).value_or(QString()),
                 QStringLiteral("/data/ncdex/NCDEX_CN01_01042013.CSV"));
        // The MCX name is fixed and does not use the date. The slash is added even after an empty
        // folder.
        QCOMPARE(defaultContractFile("MCX", "", QDate(2013, 4, 1)).value_or(QString()), QStringLiteral("/ContractMaster.csv"));
        // An empty optional means that there is no usual file name for the exchange, or below, no
        // layout. The flag of layoutFor picks the newer of the two BSE layouts.
        QVERIFY(!defaultContractFile("NSE", "/data", QDate(2013, 4, 1)));
        QCOMPARE(layoutFor("BSE", true), std::optional(ContractLayout::BseNew));
        QVERIFY(!layoutFor("USE", false));
    }
};

KOVRA_TEST(ContractImportTest)

} // namespace contractimporttest

#include "ContractImportTest.moc"
