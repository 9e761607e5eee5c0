#include "interest/InterestCalc.h"

#include "charges/TaxMasters.h"
#include "common/LinkedDatabase.h"
#include "core/DateText.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/DataSource.h"
#include "db/Dialect.h"
#include "db/Dictionary.h"
#include "db/SelectedWrite.h"
#include "db/TableDecl.h"

#include <QFileInfo>

namespace kovra::interest {

// A named namespace: the folder is built as one unity source.
namespace interestcalc_detail {

using db::Column;

const QString kDays = QStringLiteral("INTDAYS");       // the period's calendar and each day's rates
const QString kClients = QStringLiteral("INTCLIENTS"); // the run's clients with their states and rates
const QString kRelief = QStringLiteral("INTRELIEF");   // securities counted per client and day
const QString kPeriods = QStringLiteral("INTPERIODS"); // stretches of days with the same tax rates

db::TableDecl daysTable()
{
    db::TableDecl t;
    t.name = kDays;
    t.columns = {Column::date(QStringLiteral("DT"))};
    for (const char *c : {"STAXP", "SBCP", "KKCP", "CGSTP", "SGSTP", "IGSTP", "UTTP"})
        t.columns << Column::numeric(QString::fromLatin1(c), 9, 4);
    t.columns << Column::date(QStringLiteral("MDATE")) << Column::text(QStringLiteral("RSETT"), 20)
              << Column::text(QStringLiteral("CSETT"), 20);
    t.indexes = {{QStringLiteral("INTDAYS_DT_IDX"), {QStringLiteral("DT")}, true}};
    return t;
}

db::TableDecl periodsTable()
{
    db::TableDecl t;
    t.name = kPeriods;
    t.columns = {Column::date(QStringLiteral("PS")), Column::date(QStringLiteral("PE"))};
    for (const char *c : {"STAXP", "SBCP", "KKCP", "CGSTP", "SGSTP", "IGSTP", "UTTP"})
        t.columns << Column::numeric(QString::fromLatin1(c), 9, 4);
    t.indexes = {{QStringLiteral("INTPERIODS_PS_IDX"), {QStringLiteral("PS")}, true}};
    return t;
}

db::TableDecl clientsTable()
{
    db::TableDecl t;
    t.name = kClients;
    t.columns = {Column::text(QStringLiteral("CODE"), 10),    Column::text(QStringLiteral("BR"), 10),
                 Column::text(QStringLiteral("CS"), 10),      Column::text(QStringLiteral("DS"), 10),
                 Column::text(QStringLiteral("UT"), 1),       Column::numeric(QStringLiteral("R"), 14, 6),
                 Column::numeric(QStringLiteral("R1"), 14, 6), Column::numeric(QStringLiteral("R2"), 14, 6),
                 Column::numeric(QStringLiteral("S"), 18, 2), Column::integer(QStringLiteral("HASFIX")),
                 Column::numeric(QStringLiteral("OWNRATE"), 14, 6)};
    t.indexes = {{QStringLiteral("INTCLIENTS_CODE_IDX"), {QStringLiteral("CODE")}, true}};
    return t;
}

db::TableDecl reliefTable()
{
    db::TableDecl t;
    t.name = kRelief;
    t.columns = {Column::text(QStringLiteral("CODE"), 10), Column::date(QStringLiteral("DT")), Column::numeric(QStringLiteral("SEC")),
                 Column::numeric(QStringLiteral("SEC1"))};
    t.indexes = {{QStringLiteral("INTRELIEF_IDX"), {QStringLiteral("CODE"), QStringLiteral("DT")}, true}};
    return t;
}

bool linkHas(db::Database &db, const QString &link, const QString &table)
{
    try {
        const auto l = db.dialect().tableExists(db.schemaOf(link), table);
        return db.exists(l.sql, l.binds);
    } catch (const std::exception &) {
        return false; // a schema the connection cannot reach
    }
}

void requireLink(db::Database &db, const QString &link, const QStringList &tables, const QString &what)
{
    for (const QString &t : tables)
        if (!linkHas(db, link, t))
            throw Refusal(QStringLiteral("The database of link %1 does not answer, or has no %2: %3 cannot be worked out.")
                              .arg(link, t, what),
                          QString());
}

// The day's interest of a row `a` (RUNBAL, SECVALUE) at the client's rates `c`
// (R, R1, R2, S, HASFIX), rounded half away from zero to the paisa.
QString interestSql(const InterestRequest &r, const QString &a, const QString &c)
{
    const QString x = QStringLiteral("(COALESCE(%1.RUNBAL, 0) + COALESCE(%1.SECVALUE, 0))").arg(a);
    if (r.slab)
        return QStringLiteral("CASE WHEN %2.HASFIX = 0 OR %1 >= 0 THEN NULL WHEN %2.S > 0 - %1 THEN ROUND(%1 * %2.R1 / 36500, 2) "
                              "ELSE ROUND((0 - (%2.S * %2.R1 + (0 - %1 - %2.S) * %2.R2)) / 36500, 2) END")
            .arg(x, c);
    if (r.creditToo)
        return QStringLiteral("ROUND(%1 * %2.R / 100 / 365, 2)").arg(x, c);
    return QStringLiteral("ROUND(CASE WHEN %1 < 0 THEN %1 ELSE 0 END * %2.R / 100 / 365, 2)").arg(x, c);
}

// STAX, SBC, KKC, CGST, SGST, IGST and UTT on the interest `intt` at the
// day's rates `d`, by the states `c` (CS, DS, UT): the same state pays CGST
// with SGST (UTT in a union territory), another state IGST, no state no GST.
QStringList taxSql(const InterestRequest &r, const QString &intt, const QString &c, const QString &d)
{
    if (!r.taxes)
        return QStringList(7, QStringLiteral("CAST(NULL AS NUMERIC)"));
    auto on = [&](const char *rate) { return QStringLiteral("ROUND(%1 * %2.%3 / 100, 2)").arg(intt, d, QLatin1String(rate)); };
    const QString same = QStringLiteral("%1.CS = %1.DS").arg(c);
    return {on("STAXP"),
            on("SBCP"),
            on("KKCP"),
            QStringLiteral("CASE WHEN %1 THEN %2 END").arg(same, on("CGSTP")),
            QStringLiteral("CASE WHEN %1 AND COALESCE(%2.UT, 'N') = 'N' THEN %3 END").arg(same, c, on("SGSTP")),
            QStringLiteral("CASE WHEN %1.CS <> %1.DS THEN %2 END").arg(c, on("IGSTP")),
            QStringLiteral("CASE WHEN %1 AND %2.UT = 'Y' THEN %3 END").arg(same, c, on("UTTP"))};
}

const QStringList kTaxColumns = {QStringLiteral("STAX"), QStringLiteral("SBC"),  QStringLiteral("KKC"), QStringLiteral("CGST"),
                                 QStringLiteral("SGST"), QStringLiteral("IGST"), QStringLiteral("UTT")};

// The period's calendar with each day's tax rates and, for the relief, its
// margin date and settlements (none found: none, never the previous day's);
// and the stretches of days whose rates are the same (with the relief, each
// day is a stretch of its own: its valuation is its own).
void fillDays(db::Database &db, const InterestRequest &r)
{
    db.exec(db.dialect().emptyWorkTable(kDays));
    db.exec(db.dialect().emptyWorkTable(kPeriods));
    const QString dp = db.dialect().dateParam(), np = db.dialect().numericParam();
    auto insert = db.prepare(QStringLiteral("INSERT INTO %1 (DT, STAXP, SBCP, KKCP, CGSTP, SGSTP, IGSTP, UTTP, MDATE, RSETT, CSETT) "
                                            "VALUES (%2, %3, %3, %3, %3, %3, %3, %3, %2, ?, ?)")
                                 .arg(kDays, dp, np));
    auto period = db.prepare(QStringLiteral("INSERT INTO %1 (PS, PE, STAXP, SBCP, KKCP, CGSTP, SGSTP, IGSTP, UTTP) "
                                            "VALUES (%2, %2, %3, %3, %3, %3, %3, %3, %3)")
                                 .arg(kPeriods, dp, np));
    const QString settlement = r.relief ? QStringLiteral("SELECT MIN(s.SETTNO) FROM {SETTFILE@%1} s WHERE s.PERIODFROM = %2 AND %3")
                                              .arg(r.segments.capitalLink, dp)
                                        : QString();
    QList<Decimal> rates, periodRates;
    QDate periodStart;
    auto bound = [](const QList<Decimal> &list) {
        QVariantList v;
        for (const Decimal &d : list)
            v << QVariant::fromValue(d);
        return v;
    };
    auto closePeriod = [&](const QDate &end) {
        if (periodStart.isValid())
            period.exec(QVariantList{periodStart, end} + bound(periodRates));
    };
    for (QDate day = r.from; day <= r.to; day = day.addDays(1)) {
        rates.clear();
        if (r.taxes) {
            const charges::GstRates gst = charges::GstRates::load(db, day, r.exchange);
            for (const Decimal &p : {charges::GetStaxPer(db, day, r.exchange), charges::GetSbcPer(db, day, r.exchange),
                                     charges::GetKkcPer(db, day, r.exchange), gst.cgst, gst.sgst, gst.igst, gst.utt})
                rates << p;
        } else {
            rates = QList<Decimal>(7, Decimal());
        }
        if (r.relief || rates != periodRates) {
            closePeriod(day);
            periodStart = day;
            periodRates = rates;
        }
        QDate marginDate = day;
        QString rateSett, clearingSett;
        if (r.relief) {
            const QDate latest = db::Query::toDate(db.scalar(
                QStringLiteral("SELECT MAX(m.WDATE) FROM {CUMARGIN} m WHERE m.WDATE <= %1").arg(dp), {day}));
            if (latest.isValid())
                marginDate = latest;
            rateSett = db.scalar(settlement.arg(db.dialect().startsWith(QStringLiteral("s.SETTNO"), QStringLiteral("NN"))),
                                 {marginDate}).toString();
            clearingSett = db.scalar(settlement.arg(db.dialect().startsWith(QStringLiteral("s.SETTNO"), QStringLiteral("BR"))),
                                     {marginDate}).toString();
        }
        insert.exec(QVariantList{day} + bound(rates) + QVariantList{marginDate, rateSett, clearingSett});
    }
    closePeriod(r.to.addDays(1));
}

// The run's clients: those with a balance in the period, with their states
// and their rates for the posting exchange.
qint64 fillClients(db::Database &db, const InterestRequest &r, qint64 run)
{
    db.exec(db.dialect().emptyWorkTable(kClients));
    const QString dp = db.dialect().dateParam(), np = db.dialect().numericParam();
    const QString home = db.scalar(QStringLiteral("SELECT MAX(DEF_STCODE) FROM {CUPARA} WHERE EXCHANGE = ?"), {r.exchange}).toString();
    const QVariant rate = QVariant::fromValue(r.rate);
    return db.exec(QStringLiteral("INSERT INTO %1 (CODE, BR, CS, DS, UT, R, R1, R2, S, HASFIX, OWNRATE) "
                                  "SELECT cl.CODE, cl.BR, COALESCE(m.GSTSTATECODE, ?), COALESCE(b.STCODE, ?), "
                                  "CASE WHEN EXISTS (SELECT 1 FROM {STATEMST} s WHERE s.STATEID = m.GSTSTATECODE) "
                                  "THEN COALESCE((SELECT MAX(s.UT) FROM {STATEMST} s WHERE s.STATEID = m.GSTSTATECODE), 'N') END, "
                                  "COALESCE(f.INTMIN, %3), COALESCE(f.INTAMTPER, %3), COALESCE(f.INTMIN, %3), COALESCE(f.INTAMT, 0), "
                                  "CASE WHEN f.PARTY_CD IS NULL THEN 0 ELSE 1 END, f.INTMIN "
                                  "FROM (SELECT DISTINCT k.BRANCHIND AS BR, k.PARTY_CODE AS CODE FROM {CRUNBAL} k "
                                  "WHERE k.RUNNO = ? AND k.BDATE BETWEEN %2 AND %2) cl "
                                  "JOIN {CUPARTYMST} m ON m.PAR_CODE = cl.CODE LEFT JOIN {BRANCHMST} b ON b.CODE = m.BRANCHIND "
                                  "LEFT JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = cl.CODE AND f.EXCHANGE = ?")
                       .arg(kClients, dp, np),
                   {home, home, rate, rate, rate, run, r.from, r.to, r.exchange});
}

// The rows of the run: a client's balance holds from one day with a
// movement to the next, and the taxes' rates over stretches of days; each
// row stands for the DAYS days from DT on which both hold, with the day's
// interest and taxes (the stretch before a client's first movement has no
// balance). The movement and the securities' value belong to the row's first
// day. Without the relief the interest and taxes come in the same statement.
qint64 layOutDays(db::Database &db, const InterestRequest &r, qint64 run)
{
    const db::Dialect &d = db.dialect();
    const QString dp = d.dateParam();
    const QString stretches = QStringLiteral(
                                  "SELECT k.PARTY_CODE AS CODE, k.BDATE AS S, "
                                  "COALESCE(LEAD(k.BDATE) OVER (PARTITION BY k.PARTY_CODE ORDER BY k.BDATE), %1) AS E, "
                                  "k.BALANCE AS BAL, SUM(k.BALANCE) OVER (PARTITION BY k.PARTY_CODE ORDER BY k.BDATE) AS RUNBAL, "
                                  "CAST(NULL AS NUMERIC) AS SECVALUE "
                                  "FROM {CRUNBAL} k WHERE k.RUNNO = ? AND k.BDATE BETWEEN %1 AND %1 "
                                  "UNION ALL SELECT k.PARTY_CODE, %1, MIN(k.BDATE), CAST(NULL AS NUMERIC), CAST(NULL AS NUMERIC), "
                                  "CAST(NULL AS NUMERIC) FROM {CRUNBAL} k WHERE k.RUNNO = ? AND k.BDATE BETWEEN %1 AND %1 "
                                  "GROUP BY k.PARTY_CODE HAVING MIN(k.BDATE) > %1")
                                  .arg(dp);
    // The interest is the stretch's (its balance is); the taxes the rates'.
    const QString intt = r.relief ? QStringLiteral("CAST(NULL AS NUMERIC)") : interestSql(r, QStringLiteral("x"), QStringLiteral("c"));
    const QString pieces = QStringLiteral(
                               "SELECT y.*, p.STAXP, p.SBCP, p.KKCP, p.CGSTP, p.SGSTP, p.IGSTP, p.UTTP, "
                               "CASE WHEN y.S > p.PS THEN y.S ELSE p.PS END AS FROMDAY, "
                               "CASE WHEN y.E < p.PE THEN y.E ELSE p.PE END AS TODAY FROM ("
                               "SELECT x.CODE, x.S, x.E, x.BAL, x.RUNBAL, c.BR, c.CS, c.DS, c.UT, c.OWNRATE, %1 AS INTT "
                               "FROM (%2) x JOIN %3 c ON c.CODE = x.CODE) y JOIN %4 p ON p.PS < y.E AND y.S < p.PE")
                               .arg(intt, stretches, kClients, kPeriods);
    const QStringList taxes = r.relief ? QStringList(7, QStringLiteral("CAST(NULL AS NUMERIC)"))
                                       : taxSql(r, QStringLiteral("t.INTT"), QStringLiteral("t"), QStringLiteral("t"));
    const QDate end = r.to.addDays(1);
    // An amount past what its column (or a company file) keeps is refused naming its client and day.
    return db::insertSelected(
        db, QStringLiteral("INTDETAIL"),
        QStringList{QStringLiteral("RUNNO"), QStringLiteral("BRANCHIND"), QStringLiteral("CODE"), QStringLiteral("DT"), QStringLiteral("DAYS"),
                    QStringLiteral("BAL"), QStringLiteral("RUNBAL"), QStringLiteral("SECVALUE"), QStringLiteral("CLIENT_STATECD"),
                    QStringLiteral("DEALING_STATECD"), QStringLiteral("UT_STATE"), QStringLiteral("PENPER"), QStringLiteral("INTT")}
            + kTaxColumns,
        QStringLiteral("SELECT ?, t.BR, t.CODE, t.FROMDAY, %3, CASE WHEN t.FROMDAY = t.S THEN t.BAL END, t.RUNBAL, "
                       "CASE WHEN t.FROMDAY = t.S AND t.BAL IS NOT NULL THEN 0 END, t.CS, t.DS, t.UT, t.OWNRATE, t.INTT, %1 "
                       "FROM (%2) t")
            .arg(taxes.join(QStringLiteral(", ")), pieces, d.daysBetween(QStringLiteral("t.TODAY"), QStringLiteral("t.FROMDAY"))),
        {run, end, run, r.from, r.to, r.from, run, r.from, r.to, r.from},
        [](const db::Query &row) { return QStringLiteral("The interest of %1 from %2").arg(row.text(2), DateText::format(row.date(3))); });
}

// The securities counted against each non-zero balance, never more than the
// day's margin; then the interest and taxes on the balance less that value.
void applyRelief(db::Database &db, const InterestRequest &r, qint64 run)
{
    const QString link = r.segments.capitalLink;
    db.exec(db.dialect().emptyWorkTable(kRelief));
    db.exec(QStringLiteral("INSERT INTO %1 (CODE, DT, SEC, SEC1) "
                           "SELECT q.CODE, q.DT, SUM(q.QTY * q.PRICE * q.PCT / 100), SUM(q.QTY * q.PRICE) FROM ("
                           "SELECT h.CODE, h.DT, h.QTY, COALESCE(rf.CLOS, cg.CLG_RATE) AS PRICE, "
                           "COALESCE(rf.RATE_VAR, cg.RATE_VAR, sh.VARIANCE, 100) AS PCT FROM ("
                           "SELECT dep.CLIENTCD AS CODE, dep.SCRIPCD AS SC, d.DT, d.RSETT, d.CSETT, "
                           "SUM(dep.DQTYCREDIT - dep.DQTYDEBIT) AS QTY FROM {SECURITYDEPOSIT} dep JOIN %2 d ON dep.TRXDATE <= d.DT "
                           "WHERE dep.DQTYCREDIT IS NOT NULL AND dep.DQTYDEBIT IS NOT NULL%4 "
                           "AND dep.CLIENTCD IN (SELECT c.CODE FROM %3 c) "
                           "GROUP BY dep.CLIENTCD, dep.SCRIPCD, d.DT, d.RSETT, d.CSETT) h "
                           "JOIN {SHAREMST@%5} sh ON sh.SH_CODE = h.SC "
                           "LEFT JOIN {RATEFILE@%5} rf ON rf.RATE_CODE = h.SC AND rf.RATE_SETTNO = h.RSETT "
                           "LEFT JOIN {CLGRATE@%5} cg ON cg.CLG_SCRIPCD = h.SC AND cg.CLG_SETTNO = h.CSETT) q "
                           "WHERE q.PRICE IS NOT NULL GROUP BY q.CODE, q.DT")
                .arg(kRelief, kDays, kClients,
                     r.pledgeable ? QStringLiteral(" AND COALESCE(dep.PLEDGEABLE, 'N') = 'Y'") : QString(), link));
    const QString valued = QStringLiteral("i.RUNNO = ? AND COALESCE(i.RUNBAL, 0) <> 0");
    // An amount past its column is refused naming its client and day, as the run's rows are.
    const auto interestOf = [](const db::Query &row) {
        return QStringLiteral("The interest of %1 from %2").arg(row.text(QStringLiteral("CODE")), DateText::format(row.date(QStringLiteral("DT"))));
    };
    const QString alias = QStringLiteral(" AS i");
    db::updateSelected(db, QStringLiteral("INTDETAIL"), alias,
                       {{QStringLiteral("MARGIN"),
                         QStringLiteral("ROUND(COALESCE((SELECT SUM(COALESCE(m.MARGIN, 0)) FROM {CUMARGIN} m JOIN %1 d ON m.WDATE = d.MDATE "
                                        "WHERE d.DT = i.DT AND m.CLIENTCD = i.CODE AND COALESCE(m.FILETYPE, 'MG13') NOT IN ('MG16', 'MG17')), 0), 2)")
                             .arg(kDays)},
                        {QStringLiteral("SECURITY"), QStringLiteral("ROUND(COALESCE((SELECT %1 FROM %2 x WHERE x.CODE = i.CODE AND x.DT = i.DT), 0), 2)")
                                                         .arg(r.pledgeable ? QStringLiteral("x.SEC1 / 2") : QStringLiteral("x.SEC"), kRelief)}},
                       valued, {run}, interestOf);
    db::updateSelected(db, QStringLiteral("INTDETAIL"), alias,
                       {{QStringLiteral("SECVALUE"), QStringLiteral("CASE WHEN i.MARGIN < i.SECURITY THEN i.MARGIN ELSE i.SECURITY END")}}, valued,
                       {run}, interestOf);
    db::updateSelected(db, QStringLiteral("INTDETAIL"), alias,
                       {{QStringLiteral("INTT"), QStringLiteral("(SELECT %1 FROM %2 c WHERE c.CODE = i.CODE)")
                                                     .arg(interestSql(r, QStringLiteral("i"), QStringLiteral("c")), kClients)}},
                       QStringLiteral("i.RUNNO = ?"), {run}, interestOf);
    if (!r.taxes)
        return;
    const QStringList taxes = taxSql(r, QStringLiteral("i.INTT"), QStringLiteral("c"), QStringLiteral("d"));
    QList<db::SetTo> sets;
    for (int n = 0; n < kTaxColumns.size(); ++n)
        sets << db::SetTo{kTaxColumns[n], QStringLiteral("(SELECT %1 FROM %2 c, %3 d WHERE c.CODE = i.CODE AND d.DT = i.DT)")
                                              .arg(taxes[n], kClients, kDays)};
    db::updateSelected(db, QStringLiteral("INTDETAIL"), alias, sets, QStringLiteral("i.RUNNO = ?"), {run}, interestOf);
}


QString plainOwner(const QString &owner)
{
    return owner.isEmpty() ? db::defaultSchemaOwner() : owner.toUpper();
}

} // namespace interestcalc_detail

using namespace interestcalc_detail;

SegmentDatabases readSegmentDatabases(db::Database &db)
{
    SegmentDatabases s;
    s.capitalOwner = db::defaultSchemaOwner();
    const QString system = QStringLiteral("SYSTEM");
    if (db.engine() == db::Engine::Sqlite && db.transactionDepth() == 0) {
        const QString file = programFile(QStringLiteral("system.db"));
        if (QFileInfo::exists(file))
            db.attachOwner(system, file);
    }
    if (!linkHas(db, system, QStringLiteral("DBMAST")))
        return s;
    bool capitalSeen = false;
    for (auto q = db.query(QStringLiteral("SELECT EXCHANGE, LINKNAME, DBUSER FROM {DBMAST@SYSTEM} WHERE SEP_DB = 'Y' "
                                          "AND EXCHANGE IN ('NSE', 'BSE', 'FO', 'COM')"));
         q.next();) {
        const QString exchange = q.text(0), name = q.text(1).trimmed();
        if (!name.isEmpty() && !db::isIdentifier(name)) {
            s.badLinks << QStringLiteral("%1 link \"%2\"").arg(exchange, name);
            continue;
        }
        if (exchange == QLatin1String("NSE")) {
            if (capitalSeen)
                continue;
            capitalSeen = true;
            s.capitalLink = name.toUpper();
            s.capitalOwner = plainOwner(q.text(2).trimmed());
        } else if (!name.isEmpty()) {
            s.combined << name.toUpper();
        }
        if (!name.isEmpty())
            attachLinkFile(db, name);
    }
    return s;
}

WindowParameters windowParameters(db::Database &db, const QString &exchange)
{
    WindowParameters p;
    auto q = db.query(QStringLiteral("SELECT SBCCONTROLCODE, KKCCONTROLCODE FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    if (q.next()) {
        p.sbcControl = q.text(0);
        p.kkcControl = q.text(1);
    }
    return p;
}

QStringList groupClients(db::Database &db)
{
    QStringList out;
    for (auto q = db.query(QStringLiteral("SELECT DISTINCT GROUPCLIENT FROM {CUPARTYMST} WHERE GROUPCLIENT IS NOT NULL ORDER BY GROUPCLIENT"));
         q.next();)
        out << q.text(0);
    return out;
}

InterestRequest checkInterest(db::Database &db, const InterestInputs &in)
{
    InterestRequest r;
    if (in.dateFrom.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Date From is Missing! Select an interest cycle."), QStringLiteral("Text1"));
    if (in.dateTo.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Date To is Missing! Select an interest cycle."), QStringLiteral("Text2"));
    const auto from = DateText::parse(in.dateFrom.trimmed()), to = DateText::parse(in.dateTo.trimmed());
    if (!from)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    if (!to)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text2"));
    if (*from > *to)
        throw Refusal(QStringLiteral("Date From %1 is after Date To %2!").arg(in.dateFrom.trimmed(), in.dateTo.trimmed()),
                      QStringLiteral("Text1"));
    r.from = *from;
    r.to = *to;
    if (!in.rate.trimmed().isEmpty()) {
        const auto rate = Decimal::parse(in.rate.trimmed());
        if (!rate)
            throw Refusal(QStringLiteral("Intt. Per. \"%1\" is not a number!").arg(in.rate.trimmed()), QStringLiteral("Text5"));
        if (*rate < Decimal())
            throw Refusal(QStringLiteral("Intt. Per. cannot be below 0!"), QStringLiteral("Text5"));
        r.rate = *rate;
    }
    r.exchange = in.exchange.trimmed();
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {r.exchange}))
        throw Refusal(QStringLiteral("The parameters of exchange %1 are missing!").arg(r.exchange), QStringLiteral("Combo1"));

    accounts::BalanceSources &s = r.sources;
    s.clients = {in.clientFrom.trimmed(), in.clientTo.trimmed(), in.branch.trimmed(), in.groupClient.trimmed()};
    s.excludeMargin = in.excludeMargin;
    s.unreleased = in.unreleased;
    r.cycleNo = in.cycleNo.trimmed();
    if (!r.cycleNo.isEmpty())
        s.skipBillPrefix = QStringLiteral("PEN/") + r.cycleNo + QLatin1Char('/');
    r.creditToo = in.creditToo;
    r.slab = in.slab;
    r.taxes = in.stax == QLatin1String("Y");
    r.pledgeable = in.pledgeable;
    r.user = in.user.toUpper();

    r.segments = readSegmentDatabases(db);
    const SegmentDatabases &seg = r.segments;
    const bool needCapital = in.excludeCapital || in.securityRelief;
    if ((in.combined || needCapital) && !seg.badLinks.isEmpty())
        throw Refusal(QStringLiteral("SYSTEM.DBMAST names a link that is no plain name (%1): nothing computed.")
                          .arg(seg.badLinks.join(QStringLiteral(", "))),
                      QString());
    if (in.excludeCapital) {
        if (seg.capitalLink.isEmpty())
            throw Refusal(QStringLiteral("\"Exclude Capital Code \" needs the capital-market database, which SYSTEM.DBMAST does not name."),
                          QStringLiteral("Check8"));
        requireLink(db, seg.capitalLink, {QStringLiteral("PARTYMST")}, QStringLiteral("the capital-market clients"));
        s.capitalLink = seg.capitalLink;
    }
    // The relief needs the capital-market database's calendar and rates; without it none is counted.
    r.relief = in.securityRelief && !seg.capitalLink.isEmpty();
    if (r.relief)
        requireLink(db, seg.capitalLink,
                    {QStringLiteral("SETTFILE"), QStringLiteral("RATEFILE"), QStringLiteral("CLGRATE"), QStringLiteral("SHAREMST")},
                    QStringLiteral("the securities' value"));
    if (in.combined) {
        for (const QString &link : seg.combined)
            requireLink(db, link,
                        {QStringLiteral("PARTYTRN"), QStringLiteral("CUPARTYMST"), QStringLiteral("CUPARTYMST_FIXES"),
                         QStringLiteral("VOUFILE")},
                        QStringLiteral("the combined balances"));
        s.segmentLinks = seg.combined;
    }
    return r;
}

void prepareInterestWork(db::Database &db)
{
    db.createWorkTable(daysTable());
    db.createWorkTable(clientsTable());
    db.createWorkTable(reliefTable());
    db.createWorkTable(periodsTable());
}

void dropRun(db::Database &db, qint64 run)
{
    for (const char *t : {"INTDETAIL", "CRUNBAL", "BALANCEFILE1", "INTRUN"})
        db.exec(QStringLiteral("DELETE FROM {%1} WHERE RUNNO = ?").arg(QLatin1String(t)), {run});
}

void dropReplacedRuns(db::Database &db, const InterestRequest &r, qint64 previous)
{
    const QDateTime dayAgo = db::Clock::now(db).addDays(-1);
    QList<qint64> runs;
    for (auto q = db.query(QStringLiteral("SELECT RUNNO FROM {INTRUN} WHERE RUNNO = ? OR MADE < ? "
                                          "OR (USERID = ? AND CYCLENO = ? AND EXCHANGE = ?) ORDER BY RUNNO"),
                           {previous, dayAgo, r.user, r.cycleNo, r.exchange});
         q.next();)
        runs << q.value(0).toLongLong();
    for (qint64 run : std::as_const(runs))
        dropRun(db, run);
}

InterestCount computeInterest(db::Database &db, const InterestRequest &r, qint64 run)
{
    InterestCount c;
    c.run = run;
    db.exec(QStringLiteral("INSERT INTO {INTRUN} (RUNNO, USERID, MADE, DATEFROM, DATETO, EXCHANGE, CYCLENO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {run, r.user, db::Clock::now(db), r.from, r.to, r.exchange, r.cycleNo});
    accounts::buildBalances(db, run, r.from, r.sources);
    fillDays(db, r);
    db.refreshWorkTableStatistics(kDays);
    db.refreshWorkTableStatistics(kPeriods);
    c.clients = fillClients(db, r, run);
    db.refreshWorkTableStatistics(kClients);
    layOutDays(db, r, run);
    c.rows = c.clients * (r.from.daysTo(r.to) + 1);
    if (r.relief)
        applyRelief(db, r, run);
    c.interest = Decimal::fromVariant(db.scalar(QStringLiteral("SELECT %1 FROM {INTDETAIL} WHERE RUNNO = ?")
                                                    .arg(db.dialect().sumOfAmounts(QStringLiteral("INTT * DAYS"))),
                                                {run}))
                     .roundHalfAway(2);
    return c;
}

InterestCount calculateInterest(db::Database &db, const InterestRequest &r, qint64 previous)
{
    prepareInterestWork(db);
    db::Transaction tx(db);
    dropReplacedRuns(db, r, previous);
    const InterestCount c = computeInterest(db, r, db.nextSequence());
    tx.commit();
    return c;
}

QString dailyInterestSql(db::Database &db)
{
    const db::Dialect &d = db.dialect();
    // The first day's columns; the others hold on each day of the row.
    QStringList first;
    for (const char *c : {"BAL", "SECVALUE", "MARGIN", "SECURITY"})
        first << QStringLiteral("CASE WHEN cal.DT = i.DT THEN i.%1 END AS %1").arg(QLatin1String(c));
    return QStringLiteral("WITH RECURSIVE cal (DT, LAST) AS (SELECT r.DATEFROM, r.DATETO FROM {INTRUN} r WHERE r.RUNNO = ? "
                          "UNION ALL SELECT %1, cal.LAST FROM cal WHERE cal.DT < cal.LAST) "
                          "SELECT i.RUNNO, i.BRANCHIND, i.CODE, cal.DT, %2, i.RUNBAL, i.INTT, i.STAX, i.SBC, i.KKC, i.CLIENT_STATECD, "
                          "i.DEALING_STATECD, i.UT_STATE, i.CGST, i.SGST, i.IGST, i.UTT, i.PENPER "
                          "FROM {INTDETAIL} i JOIN cal ON cal.DT >= i.DT AND cal.DT < %3 WHERE i.RUNNO = ?")
        .arg(d.addDays(QStringLiteral("cal.DT"), QStringLiteral("1")), first.join(QStringLiteral(", ")),
             d.addDays(QStringLiteral("i.DT"), QStringLiteral("i.DAYS")));
}

QString calculatedText(const InterestCount &c)
{
    return QStringLiteral("Interest Calculated.\n%1 clients, %2 client-days; interest %3.\n"
                          "The interest on a debit balance is negative: it is charged to the client.")
        .arg(c.clients)
        .arg(c.rows)
        .arg(c.interest.toFixed(2));
}

} // namespace kovra::interest
