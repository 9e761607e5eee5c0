/*
 * Opens, makes and names files so that the entry standing at a path is judged before its contents
 * are used. openPlainFile() sends each use to its own helper; PlainFile and readPlainFile() go
 * through it, while TemporaryFile goes through createUniqueFile(). Results travel as a PlainOpen:
 * a descriptor, an errno value, or a FileRefusal that keeps entry, mend and reader's words apart
 * so that its text can be composed again with an outcome. A descriptor returned belongs to the
 * caller until a QFile takes it over with AutoCloseHandle.
 */
#include "core/PlainFile.h"

#include "core/SharedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra {

// (named: the folder's sources are built as one)
namespace plainfile_detail {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return QStringLiteral("a file");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    // Only a mode taken with lstat can be a link; stat gives the mode of what the link leads to.
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    return QStringLiteral("an entry");
}

QString ownerOf(uid_t uid) { return uid == ::geteuid() ? QStringLiteral("yours") : userName(uid) + QStringLiteral("'s"); }

// "a FIFO of anita's"
QString describe(const struct stat &st) { return kindOf(st.st_mode) + QStringLiteral(" of ") + ownerOf(st.st_uid); }

QString folderOf(const QString &path) { return QFileInfo(path).absolutePath(); }

// Who may take away the entry `path` that belongs to `owner`, and the words
// that say so.
QString removalMend(const QString &path, uid_t owner)
{
    if (owner == ::geteuid())
        return QStringLiteral("remove it");
    if (owner == 0)
        return QStringLiteral("ask root to remove it");
    struct stat d {};
    const QString folder = folderOf(path);
    // Root alone is named when the folder cannot be looked at, or when it belongs to the entry's
    // owner, who is named already. An entry of user 1001 in a folder of user 1001 gives "ask
    // <name> (or root) to remove it"; in a folder of user 1002 folderKeepers() supplies the words
    // in brackets.
    const QString keepers = ::stat(native(folder).constData(), &d) != 0 ? QStringLiteral("root")
                            : d.st_uid == owner                        ? QStringLiteral("root")
                                                                       : folderKeepers(d.st_uid, folder);
    return QStringLiteral("ask %1 (or %2) to remove it").arg(userName(owner), keepers);
}

FileRefusal notAFile(const QString &path, const struct stat &st)
{
    return FileRefusal(path, QStringLiteral("%1 is %2, not a file").arg(path, describe(st)), removalMend(path, st.st_uid));
}

// What stands where a file was to be made, and is not the operator's own file.
FileRefusal taken(const QString &path, const struct stat &st)
{
    // Arises where a new file must be made: there even the operator's own plain file stands in the
    // way.
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        return FileRefusal(path, QStringLiteral("%1 is there already").arg(path), QStringLiteral("remove it, or choose another name"));
    if (S_ISREG(st.st_mode))
        return FileRefusal(path, QStringLiteral("%1 is a file of %2, not yours").arg(path, ownerOf(st.st_uid)),
                           removalMend(path, st.st_uid));
    return notAFile(path, st);
}

bool trusted(uid_t uid)
{
    const uid_t me = ::geteuid();
    return uid == me || uid == 0 || uid == installationOwner();
}

// A link is followed only when no other user may have made it or may
// change where it leads: it is the operator's, root's or the installation
// owner's, and so is the folder it lies in.
std::optional<FileRefusal> linkRefusal(const QString &path, const struct stat &link)
{
    if (!trusted(link.st_uid))
        return FileRefusal(path,
                           QStringLiteral("%1 is a link of %2, which is not followed (it may lead to a file of another's)")
                               .arg(path, ownerOf(link.st_uid)),
                           removalMend(path, link.st_uid));
    const QString folder = folderOf(path);
    struct stat d {};
    // This is stat and not lstat, so a folder reached through a link is judged by the owner of the
    // real folder.
    if (::stat(native(folder).constData(), &d) == 0 && !trusted(d.st_uid))
        return FileRefusal(path,
                           QStringLiteral("%1 is a link in %2, a folder of %3, who may change where it leads: it is not followed")
                               .arg(path, folder, ownerOf(d.st_uid)),
                           QStringLiteral("name the file it leads to by its own name"));
    return std::nullopt;
}

