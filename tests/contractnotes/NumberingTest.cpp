/*
 * The tests number a small company's trades in a test database and read the resulting rows back
 * from CUPARTYCONT. Each test builds its own NotesDay, so none depends on rows another has left. A
 * run is described by a NumberingRequest, mostly made by request(), and handed to
 * NumberContractNotes; rows() then flattens the table into strings that compare in one step. For
 * two runs at once the test starts its own program twice, and numberInChild does the numbering
 * there, talking to the parent over standard input and output. The expected serials follow from
 * the order of the calls, because a later run goes on from the serials stored by earlier ones.
 */
#include "NotesFixture.h"
#include "TestMain.h"

#include "contractnotes/ContractNumbering.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"

#include <QProcess>
#include <QTextStream>

using namespace kovra;
using namespace kovra::contractnotes;
using namespace kovra::test;

namespace {

// Turns each record into one string with its columns joined by "|", so that a whole result
// compares against a QStringList and a mismatch shows the row. NULL and empty text both come out
// as nothing between two bars, as in "12 MG Road||Mumbai". The rows stay in the order of the
// query, so a query for several rows needs an ORDER BY.
QStringList rows(db::Database &db, const QString &sql, const QVariantList &binds = {})
{
    QStringList out;
    auto q = db.query(sql, binds);
    while (q.next()) {
        QStringList r;
        for (int i = 0; i < q.columnCount(); ++i) {
            const QVariant v = q.value(i);
            const auto d = Decimal::parse(v.toString());
            // A number may arrive as a double or as text, so both go through Decimal and give the
            // same string: a trade at 83.10 is expected as "83.1". Text that does not parse, such
            // as "NSE/1", and whole numbers without a point stay as they are. Dates become ISO
            // text, whatever the locale.
            r << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                  : v.typeId() == QMetaType::Double || (d && v.toString().contains(QLatin1Char('.'))) ? Decimal::fromVariant(v).toString()
                                                      : v.toString());
        }
        out << r.join(QLatin1Char('|'));
    }
    return out;
}

// Leaving out the last date gives a period of one day. Branch, client range and the closed-out
// switch keep the defaults of NumberingRequest; a test that needs them sets them on the result.
NumberingRequest request(const NotesDay &d, const QDate &from, const QDate &to = QDate())
{
    NumberingRequest r;
    r.exchange = d.exchange;
    r.from = from;
    r.to = to.isValid() ? to : from;
    return r;
}

// A day of many clients' trades for the race.
void manyClients(db::Database &db, int clients, const QList<QDate> &dates)
{
    // The child processes read these rows through connections of their own, so everything has to
    // be committed before they start.
    db::Transaction tx(db);
    for (int c = 0; c < clients; ++c) {
        // Padding to three digits makes text order equal to number order: client 7 is C007 and
        // lies within C000 to C099. From 1000 clients on, the codes would grow longer and the
        // ranges would no longer hold.
        const QString code = QStringLiteral("C%1").arg(c, 3, 10, QLatin1Char('0'));
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"), {code, code});
        // A client marked 'N' here is passed over by the numbering, so the 'Y' is needed for the
        // totals of the race to come out.
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, CONTRACTGENERATE) VALUES (?, 'NSE', 'Y')"),
                {code});
    }
    // The values of a row are passed by position, so the calls in the loop must keep the order of
    // this list.
    db::BulkLoad load(db, QStringLiteral("CUTRNMAST"),
                      {QStringLiteral("CLIENTCODE"), QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"),
                       QStringLiteral("TRN_QTY"), QStringLiteral("TRADEPRICE"), QStringLiteral("TRADESTATUS")});
    // Counts the rows from 1 across all dates: with 150 clients the second date begins at row 151.
    qint64 line = 0;
    for (const QDate &d : dates)
        for (int c = 0; c < clients; ++c) {
            load.beginRow(++line);
            load.text(QStringLiteral("C%1").arg(c, 3, 10, QLatin1Char('0')));
            load.date(d);
            load.text(QStringLiteral("NSE"));
            load.number(Decimal(1));
            load.number(Decimal(83));
            load.text(QStringLiteral("11"));
        }
    // The load is finished before the commit, so that its rows go in together with the clients
    // they belong to.
    load.finish();
    tx.commit();
}

