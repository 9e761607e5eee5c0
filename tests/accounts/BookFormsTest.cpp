/*
 * Drives the bank book, cash book and voucher log windows through their own controls and checks
 * the messages, files and grid cells that come out. Each test starts from a new session with its
 * own database rows and home folder, opens a window, sets fields by control name and clicks.
 * Messages are caught by a recorder and modal dialogs by a runner, so nothing waits for a user.
 * The control names are part of what is tested: renaming one in a form breaks these tests.
 */
#include "BookFixture.h"
#include "TestMain.h"

#include "accounts/forms/BookForms.h"
#include "accounts/forms/Vou_Entry.h"
#include "accounts/forms/Vou_Log.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::test;

namespace bookformstest {

// The base constructor has written the vouchers before the session here is set up. On the way out
// the home folder goes first, then the session, and the company with its database last, so the
// session never outlives the data it points to.
struct BookSession : BookCompany {
    Session s;
    QTemporaryDir home;
    BookSession()
    {
        // Must be set before a window exports or prints, since the tests look for the written
        // files in this temporary folder.
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        // Gives the home folder a print script that ends at once with success, so nothing is sent
        // to a printer.
        QFile batch(home.filePath(QStringLiteral("print.sh")));
        batch.open(QIODevice::WriteOnly);
        batch.write("exit 0\n");
        batch.close();
        // BooksTest shows that no bank account is listed until its group is set this way. The
        // windows below pick the account by its name, HDFC Bank, so it has to be listed.
        t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCODE = 'Current Assets' WHERE PAR_CODE IN ('HDFC01', 'CASH01')"));
        // This log row is dated 05-04. The browse cases below leave it out by starting at 06-04,
        // by asking for another voucher number or by ending at 01-04; a new case that covers 05-04
        // without a number would list it too.
        t->exec(QStringLiteral("INSERT INTO {VOUFILE_LOG} (EXCHANGE, WDATE, BILLNO, PARTY_CD, USERID, STATUS) "
                               "VALUES ('NSE', ?, 'BRV1-0504', 'C001', 'RAVI', 'ADD')"),
                {QDate(2024, 4, 5)});
        s.con3 = t.openAnother();
        s.LoginUser = QStringLiteral("RAVI");
        s.CompanyName = ctx.companyName;
        s.FinYrFrom = ctx.finYrFrom;
        s.FinYrTo = ctx.finYrTo;
        s.user = t.owner();
        s.SchemaUser = t.owner();
        // The order matters: the exchange box shows these three at positions 0 to 2 and "All"
        // after them.
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
        s.exchange = QStringLiteral("NSE");
    }
    // Clears the variable while the folder still exists, so a later test in the same process
    // doesn't inherit a path that has been removed.
    ~BookSession() { qunsetenv("KOVRA_HOME"); }
};

// Ends the whole run with the control's name when it isn't found or is of another type, so callers
// can click the result without a null check. To prove that a control is absent, use findChild
// directly.
template <class W = QWidget>
W *child(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Does nothing unless KOVRA_FORM_PICTURES names a folder. Otherwise it resizes and shows the
// window, so call it after the checks that depend on the window's state.
void picture(QWidget &w, const QString &name)
{
    const QString folder = qEnvironmentVariable("KOVRA_FORM_PICTURES");
    if (folder.isEmpty())
        return;
    w.resize(1366, 768);
    w.show();
    // Lets the resize and the first paint happen before the window is grabbed.
    QCoreApplication::processEvents();
    w.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

class BookFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The bank book asks for its bank before View and does nothing without
    // it on Export and Dos Print; the bank's name gives its code.
    void theBankBookWindow()
    {
        BookSession c;
        ScopedRecorder rec;
        // The registry gives a factory for the menu name, and the window is made without a parent,
        // so the unique_ptr is its only owner. The cast below relies on this name being registered
        // for a BookForm.
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_bankbookfrm"))(c.s, nullptr));
        auto &f = *static_cast<accounts::BookForm *>(w.get());
        QCOMPARE(f.windowTitle(), QStringLiteral("Bank Book"));
        QCOMPARE(f.kit().text(QStringLiteral("DTP1")), QStringLiteral("01-04-2024"));
        QCOMPARE(f.kit().as<QComboBox>(QStringLiteral("Combo1"))->itemText(3), QStringLiteral("All"));
        // Export without a bank stays silent, while View, clicked next, gives the message. The
        // order matters: the recorder must still be empty here.
        child<QPushButton>(f, "Command3")->click();
        QVERIFY(rec.shown.isEmpty());
        child<QPushButton>(f, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Bank Name is Missing!"));
        // Setting the name alone has to fill the code in Text1; the test never types the code.
        f.kit().setText(QStringLiteral("Combo2"), QStringLiteral("HDFC Bank"));
        QCOMPARE(f.kit().text(QStringLiteral("Text1")), QStringLiteral("HDFC01"));
        // BRV1-0904, looked for in the file below, is a BSE voucher, so the export has to cover
        // all exchanges.
        f.kit().setText(QStringLiteral("Combo1"), QStringLiteral("All"));
        // Drops the earlier refusal, so the message checked next can only come from this export.
        rec.clear();
        child<QPushButton>(f, "Command3")->click();
        QCOMPARE(rec.last(), QStringLiteral("File Exported Successfully"));
        QFile out(QDir(c.home.path()).filePath(QStringLiteral("report.txt")));
        QVERIFY(out.open(QIODevice::ReadOnly));
        QVERIFY(out.readAll().contains("BRV1-0904"));
        QVERIFY(f.viewer());
        picture(f, QStringLiteral("BankBookFrm"));
        // Full Screen toggles the whole screen and back
        auto *full = f.findChild<QAction *>(QStringLiteral("m_full"));
        QVERIFY(full);
        full->trigger();
        QVERIFY(f.isMaximized());
        full->trigger();
        QVERIFY(!f.isMaximized());
    }

    // The cash book runs without an account.
    void theCashBookWindow()
    {
        BookSession c;
        ScopedRecorder rec;
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_CashBookFrm"))(c.s, nullptr));
        auto &f = *static_cast<accounts::BookForm *>(w.get());
        QCOMPARE(f.windowTitle(), QStringLiteral("Cash Book"));
        // The cash book has no bank box at all. findChild is used because child() would end the
        // run on a control that isn't there.
        QVERIFY(!f.findChild<QWidget *>(QStringLiteral("Combo2")));
        child<QPushButton>(f, "Command1")->click();
        QVERIFY(rec.shown.isEmpty());
        QVERIFY(f.viewer());
        picture(f, QStringLiteral("CashBookFrm"));
    }

    // The voucher entry window's "VoucherLog" opens the log window, whose
    // Show builds the ticked register and whose exports write its files.
    void theVoucherLogWindow()
    {
        BookSession c;
        ScopedRecorder rec;
        accounts::Vou_Entry entry(c.s);
        QString openedName;
        {
            // Answers the modal dialog in place of a user: it notes the dialog's name and closes
            // it as rejected. The braces end the runner here, so it doesn't answer for the rest of
            // the test.
            ui::ScopedModalRunner inner([&](QDialog &d) {
                openedName = d.objectName();
                return int(QDialog::Rejected);
            });
            entry.findChild<QAction *>(QStringLiteral("m_voulog"))->trigger();
        }
        QCOMPARE(openedName, QStringLiteral("Vou_Log"));

        accounts::Vou_Log w(c.s);
        QCOMPARE(w.windowTitle(), QStringLiteral("Voucher Log Details"));
        QCOMPARE(w.kit().text(QStringLiteral("Text1")), QStringLiteral("05-04-2024"));
        QCOMPARE(w.kit().text(QStringLiteral("Text2")), QStringLiteral("31-03-2025"));
        w.kit().setText(QStringLiteral("Combo3"), QStringLiteral("HDFC Bank"));
        QCOMPARE(w.kit().text(QStringLiteral("clntcode")), QStringLiteral("HDFC01"));
        // Check2 alone selects the SEBI register, the one with the running balance.
        w.kit().setChecked(QStringLiteral("Check2"), true);
        child<QPushButton>(w, "Command1")->click();
        // Row 0 of the grid holds the headings, rows 1 to 3 the titles, and the data starts at row
        // 4.
        QCOMPARE(w.grid()->cellText(1, 1), c.s.CompanyName);
        QCOMPARE(w.grid()->cellText(2, 1), QStringLiteral("Date From - 05-04-2024 To 31-03-2025"));
        QCOMPARE(w.grid()->cellText(0, 11), QStringLiteral("Running Balance"));
        QCOMPARE(w.grid()->cellText(4, 4), QStringLiteral("BRV1-0504"));
        // The fixture has nothing dated before 05-04, so there is no opening row and the balance
        // starts from zero. A receipt lowers it: 0 less 5000 is -5000.00.
        QCOMPARE(w.grid()->cellText(4, 11), QStringLiteral("-5000.00"));
        child<QPushButton>(w, "Command4")->click();
        QVERIFY(QFile::exists(QDir(c.home.path()).filePath(QStringLiteral("HDFC01_Log Register SEBI.txt"))));
        rec.clear();
        child<QPushButton>(w, "Command3")->click();
        QCOMPARE(rec.last(), QStringLiteral("File Export to ") + QDir(c.home.path()).filePath(QStringLiteral("_Log_Register.xlsx")));
        QVERIFY(QFile::exists(QDir(c.home.path()).filePath(QStringLiteral("_Log_Register.xlsx"))));
        // both ticked: Show builds the log register
        w.kit().setChecked(QStringLiteral("Check1"), true);
        // Check2 is still ticked from above. With both ticked the log register wins, which shows
        // in a column 14 that has its own heading.
        child<QPushButton>(w, "Command1")->click();
        QCOMPARE(w.grid()->cellText(0, 14), QStringLiteral("Last Modified by"));
        picture(w, QStringLiteral("Vou_Log"));
    }

    // The voucher entry window's "VoucherLog": Show with neither register
    // ticked lists the voucher log of the voucher dates (not the change
    // dates), by change date and time, for the voucher number typed (in
    // any case) and the status chosen; "ALL" takes every status.
    void theVoucherLogBrowse_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("voucherNo");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("rows"); // bill no|code|debit|credit|user|status|change date|time|exchange
        // Expected lines are built from the cells in the order given above, with an amount that
        // wasn't stored left blank between its bars. The two ADD lines share date and time, and
        // C001 is expected before C002.
        const QString add1 = QStringLiteral("JV1-1004|C001|100.00||RAVI|ADD|10-04-2024|10:00:00|NSE");
        const QString add2 = QStringLiteral("JV1-1004|C002||100.00|RAVI|ADD|10-04-2024|10:00:00|NSE");
        // One second earlier than the CHANGE line of the same day, so the pair shows that the time
        // counts in the order and not just the date.
        const QString del = QStringLiteral("JV1-1004|C001|100.00||MEERA|DELETE|12-04-2024|09:29:59|MCX");
        const QString chg = QStringLiteral("JV1-1004|C001|150.00||MEERA|CHANGE|12-04-2024|09:30:00|NSE");
        // The voucher is dated 01-04 but was changed on 15-04. It must stay out of the ranges that
        // start on 06-04, although its change date falls inside them.
        const QString early = QStringLiteral("BPV1-0104|C002|5.00||MEERA|CHANGE|15-04-2024|08:00:00|NSE");
        QTest::newRow("ALL: every status") << "06-04-2024" << "30-04-2024" << "" << "ALL" << QStringList{add1, add2, del, chg};
        QTest::newRow("one status") << "06-04-2024" << "30-04-2024" << "" << "CHANGE" << QStringList{chg};
        QTest::newRow("DELETE") << "06-04-2024" << "30-04-2024" << "" << "DELETE" << QStringList{del};
        QTest::newRow("a voucher number typed in lower case") << "01-04-2024" << "30-04-2024" << "jv1-1004" << "ALL"
                                                              << QStringList{add1, add2, del, chg};
        QTest::newRow("by voucher date: changed on 15-04, dated 01-04") << "01-04-2024" << "01-04-2024" << "" << "ALL"
                                                                        << QStringList{early};
        QTest::newRow("nothing in the range: the headings only") << "01-05-2024" << "31-05-2024" << "" << "ALL" << QStringList{};
    }
    void theVoucherLogBrowse()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, voucherNo);
        QFETCH(QString, status);
        BookSession c;
        const auto log = [&](const char *exchange, const QDate &day, const char *bill, const char *code, const char *debit,
                             const char *credit, const char *user, const char *st, const QDate &changed, const char *time) {
            // A null pointer becomes a NULL amount, which the grid shows as an empty cell; "100"
            // becomes a decimal shown as 100.00.
            auto amount = [](const char *a) { return a ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(a))) : QVariant(); };
            c.t->exec(QStringLiteral("INSERT INTO {VOUFILE_LOG} (EXCHANGE, WDATE, BILLNO, PARTY_CD, DEBIT, CREDIT, USERID, STATUS, "
                                     "CHNGDATE, CHNGTIME, MACHINEIP) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '10.0.0.7')"),
                      {QString::fromLatin1(exchange), day, QString::fromLatin1(bill), QString::fromLatin1(code), amount(debit),
                       amount(credit), QString::fromLatin1(user), QString::fromLatin1(st), changed, QString::fromLatin1(time)});
        };
        const QDate d1004(2024, 4, 10), d1204(2024, 4, 12);
        // The rows go in out of order on purpose: C002 before C001, and CHANGE before ADD and
        // DELETE. If the browse just followed the order of insertion, the comparison would fail.
        log("NSE", d1004, "JV1-1004", "C002", nullptr, "100", "RAVI", "ADD", d1004, "10:00:00");
        log("NSE", d1004, "JV1-1004", "C001", "150", nullptr, "MEERA", "CHANGE", d1204, "09:30:00");
        log("MCX", d1004, "JV1-1004", "C001", "100", nullptr, "MEERA", "DELETE", d1204, "09:29:59");
        log("NSE", d1004, "JV1-1004", "C001", "100", nullptr, "RAVI", "ADD", d1004, "10:00:00");
        log("NSE", QDate(2024, 4, 1), "BPV1-0104", "C002", "5", nullptr, "MEERA", "CHANGE", QDate(2024, 4, 15), "08:00:00");
        ScopedRecorder rec;
        accounts::Vou_Entry entry(c.s);
        // The runner below only collects into these, and the checks follow once the dialog has
        // closed. QCOMPARE leaves with a plain return, which a lambda that returns int can't have.
        QStringList headings, titles, rows;
        int opened = 0;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            auto *w = qobject_cast<accounts::Vou_Log *>(&d);
            if (!w)
                return int(QDialog::Rejected);
            // Counted so that a dialog that never opened can't pass for an empty result.
            ++opened;
            auto &k = w->kit();
            // a register shown first: the browse lays the grid out again
            k.setChecked(QStringLiteral("Check2"), true);
            // Fills the grid with the register's wider layout first. Headings or rows left over
            // from it would then turn up in the lists read below.
            child<QPushButton>(*w, "Command1")->click();
            k.setChecked(QStringLiteral("Check2"), false);
            k.setText(QStringLiteral("Text1"), from);
            k.setText(QStringLiteral("Text2"), to);
            k.setText(QStringLiteral("Text3"), voucherNo);
            k.setText(QStringLiteral("Combo1"), status);
            k.setText(QStringLiteral("Combo3"), QStringLiteral("HDFC Bank")); // the browse is not narrowed by the account
            child<QPushButton>(*w, "Command1")->click();
            const ui::Grid *g = w->grid();
            // Column 0 has no heading to compare, so reading starts at 1. Going up to cols() also
            // catches columns left over from the register.
            for (int col = 1; col < g->cols(); ++col)
                headings << g->cellText(0, col);
            titles << g->cellText(1, 1) << g->cellText(2, 1) << g->cellText(3, 1);
            for (int row = 4; row < g->rows(); ++row) {
                QStringList cells;
                // Leaves out the voucher date (1), the cheque number (6) and the change IP (11),
                // and matches the nine parts of an expected line.
                for (int col : {2, 3, 4, 5, 7, 8, 9, 10, 12})
                    cells << g->cellText(row, col);
                rows << cells.join(QLatin1Char('|'));
            }
            // One picture is enough; each further case would write over the same file.
            if (QTest::currentDataTag() == QLatin1String("ALL: every status"))
                picture(*w, QStringLiteral("Vou_Log_browse"));
            return int(QDialog::Rejected);
        });
        entry.findChild<QAction *>(QStringLiteral("m_voulog"))->trigger();
        QCOMPARE(opened, 1);
        // Holds for the empty range as well: finding nothing isn't reported with a message.
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.texts().join(QLatin1Char('\n'))));
        QCOMPARE(headings, (QStringList{"Vou. Date", "Bill No", "Code", "Debit", "Credit", "Cheque No", "Userid", "Status",
                                        "Change Date", "Change Time", "Change IP", "Exchange"}));
        QCOMPARE(titles, (QStringList{c.s.CompanyName, QStringLiteral("Date From - %1 To %2").arg(from, to), QString()}));
        QTEST(rows, "rows");
    }
};

} // namespace bookformstest

using bookformstest::BookFormsTest;
KOVRA_TEST(BookFormsTest)

#include "BookFormsTest.moc"
