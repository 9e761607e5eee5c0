/*
 * Imports small stamp files into a fresh test company and checks what the import stores, lists as
 * missing, refuses or leaves untouched. The importing tests go through importStampFile and read
 * the CUSTAMPFILE table back, mostly with the stampRows of StampCompany, so the expected lists
 * must follow its order and spelling. Fixture files and the master rows StampCompany inserts
 * belong together: a code is mapped or missing because of both. One test runs the import in a
 * child process while this process holds an uncommitted posting, and the two meet through a mark
 * file.
 */
#include "SameDayRace.h"
#include "StampFixture.h"
#include "TestMain.h"

#include "charges/DayCharges.h"
#include "charges/StampPosting.h"
#include "common/DayLock.h"
#include "core/Refusal.h"
#include "db/DbError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <future>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::charges;

// An operator importing the stamp day's NSE file of type 01 named by its
// arguments (a child process): prints "posted" or what it was refused, and
// leaves a mark "waiting" beside its start line once it waits for the day.
static int stampImporter(const QStringList &args)
{
    // The name "waiting" must stay the one waitingMarkIn looks for, or the parent test concludes
    // that the import did not wait.
    const QString mark = QFileInfo(args.value(2)).dir().filePath(QStringLiteral("waiting"));
    // Installed before the import starts and kept until the function returns, so a wait inside
    // importStampFile cannot be missed. Opening the file for writing is enough to create it, since
    // the parent looks for its presence and not its content.
    const ScopedDayWaitWatch waits([mark](const QString &waiting) {
        if (!waiting.isEmpty())
            QFile(mark).open(QIODevice::WriteOnly);
    });
    auto db = TestDb::openFromArgs(args);
    StampImportRequest r;
    r.exchange = QStringLiteral("NSE");
    r.fileType = QStringLiteral("01");
    r.tradeDate = stampDay();
    r.path = args.value(3);
    r.proCode = QStringLiteral("PRO");
    // The last argument tells operators apart, so the rows or refusals of one child can be traced
    // to its user.
    r.user = QStringLiteral("op") + args.last();
    return raceOperator(args, [&] { importStampFile(*db, r); });
}
// The parent starts this child by the string "stampImporter" it hands to raceOperators; renaming
// one means renaming the other.
KOVRA_CHILD(stampImporter, stampImporter)

