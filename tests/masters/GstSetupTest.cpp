/*
 * Checks the two stages of the GST set-up. setupGstStates fills the state table, corrects state
 * names in the pin-code table, gives clients the state code of their pin code and lists those left
 * without one in GST.CSV. addGstHeads then adds four tax accounts for each state and a settings
 * row for each of them on every exchange, so it depends on the states being there. The parameter
 * form and startUpdation are tested as callers of these stages. Refused and failed runs are judged
 * by one text picture of four tables.
 */
#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "masters/GstSetup.h"
#include "masters/forms/PARAM1.h"

#include "core/Refusal.h"
#include "db/DbError.h"
#include "db/SchemaRunner.h"

#include <QDesktopServices>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QUrl>

using namespace kovra;
using namespace kovra::masters;

namespace gstsetuptest {

// The pin-code table comes from outside the program; tests make their own.
void makePinCodes(db::Database &db, const QList<QPair<QString, QString>> &rows)
{
    // A test that uses tables() must call this even with no rows, because that picture reads
    // KRA_PINCODE.
    db::ensureTable(db, db::TableDecl{QStringLiteral("KRA_PINCODE"),
                                      {db::Column::text(QStringLiteral("PINCODE"), 10), db::Column::text(QStringLiteral("STATE"), 50)},
                                      {},
                                      {}});
    for (const auto &[pin, state] : rows)
        db.exec(QStringLiteral("INSERT INTO {KRA_PINCODE} (PINCODE, STATE) VALUES (?, ?)"), {pin, state});
}

void addParty(db::Database &db, const QString &code, const QString &name, const QString &pin, const QString &state = QString())
{
    // The group is fixed at 'G1', the value that the CSV check and the check on an existing head
    // look for.
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, PINCODE, GROUPCODE, GSTSTATECODE) VALUES (?, ?, ?, 'G1', ?)"),
            {code, name, pin, state});
}

QString rowsOf(db::Database &db, const QString &sql)
{
    QStringList out;
    auto q = db.query(sql);
    while (q.next()) {
        QStringList row;
        // The column count comes from the result, so any select will do. C1 with 27 becomes C1|27,
        // and a client without a code becomes C3| with nothing after the bar.
        for (int i = 0; i < q.record().count(); ++i)
            row << q.text(i);
        out << row.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char('\n'));
}

// Everything the two runs may change.
QString tables(db::Database &db)
{
    // Every part is ordered, so equal tables give equal text, and the dashed lines show where one
    // table ends. Balances are compared as whole hundredths, 5 as 500, which avoids differences in
    // how a decimal is written.
    return rowsOf(db, QStringLiteral("SELECT CODE, NAME, UT FROM {GSTSTATEMST} ORDER BY CODE, NAME")) + QStringLiteral("\n--\n")
        + rowsOf(db, QStringLiteral("SELECT PAR_CODE, PAR_NAME, GSTSTATECODE, GROUPCODE FROM {CUPARTYMST} ORDER BY PAR_CODE"))
        + QStringLiteral("\n--\n")
        + rowsOf(db, QStringLiteral("SELECT EXCHANGE, PARTY_CD, CAST(OPBAL * 100 AS INTEGER) FROM {CUPARTYMST_FIXES} ORDER BY EXCHANGE, PARTY_CD"))
        + QStringLiteral("\n--\n") + rowsOf(db, QStringLiteral("SELECT PINCODE, STATE FROM {KRA_PINCODE} ORDER BY PINCODE, STATE"));
}

// Fails each statement of `run` in turn until it succeeds, checking that
// every failure leaves the tables as they were.
template <typename Run>
void failEachStatement(db::Database &db, Run run)
{
    // One picture serves all passes, since each failed run must bring the tables back to it. The
    // run that succeeds is not undone, and callers check its result afterwards.
    const QString before = tables(db);
    for (int n = 1;; ++n) {
        db.failStatement(n);
        try {
            run();
        } catch (const db::DbError &e) {
            // Only the planned failure counts; a genuine database error must not pass for one.
            QCOMPARE(e.kind(), db::DbError::Kind::Injected);
            QVERIFY2(tables(db) == before, qPrintable(QStringLiteral("statement %1").arg(n)));
            continue;
        }
        db.failStatement(0);
        // Success at n = 3 or later means at least two statements were really failed, so a run
        // that barely touches the database cannot pass.
        QVERIFY(n > 2);
        return;
    }
}

