#pragma once

#include "core/Messages.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace kovra {

// A business rule's "no": what the operator is told and the control that
// gets the focus. A rule checks its input and throws (or returns) a Refusal
// before any transaction opens; the form kit shows it and moves the focus.
// A refusal is not a database error: ShowError shows it as it stands.
//
//   if (code.isEmpty())
//       throw Refusal(QStringLiteral("Enter Client Code"), QStringLiteral("Text1"));
class Refusal : public std::exception {
public:
    explicit Refusal(QString text, QString field = QString(), QString title = QStringLiteral("Validate"),
                     Messages::Icon icon = Messages::Icon::Information)
        : m_text(std::move(text)), m_field(std::move(field)), m_title(std::move(title)), m_icon(icon),
          m_what(m_text.toUtf8())
    {}

    const QString &text() const { return m_text; }
    // The objectName of the control to focus; empty: the focus stays.
    const QString &field() const { return m_field; }
    const QString &title() const { return m_title; }
    Messages::Icon icon() const { return m_icon; }
    const char *what() const noexcept override { return m_what.constData(); }

    void show(Messages &messages = Messages::current()) const { messages.show(m_text, m_title, m_icon); }

private:
    QString m_text;
    QString m_field;
    QString m_title;
    Messages::Icon m_icon;
    QByteArray m_what;
};

} // namespace kovra
