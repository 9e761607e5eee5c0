#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/forms/Vou_Entry.h"
#include "accounts/forms/VoucherListForms.h"
#include "masters/forms/clienthelp.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/EditGrid.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace voucherlayoutstest {

namespace {

// A company with a session on it, as the main window hands it to the forms.
struct LayoutSession : AccountsCompany {
    Session s;
    LayoutSession()
    {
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
        s.BRANCHNAME = QStringLiteral("PUNE");
    }
};

// The screen the main menu's item opens.
QPointer<Vou_Entry> openFromMenu(LayoutSession &c, const char *item)
{
    const auto make = ui::formFor(QString::fromLatin1(item));
    if (!make)
        qFatal("no window for %s", item);
    QPointer<Vou_Entry> f = qobject_cast<Vou_Entry *>(make(c.s, nullptr));
    if (!f)
        qFatal("%s opens no voucher entry", item);
    f->show();
    return f;
}

template <class W = QWidget>
W *child(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

void choose(QWidget &form, const char *combo, const QString &text)
{
    auto *c = child<QComboBox>(form, combo);
    const int i = c->findText(text);
    if (i < 0)
        qFatal("%s has no item %s", combo, qPrintable(text));
    c->setCurrentIndex(i);
    Q_EMIT c->activated(i);
}

// Keys one payment line: the code, the narration, the cheque when the
// cursor stops there (a null cheque keeps the proposed one), the debit.
void keyPayment(ui::EditGrid *g, int row, const QString &code, const QString &cheque, const QString &amount)
{
    g->setActiveCell(row, ColCode);
    g->lockRow(row, false);
    g->enterText(row, ColCode, code);
    g->moveNext();
    QCOMPARE(g->activeCol(), int(ColNarr));
    g->moveNext();
    QCOMPARE(g->activeCol(), int(ColCheque)); // the hidden bank account column is stepped over
    if (!cheque.isNull())
        g->enterText(row, ColCheque, cheque);
    g->moveNext();
    QCOMPARE(g->activeCol(), int(ColDebit));
    g->enterText(row, ColDebit, amount);
    g->moveNext();
}

bool hasAction(QWidget &form, const char *name, const QString &caption)
{
    auto *a = form.findChild<QAction *>(QString::fromLatin1(name));
    return a && a->text() == caption;
}

const QString kSavedUnposted = QStringLiteral("Save successful.\nThe voucher is UnPosted until it is released: Voucher > "
                                              "Voucher Release gives it its number and posts it to the ledger.");

} // namespace

class VoucherLayoutsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // "Voucher Entry/Edit" from its menu item: the older boxes only; a cash
    // payment keyed and saved without payout boxes, under the user and his
    // branch, its amount kept to the paisa; a date typed "1-4-2024" kept as
    // typed and read as 01-04-2024, never "1--4--2024".
    void olderScreenFromItsMenuItem()
    {
        LayoutSession c;
        ScopedRecorder rec;
        QPointer<Vou_Entry> f = openFromMenu(c, "m_vouentry");
        QCOMPARE(f->objectName(), QStringLiteral("Vouentry"));
        QCOMPARE(f->layout(), EntryLayout::Older);
        for (const char *hidden : {"Combo2", "Combo4", "Combo10", "Combo11", "Combo7", "Check2", "Check15", "Text7", "Text8"})
            QVERIFY2(!f->kit().control(QString::fromLatin1(hidden))->isVisible(), hidden);
        QVERIFY(f->grid()->isColumnHidden(ColBankAc - 1));
        QCOMPARE(child<QPushButton>(*f, "Command2")->text(), QStringLiteral("&Add Row"));
        QVERIFY(hasAction(*f, "m_edit", QStringLiteral("Voucher E&dit")));
        {
            QString opened;
            ui::ScopedModalRunner runner([&](QDialog &d) {
                opened = d.objectName();
                return int(QDialog::Rejected);
            });
            f->findChild<QAction *>(QStringLiteral("m_edit"))->trigger();
            QCOMPARE(opened, QStringLiteral("vouedit"));
        }
        QVERIFY(!f->findChild<QAction *>(QStringLiteral("m_copyvou")));

        auto *date = qobject_cast<ui::DateBox *>(f->kit().control(QStringLiteral("Text6")));
        QVERIFY(date);
        date->setText(QStringLiteral("050424"));
        QVERIFY(date->normalise());
        QCOMPARE(date->text(), QStringLiteral("05-04-2024"));
        date->setText(QStringLiteral("1-4-2024"));
        QVERIFY(date->normalise());
        QCOMPARE(date->text(), QStringLiteral("1-4-2024")); // kept as typed, read as 01-04-2024
        date->setText(QStringLiteral("31-02-2024"));
        QVERIFY(!date->normalise());
        date->setText(QStringLiteral("1-4-2024"));

        choose(*f, "Combo1", QStringLiteral("Cash Payment Voucher"));
        choose(*f, "Combo3", QStringLiteral("Cash in Hand"));
        child<QPushButton>(*f, "Command2")->click();
        keyPayment(f->grid(), 1, QStringLiteral("C001"), QString(), QStringLiteral("123456.75"));
        QCOMPARE(f->grid()->text(1, ColNarr), QStringLiteral("Cash Paid"));
        rec.clear();
        child<QPushButton>(*f, "Command1")->click();
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("Do you want to save it\nYes saves the voucher as shown; No returns to it unsaved."), kSavedUnposted}));
        QCOMPARE(c.db().texts(QStringLiteral("SELECT VOUTYPE || ' ' || BRANCHCODE || ' ' || USERID || ' ' || BANKCASHCD || ' ' || "
                                             "COALESCE(REASON, '-') || ' ' || CAST(VOUDATE AS VARCHAR(10)) FROM {VOUFILE}")),
                 QStringList{QStringLiteral("CPV PUNE RAVI CASH01 - 2024-04-01")});
        QCOMPARE(Decimal::fromVariant(c.db().scalar(QStringLiteral("SELECT DEBIT FROM {VOUFILE}"))),
                 Decimal::fromString(QStringLiteral("123456.75")));

        // F3: the picked code goes into its line; a picker closed without a
        // choice writes nothing, not the code picked before
        ui::EditGrid *g = f->grid();
        auto pick = [&](int row, bool choose) {
            ui::ScopedModalRunner runner([choose](QDialog &d) {
                if (!choose)
                    return int(QDialog::Rejected);
                auto *help = qobject_cast<masters::clienthelp *>(&d);
                help->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("RAV"));
                help->choose(0, true);
                return int(QDialog::Accepted);
            });
            g->setActiveCell(row, ColCode);
            g->runKey(Qt::Key_F3);
        };
        pick(1, true);
        QCOMPARE(g->text(1, ColCode), QStringLiteral("C002"));
        pick(2, false);
        QCOMPARE(g->text(2, ColCode), QString());
        delete f;
    }

    // "Voucher Entry(New)" from its menu item, with its branch and bank
    // boxes and its menu. The bank's next free cheque above the last one is
    // proposed, passing a leaf another voucher of the bank carries; a cheque
    // of the bank already on a voucher is refused at Save, and nothing is
    // written.
    void newScreenProposesAndGuardsCheques()
    {
        LayoutSession c;
        for (int leaf : {101, 102, 103, 105})
            c.db().exec(QStringLiteral("INSERT INTO {CHEQUEFILE} (BANKCODE, CHQNO) VALUES ('HDFC01', ?)"), {leaf});
        VoucherHead h = bankPayment();
        saveNewVoucher(c.db(), c.ctx, h, {line(QStringLiteral("XYZ02"), QStringLiteral("5"), QString(), QStringLiteral("old"),
                                               QStringLiteral("102"))});
        c.db().exec(QStringLiteral("UPDATE {CHEQUEFILE} SET ISSDATE = NULL, NAME = NULL, CHQDETAIL = NULL")); // a leaf not marked
        ScopedRecorder rec;
        QPointer<Vou_Entry> f = openFromMenu(c, "m_vouentrynew");
        QCOMPARE(f->objectName(), QStringLiteral("VouEntryNew"));
        for (const char *shown : {"Combo2", "Check2", "Text7", "Text8"})
            QVERIFY2(f->kit().control(QString::fromLatin1(shown))->isVisible(), shown);
        for (const char *hidden : {"Combo10", "Combo11", "Combo4", "Text10"})
            QVERIFY2(!f->kit().control(QString::fromLatin1(hidden))->isVisible(), hidden);
        QVERIFY(hasAction(*f, "m_findchq", QStringLiteral("Missing Cheques")));
        QVERIFY(hasAction(*f, "m_narr", QStringLiteral("Narration")));
        QVERIFY(hasAction(*f, "m_vouEdit", QStringLiteral("Voucher Edit")));

        f->kit().setText(QStringLiteral("Text6"), QStringLiteral("05-04-2024"));
        choose(*f, "Combo1", QStringLiteral("Bank Payment Voucher"));
        choose(*f, "Combo3", QStringLiteral("HDFC Bank"));
        ui::EditGrid *g = f->grid();
        keyPayment(g, 1, QStringLiteral("C001"), QString(), QStringLiteral("10"));
        keyPayment(g, 2, QStringLiteral("C002"), QString(), QStringLiteral("20"));
        keyPayment(g, 3, QStringLiteral("ABC01"), QString(), QStringLiteral("30"));
        QCOMPARE(g->text(1, ColCheque), QStringLiteral("101"));
        QCOMPARE(g->text(2, ColCheque), QStringLiteral("103")); // 102 is on a voucher of the bank
        QCOMPARE(g->text(3, ColCheque), QStringLiteral("105"));
        g->setText(3, ColCheque, QStringLiteral("102"));
        rec.clear();
        child<QPushButton>(*f, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Cheque No 102 is already on voucher UnPosted of 05-04-2024 (XYZ02) of this bank (Row:3)"));
        QCOMPARE(c.count(QStringLiteral("VOUFILE")), 1);

        // the same cheque of another bank is no clash
        g->setText(3, ColCheque, QStringLiteral("104"));
        rec.clear();
        child<QPushButton>(*f, "Command1")->click();
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("Do you want to save it\nYes saves the voucher as shown; No returns to it unsaved."), kSavedUnposted}));
        QCOMPARE(c.db().texts(QStringLiteral("SELECT CHQNO || ' ' || BRANCHCODE FROM {VOUFILE} WHERE CLIENTCODE <> 'XYZ02' "
                                             "ORDER BY CHQNO")),
                 (QStringList{QStringLiteral("101 PUNE"), QStringLiteral("103 PUNE"), QStringLiteral("104 PUNE")}));
        QCOMPARE(c.count(QStringLiteral("CHEQUEFILE"), QStringLiteral("ISSDATE IS NOT NULL")), 2); // 101 and 103 of the book
        delete f;
    }

    // An opened voucher given another type is saved as itself; a voucher
    // that cannot be found opens nothing.
    void openedVoucherStaysItself()
    {
        LayoutSession c;
        const qint64 ctrl = saveNewVoucher(c.db(), c.ctx, receipt(), {line(QStringLiteral("C001"), QString(), QStringLiteral("40"))})
                                .controlNo;
        ScopedRecorder rec;
        QPointer<Vou_Entry> f = openFromMenu(c, "m_vouentrynew");
        QVERIFY(!f->vouedit(QStringLiteral("UnPosted"), ctrl + 100, QStringLiteral("05-04-2024"), QStringLiteral("UnPosted"), false,
                            QStringLiteral("NSE")));
        QCOMPARE(f->mode(), QStringLiteral("SAVE"));
        QCOMPARE(f->kit().text(QStringLiteral("Text5")), QString());
        QVERIFY(f->vouedit(QStringLiteral("UnPosted"), ctrl, QStringLiteral("05-04-2024"), QStringLiteral("UnPosted"), false,
                           QStringLiteral("NSE")));
        choose(*f, "Combo1", QStringLiteral("Cash Receipt Voucher"));
        QCOMPARE(f->mode(), QStringLiteral("UPDATE"));
        choose(*f, "Combo3", QStringLiteral("Cash in Hand"));
        rec.clear();
        child<QPushButton>(*f, "Command1")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Do you want to save it\nYes saves the voucher as shown; No returns to it unsaved.")});
        QCOMPARE(c.db().texts(QStringLiteral("SELECT VOUTYPE || ' ' || CONTROLNO FROM {VOUFILE}")),
                 QStringList{QStringLiteral("CRV ") + QString::number(ctrl)});
        delete f;
    }

    // Save's line checks of the three screens, on lines set in the grid:
    // every screen refuses a line with an amount and no account before any
    // check of the head (the main screen passes over a line without an
    // account that has no amount), and names an amount that is no number.
    void lineChecksOfEachScreen_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("lines"); // code|narration|credit
        QTest::addColumn<bool>("cash");         // the cash account chosen
        QTest::addColumn<QString>("message");   // the first message of Save
        const QStringList noAccount{QStringLiteral("|Cash Received|100"), QStringLiteral("C001|Cash Received|50")};
        QTest::newRow("older: an amount without an account, before the head's checks")
            << "m_vouentry" << noAccount << false << "Enter Client in Row: 1";
        QTest::newRow("new: an amount without an account") << "m_vouentrynew" << noAccount << false
                                                           << "Missing or Invalid Client in Row: 1";
        QTest::newRow("main: an amount without an account") << "vou_sm1" << noAccount << true
                                                            << "Account Code is missing on a line with an amount (Row:1)";
        const QStringList narrationOnly{QStringLiteral("|Cash Received|"), QStringLiteral("C001|Cash Received|50")};
        QTest::newRow("main: a line without an account or amount is passed over")
            << "vou_sm1" << narrationOnly << true << "Do you want to save it\nYes saves the voucher as shown; No returns to it unsaved.";
        const QStringList unknown{QStringLiteral("ZZZ9|Cash Received|100")};
        QTest::newRow("new: an account that does not exist") << "m_vouentrynew" << unknown << true
                                                             << "Missing or Invalid Client in Row: 1";
        QTest::newRow("older: an account that does not exist") << "m_vouentry" << unknown << true
                                                               << "Account Code ZZZ9 does not exist(Row:1)";
        const QStringList letters{QStringLiteral("C001|Cash Received|12X")};
        QTest::newRow("older: an amount that is no number") << "m_vouentry" << letters << true << "Amount must be numeric";
        QTest::newRow("new: an amount that is no number") << "m_vouentrynew" << letters << true << "Amount must be numeric";
        QTest::newRow("main: an amount that is no number") << "vou_sm1" << letters << true << "Credit is not a valid amount (Row:1)";
        const QStringList blankRowBetween{QStringLiteral("C001|Cash Received|100"), QStringLiteral("||"),
                                          QStringLiteral("C002|Cash Received|50")};
        QTest::newRow("older: an empty row between lines is no line") << "m_vouentry" << blankRowBetween << true
                                                                      << "Do you want to save it\nYes saves the voucher as shown; No returns to it unsaved.";
    }
    void lineChecksOfEachScreen()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, lines);
        QFETCH(bool, cash);
        LayoutSession c;
        ScopedRecorder rec;
        QPointer<Vou_Entry> f = openFromMenu(c, qPrintable(item));
        const auto closeScreen = qScopeGuard([&] { delete f; }); // each test opens its own screen
        f->kit().setText(QStringLiteral("Text6"), QStringLiteral("05-04-2024"));
        choose(*f, "Combo1", QStringLiteral("Cash Receipt Voucher"));
        if (cash)
            choose(*f, "Combo3", QStringLiteral("Cash in Hand"));
        ui::EditGrid *g = f->grid();
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList cells = lines[i].split(QLatin1Char('|'));
            g->setText(i + 1, ColCode, cells[0]);
            g->setText(i + 1, ColNarr, cells[1]);
            g->setText(i + 1, ColCredit, cells[2]);
        }
        rec.answers = {false}; // a question asked is answered No: nothing is written
        child<QPushButton>(*f, "Command1")->click();
        QTEST(rec.texts().value(0), "message");
        QCOMPARE(c.count(QStringLiteral("VOUFILE")), 0);
    }

    // A journal keyed line by line as the operator keys it: a typed amount
    // puts 0 in the line's other amount, the total boxes show the sums, and
    // Save keeps the voucher. The older screens show the account's ledger
    // balance (debit - credit), name an account that does not exist, store
    // an empty cheque as 0 and keep a date typed with slashes as typed; the
    // main screen keeps its own rules (the balance file's credit - debit,
    // two decimals everywhere, the date rewritten as dd-mm-yyyy).
    void journalKeyedOnEachScreen_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("other");    // the other amount of a line once one is typed
        QTest::addColumn<QString>("totals");   // Total Debit, Total Credit
        QTest::addColumn<QString>("balance");  // shown for C001
        QTest::addColumn<QString>("unknown");  // leaving the code ZZZ9
        QTest::addColumn<QString>("date");     // the date box once "31/12/2024" is left
        QTest::addColumn<QString>("stored");   // date, cheque, debit and credit of each line
        QTest::newRow("older") << "m_vouentry" << "0" << "500 500" << "750" << "Client code doesn't exist" << "31/12/2024"
                               << "2024-12-31 0 500 0|2024-12-31 0 0 500";
        QTest::newRow("new") << "m_vouentrynew" << "0" << "500 500" << "750" << "Client code doesn't exist" << "31/12/2024"
                             << "2024-12-31 0 500 0|2024-12-31 0 0 500";
        QTest::newRow("main") << "vou_sm1" << "0.00" << "500.00 500.00" << "-40.00" << QString() << "31-12-2024"
                              << "2024-12-31 - 500 0|2024-12-31 - 0 500";
    }
    void journalKeyedOnEachScreen()
    {
        QFETCH(QString, item);
        QFETCH(QString, other);
        LayoutSession c;
        // the ledger: debits 1000 and credits 250; the balance file: a debit of 40
        c.db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, PARTY_CD, DEBIT, CREDIT) VALUES ('NSE', ?, 'C001', 1000, 0)"),
                    {QDate(2024, 4, 2)});
        c.db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, PARTY_CD, DEBIT, CREDIT) VALUES ('MCX', ?, 'C001', 0, 250)"),
                    {QDate(2024, 4, 3)});
        c.db().exec(QStringLiteral("INSERT INTO {BALANCEFILE} (PARTY_CODE, BDATE, DEBIT, CREDIT) VALUES ('C001', ?, 40, 0)"),
                    {QDate(2024, 4, 2)});
        ScopedRecorder rec;
        QPointer<Vou_Entry> f = openFromMenu(c, qPrintable(item));
        const auto closeScreen = qScopeGuard([&] { delete f; }); // each test opens its own screen
        auto *date = qobject_cast<ui::DateBox *>(f->kit().control(QStringLiteral("Text6")));
        date->setText(QStringLiteral("31/12/2024"));
        QVERIFY(date->normalise());
        QTEST(date->text(), "date");
        choose(*f, "Combo1", QStringLiteral("Journal Voucher"));
        ui::EditGrid *g = f->grid();

        // an account that does not exist keeps the cursor in its code
        g->setActiveCell(1, ColCode);
        g->lockRow(1, false);
        g->enterText(1, ColCode, QStringLiteral("ZZZ9"));
        g->setText(1, ColName, QStringLiteral("stale name"));
        g->moveNext();
        QTEST(rec.texts().join(QLatin1Char('|')), "unknown");
        QCOMPARE(g->activeCol(), int(ColCode));
        if (!rec.texts().isEmpty())
            QCOMPARE(g->text(1, ColName), QString());
        rec.clear();

        const auto key = [&](int row, const QString &code, int amountCol) {
            g->setActiveCell(row, ColCode);
            g->lockRow(row, false);
            g->enterText(row, ColCode, code);
            g->moveNext();
            QCOMPARE(g->activeCol(), int(ColNarr));
            g->enterText(row, ColNarr, QStringLiteral("Charges"));
            g->moveNext();
            QCOMPARE(g->activeCol(), int(ColCheque));
            g->moveNext();
            QCOMPARE(g->activeCol(), int(ColDebit));
            if (amountCol == ColCredit)
                g->moveNext();
            QCOMPARE(g->activeCol(), amountCol);
            g->enterText(row, amountCol, QStringLiteral("500"));
            QCOMPARE(g->text(row, amountCol == ColDebit ? ColCredit : ColDebit), other);
            g->moveNext();
        };
        key(1, QStringLiteral("C001"), ColDebit);
        QTEST(f->kit().text(QStringLiteral("Text1")), "balance");
        key(2, QStringLiteral("RENT01"), ColCredit);
        QTEST(QString(f->kit().text(QStringLiteral("Text3")) + QLatin1Char(' ') + f->kit().text(QStringLiteral("Text4"))), "totals");
        QVERIFY2(rec.texts().isEmpty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
        if (const QString folder = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !folder.isEmpty()) {
            f->resize(1366, 768);
            f->grab().save(QDir(folder).filePath(f->objectName() + QStringLiteral("_journal.png")));
        }
        child<QPushButton>(*f, "Command1")->click();
        QCOMPARE(rec.texts().value(0), QStringLiteral("Do you want to save it\nYes saves the voucher as shown; No returns to it unsaved."));
        QVERIFY2(rec.texts().value(1).startsWith(QLatin1String("Save successful.")), qPrintable(rec.texts().join(QLatin1Char('|'))));
        QTEST(c.db().texts(QStringLiteral("SELECT CAST(VOUDATE AS VARCHAR(10)) || ' ' || COALESCE(CAST(CHQNO AS VARCHAR(20)), '-') "
                                          "|| ' ' || CAST(DEBIT AS INTEGER) || ' ' || CAST(CREDIT AS INTEGER) FROM {VOUFILE} "
                                          "ORDER BY VOUFILE_ID"))
                  .join(QLatin1Char('|')),
              "stored");
    }

    // Leaving the narration of a cash voucher's line: the new screen puts
    // 0 in the empty cheque (a cash account has no cheque book); the older
    // and the main screens leave it empty.
    void cashLineCheque_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("cheque");
        QTest::newRow("new") << "m_vouentrynew" << "0";
        QTest::newRow("older") << "m_vouentry" << QString();
        QTest::newRow("main") << "vou_sm1" << QString();
    }
    void cashLineCheque()
    {
        QFETCH(QString, item);
        LayoutSession c;
        ScopedRecorder rec;
        QPointer<Vou_Entry> f = openFromMenu(c, qPrintable(item));
        const auto closeScreen = qScopeGuard([&] { delete f; }); // each test opens its own screen
        choose(*f, "Combo1", QStringLiteral("Cash Payment Voucher"));
        choose(*f, "Combo3", QStringLiteral("Cash in Hand"));
        ui::EditGrid *g = f->grid();
        g->setActiveCell(1, ColCode);
        g->lockRow(1, false);
        g->enterText(1, ColCode, QStringLiteral("C001"));
        g->moveNext();
        QCOMPARE(g->text(1, ColNarr), QStringLiteral("Cash Paid"));
        g->moveNext();
        QTEST(g->text(1, ColCheque), "cheque");
        QVERIFY2(rec.texts().isEmpty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
    }
};

} // namespace voucherlayoutstest

using voucherlayoutstest::VoucherLayoutsTest;
KOVRA_TEST(VoucherLayoutsTest)

#include "VoucherLayoutsTest.moc"
