/*
 * Moves the contracts of one exchange and instrument type from one expiry date to another across
 * five tables. changeExpiry runs the checks, opens one transaction and then rewrites contracts,
 * trades, closing prices, stock rows and positions in turn, telling the caller as each step
 * begins. Names depend on the date, so tables that hold a symbol get their names rebuilt from it,
 * closing prices have only the date tail of the name replaced, and stock rows change the date
 * alone. The updates find their rows by the old date.
 */
#include "masters/ExpiryChange.h"
#include "schema/TradeTables.h"

#include "masters/ContractName.h"

#include "db/Database.h"

namespace kovra::masters {

using db::Database;

QStringList expiryInstrumentTypes(Database &db)
{
    return db.texts(QStringLiteral("SELECT DISTINCT INSTRUMENT_TYPE FROM {CUINSTRUMENTS} WHERE INSTRUMENT_TYPE IS NOT NULL"));
}

bool expiryExists(Database &db, const QString &exchange, const QDate &expiry)
{
    return db.exists(QStringLiteral("SELECT 1 FROM {CUCONTRACTS} WHERE EXCHANGE = ? AND EXPIRYDATE = ?"), {exchange, expiry});
}

// The dates are compared before the self-join because, with equal dates, a contract would match
// itself and be taken for one already standing on the new date.
void checkExpiryChange(Database &db, const ExpiryChange &c)
{
    if (c.instrumentType.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Index is Missing!"), QStringLiteral("INSTRUMENT_TYPE"));
    // Looks at the exchange and the date but not at the instrument type, so a 'CL' trade of
    // another type expiring that day refuses the change as well.
    if (db.exists(QStringLiteral("SELECT 1 FROM {CUTRNMAST} WHERE EXPIRYDATE = ? AND TRADESTATUS = 'CL' AND EXCHANGE = ? AND ")
                      + schema::positionRowsSql(),
                  {c.oldExpiry, c.exchange}))
        throw Refusal(QStringLiteral("Trades already Posted for this Expiry!"), QString(), QStringLiteral("Validate"),
                      Messages::Icon::Critical);
    // Two contracts of one symbol on one date would share a name.
    if (c.oldExpiry != c.newExpiry
        && db.exists(QStringLiteral("SELECT 1 FROM {CUCONTRACTS} o JOIN {CUCONTRACTS} n ON n.EXCHANGE = o.EXCHANGE "
                                    "AND n.INSTRUMENT_TYPE = o.INSTRUMENT_TYPE AND n.SYMBOL = o.SYMBOL "
                                    "WHERE o.EXCHANGE = ? AND o.INSTRUMENT_TYPE = ? AND o.EXPIRYDATE = ? "
                                    "AND n.EXPIRYDATE = ?"),
                     {c.exchange, c.instrumentType, c.oldExpiry, c.newExpiry}))
        throw Refusal(QStringLiteral("Contracts of the New Expiry Date already Exist! The Expiry cannot be merged."),
                      QStringLiteral("NEWEXPIRY"), QStringLiteral("Validate"), Messages::Icon::Critical);
}

namespace {

// Rewrites the rows of one table, one symbol at a time, so that every new name
// comes from the one contract-name rule.
void renameBySymbol(Database &db, const QString &table, const QString &dateColumn, const QString &nameColumn,
                    const ExpiryChange &c)
{
    // Shared by the SELECT and each UPDATE so that both cover the same rows. Its placeholders take
    // the old date, the exchange and the instrument type, in that order.
    const QString where = QStringLiteral(" WHERE %1 = ? AND EXCHANGE = ? AND INSTRUMENT_TYPE = ?").arg(dateColumn);
    auto q = db.query(QStringLiteral("SELECT DISTINCT SYMBOL FROM {%1}").arg(table) + where,
                      {c.oldExpiry, c.exchange, c.instrumentType});
    // The symbols are collected before the first update, so the table is not changed while a query
    // on it is still being read.
    QList<QVariant> symbols;
    while (q.next())
        symbols << q.value(0);
    for (const QVariant &symbol : symbols) {
        const QString name = contractName(c.instrumentType, symbol.toString(), c.newExpiry);
        // In SQL, SYMBOL = ? never matches a null, so rows without a symbol need IS NULL, and that
        // form takes no bind.
        const QString bySymbol = symbol.isNull() ? QStringLiteral(" AND SYMBOL IS NULL") : QStringLiteral(" AND SYMBOL = ?");
        // The order follows the statement: two values for SET, three for the shared condition,
        // then the symbol if there is one.
        QVariantList binds{c.newExpiry, name, c.oldExpiry, c.exchange, c.instrumentType};
        if (!symbol.isNull())
            binds << symbol;
        db.exec(QStringLiteral("UPDATE {%1} SET %2 = ?, %3 = ?").arg(table, dateColumn, nameColumn) + where + bySymbol, binds);
    }
}

} // namespace

int changeExpiry(Database &db, const ExpiryChange &c, const std::function<void(const QString &)> &step)
{
    // The callback is optional, and calling an empty std::function would throw.
    auto tell = [&](const char *text) {
        if (step)
            step(QString::fromLatin1(text));
    };
    checkExpiryChange(db, c);
    db::Transaction tx(db);
    // Counted before the first update, because once moved the contracts no longer carry the old
    // date.
    const int contracts = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS} WHERE EXPIRYDATE = ? AND EXCHANGE = ? "
                                                   "AND INSTRUMENT_TYPE = ?"),
                                    {c.oldExpiry, c.exchange, c.instrumentType}).toInt();

    tell(" Updating Contract Master");
    renameBySymbol(db, QStringLiteral("CUCONTRACTS"), QStringLiteral("EXPIRYDATE"), QStringLiteral("CONTNAME"), c);

    tell(" Updating Transaction Master");
    renameBySymbol(db, QStringLiteral("CUTRNMAST"), QStringLiteral("EXPIRYDATE"), QStringLiteral("SECURITYNAME"), c);

    tell("Updating Closing Rates");
    {
        // Prices carry the name only: its first six characters are the
        // instrument type and its last nine the old date.
        auto q = db.query(QStringLiteral("SELECT DISTINCT CONTNAME FROM {CUDAILYPRICE} WHERE EXPIRYDATE = ? AND EXCHANGE = ?"),
                          {c.oldExpiry, c.exchange});
        QStringList names;
        // The query cannot filter by instrument type, as this table is searched by date and
        // exchange only; the first six characters of the name decide instead.
        while (q.next())
            if (q.text(0).left(6) == c.instrumentType)
                names << q.text(0);
        for (const QString &old : names) {
            // A name of 20 characters keeps its first 11 and gets the new date label. The qMax
            // matters for names shorter than nine characters: left() with a negative length
            // returns the whole string, which would keep the old text.
            const QString name = old.left(qMax(0, old.size() - 9)) + contractDateLabel(c.newExpiry);
            db.exec(QStringLiteral("UPDATE {CUDAILYPRICE} SET EXPIRYDATE = ?, CONTNAME = ? "
                                   "WHERE EXPIRYDATE = ? AND EXCHANGE = ? AND CONTNAME = ?"),
                    {c.newExpiry, name, c.oldExpiry, c.exchange, old});
        }
    }

    tell("Updating Stock");
    db.exec(QStringLiteral("UPDATE {CUSTOCKTRN} SET EXPIRYDATE = ? WHERE EXPIRYDATE = ? AND EXCHANGE = ? AND INSTRUMENT_TYPE = ?"),
            {c.newExpiry, c.oldExpiry, c.exchange, c.instrumentType});

    tell(" Updating Position");
    renameBySymbol(db, QStringLiteral("CUPOSITION"), QStringLiteral("EXPIRY_DATE"), QStringLiteral("CONTNAME"), c);

    tx.commit();
    return contracts;
}

} // namespace kovra::masters
