/*
 * Releases unposted vouchers and checks what that leaves in the database: ledger rows in PARTYTRN,
 * log rows in VOUFILE_LOG, counters in BILLNOFILE and the stamped VOUFILE rows. Tests put vouchers
 * in with addVoucher, release them through PostVouchers, PostDayVouchers (with a series) or
 * PostVoucherSet, and read the result back with ledger and count. Besides the postings they cover
 * refusals, a failure at each statement, repeated releases and the cost of large sets. One test
 * runs a second process, holdCounter, that holds the day's counter while this one releases; the
 * two signal each other through files.
 */
#include "CommonFixture.h"
#include "TestMain.h"

#include "common/DayLock.h"
#include "common/VoucherRelease.h"
#include "core/Refusal.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <unistd.h>

using namespace kovra;
using namespace kovra::test;

namespace {

// The day all vouchers here carry. It forms the ending of the ordinary numbers: 1 April gives
// 0104, as in BPV1-0104.
const QDate kDay(2024, 4, 1);

// One line of a voucher. The texts are plain pointers that are not copied, so whatever they point
// to must live until addVoucher has run. An amount left out is given as nullptr.
struct Row {
    const char *client;
    const char *debit;
    const char *credit;
    const char *narr = "paid";
    QDate billDate = {};
    QString chqno = {};
};

// The accounts known to the master. Codes such as C999 or BANK99 are absent on purpose, and the
// names matter because contra rows use them as narration.
void company(TestDb &t)
{
    prepareCommon(t);
    addParty(t, QStringLiteral("C001"), QStringLiteral("Asha Traders"));
    addParty(t, QStringLiteral("C002"), QStringLiteral("Ravi Exports"));
    addParty(t, QStringLiteral("BANK01"), QStringLiteral("HDFC Bank"));
}

// An unposted voucher as voucher entry saves it.
void addVoucher(TestDb &t, const QString &type, qint64 controlNo, const QList<Row> &rows, const QString &bankCash = QString(),
                const QString &series = QString(), const QVariant &entryDate = QVariant())
{
    // The rows of one call share type, control number, bank account and series, which makes them
    // one voucher. VOUNO 'UnPosted' marks them as open for release. An empty cheque number is
    // stored as null, a filled one as a number.
    for (const auto &r : rows)
        t->exec(QStringLiteral("INSERT INTO {VOUFILE} (EXCHANGE, VOUTYPE, VOUDATE, VOUNO, CONTROLNO, CLIENTCODE, NARR, CHQNO, "
                               "DEBIT, CREDIT, BRANCHCODE, ENTRYDATE, BANKCASHCD, USERID, BILLDATE, SETTNO, VOU_SERIES) "
                               "VALUES ('NSE', ?, ?, 'UnPosted', ?, ?, ?, ?, ?, ?, 'HO', ?, ?, 'RAVI', ?, 'N', ?)"),
                {type, kDay, controlNo, QString::fromLatin1(r.client), QString::fromLatin1(r.narr),
                 r.chqno.isEmpty() ? QVariant() : QVariant(r.chqno.toLongLong()), money(r.debit), money(r.credit),
                 entryDate, bankCash, r.billDate, series});
}

// The ledger rows of a voucher number, sorted: party debit credit narration counterpart.
QStringList ledger(TestDb &t, const QString &billNo)
{
    QStringList out;
    // The query sets no order, so the lines are sorted afterwards. They sort as text, not by
    // amount: "BANK01 0 1000" comes before "BANK01 0 250".
    auto q = t->query(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT, NARR, ETAX_CLIENT FROM {PARTYTRN} WHERE BILLNO = ?"), {billNo});
    // Trimming removes the blank left at the end when a row has no counterpart, as for journals:
    // "C001 700 0 transfer".
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(q.text(0), q.decimal(1).toString(), q.decimal(2).toString(), q.text(3), q.text(4))
                   .trimmed();
    out.sort();
    return out;
}

int count(TestDb &t, const QString &table, const QString &where = QStringLiteral("1 = 1"))
{
    // The condition goes into the SQL as it stands, so callers pass fixed text or a voucher number
    // just issued. Both values are filled in by one arg call, so a % sign in the condition is not
    // taken for a placeholder.
    return t->scalar(QStringLiteral("SELECT COUNT(*) FROM {%1} WHERE %2").arg(table, where)).toInt();
}

// The address ends up in MACHINEIP of the log. The false leaves the company setting off that takes
// the value date from the entry date; valueDate turns it on.
VoucherPostOptions options() { return {QStringLiteral("10.0.0.7"), false}; }

void waitFor(const QString &file)
{
    // Gives up after 6000 rounds of 5 ms, about 30 seconds, and returns without saying so; the
    // caller has to check for the file itself.
    for (int i = 0; i < 6000 && !QFile::exists(file); ++i)
        QThread::msleep(5);
}

// Another operator's release: raises the day's bank payment counter by five,
// says so through a file, and holds the counter until the test lets it go
// (a second file).
int holdCounter(const QStringList &args)
{
    // The first two arguments open the test's database; the third names the file that reports the
    // counter as held, and the fourth the file that ends the wait.
    auto db = TestDb::openFromArgs(args);
    db::Transaction tx(*db);
    // The change stays uncommitted while the loop below waits, so another writer of this counter
    // has to wait for the commit.
    db->exec(QStringLiteral("INSERT INTO {BILLNOFILE} AS b (BILLDATE, BILLTYPE, LASTNO) VALUES (?, 'BPV', 5) "
                            "ON CONFLICT (BILLDATE, BILLTYPE) DO UPDATE SET LASTNO = COALESCE(b.LASTNO, 0) + excluded.LASTNO"),
             {kDay});
    // Created after the counter has been raised, so the test cannot start its release too early.
    QFile(args.value(2)).open(QIODevice::WriteOnly);
    // If the test process dies, this child gets a new parent and the loop ends, so it does not
    // hold the database for good.
    const pid_t test = ::getppid();
    while (!QFile::exists(args.value(3)) && ::getppid() == test)
        QThread::msleep(5);
    tx.commit();
    return 0;
}

} // namespace

// Makes the function callable by this name when the test program starts itself with --child
// holdCounter.
KOVRA_CHILD(holdCounter, holdCounter)

class VoucherReleaseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each voucher row becomes two ledger rows of equal amount, one for the account and one for
    // the bank. C001 appears twice and keeps two separate bank rows; the series release adds these
    // up instead.
    void bankPaymentPostsBalancedPairs()
    {
        TestDb t;
        company(t);
        addVoucher(t, QStringLiteral("BPV"), 501,
                   {{"C001", "1000", nullptr, "rent"}, {"C002", "500", nullptr, "fees"}, {"C001", "250", nullptr, "more"}},
                   QStringLiteral("BANK01"));
        const QString no = PostVouchers(t.db(), kDay, QStringLiteral("BPV"), QStringLiteral("NSE"), 501, options());
        QCOMPARE(no, QStringLiteral("BPV1-0104"));
        // the account debited, the bank credited; the contra row narrates the account's name
        QCOMPARE(ledger(t, no), (QStringList{QStringLiteral("BANK01 0 1000 Asha Traders C001"),
                                             QStringLiteral("BANK01 0 250 Asha Traders C001"),
                                             QStringLiteral("BANK01 0 500 Ravi Exports C002"),
                                             QStringLiteral("C001 1000 0 rent BANK01"), QStringLiteral("C001 250 0 more BANK01"),
                                             QStringLiteral("C002 500 0 fees BANK01")}));
        QCOMPARE(count(t, QStringLiteral("PARTYTRN"),
                       QStringLiteral("SEGMENT = 'NSE-SX' AND TRN_TYPE = 'V' AND TRN_FLAG = 'V' AND POSTED = 'Y' "
                                      "AND CONTROLNO = 501 AND SBILLNO = 'BPV1-0104' AND USERID = 'RAVI' AND SETTNO = 'N'")),
                 6);
        // The log follows the ledger, not the voucher: three voucher rows give six log rows.
        QCOMPARE(count(t, QStringLiteral("VOUFILE_LOG"), QStringLiteral("STATUS = 'ADD' AND BILLNO = 'BPV1-0104' AND MACHINEIP = '10.0.0.7'")), 6);
        // The voucher rows themselves now carry the number and a release date, which takes them
        // out of later releases.
        QCOMPARE(count(t, QStringLiteral("VOUFILE"), QStringLiteral("VOUNO = 'BPV1-0104' AND RELDATE IS NOT NULL")), 3);

        // the next payment voucher of the day takes the next number
        addVoucher(t, QStringLiteral("BPV"), 502, {{"C002", "75", nullptr}}, QStringLiteral("BANK01"));
        // The counter of the day went from 1 to 2, although the control number is a different one.
        QCOMPARE(PostVouchers(t.db(), kDay, QStringLiteral("BPV"), QStringLiteral("NSE"), 502, options()), QStringLiteral("BPV2-0104"));
        // released rows are never released again, and the call draws no number
        QCOMPARE(PostVouchers(t.db(), kDay, QStringLiteral("BPV"), QStringLiteral("NSE"), 502, options()), QString());
        // Still the one pair from the first release of 502.
        QCOMPARE(count(t, QStringLiteral("PARTYTRN"), QStringLiteral("CONTROLNO = 502")), 2);
    }

