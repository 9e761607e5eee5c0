/*
 * Checks saveNewVoucher, which turns a voucher head and its lines into VOUFILE and log rows and,
 * where the exchange needs no release, into ledger rows as well. The refusals are table driven:
 * each row spoils a good two-line bank payment in one or two ways and names the message expected.
 * Rows with two faults settle which check comes first. The remaining tests save good vouchers and
 * read the tables back, and the last one makes each statement of a save fail in turn.
 */
#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/VoucherLists.h"
#include "common/DataLocks.h"

#include <functional>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace {

using Mutation = std::function<void(AccountsCompany &, VoucherHead &, QList<VoucherLine> &)>;

} // namespace

// Lets QTest keep a std::function in a data column, which needs a type known to QVariant. The
// macro must stand at global scope, hence its place outside the unnamed namespace.
Q_DECLARE_METATYPE(Mutation)

class VoucherSaveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each check of Save, in its order, refuses before anything is written.
    void saveChecks_data()
    {
        QTest::addColumn<Mutation>("change");
        QTest::addColumn<QString>("message");
        // Keeps each case to a name, a change and a message. The change may touch the company's
        // tables, the head or the lines, and it runs just before the save.
        auto row = [](const char *name, Mutation m, const QString &msg) { QTest::newRow(name) << m << msg; };
        const QString amountMissing = QStringLiteral("Debit Amount is Mandatory!");
        // The voucher is dated 5 April 2024, so a lock date of 10 April covers it.
        row("date locked", [](AccountsCompany &c, VoucherHead &, QList<VoucherLine> &) {
            c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = '2024-04-10'"));
        }, DataLockedMessage);
        // Has two faults, and the message shows that the date lock is looked at before the head.
        row("locked date is told before a missing type", [](AccountsCompany &c, VoucherHead &h, QList<VoucherLine> &) {
            c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = '2024-04-10'"));
            h.typeDesc.clear();
        }, DataLockedMessage);
        // A lock date equal to the voucher's own day does not lock it. The missing type is there
        // to prove the point: the save gets past the lock and stops at the next fault.
        row("the day at the lock limit is open", [](AccountsCompany &c, VoucherHead &h, QList<VoucherLine> &) {
            c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = '2024-04-05'"));
            h.typeDesc.clear();
        }, QStringLiteral("Voucher Type  is missing"));
        // The voucher of 5 April lies before the lock date of 8 April, yet MEERA is not told that
        // the date is locked. The save goes on to the group rights and is refused there instead.
        row("unlock days bring the group rights in", [](AccountsCompany &c, VoucherHead &, QList<VoucherLine> &) {
            c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = '2024-04-08'"));
            c.ctx.loginUser = QStringLiteral("MEERA");
        }, QStringLiteral("You are not Allowed to Voucher Entry/Edit for this Code!"));
        // No lock date is set here, so the group check does not depend on one. The user is stored
        // as "ravi" while the login is RAVI, so the names must match whatever their case.
        row("the user's groups hold on an open date too", [](AccountsCompany &c, VoucherHead &, QList<VoucherLine> &) {
            c.db().exec(QStringLiteral("INSERT INTO {VOUUSERFILE} (USERID, GROUPDES) VALUES ('ravi', 'Expenses')"));
        }, QStringLiteral("You are not Allowed to Voucher Entry/Edit for this Code!"));
        // The row inserted here is what withholds the right; without it the same user saves new
        // vouchers in the tests further down.
        row("no add right", [](AccountsCompany &c, VoucherHead &, QList<VoucherLine> &) {
            c.db().exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUNAME, USERID, SECTYPE) VALUES ('Voucher Entry', 'RAVI', '01011')"));
        }, QStringLiteral("You are not allowed to save new vouchers: your rights of Voucher Entry do not give it."));
        // Messages count lines from 1, so index 1 is reported as Row:2.
        row("narration", [](AccountsCompany &, VoucherHead &, QList<VoucherLine> &l) { l[1].narr.clear(); },
            QStringLiteral("Narration can not blank(Row:2)"));
        // Both a line and the head are at fault, and the line is told first.
        row("a line is told before a missing type", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &l) {
            l[0].narr.clear();
            h.typeDesc.clear();
        }, QStringLiteral("Narration can not blank(Row:1)"));
        row("unknown account", [](AccountsCompany &, VoucherHead &, QList<VoucherLine> &l) { l[0].code = QStringLiteral("NOPE"); },
            QStringLiteral("Account Code NOPE does not exist(Row:1)"));
        // The client's bank account is asked for just when the head says so; the same lines save
        // without it otherwise.
        row("client bank account", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &) { h.bankAcMandatory = true; },
            QStringLiteral("Bank A/c No is Mandatory(Row:1)"));
        row("cheque of a bank payment", [](AccountsCompany &, VoucherHead &, QList<VoucherLine> &l) { l[0].chqno.clear(); },
            QStringLiteral("Cheque No can not blank(Row:1)"));
        // A typed zero counts as no amount. This message names no row, unlike those about the
        // narration or the cheque.
        row("payment without amount", [](AccountsCompany &, VoucherHead &, QList<VoucherLine> &l) { l[1].debit = QStringLiteral("0"); },
            amountMissing);
        // Head and lines are replaced together, because a receipt carries its amounts on the
        // credit side.
        row("receipt without amount", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &l) {
            h = receipt();
            l = {line(QStringLiteral("C001"), QString(), QStringLiteral("0"))};
        }, QStringLiteral("Credit Amount is Mandatory!"));
        row("journal without credit", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &l) {
            h = journal();
            l = {line(QStringLiteral("C001"), QStringLiteral("10"), QString())};
        }, QStringLiteral("Both Debit & Credit Amount is Mandatory!"));
        // The first two lines balance at 100, so the totals give no cause for refusal and only the
        // third line can. Its "0.00" counts as zero just as "0" does.
        row("journal line of nothing", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &l) {
            h = journal();
            l = {line(QStringLiteral("C001"), QStringLiteral("100"), QStringLiteral("0")),
                 line(QStringLiteral("RENT01"), QStringLiteral("0"), QStringLiteral("100")),
                 line(QStringLiteral("C002"), QStringLiteral("0"), QStringLiteral("0.00"))};
        }, QStringLiteral("A journal line needs a Debit or a Credit amount (Row:3)"));
        // The type is added to the master, so the lookup succeeds and the refusal comes from its
        // kind. The case "type unknown" further down covers a type the master does not hold.
        row("type of no kind", [](AccountsCompany &c, VoucherHead &h, QList<VoucherLine> &) {
            c.db().exec(QStringLiteral("INSERT INTO {VOUTYPE} (VOU_TYPE, VOU_DES) VALUES ('CV', 'Contra Voucher')"));
            h.typeDesc = QStringLiteral("Contra Voucher");
        }, QStringLiteral("The voucher type \"Contra Voucher\" is neither a payment, a receipt nor a journal."));
        // Only BSE's year is moved to start on 6 April. The voucher of 5 April is refused because
        // the year is read for the head's exchange and not for the company as a whole.
        row("the year of the voucher's own exchange", [](AccountsCompany &c, VoucherHead &h, QList<VoucherLine> &) {
            c.db().exec(QStringLiteral("UPDATE {CUPARA} SET FINYRFROM = '2024-04-06' WHERE EXCHANGE = 'BSE'"));
            h.exchange = QStringLiteral("BSE");
        }, QStringLiteral("Voucher Date should be in Financial Year!"));
        // Messages are compared whole, down to the two spaces in this one.
        row("no type", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &) { h.typeDesc.clear(); },
            QStringLiteral("Voucher Type  is missing"));
        row("type unknown", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &) { h.typeDesc = QStringLiteral("Bank Payment Note"); },
            QStringLiteral("The voucher type \"Bank Payment Note\" is not in the voucher type master."));
        row("no bank", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &) { h.bankCashName.clear(); },
            QStringLiteral("Bank/Cash Code is Missing"));
        // The head carries the account's name, not its code, so a name that no account bears has
        // to be refused on its own.
        row("bank unknown", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &) { h.bankCashName = QStringLiteral("No Bank"); },
            QStringLiteral("No account is named \"No Bank\": choose the Bank/Cash account from the list."));
        // A difference of 0.01 is enough: the two sides must agree exactly, with no rounding
        // allowance.
        row("journal unbalanced", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &l) {
            h = journal();
            l = {line(QStringLiteral("C001"), QStringLiteral("100"), QStringLiteral("0")),
                 line(QStringLiteral("RENT01"), QStringLiteral("0"), QStringLiteral("99.99"))};
        }, QStringLiteral("Amount Doesn't match"));
        row("payment without instrument", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &) { h.instrType.clear(); },
            QStringLiteral("Instr Type  is missing"));
        row("payment without reason", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &) { h.reason.clear(); },
            QStringLiteral("Reason Type  is missing"));
        // The date lies outside the financial year on purpose. Being told about the year shows
        // that the receipt got past the reason check, which would have stopped a payment.
        row("a receipt needs no reason", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &l) {
            h = receipt();
            h.date = QStringLiteral("01-04-2025");
            l = {line(QStringLiteral("C001"), QString(), QStringLiteral("10"))};
        }, QStringLiteral("Voucher Date should be in Financial Year!"));
        row("empty date", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &) { h.date.clear(); },
            QStringLiteral("Voucher Date is Missing!"));
        // February 2024 has 29 days. The date arrives as text, so a day that does not exist can
        // reach the save.
        row("impossible date", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &) { h.date = QStringLiteral("31-02-2024"); },
            QStringLiteral("Invalid Date"));
        // The bill date is checked as well, with the same message as the voucher date.
        row("impossible bill date", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &) { h.billDate = QStringLiteral("32-01-2024"); },
            QStringLiteral("Invalid Date"));
        // Amounts arrive as typed text, so a value that is no number is refused and not read as
        // 12.
        row("letters in an amount", [](AccountsCompany &, VoucherHead &, QList<VoucherLine> &l) { l[0].debit = QStringLiteral("12x"); },
            QStringLiteral("Debit is not a valid amount (Row:1)"));
        // 1.005 is refused and not rounded, so the stored amount is the one the operator typed.
        row("three decimals", [](AccountsCompany &, VoucherHead &, QList<VoucherLine> &l) { l[0].debit = QStringLiteral("1.005"); },
            QStringLiteral("Debit takes at most two decimals (Row:1)"));
        // All sixteen characters are digits, so the length is the one thing wrong with this cheque
        // number.
        row("cheque too long", [](AccountsCompany &, VoucherHead &, QList<VoucherLine> &l) { l[0].chqno = QString(16, QLatin1Char('9')); },
            QStringLiteral("Cheque No is too long (Row:1)"));
        row("cheque with letters", [](AccountsCompany &, VoucherHead &, QList<VoucherLine> &l) { l[0].chqno = QStringLiteral("12A"); },
            QStringLiteral("Cheque No must be a number (Row:1)"));
        // 256 characters is one more than the limit, the smallest length that must fail.
        row("narration too long", [](AccountsCompany &, VoucherHead &, QList<VoucherLine> &l) { l[0].narr = QString(256, QLatin1Char('n')); },
            QStringLiteral("Narration takes at most 255 characters (Row:1)"));
        // A line without an account is skipped only if it is empty. With an amount on it, skipping
        // would drop money from the voucher unnoticed, so it is refused.
        row("an amount without an account", [](AccountsCompany &, VoucherHead &, QList<VoucherLine> &l) { l[1].code.clear(); },
            QStringLiteral("Account Code is missing on a line with an amount (Row:2)"));
        // The same rule on the credit side, on a third line added to the two good ones. The type
        // is cleared as well, to show that this line check also runs before those of the head.
        row("a credit without an account, before the head", [](AccountsCompany &, VoucherHead &h, QList<VoucherLine> &l) {
            l.append(line(QString(), QString(), QStringLiteral("5"), QStringLiteral("fees")));
            h.typeDesc.clear();
        }, QStringLiteral("Account Code is missing on a line with an amount (Row:3)"));
        // One blank line, as an untouched grid would give, counts as no lines at all.
        row("no lines", [](AccountsCompany &, VoucherHead &, QList<VoucherLine> &l) { l = {VoucherLine{}}; },
            QStringLiteral("The voucher has no lines: enter an account code."));
    }
    void saveChecks()
    {
        QFETCH(Mutation, change);
        QFETCH(QString, message);
        AccountsCompany c;
        // The starting voucher must be one that saves, otherwise a case could pass for a reason of
        // its own. bankPaymentIsStoredUnposted saves the same two lines with success.
        VoucherHead h = bankPayment();
        QList<VoucherLine> lines{line(QStringLiteral("C001"), QStringLiteral("1000"), QString(), QStringLiteral("rent"), QStringLiteral("100201")),
                                 line(QStringLiteral("C002"), QStringLiteral("250.50"), QString(), QStringLiteral("fees"), QStringLiteral("100202"))};
        change(c, h, lines);
        // refusalOf gives back the text of the refusal, so a save that goes through unrefused does
        // not match the expected message either.
        QCOMPARE(refusalOf([&] { saveNewVoucher(c.db(), c.ctx, h, lines); }), message);
        QCOMPARE(c.count(QStringLiteral("VOUFILE")), 0);
        QCOMPARE(c.count(QStringLiteral("VOUFILE_LOG")), 0);
        // A refusal must not leave a transaction open, which would go on holding its locks after
        // the message.
        QCOMPARE(db::Database::openTransactions(), 0);
    }

    // A bank payment waits for release: its rows, log rows and cheque leaves.
    void bankPaymentIsStoredUnposted()
    {
        AccountsCompany c;
        // Only the first of the two cheques has a leaf on file, so the save also shows that a
        // number without a leaf, 100202, is accepted.
        c.db().exec(QStringLiteral("INSERT INTO {CHEQUEFILE} (BANKCODE, CHQNO) VALUES ('HDFC01', 100201)"));
        VoucherHead h = bankPayment();
        // The blank line in the middle is skipped, so three lines given make two rows stored.
        const SaveResult r = saveNewVoucher(c.db(), c.ctx, h,
                                            {line(QStringLiteral("C001"), QStringLiteral("1000"), QString(), QStringLiteral("rent"),
                                                  QStringLiteral("100201")),
                                             VoucherLine{},
                                             line(QStringLiteral("C002"), QStringLiteral("250.50"), QString(), QStringLiteral("fees"),
                                                  QStringLiteral("100202"))});
        // Bank payments of this exchange wait for release, so no number has been drawn and the
        // result holds none.
        QVERIFY(r.postedNo.isEmpty());
        // The number comes from the last line that has a cheque, here the third one given.
        QCOMPARE(r.lastChequeNo, 100202);
        auto q = c.db().query(QStringLiteral("SELECT CLIENTCODE, VOUNO, DEBIT, CREDIT, BANKCASHCD, SETTNO, CHQNO, REASON, "
                                             "INSTR_TYPE, BROKFLAG, CONTROLNO, USERID FROM {VOUFILE} ORDER BY VOUFILE_ID"));
        QStringList rows;
        // A null credit is printed as "null" to tell it from a zero. The user is printed only if
        // the row carries the control number that the save returned, otherwise "other", so one
        // comparison checks both.
        while (q.next())
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 [%10] %11")
                        .arg(q.text(0), q.text(1), q.decimal(2).toString(), q.isNull(3) ? QStringLiteral("null") : q.text(3),
                             q.text(4), q.text(5), q.text(6), q.text(7), q.text(8))
                        .arg(q.text(9), q.integer(10) == r.controlNo ? q.text(11) : QStringLiteral("other"));
        QCOMPARE(rows, (QStringList{QStringLiteral("C001 UnPosted 1000 null HDFC01 N 100201 P01 REGISTERD [] RAVI"),
                                    QStringLiteral("C002 UnPosted 250.5 null HDFC01 N 100202 P01 REGISTERD [] RAVI")}));
        // The log differs from VOUFILE here: the unused credit side is stored as 0, not as null.
        QCOMPARE(c.count(QStringLiteral("VOUFILE_LOG"), QStringLiteral("STATUS = 'ADD' AND CREDIT = 0 AND BILLNO = 'UnPosted'")), 2);
        // Saving writes the client's name on the cheque leaf, which ties the leaf to the payment
        // before any release.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT NAME FROM {CHEQUEFILE} WHERE CHQNO = 100201")).toString(),
                 QStringLiteral("Asha Traders"));
        // Nothing reaches the ledger until the voucher is released.
        QCOMPARE(c.count(QStringLiteral("PARTYTRN")), 0);
    }

    // An exchange without release posts at once; a journal keeps its marks.
    void postedAtOnceWithoutRelease()
    {
        AccountsCompany c;
        VoucherHead h = journal();
        // The exchange alone decides this: on MCX the save draws the number and posts in one go.
        h.exchange = QStringLiteral("MCX");
        // Both marks are set, and the stored flag expected below is the single letter B.
        h.brok = h.stax = true;
        const SaveResult r = saveNewVoucher(c.db(), c.ctx, h,
                                            {line(QStringLiteral("C001"), QStringLiteral("500"), QStringLiteral("0")),
                                             line(QStringLiteral("RENT01"), QStringLiteral("0"), QStringLiteral("500"))});
        QCOMPARE(r.postedNo, QStringLiteral("JV1-0504"));
        // A journal has no bank and no reason, and both must be stored as null, not as empty text.
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("VOUNO = 'JV1-0504' AND BROKFLAG = 'B' AND BANKCASHCD IS NULL "
                                                                   "AND REASON IS NULL")),
                 2);
        // One ledger row per journal line. There is no bank side to add, unlike the bank payment
        // in the next test.
        QCOMPARE(c.count(QStringLiteral("PARTYTRN"), QStringLiteral("BILLNO = 'JV1-0504'")), 2);
        c.requireLedgerBalanced();
    }

    // All or nothing: a failure at any statement of a save leaves nothing.
    void saveIsWholeOrNothing()
    {
        AccountsCompany c;
        // Makes NSE post at once, so that the numbering and the ledger rows are among the
        // statements that get to fail.
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET VOUCHERFLAG = 'N' WHERE EXCHANGE = 'NSE'"));
        const VoucherHead h = bankPayment();
        const QList<VoucherLine> lines{line(QStringLiteral("C001"), QStringLiteral("1000"), QString(), QStringLiteral("rent"),
                                            QStringLiteral("100201")),
                                       line(QStringLiteral("C002"), QStringLiteral("5"), QString(), QStringLiteral("fees"),
                                            QStringLiteral("100202"))};
        // Round n fails statement n, until n lies past the end of the save and it goes through.
        // The rounds share one company, so anything a failed round left behind would show in the
        // counts.
        for (int n = 1;; ++n) {
            c.db().failStatement(n);
            bool failed = false;
            try {
                saveNewVoucher(c.db(), c.ctx, h, lines);
            } catch (const db::DbError &e) {
                QCOMPARE(e.kind(), db::DbError::Kind::Injected);
                failed = true;
            }
            // Switched off before counting, so that the check's own queries cannot meet the
            // injected failure.
            c.db().failStatement(0);
            if (!failed)
                break;
            QCOMPARE(c.count(QStringLiteral("VOUFILE")), 0);
            QCOMPARE(c.count(QStringLiteral("VOUFILE_LOG")), 0);
            QCOMPARE(c.count(QStringLiteral("PARTYTRN")), 0);
            // Ends the loop if the save goes on failing.
            QVERIFY(n < 200);
        }
        // Two bank lines give four ledger rows, a client row and a bank row each. The number is
        // still BPV1, so the failed rounds used none up.
        QCOMPARE(c.count(QStringLiteral("PARTYTRN"), QStringLiteral("BILLNO = 'BPV1-0504'")), 4);
        c.requireLedgerBalanced();
    }
};

KOVRA_TEST(VoucherSaveTest)

#include "VoucherSaveTest.moc"
