/*
 * Checks the contract specification form: entering a contract, loading it back, the refusal to
 * edit it, and deleting it. A contract is found again by the name built from its instrument type,
 * symbol and expiry date, so the tests check that name along with the boxes. The recorder answers
 * the delete question and keeps the messages.
 */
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
        // Sent as key presses, so the box's own input handling runs: "usdinr" is stored as USDINR.
        QTest::keyClicks(test::control<QLineEdit>(form, "Text1"), "usdinr");
        setBox(form, "Text2", "26-12-2026");
        setBox(form, "Text3", "1000");
        test::control<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Contract Master Successfully Saved"));
        // The three texts are joined, so one comparison shows that a save clears them all.
        QCOMPARE(boxText(form, "Text1") + boxText(form, "Text2") + boxText(form, "Text3"), QString());
        // The name is type, symbol and expiry run together: FUTCUR, USDINR and 26DEC2026.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT CONTNAME FROM {CUCONTRACTS} WHERE EXCHANGE = 'NSE'")).toString(),
                 QStringLiteral("FUTCURUSDINR26DEC2026"));
        form.getcontdata("NSE", "FUTCURUSDINR26DEC2026");
        QCOMPARE(boxText(form, "Text1") + " " + boxText(form, "Text2") + " " + boxText(form, "Text3"),
                 QStringLiteral("USDINR 26-12-2026 1000"));
        QCOMPARE(test::control<QLabel>(form, "Label6")->text(), QStringLiteral("FUTCURUSDINR26DEC2026"));
        // The contract is now loaded, not new, and saving it again is refused.
        test::control<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Contract Master Can't be Edited"));
    }

    // The delete used to run at once, take every instrument type and report
    // success when nothing matched.
    void deleteAsksAndSaysWhenNothingMatched()
    {
        test::MastersCompany c;
        // Two contracts that differ in type alone, so a delete that ignored the type would remove
        // both.
        for (const char *type : {"FUTCUR", "OPTCUR"})
            c.t->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME) "
                                     "VALUES ('NSE', ?, 'USDINR', ?, ?)"),
                      {QLatin1String(type), QDate(2026, 12, 26), QStringLiteral("%1USDINR26DEC2026").arg(QLatin1String(type))});
        ScopedRecorder rec;
        contspec form(c.session);
        setBox(form, "Text1", "USDINR");
        setBox(form, "Text2", "26-12-2026");
        // This "no" serves the first click. The second click has no answer prepared and the delete
        // goes ahead, so the recorder then counts as a yes.
        rec.answers = {false};
        test::control<QPushButton>(form, "Command3")->click();
        QVERIFY(rec.shown.last().question);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS}")).toInt(), 2);
        test::control<QPushButton>(form, "Command3")->click();
        QCOMPARE(rec.last(), QStringLiteral("Contract Master Detail Removed Successfully"));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT INSTRUMENT_TYPE FROM {CUCONTRACTS}")).toString(), QStringLiteral("OPTCUR"));
        // With the FUTCUR contract gone, the same symbol and date match nothing, although the
        // OPTCUR one still has both.
        setBox(form, "Text1", "USDINR");
        setBox(form, "Text2", "26-12-2026");
        test::control<QPushButton>(form, "Command3")->click();
        QCOMPARE(rec.last(), QStringLiteral("No contract matches the Instrument Type, Symbol and Expiry Date!"));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS}")).toInt(), 1);
    }
};

KOVRA_TEST(contspecTest)

} // namespace contspectest

#include "contspecTest.moc"
