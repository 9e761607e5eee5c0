/*
 * Replaces the whole CITYSTATE table from a comma-separated file and lists its rows by prefix. The
 * import reads and checks the entire file in memory before it touches the database, so a bad line
 * leaves the old table in place. The position of each row in the file is stored as SEQNO, which
 * the listing sorts by first.
 */
#include "masters/CityStates.h"

#include "common/MasterHold.h"
#include "core/LineReader.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "core/Decimal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "schema/Schema.h"

namespace kovra::masters {

using db::Database;

int importCityStates(Database &db, const QString &path)
{
    LineReader in(path, MissingFileWords::named());
    if (!in.isOpen())
        throw Refusal(notOpenedText(in.refusal(), nothingImported(), QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, in.errorString())),
                      QStringLiteral("Text4"));
    struct Row {
        qint64 line;
        QString state, city, code;
    };
    // The limits come from the schema, so the check follows the column widths without numbers
    // repeated here.
    const auto limit = [](const char *column) {
        return schema::column(QStringLiteral("CITYSTATE"), QString::fromLatin1(column)).length;
    };
    const int codeLength = limit("CODE"), cityLength = limit("CITY"), stateLength = limit("STATE");
    QList<Row> rows;
    Fields f;
    bool header = true;
    while (in.next([](const LineTooLong &e) { throw Refusal(QStringLiteral("%1. Nothing was imported.").arg(e.message()), QStringLiteral("Text4")); })) {
        // The first line is dropped whatever it holds, so the file must begin with a heading or
        // its first city is lost.
        if (header) {
            header = false;
            continue;
        }
        // The first blank line ends the list: what follows is not read.
        if (isBlank(in.line()))
            break;
        f.split(in.line(), ',');
        const qint64 line = in.lineNumber();
        // Fields after the third are ignored; fewer than three refuse the whole file.
        if (f.size() < 3)
            throw Refusal(QStringLiteral("Line %1: state, city and code are needed, separated by commas").arg(line),
                          QStringLiteral("Text4"));
        // The file's order is state, city, code. Apostrophes are taken out of the city before its
        // length is measured, so they do not count towards the limit.
        Row r{line, QString::fromLatin1(f[0]), QString::fromLatin1(f[1]).remove(QLatin1Char('\'')), QString::fromLatin1(f[2])};
        if (r.code.size() > codeLength || r.city.size() > cityLength || r.state.size() > stateLength)
            throw Refusal(QStringLiteral("Line %1: the code may have %2 characters, the city %3 and the state %4")
                              .arg(line)
                              .arg(codeLength)
                              .arg(cityLength)
                              .arg(stateLength),
                          QStringLiteral("Text4"));
        rows.append(r);
    }
    db::Transaction tx(db);
    HoldMaster(db, QStringLiteral("CITYSTATE"), {});
    // The delete shares the transaction with the load, so a failure while loading brings the old
    // rows back. A file with only its heading line still gets here: the table is emptied and 0
    // returned.
    db.exec(QStringLiteral("DELETE FROM {CITYSTATE}"));
    db::BulkLoad load(db, QStringLiteral("CITYSTATE"),
                      {QStringLiteral("STATE"), QStringLiteral("CITY"), QStringLiteral("CODE"), QStringLiteral("SEQNO")});
    for (int i = 0; i < rows.size(); ++i) {
        load.beginRow(rows.at(i).line);
        load.text(rows.at(i).state);
        load.text(rows.at(i).city);
        load.text(rows.at(i).code);
        load.integer(i + 1);
    }
    load.finish();
    tx.commit();
    return int(rows.size());
}

QList<QStringList> cityStateRows(Database &db, const QString &prefix)
{
    // A typed % is removed so that it cannot act as a wildcard: "g%o" becomes "GO%". An empty
    // prefix becomes "%" and puts no restriction on the text.
    const QString pattern = prefix.toUpper().remove(QLatin1Char('%')) + QLatin1Char('%');
    QList<QStringList> out;
    auto q = db.query(QStringLiteral("SELECT CITY, STATE, CODE FROM {CITYSTATE} WHERE STATE LIKE ? OR CITY LIKE ? OR CODE LIKE ? "
                                     "ORDER BY SEQNO, CODE, CITY"),
                      {pattern, pattern, pattern});
    while (q.next())
        out.append({q.text(0), q.text(1), q.text(2)});
    return out;
}

} // namespace kovra::masters
