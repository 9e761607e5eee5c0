/*
 * Takes vouchers through their life after entry: release, update, deletion and listing, and
 * compares the voucher file, the ledger and the log tables after each step. Small helpers save a
 * voucher and return its control number, which the tests use to select, release or load it again.
 * A loaded or selected voucher carries a stamp that is handed back on saving, and a stale one is
 * refused. Release All is also run with a failure injected at each statement in turn, and by two
 * child processes at once, started from this same program.
 */
#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/VoucherLists.h"
#include "core/DateText.h"

#include <QFile>
#include <QProcess>
#include <QTextStream>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace {

// The day of the default bank payment and the journals, and so the 0504 at the end of their
// numbers. loadVoucher() needs the voucher's own date, so a test that saves on another day cannot
// pass it.
const QDate kDay(2024, 4, 5);

// Saves two lines, C001 with the given amount and C002 with 250. The cheque numbers come from the
// count of payment lines already in the file: with none the voucher takes 100201 and 100202, with
// two it takes 100203 and 100204. Released lines stay in VOUFILE, so they are counted too.
qint64 saveBankPayment(AccountsCompany &c, const QString &date = QStringLiteral("05-04-2024"), const QString &amount = QStringLiteral("1000"))
{
    // each voucher pays by cheques of its own: 100201 and 100202 first
    const int leaf = 100201 + c.count(QStringLiteral("VOUFILE"), QStringLiteral("VOUTYPE = 'BPV'"));
    return saveNewVoucher(c.db(), c.ctx, bankPayment(date),
                          {line(QStringLiteral("C001"), amount, QString(), QStringLiteral("rent"), QString::number(leaf)),
                           line(QStringLiteral("C002"), QStringLiteral("250"), QString(), QStringLiteral("fees"), QString::number(leaf + 1))})
        .controlNo;
}

qint64 saveJournal(AccountsCompany &c, const QList<VoucherLine> &lines, const QString &exchange = QStringLiteral("NSE"))
{
    VoucherHead h = journal();
    h.exchange = exchange;
    return saveNewVoucher(c.db(), c.ctx, h, lines).controlNo;
}

// Selects through the voucher's first line, the one with the lowest VOUFILE_ID. The selection is
// made anew on each call and so carries the present stamp; a test for a stale selection has to
// build its own.
ReleaseSelection selectionOf(AccountsCompany &c, qint64 controlNo)
{
    const qint64 key = c.db().scalar(QStringLiteral("SELECT MIN(VOUFILE_ID) FROM {VOUFILE} WHERE CONTROLNO = ?"), {controlNo}).toLongLong();
    return selectReleaseLine(c.db(), c.ctx, key);
}

// Releases the whole voucher and returns the number it was given. The last argument, false here,
// would release only the selected line if it were true.
QString release(AccountsCompany &c, qint64 controlNo, const QString &exchange = QStringLiteral("NSE"))
{
    return releaseVoucher(c.db(), c.ctx, exchange, selectionOf(c, controlNo), false);
}

// Ordered by CHNGFIELD so that the result does not hang on the order of writing. The brackets keep
// leading blanks and empty values visible in a comparison.
QStringList vouLog(AccountsCompany &c)
{
    QStringList out;
    auto q = c.db().query(QStringLiteral("SELECT CHNGFIELD, CHNGITEM, CHNGTO, ORIGINAL_DATA, VOUNO FROM {VOU_LOG} ORDER BY CHNGFIELD"));
    while (q.next())
        out << QStringLiteral("[%1][%2][%3][%4][%5]").arg(q.text(0), q.text(1), q.text(2), q.text(3), q.text(4));
    return out;
}

