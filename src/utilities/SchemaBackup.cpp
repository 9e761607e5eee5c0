/*
 * Checks a backup request, turns it into file paths, and runs up to two exports in turn without
 * blocking the event loop. planBackup does the checking; BackupRun then takes the plan through
 * startExport, once for the company's schema and once for the account's tables if there are any.
 * Each export either copies pages in sqliteStep or waits for an outside program, and both ways end
 * in exportEnded. That settles the files and schedules the next export or finish, which emits the
 * outcome. m_export holds the state of the current export and is empty between exports.
 */
#include "utilities/SchemaBackup.h"

#include "core/DocumentFile.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "db/SchemaExport.h"
#include "schema/Access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

namespace kovra::utilities {

// State of one export. Members are destroyed in reverse order, so the process and the page copy go
// before the DocumentFile whose temporary path they write to.
struct BackupRun::Export {
    QString what, file, logFile;
    std::unique_ptr<DocumentFile> dat, log;
    QString logText;
    db::ExportCommand command;
    std::unique_ptr<QProcess> process;
    std::unique_ptr<db::SqliteBackup> copy;
    bool ended = false;
};

namespace schemabackup_detail {

// Pages copied in one turn of the event loop: a larger number means fewer turns but a longer pause
// of the window in each.
constexpr int kPagesPerStep = 1024;

QString pathIn(const QString &folder, const QString &name) { return QDir(folder).filePath(name); }

} // namespace schemabackup_detail
using namespace schemabackup_detail;

const QStringList &accountTableNames()
{
    static const QStringList names = {QStringLiteral("DBMAST"), QStringLiteral("COMBNET"), QStringLiteral("COMBNETRPT"),
                                      QStringLiteral("CHRG"),   QStringLiteral("INTDETAIL"), QStringLiteral("BRANCH")};
    return names;
}

// The checks run from folder to name to the right to read everything, and the first failure is the
// one reported. Nothing is exported here; the account's tables are looked up now, so the run works
// from a fixed list.
BackupPlan planBackup(db::Database &db, const BackupRequest &r)
{
    const QString folder = r.folder.trimmed();
    makeDocumentsFolderIfMissing(folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw Refusal(QStringLiteral("Specified Path Does not Exist"), QStringLiteral("Text1"), QStringLiteral("Information"));
    const QString name = r.name.trimmed();
    if (name.isEmpty())
        throw Refusal(QStringLiteral("Enter the File Name (without Ext.)"), QStringLiteral("Text2"), QStringLiteral("Information"));
    // The name is checked before the endings are added, since all four paths are built from it:
    // "may" gives may.dat, may.log, may_1.dat and may_1.log.
    const QString problem = pathPartProblem(name);
    if (!problem.isEmpty())
        throw Refusal(QStringLiteral("\"%1\" cannot be a file name: %2").arg(name, problem), QStringLiteral("Text2"),
                      QStringLiteral("Information"));
    // The backup holds every row, the users' stored passwords among them,
    // which on a server only the company's owner reads.
    const schema::CompanyAccess access = schema::companyAccess(db);
    if (!access.owner)
        throw Refusal(QStringLiteral("The company's backup holds the users' passwords, which only the company's owner, the database role "
                                     "%1, may read: your database role %2 cannot make it.\nAsk the owner to make the backup.")
                          .arg(access.ownerRole, access.role),
                      QString(), QStringLiteral("Information"));
    BackupPlan p;
    p.datFile = pathIn(folder, name + QStringLiteral(".dat"));
    p.logFile = pathIn(folder, name + QStringLiteral(".log"));
    p.accountDatFile = pathIn(folder, name + QStringLiteral("_1.dat"));
    p.accountLogFile = pathIn(folder, name + QStringLiteral("_1.log"));
    p.accountTables = db::accountTables(db, accountTableNames());
    return p;
}

// Applies the same trimming and name check as planBackup, so it looks for the log where the backup
// put it. On false, *text is left as the caller passed it.
bool readBackupLog(const BackupRequest &r, QString *text)
{
    const QString name = r.name.trimmed();
    if (name.isEmpty() || !pathPartProblem(name).isEmpty())
        return false;
    PlainFile f(pathIn(r.folder.trimmed(), name + QStringLiteral(".log")));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *text = QString::fromUtf8(f.readAll());
    return true;
}

BackupRun::BackupRun(db::Database &db, BackupPlan plan, QObject *parent) : QObject(parent), m_db(db), m_plan(std::move(plan)) {}

// Defined here because Export is complete only in this file. The process is disconnected before
// the kill; otherwise its finished signal could call exportEnded on an object being destroyed. The
// wait lasts at most 5 seconds.
BackupRun::~BackupRun()
{
    if (m_export && m_export->process) {
        m_export->process->disconnect(this);
        m_export->process->kill();
        m_export->process->waitForFinished(5000);
    }
}

void BackupRun::start()
{
    // A second call during a run is ignored, so the lists cleared below always belong to one run.
    if (m_running)
        return;
    m_running = true;
    m_done.clear();
    m_failed.clear();
    m_failedLog.clear();
    startExport(0);
}

// 0 is the company's schema, 1 the account's tables, and 2 or more the end of the run. Without
// account tables, 1 turns straight into 2.
void BackupRun::startExport(int which)
{
    m_which = which;
    if (which == 1 && m_plan.accountTables.isEmpty())
        which = 2;
    if (which >= 2) {
        finish();
        return;
    }
    m_export = std::make_unique<Export>();
    Export &e = *m_export;
    e.what = which == 0 ? QStringLiteral("the company's schema %1").arg(m_db.owner())
                        : QStringLiteral("the account's tables %1").arg(m_plan.accountTables.join(QLatin1Char(',')));
    e.file = which == 0 ? m_plan.datFile : m_plan.accountDatFile;
    e.logFile = which == 0 ? m_plan.logFile : m_plan.accountLogFile;
    // Both files are opened before any export work. If that fails there is no log to write to, so
    // the run ends here instead of in exportEnded. On the first export this emits finished() from
    // within start(), so listeners must be connected before that call.
    try {
        e.dat = std::make_unique<DocumentFile>(e.file);
        e.log = std::make_unique<DocumentFile>(e.logFile);
    } catch (const std::exception &x) {
        m_failed << QString::fromUtf8(x.what());
        m_export.reset();
        finish();
        return;
    }
    e.logText = QStringLiteral("Export of %1 into %2\n").arg(e.what, e.file);
    Q_EMIT progress(QStringLiteral("Exporting %1").arg(e.what));

    if (db::exportsInProcess(m_db)) {
        try {
            e.copy = std::make_unique<db::SqliteBackup>(m_db, e.dat->temporaryPath());
        } catch (const std::exception &x) {
            exportEnded(false, QString::fromUtf8(x.what()));
            return;
        }
        // The first step waits for the event loop, so start() returns before any page is copied.
        QTimer::singleShot(0, this, &BackupRun::sqliteStep);
        return;
    }
    try {
        e.command = which == 0 ? db::schemaExportCommand(m_db, e.dat->temporaryPath())
                               : db::accountTablesExportCommand(m_db, e.dat->temporaryPath(), m_plan.accountTables);
    } catch (const std::exception &x) {
        exportEnded(false, QString::fromUtf8(x.what()));
        return;
    }
    e.process = std::make_unique<QProcess>();
    QProcess *p = e.process.get();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Split at the first equals sign only: "A=b=c" sets A to "b=c". The entries are added to the
    // program's own environment and replace variables of the same name.
    for (const QString &kv : std::as_const(e.command.environment))
        env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->setProgram(e.command.program);
    p->setArguments(e.command.arguments);
    connect(p, &QProcess::readyRead, this, [this, p] {
        if (m_export)
            m_export->logText += QString::fromLocal8Bit(p->readAll());
    });
    // A program that fails to start emits no finished signal, so this is the only place that ends
    // such an export. Other errors, such as a crash, are left to the finished handler.
    connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            exportEnded(false, QStringLiteral("%1 could not be started: %2").arg(p->program(), p->errorString()));
    });
    connect(p, &QProcess::finished, this, [this, p](int code, QProcess::ExitStatus status) {
        // Picks up output that arrived after the last readyRead, so the end of the program's
        // messages reaches the log.
        if (m_export)
            m_export->logText += QString::fromLocal8Bit(p->readAll());
        if (status != QProcess::NormalExit)
            exportEnded(false, QStringLiteral("%1 stopped before the end").arg(p->program()));
        else if (code != 0)
            exportEnded(false, QStringLiteral("%1 ended with code %2").arg(p->program()).arg(code));
        else
            exportEnded(true, QString());
    });
    p->start();
}

