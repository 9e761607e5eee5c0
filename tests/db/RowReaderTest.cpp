/*
 * Checks that rows read through RowReader carry the same values that were written and that the
 * generic query gives. Each test builds its own TestDb, creates READER_SAMPLE through
 * prepareReaderSample, writes rows with plain statements, KeyedUpdate or BulkLoad, and then reads
 * them back. A reader starts before its first row, so next() comes before any value is asked for,
 * and columns are addressed by position from 0. Answers are compared with the literals written or
 * with a second read of the same statement, which is why the reads order by ID.
 */
#include "TestDb.h"
#include "TestMain.h"

#include "db/BulkLoad.h"
#include "db/CapturedRows.h"
#include "db/KeyedUpdate.h"
#include "db/RowReader.h"
#include "db/SchemaRunner.h"

#include <QRandomGenerator>
#include <QTest>

#include <optional>

using namespace kovra;
using namespace kovra::db;

namespace {

// Must run before any statement that names {READER_SAMPLE}. AMOUNT takes 22 digits with 6 after
// the point, which leaves 16 before it; generated test values have to stay within that.
void prepareReaderSample(test::TestDb &t)
{
    Catalogue c;
    TableDecl r;
    r.name = QStringLiteral("READER_SAMPLE");
    r.columns = {Column::integer(QStringLiteral("ID"), true), Column::text(QStringLiteral("NAME"), 40),
                 Column::numeric(QStringLiteral("AMOUNT"), 22, 6), Column::integer(QStringLiteral("QTY")),
                 Column::date(QStringLiteral("DAY"))};
    c.add(r);
    ensureSchema(t.db(), c);
}

// One Row is both what is bound on insert and what is expected on reading, so each nullable field
// has its own way to say null. Since an empty name stands for null, a Row cannot describe a text
// that is empty but not null.
struct Row {
    int id;
    QString name;      // empty: null
    // Kept as text so that the value reaches Decimal digit for digit, without passing through a
    // double.
    const char *amount; // nullptr: null
    QVariant qty;      // invalid: null
    QDate day;         // invalid: null
};

} // namespace

