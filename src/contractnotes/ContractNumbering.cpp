/*
 * Gives contract notes running serials that follow on from the last one issued in their exchange's
 * series. A request is checked, its trading days are found, and the days are numbered in date
 * order, one transaction a day. In that transaction the counter row in BILLNOFILE is locked, the
 * clients still without a number are read, their rows are bulk loaded and the counter is moved up;
 * reading before locking could number a client twice. Custodian notes take a similar path with a
 * row per contract and side, and also draw GST bill numbers from monthly counters per state.
 */
#include "contractnotes/ContractNumbering.h"

#include "core/Counted.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/Dialect.h"

#include <QLocale>

namespace kovra::contractnotes {

namespace {

using db::Database;

// A contract-number series: its counter (a BILLNOFILE row) and the rows of
// the contract table that belong to it.
struct Series {
    QString type;          // the counter's BILLTYPE
    // The start date itself, the day before it for the older series, or kNoStart. Together with
    // the type it picks the counter row, so notes before and after a start date count separately.
    QDate key;             // the counter's BILLDATE
    // Holds a placeholder whenever rowBinds holds a value. A statement that repeats the condition
    // must repeat the binds as well, in the same place.
    QString rowCondition;  // " AND PDATE ..." for the series' rows
    QVariantList rowBinds;
};

// Key of the single series of an exchange without a start date. It must stay as it is, because
// existing counter rows are found by it.
const QDate kNoStart(1900, 1, 1);

// Counter types start with "#", which no voucher series or bill type uses.
QString counterType(const QString &prefix, const QString &exchange)
{
    // The prefix and the code share 10 characters, so a three-character prefix such as "#CN"
    // leaves 7 for the exchange. "NSE" becomes "#CNNSE"; an empty code is refused with the same
    // message.
    if (exchange.isEmpty() || exchange.size() + prefix.size() > 10)
        throw Refusal(QStringLiteral("Exchange code \"%1\" cannot be numbered: use a code of at most %2 characters")
                          .arg(exchange)
                          .arg(10 - prefix.size()));
    return prefix + exchange;
}

// Picks the series a trade date falls in. With a start of 01-Apr-2025, a trade of 01-Apr or later
// uses the key 01-Apr-2025 and counts rows from that day on; a trade of 31-Mar or earlier uses the
// key 31-Mar-2025 and counts the rows before the start.
Series seriesOf(Database &db, const QString &prefix, const QString &exchange, const QDate &date)
{
    Series s;
    s.type = counterType(prefix, exchange);
    const QDate start = db::Query::toDate(db.scalar(QStringLiteral("SELECT COCONTINITDATE FROM {CUPARA} WHERE EXCHANGE = ?"),
                                                    {exchange}));
    if (!start.isValid()) {
        // The row condition stays empty here, so the highest serial is sought over the exchange's
        // whole contract table.
        s.key = kNoStart;
    } else if (date >= start) {
        s.key = start;
        s.rowCondition = QStringLiteral(" AND PDATE >= ?");
        s.rowBinds = {start};
    } else {
        // the series before the start date
        s.key = start.addDays(-1);
        s.rowCondition = QStringLiteral(" AND PDATE < ?");
        s.rowBinds = {start};
    }
    return s;
}

// Takes the series' counter for this transaction (another session numbering
// the same series waits until this one ends) and returns the last serial
// issued: the counter's, or the highest serial written in the series.
qint64 lockSeries(Database &db, const Series &s, const QString &table, const QString &exchange)
{
    // Highest serial already in the series' rows, 0 when there are none. It seeds a new counter
    // and also lifts one that lags behind its rows.
    const QString seed = QStringLiteral("(SELECT COALESCE(MAX(CONTSLNO), 0) FROM {%1} WHERE EXCHANGE = ?%2)")
                             .arg(table, s.rowCondition);
    // One upsert creates, corrects and locks the counter: with LASTNO 40 and a highest written
    // serial of 57 it returns 57. The row stays locked until the transaction ends, so this must
    // run inside the transaction that writes the notes; outside one, two sessions could get the
    // same last serial.
    const QString sql = QStringLiteral("INSERT INTO {BILLNOFILE} AS b (BILLDATE, BILLTYPE, LASTNO) VALUES (%1, ?, %2) "
                                       "ON CONFLICT (BILLDATE, BILLTYPE) DO UPDATE SET "
                                       "LASTNO = greatest(COALESCE(b.LASTNO, 0), %2) RETURNING LASTNO")
                            .arg(db.dialect().dateParam(), seed);
    // The seed stands twice in the statement, so its binds come twice. With a start date the order
    // is key, type, exchange, start, exchange, start.
    QVariantList binds{s.key, s.type, exchange};
    binds << s.rowBinds << exchange << s.rowBinds;
    return db::Query::toInteger(db.scalar(sql, binds));
}

// Sets the counter to an absolute value rather than adding to it. That relies on lockSeries having
// run earlier in the same transaction: it made sure that the row exists, and its lock keeps other
// sessions from moving the number in between.
void advanceSeries(Database &db, const Series &s, qint64 last)
{
    db.exec(QStringLiteral("UPDATE {BILLNOFILE} SET LASTNO = ? WHERE BILLDATE = ? AND BILLTYPE = ?"), {last, s.key, s.type});
}

// The serial a series would issue next, without taking it.
qint64 peekSeries(Database &db, const Series &s, const QString &table, const QString &exchange)
{
    // Nothing is locked here, so the answer is a preview: another session may take that serial
    // before the caller does. Numbering itself must go through lockSeries.
    QVariantList binds{exchange};
    binds << s.rowBinds;
    const qint64 written = db::Query::toInteger(
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(CONTSLNO), 0) FROM {%1} WHERE EXCHANGE = ?%2").arg(table, s.rowCondition),
                  binds));
    const qint64 counted = db::Query::toInteger(
        db.scalar(QStringLiteral("SELECT LASTNO FROM {BILLNOFILE} WHERE BILLDATE = ? AND BILLTYPE = ?"), {s.key, s.type}));
    // Takes the higher of the two sources, as lockSeries does. With 15 written and 12 counted the
    // next serial is 16.
    return std::max(written, counted) + 1;
}

