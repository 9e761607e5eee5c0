/*
 * Turns one exchange's trade file of one day into rows of COTRNMAST in two stages, a plan that
 * only reads and an apply that writes. Planning checks the request, lets the layout's reader fill
 * the legs, then drops, completes or refuses each leg against the terminal lists, the earlier legs
 * of the day, the contracts and the clients. The plan is the state the stages share: the question
 * to the operator counts its legs, and applying takes the same plan. Applying holds the day inside
 * one transaction, plans again if another run came between, and then writes the work table, the
 * trade rows, the brokerage and the day's mark in that order.
 */
#include "tradeimport/CommodityImport.h"

#include "brokerage/PerTradeBrokerage.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "core/DateText.h"
#include "common/ExchangeParams.h"
#include "common/Lookups.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "core/SharedFile.h"
#include "db/BulkLoad.h"
#include "tradeimport/CommodityReaders.h"
#include "tradeimport/ImportRun.h"
#include "tradeimport/Readers.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace kovra::tradeimport {

namespace {

// dayTrades() names this table inside its own query and reads back what writeLegs() loads here, so
// both must go on meaning the same table or repeated imports are no longer recognised.
const QString kWorkTable = QStringLiteral("COIMPORTLEGS");

// Builds the refusal and leaves the throw to the caller. It names the same box as the other
// refusals about the trade file.
Refusal lineRefusal(int line, const QString &what)
{
    return Refusal(QStringLiteral("Line %1 of the trade file: %2").arg(line).arg(what), QStringLiteral("Text2"));
}

// Rows without a code are skipped, so a list made only of such rows comes back empty. That matters
// because resolveLegs() takes an empty list as no restriction.
QSet<QString> listOf(db::Database &db, const QString &exchange, const QString &type)
{
    QSet<QString> s;
    auto q = db.query(QStringLiteral("SELECT BRANCHCODE FROM {COBRANCHFILE} WHERE EXCHANGE = ? AND RECORDTYPE = ?"),
                      {exchange, type});
    while (q.next())
        if (!q.text(0).isEmpty())
            s.insert(q.text(0));
    return s;
}

// What makes two trades of a day the same, by the layout's rule: an empty
// order number is empty on both sides of the test (never 0).
struct TradeKey {
    QString tradeNo, orderNo;
    Decimal quantity;
    QString sellTime;
    bool operator==(const TradeKey &o) const
    {
        return tradeNo == o.tradeNo && orderNo == o.orderNo && quantity == o.quantity && sellTime == o.sellTime;
    }
};
// Must use the same fields as operator==, or equal keys could land in different buckets and a
// duplicate would be missed. The quantity's units are 128 bits wide, so both 64-bit halves are
// hashed.
size_t qHash(const TradeKey &k, size_t seed = 0)
{
    const __int128 units = k.quantity.units();
    return qHashMulti(seed, k.tradeNo, k.orderNo, qint64(units), qint64(units >> 64), k.sellTime);
}

// Parts that the layout's rule does not compare stay at their default in every key, so they cannot
// tell two trades apart. Both sides of the comparison, the stored legs and the file's legs, must
// be built through here.
TradeKey sameTradeKey(CommodityRules::Same same, const QString &tradeNo, const QString &orderNo, const Decimal &quantity,
                      const QString &tradeTime)
{
    TradeKey key{tradeNo, orderNo, Decimal(), QString()};
    if (same != CommodityRules::Same::TradeOrder)
        key.quantity = quantity;
    // Only a sell, which has a negative quantity, is told apart by its time. Under this rule two
    // buys alike in numbers and quantity but at 10:15 and 10:20 are one trade, while two such
    // sells are two. Trimming keeps padding from making a difference.
    if (same == CommodityRules::Same::TradeOrderQuantitySellTime && quantity < Decimal())
        key.sellTime = tradeTime.trimmed();
    return key;
}

QString withoutZeros(const QString &digits)
{
    int i = 0;
    // Stops before the last character so that a zero number survives: "0012" gives "12", "000"
    // gives "0", and an empty text stays empty.
    while (i < digits.size() - 1 && digits.at(i) == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

// The legs of the day's earlier imports of the exchange.
QSet<TradeKey> dayTrades(db::Database &db, const CommodityPlan &plan)
{
    // Stored numbers lose their leading zeros here because the legs from the reader have none
    // either. A null order number becomes an empty text, as in a leg whose file gives no order
    // number.
    const CommodityRules &rules = commodityRules(plan.layout);
    QSet<TradeKey> seen;
    auto q = db.query(QStringLiteral("SELECT TRADENO, ORDERNO, TRN_QTY, TRADE_TIME FROM {COIMPORTLEGS} WHERE IMP_EXCHANGE = ? AND IMP_DATE = ?"),
                      {plan.request.exchange, plan.request.tradeDate});
    while (q.next())
        seen.insert(sameTradeKey(rules.same, withoutZeros(q.text(0)), q.isNull(1) ? QString() : withoutZeros(q.text(1)),
                                 q.decimal(2), q.text(3)));
    return seen;
}

struct Contract {
    QString name;
    QDate expiry;
    Decimal lot, multiplier;
};

// The exchange's contracts by name, and by symbol, year and month for the
// files that name no expiry (the earliest expiry of the month first).
struct Contracts {
    QHash<QString, Contract> byName;
    QHash<QString, Contract> byMonth;

    Contracts(db::Database &db, const QString &exchange)
    {
        auto c = db.query(QStringLiteral("SELECT CONTNAME, EXPIRYDATE, MKTLOT, COMULTIPLIER, SYMBOL FROM {COCONTRACTS} "
                                         "WHERE EXCHANGE = ? ORDER BY EXPIRYDATE, CONTNAME"),
                          {exchange});
        while (c.next()) {
            const Contract k{c.text(0), c.date(1), c.decimal(2), c.decimal(3)};
            // insert() replaces, so if a name comes twice the row later in the query's order
            // stays. The month map below does the opposite and keeps the first.
            byName.insert(k.name, k);
            const QString month = monthKey(c.text(4), k.expiry.year(), k.expiry.month());
            // The query sorts by expiry, so the first contract met for a month is its earliest:
            // with expiries on the 15th and the 28th, the 15th is kept. Changing the sort order
            // would change which contract such files get. A contract without a valid expiry can be
            // found by name only.
            if (k.expiry.isValid() && !byMonth.contains(month))
                byMonth.insert(month, k);
        }
    }
    // Filling and searching both go through this key, so the case of the symbol does not matter:
    // "abc" in March 2025 gives "ABC|2025|3". The name lookup, in contrast, compares the case as
    // it stands.
    static QString monthKey(const QString &symbol, int year, int month)
    {
        return symbol.toUpper() + QLatin1Char('|') + QString::number(year) + QLatin1Char('|') + QString::number(month);
    }
    // The leg's contract; the expiry and name filled in for a file that names the month only.
    const Contract *find(CommodityLeg &leg) const
    {
        // Month 0 means the file gave the expiry itself, so the leg is looked up by its security
        // name and left unchanged. The pointer returned on either path points into this object's
        // maps and is good only while they live unchanged.
        if (leg.expiryMonth == 0) {
            const auto it = byName.constFind(leg.securityName);
            return it == byName.constEnd() ? nullptr : &*it;
        }
        const auto it = byMonth.constFind(monthKey(leg.symbol, leg.expiryYear, leg.expiryMonth));
        if (it == byMonth.constEnd())
            return nullptr;
        leg.expiry = it->expiry;
        leg.securityName = it->name;
        return &*it;
    }
};

// The terminal master's mappings of the exchange (user id: client, pro client).
QHash<QString, QPair<QString, QString>> terminals(db::Database &db, const QString &exchange)
{
    QHash<QString, QPair<QString, QString>> out;
    auto t = db.query(QStringLiteral("SELECT BRANCHCODE, CLIENTID, PROCLIENT FROM {COBRANCHFILE} "
                                     "WHERE EXCHANGE = ? AND RECORDTYPE IS NULL"),
                      {exchange});
    while (t.next()) {
        // Two rows would leave the client of the user id open, so the import stops even if both
        // rows agree or the file has no trade of that user id.
        if (out.contains(t.text(0)))
            throw Refusal(QStringLiteral("Duplicate Entry Exist in Data! User id %1 has two terminal rows on %2").arg(t.text(0), exchange));
        out.insert(t.text(0), {t.text(1), t.text(2)});
    }
    return out;
}

// Besides the extra pair, a trade is pro when the file gives the member's own id as the client id.
// The test for an empty member id keeps a leg with both fields empty from passing as pro.
bool isProTrade(const CommodityLeg &leg, const CommodityPlan &plan)
{
    const CommodityImportRequest &r = plan.request;
    if (!leg.tmid.isEmpty() && leg.orgClientId == leg.tmid)
        return true;
    return commodityRules(plan.layout).extraProPair && !r.extraProTmId.isEmpty() && leg.tmid == r.extraProTmId
           && leg.orgClientId == r.extraProClientId;
}

// The client of a leg: the terminal's client, else the file's client id as
// the basis reads it; a pro trade the terminal's pro client, else the pro
// code. The file's client ids are looked up once each: on the actual basis
// all together, before the legs are gone through.
class ClientsOfLegs {
public:
    ClientsOfLegs(db::Database &db, const CommodityPlan &plan) : m_db(db), m_plan(plan), m_terminals(terminals(db, plan.request.exchange)) {}

    // The ids that clientOf() will look up among the legs that `takes`.
    template <typename Takes>
    void lookUpAll(Takes takes)
    {
        // On the short basis nothing is fetched ahead; clientOf() then asks for each id when it
        // first meets it.
        if (m_plan.request.shortBasis)
            return;
        QSet<QString> ids;
        // These tests mirror the order in clientOf(): an id is looked up only if neither the pro
        // rule nor the terminal settles the client. If the two drift apart, results stay the same
        // but ids are fetched needlessly or one at a time.
        for (const CommodityLeg &leg : m_plan.legs)
            if (takes(leg) && byTerminal(leg).isEmpty() && !isProTrade(leg, m_plan))
                ids.insert(leg.orgClientId);
        const QSet<QString> clients = ExistingClients(m_db, ids);
        // An unknown id is stored with an empty client, so clientOf() finds an answer and does not
        // query for it again.
        for (const QString &id : ids)
            m_byClientId.insert(id, clients.contains(id) ? id : QString());
    }

    // An empty result means that no client was found, and resolveLegs() refuses the line.
    QString clientOf(const CommodityLeg &leg)
    {
        const CommodityImportRequest &r = m_plan.request;
        if (isProTrade(leg, m_plan)) {
            const auto terminal = m_terminals.constFind(leg.userId);
            // The terminal's ordinary client is not used for a pro trade. With a terminal row that
            // has client C1 and no pro client, a pro trade goes to the request's pro code, not to
            // C1.
            return terminal != m_terminals.constEnd() && !terminal->second.isEmpty() ? terminal->second : r.proCode;
        }
        if (const QString client = byTerminal(leg); !client.isEmpty())
            return client;
        const auto known = m_byClientId.constFind(leg.orgClientId);
        if (known != m_byClientId.constEnd())
            return *known;
        QString client;
        if (r.shortBasis)
            client = m_db.scalarSingle(QStringLiteral("SELECT PARTY_CD FROM {CUPARTYMST_FIXES} WHERE EXCHANGE = ? AND SHORTCODE = ?"),
                                       {r.exchange, leg.orgClientId})
                         .toString();
        else if (ClientExists(m_db, leg.orgClientId))
            client = leg.orgClientId;
        // Misses are kept too, so each id costs one lookup at most.
        m_byClientId.insert(leg.orgClientId, client);
        return client;
    }

private:
    // Gives an empty text both for a user id without a terminal row and for a row without a
    // client; in both cases the file's client id decides.
    QString byTerminal(const CommodityLeg &leg) const
    {
        const auto terminal = m_terminals.constFind(leg.userId);
        return terminal != m_terminals.constEnd() ? terminal->first : QString();
    }

    // The database and the plan are held by reference, so both must outlive this object.
    // resolveLegs() rearranges the plan's legs while it is in use, which works because clientOf()
    // reads just the leg it is given and the plan's request and layout.
    db::Database &m_db;
    const CommodityPlan &m_plan;
    const QHash<QString, QPair<QString, QString>> m_terminals;
    QHash<QString, QString> m_byClientId;
};

// The terminal lists, the day's legs, the contracts and the clients. The
// legs kept close up in place, in file order.
void resolveLegs(db::Database &db, CommodityPlan &plan)
{
    const CommodityImportRequest &r = plan.request;
    const CommodityRules &rules = commodityRules(plan.layout);
    const QSet<QString> allowedUsers = listOf(db, r.exchange, QStringLiteral("A"));
    const QSet<QString> allowedClients = rules.clientList ? listOf(db, r.exchange, QStringLiteral("V")) : QSet<QString>();
    // An empty list lets everything through. The client list is compared with the id in the file,
    // before any mapping to a client code.
    const auto listed = [&](const CommodityLeg &leg) {
        return (allowedUsers.isEmpty() || allowedUsers.contains(leg.userId))
               && (allowedClients.isEmpty() || allowedClients.contains(leg.orgClientId));
    };
    // Starts with the legs stored by earlier runs and then takes in each new leg of this file, so
    // a trade repeated within the file counts as a duplicate as well.
    QSet<TradeKey> seen = dayTrades(db, plan);
    seen.reserve(seen.size() + plan.legs.size());
    const Contracts contracts(db, r.exchange);
    ClientsOfLegs clients(db, plan);
    // Has to come before the loop, which moves legs out of their places. It may look up ids of
    // legs that are dropped later; an unknown id among them does no harm, since a missing client
    // is refused in the loop only.
    clients.lookUpAll(listed);

    qsizetype kept = 0;
    QStringList missing;
    for (qsizetype i = 0; i < plan.legs.size(); ++i) {
        CommodityLeg &leg = plan.legs[i];
        // Tested first, so a line of another terminal cannot stop the import through a contract or
        // client that is not known here.
        if (!listed(leg)) {
            ++plan.filtered;
            continue;
        }
        const Contract *contract = contracts.find(leg);
        if (!contract) {
            if (leg.expiryMonth != 0)
                throw Refusal(QStringLiteral("Contract Master Not Updated! No contract of %1 expires in %2-%3 (line %4)")
                                  .arg(leg.symbol)
                                  .arg(leg.expiryMonth, 2, 10, QLatin1Char('0'))
                                  .arg(leg.expiryYear)
                                  .arg(leg.line),
                              QString(), QStringLiteral("Validate"));
            // Goes on to the next leg so that one refusal can list all the names that are missing.
            // A line without a client, or a month without a contract, still throws at once and
            // comes ahead of that list.
            missing << QStringLiteral("%1 (line %2)").arg(leg.securityName).arg(leg.line);
            continue;
        }
        // The duplicate test stands before the client lookup, so a trade imported earlier is
        // skipped even if its client can no longer be found.
        TradeKey key = sameTradeKey(rules.same, leg.tradeNo, leg.orderNo, leg.quantity, leg.tradeTime);
        if (seen.contains(key)) {
            ++plan.duplicates;
            continue;
        }
        seen.insert(std::move(key));
        leg.lotSize = contract->lot;
        leg.multiplier = contract->multiplier;
        leg.clientCode = clients.clientOf(leg);
        if (leg.clientCode.isEmpty())
            throw lineRefusal(leg.line, QStringLiteral("no client has the code \"%1\"").arg(leg.orgClientId));
        // kept never runs ahead of i, so a leg moves only into a place already dealt with. Of five
        // legs with the second filtered and the fourth a duplicate, the first, third and fifth end
        // up in places 0, 1 and 2. The test avoids moving a leg onto itself.
        if (kept != i)
            plan.legs[kept] = std::move(leg);
        ++kept;
    }
    if (!missing.isEmpty())
        throw Refusal(QStringLiteral("Trade Import is Cancelled,Some Contracts are Missing. Import Contract Master then Import Trade File Again\n")
                          + missing.join(QLatin1Char('\n')),
                      QString(), QStringLiteral("Message"));
    // Cuts off the places behind the last kept leg, which hold dropped or moved-out legs.
    plan.legs.resize(kept);
}

// The quantities of a leg: TRN_QTY in units, UNIT in lots.
Decimal unitsOf(const CommodityLeg &leg, bool inLots) { return inLots ? leg.quantity * leg.lotSize : leg.quantity; }
Decimal lotsOf(const CommodityLeg &leg, bool inLots)
{
    // A zero lot size cannot be divided by, so the quantity then stands for the lots as it is.
    if (inLots || leg.lotSize.isZero())
        return leg.quantity;
    // Halves go to the even lot and the sign is kept: 250 units in lots of 100 are 2.5 and give 2,
    // while -350 units are -3.5 and give -4.
    return (leg.quantity / leg.lotSize).roundHalfEven(0);
}

// A number as the load takes it cheapest: through its short form where it
// has one (a whole number goes as an integer), the same value either way.
void number(db::BulkLoad &load, const Decimal &value)
{
    if (const auto fixed = FixedDecimal::fromDecimal(value))
        load.number(*fixed);
    else
        load.number(value);
}

void writeLegs(db::Database &db, const CommodityPlan &plan)
{
    const CommodityImportRequest &r = plan.request;
    const bool inLots = commodityRules(plan.layout).inLots;
    // Values go in by position, so the calls in the loop must follow this column list one for one.
    // Adding or moving a column means changing both.
    db::BulkLoad load(db, kWorkTable,
                      {"IMP_EXCHANGE", "IMP_DATE", "TRADENO", "ORDERNO", "TRADE_DATE", "TRADE_TIME", "INSTRUMENT_TYPE",
                       "SYMBOL", "EXPIRYDATE", "STRIKEPRICE", "OPTIONTYPE", "SECURITYNAME", "TRADEPRICE", "TRN_QTY", "UNIT",
                       "MULTIPLIER", "BUYSELLIND", "TRADESTATUS", "BRANCHID", "USERID", "ORGCLIENTID", "TMID", "CLIENTCODE",
                       "EXCHANGE", "IMP_FLAG"},
                      db::BulkLoad::Mode::Grouped);
    for (const CommodityLeg &leg : plan.legs) {
        load.beginRow(leg.line);
        load.text(r.exchange);
        // IMP_DATE is the requested day, the one dayTrades() selects by; the leg's own date goes
        // into TRADE_DATE.
        load.date(r.tradeDate);
        load.text(leg.tradeNo);
        load.text(leg.orderNo);
        load.date(leg.tradeDate);
        load.text(leg.tradeTime);
        load.text(leg.instrumentType);
        load.text(leg.symbol);
        load.date(leg.expiry);
        number(load, leg.strike);
        load.text(leg.optionType);
        load.text(leg.securityName);
        number(load, leg.price);
        number(load, unitsOf(leg, inLots));
        number(load, lotsOf(leg, inLots));
        number(load, leg.multiplier);
        load.text(leg.buySell);
        load.text(leg.tradeStatus);
        load.text(leg.branchId);
        load.text(leg.userId);
        load.text(leg.orgClientId);
        load.text(leg.tmid);
        load.text(leg.clientCode);
        load.text(r.exchange);
        load.text(QStringLiteral("Y"));
    }
    load.finish();
}

// The exchange-side row's buy/sell mark: the other side's.
QString otherSide(const QString &mark)
{
    // Any mark other than "1" or "2" has no opposite and gives an empty one.
    if (mark == QLatin1String("1"))
        return QStringLiteral("2");
    if (mark == QLatin1String("2"))
        return QStringLiteral("1");
    return QString();
}

// The client rows and, opposite each, the exchange-side row.
void writeTrades(db::Database &db, const CommodityPlan &plan)
{
    const CommodityImportRequest &r = plan.request;
    const CommodityRules &rules = commodityRules(plan.layout);
    // Reserves two serials for each leg: 100 legs take 200, and the leg at index i gets first + 2i
    // for its client row and the next number for its exchange-side row.
    const auto serials = db.nextSequenceSpan(2 * plan.legs.size());
    qint64 serial = serials.first;
    db::BulkLoad load(db, QStringLiteral("COTRNMAST"),
                      {"TRN_SLNO", "TRADENO", "TRADE_DATE", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "STRIKEPRICE",
                       "OPTIONTYPE", "TRADEPRICE", "NETPRICE", "TRADE_TIME", "TRN_QTY", "UNIT", "MULTIPLIER", "BRANCHID", "USERID",
                       "ORDERNO", "ORGCLIENTID", "TMID", "BUYSELLIND", "CLIENTCODE", "SECURITYNAME", "BOOKTYPE", "BOOKTYPENAME",
                       "MKT_TYPE", "OPENCLOSFLAG", "EXCHANGE", "TRADESTATUS", "BROKFLAG", "TRN_BROK", "BROKROUND", "IMP_FLAG"},
                      db::BulkLoad::Mode::Staged);
    for (const CommodityLeg &leg : plan.legs) {
        const Decimal qty = unitsOf(leg, rules.inLots);
        for (int side = 0; side < 2; ++side) {
            load.beginRow(leg.line);
            load.integer(serial++);
            load.text(leg.tradeNo);
            load.date(leg.tradeDate);
            load.text(leg.instrumentType);
            load.text(leg.symbol);
            load.date(leg.expiry);
            number(load, leg.strike);
            load.text(leg.optionType);
            number(load, leg.price);
            number(load, leg.price);
            load.text(leg.tradeTime);
            // The exchange-side row takes the opposite quantity, so the two rows of a trade add up
            // to zero: 500 units for the client stand against -500.
            number(load, side == 0 ? qty : Decimal() - qty);
            number(load, lotsOf(leg, rules.inLots));
            number(load, leg.multiplier);
            load.text(leg.branchId);
            load.text(leg.userId);
            load.text(leg.orderNo);
            load.text(leg.orgClientId);
            load.text(leg.tmid);
            // A layout that does not keep the side in trades leaves the mark empty on both rows,
            // though the work table still receives the leg's own mark.
            load.text(!rules.sideInTrades ? QString() : side == 0 ? leg.buySell : otherSide(leg.buySell));
            load.text(side == 0 ? leg.clientCode : r.exchangeCode);
            load.text(leg.securityName);
            load.text(QStringLiteral("RL"));
            load.text(QStringLiteral("RL"));
            load.text(QStringLiteral("01"));
            load.text(QStringLiteral("OPEN"));
            load.text(r.exchange);
            load.text(leg.tradeStatus);
            load.text(QStringLiteral("NN"));
            number(load, Decimal());
            number(load, Decimal());
            load.text(QStringLiteral("Y"));
        }
    }
    load.finish();
}

// Works on COTRNMAST, so it has to follow writeTrades(). Each call names a client, a day and an
// exchange, not the rows of this run.
qint64 priceClients(db::Database &db, const CommodityPlan &plan)
{
    if (!plan.request.calculateBrokerage)
        return 0;
    QStringList clients;
    // Keeps each client once, in the order of first appearance.
    for (const CommodityLeg &leg : plan.legs)
        if (!clients.contains(leg.clientCode))
            clients << leg.clientCode;
    clients << plan.request.exchangeCode;
    qint64 n = 0;
    for (const QString &c : clients)
        n += brokerage::ImportBrokerage(db, QStringLiteral("COTRNMAST"), c, plan.request.tradeDate, plan.request.exchange);
    return n;
}

// Looks at all trades of the exchange on that day, not just those of this import, so one older
// trade without a client keeps the day unmarked. The import itself still goes through and the
// result reports false.
bool markDay(db::Database &db, const CommodityImportRequest &r)
{
    if (db.exists(QStringLiteral("SELECT 1 FROM {COTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? AND CLIENTCODE IS NULL"),
                  {r.tradeDate, r.exchange}))
        return false;
    // The row of the day may not exist yet; it is inserted only when the update touches none,
    // which leaves the other columns of an existing row alone.
    if (db.exec(QStringLiteral("UPDATE {DAYTASK} SET TRDIMP = 'OK' WHERE EXCHANGE = ? AND DDATE = ?"), {r.exchange, r.tradeDate}) == 0)
        db.exec(QStringLiteral("INSERT INTO {DAYTASK} (EXCHANGE, DDATE, TRDIMP) VALUES (?, ?, 'OK')"), {r.exchange, r.tradeDate});
    return true;
}

} // namespace

std::optional<QString> commodityTradeFileName(const QString &exchange, CommodityFileType type, const QDate &date,
                                              const QString &folder, const QString &memberId)
{
    // For 5 March 2025 and member 01234 the NCDEX CSV name ends in "01234_05032025.CSV", day
    // first, while MCX gives "TRD20250305.CSV" and "0305TRD.TXT". The NEAT type has no default
    // name.
    const QString at = folder + QLatin1Char('\\');
    if (exchange == QLatin1String("NCDEX") && type == CommodityFileType::Csv)
        return at + exchange + QStringLiteral("_TR01_") + memberId + QLatin1Char('_') + date.toString(QStringLiteral("ddMMyyyy"))
               + QStringLiteral(".CSV");
    if (exchange == QLatin1String("NCDEX") && type == CommodityFileType::Text)
        return at + QStringLiteral("TRADECOM.TXT");
    if (exchange == QLatin1String("MCX") && type == CommodityFileType::Csv)
        return at + QStringLiteral("TRD") + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".CSV");
    if (exchange == QLatin1String("MCX") && type == CommodityFileType::Text)
        return at + date.toString(QStringLiteral("MMdd")) + QStringLiteral("TRD.TXT");
    return std::nullopt;
}

std::optional<CommodityDefaults> commodityDefaults(db::Database &db, const QString &exchange)
{
    auto q = db.query(QStringLiteral("SELECT COMCMID, PROCODE, DEFTRADETYPE, DEFTRADEIMPORTBASIS, NSETRDID FROM {CUPARA} "
                                     "WHERE EXCHANGE = ?"),
                      {exchange});
    if (!q.next())
        return std::nullopt;
    CommodityDefaults d;
    d.exchangeCode = q.text(0);
    d.proCode = q.text(1);
    // Any other value leaves the field unset, so the caller can tell a missing default from a
    // chosen one. The basis below works the same way.
    if (q.text(2) == QLatin1String("C"))
        d.fileType = CommodityFileType::Csv;
    else if (q.text(2) == QLatin1String("T"))
        d.fileType = CommodityFileType::Text;
    if (q.text(3) == QLatin1String("S") || q.text(3) == QLatin1String("A"))
        d.shortBasis = q.text(3) == QLatin1String("S");
    d.memberId = q.text(4);
    d.folder = GetImportFolder(db, exchange);
    return d;
}

QStringList commodityUserIds(db::Database &db)
{
    // No exchange is asked for, so the ids of all exchanges come together. The table also holds
    // the list rows that listOf() reads, and DISTINCT shows an id with several rows once.
    return db.texts(QStringLiteral("SELECT DISTINCT BRANCHCODE FROM {COBRANCHFILE} WHERE BRANCHCODE IS NOT NULL ORDER BY BRANCHCODE"));
}

qint64 wholeLots(const Decimal &lots) { return lots.roundHalfEven(0).toLongLong(); }

CommodityPlan planCommodityImport(db::Database &db, const CommodityImportRequest &request)
{
    // Both codes must be existing clients even if the file turns out to hold no pro trade, since
    // writing relies on them. The pro code is checked first.
    for (const auto &[code, box] : {std::pair{request.proCode, "Text4"}, std::pair{request.exchangeCode, "Text5"}})
        if (code.isEmpty() || !ClientExists(db, code))
            throw Refusal(QStringLiteral("Invalid Client Code!"), QString::fromLatin1(box));
    if (!request.tradeDate.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    if (IsTradeLocked(db, request.tradeDate, request.loginUser, request.exchange))
        throw Refusal(DataLockedMessage, QString(), QStringLiteral("Validate"), Messages::Icon::Critical);
    // May be empty for this exchange and type. That is refused only after the checks of the file
    // name and the file, so until then each use of the layout tests it first.
    const auto layout = commodityLayout(request.exchange, request.fileType, request.bulkLoad);
    if (request.fileName.isEmpty() && layout && commodityRules(*layout).asksForTheFile)
        throw Refusal(QStringLiteral("Specify the file to import."), QStringLiteral("Text2"), QStringLiteral("Information"));
    if (request.fileName.isEmpty())
        throw Refusal(QStringLiteral("Missing or Invalid Trade File!"), QStringLiteral("Text2"));
    if (auto refusal = fileToReadRefusal(request.fileName, layout ? commodityRules(*layout).missingFile()
                                                                  : MissingFileWords(QStringLiteral("Missing or Invalid Trade File!"))))
        throw Refusal(refusal->text(nothingImported()), QStringLiteral("Text2"));
    if (!layout)
        throw Refusal(QStringLiteral("No trade file of the exchange \"%1\" is read by this import").arg(request.exchange),
                      QStringLiteral("Combo1"));
    CommodityPlan plan;
    plan.request = request;
    plan.layout = *layout;
    // Counted before the file and the masters are read. A run that finishes during the reading
    // then makes the count in applyCommodityImport() higher and forces a new plan; counted
    // afterwards, it could pass unnoticed although its legs were missing from the duplicate test.
    plan.dayRuns = DayRunsSoFar(db, DayRun::TradeImport, request.exchange, request.tradeDate);
    // Without a parameter row the reader gets an empty member id.
    readCommodityFile(request, *layout, commodityDefaults(db, request.exchange).value_or(CommodityDefaults{}).memberId, plan);
    resolveLegs(db, plan);
    plan.fileWriter = anotherWriterOf(request.fileName);
    return plan;
}

CommodityResult applyCommodityImport(db::Database &db, const CommodityPlan &plan)
{
    const CommodityImportRequest &r = plan.request;
    // The commit is the last step, so a refusal thrown anywhere below leaves nothing of the import
    // committed.
    db::Transaction tx(db);
    // Another run of the day in between: the plan is made again and must
    // come to the same trades; else the operator is told who ran it.
    const DayTaken taken = TakeDay(db, DayRun::TradeImport, r.exchange, r.tradeDate, r.loginUser);
    // What is booked is what the question counted: the file changed since
    // is refused, whether or not another run came between.
    const QString what = QStringLiteral("trade file");
    refuseIfChangedSinceQuestion(what, r.fileName, plan.fileRead, QStringLiteral("Text2"));
    // Declared outside the branch because write may point to it until the end of the function.
    CommodityPlan again;
    const CommodityPlan *write = &plan;
    if (taken.runsBefore > plan.dayRuns) {
        again = planCommodityImport(db, r);
        // Planning again has read the file a second time, so that reading must also match the one
        // the operator was asked about.
        if (const QString changed = fileChangedText(what, r.fileName, plan.fileRead, again.fileRead); !changed.isEmpty())
            throw Refusal(changed, QStringLiteral("Text2"), QStringLiteral("Message"));
        // Compares the two counts. If the other run took the same file of 120 trades, the new plan
        // has 0 legs and 120 duplicates instead of 120 and 0, and is refused; if it took other
        // trades, the counts agree and the import goes on.
        if (again.legs.size() != plan.legs.size() || again.duplicates != plan.duplicates)
            throw Refusal(QStringLiteral("Another import of %1 %2 ran meanwhile, by %3. Import the file again.")
                              .arg(r.exchange, r.tradeDate.toString(QStringLiteral("dd-MM-yyyy")),
                                   DateText::whoAndWhen(taken.lastUser, taken.lastRun)));
        write = &again;
    }
    CommodityResult result;
    // With no legs left, nothing is loaded or priced and the counts stay 0, but the day is still
    // checked and marked below.
    if (!write->legs.isEmpty()) {
        writeLegs(db, *write);
        writeTrades(db, *write);
        result.clientRows = write->legs.size();
        result.exchangeRows = write->legs.size();
        result.priced = priceClients(db, *write);
    }
    // Runs after the load and in the same transaction, so the test for trades without a client
    // covers the rows just written.
    result.dayMarked = markDay(db, r);
    tx.commit();
    return result;
}

QString commodityImportQuestion(const CommodityPlan &plan)
{
    // Counts only the legs that will be written; duplicates and filtered lines appear first in the
    // closing message.
    QString text = QStringLiteral("Import %1 trades of %2 %3?")
                       .arg(plan.legs.size())
                       .arg(plan.request.exchange, plan.request.tradeDate.toString(QStringLiteral("dd-MM-yyyy")));
    if (!plan.fileWriter.isEmpty())
        text += QLatin1Char('\n') + plan.fileWriter;
    return text;
}

QString commodityImportDone(const CommodityPlan &plan, const CommodityResult &result)
{
    // The duplicates come from the plan the operator saw. They also hold for a plan made again,
    // because a different count is refused before anything is written.
    return QStringLiteral("Trade Imported Successfully\n%1 trades imported, %2 exchange-side rows, %3 already imported, "
                          "%4 of other terminals or clients, %5 trades priced")
        .arg(result.clientRows)
        .arg(result.exchangeRows)
        .arg(plan.duplicates)
        .arg(plan.filtered)
        .arg(result.priced);
}

} // namespace kovra::tradeimport
