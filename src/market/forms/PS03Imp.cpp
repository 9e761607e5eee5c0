/*
 * Imports a day's position file for an exchange, or deletes that day's positions, and shows or
 * prints a report on them. The import button checks the date and picks a format, then run gathers
 * a plan off the form's thread, asks if positions are already there, and writes in a second step.
 * Viewing and printing share one layout built from the same date and exchange boxes. Bad input is
 * thrown as a Refusal inside the kit's guarded calls, so new steps that may refuse belong inside
 * one too.
 */
#include "market/forms/PS03Imp.h"
#include "common/ProposedDate.h"

#include "market/RateEntry.h"
#include "market/forms/MarketFormParts.h"

#include "common/DataLocks.h"
#include "common/ExchangeParams.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "core/Settings.h"
#include "report/Report.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/ReportForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace kovra::market {

PS03Imp::PS03Imp(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Position File Import"))
{
    setObjectName(QStringLiteral("PS03Imp"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QStringLiteral("Import"), 1, QStringLiteral("Frame1"));
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(ui::Field::date(QStringLiteral("DTP1"), QStringLiteral("Date")));
    QPushButton *browse = nullptr;
    // boxWithButton fills browse through its pointer argument, so the tooltip and the click
    // connection have to come after this call.
    m_file = boxWithButton(m_kit, QStringLiteral("File"), QStringLiteral("Text1"), QStringLiteral("Command1"), &browse);
    browse->setToolTip(QStringLiteral("File To Import"));
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Only")));
    m_kit.field(ui::Field::check(QStringLiteral("Check3"), QStringLiteral("NCL")));
    m_kit.field(ui::Field::check(QStringLiteral("Check5"), QStringLiteral("NSE Interest Future Index")));
    // Read-only because run fills it with the number of lines read after an import.
    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("Records")).readonly());
    m_kit.section(QStringLiteral("Report"), 1, QStringLiteral("Frame2"));
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("MTM Summary")));
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Import(F9)"), Qt::Key_F9, [this] { importPositions(); }});
    m_kit.button({QStringLiteral("Command5"), QStringLiteral("VIEW(F11)"), Qt::Key_F11, [this] { viewPositions(); }});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("DOS PRINT(F12)"), Qt::Key_F12, [this] { printPositions(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    m_kit.build();

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = ui::pickFileToOpen(this, QStringLiteral("Open File To Import"), m_file->text(),
                                                QStringLiteral("CSV Files (*.csv);;All Files (*.*)"));
        // An empty path means no file was picked, and the path already in the box is kept.
        if (!path.isEmpty())
            m_file->setText(path);
    });
    m_kit.setDate(QStringLiteral("DTP1"), proposedDate(session));
    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo1"));
    // When the session's exchange is not in the list, findText gives -1 and the box starts with no
    // selection.
    exchange->setCurrentIndex(exchange->findText(session.exchange));
    // The clearing corporation's box reads ICCL for BSE; its tick stays.
    connect(exchange, &QComboBox::activated, this, [this] {
        m_kit.as<QCheckBox>(QStringLiteral("Check3"))
            ->setText(m_kit.text(QStringLiteral("Combo1")) == QLatin1String("BSE") ? QStringLiteral("ICCL") : QStringLiteral("NCL"));
    });
    // Leaving the date box puts the proposed name in the file box, in place of a path typed or
    // browsed before, for the exchanges that have a naming pattern.
    m_kit.onLeave(QStringLiteral("DTP1"), [this] { proposeFileName(); });
    resize(480, 380);
}

// Puts together the import folder, a fixed prefix, the trading member id and the date. The date
// order differs by exchange: day 7 of month 3 in 2031 becomes 07032031 for NSE and 20310307 for
// MCX. For other exchanges, or an invalid date, the file box is left as it is.
void PS03Imp::proposeFileName()
{
    const QString x = m_kit.text(QStringLiteral("Combo1"));
    const QDate d = m_kit.date(QStringLiteral("DTP1"));
    if (!d.isValid())
        return;
    auto &db = m_session.db();
    if (x == QLatin1String("NSE"))
        m_file->setText(GetImportFolder(db, x) + QStringLiteral("/DAV_PS03_") + GetTradingMemberId(db, x) + QLatin1Char('_')
                        + d.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".CSV"));
    else if (x == QLatin1String("MCX"))
        m_file->setText(GetImportFolder(db, x) + QStringLiteral("/MCX-SX_POSITION_") + GetTradingMemberId(db, x) + QLatin1Char('_')
                        + d.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".CSV"));
}

void PS03Imp::importPositions()
{
    m_kit.guarded([this] {
        const QString x = m_kit.text(QStringLiteral("Combo1"));
        const QDate d = m_kit.date(QStringLiteral("DTP1"));
        if (!d.isValid())
            throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
        // The format depends on the exchange together with the clearing corporation's tick; when
        // the pair has no format, run is not called and nothing changes.
        if (const auto f = positionFormatFor(x, m_kit.checked(QStringLiteral("Check3"))))
            run(*f);
    });
}

