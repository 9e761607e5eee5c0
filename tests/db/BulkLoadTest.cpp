#include "TestDb.h"
#include "TestMain.h"

#include "db/BulkLoad.h"
#include "db/BulkLoadEngine.h"
#include "db/Dialect.h"
#include "db/SchemaRunner.h"

#include <QTest>

#include <limits>

#include <functional>
#include <optional>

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

// A value given to a load, as a caller gives it.
using Give = std::function<void(BulkLoad &)>;
Give text(const QString &v) { return [v](BulkLoad &l) { l.text(v); }; }
Give number(const char *v) { return [v](BulkLoad &l) { l.number(Decimal::fromString(QString::fromLatin1(v))); }; }
Give fixed(const char *v) { return [v](BulkLoad &l) { l.number(*FixedDecimal::parse(v)); }; }
Give whole(qint64 v) { return [v](BulkLoad &l) { l.integer(v); }; }
Give latin1(const char *v) { return [v](BulkLoad &l) { l.text(QByteArrayView(v)); }; }
Give day(int y, int m, int d) { return [=](BulkLoad &l) { l.date(QDate(y, m, d)); }; }
Give stamp(const QDateTime &v) { return [v](BulkLoad &l) { l.timestamp(v); }; }
Give none() { return [](BulkLoad &l) { l.null(); }; }

const QStringList kTypedColumns{QStringLiteral("K"), QStringLiteral("T"), QStringLiteral("N"), QStringLiteral("L"),
                                QStringLiteral("W"), QStringLiteral("D"), QStringLiteral("S")};

