/*
 * Follows a bank's downloaded statement from the workbook to stored rows, then to unposted
 * vouchers and finally to the ledger. Import and save both work in two steps: a plan reads and
 * checks everything and refuses bad input without writing, and an apply writes the plan completely
 * or not at all. Time may pass between the two, so the tests also change the tables in between and
 * expect the apply to notice. ImportBooks supplies the company, small helpers build sheets and
 * choices, and others turn table rows into text for comparison. The last test takes the same path
 * through the import window.
 */
#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/BankStatementImport.h"
#include "accounts/VoucherLists.h"
#include "accounts/forms/BankReconFrm.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "report/XlsxBook.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace bankstatementimporttest {

// The test company with HDFC01 as its bank. A test makes its own copy, so stored rows and vouchers
// do not carry over to the next.
struct ImportBooks : AccountsCompany {
    ImportBooks()
    {
        // HDFC01 otherwise has "Bank Accounts" as its main group. Here it is put under current
        // assets, the grouping that bankAccounts() asks for.
        db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCODE = 'Current Assets', GROUPLEVEL1 = 'Bank Accounts' WHERE PAR_CODE = 'HDFC01'"));
    }
    // The stored statement rows, in the order stored.
    QStringList rows()
    {
        // One line per row, such as "HDFC01 02-04 02-04 Cheque paid|000101|5000.00|0.00|118456.75
        // U". The bars keep an empty reference visible, and the order by BANKDATA_ID makes the
        // order of storing part of the comparison.
        QStringList out;
        for (auto q = db().query(QStringLiteral("SELECT BANKCODE, BOOKDATE, VALUEDATE, NARR, REFNO, DEBIT, CREDIT, LBALANCE, RECO_FLAG "
                                                "FROM {BANKDATA} ORDER BY BANKDATA_ID"));
             q.next();)
            out << QStringLiteral("%1 %2 %3 %4|%5|%6|%7|%8 %9")
                       .arg(q.text(0), q.date(1).toString(QStringLiteral("dd-MM")), q.date(2).toString(QStringLiteral("dd-MM")), q.text(3),
                            q.text(4), q.decimal(5).toFixed(2), q.decimal(6).toFixed(2), q.decimal(7).toFixed(2), q.text(8));
        return out;
    }
};

