/*
 * Drives the exchange parameters form as a user would and checks what its boxes show and what
 * reaches the CUPARA table, which has a row per exchange. Each test seeds a fresh company with a
 * well-filled NSE row and a sparse BSE row, and the form opens on NSE. Changes made with setBox()
 * skip the handling of typed keys and of leaving a box, so tests that depend on either send the
 * key or focus events themselves.
 */
#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "masters/forms/PARAM1.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;
using test::boxText;
using test::setBox;

namespace param1test {

void seed(db::Database &db)
{
    for (const char *e : {"NSE", "BSE"})
        db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE) VALUES (?)"), {QLatin1String(e)});
    db.exec(QStringLiteral("UPDATE {CUPARA} SET PROCODE = 'PRO1', TAX1CONTROL = 'PRO1', TAX1NARR = 'NSE TAX1', "
                           "DATABLOCKDATE = ?, FINYRFROM = ?, FINYRTO = ?, TRFMAIN = 'Y' WHERE EXCHANGE = 'NSE'"),
            {QDate(2026, 6, 30), QDate(2026, 4, 1), QDate(2027, 3, 31)});
    // BSE gets no narration, lock date or TRFMAIN, so that anything left over from the NSE row
    // shows up at once.
    db.exec(QStringLiteral("UPDATE {CUPARA} SET PROCODE = 'PRO1', FINYRFROM = ?, FINYRTO = ? WHERE EXCHANGE = 'BSE'"),
            {QDate(2026, 4, 1), QDate(2027, 3, 31)});
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE) VALUES ('PRO1')"));
}


