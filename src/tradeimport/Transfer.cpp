#include "tradeimport/Transfer.h"

#include "common/ExchangeParams.h"
#include "db/DbError.h"
#include "db/Dialect.h"
#include "db/RowReader.h"
#include "brokerage/BrokerageBasics.h"
#include "schema/Schema.h"
#include "tradeimport/DayBrokerage.h"
#include "tradeimport/NamedSql.h"

#include <QSet>

#include <algorithm>
#include <optional>
#include <tuple>

namespace kovra::tradeimport {

namespace {
// The lists of the runs writing marked legs on this thread, innermost first.
thread_local MarkedLegs *tMarkedLegs = nullptr;
} // namespace

MarkedLegs::MarkedLegs(const db::Database &db) : m_db(db), m_outer(tMarkedLegs) { tMarkedLegs = this; }

MarkedLegs::~MarkedLegs()
{
    // Taken out of the chain wherever it stands in it.
    for (MarkedLegs **m = &tMarkedLegs; *m; m = &(*m)->m_outer)
        if (*m == this) {
            *m = m_outer;
            break;
        }
}

MarkedLegs *MarkedLegs::of(const db::Database &db)
{
    for (MarkedLegs *m = tMarkedLegs; m; m = m->m_outer)
        if (&m->m_db == &db)
            return m;
    return nullptr;
}

void MarkedLegs::open(const QString &exchange, const QDate &date, qint64 after) { m_slices.insert(qMakePair(exchange, date), after); }

std::optional<qint64> MarkedLegs::after(const QString &exchange, const QDate &date) const
{
    const auto it = m_slices.constFind(qMakePair(exchange, date));
    if (it == m_slices.cend())
        return std::nullopt;
    return *it;
}

void MarkedLegs::passed(const QString &exchange, const QDate &date, qint64 last)
{
    const auto it = m_slices.find(qMakePair(exchange, date));
    if (it != m_slices.end())
        *it = std::max(*it, last);
}

QVariant markedAfterValue(const db::Database &db, const QString &exchange, const QDate &date)
{
    if (const MarkedLegs *marks = MarkedLegs::of(db))
        if (const auto after = marks->after(exchange, date))
            return QVariant::fromValue(*after);
    return QVariant(QMetaType::fromType<qlonglong>());
}

namespace transfer_detail {

// The waiting legs of the slice.
const QString kWaiting = QStringLiteral(" W.IMP_EXCHANGE = :sx AND W.IMP_DATE = :sd AND ") + kWaitingLeg;

// Exercise and assignment rows bring their own mirrored rows: they are the
// firm's book entries, never custodial, and get no contra row.
const QString kExAs = QStringLiteral(" (COALESCE(W.TRADESTATUS, '-') IN ('EX', 'AS')) ");

// A custodial trade: another member's, or one that carries a custodial
// participant code. Never null, so that its negation is exact. Without a
// member id no trading member id differs from it.
QString custodianStandard(bool member)
{
    return QStringLiteral(" (NOT %1 AND (W.CPCODE IS NOT NULL%2)) ")
        .arg(kExAs, member ? QStringLiteral(" OR (W.TMID IS NOT NULL AND W.TMID <> :member)") : QString());
}
const QString kCustodianByFlag = QStringLiteral(
    " (NOT (COALESCE(W.TRADESTATUS, '-') IN ('EX', 'AS')) AND EXISTS (SELECT 1 FROM {CUPARTYMST_FIXES} F "
    "WHERE F.PARTY_CD = W.CLIENTCODE AND F.EXCHANGE = :exchange AND F.CUSTODIAN = 'Y')) ");

// The firm's own trade, unless it is custodial: a trade lands in one table only.
QString ownStandard(bool member)
{
    return QStringLiteral(" (%1 OR ((W.TMID IS NULL%2) AND COALESCE(W.TRADESTATUS, '19') NOT IN ('19', '17') AND NOT %3)) ")
        .arg(kExAs, member ? QStringLiteral(" OR W.TMID = :member") : QString(), custodianStandard(member));
}
QString ownByFlag()
{
    return QStringLiteral(" (%1 OR EXISTS (SELECT 1 FROM {CUPARTYMST_FIXES} F WHERE F.PARTY_CD = W.CLIENTCODE "
                          "AND F.EXCHANGE = :exchange AND (F.CUSTODIAN = 'N' OR F.CUSTODIAN IS NULL))) ")
        .arg(kExAs);
}

// An exercise or assignment row of the position file is booked with the
// brokerage flag its reader gave it ("NN"); the other legs' flags stay with
// the legs.
std::pair<QString, QString> exAsBrokFlag()
{
    return {QStringLiteral("BROKFLAG"), QStringLiteral("CASE WHEN %1 THEN W.BROKFLAG END").arg(kExAs)};
}

// Columns of a client row copied as the leg holds them.
const QStringList kClientColumns = {
    QStringLiteral("TRADENO"),      QStringLiteral("TRADE_DATE"),  QStringLiteral("INSTRUMENT_TYPE"),
    QStringLiteral("SYMBOL"),       QStringLiteral("EXPIRYDATE"),  QStringLiteral("STRIKEPRICE"),
    QStringLiteral("OPTIONTYPE"),   QStringLiteral("TRADEPRICE"),  QStringLiteral("TRADE_TIME"),
    QStringLiteral("TRN_QTY"),      QStringLiteral("BRANCHID"),    QStringLiteral("USERID"),
    QStringLiteral("ORDERNO"),      QStringLiteral("ORGCLIENTID"), QStringLiteral("CLIENTCODE"),
    QStringLiteral("SECURITYNAME"), QStringLiteral("BOOKTYPE"),    QStringLiteral("BOOKTYPENAME"),
    QStringLiteral("MKT_TYPE"),     QStringLiteral("OPENCLOSFLAG"), QStringLiteral("NETPRICE"),
    QStringLiteral("TRADESTATUS"),  QStringLiteral("TRN_BROK"),
    QStringLiteral("BROKROUND"),    QStringLiteral("TMID"),        QStringLiteral("BUYSELLIND"),
    QStringLiteral("ORDER_TIME"),   QStringLiteral("MULTIPLIER"),  QStringLiteral("EXCHANGE"),
    QStringLiteral("UNIT"),         QStringLiteral("CTCLID"),      QStringLiteral("REVERSECODE"),
    QStringLiteral("APFLAG"),       QStringLiteral("EXCH_NEW"),    QStringLiteral("CPCODE"),
    QStringLiteral("PAIR_SLNO"),
};

// An INSERT ... SELECT from the waiting legs: each target column takes the
// leg's column unless `values` says otherwise; columns in `skip` are left out.
// `serial` is the expression of the row's TRN_SLNO.
QString copySql(const QString &table, const QStringList &columns, const QHash<QString, QString> &values,
                const QStringList &skip, const QString &from, const QString &where, const QString &serial)
{
    QStringList target, source;
    target << QStringLiteral("TRN_SLNO");
    source << serial;
    for (const QString &c : columns) {
        if (skip.contains(c))
            continue;
        target << c;
        source << values.value(c, QStringLiteral("W.") + c);
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!columns.contains(it.key()) && !skip.contains(it.key())) {
            target << it.key();
            source << it.value();
        }
    return QStringLiteral("INSERT INTO {%1} (%2) SELECT %3 FROM %4 WHERE %5")
        .arg(table, target.join(QStringLiteral(", ")), source.join(QStringLiteral(", ")), from, where);
}

// The GST state codes of a trade of its client and of its branch: the
// client's or branch's state, else the exchange's default state.
QString clientStateSql(const QString &client, const QString &exchange)
{
    return QStringLiteral("(SELECT COALESCE(P.GSTSTATECODE, (SELECT A.DEF_STCODE FROM {CUPARA} A WHERE A.EXCHANGE = %2)) "
                          "FROM {CUPARTYMST} P WHERE P.PAR_CODE = %1)")
        .arg(client, exchange);
}
QString dealingStateSql(const QString &branch, const QString &exchange)
{
    return QStringLiteral("(SELECT COALESCE(B.STCODE, (SELECT A.DEF_STCODE FROM {CUPARA} A WHERE A.EXCHANGE = %2)) "
                          "FROM {BRANCHMST} B WHERE B.CODE = %1)")
        .arg(branch, exchange);
}

const QString kLegs = QStringLiteral("{IMPORTLEGS} W");
const QString kLegsWithClient =
    QStringLiteral("{IMPORTLEGS} W LEFT JOIN {CUPARTYMST} P ON P.PAR_CODE = W.CLIENTCODE");

// The rows a transfer booked into the trade table: their serial blocks, when
// each was drawn as one.
struct Booked {
    QList<QPair<qint64, qint64>> serials;
    bool known = true;
    bool dateHadRows = true; // the trade table held rows of the trade date before
};

// The symbols that take the day's reference rate.
const QString kRefRateSymbols = QStringLiteral("'EURUSD', 'GBPUSD', 'USDJPY'");

// The legs one copy takes, counted ahead.
struct Counted {
    qint64 n = 0;
    qint64 firstId = 0;
    qint64 lastId = 0;
};

// Serials drawn ahead for every copy of a transfer as one run: each copy
// takes the next of them, in the order the copies are made, as each drawing
// its own block would number them.
struct SerialRun {
    qint64 next = 0;
    qint64 end = -1;
    bool countOnly = false; // none drawn: the copies are counted, not made (TransferArgs::countOnly)
};

// Whether the trade table holds rows of the trade date yet.
bool dateHasRows(db::Database &db, const NamedSql &v)
{
    return v.exists(db, QStringLiteral("SELECT 1 FROM {CUTRNMAST} T WHERE T.TRADE_DATE = :date"));
}

// Copies n rows: their serials are one block of the common sequence drawn at
// once, numbered in the legs' order, as a serial drawn row by row would number
// them (drawing a serial per row costs a statement per row).
qint64 copyNumbered(db::Database &db, const NamedSql &v, const QString &table, const QStringList &columns,
                    const QHash<QString, QString> &values, const QStringList &skip, const QString &from,
                    const QString &where, qint64 n, Booked *booked, const QString &join, qint64 firstId, qint64 lastId,
                    bool keepLegSerial, SerialRun *drawn)
{
    // A leg that brings its serial (drawn by its reader) keeps it.
    auto serialOf = [keepLegSerial](const QString &fresh) {
        return keepLegSerial ? QStringLiteral("COALESCE(W.TRN_SLNO, %1)").arg(fresh) : fresh;
    };
    qint64 first = 0, last = -1;
    if (drawn && drawn->end - drawn->next + 1 >= n) {
        first = drawn->next;
        last = first + n - 1;
        drawn->next += n;
    } else {
        std::tie(first, last) = db.nextSequenceSpan(n);
    }
    if (last - first != n - 1) {
        // Another session drew numbers in between: the block is not one run.
        if (booked)
            booked->known = false;
        return v.exec(db, copySql(table, columns, values, skip, from + join, where, serialOf(QStringLiteral("{NEXTVAL}"))));
    }
    NamedSql w = v;
    w.set(QStringLiteral("serialbase"), first - 1);
    // The legs are numbered by their ids alone, then joined back whole:
    // numbering whole rows would sort all their columns.
    const bool byId = from.startsWith(kLegs);
    // When the legs copied are a run of consecutive ids, a leg's place in the
    // run is its id less the first: no numbering pass is needed.
    const bool run = byId && lastId - firstId == n - 1;
    if (run)
        w.set(QStringLiteral("serialbase"), first - firstId);
    const QString numbered = QStringLiteral("(SELECT W.IMP_ID AS NUMBERED_ID, ROW_NUMBER() OVER (ORDER BY W.IMP_ID) AS NUMBERED_RN "
                                            "FROM %1 WHERE %2) N JOIN {IMPORTLEGS} W ON W.IMP_ID = N.NUMBERED_ID%3")
                                 .arg(from, where, from.mid(kLegs.size()) + join);
    QString sql;
    if (run)
        sql = copySql(table, columns, values, skip, from + join, where, serialOf(QStringLiteral(":serialbase + W.IMP_ID")));
    else if (byId)
        sql = copySql(table, columns, values, skip, numbered, where, serialOf(QStringLiteral(":serialbase + N.NUMBERED_RN")));
    else
        sql = copySql(table, columns, values, skip, from + join, where,
                      serialOf(QStringLiteral(":serialbase + ROW_NUMBER() OVER (ORDER BY W.IMP_ID)")));
    const qint64 added = w.exec(db, sql);
    if (added != n)
        throw db::DbError(db::DbError::Kind::Other,
                          QStringLiteral("The transfer into %1 counted %2 trades and added %3").arg(table).arg(n).arg(added));
    if (booked) {
        booked->serials << qMakePair(first, last);
    }
    return added;
}

// In a value given to copyRows, the default state of the row's exchange.
const QString kExchangeDefaultState = QStringLiteral("EXCHANGE_DEFAULT_STATE");

// Copies the legs that `from` and `where` select into a trade table; returns
// the rows added (counted, not added, when `drawn` is only counted). `join`
// joins more tables for the values only (never more than one row to a leg).
qint64 copyRows(db::Database &db, const NamedSql &v, const QString &table, const QStringList &columns,
                const QHash<QString, QString> &values, const QStringList &skip, const QString &from, const QString &where,
                Booked *booked = nullptr, const QString &join = QString(), bool keepLegSerial = false,
                const Counted *counted = nullptr, SerialRun *drawn = nullptr)
{
    qint64 n = 0, firstId = 0, lastId = 0;
    if (counted) {
        n = counted->n, firstId = counted->firstId, lastId = counted->lastId;
    } else {
        auto q = v.query(db, QStringLiteral("SELECT COUNT(*), MIN(W.IMP_ID), MAX(W.IMP_ID) FROM %1 WHERE %2").arg(from, where));
        if (q.next())
            n = q.integer(0), firstId = q.integer(1), lastId = q.integer(2);
    }
    if (n == 0 || (drawn && drawn->countOnly))
        return n;
    // Rows of the trade table take their GST state codes as they are booked,
    // as complete() would give them, so that it need not rewrite them. The
    // masters are joined by their keys (one row at most each), which gives
    // the very values of complete()'s look-ups without a look-up per row.
    QHash<QString, QString> filled = values;
    QString joins = join;
    NamedSql w = v;
    if (table == QLatin1String("CUTRNMAST")) {
        auto valueOf = [&](const QString &column) {
            if (values.contains(column))
                return values.value(column);
            return columns.contains(column) && !skip.contains(column) ? QStringLiteral("W.") + column : QStringLiteral("NULL");
        };
        const QString client = valueOf(QStringLiteral("CLIENTCODE"));
        const QString branch = valueOf(QStringLiteral("BRCODE"));
        // The exchanges' default states, a handful of rows read once and
        // bound: a join of them would look one up for each row.
        QString defaults;
        int i = 0;
        for (auto q = v.query(db, QStringLiteral("SELECT A.EXCHANGE, A.DEF_STCODE FROM {CUPARA} A")); q.next(); ++i) {
            w.set(QStringLiteral("defx%1").arg(i), q.value(0)).set(QStringLiteral("defs%1").arg(i), q.value(1));
            defaults += QStringLiteral(" WHEN :defx%1 THEN CAST(:defs%1 AS VARCHAR(10))").arg(i);
        }
        const QString exchangeDefault = defaults.isEmpty()
            ? QStringLiteral("NULL")
            : QStringLiteral("(CASE %1%2 END)").arg(valueOf(QStringLiteral("EXCHANGE")), defaults);
        for (auto it = filled.begin(); it != filled.end(); ++it)
            it->replace(kExchangeDefaultState, exchangeDefault);
        // The contra rows bring their client's code (see bookedContraValues).
        if (!values.contains(QStringLiteral("CLIENT_STATECD"))) {
            // The client rows join the client master by their code already.
            QString party = QStringLiteral("P");
            if (client != QLatin1String("W.CLIENTCODE") || from != kLegsWithClient) {
                party = QStringLiteral("SP");
                joins += QStringLiteral(" LEFT JOIN {CUPARTYMST} SP ON SP.PAR_CODE = %1").arg(client);
            }
            filled.insert(QStringLiteral("CLIENT_STATECD"),
                          QStringLiteral("CASE WHEN %1.PAR_CODE IS NOT NULL THEN COALESCE(%1.GSTSTATECODE, %2) END")
                              .arg(party, exchangeDefault));
        }
        if (branch == QLatin1String("NULL")) {
            // No branch matches a null code.
            filled.insert(QStringLiteral("DEALING_STATECD"), QStringLiteral("NULL"));
        } else {
            joins += QStringLiteral(" LEFT JOIN {BRANCHMST} SB ON SB.CODE = %1").arg(branch);
            filled.insert(QStringLiteral("DEALING_STATECD"),
                          QStringLiteral("CASE WHEN SB.CODE IS NOT NULL THEN COALESCE(SB.STCODE, %1) END").arg(exchangeDefault));
        }
    }
    const qint64 copied = copyNumbered(db, w, table, columns, filled, skip, from, where, n, booked, joins, firstId, lastId, keepLegSerial, drawn);
    // the runs that read the day's trades next plan on what they hold
    db.noteLoaded(table, copied);
    return copied;
}

// The mirror's changes: opposite side, negated quantities, no brokerage.
QHash<QString, QString> contraValues(const QString &clientCode)
{
    return {{QStringLiteral("TRN_QTY"), QStringLiteral("0 - W.TRN_QTY")},
            {QStringLiteral("UNIT"), QStringLiteral("0 - W.UNIT")},
            {QStringLiteral("BUYSELLIND"), QStringLiteral("CASE W.BUYSELLIND WHEN '1' THEN '2' WHEN '2' THEN '1' END")},
            {QStringLiteral("TRN_BROK"), QStringLiteral("0")},
            {QStringLiteral("BROKROUND"), QStringLiteral("0")},
            {QStringLiteral("CLIENTCODE"), clientCode}};
}

// The contra rows of the trade table, booked under `code` (a value of the
// row that may be null) or else under the broker. Their client's GST state
// code is the broker's, looked up once, for the rows booked under the broker
// (nearly all of them: a reader gives each leg the broker as its reverse
// code); only the others look their client up. A broker without a state
// code of its own takes the exchange's default (see copyRows).
QHash<QString, QString> bookedContraValues(db::Database &db, NamedSql &v, const QString &code)
{
    QHash<QString, QString> values = contraValues(QStringLiteral("COALESCE(%1, :broker)").arg(code));
    QString broker = QStringLiteral("NULL"); // a broker the client master does not hold
    auto q = v.query(db, QStringLiteral("SELECT SP.GSTSTATECODE FROM {CUPARTYMST} SP WHERE SP.PAR_CODE = :broker"));
    if (q.next()) {
        if (q.isNull(0)) {
            broker = kExchangeDefaultState;
        } else {
            v.set(QStringLiteral("brokerstate"), q.text(0));
            broker = QStringLiteral("CAST(:brokerstate AS VARCHAR(10))");
        }
    }
    values.insert(QStringLiteral("CLIENT_STATECD"), QStringLiteral("CASE WHEN %1 IS NULL OR %1 = :broker THEN %2 ELSE %3 END")
                                                        .arg(code, broker, clientStateSql(code, QStringLiteral("W.EXCHANGE"))));
    return values;
}

void say(const TransferArgs &a, const QString &text)
{
    if (a.caption)
        a.caption(text);
}

NamedSql valuesOf(const db::Database &db, const TransferArgs &a)
{
    NamedSql v;
    v.set(QStringLiteral("sx"), a.sliceExchange)
        .set(QStringLiteral("sd"), a.sliceDate)
        .set(QStringLiteral("member"), a.memberId)
        .set(QStringLiteral("broker"), a.brokerCode)
        .set(QStringLiteral("exchange"), a.exchange)
        .set(QStringLiteral("date"), a.tradeDate)
        .set(QStringLiteral("markedafter"), markedAfterValue(db, a.sliceExchange, a.sliceDate));
    return v;
}

// From the clearing start date the waiting legs are booked under the
// clearing house. Returns the exchange the legs are expected under then.
QString clearingHouse(db::Database &db, const TransferArgs &a, const NamedSql &v)
{
    QString house;
    if (CheckClearingHouse(db, a.tradeDate, house)) {
        NamedSql w = v;
        w.set(QStringLiteral("house"), house);
        w.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET EXCH_NEW = EXCHANGE, EXCHANGE = :house WHERE ") + kWaiting);
        return house;
    }
    return a.exchange;
}

QString neitherRule(const QString &own, const QString &custodian)
{
    return QStringLiteral(" NOT (%1) AND NOT (%2) ").arg(own, custodian);
}

// The waiting legs each copy of a transfer takes, counted in one pass over
// them: the client rows', the contra rows', the custodial rows' (their contra
// rows take the same legs) and those that neither rule takes. The contra
// rows' legs are client rows' legs, and no leg is both the firm's own and
// custodial: each leg falls in one class, found once.
struct Census {
    Counted own, contra, custodian;
    qint64 neither = 0;
    qint64 rows(bool contraRows) const { return own.n + (contraRows ? contra.n : 0) + 2 * custodian.n; }
    // Every waiting leg makes a client row (none is custodial or neither):
    // the client rows' copy then takes the waiting legs without testing each.
    bool allOwn() const { return custodian.n == 0 && neither == 0; }
    // Every waiting leg makes a contra row too.
    bool allContra() const { return allOwn() && own.n == contra.n; }
    // Counts n legs of a class (see classOf), their ids from first to last.
    void count(qint64 kind, qint64 n, qint64 first, qint64 last)
    {
        auto add = [](Counted &to, qint64 n, qint64 first, qint64 last) {
            to.firstId = to.n == 0 ? first : std::min(to.firstId, first);
            to.lastId = to.n == 0 ? last : std::max(to.lastId, last);
            to.n += n;
        };
        switch (kind) {
        case 1:
            add(contra, n, first, last);
            add(own, n, first, last);
            break;
        case 2:
            add(own, n, first, last);
            break;
        case 3:
            add(custodian, n, first, last);
            break;
        default:
            neither += n;
        }
    }
};
// A waiting leg's class: 1 a client row's leg that makes a contra row too, 2
// a client row's leg alone, 3 a custodial leg, 4 neither.
QString classOf(const QString &own, const QString &contra, const QString &custodian)
{
    return QStringLiteral("CASE WHEN %1 THEN 1 WHEN %2 THEN 2 WHEN %3 THEN 3 ELSE 4 END").arg(contra, own, custodian);
}
// With `clients`, the same pass tells the client and exchange of the client
// rows about to be booked (for the brokerage), each once, in code order: of
// the firm's own legs, those of a client in the master, not exercised or
// assigned. The legs are then counted by client and exchange too.
Census census(db::Database &db, const NamedSql &v, const QString &own, const QString &contra, const QString &custodian,
              QList<QPair<QString, QString>> *clients = nullptr)
{
    Census c;
    const QString classes = classOf(own, contra, custodian) + QStringLiteral(" AS CLASS");
    if (!clients) {
        // Most often every waiting leg makes both rows: one pass that tests
        // each leg once tells it, and the classes are counted only when not.
        {
            auto all = v.query(db, QStringLiteral("SELECT COUNT(*), MIN(W.IMP_ID), MAX(W.IMP_ID), COUNT(CASE WHEN %1 THEN NULL ELSE 1 END) "
                                                  "FROM {IMPORTLEGS} W WHERE %2")
                                       .arg(contra, kWaiting));
            if (!all.next() || all.integer(0) == 0)
                return c;
            if (all.integer(3) == 0) {
                c.count(1, all.integer(0), all.integer(1), all.integer(2));
                return c;
            }
        }
        // Each class's count and ids as sums of one row (grouping by the
        // class would sort every waiting leg), the class found once a leg.
        QStringList sums;
        for (int kind = 1; kind <= 4; ++kind)
            sums << QStringLiteral("COUNT(CASE WHEN S.CLASS = %1 THEN 1 END), MIN(CASE WHEN S.CLASS = %1 THEN S.IMP_ID END), "
                                   "MAX(CASE WHEN S.CLASS = %1 THEN S.IMP_ID END)")
                        .arg(kind);
        auto q = v.query(db, QStringLiteral("SELECT %1 FROM (SELECT W.IMP_ID, %2 FROM {IMPORTLEGS} W WHERE %3%4) S")
                                 .arg(sums.join(QStringLiteral(", ")), classes, kWaiting, db.dialect().keptApart()));
        if (q.next())
            for (int kind = 1; kind <= 4; ++kind)
                if (const int at = 3 * (kind - 1); q.integer(at) > 0)
                    c.count(kind, q.integer(at), q.integer(at + 1), q.integer(at + 2));
        return c;
    }
    auto q = v.query(db, QStringLiteral("SELECT S.CLASS, COUNT(*), MIN(S.IMP_ID), MAX(S.IMP_ID), S.CLIENTCODE, S.EXCHANGE, S.LISTED FROM "
                                        "(SELECT W.IMP_ID, %1, W.CLIENTCODE, W.EXCHANGE, CASE WHEN NOT %2 AND W.CLIENTCODE IN "
                                        "(SELECT P.PAR_CODE FROM {CUPARTYMST} P) THEN 1 ELSE 0 END AS LISTED FROM {IMPORTLEGS} W WHERE %3) S "
                                        "GROUP BY S.CLASS, S.CLIENTCODE, S.EXCHANGE, S.LISTED ORDER BY S.CLIENTCODE, S.EXCHANGE")
                             .arg(classes, kExAs, kWaiting));
    while (q.next()) {
        const qint64 kind = q.integer(0);
        if ((kind == 1 || kind == 2) && q.integer(6) == 1) {
            const QPair<QString, QString> client{q.text(4), q.text(5)};
            if (clients->isEmpty() || clients->constLast() != client)
                *clients << client;
        }
        c.count(kind, q.integer(1), q.integer(2), q.integer(3));
    }
    return c;
}

// The waiting legs of a rule: all of them when the census found every
// waiting leg within it.
QString waitingOf(bool every, const QString &rule)
{
    return every ? kWaiting : kWaiting + QStringLiteral(" AND ") + rule;
}

// Serials for every row of the census, drawn as one run; none drawn when
// another session drew between them, or for copies that are only counted.
SerialRun drawSerials(db::Database &db, qint64 rows, bool countOnly)
{
    SerialRun run;
    run.countOnly = countOnly;
    if (rows <= 0 || countOnly)
        return run;
    const auto [first, last] = db.nextSequenceSpan(rows);
    if (last - first == rows - 1)
        run = {first, last};
    return run;
}

// The slice's legs still waiting are marked transferred: those the run
// wrote marked are passed by the slice's mark.
void markTransferred(db::Database &db, const NamedSql &v, const TransferArgs &a)
{
    if (MarkedLegs *marks = MarkedLegs::of(db); marks && marks->holds(a.sliceExchange, a.sliceDate)) {
        marks->passed(a.sliceExchange, a.sliceDate, db.scalar(QStringLiteral("SELECT MAX(IMP_ID) FROM {IMPORTLEGS}")).toLongLong());
        return;
    }
    v.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} SET IMP_FLAG = 'Y' WHERE IMP_EXCHANGE = :sx AND IMP_DATE = :sd AND IMP_FLAG IS NULL"));
}

// Legs that neither rule takes: kept out of both tables, marked apart and
// reported. `neither` counts them, when counted ahead.
void markAndReport(db::Database &db, const NamedSql &v, const TransferArgs &a, const QString &own, const QString &custodian,
                   TransferResult &r, std::optional<qint64> neither = std::nullopt)
{
    QStringList trades;
    if (!neither || *neither > 0) {
        auto q = v.query(db, QStringLiteral("SELECT W.TRADENO, W.ORDERNO, W.TMID, W.TRADESTATUS FROM {IMPORTLEGS} W WHERE ")
                                 + kWaiting + QStringLiteral(" AND ") + neitherRule(own, custodian)
                                 + QStringLiteral(" ORDER BY W.TRADENO, W.ORDERNO"));
        while (q.next()) {
            ++r.setAside;
            if (trades.size() < 20)
                trades << QStringLiteral("%1/%2 (member %3, status %4)").arg(q.text(0), q.text(1), q.text(2), q.text(3));
        }
    }
    if (r.setAside > 0) {
        v.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} SET IMP_FLAG = 'S' WHERE IMP_ID IN (SELECT W.IMP_ID FROM {IMPORTLEGS} W WHERE ")
                       + kWaiting + QStringLiteral(" AND ") + neitherRule(own, custodian) + QStringLiteral(")"));
        r.notes << QStringLiteral("%1 trades were booked in neither trade table (they are neither the firm's own nor "
                                  "custodial) and are kept aside in the day's legs: %2%3")
                       .arg(r.setAside)
                       .arg(trades.join(QStringLiteral(", ")), r.setAside > trades.size() ? QStringLiteral(", ...") : QString());
    }
    markTransferred(db, v, a);
}