// The fixture sheet, cells separated by tabs, as a workbook of text cells
// (the way the bank's download gives them).
QString fixtureWorkbook(const QTemporaryDir &dir)
{
    // The fixture directory comes from the environment. If the sheet cannot be opened the path
    // returned is empty, and callers verify the path before using it.
    QFile f(qEnvironmentVariable("KOVRA_FIXTURES") + QStringLiteral("/accounts/bank_statement_sheet.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString path = dir.filePath(QStringLiteral("statement.xlsx"));
    report::XlsxBook book(path, QStringLiteral("Statement"));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // Rows and columns are counted from 0 here, while the import's messages and sheetRow count
    // from 1.
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList cells = lines[r].split(QLatin1Char('\t'));
        // An empty cell is not written but still counts as a column, so the cells after it keep
        // their places. The empty piece after a final line break writes nothing.
        for (int c = 0; c < cells.size(); ++c)
            if (!cells[c].isEmpty())
                book.text(r, c, cells[c]);
    }
    // The book is closed before the path is handed out, because callers open the file for reading
    // straight away.
    book.close();
    return path;
}

// One transaction line as text cells: serial number, date, narration, reference, Dr or Cr mark,
// amount and a blank seventh cell. There is one amount cell, and the mark decides whether it is a
// debit or a credit.
QVariantList line(const char *day, const char *mark, const char *amount, const char *narr = "Cheque", const char *ref = "101")
{
    return {QStringLiteral("1"), QString::fromLatin1(day), QString::fromLatin1(narr), QString::fromLatin1(ref), QString::fromLatin1(mark),
            QString::fromLatin1(amount), QString()};
}

// Four stored rows of HDFC01: a cheque paid (Dr 500, ref 000123), a receipt
// of 1,23,456.75, bank charges and an interest credit; the rows as listed.
QList<WaitingStatementRow> fourRows(ImportBooks &b)
{
    // The rows differ in what matters later: a reference with leading zeros, one with letters, two
    // without any, an amount with Indian commas and one below a rupee. Two of them share a date,
    // and the dates run from 05-04 to 07-04 for the lock and year tests.
    const QList<QVariantList> sheet{line("05-04-2024", "Dr", "500", "Cheque paid", "000123"),
                                    line("06-04-2024", "Cr", "1,23,456.75", "RTGS from Ravi Exports", "UTR88"),
                                    line("06-04-2024", "Dr", ".75", "Bank charges", ""),
                                    line("07-04-2024", "Cr", "12", "Interest", "")};
    // The rows go through the real plan and apply, so the later tests start from what an import
    // stores and not from rows written by hand.
    applyStatementImport(b.db(), QStringLiteral("RAVI"), planStatementImport(b.db(), QStringLiteral("HDFC01"), sheet));
    return waitingStatementRows(b.db());
}

// Pairs each row with the client typed and the tick set beside it. Lists shorter than the rows are
// allowed: value() gives an empty client or no tick past the end. The last field is the row number
// from 1, the one that refusals name.
QList<StatementRowChoice> choose(const QList<WaitingStatementRow> &rows, const QStringList &clients, const QList<bool> &ticks)
{
    QList<StatementRowChoice> out;
    for (int i = 0; i < rows.size(); ++i)
        out << StatementRowChoice{rows[i], clients.value(i), ticks.value(i), i + 1};
    return out;
}

// `branch`: the user sees that branch's clients only.
StatementVoucherPlan plan(ImportBooks &b, const QList<StatementRowChoice> &choices, const QString &exchange = QStringLiteral("NSE"),
                          const QString &branch = QString())
{
    // The user goes in as "ravi" and the vouchers are expected to carry RAVI. The branch condition
    // and its bound value must be given or left out together, or the query's placeholders and
    // values no longer match.
    return planStatementVouchers(b.db(), exchange, QStringLiteral("ravi"), QStringLiteral("HO"),
                                 branch.isEmpty() ? QString() : QStringLiteral(" AND c.BRANCHIND = ?"),
                                 branch.isEmpty() ? QVariantList{} : QVariantList{branch}, choices);
}

// The voucher rows, in the order written.
QStringList voucherRows(ImportBooks &b)
{
    QStringList out;
    // The twelve fields are filled in by two arg() calls because one call takes at most nine
    // texts. A voucher without a cheque number shows "-" in its place, which tells NULL from an
    // empty text.
    for (auto q = b.db().query(QStringLiteral("SELECT VOUTYPE, VOUDATE, VOUNO, BANKCASHCD, CLIENTCODE, NARR, CHQNO, DEBIT, CREDIT, USERID, "
                                              "EXCHANGE, BRANCHCODE FROM {VOUFILE} ORDER BY VOUFILE_ID"));
         q.next();)
        out << QStringLiteral("%1 %2 %3 %4 %5 [%6] %7 %8/%9 %10 %11 %12")
                   .arg(q.text(0), q.date(1).toString(QStringLiteral("dd-MM")), q.text(2), q.text(3), q.text(4), q.text(5),
                        q.isNull(6) ? QStringLiteral("-") : q.text(6), q.decimal(7).toFixed(2), q.decimal(8).toFixed(2))
                   .arg(q.text(9), q.text(10), q.text(11));
    return out;
}

// The marks of the stored rows: reconciliation flag, set-aside mark, saved or not.
QStringList marks(ImportBooks &b)
{
    // Reads like "Bank charges U SUS waiting". The last word only says whether the row has a
    // control number, so a row set aside without a voucher still reads "waiting" here although it
    // is no longer listed.
    QStringList out;
    for (auto q = b.db().query(QStringLiteral("SELECT NARR, RECO_FLAG, BANK_USER, VOU_CONTROLNO FROM {BANKDATA} ORDER BY BANKDATA_ID"));
         q.next();)
        out << QStringLiteral("%1 %2 %3 %4").arg(q.text(0), q.text(1), q.text(2).isEmpty() ? QStringLiteral("-") : q.text(2),
                                                q.isNull(3) ? QStringLiteral("waiting") : QStringLiteral("saved"));
    return out;
}

} // namespace bankstatementimporttest



