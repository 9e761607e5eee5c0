/*
 * Advances live in three steps over two tables: saving writes a period row to ADV_BROK_MST and
 * paired ledger lines to PARTYTRN, posting a bill day moves brokerage out of the advance account's
 * balance, and deleting undoes either one. Nothing stores a remaining amount; it is summed from
 * the ledger each time. The bill number tells the two kinds of line apart, "ADV-C1" for a save and
 * "ADV-NSE-C1" for a draw-down, so its format must stay the same in every function. A day's
 * draw-down has to be removed before it is posted again, and before its advance can be deleted.
 */
#include "brokerage/AdvanceBrokerage.h"

#include "common/Lookups.h"
#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"

#include <QMap>

namespace kovra::brokerage {

namespace advancebrokerage {

QString account(const QString &code) { return QLatin1Char('X') + code; }
QString dayText(const QDate &d) { return d.toString(QStringLiteral("dd-MM-yyyy")); }
QString yn(bool on) { return on ? QStringLiteral("Y") : QStringLiteral("N"); }

// The bill numbers of a client's draw-down lines, of any exchange, as a LIKE
// pattern: "ADV-" + exchange + "-" + code (the receipts are "ADV-" + code).
QString drawDownBills(const QString &code) { return QStringLiteral("ADV-%-") + code; }

// Refuses a period the client has an advance for already, or one that
// overlaps another of its advances, naming who saved that advance and when.
void refuseTakenPeriod(db::Database &db, const AdvanceEntry &e)
{
    // Two periods overlap when each starts no later than the other ends, and both end days count.
    // With 1 to 30 April saved, a new period from 30 April is refused and one from 1 May passes.
    // The ORDER BY puts an exact match first, so that the message for the same dates wins over the
    // overlap message when several rows are found.
    db::Query q = db.query(QStringLiteral("SELECT FROM_DT, TO_DT, USERID, CHNGDATE FROM {ADV_BROK_MST} WHERE CODE = ? AND FROM_DT <= ? "
                                          "AND TO_DT >= ? ORDER BY CASE WHEN FROM_DT = ? AND TO_DT = ? THEN 0 ELSE 1 END, FROM_DT, TO_DT"),
                           {e.code, e.to, e.from, e.from, e.to});
    if (!q.next())
        return;
    const QString text = q.date(0) == e.from && q.date(1) == e.to
                             ? QStringLiteral("This record already in database. Please Delete it then Insert")
                             : QStringLiteral("The period overlaps the advance from %1 to %2").arg(dayText(q.date(0)), dayText(q.date(1)));
    throw Refusal(SavedByText(text, q.text(2), q.timestamp(3)), QStringLiteral("Text2"), QString());
}

} // namespace advancebrokerage

using namespace advancebrokerage;

QList<AdvanceEntry> listAdvances(db::Database &db, const QString &code)
{
    QList<AdvanceEntry> out;
    db::Query q = db.query(QStringLiteral("SELECT CODE, FROM_DT, TO_DT, AMOUNT, NSE, MCX, USE FROM {ADV_BROK_MST} WHERE CODE = ? "
                                          "ORDER BY FROM_DT, TO_DT"),
                           {code});
    // A flag that is NULL reads as not ticked, the same as "N"; without the isNull test it would
    // count as ticked, because it differs from "N".
    while (q.next())
        out.append({q.text(0), q.date(1), q.date(2), q.decimal(3), q.text(4) != QLatin1String("N") && !q.isNull(4),
                    q.text(5) != QLatin1String("N") && !q.isNull(5), q.text(6) != QLatin1String("N") && !q.isNull(6)});
    return out;
}

void saveAdvance(db::Database &db, const AdvanceEntry &e, const QString &user)
{
    if (e.code.isEmpty())
        throw Refusal(QStringLiteral("Code Should Not Blank"), QStringLiteral("Text1"), QString());
    if (!e.from.isValid())
        throw Refusal(QStringLiteral("Invalid or blank from date"), QStringLiteral("Text2"), QString());
    if (!e.to.isValid())
        throw Refusal(QStringLiteral("Invalid or blank to date"), QStringLiteral("Text3"), QString());
    if (!(e.amount > Decimal()))
        throw Refusal(QStringLiteral("Amount Must be greater then 0"), QStringLiteral("Text4"), QString());
    // The overlap test relies on this order: with the dates reversed it would find only advances
    // that contain both days, and miss the others.
    if (e.from > e.to)
        throw Refusal(QStringLiteral("The Date From is after the Date To"), QStringLiteral("Text3"), QString());
    if (!ClientExists(db, e.code))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text1"), QString());
    // This look refuses the common case before a transaction is opened. It can't settle the matter
    // alone, so it is repeated below once the client's rows are held.
    refuseTakenPeriod(db, e);
    // Without a ticked segment only the period row is written: no contra account is needed, no
    // advance account is made and the ledger stays untouched.
    const bool anySegment = e.nse || e.mcx || e.use;
    QString contra;
    if (anySegment) {
        // One contra account serves all segments: the first filled one by exchange, not the one of
        // the segment being posted. Rows where it is NULL drop out as well, since NULL <> '' is
        // not true.
        contra = db.scalar(QStringLiteral("SELECT TRIM(ADV_BROK_CONTRA) FROM {CUPARA} WHERE TRIM(ADV_BROK_CONTRA) <> '' "
                                          "ORDER BY EXCHANGE LIMIT 1"))
                     .toString();
        if (contra.isEmpty())
            throw Refusal(QStringLiteral("Advance Brok. Contra Code Not Found. Please Update Parameters"), QString(), QString());
        // The prefix takes one of the 10 characters: a code of 9 gives an account of exactly 10
        // and passes, a code of 10 gives 11 and is refused.
        if (account(e.code).size() > 10)
            throw Refusal(QStringLiteral("The advance account %1 would be longer than 10 characters: a client code of at most 9 "
                                         "characters can take an advance")
                              .arg(account(e.code)),
                          QStringLiteral("Text1"), QString());
    }

    db::Transaction tx(db);
    // The client's advances held, and looked at again: another operator's
    // save of the client may have ended since the look above.
    HoldMaster(db, QStringLiteral("ADV_BROK_MST"), {e.code});
    refuseTakenPeriod(db, e);
    // The period row and all ledger lines of this save share this number. It is the link by which
    // deleteAdvance finds the lines again, so it must be the same on each of them.
    const qint64 controlNo = db.nextSequence();
    db.exec(QStringLiteral("INSERT INTO {ADV_BROK_MST} (CODE, FROM_DT, TO_DT, AMOUNT, USERID, NSE, MCX, USE, CONTROLNO, CHNGDATE) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {e.code, e.from, e.to, QVariant::fromValue(e.amount), user, yn(e.nse), yn(e.mcx), yn(e.use), controlNo, db::Clock::now(db)});
    if (anySegment) {
        // The account is made with the client's first advance that has a ticked segment and used
        // again by later ones.
        if (!ClientExists(db, account(e.code))) {
            db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, CONTRACT, GROUPCODE, GROUPLEVEL1) "
                                   "VALUES (?, ?, 'N', 'Sundry Debtors/Creditors', 'Sundry Debtors/Creditors')"),
                    {account(e.code), QString(QStringLiteral("ADV-") + GetPartyName(db, e.code))});
            // All three segments get their row here, ticked or not: a later advance for another
            // segment finds the account present and skips this block.
            for (const QString &segment : kAdvanceSegments)
                db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (EXCHANGE, PARTY_CD, OPBAL) VALUES (?, ?, 0)"),
                        {segment, account(e.code)});
        }
        const QString period = QStringLiteral("From %1 to %2").arg(advancebrokerage::dayText(e.from), advancebrokerage::dayText(e.to));
        const QString insert = QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, VALUE_DATE, NARR, DEBIT, CREDIT, BILLNO, USERID, "
                                              "CONTROLNO, TRN_TYPE, EXCHANGE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'V', ?)");
        const QString billNo = QStringLiteral("ADV-") + e.code;
        // The amount is not split between segments. An advance of 1000 for NSE and MCX writes four
        // lines, a credit of 1000 to the advance account and a debit of 1000 to the contra account
        // in each, and each segment is then drawn down on its own.
        for (const QString &segment : kAdvanceSegments) {
            if (!e.segment(segment))
                continue;
            // Dated on the first day of the period, so that the credit falls within the dates
            // PostAdvanceBrok sums for the balance.
            db.exec(insert, {account(e.code), e.from, e.from, QString(QStringLiteral("Advance Brok. Chrg. ") + period),
                             QVariant::fromValue(Decimal()), QVariant::fromValue(e.amount), billNo, user, controlNo, segment});
            // The contra line carries the client's bill number too, which lets deleteAdvance
            // remove both sides of the pair with one statement.
            db.exec(insert, {contra, e.from, e.from, QStringLiteral("Advance Brok. Chrg. (%1) %2").arg(e.code, period),
                             QVariant::fromValue(e.amount), QVariant::fromValue(Decimal()), billNo, user, controlNo, segment});
        }
    }
    tx.commit();
}

