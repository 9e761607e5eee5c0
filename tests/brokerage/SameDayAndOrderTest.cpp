#include "BrokerageFixture.h"
#include "TestMain.h"

#include <QRandomGenerator>

#include <functional>

#include "brokerage/OrderBrokerage.h"
#include "brokerage/SameDayBrokerage.h"
#include "brokerage/SlabWorkTables.h"
#include "db/RowReader.h"

using namespace kovra;
using namespace kovra::test;
using Trade = BrokerageCompany::Trade;
using Slab = BrokerageCompany::Slab;

// Same-day pairing and pricing, per-trade and per-order brokerage.
class SameDayAndOrderTest : public QObject {
    Q_OBJECT

    static brokerage::SameDayGroup group()
    {
        return {day(16), QStringLiteral("C1"), QStringLiteral("NSE"), QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("FX"),
                Decimal()};
    }
    // "qty flag" of every row of the group, by serial.
    static QStringList rows(BrokerageCompany &c)
    {
        QStringList out;
        auto q = c.t->query(QStringLiteral("SELECT CAST(TRN_QTY AS TEXT), BROKFLAG FROM {CUTRNMAST} ORDER BY TRN_SLNO"));
        while (q.next())
            out << brokerage::exactDecimal(q.value(0)).toString() + QLatin1Char(' ') + q.text(1);
        return out;
    }

