/*
 * Looks a setting up in the environment first and then in the settings file, which is checked and
 * opened again for each lookup. value and secret share fromFile; secret first asks that group and
 * others can neither read nor write the file, and flag goes through value. A file that fails the
 * checks yields an empty string, just like a setting that is absent, so requireUsable is the call
 * that tells the two apart.
 */
#include "core/Settings.h"

#include "core/PlainFile.h"
#include "core/ProgramFolder.h"
#include "core/SharedFile.h"

#include <QFileInfo>
#include <QSettings>

#include <stdexcept>

namespace kovra {

namespace {

// "ExportFolder" gives KOVRA_EXPORTFOLDER.
QString envName(const QString &name) { return QStringLiteral("KOVRA_") + name.toUpper(); }

QString fromFile(const QString &name, const QString &company)
{
    const QString path = Settings::filePath();
    if (!QFileInfo::exists(path))
        return QString();
    // QSettings reads the file by its name: only a plain file of the installation's
    if (!sharedFileProblem(path).isEmpty() || plainEntryRefusal(path))
        return QString();
    QSettings s(path, QSettings::IniFormat);
    if (!company.isEmpty()) {
        const QString key = QStringLiteral("company.") + company + QLatin1Char('/') + name;
        // contains() rather than a test for empty text: a company can blank out a general value,
        // and value() then returns its default.
        if (s.contains(key))
            return s.value(key).toString();
    }
    // QSettings reads a [general] section as the file's top level.
    return s.value(name).toString();
}

} // namespace

QString Settings::filePath()
{
    const QString env = qEnvironmentVariable("KOVRA_SETTINGS");
    return env.isEmpty() ? programFile(QStringLiteral("kovra.conf")) : env;
}

QString Settings::value(const QString &name, const QString &company, const QString &defaultValue)
{
    // Being set is what counts: a variable set to nothing returns an empty string and skips both
    // the file and `defaultValue`.
    if (qEnvironmentVariableIsSet(envName(name).toLocal8Bit().constData()))
        return qEnvironmentVariable(envName(name).toLocal8Bit().constData());
    const QString v = fromFile(name, company);
    return v.isEmpty() ? defaultValue : v;
}

bool Settings::flag(const QString &name, const QString &company)
{
    const QString v = value(name, company).trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("on");
}

QString Settings::secret(const QString &name, const QString &company)
{
    if (qEnvironmentVariableIsSet(envName(name).toLocal8Bit().constData()))
        return qEnvironmentVariable(envName(name).toLocal8Bit().constData());
    if (!fileIsOwnerOnly())
        return QString();
    return fromFile(name, company);
}

bool Settings::fileIsOwnerOnly()
{
    QFileInfo fi(filePath());
    if (!fi.exists())
        return false;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // Mode 0600 passes and 0640 does not; execute bits are not looked at.
    return (fi.permissions() & others) == 0;
}

void Settings::requireUsable()
{
    const QString problem = sharedFileProblem(filePath());
    if (!problem.isEmpty())
        throw std::runtime_error(QStringLiteral("The settings file is not used: %1").arg(problem).toStdString());
    if (auto refusal = plainEntryRefusal(filePath()))
        throw std::runtime_error(QStringLiteral("The settings file is not used: %1").arg(refusal->text()).toStdString());
}

} // namespace kovra
