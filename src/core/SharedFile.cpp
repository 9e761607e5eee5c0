/*
 * Judges from owners, modes and links whether another user could have written, or could replace, a
 * file or folder the program is about to use. Most functions return a text for the operator, and
 * an empty string means no objection, which is also the answer when the path cannot be read. Two
 * sets of accepted owners are in use: root and the owner of the folder at hand for shared files,
 * and root, the running user and the program folder's owner for documents. Nothing is changed on
 * disk; the texts carry the command that mends the matter.
 */
#include "core/SharedFile.h"

#include "core/PlainFile.h"
#include "core/ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace kovra {

QString userName(unsigned uid)
{
    std::vector<char> buf(16384);
    struct passwd pw {};
    struct passwd *found = nullptr;
    // A failed lookup and a uid without an entry both end in the number, so messages and folder
    // names have something to show.
    if (::getpwuid_r(uid_t(uid), &pw, buf.data(), buf.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

namespace {

// The mask drops the file type bits: a regular file's 0100664 reads "mode 0664".
QString modeText(mode_t mode) { return QStringLiteral("mode %1").arg(mode & 07777, 4, 8, QLatin1Char('0')); }

// Who besides root and the folder's owner may have put `file` in `folder`.
// `entryOwner` owns what the folder holds under the name (a link, or the
// file itself). The folder's owner may replace anything in it, so what root
// or the folder's owner put there is the installation's own.
QString ownerProblem(const QString &file, uid_t entryOwner, const QString &folder)
{
    struct stat d {};
    // Also no objection when the folder cannot be read, as there is then no owner to compare with.
    if (::stat(QFile::encodeName(folder).constData(), &d) != 0 || entryOwner == 0 || entryOwner == d.st_uid)
        return QString();
    const QString trusted = d.st_uid == 0 ? QStringLiteral("root") : QStringLiteral("root or %1, the folder's owner").arg(userName(d.st_uid));
    // %3 is the whole phrase, such as "root or anna, the folder's owner", while %5 is the bare
    // login that chown needs.
    return QStringLiteral("%1 belongs to %2, not to %3: another user may have put it in its folder %4. Remove it, or "
                          "give it to %3 (chown %5 %1).")
        .arg(file, userName(entryOwner), trusted, folder, userName(d.st_uid));
}

// The sticky bit makes no difference here: it stops others from removing entries, not from adding
// their own.
bool othersMayWrite(const struct stat &folder) { return folder.st_mode & (S_IWGRP | S_IWOTH); }

// Why the entry `path` of the folder `parent` (whose state is `d`) lets
// another user than `me`, root and the parent's owner remove or replace what
// is put in it; empty when it does not.
QString foreignEntryProblem(const QString &path, const QString &parent, const struct stat &d, uid_t me)
{
    // `d` is the parent's state, so the parent's owner is accepted for entries directly in it, not
    // further down.
    const auto trusted = [&](uid_t uid) { return uid == 0 || uid == me || uid == d.st_uid; };
    struct stat l {};
    if (::lstat(QFile::encodeName(path).constData(), &l) != 0)
        return QString(); // not there: nothing of anyone's to use
    uid_t owner = l.st_uid;
    struct stat t {};
    // Only an accepted owner's link is followed. A link of another user is judged by that user,
    // wherever it leads, since they can point it elsewhere. A link that leads nowhere keeps its
    // own owner and passes.
    if (trusted(owner) && S_ISLNK(l.st_mode) && ::stat(QFile::encodeName(path).constData(), &t) == 0)
        owner = t.st_uid; // a link of the installation's: what it leads to
    if (trusted(owner))
        return QString();
    const QString keeper = d.st_uid == 0 ? QStringLiteral("root") : userName(d.st_uid);
    return QStringLiteral("The folder %1 is not used: it belongs to %2, not to %3, and lies in %4, which others may write in, so "
                          "%2 may remove or replace any file put in it. Move it aside (%5 may: mv %1 %1.%2), then let %6 make "
                          "it again (in the program folder the owner's command kovra --create-company makes the folders the "
                          "runs share).")
        .arg(path, userName(owner), folderKeepers(d.st_uid, parent), parent,
             d.st_uid == 0 ? QStringLiteral("root") : QStringLiteral("root or %1").arg(keeper), keeper);
}

} // namespace

QString unstickyFolderProblem(const QString &file, const QString &folder)
{
    struct stat d {};
    // With the sticky bit set, group or public write rights do not let others remove the file, so
    // the mode needs no further look.
    if (::stat(QFile::encodeName(folder).constData(), &d) != 0 || (d.st_mode & S_ISVTX))
        return QString();
    // The wider group is named first: 0777 gives "every user", 0775 the group's members, 0755
    // nobody.
    const char *who = (d.st_mode & S_IWOTH) ? "every user" : (d.st_mode & S_IWGRP) ? "the members of its group" : nullptr;
    if (!who)
        return QString();
    return QStringLiteral("%1 can be removed and replaced by %2: its folder %3 lets them write there without the sticky bit "
                          "(%4). Set the folder's sticky bit (chmod +t %3).")
        .arg(file, QLatin1String(who), folder, modeText(d.st_mode));
}

unsigned installationOwner()
{
    struct stat st {};
    // Falling back to 0 adds nobody to the accepted owners, because trustedOwner takes root in any
    // case.
    if (::stat(QFile::encodeName(programFolder()).constData(), &st) != 0)
        return 0;
    return unsigned(st.st_uid);
}

// With `me` 1000 and `installation` 900, the owners 0, 900 and 1000 are accepted and 1001 is not.
bool trustedOwner(unsigned owner, unsigned me, unsigned installation) { return owner == me || owner == 0 || owner == installation; }

bool writtenByAnotherUser(unsigned fileOwner, unsigned me, unsigned folderOwner, unsigned installation)
{
    // Either owner is enough: whoever owns the folder can replace a file in it, even one that
    // belongs to the running user.
    return !trustedOwner(fileOwner, me, installation) || !trustedOwner(folderOwner, me, installation);
}

QString anotherWriterOf(const QString &path)
{
    // The file and the folder that hold the bytes read, whatever links lead there.
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString folder = QFileInfo(real).path();
    struct stat f {}, d {};
    // canonicalFilePath() is empty for a missing file. That test stands first, so the folder
    // derived from an empty path is not used.
    if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &f) != 0
        || ::stat(QFile::encodeName(folder).constData(), &d) != 0)
        return QString();
    const unsigned me = ::geteuid();
    const unsigned installation = installationOwner();
    if (!writtenByAnotherUser(f.st_uid, me, d.st_uid, installation))
        return QString();
    const QString written = QStringLiteral("written by %1 at %2")
                                .arg(userName(f.st_uid), QDateTime::fromSecsSinceEpoch(f.st_mtime).toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")));
    const QString held = QStringLiteral("%1, a folder of %2's, who may have put it there").arg(folder, userName(d.st_uid));
    // At least one of the two owners is foreign from here on. A good folder means the file is the
    // foreign one; next comes a good file in a foreign folder; after that both are foreign, first
    // with one owner and then with two.
    if (trustedOwner(d.st_uid, me, installation))
        return QStringLiteral("The file is not yours: it was %1.").arg(written);
    if (trustedOwner(f.st_uid, me, installation))
        return QStringLiteral("The file lies in %1: it was %2.").arg(held, written);
    if (f.st_uid == d.st_uid)
        return QStringLiteral("The file is not yours: it was %1 in %2, a folder of %3's.").arg(written, folder, userName(d.st_uid));
    return QStringLiteral("The file is not yours: it was %1. It lies in %2.").arg(written, held);
}

QString untrustedFolderProblem(const QString &what, const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return QString();
    // The part of the path that exists, as resolved through links: the
    // folders a document written there would lie in.
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Climbs to the nearest folder that exists: for /data/bills/may with only /data there, it
    // stops at /data. The root is its own parent, which ends the loop.
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    const QString real = QFileInfo(existing).canonicalFilePath();
    if (real.isEmpty())
        return QString();
    QStringList chain;
    // Prepending puts the outermost folder first: /srv/docs gives "/", "/srv", "/srv/docs". The
    // loop below thus reports the highest foreign folder, whose owner controls all that lies under
    // it.
    for (QString p = real;; p = QFileInfo(p).path()) {
        chain.prepend(p);
        if (QFileInfo(p).path() == p)
            break;
    }
    const unsigned me = ::geteuid();
    const unsigned installation = installationOwner();
    for (const QString &p : std::as_const(chain)) {
        struct stat st {};
        // Only ownership is judged here, not the mode, and a folder that stat cannot read is
        // passed over.
        if (::stat(QFile::encodeName(p).constData(), &st) != 0 || trustedOwner(st.st_uid, me, installation))
            continue;
        const QString owner = userName(st.st_uid);
        // When the program folder belongs to the running user or to root, naming its owner as a
        // third party would repeat one already in the phrase.
        const QString trusted = installation == me || installation == 0
                                    ? QStringLiteral("you or root")
                                    : QStringLiteral("you, root or %1, the installation's owner").arg(userName(installation));
        const QString yours = installation == me || installation == 0 ? QStringLiteral("yours or root's")
                                                                      : QStringLiteral("yours, root's or %1's").arg(userName(installation));
        return QStringLiteral("The clients' documents are not written in %1 %2: the folder %3 belongs to %4, not to %5, and %4 may "
                              "remove or replace any document put in it. Name a folder of %6.")
            .arg(what, folder, p, owner, trusted, yours);
    }
    return QString();
}

QString folderKeepers(unsigned folderOwner, const QString &folder)
{
    return folderOwner == 0 ? QStringLiteral("root") : QStringLiteral("root or %1, the owner of %2").arg(userName(folderOwner), folder);
}

QString foreignFolderProblem(const QString &folder)
{
    const uid_t me = ::geteuid();
    // For root the answer is empty without a look at the disk.
    if (me == 0)
        return QString();
    // From the top down: the outermost folder of another is the one to move aside.
    QStringList chain;
    // cleanPath tidies the path but does not resolve links, so each link stays in the chain as an
    // entry that foreignEntryProblem can judge by its own owner. The root itself is left out,
    // having no parent to be placed in.
    for (QString p = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());; p = QFileInfo(p).path()) {
        if (QFileInfo(p).path() == p)
            break;
        chain.prepend(p);
    }
    for (const QString &entry : std::as_const(chain)) {
        const QString parent = QFileInfo(entry).path();
        struct stat d {};
        // An entry matters only where someone else could have put it: a parent of the running
        // user's, or one that its owner alone may write, is skipped.
        if (::stat(QFile::encodeName(parent).constData(), &d) != 0 || d.st_uid == me || !othersMayWrite(d))
            continue;
        if (QString problem = foreignEntryProblem(entry, parent, d, me); !problem.isEmpty())
            return problem;
    }
    return QString();
}

QString sharedFileProblem(const QString &path)
{
    const QFileInfo link(path);
    struct stat f {};
    // stat follows links, so a missing file and a link that leads nowhere both end here without a
    // problem.
    if (::stat(QFile::encodeName(path).constData(), &f) != 0)
        return QString();
    // What stands there and whose it is, before how it may be written: a
    // FIFO or a folder is no file to read, and only its owner changes its mode.
    if (!S_ISREG(f.st_mode))
        if (auto refusal = plainEntryRefusal(path))
            return refusal->text();
    // For a link, the entry in the folder is the link itself, so its owner is the one to compare
    // with the folder's owner; the file it leads to is checked in its own folder below.
    uid_t entryOwner = f.st_uid;
    struct stat l {};
    if (link.isSymLink() && ::lstat(QFile::encodeName(path).constData(), &l) == 0)
        entryOwner = l.st_uid;
    const QString target = link.isSymLink() ? link.canonicalFilePath() : QString();
    // The checks run in order and the first problem found is the one returned: owners, then the
    // file's mode, then the folders' sticky bits. For a link, both the folder holding it and the
    // folder of its target are examined.
    QString problem = ownerProblem(path, entryOwner, link.absolutePath());
    if (problem.isEmpty() && !target.isEmpty())
        problem = ownerProblem(target, f.st_uid, QFileInfo(target).absolutePath());
    // f comes from stat, so behind a link this is the target's mode: 0644 passes, 0664 names the
    // group, 0666 every user.
    if (problem.isEmpty() && (f.st_mode & (S_IWGRP | S_IWOTH)))
        problem = QStringLiteral("%1 may be written by %2 besides its owner (%3). Let its owner alone write it (chmod go-w %1).")
                      .arg(path, QLatin1String((f.st_mode & S_IWOTH) ? "every user" : "the members of its group"), modeText(f.st_mode));
    if (problem.isEmpty())
        problem = unstickyFolderProblem(path, link.absolutePath());
    if (problem.isEmpty() && !target.isEmpty())
        problem = unstickyFolderProblem(target, QFileInfo(target).absolutePath());
    return problem;
}

} // namespace kovra
