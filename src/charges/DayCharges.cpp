/*
 * Recalculates single charges on bills that are already stored: charges per trade, a fixed TAX4,
 * stamp duty by slab, by rate or from an imported file, the transaction charge by execution
 * exchange and the minimum brokerage. The Calc functions load the day's rates, clients and inputs,
 * then read the bills, hand them to the matching Apply function and write back what changed. The
 * Apply functions take no database handle and change the list in memory. Where a charge bears
 * service tax, both are set together so that they stay in step. Stamp from a file needs
 * BuildStampSummary to run before LoadStampSummary reads its result.
 */
#include "charges/DayCharges.h"

#include "charges/BillRecord.h"
#include "db/Database.h"

#include <QSet>

#include <algorithm>

namespace kovra::charges {

namespace daycharges_detail {

const Decimal &hundredD()
{
    static const Decimal h(100);
    return h;
}

// Rewrites the bills of a day on the stored rows: read, change, write back.
template <class Change>
void onStoredBills(db::Database &db, const QDate &date, const QString &client, const QString &exchange,
                   const QString &billType, Change change)
{
    const QList<Bill> stored = LoadBills(db, date, exchange, billType, client);
    if (stored.isEmpty())
        return;
    // The list as read is kept beside the working copy because UpdateChangedBills compares the two
    // in the same order. The change may alter amounts but must not add, remove or reorder bills.
    QList<Bill> bills = stored;
    change(bills);
    UpdateChangedBills(db, stored, bills);
}

// Returns the first value present, so the order of the list is the order of precedence. A rate of
// 0 is a value and ends the search: from none, 0 and 5 the result is 0.
std::optional<Decimal> firstOf(std::initializer_list<std::optional<Decimal>> values)
{
    for (const auto &v : values)
        if (v)
            return v;
    return std::nullopt;
}

} // namespace daycharges_detail

using namespace daycharges_detail;

// --- per trade ---

QHash<QString, qint64> LoadTradeCounts(db::Database &db, const QDate &date, const QString &exchange,
                                       const QString &billType, const QString &client)
{
    // Counts distinct trade numbers, so a trade stored in several rows counts once for its client.
    // A client whose rows are all filtered out gets no entry at all, not a count of 0.
    QString sql = QStringLiteral("SELECT CLIENTCODE, COUNT(DISTINCT TRADENO) FROM {CUTRNMAST} WHERE TRADE_DATE = ? "
                                 "AND EXCHANGE = ? AND TRADESTATUS IS NOT NULL AND TRADESTATUS NOT IN ('BF', 'CF') AND %1")
                      .arg(billTypeCondition(billType));
    QVariantList binds{date, exchange};
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND CLIENTCODE = ?");
        binds.append(client);
    }
    sql += QStringLiteral(" GROUP BY CLIENTCODE");
    QHash<QString, qint64> out;
    db::Query q = db.query(sql, binds);
    while (q.next())
        out.insert(q.text(0), q.integer(1));
    return out;
}

