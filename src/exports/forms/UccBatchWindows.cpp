/*
 * Builds one export window in three variants, chosen by a UccWindow value that the small derived
 * classes fix. That value decides the exchanges offered, the extra MCX box and whether the file
 * name can be typed. Exporting copies the boxes into a UccChoice, lets runUccExport write the file
 * and ask about marking, then shows the summary. For USE and MCX a fresh file name is read
 * afterwards, since theirs is proposed by the program.
 */
#include "exports/forms/UccBatchWindows.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"
#include "core/ProgramFolder.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>

namespace kovra::exports {

using ui::Button;
using ui::Field;

namespace {

// Bse leaves the switch and shares the final return, which also gives every path through the
// function a value.
QString exchangeOf(UccWindow window)
{
    switch (window) {
    case UccWindow::Use:
        return QStringLiteral("USE");
    case UccWindow::Mcx:
        return QStringLiteral("MCX");
    case UccWindow::Bse:
        break;
    }
    return QStringLiteral("BSE");
}

} // namespace

UccBatchWindow::UccBatchWindow(Session &session, UccWindow window, QWidget *parent)
    : QDialog(parent), m_session(session), m_window(window),
      m_kit(this, window == UccWindow::Bse ? QStringLiteral("Bse Ucc Export") : QStringLiteral("UCC Export"))
{
    setObjectName(window == UccWindow::Use   ? QStringLiteral("FRMUSE_UCC_EXP")
                  : window == UccWindow::Mcx ? QStringLiteral("FRMCOM_UCC_EXP")
                                             : QStringLiteral("FrmUcc_Bse"));
    const bool bse = window == UccWindow::Bse;
    QStringList exchanges{exchangeOf(window)};
    // The NCDEX client file comes from the USE and MCX windows of a company that trades there.
    if (!bse && session.exchanges.contains(QStringLiteral("NCDEX")))
        exchanges << QStringLiteral("NCDEX");

    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), exchanges));
    // The box exists in the MCX window alone, so code that reads or sets Check1 has to test the
    // window first, as choice() does.
    if (window == UccWindow::Mcx)
        k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("New UCC Format (MCX)")));
    m_type = optionPair(k, "Frame1", QStringLiteral("Export Type"), "Option1", QStringLiteral("Full"), "Option2",
                        QStringLiteral("Incremental"));
    m_code = optionPair(k, "Frame2", QStringLiteral("Code Type"), "Option3", QStringLiteral("Actual Code"), "Option4",
                        QStringLiteral("Short Code"));
    frameRow(k, {m_type.frame, m_code.frame});
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("To")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Export Path")).spanning(2));
    k.field(Field::action(QStringLiteral("Command3"), QStringLiteral("..."), [this] { chooseFolder(); }));
    // The name can be typed for BSE only. For USE and MCX it is read-only and comes from
    // refreshFileName().
    Field name = Field::text(QStringLiteral("Text4"), QStringLiteral("File Name")).spanning(2);
    if (!bse)
        name.readonly();
    k.field(name);
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Client Exported")).readonly());
    k.button({QStringLiteral("Command1"), QStringLiteral("Export"), {}, [this] { exportFile(); }});
    k.button(Button::exit(QStringLiteral("Command2"), QStringLiteral("Exit")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();

    if (window == UccWindow::Mcx)
        k.setChecked(QStringLiteral("Check1"), true);
    k.setText(QStringLiteral("Text3"), session.exportFolder());
    // Both ends of the range start on the date proposedDate() gives, which is not necessarily the
    // calendar day despite the variable's name.
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("Text1"), today);
    k.setDate(QStringLiteral("Text2"), today);
    connect(m_type.first, &QRadioButton::toggled, this, [this] { exportTypeChanged(); });
    // No toggle has been signalled since the connection was made, so the date boxes are set to
    // match the starting export type here.
    exportTypeChanged();
    if (!bse) {
        // The proposed name depends on the exchange, so a new selection fetches it again. The BSE
        // window offers a single exchange and needs no such hook.
        connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this,
                [this] { m_kit.guarded([this] { refreshFileName(); }); });
        k.onLeave(QStringLiteral("Combo1"), [this] { refreshFileName(); });
    }
    k.guarded([this] { refreshFileName(); });
    resize(620, 360);
}

