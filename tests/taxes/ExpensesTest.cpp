/*
 * Checks expense heads, the schedule that charges them to clients, and the run that turns due
 * charges into ledger lines. Each test builds its own company on a test database, calls the
 * charging functions directly and reads the tables back with SQL. ExpenseCompany supplies the
 * common data, ledger() and lines() show what was written, and refusalOf() turns a thrown Refusal
 * into text to compare. The race test also starts child processes, which enter through
 * expenseOperator and post the same day as the parent's baseline run.
 */
#include "ChargesFixture.h"
#include "SameDayRace.h"
#include "TestMain.h"

#include "charges/Expenses.h"
#include "core/Refusal.h"

#include "db/Clock.h"

#include <QTest>
#include <QTextStream>

using namespace kovra;
using namespace kovra::charges;

// An operator of May's expense posting of NSE (a child process): posts it
// once released; prints "posted" or what it was refused.
static int expenseOperator(const QStringList &args)
{
    // The last argument makes the user name distinct: an argument of 2 posts as op2, which a
    // refusal shows in capitals as OP2. The race test relies on that to match refusals to the
    // poster. db lives in this frame, so it outlasts the lambda that refers to it.
    auto db = test::TestDb::openFromArgs(args);
    return test::raceOperator(args, [&] { postExpenses(*db, QStringLiteral("NSE"), QDate(2025, 5, 15), QStringLiteral("op") + args.last()); });
}
// The registered name has to stay equal to the string the race test gives to raceOperators, or the
// parent asks for a child that is not registered.
KOVRA_CHILD(expenseOperator, expenseOperator)

// Expense heads, and their posting from the schedule into the ledger.
class ExpensesTest : public QObject {
    Q_OBJECT

    static QString refusalOf(const std::function<void()> &step)
    {
        // An empty result means the step went through, so comparing with a message also fails when
        // nothing was refused. An exception that is no Refusal is not caught here and ends the
        // test instead of passing for a refusal.
        try {
            step();
        } catch (const Refusal &r) {
            return r.text();
        }
        return QString();
    }

