#include "BillingFixture.h"
#include "TestMain.h"

#include "billing/BillChecks.h"
#include "billing/BillRun.h"
#include "billing/OfflineCharges.h"
#include "db/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace kovra;
using namespace kovra::billing;

namespace billruntest {

QString fixture(const QString &name)
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("billing/") + name);
}

// The posted ledger of a day, one line per row, in a stable order.
QStringList ledger(test::SmallDay &d)
{
    QStringList out;
    db::Query q = d.t->query(QStringLiteral("SELECT PARTY_CD, WDATE, BILLNO, DEBIT, CREDIT, NARR, ETAX_CLIENT, SCRIPCD FROM {PARTYTRN} "
                                            "ORDER BY BILLNO, PARTY_CD, NARR"));
    while (q.next())
        out << QStringLiteral("PARTYTRN %1 %2 %3 Dr %4 Cr %5 | %6 | %7 | %8")
                   .arg(q.text(0), q.date(1).toString(QStringLiteral("dd-MM-yyyy")), q.text(2), q.decimal(3).toFixed(2),
                        q.decimal(4).toFixed(2), q.text(5), q.text(6), q.text(7));
    db::Query s = d.t->query(QStringLiteral("SELECT CLIENTCODE, WDATE, BILLNO, DEBIT, CREDIT, BROK, NARR, SYMBOL, EXPIRYDATE "
                                            "FROM {CUSTOCKTRN} ORDER BY COALESCE(BILLNO, ' '), CLIENTCODE, EXPIRYDATE, NARR"));
    while (s.next())
        out << QStringLiteral("CUSTOCKTRN %1 %2 %3 Dr %4 Cr %5 Brok %6 | %7 | %8 %9")
                   .arg(s.text(0), s.date(1).toString(QStringLiteral("dd-MM-yyyy")), s.text(2), s.decimal(3).toFixed(2),
                        s.decimal(4).toFixed(2), s.decimal(5).toFixed(2), s.text(6), s.text(7),
                        s.date(8).toString(QStringLiteral("dd-MM-yyyy")));
    return out;
}

Decimal trial(test::SmallDay &d)
{
    Decimal sum;
    for (const char *table : {"PARTYTRN", "CUSTOCKTRN"})
        sum += Decimal::fromVariant(d.t->scalar(QStringLiteral("SELECT SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {%1}")
                                                    .arg(QLatin1String(table))));
    return sum;
}

class BillRunTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSmallDayPostsTheHandCheckedLedger()
    {
        test::SmallDay d;
        ScopedRecorder rec;
        const BillRunRequest r = d.request();
        const DayQuestions q = CheckDay(d.db(), r);
        QVERIFY(!q.refRateMissing);
        QVERIFY(q.clientsWithoutBrokerage.isEmpty());
        QVERIFY(!q.expiryTradesToo);
        const DayOutcome out = PostDay(d.db(), r);
        QCOMPARE(out.message, QStringLiteral("BILL POSTED"));
        QCOMPARE(int(out.status), int(DayOutcome::Status::Posted));
        QCOMPARE(out.bills, 3);
        QCOMPARE(trial(d), Decimal());
        QFile golden(fixture(QStringLiteral("small_day_ledger.txt")));
        QVERIFY2(golden.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(golden.fileName()));
        QStringList expected;
        for (const QString &line : QString::fromUtf8(golden.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            expected.append(line.trimmed());
        QStringList got;
        for (const QString &line : ledger(d))
            got.append(line.trimmed());
        if (got != expected)
            qWarning().noquote() << got.join(QLatin1Char('\n'));
        QCOMPARE(got, expected);
        QVERIFY(rec.shown.isEmpty());
    }

    void theDayIsMarkedAndThePositionsCarried()
    {
        test::SmallDay d;
        QCOMPARE(int(PostDay(d.db(), d.request()).status), int(DayOutcome::Status::Posted));
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT DLYMTM FROM {DAYTASK} WHERE EXCHANGE = 'NSE' AND DDATE = ?"), {d.day}).toString(),
                 QStringLiteral("OK"));
        db::Query q = d.t->query(QStringLiteral("SELECT CLIENTCODE, TRADESTATUS, SECURITYNAME, TRN_QTY, TRADEPRICE, BUYSELLIND, "
                                                "TRN_SLNO FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND TRADESTATUS IN ('BF', 'CF') "
                                                "ORDER BY CLIENTCODE, TRADESTATUS, SECURITYNAME"),
                                 {d.day});
        QStringList rows;
        while (q.next()) {
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(q.text(0), q.text(1), q.text(2), q.decimal(3).toString(),
                                                            q.decimal(4).toString(), q.text(5));
            QVERIFY(q.integer(6) > 0);
        }
        QCOMPARE(rows, (QStringList{QStringLiteral("A001 BF FUTCURUSDINR26JUN2025 2 83.4 1"),
                                    QStringLiteral("A001 CF FUTCURUSDINR26JUN2025 -4 83.5 2"),
                                    QStringLiteral("B002 CF FUTCURUSDINR26JUN2025 5 83.5 1"),
                                    QStringLiteral("B002 CF FUTCURUSDINR29JUL2025 -2 83.8 2")}));
        // Every futures row of the day is flagged posted; the option is not the futures bill's.
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND INSTRUMENT_TYPE LIKE 'FUT%' "
                                            "AND COALESCE(POSTINGFLAG, 'N') <> 'Y'"), {d.day}).toInt(), 0);
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT POSTINGFLAG FROM {CUTRNMAST} WHERE INSTRUMENT_TYPE = 'OPTCUR'")).toString(), QString());
        // Brokerage of the day moved to the brokerage accounts.
        QCOMPARE(Decimal::fromVariant(d.t->scalar(QStringLiteral("SELECT CREDIT FROM {PARTYTRN} WHERE PARTY_CD = 'BROK'"))), Decimal(11));
        QCOMPARE(Decimal::fromVariant(d.t->scalar(QStringLiteral("SELECT DEBIT FROM {PARTYTRN} WHERE PARTY_CD = 'BROK2'"))), Decimal(4));
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBILL_LOG} WHERE STATUS = 'ADD'")).toInt(), 3);
        QVERIFY(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SCRIPSUMCUR}")).toInt() >= 4);
    }

    void reRunningReplacesExactly()
    {
        test::SmallDay d;
        PostDay(d.db(), d.request());
        QStringList first = d.snapshot();
        first.removeIf([](const QString &s) { return s.startsWith(QLatin1String("CUBILL_LOG")); });
        QCOMPARE(int(PostDay(d.db(), d.request()).status), int(DayOutcome::Status::Posted));
        QStringList second = d.snapshot();
        second.removeIf([](const QString &s) { return s.startsWith(QLatin1String("CUBILL_LOG")); });
        QCOMPARE(second, first);
        // The log keeps both runs: three bills added, cancelled, added again.
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBILL_LOG}")).toInt(), 9);
    }

    void deleteOnlyLeavesTheLedgerAsBefore()
    {
        test::SmallDay d;
        const QStringList before = d.snapshot();
        PostDay(d.db(), d.request());
        BillRunRequest del = d.request();
        del.deleteOnly = true;
        const DayOutcome out = PostDay(d.db(), del);
        QCOMPARE(int(out.status), int(DayOutcome::Status::Deleted));
        QCOMPARE(out.message, QStringLiteral("Posting Cancelled Successfully"));
        QStringList after = d.snapshot();
        after.removeIf([](const QString &s) {
            return s.startsWith(QLatin1String("CUBILL_LOG")) || s.startsWith(QLatin1String("SCRIPSUMCUR"))
                   || s.startsWith(QLatin1String("DAYTASK")) || s.startsWith(QLatin1String("CURRENT_STATUS"));
        });
        QCOMPARE(after, before);
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CURRENT_STATUS} WHERE STATUS = 'DELETION'")).toInt(), 1);
        PostDay(d.db(), del);
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CURRENT_STATUS} WHERE STATUS = 'DELETION'")).toInt(), 1);
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT DLYMTM FROM {DAYTASK}")).toString(), QString());
        // Posting again clears the notice.
        PostDay(d.db(), d.request());
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CURRENT_STATUS}")).toInt(), 0);
    }

    // A generated day of 150 clients and their trade rows whose cross-currency
    // rows take their rupee price from the day's reference rate (USDJPY's
    // near 12,600): a few hundred ledger lines of lakhs and crores, posting
    // the same bills on both engines. On SQLite the engine's sums of the
    // lines came 0.000001 off their decimal sums, and the day was refused
    // with "The bills do not balance: TRIAL DIFFERENCE 0.00"; and a rupee
    // price (a trade price times EURUSD's 1.0832, eight places) was rounded
    // to four on its first six, so that some clients' bills came up to 2.00
    // away from the server's.
    void aGeneratedDayBalancesOnBothEngines_data()
    {
        QTest::addColumn<int>("trades");
        QTest::addColumn<QStringList>("cross");
        QTest::addColumn<int>("bills");
        QTest::addColumn<QString>("net");
        QTest::newRow("EURUSD and USDJPY rows without their reference price were refused on SQLite")
            << 100 << QStringList{QStringLiteral("EURUSD"), QStringLiteral("USDJPY")} << 142 << "-492834921.58";
        QTest::newRow("USDJPY rows alone were refused on SQLite") << 100 << QStringList{QStringLiteral("USDJPY")} << 142 << "-497809882.3";
        QTest::newRow("EURUSD's rupee prices were rounded apart on SQLite")
            << 1000 << QStringList{QStringLiteral("EURUSD"), QStringLiteral("USDJPY")} << 150 << "-225445599.54";
    }
    void aGeneratedDayBalancesOnBothEngines()
    {
        QFETCH(int, trades);
        QFETCH(QStringList, cross);
        QFETCH(int, bills);
        QFETCH(QString, net);
        test::GeneratedDay d(150, trades, cross);
        const DayOutcome out = PostDay(d.db(), d.request());
        QCOMPARE(out.message, QStringLiteral("BILL POSTED"));
        QCOMPARE(out.bills, bills);
        QCOMPARE(out.netAmount.toString(), net);
        // The engine's sums of the ledger are the sums of its lines.
        for (const char *table : {"PARTYTRN", "CUSTOCKTRN"}) {
            Decimal lines;
            for (db::Query q = d.t->query(QStringLiteral("SELECT CREDIT, DEBIT FROM {%1}").arg(QLatin1String(table))); q.next();)
                lines += q.decimal(0) - q.decimal(1);
            QCOMPARE(Decimal::fromVariant(d.t->scalar(QStringLiteral("SELECT SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {%1}")
                                                          .arg(QLatin1String(table)))),
                     lines);
        }
    }

    // A client's bill past what its columns hold is refused on both engines
    // alike, naming the bill, the client, the column and the amount; nothing
    // of the day is kept. The server refused it with its own "numeric field
    // overflow" inside a line's text, and the company file posted it.
    void aBillPastItsColumnsIsRefusedNamingItsClient()
    {
        test::GeneratedDay d(5, 50, {});
        const QString client = d.t->scalar(QStringLiteral("SELECT MIN(CLIENTCODE) FROM {CUTRNMAST} WHERE TRADE_DATE = ?"), {d.day}).toString();
        d.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRADEPRICE = TRADEPRICE * 1000000, NETPRICE = NETPRICE * 1000000, "
                                 "TRN_QTY = TRN_QTY * 100, UNIT = UNIT * 100 "
                                 "WHERE CLIENTCODE = ? AND TRADE_DATE = ?"),
                  {client, d.day});
        const QStringList before = test::tableSnapshot(d.t);
        const DayOutcome out = PostDay(d.db(), d.request());
        QCOMPARE(out.status, DayOutcome::Status::Failed);
        // (a work column of the company file is wider than the bill's, and keeps fifteen digits)
        QVERIFY2(out.message.contains(QStringLiteral(" of %1").arg(client)), qPrintable(out.message));
        QVERIFY2(out.message.contains(QLatin1String(": column ")), qPrintable(out.message));
        QVERIFY2(out.message.contains(QLatin1String("is too large a number (the column holds"))
                     || out.message.contains(QLatin1String(db::DbError::kFileLimitReached)),
                 qPrintable(out.message));
        QVERIFY2(out.message.endsWith(QLatin1String("Nothing was posted.")), qPrintable(out.message));
        QVERIFY2(!out.message.contains(QLatin1String("overflow")), qPrintable(out.message));
        QCOMPARE(test::tableSnapshot(d.t), before);
    }

    // A run whose amount passes its column is refused in the same words on
    // both engines, naming the run's row (the bill, the line, the brokerage
    // of a closing row), its client, the column and the amount; nothing of
    // the day is kept. The server's words named neither column nor amount.
    void aRunPastAColumnIsRefusedAlike_data()
    {
        QTest::addColumn<QString>("billType");
        QTest::addColumn<QString>("scaled"); // B002's trades, made larger
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a ledger line past 14 digits before the point, closing a hundred times higher")
            << "DLYMTM" << "TRN_QTY = TRN_QTY * 100000000, UNIT = UNIT * 100000000"
            << "The ledger line \"Daily Future MTM Bill(NSECDS) - 16-06-2025\" of B002: column DEBIT: 4128280000000000 is too large a "
               "number (the column holds 18 digits, 4 after the point). Nothing was posted.";
        QTest::newRow("a bill line's turnover past 16 digits before the point")
            << "DLYMTM" << "TRN_QTY = TRN_QTY * 10000000000000, UNIT = UNIT * 10000000000000"
            << "The bill line of B002 for FUTCURUSDINR26JUN2025 (DLYMTM of 16-06-2025): column GROSSAMT: 4170000000000000000 is too "
               "large a number (the column holds 20 digits, 4 after the point). Nothing was posted.";
    }
    void aRunPastAColumnIsRefusedAlike()
    {
        QFETCH(QString, billType);
        QFETCH(QString, scaled);
        QFETCH(QString, refusal);
        test::SmallDay d;
        // (no brokerage or charges: amounts of few digits, which a company file keeps exactly)
        d.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET %1, TRN_BROK = 0 WHERE CLIENTCODE = 'B002'").arg(scaled));
        d.t->exec(QStringLiteral("UPDATE {TAXMASTER} SET FUTPER = 0, OPTPER = 0"));
        if (QByteArray(QTest::currentDataTag()).contains("hundred"))
            d.t->exec(QStringLiteral("UPDATE {CUDAILYPRICE} SET CLOSPRICE = 8340 WHERE CONTNAME = 'FUTCURUSDINR26JUN2025' AND WDATE = ?"), {d.day});
        const billing::BillRunRequest r = d.request(billType);
        CheckDay(d.db(), r);
        const QStringList before = d.snapshot();
        const DayOutcome out = PostDay(d.db(), r);
        QCOMPARE(out.status, DayOutcome::Status::Failed);
        QCOMPARE(out.message, refusal);
        QCOMPARE(d.snapshot(), before);
    }

    void aFailureAtAnyStatementLeavesThePreviousState()
    {
        test::SmallDay d;
        PostDay(d.db(), d.request());
        const QStringList before = d.snapshot();
        int failures = 0;
        for (int n = 1;; ++n) {
            d.db().failStatement(n);
            const DayOutcome out = PostDay(d.db(), d.request());
            d.db().failStatement(0);
            if (out.status == DayOutcome::Status::Posted)
                break;
            ++failures;
            QCOMPARE(int(out.status), int(DayOutcome::Status::Failed));
            QVERIFY2(out.message.contains(QStringLiteral(" at Line No: ")), qPrintable(out.message));
            QCOMPARE(d.snapshot(), before);
            QCOMPARE(db::Database::openTransactions(), 0);
        }
        QVERIFY(failures > 50);
    }

    void aSingleClientRunTouchesThatClientOnly()
    {
        test::SmallDay d;
        PostDay(d.db(), d.request());
        const QStringList all = ledger(d);
        BillRunRequest one = d.request();
        one.client = QStringLiteral("B002");
        one.deleteOnly = true;
        QCOMPARE(int(PostDay(d.db(), one).status), int(DayOutcome::Status::Deleted));
        QStringList rest = all;
        rest.removeIf([](const QString &l) { return l.contains(QLatin1String("B002")) || l.contains(QLatin1String("Brokerage for the day"))
                                                    || l.contains(QLatin1String("Trf. To Brokerage")); });
        QStringList after = ledger(d);
        const QStringList transfer = after.filter(QRegularExpression(QStringLiteral("Brokerage for the day|Trf. To Brokerage")));
        after.removeIf([](const QString &l) { return l.contains(QLatin1String("Brokerage for the day")) || l.contains(QLatin1String("Trf. To Brokerage")); });
        QCOMPARE(after, rest);
        // The other clients' brokerage stays transferred: A001's 4 and C003's
        // -4; only B002's 7 leaves. Before, the whole day's transfer went.
        QCOMPARE(transfer, (QStringList{
                               QStringLiteral("PARTYTRN BROK 17-06-2025 Brok.Trf Dr 0.00 Cr 4.00 | Brokerage for the day(NSE) |  | FUTBRK"),
                               QStringLiteral("PARTYTRN BROK2 17-06-2025 Brok.Trf Dr 4.00 Cr 0.00 | Brokerage for the day(NSE) |  | FUTBRK"),
                               QStringLiteral("CUSTOCKTRN BROK 17-06-2025  Dr 4.00 Cr 0.00 Brok 0.00 | Trf. To Brokerage A/c |  "),
                               QStringLiteral("CUSTOCKTRN BROK2 17-06-2025  Dr 0.00 Cr 4.00 Brok 0.00 | Trf. To Brokerage A/c |  ")}));
        // The exchange's day flag is reset by one client's cancel too (before, it stayed "OK").
        QVERIFY(d.t->scalar(QStringLiteral("SELECT DLYMTM FROM {DAYTASK}")).isNull());
        // B002 alone again: its bill back, the day still balanced, the trial of its own run 0.
        one.deleteOnly = false;
        const DayOutcome out = PostDay(d.db(), one);
        QCOMPARE(out.message, QStringLiteral("BILL POSTED"));
        QCOMPARE(out.bills, 1);
        QCOMPARE(ledger(d), all);
        QCOMPARE(trial(d), Decimal());
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT DLYMTM FROM {DAYTASK}")).toString(), QStringLiteral("OK"));
    }

    void theBranchOfBillsAndLinesWithoutGst_data()
    {
        QTest::addColumn<bool>("newSystem");
        QTest::addColumn<QString>("branch");
        QTest::newRow("set-based: the client's branch") << true << "B29";
        // Before, the client-by-client bill and its lines carried the branch without GST.
        QTest::newRow("client by client: none without GST") << false << "-";
    }
    void theBranchOfBillsAndLinesWithoutGst()
    {
        QFETCH(bool, newSystem);
        QFETCH(QString, branch);
        test::SmallDay d;
        d.t->exec(QStringLiteral("DELETE FROM {STAXMST}"));
        BillRunRequest r = d.request();
        r.newSystem = newSystem;
        QCOMPARE(PostDay(d.db(), r).message, QStringLiteral("BILL POSTED"));
        auto text = [&](const QString &sql) {
            const QVariant v = d.t->scalar(sql);
            return v.isNull() ? QStringLiteral("-") : v.toString();
        };
        QCOMPARE(text(QStringLiteral("SELECT BRCODE FROM {CUBILL} WHERE CLIENTID = 'B002'")), branch);
        QCOMPARE(text(QStringLiteral("SELECT MAX(BRCODE) FROM {PARTYTRN} WHERE BILLNO = 'DLYMTM/B002-1606'")), branch);
        QCOMPARE(text(QStringLiteral("SELECT MAX(CLIENT_STATECD) FROM {PARTYTRN} WHERE BILLNO = 'DLYMTM/B002-1606'")), QStringLiteral("-"));
        QCOMPARE(trial(d), Decimal());
    }

    void aSplitTax4KeepsTheServiceTaxesOnStampAndTransactionCharge_data()
    {
        QTest::addColumn<bool>("newSystem");
        QTest::newRow("set-based") << true;
        QTest::newRow("client by client") << false;
    }
    void aSplitTax4KeepsTheServiceTaxesOnStampAndTransactionCharge()
    {
        QFETCH(bool, newSystem);
        test::SmallDay d;
        // B002's TAX4 (0.01 %: 58.44) contains its stamp (2) and transaction
        // charge (20.45); both carry service tax at 18 %, and the SBC cess of
        // 0.5 % is charged on the bill's service taxes.
        d.t->exec(QStringLiteral("UPDATE {CUPARA} SET STAXPER = 18, STAXTURN_ACTIVATE = 'Y', STAXTURN_CONTROL = 'STXTURN', "
                                 "TAX4CONTROL = 'TAX4AC', SBCCONTROLCODE = 'SBC', SBCAPPDATE = ?"),
                  {QDate(2015, 11, 15)});
        d.t->exec(QStringLiteral("INSERT INTO {SBCSTAXMST} (EXCHANGE, SBCTAXTYPE, DATEFROM, DATETO, SBCTAXPER) VALUES ('NSE', 'SBC', ?, ?, 0.5)"),
                  {QDate(2015, 1, 1), QDate(2050, 12, 31)});
        d.t->exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', 'STAMPDT', ?, ?, 18), "
                                 "('NSE', 'TRXN', ?, ?, 18)"),
                  {QDate(2017, 7, 1), QDate(2050, 12, 31), QDate(2017, 7, 1), QDate(2050, 12, 31)});
        d.t->exec(QStringLiteral("INSERT INTO {TAXMASTER} (EXCHANGE, TAXTYPE, CLIENTCD, CODETYPE, DATEFROM, DATETO, FUTPER, SEP_TAX4) "
                                 "VALUES ('NSE', 'TAX4', 'B002', 'CLIENT', ?, ?, 0.01, '110')"),
                  {QDate(2000, 1, 1), QDate(2050, 12, 31)});
        d.t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET TAX4APPLIED = 'C' WHERE PARTY_CD = 'B002'"));
        BillRunRequest r = d.request();
        r.newSystem = newSystem;
        QCOMPARE(PostDay(d.db(), r).message, QStringLiteral("BILL POSTED"));
        auto bill = [&](const char *column) {
            return Decimal::fromVariant(
                d.t->scalar(QStringLiteral("SELECT %1 FROM {CUBILL} WHERE BILLNO = 'DLYMTM/B002-1606'").arg(QLatin1String(column))));
        };
        QCOMPARE(bill("CONTROL_STAMP"), Decimal(2));
        QCOMPARE(bill("CONTROL_TRNX"), Decimal::fromString(QStringLiteral("20.45")));
        QCOMPARE(bill("STAMP"), Decimal());
        QCOMPARE(bill("NSETAX"), Decimal());
        // Before, the split zeroed both service taxes, and with them their
        // share of the cess, of the net amount and their ledger lines.
        QCOMPARE(bill("STAX_STAMP"), Decimal::fromString(QStringLiteral("0.36")));
        QCOMPARE(bill("STAX_TURN"), Decimal::fromString(QStringLiteral("3.68")));
        QCOMPARE(bill("STAX"), Decimal::fromString(QStringLiteral("1.26")));
        QCOMPARE(bill("SBC_STAX"), Decimal::fromString(QStringLiteral("0.15")));      // (1.26 + 3.68 + 0.36) x 0.5 / 18
        QCOMPARE(bill("NETAMT"),
                 bill("GROSSAMT") - bill("STAX") - bill("BROK") - bill("STAX_TURN") - bill("STAX_STAMP") - bill("TAX1")
                     - bill("STAX_TAX1") - bill("TAX4") - bill("SBC_STAX") - bill("CGST") - bill("SGST") - bill("IGST"));
        auto line = [&](const char *narr) {
            return Decimal::fromVariant(d.t->scalar(QStringLiteral("SELECT SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {PARTYTRN} "
                                                                   "WHERE BILLNO = 'DLYMTM/B002-1606' AND NARR LIKE ?"),
                                                    {QVariant(QString::fromLatin1(narr) + QLatin1Char('%'))}));
        };
        QCOMPARE(line("STAX on Oth. Chrg for "), Decimal::fromString(QStringLiteral("0.36")));
        QCOMPARE(line("STAX on T.TAX for "), Decimal::fromString(QStringLiteral("3.68")));
        QCOMPARE(trial(d), Decimal());
    }

    // The SBC cess of the daily bill takes the rate rows of the bill's own
    // exchange: a row entered for MCX alone charges no NSE bill (it charged
    // 0.5 % of the service taxes and posted its ledger lines).
    void cessOfTheDailyBillTakesItsExchangesRate_data()
    {
        QTest::addColumn<bool>("newSystem");
        QTest::addColumn<QString>("rowExchange");
        QTest::addColumn<QString>("sbc");
        QTest::addColumn<int>("sbcLines");
        for (bool newSystem : {true, false}) {
            const char *way = newSystem ? "all clients at once" : "client by client";
            QTest::addRow("NSE row, %s", way) << newSystem << "NSE" << "0.02" << 3;
            QTest::addRow("MCX row only, %s", way) << newSystem << "MCX" << "0" << 0;
        }
    }
    void cessOfTheDailyBillTakesItsExchangesRate()
    {
        QFETCH(bool, newSystem);
        QFETCH(QString, rowExchange);
        QFETCH(QString, sbc);
        QFETCH(int, sbcLines);
        test::SmallDay d;
        d.t->exec(QStringLiteral("UPDATE {CUPARA} SET STAXPER = 18, SBCCONTROLCODE = 'SBC', SBCAPPDATE = ?"), {QDate(2015, 11, 15)});
        d.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('SBC', 'SBC')"));
        d.t->exec(QStringLiteral("INSERT INTO {SBCSTAXMST} (EXCHANGE, SBCTAXTYPE, DATEFROM, DATETO, SBCTAXPER) VALUES (?, 'SBC', ?, ?, 0.5)"),
                  {rowExchange, QDate(2015, 1, 1), QDate(2050, 12, 31)});
        BillRunRequest r = d.request();
        r.newSystem = newSystem;
        QCOMPARE(PostDay(d.db(), r).message, QStringLiteral("BILL POSTED"));
        auto bill = [&](const char *column) {
            return Decimal::fromVariant(
                d.t->scalar(QStringLiteral("SELECT %1 FROM {CUBILL} WHERE BILLNO = 'DLYMTM/A001-1606'").arg(QLatin1String(column))));
        };
        QCOMPARE(bill("SBC_STAX"), Decimal::fromString(sbc));
        Decimal charges;
        for (const char *c : {"STAX", "BROK", "NSETAX", "STAMP", "STAX_TURN", "STAX_STAMP", "TAX1", "STAX_TAX1", "TAX4", "SBC_STAX",
                              "CGST", "SGST", "IGST"})
            charges += bill(c);
        QCOMPARE(bill("NETAMT"), bill("GROSSAMT") - charges);
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE PARTY_CD = 'SBC'")).toInt(), sbcLines);
        QCOMPARE(trial(d), Decimal());
    }

    // A001's bill computes a stamp of 30 under a cap of 50 while its other
    // bill of the day (the option bill beside the daily bill, the daily bill
    // beside the option bill) already carries 30, 50 or 70. Built all
    // clients at once, the day's bills share the cap whatever their type,
    // and the bill may go below 0; the stamp by state of that run takes the
    // same cap (it took the cap of the bills built client by client, so
    // 30). Client by client, the cap holds per bill, or with the combined cap
    // for the bills of earlier types only, never below 0.
    void stampCapOfEachRun_data()
    {
        QTest::addColumn<QString>("billType");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("billed");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("staxStamp");
        const QList<std::array<const char *, 3>> shared = {{"30", "20", "2"}, {"50", "0", "0"}, {"70", "-20", "-2"}};
        for (const char *type : {"DLYMTM", "OPTDLY"}) {
            for (const char *way : {"all clients at once", "all clients at once, by state"})
                for (const auto &[billed, stamp, stax] : shared)
                    QTest::addRow("%s %s, %s billed", type, way, billed) << type << way << billed << stamp << stax;
            for (const char *way : {"client by client", "client by client, by state"})
                for (const auto &row : shared)
                    QTest::addRow("%s %s, %s billed", type, way, row[0]) << type << way << row[0] << "30" << "3";
        }
        // The combined cap counts the bills of the types before: none before
        // the daily bill; the daily bill before the option bill.
        for (const auto &row : shared)
            QTest::addRow("DLYMTM client by client, combined cap, %s billed", row[0]) << "DLYMTM" << "combined" << row[0] << "30" << "3";
        QTest::newRow("OPTDLY client by client, combined cap, 30 billed") << "OPTDLY" << "combined" << "30" << "20" << "2";
        QTest::newRow("OPTDLY client by client, combined cap, 50 billed") << "OPTDLY" << "combined" << "50" << "0" << "0";
        QTest::newRow("OPTDLY client by client, combined cap, 70 billed") << "OPTDLY" << "combined" << "70" << "0" << "0";
    }
    void stampCapOfEachRun()
    {
        QFETCH(QString, billType);
        QFETCH(QString, way);
        QFETCH(QString, billed);
        QFETCH(QString, stamp);
        QFETCH(QString, staxStamp);
        test::SmallDay d;
        const bool option = billType == charges::kOptDly;
        // The daily bill: 333,350 of futures turnover at 0.009 %, not rounded
        // up; the option bill: 1,250 of premium at 2.4 %. The stamp by state:
        // the buying side, 249,900 at 0.012 % to the nearest rupee, and the
        // premium. Each 30.
        const bool byState = way.endsWith(QLatin1String("by state"));
        d.t->exec(QStringLiteral("UPDATE {TAXMASTER} SET FUTPER = ?, OPTPER = 2.4, MAX_TAX = 50 WHERE TAXTYPE = 'STAMP'"),
                  {byState ? QStringLiteral("0.012") : QStringLiteral("0.009")});
        d.t->exec(QStringLiteral("UPDATE {CUPARA} SET STAMPROUND = ?, MAX_STAMP_COMB_BILL = ?"),
                  {byState ? QStringLiteral("Y") : QStringLiteral("N"),
                   way == QLatin1String("combined") ? QStringLiteral("Y") : QStringLiteral("N")});
        d.t->exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', 'STAMPDT', ?, ?, 10)"),
                  {QDate(2017, 7, 1), QDate(2050, 12, 31)});
        if (byState)
            d.t->exec(QStringLiteral("UPDATE {CUPARA} SET STAMP_BUY_STARTDATE = ?, STAMP_BUY_TYPE = 'C'"), {QDate(2020, 7, 1)});
        const QString other = option ? charges::kDlyMtm : charges::kOptDly;
        d.t->exec(QStringLiteral("INSERT INTO {CUBILL} (BDATE, CLIENTID, BILLNO, EXCHANGE, BILLTYPE, STAMP, NETAMT) "
                                 "VALUES (?, 'A001', ?, 'NSE', ?, ?, 0)"),
                  {d.day, QString(other + QStringLiteral("/A001-1606")), other, Decimal::fromString(billed).toString()});
        BillRunRequest r = d.request(billType);
        r.newSystem = way.startsWith(QLatin1String("all clients"));
        QCOMPARE(PostDay(d.db(), r).message, QStringLiteral("BILL POSTED"));
        auto bill = [&](const char *column) {
            return Decimal::fromVariant(d.t->scalar(QStringLiteral("SELECT %1 FROM {CUBILL} WHERE BILLNO = ?").arg(QLatin1String(column)),
                                                    {QString(billType + QStringLiteral("/A001-1606"))}));
        };
        QCOMPARE(bill("STAMP"), Decimal::fromString(stamp));
        QCOMPARE(bill("STAX_STAMP"), Decimal::fromString(staxStamp));
    }

    void checksRefuseTheDay_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("outside the financial year") << "UPDATE {CUPARA} SET FINYRTO = '2025-06-01'" << "Bill Date should be in Financial Year!";
        QTest::newRow("holiday") << "INSERT INTO {HOLIDAY} (HDATE, EXCHANGE, REASON) VALUES ('2025-06-16', 'NSE', 'x')"
                                 << "Billing Not Allowed on Sunday or Holiday!";
        QTest::newRow("no closing prices") << "DELETE FROM {CUDAILYPRICE}" << "Closing Rate Not Found for this date!";
        QTest::newRow("blank client") << "DELETE FROM {STAXMST};UPDATE {CUTRNMAST} SET CLIENTCODE = NULL WHERE TRADENO = 5003"
                                      << "Blank Client Codes exist in Transacrions!";
        QTest::newRow("blank client under GST: its settings are missing")
            << "UPDATE {CUTRNMAST} SET CLIENTCODE = NULL WHERE TRADENO = 5003" << "CODE is not Exist In Partymst_Fixes";
        QTest::newRow("contracts without a rate are named")
            << "DELETE FROM {CUDAILYPRICE} WHERE CONTNAME <> 'OPTCURUSDINR26JUN2025CE83'"
            << "Closing Rates Not Found For:FUTCURUSDINR26JUN2025, FUTCURUSDINR29JUL2025";
        QTest::newRow("a GST state missing") << "UPDATE {CUPARTYMST} SET GSTSTATECODE = NULL WHERE PAR_CODE = 'C003'"
                                             << "GST State Code not Defined in Client Master";
        QTest::newRow("a branch code missing") << "UPDATE {CUPARTYMST} SET BRANCHIND = NULL WHERE PAR_CODE = 'B002'"
                                               << "Branch Code is not Defined in Client Master";
        QTest::newRow("a branch missing from its master") << "UPDATE {CUPARTYMST} SET BRANCHIND = 'B99' WHERE PAR_CODE = 'B002'"
                                                          << "Branch Master is not Exist";
        QTest::newRow("a client row missing") << "DELETE FROM {STAXMST};DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'C003'"
                                              << "Client Master or its exchange settings missing for: C003";
        QTest::newRow("a client's exchange settings missing")
            << "DELETE FROM {STAXMST};DELETE FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'B002'"
            << "Client Master or its exchange settings missing for: B002";
        QTest::newRow("a contract of the day without a rate") << "DELETE FROM {CUDAILYPRICE} WHERE CONTNAME = 'FUTCURUSDINR29JUL2025'"
                                                              << "Closing Rates Not Found For:FUTCURUSDINR29JUL2025";
        QTest::newRow("a contract carried into the day without a rate")
            << "UPDATE {CUTRNMAST} SET SECURITYNAME = 'FUTCURUSDINR28AUG2025' WHERE TRADESTATUS = 'CF'"
            << "Closing Rates Not Found For:FUTCURUSDINR28AUG2025";
        QTest::newRow("turnover tax without its account") << "UPDATE {CUPARA} SET STAXTURN_ACTIVATE = 'Y'"
                                                          << "Control A/c for Stax on Trxn Tax is Missing in Parameters!";
        QTest::newRow("locked date") << "UPDATE {CUPARA} SET DATABLOCKDATE = '2025-06-30'"
                                     << "Data is Locked for this date! Contact ADMIN to Release Lock ";
    }
    void checksRefuseTheDay()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        test::SmallDay d;
        for (const QString &statement : change.split(QLatin1Char(';')))
            d.t->exec(statement);
        try {
            CheckDay(d.db(), d.request());
            QFAIL("the day must be refused");
        } catch (const DayRefusal &r) {
            QCOMPARE(r.text(), message);
            QCOMPARE(r.lockedDate(), message.startsWith(QLatin1String("Data is Locked")));
        }
    }

    void clientsWithTradesNotYetPricedAreListed()
    {
        test::SmallDay d;
        // A closed-out row and the clearing member's own trades never count.
        d.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET BROKRECAL = NULL WHERE TRADENO IN (5004, 5006)"));
        d.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRADESTATUS = 'CL' WHERE TRADENO = 5006"));
        d.trade("CM01", d.day, "11", "1", "83", "0", d.expiry, "FUTCURUSDINR26JUN2025", 5101);
        d.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET BROKRECAL = NULL WHERE CLIENTCODE = 'CM01'"));
        d.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, STAXMETHOD) VALUES ('CM01', 'NSE', 'Charge')"));
        d.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('CM01', 'Clearing')"));
        BillRunRequest r = d.request();
        QCOMPARE(CheckDay(d.db(), r).clientsWithoutBrokerage,
                 (QList<QPair<QString, QString>>{{QStringLiteral("B002"), QStringLiteral("Brokerage Not Defined/Calculated")}}));
        r.ignoreBrokerageCheck = true;
        QVERIFY(CheckDay(d.db(), r).clientsWithoutBrokerage.isEmpty());
    }

    void fiveContractsWithoutARateAreNamedToo()
    {
        test::SmallDay d;
        d.t->exec(QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE CONTNAME <> 'OPTCURUSDINR26JUN2025CE83'"));
        for (int i = 0; i < 3; ++i)
            d.trade("A001", d.day, "11", "1", "83", "1", d.expiry, qPrintable(QStringLiteral("FUTCURX%1").arg(i)), 6000 + i);
        try {
            CheckDay(d.db(), d.request());
            QFAIL("refused");
        } catch (const DayRefusal &r) {
            QCOMPARE(r.codes().size(), 5);
            QVERIFY(r.text().startsWith(QLatin1String("Closing Rates Not Found For:")));
        }
    }

    void anExpiryBillWaitsForTheDailyBill()
    {
        test::SmallDay d;
        d.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET EXPIRYDATE = TRADE_DATE WHERE SECURITYNAME = 'FUTCURUSDINR29JUL2025'"));
        try {
            CheckDay(d.db(), d.request(QStringLiteral("DLYEXP")));
            QFAIL("refused without the symbol's closing price");
        } catch (const DayRefusal &r) {
            QCOMPARE(r.text(), QStringLiteral("Closing Rates Not Found For:USDINR"));
        }
        d.t->exec(QStringLiteral("INSERT INTO {CUSYMBOLCLOSPRICE} (WDATE, SYMBOL, CLOSPRICE, EXCHANGE) VALUES (?, 'USDINR', 83.9, 'NSE')"),
                  {d.day});
        try {
            CheckDay(d.db(), d.request(QStringLiteral("DLYEXP")));
            QFAIL("refused before the daily bill");
        } catch (const DayRefusal &r) {
            QCOMPARE(r.text(), QStringLiteral("Position Should be Zero for Expiry Billing!"));
        }
        const DayQuestions q = CheckDay(d.db(), d.request());
        QVERIFY(q.expiryTradesToo);
        QCOMPARE(PostDay(d.db(), d.request()).message, QStringLiteral("BILL POSTED"));
        CheckDay(d.db(), d.request(QStringLiteral("DLYEXP")));
        const DayOutcome out = PostDay(d.db(), d.request(QStringLiteral("DLYEXP")));
        QCOMPARE(out.message, QStringLiteral("BILL POSTED"));
        QCOMPARE(out.bills, 1);
        // B002 bought 2 at 83.70; closed at 83.90: 400 less brokerage 2 and charges.
        const Decimal gross = Decimal::fromVariant(d.t->scalar(QStringLiteral("SELECT GROSSAMT FROM {CUBILL} WHERE BILLNO = 'DLYEXP/B002-1606'")));
        QCOMPARE(gross, Decimal(400));
        // The net line of an expiry bill carries the daily bill's script code
        // (before, its own bill type), its charge lines the bill type.
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT SCRIPCD FROM {PARTYTRN} WHERE BILLNO = 'DLYEXP/B002-1606' AND PARTY_CD = 'B002'")).toString(),
                 QStringLiteral("DLYMTM"));
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT SCRIPCD FROM {PARTYTRN} WHERE BILLNO = 'DLYEXP/B002-1606' AND PARTY_CD = 'TRXN'")).toString(),
                 QStringLiteral("DLYEXP"));
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRADESTATUS = 'CL'")).toInt(), 1);
        QCOMPARE(trial(d), Decimal());
        // The daily bill's carried rows of that contract were never written: it expired on the day.
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRADESTATUS = 'CF' AND EXPIRYDATE = TRADE_DATE")).toInt(), 0);
    }

    void rowsWithoutLotsOrRatesAreCompletedBeforeBilling()
    {
        test::SmallDay d;
        d.t->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT) "
                                 "VALUES ('NSE', 'FUTCUR', 'EURUSD', ?, 'FUTCUREURUSD26JUN2025', 1000)"),
                  {d.expiry});
        d.price(d.day, "FUTCUREURUSD26JUN2025", "1.0900");
        d.t->exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'EURUSD', 90)"), {d.day});
        d.t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE, TRADE_DATE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                                 "SECURITYNAME, TRN_QTY, TRADEPRICE, NETPRICE, TRN_BROK, TRADESTATUS, MULTIPLIER, BROKRECAL, TRADENO) "
                                 "VALUES ('A001', ?, 'NSE', 'FUTCUR', 'EURUSD', ?, 'FUTCUREURUSD26JUN2025', 2000, 1.0850, 1.0850, 0, "
                                 "'11', 1000, 'Y', 7001)"),
                  {d.day, d.expiry});
        QCOMPARE(PostDay(d.db(), d.request()).message, QStringLiteral("BILL POSTED"));
        db::Query q = d.t->query(QStringLiteral("SELECT REF_PRICE, UNIT FROM {CUTRNMAST} WHERE TRADENO = 7001"));
        QVERIFY(q.next());
        QCOMPARE(q.decimal(0), Decimal(90));
        QCOMPARE(q.decimal(1), Decimal(2));
        // Bought 2,000 at 1.0850 x 90 = 97.65, carried at 1.0900 x 90 = 98.10: 0.45 x 2,000 x 1,000 on top of 750.
        QCOMPARE(Decimal::fromVariant(d.t->scalar(QStringLiteral("SELECT GROSSAMT FROM {CUBILL} WHERE CLIENTID = 'A001'"))),
                 Decimal(900750));
        QCOMPARE(Decimal::fromVariant(d.t->scalar(QStringLiteral("SELECT UNIT FROM {CUTRNMAST_SUMM} WHERE SECURITYNAME = "
                                                                  "'FUTCUREURUSD26JUN2025' AND TRADESTATUS = '11'"))),
                 Decimal(2));
        QCOMPARE(trial(d), Decimal());
    }

    // A position in a contract the contract master lacks used to be carried
    // with a lot count made up from a lot of 1000; its count stays empty.
    void aContractTheMasterLacksCarriesNoLotCount()
    {
        test::SmallDay d;
        d.price(d.day, "FUTCURGBPINR29JUL2025", "105.10");
        d.t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE, TRADE_DATE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                                 "SECURITYNAME, TRN_QTY, TRADEPRICE, NETPRICE, TRN_BROK, TRADESTATUS, MULTIPLIER, BROKRECAL, TRADENO) "
                                 "VALUES ('B002', ?, 'NSE', 'FUTCUR', 'GBPINR', ?, 'FUTCURGBPINR29JUL2025', 1000, 105, 105, 0, "
                                 "'11', 1000, 'Y', 7002)"),
                  {d.day, d.nextExpiry});
        QCOMPARE(PostDay(d.db(), d.request()).message, QStringLiteral("BILL POSTED"));
        db::Query q = d.t->query(QStringLiteral("SELECT TRN_QTY, UNIT FROM {CUTRNMAST} WHERE TRADESTATUS = 'CF' "
                                                "AND SECURITYNAME = 'FUTCURGBPINR29JUL2025'"));
        QVERIFY(q.next());
        QCOMPARE(q.decimal(0), Decimal(-1000));
        QVERIFY(q.isNull(1));
        QVERIFY(d.t->scalar(QStringLiteral("SELECT UNIT FROM {CUTRNMAST_SUMM} WHERE TRADESTATUS = 'CF' "
                                           "AND SECURITYNAME = 'FUTCURGBPINR29JUL2025'")).isNull());
        // A contract the master knows still gets its count.
        QCOMPARE(Decimal::fromVariant(d.t->scalar(QStringLiteral("SELECT UNIT FROM {CUTRNMAST} WHERE TRADESTATUS = 'CF' "
                                                                  "AND CLIENTCODE = 'B002' AND SECURITYNAME = 'FUTCURUSDINR29JUL2025'"))),
                 Decimal(-2) / Decimal(1000));
    }

    // A run for one client used to complete the rates and lot counts of the
    // day's rows only when that client's own rows lacked them: the day's rows
    // of every client are completed, as a whole day's run completes them.
    void aSingleClientRunCompletesTheWholeDaysRows()
    {
        test::SmallDay d;
        d.t->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT) "
                                 "VALUES ('NSE', 'FUTCUR', 'EURUSD', ?, 'FUTCUREURUSD26JUN2025', 1000)"),
                  {d.expiry});
        d.price(d.day, "FUTCUREURUSD26JUN2025", "1.0900");
        d.t->exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'EURUSD', 90)"), {d.day});
        d.t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE, TRADE_DATE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                                 "SECURITYNAME, TRN_QTY, TRADEPRICE, NETPRICE, TRN_BROK, TRADESTATUS, MULTIPLIER, BROKRECAL, TRADENO) "
                                 "VALUES ('A001', ?, 'NSE', 'FUTCUR', 'EURUSD', ?, 'FUTCUREURUSD26JUN2025', 2000, 1.0850, 1.0850, 0, "
                                 "'11', 1000, 'Y', 7001)"),
                  {d.day, d.expiry});
        BillRunRequest one = d.request();
        one.client = QStringLiteral("B002");
        QCOMPARE(PostDay(d.db(), one).message, QStringLiteral("BILL POSTED"));
        db::Query q = d.t->query(QStringLiteral("SELECT REF_PRICE, UNIT FROM {CUTRNMAST} WHERE TRADENO = 7001"));
        QVERIFY(q.next());
        QCOMPARE(q.decimal(0), Decimal(90));
        QCOMPARE(q.decimal(1), Decimal(2));
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBILL}")).toInt(), 1);
    }

    // A trade of no quantity used to be summed with the buys; the day's
    // summary gives it a row of its own, beside the buys and the sells.
    void aTradeOfNoQuantityIsSummedOnItsOwn()
    {
        test::SmallDay d;
        d.trade("A001", d.day, "11", "0", "83.35", "0", d.expiry, "FUTCURUSDINR26JUN2025", 5008);
        QCOMPARE(PostDay(d.db(), d.request()).message, QStringLiteral("BILL POSTED"));
        db::Query q = d.t->query(QStringLiteral("SELECT TRN_QTY FROM {CUTRNMAST_SUMM} WHERE CLIENTCODE = 'A001' AND TRADESTATUS = '11' "
                                                "AND SECURITYNAME = 'FUTCURUSDINR26JUN2025' ORDER BY TRN_QTY"));
        QStringList quantities;
        while (q.next())
            quantities << q.decimal(0).toString();
        QCOMPARE(quantities, (QStringList{QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("3")}));
        QCOMPARE(trial(d), Decimal());
    }

    // A price of more places than the quick read takes has the engine sum
    // the day: the day's rows are marked all the same, whether the row was
    // marked by an earlier run (met before the marking) or not yet.
    void aDaySummedByTheEngineIsMarkedToo_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("not yet marked") << "";
        QTest::newRow("marked by an earlier run") << "Y";
    }
    void aDaySummedByTheEngineIsMarkedToo()
    {
        QFETCH(QString, before);
        test::SmallDay d;
        d.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRADEPRICE = 83.12345678, POSTINGFLAG = ? WHERE TRADENO = 5001"), {before});
        QCOMPARE(PostDay(d.db(), d.request()).message, QStringLiteral("BILL POSTED"));
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND INSTRUMENT_TYPE LIKE 'FUT%' "
                                            "AND COALESCE(POSTINGFLAG, 'N') <> 'Y'"), {d.day}).toInt(), 0);
        QCOMPARE(trial(d), Decimal());
    }

    // The trade table's planner figures are taken before a whole day's run
    // when they are missing or the table changed since, and not again when
    // nothing did.
    void theTradeTableIsMeasuredOnlyWhenItChanged()
    {
        test::SmallDay d;
        if (d.db().engine() != db::Engine::Postgres)
            QSKIP("SQLite keeps no planner figures to refresh");
        const QString table = d.db().table(QStringLiteral("CUTRNMAST"));
        auto measured = [&] {
            return d.t->scalar(QStringLiteral("SELECT pg_stat_get_analyze_count(CAST(? AS regclass))"), {table}).toInt();
        };
        const int before = measured();
        QCOMPARE(PostDay(d.db(), d.request()).message, QStringLiteral("BILL POSTED"));
        QCOMPARE(measured(), before + 1);
        QCOMPARE(PostDay(d.db(), d.request()).message, QStringLiteral("BILL POSTED"));
        QCOMPARE(measured(), before + 1);
        // An earlier day's import ten times the size of the table.
        d.db().exec(QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE, TRADE_DATE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                                   "SECURITYNAME, TRN_QTY, TRADEPRICE, TRADESTATUS) SELECT CLIENTCODE, ?, EXCHANGE, INSTRUMENT_TYPE, "
                                   "SYMBOL, EXPIRYDATE, SECURITYNAME, TRN_QTY, TRADEPRICE, TRADESTATUS FROM {CUTRNMAST}, "
                                   "generate_series(1, 200) WHERE TRADE_DATE = ?"),
                    {QDate(2025, 6, 2), d.day});
        QCOMPARE(PostDay(d.db(), d.request()).message, QStringLiteral("BILL POSTED"));
        QCOMPARE(measured(), before + 2);
        QCOMPARE(trial(d), Decimal());
    }

    void aChargeWithoutItsAccountRefusesTheDay()
    {
        test::SmallDay d;
        d.t->exec(QStringLiteral("UPDATE {CUPARA} SET TAX1CONTROL = NULL"));
        const QStringList before = d.snapshot();
        const DayOutcome out = PostDay(d.db(), d.request());
        QCOMPARE(int(out.status), int(DayOutcome::Status::Refused));
        QVERIFY2(out.message.startsWith(QLatin1String("TAX1 Control A/c is Missing in Parameters!")), qPrintable(out.message));
        QCOMPARE(d.snapshot(), before);
    }

    void rangeOfDates()
    {
        test::SmallDay d;
        d.price(QDate(2025, 6, 17), "FUTCURUSDINR26JUN2025", "83.60");
        d.price(QDate(2025, 6, 17), "FUTCURUSDINR29JUL2025", "83.90");
        d.price(QDate(2025, 6, 18), "FUTCURUSDINR26JUN2025", "83.70");
        QCOMPARE(RangeDates(d.db(), QStringLiteral("NSE"), d.day, QDate(2025, 6, 20)),
                 (QList<QDate>{d.day, QDate(2025, 6, 17), QDate(2025, 6, 18)}));
        QList<DayOutcome> outcomes;
        for (const QDate &date : RangeDates(d.db(), QStringLiteral("NSE"), d.day, QDate(2025, 6, 20))) {
            BillRunRequest r = d.request();
            r.tradeDate = date;
            const DayDates dates = DatesOf(d.db(), r.exchange, date, r.billType, CompanySettings::defaults(), true);
            r.postingDate = dates.postingDate;
            r.previousDay = dates.previousDay;
            try {
                CheckDay(d.db(), r);
                outcomes.append(PostDay(d.db(), r));
            } catch (const DayRefusal &e) {
                DayOutcome o;
                o.date = date;
                o.status = DayOutcome::Status::Refused;
                o.message = e.text();
                outcomes.append(o);
                break;
            }
        }
        // The 18th lacks the July contract's price, carried from the 17th: refused, and said so.
        QCOMPARE(outcomes.size(), 3);
        QCOMPARE(int(outcomes.at(1).status), int(DayOutcome::Status::Posted));
        QCOMPARE(int(outcomes.at(2).status), int(DayOutcome::Status::Refused));
        const QString summary = RangeSummary(outcomes, false);
        QVERIFY(!summary.contains(QLatin1String("Bills Posted Successfully")));
        QVERIFY(summary.contains(QLatin1String("18-06-2025 refused: Closing Rates Not Found For:FUTCURUSDINR29JUL2025")));
        QCOMPARE(RangeSummary(outcomes.mid(0, 2), false),
                 QStringLiteral("Bills Posted Successfully\n%1 bills on 2 days, net amount %2")
                     .arg(outcomes.at(0).bills + outcomes.at(1).bills)
                     .arg((outcomes.at(0).netAmount + outcomes.at(1).netAmount).toFixed(2)));
        QVERIFY(!outcomes.at(0).netAmount.isZero());
        // The 17th brought the 16th's positions forward.
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRADE_DATE = '2025-06-17' AND TRADESTATUS = 'BF'")).toInt(), 3);
        QCOMPARE(trial(d), Decimal());
    }

    void aPositionOfAContractThatExpiredUnbilledWasDropped()
    {
        // A001 still holds one lot of a contract that expired on the 12th
        // without its expiry bill: it is brought forward and carried on,
        // and while it has no closing price the day is refused naming it.
        test::SmallDay d;
        const QDate expired(2025, 6, 12);
        d.trade("A001", d.previous, "CF", "-1", "83.10", "0", expired, "FUTCURUSDINR12JUN2025");
        const BillRunRequest r = d.request();
        try {
            CheckDay(d.db(), r);
            QFAIL("a carried contract without its closing price must be named");
        } catch (const DayRefusal &e) {
            QCOMPARE(e.text(), QStringLiteral("Closing Rates Not Found For:FUTCURUSDINR12JUN2025"));
        }
        d.price(d.day, "FUTCURUSDINR12JUN2025", "83.20");
        CheckDay(d.db(), r);
        QCOMPARE(PostDay(d.db(), r).message, QStringLiteral("BILL POSTED"));
        auto qty = [&](const char *status) {
            return Decimal::fromVariant(d.t->scalar(QStringLiteral("SELECT SUM(TRN_QTY) FROM {CUTRNMAST} WHERE TRADE_DATE = ? "
                                                                   "AND SECURITYNAME = 'FUTCURUSDINR12JUN2025' AND TRADESTATUS = ?"),
                                                    {d.day, QString::fromLatin1(status)}));
        };
        QCOMPARE(qty("BF"), Decimal(1));
        QCOMPARE(qty("CF"), Decimal(-1));
        QCOMPARE(trial(d), Decimal());
    }

    // Two operators worked out the day and both said yes: the second deleted
    // and replaced the first's bills without a word. A day another
    // operator billed since the question (the checks' questions asked before
    // the working, or the confirmation after it) is refused naming them, and
    // their bills stand.
    void aQuestionOvertakenByAnotherOperatorsBillsRefuses_data()
    {
        QTest::addColumn<QString>("billType");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("daily bills, confirmed") << QString(charges::kDlyMtm) << true;
        QTest::newRow("daily bills, asked before the working") << QString(charges::kDlyMtm) << false;
        QTest::newRow("expiry bills, confirmed") << QString(charges::kDlyExp) << true;
        QTest::newRow("option bills, confirmed") << QString(charges::kOptDly) << true;
    }
    void aQuestionOvertakenByAnotherOperatorsBillsRefuses()
    {
        QFETCH(QString, billType);
        QFETCH(bool, confirmed);
        test::SmallDay d;
        // (the expiry bills follow the day's daily bills)
        if (billType == charges::kDlyExp)
            QCOMPARE(int(PostDay(d.db(), d.request()).status), int(DayOutcome::Status::Posted));
        const std::unique_ptr<db::Database> other = d.t.openAnother();
        BillRunRequest anita = d.request(billType), bela = d.request(billType);
        anita.user = QStringLiteral("ANITA");
        bela.user = QStringLiteral("BELA");
        QStringList anitas;
        auto anitaPosts = [&] {
            const db::ScopedClock at(QDateTime(d.day, QTime(11, 25, 49)));
            QCOMPARE(int(PostDay(*other, anita).status), int(DayOutcome::Status::Posted));
            anitas = d.snapshot();
        };
        const DayQuestions asked = CheckDay(d.db(), bela);
        int questions = 0;
        ConfirmDay confirm;
        if (confirmed)
            confirm = [&](const DayOutcome &) {
                ++questions;
                anitaPosts();
                return true;
            };
        else
            anitaPosts();
        const DayOutcome out = PostDay(d.db(), bela, {}, confirm, asked.runsSoFar);
        QCOMPARE(questions, confirmed ? 1 : 0);
        QCOMPARE(out.message, QStringLiteral("NSE 16-06-2025 was billed by ANITA on 16-06-2025 at 11:25:49 since the question: "
                                             "nothing was posted. Look at the day's bills first; run it again only to replace them."));
        QCOMPARE(int(out.status), int(DayOutcome::Status::Refused));
        QCOMPARE(d.snapshot(), anitas);
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE USERID = 'BELA'")).toInt(), 0);
        // Asked again, the day posts over ANITA's bills.
        QCOMPARE(int(PostDay(d.db(), bela, {}, {}, CheckDay(d.db(), bela).runsSoFar).status), int(DayOutcome::Status::Posted));
    }

    void postingAndPreviousDates()
    {
        test::SmallDay d;
        // Friday 13-06-2025, one MTM day: the daily bill posts on Monday, the expiry bill one working day later.
        const auto daily = DatesOf(d.db(), QStringLiteral("NSE"), QDate(2025, 6, 13), charges::kDlyMtm, CompanySettings::defaults(), false);
        const auto expiry = DatesOf(d.db(), QStringLiteral("NSE"), QDate(2025, 6, 13), charges::kDlyExp, CompanySettings::defaults(), true);
        QCOMPARE(daily.postingDate, QDate(2025, 6, 16));
        QCOMPARE(expiry.postingDate, QDate(2025, 6, 17));
        QCOMPARE(daily.previousDay, QDate(2025, 6, 12));
        // A special session is the previous day only of the day the rule names
        // (before, 12-11-2023 was the previous day of 13-11-2023 too).
        QCOMPARE(DatesOf(d.db(), QStringLiteral("NSE"), QDate(2023, 11, 13), charges::kDlyMtm, CompanySettings::defaults(), false)
                     .previousDay,
                 QDate(2023, 11, 10));
        QCOMPARE(DatesOf(d.db(), QStringLiteral("NSE"), QDate(2019, 10, 28), charges::kDlyMtm, CompanySettings::defaults(), false)
                     .previousDay,
                 QDate(2019, 10, 27));
    }
};

KOVRA_TEST(BillRunTest)

} // namespace billruntest

#include "BillRunTest.moc"