// Releases every listed voucher of NSE, its connection open, once the
// start line (StartBarrier) lets every operator go.
int releaseEverything(const QStringList &args)
{
    // The arguments are those of childArgs() followed by the barrier's path, which is why the path
    // is read at index 2. The connection is opened before the wait, so the time it takes does not
    // spoil the common start.
    auto db = TestDb::openFromArgs(args);
    if (!StartBarrier::wait(args.value(2)))
        return 3;
    VoucherContext ctx;
    ctx.loginUser = QStringLiteral("RAVI");
    ctx.machineIp = QStringLiteral("10.0.0.9");
    ReleaseFilter f;
    f.exchange = QStringLiteral("NSE");
    // The list is read after the barrier, so both children can hold the same keys. There is one
    // key per line, not per voucher; releaseAllVouchers() has to fold them together.
    QList<qint64> keys;
    for (const auto &r : unpostedVoucherLines(*db, ctx, f))
        keys << r.key;
    const ReleaseAllResult res = releaseAllVouchers(*db, ctx, QStringLiteral("NSE"), keys);
    QTextStream out(stdout);
    // The parent reads this output: one number per line, and a line starting with FAILED if the
    // run stopped on an error.
    for (const QString &n : res.numbers)
        out << n << '\n';
    if (!res.failure.isEmpty())
        out << "FAILED " << res.failure << '\n';
    return 0;
}

} // namespace

// The name under which the parent asks for this function after --child; the two must stay the
// same.
KOVRA_CHILD(releaseEverything, releaseEverything)

// The voucher log rows that lack the session's database role and client
// address as the server knows them (none on a company file).
qint64 unstamped(AccountsCompany &c)
{
    // COALESCE turns null into '-' on both sides. A plain <> with a null gives neither true nor
    // false, so a row lacking its role would go uncounted.
    return c.count(QStringLiteral("VOUFILE_LOG"), QStringLiteral("COALESCE(DB_ROLE, '-') <> COALESCE({SESSION_ROLE}, '-') "
                                                                 "OR COALESCE(CLIENT_ADDR, '-') <> COALESCE({CLIENT_ADDRESS}, '-')"));
}

