#include "TestDb.h"
#include "TestMain.h"

#include "app/MenuTree.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "masters/forms/PartymstNew.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kovra;

namespace brokeragegatetest {

// The brokerage master as its two menu items open it: the main window's
// "Brokerage Query" and the client master's "Brokerage master".
class BrokerageGateTest : public QObject {
    Q_OBJECT

    struct Company {
        test::TestDb t;
        Session session;
        Company()
        {
            session.con3 = t.openAnother();
            session.user = t.owner();
            session.CompPrefix = QStringLiteral("ACM");
            session.LoginUser = QStringLiteral("ADMIN");
            session.FinYrFrom = QDate(2025, 4, 1);
            session.FinYrTo = QDate(2026, 3, 31);
            session.exchanges = {QStringLiteral("NSE")};
            session.exchange = QStringLiteral("NSE");
        }
    };

    // What the client master's "Brokerage master" opened: each modal window's
    // name and the client code and name its boxes held; the gate, when it
    // opens, is given `password` and "Ok", then "Exit".
    static QStringList openFromClientMaster(Company &c, const QString &password = QString())
    {
        masters::PartymstNew client(c.session);
        client.setAttribute(Qt::WA_DeleteOnClose, false);
        client.findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("C001"));
        client.findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QStringLiteral("ASHA TRADERS"));
        QStringList opened;
        ui::ScopedModalRunner runner([&](QDialog &d) -> int {
            auto *code = d.findChild<QLineEdit *>(QStringLiteral("Text1"));
            auto *name = d.findChild<QLineEdit *>(QStringLiteral("Text2"));
            opened << QStringLiteral("%1 [%2] [%3]").arg(d.objectName(), code ? code->text() : QString(), name ? name->text() : QString());
            if (d.objectName() == QLatin1String("Brok_Pwd")) {
                code->setText(password);
                d.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
                d.findChild<QPushButton *>(QStringLiteral("Command2"))->click();
            }
            return int(QDialog::Rejected);
        });
        ScopedRecorder rec;
        client.findChild<QAction *>(QStringLiteral("m_brokslab"))->trigger();
        return opened;
    }

private Q_SLOTS:
    void theMainWindowOpensItModal()
    {
        const app::MenuEntry *entry = app::findMenuEntry(QStringLiteral("brkquery"));
        QVERIFY(entry);
        QCOMPARE(entry->caption, QStringLiteral("Brokerage Query"));
        QVERIFY(entry->modal);
    }

    // Without the gate the master opens on the client shown (before, with
    // empty boxes); through the gate it opens with nothing filled in.
    void theClientMastersItem()
    {
        Company c;
        qunsetenv("KOVRA_BROKMASTERGATE");
        QCOMPARE(openFromClientMaster(c), QStringList{QStringLiteral("brokslab [C001] [ASHA TRADERS]")});
        qputenv("KOVRA_BROKMASTERGATE", "1");
        qputenv("KOVRA_BROKMASTERPASSWORD", "ABCDEFG");
        QCOMPARE(openFromClientMaster(c, QStringLiteral("ABCDEFG")),
                 (QStringList{QStringLiteral("Brok_Pwd [] []"), QStringLiteral("brokslab [] []")}));
        QCOMPARE(openFromClientMaster(c, QStringLiteral("abcdefg")), QStringList{QStringLiteral("Brok_Pwd [] []")});
        qunsetenv("KOVRA_BROKMASTERGATE");
        qunsetenv("KOVRA_BROKMASTERPASSWORD");
    }
};

} // namespace brokeragegatetest

using brokeragegatetest::BrokerageGateTest;
KOVRA_TEST(BrokerageGateTest)
#include "BrokerageGateTest.moc"
