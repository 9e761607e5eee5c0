#include "TestDb.h"
#include "TestMain.h"
#include "db/ArrayText.h"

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

    // A list bound as one array reads back on the server as it was given:
    // texts with the array's own marks in them, the word NULL as text, an
    // empty text, dates, numbers and missing ones, and an empty list.
    void listsBoundAsArrays()
    {
        test::TestDb t;
        if (t->engine() != Engine::Postgres)
            QSKIP("SQLite takes lists through work tables");
        const QStringList texts{"BPV", "a,b", "{x}", "say \"hi\"", "back\\slash", "NULL", "", " spaced "};
        ArrayText text;
        for (const QString &v : texts)
            text.add(v);
        QStringList back;
        for (auto q = t->query(QStringLiteral("SELECT v FROM unnest(CAST(? AS TEXT[])) WITH ORDINALITY AS a(v, n) ORDER BY n"), {text.text()});
             q.next();)
            back << (q.isNull(0) ? QStringLiteral("<null>") : q.text(0));
        QCOMPARE(back, texts);

        ArrayText dates, numbers, empty;
        dates.add(QDate(2024, 4, 5));
        dates.add(QDate());
        numbers.add(qint64(-7));
        numbers.add(Decimal::fromString(QStringLiteral("12.5000")));
        numbers.add(std::optional<Decimal>());
        auto q = t->query(QStringLiteral("SELECT d, CAST(x AS TEXT), (SELECT cardinality(CAST(? AS BIGINT[]))) FROM "
                                         "unnest(CAST(? AS DATE[]), CAST(? AS NUMERIC[])) WITH ORDINALITY AS a(d, x, n) ORDER BY n"),
                          {empty.text(), dates.text(), numbers.text()});
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1 %2 %3").arg(q.isNull(0) ? QStringLiteral("-") : q.date(0).toString(Qt::ISODate),
                                                  q.isNull(1) ? QStringLiteral("-") : q.text(1), q.text(2));
        QCOMPARE(rows, (QStringList{"2024-04-05 -7 0", "- 12.5 0", "- - 0"}));
    }
};

KOVRA_TEST(QueryTest)
#include "QueryTest.moc"
