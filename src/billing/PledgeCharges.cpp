/*
 * Works out clients' transaction, pledge and re-pledge charges and posts them to the party ledger
 * as bills with GST. ShowCharges checks the request, computes the charges and stores one
 * PLEDGE_TXN row per client under a new run id. UpdateCharges writes edited figures back to those
 * rows, ForgetChargeRun drops them, and PostCharges reads them by the same run id, so a Show must
 * precede a posting that makes bills. PostCharges plans and refuses before its transaction opens,
 * then holds the day, removes the day's earlier bills and writes the new ones. The Compute
 * functions are plain arithmetic and touch no database.
 */
#include "billing/PledgeCharges.h"

#include "common/PostedBy.h"
#include "billing/BillRun.h"
#include "charges/TaxMasters.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/LinkedDatabase.h"
#include "common/Lookups.h"
#include "common/Numbering.h"
#include "core/Counted.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Database.h"

#include <QLocale>
#include <QMap>
#include <QSet>

namespace kovra::billing {

namespace {

// Rounds a half away from zero, so 2.345 becomes 2.35 and -2.345 becomes -2.35. The GST amounts
// are rounded half to even instead, in placeBillGst.
Decimal r2(const Decimal &v) { return v.roundHalfAway(2); }
// Keeps the amount a Decimal inside the bind list instead of passing it through a binary
// floating-point number.
QVariant num(const Decimal &d) { return QVariant::fromValue(d); }
QString chargeDayText(const QDate &d) { return d.toString(QStringLiteral("dd-MM-yyyy")); }
// Rates are percentages, so each product of an amount and a rate is divided by this.
const Decimal kHundred(100);
// The day's hold of a charge's posting: the pledge and re-pledge charges share one.
DayRun chargeRunOf(const QString &typeText) { return typeText == kTxnCharge ? DayRun::TransactionCharges : DayRun::PledgeCharges; }

// Works one side, futures or options, on its own slab. The caller must pass working days above
// zero, since the average divides by them, and a flat amount already rounded.
TxnSideCharge sideCharge(const Decimal &turnover, const TxnSlab &s, const Decimal &w, const Decimal &flatPart)
{
    TxnSideCharge c;
    // The average is rounded before the tiers are compared and priced, so a turnover of 1000 over
    // 3 days is judged and charged from 333.33 in the upper tiers.
    c.dailyAverage = r2(turnover / w);
    const Decimal &a = c.dailyAverage;
    const Decimal &t1 = s.dailyLimit[0], &t2 = s.dailyLimit[1], &t3 = s.dailyLimit[2];
    const auto &p = s.dailyRate;
    // The flat part counts only when the first daily limit and the monthly limit add up to zero.
    // Once a slab limit is set, the tiers and the monthly part carry the charge.
    c.flat = (t1 + s.monthlyLimit).isZero() ? flatPart : Decimal();
    // The tiers as the rate sheet's formulas have them: the conditions of the
    // second and third tiers subtract the lower limits from the average while
    // their amounts use the differences of the limits.
    c.daily[0] = a > t1 ? r2(t1 * w * p[0] / kHundred) : r2(turnover * p[0] / kHundred);
    c.daily[1] = a - t1 > t2 ? r2((t2 - t1) * w * p[1] / kHundred) : r2((a - t1) * w * p[1] / kHundred);
    c.daily[2] = a - t1 - t2 > t3 ? r2((t3 - t2) * w * p[2] / kHundred) : r2((a - t2) * w * p[2] / kHundred);
    // Tiers the average does not reach come out negative and are kept so here; sideTotal leaves
    // them out. With limits 100, 300 and 600, every rate 0.1 and a turnover of 2500 over 10 days,
    // the average is 250 and the tiers are 1.00, 1.50, -0.50 and -3.50, of which 2.50 is charged.
    c.daily[3] = r2((a - t3) * w * p[3] / kHundred);
    // The monthly part looks at the whole turnover, not the average. With a limit of 1000 and
    // rates of 1 and 0.5, a turnover of 1500 gives 10.00 for the first 1000 and 2.50 for the rest,
    // each rounded before they are added.
    c.monthly = turnover <= s.monthlyLimit
                    ? r2(turnover * s.monthlyRate1 / kHundred)
                    : r2(s.monthlyLimit * s.monthlyRate1 / kHundred) + r2((turnover - s.monthlyLimit) * s.monthlyRate2 / kHundred);
    return c;
}

// Adds the flat and monthly parts as they stand but a tier only when it is positive. Adding the
// negative tiers too would take unreached slabs off the charge.
Decimal sideTotal(const TxnSideCharge &c)
{
    Decimal sum = c.flat + c.monthly;
    for (const Decimal &tier : c.daily)
        if (tier.sign() > 0)
            sum += tier;
    return sum;
}

} // namespace

// The code opens the bill number and the GST bill number, and removeEarlier finds a day's bills by
// it. Changing a code would leave bills posted under the old one out of reach of a replacement. A
// type that is neither of the two pledge texts falls through to TXN.
QString ChargeTypeCode(const QString &typeText)
{
    if (typeText == kPledgeCharge)
        return QStringLiteral("PLG");
    if (typeText == kRepledgeCharge)
        return QStringLiteral("PRPLG");
    return QStringLiteral("TXN");
}

// Takes the two sides' slab charges or the fixed amount, raises the result to the minimum, caps it
// at the maximum and only then adds delivery and jobbing. With a minimum of 100 and a maximum of
// 500, slabs of 40 give 100 and slabs of 700 give 500, before those two additions.
TxnCharge ComputeTxnCharge(const TxnTurnover &t, const TxnRates &r, int workingDays)
{
    // Stops here because sideCharge divides by the working days.
    if (workingDays <= 0)
        throw Refusal(QStringLiteral("Working Days is Zero Check Date Range"), QString(), QStringLiteral("Alert"));
    const Decimal w(workingDays);
    TxnCharge c;
    // The futIr part of the futures turnover is charged at futIrf and the remainder at the side's
    // flat rate, each rounded by itself. Options have a single flat rate.
    c.fut = sideCharge(t.fut, r.fut, w, r2((t.fut - t.futIr) * r.fut.flat / kHundred) + r2(t.futIr * r.futIrf / kHundred));
    c.opt = sideCharge(t.opt, r.opt, w, r2(t.opt * r.opt.flat / kHundred));
    // A zero fixed amount means none is set. A fixed amount replaces the slab charges of both
    // sides, though these stay in the result for display.
    const Decimal turnoverCharge = r.fixPerMonth.isZero() ? sideTotal(c.fut) + sideTotal(c.opt) : r.fixPerMonth;
    // The minimum also lifts a fixed amount: fixed 50 with minimum 100 gives 100. A client with no
    // turnover is charged the minimum as well.
    const Decimal finalCharge = std::max(turnoverCharge, r.minPerMonth);
    // The delivery minimum applies only when there is delivery turnover, so a client without any
    // is not charged it.
    if (!t.delivery.isZero()) {
        const Decimal plain = t.delivery * r.deliveryRate / kHundred;
        c.delivery = r.deliveryMin.isZero() ? plain : std::max(plain, r.deliveryMin);
    }
    c.jobbing = t.jobbing * r.fut.flat / kHundred;
    // A zero maximum means no cap. Without that test std::min would bring the charge of an
    // uncapped client down to nothing. Delivery and jobbing are added outside the cap.
    c.total = (r.maxPerMonth.isZero() ? finalCharge : std::min(r.maxPerMonth, finalCharge)) + c.delivery + c.jobbing;
    return c;
}

// Values one pledge movement and charges it by percentage, minimum or flat amount. Without a
// market price it returns early with nothing set, so an unpriced movement stays distinct from one
// charged zero.
PledgeValue ComputePledgeCharge(const Decimal &quantity, const std::optional<Decimal> &market, const PledgeRate &rate)
{
    PledgeValue v;
    if (!market)
        return v;
    v.value = quantity * *market;
    v.charge = r2(*v.value * rate.percent / kHundred);
    // The limit changes what the flat amount is for. With no limit, flat replaces a charge that
    // rounds to zero; with a limit, it replaces a charge that reaches it. At 0.02 percent, limit
    // 100 and minimum 25, a value of 500000 gives 100.00 and so the flat amount, while 100000
    // gives 20.00 and is raised to 25.
    const bool flatApplies = rate.limit.isZero() ? v.charge->isZero() : *v.charge >= rate.limit;
    v.chargeNew = flatApplies ? rate.flat : std::max(rate.minimum, *v.charge);
    return v;
}

// Trimmed so that a setting of blanks counts as not set, which requireLink then refuses.
QString PledgeLedgerLink(const QString &company) { return Settings::value(QStringLiteral("PledgeLedgerLink"), company).trimmed(); }

namespace {

// --- Show ---

struct Work {
    QString client;
    TxnTurnover turnover;
    // Shown and stored beside the turnover; no charge is worked from them.
    Decimal futBuy, futSell, optBuy, optSell;
    TxnRates rates;
    TxnCharge charge;
    // The amount that goes to TOT_CHRG and is later billed. Pledge and re-pledge runs fill only
    // this and the client, leaving the turnover, rates and charge parts at their defaults.
    Decimal total;
};

// Gives the condition for one client, or nothing when the request covers all of them. It appends
// the client to the binds in the same call, so call it when the earlier placeholders are already
// bound and append its text after them. The column is pasted into the SQL as it stands and must be
// a fixed name.
QString clientFilter(const QString &column, const QString &client, QVariantList &binds)
{
    if (client.isEmpty())
        return QString();
    binds << client;
    return QStringLiteral(" AND %1 = ?").arg(column);
}

// Counts the days on which the exchange has bills, not calendar days. The request's client plays
// no part, so a client who traded on one day is still averaged over the exchange's full count.
int workingDaysOf(db::Database &db, const ChargeRequest &r)
{
    return int(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT BDATE) FROM {CUBILL} WHERE BDATE >= ? AND BDATE <= ? AND EXCHANGE = ?"),
                         {r.from, r.to, r.exchange})
                   .toLongLong());
}