int deleteAdvance(db::Database &db, const QString &code, const QDate &from, const QDate &to)
{
    if (code.isEmpty())
        throw Refusal(QStringLiteral("Code Should Not Blank"), QStringLiteral("Text1"), QString());
    if (!from.isValid())
        throw Refusal(QStringLiteral("Invalid or blank from date"), QStringLiteral("Text2"), QString());
    if (!to.isValid())
        throw Refusal(QStringLiteral("Invalid or blank to date"), QStringLiteral("Text3"), QString());
    // Draw-down lines keep the bill date in VALUE_DATE, so this counts the bills of the period
    // whatever day they were posted on. The pattern leaves out the "ADV-" + code line of the save
    // itself. The EXISTS makes the count 0 when there is no advance with exactly these dates, and
    // the call then returns 0 instead of refusing.
    const QVariant drawn = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE PARTY_CD = ? AND BILLNO LIKE ? "
                                                    "AND VALUE_DATE >= ? AND VALUE_DATE <= ? AND EXISTS (SELECT 1 FROM {ADV_BROK_MST} a "
                                                    "WHERE a.CODE = ? AND a.FROM_DT = ? AND a.TO_DT = ?)"),
                                     {account(code), drawDownBills(code), from, to, code, from, to});
    if (drawn.toLongLong() > 0)
        throw Refusal(QStringLiteral("Bills have drawn on this advance (%1 ledger lines): cancel those bills before deleting it")
                          .arg(drawn.toLongLong()),
                      QStringLiteral("Text2"), QString());
    db::Transaction tx(db);
    // The ledger lines go first because their control number is read from the period row; with the
    // row deleted first, the subquery would find nothing and the lines would stay behind.
    db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE BILLNO = ? AND CONTROLNO IN (SELECT a.CONTROLNO FROM {ADV_BROK_MST} a "
                           "WHERE a.CODE = ? AND a.FROM_DT = ? AND a.TO_DT = ?)"),
            {QString(QStringLiteral("ADV-") + code), code, from, to});
    const int deleted = db.exec(QStringLiteral("DELETE FROM {ADV_BROK_MST} WHERE CODE = ? AND FROM_DT = ? AND TO_DT = ?"), {code, from, to});
    tx.commit();
    return deleted;
}

