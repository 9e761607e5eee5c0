/*
 * Checks the rules for saving, loading and deleting branches, then the maintenance form on top of
 * them. Branch rows travel as maps from column name to text, so a test loads or builds one,
 * changes a column and saves it again. Most refusal tests start from seedBranches() and depend on
 * its exact counts of clients and sub-branches. The state code has its own test because its lock
 * depends on whose bill it is and on the bill's date.
 */
#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "db/Clock.h"
#include "masters/Branches.h"
#include "masters/forms/brmaint.h"

#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;
using kovra::test::refusalOf;

namespace branchestest {

// With ACOPENCHARGEYN at "N" no charge amount is needed, so this is the smallest branch the tests
// can save.
QMap<QString, QString> branch(const QString &code, const QString &state)
{
    return {{"CODE", code}, {"NAME", "HEAD OFFICE"}, {"STCODE", state}, {"ACOPENCHARGEYN", "N"}};
}

// HO gets two clients and one sub-branch, the numbers quoted by the delete refusal. B2 stays
// unused, so it can serve as the other branch.
void seedBranches(db::Database &db)
{
    saveBranch(db, branch("HO", "27"));
    saveBranch(db, branch("B2", "07"));
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND) VALUES ('C1', 'ONE', 'HO'), ('C2', 'TWO', 'HO')"));
    db.exec(QStringLiteral("INSERT INTO {BRANCHMST_SUB} (MAINCODE, SUBCODE) VALUES ('HO', 'S1')"));
}

} // namespace branchestest

using namespace branchestest;

class BranchesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveAndLoad()
    {
        test::TestDb t;
        auto &db = t.db();
        // The code has a leading blank here and a trailing one in the load below. Both must come
        // down to "HO", otherwise the second save or the load would miss the row.
        auto b = branch(" HO", "27");
        b.insert("INTPER", "2.5");
        b.insert("ACOPENCHARGEYN", "Y");
        b.insert("ACOPENCHARGE", "500");
        QCOMPARE(saveBranch(db, b), BranchSaved::Inserted);
        b.insert("NAME", "MAIN OFFICE");
        QCOMPARE(saveBranch(db, b), BranchSaved::Updated);
        const auto loaded = loadBranch(db, "HO ");
        QCOMPARE((QStringList{loaded.value("CODE"), loaded.value("NAME"), loaded.value("INTPER"), loaded.value("ACOPENCHARGE")}),
                 (QStringList{"HO", "MAIN OFFICE", "2.5", "500"}));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {BRANCHMST}")).toInt(), 1);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("column"); // the box changed from a plain branch HO; "delete": a delete
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("introducer % of letters") << "INTPER" << "abc" << "Invalid Introducer % Defined!";
        // Refused although the branch is not charged: a zero amount is invalid whatever the Y/N
        // column says.
        QTest::newRow("zero opening charge") << "ACOPENCHARGE" << "0" << "Invalid A/c Opening Charges Defined!";
        QTest::newRow("charged without an amount") << "ACOPENCHARGEYN" << "Y" << "A/c Opening Charges Missing!";
        // 61 characters, one more than the column takes.
        QTest::newRow("name longer than its column") << "NAME" << QString(61, QLatin1Char('N')) << "NAME may have at most 60 characters";
        QTest::newRow("state changed after a bill of today")
            << "STCODE" << "24" << "BILL Already Posted! U are not allowed to modify StateCode";
        QTest::newRow("delete of a branch with clients and sub-branches")
            << "delete" << "HO" << "The branch \"HO\" is used by 2 client(s) and 1 sub-branch(es); it cannot be deleted";
        QTest::newRow("delete of an unknown branch") << "delete" << "ZZ" << "The Branch Code \"ZZ\" is not on file; nothing is deleted";
    }
    void refusals()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, message);
        test::TestDb t;
        auto &db = t.db();
        seedBranches(db);
        // a bill of the branch's client posted today
        db.exec(QStringLiteral("INSERT INTO {CUBILL} (CLIENTID, BDATE) VALUES ('C1', ?)"), {db::Clock::today(db)});
        // The whole stored row is the starting point, so a case differs from it in one column. The
        // bill above is present in every case but matters only when STCODE changes, here from 27
        // to 24.
        const auto before = loadBranch(db, "HO");
        const auto r = refusalOf([&] {
            if (column == QLatin1String("delete")) {
                deleteBranch(db, value);
            } else {
                auto b = before;
                b.insert(column, value);
                saveBranch(db, b);
            }
        });
        QVERIFY(r);
        QCOMPARE(r->text(), message);
        QCOMPARE(loadBranch(db, "HO"), before);
        // Both seeded branches must remain, so neither a refused delete nor a refused save altered
        // their number.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {BRANCHMST}")).toInt(), 2);
    }

    // The state code is fixed by a bill of the branch's clients dated today
    // only: an earlier day's bill, or another branch's bill of today, used to
    // fix it too (any bill of the branch, whatever its date).
    void stateCodeLockedByTodaysBillOfItsClients_data()
    {
        QTest::addColumn<QString>("billClient");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("refused");
        QTest::newRow("its client's bill of today") << "C1" << 0 << true;
        QTest::newRow("its client's bill of a month ago, used to lock") << "C1" << 31 << false;
        // C3 belongs to B2, so its bill must not lock the state code of HO.
        QTest::newRow("another branch's bill of today") << "C3" << 0 << false;
    }
    void stateCodeLockedByTodaysBillOfItsClients()
    {
        QFETCH(QString, billClient);
        QFETCH(int, daysAgo);
        QFETCH(bool, refused);
        test::TestDb t;
        auto &db = t.db();
        seedBranches(db);
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND) VALUES ('C3', 'THREE', 'B2')"));
        // The date is counted back from the same clock as the rule's "today", so the test holds on
        // whatever day it runs.
        db.exec(QStringLiteral("INSERT INTO {CUBILL} (CLIENTID, BDATE) VALUES (?, ?)"), {billClient, db::Clock::today(db).addDays(-daysAgo)});
        auto b = loadBranch(db, "HO");
        b.insert("STCODE", "24");
        const auto r = refusalOf([&] { saveBranch(db, b); });
        QCOMPARE(bool(r), refused);
        // A refused save keeps 27 and an accepted one stores 24, so the row is checked as well as
        // the refusal.
        QCOMPARE(loadBranch(db, "HO").value("STCODE"), refused ? QStringLiteral("27") : QStringLiteral("24"));
    }

    void formSavesAndDeletes()
    {
        test::MastersCompany c;
        ScopedRecorder rec;
        brmaint form(c.session);
        test::setBox(form, "txtCODE", "B9");
        // B9 is not on file yet. The call gives no message, as the recorder at the end holds only
        // the save and the delete.
        form.showbrdata("B9");
        test::setBox(form, "txtNAME", "PUNE");
        test::setBox(form, "txtSTCODE", "27");
        test::control<QPushButton>(form, "cmdSave")->click();
        QCOMPARE(loadBranch(c.t.db(), "B9").value("STCODE"), QStringLiteral("27"));
        test::setBox(form, "txtCODE", "B9");
        // Loads the saved branch back into the form, so the name check reads stored data and the
        // delete acts on an existing branch.
        form.showbrdata("B9");
        QCOMPARE(test::boxText(form, "txtNAME"), QStringLiteral("PUNE"));
        test::control<QPushButton>(form, "cmdDelete")->click();
        // An empty map is how loadBranch reports a code that is not on file.
        QVERIFY(loadBranch(c.t.db(), "B9").isEmpty());
        QCOMPARE(rec.texts(), (QStringList{"Branch Details Successfully Saved", "Branch \"B9\" deleted"}));
    }
};

KOVRA_TEST(BranchesTest)
#include "BranchesTest.moc"
