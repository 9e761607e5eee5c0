/*
 * Runs windows of the program through a table of cases and checks that a run stopped midway leaves
 * the company's tables unchanged. The data function turns each case into two rows, one for Esc and
 * one for the exit button; the test looks the case up by index, builds a company and its window,
 * and fills the boxes. Statements are then slowed so that the way out is pressed while the run is
 * still working, and what was seen at that moment is checked once the click has returned. The
 * program folder is passed through an environment variable, which the whole process shares, so the
 * company fixture swaps it in and puts it back.
 */
#include "../billing/BillingFixture.h"
#include "RunWays.h"
#include "TestMain.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace kovra;
using namespace kovra::test;

namespace runsoffthethreadtest {

// The small day of the bills' tests, and a session on it as the main window
// gives a window, in a program folder of its own.
struct DayCompany {
    // Members are destroyed in reverse order, so the session goes first and the database it works
    // on goes last.
    SmallDay day;
    QTemporaryDir home;
    // Read by the member initialiser, which runs before the constructor's body, so it holds the
    // value from before the body replaces it.
    QByteArray oldHome = qgetenv("KOVRA_HOME");
    Session session;
    DayCompany()
    {
        qputenv("KOVRA_HOME", home.path().toUtf8());
        // The session gets a connection of its own to the day's database, apart from the one the
        // fixture holds.
        session.con3 = day.t.openAnother();
        session.user = session.SchemaUser = day.t.owner();
        session.CompanyName = QStringLiteral("Kovra Test Broking");
        session.CompPrefix = QStringLiteral("KOV");
        session.LoginUser = QStringLiteral("OP1");
        session.LoginId = QStringLiteral("op1");
        session.UserRecordId = QStringLiteral("00");
        session.MachineIp = QStringLiteral("10.0.0.7");
        // The year runs from April to March and so takes in 16 June 2025, the day the cases put in
        // the boxes.
        session.FinYrFrom = QDate(2025, 4, 1);
        session.FinYrTo = QDate(2026, 3, 31);
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("MCX")};
        session.exchange = QStringLiteral("NSE");
    }
    // The body runs before the members are destroyed, so the variable stops naming the temporary
    // folder before that folder is removed.
    ~DayCompany() { qputenv("KOVRA_HOME", oldHome); }
};

// A run of a window: its menu item, the button that starts it and the
// window's way out by a button, what the boxes are given first, and what the
// run says once it is stopped.
struct RunCase {
    // Used only to name the test rows; the window is found by the menu item and the buttons by
    // their object names.
    const char *name;
    const char *item;
    const char *run;
    const char *exit;
    // May be empty, for a window that needs nothing typed; the test checks for that before
    // calling, since calling an empty std::function throws.
    std::function<void(ui::FormKit &kit)> fill;
    // Compared whole with the last text shown, so a change of wording in the window has to be made
    // here too.
    QString stopped;
};

// Typed into the boxes as day, month, year: 16 June 2025.
const QString kDay = QStringLiteral("16-06-2025");

// A comma-separated voucher file of two lines.
QString voucherFile()
{
    // Static, so the folder and the file outlive this call and are still there when the import
    // reads the path from its box.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vouchers.csv"));
    QFile f(path);
    // Opening for writing empties the file first, so a second call leaves the same header and two
    // vouchers and doesn't add to them.
    if (f.open(QIODevice::WriteOnly))
        f.write("TYPE,CODE,NARR,CHQNO,AMT\nBRV,A001,receipt,501,1200\nBPV,A001,payment,502,300\n");
    return path;
}

