#include "TestMain.h"

#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/MessageBoxes.h"
#include "ui/WorkArea.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace kovra;

namespace workareatest {

// A main window of a small screen: a menu, a toolbar and the work area.
struct SmallMain {
    QMainWindow main;
    QMdiArea *area = new QMdiArea;
    SmallMain()
    {
        main.menuBar()->addMenu(QStringLiteral("&Master"));
        main.addToolBar(QStringLiteral("Toolbar1"))->addAction(QStringLiteral("LOG OUT"));
        main.setCentralWidget(area);
        main.setGeometry(0, 0, 1024, 600);
        main.show();
        ui::setWorkArea(area);
    }
    ~SmallMain() { ui::setWorkArea(nullptr); }
    QRect room() const { return area->viewport()->rect(); }
};

// A window that cannot be made shorter than `least` pixels.
QWidget *tallWindow(int least, QWidget *window = new QWidget)
{
    auto *v = new QVBoxLayout(window);
    auto *box = new QWidget;
    box->setMinimumSize(300, least);
    v->addWidget(box);
    window->setWindowTitle(QStringLiteral("Tall"));
    return window;
}

} // namespace workareatest
using namespace workareatest;

// The frames of the work area: inside it, scrolled when the window cannot be
// made small enough, modal ones keeping the rest of the main window out of
// use until they close, a modal dialog given back to its parent.
class WorkAreaTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aWindowTooTallForTheAreaScrollsInsideIt_data()
    {
        QTest::addColumn<int>("least");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("fits") << 300 << false;
        QTest::newRow("taller than the area") << 900 << true;
    }
    void aWindowTooTallForTheAreaScrollsInsideIt()
    {
        QFETCH(int, least);
        QFETCH(bool, scrolls);
        SmallMain m;
        QPointer<QWidget> w = tallWindow(least);
        w->resize(400, least + 200);
        QMdiSubWindow *frame = ui::showWindow(w);
        QVERIFY(frame);
        QCOMPARE(ui::frameOf(w), frame);
        QVERIFY2(m.room().contains(frame->geometry()), qPrintable(QStringLiteral("%1x%2").arg(frame->width()).arg(frame->height())));
        QCOMPARE(qobject_cast<QScrollArea *>(frame->widget()) != nullptr, scrolls);
        QVERIFY(w->height() >= least); // the whole window, reached by scrolling
        QCOMPARE(frame->windowTitle(), QStringLiteral("Tall"));
        // the window closing itself takes its frame with it
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
        QTRY_VERIFY(m.area->subWindowList().isEmpty());
    }

    void aModalWindowBlocksTheRestUntilItCloses()
    {
        SmallMain m;
        QWidget *beside = new QWidget;
        QMdiSubWindow *besideFrame = ui::showWindow(beside);
        QMdiSubWindow *frame = ui::showModalWindow(tallWindow(100));
        QVERIFY(!m.main.menuBar()->isEnabled());
        QVERIFY(!m.main.findChild<QToolBar *>()->isEnabled());
        QVERIFY(!besideFrame->isEnabled());
        QVERIFY(frame->isEnabled());
        frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m.main.menuBar()->isEnabled());
        QVERIFY(m.main.findChild<QToolBar *>()->isEnabled());
        QVERIFY(besideFrame->isEnabled());
    }

    // A dialog run modally is the window of a frame, centred in the area,
    // while it runs, and its parent's again afterwards (the caller owns it).
    void aModalDialogRunsInAFrameAndIsGivenBack()
    {
        SmallMain m;
        QWidget owner;
        QDialog dialog(&owner);
        dialog.resize(300, 200);
        QRect during;
        bool blocked = false;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            if (QMdiSubWindow *frame = ui::frameOf(&d)) {
                during = frame->geometry();
                blocked = !m.main.menuBar()->isEnabled();
            }
            return int(QDialog::Accepted);
        });
        QCOMPARE(ui::runModal(dialog), int(QDialog::Accepted));
        QVERIFY(m.room().contains(during));
        QVERIFY(qAbs(during.center().x() - m.room().center().x()) <= 1);
        QVERIFY(blocked);
        QCOMPARE(dialog.parentWidget(), &owner);
        QVERIFY(dialog.isWindow());
        QVERIFY(m.area->subWindowList().isEmpty());
        QVERIFY(m.main.menuBar()->isEnabled());
    }

    // The dialog's own loop runs in its frame: OK ends it with its answer
    // and the frame's close button rejects it.
    void aDialogsOwnLoopRunsInItsFrame()
    {
        SmallMain m;
        QDialog dialog;
        bool framed = false;
        QTimer::singleShot(0, &dialog, [&] {
            framed = ui::frameOf(&dialog) != nullptr && dialog.isVisible();
            dialog.accept();
        });
        QCOMPARE(ui::runModal(dialog), int(QDialog::Accepted));
        QVERIFY(framed);
        QTimer::singleShot(0, m.area, [&] { ui::frameOf(&dialog)->close(); });
        QCOMPARE(ui::runModal(dialog), int(QDialog::Rejected));
        QVERIFY(dialog.isWindow());
        QVERIFY(m.area->subWindowList().isEmpty());
    }

    void theWindowItWasOpenedFromTakesTheFocusBack_data()
    {
        QTest::addColumn<QString>("opened");
        for (const char *opened : {"a message box after a run that took the window out of use", "a viewer", "a modal dialog"})
            QTest::newRow(opened) << QString::fromLatin1(opened);
    }

    // Once a viewer, a modal dialog or a message box closed, the keyboard
    // focus stayed nowhere (or went to another window), so Esc did nothing
    // until the window was clicked.
    void theWindowItWasOpenedFromTakesTheFocusBack()
    {
        QFETCH(QString, opened);
        SmallMain m;
        QVERIFY(QTest::qWaitForWindowActive(&m.main));
        const auto window = [](const QString &title) {
            auto *w = new QWidget;
            w->setWindowTitle(title);
            auto *v = new QVBoxLayout(w);
            v->addWidget(new QLineEdit);
            v->addWidget(new QLineEdit);
            return w;
        };
        ui::showWindow(window(QStringLiteral("Older")));
        QWidget *opener = window(QStringLiteral("Opener"));
        QMdiSubWindow *openerFrame = ui::showWindow(opener);
        auto *box = opener->findChildren<QLineEdit *>().last();
        box->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), box);
        if (opened.startsWith(QLatin1String("a message box"))) {
            ui::MessageBoxes boxes;
            Messages *previous = &Messages::current();
            Messages::install(&boxes);
            opener->setEnabled(false);
            opener->setEnabled(true);
            test::whenModalShows([](QWidget *b) { QTest::keyClick(b, Qt::Key_Return); });
            Messages::current().information(QStringLiteral("Done"));
            Messages::install(previous);
        } else if (opened == QLatin1String("a viewer")) {
            QPointer<QWidget> viewer = window(QStringLiteral("Viewer"));
            ui::showWindow(viewer, ui::Fit::Whole);
            QTRY_VERIFY(viewer->isAncestorOf(QApplication::focusWidget()));
            viewer->close();
            QTRY_VERIFY(viewer.isNull());
        } else {
            QDialog dialog(opener);
            dialog.setLayout(new QVBoxLayout);
            dialog.layout()->addWidget(new QLineEdit);
            // (in its frame, once it shows, however long it takes)
            QTimer look;
            look.setInterval(10);
            QObject::connect(&look, &QTimer::timeout, &dialog, [&] {
                if (dialog.isVisible()) {
                    look.stop();
                    dialog.reject();
                }
            });
            look.start();
            ui::runModal(dialog);
        }
        QTRY_COMPARE(m.area->activeSubWindow(), openerFrame);
        QTRY_VERIFY2(opener->isAncestorOf(QApplication::focusWidget()), qPrintable(QDebug::toString(QApplication::focusWidget())));
    }

    // A line shown in a framed window once it is on show (what a login or a
    // run waits for) left the frame as it was: the window's layout squeezed
    // its boxes to unreadable strips to make room. The frame grows instead.
    void aFrameGrowsWithWhatItsWindowShows_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::newRow("a window") << false;
        QTest::newRow("a modal dialog") << true;
    }
    void aFrameGrowsWithWhatItsWindowShows()
    {
        QFETCH(bool, modal);
        SmallMain m;
        QPointer<QDialog> window = new QDialog;
        auto *grid = new QGridLayout(window);
        QList<QLineEdit *> boxes;
        for (int i = 0; i < 2; ++i)
            grid->addWidget(boxes.emplaceBack(new QLineEdit), i, 0);
        auto *line = new QLabel;
        line->setWordWrap(true);
        line->hide();
        grid->addWidget(line, 2, 0);
        const auto showLine = [&] {
            line->setText(QStringLiteral("Waiting: the company file is being written by process 4242 (another operator's "
                                         "run), whose run holds it; EXIT ends the wait."));
            line->show();
            QTest::qWait(50);
            for (QLineEdit *box : boxes)
                QVERIFY2(box->height() >= box->minimumSizeHint().height(), qPrintable(QString::number(box->height())));
            QVERIFY(line->height() >= line->heightForWidth(line->width()));
            QVERIFY(m.room().contains(ui::frameOf(window)->geometry()));
        };
        if (modal) {
            QTimer::singleShot(0, window, [&] {
                showLine();
                window->reject();
            });
            ui::runModal(*window);
            delete window;
        } else {
            ui::showWindow(window);
            QTest::qWait(20);
            showLine();
            window->close();
        }
    }

    // Without a main window a window is a window of its own, as before.
    void withoutAWorkAreaAWindowStandsAlone()
    {
        QWidget parent;
        QPointer<QWidget> w = new QWidget(&parent);
        QVERIFY(!ui::showWindow(w));
        QVERIFY(w->isWindow());
        QVERIFY(w->isVisible());
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
    }
};

KOVRA_TEST(WorkAreaTest)
#include "WorkAreaTest.moc"
