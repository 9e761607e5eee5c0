/*
 * Decides whether a company belongs to a configured list of names. `companyInList` reads and
 * splits the setting through `companyPatterns`, then tries the patterns in turn until one matches.
 */
#include "common/CompanyPatterns.h"

#include "core/Settings.h"

#include <QRegularExpression>

namespace kovra {

bool matchesNamePattern(const QString &name, const QString &pattern, Qt::CaseSensitivity cs)
{
    // "MERVAL*" matches "MERVAL LTD" and "MERVAL" itself, while "MERVAL" matches only the exact
    // name. A blank pattern matches nothing.
    const QString p = pattern.trimmed();
    if (p.isEmpty())
        return false;
    // Only a trailing star is a wildcard; a star elsewhere is taken as written.
    if (p.endsWith(QLatin1Char('*')))
        return name.startsWith(p.chopped(1), cs);
    return name.compare(p, cs) == 0;
}

bool matchesAnyPattern(const QString &name, const QStringList &patterns, Qt::CaseSensitivity cs)
{
    for (const QString &p : patterns)
        if (matchesNamePattern(name, p, cs))
            return true;
    return false;
}

QStringList companyPatterns(const QString &setting, const QString &companyKey, const QString &defaultList)
{
    const QString list = Settings::value(setting, companyKey, defaultList);
    QStringList out;
    // `SkipEmptyParts` still lets through parts made of spaces, hence the trimmed test: "A*, ;B"
    // gives "A*" and "B".
    for (const QString &p : list.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            out << p.trimmed();
    return out;
}

bool companyInList(const QString &setting, const QString &companyName, const QString &companyKey,
                   const QString &defaultList, Qt::CaseSensitivity cs)
{
    return matchesAnyPattern(companyName, companyPatterns(setting, companyKey, defaultList), cs);
}

} // namespace kovra
