/*
 * Imports a risk parameter file for a chosen exchange and date on a worker thread, so the window
 * is not held up by the file. browseFile or typing fills in the file name, and importFile gathers
 * the fields into a request, runs it and shows the stored count and a summary. The flag
 * m_importing spans the whole run and keeps a second one from starting meanwhile.
 */
#include "span/forms/FrmRiskParamFile.h"
#include "db/Database.h"

#include "common/ProposedDate.h"
#include "span/RiskParamImport.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

namespace kovra::span {

FrmRiskParamFile::FrmRiskParamFile(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Risk Parameter File Import"))
{
    setObjectName(QStringLiteral("FrmRiskParamFile"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 1);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(ui::Field::date(QStringLiteral("TxtDate"), QStringLiteral("File Date")));
    m_kit.field(ui::Field::text(QStringLiteral("TxtFileName"), QStringLiteral("File Name")));
    m_kit.field(ui::Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] { browseFile(); }));
    m_kit.field(ui::Field::label(QStringLiteral("Label4"), QStringLiteral("Records")));
    m_kit.button({QStringLiteral("CmdImport"), QStringLiteral("Import(F9)"), Qt::Key_F9, [this] { importFile(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2")));
    m_kit.build();
    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo1"));
    // findText gives -1 when the session's exchange is not in the list, which leaves the combo
    // without a selection.
    exchange->setCurrentIndex(exchange->findText(session.exchange));
    m_kit.setDate(QStringLiteral("TxtDate"), proposedDate(session));
    resize(520, 240);
}

void FrmRiskParamFile::browseFile()
{
    const QString path = ui::pickFileToOpen(this, QStringLiteral("Risk Parameter File"),
                                            m_kit.text(QStringLiteral("TxtFileName")));
    // An empty path means nothing was picked, and the name already in the field stays.
    if (!path.isEmpty())
        m_kit.setText(QStringLiteral("TxtFileName"), path);
}

void FrmRiskParamFile::importFile()
{
    // One import at a time: the button stays off until this one has ended.
    if (m_importing)
        return;
    // The flag is needed beside the disabled button, because importFile is public and can be
    // called without it.
    m_importing = true;
    m_kit.setEnabled(QStringLiteral("CmdImport"), false);
    m_kit.guarded([this] {
        // The widgets are read here, before the worker starts; the lambda below gets its own copy
        // of the request and touches no part of the form.
        RiskImportRequest r{m_kit.text(QStringLiteral("Combo1")), m_kit.date(QStringLiteral("TxtDate")),
                            m_kit.text(QStringLiteral("TxtFileName")), m_session.LoginUser};
        const RiskImportResult result = m_kit.runOffThread<RiskImportResult>(
            m_session.db(), QStringLiteral("The risk parameter import was stopped: nothing of the file was imported."),
            [r](db::Database &on, const ui::RunSteps &steps) {
                steps.say(QStringLiteral("importing the risk parameters"));
                return importRiskParameters(on, r);
            });
        // An exception from the run skips the count and the message, so the label keeps its
        // earlier text.
        m_kit.setText(QStringLiteral("Label4"), QString::number(result.stored()));
        Messages::current().information(result.summary(), QStringLiteral("Message"));
    });
    // These resets stand after the guarded block and not at its end, where a throw inside the
    // lambda would pass them by.
    m_kit.setEnabled(QStringLiteral("CmdImport"), true);
    m_importing = false;
}

KOVRA_REGISTER_FORM("m_frmriskparam", [](Session &s, QWidget *parent) -> QWidget * {
    return new FrmRiskParamFile(s, parent);
});

} // namespace kovra::span
