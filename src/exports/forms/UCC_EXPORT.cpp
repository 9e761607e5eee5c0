/*
 * Lets the operator choose clients and a folder, writes the NSE client registration file and asks
 * whether its clients are to be marked as sent. One constructor builds both layouts from a flag:
 * defaults are ticked first, then signals connected, then the folder and proposed file name filled
 * in. On export, choice() copies the boxes into a plain NseChoice, runUccExport drives the writing
 * and the question, and the outcome goes back into the boxes. GETFILENAME() is the shared step
 * behind the folder box, the picker, the return from the newer window and window activation.
 */
#include "exports/forms/UCC_EXPORT.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"
#include "core/ProgramFolder.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QRadioButton>

namespace kovra::exports {

using ui::Button;
using ui::Field;

UCC_EXPORT::UCC_EXPORT(Session &session, QWidget *parent) : UCC_EXPORT(session, false, parent) {}

// The flag decides the title, object name, tint and the button to the newer window here, and
// choice() passes it on for the writer. The two windows share the rest of this body, so a box
// changed here changes in both.
UCC_EXPORT::UCC_EXPORT(Session &session, bool newLayout, QWidget *parent)
    : QDialog(parent), m_session(session), m_newLayout(newLayout),
      m_kit(this, newLayout ? QStringLiteral("Export New NSE UCC") : QStringLiteral("Export"))
{
    setObjectName(newLayout ? QStringLiteral("UCC_EXPORT_NEW_NSE") : QStringLiteral("UCC_EXPORT"));
    auto &k = m_kit;
    k.section(QString(), 2);
    // A path: typed as it is, for the file system tells the cases apart.
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("File(full path)")).spanning(2));
    k.field(Field::text(QStringLiteral("Dir1"), QStringLiteral("File Location")));
    k.field(Field::action(QStringLiteral("Command4"), QStringLiteral("..."), [this] { chooseFolder(); }));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Records")).readonly());
    m_type = optionPair(k, "Frame1", QStringLiteral("Export Type"), "Option1", QStringLiteral("Full"), "Option2",
                        QStringLiteral("Incremental"));
    // The pair's first button is Actual Code although it is named Option4, the reverse of the
    // numbering in Frame1. choice() reads m_code.first, so reordering the two by number would turn
    // the exported code type round.
    m_code = optionPair(k, "Frame2", QStringLiteral("Code Type"), "Option4", QStringLiteral("Actual Code"), "Option3",
                        QStringLiteral("Short Name"));
    frameRow(k, {m_type.frame, m_code.frame});
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("A/c Open Date Fr")));
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("To")));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Client Code")).column(schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"))));
    k.section(QStringLiteral("Trade Date"), 2, QStringLiteral("Frame3"));
    k.field(Field::date(QStringLiteral("Text6"), QStringLiteral("From")));
    k.field(Field::date(QStringLiteral("Text7"), QStringLiteral("To")));
    m_activity = optionPair(k, "Frame4", QString(), "Option5", QStringLiteral("Active"), "Option6", QStringLiteral("In-Active"));
    m_activity.frame->setFlat(true);
    frameRow(k, {m_activity.frame});
    k.section(QStringLiteral("Mandatory Fields"), 3, QStringLiteral("Frame5"));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Pan No")));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Address1")));
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("Address2")));
    k.field(Field::check(QStringLiteral("Check5"), QStringLiteral("Address3")));
    k.field(Field::check(QStringLiteral("Check7"), QStringLiteral("Pin Code")));
    // Qt draws "&&" in a check box's text as one ampersand; a single one would be taken as a
    // shortcut mark.
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Missing Pan No && Address only")).onNewRow().spanning(3));
    k.button({QStringLiteral("Command1"), QStringLiteral("Export(F7)"), Qt::Key_F7, [this] { exportFile(); }});
    // Offered in the older layout's window only, so the newer window cannot open a further copy of
    // itself.
    if (!newLayout)
        k.button({QStringLiteral("Command3"), QStringLiteral("NEW UCC FORMAT (01-JUL-2013)"), {}, [this] { openNewFormat(); }, false});
    k.button(Button::exit(QStringLiteral("Command2")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();

    // Incremental is the starting choice. It is set before the toggled signal is connected, so
    // exportTypeChanged() has to be called by hand further down to bring the date boxes in line.
    m_type.second->setChecked(true);
    // Address3 (Check5) is left out of the ticks made here, and missingOnlyToggled() leaves it
    // alone as well.
    for (const char *box : {"Check1", "Check3", "Check4", "Check7"})
        k.setChecked(QString::fromLatin1(box), true);
    connect(m_type.first, &QRadioButton::toggled, this, [this] { exportTypeChanged(); });
    connect(k.as<QCheckBox>(QStringLiteral("Check2")), &QCheckBox::toggled, this, [this](bool on) { missingOnlyToggled(on); });
    // The second box of a pair starts as a copy of the first.
    k.onLeave(QStringLiteral("Text3"), [this] { m_kit.setText(QStringLiteral("Text4"), m_kit.text(QStringLiteral("Text3"))); });
    // Leaving the From box writes over whatever To holds, so a range such as 1 to 5 is entered
    // From first, then To.
    k.onLeave(QStringLiteral("Text6"), [this] { m_kit.setText(QStringLiteral("Text7"), m_kit.text(QStringLiteral("Text6"))); });
    k.onLeave(QStringLiteral("Dir1"), [this] { GETFILENAME(); });
    k.setText(QStringLiteral("Dir1"), session.exportFolder());
    if (newLayout) {
        // Light pink, so that the operator tells the newer layout's window at a glance.
        setStyleSheet(QStringLiteral("QGroupBox, QRadioButton, QCheckBox, QLabel { background-color: #FFE4EC; }"));
    }
    exportTypeChanged();
    // Has to follow the filling of Dir1 above, because the proposed path is built from that
    // folder.
    k.guarded([this] { GETFILENAME(); });
    resize(720, 520);
}

UCC_EXPORT_NEW_NSE::UCC_EXPORT_NEW_NSE(Session &session, QWidget *parent) : UCC_EXPORT(session, true, parent) {}

// Activation is acted on only once the kit is built, since GETFILENAME() reads and writes its
// boxes. The event still goes on to QDialog, which needs it for its own handling.
bool UCC_EXPORT::event(QEvent *e)
{
    // Each return to the window offers the next name: another window or
    // workstation may have numbered a file meanwhile.
    if (e->type() == QEvent::WindowActivate && m_kit.isBuilt())
        m_kit.guarded([this] { GETFILENAME(); });
    return QDialog::event(e);
}

// Replaces whatever Text1 holds with a path proposed from the database and the folder in Dir1. It
// runs on the calling thread with the session's own database, unlike the last step of
// exportFile().
void UCC_EXPORT::GETFILENAME()
{
    m_kit.setText(QStringLiteral("Text1"), nseProposedPath(m_session.db(), m_kit.text(QStringLiteral("Dir1"))));
}

// Takes a snapshot by value, so the export works from the boxes as they stood when it began. Boxes
// are read whether enabled or not: the account opening dates are passed on even while Incremental
// has them greyed out.
NseChoice UCC_EXPORT::choice() const
{
    NseChoice c;
    c.newLayout = m_newLayout;
    c.incremental = m_type.second->isChecked();
    c.actualCode = m_code.first->isChecked();
    c.openedFrom = m_kit.date(QStringLiteral("Text3"));
    c.openedTo = m_kit.date(QStringLiteral("Text4"));
    c.clientCode = m_kit.text(QStringLiteral("Text5"));
    c.tradedFrom = m_kit.date(QStringLiteral("Text6"));
    c.tradedTo = m_kit.date(QStringLiteral("Text7"));
    c.active = m_activity.first->isChecked();
    c.panNo = m_kit.checked(QStringLiteral("Check1"));
    c.address1 = m_kit.checked(QStringLiteral("Check3"));
    c.address2 = m_kit.checked(QStringLiteral("Check4"));
    c.address3 = m_kit.checked(QStringLiteral("Check5"));
    c.pinCode = m_kit.checked(QStringLiteral("Check7"));
    c.missingPanOrAddressOnly = m_kit.checked(QStringLiteral("Check2"));
    return c;
}

void UCC_EXPORT::exportFile()
{
    auto &db = m_session.db();
    // The choice and the path are read from the boxes before the run and copied into the writing
    // step, which therefore touches no widget and uses the database handed to it as "on".
    const NseChoice c = choice();
    const QString path = m_kit.text(QStringLiteral("Text1"));
    // Emptied so that the count of an earlier export does not stand beside the new run.
    m_kit.setText(QStringLiteral("Text2"), QString());
    const QString stopped = QStringLiteral("The UCC export was stopped: no client was marked as sent.");
    // Two steps go in: the first writes the file, the second shows its path and count and returns
    // the operator's answer about marking. The second captures by reference, so it must not
    // outlive this call.
    const UccOutcome o = runUccExport(m_kit.stages(db, stopped), [c, path](db::Database &on) { return writeNseFile(on, c, path); }, [&](const UccWritten &w) {
        m_kit.setText(QStringLiteral("Text1"), w.path);
        m_kit.setText(QStringLiteral("Text2"), QString::number(w.written.size()));
        // The question says what Yes does: the clients marked are left out of the next incremental file.
        return Messages::current().ask(QStringLiteral("Database successufully exported.\n") + uccFileDetails(w)
                                           + QStringLiteral("\nMark these clients as sent? Yes leaves them out of the next "
                                                            "incremental export; No leaves them to be sent again."),
                                       QString());
    });
    // The boxes are filled again from the outcome, so that they agree with the summary shown next
    // whatever the question step put there.
    m_kit.setText(QStringLiteral("Text1"), o.file.path);
    m_kit.setText(QStringLiteral("Text2"), QString::number(o.file.written.size()));
    if (o.file.marks)
        Messages::current().information(uccSummary(o));
    else
        Messages::current().information(QStringLiteral("Data Exported to ") + o.file.path + QLatin1Char('\n') + uccSummary(o),
                                        QStringLiteral("Export"));
    // the next file's name, read as the run's last step
    m_kit.setText(QStringLiteral("Text1"), m_kit.runOffThread<QString>(db, QStringLiteral("The next file's name was not read."), [folder = m_kit.text(QStringLiteral("Dir1"))](db::Database &on, const ui::RunSteps &) {
        // The folder was read from Dir1 when the lambda was made, so this body needs only its copy
        // and the database it is given. The name lands in Text1 after the messages, replacing the
        // path of the file just written.
        return nseProposedPath(on, folder);
    }));
}

void UCC_EXPORT::exportTypeChanged()
{
    // Incremental keeps the dates typed, and they still apply.
    const bool full = m_type.first->isChecked();
    // Only the account opening dates follow the export type; the trade dates in Text6 and Text7
    // stay as they are. As the window starts on Incremental, these two start disabled.
    m_kit.setEnabled(QStringLiteral("Text3"), full);
    m_kit.setEnabled(QStringLiteral("Text4"), full);
}

void UCC_EXPORT::missingOnlyToggled(bool on)
{
    // Ticking the box clears Pan No, Address1 and Address2, and unticking it ticks all three
    // without recalling their earlier state. If Address1 was cleared by hand, switching this box
    // on and off again leaves it ticked.
    for (const char *box : {"Check1", "Check3", "Check4"})
        m_kit.setChecked(QString::fromLatin1(box), !on);
}

void UCC_EXPORT::chooseFolder()
{
    // An empty result means no folder was chosen, and both the folder and the proposed name then
    // stay unchanged.
    const QString folder = ui::pickFolder(this, QStringLiteral("File Location"), m_kit.text(QStringLiteral("Dir1")));
    if (folder.isEmpty())
        return;
    m_kit.setText(QStringLiteral("Dir1"), QDir::toNativeSeparators(folder));
    // The name depends on the folder, so it is asked for again here instead of waiting for the
    // operator to enter and leave Dir1.
    GETFILENAME();
}

void UCC_EXPORT::openNewFormat()
{
    // A local object is enough because runModal is done with the window before the next line. Both
    // windows number their files from the same counter, so the name offered here may be out of
    // date by then.
    UCC_EXPORT_NEW_NSE window(m_session, this);
    ui::runModal(window);
    GETFILENAME();
}

KOVRA_REGISTER_FORM("M_UCCEXPORT", [](Session &s, QWidget *parent) -> QWidget * { return new UCC_EXPORT(s, parent); });

} // namespace kovra::exports