    // The whole day paired keeping its rows: what the pairing says each row
    // of the day holds once written, and the rows it added, must be what the
    // table holds ("serial quantity flag", sorted).
    // `change` runs between the read and the pairing and names the rows it changed.
    static void pairKeepingRows(BrokerageCompany &c, bool replaceFlags, int &cuts, const std::function<QList<qint64>()> &change = {})
    {
        QList<qint64> serials;
        brokerage::SameDayDayRows kept;
        const auto chosen = [](const QString &client, const QString &) { return client == QLatin1String("C1"); };
        brokerage::SameDayDayRead read(c.db(), QStringLiteral("CUTRNMAST"), day(16), QStringLiteral("NSE"), QStringLiteral("TRN_SLNO"),
                                     [&](const db::RowReader &q, int column, int place) {
                                         QCOMPARE(place, serials.size());
                                         serials << q.integer(column);
                                     });
        if (change)
            read.readAgain(c.db(), change());
        const brokerage::SameDayDayResult r = brokerage::setBFlagForDay(c.db(), read, chosen, replaceFlags, kept);
        cuts = int(r.cuts.size());
        auto line = [](qint64 serial, const Decimal &quantity, const QString &flag) -> QString {
            return QString::number(serial) + QLatin1Char(' ') + quantity.toString() + QLatin1Char(' ') + flag;
        };
        auto flagText = [](char f) { return f == 'S' ? QStringLiteral("SD") : f == 'N' ? QStringLiteral("NN") : f ? QStringLiteral("??") : QString(); };
        QHash<qint64, qint64> addedOf;
        for (const brokerage::SameDayCut &cut : r.cuts)
            addedOf.insert(cut.cutSerial, cut.addedSerial);
        QCOMPARE(kept.rows.size(), serials.size());
        QCOMPARE(kept.added.size(), r.cuts.size());
        QStringList said;
        for (int i = 0; i < serials.size(); ++i)
            if (!kept.rows.at(i).gone)
                said << line(serials.at(i), kept.rows.at(i).quantity, flagText(kept.rows.at(i).flag));
        for (const brokerage::SameDayAddedRow &a : kept.added) {
            QVERIFY(addedOf.contains(serials.at(a.copyOf)));
            said << line(addedOf.value(serials.at(a.copyOf)), a.state.quantity, flagText(a.state.flag));
        }
        QStringList held;
        auto q = c.t->query(QStringLiteral("SELECT TRN_SLNO, CAST(TRN_QTY AS TEXT), BROKFLAG FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = 'NSE' "
                                           "AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF')"),
                            {day(16)});
        while (q.next()) {
            const QString f = q.text(2);
            held << line(q.integer(0), brokerage::exactDecimal(q.value(1)),
                         f.isEmpty() || f == QLatin1String("SD") || f == QLatin1String("NN") ? f : QStringLiteral("??"));
        }
        said.sort();
        held.sort();
        QCOMPARE(said, held);
    }

private Q_SLOTS:
    void pairing_data()
    {
        QTest::addColumn<QStringList>("quantities");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("more bought: second buy cut") << QStringList{"3", "5", "-6"} << QStringList{"3 SD", "3 SD", "-6 SD", "2 NN"};
        QTest::newRow("more sold: second sell cut") << QStringList{"2", "-1", "-3"} << QStringList{"2 SD", "-1 SD", "-1 SD", "-2 NN"};
        QTest::newRow("equal totals: every row, zero too") << QStringList{"2", "0", "-2"} << QStringList{"2 SD", "0 SD", "-2 SD"};
        QTest::newRow("total reached exactly at a row") << QStringList{"2", "4", "3", "-6"}
                                                        << QStringList{"2 SD", "4 SD", "3 NN", "-6 SD"};
        QTest::newRow("only buys") << QStringList{"2", "3"} << QStringList{"2 ", "3 "};
    }
    void pairing()
    {
        QFETCH(QStringList, quantities);
        QFETCH(QStringList, expected);
        // One group at a time, the whole day at once, and the whole day
        // keeping its rows, pair alike.
        for (const int mode : {0, 1, 2}) {
            const bool wholeDay = mode > 0;
            BrokerageCompany c;
            for (const QString &q : quantities) {
                const QByteArray b = q.toLatin1();
                Trade t;
                t.qty = b.constData();
                c.trade(t);
            }
            Trade position;
            position.status = QStringLiteral("BF");
            position.qty = "-50";
            const qint64 bf = c.trade(position);
            // Another client's trades of the day, bought and sold, are left alone when not chosen.
            Trade other;
            other.client = QStringLiteral("C2");
            other.qty = "4";
            const qint64 otherBuy = c.trade(other);
            other.qty = "-1";
            c.trade(other);
            if (wholeDay)
                brokerage::PrepareSameDayWorkTable(c.db());
            auto pair = [&] {
                if (!wholeDay)
                    return brokerage::setBFlag(c.db(), group());
                const auto chosen = [](const QString &client, const QString &) { return client == QLatin1String("C1"); };
                if (mode == 2) {
                    int cuts = -1;
                    pairKeepingRows(c, false, cuts);
                    return cuts;
                }
                return int(brokerage::setBFlagForDay(c.db(), QStringLiteral("CUTRNMAST"), day(16), QStringLiteral("NSE"), chosen).cuts.size());
            };
            pair();
            QStringList got = rows(c).mid(0, quantities.size()) + rows(c).mid(quantities.size() + 3);
            QCOMPARE(got, expected);
            QCOMPARE(c.text(bf, QStringLiteral("BROKFLAG")), QString());
            QCOMPARE(c.text(otherBuy, QStringLiteral("BROKFLAG")) + c.col(otherBuy, QStringLiteral("TRN_QTY")), QStringLiteral("4"));
            // Paired again with no new trades: unchanged, nothing cut.
            QCOMPARE(pair(), 0);
            got = rows(c).mid(0, quantities.size()) + rows(c).mid(quantities.size() + 3);
            QCOMPARE(got, expected);
        }
    }

