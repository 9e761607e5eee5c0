/*
 * Takes deliveries through their whole life in a test database: planDelivery turns a request of
 * form texts into a plan, saveDelivery writes it, and editDelivery, or planRemoval followed by
 * removeDelivery, takes it away again by its control number. request() and prepare() set up one
 * common delivery, which the tests then vary. savedRows() is compared with golden files, while
 * snapshot() and count() show that a refused or failed step left the tables alone. The delivery
 * ledger report and the choice of its printer are tested here too.
 */
#include "DeliveryFixture.h"
#include "TestMain.h"

#include "common/DataLocks.h"
#include "core/Refusal.h"
#include "delivery/DeliveryLedger.h"
#include "delivery/DeliverySave.h"
#include "report/Report.h"

#include <QFile>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::delivery;

namespace deliverysavetest {

// Ten units of silver at 100 with a premium of 2 and a local sales tax of 4;
// the client's slab gives a brokerage of 30.00 and 12.36 % service tax on it.
DeliveryRequest request(bool received, bool clientToClient = false)
{
    // The fields hold texts as typed, so planDelivery has to parse and check them. The blanks
    // around the client codes exercise the trimming: the saved rows must hold the bare codes.
    DeliveryRequest r;
    r.exchange = QStringLiteral("NCDEX");
    r.dateText = QStringLiteral("17-12-2026"); // a Thursday: settles on Monday
    r.expiryText = QStringLiteral("31-12-2026");
    r.contractName = QStringLiteral("FUTCOMSILVER31DEC2026");
    r.clientCode = QStringLiteral(" C001 ");
    r.clientToClient = clientToClient;
    r.secondClientCode = clientToClient ? QStringLiteral("C002 ") : QString();
    r.received = received;
    r.qtyText = QStringLiteral("10");
    r.priceText = QStringLiteral("100");
    r.premiumText = QStringLiteral("2");
    r.salesTaxText = QStringLiteral("4");
    r.salesTaxForm = QStringLiteral("LST");
    r.serviceTaxApplied = true;
    // The sides are preset from the direction. A test that wants the other direction should call
    // request() again, since changing r.received alone would leave the sides preset for the old
    // one.
    const PresetSides s = presetSides(received);
    r.premiumSide = sideText(s.premium);
    r.salesTaxSide = sideText(s.salesTax);
    r.brokerageSide = sideText(s.brokerage);
    r.serviceTaxSide = sideText(s.serviceTax);
    r.loginUser = QStringLiteral("ADMIN");
    r.machine = QStringLiteral("10.0.0.5");
    return r;
}

void prepare(DeliveryCompany &c) { c.slab(QStringLiteral("C001"), QStringLiteral("SILVER"), QStringLiteral("Value"), "0.5", "3"); }

// The log is in the list, so a refused or failed step may not leave a log row behind either. A
// further table written by the save has to be added here, or the before-and-after checks will not
// see it.
const char *const kTables[] = {"CODELIVERY", "CUSTOCKTRN", "COTRNMAST", "CONSDLTRX", "PARTYTRN", "CUBILL", "CODELIVERY_LOG"};

// Every row of the delivery tables, for a before-and-after comparison.
QStringList snapshot(DeliveryCompany &c)
{
    QStringList out;
    for (const char *t : kTables) {
        auto q = c.db().query(QStringLiteral("SELECT * FROM {%1}").arg(QString::fromLatin1(t)));
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            // "~" marks a NULL, so a NULL that turns into an empty text, or the reverse, shows up
            // as a difference.
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.isNull(i) ? QStringLiteral("~") : q.value(i).toString());
            rows << cells.join(QLatin1Char('|'));
        }
        // The query has no ORDER BY, so the database may return the rows in a different order each
        // time; sorting makes two snapshots comparable. The heading, such as "PARTYTRN:", is what
        // the edit test later searches for.
        rows.sort();
        out << QString::fromLatin1(t) + QLatin1Char(':') << rows;
    }
    return out;
}