// Works in two passes, first the day's brokerage per client, then one settlement for each. A
// failure midway returns false but does not undo the lines already written for earlier clients, so
// the caller has to roll back its transaction.
bool PostAdvanceBrok(db::Database &db, const QString &exchange, const QDate &billDate, const QDate &postingDate,
                     const QString &client, const QString &user, QString *error)
{
    try {
        // An advance names the segments it is for by a flag of each; another
        // exchange has no flag and settles against whatever its advance
        // account holds. The flag column is one of the three names of
        // kAdvanceSegments, never outside text.
        QString applies = QStringLiteral("a.FROM_DT <= ? AND a.TO_DT >= ?");
        if (kAdvanceSegments.contains(exchange))
            applies += QStringLiteral(" AND a.%1 = 'Y'").arg(exchange);
        // The order follows the question marks in the query text: trade date, exchange, the client
        // if one is given, then the two dates of the period condition. A change to the query or to
        // `applies` must be matched here and in the period query below.
        QVariantList binds{billDate, exchange};
        if (!client.isEmpty())
            binds.append(client);
        binds << billDate << billDate;
        // The totals are read in full and the query closed before the loop starts to write. The
        // query groups by client, so no entry overwrites another.
        QMap<QString, Decimal> dayBrokerage;
        {
            db::Query q = db.query(QStringLiteral("SELECT t.CLIENTCODE, SUM(COALESCE(t.TRN_BROK, 0)) FROM {CUTRNMAST} t "
                                                  "WHERE t.TRADE_DATE = ? AND t.EXCHANGE = ? %1 AND EXISTS (SELECT 1 FROM {ADV_BROK_MST} a "
                                                  "WHERE a.CODE = t.CLIENTCODE AND %2) GROUP BY t.CLIENTCODE ORDER BY t.CLIENTCODE")
                                       .arg(client.isEmpty() ? QString() : QStringLiteral("AND t.CLIENTCODE = ?"), applies),
                                   binds);
            while (q.next())
                dayBrokerage.insert(q.text(0), q.decimal(1));
        }
        for (auto it = dayBrokerage.constBegin(); it != dayBrokerage.constEnd(); ++it) {
            const QString code = it.key();
            // A day whose brokerage sums to zero or less draws nothing.
            if (!(it.value() > Decimal()))
                continue;
            // The advance of the period that holds the bill date, for this segment.
            QDate from, to;
            {
                // saveAdvance refuses overlapping periods, so one row is the normal case; should
                // there be more, the one that starts last is used.
                db::Query period = db.query(QStringLiteral("SELECT a.FROM_DT, a.TO_DT FROM {ADV_BROK_MST} a WHERE a.CODE = ? AND ") + applies +
                                                QStringLiteral(" ORDER BY a.FROM_DT DESC, a.TO_DT LIMIT 1"),
                                            {code, billDate, billDate});
                if (!period.next())
                    continue;
                from = period.date(0);
                to = period.date(1);
            }
            // Credits less debits of the advance account on this exchange, over ledger lines with
            // a WDATE inside the period. The sum takes in the credit of the save and the earlier
            // draws, which is why a used-up advance drops out at the next test.
            const Decimal remaining = Decimal::fromVariant(
                db.scalar(QStringLiteral("SELECT SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {PARTYTRN} WHERE PARTY_CD = ? "
                                         "AND WDATE >= ? AND WDATE <= ? AND EXCHANGE = ?"),
                          {account(code), from, to, exchange}));
            if (!(remaining > Decimal()))
                continue;
            // With 1000 paid and 700 already drawn, 300 remain: brokerage of 450 settles 300 and
            // the other 150 gets no credit, while brokerage of 200 settles in full.
            const Decimal settled = std::min(it.value(), remaining);
            const qint64 controlNo = db.nextSequence();
            // The exchange within the number is what deleteAdvance and DeleteAdvanceBrok search
            // for, for example "ADV-NSE-C1".
            const QString billNo = QStringLiteral("ADV-%1-%2").arg(exchange, code);
            const QString insert = QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, VALUE_DATE, NARR, DEBIT, CREDIT, BILLNO, "
                                                  "USERID, CONTROLNO, TRN_TYPE, EXCHANGE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'V', ?)");
            // Both lines are of the same amount, so the pair balances. WDATE takes the posting
            // date and VALUE_DATE the bill date; DeleteAdvanceBrok needs both to find the lines
            // again.
            db.exec(insert, {account(code), postingDate, billDate, QStringLiteral("Advance Brok. Chrg."), QVariant::fromValue(settled),
                             QVariant::fromValue(Decimal()), billNo, user, controlNo, exchange});
            db.exec(insert, {code, postingDate, billDate, QStringLiteral("Advance Brok. Chrg. (%1)").arg(code),
                             QVariant::fromValue(Decimal()), QVariant::fromValue(settled), billNo, user, controlNo, exchange});
        }
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

void DeleteAdvanceBrok(db::Database &db, const QString &exchange, const QDate &billDate, const QDate &postingDate,
                       const QString &client)
{
    // Without an exchange nothing is deleted and no error is raised.
    if (exchange.isEmpty())
        return;
    // Both lines of a pair share the bill number, so the advance account and the client are put
    // back together. A draw-down of the same bill date under another posting date is left alone.
    if (client.isEmpty())
        db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE BILLNO LIKE ? AND EXCHANGE = ? AND VALUE_DATE = ? AND WDATE = ?"),
                {QStringLiteral("ADV-%1-%").arg(exchange), exchange, billDate, postingDate});
    else
        db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE BILLNO = ? AND EXCHANGE = ? AND VALUE_DATE = ? AND WDATE = ?"),
                {QStringLiteral("ADV-%1-%2").arg(exchange, client), exchange, billDate, postingDate});
}

} // namespace kovra::brokerage
