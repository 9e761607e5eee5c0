/*
 * Exercises three repairs of old data: bill charges copied from the ledger, code columns widened,
 * and brokerage settings converted. Each repair has two steps: a plan function reads the tables
 * and either throws a Refusal or returns what is to be done, and an apply function carries that
 * plan out and returns counts. The tests insert a few rows, run both steps and compare the tables
 * as lists of text. test::failEveryStatement is given the repair and a reader of the state, to
 * show that a repair broken off midway changes nothing. The last case follows the same path
 * through the window, with its question and its closing message.
 */
#include "TestMain.h"
#include "UtilitiesFixture.h"

#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Dialect.h"
#include "db/SchemaRunner.h"
#include "ui/FormRegistry.h"
#include "utilities/OldDataRepairs.h"
#include "utilities/forms/oldbillupd.h"

#include <QComboBox>
#include <QRadioButton>

using namespace kovra;
using namespace kovra::utilities;
using kovra::test::num;

namespace repairstest {

// The four charges start at 9, a value that no ledger row in these tests carries, so a bill that
// still reads 9|9|9|9 was not touched.
void bill(db::Database &db, const char *billNo, const char *client, const QDate &date, const char *exchange = "MCX")
{
    db.exec(QStringLiteral("INSERT INTO {CUBILL} (BILLNO, CLIENTID, BDATE, EXCHANGE, STAX, NSETAX, STAMP, STAX_TURN) "
                           "VALUES (?, ?, ?, ?, 9, 9, 9, 9)"),
            {QString::fromLatin1(billNo), QString::fromLatin1(client), date, QString::fromLatin1(exchange)});
}

// STAMP is fixed at 1.25 and STAXTURN is null, so a bill that took its charges from such a row
// ends in 1.25|0. A null pointer for stax stands for an empty column.
void ledgerRow(db::Database &db, const char *billNo, const char *client, const QDate &date, const char *stax, const char *nsetax,
               const char *exchange = "MCX")
{
    db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (BILLNO, PARTY_CD, WDATE, VALUE_DATE, EXCHANGE, STAX, WNSETAX, STAMP, STAXTURN, "
                           "NARR, CONTROLNO) VALUES (?, ?, ?, ?, ?, ?, ?, 1.25, NULL, 'Bill', 1)"),
            {QString::fromLatin1(billNo), QString::fromLatin1(client), date, date, QString::fromLatin1(exchange), num(stax),
             num(nsetax)});
}

// The expected lists are in text order and not in order of insertion: DLYEXP/C1/1 comes first
// below though it is inserted second.
QStringList bills(db::Database &db)
{
    return test::rowsOf(db, QStringLiteral("SELECT BILLNO, CLIENTID, EXCHANGE, STAX, NSETAX, STAMP, STAX_TURN FROM {CUBILL}"));
}

const QDate kDay(2024, 6, 3);

// The dates are text, day first, as typed in the window, so reading and checking them is part of
// the planning step under test. Both default to the day in kDay.
BillChargeRequest request(BillKind kind, const char *from = "03-06-2024", const char *to = "03-06-2024")
{
    return {kind, QStringLiteral("MCX"), QString::fromLatin1(from), QString::fromLatin1(to)};
}

// Returns an empty string when f ends without a Refusal, so a comparison with an expected message
// also fails if nothing was refused. Other exceptions pass on to the test.
QString refusal(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Refusal &r) {
        return r.text();
    }
    return QString();
}

} // namespace repairstest
using namespace repairstest;

