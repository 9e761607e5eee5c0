#include "PlainSqlite.h"
#include "TestDb.h"
#include "TestMain.h"

#include "core/WholeNumber.h"
#include "db/BulkLoad.h"
#include "db/SchemaRunner.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <limits>
#include <optional>

using namespace kovra;
using namespace kovra::db;

namespace {

// A whole number of up to 22 digits, most past 64 bits or near its edge, a
// few small and negative.
LongWhole randomWhole(QRandomGenerator &rnd)
{
    const LongWhole edge = std::numeric_limits<qint64>::max();
    switch (rnd.bounded(9)) {
    case 0: return edge + LongWhole(rnd.bounded(5)) - 2; // either side of 64 bits
    case 1: return -LongWhole(rnd.bounded(1000000)) - (rnd.bounded(2) ? edge - 1000000 : 0);
    default: {
        const int digits = 1 + int(rnd.bounded(22));
        LongWhole v = 1 + rnd.bounded(9);
        for (int i = 1; i < digits; ++i)
            v = v * 10 + int(rnd.bounded(10));
        return v;
    }
    }
}

// `count` of them, some twice.
QList<LongWhole> generatedWholes(QRandomGenerator &rnd, int count)
{
    QList<LongWhole> out;
    while (out.size() < count)
        out << (out.size() > 10 && rnd.bounded(10) == 0 ? out.at(int(rnd.bounded(qint64(out.size())))) : randomWhole(rnd));
    return out;
}

QStringList keysOrderedBy(const QList<LongWhole> &values)
{
    QList<int> keys;
    for (int i = 0; i < values.size(); ++i)
        keys << i;
    std::stable_sort(keys.begin(), keys.end(), [&](int a, int b) { return values[a] < values[b]; });
    QStringList out;
    for (int k : keys)
        out << QString::number(k);
    return out;
}

} // namespace

// A long whole number's column compares and orders as the numbers it holds
// on both engines, whichever way they were written (a bound text, a bound
// whole number, the bulk load), against generated values and probes; on a
// company file the engine alone, without the program, orders and joins them
// alike.
class WholeNumberColumnTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void generatedNumbersCompareAsNumbers()
    {
        test::TestDb t;
        Catalogue c;
        TableDecl wide;
        wide.name = QStringLiteral("WHOLE_WIDE");
        wide.columns = {Column::integer(QStringLiteral("K"), true), Column::numeric(QStringLiteral("W"), 22, 0)};
        TableDecl narrow;
        narrow.name = QStringLiteral("WHOLE_NARROW");
        narrow.columns = {Column::integer(QStringLiteral("K"), true), Column::numeric(QStringLiteral("N"), 21, 0)};
        c.add(wide);
        c.add(narrow);
        ensureSchema(t.db(), c);
        QRandomGenerator rnd(161);
        const QList<LongWhole> values = generatedWholes(rnd, 300);
        {
            Transaction tx(t.db());
            for (int k = 0; k < values.size(); ++k)
                if (k % 3 != 0)
                    t->exec(QStringLiteral("INSERT INTO {WHOLE_WIDE} (K, W) VALUES (?, ?)"),
                            {k, k % 3 == 1 ? QVariant(longWholeText(values[k])) : wholeNumberValue(values[k])});
            BulkLoad load(t.db(), QStringLiteral("WHOLE_WIDE"), {QStringLiteral("K"), QStringLiteral("W")});
            for (int k = 0; k < values.size(); k += 3) {
                load.beginRow(k + 1);
                load.integer(k);
                load.text(longWholeText(values[k]));
            }
            load.finish();
            t->exec(QStringLiteral("INSERT INTO {WHOLE_NARROW} (K, N) SELECT K, W FROM {WHOLE_WIDE} WHERE W < ?"),
                    {wholeNumberValue(LongWhole(1000000000000000000LL) * 1000)});
            tx.commit();
        }
        QStringList digits;
        for (const LongWhole v : values)
            digits << longWholeText(v);
        QCOMPARE(t->texts(QStringLiteral("SELECT W FROM {WHOLE_WIDE} ORDER BY K")), digits);
        const QStringList ordered = keysOrderedBy(values);
        QCOMPARE(t->texts(QStringLiteral("SELECT K FROM {WHOLE_WIDE} ORDER BY W, K")), ordered);

        for (int i = 0; i < 60; ++i) {
            const LongWhole probe = i % 2 ? values.at(int(rnd.bounded(qint64(values.size())))) : randomWhole(rnd);
            qint64 below = 0, equal = 0;
            std::optional<LongWhole> least; // the least value at or past the probe
            for (const LongWhole v : values) {
                below += v < probe;
                equal += v == probe;
                if (v >= probe && (!least || v < *least))
                    least = v;
            }
            const QVariant p = wholeNumberValue(probe);
            QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {WHOLE_WIDE} WHERE W < ?"), {p}).toLongLong(), below);
            QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {WHOLE_WIDE} WHERE W = ?"), {p}).toLongLong(), equal);
            QCOMPARE(t->scalar(QStringLiteral("SELECT MIN(W) FROM {WHOLE_WIDE} WHERE W >= ?"), {p}).toString(),
                     least ? longWholeText(*least) : QString());
        }
        // a join of two such columns of different widths finds each number once in each
        const qint64 narrowRows = t->scalar(QStringLiteral("SELECT COUNT(*) FROM {WHOLE_NARROW}")).toLongLong();
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {WHOLE_NARROW} n JOIN {WHOLE_WIDE} w ON w.K = n.K AND w.W = n.N")).toLongLong(),
                 narrowRows);
        if (test::TestDb::onPostgres())
            return;
        // the engine alone, as any SQLite client opens the file
        const QString file = t.source().path;
        QCOMPARE(test::plainSqlite(file, QStringLiteral("SELECT K FROM WHOLE_WIDE ORDER BY W, K")), ordered);
        QCOMPARE(test::plainSqlite(file, QStringLiteral("SELECT COUNT(*) FROM WHOLE_NARROW n JOIN WHOLE_WIDE w ON w.W = n.N AND w.K = n.K")),
                 QStringList{QString::number(narrowRows)});
        QCOMPARE(test::plainSqlite(file, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    }
};

KOVRA_TEST(WholeNumberColumnTest)
#include "WholeNumberColumnTest.moc"
