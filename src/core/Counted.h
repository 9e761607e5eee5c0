#pragma once

#include <QString>

namespace kovra {

// A count and its noun, as a run reports what it did: "1 trade", "240 trades".
inline QString counted(qint64 n, const QString &noun)
{
    return QString::number(n) + QLatin1Char(' ') + noun + (n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace kovra
