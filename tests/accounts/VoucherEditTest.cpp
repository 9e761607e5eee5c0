/*
 * Checks what may and may not happen when a stored voucher is changed or deleted. Helpers save
 * vouchers and release them, which gives them a number and ledger rows; a write then loads the
 * voucher, alters it and hands it back with the stamp it was loaded with. Such writes are kept as
 * values of one function type, so the same edit or delete runs under different rights and lock
 * dates and again with a failure at each of its statements. Refused and failed writes are judged
 * by a text of the voucher, ledger, log and cheque tables taken before and after.
 */
#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/VoucherLists.h"
#include "common/DataLocks.h"

#include <functional>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace voucheredittest {

namespace {

// The day of the vouchers made with the fixture's default heads. Loading needs it as a date, while
// the heads carry it as text.
const QDate kDay(2024, 4, 5);

// Releases a saved voucher and returns the number it is given, such as BPV1-0504. The release
// starts from the key of one row, so the lowest key under the control number is picked to stand
// for the voucher. The exchange has to be the one the voucher was saved on.
QString release(AccountsCompany &c, qint64 controlNo, const QString &exchange = QStringLiteral("NSE"))
{
    const qint64 key = c.db().scalar(QStringLiteral("SELECT MIN(VOUFILE_ID) FROM {VOUFILE} WHERE CONTROLNO = ?"), {controlNo}).toLongLong();
    return releaseVoucher(c.db(), c.ctx, exchange, selectReleaseLine(c.db(), c.ctx, key), false);
}

// A released bank payment of three lines, with cheques 300101 to 300103.
struct ReleasedPayment {
    // Given when the voucher is saved and unchanged by the release, so it finds the voucher before
    // and after.
    qint64 ctrl = 0;
    // Handed out by the release; its first three letters are the type code that loadVoucher asks
    // for.
    QString no;
};

// The order of the lines matters to the tests: index 1 is C002 with 250 and index 2 is ABC01 with
// 75. After the release each line stands in the ledger twice, once for the client and once for the
// bank.
ReleasedPayment releasedPayment(AccountsCompany &c)
{
    ReleasedPayment p;
    p.ctrl = saveNewVoucher(c.db(), c.ctx, bankPayment(),
                            {line(QStringLiteral("C001"), QStringLiteral("1000"), QString(), QStringLiteral("rent"), QStringLiteral("300101")),
                             line(QStringLiteral("C002"), QStringLiteral("250"), QString(), QStringLiteral("fees"), QStringLiteral("300102")),
                             line(QStringLiteral("ABC01"), QStringLiteral("75"), QString(), QStringLiteral("cess"), QStringLiteral("300103"))})
                 .controlNo;
    p.no = release(c, p.ctrl);
    return p;
}

// Every row of the voucher tables and the ledger, as text: what "as before" is compared by.
QStringList tables(AccountsCompany &c)
{
    QStringList out;
    // ROWVERSION is read too, so a row written back with the same values still counts as changed.
    // The log tables are sorted by every column read, which keeps the text the same whatever order
    // the database returns.
    for (const char *sql : {"SELECT VOUFILE_ID, VOUTYPE, VOUNO, CONTROLNO, CLIENTCODE, NARR, CHQNO, DEBIT, CREDIT, BANKCASHCD, "
                            "ROWVERSION FROM {VOUFILE} ORDER BY VOUFILE_ID",
                            "SELECT PARTYTRN_ID, BILLNO, PARTY_CD, DEBIT, CREDIT, CHQNO, SEGMENT, VALUE_DATE, REALDATE "
                            "FROM {PARTYTRN} ORDER BY PARTYTRN_ID",
                            "SELECT STATUS, PARTY_CD, DEBIT, CREDIT FROM {VOUFILE_LOG} ORDER BY 1, 2, 3, 4",
                            "SELECT CHNGFIELD, CHNGITEM, CHNGTO FROM {VOU_LOG} ORDER BY 1, 2, 3",
                            "SELECT BANKCODE, CHQNO, ISSDATE FROM {CHEQUEFILE} ORDER BY 1, 2"}) {
        auto q = c.db().query(QString::fromLatin1(sql));
        while (q.next()) {
            QStringList cells;
            // NULL is written as "-" and an empty text as nothing, so a change from one to the
            // other is seen.
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.isNull(i) ? QStringLiteral("-") : q.value(i).toString());
            out << cells.join(QLatin1Char('|'));
        }
        // Closes each table, so a row cannot seem to belong to the table after it.
        out << QStringLiteral("--");
    }
    return out;
}

