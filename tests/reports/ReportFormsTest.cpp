/*
 * Opens the report windows through the menu registry, fills in their controls by name, clicks
 * their buttons and checks the grid, the total boxes, the messages and the files written. FormDay
 * joins the day of trades of ReportsDay to a temporary program folder and a session, and hands out
 * a window as an owned pointer. A test declares its FormDay before its windows, so a window is
 * destroyed while the session and the folder it was opened with still exist. The expected figures
 * come from the trades T1 to T10 and C1 listed in ReportsDay.h, so a change to one of those trades
 * changes them here too.
 */
#include "ReportsDay.h"
#include "TestMain.h"

#include "core/Messages.h"
#include "reports/forms/TradeReportWindows.h"
#include "reports/forms/TurnBrokCo1.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::reports;

namespace reportformstest {

// The day with a program folder of its own (report.txt, print.sh, the exports).
struct FormDay : ReportsDay {
    // Removed with its files when the FormDay goes. The destructor body runs first, so KOVRA_HOME
    // is unset before the folder disappears.
    QTemporaryDir home;
    // Destroyed before the ReportsDay base, so the session's connection is dropped while the
    // TestDb that opened it is still there.
    Session s;
    FormDay()
    {
        // The variable belongs to the whole process, so two FormDays alive at once would share the
        // later folder. The destructor unsets it and does not bring back a value set before.
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        // A batch file that does nothing and succeeds. statementOutputs deletes it to get the
        // message about the missing file.
        QFile batch(home.filePath(QStringLiteral("print.sh")));
        batch.open(QIODevice::WriteOnly);
        batch.write("exit 0\n");
        batch.close();
        // The base class is already built at this point, so the session opens on a database that
        // has its tables and trades.
        s = session();
    }
    ~FormDay() { qunsetenv("KOVRA_HOME"); }
    QString file(const QString &name) const { return home.filePath(name); }
    // The window its menu item opens.
    template <class W>
    std::unique_ptr<W> open(const char *menuItem)
    {
        // The registry gives a factory for the menu name, called here with the session and no
        // parent. Without a parent no other widget deletes the window, so the unique_ptr returned
        // below can be its one owner.
        QWidget *w = ui::formFor(QString::fromLatin1(menuItem))(s, nullptr);
        // Gives null both for no window and for a window of another class, so a menu name tied to
        // the wrong form stops the run here.
        auto *form = qobject_cast<W *>(w);
        if (!form)
            qFatal("%s opens no such window", menuItem);
        return std::unique_ptr<W>(form);
    }
};

// Finds a control by object name at any depth below the form. The class has to match as well: a
// QLineEdit asked for as a QPushButton counts as not found. qFatal ends the whole test program, so
// callers use the result without a null check.
template <class W = QWidget>
W *child(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// The slots connected directly to the button have run when click() returns; processEvents then
// delivers what they posted, such as repaints and queued calls. A disabled button ignores click(),
// and the checks after it would see the old state.
void click(QWidget &form, const char *button)
{
    child<QPushButton>(form, button)->click();
    QCoreApplication::processEvents();
}

// Row 0 holds the headings. Column 0 is left out, so the first entry is the heading of grid column
// 1.
QStringList headings(ui::Grid *g)
{
    QStringList out;
    for (int c = 1; c < g->cols(); ++c)
        out << g->cellText(0, c);
    return out;
}

// The texts of one grid column below the heading row. Its length tells how far the list reaches,
// not how many rows the grid has, which is why tests compare rows() separately.
QStringList column(ui::Grid *g, int col)
{
    QStringList out;
    for (int r = 1; r < g->rows(); ++r)
        out << g->cellText(r, col);
    // Drops blanks from the end only. Six filled rows in a grid of ten give six entries, while
    // blanks above a filled cell stay, as the two before "U1" in registerWindows do.
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

QString box(QWidget &form, const char *name) { return child<QLineEdit>(form, name)->text(); }

} // namespace reportformstest
using namespace reportformstest;

// QtTest runs the private slots as tests; a slot whose name ends in _data supplies rows to the
// slot named without it, which then runs once per row. The class has no fields, so tests pass
// nothing to one another through it.
class ReportFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every window opens from its menu item, which is no longer shown as
    // "Not available in this version".
    void menuItemsOpenTheirWindows()
    {
        // Asked before any window is opened, because a failed QVERIFY2 ends just this test and
        // names the item, while a failure inside open() takes down the whole program.
        for (const char *item : {"m_turnbrokco1", "m_turnsymbol", "m_trnsdetail", "m_ROT_FRM", "m_tradeinfo", "m_daybookfrm", "user_cnt"})
            QVERIFY2(ui::hasForm(QString::fromLatin1(item)), item);
        FormDay d;
        // The pointer is a temporary, so a window is closed and deleted before the next line opens
        // another.
        QCOMPARE(d.open<TurnBrokCo1>("m_turnbrokco1")->windowTitle(), QStringLiteral("Turnover-Brokerage Statement"));
        QCOMPARE(d.open<TurnOver_50Frm>("m_turnsymbol")->windowTitle(), QStringLiteral("Turnover Report(50 CLients)"));
        QCOMPARE(d.open<Trade_Detail_DAV>("m_trnsdetail")->windowTitle(), QStringLiteral("Trade Details CUR"));
        QCOMPARE(d.open<ROT_FRM>("m_ROT_FRM")->windowTitle(), QStringLiteral("Register of Transactions"));
        QCOMPARE(d.open<TradeInfo>("m_tradeinfo")->windowTitle(), QStringLiteral("Useridwise Summary"));
        QCOMPARE(d.open<DayBookfrm>("m_daybookfrm")->windowTitle(), QStringLiteral("Day Book"));
        QCOMPARE(d.open<Mismatch>("user_cnt")->windowTitle(), QStringLiteral("User Count Report"));
    }

    // A fresh statement window, then Show: the headings come with the rows
    // of each type (the client/pro summary its own), the totals are the
    // statement's exact sums, and a smaller run leaves no row of a larger.
    void statementWindow()
    {
        FormDay d;
        ScopedRecorder rec;
        auto w = d.open<TurnBrokCo1>("m_turnbrokco1");
        auto &k = w->kit();
        // The date is that of the clock ReportsDay holds at 15-12-2026, so the check does not
        // depend on the day the tests run.
        QCOMPARE(k.text(QStringLiteral("Text1")), QStringLiteral("15-12-2026"));
        QCOMPARE(k.text(QStringLiteral("Combo2")), QStringLiteral("NSE"));
        QCOMPARE(k.text(QStringLiteral("Combo4")), QStringLiteral("Only"));
        QCOMPARE(k.text(QStringLiteral("Combo1")), QString());
        QVERIFY(child<QRadioButton>(*w, "Option1")->isChecked());
        QVERIFY(child<QRadioButton>(*w, "Option3")->isChecked());
        QCOMPARE(headings(w->grid()).first(), QStringLiteral("Date"));
        QCOMPARE(headings(w->grid()).last(), QStringLiteral("LOT"));
        QCOMPARE(box(*w, "Text5"), QString());

        click(*w, "Command1");
        // Seven trades make six rows: T2 and T6 of A001 are on the same option contract and share
        // one. The trades T8, T9 and T10 add none.
        QCOMPARE(column(w->grid(), 2), (QStringList{"A001", "A001", "A002", "A002", "A003", "PRO1"}));
        // The grid keeps its ten rows although six are filled.
        QCOMPARE(w->grid()->rows() - 1, 10);
        // 166200 + 250 + 417500 + 55250 + 90272 + 84000 + 83200 = 896672. The exercised T6 goes in
        // at its strike, 84 x 1000 = 84000, and not at the premium of 300.
        QCOMPARE(box(*w, "Text6"), QStringLiteral("896672.00"));
        // The trades flagged A: T1 166200 + T3 417500 + T6 84000 + T7 83200 = 750900.
        QCOMPARE(box(*w, "Text9"), QStringLiteral("750900.00"));
        // The trades flagged P: T2 250 + T5 90272 = 90522. T4 carries no flag, so its 55250 is in
        // the grand total but in neither of these two boxes.
        QCOMPARE(box(*w, "Text10"), QStringLiteral("90522.00"));

        k.setText(QStringLiteral("Combo1"), QStringLiteral("ClientWise"));
        k.setText(QStringLiteral("Text3"), QStringLiteral("A001"));
        click(*w, "Command1");
        QCOMPARE(headings(w->grid()).size(), 15);
        QCOMPARE(headings(w->grid()).first(), QStringLiteral("Client Code"));
        // The brokerage of A001 is 100.50 + 200.25 = 300.75; T6 has none.
        QCOMPARE(column(w->grid(), 5), QStringList{"300.75"});
        // Row 2 held a row of the six-row list before, so this shows that the shorter list cleared
        // it.
        QCOMPARE(w->grid()->cellText(2, 1), QString());
        QCOMPARE(box(*w, "Text5"), QStringLiteral("300.75"));

        k.setText(QStringLiteral("Combo1"), QStringLiteral("Client/Pro Summary"));
        // The client filter has to go, or the summary would cover A001 alone and have no PRO row.
        // Text8 then names the account that counts as PRO.
        k.setText(QStringLiteral("Text3"), QString());
        k.setText(QStringLiteral("Text8"), QStringLiteral("PRO1"));
        click(*w, "Command1");
        QCOMPARE(headings(w->grid()).mid(1, 2), (QStringList{"Client/Pro", "Name"}));
        QCOMPARE(column(w->grid(), 2), (QStringList{"CLIENT", "PRO"}));
        // Splitting the trades into client and pro moves no turnover, so the total equals that of
        // the first run.
        QCOMPARE(box(*w, "Text6"), QStringLiteral("896672.00"));
        QCOMPARE(box(*w, "Text9"), QStringLiteral("0.00")); // every box is the summary's own

        // The months of two years stay apart.
        k.setText(QStringLiteral("Combo1"), QStringLiteral("Month Wise"));
        click(*w, "Command1");
        // Only T3 expires in January 2028; the other counted trades expire in January 2027.
        // Grouping by month name alone would give a single row.
        QCOMPARE(column(w->grid(), 6), (QStringList{"JAN-2027", "JAN-2028"}));
        // A message box waits for the user, so one shown within a transaction would keep that
        // transaction open for as long as it stays on screen.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // The grid shows ten rows at least and always one empty row below a
    // list of ten or more (a list of ten used to fill the grid to its last row).
    void statementGridKeepsAnEmptyRow_data()
    {
        QTest::addColumn<int>("extraClients");
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("gridRows");
        // The fixture alone lists six rows, and an extra client adds one. The grid has the larger
        // of 10 and listed + 1 rows: 9 listed give 10, 10 listed give 11.
        QTest::newRow("six rows") << 0 << 6 << 10;
        QTest::newRow("nine rows") << 3 << 9 << 10;
        QTest::newRow("ten rows") << 4 << 10 << 11;
        QTest::newRow("eleven rows") << 5 << 11 << 12;
    }
    void statementGridKeepsAnEmptyRow()
    {
        QFETCH(int, extraClients);
        QFETCH(int, listed);
        QFETCH(int, gridRows);
        FormDay d;
        ScopedRecorder rec;
        for (int i = 0; i < extraClients; ++i) {
            // Padded to three digits: i = 0 gives X001.
            const QString code = QStringLiteral("X%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            d.client(code, code, QString(), QString(), QString(), QString());
            ReportsDay::Trade t;
            t.client = code;
            // Starts at 100 to stay clear of the trade numbers 1 to 11 of the fixture.
            t.tradeNo = 100 + i;
            t.price = QStringLiteral("83.1");
            t.ap = QStringLiteral("A");
            d.trade(t);
        }
        auto w = d.open<TurnBrokCo1>("m_turnbrokco1");
        QCOMPARE(w->grid()->rows() - 1, 10);
        click(*w, "Command1");
        QCOMPARE(column(w->grid(), 2).size(), listed);
        QCOMPARE(w->grid()->rows() - 1, gridRows);
        // Guards against a count that looks right while a message was shown on the way.
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
    }

    // A date box is checked when left: digits become "dd-mm-yyyy" (the from
    // date going to both boxes), an impossible date is refused with
    // "Invalid Date!" under "Validate" and stays as typed (it used to be
    // rewritten as 31-02-2024 and refused with "Invalid Date" untitled).
    void statementDateBoxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("shown");
        // Two-digit years are read as 20yy, and a from date is copied to the to box. The next row
        // shows that a to date leaves the from box alone.
        QTest::newRow("six digits from") << "Text1" << "010424" << "01-04-2024" << "01-04-2024" << "";
        QTest::newRow("eight digits to") << "Text2" << "01042024" << "15-12-2026" << "01-04-2024" << "";
        QTest::newRow("31 February from") << "Text1" << "31022024" << "31022024" << "15-12-2026" << "Validate: Invalid Date!";
        QTest::newRow("31 February to") << "Text2" << "31-02-2024" << "15-12-2026" << "31-02-2024" << "Validate: Invalid Date!";
        // Leaving a box empty is allowed and brings no message. An empty to date is refused later,
        // by Show, as statementFailures checks.
        QTest::newRow("empty from") << "Text1" << "" << "" << "15-12-2026" << "";
    }
    void statementDateBoxes()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, shown);
        FormDay d;
        ScopedRecorder rec;
        auto w = d.open<TurnBrokCo1>("m_turnbrokco1");
        w->show();
        auto *edit = child<QLineEdit>(*w, name.toLatin1().constData());
        edit->setFocus();
        QApplication::processEvents();
        edit->setText(typed);
        // The event is sent straight to the box, so the check runs even where the test platform
        // never gives the window real focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
        QApplication::processEvents();
        QCOMPARE(box(*w, "Text1"), from);
        QCOMPARE(box(*w, "Text2"), to);
        // Title and text are joined to compare both at once; no message at all gives an empty
        // string, as in the rows that expect none.
        QCOMPARE(rec.shown.isEmpty() ? QString() : rec.shown.last().title + QStringLiteral(": ") + rec.last(), shown);
        if (!shown.isEmpty())
            QCOMPARE(int(rec.shown.last().icon), int(Messages::Icon::Information));
        // Pictures are saved only when the variable names a folder. The rows for Text1 write to
        // the same file name, so the picture left is that of the last of them.
        if (const QString folder = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !folder.isEmpty() && name == QLatin1String("Text1")) {
            w->resize(1366, 768);
            QApplication::processEvents();
            w->grab().save(QDir(folder).filePath(QStringLiteral("TurnBrokCo1.png")));
        }
    }

