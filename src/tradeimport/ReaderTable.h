#pragma once

#include "tradeimport/Readers.h"

#include <QStringList>

namespace kovra::tradeimport {

// The readers built in this version, by their names in the dispatch table.
// Null for a reader this version does not have. The table sits above the
// readers: they use the shared walk of ReaderBase.cpp, never the table.
const ReaderFn *findReader(const QString &name);
QStringList builtReaders();

} // namespace kovra::tradeimport