using Write = std::function<void(AccountsCompany &, const ReleasedPayment &)>;

// The released payment's second line changed to 300 and its third removed.
void editReleased(AccountsCompany &c, const ReleasedPayment &p)
{
    // The type code is cut from the number: "BPV1-0504" gives "BPV". The true marks a released
    // voucher; the unposted ones below are loaded with false.
    LoadedVoucher v = loadVoucher(c.db(), c.ctx, p.no.left(3), p.ctrl, kDay, p.no, true, QStringLiteral("NSE"));
    v.head.instrType = QStringLiteral("REGISTERD");
    v.head.reason = QStringLiteral("P01-Payout to client");
    v.lines[1].debit = QStringLiteral("300");
    // The key is read before the line is taken out, since index 2 no longer exists afterwards. The
    // write needs it separately, because a line that is merely absent from the list does not say
    // which stored row to delete.
    const QList<qint64> removed{v.lines[2].key};
    v.lines.removeAt(2);
    updateReleasedVoucher(c.db(), c.ctx, v.head, v.lines, removed, v.stamp);
}

void deleteReleased(AccountsCompany &c, const ReleasedPayment &p)
{
    // A delete needs no lines, just the head and the stamp from the load.
    const LoadedVoucher v = loadVoucher(c.db(), c.ctx, p.no.left(3), p.ctrl, kDay, p.no, true, QStringLiteral("NSE"));
    deleteVoucher(c.db(), c.ctx, v.head, v.stamp);
}

// An unposted receipt of two lines, opened and written back with a line added.
void editUnposted(AccountsCompany &c, const ReleasedPayment &)
{
    // Unposted vouchers share the text "UnPosted" as their number, so the control number tells
    // them apart; the highest is the one saved last. saveUnpostedReceipt must have run before, or
    // nothing is found. The payment is not used and is there to fit the Write type.
    const qint64 ctrl = c.db().scalar(QStringLiteral("SELECT MAX(CONTROLNO) FROM {VOUFILE} WHERE VOUNO = 'UnPosted'")).toLongLong();
    LoadedVoucher v = loadVoucher(c.db(), c.ctx, QStringLiteral("UnPosted"), ctrl, kDay, QStringLiteral("UnPosted"), false,
                                  QStringLiteral("NSE"));
    v.lines[0].credit = QStringLiteral("123456.75");
    v.lines << line(QStringLiteral("XYZ02"), QString(), QStringLiteral("5"));
    updateUnpostedVoucher(c.db(), c.ctx, v.head, v.lines, {v.lines[1].key}, v.stamp);
}

// Saved and not released, so it stays "UnPosted" and has no number of its own. Its two lines, 40
// and 60, are what editUnposted reaches by index.
void saveUnpostedReceipt(AccountsCompany &c)
{
    saveNewVoucher(c.db(), c.ctx, receipt(),
                   {line(QStringLiteral("C001"), QString(), QStringLiteral("40")),
                    line(QStringLiteral("C002"), QString(), QStringLiteral("60"))});
}

} // namespace

} // namespace voucheredittest

// Lets QTest keep a Write in a data column. The macro specialises a Qt template and so has to
// stand outside any namespace, which is why the namespace is closed and opened again around it. It
// also has to come before the first addColumn and QFETCH with this type.
Q_DECLARE_METATYPE(voucheredittest::Write)

