#pragma once

#include <QFile>
#include <QString>

#include <optional>
#include <stdexcept>

namespace kovra {

// Every file the program reads or writes is opened here, so that nothing
// another user puts in a folder they share with the operator (a FIFO, a
// socket, a device, a folder, a link, a file of their own) can stop, hold or
// steer a run: such an entry is refused at once, without blocking, in words
// that name it, its owner and what to do; a new file is made only
// exclusively, never by opening an entry someone else made first. The
// embedded engine, which opens the company file and its neighbours by their
// names, asks plainEntryRefusal() first.

// What a reader's window says of a file named to it that is not there, in
// its own words ("Trade File is Missing or Invalid"). Every reader of a file
// the operator names is given its words (LineReader, fileToReadRefusal,
// PlainFile): a name where nothing stands is refused in them exactly; an
// entry that stands there and is no file the reader may take (a FIFO, a
// folder, a link of another's or to nothing) is named after them, never in
// their place.
class MissingFileWords {
public:
    explicit MissingFileWords(QString words) : m_words(std::move(words)) {}
    // For a window with no words of its own for it: the name, "<path> does
    // not exist: nothing was imported; choose a file that does."
    static MissingFileWords named() { return MissingFileWords(QString()); }
    const QString &words() const { return m_words; }

private:
    QString m_words;
};

// An entry that stands where a plain file was expected and is not one the
// program may use: "<path> is a FIFO of anita's, not a file", with the mend
// "ask anita (or root or kovra, the owner of /srv/kovra/import) to remove it".
class FileRefusal : public std::runtime_error {
public:
    // `nothingThere`: no entry stands at the path (nor a folder on its way).
    FileRefusal(QString path, QString entry, QString mend, bool nothingThere = false);
    const QString &path() const { return m_path; }
    // What stands there and whose: "/srv/kovra/import/X.TXT is a FIFO of anita's, not a file".
    const QString &entry() const { return m_entry; }
    // What to do: "ask anita (or root or kovra, the owner of /srv/kovra/import) to remove it".
    const QString &mend() const { return m_mend; }
    // "<entry>: <outcome>; <mend>." ("nothing was imported"), or "<entry>; <mend>." without one.
    // Told in a reader's words (toldAs): those words alone when nothing is
    // there, else those words, a line break and the entry named as above.
    QString text(const QString &outcome = QString()) const;
    // The same refusal in the words of the reader that was given the path.
    FileRefusal toldAs(const MissingFileWords &words) const;

private:
    FileRefusal(const FileRefusal &refusal, const QString &words);

    QString m_path, m_entry, m_mend;
    bool m_nothingThere = false;
    QString m_words; // the reader's words for a missing file; empty: none
};

enum class FileUse {
    Read,    // an existing plain file, read; a link is followed only when it and its folder are trusted
    Append,  // the operator's own plain file, added to; made (exclusively) when missing
    Create,  // a new file: an entry of that name, of any kind and anyone's, is refused
    Replace, // made anew: the operator's own earlier file (or link) of that name is removed first, any other entry refused
};

struct FileRules {
    unsigned mode = 0666; // of a file made (the process's umask applies)
    bool readWrite = false; // a file made is open for reading as well
    // Read: the file must belong to this user (the operator's own:
    // currentUser()); a file of another is refused.
    std::optional<unsigned> owner;
};

// The user the program runs as.
unsigned currentUser();

// What opening a file came to: a descriptor (blocking, closed on exec), or
// the system's error, or a refusal of what stands at the path (for a file
// to be read, nothing there is one too, with the error ENOENT:
// fileToReadRefusal()).
struct PlainOpen {
    int fd = -1;
    int error = 0;
    std::optional<FileRefusal> refusal;

