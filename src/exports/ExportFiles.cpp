/*
 * Gives the exports their shared checks on file names and folders, whose refusals carry the input
 * field concerned, and one common way to write the finished bytes.
 */
#include "exports/ExportFiles.h"

#include "core/DocumentFile.h"
#include "core/Refusal.h"

#include <QFileInfo>

namespace kovra::exports {

void writeExportFile(const QString &path, const QByteArray &bytes)
{
    // The one writer of client documents: whole or not at all, owner-only.
    writeDocument(path, bytes);
}

QString checkedNamePart(const QString &part, const QString &what, const QString &field)
{
    // A part made only of blanks is judged as an empty one, but an accepted part is returned as
    // given, untrimmed.
    const QString problem = pathPartProblem(part.trimmed().isEmpty() ? QString() : part);
    if (!problem.isEmpty())
        throw Refusal(QStringLiteral("The %1 \"%2\" cannot name a file: %3.").arg(what, part, problem), field);
    return part;
}

void requireWritableFolder(const QString &folder, const QString &field)
{
    // Has to come before the test below, so that a folder made just now counts as existing.
    makeDocumentsFolderIfMissing(folder);
    const QFileInfo info(folder);
    if (folder.trimmed().isEmpty() || !info.isDir())
        throw Refusal(QStringLiteral("Given Path Doesn't Exist\n%1").arg(folder), field, QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    if (!info.isWritable())
        throw Refusal(QStringLiteral("Given Path Is Not Writable\n%1").arg(folder), field, QStringLiteral("Validate"),
                      Messages::Icon::Warning);
}

} // namespace kovra::exports
