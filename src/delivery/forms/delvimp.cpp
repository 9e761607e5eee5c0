/*
 * Loads an obligation file for an exchange and report date, or removes such an import again. The
 * Proceed button leads to proceedWithFile, where the "Delete Only" tick chooses between importFile
 * and deleteImport. Both take their input from delvimpRequest and work in two steps, a plan first
 * and then the change made from that plan, and neither asks a question in between. An import
 * leaves its row count on the screen, and a deletion that removed rows clears it.
 */
#include "delivery/forms/delvimp.h"
#include "db/Database.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "delivery/ObligationImport.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>

namespace kovra::delivery {

delvimp::delvimp(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Delivery Import"))
{
    setObjectName(QStringLiteral("delvimp"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Report  Date ")).onNewRow());
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Expiry Date")).onNewRow());
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("File Name"), 260).onNewRow());
    k.field(Field::action(QStringLiteral("Command3"), QStringLiteral("..."), [this] { chooseFile(); }).tip(QStringLiteral("Open File")));
    k.field(Field::label(QStringLiteral("Text4"), QStringLiteral("Records Imported")).onNewRow());
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Only")).onNewRow());
    k.button({QStringLiteral("Command1"), QStringLiteral("&Proceed"), {}, [this] { proceedWithFile(); }});
    k.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    // exchangeChosen is called by hand here because its signal is connected only afterwards;
    // without the call the expiry box would not match the starting exchange.
    k.guarded([this] {
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo1")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
        exchangeChosen();
    });
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this, [this] { exchangeChosen(); });
    // The expiry date starts as the report date.
    k.onLeave(QStringLiteral("Text1"), [this] {
        // Only an empty expiry date is filled, so one that was typed earlier survives a change of
        // the report date.
        if (m_kit.text(QStringLiteral("Text2")).isEmpty())
            m_kit.setText(QStringLiteral("Text2"), m_kit.text(QStringLiteral("Text1")));
    });
    k.markClean();
}

// Disabling the box doesn't empty it: a date already there is still read by delvimpRequest.
void delvimp::exchangeChosen()
{
    m_kit.control(QStringLiteral("Text2"))->setEnabled(m_kit.text(QStringLiteral("Combo1")) != QLatin1String("MCX"));
}

void delvimp::chooseFile()
{
    const QString file = ui::pickFileToOpen(this, QStringLiteral("Open File To Import"), m_kit.text(QStringLiteral("Text3")),
                                            QStringLiteral("Csv Files (*.csv);;All Files (*.*)"));
    // A cancelled dialog gives an empty name, and the file chosen before is kept. Qt returns
    // forward slashes, so on Windows C:/in/a.csv is shown as C:\in\a.csv.
    if (!file.isEmpty())
        m_kit.setText(QStringLiteral("Text3"), QDir::toNativeSeparators(file));
}

// The values are matched to the request by position alone. Report date and expiry date are
// neighbours of the same type, so swapping them would compile without a word.
ObligationRequest delvimpRequest(ui::FormKit &k, const Session &s)
{
    return {k.text(QStringLiteral("Combo1")), k.text(QStringLiteral("Text1")), k.text(QStringLiteral("Text2")), k.text(QStringLiteral("Text3")),
            s.LoginUser, s.MachineIp};
}

void delvimp::proceedWithFile()
{
    if (m_kit.checked(QStringLiteral("Check1")))
        deleteImport();
    else
        importFile();
}

void delvimp::importFile()
{
    auto &db = m_session.db();
    const QString stopped = QStringLiteral("The obligation import was stopped: nothing of the file was imported.");
    // The request is built before the task starts, so the file is read without touching the
    // screen. Nothing is handed to importObligations until the whole plan has come back.
    const ObligationPlan plan = m_kit.runOffThread<ObligationPlan>(db, stopped, [r = delvimpRequest(m_kit, m_session)](db::Database &d, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("reading the obligation file"));
        return planObligationImport(d, r);
    });
    const int rows = m_kit.runOffThread<int>(db, stopped, [plan](db::Database &d, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("importing the obligations"));
        return importObligations(d, plan);
    });
    m_kit.setText(QStringLiteral("Text4"), QString::number(rows));
    Messages::current().information(obligationsImportedText(plan, rows));
}

// Uses the same request as the import, file name included, but runs directly in the calling thread
// instead of through runOffThread.
void delvimp::deleteImport()
{
    auto &db = m_session.db();
    const ObligationRemoval removal = planObligationRemoval(db, delvimpRequest(m_kit, m_session));
    const int rows = removeObligations(db, removal);
    // After a deletion that removed something, the tick is taken off, so the next Proceed imports.
    // With 0 rows the tick and the old count both stay.
    if (rows > 0) {
        m_kit.setText(QStringLiteral("Text4"), QString());
        m_kit.setChecked(QStringLiteral("Check1"), false);
    }
    Messages::current().information(obligationsRemovedText(removal, rows));
}

} // namespace kovra::delivery

// The names are written in full because this stands outside the namespace.
KOVRA_REGISTER_FORM("m_delvimp", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::delivery::delvimp(s, parent); });