// Sets TAX1, TAX2 and TAX3 to the number of trades times a rate, where the rate rows flag the
// charge as a fixed amount. A charge without that flag keeps the amount the bill already has.
void ApplyPerTradeCharges(const ChargeDay &day, const QHash<QString, ClientMaster> &clients,
                          const QHash<QString, qint64> &tradeCounts, QList<Bill> &bills)
{
    for (Bill &b : bills) {
        const auto c = clients.constFind(b.client);
        if (c == clients.constEnd() || !c->hasFixes || !tradeCounts.contains(b.client))
            continue;
        const Decimal count(tradeCounts.value(b.client));
        // Both structs hold references into the bill, the client and the day, so assigning through
        // them changes the bill itself. The two arrays must keep the same order, since index n
        // pairs a charge with its service tax.
        struct Charge {
            const char *type;
            const QString &sw;
            BillAmount &amount;
        };
        struct Tax {
            const QString &sw;
            BillAmount &stax;
            const Decimal &percent;
        };
        Charge list[] = {{"TAX1", c->tax1, b.tax1}, {"TAX2", c->tax2, b.tax2}, {"TAX3", c->tax3, b.tax3}};
        Tax taxes[] = {{c->staxTax1, b.staxTax1, day.staxTax1Per}, {c->staxTax2, b.staxTax2, day.staxTax2Per},
                       {c->staxTax3, b.staxTax3, day.staxTax3Per}};
        for (int n = 0; n < 3; ++n) {
            Charge &ch = list[n];
            if (QLatin1String(ch.type) == QLatin1String("TAX1") && !b.controlTax1.isZero())
                continue; // TAX1 lives inside TAX4 on this bill
            const QString type = QString::fromLatin1(ch.type);
            const TaxRateRow *own = day.rates.find(day.exchange, type, TaxMasterDay::Level::Client, b.client);
            const TaxRateRow *common = day.rates.find(day.exchange, type, TaxMasterDay::Level::Common, QString());
            // A filled flag in the client's own row decides, even when it is not Y. The common row
            // is asked only when the own flag is blank or there is no own row.
            QString flag = own && !own->fixAmt.trimmed().isEmpty() ? own->fixAmt : (common ? common->fixAmt : QString());
            if (flag.trimmed().toUpper() != QLatin1String("Y"))
                continue;
            // The rate is looked up apart from the flag, so a client row that sets only the flag
            // still takes the common rate.
            const auto rate = firstOf({own ? own->futuresRate() : std::nullopt, common ? common->futuresRate() : std::nullopt});
            // The sign follows the charge's own switch alone, whatever the
            // client's brokerage method.
            const int sign = ch.sw == QLatin1String("N") ? 0 : ch.sw == QLatin1String("P") ? -1 : 1;
            // Rounding comes before the sign: 12 trades at 0.50 make 6.00, or -6.00 under switch
            // P. Under N, or with no rate in either row, 0 replaces the earlier amount.
            ch.amount = rate ? paise(count * *rate) * Decimal(sign) : Decimal();
            taxes[n].stax = serviceTax(ch.amount, taxes[n].percent, taxes[n].sw);
        }
    }
}

void CalcPerTradeCharges(db::Database &db, const QDate &tradeDate, const QString &client, const QString &exchange,
                         const QString &billType, const CompanySettings &company)
{
    const ChargeDay day = ChargeDay::load(db, tradeDate, exchange, billType, company);
    // Returns before trades, clients and bills are read when the exchange has no rate per trade.
    if (!day.rates.anyPerTradeRate(exchange))
        return;
    const auto counts = LoadTradeCounts(db, tradeDate, exchange, billType, client);
    const auto clients = LoadClientMasters(db, exchange, client.isEmpty() ? QStringList() : QStringList{client});
    onStoredBills(db, tradeDate, client, exchange, billType,
                  [&](QList<Bill> &bills) { ApplyPerTradeCharges(day, clients, counts, bills); });
}

// --- fixed TAX4 ---

namespace {

// The fixed TAX4 row the bill's client is charged by, or none.
const TaxRateRow *fixedTax4Of(const ChargeDay &day, const QHash<QString, ClientMaster> &clients, const Bill &b)
{
    // Expiry bills and exercise and assignment bills never take the fixed charge.
    if (day.billType != kDlyMtm && day.billType != kOptDly)
        return nullptr;
    const auto c = clients.constFind(b.client);
    // The switch must be exactly C here, so a client set to P is not charged and not paid back
    // either.
    if (c == clients.constEnd() || !c->hasFixes || c->tax4 != QLatin1String("C"))
        return nullptr;
    const TaxRateRow *row = day.rates.fixedTax4(day.exchange, b.client);
    // A rate of 0 counts as no rate, so the bill keeps its present TAX4 instead of being set to 0.
    if (!row || !row->taxPer || row->taxPer->isZero())
        return nullptr;
    return row;
}

} // namespace

// Applies the same test as ApplyFixedTax4 but knows nothing of clients already charged, so after a
// true result ApplyFixedTax4 may still change no bill.
bool AnyFixedTax4Due(const ChargeDay &day, const QHash<QString, ClientMaster> &clients, const QList<Bill> &bills)
{
    return std::any_of(bills.begin(), bills.end(), [&](const Bill &b) { return fixedTax4Of(day, clients, b) != nullptr; });
}

// Replaces the TAX4 of each bill that is due by the flat sum in its rate row; taxPer is an amount
// of money here, not a percentage. Clients in alreadyCharged are passed over, so that a charge due
// once for a client and day is not taken again on another bill.
void ApplyFixedTax4(const ChargeDay &day, const QHash<QString, ClientMaster> &clients, const QSet<QString> &alreadyCharged,
                    QList<Bill> &bills)
{
    for (Bill &b : bills) {
        if (alreadyCharged.contains(b.client))
            continue;
        const TaxRateRow *row = fixedTax4Of(day, clients, b);
        if (!row)
            continue;
        // A charge per client and day: charged to a client of the paying method too.
        b.tax4 = paise(*row->taxPer);
        // The other control amounts are parts already contained in TAX4, and controlTax4 takes the
        // rest so that all parts add up to the new total. With a TAX4 of 50 and parts of 12, 8, 0
        // and 3 it becomes 27.
        b.controlTax4 = b.tax4 - (b.controlStamp + b.controlTrnx + b.controlTax1 + b.controlStaxTax4);
    }
}

