#include "exports/forms/TerminalWindows.h"

#include "exports/BatchStatements.h"
#include "exports/CfTrades.h"
#include "exports/PositionExport.h"
#include "exports/UccExport.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "ui/FormRegistry.h"

#include <QDir>
#include <QFileDialog>
#include <QRadioButton>

namespace kovra::exports {

using ui::Button;
using ui::Field;

namespace {

QStringList withAll(QStringList items)
{
    items << QStringLiteral("All");
    return items;
}

QString pickFolder(QWidget *parent, const QString &title, const QString &current)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, title, current);
    return folder.isEmpty() ? QString() : QDir::toNativeSeparators(folder);
}

QStringList codeList(const QString &text)
{
    QStringList out;
    for (const QString &c : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!c.trimmed().isEmpty())
            out << c.trimmed().toUpper();
    return out;
}

// What a run changed in the values it wrote, listed under its message.
QString listed(const QString &heading, const QStringList &items)
{
    return items.isEmpty() ? QString() : QStringLiteral("\n") + heading + QStringLiteral("\n") + items.join(QLatin1Char('\n'));
}

} // namespace

ClientScope scopeOf(const Session &session) { return {session.USERFLAG, session.BRANCHNAME, session.SubBranchname}; }

// --- CF trades ---

expcf::expcf(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Export/Import CF Trades"))
{
    setObjectName(QStringLiteral("expcf"));
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), withAll(session.exchanges)));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date")));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Export File")).spanning(2));
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] { chooseFile(); }));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Records")).readonly());
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Rejected")).readonly());
    k.button({QStringLiteral("Command2"), QStringLiteral("Export"), {}, [this] { exportTrades(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("Import"), {}, [this] { import_vantel(); }});
    k.button(Button::exit(QStringLiteral("Command3"), QStringLiteral("Exit")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    k.setText(QStringLiteral("Combo1"), QStringLiteral("All"));
    k.setDate(QStringLiteral("Text1"), db::Clock::today(session.db()));
    // The file of the chosen exchange in the company's export folder; the operator may pick another.
    const auto proposeFile = [this] {
        m_kit.setText(QStringLiteral("Text4"), QDir::toNativeSeparators(QDir(defaultExportFolder(m_session.CompPrefix))
                                                                             .filePath(m_kit.text(QStringLiteral("Combo1")) + QStringLiteral("Client.csv"))));
    };
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this, proposeFile);
    proposeFile();
    resize(560, 260);
}

void expcf::chooseFile()
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Open File To Export"), m_kit.text(QStringLiteral("Text4")),
                                                      QStringLiteral("Csv Files (*.csv);;All Files (*.*)"));
    if (!file.isEmpty())
        m_kit.setText(QStringLiteral("Text4"), QDir::toNativeSeparators(file));
}

