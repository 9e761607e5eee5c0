/*
 * Checks saving, loading and deleting account heads by running the real calls on a test database
 * and comparing the rows they leave. The helper state() flattens the head, its exchange rows and
 * its ledger rows into text lines, so one list comparison covers all three tables and shows that a
 * refusal or a failed statement changed nothing. Slots ending in _data feed rows to the slot of
 * the same name, and rent() supplies a valid head in which a test alters what it needs. Changing
 * an opening balance needs a right that grant() gives, so tests either grant it first or rely on
 * its absence.
 */
#include "MastersTestSupport.h"
#include "TestMain.h"

#include "masters/AccountHeads.h"

#include <QTest>

using namespace kovra;
using namespace kovra::masters;
using kovra::test::refusalOf;

namespace accountheadstest {

// Opening ledger rows are expected on the day before this date, so 2026-04-01 gives the 2026-03-31
// seen in the expected lines.
const QDate kFinYrFrom(2026, 4, 1);
// MCX is left out on purpose of the cases: a new head gets rows for NSE and BSE, and saving under
// MCX then reaches an exchange that has no row yet.
const QStringList kExchanges{"NSE", "BSE"};

AccountHead rent()
{
    AccountHead h;
    h.code = QStringLiteral("RENT");
    h.name = QStringLiteral("RENT PAID");
    h.groupCode = QStringLiteral("Expenditure");
    h.groupLevel1 = QStringLiteral("Office Expenses");
    return h;
}

// The right is held per user and group. Tests grant it to "clerk" or "boss" and save as "CLERK" or
// "Boss", so they also depend on the user being matched without regard to case.
void grant(db::Database &db, const QString &user, const QString &group)
{
    db.exec(QStringLiteral("INSERT INTO {OPBALUSERFILE} (USERID, GROUPCODE, GROUPDES) VALUES (?, '7', ?)"), {user, group});
}

// Everything a head is kept in, one line per row, in a fixed order.
QStringList state(db::Database &db)
{
    QStringList out;
    auto p = db.query(QStringLiteral("SELECT PAR_CODE, PAR_NAME, GROUPCODE, CONTRACT FROM {CUPARTYMST} ORDER BY PAR_CODE"));
    while (p.next())
        out << QStringLiteral("party %1 %2 %3 %4").arg(p.text(0), p.text(1), p.text(2), p.text(3));
    // Amounts are printed with two places so that values equal in number also compare equal as
    // text: -1500 and -1500.00 both read "-1500.00".
    auto f = db.query(QStringLiteral("SELECT PARTY_CD, EXCHANGE, OPBAL FROM {CUPARTYMST_FIXES} ORDER BY PARTY_CD, EXCHANGE"));
    while (f.next())
        out << QStringLiteral("fixes %1 %2 %3").arg(f.text(0), f.text(1), f.decimal(2).toFixed(2));
    // NARR is part of the sort because one party and exchange can hold both the opening row and
    // ordinary postings, and list comparison depends on the order.
    auto t = db.query(QStringLiteral("SELECT PARTY_CD, EXCHANGE, NARR, DEBIT, CREDIT, WDATE, SEGMENT FROM {PARTYTRN} "
                                     "ORDER BY PARTY_CD, EXCHANGE, NARR"));
    while (t.next())
        out << QStringLiteral("trn %1 %2 %3 %4 %5 %6 %7")
                   .arg(t.text(0), t.text(1), t.text(2), t.decimal(3).toFixed(2), t.decimal(4).toFixed(2),
                        t.date(5).toString(Qt::ISODate), t.text(6));
    return out;
}

} // namespace accountheadstest

using namespace accountheadstest;

class AccountHeadsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openingAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("debit");
        QTest::addColumn<QString>("amount"); // "refused"
        // The comma is dropped and the debit flag makes the result negative: "1,500" as a debit is
        // -1500.00. Credits stay positive.
        QTest::newRow("grouping comma was read as 1") << "1,500" << true << "-1500.00";
        // Indian grouping has three digits in the last group and two in those before it, so
        // 1,50,000.50 is 150000.50.
        QTest::newRow("lakh grouping and places") << "1,50,000.50" << false << "150000.50";
        // The debit flag must not turn an empty box into a negative zero; the text has to be
        // exactly "0.00".
        QTest::newRow("empty is nothing") << "" << true << "0.00";
        QTest::newRow("text was read as 0") << "abc" << true << "refused";
        // One digit after the comma fits no grouping, so the text is refused instead of being read
        // as 15 or 1.
        QTest::newRow("comma in the wrong place") << "1,5" << false << "refused";
        QTest::newRow("sign belongs to debit or credit") << "-5" << false << "refused";
    }
    void openingAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(bool, debit);
        QFETCH(QString, amount);
        // Both outcomes are compared with the same column. A number returned where "refused" is
        // expected fails in the try, and a refusal where a number is expected fails in the catch.
        try {
            QCOMPARE(openingAmount(typed, debit, QStringLiteral("Text5")).toFixed(2), amount);
        } catch (const Refusal &r) {
            QCOMPARE(QStringLiteral("refused"), amount);
            // The box name passed as the third argument must come back in the refusal, so that the
            // caller knows which box is at fault.
            QCOMPARE(r.field(), QStringLiteral("Text5"));
        }
    }

    // A new head: one exchange row per exchange, the balance on the chosen
    // one both in OPBAL and in its opening ledger row.
    void newHeadWithItsOpeningBalance_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QStringList>("rows");
        const QString party = QStringLiteral("party RENT RENT PAID Expenditure N");
        // OPBAL keeps the sign while the ledger row splits it: -1500 becomes DEBIT 1500.00 and
        // CREDIT 0.00. BSE, which was not chosen, gets an exchange row of 0.00 and no ledger row.
        QTest::newRow("debit") << "-1500" << QStringList{party, "fixes RENT BSE 0.00", "fixes RENT NSE -1500.00",
                                                         "trn RENT NSE Op.Balance 1500.00 0.00 2026-03-31 NSE-SX"};
        QTest::newRow("credit") << "1500" << QStringList{party, "fixes RENT BSE 0.00", "fixes RENT NSE 1500.00",
                                                         "trn RENT NSE Op.Balance 0.00 1500.00 2026-03-31 NSE-SX"};
        // A zero balance still writes its ledger row, with both sides at 0.00.
        QTest::newRow("nothing still opens the row") << "0" << QStringList{party, "fixes RENT BSE 0.00", "fixes RENT NSE 0.00",
                                                                           "trn RENT NSE Op.Balance 0.00 0.00 2026-03-31 NSE-SX"};
    }
    void newHeadWithItsOpeningBalance()
    {
        QFETCH(QString, amount);
        QFETCH(QStringList, rows);
        test::TestDb t;
        grant(t.db(), "clerk", "Expenditure");
        QCOMPARE(saveHead(t.db(), rent(), "NSE", kExchanges, Decimal::fromString(amount), "CLERK", kFinYrFrom),
                 HeadSaved::Inserted);
        QCOMPARE(state(t.db()), rows);
        QCOMPARE(loadHead(t.db(), "RENT", "NSE").opBal, Decimal::fromString(amount));
    }

    // The balance changes only with the right for the head's group, on
    // every path; the rest of a head saves without it.
    void openingBalanceRight()
    {
        test::TestDb t;
        auto &db = t.db();
        grant(db, "boss", "Expenditure");
        // Stores -100 with the right, giving the later saves a balance to be compared with. CLERK
        // is never granted anything in this test.
        saveHead(db, rent(), "NSE", kExchanges, Decimal(-100), "BOSS", kFinYrFrom);
        const QStringList before = state(db);
        struct Case {
            const char *what;
            QString code;
            QString exchange;
            Decimal amount;
        };
        // Each case counts as a change for a different reason: -200 differs from the stored -100;
        // MCX has no row, so even the same -100 would be new there; FEES is not on file, so 50 has
        // nothing to match.
        const QList<Case> refused{{"a changed amount", "RENT", "NSE", Decimal(-200)},
                                  {"a changed exchange whose row is missing", "RENT", "MCX", Decimal(-100)},
                                  {"a new head", "FEES", "NSE", Decimal(50)}};
        for (const auto &c : refused) {
            AccountHead h = rent();
            h.code = c.code;
            const auto r = refusalOf([&] { saveHead(db, h, c.exchange, kExchanges, c.amount, "CLERK", kFinYrFrom); });
            // The refusal is tested before its field is read, and c.what names the failing case,
            // since the loop shares one line for all of them.
            QVERIFY2(r && r->field() == QLatin1String("Text5"), c.what);
            QCOMPARE(state(db), before);
        }
        // the same balance saves without the right; other columns change
        AccountHead renamed = rent();
        renamed.name = QStringLiteral("RENT AND RATES");
        // The amount equals the stored -100, so no right is asked for and the new name goes
        // through.
        QCOMPARE(saveHead(db, renamed, "NSE", kExchanges, Decimal(-100), "clerk", kFinYrFrom), HeadSaved::Updated);
        QCOMPARE(loadHead(db, "RENT", "NSE").head->name, QStringLiteral("RENT AND RATES"));
        // with the right, a changed exchange gets its row and its ledger row together
        saveHead(db, rent(), "MCX", kExchanges, Decimal(40), "Boss", kFinYrFrom);
        // MCX is not in kExchanges, yet choosing it adds its row. The positive 40 lands on the
        // credit side.
        QVERIFY(state(db).contains("fixes RENT MCX 40.00"));
        QVERIFY(state(db).contains("trn RENT MCX Op.Balance 0.00 40.00 2026-03-31 MCX-SX"));
    }

    void saveRefusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("field");
        QTest::newRow("no description") << "RENT" << "" << "Expenditure" << "NSE" << "Text2";
        QTest::newRow("no group") << "RENT" << "RENT PAID" << "" << "NSE" << "Command2";
        QTest::newRow("no exchange") << "RENT" << "RENT PAID" << "Expenditure" << "" << "Combo1";
        // The code has twelve characters; the other fields are valid, so only its length can cause
        // the refusal.
        QTest::newRow("code longer than its column") << "RENTPAIDACCT" << "RENT PAID" << "Expenditure" << "NSE" << "Text1";
        QTest::newRow("a client's code edited the client") << "C1" << "RENT PAID" << "Expenditure" << "NSE" << "Text1";
    }
    void saveRefusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, group);
        QFETCH(QString, exchange);
        QFETCH(QString, field);
        test::TestDb t;
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, GROUPCODE) VALUES ('C1', 'CLIENT', "
                               "'Sundry Debtors/Creditors')"));
        const QStringList before = state(t.db());
        AccountHead h = rent();
        h.code = code;
        h.name = name;
        h.groupCode = group;
        // The balance is zero and user U has no right. Zero on a new head does not need one, so
        // the refusal must come from the field under test and not from Text5.
        const auto r = refusalOf([&] { saveHead(t.db(), h, exchange, kExchanges, Decimal(0), "U", kFinYrFrom); });
        QVERIFY(r);
        QCOMPARE(r->field(), field);
        QCOMPARE(state(t.db()), before);
    }

    void deleteRefusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown code was deleted successfully") << "NOSUCH" << "The A/c Code \"NOSUCH\" does not exist; nothing is deleted";
        QTest::newRow("posting with a narration") << "RENT" << "Financial Exist for this A/c Code";
        // In SQL a NULL narration is neither equal nor unequal to 'Op.Balance', so a plain <>
        // condition would pass over this posting. The case makes sure it still blocks the delete.
        QTest::newRow("posting without a narration") << "FEES" << "Financial Exist for this A/c Code";
        QTest::newRow("a client") << "C1" << "\"C1\" is a client's code: clients are kept in the client master";
    }
    void deleteRefusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        test::TestDb t;
        auto &db = t.db();
        // Both heads get an opening ledger row here, which alone does not prevent a delete; the
        // postings added below are what must stop it.
        for (const QString c : {"RENT", "FEES"}) {
            AccountHead h = rent();
            h.code = c;
            saveHead(db, h, "NSE", kExchanges, Decimal(0), "U", kFinYrFrom);
        }
        db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, NARR, DEBIT, EXCHANGE) VALUES ('RENT', 'RENT FOR MAY', 10, 'NSE')"));
        db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, NARR, DEBIT, EXCHANGE) VALUES ('FEES', NULL, 10, 'NSE')"));
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, GROUPCODE) VALUES ('C1', 'CLIENT', "
                               "'Sundry Debtors/Creditors')"));
        const QStringList before = state(db);
        const auto r = refusalOf([&] { deleteHead(db, code); });
        QVERIFY(r);
        QCOMPARE(r->text(), message);
        QCOMPARE(state(db), before);
    }

    // A failure at any statement of a save or a delete leaves the head, its
    // exchange rows and its opening row as they were.
    void saveAndDeleteAreAllOrNothing()
    {
        test::TestDb t;
        auto &db = t.db();
        grant(db, "U", "Expenditure");
        // The order matters, as each run builds on the rows left by the one before: NSE and BSE
        // are created first, then BSE gets a balance, then MCX is added, and finally the head is
        // deleted.
        const QList<std::function<void()>> runs{
            [&] { saveHead(db, rent(), "NSE", kExchanges, Decimal(-1500), "U", kFinYrFrom); },
            [&] { saveHead(db, rent(), "BSE", kExchanges, Decimal(700), "U", kFinYrFrom); },
            [&] { saveHead(db, rent(), "MCX", kExchanges, Decimal(5), "U", kFinYrFrom); },
            [&] {
                QVERIFY(openingBalanceExists(db, "RENT"));
                // Counts the rows removed: one head, three exchange rows (NSE, BSE, MCX) and three
                // opening ledger rows, seven in all.
                QCOMPARE(deleteHead(db, "RENT"), 1 + 3 + 3);
            }};
        for (const auto &run : runs) {
            // Fails statement 1, then 2, and so on, until n passes the last statement and the run
            // completes. That successful pass ends the loop and leaves its rows for the next run.
            for (int n = 1;; ++n) {
                const QStringList before = state(db);
                db.failStatement(n);
                bool failed = false;
                try {
                    run();
                } catch (const db::DbError &) {
                    failed = true;
                }
                // Disarms the failure before state() reads the tables, so that its own queries
                // cannot be hit by it.
                db.failStatement(0);
                if (!failed)
                    break;
                QCOMPARE(state(db), before);
            }
        }
        // The last run deleted the only head, so no row may be left in any of the three tables.
        QCOMPARE(state(db), QStringList{});
    }
};

KOVRA_TEST(AccountHeadsTest)
#include "AccountHeadsTest.moc"
