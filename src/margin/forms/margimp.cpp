/*
 * Imports one daily margin file for a date, away from the window's thread. The date gives a
 * proposed file name, which is put in again on leaving the date box and when the window becomes
 * active, unless that follows its own file dialog. Importing copies the boxes into a request, runs
 * it and shows the stored count and a summary. browseFile() and event() share the m_browsing flag.
 */
#include "margin/forms/margimp.h"
#include "db/Database.h"
#include "common/ProposedDate.h"

#include "margin/DailyMarginFile.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QEvent>

namespace kovra::margin {

margimp::margimp(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Daily Margin Import"))
{
    setObjectName(QStringLiteral("margimp"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 1);
    m_kit.field(ui::Field::date(QStringLiteral("TxtDate"), QStringLiteral("Margin Date")));
    m_kit.field(ui::Field::text(QStringLiteral("Text1"), QStringLiteral("File Name")));
    m_kit.field(ui::Field::action(QStringLiteral("Command3"), QStringLiteral("..."), [this] { browseFile(); })
                    .tip(QStringLiteral("Browse the file")));
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Pre Expiry")));
    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("Records"), 10).readonly());
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("&Import"), {}, [this] { importFile(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit")));
    m_kit.build();
    m_kit.control(QStringLiteral("TxtDate"))->setMaximumWidth(120);
    m_kit.control(QStringLiteral("Text2"))->setMaximumWidth(120);
    m_kit.onLeave(QStringLiteral("TxtDate"), [this] { proposeFile(); });
    m_kit.setDate(QStringLiteral("TxtDate"), proposedDate(session));
    proposeFile();
    resize(560, 220);
}

void margimp::proposeFile()
{
    const QDate day = m_kit.date(QStringLiteral("TxtDate"));
    // An invalid date leaves the file name as it is.
    if (day.isValid())
        m_kit.setText(QStringLiteral("Text1"), defaultDailyMarginPath(m_session.db(), day));
}

// Coming back to the window puts the proposed file of the date back.
bool margimp::event(QEvent *e)
{
    // The isBuilt() test keeps an early activation from reaching boxes that aren't made yet.
    if (e->type() == QEvent::WindowActivate && m_kit.isBuilt()) {
        // Not when the window comes back from its own file dialog.
        if (m_browsing)
            m_browsing = false;
        else
            proposeFile();
    }
    return QWidget::event(e);
}

void margimp::browseFile()
{
    // Set before the dialog opens, because closing it activates this window again. event() uses
    // the flag up once; without it the chosen path would be replaced by the proposed one.
    m_browsing = true;
    const QString path = ui::pickFileToOpen(this, QStringLiteral("Open File To Import"), m_kit.text(QStringLiteral("Text1")),
                                            QStringLiteral("Comma Separated Files (*.TXT *.CSV);;All Files (*.*)"));
    if (!path.isEmpty())
        m_kit.setText(QStringLiteral("Text1"), path);
}

void margimp::importFile()
{
    // An empty file name ends the import quietly, without a message.
    if (m_kit.text(QStringLiteral("Text1")).isEmpty())
        return;
    m_kit.guarded([this] {
        // The boxes are read here, before the work leaves the window's thread. The lambda holds
        // its own copy of the request and uses the database it is given, so the import touches no
        // widgets.
        const DailyMarginRequest request{m_kit.text(QStringLiteral("Text1")), m_kit.date(QStringLiteral("TxtDate")),
                                         m_kit.checked(QStringLiteral("Check1")), m_session.LoginUser};
        const DailyMarginResult result = m_kit.runOffThread<DailyMarginResult>(
            m_session.db(), QStringLiteral("The margin import was stopped: nothing of the file was imported."),
            [request](db::Database &db, const ui::RunSteps &steps) {
                steps.say(QStringLiteral("reading ") + request.path);
                return importDailyMargins(db, request);
            });
        // Reached only when the import has returned a result; an exception skips both lines, and
        // Text2 keeps its earlier count.
        m_kit.setText(QStringLiteral("Text2"), QString::number(result.stored));
        Messages::current().information(result.summary(), QStringLiteral("Information"));
    });
}

KOVRA_REGISTER_FORM("m_dlymgnimp", [](Session &s, QWidget *parent) -> QWidget * { return new margimp(s, parent); });

} // namespace kovra::margin
