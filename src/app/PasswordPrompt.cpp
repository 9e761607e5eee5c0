/*
 * Reads a new password from a terminal twice without showing it and returns it only when both
 * lines agree. Prompts go out through the same descriptor the answer comes in on, and each line
 * saves, changes and restores the terminal mode on its own.
 */
#include "app/PasswordPrompt.h"

#include <QByteArray>

#include <cerrno>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace kovra::app {

namespace {

void say(int out, const QByteArray &text)
{
    // write() may take only part of the text, so the loop goes on from what was written.
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t n = ::write(out, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

// One line typed with the terminal's echo off; the echo comes back on,
// whatever happens meanwhile.
QByteArray hiddenLine(int in, const QByteArray &prompt)
{
    termios shown {};
    if (::tcgetattr(in, &shown) != 0)
        throw std::runtime_error("no terminal to ask the password on");
    termios hidden = shown;
    hidden.c_lflag &= ~tcflag_t(ECHO);
    // ECHONL still shows the line break of the Enter key, so the next prompt starts on a new line.
    hidden.c_lflag |= ECHONL;
    if (::tcsetattr(in, TCSAFLUSH, &hidden) != 0)
        throw std::runtime_error("the terminal's echo cannot be turned off to ask the password");
    struct Restore {
        int fd;
        termios mode;
        // TCSAFLUSH discards input typed but not yet read, here and when the echo goes off.
        ~Restore() { ::tcsetattr(fd, TCSAFLUSH, &mode); }
    } restore{in, shown};
    say(in, prompt);
    QByteArray line;
    for (char c = 0;;) {
        const ssize_t n = ::read(in, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        if (c != '\r')
            line.append(c);
    }
    return line;
}

} // namespace

QString askPasswordTwice(int in, const QString &prompt)
{
    if (!::isatty(in))
        throw std::runtime_error("no terminal to ask the password on");
    const QByteArray first = hiddenLine(in, prompt.toLocal8Bit());
    if (first.isEmpty())
        throw std::runtime_error("No password was typed");
    const QByteArray second = hiddenLine(in, QByteArrayLiteral("The same again: "));
    if (second != first)
        throw std::runtime_error("The two passwords typed differ");
    return QString::fromLocal8Bit(first);
}

} // namespace kovra::app