// Each test builds its own company, so numbers start again at 1 and no test depends on another.
class VoucherChangeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Numbers by day and type, and by series (monthly, from the series counter).
    void releaseNumbers()
    {
        AccountsCompany c;
        // These two take BPV1-0504 and BPV2-0504, so the third release must give 3.
        for (int i = 0; i < 2; ++i)
            QVERIFY(!release(c, saveBankPayment(c)).isEmpty());
        QCOMPARE(release(c, saveBankPayment(c)), QStringLiteral("BPV3-0504"));

        // The counter row is keyed by the first day of the month and by type and series together.
        // The receipt of 14 August therefore finds the row of 1 August with BRVHO at 41 and takes
        // 42, written with seven digits.
        c.db().exec(QStringLiteral("INSERT INTO {VOU_SERIES} (SERIES, VOUTYPE, MONTHLY) VALUES ('HO', 'BRV', 'Y')"));
        c.db().exec(QStringLiteral("INSERT INTO {BILLNOFILE} (BILLDATE, BILLTYPE, LASTNO) VALUES ('2024-08-01', 'BRVHO', 41)"));
        VoucherHead h = receipt(QStringLiteral("Bank Receipt Voucher"), QStringLiteral("14-08-2024"));
        h.exchange = QStringLiteral("BSE");
        h.series = QStringLiteral("HO");
        const qint64 ctrl = saveNewVoucher(c.db(), c.ctx, h,
                                           {line(QStringLiteral("C001"), QString(), QStringLiteral("700")),
                                            line(QStringLiteral("C001"), QString(), QStringLiteral("300")),
                                            line(QStringLiteral("C002"), QString(), QStringLiteral("50"))})
                                .controlNo;
        // C001's 700 and 300 are summed to one contra line of 1000 and C002's 50 makes the second,
        // hence two ledger rows for HDFC01 and not three.
        QCOMPARE(release(c, ctrl, QStringLiteral("BSE")), QStringLiteral("BRVHO0000042"));
        // one contra line per client, its lines summed
        QCOMPARE(c.count(QStringLiteral("PARTYTRN"), QStringLiteral("BILLNO = 'BRVHO0000042' AND PARTY_CD = 'HDFC01'")), 2);
        c.requireLedgerBalanced();
    }

    // The release date passes the checks of a save; a journal is released whole;
    // a date moved forward numbers the voucher on that day.
    void releaseDateAndSingleEntry()
    {
        AccountsCompany c;
        const qint64 jv = saveJournal(c, {line(QStringLiteral("C001"), QStringLiteral("10"), QStringLiteral("0")),
                                          line(QStringLiteral("RENT01"), QStringLiteral("0"), QStringLiteral("10"))});
        // One selection serves all the attempts below: a refused release must leave the voucher,
        // and so its stamp, as it was, or the last attempt would fail.
        ReleaseSelection sel = selectionOf(c, jv);
        QCOMPARE(refusalOf([&] { releaseVoucher(c.db(), c.ctx, QStringLiteral("NSE"), sel, true); }),
                 QStringLiteral("A journal voucher is released as a whole: one of its lines alone would not balance."));
        // A lock up to 20 April covers the voucher's date of 5 April. It is lifted again so that
        // the next refusal can only come from the year check.
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = '2024-04-20'"));
        QCOMPARE(refusalOf([&] { releaseVoucher(c.db(), c.ctx, QStringLiteral("NSE"), sel, false); }), DataLockedMessage);
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = NULL"));
        // Five days past the end of the financial year on 31 March 2025.
        sel.releaseDate = QStringLiteral("05-04-2025");
        QCOMPARE(refusalOf([&] { releaseVoucher(c.db(), c.ctx, QStringLiteral("NSE"), sel, false); }),
                 QStringLiteral("Voucher Date should be in Financial Year!"));
        sel.releaseDate = QStringLiteral("06-04-2024");
        // 6 April has a count of its own, so the journal gets JV1-0604, and both its lines move to
        // the new date.
        QCOMPARE(releaseVoucher(c.db(), c.ctx, QStringLiteral("NSE"), sel, false), QStringLiteral("JV1-0604"));
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("VOUDATE = '2024-04-06' AND VOUNO = 'JV1-0604'")), 2);

        // a line of a bank voucher alone
        const qint64 bpv = saveBankPayment(c);
        // The highest VOUFILE_ID is the second line, C002.
        const qint64 second = c.db().scalar(QStringLiteral("SELECT MAX(VOUFILE_ID) FROM {VOUFILE} WHERE CONTROLNO = ?"), {bpv}).toLongLong();
        const QString no = releaseVoucher(c.db(), c.ctx, QStringLiteral("NSE"), selectReleaseLine(c.db(), c.ctx, second), true);
        QCOMPARE(no, QStringLiteral("BPV1-0504"));
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("CONTROLNO = ? AND VOUNO = 'UnPosted'"), {bpv}), 1);
        // Releasing the whole voucher now posts just the line that is left, and under a number of
        // its own: the two lines of one control number end up as BPV1 and BPV2.
        QCOMPARE(release(c, bpv), QStringLiteral("BPV2-0504"));
        // the line released once is not released again: nothing is drawn or posted
        QCOMPARE(refusalOf([&] { releaseVoucher(c.db(), c.ctx, QStringLiteral("NSE"), selectReleaseLine(c.db(), c.ctx, second), true); }),
                 changedByAnotherText());
        c.requireLedgerBalanced();
    }

    // Release All: each voucher whole in its own transaction, whatever fails.
    void releaseAllIsWholePerVoucher()
    {
        AccountsCompany c;
        for (int i = 0; i < 3; ++i)
            saveBankPayment(c);
        ReleaseFilter f;
        f.exchange = QStringLiteral("NSE");
        QList<qint64> keys;
        for (const auto &r : unpostedVoucherLines(c.db(), c.ctx, f))
            keys << r.key;
        // Three vouchers of two lines each.
        QCOMPARE(keys.size(), 6);
        // Round n makes the nth statement fail. The loop ends with the first round in which
        // nothing fails, so by then each statement of the run has failed once. As the outer
        // transaction is undone, each round starts from three unposted vouchers.
        for (int n = 1;; ++n) {
            db::Transaction outer(c.db()); // undone after each round
            c.db().failStatement(n);
            const ReleaseAllResult res = releaseAllVouchers(c.db(), c.ctx, QStringLiteral("NSE"), keys);
            // Switched off before the checks, whose own queries must not be the ones to fail.
            c.db().failStatement(0);
            QList<std::tuple<qint64, qint64, QString>> vouchers;
            {
                auto q = c.db().query(QStringLiteral("SELECT CONTROLNO, COUNT(DISTINCT VOUNO), MIN(VOUNO) FROM {VOUFILE} GROUP BY CONTROLNO"));
                while (q.next())
                    vouchers.append({q.integer(0), q.integer(1), q.text(2)});
            }
            int released = 0;
            for (const auto &[controlNo, numbers, number] : vouchers) {
                // COUNT(DISTINCT VOUNO) is 1 when all lines are unposted or all share one number;
                // a voucher released in part would show 2.
                QCOMPARE(numbers, 1); // never half released
                const bool posted = number != QLatin1String("UnPosted");
                released += posted ? 1 : 0;
                // A released payment has four ledger rows, two client lines and a contra line for
                // each; an unposted one must have left none behind.
                QCOMPARE(c.count(QStringLiteral("PARTYTRN"), QStringLiteral("CONTROLNO = ?"), {controlNo}), posted ? 4 : 0);
            }
            // Even after a failure the result has to name the vouchers that were released before
            // it.
            QCOMPARE(released, int(res.numbers.size()));
            c.requireLedgerBalanced();
            if (res.failure.isEmpty()) {
                QCOMPARE(released, 3);
                break;
            }
            // Stops the loop if every round keeps reporting a failure.
            QVERIFY(n < 300);
        }
    }

    // Two operators releasing the same list: each voucher once, numbers unique.
    void twoProcessesReleaseEachVoucherOnce()
    {
        AccountsCompany c;
        const int vouchers = 8;
        for (int i = 0; i < vouchers; ++i)
            saveBankPayment(c);
        const StartBarrier barrier(c.t.folder());
        QList<QProcess *> children;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            // The child runs this same program. The order of the arguments matters, as
            // releaseEverything() picks them by position.
            p->start(selfPath(), QStringList{QStringLiteral("--child"), QStringLiteral("releaseEverything")} + c.t.childArgs()
                                     + QStringList{barrier.path()});
            QVERIFY(p->waitForStarted());
            children << p;
        }
        // Given the number of children, so that they are let go together and really compete for
        // the same vouchers.
        QVERIFY(barrier.release(int(children.size())));
        QStringList numbers;
        for (auto *p : children) {
            QVERIFY(p->waitForFinished(180000));
            const QString out = QString::fromUtf8(p->readAllStandardOutput());
            QVERIFY2(!out.contains(QLatin1String("FAILED")), qPrintable(out));
            numbers += out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        numbers.sort();
        // Eight numbers over both children mean that no voucher was released twice or missed; the
        // set below shows that no number was given out twice.
        QCOMPARE(numbers.size(), vouchers);
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), vouchers);
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("VOUNO = 'UnPosted'")), 0);
        // Eight vouchers with four ledger rows each, so 32; a double posting would show here even
        // if the numbers looked right.
        QCOMPARE(c.count(QStringLiteral("PARTYTRN")), vouchers * 4);
        c.requireLedgerBalanced();
    }

    // An unposted voucher written back row by row: removed, added, changed, untouched.
    void unpostedVoucherUpdate()
    {
        AccountsCompany c;
        const qint64 ctrl = saveNewVoucher(c.db(), c.ctx, receipt(),
                                           {line(QStringLiteral("C001"), QString(), QStringLiteral("100"), QStringLiteral("one")),
                                            line(QStringLiteral("C002"), QString(), QStringLiteral("200"), QStringLiteral("two")),
                                            line(QStringLiteral("ABC01"), QString(), QStringLiteral("300"), QStringLiteral("three"))})
                                .controlNo;
        // Drops the rows logged by the save, so that the log read below holds only those of the
        // update.
        c.db().exec(QStringLiteral("DELETE FROM {VOUFILE_LOG}"));
        LoadedVoucher v = loadVoucher(c.db(), c.ctx, QStringLiteral("UnPosted"), ctrl, kDay, QStringLiteral("UnPosted"), false,
                                      QStringLiteral("NSE"));
        QCOMPARE(v.head.typeDesc, QStringLiteral("Bank Receipt Voucher"));
        QCOMPARE(v.lines.size(), 3);
        // The key is taken before the line goes, because removeAt() moves the others up: lines[1]
        // is C002 here and ABC01 two lines further on.
        QList<qint64> removed{v.lines[1].key};
        v.lines.removeAt(1);
        v.lines[1].credit = QStringLiteral("350");
        v.lines << line(QStringLiteral("XYZ02"), QString(), QStringLiteral("50"), QStringLiteral("four"));
        updateUnpostedVoucher(c.db(), c.ctx, v.head, v.lines, removed, v.stamp);
        QStringList log;
        auto q = c.db().query(QStringLiteral("SELECT STATUS, PARTY_CD, CREDIT FROM {VOUFILE_LOG} ORDER BY STATUS, PARTY_CD"));
        while (q.next())
            log << q.text(0) + QLatin1Char(' ') + q.text(1) + QLatin1Char(' ') + q.decimal(2).toString();
        // the untouched first line is logged too, not rewritten (its log row
        // used to be left out)
        QCOMPARE(log, (QStringList{QStringLiteral("ADD XYZ02 50"), QStringLiteral("CHANGE ABC01 350"), QStringLiteral("CHANGE C001 100"),
                                   QStringLiteral("DELETE C002 200")}));
        // Three lines less one plus one. The debits were given as empty text and must be stored as
        // null, not as 0.
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("CONTROLNO = ? AND VOUNO = 'UnPosted' AND DEBIT IS NULL"), {ctrl}), 3);
        QCOMPARE(unstamped(c), 0);

        // a new bank account reaches every line of the voucher
        v = loadVoucher(c.db(), c.ctx, QStringLiteral("UnPosted"), ctrl, kDay, QStringLiteral("UnPosted"), false, QStringLiteral("NSE"));
        // Only the head is changed, the lines go back as loaded, and still all three rows must
        // take the cash account. The voucher was loaded again first, since the update above made
        // the old stamp stale.
        v.head.typeDesc = QStringLiteral("Cash Receipt Voucher");
        v.head.bankCashName = QStringLiteral("Cash in Hand");
        updateUnpostedVoucher(c.db(), c.ctx, v.head, v.lines, {}, v.stamp);
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("CONTROLNO = ? AND BANKCASHCD = 'CASH01'"), {ctrl}), 3);
    }

    // The rewrite of a released voucher and its field log.
    void releasedVoucherRewrite()
    {
        AccountsCompany c;
        const qint64 ctrl = saveJournal(c, {line(QStringLiteral("ABC01"), QStringLiteral("1500"), QStringLiteral("0"), QStringLiteral("fees")),
                                            line(QStringLiteral("RENT01"), QStringLiteral("0"), QStringLiteral("1500"), QStringLiteral("fees"))});
        const QString no = release(c, ctrl);
        // Values that are not entered through the lines and that a rewrite could therefore lose;
        // they are checked again after the change.
        c.db().exec(QStringLiteral("UPDATE {VOUFILE} SET BRANCHCODE = 'HO', ACNO = '5010001'"));
        c.db().exec(QStringLiteral("UPDATE {PARTYTRN} SET BRANCHCODE = 'HO'"));
        LoadedVoucher v = loadVoucher(c.db(), c.ctx, no.left(3), ctrl, kDay, no, true, QStringLiteral("NSE"));
        QCOMPARE(v.head.typeDesc, QStringLiteral("Journal Voucher"));
        QCOMPARE(v.lines.size(), 2);
        // saved as it was: nothing is rewritten, and each kept line is logged
        // (the save used to leave no log row)
        c.ctx.loginUser = QStringLiteral("MEERA");
        // The user changes to MEERA first, so the log can be told from the entering user RAVI, who
        // must stay on the voucher. As this save rewrites nothing, v.stamp is still good for the
        // next one.
        updateReleasedVoucher(c.db(), c.ctx, v.head, v.lines, {}, v.stamp);
        QCOMPARE(c.count(QStringLiteral("VOUFILE_LOG"), QStringLiteral("STATUS = 'CHANGE'")), 2);
        QCOMPARE(c.count(QStringLiteral("VOU_LOG")), 0);

        // Both sides go up to 2000, so the journal still balances.
        v.lines[0].code = QStringLiteral("XYZ02");
        v.lines[0].debit = QStringLiteral("2000");
        v.lines[1].credit = QStringLiteral("2000");
        updateReleasedVoucher(c.db(), c.ctx, v.head, v.lines, {}, v.stamp);
        // One row per changed line. The field names, old values and new values are each joined by
        // colons in the same order: ABC01:1500 became XYZ02:2000. The last part holds the line as
        // it was: code, debit, credit. In the second row the client did not change, so its place
        // before the colon is empty.
        QCOMPARE(vouLog(c), (QStringList{QStringLiteral("[ Client: Debit][ABC01:1500][XYZ02:2000][ABC01  : 1500 : 0][%1]").arg(no),
                                         QStringLiteral("[: Credit][:1500][:2000][RENT01  : 0 : 1500][%1]").arg(no)}));
        // kept: number, control number, branch, bank account, release date and the entering user
        QCOMPARE(c.count(QStringLiteral("PARTYTRN"), QStringLiteral("BILLNO = ? AND CONTROLNO = ? AND BRANCHCODE = 'HO' AND USERID = 'RAVI'"),
                         {no, ctrl}),
                 2);
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("VOUNO = ? AND RELDATE IS NOT NULL AND ACNO = '5010001' AND USERID = 'RAVI'"),
                         {no}),
                 1);
        // Two rows from the save without changes and two from the rewrite.
        QCOMPARE(c.count(QStringLiteral("VOUFILE_LOG"), QStringLiteral("STATUS = 'CHANGE' AND USERID = 'MEERA'")), 4);
        // the release's rows and the rewrite's, each with the server's role and address
        QCOMPARE(unstamped(c), 0);

        // moving the amount across: both sides logged
        c.db().exec(QStringLiteral("DELETE FROM {VOU_LOG}"));
        v = loadVoucher(c.db(), c.ctx, no.left(3), ctrl, kDay, no, true, QStringLiteral("NSE"));
        // The amounts swap sides, with 0 written out on the side left. The first line's debit of
        // 2000 becomes 0 and its credit of 0 becomes 2000, which gives the pair :2000:0 and
        // :0:2000 in the log.
        v.lines[0].debit = QStringLiteral("0");
        v.lines[0].credit = QStringLiteral("2000");
        v.lines[1].debit = QStringLiteral("2000");
        v.lines[1].credit = QStringLiteral("0");
        updateReleasedVoucher(c.db(), c.ctx, v.head, v.lines, {}, v.stamp);
        QCOMPARE(vouLog(c).first(), QStringLiteral("[: Debit: Credit][:2000:0][:0:2000][XYZ02  : 2000 : 0][%1]").arg(no));
        c.requireLedgerBalanced();
    }

    // Bank statement marks survive on lines kept as they were.
    void rewriteReleasesOnlyChangedReconciliations()
    {
        AccountsCompany c;
        const qint64 ctrl = saveBankPayment(c);
        const QString no = release(c, ctrl);
        // Ties the contra line of 1000 to bank statement row 71 and the one of 250 to row 72. Both
        // rows are then marked as reconciled by user OLD, so a touched row can be told by its
        // user.
        c.db().exec(QStringLiteral("UPDATE {PARTYTRN} SET BANK_CTRLNO = 71 WHERE PARTY_CD = 'HDFC01' AND DEBIT = 0 AND CREDIT = 1000"));
        c.db().exec(QStringLiteral("UPDATE {PARTYTRN} SET BANK_CTRLNO = 72 WHERE PARTY_CD = 'HDFC01' AND CREDIT = 250"));
        for (int ctl : {71, 72})
            c.db().exec(QStringLiteral("INSERT INTO {BANKDATA} (CONTROLNO, RECO_FLAG, UPD_TYPE, BANK_USER) VALUES (?, 'Y', 'A', 'OLD')"), {ctl});
        LoadedVoucher v = loadVoucher(c.db(), c.ctx, no, ctrl, kDay, no, true, QStringLiteral("NSE"));
        QCOMPARE(v.lines.size(), 2); // the contra lines are not shown
        // Only the second payment changes, from 250 to 275. Its contra line no longer agrees with
        // statement row 72, which must lose its mark and take the saving user, while row 71 keeps
        // both flag and user.
        v.lines[1].debit = QStringLiteral("275");
        updateReleasedVoucher(c.db(), c.ctx, v.head, v.lines, {}, v.stamp);
        QCOMPARE(c.count(QStringLiteral("BANKDATA"), QStringLiteral("CONTROLNO = 71 AND RECO_FLAG = 'Y' AND BANK_USER = 'OLD'")), 1);
        QCOMPARE(c.count(QStringLiteral("BANKDATA"), QStringLiteral("CONTROLNO = 72 AND RECO_FLAG IS NULL AND BANK_USER = 'RAVI'")), 1);
        QCOMPARE(c.count(QStringLiteral("PARTYTRN"), QStringLiteral("BANK_CTRLNO = 71 AND BILLNO = ?"), {no}), 1);
        QCOMPARE(c.count(QStringLiteral("PARTYTRN"), QStringLiteral("ETAX_CLIENT = 'HDFC01' AND BILLNO = ?"), {no}), 2);
        c.requireLedgerBalanced();
    }

    // Two operators on one voucher: the second save is refused and changes nothing.
    void secondOperatorIsRefused_data()
    {
        QTest::addColumn<bool>("released");
        QTest::newRow("unposted") << false;
        QTest::newRow("released") << true;
    }
    void secondOperatorIsRefused()
    {
        QFETCH(bool, released);
        AccountsCompany c;
        const qint64 ctrl = saveBankPayment(c);
        const QString no = released ? release(c, ctrl) : QStringLiteral("UnPosted");
        auto other = c.t.openAnother();
        // Both copies are loaded before either is saved, so they hold the same stamp. The other
        // operator works on a connection of his own, and his save makes this copy stale.
        LoadedVoucher mine = loadVoucher(c.db(), c.ctx, no, ctrl, kDay, no, released, QStringLiteral("NSE"));
        LoadedVoucher theirs = loadVoucher(*other, c.ctx, no, ctrl, kDay, no, released, QStringLiteral("NSE"));
        // A new narration with no change of amount is enough to make the stamp stale.
        theirs.lines[0].narr = QStringLiteral("their change");
        if (released)
            updateReleasedVoucher(*other, c.ctx, theirs.head, theirs.lines, {}, theirs.stamp);
        else
            updateUnpostedVoucher(*other, c.ctx, theirs.head, theirs.lines, {}, theirs.stamp);
        mine.lines[0].narr = QStringLiteral("my change");
        QCOMPARE(refusalOf([&] {
                     released ? updateReleasedVoucher(c.db(), c.ctx, mine.head, mine.lines, {}, mine.stamp)
                              : updateUnpostedVoucher(c.db(), c.ctx, mine.head, mine.lines, {}, mine.stamp);
                 }),
                 changedByAnotherText());
        // Deleting checks the stamp just as saving does, so it cannot remove a change the operator
        // has not seen.
        QCOMPARE(refusalOf([&] { deleteVoucher(c.db(), c.ctx, mine.head, mine.stamp); }), changedByAnotherText());
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("NARR = 'their change'")), 1);
        // The selection is put together by hand: the key is current but the stamp is the one
        // loaded before the other save. selectionOf() alone would bring the new stamp and the
        // release would go through.
        if (!released) {
            // a release of the voucher as it was selected before the change is refused too
            QCOMPARE(refusalOf([&] { releaseVoucher(c.db(), c.ctx, QStringLiteral("NSE"), ReleaseSelection{selectionOf(c, ctrl).key,
                                     QStringLiteral("05-04-2024"), kDay, {}, {}, {}, ctrl, QStringLiteral("BPV"), mine.stamp}, false); }),
                     changedByAnotherText());
        }
    }

    // Deleting a voucher logs what goes, unposted or released.
    void deleteLogsEveryLine()
    {
        AccountsCompany c;
        const qint64 unposted = saveBankPayment(c);
        const qint64 posted = saveBankPayment(c);
        const QString no = release(c, posted);
        // Cleared so that the unstamped() check at the end judges the rows of the deletions alone.
        c.db().exec(QStringLiteral("DELETE FROM {VOUFILE_LOG}"));
        LoadedVoucher a = loadVoucher(c.db(), c.ctx, QStringLiteral("UnPosted"), unposted, kDay, QStringLiteral("UnPosted"), false,
                                      QStringLiteral("NSE"));
        deleteVoucher(c.db(), c.ctx, a.head, a.stamp);
        QCOMPARE(c.count(QStringLiteral("VOUFILE_LOG"), QStringLiteral("STATUS = 'DELETE' AND CONTROLNO = ?"), {unposted}), 2);
        LoadedVoucher b = loadVoucher(c.db(), c.ctx, no, posted, kDay, no, true, QStringLiteral("NSE"));
        deleteVoucher(c.db(), c.ctx, b.head, b.stamp);
        // Four rows for the released payment against two for the same payment unposted.
        QCOMPARE(c.count(QStringLiteral("VOUFILE_LOG"), QStringLiteral("STATUS = 'DELETE' AND CONTROLNO = ?"), {posted}), 4);
        QCOMPARE(unstamped(c), 0);
        // The company held just these two vouchers, so both tables must now be empty, contra lines
        // included.
        QCOMPARE(c.count(QStringLiteral("VOUFILE")), 0);
        QCOMPARE(c.count(QStringLiteral("PARTYTRN")), 0);
    }

    // The edit list: vouchers only, contra lines left out, journals whole.
    void editListShowsVouchersOnly()
    {
        AccountsCompany c;
        release(c, saveBankPayment(c));
        // HDFC01 is entered here as a line of the journal itself, so it has to be listed, whereas
        // the contra lines on the same account from the payment above are left out.
        release(c, saveJournal(c, {line(QStringLiteral("C001"), QStringLiteral("10"), QStringLiteral("0")),
                                   line(QStringLiteral("HDFC01"), QStringLiteral("0"), QStringLiteral("10"))}));
        // A ledger row of the same day and exchange with TRN_TYPE 'V' whose bill number is not a
        // voucher number; it must not appear in the list.
        c.db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, BILLNO, TRN_TYPE, PARTY_CD, DEBIT, CREDIT, CONTROLNO) "
                                   "VALUES ('NSE', '2024-04-05', 'Brok.Trf', 'V', 'C001', 5, 0, 9999)"));
        // Stays unposted: it is missing from the first list and gives the two lines found once
        // unpostedOnly is set.
        saveBankPayment(c);
        EditListFilter f;
        f.exchange = QStringLiteral("NSE");
        f.date = kDay;
        QStringList bills;
        for (const auto &r : voucherEditList(c.db(), c.ctx, f))
            bills << r.voucherNo + QLatin1Char(' ') + r.name;
        QCOMPARE(bills, (QStringList{QStringLiteral("BPV1-0504 Asha Traders"), QStringLiteral("BPV1-0504 Ravi Exports"),
                                     QStringLiteral("JV1-0504 Asha Traders"), QStringLiteral("JV1-0504 HDFC Bank")}));
        f.unpostedOnly = true;
        QCOMPARE(voucherEditList(c.db(), c.ctx, f).size(), 2);
        f.unpostedOnly = false;
        // Type and number apply together and leave the two client lines of the released payment.
        f.typeText = QStringLiteral("Bank Payment Voucher");
        f.voucherNo = QStringLiteral("BPV1-0504");
        QCOMPARE(voucherEditList(c.db(), c.ctx, f).size(), 2);
    }
};

KOVRA_TEST(VoucherChangeTest)

#include "VoucherChangeTest.moc"
