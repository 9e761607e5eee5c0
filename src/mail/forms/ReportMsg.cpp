/*
 * Shows and edits one stored text for each report type. The type chosen in the list is the key for
 * both directions: showMessage() reads its text into the box, and saveMessage() writes the box
 * back under the type shown at that moment. Both end by marking the form clean.
 */
#include "mail/forms/ReportMsg.h"

#include "mail/ReportMessages.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"

#include <QComboBox>
#include <QPlainTextEdit>

namespace kovra::mail {

using ui::Field;

ReportMsg::ReportMsg(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Report Message"))
{
    setObjectName(QStringLiteral("ReportMsg"));
    setWindowModality(Qt::ApplicationModal);
    m_kit.section(QString(), 1);
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Report Type"), reportTypes()));
    m_kit.field(Field::memo(QStringLiteral("Text1"), QStringLiteral("Report Message"))
                    .column(schema::column(QStringLiteral("REPORTMSG"), QStringLiteral("REPORTFOOTER"))));
    m_kit.button(ui::Button::save(QStringLiteral("Command1"), [this] { saveMessage(); }, QStringLiteral("Save")));
    m_kit.button(ui::Button::exit(QStringLiteral("Command2")));
    m_kit.build();
    auto *text = m_kit.as<QPlainTextEdit>(QStringLiteral("Text1"));
    // Lifts any height limit on the memo box, so that it can grow with the window.
    text->setMaximumHeight(QWIDGETSIZE_MAX);
    text->setMinimumHeight(180);
    // Reacts to each change of the type, by the user or by the program, so the box shows the text
    // of the type named above it.
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this,
            [this] { m_kit.guarded([this] { showMessage(); }); });
    resize(560, 320);
    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("Financial Ledger"));
    // Called by hand, because the signal stays silent when "Financial Ledger" was already the
    // current entry.
    m_kit.guarded([this] { showMessage(); });
}

void ReportMsg::showMessage()
{
    m_kit.setText(QStringLiteral("Text1"), reportMessage(m_session.db(), m_kit.text(QStringLiteral("Combo1"))));
    // The box now holds the stored text, so there is nothing to save yet.
    m_kit.markClean();
}

void ReportMsg::saveMessage()
{
    // The text as typed, line breaks included.
    saveReportMessage(m_session.db(), m_kit.text(QStringLiteral("Combo1")),
                      m_kit.as<QPlainTextEdit>(QStringLiteral("Text1"))->toPlainText());
    m_kit.markClean();
    Messages::current().information(QStringLiteral("Report Message Successfully Saved"));
}

KOVRA_REGISTER_FORM("rptmsg", [](Session &s, QWidget *parent) -> QWidget * { return new ReportMsg(s, parent); });

} // namespace kovra::mail
