/*
 * Builds one company with random clients, slabs and trades, prices the same trades three times
 * through BrokerageRecal, and compares the results trade by trade. run() picks the engine with two
 * flags and copies the outcome into a hash keyed by trade number; the copy matters because the
 * next run writes over the same rows. The set-based and slab-group results must agree in full,
 * while the per-trade engine is held to a narrower set of columns. A fixed seed lets a failing
 * trade be found again by running the test once more.
 */
#include "BrokerageFixture.h"
#include "TestMain.h"

#include "brokerage/BrokerageRecal.h"

#include <QHash>
#include <QRandomGenerator>

using namespace kovra;
using namespace kovra::test;
using Trade = BrokerageCompany::Trade;
using Slab = BrokerageCompany::Slab;

// On a few thousand generated trades, the set-based slab step and the
// client-by-client engines price every trade alike, to the paisa.
class EngineAgreementTest : public QObject {
    Q_OBJECT

    struct Priced {
        // Amounts are kept as exact decimal text, so comparing the strings compares the last digit
        // too.
        QString brokRound, trnBrok, netPrice, recal, brokType;
    };

    // The request covers 16 to 18 June, which are the days the trades are spread over. workTables
    // selects the set-based step; without it, newSystem selects between pricing by slab group and
    // pricing trade by trade.
    static QHash<qint64, Priced> run(BrokerageCompany &c, bool workTables, bool newSystem)
    {
        brokerage::RecalcRequest r;
        r.exchange = QStringLiteral("NSE");
        r.from = day(16);
        r.to = day(18);
        r.workTables = workTables;
        r.newSystem = newSystem;
        r.user = QStringLiteral("ADMIN");
        brokerage::BrokerageRecal(c.db(), r);
        QHash<qint64, Priced> out;
        auto q = c.t->query(QStringLiteral("SELECT TRN_SLNO, CAST(BROKROUND AS TEXT), CAST(TRN_BROK AS TEXT), CAST(NETPRICE AS TEXT), "
                                           "BROKRECAL, BROKTYPE FROM {CUTRNMAST}"));
        while (q.next())
            out.insert(q.integer(0), {brokerage::exactDecimal(q.value(1)).toString(), brokerage::exactDecimal(q.value(2)).toString(),
                                      brokerage::exactDecimal(q.value(3)).toString(), q.text(4), q.text(5)});
        return out;
    }