// The trades of the date get their GST state codes and reference rates. The
// rows just booked carry their state codes already (see copyRows): only rows
// whose codes differ are written.
void complete(db::Database &db, const NamedSql &v, const Booked &booked)
{
    const QString client = clientStateSql(QStringLiteral("T.CLIENTCODE"), QStringLiteral("T.EXCHANGE"));
    const QString dealing = dealingStateSql(QStringLiteral("T.BRCODE"), QStringLiteral("T.EXCHANGE"));
    // The rows this transfer booked took these very codes as they were
    // written: only the date's other rows are looked at, and none at all
    // when the date holds no others.
    QString others;
    NamedSql w = v;
    bool needed = true;
    if (booked.known) {
        for (qsizetype i = 0; i < booked.serials.size(); ++i) {
            w.set(QStringLiteral("lo%1").arg(i), booked.serials[i].first).set(QStringLiteral("hi%1").arg(i), booked.serials[i].second);
            others += QStringLiteral(" AND NOT (COALESCE(T.TRN_SLNO, -1) BETWEEN :lo%1 AND :hi%1)").arg(i);
        }
        // A booked leg of another trade date is no row of the date: the
        // date's rows are told apart by their serials, not counted.
        needed = booked.dateHadRows && w.exists(db, QStringLiteral("SELECT 1 FROM {CUTRNMAST} T WHERE T.TRADE_DATE = :date") + others);
    }
    if (needed)
        w.exec(db, QStringLiteral("UPDATE {CUTRNMAST} AS T SET CLIENT_STATECD = %1, DEALING_STATECD = %2 "
                                  "WHERE T.TRADE_DATE = :date%3 AND (T.CLIENT_STATECD IS DISTINCT FROM %1 "
                                  "OR T.DEALING_STATECD IS DISTINCT FROM %2)")
                       .arg(client, dealing, others));
    // A date without a rate of these pairs has no trade to give one: its
    // trades are not read for it.
    if (v.exists(db, QStringLiteral("SELECT 1 FROM {RBIREFRATE} R WHERE R.TRDATE = :date AND R.SYMB IN (%1)").arg(kRefRateSymbols)))
        v.exec(db, QStringLiteral("UPDATE {CUTRNMAST} AS T SET REF_PRICE = (SELECT R.REF_RATE FROM {RBIREFRATE} R "
                                  "WHERE R.TRDATE = :date AND R.SYMB = T.SYMBOL) "
                                  "WHERE T.TRADE_DATE = :date AND T.SYMBOL IN (%1) "
                                  "AND EXISTS (SELECT 1 FROM {RBIREFRATE} R WHERE R.TRDATE = :date AND R.SYMB = T.SYMBOL)")
                       .arg(kRefRateSymbols));
}