// Finds the clients whose TAX4 of the day is already posted, by the net of credits less debits
// against the exchange's TAX4 control account. A posting reversed in full nets to 0 and leaves the
// client out, so the charge can be made again. When the exchange has no control account, no client
// counts as posted.
QSet<QString> ClientsWithTax4Posted(db::Database &db, const QDate &date, const QString &exchange)
{
    QSet<QString> out;
    const QString account = db.scalar(QStringLiteral("SELECT TAX4CONTROL FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}).toString();
    if (account.isEmpty())
        return out;
    db::Query q = db.query(QStringLiteral("SELECT ETAX_CLIENT, SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {PARTYTRN} "
                                          "WHERE PARTY_CD = ? AND VALUE_DATE = ? AND ETAX_CLIENT IS NOT NULL GROUP BY ETAX_CLIENT"),
                           {account, date});
    while (q.next())
        if (!q.decimal(1).isZero())
            out.insert(q.text(0));
    return out;
}

// --- stamp duty ---

QList<StampSlab> LoadStampSlabs(db::Database &db, const QDate &date)
{
    QList<StampSlab> out;
    db::Query q = db.query(QStringLiteral("SELECT STAMP_TYPE, TURNFR, TURNTO, PER FROM {STAMP_MASTER} WHERE DATEFR <= ? AND DATETO >= ?"),
                           {date, date});
    // The type is trimmed and put in upper case here because SlabStamp compares it exactly with F
    // and P.
    while (q.next())
        out.append({q.text(0).trimmed().toUpper(), q.decimal(1), q.decimal(2), q.decimal(3)});
    return out;
}

// Adds up every slab whose range holds the turnover, both ends included. An F slab adds its fixed
// amount, while a P slab multiplies the turnover by its rate as stored, without dividing by 100.
// For a turnover of 50000, an F slab of 10 and a P slab of 0.0001 give 10 + 5 = 15. Slabs of other
// types add nothing.
Decimal SlabStamp(const QList<StampSlab> &slabs, const Decimal &turnover)
{
    Decimal sum;
    for (const StampSlab &s : slabs) {
        if (turnover < s.from || turnover > s.to)
            continue;
        if (s.type == QLatin1String("F"))
            sum += s.per;
        else if (s.type == QLatin1String("P"))
            sum += turnover * s.per;
    }
    return sum;
}

// Charges the stamp of each contract's buy side and sell side separately, since the slab depends
// on the size of the single turnover: 60000 bought and 60000 sold are two lookups of 60000, not
// one of 120000. The bill's earlier stamp and its service tax are overwritten.
void ApplyStampSlabs(const ChargeDay &day, const QHash<QString, ClientMaster> &clients,
                     const QMap<QString, ClientGroups> &groups, const QList<StampSlab> &slabs,
                     const QHash<QString, EarlierBills> &earlier, QList<Bill> &bills)
{
    Q_UNUSED(earlier) // the slabs know no cap
    for (Bill &b : bills) {
        const auto c = clients.constFind(b.client);
        if (c == clients.constEnd() || b.stampInTax4())
            continue;
        // Buy and sell turnover of each contract.
        QMap<QString, QPair<Decimal, Decimal>> contracts;
        for (const TradeGroup &g : groups.value(b.client)) {
            if (g.isPosition() || g.priceZero)
                continue;
            // The key is made of symbol, expiry, option type and strike only, so groups of one
            // contract that differ in status are added together before a slab is chosen.
            auto &sides = contracts[g.symbol + QLatin1Char('|') + g.expiry.toString(Qt::ISODate) + QLatin1Char('|')
                                    + g.optionType + QLatin1Char('|') + g.strikeText];
            (g.side > 0 ? sides.first : sides.second) += g.turnover;
        }
        // The slabs take no switch of the client: a client whose stamp is
        // switched off or paid back is charged its slab stamp as it stands.
        Decimal stamp;
        for (const auto &sides : std::as_const(contracts))
            stamp += SlabStamp(slabs, sides.first) + SlabStamp(slabs, sides.second);
        // Rounding is done once, on the sum over all contracts, and before the service tax, which
        // is worked out on the rounded stamp.
        b.stamp = day.ex.stampRound ? rupees(stamp) : paise(stamp);
        b.staxStamp = serviceTax(b.stamp, day.staxStampPer, c->staxStamp);
    }
}

// Rates, trade groups and bills are all loaded for the same date, exchange and bill type. They
// must agree, or bills of one type would be charged on the trades of another.
void CalcStampSlabs(db::Database &db, const QDate &billDate, const QString &client, const QString &billType,
                    const QString &exchange, const CompanySettings &company)
{
    const ChargeDay day = ChargeDay::load(db, billDate, exchange, billType, company);
    const auto groups = LoadTradeGroups(db, billDate, exchange, billType, client, false);
    const auto clients = LoadClientMasters(db, exchange, client.isEmpty() ? QStringList() : QStringList{client});
    const auto slabs = LoadStampSlabs(db, billDate);
    const auto earlier = LoadEarlierBills(db, billDate, exchange, billType, client);
    onStoredBills(db, billDate, client, exchange, billType,
                  [&](QList<Bill> &bills) { ApplyStampSlabs(day, clients, groups, slabs, earlier, bills); });
}

// Charges stamp on the bought turnover at a percentage looked up by client code, state and branch,
// then limits it by the stamp cap. Unlike the slabs, it passes over clients without hasFixes and
// charges nothing under switch N.
void ApplyStampByState(const ChargeDay &day, const QHash<QString, ClientMaster> &clients,
                       const QMap<QString, ClientGroups> &groups, const QHash<QString, EarlierBills> &earlier,
                       QList<Bill> &bills, StampCapOf cap)
{
    for (Bill &b : bills) {
        const auto c = clients.constFind(b.client);
        if (c == clients.constEnd() || !c->hasFixes || b.stampInTax4())
            continue;
        // Turnover of status 11 is also kept apart, because a futures expiry bill may be charged
        // on that alone.
        Decimal buy, sell, normalBuy, normalSell;
        bool any = false;
        for (const TradeGroup &g : groups.value(b.client)) {
            if (g.isPosition() || g.priceZero)
                continue;
            any = true;
            (g.side > 0 ? buy : sell) += g.turnover;
            if (g.status == QLatin1String("11"))
                (g.side > 0 ? normalBuy : normalSell) += g.turnover;
        }
        // The stamp is set to 0 rather than left alone, so that an amount stored by an earlier run
        // does not remain on the bill.
        if (!any || c->stamp == QLatin1String("N")) {
            b.stamp = Decimal();
            b.staxStamp = Decimal();
            continue;
        }
        // A paying client bears the stamp on its sales, as a negative amount;
        // the client's switch "P" changes no sign here.
        if (c->paying()) {
            // From here on only the sales count: 1000 bought and 5000 sold become a base of -5000.
            buy = -sell;
            normalBuy = -normalSell;
        }
        const TaxRateRow *row = day.rates.fourLevels(day.exchange, QStringLiteral("STAMP"), c->code, c->stateCode, c->branch);
        Decimal amount;
        if (row) {
            if (!day.optionBill()) {
                // When the exchange takes no stamp on expiry, a futures expiry bill is charged on
                // its status 11 turnover only, and an option expiry bill, in the branch below, on
                // nothing.
                const Decimal base = (day.expiryBill() && !day.ex.stampOnExpiry) ? normalBuy : buy;
                // The rate is a percentage: a base of 250000 at 0.002 gives 5. A row that lacks
                // the futures rate gives 0.
                amount = base * row->futuresRate().value_or(Decimal()) / hundredD();
            } else if (!(day.expiryBill() && !day.ex.stampOnExpiry)) {
                amount = buy * row->optionRate().value_or(Decimal()) / hundredD();
            }
        }
        // To the nearest rupee, then (kept on purpose) the cap of the client's
        // stamp rate, as the run caps every stamp of its bills.
        amount = day.ex.stampRound ? rupees(amount) : paise(amount);
        // The cap is applied to the amount without its sign, and the sign is put back afterwards.
        // A negative stamp compared with the cap directly would never reach it.
        const Decimal capped = cap == StampCapOf::AllClientsAtOnce
                                   ? CapStampOfTheDay(day, *c, amount.abs(), earlier.value(b.client))
                                   : CapStamp(day, *c, amount.abs(), earlier.value(b.client));
        b.stamp = amount < Decimal() ? -capped : capped;
        b.staxStamp = serviceTax(b.stamp, day.staxStampPer, c->staxStamp);
    }
}

void CalcStampByState(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                      const QString &billType, const CompanySettings &company)
{
    const ChargeDay day = ChargeDay::load(db, billDate, exchange, billType, company);
    const auto groups = LoadTradeGroups(db, billDate, exchange, billType, client, false);
    const auto clients = LoadClientMasters(db, exchange, client.isEmpty() ? QStringList() : QStringList{client});
    const auto earlier = LoadEarlierBills(db, billDate, exchange, billType, client);
    onStoredBills(db, billDate, client, exchange, billType,
                  [&](QList<Bill> &bills) { ApplyStampByState(day, clients, groups, earlier, bills); });
}

qint64 CeilInDb(const Decimal &amount)
{
    const Decimal whole = amount.truncate(0);
    return (whole < amount ? whole + Decimal(1) : whole).toLongLong();
}

// Splits a client's stamp among the bill types so that the parts still add up to the total after
// rounding. In the order futures, futures expiry, options, option expiry, the last type present
// takes the total less the others, and those before it take their own figure. With a total of 21,
// futures of 11 and options of 11, DLYMTM gets 11 and OPTDLY gets 21 - 11 = 10. A type with no
// stamp of its own gets 0.
Decimal StampSummary::partFor(const QString &billType) const
{
    if (billType == kDlyMtm)
        return (futExpiry + option + optExpiry).isZero() ? total : futures;
    if (billType == kDlyExp) {
        if (futExpiry.isZero())
            return Decimal();
        return (option + optExpiry).isZero() ? total - futures : futExpiry;
    }
    if (billType == kOptDly) {
        if (option.isZero())
            return Decimal();
        return optExpiry.isZero() ? total - (futures + futExpiry) : option;
    }
    if (billType == kOptExp)
        return optExpiry.isZero() ? Decimal() : total - (futures + futExpiry + option);
    return Decimal();
}

// Rebuilds the day's stamp summary per client from the imported records of type 30 and 40. Both
// kinds of row live in CUSTAMPFILE, and a null RECORDTYPE marks the summary, so the delete leaves
// the imported records in place. Returns each trading member and client code pair that has no
// client code, once.
QStringList BuildStampSummary(db::Database &db, const QString &exchange, const QDate &stampDate, const QString &client)
{
    QString del = QStringLiteral("DELETE FROM {CUSTAMPFILE} WHERE STAMPDATE = ? AND EXCHANGE = ? AND TYPE = 'E' "
                                 "AND RECORDTYPE IS NULL");
    QVariantList delBinds{stampDate, exchange};
    if (!client.isEmpty()) {
        del += QStringLiteral(" AND CLIENTCODE = ?");
        delBinds.append(client);
    }
    // Removing the old summary first lets a repeated run replace its rows instead of adding a
    // second set.
    db.exec(del, delBinds);

    // A record without a file flag counts as type 01, which also settles its place when the first
    // file type is picked below. A record without an exchange counts as NFO.
    QString sql = QStringLiteral("SELECT CLIENTCODE, TRADINGMEM_CODE, ORGCLIENTCODE, INSTRUMENT_TYPE, EXPIRYDATE, TOTALSTAMP, "
                                 "COALESCE(FILE_FLAG, '01') FROM {CUSTAMPFILE} WHERE STAMPDATE = ? AND RECORDTYPE IN ('30', '40') "
                                 "AND TYPE = 'E' AND COALESCE(EXCHANGE, 'NFO') = ?");
    QVariantList binds{stampDate, exchange};
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND CLIENTCODE = ?");
        binds.append(client);
    }
    // A client named by the day's files of two types (a member's own file
    // and its clearing member's) takes the stamp of one of them, the first
    // type, never both. Within it each code pair of the file (trading member,
    // client) is rounded to whole rupees before the pairs are added. Records
    // the import left without a client code are summarised under an empty
    // client, which no bill takes.
    QMap<QString, QMap<QString, QMap<QString, StampSummary>>> byFileType;
    QStringList unmapped;
    db::Query q = db.query(sql, binds);
    while (q.next()) {
        const QString code = q.text(0).trimmed();
        const Decimal stamp = q.decimal(5);
        const QString fileCode = q.text(1) + QLatin1Char('/') + q.text(2);
        if (code.isEmpty() && !unmapped.contains(fileCode))
            unmapped.append(fileCode);
        // Indexing creates the missing entries, so each client in the map has at least one file
        // type and the call of first() below never meets an empty map.
        StampSummary &s = byFileType[code][q.text(6)][fileCode];
        s.total += stamp;
        const QString instrument = q.text(3);
        if (instrument.startsWith(QLatin1String("FUT"))) {
            // The split by expiry on the stamp date matches the line between DLYEXP and DLYMTM
            // bills.
            if (q.date(4) == stampDate)
                s.futExpiry += stamp;
            else
                s.futures += stamp;
        } else if (instrument.startsWith(QLatin1String("OPT"))) {
            // Options are not split by expiry. Their whole stamp counts as option and 0 is written
            // for option expiry, so partFor gives it to OPTDLY bills.
            s.option += stamp;
        }
    }
    QMap<QString, StampSummary> sums;
    for (auto it = byFileType.constBegin(); it != byFileType.constEnd(); ++it) {
        StampSummary &sum = sums[it.key()];
        // QMap keeps its keys sorted, so the first file type is the one with the lowest flag.
        // Total and parts are rounded separately and can drift apart: 10.50 of futures and 10.50
        // of options become 11 each, while their total stays 21. The subtraction in partFor
        // absorbs the difference.
        for (const StampSummary &group : it->first()) {
            sum.total += rupees(group.total);
            sum.futures += rupees(group.futures);
            sum.option += rupees(group.option);
            sum.futExpiry += rupees(group.futExpiry);
        }
    }
    if (!sums.isEmpty()) {
        db::Database::Prepared insert = db.prepare(QStringLiteral(
            "INSERT INTO {CUSTAMPFILE} (STAMPDATE, TOTALSTAMP, STAMP_FUTURES, STAMP_OPTION, STAMP_FUTEXP, STAMP_OPEXP, "
            "CLIENTCODE, TYPE, EXCHANGE) VALUES (?, ?, ?, ?, ?, ?, ?, 'E', ?)"));
        for (auto it = sums.constBegin(); it != sums.constEnd(); ++it)
            insert.exec({stampDate, QVariant::fromValue(it->total), QVariant::fromValue(it->futures),
                         QVariant::fromValue(it->option), QVariant::fromValue(it->futExpiry),
                         QVariant::fromValue(Decimal()), it.key(), exchange});
    }
    return unmapped;
}

QHash<QString, StampSummary> LoadStampSummary(db::Database &db, const QString &exchange, const QDate &stampDate)
{
    QHash<QString, StampSummary> out;
    db::Query q = db.query(QStringLiteral("SELECT CLIENTCODE, TOTALSTAMP, STAMP_FUTURES, STAMP_OPTION, STAMP_FUTEXP, STAMP_OPEXP "
                                          "FROM {CUSTAMPFILE} WHERE STAMPDATE = ? AND EXCHANGE = ? AND TYPE = 'E' "
                                          "AND RECORDTYPE IS NULL AND CLIENTCODE IS NOT NULL"),
                           {stampDate, exchange});
    // The values fill StampSummary by position, so the columns of the query must stay in the order
    // of its fields.
    while (q.next())
        out.insert(q.text(0), {q.decimal(1), q.decimal(2), q.decimal(3), q.decimal(4), q.decimal(5)});
    return out;
}

// Takes the stamp from the summary instead of working it out from trades: the part for this bill
// type, without its own sign, times the sign of the client's stamp switch. A client missing from
// the summary gets 0, which replaces any earlier stamp.
void ApplyStampFromFile(const ChargeDay &day, const QHash<QString, ClientMaster> &clients,
                        const QHash<QString, StampSummary> &summary, QList<Bill> &bills)
{
    for (Bill &b : bills) {
        const auto c = clients.constFind(b.client);
        if (c == clients.constEnd() || b.stampInTax4())
            continue;
        const auto s = summary.constFind(b.client);
        b.stamp = s == summary.constEnd() ? Decimal() : s->partFor(day.billType).abs() * Decimal(chargeSign(c->stamp, *c));
        b.staxStamp = serviceTax(b.stamp, day.staxStampPer, c->staxStamp);
    }
}

// --- the transaction charge by execution exchange ---

void ApplyTrxnTaxByExch(const ChargeDay &day, const QHash<QString, ClientMaster> &clients,
                        const QMap<QString, ClientGroups> &groups, QList<Bill> &bills)
{
    // Each bill is charged at the rates of the exchanges where its trades were executed, not of
    // the exchange it was billed on, and the results are added into one amount.
    for (Bill &b : bills) {
        const auto c = clients.constFind(b.client);
        if (c == clients.constEnd() || !c->hasFixes || b.trnxInTax4())
            continue;
        struct Turnovers {
            Decimal p, s, sp, p11, irc, irc11;
        };
        QMap<QString, Turnovers> byExchange;
        for (const TradeGroup &g : groups.value(b.client)) {
            if (g.isPosition() || g.priceZero || (day.trnxSymbFlag && g.trnxSymbol))
                continue;
            Turnovers &t = byExchange[g.executedOn()];
            const bool eleven = g.status == QLatin1String("11");
            if (g.isInterestFuture()) {
                t.irc += g.turnover;
                if (eleven)
                    t.irc11 += g.turnover;
            } else {
                t.p += g.turnover;
                if (eleven)
                    t.p11 += g.turnover;
            }
            // The bases for options are all gathered in this pass, because which of them applies
            // is known only once the rate rows of the exchange are read.
            t.s += g.strikeTurnover();
            t.sp += g.turnover + g.strikeTurnover();
        }
        // A bill without trades that count keeps its stored charge, whereas one with trades but a
        // sign of 0 goes on and is set to 0.
        if (byExchange.isEmpty())
            continue;
        const int sign = chargeSign(c->trxn, *c);
        Decimal sum;
        const bool onExpiry = day.ex.turnTaxOnExpiry;
        // Exercise and assignment bills bear no charge unless turnTaxOnExpiry is set. The sum then
        // stays 0 and is still written to the bill.
        if (sign != 0 && !(day.billType == kOptExp && !onExpiry)) {
            for (auto it = byExchange.constBegin(); it != byExchange.constEnd(); ++it) {
                const TaxRateRow *own = day.rates.find(it.key(), QStringLiteral("TRXNTAX"), TaxMasterDay::Level::Client, b.client);
                const TaxRateRow *common = day.rates.find(it.key(), QStringLiteral("TRXNTAX"), TaxMasterDay::Level::Common, QString());
                auto col = [](const TaxRateRow *r, std::optional<Decimal> TaxRateRow::*f) {
                    return r ? r->*f : std::optional<Decimal>();
                };
                // The client's general rate goes before the common futures rate: if the own row
                // has only taxPer and the common row has futPer, the own taxPer is used.
                const auto fut = firstOf({col(own, &TaxRateRow::futPer), col(own, &TaxRateRow::taxPer),
                                          col(common, &TaxRateRow::futPer), col(common, &TaxRateRow::taxPer)});
                const auto opt = firstOf({col(own, &TaxRateRow::optPer), col(own, &TaxRateRow::taxPer),
                                          col(common, &TaxRateRow::optPer), col(common, &TaxRateRow::taxPer)});
                // A missing interest-rate futures rate counts as 0: the rest is still charged.
                const auto irf = firstOf({col(own, &TaxRateRow::futInt), col(own, &TaxRateRow::futPer),
                                          col(common, &TaxRateRow::futInt), col(common, &TaxRateRow::futPer)});
                const Turnovers &t = it.value();
                if (!day.optionBill()) {
                    // Without turnTaxOnExpiry a futures expiry bill is charged on status 11
                    // turnover only. The rates are percentages, so 1000000 at 0.002 adds 20.
                    const bool only11 = day.expiryBill() && !onExpiry;
                    sum += (only11 ? t.p11 : t.p) * fut.value_or(Decimal()) / hundredD();
                    sum += (only11 ? t.irc11 : t.irc) * irf.value_or(Decimal()) / hundredD();
                } else {
                    // The basis comes from the client's row only when its spFlag is filled,
                    // otherwise from the common row. With neither filled the base is 0 and the
                    // options of this exchange add nothing.
                    const QString basis = own && !own->spFlag.trimmed().isEmpty() ? own->valueBasis()
                                          : common && !common->spFlag.trimmed().isEmpty() ? common->valueBasis()
                                                                                         : QString();
                    const Decimal base = basis == QLatin1String("S") ? t.s : basis == QLatin1String("SP") ? t.sp
                                         : basis == QLatin1String("P") ? t.p : Decimal();
                    sum += base * opt.value_or(Decimal()) / hundredD();
                }
            }
        }
        // Rounding once, after all exchanges are added, keeps small amounts: 0.004 and 0.004 make
        // 0.01 together but would each round to 0 alone.
        b.nseTax = paise(sum) * Decimal(sign == 0 ? 0 : sign);
        b.staxTurn = day.staxOnTurnover ? serviceTax(b.nseTax, day.staxTrxnPer, c->staxTurn) : Decimal();
    }
}

void CalcTrxnTaxByExch(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                       const QString &billType, const CompanySettings &company)
{
    const ChargeDay day = ChargeDay::load(db, billDate, exchange, billType, company);
    // The groups are loaded with the same flag that ApplyTrxnTaxByExch tests when it leaves out
    // marked symbols.
    const auto groups = LoadTradeGroups(db, billDate, exchange, billType, client, day.trnxSymbFlag);
    const auto clients = LoadClientMasters(db, exchange, client.isEmpty() ? QStringList() : QStringList{client});
    onStoredBills(db, billDate, client, exchange, billType,
                  [&](QList<Bill> &bills) { ApplyTrxnTaxByExch(day, clients, groups, bills); });
}

// --- the minimum brokerage ---

QHash<QString, Decimal> LoadDayBrokerage(db::Database &db, const QDate &date, const QString &exchange,
                                         const QString &client)
{
    // The sum covers the client's whole day on the exchange, with no condition on the bill type,
    // because the minimum is measured against all of that brokerage. The join limits it to clients
    // with TOT_APPLIED set to Y.
    QString sql = QStringLiteral("SELECT t.CLIENTCODE, SUM(COALESCE(t.TRN_BROK, 0)) FROM {CUTRNMAST} t "
                                 "JOIN {CUPARTYMST} m ON m.PAR_CODE = t.CLIENTCODE AND m.TOT_APPLIED = 'Y' "
                                 "WHERE t.TRADE_DATE = ? AND t.EXCHANGE = ? AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF')");
    QVariantList binds{date, exchange};
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND t.CLIENTCODE = ?");
        binds.append(client);
    }
    sql += QStringLiteral(" GROUP BY t.CLIENTCODE");
    QHash<QString, Decimal> out;
    db::Query q = db.query(sql, binds);
    while (q.next())
        out.insert(q.text(0), q.decimal(1));
    return out;
}

