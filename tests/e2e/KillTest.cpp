#include "DayRun.h"
#include "Golden.h"
#include "Scenario.h"
#include "TestDb.h"
#include "TestMain.h"

#include "accounts/Statements.h"
#include "contractnotes/ContractNoteRun.h"
#include "core/DocumentFile.h"
#include "db/Database.h"
#include "margin/ClientMarginReport.h"
#include "schema/Schema.h"
#include "utilities/SchemaBackup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <cstdio>

#include <unistd.h>

using namespace kovra;
using namespace kovra::e2e;

namespace killtest {

// One step of the scenario's day (its number the last argument) on the
// company given by the arguments.
int runStep(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    const auto step = Step(args.value(3).toInt());
    if (args.value(4) == QLatin1String("range"))
        runBillsByRange(*db);
    else
        runDay(*db, Scenario(), args.value(2), step, step);
    return 0;
}

// What the import, the recalculation, the scheme run, the bill runs, the
// voucher copy and import, the bank statement's runs, the stamp runs and the penalty runs may change, as text.
QStringList state(db::Database &db)
{
    QStringList out = billLines(db) + ledgerLines(db) + trialBalance(db);
    db::Query q = db.query(QStringLiteral("SELECT EXCHANGE, TRADESTATUS, COALESCE(POSTINGFLAG, 'N'), COUNT(*), SUM(TRN_QTY), "
                                          "SUM(COALESCE(TRN_BROK, 0)), SUM(COALESCE(BROKROUND, 0)) "
                                          "FROM {CUTRNMAST} GROUP BY EXCHANGE, TRADESTATUS, COALESCE(POSTINGFLAG, 'N') "
                                          "ORDER BY EXCHANGE, TRADESTATUS, COALESCE(POSTINGFLAG, 'N')"));
    while (q.next())
        out << QStringLiteral("trades %1 %2 %3 %4 %5 %6 %7")
                   .arg(q.text(0), q.text(1), q.text(2), q.text(3), q.decimal(4).toString(), q.decimal(5).toString(), q.decimal(6).toString());
    db::Query co = db.query(QStringLiteral("SELECT TRADENO, CLIENTCODE, TRN_QTY FROM {COTRNMAST} ORDER BY TRADENO, TRN_QTY, CLIENTCODE"));
    while (co.next())
        out << QStringLiteral("commodity trade %1 %2 %3").arg(co.text(0), co.text(1), co.decimal(2).toString());
    out << QStringLiteral("commodity legs ") + db.scalar(QStringLiteral("SELECT COUNT(*) FROM {COIMPORTLEGS}")).toString();
    out << QStringLiteral("commodity positions ") + db.scalar(QStringLiteral("SELECT COUNT(*) FROM {POS_OPN}")).toString();
    // the scheme clients' trades one by one, by the exchange's trade number
    // (a serial is not given back by a killed import): a run half written
    // shows in them
    db::Query sc = db.query(QStringLiteral("SELECT t.EXCHANGE, t.TRADENO, t.TRADESTATUS, t.TRN_QTY, t.TRN_BROK, t.BROKRECAL FROM {CUTRNMAST} t "
                                           "WHERE t.CLIENTCODE IN (SELECT s.CLIENTCD FROM {SCHEMEMST} s) "
                                           "ORDER BY t.EXCHANGE, t.TRADENO, t.TRADESTATUS, t.TRN_QTY, t.TRN_BROK, t.BROKRECAL"));
    while (sc.next())
        out << QStringLiteral("scheme trade %1 %2 %3 %4 %5 %6")
                   .arg(sc.text(0), sc.text(1), sc.text(2), sc.decimal(3).toString(), sc.decimal(4).toString(), sc.text(5));
    db::Query c = db.query(QStringLiteral("SELECT EXCHANGE, COUNT(*), SUM(TRN_QTY) FROM {CUCTRNMAST} GROUP BY EXCHANGE ORDER BY EXCHANGE"));
    while (c.next())
        out << QStringLiteral("custodial %1 %2 %3").arg(c.text(0), c.text(1), c.decimal(2).toString());
    db::Query l = db.query(QStringLiteral("SELECT IMP_EXCHANGE, COALESCE(IMP_FLAG, 'N'), COUNT(*) FROM {IMPORTLEGS} "
                                          "GROUP BY IMP_EXCHANGE, COALESCE(IMP_FLAG, 'N') ORDER BY IMP_EXCHANGE, COALESCE(IMP_FLAG, 'N')"));
    while (l.next())
        out << QStringLiteral("legs %1 %2 %3").arg(l.text(0), l.text(1), l.text(2));
    db::Query s = db.query(QStringLiteral("SELECT EXCHANGE, RECORDTYPE, COUNT(*), SUM(TOTALSTAMP) FROM {CUSTAMPFILE} "
                                          "GROUP BY EXCHANGE, RECORDTYPE ORDER BY EXCHANGE, RECORDTYPE"));
    while (s.next())
        out << QStringLiteral("stamp file %1 %2 %3 %4").arg(s.text(0), s.text(1), s.text(2), s.decimal(3).toString());
    db::Query st = db.query(QStringLiteral("SELECT EXCHANGE, RECORDTYPE, COUNT(*), SUM(TOTALSTT) FROM {STTFILECO} "
                                           "GROUP BY EXCHANGE, RECORDTYPE ORDER BY EXCHANGE, RECORDTYPE"));
    while (st.next())
        out << QStringLiteral("stt file %1 %2 %3 %4").arg(st.text(0), st.text(1), st.text(2), st.decimal(3).toString());
    db::Query p = db.query(QStringLiteral("SELECT EXCHANGE, COUNT(*), SUM(PENALTY_AMT) FROM {PENALTY_TB} GROUP BY EXCHANGE ORDER BY EXCHANGE"));
    while (p.next())
        out << QStringLiteral("penalty file %1 %2 %3").arg(p.text(0), p.text(1), p.decimal(2).toString());
    db::Query v = db.query(QStringLiteral("SELECT VOUNO, COUNT(*), COUNT(DISTINCT CONTROLNO) FROM {VOUFILE} GROUP BY VOUNO ORDER BY VOUNO"));
    while (v.next())
        out << QStringLiteral("vouchers %1 %2 %3").arg(v.text(0), v.text(1), v.text(2));
    db::Query b = db.query(QStringLiteral("SELECT RECO_FLAG, COALESCE(BANK_USER, '-'), COUNT(VOU_CONTROLNO), COUNT(*) FROM {BANKDATA} "
                                          "GROUP BY RECO_FLAG, COALESCE(BANK_USER, '-') ORDER BY RECO_FLAG, COALESCE(BANK_USER, '-')"));
    while (b.next())
        out << QStringLiteral("statement rows %1 %2 %3 %4").arg(b.text(0), b.text(1), b.text(2), b.text(3));
    db::Query a = db.query(QStringLiteral("SELECT EXCHANGE, WDATE, COUNT(*), SUM(MARGIN) FROM {ADDMARGIN} GROUP BY EXCHANGE, WDATE "
                                          "ORDER BY EXCHANGE, WDATE"));
    while (a.next())
        out << QStringLiteral("additional margin %1 %2 %3 %4").arg(a.text(0), a.date(1).toString(Qt::ISODate), a.text(2), a.decimal(3).toString());
    db::Query o = db.query(QStringLiteral("SELECT EXCHANGE, RECORDTYPE, COUNT(*), SUM(COALESCE(BALQTY, 0)), COUNT(POSTED_CONTROLNO) "
                                          "FROM {CODELIVERY} GROUP BY EXCHANGE, RECORDTYPE ORDER BY EXCHANGE, RECORDTYPE"));
    while (o.next())
        out << QStringLiteral("delivery rows %1 %2 %3 %4 %5").arg(o.text(0), o.text(1), o.text(2), o.decimal(3).toString(), o.text(4));
    // a killed interest posting left the run its question was computed in
    out << QStringLiteral("interest runs ") + db.scalar(QStringLiteral("SELECT COUNT(*) FROM {INTRUN}")).toString();
    db::Query d = db.query(QStringLiteral("SELECT EXCHANGE, DDATE, DLYMTM FROM {DAYTASK} ORDER BY EXCHANGE, DDATE"));
    while (d.next())
        out << QStringLiteral("day %1 %2 %3").arg(d.text(0), d.date(1).toString(Qt::ISODate), d.text(2));
    return out;
}

// The phases of a document run, each told on the standard output as it begins.
const QStringList kDocumentPhases = {QStringLiteral("notes"), QStringLiteral("statements"), QStringLiteral("grid"),
                                     QStringLiteral("margins")};

void phase(const QString &name)
{
    std::fputs(qPrintable(name + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The day's client documents, written into the folder of the last argument:
// each exchange's contract notes, every client's statement as text and
// its ledger grid as CSV, and NSE's client margin files with their log. The
// notes' run logs go beside the folder.
int writeDocuments(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    const QString folder = args.value(2);
    phase(kDocumentPhases[0]);
    for (const QString &exchange : Scenario::exchanges()) {
        contractnotes::NoteRunRequest r;
        r.exchange = exchange;
        r.from = r.to = Scenario::tradeDate();
        r.baseFolder = QDir(folder).filePath(QStringLiteral("notes/") + exchange);
        r.perClientFolder = exchange == QLatin1String("MCX");
        r.logPath = folder + QStringLiteral(".") + exchange + QStringLiteral(".log");
        contractnotes::CheckNoteRun(*db, r);
        contractnotes::RunHtmlNotes(*db, r);
    }
    phase(kDocumentPhases[1]);
    accounts::StatementArgs a;
    a.from = QDate(2025, 4, 1);
    a.to = Scenario::postingDate();
    accounts::StatementFiles f;
    f.exportPath = QDir(folder).filePath(QStringLiteral("statements"));
    makeDocumentFolder(f.exportPath);
    for (const auto &r : accounts::writeStatementFiles(*db, a, f, accounts::statementClients(*db, a, false), QStringLiteral("Kov")))
        if (!r.error.isEmpty())
            return 3;
    phase(kDocumentPhases[2]);
    accounts::writeFinledCsv(QDir(folder).filePath(QStringLiteral("FinLedger.csv")),
                             accounts::finledSheet(QStringLiteral("Kov"), QString(), a.from, a.to,
                                                   accounts::finledGridRows(*db, a, false)));
    phase(kDocumentPhases[3]);
    margin::ClientMarginRequest m;
    m.exchange = QStringLiteral("NSE");
    m.date = Scenario::tradeDate();
    m.previous = Scenario::previousDay();
    margin::ClientMarginFiles mf;
    mf.exportPath = makeDocumentFolder(QDir(folder).filePath(QStringLiteral("margins")));
    mf.clientFolders = true;
    if (!margin::exportClientMarginFiles(*db, m, mf).problems.isEmpty())
        return 4;
    return 0;
}

// The files of a folder and below, by their paths in it: what each holds,
// or "(temporary)" for a document not yet put in place.
QMap<QString, QByteArray> filesIn(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(".part"))) {
            out.insert(QDir(folder).relativeFilePath(path), QByteArrayLiteral("(temporary)"));
            continue;
        }
        QFile f(path);
        out.insert(QDir(folder).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("(unreadable)"));
    }
    return out;
}

// The company's backup into the folder of the last argument but one, as
// "Backup of Database" takes it, the connection's password being the last
// argument (the dump program gets it as the connection has it). Says
// "exporting" once the backup's files are begun.
int backUpCompany(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    db->handle().setPassword(args.value(3));
    utilities::BackupRun run(*db, utilities::planBackup(*db, {args.value(2), QStringLiteral("daily")}));
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&run, &utilities::BackupRun::finished, &loop, [&](const utilities::BackupOutcome &o) {
        ok = o.ok;
        if (!o.ok)
            std::fputs(qPrintable(o.text + QLatin1Char('\n')), stderr);
        loop.quit();
    });
    run.start();
    phase(QStringLiteral("exporting"));
    if (run.running())
        loop.exec();
    return ok ? 0 : 5;
}

