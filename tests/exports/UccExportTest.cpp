/*
 * Checks the client export files from selection to marking, against a small company whose clock is
 * fixed. A choice selects the clients, writeNseFile or writeUccFile draws a number and writes the
 * file, and the returned UccWritten tells markUccClients whom to mark and which batch to record.
 * runUccExport joins these steps and puts the operator's question between writing and marking.
 * Data-driven tests carry the write step as a function, so one test body serves several exchanges.
 * Two tables behave differently: a number is used up once drawn, while flags and batch rows appear
 * only after a Yes. One function here runs in child processes, to draw numbers in parallel.
 */
#include "TestMain.h"
#include "UccFixture.h"

#include "exports/UccExport.h"
#include "exports/UccLayouts.h"

#include "common/Numbering.h"
#include "core/Refusal.h"

#include <QFileInfo>
#include <QProcess>

#include <unistd.h>
#include <QTextStream>

#include <functional>

// How a test writes one file: the window's choice, applied to a company and a folder.
using UccWriter = std::function<kovra::exports::UccWritten(kovra::db::Database &, const QString &folder)>;
// addColumn and QFETCH pass values through QVariant, which needs these declarations. The macro
// specialises a Qt template and must stand at global scope, so the alias is defined outside the
// namespace too.
Q_DECLARE_METATYPE(UccWriter)
Q_DECLARE_METATYPE(kovra::exports::NseChoice)
Q_DECLARE_METATYPE(kovra::exports::UccChoice)

using namespace kovra;
using namespace kovra::exports;
using namespace kovra::test;