    // Bad input is refused and leaves the grid and totals as they were; a
    // statement that fails leaves neither the rows nor the totals of another.
    void statementFailures()
    {
        FormDay d;
        ScopedRecorder rec;
        auto w = d.open<TurnBrokCo1>("m_turnbrokco1");
        auto &k = w->kit();
        // A first good run, so that there are rows and totals which the refusals below must leave
        // alone.
        click(*w, "Command1");
        k.setText(QStringLiteral("Text2"), QString());
        click(*w, "Command1");
        // The text is compared exactly, spelling included, so it has to change together with the
        // message in the window.
        QCOMPARE(rec.last(), QStringLiteral("To Date is Mising!"));
        QCOMPARE(box(*w, "Text6"), QStringLiteral("896672.00"));
        k.setText(QStringLiteral("Text2"), QStringLiteral("15-12-2026"));
        k.setText(QStringLiteral("Combo1"), QStringLiteral("SymbolWise"));
        // SymbolWise is accepted by itself and refused only together with the custodian box.
        // Clearing the box further down lets the same type get as far as the database.
        k.setChecked(QStringLiteral("Check5"), true);
        click(*w, "Command1");
        QVERIFY(rec.last().startsWith(QStringLiteral("Custodian Trades Only: the report type SymbolWise")));
        QCOMPARE(column(w->grid(), 2).size(), 6);
        k.setChecked(QStringLiteral("Check5"), false);
        // Set on the session the window was opened with, not on the fixture's own connection from
        // d.db(), and only around this one click.
        d.s.db().failStatement(1);
        click(*w, "Command1");
        d.s.db().failStatement(0);
        // Unlike the refusals above, this failure comes after the input was accepted, so the six
        // old rows must go, and the total box becomes empty rather than 0.00.
        QCOMPARE(column(w->grid(), 2), QStringList());
        QCOMPARE(box(*w, "Text6"), QString());
        QCOMPARE(rec.shown.last().title, QStringLiteral("Error"));
    }

