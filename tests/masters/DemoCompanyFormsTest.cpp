/*
 * Walks through a newcomer's first steps on a demo company: creating it, saving a client and
 * saving the parameters of four exchanges. createDemoCompany writes the database into a temporary
 * folder, and the session is filled by hand with what the forms read from it. The forms are then
 * driven through their controls, while ScopedRecorder collects the messages they show.
 */
#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "app/DemoCompany.h"
#include "masters/forms/PARAM1.h"
#include "masters/forms/PartymstNew.h"

#include "common/Session.h"
#include "db/Database.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;

// The demo company lets a newcomer save a client with the default branch and
// the parameters as they come, with no master data typed by hand (it used to
// refuse both: no branch HO, no PRO account, no parameter rows but two).
class DemoCompanyFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aNewcomerSavesAClientAndTheParameters()
    {
        QTemporaryDir home;
        app::createDemoCompany(home.path(), QStringLiteral("DEMO12A"));
        db::DataSource source;
        source.path = QDir(home.path()).filePath(QStringLiteral("demo.db"));
        Session s;
        // The company has to be created first, because this opens the demo.db it leaves in the
        // folder.
        s.con3 = db::Database::open(source, {}, QStringLiteral("KOVRA"));
        s.exchanges = {QStringLiteral("BSE"), QStringLiteral("MCX"), QStringLiteral("NSE"), QStringLiteral("USE")};
        s.exchange = QStringLiteral("NSE");
        s.LoginUser = QStringLiteral("ADMIN");
        s.FinYrFrom = s.db().scalar(QStringLiteral("SELECT MIN(FINYRFROM) FROM {CUPARA}")).toDate();
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARA}")).toInt(), 4);
        QVERIFY(s.db().exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE PAR_CODE = 'C001'")));
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {CUINSTRUMENTS}")).toInt(), 5);

        ScopedRecorder rec;
        PartymstNew client(s);
        // The form lives on the stack. If it closed with this attribute set, Qt would delete it,
        // and it would be destroyed again at the end of the test.
        client.setAttribute(Qt::WA_DeleteOnClose, false);
        auto *code = test::control<QLineEdit>(client, "Text1");
        code->setText(QStringLiteral("N100"));
        // setText does not move the focus, so leaving the box is imitated with an event. The
        // default branch HO is expected in Text12 after that.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(code, &out);
        QCOMPARE(test::boxText(client, "Text12"), QStringLiteral("HO"));
        test::setBox(client, "Text2", "NEW COMER");
        test::control<QPushButton>(client, "Command2")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Client Details Saved Successfully")});

        PARAM1 parameters(s);
        for (const QString &exchange : s.exchanges) {
            test::setBox(parameters, "Combo4", exchange);
            // Emptied before each save, so that the comparison sees the one message of this
            // exchange and not those of earlier ones.
            rec.clear();
            test::control<QPushButton>(parameters, "Command1")->click();
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("Parameters successfully updated")});
        }
        // A message shown inside an open transaction would keep it open until the user answers.
        QCOMPARE(rec.shownInsideTransaction(), QStringList());
    }
};

KOVRA_TEST(DemoCompanyFormsTest)
#include "DemoCompanyFormsTest.moc"
