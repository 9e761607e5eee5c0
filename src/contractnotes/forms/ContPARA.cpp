/*
 * Shows and saves the contract note parameters of one exchange in a dialog. Each control is bound
 * to a CUPARA column name, so the values travel as one map between the controls and LoadNoteParams
 * and SaveNoteParams. The kit is built first, then filled, then marked clean.
 */
#include "contractnotes/forms/ContPARA.h"

#include "common/Session.h"
#include "contractnotes/NoteParams.h"
#include "core/Messages.h"
#include "schema/Schema.h"

namespace kovra::contractnotes {

namespace {
// The column name is used twice: to find the schema column and as the key of the value in the map
// that is loaded and saved.
ui::Field box(const char *name, const char *caption, const char *column)
{
    return ui::Field::text(QString::fromLatin1(name), QString::fromLatin1(caption))
        .column(schema::column(QStringLiteral("CUPARA"), QString::fromLatin1(column)))
        .bind(QString::fromLatin1(column));
}
} // namespace

// The exchange is copied, so a later change in the session does not redirect the save.
ContPARA::ContPARA(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_exchange(session.exchange)
{
    setObjectName(QStringLiteral("ContPARA"));
    setWindowTitle(QStringLiteral("Contract Note Parameters"));
    m_kit.section(QStringLiteral("Exchange ") + m_exchange, 1);
    m_kit.fields({box("Text1", "Authorised Signatory 1", "AUTHSIGN1"), box("Text2", "Authorised Signatory 2", "AUTHSIGN2"),
                  box("Text3", "Authorised Signatory 3", "AUTHSIGN3"), box("Text4", "Authorised Signatory 4", "AUTHSIGN4"),
                  box("Text8", "Address", "CONTADD1"), box("Text7", "", "CONTADD2"), box("Text6", "", "CONTADD3"),
                  box("Text9", "Email", "EMAIL"), box("Text12", "Corpondence Address", "CORPADD1"),
                  box("Text11", "", "CORPADD2"), box("Text10", "", "CORPADD3"), box("Text13", "PAN No", "PANNO"),
                  box("Text5", "PLACE", "PLACE"), box("Text14", "Grievance Email", "GREV_EMAIL")});
    m_kit.section(QStringLiteral("Every exchange"), 1);
    m_kit.fields({box("Text15", "Compliance officer Name", "COMP_OFF_NAME"),
                  box("Text16", "Compliance officer Cont. No.", "COMP_OFF_CONT_NO"),
                  box("Text17", "Compliance officer Email", "COMP_OFF_EMAIL"),
                  ui::Field::memo(QStringLiteral("Text18"), QStringLiteral("Corporate Office Address"))
                      .column(schema::column(QStringLiteral("CUPARA"), QStringLiteral("CORPORATE_OFFICE")))
                      .bind(QStringLiteral("CORPORATE_OFFICE"))});
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("SAVE(F9)"), Qt::Key_F9, [this] { saveParameters(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("EXIT(ESC)")));
    m_kit.build();
    // Filling needs the controls that build() makes. Marking clean afterwards keeps the loaded
    // values from counting as edits.
    m_kit.guarded([this] {
        m_kit.setValues(LoadNoteParams(m_session.db(), m_exchange));
        m_kit.markClean();
    });
}

void ContPARA::saveParameters()
{
    QMap<QString, QString> values = m_kit.values();
    // Comes before markClean(), so when saving throws, the entries still count as unsaved.
    SaveNoteParams(m_session.db(), m_exchange, values);
    m_kit.markClean();
    Messages::current().show(QStringLiteral("Parameters Updated Successfully"), QStringLiteral("Message"),
                             Messages::Icon::Information);
}

} // namespace kovra::contractnotes
