#include "exports/ExportFiles.h"

#include "core/Refusal.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

namespace kovra::exports {

void writeExportFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly) && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && file.write(bytes) == bytes.size() && file.commit();
    if (!ok)
        throw std::runtime_error(QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()).toStdString());
}

QString checkedNamePart(const QString &part, const QString &what, const QString &field)
{
    QString problem;
    if (part.trimmed().isEmpty())
        problem = QStringLiteral("is empty");
    else if (part.contains(QLatin1Char('/')) || part.contains(QLatin1Char('\\')))
        problem = QStringLiteral("holds a folder separator");
    else if (part.contains(QLatin1String("..")))
        problem = QStringLiteral("holds \"..\"");
    else if (std::any_of(part.cbegin(), part.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }))
        problem = QStringLiteral("holds a control character");
    if (!problem.isEmpty())
        throw Refusal(QStringLiteral("The %1 \"%2\" %3: it cannot name a file.").arg(what, part, problem), field);
    return part;
}

void requireWritableFolder(const QString &folder, const QString &field)
{
    const QFileInfo info(folder);
    if (folder.trimmed().isEmpty() || !info.isDir())
        throw Refusal(QStringLiteral("Given Path Doesn't Exist\n%1").arg(folder), field, QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    if (!info.isWritable())
        throw Refusal(QStringLiteral("Given Path Is Not Writable\n%1").arg(folder), field, QStringLiteral("Validate"),
                      Messages::Icon::Warning);
}

} // namespace kovra::exports
