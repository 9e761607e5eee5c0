#include "PlainSqlite.h"
#include "TestDb.h"
#include "TestMain.h"

#include "core/Decimal.h"
#include "core/WholeNumber.h"
#include "db/Dialect.h"
#include "db/DriverHandle.h"
#include "db/SchemaRunner.h"
#include "db/SqliteNumbers.h"
#include "schema/Schema.h"

#include <QTest>

#include <sqlite3.h>

#include <limits>
#include <optional>
#include <stdexcept>

using namespace kovra;

namespace {

const QString kInsert = QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADE_DATE, EXCHANGE, TRADENO, ORDERNO) VALUES (?, ?, 'NSE', ?, ?)");

// The forms earlier builds kept the company's long whole numbers (order and
// trade numbers) in: their digits, ordered by a collation of the program's
// own; then 64-bit integers alone, with a check that refused any other.
enum class Form { Digits, Integers };

void toAnEarlierForm(db::Database &db, Form form)
{
    const db::Dialect &d = db.dialect();
    const QString schema = db.schemaOf(db.owner());
    for (const db::TableDecl &t : schema::fullCatalogue().tables) {
        QList<db::ColumnChange> changes;
        for (const db::Column &c : t.columns)
            if (c.type == db::ColumnType::Numeric && db::NumberDigits{c.length - c.scale, c.scale}.keptAsDigits())
                changes << db::ColumnChange{db::Column::text(c.name, 0),
                                            form == Form::Digits ? QStringLiteral("TEXT COLLATE KOVRA_WHOLE")
                                                                 : QStringLiteral("INTEGER CONSTRAINT %1_WITHIN_64_BITS CHECK (%1 IS NULL OR "
                                                                                  "typeof(%1) = 'integer' AND %1 >= -9223372036854775807)")
                                                                       .arg(c.name),
                                            false};
        if (!changes.isEmpty())
            db.execScript(d.changeTable(db, schema, t.name, d.readSchema(db, schema).tables.value(t.name.toUpper()), {}, changes));
    }
}

// A trade written as an earlier build wrote it: its numbers as given, around
// this build's rule (a text of digits, an integer).
void writeAsBefore(db::Database &db, int row, const QString &tradeNo, const QString &orderNo, Form form)
{
    const QString v = form == Form::Digits ? QStringLiteral("'%1'") : QStringLiteral("%1");
    const QByteArray sql = QStringLiteral("INSERT INTO CUTRNMAST (TRN_SLNO, TRADE_DATE, EXCHANGE, TRADENO, ORDERNO) VALUES (%1, '2026-03-02', "
                                          "'NSE', %2, %3)")
                               .arg(row)
                               .arg(v.arg(tradeNo), v.arg(orderNo))
                               .toUtf8();
    char *failed = nullptr;
    sqlite3_exec(db::sqliteHandle(db), sql.constData(), nullptr, nullptr, &failed);
    const QString why = QString::fromUtf8(failed ? failed : "");
    sqlite3_free(failed);
    if (!why.isEmpty())
        throw std::runtime_error(why.toStdString());
}

// The shell's lines, or its error.
QStringList shell(const QString &file, const QStringList &commands)
{
    QString error;
    const QStringList out = test::sqliteShell(file, commands, &error);
    return error.isEmpty() ? out : QStringList{error};
}

// The trades: their trade and order numbers, 19 to 22 digits among them.
struct Trade {
    const char *tradeNo, *orderNo;
};
const Trade kTrades[] = {{"10", "10"},
                         {"9223372036854775807", "9223372036854775807"},
                         {"9", "9"},
                         {"-5", "-5"},
                         {"1234567890123456789", "1234567890123456789"},
                         {"9223372036854775808", "99999999999999999999"},
                         {"1234567890123456789012", "100000000000000008001"},
                         {"99999999999999999999", "999999999999999999999"}};
bool within64Bits(const Trade &t)
{
    for (const char *no : {t.tradeNo, t.orderNo})
        if (*parseLongWhole(no, kLongWholeDigits) > std::numeric_limits<qint64>::max())
            return false;
    return true;
}

} // namespace

