#include "TestDb.h"
#include "TestMain.h"

#include <QTest>

using namespace kovra;
using namespace kovra::db;

class QueryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Columns are found by name in any case and any order of asking, row
    // after row, once the names have been learnt; a name the result lacks
    // is an error every time.
    void columnsByName()
    {
        test::TestDb t;
        auto q = t->query(QStringLiteral("SELECT 1 AS A_ONE, 'x' AS Second, 3 AS third UNION ALL SELECT 4, 'y', 6"));
        QCOMPARE(q.columnCount(), 3);
        QStringList seen;
        const QString second = QStringLiteral("SECOND");
        for (int row = 0; q.next(); ++row) {
            // The same order twice, then another order.
            for (int pass = 0; pass < 3; ++pass) {
                const QStringList order = pass < 2 ? QStringList{"a_one", "Second", "THIRD"} : QStringList{"THIRD", "a_one"};
                QStringList values;
                for (const QString &name : order)
                    values << q.text(name);
                seen << values.join(u',');
            }
            QCOMPARE(q.text(second), row == 0 ? QStringLiteral("x") : QStringLiteral("y"));
            QVERIFY_THROWS_EXCEPTION(DbError, q.value(QStringLiteral("FOURTH")));
            QCOMPARE(q.indexOf(QStringLiteral("fourth")), -1);
        }
        QCOMPARE(seen, QStringList({"1,x,3", "1,x,3", "3,1", "4,y,6", "4,y,6", "6,4"}));
    }
};

KOVRA_TEST(QueryTest)
#include "QueryTest.moc"