// Reads the exchange's rate sheet into a map by client. The sort by date within a client matters,
// because each later row overwrites the earlier one.
QMap<QString, TxnRates> txnRates(db::Database &db, const QString &exchange)
{
    QMap<QString, TxnRates> out;
    db::Query q = db.query(QStringLiteral("SELECT * FROM {TXNCHARGES} WHERE EXCD = ? ORDER BY OOWNCODE, DTOFTRAN"), {exchange});
    while (q.next()) {
        TxnRates r;
        // Tells a stored rate row from the default one that QMap::value returns for an unknown
        // client.
        r.found = true;
        auto d = [&](const QString &name) { return q.decimal(name); };
        // Both sides have the same columns apart from the prefix, so one loop fills both slabs
        // with names built from it, such as FUT_DAILY_TOE1 and OPT_DAILY_TOE1.
        for (auto [slab, side] : {std::pair{&r.fut, QStringLiteral("FUT")}, std::pair{&r.opt, QStringLiteral("OPT")}}) {
            slab->flat = d(side);
            for (int i = 0; i < 3; ++i)
                slab->dailyLimit[i] = d(QStringLiteral("%1_DAILY_TOE%2").arg(side).arg(i + 1));
            for (int i = 0; i < 4; ++i)
                slab->dailyRate[i] = d(QStringLiteral("%1_DAILY_TOP%2").arg(side).arg(i + 1));
            slab->monthlyLimit = d(side + QStringLiteral("_MONTHLY_TOE1"));
            slab->monthlyRate1 = d(side + QStringLiteral("_MONTHLY_TOP1"));
            slab->monthlyRate2 = d(side + QStringLiteral("_MONTHLY_TOP2"));
        }
        r.futIrf = d(QStringLiteral("FUT_IRF"));
        r.minPerMonth = d(QStringLiteral("MINPMONTH"));
        r.maxPerMonth = d(QStringLiteral("MAXPMONTH"));
        r.fixPerMonth = d(QStringLiteral("FIXPMONTH"));
        r.deliveryRate = d(QStringLiteral("DLYCHRG"));
        r.deliveryMin = d(QStringLiteral("DLYCHRG_MINMONTH"));
        out[q.text(QStringLiteral("OOWNCODE"))] = r;   // the latest row of the client wins
    }
    return out;
}

// Refuses if rates are missing, sums the trades by client, then rounds the sums and prices them.
// The missing-rate check covers billed clients whose branch begins with TM, so a client outside it
// can still reach the end without rates.
QList<Work> transactionCharges(db::Database &db, const ChargeRequest &r, int workingDays)
{
    // Clients billed in the range whose rate row is missing stop the run.
    QVariantList binds{r.from, r.to, r.exchange, r.exchange};
    // The exchange is bound twice, once for the bills and once for the rate rows. The client's
    // condition comes last, to match the order of the binds.
    QString sql = QStringLiteral("SELECT DISTINCT B.CLIENTID FROM {CUBILL} B JOIN {CUPARTYMST} P ON P.PAR_CODE = B.CLIENTID "
                                 "WHERE B.BDATE >= ? AND B.BDATE <= ? AND B.EXCHANGE = ? AND P.BRANCHIND LIKE 'TM%' "
                                 "AND NOT EXISTS (SELECT 1 FROM {TXNCHARGES} X WHERE X.OOWNCODE = B.CLIENTID AND X.EXCD = ?)");
    sql += clientFilter(QStringLiteral("B.CLIENTID"), r.client, binds);
    QStringList missing;
    db::Query m = db.query(sql + QStringLiteral(" ORDER BY B.CLIENTID"), binds);
    while (m.next())
        missing << m.text(0);
    if (!missing.isEmpty())
        throw DayRefusal(QStringLiteral("Charges is not Defined"), QStringLiteral("Combo2"), missing);

    // Quantities summed per price, so that every value is worked exactly.
    binds = {r.from, r.to, r.exchange};
    sql = QStringLiteral("SELECT T.CLIENTCODE, SUBSTR(T.INSTRUMENT_TYPE, 1, 1), T.TRADESTATUS, "
                         "CASE WHEN T.TRN_QTY > 0 THEN 1 ELSE 0 END, T.TRADEPRICE, T.REF_PRICE, T.MULTIPLIER, "
                         "T.STRIKEPRICE, T.OPTIONTYPE, T.SECURITYNAME, SUM(ABS(T.TRN_QTY)) "
                         "FROM {CUTRNMAST} T JOIN {CUPARTYMST} P ON P.PAR_CODE = T.CLIENTCODE "
                         "WHERE T.TRADE_DATE >= ? AND T.TRADE_DATE <= ? AND T.EXCHANGE = ? "
                         "AND T.TRADESTATUS IN ('11', '17', 'CL', 'EX', 'AS')");
    sql += clientFilter(QStringLiteral("T.CLIENTCODE"), r.client, binds);
    // The grouping repeats the selected expressions. The buy flag has to be among them: the
    // quantities are summed as absolute values, so without it buys and sells at one price would
    // merge and could not be told apart.
    sql += QStringLiteral(" GROUP BY T.CLIENTCODE, SUBSTR(T.INSTRUMENT_TYPE, 1, 1), T.TRADESTATUS, "
                          "CASE WHEN T.TRN_QTY > 0 THEN 1 ELSE 0 END, T.TRADEPRICE, T.REF_PRICE, T.MULTIPLIER, "
                          "T.STRIKEPRICE, T.OPTIONTYPE, T.SECURITYNAME");
    struct Sums {
        Decimal fut, opt, futBuy, futSell, optBuy, optSell;
        QMap<QString, Decimal> series;   // exercise and assignment per option series
    };
    QMap<QString, Sums> sums;
    db::Query q = db.query(sql, binds);
    while (q.next()) {
        // Indexing creates the client's entry on first sight, so a client whose rows add to no
        // total below is still listed, with zero turnover.
        Sums &s = sums[q.text(0)];
        // An empty reference price or multiplier counts as 1, which leaves the product unchanged.
        // A quantity of 10 at 2.5 with no reference price and a multiplier of 100 is worth 2500.
        const Decimal price = (q.decimal(4) * (q.isNull(5) ? Decimal(1) : q.decimal(5))).roundHalfAway(4);
        const Decimal value = q.decimal(10) * price * (q.isNull(6) ? Decimal(1) : q.decimal(6));
        const QString status = q.text(2);
        if (status == QLatin1String("EX") || status == QLatin1String("AS")) {
            const QString key = q.decimal(7).toString() + QLatin1Char('|') + q.text(8) + QLatin1Char('|') + q.text(9);
            // Assignments add and exercises subtract, so the two net off within one strike, option
            // type and security. They skip the buy and sell sums here and join the turnover once
            // the net is known.
            s.series[key] += status == QLatin1String("AS") ? value : -value;
            continue;
        }
        const bool buy = q.integer(3) == 1;
        if (q.text(1) == QLatin1String("F")) {
            s.fut += value;
            (buy ? s.futBuy : s.futSell) += value;
        } else if (q.text(1) == QLatin1String("O")) {
            s.opt += value;
            (buy ? s.optBuy : s.optSell) += value;
        }
    }
    const QMap<QString, TxnRates> rates = txnRates(db, r.exchange);
    QList<Work> out;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        const Sums &s = it.value();
        Work w;
        w.client = it.key();
        // Rounded only after the whole sum, so the small differences of the single price groups do
        // not pile up.
        w.turnover.fut = r2(s.fut);
        w.turnover.opt = r2(s.opt);
        w.futBuy = r2(s.futBuy);
        w.futSell = r2(s.futSell);
        w.optBuy = r2(s.optBuy);
        w.optSell = r2(s.optSell);
        // Each series adds the size of its net to the options turnover, and the sign picks the
        // column. Assignments of 500 against exercises of 300 add 200 to the turnover and to the
        // buys; the reverse adds 200 to the turnover and to the sells.
        for (const Decimal &t : s.series) {
            w.turnover.opt += t.abs();
            (t.sign() > 0 ? w.optBuy : w.optSell) += t.abs();
        }
        w.rates = rates.value(w.client);
        // A client without a rate row is listed with no charge.
        if (w.rates.found) {
            w.charge = ComputeTxnCharge(w.turnover, w.rates, workingDays);
            w.total = w.charge.total;
        }
        out.append(w);
    }
    return out;
}

