#pragma once

#include <QString>
#include <QStringList>

namespace kovra {

// Company variants chosen by the company's name: a pattern is a name in
// which "*" stands for any further characters ("MERVAL*"). Letters are
// compared as they are written unless `cs` says otherwise.
bool matchesNamePattern(const QString &name, const QString &pattern, Qt::CaseSensitivity cs = Qt::CaseSensitive);
bool matchesAnyPattern(const QString &name, const QStringList &patterns, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// A list of patterns kept as a setting (patterns parted by commas or
// semicolons), read for the company whose settings section is `companyKey`;
// `defaultList` when the setting is not there.
QStringList companyPatterns(const QString &setting, const QString &companyKey, const QString &defaultList = QString());
// Whether the company's name matches any pattern of the setting's list.
bool companyInList(const QString &setting, const QString &companyName, const QString &companyKey,
                   const QString &defaultList = QString(), Qt::CaseSensitivity cs = Qt::CaseSensitive);

} // namespace kovra
