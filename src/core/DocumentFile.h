#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

namespace kovra {

// A document that cannot be written as asked: a path part that is no plain
// name, a path that leads out of its output folder, or a failure of the file
// system. The text names the file, or the part and what it stands for.
class DocumentError : public std::runtime_error {
public:
    explicit DocumentError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// Files holding clients' personal or money data (notes, statements, bills,
// exports, reports, mail attachments, reject files) are readable by their
// owner only; with the setting DocumentGroup (a group of the system, for an
// installation where several operators share the output folders) they belong
// to that group, which may read them, and the folders made for them let the
// group add files. A folder made in a set-group folder that its group may
// write (a shared program folder) lets that group add files too. Folders the
// group adds to are sticky (3770): each file stays its writer's, and no
// other operator removes or replaces it (a document of that name written by
// another is refused, naming the file and its owner).
struct DocumentAccess {
    QString group;       // empty: the owner only
    unsigned fileMode;   // 0600, or 0640 with a group
    unsigned folderMode; // 0700, or 03770 with a group

    static DocumentAccess current();
};

// Empty when `part` may be one part of a path (a folder or a file name made
// from a client code, an exchange, a date text or a contract number): not
// empty, no "/" or "\", no "..", no leading dot, no control character.
// Otherwise what is wrong with it.
QString pathPartProblem(const QString &part);

// `part` when it passes pathPartProblem(); otherwise throws DocumentError
// naming `what` it stands for ("client code") and the problem.
QString checkedPathPart(const QString &part, const QString &what);

// Makes `root` (when missing) and below it one folder for each part, each
// checked as a path part; the folders it makes are given DocumentAccess's
// folder mode (or the group's, see DocumentAccess). Returns `root` (as given)
// with the parts joined. Throws DocumentError when a part is not a plain
// name, when the folder resolves outside `root` (a link to elsewhere) or when
// a folder cannot be made.
QString makeDocumentFolder(const QString &root, const QStringList &parts = {});

// Makes the operator's own documents folder, or a company's own folder in it
// (as makeDocumentFolder makes a folder), when `folder` is one of them and
// it is missing: a fresh login has none, and every export, print and save
// dialog proposes the company's. Any other folder is left as it is. Throws
// DocumentError when it cannot be made.
void makeDocumentsFolderIfMissing(const QString &folder);

// The path of a document `fileName` in the folder `root`/`folders...`, made
// as makeDocumentFolder() does; the file name is checked as a path part.
QString documentPath(const QString &root, const QStringList &folders, const QString &fileName);

// One document written whole or not at all: the bytes go to a temporary file
// of the document's own folder (hidden: its name begins with a dot), created
// with DocumentAccess's file mode, and commit() renames it into place once
// complete. Destroyed without commit() (an error, a cancel), the
// temporary file is removed and any earlier file of the name stays as it
// was; a process killed part-way leaves at most a hidden ".<name>.*.part",
// which the next document written in that folder removes (see
// removeStaleTemporaries). The temporary file is made and locked as one
// step, and stays locked by its writer until it has its name, so no other
// run takes it for a stale one.
class DocumentFile {
public:
    // The folder of `path` must exist. Throws DocumentError, also when a
    // file of another user has the name in a sticky folder, where only its
    // owner may replace it, and when the folder lets others write in it
    // without the sticky bit (unstickyFolderProblem), where any of them
    // could put another file under the document's name.
    explicit DocumentFile(const QString &path);
    ~DocumentFile();
    DocumentFile(const DocumentFile &) = delete;
    DocumentFile &operator=(const DocumentFile &) = delete;

    const QString &path() const { return m_path; }
    // The temporary file, for a library that writes a file by its name (it
    // must write it in place, keeping its mode); commit() moves it. Side
    // files the library keeps beside it ("-journal", "-wal", "-shm") go
    // with it when it is not committed, or swept once their writer is gone.
    const QString &temporaryPath() const { return m_temporary; }