// One rate of a symbol on the trade date at most.
void requireOneRefRate(db::Database &db, const NamedSql &v)
{
    requireSingle(db, v,
                  QStringLiteral("SELECT R.SYMB FROM {RBIREFRATE} R WHERE R.TRDATE = :date AND R.SYMB IN (%1) "
                                 "GROUP BY R.SYMB HAVING COUNT(*) > 1")
                      .arg(kRefRateSymbols),
                  QStringLiteral("two reference rates of one symbol on the trade date"));
}

// The client rows priced as they are booked: the join to their outcomes and
// the values the outcomes give (as the import pricing writes them on a
// booked row; a row without an outcome keeps the leg's values).
const QString kPricedJoin = QStringLiteral(" LEFT JOIN {IMPORTPRICING} K ON K.IMP_EXCHANGE = :sx AND K.IMP_DATE = :sd AND K.ROW_ID = W.IMP_ID");
void addPricedValues(QHash<QString, QString> &values)
{
    values.insert(QStringLiteral("BROKROUND"), QStringLiteral("CASE WHEN K.ROW_ID IS NULL THEN W.BROKROUND ELSE K.BROKROUND END"));
    values.insert(QStringLiteral("TRN_BROK"), QStringLiteral("COALESCE(K.TRN_BROK, W.TRN_BROK)"));
    values.insert(QStringLiteral("NETPRICE"), QStringLiteral("COALESCE(K.NETPRICE, W.NETPRICE)"));
    values.insert(QStringLiteral("BROKTYPE"), QStringLiteral("CASE WHEN K.BROKRECAL = 'Y' THEN K.BROKTYPE END"));
    values.insert(QStringLiteral("BROKRECAL"), QStringLiteral("CASE WHEN K.BROKRECAL = 'Y' THEN 'Y' END"));
}

