/*
 * Checks a BranchScope row by row: the SQL text it returns, the values it leaves in the caller's
 * bind list, and that limits() agrees with whether there is any text.
 */
#include "TestMain.h"

#include "common/BranchScope.h"

#include <QTest>

using namespace kovra;

class BranchScopeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The user's flag picks the column and the value bound; a sub-branch is
    // read by group client or by the clients' own sub-branch as asked.
    void conditionOfEachFlag_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<int>("by");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("bound");
        // The by column holds plain ints, so the enum values are cast here and cast back in the
        // test body.
        const int group = int(SubBranchBy::GroupClient), own = int(SubBranchBy::SubBranch);
        QTest::newRow("branch") << "BRANCH" << group << " AND p.BRANCHIND = ?" << "B01";
        // Passing own here also shows that the sub-branch choice does not alter a branch
        // condition.
        QTest::newRow("branch, blanks and case") << " branch " << own << " AND p.BRANCHIND = ?" << "B01";
        QTest::newRow("sub-branch by group client") << "SUBBRANCH" << group << " AND p.GROUPCLIENT = ?" << "S07";
        QTest::newRow("sub-branch by its clients") << "SubBranch" << own << " AND p.SUBBRANCHIND = ?" << "S07";
        // The empty bound is only a filler: with no condition, nothing is expected to be bound.
        QTest::newRow("administrator") << "ADMIN" << group << "" << "";
        QTest::newRow("no flag") << "" << own << "" << "";
    }
    void conditionOfEachFlag()
    {
        QFETCH(QString, flag);
        QFETCH(int, by);
        QFETCH(QString, condition);
        QFETCH(QString, bound);
        const BranchScope scope{flag, QStringLiteral("B01"), QStringLiteral("S07")};
        // A value already in the list must stay first, since placeholders are matched by position:
        // the branch row ends as "earlier", "B01".
        QVariantList binds{QStringLiteral("earlier")};
        QCOMPARE(scope.condition(QStringLiteral("p"), binds, SubBranchBy(by)), condition);
        QCOMPARE(scope.limits(), !condition.isEmpty());
        QVariantList expected{QStringLiteral("earlier")};
        if (!condition.isEmpty())
            expected << bound;
        QCOMPARE(binds, expected);
    }
};

KOVRA_TEST(BranchScopeTest)
#include "BranchScopeTest.moc"
