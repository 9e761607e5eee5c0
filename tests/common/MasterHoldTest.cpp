#include "TestDb.h"
#include "TestMain.h"

#include "common/MasterHold.h"
#include "db/Dialect.h"
#include "schema/Schema.h"

#include <QTest>

using namespace kovra;

// The masters' holds as the company keeps them on either engine: a row of
// each key held, no more of them than the bound beside those held now, and
// the rows of an earlier release brought to their keys by the upgrade.
class MasterHoldTest : public QObject {
    Q_OBJECT

    static QDate day(int i) { return QDate(2026, 1, 1).addDays(i); }

private Q_SLOTS:
    void theHoldsKeepNoMoreRowsThanTheirBound()
    {
        test::TestDb t;
        const int held = int(db::kMasterHoldRows) + 100;
        {
            db::Transaction tx(t.db());
            for (int i = 0; i < held; ++i)
                HoldMaster(t.db(), QStringLiteral("HOLIDAY"), {day(i)}, QStringLiteral("OP%1").arg(i));
            tx.commit();
        }
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {MASTER_HOLDS}")).toLongLong(), db::kMasterHoldRows);
        // (every row keeps its key's own saver)
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {MASTER_HOLDS} WHERE HOLD_KEY <> LAST_KEY OR LAST_USER IS NULL")).toInt(), 0);
        db::Transaction tx(t.db());
        QCOMPARE(HoldMaster(t.db(), QStringLiteral("HOLIDAY"), {day(held - 1)}), QStringLiteral("OP%1 on 16-06-2025 at 10:30:00").arg(held - 1));
    }

    // An earlier release held every key whose hash's lowest 12 bits were
    // alike on one of 4,096 rows, which kept the last key held there: the
    // upgrade makes it that key's own row, keeping its saver, and a row
    // that kept none goes.
    void theUpgradeBringsAnEarlierReleasesHoldsToTheirKeys()
    {
        test::TestDb t;
        const qint64 key = db::holdKeyOf(MasterHoldName(t.db(), QStringLiteral("HOLIDAY"), {day(0)}));
        t->exec(QStringLiteral("INSERT INTO {MASTER_HOLDS} (HOLD_KEY, LAST_KEY, LAST_USER, LAST_AT) VALUES (?, ?, 'OP9', ?)"),
                {key & 4095, key, QDateTime(QDate(2025, 6, 13), QTime(17, 5, 0))});
        t->exec(QStringLiteral("INSERT INTO {MASTER_HOLDS} (HOLD_KEY) VALUES (?)"), {(key + 1) & 4095});
        schema::upgrade(t.db());
        QCOMPARE(t->texts(QStringLiteral("SELECT CAST(HOLD_KEY AS TEXT) || ' ' || LAST_USER FROM {MASTER_HOLDS}")),
                 QStringList{QString::number(key) + QStringLiteral(" OP9")});
        db::Transaction tx(t.db());
        QCOMPARE(HoldMaster(t.db(), QStringLiteral("HOLIDAY"), {day(0)}), QStringLiteral("OP9 on 13-06-2025 at 17:05:00"));
    }
};

KOVRA_TEST(MasterHoldTest)

#include "MasterHoldTest.moc"
