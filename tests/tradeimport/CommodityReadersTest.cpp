#include "TestMain.h"
#include "TradeImportFixture.h"

#include "core/Refusal.h"
#include "tradeimport/CommodityImport.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::tradeimport;


// The commodity trade files of every layout, each read by its own field map
// into the one import.
class CommodityReadersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TradeCompany> m_company;
    QTemporaryDir m_dir;

    db::Database &db() { return m_company->db(); }

    CommodityImportRequest request(const QString &exchange, CommodityFileType type, const QString &file, bool bulk = false)
    {
        CommodityImportRequest r;
        r.exchange = exchange;
        r.tradeDate = test::TradeCompany::kDate;
        r.fileType = type;
        r.bulkLoad = bulk;
        r.fileName = file;
        r.proCode = "PRO01";
        r.exchangeCode = "BRK01";
        r.calculateBrokerage = false;
        r.loginUser = "ADMIN";
        return r;
    }

    // "TRADENO CLIENT TRN_QTY UNIT ORDERNO MULTIPLIER BUYSELLIND TMID TRADESTATUS SECURITYNAME", sorted.
    QStringList trades(const QString &exchange)
    {
        QStringList out;
        auto q = db().query("SELECT TRADENO, CLIENTCODE, TRN_QTY, UNIT, ORDERNO, MULTIPLIER, BUYSELLIND, TMID, TRADESTATUS, "
                            "SECURITYNAME FROM {COTRNMAST} WHERE EXCHANGE = ?",
                            {exchange});
        while (q.next())
            out << QStringList{q.text(0), q.text(1), q.decimal(2).toString(), q.decimal(3).toString(), q.text(4),
                               q.decimal(5).toString(), q.text(6), q.text(7), q.text(8), q.text(9)}
                       .join(' ');
        out.sort();
        return out;
    }

    QString refusalOf(const CommodityImportRequest &r, QString *title = nullptr)
    {
        try {
            applyCommodityImport(db(), planCommodityImport(db(), r));
        } catch (const Refusal &e) {
            if (title)
                *title = e.title();
            return e.text();
        }
        return QString();
    }

