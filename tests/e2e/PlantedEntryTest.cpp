/*
 * Plants an entry owned by one user where a run of the program reads or writes, starts that run in
 * a child process under another user's id, and compares the words it gives with those expected.
 * Each data row names the run, the entry's place under a base folder made for that row, its kind
 * and the words. The test, as root, lays out the folders, the copy of a SQLite company and the
 * entry, in that order. The child answers with one text in two parts, what the run said and what
 * it still holds, and the parent checks each part on its own.
 */
#include "DayRun.h"
#include "Scenario.h"
#include "TestDb.h"
#include "TestMain.h"

#include "accounts/VoucherImport.h"
#include "common/DayLock.h"
#include "core/Settings.h"
#include "core/SharedFile.h"
#include "db/Database.h"
#include "positions/NetPosSummary.h"
#include "report/TextReport.h"
#include "tradeimport/ImportRun.h"
#include "utilities/SchemaBackup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace kovra;

namespace plantedentrytest {

constexpr unsigned kGroup = 54320, kOperator = 54321, kPlanter = 54322, kOwner = 54323;

// Parts the two halves of the child's answer. The test splits on this same text, so it must not
// occur in the words of a run.
const QString kHolds = QStringLiteral("\n@@ ");

// What the run of args[0] tells the operator when args[1] stands where it
// reads or writes, on the company of args[2..3].
QString runOf(const QString &run, const QString &path, const QStringList &company, std::unique_ptr<db::Database> &db)
{
    const QDate day = e2e::Scenario::tradeDate();
    const QString folder = QFileInfo(path).path();
    // Handed back through the caller's pointer, so that the connection outlives an exception
    // thrown further down and can still be probed for locks. If the opening itself throws, the
    // pointer stays null.
    db = test::TestDb::openFromArgs(company);
    if (run == QLatin1String("trades")) {
        const tradeimport::ImportRequest r = e2e::tradeImportRequest(*db, QStringLiteral("NSE"), path);
        QString asked;
        // The callback answers false, so the run does not go ahead on the question, and keeps what
        // it was asked. An empty fileWriter becomes "asked", so a question about something else
        // shows up as a mismatch.
        const tradeimport::ImportOutcome out = tradeimport::ImportRun(*db, {}).run(r, [&asked](const tradeimport::ImportOutcome &first) {
            asked = first.fileWriter.isEmpty() ? QStringLiteral("asked") : first.fileWriter;
            return false;
        });
        // Words from the question win over the outcome's message, which counts only when the
        // callback was not called.
        return asked.isEmpty() ? out.message : asked;
    }
    if (run == QLatin1String("vouchers")) {
        accounts::ImportContext ctx;
        ctx.voucher.loginUser = QStringLiteral("OP1");
        ctx.voucher.finYrFrom = QDate(2025, 4, 1);
        ctx.voucher.finYrTo = QDate(2026, 3, 31);
        ctx.branch = QStringLiteral("B01");
        const accounts::TextImport got = accounts::importVoucherText(
            *db, ctx, {path, QStringLiteral("16-06-2025"), QStringLiteral("HDFC01"), QStringLiteral("HDFC01"), QStringLiteral("NSE")});
        // The count is the whole answer: the one voucher line the test writes gives "staged 1".
        return QStringLiteral("staged %1").arg(got.staged);
    }
    if (run == QLatin1String("export")) {
        // Only the folder is passed, so the name in the data row has to be the one this export
        // gives its file.
        positions::writeNetPosSummary(folder, positions::summaryHeadings(true), {}, {}, QDateTime(day, QTime(10, 30)));
        return QStringLiteral("written");
    }
    if (run == QLatin1String("backup")) {
        utilities::BackupRun backup(*db, utilities::planBackup(*db, {folder, QFileInfo(path).completeBaseName()}));
        QString said;
        // Connected before start(), so that an end reported from within start() is not missed.
        QObject::connect(&backup, &utilities::BackupRun::finished, [&said](const utilities::BackupOutcome &o) { said = o.text; });
        backup.start();
        QDeadlineTimer deadline(60000);
        // The backup reports through a signal, so events are pumped in turns of up to 50 ms until
        // its text arrives. After 60 seconds the loop gives up and the empty answer fails the row,
        // where a plain wait could hang the test.
        while (said.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return said;
    }
    // Takes a bare name, "print" for print.sh, and no folder; the test points the child at its
    // program folder through KOVRA_HOME.
    if (run == QLatin1String("print"))
        return report::printThroughBatch(QFileInfo(path).completeBaseName()).text;
    if (run == QLatin1String("settings")) {
        // Expected to throw in the settings rows; "used" is reached only if the file was accepted,
        // and matches none of them.
        Settings::requireUsable();
        return QStringLiteral("used");
    }
    // The company rows end here if the company opens in spite of the entry: their check is the
    // opening above, and "no run company" then fails the row.
    return QStringLiteral("no run ") + run;
}

// The child: the run, then whether anything is still held while its
// connection stays open: a transaction, the company file's lock, the day.
int plantedRun(const QStringList &args)
{
    // The first two arguments are the run and the path; the rest go to openFromArgs as they are.
    const QStringList company = args.mid(2);
    std::unique_ptr<db::Database> db;
    QString said;
    try {
        said = runOf(args.value(0), args.value(1), company, db);
    } catch (const std::exception &e) {
        // A refusal that is thrown counts as the run's words just like one that is returned, so
        // the rows need not tell the two apart.
        said = QString::fromUtf8(e.what());
    }
    // Stands when the company was not opened, as there is then no connection to probe.
    QString holds = QStringLiteral("nothing");
    if (db) {
        try {
            // Asked before the probe below begins a transaction of its own, which would otherwise
            // be in the count.
            if (db::Database::openTransactions() != 0)
                throw std::runtime_error("a transaction is open");
            // Bounds the wait for the day, so that a lock left behind comes back as words in the
            // answer and not as a child that hangs.
            SetDayLockWait(300);
            // A second connection, since a lock held by the first would not stand in that
            // connection's own way. Taking the day as another user then fails if the run left the
            // file or the day locked.
            auto other = test::TestDb::openFromArgs(company);
            db::Transaction tx(*other);
            LockDay(*other, DayRun::Bills, QStringLiteral("NSE"), e2e::Scenario::tradeDate(), QStringLiteral("OPER9"));
            tx.commit();
        } catch (const std::exception &e) {
            holds = QString::fromUtf8(e.what());
        }
    }
    test::tell(said + kHolds + holds);
    // Zero even when the run was refused: the exit code tells only that the child came to its end,
    // and the text carries the verdict.
    return 0;
}

// Gives the entry itself to the user: lchown does not follow a link, but chmod does, so links are
// passed without a mode. Mode 0 means "leave the mode alone". The mode is set last because a
// change of owner may clear set-ID bits.
bool give(const QString &path, unsigned uid, unsigned mode = 0)
{
    const QByteArray name = QFile::encodeName(path);
    return ::lchown(name.constData(), uid, kGroup) == 0 && (mode == 0 || ::chmod(name.constData(), mode) == 0);
}

// Written by root and closed before it is handed over, so that the buffered bytes are out by then.
// Each step runs only if the one before it succeeded.
bool writeAs(const QString &path, const QByteArray &bytes, unsigned uid, unsigned mode)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && (f.close(), give(path, uid, mode));
}

// A shared folder as the owner's command makes one: the owner's, the
// group's and sticky.
bool sharedFolder(const QString &path) { return QDir().mkpath(path) && give(path, kOwner, 03770); }

} // namespace plantedentrytest