// A table of every column type, and its twin with a column of a type only
// the text form writes (so that a load naming it goes in text form
// throughout).
void prepareTyped(test::TestDb &t)
{
    Catalogue c;
    for (const bool plain : {false, true}) {
        TableDecl b;
        b.name = plain ? QStringLiteral("BULK_TYPED_PLAIN") : QStringLiteral("BULK_TYPED");
        b.columns = {Column::integer(QStringLiteral("K"), true),   Column::text(QStringLiteral("T"), 30),
                     Column::numeric(QStringLiteral("N")),         Column::numeric(QStringLiteral("L"), 30, 9),
                     Column::integer(QStringLiteral("W")),         Column::date(QStringLiteral("D")),
                     Column::timestamp(QStringLiteral("S"))};
        if (plain)
            b.columns << Column::blob(QStringLiteral("X"));
        b.primaryKey = {QStringLiteral("K")};
        c.add(b);
    }
    ensureSchema(t.db(), c);
}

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

    // A number its column's declared digits cannot hold is refused before
    // the engine sees it, naming its column and line, on both engines alike
    // (PostgreSQL refused it as "numeric field overflow", SQLite stored it);
    // the largest number the column holds goes in. Rounded to the column's
    // places first, as the server rounds it.
    void numberNoColumnHoldsIsRefusedByColumnAndLine_data()
    {
        QTest::addColumn<int>("column"); // 0: Q, 1: P, 2: T
        QTest::addColumn<Give>("value");
        QTest::addColumn<QString>("refused"); // the value as the refusal shows it; empty: the row goes in
        QTest::addColumn<BulkLoad::Mode>("mode");
        const auto grouped = BulkLoad::Mode::Grouped, direct = BulkLoad::Mode::Direct;
        QTest::newRow("a whole number of 13 digits") << 0 << whole(1000000000000) << "1000000000000" << direct;
        QTest::newRow("a whole number of 12 digits") << 0 << whole(-999999999999) << QString() << direct;
        QTest::newRow("grouped, a negative number past its digits") << 0 << fixed("-1234567890123") << "-1234567890123" << grouped;
        QTest::newRow("a file's number that rounds past the digits") << 1 << fixed("9999999999.99995") << "9999999999.99995" << direct;
        QTest::newRow("a file's number that rounds within them") << 1 << fixed("9999999999.99994") << QString() << grouped;
        QTest::newRow("a reckoned number past the digits") << 1 << number("12345678901.5") << "12345678901.5" << grouped;
        QTest::newRow("a reckoned number that rounds past them") << 1 << number("-9999999999.99996") << "-9999999999.99996" << direct;
        QTest::newRow("a reckoned number within them") << 1 << number("-9999999999.9999") << QString() << direct;
        QTest::newRow("digits past a wide whole number") << 2 << text(QStringLiteral("12345678901234567890123")) << "12345678901234567890123"
                                                         << grouped;
        QTest::newRow("the most digits a wide whole number keeps") << 2 << text(QStringLiteral("9999999999999999999999")) << QString() << direct;
    }
    void numberNoColumnHoldsIsRefusedByColumnAndLine()
    {
        QFETCH(int, column);
        QFETCH(Give, value);
        QFETCH(QString, refused);
        QFETCH(BulkLoad::Mode, mode);
        test::TestDb t;
        Catalogue c;
        TableDecl b;
        b.name = QStringLiteral("BULK_DIGITS");
        b.columns = {Column::integer(QStringLiteral("K"), true), Column::numeric(QStringLiteral("Q"), 12, 0),
                     Column::numeric(QStringLiteral("P"), 14, 4), Column::numeric(QStringLiteral("T"), 22, 0)};
        c.add(b);
        ensureSchema(t.db(), c);
        const QStringList columns{QStringLiteral("K"), QStringLiteral("Q"), QStringLiteral("P"), QStringLiteral("T")};
        auto row = [&](qint64 line, int k, const Give &at) {
            return [=](BulkLoad &l) {
                l.beginRow(line);
                l.integer(k);
                for (int i = 0; i < 3; ++i)
                    i == column && at ? at(l) : l.null();
            };
        };
        try {
            Transaction tx(t.db());
            BulkLoad load(t.db(), QStringLiteral("BULK_DIGITS"), columns, mode);
            row(3, 1, {})(load);
            row(9, 2, value)(load);
            row(12, 3, {})(load);
            load.finish();
            tx.commit();
            QVERIFY2(refused.isEmpty(), "the row went in");
        } catch (const BulkLoadError &e) {
            const char *name[] = {"Q", "P", "T"};
            const char *digits[] = {"12 digits, 0", "14 digits, 4", "22 digits, 0"};
            QCOMPARE(e.reason(), QStringLiteral("column %1: %2 is too large a number (the column holds %3 after the point)")
                                     .arg(QLatin1String(name[column]), refused, QLatin1String(digits[column])));
            QCOMPARE(e.line(), qint64(9));
        }
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {BULK_DIGITS}")).toInt(), refused.isEmpty() ? 3 : 0);
    }

    // A long whole number (an order or trade number) is kept exactly on both
    // engines, whatever form it comes in: on a company file as a 64-bit
    // integer and past it as its digits, which any SQLite client orders by
    // value. A value with places is rounded half away, as the server rounds
    // it. What a company file cannot keep (a negative number past 64 bits) is
    // refused at the load in its limit's words, naming the column and line,
    // where the server's NUMERIC keeps it; a text that is no number is
    // refused on both, in the same words.
    void wholeNumbersAtTheFileLimit_data()
    {
        QTest::addColumn<Give>("value");
        QTest::addColumn<QString>("onFile"); // what the company file keeps; empty: refused
        QTest::addColumn<QString>("onServer");
        QTest::addColumn<QString>("refusal"); // the words of a refusal
        const QString most = QStringLiteral("9223372036854775807"), past = QStringLiteral("9223372036854775808");
        const QString widest = QStringLiteral("9999999999999999999999"), least = QStringLiteral("-9223372036854775808");
        const QString below = QStringLiteral("-12345678901234567890");
        const auto limit = [](const QString &v) { return DbError::beyondFileLimit(QStringLiteral("ORDERNO"), v, DbError::FileKeeps::WholeNumber); };
        QTest::newRow("64 bits' most, as a file's digits") << latin1("9223372036854775807") << most << most << QString();
        QTest::newRow("one past it, as a file's digits") << latin1("9223372036854775808") << past << past << QString();
        QTest::newRow("one past it, as a text") << text(past) << past << past << QString();
        QTest::newRow("the column's most, with zeros before") << latin1("0009999999999999999999999") << widest << widest << QString();
        QTest::newRow("64 bits' negative") << text(QStringLiteral("-9223372036854775807")) << QStringLiteral("-9223372036854775807")
                                           << QStringLiteral("-9223372036854775807") << QString();
        QTest::newRow("one below it, as an integer") << whole(std::numeric_limits<qint64>::min()) << QString() << least << limit(least);
        QTest::newRow("a negative past 64 bits, as a text") << text(below) << QString() << below << limit(below);
        QTest::newRow("past 64 bits, as a reckoned number") << number("123456789012345678901") << QStringLiteral("123456789012345678901")
                                                            << QStringLiteral("123456789012345678901") << QString();
        QTest::newRow("places, rounded half away") << fixed("-1234.5") << QStringLiteral("-1235") << QStringLiteral("-1235") << QString();
        QTest::newRow("places in a file's digits") << latin1("1000000000000000071.50") << QStringLiteral("1000000000000000072")
                                                   << QStringLiteral("1000000000000000072") << QString();
        QTest::newRow("places past 64 bits") << latin1("99999999999999999999.5") << QStringLiteral("100000000000000000000")
                                             << QStringLiteral("100000000000000000000") << QString();
        const QString noNumber = DbError::noNumber(QStringLiteral("ORDERNO"), QStringLiteral("ABCDEFGHIJKL"));
        QTest::newRow("a text that is no number") << latin1("ABCDEFGHIJKL") << QString() << QString() << noNumber;
        QTest::newRow("digits with a letter") << text(QStringLiteral("12345678901234567890X")) << QString() << QString()
                                              << DbError::noNumber(QStringLiteral("ORDERNO"), QStringLiteral("12345678901234567890X"));
    }
    void wholeNumbersAtTheFileLimit()
    {
        QFETCH(Give, value);
        QFETCH(QString, onFile);
        QFETCH(QString, onServer);
        QFETCH(QString, refusal);
        const QString kept = test::TestDb::onPostgres() ? onServer : onFile;
        test::TestDb t;
        TableDecl b;
        b.name = QStringLiteral("BULK_WHOLE");
        b.columns = {Column::integer(QStringLiteral("K"), true), Column::numeric(QStringLiteral("ORDERNO"), 22, 0)};
        ensureTable(t.db(), b);
        try {
            Transaction tx(t.db());
            BulkLoad load(t.db(), QStringLiteral("BULK_WHOLE"), {QStringLiteral("K"), QStringLiteral("ORDERNO")}, BulkLoad::Mode::Grouped);
            load.beginRow(4);
            load.integer(1);
            value(load);
            load.finish();
            tx.commit();
            QVERIFY2(!kept.isEmpty(), "the row went in");
        } catch (const BulkLoadError &e) {
            QVERIFY2(kept.isEmpty(), qPrintable(e.reason()));
            QCOMPARE(e.reason(), refusal);
            QCOMPARE(e.line(), qint64(4));
        }
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {BULK_WHOLE}")).toInt(), kept.isEmpty() ? 0 : 1);
        if (kept.isEmpty())
            return;
        QCOMPARE(t->scalar(QStringLiteral("SELECT ORDERNO FROM {BULK_WHOLE}")).toString(), kept);
        // found by the number it is, bound as one
        QCOMPARE(t->scalar(QStringLiteral("SELECT K FROM {BULK_WHOLE} WHERE ORDERNO = ?"), {*wholeNumberValue(kept)}).toInt(), 1);
    }

    // What a column keeps is what the server keeps: a number rounded to the
    // column's places, half away from zero. The company file's number holds
    // fifteen significant digits: a number of more, which the server would
    // keep, is refused there, naming its column and line, and nothing of the
    // load is kept; the engines never keep different amounts.
    void numbersAreKeptAsTheServerKeepsThem_data()
    {
        QTest::addColumn<Give>("value");
        QTest::addColumn<QString>("kept"); // the value read back; empty: refused on the company file
        QTest::newRow("a reckoned number of six places into four") << number("83.123450") << "83.1235";
        QTest::newRow("a negative tie") << number("-0.00005") << "-0.0001";
        QTest::newRow("a file's number of six places") << fixed("1.234549") << "1.2345";
        QTest::newRow("a file's number as its text") << text(QStringLiteral("7.77775")) << "7.7778";
        QTest::newRow("fifteen digits past 2^40") << number("1234567890123.45") << "1234567890123.45";
        QTest::newRow("fifteen digits once rounded") << number("12345678901.234549") << "12345678901.2345";
        QTest::newRow("seventeen digits past 2^40") << number("1234567890123.4567") << QString();
        QTest::newRow("sixteen digits, from a file") << fixed("-248709094989.7632") << QString();
        QTest::newRow("sixteen digits as text") << text(QStringLiteral("248709094989.7632")) << QString();
        QTest::newRow("a whole number of fourteen digits") << whole(-99999999999999) << "-99999999999999";
    }
    void numbersAreKeptAsTheServerKeepsThem()
    {
        QFETCH(Give, value);
        QFETCH(QString, kept);
        test::TestDb t;
        Catalogue c;
        TableDecl b;
        b.name = QStringLiteral("BULK_AMOUNTS");
        b.columns = {Column::integer(QStringLiteral("K"), true), Column::numeric(QStringLiteral("AMOUNT"), 18, 4)};
        c.add(b);
        ensureSchema(t.db(), c);
        const bool refused = kept.isEmpty() && t->engine() == Engine::Sqlite;
        try {
            Transaction tx(t.db());
            BulkLoad load(t.db(), QStringLiteral("BULK_AMOUNTS"), {QStringLiteral("K"), QStringLiteral("AMOUNT")});
            load.beginRow(1);
            load.integer(1);
            load.number(Decimal(5));
            load.beginRow(2);
            load.integer(2);
            value(load);
            load.finish();
            tx.commit();
            QVERIFY2(!refused, "the company file kept a number it cannot hold");
        } catch (const BulkLoadError &e) {
            QVERIFY2(refused, qPrintable(e.reason()));
            QCOMPARE(e.line(), qint64(2));
            QVERIFY2(e.reason().startsWith(QLatin1String("column AMOUNT: ")), qPrintable(e.reason()));
            QVERIFY2(e.reason().contains(QLatin1String(DbError::kFileLimitReached)),
                     qPrintable(e.reason()));
            QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {BULK_AMOUNTS}")).toInt(), 0);
            return;
        }
        if (kept.isEmpty())
            return; // the server keeps every digit
        QCOMPARE(Decimal::fromVariant(t->scalar(QStringLiteral("SELECT AMOUNT FROM {BULK_AMOUNTS} WHERE K = 2"))).toString(), kept);
        // The stored double is the one a bound decimal of it is.
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {BULK_AMOUNTS} WHERE AMOUNT = ?"),
                           {Decimal::fromString(kept).toVariant()}).toInt(), 1);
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

    // Every column type takes its edge values as the text form stores them:
    // values of another kind than the column's, numbers the column rounds,
    // dates before and after the engine's origin, and a value only the text
    // form carries (a number in exponent form) part way through the load,
    // with the rows after it.
    void everyTypeIsStoredAsItsTextForm()
    {
        const QDateTime ms(QDate(2025, 6, 16), QTime(10, 30, 15, 123));
        const QList<QList<Give>> rows{
            {text(QStringLiteral("plain")), number("-1234.5678"), number("1234567.01234567"),
             whole(-9000000000LL), day(2026, 12, 29), stamp(ms)},
            {text(QString()), number("0"), number("-0.000000001"), whole(0), day(1900, 1, 1),
             stamp(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)))},
            {text(QStringLiteral("\u03a9mega \u20b9 Caf\u00e9")), fixed("1.23456"), whole(42), fixed("7"), none(), none()},
            {fixed("-0.05"), text(QStringLiteral("12.5")), text(QStringLiteral("99999999999.9999")),
             text(QStringLiteral("-17")), text(QStringLiteral("2027-02-05")), stamp(QDateTime(QDate(1970, 1, 1), QTime(0, 0)))},
            {text(QStringLiteral("tab\there")), fixed("-0.00"), number("100000000"), whole(1), day(2000, 1, 1),
             stamp(QDateTime(QDate(2000, 1, 1), QTime(0, 0)))},
            {text(QStringLiteral("exponent")), text(QStringLiteral("1e3")), none(), none(), none(), none()},
            {text(QStringLiteral("after")), fixed("-0.0001"), fixed("-98765.4321"), whole(9223372036854775807LL),
             day(2099, 12, 31), stamp(QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)))},
        };
        test::TestDb t;
        prepareTyped(t);
        for (const QString &table : {QStringLiteral("BULK_TYPED"), QStringLiteral("BULK_TYPED_PLAIN")}) {
            Transaction tx(t.db());
            const bool plain = table.endsWith(QLatin1String("PLAIN"));
            BulkLoad load(t.db(), table, plain ? kTypedColumns + QStringList{QStringLiteral("X")} : kTypedColumns);
            for (int r = 0; r < rows.size(); ++r) {
                load.beginRow(r + 1);
                load.integer(r + 1);
                for (const Give &give : rows[r])
                    give(load);
                if (plain)
                    load.null();
            }
            QCOMPARE(load.finish(), qint64(rows.size()));
            tx.commit();
        }
        const QString select = QStringLiteral("SELECT T, N, L, W, D, S FROM {%1} ORDER BY K");
        auto fast = t->query(select.arg(QLatin1String("BULK_TYPED")));
        auto plain = t->query(select.arg(QLatin1String("BULK_TYPED_PLAIN")));
        for (int r = 0; r < rows.size(); ++r) {
            QVERIFY(fast.next());
            QVERIFY(plain.next());
            for (int c = 0; c < 6; ++c) {
                const QString where = QStringLiteral("row %1, column %2").arg(r + 1).arg(kTypedColumns[c + 1]);
                QCOMPARE(fast.isNull(c), plain.isNull(c));
                QVERIFY2(fast.text(c) == plain.text(c), qPrintable(where + QStringLiteral(": ") + fast.text(c)
                                                                   + QStringLiteral(" against ") + plain.text(c)));
            }
        }
        QVERIFY(!fast.next());
        // The values themselves, of a kind other than the column's.
        auto q = t->query(QStringLiteral("SELECT T, L, W FROM {BULK_TYPED} WHERE K = 3"));
        QVERIFY(q.next());
        QCOMPARE(q.text(0), QStringLiteral("\u03a9mega \u20b9 Caf\u00e9"));
        QCOMPARE(q.decimal(1).toString(), QStringLiteral("42"));
        QCOMPARE(q.integer(2), 7);
    }

    // A number a whole-number column cannot hold is refused by the engine,
    // naming its row's line, in whatever form the load was going.
    void valueTheColumnRefusesNamesItsLine()
    {
        test::TestDb t;
        prepareTyped(t);
        try {
            Transaction tx(t.db());
            BulkLoad load(t.db(), QStringLiteral("BULK_TYPED"), {QStringLiteral("K"), QStringLiteral("W")});
            for (int r = 1; r <= 5; ++r) {
                load.beginRow(10 * r);
                load.integer(r);
                if (r == 4)
                    load.number(*FixedDecimal::parse("2.5"));
                else
                    load.integer(r);
            }
            load.finish();
            tx.commit();
            if (t->engine() == Engine::Sqlite)
                return; // the embedded engine keeps the number as given
            QFAIL("the load went through");
        } catch (const BulkLoadError &e) {
            QCOMPARE(e.line(), qint64(40));
        }
    }

    // A table a load had just filled was planned on no figures by the next
    // run (the server measures it in its own time): a load of many rows
    // leaves them once its transaction commits; a rolled-back load, or one
    // of a few rows, measures nothing.
    void aLoadOfManyRowsLeavesThePlannerItsFigures_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<bool>("ownTransaction");
        QTest::addColumn<bool>("measured");
        QTest::newRow("5,000 rows committed") << 5000 << true << false << true;
        QTest::newRow("5,000 rows in the load's own transaction") << 5000 << true << true << true;
        QTest::newRow("5,000 rows rolled back") << 5000 << false << false << false;
        QTest::newRow("a few rows") << 20 << true << false << false;
    }

    void aLoadOfManyRowsLeavesThePlannerItsFigures()
    {
        QFETCH(int, rows);
        QFETCH(bool, committed);
        QFETCH(bool, ownTransaction);
        QFETCH(bool, measured);
        test::TestDb t;
        if (!test::TestDb::onPostgres())
            QSKIP("the planner's figures are PostgreSQL's; SQLite plans without them");
        prepare(t);
        const QString table = t->table(QStringLiteral("BULK_SAMPLE"));
        QVERIFY(t->dialect().statisticsStale(t.db(), table));
        {
            std::optional<Transaction> tx;
            if (!ownTransaction)
                tx.emplace(t.db());
            BulkLoad load(t.db(), QStringLiteral("BULK_SAMPLE"), kColumns);
            for (int n = 0; n < rows; ++n)
                plainRow(load, n);
            load.finish();
            if (tx && committed)
                tx->commit();
        }
        QCOMPARE(rowCount(t), committed ? rows : 0);
        QCOMPARE(!t->dialect().statisticsStale(t.db(), table), measured);
    }

    // A load's stamps, one after another, are each written in the driver's
    // own form: a moment of the same wall time under another offset, or a
    // millisecond on, is a text of its own, never the last one kept.
    void everyStampIsItsOwnText()
    {
        const QDateTime local(QDate(2025, 6, 16), QTime(10, 30, 15, 123));
        const QDateTime utc(local.date(), local.time(), Qt::UTC);
        const QDateTime ist(local.date(), local.time(), Qt::OffsetFromUTC, 19800);
        const QDateTime east(local.date(), local.time(), Qt::OffsetFromUTC, -3600);
        for (const QDateTime &v : {local, local, utc, utc, ist, east, ist, local.addMSecs(1), local.addDays(1), local, QDateTime(), local})
            QCOMPARE(bulkload_detail::timestampText(v), v.toString(Qt::ISODateWithMs).toLatin1());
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