    // The custodial box is read by Show and by the report alike; the report
    // of ClientWise is the fifteen-column layout; Export writes report.txt
    // and says so only then; XLS writes a real workbook under its own name.
    void statementOutputs()
    {
        FormDay d;
        ScopedRecorder rec;
        auto w = d.open<TurnBrokCo1>("m_turnbrokco1");
        auto &k = w->kit();
        k.setText(QStringLiteral("Combo1"), QStringLiteral("ClientWise"));
        k.setChecked(QStringLiteral("Check5"), true);
        click(*w, "Command1");
        // The single row is the custodial trade C1: 3000 x 83.30 = 249900. The ordinary trades do
        // not appear while the box is checked.
        QCOMPARE(column(w->grid(), 12), QStringList{"249900.00"});
        click(*w, "Command7");
        QVERIFY(w->lastViewer());
        QCOMPARE(w->lastViewer()->windowTitle(), QStringLiteral("TurnOver Brokerage Statement"));
        QCOMPARE(w->lastViewer()->report().layout().name, QStringLiteral("TurnBrokCo1Rpt_NEW"));
        // One row, as in the grid: the report applied the same custodial choice as Show.
        QCOMPARE(w->lastViewer()->report().rowCount(), 1);
        w->lastViewer()->close();
        // The test deletes the viewer itself after closing it, since close() by itself need not
        // delete a widget.
        delete w->lastViewer();

        click(*w, "Command3");
        QCOMPARE(rec.last(), QStringLiteral("Turnover-Brokerage Statement Exported Successfully"));
        QVERIFY(readFile(d.file(QStringLiteral("report.txt"))).contains(QStringLiteral("249900.00")));
        click(*w, "Command8");
        const QString xlsx = d.file(QStringLiteral("Turnover_Brok_Currency.xlsx"));
        QCOMPARE(rec.last(), QStringLiteral("File Export to ") + QDir::toNativeSeparators(xlsx));
        QVERIFY(QFile(xlsx).size() > 0);
        QVERIFY(!QFile::exists(d.file(QStringLiteral("Turnover_Brok_Currency.xls"))));
        // A relative path, so this looks in the working directory of the test run and not in the
        // program folder.
        QVERIFY(!QFile::exists(QStringLiteral("TurnOver.log")));
        // Dos Print without its batch file says so.
        QFile::remove(d.file(QStringLiteral("print.sh")));
        // The file was there for the earlier clicks; it is removed only now, so the message can
        // come from nothing but its absence.
        click(*w, "Command2");
        QVERIFY(rec.last().contains(QStringLiteral("Missing")));
    }

