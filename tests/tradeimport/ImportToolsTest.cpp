/*
 * Checks the smaller tools around the trade import: proposed file names and exchange defaults,
 * lists of doubled master rows, the active/passive flag file, the pairs of trades to ignore, and
 * the key set of the duplicate test. Tests that need tables open a TradeCompany of their own, fill
 * it through SQL or its helpers, call the tool and read the result back, so none depends on
 * another's rows. Where a flag file is refused, the tables are read again as well, because a
 * half-done import must not stay.
 */
#include "TestMain.h"
#include "TradeImportFixture.h"

#include "tradeimport/ActivePassive.h"
#include "tradeimport/DuplicateCheck.h"
#include "tradeimport/ImportContext.h"
#include "tradeimport/ImportDefaults.h"
#include "tradeimport/TradeIgnore.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::tradeimport;

namespace importtoolstest {

// tradeNo goes into both TRN_SLNO and TRADENO. The table name is put into the SQL text, since a
// bound value cannot stand for a table; the values themselves are bound.
void trade(TradeCompany &c, const QString &table, int tradeNo, int orderNo, const QString &flag)
{
    c.db().exec(QStringLiteral("INSERT INTO {%1} (TRN_SLNO, TRADENO, ORDERNO, TRADE_DATE, INSTRUMENT_TYPE, EXCHANGE, APFLAG) "
                               "VALUES (?, ?, ?, ?, 'FUTCUR', 'NSE', ?)").arg(table),
                {tradeNo, tradeNo, orderNo, TradeCompany::kDate, flag});
}

// Gives a whole table as one string such as "11=P 12=A 13=P", so a single comparison shows a wrong
// flag as well as a missing or extra trade. The order by trade number keeps the string the same
// however the rows are stored.
QString flags(TradeCompany &c, const QString &table)
{
    QStringList out;
    auto q = c.db().query(QStringLiteral("SELECT TRADENO, APFLAG FROM {%1} ORDER BY TRADENO").arg(table));
    while (q.next())
        out << q.text(0) + QLatin1Char('=') + q.text(1);
    return out.join(QLatin1Char(' '));
}

} // namespace importtoolstest
using namespace importtoolstest;

