#pragma once

#include "TestDb.h"

#include "core/Refusal.h"

#include "db/SchemaRunner.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kovra::test {

// A company with the contract masters' tables (the full catalogue: nothing to
// do on a TestDb).
inline void prepareContractTables(db::Database &db) { db::ensureSchema(db, schema::fullCatalogue()); }

inline QString mastersFixture(const QString &name)
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("masters/") + name);
}

inline QString writeFile(const QString &folder, const QString &name, const QByteArray &content)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// The refusal a rule throws; none when it goes through.
template <class F>
std::optional<Refusal> refusalOf(F &&run)
{
    try {
        run();
    } catch (const Refusal &r) {
        return r;
    }
    return std::nullopt;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace kovra::test
