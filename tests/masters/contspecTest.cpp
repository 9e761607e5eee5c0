#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "masters/forms/contspec.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;
using test::boxText;
using test::setBox;

namespace contspectest {

class contspecTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void contractSpecificationSavesTypedContract()
    {
        test::MastersCompany c;
        ScopedRecorder rec;
        contspec form(c.session);
        QTest::keyClicks(test::control<QLineEdit>(form, "Text1"), "usdinr");
        setBox(form, "Text2", "26-12-2026");
        setBox(form, "Text3", "1000");
        test::control<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Contract Master Successfully Saved"));
        QCOMPARE(boxText(form, "Text1") + boxText(form, "Text2") + boxText(form, "Text3"), QString());
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT CONTNAME FROM {CUCONTRACTS} WHERE EXCHANGE = 'NSE'")).toString(),
                 QStringLiteral("FUTCURUSDINR26DEC2026"));
        form.getcontdata("NSE", "FUTCURUSDINR26DEC2026");
        QCOMPARE(boxText(form, "Text1") + " " + boxText(form, "Text2") + " " + boxText(form, "Text3"),
                 QStringLiteral("USDINR 26-12-2026 1000"));
        QCOMPARE(test::control<QLabel>(form, "Label6")->text(), QStringLiteral("FUTCURUSDINR26DEC2026"));
        test::control<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Contract Master Can't be Edited"));
    }
};

KOVRA_TEST(contspecTest)

} // namespace contspectest

#include "contspecTest.moc"
