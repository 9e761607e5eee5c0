#pragma once

#include "tradeimport/ImportTypes.h"

#include <QList>
#include <QSet>
#include <QString>

namespace kovra::tradeimport {

// One row of the dispatch table: which reader reads a file type on an
// exchange. `speedyReader` is taken when "Using Speedy Import" is ticked (or
// always, when there is no `reader`).
struct DispatchRow {
    int number;
    QSet<FileType> types;    // the file types the row takes
    bool allTypesBut = false; // true: every type except `types`
    QStringList exchanges;   // empty: any exchange
    enum class Qub { Any, Ticked, NotTicked } qub = Qub::Any;
    QString speedyReader;
    QString reader;
};

// The dispatch table, evaluated from the top.
const QList<DispatchRow> &dispatchTable();

// The reader a request runs: the name of the first row that fits, or empty
// when no row does (nothing is read).
QString readerFor(const ImportRequest &request);

} // namespace kovra::tradeimport