namespace bankstatementimporttest {

// Tests ending in _data supply the rows of the test they are named after. Refusals are compared by
// their full text in most places, so rewording a message means changing it here too.
class BankStatementImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The fixture: titles, heading and total skipped, the account number
    // kept whole, amounts exact to the paisa with their commas removed, the
    // bank's debit in DEBIT and its credit in CREDIT, the repeated cheque
    // line left out and counted; a second import stores nothing.
    void fixtureStatementStored()
    {
        ImportBooks b;
        QTemporaryDir dir;
        const QString path = fixtureWorkbook(dir);
        QVERIFY(!path.isEmpty());
        // The code is typed in small letters, and the stored rows below carry HDFC01.
        const StatementImportPlan plan = planStatementWorkbook(b.db(), QStringLiteral("hdfc01"), path);
        QCOMPARE(plan.accountNo, QStringLiteral("001234567890123456"));
        // The four lines to store; the repeated cheque line is counted apart in repeatedInSheet.
        QCOMPARE(plan.lines.size(), 4);
        QCOMPARE(plan.repeatedInSheet, 1);
        // The third line kept stands in row 8 of the sheet. The number is the place in the sheet
        // with titles and repeats counted, so the operator can find the row.
        QCOMPARE(plan.lines[2].sheetRow, 8);
        QCOMPARE(applyStatementImport(b.db(), QStringLiteral("RAVI"), plan), 4);
        // The last amounts follow on from each other: 123456.75 - 5000.00 = 118456.75, + 250.50 =
        // 118707.25, - 0.75 = 118706.50. A debit and a credit exchanged would break the chain.
        // References keep their leading zeros.
        QCOMPARE(b.rows(), (QStringList{
                               QStringLiteral("HDFC01 01-04 01-04 RTGS from Asha Traders||0.00|123456.75|123456.75 U"),
                               QStringLiteral("HDFC01 02-04 02-04 Cheque paid|000101|5000.00|0.00|118456.75 U"),
                               QStringLiteral("HDFC01 03-04 03-04 NEFT Ravi Exports||0.00|250.50|118707.25 U"),
                               QStringLiteral("HDFC01 03-04 03-04 Bank charges||0.75|0.00|118706.50 U"),
                           }));
        // The import leaves one entry in the activity log that contains the whole account number.
        QVERIFY(b.count(QStringLiteral("USER_ACTIVITY_LOG"), QStringLiteral("LOG_DESC LIKE '%001234567890123456%'")) == 1);

        // The same file planned again: each line is recognised as stored, so the plan is empty but
        // not refused, and applying it returns 0.
        const StatementImportPlan again = planStatementWorkbook(b.db(), QStringLiteral("HDFC01"), path);
        QCOMPARE(again.lines.size(), 0);
        QCOMPARE(again.importedBefore, 4);
        QCOMPARE(applyStatementImport(b.db(), QStringLiteral("RAVI"), again), 0);
        QCOMPARE(b.count(QStringLiteral("BANKDATA")), 4);
        // The repeated line is still counted on the second import, apart from the four that were
        // imported before.
        QCOMPARE(statementImportDone(again, 0),
                 QStringLiteral(" Inserted \n0 statement row(s) stored; 1 repeated in the file and 4 imported before left out."));
    }

    // Any bad line refuses the whole sheet, naming its row; nothing is stored.
    void badSheetsRefused_data()
    {
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QList<QVariantList>>("sheet");
        QTest::addColumn<QString>("message");
        const QVariantList good = line("01-04-2024", "Cr", "10");
        // One character over the limit of 70.
        const QString narr71(71, QLatin1Char('N'));
        // April has 30 days, so the date has the right form but does not exist. The good line
        // before it shows that the bad row is named and that the good one is not kept.
        QTest::newRow("date") << "HDFC01" << QList<QVariantList>{good, line("31-04-2024", "Dr", "5")}
                              << "Row 2 of the statement: the date \"31-04-2024\" is no dd-mm-yyyy date. Nothing was imported.";
        QTest::newRow("mark") << "HDFC01" << QList<QVariantList>{good, good, line("02-04-2024", "X", "5")}
                              << "Row 3 of the statement: the mark \"X\" is neither Dr nor Cr. Nothing was imported.";
        // A third decimal place is refused and not rounded, since a rounded amount would no longer
        // agree with the bank's.
        QTest::newRow("paise") << "HDFC01" << QList<QVariantList>{line("02-04-2024", "Dr", "1.005")}
                               << "Row 1 of the statement: the amount \"1.005\" is no positive amount in rupees and paise. Nothing was imported.";
        QTest::newRow("text") << "HDFC01" << QList<QVariantList>{line("02-04-2024", "Dr", "1,2x0")}
                              << "Row 1 of the statement: the amount \"1,2x0\" is no positive amount in rupees and paise. Nothing was imported.";
        QTest::newRow("zero") << "HDFC01" << QList<QVariantList>{line("02-04-2024", "Dr", "0")}
                              << "Row 1 of the statement: the amount \"0\" is no positive amount in rupees and paise. Nothing was imported.";
        // The temporary Latin-1 text lives until the end of the whole statement, and line() has
        // copied it by then.
        QTest::newRow("narration") << "HDFC01" << QList<QVariantList>{line("02-04-2024", "Dr", "5", narr71.toLatin1().constData())}
                                   << "Row 1 of the statement: the description is longer than 70 characters. Nothing was imported.";
        // Neither row is a transaction. A sheet without any is refused, so a wrong file is not
        // reported as an import of 0 rows.
        QTest::newRow("no lines") << "HDFC01" << QList<QVariantList>{{QStringLiteral("Account No 123")}, {QStringLiteral("Sr")}}
                                  << "The statement holds no transaction line: nothing was imported.";
        QTest::newRow("no bank") << "" << QList<QVariantList>{good} << "Bank Code is Missing!";
        // C001 exists but is a client and no bank, so a code found in the master is not enough.
        QTest::newRow("a client") << "C001" << QList<QVariantList>{good} << "Invalid Bank Code!";
    }
    void badSheetsRefused()
    {
        QFETCH(QString, bank);
        QFETCH(QList<QVariantList>, sheet);
        QFETCH(QString, message);
        ImportBooks b;
        try {
            // Only the plan is called: the refusal must come before any apply, and the count of 0
            // below confirms that planning stores nothing.
            planStatementImport(b.db(), bank, sheet);
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
        }
        QCOMPARE(b.count(QStringLiteral("BANKDATA")), 0);
    }

