/*
 * Lets the user choose a csv file of active/passive flags and has importActivePassive load it away
 * from the window's thread. The constructor just lays out the window; the work starts with the
 * Import button, which calls importFile. The path is taken from the text box at that moment, so a
 * typed path works as well as a picked one. The Records label goes back to 0 at the start of a run
 * and gets the line count after a success.
 */
#include "tradeimport/forms/Active_Passive_Imp.h"

#include "common/Session.h"
#include "core/Counted.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "tradeimport/ActivePassive.h"
#include "ui/FilePickers.h"

#include <QApplication>
#include <QLabel>

namespace kovra::tradeimport {

using ui::Field;

Active_Passive_Imp::Active_Passive_Imp(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("A/P Imp"))
{
    setObjectName(QStringLiteral("Active_Passive_Imp"));
    m_kit.section(QString(), 1);
    m_kit.field(Field::text(QStringLiteral("TxtFileName"), QStringLiteral("File ")));
    m_kit.field(Field::label(QStringLiteral("Label4"), QStringLiteral("Records")));
    m_kit.button({QStringLiteral("CmdOpenFile"), QStringLiteral("Open File To Import"), {}, [this] {
                      const QString path = ui::pickFileToOpen(this, QString(), QString(), QStringLiteral("*.csv"));
                      // A cancelled picker returns an empty path, and the name already in the box
                      // then stays.
                      if (!path.isEmpty())
                          m_kit.setText(QStringLiteral("TxtFileName"), path);
                  }});
    m_kit.button({QStringLiteral("CmdImport"), QStringLiteral("&Import"), {}, [this] { importFile(); }});
    m_kit.button({QStringLiteral("CmdExit"), QStringLiteral("E&xit"), {}, [this] { close(); }});
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    m_kit.setText(QStringLiteral("Label4"), QStringLiteral("0"));
    resize(520, 160);
}

void Active_Passive_Imp::importFile()
{
    auto *count = m_kit.as<QLabel>(QStringLiteral("Label4"));
    count->setText(QStringLiteral("0"));
    int lines = 0;
    try {
        // The file name and the user are copied into the closure before the run starts, so the
        // worker reads neither the widgets nor the session and works on the Database handed to it.
        lines = m_kit.runOffThread<int>(
            m_session.db(), QStringLiteral("The import was stopped: nothing of the file was imported."),
            [file = m_kit.text(QStringLiteral("TxtFileName")), user = m_session.LoginUser](db::Database &db, const ui::RunSteps &steps) {
                return importActivePassive(db, file, user, [&steps](int n) { steps.say(counted(n, QStringLiteral("line")) + QStringLiteral(" read")); });
            });
    } catch (const db::RunStopped &) {
        // This handler stands ahead of the general one so that a stop is passed on and not shown
        // as an import error.
        throw; // (the kit tells it)
    } catch (const std::exception &e) {
        // Nothing of the import stays; the error's own text is shown.
        const auto *r = dynamic_cast<const Refusal *>(&e);
        // The cast gives null for an error that is not a Refusal; what() is then shown, read as
        // UTF-8. The return keeps the label at 0 and skips the success message.
        Messages::current().show(r ? r->text() : QString::fromUtf8(e.what()), QStringLiteral("Error"), Messages::Icon::Critical);
        return;
    }
    count->setText(QString::number(lines));
    Messages::current().information(QStringLiteral("Successfully Imported the File\n%1 read").arg(counted(lines, QStringLiteral("line"))),
                                    QStringLiteral("Import"));
}

} // namespace kovra::tradeimport