const QList<RunCase> &runCases()
{
    // Built once and kept, so an index handed out by the data function still means the same case
    // in the test, and a reference to a case stays valid.
    static const QList<RunCase> cases = {
        {"contract notes' export", "m_ContNote", "Command4", "Command5",
         [](ui::FormKit &k) {
             k.setText(QStringLiteral("Text1"), kDay);
             k.setChecked(QStringLiteral("Check1"), true);
         },
         QStringLiteral("The contract notes' export was stopped: nothing was exported.")},
        {"contract notes' view", "m_ContNote", "Command2", "Command5", [](ui::FormKit &k) { k.setText(QStringLiteral("Text1"), kDay); },
         QStringLiteral("The contract notes' read was stopped: nothing was shown or printed.")},
        {"margin calculator's positions", "mrgcalc", "Command5", "Command3",
         [](ui::FormKit &k) {
             k.setText(QStringLiteral("Text1"), QStringLiteral("A001"));
             k.setText(QStringLiteral("Text3"), kDay);
         },
         QStringLiteral("The positions' read was stopped: nothing was shown.")},
        {"commodity SPAN margins", "m_span_com", "Command3", "Command2",
         [](ui::FormKit &k) {
             k.setText(QStringLiteral("Text1"), kDay);
             k.setText(QStringLiteral("Text2"), QStringLiteral("A001"));
         },
         QStringLiteral("The SPAN margins' read was stopped: nothing was shown.")},
        {"commodity margins per lot", "m_span_per_com", "Command1", "Command2", {},
         QStringLiteral("The margins' read was stopped: nothing was shown.")},
        {"margins per lot", "m_span_per", "Command1", "Command2", {}, QStringLiteral("The margins' read was stopped: nothing was shown.")},
        {"STT calculation", "m_sttcal", "Command1", "Command2", [](ui::FormKit &k) { k.setText(QStringLiteral("Text4"), kDay); },
         QStringLiteral("The STT calculation was stopped: the trades' STT is as it was.")},
        {"scheme brokerage", "Lotbrokcal", "Command1", "Command2",
         [](ui::FormKit &k) {
             k.setText(QStringLiteral("Text1"), kDay);
             k.setText(QStringLiteral("Text2"), kDay);
         },
         QStringLiteral("The brokerage calculation was stopped: the trades' brokerage is as it was.")},
        {"pledge charges shown", "PLEDGE_TXN_COM", "Command1", "Command5", {},
         QStringLiteral("The charges' working out was stopped: nothing was shown.")},
        {"pledge charges posted", "PLEDGE_TXN_COM", "Command4", "Command5", [](ui::FormKit &k) { k.setText(QStringLiteral("Text4"), QStringLiteral("CLGBANK")); },
         QStringLiteral("The charges' posting was stopped: nothing was posted.")},
        {"position file deleted", "m_PS03imp", "Command2", "Command3",
         [](ui::FormKit &k) {
             k.setText(QStringLiteral("DTP1"), kDay);
             k.setChecked(QStringLiteral("Check1"), true);
         },
         QStringLiteral("The deletion was stopped: the day's positions are as they were.")},
        {"positions matched", "m_ps03match", "Command1", "Command2", [](ui::FormKit &k) { k.setText(QStringLiteral("Text6"), kDay); },
         QStringLiteral("The position match was stopped: nothing was shown.")},
        {"NCDEX obligations", "m_ncdexdlv", "Command8", "Command5", [](ui::FormKit &k) { k.setText(QStringLiteral("Text1"), kDay); },
         QStringLiteral("The obligations' read was stopped: nothing was shown.")},
        {"MCX deliveries", "m_mcxdelventry", "Command8", "Command5",
         [](ui::FormKit &k) {
             k.setText(QStringLiteral("Text1"), kDay);
             k.setText(QStringLiteral("Text2"), QStringLiteral("26-06-2025"));
         },
         QStringLiteral("The deliveries' read was stopped: nothing was shown.")},
        {"NSE UCC export", "M_UCCEXPORT", "Command1", "Command2", {},
         QStringLiteral("The UCC export was stopped: no client was marked as sent.")},
        {"USE UCC export", "M_UCCEXPORT_USE", "Command1", "Command2", {},
         QStringLiteral("The UCC export was stopped: no client was marked as sent.")},
        {"vouchers to release", "vou_sm2", "Command1", "Command2", {}, QStringLiteral("The vouchers' read was stopped: nothing was shown.")},
        {"penalty letters", "m_penalitylog", "Command3", "Command4", [](ui::FormKit &k) { k.setText(QStringLiteral("Text1"), kDay); },
         QStringLiteral("The letters' read was stopped: nothing was shown.")},
        {"penalty review", "m_shortpenal", "Command4", "Command2", [](ui::FormKit &k) { k.setText(QStringLiteral("Text1"), kDay); },
         QStringLiteral("The penalties' read was stopped: nothing was shown.")},
        {"bill run", "poscar", "Command4", "Command2", {}, QStringLiteral("The run was stopped: nothing was posted.")},
        {"voucher file import", "m_vouimp", "Command1", "Command3",
         [](ui::FormKit &k) {
             // The file is written when the boxes are filled, not when this table is built, so the
             // other cases never create it.
             k.setText(QStringLiteral("Text2"), QStringLiteral("HDFC01"));
             k.setText(QStringLiteral("Text4"), voucherFile());
         },
         QStringLiteral("The voucher import was stopped: nothing of the file was staged.")},
        {"summary table made", "sum_cr", "Command3", "Command4", {},
         QStringLiteral("The summary's making was stopped: the summary table is as it was.")},
        {"summary table compared", "CUTRNMAST_SUMM_RECO", "Command1", "Command2", {},
         QStringLiteral("The comparison was stopped: nothing was shown.")},
    };
    return cases;
}

// Every statement takes this much longer: the way out comes in the first.
constexpr int kSlowMs = 300;

} // namespace runsoffthethreadtest

