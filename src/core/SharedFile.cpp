#include "core/SharedFile.h"

#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>

#include <vector>

namespace kovra {

QString userName(unsigned uid)
{
    std::vector<char> buf(16384);
    struct passwd pw {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(uid_t(uid), &pw, buf.data(), buf.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

namespace {

QString modeText(mode_t mode) { return QStringLiteral("mode %1").arg(mode & 07777, 4, 8, QLatin1Char('0')); }

// Who besides root and the folder's owner may have put `file` in `folder`,
// or may remove or rename it there. `entryOwner` owns what the folder holds
// under the name (a link, or the file itself). The folder's owner may
// replace anything in it, so what root or the folder's owner put there is
// the installation's own.
QString folderProblem(const QString &file, uid_t entryOwner, const QString &folder)
{
    struct stat d {};
    if (::stat(QFile::encodeName(folder).constData(), &d) != 0)
        return QString();
    if (entryOwner != 0 && entryOwner != d.st_uid) {
        const QString trusted = d.st_uid == 0 ? QStringLiteral("root")
                                              : QStringLiteral("root or %1, the folder's owner").arg(userName(d.st_uid));
        return QStringLiteral("%1 belongs to %2, not to %3: another user may have put it in its folder %4. Remove it, or "
                              "give it to %3 (chown %5 %1).")
            .arg(file, userName(entryOwner), trusted, folder, userName(d.st_uid));
    }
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
    uid_t entryOwner = f.st_uid;
    struct stat l {};
    if (link.isSymLink() && ::lstat(QFile::encodeName(path).constData(), &l) == 0)
        entryOwner = l.st_uid;
    QString problem = folderProblem(path, entryOwner, link.absolutePath());
    if (problem.isEmpty() && link.isSymLink())
        problem = folderProblem(link.canonicalFilePath(), f.st_uid, QFileInfo(link.canonicalFilePath()).absolutePath());
    return problem;
}

} // namespace kovra
