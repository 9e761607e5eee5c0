/*
 * Drives the cursor rules of the voucher entry grid through an in-memory grid and a fresh test
 * company, then compares printed reports with stored text. Each GridCase holds a start cell, a
 * wanted cell and the screen state; the test builds a company, a grid and a LeaveScreen from it,
 * calls accounts::leaveCell and compares the landing cell, the words shown and, if asked for, one
 * cell of row 1. A second test reads what the same call leaves in the LeaveScreen and in the
 * grid's lists. The print test saves vouchers, releases some of them and passes their control
 * numbers to the report builders, so its saves and releases have to come before its prints.
 */
#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/VoucherLists.h"
#include "accounts/VoucherPrint.h"
#include "report/TextReport.h"

#include <QSet>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace {

// The entry grid as the rule sees it, in memory.
class MemoryGrid : public LeaveGrid {
public:
    // Each row gets nine empty strings at once, because setText writes by index and needs the cell
    // to be there already. Rows and columns count from 1 for callers and from 0 in the list.
    explicit MemoryGrid(int rows) { m_cells = QList<QStringList>(rows, QStringList(9)); }
    int rowCount() const override { return int(m_cells.size()); }
    // Reads go through value(), so a row or column outside the grid reads as an empty text.
    // setText indexes directly instead and must be given a cell that exists.
    QString text(int row, int col) const override { return m_cells.value(row - 1).value(col - 1); }
    void setText(int row, int col, const QString &t) override { m_cells[row - 1][col - 1] = t; }
    // A cell's key is row * 100 + col, so row 2, column 1 is 201; with nine columns no two cells
    // share a key. A row past the end counts as locked, which lets a rule ask about the line below
    // the last one without a bounds check.
    bool locked(int row, int col) const override { return row > rowCount() || m_locked.contains(row * 100 + col); }
    void lockRow(int row, bool on) override
    {
        for (int c = 1; c <= 9; ++c)
            if (on)
                m_locked.insert(row * 100 + c);
            else
                m_locked.remove(row * 100 + c);
    }
    void appendRow() override
    {
        // The row is appended before it is locked, so rowCount() already names the new row. In the
        // other order the lock would fall on the line above it.
        m_cells.append(QStringList(9));
        lockRow(rowCount(), true);
    }
    // The choices offered for a cell are kept under the same row * 100 + col key as the locks, for
    // a test to read back.
    void setCellList(int row, int col, const QStringList &items) override { lists.insert(row * 100 + col, items); }

    QHash<int, QStringList> lists;

private:
    QList<QStringList> m_cells;
    QSet<int> m_locked;
};

// The cases fill this with designated initializers, which must follow the order of declaration: a
// field moved here breaks the cases that name it. The six cell numbers have no default and every
// case gives them. Note that the start is written column first and the expected landing cell row
// first.
struct GridCase {
    QString type = QStringLiteral("Bank Payment Voucher");
    QStringList row1;          // code, name, narr, bank a/c, cheque, debit, credit
    QString bankcode;
    // Empty while no leaf has been proposed on the screen, which is a different state from any
    // number, 0 included.
    std::optional<qint64> lastCheque;
    int col, row, newCol, newRow;
    bool answer = true;        // to the duplicate-cheque question
    // expected
    int toRow, toCol;
    // In the refused cases the landing cell equals the start cell. Staying put does not always
    // mean refused, though: the duplicate cheque answered No goes back to column 5 with this flag
    // still false.
    bool refused = false;
    // Left empty, it demands silence: a case without a message fails if the rule shows or asks
    // anything.
    QString message;           // shown after the move, or the question asked
    // Columns count from 1, so 0 is free to mean that no cell is checked.
    int checkCol = 0;          // a cell of row 1 to check, and its text
    QString checkText;
};

} // namespace

// Needed for a GridCase to travel in a QVariant between the data function and QFETCH. The macro
// specializes a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(GridCase)

class VoucherGridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The cursor rules of the entry grid, one case a row.
    void leaveCell_data()
    {
        QTest::addColumn<GridCase>("c");
        auto add = [](const char *name, GridCase c) { QTest::newRow(name) << c; };
        const QString jv = QStringLiteral("Journal Voucher"), brv = QStringLiteral("Bank Receipt Voucher"),
                      cpv = QStringLiteral("Cash Payment Voucher");
        add("down from the code into a locked row is refused", {.col = 1, .row = 1, .newCol = 1, .newRow = 2, .toRow = 1, .toCol = 1, .refused = true});
        add("an empty code is refused", {.col = 1, .row = 1, .newCol = 2, .newRow = 1, .toRow = 1, .toCol = 1, .refused = true});
        add("an unknown code is refused quietly", {.row1 = {QStringLiteral("NOPE")}, .col = 1, .row = 1, .newCol = 2, .newRow = 1,
                                                     .toRow = 1, .toCol = 1, .refused = true});
        // The cursor is sent to column 2, the name, and lands in column 3; the typed c001 is
        // rewritten in the cell as C001.
        add("the code in capitals, on to the narration", {.row1 = {QStringLiteral("c001")}, .col = 1, .row = 1, .newCol = 2, .newRow = 1,
                                                          .toRow = 1, .toCol = 3, .checkCol = 1, .checkText = QStringLiteral("C001")});
        add("a bank payment's default narration", {.row1 = {QStringLiteral("C001")}, .col = 1, .row = 1, .newCol = 2, .newRow = 1,
                                                   .toRow = 1, .toCol = 3, .checkCol = 3, .checkText = QStringLiteral("Cheque Paid")});
        add("a journal gets no default narration", {.type = jv, .row1 = {QStringLiteral("C001")}, .col = 1, .row = 1, .newCol = 2,
                                                    .newRow = 1, .toRow = 1, .toCol = 3, .checkCol = 3, .checkText = QString()});
        add("the principal bank account of a bank voucher", {.row1 = {QStringLiteral("C001")}, .col = 1, .row = 1, .newCol = 2,
                                                             .newRow = 1, .toRow = 1, .toCol = 3, .checkCol = 4,
                                                             .checkText = QStringLiteral("5010001")});
        add("a new account is pointed out", {.row1 = {QStringLiteral("C002")}, .col = 1, .row = 1, .newCol = 2, .newRow = 1, .toRow = 1,
                                             .toCol = 3, .message = QStringLiteral("New Account Please Check Clientmaster")});
        add("back from the narration skips the name", {.row1 = {QStringLiteral("C001")}, .col = 3, .row = 1, .newCol = 2, .newRow = 1,
                                                       .toRow = 1, .toCol = 1});
        add("a cash voucher skips the bank account", {.type = cpv, .row1 = {QStringLiteral("C001")}, .col = 3, .row = 1, .newCol = 4,
                                                      .newRow = 1, .toRow = 1, .toCol = 5});
        add("the first free leaf", {.row1 = {QStringLiteral("C001")}, .bankcode = QStringLiteral("HDFC01"), .col = 3, .row = 1,
                                    .newCol = 4, .newRow = 1, .toRow = 1, .toCol = 4, .checkCol = 5, .checkText = QStringLiteral("100")});
        add("the next leaf above the last proposed", {.row1 = {QStringLiteral("C001")}, .bankcode = QStringLiteral("HDFC01"),
                                                      .lastCheque = 100, .col = 3, .row = 1, .newCol = 4, .newRow = 1, .toRow = 1,
                                                      .toCol = 4, .checkCol = 5, .checkText = QStringLiteral("101")});
        // The company's leaves run from 100 to 105. With nothing proposed yet the rule gives 100,
        // after 100 it gives 101, and after 105 no higher leaf is left, so the cell reads 0 rather
        // than staying empty.
        add("no free leaf gives 0", {.row1 = {QStringLiteral("C001")}, .bankcode = QStringLiteral("HDFC01"), .lastCheque = 105,
                                     .col = 3, .row = 1, .newCol = 4, .newRow = 1, .toRow = 1, .toCol = 4, .checkCol = 5,
                                     .checkText = QStringLiteral("0")});
        add("no bank chosen, no leaf", {.row1 = {QStringLiteral("C001")}, .col = 3, .row = 1, .newCol = 4, .newRow = 1, .toRow = 1,
                                        .toCol = 4, .checkCol = 5, .checkText = QString()});
        // The warning does not hold the cursor: the move to column 5 goes through and the message
        // comes with it. The wrong cheque book in the next case is treated the same way.
        add("a receipt from a foreign account", {.type = brv, .row1 = {QStringLiteral("C001"), {}, {}, QStringLiteral("999")}, .col = 4,
                                                 .row = 1, .newCol = 5, .newRow = 1, .toRow = 1, .toCol = 5,
                                                 .message = QStringLiteral("A/c No Does not Belong to this Client!")});
        add("a cheque of another book", {.row1 = {QStringLiteral("C001"), {}, {}, {}, QStringLiteral("77")}, .lastCheque = 100, .col = 5,
                                         .row = 1, .newCol = 6, .newRow = 1, .toRow = 1, .toCol = 6,
                                         .message = QStringLiteral("Cheque No. Does not Belong to this Bank!")});
        add("the proposed leaf itself is fine", {.row1 = {QStringLiteral("C001"), {}, {}, {}, QStringLiteral("100")}, .lastCheque = 100,
                                                 .col = 5, .row = 1, .newCol = 6, .newRow = 1, .toRow = 1, .toCol = 6});
        add("a cheque used before: go on", {.row1 = {QStringLiteral("C001"), {}, {}, {}, QStringLiteral("445566")}, .col = 5, .row = 1,
                                            .newCol = 6, .newRow = 1, .toRow = 1, .toCol = 6,
                                            .message = QStringLiteral("Voucher Already Entered for this Cheque No(C002 : 01-04-2024 : 42)")});
        // Same cheque and same question as the case before; the answer alone decides between going
        // on to column 6 and returning to column 5.
        add("a cheque used before: back to it", {.row1 = {QStringLiteral("C001"), {}, {}, {}, QStringLiteral("445566")}, .col = 5, .row = 1,
                                                 .newCol = 6, .newRow = 1, .answer = false, .toRow = 1, .toCol = 5,
                                                 .message = QStringLiteral("Voucher Already Entered for this Cheque No(C002 : 01-04-2024 : 42)")});
        add("short cheque numbers are never duplicates", {.row1 = {QStringLiteral("C001"), {}, {}, {}, QStringLiteral("55")}, .col = 5,
                                                          .row = 1, .newCol = 6, .newRow = 1, .toRow = 1, .toCol = 6});
        add("a receipt skips the debit", {.type = brv, .row1 = {QStringLiteral("C001")}, .col = 5, .row = 1, .newCol = 6, .newRow = 1,
                                          .toRow = 1, .toCol = 7});
        // A typed 0 counts as no amount. The receipt case below leaves its credit cell empty and
        // is held in the same way, even when the cursor is sent to the next row.
        add("a payment needs its debit", {.row1 = {QStringLiteral("C001"), {}, {}, {}, {}, QStringLiteral("0")}, .col = 6, .row = 1,
                                          .newCol = 7, .newRow = 1, .toRow = 1, .toCol = 6, .refused = true});
        add("a receipt needs its credit", {.type = brv, .row1 = {QStringLiteral("C001")}, .col = 7, .row = 1, .newCol = 7, .newRow = 2,
                                           .toRow = 1, .toCol = 7, .refused = true});
        add("a payment line ends after its debit", {.row1 = {QStringLiteral("C001"), {}, {}, {}, {}, QStringLiteral("12.5")}, .col = 6,
                                                    .row = 1, .newCol = 7, .newRow = 1, .toRow = 2, .toCol = 1, .checkCol = 6,
                                                    .checkText = QStringLiteral("12.50")});
        add("a journal line with a debit ends there", {.type = jv, .row1 = {QStringLiteral("C001"), {}, {}, {}, {}, QStringLiteral("5")},
                                                       .col = 6, .row = 1, .newCol = 7, .newRow = 1, .toRow = 2, .toCol = 1});
        // A debit of 0 is allowed here, unlike in a payment: the amount may stand on the credit
        // side, so the cursor goes on to column 7 instead of being held.
        add("a journal line with a credit goes on", {.type = jv, .row1 = {QStringLiteral("C001"), {}, {}, {}, {}, QStringLiteral("0"),
                                                                          QStringLiteral("5")},
                                                     .col = 6, .row = 1, .newCol = 7, .newRow = 1, .toRow = 1, .toCol = 7});
    }
    void leaveCell()
    {
        QFETCH(GridCase, c);
        // A company for each case keeps one case's cheques and dates from reaching the next.
        AccountsCompany co;
        co.db().exec(QStringLiteral("UPDATE {CUPARA} SET VOU_VS_OPEN = '2024-01-01'"));
        // The new account message depends on these dates. C002 was introduced on 1 March 2024,
        // after the 1 January set in CUPARA, and is pointed out; C001 was introduced on 1 January
        // itself and is not.
        co.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET INTRODATE = '2024-03-01' WHERE PAR_CODE = 'C002'"));
        co.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET INTRODATE = '2024-01-01' WHERE PAR_CODE = 'C001'"));
        for (int leaf = 100; leaf <= 105; ++leaf)
            co.db().exec(QStringLiteral("INSERT INTO {CHEQUEFILE} (BANKCODE, CHQNO) VALUES ('HDFC01', ?)"), {leaf});
        // The voucher behind the duplicate question: its client, date and debit come back in the
        // text as (C002 : 01-04-2024 : 42).
        co.db().exec(QStringLiteral("INSERT INTO {VOUFILE} (EXCHANGE, VOUTYPE, VOUDATE, VOUNO, CONTROLNO, CLIENTCODE, CHQNO, DEBIT) "
                                    "VALUES ('BSE', 'BPV', '2024-04-01', 'BPV1-0104', 7, 'C002', 445566, 42)"));
        // Cheque 55 is in the books too, so the case with the short number shows that its length
        // keeps the question away, not a missing voucher.
        co.db().exec(QStringLiteral("INSERT INTO {VOUFILE} (EXCHANGE, VOUTYPE, VOUDATE, VOUNO, CONTROLNO, CLIENTCODE, CHQNO, DEBIT) "
                                    "VALUES ('BSE', 'BPV', '2024-04-01', 'BPV1-0104', 7, 'C002', 55, 42)"));
        MemoryGrid g(3);
        g.lockRow(2, true);
        g.lockRow(3, true);
        // Index 0 of the case's list is column 1 of the grid. A list shorter than the row leaves
        // the remaining cells empty.
        for (int i = 0; i < c.row1.size(); ++i)
            g.setText(1, i + 1, c.row1[i]);
        LeaveScreen s;
        s.typeDesc = c.type;
        s.bankcode = c.bankcode;
        s.lastChequeNo = c.lastCheque;
        QString asked;
        const LeaveOutcome out = accounts::leaveCell(co.db(), co.ctx, g, s, c.col, c.row, c.newCol, c.newRow, [&](const QString &q) {
            asked = q;
            return c.answer;
        });
        QCOMPARE(out.refuse, c.refused);
        QCOMPARE(out.row, c.toRow);
        QCOMPARE(out.col, c.toCol);
        // The question and the messages are joined into one text, so a case that expects one of
        // them also fails if the other turns up.
        QString shown = asked;
        for (const auto &m : out.messages)
            shown += m.text;
        QCOMPARE(shown, c.message);
        if (c.checkCol)
            QCOMPARE(g.text(1, c.checkCol), c.checkText);
        if (c.toRow == 2 && c.toCol == 1)
            QVERIFY(!g.locked(2, 1)); // the next line is opened
    }

    // Leaving any cell of the last row appends a row; the account's balance and bank accounts.
    void lastRowAndAccountFacts()
    {
        AccountsCompany co;
        co.db().exec(QStringLiteral("INSERT INTO {BALANCEFILE} (PARTY_CODE, DEBIT, CREDIT) VALUES ('C001', 1500, 1000)"));
        MemoryGrid g(1);
        g.setText(1, ColCode, QStringLiteral("C001"));
        LeaveScreen s;
        s.typeDesc = QStringLiteral("Bank Receipt Voucher");
        accounts::leaveCell(co.db(), co.ctx, g, s, ColCode, 1, ColName, 1, [](const QString &) { return true; });
        QCOMPARE(g.rowCount(), 2);
        // The balance is credit less debit: 1000 - 1500 gives -500.00, a minus sign for an account
        // that owes.
        QCOMPARE(s.balance, QStringLiteral("-500.00"));
        QCOMPARE(s.bankAcNo, QStringLiteral("5010001"));
        QCOMPARE(s.bankName, QStringLiteral("ICICI Bank"));
        QCOMPARE(g.lists.value(100 + ColBankAc), (QStringList{QStringLiteral("5010001"), QStringLiteral("7770002")}));
    }

    // The voucher print, the bank advice and the journal book against their golden text.
    void printsMatchGolden()
    {
        AccountsCompany c;
        const qint64 bpv = saveNewVoucher(c.db(), c.ctx, bankPayment(),
                                          {line(QStringLiteral("C001"), QStringLiteral("1000"), QString(), QStringLiteral("rent for April"),
                                                QStringLiteral("100201")),
                                           line(QStringLiteral("C002"), QStringLiteral("250.5"), QString(), QStringLiteral("fees"),
                                                QStringLiteral("100202"))})
                               .controlNo;
        // The condition names the client and no voucher, so this has to run before the second
        // journal is saved: that one has a C002 line as well, which would otherwise get the
        // account number too.
        c.db().exec(QStringLiteral("UPDATE {VOUFILE} SET ACNO = '88776655' WHERE CLIENTCODE = 'C002'"));
        VoucherHead h = journal();
        const qint64 jv = saveNewVoucher(c.db(), c.ctx, h,
                                         {line(QStringLiteral("RENT01"), QStringLiteral("400"), QStringLiteral("0"), QStringLiteral("rent")),
                                          line(QStringLiteral("C001"), QStringLiteral("0"), QStringLiteral("400"), QStringLiteral("rent"))})
                              .controlNo;
        // a journal of another exchange, for the book's "ALL"
        h.exchange = QStringLiteral("BSE");
        saveNewVoucher(c.db(), c.ctx, h,
                       {line(QStringLiteral("C002"), QStringLiteral("10"), QStringLiteral("0")),
                        line(QStringLiteral("RENT01"), QStringLiteral("0"), QStringLiteral("10"))});
        // A release is asked for by the id of a voucher row, while saving returned a control
        // number; the lowest row id under that number stands for the whole voucher.
        for (qint64 ctrl : {bpv, jv}) {
            const qint64 key = c.db().scalar(QStringLiteral("SELECT MIN(VOUFILE_ID) FROM {VOUFILE} WHERE CONTROLNO = ?"), {ctrl}).toLongLong();
            releaseVoucher(c.db(), c.ctx, QStringLiteral("NSE"), selectReleaseLineFor(c, key), false);
        }
        // One voucher has been saved for BSE, so the exchange is enough to find its first row.
        const qint64 bseKey = c.db().scalar(QStringLiteral("SELECT MIN(VOUFILE_ID) FROM {VOUFILE} WHERE EXCHANGE = 'BSE'")).toLongLong();
        releaseVoucher(c.db(), c.ctx, QStringLiteral("BSE"), selectReleaseLineFor(c, bseKey), false);
        // one more unreleased voucher, which a print of the selection leaves out
        saveNewVoucher(c.db(), c.ctx, bankPayment(),
                       {line(QStringLiteral("XYZ02"), QStringLiteral("5"), QString(), QStringLiteral("other"), QStringLiteral("100203"))});

        auto text = [](const std::shared_ptr<report::Report> &r) { return report::textReport(r->layout(), r->bands()); };
        PrintSelection sel;
        sel.exchange = QStringLiteral("NSE");
        sel.from = QDate(2024, 4, 1);
        sel.to = QDate(2024, 4, 30);
        // Each pick pairs the number printed on the voucher with its control number. The payment
        // saved last is in the same exchange and stays out of the print because it is not listed
        // here.
        sel.picked = {{QStringLiteral("BPV1-0504"), bpv}, {QStringLiteral("JV1-0504"), jv}};
        compareGolden(text(voucherReport(c.db(), sel, c.ctx.compPrefix)), QStringLiteral("voucher_print.txt"));
        compareGolden(text(bankPaymentAdvice(c.db(), QStringLiteral("NSE"), QDate(2024, 4, 5), {QStringLiteral("BPV1-0504"), bpv},
                                             QStringLiteral("05-04-2024"))),
                      QStringLiteral("bank_advice.txt"));
        // The same arguments serve three books in turn, so each change carries over: the exchange
        // set to ALL for the new format still holds when the old format is asked for again.
        JournalBookArgs a;
        a.exchange = QStringLiteral("NSE");
        a.from = QDate(2024, 4, 1);
        a.to = QDate(2025, 3, 31);
        compareGolden(text(journalBook(c.db(), c.ctx, a)), QStringLiteral("journal_book_old.txt"));
        a.newFormat = true;
        a.exchange = QStringLiteral("ALL");
        compareGolden(text(journalBook(c.db(), c.ctx, a)), QStringLiteral("journal_book_new.txt"));
        a.newFormat = false;
        // Four rows are the two lines of the NSE journal and the two of the BSE journal. A join
        // that repeated a line, or a filter that dropped an exchange, would change the count.
        QCOMPARE(journalBook(c.db(), c.ctx, a)->table().rows.size(), 4); // every exchange, each line once
    }

private:
    static ReleaseSelection selectReleaseLineFor(AccountsCompany &c, qint64 key) { return selectReleaseLine(c.db(), c.ctx, key); }
};

KOVRA_TEST(VoucherGridTest)

#include "VoucherGridTest.moc"