// The importer's mark that it waits, in the race's folder under `folder`.
static bool waitingMarkIn(const QString &folder)
{
    // Subdirectories are searched because the test knows its own folder but not the name of the
    // race's folder below it. While that folder does not exist yet there is simply no match, so
    // the caller can poll from the start.
    QDirIterator it(folder, {QStringLiteral("waiting")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext();
}

// The stamp files of the exchanges into CUSTAMPFILE, and the matching of
// their client stamp with the bills.
class StampFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readerOfEachChoice_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("fileType");
        QTest::addColumn<bool>("standard");
        QTest::addColumn<int>("layout"); // -1: refused with a message
        // Layouts travel as int so that -1 can stand for "refused" in the same column. The
        // exchange and the file type choose the layout together: type 02 gives different layouts
        // for NSE and BSE.
        QTest::newRow("NSE 01") << "NSE" << "01" << false << int(StampLayout::Nse01);
        QTest::newRow("NSE 02") << "NSE" << "02" << false << int(StampLayout::Nse02);
        QTest::newRow("BSE 02") << "BSE" << "02" << false << int(StampLayout::Bse02);
        QTest::newRow("standard box wins whatever the exchange") << "MCX" << "TM" << true << int(StampLayout::Standard);
        QTest::newRow("MCX without the box was silently ignored") << "MCX" << "01" << false << -1;
        QTest::newRow("USE without the box") << "USE" << "02" << false << -1;
        QTest::newRow("NSE CM without the box") << "NSE" << "CM" << false << -1;
    }
    void readerOfEachChoice()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, fileType);
        QFETCH(bool, standard);
        QFETCH(int, layout);
        try {
            // A case that expects a layout but is refused lands in the catch and fails there,
            // because its layout is not -1. The refusal must also name the exchange, so that the
            // operator sees which choice had no reader.
            QCOMPARE(int(stampLayoutFor(exchange, fileType, standard)), layout);
        } catch (const Refusal &r) {
            QCOMPARE(layout, -1);
            QVERIFY(r.text().contains(exchange));
        }
    }

    // Checks the mapping of codes: 12345, the member itself, becomes the PRO account of the
    // request, C1 is found in the account master, and ZZ9 is in neither and keeps an empty client.
    // State names of the file end up as the ids of STATEMST, such as 24 and 27.
    void nseMemberFileMapsClientsStatesAndPro()
    {
        StampCompany c;
        const StampImportResult r = importStampFile(c.db(), c.request("NSE", "01", StampCompany::fixture("stamp_nse_01.csv")));
        QCOMPARE(r.lines, qint64(8)); // the trailer counts, the blank last line does not
        QCOMPARE(r.rows, qint64(7));
        // The member row "10" equals the sum of its client rows "20": 40.03 + 200.5 + 10.02 =
        // 250.55. The "30" rows hold the same amounts by contract, so adding up both record types
        // would count the stamp twice.
        QCOMPARE(c.stampRows(), (QStringList{
                                    "10 12345 - - - 250.55 01",
                                    "20 12345 12345 PRO 24 40.03 01",
                                    "20 12345 C1 C1 27 200.5 01",
                                    "20 12345 ZZ9 - 27 10.02 01",
                                    "30 12345 12345 PRO - 40.03 01",
                                    "30 12345 C1 C1 - 200.5 01",
                                    "30 12345 ZZ9 - - 10.02 01",
                                }));
        // The title depends on the outcome: "Validate" when codes are missing, "Message" when the
        // list is empty, as the BSE and standard tests show.
        QCOMPARE(r.title, QStringLiteral("Validate"));
        QVERIFY(r.message.startsWith(QStringLiteral("ClientCode is null ")));
        // ZZ9 stands on a "20" row and a "30" row but is listed once.
        QCOMPARE(r.missing, (QList<QPair<QString, QString>>{{"ZZ9", "Client Code Missing"}}));

        // The bill run's stamp summary reads the contract rows of the file.
        BuildStampSummary(c.db(), "NSE", stampDay(), QString());
        // The summary holds whole amounts: 200.5 becomes 201 and 40.03 becomes 40. The 200.5 shows
        // that a half goes up; rounding half to even would give 200.
        const auto summary = LoadStampSummary(c.db(), "NSE", stampDay());
        QCOMPARE(summary.value("C1").total, Decimal(201));
        QCOMPARE(summary.value("PRO").total, Decimal(40));

        // The clearing member's file of the same day names C1 too: the bill takes one file's stamp, not both.
        c.t->exec("INSERT INTO {CUSTAMPFILE} (RECORDTYPE, STAMPDATE, TYPE, EXCHANGE, CLIENTCODE, INSTRUMENT_TYPE, TOTALSTAMP, FILE_FLAG) "
                  "VALUES ('30', ?, 'E', 'NSE', 'C1', 'FUTCUR', 200.5, '02'), ('30', ?, 'E', 'NSE', 'TMACLI', 'FUTCUR', 7, '02')",
                  {stampDay(), stampDay()});
        // Built again because the type 02 rows came after the first build. Adding both files would
        // give C1 401; TMACLI stands in the type 02 file alone, so its 7 must still appear.
        BuildStampSummary(c.db(), "NSE", stampDay(), QString());
        const auto both = LoadStampSummary(c.db(), "NSE", stampDay());
        QCOMPARE(both.value("C1").total, Decimal(201));
        QCOMPARE(both.value("TMACLI").total, Decimal(7));
    }

    // Here the trading member decides the account. TMA is mapped by TMMASTER to TMACLI, OWN1 is
    // the firm's own id in CUPARA and becomes PRO, and TMX has no master row, so its rows fall
    // back to client C2 and TMX is listed.
    void clearingMemberFileChargesTheMembers()
    {
        StampCompany c;
        const StampImportResult r = importStampFile(c.db(), c.request("NSE", "02", StampCompany::fixture("stamp_nse_02.csv")));
        // The members add up to the total row "11": 150 + 100 + 50 = 300.
        QCOMPARE(c.stampRows(), (QStringList{
                                    "10 OWN1 - - - 150 02",
                                    "10 TMA - TMACLI - 100 02",
                                    "10 TMX - - - 50 02",
                                    "11 - - - - 300 02",
                                    "20 OWN1 OWN1 PRO 27 150 02", // the firm's own, though the master knows OWN1
                                    "20 TMA C1 TMACLI 27 100 02", // the member's account, though C1 is a client
                                    "20 TMX C2 C2 27 50 02",
                                    "30 OWN1 OWN1 PRO - 150 02",
                                    "30 TMA C1 TMACLI - 100 02",
                                    "30 TMX C2 C2 - 50 02",
                                }));
        QVERIFY(r.message.startsWith(QStringLiteral("TM Code is Missing ")));
        QCOMPARE(r.missing, (QList<QPair<QString, QString>>{{"TMX", "TM Code Missing"}}));
    }

    void bseFilesSkipTheHeaderAndListUnmappedMembers()
    {
        StampCompany c;
        StampImportRequest rq = c.request("BSE", "01", StampCompany::fixture("stamp_bse.csv"));
        // SC1 is the short code of C1 for BSE in the fixture, so the contract row finds C1 by this
        // basis and nothing is missing.
        rq.basis = ImportBasis::ShortCode;
        StampImportResult r = importStampFile(c.db(), rq);
        // Two lines give two rows; the header is not counted as a line.
        QCOMPARE(r.lines, qint64(2));
        QCOMPARE(c.stampRows(), (QStringList{"20 6001 - - - 75.25 01", "30 6001 SC1 C1 - 75.25 01"}));
        QCOMPARE(c.t->scalar("SELECT SYMBOL || '/' || OPTION_TYPE FROM {CUSTAMPFILE} WHERE RECORDTYPE = '30'").toString(),
                 QStringLiteral("USDINR/FX"));
        // Only contract rows are listed: the member total without an account (6001) was listed too.
        QCOMPARE(r.missing, (QList<QPair<QString, QString>>{}));
        QCOMPARE(r.title, QStringLiteral("Message"));
        // By the actual code SC1 is no client: its contract row is listed.
        rq.basis = ImportBasis::ActualCode;
        QCOMPARE(importStampFile(c.db(), rq).missing, (QList<QPair<QString, QString>>{{"SC1", "Client Code Missing"}}));
        rq.basis = ImportBasis::ShortCode;
        // The run by actual code has just replaced the rows with unmapped ones. This import brings
        // back the short code mapping before the type 02 file is added beside it.
        importStampFile(c.db(), rq);

        rq.fileType = "02";
        // The same file is read once more as type 02, where the member decides: TMMASTER maps 6001
        // to TMBCLI for BSE, and both its rows carry that account, hence the count of 2.
        r = importStampFile(c.db(), rq);
        // The emptiness test has to come first, as first() may not be called on an empty list.
        QVERIFY2(r.missing.isEmpty() || r.missing.first().first == "6001", "only the type 01 rows stay unmapped");
        QCOMPARE(c.t->scalar("SELECT COUNT(*) FROM {CUSTAMPFILE} WHERE FILE_FLAG = '02' AND CLIENTCODE = 'TMBCLI'").toInt(), 2);
    }

    void standardLayoutTakesTheMemberRecordOfItsFileType()
    {
        // MCX has no row in CUPARA and no layout of its own, so this import works through the
        // standard box alone. Four lines give seven rows here, so one line can be stored as more
        // than one row.
        StampCompany c;
        StampImportResult r = importStampFile(c.db(), c.request("MCX", "01", StampCompany::fixture("stamp_standard.csv"), true));
        QCOMPARE(r.lines, qint64(4));
        QCOMPARE(r.rows, qint64(7));
        QCOMPARE(r.title, QStringLiteral("Message"));
        // The sum is compared as a number because its text may differ between database engines:
        // "30" and "30.00" both pass.
        QCOMPARE(c.t->scalar("SELECT SUM(TOTALSTAMP) FROM {CUSTAMPFILE} WHERE RECORDTYPE = '20' AND CLIENTCODE = 'C1' "
                             "AND STATECODE = '27'")
                     .toString()
                     .toDouble(),
                 30.0);
        r = importStampFile(c.db(), c.request("MCX", "CM", StampCompany::fixture("stamp_standard.csv"), true));
        QCOMPARE(r.rows, qint64(6)); // its record "20" is no member total in a CM file
    }

    void badFileChangesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("file of another date") << "10,13-MAR-2024,12345,1\n" << "File Does not belong to Given Date!";
        QTest::newRow("a later record of another date was loaded with it")
            << "10,14-MAR-2024,12345,1\n20,15-MAR-2024,12345,C1,1,X\n" << "Line 2 of the stamp file is of 15-03-2024";
        QTest::newRow("short line") << "10,14-MAR-2024,12345,1\n20,14-MAR-2024,12345\n" << "Line 2 of the stamp file has 3 fields";
        QTest::newRow("bad amount") << "10,14-MAR-2024,12345,1\n20,14-MAR-2024,12345,C1,12O.50,X\n"
                                    << "Line 2 of the stamp file, field 5: \"12O.50\" is no number";
        QTest::newRow("empty member total") << "10,14-MAR-2024,12345,\n" << "field 4: the stamp amount is empty";
        // The code has 19 letters, one more than the column takes, so the case sits exactly on the
        // limit.
        QTest::newRow("client code longer than its column")
            << "20,14-MAR-2024,12345,ABCDEFGHIJKLMNOPQRS,1,X\n" << "longer than 18 characters";
        QTest::newRow("strike beyond its column, refused on one engine and kept on the other")
            << "30,14-MAR-2024,12345,C1,OPTCUR,USDINR,27-MAR-2024,12345678.5,CE,,1,1,1\n" << "field 8: \"12345678.5\" is too large";
        QTest::newRow("no record at all") << "\n\n" << "holds no record";
    }
    void badFileChangesNothing()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        StampCompany c;
        // A good import comes first so that there are rows to lose. The bad file has the same
        // exchange, type and date, and would replace them if the refusal came after the delete.
        importStampFile(c.db(), c.request("NSE", "01", StampCompany::fixture("stamp_nse_01.csv")));
        const QStringList before = c.stampRows();
        const QString path = c.file("bad.csv", text);
        try {
            importStampFile(c.db(), c.request("NSE", "01", path));
            QFAIL("the bad file was imported");
        } catch (const Refusal &r) {
            QVERIFY2(r.text().contains(message), qPrintable(r.text()));
        }
        QCOMPARE(c.stampRows(), before);
    }

    void postedDayAndDeleteOnly()
    {
        StampCompany c;
        StampImportRequest rq = c.request("NSE", "01", StampCompany::fixture("stamp_nse_01.csv"));
        importStampFile(c.db(), rq);
        importStampFile(c.db(), c.request("NSE", "02", StampCompany::fixture("stamp_nse_02.csv")));
        // A ledger line with the bill number of a client stamp posting and file type 02 in
        // MARGINFLAG is what makes the type 02 file count as posted. Type 01 of the same day has
        // no such line and stays free.
        c.t->exec("INSERT INTO {PARTYTRN} (PARTY_CD, TR_DATE, BILLNO, EXCHANGE, MARGINFLAG) VALUES ('C1', ?, 'CURSTAMP-C1', 'NSE', '02')",
                  {stampDay()});
        const QStringList before = c.stampRows();
        StampImportRequest second = c.request("NSE", "02", StampCompany::fixture("stamp_nse_02.csv"));
        // Deleting is refused on a posted day just as replacing is; otherwise the ledger would
        // keep charges whose file rows are gone.
        second.deleteOnly = true;
        QVERIFY_THROWS_EXCEPTION(Refusal, importStampFile(c.db(), second));
        QCOMPARE(c.stampRows(), before);

        // The type 01 rows are not posted: they go, the type 02 rows stay.
        rq.deleteOnly = true;
        // A cancellation maps no codes, so it has to work without a PRO account.
        rq.proCode.clear();
        const StampImportResult r = importStampFile(c.db(), rq);
        QCOMPARE(r.replaced, 7);
        QVERIFY(r.message.startsWith(QStringLiteral("STAMP Import for 14-Mar-2024 Cancelled successfully!")));
        QCOMPARE(c.t->scalar("SELECT COUNT(*) FROM {CUSTAMPFILE} WHERE FILE_FLAG = '01'").toInt(), 0);
        QCOMPARE(c.t->scalar("SELECT COUNT(*) FROM {CUSTAMPFILE} WHERE FILE_FLAG = '02'").toInt(), 10);
    }

    // A posted day's file is refused naming who posted it and when, also
    // when the import waited for that posting to end (it named nobody).
    void aPostedDayNamesWhoPostedIt_data()
    {
        QTest::addColumn<bool>("waited");
        QTest::newRow("posted before the import") << false;
        QTest::newRow("posted while the import waited") << true;
    }
    void aPostedDayNamesWhoPostedIt()
    {
        QFETCH(bool, waited);
        StampCompany c;
        // ZZ9 would otherwise be imported without a client, and the posting below would be refused
        // for blank client codes.
        c.t->exec("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('ZZ9', 'ZZ9')"); // every client of the file known
        const QString path = StampCompany::fixture("stamp_nse_01.csv");
        StampImportRequest rq = c.request("NSE", "01", path);
        rq.user = QStringLiteral("op1");
        importStampFile(c.db(), rq);
        const QStringList before = c.stampRows();
        const ClientStampRequest post{stampDay(), "NSE", "01", "STAMPCTL", "OP7"};
        const QString told = QStringLiteral("STAMP Posted for this Date!,Changes Not Allowed\nPosted by OP7 on 16-06-2025 at 10:30:00.");
        if (!waited) {
            postClientStamp(c.db(), planClientStamp(c.db(), post));
            try {
                importStampFile(c.db(), rq);
                QFAIL("a posted day's file was imported");
            } catch (const Refusal &e) {
                QCOMPARE(e.text(), told);
            }
        } else {
            // The posting is made inside a transaction that stays open, so the importer finds the
            // day taken and has to wait. It must begin before the race starts, or the import could
            // run through first.
            db::Transaction posting(c.db());
            postClientStamp(c.db(), planClientStamp(c.db(), post));
            // The race blocks until its child has ended, and the child waits for this thread's
            // commit. Run on this thread, the two would wait for each other for good, so it gets a
            // thread of its own.
            auto race = std::async(std::launch::async, [&] { return raceOperators(c.t, QStringLiteral("stampImporter"), {path}, 1); });
            // The importer waits for the day once it has read the file: the
            // posting ends once it says so, however long it takes to come to it.
            bool waits = false;
            // Two things end the loop: the mark appears, or the race finishes without one, which
            // leaves waits false and fails the next check instead of hanging. The 5 ms wait also
            // spaces out the folder searches.
            while (!(waits = waitingMarkIn(c.t.folder())) && race.wait_for(std::chrono::milliseconds(5)) == std::future_status::timeout) {
            }
            QVERIFY2(waits, "the import did not wait for the posting");
            posting.commit();
            // The result may be fetched after the commit and not before, as the child cannot end
            // while the posting is open.
            const RaceOutcome out = race.get();
            QVERIFY2(out.failures.isEmpty(), qPrintable(out.failures.join(QLatin1Char('\n'))));
            // the operator's line ends with the refusal's last line
            QCOMPARE(out.lines, QStringList{told.section(QLatin1Char('\n'), 1)});
        }
        QCOMPARE(c.stampRows(), before);
    }

    void failedReimportKeepsTheEarlierRows()
    {
        StampCompany c;
        const StampImportRequest rq = c.request("NSE", "01", StampCompany::fixture("stamp_nse_01.csv"));
        importStampFile(c.db(), rq);
        // The same file would give the same rows again, and a half-done import could pass
        // unnoticed. Setting each stamp to 1 makes the earlier rows differ from freshly imported
        // ones.
        c.t->exec("UPDATE {CUSTAMPFILE} SET TOTALSTAMP = 1");
        const QStringList before = c.stampRows();
        int failures = 0;
        // Each round makes a later statement fail, until n is beyond the last one and the import
        // runs through. That visits each statement without the test knowing how many there are.
        for (int n = 1;; ++n) {
            c.db().failStatement(n);
            try {
                importStampFile(c.db(), rq);
                // The import used fewer than n statements, so the failure is still armed; left so,
                // it could hit the queries of the checks below.
                c.db().failStatement(0);
                break;
            } catch (const db::DbError &e) {
                QCOMPARE(e.kind(), db::DbError::Kind::Injected);
                ++failures;
                QVERIFY2(c.stampRows() == before, qPrintable(QStringLiteral("changed by a failure at statement %1").arg(n)));
            }
            // An upper bound, so that an import that keeps failing ends the test rather than
            // looping.
            QVERIFY(n < 200);
        }
        // Guards against an empty proof: with no failure raised inside the import, the loop would
        // have checked nothing.
        QVERIFY(failures > 3);
        QVERIFY(c.stampRows() != before);
    }

    void matchingListsOnlyDifferencesOfEveryFileType()
    {
        StampCompany c;
        // The file leaves C1 200.50, PRO 40.03 and 10.02 without a client. C3 gets a "20" row and
        // no "30" row, so its match with the bill shows that the "20" rows are counted.
        importStampFile(c.db(), c.request("NSE", "01", StampCompany::fixture("stamp_nse_01.csv")));
        // The same day's type 02 file charges C3 its 5.00: only the type 01 file was read, and C3 was listed.
        c.t->exec("INSERT INTO {CUSTAMPFILE} (RECORDTYPE, STAMPDATE, TYPE, EXCHANGE, CLIENTCODE, TOTALSTAMP, FILE_FLAG) "
                  "VALUES ('20', ?, 'E', 'NSE', 'C3', 5, '02')",
                  {stampDay()});
        const QString bill = "INSERT INTO {CUBILL} (BDATE, EXCHANGE, CLIENTID, STAMP) VALUES (?, 'NSE', ?, ?)";
        c.t->exec(bill, {stampDay(), "C1", amt("150.25")});
        c.t->exec(bill, {stampDay(), "C1", amt("50.25")}); // two bills of C1 add up to the file's 200.50
        c.t->exec(bill, {stampDay(), "PRO", amt("40.00")});
        c.t->exec(bill, {stampDay(), "C3", amt("5.00")});
        // A bill with an empty stamp counts as nothing, and the next line's bill is of the
        // following day. C2 has no file stamp either, so it must not be listed.
        c.t->exec(bill, {stampDay(), "C2", QVariant()});
        c.t->exec(bill, {stampDay().addDays(1), "C2", amt("9.00")});
        QStringList got;
        for (const StampMatchRow &r : matchStamp(c.db(), stampDay(), "NSE"))
            got << QStringLiteral("%1 %2 %3 %4").arg(r.code.isEmpty() ? "-" : r.code, r.fileStamp.toFixed(2), r.billStamp.toFixed(2),
                                                     r.diff.toFixed(2));
        // PRO differs by 40.03 - 40.00 = 0.03. The rows without a client are compared under an
        // empty code, against no bill at all, so the whole 10.02 is the difference.
        QCOMPARE(got, (QStringList{"PRO 40.03 40.00 0.03", "- 10.02 0.00 10.02"}));
    }
};

KOVRA_TEST(StampFilesTest)
#include "StampFilesTest.moc"
