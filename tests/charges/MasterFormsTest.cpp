/*
 * Builds each charge form on a fresh test database, fills its boxes and clicks its buttons through
 * code, then compares the boxes, the stored rows and the last recorded message with fixed
 * expectations. A test starts with a Company (schema, parameters, clients, session) and a
 * ScopedRecorder, and only then creates forms on that session. Controls are reached by object name
 * through the small static helpers, so renaming a control in a form breaks the tests at run time,
 * not at compile time. Within a test the steps build on each other: later checks read rows that
 * earlier clicks stored.
 */
#include "TestDb.h"
#include "TestMain.h"

#include "charges/forms/CurrStampReg.h"
#include "charges/forms/Exp_Mst.h"
#include "charges/forms/Exp_Posting.h"
#include "charges/forms/Exp_Sch.h"
#include "charges/forms/RatePeriodBox.h"
#include "charges/forms/StaxMst.h"
#include "charges/forms/TaxMaster.h"
#include "charges/forms/Tax_Detail.h"
#include "charges/forms/mgrtrnfee.h"
#include "common/Session.h"
#include "core/Decimal.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/EditGrid.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/PickerDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using namespace kovra;


// The rate masters, the expense forms and the stamp duty register as the
// operator drives them: what the boxes show, what is stored, what is said.
class MasterFormsTest : public QObject {
    Q_OBJECT


// A company with the parameters of one exchange and three clients.
struct Company {
    // Declared before the session, so it is destroyed after it and the database outlives whatever
    // the session refers to.
    test::TestDb t;
    Session session;
    Company()
    {
        // Has to run before the inserts below, which need the tables in place.
        schema::upgrade(t.db());
        // The account codes here come back in the tests: TRXNAC and STAMPAC head the type list of
        // the GST form, SBCAC and KKCAC are the whole type list of the cess form, and the stamp
        // register is fed with entries on STAMPAC. Changing one means changing those expected
        // lists too.
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, DEFAULTEXCHANGE, FINYRFROM, NSETAXCD, STAMPDUTYCONTROL, STAXCD, "
                               "SBCCONTROLCODE, KKCCONTROLCODE, DEF_STCODE, STAXPER, STAXPER_OLD, NEWSTAXDATE) VALUES ('NSE', 'NSE', ?, 'TRXNAC', "
                               "'STAMPAC', 'STAXAC', 'SBCAC', 'KKCAC', '27', 0, 0, ?)"),
                {QDate(2025, 4, 1), QDate(2017, 7, 1)});
        // EXPAC is the account the expense head is given later on. All three start in branch HO;
        // the register test moves C2 to B2 to get a second group.
        for (const char *code : {"C1", "C2", "EXPAC"})
            t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND, GSTSTATECODE) VALUES (?, ?, 'HO', '27')"),
                    QVariantList{QString::fromLatin1(code), QString(QStringLiteral("Name of ") + QString::fromLatin1(code))});
        session.con3 = t.openAnother();
        // This name is expected again in the LOGIN_USER column of the tax rows and in the message
        // about an earlier posting.
        session.LoginUser = QStringLiteral("ADMIN");
        session.MachineIp = QStringLiteral("10.0.0.7");
        session.CompanyName = QStringLiteral("Kovra Test Company");
        // The order matters to the stamp register, whose exchange list is expected as NSE, BSE and
        // then All. The exchange set below is the one the forms are expected to open on.
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE")};
        session.exchange = QStringLiteral("NSE");
    }
    // Gives each result row as one string with its cells joined by a space, so a whole table can
    // be compared with a list of literals. NULL becomes "-", dates become dd-MM-yyyy and numbers
    // go through Decimal: a row of 2019-10-01, 0.004 and NULL reads "01-10-2019 0.004 -". Sorting
    // is left to the query, so a query that returns several rows needs its own ORDER BY.
    QStringList rows(const QString &sql)
    {
        QStringList out;
        db::Query q = t->query(sql);
        while (q.next()) {
            QStringList cells;
            // The order of the checks counts: NULL first, then dates, then numbers, then plain
            // text. A date is recognised by its type or by text shaped like 2019-09-30, so it
            // prints the same whichever way the driver hands it over.
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.isNull(i) ? QStringLiteral("-")
                          : q.value(i).typeId() == QMetaType::QDate || q.value(i).typeId() == QMetaType::QDateTime
                                  || QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$")).match(q.text(i)).hasMatch()
                              ? q.date(i).toString(QStringLiteral("dd-MM-yyyy"))
                          : Decimal::parse(q.text(i)) ? Decimal::fromVariant(q.value(i)).toString()
                                                      : q.text(i));
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }
};

