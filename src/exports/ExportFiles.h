#pragma once

#include <QByteArray>
#include <QString>

namespace kovra::exports {

// Export files hold clients' PAN, dates of birth and bank accounts: they are
// written whole or not at all, readable by their owner only (or the group of
// the setting DocumentGroup). Throws DocumentError naming the file when it
// cannot be written.
void writeExportFile(const QString &path, const QByteArray &bytes);

// `part` when it can be one part of a file's name (a member id, a typed file
// name), by the rule every document path follows; otherwise throws a Refusal
// naming `what` it stands for.
QString checkedNamePart(const QString &part, const QString &what, const QString &field = QString());

// Refuses a folder that does not exist ("Given Path Doesn't Exist") or that
// cannot take files, naming it and focusing `field`.
void requireWritableFolder(const QString &folder, const QString &field);

} // namespace kovra::exports
