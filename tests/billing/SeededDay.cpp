#include "SeededDay.h"

#include "../../bench/BillingDays.h"
#include "TestDb.h"

#include "db/BulkLoad.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QRandomGenerator>

#include <cmath>

namespace kovra::test {

namespace {

Decimal dec(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }

// `units` of 10^-places.
Decimal scaled(qint64 units, int places)
{
    static const qint64 powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    return Decimal(units) / Decimal(powers[places]);
}

struct Contract {
    const char *instrument, *symbol;
    QDate expiry;
    const char *optionType, *strike, *base;
    bool cross;

    QString name() const
    {
        return QString::fromLatin1(instrument) + QString::fromLatin1(symbol) + expiry.toString(QStringLiteral("ddMMMyyyy")).toUpper();
    }
    bool option() const { return qstrcmp(instrument, "OPTCUR") == 0; }
};

const QDate kMonth(2025, 6, 26);

// The day's contracts. The pound future is the one whose price jumps on the
// heavier days, at the day's large multiplier.
const QList<Contract> &contracts()
{
    static const QList<Contract> list = {
        {"FUTCUR", "USDINR", kMonth, "FX", "0", "83.4500", false},
        {"FUTCUR", "EURINR", kSeededDay, "FX", "0", "90.1200", false},
        {"FUTCUR", "GBPINR", kMonth, "FX", "0", "106.3000", false},
        {"FUTCUR", "JPYINR", kMonth, "FX", "0", "57.8100", false},
        {"FUTCUR", "EURUSD", kMonth, "FX", "0", "1.0832", true},
        {"FUTCUR", "GBPUSD", kMonth, "FX", "0", "1.2710", true},
        {"FUTCUR", "USDJPY", kMonth, "FX", "0", "151.2500", true},
        {"OPTCUR", "USDINR", kMonth, "CE", "83.5", "0.3100", false},
        {"OPTCUR", "USDINR", kMonth, "PE", "83", "0.1800", false},
        {"OPTCUR", "USDINR", kSeededDay, "CE", "83.25", "0.2500", false},
        {"OPTCUR", "USDINR", kSeededDay, "PE", "83.75", "0.2200", false},
    };
    return list;
}
constexpr int kHeavy = 2;

// What each scale of day holds: the most lots a trade has, the clients in the
// heavy contract (at least, and how many more at most), its multiplier, and
// its price's move on the day in ten-thousandths (from, and how much more).
struct ScaleOfDay {
    int maxLots, heavyClients, moreHeavy;
    qint64 multiplier, jumpFrom, jumpReach;
};

const ScaleOfDay &scaleOf(DayShape::Scale scale)
{
    static const ScaleOfDay scales[] = {
        {20, 0, 0, 1, 0, 1},             // lakhs
        {500, 1, 1, 10, 100, 200},       // crores
        {5000, 1, 2, 100, 500, 500},     // hundreds of crores: past 2^30
        {5000, 2, 2, 10000, 2500, 1000}, // past 2^40
        {5000, 1, 2, 1000, 2500, 1000},  // lines past fifteen digits: 10^11 rupees, up to 10^14 by the multiplier
        {5000, 2, 2, 100, 2500, 1000},   // a client's day past fifteen digits: lines of 10^10
        {5000, 2, 2, 100, 2500, 1000},   // the balance brought forward past fifteen digits
    };
    static_assert(std::size(scales) == DayShape::kScales);
    return scales[int(scale)];
}

// The day's reference rates of the cross pairs: the rupee rate of the quote currency.
const char *dayRate(const char *symbol)
{
    return qstrcmp(symbol, "USDJPY") == 0 ? "0.5518" : "83.4512";
}

class DayWriter {
public:
    DayWriter(db::Database &db, const DayShape &shape) : m_db(db), m_shape(shape), m_rnd(shape.seed) {}

