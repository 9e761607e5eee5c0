#include "tradeimport/ImportContext.h"

#include <QtEndian>

#include <limits>

#include "common/CrossCurrency.h"
#include "masters/ContractName.h"
#include "schema/Schema.h"
#include "tradeimport/DayBrokerage.h"
#include "tradeimport/FileLayout.h"
#include "tradeimport/LineReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kovra::tradeimport {


namespace importcontext_detail {

quint64 mixed(quint64 x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

quint32 hashOf(const LegKey &k)
{
    const quint64 order = quint64(k.orderNo) ^ mixed(quint64(k.orderNo >> 64));
    const quint64 trade = quint64(k.tradeNo) ^ mixed(quint64(k.tradeNo >> 64) + 1);
    return quint32(mixed(trade ^ mixed(order ^ mixed(quint64(k.lots)))));
}

} // namespace importcontext_detail

LegKeySet::LegKeySet(size_t inMemory) : m_inMemory(inMemory) {}

LegKeySet::~LegKeySet() = default;

void LegKeySet::clear()
{
    m_narrow = {};
    m_wide = {};
    m_size = 0;
    m_slots.clear();
    m_spilled.reset();
}

bool LegKeySet::insert(const LegKey &key)
{
    if (!m_spilled && m_size < m_inMemory)
        return insertInMemory(key);
    if (containsInMemory(key))
        return false;
    if (!m_spilled)
        m_spilled = std::make_unique<db::ScratchKeySet>();
    return m_spilled->insert(spilledOf(key).bytes());
}

bool LegKeySet::contains(const LegKey &key) const
{
    return containsInMemory(key) || (m_spilled && m_spilled->contains(spilledOf(key).bytes()));
}

LegKeySet::Spilled LegKeySet::spilledOf(const LegKey &key)
{
    Spilled out{};
    // Each number's words, kept low word first, written high word first.
    auto put = [&out](const quint32 *words, int count) {
        for (int i = count - 1; i >= 0; --i) {
            qToBigEndian(words[i], out.b + out.size);
            out.size += 4;
        }
    };
    Narrow narrow;
    if (narrowOf(key, narrow)) {
        put(narrow.w, 2);
        put(narrow.w + 2, 2);
        put(narrow.w + 4, 1);
    } else {
        const Wide wide = wideOf(key);
        put(wide.w, 4);
        put(wide.w + 4, 4);
        put(wide.w + 8, 2);
    }
    return out;
}

bool LegKeySet::narrowOf(const LegKey &key, Narrow &out)
{
    const LongWhole limit = LongWhole(1) << 64;
    if (key.tradeNo < 0 || key.tradeNo >= limit || key.orderNo < 0 || key.orderNo >= limit
        || key.lots < std::numeric_limits<qint32>::min() || key.lots > std::numeric_limits<qint32>::max())
        return false;
    const quint64 trade = quint64(key.tradeNo), order = quint64(key.orderNo);
    out = {{quint32(trade), quint32(trade >> 32), quint32(order), quint32(order >> 32), quint32(qint32(key.lots))}};
    return true;
}

LegKeySet::Wide LegKeySet::wideOf(const LegKey &key)
{
    Wide out{};
    const unsigned __int128 trade = static_cast<unsigned __int128>(key.tradeNo), order = static_cast<unsigned __int128>(key.orderNo);
    for (int i = 0; i < 4; ++i) {
        out.w[i] = quint32(trade >> (32 * i));
        out.w[4 + i] = quint32(order >> (32 * i));
    }
    out.w[8] = quint32(quint64(key.lots));
    out.w[9] = quint32(quint64(key.lots) >> 32);
    return out;
}

template<typename Kept>
quint32 LegKeySet::Blocks<Kept>::add(const Kept &k)
{
    const quint32 at = size & ((quint32(1) << kBlockBits) - 1);
    if (at == 0)
        blocks.push_back(std::make_unique_for_overwrite<Kept[]>(size_t(1) << kBlockBits));
    blocks.back()[at] = k;
    return ++size;
}

template<typename Kept>
size_t LegKeySet::probe(const Kept &key, const Blocks<Kept> &kept, quint32 wide, quint32 hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &s = m_slots[i];
        if (s.place == 0)
            return i;
        if (s.hash != hash || (s.place & kWide) != wide)
            continue;
        if (std::memcmp(kept.at((s.place & ~kWide) - 1).w, key.w, sizeof key.w) == 0)
            return i;
    }
}

