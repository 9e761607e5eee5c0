#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace kovra::app {

// How the program is used: its commands, and what opens the windows (what
// `kovra --help` prints).
QString usageText();

// The commands that run without a window, and so without a display:
//   --help, -h                                     the usage text
//   --version                                      the program's version
//   --create-demo-company FOLDER                   (password from KOVRA_DEMO_PASSWORD)
//   --create-company NAME SOURCE [OWNER] [--demo-day]
//                                                  (program folder KOVRA_HOME; the administrator's password from
//                                                  KOVRA_ADMIN_PASSWORD, else asked on the terminal)
// Nothing when the arguments (the program's name first) name no command, and
// the windows are to open; else the exit code (2 for a command given wrongly,
// its usage on the error output). What the command says goes to `out` and
// its errors to `err`.
std::optional<int> runCommand(const QStringList &arguments, FILE *out = stdout, FILE *err = stderr);
// The arguments name one of those commands.
bool namesCommand(const QStringList &arguments);
// The arguments of a start of the windows (the program's name first) that
// neither the program nor the windows' library takes ("--bogus"), to be
// refused as a wrong command before a display or a window is opened; empty
// when every one is the library's own (-platform NAME, -style=NAME, ...).
QStringList notWindowsArguments(const QStringList &arguments);

// While it lives, a display that the windows' library cannot reach (none
// named, or none answering) is said in a line of the program's own with the
// commands that need none, and ends the program with exit code 1, where the
// library aborted with its own advice to reinstall.
class NoDisplaySaid {
public:
    NoDisplaySaid();
    ~NoDisplaySaid();
    NoDisplaySaid(const NoDisplaySaid &) = delete;
    NoDisplaySaid &operator=(const NoDisplaySaid &) = delete;
};

} // namespace kovra::app
