#pragma once

#include "db/Database.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace kovra::utilities {

// "Backup of Database": the company's schema exported by the engine's own
// means into <folder>/<name>.dat with its log <name>.log, and the login
// account's own tables (dbmast, combnet, combnETRPT, chrg, INTDETAIL,
// branch), where the database has them, into <name>_1.dat and <name>_1.log.
struct BackupRequest {
    QString folder; // "Full path for backup file"
    QString name;   // "File Name (without Ext.)"
};

struct BackupPlan {
    QString datFile, logFile, accountDatFile, accountLogFile;
    QStringList accountTables; // of the six, those the account's schema holds
};

// The six tables of the login account that the backup takes beside the company.
const QStringList &accountTableNames();

// Refuses a folder that does not exist ("Specified Path Does not Exist"), an
// empty name and a name that cannot be a file name, each named.
BackupPlan planBackup(db::Database &db, const BackupRequest &request);

// The log of a backup (<folder>/<name>.log); empty text and false when there
// is none ("Specified File Does not Exist").
bool readBackupLog(const BackupRequest &request, QString *text);

struct BackupOutcome {
    bool ok = false;
    QString text; // what the form shows: the files written, or why not
};

// One backup under way. The exports run beside the program (the dump
// program as a process of its own, the embedded engine's copy a few pages
// at a time from the event loop), one after the other; each file is written
// under a temporary name and takes its name only when its export succeeded,
// so a failed or repeated backup never leaves a half-written file under a
// backup's name. The log is written in either case, ending with the outcome.
class BackupRun : public QObject {
    Q_OBJECT

public:
    BackupRun(db::Database &db, BackupPlan plan, QObject *parent = nullptr);
    ~BackupRun() override;

    // Starts the exports; the outcome comes through finished(). A program
    // that cannot be started is an outcome too, not an exception.
    void start();
    bool running() const { return m_running; }
    const BackupPlan &plan() const { return m_plan; }

Q_SIGNALS:
    void progress(const QString &text);
    void finished(const kovra::utilities::BackupOutcome &outcome);

private:
    struct Export;
    void startExport(int which);
    void exportEnded(bool ok, const QString &why);
    void finish();
    void sqliteStep();

    db::Database &m_db;
    BackupPlan m_plan;
    std::unique_ptr<Export> m_export;
    QStringList m_done, m_failed;
    QString m_failedLog;
    int m_which = 0;
    bool m_running = false;
};

} // namespace kovra::utilities