void expcf::exportTrades()
{
    m_kit.setText(QStringLiteral("Text5"), QString());
    const CfExported out = exportCfTrades(m_session.db(), m_kit.date(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Combo1")),
                                          m_kit.text(QStringLiteral("Text4")), scopeOf(m_session));
    m_kit.setText(QStringLiteral("Text5"), QString::number(out.lines));
    Messages::current().information(QStringLiteral("%1 trades exported to %2").arg(out.lines).arg(m_kit.text(QStringLiteral("Text4")))
                                     + listed(QStringLiteral("A comma or line break inside a value was blanked in:"), out.cleaned));
}

void expcf::import_vantel()
{
    m_kit.setText(QStringLiteral("Text5"), QString());
    m_kit.setText(QStringLiteral("Text6"), QString());
    const CfImported in = importCfTrades(m_session.db(), m_kit.text(QStringLiteral("Text4")), m_kit.date(QStringLiteral("Text1")),
                                         m_session.LoginUser);
    m_kit.setText(QStringLiteral("Text5"), QString::number(in.inserted));
    m_kit.setText(QStringLiteral("Text6"), QString::number(in.skipped));
    Messages::current().information(QStringLiteral("%1 trades imported, %2 already present and skipped").arg(in.inserted).arg(in.skipped));
}

// --- positions ---

PositionExp::PositionExp(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Position Export for Kovra(Dravik)")),
      m_folder(defaultExportFolder(session.CompPrefix))
{
    setObjectName(QStringLiteral("PositionExp"));
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("As On Date")));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Only Group Client")).upper().spanning(2));
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Ignore Client")).upper().spanning(2));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Full File Path (Without Ext.)")).spanning(2));
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] { chooseFolder(); }));
    m_basis = optionPair(k, "Frame1", QStringLiteral("Export Basis"), "Option1", QStringLiteral("Actual"), "Option2",
                         QStringLiteral("Short"));
    frameRow(k, {m_basis.frame});
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Qty. In Lot")));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Include Org. ClientId")));
    k.field(Field::check(QStringLiteral("Check5"), QStringLiteral("Include Custodian")));
    k.field(Field::text(QStringLiteral("status"), QStringLiteral("Status")).readonly());
    k.button({QStringLiteral("Command2"), QStringLiteral("Export (F7)"), Qt::Key_F7, [this] { exportPositions(); }});
    k.button(Button::exit(QStringLiteral("Command3"), QStringLiteral("Exit (Esc)")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    k.setText(QStringLiteral("Combo1"), session.exchange);
    k.setDate(QStringLiteral("Text1"), db::Clock::today(session.db()));
    dayChanged();
    k.onLeave(QStringLiteral("Text1"), [this] { dayChanged(); });
    resize(600, 380);
}

void PositionExp::dayChanged()
{
    m_kit.setText(QStringLiteral("Text3"), QDir::toNativeSeparators(defaultPositionPath(m_folder, m_kit.date(QStringLiteral("Text1")))));
}

void PositionExp::chooseFolder()
{
    const QString folder = pickFolder(this, QStringLiteral("Export Folder"), m_folder);
    if (folder.isEmpty())
        return;
    m_folder = folder;
    dayChanged();
}

void PositionExp::exportPositions()
{
    PositionListChoice c;
    c.asOn = m_kit.date(QStringLiteral("Text1"));
    c.exchange = m_kit.text(QStringLiteral("Combo1"));
    c.shortCode = m_basis.second->isChecked();
    c.inLots = m_kit.checked(QStringLiteral("Check2"));
    c.withOrgClient = m_kit.checked(QStringLiteral("Check3"));
    c.includeCustodian = m_kit.checked(QStringLiteral("Check5"));
    c.groups = codeList(m_kit.text(QStringLiteral("Text2")));
    c.ignore = codeList(m_kit.text(QStringLiteral("Text6")));
    c.scope = scopeOf(m_session);
    m_kit.setText(QStringLiteral("status"), QString());
    const PositionFile out = exportPositionList(m_session.db(), c, QDir::fromNativeSeparators(m_kit.text(QStringLiteral("Text3"))));
    m_kit.setText(QStringLiteral("status"), QString::number(out.lines));
    Messages::current().information(QStringLiteral("%1 positions exported at %2").arg(out.lines).arg(QDir::toNativeSeparators(out.path))
                                     + listed(QStringLiteral("Left out, their contract has no market lot:"), out.withoutLot)
                                     + listed(QStringLiteral("A separator inside a value was blanked in:"), out.cleaned));
}

// --- the batch of statements ---

BatchExport_Client::BatchExport_Client(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Batch Export For Report (Clientwise)"))
{
    setObjectName(QStringLiteral("BatchExport_Client"));
    auto &k = m_kit;
    const ClientScope scope = scopeOf(session);
    // A branch user's batch is of his own branch.
    const bool ownBranch = scope.flag.trimmed().toUpper() == QLatin1String("BRANCH");
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), withAll(session.exchanges)));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Branch"),
                        ownBranch ? QStringList{scope.branch} : withAll(BranchCodes(session.db()))));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client From"), 10).upper());
    k.field(Field::text(QStringLiteral("Text8"), QStringLiteral("To Client"), 10).upper());
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Export Path")).spanning(2));
    k.field(Field::action(QStringLiteral("Command3"), QStringLiteral("..."), [this] { chooseFolder(); }));
    k.field(Field::date(QStringLiteral("Text7"), QStringLiteral("As On Date")));
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("Clientwise Net Position")));
    k.field(Field::label(QStringLiteral("Label17")).spanning(2));
    k.button({QStringLiteral("Command1"), QStringLiteral("Export(F7)"), Qt::Key_F7, [this] { runBatch(); }});
    k.button(Button::exit(QStringLiteral("Command2")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    k.setText(QStringLiteral("Combo2"), session.exchange);
    k.setText(QStringLiteral("Combo1"), ownBranch ? scope.branch : QStringLiteral("All"));
    k.setText(QStringLiteral("Text1"), QDir::toNativeSeparators(defaultExportFolder(session.CompPrefix)));
    k.setDate(QStringLiteral("Text7"), db::Clock::today(session.db()));
    k.setChecked(QStringLiteral("Check4"), true);
    k.onLeave(QStringLiteral("Text3"), [this] { checkClient(QStringLiteral("Text3")); });
    k.onLeave(QStringLiteral("Text8"), [this] { checkClient(QStringLiteral("Text8")); });
    resize(560, 320);
}

void BatchExport_Client::checkClient(const QString &box)
{
    const QString code = m_kit.text(box);
    if (!code.isEmpty() && !ClientExists(m_session.db(), code))
        throw Refusal(QStringLiteral("Invalid Client Code"), box);
}

void BatchExport_Client::chooseFolder()
{
    const QString folder = pickFolder(this, QStringLiteral("Export Path"), m_kit.text(QStringLiteral("Text1")));
    if (!folder.isEmpty())
        m_kit.setText(QStringLiteral("Text1"), folder);
}

void BatchExport_Client::runBatch()
{
    ClientBatchChoice c;
    c.root = QDir::fromNativeSeparators(m_kit.text(QStringLiteral("Text1")));
    c.asOn = m_kit.date(QStringLiteral("Text7"));
    c.runDate = db::Clock::today(m_session.db());
    c.exchange = m_kit.text(QStringLiteral("Combo2"));
    c.branch = m_kit.text(QStringLiteral("Combo1"));
    c.clientFrom = m_kit.text(QStringLiteral("Text3"));
    c.clientTo = m_kit.text(QStringLiteral("Text8"));
    c.companyName = m_session.CompanyName;
    c.scope = scopeOf(m_session);
    if (!m_kit.checked(QStringLiteral("Check4")))
        throw Refusal(QStringLiteral("Tick \"Clientwise Net Position\" to export the statements."), QStringLiteral("Check4"));
    const ClientBatchResult out = runClientBatch(m_session.db(), c);
    m_kit.setText(QStringLiteral("Label17"), QStringLiteral("%1 statements written").arg(out.written.size()));
    QString text = out.written.isEmpty() && out.failures.isEmpty()
                       ? QStringLiteral("No client has an open position: no statement was written.")
                       : QStringLiteral("%1 statements written under %2").arg(out.written.size()).arg(QDir::toNativeSeparators(c.root));
    text += listed(QStringLiteral("Not written:"), out.failures);
    Messages::current().information(text);
}

KOVRA_REGISTER_FORM("expimp", [](Session &s, QWidget *parent) -> QWidget * { return new expcf(s, parent); });
KOVRA_REGISTER_FORM("m_positionexp", [](Session &s, QWidget *parent) -> QWidget * { return new PositionExp(s, parent); });
KOVRA_REGISTER_FORM("m_batexp", [](Session &s, QWidget *parent) -> QWidget * { return new BatchExport_Client(s, parent); });

} // namespace kovra::exports
