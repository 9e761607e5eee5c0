#include "RealInput.h"
#include "SameDayRace.h"
#include "TestMain.h"

#include "app/forms/Main.h"
#include "ui/FormKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <memory>
#include <thread>

using namespace kovra;
using namespace kovra::test;

// A long run's window and the run's own question, driven by real keys and
// clicks under an X server of the test's own (RealInput.h).
namespace runedgestest {

using namespace kovra::test::realinput;

// Counts what a widget paints.
struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        count += e->type() == QEvent::Paint;
        return false;
    }
};

// Every statement of the session takes this much longer, as at the machine
// load of about 50 under which Start Updation stood still for 24 s.
constexpr int kLoadedMs = 60;

// The screen as the operator sees it, where KOVRA_FORM_PICTURES names a folder.
void picture(const QString &name)
{
    if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(pictures).filePath(name + QStringLiteral(".png")));
}

QMdiSubWindow *frameHolding(app::Main &m, const char *button)
{
    for (QMdiSubWindow *f : m.findChildren<QMdiSubWindow *>())
        if (f->isVisible() && f->findChild<QPushButton *>(QString::fromLatin1(button)))
            return f;
    return nullptr;
}

class RunEdgesChild : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    // Start Updation and Data Tunning stopped every window for their whole
    // run: the Utilities menu stayed painted open, no key was answered and
    // keys typed meanwhile landed in the next window, with no busy pointer
    // and no word of what went on. They work off the window's thread: the
    // windows paint, the run says what it does, and Esc asks at once whether
    // to stop it; Yes ends it where it is and says so, No lets it finish.
    void aLongRunPaintsAndTakesEsc_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("stop");
        QTest::newRow("Start Updation, stopped") << "m_stupd" << true;
        QTest::newRow("Start Updation, going on") << "m_stupd" << false;
        QTest::newRow("Data Tunning, stopped") << "m_tunning" << true;
        QTest::newRow("Data Tunning, going on") << "m_tunning" << false;
    }
    void aLongRunPaintsAndTakesEsc()
    {
        QFETCH(QString, item);
        QFETCH(bool, stop);
        const bool updation = item == QLatin1String("m_stupd");
        LoggedCompany c;
        OnScreenBoxes boxes;
        Driver d;
        d.other = [](QDialog &dialog) { return dialog.exec(); }; // Data Tuning, as the program runs it
        auto driver = d.install();
        app::Main m;
        QVERIFY(showLoggedIn(m, d));
        d.leaveCompanyList = true;
        // (for the run: the windows open as they do)
        if (updation)
            m.session().db().slowStatements(kLoadedMs);
        Paints paints;
        QPointer<QWidget> tuning;
        QPointer<QLabel> line;
        QString working, asked, told;
        bool popupGone = false, busy = false;
        // Start Updation's line stands over the work area, where the operator looks
        if (updation)
            line = m.findChild<QLabel *>(QStringLiteral("RunLine"));
        const QString working0 = updation ? QStringLiteral("Start Updation: Working: ") : QStringLiteral("Working: ");
        const auto runGoes = [&] { return line && line->isVisible() && line->text().startsWith(working0); };
        Script s;
        s.add(QStringLiteral("the menu item chosen with clicks"), menuItemChosen(m, item));
        if (!updation) {
            s.add(QStringLiteral("Data Tuning open, three boxes ticked, Proceed(F9) clicked"), [&] {
                tuning = m.findChild<QWidget *>(QStringLiteral("DataTuning"));
                auto *proceed = tuning ? tuning->findChild<QPushButton *>(QStringLiteral("Command1")) : nullptr;
                if (!proceed || !proceed->isVisible() || !tuning->window()->windowHandle()->isExposed())
                    return false;
                line = tuning->findChild<QLabel *>(QStringLiteral("DayWait"));
                for (const char *box : {"Check2", "Check4", "Check5"})
                    tuning->findChild<QCheckBox *>(QString::fromLatin1(box))->setChecked(true);
                m.session().db().slowStatements(kLoadedMs);
                click(proceed);
                return true;
            });
        }
        QElapsedTimer since;
        s.add(QStringLiteral("the run says what it does, and the windows paint"), [&] {
            if (!runGoes())
                return false;
            if (!since.isValid()) {
                since.start();
                working = line->text();
                m.menuBar()->installEventFilter(&paints);
                picture(QTest::currentDataTag() + QStringLiteral(" working"));
            }
            m.menuBar()->update(); // as a clock or a bar asks
            popupGone = !QApplication::activePopupWidget();
            busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
            return since.elapsed() > 500;
        });
        s.add(QStringLiteral("Esc pressed"), [&] {
            press("Escape");
            return true;
        });
        s.add(QStringLiteral("asked at once while the run goes"), [&] {
            QMessageBox *b = boxSaying(updation ? QStringLiteral("Start Updation is running (") : QStringLiteral("Data Tuning is running ("));
            if (!b)
                return false;
            asked = b->text();
            picture(QTest::currentDataTag() + QStringLiteral(" asked"));
            return runGoes();
        });
        s.add(QStringLiteral("the question answered"), answer(QString(), stop ? QMessageBox::Yes : QMessageBox::No, &asked));
        s.add(QStringLiteral("the outcome told and read"), answer(QString(), QMessageBox::Ok, &told));
        // the window of a run that went on is as before the run, and closes with Esc
        bool asBefore = updation || stop;
        if (!updation && !stop)
            s.add(QStringLiteral("Data Tuning closed"), closedWhenShown([&]() -> QWidget * { return tuning; }, [&](QWidget *) { press("Escape"); },
                                                                        [&](QWidget *w) {
                                                                            asBefore = !line->isVisible()
                                                                                       && w->findChild<QPushButton *>(QStringLiteral("Command1"))->isEnabled();
                                                                        }));
        s.start();
        QVERIFY(QTest::qWaitFor([&] { return s.done(); }, 240000));
        QVERIFY2(s.failed().isEmpty(), qPrintable(s.failed() + QStringLiteral(" | working: ") + working + QStringLiteral(" | asked: ")
                                                  + asked + QStringLiteral(" | told: ") + told));
        m.session().db().slowStatements(0);
        QVERIFY2(paints.count >= 2, qPrintable(QString::number(paints.count)));
        QVERIFY2(popupGone, "the Utilities menu stood open while the run went");
        QVERIFY(busy);
        if (updation) {
            QVERIFY2(asked.startsWith(QStringLiteral("Start Updation is running (Working: ")), qPrintable(asked));
            QVERIFY2(asked.endsWith(QStringLiteral(").\nStop it? Yes: what it has not finished is undone. No: it goes on.")), qPrintable(asked));
            if (stop)
                QVERIFY2(told == QStringLiteral("Start Updation was stopped: nothing was changed.")
                             || told == QStringLiteral("Start Updation was stopped: the company's tables are as they were."),
                         qPrintable(told));
            else
                QCOMPARE(told, QStringLiteral("Updations Completed Successfully"));
            QTRY_VERIFY(!QApplication::overrideCursor());
            QVERIFY(!line->isVisible());
        } else {
            QVERIFY2(asked.startsWith(QStringLiteral("Data Tuning is running (Working: ")), qPrintable(asked));
            if (stop)
                QVERIFY2(told.startsWith(QStringLiteral("Data Tuning was stopped.\nThe tuning stopped at ")), qPrintable(told));
            else
                QVERIFY2(told.startsWith(QStringLiteral("Data Tuned Successfully\n2 tables' indexes built again")), qPrintable(told));
            QVERIFY(asBefore);
            QTRY_VERIFY2(!tuning, "the window did not close");
        }
        // the session's connection is back with the window and answers
        QVERIFY(m.session().db().exists(QStringLiteral("SELECT 1 FROM {CUPARA}")));
        QVERIFY(!m.programEnded());
    }

    // Esc pressed again and again as a run's wait ended ran into the run's
    // own "Keep the day's bills?", answered it No, undid the run without a
    // word, and the next Esc closed the window. The question takes no Esc:
    // its words stand until it is answered with its buttons, and a No is
    // told in words that Esc does not take away.
    void anEscBurstLeavesTheRunsQuestionOnTheScreen_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("then kept") << true;
        QTest::newRow("then undone") << false;
    }
    void anEscBurstLeavesTheRunsQuestionOnTheScreen()
    {
        QFETCH(bool, keep);
        LoggedCompany c;
        OnScreenBoxes boxes;
        Driver d;
        auto driver = d.install();
        app::Main m;
        QVERIFY(showLoggedIn(m, d));
        d.leaveCompanyList = true;
        m.openMenuItem(QStringLiteral("poscar"));
        QTest::qWait(200);
        const QPointer<QMdiSubWindow> framed(frameHolding(m, "Command4"));
        QVERIFY(framed);
        const QPointer<QLabel> waiting = framed->findChild<QLabel *>(QStringLiteral("DayWait"));
        QVERIFY(waiting);
        // another session holding what the run writes, without billing the day itself
        HoldingOperator other(c.day.t, TestDb::onPostgres() ? QStringLiteral("lockTheBillsElsewhere") : QStringLiteral("lockTheUsersElsewhere"));
        QVERIFY2(other.holds(), qPrintable(other.output()));
        std::thread letGo;
        const auto joined = qScopeGuard([&] {
            if (letGo.joinable())
                letGo.join();
        });
        BoxWatch watch;
        QString question, told;
        QElapsedTimer pressing, standing;
        int pressedOnIt = 0;
        Script s;
        s.add(QStringLiteral("Proceed clicked"), [&] {
            click(framed->findChild<QPushButton *>(QStringLiteral("Command4")));
            return true;
        });
        s.add(QStringLiteral("the run waits"), [&] { return waiting && waiting->isVisible() && waiting->text().startsWith(QStringLiteral("Waiting: ")); });
        s.add(QStringLiteral("Esc again and again; the holder lets go after a second; on until the run's question has stood a second"), [&] {
            if (!pressing.isValid())
                pressing.start();
            if (pressing.elapsed() > 1000 && !letGo.joinable())
                letGo = std::thread([&other] { other.letGo(); });
            QMessageBox *q = boxSaying(QStringLiteral("BILL POSTED"));
            if (q && !standing.isValid()) {
                standing.start();
                question = q->text();
            }
            if (standing.isValid() && !q)
                return true; // answered by an Esc: told below
            press("Escape");
            if (q)
                ++pressedOnIt;
            const bool done = standing.isValid() && standing.elapsed() > 1000 && pressedOnIt >= 5;
            if (done)
                picture(QTest::currentDataTag() + QStringLiteral(" after the Esc burst"));
            return done;
        });
        s.add(QStringLiteral("the question still on the screen, the window open"), [&] {
            return boxSaying(QStringLiteral("BILL POSTED")) != nullptr && framed;
        });
        s.add(QStringLiteral("the question answered with a click"), answer(QStringLiteral("BILL POSTED"), keep ? QMessageBox::Yes : QMessageBox::No, &question));
        if (!keep) {
            s.add(QStringLiteral("the undoing told, Esc pressed at it"), [&] {
                QMessageBox *b = boxSaying(QStringLiteral("Cancelled: "));
                if (!b)
                    return false;
                told = b->text();
                press("Escape");
                press("Escape");
                picture(QStringLiteral("undone, Esc pressed at it"));
                return true;
            });
            s.add(QStringLiteral("the undoing still told"), [&] {
                QTest::qWait(300);
                return boxSaying(QStringLiteral("Cancelled: ")) != nullptr;
            });
            s.add(QStringLiteral("the undoing read"), answer(QStringLiteral("Cancelled: "), QMessageBox::Ok, &told));
        } else {
            s.add(QStringLiteral("the kept bills told and read"), answer(QStringLiteral("Bills Posted Successfully"), QMessageBox::Ok, &told));
        }
        s.start();
        QVERIFY(QTest::qWaitFor([&] { return s.done(); }, 180000));
        QVERIFY2(s.failed().isEmpty(), qPrintable(s.failed() + QStringLiteral(" | shown: ") + watch.shown.join(QStringLiteral(" | "))));
        QVERIFY2(other.ended(), qPrintable(other.output()));
        QVERIFY2(question.endsWith(QStringLiteral("\nKeep the day's bills? No undoes the whole run.")), qPrintable(question));
        QVERIFY2(pressedOnIt >= 5, qPrintable(QString::number(pressedOnIt)));
        if (keep) {
            QVERIFY(c.bills() > 0);
        } else {
            QCOMPARE(told, QStringLiteral("Cancelled: nothing of the day was posted; NSE 16-06-2025 is as it was before the run."));
            QCOMPARE(c.bills(), 0);
        }
        QTest::qWait(300);
        QVERIFY2(framed, "the window closed before the run's outcome was read");
        QVERIFY(!m.programEnded());
    }
};

int runEdges(const QStringList &args) { return runChildTests<RunEdgesChild>("runEdges", args); }

} // namespace runedgestest
using namespace runedgestest;

KOVRA_CHILD(runEdges, runEdges)

class RunEdgesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows in a child under an X server of its own (its rows, and its start and end).
    void aRunsWindowAnswersRealInputToItsEnd_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("results");
        QTest::newRow("a long run") << "aLongRunPaintsAndTakesEsc" << 6;
        QTest::newRow("an Esc burst into the run's question") << "anEscBurstLeavesTheRunsQuestionOnTheScreen" << 4;
    }
    void aRunsWindowAnswersRealInputToItsEnd()
    {
        QFETCH(QString, function);
        QFETCH(int, results);
        realinput::expectUnderX({QStringLiteral("runEdges"), function}, results);
    }
};

KOVRA_TEST(RunEdgesTest)
#include "RunEdgesTest.moc"