// Copies one batch of pages and queues itself again until the copy reports its end. The guard
// stops a queued call that arrives when no copy is under way.
void BackupRun::sqliteStep()
{
    if (!m_export || !m_export->copy)
        return;
    bool done = false;
    try {
        done = m_export->copy->step(kPagesPerStep);
    } catch (const std::exception &x) {
        exportEnded(false, QString::fromUtf8(x.what()));
        return;
    }
    if (done) {
        m_export->logText += QStringLiteral("Every page of the company's file copied.\n");
        exportEnded(true, QString());
        return;
    }
    const int total = m_export->copy->total();
    // With 5000 pages in all and 2952 remaining, this reads "page 2048 of 5000".
    Q_EMIT progress(QStringLiteral("Exporting %1: page %2 of %3").arg(m_export->what).arg(total - m_export->copy->remaining()).arg(total));
    QTimer::singleShot(0, this, &BackupRun::sqliteStep);
}

// The single end of every export that got its files. The order counts: the data file is committed
// first and the log written second, because a failed commit changes the outcome that the log must
// end with.
void BackupRun::exportEnded(bool ok, const QString &why)
{
    // Ensures that an export is settled once, even if a second signal reports its end.
    if (!m_export || m_export->ended)
        return;
    Export &e = *m_export;
    e.ended = true;
    // The page copy is dropped before the commit, so it no longer exists when its temporary file
    // takes the final name.
    e.copy.reset();
    QString outcome = ok ? QStringLiteral("Export terminated successfully.\n")
                         : QStringLiteral("Export terminated with an error: %1. No file was written under %2.\n").arg(why, e.file);
    try {
        if (ok)
            e.dat->commit();
    } catch (const std::exception &x) {
        ok = false;
        outcome = QStringLiteral("Export terminated with an error: %1\n").arg(QString::fromUtf8(x.what()));
    }
    // A log that cannot be written is added to the failures, so the whole run counts as failed,
    // though a committed data file stays and the next export still starts.
    try {
        e.log->write((e.logText + outcome).toUtf8());
        e.log->commit();
    } catch (const std::exception &x) {
        m_failed << QString::fromUtf8(x.what());
    }
    if (ok) {
        m_done << e.file;
    } else {
        m_failed << why;
        m_failedLog = e.logFile;
    }
    // The process object may be the sender of this call: deleted later.
    if (e.process) {
        e.process->disconnect(this);
        e.process.release()->deleteLater();
    }
    m_export.reset();
    const int next = m_which + 1;
    // Queued rather than called directly, so the signal handler that led here returns before the
    // next export begins. A failed export skips the remaining one.
    QTimer::singleShot(0, this, [this, next, ok] {
        if (ok)
            startExport(next);
        else
            finish();
    });
}

void BackupRun::finish()
{
    // Cleared before the signal goes out, so a listener may call start() again from its handler.
    m_running = false;
    BackupOutcome o;
    o.ok = m_failed.isEmpty();
    if (o.ok) {
        o.text = QStringLiteral("Backup taken: %1 (log %2)").arg(m_plan.datFile, m_plan.logFile);
        o.text += m_plan.accountTables.isEmpty()
                      ? QStringLiteral("; the account's tables: none in this database.")
                      : QStringLiteral("; the account's tables: %1 (log %2).").arg(m_plan.accountDatFile, m_plan.accountLogFile);
    } else {
        QString why = m_failed.join(QStringLiteral("; "));
        // The sentence below adds its own full stop; a reason that ends in one would otherwise
        // show two.
        if (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        o.text = QStringLiteral("The backup failed: %1. See the log %2.").arg(why, m_failedLog.isEmpty() ? m_plan.logFile : m_failedLog);
    }
    Q_EMIT finished(o);
}

} // namespace kovra::utilities
