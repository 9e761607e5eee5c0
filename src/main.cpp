#include "app/forms/Main.h"
#include "ui/MessageBoxes.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kovra"));
    kovra::ui::MessageBoxes boxes;
    kovra::Messages::install(&boxes);
    kovra::app::Main w;
    w.showMaximized();
    return app.exec();
}
