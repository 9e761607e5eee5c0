/*
 * Runs margin files through importMarginFile and checks what is left behind: stored rows, outcome
 * text and count, or tables unchanged after a refusal. The slots are table driven in the Qt Test
 * manner: a slot ending in _data fills rows, and the slot of the same name fetches them one row at
 * a time. Each import case opens its own test::MarginCompany, so no case sees rows of another, and
 * builds its ImportRequest with request() and, where flags matter, withOptions(). Stored rows are
 * compared as text with the columns joined by a bar and a dash where a column has no value. The
 * last two tests, on the choice of readers and on default file names, need no database.
 */
#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/MarginImport.h"

#include "core/Refusal.h"
#include "db/DbError.h"

#include <QTest>

using namespace kovra;
using namespace kovra::margin;
using test::marginFixture;

namespace marginimporttest {

// The trade date of every request here. The inline file lines, the messages and several file names
// spell out the same day as 15-12-2026 or 15122026, so changing it means changing them and the
// fixtures as well.
const QDate Day(2026, 12, 15);

// The order of these fifteen columns is the order of the fields in every expected row of the
// reader table. In "MG13|C001|C001|1320.5|1000.5|300|1320.5|-|20|5.25|1400|-|-|-|-" the 20 is
// SPLMGN1 and the 1400 is PEAKMGN. A column added or moved here shifts all those strings. %1 takes
// the table name and leaves the braces around it.
const QString MarginRows = QStringLiteral(
    "SELECT FILETYPE, ACTUALCODE, CLIENTCD, MARGIN, INITMARGIN, MTMVALUE, TOTALMGN, SPLMGN, SPLMGN1, MTMLOSS, PEAKMGN, "
    "NET_BUY_PREMIUM, TMID, CMID, REGMGN FROM {%1} WHERE WDATE = ?");

// The base request, complete enough for a reader to run. Expected rows depend on two of its
// values: codes of the own account such as PRO_A are given client "PRO", and the MCX line of
// member M0001 is given "PRO" because mcxMemberId is that code.
ImportRequest request(const QString &exchange, const QString &path)
{
    ImportRequest r;
    r.exchange = exchange;
    r.tradeDate = Day;
    r.path = path;
    r.box = QStringLiteral("Text3");
    r.proCode = QStringLiteral("PRO");
    r.mcxMemberId = QStringLiteral("M0001");
    return r;
}

// Options of a table row, as letters: S short basis, O old layout, C earlier
// MCX-SX format, A AGTM table, T TMMASTER map, U TM_CUST map, W own member codes set.
ImportRequest withOptions(ImportRequest r, const QString &options)
{
    r.shortBasis = options.contains(QLatin1Char('S'));
    // O and C work the other way round from the rest: the flag is true when the letter is absent.
    // Empty options therefore mean the new layout, Cir.728, actual basis, the ordinary table and
    // no member maps.
    r.newFormat = !options.contains(QLatin1Char('O'));
    r.mcxCir728 = !options.contains(QLatin1Char('C'));
    r.agtm = options.contains(QLatin1Char('A'));
    r.settings.TmMasterMarginMap = options.contains(QLatin1Char('T'));
    r.settings.TmCustMarginMap = options.contains(QLatin1Char('U'));
    if (options.contains(QLatin1Char('W'))) {
        // Both own codes are set together, so one letter serves the NSE and the BSE readers. M1 is
        // the code whose MG18 line is dropped, OWN01 the one whose MG01 line becomes the firm's
        // own row. Without W the settings keep the values they came with.
        r.settings.NseOwnMemberCode = QStringLiteral("M1");
        r.settings.BseOwnMemberCode = QStringLiteral("OWN01");
    }
    return r;
}

QString exchangeOf(MarginReader r)
{
    switch (r) {
    case MarginReader::BseMg01:
    case MarginReader::BseMg13:
    case MarginReader::BseMg02: return QStringLiteral("BSE");
    case MarginReader::Mcx: return QStringLiteral("MCX");
    case MarginReader::Use: return QStringLiteral("USE");
    // Takes in the NSE readers and the two clearing corporation readers. A new reader of another
    // exchange needs its own case above, or it will be tested as NSE without a warning.
    default: return QStringLiteral("NSE");
    }
}

// Takes the list by value, so the caller's list keeps its order. MarginRows has no ORDER BY, and
// sorting the expected side lets the table list its rows in file order.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// Every private slot is a test of its own to Qt Test. The name ties a data slot to its test, so
// renaming one of a pair without the other leaves the test without its rows.
class MarginImportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each reader on a fixture of its layout: the rows it stores, with the
    // client codes its rules give, and the count it shows.
    void eachReaderStoresItsLayout_data()
    {
        // The reader travels as an int, a type Qt Test can store and fetch without registering the
        // enum, and is cast back in the test. Qt Test checks the type of each value against its
        // column, so the columns and the stream in the lambda below must keep the same order and
        // types.
        QTest::addColumn<int>("reader");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("rows");
        const auto row = [](const char *name, MarginReader r, const char *fixture, const char *options, const char *table,
                            int count, QStringList rows) {
            // The const char pointers are stored as QString by Qt Test's own stream operator,
            // which is why they fit the QString columns without a conversion here.
            QTest::newRow(name) << int(r) << fixture << options << table << count << rows;
        };
        // Shows the actual basis on five codes: C001 is a client, S002 is a short code and gets
        // none, PRO_A goes to the own account, PROMOD1 stays the client it is, and NOBODY is
        // unknown but its row is still stored.
        row("NSE MG13, new format", MarginReader::NseMg13, "X_MG13_M1_15122026.lis", "", "CUMARGIN", 5,
            {"MG13|C001|C001|1320.5|1000.5|300|1320.5|-|20|5.25|1400|-|-|-|-",
             "MG13|S002|-|2400|2000|400|2400|-|-|-|0|-|-|-|-", "MG13|PRO_A|PRO|10|10|0|10|-|0|0|10|-|-|-|-",
             "MG13|PROMOD1|PROMOD1|1|1|0|1|-|0|0|0|-|-|-|-", "MG13|NOBODY|-|5|5|0|5|-|1|0|5|-|-|-|-"});
        // The same fixture as above, so the only difference is the peak column: 1400, 0, 10, 0 and
        // 5 become no value, not zero.
        row("NSE MG13, earlier format: no peak", MarginReader::NseMg13, "X_MG13_M1_15122026.lis", "O", "CUMARGIN", 5,
            {"MG13|C001|C001|1320.5|1000.5|300|1320.5|-|20|5.25|-|-|-|-|-",
             "MG13|S002|-|2400|2000|400|2400|-|-|-|-|-|-|-|-", "MG13|PRO_A|PRO|10|10|0|10|-|0|0|-|-|-|-|-",
             "MG13|PROMOD1|PROMOD1|1|1|0|1|-|0|0|-|-|-|-|-", "MG13|NOBODY|-|5|5|0|5|-|1|0|-|-|-|-|-"});
        // Lands in a table of its own, which also makes the test check that CUMARGIN stays empty.
        // The total column is left without a value here.
        row("NSE interest futures", MarginReader::NseInterestFutures, "nse_interest_futures.csv", "", "CUMARGIN_INTFUT", 2,
            {"MG13|C001|C001|550|500|50|-|-|12|-|-|-|-|-|-", "MG13|PRO_X|PRO|1|1|0|-|-|-|-|-|-|-|-|-"});
        // Without T and W, TM001 has no client and the line of M1 is an ordinary row. The member
        // code is kept in TMID as well as in ACTUALCODE.
        row("NSE MG18", MarginReader::NseMg18, "X_MG18_M1_15122026.lis", "", "CUMARGIN", 3,
            {"MG18|C001|C001|128.5|100|20|128.5|-|5|3.5|140|-|C001|-|-", "MG18|TM001|-|50|50|0|50|-|-|-|60|-|TM001|-|-",
             "MG18|M1|-|1|1|0|1|-|0|0|1|-|M1|-|-"});
        // T gives TM001 the client C001, and W makes M1 the firm's own code, whose line is not
        // stored. The count is still 3 with two rows stored: it tells the lines taken from the
        // file, not the rows in the table.
        row("NSE MG18, trading members mapped, own member dropped", MarginReader::NseMg18, "X_MG18_M1_15122026.lis", "TW",
            "CUMARGIN", 3,
            {"MG18|C001|C001|128.5|100|20|128.5|-|5|3.5|140|-|C001|-|-", "MG18|TM001|C001|50|50|0|50|-|-|-|60|-|TM001|-|-"});
        row("NSE MG12", MarginReader::NseMg12, "X_MG12_M1_15122026.lis", "", "CUMARGIN", 2,
            {"MG12|TC001|C001|10|0|10|10|-|-|0|0|-|TC001|-|-", "MG12|C002|C002|8.5|7.5|0|8.5|-|1|0|9|-|C002|-|-"});
        row("NSE MG17", MarginReader::NseMg17, "X_MG17_M1_15122026.lis", "", "CUMARGIN", 2,
            {"MG17|C001|C001|250|250|0|-|-|-|-|-|-|-|-|-", "MG17|TM001|-|30|30|0|-|-|-|-|-|-|-|-|-"});
        row("NSE MG16", MarginReader::NseMg16, "X_MG16_M1_15122026.lis", "T", "CUMARGIN", 2,
            {"MG16|C001|C001|250|250|0|-|-|-|-|-|-|C001|-|-", "MG16|TM001|C001|30|30|0|-|-|-|-|-|-|TM001|-|-"});
        row("clearing corporation MGTM", MarginReader::NclMg13, "MGTM_15122026.csv", "", "CUMARGIN", 2,
            {"MG13|C001|C001|1500.75|1000|200|1600|-|0|50.5|1600|-|-|-|-", "MG13|S002|-|10|10|0|10|-|0|0|0|-|-|-|-"});
        // The short basis turns the result of the row before round: C001 loses its client and S002
        // gains C002. The amounts are the same, only the table differs.
        row("clearing corporation MGTM, short basis, AGTM table", MarginReader::NclMg13, "MGTM_15122026.csv", "SA",
            "CUMARGIN_AGTM", 2,
            {"MG13|C001|-|1500.75|1000|200|1600|-|0|50.5|1600|-|-|-|-", "MG13|S002|C002|10|10|0|10|-|0|0|0|-|-|-|-"});
        row("clearing corporation MG18", MarginReader::NclMg18, "NCL_MG18_15122026.csv", "", "CUMARGIN", 1,
            {"MG18|C001|C001|900|100|20|900|-|0|1.5|950|-|C001|-|-"});
        // The line of OWN01 is stored under file type MG13 with client PRO, while the line of
        // TM002 keeps MG01. This company holds no client MG13 rows, so the whole 1000 is the
        // firm's own margin; the test of the own member row has the case with clients.
        row("BSE MG01, new layout: its first fields are not read (a later one was taken for a date)", MarginReader::BseMg01, "BFX_MG01_B1_15122026.CSV", "W", "CUMARGIN", 2,
            {"MG01|TM002|C002|1000|100|20|1000|-|0|5|1200|10|TM002|-|-", "MG13|OWN01|PRO|1000|1500|200|-|-|0|-|-|30|OWN01|-|-"});
        row("BSE MG01, earlier layout", MarginReader::BseMg01, "BFX_MG01_old_15122026.CSV", "OW", "CUMARGIN", 1,
            {"MG01|TM002|C002|500|100|20|-|-|-|-|-|10|TM002|-|-"});
        row("MCX-SX earlier format", MarginReader::Mcx, "mcx_earlier.csv", "C", "CUMARGIN", 1,
            {"MG13|MC01|-|130|-|-|-|20|-|-|-|-|T0009|CM001|100"});
        // On the short basis the code ZZZ of the row with member T0002 is given client C002.
        row("MCX-SX Cir.728, CP code of the member", MarginReader::Mcx, "mcx_cir728.csv", "OS", "CUMARGIN", 1,
            {"MG13|ZZZ|C002|125|-|-|-|20|-|-|-|5|T0002|CM001|100"});
        // The second line carries M0001, the member id set in request(), and so goes to the own
        // account. In both lines the margin is REGMGN or MTMVALUE plus MTMLOSS: 100 + 25.5 =
        // 125.5, and 1 + 0 = 1.
        row("MCX-SX Cir.728 new format", MarginReader::Mcx, "mcx_cir728_new.csv", "", "CUMARGIN", 2,
            {"MG13|C001|C001|125.5|-|-|100|20|-|25.5|-|5|T0009|CM001|100", "MG13|M0001|PRO|1|-|-|1|1|-|0|-|0|T0009|CM001|1"});
        row("USE", MarginReader::Use, "use_margin.csv", "", "CUMARGIN", 3,
            {"MG13|ABC|-|100|100|20|-|-|-|-|-|10|-|-|-", "MG13|OWN|PRO|5|5|0|-|-|-|-|-|0|-|-|-",
             "MG13|US01|-|1|1|0|-|-|-|-|-|0|-|-|-"});
        // Only US01 changes against the row before: it is a code of the short basis and finds C001
        // there. OWN is the own account on either basis.
        row("USE, short basis", MarginReader::Use, "use_margin.csv", "S", "CUMARGIN", 3,
            {"MG13|ABC|-|100|100|20|-|-|-|-|-|10|-|-|-", "MG13|OWN|PRO|5|5|0|-|-|-|-|-|0|-|-|-",
             "MG13|US01|C001|1|1|0|-|-|-|-|-|0|-|-|-"});
        row("BSE MG13, new layout: the first line alone carries the date (a later one was refused)", MarginReader::BseMg13, "BFX_MGTM_B1_15122026.CSV", "", "CUMARGIN", 3,
            {"MG13|C001|C001|1500|500|0|1500|-|20|0|700|-|-|-|-", "MG13|PRO7|-|3|1|0|3|-|-|2|0|-|-|-|-",
             "MG13|BS02|-|11|10|0|11|-|1|1|0|-|-|-|-"});
        row("BSE MG13, earlier layout", MarginReader::BseMg13, "bse_mg13_old.csv", "O", "CUMARGIN", 1,
            {"MG13|C001|C001|1500|500|0|1500|-|20|0|700|-|-|-|-"});
        // MG02 rows are stored as MG13 with the code P, so file type alone does not tell them from
        // the rows of the BSE MG13 reader. The re-import test relies on this.
        row("BSE MG02, new layout: no line carries a date (every first field was refused)", MarginReader::BseMg02, "bse_mg02.csv", "", "CUMARGIN", 1,
            {"MG13|P|PRO|200|100|20|200|-|-|3|-|5|-|-|-"});
        row("BSE MG02, earlier layout", MarginReader::BseMg02, "bse_mg02_old.csv", "O", "CUMARGIN", 1,
            {"MG13|P|PRO|150|100|20|-|-|5|-|-|6|-|-|-"});
    }
    void eachReaderStoresItsLayout()
    {
        QFETCH(int, reader);
        QFETCH(QString, fixture);
        QFETCH(QString, options);
        QFETCH(QString, table);
        QFETCH(int, count);
        QFETCH(QStringList, rows);
        test::MarginCompany c;
        const auto r = MarginReader(reader);
        // The exchange is derived from the reader, so a table row cannot pair a reader with an
        // exchange it does not serve.
        const ImportOutcome o = importMarginFile(c.db(), r, withOptions(request(exchangeOf(r), marginFixture(fixture)), options));
        QCOMPARE(int(o.kind), int(ImportOutcome::Kind::Imported));
        // The text is singular for one row only: "1 margin row imported", but "5 margin rows
        // imported".
        QCOMPARE(o.text, QStringLiteral("Margin File Imported Successfully\n%1 margin row%2 imported").arg(count).arg(count == 1 ? "" : "s"));
        QCOMPARE(o.count, qint64(count));
        QCOMPARE(c.rows(MarginRows.arg(table), {Day}), sorted(rows));
        // MarginRows asks only for rows of the day, so this catches what it would miss: a row
        // stored under another date, or one without a serial.
        QCOMPARE(c.count(QStringLiteral("{%1} WHERE WDATE <> ? OR SLNO IS NULL").arg(table), {Day}), 0);
        // Every row its own serial, and the company sequence goes on past them.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(DISTINCT SLNO) FROM {%1}").arg(table)).toInt(),
                 c.count(QStringLiteral("{%1}").arg(table)));
        QVERIFY(c.db().nextSequence() > c.t->scalar(QStringLiteral("SELECT MAX(SLNO) FROM {%1}").arg(table)).toLongLong());
        // For a table of its own, proves that nothing was written to the ordinary one besides.
        if (table != QLatin1String("CUMARGIN"))
            QCOMPARE(c.count(QStringLiteral("{CUMARGIN}")), 0);
    }

    // The peak file lands in its own table; codes left without a client are
    // handed back for the window's grid.
    void peakFileKeepsItsOwnTable()
    {
        test::MarginCompany c;
        const ImportOutcome o = importMarginFile(c.db(), MarginReader::NsePeak, request("NSE", marginFixture("nse_peak_15122026.csv")));
        // Three lines give three rows, one of them without a client. ZZ9 is both stored and
        // reported, so an unknown code does not cost its peak margin; TC001 is resolved to C001
        // and is not reported.
        QCOMPARE(o.count, qint64(3));
        QVERIFY(!o.quietable);
        QCOMPARE(o.missingCodes, QStringList{"ZZ9"});
        QCOMPARE(c.rows(QStringLiteral("SELECT EXCHANGE, TDATE, FILETYPE, ACTUALCODE, CLIENTCODE, PEAKMGN, CMCODE FROM {CUPEAKMGN}")),
                 QStringList({"NSE|15-12-2026|PKM|C001|C001|1200.5|CM01", "NSE|15-12-2026|PKM|TC001|C001|300|CM01",
                              "NSE|15-12-2026|PKM|ZZ9|-|-|CM01"}));
        QCOMPARE(c.count(QStringLiteral("{CUMARGIN}")), 0);
    }

    // Which readers say nothing while the unattended import runs.
    void quietReaders()
    {
        // The four imports share one company, which is harmless because only the quietable flag of
        // each outcome is looked at.
        test::MarginCompany c;
        QVERIFY(importMarginFile(c.db(), MarginReader::NseMg13, request("NSE", marginFixture("X_MG13_M1_15122026.lis"))).quietable);
        QVERIFY(importMarginFile(c.db(), MarginReader::NseMg18, request("NSE", marginFixture("X_MG18_M1_15122026.lis"))).quietable);
        QVERIFY(!importMarginFile(c.db(), MarginReader::NseInterestFutures, request("NSE", marginFixture("nse_interest_futures.csv"))).quietable);
        QVERIFY(!importMarginFile(c.db(), MarginReader::Use, request("USE", marginFixture("use_margin.csv"))).quietable);
    }

    // The rules of client codes, one code at a time through a reader.
    void clientCodesByBasis_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("client"); // "DUP": refused as a code of two clients
        // The setup statement comes last so that most rows can leave it out, but it is streamed
        // before the client, as the columns demand. The name of a row tells the basis or map under
        // test; the setup changes the company's tables before any import.
        const auto row = [](const char *name, MarginReader r, const char *options, const char *code, const char *client,
                            const char *setup = "") { QTest::newRow(name) << int(r) << options << code << setup << client; };
        row("actual: a client code", MarginReader::NseMg13, "", "C001", "C001");
        row("actual: a short code is no client", MarginReader::NseMg13, "", "S002", "");
        row("short: the short code's client", MarginReader::NseMg13, "S", "S002", "C002");
        row("short: a client code is no short code", MarginReader::NseMg13, "S", "C001", "");
        row("short: the CP code's client", MarginReader::NseMg13, "S", "CP002", "C002");
        // The setup makes CP002 the short code of C001 while it is still the CP code of C002. Both
        // lookups would now find a client, and C002 has to come out.
        row("short: the CP code wins over a short code",
            MarginReader::NseMg13, "S", "CP002", "C002", "UPDATE {CUPARTYMST_FIXES} SET SHORTCODE = 'CP002' WHERE PARTY_CD = 'C001' AND EXCHANGE = 'NSE'");
        row("custodial: TM_CUST", MarginReader::NseMg12, "", "TC001", "C001");
        // The code is entered for BSE only and the import is for NSE, so a lookup that forgot the
        // exchange would return C002 instead of nothing.
        row("custodial: of another exchange only", MarginReader::NseMg12, "", "TC002", "",
            "INSERT INTO {TM_CUST} (CPCODE, CLIENTID, EXCHANGE) VALUES ('TC002', 'C002', 'BSE')");
        row("trading member: TMMASTER", MarginReader::NseMg18, "T", "TM001", "C001");
        row("trading member: not without the setting", MarginReader::NseMg18, "", "TM001", "");
        row("own member: its line is dropped", MarginReader::NseMg18, "TW", "M1", "DROPPED");
        // Together with the four rows below, this marks the edge of the own-account rule: PRO
        // followed by an underscore belongs to it, while PRO, PRO1 and PROMOD1 do not. In an SQL
        // LIKE pattern a bare underscore matches any one character, so an unescaped one would take
        // in PRO1 too.
        row("PRO alone stays a client", MarginReader::NseMg13, "", "PRO", "PRO");
        row("PRO alone is not the own account", MarginReader::NseMg13, "S", "PRO", "");
        row("PRO_A is the own account", MarginReader::NseMg13, "S", "PRO_A", "PRO");
        row("PRO1 stays the client it is", MarginReader::NseMg13, "", "PRO1", "PRO1");
        row("PROMOD1 stays the client it is", MarginReader::NseMg13, "", "PROMOD1", "PROMOD1");
        // The setup gives C001 the CP code that C002 already has. Taking either client would be a
        // guess, so the import has to fail.
        row("a CP code of two clients", MarginReader::NseMg13, "S", "CP002", "DUP",
            "UPDATE {CUPARTYMST_FIXES} SET CPCODE = 'CP002' WHERE PARTY_CD = 'C001' AND EXCHANGE = 'NSE'");
        row("a custodial code of two clients", MarginReader::NseMg12, "", "TC001", "DUP",
            "INSERT INTO {TM_CUST} (CPCODE, CLIENTID, EXCHANGE) VALUES ('TC001', 'C002', 'NSE')");
        // The second row names the same client, so the code still leads to C001 alone. Counting
        // rows instead of distinct clients would refuse it.
        row("a code of two rows of one client is no duplicate", MarginReader::NseMg12, "", "TC001", "C001",
            "INSERT INTO {TM_CUST} (CPCODE, CLIENTID, EXCHANGE) VALUES ('TC001', 'C001', 'NSE')");
    }
    void clientCodesByBasis()
    {
        QFETCH(int, reader);
        QFETCH(QString, options);
        QFETCH(QString, code);
        QFETCH(QString, setup);
        QFETCH(QString, client);
        test::MarginCompany c;
        if (!setup.isEmpty())
            c.t->exec(setup);
        // An earlier import of the kind, which a refused import must leave alone.
        const auto r = MarginReader(reader);
        // One eight-field line serves the MG13, MG12 and MG18 readers used in this table. The code
        // OLD is in none of the setups, so this import succeeds even in the rows that expect a
        // duplicate.
        const QString earlier = test::writeFile(c.t.folder(), "earlier.lis", "15-12-2026,OLD,1,0,0,0,1,1\n");
        importMarginFile(c.db(), r, withOptions(request("NSE", earlier), options));
        const QStringList before = c.snapshot("CUMARGIN");
        const QString file = test::writeFile(c.t.folder(), "codes.lis", QStringLiteral("15-12-2026,%1,1,0,0,0,1,1\n").arg(code).toLatin1());
        if (client == QLatin1String("DUP")) {
            try {
                importMarginFile(c.db(), r, withOptions(request("NSE", file), options));
                QFAIL("a code of two clients was taken");
            } catch (const db::DbError &e) {
                // Any other kind of database error fails the test, so a mistake in a setup or a
                // statement cannot pass for the refusal.
                QCOMPARE(int(e.kind()), int(db::DbError::Kind::TooManyRows));
            }
            // The earlier import must still be there with its OLD row: an import replaces its
            // kind, so the deletion has to be undone when a later step fails.
            QCOMPARE(c.snapshot("CUMARGIN"), before);
            return;
        }
        importMarginFile(c.db(), r, withOptions(request("NSE", file), options));
        // COALESCE separates two results that matter here. A row without a client gives a list
        // holding one empty string; a dropped line gives an empty list.
        const QStringList got = c.rows(QStringLiteral("SELECT COALESCE(CLIENTCD, '') FROM {CUMARGIN} WHERE ACTUALCODE = ?"), {code});
        QCOMPARE(got, client == QLatin1String("DROPPED") ? QStringList() : QStringList{client});
    }

    // The own-account rule reaches every file kind of the date and exchange.
    void proRuleReachesEveryKindOfTheDay()
    {
        test::MarginCompany c;
        // The MG17 rows are stored first, with PRO as the own account. The MG13 import that
        // follows names PRO1 and must carry PRO_B of the earlier kind along to PRO1, while PROX,
        // with no underscore, stays without a client.
        importMarginFile(c.db(), MarginReader::NseMg17,
                         request("NSE", test::writeFile(c.t.folder(), "mg17.lis", "15-12-2026,PRO_B,5\n15-12-2026,PROX,5\n")));
        ImportRequest r = request("NSE", marginFixture("X_MG13_M1_15122026.lis"));
        r.proCode = QStringLiteral("PRO1");
        importMarginFile(c.db(), MarginReader::NseMg13, r);
        QCOMPARE(c.rows(QStringLiteral("SELECT FILETYPE, ACTUALCODE, CLIENTCD FROM {CUMARGIN} WHERE ACTUALCODE LIKE 'PRO%'")),
                 QStringList({"MG13|PROMOD1|PROMOD1", "MG13|PRO_A|PRO1", "MG17|PROX|-", "MG17|PRO_B|PRO1"}));
    }

    // A file the reader does not take stops it with its words (the run goes
    // on); a bad file or line ends the run; either way the tables are as before.
    void refusedFilesChangeNothing_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // "-": no file at all
        QTest::addColumn<bool>("stops");         // a stop of the reader, not the end of the run
        QTest::addColumn<QString>("message");
        const QByteArray mg13 = "15-12-2026,C001,1,0,0,0,1,1\n";
        const auto row = [](const char *name, MarginReader r, const char *file, const QByteArray &content, bool stops,
                            const QString &message) { QTest::newRow(name) << int(r) << file << content << stops << message; };
        // The content is valid, so the file name alone brings the refusal.
        row("the clearing corporation's file", MarginReader::NseMg13, "F_MG13.lis", mg13, true, "Wrong File Selected");
        row("no file", MarginReader::NseMg13, "X_MG13.lis", "-", true, "File does not exist");
        // A wrong date on the first line means the wrong file was picked and stops only this
        // reader. The same date on a later line, further down, means a damaged file and ends the
        // run.
        row("first line of another date", MarginReader::NseMg13, "X_MG13.lis", "16-12-2026,C001,1,0,0,0,1,1\n", true,
            "File Does not Belong to Give Date!");
        row("a heading line", MarginReader::NseMg13, "X_MG13.lis", "Date,Code\n" + mg13, true, "File Does not Belong to Give Date!");
        row("a later line of another date", MarginReader::NseMg13, "X_MG13.lis", mg13 + "16-12-2026,C002,1,0,0,0,1,1\n", false,
            "X_MG13.lis, line 2: the line is dated 16-12-2026, not the trade date 15-12-2026.\nNothing was imported.");
        row("a short line", MarginReader::NseMg13, "X_MG13.lis", mg13 + "15-12-2026,C002,1\n", false,
            "X_MG13.lis, line 2: the line has 3 fields, the MG13 layout needs 8.\nNothing was imported.");
        // The blank line stands between two good ones, so it cannot be taken for the end of the
        // file.
        row("an empty line", MarginReader::NseMg13, "X_MG13.lis", mg13 + "\n" + mg13, false,
            "X_MG13.lis, line 2: the line is empty.\nNothing was imported.");
        row("a strict field that is no number", MarginReader::NseMg13, "X_MG13.lis", "15-12-2026,C001,1,x,0,0,1,1\n", false,
            "X_MG13.lis, line 1: field 4 (special margin) is not a number: \"x\".\nNothing was imported.");
        // Before, Decimal's own "Not a number" reached the operator, naming no line.
        const QByteArray forty(40, '9');
        row("a strict field of forty digits", MarginReader::NseMg13, "X_MG13.lis", QByteArray(mg13 + "15-12-2026,C002,1," + forty + ",0,0,1,1\n"),
            false, QString::fromLatin1("X_MG13.lis, line 2: field 4 (special margin) is too large a number: \"" + forty + "\".\nNothing was imported."));
        // Compare the row before: this field is named by its number only, while a strict field
        // also gets its label, "field 4 (special margin)".
        row("an amount of forty digits", MarginReader::NseMg13, "X_MG13.lis", QByteArray("15-12-2026,C001," + forty + ",0,0,0,1,1\n"), false,
            QString::fromLatin1("X_MG13.lis, line 1: field 3 is too large a number: \"" + forty + "\".\nNothing was imported."));
        // The length is passed because a QByteArray made from a plain literal would end at the
        // NUL: 11 characters of date and comma, C0, the NUL and 14 more make 28. The literal is
        // split after \0 so that the 1 is not read as part of the octal escape.
        row("a NUL in the client code", MarginReader::NseMg13, "X_MG13.lis", QByteArray("15-12-2026,C0\0" "1,1,0,0,0,1,1\n", 28), false,
            "X_MG13.lis, line 1: field 2 (client code) holds a NUL character (code 0), which cannot be stored.\nNothing was imported.");
        row("a client code too long", MarginReader::NseMg13, "X_MG13.lis", "15-12-2026,C00000000000000000001,1,0,0,0,1,1\n", false,
            "X_MG13.lis, line 1: field 2 (client code) \"C00000000000000000001\" is longer than 20 characters.\nNothing was imported.");
        row("an empty file", MarginReader::NseMg13, "X_MG13.lis", "", false, "X_MG13.lis: the file is empty.\nNothing was imported.");
        // The peak reader passes over a heading, so this file is not empty but has no record. The
        // MG13 reader, in a row above, takes a heading for a line of the wrong date.
        row("a heading alone", MarginReader::NsePeak, "peak.csv", "Date,CM,Code,Peak\n", false,
            "peak.csv: the file holds no record after its heading line.\nNothing was imported.");
        row("MGTM: a client record cut short", MarginReader::NclMg13, "MGTM.csv", "H\n1,2,3,4,5,P,7,8,9,C001,11\n", false,
            "MGTM.csv, line 2: the line has 11 fields, the clearing corporation's MG13 layout needs 37.\nNothing was imported.");
        row("MCX: a date that is no date", MarginReader::Mcx, "mcx.csv", "Date,CM,TM,x,Code,1,1,x,x,x,0,0,1,0\n", false,
            "mcx.csv, line 1: field 1 (date) is not a date: \"Date\".\nNothing was imported.");
        // T00001 has six characters, one more than TMID takes. It must be refused rather than cut
        // to T0000, which would be another member's code.
        row("MCX: a member code too long", MarginReader::Mcx, "mcx.csv", "15DEC2026,CM001,T00001,x,C001,1,1,x,x,x,0,0,1,0\n", false,
            "mcx.csv, line 1: field 3 (trading member) \"T00001\" is longer than 5 characters.\nNothing was imported.");
        row("BSE MG13: first line of another date", MarginReader::BseMg13, "mg13.csv", "14-12-2026,C001,1,x,2,0,3,0\n", true,
            "File Does not Belong to Give Date!");
        // Differs from the row above in that the field cannot be read as a date at all; that ends
        // the run, where a readable date of another day only stops the reader.
        row("BSE MG13: a first line whose date is no date", MarginReader::BseMg13, "mg13.csv", "1,C001,1,x,2,0,3,0\n", false,
            "mg13.csv, line 1: field 1 (date) is not a date: \"1\".\nNothing was imported.");
        // The request here carries no options, so BseOwnMemberCode is not set. The message names
        // the setting and not a line, since the file is not what is wrong.
        row("BSE MG01: no own member code", MarginReader::BseMg01, "BFX_MG01.CSV", "15-12-2026,TM002,1,1,1,1,0,1,1\n", false,
            "The firm's own member code at BSE (company setting BseOwnMemberCode) is not set; the MG01 file cannot be "
            "imported without it.");
    }
    void refusedFilesChangeNothing()
    {
        QFETCH(int, reader);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, stops);
        QFETCH(QString, message);
        test::MarginCompany c;
        const auto r = MarginReader(reader);
        const QString x = exchangeOf(r);
        // An earlier import of every kind of the day.
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN) "
                                 "VALUES (?, ?, 'MG13', 'OLD', 'C001', 7), (?, ?, 'MG01', 'OLD', 'C001', 8)"),
                  {Day, x, Day, x});
        c.t->exec(QStringLiteral("INSERT INTO {CUPEAKMGN} (EXCHANGE, TDATE, FILETYPE, ACTUALCODE, PEAKMGN) VALUES ('NSE', ?, 'PKM', 'OLD', 9)"),
                  {Day});
        const QStringList before = c.snapshot("CUMARGIN") + c.snapshot("CUPEAKMGN");
        // For "-" only the path is made up and no file is written; an empty content, by contrast,
        // writes a file of no bytes.
        const QString path = content == "-" ? QDir(c.t.folder()).filePath(name) : test::writeFile(c.t.folder(), name, content);
        try {
            const ImportOutcome o = importMarginFile(c.db(), r, request(x, path));
            // A stop comes back as an outcome and the end of a run as a Refusal. The two checks on
            // stops make sure the case took the way its row names, not only that the words agree.
            QVERIFY2(stops, "the reader stopped where it should have ended the run");
            QCOMPARE(int(o.kind), int(ImportOutcome::Kind::Stopped));
            QCOMPARE(o.text, QString(message).replace(QStringLiteral("%1"), path));
        } catch (const Refusal &e) {
            QVERIFY2(!stops, qPrintable(e.text()));
            QCOMPARE(e.text(), message);
        }
        // Reached after either way out, so both a stop and a thrown refusal are held to leaving
        // the two tables alone.
        QCOMPARE(c.snapshot("CUMARGIN") + c.snapshot("CUPEAKMGN"), before);
    }

    // A small f is not the clearing corporation's mark; USE reads any name.
    void onlyACapitalFMarksTheClearingFile()
    {
        test::MarginCompany c;
        const QString lower = test::writeFile(c.t.folder(), "f_mg13.lis", "15-12-2026,C001,1,0,0,0,1,1\n");
        QCOMPARE(int(importMarginFile(c.db(), MarginReader::NseMg13, request("NSE", lower)).kind), int(ImportOutcome::Kind::Imported));
        const QString use = test::writeFile(c.t.folder(), "F_USE.csv", "15 DEC 2026,C001,1,0,0,x,x,1\n");
        QCOMPARE(int(importMarginFile(c.db(), MarginReader::Use, request("USE", use)).kind), int(ImportOutcome::Kind::Imported));
    }

    // Re-importing one kind replaces only that kind; "Delete Previous import
    // only" removes only its kind, without a file.
    void reimportReplacesOnlyItsKind()
    {
        test::MarginCompany c;
        importMarginFile(c.db(), MarginReader::NseMg13, request("NSE", marginFixture("X_MG13_M1_15122026.lis")));
        importMarginFile(c.db(), MarginReader::NseMg18, request("NSE", marginFixture("X_MG18_M1_15122026.lis")));
        // SELECT * takes in the serial SLNO, so the later comparison shows the very same rows and
        // not ones deleted and written again with equal amounts.
        const QStringList mg18 = c.rows(QStringLiteral("SELECT * FROM {CUMARGIN} WHERE FILETYPE = 'MG18'"));
        const QString again = test::writeFile(c.t.folder(), "X_MG13.lis", "15-12-2026,C002,9,0,0,0,9,9\n");
        importMarginFile(c.db(), MarginReader::NseMg13, request("NSE", again));
        QCOMPARE(c.rows(QStringLiteral("SELECT ACTUALCODE, MARGIN FROM {CUMARGIN} WHERE FILETYPE = 'MG13'")), QStringList{"C002|9"});
        QCOMPARE(c.rows(QStringLiteral("SELECT * FROM {CUMARGIN} WHERE FILETYPE = 'MG18'")), mg18);

        // The path is empty on purpose: a deletion must not look for a file. The outcome still
        // counts the rows, three for this fixture.
        ImportRequest del = request("NSE", QString());
        del.deleteOnly = true;
        const ImportOutcome o = importMarginFile(c.db(), MarginReader::NseMg18, del);
        QCOMPARE(int(o.kind), int(ImportOutcome::Kind::Deleted));
        QCOMPARE(o.text, QStringLiteral("Import Deleted Successfully\n%1 margin rows deleted").arg(mg18.size()));
        QCOMPARE(c.count(QStringLiteral("{CUMARGIN} WHERE FILETYPE = 'MG18'")), 0);
        // Deleting again used to be "deleted successfully" with nothing deleted.
        QCOMPARE(importMarginFile(c.db(), MarginReader::NseMg18, del).text,
                 QStringLiteral("No MG18 margin rows of NSE of 15-12-2026: nothing to delete"));
        QCOMPARE(c.count(QStringLiteral("{CUMARGIN} WHERE FILETYPE = 'MG13'")), 1);
        // MG02 deletes its own lines only; MG13 of BSE deletes them with its own.
        importMarginFile(c.db(), MarginReader::BseMg13, request("BSE", marginFixture("BFX_MGTM_B1_15122026.CSV")));
        importMarginFile(c.db(), MarginReader::BseMg02, request("BSE", marginFixture("bse_mg02.csv")));
        // Three rows of MG13 and the one row P of MG02. Deleting MG02 must leave the three,
        // although all four carry the file type MG13.
        QCOMPARE(c.count(QStringLiteral("{CUMARGIN} WHERE EXCHANGE = 'BSE'")), 4);
        ImportRequest delP = request("BSE", QString());
        delP.deleteOnly = true;
        importMarginFile(c.db(), MarginReader::BseMg02, delP);
        QCOMPARE(c.count(QStringLiteral("{CUMARGIN} WHERE EXCHANGE = 'BSE'")), 3);
        // Puts the row P back so that the MG13 import after it has one to remove. This is also why
        // a run with both files must import MG13 before MG02 if the P row is to stay.
        importMarginFile(c.db(), MarginReader::BseMg02, request("BSE", marginFixture("bse_mg02.csv")));
        importMarginFile(c.db(), MarginReader::BseMg13, request("BSE", marginFixture("BFX_MGTM_B1_15122026.CSV")));
        QCOMPARE(c.count(QStringLiteral("{CUMARGIN} WHERE EXCHANGE = 'BSE' AND ACTUALCODE = 'P'")), 0);
    }

    // The code list keeps lines out (still counted); MG17 takes every line.
    void codeListLimitsTheLines()
    {
        test::MarginCompany c;
        // Only the first entry has both the exchange NSE and the type M. ABD is listed once with
        // the wrong type and once for the wrong exchange, so a lookup that ignored either would
        // let its line in.
        c.t->exec(QStringLiteral("INSERT INTO {CUBRANCHFILE} (EXCHANGE, RECORDTYPE, BRANCHCODE) VALUES ('NSE', 'M', 'ABC'), "
                                 "('NSE', 'X', 'ABD'), ('BSE', 'M', 'ABD')"));
        const QByteArray lines = "15-12-2026, abc ,1,0,0,0,1,1\n15-12-2026,ABD,1,0,0,0,1,1\n";
        const ImportOutcome o = importMarginFile(c.db(), MarginReader::NseMg18, request("NSE", test::writeFile(c.t.folder(), "mg18.lis", lines)));
        QCOMPARE(o.count, qint64(2));
        // The code is matched without regard to case and outer blanks, so " abc " passes as ABC,
        // but it is stored just as the file has it. The ABD line is left out and still counted,
        // hence 2 above.
        QCOMPARE(c.rows(QStringLiteral("SELECT ACTUALCODE FROM {CUMARGIN} WHERE FILETYPE = 'MG18'")), QStringList{" abc "});
        importMarginFile(c.db(), MarginReader::NseMg17, request("NSE", test::writeFile(c.t.folder(), "mg17.lis", lines)));
        QCOMPARE(c.count(QStringLiteral("{CUMARGIN} WHERE FILETYPE = 'MG17'")), 2);
    }

    // An amount keeps its exact value whatever form the file writes it in:
    // the lenient fields read the number they begin with (blanks anywhere
    // passed over, an exponent applied), the strict ones the whole field;
    // more places than the column keeps round half away from zero.
    void amountsKeepTheirValueInEveryForm_data()
    {
        // Each row tests two fields of one line, a lenient and a strict one, and the two forms
        // need not be alike.
        QTest::addColumn<QByteArray>("lenient"); // the margin (field 7)
        QTest::addColumn<QByteArray>("strict");  // the special margin (field 4)
        QTest::addColumn<QString>("margin");
        QTest::addColumn<QString>("special");
        const auto row = [](const char *name, const char *lenient, const char *strict, const char *margin, const char *special) {
            QTest::newRow(name) << QByteArray(lenient) << QByteArray(strict) << QString::fromLatin1(margin)
                                << QString::fromLatin1(special);
        };
        row("plain", "1320.5", "20", "1320.5", "20");
        row("trailing zeros", "1320.50", "5.250", "1320.5", "5.25");
        row("negative zero", "-0.00", "-0", "0", "0");
        row("point first and last", "+.5", "-.5", "0.5", "-0.5");
        row("point last", "7.", "3.", "7", "3");
        // Needs decimal arithmetic. The double nearest to 1.005 lies a little below it and would
        // round to 1.00, not 1.01. The negative value moves away from zero, to -2.68 and not
        // -2.67.
        row("more places round half away", "1.005", "-2.675", "1.01", "-2.68");
        row("exponent", "1.2e2", "1E1", "120", "10");
        // The lenient field passes over inner blanks too, so " 12 3.4 " is 123.4. The strict one
        // is shown here only with blanks at its ends.
        row("blanks", " 12 3.4 ", " 5.25 ", "123.4", "5.25");
        // An empty strict field gives no value, while the empty lenient field two rows down gives
        // 0.
        row("text after the number", "12abc", "", "12", "-");
        row("no number", "abc", "0", "0", "0");
        row("empty", "", "0", "0", "0");
        // Leading zeros push the digits past what a double holds and must not count towards the
        // size of the number; 0.125 also rounds up to 0.13.
        row("more than 17 digits", "000000000000001234.50", "0000000000000000000.125", "1234.5", "0.13");
    }
    void amountsKeepTheirValueInEveryForm()
    {
        QFETCH(QByteArray, lenient);
        QFETCH(QByteArray, strict);
        QFETCH(QString, margin);
        QFETCH(QString, special);
        test::MarginCompany c;
        const QByteArray line = "15-12-2026,C001,1," + strict + ",0,0," + lenient + ",0\n";
        importMarginFile(c.db(), MarginReader::NseMg13, request("NSE", test::writeFile(c.t.folder(), "X_MG13.lis", line)));
        // The lenient field is stored twice, in MARGIN and in TOTALMGN, so its expected value
        // appears twice before the special margin.
        QCOMPARE(c.rows(QStringLiteral("SELECT MARGIN, TOTALMGN, SPLMGN1 FROM {CUMARGIN}")),
                 QStringList{margin + QLatin1Char('|') + margin + QLatin1Char('|') + special});
    }

    // The firm's own margin at BSE: its MG01 total less its clients' MG13
    // rows, rebuilt on every run (a former own row is not a client's).
    void bseOwnMemberRow()
    {
        test::MarginCompany c;
        ImportRequest mg01 = withOptions(request("BSE", marginFixture("BFX_MG01_B1_15122026.CSV")), "W");
        // The two clients' margins are 300 and 400, 700 together. The MG01 fixture gives the firm
        // 1000, so 300 is left for the own row.
        const QString mg13 = test::writeFile(c.t.folder(), "mg13.csv", "15-12-2026,C001,1,x,0,0,300,0\n15-12-2026,C002,1,x,0,0,400,0\n");
        importMarginFile(c.db(), MarginReader::BseMg13, request("BSE", mg13));
        const QString own = QStringLiteral("SELECT CLIENTCD, MARGIN FROM {CUMARGIN} WHERE ACTUALCODE = 'OWN01'");
        // The own row is itself stored as MG13. If the second run counted it among the clients, it
        // would work out 1000 - (700 + 300) = 0 instead of 300.
        for (int run = 0; run < 2; ++run) {
            importMarginFile(c.db(), MarginReader::BseMg01, mg01);
            QCOMPARE(c.rows(own), QStringList{"PRO|300"});
        }
        // Without the own line the clients' total stands alone.
        mg01.path = test::writeFile(c.t.folder(), "mg01.csv", "15-12-2026,TM002,1,0,0,0,0,0,5\n");
        importMarginFile(c.db(), MarginReader::BseMg01, mg01);
        QCOMPARE(c.rows(own), QStringList{"PRO|700"});
        // With neither, no own row.
        ImportRequest none = request("BSE", QString());
        none.deleteOnly = true;
        importMarginFile(c.db(), MarginReader::BseMg13, none);
        // The deletion before it removes the MG13 rows only; this clears the MG01 rows as well, so
        // the last import starts from an empty table.
        c.t->exec(QStringLiteral("DELETE FROM {CUMARGIN}"));
        importMarginFile(c.db(), MarginReader::BseMg01, mg01);
        QCOMPARE(c.rows(own), QStringList());
    }

    // A failure at any statement of an import leaves every table as it was.
    void failureAtAnyStatementLeavesTheTables_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<QString>("fixture");
        QTest::newRow("NSE MG13") << int(MarginReader::NseMg13) << "X_MG13_M1_15122026.lis";
        QTest::newRow("NSE peak") << int(MarginReader::NsePeak) << "nse_peak_15122026.csv";
        QTest::newRow("BSE MG01") << int(MarginReader::BseMg01) << "BFX_MG01_B1_15122026.CSV";
        QTest::newRow("MCX-SX") << int(MarginReader::Mcx) << "mcx_cir728_new.csv";
    }
    void failureAtAnyStatementLeavesTheTables()
    {
        QFETCH(int, reader);
        QFETCH(QString, fixture);
        test::MarginCompany c;
        const auto r = MarginReader(reader);
        const QString x = exchangeOf(r);
        // The first row is of the reader's own file type, so the import has something to delete.
        // The second has a code of the own account but the client C001, which the own-account rule
        // would change. Either change would show in the snapshot if it were not undone.
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN) "
                                 "VALUES (?, ?, ?, 'OLD', 'C001', 7), (?, ?, 'MG13', 'PRO_Z', 'C001', 7)"),
                  {Day, x, fileTypeOf(r), Day, x});
        c.t->exec(QStringLiteral("INSERT INTO {CUPEAKMGN} (EXCHANGE, TDATE, FILETYPE, ACTUALCODE, PEAKMGN) VALUES ('NSE', ?, 'PKM', 'OLD', 9)"),
                  {Day});
        const QStringList before = c.snapshot("CUMARGIN") + c.snapshot("CUPEAKMGN");
        const ImportRequest req = withOptions(request(x, marginFixture(fixture)), "W");
        int n = 1;
        // The failure moves one statement further each round, so no step has to be listed by hand
        // and new statements are covered as they are added. The loop ends when n lies past the
        // last statement and the import runs through.
        for (;; ++n) {
            c.db().failStatement(n);
            try {
                importMarginFile(c.db(), r, req);
            } catch (const db::DbError &e) {
                // Makes sure the error is the one asked for, and not a real one that would also
                // leave the tables unchanged.
                QCOMPARE(int(e.kind()), int(db::DbError::Kind::Injected));
                QCOMPARE(c.snapshot("CUMARGIN") + c.snapshot("CUPEAKMGN"), before);
                continue;
            }
            // No failure was set off in this round, so it is switched off before the checks below
            // use the database.
            c.db().failStatement(0);
            break;
        }
        // At least three statements must have failed in turn. The check after it shows that the
        // import which got through did change the tables; without these two, an import that did
        // nothing would pass.
        QVERIFY(n > 3);
        QVERIFY(c.snapshot("CUMARGIN") + c.snapshot("CUPEAKMGN") != before);
    }

    // The readers a run calls, in order.
    void dispatchTable_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("ticked"); // 2: MG02, 5: interest futures, 7: NCL
        QTest::addColumn<QString>("filled"); // boxes holding a path
        QTest::addColumn<QString>("readers");
        // The readers do not follow the numbers of the boxes: box 7, MG17, comes before box 6,
        // MG16.
        QTest::newRow("NSE: every box") << "NSE" << "" << "3 5 6 7 8 9" << "MG13 MG18 MG17 MG16 MG12 PKM";
        QTest::newRow("NSE: interest futures alone") << "NSE" << "5" << "3 5 6 7 8 9" << "INT";
        // The tick alone calls this reader, with or without a path, and it shuts out the other NSE
        // readers even when their boxes are filled.
        QTest::newRow("NSE: interest futures with no path") << "NSE" << "5" << "" << "INT";
        // The format changes the readers of boxes 3 and 5 only; boxes 7 and 9 keep theirs.
        QTest::newRow("NSE: NCL format takes both first boxes") << "NSE" << "7" << "3 5 7 9" << "NCL13 NCL18 MG17 PKM";
        QTest::newRow("NSE: empty boxes are passed over") << "NSE" << "" << "5" << "MG18";
        QTest::newRow("MCX whatever the boxes hold") << "MCX" << "" << "" << "MCX";
        QTest::newRow("USE") << "USE" << "7" << "5" << "USE";
        // The order matters: MG01 works out the firm's own row from the MG13 rows of the clients,
        // so those must be stored before it.
        QTest::newRow("BSE: MG13 then MG01") << "BSE" << "" << "3 5" << "BSE13 MG01";
        // MG13 is called even with an empty box, whereas MG01 needs its box filled.
        QTest::newRow("BSE: MG13 without MG01") << "BSE" << "" << "" << "BSE13";
        QTest::newRow("BSE: MG02 alone") << "BSE" << "2" << "3 5" << "MG02";
        QTest::newRow("another exchange") << "NCDEX" << "" << "3" << "";
    }
    void dispatchTable()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, ticked);
        QFETCH(QString, filled);
        QFETCH(QString, readers);
        ImportChoices c;
        c.exchange = exchange;
        c.bseMg02 = ticked.contains(QLatin1Char('2'));
        c.interestFutures = ticked.contains(QLatin1Char('5'));
        c.nclFormat = ticked.contains(QLatin1Char('7'));
        // SkipEmptyParts matters for the rows with no filled box: splitting an empty string would
        // otherwise give one empty part and so a path under the key "Text".
        for (const QString &b : filled.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            c.paths.insert(QStringLiteral("Text") + b, QStringLiteral("/x"));
        // A reader missing from this map would show as an empty word in the joined text and fail
        // the comparison, so a new reader has to be added here.
        const QMap<MarginReader, QString> names = {
            {MarginReader::NseMg13, "MG13"}, {MarginReader::NseInterestFutures, "INT"}, {MarginReader::NseMg18, "MG18"},
            {MarginReader::NseMg12, "MG12"}, {MarginReader::NseMg17, "MG17"},           {MarginReader::NseMg16, "MG16"},
            {MarginReader::NsePeak, "PKM"},  {MarginReader::NclMg13, "NCL13"},          {MarginReader::NclMg18, "NCL18"},
            {MarginReader::BseMg01, "MG01"}, {MarginReader::Mcx, "MCX"},                {MarginReader::Use, "USE"},
            {MarginReader::BseMg13, "BSE13"}, {MarginReader::BseMg02, "MG02"}};
        QStringList got;
        for (const ReaderCall &call : readersFor(c))
            got << names.value(call.reader);
        QCOMPARE(got.join(QLatin1Char(' ')), readers);
    }

    void defaultFileNames()
    {
        MarginSettings s;
        s.NseOwnMemberCode = QStringLiteral("90001");
        s.BseOwnMemberCode = QStringLiteral("B1");
        // One folder is given without a closing slash and the other with one; both must give paths
        // with exactly one slash before the file name.
        s.MarginFileFolderNSE = QStringLiteral("/data/nse");
        s.MarginFileFolderMCX = QStringLiteral("/data/mcx/");
        const auto nse = defaultMarginPaths(QStringLiteral("NSE"), Day, s);
        QCOMPARE(nse.value("Text3"), QStringLiteral("/data/nse/X_MG13_90001_15122026.lis"));
        QCOMPARE(nse.value("Text5"), QStringLiteral("/data/nse/X_MG18_90001_15122026.lis"));
        QCOMPARE(nse.value("Text7"), QStringLiteral("/data/nse/X_MG17_90001_15122026.lis"));
        QCOMPARE(nse.value("Text6"), QStringLiteral("/data/nse/X_MG16_90001_15122026.lis"));
        // Box 8, the MG12 file, is offered no default name.
        QVERIFY(!nse.contains("Text8"));
        const auto bse = defaultMarginPaths(QStringLiteral("BSE"), Day, s);
        // The BSE names come out without a folder, as none is set for BSE here. MGTM is the file
        // of the MG13 reader and MG01 that of the own member.
        QCOMPARE(bse.value("Text3"), QStringLiteral("BFX_MGTM_B1_15122026.CSV"));
        QCOMPARE(bse.value("Text5"), QStringLiteral("BFX_MG01_B1_15122026.CSV"));
        const auto mcx = defaultMarginPaths(QStringLiteral("MCX"), Day, s);
        // The MCX names write the day as year, month, day, 20261215, where the NSE and BSE names
        // have 15122026.
        QCOMPARE(mcx.value("Text3"), QStringLiteral("/data/mcx/MSEI_MARGIN_4_20261215.CSV"));
        QCOMPARE(mcx.value("Text5"), QStringLiteral("/data/mcx/MSEI_MSC_20261215.CSV"));
        QVERIFY(defaultMarginPaths(QStringLiteral("USE"), Day, s).isEmpty());
    }
};

} // namespace marginimporttest

using marginimporttest::MarginImportTest;
// The using line above lets the macro take the class by its plain name. The .moc file included
// after it holds the meta-object code, which a Q_OBJECT class defined in a .cpp file needs in the
// same translation unit.
KOVRA_TEST(MarginImportTest)
#include "MarginImportTest.moc"
