#include "app/DemoCompany.h"
#include "app/PasswordHash.h"
#include "app/forms/Main.h"
#include "market/PositionMatch.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>

int main(int argc, char **argv)
{
    // "--create-demo-company FOLDER": the newcomer's demo company, without a
    // window; the administrator's password comes from KOVRA_DEMO_PASSWORD.
    if (argc == 3 && qstrcmp(argv[1], "--create-demo-company") == 0) {
        QCoreApplication app(argc, argv);
        try {
            QTextStream(stdout) << kovra::app::createDemoCompany(QString::fromLocal8Bit(argv[2]),
                                                                 qEnvironmentVariable("KOVRA_DEMO_PASSWORD"))
                                << '\n';
            return 0;
        } catch (const std::exception &e) {
            QTextStream(stderr) << "kovra: " << e.what() << '\n';
            return 1;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kovra"));
    kovra::ui::MessageBoxes boxes;
    kovra::Messages::install(&boxes);
    // The position merger's gate checks the administrator's password as the login does.
    kovra::market::setPasswordVerifier(&kovra::app::verifyPassword);
    kovra::app::Main w;
    w.showMaximized();
    QTimer::singleShot(0, &w, &kovra::app::Main::startUp);
    return app.exec();
}