// Must pass before the pledge queries run, since they paste the link name into their SQL. It
// checks that the name is set, that it is an identifier and that the ledger table answers.
void requireLink(db::Database &db, const QString &link)
{
    if (link.isEmpty())
        throw Refusal(QStringLiteral("The database of the depository ledgers is not set (setting PledgeLedgerLink): "
                                     "pledge charges cannot be computed."));
    // A database name cannot be a bind value and goes into the statement text, so its form is
    // checked before it is first used.
    if (!db::isIdentifier(link))
        throw Refusal(QStringLiteral("The depository ledgers' database \"%1\" is not a valid link name.").arg(link));
    attachLinkFile(db, link);
    try {
        // Fetches no ledger rows, but fails if the table cannot be reached. The database error
        // becomes a refusal that names the link.
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM {DEMATLGR_COMM@%1} WHERE 1 = 0").arg(link));
    } catch (const db::DbError &e) {
        throw Refusal(QStringLiteral("The depository ledgers of database %1 cannot be read: %2").arg(link, e.text()));
    }
}

// One ledger movement, not a day's total: a client can have several on the same day. The market
// price stays empty when neither price table has the scrip.
struct PledgeDayRow {
    QString client, scrip, exchange;
    QDate day;
    Decimal credit, debit;
    PledgeRate rate;
    PledgeValue value;
    std::optional<Decimal> market;
};

// Reads the rates, then the movements, then the prices of the days that occur, and values each
// movement last. A client without rates stops the run before prices are read.
QList<PledgeDayRow> pledgeValuation(db::Database &db, const ChargeRequest &r, const QString &link)
{
    const QString firm = Settings::value(QStringLiteral("PledgeFirmPrefix"), r.company);
    // The firm's rate rows by trimmed client code, the latest of each.
    QMap<QString, PledgeRate> rates;
    db::Query rq = db.query(QStringLiteral("SELECT * FROM {PLEDGECHARGES@%1} WHERE FIRMNUMBER LIKE ? ORDER BY DTOFTRAN").arg(link),
                            {QString(firm + QLatin1Char('%'))});
    while (rq.next()) {
        PledgeRate p;
        // An empty column takes the given default instead of zero, so a rate row without a minimum
        // still charges at least 25 where the minimum applies.
        auto opt = [&](const char *name, const Decimal &empty) {
            const QVariant v = rq.value(QString::fromLatin1(name));
            return v.isNull() ? empty : Decimal::fromVariant(v);
        };
        p.percent = opt("PER", PledgeRate().percent);
        p.flat = opt("FLAT_C", Decimal());
        p.minimum = opt("MIN_C", Decimal(25));
        p.maximum = opt("MAX_C", Decimal());
        p.limit = opt("LIMIT", Decimal());
        p.fixPerMonth = opt("FIXPERMONTH", Decimal());
        // The key is trimmed here and the ledger's client code is trimmed at the lookup, so codes
        // padded with blanks still meet.
        rates[rq.text(QStringLiteral("OOWNCODE")).trimmed()] = p;
    }
    QVariantList binds{r.from, r.to, r.exchange};
    // COALESCE keeps movements without a remark: NOT LIKE on a null is not true in SQL, and those
    // rows would drop out.
    QString sql = QStringLiteral("SELECT CLIENTTO, DDATE, SCRIPCD, CREDIT, DEBIT, EXCHANGE FROM {DEMATLGR_COMM@%1} "
                                 "WHERE DDATE >= ? AND DDATE <= ? AND TRXTYPE = 'B' AND COALESCE(REMARK, '*') NOT LIKE 'CORP%' "
                                 "AND EXCHANGE = ?")
                      .arg(link);
    sql += clientFilter(QStringLiteral("CLIENTTO"), r.client, binds);
    QList<PledgeDayRow> rows;
    QStringList missing;
    db::Query q = db.query(sql + QStringLiteral(" ORDER BY DDATE, CLIENTTO, SCRIPCD"), binds);
    while (q.next()) {
        PledgeDayRow row;
        row.client = q.text(0);
        row.day = q.date(1);
        row.scrip = q.text(2);
        row.credit = q.decimal(3);
        row.debit = q.decimal(4);
        row.exchange = q.text(5);
        // Missing clients are gathered, each once, so that the refusal names them together and not
        // one per attempt.
        if (!rates.contains(row.client.trimmed())) {
            if (!missing.contains(row.client))
                missing << row.client;
            continue;
        }
        row.rate = rates.value(row.client.trimmed());
        rows.append(row);
    }
    if (!missing.isEmpty()) {
        // The movements come by day first, so the codes were gathered out of alphabetical order.
        missing.sort();
        throw DayRefusal(QStringLiteral("Charges is not Defined"), QStringLiteral("Combo2"), missing);
    }
    // Prices of each day: the closing price of the latest rate day on or
    // before it, else the clearing rate of the latest clearing day.
    QMap<QDate, QMap<QString, Decimal>> closing, clearing;
    // Prices are loaded once per day, however many movements it has. Both maps get an entry even
    // when no price is found, so an empty day is not queried again.
    for (const PledgeDayRow &row : rows) {
        if (closing.contains(row.day))
            continue;
        // Finds the latest date on or before the movement's day and takes that date's prices
        // alone. For a movement on a Monday with the last rates from Friday, Friday's are used; a
        // scrip absent on that date is not looked for further back.
        auto load = [&](const QString &table, const QString &code, const QString &date, const QString &price) {
            QMap<QString, Decimal> prices;
            const QVariant latest = db.scalar(QStringLiteral("SELECT MAX(%1) FROM {%2@%3} WHERE %1 <= ?").arg(date, table, link), {row.day});
            if (latest.isNull())
                return prices;
            db::Query p = db.query(QStringLiteral("SELECT %1, %2 FROM {%3@%4} WHERE %5 = ?").arg(code, price, table, link, date),
                                   QVariantList{QVariant(db::Query::toDate(latest))});
            // A null price is left out, not stored as zero, so that an empty closing price lets
            // the clearing rate step in.
            while (p.next())
                if (!p.isNull(1))
                    prices.insert(p.text(0), p.decimal(1));
            return prices;
        };
        closing[row.day] = load(QStringLiteral("RATEFILE"), QStringLiteral("RATE_CODE"), QStringLiteral("RDATE"), QStringLiteral("CLOS"));
        clearing[row.day] = load(QStringLiteral("CLGRATE"), QStringLiteral("CLG_SCRIPCD"), QStringLiteral("CDATE"), QStringLiteral("CLG_RATE"));
    }
    for (PledgeDayRow &row : rows) {
        const auto &c = closing[row.day];
        const auto &g = clearing[row.day];
        if (c.contains(row.scrip))
            row.market = c.value(row.scrip);
        else if (g.contains(row.scrip))
            row.market = g.value(row.scrip);
        // Credit and debit are added, not netted, so the movement is charged on the quantity of
        // either column. A row without a price keeps an empty value and charge.
        row.value = ComputePledgeCharge(row.credit + row.debit, row.market, row.rate);
    }
    return rows;
}

