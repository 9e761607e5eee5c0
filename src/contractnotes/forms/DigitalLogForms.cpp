#include "contractnotes/forms/DigitalLogForms.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "contractnotes/DigitalLog.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "report/Report.h"
#include "ui/ReportPrinting.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "common/ExchangeParams.h"


namespace kovra::contractnotes {

namespace {

QStringList exchangesAndAll(db::Database &db)
{
    return ParameterExchanges(db) << QStringLiteral("ALL");
}

void declareLogBoxes(ui::FormKit &kit, db::Database &db, const QStringList &types, bool upperClient)
{
    kit.section(QString(), 2);
    kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")));
    kit.field(ui::Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")));
    kit.field(ui::Field::list(QStringLiteral("Combo3"), QStringLiteral("Doc. Type"), types));
    ui::Field client = ui::Field::text(QStringLiteral("Text3"), QStringLiteral("Client Code"), 10);
    kit.field(upperClient ? client.upper() : client);
    kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), exchangesAndAll(db)));
}

DigitalLogQuery queryOf(const ui::FormKit &kit)
{
    DigitalLogQuery q;
    q.from = kit.date(QStringLiteral("Text1"));
    q.to = kit.date(QStringLiteral("Text2"));
    q.docType = kit.text(QStringLiteral("Combo3"));
    q.exchange = kit.text(QStringLiteral("Combo1"));
    q.client = kit.text(QStringLiteral("Text3"));
    return q;
}

void startLogBoxes(ui::FormKit &kit, Session &session)
{
    const QDate today = proposedDate(session);
    kit.setDate(QStringLiteral("Text1"), today);
    kit.setDate(QStringLiteral("Text2"), today);
    kit.setText(QStringLiteral("Combo1"), QStringLiteral("ALL"));
}

} // namespace

void OpenDigitalLogReport(Session &session, QWidget *parent)
{
    FrmDavContLog form(session, parent);
    ui::runModal(form);
}

void OpenDigitalLogDeletion(Session &session, QWidget *parent)
{
    FrmDelDigitalLOg form(session, parent);
    ui::runModal(form);
}

FrmDavContLog::FrmDavContLog(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("FrmDavContLog"));
    setWindowTitle(QStringLiteral("Digital Mail Sending Log Report"));
    declareLogBoxes(m_kit, session.db(), DigitalLogReportTypes(), true);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), Qt::Key_F11, [this] { viewLog(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Print(F12)"), Qt::Key_F12, [this] { printLog(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command3"), QStringLiteral("Exit")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    m_kit.guarded([this] { startLogBoxes(m_kit, m_session); });
}

std::shared_ptr<report::Report> FrmDavContLog::readLog()
{
    const DigitalLogQuery q = queryOf(m_kit);
    m_segment = SegmentText(q.exchange, m_segment);
    return m_kit.runOffThread<std::shared_ptr<report::Report>>(
        m_session.db(), QStringLiteral("The log's read was stopped: nothing was shown or printed."),
        [q, segment = m_segment, layout = DigitalLogLayout(ui::installedPrinters())](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading the log"));
            return std::make_shared<report::Report>(layout, DigitalLogRows(db, q, segment));
        });
}

void FrmDavContLog::viewLog() { ui::FrmMG13::showReport(readLog(), QStringLiteral("Digital Log Report")); }

void FrmDavContLog::printLog() { readLog()->printText(QStringLiteral("print")); }

FrmDelDigitalLOg::FrmDelDigitalLOg(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("FrmDelDigitalLOg"));
    setWindowTitle(QStringLiteral("Delete Log Report(Digital Mail)"));
    declareLogBoxes(m_kit, session.db(), DigitalLogDeleteTypes(), false);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Delete"), {}, [this] { deleteLog(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command3"), QStringLiteral("Exit")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    m_kit.guarded([this] { startLogBoxes(m_kit, m_session); });
}

void FrmDelDigitalLOg::deleteLog()
{
    const DigitalLogQuery q = queryOf(m_kit);
    if (!q.from.isValid() || !q.to.isValid())
        throw Refusal(QStringLiteral("Please Specify The Date"), q.from.isValid() ? QStringLiteral("Text2") : QStringLiteral("Text1"),
                      QStringLiteral("Validate"), Messages::Icon::Warning);
    if (!Messages::current().ask(QStringLiteral("Are Sure To Delete Log Report"), QStringLiteral("Check")))
        return;
    m_kit.runOffThread(m_session.db(), QStringLiteral("The deletion was stopped: nothing was deleted."),
                       [q, user = m_session.LoginUser, machine = m_session.MachineIp](db::Database &db, const ui::RunSteps &steps) {
                           steps.say(QStringLiteral("deleting the log"));
                           DeleteDigitalLog(db, q, user, machine);
                       });
    Messages::current().information(QStringLiteral("Log Successfully Deleted"));
}

} // namespace kovra::contractnotes
