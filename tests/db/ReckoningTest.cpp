#include "PlainSqlite.h"
#include "TestDb.h"
#include "TestMain.h"

#include "db/BulkLoad.h"
#include "db/DriverHandle.h"
#include "db/KeyedUpdate.h"
#include "db/ReckonCheck.h"
#include "db/ReadOnlyQuery.h"
#include "db/RowReader.h"
#include "db/SchemaRunner.h"
#include "db/WideNumber.h"

#include <QMap>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

using namespace kovra;
using namespace kovra::db;

// A company file's statements against exact decimal arithmetic, on every
// engine at hand: whatever a statement sorts, compares, groups, reckons or
// rounds, over amounts of every magnitude a company file keeps (to fifteen
// digits) and of 0 to 9 places, is what the decimals give; and every path
// that writes a number keeps it exactly, rounded to its column's places as
// the server rounds, or refuses it in one set of words.
namespace reckoningtest {

QList<Engine> engines()
{
    QList<Engine> out{Engine::Sqlite};
    if (test::TestDb::available(Engine::Postgres))
        out << Engine::Postgres;
    return out;
}
QString engineName(Engine e) { return e == Engine::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"); }

// A value of `whole` whole digits (0: below 1) and `places` places (the
// last not zero), of at most fifteen digits.
Decimal value(QRandomGenerator &rnd, int whole, int places)
{
    places = std::min(places, Decimal::kDoubleDigits - std::max(whole, 1));
    QString text = whole == 0 ? QStringLiteral("0") : QString::number(1 + rnd.bounded(9));
    for (int i = 1; i < whole; ++i)
        text += QString::number(rnd.bounded(10));
    if (places > 0) {
        text += QLatin1Char('.');
        for (int i = 1; i < places; ++i)
            text += QString::number(rnd.bounded(10));
        text += QString::number(1 + rnd.bounded(9));
    }
    return Decimal::fromString(rnd.bounded(3) == 0 ? QLatin1Char('-') + text : text);
}

constexpr int kGroups = 12;

void makeTable(Database &db)
{
    TableDecl t;
    t.name = QStringLiteral("RECKONED");
    t.columns = {Column::integer(QStringLiteral("ID")), Column::integer(QStringLiteral("G")), Column::integer(QStringLiteral("P")),
                 Column::numeric(QStringLiteral("A"), 24, 9), Column::numeric(QStringLiteral("B"), 24, 9),
                 Column::numeric(QStringLiteral("C"), 24, 9), Column::numeric(QStringLiteral("TWO"), 16, 2),
                 Column::text(QStringLiteral("NOTE"), 40), Column::numeric(QStringLiteral("ORDERNO"), 20, 0)};
    ensureTable(db, t);
}

struct Row {
    qint64 id, group;
    int places;
    Decimal a, b;
};

// Rows whose amounts run from 10^-9 to 10^14, each group of a magnitude of
// its own, so that some groups' sums pass fifteen digits; B is never zero.
QList<Row> writeRows(Database &db, quint32 seed)
{
    QRandomGenerator rnd(seed);
    QList<Row> rows;
    Transaction tx(db);
    for (qint64 id = 1; id <= 360; ++id) {
        const qint64 g = id % kGroups;
        const int whole = int(g + rnd.bounded(4u)) % 15;
        Row r{id, g, int(rnd.bounded(10u)), value(rnd, whole, int(rnd.bounded(10u))), value(rnd, 1 + int(rnd.bounded(6u)), int(rnd.bounded(7u)))};
        if (r.b.isZero())
            r.b = Decimal(7);
        db.exec(QStringLiteral("INSERT INTO RECKONED (ID, G, P, A, B) VALUES (?, ?, ?, ?, ?)"),
                {r.id, r.group, r.places, QVariant::fromValue(r.a), QVariant::fromValue(r.b)});
        rows << r;
    }
    tx.commit();
    return rows;
}

using Line = QList<std::optional<Decimal>>;

// The statement's rows as the program reads them (a null as nothing).
QList<Line> read(Database &db, const QString &sql, const QVariantList &binds = {})
{
    QList<Line> out;
    RowReader q(db, sql, binds);
    while (q.next()) {
        Line l;
        for (int i = 0; i < q.columnCount(); ++i)
            l << q.decimal(i);
        out << l;
    }
    return out;
}

QString shown(const QList<Line> &rows)
{
    QStringList out;
    for (const Line &l : rows) {
        QStringList cells;
        for (const auto &c : l)
            cells << (c ? c->toString() : QStringLiteral("null"));
        out << cells.join(QLatin1Char(' '));
    }
    return out.join(QStringLiteral(" | "));
}

void compare(QStringList &problems, Engine e, const QString &what, const QList<Line> &got, const QList<Line> &expected)
{
    if (got == expected)
        return;
    problems << QStringLiteral("%1, %2:\n  read     %3\n  expected %4").arg(engineName(e), what, shown(got).left(1500), shown(expected).left(1500));
}

void onEveryEngine(const std::function<void(test::TestDb &, QStringList &)> &check)
{
    QStringList problems;
    for (const Engine e : engines()) {
        test::TestDb t(e);
        makeTable(t.db());
        check(t, problems);
    }
    for (const QString &p : problems)
        qWarning("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems, the first: %2").arg(problems.size()).arg(problems.value(0))));
}

