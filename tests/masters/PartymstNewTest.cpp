/*
 * Drives the client form PartymstNew the way an operator does, through its controls, and checks
 * both what the boxes show and what reaches the database. Company supplies a prepared database and
 * a logged-in session, while ScopedRecorder catches messages and supplies the answers to
 * questions. The helpers find, set, get, leave and click address controls by object name, so the
 * names in the strings must match those on the form. Setting a box does not run what happens on
 * leaving it; that needs leave(), and a client is shown only after its code box is left. Most
 * tests enter a client with fillNewClient, save it with Command2 and then enter its code again to
 * look at the stored result.
 */
#include "ClientFixture.h"
#include "TestMain.h"

#include "masters/forms/PartymstNew.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>

#include <memory>

#include "ui/FormRegistry.h"
#include "ui/PickerDialog.h"

using namespace kovra;
using namespace kovra::masters;

namespace partymstnewtest {

using kovra::test::countOf;

// The members are destroyed in reverse order, so the session lets go of its connection before the
// database goes. Tests declare a Company ahead of the form, which therefore never outlives the
// session it works on.
struct Company {
    test::TestDb t;
    Session session;
    Company()
    {
        test::prepareClientCompany(t.db());
        // INT1 is the introducer used by typed() and shown for a new client. It is also one of the
        // rows counted when refusalsKeepTheFormAndSaveNothing expects two.
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('INT1', 'INTRODUCER')"));
        // The session has a connection of its own, apart from the one the tests use for their
        // direct SQL.
        session.con3 = t.openAnother();
        // The name appears in the form's note of who added a client, and the rights rows in
        // CLNTSEC and CUMNUFILE are matched against it.
        session.LoginUser = QStringLiteral("CLERK");
        session.MachineIp = QStringLiteral("10.0.0.7");
        session.FinYrFrom = QDate(2026, 4, 1);
        session.CompPrefix = QStringLiteral("ACM");
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX"), QStringLiteral("USE")};
        session.exchange = QStringLiteral("NSE");
    }
};

// Never returns null: a missing name ends the whole run with the name printed, so callers can use
// the result unchecked.
QWidget *find(PartymstNew &form, const QString &name)
{
    auto *w = form.findChild<QWidget *>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

// Puts a value into a control without typing it. For a line edit, setText emits no textEdited
// signal, so tests about typing itself use QTest::keyClicks instead. In a combo box that is not
// editable, a text the list lacks gives index -1 and clears the selection, so a wrong item in
// typed() shows up when the value is compared. For a check box, Y ticks it and anything else
// clears it.
void set(PartymstNew &form, const QString &name, const QString &value)
{
    QWidget *w = find(form, name);
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->setText(value);
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->isEditable() ? combo->setEditText(value) : combo->setCurrentIndex(combo->findText(value));
    else if (auto *check = qobject_cast<QCheckBox *>(w))
        check->setChecked(value == QLatin1String("Y"));
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        plain->setPlainText(value);
}

// The counterpart of set(): it gives check boxes back as Y or N, so a value that was set can be
// compared with the same text. Labels can be read as well although set() does not write them.
QString get(PartymstNew &form, const QString &name)
{
    QWidget *w = find(form, name);
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text();
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    if (auto *check = qobject_cast<QCheckBox *>(w))
        return check->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return plain->toPlainText();
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    return QString();
}

// Delivers the focus loss straight to the control, so it works without a visible window or real
// focus. sendEvent returns after the handling is done, so the effects can be tested on the next
// line.
void leave(PartymstNew &form, const QString &name)
{
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(find(form, name), &out);
}

// Typing the code alone does nothing yet; leaving the box is what makes the form look the client
// up and show it.
void enterCode(PartymstNew &form, const QString &code)
{
    set(form, QStringLiteral("Text1"), code);
    leave(form, QStringLiteral("Text1"));
}

// The cast is unchecked, so the name must belong to a push button. QAbstractButton::click() does
// nothing on a disabled button.
void click(PartymstNew &form, const QString &name) { static_cast<QPushButton *>(find(form, name))->click(); }

// What an operator types on every tab of a new client.
const QList<QPair<QString, QString>> &typed()
{
    // Pairs of control name and value, set in this order and later compared literally. Each value
    // must therefore be written just as the form shows it after loading: dates as dd-mm-yyyy,
    // Text14 as -2.50 with two decimals but Text51 as 2500000.5. The empty entries and the single
    // blank in Combo39 are part of the comparison too.
    static const QList<QPair<QString, QString>> values = {
        {"Text2", "ASHA TRADERS"}, {"Text43", "RAMESH"}, {"Text3", "12 MARINE LINES"}, {"Text4", "FORT"},
        {"Combo30", "N"}, {"par_add11", "PLOT 4"}, {"par_add21", "SECTOR 9"}, {"Text13", "400002"}, {"CITY", "MUMBAI"},
        {"STATE", "MAHARASHTRA"}, {"Stcode", "MH"}, {"Text68", "27"}, {"COUNTRY", "INDIA"}, {"MobileNos", "9820000000"},
        {"FILE", "F-12"}, {"Text16", "05-03-1980"}, {"Text49", "022"}, {"Text7", "22000000"}, {"Text8", "asha@example.in"},
        {"Combo1", "CORP"}, {"Text10", "GRP1"}, {"Groupcd", "G1"}, {"Groupadmin", "GA"}, {"Text12", "B02"}, {"Text29", "SB1"},
        {"Text44", "RM2"}, {"Text27", "01-12-2026"}, {"Text14", "-2.50"}, {"Combo4", "Normal"}, {"Text18", "GOOD CLIENT"},
        {"Text25", "ABCPA1234K"}, {"UCICATG", "NRI"}, {"inetfo", "01-01-2027"}, {"Combo22", "Low Risk"}, {"Text42", "L123"},
        {"Combo8", "N"}, {"ACSTATUSDATE", "10-12-2026"}, {"Text17", "DORMANT"}, {"Check5", "Y"}, {"Combo35", "Y"},
        {"Combo24", "99-Others (please specify)"}, {"Text47", "TRADER"}, {"Combo25", "2-Other (please specify)"},
        {"Text48", "NEPALI"}, {"Combo26", "19-Maharashtra"}, {"Text53", ""}, {"Combo27", "85-India"}, {"Combo28", "F"},
        {"Combo29", "M"}, {"Text54", "19"}, {"Text55", "400001"}, {"Text70", "PUNE"}, {"Combo44", "RUPEE"},
        {"Text65", "MUMBAI"}, {"Text66", "MH"}, {"Text67", "U1"}, {"TxtCKYCRefNo", "CK1"}, {"TxtCKYCDate", "02-02-2020"},
        {"CmbFatcaFlag", "N"}, {"Combo40", "2"}, {"Check2", "Y"}, {"Check3", "N"}, {"Check4", "N"}, {"Check6", "Y"},
        // Exchange Wise Parameters
        {"Text19", "ASH1"}, {"Text9", "1500.5"}, {"Combo3", "Pay"}, {"Combo10", "4"}, {"Combo9", "Ignore"}, {"Combo7", "P"},
        {"Combo11", "N"}, {"Combo12", "P"}, {"Combo15", "C"}, {"Combo16", "P"}, {"Combo17", "N"}, {"Combo18", "C"},
        {"Combo23", "P"}, {"Combo19", "N"}, {"Combo20", "P"}, {"Combo21", "N"}, {"Combo13", "N"}, {"Combo14", "N"},
        {"Combo34", "Y"}, {"Combo36", "N"}, {"Combo37", "Y"}, {"ExpFlag", "Y"}, {"BROK_STRIKEPREM", "Y"}, {"Combo38", "Y"},
        {"Combo39", " "}, {"Text21", "CC001"}, {"Text22", "DC001"}, {"Text23", ""}, {"Text28", ""}, {"Text24", "INT1"},
        {"Text26", "2.5"}, {"Text46", ""}, {"Text20", "D7"}, {"Text11", "18"}, {"intamt", "10000"}, {"intamtper", "12.5"},
        {"Text69", "CP9"},
        // Bank Details
        {"bankacno1", "0042001"}, {"Bankname1", "STATE BANK"}, {"Bankadd11", "FORT"}, {"bankadd12", "MUMBAI"},
        {"MICRNO", "400002001"}, {"Combo2", "Current"}, {"Text45", "SBIN0000042"},
        // Company Registration Details
        {"Text30", "15-08-2001"}, {"Text31", "U12345"}, {"Text32", "ROC MUMBAI"}, {"Text33", "MUMBAI"},
        {"Text34", "MR SHAH"}, {"Text35", "CFO"}, {"Text36", "NARIMAN POINT"}, {"Text37", "MR RAO"},
        {"Text38", "WORLI"}, {"Text39", "22001100"}, {"Text40", "ABCPR1111R"}, {"Text41", "rao@example.in"},
        {"Text57", "DIN001"}, {"Text58", "MS IYER"}, {"Text59", "CS"}, {"Text60", "PAREL"}, {"Text61", "22003300"},
        {"Text62", "ABCPI2222I"}, {"Text63", "IYER@EXAMPLE.IN"}, {"Text64", "DIN002"}, {"txtgstregno", "27ABCPA1234K1Z5"},
        // Other
        {"Combo31", "3-Btw Rs. 5 to Rs. 10 Lacs"}, {"Text50", "01-04-2026"}, {"Text51", "2500000.5"},
        {"Text52", "31-03-2026"}, {"Combo32", "1-PEP"}, {"Text56", "03-03-2026"}, {"Combo41", "Y"}, {"Combo42", "Y"},
        {"Combo43", "N"},
    };
    return values;
}

// Unlike find(), this gives null if the grid is missing.
QTableWidget *grid(PartymstNew &form) { return form.findChild<QTableWidget *>(QStringLiteral("Grid1")); }

// The code goes first because leaving its box shows that client and may refill the other boxes.
// The values are then set without leaving any box, so no follow-up runs on them: the PAN in
// Text25, for instance, does not replace the NRI set in UCICATG.
void fillNewClient(PartymstNew &form, const QString &code = QStringLiteral("C001"))
{
    enterCode(form, code);
    for (const auto &v : typed())
        set(form, v.first, v.second);
    // Column 1 holds the entry. Row 10 is filled as well as row 0 so that the comparison covers
    // more than the first row of the grid.
    grid(form)->item(0, 1)->setText(QStringLiteral("ORBIT CUSTODY"));
    grid(form)->item(10, 1)->setText(QStringLiteral("91"));
}


class PartymstNewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aClientEnteredOnEveryTabComesBackAsEntered()
    {
        Company c;
        ScopedRecorder rec;
        PartymstNew form(c.session);
        QCOMPARE(form.windowTitle(), QStringLiteral("Client Detail"));
        fillNewClient(form);
        // Check1 is ticked while the client is new and cleared once a stored client is shown;
        // other tests use it to tell the two apart.
        QCOMPARE(get(form, QStringLiteral("Check1")), QStringLiteral("Y"));
        click(form, QStringLiteral("Command2"));
        // Comparing the whole list also proves that nothing else was shown or asked on the way.
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Client Details Saved Successfully")});
        // The save clears the form for the next client.
        QCOMPARE(get(form, QStringLiteral("Text1")), QString());
        QCOMPARE(get(form, QStringLiteral("Text2")), QString());
        // A cleared form is not blank throughout: the branch goes back to HO, the value a new
        // client starts with.
        QCOMPARE(get(form, QStringLiteral("Text12")), QStringLiteral("HO"));
        QCOMPARE(grid(form)->item(0, 1)->text(), QString());

        // The blanks around the code are trimmed before the lookup, and the box then shows the
        // trimmed code.
        enterCode(form, QStringLiteral(" C001 "));
        QCOMPARE(get(form, QStringLiteral("Text1")), QStringLiteral("C001"));
        QCOMPARE(get(form, QStringLiteral("Check1")), QStringLiteral("N"));
        // The control name is put in front of both sides so that a failure says which box differs,
        // for example Text2=ASHA TRADERS.
        for (const auto &v : typed())
            QCOMPARE(v.first + QLatin1Char('=') + get(form, v.first), v.first + QLatin1Char('=') + v.second);
        QCOMPARE(grid(form)->item(0, 1)->text(), QStringLiteral("ORBIT CUSTODY"));
        QCOMPARE(grid(form)->item(10, 1)->text(), QStringLiteral("91"));
        // The date follows this text, so only the start is compared.
        QVERIFY(get(form, QStringLiteral("Label67")).startsWith(QStringLiteral("C001 Code ADD by CLERK on ")));
        // This one row is the view logged when the code was entered again. The save adds none
        // here, as everyLeavingOfTheExchangeBoxIsAView shows by counting the whole table.
        QCOMPARE(countOf(c.t.db(), QStringLiteral("SELECT COUNT(*) FROM {USER_ACTIVITY_LOG} WHERE LOG_DESC = 'CLIENT CODE C001'")), 1);
    }

    void anExchangeSettingChangesOnlyThatExchange()
    {
        Company c;
        ScopedRecorder rec;
        PartymstNew form(c.session);
        fillNewClient(form);
        click(form, QStringLiteral("Command2"));
        enterCode(form, QStringLiteral("C001"));
        set(form, QStringLiteral("Combo6"), QStringLiteral("MCX"));
        // Leaving Combo6 is what loads the settings of the exchange chosen there; until then the
        // boxes still show those of NSE.
        leave(form, QStringLiteral("Combo6"));
        QCOMPARE(get(form, QStringLiteral("Text9")), QString()); // the opening balance belongs to NSE
        set(form, QStringLiteral("Combo3"), QStringLiteral("Charge"));
        set(form, QStringLiteral("Combo11"), QStringLiteral("C"));
        rec.clear();
        click(form, QStringLiteral("Command2"));
        QCOMPARE(rec.last(), QStringLiteral("Client Details Saved Successfully"));
        // The column name is spliced in as it cannot be bound. The exchange is bound, and c is
        // captured by reference, so each call reads the current state.
        auto setting = [&](const char *column, const char *exchange) {
            return c.t->scalar(QStringLiteral("SELECT %1 FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'C001' AND EXCHANGE = ?")
                                   .arg(QLatin1String(column)), {QString::fromLatin1(exchange)}).toString();
        };
        QCOMPARE(setting("BROKERAGEMETHOD", "MCX"), QStringLiteral("Charge"));
        QCOMPARE(setting("TRANSACTIONFEEAPPLIED", "MCX"), QStringLiteral("C"));
        // Pay and N are the values typed before the first save, so the second save left the rows
        // of both other exchanges alone.
        QCOMPARE(setting("BROKERAGEMETHOD", "NSE"), QStringLiteral("Pay"));
        QCOMPARE(setting("TRANSACTIONFEEAPPLIED", "BSE"), QStringLiteral("N"));
        // The log row carries the new value with the status CHANGE, and there is one for the one
        // exchange edited.
        QCOMPARE(countOf(c.t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_FIXES_LOG} WHERE EXCHANGE = 'MCX' "
                                                  "AND STATUS = 'CHANGE' AND BROKERAGEMETHOD = 'Charge'")), 1);
    }

    void refusalsKeepTheFormAndSaveNothing_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("PAN of another client") << "Text25" << "ZZZPZ9999Z" << "Specified PAN No Already Entered for Client: X001";
        QTest::newRow("short code of another client") << "Text19" << "X1" << "Short Code Already exist in code X001";
        // X001 is an ordinary client's code here: a margin account shares the code space of
        // CUPARTYMST, so a code in use there cannot be taken.
        QTest::newRow("margin account code taken") << "Text21" << "X001" << "Specified \"Cash Margin A/c Already Exist\"";
        QTest::newRow("branch missing from the master") << "Text12" << "B77" << "Invalid Branch Code B77";
        // A NUL pasted into a box reached the database: a syntax error on PostgreSQL, stored on SQLite.
        QTest::newRow("a NUL in the name") << "Text2" << QStringLiteral("ASHA") + QChar(0) + QStringLiteral("TRADERS")
                                       << "\"Name\" holds a NUL character (code 0), which cannot be stored";
        // QString keeps its own length, so the NUL stays inside the value and does not end it. The
        // message names the box by its caption, not by its control name.
        QTest::newRow("a NUL in a box of the exchange tab") << "Text24" << QStringLiteral("IN") + QChar(0)
                                                       << "\"Introducer Code\" holds a NUL character (code 0), which cannot be stored";
    }

    void refusalsKeepTheFormAndSaveNothing()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Company c;
        // X001 owns the PAN, and the next insert gives it the short code; the messages expected in
        // the data rows name this client.
        c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, ITAXNO) VALUES ('X001', 'OTHER', 'ZZZPZ9999Z')"));
        c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, SHORTCODE) VALUES ('X001', 'NSE', 'X1')"));
        ScopedRecorder rec;
        // Questions are answered No, so a clash put to the operator as a question also ends
        // without a save.
        rec.defaultAnswer = false;
        PartymstNew form(c.session);
        fillNewClient(form);
        set(form, control, value);
        click(form, QStringLiteral("Command2"));
        QCOMPARE(rec.texts(), QStringList{message});
        QCOMPARE(get(form, QStringLiteral("Text1")), QStringLiteral("C001"));
        QCOMPARE(get(form, control), value);
        // The two are INT1 and X001. Neither C001 nor its margin accounts CC001 and DC001 may have
        // been added before the refusal.
        QCOMPARE(countOf(c.t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST}")), 2);
        // X001 was inserted directly and left no log row, so a single one here would come from the
        // refused save.
        QCOMPARE(countOf(c.t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_LOG}")), 0);
    }

    // Text in a number box used to reach the database and come back as its error.
    void textInANumberBoxIsRefusedAndNothingIsSaved()
    {
        Company c;
        ScopedRecorder rec;
        PartymstNew form(c.session);
        fillNewClient(form);
        set(form, QStringLiteral("Text51"), QStringLiteral("lots"));
        click(form, QStringLiteral("Command2"));
        QCOMPARE(rec.shown.size(), 1);
        QCOMPARE(rec.shown.first().title, QStringLiteral("Validate"));
        // The message carries the caption of the box and the text as typed, so the operator can
        // find the entry on whichever tab it is.
        QCOMPARE(rec.last(), QStringLiteral("Invalid value for Net Worth (In Rs.): \"lots\""));
        QCOMPARE(get(form, QStringLiteral("Text1")), QStringLiteral("C001"));
        QCOMPARE(countOf(c.t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST} WHERE PAR_CODE = 'C001'")), 0);
        // The refusal must not leave a transaction open on the session's connection, or later work
        // would run inside it.
        QCOMPARE(c.session.db().transactionDepth(), 0);
    }

    void deleteRefusesAClientWithTradesAndRemovesOneWithout()
    {
        Company c;
        ScopedRecorder rec;
        PartymstNew form(c.session);
        fillNewClient(form);
        click(form, QStringLiteral("Command2"));
        // One row in CUTRNMAST naming the client is enough to block the delete.
        c.t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE) VALUES ('C001')"));
        // The save cleared the form, so the client has to be shown again before it can be deleted.
        enterCode(form, QStringLiteral("C001"));
        rec.clear();
        click(form, QStringLiteral("Command4"));
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Transactions Exists for this client!")});
        QCOMPARE(get(form, QStringLiteral("Text1")), QStringLiteral("C001"));

        c.t->exec(QStringLiteral("DELETE FROM {CUTRNMAST}"));
        rec.clear();
        // No code is entered again: the refused delete kept C001 on the form, which the check
        // above confirmed.
        click(form, QStringLiteral("Command4"));
        // Only the final message is compared, so a confirming question before it would not disturb
        // the test.
        QCOMPARE(rec.last(), QStringLiteral("Client Details Removed Successfully"));
        QCOMPARE(get(form, QStringLiteral("Text1")), QString());
        QCOMPARE(get(form, QStringLiteral("Check1")), QStringLiteral("Y"));
        // CC001 and DC001 are the margin accounts typed in Text21 and Text22; they go together
        // with the client.
        QCOMPARE(countOf(c.t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST} WHERE PAR_CODE IN ('C001', 'CC001', 'DC001')")), 0);
    }

    void protectedFieldsStayClosedWhenEmpty()
    {
        Company c;
        // The row goes in before the form is built because the boxes must be closed from the
        // start. The user is written in lower case while the session has CLERK, so the match has
        // to ignore case.
        c.t->exec(QStringLiteral("INSERT INTO {CLNTSEC} (USERID, ITAXNO, STAMP) VALUES ('clerk', 'F', 'F')"));
        ScopedRecorder rec;
        PartymstNew form(c.session);
        QVERIFY(!find(form, QStringLiteral("Text25"))->isEnabled());
        QVERIFY(!find(form, QStringLiteral("Combo12"))->isEnabled());
        // Text12 has no entry in the CLNTSEC row, which shows that the form closes the named
        // fields and not everything.
        QVERIFY(find(form, QStringLiteral("Text12"))->isEnabled());
        c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('A100', 'NO PAN YET')"));
        enterCode(form, QStringLiteral("A100"));
        QCOMPARE(get(form, QStringLiteral("Text25")), QString());
        // Showing a client whose PAN is empty must not reopen the box for a first entry.
        QVERIFY(!find(form, QStringLiteral("Text25"))->isEnabled());
        // Without an account-group right the opening balance is read-only for an existing client.
        QVERIFY(static_cast<QLineEdit *>(find(form, QStringLiteral("Text9")))->isReadOnly());
    }

    void fieldsReactWhenLeft()
    {
        Company c;
        c.t->exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, NAME, STATEID) VALUES ('MH', 'MAHARASHTRA', '27')"));
        c.t->exec(QStringLiteral("INSERT INTO {BRANCHMST_SUB} (SUBCODE, RMCODE) VALUES ('SB1', 'R07')"));
        ScopedRecorder rec;
        PartymstNew form(c.session);
        // No A100 is stored in this test, so the form treats it as a new client and fills in the
        // starting branch and introducer.
        enterCode(form, QStringLiteral("A100"));
        QCOMPARE(get(form, QStringLiteral("Text12")), QStringLiteral("HO"));
        QCOMPARE(get(form, QStringLiteral("Text24")), QStringLiteral("INT1"));

        // Typing is upper-cased, except in the e-mail box.
        QTest::keyClicks(find(form, QStringLiteral("Text2")), QStringLiteral("asha k"));
        QCOMPARE(get(form, QStringLiteral("Text2")), QStringLiteral("ASHA K"));
        QTest::keyClicks(find(form, QStringLiteral("Text8")), QStringLiteral("Asha@X.IN"));
        QCOMPARE(get(form, QStringLiteral("Text8")), QStringLiteral("asha@x.in"));

        set(form, QStringLiteral("Stcode"), QStringLiteral("MH"));
        // Leaving the state code box looks the code up in STATEMST and copies its STATEID, here
        // 27, into Text68.
        leave(form, QStringLiteral("Stcode"));
        QCOMPARE(get(form, QStringLiteral("Text68")), QStringLiteral("27"));
        set(form, QStringLiteral("Stcode"), QStringLiteral("XX"));
        // An unknown code empties both boxes, so the 27 of the earlier state cannot stay beside a
        // code it does not belong to.
        leave(form, QStringLiteral("Stcode"));
        QCOMPARE(rec.last(), QStringLiteral("State Code is not Define in State Master"));
        QCOMPARE(get(form, QStringLiteral("Stcode")), QString());
        QCOMPARE(get(form, QStringLiteral("Text68")), QString());

        set(form, QStringLiteral("Text25"), QStringLiteral("ABCHA1234K"));
        // The fourth letter of a PAN gives the kind of holder: H in ABCHA1234K stands for a Hindu
        // undivided family, so the category becomes HUF.
        leave(form, QStringLiteral("Text25"));
        QCOMPARE(get(form, QStringLiteral("UCICATG")), QStringLiteral("HUF"));

        set(form, QStringLiteral("Text29"), QStringLiteral("SB1"));
        // The sub-branch SB1 brings its manager code R07 along from BRANCHMST_SUB.
        leave(form, QStringLiteral("Text29"));
        QCOMPARE(get(form, QStringLiteral("Text44")), QStringLiteral("R07"));

        set(form, QStringLiteral("Text16"), QStringLiteral("050380"));
        // A two-digit year is placed in this century: 050380 becomes 05-03-2080, not 1980. Earlier
        // years need four digits, as in typed().
        leave(form, QStringLiteral("Text16"));
        QCOMPARE(get(form, QStringLiteral("Text16")), QStringLiteral("05-03-2080"));
        set(form, QStringLiteral("Text16"), QStringLiteral("31-02-2020"));
        // 31 February does not exist, so the box is left as typed for the operator to correct, and
        // the message tells why.
        leave(form, QStringLiteral("Text16"));
        QCOMPARE(rec.last(), QStringLiteral("Invalid Date!"));
        QCOMPARE(get(form, QStringLiteral("Text16")), QStringLiteral("31-02-2020"));

        set(form, QStringLiteral("ACSTATUSDATE"), QStringLiteral("01-01-2020"));
        set(form, QStringLiteral("Combo8"), QStringLiteral("N"));
        // Choosing N replaces the old status date with today's, taken from the database server and
        // not from the local clock.
        leave(form, QStringLiteral("Combo8"));
        QCOMPARE(get(form, QStringLiteral("ACSTATUSDATE")), DateText::format(c.t->serverDate()));

        set(form, QStringLiteral("Text3"), QStringLiteral("NEW ROAD"));
        set(form, QStringLiteral("par_add11"), QStringLiteral("OLD ROAD"));
        // The one prepared answer is used up by the first click. The second click falls back on
        // the recorder's default, which accepts, so the address is copied.
        rec.answers = {false};
        click(form, QStringLiteral("Command19"));
        QCOMPARE(rec.last(), QStringLiteral("Do You Want to OverWrite Existing Address"));
        QCOMPARE(get(form, QStringLiteral("par_add11")), QStringLiteral("OLD ROAD"));
        click(form, QStringLiteral("Command19"));
        QCOMPARE(get(form, QStringLiteral("par_add11")), QStringLiteral("NEW ROAD"));
    }

    // Leaving the Exchange box of an unsaved client used to show the client
    // again, find nothing and empty every field; leaving the code box
    // unchanged dropped the edits of a saved one.
    void leavingABoxWithoutChangingTheClientKeepsWhatWasTyped()
    {
        Company c;
        ScopedRecorder rec;
        PartymstNew form(c.session);
        // N001 exists in no table, so showing it again would find nothing; the typed name must
        // survive the change of exchange all the same.
        enterCode(form, QStringLiteral("N001"));
        set(form, QStringLiteral("Text2"), QStringLiteral("TYPED NAME"));
        set(form, QStringLiteral("Combo6"), QStringLiteral("MCX"));
        leave(form, QStringLiteral("Combo6"));
        QCOMPARE(get(form, QStringLiteral("Text2")), QStringLiteral("TYPED NAME"));
        QCOMPARE(get(form, QStringLiteral("Check1")), QStringLiteral("Y"));

        fillNewClient(form, QStringLiteral("C001"));
        click(form, QStringLiteral("Command2"));
        enterCode(form, QStringLiteral("C001"));
        set(form, QStringLiteral("Text2"), QStringLiteral("RENAMED"));
        // The code is the same as before, so leaving its box must not load the client over the
        // unsaved name.
        leave(form, QStringLiteral("Text1"));
        QCOMPARE(get(form, QStringLiteral("Text2")), QStringLiteral("RENAMED"));
    }

    // An exchange without a settings row used to show the previous exchange's
    // values, which Save then wrote as that exchange's row.
    void anExchangeWithoutSettingsShowsNoneOfAnother()
    {
        Company c;
        ScopedRecorder rec;
        PartymstNew form(c.session);
        fillNewClient(form);
        click(form, QStringLiteral("Command2"));
        // Removing the row after the save gives a stored client that has no settings for one
        // exchange.
        c.t->exec(QStringLiteral("DELETE FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'C001' AND EXCHANGE = 'MCX'"));
        enterCode(form, QStringLiteral("C001"));
        // Makes sure the NSE value is on screen first; otherwise an empty box after the switch
        // would prove nothing.
        QCOMPARE(get(form, QStringLiteral("Text19")), QStringLiteral("ASH1"));
        set(form, QStringLiteral("Combo6"), QStringLiteral("MCX"));
        leave(form, QStringLiteral("Combo6"));
        QCOMPARE(get(form, QStringLiteral("Text19")), QString());
        QCOMPARE(get(form, QStringLiteral("Text20")), QString());
        rec.clear();
        click(form, QStringLiteral("Command2"));
        QCOMPARE(rec.last(), QStringLiteral("Client Details Saved Successfully"));
        // Had the boxes kept the NSE settings, this save would have stored ASH1 for MCX.
        QVERIFY(c.t->scalar(QStringLiteral("SELECT SHORTCODE FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'C001' AND EXCHANGE = 'MCX'"))
                    .isNull());
    }

    // After a refused save the focus used to land in the Exchange box; it goes
    // to the field named, switching to its tab.
    void aRefusedSaveFocusesTheFieldOnItsTab_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("tab");
        // The number is the index of the tab expected in front, counted from 0.
        QTest::newRow("branch, on the first tab") << "Text12" << "B77" << 0;
        QTest::newRow("short code, on the exchange tab") << "Text19" << "X1" << 1;
        QTest::newRow("net worth, on the last tab") << "Text51" << "lots" << 4;
    }
    void aRefusedSaveFocusesTheFieldOnItsTab()
    {
        QFETCH(QString, box);
        QFETCH(QString, value);
        QFETCH(int, tab);
        Company c;
        c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('X001', 'OTHER')"));
        c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, SHORTCODE) VALUES ('X001', 'NSE', 'X1')"));
        ScopedRecorder rec;
        PartymstNew form(c.session);
        form.resize(1200, 700);
        // Keyboard focus is given only to a widget in a shown window, so this test needs the form
        // on screen.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        fillNewClient(form);
        set(form, box, value);
        auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("SSTab1"));
        // None of the rows expects tab 2, so the right tab can come to the front only if the
        // refusal switches to it.
        tabs->setCurrentIndex(2);
        click(form, QStringLiteral("Command2"));
        QCOMPARE(rec.shown.size(), 1);
        QCOMPARE(tabs->currentIndex(), tab);
        // Focus may arrive with a later event, so the comparison is retried for a while instead of
        // being made once.
        QTRY_COMPARE(QApplication::focusWidget(), find(form, box));
        QCOMPARE(get(form, QStringLiteral("Text1")), QStringLiteral("C001"));
    }

    // The pickers whose tables exist open and fill their boxes; the client
    // form's picker buttons used to stay disabled. The client picker is the
    // client list of the user's branches.
    void pickersFillTheirBoxes()
    {
        Company c;
        c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('K100', 'KNOWN CLIENT')"));
        c.t->exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, NAME, STATEID) VALUES ('MH', 'MAHARASHTRA', '27')"));
        c.t->exec(QStringLiteral("INSERT INTO {BANKMASTER} (BANKNAME, ADD1, MICR, IFSCCODE) VALUES ('ORBIT BANK', 'FORT', '400', 'ORBT0001')"));
        ScopedRecorder rec;
        PartymstNew form(c.session);
        QStringList opened;
        // While the runner is in scope, the function stands in for the operator in each modal
        // dialog, so no click below waits for input. The list is declared ahead of it because the
        // function holds a reference to it.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            opened << d.objectName();
            auto *picker = qobject_cast<ui::PickerDialog *>(&d);
            if (!picker)
                return int(QDialog::Rejected);
            // This Text1 is the filter box of the picker, not the code box of the form; the search
            // starts at the dialog.
            auto *filter = d.findChild<QLineEdit *>(QStringLiteral("Text1"));
            // INT1 is in the client table too, so the filter K is needed for K100 to be the first
            // row. The other pickers open unfiltered.
            filter->setText(d.objectName() == QLatin1String("clienthelp") ? QStringLiteral("K") : QString());
            picker->choose(0, false);
            return d.result();
        });
        // The row arrives after the form was built, so the city picker has to read its table when
        // it opens.
        c.t->exec(QStringLiteral("INSERT INTO {CITYSTATE} (CODE, CITY, STATE, SEQNO) VALUES ('MH01', 'MUMBAI', 'MAHARASHTRA', 1)"));
        for (const char *button : {"Command6", "Command7", "Command23", "Command17", "Command8"})
            QVERIFY2(find(form, QLatin1String(button))->isEnabled(), button);
        // Choosing a client shows it at once, without leaving the code box by hand.
        click(form, QStringLiteral("Command6"));
        QCOMPARE(get(form, QStringLiteral("Text2")), QStringLiteral("KNOWN CLIENT"));
        click(form, QStringLiteral("Command7"));
        QCOMPARE(get(form, QStringLiteral("Stcode")), QStringLiteral("MH"));
        // The state picker fills the number along with the code, the same pair that leaving the
        // Stcode box gives.
        QCOMPARE(get(form, QStringLiteral("Text68")), QStringLiteral("27"));
        click(form, QStringLiteral("Command23"));
        QCOMPARE(get(form, QStringLiteral("Text44")), QStringLiteral("R07"));
        set(form, QStringLiteral("Bankname1"), QString());
        click(form, QStringLiteral("Command17"));
        QCOMPARE(get(form, QStringLiteral("Text45")), QStringLiteral("ORBT0001"));
        // The city/state picker was disabled.
        click(form, QStringLiteral("Command8"));
        QCOMPARE(get(form, QStringLiteral("Text65")) + QLatin1Char('/') + get(form, QStringLiteral("Text66")) + QLatin1Char('/')
                     + get(form, QStringLiteral("Text67")),
                 QStringLiteral("MUMBAI/MAHARASHTRA/MH01"));
        // The list follows the order of the clicks, so it also proves that each button opened its
        // own dialog, and that one alone.
        QCOMPARE(opened, (QStringList{"clienthelp", "StateHelp", "RmHelp", "BankHelp", "CityStateHelp"}));
    }

    // Leaving the Exchange box shows the client again, changed or not, and
    // each showing is a view of the client; an unchanged box used to write none.
    void everyLeavingOfTheExchangeBoxIsAView()
    {
        Company c;
        ScopedRecorder rec;
        PartymstNew form(c.session);
        fillNewClient(form);
        click(form, QStringLiteral("Command2"));
        const QString views = QStringLiteral("SELECT COUNT(*) FROM {USER_ACTIVITY_LOG} WHERE LOG_TOPIC = 'CLIENT_MASTER_VIEW' "
                                             "AND LOG_DESC = 'CLIENT CODE C001'");
        enterCode(form, QStringLiteral("C001"));
        // The save came earlier, so the single view is due to entering the code.
        QCOMPARE(countOf(c.t.db(), views), 1);
        leave(form, QStringLiteral("Combo6"));
        leave(form, QStringLiteral("Combo6"));
        // Leaving the box twice without touching it adds two more: 1 + 2 = 3.
        QCOMPARE(countOf(c.t.db(), views), 3);
        set(form, QStringLiteral("Combo6"), QStringLiteral("MCX"));
        leave(form, QStringLiteral("Combo6"));
        QCOMPARE(countOf(c.t.db(), views), 4);
        // A new client is nobody's view.
        click(form, QStringLiteral("Command5"));
        enterCode(form, QStringLiteral("N001"));
        leave(form, QStringLiteral("Combo6"));
        // The whole table is counted without a topic, so the four views are all it holds: neither
        // the save nor the new client N001 wrote a row.
        QCOMPARE(countOf(c.t.db(), QStringLiteral("SELECT COUNT(*) FROM {USER_ACTIVITY_LOG}")), 4);
    }

    // A stored code that a coded list lacks used to show as raw text, which a
    // save wrote back as if chosen; it selects nothing, and the box shows
    // what a new client's shows, not the client shown before's item.
    void aCodeTheListLacksSelectsNothing()
    {
        Company c;
        // The codes of K001 are in the lists; those of K002 are not.
        c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, OCCUPATION, NATIONALITY, GROSSINCOMERANGE) "
                                 "VALUES ('K001', 'KNOWN', '4', '2', '3'), ('K002', 'ODD CODES', '12', '7', '9')"));
        ScopedRecorder rec;
        PartymstNew form(c.session);
        enterCode(form, QStringLiteral("K001"));
        // The stored value is just the number before the dash, and the form finds the full item
        // for it: 4 gives 4-Business.
        QCOMPARE(get(form, QStringLiteral("Combo24")), QStringLiteral("4-Business"));
        QCOMPARE(get(form, QStringLiteral("Combo25")), QStringLiteral("2-Other (please specify)"));
        QCOMPARE(get(form, QStringLiteral("Combo31")), QStringLiteral("3-Btw Rs. 5 to Rs. 10 Lacs"));
        // K002 is shown straight after K001, so an item left standing from the earlier client
        // would be noticed.
        enterCode(form, QStringLiteral("K002"));
        // Trimmed because the blank choice of this list may be a space and not an empty text.
        QCOMPARE(get(form, QStringLiteral("Combo24")).trimmed(), QString());
        // The box goes back to the first nationality, which a new client shows, and not to the
        // item of K001.
        QCOMPARE(get(form, QStringLiteral("Combo25")), QStringLiteral("1-Indian"));
        QCOMPARE(get(form, QStringLiteral("Combo31")), QString());
    }

    // A user without the rights to save or delete clients used to find Save
    // and Delete greyed on the form but live in the Options menu.
    void withoutTheRightsSaveAndDeleteAreClosedEverywhere()
    {
        Company c;
        // The rights are stored by menu name and user, and have to be in place before the form is
        // built.
        c.t->exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUNAME, USERID, SECTYPE) VALUES ('Client Master', 'CLERK', '11000')"));
        ScopedRecorder rec;
        PartymstNew form(c.session);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (const char *name : {"Command2", "Command4"}) {
            QVERIFY2(!find(form, QLatin1String(name))->isEnabled(), name);
            // A menu item is named after its button with mnu in front, for example mnuCommand2.
            // The null test comes first so that a missing item fails the check instead of
            // crashing.
            auto *item = form.findChild<QAction *>(QStringLiteral("mnu") + QLatin1String(name));
            QVERIFY2(item && !item->isEnabled(), name);
        }
        fillNewClient(form);
        // The key is a further way in besides the button and the menu item, and it needs the
        // exposed window. Whichever way is tried, C001 must not be stored.
        QTest::keyClick(find(form, QStringLiteral("Text2")), Qt::Key_F9);
        QCOMPARE(countOf(c.t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST} WHERE PAR_CODE = 'C001'")), 0);
        // The pickers' own menu items follow their buttons as well.
        auto *help = form.findChild<QAction *>(QStringLiteral("m_chelp"));
        QVERIFY(help->isEnabled());
        find(form, QStringLiteral("Command6"))->setEnabled(false);
        // Tested with no wait in between: the menu item has to follow its button at once.
        QVERIFY(!help->isEnabled());
    }

    // Refresh(F2) threw a typed client away without a word: it asks as Esc
    // does, and No keeps what was typed.
    void refreshAsksBeforeTypingIsLost()
    {
        Company c;
        ScopedRecorder rec;
        // The form is made through the registry, as the program's menus would open it, and has no
        // parent, so the unique_ptr is its owner.
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("master_sm4"))(c.session, nullptr));
        auto &form = *qobject_cast<PartymstNew *>(w.get());
        // With this attribute set, closing the form would delete it and the unique_ptr would then
        // delete it again.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        enterCode(form, QStringLiteral("N100"));
        rec.clear();
        // Real key presses are used so that the form sees an edit by the operator; set() would not
        // send textEdited.
        QTest::keyClicks(find(form, QStringLiteral("Text2")), QStringLiteral("NEW COMER"));
        rec.answers = {false};
        click(form, QStringLiteral("Command5"));
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Discard the changes?")});
        QCOMPARE(get(form, QStringLiteral("Text2")), QStringLiteral("NEW COMER"));
        // Yes throws the entry away and clears the form, which also resets what counts as changed.
        rec.answers = {true};
        click(form, QStringLiteral("Command5"));
        QCOMPARE(get(form, QStringLiteral("Text2")), QString());
        rec.clear();
        click(form, QStringLiteral("Command5")); // nothing typed since: no question
        QCOMPARE(rec.texts(), QStringList());
    }

    // Tab runs from the code to the name; pickers and "New" are reached by key or mouse.
    void tabRunsFromCodeToName()
    {
        Company c;
        ScopedRecorder rec;
        PartymstNew form(c.session);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        find(form, QStringLiteral("Text1"))->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), find(form, QStringLiteral("Text1")));
        // The key goes to whichever widget has the focus, as it would from a keyboard, so the
        // order of the form itself decides where it lands.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), find(form, QStringLiteral("Text2")));
    }
};

KOVRA_TEST(PartymstNewTest)

} // namespace partymstnewtest

#include "PartymstNewTest.moc"
