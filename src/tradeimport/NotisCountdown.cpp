/*
 * Turns minutes into a countdown that reports Import once on reaching 0, then Off until reload()
 * sets it again.
 */
#include "tradeimport/NotisCountdown.h"

#include "core/Decimal.h"

namespace kovra::tradeimport {

int NotisCountdown::secondsOf(const QString &minutes)
{
    const auto m = Decimal::parse(minutes);
    // More than 100000 minutes also sets none; the limit itself gives 6000000 seconds.
    if (!m || *m <= Decimal(0) || *m > Decimal(100000))
        return 0;
    return int((*m * Decimal(60)).roundHalfEven(0).toLongLong());
}

NotisCountdown::Tick NotisCountdown::tick()
{
    if (m_seconds <= 0)
        return Tick::Off;
    --m_seconds;
    return m_seconds == 0 ? Tick::Import : Tick::Wait;
}

bool NotisCountdown::reload(const QString &minutes)
{
    m_seconds = secondsOf(minutes);
    return set();
}

} // namespace kovra::tradeimport