bool LegKeySet::containsInMemory(const LegKey &key) const
{
    if (m_slots.empty())
        return false;
    const quint32 hash = importcontext_detail::hashOf(key);
    Narrow narrow;
    if (narrowOf(key, narrow))
        return m_slots[probe(narrow, m_narrow, 0, hash)].place != 0;
    return m_slots[probe(wideOf(key), m_wide, kWide, hash)].place != 0;
}

template<typename Kept>
bool LegKeySet::insertKept(const Kept &key, Blocks<Kept> &kept, quint32 wide, quint32 hash)
{
    Slot &s = m_slots[probe(key, kept, wide, hash)];
    if (s.place != 0)
        return false;
    s = {hash, kept.add(key) | wide};
    ++m_size;
    return true;
}

bool LegKeySet::insertInMemory(const LegKey &key)
{
    // At most three quarters full, so that a probe ends soon.
    if (4 * (m_size + 1) > 3 * m_slots.size())
        grow();
    const quint32 hash = importcontext_detail::hashOf(key);
    Narrow narrow;
    if (narrowOf(key, narrow))
        return insertKept(narrow, m_narrow, 0, hash);
    return insertKept(wideOf(key), m_wide, kWide, hash);
}

void LegKeySet::grow()
{
    // The slots alone are moved: each keeps the part of the hash that places it.
    std::vector<Slot> slots(std::max<size_t>(1024, 2 * m_slots.size()));
    const size_t mask = slots.size() - 1;
    for (const Slot &s : m_slots) {
        if (s.place == 0)
            continue;
        size_t i = s.hash & mask;
        while (slots[i].place != 0)
            i = (i + 1) & mask;
        slots[i] = s;
    }
    m_slots.swap(slots);
}

MemberClients::MemberClients(db::Database &db, const QString &exchange)
{
    auto q = db.query(QStringLiteral("SELECT TMID, UCC, CLIENTID FROM {TMMASTER} WHERE EXCHANGE = ? AND TMID IS NOT NULL"), {exchange});
    while (q.next()) {
        Member &m = m_members[q.text(0)];
        // A code compared with a leg's is never empty: an empty UCC that is
        // no null matches no leg (a leg's empty code is null).
        if (!q.isNull(1) && q.text(1).isEmpty())
            continue;
        Row &row = q.isNull(1) ? m.wide : m.byUcc[q.text(1)];
        ++row.rows;
        row.client = q.text(2);
        // A row whose code is empty but no null gives a leg that empty code:
        // left to the steps.
        if (!q.isNull(2) && row.client.isEmpty())
            row.rows = 2;
    }
}

MemberClients::Answer MemberClients::clientOf(const QString &tmid, const QString &orgClientId, QString &client) const
{
    const auto m = m_members.constFind(tmid);
    if (m == m_members.constEnd())
        return Answer::None;
    const auto ucc = orgClientId.isEmpty() ? m->byUcc.constEnd() : m->byUcc.constFind(orgClientId);
    for (const Row *row : {ucc == m->byUcc.constEnd() ? nullptr : &*ucc, &m->wide}) {
        if (!row || row->rows == 0)
            continue;
        if (row->rows > 1)
            return Answer::Steps;
        // A row without a code leaves the leg to the next row.
        if (!row->client.isEmpty()) {
            client = row->client;
            return Answer::Client;
        }
    }
    return Answer::None;
}