// A company file is a plain SQLite database: the standard shell, like any
// other SQLite client, opens, checks and vacuums it and compares and orders
// its long whole numbers by value, those of 20 to 22 digits too (kept as
// their digits past 64 bits, which the engine orders after every integer).
// A file of an earlier form (digits ordered by a collation only the program
// registers, which stopped integrity_check, VACUUM and any comparison in the
// shell; 64-bit integers alone) is brought to it by the upgrade, every value
// kept, or refused whole, naming the one it could not keep.
class CompanyFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        if (test::TestDb::onPostgres())
            QSKIP("a company file is SQLite's; a server company keeps these numbers in NUMERIC columns");
    }

    void anySqliteClientChecksAndOrdersTheFile_data()
    {
        QTest::addColumn<std::optional<Form>>("earlier");
        QTest::newRow("made by this build") << std::optional<Form>();
        QTest::newRow("upgraded from digits ordered by a collation") << std::optional<Form>(Form::Digits);
        QTest::newRow("upgraded from 64-bit integers") << std::optional<Form>(Form::Integers);
    }
    void anySqliteClientChecksAndOrdersTheFile()
    {
        QFETCH(std::optional<Form>, earlier);
        test::TestDb t;
        const QString file = t.source().path;
        int row = 0;
        if (earlier) {
            toAnEarlierForm(t.db(), *earlier);
            for (const Trade &trade : kTrades)
                if (++row; *earlier == Form::Digits || within64Bits(trade))
                    writeAsBefore(t.db(), row, QString::fromLatin1(trade.tradeNo), QString::fromLatin1(trade.orderNo), *earlier);
            if (*earlier == Form::Digits)
                QCOMPARE(shell(file, {QStringLiteral("PRAGMA integrity_check")}),
                         QStringList{QStringLiteral("Error: in prepare, no such collation sequence: KOVRA_WHOLE")});
            QVERIFY(!schema::runUpgrade(t.db()).statements.filter(QStringLiteral("TRADENO")).isEmpty());
            QCOMPARE(schema::runUpgrade(t.db()).statements, QStringList());
        }
        // what the earlier form could not hold, and every trade of a new file, written through the program
        row = 0;
        for (const Trade &trade : kTrades)
            if (++row; !earlier || (*earlier == Form::Integers && !within64Bits(trade)))
                t->exec(kInsert, {row, QDate(2026, 3, 2), QString::fromLatin1(trade.tradeNo), QString::fromLatin1(trade.orderNo)});

        QCOMPARE(shell(file, {QStringLiteral("PRAGMA integrity_check")}), QStringList{QStringLiteral("ok")});
        QCOMPARE(shell(file, {QStringLiteral("VACUUM"), QStringLiteral("REINDEX")}), QStringList());
        // ordered by value, the digits past 64 bits after every integer
        QCOMPARE(shell(file, {QStringLiteral("SELECT TRADENO, typeof(TRADENO) FROM CUTRNMAST ORDER BY TRADENO")}),
                 QStringList({"-5|integer", "9|integer", "10|integer", "1234567890123456789|integer", "9223372036854775807|integer",
                              "0009223372036854775808|blob", "0099999999999999999999|blob", "1234567890123456789012|blob"}));
        QCOMPARE(shell(file, {QStringLiteral("SELECT TRN_SLNO FROM CUTRNMAST WHERE ORDERNO > 10 AND ORDERNO < 9223372036854775807"),
                              QStringLiteral("SELECT max(ORDERNO), min(ORDERNO) FROM CUTRNMAST WHERE ORDERNO > 9223372036854775807")}),
                 QStringList({"5", "0999999999999999999999|0099999999999999999999"}));
        // an index of the column orders and finds them, a bound number's digits too
        const QString found = QStringLiteral("SELECT TRN_SLNO FROM CUTRNMAST WHERE ORDERNO = @o");
        QCOMPARE(shell(file, {QStringLiteral("CREATE INDEX CUTRNMAST_BY_ORDER ON CUTRNMAST (ORDERNO)"),
                              QStringLiteral(".parameter set @o \"CAST('0100000000000000008001' AS BLOB)\""), found,
                              QStringLiteral("EXPLAIN QUERY PLAN ") + found,
                              QStringLiteral("SELECT group_concat(TRN_SLNO) FROM (SELECT TRN_SLNO FROM CUTRNMAST ORDER BY ORDERNO)"),
                              QStringLiteral("EXPLAIN QUERY PLAN SELECT TRN_SLNO FROM CUTRNMAST ORDER BY ORDERNO")}),
                 QStringList({"7", "QUERY PLAN", "`--SEARCH CUTRNMAST USING INDEX CUTRNMAST_BY_ORDER (ORDERNO=?)", "4,3,1,5,2,6,7,8",
                              "QUERY PLAN", "`--SCAN CUTRNMAST USING INDEX CUTRNMAST_BY_ORDER"}));
        // and the program reads, orders and finds them as the numbers they are
        QCOMPARE(t->texts(QStringLiteral("SELECT ORDERNO FROM {CUTRNMAST} ORDER BY ORDERNO DESC")),
                 QStringList({"999999999999999999999", "100000000000000008001", "99999999999999999999", "9223372036854775807",
                              "1234567890123456789", "10", "9", "-5"}));
        QCOMPARE(t->texts(QStringLiteral("SELECT ORDERNO FROM {CUTRNMAST} WHERE TRADENO = ?"), {*wholeNumberValue(u"1234567890123456789012")}),
                 QStringList{QStringLiteral("100000000000000008001")});
        QCOMPARE(t->texts(QStringLiteral("SELECT TRN_SLNO FROM {CUTRNMAST} WHERE ORDERNO BETWEEN ? AND ? ORDER BY TRN_SLNO"),
                          {*wholeNumberValue(u"9223372036854775807"), QVariant::fromValue(Decimal::fromString(u"100000000000000008001"))}),
                 QStringList({"2", "6", "7"}));
    }

    // A number the column cannot keep is refused at its write: past the
    // column's digits or not a number, in the words both engines give; a
    // negative number past 64 bits in the words of the file's limit (a
    // server company keeps it). The shell's SQLite, which would have kept a
    // double or a text in its place, is refused by the column's check.
    void aNumberTheColumnCannotKeepIsRefused_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shell"); // as the shell's user writes it
        QTest::addColumn<QString>("refusal");
        const QString past = QStringLiteral("1000000000000000000001"), below = QStringLiteral("-9223372036854775808");
        QTest::newRow("past the column's 21 digits") << QVariant(past) << past
                                                     << db::beyondColumnText(QStringLiteral("ORDERNO"), past, 21, 0);
        QTest::newRow("below 64 bits' negative") << QVariant(below) << below
                                                 << db::DbError::beyondFileLimit(QStringLiteral("ORDERNO"), below,
                                                                                 db::DbError::FileKeeps::WholeNumber);
        QTest::newRow("a reckoned negative past 64 bits")
            << QVariant::fromValue(Decimal::fromString(u"-12345678901234567890")) << QStringLiteral("-12345678901234567890")
            << db::DbError::beyondFileLimit(QStringLiteral("ORDERNO"), QStringLiteral("-12345678901234567890"), db::DbError::FileKeeps::WholeNumber);
        QTest::newRow("a text that is no number") << QVariant(QStringLiteral("ABCDEFGHIJKL")) << QStringLiteral("'ABCDEFGHIJKL'")
                                                  << db::DbError::noNumber(QStringLiteral("ORDERNO"), QStringLiteral("ABCDEFGHIJKL"));
    }
    void aNumberTheColumnCannotKeepIsRefused()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shell);
        QFETCH(QString, refusal);
        test::TestDb t;
        try {
            t->exec(kInsert, {1, QDate(2026, 3, 2), 7, value});
            QFAIL("the number was written");
        } catch (const db::DbError &e) {
            QCOMPARE(e.kind(), db::DbError::Kind::BadInput);
            QCOMPARE(e.text(), refusal);
        }
        QCOMPARE(::shell(t.source().path, {QStringLiteral("INSERT INTO CUTRNMAST (TRN_SLNO, ORDERNO) VALUES (2, %1)").arg(shell)}),
                 QStringList{QStringLiteral("Error: stepping, CHECK constraint failed: ORDERNO_WHOLE_21 (19)")});
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")).toInt(), 0);
    }

    // A file of the digits' form that holds a number this one cannot keep
    // is not upgraded: the upgrade names it, and the file stays as it was.
    void anOlderNumberTheFileCannotKeepStopsTheUpgrade_data()
    {
        QTest::addColumn<QString>("tradeNo");
        QTest::addColumn<QString>("refusal");
        const QString column = QStringLiteral("CUTRNMAST.TRADENO");
        QTest::newRow("past the column's 22 digits") << QStringLiteral("12345678901234567890123")
                                                     << db::beyondColumnText(column, QStringLiteral("12345678901234567890123"), 22, 0);
        QTest::newRow("a negative past 64 bits")
            << QStringLiteral("-12345678901234567890")
            << db::DbError::beyondFileLimit(column, QStringLiteral("-12345678901234567890"), db::DbError::FileKeeps::WholeNumber);
        QTest::newRow("no number") << QStringLiteral("12A") << db::DbError::noNumber(column, QStringLiteral("12A"));
    }
    void anOlderNumberTheFileCannotKeepStopsTheUpgrade()
    {
        QFETCH(QString, tradeNo);
        QFETCH(QString, refusal);
        test::TestDb t;
        toAnEarlierForm(t.db(), Form::Digits);
        writeAsBefore(t.db(), 1, tradeNo, QStringLiteral("7"), Form::Digits);
        try {
            schema::runUpgrade(t.db());
            QFAIL("upgraded");
        } catch (const db::DbError &e) {
            QCOMPARE(e.text(), refusal);
        }
        QCOMPARE(t->texts(QStringLiteral("SELECT TRADENO || ' ' || typeof(TRADENO) FROM {CUTRNMAST}")), QStringList{tradeNo + QStringLiteral(" text")});
    }
};

KOVRA_TEST(CompanyFileTest)
#include "CompanyFileTest.moc"
