#include "DeliveryFixture.h"
#include "TestMain.h"

#include "common/DataLocks.h"
#include "delivery/NcdexAllocation.h"

using namespace kovra;
using namespace kovra::test;
using namespace kovra::delivery;

namespace ncdexallocationtest {

// One settlement's obligations: GOLD 101, 50 to deliver at 10 (multiplier
// 1.5), and COTTON 102, 40 to receive at 6.25 (multiplier 100). C001 has a
// GOLD delivery slab of 2 % of the price, at least 0.50 a unit.
const QString kAllocFile = QStringLiteral("NCDEX,OBL,16122026,N,2026240\n"
                                     "101,GOLD,WH01,INE001,50,0,0,750\n"
                                     "102,COTTON,WH02,INE002,0,40,25000,0\n");

QStringList cols(const char *spaced) { return QString::fromLatin1(spaced).split(QLatin1Char(' ')); }

struct AllocationCompany : ObligationCompany {
    AllocationCompany()
    {
        import(file(QStringLiteral("obl.csv"), kAllocFile));
        slab(QStringLiteral("C001"), QStringLiteral("GOLD"), QStringLiteral("Value"), "2", "0.5");
    }
    qint64 obligation(const char *number)
    {
        return t->scalar(QStringLiteral("SELECT CODELIVERY_ID FROM {CODELIVERY} WHERE RECORDTYPE = '1' AND DELVRECVNO = ?"),
                         {QString::fromLatin1(number)})
            .toLongLong();
    }
    Decimal balance(const char *number)
    {
        return Decimal::fromVariant(t->scalar(QStringLiteral("SELECT BALQTY FROM {CODELIVERY} WHERE RECORDTYPE = '1' AND DELVRECVNO = ?"),
                                              {QString::fromLatin1(number)}));
    }
    // GOLD to C001: 10 delivered with 4 % LST, 0.50 a unit premium, the
    // slab's brokerage and service tax.
    AllocationRequest gold(const QString &qty = QStringLiteral("10"))
    {
        AllocationRequest r;
        r.obligationId = obligation("101");
        r.delivered = true;
        r.deliveryText = QStringLiteral("16-12-2026");
        r.qtyText = qty;
        r.clientCode = QStringLiteral(" C001 ");
        r.ourRef = QStringLiteral("O'Neil 7");
        r.salesTaxForm = QStringLiteral("ST-1");
        r.salesTaxKind = QStringLiteral("LST");
        r.salesTaxPerText = QStringLiteral("4");
        r.premiumPerQtyText = QStringLiteral("0.5");
        r.brokeragePerText = QStringLiteral("2");
        r.serviceTaxApplied = true;
        r.loginUser = QStringLiteral("ADMIN");
        r.machine = QStringLiteral("10.0.0.5");
        return r;
    }
    // COTTON to C002: 15 received, no charges.
    AllocationRequest cotton()
    {
        AllocationRequest r;
        r.obligationId = obligation("102");
        r.delivered = false;
        r.deliveryText = QStringLiteral("16-12-2026");
        r.qtyText = QStringLiteral("15");
        r.clientCode = QStringLiteral("C002");
        r.loginUser = QStringLiteral("ADMIN");
        return r;
    }
    AllocationSaved save(const AllocationRequest &r) { return saveAllocation(db(), planAllocation(db(), r)); }

