/*
 * Checks how main and sub groups are numbered, named, listed and refused in the chart of accounts,
 * and how an account moves between them. Charts are seeded with plain inserts that bypass the code
 * under test, and most tests compare text snapshots of the table taken before and after a call.
 * Two tests go further: one makes the statements of an add fail one after another, the other runs
 * this same program as two child processes that add groups at once.
 */
#include "MastersTestSupport.h"
#include "TestMain.h"

#include "masters/AccountGroups.h"

#include <QProcess>
#include <QTest>
#include <QTextStream>

using namespace kovra;
using namespace kovra::masters;
using kovra::test::refusalOf;

namespace accountgroupstest {

// Inserts without any check, so tests can build charts the add functions would refuse, such as one
// description under two main groups. A null sub number makes the row a main group.
void group(db::Database &db, qint64 number, const QVariant &sub, const QString &description)
{
    db.exec(QStringLiteral("INSERT INTO {GROUPMAST} (GROUPCD, SUBGROUP, GROUPDES) VALUES (?, ?, ?)"), {number, sub, description});
}

// A small chart: main group 3 has sub groups 1, 2 and 5; 7 has none.
void seedChart(db::Database &db)
{
    // The numbers have gaps and are not inserted in order: sub group 5 comes before 2, and main
    // group 7 before 5. This lets tests tell the highest number from the first free one, and
    // sorting from insertion order.
    group(db, 3, {}, "Current Assets");
    group(db, 3, 1, "Bank Accounts");
    group(db, 3, 5, "Cash In Hand");
    group(db, 3, 2, "Deposits");
    group(db, 7, {}, "Expenditure");
    group(db, 5, {}, "Sundry Debtors/Creditors");
}

// One line for each row, such as "3/1 Bank Accounts"; a main group shows sub number 0. The fixed
// order lets two snapshots be compared as lists.
QStringList rows(db::Database &db)
{
    QStringList out;
    auto q = db.query(QStringLiteral("SELECT GROUPCD, COALESCE(SUBGROUP, 0), GROUPDES FROM {GROUPMAST} "
                                     "ORDER BY GROUPCD, COALESCE(SUBGROUP, 0)"));
    while (q.next())
        out << QStringLiteral("%1/%2 %3").arg(q.integer(0)).arg(q.integer(1)).arg(q.text(2));
    return out;
}

// A child process: adds main groups named after its tag, each in a run of
// its own, and prints the numbers it was given.
int addGroups(const QStringList &args)
{
    // The count, tag and barrier path sit at positions 2, 3 and 4, behind the arguments that open
    // the database; the parent must build its list in that order.
    auto db = test::TestDb::openFromArgs(args);
    const int n = args.value(2).toInt();
    const QString tag = args.value(3);
    // Waiting here lets both children begin adding together, instead of one finishing while the
    // other still starts up.
    if (!test::StartBarrier::wait(args.value(4)))
        return 3;
    QTextStream out(stdout);
    for (int i = 0; i < n; ++i) {
        // The tag and the turn keep descriptions distinct between the children; otherwise an add
        // would be refused as a duplicate.
        out << addMainGroup(*db, QStringLiteral("%1 %2").arg(tag).arg(i)) << ' '
            << addSubGroup(*db, QStringLiteral("Current Assets"), QStringLiteral("%1 sub %2").arg(tag).arg(i)) << '\n';
    }
    return 0;
}

} // namespace accountgroupstest

using namespace accountgroupstest;

// The parent test passes this name after --child, so the two must stay the same.
KOVRA_CHILD(addGroups, addGroups)

class AccountGroupsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Letters after the first of a word turn small, and a slash starts a new word. In 2nd the
    // digit is already the first character, so the n stays small.
    void descriptionsAreStoredInitialCapitals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("small letters") << "fixed assets" << "Fixed Assets";
        QTest::newRow("capitals and a slash") << "SUNDRY debtors/CREDITORS" << "Sundry Debtors/Creditors";
        QTest::newRow("digits belong to the word") << "2nd LEVEL" << "2nd Level";
        QTest::newRow("blanks kept") << "  tds  payable" << "  Tds  Payable";
    }
    void descriptionsAreStoredInitialCapitals()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(groupDescription(typed), stored);
    }

    // Where a new group lands: the number after the highest, whichever node
    // of the main group was selected.
    void numbering_data()
    {
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<QString>("selected"); // empty: a main group
        QTest::addColumn<QString>("expected");
        // The seeded main groups are 3, 5 and 7, so the next is 8 and the gaps at 4 and 6 stay
        // open. Likewise sub groups 1, 2 and 5 lead to 6, not 3.
        QTest::newRow("main group after the highest") << true << "" << "8/0 New Group";
        QTest::newRow("first main group of an empty chart") << false << "" << "1/0 New Group";
        QTest::newRow("sub group under its main group") << true << "Current Assets" << "3/6 New Group";
        QTest::newRow("sub group beside a selected sub group") << true << "Cash In Hand" << "3/6 New Group";
        QTest::newRow("first sub group of a main group") << true << "Expenditure" << "7/1 New Group";
    }
    void numbering()
    {
        QFETCH(bool, seeded);
        QFETCH(QString, selected);
        QFETCH(QString, expected);
        test::TestDb t;
        if (seeded)
            seedChart(t.db());
        const QStringList before = rows(t.db());
        if (selected.isEmpty())
            addMainGroup(t.db(), QStringLiteral("new group"));
        else
            addSubGroup(t.db(), selected, QStringLiteral("NEW GROUP"));
        QStringList after = rows(t.db());
        // Taking away the old rows leaves just the added one. An existing row that was changed by
        // the add would remain as well and fail the comparison.
        for (const auto &r : before)
            after.removeOne(r);
        QCOMPARE(after, QStringList{expected});
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("selected"); // "-": a main group
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // The typed text is compared after its capitals are set, so "current ASSETS" meets
        // "Current Assets". Descriptions are unique over the whole chart: the next row asks for
        // "bank accounts" under Expenditure and is refused because of the one under Current
        // Assets.
        QTest::newRow("description of a main group again") << "-" << "current ASSETS" << "The group \"Current Assets\" already exists";
        QTest::newRow("description of a sub group again") << "Expenditure" << "bank accounts"
                                                          << "The group \"Bank Accounts\" already exists";
        QTest::newRow("empty name") << "-" << "" << "Enter the group's name";
        // An empty selection is a case of its own in this table, which is why a main group is
        // marked with "-" here.
        QTest::newRow("nothing selected") << "" << "Rent" << "Select the main group of the new sub group";
        QTest::newRow("selected group not in the chart") << "Nowhere" << "Rent" << "The group \"Nowhere\" is not in the chart";
        QTest::newRow("selected description in two main groups")
            << "Twice" << "Rent" << "The group \"Twice\" belongs to 2 main groups; no sub group can be added under it";
    }
    void refusals()
    {
        QFETCH(QString, selected);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        test::TestDb t;
        seedChart(t.db());
        // The same description under main groups 3 and 7 makes the parent ambiguous, which is what
        // the last data row asks about.
        group(t.db(), 3, 9, "Twice");
        group(t.db(), 7, 1, "Twice");
        const QStringList before = rows(t.db());
        const auto r = refusalOf([&] {
            selected == QLatin1String("-") ? addMainGroup(t.db(), typed) : addSubGroup(t.db(), selected, typed);
        });
        QVERIFY(r);
        QCOMPARE(r->text(), message);
        QCOMPARE(rows(t.db()), before);
    }

    // The master lists sub groups as the database returns them, the picker by
    // number; rows without a description are not offered.
    void treeOfThePicker()
    {
        test::TestDb t;
        seedChart(t.db());
        // Neither the main group 9 nor the sub group 3/4 has a description, so both must be
        // missing from the tree.
        group(t.db(), 9, {}, QString());
        group(t.db(), 3, 4, QString());
        const auto tree = groupTree(t.db(), true);
        QStringList shown;
        for (const auto &m : tree)
            shown << QStringLiteral("%1 [%2]").arg(m.description, m.subGroups.join(QLatin1Char(',')));
        // Sorted by number, Deposits (2) comes before Cash In Hand (5), and main group 5 before 7,
        // though both pairs were inserted the other way round.
        QCOMPARE(shown, (QStringList{"Current Assets [Bank Accounts,Deposits,Cash In Hand]", "Sundry Debtors/Creditors []",
                                     "Expenditure []"}));
        // Without sorting the order is up to the database, so only the number of sub groups is
        // checked; 3 shows that the one without a description is dropped here too.
        QCOMPARE(groupTree(t.db(), false).first().subGroups.size(), 3);
    }

    // A failure at any statement of an add leaves the chart and its counters as they were.
    void addIsAllOrNothing()
    {
        test::TestDb t;
        seedChart(t.db());
        auto &db = t.db();
        auto counters = [&] { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM {BILLNOFILE}")).toInt(); };
        for (int kind = 0; kind < 2; ++kind) {
            // The failing statement moves one further each turn until an add gets through
            // untouched. The loop thus covers however many statements an add runs, with no count
            // to keep up to date.
            for (int n = 1;; ++n) {
                const QStringList before = rows(db);
                const int countersBefore = counters();
                db.failStatement(n);
                bool failed = false;
                try {
                    kind == 0 ? addMainGroup(db, QStringLiteral("Fixed Assets %1").arg(n))
                              : addSubGroup(db, QStringLiteral("Current Assets"), QStringLiteral("Loans %1").arg(n));
                } catch (const db::DbError &) {
                    failed = true;
                }
                // Switched off before the checks below, whose own queries must not be made to
                // fail.
                db.failStatement(0);
                if (!failed)
                    break;
                QCOMPARE(rows(db), before);
                QCOMPARE(counters(), countersBefore);
            }
        }
    }

    // Two operators adding groups at the same moment never share a number.
    void numbersAreUniqueAcrossProcesses()
    {
        test::TestDb t;
        seedChart(t.db());
        const int perProcess = 15;
        const test::StartBarrier barrier(t.folder());
        QList<QProcess *> children;
        // Each child gets the database arguments, then the count, its tag p0 or p1, and the
        // barrier path, as addGroups reads them.
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            p->start(test::selfPath(), QStringList{QStringLiteral("--child"), QStringLiteral("addGroups")} + t.childArgs()
                                           + QStringList{QString::number(perProcess), QStringLiteral("p%1").arg(i), barrier.path()});
            children << p;
        }
        // The children are held until this release, so it must come before waiting for them to
        // finish.
        QVERIFY(barrier.release(int(children.size())));
        for (auto *p : children) {
            QVERIFY(p->waitForFinished(180000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        // Shared numbers would collapse under DISTINCT and lower the count. With 15 adds in each
        // child, 3 + 30 = 33 main groups are expected, and a highest number of 7 + 30 = 37 shows
        // that none was skipped.
        const int mains = t->scalar(QStringLiteral("SELECT COUNT(DISTINCT GROUPCD) FROM {GROUPMAST} WHERE SUBGROUP IS NULL")).toInt();
        // COUNT leaves out nulls, so the row of main group 3 itself does not count: 3 seeded sub
        // groups and 30 new ones.
        const int subs = t->scalar(QStringLiteral("SELECT COUNT(DISTINCT SUBGROUP) FROM {GROUPMAST} WHERE GROUPCD = 3")).toInt();
        QCOMPARE(mains, 3 + 2 * perProcess);
        QCOMPARE(subs, 3 + 2 * perProcess);
        QCOMPARE(t->scalar(QStringLiteral("SELECT MAX(GROUPCD) FROM {GROUPMAST}")).toInt(), 7 + 2 * perProcess);
    }

    void transfer()
    {
        test::TestDb t;
        auto &db = t.db();
        seedChart(db);
        // All three levels are filled beforehand, to show which of them a transfer overwrites.
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, GROUPCODE, GROUPLEVEL1, GROUPLEVEL2, GROUPLEVEL3) "
                               "VALUES ('C1', 'CLIENT ONE', 'Sundry Debtors/Creditors', 'Clients', 'L2', 'L3')"));
        QCOMPARE(mainGroupOf(db, QStringLiteral("Deposits")), QStringLiteral("Current Assets"));
        QCOMPARE(mainGroupOf(db, QStringLiteral("Current Assets")), QString()); // a main group is no sub group
        // The result is the number of accounts moved. The main group goes to GROUPCODE and the sub
        // group to GROUPLEVEL1, while levels 2 and 3 keep L2 and L3.
        QCOMPARE(transferAccount(db, "C1", "Current Assets", "Deposits"), 1);
        auto q = db.query(QStringLiteral("SELECT GROUPCODE, GROUPLEVEL1, GROUPLEVEL2, GROUPLEVEL3 FROM {CUPARTYMST}"));
        QVERIFY(q.next());
        QCOMPARE((QStringList{q.text(0), q.text(1), q.text(2), q.text(3)}),
                 (QStringList{"Current Assets", "Deposits", "L2", "L3"}));
        // Before, a code naming no account was "Successfully Transfered" with nothing moved.
        const auto r = refusalOf([&] { transferAccount(db, "NOSUCH", "Expenditure", ""); });
        QVERIFY(r);
        // The refusal also names the entry field it concerns, so renaming that field affects this
        // check.
        QCOMPARE(r->field(), QStringLiteral("Text1"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST} WHERE GROUPCODE = 'Expenditure'")).toInt(), 0);
    }
};

KOVRA_TEST(AccountGroupsTest)
#include "AccountGroupsTest.moc"
