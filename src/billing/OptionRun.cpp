#include "billing/OptionRun.h"

#include "billing/BillRunSteps.h"
#include "charges/BillRecord.h"
#include "brokerage/BrokeragePostings.h"
#include "db/Database.h"
#include "db/Dialect.h"

namespace kovra::billing {

using namespace charges;

QList<ExpiringPosition> ExpiringOptionPositions(db::Database &db, const QDate &expiry, const QString &exchange,
                                                const QString &client)
{
    QVariantList binds{expiry, exchange};
    const QString selective = billrun_detail::clientCondition(QStringLiteral("CLIENTCODE"), client, binds);
    // Rows of every trade date count, the exercise and assignment rows of
    // earlier dates among them.
    db::Query q = db.query(QStringLiteral("SELECT CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, STRIKEPRICE, OPTIONTYPE, COALESCE(MULTIPLIER, 1), "
                                          "SUM(TRN_QTY), MAX(CLIENT_STATECD), MAX(DEALING_STATECD) FROM {CUTRNMAST} "
                                          "WHERE EXPIRYDATE = ? AND EXCHANGE = ? AND INSTRUMENT_TYPE LIKE 'OPT%' AND CLIENTCODE IS NOT NULL")
                               + selective
                               + QStringLiteral(" GROUP BY CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, STRIKEPRICE, OPTIONTYPE, COALESCE(MULTIPLIER, 1) "
                                                "HAVING SUM(TRN_QTY) <> 0 ORDER BY CLIENTCODE, SYMBOL, INSTRUMENT_TYPE, STRIKEPRICE, "
                                                "OPTIONTYPE, COALESCE(MULTIPLIER, 1)"),
                           binds);
    QList<ExpiringPosition> out;
    while (q.next()) {
        ExpiringPosition p;
        p.client = q.text(0);
        p.instrument = q.text(1);
        p.symbol = q.text(2);
        p.strike = q.decimal(3);
        p.optionType = q.text(4);
        p.multiplier = q.decimal(5);
        p.net = q.decimal(6);
        p.clientState = q.text(7);
        p.dealingState = q.text(8);
        p.expiry = expiry;
        if (!p.net.isZero())
            out.append(p);
    }
    return out;
}

OptionRight RightOf(const QString &optionType)
{
    const QString t = optionType.trimmed().toUpper();
    if (t == QLatin1String("CE") || t == QLatin1String("CA"))
        return OptionRight::Call;
    if (t == QLatin1String("PE") || t == QLatin1String("PA"))
        return OptionRight::Put;
    return OptionRight::Unknown;
}

Decimal IntrinsicValue(OptionRight right, const Decimal &strike, const Decimal &closingPrice)
{
    const Decimal v = right == OptionRight::Call ? closingPrice - strike : strike - closingPrice;
    return v < Decimal() ? Decimal() : v;
}

QHash<QString, Decimal> SymbolClosingPrices(db::Database &db, const QDate &date, const QString &exchange)
{
    QHash<QString, Decimal> out;
    db::Query q = db.query(QStringLiteral("SELECT SYMBOL, CLOSPRICE FROM {CUSYMBOLCLOSPRICE} WHERE WDATE = ? AND EXCHANGE = ? "
                                          "AND SYMBOL IS NOT NULL AND CLOSPRICE IS NOT NULL"),
                           {date, exchange});
    while (q.next())
        out.insert(q.text(0), q.decimal(1));
    return out;
}

QList<PositionRow> ExerciseRows(const QList<ExpiringPosition> &positions, const QHash<QString, Decimal> &closingPrices,
                                const QDate &expiry, const QString &exchange)
{
    QStringList unpriced, untyped;
    QList<PositionRow> out;
    out.reserve(positions.size());
    for (const ExpiringPosition &p : positions) {
        const auto close = closingPrices.constFind(p.symbol);
        const OptionRight right = RightOf(p.optionType);
        const QString name = ContractName(p.instrument, p.symbol, p.expiry);
        if (close == closingPrices.constEnd()) {
            if (!unpriced.contains(p.symbol))
                unpriced.append(p.symbol);
            continue;
        }
        if (right == OptionRight::Unknown) {
            const QString what = QStringLiteral("%1 %2 %3").arg(name, p.strike.toString(), p.optionType);
            if (!untyped.contains(what))
                untyped.append(what);
            continue;
        }
        PositionRow r;
        r.client = p.client;
        r.instrument = p.instrument;
        r.symbol = p.symbol;
        r.expiry = p.expiry;
        r.strike = p.strike;
        r.optionType = p.optionType;
        r.multiplier = p.multiplier;
        r.qty = -p.net;
        // A short position is assigned, a long one exercised; the side is the
        // one of the position the row closes.
        r.status = r.qty > Decimal() ? QStringLiteral("AS") : QStringLiteral("EX");
        r.buySell = r.qty > Decimal() ? QStringLiteral("2") : QStringLiteral("1");
        r.price = IntrinsicValue(right, p.strike, *close);
        r.securityName = name;
        r.clientState = p.clientState;
        r.dealingState = p.dealingState;
        r.exchange = exchange;
        Q_UNUSED(expiry)
        out.append(r);
    }
    if (!unpriced.isEmpty())
        throw DayRefusal(QStringLiteral("Closing Rates Not Found For:") + unpriced.join(QStringLiteral(", ")), QStringLiteral("DTP1"),
                         unpriced);
    if (!untyped.isEmpty())
        throw DayRefusal(QStringLiteral("Option Type is neither a Call nor a Put: ") + untyped.join(QStringLiteral(", ")), QString(),
                         untyped);
    return out;
}

namespace optionrun_detail {

// The trade rows of an option bill type by their expiry: the daily bill's
// rows are those not traded on their expiry date.
QString expiryRows(const QString &billType)
{
    return billType == kOptExp ? QStringLiteral("TRADE_DATE = EXPIRYDATE") : QStringLiteral("TRADE_DATE <> EXPIRYDATE");
}

// The summary rows a bill type rebuilds: those of the statuses its bill takes.
QString summaryRows(const QString &billType)
{
    return billType == kOptExp ? QStringLiteral("TRADESTATUS IN ('EX', 'AS')")
                               : QStringLiteral("COALESCE(TRADESTATUS, ' ') NOT IN ('EX', 'AS')");
}

} // namespace optionrun_detail

namespace billrun_detail {

using namespace optionrun_detail;

void cancelOptionBills(db::Database &db, RunContext &run)
{
    const BillRunRequest &r = run.r;
    LogBills(db, r.tradeDate, r.exchange, prefixesOf(r.billType), r.client,
             {QStringLiteral("DELETE"), r.user.toUpper(), r.machine, r.appVersion});
    run.status(QStringLiteral("Cancelling Previous Bill"));
    // The client's bill numbers find its own line and the charge lines of its bill alike.
    const struct {
        const char *table, *dateColumn;
        int step;
    } removals[] = {{"PARTYTRN", "TR_DATE", 50}, {"CUSTOCKTRN", "VALUE_DATE", 51}, {"CUBILL", "BDATE", 52}};
    for (const auto &removal : removals) {
        QVariantList binds{r.tradeDate, r.exchange};
        const QString cond = billCondition(QStringLiteral("BILLNO"), r, binds);
        db.exec(QStringLiteral("DELETE FROM {%1} WHERE %2 = ? AND EXCHANGE = ? AND ")
                        .arg(QLatin1String(removal.table), QLatin1String(removal.dateColumn))
                    + cond,
                binds);
        run.step = removal.step;
    }
    // A daily run that posts again finds its rows marked already and reads
    // them with the rest as it marks the others: the flags are set back only
    // by a cancel, and by the expiry run, whose expiry brokerage reads the
    // rows not marked.
    if (r.deleteOnly || r.billType != kOptDly) {
        QVariantList binds{r.tradeDate, r.exchange};
        const QString client = clientCondition(QStringLiteral("CLIENTCODE"), r.client, binds);
        // Only rows marked are written: a day not yet posted is left as it
        // lies. The day's rows are looked at in the order stored where they
        // lie together, as the marking finds them.
        const db::Dialect::StoredStretch stretch =
            db.dialect().storedStretch(db, QStringLiteral("CUTRNMAST"), QStringLiteral("TRADE_DATE = ? AND EXCHANGE = ?") + client, binds);
        db.exec(QStringLiteral("UPDATE {CUTRNMAST}") + stretch.tableSuffix
                    + QStringLiteral(" SET POSTINGFLAG = NULL WHERE TRADE_DATE = ? AND EXCHANGE = ? "
                                     "AND INSTRUMENT_TYPE LIKE 'OPT%' AND POSTINGFLAG IS NOT NULL AND ")
                    + expiryRows(r.billType) + client
                    + (stretch.condition.isEmpty() ? QString() : QString(QStringLiteral(" AND ") + stretch.condition)),
                binds);
    }
    run.step = 53;
    if (r.billType == kOptExp) {
        QVariantList binds{r.tradeDate, r.exchange};
        const QString client = clientCondition(QStringLiteral("CLIENTCODE"), r.client, binds);
        db.exec(QStringLiteral("DELETE FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? AND TRADESTATUS IN ('AS', 'EX') "
                               "AND EXPIRYDATE = TRADE_DATE AND INSTRUMENT_TYPE LIKE 'OPT%'")
                    + client,
                binds);
    }
    {
        QVariantList binds{r.tradeDate, r.exchange};
        const QString client = clientCondition(QStringLiteral("CLIENTCODE"), r.client, binds);
        db.exec(QStringLiteral("DELETE FROM {CUTRNMAST_SUMM} WHERE TRADE_DATE = ? AND EXCHANGE = ? AND INSTRUMENT_TYPE LIKE 'OPT%' AND ")
                    + summaryRows(r.billType) + client,
                binds);
    }
    run.step = 54;
    run.status(QStringLiteral("Cancelling the brokerage transfer"));
    // One client's cancel takes only its own brokerage out of the day's
    // transfer: the transfer is made again from the lines that remain.
    brokerage::PostBrokTransfer(db, r.tradeDate, r.exchange, paraText(db, r.exchange, "BROKACCOUNT"), paraText(db, r.exchange, "COMBROKCODE"),
                     r.client.isEmpty());
    run.step = 55;
    // The exchange's day flag belongs to the whole day: a single client's cancel leaves it.
    if (r.client.isEmpty())
        db.exec(QStringLiteral("UPDATE {DAYTASK} SET OPTDLY = NULL WHERE EXCHANGE = ? AND DDATE = ?"), {r.exchange, r.tradeDate});
}

QMap<QString, charges::ClientGroups> optionPositionsAndGroups(db::Database &db, RunContext &run)
{
    const BillRunRequest &r = run.r;
    run.step = 0;
    if (r.billType == kOptExp) {
        run.status(QStringLiteral("Generating AS/EX"));
        run.step = 11;
        const QList<ExpiringPosition> positions = ExpiringOptionPositions(db, r.tradeDate, r.exchange, r.client);
        if (!positions.isEmpty()) {
            run.step = 12;
            InsertPositionRows(db, r.tradeDate, ExerciseRows(positions, SymbolClosingPrices(db, r.tradeDate, r.exchange),
                                                             r.tradeDate, r.exchange));
        }
        if (r.brokerageOnExpiry) {
            // Every client with exercise or assignment rows of the day, whoever the run is for.
            QStringList clients;
            db::Query q = db.query(QStringLiteral("SELECT DISTINCT CLIENTCODE FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? "
                                                  "AND TRADESTATUS IN ('AS', 'EX') AND CLIENTCODE IS NOT NULL ORDER BY CLIENTCODE"),
                                   {r.tradeDate, r.exchange});
            while (q.next())
                clients.append(q.text(0));
            if (expiryEngine() && !clients.isEmpty())
                expiryEngine()(db, r.tradeDate, r.exchange, clients);
            const QStringList statuses{QStringLiteral("EX"), QStringLiteral("AS")};
            for (const QString &client : LotSchemeClients(db, r.tradeDate, r.exchange, statuses))
                LotBrokerage(db, client, r.tradeDate, r.exchange, statuses);
        }
    }
    const bool markTrnx = SetTrnxSymbFlag(r.tradeDate, run.company);
    charges::RowsBesideGroups beside;
    auto load = dayLoader(db, run, markTrnx, QStringLiteral("INSTRUMENT_TYPE LIKE 'OPT%' AND ") + expiryRows(r.billType), beside);
    auto groups = load();
    CompleteDay(db, r.tradeDate, r.exchange, run.company, r.billType, load, groups, beside, !r.client.isEmpty());
    return groups;
}

void closeOptionDay(db::Database &db, RunContext &run, const QMap<QString, charges::ClientGroups> &groups)
{
    const BillRunRequest &r = run.r;
    // The day's trades were marked posted as they were read.
    run.step = 8;
    // One flag stands for the day's option bills, daily and expiry alike.
    markDayTask(db, r.exchange, r.tradeDate, "OPTDLY");
    db.exec(QStringLiteral("DELETE FROM {CURRENT_STATUS} WHERE TRADEDATE = ? AND EXCHANGE = ? AND STATUS = 'DELETION' "
                           "AND REMARK = 'OPTBILL'"),
            {r.tradeDate, r.exchange});
    run.status(QStringLiteral("Transferring the brokerage"));
    brokerage::PostBrokTransfer(db, r.tradeDate, r.exchange, paraText(db, r.exchange, "BROKACCOUNT"), paraText(db, r.exchange, "COMBROKCODE"),
                     false);
    run.status(QStringLiteral("Summarising the trades"));
    writeTradeSummary(db, r, groups, QStringLiteral("OPT"));
}

} // namespace billrun_detail

} // namespace kovra::billing
