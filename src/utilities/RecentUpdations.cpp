/*
 * Hands out one fixed list of dated notes, built on the first call and shared afterwards.
 */
#include "utilities/RecentUpdations.h"

namespace kovra::utilities {

const QList<UpdationNote> &recentUpdations()
{
    static const QList<UpdationNote> notes = {
        {QStringLiteral("02-04-2015"), QStringLiteral("Trx. Tax Applied on Passive side (FUT & OPT)")},
    };
    return notes;
}

} // namespace kovra::utilities
