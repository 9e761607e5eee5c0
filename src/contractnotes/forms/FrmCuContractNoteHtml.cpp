#include "contractnotes/forms/FrmCuContractNoteHtml.h"

#include "common/ProposedDate.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "contractnotes/ContractNumbering.h"
#include "contractnotes/forms/ContPARA.h"
#include "contractnotes/forms/CustodianForms.h"
#include "contractnotes/forms/FormBits.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "ui/FormRegistry.h"
#include "common/ExchangeParams.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace kovra::contractnotes {

namespace {
MailFormOpener &opener()
{
    static MailFormOpener o;
    return o;
}


} // namespace

void SetMailFormOpener(MailFormOpener o) { opener() = std::move(o); }
MailFormOpener mailFormOpener() { return opener(); }

FrmCuContractNoteHtml::FrmCuContractNoteHtml(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_exchange(session.exchange)
{
    setObjectName(QStringLiteral("FrmCuContractNoteHtml"));
    setWindowTitle(QStringLiteral("Contract Note"));
    auto &db = session.db();

    const NoteCriteria criteria = noteCriteria(m_kit, this, db, QStringLiteral("Contract Note ") + m_exchange);
    m_all = criteria.all;
    m_selective = criteria.selective;
    QHBoxLayout *row;

    m_kit.section(QStringLiteral("Options"), 2);
    QWidget *folders = optionFrame("Frame1", &row);
    m_dayFolder = optionButton(folders, row, "Option3", "Notes in the day folder");
    m_clientFolder = optionButton(folders, row, "Option4", "A folder per client");
    row->addStretch();
    m_dayFolder->setChecked(true);
    m_kit.widget(folders);
    m_layoutFrame = optionFrame("Frame2", &row);
    m_old = optionButton(m_layoutFrame, row, "Option5", "Old");
    m_new = optionButton(m_layoutFrame, row, "Option6", "New (01-Sep-2013)");
    row->addStretch();
    m_new->setChecked(true);
    m_kit.widget(m_layoutFrame);
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("New Format 14.06.2012")));
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("Required financial balance in net total")));
    m_kit.field(ui::Field::check(QStringLiteral("Check3"), QStringLiteral("Including BF/CF")));
    m_kit.field(ui::Field::check(QStringLiteral("Check4"), QStringLiteral("Remove ByLaws")));
    m_kit.field(ui::Field::check(QStringLiteral("Check6"), QStringLiteral("Show Logo")));

    m_kit.section(QString(), 2);
    m_last14 = qobject_cast<QLabel *>(m_kit.field(ui::Field::label(QStringLiteral("Label14")).spanning(2)));
    m_percent = qobject_cast<QLabel *>(m_kit.field(ui::Field::label(QStringLiteral("Label8"), QStringLiteral("Total Process"))));
    m_generated = qobject_cast<QLabel *>(
        m_kit.field(ui::Field::label(QStringLiteral("Label9"), QStringLiteral("Contract Note Generated"))));
    m_rejected = qobject_cast<QLabel *>(
        m_kit.field(ui::Field::label(QStringLiteral("Label10"), QStringLiteral("Contract Note Rejected "))));
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("PBAR"));
    m_bar->setVisible(false);
    m_kit.widget(m_bar);

    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Generate"), Qt::Key_F9, [this] { generateNotes(); }});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("Cancel"), {}, [this] { cancelRun(); }, false});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("MAIL"), {}, [this] {
                      if (auto o = mailFormOpener())
                          o(m_session, this);
                  }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("E&xit")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    m_kit.setEnabled(QStringLiteral("Command4"), false);
    m_kit.setEnabled(QStringLiteral("Command3"), bool(mailFormOpener()));

    if (auto *bar = m_kit.menuBar()) {
        QAction *params = bar->addAction(QStringLiteral("Parameters"));
        params->setObjectName(QStringLiteral("mnuparameters"));
        connect(params, &QAction::triggered, this, [this] {
            m_kit.guarded([this] {
                ContPARA form(m_session, this);
                ui::runModal(form);
            });
        });
        QAction *custodian = bar->addAction(QStringLiteral("Custodian Contract Note HTML"));
        custodian->setObjectName(QStringLiteral("m_custhtml"));
        connect(custodian, &QAction::triggered, this, [this] {
            m_kit.guarded([this] { OpenCustodianNoteRun(m_session, this); });
        });
    }

    // the client boxes follow the choice of all or one client
    auto clientChoice = [this] {
        const bool one = m_selective->isChecked();
        if (!one) {
            m_kit.setText(QStringLiteral("Text2"), QString());
            m_kit.setText(QStringLiteral("Text3"), QString());
        }
        m_kit.setEnabled(QStringLiteral("Text2"), one);
        m_kit.setEnabled(QStringLiteral("Text3"), one);
    };
    connect(m_selective, &QRadioButton::toggled, this, clientChoice);
    clientChoice();
    if (auto *t2 = m_kit.as<QLineEdit>(QStringLiteral("Text2")))
        connect(t2, &QLineEdit::textChanged, this, [this](const QString &t) { m_kit.setText(QStringLiteral("Text3"), t); });
    // "To" follows "Date", as the other windows' second dates do.
    m_kit.onLeave(QStringLiteral("DTPDate"), [this] {
        if (m_kit.date(QStringLiteral("DTPDate")).isValid())
            m_kit.setText(QStringLiteral("DTPto"), m_kit.text(QStringLiteral("DTPDate")));
    });
    connect(m_old, &QRadioButton::clicked, this, [this] { setLayoutOption(true); });
    connect(m_new, &QRadioButton::clicked, this, [this] { setLayoutOption(false); });

    m_kit.guarded([&] {
        // The notes go to the export folder (by default the operator's own
        // documents folder), never into the exchange's import folder of the parameters.
        m_kit.setText(QStringLiteral("Text4"), m_session.exportFolder());
        m_logoUrl = GetCompanyLogoUrl(db);
        m_last14->setText(LastContractNoteText(db, m_exchange));
        const QDate today = proposedDate(db, m_session.FinYrFrom, m_session.FinYrTo);
        m_kit.setDate(QStringLiteral("DTPDate"), today);
        m_kit.setDate(QStringLiteral("DTPto"), today);
    });
    m_kit.setChecked(QStringLiteral("Check2"), !Settings::flag(QStringLiteral("NoFinBalanceInNetTotal"), session.CompPrefix));
    m_kit.setChecked(QStringLiteral("Check6"), true);
    const bool mcx = m_exchange == QLatin1String("MCX");
    m_kit.control(QStringLiteral("Check1"))->setVisible(mcx);
    m_kit.setChecked(QStringLiteral("Check1"), mcx);
    // The Old/New choice is offered on every exchange but MCX and USE, whose
    // notes have one layout; removing the by-laws only on NSE.
    m_layoutFrame->setVisible(m_exchange != QLatin1String("MCX") && m_exchange != QLatin1String("USE"));
    const bool nse = m_exchange == QLatin1String("NSE");
    m_kit.control(QStringLiteral("Check4"))->setVisible(nse);
    m_kit.setChecked(QStringLiteral("Check4"), nse && m_new->isChecked());
    resize(640, 560);
}

