#include "BillingFixture.h"
#include "SameDayRace.h"
#include "TestMain.h"

#include "billing/PledgeCharges.h"
#include "billing/forms/PledgeChargesForm.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormKit.h"
#include "ui/Grid.h"
#include "core/Refusal.h"
#include "db/Clock.h"

#include <QDir>
#include <QTest>
#include <QTextStream>

using namespace kovra;
using namespace kovra::billing;

namespace pledgechargestest {

Decimal dec(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }

// The small day's trades with one billing day, a charge control account and
// the clients' rate rows: A001 at flat rates, C003 (a "TM" branch) at a fixed
// charge of 12.50; B002 has none.
struct ChargeDay : test::SmallDay {
    ChargeDay()
    {
        auto &d = db();
        d.exec(QStringLiteral("INSERT INTO {CUBILL} (BDATE, CLIENTID, EXCHANGE, BILLNO) VALUES (?, 'A001', 'NSE', 'DLYMTM/A001-1606')"), {day});
        d.exec(QStringLiteral("INSERT INTO {CUBILL} (BDATE, CLIENTID, EXCHANGE, BILLNO) VALUES (?, 'C003', 'NSE', 'DLYMTM/C003-1606')"), {day});
        // Another exchange's billing day is no working day of NSE.
        d.exec(QStringLiteral("INSERT INTO {CUBILL} (BDATE, CLIENTID, EXCHANGE, BILLNO) VALUES (?, 'A001', 'MCX', 'DLYMTM/A001-1306')"), {previous});
        d.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, STCODE) VALUES ('TM1', 'Terminal 1', '27')"));
        d.exec(QStringLiteral("UPDATE {CUPARTYMST} SET BRANCHIND = 'TM1' WHERE PAR_CODE = 'C003'"));
        d.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('CLGCHG', 'Clearing charges')"));
        rates("A001", "FUT = 0.002, OPT = 0.05");
    }
    void rates(const char *client, const char *set)
    {
        db().exec(QStringLiteral("INSERT INTO {TXNCHARGES} (OOWNCODE, EXCD, DTOFTRAN) VALUES (?, 'NSE', ?)"),
                  {QString::fromLatin1(client), QDate(2025, 4, 1)});
        db().exec(QStringLiteral("UPDATE {TXNCHARGES} SET %1 WHERE OOWNCODE = ?").arg(QLatin1String(set)), {QString::fromLatin1(client)});
    }
    ChargeRequest request(const QString &type = kTxnCharge)
    {
        ChargeRequest r;
        r.typeText = type;
        r.exchange = QStringLiteral("NSE");
        r.from = day;
        r.to = day;
        return r;
    }
    ChargePosting posting(qint64 runId)
    {
        ChargePosting p;
        p.exchange = QStringLiteral("NSE");
        p.controlAccount = QStringLiteral("CLGCHG");
        p.from = day;
        p.to = day;
        p.postingDate = day;
        p.runId = runId;
        p.user = QStringLiteral("op1");
        p.machine = QStringLiteral("10.0.0.7");
        return p;
    }
    // The day's charges as shown, and posted once.
    qint64 postOnce()
    {
        rates("C003", "FIXPMONTH = 12.50");
        const qint64 run = ShowCharges(db(), request()).runId;
        PostCharges(db(), posting(run));
        return run;
    }
    QStringList ledger()
    {
        QStringList out;
        db::Query q = t->query(QStringLiteral("SELECT BILLNO, PARTY_CD, DEBIT, CREDIT, NARR, ETAX_CLIENT, GSTBILLNO, P_CGST, USERID "
                                              "FROM {PARTYTRN} WHERE TRN_TYPE = 'C' ORDER BY BILLNO, PARTYTRN_ID"));
        while (q.next())
            out << QStringLiteral("%1 %2 Dr %3 Cr %4 | %5 | %6 %7 %8 %9")
                       .arg(q.text(0), q.text(1), q.decimal(2).toFixed(2), q.decimal(3).toFixed(2), q.text(4), q.text(5), q.text(6),
                            q.isNull(7) ? QStringLiteral("-") : q.decimal(7).toFixed(2), q.text(8));
        return out;
    }
};

