/*
 * Checks the form that moves contracts from one expiry date to another. The old date must belong
 * to an existing contract, the user has to confirm, and the contract name changes together with
 * the date. One test runs the whole path in order, so each step starts from the table and boxes
 * the step before left behind.
 */
#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "masters/forms/expupdate.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;
using test::boxText;
using test::setBox;

namespace expupdatetest {

class expupdateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void updateAsksThenMovesTheDate()
    {
        test::MastersCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {CUINSTRUMENTS} (EXCHANGE, INSTRUMENT_TYPE) VALUES ('NSE', 'OPTCUR'), ('NSE', 'FUTCUR')"));
        c.t->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME) "
                                 "VALUES ('NSE', 'FUTCUR', 'USDINR', ?, 'FUTCURUSDINR28NOV2026')"),
                  {QDate(2026, 11, 28)});
        ScopedRecorder rec;
        expupdate form(c.session);
        // OPTCUR was inserted first, yet the form opens on FUTCUR, so the starting choice does not
        // follow the order of the rows.
        QCOMPARE(boxText(form, "Combo2"), QStringLiteral("FUTCUR"));
        test::control<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Current Expiry Date is Missing!"));
        setBox(form, "Text1", "27-11-2026");
        // The contract expires on the 28th, so the 27th is turned down and the method returns
        // false.
        QVERIFY(!form.oldDateLeft());
        QCOMPARE(rec.last(), QStringLiteral("Given Expiry Date Does not Exist!"));
        // Six digits are taken as day, month and two-digit year: 281126 becomes 28-11-2026.
        setBox(form, "Text1", "281126");
        QVERIFY(form.oldDateLeft());
        QCOMPARE(boxText(form, "Text1"), QStringLiteral("28-11-2026"));
        setBox(form, "Text2", "27-11-2026");
        // The first confirmation is answered no, and the contract must keep its old name.
        rec.answers = {false};
        test::control<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Are You Sure to Change Expiry"));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT CONTNAME FROM {CUCONTRACTS}")).toString(), QStringLiteral("FUTCURUSDINR28NOV2026"));
        test::control<QPushButton>(form, "Command1")->click();
        // The message is the plain one, under its title, once contracts moved.
        QCOMPARE(rec.last(), QStringLiteral("Expiry Date Changes Successfully"));
        QCOMPARE(rec.shown.last().title, QStringLiteral("Message"));
        // The date is part of the contract name, so 28NOV2026 has to become 27NOV2026 there too.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT CONTNAME FROM {CUCONTRACTS}")).toString(), QStringLiteral("FUTCURUSDINR27NOV2026"));
        QVERIFY(test::control<QLabel>(form, "Label5")->isHidden());
        // A message box waits for the user; shown inside a transaction, it would keep that
        // transaction open meanwhile.
        QVERIFY(rec.shownInsideTransaction().isEmpty());

        // An index without a contract on the old date says so on a line of its own.
        setBox(form, "Combo2", "OPTCUR");
        setBox(form, "Text1", "27-11-2026");
        setBox(form, "Text2", "26-11-2026");
        test::control<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Expiry Date Changes Successfully\nContracts changed: 0"));
    }
};

KOVRA_TEST(expupdateTest)

} // namespace expupdatetest

#include "expupdateTest.moc"
