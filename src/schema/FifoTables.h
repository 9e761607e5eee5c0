#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The FIFO profit and loss: the classified copy of the trades one Proceed run
// leaves (its columns typed as the trade table's, taken from `declared`), the
// run that wrote it, and the dated rates of the intraday jobbing charges.
db::Catalogue fifoCatalogue(const db::Catalogue &declared);

// The session's work table of the FIFO jobbing and delivery flagging: the
// trade table's columns a flagged row carries, typed as declared, the flag
// JDFLAG1 and the row's number in the table (ROW_NO, its key).
db::TableDecl fifoFlagWorkTable();
// The quantities and flags the flagging changes, by work row, where the
// engine writes them through a work table of their own (db::KeyedUpdate).
db::TableDecl fifoFlagChangeTable();

} // namespace kovra::schema
