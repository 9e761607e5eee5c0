/*
 * Tests the MCX margin percentages kept in DLYMGNMCX, first through showMcxMargins and
 * updateMcxMargins directly, then through the window that the menu name m_mgnmcx opens. The test
 * bodies each build their own Company, whose trades and preset percentages are chosen so that the
 * seeding and filtering rules give different rows. Show runs before a successful update because it
 * inserts the GOLD row, and an update refuses a contract that is not stored. Results are compared
 * as whole-table text, so a change to a row that should have been left alone also fails the test.
 */
#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/McxMarginPercent.h"
#include "margin/forms/mgn_mcx.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "db/DbError.h"
#include "ui/EditGrid.h"
#include "ui/FormRegistry.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::margin;

namespace mcxmarginentrytest {

// The expiries lie on both sides of this day: SILVER ended on 01-12-2026, while the others run
// into 2027.
const QDate Day(2026, 12, 15);

// Trades of MCX (GOLD twice, SILVER expired before the day) and of NCDEX;
// CRUDE and COPPER already have their percentages.
struct Company : test::MarginCompany {
    Company()
    {
        // Both GOLD trades share one expiry, so they must seed a single row. GUAR has not expired,
        // so only its exchange keeps it out.
        t->exec(QStringLiteral("INSERT INTO {COTRNMAST} (EXCHANGE, SYMBOL, EXPIRYDATE) VALUES ('MCX', 'GOLD', ?), "
                               "('MCX', 'GOLD', ?), ('MCX', 'SILVER', ?), ('NCDEX', 'GUAR', ?), ('MCX', 'CRUDE', ?)"),
                {QDate(2027, 2, 5), QDate(2027, 2, 5), QDate(2026, 12, 1), QDate(2027, 1, 20), QDate(2027, 1, 19)});
        // COPPER has no trade and is listed only because it is stored. Its exposure is 0 while its
        // last percentage is null, which lets the tests tell the two apart.
        t->exec(QStringLiteral("INSERT INTO {DLYMGNMCX} (SYMBOL, EXPIRYDATE, EXPMARGIN, ADDMARGL, ADDMARGS) VALUES "
                               "('CRUDE', ?, 5, 1, 2), ('COPPER', ?, 0, 3, NULL)"),
                {QDate(2027, 1, 19), QDate(2027, 1, 30)});
    }
    QStringList stored() { return snapshot(QStringLiteral("DLYMGNMCX")); }
};

// Keeps the order of the rows given, unlike stored(), which sorts, so comparisons also check the
// listing order. A missing exposure becomes "-" and a zero one "0".
QStringList listed(const QList<McxMarginRow> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << r.symbol + QLatin1Char('|') + r.expiry.toString(QStringLiteral("dd-MM-yyyy")) + QLatin1Char('|')
                   + (r.exposure ? r.exposure->toString() : QStringLiteral("-"));
    return out;
}

class McxMarginEntryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every MCX contract traded and not expired gets one row, once; the
    // listing keeps to the date and, when asked, to rows without an exposure
    // percentage.
    void showSeedsTheTradedContractsOnce()
    {
        Company c;
        const QStringList all = {QStringLiteral("COPPER|30-01-2027|0"), QStringLiteral("CRUDE|19-01-2027|5"),
                                 QStringLiteral("GOLD|05-02-2027|-")};
        QCOMPARE(listed(showMcxMargins(c.db(), QStringLiteral("MCX"), Day, false)), all);
        // The second run meets a GOLD row that is already stored and must neither add another nor
        // change the list.
        QCOMPARE(listed(showMcxMargins(c.db(), QStringLiteral("MCX"), Day, false)), all);
        QCOMPARE(c.count(QStringLiteral("{DLYMGNMCX}")), 3);
        // An exposure of 0 counts as missing just as null does, so COPPER and GOLD stay and CRUDE
        // with 5 drops out.
        QCOMPARE(listed(showMcxMargins(c.db(), QStringLiteral("MCX"), Day, true)),
                 (QStringList{QStringLiteral("COPPER|30-01-2027|0"), QStringLiteral("GOLD|05-02-2027|-")}));
        // A null date gives an empty list and seeds nothing, so the count stays at 3.
        QVERIFY(showMcxMargins(c.db(), QStringLiteral("MCX"), QDate(), false).isEmpty());
        QCOMPARE(c.count(QStringLiteral("{DLYMGNMCX}")), 3);
    }