namespace voucheredittest {

class VoucherEditTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each write of a stored voucher needs its right of "Voucher Entry" and
    // an open day: the voucher's own stored day as well as the day it is
    // given. The lock date itself is open, the day before it is not. A
    // refused write leaves the tables as they were.
    void writesNeedTheRightAndAnOpenDay_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("lockDate");
        // Holds the refusal's text, or "(done)", which refusalOf gives when the write went
        // through.
        QTest::addColumn<QString>("outcome");
        // Turned into Write first, because a data column takes values of exactly its own type and
        // a bare function name would be a function pointer.
        const Write edit = editReleased, remove = deleteReleased;
        const QString noDelete = QStringLiteral("You are not allowed to delete vouchers: your rights of Voucher Entry do not give it.");
        const QString noEdit = QStringLiteral("You are not allowed to change vouchers: your rights of Voucher Entry do not give it.");
        // Read against the rows below, the fourth character of the rights is the edit right and
        // the fifth the delete right: "01101" refuses an edit and "01110" a delete. A leading 1
        // locks the menu, so "11111" refuses although the rest is given.
        QTest::newRow("edit with every right") << edit << QStringLiteral("01111") << QString() << QStringLiteral("(done)");
        QTest::newRow("edit without the edit right") << edit << QStringLiteral("01101") << QString() << noEdit;
        QTest::newRow("edit on a locked menu") << edit << QStringLiteral("11111") << QString() << noEdit;
        // Rights are left empty in the lock rows, so no rights row is stored and the date alone
        // decides. The voucher is of 5 April: a lock date of 5 April lets it through, 6 April does
        // not.
        QTest::newRow("edit on the lock date") << edit << QString() << QStringLiteral("2024-04-05") << QStringLiteral("(done)");
        QTest::newRow("edit the day before the lock date") << edit << QString() << QStringLiteral("2024-04-06") << DataLockedMessage;
        QTest::newRow("delete with every right") << remove << QStringLiteral("01111") << QString() << QStringLiteral("(done)");
        QTest::newRow("delete without the delete right") << remove << QStringLiteral("01110") << QString() << noDelete;
        QTest::newRow("delete on the lock date") << remove << QString() << QStringLiteral("2024-04-05") << QStringLiteral("(done)");
        QTest::newRow("delete the day before the lock date") << remove << QString() << QStringLiteral("2024-04-06") << DataLockedMessage;
        // An unposted voucher has no ledger rows yet, but the lock holds for it by its day all the
        // same.
        QTest::newRow("delete of an unposted voucher, locked")
            << Write([](AccountsCompany &c, const ReleasedPayment &) {
                   const qint64 ctrl = c.db().scalar(QStringLiteral("SELECT MAX(CONTROLNO) FROM {VOUFILE} WHERE VOUNO = 'UnPosted'"))
                                           .toLongLong();
                   LoadedVoucher v = loadVoucher(c.db(), c.ctx, QStringLiteral("UnPosted"), ctrl, kDay, QStringLiteral("UnPosted"),
                                                 false, QStringLiteral("NSE"));
                   deleteVoucher(c.db(), c.ctx, v.head, v.stamp);
               })
            << QString() << QStringLiteral("2024-04-06") << DataLockedMessage;
        QTest::newRow("edit adding an amount without an account")
            << Write([](AccountsCompany &c, const ReleasedPayment &p) {
                   LoadedVoucher v = loadVoucher(c.db(), c.ctx, p.no.left(3), p.ctrl, kDay, p.no, true, QStringLiteral("NSE"));
                   v.head.instrType = QStringLiteral("REGISTERD");
                   v.head.reason = QStringLiteral("P01-Payout to client");
                   // The payment has three stored lines, so the added one is the fourth, which the
                   // message names as Row:4. It has an amount of 40 and no account.
                   v.lines << line(QString(), QStringLiteral("40"), QString(), QStringLiteral("rent"));
                   updateReleasedVoucher(c.db(), c.ctx, v.head, v.lines, {}, v.stamp);
               })
            << QString() << QString() << QStringLiteral("Account Code is missing on a line with an amount (Row:4)");
    }
    void writesNeedTheRightAndAnOpenDay()
    {
        QFETCH(Write, write);
        QFETCH(QString, rights);
        QFETCH(QString, lockDate);
        QFETCH(QString, outcome);
        AccountsCompany c;
        const ReleasedPayment p = releasedPayment(c);
        saveUnpostedReceipt(c);
        // Rights and lock date are set after both vouchers are stored, so they bear on the write
        // under test and not on the preparation.
        if (!rights.isEmpty())
            c.db().exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUNAME, USERID, SECTYPE) VALUES ('Voucher Entry', 'RAVI', ?)"),
                        {rights});
        if (!lockDate.isEmpty())
            c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ?"), {QDate::fromString(lockDate, Qt::ISODate)});
        const QStringList before = tables(c);
        QCOMPARE(refusalOf([&] { write(c, p); }), outcome);
        if (outcome != QLatin1String("(done)"))
            QCOMPARE(tables(c), before);
        // Checked for refused and completed writes alike: a transaction left open would hold its
        // locks and swallow later work.
        QCOMPARE(db::Database::openTransactions(), 0);
    }

    // A new voucher given no branch takes the user's; it carries the user.
    void newVoucherCarriesTheUserAndBranch()
    {
        AccountsCompany c;
        // The first voucher comes without a branch and must take PUNE from here; the second names
        // HO, which must win over the user's branch.
        c.ctx.userBranch = QStringLiteral("PUNE");
        VoucherHead h = receipt();
        h.branch.clear();
        saveNewVoucher(c.db(), c.ctx, h, {line(QStringLiteral("C001"), QString(), QStringLiteral("123456.75"))});
        h.branch = QStringLiteral("HO");
        saveNewVoucher(c.db(), c.ctx, h, {line(QStringLiteral("C002"), QString(), QStringLiteral("1"))});
        QCOMPARE(c.db().texts(QStringLiteral("SELECT BRANCHCODE || ' ' || USERID FROM {VOUFILE} ORDER BY VOUFILE_ID")),
                 (QStringList{QStringLiteral("PUNE RAVI"), QStringLiteral("HO RAVI")}));
        // the amount as typed, to the paisa, through the release too
        QCOMPARE(Decimal::fromVariant(c.db().scalar(QStringLiteral("SELECT CREDIT FROM {VOUFILE} WHERE CLIENTCODE = 'C001'"))),
                 Decimal::parse(QStringLiteral("123456.75")).value());
        const qint64 ctrl = c.db().scalar(QStringLiteral("SELECT CONTROLNO FROM {VOUFILE} WHERE CLIENTCODE = 'C001'")).toLongLong();
        release(c, ctrl);
        // A bank receipt debits the bank with what the client is credited, so the typed amount is
        // looked for on the bank's side.
        QCOMPARE(c.count(QStringLiteral("PARTYTRN"), QStringLiteral("PARTY_CD = 'HDFC01' AND DEBIT = ?"),
                         {QVariant::fromValue(Decimal::parse(QStringLiteral("123456.75")).value())}),
                 1);
    }

    // Each type numbers its vouchers by day from 1 and posts its own pair of
    // ledger sides: the client's and the bank's or cash account's.
    void numbersAndLedgerPairsByType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("pair"); // client's debit/credit, then the contra account's
        // A payment debits the client and credits the bank or cash account, and a receipt does the
        // reverse. A journal has no such account: its second line is the other side.
        QTest::newRow("bank payment") << QStringLiteral("Bank Payment Voucher") << QStringLiteral("BPV1-0504")
                                      << QStringLiteral("C001 10 0|HDFC01 0 10");
        QTest::newRow("bank receipt") << QStringLiteral("Bank Receipt Voucher") << QStringLiteral("BRV1-0504")
                                      << QStringLiteral("C001 0 10|HDFC01 10 0");
        QTest::newRow("cash payment") << QStringLiteral("Cash Payment Voucher") << QStringLiteral("CPV1-0504")
                                      << QStringLiteral("C001 10 0|CASH01 0 10");
        QTest::newRow("cash receipt") << QStringLiteral("Cash Receipt Voucher") << QStringLiteral("CRV1-0504")
                                      << QStringLiteral("C001 0 10|CASH01 10 0");
        QTest::newRow("journal") << QStringLiteral("Journal Voucher") << QStringLiteral("JV1-0504")
                                 << QStringLiteral("C001 10 0|RENT01 0 10");
    }
    void numbersAndLedgerPairsByType()
    {
        QFETCH(QString, type);
        QFETCH(QString, first);
        QFETCH(QString, pair);
        AccountsCompany c;
        const bool journalType = type.startsWith(QLatin1String("Journal"));
        // Saves and releases one voucher of the row's type and returns its number. The leaf
        // becomes the cheque number and differs from call to call, so no number is used twice.
        auto save = [&](const QString &date, int leaf) {
            VoucherHead h = journalType ? journal(date) : receipt(type, date);
            if (type.contains(QLatin1String("Payment"))) {
                h.instrType = QStringLiteral("REGISTERD");
                h.reason = QStringLiteral("P01-Payout to client");
            }
            const bool pay = type.contains(QLatin1String("Payment"));
            // The client's 10 goes on the debit side for a payment or a journal and on the credit
            // side for a receipt.
            QList<VoucherLine> lines{line(QStringLiteral("C001"), pay || journalType ? QStringLiteral("10") : QString(),
                                          pay ? QString() : journalType ? QStringLiteral("0") : QStringLiteral("10"),
                                          QStringLiteral("paid"), QString::number(leaf))};
            // A journal has to balance by its own lines, so RENT01 is credited with the same 10.
            if (journalType)
                lines << line(QStringLiteral("RENT01"), QStringLiteral("0"), QStringLiteral("10"));
            return release(c, saveNewVoucher(c.db(), c.ctx, h, lines).controlNo);
        };
        QCOMPARE(save(QStringLiteral("05-04-2024"), 400001), first);
        // The code is what stands before the first "1": "BPV1-0504" gives "BPV". The next voucher
        // of the day must then be BPV2-0504, and the first of 6 April BPV1-0604, as the count
        // starts again with the day.
        const QString code = first.left(first.indexOf(QLatin1Char('1')));
        QCOMPARE(save(QStringLiteral("05-04-2024"), 400002), code + QStringLiteral("2-0504"));
        QCOMPARE(save(QStringLiteral("06-04-2024"), 400003), code + QStringLiteral("1-0604"));
        QStringList lines;
        // Reads the first voucher alone. Sorted by account, C001 comes ahead of CASH01, HDFC01 and
        // RENT01, which is the order the expected pairs are written in.
        auto q = c.db().query(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT FROM {PARTYTRN} WHERE BILLNO = ? ORDER BY PARTY_CD"),
                              {first});
        while (q.next())
            lines << QStringLiteral("%1 %2 %3").arg(q.text(0), q.decimal(1).toString(), q.decimal(2).toString());
        QCOMPARE(lines.join(QLatin1Char('|')), pair);
    }

    // The edit of a released payment: the changed line and the bank's
    // contra lines written again together, the removed line gone from the
    // ledger and the voucher, and what the release and the bank gave the
    // lines (segment, value date, release date, realisation, the user) kept.
    void releasedEditKeepsTheReleaseMarks()
    {
        AccountsCompany c;
        const ReleasedPayment p = releasedPayment(c);
        // Set on every ledger row with values the test can recognise, as if given after the
        // release. An edit that built its rows afresh from the voucher would lose them.
        c.db().exec(QStringLiteral("UPDATE {PARTYTRN} SET SEGMENT = 'NSE-FX', VALUE_DATE = '2024-04-08'"));
        // Marks the bank's row of the first line alone, so the mark must come back on that row and
        // on no other.
        c.db().exec(QStringLiteral("UPDATE {PARTYTRN} SET REALDATE = '2024-04-09' WHERE PARTY_CD = 'HDFC01' AND CREDIT = 1000"));
        // Clears what saving and releasing may have logged, so the entries read at the end are
        // those of the edit.
        c.db().exec(QStringLiteral("DELETE FROM {VOUFILE_LOG}"));
        // The edit is made by another user: the log must name MEERA while the voucher and ledger
        // rows keep RAVI.
        c.ctx.loginUser = QStringLiteral("MEERA");
        editReleased(c, p);
        QStringList ledger;
        auto q = c.db().query(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT, ETAX_CLIENT, SEGMENT, VALUE_DATE, REALDATE, USERID "
                                             "FROM {PARTYTRN} WHERE BILLNO = ? ORDER BY PARTY_CD, ETAX_CLIENT"),
                              {p.no});
        while (q.next())
            ledger << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                          .arg(q.text(0), q.decimal(1).toString(), q.decimal(2).toString(), q.text(3), q.text(4),
                               q.date(5).toString(Qt::ISODate), q.isNull(6) ? QStringLiteral("-") : q.date(6).toString(Qt::ISODate),
                               q.text(7));
        // Two lines are left with two rows each, 1300 on either side. The change from 250 to 300
        // shows on C002 and on the bank's row against it, and both rows of ABC01 are gone.
        QCOMPARE(ledger, (QStringList{QStringLiteral("C001 1000 0 HDFC01 NSE-FX 2024-04-08 - RAVI"),
                                      QStringLiteral("C002 300 0 HDFC01 NSE-FX 2024-04-08 - RAVI"),
                                      QStringLiteral("HDFC01 0 1000 C001 NSE-FX 2024-04-08 2024-04-09 RAVI"),
                                      QStringLiteral("HDFC01 0 300 C002 NSE-FX 2024-04-08 - RAVI")}));
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("CONTROLNO = ? AND RELDATE IS NOT NULL AND USERID = 'RAVI'"), {p.ctrl}), 2);
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("CLIENTCODE = 'ABC01'")), 0);
        // C001 is logged as changed although its amount stayed the same: the edit logs the kept
        // lines as well as the altered one.
        QCOMPARE(c.db().texts(QStringLiteral("SELECT STATUS || ' ' || PARTY_CD FROM {VOUFILE_LOG} WHERE USERID = 'MEERA' "
                                             "ORDER BY STATUS, PARTY_CD")),
                 (QStringList{QStringLiteral("CHANGE C001"), QStringLiteral("CHANGE C002"), QStringLiteral("DELETE ABC01")}));
        c.requireLedgerBalanced();
    }

    // A cheque given in an edit is reserved in the bank's book as a saved one is.
    void editedChequeIsReserved()
    {
        AccountsCompany c;
        // The leaves are entered before the payment is saved, so that it can reserve 300101 to
        // 300103. 300110 stays free for the edit, and the count of 3 below confirms that starting
        // point.
        for (int leaf : {300101, 300102, 300103, 300110})
            c.db().exec(QStringLiteral("INSERT INTO {CHEQUEFILE} (BANKCODE, CHQNO) VALUES ('HDFC01', ?)"), {leaf});
        const ReleasedPayment p = releasedPayment(c);
        QCOMPARE(c.count(QStringLiteral("CHEQUEFILE"), QStringLiteral("ISSDATE IS NOT NULL")), 3);
        LoadedVoucher v = loadVoucher(c.db(), c.ctx, p.no.left(3), p.ctrl, kDay, p.no, true, QStringLiteral("NSE"));
        v.lines[1].chqno = QStringLiteral("300110");
        updateReleasedVoucher(c.db(), c.ctx, v.head, v.lines, {}, v.stamp);
        QCOMPARE(c.count(QStringLiteral("CHEQUEFILE"), QStringLiteral("CHQNO = 300110 AND NAME = 'Ravi Exports' AND CHQAMOUNT = 250 "
                                                                      "AND ISSDATE IS NOT NULL")),
                 1);
        // The new cheque number must reach both ledger rows of the line, the client's and the
        // bank's.
        QCOMPARE(c.count(QStringLiteral("PARTYTRN"), QStringLiteral("CHQNO = '300110'")), 2);
    }

    // A voucher opened and given another type stays the one voucher.
    void anotherTypeKeepsTheVoucher()
    {
        AccountsCompany c;
        saveUnpostedReceipt(c);
        const qint64 ctrl = c.db().scalar(QStringLiteral("SELECT MAX(CONTROLNO) FROM {VOUFILE}")).toLongLong();
        LoadedVoucher v = loadVoucher(c.db(), c.ctx, QStringLiteral("UnPosted"), ctrl, kDay, QStringLiteral("UnPosted"), false,
                                      QStringLiteral("NSE"));
        // Type and account are changed together, as a cash voucher goes against a cash account.
        // The head carries descriptions, while the rows store the codes CRV and CASH01.
        v.head.typeDesc = QStringLiteral("Cash Receipt Voucher");
        v.head.bankCashName = QStringLiteral("Cash in Hand");
        updateUnpostedVoucher(c.db(), c.ctx, v.head, v.lines, {}, v.stamp);
        // DISTINCT over the whole table must give a single text: both lines have moved to the new
        // type and account, and no second voucher was made under another control number.
        QCOMPARE(c.db().texts(QStringLiteral("SELECT DISTINCT VOUTYPE || ' ' || BANKCASHCD || ' ' || CONTROLNO FROM {VOUFILE}")),
                 QStringList{QStringLiteral("CRV CASH01 ") + QString::number(ctrl)});
    }

    // A failure at any statement of an edit or a delete leaves every table
    // as it was; the write then goes through whole.
    void failureAnywhereLeavesTheTables_data()
    {
        QTest::addColumn<Write>("write");
        QTest::newRow("edit of a released voucher") << Write(editReleased);
        QTest::newRow("delete of a released voucher") << Write(deleteReleased);
        QTest::newRow("edit of an unposted voucher") << Write(editUnposted);
    }
    void failureAnywhereLeavesTheTables()
    {
        QFETCH(Write, write);
        AccountsCompany c;
        // Both vouchers are made whichever write runs, because the unposted edit looks for the
        // receipt and the other two need the payment.
        const ReleasedPayment p = releasedPayment(c);
        saveUnpostedReceipt(c);
        const QStringList before = tables(c);
        int n = 1;
        // Each round fails one statement later than the last and compares with the same starting
        // text, which holds because a failed round must leave nothing behind. The first round
        // without a failure is the completed write and ends the loop.
        for (;; ++n) {
            c.db().failStatement(n);
            bool failed = false;
            try {
                write(c, p);
            } catch (const db::DbError &e) {
                // Only the planted failure counts; a genuine database error has another kind and
                // fails the test here.
                QCOMPARE(e.kind(), db::DbError::Kind::Injected);
                failed = true;
            }
            // Disarmed before the tables are read, so the failure cannot hit the test's own
            // queries.
            c.db().failStatement(0);
            if (!failed)
                break;
            QCOMPARE(tables(c), before);
            QCOMPARE(db::Database::openTransactions(), 0);
            QVERIFY(n < 300);
        }
        // At least three statements must have failed in turn, which shows that the failures did
        // reach the write.
        QVERIFY(n > 3);
        QVERIFY(tables(c) != before);
        c.requireLedgerBalanced();
    }
};

} // namespace voucheredittest

using voucheredittest::VoucherEditTest;
// The class has Q_OBJECT and is declared in a .cpp file, so the moc file included below is needed
// for its slots to be found and linked.
KOVRA_TEST(VoucherEditTest)

#include "VoucherEditTest.moc"