MemberLists MemberLists::load(db::Database &db, const QString &exchange, bool includeMappingRows)
{
    MemberLists m;
    auto q = db.query(QStringLiteral("SELECT RECORDTYPE, BRANCHCODE, CTCLID FROM {CUBRANCHFILE} WHERE EXCHANGE = ? "
                                     "AND (RECORDTYPE IN ('A', 'V', 'C') OR RECORDTYPE IS NULL)"),
                      {exchange});
    QSet<QString> mappingUsers;
    while (q.next()) {
        const QString type = q.text(0);
        const QString code = q.text(1).trimmed();
        if (type == QLatin1String("A")) {
            m.hasUsers = true;
            m.users.insert(withoutLeadingZeros(code));
        } else if (type == QLatin1String("V")) {
            m.hasClients = true;
            m.clients.insert(q.text(1));
        } else if (type == QLatin1String("C")) {
            m.hasCtcls = true;
            m.ctcls.insert(withoutLeadingZeros(q.text(2).trimmed()));
        } else if (includeMappingRows && !code.isEmpty()) {
            mappingUsers.insert(withoutLeadingZeros(code));
        }
    }
    if (m.hasUsers)
        m.users.unite(mappingUsers);
    return m;
}

bool MemberLists::passes(const QString &userId, const QString &clientCode, const QString &ctclId, bool testCtcl) const
{
    if (hasUsers && !users.contains(userId))
        return false;
    if (hasClients && !clients.contains(clientCode))
        return false;
    if (testCtcl && hasCtcls && !ctcls.contains(ctclId))
        return false;
    return true;
}

const QStringList &legColumns()
{
    static const QStringList columns = {
        QStringLiteral("IMP_EXCHANGE"), QStringLiteral("IMP_DATE"),     QStringLiteral("TRN_SLNO"),
        QStringLiteral("TRADENO"),      QStringLiteral("TRADE_DATE"),   QStringLiteral("INSTRUMENT_TYPE"),
        QStringLiteral("SYMBOL"),       QStringLiteral("EXPIRYDATE"),   QStringLiteral("STRIKEPRICE"),
        QStringLiteral("OPTIONTYPE"),   QStringLiteral("SECURITYNAME"), QStringLiteral("TRADEPRICE"),
        QStringLiteral("NETPRICE"),     QStringLiteral("TRADE_TIME"),   QStringLiteral("ORDER_TIME"),
        QStringLiteral("TRN_QTY"),      QStringLiteral("UNIT"),         QStringLiteral("USERID"),
        QStringLiteral("CTCLID"),       QStringLiteral("TMID"),         QStringLiteral("CPCODE"),
        QStringLiteral("ORDERNO"),      QStringLiteral("ORGCLIENTID"),  QStringLiteral("CLIENTCODE"),
        QStringLiteral("REVERSECODE"),  QStringLiteral("BOOKTYPE"),     QStringLiteral("BOOKTYPENAME"),
        QStringLiteral("MKT_TYPE"),     QStringLiteral("OPENCLOSFLAG"), QStringLiteral("TRADESTATUS"),
        QStringLiteral("EXCHANGE"),     QStringLiteral("BUYSELLIND"),   QStringLiteral("APFLAG"),
        QStringLiteral("FILETYPE"),     QStringLiteral("TRN_BROK"),     QStringLiteral("BROKFLAG"),
        QStringLiteral("MULTIPLIER"),   QStringLiteral("PAIR_SLNO"),
    };
    return columns;
}

namespace importcontext_detail {

// The leg columns a leg may leave empty that have no default of their own
// (an empty one is null whether it is written or left out).
enum OptionalColumn : unsigned {
    kSerialColumn = 1u << 0,
    kOrderTimeColumn = 1u << 1,
    kCtclIdColumn = 1u << 2,
    kCpCodeColumn = 1u << 3,
    kReverseCodeColumn = 1u << 4,
    kFileTypeColumn = 1u << 5,
    kBrokFlagColumn = 1u << 6,
    kPairSerialColumn = 1u << 7,
    kOptionalColumns = (1u << 8) - 1,
};

const char *const kOptionalColumnNames[] = {"TRN_SLNO", "ORDER_TIME", "CTCLID", "CPCODE", "REVERSECODE", "FILETYPE", "BROKFLAG", "PAIR_SLNO"};

// The optional columns a leg gives a value.
unsigned optionalColumnsOf(const Leg &leg)
{
    return (leg.serial ? kSerialColumn : 0u) | (leg.orderTime.isEmpty() ? 0u : kOrderTimeColumn)
        | (leg.ctclId.isEmpty() ? 0u : kCtclIdColumn) | (leg.cpCode.isEmpty() ? 0u : kCpCodeColumn)
        | (leg.reverseCode.isEmpty() ? 0u : kReverseCodeColumn) | (leg.fileType.isEmpty() ? 0u : kFileTypeColumn)
        | (leg.brokFlag.isEmpty() ? 0u : kBrokFlagColumn) | (leg.pairSerial ? kPairSerialColumn : 0u);
}

QStringList legColumnsWithout(unsigned omitted)
{
    QStringList columns = legColumns();
    for (int i = 0; i < 8; ++i)
        if (omitted & (1u << i))
            columns.removeOne(QString::fromLatin1(kOptionalColumnNames[i]));
    return columns;
}

} // namespace importcontext_detail