// The two books count separately even on the same exchange, because their prefixes give different
// counter types.
QString bookPrefix(NoteBook book) { return book == NoteBook::Ordinary ? QStringLiteral("#CN") : QStringLiteral("#CC"); }

// What a contract number row keeps of its client.
struct ClientDay {
    QString client;
    // The day's turnover of the client: price times absolute quantity, summed over the trades.
    Decimal value;
    // Copied from the client master into the contract row, so the row keeps the address as it
    // stood when the note was numbered.
    QString add[4], city, pin, state, phones, mobiles, email;
};

// Works on its own copy of the text, so the caller's string is unchanged. "St. John's Road"
// becomes "St. Johns Road".
QString withoutApostrophes(QString s) { return s.remove(QLatin1Char('\'')); }

// The client-days still without a number: the query's rows are the client,
// the value and the client's address columns.
QList<ClientDay> readClientDays(db::Query &q)
{
    // Columns are found by name, so a query may order them freely but must deliver CLIENTCODE, the
    // alias CONTVALUE and the names in kClientColumns. The order of the rows is kept and decides
    // who gets which serial.
    QList<ClientDay> out;
    while (q.next()) {
        ClientDay d;
        d.client = q.text(QStringLiteral("CLIENTCODE"));
        d.value = q.decimal(QStringLiteral("CONTVALUE"));
        for (int i = 0; i < 4; ++i)
            d.add[i] = withoutApostrophes(q.text(QStringLiteral("PAR_ADD%1").arg(i + 1)));
        d.city = q.text(QStringLiteral("CITY"));
        d.pin = q.text(QStringLiteral("PINCODE"));
        d.state = q.text(QStringLiteral("STATE"));
        d.phones = q.text(QStringLiteral("PHNOS"));
        d.mobiles = q.text(QStringLiteral("MOBILENOS"));
        d.email = q.text(QStringLiteral("EMAILNO"));
        out.append(d);
    }
    return out;
}

// The trades that a contract note covers: of the exchange, not brought or
// carried forward, closed-out trades only when asked.
QString noteTradeCondition(bool includeClosed)
{
    // A NULL status is turned into a blank first, since NULL NOT IN (...) is not true in SQL and
    // would drop ordinary trades. The text names the trade table f, so the query around it must
    // use that alias.
    return includeClosed ? QStringLiteral("COALESCE(f.TRADESTATUS, ' ') NOT IN ('BF', 'CF')")
                         : QStringLiteral("COALESCE(f.TRADESTATUS, ' ') NOT IN ('BF', 'CF', 'CL')");
}