// The test starts the child by this name, so the two must agree.
KOVRA_CHILD(plantedRun, plantedentrytest::plantedRun)

namespace pe = plantedentrytest;

// Another login of the operators' group put a FIFO under the name of the
// record a SQLite company's run writes beside the company file: the run
// stopped in its open for good, holding the company file's lock, and so did
// the voucher text import on a FIFO in the import folder. For every name a
// run reads or makes in the folders the operators share, another login's
// FIFO, link, folder or file there ends the run at once with words that
// name it, its owner and what to do, and the run holds nothing after.
class PlantedEntryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDb> m_db;
    // The day's NSE trade file, kept in memory because the folder it is written to goes away at
    // the end of initTestCase; the row that plants a trade file writes these bytes.
    QByteArray m_tradeFile;

private Q_SLOTS:
    void initTestCase()
    {
        // Only root may give entries to other users and start a child as one of them. A skip here
        // skips the rows too.
        if (::geteuid() != 0)
            QSKIP("the entries of other users are made by root");
        m_db = std::make_unique<test::TestDb>();
        const e2e::Scenario scenario;
        scenario.writeMasters(m_db->db());
        QTemporaryDir day;
        scenario.writeDayFiles(day.path());
        QFile f(QDir(day.path()).filePath(e2e::Scenario::fileName(QStringLiteral("nse-trades"))));
        QVERIFY(f.open(QIODevice::ReadOnly));
        m_tradeFile = f.readAll();
    }

    void eachRunEndsAtOnceWithItsWords_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("name"); // in its folder: "import/...", "exports/...", "kovra/...", "company/..."
        QTest::addColumn<QString>("planted"); // fifo, link, folder, file
        // %1 the entry, %2 the planter, %3 its folder, %4 the folder's owner
        QTest::addColumn<QString>("told");
        // The markers are filled by replace() and not by arg(), in two rounds: %5 and %7 when the
        // rows are made, %1 to %4 once the paths are known.
        const QString fifo = QStringLiteral("%1 is a FIFO of %2's, not a file: %5; ask %2 (or root or %4, the owner of %3) to remove it.");
        const QString link = QStringLiteral("%1 is a link of %2's, which is not followed (it may lead to a file of another's): %5; ask %2 (or "
                                            "root or %4, the owner of %3) to remove it.");
        const QString folder = QStringLiteral("%1 is a folder of %2's, not a file: %5; ask %2 (or root or %4, the owner of %3) to remove it.");
        // Here %6 is the kind of entry and is filled when the row is made; in the trades row for a
        // file it is left for the test, which puts in the time the file was last changed.
        const QString held = QStringLiteral("%1 cannot be put in place: %6 of that name belongs to %2, and the sticky bit of its folder lets "
                                            "only its owner replace it (%2 may remove it).");
        const QString shared = QStringLiteral("%1 belongs to %2, not to root or %4, the folder's owner: another user may have put it in its "
                                              "folder %3.");
        struct Run {
            const char *run, *name, *outcome;
        };
        for (const Run &r : {Run{"trades", "import/X_16062025_41207.TXT", "nothing was imported"},
                             Run{"vouchers", "import/VOUCHERS.CSV", "nothing was imported"}}) {
            const QString outcome = QLatin1String(r.outcome);
            // replace() changes the string it is called on, so each row works on a copy of the
            // pattern. For vouchers the text becomes "... not a file: nothing was imported; ask
            // ...".
            QTest::addRow("%s: a FIFO", r.run) << r.run << r.name << "fifo" << QString(fifo).replace(QStringLiteral("%5"), outcome);
            QTest::addRow("%s: a link", r.run) << r.run << r.name << "link" << QString(link).replace(QStringLiteral("%5"), outcome);
            QTest::addRow("%s: a folder", r.run) << r.run << r.name << "folder" << QString(folder).replace(QStringLiteral("%5"), outcome);
        }
        // A plain file of another user is not refused outright: the run asks first, and the row
        // expects the question to name the writer and the time.
        QTest::addRow("trades: a file") << "trades" << "import/X_16062025_41207.TXT" << "file"
                                        << "The file is not yours: it was written by %2 at %6.";
        // The voucher import takes another user's plain file, so this row expects success and
        // checks that nothing is held after a run that went through.
        QTest::addRow("vouchers: a file") << "vouchers" << "import/VOUCHERS.CSV" << "file" << "staged 1";
        // These runs put a file in place of the name, which the sticky folder denies for another
        // user's entry of whatever kind; so the four kinds share one wording and differ only in
        // the article, as in "a FIFO of that name belongs to".
        for (const char *run : {"export", "backup"}) {
            const char *name = run == QLatin1String("export") ? "exports/NETPOSSUMM.xlsx" : "exports/DEMOBAK.dat";
            for (const char *kind : {"fifo", "link", "folder", "file"}) {
                const QString article = QLatin1String(kind) == QLatin1String("fifo")     ? QStringLiteral("a FIFO")
                                        : QLatin1String(kind) == QLatin1String("folder") ? QStringLiteral("a folder")
                                                                                         : QStringLiteral("a ") + QLatin1String(kind);
                QTest::addRow("%s: a %s", run, kind) << run << name << kind << QString(held).replace(QStringLiteral("%6"), article);
            }
        }
        const QString printed = QStringLiteral("The print batch is not run: ");
        QTest::addRow("print: a FIFO") << "print" << "kovra/print.sh" << "fifo"
                                       << printed + QString(fifo).replace(QStringLiteral("%5"), QStringLiteral("nothing was printed"));
        QTest::addRow("print: a link") << "print" << "kovra/print.sh" << "link"
                                       << printed + QString(link).replace(QStringLiteral("%5"), QStringLiteral("nothing was printed"));
        QTest::addRow("print: a folder") << "print" << "kovra/print.sh" << "folder"
                                         << printed + QString(folder).replace(QStringLiteral("%5"), QStringLiteral("nothing was printed"));
        // A plain file passes the check of its kind and is refused for its owner.
        QTest::addRow("print: a file") << "print" << "kovra/print.sh" << "file" << printed + shared;
        // what stands there is named, and whose it is, whatever its mode
        const QString unused = QStringLiteral("The settings file is not used: ");
        const QString noFile = QStringLiteral("%1 is %7 of %2's, not a file; ask %2 (or root or %4, the owner of %3) to remove it.");
        QTest::addRow("settings: a FIFO") << "settings" << "kovra/kovra.conf" << "fifo" << unused + QString(noFile).replace(QStringLiteral("%7"), QStringLiteral("a FIFO"));
        // "open" before the kind makes the entry writable by every user. The words must be the
        // same as for the closed FIFO: what stands there comes before its mode.
        QTest::addRow("settings: a FIFO every user may write was told chmod go-w")
            << "settings" << "kovra/kovra.conf" << "open fifo" << unused + QString(noFile).replace(QStringLiteral("%7"), QStringLiteral("a FIFO"));
        QTest::addRow("settings: a folder") << "settings" << "kovra/kovra.conf" << "folder" << unused + QString(noFile).replace(QStringLiteral("%7"), QStringLiteral("a folder"));
        // For the settings a link gets the owner's wording, not the link wording of the other
        // runs.
        for (const char *kind : {"link", "file"})
            QTest::addRow("settings: a %s", kind) << "settings" << "kovra/kovra.conf" << kind << unused + shared;
        QTest::addRow("settings: a file every user may write was told chmod go-w")
            << "settings" << "kovra/kovra.conf" << "open file" << unused + shared;
        const QString opened = QStringLiteral("the company was not opened");
        for (const char *name : {"company/company.db-journal", "company/company.db-wal"}) {
            // Serves the row's title only; the run column holds "company" for both names.
            const char *run = QByteArray(name).endsWith("journal") ? "company's journal" : "company's log";
            QTest::addRow("%s: a FIFO", run) << "company" << name << "fifo" << QString(fifo).replace(QStringLiteral("%5"), opened);
            QTest::addRow("%s: a link", run) << "company" << name << "link"
                                             << QStringLiteral("%1 is a link of %2's, which the engine does not follow: %5; ask %2 (or root "
                                                               "or %4, the owner of %3) to remove it.")
                                                    .replace(QStringLiteral("%5"), opened);
            QTest::addRow("%s: a folder", run) << "company" << name << "folder" << QString(folder).replace(QStringLiteral("%5"), opened);
            QTest::addRow("%s: a file", run) << "company" << name << "file"
                                             << QStringLiteral("%1 is a file of %2's, who may not write the company file %3/company.db: %5; "
                                                               "ask %2 (or root or %4, the owner of %3) to remove it.")
                                                    .replace(QStringLiteral("%5"), opened);
        }
    }
    void eachRunEndsAtOnceWithItsWords()
    {
        QFETCH(QString, run);
        QFETCH(QString, name);
        QFETCH(QString, planted);
        QFETCH(QString, told);
        const bool company = run == QLatin1String("company");
        // The rows plant names beside a SQLite file, which a server's company does not have.
        if (company && test::TestDb::onPostgres())
            QSKIP("a server's company has no file beside which the engine keeps its own");
        // the program folder, the import and export folders and the
        // company's folder, as docs/SERVER.md sets them up
        test::FolderForOthers base;
        if (!base.isValid())
            QSKIP(qPrintable(base.whyNot()));
        const QString home = test::makeSharedProgramFolder(base.path(), pe::kGroup);
        QVERIFY(!home.isEmpty() && pe::give(home, pe::kOwner));
        for (const char *f : {"import", "exports", "company"})
            QVERIFY(pe::sharedFolder(base.filePath(QLatin1String(f))));
        QStringList companyArgs = m_db->childArgs();
        // Each row gets its own copy of the company in the shared folder, made before the entry is
        // planted so that the copying does not meet it. Mode 0660 lets the operator write it
        // through the group, and the child's first argument is turned to the copy.
        if (!test::TestDb::onPostgres()) {
            const QString file = base.filePath(QStringLiteral("company/company.db"));
            m_db->db().exec(QStringLiteral("VACUUM INTO ?"), {file});
            QVERIFY(pe::give(file, pe::kOwner, 0660));
            companyArgs[0] = file;
        }
        // what the operator's run would read there, and what another put in its place
        const QString path = base.filePath(name);
        const QString theirs = base.filePath(QStringLiteral("theirs"));
        QVERIFY(QDir().mkdir(theirs) && pe::give(theirs, pe::kPlanter, 0755));
        const QString secret = base.filePath(QStringLiteral("operator's.pgpass"));
        // The link's target is a file the operator may read and the planter may not, so a run that
        // followed the link would get through to it.
        QVERIFY(pe::writeAs(secret, "*:*:*:anita:secret\n", pe::kOperator, 0600));
        const QByteArray native = QFile::encodeName(path);
        if (planted.endsWith(QLatin1String("fifo"))) {
            // mkfifo's mode is cut by the umask, so the exact one, 0666 or 0644, is set afterwards
            // by give().
            const unsigned mode = planted.startsWith(QLatin1String("open")) ? 0666 : 0644;
            QVERIFY(::mkfifo(native.constData(), 0644) == 0 && pe::give(path, pe::kPlanter, mode));
        } else if (planted == QLatin1String("link")) {
            // No mode here: chmod would go through the link and change the operator's file.
            QVERIFY(QFile::link(secret, path) && pe::give(path, pe::kPlanter));
        } else if (planted == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path) && pe::give(path, pe::kPlanter, 0755));
        } else {
            // A heading and one voucher, which makes the "staged 1" of the row.
            const QByteArray vouchers("type,code,narration,cheque,amount\nBRV,C0001,Cheque Received,445566,25000.00\n");
            // Only the two imports get contents that suit them; the other runs are to refuse the
            // file whatever it holds, so one line does for them.
            const QByteArray bytes = run == QLatin1String("trades")     ? m_tradeFile
                                     : run == QLatin1String("vouchers") ? vouchers
                                                                        : QByteArray("#!/bin/sh\n");
            QVERIFY(pe::writeAs(path, bytes, pe::kPlanter, run == QLatin1String("print") ? 0755 : planted.startsWith(QLatin1String("open")) ? 0666 : 0644));

        }
        QString said;
        // The child runs under the operator's id, neither root nor the planter, so the system's
        // own permission rules apply to it as to an operator.
        QCOMPARE(test::runChildAs(pe::kOperator, pe::kGroup, QStringList{QStringLiteral("plantedRun"), run, path} + companyArgs, &said,
                                  {QStringLiteral("KOVRA_HOME=") + home}),
                 0);
        QString expected = told;
        expected.replace(QStringLiteral("%1"), path)
            .replace(QStringLiteral("%2"), userName(pe::kPlanter))
            .replace(QStringLiteral("%3"), QFileInfo(path).path())
            .replace(QStringLiteral("%4"), userName(pe::kOwner))
            .replace(QStringLiteral("%6"), QFileInfo(path).lastModified().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")));
        // Looks for the words within the answer, since a run may put text of its own around them.
        QVERIFY2(said.section(pe::kHolds, 0, 0).contains(expected), qPrintable(QStringLiteral("%1\n  told %2").arg(expected, said)));
        // Takes the rest after the separator. An answer without one gives an empty text here and
        // fails too.
        QCOMPARE(said.section(pe::kHolds, 1), QStringLiteral("nothing"));
        // and what was put there stands as it was
        QCOMPARE(QFileInfo(path).isSymLink(), planted == QLatin1String("link"));
    }
};

KOVRA_TEST(PlantedEntryTest)
#include "PlantedEntryTest.moc"