void FrmCuContractNoteHtml::setLayoutOption(bool oldLayout) { m_kit.setChecked(QStringLiteral("Check4"), !oldLayout); }

NoteRunRequest FrmCuContractNoteHtml::request() const
{
    NoteRunRequest r;
    r.exchange = m_exchange;
    r.from = m_kit.date(QStringLiteral("DTPDate"));
    r.to = m_kit.date(QStringLiteral("DTPto"));
    if (m_selective->isChecked()) {
        r.client = m_kit.text(QStringLiteral("Text2"));
        if (r.client.isEmpty())
            throw Refusal(QStringLiteral("Invalid Client Code."), QStringLiteral("Text2"), QStringLiteral("Validate"),
                          Messages::Icon::Critical);
    } else {
        r.branch = m_kit.text(QStringLiteral("Combo1"));
    }
    r.baseFolder = m_kit.text(QStringLiteral("Text4"));
    r.perClientFolder = m_clientFolder->isChecked();
    r.oldNseLayout = m_old->isChecked();
    r.page = NoteSettings(m_session.CompPrefix);
    r.page.logoUrl = m_logoUrl;
    r.page.showLogo = m_kit.checked(QStringLiteral("Check6"));
    r.page.mcxNewFormat = m_kit.checked(QStringLiteral("Check1"));
    r.page.finBalanceInNet = m_kit.checked(QStringLiteral("Check2"));
    r.page.includeBfCf = m_kit.checked(QStringLiteral("Check3"));
    r.page.removeByLaws = m_kit.checked(QStringLiteral("Check4"));
    return r;
}

void FrmCuContractNoteHtml::generateNotes()
{
    if (m_running)
        return;
    const NoteRunRequest r = request();
    m_cancel = false;
    NoteRunShown progress(m_kit, m_bar, m_percent, m_generated, m_rejected, m_running, m_cancel);
    const auto count = std::make_shared<NoteRunCount>();
    struct Run {
        NoteRunResult result;
        QString lastNote;
    };
    const Run run = m_kit.runOffThread<Run>(
        m_session.db(), QStringLiteral("The contract note generation was stopped: the notes written before it stand."),
        [r, count, exchange = m_exchange](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("checking the dates"));
            CheckNoteRun(db, r);
            Run out{{}, LastContractNoteText(db, exchange)};
            out.result = RunHtmlNotes(db, r, noteRunProgress(count, steps));
            return out;
        },
        [&progress, count](const QString &) { progress.show(*count); });
    m_last = run.result;
    m_last14->setText(run.lastNote);
    QString text = m_last.cancelled ? QStringLiteral("Contract Note generation cancelled: %1 written, %2 rejected.")
                                          .arg(m_last.generated)
                                          .arg(m_last.rejected)
                                    : QStringLiteral("Contract Note Generated.");
    // the clients whose note could not be written, each named
    if (!m_last.problems.isEmpty())
        text += QStringLiteral("\nNot written: ") + m_last.problems.join(QStringLiteral("\n"));
    Messages::current().show(text, QString(), Messages::Icon::None);
}

KOVRA_REGISTER_FORM("m_htmlCont", [](Session &s, QWidget *parent) -> QWidget * { return new FrmCuContractNoteHtml(s, parent); });

} // namespace kovra::contractnotes