// Qt Test calls the private slots one by one. As no slot relies on rows left by another, a test
// can be run alone or moved; a slot ending in _data only feeds the test of the same name.
class RowReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every kind of value reads as the generic query reads it: nulls,
    // negatives, large and tiny numbers, whole numbers beyond a double's
    // digits, text beyond ASCII; values are bound as the query binds them.
    void valuesReadAsTheQueryReadsThem()
    {
        test::TestDb t;
        prepareReaderSample(t);
        // The rows stand in ID order because the checks walk this list alongside ORDER BY ID. Row
        // 3's quantity is -(2^53 + 1): a path through a double would give -9007199254740992. Row 5
        // holds the largest qint64, and row 6 a leap day.
        const QList<Row> rows{
            {1, QStringLiteral("Plain"), "74.2426", qint64(3000), QDate(2025, 6, 16)},
            {2, QString(), nullptr, QVariant(), QDate()},
            {3, QStringLiteral("Müller ₹ 東京"), "-0.0074", qint64(-9007199254740993), QDate(2050, 12, 31)},
            {4, QStringLiteral(" spaced "), "123456789012.25", qint64(0), QDate(1999, 1, 1)},
            {5, QStringLiteral("tiny"), "0.0001", qint64(9223372036854775807), QDate(2025, 2, 28)},
            {6, QStringLiteral("zero"), "0", qint64(-1), QDate(2024, 2, 29)},
        };
        for (const Row &r : rows)
            t->exec(QStringLiteral("INSERT INTO {READER_SAMPLE} (ID, NAME, AMOUNT, QTY, DAY) VALUES (?, ?, ?, ?, ?)"),
                    {r.id, r.name, r.amount ? Decimal::fromString(QString::fromLatin1(r.amount)).toVariant() : QVariant(), r.qty,
                     r.day});

        RowReader reader(t.db(), QStringLiteral("SELECT ID, NAME, AMOUNT, QTY, DAY FROM {READER_SAMPLE} ORDER BY ID"));
        // The column count is asked for before the first next(), so it has to be known from the
        // statement alone.
        QCOMPARE(reader.columnCount(), 5);
        for (const Row &r : rows) {
            QVERIFY(reader.next());
            QCOMPARE(reader.integer(0), qint64(r.id));
            QCOMPARE(reader.isNull(1), r.name.isEmpty());
            QCOMPARE(reader.string(1), r.name);
            QCOMPARE(reader.isNull(2), r.amount == nullptr);
            // Compared as Decimals and not as text, because a column with six places may hand out
            // 74.242600 for 74.2426.
            if (r.amount)
                QCOMPARE(Decimal::fromString(QString::fromLatin1(reader.number(2))), Decimal::fromString(QString::fromLatin1(r.amount)));
            else
                QVERIFY(reader.number(2).isEmpty());
            QCOMPARE(reader.isNull(3), !r.qty.isValid());
            // For row 2 the invalid QVariant converts to 0, so this also pins down that integer()
            // answers 0 for null. Only isNull() tells that apart from row 4, whose quantity really
            // is 0.
            QCOMPARE(reader.integer(3), r.qty.toLongLong());
            // A whole number's text must have neither point nor exponent, and a null must give
            // empty text, not "0".
            QCOMPARE(QString::fromLatin1(reader.number(3)), r.qty.isValid() ? QString::number(r.qty.toLongLong()) : QString());
            QCOMPARE(reader.date(4), r.day);
        }
        QVERIFY(!reader.next());
        // Asking again after the end must go on answering false, not start over or throw.
        QVERIFY(!reader.next());

        // The same values through the generic query (one result open at a time).
        struct Seen {
            QString name;
            qint64 qty;
            QDate day;
            QVariant amount;
        };
        // Copied out in full inside the scope below, so that q is gone before the next reader
        // opens on the same connection.
        QList<Seen> generic;
        {
            auto q = t->query(QStringLiteral("SELECT NAME, QTY, DAY, AMOUNT FROM {READER_SAMPLE} ORDER BY ID"));
            while (q.next())
                generic.append({q.text(0), q.integer(1), q.date(2), q.value(3)});
        }
        RowReader again(t.db(), QStringLiteral("SELECT NAME, QTY, DAY, AMOUNT FROM {READER_SAMPLE} ORDER BY ID"));
        for (const Seen &g : std::as_const(generic)) {
            QVERIFY(again.next());
            QCOMPARE(again.string(0), g.name);
            QCOMPARE(again.integer(1), g.qty);
            QCOMPARE(again.date(2), g.day);
            // sign() gives 0 both for row 2, whose amount is null, and for row 6, whose amount is
            // zero, so the number itself is compared only where there is one.
            QCOMPARE(again.sign(3), g.amount.isNull() ? 0 : Decimal::fromVariant(g.amount).sign());
            if (!g.amount.isNull())
                QCOMPARE(Decimal::fromString(QString::fromLatin1(again.number(3))), Decimal::fromVariant(g.amount));
        }
        QVERIFY(!again.next());

        // Bound values: text beyond ASCII, a date, a number; empty text is null.
        RowReader bound(t.db(),
                        QStringLiteral("SELECT ID FROM {READER_SAMPLE} WHERE (NAME = ? AND DAY = ?) OR QTY = ? OR NAME = ? "
                                       "ORDER BY ID"),
                        {QStringLiteral("Müller ₹ 東京"), QDate(2050, 12, 31), qint64(-1), QString()});
        QList<qint64> ids;
        while (bound.next())
            ids << bound.integer(0);
        // Row 3 matches by name and day together, row 6 by its quantity of -1. The last condition
        // compares NAME with null, which in SQL is never true, so row 2 with its null name stays
        // out.
        QCOMPARE(ids, QList<qint64>({3, 6}));
    }

    // A read of named parts (WITH ... SELECT) reads as a SELECT does; the
    // columns' names are the statement's, and a double is handed out as the
    // double the generic query gives.
    void namedPartsColumnNamesAndDoubles()
    {
        test::TestDb t;
        prepareReaderSample(t);
        // The quantities make THIRD 1 in the first row and 2.333... in the second, so a double
        // that happens to be whole is covered too. The only null AMOUNT is in the last row, where
        // the check after the loop needs it.
        t->exec(QStringLiteral("INSERT INTO {READER_SAMPLE} (ID, NAME, AMOUNT, QTY) VALUES (1, 'a', 10, 3), (2, 'b', NULL, 7)"));
        const QString sql = QStringLiteral("WITH s AS (SELECT ID, NAME, AMOUNT, CAST(QTY AS DOUBLE PRECISION) / 3 AS THIRD "
                                           "FROM {READER_SAMPLE}) SELECT ID AS Serial, NAME, AMOUNT, THIRD FROM s ORDER BY ID");
        QList<QVariant> thirds;
        {
            auto q = t->query(sql);
            while (q.next())
                thirds << q.value(3);
        }
        RowReader r(t.db(), sql);
        QCOMPARE(r.columnCount(), 4);
        // Upper-cased before comparing because PostgreSQL folds an unquoted alias to lower case
        // while SQLite keeps it as written.
        QCOMPARE(r.columnName(0).toUpper(), QStringLiteral("SERIAL"));
        QCOMPARE(r.columnName(3).toUpper(), QStringLiteral("THIRD"));
        // Declared outside the loop because it is also passed in the null check after it.
        double d = 0;
        for (const QVariant &third : std::as_const(thirds)) {
            QVERIFY(r.next());
            QVERIFY(r.binaryDouble(3, d));
            QCOMPARE(d, third.toDouble());
            // binaryDouble() reports through its result whether the value is a double at all; it
            // must refuse other kinds instead of converting them.
            QVERIFY(!r.binaryDouble(0, d)); // a whole number
            QVERIFY(!r.binaryDouble(1, d)); // text
        }
        // The loop ended without a further next(), so the reader still stands on row 2, whose
        // AMOUNT is null. This check has to come before the next() below.
        QVERIFY(!r.binaryDouble(2, d)); // null
        QVERIFY(!r.next());
    }

    // Text with the characters a row's wire form escapes (tab, line feed,
    // backslash, a literal \N, quotes) reads back whole, and bound values
    // holding them match only themselves.
    void escapedTextReadsBackWhole()
    {
        test::TestDb t;
        prepareReaderSample(t);
        // The fourth name is a backslash followed by N, which PostgreSQL's COPY text format uses
        // for null, so it must come back as two characters and not as null. The last name would
        // close a quote and a parenthesis if it were spliced into the SQL.
        const QStringList names{QStringLiteral("a\tb"), QStringLiteral("line\nfeed\r"), QStringLiteral("back\\slash\\"),
                                QStringLiteral("\\N"), QStringLiteral("it's \"quoted\""), QStringLiteral("') OR ('1' = '1")};
        for (int i = 0; i < names.size(); ++i)
            t->exec(QStringLiteral("INSERT INTO {READER_SAMPLE} (ID, NAME) VALUES (?, ?)"), {i + 1, names[i]});
        t->exec(QStringLiteral("INSERT INTO {READER_SAMPLE} (ID, NAME) VALUES (99, NULL)"));
        // The bound 99 leaves out the row with the real null, so exactly the listed names come
        // back, in the order of their IDs.
        RowReader all(t.db(), QStringLiteral("SELECT ID, NAME FROM {READER_SAMPLE} WHERE ID < ? ORDER BY ID"), {99});
        for (const QString &name : names) {
            QVERIFY(all.next());
            QVERIFY(!all.isNull(1));
            QCOMPARE(all.string(1), name);
        }
        QVERIFY(!all.next());
        for (int i = 0; i < names.size(); ++i) {
            // Each name must find its own row and no other: a second row would mean that the value
            // had acted as SQL or lost a character on the way.
            RowReader one(t.db(), QStringLiteral("SELECT ID FROM {READER_SAMPLE} WHERE NAME = ? ORDER BY ID"), {names[i]});
            QVERIFY(one.next());
            QCOMPARE(one.integer(0), qint64(i + 1));
            QVERIFY(!one.next());
        }
    }

    // Rows written by key read back as given: ASCII and other text, empty
    // text as null, numbers as their exact text.
    void keyedRowsReadBack()
    {
        test::TestDb t;
        prepareReaderSample(t);
        t->exec(QStringLiteral("INSERT INTO {READER_SAMPLE} (ID, NAME) VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
        // The work table has ROW_ID for the key and then the columns to be updated, under the same
        // names and types as in READER_SAMPLE.
        TableDecl work{QStringLiteral("READER_WORK"),
                       {Column::integer(QStringLiteral("ROW_ID")), Column::text(QStringLiteral("NAME"), 40),
                        Column::numeric(QStringLiteral("AMOUNT"), 22, 6)},
                       {},
                       {}};
        Catalogue c;
        c.add(work);
        // This catalogue holds the work table alone. READER_SAMPLE and its three rows must survive
        // the call, as the update below is applied to them.
        ensureSchema(t.db(), c);
        {
            Transaction tx(t.db());
            KeyedUpdate up(t.db(), QStringLiteral("READER_SAMPLE"), QStringLiteral("ID"),
                           {QStringLiteral("NAME"), QStringLiteral("AMOUNT")}, QStringLiteral("READER_WORK"));
            const QList<QPair<QString, const char *>> rows{
                {QStringLiteral("NN"), "-12.5"}, {QStringLiteral("Müller ₹"), "0"}, {QString(), "123456789.123456"}};
            for (int i = 0; i < rows.size(); ++i) {
                // The key comes first, then one value for each column in the order given to the
                // constructor: NAME, then AMOUNT. The keys 1 to 3 are the IDs inserted above.
                up.beginRow(i + 1);
                up.text(rows[i].first);
                up.number(QByteArrayView(rows[i].second));
            }
            // finish() returns the number of rows updated and has to come before the commit, so
            // that the update belongs to this transaction.
            QCOMPARE(up.finish(), qint64(3));
            tx.commit();
        }
        RowReader r(t.db(), QStringLiteral("SELECT NAME, AMOUNT FROM {READER_SAMPLE} ORDER BY ID"));
        QStringList seen;
        // A null name is shown as <null>, so that it cannot pass for an empty text in the joined
        // strings.
        while (r.next())
            seen << (r.isNull(0) ? QStringLiteral("<null>") : r.string(0)) + u' '
                    + Decimal::fromString(QString::fromLatin1(r.number(1))).toString();
        QCOMPARE(seen, (QStringList{"NN -12.5", "Müller ₹ 0", "<null> 123456789.123456"}));
    }

    // Keyed updates through one work table write only their own rows: two in
    // one transaction, and one after a transaction given up; the company's
    // work table keeps no row.
    void keyedUpdatesWriteOnlyTheirRows()
    {
        test::TestDb t;
        prepareReaderSample(t);
        t->exec(QStringLiteral("INSERT INTO {READER_SAMPLE} (ID, NAME) VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
        Catalogue c;
        c.add(TableDecl{QStringLiteral("READER_WORK"), {Column::integer(QStringLiteral("ROW_ID")), Column::text(QStringLiteral("NAME"), 40)}, {}, {}});
        ensureSchema(t.db(), c);
        // Builds a new KeyedUpdate over the same work table on each call and returns the count
        // from finish(). Whether it runs inside a transaction is up to the caller.
        const auto update = [&](const QList<QPair<int, QString>> &rows) {
            KeyedUpdate up(t.db(), QStringLiteral("READER_SAMPLE"), QStringLiteral("ID"), {QStringLiteral("NAME")}, QStringLiteral("READER_WORK"));
            for (const auto &[id, name] : rows) {
                up.beginRow(id);
                up.text(name);
            }
            return up.finish();
        };
        {
            Transaction tx(t.db());
            QCOMPARE(update({{1, QStringLiteral("x")}, {2, QStringLiteral("y")}}), qint64(2));
            // The count must be 1. If the two rows of the first update were still taken from the
            // work table, it would be 3.
            QCOMPARE(update({{3, QStringLiteral("z")}}), qint64(1));
            // given up
        }
        {
            Transaction tx(t.db());
            // The scope above ended without commit(), so x, y and z are gone and the names are a,
            // b and c again when this update starts.
            QCOMPARE(update({{2, QStringLiteral("w")}}), qint64(1));
            tx.commit();
        }
        // outside a transaction too
        QCOMPARE(update({{3, QStringLiteral("v")}}), qint64(1));
        RowReader r(t.db(), QStringLiteral("SELECT NAME FROM {READER_SAMPLE} ORDER BY ID"));
        QStringList seen;
        while (r.next())
            seen << r.string(0);
        // Row 1 is back at "a" because x was never committed, row 2 has the committed w, and row 3
        // the v written outside a transaction.
        QCOMPARE(seen, (QStringList{"a", "w", "v"}));
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {READER_WORK}")).toLongLong(), qint64(0));
    }

    // A number read without its text is the very value number() gives, with
    // no needless places: binary doubles of every size (sums that miss their
    // decimal, thirds, tiny and huge ones, decimals of up to 17 digits) and
    // whole numbers.
    void fixedPointIsTheNumbersValue()
    {
        test::TestDb t;
        prepareReaderSample(t);
        QList<double> doubles{74.2426, -0.0074, 0.1 + 0.2, 1.0 / 3, 2.675, 1e-05, 1.5e-07, 123456789012345.0, 1234567890123456.0,
                              9.5e15, 0.0, -0.0, 999999999999999.9, 0.30000000000000004, 5e-324, 1e15, 99999.999999999999};
        // The fixed seed gives the same numbers on each run, so a failure can be repeated.
        QRandomGenerator g(7);
        for (int i = 0; i < 3000; ++i) {
            // The shift of 0 to 49 bits spreads the lengths from one digit up to 17; without it
            // nearly all numbers would have 16 or 17 digits.
            const QString digits = QString::number(g.bounded(Q_INT64_C(1), Q_INT64_C(99999999999999999)) >> g.bounded(0, 50));
            const int scale = g.bounded(2, 20); // within the column's 16 whole digits
            // Places the point by hand. Digits 12345 with scale 2 give 123.45; with scale 7 there
            // are two zeros to fill in, which gives 0.0012345.
            const QString text = scale < digits.size() ? QString(digits.left(digits.size() - scale) + u'.' + digits.right(scale))
                                                       : QString(QStringLiteral("0.") + QString(scale - digits.size(), u'0') + digits);
            doubles << (g.bounded(2) ? -1 : 1) * text.toDouble();
        }
        {
            Transaction tx(t.db());
            for (int i = 0; i < doubles.size(); ++i)
                t->exec(QStringLiteral("INSERT INTO {READER_SAMPLE} (ID, AMOUNT, QTY) VALUES (?, ?, ?)"),
                        {i + 1, doubles[i], i % 7 == 0 ? QVariant() : QVariant(qint64(i) * 7919 - 50000)});
            tx.commit();
        }
        RowReader r(t.db(), QStringLiteral("SELECT AMOUNT, QTY FROM {READER_SAMPLE} ORDER BY ID"));
        int rows = 0;
        while (r.next()) {
            ++rows;
            for (int c : {0, 1}) {
                qint64 units = 0;
                int places = 0;
                // A false result means that the value has no such form, as with the null QTY of
                // each seventh row. units and places are used only after a true one.
                if (!r.fixedPoint(c, units, places))
                    continue;
                QVERIFY(!r.isNull(c));
                QVERIFY(places >= 0 && places <= 15);
                // The form must be the shortest: 74.2426 is 742426 with 4 places, and 7424260 with
                // 5 would fail here. With 0 places a trailing zero belongs to the number, as in
                // 3000.
                QVERIFY2(places == 0 || units % 10 != 0, r.number(c).toByteArray().constData());
                // Rebuilds the number in decimal arithmetic, for example 742426 / 10000, so that
                // the check adds no rounding of a double.
                const Decimal value = Decimal::fromString(QString::number(units)) / Decimal::fromString(QString(QStringLiteral("1") + QString(places, u'0')));
                // number() may take an exponent ("1e-05")
                const QString text = QString::fromLatin1(r.number(c));
                // Splits the exponent off by hand: "1.5e-07" becomes 1.5 and -7, and 1.5 divided
                // by 10000000 is the expected value.
                const qsizetype e = text.indexOf(u'e');
                Decimal expected = Decimal::fromString(e < 0 ? text : text.left(e));
                if (e >= 0) {
                    const int exponent = text.mid(e + 1).toInt();
                    const Decimal power = Decimal::fromString(QString(QStringLiteral("1") + QString(qAbs(exponent), u'0')));
                    expected = exponent < 0 ? expected / power : expected * power;
                }
                QCOMPARE(value, expected);
            }
        }
        QCOMPARE(rows, doubles.size());
    }

    // A column whose values change kind from row to row (whole, fraction,
    // null) reads the same in every form, whichever form is asked first and
    // however often: each row's forms agree with the generic query's value.
    void everyFormOfEachRowInAnyOrder()
    {
        test::TestDb t;
        prepareReaderSample(t);
        const QList<const char *> amounts{"3000", "74.25", nullptr, "-12", "-0.25", "0", nullptr, "7", "123456.000001"};
        for (int i = 0; i < amounts.size(); ++i)
            t->exec(QStringLiteral("INSERT INTO {READER_SAMPLE} (ID, NAME, AMOUNT) VALUES (?, ?, ?)"),
                    {i + 1, QStringLiteral("N%1").arg(i + 1),
                     amounts[i] ? Decimal::fromString(QString::fromLatin1(amounts[i])).toVariant() : QVariant()});
        RowReader r(t.db(), QStringLiteral("SELECT AMOUNT, NAME FROM {READER_SAMPLE} ORDER BY ID"));
        for (int i = 0; i < amounts.size(); ++i) {
            QVERIFY(r.next());
            // An empty optional stands for null, which keeps null apart from the amount 0 that is
            // also in the list.
            const std::optional<Decimal> want =
                amounts[i] ? std::optional(Decimal::fromString(QString::fromLatin1(amounts[i]))) : std::nullopt;
            // Three orders of asking, by row.
            for (int round = 0; round < 2; ++round) {
                // Each row is asked in two of the three orders. Order 0 reads the other column
                // first, order 1 starts with isNull() and order 2 goes straight to decimal(). The
                // first row uses 0 then 1, the third 2 then 0.
                const int order = (i + round) % 3;
                if (order == 0)
                    QCOMPARE(r.string(1), QStringLiteral("N%1").arg(i + 1));
                if (order != 2)
                    QCOMPARE(r.isNull(0), !want);
                QCOMPARE(r.decimal(0), want);
                QCOMPARE(r.sign(0), want ? want->sign() : 0);
                if (want)
                    QCOMPARE(Decimal::fromString(QString::fromLatin1(r.number(0))), *want);
                else
                    QVERIFY(r.number(0).isEmpty() && r.text(0).isEmpty());
                // integer() rounds fractions: 74.25 gives 74, -0.25 gives 0 and 123456.000001
                // gives 123456. Null gives 0.
                QCOMPARE(r.integer(0), want ? want->roundHalfAway(0).toLongLong() : 0);
                // Asked again after the other forms, since reading a value as a number must not
                // change what the row says about null or about its neighbour.
                QCOMPARE(r.isNull(0), !want);
                QCOMPARE(r.string(1), QStringLiteral("N%1").arg(i + 1));
            }
        }
        QVERIFY(!r.next());
    }

    // Rows taken in batches and read on a second thread answer every read as
    // the reader did, row for row, across the batches; what the work throws
    // is thrown to the reader's caller.
    void capturedRowsReadAsTheReader()
    {
        test::TestDb t;
        prepareReaderSample(t);
        QRandomGenerator g(11);
        const int count = 2600; // past two batches
        {
            Transaction tx(t.db());
            for (int i = 0; i < count; ++i) {
                QVariant amount;
                // The remainder picks the kind of amount: 0 null, 1 a negative decimal with four
                // places (42 is padded to 0042), 2 a double, 3 and 4 a whole number from -500 to
                // 499.
                if (i % 5 == 1)
                    amount = Decimal::fromString(QStringLiteral("-%1.%2").arg(g.bounded(100000)).arg(g.bounded(10000), 4, 10, QLatin1Char('0'))).toVariant();
                else if (i % 5 == 2)
                    amount = double(g.bounded(1000000)) / 7;
                else if (i % 5 != 0)
                    amount = qint64(g.bounded(-500, 500));
                // The nulls of the columns follow different steps (5, 7, 11 and 13), so rows come
                // with many mixtures of null and value.
                t->exec(QStringLiteral("INSERT INTO {READER_SAMPLE} (ID, NAME, AMOUNT, QTY, DAY) VALUES (?, ?, ?, ?, ?)"),
                        {i + 1, i % 7 == 0 ? QVariant() : QVariant(i % 3 == 0 ? QString() : QStringLiteral("N%1 ₹").arg(i)), amount,
                         i % 11 == 0 ? QVariant() : QVariant(qint64(i) * 7919 - 50000),
                         i % 13 == 0 ? QVariant() : QVariant(QDate(2025, 1, 1).addDays(i))});
            }
            tx.commit();
        }
        const QString sql = QStringLiteral("SELECT AMOUNT, QTY, NAME, DAY FROM {READER_SAMPLE} ORDER BY ID");
        // What the reader itself answers, row by row.
        auto answers = [](const auto &r) {
            QStringList out;
            for (int c : {0, 1}) {
                qint64 units = 0;
                int places = 0;
                const bool fixed = r.fixedPoint(c, units, places);
                // Where there is no fixed-point form, 0 and -1 are written in place of units and
                // places, so whatever those variables hold then is not compared.
                out << QStringLiteral("%1 %2 %3/%4 %5 %6")
                           .arg(r.isNull(c))
                           .arg(QString::fromLatin1(r.number(c)))
                           .arg(fixed ? units : 0)
                           .arg(fixed ? places : -1)
                           .arg(r.sign(c))
                           .arg(r.integer(c));
            }
            for (int c : {2, 3})
                out << QStringLiteral("%1 %2").arg(r.isNull(c)).arg(QString::fromUtf8(r.text(c)));
            return out.join(u'|');
        };
        QStringList expected;
        {
            RowReader r(t.db(), sql);
            while (r.next())
                expected << answers(r);
        }
        QCOMPARE(expected.size(), count);
        using As = CapturedRows::As;
        // One entry for each selected column, in the order of the SELECT: AMOUNT and QTY as
        // numbers, NAME and DAY as text. A change to the SELECT needs the same change here.
        const std::vector<As> columns{As::Number, As::Number, As::Text, As::Text};
        QStringList seen;
        {
            RowReader r(t.db(), sql);
            // The callback appends to seen without a lock. That relies on batches being handled
            // one at a time, in order, and being finished when readBeside() returns.
            readBeside(r, columns, [&](const CapturedRows &rows) {
                // Row numbers start at 0 again in each batch, so a row's place in the whole read
                // comes only from the order of appending.
                for (qsizetype n = 0; n < rows.rowCount(); ++n)
                    seen << answers(rows.row(n));
            });
        }
        QCOMPARE(seen.size(), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(seen[i], expected[i]);

        // A type of its own, so that catching it proves the very exception thrown by the work came
        // through, not some database error.
        struct Stop {};
        int batches = 0;
        RowReader r(t.db(), sql);
        bool stopped = false;
        try {
            readBeside(r, columns, [&](const CapturedRows &) {
                if (++batches == 2)
                    throw Stop{};
            });
        } catch (const Stop &) {
            stopped = true;
        }
        QVERIFY(stopped);
        // The count stays at 2, so no further batch was handed over after the one that threw.
        QCOMPARE(batches, 2);
    }

    // Statements run while a reader is part-way through its rows (another
    // query, a write, a second reader) leave the reader's rows whole.
    void otherStatementsMidReadLeaveTheRowsWhole()
    {
        test::TestDb t;
        prepareReaderSample(t);
        for (int id = 1; id <= 50; ++id)
            t->exec(QStringLiteral("INSERT INTO {READER_SAMPLE} (ID, NAME, QTY) VALUES (?, ?, ?)"), {id, QStringLiteral("N%1").arg(id), id * 10});
        RowReader r(t.db(), QStringLiteral("SELECT ID, NAME FROM {READER_SAMPLE} WHERE ID > ? ORDER BY ID"), {0});
        QList<qint64> ids;
        while (r.next()) {
            ids << r.integer(0);
            QCOMPARE(r.string(1), QStringLiteral("N%1").arg(ids.last()));
            if (ids.size() == 3)
                QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {READER_SAMPLE}")).toInt(), 50);
            // Writes to a row that the outer reader has not reached yet. Its QTY was 500, so the 0
            // seen by the inner reader two rows later shows that the write took effect mid-read.
            if (ids.size() == 5)
                t->exec(QStringLiteral("UPDATE {READER_SAMPLE} SET QTY = 0 WHERE ID = 50"));
            if (ids.size() == 7) {
                RowReader inner(t.db(), QStringLiteral("SELECT QTY FROM {READER_SAMPLE} WHERE ID = 50"));
                QVERIFY(inner.next());
                QCOMPARE(inner.integer(0), 0);
            }
        }
        QCOMPARE(ids.size(), 50);
        QCOMPARE(ids.last(), 50);
    }

    // A run that writes as it reads (rows loaded and changed between the
    // rows read) gets every row once, in order, however many batches its
    // read takes; a reader left part-way, with a load still open on the
    // connection, leaves the transaction whole.
    void readsWhileTheRunWrites_data()
    {
        // The column names and types must match the QFETCH lines of the test.
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<int>("rows");
        QTest::newRow("outside a transaction") << false << 300;
        QTest::newRow("inside a transaction") << true << 300;
        QTest::newRow("inside, over several batches") << true << 25000;
    }
    void readsWhileTheRunWrites()
    {
        QFETCH(bool, inTransaction);
        QFETCH(int, rows);
        test::TestDb t;
        prepareReaderSample(t);
        const QStringList columns{QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("QTY")};
        {
            Transaction tx(t.db());
            BulkLoad load(t.db(), QStringLiteral("READER_SAMPLE"), columns);
            for (int id = 1; id <= rows; ++id) {
                load.beginRow(id);
                load.integer(id);
                load.text(QStringLiteral("N%1").arg(id));
                load.integer(id % 7);
            }
            load.finish();
            tx.commit();
        }
        // Optional so that one body serves both cases: left empty, the statements below run
        // without an enclosing transaction.
        std::optional<Transaction> tx;
        if (inTransaction)
            tx.emplace(t.db());
        {
            BulkLoad written(t.db(), QStringLiteral("READER_SAMPLE"), columns);
            // The bound on ID keeps the rows written during the read out of it. With 300 rows the
            // load adds 397, 494 and 591, all above the limit.
            RowReader r(t.db(), QStringLiteral("SELECT ID, NAME, QTY FROM {READER_SAMPLE} WHERE ID <= ? ORDER BY ID"), {rows},
                        RowReader::Meanwhile::Statements);
            qint64 expected = 0;
            while (r.next()) {
                QCOMPARE(r.integer(0), ++expected);
                QCOMPARE(r.string(1), QStringLiteral("N%1").arg(expected));
                QCOMPARE(r.integer(2), expected % 7);
                if (expected % 97 == 0) {
                    written.beginRow(expected);
                    written.integer(rows + expected);
                    written.text(QStringLiteral("W"));
                    written.integer(0);
                }
                // Sets QTY to itself, so the table is written while the values checked above stay
                // right. It runs 25 times with 25000 rows and not at all with 300.
                if (expected % 1000 == 0)
                    t->exec(QStringLiteral("UPDATE {READER_SAMPLE} SET QTY = QTY WHERE ID = ?"), {expected});
            }
            QCOMPARE(expected, qint64(rows));
            written.finish();
        }
        // Left part-way with a load open behind it.
        {
            BulkLoad written(t.db(), QStringLiteral("READER_SAMPLE"), columns);
            RowReader r(t.db(), QStringLiteral("SELECT ID FROM {READER_SAMPLE} WHERE ID <= ? ORDER BY ID"), {rows},
                        RowReader::Meanwhile::Statements);
            QVERIFY(r.next());
            written.beginRow(1);
            // 3 * rows cannot meet an earlier ID, as the loop above wrote none beyond 2 * rows.
            written.integer(3 * rows);
            written.text(QStringLiteral("X"));
            written.integer(0);
            QVERIFY(r.next());
            QCOMPARE(r.integer(0), 2);
            written.finish();
        }
        // Commits only after the scopes have destroyed the unfinished reader and its load; if
        // either had spoilt the transaction, this or the count below would fail.
        if (tx)
            tx->commit();
        // The first load, one row for each full 97 read, and the single row X: 300 + 3 + 1 = 304,
        // or 25000 + 257 + 1 = 25258.
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {READER_SAMPLE}")).toInt(), rows + rows / 97 + 1);
    }

    // A reader is one statement of the connection: the failure switch fails
    // it, and a broken statement is a DbError, not a crash.
    void failuresAreDbErrors()
    {
        test::TestDb t;
        prepareReaderSample(t);
        const qint64 before = t->statementCount();
        {
            RowReader r(t.db(), QStringLiteral("SELECT ID FROM {READER_SAMPLE}"));
            QVERIFY(!r.next());
        }
        QCOMPARE(t->statementCount(), before + 1);
        t->failStatement(1);
        // Nothing calls next() here, so the error has to be thrown by the constructor itself.
        QVERIFY_THROWS_EXCEPTION(DbError, RowReader(t.db(), QStringLiteral("SELECT ID FROM {READER_SAMPLE}")));
        // Switches the forced failure off, so that the next error comes from the unknown column.
        t->failStatement(0);
        QVERIFY_THROWS_EXCEPTION(DbError, RowReader(t.db(), QStringLiteral("SELECT NO_SUCH FROM {READER_SAMPLE}")));
        // An error the server meets part-way through the rows (SQLite gives
        // null for a division by zero instead).
        if (t->engine() == Engine::Postgres) {
            // The quantities run from -2 to 2, so the division by zero is met at ID 3, with good
            // rows before and after it.
            for (int id = 1; id <= 5; ++id)
                t->exec(QStringLiteral("INSERT INTO {READER_SAMPLE} (ID, QTY) VALUES (?, ?)"), {id, id - 3});
            // Wraps construction and the whole loop, because the error may surface at either
            // point.
            auto readAll = [&] {
                RowReader r(t.db(), QStringLiteral("SELECT ID, 6 / QTY FROM {READER_SAMPLE} ORDER BY ID"));
                while (r.next()) {
                }
            };
            QVERIFY_THROWS_EXCEPTION(DbError, readAll());
            // The connection must still take statements after the failed read.
            QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {READER_SAMPLE}")).toInt(), 5);
        }
    }
};

KOVRA_TEST(RowReaderTest)
#include "RowReaderTest.moc"