// Works in two off-thread steps with the question between them: the first checks the lock and
// collects what is there, the second writes. Returning at the question therefore leaves the stored
// positions untouched.
void PS03Imp::run(PositionFormat format)
{
    m_kit.guarded([&] {
        PositionRequest r;
        r.date = m_kit.date(QStringLiteral("DTP1"));
        r.path = m_file->text().trimmed();
        r.interestFutures = m_kit.checked(QStringLiteral("Check5"));
        r.mapClients = Settings::flag(QStringLiteral("MapPositionClients"), m_session.CompPrefix);
        r.user = m_session.LoginUser;
        // Derived from the request, so it is made only once the request is filled. A deletion uses
        // this same scope both to find the positions and to remove them.
        const PositionScope scope = positionScope(format, r);
        const bool deleting = m_kit.checked(QStringLiteral("Check1"));
        const QString stopped = deleting ? QStringLiteral("The deletion was stopped: the day's positions are as they were.")
                                         : QStringLiteral("The position import was stopped: nothing of the file was imported.");
        // The file is read and checked before the question: its faults come first.
        struct Found {
            // Stays empty for a deletion, which reads no file.
            PositionPlan plan;
            // For an import this repeats the plan's own finding, so the question below looks in
            // one place for both cases.
            PositionsFound found;
        };
        // The lambda takes everything by value, and the exchange is read from its box here:
        // widgets may be touched only on the form's thread, and the step runs off it. Database
        // work inside goes through the db argument, not the session's.
        const Found f = m_kit.runOffThread<Found>(
            m_session.db(), stopped,
            [format, r, scope, deleting, exchange = m_kit.text(QStringLiteral("Combo1"))](db::Database &db, const ui::RunSteps &steps) {
                // Checked before the file or the positions are read, and for deletions as well as
                // imports, so a locked day is refused before any question is asked.
                if (isDayLocked(db, r.date, r.user, exchange))
                    throw Refusal(DataLockedMessage, QStringLiteral("DTP1"), QStringLiteral("Validate"), Messages::Icon::Critical);
                if (deleting) {
                    steps.say(QStringLiteral("reading the day's positions"));
                    return Found{PositionPlan(), positionsFound(db, scope)};
                }
                steps.say(QStringLiteral("reading the position file"));
                PositionPlan plan = planPositionImport(db, format, r);
                // Copied before the plan is moved: the braces below are evaluated left to right,
                // so reading plan.found there would read an object already moved from.
                const PositionsFound found = plan.found;
                return Found{std::move(plan), found};
            });
        // The question comes up only when positions are already there; otherwise the second step
        // starts at once.
        if (f.found.imported
            && !Messages::current().ask(QStringLiteral("Position File Already Imported for this Date!\n")
                                            + (deleting ? QStringLiteral("Yes: the day's positions are deleted. No: they are kept.")
                                                        : QStringLiteral("Yes: the day's positions are replaced by the file's. "
                                                                         "No: they are kept and nothing is imported.")),
                                        QString()))
            return;
        if (deleting) {
            // Hands on what the first step found, so deletePositions receives the state the user
            // was asked about.
            m_kit.runOffThread(m_session.db(), stopped, [scope, found = f.found, user = r.user](db::Database &db, const ui::RunSteps &steps) {
                steps.say(QStringLiteral("deleting the day's positions"));
                deletePositions(db, scope, found, user);
            });
            Messages::current().information(QStringLiteral("Import Cancelled Successfully"));
            return;
        }
        // f is const, so the step gets its own copy of the plan and f.plan can still be read below
        // for the line count.
        m_kit.runOffThread(m_session.db(), stopped, [plan = f.plan](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("importing the positions"));
            applyPositionImport(db, plan);
        });
        m_kit.setText(QStringLiteral("Text2"), QString::number(f.plan.linesRead));
        // Quiet mode drops the closing message for these two formats only; an import in another
        // format reports success regardless.
        const bool quietable = format == PositionFormat::Nse || format == PositionFormat::Ncl;
        if (!(quietable && QuietMode))
            Messages::current().information(QStringLiteral("Position File Imported"));
    });
}

// Reads the boxes afresh at each call and throws on an invalid date, so it must be called on the
// form's thread and within a guarded call.
report::ReportLayout PS03Imp::showstaxL() const
{
    const QDate d = m_kit.date(QStringLiteral("DTP1"));
    if (!d.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    return positionReportLayout(d, m_kit.text(QStringLiteral("Combo1")), m_kit.checked(QStringLiteral("Check2")));
}

void PS03Imp::viewPositions()
{
    m_kit.guarded([this] { ui::ShowReport(this, m_session.db(), showstaxL(), QStringLiteral("Position Report(PS03)")); });
}

void PS03Imp::printPositions()
{
    m_kit.guarded([this] {
        // The layout is built while the lambda is being made, still on the form's thread, so an
        // invalid date is refused before the read starts. The step itself touches only the
        // finished layout and its database.
        const auto report = m_kit.runOffThread<std::shared_ptr<report::Report>>(
            m_session.db(), QStringLiteral("The positions' read was stopped: nothing was printed."),
            [layout = showstaxL()](db::Database &db, const ui::RunSteps &steps) {
                steps.say(QStringLiteral("reading the positions"));
                return report::Report::run(db, layout);
            });
        // Printing uses this form as parent, so it waits until the finished report is back from
        // the step.
        ui::PrintReportText(this, *report, QStringLiteral("print"));
    });
}

// The form is registered under this key, which is spelt differently from the object name set in
// the constructor; changing one does not change the other.
KOVRA_REGISTER_FORM("m_PS03imp", [](Session &s, QWidget *parent) -> QWidget * { return new PS03Imp(s, parent); });

} // namespace kovra::market