    void write()
    {
        bench::setUpBillingCompany(m_db, m_shape.clients, "FUTPER", "0.0035", "0.0002");
        for (const auto &[type, rate] : {std::pair{"TRXNTAX", "0.05"}, std::pair{"STAMP", "0.003"}, std::pair{"TAX1", "0.0001"}})
            m_db.exec(QStringLiteral("UPDATE {TAXMASTER} SET OPTPER = ? WHERE TAXTYPE = ?"), {dec(rate).toVariant(), QString::fromLatin1(type)});
        // the bills' detail lines count in the trial balance under the difference account
        m_db.exec(QStringLiteral("UPDATE {CUPARA} SET COMPANY = ?, SHDIFFACCOUNT = 'DIFF01'"), {kSeededCompany});
        // the clients' group is the one whose balances bear interest
        m_db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCODE = 'Sundry Debtors/Creditors', GROUPLEVEL1 = 'Sundry Debtors'"));
        const QList<std::pair<const char *, const char *>> accounts{
            {"STAX", "Duties & Taxes"},     {"TRXN", "Duties & Taxes"},     {"STAMPDT", "Duties & Taxes"},
            {"SEBIFEE", "Duties & Taxes"},  {"STXSTAMP", "Duties & Taxes"}, {"STXSEBI", "Duties & Taxes"},
            {"BROK", "Brokerage Income"},   {"BROK2", "Brokerage Income"},  {"CLGBANK", "Bank Accounts"},
            {"DIFF01", "Bill Differences"}, {"CGST-27", "Duties & Taxes"},  {"SGST-27", "Duties & Taxes"},
            {"IGST-29", "Duties & Taxes"},  {"CGST", "Duties & Taxes"},     {"SGST", "Duties & Taxes"},
            {"IGST", "Duties & Taxes"},     {"UTT", "Duties & Taxes"}};
        for (const auto &[account, group] : accounts)
            m_db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, GROUPCODE, GROUPLEVEL1) VALUES (?, ?, ?, ?)"),
                      {QString::fromLatin1(account), QString::fromLatin1(account),
                       qstrcmp(group, "Brokerage Income") == 0 ? QStringLiteral("Income") : QStringLiteral("Current Liabilities"),
                       QString::fromLatin1(group)});
        for (const char *symbol : {"EURUSD", "GBPUSD", "USDJPY"})
            m_db.exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, ?, ?)"),
                      {kSeededDay, QString::fromLatin1(symbol), dec(dayRate(symbol)).toVariant()});
        writeContracts();
        writeTrades();
        if (m_shape.receipts())
            writeReceipts();
        test::copyDayToCommodity(m_db);
    }