    // Typed percentages are stored, a cleared cell empty (it was 0 before);
    // only the rows that changed are written and counted.
    void updateStoresTheTypedPercentages()
    {
        Company c;
        showMcxMargins(c.db(), QStringLiteral("MCX"), Day, false);
        // COPPER's "0.00", "3.00" and empty cell equal the stored 0, 3 and null, so it is not
        // counted. CRUDE loses its 5 and GOLD gains two values, which makes 2. The space before
        // 4.25 is accepted.
        const int changed = updateMcxMargins(c.db(), {{QStringLiteral("COPPER"), QStringLiteral("30-01-2027"), QStringLiteral("0.00"),
                                                       QStringLiteral("3.00"), QString()},
                                                      {QStringLiteral("CRUDE"), QStringLiteral("19-01-2027"), QString(),
                                                       QStringLiteral("1"), QStringLiteral("2")},
                                                      {QStringLiteral("GOLD"), QStringLiteral("05-02-2027"), QStringLiteral(" 4.25"),
                                                       QString(), QStringLiteral("1.5")}});
        QCOMPARE(changed, 2);
        QCOMPARE(c.stored(), (QStringList{QStringLiteral("COPPER|30-01-2027|0|3|-"), QStringLiteral("CRUDE|19-01-2027|-|1|2"),
                                          QStringLiteral("GOLD|05-02-2027|4.25|-|1.5")}));
    }

