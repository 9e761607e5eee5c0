/*
 * Loads opening position files of MCX and NCDEX into a fresh database and checks the stored
 * positions, the opening trades and the texts shown to the operator. A load has two steps:
 * planOpeningPositions turns a request into a plan, and applyOpeningPositions writes that plan.
 * Tests use run() when nothing has to happen between the two, and hold the plan themselves to look
 * at the question or to change something before the write. Tables are read back as sorted text
 * lines, so a whole day is compared at once, and a refused or failed load is judged by snapshots
 * taken before and after it.
 */
#include "TestDb.h"
#include "TestMain.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "positions/OpeningPositions.h"
#include "positions/forms/PS03_OpnPos.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::positions;

namespace {

// Without KOVRA_FIXTURES in the environment the path becomes relative to the working directory, so
// the files are found only when the test starts in the right place.
QString fixture(const QString &name)
{
    return QDir(qEnvironmentVariable("KOVRA_FIXTURES")).filePath(QStringLiteral("positions/") + name);
}

// The chosen day of every request. It has to match the 15DEC2026 dates inside the position files
// and lies before the expiry of both contracts that init() stores.
const QDate kDay(2026, 12, 15);

} // namespace

// The commodity position files of a day and the opening trades generated from them.
class OpeningPositionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDb> m_t;
    // Lives as long as the test object, not one test: cleanup() leaves it alone, and each data row
    // that writes pos.csv there overwrites the last one.
    QTemporaryDir m_dir;

    // Valid only between init() and cleanup(), since m_t is empty outside them.
    db::Database &db() { return m_t->db(); }

    // The codes are those init() stores: PRO01 is the pro code and BRK01 the clearing member of
    // both exchanges. Tests change single fields of the returned request to reach the other cases.
    OpeningRequest request(const QString &exchange, const QString &file, bool generate = true)
    {
        OpeningRequest r;
        r.exchange = exchange;
        r.date = kDay;
        r.path = fixture(file);
        r.proCode = "PRO01";
        r.exchangeCode = "BRK01";
        r.generate = generate;
        r.loginUser = "ADMIN";
        return r;
    }

    // Plans and writes with nothing in between, so a refusal from either step reaches the caller
    // in the same way.
    OpeningResult run(const OpeningRequest &r) { return applyOpeningPositions(db(), planOpeningPositions(db(), r)); }

    // "CLIENTCD CONTNAME NETQTY CLOSPRICE SETTPRICE", sorted.
    QStringList positions(const QString &exchange)
    {
        QStringList out;
        // A NULL settlement price is written as "-", which keeps it apart from a price of 0. The
        // rows are not limited to a date, so anything left of another day would show up too.
        auto q = db().query("SELECT CLIENTCD, CONTNAME, NETQTY, CLOSPRICE, SETTPRICE FROM {POS_OPN} WHERE EXCHANGE = ?", {exchange});
        while (q.next())
            out << QStringList{q.text(0), q.text(1), q.decimal(2).toString(), q.decimal(3).toString(),
                               q.isNull(4) ? QString("-") : q.decimal(4).toString()}
                       .join(' ');
        out.sort();
        return out;
    }
    // "CLIENTCODE BUYSELLIND TRN_QTY TRADEPRICE MULTIPLIER SECURITYNAME paired", sorted.
    QStringList openingTrades(const QString &exchange)
    {
        QStringList out;
        // The subquery looks up the row that PAIR_SLNO points to and counts it only when its
        // quantity is the exact opposite. For a client long 6, the BRK01 row of 6 points to the
        // client's row of -6 and reads "paired"; the client's own row reads "-". A link to a wrong
        // row or quantity would turn "paired" into "-".
        auto q = db().query("SELECT T.CLIENTCODE, T.BUYSELLIND, T.TRN_QTY, T.TRADEPRICE, T.MULTIPLIER, T.SECURITYNAME, "
                            "(SELECT COUNT(*) FROM {COTRNMAST} P WHERE P.TRN_SLNO = T.PAIR_SLNO AND P.TRN_QTY = -T.TRN_QTY) "
                            "FROM {COTRNMAST} T WHERE T.EXCHANGE = ? AND T.TRADESTATUS = 'CF' AND T.REMARK = 'PS03'",
                            {exchange});
        while (q.next())
            out << QStringList{q.text(0), q.text(1), q.decimal(2).toString(), q.decimal(3).toString(), q.decimal(4).toString(),
                               q.text(5), q.integer(6) == 1 ? QString("paired") : QString("-")}
                       .join(' ');
        out.sort();
        return out;
    }
    // Snapshot of both exchanges for before and after comparisons. Duplicate rows stay in the
    // list, so a day loaded twice differs from one loaded once.
    QStringList tables() { return positions("MCX") + openingTrades("MCX") + positions("NCDEX") + openingTrades("NCDEX"); }

    // Returns the refusal's text, or a null string when the load went through, in which case the
    // tables have changed. Exceptions of other types pass on and fail the test.
    QString refusalOf(const OpeningRequest &r)
    {
        try {
            run(r);
        } catch (const Refusal &e) {
            return e.text();
        }
        return QString();
    }

    // Expected lines must be in sorted order, as positions() returns them. The silver line and the
    // flat C003 line are stored as positions although neither leads to a trade.
    const QStringList mcxPositions{"C001 FUTCOMGOLD26DEC2026 6 61300 61300", "C001 FUTCOMSILVER26DEC2026 2 75000 75000",
                                   "C002 FUTCOMGOLD26DEC2026 -3 61300 61300", "C003 FUTCOMGOLD26DEC2026 0 61300 61300"};
    // Side 1 goes with a negative quantity and side 2 with a positive one. C001 is long 6, so its
    // closing row is 1 with -6 and BRK01 takes 2 with 6; C002 is short 3, so its row is 2 with 3
    // and BRK01 takes 1 with -3.
    const QStringList mcxTrades{"BRK01 1 -3 61300 10 FUTCOMGOLD26DEC2026 paired", "BRK01 2 6 61300 10 FUTCOMGOLD26DEC2026 paired",
                                "C001 1 -6 61300 10 FUTCOMGOLD26DEC2026 -", "C002 2 3 61300 10 FUTCOMGOLD26DEC2026 -"};

