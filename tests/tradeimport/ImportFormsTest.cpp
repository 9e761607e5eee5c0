/*
 * Drives the trade import windows through their named controls, as an operator would, and checks
 * what they show and what they book. Each test builds its own company and session, sets fields,
 * clicks a button, then compares the recorded messages, the controls and the row counts in the
 * company's tables. A recorder must be in place before a click that can raise a message, because
 * it both supplies the answers and keeps the texts. Dates, file names and expected counts belong
 * together: the fixture files hold trades of 15-12-2026, so the window is set to that day before
 * an import.
 */
#include "SameDayRace.h"
#include "TestMain.h"
#include "TradeImportFixture.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "tradeimport/forms/Active_Passive_Imp.h"
#include "tradeimport/forms/Dup_Check.h"
#include "tradeimport/forms/FrmFAndOTradeImport.h"
#include "tradeimport/forms/trd_ignore.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::tradeimport;

// The lock test hands this same name to HoldingOperator as a string, so a rename here has to be
// made there too.
KOVRA_CHILD(holdIndexBytes, holdIndexBytes)

namespace importformstest {

// A company with a session logged in to it. The company is declared first so that it is built
// before the session and destroyed after it: the session's connection is opened from the company's
// database.
struct Window {
    TradeCompany c;
    Session session;
    Window()
    {
        session.con3 = c.testDb().openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX"), QStringLiteral("USE")};
        session.exchange = QStringLiteral("NSE");
        // This name comes back in the message about a repeated import, "was last imported by ADMIN
        // on".
        session.LoginUser = QStringLiteral("ADMIN");
    }
};

// Finds a control by object name at any depth below w. A missing control, or one of another type,
// ends the whole test program through qFatal, so callers use the result without a null check.
// QAction and QTimer are not widgets: a search for them must name the type, as the default would
// not find them.
template <typename T = QWidget>
T *child(QWidget &w, const QString &name)
{
    auto *c = w.findChild<T *>(name);
    if (!c)
        qFatal("no control %s", qPrintable(name));
    return c;
}

// Reads what a control shows, whichever of three types it is. Any other type gives an empty
// string, so an expected empty text proves something only for a line edit, a combo box or a label.
QString text(QWidget &w, const QString &name)
{
    QWidget *c = child(w, name);
    if (auto *e = qobject_cast<QLineEdit *>(c))
        return e->text();
    if (auto *b = qobject_cast<QComboBox *>(c))
        return b->currentText();
    if (auto *l = qobject_cast<QLabel *>(c))
        return l->text();
    return QString();
}

// Puts a value in a line edit or combo box and leaves other types untouched. An editable combo
// takes any text; a fixed one selects the matching entry, and a value not in its list gives index
// -1, which clears the selection. For a line edit the change arrives as textChanged, not as
// textEdited, which Qt keeps for typing.
void set(QWidget &w, const QString &name, const QString &value)
{
    QWidget *c = child(w, name);
    if (auto *e = qobject_cast<QLineEdit *>(c))
        e->setText(value);
    else if (auto *b = qobject_cast<QComboBox *>(c))
        b->isEditable() ? b->setEditText(value) : b->setCurrentIndex(b->findText(value));
}

// Gives the terminal codes of the NSE fixture their clients. Without these records the import is
// refused for blank client codes, which is the state refusalShowsTheMissingCodes starts from.
void mapFormTerminals(TradeCompany &c)
{
    c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
    c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("202"), QStringLiteral("C002"));
    c.terminal(QStringLiteral("NSE"), QStringLiteral("P"), QStringLiteral("AB"), QStringLiteral("C003"));
}

} // namespace importformstest
using namespace importformstest;

