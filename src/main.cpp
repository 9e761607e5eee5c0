#include "app/DemoCompany.h"
#include "app/Login.h"
#include "app/forms/Main.h"
#include "market/PositionMatch.h"
#include "schema/Schema.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>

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
    // The commands that run without a window (company set-up).
    if (argc >= 2 && qstrncmp(argv[1], "--create", 8) == 0) {
        QCoreApplication app(argc, argv);
        return kovra::app::runCommand(QCoreApplication::arguments()).value_or(2);
    }
    QApplication app(argc, argv);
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
