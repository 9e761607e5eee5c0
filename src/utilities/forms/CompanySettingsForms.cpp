/*
 * Provides three small windows: one loads three codes when built and writes them back together,
 * one shows read-only facts about the running program, and one previews a picture file and imports
 * it as the logo. In the logo window the path in Text1 links the steps: chooseFile fills it,
 * previewFile draws it and importPicture hands it to importLogo. Each window is registered under
 * its own key with a lambda that creates it.
 */
#include "utilities/forms/CompanySettingsForms.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"
#include "utilities/CompanySettings.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

namespace kovra::utilities {

using ui::Button;
using ui::Field;

FRMCODE::FRMCODE(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Code"))
{
    setObjectName(QStringLiteral("FRMCODE"));
    auto &k = m_kit;
    k.section(QString(), 2, QStringLiteral("Frame1"));
    k.field(Field::text(QStringLiteral("txtintermedite"), QStringLiteral("Intermediary ID"), 10));
    k.field(Field::text(QStringLiteral("txtposcode"), QStringLiteral("POS CODE"), 37).onNewRow());
    k.field(Field::text(QStringLiteral("txtpappno"), QStringLiteral("Application No"), 10).onNewRow());
    k.button({QStringLiteral("cmdsave"), QStringLiteral("Save"), {}, [this] { saveCodes(); }});
    k.button(Button::exit(QStringLiteral("cmddelete"), QStringLiteral("Exit")));
    k.build();
    // The read, the filling and markClean share one guarded call, so a read that throws skips the
    // rest as well.
    k.guarded([this] {
        const KraCodes codes = readKraCodes(m_session.db());
        m_kit.setText(QStringLiteral("txtintermedite"), codes.intermediaryId);
        m_kit.setText(QStringLiteral("txtposcode"), codes.posCode);
        m_kit.setText(QStringLiteral("txtpappno"), codes.appNo);
        m_kit.markClean();
    });
}

void FRMCODE::saveCodes()
{
    // The braces fill KraCodes by position. All three values are text, so the compiler would not
    // notice two of them swapped; keep them in the order of its members.
    saveKraCodes(m_session.db(), {m_kit.text(QStringLiteral("txtintermedite")), m_kit.text(QStringLiteral("txtposcode")),
                                  m_kit.text(QStringLiteral("txtpappno"))});
    // Reached only when the save has not thrown, so after a failure the form is not marked clean.
    m_kit.markClean();
    Messages::current().information(QStringLiteral("Secuss Fully Update.."));
}

// The session is read here and not kept, so the boxes show the values as they were when the window
// opened.
Information::Information(Session &session, QWidget *parent) : QWidget(parent), m_kit(this, QStringLiteral("Information"))
{
    setObjectName(QStringLiteral("Information"));
    auto &k = m_kit;
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Database Name"), 0).readonly().spanning(3));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Machine IP"), 0).readonly().onNewRow().spanning(3));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Program Folder"), 0).readonly().onNewRow().spanning(3));
    k.button(Button::exit(QStringLiteral("Command1")));
    k.exitsWithoutAsking(ui::Holds::Display);
    k.build();
    for (const char *box : {"Text1", "Text2", "Text3"})
        k.as<QLineEdit>(QString::fromLatin1(box))->setMinimumWidth(420);
    k.setText(QStringLiteral("Text1"), session.comdb);
    k.setText(QStringLiteral("Text2"), session.MachineIp);
    // Qt keeps paths with forward slashes; on Windows C:/Data/Prog is shown as C:\Data\Prog.
    k.setText(QStringLiteral("Text3"), QDir::toNativeSeparators(programFolder()));
    k.markClean();
}

FrmLogo::FrmLogo(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Logo"))
{
    setObjectName(QStringLiteral("FrmLogo"));
    auto &k = m_kit;
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("File Path"), 0).spanning(2));
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] { chooseFile(); }));
    // The window is its Qt parent and deletes it, so m_preview is a plain pointer that needs no
    // delete.
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("Picture1"));
    m_preview->setMinimumSize(240, 120);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);
    k.widget(m_preview);
    k.button({QStringLiteral("Command2"), QStringLiteral("&Import"), {}, [this] { importPicture(); }});
    k.button(Button::exit(QStringLiteral("Command3"), QStringLiteral("E&xit")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    k.as<QLineEdit>(QStringLiteral("Text1"))->setMinimumWidth(420);
    // Covers a path typed by hand; chooseFile sets the box from code and calls previewFile itself.
    k.onLeave(QStringLiteral("Text1"), [this] { previewFile(); });
}

void FrmLogo::chooseFile()
{
    const QString path = ui::pickFileToOpen(this, QString(), m_kit.text(QStringLiteral("Text1")));
    // An empty path means that no file was picked; the earlier path and preview stay.
    if (path.isEmpty())
        return;
    m_kit.setText(QStringLiteral("Text1"), path);
    previewFile();
}

void FrmLogo::previewFile()
{
    // QPixmap is null when the file is missing or is no picture it can read, an empty path
    // included, and the old preview is then cleared. Otherwise the picture is fitted inside the
    // label with its proportions kept: in a label of 240x120, one of 800x600 is drawn at 160x120,
    // as the height is the tighter limit.
    const QPixmap picture(m_kit.text(QStringLiteral("Text1")));
    if (picture.isNull())
        m_preview->clear();
    else
        m_preview->setPixmap(picture.scaled(m_preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void FrmLogo::importPicture()
{
    // Passes on the path from the box, not the scaled preview, so the size of the label has no
    // effect on what is imported. The message below appears unless importLogo throws.
    importLogo(m_session.db(), m_kit.text(QStringLiteral("Text1")));
    Messages::current().information(QStringLiteral("Logo is imported successfully."));
}

} // namespace kovra::utilities

KOVRA_REGISTER_FORM("m_kracode", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::utilities::FRMCODE(s, parent); });
KOVRA_REGISTER_FORM("m_information", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::utilities::Information(s, parent); });
KOVRA_REGISTER_FORM("m_logo", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::utilities::FrmLogo(s, parent); });