PlainOpen failed(int error)
{
    PlainOpen out;
    out.error = error;
    return out;
}

// EPERM accompanies a refusal for the kind or owner of an entry; ENOENT is passed instead when
// there is nothing to read.
PlainOpen refused(FileRefusal refusal, int error = EPERM)
{
    PlainOpen out;
    out.error = error;
    out.refusal = std::move(refusal);
    return out;
}

// Nothing stands at the name given to be read, or a folder on its way is none.
bool isMissing(int error) { return error == ENOENT || error == ENOTDIR; }

QString chooseAnother() { return QStringLiteral("choose a file that does"); }

// The last argument marks that nothing stands there, which lets a reader's own words replace the
// whole text instead of preceding it.
FileRefusal missingFile(const QString &path) { return FileRefusal(path, QStringLiteral("%1 does not exist").arg(path), chooseAnother(), true); }

// A link that may be followed but leads to nothing (or round in a loop).
std::optional<FileRefusal> danglingRefusal(const QString &path, const struct stat &entry)
{
    struct stat target {};
    // The errno tests come last because they read what the failed stat left. Another failure, such
    // as EACCES, does not show that the target is absent, so it gives no refusal here and is left
    // to the open.
    if (!S_ISLNK(entry.st_mode) || ::stat(native(path).constData(), &target) == 0 || !(isMissing(errno) || errno == ELOOP))
        return std::nullopt;
    return FileRefusal(path,
                       QStringLiteral("%1 is a link of %2 to %3, which does not exist")
                           .arg(path, ownerOf(entry.st_uid), QFileInfo(path).symLinkTarget()),
                       chooseAnother());
}

// The descriptor's blocking mode back, once it is known to be a plain file.
PlainOpen opened(int fd)
{
    // F_SETFL sets all the changeable flags at once, so the present ones are read first; setting
    // plain 0 would also take O_APPEND from a descriptor opened to append.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    PlainOpen out;
    out.fd = fd;
    return out;
}

// What reading `path` would meet, without opening it: the entry as it
// stands and, for a link that may be followed, what it leads to.
std::optional<FileRefusal> readRefusal(const QString &path, const struct stat &entry, const FileRules &rules, struct stat *target)
{
    *target = entry;
    // For an entry that is no link `target` stays the entry itself; for a link it becomes what the
    // link leads to. openForReading() later compares the opened file with it, so it must be filled
    // in before a return without refusal.
    if (S_ISLNK(entry.st_mode)) {
        if (auto refusal = linkRefusal(path, entry))
            return refusal;
        if (::stat(native(path).constData(), target) != 0)
            return std::nullopt; // dangling: danglingRefusal() says so
        if (!S_ISREG(target->st_mode))
            return FileRefusal(path, QStringLiteral("%1 is a link to %2, not a file").arg(path, describe(*target)),
                               removalMend(path, entry.st_uid));
    } else if (!S_ISREG(entry.st_mode)) {
        return notAFile(path, entry);
    }
    // The owner asked for is that of the file reached, not of the link: with owner 1000, a link of
    // user 1000 to a file of user 1001 is refused.
    if (rules.owner && target->st_uid != *rules.owner)
        return FileRefusal(path, QStringLiteral("%1 is a file of %2, not %3").arg(path, ownerOf(target->st_uid), ownerOf(*rules.owner)),
                           removalMend(path, target->st_uid));
    return std::nullopt;
}

