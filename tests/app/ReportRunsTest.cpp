#include "ShellFixture.h"
#include "TestMain.h"

#include "app/forms/Main.h"
#include "core/ProgramFolder.h"
#include "ui/ExportFile.h"
#include "ui/FormKit.h"
#include "ui/FrmMG13.h"
#include "ui/ReportForm.h"
#include "ui/WorkArea.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace kovra;
using namespace kovra::app;
using kovra::test::Driver;
using kovra::test::ShellFixture;

namespace reportrunstest {

// A report window of the report base whose read holds (reading the
// company's parameters again and again) until the test lets it go or its
// operator stops it, then reads the exchanges. It notes how many reads began
// and whether one was worked on the window's thread.
class ReportStandIn : public ui::ReportForm {
public:
    ReportStandIn(Session &session, QWidget *parent) : ui::ReportForm(session, QStringLiteral("Exchange List"), parent)
    {
        kit().field(ui::Field::text(QStringLiteral("Text1"), QStringLiteral("Exchange")));
        setPrepare([] {
            report::ReportLayout l;
            l.name = QStringLiteral("EXCHANGES");
            l.title = QStringLiteral("Exchange List");
            l.columns = {{QStringLiteral("EXCHANGE"), QStringLiteral("Exchange"), 10}};
            l.sql = QStringLiteral("SELECT EXCHANGE FROM {CUPARA} ORDER BY EXCHANGE");
            return std::optional<report::ReportLayout>(l);
        });
    }
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> onWindowThread = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);

protected:
    ui::ReportRead reader(const report::ReportLayout &layout) override
    {
        return [read = ReportForm::reader(layout), released = released, onWindow = onWindowThread, reads = reads](
                   db::Database &db, const report::Progress &progress) {
            ++*reads;
            // (a read on the window's thread would hold it for good: it goes on at once, and is told)
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
                onWindow->store(true);
                released->store(true);
            }
            while (!released->load()) {
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARA}"));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return read(db, progress);
        };
    }
};
QPointer<ReportStandIn> standIn;

QStringList viewersShown()
{
    QStringList out;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *v = qobject_cast<ui::FrmMG13 *>(w); v && v->isVisible())
            out << v->windowTitle();
    return out;
}

} // namespace reportrunstest
using namespace reportrunstest;

KOVRA_REGISTER_FORM("kovra_report_stand_in", [](Session &s, QWidget *parent) -> QWidget * { return standIn = new ReportStandIn(s, parent); });

class ReportRunsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A report's read worked on the window's thread behind a progress box
    // that came half a second in: an Esc pressed before it was lost, the
    // frame's close and LOG OUT did nothing until the read ended. Every read
    // of the report base goes off the window's thread, whatever the report
    // is for: the window says what the read does, the pointer is busy, and
    // each way out asks at once. Yes stops the read, says so and shows,
    // writes or prints nothing of it (no file's question either), and the
    // window closes; No lets it finish as if nothing was asked. LOG OUT asks
    // and logs out once the report is done. Keys typed meanwhile reach
    // nothing: no second read starts, no box takes them.
    void everyWayOutOfAReportsReadAsksAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("yes");
        for (const char *kind : {"view", "export", "print"})
            for (const char *way : {"Esc", "Exit", "frame", "LOG OUT"})
                for (const bool yes : {true, false})
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(QString::fromLatin1(kind), QString::fromLatin1(way),
                                                                              yes ? QStringLiteral("Yes") : QStringLiteral("No"))))
                        << QString::fromLatin1(kind) << QString::fromLatin1(way) << yes;
        QTest::newRow("view, keys typed, then Esc, No") << "view" << "keys" << false;
    }
    void everyWayOutOfAReportsReadAsksAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, way);
        QFETCH(bool, yes);
        ShellFixture f;
        ScopedRecorder rec;
        Driver d;
        auto driver = d.install();
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();
        m.show();
        m.openMenuItem(QStringLiteral("kovra_report_stand_in"));
        QVERIFY(standIn);
        const QPointer<ReportStandIn> window(standIn);
        const auto released = window->released, onWindowThread = window->onWindowThread;
        const auto reads = window->reads;
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("exchanges.csv"));
        int fileAsked = 0;
        ui::ScopedSaveFileChooser chooser([&](QWidget *, const QString &, const QString &, const QString &) {
            ++fileAsked;
            return csv;
        });
        const QString printed = workFile(QStringLiteral("report.txt"));
        QFile::remove(printed);
        auto *box = window->findChild<QLineEdit *>(QStringLiteral("Text1"));
        const bool ownWay = way != QLatin1String("LOG OUT");
        QString line, asked;
        bool pressed = false, busy = false;
        QTimer during;
        during.setInterval(5);
        connect(&during, &QTimer::timeout, &m, [&] {
            if (!window || !window->kit().isWorking())
                return;
            if (pressed) {
                // the answer given, the read goes on until it ends or is stopped
                if (!ownWay || !yes)
                    released->store(true);
                return;
            }
            auto *label = window->findChild<QLabel *>(QStringLiteral("DayWait"));
            if (!label || !label->isVisible())
                return;
            line = label->text();
            busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
            pressed = true;
            rec.answers = {yes};
            if (way == QLatin1String("keys")) {
                QTest::keyClicks(box, QStringLiteral("AB "));
                for (const Qt::Key key : {Qt::Key_F8, Qt::Key_F7, Qt::Key_Return})
                    QTest::keyClick(box, key);
                if (!rec.shown.isEmpty())
                    return; // told below
            }
            if (way == QLatin1String("Esc") || way == QLatin1String("keys"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (way == QLatin1String("Exit"))
                QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("cmdExit")), Qt::LeftButton);
            else if (way == QLatin1String("frame"))
                ui::frameOf(window)->close();
            else
                QTest::mouseClick(m.findChild<QToolBar *>(QStringLiteral("Toolbar1"))->widgetForAction(m.toolbarButton(8)), Qt::LeftButton);
            asked = rec.shown.isEmpty() || !window->kit().isWorking() ? QString() : rec.last();
        });
        during.start();
        const char *button = kind == QLatin1String("view") ? "cmdShow" : kind == QLatin1String("export") ? "cmdExport" : "cmdPrint";
        window->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        during.stop();
        QVERIFY2(!onWindowThread->load(), "the report's read was worked on the window's thread");
        QVERIFY(pressed);
        QCOMPARE(reads->load(), 1);
        QCOMPARE(line, QStringLiteral("Working: reading the report's rows"));
        QVERIFY(busy);
        QVERIFY(!QApplication::overrideCursor());
        if (ownWay)
            QCOMPARE(asked, QStringLiteral("Exchange List is running (Working: reading the report's rows).\nStop its run and close the window? "
                                           "Yes: what the run has not finished is undone and the window closes. No: the run goes on."));
        else
            QCOMPARE(asked, QStringLiteral("Exchange List is still running.\nYes: you are logged out once it has finished. No: you stay logged in."));

        const bool stopped = ownWay && yes;
        const QStringList told = rec.texts().mid(1);
        if (kind == QLatin1String("view")) {
            QCOMPARE(told, stopped ? QStringList{QStringLiteral("The report was stopped: nothing of it is shown.")} : QStringList());
            QCOMPARE(viewersShown(), stopped ? QStringList() : QStringList{QStringLiteral("Exchange List")});
        } else if (kind == QLatin1String("export")) {
            QCOMPARE(told, QStringList{stopped ? QStringLiteral("The export was stopped: no file was written.")
                                               : QStringLiteral("File Exported Successfully")});
            QCOMPARE(fileAsked, stopped ? 0 : 1);
            QFile file(csv);
            QCOMPARE(file.open(QIODevice::ReadOnly), !stopped);
            if (!stopped)
                QCOMPARE(file.readAll(), QByteArray("Exchange\r\nNSE\r\nUSE\r\n"));
        } else {
            QCOMPARE(told, QStringList{stopped ? QStringLiteral("The print was stopped: nothing was printed.")
                                               : QStringLiteral("Print.sh File is Missing in Program Folder!")});
            QCOMPARE(QFile::exists(printed), !stopped);
        }
        if (way == QLatin1String("keys")) {
            QCOMPARE(box->text(), QString());
            QCOMPARE(viewersShown().size(), 1);
        }
        if (ownWay) {
            // closed without another question once stopped; open and as before the read else
            QTRY_COMPARE(bool(window), !yes);
            if (!yes)
                QVERIFY(window->findChild<QPushButton *>(QStringLiteral("cmdShow"))->isEnabled());
            QVERIFY(m.session().con3);
        } else if (yes) {
            QTRY_COMPARE(d.companyLists, 2);
        } else {
            QTest::qWait(300);
            QVERIFY(m.session().con3);
        }
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<ui::FrmMG13 *>(w))
                w->close();
    }
};

KOVRA_TEST(ReportRunsTest)
#include "ReportRunsTest.moc"
