#include "TestMain.h"
#include "UtilitiesFixture.h"

#include "core/Messages.h"
#include "core/Refusal.h"
#include "ui/FormRegistry.h"
#include "utilities/OpeningBalances.h"
#include "utilities/forms/CreateUpdateBal.h"

using namespace kovra;
using namespace kovra::utilities;
using kovra::test::num;

namespace openingbalancestest {

void account(db::Database &db, const QString &code, const QString &exchange, const QVariant &opbal)
{
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {code}))
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"), {code, code});
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, OPBAL) VALUES (?, ?, ?)"), {code, exchange, opbal});
}

void ledgerRow(db::Database &db, const QString &code, const QString &narr, const QString &type, const char *debit)
{
    db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, VALUE_DATE, NARR, TRN_TYPE, DEBIT, CREDIT, EXCHANGE, CONTROLNO) "
                           "VALUES (?, ?, ?, ?, ?, ?, 0, 'NSE', 1)"),
            {code, QDate(2024, 3, 31), QDate(2024, 3, 31), narr, type, num(debit)});
}

QStringList ledger(db::Database &db)
{
    return test::rowsOf(db, QStringLiteral("SELECT PARTY_CD, EXCHANGE, WDATE, VALUE_DATE, NARR, TRN_TYPE, DEBIT, CREDIT, BILLNO, "
                                           "SEGMENT FROM {PARTYTRN}"));
}

} // namespace openingbalancestest
using namespace openingbalancestest;

class OpeningBalancesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachSettingsRowGivesTheSavedRow_data()
    {
        QTest::addColumn<QVariant>("opbal");
        QTest::addColumn<QString>("row");
        QTest::newRow("-1500.50 is a debit") << num("-1500.50") << "A1|NSE|2024-03-31|2024-03-31|Op.Balance|O|1500.5|0|OPN|NSE-SX";
        QTest::newRow("2000 is a credit") << num("2000") << "A1|NSE|2024-03-31|2024-03-31|Op.Balance|O|0|2000|OPN|NSE-SX";
        QTest::newRow("0 is a row of nothing") << num("0") << "A1|NSE|2024-03-31|2024-03-31|Op.Balance|O|0|0|OPN|NSE-SX";
        QTest::newRow("none is a row of nothing") << QVariant() << "A1|NSE|2024-03-31|2024-03-31|Op.Balance|O|0|0|OPN|NSE-SX";
    }

    // The rows written again used to lack the bill number "OPN" and the
    // segment that a client's save gives them.
    void eachSettingsRowGivesTheSavedRow()
    {
        QFETCH(QVariant, opbal);
        QFETCH(QString, row);
        test::UtilityCompany c;
        account(c.db(), QStringLiteral("A1"), QStringLiteral("NSE"), opbal);
        const OpeningPlan plan = planOpeningBalances(c.db(), QDate(2024, 4, 1));
        const OpeningResult done = applyOpeningBalances(c.db(), plan);
        QCOMPARE(done.written, qint64(1));
        QCOMPARE(ledger(c.db()), QStringList{row});
    }

    void whatGoesAndWhatStays()
    {
        test::UtilityCompany c;
        account(c.db(), QStringLiteral("A1"), QStringLiteral("NSE"), num("100"));
        account(c.db(), QStringLiteral("A1"), QStringLiteral("MCX"), num("-40"));
        ledgerRow(c.db(), QStringLiteral("A1"), QStringLiteral("OP.BALANCE"), QStringLiteral("O"), "7");  // any case goes
        ledgerRow(c.db(), QStringLiteral("GONE"), QStringLiteral("Op.Balance"), QStringLiteral("O"), "9"); // its settings went
        ledgerRow(c.db(), QStringLiteral("A1"), QStringLiteral("Op.Balance"), QStringLiteral("V"), "5");  // a voucher stays
        ScopedRecorder rec;
        const OpeningPlan plan = planOpeningBalances(c.db(), QDate(2024, 4, 1));
        QCOMPARE(plan.existing, qint64(2));
        QCOMPARE(openingQuestion(plan),
                 QStringLiteral("Replace the 2 opening balances of the ledger with 2 from the accounts' settings, dated 31-03-2024?"));
        const OpeningResult done = applyOpeningBalances(c.db(), plan);
        QCOMPARE(done.removed, qint64(2));
        QCOMPARE(ledger(c.db()), (QStringList{QStringLiteral("A1|MCX|2024-03-31|2024-03-31|Op.Balance|O|40|0|OPN|MCX-SX"),
                                              QStringLiteral("A1|NSE|2024-03-31|2024-03-31|Op.Balance|O|0|100|OPN|NSE-SX"),
                                              QStringLiteral("A1|NSE|2024-03-31|2024-03-31|Op.Balance|V|5|0|-|-")}));
        // each row its own control number; a second run gives new ones and the same rows
        auto controls = [&] {
            QList<qint64> out;
            for (auto q = c.db().query(QStringLiteral("SELECT CONTROLNO FROM {PARTYTRN} WHERE TRN_TYPE = 'O' ORDER BY CONTROLNO")); q.next();)
                out << q.integer(0);
            return out;
        };
        const QList<qint64> first = controls();
        QCOMPARE(first.size(), 2);
        QVERIFY(first[0] != first[1]);
        const QStringList rows = ledger(c.db());
        applyOpeningBalances(c.db(), planOpeningBalances(c.db(), QDate(2024, 4, 1)));
        QCOMPARE(ledger(c.db()), rows);
        QVERIFY(controls()[0] > first[1]);
        QVERIFY(openingDone(plan, done).startsWith(QStringLiteral("Balance Updated Successfully!")));
    }

    void refusedBeforeAnythingIsWritten()
    {
        test::UtilityCompany c;
        account(c.db(), QStringLiteral("A1"), QStringLiteral("NSE"), num("100"));
        try {
            planOpeningBalances(c.db(), QDate());
            QFAIL("an unknown financial year was taken");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), QStringLiteral("The financial year is not known"));
        }
        const OpeningPlan plan = planOpeningBalances(c.db(), QDate(2024, 4, 1));
        account(c.db(), QStringLiteral("B2"), QStringLiteral("NSE"), num("5"));
        QVERIFY_THROWS_EXCEPTION(Refusal, applyOpeningBalances(c.db(), plan));
        QVERIFY(ledger(c.db()).isEmpty());
    }

    // Every opening balance used to be deleted first, outside a transaction:
    // a failure left the ledger without any.
    void aFailureAtAnyStatementKeepsTheLedger()
    {
        test::UtilityCompany c;
        account(c.db(), QStringLiteral("A1"), QStringLiteral("NSE"), num("100"));
        account(c.db(), QStringLiteral("B2"), QStringLiteral("NSE"), num("-3"));
        ledgerRow(c.db(), QStringLiteral("A1"), QStringLiteral("Op.Balance"), QStringLiteral("O"), "7");
        const int statements = test::failEveryStatement(
            c.db(), [&] { applyOpeningBalances(c.db(), planOpeningBalances(c.db(), QDate(2024, 4, 1))); },
            [&] { return ledger(c.db()); });
        QVERIFY(statements >= 3);
        QCOMPARE(ledger(c.db()).size(), 2);
    }

    void theFormAsksFirst()
    {
        test::UtilityCompany c;
        ScopedRecorder rec;
        account(c.db(), QStringLiteral("A1"), QStringLiteral("NSE"), num("100"));
        ledgerRow(c.db(), QStringLiteral("A1"), QStringLiteral("Op.Balance"), QStringLiteral("O"), "7");
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_createupdbal"))(c.session, nullptr));
        auto *form = qobject_cast<CreateUpdateBal *>(w.get());
        QVERIFY(form);
        rec.answers = {false};
        form->createOpeningBalances();
        QCOMPARE(ledger(c.db()), QStringList{QStringLiteral("A1|NSE|2024-03-31|2024-03-31|Op.Balance|O|7|0|-|-")});
        rec.clear();
        form->createOpeningBalances();
        QCOMPARE(rec.shown.size(), 2);
        QVERIFY(rec.shown[0].question);
        QCOMPARE(rec.shown[1].text, QStringLiteral("Balance Updated Successfully!\n1 opening balances written, dated 31-03-2024; 1 rows replaced."));
        QCOMPARE(rec.shown[1].title, QStringLiteral("Message"));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }
};

KOVRA_TEST(OpeningBalancesTest)
#include "OpeningBalancesTest.moc"