// Each run that reads or writes a day's rows works off the window's thread:
// its window's handler sends no statement on the window's thread (the
// connection refuses it, so that a run going around the kit is caught), its
// line says what it does, and Esc or its Exit pressed meanwhile asks at once;
// Yes ends the run where it is, says so in the run's words, leaves the
// company's tables as they were and closes the window.
class RunsOffTheThreadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with the test by its name, the test's own plus "_data"; renaming one
    // without the other leaves the test without rows.
    void aWayOutOfEachRunAsksAtOnceAndStopsIt_data()
    {
        // The names and types here must match the QFETCH lines of the test. Case 0, for example,
        // gives the rows "contract notes' export, Esc" with 0 and true, and "contract notes'
        // export, Exit" with 0 and false.
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("esc");
        for (int i = 0; i < runsoffthethreadtest::runCases().size(); ++i)
            for (const bool esc : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromLatin1(runsoffthethreadtest::runCases()[i].name),
                                                                        esc ? QStringLiteral("Esc") : QStringLiteral("Exit"))))
                    << i << esc;
    }
    void aWayOutOfEachRunAsksAtOnceAndStopsIt()
    {
        QFETCH(int, index);
        QFETCH(bool, esc);
        const runsoffthethreadtest::RunCase &c = runsoffthethreadtest::runCases()[index];
        QVERIFY2(ui::hasForm(QString::fromLatin1(c.item)), c.item);
        // Declared before the window, so it is destroyed after it: the window is built on this
        // company's session.
        runsoffthethreadtest::DayCompany company;
        ScopedRecorder rec;
        // Answers a modal dialog with Rejected, so that none waits for a user who isn't there.
        ui::ScopedModalRunner runner([](QDialog &) { return int(QDialog::Rejected); });
        std::unique_ptr<QWidget> form(ui::formFor(QString::fromLatin1(c.item))(company.session, nullptr));
        QVERIFY(form);
        // The unique_ptr owns the window. Were it also deleted on close, it would be deleted
        // twice, and the visibility check at the end would read a dead object.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto *kit = form->findChild<ui::FormKit *>();
        QVERIFY(kit);
        if (c.fill)
            c.fill(*kit);
        auto *run = form->findChild<QPushButton *>(QString::fromLatin1(c.run));
        auto *exit = form->findChild<QPushButton *>(QString::fromLatin1(c.exit));
        // A disabled button ignores click(), so this tells a run that could not start from one
        // that never left the thread.
        QVERIFY(run && exit && run->isEnabled());
        // Gives events queued by showing and filling the window time to be handled before the
        // tables are recorded.
        QTest::qWait(50);
        const QStringList before = company.day.snapshot();
        // Drops what the window said while opening, so that the texts checked below belong to the
        // run.
        rec.clear();
        db::Database &db = company.session.db();
        // Set after the first snapshot. From here to the two resets there is no QVERIFY, as a
        // failing one returns at once and would skip them.
        db.slowStatements(runsoffthethreadtest::kSlowMs);
        db.refuseInWindowHandlers(true);
        // The Yes is put in place right before the press. Esc goes to the widget with the focus,
        // as a real key would, or to the window when nothing has it; the other way clicks the exit
        // button.
        WayOutDuringRun during(form.get(), *kit, rec, [&] {
            rec.answers = {true};
            if (esc)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Escape);
            else
                QTest::mouseClick(exit, Qt::LeftButton);
        });
        // Nothing below waits for the run, so the test relies on click() returning only when the
        // run is over.
        run->click();
        during.stop();
        // Both settings are lifted before the second snapshot reads the tables.
        db.refuseInWindowHandlers(false);
        db.slowStatements(0);
        const QString told = rec.texts().join(QStringLiteral(" | "));
        // Checked first, because the other findings mean nothing if the press never came; the
        // texts shown are added to explain a failure.
        QVERIFY2(during.pressed, qPrintable(QStringLiteral("the run never worked off the window's thread: ") + told));
        QVERIFY2(during.line.startsWith(QStringLiteral("Working: ")), qPrintable(during.line));
        // With the line "Working: X" the question must contain " is running (Working: X)."
        // followed by the offer to stop.
        QVERIFY2(during.askedWhileWorking.contains(QStringLiteral(" is running (") + during.line + QStringLiteral(").\nStop its run and close the window?")),
                 qPrintable(told));
        QVERIFY(during.busy);
        QCOMPARE(rec.last(), c.stopped);
        // Exactly two texts: the question, then the words saying the run was stopped. A further
        // error message would fail here.
        QCOMPARE(rec.shown.size(), 2);
        // Polls instead of checking once, since the window may close a little after the click
        // returns.
        QTRY_VERIFY2(!form->isVisible(), "the window stayed open");
        QCOMPARE(company.day.snapshot(), before);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below it.
KOVRA_TEST(RunsOffTheThreadTest)
#include "RunsOffTheThreadTest.moc"
