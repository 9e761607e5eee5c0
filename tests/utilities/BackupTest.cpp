/*
 * Takes backups of a test company and checks the outcome, the messages and the files left in the
 * folder. A folder and a base name go to planBackup, which throws a Refusal for bad input, and the
 * plan goes to a BackupRun whose finished signal carries the outcome; the window test drives the
 * same work through the form's buttons. What depends on the engine is branched on or skipped,
 * since a Postgres company is dumped by pg_dump and a SQLite one is copied inside the program.
 * Tests that change an environment variable put it back before they check anything, because a
 * failed check leaves the test function at once.
 */
#include "TestMain.h"
#include "UtilitiesFixture.h"

#include "app/DemoScenario.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Dialect.h"
#include "db/SchemaExport.h"
#include "ui/FormRegistry.h"
#include "utilities/SchemaBackup.h"
#include "utilities/forms/backup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::utilities;

namespace backuptest {

// The rows of every table of the company, by table.
QMap<QString, qint64> rowCounts(db::Database &db, const QString &schema)
{
    // The tables come from the schema read back from the database, so comparing two of these maps
    // checks the set of tables as well as each count: a lost table is a missing key, not a zero.
    QMap<QString, qint64> out;
    const db::StoredSchema s = db.dialect().readSchema(db, schema);
    for (auto it = s.tables.cbegin(); it != s.tables.cend(); ++it)
        out.insert(it.key(), db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(db.dialect().qualifiedTable(schema, it.key())))
                                 .toLongLong());
    return out;
}

// Plans and runs one backup to its end. A bad request leaves as the Refusal thrown by planBackup,
// before any run exists.
BackupOutcome backUp(db::Database &db, const BackupRequest &r)
{
    BackupRun run(db, planBackup(db, r));
    QSignalSpy ended(&run, &BackupRun::finished);
    run.start();
    // wait() counts only signals that arrive while it waits, so finished has to come from the
    // event loop after start() has returned. QVERIFY cannot be used in a function that returns a
    // value, hence qFatal, which ends the whole test program.
    if (!ended.wait(120000))
        qFatal("the backup did not end");
    return ended.first().first().value<BackupOutcome>();
}

// Hidden files are listed too, because the temporaries of a backup start with a dot. The order by
// name lets the tests compare whole lists: daily.dat, daily.log, daily_1.dat.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace backuptest
using namespace backuptest;

// QSignalSpy keeps signal arguments as QVariant, and this lets backUp take the outcome out again
// with value(). The macro has to stand outside any namespace, so the type is fully qualified.
Q_DECLARE_METATYPE(kovra::utilities::BackupOutcome)

class BackupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Registered before the first spy is made, so that the type of the signal's argument is known
    // at run time.
    void initTestCase() { qRegisterMetaType<BackupOutcome>(); }

    void badInputIsRefusedNamed_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // Each message is compared as a prefix. {DIR} stands for the company's folder, which is
        // not known yet while the rows are built.
        QTest::newRow("no folder") << "" << "daily" << "Specified Path Does not Exist";
        QTest::newRow("a folder that is not there") << "{DIR}/nowhere" << "daily" << "Specified Path Does not Exist";
        // Blanks alone count as no name and get that message, not the one about names that cannot
        // be a file name.
        QTest::newRow("no name") << "{DIR}" << "  " << "Enter the File Name (without Ext.)";
        QTest::newRow("a name with a separator") << "{DIR}" << "a/b" << "\"a/b\" cannot be a file name: ";
        QTest::newRow("a name that climbs") << "{DIR}" << ".." << "\"..\" cannot be a file name: ";
    }

    void badInputIsRefusedNamed()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, message);
        test::UtilityCompany c;
        folder.replace(QStringLiteral("{DIR}"), c.t.folder());
        try {
            planBackup(c.db(), {folder, name});
            // Reached only if planBackup returns, that is, if it accepted the bad input.
            QFAIL("taken");
        } catch (const Refusal &r) {
            QVERIFY2(r.text().startsWith(message), qPrintable(r.text()));
        }
        // The filter matches anywhere in a name, so a hidden temporary such as
        // .daily.dat.0badc0de.part would be found as well as a finished file.
        QVERIFY(filesIn(c.t.folder()).filter(QStringLiteral(".dat")).isEmpty());
    }

    // The password reaches the dump program in the environment of its own
    // process, never among its arguments nor in a file: a backup killed
    // part-way left its password file ("*:*:*:<user>:<password>") in a
    // temporary folder.
    void thePasswordIsNeitherAnArgumentNorAFile()
    {
        test::UtilityCompany c;
        // A temporary folder of this test's own: the suite's other tests
        // write to the shared one meanwhile.
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        // On Unix TMPDIR says where temporary files go, and QDir::tempPath() follows it. With it
        // pointing at the empty folder, a password file written there shows up in the listing.
        const QByteArray tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        // The colon separates the fields of a Postgres password file and the equals sign splits an
        // environment entry, so this value shows that the password is passed on whole and
        // unescaped. Setting it on the handle does not disturb the connection that is already
        // open.
        c.db().handle().setPassword(QStringLiteral("s3cret:p=w"));
        const db::ExportCommand cmd = db::schemaExportCommand(c.db(), QStringLiteral("/tmp/x.dat"));
        c.db().handle().setPassword(QString());
        const QStringList left = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // qgetenv gives a null array for a variable that was not set; that one is removed again,
        // not left behind as an empty value.
        if (tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdir);
        QCOMPARE(cmd.program, QStringLiteral("pg_dump"));
        QVERIFY(!cmd.arguments.join(QLatin1Char(' ')).contains(QLatin1String("s3cret")));
        // With this option pg_dump fails when it lacks a password instead of stopping to prompt
        // for one that nobody would type.
        QVERIFY(cmd.arguments.contains(QStringLiteral("--no-password")));
        // The whole list is compared, so the command adds this one entry and nothing else.
        QCOMPARE(cmd.environment, QStringList{QStringLiteral("PGPASSWORD=s3cret:p=w")});
        // The test program's own environment must stay without the password, since every child
        // process would inherit it. The check also needs the suite to be started without
        // PGPASSWORD.
        QVERIFY(!qEnvironmentVariableIsSet("PGPASSWORD"));
        QCOMPARE(left, QStringList{});
    }

    // A killed SQLite backup left its copy's journal, write-ahead log and
    // shared memory beside its temporary file; the next backup of the folder
    // removes every temporary of the earlier one.
    void theNextBackupSweepsAKilledOnesFiles()
    {
        test::UtilityCompany c;
        QStringList killed;
        // Makes .daily.dat.0badc0de.part and the same name with -journal, -wal and -shm; with the
        // log's temporary below, five files are left over.
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            killed << QStringLiteral(".daily.dat.0badc0de.part") + QLatin1String(suffix);
        killed << QStringLiteral(".daily.log.0badc0de.part");
        for (const QString &name : killed) {
            QFile f(QDir(c.t.folder()).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("half a copy");
        }
        const BackupOutcome o = backUp(c.db(), {c.t.folder(), QStringLiteral("daily")});
        QVERIFY2(o.ok, qPrintable(o.text));
        // All the leftovers contain "daily", so a list of exactly two names proves both that they
        // are gone and that the new pair is there.
        QCOMPARE(filesIn(c.t.folder()).filter(QStringLiteral("daily")), (QStringList{QStringLiteral("daily.dat"), QStringLiteral("daily.log")}));
    }

    // Counts the rows of every table, backs up, restores and counts again. The way back depends on
    // the engine: a SQLite backup is opened as a database, a Postgres one goes through pg_restore.
    void theDemoCompanyRestoresWithEqualCounts()
    {
        test::UtilityCompany c;
        demo::Scenario().writeMasters(c.db());
        const QString schema = c.db().schemaOf(c.db().owner());
        const QMap<QString, qint64> before = rowCounts(c.db(), schema);
        // Without this an empty company would compare equal to its empty copy and the test would
        // prove nothing.
        QVERIFY(before.value(QStringLiteral("CUPARTYMST")) > 10);

        const BackupOutcome o = backUp(c.db(), {c.t.folder(), QStringLiteral("daily")});
        QVERIFY2(o.ok, qPrintable(o.text));
        QVERIFY(o.text.startsWith(QStringLiteral("Backup taken: ")));
        const QString dat = QDir(c.t.folder()).filePath(QStringLiteral("daily.dat"));
        // Octal 0600: the owner may read and write, nobody else has access to the company's data.
        QCOMPARE(test::modeOf(dat), 0600u);
        QString log;
        QVERIFY(readBackupLog({c.t.folder(), QStringLiteral("daily")}, &log));
        QVERIFY(log.trimmed().endsWith(QStringLiteral("Export terminated successfully.")));
        // nothing but the files under their names: no temporary left
        QCOMPARE(filesIn(c.t.folder()).filter(QStringLiteral("daily")), (QStringList{QStringLiteral("daily.dat"), QStringLiteral("daily.log")}));

        if (c.db().engine() == db::Engine::Sqlite) {
            // The backup of a SQLite company is itself a database file, so it is opened directly
            // by its path.
            db::DataSource s;
            s.path = dat;
            auto restored = db::Database::open(s, {}, c.t.owner());
            QCOMPARE(rowCounts(*restored, restored->schemaOf(restored->owner())), before);
        } else {
            // the schema restored where it was, the original kept aside to compare
            c.session.con3.reset();
            // pg_restore creates the tables under the schema name stored in the dump, so that name
            // has to be free first. Both %1 take the same argument: abc becomes abc_orig.
            c.db().exec(QStringLiteral("ALTER SCHEMA %1 RENAME TO %1_orig").arg(schema));
            QProcess restore;
            restore.setProcessChannelMode(QProcess::MergedChannels);
            // --no-owner leaves the restored objects to the connecting account, and
            // --exit-on-error turns the first failed statement into a non-zero exit code. Merged
            // channels put the program's error text into the failure message.
            restore.start(QStringLiteral("pg_restore"), {QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"),
                                                         QStringLiteral("--dbname=") + c.db().source().database, dat});
            QVERIFY(restore.waitForFinished(120000));
            QVERIFY2(restore.exitCode() == 0, restore.readAll().constData());
            const QMap<QString, qint64> after = rowCounts(c.db(), schema);
            // The restored copy is dropped and the company's schema gets its name back before the
            // comparison, so that a difference in the counts does not leave them swapped.
            c.db().exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema));
            c.db().exec(QStringLiteral("ALTER SCHEMA %1_orig RENAME TO %1").arg(schema));
            QCOMPARE(after, before);
        }
    }

    // Start again used to pile a second export onto the same files while the
    // first ran; it is off while a backup runs, and a second backup replaces
    // the files whole.
    void theWindowRunsOneBackupAtATime()
    {
        test::UtilityCompany c;
        ScopedRecorder rec;
        // The form is made through the registry under its menu key, as the menu would do it, and
        // has no parent, so the unique_ptr owns it.
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_backup"))(c.session, nullptr));
        auto *form = qobject_cast<backup *>(w.get());
        QVERIFY(form);
        auto *start = form->findChild<QPushButton *>(QStringLiteral("Command1"));
        auto *view = form->findChild<QPushButton *>(QStringLiteral("Command3"));
        QVERIFY(!view->isEnabled());
        form->kit().setText(QStringLiteral("Text1"), c.t.folder());
        form->kit().setText(QStringLiteral("Text2"), QStringLiteral("before_merge"));
        // The second round writes over the first one's files. Each round has a new spy, so a count
        // of 1 means that the extra click started no second run.
        for (int round = 0; round < 2; ++round) {
            QSignalSpy ended(form, &backup::backupEnded);
            start->click();
            QVERIFY(!start->isEnabled());
            start->click(); // nothing: it is off
            QVERIFY(ended.wait(120000));
            QCOMPARE(ended.count(), 1);
            QVERIFY(ended.first().first().toBool());
            QVERIFY(start->isEnabled());
            QVERIFY(rec.last().startsWith(QStringLiteral("Backup taken: ")));
        }
        // Still one .dat and one .log after two backups under the same name.
        QCOMPARE(filesIn(c.t.folder()).filter(QStringLiteral("before_merge")).size(), 2);
        // View Log shows the log; another name has none
        int shown = 0;
        // Takes the place of the dialog's own loop: it counts a dialog named LogView as 1, any
        // other as 0, and returns at once, so nobody has to close it.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            shown += d.objectName() == QLatin1String("LogView");
            return int(QDialog::Rejected);
        });
        view->click();
        QCOMPARE(shown, 1);
        // No backup was taken under this name, so View Log must answer with a message and not with
        // the log of the earlier one.
        form->kit().setText(QStringLiteral("Text2"), QStringLiteral("other"));
        view->click();
        QCOMPARE(rec.last(), QStringLiteral("Specified File Does not Exist"));
    }

    // The login account's own tables go to the second pair of files.
    void theAccountsTablesWhereTheDatabaseHasThem()
    {
        test::UtilityCompany c;
        if (c.db().engine() != db::Engine::Postgres)
            QSKIP("a SQLite company is its file alone");
        const QString account = c.db().scalar(QStringLiteral("SELECT current_user")).toString();
        // The name is written without quotes, which Postgres folds to lower case; the listing
        // checked at the end therefore needs an account name that is lower case already.
        c.db().exec(QStringLiteral("CREATE SCHEMA %1").arg(account));
        c.db().exec(QStringLiteral("CREATE TABLE %1.branch (code VARCHAR(10))").arg(account));
        c.db().exec(QStringLiteral("INSERT INTO %1.branch VALUES ('HO')").arg(account));
        // The outcome does not tell which tables were taken, so the plan is made here a second
        // time from the same request, while the tables still exist.
        const BackupPlan plan = planBackup(c.db(), {c.t.folder(), QStringLiteral("daily")});
        const BackupOutcome o = backUp(c.db(), {c.t.folder(), QStringLiteral("daily")});
        // Dropped before the checks, so that a failing one does not leave the schema in the
        // database.
        c.db().exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(account));
        // The plan gives table names in upper case although the table was created as branch.
        QCOMPARE(plan.accountTables, QStringList{QStringLiteral("BRANCH")});
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(filesIn(c.t.folder()).filter(QStringLiteral("daily")),
                 (QStringList{QStringLiteral("daily.dat"), QStringLiteral("daily.log"), QStringLiteral("daily_1.dat"),
                              QStringLiteral("daily_1.log")}));
        // With --list pg_restore prints the archive's table of contents and needs no database. A
        // TABLE DATA entry shows that the rows were dumped, not only the table's definition.
        QProcess list;
        list.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), QDir(c.t.folder()).filePath(QStringLiteral("daily_1.dat"))});
        QVERIFY(list.waitForFinished(60000));
        QVERIFY(list.readAllStandardOutput().contains(QByteArray("TABLE DATA " + account.toUtf8() + " branch")));
    }

    // The outcome used to go unread: a dump program that cannot start is a
    // failure said as such, and leaves no backup file.
    void aFailedExportIsSaidAndLeavesNoFile()
    {
        test::UtilityCompany c;
        if (db::exportsInProcess(c.db()))
            QSKIP("the embedded engine's copy runs in the program");
        const QByteArray path = qgetenv("PATH");
        // With no such directory to search, pg_dump cannot be found. The variable holds for the
        // whole process, so it is put back as soon as the run has ended.
        qputenv("PATH", "/nonexistent");
        const BackupOutcome o = backUp(c.db(), {c.t.folder(), QStringLiteral("x")});
        qputenv("PATH", path);
        QVERIFY(!o.ok);
        QVERIFY2(o.text.startsWith(QStringLiteral("The backup failed: pg_dump could not be started")), qPrintable(o.text));
        // The log stays to tell what happened; neither a .dat nor a hidden temporary of it may
        // remain.
        QCOMPARE(filesIn(c.t.folder()).filter(QStringLiteral("x.")), QStringList{QStringLiteral("x.log")});
    }
};

KOVRA_TEST(BackupTest)
#include "BackupTest.moc"