    // Throws DocumentError when the bytes cannot be written.
    void write(const char *data, qsizetype size);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }

    // Puts the document under its name. Throws DocumentError.
    void commit();

private:
    void flush();
    [[noreturn]] void fail(const QString &what, int error);

    QString m_path, m_temporary, m_folder;
    int m_fd = -1;
    bool m_locked = false;
    bool m_committed = false;
    QByteArray m_buffer;
};

// The documents of one run (a day's notes, a statement run) made durable
// together. Each document still takes its name by its rename alone when it is
// committed, so a stopped or killed run leaves whole files under their names
// and at most the hidden temporary file of the one it was writing; finish()
// then forces every file committed while the run was open, and the folders
// that name them, to disk in one flush of each file system written to (which
// takes along whatever else is waiting to be written there), so the run
// waits on the disk once, not once a document.
// A run is open in the thread that made it, and in any thread that joins it
// (a Member); runs may nest, the innermost taking the documents. A document
// committed with no run open is put in place by its rename alone and left to
// the system's own write-back.
class DocumentRun {
public:
    DocumentRun();
    // Without finish() (an error, a cancel) the run's documents stay as
    // written, left to the system's write-back.
    ~DocumentRun();
    DocumentRun(const DocumentRun &) = delete;
    DocumentRun &operator=(const DocumentRun &) = delete;

    // The run open in this thread, or null.
    static DocumentRun *current();

    // Joins a worker thread to `run` (null: no run) for its lifetime.
    class Member {
    public:
        explicit Member(DocumentRun *run);
        ~Member();
        Member(const Member &) = delete;
        Member &operator=(const Member &) = delete;

    private:
        DocumentRun *m_outer;
    };

    // Forces the run's documents and their folders to disk; a folder
    // removed meanwhile is passed by. Throws DocumentError. Documents
    // committed after it belong to the next finish().
    void finish();
    // The documents committed in the run and not yet forced to disk.
    int pending() const;

private:
    friend struct DocumentRunAccess;
    struct State;
    DocumentRun *m_outer;
    std::unique_ptr<State> m_state;
};

// Documents made and written beside the work that hands them over: a few
// threads take documents (a path and the function that makes its bytes) from
// a short queue, make each and write it as writeDocument() does, in the
// DocumentRun open where the queue was made, so that the making of one and
// the wait on the disk for another's name overlap. `written` is called on a
// worker's thread with the number of the document (0, 1, ... in the order
// handed over) once it has its name; calls may come in any order, never two
// at once. The destructor waits for every document handed over.
class DocumentQueue {
public:
    explicit DocumentQueue(std::function<void(qsizetype)> written = {});
    ~DocumentQueue();
    DocumentQueue(const DocumentQueue &) = delete;
    DocumentQueue &operator=(const DocumentQueue &) = delete;

    // Hands a document over; waits while the queue is full. `make` runs on
    // a worker's thread. Throws what making or writing an earlier document
    // threw (a DocumentError, ...), after which no other is taken.
    void add(const QString &path, std::function<QByteArray()> make);
    // Waits for every document handed over; throws as add() does.
    void finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Removes from `folder` the temporary files of documents that no running
// writer holds: hidden ".<name>.<8 hex digits>.part" files, each left by a
// run killed part-way, and the side files an engine kept beside one it
// wrote by its name ("<temporary>-journal", "-wal", "-shm"; an embedded
// database copy's). A file still being written (by any process) is locked
// by its writer and stays, with its side files, as does every other file.
// Returns how many were removed. A document made in a folder runs this for it (at most once a
// minute a folder in one process).
int removeStaleTemporaries(const QString &folder);

// A whole document in one call.
void writeDocument(const QString &path, const QByteArray &bytes);
// A copy of the file `from` written as a document at `to`.
void copyDocument(const QString &from, const QString &to);

} // namespace kovra