// In the pricing's read of the waiting legs, the class of the firm's own
// legs that make no contra row though neither exercised nor assigned (of
// classOf's second).
constexpr qint64 kOwnNotExAs = 5;

// Prices the legs about to be booked as client rows that the import pricing
// of the booked clients would price once booked: trades of the date, not
// exercised or assigned, with a price, of a known client. The numbers are read
// as the trade table will hold them (its multiplier to the places it keeps). The
// same read tells the booked clients: the client and exchange of the firm's
// own legs of a client in the master, not exercised or assigned (see census),
// each once, in code order. It reads every waiting leg, and so counts them
// too, as the census would (`own`, `contra` and `custodian` are its rules);
// with `reverse`, it tells every waiting leg's reverse code (an empty one for
// a leg without). Returns whether rows of the date were booked before this
// transfer.
bool priceAhead(db::Database &db, const NamedSql &v, const TransferArgs &a, const QString &own, const QString &contra,
                const QString &custodian, const QString &legsExchange, TransferResult &r, Census &counted,
                QSet<QString> *reverse = nullptr)
{
    r.priced = true;
    const bool earlier = v.exists(db, QStringLiteral("SELECT 1 FROM {CUTRNMAST} T WHERE T.TRADE_DATE = :sd"));
    static const db::Column &kept = schema::column(QStringLiteral("CUTRNMAST"), QStringLiteral("MULTIPLIER"));
    static const QString multiplier = QStringLiteral("CAST(W.MULTIPLIER AS NUMERIC(%1, %2))").arg(kept.length).arg(kept.scale);
    // A leg's class as classOf tells it, the firm's own legs that make no
    // contra row though neither exercised nor assigned told apart (as
    // kOwnNotExAs): each leg's rules are tested once, and the pricing takes
    // the legs of the first class and of that one. The client test is a set
    // of codes made once, not a look-up for each leg (the engine cannot join
    // a test inside a column's value).
    const QString classes = QStringLiteral("CASE WHEN %1 THEN 1 WHEN %2 AND NOT %3 THEN %5 WHEN %2 THEN 2 WHEN %4 THEN 3 ELSE 4 END")
                                .arg(contra, own, kExAs, custodian, QString::number(kOwnNotExAs));
    const auto [sql, binds] = v.expand(
        QStringLiteral("SELECT W.IMP_ID, W.CLIENTCODE, W.EXCHANGE, W.SYMBOL, W.INSTRUMENT_TYPE, W.TRADEPRICE, W.STRIKEPRICE, "
                       "W.TRN_QTY, W.UNIT, ")
        + multiplier
        + QStringLiteral(", CASE WHEN W.CLIENTCODE IN (SELECT P.PAR_CODE FROM {CUPARTYMST} P) "
                         "THEN CASE WHEN W.TRADE_DATE = :sd AND W.TRADEPRICE <> 0 AND W.")
        + brokerage::kNormalTradeSql + QStringLiteral(" THEN 1 ELSE 0 END ELSE -1 END, ") + classes
        + QStringLiteral(", W.REVERSECODE FROM {IMPORTLEGS} W WHERE ") + kWaiting);
    counted = Census();
    QByteArray lastReverse;
    bool anyReverse = false;
    auto each = [&](const db::CapturedRows::Row &row) {
        const qint64 id = row.integer(0);
        const qint64 kind = row.integer(11);
        counted.count(kind == kOwnNotExAs ? 2 : kind, 1, id, id);
        if (reverse) {
            // The legs of a reverse code come together, mostly.
            const QByteArrayView code = row.text(12);
            if (!anyReverse || code != lastReverse) {
                anyReverse = true;
                lastReverse = code.toByteArray();
                reverse->insert(QString::fromUtf8(code));
            }
        }
        return kind == 1 || kind == kOwnNotExAs;
    };
    priceRowsAhead(db, sql, binds, a.sliceDate, legsExchange, r.bookedClients, a.sliceExchange, a.sliceDate, each,
                   {db::CapturedRows::As::Number, db::CapturedRows::As::Text});
    return earlier;
}