class PARAM1Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Choosing another exchange used to leave the previous exchange's
    // narration, lock date and switches in the boxes, and a save then wrote
    // them into the newly chosen row.
    void switchingExchangeReloadsEveryBox()
    {
        test::MastersCompany c;
        seed(c.t.db());
        ScopedRecorder rec;
        PARAM1 form(c.session);
        QCOMPARE(boxText(form, "TAX1NARR"), QStringLiteral("NSE TAX1"));
        QCOMPARE(boxText(form, "DATABLOCKDATE"), QStringLiteral("30-06-2026"));
        QCOMPARE(boxText(form, "TRFMAIN"), QStringLiteral("Y"));
        setBox(form, "Combo4", "BSE");
        QCOMPARE(boxText(form, "TAX1NARR"), QString());
        QCOMPARE(boxText(form, "DATABLOCKDATE"), QString());
        QCOMPARE(boxText(form, "TRFMAIN"), QString());
        // seed() does not set this switch for either exchange; the form shows it as N, whereas the
        // unset TRFMAIN above stays empty.
        QCOMPARE(boxText(form, "ACTIVE_FLAG"), QStringLiteral("N"));
        test::control<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Parameters successfully updated"));
        // The empty boxes must be stored as nulls, and NSE's narration and lock date must not have
        // moved to BSE.
        QVERIFY(c.t->scalar(QStringLiteral("SELECT TAX1NARR FROM {CUPARA} WHERE EXCHANGE = 'BSE'")).isNull());
        QVERIFY(c.t->scalar(QStringLiteral("SELECT DATABLOCKDATE FROM {CUPARA} WHERE EXCHANGE = 'BSE'")).isNull());
    }

    void saveRefusesWithFocusAndUpperCasesTheStampCode()
    {
        test::MastersCompany c;
        seed(c.t.db());
        ScopedRecorder rec;
        PARAM1 form(c.session);
        form.show();
        setBox(form, "PROCODE", "");
        test::control<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Invalid PRO Code!"));
        QCOMPARE(rec.shown.last().title, QStringLiteral("Valiadate"));
        QCOMPARE(form.focusWidget(), test::control(form, "PROCODE"));
        setBox(form, "PROCODE", "PRO1");
        // Set without typing, so the capitals expected below can only come from the save.
        setBox(form, "STAXSTAMP_CONTROL", "pro1");
        setBox(form, "GSTIN", "27ABCDE1234F1Z5");
        test::control<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Parameters successfully updated"));
        QCOMPARE(boxText(form, "STAXSTAMP_CONTROL"), QStringLiteral("PRO1"));
        // The form is on NSE, yet both rows carry the GSTIN afterwards: it belongs to the company,
        // and the save writes it for every exchange.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARA} WHERE GSTIN = '27ABCDE1234F1Z5'")).toInt(), 2);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT STAXSTAMP_CONTROL FROM {CUPARA} WHERE EXCHANGE = 'NSE'")).toString(),
                 QStringLiteral("PRO1"));
    }

    // Esc with unsaved changes asks before the parameters are discarded.
    void escAsksBeforeDiscardingChanges()
    {
        test::MastersCompany c;
        seed(c.t.db());
        ScopedRecorder rec;
        PARAM1 form(c.session);
        // The form lives on the stack and is still asked for its visibility after it closes; with
        // this attribute on, Qt would try to delete it.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *subject = test::control<QLineEdit>(form, "SUBJECT");
        subject->setFocus();
        QTest::keyClicks(subject, "PUNE");
        // The one queued answer refuses the first Esc, so the form stays open. The second Esc
        // finds no queued answer, is taken as agreed, and closes it.
        rec.answers = {false};
        QTest::keyClick(subject, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QCOMPARE(rec.last(), QStringLiteral("Discard the changes?"));
        QTest::keyClick(subject, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
    }

    // A number box holding more than a plain number used to refuse the save;
    // it shows, once left, the number it stores, and the save stores it.
    void aNumberBoxShowsTheNumberItStores()
    {
        test::MastersCompany c;
        seed(c.t.db());
        ScopedRecorder rec;
        PARAM1 form(c.session);
        auto *stamp = test::control<QLineEdit>(form, "STAMPDUTYPER");
        QTest::keyClicks(stamp, "0.005% of value");
        QCOMPARE(stamp->text(), QStringLiteral("0.005% of value"));
        // The form is never shown in this test, so no real change of focus can happen and the
        // event is sent by hand. Up to here the text stays as typed; leaving the box cuts "0.005%
        // of value" down to its leading number.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(stamp, &out);
        QCOMPARE(stamp->text(), QStringLiteral("0.005"));
        // Text without any number counts as 0.
        setBox(form, "STAXPER", "GST");
        test::control<QPushButton>(form, "Command1")->click(); // F9 from inside the box: never left
        QCOMPARE(rec.last(), QStringLiteral("Parameters successfully updated"));
        QCOMPARE(boxText(form, "STAXPER"), QStringLiteral("0"));
        // Reads through Decimal, so that the stored number is compared as decimal text and not as
        // a rounded binary fraction.
        auto stored = [&](const char *column) {
            return Decimal::fromVariant(c.t->scalar(QStringLiteral("SELECT %1 FROM {CUPARA} WHERE EXCHANGE = 'NSE'")
                                                        .arg(QLatin1String(column))))
                .toString();
        };
        QCOMPARE(stored("STAMPDUTYPER"), QStringLiteral("0.005"));
        QCOMPARE(stored("STAXPER"), QStringLiteral("0"));
    }

    void typedLettersFollowTheBox()
    {
        test::MastersCompany c;
        seed(c.t.db());
        PARAM1 form(c.session);
        auto *pro = test::control<QLineEdit>(form, "PROCODE");
        auto *logo = test::control<QLineEdit>(form, "COMP_LOGO_URL");
        pro->clear();
        // The stamp of capitals is per box: codes are raised to capitals while typing, but a web
        // address must keep its case, since its path may depend on it.
        QTest::keyClicks(pro, "ab1");
        QTest::keyClicks(logo, "http://x/logo.png");
        QCOMPARE(pro->text(), QStringLiteral("AB1"));
        QCOMPARE(logo->text(), QStringLiteral("http://x/logo.png"));
    }
};

KOVRA_TEST(PARAM1Test)

} // namespace param1test

#include "PARAM1Test.moc"
