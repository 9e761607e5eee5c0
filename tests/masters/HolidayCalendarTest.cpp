/*
 * Checks how exchange holidays are saved, refused, deleted and looked up. Each test builds its own
 * TestDb, prepares the tables, puts starting rows in with add(), which goes round saveHoliday()
 * and its rules, and then compares the whole table through rows(). The refusal and delete tests
 * keep every row on one date, kDay, so only the exchange and the reason decide the outcome.
 */
#include "MastersTestSupport.h"
#include "TestMain.h"

#include "masters/HolidayCalendar.h"

#include <QTest>

using namespace kovra;
using namespace kovra::masters;

namespace holidaycalendartest {

const QDate kDay(2026, 12, 25);
const QStringList kExchanges = {"NSE", "BSE", "MCX"};

// Gives one "date exchange reason" text per holiday. The expected lists rely on the order
// holidays() returns: by date, then by exchange. A row without a reason ends in a space, as in
// "2026-12-25 MCX ".
QStringList rows(db::Database &db)
{
    QStringList out;
    for (const auto &h : holidays(db, kAllExchanges))
        out << QStringLiteral("%1 %2 %3").arg(h.date.toString(Qt::ISODate), h.exchange, h.reason);
    return out;
}

void add(db::Database &db, const QDate &d, const QString &exch, const QString &reason)
{
    db.exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE, REASON) VALUES (?, ?, ?)"), {d, exch, reason});
}


class HolidayCalendarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveForAllExchanges()
    {
        test::TestDb t;
        test::prepareContractTables(t.db());
        add(t.db(), QDate(2026, 1, 26), "NSE", "REPUBLIC DAY");
        // The list of exchanges passed in contains kAllExchanges itself. That entry must not
        // become a row of its own, so three rows are expected for kDay, not four.
        saveHoliday(t.db(), kDay, "CHRISTMAS", kAllExchanges, QStringList(kExchanges) << kAllExchanges);
        QCOMPARE(rows(t.db()), (QStringList{"2026-01-26 NSE REPUBLIC DAY", "2026-12-25 BSE CHRISTMAS",
                                            "2026-12-25 MCX CHRISTMAS", "2026-12-25 NSE CHRISTMAS"}));
        QCOMPARE(holidays(t.db(), "NSE").size(), 2);
        QCOMPARE(holidayReason(t.db(), kDay, kAllExchanges).value_or("none"), QStringLiteral("CHRISTMAS"));
        QVERIFY(!holidayReason(t.db(), kDay.addDays(1), "NSE"));
    }

    void saveRefusals_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty reason") << "BSE" << "" << "Reason for Holiday is Missing!";
        QTest::newRow("same exchange, other reason") << "NSE" << "OTHER" << "Update not allowed ! Delete First to change!";
        // One exchange holding the day refuses the save for all of them: the closing rows() check
        // would show a BSE or MCX row written before the refusal.
        QTest::newRow("All while one exchange has it") << "All" << "X" << "Update not allowed ! Delete First to change!";
    }
    void saveRefusals()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        test::TestDb t;
        test::prepareContractTables(t.db());
        add(t.db(), kDay, "NSE", "CHRISTMAS");
        const auto refusal = test::refusalOf([&] { saveHoliday(t.db(), kDay, reason, exchange, kExchanges); });
        QVERIFY(refusal);
        QCOMPARE(refusal->text(), message);
        QCOMPARE(rows(t.db()), QStringList{"2026-12-25 NSE CHRISTMAS"});
    }

    void deleteMatchesDateReasonAndExchange_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("one exchange") << "NSE" << "CHRISTMAS"
                                      << QStringList{"2026-12-25 BSE CHRISTMAS", "2026-12-25 MCX "};
        QTest::newRow("edited reason deletes nothing") << "NSE" << "XMAS"
                                                       << QStringList{"2026-12-25 BSE CHRISTMAS", "2026-12-25 MCX ", "2026-12-25 NSE CHRISTMAS"};
        // An empty reason is matched like any other value: "All" removes just the MCX row and
        // leaves the two CHRISTMAS rows.
        QTest::newRow("empty reason deletes null reasons") << "All" << "" << QStringList{"2026-12-25 BSE CHRISTMAS", "2026-12-25 NSE CHRISTMAS"};
        QTest::newRow("All") << "All" << "CHRISTMAS" << QStringList{"2026-12-25 MCX "};
    }
    void deleteMatchesDateReasonAndExchange()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, reason);
        QFETCH(QStringList, left);
        test::TestDb t;
        test::prepareContractTables(t.db());
        add(t.db(), kDay, "NSE", "CHRISTMAS");
        add(t.db(), kDay, "BSE", "CHRISTMAS");
        add(t.db(), kDay, "MCX", QString());
        deleteHoliday(t.db(), kDay, reason, exchange);
        QCOMPARE(rows(t.db()), left);
    }
};

KOVRA_TEST(HolidayCalendarTest)

} // namespace holidaycalendartest

#include "HolidayCalendarTest.moc"
