#pragma once

#include <QString>
#include <QVariant>

namespace kovra {

// Configuration of the installation: company variants, defaults, and secrets.
//
// A setting NAME is looked up, in order, in the environment as KOVRA_NAME
// (upper case), then in the settings file: the file named by $KOVRA_SETTINGS,
// else "kovra.conf" in the program folder (INI format). A company's own value
// lives in the section [company.<CODE>] and wins over the [general] one.
//
// Secrets (database, mail and transfer passwords) are read the same way, but
// from the file only when it is readable by its owner alone; their values are
// never logged or shown. A settings file that is not root's or its folder's
// owner's, or that another could change or replace (sharedFileProblem), is
// not read at all; the program's start (requireUsable) refuses it, naming
// the file and why.
class Settings {
public:
    static QString filePath();

    static QString value(const QString &name, const QString &company = QString(),
                         const QString &defaultValue = QString());
    // A company variant: off unless configured "1", "true", "yes" or "on".
    static bool flag(const QString &name, const QString &company = QString());
    static QString secret(const QString &name, const QString &company = QString());

    // True when the settings file exists and only its owner can read or write it.
    static bool fileIsOwnerOnly();
    // Throws std::runtime_error naming the settings file and why, when it is
    // there and may not be used.
    static void requireUsable();
};

} // namespace kovra