UccChoice UccBatchWindow::choice() const
{
    UccChoice c;
    c.window = m_window;
    c.exchange = m_kit.text(QStringLiteral("Combo1"));
    c.incremental = m_type.second->isChecked();
    c.actualCode = m_code.first->isChecked();
    c.from = m_kit.date(QStringLiteral("Text1"));
    c.to = m_kit.date(QStringLiteral("Text2"));
    // The window is tested first, and && then skips the lookup of Check1 in windows that were
    // built without it.
    c.newMcxLayout = m_window == UccWindow::Mcx && m_kit.checked(QStringLiteral("Check1"));
    // Filled for all three windows, although the operator can edit the box only in the BSE one.
    c.bseFileName = m_kit.text(QStringLiteral("Text4"));
    return c;
}

void UccBatchWindow::refreshFileName()
{
    m_kit.setText(QStringLiteral("Text4"), uccProposedFileName(m_session.db(), m_window, m_kit.text(QStringLiteral("Combo1"))));
}

void UccBatchWindow::exportFile()
{
    auto &db = m_session.db();
    // The choice and folder are taken before the run and copied into the writing step, so edits to
    // the boxes cannot alter a file in progress.
    const UccChoice c = choice();
    const QString folder = m_kit.text(QStringLiteral("Text3"));
    m_kit.setText(QStringLiteral("Text5"), QString());
    const QString stopped = QStringLiteral("The UCC export was stopped: no client was marked as sent.");
    const UccOutcome o = runUccExport(m_kit.stages(db, stopped), [c, folder](db::Database &on) { return writeUccFile(on, c, folder); }, [&](const UccWritten &w) {
        // This box shows the bare file name, because the folder has its own box in Text3; the
        // question below gives the full path.
        m_kit.setText(QStringLiteral("Text4"), QFileInfo(w.path).fileName());
        m_kit.setText(QStringLiteral("Text5"), QString::number(w.written.size()));
        return Messages::current().ask(QStringLiteral("File Exported At : ") + QDir::toNativeSeparators(w.path) + QLatin1Char('\n')
                                           + uccFileDetails(w) + QStringLiteral("\nMark these clients as exported?"),
                                       QStringLiteral("Message"));
    });
    Messages::current().information(uccSummary(o));
    // The next batch of the day, read as the run's last step.
    if (m_window != UccWindow::Bse)
        m_kit.setText(QStringLiteral("Text4"), m_kit.runOffThread<QString>(db, QStringLiteral("The next file's name was not read."), [window = m_window, exchange = c.exchange](db::Database &on, const ui::RunSteps &) {
            // Uses the exchange the export ran with, not a fresh reading of Combo1. BSE is left
            // out, so a name typed there is kept for the next export.
            return uccProposedFileName(on, window, exchange);
        }));
}

void UccBatchWindow::exportTypeChanged()
{
    // The dates belong to Incremental here, the opposite of UCC_EXPORT, where Full enables the
    // account opening dates. The two methods share a name but cannot be merged as they stand.
    const bool incremental = m_type.second->isChecked();
    m_kit.setEnabled(QStringLiteral("Text1"), incremental);
    m_kit.setEnabled(QStringLiteral("Text2"), incremental);
}

void UccBatchWindow::chooseFolder()
{
    const QString folder = ui::pickFolder(this, QStringLiteral("Export Path"), m_kit.text(QStringLiteral("Text3")));
    // The file name is not refreshed, since it is proposed from the window and exchange without
    // regard to the folder.
    if (!folder.isEmpty())
        m_kit.setText(QStringLiteral("Text3"), QDir::toNativeSeparators(folder));
}

// Each menu key creates the derived class that supplies its UccWindow value. The parent, where one
// is given, owns the new window in the usual Qt way.
KOVRA_REGISTER_FORM("M_UCCEXPORT_USE", [](Session &s, QWidget *parent) -> QWidget * { return new FRMUSE_UCC_EXP(s, parent); });
KOVRA_REGISTER_FORM("M_UCCEXPORT_MCX", [](Session &s, QWidget *parent) -> QWidget * { return new FRMCOM_UCC_EXP(s, parent); });
KOVRA_REGISTER_FORM("m_uccbse", [](Session &s, QWidget *parent) -> QWidget * { return new FrmUcc_Bse(s, parent); });

} // namespace kovra::exports