// After the client rows: which serials they took, and whether any other row
// of the booked clients may need pricing. `contraCodes` lists every code a
// contra row may be booked under (more are harmless).
void afterPricedCopy(db::Database &db, const NamedSql &v, const Booked &booked, bool earlier, const QStringList &contraCodes,
                     TransferResult &r)
{
    // A work table of the run's own is emptied by the next pricing, or dropped
    // with the run: only the company's table is emptied here.
    if (db.stagedTable(QStringLiteral("IMPORTPRICING")).isEmpty())
        v.exec(db, QStringLiteral("DELETE FROM {IMPORTPRICING} WHERE IMP_EXCHANGE = :sx AND IMP_DATE = :sd"));
    if (r.clientRows > 0 && (!booked.known || booked.serials.size() != 1)) {
        r.othersToPrice = true;
        return;
    }
    r.pricedSerials = booked.serials;
    bool contra = false;
    if (!contraCodes.isEmpty()) {
        QSet<QString> clients;
        for (const auto &c : r.bookedClients)
            clients.insert(c.first);
        for (const QString &code : contraCodes)
            contra = contra || clients.contains(code);
    }
    r.othersToPrice = earlier || contra;
}

QStringList brokerCodes(db::Database &db, const NamedSql &v, const TransferArgs &a, const QString &recordType)
{
    QStringList out{a.brokerCode};
    auto q = v.query(db, QStringLiteral("SELECT DISTINCT V.BROKERCODE FROM {CUBRANCHFILE} V WHERE V.EXCHANGE = :exchange AND ") + recordType);
    while (q.next())
        out << q.text(0);
    return out;
}

} // namespace transfer_detail
using namespace transfer_detail;