// The messages are mostly compared in full, so a change of wording in the repairs has to be made
// here as well.
class RepairsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void billChargesOfTheKindAndDayOnly()
    {
        test::UtilityCompany c;
        // The other three bills each miss the request by one thing: the kind in the prefix, the
        // exchange, or the day. Each has a ledger row of its own, so it is the selection and not a
        // lack of charges that leaves them at 9.
        bill(c.db(), "DLYMTM/C1/1", "C1", kDay);
        bill(c.db(), "DLYEXP/C1/1", "C1", kDay);
        bill(c.db(), "DLYMTM/C2/1", "C2", kDay, "NCDEX");
        bill(c.db(), "DLYMTM/C1/2", "C1", kDay.addDays(1));
        ledgerRow(c.db(), "DLYMTM/C1/1", "C1", kDay, nullptr, "2.5"); // an empty STAX is 0
        // This row shares the bill number but not the client. If rows were matched by number
        // alone, the bill would have two rows with different charges, which is a reason for
        // refusal.
        ledgerRow(c.db(), "DLYMTM/C1/1", "CTRL", kDay, "7", "7");     // a control account's line has no bill
        ledgerRow(c.db(), "DLYEXP/C1/1", "C1", kDay, "3", "3");
        ledgerRow(c.db(), "DLYMTM/C2/1", "C2", kDay, "4", "4", "NCDEX");
        ledgerRow(c.db(), "DLYMTM/C1/2", "C1", kDay.addDays(1), "5", "5");
        const BillChargePlan plan = planBillCharges(c.db(), request(BillKind::Mtm));
        QCOMPARE(plan.bills.size(), 1);
        QCOMPARE(applyBillCharges(c.db(), plan), qint64(1));
        // The changed bill reads STAX 0, NSETAX 2.5, STAMP 1.25 and STAX_TURN 0: the two empty
        // ledger columns arrive as 0 and not as null.
        QCOMPARE(bills(c.db()), (QStringList{QStringLiteral("DLYEXP/C1/1|C1|MCX|9|9|9|9"), QStringLiteral("DLYMTM/C1/1|C1|MCX|0|2.5|1.25|0"),
                                             QStringLiteral("DLYMTM/C1/2|C1|MCX|9|9|9|9"), QStringLiteral("DLYMTM/C2/1|C2|NCDEX|9|9|9|9")}));
        QCOMPARE(billChargeDone(plan, 1), QStringLiteral("Bills Updated Successfully\n1 bills updated."));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        QTest::newRow("an inverted range") << "04-06-2024" << "03-06-2024" << "Date From 04-06-2024 is after To 03-06-2024";
        // An empty text has a message of its own that names the field, apart from the one for a
        // date that cannot be read.
        QTest::newRow("no date") << "" << "03-06-2024" << "Enter Date From";
        // The text has the right form, but February has no 31st, so checking the pattern alone
        // would let it through.
        QTest::newRow("an impossible date") << "31-02-2024" << "03-06-2024" << "Invalid Date";
        // used to say "Bills Updated Successfully" with nothing updated
        QTest::newRow("nothing matches") << "01-01-2024" << "02-01-2024"
                                         << "No MTM bill of MCX from 01-01-2024 to 02-01-2024 has ledger rows to copy: nothing to update.";
        // used to take the row read last
        QTest::newRow("a bill with two different ledger rows") << "03-06-2024" << "03-06-2024"
                                                               << "Bill DLYMTM/C1/1 of C1 on 03-06-2024 has two ledger rows with "
                                                                  "different charges: correct the ledger first. No bill was updated.";
    }

    void refusals()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        test::UtilityCompany c;
        bill(c.db(), "DLYMTM/C1/1", "C1", kDay);
        // The two ledger rows agree in number, client, day and exchange and differ in STAX, 1
        // against 2. They are there in every case, but the other ranges are refused for reasons of
        // their own.
        ledgerRow(c.db(), "DLYMTM/C1/1", "C1", kDay, "1", "1");
        ledgerRow(c.db(), "DLYMTM/C1/1", "C1", kDay, "2", "1");
        const QStringList before = bills(c.db());
        // Kind and exchange stay MTM and MCX, which the expected messages name; the case sets the
        // two dates alone.
        BillChargeRequest r = request(BillKind::Mtm);
        r.fromText = from;
        r.toText = to;
        QCOMPARE(refusal([&] { planBillCharges(c.db(), r); }), message);
        // Planning must not write, so the bills are compared even though nothing was applied.
        QCOMPARE(bills(c.db()), before);
    }

    void aFailureAtAnyStatementKeepsTheBills()
    {
        test::UtilityCompany c;
        for (const char *client : {"C1", "C2", "C3"}) {
            // BillKind::Expiry takes in bills with this prefix, as the changed charges at the end
            // show. The array is a named variable so that constData() stays valid through both
            // calls.
            const QByteArray no = QByteArray("MTMEDY/") + client;
            bill(c.db(), no.constData(), client, kDay);
            ledgerRow(c.db(), no.constData(), client, kDay, "1", "2");
        }
        // The plan is made inside the action, so each attempt plans afresh from the tables as they
        // then stand.
        const int statements = test::failEveryStatement(
            c.db(), [&] { applyBillCharges(c.db(), planBillCharges(c.db(), request(BillKind::Expiry))); },
            [&] { return bills(c.db()); });
        // With too few statements there would be hardly a point at which to fail, and the case
        // would prove little.
        QVERIFY(statements >= 4);
        // The completed run must have done its work: 1 and 2 from the ledger row, 1.25 for the
        // stamp and 0 for the empty turnover.
        QVERIFY(bills(c.db()).first().endsWith(QStringLiteral("|1|2|1.25|0")));
    }

    // The widths come from the catalogue and the guarded upgrade applies them.
    void narrowCodeColumnsAreWidened()
    {
        test::UtilityCompany c;
        // Builds CUBRANCHFILE anew with two code columns of length 6. The declaration is copied
        // into t before it is changed, so the catalogue keeps the full widths that the plan
        // compares with.
        auto narrow = [&] {
            db::TableDecl t = *schema::fullCatalogue().table(QStringLiteral("CUBRANCHFILE"));
            for (db::Column &col : t.columns)
                if (col.name == QLatin1String("PROCLIENT") || col.name == QLatin1String("BRANCHCODE"))
                    col.length = 6;
            t.indexes.clear();
            // The drop discards the rows of the table, so narrow() has to run before the test row
            // is inserted.
            c.db().exec(QStringLiteral("DROP TABLE {CUBRANCHFILE}"));
            db::ensureTable(c.db(), t);
        };
        // A new company has nothing to widen, so the two columns found later come from narrow()
        // alone.
        QCOMPARE(refusal([&] { planCodeWidening(c.db()); }),
                 QStringLiteral("Every client and account code column is as wide as declared: nothing to widen."));
        narrow();
        c.db().exec(QStringLiteral("INSERT INTO {CUBRANCHFILE} (BRANCHCODE, PROCLIENT) VALUES ('B1', 'P1')"));
        const WideningPlan plan = planCodeWidening(c.db());
        QCOMPARE(plan.columns.size(), 2);
        QCOMPARE(plan.columns.first().table, QStringLiteral("CUBRANCHFILE"));
        // Lists the columns still too narrow with their stored widths, then the row of the table,
        // so both a half-done widening and a lost row show up as a difference. Planning throws
        // once nothing is narrow, so this can be read only while a column is.
        auto state = [&] {
            QStringList out;
            for (const NarrowColumn &n : planCodeWidening(c.db()).columns)
                out << n.table + QLatin1Char('.') + n.column + QLatin1Char(' ') + n.stored;
            return out + test::rowsOf(c.db(), QStringLiteral("SELECT BRANCHCODE, PROCLIENT FROM {CUBRANCHFILE}"));
        };
        // The plan was made once, outside the action, so each attempt applies the same one. The
        // result counts columns, not rows.
        test::failEveryStatement(c.db(), [&] { QCOMPARE(applyCodeWidening(c.db(), plan), qint64(2)); }, state);
        QCOMPARE(refusal([&] { planCodeWidening(c.db()); }),
                 QStringLiteral("Every client and account code column is as wide as declared: nothing to widen."));
        // The row put in before the widening is still there with both codes unchanged.
        QCOMPARE(test::rowsOf(c.db(), QStringLiteral("SELECT BRANCHCODE, PROCLIENT FROM {CUBRANCHFILE}")), QStringList{QStringLiteral("B1|P1")});
    }

    void brokerageConversion()
    {
        test::UtilityCompany c;
        // A null pointer becomes a null QString, and such a column reads back as "-" in the lists
        // below.
        auto fixes = [&](const char *code, const char *exchange, const char *method, const char *turn) {
            c.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, BROKERAGEMETHOD, STAXTURNFLAG) VALUES (?, ?, ?, ?)"),
                        {QString::fromLatin1(code), QString::fromLatin1(exchange), QString::fromLatin1(method), QString::fromLatin1(turn)});
        };
        auto slab = [&](const char *client, const char *exchange) {
            c.db().exec(QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, EXCHANGE, SLB_BROKTYPE, FIXEDBROK) VALUES (?, ?, 'FX', 0.5)"),
                        {QString::fromLatin1(client), QString::fromLatin1(exchange)});
        };
        fixes("A1", "MCX", nullptr, "Y");   // a slab of its own: Charge
        fixes("B2", "MCX", nullptr, "N");   // no slab of its own: stays
        fixes("C3", "NCDEX", nullptr, "Y"); // a slab of its own on NCDEX
        fixes("D4", "MCX", "Pay", nullptr); // a method already
        fixes("A1", "NSE", nullptr, "N");   // the MCX client's other exchanges: they keep theirs
        fixes("A1", "NCDEX", nullptr, "N");
        slab("A1", "MCX");
        slab("C3", "NCDEX");
        slab("D4", "MCX");
        // The ZZZZZZ slabs, one for each exchange, are expected back under COMMON, which is why
        // two such rows are looked for at the end.
        slab("ZZZZZZ", "MCX");
        slab("ZZZZZZ", "NCDEX");
        // Both tables are read, because the conversion writes to both and a failure between the
        // two would otherwise go unseen.
        auto state = [&] {
            return test::rowsOf(c.db(), QStringLiteral("SELECT PARTY_CD, EXCHANGE, BROKERAGEMETHOD, STAXTURNFLAG FROM {CUPARTYMST_FIXES}"))
                + test::rowsOf(c.db(), QStringLiteral("SELECT SLB_CLIENTCD, EXCHANGE, SLB_BROKTYPE, FIXEDBROK FROM {CUBROKSLAB}"));
        };
        const BrokeragePlan plan = planBrokerageConversion(c.db());
        QCOMPARE(plan, (BrokeragePlan{1, 1, 2, 2}));
        BrokeragePlan done;
        test::failEveryStatement(c.db(), [&] { done = applyBrokerageConversion(c.db(), plan); }, state);
        // The run reports in the same type as the plan, so one comparison shows that it changed as
        // many rows as planned. done is assigned only by an attempt that gets to its end.
        QCOMPARE(done, plan);
        QStringList after = state();
        // A1 has a slab on MCX and no method there, so the method becomes Charge and the flag goes
        // from Y to C. Its NSE and NCDEX rows have no slab of their own and stay as they were.
        QVERIFY(after.contains(QStringLiteral("A1|MCX|Charge|C")));
        QVERIFY(after.contains(QStringLiteral("A1|NSE|-|N")));
        QVERIFY(after.contains(QStringLiteral("A1|NCDEX|-|N")));
        // B2 has only the ZZZZZZ slab to fall back on, which does not count as its own.
        QVERIFY(after.contains(QStringLiteral("B2|MCX|-|N")));
        QVERIFY(after.contains(QStringLiteral("C3|NCDEX|Charge|C")));
        // D4 has a slab of its own, but its method was already set, so neither column changes.
        QVERIFY(after.contains(QStringLiteral("D4|MCX|Pay|-")));
        QCOMPARE(after.filter(QStringLiteral("COMMON|")).size(), 2);
        // a second run finds nothing to do
        QCOMPARE(refusal([&] { planBrokerageConversion(c.db()); }).left(19), QStringLiteral("Nothing to convert:"));
    }

    void theWindowLoadsTheYearAndTheExchange()
    {
        test::UtilityCompany c;
        ScopedRecorder rec;
        // The row has to be there before the form is made, since the form reads its dates and its
        // exchange while it is being set up.
        c.db().exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FINYRFROM, FINYRTO) VALUES ('MCX', ?, ?)"),
                    {QDate(2024, 4, 1), QDate(2025, 3, 31)});
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_oldbillupd"))(c.session, nullptr));
        auto *form = qobject_cast<oldbillupd *>(w.get());
        QVERIFY(form);
        QCOMPARE(form->kit().text(QStringLiteral("DTP1")), QStringLiteral("01-04-2024"));
        QCOMPARE(form->kit().text(QStringLiteral("DTP2")), QStringLiteral("31-03-2025"));
        QCOMPARE(form->kit().text(QStringLiteral("Combo1")), QStringLiteral("MCX"));
        QVERIFY(form->findChild<QRadioButton *>(QStringLiteral("Option3"))->isChecked());
        // The bill is added after the window has opened, so the count in the question must come
        // from a plan made on request.
        bill(c.db(), "DLYMTM/C1/1", "C1", kDay);
        ledgerRow(c.db(), "DLYMTM/C1/1", "C1", kDay, "1", "2");
        // The window starts on Option3, so Option1 has to be chosen for the question to be about
        // MTM bills.
        form->findChild<QRadioButton *>(QStringLiteral("Option1"))->setChecked(true);
        rec.answers = {true};
        form->updateOldBills();
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("Copy the ledger's charges into 1 MTM bills of MCX from 01-04-2024 to 31-03-2025?"),
                                           QStringLiteral("Bills Updated Successfully\n1 bills updated.")}));
        // A message shown inside a transaction would keep it open for as long as the operator
        // takes to answer.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }
};

KOVRA_TEST(RepairsTest)
#include "RepairsTest.moc"
