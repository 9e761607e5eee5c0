#pragma once

#include "db/Database.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kovra::tradeimport {

// The trade date an active/passive flag file carries in its name: characters
// 13 to 20 as yyyyMMdd. Throws Refusal when they are no date.
QDate activePassiveDate(const QString &path);

// Reads an exchange's active/passive flag file (a heading line, then
// comma-separated lines: instrument type, -, -, trade number, order number,
// flag) into TRN_ACTIVEPASSIVE for the date of its name, replacing that
// date's rows, and gives every trade of the date that the file lists its
// flag ("A" or "P") in both trade tables; trades it does not list keep theirs.
// One transaction, which holds the day's trades of every exchange in the
// user's name: an error leaves everything as it was. Returns the lines read.
int importActivePassive(db::Database &db, const QString &path, const QString &user, const std::function<void(int lines)> &progress = {});

} // namespace kovra::tradeimport