void addExchanges(db::Database &db)
{
    // Three exchanges, so each head is expected to bring three settings rows.
    for (const char *e : {"NSE", "BSE", "MCX"})
        db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE) VALUES (?)"), {QLatin1String(e)});
}

// The files the program hands to the desktop to open.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // The handler is registered for the whole process and calls the slot by its name, so open must
    // remain a slot taking a QUrl. The destructor has to unregister it, or later file links would
    // go to a destroyed object.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList paths;
public Q_SLOTS:
    void open(const QUrl &url) { paths << url.toLocalFile(); }
};

class GstSetupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clientsTakeTheStateOfTheirPinCode()
    {
        test::TestDb t;
        // Covers a pin code repeated with one state, a state name to be corrected, a name in mixed
        // case, and a pin code claimed by two states.
        makePinCodes(t.db(), {{"411001", "MAHARASHTRA"}, {"411001", "MAHARASHTRA"}, {"500001", "TELANGANA STATE"},
                              {"110001", "Delhi"}, {"999999", "GOA"}, {"999999", "KERALA"}});
        addParty(t.db(), QStringLiteral("C1"), QStringLiteral("ONE"), QStringLiteral("411001"));
        addParty(t.db(), QStringLiteral("C2"), QStringLiteral("TWO"), QStringLiteral("500001"));
        addParty(t.db(), QStringLiteral("C3"), QStringLiteral("SHAH, RAM \"JR\""), QStringLiteral("110001"));
        addParty(t.db(), QStringLiteral("C4"), QStringLiteral("FOUR"), QStringLiteral("999999"));
        addParty(t.db(), QStringLiteral("C5"), QStringLiteral("FIVE"), QString());
        // Already has code 24 although its pin code points to Maharashtra, 27; an existing code
        // must be kept.
        addParty(t.db(), QStringLiteral("C6"), QStringLiteral("SIX"), QStringLiteral("411001"), QStringLiteral("24"));

        // C1 and C2 are placed. C3 is listed because its pin code says Delhi where the state table
        // has DELHI, C4 because its pin code has two states, and C5 because it has no pin code.
        const GstStateSetupResult r = setupGstStates(t.db(), t.folder());
        QCOMPARE(r.statesSeeded, 36);
        QCOMPARE(r.pinStatesRenamed, 1);
        QCOMPARE(r.clientsPlaced, 2);
        // A pin code of two states used to give whichever came last.
        QCOMPARE(r.twoStatePins, QStringList{QStringLiteral("C4")});
        QCOMPARE(r.listed, 3);
        QCOMPARE(rowsOf(t.db(), QStringLiteral("SELECT PAR_CODE, GSTSTATECODE FROM {CUPARTYMST} ORDER BY PAR_CODE")),
                 QStringLiteral("C1|27\nC2|36\nC3|\nC4|\nC5|\nC6|24"));
        QCOMPARE(rowsOf(t.db(), QStringLiteral("SELECT CODE, NAME FROM {GSTSTATEMST} WHERE UT = 'Y' ORDER BY CODE")),
                 QStringLiteral("04|CHANDIGARH\n07|DELHI\n25|DAMAN & DIU\n26|DADRA & NAGAR HAVELI\n31|LAKSHADWEEP\n"
                                "34|PUDUCHERRY\n35|ANDAMAN & NICOBAR ISLANDS"));
        // Each data field is quoted and a quote inside it is doubled, so SHAH, RAM "JR" stays one
        // field. The header is unquoted and lines end in CR LF.
        QFile csv(t.folder() + QStringLiteral("/GST.CSV"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // A name with a comma used to spread over two fields.
        QCOMPARE(csv.readAll(), QByteArray("Code,Name,Pin Code,GROUPCODE\r\n"
                                           "\"C3\",\"SHAH, RAM \"\"JR\"\"\",\"110001\",\"G1\"\r\n"
                                           "\"C4\",\"FOUR\",\"999999\",\"G1\"\r\n"
                                           "\"C5\",\"FIVE\",\"\",\"G1\"\r\n"));
        QVERIFY(gstStateSetupDone(r).contains(QLatin1String("C4")));

        // A second run finds nothing to change, so the three counts add up to 0, but it still
        // lists the same three clients.
        const GstStateSetupResult again = setupGstStates(t.db(), t.folder());
        QCOMPARE(again.statesSeeded + again.pinStatesRenamed + again.clientsPlaced, 0);
        QCOMPARE(again.listed, 3);
    }

    void theParameterFormsButtonRunsTheSetup()
    {
        test::MastersCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE) VALUES ('NSE')"));
        // The home folder is pointed at the scratch folder so that the button writes GST.CSV
        // there.
        const QByteArray home = qgetenv("KOVRA_HOME");
        qputenv("KOVRA_HOME", c.t.folder().toLocal8Bit());
        ScopedRecorder rec;
        // Must exist before the click that succeeds, or the CSV would go to a real desktop
        // program.
        OpenedFiles opened;
        PARAM1 form(c.session);
        auto *button = test::control<QPushButton>(form, "Command3");
        QVERIFY(button->isEnabled());
        // No pin-code table exists yet, so the first click has to show the refusal as a plain
        // message.
        button->click();
        QCOMPARE(rec.last(), QStringLiteral("PIN Code master not found Please Contact Vantel Support."));
        QCOMPARE(rec.shown.last().icon, Messages::Icon::None);
        makePinCodes(c.t.db(), {{"411001", "MAHARASHTRA"}});
        addParty(c.t.db(), QStringLiteral("C1"), QStringLiteral("ONE"), QStringLiteral("411001"));
        button->click();
        // Put back before the checks below, since a failing check leaves the slot at once. A
        // variable that was unset or empty before is removed again.
        if (home.isEmpty())
            qunsetenv("KOVRA_HOME");
        else
            qputenv("KOVRA_HOME", home);
        QVERIFY2(rec.last().startsWith(QLatin1String("GST state codes given to 1 clients; 0 rows without a code")), qPrintable(rec.last()));
        // The list is opened even though no client was left without a code.
        QCOMPARE(opened.paths, QStringList{c.t.folder() + QStringLiteral("/GST.CSV")});
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT GSTSTATECODE FROM {CUPARTYMST} WHERE PAR_CODE = 'C1'")).toString(),
                 QStringLiteral("27"));
    }

    void aStateTableWithRowsIsNotSeeded()
    {
        test::TestDb t;
        makePinCodes(t.db(), {{"411001", "MAHARASHTRA"}});
        // One row is enough to stop the seeding: the count stays at 1 instead of growing by the 36
        // standard states.
        t->exec(QStringLiteral("INSERT INTO {GSTSTATEMST} (CODE, NAME, UT) VALUES ('27', 'MAHARASHTRA', 'N')"));
        QCOMPARE(setupGstStates(t.db(), t.folder()).statesSeeded, 0);
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {GSTSTATEMST}")).toInt(), 1);
    }

    void missingDataIsRefusedBeforeAnyChange_data()
    {
        QTest::addColumn<bool>("pinTable");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("no pin-code table") << false << QString() << "PIN Code master not found Please Contact Vantel Support.";
        QTest::newRow("empty pin-code table") << true << QString() << "Entry Not Found in PIN Code Please Contact Vantel Support.";
        QTest::newRow("a state without a code")
            << true << "INSERT INTO {GSTSTATEMST} (CODE, NAME, UT) VALUES (NULL, 'GOA', 'N')"
            << "The GST state GOA has no code: give it its code in the GST state master first.";
    }
    void missingDataIsRefusedBeforeAnyChange()
    {
        QFETCH(bool, pinTable);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        test::TestDb t;
        // The pin-code table is left empty unless the case brings its own SQL, since the last case
        // must get past the empty-table refusal. Its one row carries a name that set-up would
        // correct, so a change made before the refusal would show.
        if (pinTable)
            makePinCodes(t.db(), setup.isEmpty() ? QList<QPair<QString, QString>>{}
                                                 : QList<QPair<QString, QString>>{{"500001", "TELANGANA STATE"}});
        if (!setup.isEmpty())
            t->exec(setup);
        addParty(t.db(), QStringLiteral("C1"), QStringLiteral("ONE"), QStringLiteral("500001"));
        // Without the pin-code table the picture cannot be taken, so that case checks only the
        // message and the missing file.
        const QString before = pinTable ? tables(t.db()) : QString();
        try {
            setupGstStates(t.db(), t.folder());
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
        }
        if (pinTable)
            QCOMPARE(tables(t.db()), before);
        QVERIFY(!QFile::exists(t.folder() + QStringLiteral("/GST.CSV")));
    }

    void aFailedSetupChangesNothing()
    {
        test::TestDb t;
        // The second pin code needs its state name corrected, so that update is among the
        // statements made to fail.
        makePinCodes(t.db(), {{"411001", "MAHARASHTRA"}, {"500001", "TELANGANA STATE"}});
        addParty(t.db(), QStringLiteral("C1"), QStringLiteral("ONE"), QStringLiteral("411001"));
        addParty(t.db(), QStringLiteral("C2"), QStringLiteral("TWO"), QStringLiteral("500001"));
        failEachStatement(t.db(), [&] { setupGstStates(t.db(), t.folder()); });
        QCOMPARE(rowsOf(t.db(), QStringLiteral("SELECT GSTSTATECODE FROM {CUPARTYMST} ORDER BY PAR_CODE")), QStringLiteral("27\n36"));
    }

    void everyStateGetsItsFourHeadsOnEveryExchange()
    {
        test::TestDb t;
        addExchanges(t.db());
        // With no states on file the result is zero heads, not a refusal.
        QCOMPARE(addGstHeads(t.db()).heads, 0);
        makePinCodes(t.db(), {{"411001", "MAHARASHTRA"}});
        // Run here for its seeding: it supplies the 36 states that the counts below rest on.
        setupGstStates(t.db(), t.folder());
        const GstHeadsResult r = addGstHeads(t.db());
        // 36 states with 4 heads each give 144 heads, and 144 heads on 3 exchanges give 432
        // settings rows.
        QCOMPARE(r.heads, 144);
        QCOMPARE(r.settingsRows, 432);
        // The pattern picks the heads of state 07. Account codes end in the state's code and
        // account names in the state's name.
        QCOMPARE(rowsOf(t.db(), QStringLiteral("SELECT PAR_CODE, PAR_NAME, GROUPLEVEL1, GROUPCODE, BRANCHIND, WEBEXPORTCLIENT, "
                                               "COMMONBANK, CONTRACT FROM {CUPARTYMST} WHERE PAR_CODE LIKE '%-07' ORDER BY PAR_CODE")),
                 QStringLiteral("CGST-07|CGST-DELHI|Expenditure|Expenditure|HO|N|N|N\n"
                                "IGST-07|IGST-DELHI|Expenditure|Expenditure|HO|N|N|N\n"
                                "SGST-07|SGST-DELHI|Expenditure|Expenditure|HO|N|N|N\n"
                                "UTT-07|UTT-DELHI|Expenditure|Expenditure|HO|N|N|N"));
        QCOMPARE(rowsOf(t.db(), QStringLiteral("SELECT EXCHANGE, CAST(OPBAL AS INTEGER) FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'UTT-35' ORDER BY EXCHANGE")),
                 QStringLiteral("BSE|0\nMCX|0\nNSE|0"));
        const GstHeadsResult again = addGstHeads(t.db());
        QCOMPARE(again.heads + again.settingsRows, 0);
    }

    void aNewStateGetsItsHeadsAndAnExistingHeadKeepsItsName()
    {
        test::TestDb t;
        addExchanges(t.db());
        t->exec(QStringLiteral("INSERT INTO {GSTSTATEMST} (CODE, NAME, UT) VALUES ('27', 'MAHARASHTRA', 'N')"));
        // One of the four heads of state 27 is already there under a name and group of its own, so
        // only three are to be added.
        addParty(t.db(), QStringLiteral("CGST-27"), QStringLiteral("CENTRAL TAX"), QString());
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, OPBAL) VALUES ('CGST-27', 'NSE', 5)"));
        QCOMPARE(addGstHeads(t.db()).heads, 3);
        QCOMPARE(rowsOf(t.db(), QStringLiteral("SELECT PAR_NAME, GROUPCODE FROM {CUPARTYMST} WHERE PAR_CODE = 'CGST-27'")),
                 QStringLiteral("CENTRAL TAX|G1"));
        // The missing BSE and MCX rows are filled in with 0, while the NSE row keeps its balance
        // of 5.
        QCOMPARE(rowsOf(t.db(), QStringLiteral("SELECT EXCHANGE, CAST(OPBAL AS INTEGER) FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'CGST-27' ORDER BY EXCHANGE")),
                 QStringLiteral("BSE|0\nMCX|0\nNSE|5"));
        t->exec(QStringLiteral("INSERT INTO {GSTSTATEMST} (CODE, NAME, UT) VALUES ('36', 'TELANGANA', 'N')"));
        const GstHeadsResult r = addGstHeads(t.db());
        // Only the new state adds anything, 4 heads and 4 × 3 = 12 rows, which shows that state 27
        // was completed by the first run.
        QCOMPARE(r.heads, 4);
        QCOMPARE(r.settingsRows, 12);
    }

    void aFailedHeadsRunChangesNothing()
    {
        test::TestDb t;
        addExchanges(t.db());
        t->exec(QStringLiteral("INSERT INTO {GSTSTATEMST} (CODE, NAME, UT) VALUES ('27', 'MAHARASHTRA', 'N'), ('07', 'DELHI', 'Y')"));
        // No pin codes are needed for the heads; the empty table is there for the picture that
        // failEachStatement takes.
        makePinCodes(t.db(), {});
        failEachStatement(t.db(), [&] { addGstHeads(t.db()); });
        // The run that finally succeeds leaves 2 states × 4 heads × 3 exchanges = 24 rows.
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_FIXES}")).toInt(), 24);
    }

    // Start Updation adds the heads of the states and exchanges as they stand,
    // once; a state without its code keeps the upgrade and says no head was added.
    void startUpdationAddsTheMissingHeads()
    {
        test::TestDb t;
        addExchanges(t.db());
        t->exec(QStringLiteral("INSERT INTO {GSTSTATEMST} (CODE, NAME, UT) VALUES ('27', 'MAHARASHTRA', 'N'), ('07', 'DELHI', 'Y')"));
        makePinCodes(t.db(), {});
        const UpdationDone first = startUpdation(t.db());
        QCOMPARE(first.heads.heads, 8);
        QCOMPARE(first.heads.settingsRows, 24);
        QVERIFY2(first.text().endsWith(QLatin1String("\n8 GST heads and 24 exchange rows of GST heads added")), qPrintable(first.text()));
        // With nothing left to add, the text is the bare sentence without a line about heads.
        QCOMPARE(startUpdation(t.db()).text(), QStringLiteral("Updations Completed Successfully"));
        t->exec(QStringLiteral("INSERT INTO {GSTSTATEMST} (CODE, NAME, UT) VALUES ('36', 'TELANGANA', 'N')"));
        QCOMPARE(startUpdation(t.db()).heads.heads, 4);

        // Karnataka has its code and could get heads, but Goa without one holds back the whole
        // batch.
        t->exec(QStringLiteral("INSERT INTO {GSTSTATEMST} (CODE, NAME, UT) VALUES ('29', 'KARNATAKA', 'N'), (NULL, 'GOA', 'N')"));
        // Taken after the two states went in, so only changes made by the refused run can make a
        // difference.
        const QString before = tables(t.db());
        try {
            startUpdation(t.db());
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QVERIFY2(r.text().startsWith(QLatin1String("The company's tables are up to date, but no GST head was added: ")), qPrintable(r.text()));
        }
        QCOMPARE(tables(t.db()), before);
    }

    // Start Updation on a company no window has opened yet (of a release
    // before the voucher owner's switch, none of its steps recorded): the
    // question and the run read the switch before the upgrade added it, and
    // stopped on "no such column: VOU_OWNER".
    void startUpdationOfACompanyNotYetOpened()
    {
        test::TestDb t;
        addExchanges(t.db());
        // Dropping the column and emptying the step table turn the fresh database into the older
        // one described above.
        t->exec(QStringLiteral("ALTER TABLE {CUPARA} DROP COLUMN VOU_OWNER"));
        t->exec(QStringLiteral("DELETE FROM {UPDATION_STEPS}"));
        // The plan is made while the column is still missing, so both the question and the run
        // have to cope without it.
        const StartUpdationPlan plan = planStartUpdation(t.db());
        QVERIFY2(plan.question().contains(QLatin1String("1 column to add")), qPrintable(plan.question()));
        const UpdationDone done = startUpdation(t.db());
        QVERIFY2(done.text().contains(QLatin1String("1 column added")), qPrintable(done.text()));
        // A single N from DISTINCT means all three exchanges got the same default.
        QCOMPARE(rowsOf(t.db(), QStringLiteral("SELECT DISTINCT VOU_OWNER FROM {CUPARA}")), QStringLiteral("N"));
    }

    void aStateWithoutCodeGivesNoHeads()
    {
        test::TestDb t;
        addExchanges(t.db());
        t->exec(QStringLiteral("INSERT INTO {GSTSTATEMST} (CODE, NAME, UT) VALUES ('27', 'MAHARASHTRA', 'N'), (NULL, 'GOA', 'N')"));
        // Maharashtra's heads must not be kept either: one state without a code refuses the run
        // for all of them.
        QVERIFY_THROWS_EXCEPTION(Refusal, addGstHeads(t.db()));
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST}")).toInt(), 0);
    }
};

KOVRA_TEST(GstSetupTest)

} // namespace gstsetuptest

#include "GstSetupTest.moc"
