#include "positions/forms/DaySummFrm.h"
#include "common/ProposedDate.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "masters/forms/clienthelp.h"
#include "report/Report.h"
#include "report/TextReport.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/InputHelpers.h"

#include <QComboBox>
#include <QMenuBar>

namespace kovra::positions {

using ui::Field;

DaySummFrm::DaySummFrm(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Day Summary"))
{
    setObjectName(QStringLiteral("DaySummFrm"));
    setWindowTitle(QStringLiteral("Day Summary"));
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo3"), QStringLiteral("Exchange"), session.exchanges + QStringList{QStringLiteral("All")}));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("From  Date")).onNewRow());
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("To  Date")));
    k.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Branch")).upper());
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Group")).upper());
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Client"), 10).upper());
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("F3"), [this] { clientHelp(); }).tip(QStringLiteral("Client Help(F3)")));
    k.field(Field::text(QStringLiteral("Text3"), QString()).readonly().spanning(2));
    k.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), [this] { view(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12), [this] { dosPrint(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [this] {
                  exportText();
                  Messages::current().information(QStringLiteral("Report Exported Successfully"));
              }});
    k.button(ui::Button::exit(QStringLiteral("Command4")));
    k.key(QKeySequence(Qt::Key_F3), [this] { clientHelp(); });
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.tabOrder({QStringLiteral("Text1"), QStringLiteral("Text4"), QStringLiteral("Combo1"), QStringLiteral("Combo2"),
                QStringLiteral("Text2"), QStringLiteral("Command1"), QStringLiteral("Command2"), QStringLiteral("Command3"),
                QStringLiteral("Command4"), QStringLiteral("Text3"), QStringLiteral("Command5"), QStringLiteral("Combo3")});
    auto *csv = k.menuBar()->addAction(QStringLiteral("Csv Export"));
    csv->setObjectName(QStringLiteral("m_csvexport"));
    connect(csv, &QAction::triggered, this, [this] { m_kit.guarded([this] { exportCsv(); }); });
    k.onLeave(QStringLiteral("Text2"), [this] {
        const QString code = m_kit.text(QStringLiteral("Text2"));
        if (code.isEmpty())
            return;
        if (!ClientExists(m_session.db(), code))
            throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text2"));
        m_kit.setText(QStringLiteral("Text3"), GetPartyName(m_session.db(), code));
    });

    const QString today = DateText::format(proposedDate(session));
    k.setText(QStringLiteral("Text1"), today);
    k.setText(QStringLiteral("Text4"), today);
    k.setText(QStringLiteral("Combo3"), session.exchange);
    ui::FillBranchCombo(k.as<QComboBox>(QStringLiteral("Combo1")), session.db());
    k.setText(QStringLiteral("Combo1"), QString());
    resize(620, 300);
}

std::shared_ptr<report::Report> DaySummFrm::ShowSTTRep()
{
    auto &k = m_kit;
    checkDaySummDates(k.text(QStringLiteral("Text1")), k.text(QStringLiteral("Text4")));
    DaySummArgs a;
    a.from = k.date(QStringLiteral("Text1"));
    a.to = k.date(QStringLiteral("Text4"));
    a.exchange = k.text(QStringLiteral("Combo3"));
    a.branch = k.text(QStringLiteral("Combo1"));
    a.group = k.text(QStringLiteral("Combo2"));
    a.client = k.text(QStringLiteral("Text2"));
    a.scope = BranchScope::of(m_session);
    return report::Report::run(m_session.db(), daySummaryLayout(m_session.db(), a, m_session.CompanyName));
}

void DaySummFrm::view() { m_viewer = ui::FrmMG13::showReport(ShowSTTRep(), QStringLiteral("Day Summary")); }

QString DaySummFrm::STTExport()
{
    const QString file = workFile(QStringLiteral("report.txt"));
    ShowSTTRep()->writeText(file);
    return file;
}

void DaySummFrm::dosPrint()
{
    STTExport();
    report::runPrintBatch(QStringLiteral("print"));
}

QString DaySummFrm::exportText() { return STTExport(); }

QString DaySummFrm::exportCsv()
{
    if (m_kit.text(QStringLiteral("Text1")).isEmpty())
        throw Refusal(QStringLiteral("Trade Date is Missing"), QStringLiteral("Text1"));
    const QString file = workFile(QStringLiteral("DaySumm.csv"));
    if (!writeDaySummaryCsv(m_session.db(), m_kit.date(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Combo3")),
                            BranchScope::of(m_session), file))
        throw Refusal(QStringLiteral("No Data Found to Export for This Date"), QStringLiteral("Text1"));
    Messages::current().information(QStringLiteral("Details Successfully Exported to : ") + file);
    return file;
}

void DaySummFrm::clientHelp()
{
    if (const auto c = masters::pickClient(m_session, this)) {
        m_kit.setText(QStringLiteral("Text2"), c->code);
        m_kit.setText(QStringLiteral("Text3"), c->name);
    }
}

} // namespace kovra::positions

KOVRA_REGISTER_FORM("daysum", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::positions::DaySummFrm(s, parent);
});
