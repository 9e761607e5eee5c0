#include "TestDb.h"
#include "TestMain.h"

#include "charges/BillCalc.h"
#include "charges/BillTypes.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QTest>

using namespace kovra;
using namespace kovra::test;

// The sums the bills are worked out from, and the rounding they end in.
class BillSumsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundAwayIsTheDatabaseRounding_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("places");
        QTest::newRow("tie goes away from zero") << "2.675" << 2;
        QTest::newRow("negative tie") << "-2.675" << 2;
        QTest::newRow("just under the tie") << "2.67499" << 2;
        QTest::newRow("already at the places") << "-12.5" << 2;
        QTest::newRow("whole rupees") << "-0.5" << 0;
        QTest::newRow("a third") << "0.333333333333333333" << 9;
        QTest::newRow("negative two thirds") << "-0.666666666666666666" << 4;
        QTest::newRow("zero") << "0" << 2;
        QTest::newRow("scaled past 64 bits") << "92233720368547.758075" << 9;
        QTest::newRow("terms past 64 bits") << "123456789012345678901234.5678901" << 2;
    }
    void roundAwayIsTheDatabaseRounding()
    {
        QFETCH(QString, value);
        QFETCH(int, places);
        const Decimal v = Decimal::fromString(value);
        QCOMPARE(charges::roundAway(v, places), v.roundHalfAway(places));
        // Quotients whose denominators are not powers of ten.
        const Decimal q = v / Decimal(7);
        QCOMPARE(charges::roundAway(q, places), q.roundHalfAway(places));
    }

    // A whole day of many clients, with codes that begin with other codes,
    // gives each client the groups it has when read alone.
    void wholeDayGroupsAreEachClientsOwn()
    {
        TestDb t;
        schema::upgrade(t.db());
        auto &db = t.db();
        const QDate day(2025, 6, 16);
        QStringList clients;
        for (int c = 0; c < 450; ++c)
            clients.append(QStringLiteral("K%1").arg(c));
        {
            db::Transaction tx(db);
            db::BulkLoad load(db, QStringLiteral("CUTRNMAST"),
                              {QStringLiteral("CLIENTCODE"), QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"),
                               QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"),
                               QStringLiteral("SECURITYNAME"), QStringLiteral("TRN_QTY"), QStringLiteral("TRADEPRICE"),
                               QStringLiteral("NETPRICE"), QStringLiteral("TRN_BROK"), QStringLiteral("TRADESTATUS"),
                               QStringLiteral("MULTIPLIER"), QStringLiteral("OPTIONTYPE"), QStringLiteral("TRN_SLNO"),
                               QStringLiteral("UNIT")});
            qint64 n = 0;
            for (int c = 0; c < clients.size(); ++c)
                for (int k = 0; k < 1 + c % 4; ++k) {
                    const bool june = (c + k) % 3 != 0;
                    load.beginRow(++n);
                    load.text(clients.at(c));
                    load.date(day);
                    load.text(QStringLiteral("NSE"));
                    load.text(QStringLiteral("FUTCUR"));
                    load.text(QStringLiteral("USDINR"));
                    load.date(june ? QDate(2025, 6, 26) : QDate(2025, 7, 29));
                    load.text(june ? QStringLiteral("FUTCURUSDINR26JUN2025") : QStringLiteral("FUTCURUSDINR29JUL2025"));
                    load.number(Decimal(k % 2 ? -(k + 1) : k + 1));
                    load.number(Decimal::fromString(u"83.1234") + Decimal(k));
                    load.number(Decimal::fromString(u"83.1234") + Decimal(k));
                    load.number(Decimal::fromString(u"0.25") * Decimal(c % 5));
                    load.text(QStringLiteral("11"));
                    load.number(Decimal(1000));
                    load.text(QStringLiteral("FX"));
                    load.integer(n);
                    load.number(Decimal(k % 2 ? -(k + 1) : k + 1) / Decimal(1000));
                }
            load.finish();
            tx.commit();
        }
        const auto all = charges::LoadTradeGroups(db, day, QStringLiteral("NSE"), charges::kDlyMtm, QString(), false);
        QCOMPARE(all.size(), clients.size());
        auto text = [](const charges::ClientGroups &list) {
            QStringList out;
            for (const charges::TradeGroup &g : list)
                out.append(QStringList{g.client, g.securityName, QString::number(g.side), g.status, g.absQty.toString(),
                                       g.turnover.toString(), g.qty.toString(), g.units.toString(), g.brokerage.toString(),
                                       g.priceQty.toString(), QString::number(g.rows)}
                               .join(QLatin1Char('|')));
            out.sort();
            return out;
        };
        for (const QString &client : std::as_const(clients)) {
            const auto own = charges::LoadTradeGroups(db, day, QStringLiteral("NSE"), charges::kDlyMtm, client, false);
            QCOMPARE(text(all.value(client)), text(own.value(client)));
        }
    }
};

KOVRA_TEST(BillSumsTest)

#include "BillSumsTest.moc"
