#include "core/Messages.h"

#include <QDebug>

namespace kovra {

namespace {

// Until a window layer installs its boxes, messages go to the standard error.
class ConsoleMessages : public Messages {
public:
    void show(const QString &text, const QString &title, Icon) override
    {
        qWarning().noquote() << (title.isEmpty() ? QString() : title + QStringLiteral(": ")) + text;
    }
    bool ask(const QString &text, const QString &title) override
    {
        show(text, title, Icon::Question);
        return false;
    }
};

ConsoleMessages g_console;
Messages *g_current = nullptr;

} // namespace

Messages &Messages::current() { return g_current ? *g_current : g_console; }
void Messages::install(Messages *messages) { g_current = messages; }

void RecordingMessages::show(const QString &text, const QString &title, Icon icon)
{
    shown.append({text, title, icon, false});
}

bool RecordingMessages::ask(const QString &text, const QString &title)
{
    shown.append({text, title, Icon::Question, true});
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

QStringList RecordingMessages::texts() const
{
    QStringList out;
    for (const auto &s : shown)
        out << s.text;
    return out;
}

ScopedRecorder::ScopedRecorder() : m_previous(g_current) { Messages::install(this); }
ScopedRecorder::~ScopedRecorder() { Messages::install(m_previous); }

} // namespace kovra
