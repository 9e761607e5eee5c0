/*
 * Checks that rows bulk-loaded into PARTYTRN in staged mode end up the same as rows loaded
 * directly, and that a load with a duplicate key leaves the table as it was. pushRows feeds the
 * same five rows to a load in either mode, told apart by BILLNO alone, so both sets can be read
 * back with one query and compared. The loads run inside a Transaction, with finish() called
 * before commit().
 */
#include "MarginTestSupport.h"
#include "TestMain.h"

#include "db/BulkLoad.h"

#include <QTest>

using namespace kovra;

namespace ledgerwritetest {

// The ledger's rows gathered before they reach the table (the postings' way
// of writing many rows) must land exactly as rows written one by one.
const QStringList Columns{QStringLiteral("PARTY_CD"), QStringLiteral("NARR"),      QStringLiteral("DEBIT"),
                          QStringLiteral("CREDIT"),   QStringLiteral("CONTROLNO"), QStringLiteral("VALUE_DATE"),
                          QStringLiteral("CHQNO"),    QStringLiteral("BILLNO")};

// Values go in by position, so the calls must follow the order of Columns, and a column without a
// value still needs its null() call.
void pushRows(db::BulkLoad &load, const QString &billNo)
{
    for (int i = 0; i < 5; ++i) {
        load.beginRow(i + 1);
        // Party codes run down from C4 to C0 while the rows go in, so a load that put rows in
        // party order would fail the comparison.
        load.text(QStringLiteral("C%1").arg(4 - i));
        load.text(i == 2 ? QStringLiteral("Marge réglée") : QStringLiteral("CDS Daily Margin %1").arg(i));
        load.number(Decimal::fromString(QStringLiteral("1000.25")) * Decimal(i));
        load.number(FixedDecimal{i * 150, 2});
        load.integer(100 - i);
        load.date(QDate(2026, 12, 15).addDays(i));
        if (i % 2)
            load.null();
        else
            load.text(QStringLiteral("SPANN"));
        load.text(billNo);
    }
}

class LedgerWriteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Same values, same order; another statement run while rows are
    // gathered sees every row given before it.
    void gatheredRowsLandAsDirectOnes()
    {
        test::MarginCompany c;
        db::Transaction tx(c.db());
        {
            db::BulkLoad direct(c.db(), QStringLiteral("PARTYTRN"), Columns);
            pushRows(direct, QStringLiteral("D"));
            direct.finish();
        }
        {
            db::BulkLoad staged(c.db(), QStringLiteral("PARTYTRN"), Columns, db::BulkLoad::Mode::Staged);
            pushRows(staged, QStringLiteral("S"));
            QCOMPARE(c.count(QStringLiteral("{PARTYTRN} WHERE BILLNO = 'S'")), 5);
            staged.finish();
        }
        tx.commit();
        const QString shape = QStringLiteral("SELECT PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, VALUE_DATE, CHQNO FROM {PARTYTRN} "
                                             "WHERE BILLNO = ? ORDER BY PARTYTRN_ID");
        const QStringList direct = c.rows(shape, {QStringLiteral("D")}, true);
        QCOMPARE(direct.size(), 5);
        // Row i = 0: party 4 - 0, both amounts multiplied by 0, control number 100 - 0, the start
        // date and, 0 being even, a cheque number instead of null.
        QCOMPARE(direct.first(), QStringLiteral("C4|CDS Daily Margin 0|0|0|100|15-12-2026|SPANN"));
        QCOMPARE(c.rows(shape, {QStringLiteral("S")}, true), direct);
    }

    // A refused row names its source line and nothing of the load stays.
    void refusedRowNamesItsLine()
    {
        test::MarginCompany c;
        const QStringList before = c.snapshot(QStringLiteral("PARTYTRN"));
        try {
            db::Transaction tx(c.db());
            db::BulkLoad load(c.db(), QStringLiteral("PARTYTRN"), {QStringLiteral("PARTYTRN_ID"), QStringLiteral("PARTY_CD")},
                              db::BulkLoad::Mode::Staged);
            const int ids[] = {91, 92, 92, 93};
            for (int i = 0; i < 4; ++i) {
                load.beginRow(11 + i);
                load.integer(ids[i]);
                load.text(QStringLiteral("C001"));
            }
            load.finish();
            tx.commit();
            QFAIL("a duplicate key was accepted");
        } catch (const db::BulkLoadError &e) {
            QCOMPARE(e.line(), 13);
        }
        QCOMPARE(c.snapshot(QStringLiteral("PARTYTRN")), before);
    }
};

} // namespace ledgerwritetest

using ledgerwritetest::LedgerWriteTest;
KOVRA_TEST(LedgerWriteTest)
#include "LedgerWriteTest.moc"