// Finds a child by object name and by type W. A wrong name or a wrong type ends the run through
// qFatal, so callers never get a null pointer. The default QWidget is enough for checks of
// visibility and of the enabled state.
template <class W = QWidget>
    static W *ctl(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}
    static QString text(QWidget &form, const char *name) { return ctl<QLineEdit>(form, name)->text(); }
    static QString combo(QWidget &form, const char *name) { return ctl<QComboBox>(form, name)->currentText(); }
    // QLineEdit::setText emits neither textEdited nor editingFinished, so a lookup that waits for
    // the operator to leave the box does not start from here. That is why the tests call
    // periods().list() or lookUpClient() themselves after typing a code.
    static void type(QWidget &form, const char *name, const QString &t) { ctl<QLineEdit>(form, name)->setText(t); }
    // Picks an item as the operator would. Qt emits activated only for a choice made by the user,
    // so setCurrentIndex alone would not reach slots connected to that signal and it is emitted by
    // hand. QVERIFY2 returns from this helper only: an unknown item marks the test as failed, but
    // the caller runs on.
    static void choose(QWidget &form, const char *name, const QString &item)
{
    auto *c = ctl<QComboBox>(form, name);
    const int i = c->findText(item);
    QVERIFY2(i >= 0, qPrintable(item));
    c->setCurrentIndex(i);
    Q_EMIT c->activated(i);
}
    // QAbstractButton::click does nothing on a disabled button, so a later check on rec.last()
    // would then still see the previous message.
    static void click(QWidget &form, const char *name) { ctl<QAbstractButton>(form, name)->click(); }
    static QStringList items(QWidget &form, const char *name)
{
    auto *c = ctl<QComboBox>(form, name);
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}