// Each private slot is one test with a Window of its own, so no test relies on what another
// booked. A slot ending in _data supplies the rows for the slot of the same name.
class ImportFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWithItsDefaults()
    {
        Window w;
        FrmFAndOTradeImport f(w.session);
        QCOMPARE(f.windowTitle(), QStringLiteral("Trade Import"));
        QCOMPARE(text(f, QStringLiteral("Text1")), QStringLiteral("16-06-2025"));
        QCOMPARE(text(f, QStringLiteral("Combo1")), QStringLiteral("NSE"));
        QVERIFY(child<QCheckBox>(f, QStringLiteral("Check5"))->isChecked());
        QVERIFY(child<QCheckBox>(f, QStringLiteral("Check3"))->isChecked());
        QVERIFY(child<QRadioButton>(f, QStringLiteral("Option1"))->isChecked());
        // The two spaces in the caption are part of the comparison.
        QCOMPARE(child<QRadioButton>(f, QStringLiteral("Option8"))->text(), QStringLiteral("Position  File(EX/AS) Trades"));
        // The form is never shown here, so isVisible would be false for every control. isVisibleTo
        // tells whether the frame would appear if the form did.
        QVERIFY(!child<QGroupBox>(f, QStringLiteral("Frame2"))->isVisibleTo(&f));
        QCOMPARE(f.secondsToNextImport(), 60);

        // The exchange's defaults and the proposed file names.
        set(f, QStringLiteral("Text1"), QStringLiteral("14-03-2026"));
        f.fillExchangeDefaults();
        QCOMPARE(text(f, QStringLiteral("Text3")), QStringLiteral("BRK01"));
        QCOMPARE(text(f, QStringLiteral("Text2")), QStringLiteral("PRO01"));
        QCOMPARE(text(f, QStringLiteral("Text6")), QStringLiteral("90871"));
        QCOMPARE(text(f, QStringLiteral("Combo2")), QStringLiteral("Actual Code"));
        // The proposed name is built from the date and the member number in Text6: 14-03-2026 and
        // 90871 give X_14032026_90871.TXT. MCX puts the year first and leaves the number out:
        // Trd20260314.Csv.
        QCOMPARE(text(f, QStringLiteral("TxtFileName")), QStringLiteral("D:\\TRADES\\X_14032026_90871.TXT"));
        set(f, QStringLiteral("Combo1"), QStringLiteral("MCX"));
        f.fillExchangeDefaults();
        QCOMPARE(text(f, QStringLiteral("TxtFileName")), QStringLiteral("D:\\TRADES\\Trd20260314.Csv"));
        // MCX unticks the speedy import. The TR01 step below needs that, as a tick shows as its
        // doing only on a box that was clear.
        QVERIFY(!child<QCheckBox>(f, QStringLiteral("Check3"))->isChecked());
        // "TR01 File" ticks the speedy import; "Admin NOTIS" shows the unattended import.
        f.chooseFileType(FileType::Tr01);
        QVERIFY(child<QCheckBox>(f, QStringLiteral("Check3"))->isChecked());
        f.chooseFileType(FileType::AdminNotis);
        QVERIFY(child<QGroupBox>(f, QStringLiteral("Frame2"))->isVisibleTo(&f));
        f.chooseFileType(FileType::Greek);
        QVERIFY(child<QGroupBox>(f, QStringLiteral("Frame2"))->isVisibleTo(&f));
    }

    // The blocks build on each other: a cancelled import leaves nothing, the second run books the
    // file, the third finds it booked already, and the last part changes the date and exchange
    // under the results still on show.
    void importThroughTheWindow()
    {
        Window w;
        mapFormTerminals(w.c);
        FrmFAndOTradeImport f(w.session);
        set(f, QStringLiteral("Text1"), QStringLiteral("15-12-2026"));
        f.fillExchangeDefaults();
        set(f, QStringLiteral("TxtFileName"), tradeFixture(QStringLiteral("X_15122026_90871.TXT")));
        {
            ScopedRecorder rec;
            // One answer for one question, and it cancels. The later blocks give no answers, and
            // there the recorder confirms.
            rec.answers = {false};
            child<QPushButton>(f, QStringLiteral("Command3"))->click();
            // The question used to read "Trade Imported Successfully" with Yes and No,
            // and the cancelled run's counts stayed in the window.
            QCOMPARE(rec.texts(), QStringList({"Commit 7 trades of 15-12-2026?", "Trade Import is Cancelled!"}));
            QCOMPARE(rec.shown.first().buttons, Messages::Answers::OkCancel);
            // A message shown inside a transaction would keep the database's locks for as long as
            // the operator takes to answer.
            QVERIFY(rec.shownInsideTransaction().isEmpty());
            QCOMPARE(w.c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 0);
            QCOMPARE(text(f, QStringLiteral("Text4")), QString());
            QCOMPARE(text(f, QStringLiteral("Text5")), QString());
        }
        {
            // The speedy import's count box shows the clients given brokerage,
            // never the trades imported (it showed 7): with "Calculate
            // Brokerage" ticked and every trade booked, the 5 clients of the
            // 7 trades (it showed 0).
            ScopedRecorder rec;
            child<QCheckBox>(f, QStringLiteral("Check1"))->setChecked(true);
            child<QPushButton>(f, QStringLiteral("Command3"))->click();
            QCOMPARE(rec.texts(), QStringList({"Commit 7 trades of 15-12-2026?"}));
            QCOMPARE(rec.shown.first().title, QStringLiteral("Confirm"));
            QVERIFY(rec.shownInsideTransaction().isEmpty());
            QCOMPARE(w.c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 14);
            QCOMPARE(text(f, QStringLiteral("Text4")), QStringLiteral("5"));
            // Unticked before the next run, so that the 5 still in Text4 afterwards can only be
            // the old count left alone.
            child<QCheckBox>(f, QStringLiteral("Check1"))->setChecked(false);
            // "Commit 7 trades" then "14 rows booked" read as a doubled import
            QCOMPARE(child<QLabel>(f, QStringLiteral("Label8"))->text(),
                     QStringLiteral("Trades transferred: 7 trades booked, each with its contra row (14 rows)"));
        }
        {
            // The same file again used to be "imported successfully", nothing
            // imported; and then named nobody: it says whose import the day's
            // last was, and when.
            ScopedRecorder rec;
            child<QPushButton>(f, QStringLiteral("Command3"))->click();
            QCOMPARE(rec.texts().size(), 1);
            // The first line says whose import it was, the second where the list is. Only the
            // start of the first is compared, because the time after it differs from run to run.
            const QStringList said = rec.texts().first().split(QLatin1Char('\n'));
            QVERIFY2(said.first().startsWith(QStringLiteral("7 trades already imported: nothing new in the file. NSE 15-12-2026 was last imported by ADMIN on ")),
                     qPrintable(said.first()));
            QVERIFY(said.value(1).startsWith(QStringLiteral("They are listed in ")));
            // "They are listed in " is 19 characters long; what follows is the path of the list.
            QFile listed(said.value(1).mid(19));
            QVERIFY(listed.open(QIODevice::ReadOnly));
            QCOMPARE(listed.readAll().count("-> already imported"), 7);
            QCOMPARE(w.c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 14);
            // Without "Calculate Brokerage" the boxes keep what they showed
            // (before, the imported and rejected trades: 0 and 7).
            QCOMPARE(text(f, QStringLiteral("Text4")), QStringLiteral("5"));
            QCOMPARE(text(f, QStringLiteral("Text5")), QString());
            // each run again wrote another reject file: one list per file and day
            const QDir rejects(QFileInfo(listed).path());
            // Hidden files are listed as well, so that a second list written under a hidden name
            // would also be noticed.
            const QStringList before = rejects.entryList(QDir::Files | QDir::Hidden);
            rec.clear();
            child<QPushButton>(f, QStringLiteral("Command3"))->click();
            QCOMPARE(rec.texts().first().split(QLatin1Char('\n')).value(1), said.value(1));
            QCOMPARE(rejects.entryList(QDir::Files | QDir::Hidden), before);
            // The name carries the exchange, the day and the trade file's own name, so a repeated
            // run arrives at the same file again.
            QVERIFY2(QFileInfo(listed).fileName().contains(QStringLiteral("_NSE_15122026_X_15122026_90871.TXT")),
                     qPrintable(QFileInfo(listed).fileName()));
        }
        // Another date or exchange chosen, the last run's status and counts
        // stayed as if they were of it, before anything ran.
        for (const auto &[box, value] : {std::pair("Text1", "16-12-2026"), std::pair("Combo1", "MCX")}) {
            // The first turn has already emptied both controls. They are filled by hand for the
            // second, or the exchange's own clearing would have nothing to clear and the checks
            // would pass without it.
            if (QLatin1String(box) == QLatin1String("Combo1")) {
                child<QLabel>(f, QStringLiteral("Label8"))->setText(QStringLiteral("Trades transferred: 7 trades booked"));
                set(f, QStringLiteral("Text4"), QStringLiteral("5"));
            }
            QVERIFY(!text(f, QStringLiteral("Text4")).isEmpty());
            set(f, QString::fromLatin1(box), QString::fromLatin1(value));
            QCOMPARE(text(f, QStringLiteral("Label8")), QString());
            QCOMPARE(text(f, QStringLiteral("Text4")), QString());
        }
    }

    void refusalShowsTheMissingCodes()
    {
        Window w;
        FrmFAndOTradeImport f(w.session);
        set(f, QStringLiteral("Text1"), QStringLiteral("15-12-2026"));
        f.fillExchangeDefaults();
        set(f, QStringLiteral("TxtFileName"), tradeFixture(QStringLiteral("X_15122026_90871.TXT")));
        ScopedRecorder rec;
        child<QPushButton>(f, QStringLiteral("Command3"))->click();
        QCOMPARE(rec.texts(), QStringList({"Blank Client Code Exist! Transfer is Cancelled"}));
        QCOMPARE(rec.shown.first().title, QStringLiteral("Validate"));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        auto *grid = child<ui::Grid>(f, QStringLiteral("Grid1"));
        // A grid's rows include its heading: 4 rows are the heading and three missing codes, and
        // row 1 is the first code.
        QCOMPARE(grid->rows(), 4);
        QCOMPARE(grid->cellText(1, 1), QStringLiteral("AB77"));
        QCOMPARE(w.c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 0);
        // The codes checked before anything runs.
        rec.clear();
        set(f, QStringLiteral("Text2"), QString());
        // The terminals are still unmapped, so getting this message instead of the one about blank
        // client codes shows that the pro code is checked before the file's codes.
        child<QPushButton>(f, QStringLiteral("Command3"))->click();
        QCOMPARE(rec.texts(), QStringList({"Pro A/c Code is Missing!"}));
    }

    // Another login's program holding the readers' bytes of the company
    // file's "-shm" stopped every statement of an import, each told as
    // "Database Service Not Started!" (18 of one run). The run waits for the
    // holder, and gives up naming it, once, having posted nothing.
    void anImportKeptFromReadingSaysWhoKeepsItOnce()
    {
        if (TestDb::onPostgres())
            QSKIP("a server's company has no file to lock");
        Window w;
        mapFormTerminals(w.c);
        FrmFAndOTradeImport f(w.session);
        set(f, QStringLiteral("Text1"), QStringLiteral("15-12-2026"));
        f.fillExchangeDefaults();
        set(f, QStringLiteral("TxtFileName"), tradeFixture(QStringLiteral("X_15122026_90871.TXT")));
        HoldingOperator holding(w.c.testDb(), QStringLiteral("holdIndexBytes"), {QStringLiteral("posix"), QStringLiteral("123"), QStringLiteral("5")});
        // Checked before the import starts: if the other process held nothing, the run would meet
        // no lock and the message below would not be put to the test.
        QVERIFY2(holding.holds(), qPrintable(holding.output()));
        // The shorter wait makes the run give up soon. The setting is not the window's own and
        // would last beyond this test, so a scope guard puts 30000 back; a failing QCOMPARE
        // returns from the function at once, and the guard still runs then.
        db::setLockWait(300);
        const auto restore = qScopeGuard([] { db::setLockWait(30000); });
        ScopedRecorder rec;
        child<QPushButton>(f, QStringLiteral("Command3"))->click();
        // The list holds exactly one text, so a second message from any later statement would fail
        // here. The holder is this same program run as a child, and its name is cut to 15
        // characters because that is as much as Linux keeps of a process name.
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("The company file is still kept from its readers by process %1 (%2): nothing was posted. "
                                                         "Run it again when that session has ended.")
                                              .arg(holding.process())
                                              .arg(QFileInfo(selfPath()).fileName().left(15))});
        // Comes before the count, which has to read the company file itself and needs the holder
        // gone.
        QVERIFY2(holding.ended(), qPrintable(holding.output()));
        QCOMPARE(w.c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 0);
    }

    // The unattended import starts only with a countdown: minutes of 0, or
    // no number, used to start a timer that never imported.
    void unattendedTimer_data()
    {
        QTest::addColumn<QString>("minutes");
        // The countdown expected after a reload; 0 stands for minutes that Start must refuse.
        QTest::addColumn<int>("seconds");
        QTest::newRow("0 refused") << "0" << 0;
        QTest::newRow("not a number refused") << "abc" << 0;
        QTest::newRow("negative refused") << "-1" << 0;
        QTest::newRow("half a minute") << "0.5" << 30;
        // 0.075 minutes are exactly 4.5 seconds. Rounding half to even gives 4, where rounding
        // half up would give 5.
        QTest::newRow("4.5 seconds round half to even") << "0.075" << 4;
        QTest::newRow("two minutes") << "2" << 120;
    }
    void unattendedTimer()
    {
        QFETCH(QString, minutes);
        QFETCH(int, seconds);
        Window w;
        FrmFAndOTradeImport f(w.session);
        f.chooseFileType(FileType::AdminNotis);
        set(f, QStringLiteral("Text8"), minutes);
        // Changed minutes take effect at the next reload of the countdown.
        QCOMPARE(f.secondsToNextImport(), 60);
        ScopedRecorder rec;
        child<QPushButton>(f, QStringLiteral("Command7"))->click();
        auto *timer = child<QTimer>(f, QStringLiteral("TradeTimer"));
        // A refused start has to leave the window as it was: one message, no running timer and no
        // quiet mode. Nothing further applies to such a row.
        if (seconds == 0) {
            QCOMPARE(rec.texts(), QStringList({"Set the minutes between imports: a number above 0."}));
            QVERIFY(!timer->isActive());
            QVERIFY(!f.quietMode());
            return;
        }
        QVERIFY(rec.texts().isEmpty());
        QVERIFY(f.quietMode());
        QVERIFY(timer->isActive());
        // Pause hands the window back to the operator: quiet mode ends.
        child<QPushButton>(f, QStringLiteral("Command6"))->click();
        QVERIFY(!timer->isActive());
        QVERIFY(!f.quietMode());
        QCOMPARE(child<QPushButton>(f, QStringLiteral("Command6"))->text(), QStringLiteral("Resume"));
        child<QPushButton>(f, QStringLiteral("Command6"))->click();
        QVERIFY(timer->isActive());
        QVERIFY(f.quietMode());
        // The ticks are called directly instead of waiting for the timer. Pause and Resume have
        // not touched the count, so 59 ticks bring 60 down to 1 and the next one imports.
        for (int i = 0; i < 59; ++i)
            f.tickCountdown();
        QCOMPARE(text(f, QStringLiteral("Label13")), QStringLiteral("Next Import will start in: 1"));
        f.tickCountdown(); // the import runs (no file: refused), then the countdown reloads
        // Only this reload takes the minutes from Text8; until now the countdown ran from the 60
        // the form opened with.
        QCOMPARE(f.secondsToNextImport(), seconds);
        QCOMPARE(text(f, QStringLiteral("Label13")), QStringLiteral("Next Import will start in: %1").arg(seconds));
        // Minutes cleared meanwhile stop the timer at the reload, visibly.
        set(f, QStringLiteral("Text8"), QStringLiteral("0"));
        // One full countdown at the old minutes, for instance 4 ticks for 0.075. The last tick
        // reloads, finds 0 in Text8 and stops the timer.
        for (int i = 0; i < seconds; ++i)
            f.tickCountdown();
        QVERIFY(!timer->isActive());
        QVERIFY(!f.quietMode());
        QVERIFY(text(f, QStringLiteral("Label13")).contains(QStringLiteral("off")));
    }

    // Start imports at once and restarts the countdown; each timed import
    // commits what it imported, and a refused one keeps nothing.
    void timedImportsCommitOnlyWhatTheyImport()
    {
        Window w;
        mapFormTerminals(w.c);
        QTemporaryDir dir;
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        FrmFAndOTradeImport f(w.session);
        int recalculations = 0;
        // A counter takes the place of the real recalculation, so the test can tell how often it
        // is called.
        f.setRecalculation([&recalculations](db::Database &, const ImportRequest &) { ++recalculations; });
        set(f, QStringLiteral("Text1"), QStringLiteral("15-12-2026"));
        f.fillExchangeDefaults();
        f.chooseFileType(FileType::AdminNotis);
        QFile file(QDir(dir.path()).filePath(QStringLiteral("notis.csv")));
        QVERIFY(QFile::copy(tradeFixture(QStringLiteral("NOTIS_15122026.csv")), file.fileName()));
        // QFile::copy carries the fixture's permissions over, and a read-only fixture would give a
        // copy that the writes below could not open.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        set(f, QStringLiteral("TxtFileName"), file.fileName());
        set(f, QStringLiteral("Text8"), QStringLiteral("0.0167")); // one second
        ScopedRecorder rec;
        child<QPushButton>(f, QStringLiteral("Command4"))->click();
        QVERIFY(rec.texts().isEmpty()); // committed without a question
        // Four trades, each with its contra row.
        QCOMPARE(w.c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 8);
        // 0.0167 minutes are 1.002 seconds, rounded to 1. With a countdown of 1, each
        // tickCountdown below runs an import.
        QCOMPARE(f.secondsToNextImport(), 1);
        QVERIFY(child<QTimer>(f, QStringLiteral("TradeTimer"))->isActive());

        // The file grew: the first tick imports its new trade.
        QVERIFY(file.open(QIODevice::Append));
        // A new trade number and order number, on a terminal and client the company knows. The
        // four earlier trades are still in the file and must not be booked again, so the count
        // goes from 8 to 10 and not to 18.
        file.write("3007,11,FUTCUR,USDINR,29 DEC 2026,,XX,,,,,202,,1,2,83.30,,C002,90871,,,15 Dec 2026,"
                   "15 Dec 2026 10:25:00,1000000000022351,,15 Dec 2026 10:24:30,\n");
        file.close();
        f.tickCountdown();
        QVERIFY2(f.lastOutcome().ok(), qPrintable(f.lastOutcome().message));
        QVERIFY(rec.texts().isEmpty());
        QCOMPARE(w.c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 10);

        // Another day's file: the second tick is refused and keeps nothing.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Truncating drops the earlier trades, so the file's one trade is of 16 Dec while the
        // window still stands on 15-12-2026.
        file.write("3008,11,FUTCUR,USDINR,29 DEC 2026,,XX,,,,,202,,1,2,83.30,,C002,90871,,,16 Dec 2026,"
                   "16 Dec 2026 10:25:00,1000000000022352,,16 Dec 2026 10:24:30,\n");
        file.close();
        // The legs are counted as well as the trades, since an import writes both: rows left in
        // either would show that the refused run kept something.
        const QString legs = QString::number(w.c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS}")));
        f.tickCountdown();
        // The variable belongs to the whole process, so it is removed before the temporary folder
        // it names goes away.
        qunsetenv("KOVRA_HOME");
        QCOMPARE(f.lastOutcome().kind, ImportOutcome::Kind::Refused);
        QCOMPARE(rec.texts(), QStringList({"File Doesn't belong to given date"}));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(w.c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 10);
        QCOMPARE(QString::number(w.c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS}"))), legs);
        // Start, the tick that booked and the tick that was refused make three: a refused run is
        // counted too.
        QCOMPARE(recalculations, 3);
        // A refusal does not end the unattended import; the next countdown tries the file again.
        QVERIFY(child<QTimer>(f, QStringLiteral("TradeTimer"))->isActive());
    }

    void tradeIgnoreWindow()
    {
        Window w;
        FrmFAndOTradeImport f(w.session);
        child<QAction>(f, QStringLiteral("m_trdignr"))->trigger();
        // The dialog is a child of the import form and has a Text1 and Combo1 of its own. The
        // searches below therefore start at the dialog, not at the form.
        auto *t = f.findChild<trd_ignore *>();
        QVERIFY(t);
        QVERIFY(!t->isModal());
        ScopedRecorder rec;
        child<QPushButton>(*t, QStringLiteral("Command2"))->click();
        QCOMPARE(rec.texts(), QStringList({"TMID is Mandatory."}));
        rec.clear();
        set(*t, QStringLiteral("Text1"), QStringLiteral("90871"));
        set(*t, QStringLiteral("Text2"), QStringLiteral("IGN1"));
        child<QPushButton>(*t, QStringLiteral("Command2"))->click();
        QCOMPARE(rec.texts(), QStringList({"Updated Successfully"}));
        QCOMPARE(text(*t, QStringLiteral("Text1")), QString());
        QCOMPARE(text(*t, QStringLiteral("Combo1")), QStringLiteral("BSE")); // kept for the next pair
        auto *grid = child<ui::Grid>(*t, QStringLiteral("Grid1"));
        // The heading and the one pair just saved; after the deletion below only the heading is
        // left.
        QCOMPARE(grid->rows(), 2);
        QCOMPARE(grid->cellText(1, 2), QStringLiteral("IGN1"));
        // The model does not count the heading: its row 0 is the pair that cellText reads as row
        // 1.
        grid->setCurrentIndex(grid->model()->index(0, 0));
        child<QPushButton>(*t, QStringLiteral("Command3"))->click();
        QCOMPARE(grid->rows(), 1);
        QCOMPARE(w.c.count(QStringLiteral("SELECT COUNT(*) FROM {TRADEIGNORE}")), 0);
    }

    void duplicateAndFlagWindows()
    {
        Window w;
        // Terminal 101 is given to two clients on purpose. The duplicate check reports the code
        // once, so its grid has the heading and one row.
        w.c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
        w.c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C002"));
        Dup_Check d(w.session, QStringLiteral("NSE"));
        child<QRadioButton>(d, QStringLiteral("Option3"))->click();
        child<QPushButton>(d, QStringLiteral("Command1"))->click();
        auto *grid = child<ui::Grid>(d, QStringLiteral("Grid1"));
        QCOMPARE(grid->rows(), 2);
        QCOMPARE(grid->cellText(0, 1), QStringLiteral("BRANCHCODE"));
        QCOMPARE(grid->cellText(1, 1), QStringLiteral("101"));
        child<QRadioButton>(d, QStringLiteral("Option5"))->click();
        QCOMPARE(text(d, QStringLiteral("Text1")), QStringLiteral("16-06-2025"));

        Active_Passive_Imp a(w.session);
        QTemporaryDir dir;
        set(a, QStringLiteral("TxtFileName"), writeText(dir.path(), QStringLiteral("CD_APFLAG_NS20261215.csv"), "H\nFUTCUR,U,E,1,2,P\n"));
        ScopedRecorder rec;
        child<QPushButton>(a, QStringLiteral("CmdImport"))->click();
        // The heading line "H" is not counted: the file has two lines and one of them is data.
        QCOMPARE(rec.texts(), QStringList({"Successfully Imported the File\n1 line read"}));
        QCOMPARE(rec.shown.first().title, QStringLiteral("Import"));
        QCOMPARE(text(a, QStringLiteral("Label4")), QStringLiteral("1"));
        rec.clear();
        set(a, QStringLiteral("TxtFileName"), writeText(dir.path(), QStringLiteral("CD_APFLAG_NS20261215.csv"), "H\nFUTCUR,U,E,x,2,P\n"));
        child<QPushButton>(a, QStringLiteral("CmdImport"))->click();
        QCOMPARE(rec.shown.size(), 1);
        QCOMPARE(rec.shown.first().title, QStringLiteral("Error"));
        QCOMPARE(rec.shown.first().icon, Messages::Icon::Critical);
        QVERIFY(rec.last().startsWith(QStringLiteral("Line 2:")));
        // The row of the first import is still there alone: the failed file neither added to it
        // nor removed it.
        QCOMPARE(w.c.count(QStringLiteral("SELECT COUNT(*) FROM {TRN_ACTIVEPASSIVE}")), 1);
    }

};

// The .moc include after this is needed because a class with Q_OBJECT is declared in a .cpp file,
// where its generated code has to be compiled along with it.
KOVRA_TEST(ImportFormsTest)
#include "ImportFormsTest.moc"
