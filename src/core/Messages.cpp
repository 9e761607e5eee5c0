/*
 * Routes what the program tells or asks the operator to one receiver for the whole process: the
 * installed object, or a console fallback when none is installed. Recorders take the receiver's
 * place, keeping each message with the number of transactions open at that moment, as counted by
 * the installed probe. Receiver and probe are held as plain pointers and are not owned here.
 */
#include "core/Messages.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <stdexcept>

namespace kovra {

namespace {

// Until a window layer installs its boxes, messages go to the standard error.
class ConsoleMessages : public Messages {
public:
    void show(const QString &text, const QString &title, Icon) override
    {
        qWarning().noquote() << (title.isEmpty() ? QString() : title + QStringLiteral(": ")) + text;
    }
    bool ask(const QString &text, const QString &title, Answers) override
    {
        show(text, title, Icon::Question);
        // Stands for No or Cancel: with nobody to answer, a question never counts as agreed to.
        return false;
    }
};

ConsoleMessages g_console;
Messages *g_current = nullptr;
int (*g_probe)() = nullptr;

} // namespace

Messages &Messages::current()
{
    // A run's work off the window's thread says what it does through its
    // steps and its outcome: a box it showed would be no window's, and a
    // question of it would hold its transaction.
    if (const QCoreApplication *app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread())
        throw std::logic_error("A run's work off the window's thread spoke to the operator: its window speaks for it");
    return g_current ? *g_current : g_console;
}
void Messages::install(Messages *messages) { g_current = messages; }
void Messages::setTransactionProbe(int (*probe)()) { g_probe = probe; }
int Messages::openTransactions() { return g_probe ? g_probe() : 0; }

Messages::Withdraw Messages::askMeanwhile(const QString &text, const QString &title, std::function<void(bool)>)
{
    // Only shows the question and drops the callback, so a caller must be able to go on without an
    // answer.
    show(text, title, Icon::Question);
    return [] {};
}

void RecordingMessages::show(const QString &text, const QString &title, Icon icon)
{
    shown.append({text, title, icon, false, openTransactions()});
}

bool RecordingMessages::ask(const QString &text, const QString &title, Answers buttons)
{
    shown.append({text, title, Icon::Question, true, openTransactions(), buttons});
    // Answers are taken from the front; once the queue is empty each question gets defaultAnswer.
    // With {false} queued and the default left at true, the first question gets No and the second
    // Yes.
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

Messages::Withdraw RecordingMessages::askMeanwhile(const QString &text, const QString &title, std::function<void(bool)> answered)
{
    Shown s{text, title, Icon::Question, true, openTransactions()};
    s.meanwhile = true;
    shown.append(s);
    // The callback runs before this returns, so the caller does not yet hold the withdrawing
    // function, which has nothing left to do.
    answered(answers.isEmpty() ? defaultAnswer : answers.takeFirst());
    return [] {};
}

void RecordingMessages::showUntilRead(const QString &text, const QString &title)
{
    Shown s{text, title, Icon::Information, false, openTransactions()};
    s.untilRead = true;
    shown.append(s);
}

QStringList RecordingMessages::texts() const
{
    QStringList out;
    for (const auto &s : shown)
        out << s.text;
    return out;
}

QStringList RecordingMessages::shownInsideTransaction() const
{
    QStringList out;
    for (const auto &s : shown)
        if (s.openTransactions > 0 && !s.meanwhile)
            out << s.text;
    return out;
}

// The old pointer is read before this one replaces it, and may be null (the console). Nested
// recorders must end in reverse order, or one already destroyed would be installed again.
ScopedRecorder::ScopedRecorder() : m_previous(g_current) { Messages::install(this); }
ScopedRecorder::~ScopedRecorder() { Messages::install(m_previous); }

} // namespace kovra
