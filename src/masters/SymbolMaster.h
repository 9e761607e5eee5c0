#pragma once

#include "core/Refusal.h"

#include <optional>

#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// Regular lot and MTM percentage of a symbol row, as the boxes show them
// (empty for null).
struct SymbolDetails {
    QString lot;
    QString mtmPercent;
};

// The symbol row of an instrument type; none when there is no such row.
std::optional<SymbolDetails> symbolData(db::Database &db, const QString &instrumentType, const QString &symbol);

// The futures instrument types of CUINSTRUMENTS for the Index list.
QStringList symbolIndexList(db::Database &db);

// Adds the symbol row, or updates every row of the instrument type and symbol.
// A new row stores empty boxes as null; an update stores an empty Regular Lot
// as null and the MTM % as the number its text begins with. A Regular Lot (or,
// for a new row, an MTM %) that is no number is refused (a Refusal naming the
// column: INSTRUMENT_TYPE, INSTRUMENT, LOTSIZE, MTMVALPER) before anything is written.
void saveSymbol(db::Database &db, const QString &instrumentType, const QString &symbol, const QString &lot,
                       const QString &mtmPercent);

} // namespace kovra::masters
