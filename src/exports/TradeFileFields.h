#pragma once

#include "exports/RecordLayout.h"

namespace kovra::exports {

// Trade and order numbers run to 19 digits: whole, never through a double.
QString wholeNumberText(const Record &r, const QString &column);
FieldDef wholeNumberField(const QString &column);

// The trade date with one of the row's times after it.
QString tradeDateTimeText(const Record &r, const QString &time, DateForm form);

// The fields the exchanges' trade file (NSE, USE, BSE) and the CF trades file
// lay out alike: the trade and order numbers, the contract, the order-entry
// constants, the price to four places, the pro/client flag, the member and the
// trade and order times. Fields 2, 8, 9, 15, 16, 19 and from 28 on are the
// caller's.
void setExchangeTradeFields(Layout &l);

} // namespace kovra::exports