// Charges 2 for each ledger entry marked M or R. Type and flag are counted separately, and UNION
// ALL keeps repeats, so an entry marked in both columns counts twice.
QList<Work> repledgeCounts(db::Database &db, const ChargeRequest &r, const QString &link)
{
    // The setting is a comma-separated list. Blanks around codes and empty pieces are dropped, and
    // the ledger code is trimmed too before it is compared.
    const QSet<QString> excluded = [&] {
        QSet<QString> out;
        for (const QString &code : Settings::value(QStringLiteral("PledgeExcludedAccounts"), r.company).split(QLatin1Char(',')))
            if (!code.trimmed().isEmpty())
                out.insert(code.trimmed());
        return out;
    }();
    // The range is bound twice, once for each half of the union. The client's condition sits on
    // the outer query, so its bind follows both.
    QVariantList binds{r.from, r.to, r.from, r.to};
    QString sql = QStringLiteral("SELECT CLIENTTO, COUNT(*) FROM (SELECT CLIENTTO FROM {DEMATLGR_COMM@%1} WHERE TRXTYPE IN ('M', 'R') "
                                 "AND DDATE >= ? AND DDATE <= ? UNION ALL SELECT CLIENTTO FROM {DEMATLGR_COMM@%1} "
                                 "WHERE TRX_FLAG IN ('M', 'R') AND DDATE >= ? AND DDATE <= ?) L WHERE CLIENTTO IS NOT NULL")
                      .arg(link);
    sql += clientFilter(QStringLiteral("CLIENTTO"), r.client, binds);
    QList<Work> out;
    db::Query q = db.query(sql + QStringLiteral(" GROUP BY CLIENTTO ORDER BY CLIENTTO"), binds);
    while (q.next()) {
        if (excluded.contains(q.text(0).trimmed()))
            continue;
        Work w;
        w.client = q.text(0);
        // Three entries by type and one by flag make a count of 4 and a charge of 8.
        w.total = Decimal(2) * Decimal(q.integer(1));
        out.append(w);
    }
    return out;
}

// Stores one PLEDGE_TXN row per client under the run id. The loader takes values by position, so
// the list of numbers has to keep the order of the columns from FUT_TURN on; a column added in one
// place must be added at the same spot in the other.
void writeWork(db::Database &db, qint64 runId, const QString &exchange, const QList<Work> &rows)
{
    db::BulkLoad load(db, QStringLiteral("PLEDGE_TXN"),
                      {QStringLiteral("RUNID"), QStringLiteral("CLIENTCODE"), QStringLiteral("EXCH"), QStringLiteral("FUT_TURN"),
                       QStringLiteral("FUT_DAILY_AVG"), QStringLiteral("OPT_TURN"), QStringLiteral("OPT_DAILY_AVG"), QStringLiteral("FUT_IR"),
                       QStringLiteral("FUT_CHRG"), QStringLiteral("OPT_CHRG"), QStringLiteral("FUT_CHRG_DAILY"),
                       QStringLiteral("FUT_CHRG_DAILY1"), QStringLiteral("FUT_CHRG_DAILY2"), QStringLiteral("FUT_CHRG_DAILY3"),
                       QStringLiteral("FUT_CHRG_MONTHLY"), QStringLiteral("OPT_CHRG_DAILY"), QStringLiteral("OPT_CHRG_DAILY1"),
                       QStringLiteral("OPT_CHRG_DAILY2"), QStringLiteral("OPT_CHRG_DAILY3"), QStringLiteral("OPT_CHRG_MONTHLY"),
                       QStringLiteral("TOT_CHRG"), QStringLiteral("DL_CHRG"), QStringLiteral("JOBB_CHRG"), QStringLiteral("DL_TURN"),
                       QStringLiteral("FUT_BUY"), QStringLiteral("FUT_SELL"), QStringLiteral("OPT_BUY"), QStringLiteral("OPT_SELL"),
                       QStringLiteral("FUT_IRF"), QStringLiteral("FUT"), QStringLiteral("OPT"), QStringLiteral("MINPMONTH"),
                       QStringLiteral("MAXPMONTH"), QStringLiteral("FIXPMONTH")});
    qint64 line = 0;
    for (const Work &w : rows) {
        load.beginRow(++line);
        load.integer(runId);
        load.text(w.client);
        load.text(exchange);
        const TxnCharge &c = w.charge;
        for (const Decimal &v : {w.turnover.fut, c.fut.dailyAverage, w.turnover.opt, c.opt.dailyAverage, w.turnover.futIr,
                                 c.fut.flat, c.opt.flat, c.fut.daily[0], c.fut.daily[1], c.fut.daily[2], c.fut.daily[3],
                                 c.fut.monthly, c.opt.daily[0], c.opt.daily[1], c.opt.daily[2], c.opt.daily[3], c.opt.monthly,
                                 w.total, c.delivery, c.jobbing, w.turnover.delivery, w.futBuy, w.futSell, w.optBuy, w.optSell,
                                 w.rates.futIrf, w.rates.fut.flat, w.rates.opt.flat, w.rates.minPerMonth, w.rates.maxPerMonth,
                                 w.rates.fixPerMonth})
            load.number(v);
    }
    load.finish();
}

