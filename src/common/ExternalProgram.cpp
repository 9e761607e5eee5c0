#include "common/ExternalProgram.h"

#include <QFileInfo>
#include <QProcess>

#include <stdexcept>

namespace kovra {

namespace {
std::runtime_error failure(const QString &text) { return std::runtime_error(text.toStdString()); }
} // namespace

int ShellAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    if (program.isEmpty())
        throw failure(QStringLiteral("No program given to run"));
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start();
    if (!p.waitForStarted(-1))
        throw failure(QStringLiteral("The program %1 could not be started: %2").arg(program, p.errorString()));
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit)
        throw failure(QStringLiteral("The program %1 ended abnormally").arg(program));
    return p.exitCode();
}

void OpenWithAssociatedProgram(const QString &path)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists())
        throw failure(QStringLiteral("The file %1 does not exist").arg(path));
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {fi.absoluteFilePath()}))
        throw failure(QStringLiteral("No program could be started to open %1").arg(path));
}

} // namespace kovra
