/*
 * Drives the voucher screens through their own buttons, boxes and grid, then checks three things:
 * what the grid shows, what messages were recorded, and what rows reached the tables. Every test
 * builds its own AccountsSession and hands its Session to the forms. Usually a test chooses from
 * the combos, keys lines, clears the recorder, clicks one button and compares the recorded texts.
 * That clearing matters, because the comparisons are against the whole list of messages since the
 * last clear. Vouchers go from entry to release, and from there to editing and printing, so later
 * steps in a test rest on rows saved by earlier ones.
 */
#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/forms/NarrMst.h"
#include "accounts/forms/Pickers.h"
#include "accounts/forms/VouEditNew.h"
#include "accounts/forms/VouPrint.h"
#include "accounts/forms/Vou_Entry.h"
#include "accounts/forms/Vou_Rel.h"
#include "masters/forms/clienthelp.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/EditGrid.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;
using masters::clienthelp;

namespace {

// A company with a session on it, as the main window hands it to the forms.
struct AccountsSession : AccountsCompany {
    // The base AccountsCompany is built before this member, so t and ctx are ready when the
    // constructor body copies from them. Forms take the session as c.s and must be gone before c
    // is.
    Session s;
    AccountsSession()
    {
        // The session gets a connection of its own from openAnother(). Tests seed tables through
        // c.db() and arm failing statements through c.s.db().
        s.con3 = t.openAnother();
        s.LoginUser = QStringLiteral("RAVI");
        s.MachineIp = QStringLiteral("10.0.0.7");
        s.CompanyName = ctx.companyName;
        s.CompPrefix = ctx.compPrefix;
        s.FinYrFrom = ctx.finYrFrom;
        s.FinYrTo = ctx.finYrTo;
        s.user = t.owner();
        s.SchemaUser = t.owner();
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
        s.exchange = QStringLiteral("NSE");
    }
};

// Looks a control up by object name and by type through the whole widget tree, so a right name
// with the wrong W finds nothing. qFatal then ends the run, which is why callers use the result
// without a null check.
template <class W = QWidget>
W *child(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Does what a user's pick does. setCurrentIndex() alone never emits activated(), and it emits no
// change signal if the item is already current, so activated() is sent by hand for the form's
// handlers to run. findText() wants the exact text and gives -1 when it is missing.
void choose(QWidget &form, const char *combo, const QString &text)
{
    auto *c = child<QComboBox>(form, combo);
    const int i = c->findText(text);
    if (i < 0)
        qFatal("%s has no item %s", combo, qPrintable(text));
    c->setCurrentIndex(i);
    Q_EMIT c->activated(i);
}

// Keys one line as the operator does: code, Tab, narration, Tab ... amount, Tab.
void keyLine(ui::EditGrid *g, int row, const QString &code, const QString &narr, const QString &cheque, int amountCol,
             const QString &amount)
{
    // The cell is made active and the row unlocked before typing. enterText() only fills the cell;
    // it is moveNext() that makes the grid apply its rule for the cell being left.
    g->setActiveCell(row, ColCode);
    g->lockRow(row, false);
    g->enterText(row, ColCode, code);
    g->moveNext(); // the rule sends the cursor to the narration
    // A failed QCOMPARE here returns from this helper only. The failure is recorded against the
    // running test, but the caller carries on with its next line.
    QCOMPARE(g->activeCol(), int(ColNarr));
    if (!narr.isEmpty())
        g->enterText(row, ColNarr, narr);
    // How many columns lie between narration and amount depends on the voucher type, so the loop
    // tabs until it meets the cheque or the amount column. The row test stops it if the cursor
    // wraps to the next line, and the comparison below then reports the wrong column.
    while (g->activeCol() != ColCheque && g->activeCol() != amountCol && g->activeRow() == row)
        g->moveNext();
    if (g->activeCol() == ColCheque) {
        // Null and empty differ here: QString() leaves the cheque number the form filled in, while
        // an empty but non-null string would be typed over it. The bank payment test passes
        // QString() and finds 500100 in the cell.
        if (!cheque.isNull())
            g->enterText(row, ColCheque, cheque);
        g->moveNext();
    }
    QCOMPARE(g->activeCol(), amountCol);
    g->enterText(row, amountCol, amount);
    g->moveNext();
}

// Shared by three tests, two of which compare it as part of the exact message list, so it has to
// match the form's wording to the letter, line break included.
const QString kSavedUnposted = QStringLiteral("Save successful.\nThe voucher is UnPosted until it is released: Voucher > "
                                              "Voucher Release gives it its number and posts it to the ledger.");

} // namespace

// Qt Test runs each private slot as a test of its own, in the order declared. A failed check in a
// slot returns from it at once, skipping its remaining lines.
class VoucherFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A bank payment keyed on the screen, saved, released, reopened, changed and printed.
    void bankPaymentRoundTrip()
    {
        AccountsSession c;
        QTemporaryDir home;
        // The print step later in this test works in this directory: print.sh takes the place of a
        // real printer command, and report.txt is read back from here.
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        QFile batch(home.filePath(QStringLiteral("print.sh")));
        QVERIFY(batch.open(QIODevice::WriteOnly));
        batch.write("exit 0\n");
        // QFile buffers what is written, so the script must be closed for its text to be on disk
        // before printing needs it.
        batch.close();
        // Two unissued leaves for the bank, one for each payment line keyed below. ISSDATE is left
        // out, and the count of non-null ISSDATE after the save shows that both were used.
        c.db().exec(QStringLiteral("INSERT INTO {CHEQUEFILE} (BANKCODE, CHQNO) VALUES ('HDFC01', 500100)"));
        c.db().exec(QStringLiteral("INSERT INTO {CHEQUEFILE} (BANKCODE, CHQNO) VALUES ('HDFC01', 500101)"));
        ScopedRecorder rec;
        {
            Vou_Entry f(c.s);
            f.show();
            // A new screen starts as an unposted bank payment, which is why this test never
            // chooses the voucher type.
            QCOMPARE(f.kit().text(QStringLiteral("Combo1")), QStringLiteral("Bank Payment Voucher"));
            QCOMPARE(f.kit().text(QStringLiteral("Text2")), QStringLiteral("UnPosted"));
            f.kit().setText(QStringLiteral("Text6"), QStringLiteral("05-04-2024"));
            choose(f, "Combo3", QStringLiteral("HDFC Bank"));
            QCOMPARE(f.bankcode, QStringLiteral("HDFC01"));
            f.kit().setText(QStringLiteral("Combo10"), QStringLiteral("REGISTERD"));
            // Only the part before the dash is stored: the count after the save looks for REASON =
            // 'P01'.
            choose(f, "Combo11", QStringLiteral("P01-Payout to client"));
            ui::EditGrid *g = f.grid();
            keyLine(g, 1, QStringLiteral("c001"), QString(), QString(), ColDebit, QStringLiteral("1000"));
            // the code in capitals, the name, the default narration, the first free leaf
            QCOMPARE(g->text(1, ColCode), QStringLiteral("C001"));
            QCOMPARE(g->text(1, ColName), QStringLiteral("Asha Traders"));
            QCOMPARE(g->text(1, ColNarr), QStringLiteral("Cheque Paid"));
            QCOMPARE(g->text(1, ColBankAc), QStringLiteral("5010001"));
            QCOMPARE(g->text(1, ColCheque), QStringLiteral("500100"));
            QCOMPARE(g->text(1, ColDebit), QStringLiteral("1000.00"));
            QCOMPARE(g->activeRow(), 2); // a payment line ends after its debit
            QCOMPARE(g->activeCol(), int(ColCode));
            keyLine(g, 2, QStringLiteral("C002"), QStringLiteral("fees"), QString(), ColDebit, QStringLiteral("250"));
            QCOMPARE(g->text(2, ColCheque), QStringLiteral("500101")); // the next leaf, none issued yet
            // The total follows the lines as they are keyed: 1000 + 250 = 1250.00.
            QCOMPARE(f.kit().text(QStringLiteral("Text3")), QStringLiteral("1250.00"));
            rec.clear();
            child<QPushButton>(f, "Command1")->click();
            // The extra parentheses keep the comma inside the braces from splitting the macro's
            // arguments; lists of one item do without them. No answer was queued, and the success
            // text after the question shows that it was taken as a yes.
            QCOMPARE(rec.texts(), (QStringList{QStringLiteral("Do you want to save it\nYes saves the voucher as shown; No returns to it unsaved."), kSavedUnposted}));
            // A message box waits for the user, and a transaction left open behind it would hold
            // its locks for as long, so no message may appear inside one.
            QVERIFY(rec.shownInsideTransaction().isEmpty());
            QCOMPARE(g->text(1, ColCode), QString()); // emptied for the next voucher
        }
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("VOUNO = 'UnPosted' AND BANKCASHCD = 'HDFC01' AND REASON = 'P01'")), 2);
        QCOMPARE(c.count(QStringLiteral("CHEQUEFILE"), QStringLiteral("ISSDATE IS NOT NULL")), 2);

        // released on the release screen
        {
            Vou_Rel r(c.s);
            r.show();
            child<QPushButton>(r, "Command1")->click();
            QCOMPARE(r.grid()->cellText(1, 3), QStringLiteral("C001"));
            // select() counts vouchers from 0, while the grid cell read above counts rows from 1;
            // both mean the first entry.
            r.select(0);
            QCOMPARE(r.kit().text(QStringLiteral("Text3")), QStringLiteral("05-04-2024"));
            QCOMPARE(r.kit().text(QStringLiteral("Text2")), QStringLiteral("HDFC01"));
            rec.clear();
            child<QPushButton>(r, "Command3")->click();
            // the voucher's number and counts, where the window said only "Voucher Released Successfully"
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("Voucher Released Successfully\n1 voucher(s) of 2 line(s) released: BPV1-0504")});
            QVERIFY(rec.shownInsideTransaction().isEmpty());
            QCOMPARE(r.grid()->cellText(1, 3), QString()); // listed no more
        }
        // Each of the two lines posts twice, once to the party and once to the bank, which makes 4
        // rows. The bank side is kept line by line and not summed into one entry of 1250.
        QCOMPARE(c.count(QStringLiteral("PARTYTRN"), QStringLiteral("BILLNO = 'BPV1-0504'")), 4);

        // reopened from the edit list and changed
        {
            Vou_Entry f(c.s);
            f.show();
            VouEditNew list(c.s, &f, &f);
            list.kit().setText(QStringLiteral("DTP1"), QStringLiteral("05-04-2024"));
            choose(list, "Combo1", QStringLiteral("Bank Payment Voucher"));
            child<QPushButton>(list, "Command1")->click();
            // Picking from the list loads the voucher into f, the form given to the list. f
            // switches to UPDATE mode, so its next save changes this voucher and does not add
            // another.
            list.pick(0);
            QCOMPARE(f.mode(), QStringLiteral("UPDATE"));
            QCOMPARE(f.kit().text(QStringLiteral("Text2")), QStringLiteral("BPV1-0504"));
            QVERIFY(!f.kit().checked(QStringLiteral("Check1")));
            QCOMPARE(f.kit().text(QStringLiteral("Combo3")), QStringLiteral("HDFC Bank"));
            ui::EditGrid *g = f.grid();
            QCOMPARE(g->text(1, ColCode), QStringLiteral("C001"));
            QCOMPARE(g->text(2, ColCode), QStringLiteral("C002"));
            // An empty third row proves that exactly the two saved lines came back.
            QCOMPARE(g->text(3, ColCode), QString());
            g->enterText(2, ColDebit, QStringLiteral("300"));
            rec.clear();
            child<QPushButton>(f, "Command1")->click();
            // Saving in UPDATE mode shows the question and nothing after it. The notice about
            // waiting for release belongs to new vouchers, and this one already has its number.
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("Do you want to save it\nYes saves the voucher as shown; No returns to it unsaved.")});
            QVERIFY(rec.shownInsideTransaction().isEmpty());
        }
        QCOMPARE(c.count(QStringLiteral("PARTYTRN"), QStringLiteral("BILLNO = 'BPV1-0504' AND PARTY_CD = 'HDFC01' AND CREDIT = 300")), 1);
        // The log stores both the field name and the new value with a leading colon, and the
        // amount as typed, without decimals.
        QCOMPARE(c.count(QStringLiteral("VOU_LOG"), QStringLiteral("CHNGFIELD = ': Debit' AND CHNGTO = ':300'")), 1);
        c.requireLedgerBalanced();

        // printed: the selected voucher only
        {
            VouPrint p(c.s);
            p.show();
            choose(p, "Combo1", QStringLiteral("Bank Payment Voucher"));
            p.kit().setText(QStringLiteral("Text1"), QStringLiteral("01-04-2024"));
            p.kit().setText(QStringLiteral("Text4"), QStringLiteral("30-04-2024"));
            QVERIFY(child<QPushButton>(p, "Command4")->isVisibleTo(&p));
            child<QPushButton>(p, "Command1")->click();
            p.pickRow(0);
            rec.clear();
            child<QPushButton>(p, "Command3")->click();
            // On failure the second argument prints the texts that were really recorded, joined by
            // bars.
            QVERIFY2(rec.texts() == QStringList{QStringLiteral("report.txt sent to the printer by print.sh")}, qPrintable(rec.texts().join(QLatin1Char('|'))));
            QFile out(home.filePath(QStringLiteral("report.txt")));
            QVERIFY(out.open(QIODevice::ReadOnly));
            const QString text = QString::fromLatin1(out.readAll());
            QVERIFY(text.contains(QLatin1String("BPV No : BPV1-0504")));
            QVERIFY(text.contains(QLatin1String("Ravi Exports(C002)")));
        }
        // The environment belongs to the whole process, and the directory is deleted when home
        // goes out of scope, so later tests must not inherit the path.
        qunsetenv("KOVRA_HOME");
    }

    // A cash receipt and a journal, F3 help, the read-only setting, Delete Row.
    void receiptJournalAndKeys()
    {
        AccountsSession c;
        ScopedRecorder rec;
        Vou_Entry f(c.s);
        f.show();
        ui::EditGrid *g = f.grid();
        f.kit().setText(QStringLiteral("Text6"), QStringLiteral("05-04-2024"));
        choose(f, "Combo1", QStringLiteral("Cash Receipt Voucher"));
        // Changing the type to a cash voucher refills the account box: only the cash account is
        // left to choose, where a bank voucher offers banks.
        QCOMPARE(f.kit().as<QComboBox>(QStringLiteral("Combo3"))->count(), 1);
        choose(f, "Combo3", QStringLiteral("Cash in Hand"));
        // F3: the picked account goes into the active line
        {
            // The lambda acts as the user while the F3 dialog is up: it gets the dialog, filters
            // on RAV, chooses the first match and returns the dialog's result. It must be in place
            // before runKey() opens the dialog, and it goes away with this block.
            ui::ScopedModalRunner runner([](QDialog &d) {
                auto *help = qobject_cast<clienthelp *>(&d);
                help->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("RAV"));
                help->choose(0, true);
                return int(QDialog::Accepted);
            });
            g->setActiveCell(1, ColCode);
            g->runKey(Qt::Key_F3);
        }
        QCOMPARE(g->text(1, ColCode), QStringLiteral("C002"));
        QCOMPARE(g->text(1, ColName), QStringLiteral("Ravi Exports"));
        // A picked code has filled the line without any Tab, so the test returns to the code cell
        // and moves on from there to get the default narration.
        g->lockRow(1, false);
        g->setActiveCell(1, ColCode);
        g->moveNext();
        QCOMPARE(g->text(1, ColNarr), QStringLiteral("Cash Received"));
        g->moveNext(); // a cash voucher skips the bank account
        QCOMPARE(g->activeCol(), int(ColCheque));
        g->moveNext(); // a receipt skips the debit
        QCOMPARE(g->activeCol(), int(ColCredit));
        g->moveTo(2, ColCredit); // down without an amount: refused
        QCOMPARE(g->activeRow(), 1);
        g->enterText(1, ColCredit, QStringLiteral("75.5"));
        g->moveTo(2, ColCode);
        QCOMPARE(g->text(1, ColCredit), QStringLiteral("75.50"));
        rec.clear();
        child<QPushButton>(f, "Command1")->click();
        QVERIFY(rec.texts().contains(kSavedUnposted));
        // The side that is not used is stored as NULL and not as 0, which matters to any query
        // that tests DEBIT or CREDIT.
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("VOUTYPE = 'CRV' AND CREDIT = 75.5 AND DEBIT IS NULL")), 1);

        // a journal that does not balance is refused, the focus on the totals
        choose(f, "Combo1", QStringLiteral("Journal Voucher"));
        keyLine(g, 1, QStringLiteral("RENT01"), QStringLiteral("rent"), QString(), ColDebit, QStringLiteral("100"));
        QCOMPARE(g->activeRow(), 2); // a journal line with a debit ends there too
        g->enterText(1, ColCredit, QStringLiteral("0"));
        keyLine(g, 2, QStringLiteral("C001"), QStringLiteral("rent"), QString(), ColDebit, QStringLiteral("0"));
        g->enterText(2, ColCredit, QStringLiteral("90"));
        rec.clear();
        child<QPushButton>(f, "Command1")->click();
        // 100 against 90 is turned down before the save question is even asked, so the refusal is
        // the only text.
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Amount Doesn't match")});
        g->enterText(2, ColCredit, QStringLiteral("100"));
        // Delete Row on a new line takes it out of the grid only
        g->setActiveCell(3, ColCode);
        child<QPushButton>(f, "Command2")->click();
        rec.clear();
        child<QPushButton>(f, "Command1")->click();
        QVERIFY(rec.texts().contains(kSavedUnposted));
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("VOUTYPE = 'JV'")), 2);
        QVERIFY(rec.shownInsideTransaction().isEmpty());

        // both released at once, the journal reopened, changed and printed
        {
            Vou_Rel r(c.s);
            r.show();
            choose(r, "Combo2", QStringLiteral("All"));
            child<QPushButton>(r, "Command1")->click();
            rec.clear();
            child<QPushButton>(r, "Command6")->click();
            // Only the start of the text is compared: the two vouchers are the cash receipt and
            // the journal, and the number of lines is left open.
            QVERIFY2(rec.texts().last().startsWith(QStringLiteral("Voucher Released Successfully\n2 voucher(s) of ")), qPrintable(rec.texts().last()));
            QVERIFY(rec.shownInsideTransaction().isEmpty());
        }
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("VOUNO = 'UnPosted'")), 0);
        // A journal has no bank or cash side to add, so its two lines make 2 rows, where the
        // two-line bank payment made 4.
        QCOMPARE(c.count(QStringLiteral("PARTYTRN"), QStringLiteral("BILLNO LIKE 'JV%' AND TRN_TYPE = 'V'")), 2);
        c.requireLedgerBalanced();
        {
            Vou_Entry e(c.s);
            e.show();
            VouEditNew list(c.s, &e, &e);
            list.kit().setText(QStringLiteral("DTP1"), QStringLiteral("05-04-2024"));
            choose(list, "Combo1", QStringLiteral("Journal Voucher"));
            child<QPushButton>(list, "Command1")->click();
            list.pick(0);
            QCOMPARE(e.mode(), QStringLiteral("UPDATE"));
            QVERIFY(e.kit().text(QStringLiteral("Text2")).startsWith(QLatin1String("JV")));
            ui::EditGrid *eg = e.grid();
            // The test does not count on the order in which the lines come back. The other line is
            // 3 - debitRow: 3 - 1 = 2 or 3 - 2 = 1. Both amounts go to 120 together, because a
            // journal with unequal sides is refused.
            const int debitRow = eg->text(1, ColCode) == QLatin1String("RENT01") ? 1 : 2;
            eg->enterText(debitRow, ColDebit, QStringLiteral("120"));
            eg->enterText(3 - debitRow, ColCredit, QStringLiteral("120"));
            rec.clear();
            child<QPushButton>(e, "Command1")->click();
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("Do you want to save it\nYes saves the voucher as shown; No returns to it unsaved.")});
        }
        QCOMPARE(c.count(QStringLiteral("PARTYTRN"), QStringLiteral("BILLNO LIKE 'JV%' AND (DEBIT = 120 OR CREDIT = 120)")), 2);
        c.requireLedgerBalanced();
        {
            // Removed with everything in it at the end of this block, so the report has to be read
            // before then.
            QTemporaryDir home;
            qputenv("KOVRA_HOME", home.path().toLocal8Bit());
            QFile batch(home.filePath(QStringLiteral("print.sh")));
            QVERIFY(batch.open(QIODevice::WriteOnly));
            batch.write("exit 0\n");
            batch.close();
            VouPrint p(c.s);
            p.show();
            choose(p, "Combo1", QStringLiteral("Journal Voucher"));
            p.kit().setText(QStringLiteral("Text1"), QStringLiteral("01-04-2024"));
            p.kit().setText(QStringLiteral("Text4"), QStringLiteral("30-04-2024"));
            child<QPushButton>(p, "Command1")->click();
            p.pickRow(0);
            rec.clear();
            child<QPushButton>(p, "Command3")->click();
            // Cleared as soon as printing is over and ahead of the checks, because a failed check
            // leaves the function at once.
            qunsetenv("KOVRA_HOME");
            QVERIFY2(rec.texts() == QStringList{QStringLiteral("report.txt sent to the printer by print.sh")}, qPrintable(rec.texts().join(QLatin1Char('|'))));
            QFile out(home.filePath(QStringLiteral("report.txt")));
            QVERIFY(out.open(QIODevice::ReadOnly));
            const QString text = QString::fromLatin1(out.readAll());
            QVERIFY(text.contains(QLatin1String("JV No : JV")));
            QVERIFY(text.contains(QLatin1String("120.00")));
        }
    }

    // The receipt of the demo day keyed as a new operator keys it, the screen
    // opened from its menu item: a click into the bank box said "Bank Name is
    // Missing!" before anything could be chosen; the debit beside the credit
    // showed "0"; "Cheque No. Mandatory" stood ticked over a receipt it does
    // not govern; "Save successful." came with a warning icon and never said
    // that the voucher waits for its release; Refresh threw the typed line
    // away without asking.
    void bankReceiptAsANewOperatorKeysIt()
    {
        AccountsSession c;
        ScopedRecorder rec;
        // Gets the screen from the form registry under its key, as the menu does, and not by
        // naming the class. With a null parent, the unique_ptr is its only owner.
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("vou_sm1"))(c.s, nullptr));
        auto &f = *qobject_cast<Vou_Entry *>(w.get());
        // A form that deletes itself on closing would be deleted a second time by the unique_ptr.
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        // The mouse click below is a real event, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.kit().setText(QStringLiteral("Text6"), QStringLiteral("05-04-2024"));
        choose(f, "Combo1", QStringLiteral("Bank Receipt Voucher"));
        auto *bank = child<QComboBox>(f, "Combo3");
        QTest::mouseClick(bank, Qt::LeftButton);
        QTest::qWait(20);
        // An open popup takes the mouse and keyboard, so it is closed before the test goes on. The
        // waits before and after let the event loop deliver anything the click set off, including
        // a late message.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        QTest::qWait(20);
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        choose(f, "Combo3", QStringLiteral("HDFC Bank"));
        QCOMPARE(f.bankcode, QStringLiteral("HDFC01"));
        f.kit().setChecked(QStringLiteral("Check3"), false);
        ui::EditGrid *g = f.grid();
        keyLine(g, 1, QStringLiteral("C001"), QString(), QString(), ColCredit, QStringLiteral("25000"));
        QCOMPARE(g->text(1, ColCredit), QStringLiteral("25000.00"));
        QCOMPARE(g->text(1, ColDebit), QStringLiteral("0.00"));
        // in a window narrower than the screen "Credit" was cut ("Credi")
        f.resize(1000, 600);
        auto *head = g->horizontalHeader();
        // The new size reaches the header only through later events, so QTRY_VERIFY keeps checking
        // for a while. Header sections count from 0 and grid columns from 1, hence ColCredit - 1.
        // Left edge plus width is the column's right edge, which must lie within the viewport.
        QTRY_VERIFY(head->sectionViewportPosition(ColCredit - 1) + head->sectionSize(ColCredit - 1) <= g->viewport()->width());

        // a receipt needs no cheque (a transfer has none): the box that says
        // cheques are mandatory holds for payments alone, and is greyed
        QVERIFY(!child<QCheckBox>(f, "Check2")->isEnabled());
        choose(f, "Combo1", QStringLiteral("Bank Payment Voucher"));
        QVERIFY(child<QCheckBox>(f, "Check2")->isEnabled());
        choose(f, "Combo1", QStringLiteral("Bank Receipt Voucher"));
        // After two changes of type the test relies on nothing typed earlier: bank and line are
        // entered again so that Refresh has something to lose.
        choose(f, "Combo3", QStringLiteral("HDFC Bank"));
        keyLine(g, 1, QStringLiteral("C001"), QString(), QString(), ColCredit, QStringLiteral("25000"));

        // Refresh asks before the typed line is lost; No keeps it
        rec.clear();
        // One queued answer, No, for the one question that Refresh asks. It is used up there, and
        // the save further down goes through without one.
        rec.answers = {false};
        child<QPushButton>(f, "Command5")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Discard the changes?")});
        QCOMPARE(g->text(1, ColCode), QStringLiteral("C001"));

        g->enterText(1, ColCheque, QStringLiteral("445566"));
        rec.clear();
        child<QPushButton>(f, "Command1")->click();
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("Do you want to save it\nYes saves the voucher as shown; No returns to it unsaved."), kSavedUnposted}));
        // The icon is taken from the last message, the success text, and not from the question
        // before it.
        QCOMPARE(rec.shown.last().icon, Messages::Icon::Information);
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("VOUNO = 'UnPosted' AND CHQNO = 445566")), 1);
        // nothing typed since the save: Refresh asks nothing
        rec.clear();
        child<QPushButton>(f, "Command5")->click();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
    }

    // A line typed into the grid (its code, Tab, the name filled in) was lost
    // by "Exit(Esc)" and by the frame's close button: only Esc asked.
    void everyWayOutAsksForATypedLine()
    {
        AccountsSession c;
        ScopedRecorder rec;
        QMdiArea area;
        area.resize(1100, 750);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // Each way out gets a fresh screen and frame. The string both selects the action in
        // leave() and names the failing case in the checks.
        for (const char *way : {"Exit(Esc)", "the frame's close button", "Esc"}) {
            // Leaving may delete the form. The QPointer then turns null, while the reference f
            // would dangle, so after the second leave() only w is looked at.
            QPointer<QWidget> w = ui::formFor(QStringLiteral("vou_sm1"))(c.s, nullptr);
            auto &f = *qobject_cast<Vou_Entry *>(w.data());
            QMdiSubWindow *frame = area.addSubWindow(w);
            frame->show();
            f.kit().setText(QStringLiteral("Text6"), QStringLiteral("05-04-2024"));
            choose(f, "Combo1", QStringLiteral("Bank Receipt Voucher"));
            choose(f, "Combo3", QStringLiteral("HDFC Bank"));
            ui::EditGrid *g = f.grid();
            g->setActiveCell(1, ColCode);
            g->lockRow(1, false);
            g->enterText(1, ColCode, QStringLiteral("C001"));
            g->moveNext();
            QVERIFY(!g->text(1, ColName).isEmpty());
            const auto leave = [&] {
                if (QLatin1String(way) == QLatin1String("Esc"))
                    QTest::keyClick(g, Qt::Key_Escape);
                else if (QLatin1String(way) == QLatin1String("Exit(Esc)"))
                    child<QPushButton>(f, "Command4")->click();
                else
                    frame->close();
            };
            rec.clear();
            rec.answers = {false};
            leave();
            QVERIFY2(rec.texts() == QStringList{QStringLiteral("Discard the changes?")}, way);
            // Both must stay visible: a No that hid the form but kept the frame, or the reverse,
            // would still lose the operator's line.
            QVERIFY2(frame->isVisible() && f.isVisible(), way);
            QCOMPARE(g->text(1, ColCode), QStringLiteral("C001"));
            rec.clear();
            rec.answers = {true};
            leave();
            // One question in all: the form and its frame close together, and they must not both
            // ask.
            QCOMPARE(rec.shown.size(), 1);
            QVERIFY2(w.isNull() || !w->isVisible(), way);
            delete frame;
        }
    }

    // The read-only setting takes Save and Delete Voucher away, their keys too.
    void readOnlyScreenDisablesKeys()
    {
        AccountsSession c;
        {
            // the keys do reach an open screen
            Vou_Entry open(c.s);
            open.show();
            QVERIFY(QTest::qWaitForWindowActive(&open));
            ScopedRecorder rec;
            // This half gives the second its meaning: F9 brings up a message here, so silence on
            // the read-only screen comes from the setting and not from keys that never arrive.
            QTest::keyClick(&open, Qt::Key_F9);
            QVERIFY(!rec.texts().isEmpty());
        }
        qputenv("KOVRA_VOUCHERENTRYREADONLY", "1");
        Vou_Entry f(c.s);
        // The setting is read while the form is being constructed: the variable is gone before
        // show(), yet the buttons below are still disabled. Setting it after construction would
        // have no effect on this form.
        qunsetenv("KOVRA_VOUCHERENTRYREADONLY");
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        for (const char *b : {"Command1", "Command2", "Command3", "Command5"})
            QVERIFY(!child<QPushButton>(f, b)->isEnabled());
        ScopedRecorder rec;
        QTest::keyClick(&f, Qt::Key_F9);
        QTest::keyClick(&f, Qt::Key_D, Qt::ControlModifier);
        QVERIFY(rec.texts().isEmpty());
    }

    // An error while opening a voucher leaves an empty screen.
    void failedOpenLeavesEmptyScreen()
    {
        AccountsSession c;
        // Saved straight to the database, without the screen. The control number is kept because
        // every unreleased voucher carries the same number, "UnPosted", and cannot be told apart
        // by it.
        const qint64 ctrl = saveNewVoucher(c.db(), c.ctx, journal(),
                                           {line(QStringLiteral("C001"), QStringLiteral("5"), QStringLiteral("0")),
                                            line(QStringLiteral("RENT01"), QStringLiteral("0"), QStringLiteral("5"))})
                                .controlNo;
        ScopedRecorder rec;
        Vou_Entry f(c.s);
        f.show();
        // The first open must succeed and fill the grid, or the empty cells after the failed one
        // would prove nothing.
        QVERIFY(f.vouedit(QStringLiteral("UnPosted"), ctrl, QStringLiteral("05-04-2024"), QStringLiteral("UnPosted"), false,
                          QStringLiteral("NSE")));
        QCOMPARE(f.grid()->text(2, ColCode), QStringLiteral("RENT01"));
        // Makes the third statement from here fail, so the open breaks off after it has begun; 0
        // switches the failure off again.
        c.s.db().failStatement(3);
        QVERIFY(!f.vouedit(QStringLiteral("UnPosted"), ctrl, QStringLiteral("05-04-2024"), QStringLiteral("UnPosted"), false,
                           QStringLiteral("NSE")));
        c.s.db().failStatement(0);
        QCOMPARE(f.grid()->text(1, ColCode), QString());
        QCOMPARE(f.grid()->text(2, ColCode), QString());
        // Back in SAVE mode, the screen is ready for a new voucher and no longer tied to the one
        // that failed to load.
        QCOMPARE(f.mode(), QStringLiteral("SAVE"));
    }

    // The menu item "Vou Series MAster" opens the series window registered
    // by the masters (a stand-in here), modeless.
    void seriesWindowFromTheMenu()
    {
        AccountsSession c;
        QPointer<QWidget> opened;
        // Registered only if nothing holds the name yet, so a real series window is not replaced.
        if (!ui::hasForm(QStringLiteral("Series_Mst")))
            ui::registerForm(QStringLiteral("Series_Mst"), [](Session &, QWidget *parent) -> QWidget * {
                auto *w = new QWidget(parent);
                w->setObjectName(QStringLiteral("Series_Mst"));
                return w;
            });
        Vou_Entry f(c.s);
        child<QAction>(f, "m_vouseries")->trigger();
        // The form hands back no pointer to the window, so it is searched for by object name. It
        // counts only if it is a top-level widget and already visible, meaning the action must
        // both create and show it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Series_Mst") && w->isVisible())
                opened = w;
        QVERIFY(opened);
        delete opened.data();
    }

    // The narration master writes the list whole, or not at all.
    void narrationMaster()
    {
        AccountsSession c;
        c.db().exec(QStringLiteral("INSERT INTO {NARRATION} (NARRATION) VALUES ('Being rent paid')"));
        ScopedRecorder rec;
        NarrMst n(c.s);
        QCOMPARE(n.grid()->rowCount(), 7);
        // The one stored narration fills row 1, so the cursor starts on the first free row.
        QCOMPARE(n.grid()->activeRow(), 2);
        n.grid()->enterText(3, 1, QStringLiteral("Being fees received"));
        // 36 characters, one over the limit. The refusal covers the whole list: the valid text in
        // row 3 is not stored either.
        n.grid()->enterText(4, 1, QString(36, QLatin1Char('x')));
        child<QPushButton>(n, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("A narration takes at most 35 characters (Row:4)."));
        QCOMPARE(storedNarrations(c.db()), QStringList{QStringLiteral("Being rent paid")});
        n.grid()->setActiveCell(4, 1);
        child<QPushButton>(n, "Command2")->click();
        child<QPushButton>(n, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Narration Saved Successfully"));
        QCOMPARE(storedNarrations(c.db()), (QStringList{QStringLiteral("Being rent paid"), QStringLiteral("Being fees received")}));
        // Fails the first statement of the save, then the second, and so on. Every failed round
        // must leave the old list untouched. Once i is greater than the number of statements the
        // save runs, it succeeds and the loop ends.
        for (int i = 1;; ++i) {
            c.s.db().failStatement(i);
            // refusalOf() gives the text of a Refusal, or a text starting with "(done)" if nothing
            // was thrown. The inner catch turns a database error into a Refusal so that it is
            // reported in the same way.
            const bool failed = !refusalOf([&] {
                                     try {
                                         saveNarrations(c.s.db(), {QStringLiteral("one"), QStringLiteral("two")});
                                     } catch (const db::DbError &) {
                                         throw Refusal(QStringLiteral("failed"));
                                     }
                                 }).startsWith(QLatin1String("(done)"));
            // In the last round the failure is still pending, because the save finished before
            // reaching it; it has to be disarmed or it could hit a later statement.
            c.s.db().failStatement(0);
            if (!failed)
                break;
            QCOMPARE(storedNarrations(c.db()).size(), 2);
            // The old and the new list both have two entries, so the size alone would not show
            // which is stored; the first text does.
            QCOMPARE(storedNarrations(c.db()).first(), QStringLiteral("Being rent paid"));
        }
        QCOMPARE(storedNarrations(c.db()), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    }
};

// The Q_OBJECT class is defined in this .cpp and not in a header, so the code moc generates for it
// is included below, after the complete class.
KOVRA_TEST(VoucherFormsTest)

#include "VoucherFormsTest.moc"