    // Every row an allocation writes, its control numbers named.
    QStringList books(const QHash<qint64, QString> &names = {})
    {
        QStringList out;
        out << rows(QStringLiteral("CODELIVERY"),
                    cols("RECORDTYPE CONTROLNO COUNTER_CONTROLNO REPORTDATE CLIENTCODE DELVRECVNO #DELVQTY #RECVQTY #DELVPRICE #DELV_VALUE #RECV_VALUE #BALQTY #PREMDISC_PRICE #PREMDISC_VALUE STAXFORMNO ST_TYPE #SALETAXPER #SALESTAX #COMMISSIONPER #COMMISSION #STAX #NETBILLAMT OUR_REFNO BILLPRINTFLAG #MULTIPLIER EXPDATE"),
                    QStringLiteral("RECORDTYPE, DELVRECVNO, CONTROLNO"), names);
        out << rows(QStringLiteral("CUSTOCKTRN"),
                    cols("CONTROLNO WDATE VALUE_DATE CLIENTCODE TRXTYPE SYMBOL BILLNO #DEBIT #CREDIT #RECVD #DELVRD #CLOSRATE #BROK NARR"),
                    QStringLiteral("CONTROLNO, CLIENTCODE"), names);
        out << rows(QStringLiteral("PARTYTRN"),
                    cols("CONTROLNO PARTY_CD WDATE TR_DATE BILLNO TRN_TYPE #DEBIT #CREDIT #QTY #BROK #STAX #SALESTAX #PREMDISC ETAX_CLIENT NARR USERID"),
                    QStringLiteral("CONTROLNO, PARTY_CD"), names);
        out << rows(QStringLiteral("CUBILL"),
                    cols("CONTROLNO CLIENTID BILLNO BDATE BILLDATE #BROK #GROSSAMT #NETAMT #STAX #SALESTAX"),
                    QStringLiteral("CONTROLNO"), names);
        out << rows(QStringLiteral("COTRNMAST"),
                    cols("TRN_SLNO CLIENTCODE TRADE_DATE SECURITYNAME BUYSELLIND #TRN_QTY #TRADEPRICE #TRN_BROK POSTINGFLAG"),
                    QStringLiteral("TRN_SLNO"), names);
        out << rows(QStringLiteral("CONSDLTRX"),
                    cols("CONTROLNO CLIENTID WDATE CONTNAME #QTY #DEBIT #CREDIT BILLNO"), QStringLiteral("CONTROLNO"),
                    names);
        return out;
    }
    QStringList everything()
    {
        return books() + rows(QStringLiteral("CODELIVERY_LOG"), cols("ACTION #ROWSREMOVED"), QStringLiteral("ACTION, CONTROLNO"));
    }
    // Debits less credits of the ledger.
    Decimal ledgerDifference()
    {
        return Decimal::fromVariant(t->scalar(QStringLiteral("SELECT SUM(COALESCE(DEBIT, 0)) - SUM(COALESCE(CREDIT, 0)) FROM {PARTYTRN}")));
    }
};

} // namespace ncdexallocationtest
using namespace ncdexallocationtest;

class NcdexAllocationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The amounts of the panel, each to two places with a half going to the
    // even digit, and the net by direction.
    void thePanelWorksOutTheAmounts_data()
    {
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("multiplier");
        QTest::addColumn<QString>("salesTaxPer");
        QTest::addColumn<QString>("premiumPer");
        QTest::addColumn<QString>("brokeragePer");
        QTest::addColumn<bool>("serviceTax");
        QTest::addColumn<QString>("figures"); // value sales tax premium brokerage service tax net
        QTest::newRow("delivered: the client is paid net of its charges")
            << true << "10" << "100" << "1" << "4" << "" << "0.5" << false << "1000.00 40.00 0.00 5.00 0.00 955.00";
        QTest::newRow("received: the client pays the charges on top")
            << false << "10" << "100" << "1" << "4" << "" << "0.5" << false << "1000.00 40.00 0.00 5.00 0.00 1045.00";
        QTest::newRow("a half paisa of sales tax goes to the even digit")
            << true << "1" << "2.5" << "1" << "5" << "" << "" << false << "2.50 0.12 0.00 0.00 0.00 2.38";
        // The value used to be saved unrounded (2.469) beside the 2.47 shown.
        QTest::newRow("the value is the one shown") << true << "2" << "1.2345" << "1" << "" << "" << "" << false
                                                    << "2.47 0.00 0.00 0.00 0.00 2.47";
        QTest::newRow("service tax of the delivery date on the brokerage")
            << true << "1" << "20050" << "1" << "" << "" << "0.5" << true << "20050.00 0.00 0.00 100.25 12.39 19937.36";
        QTest::newRow("a discount lowers the net") << false << "10" << "100" << "1" << "" << "-2" << "" << false
                                                   << "1000.00 0.00 -20.00 0.00 0.00 980.00";
    }
    void thePanelWorksOutTheAmounts()
    {
        QFETCH(bool, delivered);
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(QString, multiplier);
        QFETCH(QString, salesTaxPer);
        QFETCH(QString, premiumPer);
        QFETCH(QString, brokeragePer);
        QFETCH(bool, serviceTax);
        QFETCH(QString, figures);
        DeliveryCompany c;
        PanelInput in;
        in.delivered = delivered;
        in.clientCode = QStringLiteral("C002");
        in.deliveryDate = QDate(2026, 12, 16);
        in.qtyText = qty;
        in.price = D(price.toLatin1().constData());
        in.multiplier = D(multiplier.toLatin1().constData());
        in.symbol = QStringLiteral("SILVER");
        in.salesTaxPerText = salesTaxPer;
        in.premiumPerQtyText = premiumPer;
        in.brokeragePerText = brokeragePer;
        in.serviceTaxApplied = serviceTax;
        const PanelFigures f = panelFigures(c.db(), in, true);
        QCOMPARE(QStringList({f.value.toFixed(2), f.salesTax.toFixed(2), f.premium.toFixed(2), f.brokerage.toFixed(2),
                              f.serviceTax.toFixed(2), f.net.toFixed(2)})
                     .join(QLatin1Char(' ')),
                 figures);
    }

    // The brokerage is the client's delivery slab while Brokerage % is the
    // slab's rate (its minimum per unit, or per lot on a Unit slab); a rate
    // typed over it is a percent of the value. An edit keeps the stored
    // service tax while its brokerage stands.
    void theBrokerageFollowsTheSlabUntilARateIsTyped()
    {
        DeliveryCompany c;
        c.slab(QStringLiteral("C001"), QStringLiteral("SILVER"), QStringLiteral("Value"), "0.5", "2");
        c.slab(QStringLiteral("COMMON"), QString(), QStringLiteral("Value"), "5", nullptr);
        PanelInput in;
        in.clientCode = QStringLiteral("C001");
        in.deliveryDate = QDate(2026, 12, 16);
        in.qtyText = QStringLiteral("10");
        in.price = D("100");
        in.multiplier = D("1");
        in.symbol = QStringLiteral("SILVER");
        QCOMPARE(defaultBrokeragePer(c.db(), QStringLiteral("C001"), in.deliveryDate, in.symbol), D("0.5"));
        in.brokeragePerText = QStringLiteral("0.5");
        QCOMPARE(panelFigures(c.db(), in).brokerage, D("20")); // 0.50 a unit at least 2.00 a unit
        in.price = D("1000");
        QCOMPARE(panelFigures(c.db(), in).brokerage, D("50"));
        in.brokeragePerText = QStringLiteral("1");
        QCOMPARE(panelFigures(c.db(), in).brokerage, D("100")); // 1 % of 10000.00
        // A client without a slab of its own takes the common one.
        QCOMPARE(defaultBrokeragePer(c.db(), QStringLiteral("C002"), in.deliveryDate, in.symbol), D("5"));

        c.slab(QStringLiteral("C002"), QStringLiteral("SILVER"), QStringLiteral("Unit"), "30", nullptr);
        in.clientCode = QStringLiteral("C002");
        in.qtyText = QStringLiteral("20");
        in.marketLot = D("10");
        in.brokeragePerText = QStringLiteral("30");
        QCOMPARE(panelFigures(c.db(), in).brokerage, D("60")); // 30 a lot of 10, not 30 x 20 x 20 / 10

        in.serviceTaxApplied = true;
        in.keptServiceTax = D("5");
        in.keptBrokerage = D("60");
        QCOMPARE(panelFigures(c.db(), in).serviceTax, D("5"));
        in.brokeragePerText = QStringLiteral("1"); // 1 % of 20 x 1000: 200.00
        QCOMPARE(panelFigures(c.db(), in).serviceTax, D("24.72"));
    }

    // The open obligations of a date in each direction; one fully given out
    // shows only while editing is enabled.
    void theListShowsTheOpenObligationsOfADirection()
    {
        AllocationCompany c;
        const auto numbers = [&](bool delivered, bool all) {
            QStringList out;
            for (const Obligation &o : listObligations(c.db(), QDate(2026, 12, 16), delivered, all))
                out << o.delvRecvNo + QLatin1Char(':') + o.balQty.toString();
            return out.join(QLatin1Char(' '));
        };
        QCOMPARE(numbers(true, false), QStringLiteral("101:50"));
        QCOMPARE(numbers(false, false), QStringLiteral("102:40"));
        QCOMPARE(listObligations(c.db(), QDate(2026, 12, 17), true, true).size(), 0);
        c.save(c.gold(QStringLiteral("50")));
        QCOMPARE(numbers(true, false), QString());
        QCOMPARE(numbers(true, true), QStringLiteral("101:0"));
    }

    // A delivered and a received allocation: their rows as the golden file
    // holds them, each posting balanced on its own, the balances lowered.
    // The clearing member's trade and consolidated row have a number of
    // their own (they used to share the client's serial and take its + 1).
    void anAllocationIsSavedWithItsBooks()
    {
        AllocationCompany c;
        // the clearing member's closing trade is priced by its own slab, on
        // the allocation's multiplier (which used to be set nowhere)
        c.slab(QStringLiteral("CM01"), QStringLiteral("GOLD"), QStringLiteral("Value"), "1", nullptr);
        const AllocationSaved gold = c.save(c.gold());
        const AllocationSaved cotton = c.save(c.cotton());
        QCOMPARE(gold.ledgerLines, 6);
        QCOMPARE(cotton.ledgerLines, 2);
        QVERIFY(gold.counterControlNo != gold.controlNo);
        const QHash<qint64, QString> names{{gold.controlNo, QStringLiteral("G")}, {gold.counterControlNo, QStringLiteral("Gcm")},
                                           {cotton.controlNo, QStringLiteral("K")}, {cotton.counterControlNo, QStringLiteral("Kcm")}};
        compareGolden(c.books(names).join(QLatin1Char('\n')) + QLatin1Char('\n'), QStringLiteral("ncdex_allocations.txt"));
        for (qint64 control : {gold.controlNo, cotton.controlNo})
            QCOMPARE(c.text(QStringLiteral("SELECT SUM(COALESCE(DEBIT, 0)) - SUM(COALESCE(CREDIT, 0)) FROM {PARTYTRN} WHERE CONTROLNO = ?"),
                            {control})
                         .toDouble(),
                     0.0);
        QCOMPARE(c.balance("101"), D("40"));
        QCOMPARE(c.balance("102"), D("25"));
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {CODELIVERY_LOG} WHERE ACTION = 'ALLOCATE' AND LOGIN_USERID = 'ADMIN'")),
                 QStringLiteral("2"));
        QVERIFY(allocationDone(planAllocation(c.db(), c.gold()), gold).startsWith(QLatin1String("Delivery Transfered\n10 of GOLD")));
    }

    // A delivery after the contract's expiry still has its closing trades
    // (they used to be left out).
    void aDeliveryAfterTheExpiryKeepsItsTrades()
    {
        AllocationCompany c;
        AllocationRequest r = c.gold();
        r.deliveryText = QStringLiteral("04-01-2027");
        const AllocationSaved s = c.save(r);
        QCOMPARE(s.trades, 2);
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {COTRNMAST} WHERE TRADE_DATE = ? AND EXPIRYDATE = ?"),
                        {QDate(2027, 1, 4), QDate(2026, 12, 31)}),
                 QStringLiteral("2"));
    }

    // Each fault of the boxes is refused with its message before anything is written.
    void badInputStoresNothing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no client") << "client" << "" << "Cleint Code Missing";
        QTest::newRow("unknown client") << "client" << "C999" << "Client code doesn't exist";
        QTest::newRow("no quantity") << "qty" << "0" << "Qty Can't Less or equal to 0 ";
        QTest::newRow("above the balance") << "qty" << "51" << "Qty Can't Greater Then Balance Qty ";
        // "1,000" used to read as 1.
        QTest::newRow("grouped digits") << "qty" << "1,000" << "Not A Numeric  Value";
        QTest::newRow("a rate that is no number") << "brokerage" << "1.2.3" << "Not A Numeric  Value";
        QTest::newRow("sales tax without its kind") << "kind" << "" << "Sales Tax Form Type is Missing!";
        QTest::newRow("no delivery date") << "date" << "" << "Invalid Date";
        QTest::newRow("a locked date") << "lock" << "" << DataLockedMessage;
        QTest::newRow("no obligation picked") << "obligation" << "0" << "Pick the obligation to allocate in the list first.";
        QTest::newRow("an obligation deleted meanwhile") << "obligation" << "999999"
                                                         << "The obligation is no longer in the list: View it again.";
    }
    void badInputStoresNothing()
    {
        QFETCH(QString, box);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        AllocationCompany c;
        AllocationRequest r = c.gold();
        if (box == QLatin1String("client"))
            r.clientCode = value;
        else if (box == QLatin1String("qty"))
            r.qtyText = value;
        else if (box == QLatin1String("brokerage"))
            r.brokeragePerText = value;
        else if (box == QLatin1String("kind"))
            r.salesTaxKind = value;
        else if (box == QLatin1String("date"))
            r.deliveryText = value;
        else if (box == QLatin1String("obligation"))
            r.obligationId = value.toLongLong();
        else if (box == QLatin1String("lock"))
            c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NCDEX'"), {QDate(2026, 12, 31)});
        const QStringList before = c.everything();
        QCOMPARE(refusalOf([&] { c.save(r); }), refusal);
        QCOMPARE(c.everything(), before);
    }

    // Two allocations planned on one balance: the second finds the balance
    // taken and is refused; the balance never goes below 0.
    void aBalanceTakenMeanwhileRefusesTheSave()
    {
        AllocationCompany c;
        const AllocationPlan first = planAllocation(c.db(), c.gold(QStringLiteral("30")));
        const AllocationPlan second = planAllocation(c.db(), c.gold(QStringLiteral("30")));
        saveAllocation(c.db(), first);
        const QStringList before = c.everything();
        QCOMPARE(refusalOf([&] { saveAllocation(c.db(), second); }), QStringLiteral("Qty Can't Greater Then Balance Qty "));
        QCOMPARE(c.everything(), before);
        QCOMPARE(c.balance("101"), D("20"));
    }

    void aFailedSaveLeavesNothing()
    {
        AllocationCompany c;
        const AllocationPlan plan = planAllocation(c.db(), c.gold());
        QVERIFY(failEveryStatement(c.db(), [&] { saveAllocation(c.db(), plan); }, [&] { return c.everything(); }) > 0);
        QCOMPARE(c.balance("101"), D("40"));
    }

    // Two allocations of one obligation to one client: the edit of the first
    // rewrites its own rows only (it used to find the other's by the shared
    // bill number and dates), drops the lines whose amount went to 0, keeps
    // the reference and the stored service tax, and moves every row to the
    // new client.
    void anEditRewritesOnlyItsOwnAllocation()
    {
        AllocationCompany c;
        const AllocationSaved first = c.save(c.gold());
        const AllocationSaved second = c.save(c.gold(QStringLiteral("5")));
        const QHash<qint64, QString> names{{second.controlNo, QStringLiteral("S")}, {second.counterControlNo, QStringLiteral("Scm")}};
        const auto secondRows = [&] {
            QStringList out;
            for (const QString &row : c.books(names))
                if (row.contains(QLatin1String("=S ")) || row.contains(QLatin1String("=Scm ")))
                    out << row;
            return out;
        };
        const QStringList untouched = secondRows();
        QCOMPARE(untouched.size(), 13); // allocation, stock, 6 lines, bill, 2 trades, 2 consolidated
        // A later rate of service tax does not change the tax stored.
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET STAXPER = 15 WHERE EXCHANGE = 'NCDEX'"));

        AllocationChange change;
        change.controlNo = first.controlNo;
        change.clientCode = QStringLiteral("C002");
        change.salesTaxForm = QStringLiteral("ST-1");
        change.salesTaxKind = QStringLiteral("LST");
        change.salesTaxPerText = QStringLiteral("0");
        change.premiumPerQtyText = QString();
        change.brokeragePerText = QStringLiteral("2");
        change.serviceTaxApplied = true;
        change.loginUser = QStringLiteral("ADMIN");
        const auto edit = [&] { return editAllocation(c.db(), planAllocationEdit(c.db(), change)); };
        // C002 has no slab: 2 % of the value, 3.00, and the tax of today's rate on it.
        QVERIFY(failEveryStatement(c.db(), [&] { edit(); }, [&] { return c.everything(); }) > 0);
        QCOMPARE(secondRows(), untouched);
        const QHash<qint64, QString> firstNames{{first.controlNo, QStringLiteral("F")}, {first.counterControlNo, QStringLiteral("Fcm")}};
        QStringList rewritten;
        for (const QString &row : c.books(firstNames))
            if (row.contains(QLatin1String("=F ")) || row.contains(QLatin1String("=Fcm ")))
                rewritten << row;
        compareGolden(rewritten.join(QLatin1Char('\n')) + QLatin1Char('\n'), QStringLiteral("ncdex_allocation_edited.txt"));
        QCOMPARE(c.ledgerDifference(), Decimal());

        // Saved again with its brokerage unchanged, the tax stays as stored.
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET STAXPER = 20 WHERE EXCHANGE = 'NCDEX'"));
        edit();
        QCOMPARE(findAllocation(c.db(), first.controlNo)->serviceTax, std::optional<Decimal>(D("0.45")));
        QCOMPARE(c.balance("101"), D("35"));
    }

    // The delete gives the quantity back and removes exactly the
    // allocation's rows, in one transaction; a posted allocation is refused.
    void aDeleteRemovesExactlyTheAllocation()
    {
        AllocationCompany c;
        const AllocationSaved first = c.save(c.gold());
        c.save(c.gold(QStringLiteral("5")));
        const QStringList before = c.books();
        c.save(c.gold(QStringLiteral("7")));
        const qint64 third = c.t->scalar(QStringLiteral("SELECT MAX(CONTROLNO) FROM {CODELIVERY} WHERE RECORDTYPE = '2'")).toLongLong();
        const Allocation a = planAllocationRemoval(c.db(), third, QStringLiteral("ADMIN"));
        QVERIFY(failEveryStatement(c.db(), [&] { removeAllocation(c.db(), a, QStringLiteral("ADMIN"), QString()); },
                                   [&] { return c.everything(); })
                > 0);
        QCOMPARE(c.books(), before);
        QCOMPARE(c.balance("101"), D("35"));
        QCOMPARE(allocationRemoved(a, 13).left(29), QStringLiteral("Delivery Removed Successfully"));
        QCOMPARE(c.text(QStringLiteral("SELECT ROWSREMOVED FROM {CODELIVERY_LOG} WHERE ACTION = 'DELETE'")).toInt(), 13);

        c.db().exec(QStringLiteral("UPDATE {COTRNMAST} SET POSTINGFLAG = 'Y' WHERE TRN_SLNO = ?"), {first.controlNo});
        QCOMPARE(refusalOf([&] { planAllocationRemoval(c.db(), first.controlNo, QStringLiteral("ADMIN")); }),
                 QStringLiteral("Transactions already Posted! Cancel MTM Posting to delete Transactions."));
        // who deleted it is told (it named nobody)
        QCOMPARE(refusalOf([&] { planAllocationRemoval(c.db(), third, QStringLiteral("ADMIN")); }),
                 QStringLiteral("The allocation is no longer saved (deleted by ADMIN on 16-12-2026 at 10:30:00): open the obligation again."));
    }
};

KOVRA_TEST(NcdexAllocationTest)
#include "NcdexAllocationTest.moc"
