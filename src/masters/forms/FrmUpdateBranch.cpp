/*
 * Runs the bulk branch update from a file the operator names. The path is read from its box, the
 * work is done by BranchUpdate::run away from the window's thread, and its progress texts come
 * back to fill the record count. When the run has ended, the lines of its report are shown one
 * message at a time. A flag lets only one run go on at a time.
 */
#include "masters/forms/FrmUpdateBranch.h"
#include <QScopeGuard>
#include "db/Database.h"

#include "masters/BranchUpdate.h"

#include "common/Session.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"

#include <QApplication>

namespace kovra::masters {

using ui::Button;
using ui::Field;

FrmUpdateBranch::FrmUpdateBranch(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("FrmUpdateBranch"));
    m_kit.section(QString(), 1);
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("File Name")));
    m_kit.field(Field::action(QStringLiteral("Command2"), QStringLiteral("<>"), [this] { browseFile(); }));
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Total Record")).readonly());
    m_kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Line Layout")).readonly());
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Import"), QKeySequence(Qt::Key_F9), [this] { importBranches(); }});
    m_kit.button(Button::exit(QStringLiteral("Command3"), QStringLiteral("Exit")));
    m_kit.build();
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.setText(QStringLiteral("Text3"), BranchUpdate::lineLayout());
    // Widens the window to at least 560 and never narrows it.
    resize(qMax(width(), 560), height());
}

void FrmUpdateBranch::importBranches()
{
    // The run keeps the window painting; a second press while it runs does nothing.
    if (m_running)
        return;
    m_running = true;
    // Clears the flag on every way out, a thrown error included; otherwise one failed run would
    // leave "Import" without effect until the window is reopened.
    const auto ended = qScopeGuard([this] { m_running = false; });
    // The path is copied from its box before the run starts, so the work itself touches no widget,
    // and it uses the database handed to it rather than the session's. The progress text "120
    // lines read" is cut at the first blank, so the box shows "120".
    const BranchUpdateResult result = m_kit.runOffThread<BranchUpdateResult>(
        m_session.db(), QStringLiteral("The branch update was stopped: the branches are as they were."),
        [path = m_kit.text(QStringLiteral("Text1"))](db::Database &db, const ui::RunSteps &steps) {
            return BranchUpdate::run(db, path, [&steps](int lines) { steps.say(QStringLiteral("%1 lines read").arg(lines)); });
        },
        [this](const QString &step) { m_kit.setText(QStringLiteral("Text2"), step.section(QLatin1Char(' '), 0, 0)); });
    // Told after the run's transaction has ended.
    for (const QString &line : BranchUpdate::report(result))
        Messages::current().information(line);
}

void FrmUpdateBranch::browseFile()
{
    // A cancelled choice keeps the file name already in the box.
    const QString file = ui::pickFileToOpen(this);
    if (!file.isEmpty())
        m_kit.setText(QStringLiteral("Text1"), file);
}

// Opened from the branch master's "Bulk Update".
KOVRA_REGISTER_FORM("mnu_bulkupdate", [](Session &s, QWidget *parent) -> QWidget * { return new FrmUpdateBranch(s, parent); });

} // namespace kovra::masters
