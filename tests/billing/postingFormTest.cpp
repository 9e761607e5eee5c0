/*
 * Drives the bill posting windows as an operator would: controls are found by object name and
 * clicked, and the messages shown are compared with what the company's tables then hold. A company
 * object gives a test its database and a Session with another connection to it, so a window's run
 * and the test's own queries do not share one. ScopedRecorder collects messages and answers
 * questions, and ui::ScopedModalRunner handles modal dialogs. Both must be in place before the
 * click, because click() returns after the whole run has ended. Several tests post more than once,
 * and their later counts build on the earlier runs.
 */
#include "BillingFixture.h"
#include "OptionFixture.h"
#include "TestMain.h"

#include "billing/forms/BillLists.h"
#include "billing/forms/BillPostingWindows.h"
#include "common/DayLock.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>
#include <utility>

using namespace kovra;
using namespace kovra::billing;

namespace postingformtest {

// The futures company of these tests, with an operator logged in on NSE. The day is declared
// before the session, so it is built first and destroyed last: the session's connection is opened
// from it and must not outlive it.
struct Company {
    test::SmallDay day;
    Session session;
    Company()
    {
        session.con3 = day.t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE")};
        session.exchange = QStringLiteral("NSE");
        session.LoginUser = QStringLiteral("OP1");
        session.LoginId = QStringLiteral("op1");
        session.MachineIp = QStringLiteral("10.0.0.7");
        session.NewBillSys = QStringLiteral("Y");
        session.FinYrFrom = QDate(2025, 4, 1);
        session.FinYrTo = QDate(2026, 3, 31);
    }
    // Counts on the day's own connection, not on the session's, so bills that a window's run has
    // written but not committed are not in the number.
    int bills() { return day.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBILL}")).toInt(); }
};

// The same operator and exchanges over the option day. The bounds of the financial year are not
// set here, unlike in Company, so a test that needs them has to set them itself.
struct OptionCompany {
    test::OptionDay day;
    Session session;
    OptionCompany()
    {
        session.con3 = day.t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE")};
        session.exchange = QStringLiteral("NSE");
        session.LoginUser = QStringLiteral("OP1");
        session.LoginId = QStringLiteral("op1");
        session.MachineIp = QStringLiteral("10.0.0.7");
        session.NewBillSys = QStringLiteral("Y");
    }
    int bills() { return day.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBILL}")).toInt(); }
};

// Finds a control by object name and type together, so a control of the right name but another
// type counts as missing too. A missing one ends the whole program through qFatal: QVERIFY returns
// from a void function and cannot be used in one that returns a pointer.
template <typename T = QWidget>
T *control(QWidget &form, const char *name)
{
    auto *w = form.findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Qt Test runs the private slots as separate tests. Each one builds its own company, so bills,
// holidays or prices that one test writes are not there for the next.
class postingFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // 16-06-2025 is a Monday: the next working day is Tuesday the 17th, and the one before is
    // Friday the 13th, past the weekend. Choosing the expiry bills moves the posting date from the
    // 17th to the 18th.
    void theFormOpensOnTheDayWithItsDates()
    {
        Company c;
        QVERIFY(ui::hasForm(QStringLiteral("poscar")));
        posting form(c.session);
        QCOMPARE(form.windowTitle(), QStringLiteral("Bill Posting ( MTM+Expiry )"));
        QCOMPARE(control<QLineEdit>(form, "DTP1")->text(), QStringLiteral("16-06-2025"));
        QCOMPARE(control<QLineEdit>(form, "DTP3")->text(), QStringLiteral("17-06-2025"));
        QCOMPARE(control<QLineEdit>(form, "DTP9")->text(), QStringLiteral("13-06-2025"));
        QVERIFY(control<QCheckBox>(form, "Check2")->isChecked());
        QVERIFY(control<QCheckBox>(form, "Check4")->isChecked());
        // isVisible() is false for any child of a window that is not shown. Without show() the
        // check that DTP2 is hidden would pass for the wrong reason, and the later one that it is
        // back would fail.
        form.show();
        control<QRadioButton>(form, "Option2")->setChecked(true);
        QCOMPARE(form.CurrentBillType(), QStringLiteral("DLYEXP"));
        QCOMPARE(control<QLabel>(form, "Label1")->text(), QStringLiteral("Expiry Date"));
        QVERIFY(!control<QLineEdit>(form, "DTP2")->isVisible());
        // The expiry bill's posting day moved a day on without a word.
        QCOMPARE(control<QLineEdit>(form, "DTP3")->text(), QStringLiteral("18-06-2025"));
        QCOMPARE(control<QLabel>(form, "lblPostingMove")->text(),
                 QStringLiteral("Expiry bills post one working day after the daily bills (17-06-2025)"));
        // at its least size the sentence was wrapped, its date hidden behind "Selective Client"
        form.resize(form.minimumSizeHint());
        auto *move = control<QLabel>(form, "lblPostingMove");
        // The label must be at least as wide as its text set in one line, measured in its own
        // font, so the sentence fits without wrapping even at the window's least size.
        QVERIFY(move->width() >= move->fontMetrics().horizontalAdvance(move->text()));
        auto *client = control<QLineEdit>(form, "Text1");
        // Both points are mapped to the form's coordinates, as the two controls may have different
        // parents. The label's lower edge must lie at or above the upper edge of the client field.
        QVERIFY(move->mapTo(&form, QPoint(0, move->height())).y() <= client->mapTo(&form, QPoint(0, 0)).y());
        form.grab().save(QStringLiteral("/tmp/kovra_posting_expiry.png"));
        // Going back to the daily bills must undo what the expiry choice changed: the caption, the
        // notice of the moved day and the hidden second date.
        control<QRadioButton>(form, "Option1")->setChecked(true);
        QCOMPARE(control<QLabel>(form, "Label1")->text(), QStringLiteral("Trade Date From"));
        QCOMPARE(control<QLabel>(form, "lblPostingMove")->text(), QString());
        QVERIFY(control<QLineEdit>(form, "DTP2")->isVisible());
        form.resize(1366 / 2, 420);
        form.grab().save(QStringLiteral("/tmp/kovra_posting.png"));
    }

    // A single date shows its trial difference before it is kept, with no
    // transaction open: OK keeps the day. The yes went back to the window
    // without a word: it is told what was kept, the bills and the day.
    void proceedShowsTheTrialDifferenceThenKeepsTheDay()
    {
        // No answer is queued in the recorder, so the question gets its default answer, and the
        // three bills counted afterwards show that this is a yes.
        Company c;
        ScopedRecorder rec;
        posting form(c.session);
        control<QPushButton>(form, "Command4")->click();
        QCOMPARE(c.bills(), 3);
        // Two messages in a fixed order: first the question with the trial difference, then the
        // report of what was kept.
        QCOMPARE(rec.shown.size(), 2);
        QVERIFY(rec.shown.first().question);
        QCOMPARE(rec.shown.first().title, QStringLiteral("Message"));
        // the count came without the bills' net amount
        const QString net = Decimal::fromVariant(c.day.t->scalar(QStringLiteral("SELECT SUM(NETAMT) FROM {CUBILL}"))).toFixed(2);
        // The net amount is summed from the kept bills and not written out here, so the message is
        // held against the rows. The question was put before they were kept, and still has to show
        // the same total.
        QVERIFY2(rec.shown.first().text.startsWith(QStringLiteral("BILL POSTED\nTRIAL DIFFERENCE : 0.00\n3 bills, net amount ") + net
                                                   + QLatin1Char('\n')),
                 qPrintable(rec.shown.first().text));
        QVERIFY(!rec.shown.last().question);
        QCOMPARE(rec.last(), QStringLiteral("Bills Posted Successfully\n3 DLYMTM bills of NSE 16-06-2025 kept, posted on 17-06-2025, "
                                            "net amount %1; the day is recorded as billed.")
                                 .arg(net));
        // A message waits for a person. One shown with a transaction open would keep the day
        // locked for other operators until somebody answered it.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(control<QLabel>(form, "Label3")->text(), QString());
    }

    // The expiry run of a day on which no contract expires said "BILL
    // POSTED ... 0 bills": it says that nothing was billed, and why.
    void anExpiryDayWithoutExpiriesSaysNothingWasBilled()
    {
        Company c;
        ScopedRecorder rec;
        // Made through the registry, as a menu would open it, and not by naming the class. It gets
        // no parent, so the unique_ptr is its sole owner.
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("poscar"))(c.session, nullptr));
        w->show();
        control<QPushButton>(*w, "Command4")->click(); // the daily bills first
        QCOMPARE(c.bills(), 3);
        control<QRadioButton>(*w, "Option2")->setChecked(true);
        control<QPushButton>(*w, "Command4")->click();
        // The recorder still holds the messages of the daily run, so the position is counted from
        // the end: the last message is the result, the one before it the question.
        QVERIFY2(rec.shown.at(rec.shown.size() - 2).text.startsWith(
                     QStringLiteral("NOTHING BILLED\nNo futures contract of NSE expires on 16-06-2025: there is no "
                                    "expiry bill.\nRecord the day as billed?")),
                 qPrintable(rec.texts().join(QLatin1Char('|'))));
        // The yes records the day for DLYEXP although there is nothing to post, and the three
        // daily bills stay as they were.
        QCOMPARE(rec.last(), QStringLiteral("NSE 16-06-2025 is recorded as billed for DLYEXP: no bill was posted."));
        QCOMPARE(c.bills(), 3);
    }

    // A balanced day used to be committed without a word: CANCEL on its trial
    // difference undoes the whole run, the earlier bill's cancelling included.
    // The question took Esc for its No, and the undone run said nothing: an
    // Esc meant for the wait that had just ended undid it unread. Only its
    // buttons answer it, and the undoing is told until read.
    void cancelOnTheTrialDifferenceUndoesTheDay()
    {
        Company c;
        ScopedRecorder rec;
        posting form(c.session);
        control<QPushButton>(form, "Command4")->click();
        QCOMPARE(c.bills(), 3);
        // The state is taken after the first run. A count would not do for the later comparison:
        // there would be three bills as well if the second run had replaced them and been kept.
        const QStringList posted = c.day.snapshot();
        rec.clear();
        // One queued answer, a no, for the trial difference question of the second run. The
        // messages were cleared before it, so the positions below belong to that run alone.
        rec.answers = {false};
        control<QPushButton>(form, "Command4")->click();
        QCOMPARE(rec.shown.size(), 2);
        QVERIFY(rec.shown.first().question);
        // The question has to offer the keep-or-undo buttons, not a plain yes and no, and the
        // message about the undoing has to stay until it is read.
        QCOMPARE(rec.shown.first().buttons, Messages::Answers::KeepOrUndo);
        QCOMPARE(rec.shown.last().text, QStringLiteral("Cancelled: nothing of the day was posted; NSE 16-06-2025 is as it was before the run."));
        QVERIFY(rec.shown.last().untilRead);
        QCOMPARE(c.day.snapshot(), posted);
        // The window's own record of the run must agree with the message: the date counts as
        // stopped, not as posted.
        QCOMPARE(int(form.outcomes().value(0).status), int(DayOutcome::Status::Stopped));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(c.day.db().transactionDepth(), 0);
    }

    // Another operator billed the day while this one was asked "Keep the
    // day's bills?": the yes silently replaced their bills. It is refused,
    // told until read, naming them; their bills stand.
    void aDayBilledByAnotherOperatorWhileAskedIsRefusedNamingThem()
    {
        Company c;
        // The other operator gets a connection of their own, so their run commits independently of
        // the window's.
        const std::unique_ptr<db::Database> other = c.day.t.openAnother();
        // A recorder that lets something happen while the question is on the screen: the stored
        // action runs first, and after it the question is recorded and answered as usual. That
        // places the other operator's run between this run's trial and its keeping.
        struct AnotherPostsWhileAsked : ScopedRecorder {
            std::function<void()> meanwhile;
            bool ask(const QString &text, const QString &title, Answers buttons) override
            {
                // The action is taken out of the member before it is called, so it runs for the
                // first question alone. A later question would otherwise post the day a second
                // time.
                if (meanwhile)
                    std::exchange(meanwhile, {})();
                return ScopedRecorder::ask(text, title, buttons);
            }
        } rec;
        // Posts the same day as ANITA through the billing function itself, without a window. The
        // lambda refers to the company and the other connection, both declared before the recorder
        // and so still alive when it runs.
        rec.meanwhile = [&] {
            BillRunRequest anita = c.day.request();
            anita.user = QStringLiteral("ANITA");
            // The clock stands at 11:25:49 just for this run, and the refusal has to quote that
            // time. When the lambda ends, the clock is given back.
            const db::ScopedClock at(QDateTime(c.day.day, QTime(11, 25, 49)));
            PostDay(*other, anita);
        };
        posting form(c.session);
        control<QPushButton>(form, "Command4")->click();
        QCOMPARE(rec.shown.size(), 2);
        QCOMPARE(rec.last(), QStringLiteral("NSE 16-06-2025 was billed by ANITA on 16-06-2025 at 11:25:49 since the question: "
                                            "nothing was posted. Look at the day's bills first; run it again only to replace them."));
        QCOMPARE(rec.shown.last().title, QStringLiteral("Validate"));
        // Three bills alone would not tell whose they are, as both runs would make three. No
        // ledger line carries OP1, the login user of this session, so the three are ANITA's.
        QCOMPARE(c.day.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE USERID = 'OP1'")).toInt(), 0);
        QCOMPARE(c.bills(), 3);
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // A refusal found before the run gives a single message and no question. The day is made a
    // holiday of NSE by one row, which is enough although 16-06-2025 is a Monday.
    void aRefusedDayIsShownAndNothingWritten()
    {
        Company c;
        c.day.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE, REASON) VALUES (?, 'NSE', 'x')"), {c.day.day});
        ScopedRecorder rec;
        posting form(c.session);
        control<QPushButton>(form, "Command4")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Billing Not Allowed on Sunday or Holiday!")});
        QCOMPARE(rec.shown.first().title, QStringLiteral("Validate"));
        QCOMPARE(c.bills(), 0);
    }

    // A day another operator held past the wait was refused without a word:
    // the window went back as before F9 and nothing said that nothing was
    // posted. It says so, whose run holds the day (a SQLite company: its
    // file, held by that run, which it named as no one's) and what to do.
    void aDayHeldPastTheWaitIsTold()
    {
        Company c;
        ScopedRecorder rec;
        // The window is made before the day is locked, so the lock meets the run and not the
        // opening of the window.
        posting form(c.session);
        {
            // The lock is held on the day's connection while the window works on the session's.
            // The click runs in this same thread, so the holder cannot let go during it and the
            // wait has to run out.
            db::Transaction held(c.day.db());
            LockDay(c.day.db(), DayRun::Bills, QStringLiteral("NSE"), c.day.day, QStringLiteral("ANITA"));
            // The wait is shortened for this one click. It is set through a free function and not
            // bound to the scope, so it has to be set back by hand, or tests run later would give
            // up as early.
            SetDayLockWait(300);
            control<QPushButton>(form, "Command4")->click();
            SetDayLockWait(30000);
        }
        // PostgreSQL can name the role and the process that hold the lock. Both are asked of the
        // connection that held it, which is still the same session after the transaction has
        // ended. A SQLite company has no such server process, so its message speaks of the company
        // file.
        QCOMPARE(rec.texts(), QStringList{test::TestDb::onPostgres()
                                              ? QStringLiteral("NSE 16-06-2025 is still being billed by ANITA (role %1, process %2, since 10:30:00): "
                                                               "nothing was posted. Run it again when ANITA's run has ended.")
                                                    .arg(c.day.db().scalar(QStringLiteral("SELECT current_user")).toString())
                                                    .arg(c.day.db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong())
                                              : QStringLiteral("The company file is still being written by ANITA's run (NSE "
                                                               "16-06-2025 is being billed, since 10:30:00): nothing was posted. Run "
                                                               "it again when ANITA's run has ended.")});
        QCOMPARE(c.bills(), 0);
    }

    // Prepares two reasons to ask: no reference rate at all, and trades of B002 whose BROKRECAL is
    // empty. The three clicks then answer no to the first, yes and Exit, and yes and Continue;
    // only the last may leave bills.
    void questionsAreAskedBeforeTheTransaction()
    {
        Company c;
        c.day.t->exec(QStringLiteral("DELETE FROM {RBIREFRATE}"));
        c.day.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET BROKRECAL = NULL WHERE CLIENTCODE = 'B002'"));
        ScopedRecorder rec;
        rec.answers = {false};
        posting form(c.session);
        control<QPushButton>(form, "Command4")->click();
        // After the no there is just this one message: neither the brokerage list nor a trial
        // difference follows.
        QCOMPARE(rec.texts(), QStringList{kRefRateQuestion});
        QCOMPARE(c.bills(), 0);
        // Yes to the rate, then the brokerage list: Exit stops, Continue posts.
        rec.clear();
        rec.answers = {true};
        {
            QString listed;
            // The runner is handed the dialog in place of a person. A dialog of another class gets
            // 0 and leaves the listed client empty, so the comparison after the click would fail.
            ui::ScopedModalRunner runner([&listed](QDialog &d) -> int {
                auto *check = qobject_cast<brokcheck *>(&d);
                if (!check)
                    return 0;
                // Row 0 holds the headings, so the first listed client stands in row 1. It is read
                // before Command1 is clicked, while the list is surely still filled.
                listed = check->Grid1->cellText(1, 1);
                check->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
                return 0;
            });
            control<QPushButton>(form, "Command4")->click();
            QCOMPARE(listed, QStringLiteral("B002"));
        }
        QCOMPARE(c.bills(), 0);
        // One yes is queued again for the rate question of this click. The trial difference that
        // follows finds no queued answer and gets the default one, which keeps the bills.
        rec.answers = {true};
        {
            // The second runner stands in a block of its own, after the first has gone out of
            // scope. This one clicks Command4 and returns 1, the accepted result of a dialog,
            // where Exit returned 0.
            ui::ScopedModalRunner runner([](QDialog &d) -> int {
                d.findChild<QPushButton *>(QStringLiteral("Command4"))->click();
                return 1;
            });
            control<QPushButton>(form, "Command4")->click();
        }
        QCOMPARE(c.bills(), 3);
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // Prices are added so that the dates of the range differ: the 17th has both contracts, the
    // 18th lacks the July one, and the 19th and 20th have none.
    void aRangeReportsEachDateAndNoSuccessOverAFailure()
    {
        Company c;
        c.day.price(QDate(2025, 6, 17), "FUTCURUSDINR26JUN2025", "83.60");
        c.day.price(QDate(2025, 6, 17), "FUTCURUSDINR29JUL2025", "83.90");
        c.day.price(QDate(2025, 6, 18), "FUTCURUSDINR26JUN2025", "83.70");
        ScopedRecorder rec;
        // How many questions a range asks is not the matter here, so a standing yes is set and not
        // a queue of answers.
        rec.defaultAnswer = true;
        posting form(c.session);
        control<QLineEdit>(form, "DTP2")->setText(QStringLiteral("20-06-2025"));
        control<QPushButton>(form, "Command4")->click();
        // Of the five dates from the 16th to the 20th three have an outcome: the 16th and 17th
        // posted, the 18th refused. Dates without closing prices are passed over and not listed.
        QCOMPARE(form.outcomes().size(), 3);
        QVERIFY(!rec.last().contains(QLatin1String("Bills Posted Successfully")));
        QVERIFY2(rec.last().contains(QLatin1String("18-06-2025 refused: Closing Rates Not Found For:FUTCURUSDINR29JUL2025")),
                 qPrintable(rec.last()));
        QVERIFY(rec.last().contains(QLatin1String("17-06-2025 posted")));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        // The refusal of the 18th does not take the earlier dates with it: the bills of the 16th
        // and 17th stay.
        QCOMPARE(c.day.t->scalar(QStringLiteral("SELECT COUNT(DISTINCT BDATE) FROM {CUBILL}")).toInt(), 2);
    }

    // The option bills' menu item was disabled although the scenario billed
    // options: the form is registered and posts through the same run.
    void theOptionBillFormPostsTheDaysOptionBills()
    {
        Company c;
        QVERIFY(ui::hasForm(QStringLiteral("mnuoptbillpost")));
        ScopedRecorder rec;
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("mnuoptbillpost"))(c.session, nullptr));
        // The reference points into the window owned by w and is valid as long as w is. The cast
        // also requires the form registered under this name to be an Option_Posting.
        auto &form = *qobject_cast<Option_Posting *>(w.get());
        QCOMPARE(form.windowTitle(), QStringLiteral("Bill Posting ( Option+Expiry )"));
        QCOMPARE(control<QRadioButton>(form, "Option1")->text(), QStringLiteral("Option MTM"));
        QCOMPARE(control<QRadioButton>(form, "Option2")->text(), QStringLiteral("Expiry"));
        QCOMPARE(form.CurrentBillType(), QStringLiteral("OPTDLY"));
        control<QPushButton>(form, "Command4")->click();
        // The bill number is made up of the bill type, the client and the day and month of the
        // trade date: OPTDLY, A001 and 1606 for 16-06-2025.
        QCOMPARE(c.day.t->scalar(QStringLiteral("SELECT BILLNO FROM {CUBILL}")).toString(), QStringLiteral("OPTDLY/A001-1606"));
        QVERIFY2(rec.shown.at(rec.shown.size() - 2).text.startsWith(QLatin1String("BILL POSTED\nTRIAL DIFFERENCE : 0.00")), qPrintable(rec.last()));
        QVERIFY2(rec.last().startsWith(QLatin1String("Bills Posted Successfully\n1 OPTDLY bill of NSE 16-06-2025 kept, posted on 17-06-2025")),
                 qPrintable(rec.last()));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // Follows the posting date through a weekend, a change of bill type and a change of exchange.
    // From Friday the 27th NSE gives Monday the 30th, and the expiry bill Tuesday 01-07. From
    // Wednesday the 25th NSE gives the 26th, and BSE with its two days the 27th.
    void theOptionFormMovesItsDatesByTheChosenExchangeAndBillType()
    {
        OptionCompany c;
        // BSE settles a day later than NSE.
        c.day.t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FINYRFROM, FINYRTO, MTMDAYS) VALUES ('BSE', ?, ?, 2)"),
                      {QDate(2025, 4, 1), QDate(2026, 3, 31)});
        Option_Posting form(c.session);
        form.show();
        // The dates move when a field loses the focus, and focus changes reach the controls only
        // in an active window, so the test waits for that first.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(control<QLabel>(form, "Label1")->text(), QStringLiteral("Trade Date"));
        QVERIFY(control<QCheckBox>(form, "Check2")->isChecked());
        auto *tradeDate = control<QLineEdit>(form, "DTP1");
        // setText() does not count as finished editing. The field is given the focus, filled and
        // left again for Text1, as an operator would do it, and the other dates follow on leaving.
        tradeDate->setFocus();
        tradeDate->setText(QStringLiteral("27-06-2025"));   // a Friday
        control<QLineEdit>(form, "Text1")->setFocus();
        QCOMPARE(control<QLineEdit>(form, "DTP3")->text(), QStringLiteral("30-06-2025"));
        QCOMPARE(control<QLineEdit>(form, "DTP9")->text(), QStringLiteral("26-06-2025"));
        // The expiry bill posts one working day after the daily bill.
        control<QRadioButton>(form, "Option2")->setChecked(true);
        QCOMPARE(form.CurrentBillType(), QStringLiteral("OPTEXP"));
        QCOMPARE(control<QLabel>(form, "Label1")->text(), QStringLiteral("Expiry Date"));
        QVERIFY(!control<QLineEdit>(form, "DTP2")->isVisible());
        QCOMPARE(control<QLineEdit>(form, "DTP3")->text(), QStringLiteral("01-07-2025"));
        // A newly chosen exchange moved the dates by the settlement days of the exchange chosen before.
        control<QRadioButton>(form, "Option1")->setChecked(true);
        QCOMPARE(control<QLabel>(form, "Label1")->text(), QStringLiteral("Trade Date From"));
        tradeDate->setFocus();
        tradeDate->setText(QStringLiteral("25-06-2025"));   // a Wednesday
        control<QLineEdit>(form, "Text1")->setFocus();
        QCOMPARE(control<QLineEdit>(form, "DTP3")->text(), QStringLiteral("26-06-2025"));
        auto *exchange = control<QComboBox>(form, "Combo1");
        exchange->setFocus();
        exchange->setCurrentText(QStringLiteral("BSE"));
        // Leaving the exchange box lets the new exchange take effect. The trade date is still the
        // 25th, so the posting day changes through the exchange alone.
        tradeDate->setFocus();
        QCOMPARE(control<QLineEdit>(form, "DTP3")->text(), QStringLiteral("27-06-2025"));
        form.resize(1366 / 2, 440);
        form.grab().save(QStringLiteral("/tmp/kovra_Option_Posting.png"));
        // The company variant that opens "Brokerage on Expiry" unticked.
        qputenv("KOVRA_OPTIONEXPIRYBROKERAGEOFF", "1");
        // The setting is read while the window is built, so the variable is set just before and
        // removed right after. Left in place, it would change option windows made later in the
        // same process.
        Option_Posting variant(c.session);
        qunsetenv("KOVRA_OPTIONEXPIRYBROKERAGEOFF");
        QVERIFY(!control<QCheckBox>(variant, "Check2")->isChecked());
    }

    // Posts the daily bills of the 24th and the expiry bills of the 26th, then cancels the latter.
    // The count goes from 3 to 5 and back to 3, so cancelling takes the two OPTEXP bills and
    // leaves the daily ones.
    void theOptionFormPostsAndCancelsAnExpiry()
    {
        OptionCompany c;
        ScopedRecorder rec;
        Option_Posting form(c.session);
        form.show();
        // All three dates are written out, since setText() without a change of focus does not move
        // the others. From and to are the same date, as the trial difference is asked for a single
        // date.
        control<QLineEdit>(form, "DTP1")->setText(QStringLiteral("24-06-2025"));
        control<QLineEdit>(form, "DTP2")->setText(QStringLiteral("24-06-2025"));
        control<QLineEdit>(form, "DTP3")->setText(QStringLiteral("25-06-2025"));
        control<QPushButton>(form, "Command4")->click();
        QCOMPARE(c.bills(), 3);
        control<QRadioButton>(form, "Option2")->setChecked(true);
        control<QLineEdit>(form, "DTP1")->setText(QStringLiteral("26-06-2025"));
        control<QLineEdit>(form, "DTP2")->setText(QStringLiteral("26-06-2025"));
        // The 26th is a Thursday: the daily bills would post on Friday the 27th, and the expiry
        // bills one working day later, on Monday the 30th.
        control<QLineEdit>(form, "DTP3")->setText(QStringLiteral("30-06-2025"));
        control<QPushButton>(form, "Command4")->click();
        QVERIFY2(rec.shown.at(rec.shown.size() - 2).text.startsWith(QLatin1String("BILL POSTED\nTRIAL DIFFERENCE : 0.00\n2 bills")),
                 qPrintable(rec.last()));
        QVERIFY2(rec.last().startsWith(QLatin1String("Bills Posted Successfully\n2 OPTEXP bills of NSE 26-06-2025 kept, posted on 30-06-2025")),
                 qPrintable(rec.last()));
        QCOMPARE(c.bills(), 5);
        // With Check1 ticked the same button cancels the bills of the chosen type and date instead
        // of posting them.
        control<QCheckBox>(form, "Check1")->setChecked(true);
        control<QPushButton>(form, "Command4")->click();
        QCOMPARE(rec.last(), QStringLiteral("Posting Cancelled Successfully"));
        QCOMPARE(rec.shown.last().title, QStringLiteral("Information"));
        QCOMPARE(c.bills(), 3);
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // A range without a priced date said "Bills Posted Successfully".
    void anEmptyRangeSaysNothingWasPosted()
    {
        OptionCompany c;
        ScopedRecorder rec;
        Option_Posting form(c.session);
        // 28-06-2025 and 29-06-2025 are a Saturday and a Sunday, so neither date of the range has
        // closing prices.
        control<QLineEdit>(form, "DTP1")->setText(QStringLiteral("28-06-2025"));
        control<QLineEdit>(form, "DTP2")->setText(QStringLiteral("29-06-2025"));
        control<QPushButton>(form, "Command4")->click();
        QCOMPARE(rec.last(), QStringLiteral("No date of the range has closing prices: nothing was posted."));
        QCOMPARE(c.bills(), 0);
    }

    // The empty BROKRECAL of B002 brings up the brokerage list, which halts the run half way and
    // gives the test a moment to look at the window.
    void proceedIsDisabledWhileARunIsUnderWay()
    {
        OptionCompany c;
        c.day.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET BROKRECAL = NULL WHERE CLIENTCODE = 'B002'"));
        ScopedRecorder rec;
        Option_Posting form(c.session);
        control<QLineEdit>(form, "DTP1")->setText(QStringLiteral("24-06-2025"));
        control<QLineEdit>(form, "DTP2")->setText(QStringLiteral("24-06-2025"));
        // Starts as true, so that the check below fails as well if the dialog never came up and
        // nothing was looked at.
        bool enabledDuringRun = true;
        {
            ui::ScopedModalRunner runner([&](QDialog &d) -> int {
                // Proceed must be disabled while the list is open. postBills() is then called
                // directly, because click() on a disabled button has no effect and would not reach
                // the window's own guard against a second run.
                enabledDuringRun = form.findChild<QPushButton *>(QStringLiteral("Command4"))->isEnabled();
                // A second Proceed while the first waits does nothing.
                form.postBills();
                d.findChild<QPushButton *>(QStringLiteral("Command4"))->click();
                return 1;
            });
            control<QPushButton>(form, "Command4")->click();
        }
        QVERIFY(!enabledDuringRun);
        // The button has to come back when the run has ended, or the window could post just once.
        QVERIFY(control<QPushButton>(form, "Command4")->isEnabled());
        QCOMPARE(c.bills(), 3);
    }

    void missingPostingForm()
    {
        Company c;
        // Opened from the posting window's menu, both lists already hold 25
        // rows, their headings counted (they held 26).
        {
            posting form(c.session);
            // Both counts start at 0 and are filled while the dialog is open. If the menu item
            // opened nothing, they would stay 0 and the comparisons would fail.
            int rows1 = 0, rows2 = 0;
            ui::ScopedModalRunner runner([&](QDialog &d) -> int {
                rows1 = d.findChild<ui::Grid *>(QStringLiteral("Grid1"))->rows();
                rows2 = d.findChild<ui::Grid *>(QStringLiteral("Grid2"))->rows();
                return 0;
            });
            // trigger() runs the connected slot before it returns, and the runner answers the
            // dialog in it, so the counts can be compared straight away.
            form.findChild<QAction *>(QStringLiteral("m_misspos"))->trigger();
            QCOMPARE(rows1, 25);
            QCOMPARE(rows2, 25);
        }
        // Built directly this time, with the bounds of the year and the day, so that the test can
        // fill the lists, add trades and fill them again in the same window.
        Postingcheck check(c.session.db(), QDate(2025, 4, 1), QDate(2026, 3, 31), QDate(2025, 6, 16));
        check.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        auto *grid = check.findChild<ui::Grid *>(QStringLiteral("Grid1"));
        QCOMPARE(grid->cellText(0, 4), QStringLiteral("Bill Type"));
        QCOMPARE(grid->cellText(5, 2).isEmpty(), false); // five unposted day-client-kinds
        // The lists keep their 25 rows (they used to shrink to what was
        // found), and from the 25th record on grow by a row for each: 25
        // records give 26 rows.
        QCOMPARE(grid->rows(), 25);
        QCOMPARE(check.findChild<ui::Grid *>(QStringLiteral("Grid2"))->rows(), 25);
        // Twenty more clients, X000 to X019, trade on the day. With the five records found before
        // that makes 25, and with the heading 26 rows.
        for (int i = 0; i < 20; ++i)
            c.day.trade(qPrintable(QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0'))), c.day.day, "11", "1", "83.30", "0",
                        c.day.expiry, "FUTCURUSDINR26JUN2025");
        check.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QCOMPARE(grid->rows(), 26);
        // Row 0 is the heading, so the 24th and 25th records stand in rows 24 and 25. Both must be
        // filled: the added row holds the last record and is no blank line.
        QVERIFY(!grid->cellText(24, 2).isEmpty());
        QVERIFY(!grid->cellText(25, 2).isEmpty());
    }
};

KOVRA_TEST(postingFormTest)

} // namespace postingformtest

#include "postingFormTest.moc"
