/*
 * Checks advance brokerage from its saving to its use: an advance is one ADV_BROK_MST row for a
 * client's period, with a pair of PARTYTRN lines for each flagged segment. saveAdvance writes
 * these, PostAdvanceBrok later debits the advance account for brokerage on trades, and
 * deleteAdvance removes a period unless it has been drawn on. The tests read the tables back after
 * the calls, so a refusal is checked by its message and by the rows it left alone. One test runs
 * several operators as child processes, which enter through advanceOperator.
 */
#include "SameDayRace.h"
#include "SchemeFixture.h"
#include "TestMain.h"

#include "brokerage/AdvanceBrokerage.h"
#include "core/Refusal.h"

using namespace kovra;
using namespace kovra::test;
using brokerage::AdvanceEntry;

namespace advancebrokeragetest {

// An operator saving C1's advance of June for NSE and USE (a child
// process), once released.
int advanceOperator(const QStringList &args)
{
    // The child is a process of its own and opens the parent's company from the arguments it was
    // started with.
    auto db = TestDb::openFromArgs(args);
    AdvanceEntry e{QStringLiteral("C1"), day(1), day(30), Decimal(5000)};
    e.nse = e.use = true;
    // The last argument tells the children apart and becomes part of the user name, such as OP2.
    // The parent relies on this to work out who the refused operators must be told of.
    return raceOperator(args, [&] { brokerage::saveAdvance(*db, e, QStringLiteral("OP") + args.last()); });
}

} // namespace advancebrokeragetest

// Makes the function known under the name that operatorsAtOnceSaveThePeriodOnce passes as a
// string. The two must stay the same, or the parent asks for a child that does not exist.
KOVRA_CHILD(advanceOperator, advancebrokeragetest::advanceOperator)

// Advances: the save and its ledger lines, the delete, the daily draw-down.
class AdvanceBrokerageTest : public QObject {
    Q_OBJECT