// Replaces the stored movements of the range, so showing the same range again does not double
// them. It opens no transaction of its own and relies on the one in ShowCharges to tie the delete
// to the load.
void writePledgeDays(db::Database &db, const ChargeRequest &r, const QList<PledgeDayRow> &rows)
{
    QVariantList binds{r.from, r.to};
    db.exec(QStringLiteral("DELETE FROM {PLEDGE_DATEWISE} WHERE DDATE >= ? AND DDATE <= ?") +
                clientFilter(QStringLiteral("CLIENTTO"), r.client, binds),
            binds);
    db::BulkLoad load(db, QStringLiteral("PLEDGE_DATEWISE"),
                      {QStringLiteral("CLIENTTO"), QStringLiteral("DDATE"), QStringLiteral("SCRIPCD"), QStringLiteral("CREDIT"),
                       QStringLiteral("DEBIT"), QStringLiteral("MARKET"), QStringLiteral("VALUE"), QStringLiteral("CHRG"),
                       QStringLiteral("PER"), QStringLiteral("FLAT_C"), QStringLiteral("MIN_C"), QStringLiteral("MAX_C"),
                       QStringLiteral("CHRG_LIMIT"), QStringLiteral("CHRG_NEW"), QStringLiteral("FIXPERMONTH"), QStringLiteral("EXCH")});
    qint64 line = 0;
    // Writes a null for a movement that could not be priced, which keeps it apart from one whose
    // charge is zero.
    auto optional = [&](const std::optional<Decimal> &v) {
        if (v)
            load.number(*v);
        else
            load.null();
    };
    for (const PledgeDayRow &row : rows) {
        load.beginRow(++line);
        load.text(row.client);
        load.date(row.day);
        load.text(row.scrip);
        load.number(row.credit);
        load.number(row.debit);
        optional(row.market);
        // The value is rounded for storage only; the charge was worked from the exact product.
        optional(row.value.value ? std::optional<Decimal>(r2(*row.value.value)) : std::nullopt);
        optional(row.value.charge);
        load.number(row.rate.percent);
        load.number(row.rate.flat);
        load.number(row.rate.minimum);
        load.number(row.rate.maximum);
        load.number(row.rate.limit);
        optional(row.value.chargeNew);
        load.number(row.rate.fixPerMonth);
        load.text(row.exchange);
    }
    load.finish();
}

} // namespace