PlainOpen openForReading(const QString &path, const FileRules &rules)
{
    const QByteArray name = native(path);
    // A few tries: the entry may be replaced between the look and the open.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat entry {}, target {};
        if (::lstat(name.constData(), &entry) != 0)
            return isMissing(errno) ? refused(missingFile(path), ENOENT) : failed(errno);
        if (auto refusal = readRefusal(path, entry, rules, &target))
            return refused(*refusal);
        // Must follow readRefusal(), which lets a dangling link pass. Without this step the open
        // would fail with ENOENT in each round, and the caller would get EAGAIN instead of a
        // refusal naming the link.
        if (auto refusal = danglingRefusal(path, entry))
            return refused(*refusal, ENOENT);
        const bool link = S_ISLNK(entry.st_mode);
        // O_NONBLOCK keeps a FIFO put there since the look from holding the open, and O_NOCTTY
        // keeps a terminal from becoming the controlling one. O_NOFOLLOW is left off only for a
        // link that has passed linkRefusal(); otherwise a link swapped in meanwhile fails with
        // ELOOP and is looked at again.
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (link ? 0 : O_NOFOLLOW));
        if (fd < 0) {
            if (errno == ELOOP || errno == ENXIO || isMissing(errno))
                continue; // made a link or something else meanwhile, or removed: look again
            return failed(errno);
        }
        struct stat now {};
        // Device and inode together identify a file. If the look found inode 41 and the descriptor
        // has inode 57, the name changed hands in between and the checks on kind and owner do not
        // apply to this descriptor, so it is dropped and the look repeated.
        if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != target.st_dev || now.st_ino != target.st_ino) {
            ::close(fd);
            continue;
        }
        return opened(fd);
    }
    // The entry changed in each of the three rounds, so there is no settled entry to describe in a
    // refusal.
    return failed(EAGAIN);
}