TransferResult TransferImportedTrades(db::Database &db, const TransferArgs &a, const CompanySettings &s)
{
    TransferResult r;
    Booked booked;
    const NamedSql v = valuesOf(db, a);
    booked.dateHadRows = dateHasRows(db, v);
    const bool member = !a.memberId.isEmpty();
    const QString custodian = s.SplitCustodianByClientFlag ? kCustodianByFlag : custodianStandard(member);
    const QString own = s.SplitCustodianByClientFlag ? ownByFlag() : ownStandard(member);

    const QString legsExchange = clearingHouse(db, a, v);

    // The reverse codes are those the master keeps for the import's own exchange.
    if (s.UseReverseCodeMaster) {
        requireSingle(db, v,
                      QStringLiteral("SELECT R.CODE FROM {CUREVERSE_CODE} R WHERE R.EXCHANGE = :sx AND R.CODE IN "
                                     "(SELECT W.ORGCLIENTID FROM {IMPORTLEGS} W WHERE ") + kWaiting
                          + QStringLiteral(") GROUP BY R.CODE HAVING COUNT(*) > 1"),
                      QStringLiteral("two reverse codes of one client code"));
        v.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET REVERSECODE = (SELECT R.REVERSE FROM {CUREVERSE_CODE} R "
                                  "WHERE R.CODE = W.ORGCLIENTID AND R.EXCHANGE = :sx) WHERE ")
                       + kWaiting
                       + QStringLiteral("AND EXISTS (SELECT 1 FROM {CUREVERSE_CODE} R WHERE R.CODE = W.ORGCLIENTID AND R.EXCHANGE = :sx)"));
        requireSingle(db, v,
                      QStringLiteral("SELECT R.USERID FROM {CUREVERSE_CODE} R WHERE R.EXCHANGE = :sx AND R.USERID IN "
                                     "(SELECT W.USERID FROM {IMPORTLEGS} W WHERE ") + kWaiting
                          + QStringLiteral(") GROUP BY R.USERID HAVING COUNT(*) > 1"),
                      QStringLiteral("two reverse codes of one terminal user id"));
        v.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET REVERSECODE = (SELECT R.REVERSE FROM {CUREVERSE_CODE} R "
                                  "WHERE R.USERID = W.USERID AND R.EXCHANGE = :sx) WHERE ")
                       + kWaiting
                       + QStringLiteral("AND EXISTS (SELECT 1 FROM {CUREVERSE_CODE} R WHERE R.USERID = W.USERID AND R.EXCHANGE = :sx)"));
        // The trades of ignored terminal user ids stay in the day's legs, marked
        // apart, and are reported.
        const QVariant n = v.scalar(db, QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} W WHERE ") + kWaiting
                                            + QStringLiteral("AND W.USERID IN (SELECT USERID FROM {IGNORE_USER})"));
        r.ignored = n.toLongLong();
        if (r.ignored > 0) {
            v.exec(db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET IMP_FLAG = 'I' WHERE ") + kWaiting
                           + QStringLiteral("AND W.USERID IN (SELECT USERID FROM {IGNORE_USER})"));
            r.notes << QStringLiteral("%1 trades of ignored terminal user ids were not booked; they are kept in the "
                                      "day's legs, marked as ignored.")
                           .arg(r.ignored);
        }
    }

    const bool withContra = GetNotCrContra(db) != QLatin1String("Y");
    const QString contra = own + QStringLiteral(" AND NOT ") + kExAs;
    const QString contraTaken = s.ContraOnTerminalBrokerCode ? QStringLiteral(" W.TMID = :member AND ") + contra : contra;
    requireOneRefRate(db, v);
    // The codes the contra rows may take, when the pricing asks for them.
    QSet<QString> reverse;
    const bool reverseWanted = a.priceBooked && withContra && !s.ContraOnTerminalBrokerCode;
    // With the pricing, its read of the waiting legs counts them and tells the booked clients.
    Census counted;
    bool earlier = false;
    if (a.priceBooked)
        earlier = priceAhead(db, v, a, own, contraTaken, custodian, legsExchange, r, counted, reverseWanted ? &reverse : nullptr);
    else
        counted = census(db, v, own, contraTaken, custodian, a.listClients ? &r.bookedClients : nullptr);

    // Client rows.
    SerialRun serials = drawSerials(db, counted.rows(withContra), a.countOnly);
    QHash<QString, QString> clientValues{{QStringLiteral("BRCODE"), QStringLiteral("P.BRANCHIND")},
                                         {QStringLiteral("RM_CODE"), QStringLiteral("P.RMCODE")},
                                         exAsBrokFlag()};
    if (a.priceBooked)
        addPricedValues(clientValues);
    r.clientRows = copyRows(db, v, QStringLiteral("CUTRNMAST"), kClientColumns, clientValues, {}, kLegsWithClient,
                            waitingOf(counted.allOwn(), own), &booked, a.priceBooked ? kPricedJoin : QString(), true,
                            &counted.own, &serials);
    if (a.priceBooked) {
        QStringList codes;
        if (withContra)
            codes = s.ContraOnTerminalBrokerCode ? brokerCodes(db, v, a, QStringLiteral("V.RECORDTYPE = 'V'"))
                                                 : QStringList{a.brokerCode} + QStringList(reverse.cbegin(), reverse.cend());
        afterPricedCopy(db, v, booked, earlier, codes, r);
    }

    // Exchange contra rows.
    if (withContra) {
        say(a, QStringLiteral("Importing Exchange Trades"));
        if (!s.ContraOnTerminalBrokerCode) {
            NamedSql cv = v;
            r.contraRows = copyRows(db, cv, QStringLiteral("CUTRNMAST"), kClientColumns,
                                    bookedContraValues(db, cv, QStringLiteral("W.REVERSECODE")),
                                    {QStringLiteral("REVERSECODE")}, kLegs,
                                    waitingOf(counted.allContra(), contra), &booked, QString(), false, &counted.contra,
                                    &serials);
        } else {
            const QString valid = QStringLiteral("{IMPORTLEGS} W LEFT JOIN {CUBRANCHFILE} V ON V.BRANCHCODE = W.ORGCLIENTID "
                                                 "AND V.RECORDTYPE = 'V' AND V.EXCHANGE = :exchange");
            requireSingle(db, v,
                          QStringLiteral("SELECT V.BRANCHCODE FROM {CUBRANCHFILE} V WHERE V.RECORDTYPE = 'V' AND V.EXCHANGE = :exchange "
                                         "AND V.BRANCHCODE IN (SELECT W.ORGCLIENTID FROM {IMPORTLEGS} W WHERE ")
                              + kWaiting + QStringLiteral(") GROUP BY V.BRANCHCODE HAVING COUNT(*) > 1"),
                          QStringLiteral("two valid-code records of one client code"));
            NamedSql cv = v;
            r.contraRows = copyRows(db, cv, QStringLiteral("CUTRNMAST"), kClientColumns,
                                    bookedContraValues(db, cv, QStringLiteral("V.BROKERCODE")),
                                    {QStringLiteral("REVERSECODE"), QStringLiteral("APFLAG")}, valid,
                                    waitingOf(counted.allContra(), contraTaken), &booked, QString(), false,
                                    &counted.contra, &serials);
        }
    }

    // Custodian rows and their contra rows.
    say(a, QStringLiteral(" Importing Custodian Trades "));
    const QStringList custodialSkip = {QStringLiteral("ORDER_TIME"), QStringLiteral("CTCLID"), QStringLiteral("REVERSECODE")};
    r.custodianRows = copyRows(db, v, QStringLiteral("CUCTRNMAST"), kClientColumns,
                               {{QStringLiteral("TRADESTATUS"), QStringLiteral("'11'")},
                                {QStringLiteral("BRCODE"), QStringLiteral("P.BRANCHIND")},
                                {QStringLiteral("RM_CODE"), QStringLiteral("P.RMCODE")}},
                               custodialSkip, kLegsWithClient, kWaiting + QStringLiteral(" AND ") + custodian, nullptr,
                               QString(), false, &counted.custodian, &serials);
    QHash<QString, QString> custodialContra = contraValues(QStringLiteral("CAST(:broker AS VARCHAR(10))"));
    custodialContra.insert(QStringLiteral("TRADESTATUS"), QStringLiteral("'11'"));
    // The custodial contra rows are the custodial rows' legs again: none without them.
    if (r.custodianRows > 0)
        r.custodianContraRows = copyRows(db, v, QStringLiteral("CUCTRNMAST"), kClientColumns, custodialContra, custodialSkip,
                                         kLegs, kWaiting + QStringLiteral(" AND ") + custodian, nullptr, QString(), false,
                                         &counted.custodian, &serials);

    markAndReport(db, v, a, own, custodian, r, counted.neither);
    if (!a.countOnly)
        complete(db, v, booked);

    if (s.RemarkFromTerminalMaster) {
        const QString n = a.exchange == QLatin1String("BSE") ? QStringLiteral("13") : QStringLiteral("12");
        const QString match = QStringLiteral("B.EXCHANGE = :exchange AND B.REMARKS IS NOT NULL AND B.BRANCHCODE = T.USERID "
                                             "AND SUBSTR(B.CTCLID, 1, %1) = SUBSTR(T.CTCLID, 1, %1)")
                                  .arg(n);
        const QString trades = QStringLiteral("T.TRADE_DATE = :date AND COALESCE(T.EXCH_NEW, T.EXCHANGE) = :exchange");
        requireSingle(db, v,
                      QStringLiteral("SELECT 1 FROM {CUTRNMAST} T JOIN {CUBRANCHFILE} B ON ") + match + QStringLiteral(" WHERE ")
                          + trades + QStringLiteral(" GROUP BY T.TRN_SLNO HAVING COUNT(*) > 1"),
                      QStringLiteral("two terminal remarks for one trade"));
        v.exec(db, QStringLiteral("UPDATE {CUTRNMAST} AS T SET REMARK = (SELECT SUBSTR(B.REMARKS, 1, 6) FROM {CUBRANCHFILE} B WHERE ")
                       + match + QStringLiteral(") WHERE ") + trades);
    }
    return r;
}

