/*
 * Checks the trial balance, the balance sheet and profit and loss, the debtors list and the
 * payment control reports against small books whose figures are worked out by hand. Tests that
 * need books build fresh ones, post the extra lines they are about, then compare figures, row
 * order, refusal texts or golden files. The helpers turn a query's result into a map by account
 * code, so a figure can be looked up whatever the row order; where the order matters it is
 * collected apart. The payment control books add to the trial books and hold the database clock on
 * their own day for as long as they live. Some tests set environment variables that the queries
 * read, and must clear them again before the next test runs.
 */
#include "TrialBooks.h"
#include "TestMain.h"

#include "accounts/PaymentControl.h"
#include "accounts/TrialBalance.h"
#include "common/Lookups.h"
#include "db/Clock.h"
#include "report/TextReport.h"

#include <QTemporaryDir>

#include <tuple>

#include <quazip/quazipfile.h>

#include "../report/SheetReader.h"

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace {

// The day the books are closed on. The range tests end on it too, so the closings of both modes
// can be compared account by account.
const QDate kAsOn(2024, 4, 30);

// Leaves the asOn flag at its default, which is the mode range() switches off. A null date is
// passed through as it is, which the refusal test relies on.
TrialArgs asOn(const QDate &d = kAsOn)
{
    TrialArgs a;
    a.asOnDate = d;
    return a;
}

// Clears asOn so that from and to are the dates that count. Nothing is checked here, so null and
// inverted dates reach trialQuery, which has to refuse them.
TrialArgs range(const QDate &from, const QDate &to)
{
    TrialArgs a;
    a.asOn = false;
    a.from = from;
    a.to = to;
    return a;
}

// The amounts of one account. trialOf fills the fields by position from a braced list, so their
// order has to match the order of the columns read there: opening, debit, credit, final debit,
// final credit.
struct TrialLine {
    Decimal opening, debit, credit, finalDebit, finalCredit;
    // Credit counts as positive: an account with a final debit of 240 and no final credit closes
    // at -240, that is, it owes 240. GetLedgerBalance is compared under the same sign.
    Decimal closing() const { return finalCredit - finalDebit; }
};

// Runs the trial query and keys its rows by account code. A code that came twice would keep its
// last row, and keys() comes back sorted by code, not in the query's order.
QMap<QString, TrialLine> trialOf(db::Database &db, const TrialArgs &a)
{
    QMap<QString, TrialLine> out;
    const BuiltQuery q = trialQuery(db, a);
    auto r = db.query(q.sql, q.binds);
    while (r.next())
        out[r.text(QStringLiteral("CODE"))] = {r.decimal(QStringLiteral("OPBAL")), r.decimal(QStringLiteral("DEBIT")),
                                               r.decimal(QStringLiteral("CREDIT")), r.decimal(QStringLiteral("FINALDEBIT")),
                                               r.decimal(QStringLiteral("FINALCREDIT"))};
    return out;
}

// Final debits less final credits over all accounts: nil when the books balance. The sign is the
// reverse of closing(), so one debit of 10 without its contra gives +10.
Decimal differenceOf(const QMap<QString, TrialLine> &t)
{
    Decimal d;
    for (const auto &l : t)
        d += l.finalDebit - l.finalCredit;
    return d;
}

// A part that cannot be opened comes back as an empty array, so a missing part shows later as
// missing cells rather than as an error here.
QByteArray zipPart(const QString &zip, const QString &name)
{
    QuaZipFile f(zip, name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The cells of a workbook, one "row,col: value" a line.
QString sheetDump(const QString &path)
{
    // The lambda binds the workbook's path, so the reader asks for parts by their name inside the
    // archive.
    const Sheet sheet = readSheet([&](const QString &e) { return zipPart(path, e); });
    QStringList lines;
    for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it)
        lines << QStringLiteral("%1,%2: %3").arg(it.key().first).arg(it.key().second).arg(it.value());
    // The last line ends in a line break as well, so a sheet without cells gives a single line
    // break and not an empty text. The golden files have to be kept the same way.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The payment control books: the trial books with margins, trades, prices,
// the day's bills, cash margin and an unreleased voucher.
struct PcrBooks : TrialBooks {
    // The days in debit count to the database's date: the day of the books.
    db::ScopedClock clock{QDateTime(QDate(2024, 4, 10), QTime(10, 30))};
    // The base class builds the trial books first, then the clock member is set, then this body
    // runs. The rows below are therefore written with the clock already on 10-04-2024.
    PcrBooks()
    {
        auto &d = db();
        // Bills, margins, trades and the closing price all carry this day. It has to stay equal to
        // the clock's day and to the trade date in args(), or the expected figures fall apart.
        const QDate day(2024, 4, 10);
        // The report lists clients with a PAN.
        d.exec(QStringLiteral("UPDATE {CUPARTYMST} SET ITAXNO = 'AAAPA1234A' WHERE PAR_CODE IN ('C001', 'CM01')"));
        // The account that holds C002's cash margin. It counts for C002 through the
        // CASHMARGINACCOUNTCODE set below, not through its name.
        account(QStringLiteral("SM-C002"), QStringLiteral("SM-Cash margin of Ravi"), QStringLiteral("Current Liabilities"),
                QStringLiteral("Margin Accounts"));
        // C001's opening balance in the payment control figures: with vouchers of -300 and profit
        // of 280 it brings the net to -120.
        d.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, OPBAL) VALUES ('C001', 'NSE', -100)"));
        d.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, OPBAL, CASHMARGINACCOUNTCODE) "
                              "VALUES ('C002', 'NSE', 0, 'SM-C002')"));
        // With the receipt of 150 below, this opening of 30 makes C002's cash margin 180 in
        // paymentControlQuery. The figure of paymentControl2Query is 150, without the opening.
        d.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, OPBAL) VALUES ('SM-C002', 'NSE', 30)"));
        pair("SM-C002", "HDFC01", QDate(2024, 4, 9), "0", "150", "Cash margin", "CMV1-0904", "V");
        // the day's bill of C001 against the clearing member, and the firm's margin
        pair("C001", "CM01", day, "0", "80", "Daily MTM", "DLYMTM/C001-1004", "F", "DLYMTM");
        // The 60 debited to the client here agrees with the -60 in the initial margin column of
        // CM01's line; C001's own initial margin comes from the margin table instead.
        pair("C001", "DM-C001", day, "60", "0", "Margin", "F&OMarg", "M");
        // Inserts one margin row. The columns text and the value list must have the same length,
        // since one placeholder is made per value; a null type is stored as a NULL FILETYPE.
        auto margin = [&](const char *client, const char *exchange, const QVariant &type, const char *columns, const QVariantList &v) {
            d.exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, CLIENTCD, EXCHANGE, FILETYPE, %1) VALUES (?, ?, ?, ?, %2)")
                       .arg(QString::fromLatin1(columns), QStringList(v.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                   QVariantList{day, QString::fromLatin1(client), QString::fromLatin1(exchange), type} + v);
        };
        margin("C001", "NSE", QVariant(), "MARGIN", {2000});
        // Three different amounts, so that the result tells which columns were added.
        // paymentControlQuery gives C002 a margin of 100 + 400 = 500, paymentControl2Query gives
        // 999 + 100 = 1099.
        margin("C002", "MCX", QStringLiteral("MG13"), "MARGIN, SPLMGN, REGMGN", {999, 100, 400});
        // A margin of another file type, which must not count. If it did, C002's 500 would become
        // 1277, and the run for NSE alone would show 777 instead of nil.
        margin("C002", "NSE", QStringLiteral("MG17"), "MARGIN", {777});
        margin("XYZ02", "BSE", QStringLiteral("MG13"), "MARGIN", {300});
        // Inserts one trade of C002. A null status is stored as NULL, which marks the day's own
        // trade here, as against the rows with BF and CF.
        auto trade = [&](const char *status, int qty, const char *price, const char *brok, const QDate &expiry) {
            d.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE, TRADE_DATE, EXCHANGE, TRADESTATUS, TRN_QTY, TRADEPRICE, "
                                  "MULTIPLIER, TRN_BROK, SECURITYNAME, EXPIRYDATE) VALUES ('C002', ?, 'NSE', ?, ?, ?, 1, ?, "
                                  "'NIFTY24APR', ?)"),
                   {day, status ? QVariant(QString::fromLatin1(status)) : QVariant(), qty, QString::fromLatin1(price),
                    QString::fromLatin1(brok), expiry});
        };
        // A sale of 10 at 100 gives the turnover of 1000, so the quantity counts without its sign.
        // Its brokerage of 5 is the only one in these trades.
        trade(nullptr, -10, "100", "5", QDate(2024, 4, 25));
        // 4 at 90 would add 360 to the turnover; the expected figure stays at 1000, so rows with
        // this status are kept out of it.
        trade("BF", 4, "90", "0", QDate(2024, 4, 25));
        // The row has no price of its own. The exposure is valued at the day's closing price
        // below: 10 x 110 = 1100. The next row would add 330 if its expiry were overlooked.
        trade("CF", 10, "0", "0", QDate(2024, 4, 25));
        trade("CF", 3, "0", "0", QDate(2024, 4, 10)); // expires on the day: no exposure
        d.exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, CLOSPRICE) VALUES (?, 'NSE', 'NIFTY24APR', 110)"),
               {day});
        // A voucher dated two days after the trade date but before the financial date. It shows as
        // 250 in the column of unreleased vouchers and leaves C001's voucher figure at -300.
        d.exec(QStringLiteral("INSERT INTO {VOUFILE} (EXCHANGE, VOUDATE, VOUNO, CLIENTCODE, DEBIT, CREDIT, CONTROLNO) "
                              "VALUES ('NSE', '2024-04-12', 'UnPosted', 'C001', 0, 250, 9001)"));
    }

    // The common choices of the payment control tests. Each caller gets its own copy and changes
    // the fields its case is about. The function is static, so it can be used without building
    // books.
    static PaymentControlArgs args()
    {
        PaymentControlArgs a;
        a.tradeDate = QDate(2024, 4, 10);
        a.financialDate = QDate(2024, 4, 30);
        return a;
    }
};

