#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace kovra {

// A file as an import read it, so that the run that books it after the
// operator's answer can tell whether it still is the file the question
// counted: its size, time of last change and owner as the reader opened it,
// and a digest (SHA-256) of every byte read. An import that asks before it
// books and then reads the file again compares the two reads' seals, and
// books nothing when they differ.
struct FileSeal {
    qint64 size = -1;      // -1: no file was read
    qint64 modifiedNs = 0; // the time of its last change, in nanoseconds since 1970
    unsigned owner = 0;
    QByteArray digest; // empty until the reader has read to the end

    bool isRead() const { return size >= 0; }
    // The file at `path` as it stands (no digest); not read when it cannot be looked at.
    static FileSeal now(const QString &path);
    // The file open on `fd` as it stands (no digest).
    static FileSeal ofOpenFile(int fd);
    // The file at `path` with every byte of it read and digested: the seal
    // of a file an import reads otherwise than through a digesting reader (a
    // workbook, a line or two), taken before it reads it, so that any change
    // after is told. Not read when it cannot be opened.
    static FileSeal ofWholeFile(const QString &path);
};

// SHA-256 of the bytes given, a buffer at a time, with the seal's size, time
// and owner taken from the open file first: what a reader feeds as it reads.
class FileDigest {
public:
    explicit FileDigest(int fd);
    ~FileDigest();
    FileDigest(const FileDigest &) = delete;
    FileDigest &operator=(const FileDigest &) = delete;

    void add(QByteArrayView bytes);
    // The seal once the last byte has been read (the digest taken once).
    const FileSeal &finish();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
    FileSeal m_seal;
};

// What changed between the file the question counted and the file read
// again: its size, or its bytes (compared when both seals have a digest; a
// seal of the file as it stands has none, and only its size tells), with
// when and by whom it was written again when its time or owner tells: "its
// size went from 1204 to 1190 bytes; it was written again at 17-06-2025
// 10:05:09 by anita", "its content is not what was counted", "it is gone".
// Empty when neither changed: a file written again with the same bytes is
// the file counted.
QString fileChange(const FileSeal &counted, const FileSeal &again);

// "The trade file /srv/kovra/import/X.TXT changed after the question was
// asked (<fileChange>). Nothing was imported: import the file again." for a
// change fileChange() finds; empty otherwise. `what` names the kind of file.
QString fileChangedText(const QString &what, const QString &path, const FileSeal &counted, const FileSeal &again);

// The one check of every import that asks before it books, made after the
// answer and before anything is booked: the file at `path` looked at again
// (its size, and when that is the same, every byte digested again) against
// the file the question counted. fileChangedText() of the two: empty when it
// is the file counted, a file written again with the same bytes included.
QString changedSinceQuestion(const QString &what, const QString &path, const FileSeal &counted);
// The same, thrown as a Refusal naming the file's box.
void refuseIfChangedSinceQuestion(const QString &what, const QString &path, const FileSeal &counted, const QString &fileBox,
                                  const QString &title = QStringLiteral("Message"));

// The file a plan read before its question: what it is ("price file"),
// where, the window's box that names it, and its seal (sealed whole before
// it is read, where its reader does not seal it).
struct CountedFile {
    QString what;
    QString path;
    QString box;
    FileSeal seal;

    static CountedFile sealedWhole(const QString &what, const QString &path, const QString &box)
    { return {what, path, box, FileSeal::ofWholeFile(path)}; }
    // Refused when the file is no longer the one counted; nothing when it
    // is, or when the plan read none.
    void refuseIfChanged() const { refuseIfChangedSinceQuestion(what, path, seal, box); }
};

} // namespace kovra