// A numbering run in a process of its own: it says "ready", waits for "go" on
// its input (so that both runs start together), numbers and prints each date
// as "date first last notes".
int numberInChild(const QStringList &args)
{
    auto db = TestDb::openFromArgs(args);
    NumberingRequest r;
    r.exchange = QStringLiteral("NSE");
    // The positions follow the parent's argument list: what the test database takes comes first,
    // then the two dates, then the two ends of the client range. A change on either side has to be
    // made on both.
    r.from = QDate::fromString(args.value(2), Qt::ISODate);
    r.to = QDate::fromString(args.value(3), Qt::ISODate);
    r.clientFrom = args.value(4);
    r.clientTo = args.value(5);
    QTextStream out(stdout);
    out << "ready\n";
    // Standard output is a pipe here and the text would stay in the stream's buffer. Without the
    // flush the parent would wait for "ready" while this process waits for "go".
    out.flush();
    QTextStream in(stdin);
    // Any other line, and also the end of the input, ends the process before it has numbered
    // anything. The parent sees the 3, since it accepts only exit code 0.
    if (in.readLine() != QLatin1String("go"))
        return 3;
    const QList<NumberedDay> days = NumberContractNotes(*db, r);
    for (const NumberedDay &d : days)
        out << d.date.toString(Qt::ISODate) << ' ' << d.firstSerial << ' ' << d.lastSerial << ' ' << d.notes << '\n';
    return 0;
}

} // namespace

// The parent gives this name after "--child", so the name here and the one in
// concurrentRunsNeverShareANumber must stay the same.
KOVRA_CHILD(numberInChild, numberInChild)

class NumberingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Serials run by date first and by client within the date. The 16th gives A001 serial 1 and
    // B002 serial 2, and B002's trade of the 17th takes serial 3, a second note for the same
    // client.
    void firstRunNumbersClientsInOrderAndKeepsTheirAddress()
    {
        NotesDay d;
        // This trade belongs to the posting date, the 17th, which gives the run a second date to
        // number.
        d.trade("B002", "11", "1", "83.10", "1", d.expiry, "FUTCURUSDINR26JUN2025", 6001, "09:00:00", "FUTCUR", "0",
                QStringLiteral("CUTRNMAST"), d.posting);
        const QList<NumberedDay> days = NumberContractNotes(d.db(), request(d, d.day, d.posting));
        QCOMPARE(days.size(), 2);
        QCOMPARE(days.at(0).firstSerial, qint64(1));
        QCOMPARE(days.at(0).lastSerial, qint64(2));
        // The address is read from the note's own row, not from the client master. CONTVALUE is
        // the value of the trades without brokerage: one unit at 83.10 with a brokerage of 1 gives
        // 83.1. B002 has no second address line, hence the two bars in a row.
        QCOMPARE(rows(d.db(), QStringLiteral("SELECT PARTY_CD, PDATE, CONTNO, CONTSLNO, EXCHANGE, CONTVALUE, CONT_ADD1, CONT_ADD2, "
                                             "CONT_CITY, CONT_PIN FROM {CUPARTYCONT} ORDER BY CONTSLNO")),
                 (QStringList{QStringLiteral("A001|2025-06-16|NSE/1|1|NSE|334.6|Flat 2, ONeil House|Kala & Ghoda|Mumbai|400001"),
                              QStringLiteral("B002|2025-06-16|NSE/2|2|NSE|584.4|12 MG Road||Mumbai|400001"),
                              QStringLiteral("B002|2025-06-17|NSE/3|3|NSE|83.1|12 MG Road||Mumbai|400001")}));
        QCOMPARE(LatestNumberedDate(d.db(), d.exchange), d.posting);
        QCOMPARE(LastContractNoteText(d.db(), d.exchange), QStringLiteral("Last Contract Note No. NSE/3 Date : 17-06-2025"));

        // a rerun numbers only what is new, with the next serial
        d.client(QStringLiteral("C003"), QStringLiteral("Chetan"), QStringLiteral("B27"), QString(), QString());
        d.trade("C003", "11", "2", "83.20", "2", d.expiry, "FUTCURUSDINR26JUN2025", 5006, "12:00:00");
        // C003 trades on the 16th although the 17th is numbered up to NSE/3. The note gets NSE/4,
        // so serials follow the order of numbering and not always the order of dates.
        const QList<NumberedDay> again = NumberContractNotes(d.db(), request(d, d.day));
        QCOMPARE(again.value(0).notes, 1);
        QCOMPARE(rows(d.db(), QStringLiteral("SELECT CONTNO FROM {CUPARTYCONT} WHERE PARTY_CD = 'C003'")),
                 QStringList{QStringLiteral("NSE/4")});
        // The three notes of the first run are still there, and none was written twice.
        QCOMPARE(d.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYCONT}")).toInt(), 4);
    }

    void whoIsNumbered_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("includeClosed");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("clientFrom");
        QTest::addColumn<QString>("clientTo");
        QTest::addColumn<QStringList>("numbers");
        // On MCX the number is written with MSEI, while the EXCHANGE column keeps MCX; the last
        // check of whoIsNumbered holds the two apart.
        QTest::newRow("MCX numbers read MSEI") << "MCX" << false << "" << "" << "" << QStringList{"A001 MSEI/1", "B002 MSEI/2"};
        QTest::newRow("closed-out trades left out") << "NSE" << false << "" << "" << "" << QStringList{"A001 NSE/1", "B002 NSE/2"};
        QTest::newRow("closed-out trades included")
            << "NSE" << true << "" << "" << "" << QStringList{"A001 NSE/1", "B002 NSE/2", "D004 NSE/3"};
        // A001 belongs to another branch and uses up no serial, so B002 starts the series at 1.
        QTest::newRow("one branch") << "NSE" << false << "B29" << "" << "" << QStringList{"B002 NSE/1"};
        QTest::newRow("client range") << "NSE" << false << "" << "A001" << "A999" << QStringList{"A001 NSE/1"};
        // An empty end does not mean "to the last client": the run goes through without a refusal
        // and writes nothing.
        QTest::newRow("range without an end numbers nobody") << "NSE" << false << "" << "A001" << "" << QStringList{};
    }
    void whoIsNumbered()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, includeClosed);
        QFETCH(QString, branch);
        QFETCH(QString, clientFrom);
        QFETCH(QString, clientTo);
        QFETCH(QStringList, numbers);
        NotesDay d(exchange);
        // a client whose only trade is closed out, one without contract notes, a brought-forward row
        d.client(QStringLiteral("D004"), QStringLiteral("Dinesh"), QStringLiteral("B27"), QString(), QString());
        // Status "CL" marks D004's only trade as closed out. D004 therefore gets a note, NSE/3, in
        // the row that includes such trades and in no other.
        d.trade("D004", "CL", "-1", "83.50", "0", d.expiry, "FUTCURUSDINR26JUN2025", 0, "");
        d.client(QStringLiteral("E005"), QStringLiteral("Esha"), QStringLiteral("B27"), QString(), QString());
        d.db().exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET CONTRACTGENERATE = 'N' WHERE PARTY_CD = 'E005'"));
        d.trade("E005", "11", "1", "83.50", "1", d.expiry, "FUTCURUSDINR26JUN2025", 5008, "12:00:00");
        // B002 has ordinary trades on this day too, so the extra row must neither add a second
        // note nor shift the serials.
        d.trade("B002", "BF", "4", "83.00", "0", d.expiry, "FUTCURUSDINR26JUN2025", 0, "");
        NumberingRequest r = request(d, d.day);
        r.includeClosed = includeClosed;
        r.branch = branch;
        r.clientFrom = clientFrom;
        r.clientTo = clientTo;
        NumberContractNotes(d.db(), r);
        QCOMPARE(rows(d.db(), QStringLiteral("SELECT PARTY_CD || ' ' || CONTNO FROM {CUPARTYCONT} ORDER BY CONTSLNO")), numbers);
        // MAX over no rows is NULL and would read as empty text, so the exchange is compared only
        // where notes are expected.
        if (!numbers.isEmpty())
            QCOMPARE(d.db().scalar(QStringLiteral("SELECT MAX(EXCHANGE) FROM {CUPARTYCONT}")).toString(), exchange);
    }

    // A second run over a day numbered already said "the dates hold no
    // trades", though they held them all numbered. What a run says names
    // what it numbered, or why there was nothing to number.
    void whatARunSays_data()
    {
        QTest::addColumn<QString>("first");  // the branch a first run of the trade date numbers ("-": no run)
        QTest::addColumn<int>("fromDay");    // days after the trade date
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("clientFrom");
        QTest::addColumn<QString>("told");   // after "Contract Note Generated Successfully\n"
        const QString none = QStringLiteral("No contract note to number: ");
        QTest::newRow("notes numbered") << "-" << 0 << "" << "" << "2 contract notes numbered";
        // An empty branch makes the first run number everybody. The second then finds all 5 trades
        // of the day within the 2 notes that exist.
        QTest::newRow("the day numbered already")
            << "" << 0 << "" << "" << none + "the dates' 5 trades of NSE are numbered already, in 2 contract notes, the last NSE/2";
        // Both the trades and the notes are counted within the branch chosen: B002's 2 trades in 1
        // note, with "note" in the singular. A001, still without a number, does not appear in the
        // text.
        QTest::newRow("its branch numbered already, the other not")
            << "B29" << 0 << "B29" << "" << none + "the dates' 2 trades of NSE are numbered already, in 1 contract note, the last NSE/1";
        // Three days on is the 19th. The trade date is numbered first, so no unnumbered day lies
        // before it.
        QTest::newRow("a day without trades") << "" << 3 << "" << "" << none + "the dates hold no trades of NSE";
        QTest::newRow("clients nobody lies within")
            << "-" << 0 << "" << "Z001" << none + "the dates' trades of NSE are of no client chosen who is given contract notes";
    }
    void whatARunSays()
    {
        QFETCH(QString, first);
        QFETCH(int, fromDay);
        QFETCH(QString, branch);
        QFETCH(QString, clientFrom);
        QFETCH(QString, told);
        NotesDay d;
        NumberingRequest r = request(d, d.day.addDays(fromDay));
        // "-" and empty text differ here: "-" leaves the day unnumbered, while an empty branch
        // numbers all of it.
        if (first != QLatin1String("-")) {
            NumberingRequest before = request(d, d.day);
            before.branch = first;
            NumberContractNotes(d.db(), before);
        }
        r.branch = branch;
        r.clientFrom = clientFrom;
        // The data rows give only the start of a range. The end is filled in because a range
        // without one selects nobody, which would be another case than the range Z001 to Z999.
        r.clientTo = clientFrom.isEmpty() ? QString() : QStringLiteral("Z999");
        const QList<NumberedDay> days = NumberContractNotes(d.db(), r);
        // The list of days alone cannot tell why nothing was numbered, so the text is made from
        // the database and the same request as well.
        QCOMPARE(NumberingDoneText(d.db(), r, days), QStringLiteral("Contract Note Generated Successfully\n") + told);
    }

    void previousDayWithoutNotesIsRefused()
    {
        NotesDay d;
        // Gives A001 a trade on the 17th, while the fixture's trades of the 16th are still without
        // notes.
        d.trade("A001", "11", "1", "83.10", "1", d.expiry, "FUTCURUSDINR26JUN2025", 6001, "09:00:00", "FUTCUR", "0",
                QStringLiteral("CUTRNMAST"), d.posting);
        try {
            NumberContractNotes(d.db(), request(d, d.posting));
            // Reached only if the call returns. QFAIL records the failure and leaves the test, so
            // the lines below never run on a wrongly numbered day.
            QFAIL("numbered after an unnumbered day");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), QStringLiteral("Previous Contract Notes are Not Generated!"));
        }
        // The refusal has to come before anything is written.
        QCOMPARE(d.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYCONT}")).toInt(), 0);
        // one note of the earlier day is enough
        NumberingRequest one = request(d, d.day);
        // Both ends are set to the same code, which narrows the run to one client and leaves
        // A001's note of the 16th missing.
        one.clientFrom = one.clientTo = QStringLiteral("B002");
        NumberContractNotes(d.db(), one);
        QCOMPARE(NumberContractNotes(d.db(), request(d, d.posting)).value(0).notes, 1);
        // and days before the series' start never count
        d.db().exec(QStringLiteral("UPDATE {CUPARA} SET COCONTINITDATE = ?"), {d.posting});
        // With the notes gone the 16th is unnumbered again, as at the beginning, but it now lies
        // before the series' start on the 17th. The same request that was refused above goes
        // through.
        d.db().exec(QStringLiteral("DELETE FROM {CUPARTYCONT}"));
        QCOMPARE(NumberContractNotes(d.db(), request(d, d.posting)).value(0).notes, 1);

        // The period runs from the 17th back to the 16th. CheckNumbering refuses it on its own,
        // without a numbering run.
        QVERIFY_THROWS_EXCEPTION(Refusal, CheckNumbering(d.db(), request(d, d.posting, d.day)));

        // A later day whose only trades make no note (a client without
        // contract notes, a brought-forward row) is not the previous day.
        d.client(QStringLiteral("E005"), QStringLiteral("Esha"), QStringLiteral("B27"), QString(), QString());
        d.db().exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET CONTRACTGENERATE = 'N' WHERE PARTY_CD = 'E005'"));
        const QDate third(2025, 6, 18), fourth(2025, 6, 19);
        d.trade("E005", "11", "1", "83.50", "1", d.expiry, "FUTCURUSDINR26JUN2025", 6002, "12:00:00", "FUTCUR", "0",
                QStringLiteral("CUTRNMAST"), third);
        d.trade("A001", "BF", "4", "83.00", "0", d.expiry, "FUTCURUSDINR26JUN2025", 0, "", "FUTCUR", "0", QStringLiteral("CUTRNMAST"),
                third);
        d.trade("A001", "11", "1", "83.10", "1", d.expiry, "FUTCURUSDINR26JUN2025", 6003, "09:00:00", "FUTCUR", "0",
                QStringLiteral("CUTRNMAST"), fourth);
        // Looking back from the 19th, the 18th is passed over because neither of its two trades
        // makes a note. The day that counts is the 17th, which is numbered.
        QCOMPARE(NumberContractNotes(d.db(), request(d, fourth)).value(0).notes, 1);
        NumberingRequest noExchange = request(d, d.day);
        // There is no default for an empty exchange; the request is refused.
        noExchange.exchange.clear();
        QVERIFY_THROWS_EXCEPTION(Refusal, CheckNumbering(d.db(), noExchange));
    }

    // Serials run on across dates and engines' earlier rows count: before,
    // without a start date every date began again at 1 (NSE/1 twice), and a
    // trade date before the start date took the current series' serial.
    void seriesFollowTheStartDate()
    {
        NotesDay d;
        auto &db = d.db();
        const QDate start(2024, 4, 1);
        db.exec(QStringLiteral("UPDATE {CUPARA} SET COCONTINITDATE = ?"), {start});
        // Forty notes dated before the series' start and twelve dated after it. Both sets begin at
        // NSE/1, so only the date tells which series a serial belongs to.
        for (int i = 1; i <= 40; ++i)
            db.exec(QStringLiteral("INSERT INTO {CUPARTYCONT} (PARTY_CD, PDATE, CONTSLNO, CONTNO, EXCHANGE) VALUES (?, ?, ?, ?, 'NSE')"),
                    {QStringLiteral("OLD%1").arg(i), QDate(2024, 3, 1), i, QStringLiteral("NSE/%1").arg(i)});
        for (int i = 1; i <= 12; ++i)
            db.exec(QStringLiteral("INSERT INTO {CUPARTYCONT} (PARTY_CD, PDATE, CONTSLNO, CONTNO, EXCHANGE) VALUES (?, ?, ?, ?, 'NSE')"),
                    {QStringLiteral("NEW%1").arg(i), QDate(2024, 4, 2), i, QStringLiteral("NSE/%1").arg(i)});
        auto tradeOn = [&](const char *client, const QDate &on) {
            d.trade(client, "11", "1", "83.10", "1", d.expiry, "FUTCURUSDINR26JUN2025", 7000, "09:00:00", "FUTCUR", "0",
                    QStringLiteral("CUTRNMAST"), on);
        };
        tradeOn("A001", QDate(2024, 4, 10));
        tradeOn("A001", QDate(2024, 3, 28));
        // Removes the fixture's own trades, which leaves A001's two trades as the only ones in the
        // table.
        db.exec(QStringLiteral("DELETE FROM {CUTRNMAST} WHERE TRADE_DATE = ?"), {d.day});
        // The later date goes first. Its series has reached 12, so it takes 13. The unnumbered
        // trade of 28 March does not stop it, being older than the start date. The second run then
        // continues the old series from 40 with 41.
        NumberContractNotes(db, request(d, QDate(2024, 4, 10)));
        NumberContractNotes(db, request(d, QDate(2024, 3, 28)));
        QCOMPARE(rows(db, QStringLiteral("SELECT PDATE, CONTNO FROM {CUPARTYCONT} WHERE PARTY_CD = 'A001' ORDER BY PDATE")),
                 (QStringList{QStringLiteral("2024-03-28|NSE/41"), QStringLiteral("2024-04-10|NSE/13")}));
        // Custodian serials are counted apart: the next one is 1 although the contract notes have
        // reached 13.
        QCOMPARE(NextCustodianSerial(db, QStringLiteral("NSE"), QDate(2024, 4, 10)), qint64(1));

        // without a start date, one series over every date
        NotesDay e;
        // With NULL there is no date at which to begin again, so the 16th takes 1 and 2 and the
        // 17th goes on with 3.
        e.db().exec(QStringLiteral("UPDATE {CUPARA} SET COCONTINITDATE = NULL"));
        e.trade("A001", "11", "1", "83.10", "1", e.expiry, "FUTCURUSDINR26JUN2025", 6001, "09:00:00", "FUTCUR", "0",
                QStringLiteral("CUTRNMAST"), e.posting);
        NumberContractNotes(e.db(), request(e, e.day));
        NumberContractNotes(e.db(), request(e, e.posting));
        QCOMPARE(rows(e.db(), QStringLiteral("SELECT PARTY_CD || ' ' || CONTNO FROM {CUPARTYCONT} ORDER BY CONTSLNO")),
                 (QStringList{QStringLiteral("A001 NSE/1"), QStringLiteral("B002 NSE/2"), QStringLiteral("A001 NSE/3")}));
    }

    // The report form's numbering and the contract note form share one
    // scheme: before, the report form wrote NSE/CDS numbers without an
    // exchange, and the contract note form numbered the same client-day again.
    void reportNumberingSharesTheScheme()
    {
        NotesDay d;
        // FOCONTGEN steers the report numbering only. B002 is left out there, and still gets NSE/2
        // from the contract note run further down.
        d.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET FOCONTGEN = 'N' WHERE PAR_CODE = 'B002'"));
        ReportNumberingRequest r;
        r.exchange = d.exchange;
        r.from = d.day;
        QCOMPARE(NumberReportNotes(d.db(), r), 1);
        // The client-day already has its note, so a repeat returns 0 and uses up no serial.
        QCOMPARE(NumberReportNotes(d.db(), r), 0);
        NumberContractNotes(d.db(), request(d, d.day));
        QCOMPARE(rows(d.db(), QStringLiteral("SELECT PARTY_CD || ' ' || CONTNO || ' ' || EXCHANGE FROM {CUPARTYCONT} ORDER BY CONTSLNO")),
                 (QStringList{QStringLiteral("A001 NSE/1 NSE"), QStringLiteral("B002 NSE/2 NSE")}));
        // the date onward, one group, one client
        d.trade("A001", "11", "1", "83.10", "1", d.expiry, "FUTCURUSDINR26JUN2025", 6001, "09:00:00", "FUTCUR", "0",
                QStringLiteral("CUTRNMAST"), d.posting);
        r.group = QStringLiteral("NOSUCH");
        // With the range switched on, the run covers the date in r.from and those after it. This
        // brings in A001's trade of the 17th, the one note counted at the end.
        r.dateRange = true;
        QCOMPARE(NumberReportNotes(d.db(), r), 0);
        r.group.clear();
        r.client = QStringLiteral("A001");
        QCOMPARE(NumberReportNotes(d.db(), r), 1);
    }

    // A failure at any statement of a day's numbering leaves no client half numbered.
    void failureLeavesNothingHalfNumbered()
    {
        NotesDay d;
        int n = 1;
        // The run is repeated with its first statement failing, then its second, and so on, until
        // n lies beyond its last statement and it goes through. Each statement of the run is thus
        // the failing one once.
        for (;; ++n) {
            d.db().failStatement(n);
            try {
                NumberContractNotes(d.db(), request(d, d.day));
                // Setting 0 switches the fault off, so that the queries after the loop work.
                d.db().failStatement(0);
                break;
            } catch (const db::DbError &) {
            } catch (const db::BulkLoadError &) {
            }
            // Switched off before the count, so that the check's own query cannot be the one that
            // fails.
            d.db().failStatement(0);
            QCOMPARE(d.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYCONT}")).toInt(), 0);
            // Ends the test if the run never succeeds, for instance when something other than the
            // planned fault stops it.
            QVERIFY(n < 100);
        }
        // Shows that at least three attempts did fail. Without this, a fault that never fired
        // would pass the test on the first round.
        QVERIFY(n > 3);
        // The failed attempts used up no serials: the run that succeeds still begins at 1.
        QCOMPARE(rows(d.db(), QStringLiteral("SELECT CONTNO FROM {CUPARTYCONT} ORDER BY CONTSLNO")),
                 (QStringList{QStringLiteral("NSE/1"), QStringLiteral("NSE/2")}));
    }

    // Two sessions numbering overlapping clients at the same moment: every
    // client-day gets one number, no serial twice, each session's day a block
    // without a gap.
    void concurrentRunsNeverShareANumber()
    {
        NotesDay d;
        // Takes away the fixture's own trades, so that the expected total is exactly clients times
        // dates.
        d.db().exec(QStringLiteral("DELETE FROM {CUTRNMAST}"));
        const QList<QDate> dates{QDate(2025, 6, 16), QDate(2025, 6, 17), QDate(2025, 6, 18)};
        const int clients = 150;
        manyClients(d.db(), clients, dates);
        // C050 to C099 lie in both ranges. The two runs select 200 clients on each date between
        // them, but only 150 notes may come of it.
        const QList<QStringList> ranges{{QStringLiteral("C000"), QStringLiteral("C099")},
                                        {QStringLiteral("C050"), QStringLiteral("C149")}};
        QList<QProcess *> children;
        for (const QStringList &range : ranges) {
            auto *p = new QProcess(this);
            // numberInChild reads these arguments by position, so their order here is fixed.
            p->start(selfPath(), QStringList{QStringLiteral("--child"), QStringLiteral("numberInChild")} + d.t.childArgs()
                                     + QStringList{dates.first().toString(Qt::ISODate), dates.last().toString(Qt::ISODate)}
                                     + range);
            children << p;
        }
        for (auto *p : children) {
            QVERIFY(p->waitForStarted(30000));
            // Output may arrive in pieces, so the loop waits until a whole line is there. If
            // nothing comes within a minute, the child's error output becomes the message of the
            // failure.
            while (!p->canReadLine())
                QVERIFY2(p->waitForReadyRead(60000), p->readAllStandardError().constData());
            QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
        }
        for (auto *p : children)
            p->write("go\n");
        int total = 0;
        for (auto *p : children) {
            QVERIFY(p->waitForFinished(180000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            // The "ready" line has been read already, so what is left is one line for each date:
            // date, first serial, last serial, number of notes.
            for (const QString &line : QString::fromLatin1(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QStringList f = line.split(QLatin1Char(' '));
                const qint64 first = f.value(1).toLongLong(), last = f.value(2).toLongLong();
                const int notes = f.value(3).toInt();
                // A block from 101 to 150 must hold 50 notes; a gap would make the span larger
                // than the count. A date on which this run found nothing left to number has no
                // block to check.
                if (notes)
                    QCOMPARE(last - first + 1, qint64(notes));
                total += notes;
            }
        }
        // 150 clients on 3 dates make 450. A client-day numbered by both runs would push the sum
        // above that, a lost one below it.
        QCOMPARE(total, clients * int(dates.size()));
        auto &db = d.db();
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYCONT}")).toInt(), total);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT CONTSLNO) FROM {CUPARTYCONT}")).toInt(), total);
        // As many different serials as rows, with the highest equal to their number, leave only
        // one possibility: the serials are exactly 1 to 450.
        QCOMPARE(db.scalar(QStringLiteral("SELECT MAX(CONTSLNO) FROM {CUPARTYCONT}")).toInt(), total);
        // Two notes for the same client and date would make this count smaller than the number of
        // rows.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT PARTY_CD, PDATE FROM {CUPARTYCONT}) t")).toInt(),
                 total);
    }
};

// The class is declared in a source file, so the .moc below has to be included here, after the
// class, for its slots to be found.
KOVRA_TEST(NumberingTest)
#include "NumberingTest.moc"