    // A decimal with `places` places between lo and hi (in units of the last place).
    static QByteArray amount(QRandomGenerator &g, int lo, int hi, int places)
    {
        // The upper bound of bounded() is exclusive, hence hi + 1. With four places, 700000 to
        // 900000 gives prices from 70 to 90, and 10 to 500 gives rates from 0.001 to 0.05.
        return Decimal(static_cast<long long>(g.bounded(lo, hi + 1))).operator/=(Decimal(static_cast<long long>(std::pow(10, places))))
            .toString()
            .toLatin1();
    }

private Q_SLOTS:
    void setBasedAndClientByClientEnginesAgree()
    {
        BrokerageCompany c;
        // Every draw moves the sequence on, so adding or removing one changes all data generated
        // after it.
        QRandomGenerator g(20250616);
        const QStringList symbols{"USDINR", "EURINR", "GBPINR", "JPYINR"};
        for (const QString &s : symbols)
            for (const char *instrument : {"FUTCUR", "OPTCUR"})
                c.contract(QString::fromLatin1(instrument) + s + QStringLiteral("26JUN2025"), s);
        // These two slabs price the clients that get none of their own: 0.01 in general and 0.02
        // for OPTCUR.
        Slab common;
        common.owner = QStringLiteral("COMMON");
        common.fixedBrok = "0.01";
        common.fixMin = "0.01";
        c.slab(common);
        common.instrument = QStringLiteral("OPTCUR");
        common.fixedBrok = "0.02";
        common.fixMin = "0.02";
        c.slab(common);

        const char *methods[] = {"Charge", "Pay", "Ignore", ""};
        const char *decimals[] = {"2", "3", "4", ""};
        QHash<QString, QString> methodOf;
        // The writers get bare pointers into these arrays, so the bytes must outlive the calls.
        // The list may move its elements as it grows, but each array's text stays where it is on
        // the heap.
        QList<QByteArray> keep; // text for the slab and trade writers
        for (int i = 1; i <= 60; ++i) {
            const QString code = QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'));
            const char *method = methods[g.bounded(4)];
            methodOf.insert(code, QString::fromLatin1(method));
            c.client(code, method, decimals[g.bounded(4)], QStringLiteral("NSE"), g.bounded(3) == 0 ? QStringLiteral("Y") : QString());
            // Nothing stops two slabs of a client from sharing instrument and symbol, so the
            // engines must also agree on which one applies.
            const int slabs = g.bounded(4); // 0: priced at "COMMON"
            for (int k = 0; k < slabs; ++k) {
                Slab s;
                s.owner = code;
                s.instrument = QStringList{"AllTyp", "FUTCUR", "OPTCUR"}.at(g.bounded(3));
                if (g.bounded(3) == 0)
                    s.symbol = symbols.at(g.bounded(symbols.size()));
                if (g.bounded(4) == 0) {
                    s.basis = QStringLiteral("Unit");
                    keep << amount(g, 5, 50, 0);
                    s.fixMin = keep.last().constData();
                } else {
                    // Minimums of two places: the per-trade engine rounds a
                    // minimum to the client's places, the set-based one not.
                    keep << amount(g, 10, 500, 4) << amount(g, 0, 2, 2);
                    s.fixedBrok = keep[keep.size() - 2].constData();
                    s.fixMin = keep.last().constData();
                }
                if (g.bounded(3) == 0) { // a new rate from the second day
                    // Copied before the end date is cut, so the later slab keeps the open end: the
                    // first ends on the 16th and the second starts on the 17th.
                    Slab later = s;
                    s.to = day(16);
                    later.from = day(17);
                    // The amount is drawn for a "Unit" slab too, although just a "Value" slab
                    // takes it as its new rate.
                    keep << amount(g, 10, 500, 4);
                    if (later.basis == QLatin1String("Value"))
                        later.fixedBrok = keep.last().constData();
                    c.slab(later);
                }
                c.slab(s);
            }
        }
        for (int n = 0; n < 3000; ++n) {
            Trade t;
            t.client = QStringLiteral("C%1").arg(g.bounded(1, 61), 3, 10, QLatin1Char('0'));
            t.date = day(16 + g.bounded(3));
            t.symbol = symbols.at(g.bounded(symbols.size()));
            const bool option = g.bounded(3) == 0;
            t.instrument = option ? QStringLiteral("OPTCUR") : QStringLiteral("FUTCUR");
            // The name must match one of the eight contracts created at the top, such as
            // "FUTCURUSDINR26JUN2025".
            t.contract = t.instrument + t.symbol + QStringLiteral("26JUN2025");
            // One to ten lots, bought or sold: -3 lots become a quantity of -3000 and a unit count
            // of -3.
            const int lots = g.bounded(1, 11) * (g.bounded(2) ? 1 : -1);
            keep << QByteArray::number(lots * 1000) << QByteArray::number(lots);
            t.qty = keep[keep.size() - 2].constData();
            t.unit = keep.last().constData();
            keep << (option ? amount(g, 500, 20000, 4) : amount(g, 700000, 900000, 4));
            t.price = keep.last().constData();
            if (option) {
                keep << amount(g, 70, 90, 0);
                t.strike = keep.last().constData();
            }
            // About one trade in fifty has no price. It must still come out marked "Y", as the
            // loop below demands of each trade.
            if (g.bounded(50) == 0)
                t.price = "0";
            c.trade(t);
        }

        const auto setBased = run(c, true, false);
        const auto slabGroups = run(c, false, true);
        const auto perTrade = run(c, false, false);
        QCOMPARE(setBased.size(), 3000);
        int valueTrades = 0;
        for (auto it = setBased.cbegin(); it != setBased.cend(); ++it) {
            const Priced &a = it.value();
            // A trade number absent from the other hash yields empty texts, which then fail the
            // comparison.
            const Priced &b = slabGroups.value(it.key());
            const Priced &p = perTrade.value(it.key());
            const QString where = QStringLiteral("trade %1: %2 %3 %4 %5").arg(it.key()).arg(a.brokRound, a.trnBrok, a.netPrice, a.recal);
            QVERIFY2(a.recal == QLatin1String("Y"), qPrintable(where));
            QVERIFY2(a.brokRound == b.brokRound && a.trnBrok == b.trnBrok && a.netPrice == b.netPrice && a.recal == b.recal,
                     qPrintable(where + QStringLiteral(" / slab groups %1 %2 %3 %4").arg(b.brokRound, b.trnBrok, b.netPrice, b.recal)));
            // The rounded rate is left out here; the net price is compared further down, for value
            // trades whose client's method is not "Ignore".
            QVERIFY2(a.trnBrok == p.trnBrok && a.recal == p.recal,
                     qPrintable(where + QStringLiteral(" / per trade %1 %2").arg(p.trnBrok, p.recal)));
            const QString client = c.text(it.key(), QStringLiteral("CLIENTCODE"));
            if (p.brokType == QLatin1String("V") && methodOf.value(client) != QLatin1String("Ignore")) {
                ++valueTrades;
                QVERIFY2(a.netPrice == p.netPrice, qPrintable(where + QStringLiteral(" / per trade net price ") + p.netPrice));
            }
        }
        // Makes sure the net price comparison really ran on a large share of the trades and did
        // not pass for want of cases.
        QVERIFY(valueTrades > 1000);
    }
};

KOVRA_TEST(EngineAgreementTest)
#include "EngineAgreementTest.moc"