    // Number cells (not text) read exactly, and "account no" in small
    // letters is no account line.
    void numberCellsAndAccountLine()
    {
        ImportBooks b;
        // The same columns as in line(), but with a Decimal and a QDate in place of texts, no
        // reference, and the short mark "C", which counts as a credit. The Decimal keeps 123456.75
        // exact, where a binary floating-point number could lose paise.
        const QList<QVariantList> sheet{
            {QStringLiteral("account no 999")},
            {QVariant::fromValue(Decimal(1)), QDate(2024, 4, 2), QStringLiteral("Transfer"), QVariant(), QStringLiteral("C"),
             QVariant::fromValue(Decimal::fromString(u"123456.75"))}};
        const StatementImportPlan plan = planStatementImport(b.db(), QStringLiteral("HDFC01"), sheet);
        QCOMPARE(plan.accountNo, QString());
        QCOMPARE(plan.lines.size(), 1);
        QCOMPARE(plan.lines[0].credit.toFixed(2), QStringLiteral("123456.75"));
        QCOMPARE(plan.lines[0].day, QDate(2024, 4, 2));
    }

    // A row stored by another import after the plan refuses the whole run;
    // a failure at any statement of the run leaves the table as it was.
    void staleAndFailingRunsStoreNothing()
    {
        ImportBooks b;
        const QList<QVariantList> sheet{line("01-04-2024", "Cr", "10"), line("02-04-2024", "Dr", "5", "Fee", "")};
        const StatementImportPlan plan = planStatementImport(b.db(), QStringLiteral("HDFC01"), sheet);
        // Statement n fails in round n, until n is past the last statement and the run succeeds.
        // The plan is used again each round, which works because a failed run leaves nothing that
        // would make it stale.
        for (int n = 1;; ++n) {
            b.db().failStatement(n);
            bool done = true;
            try {
                applyStatementImport(b.db(), QStringLiteral("RAVI"), plan);
            } catch (const std::exception &) {
                done = false;
            }
            // Switched off before the counts, which run on the same connection.
            b.db().failStatement(0);
            if (done)
                break;
            QCOMPARE(b.count(QStringLiteral("BANKDATA")), 0);
            // The log entry belongs to the same transaction, so a failed import must not be logged
            // either.
            QCOMPARE(b.count(QStringLiteral("USER_ACTIVITY_LOG"), QStringLiteral("LOG_TOPIC = 'BANK_IMPORT'")), 0);
            QVERIFY(n < 20);
        }
        QCOMPARE(b.count(QStringLiteral("BANKDATA")), 2);
        // Removes one of the two rows, so the next plan has one new line and one that was imported
        // before.
        b.db().exec(QStringLiteral("DELETE FROM {BANKDATA} WHERE NARR = 'Cheque'"));
        const StatementImportPlan second = planStatementImport(b.db(), QStringLiteral("HDFC01"), sheet);
        QCOMPARE(second.lines.size(), 1);
        QCOMPARE(second.importedBefore, 1);
        // Stores the planned line behind the plan's back. It carries only bank, date, narration,
        // reference and credit, and that is enough to count as the same line.
        b.db().exec(QStringLiteral("INSERT INTO {BANKDATA} (BANKCODE, BOOKDATE, NARR, REFNO, CREDIT) VALUES ('HDFC01', ?, 'Cheque', '101', 10)"),
                    {QDate(2024, 4, 1)});
        try {
            applyStatementImport(b.db(), QStringLiteral("RAVI"), second);
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QVERIFY(r.text().startsWith(QLatin1String("Another import stored row 1")));
        }
        // The "Fee" row and the one inserted by hand; the refused run added nothing.
        QCOMPARE(b.count(QStringLiteral("BANKDATA")), 2);
    }

