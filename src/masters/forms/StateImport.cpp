#include "masters/forms/StateImport.h"

#include "masters/CityStates.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"


namespace kovra::masters {

using ui::Button;
using ui::Field;

StateImport::StateImport(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("StateImport"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 2);
    m_kit.field(Field::text(QStringLiteral("Text4"), QStringLiteral("File Path")));
    m_kit.field(Field::action(QStringLiteral("Command4"), QStringLiteral("..."), [this] { browseFile(); }));
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("No of Records")).readonly().onNewRow());
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Import"), {}, [this] { importFile(); }});
    m_kit.button(Button::exit(QStringLiteral("Command2"), QStringLiteral("Exit")));
    m_kit.build();
}

void StateImport::browseFile()
{
    const QString path = ui::pickFileToOpen(this);
    if (!path.isEmpty())
        m_kit.setText(QStringLiteral("Text4"), path);
}

void StateImport::importFile()
{
    m_kit.setText(QStringLiteral("Text1"), QStringLiteral("0"));
    const int rows = importCityStates(m_session.db(), m_kit.text(QStringLiteral("Text4")));
    m_kit.setText(QStringLiteral("Text1"), QString::number(rows));
    Messages::current().show(QStringLiteral("Successfully Imported the File: %1 records").arg(rows), QStringLiteral("Import"),
                             Messages::Icon::Information);
}

} // namespace kovra::masters
