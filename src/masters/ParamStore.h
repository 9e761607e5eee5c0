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

// What a number box stores, as the box shows it: the number its text begins
// with ("12.5%" -> "12.5", "abc" -> "0"); an empty box stays empty.
QString storedNumberText(const QString &text);

// The checks before a save, in order; the first that fails is thrown as a
// Refusal naming its column. Turns each number box's text in `values` into
// the number it stores, and upper-cases "Stax on Stamp Duty Control A/c" once
// it gets there, so that the form shows what is saved. A date box whose text
// cannot be read, and a number too large for its column, are refused.
void checkParameters(db::Database &db, ParamValues &values);

// Writes the exchange's row and the company-wide columns of every row, in one
// transaction. A box whose text cannot be stored throws, writing nothing.
void saveParameters(db::Database &db, const QString &exchange, const ParamValues &values);

} // namespace kovra::masters
