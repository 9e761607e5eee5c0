#include "core/SharedFile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace kovra {

namespace {

QString modeText(mode_t mode) { return QStringLiteral("mode %1").arg(mode & 07777, 4, 8, QLatin1Char('0')); }

// Who besides its owner and root may remove or rename `file` in `folder`.
QString folderProblem(const QString &file, uid_t fileOwner, const QString &folder)
{
    struct stat d {};
    if (::stat(QFile::encodeName(folder).constData(), &d) != 0)
        return QString();
    if (d.st_uid != 0 && d.st_uid != fileOwner)
        return QStringLiteral("%1 can be removed and replaced by another user: its folder %2 belongs to someone else than the "
                              "file's owner and root.")
            .arg(file, folder);
    if (d.st_mode & S_ISVTX)
        return QString();
    const char *who = (d.st_mode & S_IWOTH) ? "every user" : (d.st_mode & S_IWGRP) ? "the members of its group" : nullptr;
    if (!who)
        return QString();
    return QStringLiteral("%1 can be removed and replaced by %2: its folder %3 lets them write there without the sticky bit "
                          "(%4). Set the folder's sticky bit (chmod +t %3).")
        .arg(file, QLatin1String(who), folder, modeText(d.st_mode));
}

} // namespace

QString sharedFileProblem(const QString &path)
{
    const QFileInfo link(path);
    struct stat f {};
    if (::stat(QFile::encodeName(path).constData(), &f) != 0)
        return QString();
    if (f.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("%1 may be written by %2 besides its owner (%3). Let its owner alone write it (chmod go-w %1).")
            .arg(path, QLatin1String((f.st_mode & S_IWOTH) ? "every user" : "the members of its group"), modeText(f.st_mode));
    if (link.isSymLink()) {
        struct stat l {};
        if (::lstat(QFile::encodeName(path).constData(), &l) == 0 && l.st_uid != 0 && l.st_uid != f.st_uid)
            return QStringLiteral("%1 can be replaced by another user: it is a link that belongs to someone else than its "
                                  "file's owner and root.")
                .arg(path);
    }
    QString problem = folderProblem(path, f.st_uid, link.absolutePath());
    if (problem.isEmpty() && link.isSymLink())
        problem = folderProblem(link.canonicalFilePath(), f.st_uid, QFileInfo(link.canonicalFilePath()).absolutePath());
    return problem;
}

} // namespace kovra