    void receiptAndJournal()
    {
        TestDb t;
        company(t);
        // A receipt reverses the sides of a payment: the account is credited 400 and the bank
        // debited 400.
        addVoucher(t, QStringLiteral("BRV"), 601, {{"C001", nullptr, "400", "cheque"}}, QStringLiteral("BANK01"));
        const QString receipt = PostVouchers(t.db(), kDay, QStringLiteral("BRV"), QStringLiteral("NSE"), 601, options());
        QCOMPARE(receipt, QStringLiteral("BRV1-0104"));
        QCOMPARE(ledger(t, receipt), (QStringList{QStringLiteral("BANK01 400 0 Asha Traders C001"),
                                                  QStringLiteral("C001 0 400 cheque BANK01")}));

        // A journal names no bank account. Its rows balance among themselves, 700 against 700, so
        // they are posted as they are, without contra rows or a counterpart.
        addVoucher(t, QStringLiteral("JV"), 602, {{"C001", "700", "0", "transfer"}, {"C002", "0", "700", "transfer"}});
        const QString jv = PostVouchers(t.db(), kDay, QStringLiteral("JV"), QStringLiteral("NSE"), 602, options());
        // Journals count on their own: this is number 1 although a receipt was released the same
        // day.
        QCOMPARE(jv, QStringLiteral("JV1-0104"));
        QCOMPARE(ledger(t, jv), (QStringList{QStringLiteral("C001 700 0 transfer"), QStringLiteral("C002 0 700 transfer")}));
        // The voucher rows held SETTNO 'N', but a journal's ledger rows leave it empty, unlike
        // those of the bank payment above.
        QCOMPARE(count(t, QStringLiteral("PARTYTRN"), QStringLiteral("BILLNO = 'JV1-0104' AND SETTNO IS NULL AND SEGMENT = 'NSE-SX'")), 2);
    }

