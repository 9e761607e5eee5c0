#include "TestMain.h"
#include "TradeImportFixture.h"

#include "brokerage/PerTradeBrokerage.h"
#include "core/SharedFile.h"
#include "tradeimport/Dispatch.h"
#include "tradeimport/ReaderTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <unistd.h>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::tradeimport;


namespace importruntest {

const QString kNseFile = QStringLiteral("X_15122026_90871.TXT");

// Everything an import can write, as one comparable text.
QString tables(db::Database &db)
{
    QStringList parts;
    for (const char *t : {"CUTRNMAST", "CUCTRNMAST", "IMPORTLEGS", "CUCONTRACTS"}) {
        auto q = db.query(QStringLiteral("SELECT COUNT(*), SUM(TRN_QTY) FROM {%1}").arg(QLatin1String(t)).replace(
            QStringLiteral("SUM(TRN_QTY) FROM {CUCONTRACTS}"), QStringLiteral("SUM(MKTLOT) FROM {CUCONTRACTS}")));
        q.next();
        parts << QStringLiteral("%1=%2/%3").arg(QLatin1String(t), q.text(0), q.decimal(1).toString());
    }
    return parts.join(QLatin1Char(' '));
}

void mapAll(TradeCompany &c)
{
    c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
    c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("202"), QStringLiteral("C002"));
    c.terminal(QStringLiteral("NSE"), QStringLiteral("P"), QStringLiteral("AB"), QStringLiteral("C003"));
}

// The NSE file of the child's arguments (after the company's), imported by `user`.
ImportRequest nseImport(const QStringList &args, const QString &user)
{
    ImportRequest r;
    r.exchange = QStringLiteral("NSE");
    r.tradeDate = TradeCompany::kDate;
    r.fileType = FileType::FtpFile;
    r.fileName = args.value(2);
    r.proCode = QStringLiteral("PRO01");
    r.brokerCode = QStringLiteral("BRK01");
    r.memberId = QStringLiteral("90871");
    r.loginUser = user;
    return r;
}

// Imports the NSE file unattended and prints the outcome: a child process of
// the concurrency test.
int importOnce(const QStringList &args)
{
    auto db = TestDb::openFromArgs(args);
    ImportRequest r = nseImport(args, QStringLiteral("ADMIN"));
    r.quiet = true;
    ImportRun run(*db, {});
    const ImportOutcome out = run.run(r, {});
    QTextStream(stdout) << int(out.kind) << ' ' << out.imported << ' ' << out.rejected << '\n';
    return 0;
}

// The same as the operator OP<n>, who answers the question once every
// operator of the race is asked: the company's arguments, the file, a folder
// for the answers, n and how many operators there are. Prints the outcome,
// then its message.
int importConfirmed(const QStringList &args)
{
    auto db = TestDb::openFromArgs(args);
    const ImportRequest r = nseImport(args, QStringLiteral("OP") + args.value(4));
    const QDir answers(args.value(3));
    const int operators = args.value(5).toInt();
    const ImportOutcome out = ImportRun(*db, {}).run(r, [&](const ImportOutcome &) {
        QFile asked(answers.filePath(QStringLiteral("asked-") + args.value(4)));
        if (!asked.open(QIODevice::WriteOnly))
            return false;
        asked.close();
        for (int i = 0; i < 3000 && answers.entryList({QStringLiteral("asked-*")}, QDir::Files).size() < operators; ++i)
            QThread::msleep(20);
        return true;
    });
    QTextStream(stdout) << int(out.kind) << ' ' << out.imported << ' ' << out.rejected << '\n' << out.message << '\n';
    return 0;
}

// The trade rows as priced, one line each in a fixed order (with their
// quantity, or without it).
QStringList pricedRows(TradeCompany &c, bool withQuantity)
{
    QStringList rows;
    auto q = c.db().query(QStringLiteral("SELECT TRADENO, CLIENTCODE, %1CAST(BROKROUND AS TEXT), BROKTYPE, BROKRECAL, "
                                         "CAST(TRN_BROK AS TEXT), CAST(NETPRICE AS TEXT) FROM {CUTRNMAST} "
                                         "ORDER BY TRADENO, CLIENTCODE, TRN_QTY")
                              .arg(withQuantity ? QStringLiteral("CAST(TRN_QTY AS TEXT), ") : QString()));
    const int columns = withQuantity ? 8 : 7;
    while (q.next()) {
        QStringList r;
        for (int i = 0; i < columns; ++i)
            r << q.text(i);
        rows << r.join(QLatin1Char(' '));
    }
    return rows;
}

// The import run with each client priced apart by the brokerage engine.
bool importedClientByClient(TradeCompany &c, const ImportRequest &r)
{
    ImportRun byClient(c.db(), {});
    byClient.setBrokerage([](db::Database &db, const QString &table, const QString &client, const QDate &date, const QString &x) {
        brokerage::ImportBrokerage(db, table, client, date, x);
    });
    return byClient.run(r, {}).ok();
}

} // namespace importruntest
using namespace importruntest;

KOVRA_CHILD(importOnce, importOnce)
KOVRA_CHILD(importConfirmed, importConfirmed)

class ImportRunTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checksComeFirst_data()
    {
        QTest::addColumn<QString>("pro");
        QTest::addColumn<QString>("broker");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        QTest::newRow("no pro code, no broker code: the pro code first") << "" << "" << "NSE" << "Pro A/c Code is Missing!" << "Text2";
        QTest::newRow("no broker code") << "PRO01" << "" << "NSE" << "Exchange Code is Missing!" << "Text3";
        QTest::newRow("broker code not a client") << "PRO01" << "NOBODY" << "NSE" << "Invalid Exchange/Broker Code!" << "Text3";
        QTest::newRow("MCX date under the lock") << "PRO01" << "BRK01" << "MCX"
                                                 << "Data is Locked for this date! Contact ADMIN to Release Lock " << "Text1";
        QTest::newRow("BSE dates are never locked") << "PRO01" << "BRK01" << "BSE" << "" << "";
    }
    void checksComeFirst()
    {
        QFETCH(QString, pro);
        QFETCH(QString, broker);
        QFETCH(QString, exchange);
        QFETCH(QString, message);
        QFETCH(QString, field);
        TradeCompany c;
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ?"), {QDate(2026, 12, 31)});
        auto r = c.request(exchange, FileType::FtpFile, QStringLiteral("/nonexistent.txt"));
        r.proCode = pro;
        r.brokerCode = broker;
        const qint64 before = c.db().statementCount();
        const ImportOutcome out = c.run(r);
        QCOMPARE(db::Database::openTransactions(), 0);
        if (message.isEmpty()) {
            // past the checks: the BSE reader looks for its file
            QCOMPARE(out.message, QStringLiteral("Trade File is Missing or Invalid"));
            return;
        }
        QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
        QCOMPARE(out.message, message);
        QCOMPARE(out.field, field);
        QVERIFY(c.db().statementCount() - before < 10);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {DAYLOCK}")), 0);
    }

    void dispatchTable_data()
    {
        QTest::addColumn<FileType>("type");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("speedy");
        QTest::addColumn<bool>("qub");
        QTest::addColumn<QString>("reader");
        QTest::newRow("NSE FTP speedy") << FileType::FtpFile << "NSE" << true << false << "FOimportFTP_New";
        QTest::newRow("NSE FTP row by row") << FileType::FtpFile << "NSE" << false << false << "FOimportFTP";
        QTest::newRow("MCX FTP") << FileType::FtpFile << "MCX" << false << false << "mcximportCSV";
        QTest::newRow("USE FTP speedy") << FileType::FtpFile << "USE" << true << false << "USEimportCSV";
        QTest::newRow("BSE any other type reads the BSE file") << FileType::FastTrade << "BSE" << false << false << "BSEImport";
        QTest::newRow("BSE FTP speedy") << FileType::FtpFile << "BSE" << true << false << "BSEimportCSV";
        QTest::newRow("BSE NOTIS with QUB") << FileType::NotisFile << "BSE" << true << true << "FOimportTXT_Notis";
        QTest::newRow("BSE QUB with another type") << FileType::FtpFile << "BSE" << true << true << "";
        QTest::newRow("BSE TR01 keeps its reader") << FileType::Tr01 << "BSE" << true << false << "NSEIMPORTTR01_New_BSE";
        QTest::newRow("TR02 on NSE is always bulk-loaded") << FileType::Tr02 << "NSE" << false << false << "NSEIMPORTTR01_New";
        QTest::newRow("US on any exchange") << FileType::Us << "MCX" << true << false << "BONIMP_BSE";
        QTest::newRow("position file") << FileType::PositionFile << "NSE" << true << false << "FOimportPS03";
        QTest::newRow("MSE on MCX") << FileType::MseCdsTrd << "MCX" << false << false << "MSE_CDS_TRD_MCX";
        QTest::newRow("Kex on SGX") << FileType::Kex << "SGX" << true << false << "torvin_USE";
        QTest::newRow("NCL on BSE") << FileType::Ncl << "BSE" << true << false << "NCLIMPORT";
        QTest::newRow("Admin NOTIS on MCX: none") << FileType::AdminNotis << "MCX" << true << false << "";
        QTest::newRow("Fast Trade on USE: none") << FileType::FastTrade << "USE" << true << false << "";
    }
    void dispatchTable()
    {
        QFETCH(FileType, type);
        QFETCH(QString, exchange);
        QFETCH(bool, speedy);
        QFETCH(bool, qub);
        QFETCH(QString, reader);
        ImportRequest r;
        r.fileType = type;
        r.exchange = exchange;
        r.speedy = speedy;
        r.qub = qub;
        QCOMPARE(readerFor(r), reader);
    }

    // Every row of the table names a reader that is built; a choice no row
    // takes imports nothing and says nothing.
    void everyReaderOfTheTableIsBuilt()
    {
        TradeCompany c;
        for (const DispatchRow &row : tradeimport::dispatchTable())
            for (const QString &name : {row.speedyReader, row.reader})
                QVERIFY2(name.isEmpty() || (findReader(name) && builtReaders().contains(name)), qPrintable(name));
        const ImportOutcome none = c.run(c.request(QStringLiteral("MCX"), FileType::AdminNotis, tradeFixture(kNseFile)));
        QCOMPARE(none.kind, ImportOutcome::Kind::NothingToImport);
        QVERIFY(none.message.isEmpty());
        QCOMPARE(tables(c.db()), QStringLiteral("CUTRNMAST=0/0 CUCTRNMAST=0/0 IMPORTLEGS=0/0 CUCONTRACTS=2/2000"));
    }

    void refusedValidationKeepsNothing()
    {
        TradeCompany c;
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
        const QString before = tables(c.db());
        auto r = c.request(QStringLiteral("NSE"), FileType::FtpFile, tradeFixture(kNseFile));
        for (bool quiet : {false, true}) {
            r.quiet = quiet;
            bool asked = false;
            ImportRun run(c.db(), {});
            const ImportOutcome out = run.run(r, [&](const ImportOutcome &) { return asked = true; });
            QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
            QVERIFY(!asked);
            QCOMPARE(out.message, QStringLiteral("Blank Client Code Exist! Transfer is Cancelled"));
            // the file's codes that map to nothing, with their CP codes
            QCOMPARE(out.missingCodes, QStringList({QStringLiteral("AB77\t"), QStringLiteral("Y2\t")}));
            QCOMPARE(tables(c.db()), before);
        }
    }

    void cancelAtTheQuestionKeepsNothing()
    {
        TradeCompany c;
        mapAll(c);
        const QString before = tables(c.db());
        int openWhenAsked = -1;
        ImportRun run(c.db(), {});
        const ImportOutcome out = run.run(c.request(QStringLiteral("NSE"), FileType::FtpFile, tradeFixture(kNseFile)),
                                          [&](const ImportOutcome &first) {
                                              openWhenAsked = db::Database::openTransactions();
                                              return first.imported < 0;
                                          });
        QCOMPARE(openWhenAsked, 0);
        QCOMPARE(out.kind, ImportOutcome::Kind::Cancelled);
        QCOMPARE(out.message, QStringLiteral("Trade Import is Cancelled!"));
        QCOMPARE(tables(c.db()), before);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {DAYLOCK}")), 0);
    }

    // A file another operator put in the shared day folder under the day's
    // file name was imported under the operator's name without a word: the
    // question before the import says whose file it is and when it was
    // written. A file of another user is made by root alone.
    void theQuestionNamesAnotherUsersFile()
    {
        TradeCompany c;
        mapAll(c);
        QTemporaryDir day;
        const QString file = day.filePath(kNseFile);
        QVERIFY(QFile::copy(tradeFixture(kNseFile), file));
        QString asked;
        const auto ask = [&] {
            ImportRun run(c.db(), {});
            run.run(c.request(QStringLiteral("NSE"), FileType::FtpFile, file), [&](const ImportOutcome &first) {
                asked = commitQuestion(first, TradeCompany::kDate);
                return false;
            });
        };
        ask();
        QCOMPARE(asked, QStringLiteral("Commit 7 trades of 15-12-2026?"));
        if (::geteuid() != 0)
            QSKIP("a file of another user is made by root");
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime(QDate(2025, 6, 16), QTime(19, 36, 55)), QFileDevice::FileModificationTime));
        f.close();
        QCOMPARE(::chown(QFile::encodeName(file).constData(), 54322, gid_t(-1)), 0);
        ask();
        QCOMPARE(asked, QStringLiteral("Commit 7 trades of 15-12-2026?\nThe file is not yours: it was written by %1 at 16-06-2025 "
                                       "19:36:55.")
                            .arg(userName(54322)));
    }

    // The question counted one file and OK booked another: the import read
    // the file again after the answer, and what its writer changed while the
    // question stood (a trade of 777 lots at 0.5000) was booked. Each reader's
    // file changed between the question and OK, to another size or to other
    // bytes under the same size and time, is refused naming the file, and
    // nothing is booked.
    void aFileChangedAfterTheQuestionBooksNothing_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<FileType>("type");
        QTest::addColumn<bool>("speedy");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<bool>("keepTime");
        QTest::addColumn<QString>("change");
        struct Reader {
            const char *name, *exchange;
            FileType type;
            bool speedy;
            const char *file, *from, *sameSize, *otherSize;
        };
        const Reader readers[] = {
            {"NSE speedy", "NSE", FileType::FtpFile, true, "X_15122026_90871.TXT", ",5,83.2525,", ",7,83.2525,", ",777,0.5000,"},
            {"NSE row by row", "NSE", FileType::FtpFile, false, "X_15122026_90871.TXT", ",5,83.2525,", ",7,83.2525,", ",777,0.5000,"},
            {"MCX", "MCX", FileType::FtpFile, false, "Trd20261215.Csv", ",1,4,83.1000,", ",1,7,83.1000,", ",1,777,0.5000,"},
            {"Admin NOTIS", "NSE", FileType::AdminNotis, true, "NOTIS_15122026.csv", ",5,83.2525,", ",7,83.2525,", ",777,0.5000,"},
            {"web export", "NSE", FileType::VantelWeb, true, "VANWEB_15122026.csv", ",5000,83.2525,83.2525,5", ",7000,83.2525,83.2525,7",
             ",777000,0.5000,0.5000,777"},
            {"Trade.txt", "NSE", FileType::TradeTxt, true, "Trade_15122026.txt", ",5,83.2525,", ",7,83.2525,", ",777,0.5000,"},
            {"manual file", "NSE", FileType::FynMnul, true, "FYNMNUL_15122026.csv", ",5,83.2525", ",7,83.2525", ",777,0.5000"},
        };
        for (const Reader &r : readers) {
            const auto row = [&](const char *what, const char *to, bool keepTime, const char *change) {
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(r.name), QLatin1String(what))))
                    << QString::fromLatin1(r.exchange) << r.type << r.speedy << QString::fromLatin1(r.file) << QByteArray(r.from)
                    << QByteArray(to) << keepTime << QString::fromLatin1(change);
            };
            row("another size", r.otherSize, false, "its size went from ");
            row("other bytes, the same size and time", r.sameSize, true, "its content is not what was counted");
        }
    }
    void aFileChangedAfterTheQuestionBooksNothing()
    {
        QFETCH(QString, exchange);
        QFETCH(FileType, type);
        QFETCH(bool, speedy);
        QFETCH(QString, file);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(bool, keepTime);
        QFETCH(QString, change);
        TradeCompany c;
        mapAll(c);
        c.contract(QStringLiteral("MCX"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), QDate(2026, 12, 29), 1000, QStringLiteral("1"));
        c.contract(QStringLiteral("MCX"), QStringLiteral("OPTCUR"), QStringLiteral("USDINR"), QDate(2026, 12, 29), 1000, QStringLiteral("1"));
        c.terminal(QStringLiteral("MCX"), {}, QStringLiteral("301"), QStringLiteral("C001"), {}, QStringLiteral("000111222333"));
        QTemporaryDir day;
        const QString path = day.filePath(file);
        QVERIFY(QFile::copy(tradeFixture(file), path));
        const QString before = tables(c.db());
        bool asked = false;
        ImportRun run(c.db(), {});
        const ImportOutcome out = run.run(c.request(exchange, type, path, speedy), [&](const ImportOutcome &first) {
            asked = first.ok() && test::rewriteFile(path, from, to, keepTime);
            return true;
        });
        QVERIFY(asked);
        QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
        QVERIFY2(out.message.startsWith(QStringLiteral("The trade file %1 changed after the question was asked (%2").arg(path, change)),
                 qPrintable(out.message));
        QVERIFY2(out.message.endsWith(QStringLiteral("). Nothing was imported: import the file again.")), qPrintable(out.message));
        QCOMPARE(tables(c.db()), before);
        QCOMPARE(db::Database::openTransactions(), 0);
    }

    // A new company's clients, keyed since the server last measured its
    // tables: the import planned its joins on no figures of the client
    // master, which then looked empty, and read the whole master for every
    // leg it booked (a few thousand trades took seconds a pass so). Asked
    // and answered as the window does, the import reads the master's rows a
    // few times over at most, not once a leg.
    void aSmallImportOnUnmeasuredClientsNoLongerReadsThemForEveryLeg()
    {
        if (!TestDb::onPostgres())
            QSKIP("the planner's figures of a table are the server's");
        constexpr int kClients = 3000, kTrades = 400;
        TradeCompany c;
        c.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) SELECT 'K' || lpad(CAST(N AS TEXT), 4, '0'), "
                                   "'Client ' || N FROM generate_series(0, ?) AS S(N)"),
                    {kClients - 1});
        QTemporaryDir dir;
        const QString file = dir.filePath(kNseFile);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (int i = 0; i < kTrades; ++i)
                f.write(QStringLiteral("%1,11,USDINR,FUTCUR,29 Dec 2026,0,XX,FUTCURUSDINR,RL,RL,101,1,%2,1,83.2525,2,K%3,90871,OPEN,"
                                       "15 Dec 2026 10:15:23,15 Dec 2026 10:15:23,%4,,15 Dec 2026 10:14:02,\n")
                            .arg(3000 + i)
                            .arg(1 + i % 2)
                            .arg((i * 7) % kClients, 4, 10, QLatin1Char('0'))
                            .arg(Q_INT64_C(1000000000030000) + i)
                            .toLatin1());
        }
        // the rows the server has read of the client master so far, the
        // session's own counts handed over first
        const auto clientRowsRead = [&c] {
            c.db().scalar(QStringLiteral("SELECT pg_stat_force_next_flush()"));
            return c.db().scalar(QStringLiteral("SELECT COALESCE(seq_tup_read, 0) + COALESCE(idx_tup_fetch, 0) FROM pg_stat_user_tables "
                                                "WHERE relid = CAST(? AS regclass)"),
                                 {c.db().table(QStringLiteral("CUPARTYMST"))})
                .toLongLong();
        };
        const qint64 before = clientRowsRead();
        const ImportOutcome out = c.run(c.request(QStringLiteral("NSE"), FileType::FtpFile, file));
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(out.booked, qint64(2 * kTrades));
        const qint64 read = clientRowsRead() - before;
        QVERIFY2(read < 10 * (kClients + kTrades), qPrintable(QStringLiteral("%1 rows of %2 clients read").arg(read).arg(kClients)));
    }

    // The question's pass wrote the day's legs and booked every trade row,
    // then rolled them back: the server keeps rows a rollback left in the
    // table and its indexes until its upkeep, and the pass that booked after
    // the answer met each of them again (a day's booking took a third longer
    // than the import unattended). On a day's first import the question's
    // pass keeps its legs in a work table of its own and counts the trade
    // rows; only the booking writes either.
    void theQuestionsPassLeavesNoRowsForTheBookingToMeet()
    {
        if (!TestDb::onPostgres())
            QSKIP("rows a rollback left are the server's");
        TradeCompany c;
        mapAll(c);
        // the rows written into the company's tables so far, the session's
        // own counts handed over first
        const auto rowsWritten = [&c] {
            c.db().scalar(QStringLiteral("SELECT pg_stat_force_next_flush()"));
            QList<qint64> rows;
            for (const char *t : {"IMPORTLEGS", "CUTRNMAST"})
                rows << c.db().scalar(QStringLiteral("SELECT n_tup_ins FROM pg_stat_user_tables WHERE relid = CAST(? AS regclass)"),
                                      {c.db().table(QString::fromLatin1(t))})
                            .toLongLong();
            return rows;
        };
        const QList<qint64> before = rowsWritten();
        qint64 asked = -1;
        ImportRun run(c.db(), {});
        const ImportOutcome out = run.run(c.request(QStringLiteral("NSE"), FileType::FtpFile, tradeFixture(kNseFile)),
                                          [&](const ImportOutcome &first) {
                                              asked = first.booked;
                                              return true;
                                          });
        QVERIFY2(out.ok(), qPrintable(out.message));
        QVERIFY(out.imported > 0 && out.booked > 0);
        QCOMPARE(asked, out.booked);
        const QList<qint64> after = rowsWritten();
        QCOMPARE(after[0] - before[0], out.imported);
        QCOMPARE(after[1] - before[1], out.booked);
    }

    // The question's pass writes no trade row, but every check of the
    // transfer still comes before the question: a client code of two
    // valid-code records of the terminal master stops the import unasked.
    void theTransfersChecksStillComeBeforeTheQuestion()
    {
        TradeCompany c;
        mapAll(c);
        for (const char *broker : {"BRK01", "PRO01"})
            c.terminal(QStringLiteral("NSE"), QStringLiteral("V"), QStringLiteral("X1"), QString(), {}, {}, {}, QString::fromLatin1(broker));
        CompanySettings s;
        s.ContraOnTerminalBrokerCode = true;
        const QString before = tables(c.db());
        bool asked = false;
        const ImportOutcome out = ImportRun(c.db(), s).run(c.request(QStringLiteral("NSE"), FileType::FtpFile, tradeFixture(kNseFile)),
                                                           [&asked](const ImportOutcome &) { return asked = true; });
        QVERIFY(!asked);
        QCOMPARE(out.kind, ImportOutcome::Kind::Failed);
        QVERIFY2(out.message.contains(QLatin1String("two valid-code records of one client code")), qPrintable(out.message));
        QCOMPARE(tables(c.db()), before);
    }

    // A failure at any statement of the run leaves every table as it was.
    void failureAtAnyStatementLeavesTablesAsBefore_data()
    {
        QTest::addColumn<FileType>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("booked");
        QTest::addColumn<int>("statements"); // the run has more than these
        QTest::newRow("NSE trade file") << FileType::FtpFile << kNseFile << 14 << 20;
        QTest::newRow("Admin NOTIS") << FileType::AdminNotis << QStringLiteral("NOTIS_15122026.csv") << 8 << 20;
        QTest::newRow("web export") << FileType::VantelWeb << QStringLiteral("VANWEB_15122026.csv") << 4 << 20;
        QTest::newRow("Trade.txt") << FileType::TradeTxt << QStringLiteral("Trade_15122026.txt") << 6 << 20;
        QTest::newRow("Greek") << FileType::Greek << QStringLiteral("GREEK_15122026.txt") << 6 << 20;
        QTest::newRow("manual file") << FileType::FynMnul << QStringLiteral("FYNMNUL_15122026.csv") << 0 << 8;
    }
    void failureAtAnyStatementLeavesTablesAsBefore()
    {
        QFETCH(FileType, type);
        QFETCH(QString, file);
        QFETCH(int, booked);
        QFETCH(int, statements);
        TradeCompany c;
        mapAll(c);
        auto r = c.request(QStringLiteral("NSE"), type, tradeFixture(file));
        r.quiet = true;
        const int n = c.runFailingEachStatement(r, [&] { return tables(c.db()); });
        QVERIFY2(n > statements, qPrintable(QString::number(n)));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), booked);
    }

    // "Calculating Brokerage" prices the trades just booked, inside the import:
    // a pricing that fails undoes the import.
    void brokerageIsCalculatedInsideTheImport()
    {
        TradeCompany c;
        mapAll(c);
        auto r = c.request(QStringLiteral("NSE"), FileType::FtpFile, tradeFixture(kNseFile));
        r.calculateBrokerage = true;
        r.quiet = true;
        QStringList priced;
        int open = -1;
        ImportRun run(c.db(), {});
        run.setBrokerage([&](db::Database &db, const QString &table, const QString &client, const QDate &date, const QString &x) {
            priced << QStringLiteral("%1 %2 %3").arg(table, client, x);
            open = db::Database::openTransactions();
            db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRN_BROK = 1 WHERE CLIENTCODE = ? AND TRADE_DATE = ?"), {client, date});
        });
        const ImportOutcome out = run.run(r, {});
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(priced, QStringList({"CUTRNMAST C001 NSE", "CUTRNMAST C002 NSE", "CUTRNMAST C003 NSE", "CUTRNMAST C004 NSE",
                                      "CUTRNMAST PRO01 NSE"}));
        QCOMPARE(open, 1);
        QCOMPARE(out.brokerageClients, qint64(5));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRN_BROK = 1")), 7);

        TradeCompany d;
        mapAll(d);
        const QString before = tables(d.db());
        ImportRun failing(d.db(), {});
        failing.setBrokerage([](db::Database &, const QString &, const QString &, const QDate &, const QString &) {
            throw std::runtime_error("no brokerage slab");
        });
        const ImportOutcome failed = failing.run(r, {});
        QCOMPARE(failed.kind, ImportOutcome::Kind::Failed);
        QCOMPARE(tables(d.db()), before);
    }

    // The legs are written once, as the run leaves them: a run that prices
    // them without the transfer leaves every one waiting, none booked; a run
    // with the transfer marks every one it books, and earlier legs of the day
    // already booked are not booked again.
    void legsAreLeftAsTheRunLeavesThem()
    {
        TradeCompany c;
        mapAll(c);
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N'"));
        auto r = c.request(QStringLiteral("NSE"), FileType::FtpFile, tradeFixture(kNseFile));
        r.calculateBrokerage = true;
        r.quiet = true;
        ImportRun priced(c.db(), {});
        priced.setBrokerage([](db::Database &, const QString &, const QString &, const QDate &, const QString &) {});
        QVERIFY(priced.run(r, {}).ok());
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE IMP_FLAG IS NULL")), 7);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 0);

        TradeCompany d;
        mapAll(d);
        d.db().exec(QStringLiteral("INSERT INTO {IMPORTLEGS} (IMP_EXCHANGE, IMP_DATE, TRADENO, TRADE_DATE, ORDERNO, TRN_QTY, IMP_FLAG) "
                                   "VALUES ('NSE', ?, 9001, ?, 1, 1000, 'Y')"),
                    {TradeCompany::kDate, TradeCompany::kDate});
        QVERIFY(d.run(d.request(QStringLiteral("NSE"), FileType::FtpFile, tradeFixture(kNseFile))).ok());
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE IMP_FLAG = 'Y'")), 8);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 14);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRADENO = 9001 OR IMP_FLAG IS NOT NULL")), 0);
    }

    // With the brokerage engine: the trades just booked are priced by their slabs.
    void calculateBrokerageWithTheEngine()
    {
        TradeCompany c;
        mapAll(c);
        c.db().exec(QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, EXCHANGE, SLBFROM, SLBTO, SLB_BROKTYPE, SLB_INSTRUMENT, "
                                   "BROKTYPE, FIXEDBROK, FIXMIN) VALUES ('COMMON', 'NSE', ?, ?, 'NN', 'AllTyp', 'Unit', 0, 10)"),
                    {QDate(2026, 1, 1), QDate(2026, 12, 31)});
        c.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, BROKERAGEMETHOD) VALUES ('C001', 'NSE', 'Charge')"));
        auto r = c.request(QStringLiteral("NSE"), FileType::FtpFile, tradeFixture(kNseFile));
        r.calculateBrokerage = true;
        const ImportOutcome out = c.run(r);
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(out.brokerageClients, qint64(5));
        // 5 lots at 10 rupees a lot; the contra rows on the broker stay unpriced.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT BROKRECAL FROM {CUTRNMAST} WHERE TRADENO = 1001 AND CLIENTCODE = 'C001'")).toString(),
                 QStringLiteral("Y"));
        QCOMPARE(Decimal::fromVariant(c.db().scalar(QStringLiteral("SELECT TRN_BROK FROM {CUTRNMAST} WHERE TRADENO = 1001 AND CLIENTCODE = 'C001'"))).toString(),
                 QStringLiteral("50"));
        QCOMPARE(Decimal::fromVariant(c.db().scalar(QStringLiteral("SELECT TRN_BROK FROM {CUTRNMAST} WHERE TRADENO = 1001 AND CLIENTCODE = 'BRK01'"))),
                 Decimal(0));
    }

    // The day is priced in one pass: every trade gets what the engine's
    // client-by-client pricing gives it (own and common slabs, value and lot
    // bases, the clients' methods and decimals, a trade booked earlier with or
    // without a serial, contra rows booked under a priced client's code, a
    // multiplier the trade table keeps to fewer places than the file), and the
    // work rows are gone afterwards.
    void dayPricingMatchesClientByClient_data()
    {
        QTest::addColumn<QVariant>("earlierSerial");
        QTest::addColumn<QString>("broker");
        QTest::addColumn<QString>("multiplier");
        QTest::newRow("earlier trade without a serial") << QVariant() << QStringLiteral("BRK01") << QString();
        QTest::newRow("earlier trade with a serial") << QVariant(qint64(900000)) << QStringLiteral("BRK01") << QString();
        QTest::newRow("contra rows on a priced client") << QVariant() << QStringLiteral("C001") << QString();
        QTest::newRow("multiplier of more places than kept") << QVariant(qint64(900000)) << QStringLiteral("BRK01")
                                                             << QStringLiteral("1.00009");
    }
    void dayPricingMatchesClientByClient()
    {
        QFETCH(QVariant, earlierSerial);
        QFETCH(QString, broker);
        QFETCH(QString, multiplier);
        auto prepare = [&](TradeCompany &c) {
            mapAll(c);
            db::Database &db = c.db();
            if (!multiplier.isEmpty())
                db.exec(QStringLiteral("UPDATE {CUCONTRACTS} SET COMULTIPLIER = ? WHERE SYMBOL = 'USDINR'"),
                        {QVariant::fromValue(Decimal::fromString(multiplier))});
            const QString slab = QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, EXCHANGE, SLBFROM, SLBTO, SLB_BROKTYPE, "
                                                "SLB_INSTRUMENT, SLB_SYMBOL, BROKTYPE, FIXEDBROK, FIXMIN) "
                                                "VALUES (?, 'NSE', ?, ?, 'NN', 'AllTyp', ?, ?, ?, ?)");
            const QDate from(2026, 1, 1), to(2026, 12, 31);
            db.exec(slab, {QStringLiteral("COMMON"), from, to, QVariant(), QStringLiteral("Unit"), 0, 10});
            db.exec(slab, {QStringLiteral("C001"), from, to, QVariant(), QStringLiteral("Value"), QStringLiteral("0.0125"), QStringLiteral("0.0003")});
            db.exec(slab, {QStringLiteral("C002"), from, to, QStringLiteral("USDINR"), QStringLiteral("Value"), QStringLiteral("0.01"), QStringLiteral("0.00917")});
            db.exec(slab, {QStringLiteral("C002"), from, to, QVariant(), QStringLiteral("Unit"), 0, 3});
            const QString fixes = QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, BROKERAGEMETHOD, BROKUPTODECIMAL) "
                                                 "VALUES (?, 'NSE', ?, ?)");
            db.exec(fixes, {QStringLiteral("C001"), QStringLiteral("Charge"), QStringLiteral("4")});
            db.exec(fixes, {QStringLiteral("C002"), QStringLiteral("Pay"), QVariant()});
            db.exec(fixes, {QStringLiteral("C003"), QStringLiteral("Ignore"), QVariant()});
            // Booked earlier in the day.
            db.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADENO, TRADE_DATE, EXCHANGE, CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, "
                                   "TRADEPRICE, TRN_QTY, UNIT, MULTIPLIER, TRADESTATUS) "
                                   "VALUES (?, 900, ?, 'NSE', 'C002', 'FUTCUR', 'USDINR', 83.1234, -3000, -3, 1, '11')"),
                    {earlierSerial, TradeCompany::kDate});
        };
        TradeCompany engine, day;
        prepare(engine);
        prepare(day);
        auto r = engine.request(QStringLiteral("NSE"), FileType::FtpFile, tradeFixture(kNseFile));
        r.calculateBrokerage = true;
        r.quiet = true;
        r.brokerCode = broker;
        QVERIFY(importedClientByClient(engine, r));
        const ImportOutcome out = ImportRun(day.db(), {}).run(r, {});
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(out.brokerageClients, qint64(5));
        const QStringList expected = pricedRows(engine, true);
        QCOMPARE(pricedRows(day, true), expected);
        QCOMPARE(day.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTPRICING}")), 0);
        if (broker != QLatin1String("BRK01"))
            QVERIFY(day.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE CLIENTCODE = ? AND TRADENO IN (1002, 1003, 1004) AND BROKRECAL = 'Y'"),
                              {broker}) > 0);
        if (!multiplier.isEmpty() || broker != QLatin1String("BRK01"))
            return;
        // the rows were priced at all: by value, paid back, by lot, the earlier trade too
        const QString one = QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRADENO = ? AND CLIENTCODE = ? AND BROKTYPE = ? "
                                           "AND BROKRECAL = 'Y' AND BROKROUND = ? AND TRN_BROK = ? AND NETPRICE = ?");
        QCOMPARE(day.count(one, {1001, QStringLiteral("C001"), QStringLiteral("V"), QStringLiteral("0.0104"), 52, QStringLiteral("83.2629")}), 1);
        QCOMPARE(day.count(one, {900, QStringLiteral("C002"), QStringLiteral("V"), QStringLiteral("0.01"), -30, QStringLiteral("83.1334")}), 1);
        QCOMPARE(day.count(one, {1003, QStringLiteral("C003"), QStringLiteral("U"), 20, 0, QStringLiteral("83.27")}), 1);
    }

    // A day of many clients, each client's trades among everyone's (numbers
    // of as many places as the trade table keeps, the clients' own slabs and
    // methods mixed, a client's contracts priced by different slabs): each
    // trade priced as the client-by-client pricing
    // prices it, and each client told once.
    void manyInterleavedClientsPricedAsClientByClient()
    {
        constexpr int kClients = 150;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("X_15122026_90871.TXT"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (int i = 0; i < 3 * kClients; ++i) {
                // each client's trades: USDINR, EURUSD, USDINR
                const QString symbol = i / kClients == 1 ? QStringLiteral("EURUSD") : QStringLiteral("USDINR");
                const QString time = QTime(10, 0).addSecs(i).toString(QStringLiteral("HH:mm:ss"));
                f.write(QStringLiteral("%1,11,%2,FUTCUR,29 Dec 2026,0,XX,FUTCUR%2,RL,RL,%3,1,%4,%5,%6,2,K%7,90871,OPEN,"
                                       "15 Dec 2026 %8,15 Dec 2026 %8,%9,,15 Dec 2026 %8,\n")
                            .arg(2000 + i)
                            .arg(symbol)
                            .arg(100 + i % 7)
                            .arg(1 + i % 2)
                            .arg(1 + i % 5)
                            .arg(QStringLiteral("83.%1").arg(1000 + (i * 37) % 9000))
                            .arg((i * 7) % kClients, 3, 10, QLatin1Char('0'))
                            .arg(time)
                            .arg(Q_INT64_C(1000000000020000) + i)
                            .toLatin1());
            }
        }
        auto prepare = [&](TradeCompany &c) {
            db::Database &db = c.db();
            const QString slab = QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, EXCHANGE, SLBFROM, SLBTO, SLB_BROKTYPE, "
                                                "SLB_INSTRUMENT, SLB_SYMBOL, BROKTYPE, FIXEDBROK, FIXMIN) "
                                                "VALUES (?, 'NSE', ?, ?, 'NN', 'AllTyp', ?, ?, ?, ?)");
            const QString fixes = QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, BROKERAGEMETHOD, BROKUPTODECIMAL) "
                                                 "VALUES (?, 'NSE', ?, ?)");
            const QDate from(2026, 1, 1), to(2026, 12, 31);
            db.exec(slab, {QStringLiteral("COMMON"), from, to, QVariant(), QStringLiteral("Unit"), 0, 10});
            const QStringList methods = {QStringLiteral("Charge"), QStringLiteral("Pay"), QStringLiteral("Ignore"), QString()};
            for (int n = 0; n < kClients; ++n) {
                const QString code = QStringLiteral("K%1").arg(n, 3, 10, QLatin1Char('0'));
                db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"), {code, code});
                if (n % 5 != 4)
                    db.exec(fixes, {code, methods[n % 4], n % 3 == 0 ? QVariant(QStringLiteral("4")) : QVariant()});
                if (n % 4 == 1)
                    db.exec(slab, {code, from, to, QStringLiteral("USDINR"), QStringLiteral("Value"), QStringLiteral("0.0125"),
                                   QStringLiteral("0.0003")});
                if (n % 6 == 2)
                    db.exec(slab, {code, from, to, QVariant(), QStringLiteral("Unit"), 0, 3});
            }
        };
        TradeCompany engine, day;
        prepare(engine);
        prepare(day);
        auto r = engine.request(QStringLiteral("NSE"), FileType::FtpFile, file);
        r.calculateBrokerage = true;
        r.quiet = true;
        QVERIFY(importedClientByClient(engine, r));
        const ImportOutcome out = ImportRun(day.db(), {}).run(r, {});
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(out.imported, qint64(3 * kClients));
        QCOMPARE(out.brokerageClients, qint64(kClients));
        const QStringList expected = pricedRows(engine, false);
        QCOMPARE(expected.size(), 2 * 3 * kClients); // each trade and its contra row
        QCOMPARE(pricedRows(day, false), expected);
        // every client's trades priced: by its own slab or the common one
        QCOMPARE(day.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE CLIENTCODE LIKE 'K%' AND BROKRECAL = 'Y'")),
                 3 * kClients);
    }

    // Two operators importing the same file at once book its trades once.
    void simultaneousImportsBookOnce()
    {
        TradeCompany c;
        mapAll(c);
        QList<QProcess *> children;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            p->start(selfPath(), QStringList{QStringLiteral("--child"), QStringLiteral("importOnce")} + c.testDb().childArgs()
                                     + QStringList{tradeFixture(kNseFile)});
            children << p;
        }
        QStringList outcomes;
        for (auto *p : children) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            outcomes << QString::fromLatin1(p->readAllStandardOutput()).trimmed();
        }
        outcomes.sort();
        // The second finds every trade imported already and keeps nothing.
        QCOMPARE(outcomes, QStringList({QStringLiteral("0 7 0"), QStringLiteral("1 0 7")}));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 14);
    }

    // Operators who asked to import the same file and confirmed it at once
    // were refused, all but the first, "The trades of this day changed while
    // the import waited for your answer ... import the file again", which
    // then only said the trades were imported, by nobody named. Now each is
    // told at once that every trade is imported already, by whom and when.
    void operatorsConfirmingOneFileAtOnceAreToldWhoImportedIt()
    {
        TradeCompany c;
        mapAll(c);
        QTemporaryDir answers;
        constexpr int operators = 4;
        QList<QProcess *> children;
        for (int i = 0; i < operators; ++i) {
            auto *p = new QProcess(this);
            p->start(selfPath(), QStringList{QStringLiteral("--child"), QStringLiteral("importConfirmed")} + c.testDb().childArgs()
                                     + QStringList{tradeFixture(kNseFile), answers.path(), QString::number(i), QString::number(operators)});
            children << p;
        }
        QStringList posted, refused;
        for (auto *p : children) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'));
            (lines.first() == QLatin1String("0 7 0") ? posted : refused) << lines.first() + QLatin1Char(' ') + lines.value(1);
        }
        QCOMPARE(posted.size(), 1);
        QCOMPARE(refused.size(), operators - 1);
        const QRegularExpression told(QStringLiteral("^1 0 7 7 trades already imported: nothing new in the file\\. NSE 15-12-2026 was imported by OP\\d "
                                                     "on \\d\\d-\\d\\d-\\d{4} at \\d\\d:\\d\\d:\\d\\d while the import waited for your answer\\.$"));
        for (const QString &line : std::as_const(refused))
            QVERIFY2(told.match(line).hasMatch(), qPrintable(line));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 14);
    }
};

KOVRA_TEST(ImportRunTest)
#include "ImportRunTest.moc"
