#pragma once

#include "db/Database.h"
#include "db/Dialect.h"
#include "schema/Schema.h"

#include <QTest>

namespace schemachecks {

using namespace kovra;

// Every declared table, column, index, view, trigger and sequence is in the
// schema, and no column is narrower than declared or lacks its default.
inline void verifyComplete(db::Database &db)
{
    const db::Catalogue c = schema::fullCatalogue();
    const db::StoredSchema stored = db.dialect().readSchema(db, db.schemaOf(db.owner()));
    for (const auto &t : c.tables) {
        QVERIFY2(stored.hasTable(t.name), qPrintable(t.name));
        for (const auto &col : t.columns) {
            const QString name = t.name + QLatin1Char('.') + col.name;
            const db::StoredColumn *have = stored.column(t.name, col.name);
            QVERIFY2(have, qPrintable(name));
            QVERIFY2(db.dialect().widerType(*have, col).isEmpty(), qPrintable(name + QStringLiteral(" is narrower: ") + have->type));
            if (!col.defaultSql.isEmpty())
                QVERIFY2(!have->defaultSql.isEmpty(), qPrintable(name + QStringLiteral(" has no default")));
        }
        for (const auto &i : t.indexes)
            QVERIFY2(stored.indexes.contains(i.name), qPrintable(i.name));
        for (const auto &r : t.retiredIndexes)
            QVERIFY2(!stored.indexes.contains(r), qPrintable(r + QStringLiteral(" is still there")));
        if (db.dialect().engine() == db::Engine::Postgres)
            QCOMPARE(stored.fillFactors.value(t.name), t.fillFactor);
    }
    for (const auto &v : c.views)
        QVERIFY2(stored.views.contains(v.name), qPrintable(v.name));
    for (const auto &tr : c.triggers)
        QVERIFY2(stored.triggers.contains(tr.name), qPrintable(tr.name));
    for (const auto &s : c.sequences)
        QVERIFY2(stored.sequences.contains(s.name), qPrintable(s.name));
}

} // namespace schemachecks
