/*
 * Decides from the program's arguments whether a command runs on the terminal or the windows open,
 * and handles a display that cannot be reached. namesCommand() looks at the first argument alone;
 * runCommand() then either returns nothing, meaning the windows are to open, or carries the
 * command out and returns its exit code. For a windows start, notWindowsArguments() picks out what
 * the windows' library would not take. NoDisplaySaid swaps the library's message handler while it
 * lives and keeps the former one in a file-wide pointer that the handler passes ordinary messages
 * to.
 */
#include "app/CommandLine.h"

#include "app/DemoCompany.h"
#include "app/PasswordPrompt.h"
#include "app/ShellRules.h"
#include "app/Users.h"
#include "core/ProgramFolder.h"

#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace kovra::app {

namespace command_line {

bool isHelp(const QString &a)
{
    return a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("-help") || a == QLatin1String("-?");
}

bool isVersion(const QString &a) { return a == QLatin1String("--version") || a == QLatin1String("-version"); }

// Hands the code back so that a caller can print and return in one statement. The temporary stream
// flushes into the FILE when the statement ends.
int say(FILE *to, const QString &text, int code)
{
    QTextStream(to) << text;
    return code;
}

// Runs a command's work and turns its outcome into an exit code: the returned text goes to out
// with 0, an exception's message to err with 1. If make throws, nothing has been written to out,
// because its result is needed before the first write. Only exceptions derived from std::exception
// are caught.
int run(FILE *out, FILE *err, const std::function<QString()> &make)
{
    try {
        QTextStream(out) << make() << '\n';
        return 0;
    } catch (const std::exception &e) {
        QTextStream(err) << "kovra: " << e.what() << '\n';
        return 1;
    }
}

int createCompanyCommand(const QStringList &plain, bool demoDay, FILE *out, FILE *err)
{
    // The reference captures are sound because run() calls the lambda before this function
    // returns.
    return run(out, err, [&] {
        CompanySpec spec;
        spec.folder = programFolder();
        // Positions count the program's name as 0 and the command as 1, and --demo-day has already
        // been taken out. The caller has checked for four or five entries, so 2 and 3 exist; the
        // owner at 4 may be absent and then takes the default.
        spec.name = plain[2];
        spec.source = plain[3];
        spec.owner = plain.value(4, QStringLiteral("KOVRA")).toUpper();
        spec.demoDay = demoDay;
        // Empty when the variable is not set. The prompt below is attached only when standard
        // input is a terminal, so a run fed from a pipe or a script gets no question from here.
        spec.adminPassword = qEnvironmentVariable("KOVRA_ADMIN_PASSWORD");
        // never from the command line, where every user sees it while it runs
        if (::isatty(STDIN_FILENO))
            spec.askAdminPassword = [] {
                return askPasswordTwice(STDIN_FILENO, QStringLiteral("Password for the administrator ADMIN (%1): ").arg(passwordRuleHint()));
            };
        // Qt::endl flushes each waiting message at once, so it shows while the work is still going
        // on; the closing text comes through run().
        return createCompany(spec, [err](const QString &waiting) { QTextStream(err) << "kovra: " << waiting << Qt::endl; });
    });
}

// Written by NoDisplaySaid alone. It is a plain global because a Qt message handler is a bare
// function and cannot carry state of its own.
QtMessageHandler g_previous = nullptr;

void sayNoDisplay(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Everything short of fatal goes on to the former handler. The pointer can still be null for a
    // message that arrives after the handler is installed but before the constructor has stored
    // the result, hence the fallback.
    if (type != QtFatalMsg) {
        if (g_previous)
            g_previous(type, context, message);
        else
            QTextStream(stderr) << qFormatLogMessage(type, context, message) << '\n';
        return;
    }
    // The fatal message's own text is not examined: while this handler is installed, a fatal
    // message is told as a display failure.
    const QString display = qEnvironmentVariable("DISPLAY");
    QTextStream(stderr) << "kovra: the windows cannot open: "
                        << (display.isEmpty() ? QStringLiteral("no display is named (DISPLAY is not set)")
                                              : QStringLiteral("the display %1 cannot be reached").arg(display))
                        << ".\nStart the program in a desktop session, or with DISPLAY naming one. The commands that need "
                           "no display are listed by: kovra --help\n";
    // _Exit runs no destructors or exit handlers and need not flush the C streams, so both are
    // flushed first. Returning instead would let the library abort the process after a fatal
    // message.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

// The windows' library's own options (one dash or two), those that take the
// next argument as their value, and those given as name=value.
const QStringList kWindowFlags = {QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("sync"),
                                  QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("testability")};
// A name may stand in this list and the next: style, stylesheet and session are accepted both as
// "-style NAME" and as "-style=NAME".
const QStringList kWindowValues = {QStringLiteral("platform"),  QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
                                   QStringLiteral("plugin"),    QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
                                   QStringLiteral("qwindowtitle"), QStringLiteral("geometry"),        QStringLiteral("title"),
                                   QStringLiteral("icon"),      QStringLiteral("display"),            QStringLiteral("session"),
                                   QStringLiteral("style"),     QStringLiteral("stylesheet"),         QStringLiteral("name")};
const QStringList kWindowAssigned = {QStringLiteral("style"), QStringLiteral("stylesheet"), QStringLiteral("session"),
                                     QStringLiteral("qmljsdebugger"), QStringLiteral("dialogs"), QStringLiteral("fontengine")};

} // namespace command_line

using namespace command_line;

QString usageText()
{
    // Written by hand, so a change to the commands, the environment variables or the exit codes in
    // runCommand() has to be made here as well.
    return QStringLiteral(
               "Usage: kovra [QT-OPTIONS]\n"
               "       kovra --create-company NAME DATABASE [OWNER] [--demo-day]\n"
               "       kovra --create-demo-company FOLDER\n"
               "       kovra --help | --version\n"
               "\n"
               "Without a command the program opens its windows, on the display that DISPLAY names: the companies\n"
               "of the program folder's company list (dblist.dbl), then the login. The windows' library takes its\n"
               "own options (-platform, -style, ...).\n"
               "\n"
               "The commands need no display:\n"
               "  --create-company NAME DATABASE [OWNER] [--demo-day]\n"
               "        Makes the company NAME, or completes and upgrades it, and adds its line to the program\n"
               "        folder's dblist.dbl. DATABASE is a SQLite company file (name.db, in the program folder) or\n"
               "        a PostgreSQL database (postgres:///DATABASE through the server's socket, or\n"
               "        postgres://HOST:PORT/DATABASE), OWNER the company's schema owner (KOVRA when left out).\n"
               "        --demo-day adds the demo day: its masters, and its exchange files in day-16062025/.\n"
               "        The administrator ADMIN's password is taken from KOVRA_ADMIN_PASSWORD, else asked twice\n"
               "        on the terminal; never give it on the command line, which every user sees.\n"
               "  --create-demo-company FOLDER\n"
               "        Makes the demo company \"Kovra Demo Company\" (demo.db) in FOLDER, its administrator's\n"
               "        password taken from KOVRA_DEMO_PASSWORD.\n"
               "  -h, --help    Prints this text.\n"
               "  --version     Prints the program's version.\n"
               "\n"
               "Environment:\n"
               "  KOVRA_HOME       the program folder (dblist.dbl, db.ini, kovra.conf, report layouts, print\n"
               "                   batches); else the folder of the program itself\n"
               "  KOVRA_SETTINGS   a settings file to read in place of the program folder's kovra.conf\n"
               "  PGHOST, PGPORT   the PostgreSQL server's socket folder (or host) and port, as psql takes them\n"
               "\n"
               "Exit status: 0 done; 1 the command failed (said on the error output); 2 a command given wrongly.\n");
}

bool namesCommand(const QStringList &args)
{
    if (args.size() < 2)
        return false;
    const QString &first = args[1];
    // The bare prefix is deliberate in effect: a misspelt "--create-compny" still counts as a
    // command and ends in the usage text with code 2, instead of going on to the windows.
    return isHelp(first) || isVersion(first) || first.startsWith(QLatin1String("--create"));
}

std::optional<int> runCommand(const QStringList &args, FILE *out, FILE *err)
{
    if (!namesCommand(args))
        return std::nullopt;
    // The exact argument count matters: "kovra --help more" passes this test by and falls through
    // to the wrong-arguments answer at the end.
    if (args.size() == 2 && isHelp(args[1]))
        return say(out, usageText(), 0);
    if (args.size() == 2 && isVersion(args[1]))
        return say(out, QStringLiteral("kovra %1\n").arg(AppVersion()), 0);
    if (args.size() == 3 && args[1] == QLatin1String("--create-demo-company"))
        return run(out, err, [&] { return createDemoCompany(args[2], qEnvironmentVariable("KOVRA_DEMO_PASSWORD")); });
    QStringList plain = args;
    // The flag may stand anywhere after the command. "--create-company Acme --demo-day acme.db"
    // has five entries, and removing the flag leaves four, with the database back at position 3.
    const bool demoDay = plain.removeAll(QStringLiteral("--demo-day")) > 0;
    if ((plain.size() == 4 || plain.size() == 5) && plain[1] == QLatin1String("--create-company"))
        return createCompanyCommand(plain, demoDay, out, err);
    // Quotes args, not plain, so the user sees the line as typed, including any --demo-day.
    return say(err, QStringLiteral("kovra: wrong arguments: %1\n\n").arg(args.mid(1).join(QLatin1Char(' '))) + usageText(), 2);
}

QStringList notWindowsArguments(const QStringList &args)
{
    QStringList wrong;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // One or two leading dashes are dropped. An argument without a dash gives an empty name,
        // which no list holds, so it is reported as wrong unless an option before it has taken it
        // as its value.
        const QString name = a.startsWith(QLatin1String("--")) ? a.mid(2) : a.startsWith(QLatin1Char('-')) ? a.mid(1) : QString();
        if (kWindowFlags.contains(name))
            continue;
        // Skips the value unread. In "-platform offscreen --help" the second word is consumed and
        // "--help" is reported, since a command counts only in first place. An option that comes
        // last, with no value after it, is not accepted here.
        if (kWindowValues.contains(name) && i + 1 < args.size()) {
            ++i;
            continue;
        }
        // The test for '=' is needed because section() returns the whole text when there is none;
        // without it a trailing "-style" would pass.
        if (kWindowAssigned.contains(name.section(QLatin1Char('='), 0, 0)) && name.contains(QLatin1Char('=')))
            continue;
        wrong << a;
    }
    return wrong;
}

// Only one such object may live at a time: a second would store sayNoDisplay as its own former
// handler, and an ordinary message would then call itself without end.
NoDisplaySaid::NoDisplaySaid() { g_previous = qInstallMessageHandler(&sayNoDisplay); }

NoDisplaySaid::~NoDisplaySaid()
{
    // The former handler goes back before the pointer is cleared, so messages reach it directly
    // from then on.
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
}

} // namespace kovra::app
