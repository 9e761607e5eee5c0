#include "DecimalDigits.h"
#include "TestDb.h"
#include "TestMain.h"

#include "db/ReadOnlyQuery.h"
#include "db/RowReader.h"
#include "db/SchemaRunner.h"

#include <QRandomGenerator>
#include <QTest>

#include <functional>
#include <optional>

using namespace kovra;
using namespace kovra::db;
using kovra::test::significantDigits;

// What a number is on each engine, as the program reads it: a server's
// numeric is the decimal it holds; a company file's is a binary double, which
// holds a decimal of up to 15 significant digits exactly and is read as that
// decimal, and of more digits as the decimal of 15 digits nearest it. Every
// sum, ROUND and TRUNC is then the exact decimal result over those decimals,
// read alike through each of the program's readers: the generic query
// (db::Query, Decimal::fromVariant), the row reader (db::RowReader) and the
// query builder's own connection (runReadOnly).
namespace {

// The decimal of 15 significant digits nearest `v`; nothing where `v` lies
// half way between two (a value the property leaves aside).
std::optional<Decimal> fifteenDigits(double v)
{
    if (v == 0)
        return Decimal();
    const QString wide = QString::asprintf("%.30e", v);
    if (wide.mid(wide.indexOf(QLatin1Char('.')) + 15, 16).startsWith(QLatin1String("5000000000000000")))
        return std::nullopt;
    const QString e = QString::asprintf("%.14e", v);
    const int at = int(e.indexOf(QLatin1Char('e')));
    const bool negative = e.startsWith(QLatin1Char('-'));
    const QString digits = e.left(at).remove(QLatin1Char('.')).remove(QLatin1Char('-'));
    const int exponent = e.mid(at + 1).toInt();
    QString plain;
    if (exponent >= 14)
        plain = digits + QString(exponent - 14, QLatin1Char('0'));
    else if (exponent >= 0)
        plain = digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
    else
        plain = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    return Decimal::fromString(negative ? QLatin1Char('-') + plain : plain);
}

// A value of `whole` whole digits (0: below 1) and exactly `places` places.
Decimal randomValue(QRandomGenerator &rnd, int whole, int places)
{
    QString text = whole == 0 ? QStringLiteral("0") : QString::number(1 + rnd.bounded(9));
    for (int i = 1; i < whole; ++i)
        text += QString::number(rnd.bounded(10));
    if (places > 0) {
        text += QLatin1Char('.');
        for (int i = 1; i < places; ++i)
            text += QString::number(rnd.bounded(10));
        text += QString::number(1 + rnd.bounded(9));
    }
    return Decimal::fromString(rnd.bounded(2) ? QLatin1Char('-') + text : text);
}

// As randomValue, with no more places than leave it fifteen digits, the
// most a company file keeps (it refuses a value past them).
Decimal fileValue(QRandomGenerator &rnd, int whole, int places)
{
    return randomValue(rnd, whole, std::max(0, std::min(places, Decimal::kDoubleDigits - std::max(whole, 1))));
}

QString engineName(Engine e) { return e == Engine::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"); }

QList<Engine> engines()
{
    QList<Engine> out{Engine::Sqlite};
    if (test::TestDb::available(Engine::Postgres))
        out << Engine::Postgres;
    return out;
}

// The values of a table of numbers (whole digits to 14, places to 8) and the
// decimals the engine holds of them.
void makeNumberTable(test::TestDb &t)
{
    TableDecl w;
    w.name = QStringLiteral("NUMBER_RULE");
    w.columns = {Column::integer(QStringLiteral("ID")), Column::integer(QStringLiteral("GRP")), Column::integer(QStringLiteral("P")),
                 Column::numeric(QStringLiteral("X"), 24, 8), Column::numeric(QStringLiteral("Y"), 24, 8),
                 Column::numeric(QStringLiteral("A"), 24, 8), Column::numeric(QStringLiteral("B"), 24, 8),
                 Column::numeric(QStringLiteral("R"), 24, 8), Column::numeric(QStringLiteral("T"), 24, 8),
                 Column::numeric(QStringLiteral("AB"), 24, 8)};
    ensureTable(t.db(), w);
}

// The decimal each stored value of `column` is, by ID: on a server the value
// itself, on a company file that of the double it keeps. Nothing for a double
// half way between two decimals of 15 digits; a null is left out.
QMap<qint64, std::optional<Decimal>> heldValues(Database &db, const QString &column)
{
    QMap<qint64, std::optional<Decimal>> out;
    for (Query q = db.query(QStringLiteral("SELECT ID, %1 FROM NUMBER_RULE WHERE %1 IS NOT NULL").arg(column)); q.next();) {
        const QVariant v = q.value(1);
        out.insert(q.integer(0), v.typeId() == QMetaType::Double ? fifteenDigits(v.toDouble()) : Decimal::fromVariant(v));
    }
    return out;
}

// A statement's rows (a first column as their key, then the numbers), as
// each of the program's readers reads them; an error in place of the rows.
struct Reading {
    QString reader;
    QList<QList<std::optional<Decimal>>> rows;
    QString error;
};

QList<Reading> readEveryWay(Database &db, const QString &sql)
{
    QList<Reading> out;
    const auto attempt = [&](const QString &reader, const std::function<void(Reading &)> &read) {
        Reading r{reader, {}, {}};
        try {
            read(r);
        } catch (const std::exception &e) {
            r.error = QString::fromUtf8(e.what());
        }
        out << r;
    };
    const auto fromVariant = [](const QVariant &v) { return v.isNull() ? std::nullopt : std::optional<Decimal>(Decimal::fromVariant(v)); };
    attempt(QStringLiteral("db::Query"), [&](Reading &r) {
        for (Query q = db.query(sql); q.next();) {
            QList<std::optional<Decimal>> row;
            for (int i = 0; i < q.columnCount(); ++i)
                row << fromVariant(q.value(i));
            r.rows << row;
        }
    });
    attempt(QStringLiteral("db::RowReader"), [&](Reading &r) {
        RowReader q(db, sql);
        while (q.next()) {
            QList<std::optional<Decimal>> row;
            for (int i = 0; i < q.columnCount(); ++i)
                row << q.decimal(i);
            r.rows << row;
        }
    });
    attempt(QStringLiteral("the query builder"), [&](Reading &r) {
        for (const QVariantList &v : runReadOnly(db, sql, [](const QList<ReadSource> &) {}).rows) {
            QList<std::optional<Decimal>> row;
            for (const QVariant &x : v)
                row << fromVariant(x);
            r.rows << row;
        }
    });
    return out;
}

QString shown(const std::optional<Decimal> &d) { return d ? d->toString() : QStringLiteral("null"); }

// Compares every reading of `sql` with `expected` (rows by their order, the
// first column their key); one line per wrong value, at most a few per reader.
void compareReadings(Database &db, const QString &what, const QString &sql, const QList<QList<std::optional<Decimal>>> &expected,
                     QStringList &problems)
{
    for (const Reading &r : readEveryWay(db, sql)) {
        const QString where = QStringLiteral("%1, %2 through %3").arg(engineName(db.engine()), what, r.reader);
        if (!r.error.isEmpty()) {
            problems << where + QStringLiteral(": ") + r.error;
            continue;
        }
        if (r.rows.size() != expected.size()) {
            problems << where + QStringLiteral(": %1 rows, %2 expected").arg(r.rows.size()).arg(expected.size());
            continue;
        }
        int wrong = 0;
        for (int n = 0; n < expected.size(); ++n)
            for (int i = 1; i < expected.at(n).size(); ++i)
                if (r.rows.at(n).value(i) != expected.at(n).at(i) && ++wrong <= 3)
                    problems << where + QStringLiteral(": row %1 (key %2) column %3 reads %4, the exact value is %5")
                                            .arg(n + 1)
                                            .arg(shown(expected.at(n).at(0)))
                                            .arg(i + 1)
                                            .arg(shown(r.rows.at(n).value(i)), shown(expected.at(n).at(i)));
        if (wrong > 3)
            problems << where + QStringLiteral(": %1 wrong values in all").arg(wrong);
    }
}

void insertRow(Database &db, qint64 id, qint64 group, const Decimal &x, const std::optional<Decimal> &y = std::nullopt)
{
    db.exec(QStringLiteral("INSERT INTO NUMBER_RULE (ID, GRP, X, Y) VALUES (?, ?, ?, ?)"),
            {id, group, x.toVariant(), y ? y->toVariant() : QVariant()});
}

// Runs `check` on a company of each engine at hand, with the table of
// numbers made, and fails naming every problem found (a line each: Qt Test
// shortens a long message).
void onEveryEngine(const std::function<void(test::TestDb &, QStringList &)> &check)
{
    QStringList problems;
    for (const Engine engine : engines()) {
        test::TestDb t(engine);
        makeNumberTable(t);
        check(t, problems);
    }
    for (const QString &p : problems)
        qWarning("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems, the first: %2").arg(problems.size()).arg(problems.value(0))));
}

} // namespace

class NumberRuleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The statements that showed the fault, each through every reader (a
    // first column of 0 stands for the key every statement here leads with).
    void statementsGiveTheExactDecimal_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three amounts past 2^30 summed to 1.52587890625e-05")
            << "SELECT 0, SUM(x) FROM (SELECT 248709094989.7632 AS x UNION ALL SELECT 122163476103.666 UNION ALL SELECT -370872571093.4292) s"
            << "0";
        QTest::newRow("eight places summed as the six-place decimal near them") << "SELECT 0, SUM(x) FROM (SELECT 1.00000004 AS x) s"
                                                                                << "1.00000004";
        QTest::newRow("eight places twice summed to 0")
            << "SELECT 0, SUM(x) FROM (SELECT 0.00000006 AS x UNION ALL SELECT 0.00000006) s" << "0.00000012";
        QTest::newRow("eight places that cancel summed to -9.99999993922529e-09")
            << "SELECT 0, SUM(x) FROM (SELECT 0.12345678 AS x UNION ALL SELECT 0.87654321 UNION ALL SELECT -0.99999999) s" << "0";
        QTest::newRow("a rounded product of two prices was 20718.168268999998")
            << "SELECT 0, ROUND(156.37438 * 132.49081, 6)" << "20718.168269";
        QTest::newRow("a rounded product compared unequal to the stored amount")
            << "SELECT 0, CASE WHEN ROUND(156.37438 * 132.49081, 6) = X THEN 1 ELSE 0 END FROM NUMBER_RULE" << "1";
        QTest::newRow("a tie past 10^9 rounded down") << "SELECT 0, ROUND(52893118646.085, 2)" << "52893118646.09";
        QTest::newRow("a negative tie past 10^9 rounded toward zero") << "SELECT 0, ROUND(-39145930361.745, 2)" << "-39145930361.75";
        QTest::newRow("a one-line sum past 10^9 printed a paisa off") << "SELECT 0, ROUND(SUM(x), 2) FROM (SELECT 52893118646.085 AS x) s"
                                                                     << "52893118646.09";
        QTest::newRow("a sum of 16 digits rounded on its double")
            << "SELECT 0, ROUND(SUM(x), 2) FROM (SELECT 153521980415.8 AS x UNION ALL SELECT 0.0048) s" << "153521980415.8";
        QTest::newRow("a net position of two sums past 2^30 a paisa off")
            << "SELECT 0, SUM(x) FROM (SELECT 3002728035.26 AS x UNION ALL SELECT -3002630400) s" << "97635.26";
        QTest::newRow("a truncated amount of 15 digits past 10^11") << "SELECT 0, TRUNC(123456789012.459, 2)" << "123456789012.45";
    }
    void statementsGiveTheExactDecimal()
    {
        QFETCH(QString, select);
        QFETCH(QString, expected);
        onEveryEngine([&](test::TestDb &t, QStringList &problems) {
            insertRow(t.db(), 1, 0, Decimal::fromString(u"20718.168269"));
            compareReadings(t.db(), select, select, {{Decimal(), Decimal::fromString(expected)}}, problems);
        });
    }

    // Numbers of every size to 10^14 and of 0 to 8 places read back as the
    // decimal the engine holds of them.
    void aStoredNumberReadsBackAsTheDecimalItHolds()
    {
        onEveryEngine([&](test::TestDb &t, QStringList &problems) {
            QRandomGenerator rnd(147);
            QMap<qint64, Decimal> written;
            {
                Transaction tx(t.db());
                qint64 id = 0;
                for (int whole = 0; whole <= 14; ++whole)
                    for (int places = 0; places <= 8; ++places)
                        for (int n = 0; n < 3; ++n) {
                            const Decimal value = randomValue(rnd, whole, places);
                            // a company file keeps fifteen digits: past them it refuses the value in words
                            if (t.db().engine() == Engine::Sqlite && !value.heldByDouble()) {
                                try {
                                    insertRow(t.db(), ++id, 0, value);
                                    problems << QStringLiteral("SQLite: %1 was written, not refused").arg(value.toString());
                                } catch (const DbError &e) {
                                    if (!e.text().contains(QLatin1String(DbError::kFileLimitReached)) || !e.text().contains(value.toString()))
                                        problems << QStringLiteral("SQLite: %1 was refused in other words: %2").arg(value.toString(), e.text());
                                }
                                continue;
                            }
                            written.insert(++id, value);
                            insertRow(t.db(), id, 0, value);
                        }
                tx.commit();
            }
            QList<QList<std::optional<Decimal>>> expected;
            const auto held = heldValues(t.db(), QStringLiteral("X"));
            for (auto it = held.cbegin(); it != held.cend(); ++it) {
                if (!it.value())
                    continue; // half way between two decimals of 15 digits
                const Decimal &value = written.value(it.key());
                // what a company file keeps is the value
                if (*it.value() != value)
                    problems << QStringLiteral("%1: %2 was stored as another number, %3").arg(engineName(t.db().engine()), value.toString(),
                                                                                             it.value()->toString());
                expected << QList<std::optional<Decimal>>{Decimal(it.key()), *it.value()};
            }
            QStringList ids;
            for (const auto &row : expected)
                ids << row.at(0)->toString();
            compareReadings(t.db(), QStringLiteral("stored numbers"),
                            QStringLiteral("SELECT ID, X FROM NUMBER_RULE WHERE ID IN (%1) ORDER BY ID").arg(ids.join(QLatin1Char(','))), expected,
                            problems);
        });
    }

    // SUM, as an aggregate, per group and over windows (running, sliding,
    // and over peers), is the exact sum of the decimals it adds, whatever
    // their size and places; so is a sum of differences of two amounts.
    void everySumIsTheExactSumOfWhatItAdds()
    {
        onEveryEngine([&](test::TestDb &t, QStringList &problems) {
            QRandomGenerator rnd(20250616);
            constexpr int kRows = 240, kGroups = 7;
            {
                Transaction tx(t.db());
                for (int id = 1; id <= kRows; ++id) {
                    const int places = int(rnd.bounded(9u)), whole = int(rnd.bounded(15u));
                    const Decimal x = fileValue(rnd, whole, places);
                    // a second amount, as a debit beside a credit: of the same
                    // places, much smaller, the two of 15 digits at most
                    std::optional<Decimal> y;
                    if (whole >= 2 && whole + places <= 15 && rnd.bounded(2u)) {
                        y = randomValue(rnd, whole - 2, places);
                        if (significantDigits(x - *y) > 15)
                            y.reset();
                    }
                    insertRow(t.db(), id, id % kGroups, x, y);
                }
                tx.commit();
            }
            const auto xs = heldValues(t.db(), QStringLiteral("X")), ys = heldValues(t.db(), QStringLiteral("Y"));
            // the rows whose amounts are decimals the engine holds (not half way between two)
            QList<int> ids;
            QStringList idList;
            for (int id = 1; id <= kRows; ++id)
                if (xs.value(id) && (!ys.contains(id) || ys.value(id))) {
                    ids << id;
                    idList << QString::number(id);
                }
            const QString from = QStringLiteral(" FROM NUMBER_RULE WHERE ID IN (%1)").arg(idList.join(QLatin1Char(',')));
            const auto x = [&](int id) { return *xs.value(id); };
            const auto diff = [&](int id) { return x(id) - ys.value(id).value_or(Decimal()); };

            Decimal total, differences;
            QMap<int, Decimal> groups;
            for (const int id : ids) {
                total += x(id);
                differences += diff(id);
                groups[id % kGroups] += x(id);
            }
            compareReadings(t.db(), QStringLiteral("SUM"), QStringLiteral("SELECT 0, SUM(X), SUM(X - COALESCE(Y, 0))") + from,
                            {{Decimal(), total, differences}}, problems);
            QList<QList<std::optional<Decimal>>> byGroup;
            for (auto it = groups.cbegin(); it != groups.cend(); ++it)
                byGroup << QList<std::optional<Decimal>>{Decimal(it.key()), it.value()};
            compareReadings(t.db(), QStringLiteral("SUM by group"), QStringLiteral("SELECT GRP, SUM(X)") + from + QStringLiteral(" GROUP BY GRP ORDER BY GRP"),
                            byGroup, problems);

            // running, sliding over four rows of a group, and over the peers of a group
            QList<QList<std::optional<Decimal>>> windows;
            Decimal running;
            QMap<int, QList<Decimal>> seen;
            for (const int id : ids) {
                running += x(id);
                QList<Decimal> &mine = seen[id % kGroups];
                mine << x(id);
                Decimal sliding;
                for (qsizetype k = std::max<qsizetype>(0, mine.size() - 4); k < mine.size(); ++k)
                    sliding += mine.at(k);
                windows << QList<std::optional<Decimal>>{Decimal(id), running, sliding, groups.value(id % kGroups)};
            }
            // the peers' window sums each group whole: its running sum over the groups before it and itself
            QMap<int, Decimal> upTo;
            Decimal so;
            for (auto it = groups.cbegin(); it != groups.cend(); ++it)
                upTo.insert(it.key(), so += it.value());
            for (auto &row : windows)
                row[3] = upTo.value(int(row.at(0)->toLongLong()) % kGroups);
            compareReadings(t.db(), QStringLiteral("SUM over windows"),
                            QStringLiteral("SELECT ID, SUM(X) OVER (ORDER BY ID), "
                                           "SUM(X) OVER (PARTITION BY GRP ORDER BY ID ROWS BETWEEN 3 PRECEDING AND CURRENT ROW), "
                                           "SUM(X) OVER (ORDER BY GRP)")
                                + from + QStringLiteral(" ORDER BY ID"),
                            windows, problems);
        });
    }

    // ROUND and TRUNC of a stored amount at every place below its own, of a
    // tie (x.xx5) of up to 15 digits, and ROUND of a price times a rate, are the exact
    // decimal results, and compare equal to a stored amount of that decimal.
    void roundAndTruncAreExactDecimals()
    {
        onEveryEngine([&](test::TestDb &t, QStringList &problems) {
            QRandomGenerator rnd(1470);
            constexpr int kRows = 300;
            {
                Transaction tx(t.db());
                for (int id = 1; id <= kRows; ++id) {
                    const int places = 1 + int(rnd.bounded(8u));
                    const int p = int(rnd.bounded(quint32(places)));
                    Decimal x = fileValue(rnd, int(rnd.bounded(15u)), places);
                    if (id % 3 == 0) {
                        // a tie at the place it is rounded to, of 15 digits, past
                        // 10^9 where its places leave room
                        const Decimal base = randomValue(rnd, std::max(6, 14 - p - int(rnd.bounded(3u))), p);
                        Decimal half(base.sign() < 0 ? -5 : 5);
                        for (int k = 0; k <= p; ++k)
                            half /= Decimal(10);
                        x = base + half;
                    }
                    // a price and a rate, whose product has at most 15 digits
                    Decimal a, b;
                    do {
                        const int pa = 1 + int(rnd.bounded(8u)), pb = 1 + int(rnd.bounded(quint32(std::min(8, 10 - pa))));
                        a = randomValue(rnd, 1 + int(rnd.bounded(5u)), pa);
                        b = randomValue(rnd, 1 + int(rnd.bounded(3u)), pb);
                    } while (significantDigits(a * b) > 15);
                    t->exec(QStringLiteral("INSERT INTO NUMBER_RULE (ID, GRP, P, X, A, B) VALUES (?, 0, ?, ?, ?, ?)"),
                            {id, p, x.toVariant(), a.toVariant(), b.toVariant()});
                }
                tx.commit();
            }
            const auto xs = heldValues(t.db(), QStringLiteral("X")), as = heldValues(t.db(), QStringLiteral("A")),
                       bs = heldValues(t.db(), QStringLiteral("B"));
            QMap<qint64, int> placesOf;
            for (Query q = t->query(QStringLiteral("SELECT ID, P FROM NUMBER_RULE")); q.next();)
                placesOf.insert(q.integer(0), int(q.integer(1)));
            QList<QList<std::optional<Decimal>>> rounded, truncated;
            QStringList ids;
            {
                Transaction tx(t.db());
                for (auto it = xs.cbegin(); it != xs.cend(); ++it) {
                    if (!it.value() || !as.value(it.key()) || !bs.value(it.key()))
                        continue;
                    const int p = placesOf.value(it.key());
                    const Decimal round = it.value()->roundHalfAway(p), trunc = it.value()->truncate(p);
                    const Decimal product = (*as.value(it.key()) * *bs.value(it.key())).roundHalfAway(p);
                    // the results stored as amounts, to compare with
                    t->exec(QStringLiteral("UPDATE NUMBER_RULE SET R = ?, T = ?, AB = ? WHERE ID = ?"),
                            {round.toVariant(), trunc.toVariant(), product.toVariant(), it.key()});
                    rounded << QList<std::optional<Decimal>>{Decimal(it.key()), round, product, Decimal(1), Decimal(1)};
                    truncated << QList<std::optional<Decimal>>{Decimal(it.key()), trunc, Decimal(1)};
                    ids << QString::number(it.key());
                }
                tx.commit();
            }
            const QString rows = QStringLiteral(" FROM (SELECT ID, X, A, B, R, T, AB, CAST(P AS INTEGER) AS P FROM NUMBER_RULE "
                                                "WHERE ID IN (%1)) n ORDER BY ID")
                                     .arg(ids.join(QLatin1Char(',')));
            compareReadings(t.db(), QStringLiteral("ROUND"),
                            QStringLiteral("SELECT ID, ROUND(X, P), ROUND(A * B, P), CASE WHEN ROUND(X, P) = R THEN 1 ELSE 0 END, "
                                           "CASE WHEN ROUND(A * B, P) = AB THEN 1 ELSE 0 END")
                                + rows,
                            rounded, problems);
            compareReadings(t.db(), QStringLiteral("TRUNC"),
                            QStringLiteral("SELECT ID, TRUNC(X, P), CASE WHEN TRUNC(X, P) = T THEN 1 ELSE 0 END") + rows, truncated, problems);
        });
    }

    // The file's sum and difference of a row's amounts (the dialect's, as the
    // reports write them) over values of every magnitude and of 0 to 8
    // places are the exact decimals, and one of up to 15 digits compares
    // equal to a stored amount of it.
    void sumsAndDifferencesOfAmountsAreExactDecimals()
    {
        onEveryEngine([&](test::TestDb &t, QStringList &problems) {
            QRandomGenerator rnd(1471);
            constexpr int kRows = 400;
            {
                Transaction tx(t.db());
                for (int id = 1; id <= kRows; ++id) {
                    const auto value = [&] {
                        const int places = int(rnd.bounded(9u));
                        return randomValue(rnd, int(rnd.bounded(quint32(16 - std::max(1, places)))), places);
                    };
                    t->exec(QStringLiteral("INSERT INTO NUMBER_RULE (ID, GRP, X, A, B) VALUES (?, 0, ?, ?, ?)"),
                            {id, value().toVariant(), value().toVariant(), value().toVariant()});
                }
                tx.commit();
            }
            const auto xs = heldValues(t.db(), QStringLiteral("X")), as = heldValues(t.db(), QStringLiteral("A")),
                       bs = heldValues(t.db(), QStringLiteral("B"));
            QList<QList<std::optional<Decimal>>> exact, stored;
            QStringList ids, heldIds;
            {
                Transaction tx(t.db());
                for (auto it = xs.cbegin(); it != xs.cend(); ++it) {
                    const auto a = as.value(it.key()), b = bs.value(it.key());
                    if (!it.value() || !a || !b)
                        continue;
                    const Decimal difference = *it.value() - *a, sum = *it.value() + *a + *b;
                    exact << QList<std::optional<Decimal>>{Decimal(it.key()), difference, sum};
                    ids << QString::number(it.key());
                    if (significantDigits(difference) > 15 || significantDigits(sum) > 15)
                        continue;
                    t->exec(QStringLiteral("UPDATE NUMBER_RULE SET R = ?, T = ? WHERE ID = ?"),
                            {difference.toVariant(), sum.toVariant(), it.key()});
                    stored << QList<std::optional<Decimal>>{Decimal(it.key()), Decimal(1), Decimal(1)};
                    heldIds << QString::number(it.key());
                }
                tx.commit();
            }
            const Dialect &d = t->dialect();
            const QString difference = d.amountsAdded({QStringLiteral("X"), d.amountTakenAway(QStringLiteral("A"))});
            const QString sum = d.amountsAdded({QStringLiteral("X"), QStringLiteral("A"), QStringLiteral("B")});
            const QString rows = QStringLiteral(" FROM NUMBER_RULE WHERE ID IN (%1) ORDER BY ID");
            compareReadings(t.db(), QStringLiteral("a sum and a difference"),
                            QStringLiteral("SELECT ID, %1, %2").arg(difference, sum) + rows.arg(ids.join(QLatin1Char(','))), exact,
                            problems);
            compareReadings(t.db(), QStringLiteral("a sum and a difference beside a stored amount"),
                            QStringLiteral("SELECT ID, CASE WHEN %1 = R THEN 1 ELSE 0 END, CASE WHEN %2 = T THEN 1 ELSE 0 END").arg(difference, sum)
                                + rows.arg(heldIds.join(QLatin1Char(','))),
                            stored, problems);
            if (heldIds.size() < kRows / 4)
                problems << QStringLiteral("only %1 rows of up to 15 digits").arg(heldIds.size());
        });
    }
};

KOVRA_TEST(NumberRuleTest)
#include "NumberRuleTest.moc"
