/*
 * Replaces one depository's static code table with the contents of a comma-separated file. The
 * import runs in two phases: each line is first read and checked into memory, and only then does a
 * single transaction clear the table and bulk-load the rows. A refusal during reading therefore
 * leaves the table untouched.
 */
#include "clients/StaticCodes.h"

#include "common/MasterHold.h"
#include "core/LineReader.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"

#include <QList>
#include <QStringList>

namespace kovra::clients {

namespace static_codes {

constexpr int kValueLength = 1000;

// Latin-1 turns each byte into one character, so cutting at 80 bytes cannot split a character in
// the message.
QString shown(const QByteArray &line) { return QString::fromLatin1(line.left(80)); }

// The caller must have made sure of at least three fields. Spaces, underscores and case are
// ignored: "Field_Name,Code,Description" becomes FIELDNAME, CODE, DESCRIPTION and matches, while a
// second field "CODES" does not, because that one is compared whole.
bool isTitleLine(const QList<QByteArray> &fields)
{
    auto word = [](const QByteArray &f) { return QString::fromLatin1(f).simplified().remove(QLatin1Char(' ')).remove(QLatin1Char('_')).toUpper(); };
    return word(fields.at(0)).startsWith(QLatin1String("FIELD")) && word(fields.at(1)) == QLatin1String("CODE") &&
           word(fields.at(2)).startsWith(QLatin1String("DESC"));
}

} // namespace static_codes
using namespace static_codes;

QString staticCodeTable(Depository depository)
{
    switch (depository) {
    case Depository::Nsdl:
        return QStringLiteral("STATIC_CODE");
    case Depository::Cdsl:
        return QStringLiteral("STATIC_CODE1");
    case Depository::None:
        break;
    }
    // Reached for None. The import refuses None before it asks for a table name, so this empty
    // name does not get into its SQL.
    return QString();
}

qint64 importStaticCodes(db::Database &db, Depository depository, const QString &path, const QString &fileField,
                         const QString &choiceField)
{
    if (path.trimmed().isEmpty())
        throw Refusal(QStringLiteral("DO NOT LEFT BLANK"), fileField, QStringLiteral("Message"));
    if (depository == Depository::None)
        throw Refusal(QStringLiteral("Choose NSDL or CDSL: nothing was imported."), choiceField, QStringLiteral("Message"));
    LineReader file(path.trimmed(), MissingFileWords::named());
    if (!file.isOpen())
        throw Refusal(notOpenedText(file.refusal(), nothingImported(), QStringLiteral("Cannot read %1: %2").arg(path.trimmed(), file.errorString())),
                      fileField, QStringLiteral("Message"));

    struct Row {
        qint64 line;
        QByteArray field, code, description;
    };
    QList<Row> rows;
    // The callback throws on an overlong line, which ends the whole import instead of skipping
    // that line.
    while (file.next([&](const LineTooLong &e) {
        throw Refusal(QStringLiteral("%1. Nothing was imported.").arg(e.message()), fileField, QStringLiteral("Message"));
    })) {
        const qint64 lineNo = file.lineNumber();
        const QByteArray line = file.line().toByteArray();
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(',');
        // This comes before the field count, so a line such as ",x" is passed over rather than
        // refused for having two fields.
        if (fields.at(0).isEmpty())
            continue;
        // An empty field still counts: "A,B," splits into three fields and is accepted with an
        // empty description.
        if (fields.size() < 3)
            throw Refusal(QStringLiteral("Line %1 has fewer than three fields (name, code, description): %2. Nothing was imported.")
                              .arg(lineNo)
                              .arg(shown(line)),
                          fileField, QStringLiteral("Message"));
        if (isTitleLine(fields))
            throw Refusal(QStringLiteral("Line %1 is a line of column titles, not a code: %2. Remove it; nothing was imported.")
                              .arg(lineNo)
                              .arg(shown(line)),
                          fileField, QStringLiteral("Message"));
        for (int i = 0; i < 3; ++i)
            if (fields.at(i).size() > kValueLength)
                throw Refusal(QStringLiteral("Line %1 has a value longer than %2 characters. Nothing was imported.").arg(lineNo).arg(kValueLength),
                              fileField, QStringLiteral("Message"));
        // The line number is kept with the values because the bulk load starts each row with it,
        // long after the file was read.
        rows.append({lineNo, fields.at(0), fields.at(1), fields.at(2)});
    }

    const QString table = staticCodeTable(depository);
    db::Transaction tx(db);
    HoldMaster(db, table, {});
    // Clearing and loading share the transaction, so the old list is given up only together with
    // the commit of the new one.
    db.exec(QStringLiteral("DELETE FROM {%1}").arg(table));
    db::BulkLoad load(db, table, {QStringLiteral("FIELD_NAME"), QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")});
    // The three values must follow the column order given to the loader. They are passed as views
    // that own no bytes, so the rows list has to stay unchanged until finish() has returned.
    for (const Row &r : rows) {
        load.beginRow(r.line);
        load.text(QByteArrayView(r.field));
        load.text(QByteArrayView(r.code));
        load.text(QByteArrayView(r.description));
    }
    const qint64 stored = load.finish();
    tx.commit();
    return stored;
}

} // namespace kovra::clients
