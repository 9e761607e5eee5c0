/*
 * Compares the company schema read back from the database with the catalogue the program declares.
 * Both checks read the two sides afresh and change nothing in the code shown here; verifyComplete
 * lets undeclared tables and columns pass, while verifyExactly compares table and column names in
 * both directions but no types. A failed QVERIFY2 or QCOMPARE returns from the helper alone, so
 * the calling test goes on unless it asks whether it has failed.
 */
#pragma once

#include "db/Database.h"
#include "db/Dialect.h"
#include "schema/Schema.h"

#include <QTest>

#include <algorithm>
#include <iterator>

namespace schemachecks {

using namespace kovra;

// Every declared table, column, index, view, trigger and sequence is in the
// schema, and no column is narrower than declared or lacks its default.
inline void verifyComplete(db::Database &db)
{
    const db::Catalogue c = schema::companyCatalogue(db);
    const db::StoredSchema stored = db.dialect().readSchema(db, db.schemaOf(db.owner()));
    for (const auto &t : c.tables) {
        QVERIFY2(stored.hasTable(t.name), qPrintable(t.name));
        for (const auto &col : t.columns) {
            const QString name = t.name + QLatin1Char('.') + col.name;
            const db::StoredColumn *have = stored.column(t.name, col.name);
            // Must come before the uses of `have` below: on a null pointer the macro returns here.
            QVERIFY2(have, qPrintable(name));
            QVERIFY2(db.dialect().widerType(*have, col).isEmpty(), qPrintable(name + QStringLiteral(" is narrower: ") + have->type));
            // Only the presence of a default is checked; a different default text passes.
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
    // Views, triggers and sequences are looked up by name alone, so a changed definition is not
    // noticed.
    for (const auto &v : c.views)
        QVERIFY2(stored.views.contains(v.name), qPrintable(v.name));
    for (const auto &tr : c.triggers)
        QVERIFY2(stored.triggers.contains(tr.name), qPrintable(tr.name));
    for (const auto &s : c.sequences)
        QVERIFY2(stored.sequences.contains(s.name), qPrintable(s.name));
}

// The company holds exactly the tables and columns its catalogue declares:
// none missing, none left over but `kept` (TABLE.COLUMN; the engine's own
// bookkeeping aside).
inline void verifyExactly(db::Database &db, const QStringList &kept = {})
{
    const db::Catalogue c = schema::companyCatalogue(db);
    const db::StoredSchema stored = db.dialect().readSchema(db, db.schemaOf(db.owner()));
    QStringList declared, held;
    for (const auto &t : c.tables)
        for (const auto &col : t.columns)
            declared << t.name.toUpper() + QLatin1Char('.') + col.name.toUpper();
    for (auto it = stored.tables.cbegin(); it != stored.tables.cend(); ++it) {
        if (it.key() == QLatin1String("KOVRA_SEQUENCES") || it.key().startsWith(QLatin1String("SQLITE_")))
            continue;
        // Entries of `kept` must be in upper case to match. One that is also declared would be
        // dropped from `held` and then reported as missing.
        for (const auto &col : it.value())
            if (!kept.contains(it.key() + QLatin1Char('.') + col.name.toUpper()))
                held << it.key() + QLatin1Char('.') + col.name.toUpper();
    }
    // std::set_difference needs both lists sorted in the same order. With A.X, A.Y declared and
    // A.X, A.Z held, `missing` gets A.Y and `extra` gets A.Z.
    std::sort(declared.begin(), declared.end());
    std::sort(held.begin(), held.end());
    QStringList missing, extra;
    std::set_difference(declared.cbegin(), declared.cend(), held.cbegin(), held.cend(), std::back_inserter(missing));
    std::set_difference(held.cbegin(), held.cend(), declared.cbegin(), declared.cend(), std::back_inserter(extra));
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing: ") + missing.join(QStringLiteral(", "))));
    QVERIFY2(extra.isEmpty(), qPrintable(QStringLiteral("not declared: ") + extra.join(QStringLiteral(", "))));
}

} // namespace schemachecks
