/*
 * Checks the books and the log registers by calling their functions directly, with no window in
 * between. Each test builds its own company, adds the vouchers it needs and joins the result into
 * strings, so a failure shows whole lines. Long output is compared with golden files, while rules
 * that matter on their own, such as the quoting of commas or the running balance, are also checked
 * by value.
 */
#include "BookFixture.h"
#include "TestMain.h"

#include "accounts/Books.h"
#include "accounts/LogRegisters.h"
#include "core/DocumentFile.h"

#include <QTest>

using namespace kovra;
using namespace kovra::test;

namespace bookstest {

class BooksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Which ledger lines each book holds.
    void whatTheBooksHold_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("voucher");
        QTest::addColumn<QStringList>("lines");
        // a line without cheque number is in; one whose cheque differs, a
        // journal voucher, a ledger line without exchange and the month after are not
        QTest::newRow("bank book, all exchanges")
            << "bank" << "All" << "" << QStringList{"BRV1-0504/C001", "BPV1-0604/C002", "BRV2-0704/ABC01", "BRV1-0904/C002"};
        // One line fewer than for all exchanges: BRV1-0904 is the BSE voucher.
        QTest::newRow("bank book, NSE") << "bank" << "NSE" << "" << QStringList{"BRV1-0504/C001", "BPV1-0604/C002", "BRV2-0704/ABC01"};
        QTest::newRow("bank book, one whole voucher number") << "bank" << "All" << "BPV1-0604" << QStringList{"BPV1-0604/C002"};
        // The number must match as a whole, so BPV1 doesn't find BPV1-0604.
        QTest::newRow("bank book, part of a number finds nothing") << "bank" << "All" << "BPV1" << QStringList{};
        QTest::newRow("cash book") << "cash" << "All" << "" << QStringList{"CRV1-0504/C002", "CPV1-0604/RENT01"};
        // Both cash vouchers are on NSE, so the book is empty, and that isn't an error.
        QTest::newRow("cash book, BSE") << "cash" << "BSE" << "" << QStringList{};
    }

    void whatTheBooksHold()
    {
        QFETCH(QString, book);
        QFETCH(QString, exchange);
        QFETCH(QString, voucher);
        QFETCH(QStringList, lines);
        BookCompany c;
        auto a = c.april(exchange);
        a.voucherNo = voucher;
        // The expected lists are in date order and are compared position by position.
        a.byDate = true;
        // The cash book gets the same arguments, bank code included, and still returns the cash
        // vouchers only.
        QCOMPARE(BookCompany::books(book == QLatin1String("bank") ? accounts::bankBook(c.db(), a) : accounts::cashBook(c.db(), a)), lines);
    }

    // The books' text prints, 60 lines a page.
    void textPrints()
    {
        BookCompany c;
        compareGolden(BookCompany::textOf(accounts::bankBook(c.db(), c.april()), c.t.folder()), QStringLiteral("bank_book.txt"));
        auto cash = c.april();
        // The bank book above is printed in its default order, the cash book by date.
        cash.byDate = true;
        const auto r = accounts::cashBook(c.db(), cash);
        // the sort key again, as the tenth column
        QCOMPARE(r->table().rows.first().value(r->table().indexOf(QStringLiteral("repord"))).toDate(), QDate(2024, 4, 5));
        compareGolden(BookCompany::textOf(r, c.t.folder()), QStringLiteral("cash_book.txt"));
    }

    void aBankIsNeeded()
    {
        BookCompany c;
        auto a = c.april();
        a.bankCode.clear();
        // The refusal has the same words that the bank book window shows on View.
        QCOMPARE(refusalOf([&] { accounts::bankBook(c.db(), a); }), QStringLiteral("Bank Name is Missing!"));
        // No account counts as a bank until its group says so. The update below changes HDFC01
        // alone, so the list goes from empty to that one name.
        QCOMPARE(accounts::bankAccountNames(c.db()), QStringList{});
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCODE = 'Current Assets' WHERE PAR_CODE = 'HDFC01'"));
        QCOMPARE(accounts::bankAccountNames(c.db()), QStringList{"HDFC Bank"});
        QCOMPARE(accounts::bankAccountCode(c.db(), QStringLiteral("HDFC Bank")), QStringLiteral("HDFC01"));
        // The LQ-1070 is taken although another Epson stands before it in the list, so the choice
        // goes by model and not by position.
        QCOMPARE(accounts::bookPrinter({"Epson LQ-2070 ESC/P 2", "PDF", "Epson LQ-1070 ESC/P 2", "Laser"}),
                 QStringLiteral("Epson LQ-1070 ESC/P 2"));
    }

    // The SEBI log register: an opening of -500 shows Receipts 500 and
    // Running Balance -500; a receipt of 100 brings it to -600.
    void theSebiRegisterRunsFromItsOpening()
    {
        BookCompany c;
        // Dated before the register's range, so it isn't listed as a voucher but makes up the
        // opening balance.
        c.released(QStringLiteral("BRV1-0103"), QDate(2024, 3, 1), QStringLiteral("HDFC01"), QStringLiteral("C001"), 0, 500, QStringLiteral("99"));
        // The fields are the first day, the last day, the voucher number and the account. Both
        // dates are 05-04, which leaves BRV1-0504 as the one voucher in range.
        accounts::RegisterArgs a{QDate(2024, 4, 5), QDate(2024, 4, 5), QString(), QStringLiteral("HDFC01")};
        QStringList got;
        for (const accounts::SebiRow &r : accounts::sebiRegister(c.db(), a))
            got << QStringList{r.voucherNo, r.narration, r.receipts, r.payments, r.runningBalance}.join(QLatin1Char('|'));
        // Receipts are taken off the balance: -500 less 5000 is -5500.
        QCOMPARE(got, (QStringList{"0OPN|Opening Balance|500|0|-500", "BRV1-0504|paid|5000|0|-5500"}));
        // a voucher number: the opening rows still, and that voucher's rows only
        c.released(QStringLiteral("BRV9-0504"), QDate(2024, 4, 5), QStringLiteral("HDFC01"), QStringLiteral("C002"), 0, 100, QStringLiteral("98"));
        // Typed in lower case, and still found. The 5000 of BRV1-0504 drops out of the running
        // balance along with its row, so -500 less 100 gives -600.
        a.voucherNo = QStringLiteral("brv9-0504");
        got.clear();
        for (const accounts::SebiRow &r : accounts::sebiRegister(c.db(), a))
            got << QStringList{r.voucherNo, r.receipts, r.runningBalance}.join(QLatin1Char('|'));
        QCOMPARE(got, (QStringList{"0OPN|500|-500", "BRV9-0504|100|-600"}));
    }

    // The registers as the grid shows them, and the SEBI register's text
    // file: a narration holding a comma is quoted, so every line keeps 11 fields.
    void registersAndTheirTextFile()
    {
        BookCompany c;
        c.released(QStringLiteral("BRV1-0103"), QDate(2024, 3, 1), QStringLiteral("HDFC01"), QStringLiteral("C001"), 0, 500, QStringLiteral("99"));
        c.released(QStringLiteral("BRV4-0704"), QDate(2024, 4, 7), QStringLiteral("HDFC01"), QStringLiteral("C002"), 0, 10, QStringLiteral("77"),
                   QStringLiteral("NSE"), QStringLiteral("rent, April"));
        // Has no bank account, so the ledger gets the party's row and no second one.
        c.released(QStringLiteral("JV2-0804"), QDate(2024, 4, 8), QString(), QStringLiteral("C002"), 25, 0);
        // Sets the date on the bank's row only; the party's row of the same voucher keeps none.
        c.t->exec(QStringLiteral("UPDATE {PARTYTRN} SET REALDATE = ? WHERE BILLNO = 'BRV1-0504' AND PARTY_CD = 'HDFC01'"), {QDate(2024, 4, 10)});
        c.t->exec(QStringLiteral("INSERT INTO {VOUFILE_LOG} (EXCHANGE, WDATE, BILLNO, PARTY_CD, USERID, STATUS, CHNGDATE, CHNGTIME) "
                                 "VALUES ('NSE', ?, 'BPV1-0604', 'C002', 'MEERA', 'CHANGE', ?, '10:15:00')"),
                  {QDate(2024, 4, 6), QDate(2024, 4, 7)});
        // An empty account takes in all accounts, and the file name below then starts with "All"
        // instead of a code.
        const accounts::RegisterArgs a{QDate(2024, 4, 1), QDate(2024, 4, 30), QString(), QString()};
        QStringList grid;
        // Both grids are made before the first pass, and each pass deletes its own at the end.
        // Leaving the loop early would leak them.
        for (const auto *g : {new accounts::RegisterGrid(accounts::logRegister(c.db(), a)),
                              new accounts::RegisterGrid(accounts::sebiRegisterGrid(accounts::sebiRegister(c.db(), a)))}) {
            grid << g->headings.join(QLatin1Char('|'));
            for (const QStringList &r : g->rows)
                grid << r.join(QLatin1Char('|'));
            delete g;
        }
        compareGolden(grid.join(QLatin1Char('\n')) + QLatin1Char('\n'), QStringLiteral("log_registers.txt"));

        const QString path = accounts::writeSebiRegisterFile(c.db(), a, QStringLiteral("Kovra Test Brokers Ltd"), c.t.folder());
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("All_Log Register SEBI.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // Checked apart from the golden file, so the quoting still counts when a new golden file
        // is accepted.
        QVERIFY(text.contains("\"rent, April\""));
        compareGolden(QString::fromLatin1(text), QStringLiteral("log_register_sebi.txt"));
        QCOMPARE(accounts::sebiRegisterFileName(QStringLiteral("HDFC01")), QStringLiteral("HDFC01_Log Register SEBI.txt"));
        // The account code becomes part of a file name. A code with a path in it would lead out of
        // the target folder, so it is refused with an exception.
        QVERIFY_THROWS_EXCEPTION(DocumentError, accounts::sebiRegisterFileName(QStringLiteral("../HDFC01")));
    }
};

} // namespace bookstest

using bookstest::BooksTest;
KOVRA_TEST(BooksTest)

#include "BooksTest.moc"
