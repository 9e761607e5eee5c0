#include "core/ProgramFolder.h"

#include "core/DocumentFile.h"
#include "core/Settings.h"
#include "core/SharedFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// `name` in `folder`, a leading separator taken off.
QString fileIn(const QString &folder, const QString &name)
{
    QString n = name;
    while (n.startsWith(QLatin1Char('/')) || n.startsWith(QLatin1Char('\\')))
        n.remove(0, 1);
    return QDir(folder).filePath(n);
}

// The login of the running user as a folder name; its number when the
// system has no name for it, or a name that is no plain file name.
QString loginName(uid_t uid)
{
    const QString name = userName(uid);
    return pathPartProblem(name).isEmpty() ? name : QString::number(uid);
}

} // namespace

QString programFile(const QString &name) { return fileIn(programFolder(), name); }

bool isOwnFolder(const QString &folder)
{
    struct stat f {};
    return ::stat(QFile::encodeName(folder).constData(), &f) != 0 || f.st_uid == ::geteuid();
}

QString ownFolder(const QString &folder)
{
    const uid_t me = ::geteuid();
    if (isOwnFolder(folder))
        return folder;
    const QString own = QDir(folder).filePath(loginName(me));
    const QByteArray path = QFile::encodeName(own);
    // made without the set-group bit a shared folder passes on
    if (::mkdir(path.constData(), 0700) == 0) {
        ::chmod(path.constData(), 0700);
    } else if (const int error = errno; error != EEXIST) {
        throw DocumentError(QStringLiteral("The folder %1 for your own files cannot be made: %2")
                                .arg(own, QString::fromLocal8Bit(std::strerror(error))));
    }
    struct stat o {};
    const auto refuse = [&](const QString &why) {
        return DocumentError(QStringLiteral("The folder %1 for your own files cannot be used: %2").arg(own, why));
    };
    if (::lstat(path.constData(), &o) != 0) {
        const int error = errno;
        throw refuse(QString::fromLocal8Bit(std::strerror(error)));
    }
    if (!S_ISDIR(o.st_mode))
        throw refuse(QStringLiteral("it is not a folder"));
    if (o.st_uid != me)
        throw refuse(QStringLiteral("it belongs to another user"));
    if (o.st_mode & (S_IWGRP | S_IWOTH))
        throw refuse(QStringLiteral("others may write in it (mode %1); let its owner alone write it (chmod go-w %2)")
                         .arg(o.st_mode & 07777, 4, 8, QLatin1Char('0'))
                         .arg(own));
    return own;
}

QString workFolder() { return ownFolder(programFolder()); }

QString workFile(const QString &name) { return fileIn(workFolder(), name); }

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
