/*
 * Upgrades a test database to the full schema, then runs a voucher posting, an opening balance and
 * a GST serial on it, one after the other in a single test.
 */
#include "CommonFixture.h"
#include "TestMain.h"

#include "common/Numbering.h"
#include "common/OpeningBalance.h"
#include "common/VoucherRelease.h"
#include "schema/Schema.h"

#include <QTest>

using namespace kovra;
using namespace kovra::test;

// The shared procedures on the company schema as the whole program declares
// it, where other parts declare the same tables with columns of their own.
class FullSchemaTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void postingsRunOnTheFullSchema()
    {
        TestDb t;
        schema::upgrade(t.db());
        // The first call brings the schema up; repeated on the result, the upgrade must have
        // nothing left to report.
        QCOMPARE(schema::upgrade(t.db()), QStringList());
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('C001', 'Asha Traders'), ('BANK01', 'HDFC Bank')"));
        t->exec(QStringLiteral("INSERT INTO {VOUFILE} (EXCHANGE, VOUTYPE, VOUDATE, VOUNO, CONTROLNO, CLIENTCODE, DEBIT, BANKCASHCD) "
                               "VALUES ('NSE', 'BPV', ?, 'UnPosted', 7, 'C001', 125.5, 'BANK01')"),
                {QDate(2024, 4, 1)});
        QCOMPARE(PostVouchers(t.db(), QDate(2024, 4, 1), QStringLiteral("BPV"), QStringLiteral("NSE"), 7, {}),
                 QStringLiteral("BPV1-0104"));
        SaveOpeningBalance(t.db(), QStringLiteral("NSE"), QStringLiteral("C001"), Decimal(-10), QDate(2024, 4, 1));
        QCOMPARE(NextGstBillNo(t.db(), QStringLiteral("PND"), QStringLiteral("27"), QDate(2024, 4, 1)), qint64(1));
        // Nothing above inserts into PARTYTRN directly, so the three rows come from the calls
        // under test: the posting of voucher 7 and the opening balance together.
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN}")).toInt(), 3);
    }
};

KOVRA_TEST(FullSchemaTest)
#include "FullSchemaTest.moc"