bool quantitiesInLots(const ImportRequest &request, bool bse) { return bse || request.fileType != FileType::VantelWeb; }

const ImportContext::ContractValues *ImportContext::contractOf(const QString &securityName)
{
    if (!m_contracts) {
        m_contracts.emplace();
        auto q = db.query(QStringLiteral("SELECT CONTNAME, COALESCE(COMULTIPLIER, 1), COALESCE(MKTLOT, 1000) FROM {CUCONTRACTS} "
                                         "WHERE EXCHANGE = ? AND CONTNAME IS NOT NULL"),
                          {req.exchange});
        QSet<QString> twice;
        while (q.next()) {
            const QString name = q.text(0);
            ContractValues c;
            c.multiplier = q.decimal(1);
            c.lot = q.decimal(2);
            c.wholeLot = c.lot.truncate(0) == c.lot && c.lot.abs() < Decimal(1000000000);
            c.lotUnits = c.wholeLot ? c.lot.toLongLong() : 0;
            c.shortMultiplier = FixedDecimal::fromDecimal(c.multiplier);
            if (m_contracts->contains(name))
                twice.insert(name);
            m_contracts->insert(name, c);
        }
        // A name of two contracts is left to the validation's own look-up.
        for (const QString &name : twice)
            m_contracts->remove(name);
    }
    const auto it = m_contracts->constFind(securityName);
    return it == m_contracts->constEnd() ? nullptr : &*it;
}

clients::TerminalRules terminalRules(const CompanySettings &s, const ImportRequest &r, bool bse)
{
    clients::TerminalRules rules;
    rules.bse = bse;
    rules.proByCtclOnly = bse ? s.BseProByCtcl : s.CtclIdMapping;
    rules.clientByCtclOnly = bse ? s.BseClientByUserCtcl : s.CtclIdMapping;
    rules.shortNameBasis = r.shortNameBasis;
    return rules;
}

QString ImportContext::clientCodeOf(const Leg &leg)
{
    if (!leg.clientCode.isEmpty() || !(clientCodes || mcxClientCodes || memberClientCodes) || leg.exchange != req.exchange
        || leg.tradeDate != req.tradeDate)
        return leg.clientCode;
    if (memberClientCodes) {
        // The trading members' rows first, then the company's fixed
        // corrections over whatever they gave, then the terminal steps.
        if (!m_memberClients)
            m_memberClients.emplace(db, req.exchange);
        QString code;
        if (m_memberClients->clientOf(leg.tmid, leg.orgClientId, code) == MemberClients::Answer::Steps)
            return {};
        for (const FixedCorrection &c : fixedCorrections)
            if (leg.orgClientId == c.orgClientId && leg.cpCode == c.cpCode && (c.tmid.isEmpty() || leg.tmid == c.tmid))
                code = c.clientCode;
        if (!code.isEmpty())
            return code.size() <= 10 ? code : QString();
        if (!m_clientCache)
            m_clientCache.emplace(db, req.exchange, terminalRules(settings, req, false), req.proCode);
        return m_clientCache->clientOf(leg.userId, leg.orgClientId, leg.tmid);
    }
    if (mcxClientCodes) {
        if (!m_mcxClientCache)
            m_mcxClientCache.emplace(db, req.exchange, req.shortNameBasis, req.proCode, settings.ExtraProTmId, settings.ExtraProClientId,
                                     clients::McxProAccount::NoMappingRows);
        return m_mcxClientCache->clientOf(leg.userId, leg.ctclId, leg.orgClientId, leg.tmid);
    }
    // The readers that fill client codes as they read are validated as
    // outside BSE.
    if (!m_clientCache)
        m_clientCache.emplace(db, req.exchange, terminalRules(settings, req, false), req.proCode);
    return m_clientCache->clientOf(leg.userId, leg.orgClientId, leg.tmid);
}

