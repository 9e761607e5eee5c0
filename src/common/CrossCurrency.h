#pragma once

#include <QString>
#include <QStringList>

namespace kovra {

// The cross-currency pairs, quoted in another currency than the rupee: the
// day's reference rate converts their prices into rupees. A rupee pair
// (USDINR, EURINR ...) is never converted, whatever rate a table may hold.
inline const QStringList &crossCurrencySymbols()
{
    static const QStringList symbols{QStringLiteral("EURUSD"), QStringLiteral("GBPUSD"), QStringLiteral("USDJPY")};
    return symbols;
}

// The same symbols as an SQL list of literals, for an IN (...) of a query.
inline QString crossCurrencySqlList() { return QStringLiteral("'EURUSD', 'GBPUSD', 'USDJPY'"); }

} // namespace kovra
