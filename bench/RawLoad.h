// The baseline of the import benchmarks: a trade file's fields loaded as text
// into a plain table by the fastest load the bulk-load service has (on SQLite
// a group of rows a statement), as the day's legs are loaded.
#pragma once

#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/TableDecl.h"
#include "tradeimport/LineReader.h"

#include <QStringList>

namespace kovra::bench {

// The plain table: F1 … Fn, each a text of 50.
inline db::TableDecl rawTradesTable(int fields)
{
    db::TableDecl raw;
    raw.name = QStringLiteral("RAWTRADES");
    for (int i = 1; i <= fields; ++i)
        raw.columns << db::Column::text(QStringLiteral("F%1").arg(i), 50);
    return raw;
}

// Loads the file's first `fields` fields of every line into RAWTRADES and commits.
inline void loadRawTrades(db::Database &db, const QString &file, int fields)
{
    QStringList columns;
    for (int i = 1; i <= fields; ++i)
        columns << QStringLiteral("F%1").arg(i);
    tradeimport::LineReader reader(file, MissingFileWords::named());
    reader.open();
    tradeimport::Fields split;
    db::Transaction tx(db);
    db::BulkLoad load(db, QStringLiteral("RAWTRADES"), columns, db::BulkLoad::Mode::Grouped);
    QByteArrayView line;
    while (reader.next(line)) {
        split.split(line, reader.lineNumber());
        load.beginRow(reader.lineNumber());
        for (int i = 0; i < fields; ++i)
            load.text(split[i]);
    }
    load.finish();
    tx.commit();
}

} // namespace kovra::bench