// Numbers the client-days of one trade date that `select` finds (run after
// the series is locked, so that what another session numbered meanwhile is
// seen), in client order; one transaction.
NumberedDay numberDay(Database &db, NoteBook book, const QString &exchange, const QDate &date,
                      const std::function<QList<ClientDay>()> &select)
{
    const QString table = contractTableOf(book);
    const Series series = seriesOf(db, bookPrefix(book), exchange, date);
    NumberedDay day;
    day.date = date;
    // Opened before the counter is locked, so that the lock, the new rows and the moved counter
    // belong to one commit.
    db::Transaction tx(db);
    const qint64 last = lockSeries(db, series, table, exchange);
    const QList<ClientDay> days = select();
    // A day with nobody left to number still commits, which keeps a counter row that lockSeries
    // has just created or raised. The day is returned with its date, so callers can tell it from a
    // date without trades.
    if (days.isEmpty()) {
        tx.commit();
        return day;
    }
    // The values of each row below must be added in exactly this column order.
    db::BulkLoad load(db, table,
                      {QStringLiteral("PARTY_CD"), QStringLiteral("PDATE"), QStringLiteral("CONTVALUE"), QStringLiteral("CONTNO"),
                       QStringLiteral("CONTSLNO"), QStringLiteral("EXCHANGE"), QStringLiteral("CONT_ADD1"),
                       QStringLiteral("CONT_ADD2"), QStringLiteral("CONT_ADD3"), QStringLiteral("CONT_ADD4"),
                       QStringLiteral("CONT_CITY"), QStringLiteral("CONT_PIN"), QStringLiteral("CONT_STATE"),
                       QStringLiteral("CONT_PHNOS"), QStringLiteral("CONT_MOBILENOS"), QStringLiteral("CONT_EMAILNO")});
    qint64 serial = last;
    for (const ClientDay &d : days) {
        ++serial;
        load.beginRow(serial);
        load.text(d.client);
        load.date(date);
        load.number(d.value);
        // The printed text and the plain serial are both stored. The series is measured by
        // CONTSLNO, never by parsing CONTNO.
        load.text(ContractNoText(exchange, serial));
        load.integer(serial);
        load.text(exchange);
        for (const QString &a : d.add)
            load.text(a);
        load.text(d.city);
        load.text(d.pin);
        load.text(d.state);
        load.text(d.phones);
        load.text(d.mobiles);
        load.text(d.email);
    }
    load.finish();
    // Without this step the counter would lag behind the loaded rows and the series would depend
    // on the highest row alone.
    advanceSeries(db, series, serial);
    tx.commit();
    day.notes = int(days.size());
    // With a last serial of 120 and three clients, the day runs from 121 to 123.
    day.firstSerial = last + 1;
    day.lastSerial = serial;
    return day;
}

// Needs the client master under the alias p. readClientDays looks these columns up by name, so a
// column added here has to be read there and loaded in numberDay too.
const QString kClientColumns = QStringLiteral("p.PAR_ADD1, p.PAR_ADD2, p.PAR_ADD3, p.PAR_ADD4, p.CITY, p.PINCODE, p.STATE, "
                                              "p.PHNOS, p.MOBILENOS, p.EMAILNO");

// A numbering sums the day's trades by client and joins the client masters
// and the day's numbers to the sums. Trades written since the server last
// took statistics (the day's import, minutes before) are missing from them:
// it then takes the day for a row or two and walks a whole master once per
// client. The tables' statistics are taken afresh before the day is read
// (nothing on an engine without them).
void refreshNumberingStatistics(Database &db, const QString &trades, const QString &numbers)
{
    for (const QString &table : {trades, numbers, QStringLiteral("CUPARTYMST"), QStringLiteral("CUPARTYMST_FIXES")})
        db.refreshStatistics(table);
}

