/*
 * Drives the position windows as an operator would, by clicking buttons and typing into boxes, and
 * checks the messages, reports, grids and files that come out. Each test slot makes its own
 * FormDay, with a database session and a temporary program folder, and then a form on that
 * session; the form is declared later, so it is destroyed before the session it uses. Controls are
 * reached by object name, through the form's kit() or through child(). A ScopedRecorder keeps the
 * message texts, and its last text often serves as the explanation when a report or grid fails to
 * appear.
 */
#include "PositionsFixture.h"
#include "TestMain.h"

#include "core/Messages.h"
#include "positions/forms/Comb_Netpos.h"
#include "positions/forms/Conetpos_ActQty.h"
#include "positions/forms/PositionForms.h"
#include "ui/Grid.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "report/Report.h"

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::positions;
using namespace kovra::test;

namespace {

// The day with a program folder of its own (report.txt, print.sh, exports).
struct FormDay : PositionDay {
    // Removed from disk with everything in it when the day ends, so files written by one test
    // cannot satisfy the QFile::exists() check of another.
    QTemporaryDir home;
    FormDay()
    {
        // Set before openSession(), so the session already starts with the temporary folder as its
        // program folder.
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        // A print script that does nothing and ends with success, so a step that runs it needs no
        // printer.
        QFile batch(home.filePath(QStringLiteral("print.sh")));
        batch.open(QIODevice::WriteOnly);
        batch.write("exit 0\n");
        batch.close();
        openSession();
    }
    // The body of a destructor runs before the members are destroyed, so the variable is gone
    // before the folder it names is deleted.
    ~FormDay() { qunsetenv("KOVRA_HOME"); }
    QString file(const QString &name) const { return home.filePath(name); }
};

// Finds a control at any depth below the form by object name and type. With the default W any
// widget of that name will do; a named type also demands the right class.
template <class W = QWidget>
W *child(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    // qFatal() ends the whole test program. A misspelt or renamed control therefore stops here
    // with its name, and callers can use the result without a null check.
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Types into a box as the operator does: enter it, change it, leave it.
void typeInto(QWidget &form, const char *name, const QString &value)
{
    auto *box = child<QLineEdit>(form, name);
    // The focus events are sent by hand and handled at once, so the form's work on entering and
    // leaving a box runs even when the window is not shown or active. Setting the text alone would
    // not make the box lose the focus.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason), out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &in);
    box->setText(value);
    QApplication::sendEvent(box, &out);
    // Lets work that was queued while leaving the box finish before the caller looks at the form.
    QCoreApplication::processEvents();
}

// Writes both date boxes directly, without the focus events of typeInto(), so a test that only
// needs the date does not depend on one box being copied into the other.
void setD1(Conetpos_ActQty &f)
{
    f.kit().setText(QStringLiteral("Text1"), QStringLiteral("15-04-2024"));
    f.kit().setText(QStringLiteral("Text3"), QStringLiteral("15-04-2024"));
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. No slot passes anything to the
// next, so one can be run, moved or removed alone.
class FormsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fixes the default locale for the whole run, so numbers and dates formatted through it do not
    // change with the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The form as it loads: today's dates, the main window's exchange, the option defaults.
    void clientWiseDefaults()
    {
        FormDay day;
        Conetpos_ActQty f(day.session);
        auto &k = f.kit();
        QCOMPARE(f.windowTitle(), QStringLiteral("Clientwise Net Position(For Actual Qty)"));
        QCOMPARE(k.text(QStringLiteral("Combo1")), QStringLiteral("NSE"));
        QCOMPARE(k.text(QStringLiteral("Combo4")), QStringLiteral("ALL"));
        // The expected date is a constant, so the fixture's current day must stay 20-04-2024;
        // clientWiseExport() finds the same day in the folder name 20042024.
        QCOMPARE(k.text(QStringLiteral("Text1")), QStringLiteral("20-04-2024"));
        QCOMPARE(k.text(QStringLiteral("Text3")), QStringLiteral("20-04-2024"));
        QVERIFY(f.asOnOption()->isChecked());
        QVERIFY(!k.control(QStringLiteral("Text2"))->isEnabled());
        // The box name is also the failure text, since the line number alone would not tell which
        // turn of the loop failed.
        for (const char *on : {"Check2", "Check9", "Check11"})
            QVERIFY2(k.checked(QString::fromLatin1(on)), on);
        // These boxes are disabled while the as-on option is chosen. clientWiseInterlocks() picks
        // the date range first and can then click them.
        for (const char *off : {"Check5", "Check6", "Check14"})
            QVERIFY2(!k.control(QString::fromLatin1(off))->isEnabled(), off);
        QVERIFY(child<QRadioButton>(f, "Option4")->isChecked());
        QCOMPARE(f.TrnTable, QStringLiteral("CUTRNMAST"));
        QCOMPARE(child<QPushButton>(f, "Command1")->text(), QStringLiteral("&View(F11)"));
        // The key under which the form can be opened by name;
        // clientWiseNetPositionConvertsNoRupeePair() creates its forms through it.
        QVERIFY(ui::hasForm(QStringLiteral("com_sm2")));
    }

    // The date modes and the boxes that exclude each other.
    void clientWiseInterlocks()
    {
        FormDay day;
        Conetpos_ActQty f(day.session);
        auto &k = f.kit();
        // click() goes through the button's own signals as a mouse click does, but has no effect
        // on a disabled button. The range option must therefore come before the clicks on Check5,
        // Check6 and Check14 below.
        f.rangeOption()->click();
        QVERIFY(k.control(QStringLiteral("Text2"))->isEnabled());
        QVERIFY(k.checked(QStringLiteral("Check13")));
        // Of two boxes that exclude each other the later click wins: Check1 is ticked first and
        // loses its tick to Check5. Check3 and Check4 behave the same way further down.
        child<QCheckBox>(f, "Check1")->click();
        child<QCheckBox>(f, "Check5")->click();
        QVERIFY(!k.checked(QStringLiteral("Check1")));
        child<QCheckBox>(f, "Check6")->click();
        child<QCheckBox>(f, "Check5")->click(); // unticking 1st BF unticks Last CF
        QVERIFY(!k.checked(QStringLiteral("Check6")));
        child<QCheckBox>(f, "Check3")->click();
        child<QCheckBox>(f, "Check4")->click();
        QVERIFY(!k.checked(QStringLiteral("Check3")));
        // The last click decides the table, not the combination of ticks: ticking Check17 gives
        // CUTRNMAST_SUMM, ticking Check18 over it gives CUCTRNMAST, and unticking Check17 goes
        // back to CUTRNMAST.
        child<QCheckBox>(f, "Check17")->click();
        QCOMPARE(f.TrnTable, QStringLiteral("CUTRNMAST_SUMM"));
        child<QCheckBox>(f, "Check18")->click();
        QCOMPARE(f.TrnTable, QStringLiteral("CUCTRNMAST"));
        child<QCheckBox>(f, "Check17")->click(); // unticked: the trades, though the other is ticked
        QCOMPARE(f.TrnTable, QStringLiteral("CUTRNMAST"));
        // Leaving the box expands the six digits 150424 to 15-04-2024 and carries the date into
        // Text2 and Text3.
        typeInto(f, "Text1", QStringLiteral("150424"));
        QCOMPARE(k.text(QStringLiteral("Text1")), QStringLiteral("15-04-2024"));
        QCOMPARE(k.text(QStringLiteral("Text2")), QStringLiteral("15-04-2024"));
        QCOMPARE(k.text(QStringLiteral("Text3")), QStringLiteral("15-04-2024"));
        {
            ScopedRecorder rec;
            typeInto(f, "Text6", QStringLiteral("NOPE"));
            QCOMPARE(rec.last(), QStringLiteral("Invalid Client Code!"));
            // A known code is copied into Text4 on leaving Text6, so typing one code limits the
            // range to that client.
            typeInto(f, "Text6", QStringLiteral("C002"));
            QCOMPARE(k.text(QStringLiteral("Text4")), QStringLiteral("C002"));
        }
        // Ticked in range mode so that the return to the as-on mode has something to undo. That
        // mode disables the box, and a tick left in it could no longer be removed by the operator.
        child<QCheckBox>(f, "Check14")->click();
        f.asOnOption()->click();
        QVERIFY(k.text(QStringLiteral("Text2")).isEmpty());
        QVERIFY(!k.checked(QStringLiteral("Check14")));
        QVERIFY(!k.checked(QStringLiteral("Check13")));
    }

    // View shows the report; a price entered twice stops it, naming the contract.
    void clientWiseView()
    {
        FormDay day;
        ScopedRecorder rec;
        Conetpos_ActQty f(day.session);
        setD1(f);
        child<QCheckBox>(f, "Check12")->click();
        child<QPushButton>(f, "Command1")->click();
        // No message at all may have appeared; the recorder has been listening since before the
        // form was created.
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        QVERIFY(f.lastViewer());
        QCOMPARE(f.lastViewer()->report().rowCount(), 6); // the option split by its two user ids
        QVERIFY(f.kit().checked(QStringLiteral("Check10"))); // ticked by Userid/Clientwise
        f.lastViewer()->close();
        // A second price for the same contract and day. The same button that has just shown the
        // report must now refuse, so the check is made afresh on each run.
        day.price(day.d1, "USDINR24APR83CE", "83", "CE", "0.26");
        child<QPushButton>(f, "Command1")->click();
        QVERIFY(rec.last().startsWith(QStringLiteral("Double Closing Rates Found for this date 15-04-2024: USDINR24APR83CE 83 CE")));
        // The label still names the step at which the run stopped.
        QCOMPARE(f.kit().text(QStringLiteral("Label12")), QStringLiteral("Checking Double Closing Rates"));
    }

    // A rate stored for a rupee pair (as an earlier import stored every
    // symbol of the settlement file) converted its prices: USDINR's values
    // came out 83 times too large. Only the cross-currency pairs convert.
    void clientWiseNetPositionConvertsNoRupeePair()
    {
        FormDay day;
        ScopedRecorder rec;
        // Builds a new form for each run, so nothing carries over between the two results. Without
        // a report it returns the message as the only line, which puts the reason into the failure
        // output.
        auto lines = [&] {
            // Created without a parent, so the unique_ptr is the only owner and deletes the form
            // when the lambda returns.
            std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("com_sm2"))(day.session, nullptr));
            auto &f = *qobject_cast<Conetpos_ActQty *>(w.get());
            setD1(f);
            child<QPushButton>(f, "Command1")->click();
            QStringList out;
            if (!f.lastViewer())
                return QStringList{rec.last()};
            for (const report::Band &b : f.lastViewer()->report().bands())
                out << b.cells.join(QLatin1Char('|'));
            f.lastViewer()->close();
            return out;
        };
        const QStringList unconverted = lines();
        // A refusal would come back as one line and compare equal to the same refusal in the
        // second run. Asking for more than two lines makes sure that two real reports are
        // compared.
        QVERIFY(unconverted.size() > 2);
        day.t->exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'USDINR', 83.45)"), {day.d1});
        QCOMPARE(lines(), unconverted);
        // EURUSD's closing price 1.09 is converted by its rate of the day, 83.2
        QVERIFY2(unconverted.filter(QStringLiteral("EURUSD")).join(QString()).contains(QStringLiteral("|90.6880|")),
                 qPrintable(unconverted.join(QLatin1Char('\n'))));
    }

    // Export writes report.txt; the client run writes a file per client and leaves the boxes as they were.
    void clientWiseExport()
    {
        FormDay day;
        ScopedRecorder rec;
        Conetpos_ActQty f(day.session);
        setD1(f);
        child<QPushButton>(f, "Command3")->click();
        QCOMPARE(rec.last(), QStringLiteral("File Exported"));
        QVERIFY(QFile::exists(day.file(QStringLiteral("report.txt"))));
        // Switches the same Export button to one file per client. The folder carries the current
        // day, 20042024, and the file name the as-on date, 15042024.
        child<QCheckBox>(f, "Check25")->click();
        child<QPushButton>(f, "Command3")->click();
        QCOMPARE(rec.last(), QStringLiteral("File Exported: 3 file(s)."));
        QVERIFY(QFile::exists(day.file(QStringLiteral("20042024/C003_DAV_ASON_15042024.txt"))));
        QVERIFY(f.kit().text(QStringLiteral("Text6")).isEmpty());
        // A range from ZZZ to ZZZ holds no client, so the run has to say that nothing was exported
        // instead of reporting zero files as a success.
        f.kit().setText(QStringLiteral("Text6"), QStringLiteral("ZZZ"));
        f.kit().setText(QStringLiteral("Text4"), QStringLiteral("ZZZ"));
        child<QPushButton>(f, "Command3")->click();
        QVERIFY2(rec.last().contains(QStringLiteral("nothing was exported")), qPrintable(rec.last()));
    }

    // "Grid Report" opens the grid in the company's layout; its export is DAV_NETPOS<date>.xlsx.
    void gridReport()
    {
        FormDay day;
        ScopedRecorder rec;
        // Takes over modal dialogs and returns 0 at once; otherwise the grid would wait for an
        // operator and the test would hang.
        ui::ScopedModalRunner modal([](QDialog &) { return 0; });
        Conetpos_ActQty f(day.session);
        setD1(f);
        QAction *grid = f.findChild<QAction *>(QStringLiteral("mnuGridReport"));
        QVERIFY(grid);
        grid->trigger();
        QVERIFY2(f.lastGrid(), qPrintable(rec.last()));
        Comb_Netpos &g = *f.lastGrid();
        QCOMPARE(g.layoutKind(), GridLayout::Generic);
        QCOMPARE(g.sheet().shown(5, 1), QStringLiteral("Client:  C001   Asha Traders"));
        QCOMPARE(child<QLabel>(g, "Title3")->text(), QStringLiteral("Net Position As on Date :15-04-2024"));
        // The table widget counts its rows from below the titles: caption, headings and first line
        // are rows 5, 6 and 7 of the sheet, while this amount stands in row 2 of the table.
        QCOMPARE(g.grid()->item(2, 16)->text(), QStringLiteral("1500.00"));
        child<QPushButton>(g, "Command8")->click();
        QCOMPARE(rec.last(), QStringLiteral("File Successfully Exported : ") + day.file(QStringLiteral("DAV_NETPOS15042024.xlsx")));
        QVERIFY(QFile::exists(day.file(QStringLiteral("DAV_NETPOS15042024.xlsx"))));
    }

    // The older form: its date choices, the view of "Date Range(New)", the
    // export, and a mail run that finds nobody for "All".
    void olderForm()
    {
        FormDay day;
        ScopedRecorder rec;
        conetpos f(day.session);
        auto &k = f.kit();
        QVERIFY(f.option(0)->isChecked());
        QVERIFY(!k.control(QStringLiteral("Text2"))->isEnabled());
        QVERIFY(k.checked(QStringLiteral("Check9")));
        QVERIFY(!k.checked(QStringLiteral("Check2")));
        QVERIFY(!k.control(QStringLiteral("Check5"))->isEnabled());
        // This option opens the second date box but leaves Check5 disabled, unlike the range
        // option of the newer form.
        f.option(2)->click();
        QVERIFY(k.control(QStringLiteral("Text2"))->isEnabled());
        QVERIFY(!k.control(QStringLiteral("Check5"))->isEnabled());
        k.setText(QStringLiteral("Text1"), QStringLiteral("15-04-2024"));
        k.setText(QStringLiteral("Text2"), QStringLiteral("15-04-2024"));
        k.setText(QStringLiteral("Text3"), QStringLiteral("15-04-2024"));
        child<QPushButton>(f, "Command1")->click();
        QVERIFY2(f.lastViewer(), qPrintable(rec.last()));
        // The layout name shows which of the form's reports was chosen; a viewer alone would not
        // prove that the date option was obeyed.
        QCOMPARE(f.lastViewer()->report().layout().name, QStringLiteral("CoNetPosDT"));
        f.lastViewer()->close();
        child<QPushButton>(f, "Command3")->click();
        QCOMPARE(rec.last(), QStringLiteral("File Exported"));
        QVERIFY(QFile::exists(day.file(QStringLiteral("report.txt"))));
        k.setText(QStringLiteral("Combo1"), QStringLiteral("All"));
        child<QPushButton>(f, "Command7")->click();
        QCOMPARE(rec.last(), QStringLiteral("No Client Found!"));
    }

    // The client-wise net position II: its defaults and a view as on the day.
    void netPositionIIForm()
    {
        FormDay day;
        ScopedRecorder rec;
        conetposNew f(day.session);
        auto &k = f.kit();
        QVERIFY(f.asOnOption()->isChecked());
        QVERIFY(!k.control(QStringLiteral("Text2"))->isEnabled());
        QVERIFY(!k.control(QStringLiteral("Text4"))->isEnabled());
        f.rangeOption()->click();
        QVERIFY(k.control(QStringLiteral("Text2"))->isEnabled());
        // Filled only so that going back to the as-on option can be seen to empty it.
        k.setText(QStringLiteral("Text2"), QStringLiteral("16-04-2024"));
        f.asOnOption()->click();
        QVERIFY(k.text(QStringLiteral("Text2")).isEmpty());
        k.setText(QStringLiteral("Text1"), QStringLiteral("15-04-2024"));
        k.setText(QStringLiteral("Text3"), QStringLiteral("15-04-2024"));
        child<QPushButton>(f, "Command1")->click();
        QVERIFY2(f.lastViewer(), qPrintable(rec.last()));
        QCOMPARE(f.lastViewer()->report().layout().name, QStringLiteral("COMNETPOSNEW"));
        QCOMPARE(f.lastViewer()->report().rowCount(), 6); // the clearing member's trade too, as the report has it
        f.lastViewer()->close();
        QVERIFY(ui::hasForm(QStringLiteral("M_CONETPOSNEW")));
    }

    // The summary's grid: headings, rows, hidden columns, export and the client look-up.
    void summaryForm()
    {
        FormDay day;
        ScopedRecorder rec;
        frmnetpossum f(day.session);
        auto &k = f.kit();
        QCOMPARE(k.text(QStringLiteral("Combo1")), QStringLiteral("ALL"));
        QVERIFY(k.checked(QStringLiteral("Check1")));
        QVERIFY(!k.control(QStringLiteral("Text2"))->isEnabled());
        // Export works from the grid, so before the first Show it has nothing to write and must
        // answer with a message.
        child<QPushButton>(f, "Command2")->click();
        QVERIFY(rec.last().contains(QStringLiteral("press Show first")));
        k.setText(QStringLiteral("Text1"), QStringLiteral("15-04-2024"));
        k.setText(QStringLiteral("Text4"), QStringLiteral("15-04-2024"));
        child<QPushButton>(f, "Command1")->click();
        QCOMPARE(f.grid()->rows(), 6);
        // Row 0 of the grid holds the headings; the data starts in row 1.
        QCOMPARE(f.grid()->cellText(0, 1), QStringLiteral("Branch Code"));
        QCOMPARE(f.grid()->cellText(1, 2), QStringLiteral("C001"));
        QCOMPARE(f.grid()->cellText(1, 15), QStringLiteral("4000.00"));
        child<QPushButton>(f, "Command2")->click();
        QCOMPARE(rec.last(), QStringLiteral("File Exported Successfully"));
        QVERIFY(QFile::exists(day.file(QStringLiteral("NETPOSSUMM.xlsx"))));
        // This grouping hides columns 0 and 2 and also leaves the client cell empty, so the code
        // does not remain in a column that is merely out of sight.
        f.option(3)->click();
        child<QPushButton>(f, "Command1")->click();
        QVERIFY(f.grid()->isColumnHidden(0) && f.grid()->isColumnHidden(2));
        QCOMPARE(f.grid()->cellText(1, 2), QString());
        typeInto(f, "Text5", QStringLiteral("NOPE"));
        QCOMPARE(rec.last(), QStringLiteral("Not A Valid Client Code"));
        QVERIFY(k.text(QStringLiteral("Text5")).isEmpty());
    }
};

// The include of the .moc file must stay below the class: Q_OBJECT is used in a source file, and
// without its generated code the program does not link.
KOVRA_TEST(FormsTest)
#include "FormsTest.moc"
