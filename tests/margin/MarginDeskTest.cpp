/*
 * Tests the margin desk against a database: showing a day's margins, saving and deleting edited
 * rows, the bulk deposit actions, and updateDepositMargin, which works out a client's deposit from
 * switchable components and writes it to CUMARGIN. Each test starts from a new MarginCompany,
 * seeds its tables by SQL through the helpers, runs one or more operations and reads the columns
 * back as text joined by "|". Row versions tie showing to saving: an edit carries the version it
 * was shown with. Refusals are checked together with the table staying unchanged.
 */
#include "MarginTestSupport.h"
#include "SameDayRace.h"
#include "TestMain.h"

#include "margin/DepositMargin.h"
#include "margin/MarginGrid.h"

#include "core/Refusal.h"

#include <QTest>
#include <QTextStream>

using namespace kovra;
using namespace kovra::margin;

namespace margindesktest {

// A Monday, used as both the margin date and the as-on date of a run. Tests place data before or
// after it with addDays, so the day after is an ordinary Tuesday.
const QDate Day(2026, 11, 16);
const MarginScope Mg13{Day, QStringLiteral("NSE"), QStringLiteral("MG13"), false};

// A margin row of the day; returns its key.
qint64 addMargin(test::MarginCompany &c, const QString &client, const QVariant &margin, const QVariant &deposit = QVariant(),
                 const QString &fileType = QStringLiteral("MG13"), const QString &exchange = QStringLiteral("NSE"))
{
    // The client goes into both ACTUALCODE and CLIENTCD. A default QVariant for margin or deposit
    // stores null, which the tests treat differently from 0: a null margin sets no cap on the
    // deposit.
    c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN, DEPOSITMARGIN) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {Day, exchange, fileType, client, client, margin, deposit});
    // Reading the highest key back gives the row just inserted as long as nothing else inserts in
    // between, which holds here because the tests seed their rows before any other operator
    // starts.
    return c.t->scalar(QStringLiteral("SELECT MAX(MARGIN_ID) FROM {CUMARGIN}")).toLongLong();
}

// Sends a shown row back the way the grid would, with amounts as text and the deposit alone
// replaced. The id and version are copied from the row as it was read, so an edit built from a
// stale row stays stale and its save is turned down.
MarginEdit editOf(const MarginRow &r, const QString &deposit)
{
    MarginEdit e;
    e.gridRow = 1;
    e.id = r.id;
    e.version = r.version;
    e.fileCode = r.fileCode;
    e.clientCode = r.clientCode;
    e.margin = r.margin.toString();
    e.extremeLoss = r.extremeLoss.toString();
    e.initMargin = r.initMargin.toString();
    e.securityAccount = r.securityAccount.toString();
    e.deposit = deposit;
    return e;
}

// The right is stored for user OPER, so the bulk action has to be applied under that name to find
// it. Of the strings used here, 01110 lets the action through, while 01000 and 11110 do not.
void grantBulkRight(test::MarginCompany &c, const QString &rights)
{
    c.t->exec(QStringLiteral("INSERT INTO {CUMNUFILE} (USERID, MNUNAME, SECTYPE) VALUES ('OPER', ?, ?)"), {BulkDepositRight, rights});
}

// Links, settlement numbers, settings and the next working day keep their defaults. Tests of
// components that need them fill them in on the returned value before the run.
DepositRunInput runOf(const DepositOptions &o)
{
    DepositRunInput in;
    in.marginDate = Day;
    in.asOnDate = Day;
    in.exchange = QStringLiteral("NSE");
    in.options = o;
    in.user = QStringLiteral("OPER");
    in.machine = QStringLiteral("TEST");
    return in;
}

// Only the components a case names.
DepositOptions nothing()
{
    DepositOptions o;
    // These four switches are cleared explicitly, so a test that turns on one component gets a
    // deposit made of that component alone.
    o.finBalance = o.cashMargin = o.otherExchangeMargin = o.securityValue = false;
    return o;
}

// The date goes into both WDATE and VALUE_DATE. The party need not be a client: balances of a
// cash-margin account such as CM01 are entered the same way. The bill text matters too, since a
// debit under CDSMarg is added back by the financial balance.
void ledger(test::MarginCompany &c, const QString &party, const QVariant &debit, const QVariant &credit,
            const QString &bill = QString(), const QDate &date = Day, const QString &exchange = QStringLiteral("NSE"))
{
    c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, VALUE_DATE, BILLNO, PARTY_CD, DEBIT, CREDIT) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {exchange, date, date, bill, party, debit, credit});
}


using test::capitalDatabase;
using test::LinkedDb;

// An operator of the day's deposit update from the financial balance (a
// child process): runs it once released; prints "posted" or what it was
// refused.
int depositOperator(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    DepositOptions o = nothing();
    // The same single component as in the parent's reference run; with other options the operators
    // would leave different deposits and the comparison there would mean nothing.
    o.finBalance = true;
    return test::raceOperator(args, [&] { updateDepositMargin(*db, runOf(o)); });
}

class MarginDeskTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The grid's figures of a row: the deposit shown, the short fall against
    // the stored deposit (a negative one too) and the short fall left after
    // the other segments' balances (MCX 1000 and BSE 500 in every row).
    void shortFallOfARow_data()
    {
        QTest::addColumn<QString>("margin");
        QTest::addColumn<QString>("deposit");
        QTest::addColumn<QString>("com");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("shortFall");
        QTest::addColumn<QString>("net");
        QTest::addColumn<bool>("isShort");
        // The short fall is margin less stored deposit, 10000 - (-2000) = 12000, although the
        // deposit is shown as 0. The other balances then take off 0 + 1000 + 500, leaving 10500.
        QTest::newRow("negative deposit shows 0") << "10000" << "-2000" << "0" << "0" << "12000" << "10500" << true;
        // The short fall is 0 - (-500) = 500 and the 1500 of other balances brings the net to 0,
        // not below it. The row still does not count as short, because its margin is nil.
        QTest::newRow("nil margin, negative deposit") << "0" << "-500" << "0" << "0" << "500" << "0" << false;
        QTest::newRow("covered") << "10000" << "12000" << "0" << "12000" << "0" << "0" << false;
        // 10000 - 5000 = 5000 short, less 2000 + 1000 + 500 from the other segments, leaves 1500.
        QTest::newRow("other balances cover part") << "10000" << "5000" << "2000" << "5000" << "5000" << "1500" << true;
        // 5000 short against 6000 + 1500 of other balances gives a net of 0. The row remains short
        // all the same: isShort looks at the short fall before those balances are taken off.
        QTest::newRow("other balances cover all") << "10000" << "5000" << "6000" << "5000" << "5000" << "0" << true;
    }
    void shortFallOfARow()
    {
        QFETCH(QString, margin);
        QFETCH(QString, deposit);
        QFETCH(QString, com);
        test::MarginCompany c;
        const qint64 id = addMargin(c, QStringLiteral("C001"), QVariant::fromValue(*Decimal::parse(margin)),
                                    QVariant::fromValue(*Decimal::parse(deposit)));
        c.t->exec(QStringLiteral("UPDATE {CUMARGIN} SET COMBAL = ?, MCXNSEBAL = 1000, BSEBAL = 500 WHERE MARGIN_ID = ?"),
                  {QVariant::fromValue(*Decimal::parse(com)), id});
        const MarginDay day = showMargins(c.db(), Mg13, false);
        QCOMPARE(day.rows.size(), 1);
        const MarginRow &r = day.rows.first();
        // The margin row was stored without a name, so this one has to come from the client's own
        // record.
        QCOMPARE(r.clientName, QStringLiteral("SAMPLE CLIENT"));
        // QTEST compares with the named column of the current data row, which is why the expected
        // values are not fetched above.
        QTEST(r.shownDeposit().toString(), "shown");
        QTEST(r.shortFall().toString(), "shortFall");
        QTEST(r.netShortFall().toString(), "net");
        QTEST(r.isShort(), "isShort");
        // With a single row the total must equal the deposit as shown, so a negative stored
        // deposit adds 0 to the total and does not reduce it.
        QCOMPARE(day.totalDeposit, r.shownDeposit());
    }

    void initTotalAddsSpecialMarginOnlyWhenSet()
    {
        test::MarginCompany c;
        addMargin(c, QStringLiteral("C001"), 60000);
        // There is no WHERE, so this has to run while C001's row is the only one; the RS13 row
        // added next keeps its own figures.
        c.t->exec(QStringLiteral("UPDATE {CUMARGIN} SET INITMARGIN = 50000, SPLMGN1 = 5000, MTMVALUE = 7"));
        addMargin(c, QStringLiteral("C002"), 1, QVariant(), QStringLiteral("RS13")); // another file type: not shown
        // The last argument decides whether the special margin joins the total: 50000 + 5000 with
        // it, 50000 without.
        QCOMPARE(showMargins(c.db(), Mg13, true).totalInitMargin.toString(), QStringLiteral("55000"));
        const MarginDay plain = showMargins(c.db(), Mg13, false);
        QCOMPARE(plain.totalInitMargin.toString(), QStringLiteral("50000"));
        QCOMPARE(plain.totalExtremeLoss.toString(), QStringLiteral("7"));
        QCOMPARE(plain.rows.size(), 1);
    }

    // Two operators show the same row; the second to save is told and
    // nothing of the first is lost. Before, the second save wrote over the first.
    void secondOperatorSavingTheSameRowIsToldNotLost()
    {
        test::MarginCompany c;
        addMargin(c, QStringLiteral("C001"), 10000, 0);
        auto other = c.t.openAnother();
        // Both operators read before either saves, so the two edits start from the same row
        // version. The first save moves the version on and leaves the other edit out of date.
        const MarginRow mine = showMargins(c.db(), Mg13, false).rows.first();
        const MarginRow theirs = showMargins(*other, Mg13, false).rows.first();
        const MarginSaveResult first = saveMargins(*other, Mg13, {editOf(theirs, QStringLiteral("4000"))}, QStringLiteral("B"),
                                                   QStringLiteral("M2"));
        QVERIFY(first.saved());
        QCOMPARE(first.updated, 1);
        // A version conflict comes back in the result, with saved() false and a message, whereas
        // bad cells are reported by a thrown Refusal. Callers have to look at both.
        const MarginSaveResult second = saveMargins(c.db(), Mg13, {editOf(mine, QStringLiteral("9000"))}, QStringLiteral("OPER"),
                                                    QStringLiteral("M1"));
        QVERIFY(!second.saved());
        QVERIFY(second.message().contains(QStringLiteral("another operator changed")));
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN FROM {CUMARGIN}")), QStringList{QStringLiteral("4000")});
        // Shown again, the row saves.
        const MarginRow again = showMargins(c.db(), Mg13, false).rows.first();
        QVERIFY(saveMargins(c.db(), Mg13, {editOf(again, QStringLiteral("9000"))}, QStringLiteral("OPER"), QStringLiteral("M1")).saved());
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN FROM {CUMARGIN}")), QStringList{QStringLiteral("9000")});
    }

    // Amounts as typed: grouping commas are read whole ("1,500" was saved as 1).
    void typedAmountsAreReadWhole_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("1,500 was saved as 1") << "1,500" << "1500";
        // Groups of two digits above the thousands are accepted as well: 1,50,000.50 is one
        // hundred and fifty thousand and a half, stored without the trailing zero.
        QTest::newRow("indian grouping") << "1,50,000.50" << "150000.5";
        QTest::newRow("plain") << "12.50" << "12.5";
        QTest::newRow("empty is nil") << "" << "0";
    }
    void typedAmountsAreReadWhole()
    {
        QFETCH(QString, typed);
        test::MarginCompany c;
        addMargin(c, QStringLiteral("C001"), 10000, 0);
        const MarginRow r = showMargins(c.db(), Mg13, false).rows.first();
        QVERIFY(saveMargins(c.db(), Mg13, {editOf(r, typed)}, QStringLiteral("OPER"), QStringLiteral("M1")).saved());
        QTEST(c.rows(QStringLiteral("SELECT DEPOSITMARGIN FROM {CUMARGIN}")).value(0), "stored");
    }

    // Bad cells and unknown clients are all named, and nothing is written.
    void badCellsRefuseTheWholeSave_data()
    {
        QTest::addColumn<QString>("deposit");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("named");
        QTest::newRow("not a number") << "12abc" << "C001" << "Deposit Margin \"12abc\" is not a number";
        // A comma that does not close a proper group makes the whole text invalid; it is not
        // dropped to read 15, nor is the text cut to 1.
        QTest::newRow("misplaced comma") << "1,5" << "C001" << "Deposit Margin \"1,5\" is not a number";
        QTest::newRow("client not in the master") << "5" << "NOBODY" << "Client Id NOBODY is not in the client master";
    }
    void badCellsRefuseTheWholeSave()
    {
        QFETCH(QString, deposit);
        QFETCH(QString, client);
        QFETCH(QString, named);
        test::MarginCompany c;
        addMargin(c, QStringLiteral("C001"), 10000, 0);
        addMargin(c, QStringLiteral("C002"), 10000, 0);
        const MarginDay day = showMargins(c.db(), Mg13, false);
        MarginEdit good = editOf(day.rows.at(1), QStringLiteral("700"));
        MarginEdit bad = editOf(day.rows.at(0), deposit);
        // The client is replaced after the edit was built, so one test body serves both kinds of
        // fault: in the first two cases it is the row's valid client again and the deposit is at
        // fault, in the third the deposit is valid and the client is unknown.
        bad.clientCode = client;
        const QStringList before = c.snapshot(QStringLiteral("CUMARGIN"));
        try {
            // The valid edit goes first. A save that wrote row by row and stopped at the fault
            // would already have stored its 700, and the snapshot would show it.
            saveMargins(c.db(), Mg13, {good, bad}, QStringLiteral("OPER"), QStringLiteral("M1"));
            QFAIL("not refused");
        } catch (const Refusal &e) {
            QVERIFY2(e.text().contains(named), qPrintable(e.text()));
        }
        QCOMPARE(c.snapshot(QStringLiteral("CUMARGIN")), before);
    }

    // A new line takes the date, exchange and file type of the day shown,
    // whatever the window's boxes say by the time of the save; a shown row
    // is never written under another date.
    void rowsSaveUnderTheDayShown()
    {
        test::MarginCompany c;
        addMargin(c, QStringLiteral("C001"), 10000, 0);
        const MarginRow shown = showMargins(c.db(), Mg13, false).rows.first();
        // Without an id this edit stands for a line typed into the grid, and the result counts it
        // as inserted, not updated.
        MarginEdit added;
        added.gridRow = 2;
        added.clientCode = QStringLiteral("c002");
        added.fileCode = QStringLiteral("x2");
        added.margin = QStringLiteral("300");
        const MarginSaveResult r = saveMargins(c.db(), Mg13, {editOf(shown, QStringLiteral("10")), added}, QStringLiteral("OPER"),
                                               QStringLiteral("M1"));
        QCOMPARE(r.updated, 1);
        QCOMPARE(r.inserted, 1);
        // The new line was typed as c002 and x2 and is stored in capitals. Its deposit was left
        // blank and is stored as 0, while date, exchange and file type come from Mg13.
        QCOMPARE(c.rows(QStringLiteral("SELECT WDATE, EXCHANGE, FILETYPE, CLIENTCD, ACTUALCODE, MARGIN, DEPOSITMARGIN FROM {CUMARGIN}")),
                 (QStringList{QStringLiteral("16-11-2026|NSE|MG13|C001|C001|10000|10"),
                              QStringLiteral("16-11-2026|NSE|MG13|C002|X2|300|0")}));
        // One save leaves one log entry, even though it updated one row and inserted another.
        QCOMPARE(c.count(QStringLiteral("{USER_ACTIVITY_LOG} WHERE LOG_TOPIC = 'MARGIN_EDIT_SAVE'")), 1);
    }

    void deleteAsksNothingOfARowAnotherChanged()
    {
        test::MarginCompany c;
        addMargin(c, QStringLiteral("C001"), 10000, 0);
        const MarginRow r = showMargins(c.db(), Mg13, false).rows.first();
        // Stands in for another operator's save: the data changes and the version rises with it,
        // so the r.version read above no longer matches.
        c.t->exec(QStringLiteral("UPDATE {CUMARGIN} SET DEPOSITMARGIN = 1, ROWVERSION = ROWVERSION + 1"));
        QVERIFY(!deleteMarginRow(c.db(), Mg13, r.id, r.version, QStringLiteral("OPER"), QStringLiteral("M1")));
        QCOMPARE(c.count(QStringLiteral("{CUMARGIN}")), 1);
        // With the current version the same delete goes through. The single log entry checked
        // below shows that the attempt turned down before it logged nothing.
        QVERIFY(deleteMarginRow(c.db(), Mg13, r.id, r.version + 1, QStringLiteral("OPER"), QStringLiteral("M1")));
        QCOMPARE(c.count(QStringLiteral("{CUMARGIN}")), 0);
        QCOMPARE(c.count(QStringLiteral("{USER_ACTIVITY_LOG} WHERE LOG_TOPIC = 'MARGIN_EDIT_DELETE'")), 1);
    }

    // "+1500": margin plus 1500 to the nearest thousand, halves away from
    // zero, on every file type of the day; a null margin stays null.
    void plus1500RoundsToTheThousand()
    {
        test::MarginCompany c;
        grantBulkRight(c, QStringLiteral("01110"));
        // Worked through for these rows: 1000 + 1500 = 2500 gives 3000, as a half goes up; 999 +
        // 1500 = 2499 gives 2000; 0 + 1500 = 1500 gives 2000; the null margin gives null.
        addMargin(c, QStringLiteral("C001"), 1000);
        addMargin(c, QStringLiteral("C002"), 999, QVariant(), QStringLiteral("RS13"));
        addMargin(c, QStringLiteral("PRO"), 0);
        addMargin(c, QStringLiteral("PRO1"), QVariant());
        addMargin(c, QStringLiteral("C001"), 500, 7, QStringLiteral("MG13"), QStringLiteral("BSE")); // another exchange
        const BulkDepositPreview p = previewBulkDeposit(c.db(), Mg13, BulkDeposit::MarginPlus1500);
        // PRO1 is counted although its margin is null, in the preview as well as in the number the
        // action returns. The BSE row is outside the scope's exchange and adds nothing to either.
        QCOMPARE(p.clients, 4);
        QCOMPARE(p.fileTypes, (QStringList{QStringLiteral("MG13"), QStringLiteral("RS13")}));
        QVERIFY(p.question(BulkDeposit::MarginPlus1500).contains(QStringLiteral("4 client(s)")));
        QCOMPARE(applyBulkDeposit(c.db(), Mg13, BulkDeposit::MarginPlus1500, QStringLiteral("OPER"), QStringLiteral("M1")), 4);
        // The rows are expected in text order, where PRO1| comes before PRO| because the digit 1
        // sorts ahead of the bar. A dash stands for null.
        QCOMPARE(c.rows(QStringLiteral("SELECT CLIENTCD, EXCHANGE, DEPOSITMARGIN FROM {CUMARGIN}")),
                 (QStringList{QStringLiteral("C001|BSE|7"), QStringLiteral("C001|NSE|3000"), QStringLiteral("C002|NSE|2000"),
                              QStringLiteral("PRO1|NSE|-"), QStringLiteral("PRO|NSE|2000")}));
        QCOMPARE(c.count(QStringLiteral("{USER_ACTIVITY_LOG} WHERE LOG_TOPIC = 'MARGIN_BULK_DEPOSIT'")), 1);
    }

    void equalMarginKeepsOtherFileTypes()
    {
        test::MarginCompany c;
        grantBulkRight(c, QStringLiteral("01110"));
        addMargin(c, QStringLiteral("C001"), 1234.5, 1);
        addMargin(c, QStringLiteral("C002"), 999, 5, QStringLiteral("RS13"));
        // Unlike the +1500 action, this one stays within the scope's file type, so one row is
        // changed and the RS13 deposit keeps its 5. The margin is taken over as it is: 1234.5 is
        // not rounded.
        QCOMPARE(applyBulkDeposit(c.db(), Mg13, BulkDeposit::EqualMargin, QStringLiteral("OPER"), QStringLiteral("M1")), 1);
        QCOMPARE(c.rows(QStringLiteral("SELECT CLIENTCD, DEPOSITMARGIN FROM {CUMARGIN}")),
                 (QStringList{QStringLiteral("C001|1234.5"), QStringLiteral("C002|5")}));
    }

    void bulkDepositsNeedTheirRight_data()
    {
        QTest::addColumn<QString>("rights");
        QTest::newRow("no row") << QString();
        QTest::newRow("view only") << "01000";
        // This is the working right 01110 with the first digit set to 1, and that digit alone is
        // enough to withhold the action.
        QTest::newRow("locked") << "11110";
    }
    void bulkDepositsNeedTheirRight()
    {
        QFETCH(QString, rights);
        test::MarginCompany c;
        // An empty string stands for a user without any row for this right, which is a different
        // case from a row whose digits withhold it.
        if (!rights.isEmpty())
            grantBulkRight(c, rights);
        addMargin(c, QStringLiteral("C001"), 1000, 1);
        QVERIFY_THROWS_EXCEPTION(Refusal, applyBulkDeposit(c.db(), Mg13, BulkDeposit::MarginPlus1500, QStringLiteral("OPER"),
                                                           QStringLiteral("M1")));
        // Had the action run, 1000 + 1500 would have been rounded to 3000 here.
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN FROM {CUMARGIN}")), QStringList{QStringLiteral("1")});
    }

    // --- the deposit update -------------------------------------------------

    // F = the balance (1000 credit) with the last margin debit (300) added
    // back; the deposit stands capped at the margin, a row without a margin
    // keeps it; each client once however many rows it has; MG16 untouched.
    void financialBalanceAddsBackTheMarginDebit()
    {
        test::MarginCompany c;
        // Credit 1300 less the margin debit of 300 is a balance of 1000; adding the 300 back gives
        // F = 1300. The 50 debited on BSE would make it 1250 if the exchange were ignored.
        ledger(c, QStringLiteral("C001"), QVariant(), 1300);
        ledger(c, QStringLiteral("C001"), 300, QVariant(), QStringLiteral("CDSMarg"));
        ledger(c, QStringLiteral("C001"), 50, QVariant(), QString(), Day, QStringLiteral("BSE")); // another exchange
        addMargin(c, QStringLiteral("C001"), 5000, 9);
        addMargin(c, QStringLiteral("C001"), 1000, 9, QStringLiteral("RS13"));
        addMargin(c, QStringLiteral("C001"), QVariant(), 9, QStringLiteral("MG18"));
        addMargin(c, QStringLiteral("C001"), 7, 9, QStringLiteral("MG16"));
        DepositOptions o = nothing();
        o.finBalance = true;
        const DepositRunResult r = updateDepositMargin(c.db(), runOf(o));
        QCOMPARE(r.clients, 1);
        // Three rows are written for the one client: MG13, RS13 and MG18. Only RS13, with a margin
        // of 1000 under the 1300 available, is brought down, so capped is 1.
        QCOMPARE(r.rows, 3);
        QCOMPARE(r.capped, 1);
        QCOMPARE(depositComponent(c.db(), QStringLiteral("C001"), QStringLiteral("F")).toString(), QStringLiteral("1300"));
        // The cap applies to DEPOSITMARGIN alone: the RS13 row holds a deposit of 1000 but still
        // shows the full 1300 in CASHCR. In the MG16 row the old deposit 9 and the two nulls show
        // that the run passed it by.
        QCOMPARE(c.rows(QStringLiteral("SELECT FILETYPE, DEPOSITMARGIN, CASHCR, MARGINCR FROM {CUMARGIN}")),
                 (QStringList{QStringLiteral("MG13|1300|1300|0"), QStringLiteral("MG16|9|-|-"), QStringLiteral("MG18|1300|1300|0"),
                              QStringLiteral("RS13|1000|1300|0")}));
        QCOMPARE(c.count(QStringLiteral("{USER_ACTIVITY_LOG} WHERE LOG_TOPIC = 'DEPOSIT_MARGIN_UPDATE'")), 1);
    }

    // Operators who update the day's deposits at once leave them as one
    // update does.
    void operatorsAtOnceLeaveTheDepositsAsOneUpdateDoes()
    {
        test::MarginCompany c;
        for (const char *client : {"C001", "C002"}) {
            ledger(c, QLatin1String(client), QVariant(), 1300);
            ledger(c, QLatin1String(client), 300, QVariant(), QStringLiteral("CDSMarg"));
            addMargin(c, QLatin1String(client), 5000, 9);
            addMargin(c, QLatin1String(client), 1000, 9, QStringLiteral("RS13"));
        }
        DepositOptions o = nothing();
        o.finBalance = true;
        // A single run in this process sets the reference. The races that follow work on the same
        // company without a reset, so every further update has to replace the figures, not add to
        // them.
        updateDepositMargin(c.db(), runOf(o));
        const QString margins = QStringLiteral("SELECT CLIENTCD, FILETYPE, DEPOSITMARGIN, CASHCR, MARGINCR FROM {CUMARGIN} "
                                               "ORDER BY CLIENTCD, FILETYPE");
        const QStringList one = c.rows(margins) + test::postedDay(c.db());
        for (const int operators : test::raceSizes()) {
            const test::RaceOutcome race = test::raceOperators(c.t, QStringLiteral("depositOperator"), {}, operators);
            QVERIFY2(race.failures.isEmpty(), qPrintable(race.failures.join(QLatin1Char('\n'))));
            // Unlike copying a day, updating it more than once is allowed, so one or more
            // operators may succeed; what counts is that the rows afterwards equal the reference.
            QVERIFY2(race.posted() >= 1 && race.unexpectedRefusals().isEmpty(), qPrintable(race.lines.join(QLatin1Char('\n'))));
            QCOMPARE(c.rows(margins) + test::postedDay(c.db()), one);
        }
    }

    // The cap, against what the deposit column holds: a deposit above its
    // row's margin is brought down and counted, one equal to it or below is
    // not, a row without a margin keeps it. The column keeps two places on
    // every engine: less than half a cent above is not above.
    void depositIsCappedAtTheMargin_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QVariant>("margin");
        QTest::addColumn<QString>("deposit");  // of the row, after the run
        QTest::addColumn<QString>("uncapped"); // of a row with a margin far above
        QTest::addColumn<bool>("capped");
        QTest::newRow("above") << "1300" << QVariant(1000) << "1000" << "1300" << true;
        QTest::newRow("equal") << "1300" << QVariant(1300) << "1300" << "1300" << false;
        QTest::newRow("below") << "1300" << QVariant(5000) << "1300" << "1300" << false;
        QTest::newRow("no margin") << "1300" << QVariant() << "1300" << "1300" << false;
        // 1000.005 becomes 1000.01 at two places, which is above the margin of 1000, so the row is
        // cut to 1000 and counted.
        QTest::newRow("half a cent above") << "1000.005" << QVariant(1000) << "1000" << "1000.01" << true;
        // 1000.004 becomes 1000.00 at two places, equal to the margin. Comparing before rounding
        // would count this row as capped although its stored deposit is the same either way.
        QTest::newRow("less than half a cent above, which the column rounds away") << "1000.004" << QVariant(1000) << "1000" << "1000" << false;
    }

    void depositIsCappedAtTheMargin()
    {
        QFETCH(QString, balance);
        QFETCH(QVariant, margin);
        QFETCH(QString, deposit);
        QFETCH(QString, uncapped);
        QFETCH(bool, capped);
        test::MarginCompany c;
        ledger(c, QStringLiteral("C001"), QVariant(), QVariant::fromValue(*Decimal::parse(balance)));
        addMargin(c, QStringLiteral("C001"), margin, 9);
        // This second row has a margin far above the balance, so it shows what the deposit comes
        // to without the cap, in the same run.
        addMargin(c, QStringLiteral("C001"), 100000, 9, QStringLiteral("RS13"));
        DepositOptions o = nothing();
        o.finBalance = true;
        const DepositRunResult r = updateDepositMargin(c.db(), runOf(o));
        QCOMPARE(r.rows, 2);
        QCOMPARE(r.capped, capped ? 1 : 0);
        // ROWVERSION is expected to be 1 on both rows, whether or not the row was capped.
        QCOMPARE(c.rows(QStringLiteral("SELECT FILETYPE, ROUND(DEPOSITMARGIN, 2), ROWVERSION FROM {CUMARGIN}")),
                 (QStringList{QStringLiteral("MG13|%1|1").arg(deposit), QStringLiteral("RS13|%1|1").arg(uncapped)}));
    }

    // The ledger here, by the switches: F the client's balance and C its
    // cash-margin account's, of the run's exchange (every exchange with
    // "Consider All Exchange"); MCX the client's balance in the MCX segment
    // whatever the exchange switch; nothing after the as-on date.
    void ledgerBalancesOfTheirSegments_data()
    {
        QTest::addColumn<bool>("fin");
        QTest::addColumn<bool>("cash");
        QTest::addColumn<bool>("mcx");
        QTest::addColumn<bool>("allExchanges");
        QTest::addColumn<QString>("parts"); // F|C|MCX
        QTest::newRow("F") << true << false << false << false << "1000|0|0";
        // With the exchange switch on, F sums the client's NSE 1000, BSE 50 and MCX 200 to 1250.
        QTest::newRow("F, all exchanges") << true << false << false << true << "1250|0|0";
        QTest::newRow("C") << false << true << false << false << "0|70|0";
        QTest::newRow("C, all exchanges") << false << true << false << true << "0|84|0";
        QTest::newRow("MCX") << false << false << true << false << "0|0|200";
        QTest::newRow("MCX, all exchanges") << false << false << true << true << "0|0|200";
        QTest::newRow("F, C and MCX") << true << true << true << false << "1000|70|200";
        QTest::newRow("F, C and MCX, all exchanges") << true << true << true << true << "1250|84|200";
        QTest::newRow("C and MCX") << false << true << true << false << "0|70|200";
    }
    void ledgerBalancesOfTheirSegments()
    {
        QFETCH(bool, fin);
        QFETCH(bool, cash);
        QFETCH(bool, mcx);
        QFETCH(bool, allExchanges);
        test::MarginCompany c;
        // The C component needs an account to look in. It is set on the client's NSE settings and
        // is used for the BSE entries as well when every exchange is considered.
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET CASHMARGINACCOUNTCODE = 'CM01' WHERE PARTY_CD = 'C001' AND EXCHANGE = 'NSE'"));
        addMargin(c, QStringLiteral("C001"), 100000, 0);
        ledger(c, QStringLiteral("C001"), QVariant(), 1000);
        ledger(c, QStringLiteral("C001"), QVariant(), 50, QString(), Day, QStringLiteral("BSE"));
        ledger(c, QStringLiteral("C001"), QVariant(), 200, QString(), Day.addDays(-1), QStringLiteral("MCX"));
        // The 400 here and the 30 on MCX below are dated a day after the as-on date; either one
        // getting through would raise a balance the cases compare exactly.
        ledger(c, QStringLiteral("C001"), QVariant(), 400, QString(), Day.addDays(1)); // after the as-on date
        ledger(c, QStringLiteral("C001"), QVariant(), 30, QString(), Day.addDays(1), QStringLiteral("MCX"));
        // Credit 80 less debit 10 makes the NSE cash margin 70, and the 14 on BSE brings it to 84
        // with every exchange considered.
        ledger(c, QStringLiteral("CM01"), 10, 80);
        ledger(c, QStringLiteral("CM01"), QVariant(), 14, QString(), Day, QStringLiteral("BSE"));
        DepositOptions o = nothing();
        o.finBalance = fin;
        o.cashMargin = cash;
        o.mcxBalance = mcx;
        o.allExchanges = allExchanges;
        updateDepositMargin(c.db(), runOf(o));
        QStringList parts;
        // Reads each component back separately, so a balance that landed in the wrong one fails
        // even when the sum is right. A component that was switched off must read 0.
        for (const char *k : {"F", "C", "MCX"})
            parts << depositComponent(c.db(), QStringLiteral("C001"), QString::fromLatin1(k)).toString();
        QTEST(parts.join(QLatin1Char('|')), "parts");
    }

    // B: bank receipts after the as-on date up to the next working day; U:
    // cheques not yet posted up to the as-on date and not cleared or
    // bounced; each of the run's exchange (every exchange with "Consider All
    // Exchange"), each client its own, alone or with the other. U is part of
    // the deposit, B only shown; B switched off keeps the stored column.
    void voucherComponents_data()
    {
        QTest::addColumn<bool>("bank");
        QTest::addColumn<bool>("uncleared");
        QTest::addColumn<bool>("allExchanges");
        QTest::addColumn<QStringList>("rows"); // client|B|U|BANKRECP|DEPOSITMARGIN
        QTest::newRow("bank receipts") << true << false << false
                                       << QStringList{"C001|78|0|78|0", "C002|11|0|11|0"};
        // The bank receipts switched off write 0 over the 5 the rows held (it stayed).
        QTest::newRow("uncleared cheques") << false << true << false
                                           << QStringList{"C001|0|35.5|0|35.5", "C002|0|3|0|3"};
        // C001's receipts are 60 - 15 + 33 = 78 and its uncleared cheques 40.5 - 5 = 35.5. The
        // deposit equals the second figure alone, since receipts are stored in BANKRECP without
        // being added.
        QTest::newRow("both") << true << true << false << QStringList{"C001|78|35.5|78|35.5", "C002|11|3|11|3"};
        // The BSE vouchers add 9 to the receipts, 78 + 9 = 87, and 7 to the uncleared cheques,
        // 35.5 + 7 = 42.5. C002 has vouchers on NSE alone, so its figures stay as they were.
        QTest::newRow("both, all exchanges") << true << true << true
                                             << QStringList{"C001|87|42.5|87|42.5", "C002|11|3|11|3"};
    }
    void voucherComponents()
    {
        QFETCH(bool, bank);
        QFETCH(bool, uncleared);
        QFETCH(bool, allExchanges);
        test::MarginCompany c;
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET MTMDAYS = 1 WHERE EXCHANGE = 'NSE'"));
        for (const char *client : {"C001", "C002"}) {
            const qint64 id = addMargin(c, QString::fromLatin1(client), 100000, 0);
            c.t->exec(QStringLiteral("UPDATE {CUMARGIN} SET BANKRECP = 5 WHERE MARGIN_ID = ?"), {id});
        }
        // A voucher number of UnPosted marks a cheque not yet posted. The status is null unless
        // given, and the exchange is NSE unless given.
        const auto voucher = [&](const char *client, const char *type, const char *number, const QDate &date, double debit,
                                 double credit, const QVariant &status = QVariant(), const char *exchange = "NSE") {
            c.t->exec(QStringLiteral("INSERT INTO {VOUFILE} (EXCHANGE, VOUTYPE, VOUNO, VOUDATE, CLIENTCODE, DEBIT, CREDIT, STATUS) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {QString::fromLatin1(exchange), QString::fromLatin1(type), QString::fromLatin1(number), date,
                       QString::fromLatin1(client), debit, credit, status});
        };
        const QDate next = Day.addDays(1); // Tuesday
        voucher("C001", "BRV", "V1", next, 0, 60);
        voucher("C001", "BRV", "V2", next, 15, 0);
        voucher("C001", "BRV", "UnPosted", next, 0, 33);     // a receipt of the next day, not yet uncleared
        voucher("C001", "BRV", "V3", Day, 0, 500);           // on the as-on date: neither
        voucher("C001", "BRV", "V4", Day.addDays(10), 0, 700); // after the next working day
        voucher("C001", "BRV", "V5", next, 0, 9, QVariant(), "BSE");
        voucher("C001", "BRV", "UnPosted", Day, 0, 40.5);
        // A payment three days back that is still unposted counts too, and as a debit it lowers
        // the uncleared amount by 5.
        voucher("C001", "BPV", "UnPosted", Day.addDays(-3), 5, 0);
        // Without the status this voucher would count like the 40.5 above it, so the 1000 would
        // stand out in the result.
        voucher("C001", "BRV", "UnPosted", Day, 0, 1000, QStringLiteral("C")); // cleared
        voucher("C001", "BRV", "UnPosted", Day, 0, 7, QVariant(), "BSE");
        voucher("C002", "BRV", "V6", next, 0, 11);
        voucher("C002", "BRV", "UnPosted", Day, 0, 3);
        DepositOptions o = nothing();
        o.bankReceipts = bank;
        o.unclearedCheques = uncleared;
        o.allExchanges = allExchanges;
        updateDepositMargin(c.db(), runOf(o));
        QStringList rows;
        for (const char *client : {"C001", "C002"}) {
            const QString code = QString::fromLatin1(client);
            // One text line holds the component as recorded for the client and the columns written
            // to its margin row, so a difference between the two shows up as well.
            rows << QStringList{code, depositComponent(c.db(), code, QStringLiteral("B")).toString(),
                                depositComponent(c.db(), code, QStringLiteral("U")).toString(),
                                c.rows(QStringLiteral("SELECT BANKRECP, DEPOSITMARGIN FROM {CUMARGIN} WHERE CLIENTCD = ?"), {code})
                                    .join(QLatin1Char('|'))}
                        .join(QLatin1Char('|'));
        }
        QTEST(rows, "rows");
    }

    // S: net quantity x price x percentage: 10 x 250 x 80% = 2000, 2500
    // with no percentage; the price in force on the as-on date, never an
    // older one beside it; a scrip deposited and withdrawn adds nothing.
    void securitiesAtTheirPercentage_data()
    {
        QTest::addColumn<QVariant>("variance");
        QTest::addColumn<QString>("value");
        QTest::newRow("80 percent") << QVariant(80) << "2000";
        QTest::newRow("no variance: full value") << QVariant() << "2500";
    }
    void securitiesAtTheirPercentage()
    {
        QFETCH(QVariant, variance);
        test::MarginCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {SHAREMST} (SH_CODE, VARIANCE) VALUES ('INFY', ?), ('TCS', 50)"), {variance});
        // Of the three INFY prices, 100 is older than the 250 and 999 is dated after the as-on
        // date. Taking either would give 800 or 7992 at 80 percent instead of 2000.
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYVALUEPRICE} (SCRIPCD, CLOSPRICE, VALUEDATE) VALUES ('INFY', 250, ?), "
                                 "('INFY', 100, ?), ('INFY', 999, ?), ('TCS', 10, ?)"),
                  {Day.addDays(-1), Day.addDays(-30), Day.addDays(1), Day});
        // INFY nets to 12 - 2 = 10, because the 40 are deposited two days after the as-on date.
        // TCS nets to 100 - 100 = 0, so its price and percentage do not matter.
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYDEPOSIT} (CLIENTCD, SCRIPCD, TRXDATE, DQTYCREDIT, DQTYDEBIT) VALUES "
                                 "('C001', 'INFY', ?, 12, 0), ('C001', 'INFY', ?, 0, 2), ('C001', 'TCS', ?, 100, 0), "
                                 "('C001', 'TCS', ?, 0, 100), ('C001', 'INFY', ?, 40, 0)"),
                  {Day.addDays(-5), Day.addDays(-4), Day.addDays(-5), Day.addDays(-3), Day.addDays(2)});
        addMargin(c, QStringLiteral("C001"), 100000, 0);
        DepositOptions o = nothing();
        o.securityValue = true;
        updateDepositMargin(c.db(), runOf(o));
        QFETCH(QString, value);
        // With securities as the only component and a margin of 100000, the deposit equals the
        // component's own column.
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN, SECURITYCR FROM {CUMARGIN}")), QStringList{value + QLatin1Char('|') + value});
    }

    // Securities count under the client's margin account (its own code
    // without one): clients sharing an account each count its holdings;
    // holdings under the code of a client with another margin account, or
    // under an account of no client of the run, count for no one. Priced
    // from the security prices or, with "SecurityValueFromRateFile", the
    // day's NSE rates.
    void securitiesUnderTheMarginAccount_data()
    {
        QTest::addColumn<bool>("rateFile");
        QTest::newRow("security prices") << false;
        QTest::newRow("rate file") << true;
    }
    void securitiesUnderTheMarginAccount()
    {
        QFETCH(bool, rateFile);
        test::MarginCompany c;
        // C001 and C002 are put on one margin account, while PRO1 is left without one and so is
        // looked up under its own code.
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET MARGINACCOUNT = 'MA1' WHERE PARTY_CD IN ('C001', 'C002') "
                                 "AND EXCHANGE = 'NSE'"));
        if (rateFile) {
            // In this branch SHAREMST holds no percentage, so the 80 and 50 can come from RATE_VAR
            // alone. The other branch takes them from VARIANCE, and the figures are chosen to give
            // the same values either way.
            c.t->exec(QStringLiteral("INSERT INTO {SHAREMST} (SH_CODE) VALUES ('INFY'), ('TCS')"));
            c.t->exec(QStringLiteral("INSERT INTO {RATEFILE} (RATE_CODE, RATE_SETTNO, WDATE, CLOS, RATE_VAR) VALUES "
                                     "('INFY', 'N', ?, 250, 80), ('TCS', 'N', ?, 10, 50)"),
                      {Day, Day});
        } else {
            c.t->exec(QStringLiteral("INSERT INTO {SHAREMST} (SH_CODE, VARIANCE) VALUES ('INFY', 80), ('TCS', 50)"));
            c.t->exec(QStringLiteral("INSERT INTO {SECURITYVALUEPRICE} (SCRIPCD, CLOSPRICE, VALUEDATE) VALUES ('INFY', 250, ?), ('TCS', 10, ?)"),
                      {Day.addDays(-1), Day.addDays(-1)});
        }
        // MA1 is worth 4 x 10 x 50% + 10 x 250 x 80% = 20 + 2000 = 2020. The 100 INFY under C001's
        // own code would add 20000 and must not, and ZZ9 belongs to no client of the run.
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYDEPOSIT} (CLIENTCD, SCRIPCD, TRXDATE, DQTYCREDIT, DQTYDEBIT) VALUES "
                                 "('MA1', 'TCS', ?, 4, 0), ('MA1', 'INFY', ?, 10, 0), ('C001', 'INFY', ?, 100, 0), "
                                 "('PRO1', 'INFY', ?, 1, 0), ('ZZ9', 'INFY', ?, 5, 0)"),
                  {Day, Day, Day, Day, Day});
        for (const char *client : {"C001", "C002", "PRO1"})
            addMargin(c, QString::fromLatin1(client), 100000, 0);
        DepositOptions o = nothing();
        o.securityValue = true;
        DepositRunInput in = runOf(o);
        in.settings.SecurityValueFromRateFile = rateFile;
        updateDepositMargin(c.db(), in);
        QStringList parts;
        for (const char *client : {"C001", "C002", "PRO1"})
            parts << depositComponent(c.db(), QString::fromLatin1(client), QStringLiteral("S")).toString();
        // C001 and C002 each get the full 2020 of the shared account; it is not divided between
        // them. PRO1 has 1 x 250 x 80% = 200.
        QCOMPARE(parts, (QStringList{QStringLiteral("2020"), QStringLiteral("2020"), QStringLiteral("200")}));
        QCOMPARE(c.rows(QStringLiteral("SELECT CLIENTCD, SECURITYCR FROM {CUMARGIN}")),
                 (QStringList{QStringLiteral("C001|2020"), QStringLiteral("C002|2020"), QStringLiteral("PRO1|200")}));
    }

    // An undated price counts only for a scrip without a dated price in
    // force; a dated one of the as-on date or before always wins over it.
    void securitiesAtAnUndatedPriceOnlyWithoutADatedOne_data()
    {
        QTest::addColumn<QVariantList>("dates");
        QTest::addColumn<QString>("value");
        QTest::newRow("undated alone") << QVariantList{QVariant()} << "2000";
        // 10 x 100 x 80% = 800: the dated price wins although the undated one is higher and was
        // inserted first.
        QTest::newRow("undated beside an older dated price") << QVariantList{QVariant(), QVariant(Day.addDays(-3))} << "800";
        QTest::newRow("undated beside only a later price") << QVariantList{QVariant(), QVariant(Day.addDays(1))} << "2000";
        // A price dated after the as-on date is not used even as a last resort, so the holding is
        // worth 0 here.
        QTest::newRow("only a later price: no value") << QVariantList{QVariant(Day.addDays(1))} << "0";
    }
    void securitiesAtAnUndatedPriceOnlyWithoutADatedOne()
    {
        QFETCH(QVariantList, dates);
        test::MarginCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {SHAREMST} (SH_CODE, VARIANCE) VALUES ('INFY', 80)"));
        // The undated price is 250, each dated one 100.
        for (const QVariant &d : dates)
            c.t->exec(QStringLiteral("INSERT INTO {SECURITYVALUEPRICE} (SCRIPCD, CLOSPRICE, VALUEDATE) VALUES ('INFY', ?, ?)"),
                      {d.isNull() ? 250 : 100, d});
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYDEPOSIT} (CLIENTCD, SCRIPCD, TRXDATE, DQTYCREDIT, DQTYDEBIT) "
                                 "VALUES ('C001', 'INFY', ?, 10, 0)"),
                  {Day.addDays(-5)});
        addMargin(c, QStringLiteral("C001"), 100000, 0);
        DepositOptions o = nothing();
        o.securityValue = true;
        updateDepositMargin(c.db(), runOf(o));
        QFETCH(QString, value);
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN FROM {CUMARGIN}")), QStringList{value});
    }

    // A column whose component is off is written 0 (it kept what it held);
    // an unconfigured link skips its component, says so, and writes 0 too.
    void switchedOffColumnsAreZero()
    {
        test::MarginCompany c;
        const qint64 id = addMargin(c, QStringLiteral("C001"), 5000, 0);
        // Columns are given values other than 0 beforehand, so a run that merely skipped a
        // switched-off component would leave them showing.
        c.t->exec(QStringLiteral("UPDATE {CUMARGIN} SET FDRVAL = 55, DPPOA = 66, BANKRECP = 77, COMBAL = 66, SECURITYCR = 55 "
                                 "WHERE MARGIN_ID = ?"),
                  {id});
        ledger(c, QStringLiteral("C001"), QVariant(), 100);
        DepositOptions o = nothing();
        o.finBalance = true;
        // The commodity balance is asked for while runOf sets no link for it. The run goes on with
        // the other components and reports this one in skipped and in the message.
        o.commodityBalance = true;
        const DepositRunResult r = updateDepositMargin(c.db(), runOf(o));
        QCOMPARE(r.skipped.size(), 1);
        QVERIFY(r.skipped.first().startsWith(QStringLiteral("Fin Bal of Commodity")));
        QVERIFY(r.message().contains(QStringLiteral("Fin Bal of Commodity")));
        // Those never written before (DEMVAL, MCXNSEBAL, BSEBAL) were left empty.
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN, FDRVAL, DPPOA, BANKRECP, COMBAL, SECURITYCR, DEMVAL, MCXNSEBAL, BSEBAL, "
                                       "MARGINCR FROM {CUMARGIN}")),
                 QStringList{QStringLiteral("100|0|0|0|0|0|0|0|0|0")});
    }

    // "Include MTM T1" ends the update with the T+1 funds pass in the same
    // run: the fresh deposit takes the MTM loss. Without a T+1 date the whole
    // update is refused before anything is written.
    void updateEndsWithTheFundsT1Pass_data()
    {
        QTest::addColumn<QDate>("t1");
        QTest::addColumn<QString>("row");
        // The ledger gives 300 and the MTM loss of 200 is credited on top, making 500, which stays
        // under the margin of 1000.
        QTest::newRow("with a T+1 date") << Day.addDays(1) << "500|300";
        // The old deposit 7 and the null MTM_T show that the refusal came before the deposits
        // themselves were written, not just before the T+1 pass.
        QTest::newRow("without a T+1 date") << QDate() << "7|-";
    }
    void updateEndsWithTheFundsT1Pass()
    {
        QFETCH(QDate, t1);
        QFETCH(QString, row);
        test::MarginCompany c;
        const qint64 id = addMargin(c, QStringLiteral("C001"), 1000, 7);
        c.t->exec(QStringLiteral("UPDATE {CUMARGIN} SET MTMLOSS = 200 WHERE MARGIN_ID = ?"), {id});
        ledger(c, QStringLiteral("C001"), QVariant(), 300);
        DepositOptions o = nothing();
        o.finBalance = o.includeMtmT1 = true;
        DepositRunInput in = runOf(o);
        in.nextWorkingDay = t1;
        try {
            const DepositRunResult r = updateDepositMargin(c.db(), in);
            // Together with the check in the handler this ties the outcome to the date: the run
            // may succeed with a valid one only, and be refused without one only.
            QVERIFY(t1.isValid() && r.mtmRan);
            QVERIFY2(r.message().contains(QStringLiteral("T+1 funds of 1 client(s) written, MTM loss credited on 1 row(s).")),
                     qPrintable(r.message()));
        } catch (const Refusal &e) {
            QVERIFY(!t1.isValid());
            QCOMPARE(c.count(QStringLiteral("{USER_ACTIVITY_LOG}")), 0);
        }
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN, MTM_T FROM {CUMARGIN}")), QStringList{row});
    }

    // K: the capital-market balance counts only with the sign of the kind
    // chosen; the margin account's balance is added whatever its sign.
    void capitalBalanceByItsKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("base");
        QTest::addColumn<QString>("k");
        // 500 in the capital market has the chosen sign and counts, plus 200 on the margin
        // account: 700.
        QTest::newRow("credit takes a credit") << int(BalanceKind::Credit) << 500 << "700";
        // The debit of 500 does not have the chosen sign and is left out whole, so just the margin
        // account's 200 remains.
        QTest::newRow("credit leaves a debit") << int(BalanceKind::Credit) << -500 << "200";
        QTest::newRow("debit takes a debit") << int(BalanceKind::Debit) << -500 << "-300";
        QTest::newRow("debit leaves a credit") << int(BalanceKind::Debit) << 500 << "200";
        QTest::newRow("both takes either") << int(BalanceKind::Both) << -500 << "-300";
    }
    void capitalBalanceByItsKind()
    {
        QFETCH(int, kind);
        QFETCH(int, base);
        test::MarginCompany c;
        // Declared after the company so that it is destroyed before it, C++ destroying locals in
        // reverse order.
        LinkedDb capdb(c, QStringLiteral("CAPDB"));
        const SegmentLink capital = capitalDatabase(c);
        // The case's base goes in as a debit or a credit by its sign. The 999 debited under
        // F&OMarg must not lower K with initMarginFo set, and the 7777 is dated after the as-on
        // date.
        c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN@CAPDB} VALUES ('C001', ?, NULL, ?, ?), ('C001', ?, 'F&OMarg', 999, 0), "
                                 "('MA1', ?, NULL, 0, 200), ('C001', ?, NULL, 0, 7777)"),
                  {Day, base < 0 ? -base : 0, base > 0 ? base : 0, Day, Day, Day.addDays(1)});
        c.t->exec(QStringLiteral("INSERT INTO {PARTYMST@CAPDB} (PAR_CODE, MARGINACCOUNT) VALUES ('C001', 'MA1')"));
        addMargin(c, QStringLiteral("C001"), 100000, 0);
        DepositOptions o = nothing();
        o.capitalBalance = o.capitalMarginAccount = o.initMarginFo = true;
        o.balanceKind = BalanceKind(kind);
        DepositRunInput in = runOf(o);
        in.links.nse = capital;
        QVERIFY(updateDepositMargin(c.db(), in).skipped.isEmpty());
        QFETCH(QString, k);
        QCOMPARE(depositComponent(c.db(), QStringLiteral("C001"), QStringLiteral("K")).toString(), k);
        // The cap only brings deposits down to the margin; a negative K is stored as it is, -300
        // included.
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN, CASHCR FROM {CUMARGIN}")), QStringList{k + QLatin1Char('|') + k});
    }

    // P: a holding under power of attorney at its closing rate's value; one
    // without a clearing rate was dropped before.
    void holdingWithoutAClearingRateStillCounts()
    {
        test::MarginCompany c;
        LinkedDb capdb(c, QStringLiteral("CAPDB")), dpdb(c, QStringLiteral("DPDB"));
        const SegmentLink capital = capitalDatabase(c);
        const QString dp = QStringLiteral("DPDB");
        c.t->exec(QStringLiteral("CREATE TABLE {HOLDINGMST@DPDB} (ISINCODE VARCHAR(12), CLIENTID VARCHAR(20), MAINDPID VARCHAR(10), "
                                 "HOLDING NUMERIC(18,4), BFACTYPE VARCHAR(2))"));
        c.t->exec(QStringLiteral("CREATE TABLE {PARA@DPDB} (DPCODE VARCHAR(10))"));
        c.t->exec(QStringLiteral("INSERT INTO {PARA@DPDB} VALUES ('IN300')"));
        // The third holding sits under IN999, which PARA does not list. Its 1000 shares would add
        // 50000 if the participant were not checked.
        c.t->exec(QStringLiteral("INSERT INTO {HOLDINGMST@DPDB} VALUES ('INE1', 'BO1', 'IN300', 10, '11'), "
                                 "('INE2', 'BO1', 'IN300', 4, '11'), ('INE1', 'BO1', 'IN999', 1000, '11')"));
        // Ties client C001 to the holdings of account BO1 and flags the power of attorney; the
        // holdings themselves know the account but not the client.
        c.t->exec(QStringLiteral("INSERT INTO {PARTYMST@CAPDB} (PAR_CODE, DPACCOUNTNO, POAFLAG) VALUES ('C001', 'BO1', 'Y')"));
        c.t->exec(QStringLiteral("INSERT INTO {SHAREMST@CAPDB} VALUES ('S1', 'INE1', 80), ('S2', 'INE2', 80)"));
        // The value uses this table's rate and percentage. The 80 in SHAREMST and the 19 and 30
        // that CLGRATE gives for S2 do not enter into it.
        c.t->exec(QStringLiteral("INSERT INTO {RATEFILE@CAPDB} VALUES ('S1', 'NN1', 100, 50, 'N'), ('S2', 'NN1', 20, 25, 'N')"));
        // S2 alone has a clearing rate. S1 has none and makes up 500 of the 520, so leaving it out
        // would show at once.
        c.t->exec(QStringLiteral("INSERT INTO {CLGRATE@CAPDB} VALUES ('S2', 'BR1', 19, 30)"));
        addMargin(c, QStringLiteral("C001"), 100000, 0);
        DepositOptions o = nothing();
        o.dpPoa = true;
        DepositRunInput in = runOf(o);
        in.links.nse = capital;
        in.links.dp = SegmentLink{dp, dp};
        // These numbers have to match the settlements the rates were entered under, NN1 in
        // RATEFILE and BR1 in CLGRATE.
        in.nseSettlementNo = QStringLiteral("NN1");
        in.bseSettlementNo = QStringLiteral("BR1");
        updateDepositMargin(c.db(), in);
        // 10 x 100 x 50% + 4 x 20 x 25%
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN, DPPOA FROM {CUMARGIN}")), QStringList{QStringLiteral("520|520")});
    }

    void depositRefusalsChangeNothing_data()
    {
        QTest::addColumn<QDate>("asOn");
        QTest::addColumn<QDate>("marginDate");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("message");
        QTest::newRow("no as-on date") << QDate() << Day << "NSE" << "Trade Date is Missing!";
        QTest::newRow("no margin date") << Day << QDate() << "NSE" << "Margin Date is Missing!";
        // The margins seeded below are all of Day, so the day after finds none. The message writes
        // that margin date out.
        QTest::newRow("no margins imported") << Day << Day.addDays(1) << "NSE" << "No client margins of NSE on 17-11-2026";
        QTest::newRow("client without settings") << Day << Day << "USE" << "have no settings on USE";
    }
    void depositRefusalsChangeNothing()
    {
        QFETCH(QDate, asOn);
        QFETCH(QDate, marginDate);
        QFETCH(QString, exchange);
        QFETCH(QString, message);
        test::MarginCompany c;
        addMargin(c, QStringLiteral("C001"), 5000, 1);
        // Both clients get margin rows on USE, so that case gets past the check for imported
        // margins and is refused for the missing settings.
        addMargin(c, QStringLiteral("C001"), 5000, 1, QStringLiteral("MG13"), QStringLiteral("USE"));
        addMargin(c, QStringLiteral("C002"), 5000, 1, QStringLiteral("MG13"), QStringLiteral("USE"));
        const QStringList before = c.snapshot(QStringLiteral("CUMARGIN"));
        DepositRunInput in = runOf(DepositOptions());
        in.asOnDate = asOn;
        in.marginDate = marginDate;
        in.exchange = exchange;
        try {
            updateDepositMargin(c.db(), in);
            QFAIL("not refused");
        } catch (const Refusal &e) {
            // The cases hold just a part of the text, hence the search instead of a comparison.
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
        QCOMPARE(c.snapshot(QStringLiteral("CUMARGIN")), before);
    }

    // A configured link whose database does not answer is refused before
    // anything is written, never read as nil.
    void linkThatDoesNotAnswerIsRefused()
    {
        test::MarginCompany c;
        addMargin(c, QStringLiteral("C001"), 5000, 1);
        const QStringList before = c.snapshot(QStringLiteral("CUMARGIN"));
        DepositOptions o = nothing();
        o.capitalBalance = true;
        DepositRunInput in = runOf(o);
        // No LinkedDb was set up under NOWHERE. The link is configured, though, so it is refused,
        // where a link left empty would merely be skipped.
        in.links.nse = SegmentLink{QStringLiteral("NOWHERE"), QStringLiteral("KOVRA")};
        QVERIFY_THROWS_EXCEPTION(Refusal, updateDepositMargin(c.db(), in));
        QCOMPARE(c.snapshot(QStringLiteral("CUMARGIN")), before);
    }

    // A failure at any statement of the run leaves every row as it was:
    // before, the clients worked out before the failure stayed written.
    void failedRunWritesNothing()
    {
        test::MarginCompany c;
        for (const char *client : {"C001", "C002"}) {
            addMargin(c, QString::fromLatin1(client), 5000, 1);
            ledger(c, QString::fromLatin1(client), QVariant(), 100);
        }
        const QStringList before = c.snapshot(QStringLiteral("CUMARGIN"));
        DepositOptions o;
        o.finBalance = o.cashMargin = o.mcxBalance = o.unclearedCheques = o.bankReceipts = true;
        // Fails the run at its statements 4, 7, 10, 13 and 16 in turn, each time on the same rows,
        // which works only because the failed run before it left nothing behind.
        for (int n = 4; n <= 16; n += 3) {
            const qint64 start = c.db().statementCount();
            c.db().failStatement(n);
            try {
                updateDepositMargin(c.db(), runOf(o));
            } catch (const std::exception &) {
            }
            // Switches the failure off before the snapshot is read, so that it cannot strike the
            // statements of the check itself.
            c.db().failStatement(0);
            QVERIFY(c.db().statementCount() > start);
            // Also catches a run that did not fail: its deposits would be 100 instead of the 1
            // stored at the start.
            QCOMPARE(c.snapshot(QStringLiteral("CUMARGIN")), before);
        }
        // The same run without a failure now succeeds, so the earlier ones left nothing that
        // blocks a later update.
        updateDepositMargin(c.db(), runOf(o));
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN FROM {CUMARGIN}")),
                 (QStringList{QStringLiteral("100"), QStringLiteral("100")}));
    }

    // The settlements in force before the as-on date: the latest period that
    // starts strictly before it, NSE ("NN") and BSE ("BR") apart.
    void settlementsInForceBeforeTheAsOnDate_data()
    {
        QTest::addColumn<QDate>("asOn");
        QTest::addColumn<QString>("nse");
        QTest::addColumn<QString>("bse");
        // NN2026064 starts on 1 April itself and is passed over for the period that began on 31
        // March.
        QTest::newRow("a period starting that day is not yet in force") << QDate(2026, 4, 1) << "NN2026063" << "BR2026063";
        QTest::newRow("the next day takes it") << QDate(2026, 4, 2) << "NN2026064" << "BR2026063";
        // With no earlier period the result is an empty text for both exchanges, not an error.
        QTest::newRow("before every period") << QDate(2026, 3, 30) << "" << "";
    }
    void settlementsInForceBeforeTheAsOnDate()
    {
        QFETCH(QDate, asOn);
        test::MarginCompany c;
        LinkedDb capdb(c, QStringLiteral("CAPDB"));
        const SegmentLink capital = capitalDatabase(c);
        c.t->exec(QStringLiteral("CREATE TABLE {SETTFILE@CAPDB} (SETTNO VARCHAR(20), PERIODFROM DATE)"));
        // The XX row starts early enough and has the highest number, but its prefix belongs to
        // neither exchange, so it must not be picked for one.
        c.t->exec(QStringLiteral("INSERT INTO {SETTFILE@CAPDB} VALUES ('NN2026063', ?), ('NN2026064', ?), ('BR2026063', ?), "
                                 "('XX2026099', ?)"),
                  {QDate(2026, 3, 31), QDate(2026, 4, 1), QDate(2026, 3, 31), QDate(2026, 3, 31)});
        const Settlements s = settlementsBefore(c.db(), capital, asOn);
        QTEST(s.nse, "nse");
        QTEST(s.bse, "bse");
    }

};

} // namespace margindesktest

// Registers the operator under the name given to raceOperators as a string; the two have to agree
// for the child processes to find it.
KOVRA_CHILD(depositOperator, margindesktest::depositOperator)
using margindesktest::MarginDeskTest;
KOVRA_TEST(MarginDeskTest)
#include "MarginDeskTest.moc"
