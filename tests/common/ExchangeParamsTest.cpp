/*
 * Checks the functions that read an exchange's settings from CUPARA: readers of one column,
 * switches that apply from a start date, and a loader that fills a whole ExchangeParams. The
 * database cases insert the rows they need, then compare what comes back for filled columns, empty
 * ones and absent rows. Some readers answer an absent row with a default and others refuse it. The
 * mail password is read without a database.
 */
#include "CommonFixture.h"
#include "TestMain.h"

#include "core/Refusal.h"

#include "common/ExchangeParams.h"

#include <QTest>

using namespace kovra;
using namespace kovra::test;

class ExchangeParamsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Readers of one column: the value of the row, the default of an empty
    // column, and a missing row answered with a default or refused.
    void readersAnswerTheRowOrTheirDefault()
    {
        TestDb t;
        prepareCommon(t);
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, DEFAULTEXCHANGE, COMCLGBANK, COMCMID, MTMDAYS, STAMPDUTYCONTROL, "
                               "TAX4CONTROL, FOLDERS, NSETRDID, NOT_CR_CONTRA, CONT_VOUNO) "
                               "VALUES ('NSE', 'MCX', 'HDFC01', 'CM001', 1, 'STAMP', 'TAX4', '/data/nse', '90001', 'Y', 'Y')"));
        // MCX gets a row with its other settings left empty and USE gets no row, which gives the
        // checks below their three states. Both rows name MCX as the default exchange, so that
        // answer does not show which row was read.
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, DEFAULTEXCHANGE) VALUES ('MCX', 'MCX')"));
        Database &db = t.db();
        QCOMPARE(GetDefaultExchange(db), QStringLiteral("MCX"));
        QCOMPARE(GetClearingBank(db, QStringLiteral("NSE")), QStringLiteral("HDFC01"));
        QCOMPARE(GetClearingMemberId(db, QStringLiteral("NSE")), QStringLiteral("CM001"));
        QCOMPARE(GetMtmDays(db, QStringLiteral("NSE")), 1);
        QCOMPARE(GetStampControl(db, QStringLiteral("NSE")), QStringLiteral("STAMP"));
        QCOMPARE(GetTax4Control(db, QStringLiteral("NSE")), QStringLiteral("TAX4"));
        QCOMPARE(GetImportFolder(db, QStringLiteral("NSE")), QStringLiteral("/data/nse"));
        QCOMPARE(GetTradingMemberId(db, QStringLiteral("NSE")), QStringLiteral("90001"));
        QCOMPARE(GetContVouNo(db, QStringLiteral("NSE")), QStringLiteral("Y"));

        // empty columns of an existing row
        QCOMPARE(GetClearingBank(db, QStringLiteral("MCX")), QString());
        QCOMPARE(GetMtmDays(db, QStringLiteral("MCX")), 0);
        QCOMPARE(GetContVouNo(db, QStringLiteral("MCX")), QStringLiteral("N"));
        // no row: defaults, or a refusal for the readers that need the row
        QCOMPARE(GetMtmDays(db, QStringLiteral("USE")), 0);
        QCOMPARE(GetContVouNo(db, QStringLiteral("USE")), QStringLiteral("N"));
        QCOMPARE(GetClearingMemberId(db, QStringLiteral("USE")), QString());
        QVERIFY_THROWS_EXCEPTION(Refusal, GetClearingBank(db, QStringLiteral("USE")));
        // Exchange codes match by case, so nse finds no row although NSE has one.
        QVERIFY_THROWS_EXCEPTION(Refusal, GetTax1Control(db, QStringLiteral("nse")));
        // the switch of the NSE row counts for every exchange
        QCOMPARE(GetNotCrContra(db), QStringLiteral("Y"));

        // nothing is cached: a change counts at the next call
        t->exec(QStringLiteral("UPDATE {CUPARA} SET MTMDAYS = 2 WHERE EXCHANGE = 'NSE'"));
        QCOMPARE(GetMtmDays(db, QStringLiteral("NSE")), 2);
        t->exec(QStringLiteral("DELETE FROM {CUPARA} WHERE EXCHANGE = 'NSE'"));
        // The MCX row is still there, yet the switch falls back to N, because it is looked up in
        // the NSE row alone.
        QCOMPARE(GetNotCrContra(db), QStringLiteral("N"));
    }

    void datedSettings_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("clearing");
        QTest::addColumn<QString>("house");
        QTest::addColumn<bool>("stamp");
        QTest::addColumn<QString>("stampType");
        // 29 February is the last day before the start on 1 March 2024, and the start day itself
        // already counts.
        QTest::newRow("day before the start") << QDate(2024, 2, 29) << false << "NSE" << false << "C";
        QTest::newRow("the start day") << QDate(2024, 3, 1) << true << "NCL" << true << "I";
        QTest::newRow("later") << QDate(2025, 1, 1) << true << "NCL" << true << "I";
    }
    void datedSettings()
    {
        QFETCH(QDate, date);
        QFETCH(bool, clearing);
        QFETCH(QString, house);
        QFETCH(bool, stamp);
        QFETCH(QString, stampType);
        TestDb t;
        prepareCommon(t);
        // the settings are read from the NSE row, whatever exchange asks
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, CLEARING_STARTDATE, CLEARING_HOUSE, STAMP_BUY_STARTDATE) "
                               "VALUES ('NSE', ?, 'NCL', ?)"),
                {QDate(2024, 3, 1), QDate(2024, 3, 1)});
        // Both outputs start with a value that no row expects, so the comparisons also prove that
        // they are written when the answer is false: NSE and C before the start.
        QString h = QStringLiteral("unset"), s = QStringLiteral("unset");
        QCOMPARE(CheckClearingHouse(t.db(), date, h), clearing);
        QCOMPARE(h, house);
        QCOMPARE(CheckStampBuyType(t.db(), date, s), stamp);
        QCOMPARE(s, stampType);
    }

    void datedSettingsWithoutStartDateNeverApply()
    {
        TestDb t;
        prepareCommon(t);
        QString h;
        QVERIFY_THROWS_EXCEPTION(Refusal, CheckClearingHouse(t.db(), QDate(2024, 1, 1), h));
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, CLEARING_HOUSE, STAMP_BUY_TYPE) VALUES ('NSE', 'NCL', 'B')"));
        // Without a start date even 2030 counts as before the start, and the stored NCL and B are
        // passed over for NSE and C. The absent row above was refused instead.
        QVERIFY(!CheckClearingHouse(t.db(), QDate(2030, 1, 1), h));
        QCOMPARE(h, QStringLiteral("NSE"));
        QVERIFY(!CheckStampBuyType(t.db(), QDate(2030, 1, 1), h));
        QCOMPARE(h, QStringLiteral("C"));
    }

    // An exchange without an effective date used to inherit the date and flag of the exchange loaded before.
    void loadFillsDefaultsAndNeverInheritsAnEffectDate()
    {
        TestDb t;
        prepareCommon(t);
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, STAXCD, VOUCHERFLAG, FOSTTONBILLEFFECTDATE, TAX1CONTROL, "
                               "BATCH_TIME_DAV, LOCAL_IP_DAV, RPTSIZE) VALUES ('NSE', 'ST01', 'n', ?, 'T1', '18:30', '10.0.0.5', 'Maximum')"),
                {QDate(2024, 10, 1)});
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, STAXPAY, STAXCD) VALUES ('MCX', NULL, NULL)"));
        // One struct goes through all the loads below, so a field that a load failed to reset
        // would carry the previous exchange's value into the comparisons.
        ExchangeParams p;
        LoadExchangeParams(t.db(), QStringLiteral("NSE"), p);
        QCOMPARE(p.StaxTurnActivate, QStringLiteral("N"));
        QCOMPARE(p.StaxCd, QStringLiteral("ST01"));
        QCOMPARE(p.StaxPay, QStringLiteral("ST01")); // empty STAXPAY falls back on STAXCD
        QVERIFY(p.VoucherFlag);                       // anything but "N", lower case included
        QCOMPARE(p.SttEffectDate, QStringLiteral("01-10-2024"));
        QVERIFY(p.SttEffectSet);
        QCOMPARE(p.Tax1Control, QStringLiteral("T1"));
        QCOMPARE(p.BatchTime, QStringLiteral("18:30"));
        QCOMPARE(p.LocalIpDav, QStringLiteral("10.0.0.5"));
        // The NSE row holds Maximum, but a load for one exchange leaves the report size empty; it
        // is filled by the load for All further down.
        QCOMPARE(p.RptSize, QString());

        LoadExchangeParams(t.db(), QStringLiteral("MCX"), p);
        QCOMPARE(p.StaxCd, QString());
        QCOMPARE(p.StaxPay, QString());
        QVERIFY(!p.VoucherFlag);
        // 0 replaces the 18:30 left by NSE, as the MCX row was inserted without a batch time.
        QCOMPARE(p.BatchTime, QStringLiteral("0"));
        QCOMPARE(p.SttEffectDate, QString());
        QVERIFY(!p.SttEffectSet);

        // "All" reads the report size only; any other spelling is an exchange
        LoadExchangeParams(t.db(), QStringLiteral("All"), p);
        QCOMPARE(p.RptSize, QStringLiteral("Maximum"));
        QCOMPARE(p.BatchTime, QStringLiteral("0"));
        // ALL finds no row and is refused; the copy shows that the refused load left the compared
        // fields as they were.
        const ExchangeParams before = p;
        QVERIFY_THROWS_EXCEPTION(Refusal, LoadExchangeParams(t.db(), QStringLiteral("ALL"), p));
        QCOMPARE(p.LocalIpDav, before.LocalIpDav);
        QCOMPARE(p.SttEffectDate, before.SttEffectDate);
    }

    void mailPasswordComesFromProtectedSettings()
    {
        // The password comes from an environment variable, which belongs to the whole process, so
        // it is removed again after the comparison.
        qputenv("KOVRA_SMTPPASSWORD", "s3cret");
        QCOMPARE(GetSmtpPassword(), QStringLiteral("s3cret"));
        qunsetenv("KOVRA_SMTPPASSWORD");
    }

private:
    using Database = db::Database;
};

KOVRA_TEST(ExchangeParamsTest)
#include "ExchangeParamsTest.moc"