private Q_SLOTS:
    // The period family on the tax master: the first row on the default
    // period, a new period from "N" that closes the old one, "N" and delete
    // refused on an earlier period, delete of the latest reopening the one before.
    void taxMasterKeepsOneChainOfPeriods()
    {
        Company c;
        // Created before the form and therefore destroyed after it, so it is there for the whole
        // life of the form.
        ScopedRecorder rec;
        charges::TaxMaster form(c.session);
        QCOMPARE(ctl<QComboBox>(form, "Combo1")->currentText(), QStringLiteral("NSE"));
        QCOMPARE(ctl<QComboBox>(form, "Combo2")->currentText(), QStringLiteral("TRXNTAX"));
        QCOMPARE(text(form, "Text5"), QStringLiteral("CLIENT"));
        type(form, "Text1", QStringLiteral("C1"));
        form.periods().list();
        // Nothing is stored yet for C1, so the list offers the default period. An entry is the
        // first and the last day joined by a hyphen.
        QCOMPARE(items(form, "Combo3"), QStringList{"01-01-2000-31-12-2050"});
        type(form, "Text4", QStringLiteral("0.0035"));
        type(form, "Text6", QStringLiteral("5000"));
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Tax Details Successfully Added"));
        QCOMPARE(text(form, "Text1"), QString()); // refreshed
        // The first day can be edited only while a new period is pending, which Command1 starts
        // below.
        QVERIFY(!ctl<QLineEdit>(form, "Text2")->isEnabled());

        // The save emptied the client box, so the code has to be entered again before the stored
        // period can be listed.
        type(form, "Text1", QStringLiteral("C1"));
        form.periods().list();
        QCOMPARE(text(form, "Text4"), QStringLiteral("0.0035"));
        QCOMPARE(text(form, "Text6"), QStringLiteral("5000.00"));
        click(form, "Command1");
        // The proposed first day is the earliest one that leaves the old period a day of its own:
        // it would run from 01-01-2000 to 01-01-2000.
        QCOMPARE(text(form, "Text2") + QLatin1Char(' ') + text(form, "Text3"), QStringLiteral("02-01-2000 31-12-2050"));
        QVERIFY(ctl<QLineEdit>(form, "Text2")->isEnabled());
        type(form, "Text2", QStringLiteral("01-10-2019"));
        type(form, "Text4", QStringLiteral("0.004"));
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Tax Details Successfully Added"));
        const QString chain = QStringLiteral("SELECT DATEFROM, DATETO, TAXPER, MAX_TAX, LOGIN_USER FROM {TAXMASTER} ORDER BY DATEFROM");
        // Starting on 01-10-2019 ends the old period the day before, on 30-09-2019, so the chain
        // has neither gap nor overlap. The maximum of 5000 was not typed again; it is carried over
        // from the boxes of the old period.
        QCOMPARE(c.rows(chain), (QStringList{"01-01-2000 30-09-2019 0.0035 5000 ADMIN", "01-10-2019 31-12-2050 0.004 5000 ADMIN"}));

        type(form, "Text1", QStringLiteral("C1"));
        form.periods().list();
        QCOMPARE(items(form, "Combo3"), (QStringList{"01-01-2000-30-09-2019", "01-10-2019-31-12-2050"}));
        // Listing the periods selects the latest one, so its rate 0.004 is shown without any
        // choice in Combo3.
        QCOMPARE(text(form, "Text4"), QStringLiteral("0.004"));
        choose(form, "Combo3", QStringLiteral("01-01-2000-30-09-2019"));
        QCOMPARE(text(form, "Text4"), QStringLiteral("0.0035"));
        click(form, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("Latest Date Range Must Be Selected"));
        QCOMPARE(text(form, "Text3"), QString());
        click(form, "Command5");
        QCOMPARE(rec.last(), QStringLiteral("Latest Date Range Must Be Selected"));
        choose(form, "Combo3", QStringLiteral("01-10-2019-31-12-2050"));
        click(form, "Command5");
        QCOMPARE(rec.last(), QStringLiteral("Details Successfully Deleted"));
        // With the later period gone, the one before gets its last day back, 31-12-2050 in place
        // of 30-09-2019.
        QCOMPARE(c.rows(QStringLiteral("SELECT DATEFROM, DATETO FROM {TAXMASTER}")), QStringList{"01-01-2000 31-12-2050"});
        // Delete with no period chosen (after the refresh) says so and keeps the rate.
        click(form, "Command5");
        QCOMPARE(rec.last(), QStringLiteral("Date Range is Missing!"));
        QCOMPARE(c.rows(QStringLiteral("SELECT DATEFROM FROM {TAXMASTER}")).size(), 1);
        // No message may have been shown while a transaction was open: a box that waits for the
        // operator would keep the database locks held for as long as it stays up.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // A first day typed over a pending period and then emptied never writes
    // a period without its first day, and a rate that is no number is refused.
    void taxMasterRefusesBrokenInput()
    {
        Company c;
        ScopedRecorder rec;
        charges::TaxMaster form(c.session);
        type(form, "Text1", QStringLiteral("C1"));
        form.periods().list();
        click(form, "Command1");
        type(form, "Text2", QString());
        type(form, "Text4", QStringLiteral("1"));
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Invalid Date!"));
        // A readable date this time, but equal to the first day of the period it would close, so
        // it is refused with a different message from the empty box.
        type(form, "Text2", QStringLiteral("01-01-2000"));
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Invalid Date Entered!"));
        type(form, "Text2", QStringLiteral("01-02-2000"));
        // The date is acceptable now, so the save gets as far as the rate. The text starts with a
        // valid number and must still be refused as a whole, not stored as 7.5.
        type(form, "Text4", QStringLiteral("7.5X"));
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Invalid value!"));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {TAXMASTER}")).toInt(), 0);
        // An unknown client code keeps the focus in its box.
        type(form, "Text1", QStringLiteral("NOBODY"));
        // The lookup is called directly here, not by a signal of the form, so it is run through
        // the form's FormKit and the refusal can be checked as a recorded message.
        form.findChild<ui::FormKit *>()->guarded([&] { form.lookUpCode(); });
        QCOMPARE(rec.last(), QStringLiteral("Invalid Client Code"));
    }

    // Qt Test pairs this table with the slot of the same name without "_data" and runs that slot
    // once per row. The column names have to match the QFETCH names there.
    void taxMasterShowsWhatTheChargeUses_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("fixedCaption"); // empty: hidden
        QTest::addColumn<bool>("separate");
        QTest::addColumn<bool>("interest");
        QTest::addColumn<bool>("stateAllowed");
        QTest::newRow("TRXNTAX") << "TRXNTAX" << "" << false << true << false;
        QTest::newRow("STAMP") << "STAMP" << "" << false << false << true;
        QTest::newRow("TAX1") << "TAX1" << "TradeWise" << false << false << false;
        QTest::newRow("TAX3") << "TAX3" << "TradeWise" << false << true << true;
        QTest::newRow("TAX4") << "TAX4" << "Consider as Fix Amt" << true << false << false;
    }
    void taxMasterShowsWhatTheChargeUses()
    {
        // This local hides the static helper type() for the rest of the slot, so boxes cannot be
        // filled with that helper here.
        QFETCH(QString, type);
        QFETCH(QString, fixedCaption);
        QFETCH(bool, separate);
        QFETCH(bool, interest);
        QFETCH(bool, stateAllowed);
        Company c;
        ScopedRecorder rec;
        charges::TaxMaster form(c.session);
        choose(form, "Combo2", type);
        auto *fixed = ctl<QCheckBox>(form, "Check4");
        // The form is never shown, so isVisible() would be false for every control.
        // isVisibleTo(&form) tells whether the control would appear if the form were shown.
        QCOMPARE(fixed->isVisibleTo(&form) ? fixed->text() : QString(), fixedCaption);
        QCOMPARE(ctl(form, "Frame1")->isVisibleTo(&form), separate);
        QCOMPARE(ctl(form, "Text9")->isVisibleTo(&form), interest);
        QVERIFY(ctl(form, "Text11")->isVisibleTo(&form));
        ctl<QRadioButton>(form, "Option3")->click();
        if (stateAllowed) {
            QCOMPARE(ctl<QLabel>(form, "Label3")->text(), QStringLiteral("STATE Code"));
            QCOMPARE(text(form, "Text5"), QStringLiteral("STATE"));
        } else {
            QCOMPARE(rec.last(), QStringLiteral("Branch & State are in use only for Stampduty/TAX3"));
            // The refused choice is also undone: the selection goes back to the client option and
            // the caption box says CLIENT again.
            QVERIFY(ctl<QRadioButton>(form, "Option2")->isChecked());
            QCOMPARE(text(form, "Text5"), QStringLiteral("CLIENT"));
        }
        ctl<QRadioButton>(form, "Option1")->click(); // all clients
        // The choice for all clients puts a fixed code in the box and locks it. The periods are
        // listed at once, without the call to list() that a typed code needs.
        QCOMPARE(text(form, "Text1"), QStringLiteral("ZZZZZZ"));
        QVERIFY(!ctl(form, "Text1")->isEnabled());
        QCOMPARE(items(form, "Combo3"), QStringList{"01-01-2000-31-12-2050"});
    }

    // The GST rates and the cess: types from the exchange's accounts, saves
    // and deletes of one type only, a new period closing the latest.
    void gstAndCessRatesByType()
    {
        Company c;
        ScopedRecorder rec;
        charges::StaxMst gst(c.session);
        // The first two entries are the account codes from the parameter row of the exchange; the
        // other four do not come from that row.
        QCOMPARE(items(gst, "Combo6"), (QStringList{"TRXNAC", "STAMPAC", "CGST", "SGST", "IGST", "UTT"}));
        // Two types get the same first period, so the later change and delete on CGST can be seen
        // to leave the SGST row alone.
        for (const char *gstType : {"CGST", "SGST"}) {
            choose(gst, "Combo6", QString::fromLatin1(gstType));
            gst.periods().list();
            type(gst, "Text4", QStringLiteral("9"));
            click(gst, "Command6");
            QCOMPARE(rec.last(), QStringLiteral("Service Tax Successfully Added"));
        }
        QCOMPARE(ctl<QComboBox>(gst, "Combo4")->currentText(), QStringLiteral("NSE")); // the default exchange
        choose(gst, "Combo6", QStringLiteral("CGST"));
        gst.periods().list();
        QCOMPARE(text(gst, "Text4"), QStringLiteral("9"));
        click(gst, "Command7");
        type(gst, "Text9", QStringLiteral("16-06-2025"));
        type(gst, "Text4", QStringLiteral("12"));
        click(gst, "Command6");
        QCOMPARE(rec.last(), QStringLiteral("Service Tax Details Successfully Added"));
        QCOMPARE(c.rows(QStringLiteral("SELECT TAXTYPE, DATEFROM, DATETO, TAXPER FROM {STAXMST} ORDER BY TAXTYPE, DATEFROM")),
                 (QStringList{"CGST 01-01-2000 15-06-2025 9", "CGST 16-06-2025 31-12-2050 12", "SGST 01-01-2000 31-12-2050 9"}));
        choose(gst, "Combo6", QStringLiteral("CGST"));
        gst.periods().list();
        // Acts on the latest CGST period, which list() has just selected. The 12 percent row goes
        // and the first period runs to 31-12-2050 again.
        click(gst, "Command5");
        QCOMPARE(rec.last(), QStringLiteral("Service Tax Details Successfully Deleted"));
        QCOMPARE(c.rows(QStringLiteral("SELECT TAXTYPE, DATEFROM, DATETO FROM {STAXMST} ORDER BY TAXTYPE")),
                 (QStringList{"CGST 01-01-2000 31-12-2050", "SGST 01-01-2000 31-12-2050"}));

        // No type is chosen on this form, so the row is stored under the first entry, SBCAC. The
        // refused rate does not lose the listed period: correcting the text and clicking again is
        // enough to save.
        charges::SBCStaxMst cess(c.session);
        QCOMPARE(items(cess, "Combo6"), (QStringList{"SBCAC", "KKCAC"}));
        cess.periods().list();
        type(cess, "Text4", QStringLiteral("0.5X"));
        click(cess, "Command6");
        QCOMPARE(rec.last(), QStringLiteral("Invalid value!"));
        type(cess, "Text4", QStringLiteral("0.5"));
        click(cess, "Command6");
        QCOMPARE(c.rows(QStringLiteral("SELECT EXCHANGE, SBCTAXTYPE, SBCTAXPER FROM {SBCSTAXMST}")), QStringList{"NSE SBCAC 0.5"});
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // One row per exchange and charge; a change of exchange shows that
    // exchange's flag, never the one left from before; a pair without a row
    // shows "N" (it showed "Y").
    void gstApplicabilityFlags()
    {
        Company c;
        ScopedRecorder rec;
        charges::Tax_Detail form(c.session);
        QCOMPARE(ctl<QComboBox>(form, "Combo1")->currentText(), QStringLiteral("STAMP"));
        QCOMPARE(ctl<QComboBox>(form, "Combo5")->currentText(), QStringLiteral("N"));
        choose(form, "Combo5", QStringLiteral("Y"));
        click(form, "Command1");
        // The second save of the same pair has to replace the first. The query at the end expects
        // a single row, which also shows that looking at BSE stored nothing.
        click(form, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("Tax Detail Saved Successfully"));
        choose(form, "Combo2", QStringLiteral("BSE"));
        QCOMPARE(ctl<QComboBox>(form, "Combo5")->currentText(), QStringLiteral("N"));
        choose(form, "Combo2", QStringLiteral("NSE"));
        QCOMPARE(ctl<QComboBox>(form, "Combo5")->currentText(), QStringLiteral("Y"));
        QCOMPARE(c.rows(QStringLiteral("SELECT EXCHANGE, TAXTYPE, GST FROM {TAX_DETAIL}")), QStringList{"NSE STAMP Y"});
    }

    // Client and common rows are separate chains; both fees are shown and kept.
    void marginAndFeeMaster()
    {
        Company c;
        ScopedRecorder rec;
        charges::mgrtrnfee form(c.session);
        type(form, "Text1", QStringLiteral("C1"));
        form.lookUpClient();
        QCOMPARE(text(form, "Text2"), QStringLiteral("Name of C1"));
        QCOMPARE(items(form, "Combo3"), QStringList{"01-01-2000-31-12-2050"});
        type(form, "Text7", QStringLiteral("10"));
        type(form, "Text11", QStringLiteral("0.05"));
        type(form, "Text12", QStringLiteral("0.5"));
        click(form, "Command6");
        QCOMPARE(rec.last(), QStringLiteral("Margin Details Successfully Added"));
        choose(form, "Combo1", QStringLiteral("Common"));
        QVERIFY(!ctl(form, "Text1")->isEnabled());
        QCOMPARE(text(form, "Text7"), QString()); // the common rows have none
        type(form, "Text8", QStringLiteral("2"));
        click(form, "Command6");
        // The common row has a NULL client code; COALESCE turns it into a blank, which sorts
        // before C1 and keeps the order fixed. Boxes left empty are stored as NULL and not as 0,
        // hence "- - 2 - -" for the row where only Text8 was filled.
        QCOMPARE(c.rows(QStringLiteral("SELECT CLIENTCODE, REGULAR_MARGIN, SPECIAL_MARGIN, TRANSACTION_FEE_PERLAKH, "
                                       "TRANSACTION_FEE_PERUNIT FROM {MARGINTABLE} ORDER BY COALESCE(CLIENTCODE, ' ')")),
                 (QStringList{"- - 2 - -", "C1 10 - 0.05 0.5"}));
        // On this form the button does not delete: the common row with its 2 is still picked
        // further down.
        click(form, "Command5");
        type(form, "Text1", QStringLiteral("C1"));
        form.lookUpClient();
        QCOMPARE(text(form, "Text11") + QLatin1Char('/') + text(form, "Text12"), QStringLiteral("0.05/0.5"));
        type(form, "Text1", QString());
        click(form, "Command4");
        QCOMPARE(rec.last(), QStringLiteral("Client Code is Missing!"));

        // The fee picker lists both rows; a pick fills the client type, code
        // and period, closing it leaves the boxes as they were.
        int pickRow = 1;
        QStringList listed;
        // Answers a modal dialog in code while it is in scope. The lambda holds pickRow and listed
        // by reference, so setting pickRow before a click decides the next answer: 1 takes the
        // client row, 0 the common row, and -1 closes the picker without a choice. The cast is
        // unchecked, so no other kind of dialog may open during this time.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            auto &picker = static_cast<ui::PickerDialog &>(d);
            listed = QStringList{d.objectName()};
            if (pickRow >= 0)
                picker.choose(pickRow, true);
            return pickRow >= 0 ? 1 : 0;
        });
        click(form, "Command8");
        QCOMPARE(listed, QStringList{"MgrTrnFeeHelp"});
        QCOMPARE(combo(form, "Combo1") + QLatin1Char(' ') + text(form, "Text1") + QLatin1Char(' ') + combo(form, "Combo3") + QLatin1Char(' ')
                     + text(form, "Text11"),
                 QStringLiteral("Specific C1 01-01-2000-31-12-2050 0.05"));
        pickRow = 0; // the common row: no code
        click(form, "Command8");
        QCOMPARE(combo(form, "Combo1") + QLatin1Char('/') + text(form, "Text1") + QLatin1Char('/') + text(form, "Text8"),
                 QStringLiteral("Common//2"));
        QVERIFY(!ctl(form, "Text1")->isEnabled());
        pickRow = -1;
        click(form, "Command8");
        QCOMPARE(combo(form, "Combo1") + QLatin1Char('/') + text(form, "Text8"), QStringLiteral("Common/2"));
    }

    // Heads, the schedule grid saved and read back (no row added twice), a
    // client's next period, and the month's posting with its count.
    void expensesFromHeadToPosting()
    {
        Company c;
        ScopedRecorder rec;
        charges::Exp_Mst master(c.session);
        choose(master, "Combo1", QStringLiteral("EXP-01"));
        type(master, "Text1", QStringLiteral("DEMAT CHARGES"));
        click(master, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Exp Duration is Mising"));
        choose(master, "Combo2", QStringLiteral("Monthly"));
        type(master, "Text2", QStringLiteral("EXPAC"));
        type(master, "Text3", QStringLiteral("DEMAT CHARGES"));
        choose(master, "Combo3", QStringLiteral("N"));
        type(master, "Text4", QStringLiteral("250"));
        click(master, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Successfully Updated"));
        auto *heads = ctl<ui::Grid>(master, "Grid1");
        // One heading row and one expense head, so the head is in row 1.
        QCOMPARE(heads->rows(), 2);
        QCOMPARE(heads->cellText(1, 7), QStringLiteral("250.00"));

        charges::Exp_Sch schedule(c.session);
        ui::EditGrid *grid = schedule.grid();
        grid->enterText(1, 1, QStringLiteral("C1"));
        // Entering the head fills the rest of the row from what the master form has just stored,
        // including the charge of 250.00 and the flag N.
        grid->enterText(1, 2, QStringLiteral("EXP-01"));
        QCOMPARE(grid->text(1, 3) + QLatin1Char(' ') + grid->text(1, 4) + QLatin1Char(' ') + grid->text(1, 6) + QLatin1Char(' ')
                     + grid->text(1, 7),
                 QStringLiteral("01 01-01-2000 250.00 N"));
        click(schedule, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Successfully Inserted: 1 rows added, 0 saved again, 0 deleted."));
        // The row now counts as stored, so the same click saves it again and adds nothing; the
        // table must still hold one row.
        click(schedule, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("Successfully Inserted: 0 rows added, 1 saved again, 0 deleted."));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {EXPENSES_SCHEDULE}")).toInt(), 1);
        // An overlapping second row of the head is refused, nothing written.
        grid->enterText(2, 1, QStringLiteral("C1"));
        grid->enterText(2, 2, QStringLiteral("EXP-01"));
        click(schedule, "Command2");
        QVERIFY2(rec.last().contains(QLatin1String("may not overlap")), qPrintable(rec.last()));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {EXPENSES_SCHEDULE}")).toInt(), 1);
        // The button works on the active cell's row, so the cursor has to be on row 2 first;
        // otherwise it would hit the stored row.
        grid->setActiveCell(2, 1);
        click(schedule, "Command8"); // a row never stored leaves the grid at once

        schedule.rowClicked(1);
        QCOMPARE(text(schedule, "Text3"), QStringLiteral("C1"));
        click(schedule, "Command7");
        // The proposed first day, 16-06-2025, is the same day the posting and the stamp register
        // work with below. It is overwritten with 01-06-2025, so the old period ends on
        // 31-05-2025.
        QCOMPARE(text(schedule, "Text9") + QLatin1Char(' ') + text(schedule, "Text8"), QStringLiteral("16-06-2025 31-12-2050"));
        type(schedule, "Text9", QStringLiteral("01-06-2025"));
        choose(schedule, "Combo1", QStringLiteral("N"));
        click(schedule, "Command3");
        QCOMPARE(rec.last(), QStringLiteral("Successfully update"));
        QCOMPARE(c.rows(QStringLiteral("SELECT DATEFROM, DATETO, CHARGES, STAXFLAG FROM {EXPENSES_SCHEDULE} ORDER BY DATEFROM")),
                 (QStringList{"01-01-2000 31-05-2025 250 N", "01-06-2025 31-12-2050 250 N"}));
        QCOMPARE(items(schedule, "Combo5"), (QStringList{"01-01-2000-31-05-2025", "01-06-2025-31-12-2050"}));

        // Posts from the head and the schedule stored above, so it cannot be moved ahead of them.
        // The one charge gives two ledger lines, and the delete below must report the same two.
        charges::Exp_Posting posting(c.session);
        choose(posting, "Combo8", QStringLiteral("NSE"));
        click(posting, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("Expense charges of NSE posted for 16-06-2025: 1 charges of 1 clients, 2 ledger lines."));
        click(posting, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("Expense Charge Already Posted in this Month: 16-06-2025 (by ADMIN on 16-06-2025 at 10:30:00)"));
        // With this box ticked, the same button deletes the posting of the day.
        ctl<QCheckBox>(posting, "Check1")->setChecked(true);
        click(posting, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("Expense postings of NSE on 16-06-2025 deleted: 2 ledger lines."));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // Esc asks before throwing typed work away, also on the windows that
    // other windows open (the menu's own are checked with every form).
    void escAsksBeforeDiscardingTypedWork()
    {
        Company c;
        ScopedRecorder rec;
        // Questions are answered with no, so Esc must leave each window open.
        rec.defaultAnswer = false;
        charges::StaxMst rates(c.session);
        charges::Exp_Sch schedule(c.session);
        for (const auto &[form, box] : {std::pair<QWidget *, const char *>{&rates, "Text4"}, {&schedule, "Text3"}}) {
            form->show();
            auto *edit = ctl<QLineEdit>(*form, box);
            edit->setFocus();
            // Real key strokes are needed here: setText would reset the modified flag of the box
            // and would not count as typing. The form is shown first because the visibility check
            // below needs a window that is really open.
            QTest::keyClicks(edit, QStringLiteral("5"));
            QTest::keyClick(edit, Qt::Key_Escape);
            QCOMPARE(rec.last(), QStringLiteral("Discard the changes?"));
            QVERIFY(form->isVisible());
            // Cleared so that the question from the first window cannot satisfy the check for the
            // second.
            rec.clear();
        }
    }

    // The register on the grid with its sub-totals and grand total, the
    // spreadsheet of the grid, and the date the report needs.
    void stampRegisterOnScreenAndInFiles()
    {
        Company c;
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET BRANCHIND = 'B2' WHERE PAR_CODE = 'C2'"));
        for (const auto &[client, credit] : {std::pair{"C1", "1.25"}, std::pair{"C2", "3"}})
            c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, TRN_TYPE, PARTY_CD, ETAX_CLIENT, VALUE_DATE, CREDIT, STAX) "
                                     "VALUES ('NSE', 'F', 'STAMPAC', ?, ?, ?, 0)"),
                      {QString::fromLatin1(client), QDate(2025, 6, 16), QVariant::fromValue(Decimal::fromString(QString::fromLatin1(credit)))});
        const QByteArray home = qgetenv("KOVRA_HOME");
        // Set before the form exports, so that the spreadsheet lands in the test's own folder. The
        // guard below puts the old value back even when a failed check leaves the slot early.
        qputenv("KOVRA_HOME", c.t.folder().toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("KOVRA_HOME", home); });
        ScopedRecorder rec;
        charges::CurrStampReg form(c.session);
        QCOMPARE(text(form, "Text1"), QStringLiteral("16-06-2025"));
        QCOMPARE(items(form, "Combo2"), (QStringList{"NSE", "BSE", "All"}));
        click(form, "Command7");
        ui::Grid *g = form.grid();
        QStringList shown;
        // Row 0 is the grid's heading and is skipped. The three columns compared are the branch,
        // the client or total caption, and the amount; the first three rows are title lines and
        // have no amount.
        for (int r = 1; r < g->rows(); ++r)
            shown << QStringList{g->cellText(r, 1), g->cellText(r, 2), g->cellText(r, 5)}.join(QLatin1Char('|'));
        // Branches come in order, each closed by its own net: 3.00 for B2 and 1.25 for HO, which
        // add up to the grand total of 4.25.
        QCOMPARE(shown, (QStringList{"Kovra Test Company||", "Date From - 16-06-2025 To 16-06-2025||", "Branch/Client wise||",
                                     "B2|C2|3.00", "B2|BranchNet:-|3.00", "HO|C1|1.25", "HO|BranchNet:-|1.25", "|Grand Total:-|4.25"}));
        click(form, "Picture1");
        QCOMPARE(rec.last(), QStringLiteral("File Export to ") + charges::CurrStampReg::sheetPath());
        QVERIFY(QFile::exists(charges::CurrStampReg::sheetPath()));
        type(form, "Text1", QString());
        click(form, "Command3");
        QCOMPARE(rec.last(), QStringLiteral("Trade Date is Missing!"));
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp;
// without it the meta-object code would not be linked in.
KOVRA_TEST(MasterFormsTest)
#include "MasterFormsTest.moc"