// Lower limit for looking back at earlier days: the series start, else the first day of the
// financial year. Unlike seriesOf it falls back on the year, because it only bounds a search and
// picks no counter. The date is invalid when the exchange has no parameter row.
QDate seriesStartOrYear(Database &db, const QString &exchange)
{
    auto q = db.query(QStringLiteral("SELECT COCONTINITDATE, FINYRFROM FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    if (!q.next())
        return QDate();
    const QDate start = q.date(0);
    return start.isValid() ? start : q.date(1);
}

} // namespace

QString tradeTableOf(NoteBook book)
{
    return book == NoteBook::Ordinary ? QStringLiteral("CUTRNMAST") : QStringLiteral("CUCTRNMAST");
}

QString contractTableOf(NoteBook book)
{
    return book == NoteBook::Ordinary ? QStringLiteral("CUPARTYCONT") : QStringLiteral("CUPARTYCONT_CUST");
}

QString ContractNoText(const QString &exchange, qint64 serial)
{
    // The printed number of MCX carries another exchange text: serial 57 gives "MSEI/57", while
    // NSE gives "NSE/57". Table rows and counters keep the code MCX.
    const QString text = exchange == QLatin1String("MCX") ? QStringLiteral("MSEI") : exchange;
    return text + QLatin1Char('/') + QString::number(serial);
}

void CheckNumbering(Database &db, const NumberingRequest &r)
{
    if (r.exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Select the Exchange"), QStringLiteral("Combo2"));
    if (!r.from.isValid())
        throw Refusal(QStringLiteral("Enter the Trade Date"), QStringLiteral("Text1"));
    if (!r.to.isValid())
        throw Refusal(QStringLiteral("Enter the last Trade Date"), QStringLiteral("Text4"));
    if (r.to < r.from)
        throw Refusal(QStringLiteral("The last Trade Date is before the first"), QStringLiteral("Text4"));
    // After this check counterType is called just for its refusal, so a code too long to be
    // numbered stops the request before any day is read or written.
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {r.exchange}))
        throw Refusal(QStringLiteral("Exchange %1 has no parameters").arg(r.exchange), QStringLiteral("Combo2"));
    (void)counterType(bookPrefix(r.book), r.exchange);

    // The latest earlier trade date whose trades make contract notes: the
    // exchange's trade dates are walked back one index probe at a time until
    // one has such a trade (usually the first).
    const QDate start = seriesStartOrYear(db, r.exchange);
    // The limit is strict, so the first day of the request is never its own predecessor. The bind
    // order is exchange, day, then the start when there is one.
    QString latest = QStringLiteral("SELECT MAX(f.TRADE_DATE) FROM {%1} f WHERE f.EXCHANGE = ? AND f.TRADE_DATE < ?")
                         .arg(tradeTableOf(r.book));
    if (start.isValid())
        latest += QStringLiteral(" AND f.TRADE_DATE >= ?");
    // A trade counts here only when its client is given contract notes on the exchange; a day
    // traded solely by other clients rightly has no numbers and must not block the run.
    const QString noteTrades = QStringLiteral("SELECT 1 FROM {%1} f "
                                              "JOIN {CUPARTYMST_FIXES} x ON x.PARTY_CD = f.CLIENTCODE AND x.EXCHANGE = f.EXCHANGE "
                                              "AND x.CONTRACTGENERATE = 'Y' "
                                              "WHERE f.TRADE_DATE = ? AND f.EXCHANGE = ? AND %2")
                                   .arg(tradeTableOf(r.book), noteTradeCondition(r.includeClosed));
    QDate previous;
    // Each turn moves strictly back to an earlier trade date, so the loop ends at a day that needs
    // notes or when no date is left above the lower limit.
    for (QDate before = r.from;;) {
        QVariantList binds{r.exchange, before};
        if (start.isValid())
            binds << start;
        const QDate date = db::Query::toDate(db.scalar(latest, binds));
        if (!date.isValid())
            break;
        if (db.exists(noteTrades, {date, r.exchange})) {
            previous = date;
            break;
        }
        before = date;
    }
    // One contract row on that day is enough to pass; it is not checked client by client. Without
    // an earlier day that needs notes, as at the start of a series, there is nothing to refuse.
    if (previous.isValid()
        && !db.exists(QStringLiteral("SELECT 1 FROM {%1} WHERE PDATE = ? AND EXCHANGE = ? LIMIT 1").arg(contractTableOf(r.book)),
                      {previous, r.exchange}))
        throw Refusal(QStringLiteral("Previous Contract Notes are Not Generated!"), QStringLiteral("Text1"));
}