private Q_SLOTS:
    void init()
    {
        m_company = std::make_unique<test::TradeCompany>();
        for (const char *x : {"NCDEX", "NMCE"})
            db().exec("INSERT INTO {CUPARA} (EXCHANGE, COMCMID, PROCODE, NSETRDID) VALUES (?, 'BRK01', 'PRO01', '90871')",
                      {QString::fromLatin1(x)});
        const QString insert = "INSERT INTO {COCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT, COMULTIPLIER) "
                               "VALUES (?, 'FUTCOM', ?, ?, ?, ?, ?)";
        db().exec(insert, {"MCX", "GOLD", QDate(2026, 12, 26), "FUTCOMGOLD26DEC2026", 100, 10});
        db().exec(insert, {"NCDEX", "SOYBEAN", QDate(2026, 12, 18), "FUTCOMSOYBEAN18DEC2026", 10, 1});
        // NMCE's file names a contract by symbol, month and year: December of
        // another year is another contract.
        db().exec(insert, {"NMCE", "PEPPER", QDate(2025, 12, 20), "FUTCOMPEPPER20DEC2025", 5, 1});
        db().exec(insert, {"NMCE", "PEPPER", QDate(2026, 12, 20), "FUTCOMPEPPER20DEC2026", 10, 1});
    }
    void cleanup() { m_company.reset(); }

    void layoutsImportToGoldenRows_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<CommodityFileType>("type");
        QTest::addColumn<bool>("bulk");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<qint64>("duplicates");
        QTest::addColumn<QStringList>("golden");
        // A sell, a mark other than 1 (a sell too), 3.5 lots to 4; the option
        // line passed over, the repeat with its order number's zeros a duplicate.
        QTest::newRow("MCX text") << "MCX" << CommodityFileType::Text << false << "1215TRD.TXT" << qint64(1)
                                  << QStringList{"201 BRK01 500 -5 301 10  55001 11 FUTCOMGOLD26DEC2026",
                                                 "201 C001 -500 -5 301 10  55001 11 FUTCOMGOLD26DEC2026",
                                                 "203 BRK01 400 -4 303 10  55001 11 FUTCOMGOLD26DEC2026",
                                                 "203 C002 -400 -4 303 10  55001 11 FUTCOMGOLD26DEC2026"};
        QTest::newRow("MCX NEAT text reads as text") << "MCX" << CommodityFileType::NeatText << false << "1215TRD.TXT" << qint64(1)
                                                     << QStringList{"201 BRK01 500 -5 301 10  55001 11 FUTCOMGOLD26DEC2026",
                                                                    "201 C001 -500 -5 301 10  55001 11 FUTCOMGOLD26DEC2026",
                                                                    "203 BRK01 400 -4 303 10  55001 11 FUTCOMGOLD26DEC2026",
                                                                    "203 C002 -400 -4 303 10  55001 11 FUTCOMGOLD26DEC2026"};
        // A comma inside quotes, the file's status; the other instrument and
        // the file's own repeat are not stored (they were).
        QTest::newRow("MCX bulk load") << "MCX" << CommodityFileType::Csv << true << "TRD20261215_BULK.CSV" << qint64(1)
                                       << QStringList{"211 BRK01 -200 2 311 10  55001 16 FUTCOMGOLD26DEC2026",
                                                      "211 C001 200 2 311 10  55001 16 FUTCOMGOLD26DEC2026"};
        // Both sides of a line, a buy only, a sell of the older file (36
        // fields); units, not lots; the member's own sell on the pro code.
        QTest::newRow("NCDEX csv") << "NCDEX" << CommodityFileType::Csv << false << "NCDEX_TR01_90871_15122026.CSV" << qint64(2)
                                   << QStringList{"401 BRK01 -20 2 501 1  90871 11 FUTCOMSOYBEAN18DEC2026",
                                                  "401 BRK01 20 -2 502 1  90871 11 FUTCOMSOYBEAN18DEC2026",
                                                  "401 C001 20 2 501 1  90871 11 FUTCOMSOYBEAN18DEC2026",
                                                  "401 PRO01 -20 -2 502 1  90871 11 FUTCOMSOYBEAN18DEC2026",
                                                  "402 BRK01 -10 1 503 1  90871 11 FUTCOMSOYBEAN18DEC2026",
                                                  "402 C002 10 1 503 1  90871 11 FUTCOMSOYBEAN18DEC2026",
                                                  "403 BRK01 30 -3 504 1  90871 11 FUTCOMSOYBEAN18DEC2026",
                                                  "403 C003 -30 -3 504 1  90871 11 FUTCOMSOYBEAN18DEC2026"};
        // The mark kept and turned on the exchange side, 10.5 to 10; the
        // repeat of a trade a duplicate, another quantity of it a trade.
        const QStringList ncdexText{"601 BRK01 -20 2 701 1 2 90871 11 FUTCOMSOYBEAN18DEC2026",
                                    "601 BRK01 -30 3 701 1 2 90871 11 FUTCOMSOYBEAN18DEC2026",
                                    "601 C001 20 2 701 1 1 90871 11 FUTCOMSOYBEAN18DEC2026",
                                    "601 C001 30 3 701 1 1 90871 11 FUTCOMSOYBEAN18DEC2026",
                                    "603 BRK01 10 -1 703 1 1 90871 11 FUTCOMSOYBEAN18DEC2026",
                                    "603 PRO01 -10 -1 703 1 2 90871 11 FUTCOMSOYBEAN18DEC2026"};
        QTest::newRow("NCDEX text") << "NCDEX" << CommodityFileType::Text << false << "TRADECOM.TXT" << qint64(1) << ncdexText;
        QTest::newRow("NCDEX NEAT") << "NCDEX" << CommodityFileType::NeatText << false << "TRADECOM_NEAT.TXT" << qint64(1) << ncdexText;
        // After the heading block: 2.5 lots to 2 of the 2026 contract, a "b"
        // a sell, the member's own trade on the pro code.
        QTest::newRow("NMCE") << "NMCE" << CommodityFileType::Csv << false << "NMCE_15122026.TXT" << qint64(0)
                              << QStringList{"801 BRK01 -20 2 901 1  90871 11 FUTCOMPEPPER20DEC2026",
                                             "801 C001 20 2 901 1  90871 11 FUTCOMPEPPER20DEC2026",
                                             "802 BRK01 10 -1 902 1  90871 11 FUTCOMPEPPER20DEC2026",
                                             "802 PRO01 -10 -1 902 1  90871 11 FUTCOMPEPPER20DEC2026"};
    }
    // Each file to its golden rows; a second import of it adds nothing.
    void layoutsImportToGoldenRows()
    {
        QFETCH(QString, exchange);
        QFETCH(CommodityFileType, type);
        QFETCH(bool, bulk);
        QFETCH(QString, fixture);
        QFETCH(qint64, duplicates);
        QFETCH(QStringList, golden);
        const CommodityImportRequest r = request(exchange, type, test::tradeFixture(fixture), bulk);
        const CommodityPlan plan = planCommodityImport(db(), r);
        QCOMPARE(plan.duplicates, duplicates);
        QVERIFY(applyCommodityImport(db(), plan).dayMarked);
        QCOMPARE(trades(exchange), golden);

        const CommodityPlan again = planCommodityImport(db(), r);
        QCOMPARE(again.legs.size(), 0);
        applyCommodityImport(db(), again);
        QCOMPARE(trades(exchange), golden);
    }

    // The window's user id narrows both sides of the two-sided file, and
    // the blank user id of a sell is no terminal's.
    void userIdNarrowsBothSides()
    {
        CommodityImportRequest r = request("NCDEX", CommodityFileType::Csv, test::tradeFixture("NCDEX_TR01_90871_15122026.CSV"));
        r.userIdFilter = "N1";
        const CommodityPlan plan = planCommodityImport(db(), r);
        QStringList sides;
        for (const CommodityLeg &leg : plan.legs)
            sides << leg.tradeNo + ' ' + leg.userId + ' ' + leg.quantity.toString();
        QCOMPARE(sides, (QStringList{"401 N1 20", "402 N1 10"}));
        QCOMPARE(plan.filtered, qint64(3));
    }

    void badFilesWriteNothing_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<CommodityFileType>("type");
        QTest::addColumn<bool>("bulk");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        QStringList ncdex(20);
        ncdex[0] = "20261215000401";
        ncdex[1] = "15-Dec-2026";
        ncdex[10] = "B";
        QTest::newRow("NCDEX side on a short line") << "NCDEX" << CommodityFileType::Csv << false << (ncdex.join(',').toLatin1() + "\n")
                                                    << "Line 1 of the trade file: 20 fields where a trade of the NCDEX trade file has 36";
        // The NEAT file names its day in field 21; as a text file its field 20 is another day.
        QFile neat(test::tradeFixture("TRADECOM_NEAT.TXT"));
        neat.open(QIODevice::ReadOnly);
        QTest::newRow("NEAT file read as text") << "NCDEX" << CommodityFileType::Text << false << neat.readAll()
                                                << "File Doesn't belong to given date (line 1)";
        QStringList mcx(25);
        mcx[0] = "1";
        mcx[3] = "FUTCOM";
        mcx[5] = "26DEC2026";
        mcx[13] = "T1";
        mcx[14] = "3";
        mcx[23] = "15 DEC 2026 10:00:00";
        QTest::newRow("bulk load's mark neither 1 nor 2") << "MCX" << CommodityFileType::Csv << true << mcx.join(',').toLatin1()
                                                          << "Line 1 of the trade file: the buy/sell mark \"3\" is neither 1 nor 2";
        // A quantity past any amount stopped the run with a bare "Not a
        // number", naming no line.
        const QByteArray nines = "-" + QByteArray(40, '9');
        QFile neatAgain(test::tradeFixture("TRADECOM_NEAT.TXT"));
        neatAgain.open(QIODevice::ReadOnly);
        QList<QByteArray> neatLine = neatAgain.readLine().trimmed().split(',');
        neatLine[14] = nines;
        QTest::newRow("NEAT quantity past any amount") << "NCDEX" << CommodityFileType::NeatText << false << (neatLine.join(',') + "\n")
                                                       << "Line 1 of the trade file: not a number: \"" + QString::fromLatin1(nines) + "\"";
        QTest::newRow("NMCE without trade lines") << "NMCE" << CommodityFileType::Text << false << QByteArray("HEADING\nMORE\n")
                                                  << "The trade file holds no trade line";
        QStringList nmce(18);
        nmce[2] = "M1";
        nmce[6] = "PEPPERJAN2027";
        nmce[7] = "B";
        nmce[8] = "1";
        nmce[12] = "1";
        nmce[13] = "15-12-2026";
        QTest::newRow("NMCE month without a contract") << "NMCE" << CommodityFileType::Text << false << nmce.join('|').toLatin1()
                                                       << "Contract Master Not Updated! No contract of PEPPER expires in 01-2027 (line 1)";
    }
    void badFilesWriteNothing()
    {
        QFETCH(QString, exchange);
        QFETCH(CommodityFileType, type);
        QFETCH(bool, bulk);
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        const QString text0 = refusalOf(request(exchange, type, test::writeText(m_dir.path(), "bad.txt", content), bulk));
        QVERIFY2(text0.startsWith(text), qPrintable(text0));
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM {COTRNMAST}").toInt(), 0);
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM {COIMPORTLEGS}").toInt(), 0);
    }

    // A trade or order number with a letter before its last character is
    // refused naming it, in every layout: the check used to empty the text
    // it was looping over and read freed memory (seen by the address
    // sanitizer on a number with blanks around it).
    void numbersWithLettersAreRefused_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<CommodityFileType>("type");
        QTest::addColumn<bool>("bulk");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("line");  // of the fixture, from 1: the trade line changed
        QTest::addColumn<char>("separator");
        QTest::addColumn<int>("field"); // from 0
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        const QString trade = QStringLiteral("Line %1 of the trade file: the trade number \"T1\" is no number");
        const QString order = QStringLiteral("Line %1 of the trade file: the order number \"7O1\" is no number");
        QTest::newRow("MCX csv") << "MCX" << CommodityFileType::Csv << false << "TRD20261215_BULK.CSV" << 1 << ',' << 0
                                 << QByteArray(" T1 ") << trade.arg(1);
        QTest::newRow("MCX csv, its order number") << "MCX" << CommodityFileType::Csv << false << "TRD20261215_BULK.CSV" << 1 << ','
                                                   << 24 << QByteArray(" 7O1 ") << order.arg(1);
        QTest::newRow("MCX bulk load") << "MCX" << CommodityFileType::Csv << true << "TRD20261215_BULK.CSV" << 1 << ',' << 0
                                       << QByteArray(" T1 ") << trade.arg(1);
        QTest::newRow("MCX text") << "MCX" << CommodityFileType::Text << false << "1215TRD.TXT" << 1 << ',' << 0 << QByteArray(" T1 ")
                                  << trade.arg(1);
        QTest::newRow("NCDEX csv") << "NCDEX" << CommodityFileType::Csv << false << "NCDEX_TR01_90871_15122026.CSV" << 1 << ',' << 0
                                   << QByteArray("20261215 T1 ") << trade.arg(1);
        QTest::newRow("NCDEX csv, an order number") << "NCDEX" << CommodityFileType::Csv << false << "NCDEX_TR01_90871_15122026.CSV" << 1
                                                    << ',' << 32 << QByteArray(" 7O1 ") << order.arg(1);
        QTest::newRow("NCDEX text") << "NCDEX" << CommodityFileType::Text << false << "TRADECOM.TXT" << 1 << ',' << 0
                                    << QByteArray(" T1 ") << trade.arg(1);
        QTest::newRow("NCDEX NEAT") << "NCDEX" << CommodityFileType::NeatText << false << "TRADECOM_NEAT.TXT" << 1 << ',' << 0
                                    << QByteArray(" T1 ") << trade.arg(1);
        QTest::newRow("NMCE") << "NMCE" << CommodityFileType::Csv << false << "NMCE_15122026.TXT" << 3 << '|' << 12 << QByteArray(" T1 ")
                              << trade.arg(3);
    }
    void numbersWithLettersAreRefused()
    {
        QFETCH(QString, exchange);
        QFETCH(CommodityFileType, type);
        QFETCH(bool, bulk);
        QFETCH(QString, fixture);
        QFETCH(int, line);
        QFETCH(char, separator);
        QFETCH(int, field);
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QFile f(test::tradeFixture(fixture));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = f.readAll().split('\n').mid(0, line);
        if (!bulk) // the quoted fields of the bulk load's file, plain
            lines.last().replace("\"A,B\"", "AB").replace("\"", "");
        QList<QByteArray> fields = lines.last().split(separator);
        QVERIFY(field < fields.size());
        fields[field] = value;
        lines.last() = fields.join(separator);
        const QString refused = refusalOf(request(exchange, type, test::writeText(m_dir.path(), "one.txt", lines.join('\n')), bulk));
        QCOMPARE(refused, text);
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM {COIMPORTLEGS}").toInt(), 0);
    }

    // The file box left empty, and a file of another day: each layout says
    // it in its own words and under its own title (the NCDEX comma-separated
    // file's day under "Validate", the text files' empty box "Specify the
    // file to import." under "Information"; every layout used to say the
    // same).
    void aFileBoxOrDayRefusedInTheLayoutsWords_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<CommodityFileType>("type");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("refused");
        const QString noFile = QStringLiteral("Validate: Missing or Invalid Trade File!");
        const QString specify = QStringLiteral("Information: Specify the file to import.");
        QTest::newRow("NCDEX csv, no file") << "NCDEX" << CommodityFileType::Csv << "" << noFile;
        QTest::newRow("NCDEX text, no file") << "NCDEX" << CommodityFileType::Text << "" << specify;
        QTest::newRow("NCDEX NEAT, no file") << "NCDEX" << CommodityFileType::NeatText << "" << specify;
        QTest::newRow("MCX text, no file") << "MCX" << CommodityFileType::Text << "" << specify;
        QTest::newRow("MCX csv, no file") << "MCX" << CommodityFileType::Csv << "" << noFile;
        QTest::newRow("NMCE, no file") << "NMCE" << CommodityFileType::Csv << "" << noFile;
        QTest::newRow("NCDEX text, a name that is no file") << "NCDEX" << CommodityFileType::Text << "none.txt"
                                                            << "Validate: %1 does not exist: nothing was imported; choose a file that does.";
        const QString otherDay = QStringLiteral(": File Doesn't belong to given date (line 1)");
        QTest::newRow("NCDEX csv of another day") << "NCDEX" << CommodityFileType::Csv << "NCDEX_TR01_90871_15122026.CSV"
                                                  << QStringLiteral("Validate") + otherDay;
        QTest::newRow("NCDEX text of another day") << "NCDEX" << CommodityFileType::Text << "TRADECOM.TXT"
                                                   << QStringLiteral("Message") + otherDay;
        QTest::newRow("MCX text of another day") << "MCX" << CommodityFileType::Text << "1215TRD.TXT"
                                                 << QStringLiteral("Message") + otherDay;
    }
    void aFileBoxOrDayRefusedInTheLayoutsWords()
    {
        QFETCH(QString, exchange);
        QFETCH(CommodityFileType, type);
        QFETCH(QString, fixture);
        QFETCH(QString, refused);
        const QString file = fixture.isEmpty() ? QString() : fixture == QLatin1String("none.txt") ? m_dir.filePath(fixture) : test::tradeFixture(fixture);
        CommodityImportRequest r = request(exchange, type, file);
        r.tradeDate = test::TradeCompany::kDate.addDays(1);
        QString title;
        const QString text = refusalOf(r, &title);
        QCOMPARE(title + QStringLiteral(": ") + text, QString(refused).replace(QStringLiteral("%1"), file));
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM {COTRNMAST}").toInt(), 0);
    }

    // An empty line in the middle of NCDEX's comma-separated file is passed
    // over: the lines after it are imported with the ones before.
    void anEmptyLineInTheMiddleIsPassedOver_data()
    {
        QTest::addColumn<QByteArray>("gap");
        QTest::newRow("empty line") << QByteArray("\r\n");
        QTest::newRow("line of blanks") << QByteArray("   \r\n");
        QTest::newRow("two empty lines") << QByteArray("\n\n");
    }
    void anEmptyLineInTheMiddleIsPassedOver()
    {
        QFETCH(QByteArray, gap);
        QFile f(test::tradeFixture("NCDEX_TR01_90871_15122026.CSV"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = f.readAll().split('\n');
        lines.insert(2, gap.chopped(1));
        const QString file = test::writeText(m_dir.path(), "gap.csv", lines.join('\n'));
        const CommodityImportRequest r = request("NCDEX", CommodityFileType::Csv, file);
        const CommodityPlan plan = planCommodityImport(db(), r);
        // Both sides of 401 and the buy of 402 before the gap; the sell of
        // 403 and the repeat of 401 after it.
        QCOMPARE(plan.legs.size(), 4);
        QCOMPARE(plan.legs.last().tradeNo, QStringLiteral("403"));
        QCOMPARE(plan.duplicates, qint64(2));
        QVERIFY(applyCommodityImport(db(), plan).dayMarked);
        QCOMPARE(trades("NCDEX").size(), 8);
    }

    // A locked date of NCDEX refuses its import before the file is read.
    void ncdexLockedDateRefuses()
    {
        db().exec("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NCDEX'", {test::TradeCompany::kDate});
        QCOMPARE(refusalOf(request("NCDEX", CommodityFileType::Csv, m_dir.filePath("none.csv"))),
                 QString("Data is Locked for this date! Contact ADMIN to Release Lock "));
    }
};

KOVRA_TEST(CommodityReadersTest)
#include "CommodityReadersTest.moc"
