/*
 * Takes one account head through the form from first entry to deletion, with its opening balance
 * and the per-user right to change it. The steps build on each other: two refused saves, a
 * successful one, a reload with and without the right, then the delete. The recorder collects the
 * messages in order, so the later checks depend on the earlier clicks.
 */
#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "masters/forms/acheadmst.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;

class acheadmstTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savesLoadsAndDeletesAHead()
    {
        test::MastersCompany c;
        c.session.FinYrFrom = QDate(2026, 4, 1);
        c.session.LoginUser = QStringLiteral("CLERK");
        // The right belongs to "boss" while the session's user is "CLERK", so the second save is
        // refused.
        c.t->exec(QStringLiteral("INSERT INTO {OPBALUSERFILE} (USERID, GROUPCODE, GROUPDES) VALUES ('boss', '7', 'Expenditure')"));
        ScopedRecorder rec;
        acheadmst form(c.session);
        QCOMPARE(test::boxText(form, "Combo1"), QStringLiteral("NSE"));
        test::setBox(form, "Text1", "RENT");
        form.codeLeft();
        QCOMPARE(test::boxText(form, "Text5"), QStringLiteral("0.00"));
        test::setBox(form, "Text2", "RENT PAID");
        test::setBox(form, "Text3", "Expenditure");
        test::setBox(form, "Text5", "abc");
        test::control<QPushButton>(form, "Command5")->click(); // text is no amount
        test::setBox(form, "Text5", "1,500");
        test::control<QPushButton>(form, "Command5")->click(); // a new head's balance needs the right too
        // The right is now given to "clerk" in small letters and still holds for "CLERK", so user
        // ids match whatever their case.
        c.t->exec(QStringLiteral("UPDATE {OPBALUSERFILE} SET USERID = 'clerk'"));
        // No box is filled again here: a refused save leaves the entries in place.
        test::control<QPushButton>(form, "Command5")->click();
        QCOMPARE(rec.texts(), (QStringList{"The opening balance \"abc\" is not an amount",
                                           "You may not change the opening balances of the accounts of \"Expenditure\"",
                                           "Client A/c Successfully Saved"}));
        QCOMPARE(test::boxText(form, "Text1"), QString());
        // "1,500" is read with its thousands comma, and an amount without a sign lands on the
        // debit side.
        QCOMPARE(Decimal::fromVariant(c.t->scalar(QStringLiteral("SELECT DEBIT FROM {PARTYTRN} WHERE PARTY_CD = 'RENT'"))), Decimal(1500));

        // loaded: the balance shows unsigned with its side, open only with the right
        test::setBox(form, "Text1", "RENT");
        form.codeLeft();
        QCOMPARE(test::boxText(form, "Text2"), QStringLiteral("RENT PAID"));
        QCOMPARE(test::boxText(form, "Text5"), QStringLiteral("1500.00"));
        QVERIFY(test::control<QRadioButton>(form, "Option1")->isChecked());
        QVERIFY(test::control<QWidget>(form, "Text5")->isEnabled());
        QVERIFY(!test::control<QWidget>(form, "Command2")->isEnabled());
        c.t->exec(QStringLiteral("DELETE FROM {OPBALUSERFILE}"));
        // Loading the head again rereads the right, which has just been deleted, so the balance
        // box closes.
        form.showdata();
        QVERIFY(!test::control<QWidget>(form, "Text5")->isEnabled());

        rec.answers = {true};
        test::control<QPushButton>(form, "Command6")->click();
        // The first three messages come from the saves above and are skipped.
        QCOMPARE(rec.texts().mid(3), (QStringList{"Opening Bal Exist for this Code. Still want to remove this A/c Code",
                                                  "Client Successfully Deleted"}));
        // Deleting the head takes its opening balance line with it.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN}")).toInt(), 0);
    }
};

KOVRA_TEST(acheadmstTest)
#include "acheadmstTest.moc"
