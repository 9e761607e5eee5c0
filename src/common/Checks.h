#pragma once

#include "db/DbError.h"
#include "core/Refusal.h"

#include <QDate>

namespace kovra {

// Refuses a missing or impossible date before anything is read or written.
inline void requireValidDate(const QDate &date)
{
    if (!date.isValid())
        throw Refusal(QStringLiteral("No valid date given"));
}

} // namespace kovra