ImportContext::ImportContext(db::Database &database, const ImportRequest &request, const CompanySettings &s,
                             ImportOutcome &outcome)
    : db(database), req(request), settings(s), out(outcome), sliceExchange(request.exchange),
      sliceDate(request.tradeDate)
{
}

QString ImportContext::slice(const QString &alias) const
{
    const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral(" %1IMP_EXCHANGE = ? AND %1IMP_DATE = ? ").arg(p);
}

void ImportContext::caption(const QString &text)
{
    lastCaption = text;
    counts();
}

void ImportContext::counts()
{
    // A reader without counts of its own shows its captions alone (-1: no count).
    if (progress)
        progress(lastCaption, out.rowCountsShown ? out.imported : -1, out.rowCountsShown ? out.rejected : -1);
}

void ImportContext::loadKnownLegs()
{
    m_known.clear();
    m_waitingBefore = false;
    // The legs kept by earlier runs and this run's: its own written marked
    // wait while above the slice's mark.
    const QString sql = QStringLiteral("SELECT TRADENO, ORDERNO, UNIT, IMP_FLAG, IMP_ID FROM {IMPORTLEGS} WHERE") + slice();
    const QVariantList binds = sliceBinds();
    const QVariant after = markedAfter();
    auto q = db.query(sql, binds);
    // The trade and order numbers as their digits: they may be wider than
    // 64 bits.
    const auto longWholeOf = [&q](int i) {
        const QString digits = q.text(i);
        if (digits.isEmpty())
            return LongWhole(0);
        const auto w = parseLongWhole(digits.toLatin1(), kLongWholeDigits);
        return w ? *w : LongWhole(q.integer(i)); // "1.0e+15" of an older company's double
    };
    while (q.next()) {
        m_known.insert({longWholeOf(0), longWholeOf(1), q.decimal(2).toLongLong()});
        if (q.isNull(3) || (!after.isNull() && q.text(3) == QLatin1String("Y") && q.integer(4) > after.toLongLong()))
            m_waitingBefore = true;
    }
    m_loadedSlice = {sliceExchange, sliceDate};
}

bool ImportContext::onlyThisFileWaits() const
{
    return m_loadedSlice && m_loadedSlice->first == sliceExchange && m_loadedSlice->second == sliceDate && !m_waitingBefore;
}

bool ImportContext::everyLegHoldsItsContract() const
{
    return contractValues && onlyThisFileWaits() && m_legsWithoutContract == 0;
}

bool ImportContext::everyLegHasAClient() const { return onlyThisFileWaits() && m_legsWithoutClient == 0; }

bool ImportContext::mayHaveCrossCurrencyLegs() const { return !onlyThisFileWaits() || m_crossCurrencyLegs > 0; }

bool ImportContext::duplicate(const Leg &leg)
{
    const bool otherReaders = leg.otherReaderTradeNo && m_known.contains({*leg.otherReaderTradeNo, leg.orderNo, leg.lots});
    if (!otherReaders && m_known.insert({leg.tradeNo, leg.orderNo, leg.lots}))
        return false;
    ++out.rejected;
    if (++m_sinceProgress >= 5000) {
        m_sinceProgress = 0;
        counts();
    }
    return true;
}

const QString &ImportContext::contractName(const QString &instrumentType, const QString &symbol, const QDate &expiry)
{
    // A day's file trades few contracts: they are found among the recent ones
    // without building a key for every leg.
    for (const RecentName &r : m_recentNames)
        if (r.expiry == expiry && r.symbol == symbol && r.instrumentType == instrumentType)
            return r.name;
    const QString key = instrumentType + QLatin1Char('|') + symbol + QLatin1Char('|') + QString::number(expiry.toJulianDay());
    auto it = m_names.find(key);
    if (it == m_names.end())
        it = m_names.insert(key, masters::contractName(instrumentType, symbol, expiry));
    if (m_recentNames.size() < kRecentNames) {
        m_recentNames.reserve(kRecentNames); // entries never move
        m_recentNames.push_back({instrumentType, symbol, expiry, *it});
    }
    return *it;
}

