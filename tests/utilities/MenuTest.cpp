#include "TestMain.h"
#include "UtilitiesFixture.h"

#include "app/forms/Main.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"

#include <QAction>
#include <QDialog>

using namespace kovra;

// The Utilities menu's items used to be shown disabled, "Not available in
// this version"; each now opens its window.
class MenuTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachItemOpensItsWindow_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("title");
        QTest::newRow("Data Tunning") << "m_tunning" << "DataTuning" << "Data Tuning";
        QTest::newRow("Backup Database") << "m_backup" << "backup" << "Backup of Database";
        QTest::newRow("Summary Table Creation") << "sum_cr" << "Summ_TableCr" << "Summary Table Creation";
        QTest::newRow("Create/Update Balance") << "m_createupdbal" << "CreateUpdateBal" << "Create/Update Balance";
        QTest::newRow("Query Builder") << "m_query" << "querybld" << "Query Builder";
        QTest::newRow("Data Updation") << "m_oldbillupd" << "oldbillupd" << "Data Update";
        QTest::newRow("Log Summary") << "m_logsumm" << "Log_Summ" << "Log Summary";
        QTest::newRow("Master Log") << "m_masterlog" << "Master_log" << "Master Log";
        QTest::newRow("KYC Agency Codes") << "m_kracode" << "FRMCODE" << "Code";
        QTest::newRow("Company Logo") << "m_logo" << "FrmLogo" << "Logo";
        QTest::newRow("Information") << "m_information" << "Information" << "Information";
        QTest::newRow("Batch Setting") << "m_batchsetting" << "Batch_Setting" << "Batch_Setting ";
        QTest::newRow("Cutrnmast_Summ_Reco") << "CUTRNMAST_SUMM_RECO" << "CUTRNMAST_SUMM_RECO" << "Cutrnmast vs Cutrnmast_Summ";
    }

    void eachItemOpensItsWindow()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QString, title);
        test::UtilityCompany c;
        ScopedRecorder rec;
        app::Main main;
        if (QAction *a = main.menuAction(item)) {
            QVERIFY2(a->isEnabled(), qPrintable(item));
            QVERIFY(a->toolTip() != QLatin1String("Not available in this version"));
        }
        std::unique_ptr<QWidget> w(ui::formFor(item)(c.session, nullptr));
        QVERIFY(w);
        QCOMPARE(w->objectName(), window);
        QCOMPARE(w->windowTitle(), title);
        QVERIFY(rec.shown.isEmpty());
        // Esc closes it without a question
        w->show();
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        QVERIFY(rec.shown.isEmpty());
    }
};

KOVRA_TEST(MenuTest)
#include "MenuTest.moc"