    void valueDate()
    {
        TestDb t;
        company(t);
        const QDate billDate(2024, 3, 28);
        // The first row has a bill date before the voucher day, the second has none.
        addVoucher(t, QStringLiteral("BPV"), 701, {{"C001", "10", nullptr, "a", billDate}, {"C002", "20", nullptr, "b"}},
                   QStringLiteral("BANK01"));
        const QString no = PostVouchers(t.db(), kDay, QStringLiteral("BPV"), QStringLiteral("NSE"), 701, options());
        // Reads the bank's side, keyed by the account it stands against. The contra row has to
        // carry the same value date as its account row: 28 March for C001 and, without a bill
        // date, the voucher day for C002.
        auto q = t->query(QStringLiteral("SELECT ETAX_CLIENT, VALUE_DATE FROM {PARTYTRN} WHERE BILLNO = ? AND PARTY_CD = 'BANK01'"), {no});
        QMap<QString, QDate> byAccount;
        while (q.next())
            byAccount.insert(q.text(0), q.date(1));
        QCOMPARE(byAccount.value(QStringLiteral("C001")), billDate);
        QCOMPARE(byAccount.value(QStringLiteral("C002")), kDay);

        // under the company setting the entry date counts, and stays empty without one
        addVoucher(t, QStringLiteral("JV"), 702, {{"C001", "5", "0"}, {"C002", "0", "5"}}, {}, {}, QDateTime(QDate(2024, 4, 3), QTime(11, 20)));
        addVoucher(t, QStringLiteral("JV"), 703, {{"C001", "5", "0"}, {"C002", "0", "5"}});
        // The second member switches the value date over to the entry date.
        const VoucherPostOptions fromEntry{QString(), true};
        const QString a = PostVouchers(t.db(), kDay, QStringLiteral("JV"), QStringLiteral("NSE"), 702, fromEntry);
        const QString b = PostVouchers(t.db(), kDay, QStringLiteral("JV"), QStringLiteral("NSE"), 703, fromEntry);
        // The time of 11:20 is dropped; the value date is the day of entry, 3 April, not the
        // voucher day.
        QCOMPARE(db::Query::toDate(t->scalar(QStringLiteral("SELECT MAX(VALUE_DATE) FROM {PARTYTRN} WHERE BILLNO = ?"), {a})),
                 QDate(2024, 4, 3));
        // With this setting there is no fallback to the voucher day, so both journal rows have an
        // empty value date.
        QCOMPARE(count(t, QStringLiteral("PARTYTRN"), QStringLiteral("BILLNO = '%1' AND VALUE_DATE IS NULL").arg(b)), 2);
    }