// What a backup file holds: the archive's table of contents (PostgreSQL's
// dump, without the numbers of its entries), or the copy's bytes.
QStringList backupHolds(const QString &path)
{
    if (!test::TestDb::onPostgres()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("(unreadable)")};
        return {QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex())};
    }
    QProcess list;
    list.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), path});
    if (!list.waitForFinished(60000) || list.exitCode() != 0)
        return {QStringLiteral("(no archive)")};
    static const QRegularExpression entry(QStringLiteral("^\\d+; \\d+ \\d+ "));
    QStringList out;
    for (const QString &line : QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.startsWith(QLatin1Char(';')) && !line.trimmed().isEmpty())
            out << QString(line).remove(entry);
    return out;
}

// The files under a folder that hold `secret`.
QStringList filesHolding(const QString &folder, const QByteArray &secret)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(secret))
            out << f.fileName();
    }
    return out;
}

} // namespace killtest

KOVRA_CHILD(e2eStep, killtest::runStep)
KOVRA_CHILD(e2eDocuments, killtest::writeDocuments)
KOVRA_CHILD(e2eBackup, killtest::backUpCompany)

namespace killtest {

// A step of the day killed at random points: each time the company opens,
// passes its integrity check, and holds each of the step's runs (each
// exchange's import or recalculation, each bill run) as before it or as
// after it.
class KillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aKilledStepLeavesEachRunBeforeOrAfter_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("rerunnable");
        QTest::addColumn<bool>("byRange");   // the futures' bills by the date-range run
        QTest::addColumn<bool>("rerunEach"); // the step run again after every kill, not the last alone
        // a second import of a file already booked is refused, so only the
        // recalculation and the bills are run again over a killed step
        // NSE's, MCX's and the commodity import, then the commodity positions with their opening trades
        QTest::newRow("trade import") << int(Step::Trades) << 4 << false << false << false;
        QTest::newRow("brokerage recalculation") << int(Step::Brokerage) << 2 << true << false << false;
        // each exchange's scheme run, priced again from the trades' own figures
        QTest::newRow("scheme brokerage") << int(Step::Scheme) << 2 << true << false << false;
        QTest::newRow("bills") << int(Step::Bills) << 4 << true << false << false;
        // the same four runs, the futures' ones made by the date-range run
        QTest::newRow("bills by the date range") << int(Step::Bills) << 4 << true << true << false;
        // a voucher copied: a second run would copy it once more
        QTest::newRow("voucher copy") << int(Step::VoucherCopy) << 1 << false << false << false;
        // the bank's sheet imported and released: a second run would release it again
        QTest::newRow("voucher import") << int(Step::VoucherImport) << 1 << false << false << false;
        // the bank's statement stored, then saved as vouchers: a row is saved once
        QTest::newRow("bank statement") << int(Step::BankStatement) << 2 << false << false << false;
        // the day's payments, then its receipt, released: a day released already is refused
        QTest::newRow("voucher release") << int(Step::VoucherRelease) << 2 << false << false << false;
        // the stamp import, then its posting; a file is not imported again
        // over its posting
        QTest::newRow("stamp import and posting") << int(Step::Stamp) << 2 << false << false << false;
        // the provisional penalty replaces an earlier run of its date
        QTest::newRow("provisional penalty") << int(Step::Penalty) << 1 << true << false << false;
        // the penalty file and the reversal of the provisional penalties, in
        // one run that replaces an earlier run of its date
        QTest::newRow("penalty file") << int(Step::PenaltyFile) << 1 << true << false << false;
        // the interest posting replaces the cycle's earlier entries, a
        // question asked again after each kill
        QTest::newRow("interest posting") << int(Step::Interest) << 1 << true << false << true;
        // a delivery saved again would be a second delivery
        QTest::newRow("delivery") << int(Step::Delivery) << 1 << false << false << false;
        // each day's additional margin imported, then posted; a day is not
        // posted twice
        QTest::newRow("commodity margin posting") << int(Step::CommodityMargin) << 4 << false << false << false;
        // the commodity STT, then its posting; a posted day is not calculated again
        QTest::newRow("stt calculation and posting") << int(Step::Stt) << 2 << false << false << false;
        // two obligation files imported, three allocations, the posting, its
        // reversal and the posting again: a file is not imported twice
        QTest::newRow("obligations") << int(Step::Obligations) << 8 << false << false << false;
        // two MCX delivery lines saved and posted in one run
        QTest::newRow("MCX deliveries") << int(Step::McxDeliveries) << 1 << false << false << false;
    }

    void aKilledStepLeavesEachRunBeforeOrAfter()
    {
        QFETCH(int, step);
        QFETCH(int, runs);
        QFETCH(bool, rerunnable);
        QFETCH(bool, byRange);
        QFETCH(bool, rerunEach);
        const auto under = Step(step);
        const auto before = Step(step - 1);
        const bool longMode = qEnvironmentVariableIntValue("KOVRA_LONG_TESTS") == 1;
        const int kills = longMode ? 20 : 3;

        // the day after each of the step's runs, on a company of its own
        QList<QStringList> states;
        qint64 runMs = 0;
        {
            test::TestDb ref;
            schema::upgrade(ref.db());
            runDay(ref.db(), Scenario(), ref.folder(), Step::Masters, before);
            QElapsedTimer clock;
            clock.start();
            states.append(state(ref.db()));
            const auto after = [&] { states.append(state(ref.db())); };
            if (byRange)
                runBillsByRange(ref.db(), after);
            else
                runDay(ref.db(), Scenario(), ref.folder(), under, under, after);
            runMs = clock.elapsed();
        }
        QCOMPARE(states.size(), runs + 1);
        for (int i = 1; i < states.size(); ++i)
            QVERIFY2(states.at(i) != states.at(i - 1), "each run changes what the kills compare");

        // Each kill on a company of its own, as the day stood before the
        // step: a re-run over runs already committed is not the run under
        // test (the options' bill takes away the futures' carry-forward rows,
        // so the order of re-runs shows in the trades).
        const quint32 seed = quint32(qEnvironmentVariableIntValue("KOVRA_KILL_SEED")) + 7 + quint32(step);
        QRandomGenerator rnd(seed);
        QList<int> seen(states.size(), 0);
        for (int k = 0; k < kills; ++k) {
            test::TestDb t;
            schema::upgrade(t.db());
            runDay(t.db(), Scenario(), t.folder(), Step::Masters, before);
            QCOMPARE(state(t.db()), states.first());
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const QStringList args = QStringList{QStringLiteral("--child"), QStringLiteral("e2eStep")} + t.childArgs()
                                     + QStringList{t.folder(), QString::number(step)}
                                     + (byRange ? QStringList{QStringLiteral("range")} : QStringList{});
            child.start(test::selfPath(), args);
            QVERIFY(child.waitForStarted());
            // a child opens its connection before it runs: aim over its whole run
            const int at = int(rnd.bounded(quint32(qMax<qint64>(50, runMs * 3 / 2 + 200))));
            child.waitForFinished(at);
            if (child.state() != QProcess::NotRunning) {
                child.kill(); // SIGKILL
                QVERIFY(child.waitForFinished(60000));
            } else {
                QCOMPARE(child.exitCode(), 0);
            }

            auto db = t.openAnother();
            if (!test::TestDb::onPostgres())
                QCOMPARE(db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            const QStringList now = state(*db);
            const qsizetype reached = states.indexOf(now);
            if (reached < 0)
                qWarning().noquote() << unifiedDiff(states.first(), now, QStringLiteral("the day before the step"));
            QVERIFY2(reached >= 0, qPrintable(QStringLiteral("kill %1 at %2 ms (seed %3): a run is neither as before nor as after")
                                                  .arg(k).arg(at).arg(seed)));
            ++seen[reached];
            // the company the kill left runs the step to its end
            if ((k == kills - 1 || rerunEach) && (rerunnable || reached == 0)) {
                child.start(test::selfPath(), args);
                QVERIFY(child.waitForFinished(300000));
                QCOMPARE(child.exitCode(), 0);
                QCOMPARE(state(*db), states.last());
            }
        }
        QStringList counts;
        for (int n : seen)
            counts << QString::number(n);
        qInfo("%s: kills: %d; the day after 0..%d runs: %s times", QTest::currentDataTag(), kills, runs,
              qPrintable(counts.join(QLatin1Char('/'))));
    }

    // The company's backup killed at random points of its export: a killed
    // PostgreSQL backup left its password file ("*:*:*:<user>:<password>") in
    // a temporary folder, and a killed SQLite backup the journal, write-ahead
    // log and shared memory of its copy, one set per kill. After every kill
    // no file holds the password, and the next backup leaves the folder as
    // an unkilled one does: its two files, holding what they hold, and no
    // temporary of the killed one.
    void aKilledBackupLeavesNoSecretAndTheNextSweepsIt()
    {
        const bool longMode = qEnvironmentVariableIntValue("KOVRA_LONG_TESTS") == 1;
        const int kills = longMode ? 20 : 5;
        test::TestDb t;
        schema::upgrade(t.db());
        runDay(t.db(), Scenario(), t.folder(), Step::Masters, Step::Margins);
        const QByteArray secret = "kill-test-pw-5b1e";
        const QString temporary = QDir(t.folder()).filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temporary));
        // Each backup a process group of its own, so that a kill takes its
        // dump program with it, as the end of a session does.
        auto start = [&](QProcess &child, const QString &folder) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TMPDIR"), temporary);
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.setChildProcessModifier([] { ::setpgid(0, 0); });
            child.start(test::selfPath(), QStringList{QStringLiteral("--child"), QStringLiteral("e2eBackup")} + t.childArgs()
                                              + QStringList{folder, QString::fromLatin1(secret)});
            return child.waitForStarted();
        };
        auto reach = [](QProcess &child) {
            while (!child.canReadLine())
                if (!child.waitForReadyRead(120000))
                    return false;
            return QString::fromLatin1(child.readLine()).trimmed() == QLatin1String("exporting");
        };
        auto whole = [&](const QString &folder) {
            QProcess child;
            if (!start(child, folder) || !child.waitForFinished(300000))
                return false;
            return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
        };
        auto names = [](const QString &folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); };

        const QString unkilled = QDir(t.folder()).filePath(QStringLiteral("unkilled"));
        QVERIFY(QDir().mkpath(unkilled));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(whole(unkilled));
        const qint64 runMs = clock.elapsed();
        QCOMPARE(names(unkilled), (QStringList{QStringLiteral("daily.dat"), QStringLiteral("daily.log")}));
        const QStringList holds = backupHolds(QDir(unkilled).filePath(QStringLiteral("daily.dat")));
        QVERIFY(!holds.isEmpty() && !holds.first().startsWith(QLatin1Char('(')));

        const QString folder = QDir(t.folder()).filePath(QStringLiteral("killed"));
        QVERIFY(QDir().mkpath(folder));
        const quint32 seed = quint32(qEnvironmentVariableIntValue("KOVRA_KILL_SEED")) + 61;
        QRandomGenerator rnd(seed);
        int cut = 0;
        for (int k = 0; k < kills; ++k) {
            QProcess child;
            QVERIFY(start(child, folder));
            QVERIFY(reach(child));
            const int at = int(rnd.bounded(quint32(qMax<qint64>(20, runMs))));
            child.waitForFinished(at);
            if (child.state() != QProcess::NotRunning) {
                ::kill(-pid_t(child.processId()), SIGKILL);
                QVERIFY(child.waitForFinished(60000));
                ++cut;
            }
            const QString when = QStringLiteral("kill %1 at %2 ms (seed %3): ").arg(k).arg(at).arg(seed);
            const QStringList holding = filesHolding(temporary, secret) + filesHolding(folder, secret);
            QVERIFY2(holding.isEmpty(), qPrintable(when + QStringLiteral("the password is on disk in ") + holding.join(QStringLiteral(", "))));
            // the next backup
            QVERIFY2(whole(folder), qPrintable(when + QStringLiteral("the next backup failed")));
            QVERIFY2(names(folder) == names(unkilled), qPrintable(when + names(folder).join(QStringLiteral(", "))));
            QCOMPARE(backupHolds(QDir(folder).filePath(QStringLiteral("daily.dat"))), holds);
            QVERIFY(filesHolding(temporary, secret).isEmpty());
        }
        qInfo("backup: %lld ms a run; kills: %d, %d of them during the export", runMs, kills, cut);
    }

    // The day's notes, statements, ledger grid and client margin files
    // written by a child killed at random points: every file under its own
    // name is the file a whole run writes, never empty or cut short; what a
    // killed run leaves besides is its hidden temporary file, which the next
    // run removes. The statements and the margin files' log used to be
    // written in place, so that a kill left them empty or cut short.
    void aKilledDocumentRunLeavesNoFileThatDiffers()
    {
        const bool longMode = qEnvironmentVariableIntValue("KOVRA_LONG_TESTS") == 1;
        const int kills = longMode ? 24 : 8;
        test::TestDb t;
        schema::upgrade(t.db());
        runDay(t.db(), Scenario(), t.folder(), Step::Masters, Step::Margins);
        auto start = [&](QProcess &child, const QString &folder) {
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(test::selfPath(), QStringList{QStringLiteral("--child"), QStringLiteral("e2eDocuments")} + t.childArgs()
                                              + QStringList{folder});
            return child.waitForStarted();
        };
        // Waits until the child tells it has begun `name`; false when it ends first.
        auto reach = [](QProcess &child, const QString &name) {
            for (;;) {
                while (child.canReadLine())
                    if (QString::fromLatin1(child.readLine()).trimmed() == name)
                        return true;
                if (!child.waitForReadyRead(300000))
                    return false;
            }
        };

        // a whole run, and how long each of its phases takes
        const QString whole = QDir(t.folder()).filePath(QStringLiteral("whole"));
        QList<qint64> phaseMs;
        {
            QProcess child;
            QVERIFY(start(child, whole));
            QElapsedTimer clock;
            clock.start();
            QList<qint64> began;
            for (const QString &p : kDocumentPhases) {
                QVERIFY2(reach(child, p), qPrintable(p));
                began << clock.elapsed();
            }
            QVERIFY(child.waitForFinished(300000));
            QCOMPARE(child.exitCode(), 0);
            began << clock.elapsed();
            for (int i = 0; i + 1 < began.size(); ++i)
                phaseMs << began[i + 1] - began[i];
        }
        const QMap<QString, QByteArray> expected = filesIn(whole);
        QVERIFY2(expected.size() > 100, qPrintable(QString::number(expected.size())));
        QVERIFY(expected.contains(QStringLiteral("margins/16062025/mgn_NSE_16062025.csv")));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QVERIFY2(!it.value().isEmpty() && it.value() != "(temporary)", qPrintable(it.key()));
            QVERIFY2(test::modeOf(QDir(whole).filePath(it.key())) == 0600u, qPrintable(it.key()));
        }
        QDirIterator folders(whole, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (folders.hasNext()) {
            const QString f = folders.next();
            QVERIFY2(test::modeOf(f) == 0700u, qPrintable(f));
        }

        const quint32 seed = quint32(qEnvironmentVariableIntValue("KOVRA_KILL_SEED")) + 38;
        QRandomGenerator rnd(seed);
        int cut = 0;
        for (int k = 0; k < kills; ++k) {
            const QString folder = QDir(t.folder()).filePath(QStringLiteral("killed%1").arg(k));
            QProcess child;
            QVERIFY(start(child, folder));
            // a point of a phase, each phase in turn
            const int p = k % int(kDocumentPhases.size());
            const int at = int(rnd.bounded(quint32(qMax<qint64>(5, phaseMs[p]))));
            reach(child, kDocumentPhases[p]);
            child.waitForFinished(at);
            if (child.state() != QProcess::NotRunning) {
                child.kill(); // SIGKILL
                QVERIFY(child.waitForFinished(60000));
                ++cut;
            }
            const QMap<QString, QByteArray> left = filesIn(folder);
            for (auto it = left.cbegin(); it != left.cend(); ++it) {
                if (it.value() == "(temporary)")
                    continue;
                const QString when = QStringLiteral("kill %1 at %2 ms of the %3 (seed %4): ").arg(k).arg(at).arg(kDocumentPhases[p]).arg(seed);
                QVERIFY2(expected.contains(it.key()), qPrintable(when + it.key() + QStringLiteral(" is not a file of a whole run")));
                QVERIFY2(it.value() == expected.value(it.key()),
                         qPrintable(when + QStringLiteral("%1 differs from the whole run's (%2 bytes, not %3)")
                                               .arg(it.key())
                                               .arg(it.value().size())
                                               .arg(expected.value(it.key()).size())));
            }
            // the folder a kill left takes a whole run
            if (k == kills - 1) {
                QProcess again;
                QVERIFY(start(again, folder));
                QVERIFY(again.waitForFinished(300000));
                QCOMPARE(again.exitCode(), 0);
                // and leaves no temporary file of the killed run behind
                const QMap<QString, QByteArray> after = filesIn(folder);
                QCOMPARE(after.keys(), expected.keys());
                QVERIFY(after == expected);
            }
        }
        QStringList phases;
        for (int i = 0; i < phaseMs.size(); ++i)
            phases << QStringLiteral("%1 %2 ms").arg(kDocumentPhases[i]).arg(phaseMs[i]);
        qInfo("documents: %d files a run (%s); kills: %d, %d of them during the run", int(expected.size()),
              qPrintable(phases.join(QStringLiteral(", "))), kills, cut);
    }
};

} // namespace killtest

using killtest::KillTest;
KOVRA_TEST(KillTest)

#include "KillTest.moc"
