/*
 * Drives the stamp import and custodian posting windows through their widgets and checks the
 * texts, grids and ledger they leave. StampDesk adds a logged-in session to the test company,
 * click presses a button by its object name, and a ScopedRecorder collects the messages and
 * supplies the answers to questions. The recorder has to exist before the first click. The windows
 * work through the session's connection while the tests prepare and check data through the
 * company's own.
 */
#include "StampFixture.h"
#include "TestMain.h"

#include "charges/forms/STAMPFOIMP.h"
#include "charges/forms/STAMP_Post_Cust.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormKit.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

using namespace kovra;
using namespace kovra::test;

namespace {

// The company is the base class, so its database is ready before the session connects to it, and
// the session is destroyed first.
struct StampDesk : StampCompany {
    Session session;
    StampDesk()
    {
        session.con3 = t.openAnother();
        session.LoginUser = QStringLiteral("ADMIN");
        // MCX is offered for choice although the company has no parameters for it; the import test
        // needs it for the refused case.
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
        session.exchange = QStringLiteral("NSE");
    }
};

void click(QWidget *form, const char *name)
{
    auto *b = form->findChild<QPushButton *>(QString::fromLatin1(name));
    // A failed check leaves this helper but not the calling test, which goes on to its next line.
    // It does keep a missing button from being dereferenced. The click itself runs the connected
    // handler before it returns, so results can be checked right after it.
    QVERIFY2(b, name);
    b->click();
}

} // namespace

