#include "core/ProgramFolder.h"

#include "core/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace kovra {

QString programFolder()
{
    const QString home = qEnvironmentVariable("KOVRA_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString programFile(const QString &name)
{
    QString n = name;
    while (n.startsWith(QLatin1Char('/')) || n.startsWith(QLatin1Char('\\')))
        n.remove(0, 1);
    return QDir(programFolder()).filePath(n);
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

QString exportFolder(const QString &company)
{
    const QString folder = Settings::value(QStringLiteral("ExportFolder"), company);
    return folder.isEmpty() ? documentsFolder() : folder;
}

} // namespace kovra