    // Three heads (monthly taxable, quarterly and yearly untaxed) and three
    // clients: one in the dealing state, one in another state, one in a
    // union territory served by a branch there. GST 9 + 9, IGST 18, UTT 9.
    struct ExpenseCompany : test::ChargesCompany {
        ExpenseCompany()
        {
            // The state codes here decide the tax of each client. HO lies in state 27 and BU in
            // UT1, which is marked as a union territory, so C1 (HO, 27) is within the state, C2
            // (HO, 07) is across states and C3 (BU, UT1) is within the territory.
            t->exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, STCODE) VALUES ('HO', '27'), ('BU', 'UT1')"));
            t->exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, STATEID, UT) VALUES ('MH', '27', 'N'), ('CH', 'UT1', 'Y')"));
            client(QStringLiteral("C1"), {}, QStringLiteral("HO"), QStringLiteral("27"));
            client(QStringLiteral("C2"), {}, QStringLiteral("HO"), QStringLiteral("07"));
            client(QStringLiteral("C3"), {}, QStringLiteral("BU"), QStringLiteral("UT1"));
            head(QStringLiteral("EXP-01"), QStringLiteral("Monthly"), QStringLiteral("Y"));
            head(QStringLiteral("EXP-02"), QStringLiteral("Quaterly"), QStringLiteral("N"));
            head(QStringLiteral("EXP-03"), QStringLiteral("Yearly"), QStringLiteral("N"));
            // All three clients carry EXP-01 and only C1 carries the other two heads, so the
            // number of charges tells which heads were due: 3 for monthly, 4 with the quarterly
            // one, 5 with the yearly one as well. The third decimal of 100.333 is there to
            // exercise rounding.
            schedule(QStringLiteral("C1"), QStringLiteral("EXP-01"), "100.333", QStringLiteral("Y"));
            schedule(QStringLiteral("C2"), QStringLiteral("EXP-01"), "250", QStringLiteral("Y"));
            schedule(QStringLiteral("C3"), QStringLiteral("EXP-01"), "100", QStringLiteral("Y"));
            schedule(QStringLiteral("C1"), QStringLiteral("EXP-02"), "50", QStringLiteral("N"));
            schedule(QStringLiteral("C1"), QStringLiteral("EXP-03"), "500", QStringLiteral("N"));
            // All four rates are in force together, so the choice among them has to come from the
            // states of client and branch, not from which rates happen to exist.
            staxRate(QStringLiteral("CGST"), "9");
            staxRate(QStringLiteral("SGST"), "9");
            staxRate(QStringLiteral("IGST"), "18");
            staxRate(QStringLiteral("UTT"), "9");
        }
        void head(const QString &code, const QString &duration, const QString &taxable)
        {
            // The members are filled by position and are all strings, so a swapped pair would
            // still compile. The control account comes from the last two characters of the code:
            // EXP-01 gets AC01, the account the expected ledger credits.
            saveExpenseHead(db(), {code, duration, QStringLiteral("Head ") + code, QStringLiteral("AC") + code.right(2),
                                   QStringLiteral("Charges ") + code, taxable, QStringLiteral("0")});
        }
        void schedule(const QString &client, const QString &head, const char *amount, const QString &flag)
        {
            // EXPNO takes the number at the end of the head's code (EXP-01 gives 1) while EXPTYPE
            // takes the whole code. The period runs from 2000 to the open end, so a row is valid
            // on each date the tests post.
            t->exec(QStringLiteral("INSERT INTO {EXPENSES_SCHEDULE} (CLIENTCD, EXPNO, EXPTYPE, DATEFROM, DATETO, CHARGES, STAXFLAG) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {client, head.right(2).toInt(), head, QDate(2000, 1, 1), kOpenEnd, test::dec(amount), flag});
        }
        // "party debit credit brok" per line, by control number and line kind.
        QStringList ledger()
        {
            QStringList out;
            // Within a control number the client's debit sorts first, since the other lines debit
            // 0, and the credits follow by account name. Without this order the comparison with a
            // fixed list would depend on how the database returns rows.
            db::Query q = db().query(QStringLiteral("SELECT BILLNO, PARTY_CD, DEBIT, CREDIT, BROK, ETAX_CLIENT FROM {PARTYTRN} "
                                                    "WHERE TRN_TYPE = 'G' ORDER BY CONTROLNO, DEBIT DESC, PARTY_CD"));
            // Nulls are written as "-" to keep them apart from 0 or empty text. The client's own
            // line has both BROK and ETAX_CLIENT null; the control account line names the client
            // but has no BROK.
            while (q.next())
                out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                           .arg(q.text(0), q.text(1), q.decimal(2).toString(), q.decimal(3).toString(),
                                q.isNull(4) ? QStringLiteral("-") : q.decimal(4).toString(),
                                q.isNull(5) ? QStringLiteral("-") : q.text(5));
            return out;
        }
        // Counts lines of every type, unlike ledger(), so a stray line of another type would be
        // noticed too. Rows that a test inserts by hand are counted as well.
        int lines() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN}")).toInt(); }
    };

