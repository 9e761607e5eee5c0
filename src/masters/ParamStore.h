#pragma once

#include "core/Refusal.h"
#include "masters/ParamFields.h"

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// Every box's text for the exchange's row, a null column shown as its box
// shows null; none when the exchange has no row. "Brok. A/c Code(Pay)" shows
// COMBROKCODE, else FOBROKPAYCODE.
std::optional<ParamValues> loadParameters(db::Database &db, const QString &exchange);

// The checks before a save, in order; the first that fails is thrown as a
// Refusal naming its column. Upper-cases "Stax on Stamp Duty Control A/c" in
// `values` once it gets there. A date or number box whose text cannot be read
// is refused.
void checkParameters(db::Database &db, ParamValues &values);

// Writes the exchange's row and the company-wide columns of every row, in one
// transaction. A box whose text cannot be stored throws, writing nothing.
void saveParameters(db::Database &db, const QString &exchange, const ParamValues &values);

} // namespace kovra::masters
