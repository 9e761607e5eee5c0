/*
 * Checks the database layer through real statements: nearly every test opens its own TestDb,
 * declares tables or a whole schema, runs SQL through the connection and compares what comes back
 * with values worked out beforehand. Two builders supply the table and the catalogue that many
 * tests share, so a change to their shape reaches expected counts and sums far below. Names in
 * braces, such as {SAMPLE} or {NEXTVAL}, are resolved by the connection before a statement runs.
 * The same tests serve SQLite and PostgreSQL, and branch on engine() where the two differ. One
 * free function runs in child processes, which a test starts to draw sequence numbers at the same
 * moment.
 */
#include "TestDb.h"
#include "TestMain.h"

#include "db/Clock.h"
#include "db/Dialect.h"
#include "db/Dictionary.h"
#include "db/ReadOnlyQuery.h"
#include "db/SchemaRunner.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace kovra;
using namespace kovra::db;

namespace {

// CODE is the primary key, and the duplicate-key tests count on that. Tests also leave columns out
// of their inserts: NAME, AMOUNT and TRN_DATE then stay null, while QTY takes its default. The
// default is given as SQL text, so a string default needs its own quotes inside the C++ string.
TableDecl sampleTable()
{
    TableDecl t;
    t.name = QStringLiteral("SAMPLE");
    t.columns = {Column::text(QStringLiteral("CODE"), 10, true), Column::text(QStringLiteral("NAME"), 40),
                 Column::numeric(QStringLiteral("AMOUNT")), Column::date(QStringLiteral("TRN_DATE")),
                 Column::integer(QStringLiteral("QTY"), false, QStringLiteral("0"))};
    t.primaryKey = {QStringLiteral("CODE")};
    t.indexes = {{QStringLiteral("SAMPLE_NAME_IDX"), {QStringLiteral("NAME")}, false}};
    return t;
}

// Returned by value, so a test can narrow or extend its copy without touching what the next call
// returns. The trigger ties the parts together: each insert into or delete from SAMPLE adds a row
// to SAMPLE_LOG, whose serial ID and USER_NAME later tests read.
Catalogue sampleCatalogue()
{
    Catalogue c;
    c.add(sampleTable());
    TableDecl log;
    log.name = QStringLiteral("SAMPLE_LOG");
    log.columns = {Column::serial(QStringLiteral("ID")), Column::text(QStringLiteral("CODE"), 10),
                   Column::text(QStringLiteral("ACTION"), 10), Column::text(QStringLiteral("USER_NAME"), 30)};
    c.add(log);
    c.add(ViewDecl{QStringLiteral("SAMPLE_VIEW"), QStringLiteral("SELECT CODE, AMOUNT FROM {SAMPLE} WHERE AMOUNT > 0")});
    TriggerDecl trg;
    trg.name = QStringLiteral("SAMPLE_AUDIT");
    trg.table = QStringLiteral("SAMPLE");
    trg.events = {QStringLiteral("INSERT"), QStringLiteral("DELETE")};
    // The trigger fires only while the session value "bulk" is unset. Setting it to anything makes
    // the condition false, so a bulk run writes no log rows.
    trg.when = QStringLiteral("{SETTING:bulk} IS NULL");
    // One body serves both events: an insert has its code in NEW and a delete has it in OLD, and
    // COALESCE takes whichever is there. Both write the same ACTION, so a row that is inserted and
    // then deleted leaves two log rows that differ only in ID.
    trg.body = {QStringLiteral("INSERT INTO {SAMPLE_LOG} (CODE, ACTION, USER_NAME) "
                               "VALUES (COALESCE(NEW.CODE, OLD.CODE), 'CHANGE', {SETTING:user_name})")};
    c.add(trg);
    return c;
}

// Body of the child processes started by sequenceIsUniqueAcrossProcesses. The arguments are
// positional: the parent puts the connection's arguments first, then the count at index 2 and the
// barrier path at index 3, so both sides must change together. A count that is missing or no
// number reads as 0 and draws nothing.
int drawSequence(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    const int n = args.value(2).toInt();
    // The connection is opened before the wait, so the time it takes does not spread the children
    // apart and their draws overlap. A wait that fails ends the child with code 3, which the
    // parent reports because it expects 0.
    if (!test::StartBarrier::wait(args.value(3)))
        return 3;
    // Standard output is the result channel, one number to a line. The parent compares the line
    // count with the number of draws, so any other output here would fail the test. The stream
    // flushes when it is destroyed on return.
    QTextStream out(stdout);
    for (int i = 0; i < n; ++i)
        out << db->nextSequence() << '\n';
    return 0;
}

} // namespace

// The parent asks for this function by name after "--child", so the name here and the one in
// sequenceIsUniqueAcrossProcesses must stay the same.
KOVRA_CHILD(drawSequence, drawSequence)

class DatabaseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt tells a null QString from an empty one, but a column does not: both become NULL. A query
    // for missing text therefore has to use IS NULL or COALESCE, since a comparison with an empty
    // string would not find these rows.
    void emptyTextIsStoredAsNull()
    {
        test::TestDb t;
        ensureTable(t.db(), sampleTable());
        t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE, NAME) VALUES (?, ?)"), {QStringLiteral("A1"), QString()});
        t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE, NAME) VALUES (?, ?)"), {QStringLiteral("A2"), QStringLiteral("")});
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SAMPLE} WHERE NAME IS NULL")).toInt(), 2);
        QCOMPARE(t->scalar(QStringLiteral("SELECT COALESCE(NAME, 'none') FROM {SAMPLE} WHERE CODE = ?"), {QStringLiteral("A2")}).toString(),
                 QStringLiteral("none"));
    }

    void valuesRoundTrip()
    {
        test::TestDb t;
        ensureTable(t.db(), sampleTable());
        // Twelve digits, four of them decimal places. Together with a leap day and a negative
        // quantity, the row covers values that a careless conversion to a double, a string or an
        // unsigned number would change.
        const Decimal amount = Decimal::fromString(u"12345678.1234");
        t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE, AMOUNT, TRN_DATE, QTY) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("B1"), QVariant::fromValue(amount), QDate(2024, 2, 29), -5});
        auto q = t->query(QStringLiteral("SELECT AMOUNT, TRN_DATE, QTY FROM {SAMPLE} WHERE TRN_DATE = ?"), {QDate(2024, 2, 29)});
        QVERIFY(q.next());
        // The column is asked for in lower case though the statement names it in upper case:
        // look-up by name ignores case.
        QCOMPARE(q.decimal(QStringLiteral("amount")), amount);
        QCOMPARE(q.date(QStringLiteral("TRN_DATE")), QDate(2024, 2, 29));
        QCOMPARE(q.integer(QStringLiteral("QTY")), qint64(-5));
        // sums of stored four-place amounts come back exact
        for (int i = 0; i < 10; ++i)
            t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE, AMOUNT) VALUES (?, ?)"), {QStringLiteral("S%1").arg(i), QStringLiteral("0.1")});
        // LIKE 'S%' keeps row B1 and its large amount out of the sum. Ten times 0.1 must be
        // exactly 1; adding the double 0.1 ten times over gives 0.9999999999999999, which would
        // not equal Decimal(1).
        QCOMPARE(Decimal::fromVariant(t->scalar(QStringLiteral("SELECT SUM(AMOUNT) FROM {SAMPLE} WHERE CODE LIKE 'S%'"))), Decimal(1));
    }

    // Bound values reach the server as values, not as statement text: what
    // a literal would have to escape comes back as it went in, once and run
    // again through one prepared statement; a text holding a NUL is refused
    // on both engines before it is sent (PostgreSQL's driver ended in a
    // syntax error there, SQLite stored it).
    void boundValuesAreNeverStatementText()
    {
        test::TestDb t;
        ensureTable(t.db(), sampleTable());
        // The texts hold what a statement gives meaning to: a quote, a backslash, both placeholder
        // forms (? and $1), a statement end with a comment mark, and PostgreSQL's E'' string form.
        // The second adds letters outside ASCII, a tab and a line end, which must come back
        // untrimmed.
        const QStringList names{QStringLiteral("it's \\ \"q\" ? $1 ;--"), QStringLiteral("Caf\u00e9 \u20b9 \t\n"),
                                QStringLiteral("E'x' || 'y'")};
        // Prepared once and run with each set of values, so a value left over from the run before
        // would show up in the look-ups below.
        Database::Prepared insert = t->prepare(QStringLiteral("INSERT INTO {SAMPLE} (CODE, NAME, QTY) VALUES (?, ?, ?)"));
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(insert.exec({QStringLiteral("V%1").arg(i), names[i], i}), 1);
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(t->scalar(QStringLiteral("SELECT NAME FROM {SAMPLE} WHERE CODE = ? AND QTY = ?"),
                               {QStringLiteral("V%1").arg(i), i})
                         .toString(),
                     names[i]);
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SAMPLE} WHERE NAME = ?"), {names[0]}).toInt(), 1);

        // The NUL stands in the middle, with text on both sides of it. A layer that cut the string
        // there would store plain "N1", and the row count at the end would rise.
        const QString withNul = QStringLiteral("N1") + QChar(0) + QStringLiteral("'; DROP TABLE SAMPLE");
        for (const QString &code : {withNul, QStringLiteral("N2")}) {
            // Just one of the two values holds the NUL in each pass: first the key, with "x" as
            // the name, then the name, with "N2" as the key. The check must therefore look at each
            // bound value and not just the first.
            const QString name = code == withNul ? QStringLiteral("x") : withNul;
            try {
                t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE, NAME) VALUES (?, ?)"), {code, name});
                // QFAIL records the failure and returns from the slot. It does not throw a
                // DbError, so the handler below cannot swallow it.
                QFAIL("a text holding a NUL was stored");
            } catch (const DbError &e) {
                QCOMPARE(e.kind(), DbError::Kind::BadInput);
                QCOMPARE(e.text(), QStringLiteral("A text value holds a NUL character (code 0), which cannot be stored"));
            }
            // The prepared statement has to refuse the same values, as it reaches the engine by
            // another route than exec() with a statement text.
            QVERIFY_THROWS_EXCEPTION(DbError, insert.exec({code, name, 0}));
        }
        // Only the three rows from the first loop are there, so neither route stored anything
        // before it threw.
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SAMPLE}")).toInt(), names.size());
    }

    // A query read part way keeps the rest of its rows while other
    // statements run on the connection (on PostgreSQL the driver dropped
    // them: the loop ended early, without an error).
    void halfReadQueryKeepsItsRowsWhileOthersRun()
    {
        test::TestDb t;
        ensureTable(t.db(), sampleTable());
        for (int i = 0; i < 5; ++i)
            t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE, QTY) VALUES (?, ?)"), {QStringLiteral("H%1").arg(i), i});
        auto q = t->query(QStringLiteral("SELECT CODE, QTY FROM {SAMPLE} ORDER BY QTY"));
        QStringList seen;
        // Each pass runs a write and a read on the connection that still has q open. The update
        // sets NAME and leaves QTY alone, so it cannot move a row within the ORDER BY being read.
        // The count must equal the rows seen so far, which shows that each update took effect at
        // once.
        while (q.next()) {
            seen << q.text(0);
            t->exec(QStringLiteral("UPDATE {SAMPLE} SET NAME = ? WHERE CODE = ?"), {QStringLiteral("seen"), q.text(0)});
            QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SAMPLE} WHERE NAME = ?"), {QStringLiteral("seen")}).toInt(),
                     seen.size());
        }
        QCOMPARE(seen, (QStringList{"H0", "H1", "H2", "H3", "H4"}));
    }

    // A product is rounded on its own places, not on the six an amount is
    // read to: 82.0006 * 1.0832 is 88.82304992, which SQLite read as 88.823050
    // and rounded to 88.8231.
    void roundingInSqlIsHalfAway_data()
    {
        // "times" is a factor written into the statement, and "rounded" is compared as text.
        // Decimal's text has no trailing zeros, so 88.82304992 rounded to four places is expected
        // as "88.823" and not "88.8230".
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("times");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("rounded");
        QTest::newRow("2.675") << "2.675" << "1" << 2 << "2.68";
        QTest::newRow("-2.675") << "-2.675" << "1" << 2 << "-2.68";
        QTest::newRow("0.125") << "0.125" << "1" << 2 << "0.13";
        // The double nearest to 1.005 lies a little below it, so rounding the double gives 1.00.
        // Only rounding that works on the decimal digits reaches 1.01; 2.675 above behaves the
        // same way.
        QTest::newRow("1.005") << "1.005" << "1" << 2 << "1.01";
        QTest::newRow("a price times a rate") << "82.0006" << "1.0832" << 4 << "88.823";
        QTest::newRow("the same, sold") << "-82.0006" << "1.0832" << 4 << "-88.823";
        // 2.0125 * 1.2 is exactly 2.415, a tie that exists only in the product, since neither
        // factor is one at two places. Away from zero it becomes 2.42.
        QTest::newRow("a tie of the product") << "2.0125" << "1.2" << 2 << "2.42";
        QTest::newRow("hundreds of crores") << "1234567890.1235" << "1" << 3 << "1234567890.124";
    }
    void roundingInSqlIsHalfAway()
    {
        QFETCH(QString, value);
        QFETCH(QString, times);
        QFETCH(int, places);
        QFETCH(QString, rounded);
        test::TestDb t;
        ensureTable(t.db(), sampleTable());
        t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE, AMOUNT) VALUES ('R', ?)"), {value});
        // QString::arg fills the lowest-numbered marker first, so places goes to %1 and times to
        // %2 although %2 stands earlier in the text: the fifth row gives ROUND(AMOUNT * 1.0832,
        // 4).
        const QVariant v = t->scalar(QStringLiteral("SELECT ROUND(AMOUNT * %2, %1) FROM {SAMPLE}").arg(places).arg(times));
        QCOMPARE(Decimal::fromVariant(v).toString(), rounded);
    }

    // SUM adds amounts as decimals on both engines, on every connection, so
    // that a balance that is nil is 0 and sums that are equal compare equal.
    // SQLite's own SUM added binary doubles: the first rows read 0.000003,
    // 12345678.000002, 1234567890.120003, 0.000003 and 0.000003, and the
    // group was kept.
    void sumsOfAmountsAreExact_data()
    {
        QTest::addColumn<QString>("lines"); // "CODE count x credit / debit", ";" between
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("sum");
        // The two sides balance: 100 lines of 12345678.9012 make 1234567890.12, the single debit
        // that follows. Any residue in a sum comes from the adding and not from the data.
        const QString crore = QStringLiteral("A 100 x 12345678.9012 / 0; A 1 x 0 / 1234567890.12");
        const QString balance = QStringLiteral("SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0))");
        QTest::newRow("a hundred lines of a crore against their total summed to 0.000003")
            << crore << (QStringLiteral("SELECT ") + balance + QStringLiteral(" FROM W")) << "0";
        QTest::newRow("an amount of four places ten thousand times read 12345678.000002")
            << "A 10000 x 1234.5678 / 0" << "SELECT SUM(CREDIT) FROM W" << "12345678";
        QTest::newRow("one side's sum read 1234567890.120003") << crore << "SELECT SUM(CREDIT) FROM W" << "1234567890.12";
        QTest::newRow("the difference of the sides' sums read 0.000003")
            << crore << "SELECT SUM(COALESCE(CREDIT, 0)) - SUM(COALESCE(DEBIT, 0)) FROM W" << "0";
        QTest::newRow("a running balance read 0.000003 at its end")
            << crore
            << (QStringLiteral("SELECT r FROM (SELECT ID, ") + balance
                + QStringLiteral(" OVER (ORDER BY ID) AS r FROM W) x ORDER BY ID DESC LIMIT 1"))
            << "0";
        // The window holds two lines, so at the last one it has the third credit and the debit:
        // 12345678.9012 - 24691357.8024 = -12345678.9012. The earlier credits have to leave the
        // running sum without a trace.
        QTest::newRow("a balance of the window's last two lines, rows leaving it")
            << "A 3 x 12345678.9012 / 0; A 1 x 0 / 24691357.8024"
            << (QStringLiteral("SELECT r FROM (SELECT ID, ") + balance
                + QStringLiteral(" OVER (ORDER BY ID ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) AS r FROM W) x ORDER BY ID DESC LIMIT 1"))
            << "-12345678.9012";
        // Code A nets to 0 and HAVING drops it, while B has 2 x 5 = 10 and stays, so one group is
        // counted. A residue in A's sum would make it two.
        QTest::newRow("a code whose lines net to nil was kept as unbalanced")
            << (crore + QStringLiteral("; B 2 x 5 / 0"))
            << (QStringLiteral("SELECT COUNT(*) FROM (SELECT CODE FROM W GROUP BY CODE HAVING ") + balance + QStringLiteral(" <> 0) g"))
            << "1";
        // QTY is 2 in every row the test loads, whatever the line says, so three rows sum to 6.
        QTest::newRow("whole numbers") << "A 3 x 0 / 0" << "SELECT SUM(QTY) FROM W" << "6";
        // 1 / 512 is 0.001953125, and three of them are 0.005859375. The sum must keep all nine
        // places and not be cut to the places of a stored amount.
        QTest::newRow("a quotient keeps its own digits") << "A 3 x 1 / 0" << "SELECT SUM(CREDIT / 512) FROM W" << "0.005859375";
        QTest::newRow("nothing sums to null") << "A 2 x 1 / 0" << "SELECT SUM(DEBIT) FROM W" << "null";
    }
    // Loads the lines described by the data row into W, then runs the one select twice: through
    // the test's connection and through runReadOnly. Both results must give the expected text.
    void sumsOfAmountsAreExact()
    {
        QFETCH(QString, lines);
        QFETCH(QString, select);
        QFETCH(QString, sum);
        test::TestDb t;
        TableDecl w;
        w.name = QStringLiteral("W");
        w.columns = {Column::integer(QStringLiteral("ID")), Column::text(QStringLiteral("CODE"), 10),
                     Column::numeric(QStringLiteral("CREDIT")), Column::numeric(QStringLiteral("DEBIT")),
                     Column::integer(QStringLiteral("QTY"))};
        ensureTable(t.db(), w);
        int id = 0;
        // Splitting on ";" leaves a leading blank that simplified() removes. "A 1 x 0 /
        // 1234567890.12" then gives six fields: 0 is the code, 1 the count, 3 the credit and 5 the
        // debit; "x" and "/" are only separators.
        for (const QString &line : lines.split(QLatin1Char(';'))) {
            // a nil side is left empty
            const QStringList f = line.simplified().split(QLatin1Char(' '));
            const auto side = [](const QString &v) { return v == QLatin1String("0") ? QStringLiteral("NULL") : v; };
            // The recursive query counts from 1 to the line's count and inserts one row for each,
            // with ID = id + n. As id then moves on by the count, 100 rows followed by 1 get IDs 1
            // to 101 without a gap or a repeat, and the windows ordered by ID depend on that.
            t->exec(QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < %1) "
                                   "INSERT INTO W (ID, CODE, CREDIT, DEBIT, QTY) SELECT %2 + n, '%3', %4, %5, 2 FROM c")
                        .arg(f.at(1), QString::number(id), f.at(0), side(f.at(3)), side(f.at(5))));
            id += f.at(1).toInt();
        }
        // The program's statements, and a statement an operator types (the
        // query builder's, on a connection of its own on SQLite).
        const auto text = [](const QVariant &v) { return v.isNull() ? QStringLiteral("null") : Decimal::fromVariant(v).toString(); };
        QCOMPARE(text(t->scalar(select)), sum);
        // The callback receives the tables the statement reads and could object to them; here it
        // accepts whatever it is given.
        const ReadOnlyResult typed = runReadOnly(t.db(), select, [](const QList<ReadSource> &) {});
        QCOMPARE(text(typed.rows.value(0).value(0)), sum);
    }

    // A decimal bound, a decimal's text and a ROUND or SUM worked out by the
    // engine are one number: on the company file the very double it keeps
    // for the decimal's text. ROUND(x * y, 6) came a bit below the stored
    // amount of its decimal (20718.168268999998 for 20718.168269) and
    // compared unequal to it in 45 of every 100 products.
    void boundRoundedAndSummedDecimalsAreTheStoredNumber()
    {
        test::TestDb t;
        // A fixed start makes a run repeat its draws, so a failing number can be met again. The
        // start must not be zero: shifts and exclusive-ors of zero stay zero, and each draw would
        // be the same.
        quint64 seed = 0x9E3779B97F4A7C15ULL;
        auto next = [&seed] {
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            return seed;
        };
        // Builds an integer of the given number of digits, the first of them never 0, divides it
        // by ten to the power of places and gives it a random sign. With 5 digits and 2 places,
        // 12345 becomes 123.45 or -123.45.
        auto decimal = [&next](int digits, int places) {
            QString d = QString::number(next() % 9 + 1);
            while (d.size() < digits)
                d += QChar(u'0' + int(next() % 10));
            const Decimal v = Decimal::fromString(d) / Decimal::fromString(QString(QStringLiteral("1") + QString(places, u'0')));
            return next() % 2 ? v : -v;
        };
        for (int i = 0; i < 3000; ++i) {
            const Decimal v = decimal(1 + int(next() % 19), int(next() % 19));
            // The left side lets SQLite read the decimal's text as a number, and the right side is
            // a double bound as it is. They compare equal only if toStoredDouble() gives the very
            // double SQLite's own reading gives, down to the last bit.
            const QString same = QStringLiteral("SELECT CASE WHEN CAST(? AS REAL) = ? THEN 1 ELSE 0 END");
            if (t->engine() == Engine::Sqlite)
                QVERIFY2(t->scalar(same, {v.toString(), v.toStoredDouble()}).toInt() == 1, qPrintable(v.toString()));
            // A Decimal bound as such is held to the same equality only where heldByDouble() says
            // a double can carry it. The draws go up to 19 digits, more than a double keeps.
            if (t->engine() == Engine::Sqlite && v.heldByDouble())
                QVERIFY2(t->scalar(same, {v.toString(), QVariant::fromValue(v)}).toInt() == 1, qPrintable(v.toString()));
            // Three to eight digits with five places, so from 0.00100 to 999.99999 in size. A
            // product has up to ten places, so rounding it to six is real work.
            const Decimal x = decimal(3 + int(next() % 6), 5), y = decimal(3 + int(next() % 6), 5);
            const Decimal product = (x * y).roundHalfAway(6);
            // The dialect's placeholder for a number. Each %1 in the statements below becomes one,
            // so the values are bound in the order in which the markers stand in the text.
            const QString n = t->dialect().numericParam();
            QVERIFY2(t->scalar(QStringLiteral("SELECT CASE WHEN ROUND(%1 * %1, 6) = %1 THEN 1 ELSE 0 END").arg(n),
                               {QVariant::fromValue(x), QVariant::fromValue(y), QVariant::fromValue(product)}).toInt() == 1,
                     qPrintable(x.toString() + QStringLiteral(" * ") + y.toString()));
            // The total stands in the outer CASE, ahead of the subquery, so x + y is bound first
            // and the two addends after it.
            QVERIFY2(t->scalar(QStringLiteral("SELECT CASE WHEN SUM(a) = %1 THEN 1 ELSE 0 END FROM (SELECT %1 AS a UNION ALL SELECT %1) s").arg(n),
                               {QVariant::fromValue(x + y), QVariant::fromValue(x), QVariant::fromValue(y)}).toInt() == 1,
                     qPrintable(x.toString() + QStringLiteral(" + ") + y.toString()));
        }
    }

    // A statement outside a transaction whose commit the server refuses (a
    // deferred trigger raising at the end) fails: it was taken as done, the
    // error after its result left unread.
    void aStatementWhoseCommitIsRefusedFails()
    {
        test::TestDb t;
        if (t->engine() != Engine::Postgres)
            QSKIP("a company file has no deferred trigger");
        t->exec(QStringLiteral("CREATE TEMPORARY TABLE refused_at_commit (x INTEGER)"));
        // The function lives in the session's temporary schema and leaves with the session.
        // PostgreSQL does not search that schema for functions, so the trigger has to name it with
        // the pg_temp prefix.
        t->exec(QStringLiteral("CREATE FUNCTION pg_temp.refuse() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$BEGIN RAISE EXCEPTION 'refused at the commit'; END$$"));
        // INITIALLY DEFERRED holds the trigger back until the transaction ends. The insert itself
        // succeeds, and the error arrives only with the commit that the server makes on its own
        // after a single statement.
        t->exec(QStringLiteral("CREATE CONSTRAINT TRIGGER refuse AFTER INSERT ON refused_at_commit DEFERRABLE INITIALLY DEFERRED "
                               "FOR EACH ROW EXECUTE FUNCTION pg_temp.refuse()"));
        // Stays empty if exec() does not throw, and the check for the message then fails. No QFAIL
        // is needed inside the try.
        QString error;
        try {
            t->exec(QStringLiteral("INSERT INTO refused_at_commit VALUES (1)"));
        } catch (const DbError &e) {
            error = e.text();
        }
        QVERIFY2(error.contains(QLatin1String("refused at the commit")), qPrintable(error));
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM refused_at_commit")).toInt(), 0);
    }

    // A bound Decimal compares as a number on both engines, also where the
    // other side is an expression: SQLite then has no column type to convert
    // by, and found the number 0 unequal to the text '0' before.
    void boundDecimalsCompareAsNumbers_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("zero") << "0";
        QTest::newRow("a half") << "0.5";
        QTest::newRow("a negative with two places") << "-1.25";
        QTest::newRow("a tenth, which no double holds exactly") << "0.1";
        QTest::newRow("a rate of four places") << "-83.4567";
        QTest::newRow("fifteen digits, the most a company file keeps") << "12345678901.2345";
        QTest::newRow("a rate SQLite reads a bit off the nearest double") << "55.451708";
    }
    void boundDecimalsCompareAsNumbers()
    {
        QFETCH(QString, value);
        test::TestDb t;
        TableDecl work;
        work.name = QStringLiteral("BOUND_NUMBERS");
        // Ten decimal places hold each value above without rounding it, 55.451708 with its six
        // places included, so a mismatch can only come from binding or comparing.
        work.columns = {Column::text(QStringLiteral("TAG"), 10), Column::numeric(QStringLiteral("N"), 30, 10)};
        t->createWorkTable(work);
        const Decimal v = Decimal::fromString(value);
        const auto put = [&](const char *tag, const QVariant &n) {
            t->exec(QStringLiteral("INSERT INTO BOUND_NUMBERS (TAG, N) VALUES (?, ?)"), {QString::fromLatin1(tag), n});
        };
        // Five rows lie around v: the number itself, one below, one above, a null, and the same
        // number sent as text. Ordered by tag they read above, below, none, same, text, and that
        // is the order in the expected strings.
        put("same", QVariant::fromValue(v));
        put("below", QVariant::fromValue(v - Decimal(1)));
        put("above", QVariant::fromValue(v + Decimal(1)));
        put("none", QVariant());
        put("text", value); // as a file's text reaches a column
        // The condition must hold exactly one question mark, as v is the only value bound. The
        // tags of the rows found come back joined by blanks.
        const auto tags = [&](const QString &condition) {
            QStringList out;
            auto q = t->query(QStringLiteral("SELECT TAG FROM BOUND_NUMBERS WHERE %1 ORDER BY TAG").arg(condition), {QVariant::fromValue(v)});
            while (q.next())
                out << q.text(0);
            return out.join(QLatin1Char(' '));
        };
        const QString equal = QStringLiteral("same text");
        // COALESCE turns the null row into 0, so it matches only when v is 0: the result is then
        // "none same text", and for 0.5 it is "same text".
        const QString zeroToo = v.isZero() ? QStringLiteral("none ") : QString();
        QCOMPARE(tags(QStringLiteral("N = ?")), equal);
        QCOMPARE(tags(QStringLiteral("COALESCE(N, 0) = ?")), zeroToo + equal);
        // Null plus 0 is still null, so the null row stays out here even when v is 0.
        QCOMPARE(tags(QStringLiteral("N + 0 = ?")), equal);
        QCOMPARE(tags(QStringLiteral("? = CASE WHEN N IS NULL THEN 0 ELSE N END")), zeroToo + equal);
        // The null row counts as 0 and so lies below a positive v: for 0.5 the result is "below
        // none". For -1.25 only the row with -2.25 is lower. The next line is the mirror image.
        QCOMPARE(tags(QStringLiteral("COALESCE(N, 0) < ?")), v.sign() > 0 ? QStringLiteral("below none") : QStringLiteral("below"));
        QCOMPARE(tags(QStringLiteral("COALESCE(N, 0) > ?")), v.sign() < 0 ? QStringLiteral("above none") : QStringLiteral("above"));
        // a join whose condition holds a bound number
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM BOUND_NUMBERS a JOIN BOUND_NUMBERS b "
                                          "ON COALESCE(b.N, 0) = ? AND a.TAG = b.TAG"),
                           {QVariant::fromValue(v)})
                     .toInt(),
                 v.isZero() ? 3 : 2);
    }

    // Whole numbers bound as Decimals (order and trade numbers) keep every
    // digit: they never go through a double.
    void boundWholeNumbersKeepEveryDigit()
    {
        test::TestDb t;
        TableDecl work;
        work.name = QStringLiteral("BOUND_WHOLE");
        work.columns = {Column::integer(QStringLiteral("W"))};
        t->createWorkTable(work);
        // Nineteen digits, far beyond 2^53, up to which a double holds every whole number. Doubles
        // of this size lie 256 apart, so this number and the next one, stored below, would become
        // the same double and the query would return both rows.
        const Decimal big = Decimal::fromString(u"1234567890123456789");
        t->exec(QStringLiteral("INSERT INTO BOUND_WHOLE (W) VALUES (?)"), {QVariant::fromValue(big)});
        t->exec(QStringLiteral("INSERT INTO BOUND_WHOLE (W) VALUES (?)"), {QVariant::fromValue(big + Decimal(1))});
        auto q = t->query(QStringLiteral("SELECT W FROM BOUND_WHOLE WHERE COALESCE(W, 0) = ?"), {QVariant::fromValue(big)});
        QVERIFY(q.next());
        QCOMPARE(q.integer(0), qint64(1234567890123456789LL));
        QVERIFY(!q.next());
    }

    // PostgreSQL brings lpad, rpad, greatest and least with it, while SQLite's core has no
    // functions of these names, so a connection to it has to supply them. Date arithmetic has no
    // common spelling and goes through the dialect.
    void portableFunctions()
    {
        test::TestDb t;
        QCOMPARE(t->scalar(QStringLiteral("SELECT lpad('7', 3, '0')")).toString(), QStringLiteral("007"));
        QCOMPARE(t->scalar(QStringLiteral("SELECT rpad('ab', 4, '*')")).toString(), QStringLiteral("ab**"));
        QCOMPARE(t->scalar(QStringLiteral("SELECT greatest(1, 5, 3)")).toInt(), 5);
        QCOMPARE(t->scalar(QStringLiteral("SELECT least(4, 2, 9)")).toInt(), 2);
        const QString add = t->dialect().addDays(t->dialect().dateParam(), QStringLiteral("3"));
        // 2024 is a leap year: three days after 28 February are the 29th, 1 March and 2 March.
        QCOMPARE(Query::toDate(t->scalar(QStringLiteral("SELECT ") + add, {QDate(2024, 2, 28)})), QDate(2024, 3, 2));
        const QString diff = t->dialect().daysBetween(t->dialect().dateParam(), t->dialect().dateParam());
        // The later date comes first: from 1 February to 1 March 2024 is 29 days, and the
        // arguments the other way round would give a negative number.
        QCOMPARE(t->scalar(QStringLiteral("SELECT ") + diff, {QDate(2024, 3, 1), QDate(2024, 2, 1)}).toInt(), 29);
        // LIKE is case-sensitive on both engines
        ensureTable(t.db(), sampleTable());
        // SQLite's LIKE ignores the case of ASCII letters unless it is told otherwise, and 'abc'
        // would then match 'A%'.
        t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE) VALUES ('abc')"));
        QVERIFY(!t->exists(QStringLiteral("SELECT 1 FROM {SAMPLE} WHERE CODE LIKE 'A%'")));
    }

    void textSortsByteWiseOnBothEngines()
    {
        // The test server's database has a language collation, under which "a" sorts before "B".
        test::TestDb t;
        ensureTable(t.db(), sampleTable());
        for (const char *code : {"a", "B", "_x", "10", "9"})
            t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE) VALUES (?)"), {QString::fromLatin1(code)});
        QStringList order;
        auto q = t->query(QStringLiteral("SELECT CODE FROM {SAMPLE} ORDER BY CODE"));
        while (q.next())
            order << q.text(0);
        // Byte order puts digits first, then capitals, then the underscore, then small letters.
        // "10" comes before "9" because text is compared character by character.
        QCOMPARE(order, (QStringList{"10", "9", "B", "_x", "a"}));
        QVERIFY(t->exists(QStringLiteral("SELECT 1 FROM {SAMPLE} WHERE CODE > ? AND CODE < ?"), {QStringLiteral("A"), QStringLiteral("Z")}));
        // Only "B" lies between 'A' and 'Z': the underscore and the small letters come after 'Z'.
        // Under a language collation "a" could fall inside the range, and range conditions on
        // codes would pick up other rows.
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SAMPLE} WHERE CODE BETWEEN 'A' AND 'Z'")).toInt(), 1);
    }

    void upsertInsertsThenUpdates()
    {
        test::TestDb t;
        ensureTable(t.db(), sampleTable());
        // The arguments are the table, the columns to write and the columns that identify a row.
        // The statement takes one value for each written column, in that order, and the same text
        // runs both times: the second run meets U1 and changes its NAME.
        const QString sql = t->dialect().upsert(t->table(QStringLiteral("SAMPLE")), {QStringLiteral("CODE"), QStringLiteral("NAME")}, {QStringLiteral("CODE")});
        t->exec(sql, {QStringLiteral("U1"), QStringLiteral("first")});
        t->exec(sql, {QStringLiteral("U1"), QStringLiteral("second")});
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SAMPLE}")).toInt(), 1);
        QCOMPARE(t->scalar(QStringLiteral("SELECT NAME FROM {SAMPLE}")).toString(), QStringLiteral("second"));
    }

    void failedTransactionLeavesNoRow()
    {
        test::TestDb t;
        ensureTable(t.db(), sampleTable());
        // The failure is moved through each step of the transaction. Two inserts alone would not
        // reach a fourth statement, so starting and committing count as well; with failAt at 4
        // both rows are already in when the commit fails.
        for (int failAt = 1; failAt <= 4; ++failAt) {
            t->failStatement(failAt);
            try {
                Transaction tx(t.db());
                t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE) VALUES ('X1')"));
                t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE) VALUES ('X2')"));
                tx.commit();
                QFAIL("the injected failure did not happen");
            } catch (const DbError &e) {
                QCOMPARE(e.kind(), DbError::Kind::Injected);
            }
            // Injection is switched off first, or it could hit the queries that check the outcome.
            // The transaction object has gone by then: it is destroyed before the handler is
            // entered, and so the depth is back at 0.
            t->failStatement(0);
            QCOMPARE(t->transactionDepth(), 0);
            QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SAMPLE}")).toInt(), 0);
        }
    }

    void nestedTransactionRollsBackOnlyItsPart()
    {
        test::TestDb t;
        ensureTable(t.db(), sampleTable());
        Transaction outer(t.db());
        t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE) VALUES ('O1')"));
        {
            // Left without commit(), the inner transaction undoes I1 as its block closes. The
            // outer one stays usable and still commits O1, so the single row counted is O1.
            Transaction inner(t.db());
            t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE) VALUES ('I1')"));
        }
        outer.commit();
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SAMPLE}")).toInt(), 1);
    }

    void errorsAreClassified()
    {
        test::TestDb t;
        ensureTable(t.db(), sampleTable());
        t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE, NAME) VALUES ('D1', 'x')"));
        t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE, NAME) VALUES ('D2', 'x')"));
        try {
            t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE) VALUES ('D1')"));
            QFAIL("duplicate accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::DuplicateKey);
        }
        try {
            // scalarSingle() accepts no second row. D1 and D2 share the name 'x', so the look-up
            // is ambiguous and throws, and no caller gets whichever row comes first.
            t->scalarSingle(QStringLiteral("SELECT CODE FROM {SAMPLE} WHERE NAME = 'x'"));
            QFAIL("two rows accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::TooManyRows);
        }
        QVERIFY_THROWS_EXCEPTION(DbError, t->exec(QStringLiteral("SELECT * FROM {NOSUCHTABLE}")));
        // A name that is not a plain identifier is refused while the statement's text is being put
        // together, by table() and by sql() alike, so it needs no exec() to fail.
        QVERIFY_THROWS_EXCEPTION(DbError, t->table(QStringLiteral("SAMPLE; DROP TABLE SAMPLE")));
        QVERIFY_THROWS_EXCEPTION(DbError, t->sql(QStringLiteral("SELECT * FROM {bad name}")));
        // quoted text is left alone
        QCOMPARE(t->scalar(QStringLiteral("SELECT '{SAMPLE}'")).toString(), QStringLiteral("{SAMPLE}"));
    }

    // The folder does not exist, so the file can be neither opened nor made. Failing to open at
    // all is reported with the same kind as a connection that breaks later, and callers can handle
    // both in one place.
    void connectionFailureIsConnectionLost()
    {
        DataSource s;
        s.engine = Engine::Sqlite;
        s.path = QStringLiteral("/nonexistent-folder/x.db");
        try {
            Database::open(s, {}, QStringLiteral("KOVRA"));
            QFAIL("opened a missing database");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::ConnectionLost);
        }
    }

    void dictionaryChecks()
    {
        test::TestDb t;
        ensureSchema(t.db(), sampleCatalogue());
        QVERIFY(TableExists(t.db(), QStringLiteral("SAMPLE")));
        // Case counts differently among these checks: a table's name and an index's owner must
        // match exactly, while ColumnExists takes table and column in either case. Code that
        // passes names typed by a user has to allow for that.
        QVERIFY(!TableExists(t.db(), QStringLiteral("sample")));
        QVERIFY(!TableExists(t.db(), QStringLiteral("NOSUCH")));
        QVERIFY(ColumnExists(t.db(), QStringLiteral("sample"), QStringLiteral("amount")));
        QVERIFY(!ColumnExists(t.db(), QStringLiteral("SAMPLE"), QStringLiteral("NOSUCH")));
        QVERIFY(IndexExists(t.db(), QStringLiteral("SAMPLE_NAME_IDX"), t.owner()));
        QVERIFY(!IndexExists(t.db(), QStringLiteral("SAMPLE_NAME_IDX"), t.owner().toLower()));
        QVERIFY(TriggerExists(t.db(), QStringLiteral("SAMPLE_AUDIT")));
        QVERIFY(ViewExists(t.db(), QStringLiteral("SAMPLE_VIEW")));
        QVERIFY(SequenceExists(t.db(), QStringLiteral("SYSDBSEQUENCE")));
        QVERIFY(!ProcedureExists(t.db(), QStringLiteral("SAMPLE_VIEW")));
    }

    void guardedSchemaRunTwiceChangesNothing()
    {
        test::TestDb t;
        // ensureSchema() returns what it had to run. A non-empty list means the schema was
        // changed, and an empty one that it already matched, which is how the tests tell a first
        // run from a repeat.
        QVERIFY(!ensureSchema(t.db(), sampleCatalogue()).isEmpty());
        QCOMPARE(ensureSchema(t.db(), sampleCatalogue()), QStringList());
        // a column declared later is added to the existing table, once
        Catalogue more = sampleCatalogue();
        // Two new columns give two entries in the list, one for each. FLAG's default is SQL text,
        // hence the quotes inside the string.
        more.extend(QStringLiteral("SAMPLE"), QStringLiteral("1.1"),
                    {Column::text(QStringLiteral("REMARK"), 50), Column::text(QStringLiteral("FLAG"), 1, true, QStringLiteral("'N'"))});
        QCOMPARE(ensureSchema(t.db(), more).size(), 2);
        QVERIFY(ColumnExists(t.db(), QStringLiteral("SAMPLE"), QStringLiteral("REMARK")));
        QCOMPARE(ensureSchema(t.db(), more), QStringList());
        // a second declaration of a table is refused, before any statement
        Catalogue twice = sampleCatalogue();
        twice.add(sampleTable());
        QVERIFY_THROWS_EXCEPTION(DbError, ensureSchema(t.db(), twice));
    }

    // A statement refused after the first of a script went unseen on the
    // server: the upgrade said it had made its tables, and its transaction
    // ended rolled back as if committed.
    void aStatementRefusedLateInAScriptFailsTheScript()
    {
        test::TestDb t;
        Catalogue clash = sampleCatalogue();
        TableDecl other;
        other.name = QStringLiteral("OTHER");
        other.columns = {Column::text(QStringLiteral("NAME"), 10)};
        // The index reuses the name of SAMPLE's index. Both engines keep index names unique within
        // a schema and not within a table, so the script fails only at its end, after SAMPLE has
        // been made. SAMPLE must then be gone as well.
        other.indexes = {{QStringLiteral("SAMPLE_NAME_IDX"), {QStringLiteral("NAME")}, false}};
        clash.add(other);
        QVERIFY_THROWS_EXCEPTION(DbError, ensureSchema(t.db(), clash));
        QVERIFY(!TableExists(t.db(), QStringLiteral("SAMPLE")));

        ensureTable(t.db(), sampleTable());
        try {
            Transaction tx(t.db());
            // The second insert repeats the key of the first. The script throws, the transaction
            // ends without a commit, and the first row goes too, which the count of 0 below
            // confirms.
            t->execScript({QStringLiteral("INSERT INTO {SAMPLE} (CODE) VALUES ('S1')"), QStringLiteral("INSERT INTO {SAMPLE} (CODE) VALUES ('S1')")});
            QFAIL("a script with a duplicate row ran");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::DuplicateKey);
        }
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SAMPLE}")).toInt(), 0);
    }

    // A key column of its own declared later for a table that holds rows
    // already: the upgrade failed where the engine cannot add such a column
    // in place. The rows get distinct keys and new rows follow them.
    void serialKeyAddedToTableWithRows()
    {
        test::TestDb t(test::TestDb::Start::Empty);
        Catalogue plain;
        TableDecl lines;
        lines.name = QStringLiteral("LINES");
        lines.columns = {Column::text(QStringLiteral("CODE"), 10), Column::numeric(QStringLiteral("AMOUNT"))};
        lines.indexes = {{QStringLiteral("LINES_CODE_IDX"), {QStringLiteral("CODE")}, false}};
        plain.add(lines);
        ensureSchema(t.db(), plain);
        t->exec(QStringLiteral("INSERT INTO {LINES} (CODE, AMOUNT) VALUES ('A', 1)"));
        t->exec(QStringLiteral("INSERT INTO {LINES} (CODE, AMOUNT) VALUES ('B', 2)"));

        Catalogue keyed = plain;
        keyed.extend(QStringLiteral("LINES"), QStringLiteral("1.1"), {Column::serial(QStringLiteral("LINES_ID"))});
        // The first run adds the key and the second finds nothing left to do. A serial column that
        // was read back differently from its declaration would be added or changed on each start.
        QVERIFY(!ensureSchema(t.db(), keyed).isEmpty());
        QCOMPARE(ensureSchema(t.db(), keyed), QStringList());
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(DISTINCT LINES_ID) FROM {LINES}")).toInt(), 2);
        // Sum and index are checked because an engine that cannot add the column in place has to
        // rebuild the table: the rows' values (1 + 2 = 3) and the index must come through that.
        QCOMPARE(Decimal::fromVariant(t->scalar(QStringLiteral("SELECT SUM(AMOUNT) FROM {LINES}"))), Decimal::fromString(u"3"));
        QVERIFY(IndexExists(t.db(), QStringLiteral("LINES_CODE_IDX"), t.owner()));
        t->exec(QStringLiteral("INSERT INTO {LINES} (CODE, AMOUNT) VALUES ('C', 3)"));
        // The counter has to continue after the keys given to the old rows. If it began afresh,
        // row C would get a number that A or B already has.
        QVERIFY(t->scalar(QStringLiteral("SELECT LINES_ID FROM {LINES} WHERE CODE = 'C'")).toLongLong()
                > t->scalar(QStringLiteral("SELECT MAX(LINES_ID) FROM {LINES} WHERE CODE <> 'C'")).toLongLong());
    }

    // A column narrower than declared is widened and a missing default set,
    // once; the rows, keys, indexes, triggers and views of the table stay, and
    // so does the counter of its serial key.
    void narrowColumnsAreWidenedAndDefaultsSet()
    {
        test::TestDb t(test::TestDb::Start::Empty);
        // Works on its own copy of the catalogue and returns it as an older, tighter declaration:
        // shorter texts, an amount of eight digits with two places, and QTY as a five-digit number
        // without a default. The upgrade has to close each of these gaps.
        const auto narrow = [](Catalogue c) {
            for (auto &table : c.tables)
                for (auto &col : table.columns) {
                    if (col.name == QLatin1String("NAME") || col.name == QLatin1String("USER_NAME"))
                        col.length = 12;
                    if (col.name == QLatin1String("AMOUNT"))
                        col.length = 8, col.scale = 2;
                    if (col.name == QLatin1String("QTY"))
                        col = Column::numeric(col.name, 5, 0);
                }
            return c;
        };
        const Catalogue older = narrow(sampleCatalogue());
        ensureSchema(t.db(), older);
        t->setSessionValue(QStringLiteral("user_name"), QStringLiteral("RAVI"));
        // The values fill the narrow columns to the brim: "twelve chars" has 12 characters and
        // 123456.78 has eight digits. A loss while widening would show in the checks further down.
        t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE, NAME, AMOUNT, QTY) VALUES ('W1', 'twelve chars', 123456.78, 5)"));
        t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE, NAME) VALUES ('W2', NULL)"));
        t->exec(QStringLiteral("DELETE FROM {SAMPLE} WHERE CODE = 'W2'"));
        // W1's insert and W2's insert and delete have written three log rows, say with IDs 1, 2
        // and 3. The last is now removed, so the highest ID left in the table is below the highest
        // ever given. A counter rebuilt from the rows alone would hand out 3 again, and the check
        // on W3's log row would fail.
        const qint64 lastLog = t->scalar(QStringLiteral("SELECT MAX(ID) FROM {SAMPLE_LOG}")).toLongLong();
        t->exec(QStringLiteral("DELETE FROM {SAMPLE_LOG} WHERE ID = ?"), {lastLog});

        const QStringList ran = ensureSchema(t.db(), sampleCatalogue());
        QVERIFY(!ran.isEmpty());
        QCOMPARE(ensureSchema(t.db(), sampleCatalogue()), QStringList());
        // Reads the schema back from the database. widerType() returns an empty text when the
        // stored column is already as wide as the declared one, so each column of the full
        // catalogue must give an empty text here.
        const StoredSchema stored = t->dialect().readSchema(t.db(), t->schemaOf(t->owner()));
        for (const auto &table : sampleCatalogue().tables)
            for (const auto &col : table.columns)
                QVERIFY2(t->dialect().widerType(*stored.column(table.name, col.name), col).isEmpty(), qPrintable(col.name));
        QVERIFY(!stored.column(QStringLiteral("SAMPLE"), QStringLiteral("QTY"))->defaultSql.isEmpty());

        // the rows and the key
        QCOMPARE(t->scalar(QStringLiteral("SELECT NAME FROM {SAMPLE} WHERE CODE = 'W1'")).toString(), QStringLiteral("twelve chars"));
        QCOMPARE(Decimal::fromVariant(t->scalar(QStringLiteral("SELECT AMOUNT FROM {SAMPLE}"))), Decimal::fromString(u"123456.78"));
        QVERIFY_THROWS_EXCEPTION(DbError, t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE) VALUES ('W1')")));
        QVERIFY(IndexExists(t.db(), QStringLiteral("SAMPLE_NAME_IDX"), t.owner()));
        // wider values fit where the engine holds widths; the new default and the trigger work
        t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE, NAME, AMOUNT) VALUES ('W3', ?, 12345678.1234)"),
                {QStringLiteral("a name of thirty-nine characters, long")});
        QCOMPARE(t->scalar(QStringLiteral("SELECT QTY FROM {SAMPLE} WHERE CODE = 'W3'")).toInt(), 0);
        QCOMPARE(Decimal::fromVariant(t->scalar(QStringLiteral("SELECT AMOUNT FROM {SAMPLE} WHERE CODE = 'W3'"))),
                 Decimal::fromString(u"12345678.1234"));
        // Exactly one log row: none would mean the trigger was lost in the upgrade, and two that
        // it was made a second time.
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SAMPLE_LOG} WHERE CODE = 'W3'")).toInt(), 1);
        // the serial key does not hand out a number it gave before
        QVERIFY(t->scalar(QStringLiteral("SELECT ID FROM {SAMPLE_LOG} WHERE CODE = 'W3'")).toLongLong() > lastLog);
        // The view shows rows with an amount above 0, which are W1 and W3. W2 was deleted before
        // the upgrade.
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SAMPLE_VIEW}")).toInt(), 2);
    }

    void triggersReadSessionValues()
    {
        test::TestDb t;
        ensureSchema(t.db(), sampleCatalogue());
        t->setSessionValue(QStringLiteral("user_name"), QStringLiteral("RAVI"));
        t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE) VALUES ('T1')"));
        t->exec(QStringLiteral("DELETE FROM {SAMPLE} WHERE CODE = 'T1'"));
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SAMPLE_LOG} WHERE USER_NAME = 'RAVI' AND CODE = 'T1'")).toInt(), 2);
        // a bulk run of this session keeps the trigger quiet; another session is not affected
        t->setSessionValue(QStringLiteral("bulk"), QStringLiteral("Y"));
        t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE) VALUES ('T2')"));
        auto other = t.openAnother();
        // The second session inserts while "bulk" is still set in the first one. Done after the
        // reset, it would prove nothing about the value being private to its session.
        other->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE) VALUES ('T3')"));
        t->setSessionValue(QStringLiteral("bulk"), QString());
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SAMPLE_LOG} WHERE CODE = 'T2'")).toInt(), 0);
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SAMPLE_LOG} WHERE CODE = 'T3'")).toInt(), 1);
    }

    void sequenceIsUniqueAcrossProcesses()
    {
        test::TestDb t;
        const qint64 first = t->nextSequence();
        QVERIFY(t->nextSequence() > first);
        // inline draws in a bulk statement
        ensureTable(t.db(), sampleTable());
        // {NEXTVAL} stands twice in one statement and must give a new number each time it is
        // evaluated, not one number for the whole statement.
        t->exec(QStringLiteral("INSERT INTO {SAMPLE} (CODE, QTY) VALUES ('N1', {NEXTVAL}), ('N2', {NEXTVAL})"));
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(DISTINCT QTY) FROM {SAMPLE}")).toInt(), 2);

        const int perProcess = 200;
        const test::StartBarrier barrier(t.folder());
        QList<QProcess *> children;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            // The order of the arguments is what drawSequence reads by position: the connection's
            // arguments, then the count, then the barrier path.
            p->start(test::selfPath(), QStringList{QStringLiteral("--child"), QStringLiteral("drawSequence")} + t.childArgs()
                                           + QStringList{QString::number(perProcess), barrier.path()});
            children << p;
        }
        // The barrier is told how many children to expect. Releasing it for both at once makes
        // them draw side by side; one after the other they could not collide.
        QVERIFY(barrier.release(children.size()));
        QSet<qint64> seen;
        for (auto *p : children) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            // The last number also ends with a line break, so the split leaves an empty piece that
            // has to be skipped or the count would be one too high.
            const auto lines = QString::fromLatin1(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), perProcess);
            for (const auto &l : lines)
                seen.insert(l.toLongLong());
        }
        // A set keeps one copy of each number, so 400 entries from 2 x 200 draws mean that no
        // number was given out twice, within a process or between the two.
        QCOMPARE(seen.size(), 2 * perProcess);
    }

    void manyInlineDrawsAreConsecutiveAndTheConnectionStillCloses()
    {
        // One statement drawing a serial per row, then a second one: every
        // number once, in order, and the connection that drew them closes
        // cleanly (on SQLite its write-ahead log goes with it).
        auto draw = [](Database &db, int n) {
            QList<qint64> out;
            auto q = db.query(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < ?) "
                                             "SELECT {NEXTVAL} FROM N"),
                              {n});
            while (q.next())
                out << q.integer(0);
            return out;
        };
        auto check = [&](Database &db) {
            // The two statements run in this order, since one declarator is finished before the
            // next begins. If the first ends at 612, the second must give 613, 614 and 615:
            // numbers set aside for a large statement may be neither lost nor repeated.
            const QList<qint64> a = draw(db, 500), b = draw(db, 3);
            QCOMPARE(a.size(), 500);
            for (int i = 1; i < a.size(); ++i)
                QCOMPARE(a[i], a[i - 1] + 1);
            QCOMPARE(b, (QList<qint64>{a.last() + 1, a.last() + 2, a.last() + 3}));
        };
        test::TestDb t;
        check(t.db());
        if (t->engine() != Engine::Sqlite)
            return;
        QTemporaryDir dir;
        DataSource s;
        s.path = dir.filePath(QStringLiteral("own.db"));
        {
            auto own = Database::open(s, {}, QStringLiteral("KOVRA"), true);
            Catalogue c;
            // This file is new and has no sequence yet, so it is declared here before {NEXTVAL}
            // can draw from it.
            c.add(SequenceDecl{QStringLiteral("SYSDBSEQUENCE"), 1});
            ensureSchema(*own, c);
            check(*own);
            // Shows that the file really uses a write-ahead log while it is open. Without this
            // check, the log's absence after the block would say nothing.
            QVERIFY(QFile::exists(s.path + QStringLiteral("-wal")));
        }
        // SQLite removes the log when the last connection closes properly. A statement still held
        // open would keep the connection, and the log, alive.
        QVERIFY2(!QFile::exists(s.path + QStringLiteral("-wal")), "the connection was left open");
    }

    // A large read's working memory, and its joins without loops, last while
    // they are asked for, and never past the transaction they were asked in.
    void readSettingsEndWithTheirScope()
    {
        test::TestDb t;
        if (t->engine() != Engine::Postgres)
            QSKIP("SQLite sizes its own working memory and chooses its own joins");
        // Holds the setting to watch, the value expected while the request lasts, and a function
        // that makes the request. shared_ptr<void> lets one type hold either request class;
        // make_shared remembers the real type, so the right destructor still runs.
        struct Case {
            const char *setting, *during;
            std::function<std::shared_ptr<void>()> ask;
        };
        const QList<Case> cases = {
            {"work_mem", "64MB", [&] { return std::make_shared<RoomyRead>(t.db(), 64); }},
            {"enable_nestloop", "off", [&] { return std::make_shared<JoinsWithoutLoops>(t.db()); }},
            {"enable_mergejoin", "off", [&] { return std::make_shared<JoinsWithoutLoops>(t.db()); }},
        };
        for (const Case &c : cases) {
            const auto value = [&] {
                return t->scalar(QStringLiteral("SELECT current_setting('%1')").arg(QLatin1String(c.setting))).toString();
            };
            const QString own = value(), during = QLatin1String(c.during);
            // If the server's own value were already the requested one, the checks below would
            // pass without anything having changed.
            QVERIFY2(own != during, c.setting);
            {
                const auto asked = c.ask();
                QCOMPARE(value(), during);
            }
            QCOMPARE(value(), own);
            // Destruction runs in reverse order, so the request goes before the transaction
            // object. With commit the transaction ends while the request is still alive; without
            // it the rollback follows after the request has gone. The setting must be back either
            // way.
            for (bool commit : {true, false}) {
                {
                    Transaction tx(t.db());
                    const auto asked = c.ask();
                    QCOMPARE(value(), during);
                    if (commit)
                        tx.commit();
                }
                QCOMPARE(value(), own);
            }
        }
    }

    void datesFromTheDatabase()
    {
        test::TestDb t;
        QCOMPARE(t->toDbDate(QStringLiteral("31-12-2050")), QDate(2050, 12, 31));
        // 2023 has no 29 February. The date is refused and not moved on to 1 March, and an empty
        // text is an error as well, not a null date.
        QVERIFY_THROWS_EXCEPTION(DbError, t->toDbDate(QStringLiteral("29-02-2023")));
        QVERIFY_THROWS_EXCEPTION(DbError, t->toDbDate(QString()));
    }

    // Stamps come from one clock: the fixed clock of tests reaches the
    // program, plain SQL and triggers alike; released, the server's own.
    void theOneClock()
    {
        test::TestDb t;
        // Two seconds before midnight on the last day of a month: a shift of zone or a stamp from
        // another clock would change the day, and most likely the month too.
        const QDateTime fixed(QDate(2024, 3, 31), QTime(23, 59, 58));
        {
            db::ScopedClock clock(fixed);
            QCOMPARE(t->serverDate(), fixed.date());
            QCOMPARE(db::Clock::now(t.db()), fixed);
            QCOMPARE(Query::toTimestamp(t->scalar(QStringLiteral("SELECT {NOW}"))), fixed);
            QCOMPARE(Query::toDate(t->scalar(QStringLiteral("SELECT {TODAY}"))), fixed.date());
            TableDecl stamped;
            stamped.name = QStringLiteral("STAMPED");
            stamped.columns = {Column::text(QStringLiteral("CODE"), 10), Column::timestamp(QStringLiteral("AT"))};
            ensureTable(t.db(), stamped);
            TriggerDecl trg;
            trg.name = QStringLiteral("STAMPED_AT");
            trg.table = QStringLiteral("STAMPED");
            trg.events = {QStringLiteral("INSERT")};
            // The body finds the new row by its code and stamps it, so it has to run after the
            // insert; before it, there would be no row to update. The insert must also happen
            // while the fixed clock is still in scope.
            trg.body = {QStringLiteral("UPDATE {STAMPED} SET AT = {NOW} WHERE CODE = NEW.CODE")};
            Catalogue c;
            c.add(trg);
            ensureSchema(t.db(), c);
            t->exec(QStringLiteral("INSERT INTO {STAMPED} (CODE) VALUES ('A')"));
            QCOMPARE(Query::toTimestamp(t->scalar(QStringLiteral("SELECT AT FROM {STAMPED}"))), fixed);
        }
        // An empty date-time hands the clock back to the server. The braces matter: with round
        // ones this line would declare a function and release nothing.
        db::ScopedClock released{QDateTime()};
        // One day of tolerance covers a midnight that passes between the two readings, or a server
        // in another time zone.
        QVERIFY(qAbs(t->serverDate().daysTo(QDate::currentDate())) <= 1);
        const QDateTime now = Query::toTimestamp(t->scalar(QStringLiteral("SELECT {NOW}")));
        QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) < 120);
    }

    void workTablesBelongToTheSession()
    {
        test::TestDb t;
        TableDecl work;
        work.name = QStringLiteral("WORK_ROWS");
        work.columns = {Column::text(QStringLiteral("CODE"), 10)};
        t->createWorkTable(work);
        t->exec(QStringLiteral("INSERT INTO WORK_ROWS (CODE) VALUES ('a')"));
        auto other = t.openAnother();
        // The same name in another session makes a table of its own, so the row written by the
        // first session is not seen there.
        other->createWorkTable(work);
        QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM WORK_ROWS")).toInt(), 0);
        // made again: emptied
        t->createWorkTable(work);
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM WORK_ROWS")).toInt(), 0);
        Transaction tx(t.db());
        // Making a work table inside a transaction is refused. Callers have to create it first and
        // open their Transaction afterwards.
        QVERIFY_THROWS_EXCEPTION(DbError, t->createWorkTable(work));
    }

    // Emptied for its next use, a work table keeps its indexes (or, indexed
    // after its fill, builds them again): the same keys go in again, a key
    // twice is still refused, and a look-up finds the row. Three runs: the
    // second after a run whose indexes were rolled back with its transaction.
    void workTableMadeAgainKeepsItsIndexes_data()
    {
        QTest::addColumn<bool>("afterFill");
        QTest::newRow("indexed with the table") << false;
        QTest::newRow("indexed after the fill") << true;
    }
    void workTableMadeAgainKeepsItsIndexes()
    {
        QFETCH(bool, afterFill);
        test::TestDb t;
        TableDecl work;
        work.name = QStringLiteral("WORK_KEYS");
        work.columns = {Column::text(QStringLiteral("CODE"), 10), Column::numeric(QStringLiteral("AMT"))};
        work.indexes = {{QStringLiteral("WORK_KEYS_IDX"), {QStringLiteral("CODE")}, true}};
        const auto mode = afterFill ? Database::WorkIndexes::AfterFill : Database::WorkIndexes::WithTable;
        // Run 0 commits, run 1 is rolled back, and run 2 has to find the table usable again after
        // that. AMT for code 'a' is run + 1, so the look-up proves that it found this run's row
        // and not one left from an earlier run.
        for (int run = 0; run < 3; ++run) {
            t->createWorkTable(work, mode);
            QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM WORK_KEYS")).toInt(), 0);
            Transaction tx(t.db());
            t->exec(QStringLiteral("INSERT INTO WORK_KEYS (CODE, AMT) VALUES ('a', ?), ('b', 2)"), {run + 1});
            // The index is built inside the transaction, so in run 1 the rollback takes it away
            // together with the rows.
            if (afterFill)
                t->indexWorkTable(work);
            if (run == 1)
                continue; // rolled back as the transaction goes
            tx.commit();
            QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM WORK_KEYS WHERE CODE = 'a' AND AMT = ?"), {run + 1}).toInt(), 1);
            QVERIFY_THROWS_EXCEPTION(DbError, t->exec(QStringLiteral("INSERT INTO WORK_KEYS (CODE, AMT) VALUES ('a', 9)")));
        }
        if (!afterFill)
            return;
        // Built over the rows already in, a unique index refuses a key twice.
        t->createWorkTable(work, mode);
        Transaction tx(t.db());
        // Nothing refuses the double key yet, because in this mode the table has no index until
        // indexWorkTable() is called.
        t->exec(QStringLiteral("INSERT INTO WORK_KEYS (CODE, AMT) VALUES ('a', 1), ('a', 2)"));
        QVERIFY_THROWS_EXCEPTION(DbError, t->indexWorkTable(work));
    }

    // A stretch only narrows where the engine looks: the statement's own
    // condition still selects exactly the day's rows, whether they were
    // written together or scattered among other days' rows (no stretch then).
    void storedStretchKeepsTheSameRows_data()
    {
        QTest::addColumn<int>("othersAfterEach"); // rows of another day written after each of the day's
        QTest::addColumn<bool>("stretched");      // on an engine that keeps rows in the order written
        QTest::newRow("written together") << 0 << true;
        // With one other row after each, the stretch from the first to the last of the day's rows
        // holds 39 rows for 20 wanted; with three it holds 77. The first is still expected to be
        // worth narrowing to, the second is not.
        QTest::newRow("one apart") << 1 << true;
        QTest::newRow("scattered") << 3 << false;
    }
    void storedStretchKeepsTheSameRows()
    {
        QFETCH(int, othersAfterEach);
        QFETCH(bool, stretched);
        test::TestDb t;
        ensureTable(t.db(), TableDecl{QStringLiteral("DAY_ROWS"),
                                      {Column::date(QStringLiteral("TRN_DATE")), Column::text(QStringLiteral("CODE"), 10),
                                       Column::text(QStringLiteral("FLAG"), 1)},
                                      {},
                                      {{QStringLiteral("DAY_ROWS_IDX"), {QStringLiteral("TRN_DATE")}, false}}});
        const QDate day(2025, 6, 16), other(2025, 6, 13);
        auto write = [&](const QDate &d, int n) {
            t->exec(QStringLiteral("INSERT INTO {DAY_ROWS} (TRN_DATE, CODE) VALUES (?, ?)"), {d, QString::number(n)});
        };
        // Rows of another day are written before and after the day's own, so the stretch has to
        // find both of its ends and cannot simply be the whole table.
        for (int i = 0; i < 5; ++i)
            write(other, i);
        for (int i = 0; i < 20; ++i) {
            write(day, i);
            for (int k = 0; k < othersAfterEach; ++k)
                write(other, 100 + i * 10 + k);
        }
        for (int i = 0; i < 5; ++i)
            write(other, 1000 + i);

        const Dialect::StoredStretch s = t->dialect().storedStretch(t.db(), QStringLiteral("DAY_ROWS"), QStringLiteral("TRN_DATE = ?"), {day});
        // A condition is expected only from SQLite and only for the two close layouts. In every
        // other case it is empty, and the statement has to work without it.
        QCOMPARE(!s.condition.isEmpty(), stretched && t->engine() == Engine::Sqlite);
        const QString narrowed = s.condition.isEmpty() ? QString() : QString(QStringLiteral(" AND ") + s.condition);
        // The suffix belongs directly after the table's name and the condition at the end of the
        // WHERE clause. The condition is added to the day's own and never replaces it, as the
        // stretch may hold rows of other days.
        QCOMPARE(t->exec(QStringLiteral("UPDATE {DAY_ROWS}") + s.tableSuffix + QStringLiteral(" SET FLAG = 'Y' WHERE TRN_DATE = ?") + narrowed,
                         {day}),
                 20);
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {DAY_ROWS} WHERE FLAG = 'Y' AND TRN_DATE = ?"), {day}).toInt(), 20);
        // Counted without the date, so a row of another day that was marked by mistake would raise
        // this above 20.
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {DAY_ROWS} WHERE FLAG = 'Y'")).toInt(), 20);
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {DAY_ROWS}") + s.tableSuffix + QStringLiteral(" WHERE TRN_DATE = ?") + narrowed,
                           {day})
                     .toInt(),
                 20);
        // A day without rows has no stretch.
        QVERIFY(t->dialect().storedStretch(t.db(), QStringLiteral("DAY_ROWS"), QStringLiteral("TRN_DATE = ?"), {day.addDays(1)})
                    .condition.isEmpty());
    }

    // While a table is staged its name reaches the work table, and the
    // stored form the table itself; ended, the name is the table's again.
    void stagedTableIsReachedByNameUntilTheStagingEnds()
    {
        test::TestDb t;
        // Both tables get the same columns, since one statement text has to run against either of
        // them.
        const QList<Column> columns = {Column::text(QStringLiteral("CODE"), 10)};
        ensureTable(t.db(), TableDecl{QStringLiteral("KEPT_ROWS"), columns, {}, {}});
        t->createWorkTable(TableDecl{QStringLiteral("KEPT_ROWS_RUN"), columns, {}, {}});
        auto count = [&](const char *table) { return t->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt(); };
        // The name is given in lower case here and in upper case when the staging ends, and both
        // reach {KEPT_ROWS}: case does not count.
        t->stageTable(QStringLiteral("kept_rows"), QStringLiteral("KEPT_ROWS_RUN"));
        t->exec(QStringLiteral("INSERT INTO {KEPT_ROWS} (CODE) VALUES ('a')"));
        QCOMPARE(count("{KEPT_ROWS}"), 1);
        QCOMPARE(count("{STORED:KEPT_ROWS}"), 0);
        // Copies from the work table into the real one within a single statement, so both forms of
        // the name must resolve separately even side by side.
        t->exec(QStringLiteral("INSERT INTO {STORED:KEPT_ROWS} (CODE) SELECT CODE FROM {KEPT_ROWS}"));
        // An empty work name ends the staging. {KEPT_ROWS} now counts the row that was copied, and
        // the work table still has its own: ending the staging does not empty it.
        t->stageTable(QStringLiteral("KEPT_ROWS"), QString());
        QCOMPARE(count("{KEPT_ROWS}"), 1);
        QCOMPARE(count("KEPT_ROWS_RUN"), 1);
        QVERIFY_THROWS_EXCEPTION(DbError, t->stageTable(QStringLiteral("KEPT_ROWS"), QStringLiteral("X; DROP TABLE Y")));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the output of Qt's moc has to be included after
// the class is complete, or its slots would not link.
KOVRA_TEST(DatabaseTest)
#include "DatabaseTest.moc"
