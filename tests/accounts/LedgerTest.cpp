/*
 * Exercises the client ledger, its bill view, the compliance calculation, interest cycles and the
 * statement outputs (text, PDF, grid, files, mail) against a small hand-computable set of
 * postings. Test functions build their own company database, mostly through a shared fixture that
 * writes double-entry pairs, add the few rows their case needs, call the accounts functions and
 * compare the results with figures worked out by hand, with golden files, or with a second route
 * to the same data. Functions that set environment variables or link a second database must do so
 * before the call under test, because the call reads them. Expected balances depend on the
 * fixture's amounts, so changing one posting there shifts figures in several tests.
 */
#include "../mail/MailFixture.h"
#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/ClientLedger.h"
#include "accounts/Compliance.h"
#include "accounts/Statements.h"
#include "common/Lookups.h"
#include "common/Mail.h"
#include "report/TextReport.h"

#include <QProcess>
#include <QTemporaryDir>


using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace {

// The period starts the day after the fixture's opening posting of 31 March 2024, so that posting
// falls before it and can only show up as part of an opening balance.
const QDate kFrom(2024, 4, 1), kTo(2025, 3, 31);

// Three clients' books: an opening balance, bills with their contra lines,
// margin postings, a released voucher, a line without narration.
struct Books : AccountsCompany {
    // Last control number handed out. The first pair gets 1001 and the ninth 1009; a row added
    // later through entry() alone reuses the current value, which a test of row order relies on.
    qint64 control = 1000;
    Books()
    {
        account(QStringLiteral("CTRL01"), QStringLiteral("MTM Control"), QStringLiteral("Control Accounts"));
        account(QStringLiteral("DM-C001"), QStringLiteral("Margin of Asha"), QStringLiteral("Margin Accounts"));
        // The OPBAL figures of these master rows play no part in the expected balances: the 500 of
        // C001 comes from the opening posting below. Both rows of C001 name the same margin
        // account, so that its balance can be taken per exchange and summed.
        db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, OPBAL, DAILYMARGINACCOUNTCODE, BROKERAGEMETHOD) "
                                 "VALUES ('C001', 'NSE', 500, 'DM-C001', 'Pay')"));
        db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, OPBAL, DAILYMARGINACCOUNTCODE) "
                                 "VALUES ('C001', 'BSE', 0, 'DM-C001')"));
        // A deliberately misleading -75: the expected closing of C002 is -40, which is 10 from the
        // old bill less 50 from the voucher. Adding this figure would give -115.
        db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, OPBAL) VALUES ('C002', 'NSE', -75)"));
        // The amounts of C001 run 500 opening, 380 after the debit of 120, 680 after the credit of
        // 300 and 640 after the margin debit of 40. Many expected values further down start from
        // these four figures.
        pair(QStringLiteral("C001"), QStringLiteral("CTRL01"), QDate(2024, 3, 31), "0", "500", QStringLiteral("Op.Balance"), QString(), "O");
        pair(QStringLiteral("C001"), QStringLiteral("CTRL01"), QDate(2024, 4, 3), "120", "0", QStringLiteral("Daily MTM"),
             QStringLiteral("DLYMTM/C001-0304"), "F");
        pair(QStringLiteral("C001"), QStringLiteral("HDFC01"), QDate(2024, 4, 5), "0", "300", QStringLiteral("Cheque Received"),
             QStringLiteral("BRV1-0504"), "V");
        pair(QStringLiteral("C001"), QStringLiteral("CTRL01"), QDate(2024, 4, 6), "40", "0", QStringLiteral("Margin"),
             QStringLiteral("CDSMarg"), "M");
        // The margin account holds 40 on NSE and, from the next posting, 15 on BSE. Different
        // amounts per exchange let a test tell a sum over both from the balance of one.
        pair(QStringLiteral("DM-C001"), QStringLiteral("CTRL01"), QDate(2024, 4, 6), "0", "40", QStringLiteral("Margin"),
             QStringLiteral("CDSMarg"), "M");
        pair(QStringLiteral("DM-C001"), QStringLiteral("CTRL01"), QDate(2024, 4, 7), "0", "15", QStringLiteral("Margin"),
             QStringLiteral("CDSMarg"), "M", QStringLiteral("BSE"));
        // Dated before the period, so it feeds only the opening balance of C002 and never appears
        // as a line.
        pair(QStringLiteral("C002"), QStringLiteral("CTRL01"), QDate(2024, 3, 20), "0", "10", QStringLiteral("Old bill"),
             QStringLiteral("DLYMTM/C002-2003"), "F");
        // The null narration is the point of this posting: a query that filters or joins on
        // narration could drop the row, and engines differ in where they sort it.
        pair(QStringLiteral("C002"), QStringLiteral("CTRL01"), QDate(2024, 4, 4), "50", "0", QString(), QStringLiteral("JV1-0404"), "V");
        // Three decimals on purpose. The third digit is a tie, so the displayed closing must be
        // rounded to 1000.56 while the totals keep 1000.555.
        pair(QStringLiteral("XYZ02"), QStringLiteral("CTRL01"), QDate(2024, 4, 8), "0", "1000.555", QStringLiteral("Expiry"),
             QStringLiteral("DLYEXP/XYZ02-0804"), "F", QStringLiteral("BSE"));
    }

    // Writes one side of a posting. The date serves as both ledger date and value date, the trade
    // date and line number stay null, and amounts travel as text into Decimal so that 1000.555
    // reaches the database without passing through a binary floating-point value.
    void entry(const QString &party, const QDate &d, const char *dr, const char *cr, const QString &narr, const QString &bill,
               const char *type, const QString &exchange, const QString &etax)
    {
        db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, VALUE_DATE, PARTY_CD, ETAX_CLIENT, DEBIT, CREDIT, NARR, BILLNO, "
                                 "TRN_TYPE, CONTROLNO, USERID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'RAVI')"),
                  {exchange, d, d, party, etax, QVariant::fromValue(Decimal::fromString(QString::fromLatin1(dr))),
                   QVariant::fromValue(Decimal::fromString(QString::fromLatin1(cr))), narr, bill, QString::fromLatin1(type), control});
    }
    // A posting and its contra line.
    void pair(const QString &party, const QString &contra, const QDate &d, const char *dr, const char *cr, const QString &narr,
              const QString &bill, const char *type, const QString &exchange = QStringLiteral("NSE"))
    {
        // Advanced once for both sides, so a posting and its contra share a control number and
        // later pairs sort after earlier ones.
        ++control;
        entry(party, d, dr, cr, narr, bill, type, exchange, contra);
        // The contra side swaps debit and credit and exchanges the two party codes, so the books
        // stay balanced whatever amounts are passed in.
        entry(contra, d, cr, dr, narr, bill, type, exchange, party);
    }

    // Gives the whole financial year with the other options at their defaults. Tests copy the
    // result and change the one option they are about.
    ClientLedgerArgs args(const QString &code) const
    {
        ClientLedgerArgs a;
        a.code = code;
        a.from = kFrom;
        a.to = kTo;
        return a;
    }
};

