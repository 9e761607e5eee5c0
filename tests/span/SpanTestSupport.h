#pragma once

#include "TestDb.h"

#include "core/Decimal.h"
#include "span/SpanEngine.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::test {

inline QString spanFixture(const QString &name)
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("span/") + name);
}

inline Decimal dec(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }

} // namespace kovra::test
