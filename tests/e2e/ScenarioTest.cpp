#include "../mail/MailFixture.h"
#include "DayRun.h"
#include "Golden.h"
#include "PlainSqlite.h"
#include "Scenario.h"
#include "TestDb.h"
#include "TestMain.h"

#include "app/CompanySelection.h"
#include "app/DemoCompany.h"
#include "brokerage/SchemeBrokerage.h"
#include "brokerage/SchemeRates.h"
#include "core/DateText.h"
#include "core/ProgramFolder.h"
#include "charges/RateMasters.h"
#include "contractnotes/ContractNoteRun.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>
#include <QFile>
#include <QTest>

using namespace kovra;
using namespace kovra::e2e;

namespace e2etest {

QByteArray filesOf(const Scenario &s, const QString &folder)
{
    QByteArray all;
    for (const QString &name : s.writeDayFiles(folder)) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all += name.toLatin1() + '\n' + f.readAll();
    }
    return all;
}

// Each trade's brokerage, as the scheme run and the bills leave it.
QStringList tradeBrokerage(db::Database &db)
{
    QStringList out;
    db::Query q = db.query(QStringLiteral("SELECT EXCHANGE, TRN_SLNO, CLIENTCODE, TRADESTATUS, TRN_BROK, BROKRECAL, REMARK "
                                          "FROM {CUTRNMAST} ORDER BY EXCHANGE, TRN_SLNO"));
    while (q.next())
        out << QStringList{q.text(0), q.text(1), q.text(2), q.text(3), q.decimal(4).toString(), q.text(5), q.text(6)}.join(QLatin1Char(' '));
    return out;
}

// A second operator's login: the company list of the program folder
// (KOVRA_HOME) read as the program reads it, the company opened with the
// server account of the environment, and the day run on it from its folder.
int secondOperatorRunsTheDay(const QStringList &args)
{
    const QString home = args.value(0);
    qputenv("KOVRA_HOME", home.toUtf8());
    const QList<app::CompanyEntry> list = app::readCompanyList(QDir(home).filePath(QStringLiteral("dblist.dbl")));
    if (list.isEmpty())
        return 3;
    auto source = db::DataSource::parse(list.first().source, home);
    if (!source)
        return 4;
    source->schema = list.first().owner.toLower();
    auto db = db::Database::open(*source, {qEnvironmentVariable("PGUSER"), QString()}, list.first().owner, false);
    // The day's exchange files are read where the owner put them; what the
    // day writes beside them goes to the operator's own folder.
    const QDir day(QDir(home).filePath(QStringLiteral("day-16062025")));
    const QString own = workFolder();
    for (const QString &name : day.entryList(QDir::Files))
        if (!QFile::link(day.filePath(name), QDir(own).filePath(name)))
            return 5;
    runDay(*db, Scenario(), own, Step::Prices, Step::All);
    return 0;
}