// Runs the payment control query and keeps its rows by client code, which is column 2. The map
// sorts by code, so the order of the report is lost unless a list is given to receive it.
QMap<QString, QVariantList> pcrRows(db::Database &db, const PaymentControlArgs &a, QStringList *order = nullptr)
{
    QMap<QString, QVariantList> out;
    const BuiltQuery q = paymentControlQuery(db, a);
    auto r = db.query(q.sql, q.binds);
    while (r.next()) {
        QVariantList v;
        // All 17 columns are kept: the branch is in column 0, and columns 4 to 16 are the thirteen
        // figures the tests compare as one text.
        for (int i = 0; i < 17; ++i)
            v << r.value(i);
        out[r.text(2)] = v;
        if (order)
            *order << r.text(2);
    }
    return out;
}

// Joins the columns from and to, both included, into one line. Going through Decimal gives an
// amount one text form whatever type the database driver returned for it.
QString figures(const QVariantList &row, int from, int to)
{
    QStringList f;
    for (int i = from; i <= to; ++i)
        f << Decimal::fromVariant(row.value(i)).toString();
    return f.join(QLatin1Char(' '));
}

} // namespace

// The table of refused choices carries TrialArgs through QTest::addColumn and QFETCH, which need
// it as a meta type. The macro has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(kovra::accounts::TrialArgs)

class TrialTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The trial difference is nil as on a date and over a range, and every
    // account's closing equals its ledger.
    void balancedBooksShowNoDifference()
    {
        // The as-on map is used again further down as the measure for the range, so both are read
        // from the same unchanged books.
        TrialBooks b;
        const auto on = trialOf(b.db(), asOn());
        QCOMPARE(differenceOf(on), Decimal(0));
        QVERIFY(!on.contains(QStringLiteral("CM01"))); // nil balances left out
        for (auto it = on.cbegin(); it != on.cend(); ++it) {
            // The ledger is a second way to the same figure: the trial query must close each
            // listed account at the balance GetLedgerBalance finds for the day.
            Decimal ledger = GetLedgerBalance(b.db(), it.key(), QStringLiteral("All"), kAsOn, kAsOn);
            // The bill detail is no ledger line, so the trial shows 200 more debit than the
            // ledger: the ledger has -25, the trial closes at -225.
            if (it.key() == QLatin1String("SHDIFF"))
                ledger -= 200; // the bill detail of the difference account
            QCOMPARE(it.value().closing(), ledger);
        }
        QCOMPARE(on.value(QStringLiteral("C001")).opening, Decimal(-100));
        QCOMPARE(on.value(QStringLiteral("C001")).closing(), Decimal(-240));
        // the opening posting dated after the as-on date does not count
        QCOMPARE(on.value(QStringLiteral("ABC01")).closing(), Decimal(-100));
        QCOMPARE(on.value(QStringLiteral("CAP01")).closing(), Decimal(10100));
        // the line without narration counts
        QCOMPARE(on.value(QStringLiteral("RENT01")).debit, Decimal(75));

        // a range: what lies before it is brought forward, the difference account's bill detail too
        const auto r = trialOf(b.db(), range(QDate(2024, 4, 5), kAsOn));
        // The openings must balance as well as the movements. If the bill detail before 05-04 were
        // not brought forward, the range would be out by 200.
        QCOMPARE(differenceOf(r), Decimal(0));
        QCOMPARE(r.value(QStringLiteral("SHDIFF")).opening, Decimal(-200));
        QCOMPARE(r.value(QStringLiteral("SHDIFF")).debit, Decimal(25));
        QCOMPARE(r.value(QStringLiteral("C001")).opening, Decimal(100)); // -100 opening + 200 bill
        // A range that ends on the same day must close like the as-on trial. An account missing
        // from the range would read as a zero line and fail, as the as-on map holds no nil
        // balances.
        for (auto it = on.cbegin(); it != on.cend(); ++it)
            QCOMPARE(r.value(it.key()).closing(), it.value().closing());
        // nil balances kept when asked
        TrialArgs keep = asOn();
        // The accounts that come in now close at nil, so they may lengthen the list but cannot
        // move the difference.
        keep.ignoreNil = false;
        QCOMPARE(differenceOf(trialOf(b.db(), keep)), Decimal(0));
        // margin postings left out on request: the account's margin lines go
        TrialArgs noMargin = asOn();
        noMargin.showMargin = false;
        QCOMPARE(trialOf(b.db(), noMargin).value(QStringLiteral("C001")).debit, Decimal(300));
        // opening balances only
        TrialArgs openings = asOn();
        // The capital account has no movement in these books: its opening alone is the 10100 it
        // also closes at.
        openings.openingOnly = true;
        const auto o = trialOf(b.db(), openings);
        QCOMPARE(o.value(QStringLiteral("CAP01")).opening, Decimal(10100));
        QCOMPARE(differenceOf(o), Decimal(0));
        // branch and group narrow the accounts
        TrialArgs pune = asOn();
        pune.branch = QStringLiteral("PUNE");
        // The keys are compared in the map's sorted order, so this says which accounts are listed,
        // not how the query orders them.
        QCOMPARE(trialOf(b.db(), pune).keys(), (QList<QString>{QStringLiteral("ABC01"), QStringLiteral("XYZ02")}));
        TrialArgs capital = asOn();
        capital.group = QStringLiteral("Capital");
        QCOMPARE(trialOf(b.db(), capital).keys(), QList<QString>{QStringLiteral("CAP01")});
    }

    // An account whose lines add up to nil is left out on both engines: on
    // SQLite its REAL sums left a residue in the last bits, and the account
    // was listed with a nil balance.
    void nilSumOfFractionsIsLeftOut()
    {
        TrialBooks b;
        ++b.control;
        // In binary floating point 0.1 + 0.2 - 0.3 leaves about 5.6E-17, not zero. These three
        // amounts therefore show whether the query rounds or adds exactly before it tests for nil.
        b.entry("CM01", QDate(2024, 4, 11), "0.1", "0", "fees", "J1", "J");
        b.entry("CM01", QDate(2024, 4, 11), "0.2", "0", "fees", "J1", "J");
        b.entry("CM01", QDate(2024, 4, 11), "0", "0.3", "fees", "J1", "J");
        QVERIFY(!trialOf(b.db(), asOn()).contains(QStringLiteral("CM01")));
    }

    // A difference account with bill detail rows and no ledger line of its
    // own still has its line, as on a date and over a range, and the grid
    // totals it.
    void differenceAccountWithoutLedgerLines()
    {
        TrialBooks b;
        auto &d = b.db();
        // The account has no posting, so it can come into the trial through the bill detail alone.
        // The update below makes it the difference account of BSE.
        b.account(QStringLiteral("SHDIFF2"), QStringLiteral("Share Difference BSE"), QStringLiteral("Share Diff A/c"));
        d.exec(QStringLiteral("UPDATE {CUPARA} SET SHDIFFACCOUNT = 'SHDIFF2' WHERE EXCHANGE = 'BSE'"));
        // One bill before 05-04 and one after it, so that the range below has to split them
        // between the opening and the movement.
        for (const auto &[day, dr, cr] : {std::tuple(QDate(2024, 4, 2), 30, 0), std::tuple(QDate(2024, 4, 8), 0, 12)})
            d.exec(QStringLiteral("INSERT INTO {CUSTOCKTRN} (EXCHANGE, WDATE, DEBIT, CREDIT) VALUES ('BSE', ?, ?, ?)"), {day, dr, cr});
        // value() returns a line of zeros for a code that is not there, so a missing account fails
        // the amounts below instead of stopping the test.
        const TrialLine on = trialOf(d, asOn()).value(QStringLiteral("SHDIFF2"));
        QCOMPARE(on.debit, Decimal(30));
        QCOMPARE(on.credit, Decimal(12));
        QCOMPARE(on.closing(), Decimal(-18));
        const TrialLine r = trialOf(d, range(QDate(2024, 4, 5), kAsOn)).value(QStringLiteral("SHDIFF2"));
        // The debit of 30 on 02-04 lies before the range and moves into the opening as -30; the 12
        // of 08-04 stays a movement. Both ways close at -18.
        QCOMPARE(r.opening, Decimal(-30));
        QCOMPARE(r.debit, Decimal(0));
        QCOMPARE(r.credit, Decimal(12));
        QCOMPARE(differenceOf(trialOf(d, asOn())), Decimal(18)); // no contra: the difference
        const auto rows = trialGridRows(d, asOn(), b.ctx.compPrefix);
        // Column 9 is the final credit. An excess of debits is written there, on the side that is
        // short, so the two sides would meet.
        QCOMPARE(rows.last().cells.value(9), QStringLiteral("18.00"));
    }

    // A posting without its contra shows as the trial difference.
    void brokenPostingShowsAsDifference()
    {
        TrialBooks b;
        // entry() posts one line, where pair() also posts the contra; that missing half is what
        // this test needs.
        b.entry("C001", QDate(2024, 4, 11), "10", "0", "one-sided", "X1", "V");
        QCOMPARE(differenceOf(trialOf(b.db(), asOn())), Decimal(10));
        const auto rows = trialGridRows(b.db(), asOn(), b.ctx.compPrefix);
        // The difference row stands last in the grid, with or without a difference to show.
        QCOMPARE(rows.last().kind, TrialGridRow::Difference);
        QCOMPARE(rows.last().cells.value(9), QStringLiteral("10.00"));
    }

    // Each row has one wrong choice, so its text shows which check refused it. The values must
    // follow the order of the columns declared first.
    void badChoicesRefused_data()
    {
        QTest::addColumn<TrialArgs>("args");
        QTest::addColumn<QString>("refusal");
        // The null date stands for an empty date field on the form.
        QTest::newRow("empty as-on date") << asOn(QDate()) << QStringLiteral("Enter the As On Date (dd-mm-yyyy).");
        QTest::newRow("inverted range") << range(QDate(2024, 4, 30), QDate(2024, 4, 1)) << QStringLiteral("Invalid Date Range!");
        QTest::newRow("empty from") << range(QDate(), QDate(2024, 4, 1)) << QStringLiteral("Enter the From date (dd-mm-yyyy).");
        TrialArgs branch = asOn();
        branch.branch = QStringLiteral("GOA");
        QTest::newRow("unknown branch") << branch << QStringLiteral("The branch \"GOA\" does not exist.");
        TrialArgs group = asOn();
        group.group = QStringLiteral("Assets");
        QTest::newRow("unknown group") << group << QStringLiteral("No account belongs to the group \"Assets\".");
    }
    void badChoicesRefused()
    {
        QFETCH(TrialArgs, args);
        QFETCH(QString, refusal);
        TrialBooks b;
        // The refusal comes while the query is being built; no statement has to be run to get it.
        QCOMPARE(refusalOf([&] { trialQuery(b.db(), args); }), refusal);
    }

    // The equity segment's blocks: its stock rows meet their own exchange's parameter row only.
    void equitySegmentBlocks()
    {
        TrialBooks b;
        // The name takes the last eight characters of the test's own owner, so that test owners
        // that differ there do not share an equity schema.
        const QString link = QStringLiteral("EQ") + b.t.owner().right(8);
        qputenv("KOVRA_EQUITYLINK", link.toLatin1());
        TrialArgs a = asOn();
        a.includeEquity = true;
        // At this point the link is named but leads nowhere. The equity blocks must be dropped
        // without an error, leaving as many accounts as a trial without them.
        QCOMPARE(trialOf(b.db(), a).size(), trialOf(b.db(), asOn()).size()); // no link: left out quietly
        // The link is a schema on PostgreSQL and an attached database file on the other engine.
        // Either has to exist before the tables below can be created in it.
        if (TestDb::onPostgres())
            b.db().exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(b.db().schemaOf(link)));
        else
            b.db().attachOwner(link, QDir(b.t.folder()).filePath(QStringLiteral("equity.db")));
        auto &d = b.db();
        d.exec(QStringLiteral("CREATE TABLE {PARTYTRN@%1} (PARTY_CD VARCHAR(10), WDATE DATE, NARR VARCHAR(250), DEBIT NUMERIC(18,4), "
                              "CREDIT NUMERIC(18,4))")
                   .arg(link));
        d.exec(QStringLiteral("CREATE TABLE {PARTYMST@%1} (PAR_CODE VARCHAR(10), PAR_NAME VARCHAR(100), OP_BAL NUMERIC(18,4), "
                              "GROUPCODE VARCHAR(50), GROUPLEVEL1 VARCHAR(50), GROUPLEVEL2 VARCHAR(50), BRANCHIND VARCHAR(10))")
                   .arg(link));
        d.exec(QStringLiteral("CREATE TABLE {STOCKTRN@%1} (SDATE DATE, EXCHANGE VARCHAR(10), DEBIT NUMERIC(18,4), CREDIT NUMERIC(18,4))")
                   .arg(link));
        d.exec(QStringLiteral("CREATE TABLE {PARA@%1} (EXCHANGE VARCHAR(10), SHDIFFACCOUNT VARCHAR(10))").arg(link));
        // The inserts name no columns, so the values depend on the column order in the CREATE
        // statements above. The openings of 500 and -500 cancel, which keeps the equity books
        // balanced.
        d.exec(QStringLiteral("INSERT INTO {PARTYMST@%1} VALUES ('EQ1', 'Equity Client', 500, 'Sundry Debtors/Creditors', "
                              "'Sundry Debtors', NULL, 'HO')")
                   .arg(link));
        d.exec(QStringLiteral("INSERT INTO {PARTYMST@%1} VALUES ('EQCAP', 'Equity Capital', -500, 'Capital', 'Capital Account', NULL, 'HO')")
                   .arg(link));
        d.exec(QStringLiteral("INSERT INTO {PARTYMST@%1} VALUES ('EQDIFF', 'Equity Difference', 0, 'Share Diff A/c', NULL, NULL, 'HO')")
                   .arg(link));
        d.exec(QStringLiteral("INSERT INTO {PARTYMST@%1} VALUES ('EQDIFF2', 'Equity Difference 2', 0, 'Share Diff A/c', NULL, NULL, 'HO')")
                   .arg(link));
        d.exec(QStringLiteral("INSERT INTO {PARA@%1} VALUES ('NSE', 'EQDIFF')").arg(link));
        // A second parameter row with a difference account of its own. If stock rows were joined
        // without regard to the exchange, the 70 of NSE would be booked to both accounts.
        d.exec(QStringLiteral("INSERT INTO {PARA@%1} VALUES ('BSE', 'EQDIFF2')").arg(link));
        d.exec(QStringLiteral("INSERT INTO {PARTYTRN@%1} VALUES ('EQ1', '2024-04-04', 'equity bill', 0, 70)").arg(link));
        d.exec(QStringLiteral("INSERT INTO {STOCKTRN@%1} VALUES ('2024-04-04', 'NSE', 70, 0)").arg(link));
        const auto t = trialOf(d, a);
        // The variable and the schema are cleared before the first comparison. A failing QCOMPARE
        // returns from the test at once and would leave both behind for the tests that follow.
        qunsetenv("KOVRA_EQUITYLINK");
        if (TestDb::onPostgres())
            d.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(d.schemaOf(link)));
        // The opening of 500 and the bill of 70, both in the client's favour. The stock row puts
        // the same 70 on the difference account as a debit.
        QCOMPARE(t.value(QStringLiteral("EQ1")).closing(), Decimal(570));
        QCOMPARE(t.value(QStringLiteral("EQDIFF")).closing(), Decimal(-70));
        // No stock row belongs to BSE, so this account stays at nil and is left out of the trial.
        QVERIFY(!t.contains(QStringLiteral("EQDIFF2")));
        QCOMPARE(differenceOf(t), Decimal(0));
    }

    // Totals of the grid: sub groups close when the group changes, grand totals, the difference.
    void gridTotals()
    {
        TrialBooks b;
        const auto rows = trialGridRows(b.db(), asOn(), b.ctx.compPrefix);
        QStringList shape;
        // An account is shown by its code in column 3, a total by its label in column 4. The
        // joined text then checks the order of accounts and totals in one comparison.
        for (const auto &r : rows)
            shape << (r.kind == TrialGridRow::Account ? r.cells.value(3) : r.cells.value(4));
        // An account without a sub group still gets its sub group total, with nothing after the
        // dash. The trailing blanks of the stored group name Loans are kept, and an empty row
        // stands before the grand total and before the difference.
        QCOMPARE(shape.join(QLatin1Char('|')),
                 QStringLiteral("CAP01|* Group Totals-Capital Account|* Main Group Totals-Capital|"
                                "HDFC01|* Group Totals-Bank Accounts|CASH01|* Group Totals-Cash in Hand|"
                                "* Main Group Totals-Current Assets|"
                                "CTRL01|* Group Totals-Exchange Control|DM-C001|* Group Totals-Margin Accounts|"
                                "* Main Group Totals-Current Liabilities|"
                                "RENT01|* Group Totals-Indirect Expenses|* Main Group Totals-Expenditure|"
                                "LOAN01|* Group Totals-Secured Loans|* Main Group Totals-Loans  |"
                                "BRK01|* Group Totals-Direct Income|* Main Group Totals-Revenue|"
                                "SHDIFF|* Group Totals-|* Main Group Totals-Share Diff A/c|"
                                "ABC01|C001|C002|XYZ02|* Group Totals-Sundry Debtors|* Main Group Totals-Sundry Debtors/Creditors|"
                                "|* Grand Totals ||* Trial Difference "));
        // The last three rows are the grand total, an empty row and the difference. The sums count
        // from the opening, so 3 and 4 are the final debit and the final credit.
        const TrialGridRow &grand = rows.at(rows.size() - 3);
        QCOMPARE(grand.sums.value(3), grand.sums.value(4));
        QCOMPARE(rows.last().cells.value(9), QStringLiteral("0.00"));
    }

    // The grid lists the accounts in the order of the sorted statement, on
    // each engine: missing groups and names where the engine puts nulls,
    // accented and other-script names, a trailing blank, one name twice.
    void gridFollowsTheSortedStatement()
    {
        TrialBooks b;
        // ZA4 and ZA5 begin with a four-byte and a three-byte UTF-8 character, a pair that sorts
        // one way by bytes and can sort the other way by UTF-16 units. ZA9 stands before ZA8 under
        // the same name, so the order of insertion cannot pass for the order by code.
        const QList<std::tuple<const char *, QString, QVariant, QVariant>> accounts{
            {"ZA1", QStringLiteral("eclair"), QStringLiteral("Zeta"), QVariant()},
            {"ZA2", QStringLiteral("\u00c9clair"), QStringLiteral("Zeta"), QVariant()},
            {"ZA3", QStringLiteral("Zebra"), QStringLiteral("Zeta"), QStringLiteral("Sub")},
            {"ZA4", QString::fromUtf8("\xf0\x9d\x84\x9e clef"), QStringLiteral("Zeta"), QStringLiteral("Sub")},
            {"ZA5", QString::fromUtf8("\xef\xbf\xa6 won"), QStringLiteral("Zeta"), QStringLiteral("Sub")},
            {"ZA6", QStringLiteral("a "), QStringLiteral("Zeta"), QStringLiteral("Sub")},
            {"ZA7", QStringLiteral("a"), QStringLiteral("Zeta"), QStringLiteral("Sub")},
            {"ZA9", QStringLiteral("Same"), QStringLiteral("Zeta"), QStringLiteral("Sub")},
            {"ZA8", QStringLiteral("Same"), QStringLiteral("Zeta"), QStringLiteral("Sub")},
            {"ZB1", QStringLiteral("No group"), QVariant(), QStringLiteral("Sub")},
            {"ZB2", QString(), QVariant(), QVariant()},
        };
        int n = 0;
        for (const auto &[code, name, group, sub] : accounts) {
            b.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, GROUPCODE, GROUPLEVEL1) VALUES (?, ?, ?, ?)"),
                        {QString::fromLatin1(code), name, group, sub});
            // Each account needs a posting, since nil balances are left out of the trial. The
            // temporary voucher number lives until the call returns, so its constData() pointer
            // holds for that long.
            b.pair(code, "CASH01", QDate(2024, 4, 12), "1", "0", "order", QByteArray("K").append(QByteArray::number(++n)).constData(), "J");
        }
        QStringList expected;
        {
            // The expected order comes from the database itself and is not written down, because
            // engines place nulls and accented letters differently. The block ends this result
            // before the grid runs its own query.
            const BuiltQuery q = sortedTrialQuery(b.db(), asOn(), b.ctx.compPrefix);
            auto r = b.db().query(q.sql, q.binds);
            while (r.next())
                expected << r.text(QStringLiteral("CODE"));
        }
        QStringList seen;
        for (const auto &r : trialGridRows(b.db(), asOn(), b.ctx.compPrefix))
            if (r.kind == TrialGridRow::Account)
                seen << r.cells.value(3);
        QCOMPARE(seen, expected);
        // Equal lists alone would not show an account that both sides left out; this one has
        // neither a name nor a group.
        QVERIFY(seen.contains(QStringLiteral("ZB2")));
    }

    // Numbers in names and codes count as numbers: accounts 1, 10, 11 and 2
    // used to follow each other.
    void gridCountsNumbersInNamesAndCodes()
    {
        TrialBooks b;
        int n = 0;
        // The accounts are inserted out of order, and the last three share a name so that their
        // codes decide.
        for (const auto &[code, name] : {std::pair("C0010", "Client 10"), std::pair("C0002", "Client 2"), std::pair("C0001", "Client 1"),
                                        std::pair("X10", "Same"), std::pair("X9", "Same"), std::pair("X09", "Same")}) {
            b.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, GROUPCODE, GROUPLEVEL1) VALUES (?, ?, 'Debtors', 'Clients')"),
                        {QString::fromLatin1(code), QString::fromLatin1(name)});
            b.pair(code, "CASH01", QDate(2024, 4, 12), "1", "0", "n", QByteArray("N").append(QByteArray::number(++n)).constData(), "J");
        }
        QStringList seen;
        // The group holds just the accounts added here, so the accounts already in the books stay
        // out of the list.
        for (const auto &r : trialGridRows(b.db(), asOn(), b.ctx.compPrefix))
            if (r.kind == TrialGridRow::Account && r.cells.value(0) == QLatin1String("Debtors"))
                seen << r.cells.value(3);
        // The names go 1, 2, 10. Under the equal name the codes go 9, 09, 10: X9 and X09 are the
        // same number, and the one without the leading zero comes first.
        QCOMPARE(seen, (QStringList{"C0001", "C0002", "C0010", "X9", "X09", "X10"}));
    }

    // Each cell rounds half away from zero, and totals add the exact amounts,
    // not the rounded cells.
    void gridRoundsCellsAndTotalsExactAmounts()
    {
        TrialBooks b;
        b.account(QStringLiteral("FEE1"), QStringLiteral("Fees One"), QStringLiteral("Expenditure"), QStringLiteral("Fees"));
        b.account(QStringLiteral("FEE2"), QStringLiteral("Fees Two"), QStringLiteral("Expenditure"), QStringLiteral("Fees"));
        // 0.125 lies exactly on the half and must go up to 0.13. With 2.6751 the exact total is
        // 2.8001, shown as 2.80; adding the rounded cells 0.13 and 2.68 would give 2.81.
        b.pair("FEE1", "CASH01", QDate(2024, 4, 11), "0.125", "0", "fees", "J8", "J");
        b.pair("FEE2", "CASH01", QDate(2024, 4, 11), "2.6751", "0", "fees", "J9", "J");
        QMap<QString, QStringList> cells;
        // Accounts are kept under their code and totals under their label. mid(5) leaves the five
        // amounts, so index 4 of a list is the final credit, column 9 of the grid.
        for (const auto &r : trialGridRows(b.db(), asOn(), b.ctx.compPrefix))
            cells[r.kind == TrialGridRow::Account ? r.cells.value(3) : r.cells.value(4)] = r.cells.mid(5);
        QCOMPARE(cells.value(QStringLiteral("FEE1")), (QStringList{"0.00", "0.13", "0.00", "0.13", "0.00"}));
        QCOMPARE(cells.value(QStringLiteral("FEE2")), (QStringList{"0.00", "2.68", "0.00", "2.68", "0.00"}));
        QCOMPARE(cells.value(QStringLiteral("* Group Totals-Fees")), (QStringList{"0.00", "2.80", "0.00", "2.80", "0.00"}));
        QCOMPARE(cells.value(QStringLiteral("* Trial Difference ")).value(4), QStringLiteral("0.00"));
    }

    // A group's totals past what 64 bits of millionths hold (each line within them) stay exact.
    void gridTotalsPastSixtyFourBitsStayExact()
    {
        TrialBooks b;
        b.account(QStringLiteral("FEE1"), QStringLiteral("Fees One"), QStringLiteral("Expenditure"), QStringLiteral("Fees"));
        b.account(QStringLiteral("FEE2"), QStringLiteral("Fees Two"), QStringLiteral("Expenditure"), QStringLiteral("Fees"));
        // In millionths this is about 9.0E18, just below the signed 64-bit limit of about 9.22E18.
        // The total of both accounts is about 1.8E19 and passes it.
        b.pair("FEE1", "CASH01", QDate(2024, 4, 11), "9000000000000.25", "0", "fees", "J8", "J");
        b.pair("FEE2", "CASH01", QDate(2024, 4, 11), "9000000000000.5", "0", "fees", "J9", "J");
        QMap<QString, QStringList> cells;
        for (const auto &r : trialGridRows(b.db(), asOn(), b.ctx.compPrefix))
            cells[r.kind == TrialGridRow::Account ? r.cells.value(3) : r.cells.value(4)] = r.cells.mid(5);
        const QString total = QStringLiteral("18000000000000.75");
        QCOMPARE(cells.value(QStringLiteral("* Group Totals-Fees")), (QStringList{"0.00", total, "0.00", total, "0.00"}));
    }

    // TRIALRP as text and TrialDetail as a workbook, against golden files.
    void trialOutputsMatchGolden()
    {
        TrialBooks b;
        const auto report = trialReport(b.db(), asOn(), b.ctx.companyName);
        compareGolden(report::textReport(report->layout(), report->bands()), QStringLiteral("trial_balance.txt"));
        // The folder is removed when the object goes out of scope, so the workbook has to be read
        // back before the test ends.
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("TrialDetail.xlsx"));
        writeTrialWorkbook(path, b.ctx.companyName, trialTitle(asOn()), trialGridRows(b.db(), asOn(), b.ctx.compPrefix));
        // The golden text holds the cells read back from the workbook, not the bytes of the
        // archive.
        compareGolden(sheetDump(path), QStringLiteral("trial_detail.txt"));
    }

    // Liabilities and profit equal assets; the profit is the profit and loss account's net.
    void balanceSheetBalances()
    {
        TrialBooks b;
        BalanceSheetPeriod p;
        // Only the end date is set; the period stays in its as-on mode, as the range further down
        // shows by clearing the flag.
        p.to = kAsOn;
        const BalanceSheet s = balanceSheet(b.db(), p);
        QCOMPARE(s.liabilities, s.assets);
        // The asset side is current assets of 11165 and debtors of 340, together 11505.
        QCOMPARE(s.liabilities, Decimal(11505));
        QCOMPARE(s.profit, Decimal(85));
        // The profit that closes the balance sheet and the net of the profit and loss account are
        // two ways to one figure and have to agree.
        QCOMPARE(s.profit, profitLossNet(b.db(), QStringLiteral("All"), kAsOn));
        // Looks for a caption on the liability side first and then on the asset side. The odd
        // amount for a caption that is not found makes the comparison fail, where a zero might be
        // mistaken for a nil balance.
        auto row = [&](const QString &caption) {
            for (const auto &r : s.rows)
                if (r.liability == caption)
                    return r.liabilityAmount;
            for (const auto &r : s.rows)
                if (r.asset == caption)
                    return r.assetAmount;
            return Decimal(-999999);
        };
        QCOMPARE(row(QStringLiteral("Loans")), Decimal(1000)); // stored with trailing blanks
        // Clients are split by the sign of their own balance: C001 with 240 and ABC01 with 100 are
        // debtors, those in credit make up the 130 of the creditors.
        QCOMPARE(row(QStringLiteral("Sundry Debtors")), Decimal(340));
        QCOMPARE(row(QStringLiteral("Sundry Creditors")), Decimal(130));
        // The debit balance stays on the liability side as a negative amount. Moved to the assets
        // as 225, it would change the total of 11505 on both sides.
        QCOMPARE(row(QStringLiteral("Share Diff A/c")), Decimal(-225));
        QCOMPARE(row(QStringLiteral("Current Assets")), Decimal(11165));
        // over a range
        BalanceSheetPeriod r;
        r.asOn = false;
        r.from = QDate(2024, 4, 5);
        r.to = kAsOn;
        const BalanceSheet rs = balanceSheet(b.db(), r);
        QCOMPARE(rs.liabilities, rs.assets);

        // drill-down: the sub groups of a group and the accounts of a sub group, those without one too
        const auto subs = subGroups(b.db(), QStringLiteral("current liabilities "), p);
        // The group was asked for in small letters and with a trailing blank, and still finds both
        // its sub groups, Exchange Control and Margin Accounts.
        QCOMPARE(subs.size(), 2);
        QCOMPARE(subs[0].description, QStringLiteral("Exchange Control"));
        QCOMPARE(subs[0].credit, Decimal(375));
        const auto none = subGroups(b.db(), QStringLiteral("Share Diff A/c"), p);
        // Accounts without a sub group are gathered under one line with an empty description, so
        // their amounts can still be reached from the main group.
        QCOMPARE(none.size(), 1);
        QCOMPARE(none[0].description, QString());
        QCOMPARE(none[0].debit, Decimal(225));
        // An empty sub group does not say which accounts are meant, so the main group is passed
        // along as the last argument.
        const auto accounts = groupAccounts(b.db(), QString(), p, QStringLiteral("Share Diff A/c"));
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(accounts[0].code, QStringLiteral("SHDIFF"));
    }

    // Balances of -100, +40 and 0 give Debtors 100 and Creditors 40.
    void debtorsAndCreditorsSplit()
    {
        AccountsCompany c;
        // Takes a signed amount and writes it on one side: -100 becomes a debit of 100, 40 a
        // credit of 40. No contra is posted, as the test looks at the two client captions alone.
        auto post = [&](const char *code, int amount) {
            c.db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, PARTY_CD, DEBIT, CREDIT, NARR) VALUES "
                                       "('NSE', '2024-04-02', ?, ?, ?, 'x')"),
                        {QString::fromLatin1(code), amount < 0 ? -amount : 0, amount > 0 ? amount : 0});
        };
        post("C001", -100);
        post("C002", 40);
        // The two lines cancel, giving the client with a nil balance, who must count on neither
        // side.
        post("ABC01", 25);
        post("ABC01", -25);
        BalanceSheetPeriod p;
        p.to = kAsOn;
        const BalanceSheet s = balanceSheet(c.db(), p);
        // Both start at zero, so a caption that is missing from the sheet fails the comparison
        // below.
        Decimal debtors, creditors;
        for (const auto &r : s.rows) {
            if (r.asset == QLatin1String("Sundry Debtors"))
                debtors = r.assetAmount;
            if (r.liability == QLatin1String("Sundry Creditors"))
                creditors = r.liabilityAmount;
        }
        // The split goes by each client's balance. Netting the clients first would give debtors of
        // 60 and no creditors.
        QCOMPARE(debtors, Decimal(100));
        QCOMPARE(creditors, Decimal(40));
    }

    // Balance sheet and profit and loss reports: one line per account code.
    void reportsKeepAccountsApart()
    {
        TrialBooks b;
        // Has the same name, group and sub group as the brokerage account already in the books. A
        // report that grouped by name would merge the two into one line.
        b.account(QStringLiteral("BRK02"), QStringLiteral("Brokerage Income"), QStringLiteral("Revenue"), QStringLiteral("Direct Income"));
        b.pair("BRK02", "CASH01", QDate(2024, 4, 12), "0", "10", "Brokerage", "BRK/X", "F");
        const auto pl = profitLossReport(b.db(), QStringLiteral("All"), kAsOn);
        int brokerage = 0;
        // The comparison adds 1 for each row whose name matches. The profit and loss report has
        // the name in column 1, the balance sheet report in column 3.
        for (const auto &row : pl->table().rows)
            brokerage += row.value(1).toString() == QLatin1String("Brokerage Income");
        QCOMPARE(brokerage, 2);
        // The new income of 10 adds to the profit of 85 from the unchanged books.
        QCOMPARE(profitLossNet(b.db(), QStringLiteral("All"), kAsOn), Decimal(95));
        const auto bs = balanceSheetReport(b.db(), QStringLiteral("NSE"), kAsOn);
        int lines = 0;
        for (const auto &row : bs->table().rows)
            lines += row.value(3).toString() == QLatin1String("Brokerage Income");
        QCOMPARE(lines, 2);
        QCOMPARE(refusalOf([&] { balanceSheetReport(b.db(), QStringLiteral("NSE"), QDate()); }), QStringLiteral("Date is invalid or blank."));
    }

    // The debtors and creditors list: filters, empty narration, the amount filter, golden text.
    void debtorsList()
    {
        TrialBooks b;
        b.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, OPBAL) VALUES ('C001', 'NSE', -100)"));
        b.entry("XYZ02", QDate(2024, 4, 11), "5", "0", nullptr, "X2", "V"); // no narration: counts
        b.entry("XYZ02", QDate(2024, 4, 11), "0", "5", nullptr, "X2", "V");
        // A credit of 3 without narration that is not cancelled by another line, so leaving it out
        // would change C002's -93.
        b.entry("C002", QDate(2024, 4, 12), "0", "3", nullptr, "X3", "V");
        DebtorsArgs a;
        a.onDate = kAsOn;
        // The leading blank and the small letters are meant: the group has to be found in spite of
        // them.
        a.accountGroup = QStringLiteral(" sundry debtors");
        // Gives code=amount pairs in the order of the query, with debit less credit, so what a
        // client owes is positive here, the reverse of the trial's closing().
        auto rows = [&](const DebtorsArgs &args) {
            QStringList out;
            const BuiltQuery q = debtorsQuery(b.db(), args);
            auto r = b.db().query(q.sql, q.binds);
            while (r.next())
                out << r.text(1) + QLatin1Char('=') + (r.decimal(4) - r.decimal(5)).toString();
            return out.join(QLatin1Char(' '));
        };
        // The 5 posted each way leaves XYZ02 at -40. The two PUNE accounts follow the others
        // although ABC01 would come first by code.
        QCOMPARE(rows(a), QStringLiteral("C001=200 C002=-93 ABC01=100 XYZ02=-40"));
        DebtorsArgs debtors = a;
        debtors.selection = DebtorsArgs::Debtors;
        // The limit falls just below ABC01's 100, and creditors are out by the selection.
        debtors.filterValue = QStringLiteral("99.5");
        QCOMPARE(rows(debtors), QStringLiteral("C001=200 ABC01=100"));
        // Must be read as one thousand, which leaves nobody. If reading stopped at the comma the
        // limit would be 1 and both debtors would be listed.
        debtors.filterValue = QStringLiteral("1,000");
        QCOMPARE(rows(debtors), QString());
        debtors.filterValue = QStringLiteral("abc");
        QCOMPARE(refusalOf([&] { debtorsQuery(b.db(), debtors); }), QStringLiteral("Filter Value is not an amount: abc"));
        DebtorsArgs unknown = a;
        unknown.branch = QStringLiteral("GOA");
        QCOMPARE(refusalOf([&] { debtorsQuery(b.db(), unknown); }), QStringLiteral("The branch \"GOA\" does not exist."));
        DebtorsArgs noDate = a;
        noDate.onDate = QDate();
        QCOMPARE(refusalOf([&] { debtorsQuery(b.db(), noDate); }), QStringLiteral("Enter the On Date (dd-mm-yyyy)."));
        const auto report = debtorsReport(b.db(), a);
        compareGolden(report::textReport(report->layout(), report->bands()), QStringLiteral("debtors_creditors.txt"));
    }

    // ----- payment control --------------------------------------------------------------

    // Three clients checked by hand, the firm's lines, a client without a PAN, debit days on a past trade date.
    void paymentControlByHand()
    {
        PcrBooks b;
        QStringList order;
        const auto rows = pcrRows(b.db(), PcrBooks::args(), &order);
        // The rows come branch by branch: HO, then Not Def for the clearing member, then PUNE.
        QCOMPARE(order, (QStringList{QStringLiteral("C001"), QStringLiteral("C002"), QStringLiteral("CM01"), QStringLiteral("ABC01"),
                                     QStringLiteral("XYZ02")}));
        // voucher profit_loss Net_Bal initmargin cash_margin turnover exposure MTM Brok opbal DEBIT_DAYS UNRELVOU ADDMARGIN
        QCOMPARE(figures(rows[QStringLiteral("C001")], 4, 16), QStringLiteral("-300 280 -120 2000 0 0 0 80 0 -100 5 250 0"));
        // The margin and cash margin here are sums of the rows set up in PcrBooks. C002 is in
        // credit by 90, so no days in debit are counted.
        QCOMPARE(figures(rows[QStringLiteral("C002")], 4, 16), QStringLiteral("500 -350 90 500 180 1000 1100 0 5 0 0 0 0"));
        QCOMPARE(figures(rows[QStringLiteral("XYZ02")], 4, 16), QStringLiteral("40 0 40 300 0 0 0 0 0 0 0 0 0"));
        // The firm's line mirrors the client's: the daily bill that gives C001 an MTM of 80 stands
        // here as -80.
        QCOMPARE(figures(rows[QStringLiteral("CM01")], 4, 16), QStringLiteral("0 0 0 -60 0 0 0 -80 0 0 0 0 0"));
        QCOMPARE(rows[QStringLiteral("C001")].value(0).toString(), QStringLiteral("HO"));
        QCOMPARE(rows[QStringLiteral("CM01")].value(0).toString(), QStringLiteral("Not Def"));

        // one exchange: its clearing member left out, other exchanges' margins not counted
        PaymentControlArgs nse = PcrBooks::args();
        nse.exchange = QStringLiteral("NSE");
        const auto n = pcrRows(b.db(), nse);
        QVERIFY(!n.contains(QStringLiteral("CM01")));
        // C002's counted margin is on MCX; the row it has on NSE is of the file type that does not
        // count, so nothing is left.
        QCOMPARE(Decimal::fromVariant(n[QStringLiteral("C002")].value(7)), Decimal(0));
        // one client: the firm's lines stay
        PaymentControlArgs one = PcrBooks::args();
        one.client = QStringLiteral("C002");
        QCOMPARE(pcrRows(b.db(), one).keys(), (QList<QString>{QStringLiteral("C002"), QStringLiteral("CM01")}));
        // profit and loss of the trade date only
        PaymentControlArgs last = PcrBooks::args();
        // Of C001's 280 only the bill of 80 dated on the trade date remains; the earlier 200 falls
        // away.
        last.lastDayPnl = true;
        QCOMPARE(Decimal::fromVariant(pcrRows(b.db(), last)[QStringLiteral("C001")].value(5)), Decimal(80));
        // the days in debit are counted to the database's date, not to the
        // trade date (before, a later trade date counted 20)
        PaymentControlArgs later = PcrBooks::args();
        later.tradeDate = QDate(2024, 4, 25);
        // C001 is in debit since 05-04 and the clock stands on 10-04, hence 5 days. Counted to the
        // trade date of 25-04 it would be 20.
        QCOMPARE(pcrRows(b.db(), later)[QStringLiteral("C001")].value(14).toInt(), 5);
        {
            // Now the clock moves and the trade date does not matter: both runs give 20. The inner
            // clock holds for this block only.
            db::ScopedClock laterDay(QDateTime(QDate(2024, 4, 25), QTime(10, 30)));
            QCOMPARE(pcrRows(b.db(), PcrBooks::args())[QStringLiteral("C001")].value(14).toInt(), 20);
            QCOMPARE(pcrRows(b.db(), later)[QStringLiteral("C001")].value(14).toInt(), 20);
            QCOMPARE(pcrRows(b.db(), later)[QStringLiteral("ABC01")].value(14).toInt(), 0); // in debit since its first day
        }

        // A client without a PAN is left out of every client figure, and the
        // firm's bills count only on an account with one (both used to be listed).
        b.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET ITAXNO = NULL WHERE PAR_CODE IN ('C001', 'CM01')"));
        const auto noPan = pcrRows(b.db(), PcrBooks::args());
        QVERIFY(!noPan.contains(QStringLiteral("C001")));
        // The margin of -60 stays on the clearing member's line, while the bill of -80 goes with
        // the missing PAN.
        QCOMPARE(figures(noPan[QStringLiteral("CM01")], 4, 16), QStringLiteral("0 0 0 -60 0 0 0 0 0 0 0 0 0"));
        // Leaving out C001 must not change the figures of another client.
        QCOMPARE(figures(noPan[QStringLiteral("C002")], 4, 16), figures(rows[QStringLiteral("C002")], 4, 16));
    }

    // C001 is in debit since 05-04 at the trade date 10-04; a receipt after
    // the trade date counts too, as the running balance takes the whole
    // ledger: a client back in credit has no days in debit (it counted 10).
    void debitDaysTakeTheLedgerPastTheTradeDate_data()
    {
        QTest::addColumn<QString>("receipt");  // C001's receipt of 12-04, none when empty
        QTest::addColumn<int>("days");         // counted to 15-04
        // From 05-04 to 15-04 are 10 days. The receipts are chosen on either side of what C001
        // owes: 50 is less, 500 is more.
        QTest::newRow("no receipt") << "" << 10;
        QTest::newRow("a receipt after the trade date leaves a debit") << "50" << 10;
        QTest::newRow("a receipt after the trade date clears the debit") << "500" << 0;
    }
    void debitDaysTakeTheLedgerPastTheTradeDate()
    {
        QFETCH(QString, receipt);
        QFETCH(int, days);
        PcrBooks b;
        if (!receipt.isEmpty())
            b.pair("C001", "HDFC01", QDate(2024, 4, 12), "0", qPrintable(receipt), "Cheque received", "BRV2-1204", "V");
        // Declared after the books, whose own clock says 10-04, so it is set later and destroyed
        // first. The trade date in args() stays at 10-04.
        db::ScopedClock later(QDateTime(QDate(2024, 4, 15), QTime(10, 30)));
        QCOMPARE(pcrRows(b.db(), PcrBooks::args())[QStringLiteral("C001")].value(14).toInt(), days);
    }

    // The first report: its thirteen parts, additional margin left out of the listing test.
    void paymentControlTwo()
    {
        PcrBooks b;
        // CAP01 has additional margin and nothing else for this report, which makes it the test of
        // the listing rule; C001 below is listed anyway and shows its 70.
        b.db().exec(QStringLiteral("INSERT INTO {ADDMARGIN} (CLIENTCD, WDATE, EXCHANGE, MARGIN) VALUES ('CAP01', '2024-04-10', 'NSE', 50)"));
        b.db().exec(QStringLiteral("INSERT INTO {ADDMARGIN} (CLIENTCD, WDATE, EXCHANGE, MARGIN) VALUES ('C001', '2024-04-10', 'NSE', 70)"));
        PaymentControlArgs a = PcrBooks::args();
        a.orderByName = false;
        const BuiltQuery q = paymentControl2Query(b.db(), a);
        QMap<QString, QString> got;
        QStringList order;
        auto r = b.db().query(q.sql, q.binds);
        while (r.next()) {
            QVariantList v;
            // This report has 15 columns: it has no days in debit and no unreleased vouchers, so
            // the additional margin stands in column 14 and not 16.
            for (int i = 0; i < 15; ++i)
                v << r.value(i);
            got[r.text(2)] = figures(v, 4, 14);
            order << r.text(2);
        }
        // voucher profit_loss Net_Bal initmargin cash_margin turnover exposure MTM Brok opbal AddMgn
        QCOMPARE(got[QStringLiteral("C001")], QStringLiteral("-300 280 -120 2000 0 0 0 80 0 -100 70"));
        QCOMPARE(got[QStringLiteral("C002")], QStringLiteral("500 -350 90 1099 150 1000 1100 0 5 0 0"));
        QCOMPARE(got[QStringLiteral("XYZ02")], QStringLiteral("40 0 40 300 0 0 0 0 0 0 0"));
        QVERIFY(!got.contains(QStringLiteral("CAP01"))); // additional margin alone does not list
        QCOMPARE(order.first(), QStringLiteral("C001"));
        const auto report = paymentControl2Report(b.db(), a);
        QCOMPARE(report->layout().name, QStringLiteral("PCR_WOF"));
        QCOMPARE(report->table().rows.size(), 5);
    }

    // Two operators' runs each keep their own work tables.
    void workTablesPerOperator()
    {
        PcrBooks b;
        // A second connection to the same database, standing for the other operator.
        auto other = b.t.openAnother();
        PaymentControlArgs one = PcrBooks::args();
        one.client = QStringLiteral("C002"); // in credit: no days in debit
        // The other operator's run comes first. If the work tables were shared, the second run
        // would replace its rows, and the counts below would come out equal.
        paymentControlQuery(*other, one);
        paymentControlQuery(b.db(), PcrBooks::args());
        QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM DRDUEDATE_DAV")).toInt(), 0);
        QCOMPARE(b.db().scalar(QStringLiteral("SELECT COUNT(*) FROM DRDUEDATE_DAV")).toInt(), 1);
        // Shows that the other run did fill its tables, so the zero above is a result and not a
        // table nobody wrote to.
        QVERIFY(other->scalar(QStringLiteral("SELECT COUNT(*) FROM RUNBAL_DAV")).toInt() > 0);
    }

    // The choices are reset from args() before each case, so one field is wrong at a time and the
    // text names the check that refused it.
    void paymentControlRefusals()
    {
        PcrBooks b;
        PaymentControlArgs a = PcrBooks::args();
        a.client = QStringLiteral("NOPE");
        QCOMPARE(refusalOf([&] { paymentControlQuery(b.db(), a); }), QStringLiteral("Invalid Client Code!"));
        a = PcrBooks::args();
        a.tradeDate = QDate();
        QCOMPARE(refusalOf([&] { paymentControlQuery(b.db(), a); }), QStringLiteral("Enter the Trade Date (dd-mm-yyyy)."));
        a = PcrBooks::args();
        a.group = QStringLiteral("VIP");
        // The one case that goes through the first report's query, so that its checks are
        // exercised as well.
        QCOMPARE(refusalOf([&] { paymentControl2Query(b.db(), a); }), QStringLiteral("No client belongs to the group \"VIP\"."));
        a = PcrBooks::args();
        a.branch = QStringLiteral("GOA");
        QCOMPARE(refusalOf([&] { paymentControlQuery(b.db(), a); }), QStringLiteral("The branch \"GOA\" does not exist."));
    }

    // The short margin is the net less the margin: 500 - 2000 = -1500. The safety is the net as a
    // percentage of the margin: 500 of 2000 is 25.
    void shortMarginAndSafety_data()
    {
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("margin");
        QTest::addColumn<QString>("shortMargin");
        QTest::addColumn<QString>("safety");
        QTest::newRow("covered a quarter") << "500" << "2000" << "-1500.00" << "25.00";
        QTest::newRow("in debit") << "-300" << "1000" << "-1300.00" << "-30.00";
        // 1 of 300 is 0.333..., cut to two places when shown; the functions return the amounts and
        // toFixed does the rounding.
        QTest::newRow("a third of a percent") << "1" << "300" << "-299.00" << "0.33";
        // A margin of nil must not be divided by: the safety is then 0, and the short margin is
        // the whole net.
        QTest::newRow("no margin") << "750" << "0" << "750.00" << "0.00";
    }
    void shortMarginAndSafety()
    {
        QFETCH(QString, net);
        QFETCH(QString, margin);
        QFETCH(QString, shortMargin);
        QFETCH(QString, safety);
        const Decimal n = Decimal::fromString(net), m = Decimal::fromString(margin);
        QCOMPARE(pcrShortMargin(n, m).toFixed(2), shortMargin);
        QCOMPARE(pcrSafety(n, m).toFixed(2), safety);
    }

    // The grid: client rows, a total per run of one branch, the grand total; the text print and workbook.
    void paymentControlGridAndPrints()
    {
        PcrBooks b;
        const auto rows = pcrGridRows(b.db(), PcrBooks::args());
        QStringList shape;
        // A client row is shown by its code; a total has its label spread over the first two
        // cells, the branch and the words after it.
        for (const auto &r : rows)
            shape << (r.kind == PcrGridRow::Client ? r.cells[2] : r.cells[0] + r.cells[1]);
        QCOMPARE(shape.join(QLatin1Char('|')),
                 QStringLiteral("C001|C002|HOBranchNet:-|CM01|Not DefBranchNet:-|ABC01|XYZ02|PUNEBranchNet:-|Grand Total:-"));
        // C001: margin as it comes, ShortMgn and Safety with two places
        QCOMPARE(rows[0].cells.mid(4), (QStringList{"-100.00", "-300.00", "280.00", "-120.00", "2000", "-2120.00", "-6.00", "80.00",
                                                    "0.00", "0", "0.00", "5", "250"}));
        QCOMPARE(rows[6].cells[10], QStringLiteral("13.33")); // 40 / 300: Safety of XYZ02
        // the branch total adds the rounded safety figures
        QCOMPARE(rows[2].cells[10], QStringLiteral("12"));
        // C001 is the one client with an opening balance, so the grand total equals it.
        QCOMPARE(rows.last().cells[4], QStringLiteral("-100"));
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("PCR.xlsx"));
        writePcrWorkbook(path, pcrGridTitle(QStringLiteral("All")), rows);
        compareGolden(sheetDump(path), QStringLiteral("pcr_grid.txt"));
        const auto report = paymentControlReport(b.db(), PcrBooks::args(), false);
        compareGolden(report::textReport(report->layout(), report->bands()), QStringLiteral("payment_control.txt"));
        const auto narrow = paymentControlReport(b.db(), PcrBooks::args(), true);
        // The days in debit are counted to the database's date, and the heading says so.
        QCOMPARE(narrow->layout().text(QStringLiteral("dtrange")),
                 QStringLiteral("Report Date: 10-Apr-2024  Financial Date: 30-Apr-2024  Debit Days to: 10-Apr-2024"));
        {
            // Moves the clock alone. Only the last of the three dates in the heading may follow
            // it.
            db::ScopedClock laterDay(QDateTime(QDate(2024, 4, 25), QTime(10, 30)));
            QCOMPARE(paymentControlReport(b.db(), PcrBooks::args(), true)->layout().text(QStringLiteral("dtrange")),
                     QStringLiteral("Report Date: 10-Apr-2024  Financial Date: 30-Apr-2024  Debit Days to: 25-Apr-2024"));
        }
        // The narrow layout may show less of a row but must not lose rows.
        QCOMPARE(narrow->table().rows.size(), report->table().rows.size());
        // With both dates before the first posting there is nothing to list, and the grid has to
        // be empty instead of showing a lone grand total.
        QVERIFY(pcrGridRows(b.db(), [] {
                    PaymentControlArgs a = PcrBooks::args();
                    a.tradeDate = a.financialDate = QDate(2023, 1, 1);
                    a.client = QStringLiteral("XYZ02");
                    return a;
                }())
                    .isEmpty());
    }

    void lastDayPnlFirms()
    {
        // Without the variable, the firms whose prefix begins with WOF have the choice on; wofx
        // shows that letter case does not matter and that further letters may follow.
        QVERIFY(pcrLastDayPnlDefault(QStringLiteral("WOF")));
        QVERIFY(pcrLastDayPnlDefault(QStringLiteral("wofx")));
        QVERIFY(!pcrLastDayPnlDefault(QStringLiteral("Kov")));
        // The entries are parted by a semicolon and may have blanks around them. A star matches
        // any ending, so KOV* takes Kov, while ABC without one does not take ABCD.
        qputenv("KOVRA_PCRLASTDAYPNLFIRMS", "KOV*; ABC");
        QVERIFY(pcrLastDayPnlDefault(QStringLiteral("Kov")));
        QVERIFY(pcrLastDayPnlDefault(QStringLiteral("ABC")));
        QVERIFY(!pcrLastDayPnlDefault(QStringLiteral("ABCD")));
        // The variable belongs to the whole process; left set, it would change the default for the
        // tests run later.
        qunsetenv("KOVRA_PCRLASTDAYPNLFIRMS");
    }
};

KOVRA_TEST(TrialTest)

#include "TrialTest.moc"