// Raises a client's brokerage of the day to the agreed minimum by a top-up on the bill. Bills
// without turnover, and clients for whom no minimum is found, keep what is stored.
void ApplyMinBrokTopUp(const ChargeDay &day, const QHash<QString, ClientMaster> &clients,
                       const QHash<QString, Decimal> &dayBrokerage, const QHash<QString, EarlierBills> &earlier,
                       QList<Bill> &bills)
{
    for (Bill &b : bills) {
        const auto c = clients.constFind(b.client);
        if (c == clients.constEnd() || !c->hasFixes || !c->totApplied || b.turnover.isZero())
            continue;
        const TaxRateRow *row = day.rates.clientOrCommon(day.exchange, QStringLiteral("TOTMINBROK"), b.client);
        if (!row || !row->taxPer)
            continue;
        // Brokerage of the day and top-ups on earlier bills both count towards the minimum: with a
        // minimum of 100, brokerage of 60 and an earlier top-up of 15, this bill adds 25. Once the
        // minimum is reached the top-up is set to 0, which also clears an older one.
        const Decimal paid = dayBrokerage.value(b.client) + earlier.value(b.client).tot;
        b.tot = *row->taxPer > paid ? paise(*row->taxPer - paid) : Decimal();
    }
}

void CalcMinBrokTopUp(db::Database &db, const QDate &billDate, const QString &client, const QString &exchange,
                      const QString &billType, const CompanySettings &company)
{
    const ChargeDay day = ChargeDay::load(db, billDate, exchange, billType, company);
    const auto clients = LoadClientMasters(db, exchange, client.isEmpty() ? QStringList() : QStringList{client});
    // A client without an entry here counts as having paid 0, so the whole minimum, less earlier
    // top-ups, falls on the bill.
    const auto brokerage = LoadDayBrokerage(db, billDate, exchange, client);
    const auto earlier = LoadEarlierBills(db, billDate, exchange, billType, client);
    onStoredBills(db, billDate, client, exchange, billType,
                  [&](QList<Bill> &bills) { ApplyMinBrokTopUp(day, clients, brokerage, earlier, bills); });
}

} // namespace kovra::charges