// The whole day on one company, compared with the golden files.
class ScenarioTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theSeedAloneDecidesTheDay()
    {
        test::TestDb t; // a folder of the test's own
        const QString a = t.folder() + QStringLiteral("/a"), b = t.folder() + QStringLiteral("/b");
        QDir().mkpath(a);
        QDir().mkpath(b);
        const QByteArray first = filesOf(Scenario(), a);
        QCOMPARE(filesOf(Scenario(), b), first);
        ScenarioSize other;
        other.seed += 1;
        QVERIFY(filesOf(Scenario(other), b) != first);
        // every client and both exchanges trade, buying and selling
        const Scenario s;
        QSet<QString> clients;
        int sold = 0;
        for (const ScenarioTrade &tr : s.trades()) {
            clients.insert(tr.client);
            sold += tr.lots < 0;
        }
        QVERIFY(clients.size() > s.clients().size() * 9 / 10);
        QVERIFY(sold > 0 && sold < s.trades().size());
    }

    // The whole day, its contract notes mailed to a local SMTP server over
    // TLS with their signatures, and the accounts' own ledgers and trial
    // balance at the end.
    void theDayMatchesTheGoldenFiles()
    {
        test::TestDb t;
        schema::upgrade(t.db());
        // On a server the day runs as the company's set-up has it: the
        // masters and the day's user kept by an administrator's own role, the
        // day by an operator's own role; the figures are read as the owner.
        const auto keeper = t.openAsMember(test::TestDb::Member::Administrator);
        const auto operatorRole = t.openAsMember(test::TestDb::Member::Operator);
        db::Database &masters = keeper ? *keeper : t.db();
        db::Database &day = operatorRole ? *operatorRole : t.db();
        const Scenario scenario;
        runDay(masters, scenario, t.folder(), Step::Masters, Step::Masters);
        runDay(day, scenario, t.folder(), Step::Prices, Step::Notes);

        // the notes on disk are the ones numbered
        const QStringList notes = noteLines(t.db());
        QVERIFY(notes.size() > scenario.clients().size());
        for (const QString &note : notes) {
            const QStringList f = note.split(QLatin1Char(' '));
            QVERIFY2(QFile::exists(contractnotes::NotePath(notesFolder(t.folder(), f[0]), Scenario::tradeDate(), f[1], f[0], false)),
                     qPrintable(note));
        }

        QString diffs;
        const QString home = t.folder() + QStringLiteral("/home"), inbox = t.folder() + QStringLiteral("/inbox");
        QDir().mkpath(home);
        QDir().mkpath(inbox);
        const int port = test::freePort();
        const QString user = QStringLiteral("backoffice@broker.test"), password = QStringLiteral("smtp-secret");
        test::ScopedEnv env{{"KOVRA_HOME", home},
                            {"KOVRA_SETTINGS", home + QStringLiteral("/kovra.conf")},
                            {"KOVRA_SIGNCERTFOLDER", test::testPki().certFolder},
                            {"KOVRA_SIGNKEYPASSWORD", test::testPki().password},
                            {"KOVRA_SMTPPASSWORD", password},
                            {"KOVRA_MAILCAFILE", test::testPki().caCert}};
        test::TestServer smtp;
        const QString python = test::pythonWith(QStringLiteral("aiosmtpd"));
        const bool mailed = test::testPki().ok && !python.isEmpty()
                            && smtp.start(python,
                                          {QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"), QStringLiteral("-l"),
                                           QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--tlscert"),
                                           test::testPki().serverCert, QStringLiteral("--tlskey"), test::testPki().serverKey,
                                           QStringLiteral("-c"), QStringLiteral("smtp_auth_sink.AuthSaveHandler"), inbox, user, password},
                                          port);
        QTemporaryDir upload(test::shortFolderTemplate());
        if (mailed) {
            t->exec(QStringLiteral("INSERT INTO {MSGSETUP} (SMTPHOST, SMTPUSER, SMTPPORT, SMTPSSL, UPLOAD_PATH) "
                                   "VALUES ('127.0.0.1', ?, ?, 'Y', ?)"),
                    {user, port, upload.path()});
            const QStringList sent = mailNotes(day, t.folder(), QStringLiteral("Kov"));
            diffs += goldenDiff(QStringLiteral("mail.txt"), sent);
            // every note mailed arrived with its signature, to its client
            const QStringList arrived = QDir(inbox).entryList({QStringLiteral("mail*.env")}, QDir::Files);
            QCOMPARE(arrived.size(), int(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {DIGITAL_LOGFILE} WHERE STATUS = 'SEND'")).toLongLong()));
            QVERIFY(!arrived.isEmpty());
            const QStringList envelope = QString::fromUtf8(test::readBytes(QDir(inbox).filePath(arrived.first()))).split(QLatin1Char('\n'));
            QVERIFY2(envelope.value(1).endsWith(QLatin1String("@clients.example"))
                         && envelope.value(3).contains(QLatin1String("_16062025_")) && envelope.value(3).contains(QLatin1String("_SIGN.p7s")),
                     qPrintable(envelope.join(QLatin1Char('|'))));
        }

        runDay(day, scenario, t.folder(), Step::Margins, Step::All);
        const QStringList trial = trialBalance(t.db());
        QVERIFY2(trial.last().endsWith(QLatin1String("difference 0.00")), qPrintable(trial.join(QLatin1Char('\n'))));
        const QStringList accountsTrialRows = accountsTrial(t.db());
        QVERIFY2(accountsTrialRows.last() == QLatin1String("* Trial Difference |||||0.00"),
                 qPrintable(accountsTrialRows.join(QLatin1Char('\n'))));
        diffs += goldenDiff(QStringLiteral("bills.txt"), billLines(t.db()));
        diffs += goldenDiff(QStringLiteral("contract_notes.txt"), notes);
        diffs += goldenDiff(QStringLiteral("ledger.txt"), ledgerLines(t.db()));
        diffs += goldenDiff(QStringLiteral("trial_balance.txt"), trial);
        diffs += goldenDiff(QStringLiteral("client_ledgers.txt"), clientLedgers(t.db(), scenario));
        // The ledger window and its Export(F7) list every client's lines alike:
        // C0001's two bills of the posting day came in the window as posted
        // and in the file by narration, each with another running balance.
        for (const QString &client : scenario.clients()) {
            const LedgerViews views = ledgerViews(t.db(), client);
            QCOMPARE(views.exported, views.window);
            if (client == QLatin1String("C0001"))
                QVERIFY2(views.window.filter(DateText::format(Scenario::postingDate())).size() >= 2,
                         qPrintable(views.window.join(QLatin1Char('\n'))));
        }
        diffs += goldenDiff(QStringLiteral("accounts_trial.txt"), accountsTrialRows);
        // the runs after the books: the net position, the penalty letters,
        // the margin desk's deposits, the SPAN margins and the UCC file
        diffs += goldenDiff(QStringLiteral("net_position.txt"), netPositions(t.db()));
        diffs += goldenDiff(QStringLiteral("penalty_letters.txt"), penaltyLetters(t.db()));
        diffs += goldenDiff(QStringLiteral("deposit_margin.txt"), depositMargins(t.db()));
        diffs += goldenDiff(QStringLiteral("span_margin.txt"), spanMargins(t.db()));
        diffs += goldenDiff(QStringLiteral("ucc_nse.txt"), uccFile(t.folder()));
        diffs += goldenDiff(QStringLiteral("commodity_margin.txt"), commodityMargins(t.db()));
        if (!diffs.isEmpty())
            qWarning().noquote() << "\n" + diffs;
        QVERIFY2(diffs.isEmpty(), "the day's figures differ from the golden files (diff above)");
        if (test::TestDb::onPostgres() && !operatorRole)
            QSKIP("the day ran as the company's owner: the test server's role may not make roles (scripts/with-postgres gives it CREATEROLE)");
        if (!mailed)
            QSKIP("python3 with aiosmtpd or the openssl command is missing: the notes were not mailed");
    }

    // The demo company of scripts/run: the day's files from its folder are
    // imported, priced, billed, printed and posted on it to the scenario's own
    // figures, and its administrator has a password.
    void theDemoCompanyRunsTheDayFromItsFolder()
    {
        test::TestDb t; // a folder of the test's own
        const QString home = t.folder() + QStringLiteral("/demo");
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KOVRA_DEMO_PASSWORD"), QStringLiteral("DEMO12A"));
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kovra_demo_day")), {home});
        QVERIFY(tool.waitForFinished(120000));
        const QString said = QString::fromUtf8(tool.readAll());
        QVERIFY2(tool.exitCode() == 0, qPrintable(said));
        QVERIFY2(said.contains(QLatin1String("administrator ADMIN created")), qPrintable(said));
        const QString day = home + QStringLiteral("/day-16062025");
        QVERIFY2(said.contains(day), qPrintable(said));

        auto source = db::DataSource::parse(QStringLiteral("demo.db"), home);
        QVERIFY(source);
        auto demo = db::Database::open(*source, {}, QStringLiteral("KOVRA"), false);
        QVERIFY(demo->exists(QStringLiteral("SELECT 1 FROM {USERFILE} WHERE USERID = 'ADMIN' AND PASSWRD1 IS NOT NULL")));
        runDay(*demo, Scenario(), day, Step::Prices, Step::All);
        const QString diff = goldenDiff(QStringLiteral("bills.txt"), billLines(*demo))
                             + goldenDiff(QStringLiteral("contract_notes.txt"), noteLines(*demo))
                             + goldenDiff(QStringLiteral("ledger.txt"), ledgerLines(*demo));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // the day's company file, as the standard shell checks it
        QCOMPARE(test::plainSqlite(home + QStringLiteral("/demo.db"), QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    }

    // The company-creation command makes the demo day on a PostgreSQL server
    // too (it could not), in a financial year that holds the day; its company
    // list is readable by the program folder's group (it was the creator's
    // alone), so that a second operator of the group opens the company and
    // runs the day to the scenario's figures, from the day's files as the
    // set-up leaves them (the creator's, which the group only reads) and into
    // a folder of their own.
    void theDemoDayOnTheServerRunsForASecondOperator()
    {
        if (!test::TestDb::onPostgres())
            QSKIP("the demo day on a server needs PostgreSQL (scripts/with-postgres)");
        test::TestDb t; // the server's database; the company gets a schema of its own
        // the program folder, where the second operator may reach it whatever TMPDIR's mode
        const test::FolderForOthers others;
        if (!others.isValid())
            QSKIP(qPrintable(others.whyNot()));
        QTemporaryDir home(others.filePath(QStringLiteral("kovra-home-XXXXXX")));
        auto run = [&home](const QString &program, const QStringList &args, const QProcessEnvironment &env = {}) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.setWorkingDirectory(home.path());
            if (!env.isEmpty())
                p.setProcessEnvironment(env);
            p.start(program, args);
            p.waitForFinished(120000);
            return qMakePair(p.exitCode(), QString::fromUtf8(p.readAll()));
        };
        if (geteuid() == 0) {
            // The operators' group and the program folder, as the set-up makes them before the company.
            if (run(QStringLiteral("getent"), {QStringLiteral("group"), QStringLiteral("kovraops")}).first != 0)
                QCOMPARE(run(QStringLiteral("groupadd"), {QStringLiteral("kovraops")}).first, 0);
            QCOMPARE(run(QStringLiteral("chgrp"), {QStringLiteral("kovraops"), home.path()}).first, 0);
            QCOMPARE(run(QStringLiteral("chmod"), {QStringLiteral("3770"), home.path()}).first, 0);
        }
        const QByteArray oldHome = qgetenv("KOVRA_HOME");
        qputenv("KOVRA_HOME", home.path().toUtf8());
        qputenv("KOVRA_DBACCOUNTUSER2", qgetenv("PGUSER"));
        const QString owner = QStringLiteral("DEMO%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
        app::CompanySpec spec;
        spec.folder = home.path();
        spec.name = QStringLiteral("Kovra Demo Company");
        spec.source = QStringLiteral("postgres:///") + t.source().database;
        spec.owner = owner;
        spec.adminPassword = QStringLiteral("DEMO12A");
        spec.demoDay = true;
        const QString said = app::createCompany(spec);
        qunsetenv("KOVRA_DBACCOUNTUSER2");
        qputenv("KOVRA_HOME", oldHome);
        auto source = db::DataSource::parse(spec.source, home.path());
        QVERIFY(source);
        source->schema = owner.toLower();
        auto demo = db::Database::open(*source, {qEnvironmentVariable("PGUSER"), QString()}, owner, false);
        struct DropSchema {
            db::Database &db;
            QString schema;
            ~DropSchema() { db.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema)); }
        } dropLater{t.db(), owner.toLower()};
        QVERIFY2(said.contains(QStringLiteral("day-16062025")), qPrintable(said));
        QCOMPARE(demo->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARA} WHERE FINYRFROM <= ? AND FINYRTO >= ?"),
                              {Scenario::tradeDate(), Scenario::tradeDate()})
                     .toInt(),
                 4);
        QCOMPARE(demo->scalar(QStringLiteral("SELECT COUNT(DISTINCT COMPANY) FROM {CUPARA}")).toInt(), 1);
        const QString list = QDir(home.path()).filePath(QStringLiteral("dblist.dbl"));
        const auto mode = QFile::permissions(list);
        QVERIFY(mode & QFileDevice::ReadGroup);
        QVERIFY(!(mode & (QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)));

        if (geteuid() != 0)
            QSKIP("a second operator's login needs a second OS user: run as root to make one");
        // A second operator, as the server's set-up makes them.
        if (run(QStringLiteral("id"), {QStringLiteral("kovraop2")}).first != 0)
            QCOMPARE(run(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-G"), QStringLiteral("kovraops"),
                                                    QStringLiteral("kovraop2")})
                         .first,
                     0);
        // The second operator runs this program, with the day's files, from a
        // copy in the program folder: the clone may lie where only its owner
        // may enter (a private temporary folder, a home folder of mode 0700).
        const QString program = QDir(home.path()).filePath(QStringLiteral("bin/test_e2e"));
        const QString fixtures = QDir(home.path()).filePath(QStringLiteral("fixtures"));
        QVERIFY(QDir().mkpath(QFileInfo(program).path()) && QDir().mkpath(fixtures + QStringLiteral("/e2e")));
        QVERIFY(QFile::copy(test::selfPath(), program));
        const QDir e2eFixtures(qEnvironmentVariable("KOVRA_FIXTURES") + QStringLiteral("/e2e"));
        for (const QString &f : e2eFixtures.entryList(QDir::Files))
            QVERIFY(QFile::copy(e2eFixtures.filePath(f), fixtures + QStringLiteral("/e2e/") + f));
        QCOMPARE(run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("g+rX"), QFileInfo(program).path(), fixtures}).first, 0);
        if (run(QStringLiteral("runuser"), {QStringLiteral("-u"), QStringLiteral("kovraop2"), QStringLiteral("--"), QStringLiteral("test"),
                                            QStringLiteral("-x"), program})
                .first
            != 0)
            QSKIP(qPrintable(QStringLiteral("the second operator cannot reach %1: a folder above it is closed to others "
                                            "(point TMPDIR at a folder they may pass through)")
                                 .arg(home.path())));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KOVRA_FIXTURES"), fixtures);
        const auto second = run(QStringLiteral("runuser"),
                                {QStringLiteral("-u"), QStringLiteral("kovraop2"), QStringLiteral("--"), program, QStringLiteral("--child"),
                                 QStringLiteral("secondOperatorRunsTheDay"), home.path()},
                                env);
        QVERIFY2(second.first == 0, qPrintable(second.second));
        const QString diff = goldenDiff(QStringLiteral("bills.txt"), billLines(*demo))
                             + goldenDiff(QStringLiteral("contract_notes.txt"), noteLines(*demo))
                             + goldenDiff(QStringLiteral("ledger.txt"), ledgerLines(*demo));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // The per-lot scheme run again over its day gives every trade the
    // brokerage the first run gave, and the day then bills to the golden
    // bills; over the billed day, with C0011's rate raised from the trade
    // date, a run changes no trade and lists the scheme clients' billed
    // trades.
    void theSchemeRunAgainGivesTheSameBrokerage()
    {
        test::TestDb t;
        schema::upgrade(t.db());
        runDay(t.db(), Scenario(), t.folder(), Step::Masters, Step::Scheme);
        const QStringList once = tradeBrokerage(t.db());
        runDay(t.db(), Scenario(), t.folder(), Step::Scheme, Step::Scheme);
        QCOMPARE(tradeBrokerage(t.db()), once);
        runDay(t.db(), Scenario(), t.folder(), Step::Bills, Step::Bills);
        const QString diff = goldenDiff(QStringLiteral("bills.txt"), billLines(t.db()));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        const QStringList billed = tradeBrokerage(t.db()), bills = billLines(t.db());
        brokerage::AdhocEntry raised;
        raised.client = QStringLiteral("C0011");
        raised.scheme = QStringLiteral("LOT");
        raised.calcType = QStringLiteral("Value");
        raised.unlimited = QStringLiteral("N");
        raised.chosen = brokerage::adhocChain(t.db(), raised.client, raised.scheme, raised.calcType).list().last();
        raised.newStart = Scenario::tradeDate();
        raised.bands = {{Decimal(1), Decimal::fromString(QStringLiteral("99999999999.99")), Decimal(20), std::nullopt, std::nullopt,
                         QStringLiteral("Lower")}};
        brokerage::saveAdhoc(t.db(), raised);
        for (const QString &exchange : Scenario::exchanges()) {
            brokerage::SchemeRequest r;
            r.exchange = exchange;
            r.from = r.to = Scenario::tradeDate();
            r.user = QStringLiteral("OP1");
            const brokerage::SchemeResult out = brokerage::SchemeBrokerageRun(t.db(), r);
            QCOMPARE(out.lotTrades, 0);
            QStringList listed;
            for (const QStringList &row : out.billed.rows)
                listed << row.join(QLatin1Char(' '));
            const qint64 c0011 = t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE EXCHANGE = ? AND CLIENTCODE = 'C0011' "
                                                          "AND TRADESTATUS NOT IN ('BF', 'CF')"),
                                           {exchange})
                                     .toLongLong();
            QVERIFY2(listed.size() == 2 && listed[0].startsWith(QStringLiteral("C0011 16-06-2025 %1").arg(c0011))
                         && listed[1].startsWith(QLatin1String("C0038 16-06-2025 ")),
                     qPrintable(exchange + QLatin1String(": ") + listed.join(QLatin1String(", "))));
        }
        QCOMPARE(tradeBrokerage(t.db()), billed);
        QCOMPARE(billLines(t.db()), bills);
    }

    // The day billed by the date-range run (futures through it, the options'
    // bill as every day) leaves the bills and ledger of the day's own runs.
    // The range places each bill on the posting date of the bill posting
    // form: an expiry bill one working day after the daily bill, where the
    // day's own runs post all on one date; so the ledger's accounts compare
    // by their sums.
    void theRangeRunBillsAsTheDay()
    {
        test::TestDb u;
        schema::upgrade(u.db());
        runDay(u.db(), Scenario(), u.folder(), Step::Masters, Step::Bills);
        test::TestDb v;
        schema::upgrade(v.db());
        runDay(v.db(), Scenario(), v.folder(), Step::Masters, Step::Scheme);
        runBillsByRange(v.db());
        QCOMPARE(billLines(v.db()), billLines(u.db()));
        const auto sums = [](QStringList lines) {
            static const QRegularExpression count(QStringLiteral(" lines \\d+"));
            for (QString &l : lines)
                l.remove(count);
            return lines;
        };
        QCOMPARE(sums(ledgerLines(v.db())), sums(ledgerLines(u.db())));
        QCOMPARE(trialBalance(v.db()), trialBalance(u.db()));
    }

    // One tax rate changed in the masters shows in the bills as a diff that
    // names the client lines that moved, and nothing else.
    void aChangedTaxRateShowsAsADiff()
    {
        test::TestDb u;
        schema::upgrade(u.db());
        runDay(u.db(), Scenario(), u.folder(), Step::Masters, Step::Bills);
        const QStringList good = billLines(u.db());
        // the same day with the changed rate, from the same masters
        test::TestDb v;
        schema::upgrade(v.db());
        runDay(v.db(), Scenario(), v.folder(), Step::Masters, Step::Masters);
        v->exec(QStringLiteral("UPDATE {TAXMASTER} SET FUTPER = 0.0036 WHERE EXCHANGE = 'NSE' AND TAXTYPE = 'TRXNTAX'"));
        runDay(v.db(), Scenario(), v.folder(), Step::Prices, Step::Bills);
        const QString diff = unifiedDiff(good, billLines(v.db()), QStringLiteral("bills.txt"));
        QVERIFY(diff.startsWith(QLatin1String("--- bills.txt (golden)\n+++ bills.txt (this run)\n@@ -")));
        QVERIFY2(diff.contains(QLatin1String("\n-NSE ")) && diff.contains(QLatin1String("\n+NSE ")), qPrintable(diff));
        QVERIFY2(!diff.contains(QLatin1String("\n-MCX ")), qPrintable(diff));
    }

    // A new period opened in the tax master applies from its first day on:
    // opened on the trade day, it moves the day's NSE bills as the checked-in
    // diff shows; opened the day after, it leaves the day's bills as they are.
    void aNewRatePeriodAppliesFromItsFirstDay()
    {
        const auto billsWithNewRateFrom = [](const QDate &start) {
            test::TestDb t;
            schema::upgrade(t.db());
            runDay(t.db(), Scenario(), t.folder(), Step::Masters, Step::Masters);
            const charges::TaxMasterKey key{QStringLiteral("NSE"), QStringLiteral("TRXNTAX"), QStringLiteral("ZZZZZZ")};
            const charges::Period open = charges::taxMasterPeriods(t.db(), key).latest();
            charges::TaxMasterValues v = *charges::loadTaxMaster(t.db(), key, open);
            v.taxPer = v.futPer = QStringLiteral("0.0036");
            charges::saveTaxMaster(t.db(), key, open, start.toString(QStringLiteral("dd-MM-yyyy")), v,
                                   {QStringLiteral("ADMIN"), QStringLiteral("127.0.0.1")});
            runDay(t.db(), Scenario(), t.folder(), Step::Prices, Step::Bills);
            return billLines(t.db());
        };
        const QString moved = unifiedDiff(goldenLines(QStringLiteral("bills.txt")), billsWithNewRateFrom(Scenario::tradeDate()),
                                          QStringLiteral("bills.txt"));
        QVERIFY2(moved.contains(QLatin1String("\n+NSE ")) && !moved.contains(QLatin1String("\n+MCX ")), qPrintable(moved));
        const QString diff = goldenDiff(QStringLiteral("rate_change.diff"), moved.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(unifiedDiff(goldenLines(QStringLiteral("bills.txt")), billsWithNewRateFrom(Scenario::tradeDate().addDays(1)),
                             QStringLiteral("bills.txt")),
                 QString());
    }

    void theDiffShowsContextAndBothSides()
    {
        const QStringList a{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
        QStringList b = a;
        b[1] = QStringLiteral("two");
        b.removeAt(10);
        QCOMPARE(unifiedDiff(a, b, QStringLiteral("x")),
                 QStringLiteral("--- x (golden)\n+++ x (this run)\n"
                                "@@ -1,5 +1,5 @@\n 1\n-2\n+two\n 3\n 4\n 5\n"
                                "@@ -8,5 +8,4 @@\n 8\n 9\n 10\n-11\n 12\n"));
        QCOMPARE(unifiedDiff(a, a, QStringLiteral("x")), QString());
    }
};

} // namespace e2etest

KOVRA_CHILD(secondOperatorRunsTheDay, e2etest::secondOperatorRunsTheDay)

using e2etest::ScenarioTest;
KOVRA_TEST(ScenarioTest)

#include "ScenarioTest.moc"