private Q_SLOTS:
    void headsKeepOneRowPerCode()
    {
        test::ChargesCompany c;
        ExpenseHead h{QStringLiteral("EXP-01"), QStringLiteral("Monthly"), QStringLiteral("Demat"), QStringLiteral("DEMATAC"),
                      QStringLiteral("Demat charges"), QStringLiteral("Y"), QStringLiteral("25")};
        // The first save of a new code gives the message of an update too, so the text does not
        // tell an insert from a change; the row count below does.
        QCOMPARE(saveExpenseHead(c.db(), h), QStringLiteral("Successfully Updated"));
        h.amount = QStringLiteral("30");
        saveExpenseHead(c.db(), h);
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {EXPMST}")).toInt(), 1);
        QCOMPARE(Decimal::fromVariant(c.db().scalar(QStringLiteral("SELECT EXPAMT FROM {EXPMST}"))), test::D("30"));
        // Two places, as the column keeps them (SQLite kept 150.456).
        h.amount = QStringLiteral("150.456");
        saveExpenseHead(c.db(), h);
        // The rounded value is compared inside the database: 150.456 has to be found as 150.46, so
        // a value rounded only when read back would not match.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {EXPMST} WHERE EXPAMT = 150.46")).toInt(), 1);

        // Both faulty heads are copies of one that has just been saved, so the one changed member
        // is the only possible cause of the refusal.
        ExpenseHead missing = h;
        missing.narration.clear();
        QCOMPARE(refusalOf([&] { saveExpenseHead(c.db(), missing); }), QStringLiteral("Exp Narration is Mising"));
        ExpenseHead bad = h;
        bad.amount = QStringLiteral("30X");
        QCOMPARE(refusalOf([&] { saveExpenseHead(c.db(), bad); }), QStringLiteral("Invalid value!"));

        // One schedule row that names the head is enough to block its deletion, and the message
        // counts such rows. Once the schedule is empty the same call succeeds, and a repeat is
        // refused because the head is gone.
        c.t->exec(QStringLiteral("INSERT INTO {EXPENSES_SCHEDULE} (CLIENTCD, EXPTYPE, DATEFROM, DATETO, CHARGES) VALUES ('C1', 'EXP-01', ?, ?, 25)"),
                  {QDate(2000, 1, 1), kOpenEnd});
        QCOMPARE(refusalOf([&] { deleteExpenseHead(c.db(), QStringLiteral("EXP-01")); }),
                 QStringLiteral("EXP-01 is charged by 1 schedule rows! Remove them from the schedule first."));
        c.t->exec(QStringLiteral("DELETE FROM {EXPENSES_SCHEDULE}"));
        QCOMPARE(deleteExpenseHead(c.db(), QStringLiteral("EXP-01")), QStringLiteral("Successfully Deleted"));
        QCOMPARE(refusalOf([&] { deleteExpenseHead(c.db(), QStringLiteral("EXP-01")); }),
                 QStringLiteral("No expense head EXP-01 is stored!"));
    }

    // The financial year starts in April: quarterly heads in April, July,
    // October and January, yearly heads in April. Before, every head was
    // charged every month.
    void headsChargedInTheirMonths_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("charges");
        QTest::newRow("first month of the year: all") << QDate(2025, 4, 15) << 5;
        QTest::newRow("May: monthly only") << QDate(2025, 5, 15) << 3;
        QTest::newRow("July: monthly and quarterly") << QDate(2025, 7, 15) << 4;
        QTest::newRow("January: monthly and quarterly") << QDate(2026, 1, 15) << 4;
        QTest::newRow("March: monthly only") << QDate(2026, 3, 2) << 3;
    }
    void headsChargedInTheirMonths()
    {
        QFETCH(QDate, date);
        QFETCH(int, charges);
        ExpenseCompany c;
        const ExpensePostingCount n = postExpenses(c.db(), QStringLiteral("NSE"), date, QStringLiteral("op"));
        QCOMPARE(n.charges, charges);
        // The number of clients stays at 3 in each month because C1's extra heads add charges, not
        // clients. In April, 5 charges still belong to 3 clients.
        QCOMPARE(n.clients, 3);
    }

    // Client debit = charge + charge x the rates / 100, each tax to the paisa;
    // CGST and SGST in the dealing state, UTT for a union territory, IGST
    // across states; each charge's lines share one control number and balance.
    void postingArithmetic()
    {
        ExpenseCompany c;
        const ExpensePostingCount n = postExpenses(c.db(), QStringLiteral("NSE"), QDate(2025, 5, 15), QStringLiteral("op"));
        // The 11 lines are 4 for C1 (client, control account, CGST, SGST), 3 for C2 (client,
        // control account, IGST) and 4 for C3 (client, control account, CGST, UTT).
        QCOMPARE(n.message, QStringLiteral("Expense charges of NSE posted for 15-05-2025: 3 charges of 3 clients, 11 ledger lines."));
        // For C1, 9 % of 100.333 is 9.02997, so each tax is 9.03, and the debit is 100.33 + 9.03 +
        // 9.03 = 118.39. Tax lines carry the taxed amount in BROK. The account suffix is the
        // branch's state: C2 lives in 07 but its tax goes to IGST-27.
        const QStringList expected{
            "EXP-01-15052025 C1 118.39 0 - -",        "EXP-01-15052025 AC01 0 100.33 - C1",
            "EXP-01-15052025 CGST-27 0 9.03 100.33 C1", "EXP-01-15052025 SGST-27 0 9.03 100.33 C1",
            "EXP-01-15052025 C2 295 0 - -",           "EXP-01-15052025 AC01 0 250 - C2",
            "EXP-01-15052025 IGST-27 0 45 250 C2",    "EXP-01-15052025 C3 118 0 - -",
            "EXP-01-15052025 AC01 0 100 - C3",        "EXP-01-15052025 CGST-UT1 0 9 100 C3",
            "EXP-01-15052025 UTT-UT1 0 9 100 C3"};
        QCOMPARE(c.ledger(), expected);
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT CONTROLNO FROM {PARTYTRN} GROUP BY CONTROLNO "
                                              "HAVING SUM(DEBIT) <> SUM(CREDIT)) X")).toInt(), 0);
        // The balance check alone would also pass if all 11 lines shared one control number; three
        // distinct numbers show that each charge has its own.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(DISTINCT CONTROLNO) FROM {PARTYTRN}")).toInt(), 3);
    }

    // A month is posted once, and its refusal names who posted it and when
    // (it named nobody); "Delete Only" removes the exchange's postings of its
    // date, no other day's (it removed the whole month's), and the month can
    // be posted again.
    void aMonthIsPostedOnce()
    {
        ExpenseCompany c;
        // The clock is fixed in June while the posting is for May, so the refusal has to show the
        // time of the posting and not the posted date.
        const db::ScopedClock clock(QDateTime(QDate(2025, 6, 16), QTime(10, 30)));
        postExpenses(c.db(), QStringLiteral("NSE"), QDate(2025, 5, 15), QStringLiteral("op"));
        // Two lines made by hand mark the limits of a delete: one in the next month, one a day
        // after the posting. With the 11 posted lines they make 13.
        for (const QDate &d : {QDate(2025, 6, 15), QDate(2025, 5, 16)})
            c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, TRN_TYPE, BILLNO, VALUE_DATE, PARTY_CD, DEBIT) "
                                     "VALUES ('NSE', 'G', 'EXP-01-X', ?, 'C1', 1)"),
                      {d});
        QCOMPARE(refusalOf([&] { postExpenses(c.db(), QStringLiteral("NSE"), QDate(2025, 5, 20), QStringLiteral("op")); }),
                 QStringLiteral("Expense Charge Already Posted in this Month: 15-05-2025 (by OP on 16-06-2025 at 10:30:00)"));
        QCOMPARE(c.lines(), 13);
        // The month is taken, but by the 15th. A delete for the 20th therefore finds nothing and
        // must leave all 13 lines.
        QCOMPARE(deleteExpensePosting(c.db(), QStringLiteral("NSE"), QDate(2025, 5, 20), QStringLiteral("op")).message,
                 QStringLiteral("No expense posting of NSE on 20-05-2025: nothing deleted."));
        QCOMPARE(c.lines(), 13);
        QCOMPARE(deleteExpensePosting(c.db(), QStringLiteral("NSE"), QDate(2025, 5, 15), QStringLiteral("op")).message,
                 QStringLiteral("Expense postings of NSE on 15-05-2025 deleted: 11 ledger lines."));
        QCOMPARE(c.lines(), 2);
        // The line of 16 May goes before May is posted again. The line of 15 June stays, and the
        // posting still succeeds, so another month's line does not block it.
        QCOMPARE(deleteExpensePosting(c.db(), QStringLiteral("NSE"), QDate(2025, 5, 16), QStringLiteral("op")).lines, 1);
        QCOMPARE(postExpenses(c.db(), QStringLiteral("NSE"), QDate(2025, 5, 20), QStringLiteral("op")).lines, 11);
    }

    // Operators who post the same month at once: one posts it, the others
    // wait and are refused as a posted month is, told who posted it (each
    // used to post it).
    void operatorsAtOncePostTheMonthOnce()
    {
        ExpenseCompany c;
        postExpenses(c.db(), QStringLiteral("NSE"), QDate(2025, 5, 15), QStringLiteral("op"));
        // The result of a single undisturbed run is the yardstick: whichever child wins a race has
        // to leave the same postings.
        const QStringList one = test::postedDay(c.db());
        for (const int operators : test::raceSizes()) {
            // Each round starts from an unposted month. The first delete removes the baseline run,
            // later ones the winner of the round before; without it every child would be refused.
            deleteExpensePosting(c.db(), QStringLiteral("NSE"), QDate(2025, 5, 15), QStringLiteral("op"));
            const test::RaceOutcome race = test::raceOperators(c.t, QStringLiteral("expenseOperator"), {}, operators);
            QVERIFY2(race.failures.isEmpty(), qPrintable(race.failures.join(QLatin1Char('\n'))));
            QVERIFY2(race.posted() == 1, qPrintable(race.lines.join(QLatin1Char('\n'))));
            // The expected text stops before the poster's name, as the winner differs from run to
            // run. The next check asks that each refusal names the child that did post.
            QVERIFY2(race.unexpectedRefusals({QStringLiteral("Expense Charge Already Posted in this Month: 15-05-2025")}).isEmpty(),
                     qPrintable(race.lines.join(QLatin1Char('\n'))));
            QVERIFY2(race.refusalsNotNaming(QStringLiteral("OP%1").arg(race.poster())).isEmpty(), qPrintable(race.lines.join(QLatin1Char('\n'))));
            QCOMPARE(test::postedDay(c.db()), one);
        }
    }

    void refusedRunsWriteNothing_data()
    {
        // The first column is SQL that spoils the company's data before the run, and the second is
        // the exact refusal it must lead to.
        QTest::addColumn<QString>("fix");
        QTest::addColumn<QString>("refusal");
        // Before, a service-tax line went out without an account.
        QTest::newRow("a tax rate without its account")
            << "UPDATE {CUPARA} SET STAXPER = 18, STAXCD = NULL" << "The service tax account of NSE is empty: EXP-01 cannot be posted!";
        QTest::newRow("a head without its control account")
            << "UPDATE {EXPMST} SET EXPCONTROLNO = NULL WHERE EXPNO = 'EXP-01'" << "The control account of EXP-01 is empty!";
        QTest::newRow("two rows of one client and head valid together")
            << "INSERT INTO {EXPENSES_SCHEDULE} (CLIENTCD, EXPTYPE, DATEFROM, DATETO, CHARGES, STAXFLAG) "
               "SELECT CLIENTCD, EXPTYPE, DATEFROM, DATETO, CHARGES, STAXFLAG FROM {EXPENSES_SCHEDULE} WHERE CLIENTCD = 'C2'"
            << "C2 has two schedule rows of EXP-01 valid on 15-05-2025! Correct the schedule first.";
    }
    void refusedRunsWriteNothing()
    {
        QFETCH(QString, fix);
        QFETCH(QString, refusal);
        ExpenseCompany c;
        c.t->exec(fix);
        QCOMPARE(refusalOf([&] { postExpenses(c.db(), QStringLiteral("NSE"), QDate(2025, 5, 15), QStringLiteral("op")); }), refusal);
        // In the last case only C2's schedule is at fault, yet C1 and C3 get no lines either: a
        // run is written as a whole or not at all.
        QCOMPARE(c.lines(), 0);
    }

    void nothingDueSaysSo()
    {
        ExpenseCompany c;
        c.t->exec(QStringLiteral("DELETE FROM {EXPENSES_SCHEDULE}"));
        // Having nothing to charge is no refusal. The call returns normally and tells the operator
        // through its message, so a caller that waits for an exception would miss it.
        const ExpensePostingCount n = postExpenses(c.db(), QStringLiteral("NSE"), QDate(2025, 5, 15), QStringLiteral("op"));
        QCOMPARE(n.message, QStringLiteral("No expense charge of NSE is due on 15-05-2025: nothing posted."));
    }

    // A client's new period carries every head of the latest one; only the
    // latest can be carried, and a later posting charges from the new rows.
    void aNewSchedulePeriodCarriesTheClientsHeads()
    {
        ExpenseCompany c;
        // The new period has to start after the one it follows; the same start date is refused.
        const QString refused = refusalOf([&] {
            openSchedulePeriod(c.db(), QStringLiteral("C1"), QDate(2000, 1, 1), kOpenEnd, QDate(2000, 1, 1));
        });
        QCOMPARE(refused, QStringLiteral("Invalid Date Entered!"));
        QCOMPARE(openSchedulePeriod(c.db(), QStringLiteral("C1"), QDate(2000, 1, 1), kOpenEnd, QDate(2025, 5, 1)),
                 QStringLiteral("Successfully update"));
        // Opening the period on 1 May closes the old rows on 30 April, so the two never overlap.
        // C1 has three heads, hence three closed and three new rows.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {EXPENSES_SCHEDULE} WHERE CLIENTCD = 'C1' AND DATETO = ?"),
                               {QDate(2025, 4, 30)}).toInt(), 3);
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {EXPENSES_SCHEDULE} WHERE CLIENTCD = 'C1' AND DATEFROM = ?"),
                               {QDate(2025, 5, 1)}).toInt(), 3);
        QCOMPARE(refusalOf([&] { openSchedulePeriod(c.db(), QStringLiteral("C1"), QDate(2000, 1, 1), QDate(2025, 4, 30), QDate(2025, 6, 1)); }),
                 QStringLiteral("Latest Date Range Must Be Selected"));
        c.t->exec(QStringLiteral("UPDATE {EXPENSES_SCHEDULE} SET CHARGES = 200 WHERE CLIENTCD = 'C1' AND EXPTYPE = 'EXP-01' AND DATEFROM = ?"),
                  {QDate(2025, 5, 1)});
        postExpenses(c.db(), QStringLiteral("NSE"), QDate(2025, 5, 15), QStringLiteral("op"));
        // Only the monthly head is due in May, so C1 has one client line: 200 + 18 + 18 = 236. The
        // closed row would have given 118.39.
        QCOMPARE(Decimal::fromVariant(c.db().scalar(QStringLiteral("SELECT DEBIT FROM {PARTYTRN} WHERE PARTY_CD = 'C1'"))), test::D("236"));
        // With "Y" the copies charge nothing yet and are taxed.
        openSchedulePeriod(c.db(), QStringLiteral("C1"), QDate(2025, 5, 1), kOpenEnd, QDate(2025, 6, 1), QStringLiteral("Y"));
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {EXPENSES_SCHEDULE} WHERE CLIENTCD = 'C1' AND DATEFROM = ? "
                                              "AND CHARGES = 0 AND STAXFLAG = 'Y'"),
                               {QDate(2025, 6, 1)}).toInt(), 3);
    }

    void aFailureAtAnyStatementLeavesNoLine()
    {
        ExpenseCompany c;
        // Makes the first statement fail, then the second and so on, until a run gets through
        // without a failure. This covers each statement of the posting without knowing how many
        // there are, and the bound of 60 stops the loop if the posting keeps failing.
        for (int n = 1;; ++n) {
            QVERIFY2(n < 60, "the posting never succeeded");
            c.db().failStatement(n);
            bool failed = false;
            try {
                postExpenses(c.db(), QStringLiteral("NSE"), QDate(2025, 5, 15), QStringLiteral("op"));
            } catch (const db::DbError &) {
                failed = true;
            }
            // The forced failure is switched off before the lines are counted, since the count is
            // a statement on the same connection.
            c.db().failStatement(0);
            if (!failed)
                break;
            QCOMPARE(c.lines(), 0);
        }
        // The run that got through must have written the full 11 lines, with nothing left over
        // from the failed attempts.
        QCOMPARE(c.lines(), 11);
    }
};

KOVRA_TEST(ExpensesTest)
#include "ExpensesTest.moc"
