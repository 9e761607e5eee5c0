#include "TestDb.h"
#include "TestMain.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kovra;

namespace everyformtest {

// An empty company and a session on it, as the main window gives a form.
struct Company {
    test::TestDb t;
    Session session;
    Company()
    {
        session.con3 = t.openAnother();
        session.user = t.owner();
        session.CompanyName = QStringLiteral("ACME BROKING");
        session.CompPrefix = QStringLiteral("ACM");
        session.LoginUser = QStringLiteral("ADMIN");
        session.LoginId = QStringLiteral("admin");
        session.UserRecordId = QStringLiteral("00");
        session.MachineIp = QStringLiteral("10.0.0.7");
        session.FinYrFrom = QDate(2025, 4, 1);
        session.FinYrTo = QDate(2026, 3, 31);
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX"), QStringLiteral("USE")};
        session.exchange = QStringLiteral("NSE");
    }
};

// The actions that stand for a button: its Options-menu item ("mnu" and the
// button's name), the key of a picker ("key" and its name), and whatever
// else the form's kit makes follow it.
QList<QAction *> actionsOf(QWidget &form, const QPushButton &button)
{
    QList<QAction *> out;
    for (QAction *a : form.findChildren<QAction *>())
        if (a->objectName() == QStringLiteral("mnu") + button.objectName()
            || a->objectName() == QStringLiteral("key") + button.objectName())
            out.append(a);
    return out;
}

class EveryFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buttonsAndTheirMenuItemsAndKeysAgree_data()
    {
        QTest::addColumn<QString>("menuItem");
        QStringList names = ui::registeredForms();
        names.sort();
        QVERIFY(names.size() > 30);
        for (const QString &n : names)
            QTest::newRow(qPrintable(n)) << n;
    }

    // A disabled button's Options-menu item used to stay enabled (the client
    // form disables Save and Delete for a user without the right); hiding or
    // enabling a button now does the same to its item and key, on every form.
    void buttonsAndTheirMenuItemsAndKeysAgree()
    {
        QFETCH(QString, menuItem);
        Company c;
        ScopedRecorder rec;
        rec.defaultAnswer = false;
        ui::ScopedModalRunner runner([](QDialog &) { return int(QDialog::Rejected); });
        std::unique_ptr<QWidget> form(ui::formFor(menuItem)(c.session, nullptr));
        QVERIFY(form);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        int pairs = 0;
        for (QPushButton *button : form->findChildren<QPushButton *>()) {
            const QList<QAction *> actions = actionsOf(*form, *button);
            // Shown unless the form hid it (a picker on a tab behind stays live for when its tab comes).
            const bool enabled = button->isEnabled();
            const bool shown = !(button->testAttribute(Qt::WA_WState_ExplicitShowHide) && button->isHidden());
            for (QAction *a : actions) {
                ++pairs;
                const QString what = menuItem + QLatin1Char(' ') + a->objectName();
                // (an action that is not shown cannot be triggered: it reads as disabled too)
                QVERIFY2(a->isEnabled() == (enabled && shown), qPrintable(what));
                QVERIFY2(a->isVisible() == shown, qPrintable(what));
                QSignalSpy clicked(button, &QAbstractButton::clicked);
                button->show();
                button->setEnabled(false);
                QVERIFY2(!a->isEnabled(), qPrintable(what + QStringLiteral(" stays enabled with its button disabled")));
                a->trigger();
                button->setEnabled(true);
                QVERIFY2(a->isEnabled(), qPrintable(what + QStringLiteral(" stays disabled with its button enabled")));
                button->hide();
                QVERIFY2(!a->isVisible(), qPrintable(what + QStringLiteral(" stays shown with its button hidden")));
                button->show();
                QVERIFY2(a->isVisible(), qPrintable(what + QStringLiteral(" stays hidden with its button shown")));
                QCOMPARE(clicked.count(), 0);
                button->setEnabled(enabled);
                if (!shown)
                    button->hide();
            }
        }
        // A form of buttons has at least one item standing for one of them.
        if (form->findChild<ui::FormKit *>() && form->findChild<QMenu *>(QStringLiteral("mnuOptions")))
            QVERIFY2(pairs > 0, qPrintable(menuItem));
        form->close();
    }

    // A client picker closed without a choice used to empty the box that
    // opened it; the box now keeps what the operator had typed.
    void pickerClosedWithoutChoiceKeepsTheBox_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("pickerButton");
        QTest::addColumn<QString>("box");
        QTest::newRow("expense head") << "exp12" << "Command1" << "Text2";
        QTest::newRow("margin fee") << "mgrtrnfee" << "Command1" << "Text1";
        QTest::newRow("brokerage query") << "brkquery" << "Command2" << "Text1";
        QTest::newRow("bounce log") << "m_frmbounceLog" << "Command4" << "Text3";
    }

    void pickerClosedWithoutChoiceKeepsTheBox()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, pickerButton);
        QFETCH(QString, box);
        QVERIFY(ui::hasForm(QStringLiteral("clienthelp")));
        Company c;
        ScopedRecorder rec;
        rec.defaultAnswer = false;
        int pickersShown = 0;
        ui::ScopedModalRunner runner([&pickersShown](QDialog &d) {
            if (d.objectName() == QStringLiteral("clienthelp"))
                ++pickersShown;
            d.reject();
            return int(QDialog::Rejected);
        });
        std::unique_ptr<QWidget> form(ui::formFor(menuItem)(c.session, nullptr));
        QVERIFY(form);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        auto *edit = form->findChild<QLineEdit *>(box);
        auto *button = form->findChild<QPushButton *>(pickerButton);
        QVERIFY(edit && button);
        edit->setText(QStringLiteral("C042"));
        button->click();
        QCOMPARE(pickersShown, 1);
        QCOMPARE(edit->text(), QStringLiteral("C042"));
        form->close();
    }
};

KOVRA_TEST(EveryFormTest)

} // namespace everyformtest

#include "EveryFormTest.moc"
