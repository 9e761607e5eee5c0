/*
 * Decides where the program finds its own files and where a run may write, by comparing a folder's
 * owner with the effective user id at the moment of the call. programFolder gives the base;
 * workFolder passes it through ownFolder, which may put a private folder below it, and
 * companyWorkFolder goes one level further for a company. Asking for a work path can therefore
 * make folders on disk and throw DocumentError, while programFile and companyFolder only build a
 * path. makeSharedRunFolders is a separate route, for the folders that all operators write in, and
 * works from the top folder down.
 */
#include "core/ProgramFolder.h"

#include "core/DocumentFile.h"
#include "core/Settings.h"
#include "core/SharedFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra {

QString programFolder()
{
    // An empty KOVRA_HOME counts as unset. A relative one is resolved against the current folder
    // of the moment.
    const QString home = qEnvironmentVariable("KOVRA_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    // Qt knows the executable's folder only once an application object exists. A call made before
    // that gets the current folder, so it may differ from a later one.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

namespace {

// `name` in `folder`, a leading separator taken off.
QString fileIn(const QString &folder, const QString &name)
{
    QString n = name;
    // QDir::filePath returns an absolute name as it is and drops the folder, so "/db.ini" must
    // become "db.ini" to land in `folder`.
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
    // A stat that fails counts as own, so ownFolder hands a missing folder back unchanged instead
    // of trying to make a subfolder in it.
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
        // EEXIST does not come here: what already stands under the name may be the folder of an
        // earlier run or something else, and the checks below decide which.
        throw DocumentError(QStringLiteral("The folder %1 for your own files cannot be made: %2")
                                .arg(own, QString::fromLocal8Bit(std::strerror(error))));
    }
    struct stat o {}, shared {};
    const auto refuse = [&](const QString &why) {
        return DocumentError(QStringLiteral("The folder %1 for your own files cannot be used: %2").arg(own, why));
    };
    // lstat looks at the entry itself. With stat, a link leading to a folder of the operator's
    // would pass the folder and owner tests below.
    if (::lstat(path.constData(), &o) != 0) {
        const int error = errno;
        throw refuse(QString::fromLocal8Bit(std::strerror(error)));
    }
    // Who may take what stands there away: its owner, and in a sticky
    // folder only root and the folder's owner besides.
    const bool found = ::stat(QFile::encodeName(folder).constData(), &shared) == 0;
    // When one user owns both the shared folder and the entry, or the shared folder cannot be
    // read, "root" is enough, since the text below names the entry's owner anyway.
    const QString keepers = found && shared.st_uid != o.st_uid ? folderKeepers(shared.st_uid, folder) : QStringLiteral("root");
    const QString owner = userName(o.st_uid);
    if (!S_ISDIR(o.st_mode) || o.st_uid != me) {
        const QString what = !S_ISDIR(o.st_mode) ? QStringLiteral("it is not a folder but a %1 of %2").arg(S_ISLNK(o.st_mode) ? "link" : "file", owner)
                                                 : QStringLiteral("it belongs to %1").arg(owner);
        const QString who = o.st_uid == me      ? QStringLiteral("Move it aside")
                            : keepers == QLatin1String("root") ? QStringLiteral("Ask %1 or root to move it aside").arg(owner)
                                                 : QStringLiteral("Ask %1, %2, to move it aside").arg(owner, keepers);
        // For an entry /srv/kovra/ravi owned by anna, the command reads "mv /srv/kovra/ravi
        // /srv/kovra/ravi.anna"; when the operator owns it, the suffix is "old".
        throw refuse(QStringLiteral("%1. %2 (mv %3 %3.%4); the program then makes the folder again for you alone.")
                         .arg(what, who, own, o.st_uid == me ? QStringLiteral("old") : owner));
    }
    // Only the write bits of group and others count: 0755 passes, 0775 is refused and shown as
    // "0775".
    if (o.st_mode & (S_IWGRP | S_IWOTH))
        throw refuse(QStringLiteral("others may write in it (mode %1); let its owner alone write it (chmod go-w %2)")
                         .arg(o.st_mode & 07777, 4, 8, QLatin1Char('0'))
                         .arg(own));
    return own;
}

namespace {

// A set-group folder that its group may write.
bool sharedThroughGroup(const QString &folder)
{
    struct stat st {};
    // Both bits are needed: 02775 counts as shared, 02755 and 0775 do not, nor does a folder that
    // stat cannot read.
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && (st.st_mode & S_ISGID) && (st.st_mode & S_IWGRP);
}

} // namespace

void makeOwnersFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // absolutePath() is the parent of `path`; the parent's mode, not that of `path`, decides how
    // the folder is made.
    const bool shared = sharedThroughGroup(QFileInfo(path).absolutePath());
    // In a shared folder the new one starts closed at 0700 and is opened to the group only at the
    // end, after its owner has been checked. Elsewhere the umask trims 0777.
    if (::mkdir(name.constData(), shared ? 0700 : 0777) != 0 && errno != EEXIST) {
        const int error = errno;
        throw DocumentError(QStringLiteral("The folder %1 cannot be made: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw DocumentError(QStringLiteral("%1 is not a folder: move it aside and run this command again").arg(path));
    const uid_t me = ::geteuid();
    // A folder that was already there may be anyone's; only the caller's own or root's goes on.
    if (st.st_uid != me && st.st_uid != 0)
        throw DocumentError(QStringLiteral("The folder %1 belongs to %2, not to %3 or root: %2 could remove or replace the "
                                           "files the operators' runs put in it. Move it aside (as root: mv %1 %1.%2) and "
                                           "run this command again.")
                                .arg(path, userName(st.st_uid), userName(me)));
    // Root's own folder is root's to mend: one that its group or everyone
    // may write without the sticky bit would let any operator remove or
    // replace the others' files.
    if (st.st_uid != me && !(st.st_mode & S_ISVTX) && (st.st_mode & (S_IWGRP | S_IWOTH)))
        throw DocumentError(QStringLiteral("The folder %1 lets %2 remove and replace the files the operators' runs put in it: it is "
                                           "root's, and %3 may write there without the sticky bit (mode %4). As root: chmod +t %1, "
                                           "then run this command again.")
                                .arg(path,
                                     (st.st_mode & S_IWOTH) ? QStringLiteral("every user") : QStringLiteral("the members of its group"),
                                     (st.st_mode & S_IWOTH) ? QStringLiteral("everyone") : QStringLiteral("its group"))
                                .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
    // 03770 is sticky (1000) plus set-group (2000) plus full rights for owner and group. It needs
    // a chmod because the umask cuts the mode given to mkdir. A folder found from an earlier run
    // is brought back to this mode too, but root's folder is left alone when another user runs
    // this.
    if (shared && st.st_uid == me && ::chmod(name.constData(), 03770) != 0) {
        const int error = errno;
        throw DocumentError(QStringLiteral("The permissions of %1 cannot be set: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
}

void makeSharedRunFolders(const QString &folder, const QString &company)
{
    if (!sharedThroughGroup(folder))
        return;
    for (const QString &name : {RejectListFolder, PenaltyLetterFolder}) {
        const QString shared = QDir(folder).filePath(name);
        // The parent must come first: mkdir makes one level only, and the set-group and
        // group-write bits put on `shared` here are what make the company's folder below it count
        // as shared in its turn.
        makeOwnersFolder(shared);
        if (!company.isEmpty())
            makeOwnersFolder(companyFolder(shared, company));
    }
}

QString workFolder() { return ownFolder(programFolder()); }

QString workFile(const QString &name) { return fileIn(workFolder(), name); }

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

// The steps build on each other: "../Foo" becomes ".._Foo" when the separators go, then "__Foo"
// when the double dot goes. The length is measured in encoded bytes, not characters: 100 letters
// of three bytes each are cut to 66, which is 198 bytes.
QString companyFolderName(const QString &listedName, const QString &owner)
{
    QString name;
    for (const QChar c : listedName.trimmed())
        name += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control || c.unicode() == 0)
                    ? QLatin1Char('_')
                    : c;
    name.replace(QLatin1String(".."), QLatin1String("_"));
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    // a name a file system takes whole (255 bytes)
    while (QFile::encodeName(name).size() > 200)
        name.chop(1);
    // Cutting the name may have left a blank at its end.
    name = name.trimmed();
    // The owner's name must pass the same test. If it fails too, the result is empty, which
    // companyFolder and companyWorkFolder take as no company.
    if (!pathPartProblem(name).isEmpty() || name.isEmpty())
        name = pathPartProblem(owner.trimmed()).isEmpty() ? owner.trimmed() : QString();
    return name;
}

QString companyFolder(const QString &folder, const QString &company)
{
    return company.isEmpty() ? folder : QDir(folder).filePath(checkedPathPart(company, QStringLiteral("company's folder")));
}

QString exportFolder(const QString &settings, const QString &company)
{
    const QString folder = Settings::value(QStringLiteral("ExportFolder"), settings);
    // `settings` picks the section to read and `company` names the folder; a configured
    // ExportFolder gets no company folder added.
    return folder.isEmpty() ? companyFolder(documentsFolder(), company) : folder;
}

QString companyWorkFolder(const QString &company)
{
    const QString work = workFolder();
    // workFolder() has already run, so the operator's own folder may be made even when no company
    // is given.
    return company.isEmpty() ? work : makeDocumentFolder(work, {checkedPathPart(company, QStringLiteral("company's folder"))});
}

} // namespace kovra
