#pragma once

#include <QString>

struct sqlite3;

namespace kovra::db {

// A watch, for the tests, on the numbers a connection writes to a company
// file: each must be the double of the decimal it stands for (what the
// write rule and the bound values give), else it reached the file by a path
// that goes around the rule (a text past what a double keeps, a reckoning in
// binary doubles). On when KOVRA_CHECK_FILE_NUMBERS is set.
bool writeGuardWanted();
// Watches the connection's writes until it closes.
void watchWrites(sqlite3 *handle);
// What the connection wrote around the rule since the last call ("PARTYTRN.DEBIT
// 569676967236.042..."), once; empty where nothing was.
QString takeWriteFault(sqlite3 *handle);

} // namespace kovra::db