namespace {

// The trading days of the request's period, each found by one probe of the
// trade table's day index rather than by reading every trade of the period.
QList<QDate> tradingDays(Database &db, const NumberingRequest &r)
{
    QList<QDate> dates;
    const QString probe = QStringLiteral("SELECT 1 FROM {%1} f WHERE f.TRADE_DATE = ? AND f.EXCHANGE = ? AND %2 LIMIT 1")
                              .arg(tradeTableOf(r.book), noteTradeCondition(r.includeClosed));
    // Both ends are included, and calendar days without a trade drop out at the probe. The
    // ascending order matters: it makes serials rise with the trade date.
    for (QDate d = r.from; d <= r.to; d = d.addDays(1))
        if (db.exists(probe, {d, r.exchange}))
            dates << d;
    return dates;
}

// The request's client-days of `date`: the day's trades of the exchange
// summed by client first (t: CLIENTCODE, CONTVALUE, TRADES), so that the
// client's settings (x: contract notes given on the exchange), the client
// (p) and the day's numbers are looked up once per client; within the branch
// and the client range. `numbered` chooses those with a number of the day
// (c: its serial) or those without. Nothing when the client range has no
// last code, which no client lies within.
std::optional<std::pair<QString, QVariantList>> clientDaysSql(const NumberingRequest &r, const QDate &date, const QString &columns,
                                                               bool numbered)
{
    // A first code without a last one selects nobody. A last code without a first one is ignored
    // further down, and the request then covers all clients.
    if (!r.clientFrom.isEmpty() && r.clientTo.isEmpty())
        return std::nullopt;
    // ABS is needed because sales carry a negative quantity. A purchase of 10 at 100 and a sale of
    // 5 at 102 give 1000 + 510 = 1510, not 490.
    QString sql = QStringLiteral("SELECT %1 FROM (SELECT f.CLIENTCODE, SUM(COALESCE(f.TRADEPRICE, 0) * ABS(COALESCE(f.TRN_QTY, 0))) "
                                 "AS CONTVALUE, COUNT(*) AS TRADES FROM {%2} f WHERE f.TRADE_DATE = ? AND f.EXCHANGE = ? AND %3")
                      .arg(columns, tradeTableOf(r.book), noteTradeCondition(r.includeClosed));
    QVariantList binds{date, r.exchange};
    if (!r.clientFrom.isEmpty()) {
        sql += QStringLiteral(" AND f.CLIENTCODE >= ? AND f.CLIENTCODE <= ?");
        binds << r.clientFrom << r.clientTo;
    }
    // These are inner joins: a client whose settings do not give contract notes on the exchange,
    // or who is not in the client master, drops out here.
    sql += QStringLiteral(" GROUP BY f.CLIENTCODE) t "
                          "JOIN {CUPARTYMST_FIXES} x ON x.PARTY_CD = t.CLIENTCODE AND x.EXCHANGE = ? AND x.CONTRACTGENERATE = 'Y' "
                          "JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE ");
    binds << r.exchange;
    const QString table = contractTableOf(r.book);
    QStringList where;
    // MAX with GROUP BY leaves one row per client, so a client with several numbers on the day is
    // not counted twice and its trades are not doubled.
    if (numbered)
        sql += QStringLiteral("JOIN (SELECT PARTY_CD, MAX(CONTSLNO) AS CONTSLNO FROM {%1} WHERE PDATE = ? AND EXCHANGE = ? "
                              "GROUP BY PARTY_CD) c ON c.PARTY_CD = t.CLIENTCODE")
                   .arg(table);
    else
        where << QStringLiteral("NOT EXISTS (SELECT 1 FROM {%1} c WHERE c.PARTY_CD = t.CLIENTCODE AND c.PDATE = ? AND c.EXCHANGE = ?)")
                     .arg(table);
    // One bind line serves both branches, because the date and exchange placeholders come next in
    // the text either way: in the join, or as the first WHERE condition. A new condition must
    // therefore go after them, with its binds added below.
    binds << date << r.exchange;
    if (!r.branch.isEmpty()) {
        where << QStringLiteral("p.BRANCHIND = ?");
        binds << r.branch;
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return std::pair{sql, binds};
}

} // namespace

QList<NumberedDay> NumberContractNotes(Database &db, const NumberingRequest &r)
{
    // Runs before anything is written and throws on a bad request or when the previous day's notes
    // are not yet numbered.
    CheckNumbering(db, r);
    const QList<QDate> dates = tradingDays(db, r);
    if (!dates.isEmpty())
        refreshNumberingStatistics(db, tradeTableOf(r.book), contractTableOf(r.book));
    QList<NumberedDay> out;
    // Every day commits on its own, so a failure on a later day leaves the earlier ones numbered.
    // Running the request again continues from there, since clients with a number of the day are
    // left out.
    for (const QDate &date : dates) {
        // Passed as a function rather than a finished list, so that numberDay can run the query
        // once it holds the series lock.
        auto select = [&]() {
            const auto sql = clientDaysSql(r, date, QStringLiteral("t.CLIENTCODE, t.CONTVALUE, ") + kClientColumns, false);
            if (!sql)
                return QList<ClientDay>();
            // The order by client code fixes which client gets which serial.
            auto q = db.query(sql->first + QStringLiteral(" ORDER BY t.CLIENTCODE"), sql->second);
            return readClientDays(q);
        };
        out << numberDay(db, r.book, r.exchange, date, select);
    }
    return out;
}

NumberedBefore NumberedNotes(Database &db, const NumberingRequest &r)
{
    NumberedBefore out;
    for (const QDate &date : tradingDays(db, r)) {
        const auto sql = clientDaysSql(r, date, QStringLiteral("COUNT(*), SUM(t.TRADES), MAX(c.CONTSLNO)"), true);
        // A missing query depends on the client range and not on the date, so the remaining days
        // would give none either.
        if (!sql)
            break;
        auto q = db.query(sql->first, sql->second);
        // An aggregate without GROUP BY returns a row even when nothing matches, so the count has
        // to be tested as well.
        if (!q.next() || q.integer(0) == 0)
            continue;
        out.notes += int(q.integer(0));
        out.trades += q.integer(1);
        // the days come in order, and a day's serials follow each other
        out.last = ContractNoText(r.exchange, q.integer(2));
    }
    return out;
}

// Builds the closing message from the result of NumberContractNotes. That list has an entry for
// each trading day, even one where nobody was numbered, so an empty list means no trades at all,
// while entries adding up to 0 mean the clients were numbered before or are not given notes.
QString NumberingDoneText(Database &db, const NumberingRequest &r, const QList<NumberedDay> &days)
{
    int notes = 0;
    for (const NumberedDay &d : days)
        notes += d.notes;
    const QString done = QStringLiteral("Contract Note Generated Successfully\n");
    if (notes > 0)
        return done + QStringLiteral("%1 numbered").arg(counted(notes, QStringLiteral("contract note")));
    const QString none = QStringLiteral("No contract note to number: ");
    if (days.isEmpty())
        return done + none + QStringLiteral("the dates hold no trades of %1").arg(r.exchange);
    // Queried only when nothing was numbered; otherwise the count just made is all that the
    // message needs.
    const NumberedBefore before = NumberedNotes(db, r);
    if (before.notes == 0)
        return done + none + QStringLiteral("the dates' trades of %1 are of no client chosen who is given contract notes").arg(r.exchange);
    return done + none
        + QStringLiteral("the dates' %1 of %2 are numbered already, in %3, the last %4")
              .arg(counted(before.trades, QStringLiteral("trade")), r.exchange, counted(before.notes, QStringLiteral("contract note")),
                   before.last);
}

// Numbers notes on behalf of a report. It uses the same counter and contract table as the ordinary
// book, so both ways share one series, but it does not call CheckNumbering: unnumbered earlier
// days do not stop it. Closed-out trades are included.
int NumberReportNotes(Database &db, const ReportNumberingRequest &r)
{
    if (r.exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Select the Exchange"));
    if (!r.from.isValid())
        throw Refusal(QStringLiteral("Enter Trade Date"), QStringLiteral("Text1"));
    (void)counterType(bookPrefix(NoteBook::Ordinary), r.exchange);
    QList<QDate> dates;
    {
        // With dateRange set the period is open-ended: every trade date from r.from onwards is
        // taken, otherwise that one day.
        auto q = db.query(QStringLiteral("SELECT DISTINCT f.TRADE_DATE FROM {CUTRNMAST} f WHERE f.EXCHANGE = ? AND %1 AND %2 "
                                         "ORDER BY f.TRADE_DATE")
                              .arg(r.dateRange ? QStringLiteral("f.TRADE_DATE >= ?") : QStringLiteral("f.TRADE_DATE = ?"),
                                   noteTradeCondition(true)),
                          {r.exchange, r.from});
        while (q.next())
            dates << q.date(0);
    }
    if (!dates.isEmpty())
        refreshNumberingStatistics(db, QStringLiteral("CUTRNMAST"), QStringLiteral("CUPARTYCONT"));
    int numbered = 0;
    for (const QDate &date : dates) {
        auto select = [&]() {
            // Clients are chosen by FOCONTGEN in the client master here, not by the
            // CONTRACTGENERATE setting per exchange that NumberContractNotes uses. Those with a
            // number of the day are removed before the sums are made.
            QString sql = QStringLiteral("SELECT t.CLIENTCODE, t.CONTVALUE, %1 FROM ("
                                         "SELECT f.CLIENTCODE, SUM(COALESCE(f.TRADEPRICE, 0) * ABS(COALESCE(f.TRN_QTY, 0))) AS CONTVALUE "
                                         "FROM {CUTRNMAST} f WHERE f.TRADE_DATE = ? AND f.EXCHANGE = ? AND %2 "
                                         "AND NOT EXISTS (SELECT 1 FROM {CUPARTYCONT} c WHERE c.PARTY_CD = f.CLIENTCODE "
                                         "AND c.PDATE = f.TRADE_DATE AND c.EXCHANGE = f.EXCHANGE) "
                                         "GROUP BY f.CLIENTCODE) t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                                         "WHERE p.FOCONTGEN = 'Y'")
                              .arg(kClientColumns, noteTradeCondition(true));
            QVariantList binds{date, r.exchange};
            if (!r.branch.isEmpty()) {
                sql += QStringLiteral(" AND p.BRANCHIND = ?");
                binds << r.branch;
            }
            if (!r.group.isEmpty()) {
                sql += QStringLiteral(" AND p.GROUPCLIENT = ?");
                binds << r.group;
            }
            if (!r.client.isEmpty()) {
                sql += QStringLiteral(" AND p.PAR_CODE = ?");
                binds << r.client;
            }
            sql += QStringLiteral(" ORDER BY t.CLIENTCODE");
            auto q = db.query(sql, binds);
            return readClientDays(q);
        };
        numbered += numberDay(db, NoteBook::Ordinary, r.exchange, date, select).notes;
    }
    return numbered;
}

QDate LatestNumberedDate(Database &db, const QString &exchange, NoteBook book)
{
    // MAX over no rows is NULL, so an exchange without numbered notes gives an invalid date.
    return db::Query::toDate(db.scalar(
        QStringLiteral("SELECT MAX(PDATE) FROM {%1} WHERE EXCHANGE = ?").arg(contractTableOf(book)), {exchange}));
}

QString LastContractNoteText(Database &db, const QString &exchange)
{
    const QDate start = db::Query::toDate(
        db.scalar(QStringLiteral("SELECT COCONTINITDATE FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}));
    QString sql = QStringLiteral("SELECT CONTNO, PDATE FROM {CUPARTYCONT} WHERE EXCHANGE = ?");
    QVariantList binds{exchange};
    // Keeps to the current series. Without this limit a high serial from before the start date
    // would be shown in place of the latest one.
    if (start.isValid()) {
        sql += QStringLiteral(" AND PDATE >= ?");
        binds << start;
    }
    // The last note is the one with the highest serial; the date only settles ties.
    sql += QStringLiteral(" ORDER BY CONTSLNO DESC, PDATE DESC LIMIT 1");
    auto q = db.query(sql, binds);
    if (!q.next())
        return QString();
    return QStringLiteral("Last Contract Note No. ") + q.text(0) + QStringLiteral(" Date : ")
           + q.date(1).toString(QStringLiteral("dd-MM-yyyy"));
}

// --- custodian notes ---

namespace {

// A third prefix, so custodian notes never draw on the counters of the two note books.
const QString kCustodianPrefix = QStringLiteral("#CS");

// What one custodian note covers: a client's purchases or sales of one contract on the day. A
// client who both bought and sold it gets two notes.
struct Side {
    QString client, contract, optionType, side, state;
    Decimal strike;
};

} // namespace

qint64 NextCustodianSerial(Database &db, const QString &exchange, const QDate &date)
{
    // A form without an exchange or date yet is shown 1 instead of an error. A code too long to be
    // numbered is still refused by seriesOf.
    if (exchange.isEmpty() || !date.isValid())
        return 1;
    const Series s = seriesOf(db, kCustodianPrefix, exchange, date);
    return peekSeries(db, s, QStringLiteral("CUCPARTYCONT"), exchange);
}

QString CustodianGstBillNo(const QString &stateCode, const QDate &date, qint64 serial)
{
    // The C locale keeps the month name English whatever the system language. State 27, 16 June
    // 2025 and serial 5 give "CX27/JUN25/5".
    const QString month = QLocale::c().toString(date, QStringLiteral("MMMyy")).toUpper();
    return QStringLiteral("CX") + stateCode + QLatin1Char('/') + month + QLatin1Char('/') + QString::number(serial);
}

int NumberCustodianNotes(Database &db, const QString &exchange, const QDate &date, const QString &client)
{
    if (exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Select the Exchange"), QStringLiteral("Combo1"));
    if (!date.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text2"));
    const Series series = seriesOf(db, kCustodianPrefix, exchange, date);
    const QString dp = db.dialect().dateParam();

    db::Transaction tx(db);
    // Taken before the trades are read, as in numberDay, so that two runs on one exchange do not
    // number the same client.
    qint64 serial = lockSeries(db, series, QStringLiteral("CUCPARTYCONT"), exchange);

    // DISTINCT folds all trades of a client in the same contract and side into one row. Zero
    // quantities are excluded because the CASE would call them sales. The state comes from the
    // client's branch ('HO' when none is set), else from the exchange's default. A client with any
    // custodian note of the day on this exchange is left out entirely.
    QString sql = QStringLiteral(
        "SELECT DISTINCT f.CLIENTCODE, f.SECURITYNAME, COALESCE(f.STRIKEPRICE, 0) AS STRIKE, f.OPTIONTYPE, "
        "CASE WHEN f.TRN_QTY > 0 THEN 'BUY' ELSE 'SELL' END AS SIDE, "
        "COALESCE(b.STCODE, pa.DEF_STCODE) AS STCODE "
        "FROM {CUCTRNMAST} f "
        "JOIN {CUPARTYMST} p ON p.PAR_CODE = f.CLIENTCODE "
        "JOIN {BRANCHMST} b ON b.CODE = COALESCE(p.BRANCHIND, 'HO') "
        "JOIN {CUPARA} pa ON pa.EXCHANGE = f.EXCHANGE "
        "JOIN {CUPARTYMST_FIXES} x ON x.PARTY_CD = f.CLIENTCODE AND x.EXCHANGE = f.EXCHANGE AND x.CONTRACTGENERATE = 'Y' "
        "WHERE f.TRADE_DATE = ? AND f.EXCHANGE = ? AND COALESCE(f.TRADESTATUS, ' ') NOT IN ('BF', 'CF') "
        "AND f.TRN_QTY <> 0 "
        "AND NOT EXISTS (SELECT 1 FROM {CUCPARTYCONT} c WHERE c.PARTY_CD = f.CLIENTCODE AND c.PDATE = f.TRADE_DATE "
        "AND c.EXCHANGE = f.EXCHANGE)");
    QVariantList binds{date, exchange};
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND f.CLIENTCODE = ?");
        binds << client;
    }
    // Makes the serials follow client, contract, strike, option type and side, so the same trades
    // are numbered in the same order.
    sql += QStringLiteral(" ORDER BY f.CLIENTCODE, f.SECURITYNAME, STRIKE, f.OPTIONTYPE, SIDE");
    QList<Side> sides;
    {
        auto q = db.query(sql, binds);
        while (q.next()) {
            Side s;
            s.client = q.text(0);
            s.contract = q.text(1);
            s.strike = q.decimal(2);
            s.optionType = q.text(3);
            s.side = q.text(4);
            s.state = q.text(5);
            sides << s;
        }
    }
    if (sides.isEmpty()) {
        tx.commit();
        return 0;
    }

    // One GST bill number per client and day, over every exchange: the one a
    // client already has, else the next serial of its state and month.
    const QDate month(date.year(), date.month(), 1);
    const QDate monthEnd = month.addMonths(1).addDays(-1);
    QHash<QString, QPair<qint64, QString>> bills;
    QStringList states;
    for (const Side &s : sides)
        if (!states.contains(s.state))
            states << s.state;
    states.sort();
    // Last GST number used per state: filled from the locked counters, raised in memory as clients
    // are given bills, then written back once.
    QHash<QString, qint64> gstLast;
    for (const QString &state : states) {
        // locks the state's counter of the month (in state order, so that two runs never wait on each other)
        const QString seed = QStringLiteral("(SELECT COALESCE(MAX(GSTNO), 0) FROM {CUCPARTYCONT} WHERE ST_CODE = ? "
                                            "AND PDATE >= ? AND PDATE <= ?)");
        const QString up = QStringLiteral("INSERT INTO {GSTBILLNOFILE} AS g (BILLMONTH, STATECD, PREFIX, LASTNO) "
                                          "VALUES (%1, ?, 'CX', %2) ON CONFLICT (BILLMONTH, STATECD, PREFIX) DO UPDATE SET "
                                          "LASTNO = greatest(COALESCE(g.LASTNO, 0), %2) RETURNING LASTNO")
                               .arg(dp, seed);
        // The seed stands twice here too, so state, month and month end are bound twice after the
        // key. It has no exchange condition, because a state's bill numbers run across exchanges.
        gstLast.insert(state, db::Query::toInteger(db.scalar(up, {month, state, state, month, monthEnd, state, month, monthEnd})));
    }
    for (const Side &s : sides) {
        // A client has a row for each contract and side, but its bill is settled at the first of
        // them and shared by the rest.
        if (bills.contains(s.client))
            continue;
        // Searches without the exchange, so a client already billed that day on another exchange
        // keeps the same number and text.
        auto q = db.query(QStringLiteral("SELECT GSTNO, GSTBILLNO FROM {CUCPARTYCONT} WHERE PARTY_CD = ? AND PDATE = ? "
                                         "AND GSTBILLNO IS NOT NULL ORDER BY GSTNO LIMIT 1"),
                          {s.client, date});
        if (q.next()) {
            bills.insert(s.client, {q.integer(0), q.text(1)});
        } else {
            // If the state's last number is 40, its first two clients without a bill get 41 and
            // 42.
            const qint64 n = ++gstLast[s.state];
            bills.insert(s.client, {n, CustodianGstBillNo(s.state, date, n)});
        }
    }
    // Must come after the loop above, which is what raises the numbers. A state whose clients all
    // had bills is written back unchanged.
    for (auto it = gstLast.cbegin(); it != gstLast.cend(); ++it)
        db.exec(QStringLiteral("UPDATE {GSTBILLNOFILE} SET LASTNO = ? WHERE BILLMONTH = ? AND STATECD = ? AND PREFIX = 'CX'"),
                {it.value(), month, it.key()});

    db::BulkLoad load(db, QStringLiteral("CUCPARTYCONT"),
                      {QStringLiteral("EXCHANGE"), QStringLiteral("PARTY_CD"), QStringLiteral("PDATE"), QStringLiteral("CONTNO"),
                       QStringLiteral("CONTSLNO"), QStringLiteral("CONTNAME"), QStringLiteral("STRIKEPRICE"),
                       QStringLiteral("OPTIONTYPE"), QStringLiteral("BSFLAG"), QStringLiteral("ST_CODE"), QStringLiteral("GSTNO"),
                       QStringLiteral("GSTBILLNO")});
    for (const Side &s : sides) {
        ++serial;
        const auto bill = bills.value(s.client);
        load.beginRow(serial);
        load.text(exchange);
        load.text(s.client);
        load.date(date);
        // Uses the exchange code as it is, not ContractNoText, so a custodian note of MCX reads
        // "MCX/12" and not "MSEI/12".
        load.text(QString(exchange + QLatin1Char('/') + QString::number(serial)));
        load.integer(serial);
        load.text(s.contract);
        load.number(s.strike);
        load.text(s.optionType);
        load.text(s.side);
        load.text(s.state);
        load.integer(bill.first);
        load.text(bill.second);
    }
    load.finish();
    advanceSeries(db, series, serial);
    // Notes, contract counter and GST counters are committed together, so no other session sees a
    // number issued without its note.
    tx.commit();
    // Counts notes, not clients: one client with three contract sides adds 3.
    return int(sides.size());
}

} // namespace kovra::contractnotes
