#include "SameDayRace.h"
#include "RunWays.h"
#include "ShellFixture.h"
#include "TestMain.h"

#include "core/Counted.h"
#include "db/Dialect.h"
#include "core/Settings.h"

#include "app/ShellRules.h"
#include "app/forms/AboutForms.h"
#include "common/DayLock.h"
#include "schema/Schema.h"
#include "ui/FormKit.h"
#include "ui/MessageBoxes.h"
#include "ui/WaitGate.h"
#include "ui/WorkArea.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QPointer>
#include <QStatusBar>
#include <QPushButton>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QFile>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QComboBox>
#include <QMenuBar>
#include <QToolBar>

#include <atomic>
#include <chrono>
#include <thread>

using namespace kovra;
using namespace kovra::app;
using kovra::test::Driver;
using kovra::test::ShellFixture;

namespace {

int opened = 0;

// A window registered under a menu item, as a later subsystem registers its own.
class HolidayStandIn : public QWidget {
public:
    explicit HolidayStandIn(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("Holiday")); ++opened; }
};

// A window of a later subsystem built on the kit: a box to type into and a
// button whose run does what the test says.
class KitStandIn : public QWidget {
public:
    explicit KitStandIn(QWidget *parent) : QWidget(parent)
    {
        kit.field(ui::Field::text(QStringLiteral("Text1"), QStringLiteral("Name")));
        kit.button({QStringLiteral("Command1"), QStringLiteral("Run(F9)"), Qt::Key_F9, [this] {
                        if (onRun)
                            onRun();
                    }});
        kit.build();
    }
    ui::FormKit kit{this, QStringLiteral("Branch Maintenance")};
    std::function<void()> onRun;
};
QPointer<KitStandIn> kitStandIn;

// A window whose run works off the window's thread, saying "holding the
// day", until the test lets it finish or its operator stops it; its boxes
// hold a run's choices, not typed work.
class RunStandIn : public QWidget {
public:
    RunStandIn(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
    {
        kit.field(ui::Field::text(QStringLiteral("Text1"), QStringLiteral("Client")));
        kit.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { run(); }});
        kit.button(ui::Button::exit(QStringLiteral("Command2")));
        kit.exitsWithoutAsking(ui::Holds::Criteria);
        kit.build();
    }
    void run()
    {
        kit.runOffThread(m_session.db(), QStringLiteral("The range posting was stopped: nothing was posted."),
                         [go = released](db::Database &db, const ui::RunSteps &steps) {
                             steps.say(QStringLiteral("holding the day"));
                             while (!go->load()) {
                                 steps.say(QStringLiteral("holding the day"));
                                 db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARA}"));
                                 std::this_thread::sleep_for(std::chrono::milliseconds(2));
                             }
                         });
        // a run that asks: its question between its stages, its writing after it
        if (staged) {
            if (!Messages::current().ask(QStringLiteral("Keep the day's bills?"), QStringLiteral("Message"), Messages::Answers::KeepOrUndo))
                return;
            kit.runOffThread(m_session.db(), QStringLiteral("The range posting was stopped: nothing was posted."),
                             [wrote = wrote](db::Database &, const ui::RunSteps &steps) {
                                 steps.say(QStringLiteral("keeping the day"));
                                 wrote->store(true);
                             });
        }
        Messages::current().information(QStringLiteral("Range posted."));
    }
    ui::FormKit kit{this, QStringLiteral("Range Posting")};
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
    bool staged = false;
    std::shared_ptr<std::atomic<bool>> wrote = std::make_shared<std::atomic<bool>>(false);

private:
    Session &m_session;
};
QPointer<RunStandIn> runStandIn;

// The main window logged in (through the driver) and shown, the stand-in
// open in it: false when it did not open.
bool showWithStandIn(Main &m)
{
    m.setMachine(test::testMachine());
    m.startUp();
    m.show();
    m.openMenuItem(QStringLiteral("kovra_kit_stand_in"));
    return kitStandIn != nullptr;
}

std::unique_ptr<Main> adminWindow()
{
    Driver d;
    auto runner = d.install();
    auto m = std::make_unique<Main>();
    m->setMachine(test::testMachine());
    m->startUp();
    return m;
}

// The main window of the company's batch machine (10.0.0.7, the test
// machine), logged in as ADMIN, whose scheduled batch falls due at `time`.
std::unique_ptr<Main> batchMachineWindow(ShellFixture &f, const char *time)
{
    f.db().exec(QStringLiteral("UPDATE {CUPARA} SET LOCAL_IP_DAV = '10.0.0.7', BATCH_TIME_DAV = ? WHERE EXCHANGE = 'NSE'"),
                {QString::fromLatin1(time)});
    qputenv("KOVRA_USESCHEDULEDBATCH", "1");
    auto m = adminWindow();
    qunsetenv("KOVRA_USESCHEDULEDBATCH");
    return m;
}

const QDate kBilledDay{2025, 6, 16};

// OPER2 billing NSE's day in another process.
int billNseDay(const QStringList &args)
{
    return test::holdOperator(args, [](db::Database &db) {
        LockDay(db, DayRun::Bills, QStringLiteral("NSE"), kBilledDay, QStringLiteral("OPER2"));
    });
}

} // namespace

KOVRA_CHILD(billNseDay, billNseDay)
KOVRA_REGISTER_FORM("m_holiday", [](Session &, QWidget *parent) -> QWidget * { return new HolidayStandIn(parent); });
KOVRA_REGISTER_FORM("kovra_kit_stand_in", [](Session &, QWidget *parent) -> QWidget * { return kitStandIn = new KitStandIn(parent); });
KOVRA_REGISTER_FORM("kovra_run_stand_in", [](Session &s, QWidget *parent) -> QWidget * { return runStandIn = new RunStandIn(s, parent); });

