/*
 * Checks how query results are turned into a grid: first the kind chosen for a column from its
 * type and values, then the headings, cell texts, alignment and row count after a fill. The kind
 * cases are table-driven and need no database. The fill cases each open their own TestDb, create
 * the table through the shared helper before querying it, and read the result back from a Grid.
 */
#include "TestDb.h"
#include "TestMain.h"

#include "db/SchemaRunner.h"
#include "ui/FillGrid.h"
#include "ui/Grid.h"

#include <QTest>

using namespace kovra;
using namespace kovra::ui;

class FillGridTest : public QObject {
    Q_OBJECT

    void makeTable(test::TestDb &t)
    {
        db::TableDecl decl;
        decl.name = QStringLiteral("GRIDROWS");
        decl.columns = {db::Column::text(QStringLiteral("CODE"), 10), db::Column::date(QStringLiteral("TRN_DATE")),
                        db::Column::numeric(QStringLiteral("AMOUNT")), db::Column::text(QStringLiteral("NOTE"), 30)};
        db::ensureTable(t.db(), decl);
    }

private Q_SLOTS:
    void fieldKinds_data()
    {
        QTest::addColumn<int>("type");
        // Sample values matter only to the text rows below; the typed rows pass an empty list, so
        // their kind must come from the type alone.
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<int>("kind");
        const int date = int(GridFieldKind::Date), number = int(GridFieldKind::Number), other = int(GridFieldKind::Other);
        QTest::newRow("date") << int(QMetaType::QDate) << QVariantList{} << date;
        QTest::newRow("timestamp") << int(QMetaType::QDateTime) << QVariantList{} << date;
        QTest::newRow("decimal") << int(QMetaType::Double) << QVariantList{} << number;
        // Whole numbers (counts, serials) used to be shown as amounts ("12.00").
        QTest::newRow("64-bit whole") << int(QMetaType::LongLong) << QVariantList{} << int(GridFieldKind::Integer);
        QTest::newRow("32-bit whole") << int(QMetaType::Int) << QVariantList{} << int(GridFieldKind::Integer);
        QTest::newRow("single float is not") << int(QMetaType::Float) << QVariantList{} << other;
        QTest::newRow("small integer is not") << int(QMetaType::Short) << QVariantList{} << other;
        // The null between the two dates must not spoil the column, and a time after the date is
        // still accepted.
        QTest::newRow("ISO text dates") << int(QMetaType::QString)
                                        << QVariantList{QStringLiteral("2024-04-05"), QVariant(), QStringLiteral("2024-12-31 10:00:00")}
                                        << date;
        QTest::newRow("text with one non-date") << int(QMetaType::QString)
                                                << QVariantList{QStringLiteral("2024-04-05"), QStringLiteral("A001")} << other;
        // The shape is right but February has no 30th, so matching the digit pattern is not
        // enough.
        QTest::newRow("impossible date text") << int(QMetaType::QString) << QVariantList{QStringLiteral("2024-02-30")} << other;
        // With no value to judge by, a text column stays Other and is not taken for dates.
        QTest::newRow("all null text") << int(QMetaType::QString) << QVariantList{QVariant()} << other;
    }
    void fieldKinds()
    {
        QFETCH(int, type);
        QFETCH(QVariantList, values);
        QFETCH(int, kind);
        QCOMPARE(int(gridFieldKind(QMetaType(type), values)), kind);
    }

    void fillsHeadingsFormatsAndRows()
    {
        test::TestDb t;
        makeTable(t);
        const QString insert = QStringLiteral("INSERT INTO {GRIDROWS} (CODE, TRN_DATE, AMOUNT, NOTE) VALUES (?, ?, ?, ?)");
        // The amount has one decimal and the note holds a Tab, so that the padding to 12.50 and
        // the cell splitting can both be seen below.
        t->exec(insert, {QStringLiteral("A001"), QDate(2024, 4, 5), QVariant::fromValue(Decimal::fromString(u"12.5")),
                         QStringLiteral("one\ttwo")});
        t->exec(insert, {QStringLiteral("B002"), QDate(2024, 12, 31), QVariant(), QStringLiteral("last")});

        Grid grid;
        grid.AddItem(QStringLiteral("stale\trow")); // earlier contents are discarded
        auto q = t->query(QStringLiteral("SELECT CODE, TRN_DATE, AMOUNT, NOTE FROM {GRIDROWS} ORDER BY CODE"));
        FillGridFromRecordset(q, &grid);
        QVERIFY(!q.next()); // read to its end

        // One heading row plus two records; the five columns are the four selected ones after a
        // leading column 0.
        QCOMPARE(grid.rows(), 3);
        QCOMPARE(grid.cols(), 5);
        QStringList heads;
        for (int c = 1; c <= 4; ++c)
            heads << grid.cellText(0, c).toUpper();
        QCOMPARE(heads, QStringList({"CODE", "TRN_DATE", "AMOUNT", "NOTE"}));
        QCOMPARE(grid.cellText(1, 2), QStringLiteral("05-04-2024"));
        QCOMPARE(grid.cellText(1, 3), QStringLiteral("12.50"));
        // A Tab inside a value stays in its own cell.
        QCOMPARE(grid.cellText(1, 4), QStringLiteral("one two"));
        // A null leaves its cell empty and the next value in its own column.
        QCOMPARE(grid.cellText(2, 3), QString());
        QCOMPARE(grid.cellText(2, 4), QStringLiteral("last"));
        // Here columns count from 0 without the leading one, so column(2) is AMOUNT, which
        // cellText reads as column 3.
        QCOMPARE(grid.cells()->column(2).align, Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(grid.cells()->column(0).align, Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(grid.cells()->column(2).type, Grid::CellType::Numeric);

        // Refills the same grid: its second data column held dates and now holds a count, which
        // must show as 1, not 1.00, and align right.
        auto counted = t->query(QStringLiteral("SELECT CODE, COUNT(*) AS N FROM {GRIDROWS} GROUP BY CODE ORDER BY CODE"));
        FillGridFromRecordset(counted, &grid);
        QCOMPARE(grid.cellText(1, 2), QStringLiteral("1"));
        QCOMPARE(grid.cells()->column(1).align, Qt::AlignRight | Qt::AlignVCenter);

        // Set between quotes in the SQL, this value would match both records and give 3 rows;
        // compared whole, it matches no CODE and only the headings remain.
        FillGrid(&grid, t.db(), QStringLiteral("SELECT CODE, AMOUNT FROM {GRIDROWS} WHERE CODE = ?"),
                 {QStringLiteral("B002' OR 'x'='x")});
        QCOMPARE(grid.rows(), 1); // the value was bound, not pasted into the text
        QCOMPARE(grid.cols(), 3);
    }

    void emptyQueryLeavesTheHeadingRow()
    {
        test::TestDb t;
        makeTable(t);
        Grid grid;
        auto q = t->query(QStringLiteral("SELECT CODE, AMOUNT FROM {GRIDROWS}"));
        FillGridFromRecordset(q, &grid);
        // Headings come from the query's columns, so they appear even when there is no record to
        // read.
        QCOMPARE(grid.rows(), 1);
        QCOMPARE(grid.cols(), 3);
        QCOMPARE(grid.cellText(0, 2).toUpper(), QStringLiteral("AMOUNT"));
    }
};

KOVRA_TEST(FillGridTest)
#include "FillGridTest.moc"