private:
    Decimal multiplierOf(int contract) const { return contract == kHeavy && m_shape.heavyClients > 0 ? m_shape.heavyMultiplier : Decimal(1); }

    // Friday's and Monday's closing prices at four places, the pound's
    // jumping on the heavier days; the dollar's settlement price for the
    // options that expire.
    void writeContracts()
    {
        db::BulkLoad cont(m_db, QStringLiteral("CUCONTRACTS"), {QStringLiteral("EXCHANGE"), QStringLiteral("INSTRUMENT_TYPE"),
                                                                QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"),
                                                                QStringLiteral("CONTNAME"), QStringLiteral("MKTLOT"),
                                                                QStringLiteral("COMULTIPLIER")});
        db::BulkLoad prices(m_db, QStringLiteral("CUDAILYPRICE"),
                            {QStringLiteral("WDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CONTNAME"), QStringLiteral("EXPIRYDATE"),
                             QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE"), QStringLiteral("CLOSPRICE")});
        const Decimal tick = scaled(1, 4);
        int line = 0;
        QStringList named;
        for (int c = 0; c < contracts().size(); ++c) {
            const Contract &k = contracts().at(c);
            if (!named.contains(k.name())) {
                named << k.name();
                cont.beginRow(++line);
                cont.text(u"NSE");
                cont.text(QString::fromLatin1(k.instrument));
                cont.text(QString::fromLatin1(k.symbol));
                cont.date(k.expiry);
                cont.text(k.name());
                cont.number(Decimal(1000));
                cont.number(multiplierOf(c));
            }
            const Decimal base = dec(k.base);
            const Decimal spread = k.option() ? Decimal(300) : k.cross ? Decimal(50) : Decimal(900);
            Decimal friday = base + tick * (Decimal(int(m_rnd.bounded(2 * spread.toLongLong() + 1))) - spread);
            if (friday <= Decimal())
                friday = tick;
            Decimal monday = friday + tick * (Decimal(int(m_rnd.bounded(2 * spread.toLongLong() + 1))) - spread);
            if (c == kHeavy && m_shape.heavyClients > 0)
                monday = (friday * (Decimal(1) + jump())).roundHalfAway(4);
            if (monday <= Decimal())
                monday = tick;
            m_close.append(friday);
            m_close.append(monday);
            for (const auto &[date, close] : {std::pair{kSeededPrevious, friday}, std::pair{kSeededDay, monday}}) {
                prices.beginRow(++line);
                prices.date(date);
                prices.text(u"NSE");
                prices.text(k.name());
                prices.date(k.expiry);
                prices.number(dec(k.strike));
                prices.text(QString::fromLatin1(k.optionType));
                prices.number(close);
            }
        }
        cont.finish();
        prices.finish();
        // the symbols' settlement prices: of the dollar for its options, of the euro for its future
        m_db.exec(QStringLiteral("INSERT INTO {CUSYMBOLCLOSPRICE} (WDATE, EXCHANGE, SYMBOL, CLOSPRICE) VALUES (?, 'NSE', 'USDINR', ?), "
                                 "(?, 'NSE', 'EURINR', ?)"),
                  {kSeededDay, (dec("83.4500") + tick * Decimal(int(m_rnd.bounded(1201u)) - 600)).toVariant(), kSeededDay,
                   close(1, true).toVariant()});
    }

    // How far the heavy contract's price moves on the day, as a fraction.
    Decimal jump()
    {
        const ScaleOfDay &k = scaleOf(m_shape.scale);
        return k.heavyClients == 0 ? Decimal() : scaled(k.jumpFrom + qint64(m_rnd.bounded(quint32(k.jumpReach))), 4);
    }

    Decimal close(int contract, bool monday) const { return m_close.at(2 * contract + (monday ? 1 : 0)); }

    QString client(int c) const { return QStringLiteral("K%1").arg(c, 6, 10, QLatin1Char('0')); }

    // A trade's signed quantity: its lots of a thousand, or on the days in
    // units as many units as it takes, up to those lots.
    Decimal quantity(qint64 signedLots)
    {
        if (!m_shape.units)
            return Decimal(signedLots) * Decimal(1000);
        const qint64 units = qAbs(signedLots) * 1000 - qint64(m_rnd.bounded(1000u));
        return Decimal(signedLots < 0 ? -units : units);
    }

    int lots(int most)
    {
        // most trades are small, a few reach the day's largest
        const double u = m_rnd.generateDouble();
        return 1 + int(std::floor((most - 1) * u * u * u));
    }

    // A price near the contract's of 4 to `most` places.
    Decimal priceNear(const Contract &k, const Decimal &close, int most)
    {
        const int places = 4 + int(m_rnd.bounded(quint32(most - 3)));
        const qint64 reach = (k.option() ? 1000 : k.cross ? 50 : 2000) * (places == 4 ? 1 : places == 5 ? 10 : 100);
        const Decimal p = close + scaled(qint64(m_rnd.bounded(quint32(2 * reach + 1))) - reach, places);
        return p > Decimal() ? p : scaled(1, places);
    }

    void writeTrades()
    {
        db::BulkLoad load(m_db, QStringLiteral("CUTRNMAST"),
                          bench::billTradeColumns() << QStringLiteral("REF_PRICE") << QStringLiteral("BUYSELLIND")
                                                    << QStringLiteral("CLIENT_STATECD") << QStringLiteral("DEALING_STATECD")
                                                    << QStringLiteral("ORDERNO") << QStringLiteral("CTCLID"));
        qint64 n = 0;
        auto row = [&](int c, const QDate &date, int contract, qint64 signedLots, const Decimal &price, const Decimal &brok,
                       const std::optional<Decimal> &ref, const char *status) {
            const Contract &k = contracts().at(contract);
            const Decimal qty = quantity(signedLots);
            load.beginRow(++n);
            load.text(client(c));
            load.date(date);
            load.text(u"NSE");
            load.text(QString::fromLatin1(k.instrument));
            load.text(QString::fromLatin1(k.symbol));
            load.date(k.expiry);
            load.text(k.name());
            load.number(qty);
            load.number(price);
            load.number(price);
            load.number(brok);
            load.text(QString::fromLatin1(status));
            load.number(multiplierOf(contract));
            load.number(dec(k.strike));
            load.text(QString::fromLatin1(k.optionType));
            load.integer(100000 + n);
            load.text(u"Y");
            load.number(qty / Decimal(1000));
            load.text(u"RL");
            load.text(u"U1");
            load.numberOrNull(ref);
            load.text(signedLots < 0 ? u"2" : u"1");
            load.text(u"27");
            load.text(c % 4 == 3 ? u"29" : u"27");
            load.integer(5000000 + n);
            load.text(u"111111111111");
        };
        const int cfMost = std::max(1, m_shape.maxLots / 4);
        const QList<int> carried{0, 1, 3, kHeavy};
        for (int c = 0; c < m_shape.clients; ++c) {
            const bool heavy = c < m_shape.heavyClients;
            // what each client carried from Friday, at Friday's close
            for (int held = 0; held < 1 + int(m_rnd.bounded(2u)); ++held) {
                const int contract = carried.at(int(m_rnd.bounded(m_shape.heavyClients > 0 ? 3u : 4u)));
                const qint64 l = (m_rnd.bounded(2u) ? 1 : -1) * qint64(lots(cfMost));
                row(c, kSeededPrevious, contract, l, close(contract, false), Decimal(), std::nullopt, "CF");
            }
            if (heavy)
                row(c, kSeededPrevious, kHeavy, m_shape.maxLots - qint64(m_rnd.bounded(quint32(m_shape.maxLots / 5 + 1))),
                    close(kHeavy, false), Decimal(), std::nullopt, "CF");
        }
        for (int i = 0; i < m_shape.trades; ++i) {
            const bool heavyTrade = m_shape.heavyClients > 0 && m_rnd.bounded(12u) == 0;
            const int c = heavyTrade ? int(m_rnd.bounded(quint32(m_shape.heavyClients))) : int(m_rnd.bounded(quint32(m_shape.clients)));
            int contract = heavyTrade ? kHeavy : int(m_rnd.bounded(quint32(contracts().size())));
            if (!heavyTrade && contract == kHeavy && m_shape.heavyClients > 0)
                contract = 0;
            const Contract &k = contracts().at(contract);
            const qint64 l = (m_rnd.bounded(2u) ? 1 : -1) * qint64(lots(heavyTrade ? std::max(1, m_shape.maxLots / 5) : m_shape.maxLots));
            // A heavy client's amounts reach 10^12 rupees: they keep to the
            // two places with which the company file still holds them exactly
            // (15 digits), by prices of at most five places (a lot is a
            // thousand units) and brokerage in paise; on the days past
            // fifteen digits they keep four, by prices of six places and
            // brokerage of four.
            const bool heavy = c < m_shape.heavyClients;
            const bool fourPlaces = heavy && m_shape.fourPlaces();
            const Decimal price = priceNear(k, close(contract, true), heavy && !fourPlaces ? 5 : 6);
            std::optional<Decimal> ref;
            if (k.cross && int(m_rnd.bounded(4u)) < m_shape.crossWithOwnRate)
                ref = dec(dayRate(k.symbol)) + scaled(qint64(m_rnd.bounded(101u)) - 50, 4);
            const qint64 brokUnits = qAbs(l) * qint64(m_rnd.bounded(300u));
            const Decimal brok = scaled(brokUnits, fourPlaces ? 4 : heavy ? 2 : 2 + int(m_rnd.bounded(3u)));
            row(c, kSeededDay, contract, l, price, brok, ref, "11");
        }
        load.finish();
    }

    // What each heavy client paid in, in rupees and paise: 15,000 crores and
    // up to 400 crores more, credited to it and debited to the clearing bank.
    void writeReceipts()
    {
        db::BulkLoad load(m_db, QStringLiteral("PARTYTRN"),
                          {QStringLiteral("PARTY_CD"), QStringLiteral("WDATE"), QStringLiteral("VALUE_DATE"), QStringLiteral("NARR"),
                           QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("BILLNO"), QStringLiteral("TRN_TYPE"),
                           QStringLiteral("EXCHANGE"), QStringLiteral("TRNSLNO")});
        const QDate on = m_shape.receiptDay();
        qint64 n = 0;
        for (int c = 0; c < m_shape.heavyClients; ++c) {
            const Decimal amount = Decimal(150000000000LL) + Decimal(qint64(m_rnd.bounded(4000000000u))) + scaled(m_rnd.bounded(100u), 2);
            const QString voucher = QStringLiteral("BRV/%1").arg(c + 1);
            for (const auto &[party, debit] : {std::pair{client(c), false}, std::pair{QStringLiteral("CLGBANK"), true}}) {
                load.beginRow(++n);
                load.text(party);
                load.date(on);
                load.date(on);
                load.text(QString(QStringLiteral("Received from ") + client(c)));
                load.number(debit ? amount : Decimal());
                load.number(debit ? Decimal() : amount);
                load.text(voucher);
                load.text(u"B");
                load.text(u"NSE");
                load.integer(debit ? 2 : 1);
            }
        }
        load.finish();
    }

    db::Database &m_db;
    const DayShape &m_shape;
    QRandomGenerator m_rnd;
    QList<Decimal> m_close; // Friday's and Monday's of each contract
};

} // namespace