    // Replacing the day's flags: every row of the day ends as a pairing of
    // unflagged trades would leave it, stale flags of rows no longer paired
    // (another client's, a row without a serial) cleared, positions untouched.
    void replacingTheDaysFlagsLeavesThemAsAFreshPairing()
    {
        // The day's rows kept by the pairing agree with the table too.
        for (const bool keepRows : {false, true}) {
            BrokerageCompany c;
            Trade t;
            t.qty = "3000";
            const qint64 buy = c.trade(t);
            t.qty = "2000";
            const qint64 secondBuy = c.trade(t);
            t.qty = "-1000";
            const qint64 sell = c.trade(t);
            Trade position;
            position.status = QStringLiteral("BF");
            position.qty = "-50";
            const qint64 bf = c.trade(position);
            Trade other;
            other.client = QStringLiteral("C2");
            other.qty = "4";
            const qint64 otherBuy = c.trade(other);
            other.qty = "-1";
            const qint64 unnumbered = c.trade(other);
            // Flags an earlier pairing left: the second buy wrongly "SD", C2 paired then.
            c.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET BROKFLAG = 'SD' WHERE TRN_SLNO IN (?, ?, ?, ?)"), {secondBuy, bf, otherBuy, unnumbered});
            c.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET BROKFLAG = 'XX' WHERE TRN_SLNO = ?"), {sell});
            c.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRN_SLNO = NULL WHERE TRN_SLNO = ?"), {unnumbered});
            brokerage::PrepareSameDayWorkTable(c.db());
            const auto chosen = [](const QString &client, const QString &) { return client == QLatin1String("C1"); };
            int cuts = 0;
            if (keepRows)
                pairKeepingRows(c, true, cuts);
            else
                cuts = int(brokerage::setBFlagForDay(c.db(), QStringLiteral("CUTRNMAST"), day(16), QStringLiteral("NSE"), chosen, true).cuts.size());
            QCOMPARE(cuts, 1);
            const qint64 added = c.db().scalar(QStringLiteral("SELECT MAX(TRN_SLNO) FROM {CUTRNMAST}")).toLongLong();
            QCOMPARE(c.text(buy, QStringLiteral("BROKFLAG")) + c.col(buy, QStringLiteral("TRN_QTY")), QStringLiteral("SD1000"));
            QCOMPARE(c.text(secondBuy, QStringLiteral("BROKFLAG")) + c.col(secondBuy, QStringLiteral("TRN_QTY")), QStringLiteral("NN2000"));
            QCOMPARE(c.text(sell, QStringLiteral("BROKFLAG")), QStringLiteral("SD"));
            QCOMPARE(c.text(added, QStringLiteral("BROKFLAG")) + c.col(added, QStringLiteral("TRN_QTY")),
                     QStringLiteral("NN2000"));
            QCOMPARE(c.text(bf, QStringLiteral("BROKFLAG")), QStringLiteral("SD"));
            QCOMPARE(c.text(otherBuy, QStringLiteral("BROKFLAG")), QString());
            auto q = c.t->query(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRN_SLNO IS NULL AND BROKFLAG IS NULL"));
            QVERIFY(q.next());
            QCOMPARE(q.integer(0), 1);
        }
    }

    // Rows changed after the day was read (one shrunk, one deleted) and read
    // again are paired as they are now.
    void rowsChangedAfterTheReadArePairedAsTheyAreNow()
    {
        BrokerageCompany c;
        Trade t;
        t.qty = "3000";
        const qint64 shrunk = c.trade(t);
        t.qty = "5000";
        const qint64 deleted = c.trade(t);
        t.qty = "-6000";
        const qint64 sell = c.trade(t);
        brokerage::PrepareSameDayWorkTable(c.db());
        int cuts = 0;
        pairKeepingRows(c, true, cuts, [&] {
            c.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRN_QTY = 4000 WHERE TRN_SLNO = ?"), {shrunk});
            c.db().exec(QStringLiteral("DELETE FROM {CUTRNMAST} WHERE TRN_SLNO = ?"), {deleted});
            return QList<qint64>{shrunk, deleted};
        });
        QCOMPARE(cuts, 1);
        QCOMPARE(c.text(shrunk, QStringLiteral("BROKFLAG")) + c.col(shrunk, QStringLiteral("TRN_QTY")), QStringLiteral("SD4000"));
        QCOMPARE(c.text(sell, QStringLiteral("BROKFLAG")) + c.col(sell, QStringLiteral("TRN_QTY")), QStringLiteral("SD-4000"));
    }

    // A day of many groups (clients whose codes begin alike, a future and
    // options of two strikes under one contract name), their rows
    // interleaved: pairing the whole day at once flags and cuts every group
    // as pairing each group alone does.
    void aDayOfManyGroupsPairsAsEachGroupAlone()
    {
        QStringList alone, atOnce;
        for (const bool wholeDay : {false, true}) {
            BrokerageCompany c;
            QList<brokerage::SameDayGroup> groups;
            QRandomGenerator random(7);
            for (int n = 0; n < 600; ++n) {
                const int key = n % 150;
                Trade t;
                t.client = QStringLiteral("C%1").arg(key % 50);
                if (key >= 50) {
                    t.instrument = QStringLiteral("OPTCUR");
                    t.contract = QStringLiteral("OPTCURUSDINR26JUN2025");
                    t.optionType = QStringLiteral("CE");
                    t.strike = key >= 100 ? "83.5" : "83";
                }
                const QByteArray qty = QByteArray::number(random.bounded(1, 10) * (random.bounded(2) ? 1000 : -1000));
                t.qty = qty.constData();
                c.trade(t);
                if (n < 150)
                    groups << brokerage::SameDayGroup{day(16), t.client, t.exchange, t.contract, t.optionType, Decimal::fromString(QString::fromLatin1(t.strike))};
            }
            if (wholeDay) {
                brokerage::PrepareSameDayWorkTable(c.db());
                brokerage::setBFlagForDay(c.db(), QStringLiteral("CUTRNMAST"), day(16), QStringLiteral("NSE"),
                                        [](const QString &, const QString &) { return true; });
            } else {
                for (const brokerage::SameDayGroup &g : groups)
                    brokerage::setBFlag(c.db(), g);
            }
            QStringList &out = wholeDay ? atOnce : alone;
            auto q = c.t->query(QStringLiteral("SELECT CLIENTCODE, SECURITYNAME, OPTIONTYPE, CAST(STRIKEPRICE AS TEXT), CAST(TRN_QTY AS TEXT), "
                                               "COALESCE(BROKFLAG, '-') FROM {CUTRNMAST}"));
            while (q.next())
                out << QStringList{q.text(0), q.text(1), q.text(2), brokerage::exactDecimal(q.value(3)).toString(),
                                   brokerage::exactDecimal(q.value(4)).toString(), q.text(5)}
                           .join(QLatin1Char(' '));
            out.sort();
        }
        // Most groups were paired, and some rows cut.
        QVERIFY(alone.filter(QStringLiteral(" SD")).size() > 300);
        QVERIFY(alone.size() > 600);
        QCOMPARE(atOnce, alone);
    }

    void splitHalfLostColumnsOfTheOriginalRow()
    {
        BrokerageCompany c;
        Trade t;
        t.qty = "3000";
        t.unit = "3";
        t.orderNo = 4711;
        t.ctclId = QStringLiteral("111111111111001");
        const qint64 cut = c.trade(t);
        c.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET USERID = 'T01' WHERE TRN_SLNO = ?"), {cut});
        t.qty = "-1000";
        t.unit = "-1";
        c.trade(t);
        QCOMPARE(brokerage::setBFlag(c.db(), group()), 1);
        const qint64 added = c.db().scalar(QStringLiteral("SELECT MAX(TRN_SLNO) FROM {CUTRNMAST}")).toLongLong();
        QVERIFY(added > cut);
        for (const char *column : {"TRADENO", "ORDERNO", "CTCLID", "USERID", "CLIENTCODE", "SECURITYNAME", "TRADEPRICE", "TRADE_DATE"})
            QCOMPARE(c.text(added, QString::fromLatin1(column)), c.text(cut, QString::fromLatin1(column)));
        QCOMPARE(c.col(added, QStringLiteral("TRN_QTY")) + QLatin1Char('/') + c.col(added, QStringLiteral("UNIT")), QStringLiteral("2000/2"));
        QCOMPARE(c.col(cut, QStringLiteral("TRN_QTY")) + QLatin1Char('/') + c.col(cut, QStringLiteral("UNIT")), QStringLiteral("1000/1"));
        QCOMPARE(c.text(added, QStringLiteral("BROKFLAG")) + c.text(added, QStringLiteral("BROKRECAL")), QStringLiteral("NNY"));
    }

    void sameDayPricing_data()
    {
        QTest::addColumn<QString>("basis");
        QTest::addColumn<QString>("buyRate");
        QTest::addColumn<QString>("fixMin");
        QTest::addColumn<QString>("decimals");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("expected");
        QTest::newRow("value slab") << "Value" << "0.01" << "0.0025" << "4" << "83.25" << "0.0083 41.5 83.2583 Y";
        QTest::newRow("value slab, two decimals") << "Value" << "0.01" << "0.0025" << "2" << "83.25" << "0.01 50 83.26 Y";
        QTest::newRow("unit minimum") << "Value" << "0.001" << "0.0025" << "4" << "83.25" << "0.0025 12.5 83.2525 Y";
        QTest::newRow("lot minimum") << "Unit" << "0.001" << "20" << "4" << "83.25" << "0.02 100 83.25 Y";
        QTest::newRow("zero rate on value basis charges nothing") << "Value" << "0" << "10" << "4" << "83.25" << "0 0 83.25 Y";
        QTest::newRow("half: even in BROKROUND, away in the price") << "Value" << "0.2" << "0" << "2" << "62.5" << "0.12 650 62.63 Y";
    }
    void sameDayPricing()
    {
        QFETCH(QString, basis);
        QFETCH(QString, buyRate);
        QFETCH(QString, fixMin);
        QFETCH(QString, decimals);
        QFETCH(QString, price);
        QFETCH(QString, expected);
        BrokerageCompany c;
        const QByteArray r = buyRate.toLatin1(), m = fixMin.toLatin1(), d = decimals.toLatin1(), p = price.toLatin1();
        c.client(QStringLiteral("C1"), "Charge", d.constData());
        c.contract(QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("USDINR"));
        Slab s;
        s.brokType = QStringLiteral("SD");
        s.basis = basis;
        s.fixedBrok = r.constData();
        s.fixMin = m.constData();
        c.slab(s);
        s.brokType = QStringLiteral("NN"); // a normal slab is never used here
        s.fixedBrok = "5";
        c.slab(s);
        Trade t;
        t.qty = "5000";
        t.price = p.constData();
        const qint64 id = c.trade(t);
        c.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET BROKFLAG = 'SD'"));
        brokerage::BcalSDNew(c.db(), QStringLiteral("NSE"), QStringLiteral("C1"), QStringLiteral("FUTCURUSDINR26JUN2025"), day(16));
        QCOMPARE(c.brokerage(id), expected);
    }

    void sameDaySaleRateAndSlabChoice()
    {
        BrokerageCompany c;
        c.client(QStringLiteral("C1"), "Pay", "4");
        c.contract(QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("USDINR"));
        Slab s;
        s.brokType = QStringLiteral("SD");
        s.fixedBrok = "0.5";
        s.sale = "0.5";
        c.slab(s); // "AllTyp"
        s.instrument = QStringLiteral("FUTCUR");
        s.fixedBrok = "0.01";
        s.sale = "0.02";
        c.slab(s);
        Trade t;
        t.price = "100";
        t.qty = "-1000";
        const qint64 sale = c.trade(t);
        t.date = day(17);
        const qint64 otherDay = c.trade(t);
        c.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET BROKFLAG = 'SD'"));
        brokerage::BcalSDNew(c.db(), QStringLiteral("NSE"), QStringLiteral("C1"), QStringLiteral("FUTCURUSDINR26JUN2025"), day(16));
        QCOMPARE(c.brokerage(sale), QStringLiteral("0.02 -20 100.02 Y"));
        QCOMPARE(c.brokerage(otherDay), QStringLiteral("0 0 100 "));
    }

    void perTradeSlabs()
    {
        BrokerageCompany c;
        c.client(QStringLiteral("C1"), "Pay", "4");
        Slab s;
        s.basis = QStringLiteral("Trade");
        s.fixMin = "20";
        c.slab(s);
        s.instrument = QStringLiteral("OPTCUR");
        s.fixMin = "10";
        c.slab(s);
        s.owner = QStringLiteral("COMMON");
        s.instrument = QStringLiteral("AllTyp");
        s.fixMin = "99"; // a "COMMON" trade slab never applies
        c.slab(s);
        c.client(QStringLiteral("C2"), "Charge", "4");
        Trade t;
        const qint64 future = c.trade(t);
        t.instrument = QStringLiteral("OPTCUR");
        t.price = "0";
        const qint64 option = c.trade(t);
        t.client = QStringLiteral("C2");
        t.price = "83.25";
        const qint64 other = c.trade(t);
        brokerage::RecalcScope scope{QStringLiteral("NSE"), day(16), day(16), {}, {}};
        brokerage::TRADE_BROK(c.db(), scope);
        QCOMPARE(c.brokerage(future), QStringLiteral("0 20 83.25 Y")); // positive for a paid client too
        QCOMPARE(c.brokerage(option), QStringLiteral("0 10 0 Y"));
        QCOMPARE(c.brokerage(other), QStringLiteral("0 0 83.25 "));
    }

    void orders_data()
    {
        QTest::addColumn<QString>("fixedBrok");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("percentage below the flat amount")
            << "0.002" << QStringList{"0.0016702 1.6702 83.5017 Y", "0.0016702 3.3404 83.5117 Y", "0.0016702 1.6702 83.5217 Y"};
        QTest::newRow("flat amount alone") << "0" << QStringList{"0.0125 12.5 83.5125 Y", "0.0125 25 83.5225 Y", "0.0125 12.5 83.5325 Y"};
    }
    void orders()
    {
        QFETCH(QString, fixedBrok);
        QFETCH(QStringList, expected);
        BrokerageCompany c;
        c.client(QStringLiteral("C1"), "Charge", "4");
        for (const auto &t : brokerage::brokerageWorkTables())
            c.db().createWorkTable(t);
        const QByteArray fb = fixedBrok.toLatin1();
        Slab s;
        s.basis = QStringLiteral("Order");
        s.fixMin = "50";
        s.fixedBrok = fb.constData();
        c.slab(s);
        QList<qint64> ids;
        Trade t;
        t.orderNo = 900;
        for (const char *price : {"83.50", "83.51", "83.52"}) {
            t.price = price;
            t.qty = qstrcmp(price, "83.51") == 0 ? "2000" : "1000";
            ids << c.trade(t);
        }
        brokerage::RecalcScope scope{QStringLiteral("NSE"), day(16), day(16), {}, {}};
        brokerage::OB_Brok(c.db(), scope);
        QStringList got;
        for (qint64 id : ids)
            got << c.brokerage(id);
        QCOMPARE(got, expected);
    }

    void sellOrderFlatAmountWasDividedBySignedQuantity()
    {
        BrokerageCompany c;
        c.client(QStringLiteral("C1"), "Charge", "4");
        for (const auto &t : brokerage::brokerageWorkTables())
            c.db().createWorkTable(t);
        Slab s;
        s.basis = QStringLiteral("Order");
        s.fixMin = "50";
        c.slab(s);
        Trade t;
        t.orderNo = 77;
        t.qty = "-3000";
        t.price = "100";
        const qint64 a = c.trade(t);
        t.qty = "-1000";
        const qint64 b = c.trade(t);
        brokerage::OB_Brok(c.db(), {QStringLiteral("NSE"), day(16), day(16), {}, {}});
        QCOMPARE(c.brokerage(a), QStringLiteral("0.0125 37.5 99.9875 Y"));
        QCOMPARE(c.brokerage(b), QStringLiteral("0.0125 12.5 99.9875 Y"));
    }
};

KOVRA_TEST(SameDayAndOrderTest)
#include "SameDayAndOrderTest.moc"