namespace uccexporttest {

using Writer = UccWriter;

// The expected names and headers follow from this day: 27 March 2026 appears as 20260327 in NSE
// names and as 27032026 in the other names and in the headers.
const QDateTime kMorning(QDate(2026, 3, 27), QTime(11, 0));

// A company of the five exchanges, its clock on a working morning.
struct Company {
    // Declared before the database so that the clock is already fixed while the company is being
    // created. A test may lay another ScopedClock over it to move to a later time.
    db::ScopedClock clock{kMorning};
    TestDb t;
    // The export folder, apart from the company's own files.
    QString out = QDir(t.folder()).filePath(QStringLiteral("out"));
    // The export folder has to exist before a writer is called, since a run into an absent folder
    // is refused. It starts empty, so filesIn shows just what a test has put there.
    Company()
    {
        addFirm(t.db());
        QDir().mkpath(out);
    }
    db::Database &db() { return t.db(); }
    QString folder() const { return out; }
    QString nsePath() const { return QDir(out).filePath(QStringLiteral("UCI_20260327.T01")); }
};

// Fields not set here keep their defaults, which the tests rely on: actual codes, a full export
// and the newer MCX layout. Callers change single fields on the returned copy.
UccChoice choice(UccWindow window, const QString &exchange)
{
    UccChoice c;
    c.window = window;
    c.exchange = exchange;
    // Set for each window, but it names the file of the BSE window; the other files get names
    // built from the day and a number.
    c.bseFileName = QStringLiteral("UCC_BSE(27032026).TXT");
    return c;
}

// Keeps the order of the selection, so the tests that compare these lists check the sorting by
// code as well as the members.
QStringList codesOf(const QList<Record> &clients)
{
    QStringList out;
    for (const Record &r : clients)
        out << r.text(QStringLiteral("PAR_CODE"));
    return out;
}

QStringList filesIn(const QString &folder)
{
    // Hidden files are listed too, so a leftover part whose name starts with a dot would be
    // noticed. Folders are not listed, which aFileThatCannotBeWrittenLeavesNoPart relies on when a
    // folder holds the file's name.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The choice is captured by value, because the function is called in the test body, long after the
// locals of the data function are gone.
Writer nse(NseChoice c)
{
    // writeNseFile takes a full path but uses its folder: the "x" never shows up in a result,
    // since the name is built from the day and the number.
    return [c](db::Database &db, const QString &folder) { return writeNseFile(db, c, QDir(folder).filePath(QStringLiteral("x"))); };
}

// Unlike the NSE writer, writeUccFile is given the bare folder, so the same Writer signature
// covers both.
Writer other(UccChoice c)
{
    return [c](db::Database &db, const QString &folder) { return writeUccFile(db, c, folder); };
}

// Writes NSE files and MCX batches, each as its own run, and prints their
// numbers as "nse n" and "mcx n".
int exportAtOnce(const QStringList &args)
{
    // openFromArgs reads the arguments that childArgs() supplied. Positions 2, 3 and 4 hold the
    // count, the folder and the barrier path, in the order in which exportsAtOnceNeverShareANumber
    // appends them.
    auto db = TestDb::openFromArgs(args);
    const int files = args.value(2).toInt();
    const QString folder = args.value(3);
    // Waits until the parent releases both children together. The parent accepts exit code 0
    // alone, so a failed wait fails the test.
    if (!StartBarrier::wait(args.value(4)))
        return 3;
    QTextStream out(stdout);
    UccChoice mcx = choice(UccWindow::Mcx, QStringLiteral("MCX"));
    NseChoice full;
    // A full NSE export ignores the sent flag and marks nobody, so the single client can be
    // written again on each turn.
    full.incremental = false;
    for (int i = 0; i < files; ++i) {
        out << "nse " << writeNseFile(*db, full, QDir(folder).filePath(QStringLiteral("x"))).number << '\n';
        const UccWritten w = writeUccFile(*db, mcx, folder);
        // Every other file is recorded as a Yes would (its clients left
        // unmarked, so that the other operator still finds them); the next
        // draw passes both kinds.
        if (i % 2 == 0) {
            // With the written list emptied, markUccClients records the batch but flags no client.
            // MCX selects unsent clients even in a full export, so a flag on C001 would leave the
            // next turn nothing to write.
            UccWritten record = w;
            record.written.clear();
            markUccClients(*db, record);
        }
        out << "mcx " << w.number << '\n';
    }
    return 0;
}

// The name given here is the one the parent passes after "--child".
KOVRA_CHILD(exportAtOnce, exportAtOnce)

class UccExportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each file byte for byte: code page, CR LF, separators, empty fields,
    // one to four names, a HUF, a company with two directors, a client
    // without his optional fields, values holding the separators.
    void goldenFiles_data()
    {
        QTest::addColumn<Writer>("write");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("cleaned");
        // The defaults stand for the older 56-field layout, the client's actual code and an
        // incremental run. The rows below change just what their titles say.
        NseChoice nseOld;
        NseChoice nseNew;
        nseNew.newLayout = true;
        nseNew.actualCode = false;
        UccChoice ncdex = choice(UccWindow::Use, QStringLiteral("NCDEX"));
        ncdex.actualCode = false;
        UccChoice mcxOld = choice(UccWindow::Mcx, QStringLiteral("MCX"));
        mcxOld.newMcxLayout = false;
        // Codes expected in the cleaned list. C005 is there for each file; C003 joins it in both
        // NSE layouts, the 236-field MCX layout and the BSE file.
        const QStringList both{"C003", "C005"}, c005{"C005"};
        QTest::newRow("NSE, 56 fields") << nse(nseOld) << "nse_old.txt" << "UCI_20260327.T01" << both;
        QTest::newRow("NSE, 263 fields, short codes") << nse(nseNew) << "nse_new.txt" << "UCI_20260327.T01" << both;
        QTest::newRow("USE") << other(choice(UccWindow::Use, QStringLiteral("USE"))) << "use.txt"
                             << "USE_27032026_UCCU0077.M01" << c005;
        QTest::newRow("NCDEX, short names") << other(ncdex) << "ncdex.txt" << "CLI_27032026.T01" << c005;
        QTest::newRow("MCX, 61 fields") << other(mcxOld) << "mcx_old.txt" << "MSEI_27032026_UCCM0055.M01" << c005;
        QTest::newRow("MCX, 236 fields") << other(choice(UccWindow::Mcx, QStringLiteral("MCX"))) << "mcx_new.txt"
                                         << "MSEI_27032026_UCCM0055.M01" << both;
        QTest::newRow("BSE") << other(choice(UccWindow::Bse, QStringLiteral("BSE"))) << "bse.txt" << "UCC_BSE(27032026).TXT"
                             << both;
    }
    void goldenFiles()
    {
        QFETCH(Writer, write);
        QFETCH(QString, golden);
        QFETCH(QString, fileName);
        QFETCH(QStringList, cleaned);
        Company c;
        addGoldenClients(c.db());
        const UccWritten w = write(c.db(), c.folder());
        QCOMPARE(QFileInfo(w.path).fileName(), fileName);
        // The folder must hold the finished file alone, so a working copy left beside it would
        // fail here.
        QCOMPARE(filesIn(c.folder()), QStringList{fileName});
        compareGoldenBytes(w.path, golden);
        // The same five clients go into each layout. This list is what a later Yes would mark, so
        // it must name exactly the clients in the file.
        QCOMPARE(w.written, (QStringList{"C001", "C002", "C003", "C004", "C005"}));
        QCOMPARE(w.cleaned, cleaned);
        // Clients' PAN, birth dates and accounts: for the owner's eyes only.
        QCOMPARE(QFileInfo(w.path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        // Writing marks nothing: the operator has not answered yet.
        QVERIFY(markedOn(c.db(), w.exchange).isEmpty());
    }

    // The BSE line's income range is the one-character code itself (it used
    // to read a second character, always empty), field 52 the first name (it
    // carried the father's name), and a second director gets his own "ND"
    // line (it was built and never written); the "ND" line carries the
    // client's own code whatever the code type.
    void bseLinesCarryIncomeFirstNameAndBothDirectors()
    {
        Company c;
        addGoldenClients(c.db());
        UccChoice bse = choice(UccWindow::Bse, QStringLiteral("BSE"));
        // With short codes chosen, the client line carries BSC003 while the director lines keep
        // C003, so the two kinds of code can be told apart below.
        bse.actualCode = false;
        const UccWritten w = writeUccFile(c.db(), bse, c.folder());
        // The last line also ends in CR LF, which would give an empty piece after it;
        // SkipEmptyParts drops that piece so that lines.size() counts real lines.
        const QStringList lines = QString::fromLatin1(fileBytes(w.path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QStringList company;
        // Collects the company's client line, found by its short code between two separators, and
        // its "ND" lines. File order is kept, so the client line comes first and the directors
        // follow in order.
        for (const QString &l : lines)
            if (l.startsWith(QLatin1String("ND|C003")) || l.contains(QLatin1String("|BSC003|")))
                company << l;
        QCOMPARE(company.size(), 3);
        const QStringList client = company.at(0).split(QLatin1Char('|'));
        QCOMPARE(client.size(), 78);
        // Indexes count from 0 and field numbers from 1: at(5) is field 6, at(45) is field 46, and
        // mid(51, 3) gives fields 52 to 54.
        QCOMPARE(client.at(5), QStringLiteral("BSC003"));
        QCOMPARE(client.at(45), QStringLiteral("6"));
        // The name is spread over three fields: first word, second word, then all that remains, so
        // "PRIVATE LIMITED" stays together in the last one.
        QCOMPARE(client.mid(51, 3), (QStringList{"ACME", "EXPORTS", "PRIVATE LIMITED"}));
        QCOMPARE(company.at(1).split(QLatin1Char('|')).mid(0, 6), (QStringList{"ND", "C003", "ANIL MEHTA", "00123456", "N", "AABPM1111A"}));
        QCOMPARE(company.at(2).split(QLatin1Char('|')).mid(0, 6), (QStringList{"ND", "C003", "SUNITA RAO", "00654321", "N", "AACPR2222B"}));
        QCOMPARE(company.at(2).split(QLatin1Char('|')).size(), 41);
        // The individual and the HUF have no director lines.
        QCOMPARE(lines.size(), 5 + 2);
    }

    // Each row copies an earlier choice and changes one condition, so the difference between two
    // expected lists shows what that condition does. The clients N01 to N13 are built in
    // nseSelection, nearly each with one property that a filter looks at.
    void nseSelection_data()
    {
        QTest::addColumn<NseChoice>("choice");
        QTest::addColumn<QStringList>("expected");
        NseChoice base;
        // An incremental NSE run takes clients whose flag is neither Y nor N, so N05 and N06 are
        // both left out. otherSelections shows that the USE window treats N differently.
        QTest::newRow("incremental: not yet sent, all mandatory fields") << base << QStringList{"N01", "N07", "N10"};
        NseChoice full = base;
        full.incremental = false;
        QTest::newRow("full: sent or not, also a flag N") << full << QStringList{"N01", "N05", "N06", "N07", "N10"};
        NseChoice fresh = base;
        fresh.newLayout = true;
        // N07 drops out because the first character of its ACTIVEFLAG, "0111", is 0. The older
        // layout does not look at that flag.
        QTest::newRow("newer layout: active on NSE only") << fresh << QStringList{"N01", "N10"};
        NseChoice noAddress2 = base;
        noAddress2.address2 = false;
        // N03, whose second address line holds only blanks, comes in once that line is optional.
        // Blanks therefore count as empty.
        QTest::newRow("Address2 not mandatory") << noAddress2 << QStringList{"N01", "N03", "N07", "N10"};
        NseChoice missing = base;
        // The three checks are switched off because they would reject the very clients this run
        // looks for. N02 is found since its nine-character PAN counts as none, while N03's blank
        // second address line does not count as a lacking address. N04 still fails on its PIN, and
        // N11 is a margin account.
        missing.panNo = missing.address1 = missing.address2 = false;
        missing.missingPanOrAddressOnly = true;
        QTest::newRow("missing PAN or address, PIN still mandatory, no margin account")
            << missing << QStringList{"N02", "N12"};
        NseChoice opened = base;
        opened.openedFrom = QDate(2026, 3, 1);
        opened.openedTo = QDate(2026, 3, 31);
        // N10 was introduced in January 2025 and falls outside the range. The introduction date
        // N07 gets from addClient lies inside it.
        QTest::newRow("opened in March") << opened << QStringList{"N01", "N07"};
        NseChoice half = opened;
        // A null end date switches the whole filter off instead of leaving the range open, so N10
        // returns.
        half.openedTo = QDate();
        QTest::newRow("one date of a pair: no date filter") << half << QStringList{"N01", "N07", "N10"};
        NseChoice one = base;
        one.clientCode = QStringLiteral("N01");
        QTest::newRow("one client") << one << QStringList{"N01"};
        one.clientCode = QStringLiteral("n01");
        QTest::newRow("a code in other case matches nothing") << one << QStringList{};
        NseChoice active = base;
        // N01 traded on 20 March, inside the range, and on MCX, so a trade on another exchange
        // counts as activity for NSE. N07 traded on 26 March, one day after the end, and counts as
        // inactive.
        active.tradedFrom = QDate(2026, 3, 15);
        active.tradedTo = QDate(2026, 3, 25);
        QTest::newRow("active in the range") << active << QStringList{"N01"};
        active.active = false;
        // Inactive means the other eligible clients without a trade in the range: N07, whose trade
        // is too late, and N10, who has none.
        QTest::newRow("inactive in the range") << active << QStringList{"N07", "N10"};
    }
    void nseSelection()
    {
        QFETCH(NseChoice, choice);
        QFETCH(QStringList, expected);
        Company c;
        auto &db = c.db();
        const QStringList nse{QStringLiteral("NSE")};
        addClient(db, QStringLiteral("N01"), {{QStringLiteral("INTRODATE"), QDate(2026, 3, 5)}}, nse);
        // The PAN has nine characters where ten are needed, so N02 tests the length check and not
        // just an empty value.
        addClient(db, QStringLiteral("N02"), {{QStringLiteral("ITAXNO"), QStringLiteral("ABCP12345")}}, nse);
        addClient(db, QStringLiteral("N03"), {{QStringLiteral("PAR_ADD2"), QStringLiteral("  ")}}, nse);
        addClient(db, QStringLiteral("N04"), {{QStringLiteral("PINCODE"), QVariant()}, {QStringLiteral("ITAXNO"), QVariant()}}, nse);
        addClient(db, QStringLiteral("N05"), {}, nse);
        addClient(db, QStringLiteral("N06"), {}, nse);
        addClient(db, QStringLiteral("N07"), {{QStringLiteral("ACTIVEFLAG"), QStringLiteral("0111")}}, nse);
        // N08 to N13 cover those an ordinary NSE run leaves out: a member, a client in the
        // Expenses group, a margin account, a client without a PAN and one who is on MCX alone.
        // N10 is the exception, being eligible with an old introduction date.
        addClient(db, QStringLiteral("N08"), {{QStringLiteral("MEMBER"), QStringLiteral("Y")}}, nse);
        addClient(db, QStringLiteral("N09"), {{QStringLiteral("GROUPCODE"), QStringLiteral("Expenses")}}, nse);
        addClient(db, QStringLiteral("N10"), {{QStringLiteral("INTRODATE"), QDate(2025, 1, 2)}}, nse);
        addClient(db, QStringLiteral("N11"), {{QStringLiteral("ITAXNO"), QVariant()}}, nse);
        addClient(db, QStringLiteral("N12"), {{QStringLiteral("ITAXNO"), QVariant()}}, nse);
        addClient(db, QStringLiteral("N13"), {}, {QStringLiteral("MCX")});
        // Makes N11 the margin account of N01. N11 and N12 are otherwise built alike, so the row
        // for lacking PANs shows that this link alone keeps N11 out.
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET MARGINACCOUNT = 'N11' WHERE PAR_CODE = 'N01'"));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET EXPFLAG = 'N' WHERE PARTY_CD = 'N05'"));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET EXPFLAG = 'Y' WHERE PARTY_CD = 'N06'"));
        insertRow(db, QStringLiteral("CUTRNMAST"), {{QStringLiteral("CLIENTCODE"), QStringLiteral("N01")},
                                                    {QStringLiteral("TRADE_DATE"), QDate(2026, 3, 20)},
                                                    {QStringLiteral("EXCHANGE"), QStringLiteral("MCX")}});
        insertRow(db, QStringLiteral("CUTRNMAST"), {{QStringLiteral("CLIENTCODE"), QStringLiteral("N07")},
                                                    {QStringLiteral("TRADE_DATE"), QDate(2026, 3, 26)},
                                                    {QStringLiteral("EXCHANGE"), QStringLiteral("NSE")}});
        // Compares the list in order, so a change in the sorting of nseClients fails here too.
        QCOMPARE(codesOf(nseClients(db, choice)), expected);
    }

    // Covers the windows other than NSE with one set of clients, U01 to U10. U06, U07, U08 and U10
    // appear in no expected list: names starting with "SM-" or "DM-", a broker and a client
    // without a city are left out whatever the choice.
    void otherSelections_data()
    {
        QTest::addColumn<UccChoice>("choice");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"U01", "U02", "U03", "U04", "U05", "U09"};
        QTest::newRow("USE full: sent or not") << choice(UccWindow::Use, QStringLiteral("USE")) << all;
        UccChoice useShort = choice(UccWindow::Use, QStringLiteral("USE"));
        useShort.actualCode = false;
        // U04 has no short code and cannot be written when short codes are asked for.
        QTest::newRow("USE short codes: only with one") << useShort << QStringList{"U01", "U02", "U03", "U05", "U09"};
        UccChoice useIncremental = choice(UccWindow::Use, QStringLiteral("USE"));
        useIncremental.incremental = true;
        // Here a flag of N means not yet sent, so U03 stays in and only U02, flagged Y, drops out.
        // An incremental NSE run would leave U03 out as well.
        QTest::newRow("USE incremental: not sent, flag N included") << useIncremental << QStringList{"U01", "U03", "U04", "U05", "U09"};
        useIncremental.from = QDate(2026, 3, 1);
        useIncremental.to = QDate(2026, 3, 31);
        QTest::newRow("USE incremental, introduced in March") << useIncremental << QStringList{"U01", "U03", "U04", "U05"};
        // Even without the incremental switch, the MCX and BSE windows skip clients already sent,
        // so U02 is absent. U05 is absent because its ACTIVEFLAG, "1010", marks it inactive there;
        // the USE window does not look at that flag and keeps U05.
        QTest::newRow("MCX full: not sent, active on MCX") << choice(UccWindow::Mcx, QStringLiteral("MCX"))
                                                          << QStringList{"U01", "U03", "U04", "U09"};
        QTest::newRow("BSE full: not sent, active on BSE") << choice(UccWindow::Bse, QStringLiteral("BSE"))
                                                          << QStringList{"U01", "U03", "U04", "U09"};
        // The window decides the rule, not the exchange: an NCDEX file from the MCX window still
        // tests activity on MCX.
        QTest::newRow("NCDEX of the MCX window: active on MCX") << choice(UccWindow::Mcx, QStringLiteral("NCDEX"))
                                                               << QStringList{"U01", "U03", "U04", "U09"};
    }
    void otherSelections()
    {
        QFETCH(UccChoice, choice);
        QFETCH(QStringList, expected);
        Company c;
        auto &db = c.db();
        // Called without fields or an exchange list, addClient gives ten eligible clients. Each
        // statement below then changes a single property of one of them, except for U01, which
        // stays as the plain case.
        for (const char *code : {"U01", "U02", "U03", "U04", "U05", "U06", "U07", "U08", "U09", "U10"})
            addClient(db, QString::fromLatin1(code));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET EXPFLAG = 'Y' WHERE PARTY_CD = 'U02'"));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET EXPFLAG = 'N' WHERE PARTY_CD = 'U03'"));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET SHORTCODE = NULL WHERE PARTY_CD = 'U04'"));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET ACTIVEFLAG = '1010' WHERE PAR_CODE = 'U05'"));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET PAR_NAME = 'SM-OWN ACCOUNT' WHERE PAR_CODE = 'U06'"));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET CATG = 'BROKER' WHERE PAR_CODE = 'U07'"));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET CITY = NULL WHERE PAR_CODE = 'U08'"));
        // U09 is the one client introduced outside March 2026, so it alone separates the dated
        // incremental row from the undated one.
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET INTRODATE = ? WHERE PAR_CODE = 'U09'"), {QDate(2025, 1, 2)});
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET PAR_NAME = 'DM-DEALER' WHERE PAR_CODE = 'U10'"));
        QCOMPARE(codesOf(uccClients(db, choice)), expected);
    }

    // A run that cannot be done says why before anything is written: no
    // file, no number drawn, no mark.
    void refusedRunsLeaveNothing_data()
    {
        // The damage text is a key that refusedRunsLeaveNothing turns into one change of the data
        // or the folder; an empty text changes nothing. The message needs to be just a part of the
        // refusal, so a row can leave out the wording around it.
        QTest::addColumn<Writer>("write");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        const NseChoice nseDefault;
        QTest::newRow("NSE without a client to send") << nse(nseDefault) << "no clients" << "No client of NSE to export";
        QTest::newRow("NSE member id missing") << nse(nseDefault) << "no NSE member" << "The member id (NSETRDID) of NSE is missing";
        QTest::newRow("NSE folder missing") << nse(nseDefault) << "no folder" << "Given Path Doesn't Exist";
        // The number has two digits in the file name, which makes 99 the last one of a day.
        QTest::newRow("NSE's hundredth file of a day (the counter overflowed)") << nse(nseDefault) << "99 files"
                                                                                 << "99 UCC files have already been numbered on 27-03-2026";
        const UccChoice mcx = choice(UccWindow::Mcx, QStringLiteral("MCX"));
        QTest::newRow("MCX without a client (a batch was recorded for an empty file)") << other(mcx) << "no clients"
                                                                                      << "No client of MCX to export";
        QTest::newRow("MCX member id missing") << other(mcx) << "no MCX member" << "The member id (NSETRDID) of MCX is missing";
        QTest::newRow("MCX member id that cannot name a file") << other(mcx) << "member id a path" << "holds a folder separator";
        QTest::newRow("USE client whose PAN is blank") << other(choice(UccWindow::Use, QStringLiteral("USE"))) << "blank PAN"
                                                       << "The client U02 has no PAN No: the USE file needs it";
        QTest::newRow("BSE folder missing") << other(choice(UccWindow::Bse, QStringLiteral("BSE"))) << "no folder"
                                            << "Given Path Doesn't Exist";
        UccChoice bseName = choice(UccWindow::Bse, QStringLiteral("BSE"));
        bseName.bseFileName = QStringLiteral("../UCC.TXT");
        QTest::newRow("BSE file name leading out of the folder") << other(bseName) << "" << "The file name \"../UCC.TXT\"";
    }
    void refusedRunsLeaveNothing()
    {
        QFETCH(Writer, write);
        QFETCH(QString, damage);
        QFETCH(QString, message);
        Company c;
        auto &db = c.db();
        QString folder = c.folder();
        // In the "no clients" rows the company stays without clients. All other rows get two, so
        // that the damage alone causes the refusal.
        if (damage != QLatin1String("no clients"))
            for (const char *code : {"U01", "U02"})
                addClient(db, QString::fromLatin1(code));
        if (damage == QLatin1String("no NSE member"))
            db.exec(QStringLiteral("UPDATE {CUPARA} SET NSETRDID = NULL WHERE EXCHANGE = 'NSE'"));
        if (damage == QLatin1String("no MCX member"))
            db.exec(QStringLiteral("DELETE FROM {CUPARA} WHERE EXCHANGE = 'MCX'"));
        if (damage == QLatin1String("member id a path"))
            db.exec(QStringLiteral("UPDATE {CUPARA} SET NSETRDID = '../12' WHERE EXCHANGE = 'MCX'"));
        if (damage == QLatin1String("no folder"))
            folder = QDir(c.folder()).filePath(QStringLiteral("missing"));
        // The history row carries the day of the fixed clock; under another day it would not count
        // towards today's files.
        if (damage == QLatin1String("99 files"))
            insertRow(db, QStringLiteral("UCCHISTORY"), {{QStringLiteral("FILEDATE"), kMorning.date()}, {QStringLiteral("FILENO"), 99}});
        if (damage == QLatin1String("blank PAN"))
            db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET ITAXNO = '   ' WHERE PAR_CODE = 'U02'"));
        try {
            write(db, folder);
            // QFAIL records the failure and returns from the test, so a run that goes through
            // never reaches the checks below. An exception of another type is not caught here and
            // fails the test as well.
            QFAIL("the run was not refused");
        } catch (const Refusal &r) {
            QVERIFY2(r.text().contains(message), qPrintable(r.text()));
        }
        // Looks in the company's export folder even when the run was given the absent folder below
        // it.
        QCOMPARE(filesIn(c.folder()), QStringList());
        // NSE numbers are kept in UCCHISTORY. In the "99 files" row the counter must still stand
        // at the 99 put in above, which shows that the refused run did not raise it.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COALESCE(MAX(FILENO), 0) FROM {UCCHISTORY}")).toInt(), damage == QLatin1String("99 files") ? 99 : 0);
        // The numbers of the other windows' files are kept in BILLNOFILE, so no row there means
        // that none was drawn.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {BILLNOFILE}")).toInt(), 0);
        for (const QString &e : uccExchanges())
            QVERIFY(markedOn(db, e).isEmpty());
    }

    // A file that cannot be put in place leaves nothing behind, not even a
    // part of itself, and marks nothing.
    void aFileThatCannotBeWrittenLeavesNoPart()
    {
        Company c;
        auto &db = c.db();
        addClient(db, QStringLiteral("C001"));
        // Its name is taken by a folder.
        QVERIFY(QDir(c.folder()).mkdir(QStringLiteral("UCI_20260327.T01")));
        const NseChoice incremental;
        bool asked = false;
        // The question would answer Yes if it were put, so the two checks on asked and on the
        // marks show that the exception leaves runUccExport before both the question and the
        // marking.
        QVERIFY_THROWS_EXCEPTION(std::exception, runUccExport(db, [&] { return writeNseFile(db, incremental, c.nsePath()); },
                                                              [&](const UccWritten &) { return asked = true; }));
        QVERIFY(!asked);
        // Folders are not counted by filesIn, so the one that occupies the name does not disturb
        // this check; a working copy would.
        QCOMPARE(filesIn(c.folder()), QStringList());
        QVERIFY(markedOn(db, QStringLiteral("NSE")).isEmpty());
        // The number stays used: the next file does not take the folder's name.
        QCOMPARE(QFileInfo(nseProposedPath(db, c.folder())).fileName(), QStringLiteral("UCI_20260327.T02"));
    }

    // A folder the file cannot be written into is refused before a number is
    // drawn: one made read-only, and a path under a regular file, which no
    // user (the superuser included) can write into.
    void anUnwritableFolderIsRefused_data()
    {
        QTest::addColumn<bool>("underAFile");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a path under a regular file") << true << "Given Path Doesn't Exist";
        QTest::newRow("a read-only folder") << false << "Given Path Is Not Writable";
    }
    void anUnwritableFolderIsRefused()
    {
        QFETCH(bool, underAFile);
        QFETCH(QString, refusal);
        // Permission bits do not stop the superuser from writing, so the read-only row would prove
        // nothing there. The other row runs for each user.
        if (!underAFile && ::geteuid() == 0)
            QSKIP("the superuser writes into a read-only folder: the path under a file stands for it");
        Company c;
        addClient(c.db(), QStringLiteral("C001"));
        QString locked = QDir(c.folder()).filePath(QStringLiteral("locked"));
        if (underAFile) {
            // A regular file takes the place of the folder "locked", so "locked/ucc" can neither
            // exist nor be created.
            QFile file(locked);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            locked += QStringLiteral("/ucc");
        } else {
            QVERIFY(QDir().mkdir(locked));
            // The owner may list and enter the folder but not write into it. The run must
            // therefore notice the lack of write permission, since the folder itself is found.
            QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        }
        try {
            writeUccFile(c.db(), choice(UccWindow::Mcx, QStringLiteral("MCX")), locked);
            QFAIL("the folder was not refused");
        } catch (const Refusal &r) {
            QVERIFY2(r.text().startsWith(refusal), qPrintable(r.text()));
            // The refusal also names the box it concerns, and the test expects the folder's box
            // whichever reason applies.
            QCOMPARE(r.field(), QStringLiteral("Text3"));
        }
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {BILLNOFILE}")).toInt(), 0);
        // The run must not try to create the folder it was given.
        if (underAFile)
            QVERIFY(!QFileInfo::exists(locked));
    }

    // Each file of a day takes the next number of one counter that both NSE
    // windows share; the header carries it after a "0"; the name and the
    // header take the day of the export from the database's clock, even when
    // the name was offered before midnight.
    void nseFilesNumberedOncePerDay()
    {
        Company c;
        auto &db = c.db();
        addClient(db, QStringLiteral("C001"));
        NseChoice full;
        full.incremental = false;
        NseChoice fresh = full;
        fresh.newLayout = true;
        // Proposing a name draws no number: the file written next still gets .T01.
        QCOMPARE(QFileInfo(nseProposedPath(db, c.folder())).fileName(), QStringLiteral("UCI_20260327.T01"));
        QCOMPARE(QFileInfo(writeNseFile(db, full, c.nsePath()).path).fileName(), QStringLiteral("UCI_20260327.T01"));
        // the name typed in the box does not choose the number
        const UccWritten second = writeNseFile(db, fresh, c.nsePath());
        QCOMPARE(QFileInfo(second.path).fileName(), QStringLiteral("UCI_20260327.T02"));
        // The header ends with the number and the count of clients: "0" followed by 2 gives "02",
        // and the final 1 stands for C001. The plain "0" prefix is also why the tenth file below
        // reads "010" while its name ends in .T10.
        QVERIFY(fileBytes(second.path).startsWith("10|M|12345|27032026|02|1\r\n"));
        // The older and the newer layout have drawn one number each from the same counter.
        QCOMPARE(UccFilesOfDay(db, kMorning.date()), qint64(2));
        // Sets the counter from 2 to 9, as if seven more files had been written, to reach the
        // change from one digit to two.
        db.exec(QStringLiteral("UPDATE {UCCHISTORY} SET FILENO = 9"));
        const UccWritten tenth = writeNseFile(db, full, c.nsePath());
        QCOMPARE(QFileInfo(tenth.path).fileName(), QStringLiteral("UCI_20260327.T10"));
        QVERIFY(fileBytes(tenth.path).startsWith("10|M|12345|27032026|010|1\r\n"));

        // offered at a minute to midnight, written after it
        db::ScopedClock evening(QDateTime(kMorning.date(), QTime(23, 59)));
        // The name is offered but no file is written under it that evening. The number 11
        // therefore stays unused.
        const QString offered = nseProposedPath(db, c.folder());
        QCOMPARE(QFileInfo(offered).fileName(), QStringLiteral("UCI_20260327.T11"));
        // This clock lies over the evening one until the end of the test, so the write sees one
        // minute past midnight on 28 March.
        db::ScopedClock night(QDateTime(kMorning.date().addDays(1), QTime(0, 1)));
        const UccWritten next = writeNseFile(db, full, offered);
        // The day and number inside the offered path are ignored: a new day starts at .T01 even
        // though the path said 20260327.T11.
        QCOMPARE(QFileInfo(next.path).fileName(), QStringLiteral("UCI_20260328.T01"));
        QVERIFY(fileBytes(next.path).startsWith("10|M|12345|28032026|01|1\r\n"));
        // The earlier day stays at 10, which shows that the offer of .T11 was never counted.
        QCOMPARE(UccFilesOfDay(db, kMorning.date()), qint64(10));
    }

    // A second company of the same operator numbered its first file of the
    // day .T01 as the first company had, in the same folder, and replaced
    // that file. Each company now proposes its own folder, and a file's
    // number passes the day's files already in the folder it goes to, so
    // that none is replaced (nor a file of a count begun again).
    void aFileOfTheDayInTheFolderIsNeverReplaced()
    {
        Company c;
        auto &db = c.db();
        addClient(db, QStringLiteral("C001"));
        NseChoice full;
        full.incremental = false;
        QVERIFY(QDir().mkpath(c.folder()));
        const QByteArray other = "another company's file\n";
        // Two files of the export day with a gap between them, and one of the day before with a
        // higher number.
        for (const char *name : {"UCI_20260327.T01", "UCI_20260327.T03", "UCI_20260326.T07"}) {
            QFile f(QDir(c.folder()).filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(other) == other.size());
        }
        // The highest number of the day in the folder is 3, so the next is 4. The gap at 02 is not
        // filled, and the .T07 of 26 March does not count.
        QCOMPARE(QFileInfo(nseProposedPath(db, c.folder())).fileName(), QStringLiteral("UCI_20260327.T04"));
        QCOMPARE(QFileInfo(writeNseFile(db, full, c.nsePath()).path).fileName(), QStringLiteral("UCI_20260327.T04"));
        QCOMPARE(fileBytes(QDir(c.folder()).filePath(QStringLiteral("UCI_20260327.T01"))), other);
        // The counter takes over the number actually used, so it jumps from nothing to 4 although
        // this company has written a single file.
        QCOMPARE(UccFilesOfDay(db, kMorning.date()), qint64(4));
        // the day's count ahead of the folder's still wins
        db.exec(QStringLiteral("UPDATE {UCCHISTORY} SET FILENO = 9"));
        // The counter says 9 and the folder's highest file is .T04. The larger of the two decides,
        // and one more gives 10.
        QCOMPARE(QFileInfo(writeNseFile(db, full, c.nsePath()).path).fileName(), QStringLiteral("UCI_20260327.T10"));
        // a folder holding the day's 99th leaves no number
        QFile last(QDir(c.folder()).filePath(QStringLiteral("UCI_20260327.T99")));
        QVERIFY(last.open(QIODevice::WriteOnly));
        last.close();
        // The counter stands at only 10, but the folder's .T99 is the larger value, and no
        // two-digit number follows it.
        QVERIFY_THROWS_EXCEPTION(Refusal, writeNseFile(db, full, c.nsePath()));
    }

    // The day's batches: the window offers the next, a Yes records it, and a
    // file answered No still keeps its number, so that the next file of the
    // day never takes its name (its batch used to stay "01" for ever).
    void batchesNumberedOncePerDay()
    {
        Company c;
        auto &db = c.db();
        addClient(db, QStringLiteral("C001"));
        const UccChoice mcx = choice(UccWindow::Mcx, QStringLiteral("MCX"));
        UccChoice use = choice(UccWindow::Use, QStringLiteral("USE"));
        QCOMPARE(uccProposedFileName(db, UccWindow::Mcx, QStringLiteral("MCX")), QStringLiteral("MSEI_27032026_UCCM0055.M01"));
        // Writing draws the number 01, but the batch is recorded only by markUccClients below.
        const UccWritten first = writeUccFile(db, mcx, c.folder());
        QCOMPARE(first.number, QStringLiteral("01"));
        // The last two header fields are the batch number, 01, and the number of clients, 1.
        QVERIFY(fileBytes(first.path).startsWith("10,M,M0055,27032026,01,1\r\n"));
        QCOMPARE(markUccClients(db, first), 1);
        QCOMPARE(uccProposedFileName(db, UccWindow::Mcx, QStringLiteral("MCX")), QStringLiteral("MSEI_27032026_UCCM0055.M02"));
        // The Yes above flagged C001 as sent, and the MCX window takes unsent clients only.
        // Without this reset the next two writes would be refused for want of a client.
        db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET EXPFLAG = NULL"));
        const UccWritten unanswered = writeUccFile(db, mcx, c.folder());
        QCOMPARE(unanswered.number, QStringLiteral("02"));
        // Neither 02 nor 03 is answered with a Yes, yet each write moves on by one: drawing a
        // number does not depend on recording it.
        QCOMPARE(writeUccFile(db, mcx, c.folder()).number, QStringLiteral("03"));
        // Three MCX files have been written, and only the confirmed first one has a batch row.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {BATCHFILE}")).toInt(), 1);
        // The USE window numbers its own batches, and one recorded by other means counts.
        insertRow(db, QStringLiteral("USEBATCHFILE"), {{QStringLiteral("BATCH_DATE"), kMorning.date()}, {QStringLiteral("BATCHNO"), 5},
                                                       {QStringLiteral("EXCHANGE"), QStringLiteral("USE")}});
        // The recorded batch 5 is higher than any number drawn for USE, so the offer is 5 + 1 =
        // 06.
        QCOMPARE(uccProposedFileName(db, UccWindow::Use, QStringLiteral("USE")), QStringLiteral("USE_27032026_UCCU0077.M06"));
        const UccWritten useFile = writeUccFile(db, use, c.folder());
        QCOMPARE(QFileInfo(useFile.path).fileName(), QStringLiteral("USE_27032026_UCCU0077.M06"));
        // Confirming the file records batch 6 in USEBATCHFILE, the table of the USE window; the
        // MCX batches above are recorded in BATCHFILE.
        markUccClients(db, useFile);
        QCOMPARE(db.scalar(QStringLiteral("SELECT MAX(BATCHNO) FROM {USEBATCHFILE} WHERE EXCHANGE = 'USE'")).toInt(), 6);
        // NCDEX numbers one sequence whichever window writes its file (the
        // MCX window's file used to take the USE window's name and replace it).
        use.exchange = QStringLiteral("NCDEX");
        QCOMPARE(QFileInfo(writeUccFile(db, use, c.folder()).path).fileName(), QStringLiteral("CLI_27032026.T01"));
        // The first NCDEX file came from the USE window, and the MCX window offers the number
        // after it. The write below then takes the name that was offered.
        QCOMPARE(uccProposedFileName(db, UccWindow::Mcx, QStringLiteral("NCDEX")), QStringLiteral("CLI_27032026.T02"));
        QCOMPARE(QFileInfo(writeUccFile(db, choice(UccWindow::Mcx, QStringLiteral("NCDEX")), c.folder()).path).fileName(),
                 QStringLiteral("CLI_27032026.T02"));
        // another day starts again
        db::ScopedClock tomorrow(kMorning.addDays(1));
        QCOMPARE(uccProposedFileName(db, UccWindow::Mcx, QStringLiteral("MCX")), QStringLiteral("MSEI_28032026_UCCM0055.M01"));
    }

    // No marks nothing; Yes marks exactly the clients whose lines were
    // written, not one who became eligible while the question was open (the
    // marking statement used to run the selection again).
    void markingTakesTheWrittenClientsOnly()
    {
        Company c;
        auto &db = c.db();
        addClient(db, QStringLiteral("C001"));
        addClient(db, QStringLiteral("C002"));
        const NseChoice incremental;
        // runUccExport first calls the writer, then puts the question with the written file, and
        // marks only if the answer is true.
        UccOutcome no = runUccExport(db, [&] { return writeNseFile(db, incremental, c.nsePath()); },
                                     [](const UccWritten &) { return false; });
        QVERIFY(!no.confirmed);
        QCOMPARE(no.marked, 0);
        QVERIFY(markedOn(db, QStringLiteral("NSE")).isEmpty());
        // After a No, both clients are still pending and will be selected by the next incremental
        // run.
        QCOMPARE(pendingCodes(db, QStringLiteral("NSE")), (QStringList{"C001", "C002"}));
        QCOMPARE(uccSummary(no), QStringLiteral("Clients written: 2\nNo client was marked as sent."));

        // C003 is added from within the question, after the file has been written and before the
        // marking. Marking must work from the list in UccWritten for C003 to stay pending.
        const UccOutcome yes = runUccExport(db, [&] { return writeNseFile(db, incremental, c.nsePath()); },
                                            [&](const UccWritten &w) {
                                                addClient(db, QStringLiteral("C003"));
                                                return w.written.size() == 2;
                                            });
        // The file answered No has used .T01, so the repeated run gets .T02.
        QCOMPARE(QFileInfo(yes.file.path).fileName(), QStringLiteral("UCI_20260327.T02"));
        QCOMPARE(yes.marked, 2);
        QCOMPARE(markedOn(db, QStringLiteral("NSE")), (QStringList{"C001", "C002"}));
        QCOMPARE(pendingCodes(db, QStringLiteral("NSE")), QStringList{"C003"});
        QCOMPARE(uccSummary(yes), QStringLiteral("Clients written: 2\nClients marked as sent: 2"));

        // A full NSE file marks nothing and asks nothing.
        NseChoice full;
        // Both flagged clients and C003 go into a full file, giving three. Since no question is
        // put, C003 stays unmarked, which the last check confirms.
        full.incremental = false;
        bool asked = false;
        const UccOutcome fullRun = runUccExport(db, [&] { return writeNseFile(db, full, c.nsePath()); },
                                                [&](const UccWritten &) { return asked = true; });
        QVERIFY(!asked);
        QCOMPARE(fullRun.file.written.size(), 3);
        QCOMPARE(markedOn(db, QStringLiteral("NSE")), (QStringList{"C001", "C002"}));
    }

    // The NCDEX file marks the clients it wrote, not every client of the
    // exchange (nor those the selection left out for lack of a PAN).
    void ncdexMarksItsWrittenClientsNotTheWholeExchange()
    {
        Company c;
        auto &db = c.db();
        addClient(db, QStringLiteral("C001"));
        addClient(db, QStringLiteral("C002"), {{QStringLiteral("ITAXNO"), QVariant()}});
        addClient(db, QStringLiteral("C003"), {{QStringLiteral("PAR_NAME"), QStringLiteral("SM-OWN")}});
        const UccOutcome o = runUccExport(db, [&] { return writeUccFile(db, choice(UccWindow::Use, QStringLiteral("NCDEX")), c.folder()); },
                                          [](const UccWritten &) { return true; });
        QCOMPARE(o.file.written, QStringList{"C001"});
        QCOMPARE(markedOn(db, QStringLiteral("NCDEX")), QStringList{"C001"});
        // C002 stays pending because only its lack of a PAN kept it out of the file. C003 is an
        // own-account name, which the pending list leaves out altogether.
        QCOMPARE(pendingCodes(db, QStringLiteral("NCDEX")), QStringList{"C002"});
        // NCDEX batches are recorded in BATCHFILE even when the USE window writes the file.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {BATCHFILE} WHERE EXCHANGE = 'NCDEX'")).toInt(), 1);
    }

    // A failure at any statement of the marking leaves no client marked and
    // no batch recorded (flags used to stay set without their batch row).
    void markingFailsAsAWhole_data()
    {
        QTest::addColumn<Writer>("write");
        NseChoice nseIncremental;
        QTest::newRow("NSE") << nse(nseIncremental);
        QTest::newRow("MCX") << other(choice(UccWindow::Mcx, QStringLiteral("MCX")));
        QTest::newRow("BSE") << other(choice(UccWindow::Bse, QStringLiteral("BSE")));
    }
    void markingFailsAsAWhole()
    {
        QFETCH(Writer, write);
        Company c;
        auto &db = c.db();
        for (int i = 1; i <= 3; ++i)
            addClient(db, QStringLiteral("C00%1").arg(i));
        // The file is written once, and the marking is then tried again and again with the same
        // UccWritten. Each attempt has to start from an untouched state, or a later one would find
        // flags already set.
        const UccWritten w = write(db, c.folder());
        const QStringList everyone{"C001", "C002", "C003"};
        int failures = 0;
        // Lets statement 1 fail, then statement 2, and so on, until n exceeds the number of
        // statements in the marking and it goes through. The bound of 20 ends the test should that
        // never happen.
        for (int n = 1;; ++n) {
            QVERIFY(n < 20);
            db.failStatement(n);
            try {
                markUccClients(db, w);
                db.failStatement(0);
                break;
            } catch (const db::DbError &e) {
                // Only the failure asked for may end an attempt; any other database error fails
                // the test.
                QCOMPARE(e.kind(), db::DbError::Kind::Injected);
                ++failures;
            }
            // Disarmed before the checks, because their own queries are statements too and could
            // hit the armed failure.
            db.failStatement(0);
            QVERIFY(markedOn(db, w.exchange).isEmpty());
            QCOMPARE(pendingCodes(db, w.exchange), everyone);
            QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {BATCHFILE}")).toInt(), 0);
        }
        // At least two attempts must have failed, so that a failure came after an earlier
        // statement had succeeded and there was something to undo.
        QVERIFY(failures >= 2);
        QCOMPARE(markedOn(db, w.exchange), everyone);
        QVERIFY(pendingCodes(db, w.exchange).isEmpty());
    }

    // Two operators exporting at the same moment never get one number.
    void exportsAtOnceNeverShareANumber()
    {
        Company c;
        auto &db = c.db();
        addClient(db, QStringLiteral("C001"));
        // Two processes with 12 files of each kind make 24 NSE and 24 MCX numbers.
        const int perProcess = 12;
        const StartBarrier barrier(c.t.folder());
        QList<QProcess *> children;
        for (int i = 0; i < 2; ++i) {
            // Each child gets its own folder. In a shared one, the rule that a number passes the
            // files already there could hide a clash; with separate folders the database alone
            // must keep the numbers apart.
            const QString folder = QDir(c.folder()).filePath(QStringLiteral("op%1").arg(i));
            QVERIFY(QDir().mkpath(folder));
            auto *p = new QProcess(this);
            // The arguments after childArgs() must keep the order in which exportAtOnce reads
            // them: count, folder, barrier path.
            p->start(selfPath(), QStringList{QStringLiteral("--child"), QStringLiteral("exportAtOnce")} + c.t.childArgs()
                                     + QStringList{QString::number(perProcess), folder, barrier.path()});
            children << p;
        }
        // Releases the children together once both have been started, so that their draws overlap.
        QVERIFY(barrier.release(int(children.size())));
        QHash<QString, QStringList> numbers;
        for (QProcess *p : children) {
            QVERIFY(p->waitForFinished(180000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            // A line such as "mcx 01" gives the key "mcx" and the number "001". Padding to three
            // characters makes the text order the same as the numeric order, which the sort below
            // depends on.
            for (const QString &l : QString::fromLatin1(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                numbers[l.section(QLatin1Char(' '), 0, 0)] << l.section(QLatin1Char(' '), 1).rightJustified(3, QLatin1Char('0'));
        }
        for (const char *kind : {"nse", "mcx"}) {
            QStringList got = numbers.value(QString::fromLatin1(kind));
            // Counted before and after removing duplicates: the first count shows that no line was
            // lost, the second that no number came twice.
            QCOMPARE(got.size(), 2 * perProcess);
            got.sort();
            got.removeDuplicates();
            QCOMPARE(got.size(), 2 * perProcess);
            // 24 different numbers whose highest is 024 must be exactly 1 to 24, so none was
            // skipped either.
            QCOMPARE(got.last(), QStringLiteral("%1").arg(2 * perProcess, 3, 10, QLatin1Char('0')));
        }
        // The children never build a Company, so its clock does not reach them; their files are
        // counted under 16 June 2025 and not under kMorning.
        QCOMPARE(UccFilesOfDay(db, QDate(2025, 6, 16)), qint64(2 * perProcess));
    }

    // The pending list is asked per exchange, with two switches that narrow it. P06, a "DM-" name,
    // and P07, in the Expenses group, appear in no expected list.
    void pendingList_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("withoutPan");
        QTest::addColumn<bool>("withoutAddress");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("MCX: not sent there, flag N included") << "MCX" << false << false << QStringList{"P01", "P02", "P03", "P04", "P05"};
        // P01 is flagged Y on NSE alone, so it leaves this list but stays in the one for MCX.
        QTest::newRow("NSE: sent there") << "NSE" << false << false << QStringList{"P02", "P03", "P04", "P05"};
        QTest::newRow("without PAN") << "MCX" << true << false << QStringList{"P03", "P05"};
        QTest::newRow("without address") << "MCX" << false << true << QStringList{"P04", "P05"};
        // Both switches together ask for clients who lack the PAN and the address. Only P05 lacks
        // both; P03 and P04 lack one each.
        QTest::newRow("without both") << "MCX" << true << true << QStringList{"P05"};
        QTest::newRow("an exchange without rows") << "BSE" << false << false << QStringList{};
    }
    void pendingList()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, withoutPan);
        QFETCH(bool, withoutAddress);
        QFETCH(QStringList, expected);
        Company c;
        auto &db = c.db();
        const QStringList two{QStringLiteral("NSE"), QStringLiteral("MCX")};
        addClient(db, QStringLiteral("P01"), {}, two);
        addClient(db, QStringLiteral("P02"), {}, two);
        addClient(db, QStringLiteral("P03"), {{QStringLiteral("ITAXNO"), QVariant()}}, two);
        // A single blank in the first address line counts as no address, just like the null of
        // P05.
        addClient(db, QStringLiteral("P04"), {{QStringLiteral("PAR_ADD1"), QStringLiteral(" ")}}, two);
        addClient(db, QStringLiteral("P05"), {{QStringLiteral("ITAXNO"), QVariant()}, {QStringLiteral("PAR_ADD1"), QVariant()}}, two);
        addClient(db, QStringLiteral("P06"), {{QStringLiteral("PAR_NAME"), QStringLiteral("DM-DESK")}}, two);
        addClient(db, QStringLiteral("P07"), {{QStringLiteral("GROUPCODE"), QStringLiteral("Expenses")}}, two);
        db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET EXPFLAG = 'Y' WHERE PARTY_CD = 'P01' AND EXCHANGE = 'NSE'"));
        // The flag N is set on both exchanges, and P02 still appears in both lists: N means not
        // sent here.
        db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET EXPFLAG = 'N' WHERE PARTY_CD = 'P02'"));
        QStringList got;
        // Each row has four columns, the client's code first. The codes are gathered in the order
        // returned, so the comparison checks the sorting too.
        for (const QStringList &row : pendingUccClients(db, exchange, withoutPan, withoutAddress)) {
            QCOMPARE(row.size(), 4);
            got << row.first();
        }
        QCOMPARE(got, expected);
    }
};

KOVRA_TEST(UccExportTest)

} // namespace uccexporttest

#include "UccExportTest.moc"
