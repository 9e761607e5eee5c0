#pragma once

#include "core/Refusal.h"

namespace kovra::mail {

// A check of the mail forms that failed: title "Validate", warning icon,
// the focus on `field`.
inline Refusal invalid(const QString &text, const QString &field)
{
    return Refusal(text, field, QStringLiteral("Validate"), Messages::Icon::Warning);
}

} // namespace kovra::mail