// Checks the request, computes everything, and only then opens a transaction to store the run.
// previousRun names the run to be replaced, or is zero for none.
ChargeRun ShowCharges(db::Database &db, const ChargeRequest &r, qint64 previousRun)
{
    if (r.exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Select Exchange"), QStringLiteral("Combo2"));
    if (!r.from.isValid() || !r.to.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    if (r.to < r.from)
        throw Refusal(QStringLiteral("The range ends (%1) before it begins (%2).").arg(chargeDayText(r.to), chargeDayText(r.from)),
                      QStringLiteral("Text2"));
    if (r.typeText != kTxnCharge && r.typeText != kPledgeCharge && r.typeText != kRepledgeCharge)
        throw Refusal(QStringLiteral("Choose the charge: TXN, PLEDGE or P-RPLG."), QStringLiteral("Combo1"));
    ChargeRun run;
    run.workingDays = workingDaysOf(db, r);
    QList<Work> rows;
    QList<PledgeDayRow> pledgeDays;
    if (r.typeText == kTxnCharge) {
        // ComputeTxnCharge would refuse this too, but only once a client is priced. Checking here
        // spares the trade queries and points the message at the date field.
        if (run.workingDays == 0)
            throw Refusal(QStringLiteral("Working Days is Zero Check Date Range"), QStringLiteral("Text1"), QStringLiteral("Alert"));
        rows = transactionCharges(db, r, run.workingDays);
    } else {
        const QString link = PledgeLedgerLink(r.company);
        requireLink(db, link);
        if (r.typeText == kPledgeCharge) {
            pledgeDays = pledgeValuation(db, r, link);
            QMap<QString, Decimal> perClient;
            // An unpriced movement adds nothing to its client, yet the client still gets a row,
            // with a total of zero if none of the movements had a price.
            for (const PledgeDayRow &d : pledgeDays)
                perClient[d.client] += d.value.chargeNew.value_or(Decimal());
            for (auto it = perClient.cbegin(); it != perClient.cend(); ++it) {
                Work w;
                w.client = it.key();
                w.total = it.value();
                rows.append(w);
            }
        } else {
            rows = repledgeCounts(db, r, link);
        }
    }
    // Read before the run's own work: the grid shows the day as it stood then.
    run.postingDate = r.postingDate;
    // Without a valid posting date there is no day to count. A later posting brings its own count
    // in postingsAtShow, which PostCharges holds against the day's state.
    if (r.postingDate.isValid())
        run.postingsSoFar = DayRunsSoFar(db, chargeRunOf(r.typeText), r.exchange, r.postingDate);
    // The earlier run is deleted and the new one written under one commit. The refusals and the
    // valuation are done by now, so a refused Show leaves the previous run's rows in place.
    db::Transaction tx(db);
    run.runId = db.scalar(QStringLiteral("SELECT {NEXTVAL}")).toLongLong();
    if (previousRun)
        db.exec(QStringLiteral("DELETE FROM {PLEDGE_TXN} WHERE RUNID = ?"), {previousRun});
    if (r.typeText == kPledgeCharge)
        writePledgeDays(db, r, pledgeDays);
    writeWork(db, run.runId, r.exchange, rows);
    tx.commit();
    // The returned rows carry the same totals and turnover that were stored, in the same order.
    for (const Work &w : rows)
        run.rows.append({w.client, w.total, w.turnover.fut, w.turnover.opt, w.futBuy, w.futSell, w.optBuy, w.optSell});
    return run;
}

// Writes the edited figures into the shown run's rows, matched by run and client. PostCharges
// reads its amounts from the table, so a changed total has to be saved here before it can be
// billed. The separate futures and options charge columns keep what Show stored.
int UpdateCharges(db::Database &db, qint64 runId, const QList<ChargeRow> &rows)
{
    db::Transaction tx(db);
    int changed = 0;
    for (const ChargeRow &row : rows) {
        // A row without a client code matches no charge and is passed over.
        if (row.client.isEmpty())
            continue;
        changed += db.exec(QStringLiteral("UPDATE {PLEDGE_TXN} SET TOT_CHRG = ?, FUT_TURN = ?, OPT_TURN = ?, FUT_BUY = ?, FUT_SELL = ?, "
                                          "OPT_BUY = ?, OPT_SELL = ? WHERE RUNID = ? AND CLIENTCODE = ?"),
                           {num(row.total), num(row.futTurn), num(row.optTurn), num(row.futBuy), num(row.futSell), num(row.optBuy),
                            num(row.optSell), runId, row.client});
    }
    tx.commit();
    return changed;
}

// Drops a run's working rows, after which checkChargeRun refuses a posting of that run. A zero id
// means no run and does nothing.
void ForgetChargeRun(db::Database &db, qint64 runId)
{
    if (runId)
        db.exec(QStringLiteral("DELETE FROM {PLEDGE_TXN} WHERE RUNID = ?"), {runId});
}

namespace {

// One planned bill. planChargeBills reads its client, states and amounts, placeBillGst fills the
// accounts and taxes, and the posting functions only read it.
struct ChargeBill {
    QString client, branch, clientState, dealingState, gstReg;
    Decimal charge, futTurn, optTurn, futChrg, optChrg;
    QString account1, account2;
    Decimal rate1, rate2, tax1, tax2;
    // tax1 is either CGST or IGST and tax2 either SGST or UTT; these flags say which. The
    // functions below give zero for a tax that does not apply, so each tax column can be filled
    // without testing the case again.
    bool cgst = false, sgst = false, igst = false, utt = false;
    Decimal cgstAmt() const { return cgst ? tax1 : Decimal(); }
    Decimal sgstAmt() const { return sgst ? tax2 : Decimal(); }
    Decimal igstAmt() const { return igst ? tax1 : Decimal(); }
    Decimal uttAmt() const { return utt ? tax2 : Decimal(); }
};

QString narration(const ChargePosting &p)
{
    // The period ends with the closing bracket that each of the texts below opens.
    const QString period = chargeDayText(p.from) + QStringLiteral(" to ") + chargeDayText(p.to) + QLatin1Char(')');
    if (p.typeText == kTxnCharge)
        return QStringLiteral("CLEARING CHARGE(") + period;
    if (p.typeText == kRepledgeCharge)
        return QStringLiteral("Being Pledge/ Re-pledge  Charge(") + period;
    return p.typeText + QStringLiteral(" CHARGE(") + period;
}

// Removes the posting day's charge bills of the type (and their records);
// returns the bills removed.
int removeEarlier(db::Database &db, const ChargePosting &p, const QString &code, QString *whose)
{
    // Two tables are cleared with two sets of binds: first the records by posting day, then the
    // ledger lines by bill prefix and value date. The binds are rebuilt in between because the
    // placeholders differ.
    QVariantList binds{p.postingDate};
    QString where = QStringLiteral(" WHERE WDATE = ?");
    if (p.typeText == kTxnCharge) {
        where += QStringLiteral(" AND EXCH = ?");
        binds << p.exchange;
    }
    where += clientFilter(QStringLiteral("CLIENTCODE"), p.client, binds);
    // Re-pledge charges have no record table, so for them only the ledger lines below are removed.
    // These are the tables that insertDatewiseRow fills.
    if (p.typeText == kTxnCharge)
        db.exec(QStringLiteral("DELETE FROM {CLEARING_DATEWISE}") + where, binds);
    else if (p.typeText == kPledgeCharge)
        db.exec(QStringLiteral("DELETE FROM {PLEDGE_DATEWISE_NEW}") + where, binds);

    // The pattern is anchored at the start and ends the code with a hyphen, so PLG-% does not
    // catch the bills that begin with PRPLG. Type C is what postChargeBill writes.
    binds = QVariantList{QString(code + QStringLiteral("-%")), p.postingDate};
    QString ledger = QStringLiteral(" WHERE BILLNO LIKE ? AND VALUE_DATE = ? AND TRN_TYPE = 'C'");
    if (p.typeText == kTxnCharge) {
        ledger += QStringLiteral(" AND EXCHANGE = ?");
        binds << p.exchange;
    }
    if (!p.client.isEmpty()) {
        // The client is the party only on the debit lines of a bill. The control and tax lines
        // name the client in ETAX_CLIENT, so both columns are matched; with one alone, half of the
        // bill would stay in the ledger.
        ledger += QStringLiteral(" AND (PARTY_CD = ? OR ETAX_CLIENT = ?)");
        binds << p.client << p.client;
    }
    // The bills are counted by distinct number because each has several lines. The count and the
    // posters' names must be read before the delete, which removes the rows they come from.
    const int bills = int(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT BILLNO) FROM {PARTYTRN}") + ledger, binds).toLongLong());
    if (bills > 0)
        *whose = PostersOf(db, ledger.mid(QStringLiteral(" WHERE ").size()), binds);
    db.exec(QStringLiteral("DELETE FROM {PARTYTRN}") + ledger, binds);
    return bills;
}

// Refuses a posting without its date, control code or trade date, on a
// locked day or outside the financial year; gives the exchange's default
// state code.
QString checkChargeRequest(db::Database &db, const ChargePosting &p)
{
    if (!p.postingDate.isValid())
        throw Refusal(QStringLiteral("Posting Date is Missing"), QStringLiteral("Text5"));
    if (p.controlAccount.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Control Code is Missing"), QStringLiteral("Text4"));
    if (!p.from.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing"), QStringLiteral("Text1"));
    QDate lockDate;
    if (IsVoucherLocked(db, p.exchange, p.postingDate, p.user, lockDate))
        throw Refusal(DataLockedMessage, QStringLiteral("Text5"), QStringLiteral("Validate"), Messages::Icon::Critical);
    db::Query para = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO, DEF_STCODE FROM {CUPARA} WHERE EXCHANGE = ?"), {p.exchange});
    if (!para.next())
        throw Refusal(QStringLiteral("Parameters of exchange %1 are missing.").arg(p.exchange), QStringLiteral("Combo2"));
    // The first and last day of the financial year are allowed. A parameter row without valid
    // dates is refused with the same text.
    if (!para.date(0).isValid() || !para.date(1).isValid() || p.postingDate < para.date(0) || p.postingDate > para.date(1))
        throw Refusal(QStringLiteral("Date should be in Financial Year!"), QStringLiteral("Text5"));
    const QString defaultState = para.text(2).trimmed();
    // A read left open holds its view of the file: SQLite would refuse the
    // posting's transaction at once once another operator had written.
    para.raw().finish();
    return defaultState;
}

// The charge bill's number: the type's code, the client, the posting day
// and the exchange.
QString chargeBillNo(const ChargePosting &p, const QString &code, const QString &client)
{
    // For code TXN, client C001, exchange EX1 and a posting on 5 March this gives
    // TXN-C001/0503-EX1. removeEarlier depends on the code and hyphen at the front.
    return code + QLatin1Char('-') + client + QLatin1Char('/') + p.postingDate.toString(QStringLiteral("ddMM")) + QLatin1Char('-') +
           p.exchange;
}

// The GST accounts and rates of a bill: CGST and SGST (or UTT) within the
// dealing state, IGST across states; the taxes to the paisa.
void placeBillGst(ChargeBill &b, bool unionTerritory, const charges::GstRates &gst)
{
    // With a charge of 1000 and CGST and SGST at 9 percent each, the bill gets 90.00 in tax1 and
    // 90.00 in tax2.
    if (!b.clientState.isEmpty() && b.clientState == b.dealingState && !unionTerritory) {
        b.account1 = QStringLiteral("CGST-") + b.dealingState;
        b.account2 = QStringLiteral("SGST-") + b.dealingState;
        b.rate1 = gst.cgst;
        b.rate2 = gst.sgst;
        b.cgst = b.sgst = true;
    } else if (!b.clientState.isEmpty() && b.clientState == b.dealingState) {
        b.account1 = QStringLiteral("CGST-") + b.dealingState;
        b.account2 = QStringLiteral("UTT-") + b.dealingState;
        b.rate1 = gst.cgst;
        b.rate2 = gst.utt;
        b.cgst = b.utt = true;
    } else {
        // Also taken when the client's state is empty. IGST stands alone in tax1: the second
        // account stays empty and the second rate zero, so tax2 works out to zero.
        b.account1 = QStringLiteral("IGST-") + b.dealingState;
        b.rate1 = gst.igst;
        b.igst = true;
    }
    // A half goes to the even digit here: 12.50 at 1 percent is 0.125 and becomes 0.12, where r2
    // would give 0.13.
    b.tax1 = (b.charge * b.rate1 / kHundred).roundHalfEven(2);
    b.tax2 = (b.charge * b.rate2 / kHundred).roundHalfEven(2);
}

// Refuses a posting of no shown run, to a control account not opened, or
// of codes missing from the client master.
void checkChargeRun(db::Database &db, const ChargePosting &p)
{
    // The run must still have its rows, so a run that was forgotten or replaced by a newer Show is
    // refused as well.
    if (!p.runId || !db.exists(QStringLiteral("SELECT 1 FROM {PLEDGE_TXN} WHERE RUNID = ?"), {p.runId}))
        throw Refusal(QStringLiteral("Press Show first: there are no charges to post."), QStringLiteral("Command1"));
    if (!ClientExists(db, p.controlAccount))
        throw Refusal(QStringLiteral("Control A/c %1 is not opened.").arg(p.controlAccount), QStringLiteral("Text4"));
    QStringList unknown;
    // planChargeBills joins the client master and would silently pass over a code missing there.
    // This query finds such codes first, with the same threshold of 1, and turns them into a
    // refusal.
    db::Query u = db.query(QStringLiteral("SELECT W.CLIENTCODE FROM {PLEDGE_TXN} W WHERE W.RUNID = ? AND W.TOT_CHRG > 1 AND NOT EXISTS "
                                          "(SELECT 1 FROM {CUPARTYMST} P WHERE P.PAR_CODE = W.CLIENTCODE) ORDER BY W.CLIENTCODE"),
                           {p.runId});
    while (u.next())
        unknown << u.text(0);
    if (!unknown.isEmpty())
        throw Refusal(QStringLiteral("Charged codes missing from the client master: ") + unknown.join(QStringLiteral(", ")));
}

// The plan: the shown run's bills above 1.00, each with its states and GST;
// refuses a client without a dealing state, a GST account not opened and a
// bill number over 30 characters.
QList<ChargeBill> planChargeBills(db::Database &db, const ChargePosting &p, const QString &defaultState, const QString &code)
{
    // Runs first, because the plan relies on the run existing and on its charged codes being in
    // the client master.
    checkChargeRun(db, p);
    const charges::GstRates gst = charges::GstRates::load(db, p.postingDate, p.exchange);
    // The outer joins keep a client whose branch or state has no master row; the default state can
    // then stand in. A charge of exactly 1.00 is not billed.
    db::Query q = db.query(QStringLiteral("SELECT W.CLIENTCODE, W.TOT_CHRG, W.FUT_TURN, W.OPT_TURN, W.FUT_CHRG, W.OPT_CHRG, "
                                          "P.BRANCHIND, P.GSTSTATECODE, B.STCODE, S.UT, P.GSTREGNO FROM {PLEDGE_TXN} W "
                                          "JOIN {CUPARTYMST} P ON P.PAR_CODE = W.CLIENTCODE "
                                          "LEFT JOIN {BRANCHMST} B ON B.CODE = P.BRANCHIND "
                                          "LEFT JOIN {STATEMST} S ON S.STATEID = P.GSTSTATECODE "
                                          "WHERE W.RUNID = ? AND W.TOT_CHRG > 1 ORDER BY W.CLIENTCODE"),
                           {p.runId});
    // Every row read before the accounts are looked up: one statement at a time on the connection.
    QList<QPair<ChargeBill, bool>> read;
    while (q.next()) {
        ChargeBill b;
        b.client = q.text(0);
        b.charge = q.decimal(1);
        b.futTurn = q.decimal(2);
        b.optTurn = q.decimal(3);
        b.futChrg = q.decimal(4);
        b.optChrg = q.decimal(5);
        b.branch = q.text(6);
        b.clientState = q.text(7).trimmed().isEmpty() ? defaultState : q.text(7).trimmed();
        // The client's state comes from the client's own GST state code, the dealing state from
        // the branch. Each falls back to the exchange's default separately, so one can be the
        // default while the other is not.
        b.dealingState = q.text(8).trimmed().isEmpty() ? defaultState : q.text(8).trimmed();
        b.gstReg = q.text(10);
        read.append({b, q.text(9) == QLatin1String("Y")});
    }
    QList<ChargeBill> bills;
    QStringList missingAccounts, noState;
    QSet<QString> checked;
    // Looks each account up once, however many bills use it, and gathers the ones not opened for a
    // single refusal.
    auto requireAccount = [&](const QString &account) {
        if (account.isEmpty() || checked.contains(account))
            return;
        checked.insert(account);
        if (!ClientExists(db, account))
            missingAccounts << account;
    };
    for (auto [b, ut] : read) {
        placeBillGst(b, ut, gst);
        if (b.dealingState.isEmpty())
            noState << b.client;
        // Accounts are required on the same terms on which chargeLinesOf writes their lines, so a
        // tax with a zero rate needs no account.
        if (!b.rate1.isZero())
            requireAccount(b.account1);
        if (!b.account2.isEmpty() && !b.rate2.isZero())
            requireAccount(b.account2);
        const QString billNo = chargeBillNo(p, code, b.client);
        // Unlike the missing states and accounts, which are gathered over the plan, the first
        // number that is too long ends it at once.
        if (billNo.size() > 30)
            throw Refusal(QStringLiteral("The bill number %1 is longer than 30 characters.").arg(billNo));
        bills.append(b);
    }
    // Reported before the accounts, since a blank dealing state also produces account names such
    // as IGST- with nothing after the hyphen, which would only appear as not opened.
    if (!noState.isEmpty())
        throw Refusal(QStringLiteral("No dealing state for %1: set the branch's state or the exchange's default state code.")
                          .arg(noState.join(QStringLiteral(", "))));
    if (!missingAccounts.isEmpty())
        throw Refusal(QStringLiteral("Open these accounts first: ") + missingAccounts.join(QStringLiteral(", ")));
    return bills;
}

// What every line of the posting shares.
struct ChargeLineContext {
    QString code, narr, user, month, time;
    QDate today;
};

// The bill's record of the transaction or pledge charges, under its GST
// bill (other charge types keep none).
void insertDatewiseRow(db::Database &db, const ChargePosting &p, const ChargeBill &b, qint64 gstNo, const QString &gstBillNo)
{
    if (p.typeText != kTxnCharge && p.typeText != kPledgeCharge)
        return;
    const bool txn = p.typeText == kTxnCharge;
    const Decimal net = b.charge + b.tax1 + b.tax2;
    // Names and values are two parallel lists, so whatever is appended to one needs its
    // counterpart at the same place in the other.
    QStringList cols{QStringLiteral("EXCH"), QStringLiteral("WDATE"), QStringLiteral("DATEFR"), QStringLiteral("DATETO"),
                     QStringLiteral("CLIENTCODE")};
    QVariantList vals{p.exchange, p.postingDate, p.from, p.to, b.client};
    if (txn) {
        cols << QStringLiteral("FUT_TURN") << QStringLiteral("OPT_TURN") << QStringLiteral("FUT_CHRG") << QStringLiteral("OPT_CHRG");
        vals << num(b.futTurn) << num(b.optTurn) << num(b.futChrg) << num(b.optChrg);
    }
    cols << QStringLiteral("GROSS") << QStringLiteral("CGST") << QStringLiteral("SGST") << QStringLiteral("IGST")
         << QStringLiteral("UTT") << QStringLiteral("NET") << QStringLiteral("CLIENT_STATECD")
         << QStringLiteral("DEALING_STATECD") << QStringLiteral("GSTNO") << QStringLiteral("GSTBILLNO");
    vals << num(b.charge) << num(b.cgstAmt()) << num(b.sgstAmt()) << num(b.igstAmt()) << num(b.uttAmt()) << num(net)
         << b.clientState << b.dealingState << gstNo << gstBillNo;
    // One placeholder per column, so the statement fits both the longer transaction row and the
    // shorter pledge row.
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    db.exec(QStringLiteral("INSERT INTO {%1} (%2) VALUES (%3)")
                .arg(txn ? QStringLiteral("CLEARING_DATEWISE") : QStringLiteral("PLEDGE_DATEWISE_NEW"),
                     cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            vals);
}

// One ledger line before it is written. Of the flags, etax puts the client's code in ETAX_CLIENT,
// brok puts the charge in BROK on a tax account's line, and client marks the one line that carries
// the GST breakdown.
struct ChargeLine {
    QString party, narr;
    Decimal debit, credit;
    bool etax = false, brok = false, client = false;
};

// A bill's ledger lines: the control account and each GST account that is
// not nil credited, the client debited with each tax and the charge.
QList<ChargeLine> chargeLinesOf(const ChargePosting &p, const ChargeBill &b, const QString &narr)
{
    // Debits and credits of a bill balance. A charge of 1000 with two taxes of 90 credits the
    // control account 1000 and the tax accounts 90 each, and debits the client 90, 90 and 1000,
    // which is 1180 on both sides.
    const QString text = narr + QLatin1Char('-') + b.client;
    QList<ChargeLine> lines{{p.controlAccount, text, Decimal(), b.charge, true, false, false}};
    const bool first = !b.account1.isEmpty() && !b.rate1.isZero();
    const bool second = !b.account2.isEmpty() && !b.rate2.isZero();
    if (first)
        lines.append({b.account1, text, Decimal(), b.tax1, true, true, false});
    if (second)
        lines.append({b.account2, text, Decimal(), b.tax2, true, true, false});
    // The client's tax line repeats the tax as a prefix, since the first five characters of this
    // account are CGST- or IGST-.
    if (first)
        lines.append({b.client, b.account1.left(5) + text, b.tax1, Decimal(), false, false, false});
    if (second)
        lines.append({b.client, b.account2.left(5) + text, b.tax2, Decimal(), false, false, false});
    lines.append({b.client, text, b.charge, Decimal(), false, false, true});
    return lines;
}

// One bill posted: its control and GST bill numbers drawn, its record and
// its ledger lines written.
void postChargeBill(db::Database &db, const ChargePosting &p, const ChargeBill &b, const ChargeLineContext &ctx)
{
    // One control number is drawn per bill and written on each of its lines, which ties them
    // together.
    const qint64 control = db.scalar(QStringLiteral("SELECT {NEXTVAL}")).toLongLong();
    const QString billNo = chargeBillNo(p, ctx.code, b.client);
    // Numbered by charge code, dealing state and posting date. The text form joins the code, state
    // and month, then a slash and the number: code PLG, state 27 and number 15 begin with PLG27
    // and end in /15.
    const qint64 gstNo = NextGstBillNo(db, ctx.code, b.dealingState, p.postingDate);
    const QString gstBillNo = ctx.code + b.dealingState + ctx.month + QLatin1Char('/') + QString::number(gstNo);
    insertDatewiseRow(db, p, b, gstNo, gstBillNo);
    // Values go in by position, so the calls in the loop must follow this column list exactly.
    // Each branch has to write the same number of values, nulls included, or the later columns
    // would shift.
    db::BulkLoad load(db, QStringLiteral("PARTYTRN"),
                      {QStringLiteral("PARTY_CD"), QStringLiteral("NARR"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"),
                       QStringLiteral("ETAX_CLIENT"), QStringLiteral("BROK"), QStringLiteral("GST_TAXABLE_AMT"),
                       QStringLiteral("P_CGST"), QStringLiteral("P_SGST"), QStringLiteral("P_IGST"), QStringLiteral("P_UTT"),
                       QStringLiteral("GSTREG_NO"), QStringLiteral("WDATE"), QStringLiteral("VALUE_DATE"), QStringLiteral("BILLNO"),
                       QStringLiteral("CONTROLNO"), QStringLiteral("TRN_TYPE"), QStringLiteral("BRCODE"),
                       QStringLiteral("CLIENT_STATECD"), QStringLiteral("DEALING_STATECD"), QStringLiteral("EXCHANGE"),
                       QStringLiteral("GSTNO"), QStringLiteral("GSTBILLNO"), QStringLiteral("USERID"), QStringLiteral("CHNGDATE"),
                       QStringLiteral("CHNGTIME"), QStringLiteral("MACHINEIP")});
    qint64 n = 0;
    for (const ChargeLine &l : chargeLinesOf(p, b, ctx.narr)) {
        load.beginRow(++n);
        load.text(l.party);
        load.text(l.narr);
        load.number(l.debit);
        load.number(l.credit);
        // Set on the credit lines, whose party is not the client. Removing a single client's bills
        // depends on finding these lines by this column.
        load.text(l.etax ? b.client : QString());
        if (l.brok)
            load.number(b.charge);
        else
            load.null();
        // The taxable amount, the four taxes and the registration number stand on the client's
        // charge line alone, so adding the column over a bill counts each tax once. The other
        // lines fill the same six places with nulls.
        if (l.client) {
            load.number(b.charge);
            load.number(b.cgstAmt());
            load.number(b.sgstAmt());
            load.number(b.igstAmt());
            load.number(b.uttAmt());
            load.text(b.gstReg);
        } else {
            for (int i = 0; i < 6; ++i)
                load.null();
        }
        load.date(p.postingDate);
        load.date(p.postingDate);
        load.text(billNo);
        load.integer(control);
        load.text(QStringLiteral("C"));
        load.text(b.branch);
        load.text(b.clientState);
        load.text(b.dealingState);
        load.text(p.exchange);
        load.integer(gstNo);
        load.text(gstBillNo);
        load.text(ctx.user);
        load.date(ctx.today);
        load.text(ctx.time);
        load.text(p.machine);
    }
    load.finish();
}

// The posting's "done" text, with its counts.
QString chargesDoneText(const ChargePosting &p, const ChargePostingOutcome &out)
{
    // The wording follows what happened: a deletion, a posting without a billable charge, or bills
    // posted. In the last two, earlier bills that were removed are mentioned along with who posted
    // them.
    if (p.deleteOnly)
        return out.removed ? QStringLiteral("Deleted Successfully\n%1 removed").arg(counted(out.removed, QStringLiteral("charge bill")))
                           : QStringLiteral("No charge bills of %1 to delete.").arg(chargeDayText(p.postingDate));
    if (out.bills == 0)
        return QStringLiteral("No charge above 1.00: nothing was posted.") +
               (out.removed ? QStringLiteral(" %1 of the day removed%2.")
                                  .arg(counted(out.removed, QStringLiteral("earlier bill")), PostedByNote(out.removedBy))
                            : QString());
    return QStringLiteral("Posted Successfully\n%1 posted").arg(counted(out.bills, QStringLiteral("charge bill"))) +
           (out.removed
                ? QStringLiteral(", %1 replaced%2").arg(counted(out.removed, QStringLiteral("earlier bill")), PostedByNote(out.removedBy))
                : QString());
}

} // namespace

// The request is checked and the bills planned before the transaction opens, so those refusals
// change nothing. Inside it the order is fixed: hold the day, remove earlier bills, write the new
// ones, commit.
ChargePostingOutcome PostCharges(db::Database &db, const ChargePosting &p)
{
    const QString defaultState = checkChargeRequest(db, p);
    const QString code = ChargeTypeCode(p.typeText);
    // A deletion plans no bills and therefore needs no shown run.
    const QList<ChargeBill> bills = p.deleteOnly ? QList<ChargeBill>() : planChargeBills(db, p, defaultState, code);

    ChargePostingOutcome out;
    db::Transaction tx(db);
    // Another operator's posting of the day ends first; its bills go as
    // earlier bills do. One made since the Show of these charges stands:
    // the operator posted what the day was then.
    const DayRun run = chargeRunOf(p.typeText);
    // The count taken at Show belongs to the day it was shown for. If the posting date has since
    // changed, or this is a deletion, the comparison would mean nothing and the day is just
    // locked.
    if (!p.deleteOnly && p.shownFor.isValid() && p.shownFor == p.postingDate) {
        const DayTaken taken = TakeDay(db, run, p.exchange, p.postingDate, p.user);
        RefuseIfTakenSince(taken, p.postingsAtShow, run, p.exchange, p.postingDate, QStringLiteral("Show the charges to look at them first; post again only to replace them."));
        // Counts this posting along with those made before it on the day.
        out.dayPostings = taken.runsBefore + 1;
    } else {
        out.dayPostings = LockDay(db, run, p.exchange, p.postingDate, p.user);
    }
    // Has to come after the day is held and before the first new bill. The new bills have the same
    // prefix and posting date, so a later removal would take them too.
    out.removed = removeEarlier(db, p, code, &out.removedBy);
    if (!p.deleteOnly) {
        ChargeLineContext ctx;
        ctx.code = code;
        ctx.narr = narration(p);
        // Date and time are read once, so every line of the posting carries the same stamp even
        // when the writing takes a while.
        ctx.today = db::Clock::today(db);
        ctx.time = db::Clock::now(db).time().toString(QStringLiteral("HH:mm:ss"));
        ctx.user = p.user.toUpper();
        // The C locale gives English month names whatever the machine's language, which keeps the
        // GST bill numbers uniform.
        ctx.month = QLocale::c().toString(p.postingDate, QStringLiteral("MMMyy")).toUpper();
        for (const ChargeBill &b : bills) {
            postChargeBill(db, p, b, ctx);
            ++out.bills;
        }
    }
    // Reached only when each bill has been written, so the removal of the earlier bills and their
    // replacements take effect together. The message is made afterwards, when the counts are
    // final.
    tx.commit();
    out.message = chargesDoneText(p, out);
    return out;
}

} // namespace kovra::billing
