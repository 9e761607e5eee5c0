/*
 * Checks how ClientRecord turns stored client rows into the texts the form shows, what it proposes
 * when the form is cleared for a new client, and what it writes and reads about views and saves.
 * Most tests insert a nearly empty client A100, ask for its view and compare single entries of the
 * `party` and `fixes` maps. A missing entry and an empty one mean different things in these maps:
 * a missing one leaves the box as it is, an empty one clears it.
 */
#include "ClientFixture.h"
#include "TestMain.h"

#include "masters/ClientRecord.h"
#include "schema/AuditTables.h"

#include "core/DateText.h"

#include <QTest>

using namespace kovra;
using namespace kovra::masters;

namespace clientrecordtest {

using kovra::test::countOf;

// Passed as the fallback of value(), so that a key missing from the map shows up as this text and
// is not mistaken for an empty entry.
const QString kAbsent = QStringLiteral("<not set>");

// Stores client A100 with its code and at most one more column, then returns its NSE view. The
// column name is put into the SQL text and the value is bound. It adds no settings row. Call it
// once per database, because every call inserts A100 again.
ClientView showBare(db::Database &db, const QString &column = QString(), const QVariant &value = QVariant())
{
    if (column.isEmpty())
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE) VALUES ('A100')"));
    else
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, %1) VALUES ('A100', ?)").arg(column), {value});
    return ClientRecord::show(db, QStringLiteral("A100"), QStringLiteral("NSE"));
}


class ClientRecordTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nullColumnsShowTheirDefaults()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        const ClientView view = showBare(t.db());
        QVERIFY(view.found);
        // The client exists but has no {CUPARTYMST_FIXES} row, and the view reports the two
        // separately.
        QVERIFY(!view.hasSettings);
        // Columns missing from this table are expected to be empty, because defaults.value() gives
        // an empty text for them. NOMINEEFLAG is one blank, which is not the same as empty.
        const QMap<QString, QString> defaults = {
            {QStringLiteral("COUNTRY"), QStringLiteral("INDIA")}, {QStringLiteral("AC_TYPE"), QStringLiteral("Saving")},
            {QStringLiteral("CPFLAG"), QStringLiteral("Y")},      {QStringLiteral("NOMINEEFLAG"), QStringLiteral(" ")},
            {QStringLiteral("BROK_STRIKEPREM"), QStringLiteral("N")}, {QStringLiteral("CLTR_APPLY"), QStringLiteral("N")},
            {QStringLiteral("FATCA_FLAG"), QStringLiteral("N")},  {QStringLiteral("BROK_10_DISC"), QStringLiteral("N")},
            {QStringLiteral("TOT_APPLIED"), QStringLiteral("N")}, {QStringLiteral("POA"), QStringLiteral("N")},
            {QStringLiteral("POA_FUND"), QStringLiteral("N")},    {QStringLiteral("POA_SEC"), QStringLiteral("N")},
            {QStringLiteral("ACTIVEFLAG"), QStringLiteral("1111")},
        };
        // A coded list without a code shows its blank item (it used to keep the client shown before).
        const QStringList coded = {"OCCUPATION", "NATIONALITY", "UCCSTATECD", "UCCCOUNTRYCD", "GROSSINCOMERANGE", "PEP"};
        // The key is joined to both sides so that a failure names the column. Without it the
        // report would show just two values.
        for (auto it = view.party.begin(); it != view.party.end(); ++it)
            if (!coded.contains(it.key()))
                QCOMPARE(it.key() + QLatin1Char('=') + it.value(), it.key() + QLatin1Char('=') + defaults.value(it.key()));
        // Trimming accepts both forms of a blank item, a single space or an empty text. A key
        // missing from the view still fails, since kAbsent is not blank.
        for (const QString &c : coded)
            QVERIFY2(view.party.value(c, kAbsent).trimmed().isEmpty(), qPrintable(c));
    }

    void storedValuesShowAsTheFormShowsThem_data()
    {
        // `column` and `value` are what is stored, `field` and `shown` what is read. They name
        // different columns where one is derived from the other, as in the PAN cases.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date of birth") << "DOB" << QVariant(QDate(1980, 3, 5)) << "DOB" << "05-03-1980";
        // A stored zero is a real amount and shows as 0.00, unlike a null amount, which shows as
        // an empty box.
        QTest::newRow("zero adjustment") << "ADJUSTAMT" << QVariant(0) << "ADJUSTAMT" << "0.00";
        QTest::newRow("whole adjustment") << "ADJUSTAMT" << QVariant(1500) << "ADJUSTAMT" << "1500.00";
        QTest::newRow("negative adjustment") << "ADJUSTAMT" << QVariant(-2.5) << "ADJUSTAMT" << "-2.50";
        // The box takes six characters, so 1234567 loses its last digit.
        QTest::newRow("long pin code cut") << "PINCODE" << QVariant("1234567") << "PINCODE" << "123456";
        QTest::newRow("active 1010") << "ACTIVEFLAG" << QVariant("1010") << "ACTIVEFLAG" << "1010";
        // Short flags are filled with zeros on the right, so the digits given keep their
        // positions: "01" becomes 0100, not 0001.
        QTest::newRow("active 01 padded") << "ACTIVEFLAG" << QVariant("01") << "ACTIVEFLAG" << "0100";
        QTest::newRow("active 1 padded") << "ACTIVEFLAG" << QVariant("1") << "ACTIVEFLAG" << "1000";
        QTest::newRow("active 011 padded") << "ACTIVEFLAG" << QVariant("011") << "ACTIVEFLAG" << "0110";
        // The category is derived from the fourth letter of the PAN when none is stored:
        // ABCPX1234K has P there and gives Individual.
        QTest::newRow("PAN P: individual") << "ITAXNO" << QVariant("ABCPX1234K") << "UCICATG" << "Individual";
        QTest::newRow("PAN C: company") << "ITAXNO" << QVariant("ABCCX1234K") << "UCICATG" << "Company";
        QTest::newRow("PAN H: HUF") << "ITAXNO" << QVariant("ABCHX1234K") << "UCICATG" << "HUF";
        // A letter without a category leaves the entry present but empty; it is not dropped from
        // the view.
        QTest::newRow("PAN F: nothing") << "ITAXNO" << QVariant("ABCFX1234K") << "UCICATG" << "";
        QTest::newRow("stored category wins") << "UCICATG" << QVariant("NRI") << "UCICATG" << "NRI";
        QTest::newRow("occupation 99") << "OCCUPATION" << QVariant("99") << "OCCUPATION" << "99-Others (please specify)";
        QTest::newRow("occupation 4") << "OCCUPATION" << QVariant("4") << "OCCUPATION" << "4-Business";
        // A stored code the list lacks shows what a new client shows, blank or the
        // list's default (it used to show the raw code as if it had been chosen).
        QTest::newRow("occupation 0 shows blank") << "OCCUPATION" << QVariant("0") << "OCCUPATION" << " ";
        QTest::newRow("occupation 12 shows blank") << "OCCUPATION" << QVariant("12") << "OCCUPATION" << " ";
        // An unknown code and a null are treated differently here. Code 7 falls back to the list's
        // default, Indian, while a null nationality shows blank, as nullColumnsShowTheirDefaults
        // expects. The country list behaves the same way with India.
        QTest::newRow("nationality 7 shows Indian") << "NATIONALITY" << QVariant("7") << "NATIONALITY" << "1-Indian";
        QTest::newRow("nationality 2") << "NATIONALITY" << QVariant("2") << "NATIONALITY" << "2-Other (please specify)";
        QTest::newRow("state 99") << "UCCSTATECD" << QVariant("99") << "UCCSTATECD" << "99-Others (please specify)";
        QTest::newRow("state 37") << "UCCSTATECD" << QVariant("37") << "UCCSTATECD" << "37-Telangana";
        QTest::newRow("state 5") << "UCCSTATECD" << QVariant("5") << "UCCSTATECD" << "5-Bihar";
        QTest::newRow("country 85") << "UCCCOUNTRYCD" << QVariant("85") << "UCCCOUNTRYCD" << "85-India";
        // A country other than India used to show as India, and the next save wrote India over it.
        QTest::newRow("country 187 is the United Kingdom") << "UCCCOUNTRYCD" << QVariant("187") << "UCCCOUNTRYCD" << "187-United Kingdom";
        QTest::newRow("country 999 shows India") << "UCCCOUNTRYCD" << QVariant("999") << "UCCCOUNTRYCD" << "85-India";
        // A blank income is an empty text, whereas a blank occupation is a single space. The
        // comparison is exact, so the two cannot be swapped.
        QTest::newRow("income 0 shows blank") << "GROSSINCOMERANGE" << QVariant("0") << "GROSSINCOMERANGE" << "";
        QTest::newRow("income 9 shows blank") << "GROSSINCOMERANGE" << QVariant("9") << "GROSSINCOMERANGE" << "";
        QTest::newRow("income 6") << "GROSSINCOMERANGE" << QVariant("6") << "GROSSINCOMERANGE" << "6-More than Rs. 1 Crore";
        // Zero is a proper entry in this list, unlike in the occupation and income lists. The
        // blank after the hyphen is part of the text.
        QTest::newRow("PEP 0") << "PEP" << QVariant("0") << "PEP" << "0- Not a PEP";
    }

    void storedValuesShowAsTheFormShowsThem()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        test::TestDb t;
        test::prepareClientCompany(t.db());
        const ClientView view = showBare(t.db(), column, value);
        // The fallback makes the cases that expect an empty text fail if the key is missing
        // altogether.
        QCOMPARE(view.party.value(field, kAbsent), shown);
    }

    void settingsShowTheirNullDefaults()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE) VALUES ('A100')"));
        // NULL is written out for these columns because a column left out of an INSERT would take
        // its default from the schema, if it has one, and the view's own defaults would go
        // untested.
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, TAX4APPLIED, GST, INTAPPL, STAXSTAMPFLAG, "
                               "TAX1APPLIED) VALUES ('A100', 'NSE', NULL, NULL, NULL, NULL, NULL)"));
        const ClientView view = ClientRecord::show(t.db(), QStringLiteral("A100"), QStringLiteral("NSE"));
        QVERIFY(view.hasSettings);
        QCOMPARE(view.fixes.value(QStringLiteral("BROKERAGEMETHOD")), QStringLiteral("Charge"));
        QCOMPARE(view.fixes.value(QStringLiteral("BROKUPTODECIMAL")), QStringLiteral("2"));
        // The tax switches do not share one default: a null TAX4APPLIED shows N, a null
        // TAX1APPLIED shows C.
        QCOMPARE(view.fixes.value(QStringLiteral("TAX4APPLIED")), QStringLiteral("N"));
        QCOMPARE(view.fixes.value(QStringLiteral("TAX1APPLIED")), QStringLiteral("C"));
        QCOMPARE(view.fixes.value(QStringLiteral("CL_ENABLED")), QStringLiteral("Y"));
        QCOMPARE(view.fixes.value(QStringLiteral("EXPFLAG")), QStringLiteral("N"));
        QCOMPARE(view.fixes.value(QStringLiteral("SLABVSSHARING")), QStringLiteral("N"));
        // A null status date gives no entry at all, so the box is left as it is and not cleared.
        QVERIFY(!view.fixes.contains(QStringLiteral("ACSTATUSDATE")));
        // Another exchange without a row touches nothing.
        QVERIFY(ClientRecord::show(t.db(), QStringLiteral("A100"), QStringLiteral("MCX")).fixes.isEmpty());
        // An unknown client is reported through `found`; show() does not throw for it.
        QVERIFY(!ClientRecord::show(t.db(), QStringLiteral("NONE"), QStringLiteral("NSE")).found);
    }

    void clearingProposesTheDefaultsOfANewClient()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        // The company's defaults for new clients. Values such as 'Pay' and '3' differ on purpose
        // of the test from the "Charge" and "2" that a null setting shows, so a match below proves
        // that this row was read.
        t->exec(QStringLiteral("INSERT INTO {ACFIXES} (BROKMETHOD, BROKDEC, STAXMETHOD, TRNFEE, STAMPDTAPP, CONTNOTE, MARGPOSTAPP, "
                               "INT_CAL, STAX_STAMP, CMACCOUNT, DMACCOUNT) VALUES ('Pay', '3', 'Ignore', 'N', 'P', 'N', 'Y', 'Y', "
                               "'C', NULL, 'N')"));
        // The day is handed in, so the proposed dates can be compared with a fixed text: 16 June
        // 2025 becomes 16-06-2025 for both the introduction and the status date.
        const ClientView view = ClientRecord::cleared(t.db(), QStringLiteral("A100"), QDate(2025, 6, 16));
        const QString today = QStringLiteral("16-06-2025");
        QCOMPARE(view.party.value(QStringLiteral("BRANCHIND")), QStringLiteral("HO"));
        QCOMPARE(view.party.value(QStringLiteral("INTRODATE")), today);
        QCOMPARE(view.party.value(QStringLiteral("UCCCOUNTRYCD")), QStringLiteral("85-India"));
        QCOMPARE(view.party.value(QStringLiteral("FATCA_FLAG")), QStringLiteral("Y"));
        // The name has to be present and empty, which clears the box of the client shown before.
        // With kAbsent as the fallback, a missing entry would not pass.
        QCOMPARE(view.party.value(QStringLiteral("PAR_NAME"), kAbsent), QString());
        // This switch is missing from the view, so the form keeps its present state.
        QVERIFY(!view.party.contains(QStringLiteral("BROK_STRIKEPREM")));
        // The company table uses other column names than the client's settings: BROKMETHOD arrives
        // as BROKERAGEMETHOD, BROKDEC as BROKUPTODECIMAL, INT_CAL as INTAPPL and STAX_STAMP as
        // STAXSTAMPFLAG.
        QCOMPARE(view.fixes.value(QStringLiteral("BROKERAGEMETHOD")), QStringLiteral("Pay"));
        QCOMPARE(view.fixes.value(QStringLiteral("BROKUPTODECIMAL")), QStringLiteral("3"));
        QCOMPARE(view.fixes.value(QStringLiteral("INTAPPL")), QStringLiteral("Y"));
        QCOMPARE(view.fixes.value(QStringLiteral("STAXSTAMPFLAG")), QStringLiteral("C"));
        QCOMPARE(view.fixes.value(QStringLiteral("ACSTATUSDATE")), today);
        // A null cash-margin switch proposes an account, 'N' does not.
        QCOMPARE(view.fixes.value(QStringLiteral("CASHMARGINACCOUNTCODE")), QStringLiteral("CA100"));
        QCOMPARE(view.fixes.value(QStringLiteral("DAILYMARGINACCOUNTCODE")), QString());
        // The introducer and the percentage come from the row of the proposed branch HO, which
        // prepareClientCompany inserts, and not from the company's defaults.
        QCOMPARE(view.fixes.value(QStringLiteral("INTROCODE")), QStringLiteral("INT1"));
        QCOMPARE(view.fixes.value(QStringLiteral("INTROPER")), QStringLiteral("2.5"));
        // The tax switches keep what the form showed.
        for (const char *kept : {"TAX1APPLIED", "STAXTURNFLAG", "GST"})
            QVERIFY2(!view.fixes.contains(QString::fromLatin1(kept)), kept);
        // The daily MTM and security accounts used to keep the previous client's, saved then with the new one.
        QCOMPARE(view.fixes.value(QStringLiteral("MTMACCOUNTCODE"), kAbsent), QString());
        QCOMPARE(view.fixes.value(QStringLiteral("MARGINACCOUNT"), kAbsent), QString());
    }

    void viewsAreRecordedUnlessTheCompanySkipsThem()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        // Sets the user that the log row is expected to carry in LOG_USER.
        schema::setAuditIdentity(t.db(), QStringLiteral("CLERK"), QStringLiteral("desk7"), QStringLiteral("kovra"));
        ClientRecord::recordView(t.db(), QStringLiteral("A100"), QStringLiteral("ZQP"));
        // The second view is the same call with the setting on. The variable is removed right
        // after it, before a comparison can end the test early and leave it set.
        qputenv("KOVRA_SKIPCLIENTVIEWLOG", "1");
        ClientRecord::recordView(t.db(), QStringLiteral("A100"), QStringLiteral("ZQP"));
        qunsetenv("KOVRA_SKIPCLIENTVIEWLOG");
        // No order is asked for because a single row is expected.
        auto q = t->query(QStringLiteral("SELECT LOG_TOPIC, LOG_DESC, LOG_USER FROM {USER_ACTIVITY_LOG}"));
        QVERIFY(q.next());
        QCOMPARE(q.text(0) + QLatin1Char('|') + q.text(1) + QLatin1Char('|') + q.text(2),
                 QStringLiteral("CLIENT_MASTER_VIEW|CLIENT CODE A100|CLERK"));
        // A second row here would mean that the view was logged in spite of the setting.
        QVERIFY(!q.next());
    }

    void statusLineShowsTheLastSave()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        // A client without a status row gives an empty line, not an error.
        QCOMPARE(ClientRecord::statusLine(t.db(), QStringLiteral("A100")), QString());
        // The time is left null to show that the parentheses after the date then stay, with
        // nothing between them. The date, 1 December, has a different day and month, so 01-12-2026
        // also proves that the day comes first.
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_STATUS} (CODE, STATUS, USERID, CHNGDATE, CHNGTIME, REMARK) "
                               "VALUES ('A100', 'ADD', 'CLERK', ?, NULL, 'CUPARTYMST')"), {QDate(2026, 12, 1)});
        QCOMPARE(ClientRecord::statusLine(t.db(), QStringLiteral("A100")), QStringLiteral("A100 Code ADD by CLERK on 01-12-2026()"));
    }
};

KOVRA_TEST(ClientRecordTest)

} // namespace clientrecordtest

#include "ClientRecordTest.moc"