namespace importcontext_detail {

// A leg's value must fit its column of the day's legs (and of the trade
// tables), on every engine.
void fits(const Leg &leg, const QString &value, const QString &column, int length)
{
    if (value.size() > length)
        throw LineError(leg.sourceLine, QStringLiteral("the %1 \"%2\" is longer than %3 characters").arg(column, value).arg(length));
}
void fits(const Leg &leg, const Decimal &value, const QString &what, int digits)
{
    if (value.wholeDigits() > digits)
        throw LineError(leg.sourceLine, QStringLiteral("the %1 %2 is too large").arg(what, value.toString()));
}

// Refuses a leg whose values do not fit their columns of the day's legs
// (and of the trade tables), on every engine.
void checkLegFits(const Leg &leg)
{
    // Trade numbers are whole in the trade tables: as many digits as they
    // declare.
    static const int tradeDigits = schema::column(QStringLiteral("CUTRNMAST"), QStringLiteral("TRADENO")).length;
    static const LongWhole tradeLimit = [] {
        LongWhole limit = 1;
        for (int i = 0; i < tradeDigits; ++i)
            limit *= 10;
        return limit;
    }();
    if (leg.tradeNo < 0 || leg.tradeNo >= tradeLimit)
        throw LineError(leg.sourceLine, QStringLiteral("the trade number %1 is not one of at most %2 digits")
                                            .arg(longWholeText(leg.tradeNo))
                                            .arg(tradeDigits));
    if (leg.orderNo < 0)
        throw LineError(leg.sourceLine, QStringLiteral("the order number %1 is negative").arg(longWholeText(leg.orderNo)));
    fits(leg, leg.userId, QStringLiteral("terminal user id"), 12);
    fits(leg, leg.ctclId, QStringLiteral("CTCL id"), 16);
    fits(leg, leg.tmid, QStringLiteral("trading member id"), 15);
    fits(leg, leg.cpCode, QStringLiteral("custodial participant code"), 10);
    fits(leg, leg.clientCode, QStringLiteral("client code"), 10);
    fits(leg, leg.reverseCode, QStringLiteral("reverse code"), 10);
    fits(leg, leg.instrumentType, QStringLiteral("instrument type"), 10);
    // The trade table keeps a symbol and a contract name of any length, the
    // contract master (a contract the day adds to it) and the bill's summary
    // of the day's trades as many characters as they declare: a leg is
    // refused here, by its line, rather than the server refusing the whole
    // run naming none (and SQLite keeping them whole).
    static const int symbolWidth = schema::column(QStringLiteral("CUCONTRACTS"), QStringLiteral("SYMBOL")).length;
    static const int contractWidth = schema::column(QStringLiteral("CUCONTRACTS"), QStringLiteral("CONTNAME")).length;
    fits(leg, leg.symbol, QStringLiteral("symbol"), symbolWidth);
    fits(leg, leg.securityName, QStringLiteral("contract name"), contractWidth);
    fits(leg, leg.tradeStatus, QStringLiteral("trade status"), 10);
    fits(leg, leg.price, QStringLiteral("price"), 8);
    fits(leg, leg.strike, QStringLiteral("strike price"), 10);
    // Lots times the largest market lot still fit the quantity column (lots
    // of at most nine digits).
    const bool wideLots = leg.lots >= 1000000000 || leg.lots <= -1000000000;
    if (leg.units)
        fits(leg, *leg.units, QStringLiteral("quantity"), 14);
    else if (wideLots)
        fits(leg, Decimal(leg.lots), QStringLiteral("quantity"), 9);
    if (leg.lotsBesideUnits && wideLots)
        fits(leg, Decimal(leg.lots), QStringLiteral("quantity in lots"), 9);
}

// A number in its shortest exact form, without building it through big
// numbers when it is short (a whole one goes as a whole number: the engine
// then has no text to read back into it).
void putShortest(db::BulkLoad &b, const Decimal &d)
{
    if (const auto f = FixedDecimal::fromDecimal(d))
        b.number(*f);
    else
        b.number(d);
}

// A trade or order number bound as its digits, which the load keeps in the
// column's form however long: never as a double.
void putLongWhole(db::BulkLoad &b, LongWhole value)
{
    if (value >= 0 && value <= std::numeric_limits<qint64>::max()) {
        char digits[24];
        b.text(QByteArrayView(digits, FixedDecimal{qint64(value), 0}.write(digits)));
    } else {
        b.text(longWholeText(value));
    }
}

} // namespace importcontext_detail
using namespace importcontext_detail;

