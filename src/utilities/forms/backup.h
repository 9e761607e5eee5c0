#pragma once

#include "ui/FormKit.h"

#include <QDialog>
#include <QPointer>

#include "utilities/SchemaBackup.h"

namespace kovra {
struct Session;
}

namespace kovra::utilities {


// "Backup of Database": the company's schema and the account's tables
// exported into a folder under a name, and their log.
class backup : public QDialog {
    Q_OBJECT

public:
    explicit backup(Session &session, QWidget *parent = nullptr);
    ~backup() override;
    ui::FormKit &kit() { return m_kit; }
    // The backup under way, if any.
    BackupRun *run() const { return m_run; }

    void startBackup(); // &Start
    void viewLog();     // &View Log

Q_SIGNALS:
    // The outcome of a backup, once shown.
    void backupEnded(bool ok);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ended(const BackupOutcome &outcome);

    Session &m_session;
    ui::FormKit m_kit;
    QPointer<BackupRun> m_run;
};

} // namespace kovra::utilities