// The stamp import window and the custodian posting window, driven as an operator does.
class StampFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importListsTheMissingCodesThenPostsAfterTheQuestion()
    {
        StampDesk d;
        ScopedRecorder said;
        charges::STAMPFOIMP form(d.session);
        auto &k = form.kit();
        // The accounts are filled in from the NSE parameters of the company before anything is
        // typed.
        QCOMPARE(k.text("Text4"), QStringLiteral("PRO"));
        QCOMPARE(k.text("Text5"), QStringLiteral("STAMPCTL"));
        QCOMPARE(k.text("Text7"), QStringLiteral("BANK1"));
        k.setDate("Text3", stampDay());
        k.setText("Text1", StampCompany::fixture("stamp_nse_01.csv"));
        click(&form, "Command2");
        QCOMPARE(k.text("Text2"), QStringLiteral("8"));
        QCOMPARE(form.missingGrid()->cellText(1, 1), QStringLiteral("ZZ9"));
        QCOMPARE(form.missingGrid()->cellText(1, 2), QStringLiteral("Client Code Missing"));
        QVERIFY(said.last().startsWith(QStringLiteral("ClientCode is null ")));

        // The unmapped client stops the posting before anything is written.
        click(&form, "Command4");
        QCOMPARE(said.last(), QStringLiteral("Blank Client Codes Exist in STAMP Records!."));
        // Gives the unmapped rows a client through the test's own connection, in place of adding
        // ZZ9 to the master and importing again.
        d.t->exec("UPDATE {CUSTAMPFILE} SET CLIENTCODE = 'C2' WHERE ORGCLIENTCODE = 'ZZ9'");
        click(&form, "Command4");
        // C1, PRO and now C2 each get a client line and a control line: 3 x 2 = 6.
        QVERIFY2(said.last().startsWith(QStringLiteral("STAMP Posted Successfully\n3 clients, 6 ledger lines")), qPrintable(said.last()));
        // The queued answer declines the next question. The question is then the last text shown,
        // which proves that no success message followed it.
        said.answers = {false};
        click(&form, "Command4");
        QCOMPARE(said.shown.at(said.shown.size() - 1).text, QStringLiteral("STAMP already Posted!,Do you Want to RePost?"));
        // No message may appear while a transaction is open, as the day would stay held until the
        // operator answers.
        QVERIFY(said.shownInsideTransaction().isEmpty());

        // The matching of the posted file against bills that charged nothing.
        click(&form, "Command5");
        // No bill exists, so the difference is the whole stamp of the file, 200.50 for C1.
        QCOMPARE(form.matchGrid()->cellText(1, 1), QStringLiteral("C1"));
        QCOMPARE(form.matchGrid()->cellText(1, 4), QStringLiteral("200.50"));
        QCOMPARE(form.matchGrid()->rows(), 16);

        // Choosing BSE renames the standard-layout box; MCX without it is refused aloud.
        auto *exchange = form.findChild<QComboBox *>("Combo3");
        exchange->setCurrentText("BSE");
        // Setting the text from code does not emit activated, which Qt keeps for a choice made by
        // the user, so the test emits it to make the window react.
        Q_EMIT exchange->activated(exchange->currentIndex());
        QCOMPARE(form.findChild<QCheckBox *>("Check4")->text(), QStringLiteral("ICCL"));
        exchange->setCurrentText("MCX");
        click(&form, "Command2");
        QVERIFY(said.last().startsWith(QStringLiteral("There is no MCX stamp file of type 01")));
    }

    void bankPostingAsksBeforeItWrites()
    {
        StampDesk d;
        ScopedRecorder said;
        charges::STAMPFOIMP form(d.session);
        auto &k = form.kit();
        k.setDate("Text10", stampDay());
        k.setDate("Text8", stampDay().addDays(1));
        k.setText("Text9", StampCompany::fixture("bank_nse.csv"));
        // One refusal is queued. The first click uses it up and must write nothing; the second
        // finds no queued answer and goes ahead.
        said.answers = {false};
        click(&form, "Command7");
        QCOMPARE(said.last(), QStringLiteral("Amount: 1234.50 Posted "));
        QCOMPARE(d.ledger(), QStringList());
        click(&form, "Command7");
        QCOMPARE(d.ledger().size(), 2);
        QVERIFY(said.shownInsideTransaction().isEmpty());
    }

    void custodianFormPostsAndCancels()
    {
        StampDesk d;
        d.t->exec("UPDATE {CUPARTYMST} SET CUST_STAMP_DUTY = 'Y' WHERE PAR_CODE = 'C1'");
        d.t->exec("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, STAMPDUTYAPPLIED) VALUES ('C1', 'NSE', 'C')");
        // The rate is stored under ZZZZZZ and not under C1, so the posting has to fall back to the
        // rate for clients in general.
        d.t->exec("INSERT INTO {TAXMASTER} (TAXTYPE, EXCHANGE, CLIENTCD, DATEFROM, DATETO, TAXPER, SPFLAG) "
                  "VALUES ('STAMP', 'NSE', 'ZZZZZZ', ?, ?, ?, 'P')",
                  {QDate(2024, 1, 1), QDate(2024, 12, 31), amt("0.003")});
        // Turnover is 1 x 333.667 x 1000 = 333,667. At 0.003% that is 10.01, rounded up to the
        // 11.00 expected below.
        d.t->exec("INSERT INTO {CUCTRNMAST} (TRADE_DATE, EXCHANGE, CLIENTCODE, TRN_QTY, TRADEPRICE, MULTIPLIER) "
                  "VALUES (?, 'NSE', 'C1', 1, ?, 1000)",
                  {stampDay(), amt("333.667")});
        ScopedRecorder said;
        charges::STAMP_Post_Cust form(d.session);
        auto &k = form.kit();
        QVERIFY(k.checked("Check2"));
        k.setDate("Text4", stampDay());
        k.setDate("Text5", stampDay().addDays(1));
        click(&form, "Command1");
        QCOMPARE(said.last(), QStringLiteral("Posted Successfully\n1 client of 1, 2 ledger lines."));
        // The first three parts are compared because the control number later in the line is
        // generated.
        QCOMPARE(d.ledger().first().section(' ', 0, 2), QStringLiteral("C1 11.00 0.00"));
        // With this box ticked the same button cancels the posting instead of making it.
        k.setChecked("Check1", true);
        click(&form, "Command1");
        QCOMPARE(said.last(), QStringLiteral("STAMP Posting for 14-03-2024 Cancelled Successfully\n2 ledger lines removed."));
        QCOMPARE(d.ledger(), QStringList());
    }
};

KOVRA_TEST(StampFormsTest)
#include "StampFormsTest.moc"