QString refusalOf(const std::function<void()> &write)
{
    try {
        write();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// The child of aProcessThatDeclaredNothingWritesByTheRule: opens the
// company and writes 1.005 by the bulk load and 2.005 by the keyed update.
int writeUndeclared(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    Transaction tx(*db);
    BulkLoad load(*db, QStringLiteral("RECKONED"), {QStringLiteral("ID"), QStringLiteral("TWO")}, BulkLoad::Mode::Direct);
    load.beginRow(1);
    load.integer(1);
    load.number(Decimal::fromString(u"1.005"));
    load.finish();
    KeyedUpdate up(*db, QStringLiteral("RECKONED"), QStringLiteral("ID"), {QStringLiteral("TWO")}, QString());
    up.beginRow(2);
    up.number(Decimal::fromString(u"2.005"));
    up.finish();
    tx.commit();
    return 0;
}

class ReckoningTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sums per group, of every size (past fifteen digits too): ranked,
    // compared in HAVING, with the sign of their rounding taken in a derived
    // table, and reckoned on (a difference of sums, a product, a quotient).
    void sumsSortCompareAndReckonAsDecimals()
    {
        onEveryEngine([](test::TestDb &t, QStringList &problems) {
            const QList<Row> rows = writeRows(t.db(), 155);
            QMap<qint64, Decimal> sumA, sumB;
            for (const Row &r : rows) {
                sumA[r.group] += r.a;
                sumB[r.group] += r.b;
            }
            QList<qint64> ranked = sumA.keys();
            std::sort(ranked.begin(), ranked.end(), [&](qint64 x, qint64 y) { return sumA[x] != sumA[y] ? sumA[x] > sumA[y] : x < y; });
            QList<Line> byRank, above, signs, reckoned;
            const Decimal threshold = Decimal::fromString(u"1000000000000");
            for (const qint64 g : ranked)
                byRank << Line{Decimal(g), sumA[g]};
            for (auto it = sumA.cbegin(); it != sumA.cend(); ++it) {
                if (it.value() > threshold)
                    above << Line{Decimal(it.key())};
                const Decimal rounded = it.value().roundHalfAway(4);
                signs << Line{Decimal(it.key()), rounded.sign() < 0 ? -rounded : Decimal(), rounded.sign() > 0 ? rounded : Decimal()};
                reckoned << Line{Decimal(it.key()), it.value() - sumB[it.key()], (it.value() * Decimal::fromString(u"1.5")).roundHalfAway(2),
                                 (it.value() / Decimal(7)).roundHalfAway(4)};
            }
            const Engine e = t->engine();
            compare(problems, e, QStringLiteral("groups ranked by their sums"),
                    read(t.db(), QStringLiteral("SELECT G, SUM(A) FROM RECKONED GROUP BY G ORDER BY SUM(A) DESC, G")), byRank);
            compare(problems, e, QStringLiteral("groups ranked by a sum's alias"),
                    read(t.db(), QStringLiteral("SELECT G, COALESCE(SUM(A), 0) AS S FROM RECKONED GROUP BY G ORDER BY S DESC, G")), byRank);
            compare(problems, e, QStringLiteral("groups whose sum passes 10^12"),
                    read(t.db(), QStringLiteral("SELECT G FROM RECKONED GROUP BY G HAVING SUM(A) > ? ORDER BY G"), {QVariant::fromValue(threshold)}),
                    above);
            compare(problems, e, QStringLiteral("the debit and credit of a rounded sum"),
                    read(t.db(), QStringLiteral("SELECT n.G, CASE WHEN n.NET < 0 THEN 0 - n.NET ELSE 0 END, CASE WHEN n.NET > 0 THEN n.NET ELSE 0 END "
                                                "FROM (SELECT G, ROUND(SUM(A), 4) AS NET FROM RECKONED GROUP BY G) n ORDER BY n.G")),
                    signs);
            compare(problems, e, QStringLiteral("a difference, a product and a quotient of sums"),
                    read(t.db(), QStringLiteral("SELECT G, SUM(A) - SUM(B), ROUND(SUM(A) * 1.5, 2), ROUND(SUM(A) / 7, 4) FROM RECKONED GROUP BY G ORDER BY G")),
                    reckoned);
        });
    }

    // A row's product, quotient and difference, rounded at 0 to 9 places
    // once from the exact value, compared in WHERE and ranked by MIN/MAX of
    // the stored amounts.
    void rowReckoningsRoundOnceFromTheExactValue()
    {
        onEveryEngine([](test::TestDb &t, QStringList &problems) {
            const QList<Row> rows = writeRows(t.db(), 1550);
            QList<Line> products, quotients, differences, near, chained;
            QMap<qint64, std::pair<Decimal, Decimal>> extremes;
            for (const Row &r : rows) {
                products << Line{Decimal(r.id), (r.a * r.b).roundHalfAway(r.places)};
                if (r.a.abs() < Decimal(1000000))
                    chained << Line{Decimal(r.id), (r.a * Decimal(3) * r.b).roundHalfAway(r.places)};
                // (a quotient the server works out to sixteen digits, rounded again from them)
                if (r.a.abs() < Decimal(1000000))
                    quotients << Line{Decimal(r.id), (r.a / r.b).roundHalfAway(std::min(r.places, 4))};
                differences << Line{Decimal(r.id), r.a - r.b, Decimal((r.a - r.b).sign())};
                if (r.a - r.b > Decimal::fromString(u"0.0017"))
                    near << Line{Decimal(r.id)};
                auto [it, fresh] = std::pair{extremes.find(r.group), !extremes.contains(r.group)};
                if (fresh)
                    extremes.insert(r.group, {r.a, r.a});
                else
                    it.value() = {std::min(it.value().first, r.a), std::max(it.value().second, r.a)};
            }
            QList<Line> minMax;
            for (auto it = extremes.cbegin(); it != extremes.cend(); ++it)
                minMax << Line{Decimal(it.key()), it.value().first, it.value().second};
            const Engine e = t->engine();
            compare(problems, e, QStringLiteral("ROUND of a product at its row's places"),
                    read(t.db(), QStringLiteral("SELECT ID, ROUND(A * B, CAST(P AS INTEGER)) FROM RECKONED ORDER BY ID")), products);
            compare(problems, e, QStringLiteral("ROUND of a product of three factors"),
                    read(t.db(), QStringLiteral("SELECT ID, ROUND(A * 3 * B, CAST(P AS INTEGER)) FROM RECKONED WHERE ABS(A) < 1000000 ORDER BY ID")),
                    chained);
            compare(problems, e, QStringLiteral("ROUND of a quotient"),
                    read(t.db(), QStringLiteral("SELECT ID, ROUND(A / B, CASE WHEN P < 4 THEN CAST(P AS INTEGER) ELSE 4 END) FROM RECKONED "
                                                "WHERE ABS(A) < 1000000 ORDER BY ID")),
                    quotients);
            compare(problems, e, QStringLiteral("a difference and its sign"),
                    read(t.db(), QStringLiteral("SELECT ID, A - B, SIGN(A - B) FROM RECKONED ORDER BY ID")), differences);
            compare(problems, e, QStringLiteral("a difference compared in WHERE"),
                    read(t.db(), QStringLiteral("SELECT ID FROM RECKONED WHERE A - B > 0.0017 ORDER BY ID")), near);
            compare(problems, e, QStringLiteral("MIN and MAX of the amounts"),
                    read(t.db(), QStringLiteral("SELECT G, MIN(A), MAX(A) FROM RECKONED GROUP BY G ORDER BY G")), minMax);
        });
    }

    // The statements that showed the faults, each against its exact value.
    void statementsThatWentWrong_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a product of 17 digits rounded on its double to .84") << "SELECT ROUND(9724615 * 81.96284026, 2)" << "797057065.83";
        QTest::newRow("a difference past 2^22 read as 0.001699999") << "SELECT 4194304.0017 - 4194304" << "0.0017";
        QTest::newRow("the sign of a zero balance past 2^22 was -1") << "SELECT SIGN(4194304.0017 + 0.0023 - 4194304.004)" << "0";
        QTest::newRow("an average rate of 2,000,000 @ 1.005 and 1 @ 1.0049 was 1.01")
            << "SELECT ROUND((2000000 * 1.005 + 1 * 1.0049) / 2000001, 2)" << "1";
        QTest::newRow("a sum past 10^12 ranked above a larger one")
            << "SELECT g FROM (SELECT 1 AS g, 900000000000.1 AS a UNION ALL SELECT 1, 0.0235 UNION ALL SELECT 2, 1200000000000.5 "
               "UNION ALL SELECT 2, 0.0679) s GROUP BY g ORDER BY SUM(a) DESC LIMIT 1"
            << "2";
        QTest::newRow("a sum past 10^12 compared as greater than it is")
            << "SELECT g FROM (SELECT 1 AS g, 900000000000.1 AS a UNION ALL SELECT 1, 0.0235) s GROUP BY g HAVING SUM(a) > 1000000000000"
            << "";
        QTest::newRow("a worked-out arm of a compound sorted as a text")
            << "SELECT x FROM (SELECT 900000000000.1235 AS x UNION ALL SELECT 1200000000000.5679 - 2000000000000.0004) s ORDER BY x LIMIT 1"
            << "-799999999999.4325";
        QTest::newRow("a debit balance of 16 digits taken as a credit")
            << "SELECT CASE WHEN n.NET < 0 THEN 0 - n.NET ELSE 0 END FROM (SELECT ROUND(SUM(x), 4) AS NET FROM "
               "(SELECT -117616579411.84 AS x UNION ALL SELECT -0.0019) s) n"
            << "117616579411.8419";
    }
    void statementsThatWentWrong()
    {
        QFETCH(QString, select);
        QFETCH(QString, expected);
        onEveryEngine([&](test::TestDb &t, QStringList &problems) {
            const QList<Line> got = read(t.db(), select);
            const QList<Line> want = expected.isEmpty() ? QList<Line>{} : QList<Line>{Line{Decimal::fromString(expected)}};
            compare(problems, t->engine(), select, got, want);
        });
    }

    // Statements the file reckoned wrongly, refused or broke, each against
    // the server's answer: rows written first (";" between), then the
    // statement, {NUM} its numeric parameter and `binds` its values; the
    // rows read, "|" between, a blank between their values.
    void statementsAsTheServerAnswersThem_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QVariantList>("binds");
        QTest::addColumn<QString>("expected");
        const QVariantList none;
        const auto d = [](const char *v) { return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(v))); };
        QTest::newRow("a cast parameter of a whole number divides as a number, not toward zero")
            << "" << "SELECT 7 / {NUM}" << QVariantList{d("2")} << "3.5";
        QTest::newRow("a whole sum times a cast rate a day's interest")
            << "INSERT INTO RECKONED (ID, P) VALUES (1, 1), (2, 3)" << "SELECT ROUND(SUM(P) * 1000 * {NUM} / 100 / 365, 8) FROM RECKONED"
            << QVariantList{d("18")} << "1.97260274";
        QTest::newRow("a quotient by a NULLIF of a tiny number, its places from its divisor's")
            << "" << "SELECT ROUND(100 / NULLIF(0.0000001234, 0), 2)" << none << "810372771.47";
        QTest::newRow("NULLIF of a sum of sixteen digits keeps them")
            << "INSERT INTO RECKONED (ID, A) VALUES (1, 19999999999999.9), (2, 0.08)" << "SELECT NULLIF(SUM(A), 0) FROM RECKONED" << none
            << "19999999999999.98";
        QTest::newRow("MAX of a sixteen-digit sum, a ten-thousandth added")
            << "INSERT INTO RECKONED (ID, G, A) VALUES (1, 1, 123456789012.3), (2, 1, 0.0458), (3, 2, 5)"
            << "SELECT MAX(s) + 0.0001 FROM (SELECT G, SUM(A) AS s FROM RECKONED GROUP BY G) x" << none << "123456789012.3459";
        QTest::newRow("an average of its quotient's places times three million")
            << "INSERT INTO RECKONED (ID, A) VALUES (1, 0.1), (2, 0.2), (3, 0.4)" << "SELECT ROUND(AVG(A) * 3000000, 4) FROM RECKONED" << none
            << "700000";
        QTest::newRow("ordered by a result that holds a parameter")
            << "INSERT INTO RECKONED (ID, G, A) VALUES (1, 1, 5), (2, 2, 3), (3, 2, 4)"
            << "SELECT G, SUM(A) * {NUM} AS s FROM RECKONED GROUP BY G ORDER BY s DESC" << QVariantList{d("2")} << "2 14 | 1 10";
        QTest::newRow("a UNION ALL ordered by a worked-out column")
            << "INSERT INTO RECKONED (ID, A) VALUES (1, 5), (2, 7)"
            << "SELECT A * 2 AS v FROM RECKONED WHERE ID = 1 UNION ALL SELECT A + 1 FROM RECKONED WHERE ID = 2 ORDER BY v" << none
            << "8 | 10";
        QTest::newRow("columns named LAST, KEY and NO reckon as names")
            << "" << "SELECT LAST + 1, KEY * 2, NO - 1 FROM (SELECT 1 AS LAST, 2 AS KEY, 3 AS NO) x" << none << "2 4 2";
        QTest::newRow("a WITH's worked-out column of sixteen digits compared and ordered as a number")
            << "INSERT INTO RECKONED (ID, G, A) VALUES (1, 1, 19999999999999.9), (2, 1, 0.08), (3, 2, -5)"
            << "WITH w(g, tot) AS (SELECT G, SUM(A) FROM RECKONED GROUP BY G) SELECT g, tot FROM w WHERE tot < 30000000000000 ORDER BY tot"
            << none << "2 -5 | 1 19999999999999.98";
        QTest::newRow("an order number of nineteen digits found by its literal")
            << "INSERT INTO RECKONED (ID, ORDERNO) VALUES (1, 1234567890123456789), (2, 1234567890123456788)"
            << "SELECT ID FROM RECKONED WHERE ORDERNO = 1234567890123456789" << none << "1";
        QTest::newRow("order numbers past 64 bits found, ranged and ordered by their literals")
            << "INSERT INTO RECKONED (ID, ORDERNO) VALUES (1, 12345678901234567890), (2, 12345678901234567889), (3, 9223372036854775807), "
               "(4, 99999999999999999999), (5, 9300000000000000000), (6, 9300000000000000001)"
            << "SELECT ID, ORDERNO FROM RECKONED WHERE ORDERNO = 12345678901234567890 OR ORDERNO IN (99999999999999999999, 9300000000000000000, 5) "
               "OR ORDERNO BETWEEN 9223372036854775806 AND 9300000000000000000 ORDER BY ORDERNO DESC"
            << none << "4 99999999999999999999 | 1 12345678901234567890 | 5 9300000000000000000 | 3 9223372036854775807";
        QTest::newRow("an order number past 64 bits compared with a bound whole number and ranged")
            << "INSERT INTO RECKONED (ID, ORDERNO) VALUES (1, 12345678901234567890), (2, 7), (3, 12345678901234567891)"
            << "SELECT ID, MAX(ORDERNO) FROM RECKONED WHERE ORDERNO > {NUM} OR ORDERNO = ? OR ORDERNO = 7 GROUP BY ID ORDER BY MAX(ORDERNO)"
            << QVariantList{d("12345678901234567890"), d("12345678901234567890")} << "2 7 | 1 12345678901234567890 | 3 12345678901234567891";
        QTest::newRow("sums past 5.5 x 10^11 a ten-thousandth apart are unequal")
            << "INSERT INTO RECKONED (ID, G, A, B) SELECT n, 1, 50000000000.0001, CASE WHEN n = 12 THEN 50000000000.0002 ELSE "
               "50000000000.0001 END FROM (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 12) SELECT n FROM c) c"
            << "SELECT G, SUM(B) - SUM(A) FROM RECKONED GROUP BY G HAVING SUM(A) <> SUM(B)" << none << "1 0.0001";
        QTest::newRow("a sum of bound products crossing 1.7 x 10^20 on its way, divided")
            << "INSERT INTO RECKONED (ID, A) VALUES (1, 99999999999999.9), (2, 99999999999999.9)"
            << "SELECT ROUND(SUM(A * {NUM}) / 7, 2) FROM RECKONED" << QVariantList{d("1000000")} << "28571428571428542857.14";
        QTest::newRow("a product of three thirteen-digit amounts worked out past 10^20")
            << "INSERT INTO RECKONED (ID, A, B, C) VALUES (1, 1234567890123.45, 9876543210987.65, 1111111111111.11)"
            << "SELECT ROUND(A * B * C / (B * C), 2), ROUND(A * B * C / 1000000000000000000000000, 0) FROM RECKONED" << none
            << "1234567890123.45 13548070126336";
    }
    void statementsAsTheServerAnswersThem()
    {
        QFETCH(QString, rows);
        QFETCH(QString, select);
        QFETCH(QVariantList, binds);
        QFETCH(QString, expected);
        onEveryEngine([&](test::TestDb &t, QStringList &problems) {
            for (const QString &r : rows.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                t->exec(r);
            const QString sql = QString(select).replace(QLatin1String("{NUM}"), t->dialect().numericParam());
            QStringList got;
            try {
                RowReader q(t.db(), sql, binds);
                while (q.next()) {
                    QStringList cells;
                    for (int i = 0; i < q.columnCount(); ++i)
                        cells << (q.isNull(i) ? QStringLiteral("null") : q.decimal(i)->toString());
                    got << cells.join(QLatin1Char(' '));
                }
            } catch (const std::exception &e) {
                got = QStringList{QStringLiteral("refused: ") + QString::fromUtf8(e.what())};
            }
            if (got.join(QStringLiteral(" | ")) != expected)
                problems << QStringLiteral("%1, %2:\n  read     %3\n  expected %4").arg(engineName(t->engine()), sql, got.join(QStringLiteral(" | ")), expected);
            // as an operator types it into the query builder, on a connection of its own
            if (!binds.isEmpty())
                return;
            QStringList typed;
            for (const QVariantList &row : runReadOnly(t.db(), sql, [](const QList<ReadSource> &) {}).rows) {
                QStringList cells;
                for (const QVariant &v : row)
                    cells << (v.isNull() ? QStringLiteral("null") : Decimal::fromVariant(v).toString());
                typed << cells.join(QLatin1Char(' '));
            }
            if (typed.join(QStringLiteral(" | ")) != expected)
                problems << QStringLiteral("%1, typed, %2:\n  read     %3\n  expected %4").arg(engineName(t->engine()), sql, typed.join(QStringLiteral(" | ")), expected);
        });
    }

    // Every path that writes a number: a bound value (as a Decimal and as
    // its text), a value a statement works out (INSERT ... SELECT, UPDATE
    // SET), the bulk load in each of its modes and the keyed update. A
    // value the company file cannot keep is refused there in one set of
    // words naming the column and the value, and nothing of it is kept; the
    // server keeps it. A column of two places keeps two, on every engine.
    void everyWriteKeepsTheNumberOrRefusesIt_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *p : {"bound", "bound text", "insert select", "update", "bulk direct", "bulk staged", "bulk grouped", "keyed update"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void everyWriteKeepsTheNumberOrRefusesIt()
    {
        QFETCH(QString, path);
        onEveryEngine([&](test::TestDb &t, QStringList &problems) {
            Database &db = t.db();
            // (where the keyed update loads a work table, it is the bulk load's)
            if (path == QLatin1String("keyed update") && KeyedUpdate::loadsWorkTable(db))
                return;
            db.exec(QStringLiteral("INSERT INTO RECKONED (ID, G, A, TWO) VALUES (1, 0, 0, 0)"));
            // writes `v` to column `column` of row 1 by the path under test
            const auto write = [&](const QString &column, const Decimal &v) {
                Transaction tx(db);
                if (path == QLatin1String("bound") || path == QLatin1String("bound text")) {
                    const QVariant bound = path == QLatin1String("bound") ? QVariant::fromValue(v) : QVariant(v.toString());
                    db.exec(QStringLiteral("UPDATE RECKONED SET %1 = ? WHERE ID = 1").arg(column), {bound});
                } else if (path == QLatin1String("insert select")) {
                    db.exec(QStringLiteral("DELETE FROM RECKONED WHERE ID = 1"));
                    db.exec(QStringLiteral("INSERT INTO RECKONED (ID, G, %1) SELECT 1, 0, SUM(x) FROM (SELECT %2 AS x UNION ALL SELECT 0) s")
                                .arg(column, db.dialect().numericParam()),
                            {QVariant::fromValue(v)});
                } else if (path == QLatin1String("update")) {
                    // its fraction first, then its whole part added to it
                    const Decimal whole = v.truncate(0);
                    db.exec(QStringLiteral("UPDATE RECKONED SET %1 = ? WHERE ID = 1").arg(column), {QVariant::fromValue(v - whole)});
                    db.exec(QStringLiteral("UPDATE RECKONED SET %1 = %1 + ? WHERE ID = 1").arg(column), {QVariant::fromValue(whole)});
                } else if (path.startsWith(QLatin1String("bulk"))) {
                    db.exec(QStringLiteral("DELETE FROM RECKONED WHERE ID = 1"));
                    const BulkLoad::Mode mode = path.endsWith(QLatin1String("direct")) ? BulkLoad::Mode::Direct
                                                : path.endsWith(QLatin1String("staged")) ? BulkLoad::Mode::Staged
                                                                                          : BulkLoad::Mode::Grouped;
                    BulkLoad load(db, QStringLiteral("RECKONED"), {QStringLiteral("ID"), QStringLiteral("G"), column}, mode);
                    load.beginRow(1);
                    load.integer(1);
                    load.integer(0);
                    load.number(v);
                    load.finish();
                } else {
                    KeyedUpdate up(db, QStringLiteral("RECKONED"), QStringLiteral("ID"), {column}, QString());
                    up.beginRow(1);
                    up.number(v);
                    up.finish();
                }
                tx.commit();
            };
            const auto stored = [&](const QString &column) { return read(db, QStringLiteral("SELECT %1 FROM RECKONED WHERE ID = 1").arg(column)); };
            const QString where = engineName(db.engine()) + QStringLiteral(", ") + path;

            // sixteen digits: kept by the server, refused by the file in its words, the row as it was
            const Decimal sixteen = Decimal::fromString(u"569676967236.0421");
            const QString refused = refusalOf([&] { write(QStringLiteral("A"), sixteen); });
            const QList<Line> after = stored(QStringLiteral("A"));
            if (db.engine() == Engine::Sqlite) {
                if (!refused.contains(QLatin1String(DbError::kFileLimitReached)) || !refused.contains(QLatin1String("column A"))
                    || !refused.contains(sixteen.toString()))
                    problems << where + QStringLiteral(": 569676967236.0421 was not refused in the file's words: ") + (refused.isEmpty() ? shown(after) : refused);
                else if (after != QList<Line>{Line{Decimal()}})
                    problems << where + QStringLiteral(": the refused write left ") + shown(after);
            } else if (!refused.isEmpty() || after != QList<Line>{Line{sixteen}}) {
                problems << where + QStringLiteral(": the server did not keep 569676967236.0421: ") + refused + shown(after);
            }
            // four places into a column of two: rounded as the server rounds
            const QString rounding = refusalOf([&] { write(QStringLiteral("TWO"), Decimal::fromString(u"90853567.0050")); });
            if (!rounding.isEmpty() || stored(QStringLiteral("TWO")) != QList<Line>{Line{Decimal::fromString(u"90853567.01")}})
                problems << where + QStringLiteral(": 90853567.005 into two places: ") + rounding + shown(stored(QStringLiteral("TWO")));
            // past the column's digits: refused on every engine, naming the column
            const QString past = refusalOf([&] { write(QStringLiteral("TWO"), Decimal::fromString(u"123456789012345")); });
            if (past.isEmpty())
                problems << where + QStringLiteral(": 15 whole digits in a column of 14 were written");
        });
    }

    // The write rule is the company file's own, in every connection from
    // its opening: each table's places as the file declares them (a table
    // no declaration of the program's made, a temporary table by its own
    // before a file table of its name), the table's own order of columns,
    // every way a statement writes (a SELECT *, a row of values), and by
    // the table as it is now where the statement was written before (for a
    // table since made again, for another file's table of the name).
    void theWriteRuleIsTheFilesOwn_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a table made by the file's words alone")
            << "CREATE TABLE HANDMADE (ID INTEGER, V NUMERIC REAL(14,2))" << "INSERT INTO HANDMADE VALUES (1, 1.005)"
            << "SELECT V FROM HANDMADE" << "1.01";
        QTest::newRow("a temporary table by its own places")
            << "CREATE TEMP TABLE RECKONED (ID INTEGER, TWO NUMERIC REAL(16,4))" << "INSERT INTO RECKONED (ID, TWO) VALUES (1, 1.00005)"
            << "SELECT TWO FROM RECKONED" << "1.0001";
        QTest::newRow("the file's table beside a temporary one of its name")
            << "CREATE TEMP TABLE RECKONED (ID INTEGER, TWO NUMERIC REAL(16,4))" << "INSERT INTO main.RECKONED (ID, TWO) VALUES (1, 1.00005)"
            << "SELECT TWO FROM main.RECKONED" << "1";
        QTest::newRow("a row without its columns in the table's own order")
            << "CREATE TABLE TWOCOLS (B NUMERIC REAL(14,4), A NUMERIC REAL(14,2))" << "INSERT INTO TWOCOLS VALUES (1.00005, 1.005)"
            << "SELECT B, A FROM TWOCOLS" << "1.0001 1.01";
        QTest::newRow("INSERT ... SELECT *")
            << "CREATE TABLE WIDE (V NUMERIC REAL(18,6)); INSERT INTO WIDE VALUES (1.123456); CREATE TABLE NARROW (V NUMERIC REAL(14,2))"
            << "INSERT INTO NARROW SELECT * FROM WIDE" << "SELECT V FROM NARROW" << "1.12";
        QTest::newRow("UPDATE ... SET (a, b) = (values)")
            << "INSERT INTO RECKONED (ID) VALUES (1)" << "UPDATE RECKONED SET (TWO, A) = (1.005, 2.0000000005) WHERE ID = 1"
            << "SELECT TWO, A FROM RECKONED" << "1.01 2.000000001";
        QTest::newRow("UPDATE ... SET (a, b) = (SELECT ...)")
            << "INSERT INTO RECKONED (ID) VALUES (1)" << "UPDATE RECKONED SET (TWO, A) = (SELECT 1.005, 2.0000000005) WHERE ID = 1"
            << "SELECT TWO, A FROM RECKONED" << "1.01 2.000000001";
        QTest::newRow("the same statement after its table is made again with other places")
            << "CREATE TABLE REMADE (V NUMERIC REAL(14,4)); INSERT INTO REMADE VALUES (1.005); DROP TABLE REMADE; "
               "CREATE TABLE REMADE (V NUMERIC REAL(14,2))"
            << "INSERT INTO REMADE VALUES (1.005)" << "SELECT V FROM REMADE" << "1.01";
        QTest::newRow("the same statement written first for another file, its table of other places")
            << "elsewhere: CREATE TABLE TWOFILES (ID INTEGER, V NUMERIC REAL(14,4)) | CREATE TABLE TWOFILES (ID INTEGER, V NUMERIC REAL(14,2))"
            << "INSERT INTO TWOFILES VALUES (1, 1.005)" << "SELECT V FROM TWOFILES" << "1.01";
        QTest::newRow("a number column of an earlier release (REAL alone) keeps what a double holds")
            << "CREATE TABLE BARE (V REAL)" << "INSERT INTO BARE VALUES (1.005)" << "SELECT V FROM BARE" << "1.005";
    }
    void theWriteRuleIsTheFilesOwn()
    {
        QFETCH(QString, setup);
        QFETCH(QString, write);
        QFETCH(QString, read);
        QFETCH(QString, expected);
        // "elsewhere: <setup> | <setup>": the write runs first on another
        // company's file, made by the first part
        if (setup.startsWith(QLatin1String("elsewhere: "))) {
            test::TestDb other(Engine::Sqlite);
            const QStringList parts = setup.mid(11).split(QLatin1String(" | "));
            other->exec(parts[0]);
            other->exec(write);
            setup = parts[1];
        }
        test::TestDb t(Engine::Sqlite);
        makeTable(t.db());
        for (const QString &s : setup.split(QLatin1Char(';')))
            t->exec(s.trimmed());
        t->exec(write);
        QStringList got;
        for (const Line &l : reckoningtest::read(t.db(), read))
            for (const auto &c : l)
                got << (c ? c->toString() : QStringLiteral("null"));
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
        // past the column, or past what the file keeps: refused, whatever the table
        if (write.contains(QLatin1String("1.005"))) {
            const QString past = QString(write).replace(QLatin1String("1.005"), QLatin1String("123456789012345678.005"));
            const QString refused = refusalOf([&] { t->exec(past); });
            QVERIFY2(refused.contains(QLatin1String(DbError::kFileLimitReached)) || refused.contains(QLatin1String("too large a number")),
                     qPrintable(past + QStringLiteral(": ") + refused));
        }
    }

    // What is no decimal keeps the engine's own reckoning, as any client of
    // the file reckons it: a text's head, a date's text, julianday's
    // doubles, whole numbers; read on the program's connection and by the
    // standard engine alone, the same.
    void theEnginesOwnReckoningStays_data()
    {
        QTest::addColumn<QString>("select");
        for (const char *s : {"SELECT '12abc' + 1", "SELECT '2025-06-16' + 1", "SELECT NOTE * 2 FROM RECKONED",
                              "SELECT julianday('2025-06-16 10:30:01') - julianday('2025-01-01')",
                              "SELECT (julianday('2025-06-16 10:30:01') - julianday('2025-01-01')) * 24",
                              "SELECT CAST(julianday('2025-06-16 10:30:01') - julianday('2025-01-01') AS INTEGER)",
                              "SELECT 7 / 2, 7 % 3, -7 / 2, 9223372036854775807 - 1", "SELECT '3' || 4, 5 || '6'", "SELECT length(NOTE) * 3 FROM RECKONED",
                              "SELECT '{\"a\": 2}' ->> '$.a' * 3"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void theEnginesOwnReckoningStays()
    {
        QFETCH(QString, select);
        test::TestDb t(Engine::Sqlite);
        makeTable(t.db());
        t->exec(QStringLiteral("INSERT INTO RECKONED (ID, NOTE) VALUES (1, '12.5abc')"));
        // a number as the engine writes it: fifteen significant digits
        const auto number = [](QString text) {
            WideNumber n;
            const QByteArray b = text.toLatin1();
            if (!WideNumber::parse(b.constData(), int(b.size()), n))
                return text;
            n.normalize();
            char out[WideNumber::kTextRoom];
            return QString::fromLatin1(out, n.write(out));
        };
        QStringList ours;
        for (Query q = t->query(select); q.next();) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i)
                cells << number(q.value(i).metaType().id() == QMetaType::Double ? QString::number(q.value(i).toDouble(), 'g', 15) : q.text(i));
            ours << cells.join(QLatin1Char(' '));
        }
        QStringList plain;
        for (const QString &row : test::plainSqlite(t.source().path, select)) {
            QStringList cells;
            for (const QString &c : row.split(QLatin1Char(' ')))
                cells << number(c);
            plain << cells.join(QLatin1Char(' '));
        }
        QCOMPARE(ours, plain);
    }

    // A process that declared nothing (it ran no schema check, made no
    // table) writes by the file's rule all the same: its bulk load and its
    // keyed update round to the places the file declares.
    void aProcessThatDeclaredNothingWritesByTheRule()
    {
        test::TestDb t(Engine::Sqlite);
        makeTable(t.db());
        t->exec(QStringLiteral("INSERT INTO RECKONED (ID, TWO) VALUES (2, 0)"));
        QString told;
        QCOMPARE(test::runChild(QStringList{QStringLiteral("writeUndeclared")} + t.childArgs(), &told), 0);
        QCOMPARE(shown(read(t.db(), QStringLiteral("SELECT ID, TWO FROM RECKONED ORDER BY ID"))), QStringLiteral("1 1.01 | 2 2.01"));
    }

    // Every statement the tests run is read back as the file runs it (the
    // check the watch of the writes runs too): the words as written but for
    // the file's functions, or the statement is refused. The check tells a
    // cast dropped, an operator lost, a sum regrouped; it takes what the
    // writing puts around a statement.
    void theReadingBackTellsAStatementChanged_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("rewritten");
        QTest::addColumn<bool>("faithful");
        QTest::newRow("a cast kept") << "SELECT 7 / CAST(? AS REAL)" << "SELECT kovra_divided(7, kovra_real(?), 0, -1) AS \"7 / CAST(? AS REAL)\"" << true;
        QTest::newRow("a cast dropped") << "SELECT 7 / CAST(? AS REAL)" << "SELECT kovra_divided(7, ?) AS \"7 / CAST(? AS REAL)\"" << false;
        QTest::newRow("a name's operator lost") << "SELECT LAST + 1 FROM T" << "SELECT LAST 1 FROM T" << false;
        QTest::newRow("a difference regrouped") << "SELECT A - B - C FROM T" << "SELECT kovra_minus(A, kovra_minus(B, C)) AS \"A - B - C\" FROM T" << false;
        QTest::newRow("a difference of three terms") << "SELECT A - B - C FROM T" << "SELECT kovra_plus(A, kovra_minus(B), kovra_minus(C)) AS \"A - B - C\" FROM T" << true;
        QTest::newRow("a result's name lost") << "SELECT SUM(A) FROM T" << "SELECT kovra_sum_r(A, 4) FROM T" << false;
        QTest::newRow("a compound ordered by a key")
            << "SELECT A AS v FROM T UNION ALL SELECT B FROM T ORDER BY v"
            << "SELECT * FROM (SELECT kovra_value(A) AS v FROM T UNION ALL SELECT B FROM T) ORDER BY kovra_key(\"V\")" << true;
        QTest::newRow("a compound ordered by another column")
            << "SELECT A AS v, B AS w FROM T UNION ALL SELECT B, A FROM T ORDER BY v"
            << "SELECT * FROM (SELECT A AS v, B AS w FROM T UNION ALL SELECT B, A FROM T) ORDER BY kovra_key(\"W\")" << false;
        QTest::newRow("SELECT * written by its place")
            << "INSERT INTO T SELECT * FROM U"
            << "INSERT INTO T WITH kovra_rows(k1) AS (SELECT * FROM U) SELECT kovra_put(k1, 2, 12, 'V') FROM kovra_rows" << true;
    }
    void theReadingBackTellsAStatementChanged()
    {
        QFETCH(QString, original);
        QFETCH(QString, rewritten);
        QFETCH(bool, faithful);
        const QString why = reckon::unfaithful(original, rewritten);
        QVERIFY2(why.isEmpty() == faithful, qPrintable(why.isEmpty() ? QStringLiteral("taken as faithful") : why));
    }

    // The watch every test runs under: a number that reaches the company
    // file around the write rule (here a text of sixteen digits written by
    // the engine's own interface) fails the next statement, and so the
    // transaction, naming the table, the column and the value.
    void aNumberWrittenAroundTheRuleIsCaught()
    {
        test::TestDb t(Engine::Sqlite);
        makeTable(t.db());
        Transaction tx(t.db());
        sqlite3 *h = sqliteHandle(t.db());
        QCOMPARE(sqlite3_exec(h, "INSERT INTO RECKONED (ID, A) VALUES (9, '569676967236.0421')", nullptr, nullptr, nullptr), SQLITE_OK);
        const QString caught = refusalOf([&] { t->exec(QStringLiteral("SELECT 1")); });
        QVERIFY2(caught.contains(QLatin1String("around its write rule")) && caught.contains(QLatin1String("RECKONED.A 569676967236.04")),
                 qPrintable(caught));
    }
};

} // namespace reckoningtest

using reckoningtest::ReckoningTest;
KOVRA_CHILD(writeUndeclared, reckoningtest::writeUndeclared)
KOVRA_TEST(ReckoningTest)
#include "ReckoningTest.moc"
