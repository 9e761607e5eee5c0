// Internal to the custodial run's files: the few helpers they all take, so
// that each rounds, writes a day and leaves out forward rows the one way.
#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QString>

namespace kovra::billing::custodial {

const Decimal kHundred(100);
inline Decimal r2(const Decimal &v) { return v.roundHalfAway(2); }
inline QString dayText(const QDate &d) { return d.toString(QStringLiteral("dd-MM-yyyy")); }

// The SEBI fee bears GST from this trade date on.
const QDate kSebiGstFrom(2022, 7, 18);

const QString kNotForward = QStringLiteral("COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF')");

} // namespace kovra::billing::custodial