    // An empty grid, a cell that is no percentage and a row no longer stored
    // are refused, and nothing is written (an empty grid was "Successfully
    // Updated", a bad cell stored as 0).
    void badEntriesAreRefused_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("message");
        // The empty symbol tells the test body to pass no entries at all.
        QTest::newRow("empty grid") << QString() << QString() << QStringLiteral("No contracts to update: press Show first.");
        QTest::newRow("no number") << QStringLiteral("GOLD") << QStringLiteral("4x")
                                   << QStringLiteral("Row 2: the exposure margin \"4x\" is no percentage");
        QTest::newRow("three places") << QStringLiteral("GOLD") << QStringLiteral("4.125")
                                      << QStringLiteral("Row 2: the exposure margin \"4.125\" is no percentage");
        QTest::newRow("gone") << QStringLiteral("ZINC") << QStringLiteral("4") << QStringLiteral("Row 2: ZINC of 05-02-2027 is no longer stored");
    }
    void badEntriesAreRefused()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, cell);
        QFETCH(QString, message);
        Company c;
        showMcxMargins(c.db(), QStringLiteral("MCX"), Day, false);
        const QStringList before = c.stored();
        QList<McxMarginEntry> entries;
        // Row 1 is a valid change of CRUDE from 5 to 7, placed ahead of the bad row, so the
        // comparison also proves that good rows are not kept when a later one is refused.
        if (!symbol.isEmpty())
            entries = {{QStringLiteral("CRUDE"), QStringLiteral("19-01-2027"), QStringLiteral("7"), QString(), QString()},
                       {symbol, QStringLiteral("05-02-2027"), cell, QString(), QString()}};
        try {
            updateMcxMargins(c.db(), entries);
            QFAIL("the grid was taken");
        } catch (const Refusal &r) {
            QVERIFY2(r.text().startsWith(message), qPrintable(r.text()));
        }
        QCOMPARE(c.stored(), before);
    }

    // Makes statement 1 fail, then 2, and so on until the update gets through, comparing the table
    // with its first state after each failure.
    void aFailureAtAnyStatementChangesNothing()
    {
        Company c;
        showMcxMargins(c.db(), QStringLiteral("MCX"), Day, false);
        const QStringList before = c.stored();
        const QList<McxMarginEntry> entries = {
            {QStringLiteral("COPPER"), QStringLiteral("30-01-2027"), QStringLiteral("1"), QString(), QString()},
            {QStringLiteral("GOLD"), QStringLiteral("05-02-2027"), QStringLiteral("2"), QString(), QString()}};
        int n = 1;
        for (;; ++n) {
            c.db().failStatement(n);
            try {
                updateMcxMargins(c.db(), entries);
            } catch (const db::DbError &e) {
                QCOMPARE(int(e.kind()), int(db::DbError::Kind::Injected));
                QCOMPARE(c.stored(), before);
                continue;
            }
            // Reached only when the update finished without the injected error. The injection is
            // reset before the table is read again, so that it cannot hit those queries.
            c.db().failStatement(0);
            break;
        }
        // The loop would end at n = 1 if no failure were injected, so this proves that at least
        // three statements were made to fail.
        QVERIFY(n > 3);
        QVERIFY(c.stored() != before);
    }

    // The window from its menu item: Show fills the grid, a cleared cell is
    // stored empty, Update says how many contracts changed.
    void theWindowShowsAndUpdates()
    {
        Company c;
        Session session;
        session.con3 = c.t.openAnother();
        ScopedRecorder rec;
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("m_mgnmcx"))(session, nullptr));
        QVERIFY(qobject_cast<mgn_mcx *>(form.get()));
        auto *grid = form->findChild<ui::EditGrid *>(QStringLiteral("Grid1"));
        // Update before any Show meets an empty grid and must give the same refusal as the direct
        // call.
        form->findChild<QPushButton *>(QStringLiteral("Command5"))->click();
        QCOMPARE(rec.last(), QStringLiteral("No contracts to update: press Show first."));

        form->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("15-12-2026"));
        form->findChild<QPushButton *>(QStringLiteral("Command4"))->click();
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->text(2, 1), QStringLiteral("CRUDE"));
        // The grid shows two decimals, and a null percentage appears as empty text, not as 0.00.
        QCOMPARE(grid->text(2, 3), QStringLiteral("5.00"));
        QCOMPARE(grid->text(3, 3), QString());
        QVERIFY(grid->locked(1, 1) && !grid->locked(1, 3));
        // CRUDE's exposure is cleared and GOLD's next percentage typed, while COPPER stays
        // untouched, hence 2 contracts changed.
        grid->enterText(2, 3, QString());
        grid->enterText(3, 4, QStringLiteral("2.5"));
        rec.clear();
        form->findChild<QPushButton *>(QStringLiteral("Command5"))->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Margin % Successfully Updated\n2 contracts changed")});
        // A message waits for the user, and a transaction open behind it could hold its locks all
        // that time.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(c.stored(), (QStringList{QStringLiteral("COPPER|30-01-2027|0|3|-"), QStringLiteral("CRUDE|19-01-2027|-|1|2"),
                                          QStringLiteral("GOLD|05-02-2027|-|2.5|-")}));
        // Under "Zero entries only" the cleared row is listed.
        form->findChild<QCheckBox *>(QStringLiteral("Check2"))->setChecked(true);
        form->findChild<QPushButton *>(QStringLiteral("Command4"))->click();
        // COPPER has 0, and CRUDE and GOLD now have null, so all three qualify. Before the edit
        // CRUDE's 5 would have left two.
        QCOMPARE(grid->rowCount(), 3);

        const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES");
        if (!pictures.isEmpty()) {
            form->resize(1366, 768);
            form->show();
            // Lets the pending resize and show events be handled before the window is grabbed.
            QCoreApplication::processEvents();
            form->grab().save(QDir(pictures).filePath(QStringLiteral("mgn_mcx.png")));
        }
    }
};

} // namespace mcxmarginentrytest

using mcxmarginentrytest::McxMarginEntryTest;
// The Q_OBJECT class is defined in a .cpp file, so the .moc include below must stay for its
// meta-object code to be compiled.
KOVRA_TEST(McxMarginEntryTest)
#include "McxMarginEntryTest.moc"
