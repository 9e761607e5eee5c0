#include "schema/SeedRows.h"

#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Dictionary.h"

#include <QHash>

#include <functional>

#include <QDate>

namespace kovra::schema {

const QList<SeedRow> &seedRows()
{
    auto instrument = [](const char *exchange, const char *type) {
        return SeedRow{QStringLiteral("CUINSTRUMENTS"), {QStringLiteral("EXCHANGE"), QStringLiteral("INSTRUMENT_TYPE")},
                       {QString::fromLatin1(exchange), QString::fromLatin1(type)}};
    };
    auto rate = [](const char *charge, int perCrore) {
        return SeedRow{QStringLiteral("FIFOCHARGERATE"),
                       {QStringLiteral("CHARGE"), QStringLiteral("FROM_DATE"), QStringLiteral("RATE")},
                       {QString::fromLatin1(charge), QDate(2000, 1, 1), perCrore}};
    };
    // The instrument types the exchanges trade, so that a new company's Index lists are not empty.
    static const QList<SeedRow> rows = {
        instrument("NSE", "FUTIRD"), instrument("USE", "FUTCUR"), instrument("USE", "OPTCUR"), instrument("MCX", "FUTIRF"),
        instrument("NSE", "FUTIRC"),
        // The intraday jobbing charges per crore, from 01-01-2000 on.
        rate("STT_FUT", 1000), rate("STT_OPT", 1700), rate("TRXN", 190), rate("SEBI", 20), rate("STAMP", 200),
    };
    return rows;
}

namespace {

// The rows the company lacks; a table it lacks, or a table without one of
// the row's columns (of an older release, before its upgrade), lacks them all.
QList<SeedRow> missingRows(db::Database &db, bool tablesMayBeMissing = false)
{
    QList<SeedRow> out;
    QHash<QString, bool> present; // by table, and by table and column
    const auto has = [&](const QString &key, const std::function<bool()> &look) {
        auto it = present.constFind(key);
        return it != present.constEnd() ? *it : *present.insert(key, look());
    };
    for (const SeedRow &r : seedRows()) {
        if (tablesMayBeMissing) {
            bool complete = has(r.table, [&] { return db::TableExists(db, r.table); });
            for (qsizetype i = 0; complete && i < r.columns.size(); ++i)
                complete = has(r.table + QLatin1Char('.') + r.columns.at(i),
                               [&] { return db::ColumnExists(db, r.table, r.columns.at(i)); });
            if (!complete) {
                out << r;
                continue;
            }
        }
        QStringList match;
        for (const QString &c : r.columns)
            match << c + QStringLiteral(" = ?");
        if (!db.exists(QStringLiteral("SELECT 1 FROM {%1} WHERE %2").arg(r.table, match.join(QStringLiteral(" AND "))), r.values))
            out << r;
    }
    return out;
}

} // namespace

int missingSeedRows(db::Database &db) { return static_cast<int>(missingRows(db, true).size()); }

int seed(db::Database &db)
{
    const auto missing = [&db] { return missingRows(db); };
    // Nothing missing: a few reads and no transaction.
    if (missing().isEmpty())
        return 0;
    db::Transaction tx(db);
    // Another session seeding the same company waits here, then finds its rows.
    db.dialect().lockSchema(db, db.schemaOf(db.owner()));
    const QList<SeedRow> rows = missing();
    for (const SeedRow &r : rows) {
        QStringList marks;
        for (qsizetype i = 0; i < r.columns.size(); ++i)
            marks << QStringLiteral("?");
        db.exec(QStringLiteral("INSERT INTO {%1} (%2) VALUES (%3)")
                    .arg(r.table, r.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                r.values);
    }
    tx.commit();
    return static_cast<int>(rows.size());
}

} // namespace kovra::schema