int createFlags(const FileRules &rules)
{
    // O_CREAT with O_EXCL tests for the name and makes the file in one step. It fails with EEXIST
    // on any entry, a link to nothing included, so a descriptor obtained this way is always that
    // of a new file.
    return (rules.readWrite ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
}

PlainOpen create(const QString &path, const FileRules &rules)
{
    const QByteArray name = native(path);
    const int fd = ::open(name.constData(), createFlags(rules), mode_t(rules.mode));
    if (fd >= 0)
        return opened(fd);
    // Kept at once, since the lstat below may overwrite errno.
    const int error = errno;
    struct stat st {};
    // If the entry has gone again by the time of this look, nothing can be described and the bare
    // EEXIST is returned. Callers that try again have to reckon with both forms.
    if (error == EEXIST && ::lstat(name.constData(), &st) == 0)
        return refused(taken(path, st));
    return failed(error);
}

PlainOpen replace(const QString &path, const FileRules &rules)
{
    const QByteArray name = native(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0) {
        // only what is the operator's own is cleared
        if (st.st_uid != ::geteuid() || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            return refused(taken(path, st));
        // For a link, unlink takes away the link and leaves the file it leads to. ENOENT means the
        // name has become free already, which is all that is wanted.
        if (::unlink(name.constData()) != 0 && errno != ENOENT)
            return failed(errno);
    }
    // Another user may take the freed name before this call; the exclusive making then refuses
    // their entry instead of writing into it.
    return create(path, rules);
}

PlainOpen append(const QString &path, const FileRules &rules)
{
    const QByteArray name = native(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0) {
            if (errno != ENOENT)
                return failed(errno);
            PlainOpen made = create(path, rules);
            // A refusal means that something appeared after the look, perhaps the operator's own
            // file made by another process, which the next round can accept. The last round
            // (attempt 2) has no next one and returns the refusal itself.
            if (made || !made.refusal || attempt == 2)
                return made;
            continue; // made by another meanwhile: look at it
        }
        // The look does not follow links, so even the operator's own link to their own file is
        // refused for appending.
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            return refused(taken(path, st));
        // O_CREAT is left out on purpose: a file removed since the look gives ENOENT, and the next
        // round makes it exclusively through create().
        const int fd = ::open(name.constData(), (rules.readWrite ? O_RDWR : O_WRONLY) | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            if (errno == ELOOP || errno == ENXIO || errno == ENOENT)
                continue;
            return failed(errno);
        }
        struct stat now {};
        if (::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            return opened(fd);
        ::close(fd);
    }
    return failed(EAGAIN);
}

} // namespace plainfile_detail

namespace pf = plainfile_detail;

namespace plainfile_detail {

// "<entry>: <outcome>; <mend>.", after a reader's words when it has any
// (those alone when nothing is there).
QString refusalText(const QString &entry, const QString &mend, const QString &outcome, const QString &words, bool nothingThere)
{
    // Entry "X.TXT does not exist", outcome "nothing was imported" and mend "choose a file that
    // does" give "X.TXT does not exist: nothing was imported; choose a file that does." The places
    // are filled by one arg() call, so a "%2" inside a file name is not taken for a place.
    const QString named = outcome.isEmpty() ? QStringLiteral("%1; %2.").arg(entry, mend) : QStringLiteral("%1: %2; %3.").arg(entry, outcome, mend);
    if (words.isEmpty())
        return named;
    return nothingThere ? words : words + QLatin1Char('\n') + named;
}

} // namespace plainfile_detail

// The base is initialised before the members, so the text is composed while the arguments are
// still whole; only then are they moved away. what() therefore holds the text without an outcome.
FileRefusal::FileRefusal(QString path, QString entry, QString mend, bool nothingThere)
    : std::runtime_error(pf::refusalText(entry, mend, QString(), QString(), nothingThere).toStdString()), m_path(std::move(path)),
      m_entry(std::move(entry)), m_mend(std::move(mend)), m_nothingThere(nothingThere)
{
}

// The text of a std::runtime_error is fixed when it is made, so telling the refusal in other words
// takes a new object; what() then carries the reader's words too.
FileRefusal::FileRefusal(const FileRefusal &refusal, const QString &words)
    : std::runtime_error(pf::refusalText(refusal.m_entry, refusal.m_mend, QString(), words, refusal.m_nothingThere).toStdString()),
      m_path(refusal.m_path), m_entry(refusal.m_entry), m_mend(refusal.m_mend), m_nothingThere(refusal.m_nothingThere), m_words(words)
{
}

QString FileRefusal::text(const QString &outcome) const { return pf::refusalText(m_entry, m_mend, outcome, m_words, m_nothingThere); }

FileRefusal FileRefusal::toldAs(const MissingFileWords &words) const { return FileRefusal(*this, words.words()); }

unsigned currentUser() { return unsigned(::geteuid()); }

QString PlainOpen::whyNot(const QString &outcome) const
{
    if (refusal)
        return refusal->text(outcome);
    return pf::systemError(error);
}

PlainOpen openPlainFile(const QString &path, FileUse use, const FileRules &rules)
{
    // Gives the bare error without a refusal. PlainFile::open() and fileToReadRefusal() deal with
    // the empty name themselves, to put it in the reader's words.
    if (path.isEmpty())
        return pf::failed(ENOENT);
    switch (use) {
    case FileUse::Read:
        return pf::openForReading(path, rules);
    case FileUse::Append:
        return pf::append(path, rules);
    case FileUse::Create:
        return pf::create(path, rules);
    case FileUse::Replace:
        return pf::replace(path, rules);
    }
    return pf::failed(EINVAL);
}

std::optional<FileRefusal> plainEntryRefusal(const QString &path, FileUse use, const FileRules &rules)
{
    struct stat st {}, target {};
    // Nothing returned does not mean that the file can be opened: a failed look gives the same
    // result as a missing entry, and the caller's own open has to report it.
    if (path.isEmpty() || ::lstat(pf::native(path).constData(), &st) != 0)
        return std::nullopt;
    switch (use) {
    case FileUse::Read:
        return pf::readRefusal(path, st, rules, &target);
    case FileUse::Create:
        return pf::taken(path, st);
    case FileUse::Append:
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            return std::nullopt;
        return pf::taken(path, st);
    case FileUse::Replace:
        if (st.st_uid == ::geteuid() && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            return std::nullopt;
        return pf::taken(path, st);
    }
    return std::nullopt;
}

std::optional<FileRefusal> fileToReadRefusal(const QString &path, const MissingFileWords &missing, const FileRules &rules)
{
    struct stat st {}, target {};
    // An empty path counts as missing whatever errno holds. Failures that do not show the file to
    // be absent, such as EACCES, give nothing here, as they are the system's errors and not
    // refusals.
    if (::lstat(pf::native(path).constData(), &st) != 0)
        return path.isEmpty() || pf::isMissing(errno) ? std::optional(pf::missingFile(path).toldAs(missing)) : std::nullopt;
    if (auto refusal = pf::readRefusal(path, st, rules, &target))
        return refusal->toldAs(missing);
    // Asked in the same order as in openForReading(), so that a check beforehand and the open
    // itself give the same reason for the same entry.
    if (auto refusal = pf::danglingRefusal(path, st))
        return refusal->toldAs(missing);
    return std::nullopt;
}

QString entryKind(unsigned mode) { return pf::kindOf(mode_t(mode)); }

FileRefusal refuseEntry(const QString &path, const QString &why)
{
    struct stat st {};
    // Without a look at the entry its kind and owner are unknown, so the sentence holds only the
    // path and the caller's reason.
    if (::lstat(pf::native(path).constData(), &st) != 0)
        return FileRefusal(path, QStringLiteral("%1 %2").arg(path, why), QStringLiteral("remove it"));
    return FileRefusal(path, QStringLiteral("%1 is %2, %3").arg(path, pf::describe(st), why), pf::removalMend(path, st.st_uid));
}

PlainOpen createUniqueFile(const QString &folder, const QString &prefix, const QString &suffix, unsigned mode, QString *path)
{
    FileRules rules;
    rules.mode = mode;
    rules.readWrite = true;
    PlainOpen out;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const quint64 n = QRandomGenerator::system()->generate64();
        // The number is padded to 16 hex digits, so names with the same prefix and suffix are
        // equally long: 255 becomes "00000000000000ff". It is formatted apart from the prefix,
        // where a "%1" would otherwise be filled in as well.
        const QString name = QDir(folder).filePath(prefix + QStringLiteral("%1").arg(n, 16, 16, QLatin1Char('0')) + suffix);
        out = pf::create(name, rules);
        // A taken name comes back as a refusal, or as a bare EEXIST if its entry vanished before
        // it could be described; both lead to another number. Success and other errors end the
        // search at once, and `path` is set in either case, so a caller must look at the result
        // before using the name.
        if (!out.refusal && out.error != EEXIST) {
            if (path)
                *path = name;
            return out;
        }
    }
    return out;
}

PlainOpen createNamelessFile(const QString &folder, unsigned mode)
{
    // O_EXCL is left out because together with O_TMPFILE it would forbid giving the file a name
    // later, which nameFile() relies on.
    const int fd = ::open(pf::native(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode_t(mode));
    if (fd >= 0)
        return pf::opened(fd);
    // a file system without such files says so in one of these
    return pf::failed(errno == EISDIR || errno == EINVAL || errno == EOPNOTSUPP ? EOPNOTSUPP : errno);
}

int nameFile(int fd, const QString &path)
{
    // through the descriptor's entry: naming the descriptor itself takes a privilege
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    // The entry in /proc is itself a link, and AT_SYMLINK_FOLLOW makes the new name point to the
    // open file behind it. linkat does not replace an existing entry: it fails with EEXIST.
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, pf::native(path).constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const int error = errno;
    struct stat st {};
    // ENOENT may mean that the target folder is missing or that the descriptor's own entry is.
    // Only with the folder present and the descriptor's entry absent is it turned into EOPNOTSUPP;
    // a missing folder stays ENOENT.
    if (error == ENOENT && ::stat(pf::native(QFileInfo(path).absolutePath()).constData(), &st) == 0
        && ::stat(self.constData(), &st) != 0)
        return EOPNOTSUPP; // no /proc to name it through
    return error;
}

// The name is looked up in the open folder and not by a path, so renaming the folder during a
// sweep does not lead elsewhere. The descriptor does not pass through opened() and stays
// non-blocking.
int openEntryAt(int folderFd, const char *name) { return ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); }

int openFolder(const QString &path) { return ::open(pf::native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

PlainFile::PlainFile(const QString &path, const FileRules &rules) : QFile(path), m_path(path), m_rules(rules) {}

PlainFile::PlainFile(const QString &path, const MissingFileWords &missing, const FileRules &rules)
    : QFile(path), m_path(path), m_rules(rules), m_missing(missing)
{
}

bool PlainFile::open(OpenMode mode)
{
    // Cleared first, so that refusal() and whyNot() do not repeat the reason of an earlier
    // attempt.
    m_refusal.reset();
    if (m_path.startsWith(QLatin1Char(':')))
        return QFile::open(mode); // built into the program
    FileUse use = FileUse::Read;
    FileRules rules = m_rules;
    // Append implies writing; without this bit a bare Append would pass the tests below as a
    // request to read.
    if (mode & QIODevice::Append)
        mode |= QIODevice::WriteOnly;
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite && !(mode & (QIODevice::Truncate | QIODevice::NewOnly | QIODevice::Append))) {
        setErrorString(QStringLiteral("%1 is not opened to be changed in place").arg(m_path));
        return false; // an existing file read and written: no use of the program's
    }
    if (mode & QIODevice::WriteOnly) {
        // Append is tested before NewOnly, and whatever remains replaces the file, with or without
        // Truncate. So WriteOnly | Text replaces, while ReadWrite | NewOnly creates a file that
        // can be read as well.
        use = (mode & QIODevice::Append) ? FileUse::Append : (mode & QIODevice::NewOnly) ? FileUse::Create : FileUse::Replace;
        rules.readWrite = (mode & QIODevice::ReadOnly) != 0;
    }
    const PlainOpen got = openPlainFile(m_path, use, rules);
    if (!got) {
        if (got.refusal)
            m_refusal = got.refusal->toldAs(m_missing);
        else if (use == FileUse::Read && m_path.isEmpty() && !m_missing.words().isEmpty())
            m_refusal = pf::missingFile(m_path).toldAs(m_missing); // no name is no file, in the reader's words
        setErrorString(m_refusal ? m_refusal->text() : got.whyNot());
        return false;
    }
    // Emptying the file and insisting on a new one were settled when the descriptor was made, so
    // these flags have nothing left to do.
    const OpenMode kept = mode & ~(QIODevice::Truncate | QIODevice::NewOnly | QIODevice::ExistingOnly);
    // AutoCloseHandle makes QFile close the descriptor later. When this open fails QFile has not
    // taken it over, so it is closed here by hand.
    if (!QFile::open(got.fd, kept, QFileDevice::AutoCloseHandle)) {
        ::close(got.fd);
        return false;
    }
    return true;
}

void PlainFile::close()
{
    QFile::close();
    setFileName(m_path); // a file opened on its descriptor forgets its name
}

QString PlainFile::whyNot(const QString &outcome) const { return m_refusal ? m_refusal->text(outcome) : errorString(); }

TemporaryFile::TemporaryFile(const QString &prefix, const QString &suffix, const QString &folder)
{
    const QString where = folder.isEmpty() ? QDir::tempPath() : folder;
    const PlainOpen got = createUniqueFile(where, prefix, suffix, 0600, &m_path);
    if (!got) {
        m_problem = QStringLiteral("no file can be made in %1: %2").arg(where, got.whyNot());
        // The name may have been set although no file was made; left in place, the destructor
        // would unlink an entry that is not this object's.
        m_path.clear();
        return;
    }
    if (!QFile::open(got.fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(got.fd);
        // The path is kept here, because the file does exist and the destructor still has to
        // remove it.
        m_problem = errorString();
    }
}

TemporaryFile::~TemporaryFile()
{
    QFile::close();
    if (!m_path.isEmpty())
        ::unlink(pf::native(m_path).constData());
}

QByteArray readPlainFile(const QString &path, const FileRules &rules)
{
    PlainFile f(path, rules);
    if (!f.open(QIODevice::ReadOnly)) {
        // Thrown as its own type, so a caller can add an outcome through text(). It derives from
        // std::runtime_error, so a handler for FileRefusal has to stand before one for the base.
        if (f.refusal())
            throw *f.refusal();
        throw std::runtime_error(QStringLiteral("%1 cannot be read: %2").arg(path, f.errorString()).toStdString());
    }
    const QByteArray bytes = f.readAll();
    // readAll() returns whatever it got before a failure, so without this test a file cut short by
    // a read error would pass for the whole.
    if (f.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("%1 cannot be read: %2").arg(path, f.errorString()).toStdString());
    return bytes;
}

} // namespace kovra