// Slots ending in _data fill the rows for the test of the same name, which Qt Test runs once for
// each row. Q_OBJECT in a source file is why the .moc is included below the class.
class ImportToolsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The date 14 March 2026 tells the two patterns apart: 14032026 with the member id for NSE and
    // USE, 20260314 for MCX. The separator follows the folder, backslash or slash.
    void proposedFileNames_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<FileType>("type");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QString>("name"); // "<keep>": the box keeps its text
        QTest::newRow("NSE FTP") << "NSE" << FileType::FtpFile << "D:\\TRADES" << false << "D:\\TRADES\\X_14032026_90871.TXT";
        QTest::newRow("USE FTP") << "USE" << FileType::FtpFile << "/data/use" << false << "/data/use/X_14032026_90871.TXT";
        QTest::newRow("MCX FTP") << "MCX" << FileType::FtpFile << "D:\\TRADES" << false << "D:\\TRADES\\Trd20260314.Csv";
        QTest::newRow("MCX another type") << "MCX" << FileType::Greek << "D:\\TRADES" << false << "D:\\TRADES\\TradeCD.txt";
        QTest::newRow("BSE keeps the box") << "BSE" << FileType::FtpFile << "D:\\TRADES" << false << "<keep>";
        QTest::newRow("NSE another type keeps the box") << "NSE" << FileType::NowFile << "D:\\TRADES" << false << "<keep>";
        // An empty answer is not the same as no answer: with a folder BSE leaves the box alone,
        // without one the box is cleared.
        QTest::newRow("no folder empties the box") << "BSE" << FileType::FtpFile << "" << false << "";
        // With fixed folders the empty folder does not matter, and BSE gets a name although it
        // keeps the box otherwise.
        QTest::newRow("fixed folders: BSE") << "BSE" << FileType::FtpFile << "" << true << "O:\\DATAFILES\\BSE-CDS\\X_14032026_90871.TXT";
        QTest::newRow("fixed folders: MCX") << "MCX" << FileType::FtpFile << "" << true << "O:\\DATAFILES\\MCX-SX\\Trd20260314.Csv";
    }
    void proposedFileNames()
    {
        QFETCH(QString, exchange);
        QFETCH(FileType, type);
        QFETCH(QString, folder);
        QFETCH(bool, fixed);
        QFETCH(QString, name);
        const auto p = proposedFileName(exchange, type, QDate(2026, 3, 14), QStringLiteral("90871"), folder, fixed);
        // The result is an optional. The marker takes the place of no value, so a row can tell
        // "leave the text" from "empty the text".
        QCOMPARE(p.value_or(QStringLiteral("<keep>")), name);
    }

    void exchangeDefaultsFromParameters()
    {
        TradeCompany c;
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DEFTRADEIMPORTBASIS = 'S', PROCODE = NULL WHERE EXCHANGE = 'MCX'"));
        const ExchangeDefaults nse = exchangeDefaults(c.db(), QStringLiteral("NSE"), QDate(2026, 3, 14), FileType::FtpFile, {});
        QCOMPARE(nse.basis, QStringLiteral("Actual Code"));
        QCOMPARE(nse.brokerCode, QStringLiteral("BRK01"));
        QCOMPARE(nse.fileName.value_or(QString()), QStringLiteral("D:\\TRADES\\X_14032026_90871.TXT"));
        QVERIFY(nse.speedy);
        const ExchangeDefaults mcx = exchangeDefaults(c.db(), QStringLiteral("MCX"), QDate(2026, 3, 14), FileType::FtpFile, {});
        QCOMPARE(mcx.basis, QStringLiteral("Short Name"));
        QCOMPARE(mcx.proCode, QString());
        QVERIFY(!mcx.speedy);
        // With default settings NSE is speedy and MCX is not; this setting turns it on for MCX.
        CompanySettings s;
        s.McxSpeedyImport = true;
        QVERIFY(exchangeDefaults(c.db(), QStringLiteral("MCX"), QDate(2026, 3, 14), FileType::FtpFile, s).speedy);
        QVERIFY_THROWS_EXCEPTION(db::DbError, exchangeDefaults(c.db(), QStringLiteral("SGX"), QDate(2026, 3, 14), FileType::FtpFile, {}));
    }

    void duplicateLists()
    {
        TradeCompany c;
        // User 101 is doubled among the plain NSE rows alone. The NSE row of type A and the MCX
        // row add no entry, and the doubled pair is listed once.
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C002"));
        c.terminal(QStringLiteral("NSE"), QStringLiteral("A"), QStringLiteral("101"), {});
        c.terminal(QStringLiteral("MCX"), {}, QStringLiteral("101"), QStringLiteral("C002"));
        const DuplicateList users = duplicates(c.db(), DuplicateKind::UserId, QStringLiteral("NSE"));
        QCOMPARE(users.rows, QList<QStringList>({{"101", ""}}));
        // Three equal NSE prices on one day still give one entry. The day after has no prices, so
        // its list is empty.
        for (const char *x : {"NSE", "NSE", "NSE", "MCX"})
            c.db().exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME) VALUES (?, ?, 'FUTCURUSDINR29DEC2026')"),
                        {TradeCompany::kDate, QString::fromLatin1(x)});
        QCOMPARE(duplicates(c.db(), DuplicateKind::ClosingRate, QStringLiteral("NSE"), TradeCompany::kDate).rows,
                 QList<QStringList>({{"FUTCURUSDINR29DEC2026"}}));
        QVERIFY(duplicates(c.db(), DuplicateKind::ClosingRate, QStringLiteral("NSE"), TradeCompany::kDate.addDays(1)).rows.isEmpty());
        QVERIFY(duplicates(c.db(), DuplicateKind::Contract, QStringLiteral("NSE")).rows.isEmpty());
    }

    void activePassiveFlags()
    {
        TradeCompany c;
        // Trades 11 to 13 lie in one table and 14 in the other, so one file has to update both.
        // Trade 12 starts and ends as A: a flag that does not change still counts among the three
        // imported.
        trade(c, QStringLiteral("CUTRNMAST"), 11, 901, QStringLiteral("A"));
        trade(c, QStringLiteral("CUTRNMAST"), 12, 902, QStringLiteral("A"));
        trade(c, QStringLiteral("CUTRNMAST"), 13, 903, QStringLiteral("P")); // not in the file: keeps its flag
        trade(c, QStringLiteral("CUCTRNMAST"), 14, 904, QStringLiteral("A"));
        QTemporaryDir dir;
        const QString name = QStringLiteral("CD_APFLAG_NS20261215.csv");
        // The heading is not counted, "Passive" is stored as P, and the extra field after trade
        // 12's flag does no harm.
        const QString path = writeText(dir.path(), name,
                                       "INSTRUMENT,SYMBOL,EXPIRY,TRADE,ORDER,FLAG\n"
                                       "FUTCUR,USDINR,29DEC2026,11,901,Passive\n"
                                       "FUTCUR,USDINR,29DEC2026,12,902,A,extra\n"
                                       "FUTCUR,USDINR,29DEC2026,14,904,P\n");
        QCOMPARE(activePassiveDate(path), TradeCompany::kDate);
        // Importing the same file again must leave three rows, not six.
        for (int run = 0; run < 2; ++run)
            QCOMPARE(importActivePassive(c.db(), path, QStringLiteral("OP1")), 3);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {TRN_ACTIVEPASSIVE}")), 3);
        QCOMPARE(flags(c, QStringLiteral("CUTRNMAST")), QStringLiteral("11=P 12=A 13=P"));
        QCOMPARE(flags(c, QStringLiteral("CUCTRNMAST")), QStringLiteral("14=P"));

        // A bad line changes nothing; a name without the date is refused.
        const QString bad = writeText(dir.path(), QStringLiteral("CD_APFLAG_NS20261215b.csv"),
                                      "HEADING\nFUTCUR,USDINR,29DEC2026,11,901,A\nFUTCUR,USDINR,29DEC2026,x,902,A\n");
        QVERIFY_THROWS_EXCEPTION(LineError, importActivePassive(c.db(), bad, QStringLiteral("OP1")));
        QCOMPARE(flags(c, QStringLiteral("CUTRNMAST")), QStringLiteral("11=P 12=A 13=P"));
        QVERIFY_THROWS_EXCEPTION(Refusal, importActivePassive(c.db(), writeText(dir.path(), QStringLiteral("flags.csv"), "H\n"), QStringLiteral("OP1")));
        // The same trade twice in one file has no single flag.
        const QString twice = writeText(dir.path(), QStringLiteral("CD_APFLAG_NS20261215c.csv"),
                                        "H\nFUTCUR,U,E,11,901,A\nFUTCUR,U,E,11,901,P\n");
        // This error comes from the database and not from the check of a line; the three rows of
        // the earlier import survive it.
        QVERIFY_THROWS_EXCEPTION(db::DbError, importActivePassive(c.db(), twice, QStringLiteral("OP1")));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {TRN_ACTIVEPASSIVE}")), 3);
    }

    // A line the flag file cannot hold stops the import with its line, and
    // nothing changes. Negative trade numbers used to be stored as read.
    void activePassiveRefusesBadNumbers_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("trade number not a number") << QByteArray("FUTCUR,U,E,x,902,A")
                                                   << "Line 3: the trade number \"x\" or the order number \"902\" is not a number";
        QTest::newRow("negative trade number") << QByteArray("FUTCUR,U,E,-12,902,A")
                                               << "Line 3: the trade number -12 or the order number 902 is negative";
        QTest::newRow("negative order number") << QByteArray("FUTCUR,U,E,12,-902,A")
                                               << "Line 3: the trade number 12 or the order number -902 is negative";
    }
    void activePassiveRefusesBadNumbers()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, message);
        TradeCompany c;
        trade(c, QStringLiteral("CUTRNMAST"), 11, 901, QStringLiteral("A"));
        QTemporaryDir dir;
        // The good line is there to be undone: had its P been kept, trade 11 would not read A at
        // the end.
        const QString path = writeText(dir.path(), QStringLiteral("CD_APFLAG_NS20261215.csv"),
                                       "HEADING\nFUTCUR,USDINR,29DEC2026,11,901,P\n" + line + "\n");
        try {
            importActivePassive(c.db(), path, QStringLiteral("OP1"));
            QFAIL("the file was imported");
        } catch (const LineError &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {TRN_ACTIVEPASSIVE}")), 0);
        QCOMPARE(flags(c, QStringLiteral("CUTRNMAST")), QStringLiteral("11=A"));
    }

    void tradeIgnorePairs()
    {
        TradeCompany c;
        try {
            saveTradeIgnore(c.db(), {QStringLiteral("  "), QStringLiteral("X"), QStringLiteral("BSE")});
            QFAIL("saved without a member id");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), QStringLiteral("TMID is Mandatory."));
        }
        try {
            saveTradeIgnore(c.db(), {QStringLiteral("90871"), QString(), QStringLiteral("BSE")});
            QFAIL("saved without a client code");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), QStringLiteral("Client Code is Mandatory."));
        }
        // Each pair is saved twice and kept once. The pair for BSE and the pair without an
        // exchange are separate entries, hence two in the list.
        for (int i = 0; i < 2; ++i) {
            saveTradeIgnore(c.db(), {QStringLiteral("90871"), QStringLiteral("IGN1"), QStringLiteral("BSE")});
            saveTradeIgnore(c.db(), {QStringLiteral("90871"), QStringLiteral("IGN1"), QString()});
        }
        QCOMPARE(tradeimport::tradeIgnoreList(c.db()).size(), 2);
        QCOMPARE(tradeimport::tradeIgnoreList(c.db(), QStringLiteral("BSE")).size(), 1);
        // The blank exchange is part of the match: the BSE entry stays, and the second removal
        // finds nothing and returns false.
        QVERIFY(removeTradeIgnore(c.db(), {QStringLiteral("90871"), QStringLiteral("IGN1"), QString()}));
        QVERIFY(!removeTradeIgnore(c.db(), {QStringLiteral("90871"), QStringLiteral("IGN1"), QString()}));
        QCOMPARE(tradeimport::tradeIgnoreList(c.db()).size(), 1);
    }

    // The duplicate test's set of legs: a day's worth of keys (past the
    // blocks it keeps them in and its growing), each new once and a
    // duplicate after, and keys that differ in one part only (the order
    // number's digits past 64 bits, the side of the lots, lots past 32 bits)
    // kept apart; the same with the keys past the first few on the scratch
    // file, and with every key there.
    void legKeySetTellsKeysApart_data()
    {
        QTest::addColumn<qint64>("inMemory");
        QTest::newRow("in memory") << qint64(LegKeySet::kInMemoryKeys);
        QTest::newRow("past 1000 on the scratch file") << qint64(1000);
        QTest::newRow("all on the scratch file") << qint64(0);
    }
    void legKeySetTellsKeysApart()
    {
        QFETCH(qint64, inMemory);
        LegKeySet set{size_t(inMemory)};
        const LongWhole wide = LongWhole(1) << 64;
        // Three keys share a trade number. For i = 3, 4 and 5 the trade is 1 and the order number
        // 10^15 + 1; the lots are -5, then 5, then 5 again with 2^64 added to the order number.
        // Each key differs from the one before in a single part.
        auto key = [&](qint64 i) { return LegKey{i / 3, LongWhole(1000000000000000LL + i / 3) + (i % 3 == 2 ? wide : 0), i % 3 ? 5 : -5}; };
        constexpr qint64 kKeys = 300000;
        for (qint64 i = 0; i < kKeys; ++i)
            QVERIFY2(set.insert(key(i)), qPrintable(QString::number(i)));
        for (qint64 i = 0; i < kKeys; ++i)
            QVERIFY2(!set.insert(key(i)), qPrintable(QString::number(i)));
        // key(0) also has trade 0 and lots -5, but another order number. The low 64 bits of this
        // one are all zero.
        QVERIFY(set.insert({0, wide, -5}));
        // 2^32 + 5 and 5 agree in their low 32 bits, so {1, 1, 5} further down is new just because
        // the lots are compared in full.
        QVERIFY(set.insert({1, 1, (qint64(1) << 32) + 5}));
        QVERIFY(!set.insert({1, 1, (qint64(1) << 32) + 5}));
        QVERIFY(set.contains({1, 1, (qint64(1) << 32) + 5}));
        QVERIFY(set.insert({1, 1, 5}));
        QVERIFY(set.insert({-1, 1, 5}));
        QVERIFY(set.contains({-1, 1, 5}));
        QVERIFY(set.contains(key(5)));
        QVERIFY(set.contains(key(kKeys - 1)));
        // i = 300001 belongs to trade 100000, one past the last trade stored, 99999.
        QVERIFY(!set.contains(key(kKeys + 1)));
        // Clearing has to forget the keys on the scratch file as well as those in memory, and
        // leave a set that can be filled again.
        set.clear();
        QVERIFY(!set.contains(key(kKeys - 1)));
        QVERIFY(set.insert(key(7)));
        QVERIFY(!set.insert(key(7)));
        QVERIFY(set.insert(key(kKeys - 1)));
    }
};

KOVRA_TEST(ImportToolsTest)
#include "ImportToolsTest.moc"
