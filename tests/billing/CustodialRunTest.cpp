#include "BillingFixture.h"
#include "SameDayRace.h"
#include "TestMain.h"

#include "billing/CustodialRun.h"
#include "billing/forms/BrokPost_Cust.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "common/DataLocks.h"
#include "core/Refusal.h"
#include "db/DbError.h"
#include "ui/FormKit.h"
#include "ui/Grid.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>
#include <QTextStream>

using namespace kovra;
using namespace kovra::billing;

namespace custodialruntest {

Decimal dec(const QString &text) { return Decimal::fromString(text); }

// The small day with custodial trades: A001 (dealt with in its own state)
// bought 4,000 and 6,000 June futures and sold 3,000 and 4,000, and bought an
// option; B002 (another state) sold 3,000 futures. A001 has a normal futures
// slab, an all-type slab and an all-type same-day slab; B002 a slab of 20 per
// lot. The custodian notes number every contract side but A001's option.
struct CustodialDay : test::SmallDay {
    CustodialDay()
    {
        auto &d = db();
        custodial("A001", "4000", "83.00");
        custodial("A001", "6000", "83.20");
        custodial("A001", "-3000", "83.50");
        custodial("A001", "-4000", "83.60");
        custodial("A001", "10000", "0.25", "OPTCURUSDINR26JUN2025CE83", "OPTCUR", "83", "CE");
        custodial("B002", "-3000", "83.40");
        // A carried position is never priced.
        custodial("A001", "2000", "83.40", "FUTCURUSDINR26JUN2025", "FUTCUR", nullptr, nullptr, "BF");
        slab("A001", "NN", "FUTCUR", "Value", "0.05", nullptr, nullptr);
        slab("A001", "NN", "AllTyp", "Value", "0.1", nullptr, nullptr);
        slab("A001", "SD", "AllTyp", "Value", "0.02", "0.03", nullptr);
        slab("B002", "NN", "AllTyp", "Unit", nullptr, nullptr, "20");
        d.exec(QStringLiteral("UPDATE {CUPARTYMST} SET CUST_TRXN_CHRG = 'Y', CUST_STAMP_DUTY = 'Y' WHERE PAR_CODE IN ('A001', 'B002')"));
        note("A001", "FUTCURUSDINR26JUN2025", "BUY", "27JUN25/1");
        note("A001", "FUTCURUSDINR26JUN2025", "SELL", "27JUN25/1");
        note("B002", "FUTCURUSDINR26JUN2025", "SELL", "27JUN25/2");
    }

    void custodial(const char *client, const char *qty, const char *price, const char *contract = "FUTCURUSDINR26JUN2025",
                   const char *instrument = "FUTCUR", const char *strike = nullptr, const char *option = nullptr, const char *status = "11")
    {
        t->exec(QStringLiteral("INSERT INTO {CUCTRNMAST} (TRN_SLNO, CLIENTCODE, TRADE_DATE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, SECURITYNAME, "
                               "OPTIONTYPE, STRIKEPRICE, TRN_QTY, TRADEPRICE, MULTIPLIER, TRADESTATUS, UNIT) "
                               "VALUES ({NEXTVAL}, ?, ?, 'NSE', ?, 'USDINR', ?, ?, ?, ?, ?, 1, ?, ?)"),
                {QString::fromLatin1(client), day, QString::fromLatin1(instrument), QString::fromLatin1(contract),
                 option ? QVariant(QString::fromLatin1(option)) : QVariant(), test::money(strike), test::money(qty), test::money(price),
                 QString::fromLatin1(status), QVariant::fromValue(dec(QString::fromLatin1(qty)) / Decimal(1000))});
    }
    void slab(const char *client, const char *type, const char *instrument, const char *basis, const char *rate, const char *sale,
              const char *perLot)
    {
        t->exec(QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, EXCHANGE, SLB_BROKTYPE, SLB_INSTRUMENT, SLBFROM, SLBTO, BROKTYPE, "
                               "FIXEDBROK, FIXEDBROKSALE, FIXMIN) VALUES (?, 'NSE', ?, ?, ?, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(client), QString::fromLatin1(type), QString::fromLatin1(instrument), QDate(2025, 4, 1),
                 QDate(2026, 3, 31), QString::fromLatin1(basis), test::money(rate), test::money(sale), test::money(perLot)});
    }
    void note(const char *client, const char *contract, const char *side, const char *gstBill)
    {
        t->exec(QStringLiteral("INSERT INTO {CUCPARTYCONT} (EXCHANGE, PARTY_CD, PDATE, CONTNO, CONTNAME, STRIKEPRICE, OPTIONTYPE, BSFLAG, GSTBILLNO) "
                               "VALUES ('NSE', ?, ?, ?, ?, NULL, NULL, ?, ?)"),
                {QString::fromLatin1(client), day, QString::fromLatin1(gstBill), QString::fromLatin1(contract), QString::fromLatin1(side),
                 QString::fromLatin1(gstBill)});
    }

    CustodialRequest request()
    {
        CustodialRequest r;
        r.exchange = QStringLiteral("NSE");
        r.tradeDate = day;
        r.postingDate = posting;
        r.user = QStringLiteral("op1");
        return r;
    }