// The rows one save wrote, with its control numbers named.
QString savedRows(DeliveryCompany &c, const DeliverySaved &s)
{
    // Control numbers depend on how many were drawn before, so the golden text gets S1 and S2 in
    // their place. A row linked to the wrong partner then shows the wrong name.
    const QHash<qint64, QString> controls{{s.controlNo, QStringLiteral("S1")}, {s.counterControlNo, QStringLiteral("S2")}};
    QStringList out;
    const auto add = [&](const char *table, const QStringList &columns, const char *order) {
        out << QString::fromLatin1(table) + QLatin1Char(':');
        out << c.rows(QString::fromLatin1(table), columns, QString::fromLatin1(order), controls);
    };
    add("CODELIVERY",
        {"RECORDTYPE", "REPORTDATE", "EXPDATE", "CLIENTCODE", "SETTLETYPE", "DELVRECVNO", "SYMBOL", "#DELVQTY", "#RECVQTY",
         "#DELVPRICE", "#DELV_VALUE", "#RECV_VALUE", "#BALQTY", "#PREMDISC_VALUE", "STAXFORMNO", "#SALESTAX", "#STAX",
         "#COMMISSION", "#NETBILLAMT", "BILLPRINTFLAG", "#MULTIPLIER", "CONTROLNO", "COUNTER_CONTROLNO", "CREATIONDATE"},
        "CONTROLNO");
    add("CUSTOCKTRN",
        {"CONTROLNO", "CLIENTCODE", "WDATE", "VALUE_DATE", "EXPIRYDATE", "#DEBIT", "#CREDIT", "#RECVD", "#DELVRD", "#CLOSRATE",
         "BILLNO", "TRXTYPE", "SYMBOL", "INSTRUMENT_TYPE", "#MULTIPLIER", "NARR", "#BROK"},
        "CONTROLNO");
    add("COTRNMAST",
        {"TRN_SLNO", "CLIENTCODE", "TRADE_DATE", "#TRADENO", "TRADESTATUS", "BOOKTYPE", "MKT_TYPE", "OPTIONTYPE", "BUYSELLIND",
         "#TRN_QTY", "#TRADEPRICE", "#TRN_BROK", "SECURITYNAME", "OPENCLOSFLAG", "BROKTYPE", "BOOKTYPENAME", "POSTINGFLAG"},
        "TRN_SLNO");
    add("CONSDLTRX", {"CONTROLNO", "CLIENTID", "WDATE", "CONTNAME", "#QTY", "#MKT_RATE", "#DEBIT", "#CREDIT", "BILLNO", "FLAG"},
        "CONTROLNO");
    // Sorted by its own row id, because several ledger lines can carry the same control number and
    // sorting by that would leave their order open.
    add("PARTYTRN",
        {"PARTY_CD", "NARR", "#DEBIT", "#CREDIT", "TRN_TYPE", "TRN_FLAG", "WDATE", "VALUE_DATE", "BILLNO", "#QTY", "#MKT_RATE",
         "#BROK", "#STAX", "#SALESTAX", "#PREMDISC", "ETAX_CLIENT", "OTHERCODE", "CONTROLNO", "USERID", "CHNGDATE", "CHNGTIME",
         "MACHINEIP"},
        "PARTYTRN_ID");
    add("CUBILL",
        {"CLIENTID", "BDATE", "BILLNO", "BILLTYPE", "BILLDATE", "#BROK", "#GROSSAMT", "#NETAMT", "#STAX", "#SALESTAX", "CONTROLNO"},
        "CONTROLNO");
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}


// Returns qint64 because QCOMPARE wants the same type on both sides; callers compare with
// qint64(0) for that reason.
qint64 count(DeliveryCompany &c, const char *table)
{
    return c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {%1}").arg(QString::fromLatin1(table))).toLongLong();
}

} // namespace deliverysavetest
using namespace deliverysavetest;