DayShape DayShape::of(quint32 seed)
{
    QRandomGenerator rnd(seed ^ 0x5eedda75u);
    DayShape s;
    s.seed = seed;
    s.scale = Scale(seed % kScales);
    s.clients = 5 + int(rnd.bounded(296u));
    s.trades = 50 + int(rnd.bounded(3951u));
    s.crossWithOwnRate = int(rnd.bounded(5u));
    const ScaleOfDay &k = scaleOf(s.scale);
    s.maxLots = k.maxLots;
    s.heavyClients = k.heavyClients == 0 ? 0 : std::min(s.clients, k.heavyClients + int(rnd.bounded(quint32(k.moreHeavy + 1))));
    s.heavyMultiplier = Decimal(k.multiplier);
    if (s.scale >= Scale::LinesPastFifteenDigits) {
        s.units = true;
        s.crossWithOwnRate = 4;
        // the lines past fifteen digits reach 10^11 to 10^14 rupees
        if (s.scale == Scale::LinesPastFifteenDigits)
            for (quint32 more = rnd.bounded(4u); more > 0; --more)
                s.heavyMultiplier *= Decimal(10);
    }
    return s;
}

bool DayShape::fourPlaces() const { return scale >= Scale::LinesPastFifteenDigits; }

bool DayShape::receipts() const
{
    return scale == Scale::DayBalancesPastFifteenDigits || scale == Scale::BroughtForwardPastFifteenDigits;
}

