#include "app/CommandLine.h"
#include "app/Login.h"
#include "app/forms/Main.h"
#include "market/PositionMatch.h"
#include "schema/Schema.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>

#include <optional>

int main(int argc, char **argv)
{
    // A table or column declared twice is a fault of the program itself: it
    // stops here, before any company is opened.
    try {
        kovra::schema::fullCatalogue();
    } catch (const std::exception &e) {
        QTextStream(stderr) << "kovra: " << e.what() << '\n';
        return 1;
    }
    // The commands that run without a window, and so without a display
    // (--help, --version, the company set-up).
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    if (kovra::app::namesCommand(given)) {
        QCoreApplication app(argc, argv);
        return kovra::app::runCommand(QCoreApplication::arguments()).value_or(2);
    }
    // What neither the program nor the windows' library takes is refused
    // before a display is looked for: it exited 1 after trying to open the windows.
    if (const QStringList wrong = kovra::app::notWindowsArguments(given); !wrong.isEmpty()) {
        QTextStream(stderr) << "kovra: wrong arguments: " << wrong.join(QLatin1Char(' ')) << "\n\n" << kovra::app::usageText();
        return 2;
    }
    std::optional<kovra::app::NoDisplaySaid> noDisplay(std::in_place);
    QApplication app(argc, argv);
    noDisplay.reset();
    // (and what the library left of its own options)
    if (argc > 1) {
        QStringList left;
        for (int i = 1; i < argc; ++i)
            left << QString::fromLocal8Bit(argv[i]);
        QTextStream(stderr) << "kovra: wrong arguments: " << left.join(QLatin1Char(' ')) << "\n\n" << kovra::app::usageText();
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("Kovra"));
    kovra::ui::MessageBoxes boxes;
    kovra::Messages::install(&boxes);
    // The position merger's gate checks the administrator's password as the login does.
    kovra::market::setPasswordVerifier(&kovra::app::administratorPasswordMatches);
    kovra::app::Main w;
    w.showMaximized();
    QTimer::singleShot(0, &w, &kovra::app::Main::startUp);
    return app.exec();
}
