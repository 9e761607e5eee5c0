/*
 * Imports a file of static codes into the list of the depository chosen by radio button. The path
 * is typed, or put into Text1 by browseFile(), and importCodes() reads it from there, so that box
 * is the only link between the two. The number of codes stored then goes into Text3 and into the
 * closing message.
 */
#include "clients/forms/LIVEEXCEL.h"

#include "clients/StaticCodes.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"

#include <QButtonGroup>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QRadioButton>

namespace kovra::clients {

LIVEEXCEL::LIVEEXCEL(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("LIVEEXCEL"));
    using ui::Field;
    m_kit.section(QString(), 3);
    auto *choice = new QGroupBox;
    choice->setObjectName(QStringLiteral("Frame1"));
    auto *row = new QHBoxLayout(choice);
    // Neither button is checked here, so the window opens with no depository chosen.
    m_nsdl = new QRadioButton(QStringLiteral("NSDL"), choice);
    m_nsdl->setObjectName(QStringLiteral("Option1"));
    m_cdsl = new QRadioButton(QStringLiteral("CDSL"), choice);
    m_cdsl->setObjectName(QStringLiteral("Option2"));
    auto *group = new QButtonGroup(this);
    group->addButton(m_nsdl);
    group->addButton(m_cdsl);
    row->addWidget(m_nsdl);
    row->addWidget(m_cdsl);
    m_kit.widget(choice, 3);
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("File Name")).spanning(2).onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command3"), QStringLiteral("<>"), [this] { browseFile(); }));
    m_kit.field(Field::label(QStringLiteral("Text3"), QStringLiteral("Record Count")).onNewRow());
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Import"), {}, [this] { importCodes(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("Exit")));
    m_kit.build();
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
}

void LIVEEXCEL::browseFile()
{
    // An empty path leaves Text1 as it was. Otherwise Qt's forward slashes become the platform's
    // own, so C:/in/codes.txt shows as C:\in\codes.txt on Windows.
    const QString file = ui::pickFileToOpen(this);
    if (!file.isEmpty())
        m_kit.setText(QStringLiteral("Text1"), QDir::toNativeSeparators(file));
}

void LIVEEXCEL::importCodes()
{
    // With neither button checked the result is Depository::None, which goes on to
    // importStaticCodes() as it stands.
    const Depository which = m_nsdl->isChecked() ? Depository::Nsdl : m_cdsl->isChecked() ? Depository::Cdsl : Depository::None;
    const qint64 stored = importStaticCodes(m_session.db(), which, m_kit.text(QStringLiteral("Text1")), QStringLiteral("Text1"),
                                            QStringLiteral("Option1"));
    // Reached only when the import returns; an exception from it leaves the old count standing.
    // Digits are grouped, so 1234 shows as 1,234.
    m_kit.setText(QStringLiteral("Text3"), QLocale(QLocale::English, QLocale::India).toString(stored));
    Messages::current().information(QStringLiteral("File Successfully Imported: %1 codes now in the %2 list.")
                                        .arg(QLocale(QLocale::English, QLocale::India).toString(stored),
                                             which == Depository::Nsdl ? QStringLiteral("NSDL") : QStringLiteral("CDSL")));
}

KOVRA_REGISTER_FORM("KCODE", [](Session &s, QWidget *parent) -> QWidget * { return new LIVEEXCEL(s, parent); });

} // namespace kovra::clients