QDate DayShape::receiptDay() const { return scale == Scale::DayBalancesPastFifteenDigits ? kSeededPosting : kSeededPrevious; }

QString DayShape::describe() const
{
    static const char *const scales[] = {"lakhs",
                                         "crores",
                                         "hundreds of crores",
                                         "past 2^40",
                                         "ledger lines of four places past fifteen digits",
                                         "a client's day past fifteen digits",
                                         "the balance brought forward past fifteen digits"};
    QString text = QStringLiteral("seed %1: %2 clients, %3 trades, lots to %4").arg(seed).arg(clients).arg(trades).arg(maxLots);
    if (units)
        text += QStringLiteral(" (quantities in units)");
    if (heavyClients > 0)
        text += QStringLiteral(", %1 clients in a contract of multiplier %2").arg(heavyClients).arg(heavyMultiplier.toString());
    if (receipts())
        text += QStringLiteral(" paying in 15,000 crores on %1").arg(receiptDay().toString(QStringLiteral("dd-MM-yyyy")));
    return text + QStringLiteral(" (%1), %2/4 cross trades with their own rate").arg(QLatin1String(scales[int(scale)])).arg(crossWithOwnRate);
}

void writeSeededDay(db::Database &db, const DayShape &shape)
{
    schema::upgrade(db);
    db::Transaction tx(db);
    DayWriter(db, shape).write();
    tx.commit();
    // as the trade import leaves them: the server plans by the loaded tables' figures
    for (const char *table : {"CUPARTYMST", "CUPARTYMST_FIXES", "CUCONTRACTS", "CUDAILYPRICE", "CUTRNMAST", "COTRNMAST", "CODAILYPRICE", "PARTYTRN"})
        db.refreshStatistics(QString::fromLatin1(table));
}

} // namespace kovra::test