TransferResult TransferImportedTrades2(db::Database &db, const TransferArgs &a)
{
    TransferResult r;
    Booked booked;
    const NamedSql v = valuesOf(db, a);
    booked.dateHadRows = dateHasRows(db, v);
    // A leg without a trading member id counts as the firm's own, as in the
    // standard transfer.
    const bool member = !a.memberId.isEmpty();
    const QString own = QStringLiteral(" (%1 OR W.TMID IS NULL%2) ").arg(kExAs, member ? QStringLiteral(" OR W.TMID = :member") : QString());
    const QString custodian = member ? QStringLiteral(" (NOT %1 AND W.TMID IS NOT NULL AND W.TMID <> :member) ").arg(kExAs)
                                     : QStringLiteral(" (1 = 0) ");

    const QString legsExchange = clearingHouse(db, a, v);
    const QString contra = own + QStringLiteral(" AND NOT ") + kExAs;
    requireOneRefRate(db, v);
    Census counted;
    bool earlier = false;
    if (a.priceBooked)
        earlier = priceAhead(db, v, a, own, contra, custodian, legsExchange, r, counted);
    else
        counted = census(db, v, own, contra, custodian, a.listClients ? &r.bookedClients : nullptr);

    QStringList columns;
    for (const QString &c : kClientColumns) {
        columns << c;
        if (c == QLatin1String("NETPRICE"))
            break;
    }
    columns << QStringLiteral("TRADESTATUS") << QStringLiteral("TRN_BROK")
            << QStringLiteral("BROKROUND") << QStringLiteral("TMID") << QStringLiteral("BUYSELLIND");
    QStringList clientColumns = columns;
    clientColumns << QStringLiteral("ORDER_TIME") << QStringLiteral("MULTIPLIER") << QStringLiteral("EXCHANGE")
                  << QStringLiteral("UNIT") << QStringLiteral("EXCH_NEW") << QStringLiteral("PAIR_SLNO");
    QStringList custodialColumns = columns;
    custodialColumns << QStringLiteral("MULTIPLIER") << QStringLiteral("EXCHANGE") << QStringLiteral("UNIT");

    SerialRun serials = drawSerials(db, counted.rows(true), a.countOnly);
    QHash<QString, QString> clientValues{exAsBrokFlag()};
    if (a.priceBooked)
        addPricedValues(clientValues);
    r.clientRows = copyRows(db, v, QStringLiteral("CUTRNMAST"), clientColumns, clientValues, {}, kLegs,
                            waitingOf(counted.allOwn(), own), &booked, a.priceBooked ? kPricedJoin : QString(), true,
                            &counted.own, &serials);
    if (a.priceBooked)
        afterPricedCopy(db, v, booked, earlier, brokerCodes(db, v, a, QStringLiteral("V.RECORDTYPE IS NULL")), r);

    say(a, QStringLiteral("Importing Exchange Trades"));
    requireSingle(db, v,
                  QStringLiteral("SELECT U.BRANCHCODE FROM {CUBRANCHFILE} U WHERE U.RECORDTYPE IS NULL AND U.EXCHANGE = :exchange "
                                 "AND U.BRANCHCODE IN (SELECT W.USERID FROM {IMPORTLEGS} W WHERE ")
                      + kWaiting + QStringLiteral(") GROUP BY U.BRANCHCODE HAVING COUNT(*) > 1"),
                  QStringLiteral("two user-id records of one terminal user id"));
    NamedSql cv = v;
    r.contraRows = copyRows(db, cv, QStringLiteral("CUTRNMAST"), clientColumns,
                            bookedContraValues(db, cv, QStringLiteral("U.BROKERCODE")), {},
                            QStringLiteral("{IMPORTLEGS} W LEFT JOIN {CUBRANCHFILE} U ON U.BRANCHCODE = W.USERID "
                                           "AND U.RECORDTYPE IS NULL AND U.EXCHANGE = :exchange"),
                            waitingOf(counted.allContra(), contra), &booked, QString(), false, &counted.contra, &serials);

    say(a, QStringLiteral("Importing Custodian Trades"));
    r.custodianRows = copyRows(db, v, QStringLiteral("CUCTRNMAST"), custodialColumns, {}, {}, kLegs,
                               kWaiting + QStringLiteral(" AND ") + custodian, nullptr, QString(), false, &counted.custodian,
                               &serials);
    if (r.custodianRows > 0)
        r.custodianContraRows = copyRows(db, v, QStringLiteral("CUCTRNMAST"), custodialColumns,
                                         contraValues(QStringLiteral("CAST(:broker AS VARCHAR(10))")), {}, kLegs,
                                         kWaiting + QStringLiteral(" AND ") + custodian, nullptr, QString(), false,
                                         &counted.custodian, &serials);

    markAndReport(db, v, a, own, custodian, r, counted.neither);
    if (!a.countOnly)
        complete(db, v, booked);
    return r;
}

} // namespace kovra::tradeimport