QString refusalOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DayRefusal &r) {
        return r.text() + QStringLiteral(": ") + r.codes().join(QLatin1Char(','));
    } catch (const Refusal &r) {
        return r.text();
    }
    return QString();
}

// An operator of the day's transaction charge posting (a child process):
// posts the shown run of its arguments once released; prints "posted" or
// what it was refused.
int txnChargeOperator(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    ChargePosting p;
    p.exchange = QStringLiteral("NSE");
    p.controlAccount = QStringLiteral("CLGCHG");
    p.from = p.to = p.postingDate = QDate(2025, 6, 16);
    p.runId = args.value(3).toLongLong();
    p.user = QStringLiteral("op") + args.last();
    return test::raceOperator(args, [&] { PostCharges(*db, p); });
}

} // namespace pledgechargestest

KOVRA_CHILD(txnChargeOperator, pledgechargestest::txnChargeOperator)

using namespace pledgechargestest;


// A session of the charges' company for the operator `user`, on NSE.
Session operatorOf(ChargeDay &d, const QString &user)
{
    Session session;
    session.con3 = d.t.openAnother();
    session.exchanges = {QStringLiteral("NSE")};
    session.exchange = QStringLiteral("NSE");
    session.LoginUser = user;
    return session;
}

class PledgeChargesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void transactionChargeTiers_data()
    {
        QTest::addColumn<QString>("rates");   // name=value pairs
        QTest::addColumn<QString>("futTurn");
        QTest::addColumn<QString>("optTurn");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("expected"); // fut flat, fut tiers 1-4, fut monthly, opt flat, total
        QTest::newRow("flat rates") << "fut=0.002 opt=0.05" << "10000000" << "500000" << 20 << "200 0 0 0 0 0 250 450";
        QTest::newRow("flat, half away") << "fut=0.0015" << "1234567.89" << "0" << 20 << "18.52 0 0 0 0 0 0 18.52";
        // Average 400,000 a day: the third tier's condition (A - T1 - T2 > T3)
        // fails while its amount takes A - T2, as the formulas are written.
        QTest::newRow("four daily tiers") << "t1=100000 t2=200000 t3=300000 p1=0.001 p2=0.0009 p3=0.0008 p4=0.0007" << "4000000"
                                          << "0" << 10 << "0 10 9 16 7 0 0 42";
        QTest::newRow("negative tiers dropped") << "t1=100000 t2=200000 t3=300000 p1=0.001 p2=0.0009 p3=0.0008 p4=0.0007"
                                                << "500000" << "0" << 10 << "0 5 -4.5 -12 -17.5 0 0 5";
        QTest::newRow("monthly slab") << "m1=1000000 top1=0.002 top2=0.001" << "3000000" << "0" << 20 << "0 0 0 0 0 40 0 40";
        QTest::newRow("monthly within the limit") << "m1=5000000 top1=0.002 top2=0.001" << "3000000" << "0" << 20
                                                  << "0 0 0 0 0 60 0 60";
        QTest::newRow("minimum") << "fut=0.002 opt=0.05 min=500" << "10000000" << "500000" << 20 << "200 0 0 0 0 0 250 500";
        QTest::newRow("fixed, then minimum, then cap") << "fut=0.002 fix=1000 min=1500 max=1200" << "10000000" << "0" << 20
                                                       << "200 0 0 0 0 0 0 1200";
        QTest::newRow("cap") << "fut=0.002 opt=0.05 max=300" << "10000000" << "500000" << 20 << "200 0 0 0 0 0 250 300";
    }
    void transactionChargeTiers()
    {
        QFETCH(QString, rates);
        QFETCH(QString, futTurn);
        QFETCH(QString, optTurn);
        QFETCH(int, days);
        QFETCH(QString, expected);
        TxnRates r;
        r.found = true;
        for (const QString &pair : rates.split(QLatin1Char(' '))) {
            const QString name = pair.section(QLatin1Char('='), 0, 0);
            const Decimal v = Decimal::fromString(pair.section(QLatin1Char('='), 1));
            if (name == QLatin1String("fut")) r.fut.flat = v;
            else if (name == QLatin1String("opt")) r.opt.flat = v;
            else if (name.startsWith(QLatin1String("top"))) (name == QLatin1String("top1") ? r.fut.monthlyRate1 : r.fut.monthlyRate2) = v;
            else if (name.startsWith(QLatin1Char('t'))) r.fut.dailyLimit[name.mid(1).toInt() - 1] = v;
            else if (name.startsWith(QLatin1Char('p'))) r.fut.dailyRate[name.mid(1).toInt() - 1] = v;
            else if (name == QLatin1String("m1")) r.fut.monthlyLimit = v;
            else if (name == QLatin1String("min")) r.minPerMonth = v;
            else if (name == QLatin1String("max")) r.maxPerMonth = v;
            else if (name == QLatin1String("fix")) r.fixPerMonth = v;
        }
        TxnTurnover t;
        t.fut = Decimal::fromString(futTurn);
        t.opt = Decimal::fromString(optTurn);
        const TxnCharge c = ComputeTxnCharge(t, r, days);
        QStringList got{c.fut.flat.toString()};
        for (const Decimal &tier : c.fut.daily)
            got << tier.toString();
        got << c.fut.monthly.toString() << c.opt.flat.toString() << c.total.toString();
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
    }

    void pledgeCharge_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("market");    // empty: no price
        QTest::addColumn<QString>("rate");      // percent flat minimum limit
        QTest::addColumn<QString>("expected");  // value charge charge-after-rules
        QTest::newRow("default rate, minimum") << "100" << "500" << "0.025 0 25 0" << "50000 12.5 25";
        QTest::newRow("above the minimum") << "1000" << "2000" << "0.025 0 25 0" << "2000000 500 500";
        QTest::newRow("limit reached: flat") << "1000" << "2000" << "0.025 300 25 400" << "2000000 500 300";
        QTest::newRow("below the limit") << "100" << "2000" << "0.025 300 25 400" << "200000 50 50";
        QTest::newRow("no charge: flat") << "100" << "0" << "0.025 10 25 0" << "0 0 10";
        QTest::newRow("rate at full precision") << "10" << "999" << "0.025 0 0 0" << "9990 2.5 2.5";
        QTest::newRow("no price") << "100" << "" << "0.025 0 25 0" << "- - -";
    }
    void pledgeCharge()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, market);
        QFETCH(QString, rate);
        QFETCH(QString, expected);
        const QStringList r = rate.split(QLatin1Char(' '));
        PledgeRate p;
        p.percent = Decimal::fromString(r[0]);
        p.flat = Decimal::fromString(r[1]);
        p.minimum = Decimal::fromString(r[2]);
        p.limit = Decimal::fromString(r[3]);
        const PledgeValue v = ComputePledgeCharge(Decimal::fromString(quantity),
                                                  market.isEmpty() ? std::nullopt : std::optional<Decimal>(Decimal::fromString(market)), p);
        auto text = [](const std::optional<Decimal> &d) { return d ? d->toString() : QStringLiteral("-"); };
        QCOMPARE(QStringList({text(v.value), text(v.charge), text(v.chargeNew)}).join(QLatin1Char(' ')), expected);
    }

    // Operators who post the day's transaction charges at once leave the
    // day as one posting does: each waits for the other's and replaces its
    // bills (they used to post the bills twice over).
    void operatorsAtOnceLeaveTheChargesAsOnePostingDoes()
    {
        ChargeDay d;
        const qint64 run = d.postOnce();
        const QStringList one = test::postedDay(d.db()) << d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CLEARING_DATEWISE}")).toString();
        for (const int operators : test::raceSizes()) {
            const test::RaceOutcome race = test::raceOperators(d.t, QStringLiteral("txnChargeOperator"), {QString::number(run)}, operators);
            QVERIFY2(race.failures.isEmpty(), qPrintable(race.failures.join(QLatin1Char('\n'))));
            QVERIFY2(race.posted() >= 1 && race.unexpectedRefusals().isEmpty(), qPrintable(race.lines.join(QLatin1Char('\n'))));
            QCOMPARE(test::postedDay(d.db()) << d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CLEARING_DATEWISE}")).toString(), one);
        }
    }

    void transactionChargesShowAndPost()
    {
        ChargeDay d;
        // C003 of a "TM" branch has no rate row: nothing is computed.
        QCOMPARE(refusalOf([&] { ShowCharges(d.db(), d.request()); }), QStringLiteral("Charges is not Defined: C003"));
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PLEDGE_TXN}")).toInt(), 0);
        d.rates("C003", "FIXPMONTH = 12.50");
        const ChargeRun run = ShowCharges(d.db(), d.request());
        QCOMPARE(run.workingDays, 1);
        QStringList rows;
        for (const ChargeRow &r : run.rows)
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(r.client, r.total.toString(), r.futTurn.toString(), r.optTurn.toString(),
                                                            r.futBuy.toString(), r.futSell.toString());
        // A001: futures 3 x 83.30 + 1 x 83.45 (x 1000) at 0.002%, the option 5 x 0.25 x 1000 at 0.05%.
        QCOMPARE(rows, (QStringList{"A001 7.3 333350 1250 249900 83450", "B002 0 584400 0 167400 417000",
                                    "C003 12.5 333600 0 166400 167200"}));

        // Posting refuses before anything when an account is not opened.
        ChargePosting p = d.posting(run.runId);
        p.controlAccount = QStringLiteral("NOSUCH");
        QCOMPARE(refusalOf([&] { PostCharges(d.db(), p); }), QStringLiteral("Control A/c NOSUCH is not opened."));
        d.db().exec(QStringLiteral("DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'SGST-27'"));
        QCOMPARE(refusalOf([&] { PostCharges(d.db(), d.posting(run.runId)); }), QStringLiteral("Open these accounts first: SGST-27"));
        QVERIFY(d.ledger().isEmpty());
        d.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('SGST-27', 'SGST-27')"));
        QCOMPARE(refusalOf([&] { PostCharges(d.db(), d.posting(0)); }), QStringLiteral("Press Show first: there are no charges to post."));

        const ChargePostingOutcome out = PostCharges(d.db(), d.posting(run.runId));
        QCOMPARE(out.bills, 2);
        QCOMPARE(out.message, QStringLiteral("Posted Successfully\n2 charge bills posted"));
        const QString narr = QStringLiteral("CLEARING CHARGE(16-06-2025 to 16-06-2025)-");
        QCOMPARE(d.ledger(), (QStringList{
            "TXN-A001/1606-NSE CLGCHG Dr 0.00 Cr 7.30 | " + narr + "A001 | A001 TXN27JUN25/1 - OP1",
            "TXN-A001/1606-NSE CGST-27 Dr 0.00 Cr 0.66 | " + narr + "A001 | A001 TXN27JUN25/1 - OP1",
            "TXN-A001/1606-NSE SGST-27 Dr 0.00 Cr 0.66 | " + narr + "A001 | A001 TXN27JUN25/1 - OP1",
            "TXN-A001/1606-NSE A001 Dr 0.66 Cr 0.00 | CGST-" + narr + "A001 |  TXN27JUN25/1 - OP1",
            "TXN-A001/1606-NSE A001 Dr 0.66 Cr 0.00 | SGST-" + narr + "A001 |  TXN27JUN25/1 - OP1",
            "TXN-A001/1606-NSE A001 Dr 7.30 Cr 0.00 | " + narr + "A001 |  TXN27JUN25/1 0.66 OP1",
            // 12.50 at 9%: 1.125 goes to the even paisa.
            "TXN-C003/1606-NSE CLGCHG Dr 0.00 Cr 12.50 | " + narr + "C003 | C003 TXN27JUN25/2 - OP1",
            "TXN-C003/1606-NSE CGST-27 Dr 0.00 Cr 1.12 | " + narr + "C003 | C003 TXN27JUN25/2 - OP1",
            "TXN-C003/1606-NSE SGST-27 Dr 0.00 Cr 1.12 | " + narr + "C003 | C003 TXN27JUN25/2 - OP1",
            "TXN-C003/1606-NSE C003 Dr 1.12 Cr 0.00 | CGST-" + narr + "C003 |  TXN27JUN25/2 - OP1",
            "TXN-C003/1606-NSE C003 Dr 1.12 Cr 0.00 | SGST-" + narr + "C003 |  TXN27JUN25/2 - OP1",
            "TXN-C003/1606-NSE C003 Dr 12.50 Cr 0.00 | " + narr + "C003 |  TXN27JUN25/2 1.12 OP1"}));
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT SUM(NET) FROM {CLEARING_DATEWISE}")).toString().toDouble(), 8.62 + 14.74);

        // Posting again replaces the day's bills; the series never hands out a number twice.
        const ChargePostingOutcome again = PostCharges(d.db(), d.posting(run.runId));
        QCOMPARE(again.message, QStringLiteral("Posted Successfully\n2 charge bills posted, 2 earlier bills replaced (posted by OP1 on 16-06-2025 at 10:30:00)"));
        QCOMPARE(d.ledger().size(), 12);
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CLEARING_DATEWISE}")).toInt(), 2);
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT MIN(GSTNO) FROM {PARTYTRN} WHERE TRN_TYPE = 'C'")).toInt(), 3);

        // One client's deletion takes its lines on the firm's accounts too.
        ChargePosting del = d.posting(0);
        del.deleteOnly = true;
        del.client = QStringLiteral("A001");
        QCOMPARE(PostCharges(d.db(), del).message, QStringLiteral("Deleted Successfully\n1 charge bill removed"));
        QCOMPARE(d.ledger().size(), 6);
        del.client.clear();
        QCOMPARE(PostCharges(d.db(), del).removed, 1);
        QCOMPARE(PostCharges(d.db(), del).message, QStringLiteral("No charge bills of 16-06-2025 to delete."));

        // The operator's correction is what posts; two runs keep their own rows.
        const ChargeRun other = ShowCharges(d.db(), d.request());
        QVERIFY(other.runId != run.runId);
        QCOMPARE(UpdateCharges(d.db(), other.runId, {{QStringLiteral("B002"), dec("20"), {}, {}, {}, {}, {}, {}}}), 1);
        QCOMPARE(PostCharges(d.db(), d.posting(other.runId)).bills, 3);
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(DISTINCT RUNID) FROM {PLEDGE_TXN}")).toInt(), 2);
    }

    void aRangeWithoutBillingDaysIsRefused()
    {
        ChargeDay d;
        ChargeRequest r = d.request();
        r.from = r.to = d.previous;   // billed on MCX only
        QCOMPARE(refusalOf([&] { ShowCharges(d.db(), r); }), QStringLiteral("Working Days is Zero Check Date Range"));
    }

    void pledgeChargesReadTheLinkedLedgers()
    {
        ChargeDay d;
        qputenv("KOVRA_PLEDGELEDGERLINK", "");
        QCOMPARE(refusalOf([&] { ShowCharges(d.db(), d.request(kPledgeCharge)); }),
                 QStringLiteral("The database of the depository ledgers is not set (setting PledgeLedgerLink): pledge charges cannot be computed."));
        const QString link = QStringLiteral("DP") + d.t.owner().right(6);
        qputenv("KOVRA_PLEDGELEDGERLINK", link.toLatin1());
        qputenv("KOVRA_PLEDGEFIRMPREFIX", "IN30");
        qputenv("KOVRA_PLEDGEEXCLUDEDACCOUNTS", "POOL1, POOL2");
        const auto unset = qScopeGuard([] {
            qunsetenv("KOVRA_PLEDGELEDGERLINK");
            qunsetenv("KOVRA_PLEDGEFIRMPREFIX");
            qunsetenv("KOVRA_PLEDGEEXCLUDEDACCOUNTS");
        });
        if (test::TestDb::onPostgres())
            d.t->exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(d.t->schemaOf(link)));
        else
            d.t->attachOwner(link, QDir(d.t.folder()).filePath(QStringLiteral("dp.db")));
        const auto drop = qScopeGuard([&] {
            if (test::TestDb::onPostgres())
                d.t->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(d.t->schemaOf(link)));
        });
        QVERIFY(refusalOf([&] { ShowCharges(d.db(), d.request(kPledgeCharge)); })
                    .startsWith(QStringLiteral("The depository ledgers of database %1 cannot be read").arg(link)));
        const QString limit = test::TestDb::onPostgres() ? QStringLiteral("\"limit\"") : QStringLiteral("\"LIMIT\"");
        d.t->exec(QStringLiteral("CREATE TABLE {DEMATLGR_COMM@%1} (CLIENTTO VARCHAR(20), DDATE DATE, SCRIPCD VARCHAR(20), "
                                 "CREDIT NUMERIC(18,4), DEBIT NUMERIC(18,4), TRXTYPE VARCHAR(2), TRX_FLAG VARCHAR(2), "
                                 "REMARK VARCHAR(50), EXCHANGE VARCHAR(10))").arg(link));
        d.t->exec(QStringLiteral("CREATE TABLE {RATEFILE@%1} (RATE_CODE VARCHAR(20), RDATE DATE, CLOS NUMERIC(18,4))").arg(link));
        d.t->exec(QStringLiteral("CREATE TABLE {CLGRATE@%1} (CLG_SCRIPCD VARCHAR(20), CDATE DATE, CLG_RATE NUMERIC(18,4))").arg(link));
        d.t->exec(QStringLiteral("CREATE TABLE {PLEDGECHARGES@%1} (FIRMNUMBER VARCHAR(20), OOWNCODE VARCHAR(20), DTOFTRAN DATE, "
                                 "PER NUMERIC(18,6), FLAT_C NUMERIC(14,2), MIN_C NUMERIC(14,2), MAX_C NUMERIC(14,2), %2 NUMERIC(14,2), "
                                 "FIXPERMONTH NUMERIC(14,2))").arg(link, limit));
        auto ledger = [&](const char *client, const char *scrip, const char *qty, const char *type, const char *flag, const char *remark) {
            d.t->exec(QStringLiteral("INSERT INTO {DEMATLGR_COMM@%1} (CLIENTTO, DDATE, SCRIPCD, CREDIT, DEBIT, TRXTYPE, TRX_FLAG, REMARK, EXCHANGE) "
                                     "VALUES (?, ?, ?, ?, 0, ?, ?, ?, 'NSE')").arg(link),
                      {QString::fromLatin1(client), d.day, QString::fromLatin1(scrip), test::money(qty), QString::fromLatin1(type),
                       QString::fromLatin1(flag), QString::fromLatin1(remark)});
        };
        ledger("A001", "INE001", "10", "B", "", "");        // closing price 999
        ledger("A001", "INE002", "100", "B", "", "");       // clearing rate only: 500
        ledger("A001", "INE003", "5", "B", "", "");         // no price at all
        ledger("A001", "INE001", "7", "B", "", "CORP ACTION");
        ledger("B002", "INE001", "1", "M", "R", "");        // pledge and re-pledge both: counts twice
        ledger("B002", "INE001", "1", "R", "", "");
        ledger("POOL1", "INE001", "1", "M", "", "");
        d.t->exec(QStringLiteral("INSERT INTO {RATEFILE@%1} (RATE_CODE, RDATE, CLOS) VALUES ('INE001', ?, 999), ('INE001', ?, 1)").arg(link),
                  {d.previous, d.day.addDays(1)});
        d.t->exec(QStringLiteral("INSERT INTO {CLGRATE@%1} (CLG_SCRIPCD, CDATE, CLG_RATE) VALUES ('INE002', ?, 500)").arg(link), {d.previous});
        QCOMPARE(refusalOf([&] { ShowCharges(d.db(), d.request(kPledgeCharge)); }), QStringLiteral("Charges is not Defined: A001"));
        d.t->exec(QStringLiteral("INSERT INTO {PLEDGECHARGES@%1} (FIRMNUMBER, OOWNCODE, DTOFTRAN, PER, FLAT_C, MIN_C, %2) "
                                 "VALUES ('IN3001', ' A001 ', ?, 0.025, 0, 0, 0)").arg(link, limit),
                  {QDate(2025, 1, 1)});
        const ChargeRun pledge = ShowCharges(d.db(), d.request(kPledgeCharge));
        QCOMPARE(pledge.rows.size(), 1);
        // 9,990 at 0.025% is 2.50 (the rate kept whole), 50,000 gives 12.50; no price, no charge.
        QCOMPARE(pledge.rows[0].total, dec("15"));
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT PER FROM {PLEDGE_DATEWISE} WHERE SCRIPCD = 'INE001'")).toString().toDouble(), 0.025);
        QVERIFY(d.t->scalar(QStringLiteral("SELECT CHRG_NEW FROM {PLEDGE_DATEWISE} WHERE SCRIPCD = 'INE003'")).isNull());
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PLEDGE_DATEWISE}")).toInt(), 3);

        const ChargeRun repledge = ShowCharges(d.db(), d.request(kRepledgeCharge), pledge.runId);
        QCOMPARE(repledge.rows.size(), 1);
        QCOMPARE(repledge.rows[0].client, QStringLiteral("B002"));
        QCOMPARE(repledge.rows[0].total, dec("6"));
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PLEDGE_TXN} WHERE RUNID = ?"), {pledge.runId}).toInt(), 0);
        ChargePosting p = d.posting(repledge.runId);
        p.typeText = kRepledgeCharge;
        QCOMPARE(PostCharges(d.db(), p).bills, 1);
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT DISTINCT GSTBILLNO FROM {PARTYTRN} WHERE TRN_TYPE = 'C'")).toString(),
                 QStringLiteral("PRPLG29JUN25/1"));   // B002 is dealt with from state 29
        QVERIFY(d.ledger().first().contains(QLatin1String("Being Pledge/ Re-pledge  Charge(16-06-2025 to 16-06-2025)-B002")));
    }

    void theScreenShowsCorrectsAndPosts()
    {
        ChargeDay d;
        d.rates("C003", "FIXPMONTH = 12.50");
        Session session = operatorOf(d, QStringLiteral("OP1"));
        ScopedRecorder rec;
        PLEDGE_TXN_COM form(session);
        auto *kit = form.findChild<ui::FormKit *>();
        kit->setText(QStringLiteral("Text4"), QStringLiteral("CLGCHG"));
        // Nothing to post before a Show.
        QVERIFY(!kit->guarded([&] { form.postCharges(); }));
        QCOMPARE(rec.last(), QStringLiteral("Press Show first: there are no charges to post."));
        QVERIFY(kit->guarded([&] { form.showCharges(); }));
        QCOMPARE(kit->text(QStringLiteral("Text6")), QStringLiteral("1"));
        ui::Grid *g = form.grid();
        QCOMPARE(g->rows(), 4);
        QCOMPARE(g->cellText(2, 2), QStringLiteral("B002"));
        if (qEnvironmentVariableIsSet("KOVRA_GRAB"))
            form.grab().save(QStringLiteral("/tmp/i53a/pledge_txn.png"));
        // A correction that is no amount is refused and nothing is stored.
        g->cells()->setData(g->cells()->index(1, 2), QStringLiteral("12,5x"), Qt::EditRole);
        QVERIFY(!kit->guarded([&] { form.postCharges(); }));
        QCOMPARE(rec.last(), QStringLiteral("The grid has changes not stored: press UPDATE first."));
        QVERIFY(!kit->guarded([&] { form.updateCharges(); }));
        QCOMPARE(rec.last(), QStringLiteral("Amount of B002 is not an amount: \"12,5x\""));
        g->cells()->setData(g->cells()->index(1, 2), QStringLiteral("20"), Qt::EditRole);
        QVERIFY(kit->guarded([&] { form.updateCharges(); }));
        QVERIFY(kit->guarded([&] { form.postCharges(); }));
        QCOMPARE(rec.last(), QStringLiteral("Posted Successfully\n3 charge bills posted"));
        QCOMPARE(Decimal::fromVariant(d.t->scalar(QStringLiteral("SELECT DEBIT FROM {PARTYTRN} WHERE PARTY_CD = 'B002' AND NARR LIKE 'CLEARING%'"))),
                 Decimal(20));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // Another operator posted the day's charges between this one's Show and
    // Posting: the posting deleted and replaced their bills without a word.
    // It is refused naming them and their bills stand; shown again, the
    // charges post, and post again over the operator's own posting.
    void aShowOvertakenByAnotherOperatorsPostingIsRefused()
    {
        ChargeDay d;
        d.rates("C003", "FIXPMONTH = 12.50");
        Session session = operatorOf(d, QStringLiteral("BELA"));
        ScopedRecorder rec;
        PLEDGE_TXN_COM form(session);
        auto *kit = form.findChild<ui::FormKit *>();
        kit->setText(QStringLiteral("Text4"), QStringLiteral("CLGCHG"));
        QVERIFY(kit->guarded([&] { form.showCharges(); }));
        {
            const db::ScopedClock at(QDateTime(d.day, QTime(11, 25, 49)));
            ChargePosting anita = d.posting(ShowCharges(d.db(), d.request()).runId);
            anita.user = QStringLiteral("anita");
            PostCharges(d.db(), anita);
        }
        const QStringList anitas = d.ledger();
        QVERIFY(!kit->guarded([&] { form.postCharges(); }));
        QCOMPARE(rec.last(), QStringLiteral("NSE 16-06-2025 was charged transaction charges by ANITA on 16-06-2025 at 11:25:49 since the "
                                            "question: nothing was posted. Show the charges to look at them first; post again only to replace them."));
        QCOMPARE(rec.shown.last().title, QStringLiteral("Validate"));
        QCOMPARE(d.ledger(), anitas);
        QVERIFY(kit->guarded([&] { form.showCharges(); }));
        for (int i = 0; i < 2; ++i) {
            QVERIFY(kit->guarded([&] { form.postCharges(); }));
            // whose bills were replaced: ANITA's, then this operator's own
            QCOMPARE(rec.last(), QStringLiteral("Posted Successfully\n2 charge bills posted, 2 earlier bills replaced (posted by %1)")
                                     .arg(i == 0 ? QStringLiteral("ANITA on 16-06-2025 at 11:25:49") : QStringLiteral("BELA on 16-06-2025 at 10:30:00")));
        }
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE USERID <> 'BELA'")).toInt(), 0);
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }
};

KOVRA_TEST(PledgeChargesTest)
#include "PledgeChargesTest.moc"
