/*
 * Tests the daily interest on client balances from the rounding rule up to the window. Company
 * fills a test database, its run() calls the calculation with text inputs as the window's boxes
 * would give them, and the result goes to coInterestTable(), which turns one run into different
 * layouts. A balance is credit minus debit here, so a debit balance and the interest on it are
 * negative. The last test drives the same path through the form and compares the printed text with
 * a stored golden file.
 */
#include "InterestFixture.h"
#include "TestMain.h"

#include "interest/CommodityInterest.h"
#include "interest/forms/cointerest.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "report/Report.h"
#include "ui/FormRegistry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace kovra;
using namespace kovra::interest;

namespace commodityinteresttest {

// Clients of two groups: G1 holds A101 and B202 (branch HO), G2 holds C303
// (branch CH); D404 is in no group.
struct Company : test::InterestCompany {
    // Runs after the base constructor, which has already inserted A101, B202 and C303, so these
    // can be updated by code. D404 is added here and given no GROUPCLIENT.
    Company()
    {
        t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCLIENT = 'G1' WHERE PAR_CODE IN ('A101', 'B202')"));
        t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCLIENT = 'G2' WHERE PAR_CODE = 'C303'"));
        client(QStringLiteral("D404"), QStringLiteral("HARI"), QStringLiteral("27"), QStringLiteral("HO"));
    }
    // Stores a net amount as one row: "-1000" becomes DEBIT 1000 and CREDIT 0, "500" becomes DEBIT
    // 0 and CREDIT 500, and "0" writes a row with zero in both. The sign is the reverse of the
    // fixture's ledger(), where a positive amount is a debit.
    void balance(const QString &code, const QDate &day, const QString &net)
    {
        const Decimal n = Decimal::fromString(net);
        t->exec(QStringLiteral("INSERT INTO {BALANCEFILE} (PARTY_CODE, BDATE, DEBIT, CREDIT) VALUES (?, ?, ?, ?)"),
                {code, day, QVariant::fromValue(n < Decimal() ? -n : Decimal()), QVariant::fromValue(n > Decimal() ? n : Decimal())});
    }
    // The group comes before the client in these parameters, but after it in the inputs built
    // below. Both are strings, so a swap would compile and select the wrong clients.
    CoInterestRun run(const QString &from, const QString &to, const QString &rate, bool credit = false, const QString &group = {},
                      const QString &client = {}, const BranchScope &scope = {})
    {
        return commodityInterest(db(), scope, {from, to, rate, client, group, credit});
    }
};

// Before is the day ahead of the periods that start on Day1, so a row on it goes into the opening
// balance and not into a day's movement.
const QDate Before(2006, 3, 31), Day1(2006, 4, 1), Day5(2006, 4, 5);

// The total of the interest column of a layout's rows.
Decimal interestTotal(const CoInterestRun &run, CoInterestLayout kind)
{
    // G1 is passed for every layout, so the caller's totals must come from that group alone: a
    // balance given to C303 of G2 could make the layouts differ.
    const report::ReportTable t = coInterestTable(run, kind, QStringLiteral("G1"));
    Decimal sum;
    // The column is looked up by its heading, so the helper does not depend on where a layout puts
    // it.
    const int col = t.indexOf(QStringLiteral("INTEREST"));
    for (const QVariantList &row : t.rows)
        sum += Decimal::fromVariant(row.at(col));
    return sum;
}

// The tests that need a database each build their own Company, so balances written by one are not
// seen by the next.
class CommodityInterestTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A day's interest: rate x balance / 36500, half to even at the paisa.
    void dailyInterest_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("interest");
        // 15 x -100 / 36500 is -0.0411, which rounds to -0.04.
        QTest::newRow("debit of 100 at 15") << "15" << "-100" << "-0.04";
        QTest::newRow("36,500 at 15") << "15" << "36500" << "15";
        QTest::newRow("debit of 36,500 at 15") << "15" << "-36500" << "-15";
        // 1 x 182.5 / 36500 is exactly 0.005, halfway between 0.00 and 0.01; the even neighbour is
        // 0.00. Rounding halves up would give 0.01 and fail here.
        QTest::newRow("a half down to even") << "1" << "182.5" << "0";
        // 547.5 / 36500 is exactly 0.015, and of 0.01 and 0.02 the even one is 0.02. Together with
        // the row above this tells half-to-even from both plain half-up and half-down.
        QTest::newRow("a half up to even") << "1" << "547.5" << "0.02";
        QTest::newRow("1,000 at 15") << "15" << "-1000" << "-0.41";
    }
    void dailyInterest()
    {
        QFETCH(QString, rate);
        QFETCH(QString, balance);
        QFETCH(QString, interest);
        // The namespace must be written out: inside this member function the bare name would find
        // the test function itself.
        QCOMPARE(interest::dailyInterest(Decimal::fromString(rate), Decimal::fromString(balance)), Decimal::fromString(interest));
    }

    // -1,000 over ten days at 15 % is -0.41 a day and -4.10 in every layout
    // (the group layouts once summed eleven balances and rounded once: -4.52);
    // a credit client of the group adds nothing without "Include Credit".
    void everyLayoutGivesTheSameTotal()
    {
        Company c;
        c.balance(QStringLiteral("A101"), Before, QStringLiteral("-1000"));
        c.balance(QStringLiteral("B202"), Before, QStringLiteral("500"));
        const auto run = c.run(QStringLiteral("01-04-2006"), QStringLiteral("10-04-2006"), QStringLiteral("15"));
        // C303 is among the three although it has no balance row; D404, which is in no group, is
        // left out.
        QCOMPARE(run.clients.size(), 3);
        // Both ends of the period count: 1 to 10 April is ten days, not nine.
        QCOMPARE(run.clients.at(0).days.size(), 10);
        // Each day is rounded before the sum. Ten unrounded days make -4.1096, which rounded once
        // at the end would be -4.11.
        QCOMPARE(run.clients.at(0).interest, Decimal::fromString(u"-4.10"));
        for (CoInterestLayout kind : {CoInterestLayout::ClientDetail, CoInterestLayout::ClientSummary, CoInterestLayout::GroupDetail,
                                      CoInterestLayout::GroupSummary})
            QCOMPARE(interestTotal(run, kind), Decimal::fromString(u"-4.10"));
        // With credit days counted, B202's 500 earns 0.21 a day.
        const auto credit = c.run(QStringLiteral("01-04-2006"), QStringLiteral("10-04-2006"), QStringLiteral("15"), true);
        // B202 adds 10 x 0.21 = 2.10 to the -4.10 of A101, which leaves -2.00.
        for (CoInterestLayout kind : {CoInterestLayout::ClientDetail, CoInterestLayout::ClientSummary, CoInterestLayout::GroupDetail,
                                      CoInterestLayout::GroupSummary})
            QCOMPARE(interestTotal(credit, kind), Decimal::fromString(u"-2.00"));
    }

    // The days: a movement on the first day counts in its own balance; a
    // credit day shows no interest unless credit counts; a client without
    // balance rows has nothing; one day counts once.
    void theDaysOfAClient()
    {
        Company c;
        c.balance(QStringLiteral("A101"), Before, QStringLiteral("-100"));
        // The opening -100 and this movement make -36,500, so at 15 % each of the first four days
        // costs exactly 15.
        c.balance(QStringLiteral("A101"), Day1, QStringLiteral("-36400"));
        c.balance(QStringLiteral("A101"), Day5, QStringLiteral("73000"));
        // A second row on the same day, with no amount: it must neither change the balance nor add
        // a day.
        c.balance(QStringLiteral("A101"), Day5, QStringLiteral("0"));
        // The rate is given with a percent sign, which is accepted like the bare number.
        const auto run = c.run(QStringLiteral("01-04-2006"), QStringLiteral("05-04-2006"), QStringLiteral("15%"), false, {},
                               QStringLiteral("A101"));
        QCOMPARE(run.clients.size(), 1);
        const CoInterestClient &a = run.clients.first();
        QCOMPARE(a.opening, Decimal(-100));
        QCOMPARE(a.days.first().balance, Decimal(-36500));
        QCOMPARE(a.days.first().interest, Decimal(-15));
        QCOMPARE(a.days.last().balance, Decimal(36500));
        // From -36,500 the 73,000 brings the balance to +36,500, a credit, and this run does not
        // count credit days.
        QVERIFY(!a.days.last().counts);
        // Four debit days at -15 make -60; the fifth is a credit day and adds nothing.
        QCOMPARE(a.interest, Decimal(-60));
        const report::ReportTable t = coInterestTable(run, CoInterestLayout::ClientDetail, QString());
        // Five days give six rows, one more than the days. The last row's interest cell must be
        // null, not a zero.
        QCOMPARE(t.rows.size(), 6);
        QVERIFY(t.rows.last().at(4).isNull());
        // The period is a single day, and G2's one client has no balance rows: it still comes
        // back, with one day and zero interest.
        const auto one = c.run(QStringLiteral("01-04-2006"), QStringLiteral("01-04-2006"), QStringLiteral("15"), false, QStringLiteral("G2"));
        QCOMPARE(one.clients.size(), 1);
        QCOMPARE(one.clients.first().days.size(), 1);
        QCOMPARE(one.clients.first().interest, Decimal());
    }

    // The date-wise list of one group: its opening and each day's client
    // amounts, the day written once.
    void groupDateClientList()
    {
        Company c;
        c.balance(QStringLiteral("A101"), Before, QStringLiteral("-10"));
        c.balance(QStringLiteral("A101"), Day5, QStringLiteral("25"));
        c.balance(QStringLiteral("B202"), Day5, QStringLiteral("0"));
        // C303 belongs to G2, so its 99 must not show up in the list of G1.
        c.balance(QStringLiteral("C303"), Day5, QStringLiteral("99"));
        const auto run = c.run(QStringLiteral("01-04-2006"), QStringLiteral("10-04-2006"), QStringLiteral("15"));
        const report::ReportTable t = coInterestTable(run, CoInterestLayout::GroupDateClient, QStringLiteral("G1"));
        QStringList got;
        for (const QVariantList &row : t.rows)
            got << row.at(0).toString() + QLatin1Char('|') + row.at(1).toString() + QLatin1Char('|')
                       + Decimal::fromVariant(row.at(2)).toString();
        // The amounts are the day's own movements: A101 shows 25, not the balance of 15 it
        // reaches. B202's zero row is listed too, with the day left blank because the row above
        // has it. Days without rows do not appear.
        QCOMPARE(got, (QStringList{"Opening Bal.|G1|-10", "05-04-2006|A101|25", "|B202|0"}));
        QVERIFY_THROWS_EXCEPTION(Refusal, coInterestLayout(run, CoInterestLayout::GroupDateClient, QString()));
    }

    // Bad input is refused naming its box; a branch user reaches the
    // clients of the branch only.
    void refusalsAndReach()
    {
        Company c;
        c.balance(QStringLiteral("C303"), Before, QStringLiteral("-1000"));
        // Each row holds from, to, rate and the box the refusal must name. The cases are an empty
        // date, a date not in the calendar, an end before the start, a rate in words and a
        // negative rate.
        const QList<QStringList> bad = {{"", "10-04-2006", "15", "Text1"},
                                        {"31-02-2006", "10-04-2006", "15", "Text1"},
                                        {"10-04-2006", "01-04-2006", "15", "Text2"},
                                        {"01-04-2006", "10-04-2006", "fifteen", "Text3"},
                                        {"01-04-2006", "10-04-2006", "-1", "Text3"}};
        for (const QStringList &b : bad) {
            try {
                c.run(b[0], b[1], b[2]);
                // Reached when run() accepted the bad input; the joined values tell which row it
                // was.
                QFAIL(qPrintable(b.join(QLatin1Char(' '))));
            } catch (const Refusal &r) {
                QCOMPARE(r.field(), b[3]);
            }
        }
        // C303 is of branch CH, so it drops out despite its balance, and G2 goes with it because
        // it has no client in HO. D404 is of HO but in no group, so it is missing from the codes
        // as well.
        BranchScope branch{QStringLiteral("BRANCH"), QStringLiteral("HO"), QString()};
        const auto ho = c.run(QStringLiteral("01-04-2006"), QStringLiteral("02-04-2006"), QStringLiteral("15"), false, {}, {}, branch);
        QStringList codes;
        for (const CoInterestClient &cl : ho.clients)
            codes << cl.code;
        QCOMPARE(codes, (QStringList{"A101", "B202"}));
        QCOMPARE(interestGroups(c.db(), branch), QStringList{"G1"});
    }

    // The window from its menu item: Show(F8) opens the client detail in
    // the viewer; its text print is the golden file.
    void theWindowShowsTheGoldenReport()
    {
        Company c;
        c.balance(QStringLiteral("A101"), Before, QStringLiteral("-1000"));
        // A101 owes 1,000 on the first day and 600 on the next two: -0.41, -0.25 and -0.25,
        // together -0.91.
        c.balance(QStringLiteral("A101"), QDate(2006, 4, 2), QStringLiteral("400"));
        c.balance(QStringLiteral("B202"), Before, QStringLiteral("36500"));
        // 15 x -547.5 / 36500 is exactly -0.225, so the golden file also covers a half: to even it
        // is -0.22 a day.
        c.balance(QStringLiteral("C303"), Before, QStringLiteral("-547.5"));
        Session session;
        session.con3 = c.t.openAnother();
        ScopedRecorder rec;
        // formFor() gives a factory for the menu item; it is called with no parent, so the
        // unique_ptr is the form's owner. The cast below then checks that the item leads to the
        // right class.
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("m_cointerest"))(session, nullptr));
        auto *w = qobject_cast<cointerest *>(form.get());
        QVERIFY(w);
        // One entry more than the two groups of Company.
        QCOMPARE(form->findChild<QComboBox *>(QStringLiteral("Combo1"))->count(), 3);
        form->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("01-04-2006"));
        form->findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QStringLiteral("03-04-2006"));
        form->findChild<QLineEdit *>(QStringLiteral("Text3"))->setText(QStringLiteral("15"));
        QVERIFY(form->findChild<QRadioButton *>(QStringLiteral("Option2"))->isChecked());
        w->showButton()->click();
        // If no viewer opened, the messages recorded so far are printed as the reason.
        QVERIFY2(w->lastViewer(), qPrintable(rec.texts().join(QLatin1Char('\n'))));
        // Takes over the viewer. It is declared after the form, so the viewer is destroyed first.
        std::unique_ptr<QWidget> viewer(w->lastViewer());
        const QString path = QDir(c.t.folder()).filePath(QStringLiteral("report.txt"));
        w->lastViewer()->report().writeText(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The printed file is decoded as Latin-1, while the golden file is held in UTF-8. The
        // comparison is between decoded texts, not bytes.
        test::compareInterestGolden(QString::fromLatin1(f.readAll()), QStringLiteral("cointerest.txt"));
        // Group/Date/Client without a group is refused.
        rec.clear();
        // The boxes keep their valid dates and rate, so the missing group is what is left to
        // refuse. The recorder was cleared first, so last() can return nothing older.
        form->findChild<QRadioButton *>(QStringLiteral("Option5"))->setChecked(true);
        w->showButton()->click();
        QCOMPARE(rec.last(), QStringLiteral("Choose the Group for the Group/Date/Client report."));
    }
};

} // namespace commodityinteresttest

using commodityinteresttest::CommodityInterestTest;
// The macro takes the bare class name, which the using line brings out of the namespace. The moc
// file is included after it because a Q_OBJECT class defined in a .cpp needs its generated code in
// the same unit.
KOVRA_TEST(CommodityInterestTest)
#include "CommodityInterestTest.moc"