// Tests that need a database build their own DeliveryCompany, so bill numbers start again at 1 in
// each. Expected texts such as "bill 1" and "bill 3" depend on that.
class DeliverySaveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One save writes every table of the delivery, the client's and the other
    // side's rows mirrored on one rounded value and one quantity, codes
    // trimmed, and a ledger whose debits equal its credits. Before, the second
    // client's stock row stood on the first client's side, both clients paid
    // brokerage, the sales tax sat in the bills' service tax and the ledger
    // did not balance.
    void aSavedDeliveryWritesBalancedRows_data()
    {
        QTest::addColumn<bool>("received");
        QTest::addColumn<bool>("clientToClient");
        QTest::addColumn<QString>("golden");
        QTest::newRow("received from the client") << true << false << "saved_received.txt";
        QTest::newRow("delivered to the client") << false << false << "saved_delivered.txt";
        QTest::newRow("client to client") << true << true << "saved_client_to_client.txt";
    }
    void aSavedDeliveryWritesBalancedRows()
    {
        QFETCH(bool, received);
        QFETCH(bool, clientToClient);
        QFETCH(QString, golden);
        DeliveryCompany c;
        prepare(c);
        const DeliveryPlan p = planDelivery(c.db(), request(received, clientToClient));
        // The service tax is 12.36 % of 30.00 = 3.708, rounded to 3.71. Received gives 1000 + 2 +
        // 4 - 30 - 3.71 = 972.29, delivered 1000 + 2 + 4 + 30 + 3.71 = 1039.71. The
        // client-to-client row is a received one and shares the first figure.
        QCOMPARE(p.priced.net.net.toFixed(2), QString::fromLatin1(received ? "972.29" : "1039.71"));
        const DeliverySaved s = saveDelivery(c.db(), p);
        compareGolden(savedRows(c, s), golden);
        // QCOMPARE allows doubles a tolerance relative to their size, so against 0.0 only an exact
        // zero passes and a difference of one paisa fails.
        QCOMPARE(c.text(QStringLiteral("SELECT SUM(DEBIT) - SUM(CREDIT) FROM {PARTYTRN}")).toDouble(), 0.0);
        // Each planned line becomes one ledger line, so the plan's own count is expected in the
        // message. The other counts are the same for all three rows: a delivery with a single
        // client also writes two stock rows, two trades and two bills.
        QCOMPARE(deliveryDone(s), QStringLiteral("Delivery Successfully Saved: bill 1; 1 delivery row, 2 stock rows, 2 trades, "
                                                 "2 consolidated rows, %1 ledger lines, 2 bills.")
                                      .arg(p.lines.size()));
    }

    // Two deliveries of one day get bill numbers 1 and 2; before, both were
    // offered the same number.
    void eachDeliveryOfADayGetsItsOwnBillNumber()
    {
        DeliveryCompany c;
        prepare(c);
        // One plan is saved twice and still gets two numbers, so the bill number has to be drawn
        // in the save and cannot be part of the plan.
        const DeliveryPlan p = planDelivery(c.db(), request(true));
        QCOMPARE(saveDelivery(c.db(), p).billNo, QStringLiteral("1"));
        QCOMPARE(saveDelivery(c.db(), p).billNo, QStringLiteral("2"));
    }

    void badInputIsRefusedAndNothingIsStored_data()
    {
        // "field" is a key that the test below maps to one change of the request or of the
        // database, and "value" is what it puts there. A new key needs its own branch there;
        // without one nothing changes, the save succeeds and the row fails.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no delivery date") << "date" << "" << "Delivery date Missing!";
        QTest::newRow("a date that is no date") << "date" << "32-12-2026" << "Invalid Date";
        QTest::newRow("delivery after expiry") << "date" << "01-01-2027" << "Delivery date must be lower then or equal to Expiry Date";
        // The lock date is the day after the delivery of 17-12-2026, so a lock also covers days
        // before its own date.
        QTest::newRow("a locked date") << "lock" << "18-12-2026" << "Data is Locked for this date! Contact ADMIN to Release Lock ";
        QTest::newRow("an unknown client") << "client" << "C999" << "Client Code Doesn't Exist";
        QTest::newRow("an unknown second client") << "second" << "C999" << "Client Code Doesn't Exist";
        QTest::newRow("an unknown contract") << "contract" << "FUTCOMGOLD31DEC2026"
                                             << "Contract FUTCOMGOLD31DEC2026 does not exist for NCDEX";
        // The second character is the letter O. A text that is only partly a number must be
        // refused as a whole, not read as 1; the price with a comma below is the same case.
        QTest::newRow("a quantity that is no number") << "qty" << "1O" << "Not a Numeric Value";
        QTest::newRow("a quantity beyond the limit") << "qty" << "100000" << "Not a Valid Value";
        QTest::newRow("a quantity that is not whole") << "qty" << "2.5" << "Qty must be a whole number";
        QTest::newRow("a price that is no number") << "price" << "1,00" << "Not a Numeric Value";
        // A single blank is the form box's entry for no form. The request still carries its sales
        // tax of 4, and a tax needs a real form.
        QTest::newRow("a sales tax without its form") << "form" << " " << "Sales Tax Form Type is Missing!";
        // The box's blank entry means no form; a box with no entry at all is
        // refused even without a sales tax (it used to be let through).
        QTest::newRow("an empty form box without a sales tax") << "no tax" << "" << "Sales Tax Form Type is Missing!";
        // Upper and lower case matter for the sides: "Dr" is accepted and "DR" is not.
        QTest::newRow("a side that is neither Dr nor Cr") << "side" << "DR" << "Choose Dr or Cr";
        QTest::newRow("an exchange without its clearing bank") << "bank" << "" << "The clearing bank account of NCDEX is not set in its exchange parameters";
        // The save went through as if the member had no service tax method.
        QTest::newRow("a clearing member without its settings")
            << "member" << "" << "The clearing member CM01 has no exchange settings in the client master, so its service tax method is unknown";
    }
    void badInputIsRefusedAndNothingIsStored()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        DeliveryCompany c;
        prepare(c);
        // request() fills in the second client only for a client-to-client delivery, so the row
        // for an unknown second client has to switch that on.
        DeliveryRequest r = request(true, field == QLatin1String("second"));
        if (field == QLatin1String("date"))
            r.dateText = value;
        else if (field == QLatin1String("lock"))
            c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ?"), {QDate::fromString(value, QStringLiteral("dd-MM-yyyy"))});
        else if (field == QLatin1String("client"))
            r.clientCode = value;
        else if (field == QLatin1String("second"))
            r.secondClientCode = value;
        else if (field == QLatin1String("contract"))
            r.contractName = value;
        else if (field == QLatin1String("qty"))
            r.qtyText = value;
        else if (field == QLatin1String("price"))
            r.priceText = value;
        else if (field == QLatin1String("form"))
            r.salesTaxForm = value;
        else if (field == QLatin1String("no tax")) {
            // The tax has to be cleared as well. With the 4 left in, the same refusal would come
            // from a tax without its form, and the row would prove nothing about the empty box.
            r.salesTaxText.clear();
            r.salesTaxForm = value;
        }
        else if (field == QLatin1String("side"))
            r.premiumSide = value;
        else if (field == QLatin1String("bank"))
            c.db().exec(QStringLiteral("UPDATE {CUPARA} SET COMCLGBANK = NULL"));
        else if (field == QLatin1String("member"))
            c.db().exec(QStringLiteral("DELETE FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'CM01'"));
        // Plan and save run in one call because the refusal may come from either of them.
        QCOMPARE(refusalOf([&] { saveDelivery(c.db(), planDelivery(c.db(), r)); }), refusal);
        // The branches that change the database touch only settings tables, none of them in
        // kTables, so zero rows is the right count for every row of the test data.
        for (const char *t : kTables)
            QCOMPARE(count(c, t), qint64(0));
    }

    // A "CST" form posts its line on the CST control account whenever
    // "Service Tax Applied" is ticked, also at a sales tax of 0 (it wrote
    // none); unticked, a CST line needs a sales tax, and the clearing
    // member's settings are not looked at.
    void aCstLineFollowsTheServiceTaxBox_data()
    {
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("salesTax");
        QTest::addColumn<QString>("cstLines");
        // A line reads account, debit/credit. "CSTAC 0/0" is a ledger line that exists with two
        // zero amounts; the empty text further down means that no line was written.
        QTest::newRow("applied, no sales tax") << true << "0.00" << "CSTAC 0/0";
        QTest::newRow("applied, a sales tax") << true << "4" << "CSTAC 4/0";
        QTest::newRow("not applied, no sales tax") << false << "0.00" << "";
        QTest::newRow("not applied, a sales tax") << false << "4" << "CSTAC 4/0";
    }
    void aCstLineFollowsTheServiceTaxBox()
    {
        QFETCH(bool, applied);
        QFETCH(QString, salesTax);
        QFETCH(QString, cstLines);
        DeliveryCompany c;
        prepare(c);
        // A ticked save without these settings is refused, as the bad-input rows show. An unticked
        // save that goes through without them proves that they are not read.
        if (!applied)
            c.db().exec(QStringLiteral("DELETE FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'CM01'"));
        DeliveryRequest r = request(true);
        r.salesTaxForm = QStringLiteral("CST");
        r.salesTaxText = salesTax;
        r.serviceTaxApplied = applied;
        saveDelivery(c.db(), planDelivery(c.db(), r));
        QStringList lines;
        // LSTAC is in the query too, so a tax posted to the wrong control account appears as an
        // extra line and breaks the comparison.
        auto q = c.db().query(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT FROM {PARTYTRN} WHERE PARTY_CD IN ('CSTAC', 'LSTAC') "
                                             "ORDER BY PARTYTRN_ID"));
        while (q.next())
            lines << q.text(0) + QLatin1Char(' ') + q.decimal(1).toString() + QLatin1Char('/') + q.decimal(2).toString();
        QCOMPARE(lines.join(QStringLiteral(", ")), cstLines);
        QCOMPARE(c.text(QStringLiteral("SELECT SUM(DEBIT) - SUM(CREDIT) FROM {PARTYTRN}")).toDouble(), 0.0);
    }

    // The ledger lists the hand-entered and the allocated delivery rows of
    // the period and symbol (the allocated ones used to be the only ones).
    void theDeliveryLedgerListsEveryDeliveryRow()
    {
        DeliveryCompany c;
        prepare(c);
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET COMPANY = 'Kovra Commodities'"));
        saveDelivery(c.db(), planDelivery(c.db(), request(true)));
        saveDelivery(c.db(), planDelivery(c.db(), request(false, true)));
        // These two rows stand for allocated deliveries and are entered directly. The first is
        // dated 21-12-2026, inside the period asked for below, and the second 04-01-2027, after
        // its end.
        c.db().exec(QStringLiteral("INSERT INTO {CUSTOCKTRN} (WDATE, CLIENTCODE, DEBIT, CREDIT, RECVD, DELVRD, TRXTYPE, EXCHANGE, SYMBOL) "
                                   "VALUES (?, 'C002', 0, 500, 0, 5, 'DELV', 'NCDEX', 'GUARSEED'), "
                                   "(?, 'C002', 0, 700, 0, 7, 'DELV', 'NCDEX', 'GUARSEED')"),
                    {QDate(2026, 12, 21), QDate(2027, 1, 4)});
        // The last argument is the symbol. Left empty it does not narrow the list, so both SILVER
        // and GUARSEED rows can appear in the golden text.
        const auto layout = deliveryLedgerReport(c.db(), QStringLiteral("NCDEX"), QStringLiteral("01-12-2026"), QStringLiteral("31-12-2026"),
                                                 QString());
        const QString path = c.t.folder() + QStringLiteral("/ledger.txt");
        report::Report::run(c.db(), layout)->writeText(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(f.readAll());
        compareGolden(text, QStringLiteral("delivery_ledger.txt"));
        // The wide sheet at 12 characters an inch: 60 lines a page, each line within the sheet.
        QCOMPARE(layout.linesPerPage, 60);
        QCOMPARE(layout.userPaper, QSizeF(3500, 2400));
        // A form feed separates the pages in the text output, so each piece is one page and its
        // newlines give the number of lines.
        for (const QString &page : text.split(QLatin1Char('\f'))) {
            QVERIFY(page.count(QLatin1Char('\n')) <= 60);
            for (const QString &line : page.split(QLatin1Char('\n')))
                QVERIFY2(line.size() <= kDeliveryLedgerCharsPerLine, qPrintable(line));
        }
        const auto silver = deliveryLedgerReport(c.db(), QStringLiteral("NCDEX"), QStringLiteral("01-12-2026"), QStringLiteral("31-12-2026"),
                                                 QStringLiteral("silver"));
        // Two saved deliveries with two stock rows each make 4, and the GUARSEED rows drop out.
        // The symbol is asked for in lower case and still has to match SILVER.
        QCOMPARE(report::Report::run(c.db(), silver)->table().rows.size(), 4);
        // The bad date is refused while the layout is being made, before the report is run.
        QCOMPARE(refusalOf([&] { deliveryLedgerReport(c.db(), QStringLiteral("NCDEX"), QStringLiteral("32-12-2026"), QString(), QString()); }),
                 QStringLiteral("Invalid Date"));
    }

    // The ledger goes to the last wide-carriage printer installed, or stays
    // on the program's printer without one.
    void theLedgerPrinterIsTheLastWidePrinter()
    {
        // In the first list the plotter wins over the wide printer named before it, and the laser
        // printer after it does not count. In the third the name is in lower case and is not
        // recognised, so names are matched with their case. An empty result means that none was
        // found.
        const struct {
            QStringList installed;
            const char *chosen;
        } cases[] = {
            {{"Epson LQ-2070 ESC/P 2", "Hewlett-Packard HP-GL/2 Plotter", "Office Laser"}, "Hewlett-Packard HP-GL/2 Plotter"},
            {{"EPSON LQ-2090 ESC/P 2 Ver 2.0", "Epson LQ-1070 ESC/P 2"}, "Epson LQ-1070 ESC/P 2"},
            {{"epson lq-2070 esc/p 2", "Office Laser"}, ""},
            {{}, ""},
        };
        for (const auto &k : cases)
            QCOMPARE(deliveryLedgerPrinter(k.installed), QString::fromLatin1(k.chosen));
    }

    // A lock set after the plan was made is found again under the day's lock.
    void aDateLockedMeanwhileIsRefusedAtTheSave()
    {
        DeliveryCompany c;
        prepare(c);
        // The plan is made while the date is still open, so its own check passes. Only a second
        // check inside saveDelivery can refuse, and it must do so before a row is written.
        const DeliveryPlan p = planDelivery(c.db(), request(true));
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ?"), {QDate(2026, 12, 18)});
        QCOMPARE(refusalOf([&] { saveDelivery(c.db(), p); }), DataLockedMessage);
        QCOMPARE(count(c, "CODELIVERY"), qint64(0));
    }

    // An edit takes the earlier rows away through their control numbers and
    // writes the new ones; a deletion removes one delivery's rows and no
    // other's (before, the partner rows were found as "serial + 1").
    void editAndDeleteWorkThroughTheStoredLinks()
    {
        DeliveryCompany c;
        prepare(c);
        const DeliverySaved first = saveDelivery(c.db(), planDelivery(c.db(), request(true)));
        // Uses up a number between the two deliveries, so code that relied on consecutive numbers
        // would be caught.
        c.db().nextSequence(); // another user's number in between
        const DeliverySaved second = saveDelivery(c.db(), planDelivery(c.db(), request(false, true)));
        // Taken before the edit; the comparison at the end of the test measures what is left
        // against it.
        const QStringList afterTwo = snapshot(c);

        DeliveryRequest changed = request(true);
        changed.qtyText = QStringLiteral("20");
        // The edit stores the delivery under a new control number, so later steps must use
        // edited.controlNo. The old number finds no ledger lines any more and lives on as the key
        // of the log row.
        const DeliverySaved edited = editDelivery(c.db(), first.controlNo, planDelivery(c.db(), changed));
        // The sum covers all six kinds of rows the first save wrote, so an edit that leaves one of
        // them behind fails here.
        QCOMPARE(edited.removedRows, first.deliveryRows + first.stockRows + first.tradeRows + first.consolidatedRows
                                         + first.ledgerLines + first.bills);
        QCOMPARE(c.text(QStringLiteral("SELECT RECVQTY FROM {CODELIVERY} WHERE CONTROLNO = ?"), {edited.controlNo}).toDouble(), 20.0);
        QVERIFY(!c.db().exists(QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE CONTROLNO = ?"), {first.controlNo}));
        QCOMPARE(c.text(QStringLiteral("SELECT ACTION FROM {CODELIVERY_LOG} WHERE CONTROLNO = ?"), {first.controlNo}), QStringLiteral("EDIT"));

        const auto saved = savedDeliveries(c.db(), QStringLiteral("NCDEX"), QDate(2026, 12, 1), QDate(2026, 12, 31));
        QCOMPARE(saved.size(), 2);
        const SavedDelivery d = planRemoval(c.db(), edited.controlNo, QStringLiteral("ADMIN"));
        // The two saves took bills 1 and 2, and the edit drew a fresh number instead of keeping 1.
        QCOMPARE(removalQuestion(d), QStringLiteral("Delete the delivery of C001, bill 3 of 17-12-2026, with its stock rows, trades, "
                                                    "ledger lines and bills?"));
        const int rows = removeDelivery(c.db(), d, QStringLiteral("ADMIN"), QStringLiteral("10.0.0.5"));
        QCOMPARE(removalDone(1, rows), QStringLiteral("Delivery  Successfully Deleted\n1 delivery, %1 rows removed").arg(rows));
        QCOMPARE(removalDone(2, 1), QStringLiteral("Delivery  Successfully Deleted\n2 deliveries, 1 row removed"));
        // What is left is the second delivery as it was, and the log.
        for (const char *t : {"CODELIVERY", "CUSTOCKTRN", "COTRNMAST", "CONSDLTRX", "PARTYTRN", "CUBILL"}) {
            const QString table = QString::fromLatin1(t);
            // A table's block runs from its heading to the next entry ending in a colon. This
            // works only as long as no row's last cell ends in one.
            const int at = afterTwo.indexOf(table + QLatin1Char(':'));
            QStringList before;
            for (int i = at + 1; i < afterTwo.size() && !afterTwo[i].endsWith(QLatin1Char(':')); ++i)
                before << afterTwo[i];
            const QStringList now = snapshot(c);
            const int nowAt = now.indexOf(table + QLatin1Char(':'));
            QStringList left;
            for (int i = nowAt + 1; i < now.size() && !now[i].endsWith(QLatin1Char(':')); ++i)
                left << now[i];
            // The check goes one way only: what is left must have been there before. The two lists
            // cannot be equal, because the earlier one also holds the first delivery's rows, which
            // the edit removed.
            for (const QString &row : std::as_const(left))
                QVERIFY2(before.contains(row), qPrintable(table + QStringLiteral(": ") + row));
            // An emptied table would pass the loop above without a single comparison. This line
            // catches a deletion that took the second delivery's rows as well.
            QVERIFY2(!left.isEmpty(), t);
        }
        // One row for the edit and one for the deletion; the two saves log nothing. The log grows
        // in this test, so the table loop above leaves it out.
        QCOMPARE(count(c, "CODELIVERY_LOG"), qint64(2));
        // who deleted it is told (it named nobody)
        QCOMPARE(refusalOf([&] { planRemoval(c.db(), edited.controlNo, QStringLiteral("ADMIN")); }),
                 QStringLiteral("The delivery is no longer saved (deleted by ADMIN on 16-12-2026 at 10:30:00)"));
        Q_UNUSED(second)
    }

    // A failure at any statement of a save, an edit or a deletion leaves
    // every table as it was.
    void aFailureAtAnyStatementChangesNothing()
    {
        DeliveryCompany c;
        prepare(c);
        const DeliveryPlan p = planDelivery(c.db(), request(true));
        // The plan is made outside the call, so the failures hit the statements of the save alone.
        // The result must be above zero, or the check could pass without one statement having
        // failed.
        QVERIFY(failEveryStatement(c.db(), [&] { saveDelivery(c.db(), p); }, [&] { return snapshot(c); }) > 0);
        // The save has gone through in the end and left one delivery, so its number can be read
        // without a WHERE. The edit and the deletion below build on this row, and the order of the
        // three steps matters.
        const qint64 control = c.db().scalar(QStringLiteral("SELECT CONTROLNO FROM {CODELIVERY}")).toLongLong();
        // Direction and second client both change, so the edit has to replace the rows with
        // clearly different ones and a half-finished edit would show in the snapshot.
        DeliveryRequest changed = request(false, true);
        const DeliveryPlan edit = planDelivery(c.db(), changed);
        QVERIFY(failEveryStatement(c.db(), [&] { editDelivery(c.db(), control, edit); }, [&] { return snapshot(c); }) > 0);
        // The edit has given the delivery a new control number, so it must be read again; planning
        // the removal with the old one would be refused.
        const qint64 edited = c.db().scalar(QStringLiteral("SELECT CONTROLNO FROM {CODELIVERY}")).toLongLong();
        const SavedDelivery d = planRemoval(c.db(), edited, QStringLiteral("ADMIN"));
        QVERIFY(failEveryStatement(c.db(), [&] { removeDelivery(c.db(), d, QStringLiteral("ADMIN"), QString()); },
                                   [&] { return snapshot(c); }) > 0);
        // After the failed attempts the deletion has also gone through once, which shows that it
        // was able to succeed.
        QCOMPARE(count(c, "CODELIVERY"), qint64(0));
    }
};

KOVRA_TEST(DeliverySaveTest)
#include "DeliverySaveTest.moc"