    // Two operators asked about the same statement: the one who answers
    // later is refused, told who stored it and when, and stores nothing (the
    // import held no day: both could store it; the refusal named nobody).
    void aStatementStoredSinceTheQuestionNamesWhoStoredIt()
    {
        ImportBooks b;
        const QList<QVariantList> sheet{line("01-04-2024", "Cr", "10")};
        const StatementImportPlan mine = planStatementImport(b.db(), QStringLiteral("HDFC01"), sheet);
        // Planned after `mine` but applied first, so `mine` was right when it was made and is
        // stale when it is applied.
        applyStatementImport(b.db(), QStringLiteral("ANITA"), planStatementImport(b.db(), QStringLiteral("HDFC01"), sheet));
        // The time in the text can only be compared because the tests run on a clock that stands
        // still at 16-06-2025 10:30:00.
        QCOMPARE(refusalOf([&] { applyStatementImport(b.db(), QStringLiteral("RAVI"), mine); }),
                 QStringLiteral("Another import stored row 1 of this statement meanwhile (by ANITA on 16-06-2025 at 10:30:00): nothing was "
                                "imported. Import again."));
        QCOMPARE(b.count(QStringLiteral("BANKDATA")), 1);
    }

    // Save: a bank debit becomes a BPV with its amount in DEBIT and a credit a
    // BRV with its amount in CREDIT (they were crossed), paise kept, the client
    // in capitals, each voucher its own control number, the reference as its
    // cheque; a tick sets a row aside, with a voucher or without; the rest
    // waits. The reconciliation's own mark stays "U". Released, the payment
    // debits the client and credits the bank.
    void savedRowsBecomeUnpostedVouchers()
    {
        ImportBooks b;
        const QList<WaitingStatementRow> rows = fourRows(b);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[1].credit.toFixed(2), QStringLiteral("123456.75"));
        // The four rows cover each combination: client only, client and tick, tick only, and
        // neither.
        const StatementVoucherPlan p =
            plan(b, choose(rows, {QStringLiteral("c001"), QStringLiteral("C002"), QString(), QString()}, {false, true, true, false}));
        // The counts add up to five for four rows, because the receipt has both a client and a
        // tick and is counted as a voucher and as set aside.
        QCOMPARE(statementVouchersQuestion(p),
                 QStringLiteral("2 statement row(s) to save as UnPosted vouchers of NSE (1 BPV, 1 BRV) and 2 to set aside; 1 left waiting.\n"
                                "Save them?"));
        const QList<qint64> controls = applyStatementVouchers(b.db(), p);
        QCOMPARE(controls.size(), 2);
        QVERIFY(controls[0] != controls[1]);
        // The reference 000123 arrives as cheque number 123, while UTR88 has letters and leaves
        // the cheque number empty. Both vouchers are UnPosted, so the ledger is not touched yet.
        QCOMPARE(voucherRows(b), (QStringList{
                                     QStringLiteral("BPV 05-04 UnPosted HDFC01 C001 [Cheque paid] 123 500.00/0.00 RAVI NSE HO"),
                                     QStringLiteral("BRV 06-04 UnPosted HDFC01 C002 [RTGS from Ravi Exports] - 0.00/123456.75 RAVI NSE HO"),
                                 }));
        // The saved rows have a control number, and SUS marks the ticked ones. The flag stays "U"
        // on all four.
        QCOMPARE(marks(b), (QStringList{QStringLiteral("Cheque paid U - saved"), QStringLiteral("RTGS from Ravi Exports U SUS saved"),
                                        QStringLiteral("Bank charges U SUS waiting"), QStringLiteral("Interest U - waiting")}));
        QCOMPARE(statementVouchersDone(p), QStringLiteral("2 voucher(s) saved UnPosted (1 BPV, 1 BRV) and 2 row(s) set aside; 1 row(s) left "
                                                          "waiting.\nVoucher > Voucher Release posts them to the ledger."));
        // One log entry for the whole save, not one per voucher.
        QCOMPARE(b.count(QStringLiteral("USER_ACTIVITY_LOG"), QStringLiteral("LOG_TOPIC = 'BANK_VOUCHERS'")), 1);
        // Only a row with neither a voucher nor a set-aside mark is still listed, which leaves the
        // interest credit.
        const QList<WaitingStatementRow> left = waitingStatementRows(b.db());
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].narr, QStringLiteral("Interest"));

        // Releases each voucher through the normal release path, finding its row by the control
        // number that the save returned.
        for (const qint64 control : controls) {
            const qint64 key = b.db().scalar(QStringLiteral("SELECT VOUFILE_ID FROM {VOUFILE} WHERE CONTROLNO = ?"), {control}).toLongLong();
            QVERIFY(!releaseVoucher(b.db(), b.ctx, QStringLiteral("NSE"), selectReleaseLine(b.db(), b.ctx, key), false).isEmpty());
        }
        // The bank's debit of 500 turns round in the ledger: the client is debited and HDFC01
        // credited, because money left the bank.
        QCOMPARE(b.count(QStringLiteral("PARTYTRN"), QStringLiteral("BILLNO LIKE 'BPV%' AND PARTY_CD = 'C001' AND DEBIT = 500")), 1);
        QCOMPARE(b.count(QStringLiteral("PARTYTRN"), QStringLiteral("BILLNO LIKE 'BPV%' AND PARTY_CD = 'HDFC01' AND CREDIT = 500")), 1);
        // The receipt works the other way and credits the client. The amount is bound as a Decimal
        // so that it is compared exactly.
        QCOMPARE(b.count(QStringLiteral("PARTYTRN"), QStringLiteral("BILLNO LIKE 'BRV%' AND PARTY_CD = 'C002' AND CREDIT = ?"),
                         {QVariant::fromValue(Decimal::parse(QStringLiteral("123456.75")).value())}),
                 1);
        b.requireLedgerBalanced();
    }

    void badSavesRefused_data()
    {
        QTest::addColumn<QStringList>("clients");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("lockDate"); // or "fy": the year ends before; "branch": the user sees branch B1
        QTest::addColumn<QString>("refusal");
        // The first row has no client and is passed over, yet the refusal says row 2: rows are
        // numbered as listed, not among those filled in.
        QTest::newRow("client no master has") << QStringList{QString(), QStringLiteral("ZZ9")} << QStringLiteral("NSE") << QString()
                                              << QStringLiteral("Row 2: no client of yours has the code \"ZZ9\". Nothing was saved.");
        QTest::newRow("client of another branch") << QStringList{QStringLiteral("C002")} << QStringLiteral("NSE") << QStringLiteral("branch")
                                                  << QStringLiteral("Row 1: no client of yours has the code \"C002\". Nothing was saved.");
        QTest::newRow("nothing typed or ticked (it said nothing and saved nothing)")
            << QStringList{} << QStringLiteral("NSE") << QString()
            << QStringLiteral("Nothing to save: type a client code for the rows to save as vouchers, or tick the rows to set aside.");
        QTest::newRow("no exchange") << QStringList{QStringLiteral("C001")} << QString() << QString()
                                     << QStringLiteral("Choose the exchange of the vouchers.");
        // Row 1 is dated 05-04, one day before the lock date. Row 2, dated 06-04, is used at the
        // end of badSavesRefused() to show that the lock date itself is open.
        QTest::newRow("the day before the lock date") << QStringList{QStringLiteral("C001")} << QStringLiteral("NSE") << QStringLiteral("2024-04-06")
                                                      << QStringLiteral("Row 1: the voucher date 05-04-2024 is locked. Nothing was saved.");
        // The year is cut to end on 06-04-2024, so only row 4, dated 07-04, falls outside it.
        QTest::newRow("outside the financial year") << QStringList{QString(), QString(), QString(), QStringLiteral("C001")}
                                                    << QStringLiteral("NSE") << QStringLiteral("fy")
                                                    << QStringLiteral("Row 4: the voucher date 07-04-2024 is outside the financial year of "
                                                                      "NSE. Nothing was saved.");
    }

    // Every bad row refuses the whole Save before anything is written.
    void badSavesRefused()
    {
        QFETCH(QStringList, clients);
        QFETCH(QString, exchange);
        QFETCH(QString, lockDate);
        QFETCH(QString, refusal);
        ImportBooks b;
        const QList<WaitingStatementRow> rows = fourRows(b);
        QString branch;
        // One column carries three kinds of set-up: the word "fy", the word "branch", or an ISO
        // date to lock at. An empty text changes nothing.
        if (lockDate == QLatin1String("fy"))
            b.db().exec(QStringLiteral("UPDATE {CUPARA} SET FINYRTO = ? WHERE EXCHANGE = 'NSE'"), {QDate(2024, 4, 6)});
        else if (lockDate == QLatin1String("branch")) {
            b.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET BRANCHIND = CASE WHEN PAR_CODE = 'C001' THEN 'B1' ELSE 'B2' END"));
            branch = QStringLiteral("B1");
            // First shows that C001 of branch B1 is accepted under the same condition, so the
            // refusal of C002 below comes from its branch and not from a filter that lets nobody
            // through.
            QCOMPARE(plan(b, choose(rows, {QStringLiteral("C001")}, {}), exchange, branch).vouchers.size(), 1);
        } else if (!lockDate.isEmpty())
            b.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NSE'"), {QDate::fromString(lockDate, Qt::ISODate)});
        // Refused while planning, with no apply involved, so no voucher can exist afterwards.
        QCOMPARE(refusalOf([&] { plan(b, choose(rows, clients, {}), exchange, branch); }), refusal);
        QCOMPARE(b.count(QStringLiteral("VOUFILE")), 0);
        // Only the ISO date starts with "20". Row 2 on the lock date must give one voucher.
        if (lockDate.startsWith(QLatin1String("20"))) // the lock date itself passes
            QCOMPARE(plan(b, choose(rows, {QString(), QStringLiteral("C001")}, {})).vouchers.size(), 1);
    }

    // A failure at any statement of Save leaves the tables as they were; a
    // row another operator saved since Show refuses the whole Save.
    void failingAndStaleSavesWriteNothing()
    {
        ImportBooks b;
        const QList<WaitingStatementRow> rows = fourRows(b);
        // Two vouchers and one row set aside, so the save has several kinds of writes that a
        // failure can fall between.
        const StatementVoucherPlan p =
            plan(b, choose(rows, {QStringLiteral("C001"), QStringLiteral("C002"), QString()}, {false, false, true}));
        const QStringList before = marks(b);
        // As in the import test, the failure moves on by one statement per round until the save
        // gets through. Vouchers, marks and log are checked together, because a voucher without
        // its mark would let the same row be saved twice.
        for (int n = 1;; ++n) {
            b.db().failStatement(n);
            bool done = true;
            try {
                applyStatementVouchers(b.db(), p);
            } catch (const std::exception &) {
                done = false;
            }
            b.db().failStatement(0);
            if (done)
                break;
            QCOMPARE(b.count(QStringLiteral("VOUFILE")), 0);
            QCOMPARE(marks(b), before);
            QCOMPARE(b.count(QStringLiteral("USER_ACTIVITY_LOG"), QStringLiteral("LOG_TOPIC = 'BANK_VOUCHERS'")), 0);
            QVERIFY(n < 40);
        }
        QCOMPARE(b.count(QStringLiteral("VOUFILE")), 2);
        // Built from the rows read before the save above. Row 1 has become a voucher since then,
        // while row 4 is still free and would be valid alone.
        const StatementVoucherPlan again = plan(b, choose(rows, {QString(), QString(), QString(), QStringLiteral("C001")}, {true}));
        // the row saved as a voucher names who saved it and when (it named nobody)
        QCOMPARE(refusalOf([&] { applyStatementVouchers(b.db(), again); }),
                 QStringLiteral("Row 1 was saved as a voucher meanwhile by RAVI on 16-06-2025 at 10:30:00: nothing was saved. Show the rows "
                                "again."));
        QCOMPARE(b.count(QStringLiteral("VOUFILE")), 2);
        // Row 4 was not saved either, so one stale row holds back the whole save.
        QCOMPARE(marks(b).last(), QStringLiteral("Interest U - waiting"));
    }

    // From the reconciliation window's menu: the code names the bank, Import
    // asks first, No stores nothing, Yes stores and lists the rows waiting;
    // Save asks, writes the rows given a client or ticked, and lists the rest.
    void fromTheReconciliationWindow()
    {
        ImportBooks b;
        QTemporaryDir dir;
        const QString path = fixtureWorkbook(dir);
        QVERIFY(!path.isEmpty());
        // Declared before the windows that use it, so it outlives the reconciliation window held
        // by the pointer below.
        Session s;
        s.con3 = b.t.openAnother();
        s.LoginUser = QStringLiteral("RAVI");
        s.user = s.SchemaUser = b.t.owner();
        s.FinYrFrom = b.ctx.finYrFrom;
        s.FinYrTo = b.ctx.finYrTo;
        s.exchanges = {QStringLiteral("NSE")};
        s.exchange = QStringLiteral("NSE");
        ScopedRecorder rec;
        // Made without a parent, so the unique_ptr is its only owner.
        std::unique_ptr<QWidget> recon(ui::formFor(QStringLiteral("m_bankreconfrm"))(s, nullptr));
        recon->findChild<QAction *>(QStringLiteral("mnuBankImport"))->trigger();
        FrmBankImport *w = nullptr;
        // The menu action returns nothing, so the import window it opened is looked up among the
        // application's top-level widgets.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<FrmBankImport *>(top))
                w = f;
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Bank Import"));
        // The bank code is checked when its field loses the focus, and Qt delivers focus changes
        // only in an active window. Without this wait the setFocus() calls below could have no
        // effect.
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto *code = w->findChild<QLineEdit *>(QStringLiteral("Text2"));
        auto *file = w->findChild<QLineEdit *>(QStringLiteral("Text1"));
        code->setFocus();
        code->setText(QStringLiteral("C001"));
        file->setFocus();
        QCOMPARE(rec.last(), QStringLiteral("Invalid Bank Code!"));
        code->setText(QStringLiteral("HDFC01"));
        file->setFocus();
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("Text3"))->text(), QStringLiteral("HDFC Bank"));
        file->setText(path);

        // The answer for the next question, here No. The question is still recorded, so its counts
        // can be checked although nothing is stored.
        rec.answers = {false};
        w->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QVERIFY(rec.last().startsWith(QLatin1String("4 statement line(s) of HDFC01 to import; 1 repeated")));
        QCOMPARE(b.count(QStringLiteral("BANKDATA")), 0);
        rec.answers = {true};
        w->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QCOMPARE(rec.last(), QStringLiteral(" Inserted \n4 statement row(s) stored; 1 repeated in the file and 0 imported before left out."));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(b.count(QStringLiteral("BANKDATA")), 4);
        // the rows stored are listed at once, waiting for a client or a tick
        QList<QStringList> shown = w->grid()->shownRows();
        // The first entry is the heading, so five entries are four rows.
        QCOMPARE(shown.size(), 5);
        // Only the first seven columns are compared; those after the client column are left out.
        QCOMPARE(shown[0].mid(0, 7), (QStringList{QStringLiteral("Code"), QStringLiteral("Date"), QStringLiteral("Narration"),
                                                  QStringLiteral("Chqno"), QStringLiteral("Debit"), QStringLiteral("Credit"),
                                                  QStringLiteral("Client")}));
        QCOMPARE(shown[1].mid(0, 7), (QStringList{QStringLiteral("HDFC01"), QStringLiteral("01-04-2024"), QStringLiteral("RTGS from Asha Traders"),
                                                  QString(), QStringLiteral("0.00"), QStringLiteral("123456.75"), QString()}));

        auto *save = w->findChild<QPushButton *>(QStringLiteral("Command5"));
        // Saving before anything is typed or ticked must say so.
        save->click();
        QVERIFY(rec.last().startsWith(QLatin1String("Nothing to save")));
        ui::GridModel *cells = w->grid()->cells();
        // The Col constants count columns from 1 and the model from 0, hence the - 1. Row 0 of the
        // model is the first statement row, the receipt of 123456.75.
        QVERIFY(cells->setData(cells->index(0, FrmBankImport::ColClient - 1), QStringLiteral("c001"), Qt::EditRole));
        // Row 3 holds the bank charges. They are set aside without a client, which leaves rows 1
        // and 2 waiting.
        QVERIFY(cells->setData(cells->index(3, FrmBankImport::ColSetAside - 1), int(Qt::Checked), Qt::CheckStateRole));
        QVERIFY(!cells->setData(cells->index(3, FrmBankImport::ColDebit - 1), QStringLiteral("9"), Qt::EditRole)); // amounts stay as stored
        rec.answers = {false};
        save->click();
        // The receipt is a bank credit, so it counts as a BRV. After the No there must be no
        // voucher yet.
        QVERIFY(rec.last().startsWith(QLatin1String("1 statement row(s) to save as UnPosted vouchers of NSE (0 BPV, 1 BRV) and 1 to set aside")));
        QCOMPARE(b.count(QStringLiteral("VOUFILE")), 0);
        rec.answers = {true};
        save->click();
        QVERIFY(rec.last().startsWith(QLatin1String("1 voucher(s) saved UnPosted (0 BPV, 1 BRV) and 1 row(s) set aside; 2 row(s) left waiting.")));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(b.count(QStringLiteral("VOUFILE"), QStringLiteral("VOUTYPE = 'BRV' AND CLIENTCODE = 'C001' AND CREDIT = ? AND DEBIT = 0"),
                         {QVariant::fromValue(Decimal::parse(QStringLiteral("123456.75")).value())}),
                 1);
        shown = w->grid()->shownRows();
        // The heading and the two rows left; the saved one and the one set aside are gone without
        // a new search.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[1].value(2), QStringLiteral("Cheque paid"));
        QCOMPARE(shown[2].value(2), QStringLiteral("NEFT Ravi Exports"));
        w->findChild<QPushButton *>(QStringLiteral("Command4"))->click();
        // After this button the same two rows are listed, so neither finished row comes back.
        QCOMPARE(w->grid()->shownRows().size(), 3);
        w->close();
    }
};

} // namespace bankstatementimporttest

using bankstatementimporttest::BankStatementImportTest;

KOVRA_TEST(BankStatementImportTest)

#include "BankStatementImportTest.moc"