class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuItemsFollowTheirForms()
    {
        ShellFixture f;
        ScopedRecorder rec;
        auto m = adminWindow();
        QAction *missing = m->menuAction(QStringLiteral("m_contspec"));
        if (!ui::hasForm(QStringLiteral("m_contspec"))) {
            QVERIFY(!missing->isEnabled());
            QCOMPARE(missing->toolTip(), QStringLiteral("Not available in this version"));
        }
        QVERIFY(!m->menuAction(QStringLiteral("m_paycont1"))->isVisible());
        QVERIFY(!m->menuAction(QStringLiteral("m_blank"))->isEnabled());
        QVERIFY(m->menuAction(QStringLiteral("m_stupd"))->isEnabled());

        QAction *holiday = m->menuAction(QStringLiteral("m_holiday"));
        QVERIFY(holiday->isEnabled());
        opened = 0;
        holiday->trigger();
        holiday->trigger();
        QCOMPARE(opened, 1); // the second click brings the same window forward
        auto *area = m->findChild<QMdiArea *>(QStringLiteral("MdiArea"));
        auto *window = area->findChild<QWidget *>(QStringLiteral("Holiday"));
        QVERIFY(window);
        // once closed, the next click makes a fresh window
        const int frames = area->subWindowList().size();
        window->close();
        QTRY_COMPARE(area->subWindowList().size(), frames - 1);
        holiday->trigger();
        QCOMPARE(opened, 2);
    }

    // Start Updation says what it will do and asks first; its last message
    // says what it did, and what it left for a later run.
    void startUpdation()
    {
        ShellFixture f;
        ScopedRecorder rec;
        auto m = adminWindow();
        const auto run = [&](bool answer) {
            rec.clear();
            rec.answers = {answer};
            m->menuAction(QStringLiteral("m_stupd"))->trigger();
            return rec.shown;
        };
        // a schema that has everything: nothing to ask
        auto shown = run(true);
        QCOMPARE(shown.size(), 1);
        QVERIFY(!shown.first().question);
        QCOMPARE(shown.first().text, QStringLiteral("Updations Completed Successfully"));
        QCOMPARE(shown.first().title, QStringLiteral("Validate"));
        QVERIFY(schema::upgrade(f.db()).isEmpty());

        // a step an older company still needs: asked, and "No" leaves it undone
        f.db().exec(QStringLiteral("DELETE FROM {UPDATION_STEPS} WHERE STEP_NO = 11"));
        f.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('OLD01', 'OLDER CLIENT')"));
        f.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET ACTIVEFLAG = '1'"));
        const int clients = f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST}")).toInt();
        const QString stepQuestion = QStringLiteral("Start Updation brings the company's tables up to this version of the program:\n"
                                                    "1 data step to run on the values of an older release\n\nStart the updation?");
        shown = run(false);
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().question);
        QCOMPARE(shown.first().title, QStringLiteral("Start Updation"));
        QCOMPARE(shown.first().text, stepQuestion);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT MIN(ACTIVEFLAG) FROM {CUPARTYMST}")).toString(), QStringLiteral("1"));
        // "Yes" runs it, and the message counts it
        shown = run(true);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.first().text, stepQuestion);
        QCOMPARE(shown.last().text, QStringLiteral("Updations Completed Successfully\n1 data step run on the values of an older release (%1)")
                                        .arg(clients == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(clients)));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT MIN(ACTIVEFLAG) FROM {CUPARTYMST}")).toString(), QStringLiteral("1000"));

        // a state's GST heads are added on every exchange, once
        f.db().exec(QStringLiteral("INSERT INTO {GSTSTATEMST} (CODE, NAME, UT) VALUES ('27', 'MAHARASHTRA', 'N')"));
        const int exchanges = f.db().scalar(QStringLiteral("SELECT COUNT(DISTINCT EXCHANGE) FROM {CUPARA}")).toInt();
        const QString heads = QStringLiteral("4 GST heads and %1 of GST heads ").arg(counted(4 * exchanges, QStringLiteral("exchange row")));
        QCOMPARE(run(true).last().text, QStringLiteral("Updations Completed Successfully\n") + heads + QStringLiteral("added"));
        QCOMPARE(rec.shown.first().text, QStringLiteral("Start Updation brings the company's tables up to this version of the program:\n")
                                              + heads + QStringLiteral("to add\n\nStart the updation?"));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST} WHERE PAR_CODE LIKE '%-27'")).toInt(), 4);
        QCOMPARE(run(true).size(), 1);

        // The question said "1 indexes, triggers or sequences made" before
        // anything was made: it says what it will do, the last message what
        // it did, in the same words.
        f.db().exec(f.db().dialect().dropIndex(f.db().schemaOf(f.db().owner()), QStringLiteral("PARTYTRN_PARTY_IDX")));
        shown = run(true);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.first().text, QStringLiteral("Start Updation brings the company's tables up to this version of the program:\n"
                                                    "1 index, trigger or sequence to make\n\nStart the updation?"));
        QCOMPARE(shown.last().text, QStringLiteral("Updations Completed Successfully\n1 index, trigger or sequence made"));

        // the default owner's tables out of reach: nothing to ask, and the
        // message says what is left instead of "Completed"
        const QString other = QStringLiteral("DF") + f.db().owner().right(6);
        qputenv("KOVRA_DEFAULTSCHEMAOWNER", other.toLatin1());
        f.db().exec(QStringLiteral("DELETE FROM {UPDATION_STEPS} WHERE STEP_NO BETWEEN 25 AND 28"));
        shown = run(true);
        qunsetenv("KOVRA_DEFAULTSCHEMAOWNER");
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, QStringLiteral("Updations done, with steps left for a later run\nNothing else was missing\n"
                                                    "The tables of %1 are not in reach: step 25, 26, 27, 28 left for a later run")
                                         .arg(other));
    }

    void noticeEveryTenthTick()
    {
        ShellFixture f;
        ScopedRecorder rec;
        auto m = adminWindow();
        auto *panel = m->findChild<QLabel *>(QStringLiteral("Panel4"));
        QVERIFY(panel->text().isEmpty());
        f.db().exec(QStringLiteral("INSERT INTO {CURRENT_STATUS} (CHNGDATE, CHNGTIME, USERID, REMARK, TRADEDATE, STATUS, EXCHANGE) "
                                   "VALUES (?, '10:15:02', 'ADMIN', 'MTMBILL', ?, 'DELETION', 'NSE')"),
                    {QDate(2020, 3, 6), QDate(2020, 3, 5)});
        f.db().exec(QStringLiteral("INSERT INTO {CURRENT_STATUS} (CHNGDATE, CHNGTIME, USERID, REMARK, TRADEDATE, STATUS, EXCHANGE) "
                                   "VALUES (?, '09:00:00', 'ADMIN', 'TRADES', ?, 'DELETION', 'NSE')"),
                    {QDate(2020, 3, 7), QDate(2020, 3, 5)});
        for (int i = 0; i < 9; ++i)
            m->checkBillDeletions();
        QVERIFY(panel->text().isEmpty());
        m->checkBillDeletions();
        QCOMPARE(panel->text(), QStringLiteral("MTM Bill Deleted of: 05-03-2020 by ADMIN on 06-03-2020(10:15:02)"));
        QCOMPARE(m->about()->Label10->text(),
                 QStringLiteral("MTMBILL Bill Deleted of: 05-03-2020 by ADMIN on 06-03-2020(10:15:02)(NSE)"));
        // a later option-bill deletion wins; a re-posted day clears the notice
        f.db().exec(QStringLiteral("INSERT INTO {CURRENT_STATUS} (CHNGDATE, CHNGTIME, USERID, REMARK, TRADEDATE, STATUS, EXCHANGE) "
                                   "VALUES (?, '11:00:00', 'OPER', 'OPTBILL', ?, 'DELETION', 'USE')"),
                    {QDate(2020, 3, 6), QDate(2020, 3, 4)});
        for (int i = 0; i < 10; ++i)
            m->checkBillDeletions();
        QVERIFY(panel->text().startsWith(QStringLiteral("OPT Bill Deleted of: 04-03-2020")));
        // rows without a change date or time never pass for the newest
        f.db().exec(QStringLiteral("INSERT INTO {CURRENT_STATUS} (CHNGDATE, CHNGTIME, USERID, REMARK, TRADEDATE, STATUS, EXCHANGE) "
                                   "VALUES (NULL, '12:00:00', 'OPER', 'MTMBILL', ?, 'DELETION', 'NSE')"),
                    {QDate(2020, 3, 3)});
        f.db().exec(QStringLiteral("INSERT INTO {CURRENT_STATUS} (CHNGDATE, CHNGTIME, USERID, REMARK, TRADEDATE, STATUS, EXCHANGE) "
                                   "VALUES (?, NULL, 'OPER', 'MTMBILL', ?, 'DELETION', 'NSE')"),
                    {QDate(2020, 3, 6), QDate(2020, 3, 2)});
        QVERIFY(billDeletionNotice(f.db()).panel.startsWith(QStringLiteral("OPT Bill Deleted of: 04-03-2020")));
        f.db().exec(QStringLiteral("DELETE FROM {CURRENT_STATUS} WHERE REMARK LIKE '%BILL'"));
        for (int i = 0; i < 10; ++i)
            m->checkBillDeletions();
        QVERIFY(panel->text().isEmpty());
        QVERIFY(m->about()->Label10->text().isEmpty());
    }

    void batchClockOnTheBatchMachine()
    {
        ShellFixture f;
        ScopedRecorder rec;
        auto m = batchMachineWindow(f, "18:30:00");
        QVERIFY(m->Timer2.isActive());
        QCOMPARE(m->about()->Text4->text(), QStringLiteral("18:30:00"));
        QVERIFY(m->about()->Label16->isVisibleTo(m->about()));
        // a batch time that is not now leaves the clock running
        int runs = 0;
        m->scheduledBatch = [&] { ++runs; };
        m->about()->Text4->setText(QStringLiteral("0"));
        m->showClockAndRunBatch();
        QCOMPARE(runs, 0);
        QVERIFY(!m->about()->Text1->text().isEmpty());
        QVERIFY(m->Timer2.isActive());
    }

    // Exit logged out at once, losing what a window held typed. Nothing typed:
    // Exit, LOG OUT and closing the window go without a question; typed
    // changes: they ask first, and No keeps the session and the window.
    void exitAsksFirstWhileAWindowHoldsTypedChanges()
    {
        ShellFixture f;
        ScopedRecorder rec;
        Driver d;
        auto runner = d.install();
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();
        const auto logouts = [&f] { return f.count(QStringLiteral("SELECT COUNT(*) FROM {SESSION_INFO} WHERE ACTION = 'LOGOUT'")); };
        m.openMenuItem(QStringLiteral("kovra_kit_stand_in"));
        QVERIFY(kitStandIn);
        rec.clear();
        m.menuAction(QStringLiteral("exit"))->trigger();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(d.companyLists, 2);
        QCOMPARE(logouts(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!kitStandIn); // closed with the session

        m.openMenuItem(QStringLiteral("kovra_kit_stand_in"));
        QTest::keyClicks(kitStandIn->findChild<QLineEdit *>(QStringLiteral("Text1")), QStringLiteral("HO"));
        for (QAction *leave : {m.menuAction(QStringLiteral("exit")), m.toolbarButton(8), static_cast<QAction *>(nullptr)}) {
            rec.clear();
            rec.answers = {false};
            if (leave)
                leave->trigger();
            else
                m.close();
            QCOMPARE(rec.shown.size(), 1);
            QVERIFY2(rec.last().startsWith(QStringLiteral("Branch Maintenance: the changes are not saved.\nDiscard the changes?")), qPrintable(rec.last()));
            QCOMPARE(d.companyLists, 2);
            QVERIFY(kitStandIn);
            QVERIFY(!m.programEnded());
        }
        // A modal window open in the work area (the menus out of use): closing
        // the main window asks for it to be closed first and logs nobody out.
        QPointer<QWidget> modal = new QWidget;
        ui::showModalWindow(modal);
        rec.clear();
        m.close();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("A window is waiting for its answer: close it first.")});
        QVERIFY(!m.programEnded());
        modal->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Yes: asked once, the windows close without asking again
        rec.clear();
        rec.answers = {true};
        m.menuAction(QStringLiteral("exit"))->trigger();
        QCOMPARE(rec.shown.size(), 1);
        QCOMPARE(d.companyLists, 3);
        QCOMPARE(logouts(), 2);
    }

    // Exit while a window's run let the windows answer (a run showing its
    // progress) closed the connection under the run: the exit waits for the
    // run to end, if the operator says so. A second LOG OUT while the
    // question was open asked it again, and once the session was logged out
    // the run's window stayed framed behind the company list.
    void exitWaitsForARunThatIsGoing()
    {
        ShellFixture f;
        struct AskedAgain : ScopedRecorder {
            std::function<void()> during;
            bool ask(const QString &text, const QString &title, Answers buttons) override
            {
                if (const auto again = std::exchange(during, {}))
                    again();
                return ScopedRecorder::ask(text, title, buttons);
            }
            Withdraw askMeanwhile(const QString &text, const QString &title, std::function<void(bool)> answered) override
            {
                if (const auto again = std::exchange(during, {}))
                    again();
                return ScopedRecorder::askMeanwhile(text, title, std::move(answered));
            }
        } rec;
        Driver d;
        auto driver = d.install();
        QStringList framedAtTheList;
        Main m;
        ui::ScopedModalRunner runner([&](QDialog &dialog) {
            if (qobject_cast<DbList *>(&dialog))
                for (QMdiSubWindow *frame : m.findChild<QMdiArea *>()->subWindowList())
                    if (!frame->isHidden() && frame->windowTitle() == QLatin1String("Branch Maintenance"))
                        framedAtTheList << frame->windowTitle();
            return d.run(dialog);
        });
        m.setMachine(test::testMachine());
        m.startUp();
        m.openMenuItem(QStringLiteral("kovra_kit_stand_in"));
        for (const bool wait : {false, true}) {
            int listsDuringTheRun = -1;
            bool connected = false;
            kitStandIn->onRun = [&] {
                m.menuAction(QStringLiteral("exit"))->trigger();
                listsDuringTheRun = d.companyLists;
                connected = bool(m.session().con3);
            };
            rec.clear();
            rec.answers = {wait};
            rec.during = [&m] { m.toolbarButton(8)->trigger(); };
            kitStandIn->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
            QCOMPARE(rec.shown.size(), 1);
            QVERIFY2(rec.last().startsWith(QStringLiteral("Branch Maintenance is still running.")), qPrintable(rec.last()));
            QCOMPARE(listsDuringTheRun, 1);
            QVERIFY(connected);
        }
        QTRY_COMPARE(d.companyLists, 2);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {SESSION_INFO} WHERE ACTION = 'LOGOUT'")), 1);
        QCOMPARE(framedAtTheList, QStringList());
    }

    // LOG OUT while a run went asked whether to log out once it had
    // finished, a box that stops nothing; the run's own question came over
    // it, centred on the same window, and once the run had ended it stayed
    // up, about a run that was no more. It stands aside while the run's
    // question stands, and goes with the run. Unanswered then, it dropped the
    // LOG OUT without a word (it stood a tenth of a second between a run's
    // question and its result): the operator is logged out once the run has
    // finished, as a LOG OUT with no run going does; No keeps them in.
    void theStillRunningQuestionGoesWithItsRun_data()
    {
        QTest::addColumn<bool>("no");
        QTest::newRow("unanswered: logged out once the run has finished") << false;
        QTest::newRow("answered No: still logged in") << true;
    }
    void theStillRunningQuestionGoesWithItsRun()
    {
        QFETCH(bool, no);
        // An earlier test's program end asked the application to quit, which
        // every box's own loop would obey at once: the application's loop
        // takes the request.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        ShellFixture f;
        ui::MessageBoxes boxes;
        Messages *previous = &Messages::current();
        Messages::install(&boxes);
        const auto restored = qScopeGuard([previous] { Messages::install(previous); });
        Driver d;
        auto driver = d.install();
        Main m;
        QVERIFY(showWithStandIn(m));
        const auto standing = [] {
            QList<QMessageBox *> out;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                    out << b;
            return out;
        };
        QPointer<QMessageBox> still;
        QStringList underTheRunsQuestion;
        // the operator answers the run's question once it stands
        QTimer answering;
        connect(&answering, &QTimer::timeout, &m, [&] {
            auto *asked = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!asked || !asked->isVisible())
                return;
            answering.stop();
            for (QMessageBox *b : standing())
                underTheRunsQuestion << b->text();
            asked->done(QMessageBox::Yes);
        });
        kitStandIn->onRun = [&] {
            m.toolbarButton(8)->trigger(); // LOG OUT
            still = standing().value(0);
            answering.start(20);
            Messages::current().ask(QStringLiteral("Keep the day's bills?"), QStringLiteral("Confirm"));
            // the run goes on: the question stands again
            QVERIFY(still && still->isVisible());
            if (no)
                still->button(QMessageBox::No)->click();
        };
        kitStandIn->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QVERIFY(still);
        QVERIFY2(still->text().startsWith(QStringLiteral("Branch Maintenance is still running.\nYes: you are logged out once it has finished.")),
                 qPrintable(still->text()));
        QCOMPARE(underTheRunsQuestion, QStringList{QStringLiteral("Keep the day's bills?")});
        QTRY_VERIFY2(!still, "the question stood once the run had ended");
        if (!no) {
            QTRY_COMPARE(d.companyLists, 2);
            QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {SESSION_INFO} WHERE ACTION = 'LOGOUT'")), 1);
            return;
        }
        QTest::qWait(300);
        QVERIFY(!m.programEnded());
        QVERIFY(m.session().con3);
        QCOMPARE(d.companyLists, 1);
    }

    // A run working off the window's thread: every way out asks at once, the
    // run going on meanwhile, and the answer is kept. Yes to the run's own
    // ways out (Esc, its Exit, its frame's close) ends it where it is, says
    // so and closes the window without asking again about its choices; Yes
    // to LOG OUT logs out once the run has finished; No lets it finish.
    void everyWayOutOfARunOffTheThreadAsksAtOnce_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("yes");
        for (const char *way : {"Esc", "Exit", "frame", "LOG OUT", "menu Exit", "main window's close"})
            for (const bool yes : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromLatin1(way), yes ? QStringLiteral("Yes") : QStringLiteral("No"))))
                    << QString::fromLatin1(way) << yes;
    }
    void everyWayOutOfARunOffTheThreadAsksAtOnce()
    {
        QFETCH(QString, way);
        QFETCH(bool, yes);
        // (an earlier row's program end asked the application to quit: its loop takes it)
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        ShellFixture f;
        ScopedRecorder rec;
        Driver d;
        auto driver = d.install();
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();
        m.show();
        m.openMenuItem(QStringLiteral("kovra_run_stand_in"));
        QVERIFY(runStandIn);
        const QPointer<RunStandIn> window(runStandIn);
        QTest::keyClicks(window->findChild<QLineEdit *>(QStringLiteral("Text1")), QStringLiteral("C0001"));
        const bool ownWay = way == QLatin1String("Esc") || way == QLatin1String("Exit") || way == QLatin1String("frame");
        test::WayOutDuringRun during(&m, window->kit, rec, [&] {
            rec.answers = {yes};
            if (way == QLatin1String("Esc"))
                QTest::keyClick(window->findChild<QLineEdit *>(QStringLiteral("Text1")), Qt::Key_Escape);
            else if (way == QLatin1String("Exit"))
                QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
            else if (way == QLatin1String("frame"))
                ui::frameOf(window)->close();
            else if (way == QLatin1String("LOG OUT"))
                QTest::mouseClick(m.findChild<QToolBar *>(QStringLiteral("Toolbar1"))->widgetForAction(m.toolbarButton(8)), Qt::LeftButton);
            else if (way == QLatin1String("menu Exit"))
                m.menuAction(QStringLiteral("exit"))->trigger();
            else
                m.close();
        }, [&] {
            // the answer given, the run goes on until it ends or is stopped
            if (!ownWay || !yes)
                window->released->store(true);
        });
        window->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        during.stop();
        const bool pressed = during.pressed, busy = during.busy;
        const QString line = during.line, askedWhileWorking = during.askedWhileWorking;
        QVERIFY(pressed);
        QCOMPARE(line, QStringLiteral("Working: holding the day"));
        QVERIFY(busy);
        if (ownWay) {
            QCOMPARE(askedWhileWorking, QStringLiteral("Range Posting is running (Working: holding the day).\nStop its run and close the window? "
                                                       "Yes: what the run has not finished is undone and the window closes. No: the run goes on."));
        } else {
            const QString then = way == QLatin1String("main window's close") ? QStringLiteral("the program ends") : QStringLiteral("you are logged out");
            QCOMPARE(askedWhileWorking, QStringLiteral("Range Posting is still running.\nYes: %1 once it has finished. No: you stay logged in.").arg(then));
        }
        QCOMPARE(rec.shown.size(), 2);
        QCOMPARE(rec.last(), ownWay && yes ? QStringLiteral("The range posting was stopped: nothing was posted.") : QStringLiteral("Range posted."));
        QVERIFY(!QApplication::overrideCursor());
        if (ownWay) {
            // closed without "Discard the changes?" once stopped; open and as before the run else
            QTRY_COMPARE(bool(window), !yes);
            if (!yes)
                QVERIFY(window->findChild<QPushButton *>(QStringLiteral("Command1"))->isEnabled());
            QCOMPARE(rec.shown.size(), 2);
            QVERIFY(m.session().con3);
            return;
        }
        if (!yes) {
            QTest::qWait(400);
            QVERIFY(m.session().con3);
            QVERIFY(!m.programEnded());
            return;
        }
        if (way == QLatin1String("main window's close"))
            QTRY_VERIFY(m.programEnded());
        else
            QTRY_COMPARE(d.companyLists, 2);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {SESSION_INFO} WHERE ACTION = 'LOGOUT'")), 1);
    }

    // The question about stopping a run of stages went with the stage it was
    // asked in: its Yes, given as the run asked its own question, was lost
    // and the run wrote on. It stands across the stages, and its Yes stops
    // the stages after it.
    void aStopAnsweredBetweenTheStagesHolds()
    {
        ShellFixture f;
        struct Deferred : ScopedRecorder {
            std::function<void(bool)> stop;
            Withdraw askMeanwhile(const QString &text, const QString &title, std::function<void(bool)> answered) override
            {
                shown.append({text, title, Icon::Question, true, 0});
                stop = std::move(answered);
                return [this] { stop = {}; };
            }
            bool ask(const QString &text, const QString &title, Answers buttons) override
            {
                // the operator answers the stop first, then the run's question
                if (const auto answer = std::exchange(stop, {}))
                    answer(true);
                return ScopedRecorder::ask(text, title, buttons);
            }
        } rec;
        Driver d;
        auto driver = d.install();
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();
        m.show();
        m.openMenuItem(QStringLiteral("kovra_run_stand_in"));
        QVERIFY(runStandIn);
        const QPointer<RunStandIn> window(runStandIn);
        window->staged = true;
        QTimer during;
        during.setInterval(5);
        connect(&during, &QTimer::timeout, &m, [&] {
            if (!window || !window->kit.isWorking() || !rec.shown.isEmpty())
                return;
            QTest::keyClick(window->findChild<QLineEdit *>(QStringLiteral("Text1")), Qt::Key_Escape);
            window->released->store(true);
        });
        during.start();
        window->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        during.stop();
        QCOMPARE(rec.texts().size(), 3);
        QVERIFY2(rec.texts().at(0).startsWith(QStringLiteral("Range Posting is running (Working: holding the day).")), qPrintable(rec.texts().at(0)));
        QCOMPARE(rec.texts().at(1), QStringLiteral("Keep the day's bills?"));
        QCOMPARE(rec.texts().at(2), QStringLiteral("The range posting was stopped: nothing was posted."));
        QVERIFY(!window->wrote->load());
        QTRY_VERIFY(!window);
    }

    // Keys typed while a run works reach nothing: not the window's boxes or
    // buttons, not the main window's toolbar (its exchange list opened on a
    // Space) nor its menus; Esc after them still asks at once. Clicks on the
    // toolbar's other buttons open nothing either.
    void keysTypedDuringARunReachNothingButTheWaysOut()
    {
        ShellFixture f;
        ScopedRecorder rec;
        Driver d;
        auto driver = d.install();
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();
        m.show();
        m.openMenuItem(QStringLiteral("kovra_run_stand_in"));
        QVERIFY(runStandIn);
        const QPointer<RunStandIn> window(runStandIn);
        auto *combo = m.findChild<QToolBar *>(QStringLiteral("Toolbar1"))->findChild<QComboBox *>(QStringLiteral("Combo1"));
        QVERIFY(combo && combo->count() > 1);
        const int exchange = combo->currentIndex();
        auto *box = window->findChild<QLineEdit *>(QStringLiteral("Text1"));
        const int windows = int(m.findChild<QMdiArea *>()->subWindowList().size());
        bool typed = false;
        QString asked;
        QTimer during;
        during.setInterval(5);
        connect(&during, &QTimer::timeout, &m, [&] {
            if (!window || !window->kit.isWorking() || typed)
                return;
            typed = true;
            rec.answers = {false};
            combo->setFocus();
            QTest::keyClick(combo, Qt::Key_Space);
            QTest::keyClick(combo, Qt::Key_Down);
            QTest::keyClicks(box, QStringLiteral("AB "));
            QTest::keyClick(box, Qt::Key_F9);
            QTest::keyClick(window->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::Key_Space);
            QTest::keyClick(window->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::Key_Return);
            QTest::keyClick(m.menuBar(), Qt::Key_U, Qt::AltModifier);
            for (int i = 1; i <= 7; ++i)
                if (QWidget *b = m.findChild<QToolBar *>(QStringLiteral("Toolbar1"))->widgetForAction(m.toolbarButton(i)))
                    QTest::mouseClick(b, Qt::LeftButton);
            if (!rec.shown.isEmpty())
                return; // told below
            QTest::keyClick(combo, Qt::Key_Escape);
            asked = rec.last();
            window->released->store(true);
        });
        during.start();
        window->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        during.stop();
        QVERIFY(typed);
        QVERIFY2(asked.startsWith(QStringLiteral("Range Posting is running (Working: holding the day).\nStop its run")),
                 qPrintable(rec.texts().join(QStringLiteral(" | "))));
        QCOMPARE(rec.texts(), (QStringList{asked, QStringLiteral("Range posted.")}));
        QCOMPARE(combo->currentIndex(), exchange);
        QVERIFY(!combo->view()->isVisible());
        QCOMPARE(box->text(), QString());
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(int(m.findChild<QMdiArea *>()->subWindowList().size()), windows);
        QVERIFY(window);
    }

    // LOG OUT pressed while a run waits for a day another operator holds
    // (a SQLite company: for its file) did nothing until the wait ended, then
    // logged out at once with no question and no word of the run. It asks at
    // once, the wait going on meanwhile: Yes stops the run (nothing posted,
    // and said so) and logs out; No lets it wait on and take its day.
    void logOutWhileARunWaitsForItsDay_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stopped, logged out") << true;
        QTest::newRow("waiting on") << false;
    }
    void logOutWhileARunWaitsForItsDay()
    {
        QFETCH(bool, stop);
        ShellFixture f;
        ScopedRecorder rec;
        Driver d;
        auto driver = d.install();
        Main m;
        QVERIFY(showWithStandIn(m));
        // OPER2 takes the day once ADMIN is in (a SQLite company's login writes too)
        test::HoldingOperator oper2(f.t, QStringLiteral("billNseDay"));
        QVERIFY2(oper2.holds(), qPrintable(oper2.output()));
        rec.clear();
        rec.answers = {stop};
        bool posted = false;
        kitStandIn->onRun = [&] {
            db::Transaction tx(m.session().db());
            LockDay(m.session().db(), DayRun::Bills, QStringLiteral("NSE"), kBilledDay, QStringLiteral("ADMIN"));
            tx.commit();
            posted = true;
        };
        QWidget *logOut = m.findChild<QToolBar *>(QStringLiteral("Toolbar1"))->widgetForAction(m.toolbarButton(8));
        QVERIFY(logOut);
        QString waitedFor;
        QTimer during;
        during.setInterval(100);
        int ticks = 0;
        connect(&during, &QTimer::timeout, [&] {
            auto *waiting = kitStandIn ? kitStandIn->findChild<QLabel *>(QStringLiteral("DayWait")) : nullptr;
            if (!waiting || waiting->isHidden())
                return;
            if (++ticks == 1) {
                waitedFor = waiting->text().mid(9);
                QTest::mouseClick(logOut, Qt::LeftButton); // as the operator clicks it
                // stopped, the run does not try again: OPER2 may end (the
                // logout of a SQLite company writes)
                if (stop)
                    oper2.letGo();
            } else if (ticks == 5) {
                oper2.letGo();
            }
        });
        during.start();
        kitStandIn->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        during.stop();
        QVERIFY(!waitedFor.isEmpty());
        QVERIFY2(!rec.shown.isEmpty(), qPrintable(QString::number(ticks)));
        QCOMPARE(rec.shown.first().text, QStringLiteral("A run of Branch Maintenance is waiting: %1.\nStop it and log out? Yes: nothing "
                                                        "of it is posted and you are logged out. No: it goes on waiting.")
                                             .arg(waitedFor));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(posted, !stop);
        if (stop) {
            QCOMPARE(rec.texts().size(), 2);
            QCOMPARE(rec.last(), QStringLiteral("The run was stopped while it waited (%1): nothing was posted.").arg(waitedFor));
            QTRY_COMPARE(d.companyLists, 2);
            QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {SESSION_INFO} WHERE ACTION = 'LOGOUT'")), 1);
        } else {
            QCOMPARE(rec.texts().size(), 1);
            QTest::qWait(300);
            QCOMPARE(d.companyLists, 1);
        }
        QVERIFY2(oper2.ended(), qPrintable(oper2.output()));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {DAYLOCK} WHERE RUN = 'BILLS' AND LASTUSER = 'ADMIN'")), stop ? 0 : 1);
    }

    // The batch, falling due while a run waited for its day, ran inside the
    // wait (on the run's connection, its transaction open; an error it met
    // held the run under a box). It starts once the wait is over.
    void aBatchDueWhileARunWaitsStartsOnceTheWaitIsOver()
    {
        ShellFixture f;
        ScopedRecorder rec;
        auto m = batchMachineWindow(f, "10:30:00");
        m->show();
        m->openMenuItem(QStringLiteral("kovra_kit_stand_in"));
        QVERIFY(kitStandIn);
        test::HoldingOperator oper2(f.t, QStringLiteral("billNseDay"));
        QVERIFY2(oper2.holds(), qPrintable(oper2.output()));
        int batches = 0, batchesWhileWaiting = 0, steps = 0;
        m->scheduledBatch = [&] {
            ++batches;
            batchesWhileWaiting += ui::WaitGate::active();
        };
        kitStandIn->onRun = [&] {
            db::Transaction tx(m->session().db());
            LockDay(m->session().db(), DayRun::Bills, QStringLiteral("NSE"), kBilledDay, QStringLiteral("ADMIN"));
            tx.commit();
        };
        // (the clock of the tests stands at the batch's time)
        QTimer during;
        during.setInterval(100);
        connect(&during, &QTimer::timeout, [&] {
            auto *waiting = kitStandIn->findChild<QLabel *>(QStringLiteral("DayWait"));
            if (waiting && waiting->isVisible() && ++steps == 3)
                oper2.letGo();
            if (batches == 0)
                m->showClockAndRunBatch();
        });
        during.start();
        kitStandIn->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QVERIFY(steps >= 3);
        QTRY_COMPARE(batches, 1);
        during.stop();
        QCOMPARE(batchesWhileWaiting, 0);
        QVERIFY(rec.texts().isEmpty());
        QVERIFY2(oper2.ended(), qPrintable(oper2.output()));
    }

    // The toolbar's exchange, the session's, changed while a run waited:
    // the run read another exchange than it began with once the wait was
    // over. It stays now, and the status line says why.
    void theToolbarsExchangeStaysWhileARunWaits()
    {
        ShellFixture f;
        ScopedRecorder rec;
        auto m = adminWindow();
        m->show();
        m->openMenuItem(QStringLiteral("kovra_kit_stand_in"));
        QVERIFY(kitStandIn);
        auto *combo = m->findChild<QComboBox *>(QStringLiteral("Combo1"));
        QVERIFY(combo && combo->count() > 1);
        const QString before = m->session().exchange;
        const int other = combo->currentIndex() == 0 ? 1 : 0;
        test::HoldingOperator oper2(f.t, QStringLiteral("billNseDay"));
        QVERIFY2(oper2.holds(), qPrintable(oper2.output()));
        QString duringWait, told;
        kitStandIn->onRun = [&] {
            db::Transaction tx(m->session().db());
            LockDay(m->session().db(), DayRun::Bills, QStringLiteral("NSE"), kBilledDay, QStringLiteral("ADMIN"));
            tx.commit();
        };
        int steps = 0;
        QTimer during;
        during.setInterval(100);
        connect(&during, &QTimer::timeout, [&] {
            auto *waiting = kitStandIn->findChild<QLabel *>(QStringLiteral("DayWait"));
            if (!waiting || !waiting->isVisible())
                return;
            if (++steps == 2) {
                combo->setCurrentIndex(other);
                duringWait = m->session().exchange;
                told = m->statusBar()->currentMessage();
            }
            if (steps == 3)
                oper2.letGo();
        });
        during.start();
        kitStandIn->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        during.stop();
        QVERIFY(steps >= 3);
        QCOMPARE(duringWait, before);
        QCOMPARE(combo->currentText(), before);
        QVERIFY2(told.startsWith(QLatin1String("A run is waiting for its day")), qPrintable(told));
        // the wait over, the exchange is the operator's to choose
        combo->setCurrentIndex(other);
        QCOMPARE(m->session().exchange, combo->itemText(other));
        QVERIFY2(oper2.ended(), qPrintable(oper2.output()));
    }

    // The logout's row waited, while another session held what it writes
    // (the company file, the user's row), without a word and the window
    // still. Now the status line names the holder meanwhile, the wait ends
    // at the bound, and the operator is logged out and told the logout is
    // not in the log.
    void aLogoutHeldUpByAnotherSessionSaysSoAndLogsOut()
    {
        ShellFixture f;
        ScopedRecorder rec;
        Driver d;
        auto driver = d.install();
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();
        m.show();
        SetDayLockWait(1500);
        const auto bound = qScopeGuard([] { SetDayLockWait(30000); });
        auto other = f.t.openAnother();
        db::Transaction held(*other);
        other->exec(QStringLiteral("UPDATE {USERFILE} SET MACHINEIP = MACHINEIP"));
        QStringList said;
        connect(m.statusBar(), &QStatusBar::messageChanged, &m, [&](const QString &text) { said << text; });
        rec.clear();
        m.toolbarButton(8)->trigger();
        QTRY_COMPARE(d.companyLists, 2);
        QVERIFY2(!said.isEmpty() && said.first().startsWith(QLatin1String("Waiting: ")) && said.first().endsWith(QLatin1String(" (logging out)")),
                 qPrintable(said.join(QLatin1Char('|'))));
        QVERIFY(said.last().isEmpty());
        // (on a company file, the process that writes it: this one's other
        // connection, named by the operator the process works for)
        const QString holder = test::TestDb::onPostgres()
                                   ? QStringLiteral("A row of USERFILE is still held by role ")
                                   : QStringLiteral("The company file is still being written by ADMIN (process %1, ").arg(QCoreApplication::applicationPid());
        // (the company list that follows logs in again, which may wait too)
        QVERIFY2(rec.texts().value(0).startsWith(QStringLiteral("You are logged out, but the logout is not in the company's log: ") + holder),
                 qPrintable(rec.texts().join(QLatin1Char('|'))));
    }

    void closingTheWindowLogsOut()
    {
        ShellFixture f;
        ScopedRecorder rec;
        auto m = adminWindow();
        m->close();
        QVERIFY(m->programEnded());
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM {SESSION_INFO} WHERE ACTION = 'LOGOUT'")), 1);
    }

    void bannerScrolls()
    {
        qputenv("KOVRA_BANNERTEXT", "AB");
        Main m;
        qunsetenv("KOVRA_BANNERTEXT");
        auto *banner = m.findChild<QLabel *>(QStringLiteral("Label1"));
        QCOMPARE(banner->text().size(), 82);
        m.scrollBanner();
        QVERIFY(banner->text().startsWith(QLatin1Char('B')));
        QVERIFY(m.Timer1.isActive());
        QCOMPARE(m.Timer1.interval(), 180);
        QVERIFY(!m.TradeTimer.isActive());

        QVERIFY(m.findChild<QWidget *>(QStringLiteral("Picture1"))->isVisibleTo(&m));
        {
            // Without banner text there is no empty strip, and the window takes the screen.
            Main plain;
            QVERIFY(!plain.findChild<QWidget *>(QStringLiteral("Picture1"))->isVisibleTo(&plain));
            QCOMPARE(plain.geometry(), QGuiApplication::primaryScreen()->availableGeometry());
        }

        {
            // "Visit Site:" with no link text after it blinked on its own
            frmAbout bare;
            bare.blinkBanner();
            QVERIFY(!bare.Label4->isVisibleTo(&bare) && !bare.Label12->isVisibleTo(&bare));
        }
        // the about panel's link and its label blink together; a steady banner keeps the link shown
        qputenv("KOVRA_ABOUTLINKTEXT", "www.example.in");
        frmAbout about;
        qunsetenv("KOVRA_ABOUTLINKTEXT");
        QCOMPARE(about.Timer1.interval(), 500);
        about.blinkBanner();
        QVERIFY(about.Label4->isVisibleTo(&about) && about.Label12->isVisibleTo(&about));
        about.blinkBanner();
        QVERIFY(!about.Label4->isVisibleTo(&about) && !about.Label12->isVisibleTo(&about));
        qputenv("KOVRA_STEADYBANNER", "1");
        about.blinkBanner();
        about.blinkBanner();
        qunsetenv("KOVRA_STEADYBANNER");
        QVERIFY(about.Label4->isVisibleTo(&about));
        QVERIFY(!about.Label12->isVisibleTo(&about));

        // The blink follows the company's own setting, as the banner does (it used to read the general one only).
        QTemporaryDir dir;
        const QString conf = dir.filePath(QStringLiteral("kovra.conf"));
        QFile f(conf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[general]\nBannerSpeed=2\n[company.ACM]\nSteadyBanner=1\n");
        f.close();
        qputenv("KOVRA_SETTINGS", conf.toUtf8());
        about.showCompany(QStringLiteral("ACME"), QString(), QStringLiteral("ACM"));
        about.blinkBanner();
        about.blinkBanner();
        const bool steady = about.Label4->isVisibleTo(&about);
        about.showCompany(QStringLiteral("OTHER"), QString(), QStringLiteral("OTH"));
        about.blinkBanner();
        const bool first = about.Label4->isVisibleTo(&about);
        about.blinkBanner();
        const bool second = about.Label4->isVisibleTo(&about);
        // A value of the [general] section used to be missed.
        const QString general = Settings::value(QStringLiteral("BannerSpeed"));
        qunsetenv("KOVRA_SETTINGS");
        QCOMPARE(general, QStringLiteral("2"));
        QVERIFY(steady);
        QVERIFY(first != second);
    }
};

KOVRA_TEST(MainWindowTest)
#include "MainWindowTest.moc"
