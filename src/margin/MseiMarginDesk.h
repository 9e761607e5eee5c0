#pragma once

#include "margin/MarginDesk.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// The MCX (MSEI) margin desk works on the MG13 rows of exchange "MCX".
inline const QString MseiExchange = QStringLiteral("MCX");
inline const QString MseiFileType = QStringLiteral("MG13");

// The rows of a margin date that the desk's grid shows and saves.
MarginScope mseiScope(const QDate &date);

// The client margin reporting file of a day in `folder`:
// "MSEI_MARGIN_<yyyymmdd>.M01".
QString mseiMarginFileName(const QString &folder, const QDate &date);

// Whether the exchange's parameters leave the extreme-loss margin out of the
// valuation percentage (EXCL_ELM "Y"); nothing when the exchange has no row.
std::optional<bool> excludesElm(db::Database &db, const QString &exchange);

} // namespace kovra::margin
