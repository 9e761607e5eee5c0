#include "ShellFixture.h"
#include "TestMain.h"

#include "core/Messages.h"
#include "ui/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kovra;
using namespace kovra::app;
using kovra::test::Driver;
using kovra::test::ShellFixture;

namespace closingwindowtest {

// The program's own message boxes, each one counted and closed with OK by
// the operator a moment after it shows.
class OperatorAtBoxes : public ui::MessageBoxes {
public:
    OperatorAtBoxes() : m_previous(&Messages::current())
    {
        Messages::install(this);
        m_clicker.setInterval(40);
        QObject::connect(&m_clicker, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                QTest::keyClick(box, Qt::Key_Return);
        });
        m_clicker.start();
    }
    ~OperatorAtBoxes() override { Messages::install(m_previous); }
    void show(const QString &text, const QString &title, Icon icon) override
    {
        shown << text;
        ui::MessageBoxes::show(text, title, icon);
    }
    QStringList shown;

private:
    Messages *m_previous;
    QTimer m_clicker;
};

} // namespace closingwindowtest
using namespace closingwindowtest;

// A window opened from the main window's menu, as the operator opens it.
class ClosingWindowTest : public QObject {
    Q_OBJECT

    static QMdiSubWindow *frameOf(QMdiArea *area, const QString &form)
    {
        for (QMdiSubWindow *w : area->subWindowList())
            if (w->widget() && w->widget()->objectName() == form)
                return w;
        return nullptr;
    }

private Q_SLOTS:
    // "abc" typed in the HTML notes' date box, then the window's close
    // button: the window closed, two "Invalid Date" boxes stayed up, and OK
    // on them ended the program in the widgets library. Leaving a date box
    // that refuses its text shows one message, and a window that closes
    // leaves none behind.
    void aDateBoxRefusesOnceAndNotAfterItsWindowClosed()
    {
        ShellFixture f;
        Driver d;
        d.other = [](QDialog &) { return int(QDialog::Rejected); };
        auto runner = d.install();
        auto m = std::make_unique<Main>();
        m->setMachine(test::testMachine());
        m->startUp();
        m->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.get()));
        auto *area = m->findChild<QMdiArea *>(QStringLiteral("MdiArea"));
        QVERIFY(area);
        QAction *item = m->menuAction(QStringLiteral("m_htmlCont"));
        QVERIFY(item && item->isEnabled());
        OperatorAtBoxes boxes;

        item->trigger();
        QPointer<QMdiSubWindow> frame = frameOf(area, QStringLiteral("FrmCuContractNoteHtml"));
        QVERIFY(frame);
        QPointer<QLineEdit> date = frame->findChild<QLineEdit *>(QStringLiteral("DTPDate"));
        QVERIFY(date);
        date->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), date.data());
        date->selectAll();
        QTest::keyClicks(date, QStringLiteral("abc"));
        // Tab: one "Invalid Date", and the box keeps the focus.
        QTest::keyClick(date, Qt::Key_Tab);
        QTRY_COMPARE(boxes.shown, QStringList{QStringLiteral("Invalid Date")});
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTRY_COMPARE(QApplication::focusWidget(), date.data());
        QTest::qWait(200);
        QCOMPARE(boxes.shown.size(), 1);

        // The window's close button, with "abc" still in the box.
        boxes.shown.clear();
        frame->close();
        QTRY_VERIFY(!frame);
        QTest::qWait(300);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(boxes.shown, QStringList());
    }
};

KOVRA_TEST(ClosingWindowTest)
#include "ClosingWindowTest.moc"
