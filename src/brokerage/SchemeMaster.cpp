/*
 * Keeps each client's schemes as sets of rows that share a start and an end date, and logs the
 * schemes saved and removed. A set is read as a map of scheme code to schedule letter, and a save
 * takes the same shape back. Saving and deleting each commit the rows together with their log
 * entries. The log is also read back: when another save came in between, the refusal can tell who
 * saved the latest set.
 */
#include "brokerage/SchemeMaster.h"
#include "brokerage/RateChain.h"

#include "common/Lookups.h"
#include "common/MasterHold.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"

#include <QTime>

namespace kovra::brokerage {

namespace schememaster {

const QDate kOpenEnd(2050, 12, 31);

QString dayText(const QDate &d) { return d.toString(QStringLiteral("dd-MM-yyyy")); }

void log(db::Database &db, const QString &client, const QString &scheme, const Period &p, const QString &status,
         const QString &schedule, const ChangeStamp &stamp)
{
    // Date and time come from one reading of the clock, so they belong together even around
    // midnight. The zero-padded time text lets lastSavedBy() sort it and parse it back.
    const QDateTime now = db::Clock::now(db);
    db.exec(QStringLiteral("INSERT INTO {SCHEMEMST_LOG} (CLIENTCD, SCHEME, DATEFR, DATETO, USERID, STATUS, CHNGDATE, CHNGTIME, "
                           "MACHINEIP, SCHEDULE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {client, scheme, p.from, p.to, stamp.user, status, now.date(), now.time().toString(QStringLiteral("HH:mm:ss")),
             stamp.machineIp, schedule});
}

// Who saved the client's latest set and when, as the sets' log has it.
QString lastSavedBy(db::Database &db, const QString &client)
{
    // Only ADD rows starting on the client's latest stored start count, so entries of earlier sets
    // don't answer. The newest date and time win; without such a row the result is an empty
    // string.
    auto q = db.query(QStringLiteral("SELECT USERID, CHNGDATE, CHNGTIME FROM {SCHEMEMST_LOG} WHERE CLIENTCD = ? AND STATUS = 'ADD' "
                                     "AND DATEFR = (SELECT MAX(DATEFR) FROM {SCHEMEMST} WHERE CLIENTCD = ?) "
                                     "ORDER BY CHNGDATE DESC, CHNGTIME DESC, USERID LIMIT 1"),
                      {client, client});
    return q.next() ? DateText::whoAndWhen(q.text(0), q.date(1), QTime::fromString(q.text(2), QStringLiteral("HH:mm:ss"))) : QString();
}

void requireClient(db::Database &db, const QString &client)
{
    if (client.isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing!"), QStringLiteral("Text1"));
    if (!ClientExists(db, client))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text1"));
}

QDate latestEnd(db::Database &db, const QString &client)
{
    // MAX without matching rows still yields one row, holding null, so callers test isValid() to
    // recognise a client without sets.
    db::Query q = db.query(QStringLiteral("SELECT MAX(DATETO) FROM {SCHEMEMST} WHERE CLIENTCD = ?"), {client});
    return q.next() ? q.date(0) : QDate();
}

} // namespace schememaster

using namespace schememaster;

const QList<SchemeKind> &schemeKinds()
{
    // saveSchemeSet() walks this list too, so a ticked code that is absent from it is not written.
    static const QList<SchemeKind> kinds{
        {QStringLiteral("TC"), QStringLiteral("Technology Charges")},
        {QStringLiteral("OB"), QStringLiteral("Order-wise Brokerage")},
        {QStringLiteral("LOT"), QStringLiteral("F & O Lot-wise Brokerage")},
        {QStringLiteral("FODMC"), QStringLiteral("Daily Maintenance Charges-FO")},
        {QStringLiteral("FOTBC"), QStringLiteral("Turnover Wise Brokerage-FO")},
        {QStringLiteral("FOMMC"), QStringLiteral("Monthly Maintenance Charges-FO")},
        {QStringLiteral("MMC"), QStringLiteral("Monthly Maintenance Charges")},
    };
    return kinds;
}

const QStringList &scheduleNames()
{
    static const QStringList names{QStringLiteral("MONTHLY"), QStringLiteral("QUARTERLY"), QStringLiteral("HALF-YEARLY"),
                                   QStringLiteral("YEARLY"), QStringLiteral("FORTNIGHTLY")};
    return names;
}

QString scheduleName(const QString &letter)
{
    // The first letters M, Q, H, Y and F all differ, so one letter finds one name: "H" gives
    // HALF-YEARLY. The match is case-sensitive, so "q" ends at MONTHLY.
    for (const QString &name : scheduleNames())
        if (!letter.isEmpty() && name.startsWith(letter))
            return name;
    return scheduleNames().first();
}

QList<Period> schemeSets(db::Database &db, const QString &client)
{
    QList<Period> out;
    db::Query q = db.query(QStringLiteral("SELECT DISTINCT DATEFR, DATETO FROM {SCHEMEMST} WHERE CLIENTCD = ? ORDER BY DATEFR, DATETO"),
                           {client});
    while (q.next())
        out.append({q.date(0), q.date(1)});
    // The result is never empty: the default period stands in, and loading it for a client without
    // rows gives an empty map.
    if (out.isEmpty())
        out.append(Period::defaultPeriod());
    return out;
}

QMap<QString, QString> loadSchemeSet(db::Database &db, const QString &client, const Period &set)
{
    QMap<QString, QString> out;
    db::Query q = db.query(QStringLiteral("SELECT SCHEME, SCHEDULE FROM {SCHEMEMST} WHERE CLIENTCD = ? AND DATEFR = ? AND DATETO = ?"),
                           {client, set.from, set.to});
    while (q.next())
        out.insert(q.text(0), q.text(1).isEmpty() ? QStringLiteral("M") : q.text(1));
    return out;
}

Period proposeSchemeSet(db::Database &db, const QString &client, const Period &chosen)
{
    requireClient(db, client);
    // Only the end dates are compared, and a client without sets passes. With a latest end of
    // 31-12-2050, a chosen set ending 31-03-2024 is refused.
    const QDate latest = latestEnd(db, client);
    if (latest.isValid() && latest != chosen.to)
        throw Refusal(QStringLiteral("Latest Date Range Must Be Selected"), QStringLiteral("Combo5"), QStringLiteral("Error"));
    return {db::Clock::today(db), kOpenEnd};
}

// Checks the choice on committed data, then again with the client's sets held, and only then
// writes. Without a new start the chosen set's rows are deleted and the ticked ones inserted, so
// an empty tick list removes the set.
void saveSchemeSet(db::Database &db, const QString &client, const Period &chosen, const std::optional<QDate> &newStart,
                   const QMap<QString, QString> &ticked, const ChangeStamp &stamp)
{
    requireClient(db, client);
    if (ticked.contains(QStringLiteral("OB")) && ticked.contains(QStringLiteral("LOT")))
        throw Refusal(QStringLiteral("Both OB and LOT are Selected! Select Any One For Given Client"), QStringLiteral("fp"),
                      QStringLiteral("Validate"), Messages::Icon::Critical);
    // As committed before the hold: a refusal found only under it is of
    // another operator's set saved meanwhile. Either names who saved the
    // latest set, from the sets' log.
    const auto named = [&](const Refusal &r, bool foundBefore) {
        // The refusal is recognised by its exact text, so this wording must stay the same as where
        // it is thrown. Other refusals found before the hold go out unchanged.
        const bool latest = r.text() == QLatin1String("Latest Date Range Must Be Selected");
        return latest || !foundBefore ? Refusal(SavedMeanwhileText(r.text(), foundBefore, latest ? lastSavedBy(db, client) : QString()),
                                                r.field(), r.title(), r.icon())
                                      : r;
    };
    try {
        savedPeriod(chosen, newStart, kOpenEnd, [&] { return latestEnd(db, client); });
    } catch (const Refusal &r) {
        throw named(r, true);
    }
    // Remembered from before the hold, so that a set found empty below can be told apart: rows
    // seen here and missing there went in between.
    const bool heldBefore = !loadSchemeSet(db, client, chosen).isEmpty();
    db::Transaction tx(db);
    // The client's sets held, and looked at inside the save: another
    // operator's set saved a moment ago is replaced whole or refused, never doubled.
    HoldMaster(db, QStringLiteral("SCHEMEMST"), {client});
    Period target;
    try {
        // The latest end is read again, now under the hold, and this second answer is the period
        // the writes use.
        target = savedPeriod(chosen, newStart, kOpenEnd, [&] { return latestEnd(db, client); });
    } catch (const Refusal &r) {
        throw named(r, false);
    }
    // The first save of a client passes the next check although nothing is held, because
    // latestEnd() is then invalid too.
    const QMap<QString, QString> held = loadSchemeSet(db, client, chosen);
    // A set chosen from the list that is no longer stored was closed or
    // replaced meanwhile: saving it would add a set beside the new one.
    if (held.isEmpty() && latestEnd(db, client).isValid())
        throw Refusal(SavedMeanwhileText(QStringLiteral("Latest Date Range Must Be Selected"), !heldBefore, lastSavedBy(db, client)),
                      QStringLiteral("Combo5"), QStringLiteral("Error"));
    // A new set closes only the schemes it carries over; the others keep their range, and sets may overlap.
    if (!newStart)
        db.exec(QStringLiteral("DELETE FROM {SCHEMEMST} WHERE CLIENTCD = ? AND DATEFR = ? AND DATETO = ?"), {client, chosen.from, chosen.to});
    for (const SchemeKind &kind : schemeKinds()) {
        const auto it = ticked.constFind(kind.code);
        if (it != ticked.constEnd()) {
            // A new start of 01-04-2024 closes the scheme's old row on 31-03-2024. A scheme ticked
            // now but absent from the chosen set matches no row here and is just inserted.
            if (newStart)
                db.exec(QStringLiteral("UPDATE {SCHEMEMST} SET DATETO = ? WHERE CLIENTCD = ? AND SCHEME = ? AND DATEFR = ? AND DATETO = ?"),
                        {newStart->addDays(-1), client, kind.code, chosen.from, chosen.to});
            db.exec(QStringLiteral("INSERT INTO {SCHEMEMST} (CLIENTCD, SCHEME, DATEFR, DATETO, SCHEDULE) VALUES (?, ?, ?, ?, ?)"),
                    {client, kind.code, target.from, target.to, it.value()});
            log(db, client, kind.code, target, QStringLiteral("ADD"), it.value(), stamp);
        } else if (!newStart && held.contains(kind.code)) {
            // Reached only when saving in place: the scheme was in the set and is no longer
            // ticked. Its letter comes from the map, as the row is already deleted.
            log(db, client, kind.code, target, QStringLiteral("DEL"), held.value(kind.code), stamp);
        }
    }
    tx.commit();
}

int deleteSchemeSet(db::Database &db, const QString &client, const Period &set, const ChangeStamp &stamp)
{
    requireClient(db, client);
    // Read before the delete, since the log needs each scheme and its letter after the rows are
    // gone.
    const QMap<QString, QString> held = loadSchemeSet(db, client, set);
    db::Transaction tx(db);
    const int deleted =
        db.exec(QStringLiteral("DELETE FROM {SCHEMEMST} WHERE CLIENTCD = ? AND DATEFR = ? AND DATETO = ?"), {client, set.from, set.to});
    for (auto it = held.constBegin(); it != held.constEnd(); ++it)
        log(db, client, it.key(), set, QStringLiteral("DEL"), it.value(), stamp);
    tx.commit();
    return deleted;
}

} // namespace kovra::brokerage