// Returns the text of a PDF in a form that can be compared across machines: runs of whitespace
// become one space and blank lines are dropped, since column spacing may vary. A missing tool, a
// timeout or a non-zero exit code yields an empty string; a successful run yields at least a
// newline, so callers can tell failure from a PDF without text.
QString pdfText(const QString &pdf)
{
    QProcess p;
    // The final dash sends the text to standard output, so no second temporary file is needed.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // waitForFinished also returns false when the program could not be started, so this one test
    // covers a missing pdftotext as well as one that takes over 30 seconds.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    QStringList out;
    for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!l.simplified().isEmpty())
            out << l.simplified();
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

using CycleStep = std::function<QString(db::Database &)>;

} // namespace

// Lets the function type serve as a test data column. It has to stand at global scope, outside the
// namespaces, and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(CycleStep)

class LedgerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Opening, running and closing balances agree with the ledger's own balance.
    void balancesAgreeWithTheLedger()
    {
        Books b;
        for (const QString &code : {QStringLiteral("C001"), QStringLiteral("C002"), QStringLiteral("XYZ02")}) {
            const ClientLedger l = clientLedger(b.db(), b.args(code));
            // Ending the range on the day before it starts leaves nothing but what came earlier,
            // so the balance function returns the opening figure on its own.
            QCOMPARE(l.opening, GetLedgerBalance(b.db(), code, QStringLiteral("All"), kFrom, kFrom.addDays(-1)));
            const Decimal closing = GetLedgerBalance(b.db(), code, QStringLiteral("All"), kFrom, kTo);
            // The ledger's closing is rounded to two places, the balance function's is not. XYZ02
            // is the client that shows it, with 1000.56 against 1000.555.
            QCOMPARE(l.closing, closing.roundHalfEven(2));
            // Compared with the unrounded closing: the opening and the totals must carry full
            // precision, since rounding them first would lose the half paisa of XYZ02.
            QCOMPARE(l.opening + l.totalCredit - l.totalDebit, closing);
            QVERIFY(!l.lines.isEmpty());
            // Ties the running balance to the summary: the last line has to end on the rounded
            // closing figure. The check before it keeps last() from being called on an empty list.
            QCOMPARE(l.lines.last().balance, l.closing);
        }
        // the line without narration is listed and counted
        const ClientLedger c2 = clientLedger(b.db(), b.args(QStringLiteral("C002")));
        QCOMPARE(c2.lines.size(), 1);
        QCOMPARE(c2.lines.first().narr, QString());
        QVERIFY(c2.lines.first().openable);
        // The 10 credited in March less the 50 debited on 4 April.
        QCOMPARE(c2.closing, Decimal(-40));
        // the opening posting is in the opening balance, never a line
        const ClientLedger c1 = clientLedger(b.db(), b.args(QStringLiteral("C001")));
        QCOMPARE(c1.opening, Decimal(500));
        // The bill, the cheque and the margin line; the opening posting of 31 March would make it
        // four.
        QCOMPARE(c1.lines.size(), 3);
        QVERIFY(c1.lines[0].openable); // a bill
        // 500 opening less the bill of 120.
        QCOMPARE(c1.lines[0].balance, Decimal(380));
        // half to even on the running balance
        QCOMPARE(clientLedger(b.db(), b.args(QStringLiteral("XYZ02"))).closing, Decimal::fromString(u"1000.56"));
        // margin lines left out on request, from the opening as well as the lines
        ClientLedgerArgs noMargin = b.args(QStringLiteral("C001"));
        // Leaves the bill and the cheque, as only the posting of 6 April on this account is a
        // margin one.
        noMargin.showMargin = false;
        QCOMPARE(clientLedger(b.db(), noMargin).lines.size(), 2);
        // "All": the margin account's balance on each of the client's exchanges, summed
        QCOMPARE(c1.dailyMargin, Decimal(55));
        // 640 on the client's own account plus the 55 held on the margin account, 40 from NSE and
        // 15 from BSE.
        QCOMPARE(c1.closingPlusOther, Decimal(695));
        ClientLedgerArgs nse = b.args(QStringLiteral("C001"));
        nse.exchange = QStringLiteral("NSE");
        QCOMPARE(clientLedger(b.db(), nse).dailyMargin, Decimal(40));
    }

    // The equity segment's lines come along when its database is there, and are left out quietly when not.
    void equitySegmentLines()
    {
        Books b;
        // Built from the end of the test database's owner name, so that the linked database gets a
        // name tied to this run and does not clash with a fixed one.
        const QString link = QStringLiteral("EQ") + b.t.owner().right(8);
        qputenv("KOVRA_EQUITYLINK", link.toLatin1());
        ClientLedgerArgs a = b.args(QStringLiteral("C001"));
        // Asked for before the linked database exists. The first call must still succeed and
        // report through equityIncluded that the lines are absent; it then serves as the baseline
        // for the differences checked below.
        a.includeEquity = true;
        const ClientLedger without = clientLedger(b.db(), a);
        QVERIFY(!without.equityIncluded);
        if (TestDb::onPostgres())
            b.db().exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(b.db().schemaOf(link)));
        else
            b.db().attachOwner(link, QDir(b.t.folder()).filePath(QStringLiteral("equity.db")));
        // The @ form of the table name addresses the table in the linked database. It has to be
        // created after the schema or the attached file, and it holds its own PARTYTRN beside the
        // one of the main books.
        b.db().exec(QStringLiteral("CREATE TABLE {PARTYTRN@%1} (PARTY_CD VARCHAR(10), WDATE DATE, REALDATE DATE, NARR VARCHAR(250), "
                                   "BILLNO VARCHAR(30), CHQNO BIGINT, VALUE_DATE DATE, DEBIT NUMERIC(18,4), CREDIT NUMERIC(18,4), "
                                   "TRN_TYPE VARCHAR(2), TR_DATE TIMESTAMP)")
                        .arg(link));
        // Dated before the period, so its 200 must raise the opening balance and not appear as a
        // line.
        b.db().exec(QStringLiteral("INSERT INTO {PARTYTRN@%1} (PARTY_CD, WDATE, NARR, BILLNO, DEBIT, CREDIT) VALUES "
                                   "('C001', '2024-03-15', 'equity old', 'X1', 0, 200)")
                        .arg(link));
        b.db().exec(QStringLiteral("INSERT INTO {PARTYTRN@%1} (PARTY_CD, WDATE, NARR, BILLNO, DEBIT, CREDIT) VALUES "
                                   "('C001', '2024-04-04', 'equity bill', 'F&OMarg', 70, 0)")
                        .arg(link));
        const ClientLedger with = clientLedger(b.db(), a);
        // Removed straight after the last call that needs it and before the checks, because a
        // failed check leaves the function at once and would carry the setting into the tests that
        // follow.
        qunsetenv("KOVRA_EQUITYLINK");
        QVERIFY(with.equityIncluded);
        QCOMPARE(with.opening, without.opening + 200);
        QCOMPARE(with.lines.size(), without.lines.size() + 1);
        // The lines are merged by date, not appended: 4 April falls between the bill of 3 April
        // and the cheque of 5 April, hence index 1.
        QCOMPARE(with.lines[1].narr, QStringLiteral("equity bill"));
        QVERIFY(!with.lines[1].openable);
        // The net effect of the two rows: 200 credited before the period less 70 debited within
        // it.
        QCOMPARE(with.closing, without.closing + 130);
        // A schema outlives the test's objects on the server, so it has to be dropped explicitly,
        // with CASCADE because it still holds the table.
        if (TestDb::onPostgres())
            b.db().exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(b.db().schemaOf(link)));
    }

    // The bill view: values with brokerage for "Pay" clients, totals the sums of the lines.
    void billView()
    {
        Books b;
        // The bill header is stored with a net amount that does not follow from the trades below,
        // so the test can tell a value read from this row from one calculated out of the lines.
        b.db().exec(QStringLiteral("INSERT INTO {CUBILL} (CLIENTID, BDATE, EXCHANGE, BILLNO, BROK, NETAMT, CGST) "
                                   "VALUES ('C001', '2024-04-05', 'NSE', 'DLYMTM/C001-0504', 10, -12.5, 1.8)"));
        // Adds one trade at price 100 and multiplier 1. The sign of the quantity makes it a
        // purchase or a sale, so values can be read straight from quantity and brokerage.
        auto trade = [&](const char *qty, const char *brok, const char *status) {
            b.db().exec(QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE, TRADE_DATE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                                       "SECURITYNAME, MULTIPLIER, TRN_QTY, TRADEPRICE, TRN_BROK, TRADESTATUS) "
                                       "VALUES ('C001', '2024-04-05', 'NSE', 'FUTCUR', 'USDINR', '2024-04-26', 'USDINR', 1, ?, 100, ?, ?)"),
                        {QString::fromLatin1(qty), QString::fromLatin1(brok), QString::fromLatin1(status)});
        };
        trade("1", "5", "11");
        trade("-1", "5", "11");
        // Status BF counts towards the purchase value but not the turnover: 2 x 100 gives 200 in
        // the lines and adds nothing to the buy turnover.
        trade("2", "0", "BF");
        const ClientBill bill = clientBill(b.db(), QStringLiteral("NSE"), QDate(2024, 4, 5), QStringLiteral("DLYMTM/C001-0504"),
                                           QStringLiteral("C001"));
        QCOMPARE(bill.caption, QStringLiteral("Client MTM/Difference Bill"));
        QCOMPARE(bill.lines.size(), 3);
        // Instrument type, symbol and expiry date joined, with the date written as day, upper-case
        // month and year.
        QCOMPARE(bill.lines[0].contract, QStringLiteral("FUTCURUSDINR26APR2024"));
        QStringList values;
        for (const auto &l : bill.lines)
            values << QStringLiteral("%1/%2/%3/%4").arg(l.purchase.toString(), l.sale.toString(), l.buyTurn.toString(), l.saleTurn.toString());
        // With method "Pay" the brokerage of 5 goes onto the price of a purchase (100 + 5 = 105)
        // and comes off that of a sale (100 - 5 = 95). Turnover stays at the plain trade value of
        // 100 in both cases.
        QCOMPARE(values, (QStringList{QStringLiteral("105/0/100/0"), QStringLiteral("0/95/0/100"), QStringLiteral("200/0/0/0")}));
        QCOMPARE(bill.totalPurchase, Decimal(305));
        QCOMPARE(bill.totalSale, Decimal(95));
        // Sales less purchases, 95 - 305, so a client who bought more than he sold shows a
        // negative value.
        QCOMPARE(bill.netValue(), Decimal(-210));
        QCOMPARE(bill.buyTurnover, Decimal(100));
        // Taken from the stored header; the lines alone would give -210.
        QCOMPARE(bill.netAmt, Decimal::fromString(u"-12.5"));
        QCOMPARE(bill.cgst, Decimal::fromString(u"1.8"));
        QCOMPARE(bill.tax1Name, QStringLiteral("Tax1 Charges"));
        // The same bill is read again under another method: the brokerage then stays out of the
        // line values and both trades come back at the plain 100. This shows the method is looked
        // up at each call and not kept with the bill.
        b.db().exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET BROKERAGEMETHOD = 'Incl' WHERE PARTY_CD = 'C001'"));
        const ClientBill plain = clientBill(b.db(), QStringLiteral("NSE"), QDate(2024, 4, 5), QStringLiteral("DLYMTM/C001-0504"),
                                            QStringLiteral("C001"));
        QCOMPARE(plain.lines[0].purchase, Decimal(100));
        QCOMPARE(plain.lines[1].sale, Decimal(100));
    }

    // The compliance ledger of a hand-checked day, calculated twice.
    void complianceShortfall()
    {
        Books b;
        db::Database &db = b.db();
        // The initial margin of 800 differs from the margin of 1000, so the result shows which
        // column was used.
        db.exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, SLNO, MARGIN, INITMARGIN) "
                               "VALUES ('2024-04-06', 'NSE', 'MG13', 'C001', 1, 1000, 800)"));
        // A file type that must not count. Its 9999 would swamp the shortfall if it were added or
        // picked in place of the MG13 row.
        db.exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, SLNO, MARGIN) "
                               "VALUES ('2024-04-06', 'NSE', 'MG18', 'C001', 2, 9999)"));
        db.exec(QStringLiteral("INSERT INTO {SHAREMST} (SH_CODE, VARIANCE) VALUES ('SCR1', 80)"));
        // The holding is the difference of the two quantities, 12 in less 2 out, so 10 shares are
        // valued.
        db.exec(QStringLiteral("INSERT INTO {SECURITYDEPOSIT} (CLIENTCD, SCRIPCD, TRXDATE, DQTYCREDIT, DQTYDEBIT) "
                               "VALUES ('C001', 'SCR1', '2024-04-02', 12, 2)"));
        db.exec(QStringLiteral("INSERT INTO {SECURITYVALUEPRICE} (SCRIPCD, CLOSPRICE, VALUEDATE) VALUES ('SCR1', 45, '2024-03-01')"));
        // The price to be used for 6 April, being the latest one not after that day. The older 45
        // would give 360 and the later 70 would give 560 in place of 400.
        db.exec(QStringLiteral("INSERT INTO {SECURITYVALUEPRICE} (SCRIPCD, CLOSPRICE, VALUEDATE) VALUES ('SCR1', 50, '2024-04-05')"));
        db.exec(QStringLiteral("INSERT INTO {SECURITYVALUEPRICE} (SCRIPCD, CLOSPRICE, VALUEDATE) VALUES ('SCR1', 70, '2024-04-10')"));
        // a stale row of the range that no margin row stands behind any more
        db.exec(QStringLiteral("INSERT INTO {PCRTABLE} (EXCHANGE, CODE, TRADE_DATE, FINBAL, MARGIN) VALUES ('NSE', 'C002', '2024-04-06', 1, 1)"));
        ComplianceArgs a;
        a.from = QDate(2024, 4, 1);
        a.to = QDate(2024, 4, 30);
        a.exchange = QStringLiteral("ALL");
        a.user = QStringLiteral("OP1");
        // The second run has to give the same count, and the report below must still hold a single
        // line. That proves a calculation replaces the rows of its range, including the stale one,
        // where adding to them would double the result.
        for (int round = 0; round < 2; ++round)
            QCOMPARE(calculateCompliance(db, a, b.ctx.compPrefix, b.ctx.companyName), 1);
        const auto lines = complianceReport(db, a, ComplianceLayout::Detail);
        QCOMPARE(lines.size(), 1);
        // balance 500 - 120 + 300 (the margin posting left out), securities 10 x 50 at 80%, margin of the MG13 row
        QCOMPARE(lines[0].finBal, Decimal(680));
        QCOMPARE(lines[0].secVal, Decimal(400));
        QCOMPARE(lines[0].margin, Decimal(1000));
        // Balance plus securities less margin, 680 + 400 - 1000. A positive figure therefore means
        // the margin is covered, and a client short of cover comes out below zero.
        QCOMPARE(lines[0].shortfall, Decimal(80));
        QCOMPARE(securityValue(db, QStringLiteral("C001"), QDate(2024, 4, 6)), Decimal(400));
        // C002 had only the stale row. Being refused here confirms that the calculation removed
        // it, and that an empty result is reported as an error and not as an empty list.
        a.clients = complianceClients(db, QStringLiteral("C002"));
        QCOMPARE(refusalOf([&] { complianceReport(db, a, ComplianceLayout::PerClient); }),
                 QStringLiteral("Data is not calculated for this date"));
        // The list is split at commas with surrounding blanks ignored, and one unknown code
        // refuses the whole list by naming that code.
        QCOMPARE(refusalOf([&] { complianceClients(db, QStringLiteral("C001, NOPE")); }), QStringLiteral("Invalid Client Code: NOPE"));
    }

    // Interest cycles: the refusals, numbering and deletion.
    void cycles_data()
    {
        // Each row carries a function to run and the text it must return. cycles() first creates
        // 0001 for 1 to 30 April and 0002 for 1 to 15 June, and the rows below are written against
        // those two periods.
        QTest::addColumn<CycleStep>("step");
        QTest::addColumn<QString>("answer");
        // Takes day and month pairs of 2024. The step copies its dates, since it runs long after
        // this helper has returned. It answers with the refusal text or, when nothing was refused,
        // with the number of the first listed cycle, which is the newest one.
        auto cycle = [](int d1, int m1, int d2, int m2) {
            return CycleStep([=](db::Database &db) {
                QString r = refusalOf([&] { createInterestCycle(db, QDate(2024, m1, d1), QDate(2024, m2, d2)); });
                return r == QLatin1String("(done)") ? accounts::interestCycles(db).first().number : r;
            });
        };
        QTest::newRow("a new cycle") << cycle(1, 7, 31, 7) << QStringLiteral("0003");
        // Only the first day lies inside 0001; the last is free. One end within an existing cycle
        // is enough to refuse.
        QTest::newRow("from inside a cycle") << cycle(30, 4, 10, 5) << QStringLiteral("This cycle is already created.");
        // Cycles include both their end days, so sharing the single day 1 April already counts as
        // an overlap.
        QTest::newRow("to on a cycle's first day") << cycle(20, 3, 1, 4) << QStringLiteral("This cycle is already created.");
        // Neither 25 May nor 30 June lies inside 0002, so checking the two ends alone would miss
        // this overlap. It has its own message, naming the enclosed cycle.
        QTest::newRow("around a cycle") << cycle(25, 5, 30, 6) << QStringLiteral("The period encloses the interest cycle 0002.");
        QTest::newRow("ending before it begins") << cycle(10, 8, 1, 8) << QStringLiteral("The cycle ends before it begins.");
        QTest::newRow("an empty date") << CycleStep([](db::Database &db) {
            return refusalOf([&] { createInterestCycle(db, QDate(), QDate(2024, 9, 1)); });
        }) << QStringLiteral("Enter the first day of the cycle (dd-mm-yyyy).");
        // Cycle 0001 has a posting whose bill number contains the cycle number, PEN/0001/C001, and
        // that link is what blocks the deletion.
        QTest::newRow("delete a posted cycle") << CycleStep([](db::Database &db) {
            return refusalOf([&] { deleteInterestCycle(db, QStringLiteral("0001")); });
        }) << QStringLiteral("Interest Cycle Can Not Deleted Because Some Posting Found.");
        // The first deletion must go through unrefused, as 0002 has no postings; an exception from
        // it would fail the row.
        QTest::newRow("delete twice") << CycleStep([](db::Database &db) {
            deleteInterestCycle(db, QStringLiteral("0002"));
            return refusalOf([&] { deleteInterestCycle(db, QStringLiteral("0002")); });
        }) << QStringLiteral("Interest Cycle 0002 does not exist.");
        // Numbers continue from the highest one still present: with 0002 gone that is 0001, so the
        // next is 0002 again. The row also shows that a cycle of a single day is accepted.
        QTest::newRow("the highest number is given again") << CycleStep([](db::Database &db) {
            deleteInterestCycle(db, QStringLiteral("0002"));
            createInterestCycle(db, QDate(2024, 8, 1), QDate(2024, 8, 1));
            return accounts::interestCycles(db).first().number;
        }) << QStringLiteral("0002");
    }
    void cycles()
    {
        QFETCH(CycleStep, step);
        QFETCH(QString, answer);
        // A fresh company for each data row, so a cycle deleted or created by one step cannot
        // affect the next.
        AccountsCompany c;
        QCOMPARE(createInterestCycle(c.db(), QDate(2024, 4, 1), QDate(2024, 4, 30)), QStringLiteral("0001"));
        QCOMPARE(createInterestCycle(c.db(), QDate(2024, 6, 1), QDate(2024, 6, 15)), QStringLiteral("0002"));
        // Must follow the creation of the cycles and precede the step, as the deletion check looks
        // for this bill number.
        c.db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, BILLNO, DEBIT) VALUES ('C001', '2024-04-30', 'PEN/0001/C001', 5)"));
        QCOMPARE(step(c.db()), answer);
    }

    // Statements as text and as PDF, the grid's CSV and workbook cells, against golden files.
    void statementsMatchGolden()
    {
        Books b;
        // The footer is stored under the report type, and the doubled quote is the SQL way of
        // writing one apostrophe, which checks that such text passes through to the output
        // unchanged.
        b.db().exec(QStringLiteral("INSERT INTO {REPORTMSG} (REPORTTYPE, REPORTFOOTER) VALUES ('Financial Ledger', 'E. & O.E. - the broker''s books')"));
        StatementArgs a;
        a.from = kFrom;
        a.to = QDate(2024, 4, 30);
        const auto report = statementReport(b.db(), statementQuery(b.db(), a), b.ctx.companyName, a.from, a.to);
        compareGolden(report::textReport(report->layout(), report->bands()), QStringLiteral("statement.txt"));
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("s.pdf"));
        report->exportPdf(pdf);
        const QString text = pdfText(pdf);
        // Empty only when the tool could not be run, so a PDF with wrong or no text still reaches
        // the comparison and fails there.
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        compareGolden(text, QStringLiteral("statement_pdf.txt"));

        const auto rows = finledGridRows(b.db(), a, false);
        QStringList csv;
        for (const auto &r : rows)
            csv << r.cells.join(QLatin1Char('|'));
        compareGolden(csv.join(QLatin1Char('\n')) + QLatin1Char('\n'), QStringLiteral("finledger_grid.txt"));
        // the formula totals sum the client's entries, never their own row
        const auto formulas = finledGridRows(b.db(), a, true, 6);
        QCOMPARE(formulas[0].cells.first(), QStringLiteral("Client:  C001   Asha Traders"));
        // The last argument places the first row at sheet row 6. The client heading takes row 6,
        // its entries rows 7 to 10, and the total is row 11, so the range ends one row above the
        // formula itself. Cell index 4 is column E.
        QCOMPARE(formulas[5].cells[4], QStringLiteral("=SUM(E7:E10)"));
    }

    // Files per client under the dated folder; an empty path is the program folder.
    void statementFiles()
    {
        Books b;
        QTemporaryDir home;
        // With no export path given, files go below this folder. It has to be set before the first
        // path is worked out, and a temporary folder keeps the test from writing elsewhere.
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        StatementArgs a;
        a.from = kFrom;
        a.to = QDate(2024, 4, 30);
        StatementFiles f;
        const auto clients = statementClients(b.db(), a, false);
        // The three clients plus the margin, control and bank accounts: every code that has
        // postings counts when the last argument is false.
        QCOMPARE(clients.size(), 6);
        auto results = writeStatementFiles(b.db(), a, f, clients, b.ctx.companyName);
        for (const auto &r : results)
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        // Both the folder and the file name carry the last day of the statement period, written as
        // day, month and year without separators.
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("30042024/Finlgr_30042024_C001.txt"))));
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("30042024/Finlgr_30042024_C002.txt"))));
        f.pdf = true;
        f.alternateNaming = true;
        // Only asks for the path and writes nothing, so naming can be checked without producing
        // PDFs. The options are added one after another and build on each other: extension and
        // prefix first, then a folder per client.
        QCOMPARE(statementFile(a, f, QStringLiteral("C001")), home.filePath(QStringLiteral("30042024/FIN_30042024_C001.pdf")));
        f.clientFolders = true;
        QCOMPARE(statementFile(a, f, QStringLiteral("C001")), home.filePath(QStringLiteral("30042024/C001/FIN_30042024_C001.pdf")));
        f.exportPath = home.filePath(QStringLiteral("missing"));
        // An export folder that does not exist is refused for the whole run before any client is
        // handled; it is not created on the way.
        QCOMPARE(refusalOf([&] { writeStatementFiles(b.db(), a, f, clients, QString()); }), QStringLiteral("Export Path is Invalid!"));
        // a code that cannot name a file stops only its own statement, named
        f = StatementFiles{};
        // A bad code first and a good one second, so that the second result shows the run carried
        // on after the failure.
        results = writeStatementFiles(b.db(), a, f, {{QStringLiteral("../C001"), QString()}, {QStringLiteral("C002"), QString()}}, QString());
        QCOMPARE(results.first().error,
                 QStringLiteral("The client code \"../C001\" cannot be part of a file name: it holds a folder separator"));
        QVERIFY(results.first().file.isEmpty());
        QVERIFY2(results.last().error.isEmpty(), qPrintable(results.last().error));
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("C001"))));
        qunsetenv("KOVRA_HOME");
    }

    // The lines of one day and one narration come in the order of their keys
    // wherever the database keeps them, so that a statement is the same file
    // at every run. On PostgreSQL they used to come as stored, and a line
    // rewritten in place moved behind its twins, the running balances with it.
    void statementsAreInOneOrderWhateverTheStorage()
    {
        Books b;
        // keyed 100, 20, 3 but stored 3, 20, 100
        const qint64 top = b.db().scalar(QStringLiteral("SELECT MAX(PARTYTRN_ID) FROM {PARTYTRN}")).toLongLong();
        for (const auto &[key, amount] : {std::pair(top + 30, "3"), std::pair(top + 20, "20"), std::pair(top + 10, "100")})
            b.db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTYTRN_ID, EXCHANGE, WDATE, VALUE_DATE, PARTY_CD, DEBIT, CREDIT, NARR, "
                                       "BILLNO, TRN_TYPE, CONTROLNO) VALUES (?, 'NSE', ?, ?, 'C001', ?, 0, 'Transfer', 'JV9-1004', 'V', 9)"),
                        {key, QDate(2024, 4, 10), QDate(2024, 4, 10), QVariant::fromValue(Decimal::fromString(QString::fromLatin1(amount)))});
        StatementArgs a;
        a.from = kFrom;
        a.to = QDate(2024, 4, 30);
        QTemporaryDir out;
        // Collects the texts of four routes to the same data: the file, the combined statement,
        // the grid row by row, and the single client's printed ledger. The file comes first in the
        // list, which the check of the transfer lines depends on.
        auto outputs = [&] {
            StatementFiles f;
            f.exportPath = out.path();
            const auto results = writeStatementFiles(b.db(), a, f, {{QStringLiteral("C001"), QString()}}, b.ctx.companyName);
            QStringList texts{QString::fromLatin1(readBytes(results.first().file))};
            const auto report = statementReport(b.db(), statementQuery(b.db(), a), b.ctx.companyName, a.from, a.to);
            texts << report::textReport(report->layout(), report->bands());
            for (const auto &r : finledGridRows(b.db(), a, false))
                texts << r.cells.join(QLatin1Char('|'));
            const auto alone = ledgerStatement(b.db(), b.args(QStringLiteral("C001")), b.ctx.companyName);
            texts << report::textReport(alone->layout(), alone->bands());
            return texts;
        };
        const QStringList first = outputs();
        // in the order of their keys: 100, 20, 3
        QStringList transfers;
        for (const QString &line : first.first().split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("Transfer")))
                transfers << line;
        QCOMPARE(transfers.size(), 3);
        // The space before each amount keeps it from matching the tail of a longer figure, as 3.00
        // would within 13.00.
        QVERIFY2(transfers[0].contains(QStringLiteral(" 100.00")) && transfers[1].contains(QStringLiteral(" 20.00"))
                     && transfers[2].contains(QStringLiteral(" 3.00")),
                 qPrintable(transfers.join(QLatin1Char('\n'))));
        // the first of them rewritten as it is: PostgreSQL stores its new version after the others
        b.db().exec(QStringLiteral("UPDATE {PARTYTRN} SET NARR = NARR WHERE PARTY_CD = 'C001' AND NARR = 'Transfer' AND DEBIT = 100"));
        const QStringList second = outputs();
        // Compared before the loop, which indexes both lists by the length of the first one.
        QCOMPARE(second.size(), first.size());
        for (int i = 0; i < first.size(); ++i)
            QCOMPARE(second[i], first[i]);
    }

    // A day's rows came in one order on SQLite and in the other on PostgreSQL
    // (each engine puts a missing trade date or narration at its own end), so
    // the running balances of that day differed. The ledger, its print, the
    // statements and their files list a day's rows by trade date, then the
    // voucher's control number and line; the grid by narration, a missing
    // one last, on both engines.
    void aDaysRowsComeInOneOrderOnBothEngines()
    {
        Books b;
        const QDate day(2024, 4, 20);
        // keyed in this order: a receipt's two lines, control 12 before 11, with
        // no trade date; the margin posting, which has one
        struct Row {
            const char *narr;
            qint64 control;
            int line;
            QDate tradeDate;
            const char *credit, *debit;
        };
        // Zero stands for "no value" here and is bound as null below, so the margin row has
        // neither control nor line number. The insertion order is the reverse of the one expected,
        // so rows listed as stored would fail.
        for (const Row &r : {Row{"Received 12", 12, 1, QDate(), "25000", "0"}, Row{"Received 11/2", 11, 2, QDate(), "10", "0"},
                             Row{"Received 11/1", 11, 1, QDate(), "5", "0"}, Row{"Margin", 0, 0, day, "0", "30640.50"}})
            b.db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, VALUE_DATE, TR_DATE, PARTY_CD, DEBIT, CREDIT, NARR, BILLNO, "
                                       "TRN_TYPE, CONTROLNO, TRNSLNO) VALUES ('NSE', ?, ?, ?, 'C001', ?, ?, ?, 'BRV1-2004', 'V', ?, ?)"),
                        {day, day, r.tradeDate, QVariant::fromValue(Decimal::fromString(QString::fromLatin1(r.debit))),
                         QVariant::fromValue(Decimal::fromString(QString::fromLatin1(r.credit))), QString::fromLatin1(r.narr),
                         r.control ? QVariant(r.control) : QVariant(), r.line ? QVariant(r.line) : QVariant()});
        QStringList shown;
        for (const ClientLedgerLine &l : clientLedger(b.db(), b.args(QStringLiteral("C001"))).lines)
            if (l.date == day)
                shown << l.narr + QLatin1Char(' ') + l.balance.toFixed(2);
        // From 640 before that day: less 30640.50 is -30000.50, then 5, 10 and 25000 are added in
        // turn. The dated margin row leads, the undated ones follow by control number and then by
        // line, so any other order gives different balances in between.
        QCOMPARE(shown, (QStringList{QStringLiteral("Margin -30000.50"), QStringLiteral("Received 11/1 -29995.50"),
                                     QStringLiteral("Received 11/2 -29985.50"), QStringLiteral("Received 12 -4985.50")}));

        // C002's day: a voucher line without narration, then a narrated bill posted after it
        b.entry(QStringLiteral("C002"), QDate(2024, 4, 4), "0", "7", QStringLiteral("Bill"), QStringLiteral("DLYMTM/C002-0404"), "F",
                QStringLiteral("NSE"), QString());
        StatementArgs a;
        a.from = kFrom;
        a.to = QDate(2024, 4, 30);
        a.fromClient = a.toClient = QStringLiteral("C002");
        QTemporaryDir out;
        StatementFiles f;
        f.exportPath = out.path();
        const auto files = writeStatementFiles(b.db(), a, f, {{QStringLiteral("C002"), QString()}}, b.ctx.companyName);
        const auto statement = statementReport(b.db(), statementQuery(b.db(), a), b.ctx.companyName, a.from, a.to);
        const auto printed = ledgerStatement(b.db(), b.args(QStringLiteral("C002")), b.ctx.companyName);
        QStringList grid;
        for (const auto &r : finledGridRows(b.db(), a, false))
            grid << r.cells.join(QLatin1Char('|'));
        // as posted: the voucher, then the bill (by narration before, the bill first)
        const QList<QPair<QString, QString>> outputs{
            {QStringLiteral("statement file"), QString::fromLatin1(readBytes(files.first().file))},
            {QStringLiteral("statements"), report::textReport(statement->layout(), statement->bands())},
            {QStringLiteral("ledger's print"), report::textReport(printed->layout(), printed->bands())}};
        for (const auto &[name, text] : outputs) {
            // The bill numbers mark the two rows, since the voucher has no narration to search
            // for. Requiring the first position to be non-negative and the second to be larger
            // also proves that both rows are there.
            const qsizetype bill = text.indexOf(QStringLiteral("DLYMTM/C002-0404")), voucher = text.indexOf(QStringLiteral("JV1-0404"));
            QVERIFY2(voucher >= 0 && bill > voucher, qPrintable(name + QLatin1Char('\n') + text));
        }
        // the grid by narration within the day, the one without last
        const QString gridText = grid.join(QLatin1Char('\n'));
        const qsizetype narrated = gridText.indexOf(QStringLiteral("DLYMTM/C002-0404")), bare = gridText.indexOf(QStringLiteral("JV1-0404"));
        // The reverse of the order checked above: "Bill" has a narration and comes first, the
        // voucher without one last.
        QVERIFY2(narrated >= 0 && bare > narrated, qPrintable(gridText));
    }

    // The window and what its Export(F7) and Print write list the lines
    // alike, by each "Order By": one day's two bills came in the window as
    // they were posted and in the export by their narration, and so their
    // running balances differed.
    void theWindowAndItsExportListTheLinesAlike_data()
    {
        QTest::addColumn<QString>("orderBy");
        // The texts are the option values themselves and serve as row names too, so a failure
        // names the order it happened in.
        for (const char *o : {"Date", "Narration", "Bill No", "Value Date"})
            QTest::newRow(o) << QString::fromLatin1(o);
    }
    void theWindowAndItsExportListTheLinesAlike()
    {
        QFETCH(QString, orderBy);
        Books b;
        const QDate day(2024, 4, 20);
        // posted first, narrated and numbered after the second
        b.pair(QStringLiteral("C001"), QStringLiteral("CTRL01"), day, "700", "0", QStringLiteral("Z expiry bill"),
               QStringLiteral("DLYMTM/C001-2004B"), "F");
        b.pair(QStringLiteral("C001"), QStringLiteral("CTRL01"), day, "0", "250", QStringLiteral("A daily bill"),
               QStringLiteral("DLYMTM/C001-2004A"), "F");
        ClientLedgerArgs a = b.args(QStringLiteral("C001"));
        a.orderBy = orderBy;
        QStringList shown;
        for (const ClientLedgerLine &l : clientLedger(b.db(), a).lines)
            shown << QStringLiteral("%1 %2 %3 %4 %5").arg(l.date.toString(Qt::ISODate), l.billNo, l.debit.toFixed(2), l.credit.toFixed(2),
                                                         l.balance.toFixed(2));
        const auto report = ledgerStatement(b.db(), a, b.ctx.companyName);
        const report::ReportTable &exported = report->table();
        // Columns are found by name, so the comparison does not depend on their order in the
        // table. Note that BALANCE is in capitals while the others are not.
        const int date = exported.indexOf(QStringLiteral("wdate")), bill = exported.indexOf(QStringLiteral("billno")),
                  debit = exported.indexOf(QStringLiteral("debit")), credit = exported.indexOf(QStringLiteral("credit")),
                  balance = exported.indexOf(QStringLiteral("BALANCE")), narr = exported.indexOf(QStringLiteral("narr"));
        QStringList written;
        for (const QVariantList &r : exported.rows)
            if (r.value(narr).toString() != QLatin1String("***Opening Balance"))
                written << QStringLiteral("%1 %2 %3 %4 %5").arg(r.value(date).toDate().toString(Qt::ISODate), r.value(bill).toString(),
                                                               Decimal::fromVariant(r.value(debit)).toFixed(2),
                                                               Decimal::fromVariant(r.value(credit)).toFixed(2),
                                                               Decimal::fromVariant(r.value(balance)).toFixed(2));
        QCOMPARE(written, shown);
        // Two lists that both lacked the day's bills would also be equal; this makes sure the two
        // rows under test were really listed.
        QVERIFY2(shown.filter(QStringLiteral("2024-04-20")).size() == 2, qPrintable(shown.join(QLatin1Char('\n'))));
    }

    // The files of a run, written from one pass over every client, are each the
    // statement of that client printed alone: opening row, order, running
    // balance, footer and acknowledgement alike.
    void eachFileIsTheClientsOwnStatement()
    {
        Books b;
        b.db().exec(QStringLiteral("INSERT INTO {REPORTMSG} (REPORTTYPE, REPORTFOOTER) VALUES ('Financial Ledger', 'E. & O.E.')"));
        QTemporaryDir out;
        // Both rounds write to the same folder, so the files of the first are compared before the
        // second run starts.
        for (const bool ack : {false, true}) {
            StatementArgs a;
            a.from = kFrom;
            a.to = QDate(2024, 4, 30);
            a.acknowledgement = ack;
            StatementFiles f;
            f.exportPath = out.path();
            const auto results = writeStatementFiles(b.db(), a, f, statementClients(b.db(), a, false), b.ctx.companyName);
            QCOMPARE(results.size(), 6);
            for (const auto &r : results) {
                QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
                StatementArgs one = a;
                // Narrowing the range to one code makes the query produce that client alone, the
                // independent result the file from the shared pass is measured against.
                one.fromClient = one.toClient = r.client;
                const QString alone = out.filePath(QStringLiteral("alone.txt"));
                statementReport(b.db(), statementQuery(b.db(), one), b.ctx.companyName, a.from, a.to)->writeText(alone);
                QFile written(r.file), expected(alone);
                QVERIFY(written.open(QIODevice::ReadOnly) && expected.open(QIODevice::ReadOnly));
                // Raw bytes, so line ends and encoding count as well as the wording.
                QCOMPARE(written.readAll(), expected.readAll());
            }
        }
    }

    // Three statements mailed to a local server over TLS; a refused recipient
    // is a failure of its own.
    void statementsMailed()
    {
        Books b;
        QTemporaryDir inbox;
        const int port = freePort();
        TestServer server;
        // The server offers STARTTLS and its handler turns down one particular recipient, which
        // the second half of the test uses. Without the tools it cannot run, so the test is
        // skipped and not failed.
        if (!server.startSmtp(port, SmtpTls::StartTls, QStringLiteral("smtp_refusing.RefusingHandler"), {inbox.path()}))
            QSKIP("python3 with aiosmtpd or the openssl command is missing: the local SMTP server cannot run");
        // Makes the test authority's certificate known to the mail code, as the server's
        // certificate is not signed by one the system knows.
        ScopedEnv env{{"KOVRA_MAILCAFILE", testPki().caCert}};
        b.db().exec(QStringLiteral("INSERT INTO {MSGSETUP} (SMTPHOST, SMTPUSER, SMTPPORT, SMTPSSL) VALUES ('127.0.0.1', "
                                   "'office@broker.test', ?, 'N')"),
                    {port});
        b.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = 'asha@client.test' WHERE PAR_CODE = 'C001'"));
        b.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = 'ravi@client.test' WHERE PAR_CODE = 'C002'"));
        b.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = 'xylo@client.test' WHERE PAR_CODE = 'XYZ02'"));
        QTemporaryDir files;
        StatementArgs a;
        a.from = kFrom;
        a.to = QDate(2024, 4, 30);
        StatementFiles f;
        f.exportPath = files.path();
        f.pdf = true;
        const MailSettings settings = ReadMailSettings(b.db());
        // each statement's log row says "SENDING" while its mail is on the way
        QList<qint64> sendingAtSend;
        // Stands between the statement code and the real mail call to look at the log at the
        // moment of sending. It captures local variables by reference and must not outlive this
        // function.
        const MailSender send = [&](const MailMessage &m) {
            sendingAtSend << b.count(QStringLiteral("DIGITAL_LOGFILE"), QStringLiteral("STATUS = 'SENDING'"));
            SendMail(settings, m);
        };
        // With true only clients with a mail address are returned, which leaves three of the six
        // codes.
        auto results = writeStatementFiles(b.db(), a, f, statementClients(b.db(), a, true), b.ctx.companyName);
        QCOMPARE(results.size(), 3);
        mailStatements(b.db(), results, send, QStringLiteral("RAVI"), QStringLiteral("All"), a.to);
        // Exactly one row each time: the row is written before its mail goes out, and the one
        // before it has already left the SENDING state.
        QCOMPARE(sendingAtSend, (QList<qint64>{1, 1, 1}));
        QCOMPARE(b.count(QStringLiteral("DIGITAL_LOGFILE"), QStringLiteral("STATUS = 'SEND' AND DOC_TYPE = 'FIN_LEDGER'")), 3);
        // The server stores its copies in its own process, so the third may appear shortly after
        // the send has returned; hence the wait of up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(inbox.filePath(QStringLiteral("mail3.env"))), 20000);
        // one recipient refused: its own failure, the others sent
        b.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = 'refused@client.test' WHERE PAR_CODE = 'C002'"));
        // The client list is read again so that the changed address is picked up.
        results = writeStatementFiles(b.db(), a, f, statementClients(b.db(), a, true), b.ctx.companyName);
        mailStatements(b.db(), results, send, QStringLiteral("RAVI"), QStringLiteral("All"), a.to);
        int failed = 0;
        for (const auto &r : results)
            failed += r.error.isEmpty() ? 0 : 1;
        QCOMPARE(failed, 1);
        QCOMPARE(b.count(QStringLiteral("DIGITAL_LOGFILE"), QStringLiteral("STATUS LIKE 'FAILED%' AND CODE = 'C002'")), 1);
        // The log keeps the rows of both runs: three sent in the first and two in the second.
        QCOMPARE(b.count(QStringLiteral("DIGITAL_LOGFILE"), QStringLiteral("STATUS = 'SEND'")), 5);
    }

    // A mail server that offers no TLS gets no statement: each is logged as
    // not sent, with why. They used to go out in the clear.
    void statementsAreNotMailedInTheClear()
    {
        Books b;
        QTemporaryDir inbox;
        const int port = freePort();
        TestServer server;
        // Started without TLS, so the test shows what happens when the server answers normally but
        // cannot encrypt.
        if (!server.startSmtp(port, SmtpTls::None, QStringLiteral("smtp_sink.SaveHandler"), {inbox.path()}))
            QSKIP("python3 with aiosmtpd or the openssl command is missing: the local SMTP server cannot run");
        ScopedEnv env{{"KOVRA_MAILCAFILE", testPki().caCert}};
        b.db().exec(QStringLiteral("INSERT INTO {MSGSETUP} (SMTPHOST, SMTPUSER, SMTPPORT, SMTPSSL) VALUES ('127.0.0.1', "
                                   "'office@broker.test', ?, 'N')"),
                    {port});
        b.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = 'asha@client.test' WHERE PAR_CODE = 'C001'"));
        QTemporaryDir files;
        StatementArgs a;
        a.from = kFrom;
        a.to = QDate(2024, 4, 30);
        StatementFiles f;
        f.exportPath = files.path();
        const MailSettings settings = ReadMailSettings(b.db());
        auto results = writeStatementFiles(b.db(), a, f, statementClients(b.db(), a, true), b.ctx.companyName);
        // Only C001 was given an address here, so there is one statement to mail.
        QCOMPARE(results.size(), 1);
        mailStatements(b.db(), results, [&](const MailMessage &m) { SendMail(settings, m); }, QStringLiteral("RAVI"),
                       QStringLiteral("All"), a.to);
        // The reason is written back into the results passed in, which is how the caller learns of
        // it; the log row checked next carries it with the recipient's address.
        QVERIFY2(results.first().error.contains(QStringLiteral("offers no encrypted connection")), qPrintable(results.first().error));
        QCOMPARE(b.count(QStringLiteral("DIGITAL_LOGFILE"), QStringLiteral("STATUS LIKE 'FAILED: The mail to asha@client.test was not sent%' "
                                                                         "AND CODE = 'C001'")),
                 1);
        QCOMPARE(b.count(QStringLiteral("DIGITAL_LOGFILE"), QStringLiteral("STATUS = 'SEND'")), 0);
        // Stopped before looking into the folder, so that no message can still be on its way there
        // when it is found empty.
        server.stop();
        QVERIFY(QDir(inbox.path()).isEmpty());
    }
};

// The .moc include after this must stay below the class: a class with Q_OBJECT defined in a source
// file needs its generated code compiled in the same unit.
KOVRA_TEST(LedgerTest)

#include "LedgerTest.moc"
