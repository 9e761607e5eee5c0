#pragma once

struct sqlite3;

namespace kovra::db {

// Makes the connection's SUM, as an aggregate and over a window, add the
// decimals it is given exactly, as the server engine adds its numbers, in
// place of the engine's own, which adds binary doubles (see SqliteSum.cpp).
void addExactSum(sqlite3 *handle);

} // namespace kovra::db
