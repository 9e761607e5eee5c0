/*
 * Checks the posting steps around the daily bills against a small prepared day: cess rates,
 * offline order charges, the GST checks of the masters, the lists of special client taxes and of
 * missing postings, lot brokerage and the bulk storing of amounts. Each test builds its own
 * SmallDay, changes master rows or adds trades through SQL, calls the step and compares what it
 * returned or what it left in the tables. The offline charge tests read the posted vouchers back
 * through one shared helper, so its row order and text format are part of their expectations.
 */
#include "BillingFixture.h"
#include "TestMain.h"

#include "billing/BillChecks.h"
#include "billing/OfflineCharges.h"
#include "billing/PositionRows.h"
#include "charges/BillCalc.h"
#include "charges/BillRecord.h"
#include "charges/TaxMasters.h"
#include "db/BulkLoad.h"

#include <QTest>

using namespace kovra;
using namespace kovra::billing;

namespace postingpartstest {

// Turns the posted offline charge vouchers into text lines. Sorting by control number, then debit,
// then party puts the credit rows of a voucher first in party order and its debit row last, which
// is why the tests take the client's own entry from the end of the list.
QStringList entries(test::SmallDay &d)
{
    QStringList out;
    db::Query q = d.t->query(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT, BROK, NARR, BILLNO, CONTROLNO, ETAX_CLIENT FROM {PARTYTRN} "
                                            "WHERE BILLNO LIKE 'CNT%' ORDER BY CONTROLNO, DEBIT, PARTY_CD"));
    // Control numbers are shown as distances from the first one read, so the first voucher is #0
    // and the next #1 whatever number the series starts at. The -1 stands for no row read yet and
    // relies on control numbers not being negative.
    qint64 first = -1;
    while (q.next()) {
        if (first < 0)
            first = q.integer(6);
        // A null brokerage prints as a dash and a stored zero as 0.00, so the two cannot be
        // mistaken for each other in a comparison.
        out << QStringLiteral("%1 Dr %2 Cr %3 Brok %4 | %5 | %6 | %7 | #%8")
                   .arg(q.text(0), q.decimal(1).toFixed(2), q.decimal(2).toFixed(2), q.isNull(3) ? QStringLiteral("-") : q.decimal(3).toFixed(2),
                        q.text(4), q.text(5), q.text(7))
                   .arg(q.integer(6) - first);
    }
    return out;
}