    QStringList rows(const QString &sql)
    {
        QStringList out;
        db::Query q = t->query(sql);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i) {
                const QVariant v = q.value(i);
                if (v.isNull())
                    cells << QStringLiteral("-");
                else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                    cells << Decimal::fromVariant(v).toString();
                else if (const auto n = Decimal::parse(v.toString()))
                    cells << n->toString();
                else
                    cells << v.toString();
            }
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }
    QStringList trades()
    {
        return rows(QStringLiteral("SELECT CLIENTCODE, SECURITYNAME, TRN_QTY AS N1, COALESCE(BROKFLAG, '-'), UNIT AS N2 FROM {CUCTRNMAST} "
                                   "ORDER BY TRN_SLNO"));
    }
    QStringList charges()
    {
        return rows(QStringLiteral("SELECT CLIENTCD, SUBSTR(CONTNAME, 1, 3), BSFLAG, CUST_QTY AS N1, MKTRATE AS N2, TOTAL_BROK AS N3, BROK AS N4, "
                                   "CGST AS N5, SGST AS N6, IGST AS N7, CUST_TRXN AS N8, TRXN_CHRG_CGST AS N9, TRXN_CHRG_IGST AS NA, "
                                   "CUST_STAMP AS NB, DEBIT AS NC, DEALING_STATECD FROM {CUST_CUCHARGES} "
                                   "ORDER BY CLIENTCD, CONTNAME, BSFLAG, CUST_QTY"));
    }
    QStringList ledger()
    {
        return rows(QStringLiteral("SELECT BILLNO, PARTY_CD, DEBIT AS N1, CREDIT AS N2, NARR, COALESCE(ETAX_CLIENT, '-'), "
                                   "COALESCE(GSTBILLNO, '-') FROM {PARTYTRN} WHERE SCRIPCD = 'CDS' ORDER BY CONTROLNO, PARTYTRN_ID"));
    }
    // Every table the run writes, as text.
    QStringList state() { return trades() + charges() + ledger(); }

    // Vouchers whose debits and credits differ at all, and lines that are not
    // a whole paisa.
    int unbalancedVouchers()
    {
        int out = 0;
        db::Query q = t->query(QStringLiteral("SELECT CONTROLNO, SUM(DEBIT), SUM(CREDIT) FROM {PARTYTRN} WHERE SCRIPCD = 'CDS' GROUP BY CONTROLNO"));
        while (q.next())
            out += q.decimal(1) == q.decimal(2) ? 0 : 1;
        return out;
    }
    QStringList fractionsOfAPaisa()
    {
        QStringList out;
        db::Query q = t->query(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT FROM {PARTYTRN} WHERE SCRIPCD = 'CDS' ORDER BY PARTYTRN_ID"));
        while (q.next())
            for (int i : {1, 2})
                if (q.decimal(i) != q.decimal(i).roundHalfAway(2))
                    out << q.text(0) + QLatin1Char(' ') + q.decimal(i).toString();
        return out;
    }
};

// A day before GST: service tax of 14 % with 0.5 % of each cess on the
// brokerage, and the statutory charges on the traded value cut to the client's
// four places. A001 bought and sold 1,000 futures, B002 sold 3,000.
struct ServiceTaxDay : CustodialDay {
    ServiceTaxDay()
    {
        t->exec(QStringLiteral("DELETE FROM {STAXMST}"));
        t->exec(QStringLiteral("UPDATE {CUPARA} SET STAXPER = 14, SEBI_CONTROL = 'SEBIFEE', SBCCONTROLCODE = 'SBC', KKCCONTROLCODE = 'KKC', "
                               "SBCAPPDATE = ?, KKCAPPDATE = ?"),
                {QDate(2015, 11, 15), QDate(2016, 6, 1)});
        for (const char *cess : {"SBC", "KKC"}) {
            t->exec(QStringLiteral("INSERT INTO {SBCSTAXMST} (EXCHANGE, SBCTAXTYPE, DATEFROM, DATETO, SBCTAXPER) VALUES ('NSE', ?, ?, ?, 0.5)"),
                    {QString::fromLatin1(cess), QDate(2015, 1, 1), QDate(2050, 12, 31)});
            t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"), {QString::fromLatin1(cess), QString::fromLatin1(cess)});
        }
        t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET TRANSACTIONFEEAPPLIED = 'Y', STAMPDUTYAPPLIED = 'Y'"));
        t->exec(QStringLiteral("DELETE FROM {CUCTRNMAST}"));
        t->exec(QStringLiteral("DELETE FROM {CUBROKSLAB} WHERE SLB_BROKTYPE = 'SD'"));
        custodial("A001", "1000", "27.70");
        custodial("A001", "-1000", "27.71");
        custodial("B002", "-3000", "83.40");
    }
};

// The files the program asks the desktop to open.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList paths;
public Q_SLOTS:
    void open(const QUrl &url) { paths << url.toLocalFile(); }
};

QString custodialRefusal(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Refusal &r) {
        return r.text();
    }
    return QString();
}

// An operator of the small day's custodial run (a child process): runs it
// once released; prints "posted" or what it was refused.
int custodialOperator(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    CustodialRequest r;
    r.exchange = QStringLiteral("NSE");
    r.tradeDate = QDate(2025, 6, 16);
    r.postingDate = QDate(2025, 6, 17);
    r.user = QStringLiteral("op") + args.last();
    return test::raceOperator(args, [&] { RunCustodialPosting(*db, r); });
}

} // namespace custodialruntest

using namespace custodialruntest;
KOVRA_CHILD(custodialOperator, custodialruntest::custodialOperator)

class CustodialRunTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void arithmetic_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");
        // 3,000 units at 20 a lot of 1,000; 18 % service tax taken out of it.
        QTest::newRow("unit slab and tax inside") << "unit 3000 1000 20 0.18" << "60 50.85 9.15";
        QTest::newRow("tax on top") << "unit 3000 1000 20 0.18 top" << "60 60 10.8";
        QTest::newRow("rate truncated") << "cut 0.07659 4 trunc" << "0.0765";
        QTest::newRow("rate rounded") << "cut 0.07659 4 round" << "0.0766";
        QTest::newRow("value slab") << "value 83.0857 0.05 7000 4 trunc" << "290.5";
        // Brokerage, charge, stamp, GST place: debit, brokerage, CGST, SGST, IGST, UTT, charge CGST, charge SGST.
        QTest::newRow("exclusive, same state") << "gst 1000 0 0 same N" << "1180 1000 90 90 0 0 0 0";
        QTest::newRow("inclusive, same state") << "gst 1180 0 0 same Y" << "1180 1000 90 90 0 0 0 0";
        QTest::newRow("inclusive with a charge") << "gst 118 1.00 0 same Y" << "118 99 8.91 8.91 0 0 0.09 0.09";
        QTest::newRow("another state") << "gst 1000 0 0 other N" << "1180 1000 0 0 180 0 0 0";
        QTest::newRow("union territory") << "gst 1000 10 0 ut N" << "1191.8 1000 90 0 0 90 0.9 0";
        QTest::newRow("stamp bears no GST") << "gst 100 0 5 same N" << "123 100 9 9 0 0 0 0";
        QTest::newRow("half a paisa away") << "gst 12.50 0 0 same N" << "14.76 12.5 1.13 1.13 0 0 0 0";
    }
    void arithmetic()
    {
        QFETCH(QString, what);
        QFETCH(QString, expected);
        const QStringList a = what.split(QLatin1Char(' '));
        QStringList got;
        if (a[0] == QLatin1String("unit")) {
            const Decimal amount = CustodialUnitBrokerage(dec(a[1]), dec(a[2]), dec(a[3]));
            const ServiceTaxSplit s = SplitServiceTax(amount, dec(a[4]), a.size() > 5);
            got << amount.toString() << s.brokerage.toString() << s.tax.toString();
        } else if (a[0] == QLatin1String("cut")) {
            got << CustodialCut(dec(a[1]), a[2].toInt(), a[3] == QLatin1String("round")).toString();
        } else if (a[0] == QLatin1String("value")) {
            got << CustodialValueBrokerage(dec(a[1]), dec(a[2]), dec(a[3]), a[4].toInt(), a[5] == QLatin1String("round")).toString();
        } else {
            CustodialGstInput in;
            in.totalBrokerage = dec(a[1]);
            in.transaction = dec(a[2]);
            in.stamp = dec(a[3]);
            in.place.sameState = a[4] != QLatin1String("other");
            in.place.unionTerritory = a[4] == QLatin1String("ut");
            in.place.rates = {Decimal(9), Decimal(9), Decimal(18), Decimal(9)};
            in.inclusive = a[5] == QLatin1String("Y");
            const CustodialGst g = ComputeCustodialGst(in);
            for (const Decimal &d : {g.debit, g.brokerage, g.onBrokerage.cgst, g.onBrokerage.sgst, g.onBrokerage.igst, g.onBrokerage.utt,
                                     g.onTransaction.cgst, g.onTransaction.sgst})
                got << d.toString();
        }
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
    }

    void theSebiFeeBearsGstFromItsDate()
    {
        CustodialGstInput in;
        in.totalBrokerage = Decimal(100);
        in.sebi = Decimal(10);
        in.place.rates = {Decimal(9), Decimal(9), Decimal(18), Decimal(9)};
        in.sebiBearsGst = false;
        QCOMPARE(ComputeCustodialGst(in).onSebi.total(), Decimal());
        in.sebiBearsGst = true;
        QCOMPARE(ComputeCustodialGst(in).onSebi.total(), dec(QStringLiteral("1.8")));
    }

    void theDayIsChargedAndPostedOneBalancedVoucherPerClient()
    {
        CustodialDay d;
        const CustodialOutcome out = RunCustodialPosting(d.db(), d.request());
        // Buys 4 and 6 against sells 3 and 4: the 6 is cut into 3 same-day and 3 normal.
        QCOMPARE(d.trades(), QStringList({QStringLiteral("A001 FUTCURUSDINR26JUN2025 4000 SD 4"),
                                          QStringLiteral("A001 FUTCURUSDINR26JUN2025 3000 SD 3"),
                                          QStringLiteral("A001 FUTCURUSDINR26JUN2025 -3000 SD -3"),
                                          QStringLiteral("A001 FUTCURUSDINR26JUN2025 -4000 SD -4"),
                                          QStringLiteral("A001 OPTCURUSDINR26JUN2025CE83 10000 - 10"),
                                          QStringLiteral("B002 FUTCURUSDINR26JUN2025 -3000 - -3"),
                                          QStringLiteral("A001 FUTCURUSDINR26JUN2025 2000 - 2"),
                                          QStringLiteral("A001 FUTCURUSDINR26JUN2025 3000 NN 3")}));
        QCOMPARE(out.cutRows, 1);
        // One row per contract side and slab; the carried position is not priced;
        // the option has no slab of its own and is priced by the all-type slab.
        // Client, kind, side, quantity, rate, total brokerage, brokerage, CGST,
        // SGST, IGST, transaction charge, its CGST and IGST, stamp, debit, dealing state.
        QCOMPARE(d.charges(), QStringList({
                                  // The cut-off normal 3,000 at the futures slab's 0.05 %.
                                  QStringLiteral("A001 FUT BUY 3000 83.2 124.8 124.8 11.23 11.23 0 8.74 0.79 0 0.5 158.08 27"),
                                  // Same-day buys at 0.02 %, sells at 0.03 %; the rate per unit truncated.
                                  QStringLiteral("A001 FUT BUY 7000 83.0857 116.2 116.2 10.46 10.46 0 20.36 1.83 0 1.16 162.3 27"),
                                  QStringLiteral("A001 FUT SELL 7000 83.5571 175 175 15.75 15.75 0 20.47 1.84 0 0 230.65 27"),
                                  // No option slab: the all-type one.
                                  QStringLiteral("A001 OPT BUY 10000 0.25 2 2 0.18 0.18 0 1.25 0.11 0 0.08 3.91 27"),
                                  // 20 a lot; dealt with from another state: IGST; no stamp duty on a sale.
                                  QStringLiteral("B002 FUT SELL 3000 83.4 60 60 0 0 10.8 8.76 0 1.58 0 81.14 29"),
                              }));
        // The option has no custodian note: it is charged but not posted.
        QCOMPARE(d.ledger(),
                 QStringList({
                     QStringLiteral("CCD/NSE/16062025/A001 BROK 0 416 Brokerage-(16-06-2025) A001 -"),
                     QStringLiteral("CCD/NSE/16062025/A001 A001 551.03 0 Brokerage with Stax-(16-06-2025) - 27JUN25/1"),
                     QStringLiteral("CCD/NSE/16062025/A001 CGST-27 0 41.9 CGST -Asha Traders A001 -"),
                     QStringLiteral("CCD/NSE/16062025/A001 SGST-27 0 41.9 SGST -Asha Traders A001 -"),
                     QStringLiteral("CCD/NSE/16062025/A001 TRXN 0 49.57 Transaction -Asha Traders A001 -"),
                     QStringLiteral("CCD/NSE/16062025/A001 STAMPDT 0 1.66 STAMP DUTY -Asha Traders A001 -"),
                     QStringLiteral("CCD/NSE/16062025/B002 BROK 0 60 Brokerage-(16-06-2025) B002 -"),
                     QStringLiteral("CCD/NSE/16062025/B002 B002 81.14 0 Brokerage with Stax-(16-06-2025) - 27JUN25/2"),
                     QStringLiteral("CCD/NSE/16062025/B002 IGST-29 0 12.38 IGST -Bhavna Exports B002 -"),
                     QStringLiteral("CCD/NSE/16062025/B002 TRXN 0 8.76 Transaction -Bhavna Exports B002 -"),
                 }));
        QVERIFY(out.message.contains(QLatin1String("1 charge row without a custodian contract note not posted")));
        QCOMPARE(out.unposted, 1);
        // Every voucher balances.
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT CONTROLNO FROM {PARTYTRN} WHERE SCRIPCD = 'CDS' GROUP BY CONTROLNO "
                                            "HAVING ROUND(SUM(DEBIT) - SUM(CREDIT), 2) <> 0) X"))
                     .toInt(),
                 0);
        QCOMPARE(out.vouchers, 2);
    }

    // Parts of a unit are valued exactly: 1.5 at 83.3333 and 2.25 at 83.1 are
    // 311.97495 over 3.75, a rate of 83.1933 cut to four places.
    void aFractionalQuantityIsValuedExactly()
    {
        CustodialDay d;
        d.custodial("A001", "1.5", "83.3333", "FUTCURUSDINR26SEP2025");
        d.custodial("A001", "2.25", "83.1", "FUTCURUSDINR26SEP2025");
        RunCustodialPosting(d.db(), d.request());
        QCOMPARE(d.rows(QStringLiteral("SELECT CUST_QTY AS N1, MKTRATE AS N2 FROM {CUST_CUCHARGES} WHERE CONTNAME = 'FUTCURUSDINR26SEP2025'")),
                 QStringList{QStringLiteral("3.75 83.1933")});
    }

    // One contract traded under two instruments in a day: each part is
    // priced by the slab of its own instrument (futures at 0.05 %, the other
    // by the all-type 0.1 %), 1,000 at 80 each.
    void eachInstrumentOfAContractIsPricedByItsOwnSlab()
    {
        CustodialDay d;
        d.custodial("A001", "1000", "80", "FUTCURUSDINR26SEP2025");
        d.custodial("A001", "1000", "80", "FUTCURUSDINR26SEP2025", "FUTIDX");
        RunCustodialPosting(d.db(), d.request());
        QCOMPARE(d.rows(QStringLiteral("SELECT BSFLAG, CUST_QTY AS N1, TOTAL_BROK AS N2 FROM {CUST_CUCHARGES} "
                                       "WHERE CONTNAME = 'FUTCURUSDINR26SEP2025' ORDER BY TOTAL_BROK")),
                 QStringList({QStringLiteral("BUY 1000 40"), QStringLiteral("BUY 1000 80")}));
    }

    // Codes that begin alike (A00, A001, A0011), their trades interleaved, are
    // charged apart: each of them as A001 is with the same trades, slabs and notes.
    void codesThatBeginAlikeAreChargedApart()
    {
        CustodialDay d;
        const QStringList codes{QStringLiteral("A0011"), QStringLiteral("A001"), QStringLiteral("A00")};
        for (const QString &code : codes.mid(0, 1) + codes.mid(2)) {
            d.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND, GSTSTATECODE, STATECODE, CUST_TRXN_CHRG, "
                                     "CUST_STAMP_DUTY) SELECT ?, PAR_NAME, BRANCHIND, GSTSTATECODE, STATECODE, CUST_TRXN_CHRG, CUST_STAMP_DUTY "
                                     "FROM {CUPARTYMST} WHERE PAR_CODE = 'A001'"),
                      {code});
            d.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, BROKERAGEMETHOD, STAXMETHOD, STAXSTAMPFLAG) "
                                     "SELECT ?, EXCHANGE, BROKERAGEMETHOD, STAXMETHOD, STAXSTAMPFLAG FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'A001'"),
                      {code});
            const QByteArray c = code.toLatin1();
            d.slab(c.constData(), "NN", "FUTCUR", "Value", "0.05", nullptr, nullptr);
            d.slab(c.constData(), "NN", "AllTyp", "Value", "0.1", nullptr, nullptr);
            d.slab(c.constData(), "SD", "AllTyp", "Value", "0.02", "0.03", nullptr);
            d.note(c.constData(), "FUTCURUSDINR26JUN2025", "BUY", "27JUN25/1");
            d.note(c.constData(), "FUTCURUSDINR26JUN2025", "SELL", "27JUN25/1");
        }
        d.t->exec(QStringLiteral("DELETE FROM {CUCTRNMAST} WHERE CLIENTCODE = 'A001'"));
        for (const auto &[qty, price] : {std::pair("4000", "83.00"), std::pair("6000", "83.20"), std::pair("-3000", "83.50"),
                                         std::pair("-4000", "83.60")})
            for (const QString &code : codes)
                d.custodial(code.toLatin1().constData(), qty, price);
        for (const QString &code : codes)
            d.custodial(code.toLatin1().constData(), "10000", "0.25", "OPTCURUSDINR26JUN2025CE83", "OPTCUR", "83", "CE");
        RunCustodialPosting(d.db(), d.request());
        auto chargesOf = [&](const QString &code) {
            QStringList out;
            for (const QString &row : d.charges())
                if (row.startsWith(code + QLatin1Char(' ')))
                    out << row.mid(code.size());
            return out;
        };
        const QStringList a001 = chargesOf(QStringLiteral("A001"));
        QCOMPARE(a001.size(), 4);
        for (const QString &code : codes)
            QCOMPARE(chargesOf(code), a001);
        QCOMPARE(d.unbalancedVouchers(), 0);
    }

    // B002's same-day slab has lapsed: its day is still paired, and its
    // same-day quantity is priced by the normal slab in one row per side with
    // the rest (bought 2,000 and 3,000 against the 3,000 sold: 5,000 of which
    // 3,000 same-day, at 20 a lot).
    void sameDayQuantityWithoutASameDaySlabJoinsTheRestOfItsSide()
    {
        CustodialDay d;
        d.t->exec(QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, EXCHANGE, SLB_BROKTYPE, SLB_INSTRUMENT, SLBFROM, SLBTO, BROKTYPE, "
                                 "FIXEDBROK) VALUES ('B002', 'NSE', 'SD', 'AllTyp', ?, ?, 'Value', 0.01)"),
                  {QDate(2024, 4, 1), QDate(2025, 3, 31)});
        d.custodial("B002", "2000", "83.10");
        d.custodial("B002", "3000", "83.30");
        const CustodialOutcome out = RunCustodialPosting(d.db(), d.request());
        QCOMPARE(out.cutRows, 2);
        QCOMPARE(d.rows(QStringLiteral("SELECT BSFLAG, CUST_QTY AS N1, TOTAL_BROK AS N2 FROM {CUST_CUCHARGES} WHERE CLIENTCD = 'B002' ORDER BY BSFLAG")),
                 QStringList({QStringLiteral("BUY 5000 100"), QStringLiteral("SELL 3000 60")}));
    }

    // Operators who run the day at once leave it as one run does: each run
    // waits for the other's and then replaces it (they used to cut and post
    // the day twice over).
    void operatorsAtOnceLeaveTheDayAsOneRunDoes()
    {
        CustodialDay d;
        RunCustodialPosting(d.db(), d.request());
        const QStringList one = d.state();
        for (const int operators : test::raceSizes()) {
            const test::RaceOutcome race = test::raceOperators(d.t, QStringLiteral("custodialOperator"), {}, operators);
            QVERIFY2(race.failures.isEmpty(), qPrintable(race.failures.join(QLatin1Char('\n'))));
            QVERIFY2(race.posted() >= 1 && race.unexpectedRefusals().isEmpty(), qPrintable(race.lines.join(QLatin1Char('\n'))));
            QCOMPARE(d.state(), one);
            QCOMPARE(d.unbalancedVouchers(), 0);
        }
    }

    void aRerunOrACancelPutsTheCutTradesBackFirst()
    {
        CustodialDay d;
        const QStringList imported = d.trades();
        RunCustodialPosting(d.db(), d.request());
        const QStringList posted = d.state();
        // A second run replaces the first: nothing is cut twice, nothing posted twice.
        const CustodialOutcome again = RunCustodialPosting(d.db(), d.request());
        QCOMPARE(again.rejoined, 1);
        QCOMPARE(again.removedLines, 10);
        QCOMPARE(d.state(), posted);
        CustodialRequest cancel = d.request();
        cancel.cancelOnly = true;
        const CustodialOutcome out = RunCustodialPosting(d.db(), cancel);
        QCOMPARE(out.message, QStringLiteral("Brokerage A/c Posting Cancelled Successfully!\n10 ledger lines and 5 charge rows of 16-06-2025 removed"));
        QCOMPARE(d.trades(), imported);
        QCOMPARE(d.charges(), QStringList());
        QCOMPARE(d.ledger(), QStringList());
        QCOMPARE(RunCustodialPosting(d.db(), cancel).message, QStringLiteral("Nothing of 16-06-2025 was posted: there was nothing to cancel."));
    }

    // A rerun after the client's same-day slab is gone clears every flag the
    // first run wrote and leaves the cut row whole again, as imported.
    void aRerunWithoutTheSameDaySlabClearsTheFlags()
    {
        CustodialDay d;
        const QStringList imported = d.trades();
        RunCustodialPosting(d.db(), d.request());
        d.t->exec(QStringLiteral("DELETE FROM {CUBROKSLAB} WHERE SLB_BROKTYPE = 'SD'"));
        const CustodialOutcome again = RunCustodialPosting(d.db(), d.request());
        QCOMPARE(again.rejoined, 1);
        QCOMPARE(again.cutRows, 0);
        QCOMPARE(d.trades(), imported);
    }

    void brokerageTakenFromTheTradesAndChargesOnly()
    {
        CustodialDay d;
        d.t->exec(QStringLiteral("UPDATE {CUCTRNMAST} SET BROKROUND = 0.01, TRN_BROK = 1 WHERE CLIENTCODE = 'A001'"));
        CustodialRequest r = d.request();
        r.system = false;
        r.dorsy = true;
        const CustodialOutcome out = RunCustodialPosting(d.db(), r);
        // Both sides of a contract in one row without a side; B002's trades carry no brokerage.
        QCOMPARE(d.charges(), QStringList({QStringLiteral("A001 FUT - - - 170 170 15.3 15.3 0 49.56 4.46 0 2.83 261.91 27"),
                                           QStringLiteral("A001 OPT - - - 100 100 9 9 0 1.25 0.11 0 0.08 119.55 27")}));
        QCOMPARE(d.ledger(), QStringList());
        QCOMPARE(out.vouchers, 0);
        QVERIFY(out.message.contains(QLatin1String("no posting asked for")));
    }

    void theVariantChargesTheBseTurnoverAtBsesRate()
    {
        CustodialDay d;
        // The sale of 4,000 was executed on BSE, whose transaction charge is 0.005 %.
        d.t->exec(QStringLiteral("UPDATE {CUCTRNMAST} SET EXCH_NEW = 'BSE' WHERE TRN_QTY = -4000"));
        d.t->exec(QStringLiteral("INSERT INTO {TAXMASTER} (EXCHANGE, TAXTYPE, CLIENTCD, CODETYPE, DATEFROM, DATETO, FUTPER, OPTPER) "
                                 "VALUES ('BSE', 'TRXNTAX', 'ZZZZZZ', 'CLIENT', ?, ?, 0.005, 0.05)"),
                  {QDate(2000, 1, 1), QDate(2050, 12, 31)});
        CustodialRequest r = d.request();
        r.plumarNew = true;
        r.zema = true;   // not part of the variant
        RunCustodialPosting(d.db(), r);
        // Side, quantity, total brokerage, turnover, BSE part, transaction charge.
        QCOMPARE(d.rows(QStringLiteral("SELECT BSFLAG, CUST_QTY, TOTAL_BROK, TURNOVER, COALESCE(TURNOVER_BSE, -1), CUST_TRXN FROM {CUST_CUCHARGES} "
                                       "WHERE CLIENTCD = 'A001' AND CONTNAME LIKE 'FUT%' ORDER BY BSFLAG, CUST_QTY")),
                 QStringList({QStringLiteral("BUY 3000 124.8 249600 0 8.74"),
                              // Nine places of the rate per unit where the client names none.
                              QStringLiteral("BUY 7000 116.32 581599.9 0 20.36"),
                              // 250,499.70 at NSE's 0.0035 % and 334,400.00 at BSE's 0.005 %.
                              QStringLiteral("SELL 7000 175.47 584899.7 334400 25.49")}));
        // Every voucher still balances.
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT CONTROLNO FROM {PARTYTRN} WHERE SCRIPCD = 'CDS' GROUP BY CONTROLNO "
                                            "HAVING ROUND(SUM(DEBIT) - SUM(CREDIT), 2) <> 0) X"))
                     .toInt(),
                 0);
    }

    void aServiceTaxDayPostsWholePaiseAndBalancesExactly()
    {
        ServiceTaxDay d;
        RunCustodialPosting(d.db(), d.request());
        // The charges keep the client's four places on the charge rows.
        QCOMPARE(d.rows(QStringLiteral("SELECT CLIENTCD, BSFLAG, BROK, STAX, SBC_TAX, KKC_TAX, CUST_TRXN, CUST_SEBI, CUST_STAMP, DEBIT "
                                       "FROM {CUST_CUCHARGES} ORDER BY CLIENTCD, BSFLAG")),
                 QStringList({QStringLiteral("A001 BUY 12 1.68 0.06 0.06 0.3185 0.0554 0.554 14.73"),
                              QStringLiteral("A001 SELL 12 1.68 0.06 0.06 0.3186 0.0554 0 14.17"),
                              QStringLiteral("B002 SELL 52.17 7.31 0.26 0.26 2.8773 0.5004 0 63.38")}));
        // Before, the charges went to the ledger with their four places and the
        // client was debited the sum of the rows' rounded debits: 28.90
        // against credits of 28.9019.
        QCOMPARE(d.ledger(),
                 QStringList({
                     QStringLiteral("CCD/NSE/16062025/A001 BROK 0 24 Brokerage-(16-06-2025) A001 -"),
                     QStringLiteral("CCD/NSE/16062025/A001 A001 28.9 0 Brokerage with Stax-(16-06-2025) - 27JUN25/1"),
                     QStringLiteral("CCD/NSE/16062025/A001 TRXN 0 0.64 Transaction -Asha Traders A001 -"),
                     QStringLiteral("CCD/NSE/16062025/A001 SEBIFEE 0 0.11 SEBI -Asha Traders A001 -"),
                     QStringLiteral("CCD/NSE/16062025/A001 STAMPDT 0 0.55 STAMP DUTY -Asha Traders A001 -"),
                     QStringLiteral("CCD/NSE/16062025/A001 STAX 0 3.36 BROK with Stax -Asha Traders A001 -"),
                     QStringLiteral("CCD/NSE/16062025/A001 SBC 0 0.12 SBC -Asha Traders A001 -"),
                     QStringLiteral("CCD/NSE/16062025/A001 KKC 0 0.12 KKC -Asha Traders A001 -"),
                     QStringLiteral("CCD/NSE/16062025/B002 BROK 0 52.17 Brokerage-(16-06-2025) B002 -"),
                     QStringLiteral("CCD/NSE/16062025/B002 B002 63.38 0 Brokerage with Stax-(16-06-2025) - 27JUN25/2"),
                     QStringLiteral("CCD/NSE/16062025/B002 TRXN 0 2.88 Transaction -Bhavna Exports B002 -"),
                     QStringLiteral("CCD/NSE/16062025/B002 SEBIFEE 0 0.5 SEBI -Bhavna Exports B002 -"),
                     QStringLiteral("CCD/NSE/16062025/B002 STAX 0 7.31 BROK with Stax -Bhavna Exports B002 -"),
                     QStringLiteral("CCD/NSE/16062025/B002 SBC 0 0.26 SBC -Bhavna Exports B002 -"),
                     QStringLiteral("CCD/NSE/16062025/B002 KKC 0 0.26 KKC -Bhavna Exports B002 -"),
                 }));
        QCOMPARE(d.fractionsOfAPaisa(), QStringList());
        QCOMPARE(d.unbalancedVouchers(), 0);
    }

    void theCessIsCarvedOutOfTheTaxAsKeptToThePaisa()
    {
        ServiceTaxDay d;
        // Brokerage from the trades: 0.0166 a unit on 2,000 units is 33.20,
        // its tax at 14 % 4.648, kept as 4.65. Before, the cess was carved
        // out of 4.648: 0.15 each, 4.35 left. The row's DEBIT is the
        // brokerage, the tax on top (it held both, 37.85); the client's
        // ledger line carries both.
        d.t->exec(QStringLiteral("UPDATE {CUCTRNMAST} SET BROKROUND = 0.0166, TRN_BROK = 1 WHERE CLIENTCODE = 'A001'"));
        CustodialRequest r = d.request();
        r.system = false;
        RunCustodialPosting(d.db(), r);
        QCOMPARE(d.rows(QStringLiteral("SELECT CLIENTCD, BROK, STAX, SBC_TAX, KKC_TAX, DEBIT FROM {CUST_CUCHARGES}")),
                 QStringList({QStringLiteral("A001 33.2 4.33 0.16 0.16 33.2")}));
        QCOMPARE(d.rows(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT FROM {PARTYTRN} WHERE SCRIPCD = 'CDS' ORDER BY PARTYTRN_ID")),
                 QStringList({QStringLiteral("BROK 0 33.2"), QStringLiteral("A001 37.85 0"), QStringLiteral("STAX 0 4.33"),
                              QStringLiteral("SBC 0 0.16"), QStringLiteral("KKC 0 0.16")}));
    }

    // With ZEMA the slab's brokerage bears the tax on top: the rows' DEBIT
    // holds the brokerage and charges, not the tax.
    void zemaKeepsTheTaxOutOfTheDebit()
    {
        ServiceTaxDay d;
        CustodialRequest r = d.request();
        r.zema = true;
        RunCustodialPosting(d.db(), r);
        QVERIFY(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUST_CUCHARGES} WHERE STAX > 0")).toInt() > 0);
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUST_CUCHARGES} WHERE ABS(DEBIT - ROUND(BROK + COALESCE(CUST_TRXN, 0) "
                                            "+ COALESCE(CUST_SEBI, 0) + COALESCE(CUST_STAMP, 0), 2)) > 0.005"))
                     .toInt(),
                 0);
        QCOMPARE(d.unbalancedVouchers(), 0);
    }

    void aNegativeBrokerageIsPostedOnTheOppositeSide()
    {
        CustodialDay d;
        d.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET CUST_TRXN_CHRG = 'N', CUST_STAMP_DUTY = 'N'"));
        d.t->exec(QStringLiteral("UPDATE {CUCTRNMAST} SET BROKROUND = -0.01, TRN_BROK = -1 WHERE CLIENTCODE = 'A001'"));
        CustodialRequest r = d.request();
        r.system = false;
        RunCustodialPosting(d.db(), r);
        // The futures' brokerage and its GST given back: the client is credited.
        QCOMPARE(d.ledger(), QStringList({
                                 QStringLiteral("CCD/NSE/16062025/A001 BROK 170 0 Brokerage-(16-06-2025) A001 -"),
                                 QStringLiteral("CCD/NSE/16062025/A001 A001 0 200.6 Brokerage with Stax-(16-06-2025) - 27JUN25/1"),
                                 QStringLiteral("CCD/NSE/16062025/A001 CGST-27 15.3 0 CGST -Asha Traders A001 -"),
                                 QStringLiteral("CCD/NSE/16062025/A001 SGST-27 15.3 0 SGST -Asha Traders A001 -"),
                             }));
        QCOMPARE(d.unbalancedVouchers(), 0);
    }

    // With the company's bill copy each charge row takes the GST bill of its
    // contract side's notes; notes of one side with two bills are refused.
    void theNotesGstBillIsCopiedToTheChargeRows_data()
    {
        QTest::addColumn<QString>("extraBill");   // a second note of A001's futures purchase
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("bills");
        // A001's futures purchase is charged at the same-day and the normal slab.
        const QStringList copied{QStringLiteral("A001 BUY 27JUN25/1"), QStringLiteral("A001 BUY 27JUN25/1"), QStringLiteral("A001 SELL 27JUN25/1"),
                                 QStringLiteral("A001 BUY -"), QStringLiteral("B002 SELL 27JUN25/2")};
        QTest::newRow("one note a side") << "" << "" << copied;
        QTest::newRow("two notes of one bill") << "27JUN25/1" << "" << copied;
        QTest::newRow("two bills") << "27JUN25/9" << "A001 has two GST bill numbers for FUTCURUSDINR26JUN2025 BUY on 16-06-2025."
                                   << QStringList();
    }
    void theNotesGstBillIsCopiedToTheChargeRows()
    {
        QFETCH(QString, extraBill);
        QFETCH(QString, refusal);
        QFETCH(QStringList, bills);
        CustodialDay d;
        if (!extraBill.isEmpty())
            d.note("A001", "FUTCURUSDINR26JUN2025", "BUY", extraBill.toLatin1().constData());
        qputenv("KOVRA_CUSTGSTBILLCOPY", "1");
        CustodialRequest r = d.request();
        r.plumar = true;
        const QString refused = custodialRefusal([&] { RunCustodialPosting(d.db(), r); });
        qunsetenv("KOVRA_CUSTGSTBILLCOPY");
        QCOMPARE(refused, refusal);
        QCOMPARE(d.rows(QStringLiteral("SELECT CLIENTCD, BSFLAG, COALESCE(GSTBILLNO, '-') FROM {CUST_CUCHARGES} "
                                       "ORDER BY CLIENTCD, CONTNAME, BSFLAG")),
                 bills);
    }

    // Without the bill copy a contract side whose notes carry two bills is
    // posted under the first of them in bill order, whatever order the notes
    // were entered in.
    void aSideWithTwoBillsIsPostedUnderTheFirst()
    {
        CustodialDay d;
        d.note("A001", "FUTCURUSDINR26JUN2025", "BUY", "27JUN25/0");
        const CustodialOutcome out = RunCustodialPosting(d.db(), d.request());
        QCOMPARE(d.rows(QStringLiteral("SELECT PARTY_CD, GSTBILLNO FROM {PARTYTRN} WHERE SCRIPCD = 'CDS' AND GSTBILLNO IS NOT NULL "
                                       "ORDER BY CONTROLNO")),
                 QStringList({QStringLiteral("A001 27JUN25/0"), QStringLiteral("A001 27JUN25/1"), QStringLiteral("B002 27JUN25/2")}));
        QCOMPARE(out.vouchers, 3);
    }

    void aDayWithoutCustodialTradesSaysNothingWasCharged()
    {
        CustodialDay d;
        d.t->exec(QStringLiteral("DELETE FROM {CUCTRNMAST}"));
        const CustodialOutcome out = RunCustodialPosting(d.db(), d.request());
        QCOMPARE(out.message, QStringLiteral("No custodial trades of NSE on 16-06-2025: nothing was charged or posted."));
        QCOMPARE(out.vouchers, 0);
        QCOMPARE(d.ledger(), QStringList());
    }

    void refusalsChangeNothing_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("message");
        QTest::newRow("a client without a slab") << "DELETE FROM {CUBROKSLAB} WHERE SLB_CLIENTCD = 'B002'" << ""
                                                 << "No brokerage slab of NSE on 16-06-2025 for: B002 (FUTCUR)";
        // Found while the same-day pairing writes, on another thread: undone with the pairing.
        QTest::newRow("a contract without a market lot for a slab per lot")
            << "UPDATE {CUCONTRACTS} SET MKTLOT = NULL" << ""
            << "Contract FUTCURUSDINR26JUN2025 has no market lot: its brokerage per lot cannot be worked out.";
        QTest::newRow("a GST account not opened") << "DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'IGST-29'" << ""
                                                  << "Brokerage of 16-06-2025 cannot be posted: accounts not opened: IGST-29.";
        QTest::newRow("no transaction charge account") << "UPDATE {CUPARA} SET NSETAXCD = NULL" << ""
                                                       << "Brokerage of 16-06-2025 cannot be posted: the transaction charge account of NSE is not set.";
        QTest::newRow("a code missing from the master")
            << "UPDATE {CUCTRNMAST} SET CLIENTCODE = 'Z999' WHERE CLIENTCODE = 'B002'" << ""
            << "Custodial trades of 16-06-2025 are of codes missing from the client master: Z999";
        QTest::newRow("a locked date") << "UPDATE {CUPARA} SET DATABLOCKDATE = '2025-06-30'" << "" << DataLockedMessage;
        QTest::newRow("no exchange parameters") << "DELETE FROM {CUPARA}" << "" << "Parameters of exchange NSE are missing.";
        // Before, brokerage taken from the trades was taxed at the exchange's
        // current rate while only the day's rate (here 0) asked for the account.
        QTest::newRow("service tax on the trades' brokerage, its account not opened")
            << "DELETE FROM {STAXMST}; UPDATE {CUPARA} SET STAXPER = 15, STAXPER_OLD = 0, NEWSTAXDATE = FINYRTO; "
               "UPDATE {CUCTRNMAST} SET BROKROUND = 0.01, TRN_BROK = 1; DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'STAX'"
            << "own" << "Brokerage of 16-06-2025 cannot be posted: accounts not opened: STAX.";
        // "CCD/NSECURR/16062025/B002000001" has 31 characters.
        QTest::newRow("a bill number too long for the ledger")
            << "UPDATE {CUPARA} SET EXCHANGE = 'NSECURR'; UPDATE {CUCTRNMAST} SET EXCHANGE = 'NSECURR'; "
               "UPDATE {CUBROKSLAB} SET EXCHANGE = 'NSECURR'; UPDATE {CUPARTYMST} SET PAR_CODE = 'B002000001' WHERE PAR_CODE = 'B002'; "
               "UPDATE {CUCTRNMAST} SET CLIENTCODE = 'B002000001' WHERE CLIENTCODE = 'B002'; "
               "UPDATE {CUBROKSLAB} SET SLB_CLIENTCD = 'B002000001' WHERE SLB_CLIENTCD = 'B002'"
            << "NSECURR" << "Brokerage of 16-06-2025 cannot be posted: the bill number of B002000001 is longer than 30 characters.";
    }
    void refusalsChangeNothing()
    {
        QFETCH(QString, setup);
        QFETCH(QString, run);
        QFETCH(QString, message);
        CustodialDay d;
        RunCustodialPosting(d.db(), d.request());
        if (setup.contains(QLatin1String("DATABLOCKDATE")))
            d.t->exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ?"), {QDate(2025, 6, 30)});
        else
            for (const QString &statement : setup.split(QLatin1Char(';')))
                d.t->exec(statement.trimmed());
        CustodialRequest r = d.request();
        if (run == QLatin1String("own"))
            r.system = false;
        else if (!run.isEmpty())
            r.exchange = run;
        const QStringList before = d.state();
        QCOMPARE(custodialRefusal([&] { RunCustodialPosting(d.db(), r); }), message);
        QCOMPARE(d.state(), before);
    }

    void datesAreChecked()
    {
        CustodialDay d;
        CustodialRequest r = d.request();
        r.postingDate = QDate(2026, 4, 1);
        QCOMPARE(custodialRefusal([&] { RunCustodialPosting(d.db(), r); }), QStringLiteral("Date should be in Financial Year!"));
        r.postingDate = d.previous;
        QCOMPARE(custodialRefusal([&] { RunCustodialPosting(d.db(), r); }),
                 QStringLiteral("The posting date 13-06-2025 is before the trade date 16-06-2025."));
        r.tradeDate = QDate();
        QCOMPARE(custodialRefusal([&] { RunCustodialPosting(d.db(), r); }), QStringLiteral("Trade Date is Missing"));
    }

    void aFailureAtAnyStatementLeavesTheEarlierPosting()
    {
        CustodialDay d;
        RunCustodialPosting(d.db(), d.request());
        const QStringList before = d.state();
        int failures = 0;
        for (int n = 1;; ++n) {
            d.db().failStatement(n);
            QString error;
            try {
                RunCustodialPosting(d.db(), d.request());
            } catch (const db::DbError &e) {
                error = e.text();
            }
            d.db().failStatement(0);
            if (error.isEmpty())
                break;
            ++failures;
            QCOMPARE(d.state(), before);
            QCOMPARE(db::Database::openTransactions(), 0);
        }
        QVERIFY(failures > 10);
    }

    void theFormPostsShowsTotalsAndExports()
    {
        CustodialDay d;
        QTemporaryDir home;
        qputenv("KOVRA_HOME", home.path().toUtf8());
        Session session;
        session.con3 = d.t.openAnother();
        session.exchanges = {QStringLiteral("NSE")};
        session.exchange = QStringLiteral("NSE");
        session.LoginUser = QStringLiteral("OP1");
        session.CompanyName = QStringLiteral("Kovra Test Broking");
        session.CompAdd1 = QStringLiteral("1 Dalal Street");
        session.CompAdd2 = QStringLiteral("Mumbai");
        ScopedRecorder rec;
        BrokPost_Cust form(session);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ui::FormKit *kit = form.kit();
        auto *tradeDate = form.findChild<QLineEdit *>(QStringLiteral("Text1"));
        auto *status = form.findChild<QLineEdit *>(QStringLiteral("Text4"));
        // The posting date is the next working day: Friday 05-04-2024 posts on
        // Monday 08-04-2024, on Tuesday 09-04-2024 when Monday is a holiday,
        // on 17-06-2025 after a Monday.
        auto postingAfter = [&](const QString &trade) {
            tradeDate->setFocus();
            tradeDate->setText(trade);
            status->setFocus();
            return kit->text(QStringLiteral("Text2"));
        };
        QCOMPARE(postingAfter(QStringLiteral("05-04-2024")), QStringLiteral("08-04-2024"));
        QCOMPARE(postingAfter(QStringLiteral("16-06-2025")), QStringLiteral("17-06-2025"));
        d.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'NSE')"), {QDate(2024, 4, 8)});
        QCOMPARE(postingAfter(QStringLiteral("05-04-2024")), QStringLiteral("09-04-2024"));
        QCOMPARE(postingAfter(QStringLiteral("16-06-2025")), QStringLiteral("17-06-2025"));
        QVERIFY(kit->guarded([&] { form.postCustodialCharges(); }));
        QVERIFY2(rec.last().startsWith(QLatin1String("Brokerage Posting Completed\n5 charge rows of 16-06-2025: 2 vouchers posted")),
                 qPrintable(rec.last()));
        QVERIFY(rec.shownInsideTransaction().isEmpty());

        kit->setText(QStringLiteral("Text3"), QStringLiteral("16-06-2025"));
        kit->setText(QStringLiteral("Text5"), QStringLiteral("16-06-2025"));
        QVERIFY2(kit->guarded([&] { form.showCharges(); }), qPrintable(rec.texts().join(QLatin1Char('|'))));
        ui::Grid *g = form.grid();
        // Title rows 0 to 2, the headings in row 3 (they were in row 0, the
        // titles in rows 1 to 3), a row per client and instrument class from
        // row 4, three empty rows (there was one) and the total.
        QCOMPARE(g->rows(), 4 + 3 + 3 + 1);
        QCOMPARE(g->cellText(1, 1), QStringLiteral("1 Dalal Street,Mumbai"));
        QCOMPARE(g->cellText(3, 1), QStringLiteral("Trade Date"));
        QCOMPARE(g->cellText(3, 17), QStringLiteral("Total Charges with GST"));
        QCOMPARE(g->cellText(4, 3), QStringLiteral("A001"));
        QCOMPARE(g->cellText(4, 13), QStringLiteral("1416099.60"));
        QCOMPARE(g->cellText(5, 14), QStringLiteral("2500.00"));
        for (int row = 7; row <= 9; ++row)
            QCOMPARE(g->cellText(row, 1), QString());
        QCOMPARE(g->cellText(10, 1), QStringLiteral("TOTAL : -"));
        QCOMPARE(g->cellText(10, 5), QStringLiteral("478.00"));
        QCOMPARE(g->cellText(10, 17), QStringLiteral("636.08"));
        if (qEnvironmentVariableIsSet("KOVRA_GRAB"))
            form.grab().save(QStringLiteral("/tmp/i53c/brokpost_cust.png"));
        // The written file is opened, as every export is; before, it was only written.
        OpenedFiles opened;
        QVERIFY(kit->guarded([&] { form.exportShown(); }));
        QCOMPARE(rec.last(), QStringLiteral("File Export to ") + BrokPost_Cust::exportPath());
        QCOMPARE(opened.paths, QStringList({BrokPost_Cust::exportPath()}));
        QFile csv(BrokPost_Cust::exportPath());
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(csv.readAll());
        QVERIFY(text.contains(QLatin1String("TOTAL : -")));
        QVERIFY(text.contains(QLatin1String("Bhavna Exports")));

        // Trade by trade: each trade with its side's charges; a sale of futures adds 0.01 % of its value.
        kit->setChecked(QStringLiteral("Check7"), true);
        QVERIFY2(kit->guarded([&] { form.showCharges(); }), qPrintable(rec.last()));
        QCOMPARE(g->cellText(0, g->cols() - 1), QStringLiteral("TOTAL_CHARGES"));
        QCOMPARE(g->rows(), 1 + 7);   // the carried position has no charges
        QCOMPARE(g->cellText(7, 1), QStringLiteral("B002"));
        QCOMPARE(g->cellText(7, g->cols() - 1), QStringLiteral("106.16"));
        qunsetenv("KOVRA_HOME");
    }
};

KOVRA_TEST(CustodialRunTest)
#include "CustodialRunTest.moc"
