#include "core/ProgramFolder.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kovra"));
    kovra::ui::MessageBoxes boxes;
    kovra::Messages::install(&boxes);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Kovra"));
    w.show();
    return app.exec();
}
