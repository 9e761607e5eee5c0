/*
 * Turns an active/passive flag file into rows of TRN_ACTIVEPASSIVE and then copies the flags onto
 * the matching trades. The file's name supplies the date, so opening the file and checking its
 * name come before any database work. One transaction covers the day locks, the replacement of the
 * date's rows, the load, the test for duplicates and the two updates. That order matters: the
 * updates read back what the load has just written, and they rely on each trade having one row.
 */
#include "tradeimport/ActivePassive.h"

#include "common/DayLock.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/DbError.h"
#include "tradeimport/FileLayout.h"
#include "tradeimport/LineReader.h"
#include "schema/Schema.h"

#include <limits>

#include <QFileInfo>

namespace kovra::tradeimport {

QDate activePassiveDate(const QString &path)
{
    // mid(12, 8) counts from 0, so it takes characters 13 to 20. A shorter name gives a shorter
    // piece, which the size test below refuses together with an impossible date.
    const QString name = QFileInfo(path).fileName();
    const QDate d = QDate::fromString(name.mid(12, 8), QStringLiteral("yyyyMMdd"));
    if (name.size() < 20 || !d.isValid())
        throw Refusal(QStringLiteral("The file's name does not carry the trade date (characters 13 to 20 as yyyyMMdd): %1").arg(name),
                      QStringLiteral("TxtFileName"), QStringLiteral("Error"), Messages::Icon::Critical);
    return d;
}

int importActivePassive(db::Database &db, const QString &path, const QString &user, const std::function<void(int)> &progress)
{
    LineReader reader(path, MissingFileWords::named());
    if (!reader.open())
        throw Refusal(notOpenedText(reader.refusal(), nothingImported(), QStringLiteral("The file %1 cannot be read").arg(path)),
                      QStringLiteral("TxtFileName"), QStringLiteral("Error"),
                      Messages::Icon::Critical);
    const QDate date = activePassiveDate(path);
    QByteArrayView line;
    // This read consumes the heading line, whose content is not looked at, so the loop further
    // down starts at the second line. A file with a heading and nothing else is accepted: it
    // clears the date's rows, flags no trade and returns 0.
    if (!reader.next(line))
        throw Refusal(QStringLiteral("The file %1 is empty").arg(QFileInfo(path).fileName()), QStringLiteral("TxtFileName"),
                      QStringLiteral("Error"), Messages::Icon::Critical);

    // The file flags the day's trades of every exchange: it waits for their
    // runs of the day, and they for it, one exchange after the other.
    QStringList exchanges;
    // The sorted order makes every run of this import take its day locks in the same sequence, so
    // two of them cannot each hold a lock the other waits for.
    for (auto q = db.query(QStringLiteral("SELECT EXCHANGE FROM {CUPARA} WHERE EXCHANGE IS NOT NULL ORDER BY EXCHANGE")); q.next();)
        exchanges << q.text(0);
    int count = 0;
    db::Transaction tx(db);
    for (const QString &exchange : std::as_const(exchanges))
        LockDay(db, DayRun::ActivePassive, exchange, date, user);
    db.exec(QStringLiteral("DELETE FROM {TRN_ACTIVEPASSIVE} WHERE TR_DATE = ?"), {date});
    {
        // The column list fixes the order of the load calls in the loop: date, instrument, trade
        // number, order number, flag. The block ends the loader's life before the table is queried
        // and the trades are updated.
        db::BulkLoad load(db, QStringLiteral("TRN_ACTIVEPASSIVE"),
                          {QStringLiteral("TR_DATE"), QStringLiteral("INSTRU"), QStringLiteral("TR_ID"), QStringLiteral("OR_ID"),
                           QStringLiteral("FLG")});
        Fields f;
        while (reader.next(line)) {
            if (trimmed(line).isEmpty())
                continue;
            f.split(line, reader.lineNumber());
            if (f.size() < 6)
                throw LineError(reader.lineNumber(), QStringLiteral("the line has %1 fields where the flag file needs 6").arg(f.size()));
            // A trade number of more than 18 digits is taken by its digits.
            std::optional<LongWhole> trade;
            if (const auto shortTrade = parseWhole(f[3]))
                trade = *shortTrade;
            else
                trade = parseLongWhole(f[3], kLongWholeDigits);
            const auto order = parseWhole(f[4]);
            if (!trade || !order)
                throw LineError(reader.lineNumber(), QStringLiteral("the trade number \"%1\" or the order number \"%2\" is not a number")
                                                         .arg(shownValue(trimmed(f[3])), shownValue(trimmed(f[4]))));
            // the exchange numbers its trades and orders from 1
            if (*trade < 0 || *order < 0)
                throw LineError(reader.lineNumber(), QStringLiteral("the trade number %1 or the order number %2 is negative")
                                                         .arg(longWholeText(*trade))
                                                         .arg(*order));
            // Beyond 64 bits a trade number goes as its digits, as many as the
            // table holds.
            const bool shortTrade = *trade <= std::numeric_limits<qint64>::max();
            static const int tradeDigits = schema::column(QStringLiteral("TRN_ACTIVEPASSIVE"), QStringLiteral("TR_ID")).length;
            const QString tradeText = shortTrade ? QString() : longWholeText(*trade);
            if (tradeText.size() > tradeDigits)
                throw LineError(reader.lineNumber(),
                                QStringLiteral("the trade number %1 is not one of at most %2 digits").arg(tradeText).arg(tradeDigits));
            const QByteArrayView instrument = trimmed(f[0]);
            if (instrument.size() > 50)
                throw LineError(reader.lineNumber(), QStringLiteral("the instrument type is longer than 50 characters"));
            load.beginRow(reader.lineNumber());
            load.date(date);
            load.text(instrument);
            if (shortTrade)
                load.integer(qint64(*trade));
            else
                load.text(tradeText);
            load.integer(*order);
            // The flag is cut to its first character, so "Active" is stored as "A". The min keeps
            // first() within bounds when the field is blank, and the flag is then stored empty.
            load.text(trimmed(f[5]).first(std::min<qsizetype>(1, trimmed(f[5]).size())));
            ++count;
            if (progress && count % 1000 == 0)
                progress(count);
        }
        load.finish();
    }
    // A trade the file lists twice has no single flag.
    if (db.exists(QStringLiteral("SELECT 1 FROM {TRN_ACTIVEPASSIVE} WHERE TR_DATE = ? GROUP BY INSTRU, TR_ID, OR_ID "
                                 "HAVING COUNT(*) > 1"),
                  {date}))
        throw db::DbError(db::DbError::Kind::TooManyRows,
                          QStringLiteral("single-row subquery returns more than one row: a trade is listed twice in the file"));
    for (const char *table : {"CUTRNMAST", "CUCTRNMAST"}) {
        // The condition goes into the statement twice: once to fetch the flag and once in EXISTS.
        // Without the EXISTS, a trade the file does not list would have its APFLAG overwritten
        // with NULL.
        const QString match = QStringLiteral("A.TR_DATE = T.TRADE_DATE AND A.INSTRU = T.INSTRUMENT_TYPE AND A.TR_ID = T.TRADENO "
                                             "AND A.OR_ID = T.ORDERNO");
        db.exec(QStringLiteral("UPDATE {%1} AS T SET APFLAG = (SELECT A.FLG FROM {TRN_ACTIVEPASSIVE} A WHERE %2) "
                               "WHERE T.TRADE_DATE = ? AND EXISTS (SELECT 1 FROM {TRN_ACTIVEPASSIVE} A WHERE %2)")
                    .arg(QLatin1String(table), match),
                {date});
    }
    tx.commit();
    if (progress)
        progress(count);
    return count;
}

} // namespace kovra::tradeimport