    // Trade details: Show fills the grid (an empty result is said), the
    // CSV is written from the boxes, and a lot of 0 writes no file.
    void tradeDetailsWindow()
    {
        FormDay d;
        ScopedRecorder rec;
        auto w = d.open<Trade_Detail_DAV>("m_trnsdetail");
        auto &k = w->kit();
        QCOMPARE(w->grid()->rows() - 1, 12);
        click(*w, "Command1");
        // A001 appears under its short code SA1; the other clients have none and show their own
        // code. The second A003 row is T10, the trade at price 0, which the turnover statement
        // leaves out.
        QCOMPARE(column(w->grid(), 7), (QStringList{"A002", "A002", "A003", "A003", "PRO1", "SA1", "SA1"}));
        // Row 2 is T3: -5000 divided by the market lot of 1000 gives -5 lots, and a sale keeps its
        // minus sign.
        QCOMPARE(w->grid()->cellText(2, 11), QStringLiteral("-5"));
        // The box takes the short code as shown in the grid, not the client code A001.
        k.setText(QStringLiteral("Text3"), QStringLiteral("SA1"));
        click(*w, "Command4");
        const QString csv = d.file(QStringLiteral("TradeDetailReport.csv"));
        QCOMPARE(rec.last(), QStringLiteral("File ") + QDir::toNativeSeparators(csv) + QStringLiteral(" Exported"));
        // Counts line ends, not trades. readFile opens the file without text conversion, so the
        // carriage returns are still there to be counted.
        QCOMPARE(readFile(csv).count(QStringLiteral("\r\n")), 3);
        click(*w, "Command3");
        QVERIFY(rec.last().startsWith(QStringLiteral("File Successfully Exported : ")));
        QVERIFY(QFile::exists(d.file(QStringLiteral("TradeDetailReport.xlsx"))));
        // The fixture has no trades on the 16th. The seven rows shown before must disappear along
        // with the message.
        k.setText(QStringLiteral("Text1"), QStringLiteral("16-12-2026"));
        k.setText(QStringLiteral("Text2"), QStringLiteral("16-12-2026"));
        click(*w, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("No trades found for the selection."));
        QCOMPARE(column(w->grid(), 7), QStringList());

        // Changed after the fixture is filled, through the fixture's own connection. T4, the
        // JPYINR trade of A003, now has a contract whose lot cannot be divided by.
        d.db().exec(QStringLiteral("UPDATE {CUCONTRACTS} SET MKTLOT = 0 WHERE SYMBOL = 'JPYINR'"));
        k.setText(QStringLiteral("Text1"), QStringLiteral("15-12-2026"));
        k.setText(QStringLiteral("Text2"), QStringLiteral("15-12-2026"));
        // With SA1 still in the box T4 would be left out and the zero lot would never be met.
        k.setText(QStringLiteral("Text3"), QString());
        click(*w, "Command5");
        QVERIFY(rec.last().startsWith(QStringLiteral("The market lot of the contract FUTCURJPYINR27JAN2027")));
        // The refusal must come before the file is created, or an empty or half-written one would
        // be left behind.
        QVERIFY(!QFile::exists(d.file(QStringLiteral("TradeDetailReport.txt"))));
    }

