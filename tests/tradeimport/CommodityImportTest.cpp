/*
 * Tests the MCX trade file import in its two steps: planCommodityImport reads and checks a file
 * and counts its trades, and applyCommodityImport books that plan. Most tests build a small file
 * with mcxLine, plan it through request, apply it, and compare the stored rows before and after.
 * The refusal tests expect the tables to stay exactly as they were, whether the file is bad, a
 * statement fails, another run came between or the file changed after planning. The last test goes
 * the same way through the window, where the question is asked between the two steps.
 */
#include "TestMain.h"
#include "TradeImportFixture.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "core/SharedFile.h"
#include "db/Clock.h"
#include "tradeimport/CommodityImport.h"
#include "tradeimport/forms/FrmFAndOTradeImport.h"
#include "tradeimport/forms/tradeimp.h"
#include "ui/FormRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <unistd.h>

using namespace kovra;
using namespace kovra::tradeimport;


namespace {

// One line of the MCX comma-separated trade file (25 fields).
QByteArray mcxLine(const QString &tradeNo, const QString &type, const QString &user, const QString &buySell,
                   const QString &lots, const QString &client, const QString &orderNo, const QString &day = "15 DEC 2026",
                   const QString &symbol = "GOLD", const QString &tmid = "55001")
{
    // Fields not set below stay empty but keep their commas, so the line still has its 25 fields.
    QStringList f(25);
    f[0] = tradeNo;
    f[3] = type;
    f[4] = symbol;
    f[5] = "26DEC2026";
    f[13] = user;
    // "1" is a buy and "2" a sell; the lots in the next field carry no sign of their own.
    f[14] = buySell;
    f[15] = lots;
    f[16] = "61250.50";
    f[18] = client;
    f[19] = tmid;
    f[23] = day + " 10:15:30";
    f[24] = orderNo;
    return f.join(',').toLatin1() + "\r\n";
}

} // namespace

