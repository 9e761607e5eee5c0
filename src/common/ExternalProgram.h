#pragma once

#include <QString>
#include <QStringList>

namespace kovra {

// Starts a program with its arguments (each passed as it is, never through a
// shell) and waits, without a time limit, until it has ended. Returns the
// program's exit code (0 for a normal successful end); throws
// std::runtime_error when the program cannot be started or crashes.
int ShellAndWait(const QString &program, const QStringList &arguments = {}, const QString &workingFolder = {});

// Opens a file or folder with the program the desktop associates with it.
// Throws std::runtime_error when it does not exist or no opener can be started.
void OpenWithAssociatedProgram(const QString &path);

} // namespace kovra
