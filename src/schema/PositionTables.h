#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The net position reports: the fee master and client groups they read, the
// e-mail switch of the client master, and the commodity segment's twins of
// the trade, price and contract-note tables. A twin takes every column, key
// and index of its currency table as `declared` (the rest of the catalogue,
// additions folded in) holds it, so a column added to the currency table
// later reaches its twin too; an index keeps its name with the twin's prefix.
// The copy declares the twin: parts merged later add their own columns to it.
db::Catalogue positionCatalogue(const db::Catalogue &declared);

// The twins, commodity table first.
const QList<QPair<QString, QString>> &commodityTwins();

} // namespace kovra::schema