    // The register, the user-id summary and the day book: report.txt and
    // the report's own words once it is written.
    void registerWindows()
    {
        FormDay d;
        ScopedRecorder rec;
        auto rot = d.open<ROT_FRM>("m_ROT_FRM");
        click(*rot, "Command3");
        QCOMPARE(rec.last(), QStringLiteral("Register of Transactions Exported Successfully"));
        QVERIFY(readFile(d.file(QStringLiteral("report.txt"))).contains(QStringLiteral("Register of Transactions")));
        rot->kit().setText(QStringLiteral("Text2"), QStringLiteral("NOPE"));
        click(*rot, "Command3");
        QCOMPARE(rec.last(), QStringLiteral("Invalid Client Code! NOPE is not a client."));

        auto info = d.open<TradeInfo>("m_tradeinfo");
        click(*info, "Command1");
        // The two leading blanks are rows without a user id. They sort before U1, and the helper
        // keeps them because it trims only at the end.
        QCOMPARE(column(info->grid(), 1), (QStringList{"", "", "U1", "U2", "U3"}));
        // The last row is U3, whose one trade is T7: 1000 x 83.20 = 83200.
        QCOMPARE(column(info->grid(), 8).last(), QStringLiteral("83200.00"));
        click(*info, "Command2");
        QCOMPARE(info->lastViewer()->windowTitle(), QStringLiteral("UserId/Client Summary Report"));
        delete info->lastViewer();

        auto book = d.open<DayBookfrm>("m_daybookfrm");
        click(*book, "Command3");
        QCOMPARE(rec.last(), QStringLiteral("Report Exported Successfully"));
        // This is the same report.txt the register was written to, read again after the day book's
        // export.
        QVERIFY(readFile(d.file(QStringLiteral("report.txt"))).contains(QStringLiteral("Day Book")));
    }