db::BulkLoad &ImportContext::loadFor(const Leg &leg)
{
    // The load leaves out the optional columns its first leg leaves empty: a
    // day's file seldom fills them. A leg that gives one of them ends that
    // load (its rows are written) and the next legs go through a load of
    // every column, in the same order.
    const unsigned given = optionalColumnsOf(leg);
    if (m_load && (given & m_omittedColumns)) {
        m_rowsWritten += m_load->finish();
        m_load.reset();
        m_everyColumn = true;
    }
    if (!m_load) {
        m_omittedColumns = m_everyColumn ? 0u : kOptionalColumns & ~given;
        // A run that writes its legs marked gives each leg its mark.
        m_marks = MarkedLegs::of(db);
        QStringList columns = legColumnsWithout(m_omittedColumns);
        if (m_marks)
            columns << QStringLiteral("IMP_FLAG");
        m_load = std::make_unique<db::BulkLoad>(db, QStringLiteral("IMPORTLEGS"), columns, db::BulkLoad::Mode::Grouped);
    }
    return *m_load;
}

bool ImportContext::writeQuantities(db::BulkLoad &b, const Leg &leg, const ContractValues *contract, bool inLots)
{
    if (leg.units) {
        putShortest(b, *leg.units);
        if (leg.lotsBesideUnits)
            b.integer(leg.lots);
        else
            b.null();
        return contract != nullptr;
    }
    if (contract && inLots && contract->wholeLot && std::abs(leg.lots) < 1000000000) {
        b.integer(leg.lots * contract->lotUnits);
        b.integer(leg.lots);
        return true;
    }
    if (contract && inLots) {
        putShortest(b, Decimal(leg.lots) * contract->lot);
        b.integer(leg.lots);
    } else {
        b.integer(leg.lots);
        b.integer(leg.lots);
    }
    return false;
}

void ImportContext::writeLegRow(db::BulkLoad &b, const Leg &leg, unsigned omitted, const QString &clientCode)
{
    const std::optional<FixedDecimal> shortPrice = FixedDecimal::fromDecimal(leg.price);
    auto price = [&] {
        if (shortPrice)
            b.number(*shortPrice);
        else
            b.number(leg.price);
    };
    // The contract's values as the validation gives them (see DoValidate).
    const ContractValues *contract = contractValues && leg.exchange == req.exchange ? contractOf(leg.securityName) : nullptr;
    const bool inLots = quantitiesInLots(req, false);
    b.beginRow(leg.sourceLine);
    b.text(sliceExchange);
    b.date(sliceDate);
    if (!(omitted & kSerialColumn)) {
        if (leg.serial)
            b.integer(*leg.serial);
        else
            b.null();
    }
    putLongWhole(b, leg.tradeNo);
    b.date(leg.tradeDate);
    b.text(leg.instrumentType);
    b.text(leg.symbol);
    b.date(leg.expiry);
    putShortest(b, leg.strike);
    b.text(leg.optionType);
    b.text(leg.securityName);
    price();
    price();
    b.text(leg.tradeTime);
    if (!(omitted & kOrderTimeColumn))
        b.text(leg.orderTime);
    // Whether the leg holds its contract's values exactly as the validation
    // would give them.
    if (!writeQuantities(b, leg, contract, inLots))
        ++m_legsWithoutContract;
    b.text(leg.userId);
    if (!(omitted & kCtclIdColumn))
        b.text(leg.ctclId);
    b.text(leg.tmid);
    if (!(omitted & kCpCodeColumn))
        b.text(leg.cpCode);
    putLongWhole(b, leg.orderNo);
    b.text(leg.orgClientId);
    b.text(clientCode);
    if (!(omitted & kReverseCodeColumn))
        b.text(leg.reverseCode);
    b.text(leg.bookType);
    b.text(leg.bookTypeName);
    b.text(leg.mktType);
    b.text(leg.openClose);
    b.text(leg.tradeStatus);
    b.text(leg.exchange);
    b.text(leg.buySell);
    b.text(leg.apFlag);
    if (!(omitted & kFileTypeColumn))
        b.text(leg.fileType);
    b.integer(0);
    if (!(omitted & kBrokFlagColumn))
        b.text(leg.brokFlag);
    if (leg.multiplier)
        putShortest(b, *leg.multiplier);
    else if (contract && contract->shortMultiplier)
        b.number(*contract->shortMultiplier);
    else if (contract)
        putShortest(b, contract->multiplier);
    else
        b.null();
    if (!(omitted & kPairSerialColumn)) {
        if (leg.pairSerial)
            b.integer(*leg.pairSerial);
        else
            b.null();
    }
    if (m_marks) {
        if (m_markedSlice.exchange != sliceExchange || m_markedSlice.date != sliceDate)
            m_markedSlice = {sliceExchange, sliceDate, m_marks->holds(sliceExchange, sliceDate)};
        if (m_markedSlice.marked)
            b.text(QByteArrayView("Y"));
        else
            b.null();
    }
}

