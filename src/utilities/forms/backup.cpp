/*
 * Takes a folder and a file name, has a BackupRun export under them, and shows its progress and
 * outcome. Control goes through signals: startBackup plans, connects and starts the run, and
 * whatever follows the start is done by the progress and finished handlers. One window has one run
 * at a time, and the window refuses to close until that run has ended. The run object is kept
 * afterwards and replaced at the next start.
 */
#include "utilities/forms/backup.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "utilities/SchemaBackup.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kovra::utilities {

using ui::Button;
using ui::Field;

backup::backup(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Backup of Database"))
{
    setObjectName(QStringLiteral("backup"));
    m_kit.section(QString(), 1);
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Full path for backup file")));
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("File Name (without Ext.)")));
    m_kit.status(QStringLiteral("Label3"));
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("&Start"), {}, [this] { startBackup(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("&View Log"), {}, [this] { viewLog(); }});
    m_kit.button(Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    m_kit.onEnter(QStringLiteral("Text2"), [this] { startBackup(); });
    // The log button stays off until a run has ended in this window, whether it succeeded or
    // failed.
    m_kit.setEnabled(QStringLiteral("Command3"), false);
    setWindowTitle(QStringLiteral("Backup of Database"));
    resize(560, 200);
}

backup::~backup() = default;

void backup::startBackup()
{
    // The button is disabled during a run, but the file name field leads here too, so the check
    // has to be made in the method itself.
    if (m_run && m_run->running())
        return;
    // Planning comes before anything is changed: if it throws, the former run is still there and
    // the start button still works.
    const BackupPlan plan = planBackup(m_session.db(), {m_kit.text(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Text2"))});
    // At the first start the pointer is null, and deleting null does nothing. Later it holds a run
    // that has ended, since a running one returned above.
    delete m_run;
    m_run = new BackupRun(m_session.db(), plan, this);
    // Signals are connected and the button is disabled before the start, so that even a run that
    // ends at once is seen by ended, whose enabling of the button then comes last.
    connect(m_run, &BackupRun::progress, this, [this](const QString &t) { m_kit.setText(QStringLiteral("Label3"), t); });
    connect(m_run, &BackupRun::finished, this, &backup::ended);
    m_kit.setEnabled(QStringLiteral("Command1"), false);
    m_run->start();
}

void backup::ended(const BackupOutcome &o)
{
    m_kit.setEnabled(QStringLiteral("Command1"), true);
    m_kit.setEnabled(QStringLiteral("Command3"), true);
    m_kit.setText(QStringLiteral("Label3"), o.ok ? QStringLiteral("Backup taken") : QStringLiteral("Backup failed"));
    if (o.ok)
        Messages::current().information(o.text, QStringLiteral("Information"));
    else
        Messages::current().error(o.text);
    Q_EMIT backupEnded(o.ok);
}

void backup::viewLog()
{
    // The log is looked up by the path and name as they stand in the fields now, not by those of
    // the last run: after editing either field, another log is sought.
    QString text;
    if (!readBackupLog({m_kit.text(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Text2"))}, &text)) {
        Messages::current().show(QStringLiteral("Specified File Does not Exist"), QStringLiteral("Information"),
                                 Messages::Icon::Information);
        return;
    }
    QDialog view(this);
    view.setObjectName(QStringLiteral("LogView"));
    view.setWindowTitle(QStringLiteral("Backup Log"));
    auto *layout = new QVBoxLayout(&view);
    auto *box = new QPlainTextEdit(text, &view);
    box->setObjectName(QStringLiteral("Text1"));
    box->setReadOnly(true);
    layout->addWidget(box);
    view.resize(720, 480);
    // The view lives on the stack, so it has to be run modally to its end here; it is destroyed
    // when the method returns.
    ui::runModal(view);
}

void backup::closeEvent(QCloseEvent *event)
{
    // A backup under way finishes first: its files would be left half-made.
    if (m_run && m_run->running()) {
        Messages::current().validation(QStringLiteral("The backup is still running: wait for it to end."));
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Opened from the Utilities menu, and by the client merging and expiry
// change windows' "Click here for Backup".
KOVRA_REGISTER_FORM("m_backup", [](Session &s, QWidget *parent) -> QWidget * { return new backup(s, parent); });

} // namespace kovra::utilities
