/*
 * Reads and writes the note texts held in CUPARA, one set of columns kept per exchange and another
 * shared by the whole company. Two column lists drive the SELECT, the length checks and both
 * UPDATEs, so a column added to a list is loaded, checked and saved with no other change here.
 */
#include "contractnotes/NoteParams.h"

#include "core/Refusal.h"
#include "db/Database.h"
#include "schema/Schema.h"

namespace kovra::contractnotes {

const QStringList &exchangeNoteColumns()
{
    static const QStringList columns{
        QStringLiteral("AUTHSIGN1"), QStringLiteral("AUTHSIGN2"), QStringLiteral("AUTHSIGN3"), QStringLiteral("AUTHSIGN4"),
        QStringLiteral("PLACE"),     QStringLiteral("CONTADD1"),  QStringLiteral("CONTADD2"),  QStringLiteral("CONTADD3"),
        QStringLiteral("EMAIL"),     QStringLiteral("CORPADD1"),  QStringLiteral("CORPADD2"),  QStringLiteral("CORPADD3"),
        QStringLiteral("PANNO"),     QStringLiteral("GREV_EMAIL")};
    return columns;
}

const QStringList &companyNoteColumns()
{
    static const QStringList columns{QStringLiteral("COMP_OFF_NAME"), QStringLiteral("COMP_OFF_CONT_NO"),
                                     QStringLiteral("COMP_OFF_EMAIL"), QStringLiteral("CORPORATE_OFFICE")};
    return columns;
}

QMap<QString, QString> LoadNoteParams(db::Database &db, const QString &exchange)
{
    // Stays empty when the exchange has no row, whereas a found row gives an entry for each listed
    // column.
    QMap<QString, QString> values;
    const QStringList columns = exchangeNoteColumns() + companyNoteColumns();
    auto q = db.query(QStringLiteral("SELECT %1 FROM {CUPARA} WHERE EXCHANGE = ?").arg(columns.join(QStringLiteral(", "))),
                      {exchange});
    if (q.next()) {
        // Fields are read by position, so this must walk the same list that built the SELECT.
        for (int i = 0; i < columns.size(); ++i)
            values.insert(columns.at(i), q.text(i));
    }
    return values;
}

void SaveNoteParams(db::Database &db, const QString &exchange, const QMap<QString, QString> &values)
{
    if (exchange.trimmed().isEmpty() || !db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}))
        throw Refusal(QStringLiteral("Exchange %1 has no parameters yet: save its parameters first").arg(exchange));
    const QStringList all = exchangeNoteColumns() + companyNoteColumns();
    for (const QString &c : all) {
        // A length of 0 or less means no limit; size() counts UTF-16 units.
        const int length = schema::column(QStringLiteral("CUPARA"), c).length;
        if (length > 0 && values.value(c).size() > length)
            throw Refusal(QStringLiteral("At most %1 characters fit here").arg(length), c);
    }
    auto assignments = [](const QStringList &columns) {
        QStringList a;
        for (const QString &c : columns)
            a << c + QStringLiteral(" = ?");
        return a.join(QStringLiteral(", "));
    };
    QVariantList own, shared;
    // A column absent from values is still written, as an empty string, so callers should pass the
    // full map.
    for (const QString &c : exchangeNoteColumns())
        own << values.value(c);
    // Bound last, for the WHERE placeholder that follows the assignments.
    own << exchange;
    for (const QString &c : companyNoteColumns())
        shared << values.value(c);

    db::Transaction tx(db);
    db.exec(QStringLiteral("UPDATE {CUPARA} SET %1 WHERE EXCHANGE = ?").arg(assignments(exchangeNoteColumns())), own);
    // Without a WHERE, this gives every exchange's row the same company texts.
    db.exec(QStringLiteral("UPDATE {CUPARA} SET %1").arg(assignments(companyNoteColumns())), shared);
    tx.commit();
}

} // namespace kovra::contractnotes