// The commodity daily trade import of the MCX trade file, without the window.
class CommodityImportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TradeCompany> m_company;
    QTemporaryDir m_dir;

    db::Database &db() { return m_company->db(); }

    // A request that passes every check for the test company. Tests change one member at a time,
    // so a refusal can be traced to that member. Brokerage is off, which is why the expected rows
    // end in 0.
    CommodityImportRequest request(const QString &file)
    {
        CommodityImportRequest r;
        r.exchange = "MCX";
        r.tradeDate = test::TradeCompany::kDate;
        r.fileType = CommodityFileType::Csv;
        r.fileName = file;
        r.proCode = "PRO01";
        r.exchangeCode = "BRK01";
        r.calculateBrokerage = false;
        r.loginUser = "ADMIN";
        return r;
    }

    // The name is fixed and m_dir outlives a single test, so every call gives the same path; a
    // test that needs a second file beside it must use another folder.
    QString file(const QByteArray &content) { return test::writeText(m_dir.path(), "TRD20261215.CSV", content); }

    // The day's trade rows as "TRADENO CLIENT TRN_QTY UNIT ORDERNO MULTIPLIER TRN_BROK", sorted.
    QStringList trades()
    {
        QStringList out;
        auto q = db().query("SELECT TRADENO, CLIENTCODE, TRN_QTY, UNIT, ORDERNO, MULTIPLIER, TRN_BROK FROM {COTRNMAST} "
                            "WHERE EXCHANGE = 'MCX'");
        while (q.next())
            out << QStringList{q.text(0), q.text(1), q.decimal(2).toString(), q.decimal(3).toString(), q.isNull(4) ? QString() : q.text(4),
                               q.decimal(5).toString(), q.decimal(6).toString()}
                       .join(' ');
        // The query has no ORDER BY, so the sort makes the result comparable. It sorts as text,
        // which puts "101 BRK01" before "101 C001".
        out.sort();
        return out;
    }
    // A snapshot for before and after comparisons: the trade rows, the number of import legs and
    // the day's mark, so a half-done import shows in whichever of them it touched.
    QStringList tables() { return trades() << QString::number(db().scalar("SELECT COUNT(*) FROM {COIMPORTLEGS}").toInt())
                                           << db().scalar("SELECT TRDIMP FROM {DAYTASK}").toString(); }

    QByteArray dayFile()
    {
        return mcxLine("101", "FUTCOM", "T1", "2", "5", "C001", "000123")         // a sell of 5 lots
               + mcxLine("102", "OPTFUT", "T1", "1", "1", "C001", "124")          // another instrument: passed over
               + mcxLine("103", "FUTCOM", "T1", "1", "2.5", "C002", "123456789012345678") // 2 lots, 18-digit order
               + mcxLine("104", "FUTCOM", "T9", "1", "3.5", "55001", "")          // a pro trade, 4 lots
               + mcxLine("105", "FUTCOM", "", "1", "1", "C001", "125")            // no user id: not loaded
               + mcxLine("101", "FUTCOM", "T1", "2", "5", "C001", "123");         // the first trade again
    }

    // Runs inside the modal runner while the window is open. A failing check leaves this function
    // early but not the calling test, which therefore looks at the stored rows itself.
    void driveWindow(tradeimp &window, const QString &path)
    {
        tradeimp *f = &window;
        QCOMPARE(f->windowTitle(), QString("Daily Trade Import"));
        QCOMPARE(f->findChild<QLineEdit *>("Text5")->text(), QString("BRK01"));
        QCOMPARE(f->findChild<QLineEdit *>("Text4")->text(), QString("PRO01"));
        QVERIFY(!f->findChild<QCheckBox *>("Check2")->isEnabled());
        // The date goes in before the file type is chosen, because choosing the type proposes a
        // file name made from the date.
        f->findChild<QLineEdit *>("Text1")->setText("15-12-2026");
        f->chooseFileType(CommodityFileType::Csv);
        // "Using Sql Loader" reads MCX's comma-separated file only.
        QVERIFY(f->findChild<QCheckBox *>("Check2")->isEnabled());
        QCOMPARE(f->findChild<QLineEdit *>("Text2")->text(), QString("D:\\TRADES\\TRD20261215.CSV"));
        // Must follow chooseFileType, which fills this box with the proposed name and would
        // replace the path.
        f->findChild<QLineEdit *>("Text2")->setText(path);
        f->findChild<QCheckBox *>("Check1")->setChecked(false);
        ScopedRecorder rec;
        // The first question is answered no and the second yes, so one run shows both that
        // declining books nothing and that the window can be used again afterwards.
        rec.answers = {false, true};
        f->findChild<QPushButton *>("Command2")->click();
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM {COTRNMAST}").toInt(), 0);
        f->findChild<QPushButton *>("Command2")->click();
        QCOMPARE(rec.texts().value(0), QString("Import 3 trades of MCX 15-12-2026?"));
        // Texts 0 and 1 are the question asked twice, so the closing message is text 2.
        QVERIFY(rec.texts().value(2).startsWith("Trade Imported Successfully\n3 trades imported"));
        // No message may wait for an answer while a transaction is open, as that would hold it for
        // as long as the user takes.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

private Q_SLOTS:
    void init()
    {
        m_company = std::make_unique<test::TradeCompany>();
        // GOLD is the one contract set up here. Its market lot of 100 turns 5 lots into a quantity
        // of 500, and its multiplier of 10 is stored with each row. A SILVER line therefore fails
        // as a missing contract.
        db().exec("INSERT INTO {COCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT, COMULTIPLIER) "
                  "VALUES ('MCX', 'FUTCOM', 'GOLD', ?, 'FUTCOMGOLD26DEC2026', 100, 10)",
                  {QDate(2026, 12, 26)});
        // The pro terminal's row names no pro client: the pro code takes its trades.
        db().exec("INSERT INTO {COBRANCHFILE} (EXCHANGE, BRANCHCODE) VALUES ('MCX', 'T9')");
    }
    void cleanup() { m_company.reset(); }

    void defaultFileNames_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<CommodityFileType>("type");
        QTest::addColumn<QString>("name");
        // The test date is 7 March 2026, so day and month cannot be swapped unnoticed: NCDEX
        // writes 07032026, the MCX comma-separated file 20260307 and the MCX text file 0307.
        QTest::newRow("NCDEX csv") << "NCDEX" << CommodityFileType::Csv << "D:\\TRD\\NCDEX_TR01_1234_07032026.CSV";
        QTest::newRow("NCDEX text") << "NCDEX" << CommodityFileType::Text << "D:\\TRD\\TRADECOM.TXT";
        QTest::newRow("MCX csv") << "MCX" << CommodityFileType::Csv << "D:\\TRD\\TRD20260307.CSV";
        QTest::newRow("MCX text") << "MCX" << CommodityFileType::Text << "D:\\TRD\\0307TRD.TXT";
        // An empty name here stands for no proposal: the test turns a missing value into an empty
        // string before it compares.
        QTest::newRow("MCX NEAT keeps the box") << "MCX" << CommodityFileType::NeatText << "";
        QTest::newRow("NMCE keeps the box") << "NMCE" << CommodityFileType::Csv << "";
    }
    void defaultFileNames()
    {
        QFETCH(QString, exchange);
        QFETCH(CommodityFileType, type);
        QFETCH(QString, name);
        QCOMPARE(commodityTradeFileName(exchange, type, QDate(2026, 3, 7), "D:\\TRD", "1234").value_or(QString()), name);
    }

    void lotsRoundHalfToEven_data()
    {
        QTest::addColumn<QString>("lots");
        QTest::addColumn<qint64>("whole");
        // 2.5 and 3.5 are needed together: rounding halves up would give 3 and 4, cutting off 2
        // and 3, and only half to even gives 2 and 4. The last row shows that anything above the
        // half goes up.
        QTest::newRow("2.5") << "2.5" << qint64(2);
        QTest::newRow("3.5") << "3.5" << qint64(4);
        QTest::newRow("-2.5") << "-2.5" << qint64(-2);
        QTest::newRow("2.51") << "2.51" << qint64(3);
    }
    void lotsRoundHalfToEven()
    {
        QFETCH(QString, lots);
        QFETCH(qint64, whole);
        QCOMPARE(wholeLots(Decimal::fromString(lots)), whole);
    }

    // A day's file another operator put in the shared day folder is named
    // in the question; a file of another user is made by root alone.
    void theQuestionNamesAnotherUsersFile()
    {
        QTemporaryDir day;
        const QString path = test::writeText(day.path(), "TRD20261215.CSV", dayFile());
        QCOMPARE(commodityImportQuestion(planCommodityImport(db(), request(path))), QString("Import 3 trades of MCX 15-12-2026?"));
        // The part above runs for any user; changing a file's owner needs root, so the rest is
        // skipped otherwise.
        if (::geteuid() != 0)
            QSKIP("a file of another user is made by root");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The time is set to a fixed value because the question quotes it to the second.
        QVERIFY(f.setFileTime(QDateTime(QDate(2025, 6, 16), QTime(19, 36, 55)), QFileDevice::FileModificationTime));
        f.close();
        // A group of -1 leaves the group unchanged. The expected text gets the owner from userName
        // too, so it holds whether or not this id has an account.
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 54322, gid_t(-1)), 0);
        QCOMPARE(commodityImportQuestion(planCommodityImport(db(), request(path))),
                 QString("Import 3 trades of MCX 15-12-2026?\nThe file is not yours: it was written by %1 at 16-06-2025 19:36:55.")
                     .arg(userName(54322)));
    }

    // Client rows and exchange-side rows in lots times the market lot, the
    // multiplier on each, the pro trade on the pro code, the order numbers
    // whole; the file's own repeat and a second run add nothing.
    void importsTheDayOnceOnly()
    {
        const CommodityPlan plan = planCommodityImport(db(), request(file(dayFile())));
        QCOMPARE(plan.legs.size(), 3);
        QCOMPARE(plan.duplicates, qint64(1));
        QCOMPARE(plan.filtered, qint64(1));
        const CommodityResult r = applyCommodityImport(db(), plan);
        QVERIFY(r.dayMarked);
        // Each trade gives two rows of opposite quantity, while UNIT keeps the signed lots of the
        // client's side on both. Trade 101 sells 5 lots: -5 x 100 = -500 for C001 and 500 for
        // BRK01. The 2.5 lots of trade 103 become 2, so 200, and the 3.5 of trade 104 become 4, so
        // 400. The 18-digit order number would lose its last digits in a double. Trade 104 has no
        // order number, hence the two spaces.
        const QStringList golden = {
            "101 BRK01 500 -5 123 10 0",
            "101 C001 -500 -5 123 10 0",
            "103 BRK01 -200 2 123456789012345678 10 0",
            "103 C002 200 2 123456789012345678 10 0",
            "104 BRK01 -400 4  10 0",
            "104 PRO01 400 4  10 0",
        };
        QCOMPARE(trades(), golden);
        QCOMPARE(db().scalar("SELECT TRDIMP FROM {DAYTASK} WHERE EXCHANGE = 'MCX' AND DDATE = ?", {test::TradeCompany::kDate}).toString(),
                 QString("OK"));

        const CommodityPlan again = planCommodityImport(db(), request(file(dayFile())));
        QCOMPARE(again.legs.size(), 0);
        // The three trades now stored plus the file's own repeat.
        QCOMPARE(again.duplicates, qint64(4));
        // A plan without legs is still applied without a refusal, and it must not add a second day
        // task.
        applyCommodityImport(db(), again);
        QCOMPARE(trades(), golden);
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM {DAYTASK}").toInt(), 1);
    }

    // The brokerage engine prices the day's rows in place; a trade without a
    // slab keeps 0, never NULL.
    void brokerageLeavesNoNull()
    {
        CommodityImportRequest r = request(file(dayFile()));
        r.calculateBrokerage = true;
        applyCommodityImport(db(), planCommodityImport(db(), r));
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM {COTRNMAST} WHERE TRN_BROK IS NULL").toInt(), 0);
        // Three trades with two rows each: pricing changes rows but adds none.
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM {COTRNMAST}").toInt(), 6);
    }

    void badInputWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        // A sound first line before each bad one: if lines were booked as they are read, this
        // trade would be left behind and the snapshot would differ.
        const QByteArray good = mcxLine("101", "FUTCOM", "T1", "2", "5", "C001", "1");
        QTest::newRow("another date") << good + mcxLine("102", "FUTCOM", "T1", "1", "1", "C001", "2", "14 DEC 2026")
                                      << "File Doesn't belong to given date (line 2)";
        // The line ends after its fifth field, so reading the later fields without a length check
        // would run past the end.
        QTest::newRow("short line") << good + QByteArray("103,x,y,FUTCOM,GOLD\n") << "Line 2 of the trade file: 5 fields";
        QTest::newRow("unknown contract") << good + mcxLine("102", "FUTCOM", "T1", "1", "1", "C001", "2", "15 DEC 2026", "SILVER")
                                          << "Some Contracts are Missing";
        QTest::newRow("unknown client") << good + mcxLine("102", "FUTCOM", "T1", "1", "1", "ZZ9", "2")
                                        << "Line 2 of the trade file: no client has the code \"ZZ9\"";
        QTest::newRow("trade number") << good + mcxLine("1A2", "FUTCOM", "T1", "1", "1", "C001", "2")
                                      << "the trade number \"1A2\" is no number";
    }
    void badInputWritesNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        const QStringList before = tables();
        try {
            // Planning and applying share one try, so the test does not say which of them refuses,
            // just that nothing is stored.
            applyCommodityImport(db(), planCommodityImport(db(), request(file(content))));
            QFAIL("imported");
        } catch (const Refusal &e) {
            QVERIFY2(e.text().contains(text), qPrintable(e.text()));
        }
        QCOMPARE(tables(), before);
    }

    void refusesWithoutFileOrCodes()
    {
        CommodityImportRequest r = request(m_dir.filePath("none.csv"));
        QVERIFY_THROWS_EXCEPTION(Refusal, planCommodityImport(db(), r));
        // Starts again from a good request, so the unknown exchange code is the one thing wrong.
        r = request(file(dayFile()));
        r.exchangeCode = "NOPE";
        try {
            planCommodityImport(db(), r);
            QFAIL("planned");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QString("Invalid Client Code!"));
            // The refusal names the box to go back to; Text5 is where driveWindow finds the
            // exchange code.
            QCOMPARE(e.field(), QString("Text5"));
        }
    }

    // A failure at any statement of the import leaves the tables as they were.
    void failureAtEveryStatementLeavesNothing()
    {
        // One plan serves all rounds. That works because each failed round must leave the tables
        // as the plan found them.
        const CommodityPlan plan = planCommodityImport(db(), request(file(dayFile())));
        const QStringList before = tables();
        for (int n = 1;; ++n) {
            // Ends the loop with a failure if the import never gets through, instead of running
            // forever.
            QVERIFY(n < 200);
            // Round n lets statement n fail. Once n is past the last statement of the import
            // nothing fails, done is set and the loop ends, so new statements are covered without
            // a change here.
            db().failStatement(n);
            bool done = false;
            try {
                applyCommodityImport(db(), plan);
                done = true;
            } catch (const std::exception &) {
            }
            // Switched off before the checks below, whose own queries could otherwise be the ones
            // to fail.
            db().failStatement(0);
            if (done)
                break;
            // Equal tables are not enough: a transaction left open would disturb the next round.
            QCOMPARE(db::Database::openTransactions(), 0);
            QCOMPARE(tables(), before);
        }
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM {COTRNMAST}").toInt(), 6);
    }

    // A plan made before another run of the day took the same trades is
    // refused, naming who ran it and when (it named nobody).
    void planOverTakenIsRefusedNamingWhoImported()
    {
        // Holds the clock at 10:00:00, since the refusal quotes the time of the other run.
        const db::ScopedClock clock(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        const CommodityPlan first = planCommodityImport(db(), request(file(dayFile())));
        CommodityImportRequest other = request(file(dayFile()));
        other.loginUser = "op2";
        applyCommodityImport(db(), planCommodityImport(db(), other));
        // Taken after the other run, whose rows must stay; what is checked is that the refused
        // plan adds nothing to them.
        const QStringList after = tables();
        try {
            applyCommodityImport(db(), first);
            QFAIL("imported over the other run");
        } catch (const Refusal &e) {
            // The login was given as op2 and is shown in capitals.
            QCOMPARE(e.text(), QString("Another import of MCX 15-12-2026 ran meanwhile, by OP2 on 15-12-2026 at 10:00:00. Import the file again."));
        }
        QCOMPARE(tables(), after);
    }

    // A run of the day between the question and OK made the import read its
    // file again, and what the file's writer changed meanwhile (a trade's
    // lots) was booked; with no run between, the trades the question counted
    // were booked with no word of the change. A file changed since the
    // question, to another size or to other bytes under the same size and
    // time, is refused naming it either way.
    void aFileChangedAfterTheQuestion_data()
    {
        QTest::addColumn<bool>("otherRunBetween");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<bool>("keepTime");
        QTest::addColumn<QString>("change");
        // The new text is 14 characters against 16, so the size alone gives the change away.
        QTest::newRow("a run between, another size") << true << QByteArray(",1,777,0.5000,") << false << "its size went from ";
        // 7.5 is as long as 2.5 and the time is kept, so only comparing the content can find this
        // change.
        QTest::newRow("a run between, the same size and time")
            << true << QByteArray(",1,7.5,61250.50,") << true << "its content is not what was counted";
        // (booked as the question counted it, with no word of the change)
        QTest::newRow("no run between, another size") << false << QByteArray(",1,777,0.5000,") << false << "its size went from ";
        QTest::newRow("no run between, the same size and time")
            << false << QByteArray(",1,7.5,61250.50,") << true << "its content is not what was counted";
    }
    void aFileChangedAfterTheQuestion()
    {
        QFETCH(bool, otherRunBetween);
        QFETCH(QByteArray, to);
        QFETCH(bool, keepTime);
        QFETCH(QString, change);
        const QString path = file(dayFile());
        const CommodityPlan plan = planCommodityImport(db(), request(path));
        if (otherRunBetween) {
            // The other run reads its own file in a subfolder, because writing it beside the first
            // would replace the planned file. Its trade 201 is not in the plan, so the two runs
            // share no trade.
            QVERIFY(QDir(m_dir.path()).mkpath("other"));
            CommodityImportRequest other = request(test::writeText(m_dir.filePath("other"), "TRD20261215.CSV",
                                                                   mcxLine("201", "FUTCOM", "T1", "1", "1", "C002", "900")));
            other.loginUser = "op2";
            applyCommodityImport(db(), planCommodityImport(db(), other));
        }
        const QStringList before = tables();
        // This text occurs once in dayFile, in trade 103, the buy of 2.5 lots. The result is
        // checked because without a replacement the test would prove nothing.
        QVERIFY(test::rewriteFile(path, ",1,2.5,61250.50,", to, keepTime));
        try {
            applyCommodityImport(db(), plan);
            QFAIL("the changed file was booked");
        } catch (const Refusal &e) {
            // With a run between, the changed file is still what is reported, not the other
            // import. Both arguments are filled in one pass, so a percent sign in the path is not
            // taken for a place marker.
            QVERIFY2(e.text().startsWith(QString("The trade file %1 changed after the question was asked (%2").arg(path, change)),
                     qPrintable(e.text()));
            QVERIFY(e.text().endsWith("). Nothing was imported: import the file again."));
        }
        QCOMPARE(tables(), before);
    }

    // The window opens from the trade import window's menu, proposes the
    // day's file, asks before it imports and says what it did.
    void importsThroughTheWindow()
    {
        Session session;
        // The window works on a connection of its own, so the rows counted through db() at the end
        // are seen from outside it.
        session.con3 = m_company->testDb().openAnother();
        session.exchanges = {"NSE", "MCX", "NCDEX"};
        session.exchange = "MCX";
        session.LoginUser = "ADMIN";
        const QString path = file(dayFile());
        bool opened = false;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            auto *f = qobject_cast<tradeimp *>(&d);
            if (!f)
                return 0;
            opened = true;
            driveWindow(*f, path);
            return 0;
        });
        FrmFAndOTradeImport w(session);
        w.findChild<QAction *>("m_tradeimp")->trigger();
        // Without this a menu entry that opens nothing would skip all the checks in driveWindow
        // unnoticed.
        QVERIFY(opened);
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM {COTRNMAST}").toInt(), 6);
    }
};

KOVRA_TEST(CommodityImportTest)
#include "CommodityImportTest.moc"