void ImportContext::write(const Leg &leg)
{
    checkLegFits(leg);
    const QString clientCode = clientCodeOf(leg);
    if (clientCode.isEmpty())
        ++m_legsWithoutClient;
    db::BulkLoad &b = loadFor(leg);
    if (const QStringList &pairs = crossCurrencySymbols(); std::find(pairs.cbegin(), pairs.cend(), leg.symbol) != pairs.cend())
        ++m_crossCurrencyLegs;
    writeLegRow(b, leg, m_omittedColumns, clientCode);
    ++out.imported;
    if (++m_sinceProgress >= 5000) {
        m_sinceProgress = 0;
        counts();
    }
}

qint64 ImportContext::finishWriting()
{
    qint64 n = m_rowsWritten;
    if (m_load) {
        n += m_load->finish();
        m_load.reset();
    }
    m_rowsWritten = 0;
    m_everyColumn = false;
    counts();
    return n;
}

void ImportContext::priceLegs(const QStringList &clientsOfLegs, const QList<QPair<QString, QString>> &bookedClients,
                              const TransferResult *pricedAtTransfer)
{
    if (!req.calculateBrokerage)
        return;
    caption(QStringLiteral("Calculating Brokerage"));
    if (!brokerage) {
        // The engine's import pricing, over the whole day at once.
        QList<QPair<QString, QString>> legClients;
        for (const QString &client : clientsOfLegs)
            legClients << qMakePair(client, req.exchange);
        priceClientsOfDay(db, QStringLiteral("IMPORTLEGS"), sliceDate, legClients, sliceExchange, sliceDate);
        // Client rows priced as the transfer booked them are left alone; the
        // booked clients' other rows of the day are priced here.
        if (!pricedAtTransfer)
            priceClientsOfDay(db, QStringLiteral("CUTRNMAST"), sliceDate, bookedClients, sliceExchange, sliceDate);
        else if (pricedAtTransfer->othersToPrice)
            priceClientsOfDay(db, QStringLiteral("CUTRNMAST"), sliceDate, bookedClients, sliceExchange, sliceDate,
                              pricedAtTransfer->pricedSerials);
        out.brokerageClients += clientsOfLegs.size() + bookedClients.size();
        return;
    }
    for (const QString &client : clientsOfLegs) {
        brokerage(db, QStringLiteral("IMPORTLEGS"), client, sliceDate, req.exchange);
        ++out.brokerageClients;
    }
    for (const auto &booked : bookedClients) {
        brokerage(db, QStringLiteral("CUTRNMAST"), booked.first, sliceDate, booked.second);
        ++out.brokerageClients;
    }
}

} // namespace kovra::tradeimport
