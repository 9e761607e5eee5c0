#include "ShellFixture.h"
#include "TestMain.h"

#include "app/MenuTree.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/WorkArea.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTest>

#include <memory>

using namespace kovra;
using namespace kovra::app;
using kovra::test::Driver;
using kovra::test::ShellFixture;

namespace menuwalktest {

// The windows a press opened: the modal ones the runner saw, and the frames
// the main window's area gained.
struct Opened {
    QStringList modal;
    int frames = 0;
};

} // namespace menuwalktest
using namespace menuwalktest;

// The main window as an operator sees it: every enabled item of its menus
// that names a window opens that window when pressed, and the windows the
// client master and the trade import window name open from their buttons
// and menu items. (Each window was tested by making it from its registered
// name, so a menu item or button that named another name, or none, went
// unseen.)
class MenuWalkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyEnabledMenuItemOpensItsWindow()
    {
        ShellFixture f;
        ScopedRecorder rec;
        rec.defaultAnswer = false;
        QStringList modal;
        Driver d;
        d.other = [&modal](QDialog &dialog) {
            modal << dialog.objectName();
            return int(QDialog::Rejected);
        };
        auto runner = d.install();
        auto m = std::make_unique<Main>();
        m->setMachine(test::testMachine());
        m->startUp();
        auto *area = m->findChild<QMdiArea *>(QStringLiteral("MdiArea"));
        QVERIFY(area);
        int pressed = 0;
        QStringList silent;
        for (const MenuEntry &e : menuEntries()) {
            if (e.kind != MenuEntry::Kind::Item && e.kind != MenuEntry::Kind::Command)
                continue;
            QAction *a = m->menuAction(e.name);
            // The main window's own commands (exit, Start Updation) open no window.
            if (!a || !a->isEnabled() || !a->isVisible() || !ui::hasForm(e.name))
                continue;
            ++pressed;
            const int modalBefore = int(modal.size());
            const QList<QMdiSubWindow *> before = area->subWindowList();
            rec.clear();
            a->trigger();
            QList<QMdiSubWindow *> added;
            for (QMdiSubWindow *w : area->subWindowList())
                if (!before.contains(w))
                    added << w;
            if (modal.size() == modalBefore && added.isEmpty())
                silent << e.name + QStringLiteral(" (") + rec.texts().join(QStringLiteral(" | ")) + QLatin1Char(')');
            // The windows it opened are closed again; the start panels stay.
            for (QMdiSubWindow *w : added)
                w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(pressed > 60);
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join(QStringLiteral(", "))));
    }

    // TM Master ran under the status bar of a 1366x768 screen, and about
    // twenty windows (Trade Import, Brokerage Master, the STAMP import, Log
    // Summary, Master Log, every report viewer ...) were windows of their own,
    // without a frame on a desktop with no window manager: they could not be
    // moved, and Log Summary covered the menu bar. On a main window of
    // 1366x768 every menu item's window, modal or not, opens as a frame of the
    // work area (under the menu bar and toolbar, above the status bar) that
    // lies wholly inside it; no window opens on its own.
    void everyMenuWindowOpensInsideTheWorkArea()
    {
        ShellFixture f;
        ScopedRecorder rec;
        rec.defaultAnswer = false;
        auto m = std::make_unique<Main>();
        m->setMachine(test::testMachine());
        m->setGeometry(0, 0, 1366, 768);
        m->show();
        auto *area = m->findChild<QMdiArea *>(QStringLiteral("MdiArea"));
        QVERIFY(area);
        QStringList outside;
        QString item;
        const auto check = [&](QWidget *window, const QString &what) {
            QMdiSubWindow *frame = ui::frameOf(window);
            if (!frame || frame->mdiArea() != area) {
                outside << item + QStringLiteral(": ") + what + QStringLiteral(" not in the work area");
                return;
            }
            if (qobject_cast<QScrollArea *>(frame->widget()))
                outside << item + QStringLiteral(": ") + what + QStringLiteral(" scrolls in its frame");
            const QRect room = area->viewport()->rect();
            const QSize least = window->minimumSizeHint();
            if (window->width() < least.width() || window->height() < least.height())
                outside << item + QStringLiteral(": ") + what + QStringLiteral(" cut to %1x%2 of its %3x%4")
                                                                   .arg(window->width()).arg(window->height())
                                                                   .arg(least.width()).arg(least.height());
            if (!room.contains(frame->geometry()))
                outside << item + QStringLiteral(": ") + what + QStringLiteral(" at %1,%2 %3x%4 outside %5x%6")
                                                                   .arg(frame->x()).arg(frame->y()).arg(frame->width())
                                                                   .arg(frame->height()).arg(room.width()).arg(room.height());
        };
        Driver d;
        d.other = [&](QDialog &dialog) {
            check(&dialog, dialog.objectName());
            if (!qEnvironmentVariableIsEmpty("KOVRA_GRAB_DIR"))
                m->grab().save(QDir(qEnvironmentVariable("KOVRA_GRAB_DIR")).filePath(item + QStringLiteral(".png")));
            return int(QDialog::Rejected);
        };
        auto runner = d.install();
        m->startUp();
        QCoreApplication::processEvents();
        // the status bar and the menu bar lie outside the work area
        QVERIFY(area->geometry().bottom() < m->statusBar()->mapTo(m.get(), QPoint()).y());
        QVERIFY(area->mapTo(m.get(), QPoint()).y() >= m->menuBar()->geometry().bottom());
        int opened = 0;
        for (const MenuEntry &e : menuEntries()) {
            QAction *a = m->menuAction(e.name);
            if ((e.kind != MenuEntry::Kind::Item && e.kind != MenuEntry::Kind::Command) || !a || !a->isEnabled()
                || !a->isVisible() || !ui::hasForm(e.name))
                continue;
            item = e.name;
            const QList<QMdiSubWindow *> before = area->subWindowList();
            const QWidgetList tops = QApplication::topLevelWidgets();
            a->trigger();
            QCoreApplication::processEvents();
            for (QMdiSubWindow *w : area->subWindowList())
                if (!before.contains(w)) {
                    ++opened;
                    QWidget *window = w->widget();
                    if (auto *scroll = qobject_cast<QScrollArea *>(window); scroll && scroll->widget())
                        window = scroll->widget();
                    check(window, window->objectName());
                }
            for (QWidget *w : QApplication::topLevelWidgets())
                if (!tops.contains(w) && w->isVisible())
                    outside << item + QStringLiteral(": ") + w->objectName() + QStringLiteral(" opened on its own");
            if (!qEnvironmentVariableIsEmpty("KOVRA_GRAB_DIR") && area->subWindowList().size() > before.size())
                m->grab().save(QDir(qEnvironmentVariable("KOVRA_GRAB_DIR")).filePath(item + QStringLiteral(".png")));
            for (QMdiSubWindow *w : area->subWindowList())
                if (!before.contains(w))
                    w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // a closed modal window gives the main window back
            QVERIFY2(m->menuBar()->isEnabled(), qPrintable(item));
        }
        QVERIFY(opened > 60);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
    }

    // Closing every window of the main window, the company panel among them,
    // left a dangling panel that the next window's opening touched.
    void aMenuItemOpensAfterEveryWindowWasClosed()
    {
        ShellFixture f;
        ScopedRecorder rec;
        rec.defaultAnswer = false;
        Driver d;
        d.other = [](QDialog &) { return int(QDialog::Rejected); };
        auto runner = d.install();
        auto m = std::make_unique<Main>();
        m->setMachine(test::testMachine());
        m->startUp();
        auto *area = m->findChild<QMdiArea *>(QStringLiteral("MdiArea"));
        QVERIFY(area);
        area->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m->about());
        QAction *a = nullptr;
        for (const MenuEntry &e : menuEntries()) {
            QAction *candidate = e.kind == MenuEntry::Kind::Item ? m->menuAction(e.name) : nullptr;
            if (candidate && candidate->isEnabled() && candidate->isVisible() && ui::hasForm(e.name)) {
                a = candidate;
                break;
            }
        }
        QVERIFY(a);
        a->trigger();
        QVERIFY(!area->subWindowList().isEmpty());
    }

    // The client master's buttons and menu items that name a window open it:
    // the scheme master on the client shown, the introducer master on the
    // client and exchange shown, the adhoc charge master from its menu item
    // (the buttons were disabled, the item looked for a form of another name).
    void theClientMastersLinkedWindowsOpen()
    {
        ShellFixture f;
        Session s;
        s.con3 = f.t.openAnother();
        s.user = f.t.owner();
        s.CompPrefix = QStringLiteral("DEM");
        s.LoginUser = QStringLiteral("ADMIN");
        s.UserRecordId = QStringLiteral("00");
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("USE")};
        s.exchange = QStringLiteral("NSE");
        ScopedRecorder rec;
        rec.defaultAnswer = false;
        QStringList opened;
        QString client, exchange;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            opened << d.objectName();
            if (auto *box = d.findChild<QLineEdit *>(QStringLiteral("Text1")))
                client = box->text();
            if (auto *box = d.findChild<QComboBox *>(QStringLiteral("Combo1")))
                exchange = box->currentText();
            return int(QDialog::Rejected);
        });
        f.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('C001', 'CLIENT ONE')"));
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("master_sm4"))(s, nullptr));
        form->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("C001"));
        form->findChild<QComboBox *>(QStringLiteral("Combo6"))->setCurrentText(QStringLiteral("USE"));
        struct Press {
            const char *control;
            const char *window;
        };
        for (const Press &p : {Press{"Command22", "Schememst"}, Press{"Command9", "IntroMaster"}, Press{"Command8", "CityStateHelp"}}) {
            auto *button = form->findChild<QPushButton *>(QLatin1String(p.control));
            QVERIFY2(button && button->isEnabled(), p.control);
            opened.clear();
            rec.clear();
            button->click();
            QVERIFY2(opened == QStringList{QLatin1String(p.window)}, qPrintable(opened.join(QLatin1Char(',')) + QStringLiteral(" / ") + rec.texts().join(QLatin1Char('|'))));
            if (QLatin1String(p.window) != QLatin1String("CityStateHelp"))
                QCOMPARE(client, QStringLiteral("C001"));
            if (QLatin1String(p.window) == QLatin1String("IntroMaster"))
                QCOMPARE(exchange, QStringLiteral("USE"));
        }
        // Every enabled menu item of the window that names a window opens it.
        int items = 0;
        for (QAction *a : form->findChild<QMenuBar *>(QStringLiteral("menuBar"))->findChildren<QAction *>()) {
            if (a->menu() || !a->isEnabled() || a->objectName().isEmpty() || a->objectName().startsWith(QLatin1String("mnu")))
                continue;
            if (a->objectName() == QLatin1String("m_chelp") || a->objectName() == QLatin1String("m_brhelp"))
                continue;
            opened.clear();
            const int tops = int(QApplication::topLevelWidgets().size());
            a->trigger();
            QVERIFY2(!opened.isEmpty() || QApplication::topLevelWidgets().size() > tops, qPrintable(a->objectName()));
            if (a->objectName() == QLatin1String("chrgmst"))
                QCOMPARE(opened, QStringList{QStringLiteral("Adhocmst")});
            ++items;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w != form.get() && w->isVisible() && w->testAttribute(Qt::WA_DeleteOnClose))
                    w->close();
        }
        QVERIFY(items > 5);
    }

    // A user kept to a branch sees that branch's clients in every client
    // picker (the trade, bill, margin, master and net position windows
    // listed every client).
    void clientPickersKeepToTheUsersBranch_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("button");
        QTest::newRow("client master") << "master_sm4" << "Command6";
        QTest::newRow("trade check list") << "m_dlytrd" << "Command5";
        QTest::newRow("daily margin report") << "m_mg02frm" << "Command5";
        QTest::newRow("bill summary") << "m_fosumm" << "Command6";
        QTest::newRow("bill posting (date range)") << "m_post_range" << "Command3";
        QTest::newRow("account group transfer") << "m_acfrouptransfer" << "Command1";
        QTest::newRow("net position") << "com_sm2" << "Command5";
    }
    void clientPickersKeepToTheUsersBranch()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, button);
        ShellFixture f;
        f.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND) VALUES ('C001', 'OWN CLIENT', 'B1'), "
                                   "('C002', 'OTHER CLIENT', 'B2')"));
        Session s;
        s.con3 = f.t.openAnother();
        s.user = f.t.owner();
        s.CompPrefix = QStringLiteral("DEM");
        s.LoginUser = QStringLiteral("OPER");
        s.UserRecordId = QStringLiteral("01");
        s.USERFLAG = QStringLiteral("BRANCH");
        s.BRANCHNAME = QStringLiteral("B1");
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("USE")};
        s.exchange = QStringLiteral("NSE");
        ScopedRecorder rec;
        rec.defaultAnswer = false;
        QStringList listed;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            listed << d.objectName();
            if (auto *grid = d.findChild<QAbstractItemView *>(QStringLiteral("DataGrid1")))
                for (int row = 0; row < grid->model()->rowCount(); ++row)
                    listed << grid->model()->index(row, 2).data().toString();
            return int(QDialog::Rejected);
        });
        std::unique_ptr<QWidget> form(ui::formFor(menuItem)(s, nullptr));
        form->show();
        auto *picker = form->findChild<QPushButton *>(button);
        QVERIFY(picker);
        picker->click();
        QCOMPARE(listed, (QStringList{QStringLiteral("clienthelp"), QStringLiteral("C001")}));
    }

    // The trade import window's "User ID Maintenenace" opens the user id
    // maintenance (it was disabled, with no handler).
    void theTradeImportWindowsItemsOpenTheirWindows()
    {
        ShellFixture f;
        Session s;
        s.con3 = f.t.openAnother();
        s.user = f.t.owner();
        s.LoginUser = QStringLiteral("ADMIN");
        s.UserRecordId = QStringLiteral("00");
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("USE")};
        s.exchange = QStringLiteral("NSE");
        ScopedRecorder rec;
        rec.defaultAnswer = false;
        QStringList opened;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("import_sm1"))(s, nullptr));
        auto *bar = form->findChild<QMenuBar *>(QStringLiteral("menuBar"));
        for (const char *item : {"m_userid", "mnuDupCheck", "acimp", "mnuTmOpenClose"}) {
            QAction *a = bar->findChild<QAction *>(QLatin1String(item));
            QVERIFY2(a && a->isEnabled(), item);
            opened.clear();
            rec.clear();
            const QWidgetList before = QApplication::topLevelWidgets();
            a->trigger();
            QWidgetList added;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (!before.contains(w) && w->isVisible())
                    added << w;
            QVERIFY2(opened.size() + added.size() == 1, qPrintable(QLatin1String(item) + QLatin1Char(' ') + opened.join(QLatin1Char(','))
                                                                  + QStringLiteral(" / ") + rec.texts().join(QLatin1Char('|'))));
            for (QWidget *w : added)
                w->close();
        }
        QAction *ignore = bar->findChild<QAction *>(QStringLiteral("m_trdignr"));
        QVERIFY(ignore && ignore->isEnabled());
    }

    // The commodity Daily Trade Import's Options menu opens the user id
    // maintenance, the duplicate check and the active/passive file import
    // (the window had none of the three), the day's opening positions and the
    // checks after the import.
    void theCommodityImportsItemsOpenTheirWindows()
    {
        ShellFixture f;
        Session s;
        s.con3 = f.t.openAnother();
        s.user = f.t.owner();
        s.LoginUser = QStringLiteral("ADMIN");
        s.exchanges = {QStringLiteral("MCX"), QStringLiteral("NCDEX")};
        s.exchange = QStringLiteral("MCX");
        ScopedRecorder rec;
        rec.defaultAnswer = false;
        QStringList opened;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            opened << d.objectName();
            if (d.objectName() != QLatin1String("tradeimp"))
                return int(QDialog::Rejected);
            for (const char *item : {"m_userid", "m_dup_check", "acpimp", "m_opnpos", "m_dlytask", "m_nullclient", "m_withoutbrok"}) {
                QAction *a = d.findChild<QAction *>(QLatin1String(item));
                if (!a || !a->isEnabled()) {
                    opened << QStringLiteral("no ") + QLatin1String(item);
                    continue;
                }
                const QWidgetList before = QApplication::topLevelWidgets();
                a->trigger();
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (!before.contains(w) && w->isVisible()) {
                        opened << w->objectName();
                        w->close();
                    }
            }
            return int(QDialog::Rejected);
        });
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("import_sm1"))(s, nullptr));
        form->findChild<QAction *>(QStringLiteral("m_tradeimp"))->trigger();
        QCOMPARE(opened, (QStringList{QStringLiteral("tradeimp"), QStringLiteral("cruser"), QStringLiteral("Dup_Check"),
                                      QStringLiteral("Active_Passive_Imp"), QStringLiteral("PS03_OpnPos"), QStringLiteral("dlytask"),
                                      QStringLiteral("nullclient"), QStringLiteral("WithoutBrok")}));
        QVERIFY2(rec.texts().isEmpty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
    }

    // The party master export opens from the financial export's menu (it
    // had no opener).
    void thePartyMasterExportOpensFromTheFinancialExport()
    {
        ShellFixture f;
        Session s;
        s.con3 = f.t.openAnother();
        s.user = f.t.owner();
        s.CompPrefix = QStringLiteral("DEM");
        s.exchanges = {QStringLiteral("NSE")};
        ScopedRecorder rec;
        QStringList opened;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("FinExport"))(s, nullptr));
        QAction *party = form->findChild<QAction *>(QStringLiteral("m_party"));
        QVERIFY(party && party->isEnabled());
        party->trigger();
        QCOMPARE(opened, QStringList{QStringLiteral("clnt_export")});
    }
};

KOVRA_TEST(MenuWalkTest)
#include "MenuWalkTest.moc"