private Q_SLOTS:
    void init()
    {
        // Runs before each test and each data row, so no test sees rows of another. The schema has
        // to be in place before the inserts below.
        m_t = std::make_unique<test::TestDb>();
        schema::upgrade(db());
        for (const char *x : {"MCX", "NCDEX"})
            db().exec("INSERT INTO {CUPARA} (EXCHANGE, COMCMID, PROCODE) VALUES (?, 'BRK01', 'PRO01')", {QString::fromLatin1(x)});
        db().exec("INSERT INTO {USERFILE} (USERID) VALUES ('ADMIN')");
        for (const char *c : {"BRK01", "PRO01", "C001", "C002", "C003"})
            db().exec("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)", {QString::fromLatin1(c), QString::fromLatin1(c)});
        // Lets the NCDEX file name this client by its short code SC1; the row is stored for NCDEX
        // alone.
        db().exec("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, SHORTCODE) VALUES ('C001', 'NCDEX', 'SC1')");
        // There is no silver contract on purpose of the count below: the MCX file's silver line is
        // the one that plan.withoutContract reports.
        const QString contract = "INSERT INTO {COCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT, COMULTIPLIER) "
                                 "VALUES (?, 'FUTCOM', ?, ?, ?, ?, ?)";
        // Lot and multiplier differ (100 and 10 here, 10 and 1 for NCDEX), so the expected trades
        // show that MULTIPLIER comes from COMULTIPLIER and not from MKTLOT.
        db().exec(contract, {"MCX", "GOLD", QDate(2026, 12, 26), "FUTCOMGOLD26DEC2026", 100, 10});
        db().exec(contract, {"NCDEX", "SOYBEAN", QDate(2026, 12, 18), "FUTCOMSOYBEAN18DEC2026", 10, 1});
    }
    void cleanup() { m_t.reset(); }

    // A long and a short position give their pairs at the close, closing
    // on the client's row and opening on the clearing member's; a flat
    // position and one of an unknown contract give none.
    void mcxFileGivesOpeningPairs()
    {
        const OpeningPlan plan = planOpeningPositions(db(), request("MCX", "MCX_OPEN_15122026.csv"));
        QCOMPARE(plan.withoutContract, qint64(1));
        // Four lines yield two opening trades: silver has no contract and C003 is flat. Each
        // opening trade has its reverse, so the table later holds four trade rows.
        QCOMPARE(openingQuestion(plan), QString("Load 4 position lines of MCX 15-12-2026 and generate 2 opening trades with their "
                                                "reverse trades on BRK01?"));
        const OpeningResult r = applyOpeningPositions(db(), plan);
        QCOMPARE(r.pairs, qint64(2));
        QCOMPARE(positions("MCX"), mcxPositions);
        QCOMPARE(openingTrades("MCX"), mcxTrades);
        QVERIFY(openingDone(plan, r).startsWith("Open Position Generated Successfully\n4 position rows loaded, 2 opening trades"));
    }

    // NCDEX's own-account line takes the pro code and a short code its client; no settlement price.
    void ncdexFileMapsItsCodes()
    {
        run(request("NCDEX", "NCDEX_OPEN_15122026.csv"));
        QCOMPARE(positions("NCDEX"), (QStringList{"C001 FUTCOMSOYBEAN18DEC2026 20 4360 -", "C002 FUTCOMSOYBEAN18DEC2026 30 4360 -",
                                                  "PRO01 FUTCOMSOYBEAN18DEC2026 -10 4360 -"}));
        // Three positions give three pairs. The own-account position of -10 is closed by PRO01
        // buying 10 and opened again on BRK01 as -10, just as for a client.
        QCOMPARE(openingTrades("NCDEX"),
                 (QStringList{"BRK01 1 -10 4360 1 FUTCOMSOYBEAN18DEC2026 paired", "BRK01 2 20 4360 1 FUTCOMSOYBEAN18DEC2026 paired",
                              "BRK01 2 30 4360 1 FUTCOMSOYBEAN18DEC2026 paired", "C001 1 -20 4360 1 FUTCOMSOYBEAN18DEC2026 -",
                              "C002 1 -30 4360 1 FUTCOMSOYBEAN18DEC2026 -", "PRO01 2 10 4360 1 FUTCOMSOYBEAN18DEC2026 -"}));
    }

    // The day loaded again replaces its rows and its pairs (they were
    // added twice), and "Delete Only" clears the day of its exchange only.
    void reloadAndDeleteReplaceTheDay()
    {
        run(request("MCX", "MCX_OPEN_15122026.csv"));
        run(request("NCDEX", "NCDEX_OPEN_15122026.csv"));
        // Kept to show that neither the MCX reload nor the MCX delete touches the other exchange
        // on the same day.
        const QStringList ncdex = positions("NCDEX") + openingTrades("NCDEX");
        const OpeningPlan again = planOpeningPositions(db(), request("MCX", "MCX_OPEN_15122026.csv"));
        QVERIFY(openingQuestion(again).startsWith("Position File Already Imported for this Date!\n"));
        applyOpeningPositions(db(), again);
        QCOMPARE(positions("MCX"), mcxPositions);
        QCOMPARE(openingTrades("MCX"), mcxTrades);

        OpeningRequest clear = request("MCX", "none.csv");
        clear.deleteOnly = true;
        const OpeningPlan plan = planOpeningPositions(db(), clear);
        const OpeningResult r = applyOpeningPositions(db(), plan);
        // The deletion counts single rows, so the two pairs are reported as 4 opening trades,
        // while a load reports them as 2.
        QCOMPARE(openingDone(plan, r), QString("Import Cancelled Successfully\n4 position rows and 4 opening trades deleted"));
        QVERIFY(positions("MCX").isEmpty());
        QVERIFY(openingTrades("MCX").isEmpty());
        QCOMPARE(positions("NCDEX") + openingTrades("NCDEX"), ncdex);
        // The same request is planned afresh here and now finds an empty day, which is refused
        // rather than reported as a deletion of 0 rows.
        QCOMPARE(refusalOf(clear), QString("No position rows of MCX 15-12-2026 to delete"));
    }

    // Two operators asked about the same day's file: the one who answers
    // later is refused, told who loaded it and when (told nobody).
    void aLoadOvertakenSinceItsQuestionNamesTheOtherOperator()
    {
        // Fixes the import time that the refusal quotes. It is in another year than the position
        // day, so the two dates in the text cannot be confused.
        const db::ScopedClock clock(QDateTime(QDate(2025, 6, 16), QTime(10, 30)));
        // This plan must be made before the other operator's run, because it has to describe the
        // day as it was when the question was asked.
        const OpeningPlan mine = planOpeningPositions(db(), request("MCX", "MCX_OPEN_15122026.csv"));
        OpeningRequest theirs = request("MCX", "MCX_OPEN_15122026.csv");
        theirs.loginUser = "ANITA";
        run(theirs);
        // Taken after ANITA's load: the refused plan must leave her rows standing, not bring back
        // the empty day.
        const QStringList loaded = positions("MCX") + openingTrades("MCX");
        QString told;
        try {
            applyOpeningPositions(db(), mine);
        } catch (const Refusal &e) {
            told = e.text();
        }
        QCOMPARE(told,
                 QString("The positions of MCX 15-12-2026 changed meanwhile: MCX 15-12-2026 was imported by ANITA on 16-06-2025 at 10:30:00 "
                         "since the question: nothing was posted. Look at the day's positions first; import again only to replace them."));
        QCOMPARE(positions("MCX") + openingTrades("MCX"), loaded);
    }

    // The load made its plan again after the question, reading the file
    // again: what its writer changed meanwhile was loaded. A file changed
    // since the question, to another size or to other bytes under the same
    // size and time, is refused naming it, and the day stays as it was.
    void aFileChangedAfterTheQuestionLoadsNothing_data()
    {
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<bool>("keepTime");
        QTest::addColumn<QString>("change");
        // The replaced text is ",,,10,612000,": putting 300 for 10 makes the file one byte longer,
        // while 30 for 10 keeps the length. With the time kept as well, only the content can give
        // the second change away.
        QTest::newRow("another size") << QByteArray(",,,300,612000,") << false << "its size went from ";
        QTest::newRow("the same size and time") << QByteArray(",,,30,612000,") << true << "its content is not what was counted";
    }
    void aFileChangedAfterTheQuestionLoadsNothing()
    {
        QFETCH(QByteArray, to);
        QFETCH(bool, keepTime);
        QFETCH(QString, change);
        QTemporaryDir day;
        const QString path = day.filePath("MCX_OPEN_15122026.csv");
        // Works on a copy, since the file is rewritten below and other tests read the fixture.
        QVERIFY(QFile::copy(fixture("MCX_OPEN_15122026.csv"), path));
        OpeningRequest r = request("MCX", "MCX_OPEN_15122026.csv");
        r.path = path;
        const OpeningPlan plan = planOpeningPositions(db(), r);
        const QStringList before = tables();
        QVERIFY(test::rewriteFile(path, ",,,10,612000,", to, keepTime));
        QString told;
        try {
            applyOpeningPositions(db(), plan);
        } catch (const Refusal &e) {
            told = e.text();
        }
        // Both arguments go into one arg() call, so a percent sign in the temporary path is not
        // taken for a placeholder.
        QVERIFY2(told.startsWith(QString("The position file %1 changed after the question was asked (%2").arg(path, change)), qPrintable(told));
        QVERIFY(told.endsWith("). Nothing was imported: import the file again."));
        QCOMPARE(tables(), before);
    }

    void badInputChangesNothing_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QByteArray>("content");
        // Only whether this is empty matters: an empty value clears the exchange code of the
        // request, and "ok" leaves the codes of request() as they are.
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QString>("text");
        QFile f(fixture("MCX_OPEN_15122026.csv"));
        f.open(QIODevice::ReadOnly);
        const QByteArray good = f.readAll();
        QByteArray later = good;
        later.replace("15DEC2026,CM9,55001,C,C002", "14DEC2026,CM9,55001,C,C002");
        QTest::newRow("codes missing") << "MCX" << good << "" << "PRO Code or Exchange Code is Missing!";
        QTest::newRow("first line of another day") << "MCX" << QByteArray(good).replace(0, 9, "14DEC2026") << "ok"
                                                   << "File Doesn't Belong to given Date";
        // Only the first line's date was read: a later line of another day went in.
        QTest::newRow("later line of another day") << "MCX" << later << "ok"
                                                   << "Line 2 of the file: the line is dated 14-12-2026, not the chosen date 15-12-2026";
        QTest::newRow("short line") << "MCX" << (good + "15DEC2026,CM9\n") << "ok" << "Line 5 of the file: ";
        QTest::newRow("unknown client") << "MCX" << QByteArray(good).replace("C002", "ZZ9") << "ok"
                                        << "Line 2 of the file: no client has the code \"ZZ9\"";
        // A number past any amount, and a NUL: refused naming the line (they
        // stopped the run with a bare "Not a number" or a database refusal).
        const QByteArray nines = "-" + QByteArray(40, '9');
        QTest::newRow("overlong number") << "MCX" << QByteArray(good).replace(",-90", QByteArray(",").append(nines)) << "ok"
                                         << "Line 2 of the file: not a number: \"" + QString::fromLatin1(nines) + "\".";
        // The literal is split because "\02" would be read as one octal escape. The length of 4 is
        // needed as well: without it the array would end at the NUL and hold just "C0".
        QTest::newRow("NUL in a code") << "MCX" << QByteArray(good).replace("C002", QByteArray("C0\0" "2", 4)) << "ok"
                                       << "Line 2 of the file: the line holds a NUL character (code 0).";
        QTest::newRow("another exchange") << "NSE" << good << "ok" << "The position files of MCX and NCDEX only are read here";
    }
    void badInputChangesNothing()
    {
        QFETCH(QString, exchange);
        QFETCH(QByteArray, content);
        QFETCH(QString, codes);
        QFETCH(QString, text);
        // Gives the snapshot some rows, so a refused load that cleared or altered the NCDEX day
        // would be noticed; with empty tables it would not.
        run(request("NCDEX", "NCDEX_OPEN_15122026.csv"));
        const QStringList before = tables();
        const QString path = QDir(m_dir.path()).filePath("pos.csv");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
        // Closing writes out the buffered content before the load reads the file.
        out.close();
        OpeningRequest r = request(exchange, QString());
        r.path = path;
        if (codes.isEmpty())
            r.exchangeCode.clear();
        const QString got = refusalOf(r);
        QVERIFY2(got.startsWith(text), qPrintable(got));
        QCOMPARE(tables(), before);
    }

    // The reverse trades need the clearing member (they were booked on an empty client).
    void noClearingMemberRefusesTheTrades()
    {
        db().exec("UPDATE {CUPARA} SET COMCMID = NULL WHERE EXCHANGE = 'MCX'");
        QVERIFY(refusalOf(request("MCX", "MCX_OPEN_15122026.csv")).startsWith("The exchange MCX has no clearing member code"));
        // With generate off the same file loads, which shows that the missing clearing member
        // stops the trades and not the positions.
        run(request("MCX", "MCX_OPEN_15122026.csv", false));
        QCOMPARE(positions("MCX"), mcxPositions);
        QVERIFY(openingTrades("MCX").isEmpty());
    }

    // A failure at any statement leaves the day as it was: the earlier rows
    // and pairs kept, none of the new ones half written.
    void failureAtEveryStatementLeavesTheDay()
    {
        run(request("MCX", "MCX_OPEN_15122026.csv"));
        // Marks the old rows. The reload brings the same file, so without the changed price a
        // half-finished replacement could look just like the untouched day.
        db().exec("UPDATE {POS_OPN} SET CLOSPRICE = 1");
        const QStringList before = tables();
        const OpeningPlan plan = planOpeningPositions(db(), request("MCX", "MCX_OPEN_15122026.csv"));
        // Fails the first statement, then the second, and so on, until n is past the last
        // statement of the load and it completes. The one plan serves every round, because each
        // failed round must leave the day as planned. The limit of 200 ends the test should the
        // load never succeed.
        for (int n = 1;; ++n) {
            QVERIFY(n < 200);
            db().failStatement(n);
            bool done = false;
            try {
                applyOpeningPositions(db(), plan);
                done = true;
            } catch (const std::exception &) {
            }
            // Switched off before the checks, as tables() runs statements of its own.
            db().failStatement(0);
            if (done)
                break;
            QCOMPARE(db::Database::openTransactions(), 0);
            QCOMPARE(tables(), before);
        }
        // The last round succeeded, so the marked price of 1 must have given way to the file's
        // 61300.
        QCOMPARE(positions("MCX"), mcxPositions);
        QCOMPARE(openingTrades("MCX"), mcxTrades);
    }

    // The window asks, then says what it did; it opens by its name.
    void importsThroughTheWindow()
    {
        Session session;
        session.con3 = m_t->openAnother();
        session.exchanges = {"MCX", "NCDEX"};
        session.exchange = "MCX";
        session.LoginUser = "ADMIN";
        QVERIFY(ui::hasForm("PS03_OpnPos"));
        // Made without a parent, so the pointer here is the only owner. It is declared after the
        // session and is therefore destroyed before it.
        std::unique_ptr<QWidget> w(ui::formFor("PS03_OpnPos")(session, nullptr));
        auto *f = qobject_cast<PS03_OpnPos *>(w.get());
        QVERIFY(f);
        f->findChild<QLineEdit *>("DTP1")->setText("15-12-2026");
        f->findChild<QLineEdit *>("Text1")->setText(fixture("MCX_OPEN_15122026.csv"));
        f->findChild<QLineEdit *>("Text3")->setText("PRO01");
        f->findChild<QLineEdit *>("Text4")->setText("BRK01");
        f->findChild<QCheckBox *>("Check2")->setChecked(true);
        ScopedRecorder rec;
        // The first click is answered no and must load nothing; the second is answered yes. That
        // makes three texts: two questions and the closing message at index 2.
        rec.answers = {false, true};
        f->findChild<QPushButton *>("Command2")->click();
        QVERIFY(positions("MCX").isEmpty());
        f->findChild<QPushButton *>("Command2")->click();
        QCOMPARE(rec.texts().size(), 3);
        QVERIFY(rec.texts().at(2).startsWith("Open Position Generated Successfully"));
        // No message may appear while a transaction is open, since it would stay open for as long
        // as the operator takes to answer.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(openingTrades("MCX"), mcxTrades);
        QCOMPARE(f->findChild<QLineEdit *>("Text2")->text(), QString("4 Records"));
    }
};

KOVRA_TEST(OpeningPositionsTest)
#include "OpeningPositionsTest.moc"