    // The user count and the top clients: a smaller Show leaves no rows of
    // a larger one; bad input leaves the grid; the workbooks are written.
    void countAndTopClientWindows()
    {
        FormDay d;
        ScopedRecorder rec;
        auto count = d.open<Mismatch>("user_cnt");
        QCOMPARE(count->grid()->rows() - 1, 1);
        click(*count, "Command2");
        QCOMPARE(column(count->grid(), 2).size(), 5);
        count->kit().setText(QStringLiteral("Text3"), QStringLiteral("A002"));
        click(*count, "Command2");
        // T3 and T5 of A002 have the same user id and CTCL id and make one row, not two.
        QCOMPARE(column(count->grid(), 2), QStringList{"A002"});
        click(*count, "Command6");
        QCOMPARE(rec.last(), QStringLiteral("File Successfully Exported : ") + QDir::toNativeSeparators(d.file(QStringLiteral("USER_COUNT.xlsx"))));

        auto top = d.open<TurnOver_50Frm>("m_turnsymbol");
        auto &k = top->kit();
        // The two dates are the financial year of the session, FinYrFrom and FinYrTo, and not the
        // day on the clock.
        QCOMPARE(k.text(QStringLiteral("Text1")), QStringLiteral("01-04-2026"));
        QCOMPARE(k.text(QStringLiteral("Text2")), QStringLiteral("31-03-2027"));
        QCOMPARE(k.text(QStringLiteral("Text3")), QStringLiteral("100"));
        QVERIFY(top->grid()->isColumnHidden(0));
        click(*top, "Command5");
        // Largest turnover first: A002 has 417500 + 90272 = 507772, PRO1 83200 and A003 55250,
        // with A001 between A002 and PRO1.
        QCOMPARE(column(top->grid(), 2), (QStringList{"A002", "A001", "PRO1", "A003"}));
        k.setText(QStringLiteral("Text3"), QStringLiteral("0"));
        click(*top, "Command5");
        QCOMPARE(rec.last(), QStringLiteral("No. of Client List must be a whole number above 0: 0"));
        // The refused 0 leaves the four rows of the run before.
        QCOMPARE(column(top->grid(), 2).size(), 4);
        // Text3 still holds the refused 0 at this click, and the workbook is expected all the
        // same.
        click(*top, "Command8");
        QVERIFY(QFile::exists(d.file(QStringLiteral("TurnOver.xlsx"))));
    }

private:
    // A file that cannot be opened gives an empty string, so a check for some text in it fails
    // instead of crashing. Being under plain private and not among the slots, it is not run as a
    // test.
    static QString readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

// The .moc include after it is needed because the Q_OBJECT class is defined in a .cpp file: its
// generated code has to be compiled where the full class is visible.
KOVRA_TEST(ReportFormsTest)
#include "ReportFormsTest.moc"
