#pragma once

#include "db/DbError.h"
#include "core/DateText.h"
#include "core/Refusal.h"

#include <QDate>

namespace kovra {

// Refuses a missing or impossible date before anything is read or written.
inline void requireValidDate(const QDate &date)
{
    if (!date.isValid())
        throw Refusal(QStringLiteral("No valid date given"));
}

// The "dd-mm-yyyy" date typed into the box `field`, or the refusal "Invalid
// Date" that puts the focus there.
inline QDate enteredDate(const QString &text, const QString &field)
{
    const auto date = DateText::parse(text.trimmed());
    if (!date)
        throw Refusal(QStringLiteral("Invalid Date"), field);
    return *date;
}

} // namespace kovra