    struct Company : SchemeCompany {
        // Adds client C1 and sets ADVCON as the contra account. Without a contra account an
        // advance is refused, as the "no contra account" case below shows.
        Company()
        {
            client(QStringLiteral("C1"));
            t->exec(QStringLiteral("UPDATE {CUPARA} SET ADV_BROK_CONTRA = 'ADVCON' WHERE EXCHANGE = 'NSE'"));
        }
        // "party exchange debit credit bill" of every ledger line.
        QStringList ledger()
        {
            QStringList out;
            // The order makes the list comparable line by line: by control number and exchange,
            // with the credit to the advance account ahead of the debit to the contra account.
            auto q = t->query(QStringLiteral("SELECT PARTY_CD, EXCHANGE, DEBIT, CREDIT, BILLNO, NARR FROM {PARTYTRN} "
                                             "ORDER BY CONTROLNO, EXCHANGE, CREDIT DESC"));
            while (q.next())
                out << QStringList{q.text(0), q.text(1), q.decimal(2).toString(), q.decimal(3).toString(), q.text(4)}.join(QLatin1Char(' '));
            return out;
        }
        // Puts the name between braces, so that the table is written as in the other statements:
        // PARTYTRN becomes {PARTYTRN}.
        qint64 count(const QString &table) { return t->scalar(QStringLiteral("SELECT COUNT(*) FROM {%1}").arg(table)).toLongLong(); }
    };
    // An advance of 5000 for C1 over June, flagged for NSE and USE unless told otherwise. The
    // dates are days of June 2025; a test that needs another month sets from and to afterwards.
    static AdvanceEntry entry(int fromDay = 1, int toDay = 30, bool nse = true, bool use = true)
    {
        AdvanceEntry e{QStringLiteral("C1"), day(fromDay), day(toDay), Decimal(5000)};
        e.nse = nse;
        e.use = use;
        return e;
    }

private Q_SLOTS:
    // Two flagged segments with two lines each give four ledger lines. The advance account is the
    // client's code with an X before it, XC1 for C1, and the save creates it with its name.
    void save()
    {
        Company c;
        brokerage::saveAdvance(c.db(), entry(), QStringLiteral("ADMIN"));
        QCOMPARE(c.ledger(), (QStringList{"XC1 NSE 0 5000 ADV-C1", "ADVCON NSE 5000 0 ADV-C1", "XC1 USE 0 5000 ADV-C1",
                                          "ADVCON USE 5000 0 ADV-C1"}));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT PAR_NAME FROM {CUPARTYMST} WHERE PAR_CODE = 'XC1'")).toString(),
                 QStringLiteral("ADV-C1 Name"));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'XC1'")).toInt(), 3);
        const auto list = brokerage::listAdvances(c.db(), QStringLiteral("C1"));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].amount.toString(), QStringLiteral("5000"));
        QVERIFY(list[0].nse && !list[0].mcx && list[0].use);

        // A later period reuses the account; no segment: no lines.
        AdvanceEntry july = entry(1, 30, false, false);
        // Both dates are replaced, since entry() gives days of June. July does not touch the June
        // period, so it is not refused as an overlap.
        july.from = QDate(2025, 7, 1);
        july.to = QDate(2025, 7, 31);
        brokerage::saveAdvance(c.db(), july, QStringLiteral("ADMIN"));
        // Still the four lines of June: the advance without a segment is listed as the second one
        // but writes nothing to the ledger.
        QCOMPARE(c.count(QStringLiteral("PARTYTRN")), 4);
        QCOMPARE(c.count(QStringLiteral("CUPARTYMST_FIXES")), 4);
        QCOMPARE(brokerage::listAdvances(c.db(), QStringLiteral("C1")).size(), 2);
    }

    // A row names the fault that refused() builds in and the message expected for it. An empty
    // message means that a refusal is required but its wording is not compared.
    void refused_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank code") << "code" << "Code Should Not Blank";
        QTest::newRow("zero amount") << "amount" << "Amount Must be greater then 0";
        QTest::newRow("backwards period") << "backwards" << "The Date From is after the Date To";
        QTest::newRow("same period again") << "duplicate"
                                           << "This record already in database. Please Delete it then Insert "
                                              "(saved by ADMIN on 16-06-2025 at 10:30:00)";
        QTest::newRow("overlapping period") << "overlap"
                                            << "The period overlaps the advance from 01-06-2025 to 30-06-2025 "
                                               "(saved by ADMIN on 16-06-2025 at 10:30:00)";
        QTest::newRow("no contra account") << "contra" << "Advance Brok. Contra Code Not Found. Please Update Parameters";
        QTest::newRow("code too long for its account") << "long" << "";
    }
    void refused()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        Company c;
        // Starts from an entry that would be saved, and spoils one thing in it, so the refusal can
        // come from that alone.
        AdvanceEntry e = entry();
        if (fault == QLatin1String("code"))
            e.code.clear();
        if (fault == QLatin1String("amount"))
            e.amount = Decimal();
        if (fault == QLatin1String("backwards"))
            e.to = day(1, 5);
        // Both cases need an advance that is already there, so June is saved first. The overlap
        // then asks for 20-06 to 15-07, which shares the 20th to the 30th with it; the duplicate
        // asks for the very same June again.
        if (fault == QLatin1String("duplicate") || fault == QLatin1String("overlap")) {
            brokerage::saveAdvance(c.db(), entry(), QStringLiteral("ADMIN"));
            if (fault == QLatin1String("overlap"))
                e.from = day(20);
            e.to = QDate(2025, 7, 15);
            if (fault == QLatin1String("duplicate"))
                e = entry();
        }
        // Cleared for all exchanges at once, so there is no other row from which a contra account
        // could be taken.
        if (fault == QLatin1String("contra"))
            c.t->exec(QStringLiteral("UPDATE {CUPARA} SET ADV_BROK_CONTRA = NULL"));
        // The code has 10 characters, and the X of the advance account makes it 11. The client is
        // created first, so that the refusal is not about an unknown client.
        if (fault == QLatin1String("long")) {
            c.client(QStringLiteral("CLIENT0010"));
            e.code = QStringLiteral("CLIENT0010");
        }
        // Taken after the case is set up, so the advance saved for the duplicate and overlap cases
        // is already counted and what is compared is the refused save alone.
        const QStringList before = c.ledger();
        const qint64 rows = c.count(QStringLiteral("ADV_BROK_MST"));
        const qint64 parties = c.count(QStringLiteral("CUPARTYMST"));
        try {
            brokerage::saveAdvance(c.db(), e, QStringLiteral("ADMIN"));
            // Reached when the save went through. QFAIL leaves the function, so the comparisons
            // below are made after a refusal only.
            QFAIL("not refused");
        } catch (const Refusal &r) {
            if (!message.isEmpty())
                QCOMPARE(r.text(), message);
        }
        // A refusal must leave nothing half done: no ledger line, no advance and no newly created
        // advance account.
        QCOMPARE(c.ledger(), before);
        QCOMPARE(c.count(QStringLiteral("ADV_BROK_MST")), rows);
        QCOMPARE(c.count(QStringLiteral("CUPARTYMST")), parties);
    }

    // Operators saving one client's period at once save it once, and the
    // others are told who saved it (two periods and their eight ledger lines
    // were kept, and the other operators got the server's duplicate key error
    // of the advance account).
    void operatorsAtOnceSaveThePeriodOnce()
    {
        for (const int operators : raceSizes()) {
            // A fresh company for each number of operators. With an earlier round's advance still
            // there, nobody could be the one who saves.
            Company c;
            const RaceOutcome race = raceOperators(c.t, QStringLiteral("advanceOperator"), {}, operators);
            const QString what = QStringLiteral("%1 operators: ").arg(operators);
            QVERIFY2(race.failures.isEmpty(), qPrintable(what + race.failures.join(QLatin1Char('\n'))));
            QVERIFY2(race.posted() == 1, qPrintable(what + race.lines.join(QLatin1Char('\n'))));
            // The place of a line in the outcome is the number of its operator: if the third line
            // is "posted", the index is 2 and the saver is OP2. The others must be told exactly
            // that name.
            const QString saver = QStringLiteral("OP%1").arg(race.lines.indexOf(QStringLiteral("posted")));
            const QString told = QStringLiteral("refused This record already in database. Please Delete it then Insert "
                                                "(saved by %1 on 16-06-2025 at 10:30:00)")
                                     .arg(saver);
            for (const QString &line : race.lines)
                QVERIFY2(line == QLatin1String("posted") || line == told, qPrintable(what + line));
            // The tables must show one save as well: one advance, its four ledger lines and an
            // advance account set up once.
            QCOMPARE(c.count(QStringLiteral("ADV_BROK_MST")), 1);
            QCOMPARE(c.ledger(), (QStringList{"XC1 NSE 0 5000 ADV-C1", "ADVCON NSE 5000 0 ADV-C1", "XC1 USE 0 5000 ADV-C1",
                                              "ADVCON USE 5000 0 ADV-C1"}));
            QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'XC1'")).toInt(), 3);
        }
    }

    // The draw-down takes the advance of the period that holds the bill
    // date and flags the segment, never more than is left of it; a delete
    // is refused while bills have drawn on it, and otherwise takes the
    // period's lines with it.
    void drawDownAndDelete()
    {
        // Three advances of C1 lie side by side: May with 5000 and June with 100, both for NSE,
        // and July with 5000 for MCX. The trade falls in June, so only June's 100 may be used.
        Company c;
        AdvanceEntry may = entry(1, 31, true, false);
        may.from = QDate(2025, 5, 1);
        may.to = QDate(2025, 5, 31);
        brokerage::saveAdvance(c.db(), may, QStringLiteral("ADMIN"));
        AdvanceEntry june = entry(1, 30, true, false);
        june.amount = Decimal(100);
        brokerage::saveAdvance(c.db(), june, QStringLiteral("ADMIN"));
        AdvanceEntry mcx = entry(1, 30, false, false);
        mcx.from = QDate(2025, 7, 1);
        mcx.to = QDate(2025, 7, 31);
        mcx.mcx = true;
        brokerage::saveAdvance(c.db(), mcx, QStringLiteral("ADMIN"));
        BrokerageCompany::Trade t;
        const qint64 s = c.trade(t);
        c.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRN_BROK = ? WHERE TRN_SLNO = ?"), {dec("80.5"), s});
        // Adds up what was taken from the advance account for NSE. The draw-down has its own bill
        // number, ADV-NSE-C1, so the lines of the saves, ADV-C1, stay out of the sum.
        auto drawn = [&] {
            return Decimal::fromVariant(c.t->scalar(QStringLiteral("SELECT SUM(DEBIT) FROM {PARTYTRN} WHERE PARTY_CD = 'XC1' "
                                                                   "AND BILLNO = 'ADV-NSE-C1'")))
                .toString();
        };
        QString error;
        QVERIFY(brokerage::PostAdvanceBrok(c.db(), QStringLiteral("NSE"), day(16), day(16), QString(), QStringLiteral("ADMIN"), &error));
        QCOMPARE(drawn(), QStringLiteral("80.5"));
        // The second call brings the sum from 80.5 to 100 and no further. May's 5000 lies in the
        // same account, so a sum above 100 would mean that another period had been drawn on.
        QVERIFY(brokerage::PostAdvanceBrok(c.db(), QStringLiteral("NSE"), day(16), day(17), QString(), QStringLiteral("ADMIN"), &error));
        QCOMPARE(drawn(), QStringLiteral("100")); // only 19.50 was left of June's 100
        // The advance for MCX covers July and the bill date is in June, so there is nothing to
        // draw on. That is no error: the call succeeds and writes no line.
        QVERIFY(brokerage::PostAdvanceBrok(c.db(), QStringLiteral("MCX"), day(16), day(16), QString(), QStringLiteral("ADMIN"), &error));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE BILLNO = 'ADV-MCX-C1'")).toInt(), 0);

        try {
            brokerage::deleteAdvance(c.db(), QStringLiteral("C1"), day(1), day(30));
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QVERIFY(r.text().startsWith(QLatin1String("Bills have drawn on this advance")));
        }
        // Returns the number of advances removed. The three saves wrote two lines each, six in
        // all; without May's pair four are left.
        QCOMPARE(brokerage::deleteAdvance(c.db(), QStringLiteral("C1"), QDate(2025, 5, 1), QDate(2025, 5, 31)), 1);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE BILLNO = 'ADV-C1'")).toInt(), 4);
        // Deleting a period that is already gone is not refused: it removes nothing and returns 0.
        QCOMPARE(brokerage::deleteAdvance(c.db(), QStringLiteral("C1"), QDate(2025, 5, 1), QDate(2025, 5, 31)), 0);
    }

    // NSE, MCX and USE settle an advance that flags them; any other exchange
    // tests no flag and settles against its own lines of the advance account.
    void otherExchangeWasNeverSettled()
    {
        // The advance is saved without any flag and so writes no ledger lines. The credit of 1000
        // that BSE can draw on is put into XC1 by hand, under the bill number that a save would
        // use.
        Company c;
        brokerage::saveAdvance(c.db(), entry(1, 30, false, false), QStringLiteral("ADMIN"));
        c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, VALUE_DATE, NARR, DEBIT, CREDIT, BILLNO, TRN_TYPE, EXCHANGE) "
                                 "VALUES ('XC1', ?, ?, 'Advance', 0, 1000, 'ADV-C1', 'V', 'BSE')"),
                  {day(2), day(2)});
        BrokerageCompany::Trade t;
        t.exchange = QStringLiteral("BSE");
        const qint64 s = c.trade(t);
        c.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRN_BROK = 250 WHERE TRN_SLNO = ?"), {s});
        QString error;
        QVERIFY(brokerage::PostAdvanceBrok(c.db(), QStringLiteral("BSE"), day(16), day(17), QString(), QStringLiteral("ADMIN"), &error));
        // The filter keeps the lines of the draw-down and drops the one entered by hand. The
        // brokerage of 250 is credited to the client and debited to the advance account, well
        // within the 1000.
        QCOMPARE(c.ledger().filter(QStringLiteral("ADV-BSE-C1")), (QStringList{"C1 BSE 0 250 ADV-BSE-C1", "XC1 BSE 250 0 ADV-BSE-C1"}));
        // The same advance drawn on for BSE holds its delete back.
        QVERIFY_THROWS_EXCEPTION(Refusal, brokerage::deleteAdvance(c.db(), QStringLiteral("C1"), day(1), day(30)));
    }
};

KOVRA_TEST(AdvanceBrokerageTest)
#include "AdvanceBrokerageTest.moc"
