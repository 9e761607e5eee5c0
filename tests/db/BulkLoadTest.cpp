#include "TestDb.h"
#include "TestMain.h"

#include "db/BulkLoad.h"
#include "db/SchemaRunner.h"

#include <QTest>

using namespace kovra;
using namespace kovra::db;

namespace {

const QStringList kColumns{QStringLiteral("CODE"),  QStringLiteral("NAME"),     QStringLiteral("AMOUNT"),
                           QStringLiteral("PRICE"), QStringLiteral("QTY"),      QStringLiteral("TRN_DATE"),
                           QStringLiteral("STAMP")};

void prepare(test::TestDb &t)
{
    Catalogue c;
    TableDecl b;
    b.name = QStringLiteral("BULK_SAMPLE");
    b.columns = {Column::text(QStringLiteral("CODE"), 12, true), Column::text(QStringLiteral("NAME"), 40),
                 Column::numeric(QStringLiteral("AMOUNT")),      Column::numeric(QStringLiteral("PRICE")),
                 Column::integer(QStringLiteral("QTY")),         Column::date(QStringLiteral("TRN_DATE")),
                 Column::timestamp(QStringLiteral("STAMP"))};
    b.primaryKey = {QStringLiteral("CODE")};
    c.add(b);
    ensureSchema(t.db(), c);
}

// A plain row "R<n>" of source line 2n.
void plainRow(BulkLoad &load, int n)
{
    load.beginRow(2 * n);
    load.text(QStringLiteral("R%1").arg(n));
    load.text(QByteArrayView("plain"));
    load.number(Decimal(n));
    load.number(FixedDecimal{n, 2});
    load.integer(n);
    load.date(QDate(2025, 1, 1).addDays(n % 300));
    load.null();
}

int rowCount(test::TestDb &t) { return t->scalar(QStringLiteral("SELECT COUNT(*) FROM {BULK_SAMPLE}")).toInt(); }

} // namespace

class BulkLoadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every kind of value comes back as it went in, whatever bytes a text
    // holds (the COPY escapes), over more than one batch.
    void valuesRoundTripAcrossBatches()
    {
        test::TestDb t;
        prepare(t);
        const int rows = BulkLoad::kBatchRows + 3;
        {
            Transaction tx(t.db());
            BulkLoad load(t.db(), QStringLiteral("BULK_SAMPLE"), kColumns);
            load.beginRow(1);
            load.text(QStringLiteral("TAB\tNL\nBS\\"));
            load.text(QByteArrayView("Caf\xe9 \\N \r"));
            load.number(Decimal::fromString(u"-1234.5678"));
            load.number(*FixedDecimal::parse("-0.05"));
            load.integer(-9000000000LL);
            load.date(QDate(2026, 12, 29));
            load.timestamp(QDateTime(QDate(2025, 6, 16), QTime(10, 30, 15)));
            load.beginRow(2);
            load.text(QStringLiteral("EMPTY"));
            load.text(QStringView());
            load.null();
            load.null();
            load.null();
            load.date(QDate());
            load.timestamp(QDateTime());
            for (int n = 3; n <= rows; ++n)
                plainRow(load, n);
            QCOMPARE(load.finish(), qint64(rows));
            tx.commit();
        }
        QCOMPARE(rowCount(t), rows);
        auto q = t->query(QStringLiteral("SELECT NAME, AMOUNT, PRICE, QTY, TRN_DATE, STAMP, CODE FROM {BULK_SAMPLE} "
                                         "WHERE CODE IN ('TAB\tNL\nBS\\', 'EMPTY', 'R10003') "
                                         "ORDER BY CASE WHEN QTY IS NULL THEN 1 ELSE 0 END, QTY"));
        QVERIFY(q.next());
        QCOMPARE(q.text(0), QStringLiteral("Caf\u00e9 \\N \r"));
        QCOMPARE(q.decimal(1).toString(), QStringLiteral("-1234.5678"));
        QCOMPARE(q.decimal(2).toString(), QStringLiteral("-0.05"));
        QCOMPARE(q.integer(3), -9000000000LL);
        QCOMPARE(q.date(4), QDate(2026, 12, 29));
        QCOMPARE(q.timestamp(QStringLiteral("STAMP")), QDateTime(QDate(2025, 6, 16), QTime(10, 30, 15)));
        QCOMPARE(q.text(6), QStringLiteral("TAB\tNL\nBS\\"));
        QVERIFY(q.next());
        QCOMPARE(q.text(6), QStringLiteral("R10003"));
        QCOMPARE(q.decimal(2).toString(), QStringLiteral("100.03"));
        QVERIFY(q.next());
        QCOMPARE(q.text(6), QStringLiteral("EMPTY"));
        for (int i = 0; i < 6; ++i)
            QVERIFY2(q.isNull(i), qPrintable(QString::number(i)));
    }

    // A text reaches the table as its characters and a number as
    // Decimal::toString writes it, the short forms and the long ones alike.
    void textsAndNumbersAreWrittenAsGiven_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("number");
        QTest::newRow("plain") << QStringLiteral("GOLD 05FEB2027") << QStringLiteral("-1234.5678");
        QTest::newRow("accent last") << QStringLiteral("Caf\u00e9") << QStringLiteral("0.000000000000000001");
        QTest::newRow("non-ASCII first") << QStringLiteral("\u03a9mega \u20b9") << QStringLiteral("123456789012345678.5");
        QTest::newRow("escapes") << QStringLiteral("a\\b\tc") << QStringLiteral("-999999999999999999");
        QTest::newRow("whole") << QStringLiteral("x") << QStringLiteral("100");
        QTest::newRow("long whole") << QStringLiteral("y") << QStringLiteral("-12345678901234567890");
    }
    void textsAndNumbersAreWrittenAsGiven()
    {
        QFETCH(QString, text);
        QFETCH(QString, number);
        test::TestDb t;
        prepare(t);
        {
            Transaction tx(t.db());
            BulkLoad load(t.db(), QStringLiteral("BULK_SAMPLE"), {QStringLiteral("CODE"), QStringLiteral("NAME")});
            load.beginRow(1);
            load.text(QStringLiteral("TEXT"));
            load.text(text);
            load.beginRow(2);
            load.text(QStringLiteral("NUMBER"));
            load.number(Decimal::fromString(number));
            load.finish();
            tx.commit();
        }
        QCOMPARE(t->scalar(QStringLiteral("SELECT NAME FROM {BULK_SAMPLE} WHERE CODE = 'TEXT'")).toString(), text);
        QCOMPARE(t->scalar(QStringLiteral("SELECT NAME FROM {BULK_SAMPLE} WHERE CODE = 'NUMBER'")).toString(), number);
    }

    // A refused row names its source line, also in a later batch, and the
    // caller's rollback leaves nothing.
    void refusedRowNamesItsLine_data()
    {
        QTest::addColumn<int>("at");       // the row (from 3) that is refused
        QTest::addColumn<bool>("duplicate"); // else a null in a NOT NULL column
        QTest::addColumn<int>("rows");       // given in all, from row 3
        QTest::addColumn<BulkLoad::Mode>("mode");
        QTest::newRow("duplicate key in the first batch") << 7 << true << 16 << BulkLoad::Mode::Direct;
        QTest::newRow("missing code in a later batch") << BulkLoad::kBatchRows + 50 << false << BulkLoad::kBatchRows + 59
                                                       << BulkLoad::Mode::Direct;
        // Grouped, a row refused inside a whole group, and in the part group
        // left for the end of the load.
        QTest::newRow("grouped, inside a group") << 7 << true << 40 << BulkLoad::Mode::Grouped;
        QTest::newRow("grouped, in the last part group") << 38 << false << 38 << BulkLoad::Mode::Grouped;
    }
    void refusedRowNamesItsLine()
    {
        QFETCH(int, at);
        QFETCH(bool, duplicate);
        QFETCH(int, rows);
        QFETCH(BulkLoad::Mode, mode);
        test::TestDb t;
        prepare(t);
        try {
            Transaction tx(t.db());
            BulkLoad load(t.db(), QStringLiteral("BULK_SAMPLE"), kColumns, mode);
            for (int n = 3; n <= rows; ++n) {
                if (n != at) {
                    plainRow(load, n);
                    continue;
                }
                load.beginRow(2 * n);
                if (duplicate)
                    load.text(QStringLiteral("R3"));
                else
                    load.null();
                for (int c = 1; c < kColumns.size(); ++c)
                    load.null();
            }
            load.finish();
            tx.commit();
            QFAIL("the load went through");
        } catch (const BulkLoadError &e) {
            QCOMPARE(e.line(), qint64(2 * at));
            QVERIFY(!e.reason().isEmpty());
        }
        QCOMPARE(rowCount(t), 0);
    }

    // A text no column keeps as given is refused before the engine sees it,
    // naming its column and line, on both engines alike (PostgreSQL refused
    // it with its own words, SQLite stored it); a text of the full width goes in.
    void textNoColumnKeepsIsRefusedByColumnAndLine_data()
    {
        QTest::addColumn<QString>("code");  // as QString
        QTest::addColumn<QByteArray>("name"); // as Latin-1 bytes
        QTest::addColumn<QString>("reason"); // empty: the row goes in
        const QString nul = QStringLiteral("column %1: the text holds a NUL character (code 0), which cannot be stored");
        QTest::newRow("a NUL in a text") << QStringLiteral("A") + QChar(0) + QStringLiteral("B") << QByteArray("x")
                                         << nul.arg(QLatin1String("CODE"));
        QTest::newRow("a NUL in Latin-1 bytes") << QStringLiteral("C1") << QByteArray("na\0me", 5) << nul.arg(QLatin1String("NAME"));
        QTest::newRow("a code past its column") << QStringLiteral("ABCDEFGHIJKLM") << QByteArray("x")
                                                << QStringLiteral("column CODE: \"ABCDEFGHIJKLM\" is longer than 12 characters");
        QTest::newRow("a name past its column") << QStringLiteral("C2") << QByteArray(41, 'n')
                                                << QStringLiteral("column NAME: \"%1...\" is longer than 40 characters")
                                                       .arg(QString(40, QLatin1Char('n')));
        QTest::newRow("the full width, in characters") << QStringLiteral("\u20b9BCDEFGHIJKL") << QByteArray(40, '\xe9')
                                                       << QString();
    }
    void textNoColumnKeepsIsRefusedByColumnAndLine()
    {
        QFETCH(QString, code);
        QFETCH(QByteArray, name);
        QFETCH(QString, reason);
        test::TestDb t;
        prepare(t);
        try {
            Transaction tx(t.db());
            BulkLoad load(t.db(), QStringLiteral("BULK_SAMPLE"), kColumns);
            plainRow(load, 1);
            load.beginRow(7);
            load.text(code);
            load.text(QByteArrayView(name));
            for (int c = 2; c < kColumns.size(); ++c)
                load.null();
            plainRow(load, 5);
            load.finish();
            tx.commit();
            QVERIFY2(reason.isEmpty(), "the row went in");
        } catch (const BulkLoadError &e) {
            QCOMPARE(e.reason(), reason);
            QCOMPARE(e.line(), qint64(7));
        }
        QCOMPARE(rowCount(t), reason.isEmpty() ? 3 : 0);
        if (reason.isEmpty())
            QCOMPARE(t->scalar(QStringLiteral("SELECT NAME FROM {BULK_SAMPLE} WHERE CODE = ?"), {code}).toString(),
                     QString::fromLatin1(name));
    }

    void rowOfTheWrongShapeIsRefused()
    {
        test::TestDb t;
        prepare(t);
        Transaction tx(t.db());
        {
            BulkLoad load(t.db(), QStringLiteral("BULK_SAMPLE"), kColumns);
            load.beginRow(5);
            load.text(QStringLiteral("A"));
            try {
                load.beginRow(6);
                QFAIL("a row of one value was taken");
            } catch (const BulkLoadError &e) {
                QCOMPARE(e.line(), qint64(5));
                QVERIFY2(e.reason().contains(QStringLiteral("1 values for 7 columns")), qPrintable(e.reason()));
            }
        }
        BulkLoad load(t.db(), QStringLiteral("BULK_SAMPLE"), kColumns);
        plainRow(load, 4);
        QVERIFY_THROWS_EXCEPTION(BulkLoadError, load.integer(1));
        QVERIFY_THROWS_EXCEPTION(DbError, BulkLoad(t.db(), QStringLiteral("BULK_SAMPLE; DROP"), kColumns));
    }

    // A statement run in the middle of a load sees the rows given before it,
    // and the load goes on afterwards.
    void statementsBetweenRowsSeeThem_data()
    {
        QTest::addColumn<BulkLoad::Mode>("mode");
        QTest::newRow("direct") << BulkLoad::Mode::Direct;
        QTest::newRow("grouped") << BulkLoad::Mode::Grouped;
    }
    void statementsBetweenRowsSeeThem()
    {
        QFETCH(BulkLoad::Mode, mode);
        test::TestDb t;
        prepare(t);
        Transaction tx(t.db());
        BulkLoad load(t.db(), QStringLiteral("BULK_SAMPLE"), kColumns, mode);
        for (int n = 1; n <= 3; ++n)
            plainRow(load, n);
        load.beginRow(100);
        load.text(QStringLiteral("HALF"));
        QCOMPARE(rowCount(t), 3);
        t->exec(QStringLiteral("UPDATE {BULK_SAMPLE} SET NAME = 'changed' WHERE CODE = 'R2'"));
        for (int c = 1; c < kColumns.size(); ++c)
            load.null();
        plainRow(load, 4);
        QCOMPARE(load.finish(), qint64(5));
        tx.commit();
        QCOMPARE(rowCount(t), 5);
        QCOMPARE(t->scalar(QStringLiteral("SELECT NAME FROM {BULK_SAMPLE} WHERE CODE = 'R2'")).toString(),
                 QStringLiteral("changed"));
    }

    // Two loads given rows in turn on one connection each keep theirs, also
    // when a query was left half read before them.
    void twoLoadsInTurn()
    {
        test::TestDb t;
        prepare(t);
        t->exec(QStringLiteral("INSERT INTO {BULK_SAMPLE} (CODE) VALUES ('X1'), ('X2'), ('X3')"));
        Transaction tx(t.db());
        auto halfRead = t->query(QStringLiteral("SELECT CODE FROM {BULK_SAMPLE}"));
        QVERIFY(halfRead.next());
        BulkLoad a(t.db(), QStringLiteral("BULK_SAMPLE"), kColumns);
        BulkLoad b(t.db(), QStringLiteral("BULK_SAMPLE"), kColumns);
        for (int n = 1; n <= 6; ++n)
            plainRow(n % 2 ? a : b, n);
        QCOMPARE(a.finish() + b.finish(), qint64(6));
        tx.commit();
        QCOMPARE(rowCount(t), 9);
    }

    // Each batch is a statement for the failure switch; a failure at any of
    // them keeps nothing.
    void failureAtAnyBatchKeepsNothing()
    {
        auto run = [](test::TestDb &t) {
            Transaction tx(t.db());
            BulkLoad load(t.db(), QStringLiteral("BULK_SAMPLE"), kColumns);
            for (int n = 1; n <= BulkLoad::kBatchRows + 1; ++n)
                plainRow(load, n);
            load.finish();
            tx.commit();
        };
        test::TestDb t;
        prepare(t);
        const qint64 start = t->statementCount();
        run(t);
        const qint64 statements = t->statementCount() - start;
        QCOMPARE(statements, qint64(4)); // begin, two batches, commit
        t->exec(QStringLiteral("DELETE FROM {BULK_SAMPLE}"));
        for (int n = 1; n <= statements; ++n) {
            t->failStatement(n);
            QVERIFY_THROWS_EXCEPTION(DbError, run(t));
            t->failStatement(0);
            QCOMPARE(rowCount(t), 0);
        }
    }

    // Without a transaction of the caller's, the load is one of its own.
    void withoutTransactionTheLoadIsOne()
    {
        test::TestDb t;
        prepare(t);
        {
            BulkLoad load(t.db(), QStringLiteral("BULK_SAMPLE"), kColumns);
            plainRow(load, 1);
            QCOMPARE(t->transactionDepth(), 1);
        }
        QCOMPARE(t->transactionDepth(), 0);
        QCOMPARE(rowCount(t), 0);
        BulkLoad load(t.db(), QStringLiteral("BULK_SAMPLE"), kColumns);
        plainRow(load, 1);
        plainRow(load, 2);
        QCOMPARE(load.finish(), qint64(2));
        QCOMPARE(t->transactionDepth(), 0);
        QCOMPARE(rowCount(t), 2);
    }
};

KOVRA_TEST(BulkLoadTest)
#include "BulkLoadTest.moc"
