#include "schema/SeedRows.h"

#include "db/Database.h"

namespace kovra::schema {

const QList<SeedRow> &seedRows()
{
    auto instrument = [](const char *exchange, const char *type) {
        return SeedRow{QStringLiteral("CUINSTRUMENTS"), {QStringLiteral("EXCHANGE"), QStringLiteral("INSTRUMENT_TYPE")},
                       {QString::fromLatin1(exchange), QString::fromLatin1(type)}};
    };
    // The instrument types the exchanges trade, so that a new company's Index lists are not empty.
    static const QList<SeedRow> rows = {
        instrument("NSE", "FUTIRD"), instrument("USE", "FUTCUR"), instrument("USE", "OPTCUR"), instrument("MCX", "FUTIRF"),
        instrument("NSE", "FUTIRC"),
    };
    return rows;
}

int seed(db::Database &db)
{
    int inserted = 0;
    db::Transaction tx(db);
    for (const SeedRow &r : seedRows()) {
        QStringList match, marks;
        for (const QString &c : r.columns) {
            match << c + QStringLiteral(" = ?");
            marks << QStringLiteral("?");
        }
        if (db.exists(QStringLiteral("SELECT 1 FROM {%1} WHERE %2").arg(r.table, match.join(QStringLiteral(" AND "))), r.values))
            continue;
        db.exec(QStringLiteral("INSERT INTO {%1} (%2) VALUES (%3)")
                    .arg(r.table, r.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                r.values);
        ++inserted;
    }
    tx.commit();
    return inserted;
}

} // namespace kovra::schema