// The steps of the run other than the bills themselves.
class PostingPartsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One cess look-up, each caller with its exchange or without: the bill
    // run and its offline charges read the rows of their own exchange (they
    // read another exchange's rows), the look-ups of interest, expenses and
    // custodial brokerage the cess type's rows whatever their exchange.
    void cessRateOfEachCaller_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("rowExchange");
        QTest::addColumn<QString>("sbc");
        QTest::addColumn<QString>("kkc");
        // Three callers with two row sets each give six cases. The rate is always asked for NSE;
        // when the only rows belong to MCX, a caller bound to its own exchange must get 0, while
        // the last caller still gets 0.5 and 0.25.
        for (const char *caller : {"bill run", "offline charges", "GetSbcPer and GetKkcPer"}) {
            const bool own = QByteArray(caller) != "GetSbcPer and GetKkcPer";
            QTest::addRow("%s, rows of NSE", caller) << caller << "NSE" << "0.5" << "0.25";
            QTest::addRow("%s, rows of MCX only", caller) << caller << "MCX" << (own ? "0" : "0.5") << (own ? "0" : "0.25");
        }
    }
    void cessRateOfEachCaller()
    {
        QFETCH(QString, caller);
        QFETCH(QString, rowExchange);
        QFETCH(QString, sbc);
        QFETCH(QString, kkc);
        test::SmallDay d;
        // Both application dates lie years before the test day, so the cesses are in force and a
        // rate of 0 can only come from the exchange of the rows.
        d.t->exec(QStringLiteral("UPDATE {CUPARA} SET SBCCONTROLCODE = 'SBC', SBCAPPDATE = ?, KKCCONTROLCODE = 'KKC', KKCAPPDATE = ?"),
                  {QDate(2015, 11, 15), QDate(2016, 6, 1)});
        d.t->exec(QStringLiteral("INSERT INTO {SBCSTAXMST} (EXCHANGE, SBCTAXTYPE, DATEFROM, DATETO, SBCTAXPER) VALUES "
                                 "(?, 'SBC', ?, ?, 0.5), (?, 'KKC', ?, ?, 0.25)"),
                  {rowExchange, QDate(2015, 1, 1), QDate(2050, 12, 31), rowExchange, QDate(2015, 1, 1), QDate(2050, 12, 31)});
        const QString nse = QStringLiteral("NSE");
        Decimal gotSbc, gotKkc;
        // The caller strings must stay the same as those in the data function: a name that matches
        // neither of the first two falls through to the last branch and would test the wrong
        // look-up.
        if (caller == QLatin1String("bill run")) {
            const charges::ChargeDay day = charges::ChargeDay::load(d.db(), d.day, nse, charges::kDlyMtm, CompanySettings::defaults());
            gotSbc = day.sbcPer;
            gotKkc = day.kkcPer;
        } else if (caller == QLatin1String("offline charges")) {
            const CessRates r = CessRates::load(d.db(), nse, d.day);
            gotSbc = r.sbcPer;
            gotKkc = r.kkcPer;
        } else {
            gotSbc = charges::GetSbcPer(d.db(), d.day, nse);
            gotKkc = charges::GetKkcPer(d.db(), d.day, nse);
        }
        // The comparison is between Decimals parsed from text, so 0.25 is matched exactly and not
        // through a binary fraction.
        QCOMPARE(gotSbc, Decimal::fromString(sbc));
        QCOMPARE(gotKkc, Decimal::fromString(kkc));
    }

    void offlineChargesPerOrder()
    {
        test::SmallDay d;
        d.t->exec(QStringLiteral("UPDATE {CUPARA} SET CLTR_CONTROLAC = 'CLTRAC'"));
        // Two master rows are valid on the day, at 12.50 and 10.00. The vouchers expected below
        // charge 12.50 an order. With no narration in the row, the entries carry the standard text
        // followed by the client code.
        d.t->exec(QStringLiteral("INSERT INTO {CALL_TRADE_MST} (EXCHANGE, CTCLID, SLBFROM, SLBTO, AMT, NARR) VALUES "
                                 "('NSE', '999999999999', ?, ?, 12.5, NULL), ('NSE', '999999999998', ?, ?, 10, NULL)"),
                  {QDate(2025, 1, 1), QDate(2025, 12, 31), QDate(2025, 1, 1), QDate(2025, 12, 31)});
        // A001's two trades share one order; B002's order numbers differ only in
        // their first eight digits: one order (before, charged as two).
        d.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET ORDERNO = 1700000000000001 WHERE TRADENO IN (5001, 5002)"));
        // The two numbers end in the same eight digits, 00000009, and that is enough for them to
        // count as one order, so B002 pays 12.50 and not 25.00.
        d.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET ORDERNO = 1100000000000009 WHERE TRADENO = 5004"));
        d.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET ORDERNO = 2200000000000009 WHERE TRADENO = 5005"));
        // C003 trades on a terminal of the master: no offline charge.
        d.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET CTCLID = '9999999999991234' WHERE CLIENTCODE = 'C003'"));
        // All three clients are made liable, so C003 stays out of the result because of its
        // terminal and not because of this flag. Its sixteen-digit terminal number begins with a
        // twelve-digit number of the master, and that counts as listed.
        d.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET CLTR_APPLY = 'Y' WHERE PAR_CODE IN ('A001', 'B002', 'C003')"));
        // The run names no client and so covers all of them. The 2 returned agrees with the two
        // vouchers posted, one for A001 and one for B002.
        QCOMPARE(Call_Tr(d.db(), QStringLiteral("NSE"), d.day, d.posting, QString(), {QStringLiteral("op1"), false}), 2);
        // Posting again replaces the entries: never twice.
        QCOMPARE(Call_Tr(d.db(), QStringLiteral("NSE"), d.day, d.posting, QString(), {QStringLiteral("op1"), false}), 2);
        // A001: two orders (the option is one more) at 12.50 each; B002: one order.
        // CGST and SGST at 9 % of 25 = 2.25 each; B002 across states: IGST 18 % of 12.50 = 2.25.
        QCOMPARE(entries(d), (QStringList{
            QStringLiteral("CGST-27 Dr 0.00 Cr 2.25 Brok 25.00 | OFFLINE TRADING CHARGES - A001 | CNT- 1606 | A001 | #0"),
            QStringLiteral("CLTRAC Dr 0.00 Cr 25.00 Brok - | OFFLINE TRADING CHARGES - A001 | CNT- 1606 | A001 | #0"),
            QStringLiteral("SGST-27 Dr 0.00 Cr 2.25 Brok 25.00 | OFFLINE TRADING CHARGES - A001 | CNT- 1606 | A001 | #0"),
            QStringLiteral("STAX Dr 0.00 Cr 0.00 Brok - | OFFLINE TRADING CHARGES - A001 | CNT- 1606 | A001 | #0"),
            QStringLiteral("A001 Dr 29.50 Cr 0.00 Brok - | OFFLINE TRADING CHARGES - A001 | CNT- 1606 | A001 | #0"),
            QStringLiteral("CLTRAC Dr 0.00 Cr 12.50 Brok - | OFFLINE TRADING CHARGES - B002 | CNT- 1606 | B002 | #1"),
            QStringLiteral("IGST-29 Dr 0.00 Cr 2.25 Brok 12.50 | OFFLINE TRADING CHARGES - B002 | CNT- 1606 | B002 | #1"),
            QStringLiteral("STAX Dr 0.00 Cr 0.00 Brok - | OFFLINE TRADING CHARGES - B002 | CNT- 1606 | B002 | #1"),
            QStringLiteral("B002 Dr 14.75 Cr 0.00 Brok - | OFFLINE TRADING CHARGES - B002 | CNT- 1606 | B002 | #1")}));
        // Deleting for one client must leave the other's voucher whole: A001's five rows go and
        // B002's four stay. The call without a client then removes those too.
        DEL_CallTR(d.db(), QStringLiteral("NSE"), d.day, QStringLiteral("A001"));
        QCOMPARE(entries(d).size(), 4);
        DEL_CallTR(d.db(), QStringLiteral("NSE"), d.day, QString());
        QCOMPARE(entries(d).size(), 0);
    }

    // Pins the rounding of a tax that falls exactly between two paise. Rounding half up would give
    // 1.13 for each tax and a debit of 14.76, where half to even gives 1.12 and 14.74.
    void offlineChargeTaxesRoundHalfToEven()
    {
        test::SmallDay d;
        d.t->exec(QStringLiteral("UPDATE {CUPARA} SET CLTR_CONTROLAC = 'CLTRAC'"));
        // The listed terminal is none that C003's trades came from, so they count as offline. This
        // row has a narration of its own, which replaces the standard text in the entries.
        d.t->exec(QStringLiteral("INSERT INTO {CALL_TRADE_MST} (EXCHANGE, CTCLID, SLBFROM, SLBTO, AMT, NARR) VALUES "
                                 "('NSE', 'LISTED', ?, ?, 12.5, 'Dealer orders')"),
                  {QDate(2025, 1, 1), QDate(2025, 12, 31)});
        // An unset flag does not exempt a client the run names: C003 is still charged.
        d.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET CLTR_APPLY = NULL WHERE PAR_CODE = 'C003'"));
        // One order number on all of C003's trades keeps the charge at a single 12.50, the amount
        // whose 9 % ends in a half.
        d.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET ORDERNO = 77 WHERE CLIENTCODE = 'C003'"));
        Call_Tr(d.db(), QStringLiteral("NSE"), d.day, d.posting, QStringLiteral("C003"), {QStringLiteral("op1"), false});
        // One order at 12.50: 9 % is 1.125, posted as 1.12.
        const QStringList e = entries(d);
        // The five rows are CGST, the control account, SGST, STAX and the client. Only the
        // client's row has a debit, so it sorts last: 12.50 + 1.12 + 1.12 = 14.74.
        QCOMPARE(e.size(), 5);
        QVERIFY2(e.first().startsWith(QLatin1String("CGST-27 Dr 0.00 Cr 1.12")), qPrintable(e.first()));
        QVERIFY(e.last().contains(QLatin1String("Dealer orders CURR trades dated 16-06-2025")));
        QVERIFY(e.last().startsWith(QLatin1String("C003 Dr 14.74")));
    }

    void gstMasterChecks()
    {
        test::SmallDay d;
        // An empty result means the masters pass. Otherwise the result holds the message of the
        // failed check and the rows it lists, here one column each. The changes below build on one
        // another, so their order matters.
        QVERIFY(!Validate(d.db(), QStringLiteral("NSE"), d.day, QString()));
        d.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET GSTSTATECODE = NULL WHERE PAR_CODE IN ('A001', 'C003')"));
        auto f = Validate(d.db(), QStringLiteral("NSE"), d.day, QString());
        QCOMPARE(f->message, QStringLiteral("GST State Code not Defined in Client Master"));
        QCOMPARE(f->rows, (QList<QStringList>{{QStringLiteral("A001")}, {QStringLiteral("C003")}}));
        // Another client's missing state does not stop a selective run...
        QVERIFY(!Validate(d.db(), QStringLiteral("NSE"), d.day, QStringLiteral("B002")));
        // ...but a branch that is not in the master does.
        d.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET BRANCHIND = 'B99' WHERE PAR_CODE = 'A001'"));
        // A001 still has no state code here, but a run for B002 alone passes over that. The branch
        // check looks at the whole client master, so A001's unknown branch stops the run all the
        // same.
        f = Validate(d.db(), QStringLiteral("NSE"), d.day, QStringLiteral("B002"));
        QCOMPARE(f->message, QStringLiteral("Branch Master is not Exist"));
        QCOMPARE(f->rows, QList<QStringList>{{QStringLiteral("B99")}});
        // The clearing member is never listed by the client checks.
        d.t->exec(QStringLiteral("UPDATE {CUPARA} SET COMCMID = 'A001'"));
        // With C003's state restored, A001 is the only client still at fault, lacking its state
        // and pointing to branch B99. The check passes only because A001 is now the clearing
        // member.
        d.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET GSTSTATECODE = '27' WHERE PAR_CODE = 'C003'"));
        QVERIFY(!Validate(d.db(), QStringLiteral("NSE"), d.day, QString()));
        d.t->exec(QStringLiteral("UPDATE {CUPARA} SET DEF_STCODE = NULL"));
        QCOMPARE(Validate(d.db(), QStringLiteral("NSE"), d.day, QString())->message, QStringLiteral("Default State Code not Defined in Para"));
    }

    // The list names clients whose tax settings depart from the usual ones, so the untouched day
    // gives none. The first of the two flags widens it: without it only the client with changed
    // stamp duty shows, with it the client with changed TAX1APPLIED as well.
    void clientTaxesDetailList()
    {
        test::SmallDay d;
        QVERIFY(TaxesDetailRows(d.db(), d.day, QStringLiteral("NSE"), QString(), false, false).isEmpty());
        d.t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET TAX1APPLIED = 'N' WHERE PARTY_CD = 'B002'"));
        d.t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET STAMPDUTYAPPLIED = 'N' WHERE PARTY_CD = 'C003'"));
        // The N in the fourth column is the stamp duty setting changed above; the other settings
        // of C003 keep their C. B002 is missing although its TAX1APPLIED is N, because the first
        // flag is off.
        QCOMPARE(TaxesDetailRows(d.db(), d.day, QStringLiteral("NSE"), QString(), false, false),
                 QList<QStringList>{(QStringList{QStringLiteral("C003"), QStringLiteral("Charge"), QStringLiteral("C"),
                                                 QStringLiteral("N"), QStringLiteral("C"), QStringLiteral("C")})});
        QCOMPARE(TaxesDetailRows(d.db(), d.day, QStringLiteral("NSE"), QString(), true, false).size(), 2);
        // Naming a client narrows the wider list of two to that client's own row.
        QCOMPARE(TaxesDetailRows(d.db(), d.day, QStringLiteral("NSE"), QStringLiteral("B002"), true, false).size(), 1);
    }

    void missingPostingLists()
    {
        test::SmallDay d;
        d.trade("A001", d.previous, "11", "2", "83.30", "2", d.expiry, "FUTCURUSDINR26JUN2025", 4001);
        // A row stands for one date, client, exchange and kind of contract, so A001 counts twice
        // on the 16th, once for its futures and once for its option.
        QCOMPARE(UnpostedTrades(d.db(), QDate(2025, 6, 1), QDate(2025, 6, 30)).size(), 5);  // 13th A001 FUT, 16th A001 FUT+OPT, B002, C003
        PostDay(d.db(), d.request());
        // Posting the day clears the futures rows of the 16th. A001's option stays listed, as the
        // daily bill posted here does not cover it.
        QCOMPARE(UnpostedTrades(d.db(), QDate(2025, 6, 16), QDate(2025, 6, 16)),
                 (QList<QStringList>{{QStringLiteral("16-06-2025"), QStringLiteral("A001"), QStringLiteral("NSE"), QStringLiteral("OPT")}}));
        // The 13th's position (+2, from its carried row) is brought forward on the 16th.
        QVERIFY(PositionVsBroughtForward(d.db(), d.day).isEmpty());
        // Puts the brought-forward quantity out of step with the position it came from. The row
        // then reads brought forward 6, position 2 and the difference 2 - 6 = -4.
        d.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRN_QTY = 6 WHERE TRADESTATUS = 'BF'"));
        QCOMPARE(PositionVsBroughtForward(d.db(), d.day),
                 (QList<QStringList>{{QStringLiteral("NSE"), QStringLiteral("A001"), QStringLiteral("FUTCURUSDINR26JUN2025"),
                                      QStringLiteral("6"), QStringLiteral("2"), QStringLiteral("-4")}}));
    }

    void lotBrokerageOfClosingRows()
    {
        test::SmallDay d;
        // A001 has a lot rate of its own, 25. The row under ZZZZZZ holds the common rate of 20,
        // which applies to a client without a row, as B002 here.
        d.t->exec(QStringLiteral("INSERT INTO {FIXBROKMAST} (BROKTYPE, CLIENTCD, DATEFR, DATETO, FIXAMT) VALUES "
                                 "('LOT', 'A001', ?, ?, 25), ('LOT', 'ZZZZZZ', ?, ?, 20)"),
                  {QDate(2025, 1, 1), QDate(2025, 12, 31), QDate(2025, 1, 1), QDate(2025, 12, 31)});
        // C003 is on the scheme too, but has no closing row that day.
        d.t->exec(QStringLiteral("INSERT INTO {SCHEMEMST} (CLIENTCD, SCHEME, DATEFR, DATETO) VALUES ('A001', 'LOT', ?, ?), ('B002', 'LOT', ?, ?), "
                                 "('C003', 'LOT', ?, ?)"),
                  {QDate(2025, 1, 1), QDate(2025, 12, 31), QDate(2025, 1, 1), QDate(2025, 12, 31), QDate(2025, 1, 1), QDate(2025, 12, 31)});
        d.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET INTERNET_INTRODATE_FO = ? WHERE PAR_CODE IN ('A001', 'B002', 'C003')"),
                  {QDate(2025, 1, 1)});
        // A closing row may be a sale or a purchase. The sign of the quantity does not matter to
        // the brokerage: -3000 counts as 3 lots and gives +75.
        d.trade("A001", d.day, "CL", "-3000", "83.5", "0", d.day, "FUTCURUSDINR26JUN2025");
        d.trade("B002", d.day, "CL", "1000", "83.5", "0", d.day, "FUTCURUSDINR26JUN2025");
        QCOMPARE(LotSchemeClients(d.db(), d.day, QStringLiteral("NSE")), (QStringList{QStringLiteral("A001"), QStringLiteral("B002")}));
        for (const QString &c : LotSchemeClients(d.db(), d.day, QStringLiteral("NSE")))
            LotBrokerage(d.db(), c, d.day, QStringLiteral("NSE"));
        // Reads back what LotBrokerage wrote into the closing row. Each client has one such row
        // here, so the client code is enough to find it.
        auto brok = [&](const char *client) {
            return Decimal::fromVariant(d.t->scalar(QStringLiteral("SELECT TRN_BROK FROM {CUTRNMAST} WHERE CLIENTCODE = ? AND TRADESTATUS = 'CL'"),
                                                    {QString::fromLatin1(client)}));
        };
        QCOMPARE(brok("A001"), Decimal(75));   // 3 lots at its own 25
        QCOMPARE(brok("B002"), Decimal(20));   // 1 lot at the common 20
    }

    // Only the June contract loses its lot size; July keeps 1000. One call for the client must
    // therefore treat its two closing rows differently: 3000 x 25 = 75000 for June and 2000 / 1000
    // x 25 = 50 for July.
    void lotBrokerageOfAContractWithoutLotSizeTookLotsOf1000()
    {
        // A contract without a lot size counts its quantity as lots.
        test::SmallDay d;
        d.t->exec(QStringLiteral("INSERT INTO {FIXBROKMAST} (BROKTYPE, CLIENTCD, DATEFR, DATETO, FIXAMT) VALUES ('LOT', 'A001', ?, ?, 25)"),
                  {QDate(2025, 1, 1), QDate(2025, 12, 31)});
        d.t->exec(QStringLiteral("UPDATE {CUCONTRACTS} SET MKTLOT = NULL WHERE CONTNAME = 'FUTCURUSDINR26JUN2025'"));
        d.trade("A001", d.day, "CL", "-3000", "83.5", "0", d.day, "FUTCURUSDINR26JUN2025");
        d.trade("A001", d.day, "CL", "2000", "83.8", "0", d.nextExpiry, "FUTCURUSDINR29JUL2025");
        LotBrokerage(d.db(), QStringLiteral("A001"), d.day, QStringLiteral("NSE"));
        // Looks up by contract and not by client, because A001 has two closing rows on this day.
        auto brok = [&](const char *contract) {
            return Decimal::fromVariant(d.t->scalar(QStringLiteral("SELECT TRN_BROK FROM {CUTRNMAST} WHERE SECURITYNAME = ? "
                                                                   "AND TRADESTATUS = 'CL'"),
                                                    {QString::fromLatin1(contract)}));
        };
        QCOMPARE(brok("FUTCURUSDINR26JUN2025"), Decimal(75000));   // 3000 lots, not 3 of 1000
        QCOMPARE(brok("FUTCURUSDINR29JUL2025"), Decimal(50));      // 2 lots of its 1000
    }

    // The run writes its amounts through a short cut around their text: what
    // is stored must be what the text would have stored, on either engine.
    void amountsStoreAsTheirText()
    {
        test::SmallDay d;
        // The values probe the edges of a number format: zero, a fraction below one, negatives, a
        // whole number of sixteen digits, two tiny fractions one decimal place apart, and a third,
        // which has no finite decimal form.
        const QList<Decimal> values{Decimal(), Decimal::fromString(u"-0.5"), Decimal::fromString(u"83.0123"), Decimal(1000),
                                    Decimal::fromString(u"-1234567.89"), Decimal::fromString(u"0.000000000000000001"),
                                    Decimal::fromString(u"0.0000000000000000001"), Decimal::fromString(u"1234567890123456"),
                                    Decimal::fromString(u"-1234567890.123456789"), Decimal(1) / Decimal(3),
                                    Decimal::fromString(u"99999999.999999999")};
        {
            // The load is finished before the commit, and the block closes both before the values
            // are read. The transaction is declared first, so the load is destroyed before it.
            db::Transaction tx(d.db());
            db::BulkLoad load(d.db(), QStringLiteral("SCRIPSUMCUR"), {QStringLiteral("CLIENTID"), QStringLiteral("GROSSAMT")});
            for (int i = 0; i < values.size(); ++i) {
                // Each value is written twice, as an S row through LoadNumber and as a T row
                // through the plain number call. Value i takes rows 2i + 1 and 2i + 2, so the row
                // numbers run from 1 without a gap or a repeat.
                load.beginRow(2 * i + 1);
                load.text(QStringLiteral("S%1").arg(i));
                charges::LoadNumber(load, values.at(i));
                load.beginRow(2 * i + 2);
                load.text(QStringLiteral("T%1").arg(i));
                load.number(values.at(i));
            }
            load.finish();
            tx.commit();
        }
        for (int i = 0; i < values.size(); ++i) {
            db::Query q = d.t->query(QStringLiteral("SELECT a.GROSSAMT, b.GROSSAMT FROM {SCRIPSUMCUR} a, {SCRIPSUMCUR} b "
                                                    "WHERE a.CLIENTID = ? AND b.CLIENTID = ?"),
                                     {QStringLiteral("S%1").arg(i), QStringLiteral("T%1").arg(i)});
            QVERIFY(q.next());
            // Text and type are both compared, since a number and a string can read the same and
            // still be stored differently.
            QCOMPARE(q.value(0).toString(), q.value(1).toString());
            QCOMPARE(q.value(0).metaType(), q.value(1).metaType());
        }
    }
};

KOVRA_TEST(PostingPartsTest)

} // namespace postingpartstest

#include "PostingPartsTest.moc"