    // A row whose account is not in the master, or a journal that does not
    // balance, used to post an unbalanced voucher; now nothing is written.
    void refusedVoucherWritesNothing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("bankCash");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("message");
        // The last column is a word the refusal must contain: the code of the account not found,
        // or the reason if no account is at fault.
        QTest::newRow("unknown account") << "BPV" << "" << "BANK01" << "C999" << "C999";
        QTest::newRow("unknown account, series") << "BPV" << "MAIN" << "BANK01" << "C999" << "C999";
        QTest::newRow("unknown bank account") << "BRV" << "" << "BANK99" << "C001" << "BANK99";
        QTest::newRow("no bank account") << "CPV" << "" << "" << "C001" << "no account";
        QTest::newRow("unknown journal account") << "JV" << "MAIN" << "" << "C999" << "C999";
        QTest::newRow("unbalanced journal") << "JV" << "" << "" << "C001" << "does not balance";
    }
    void refusedVoucherWritesNothing()
    {
        QFETCH(QString, type);
        QFETCH(QString, series);
        QFETCH(QString, bankCash);
        QFETCH(QString, client);
        QFETCH(QString, message);
        TestDb t;
        company(t);
        // The row below holds just a pointer into these bytes, so they need a name that outlives
        // the addVoucher call.
        const QByteArray code = client.toLatin1();
        // The journal has debit 100 against credit 90. In the cases with C999 the unknown account
        // must still be named, though the amounts differ as well.
        if (type == QLatin1String("JV"))
            addVoucher(t, type, 801, {{"C001", "100", "0"}, {code.constData(), "0", "90"}}, {}, series);
        else
            addVoucher(t, type, 801, {{"C002", "100", "100"}, {code.constData(), "50", "50"}}, bankCash, series);
        try {
            // The series decides which entry point is tested; both have to refuse in the same way.
            if (series.isEmpty())
                PostVouchers(t.db(), kDay, type, QStringLiteral("NSE"), 801, options());
            else
                PostDayVouchers(t.db(), kDay, type, QStringLiteral("NSE"), 801, series, options());
            QFAIL("the voucher was released");
        } catch (const Refusal &e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
            QVERIFY(e.text().contains(QStringLiteral("not released")));
        }
        // A refusal must also close the transaction it was in, or later work on this connection
        // would join it.
        QCOMPARE(t->transactionDepth(), 0);
        QCOMPARE(count(t, QStringLiteral("PARTYTRN")), 0);
        QCOMPARE(count(t, QStringLiteral("VOUFILE_LOG")), 0);
        // No counter row means that the refused voucher used up no number, so the sequence has no
        // gap.
        QCOMPARE(count(t, QStringLiteral("BILLNOFILE")), 0);
        // The voucher stays open with no release date, ready to be released once it is corrected.
        QCOMPARE(count(t, QStringLiteral("VOUFILE"), QStringLiteral("VOUNO <> 'UnPosted' OR RELDATE IS NOT NULL")), 0);
    }

    void failureAtAnyStepLeavesNothing()
    {
        TestDb t;
        company(t);
        addVoucher(t, QStringLiteral("BPV"), 901, {{"C001", "10", nullptr}, {"C002", "20", nullptr}}, QStringLiteral("BANK01"));
        // Fails statement 1, then 2 and so on, until a run gets through without reaching the
        // failing one. The limit of 50 keeps the loop from running on if the release never
        // succeeds.
        for (int n = 1;; ++n) {
            QVERIFY(n < 50);
            t->failStatement(n);
            try {
                // Not committed when the release throws, so leaving the block undoes what had been
                // written before the failed statement.
                db::Transaction tx(t.db()); // the release form's unit of work
                PostVouchers(t.db(), kDay, QStringLiteral("BPV"), QStringLiteral("NSE"), 901, options());
                tx.commit();
                // Switched off before leaving the loop; the armed failure would otherwise hit a
                // query further down.
                t->failStatement(0);
                break; // every step has been failed once
            } catch (const db::DbError &e) {
                // Another kind would mean a real database error, not the one planted here.
                QCOMPARE(e.kind(), db::DbError::Kind::Injected);
            }
            // Has to come before the checks, which run statements of their own.
            t->failStatement(0);
            QCOMPARE(count(t, QStringLiteral("PARTYTRN")) + count(t, QStringLiteral("VOUFILE_LOG")) + count(t, QStringLiteral("BILLNOFILE")), 0);
            // Both rows are open again, so the next round starts from the same state.
            QCOMPARE(count(t, QStringLiteral("VOUFILE"), QStringLiteral("VOUNO = 'UnPosted'")), 2);
        }
        // Two voucher rows make four ledger rows. The number is still the first of the day: the
        // failed attempts did not use any up.
        QCOMPARE(ledger(t, QStringLiteral("BPV1-0104")).size(), 4);
    }

    // Releasing a voucher again used to draw a number and log the ledger rows a
    // second time; the series release also stamped the released rows with the
    // new number, cutting them off their ledger rows.
    void aReleasedVoucherIsNeverReleasedAgain_data()
    {
        QTest::addColumn<QString>("series");
        QTest::newRow("ordinary release") << QString();
        QTest::newRow("series release") << QStringLiteral("MAIN");
    }
    void aReleasedVoucherIsNeverReleasedAgain()
    {
        QFETCH(QString, series);
        TestDb t;
        company(t);
        // The series release gets its series set up for bank payments, with numbers counted by
        // month.
        if (!series.isEmpty())
            t->exec(QStringLiteral("INSERT INTO {VOU_SERIES} (SERIES, VOUTYPE, MONTHLY) VALUES ('MAIN', 'BPV', 'Y')"));
        addVoucher(t, QStringLiteral("BPV"), 701, {{"C001", "100", nullptr}}, QStringLiteral("BANK01"), series);
        // Both ways of releasing behind one call, so the checks below are the same for the two
        // data rows.
        auto release = [&] {
            return series.isEmpty() ? PostVouchers(t.db(), kDay, QStringLiteral("BPV"), QStringLiteral("NSE"), 701, options())
                                    : PostDayVouchers(t.db(), kDay, QStringLiteral("BPV"), QStringLiteral("NSE"), 701, series,
                                                      options());
        };
        const QString first = release();
        QVERIFY(!first.isEmpty());
        const int logged = count(t, QStringLiteral("VOUFILE_LOG"));
        const int numbers = count(t, QStringLiteral("BILLNOFILE"));
        // An empty result says that there was nothing to release; it is not an error.
        QCOMPARE(release(), QString());
        QCOMPARE(count(t, QStringLiteral("VOUFILE_LOG")), logged);
        QCOMPARE(count(t, QStringLiteral("BILLNOFILE")), numbers);
        // The voucher row still has its first number, so it can be traced to the two ledger rows
        // counted next.
        QCOMPARE(count(t, QStringLiteral("VOUFILE"), QStringLiteral("VOUNO = '%1'").arg(first)), 1);
        QCOMPARE(ledger(t, first).size(), 2);

        // A second voucher row of the same control number entered later is released alone.
        addVoucher(t, QStringLiteral("BPV"), 701, {{"C002", "40", nullptr}}, QStringLiteral("BANK01"), series);
        // Control number 701 now has one released and one open row. The open one gets a number of
        // its own instead of joining the first.
        const QString second = release();
        QVERIFY(!second.isEmpty() && second != first);
        QCOMPARE(count(t, QStringLiteral("VOUFILE"), QStringLiteral("VOUNO = '%1'").arg(first)), 1);
        QCOMPARE(count(t, QStringLiteral("VOUFILE"), QStringLiteral("VOUNO = '%1'").arg(second)), 1);
        // Two more log rows for the new pair; the first pair is not logged again.
        QCOMPARE(count(t, QStringLiteral("VOUFILE_LOG")), logged + 2);
    }

    // A set of vouchers is released in the same few statements whatever its
    // size: each counter's numbers drawn as one block in key order, a voucher
    // named twice taken once, a cancelled or released voucher drawing nothing.
    void aSetIsReleasedInAFewStatements()
    {
        const QStringList types{QStringLiteral("BPV"), QStringLiteral("BRV"), QStringLiteral("JV")};
        qint64 statements[2] = {0, 0};
        for (int pass = 0; pass < 2; ++pass) {
            // Both sizes divide by 3, so the three types share the vouchers evenly: one of each in
            // the first pass, ten in the second.
            const int vouchers = pass == 0 ? 3 : 30;
            TestDb t;
            company(t);
            QList<VoucherKey> keys;
            for (int i = 0; i < vouchers; ++i) {
                const QString type = types[i % 3];
                if (type == QLatin1String("JV"))
                    addVoucher(t, type, 100 + i, {{"C001", "10", "0"}, {"C002", "0", "10"}});
                else
                    addVoucher(t, type, 100 + i, {{"C001", "10", "10"}}, QStringLiteral("BANK01"));
                keys << VoucherKey{kDay, type, QStringLiteral("NSE"), 100 + i, QString()};
            }
            addVoucher(t, QStringLiteral("BPV"), 98, {{"C001", "5", nullptr}}, QStringLiteral("BANK01"));
            // Cancelled but still 'UnPosted', so the status alone must keep it out.
            t->exec(QStringLiteral("UPDATE {VOUFILE} SET STATUS = 'Cancel' WHERE CONTROLNO = 98"));
            addVoucher(t, QStringLiteral("BPV"), 99, {{"C001", "5", nullptr}}, QStringLiteral("BANK01"));
            // Already numbered, so it counts as released although it has no ledger rows here.
            t->exec(QStringLiteral("UPDATE {VOUFILE} SET VOUNO = 'BPV9-0104' WHERE CONTROLNO = 99"));
            // The two vouchers to be passed over go to the front, where a number drawn for them
            // would shift those of the rest.
            keys.prepend(VoucherKey{kDay, QStringLiteral("BPV"), QStringLiteral("NSE"), 99, QString()});
            keys.prepend(VoucherKey{kDay, QStringLiteral("BPV"), QStringLiteral("NSE"), 98, QString()});
            // Index 2 because two keys were put in front of it.
            keys << keys[2]; // the first voucher again
            // Counted around the one call, so that setting up the vouchers and checking them do
            // not add to the figure.
            const qint64 before = t->statementCount();
            const VoucherSetResult r = PostVoucherSet(t.db(), keys, VoucherNumbering::ByDay, options());
            statements[pass] = t->statementCount() - before;
            // The cancelled, the released and the repeated key are not counted.
            QCOMPARE(r.vouchers, vouchers);
            // One payment row, one receipt row and two journal rows make 4 lines for three
            // vouchers, so 30 vouchers have 40.
            QCOMPARE(r.lines, qint64(vouchers / 3 * 4));
            // Two ledger rows per voucher of whatever type: 6 for three vouchers, 60 for thirty.
            QCOMPARE(r.ledgerRows, qint64(vouchers / 3 * 6));
            QCOMPARE(r.numbers.mid(0, 3), (QStringList{QStringLiteral("BPV1-0104"), QStringLiteral("BRV1-0104"), QStringLiteral("JV1-0104")}));
            // With 30 vouchers this is JV10-0104. The repeated key at the end adds no number after
            // it.
            QCOMPARE(r.numbers.last(), QStringLiteral("JV%1-0104").arg(vouchers / 3));
            QCOMPARE(count(t, QStringLiteral("VOUFILE"), QStringLiteral("CONTROLNO = 98 AND VOUNO = 'UnPosted'")), 1);
            QCOMPARE(count(t, QStringLiteral("PARTYTRN"), QStringLiteral("CONTROLNO IN (98, 99)")), 0);
            QCOMPARE(count(t, QStringLiteral("VOUFILE_LOG")), vouchers / 3 * 6);
            // The working table has to be empty again, or the next set would meet leftover rows.
            QCOMPARE(count(t, QStringLiteral("VOU_RELEASE_SET")), 0);
            // Three counters that each stand at a third of the vouchers. A number drawn and thrown
            // away would make the sum larger.
            QCOMPARE(t->scalar(QStringLiteral("SELECT SUM(LASTNO) FROM {BILLNOFILE}")).toInt(), vouchers);
        }
        // Ten times the vouchers, the same number of statements; a query added inside a loop over
        // vouchers would break this.
        QCOMPARE(statements[1], statements[0]);
    }

    // A counter raised by another operator while the vouchers are released:
    // the numbers follow the other operator's block, none is issued twice.
    void aCounterRaisedMeanwhileIsFollowed()
    {
        TestDb t;
        company(t);
        addVoucher(t, QStringLiteral("BPV"), 601, {{"C001", "10", nullptr}}, QStringLiteral("BANK01"));
        addVoucher(t, QStringLiteral("BPV"), 602, {{"C002", "20", nullptr}}, QStringLiteral("BANK01"));
        const QString held = t.folder() + QStringLiteral("/held"), letGo = t.folder() + QStringLiteral("/letgo");
        QProcess other;
        // The two file names come after the database arguments, in the order in which holdCounter
        // reads them.
        other.start(selfPath(), QStringList{QStringLiteral("--child"), QStringLiteral("holdCounter")} + t.childArgs() + QStringList{held, letGo});
        QVERIFY(other.waitForStarted());
        waitFor(held);
        // Needed because waitFor also returns when its time is up.
        QVERIFY(QFile::exists(held));
        // the other release ends once this one waits for its counter
        const ScopedDayWaitWatch waits([letGo](const QString &waiting) {
            // The text is not empty while this release is waiting. Creating the file at that
            // moment lets the child commit; doing it before the call could let the child finish
            // first, and nothing would have met.
            if (!waiting.isEmpty())
                QFile(letGo).open(QIODevice::WriteOnly);
        });
        const VoucherSetResult r = PostVoucherSet(t.db(),
                                                  {{kDay, QStringLiteral("BPV"), QStringLiteral("NSE"), 601, QString()},
                                                   {kDay, QStringLiteral("BPV"), QStringLiteral("NSE"), 602, QString()}},
                                                  VoucherNumbering::ByDay, options());
        QVERIFY(other.waitForFinished(60000));
        QCOMPARE(other.exitCode(), 0);
        // The other process took 1 to 5, so the two vouchers get 6 and 7. A counter value read
        // before the wait would have given 1 and 2.
        QCOMPARE(r.numbers, (QStringList{QStringLiteral("BPV6-0104"), QStringLiteral("BPV7-0104")}));
        // 5 from the other process plus 2 from this one: neither raise has overwritten the other.
        QCOMPARE(t->scalar(QStringLiteral("SELECT LASTNO FROM {BILLNOFILE} WHERE BILLTYPE = 'BPV'")).toInt(), 7);
        QCOMPARE(ledger(t, QStringLiteral("BPV6-0104")),
                 (QStringList{QStringLiteral("BANK01 0 10 Asha Traders C001"), QStringLiteral("C001 10 0 paid BANK01")}));
        // The numbers must fit their vouchers too: each has its own pair, four ledger rows in
        // total.
        QCOMPARE(ledger(t, QStringLiteral("BPV7-0104")).size(), 2);
        QCOMPARE(count(t, QStringLiteral("PARTYTRN")), 4);
        QCOMPARE(count(t, QStringLiteral("VOUFILE_LOG")), 4);
        QCOMPARE(count(t, QStringLiteral("VOUFILE"), QStringLiteral("VOUNO IN ('BPV6-0104', 'BPV7-0104')")), 2);
    }

    void seriesPostingSumsContraRowsPerAccount()
    {
        TestDb t;
        company(t);
        t->exec(QStringLiteral("INSERT INTO {VOU_SERIES} (SERIES, VOUTYPE, MONTHLY) VALUES ('MAIN', 'BPV', 'Y')"));
        addVoucher(t, QStringLiteral("BPV"), 1001,
                   {{"C001", "1000", nullptr, "first"}, {"C001", "500", nullptr, "second"}, {"C002", "300", nullptr, "other"}},
                   QStringLiteral("BANK01"), QStringLiteral("MAIN"));
        const QString no = PostDayVouchers(t.db(), kDay, QStringLiteral("BPV"), QStringLiteral("NSE"), 1001,
                                           QStringLiteral("MAIN"), options());
        // Type, series name and a count of seven digits; the day is not part of a series number.
        QCOMPARE(no, QStringLiteral("BPVMAIN0000001"));
        // account rows as they stand (credit empty), one contra row per account narrated with the type
        QCOMPARE(ledger(t, no), (QStringList{QStringLiteral("BANK01 0 1500 BPV C001"), QStringLiteral("BANK01 0 300 BPV C002"),
                                             QStringLiteral("C001 1000 0 first BANK01"),
                                             QStringLiteral("C001 500 0 second BANK01"),
                                             QStringLiteral("C002 300 0 other BANK01")}));
        QCOMPARE(count(t, QStringLiteral("VOUFILE"), QStringLiteral("VOUNO = 'BPVMAIN0000001'")), 3);
        // Three account rows and two contra rows, logged as they were posted.
        QCOMPARE(count(t, QStringLiteral("VOUFILE_LOG"), QStringLiteral("BILLNO = 'BPVMAIN0000001'")), 5);
        QCOMPARE(count(t, QStringLiteral("PARTYTRN"), QStringLiteral("SETTNO IS NULL AND QTY IS NULL")), 5);

        // a journal of the series in May starts the month's counter and dates rows by entry without a bill date
        t->exec(QStringLiteral("INSERT INTO {VOU_SERIES} (SERIES, VOUTYPE, MONTHLY) VALUES ('MAIN', 'JV', 'Y')"));
        addVoucher(t, QStringLiteral("JV"), 1002, {{"C001", "40", "0"}, {"C002", "0", "40"}}, {}, QStringLiteral("MAIN"),
                   QDateTime(QDate(2024, 3, 30), QTime(9, 0)));
        const QString jv = PostDayVouchers(t.db(), kDay, QStringLiteral("JV"), QStringLiteral("NSE"), 1002, QStringLiteral("MAIN"), options());
        // Counted per voucher type: the payment above already took 1 in the series MAIN, and the
        // journal starts at 1 as well.
        QCOMPARE(jv, QStringLiteral("JVMAIN0000001"));
        // The options leave the entry date setting off, yet the series release uses the entry date
        // when a row has no bill date. The ordinary release would give the voucher day here.
        QCOMPARE(db::Query::toDate(t->scalar(QStringLiteral("SELECT MIN(VALUE_DATE) FROM {PARTYTRN} WHERE BILLNO = ?"), {jv})),
                 QDate(2024, 3, 30));
    }
};

KOVRA_TEST(VoucherReleaseTest)
#include "VoucherReleaseTest.moc"
