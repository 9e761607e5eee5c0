#pragma once

#include <QString>

namespace kovra::app {

// The demo company for newcomers, in a program folder: a dblist.dbl naming
// the SQLite company "demo.db" (owner KOVRA), the company's schema, its
// parameter rows for NSE and USE, and the administrator "ADMIN" (record id
// "00") with the given password. Parts that exist are left as they are.
// Returns a line for the operator; throws on failure.
QString createDemoCompany(const QString &folder, const QString &adminPassword);

} // namespace kovra::app
