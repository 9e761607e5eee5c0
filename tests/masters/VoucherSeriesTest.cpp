/*
 * Checks the saving of a voucher type's series, how the monthly flag drives voucher numbering, and
 * the grid form on top of both. A save swaps the whole list of one type, so the tests seed rows
 * beforehand and compare the complete table afterwards. Refused and failed saves must leave the
 * seeded rows standing. The form test enters cells in an awkward order to show that a chosen flag
 * survives.
 */
#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "masters/VoucherSeries.h"
#include "masters/forms/Series_Mst.h"

#include "common/Numbering.h"
#include "ui/EditGrid.h"

#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;
using kovra::test::refusalOf;

namespace voucherseriestest {

// A NULL flag prints as "-", so a series saved without a flag can be told from one saved with "Y".
QStringList stored(db::Database &db)
{
    QStringList out;
    auto q = db.query(QStringLiteral("SELECT VOUTYPE, SERIES, COALESCE(MONTHLY, '-') FROM {VOU_SERIES} ORDER BY VOUTYPE, SERIES"));
    while (q.next())
        out << QStringLiteral("%1 %2 %3").arg(q.text(0), q.text(1), q.text(2));
    return out;
}

} // namespace voucherseriestest

using namespace voucherseriestest;

class VoucherSeriesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Save replaces the type's series; the flag decides how vouchers number.
    void saveReplacesTheTypesSeries()
    {
        test::TestDb t;
        auto &db = t.db();
        // OLD belongs to the type being saved and must go; KEEP belongs to another type and must
        // stay.
        db.exec(QStringLiteral("INSERT INTO {VOU_SERIES} (SERIES, VOUTYPE, MONTHLY) VALUES ('OLD', 'JV', 'Y'), ('KEEP', 'BPV', 'N')"));
        // before, the rows after an empty series were never saved
        QCOMPARE(saveSeries(db, "JV", {{"MAIN", "N"}, {"", "N"}, {"BRANCH", ""}}), 2);
        QCOMPARE(stored(db), (QStringList{"BPV KEEP N", "JV BRANCH -", "JV MAIN N"}));
        const QList<SeriesRow> read = seriesOf(db, "JV");
        QCOMPARE(read.size(), 2);
        // Row 0 is BRANCH, saved with an empty flag and stored as NULL. It reads back as "Y", so a
        // missing flag means monthly.
        QCOMPARE(read.at(0).monthly, QStringLiteral("Y"));
        // a running series goes on across months; a monthly one restarts
        QCOMPARE(NextVoucherNo(db, "JVMAIN", QDate(2026, 4, 30)), QStringLiteral("0000001"));
        // MAIN has the flag "N", so May goes on from April's 1 with 2. BRANCH below has no flag
        // and starts again at 1 in May.
        QCOMPARE(NextVoucherNo(db, "JVMAIN", QDate(2026, 5, 2)), QStringLiteral("0000002"));
        QCOMPARE(NextVoucherNo(db, "JVBRANCH", QDate(2026, 4, 30)), QStringLiteral("0000001"));
        QCOMPARE(NextVoucherNo(db, "JVBRANCH", QDate(2026, 5, 2)), QStringLiteral("0000001"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("message");
        QTest::newRow("listed twice") << "JV" << "MAIN" << "Y" << "Line 3: the series \"MAIN\" is listed twice";
        // 26 characters, one more than the limit of 25.
        QTest::newRow("longer than a voucher holds") << "JV" << QString(26, QLatin1Char('S')) << "Y"
                                                     << "Line 3: the series may have at most 25 characters";
        QTest::newRow("flag other than Y or N") << "JV" << "NEW" << "M" << "Line 3: Monthly(Y/N) must be Y or N";
        QTest::newRow("unknown voucher type") << "XYZ" << "NEW" << "Y" << "Choose the voucher type (JV, BPV or BRV)";
    }
    void refusals()
    {
        QFETCH(QString, type);
        QFETCH(QString, series);
        QFETCH(QString, flag);
        QFETCH(QString, message);
        test::TestDb t;
        t->exec(QStringLiteral("INSERT INTO {VOU_SERIES} (SERIES, VOUTYPE, MONTHLY) VALUES ('OLD', 'JV', 'Y')"));
        const auto r = refusalOf([&] { saveSeries(t.db(), type, {{"MAIN", "Y"}, {"", ""}, {series, flag}}); });
        QVERIFY(r);
        QCOMPARE(r->text(), message);
        QCOMPARE(stored(t.db()), QStringList{"JV OLD Y"});
    }

    void saveIsAllOrNothing()
    {
        test::TestDb t;
        auto &db = t.db();
        db.exec(QStringLiteral("INSERT INTO {VOU_SERIES} (SERIES, VOUTYPE, MONTHLY) VALUES ('OLD', 'JV', 'Y')"));
        // Each round makes statement n of the save fail, starting at 1. Once n is beyond the last
        // statement the save goes through and the loop ends, so no statement count has to be kept
        // here.
        for (int n = 1;; ++n) {
            db.failStatement(n);
            bool failed = false;
            try {
                saveSeries(db, "JV", {{"A", "Y"}, {"B", "N"}});
            } catch (const db::DbError &) {
                failed = true;
            }
            // Disarmed before the table is read, or the failure could hit the test's own query.
            db.failStatement(0);
            if (!failed)
                break;
            QCOMPARE(stored(db), QStringList{"JV OLD Y"});
        }
        QCOMPARE(stored(db), (QStringList{"JV A Y", "JV B N"}));
    }

    // Leaving a series cell used to set its flag back to "Y".
    void formKeepsTheFlagChosen()
    {
        test::MastersCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {VOU_SERIES} (SERIES, VOUTYPE, MONTHLY) VALUES ('MAIN', 'JV', NULL)"));
        ScopedRecorder rec;
        Series_Mst form(c.session);
        auto *grid = form.grid();
        QCOMPARE(grid->text(1, 1), QStringLiteral("MAIN"));
        // The stored flag is NULL and the grid shows it as "Y"; saving the form then writes that
        // "Y" to the table, as the last check shows.
        QCOMPARE(grid->text(1, 2), QStringLiteral("Y"));
        QCOMPARE(grid->rowCount(), 19);
        // The flag is entered before the series name, so that leaving the name cell would
        // overwrite the "N" if it filled in the default regardless.
        grid->enterText(2, 2, "N");
        grid->enterText(2, 1, "branch");
        // Moving to another cell makes the grid treat the series cell as left, which puts the name
        // in capitals and fills an empty flag with "Y".
        grid->moveTo(3, 1);
        grid->enterText(3, 1, "cash");
        grid->moveTo(4, 1);
        QCOMPARE((QStringList{grid->text(2, 1), grid->text(2, 2), grid->text(3, 2)}), (QStringList{"BRANCH", "N", "Y"}));
        test::control<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.texts(), QStringList{"VOU_Series Saved Successfully (3 series)"});
        QCOMPARE(stored(c.t.db()), (QStringList{"JV BRANCH N", "JV CASH Y", "JV MAIN Y"}));
    }
};

KOVRA_TEST(VoucherSeriesTest)
#include "VoucherSeriesTest.moc"