    explicit operator bool() const { return fd >= 0; }
    // For the operator: the refusal's text with `outcome`, or the system's error.
    QString whyNot(const QString &outcome = QString()) const;
};

PlainOpen openPlainFile(const QString &path, FileUse use, const FileRules &rules = {});

// The refusal openPlainFile(path, use) would make of what stands at `path`
// now, without opening it: for a library that opens a file by its name.
// Nothing when it is missing or a plain file that may be used.
std::optional<FileRefusal> plainEntryRefusal(const QString &path, FileUse use = FileUse::Read, const FileRules &rules = {});

// Why the file named at `path` cannot be read, as openPlainFile(path,
// FileUse::Read, rules) would refuse it, told in the reader's `missing`
// words: what stands there when it is no plain file the program may read (a
// FIFO, a socket, a device, a folder, a link not followed or leading to no
// file), a link to nothing ("<path> is a link of yours to <target>, which
// does not exist"), or nothing at all (the reader's words alone, or "<path>
// does not exist"). Nothing when it is a file that may be read.
std::optional<FileRefusal> fileToReadRefusal(const QString &path, const MissingFileWords &missing, const FileRules &rules = {});

// What an entry of the file mode `mode` (st_mode) is: "a file", "a FIFO",
// "a socket", "a device", "a folder", "a link".
QString entryKind(unsigned mode);

// A refusal of the entry that stands at `path` for a reason of the caller's:
// "<path> is a file of anita's, <why>", and who may remove it.
FileRefusal refuseEntry(const QString &path, const QString &why);

// A new file of the program's own in `folder` under a name no one can take
// first: "<folder>/<prefix><16 random hex digits><suffix>", made
// exclusively (readable and writable) with `mode`. `path` gets its name.
PlainOpen createUniqueFile(const QString &folder, const QString &prefix, const QString &suffix, unsigned mode, QString *path);

// A new file of the program's own in `folder` that has no name yet, so that
// nothing reaches it by one until nameFile() gives it one: open for reading
// and writing, with `mode`. Its error is EOPNOTSUPP where the folder's file
// system makes no such file.
PlainOpen createNamelessFile(const QString &folder, unsigned mode);

// Gives the file open on `fd` that createNamelessFile() made the name
// `path` (in its folder), where nothing stands under it: 0, or the system's
// error (EEXIST: the name is taken; EOPNOTSUPP: the system gives no name to
// such a file).
int nameFile(int fd, const QString &path);

// For a folder's own sweep of its entries: the entry `name` of the folder
// open on `folderFd`, read-only, never through a link nor waiting on what
// is no plain file (the caller looks at what it opened). -1 when it cannot
// be opened.
int openEntryAt(int folderFd, const char *name);

// A folder, read-only, for forcing it to disk or reading its entries; -1
// with errno when it cannot be opened.
int openFolder(const QString &path);

// A QFile whose open() goes through openPlainFile(): ReadOnly (Text,
// Unbuffered) reads; WriteOnly with Append appends; with NewOnly creates;
// otherwise (Truncate) replaces; ReadWrite only with one of those. A resource (":/...") is read as QFile reads
// it. errorString() says why it was not opened, refusal() what it refused.
class PlainFile : public QFile {
public:
    explicit PlainFile(const QString &path, const FileRules &rules = {});
    // A file named to a reader to be read: refused in its `missing` words.
    PlainFile(const QString &path, const MissingFileWords &missing, const FileRules &rules = {});
    bool open(OpenMode mode) override;
    void close() override;
    // The file's name, also while it is open (fileName() is empty then).
    const QString &path() const { return m_path; }
    const std::optional<FileRefusal> &refusal() const { return m_refusal; }
    // The refusal's text with `outcome`, else errorString().
    QString whyNot(const QString &outcome = QString()) const;

private:
    QString m_path;
    FileRules m_rules;
    MissingFileWords m_missing = MissingFileWords::named();
    std::optional<FileRefusal> m_refusal;
};

// A temporary file of the run's own (TMPDIR, else /tmp, or `folder`), open
// for reading and writing, made as createUniqueFile() makes one and removed
// with this object.
class TemporaryFile : public QFile {
public:
    explicit TemporaryFile(const QString &prefix, const QString &suffix = QString(), const QString &folder = QString());
    ~TemporaryFile() override;
    bool isValid() const { return isOpen(); }
    const QString &path() const { return m_path; }
    // Why it could not be made.
    const QString &problem() const { return m_problem; }

private:
    QString m_path, m_problem;
};

// The operator's words for a file that was not opened: the refusal of what
// stands at its name, with `outcome` ("nothing was imported"), else
// `otherwise` (the caller's words for the system's error).
inline QString notOpenedText(const std::optional<FileRefusal> &refusal, const QString &outcome, const QString &otherwise)
{
    return refusal ? refusal->text(outcome) : otherwise;
}

// What an import that refused its file says became of it.
inline QString nothingImported() { return QStringLiteral("nothing was imported"); }

// The whole of a file, read through PlainFile; throws FileRefusal, or
// std::runtime_error naming the file and the system's error.
QByteArray readPlainFile(const QString &path, const FileRules &rules = {});

} // namespace kovra
