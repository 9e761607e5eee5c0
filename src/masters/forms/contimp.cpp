/*
 * Imports an exchange's contract master file into the database while showing progress. The form
 * proposes a file from the exchange and a date, and does so again when the exchange changes, the
 * date box is left or the window becomes active. importFile() picks the layout from the exchange
 * and the check box, then runs importContracts() through runOffThread(), which passes progress
 * back as a line of text. That text is taken apart by word position, so its wording is an
 * agreement between the two lambdas.
 */
#include "masters/forms/contimp.h"
#include "db/Database.h"
#include "common/ProposedDate.h"

#include "masters/ContractImport.h"

#include "common/ExchangeParams.h"
#include "common/Session.h"
#include "common/ShowError.h"
#include "core/DateText.h"
#include "db/Clock.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QProgressBar>

namespace kovra::masters {

using ui::Button;
using ui::Field;

contimp::contimp(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("contimp"));
    m_kit.section(QString(), 1);
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), m_session.exchanges));
    m_kit.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Business Date")));
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("File")));
    m_kit.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] {
        const QString path = ui::pickFileToOpen(this);
        if (!path.isEmpty())
            m_kit.setText(QStringLiteral("Text2"), path);
    }));
    m_kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Records")).readonly());
    m_kit.field(Field::check(QStringLiteral("Check1"), QStringLiteral("X_CN01_BSE_DDMMYYYY_1.CSV")));
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setVisible(false);
    m_kit.widget(m_progress);
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Import(F9)"), QKeySequence(Qt::Key_F9), [this] { importFile(); }});
    m_kit.button(Button::exit(QStringLiteral("Command3")));
    // A date that does not parse leaves the file box alone; setDefaultFile() would otherwise fall
    // back to the proposed date.
    m_kit.onLeave(QStringLiteral("Text1"), [this] {
        if (DateText::parse(m_kit.text(QStringLiteral("Text1"))))
            setDefaultFile();
    });
    m_kit.build();
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);

    m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
    m_kit.guarded([this] { m_kit.setDate(QStringLiteral("Text1"), proposedDate(m_session)); });
    setDefaultFile(true);
    // Connected after the exchange is first set, so that filling Combo1 above does not propose a
    // file before the date is there.
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this, [this] { setDefaultFile(); });
}

void contimp::setDefaultFile(bool today)
{
    m_kit.guarded([&] {
        const QString exchange = m_kit.text(QStringLiteral("Combo1"));
        // An empty optional stands for the proposed date of the session. It results when today is
        // true, and also when Text1 does not parse.
        const auto date = today ? std::optional<QDate>() : DateText::parse(m_kit.text(QStringLiteral("Text1")));
        const auto name = defaultContractFile(exchange, GetImportFolder(m_session.db(), exchange),
                                              date.value_or(proposedDate(m_session)));
        // Without a default name, the path already in Text2 stays.
        if (name)
            m_kit.setText(QStringLiteral("Text2"), *name);
    });
}

bool contimp::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        setDefaultFile(true);
    return QWidget::event(e);
}

void contimp::importFile()
{
    if (m_kit.text(QStringLiteral("Text1")).isEmpty())
        return;
    const auto layout = layoutFor(m_kit.text(QStringLiteral("Combo1")), m_kit.checked(QStringLiteral("Check1")));
    if (!layout)
        return;
    if (m_kit.text(QStringLiteral("Text2")).isEmpty())
        throw Refusal(QStringLiteral("Specify the file to import."), QStringLiteral("Text2"), QStringLiteral("Information"));
    // Converted before the wait cursor goes up, so a date that cannot be read is raised while
    // there is nothing to undo.
    const QDate business = m_kit.date(QStringLiteral("Text1"));
    m_kit.setText(QStringLiteral("Text3"), QStringLiteral("0"));
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setVisible(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors stack, so this has to run exactly once on each way out of the try block
    // below.
    auto done = [this] {
        QApplication::restoreOverrideCursor();
        m_progress->setVisible(false);
    };
    try {
        // Layout, path and date are copied into the worker lambda, because widgets may be touched
        // only on the GUI thread.
        const auto result = m_kit.runOffThread<ContractImportResult>(
            m_session.db(), QStringLiteral("The contract import was stopped: the contracts are as they were."),
            [layout = *layout, file = m_kit.text(QStringLiteral("Text2")), business](db::Database &db, const ui::RunSteps &steps) {
                return importContracts(db, layout, file, business, [&steps](qint64 read, qint64 total, int inserted) {
                    // With 500 of 2000 read and 12 inserted, the text is "12 contracts written,
                    // 250 per mille read". A total of 0 is reported as 1000, finished, which
                    // avoids a division by zero.
                    steps.say(QStringLiteral("%1 contracts written, %2 per mille read").arg(inserted).arg(total > 0 ? read * 1000 / total : 1000));
                });
            },
            [this](const QString &step) {
                // Split at the spaces, word 0 is the inserted count (12) and word 3 the per mille
                // figure (250), which fits the bar's range of 0 to 1000. Rewording the step text
                // would break both.
                m_kit.setText(QStringLiteral("Text3"), step.section(QLatin1Char(' '), 0, 0));
                m_progress->setValue(step.section(QLatin1Char(' '), 3, 3).toInt());
            });
        done();
        m_kit.setText(QStringLiteral("Text3"), QString::number(result.inserted));
        if (*layout == ContractLayout::Nmce)
            Messages::current().information(QStringLiteral("File Successfully Imported"));
        else
            Messages::current().show(QStringLiteral("File Successfully Imported"), QString(), Messages::Icon::None);
    } catch (const ContractImportError &e) {
        // An import error is reported and ends here. The cleanup comes first, so the message box
        // does not open under a wait cursor.
        done();
        m_kit.setText(QStringLiteral("Text3"), QStringLiteral("0"));
        Messages::current().show(e.message(), QString(), Messages::Icon::Critical);
    } catch (...) {
        // Other exceptions go on to the caller once cursor, bar and count are reset.
        done();
        m_kit.setText(QStringLiteral("Text3"), QStringLiteral("0"));
        throw;
    }
}

KOVRA_REGISTER_FORM("import_sm3", [](Session &s, QWidget *parent) -> QWidget * { return new contimp(s, parent); });

} // namespace kovra::masters
