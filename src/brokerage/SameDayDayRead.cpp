// The read of a day's trade rows for the same-day pairing (SameDayDayRead):
// each row's key of client, contract, option type and strike, its instrument,
// serial, quantity, lots and flag, exactly as the engine holds them, with the
// keys and instruments numbered and ordered as their texts compare; rows
// changed since are read again by their serials.
#include "brokerage/SameDayParts.h"

#include "core/LineReader.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace kovra::brokerage {

namespace dayread {

std::optional<Decimal> numberAt(const db::RowReader &q, int i)
{
    if (q.isNull(i))
        return std::nullopt;
    qint64 units = 0;
    int places = 0;
    // A scale outside 0 to Decimal::kPlaces is not taken here but falls through to the text, so
    // only a number whose places Decimal can hold is converted straight from units and places.
    if (q.fixedPoint(i, units, places) && places >= 0 && places <= Decimal::kPlaces)
        return FixedDecimal{units, places}.toDecimal();
    if (const std::optional<FixedDecimal> f = FixedDecimal::parse(q.number(i)); f && f->scale >= 0 && f->scale <= Decimal::kPlaces)
        return f->toDecimal();
    return q.decimal(i);
}

// A hash of short texts, eight bytes at a time, each text's length mixed in
// (the texts are the company's own codes and names).
quint64 hashOn(quint64 h, QByteArrayView text)
{
    const char *p = text.data();
    qsizetype n = text.size();
    // Multiplying carries bits only upward, so the shift afterwards folds the high half back into
    // the low one; otherwise the low bits would hardly depend on the later bytes of a word.
    auto mix = [&h](quint64 w) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    };
    // The length goes in before the bytes so that neighbouring texts keep their borders: "AB" then
    // "C" hashes other words than "A" then "BC".
    mix(quint64(n) + 0x9E3779B97F4A7C15ULL);
    for (; n >= 8; p += 8, n -= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        mix(w);
    }
    // The last one to seven bytes are laid in a word filled with zeros. The length mixed in above
    // still tells such a text from one that really ends in zero bytes.
    if (n > 0) {
        quint64 w = 0;
        std::memcpy(&w, p, size_t(n));
        mix(w);
    }
    return h;
}

// KeyTable takes its slot from the low bits of the hash alone, so the last step spreads the high
// bits down into them.
quint64 finished(quint64 h)
{
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    return h ^ (h >> 32);
}

// Sorts the indexes rather than the texts, then writes each rank back at its text's own index. The
// texts "B", "A", "B" give the order 1, 0, 2 and the ranks 1, 0, 1; ranks have no gaps, and an
// empty list gives an empty vector.
std::vector<int> ranksOf(const QStringList &texts)
{
    std::vector<int> order(size_t(texts.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return texts.at(a) < texts.at(b); });
    std::vector<int> rank(order.size());
    int r = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i == 0 || texts.at(order[i]) != texts.at(order[i - 1]))
            ++r;
        rank[size_t(order[i])] = r;
    }
    return rank;
}

} // namespace dayread

// Adds to the rows, keys and numbers already held and clears nothing, so key numbers and row
// places given out earlier stay valid over a further read. `more` is SQL put at the end of the
// condition, and its values are bound after the date and the exchange.
void SameDayDayRead::Data::read(db::Database &db, const QString &more, const QVariantList &moreBinds)
{
    QVariantList binds{tradeDate, exchange};
    binds += moreBinds;
    // The nine fixed columns are read by position, 0 to 8, and the caller's own columns start at
    // 9. The condition on TRADESTATUS is the one groupWhere uses, so a day's read and a group's
    // read leave out the same rows.
    db::RowReader q(db,
                    QStringLiteral("SELECT CLIENTCODE, SECURITYNAME, OPTIONTYPE, STRIKEPRICE, INSTRUMENT_TYPE, TRN_SLNO, TRN_QTY, UNIT, "
                                   "BROKFLAG")
                        + (columns.isEmpty() ? QString() : QStringLiteral(", ") + columns) + QStringLiteral(" FROM ") + table
                        + QStringLiteral(" WHERE TRADE_DATE = ? AND EXCHANGE = ? AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF')") + more,
                    binds);
    // The last row's strike and key: rows of a key often come together.
    std::optional<Decimal> lastStrike;
    int lastStrikeNumber = -1;
    int lastKeyIndex = -1;
    while (q.next()) {
        const std::optional<Decimal> strike = dayread::numberAt(q, 3);
        // The test on the number is needed for the first row: lastStrike starts as none, so a
        // first row with a null strike would seem unchanged and keep the number -1.
        if (lastStrikeNumber < 0 || strike != lastStrike) {
            lastStrike = strike;
            lastStrikeNumber = strikeNumber(strike);
        }
        const QByteArrayView client = q.text(0), contract = q.text(1), optionType = q.text(2);
        Row row;
        // Comparing with the last row's key costs no hash. The strike takes part by its number,
        // which is why it is numbered before the key is looked up.
        if (lastKeyIndex < 0 || !keyIndex.is(lastKeyIndex, client, contract, optionType, lastStrikeNumber)) {
            const quint64 h = dayread::KeyTable::hashOf(client, contract, optionType, lastStrikeNumber);
            int index = keyIndex.find(h, client, contract, optionType, lastStrikeNumber);
            if (index < 0) {
                // KeyTable numbers a new key by its count of entries, and `keys` and `keyNumbers`
                // grow by one in the same step. One index therefore serves all three, and a key
                // must never be added to one of them alone.
                index = keyIndex.add(h, client, contract, optionType, lastStrikeNumber);
                const dayread::DayKey k{clients.number(client), contracts.number(contract), optionTypes.number(optionType), lastStrikeNumber};
                keys.append(Key{clients.string(k.client), contracts.string(k.contract), optionTypes.string(k.optionType), strike});
                keyNumbers.append(k);
            }
            lastKeyIndex = index;
        }
        row.key = lastKeyIndex;
        const QByteArrayView instrumentText = q.text(4);
        // A plain search from instrument 0; if it ends at the size of the list the text is new,
        // and that size is already the number the new instrument gets below.
        while (row.instrument < instrumentTexts.size() && QByteArrayView(instrumentTexts.at(row.instrument)) != instrumentText)
            ++row.instrument;
        if (row.instrument == instrumentTexts.size()) {
            instrumentTexts.append(instrumentText.toByteArray());
            instruments.append(q.string(4));
        }
        row.serial = q.integer(5);
        // A row with a null serial is kept but marked as not numbered, so markGone cannot take it
        // for a row with the serial that a null reads as.
        row.numbered = !q.isNull(5);
        // A null quantity counts as zero, which adds to neither the bought nor the sold side of a
        // pairing, while a null UNIT is kept apart from zero by hasUnit.
        row.quantity = dayread::numberAt(q, 6).value_or(Decimal());
        if (const std::optional<Decimal> unit = dayread::numberAt(q, 7)) {
            row.unitValue = *unit;
            row.hasUnit = true;
        }
        if (!q.isNull(8)) {
            const QByteArrayView f = q.text(8);
            row.flag = f == "SD" ? 'S' : f == "NN" ? 'N' : '?';
        }
        rows.append(row);
        // Called after the row is appended, so the place it is given already names that row. Rows
        // read again come through here too, under new places.
        if (sink)
            sink(q, 9, int(rows.size()) - 1);
    }
}

SameDayDayRead::SameDayDayRead(db::Database &db, const QString &table, const QDate &tradeDate, const QString &exchange, const QString &columns,
                               RowSink row)
    : d(std::make_unique<Data>())
{
    SameDayGroup probe;
    probe.table = table;
    d->tableName = table;
    // The probe group carries only the table name, so that tableOf can check and brace it; any
    // name but the two trade tables throws here, before a query is made.
    d->table = tableOf(probe);
    d->tradeDate = tradeDate;
    d->exchange = exchange;
    d->columns = columns;
    d->sink = std::move(row);
    // The read uses the fields set above and calls the sink for its rows, so it comes last, and
    // the sink runs while this object is still being constructed.
    d->read(db, QString(), {});
}

// Defined where Data is a complete type, which the unique_ptr needs to delete it.
SameDayDayRead::~SameDayDayRead() = default;

// Old rows are marked and not removed, since removing one would shift the places of those after
// it. The serials come back once each and in no set order.
QList<qint64> SameDayDayRead::markGone(const QList<qint64> &serials)
{
    const QSet<qint64> changed(serials.cbegin(), serials.cend());
    for (Data::Row &row : d->rows)
        if (row.numbered && changed.contains(row.serial))
            row.gone = true;
    return QList<qint64>(changed.cbegin(), changed.cend());
}

void SameDayDayRead::readAgain(db::Database &db, const QList<qint64> &serials)
{
    if (serials.isEmpty())
        return;
    // Marking has to come before the reading: the fresh rows carry the same serials and would
    // otherwise be marked gone as well. A serial that no longer meets the day's condition simply
    // gets no new row. Distinct serials matter too, as one repeated in two chunks would be read
    // twice.
    const QList<qint64> distinct = markGone(serials);
    // A bound list of serials at a time.
    constexpr int kChunk = 500;
    // 1,200 serials are read as 500, 500 and 200, each time with the date and the exchange bound
    // before them.
    for (int i = 0; i < distinct.size(); i += kChunk) {
        const int n = std::min(kChunk, int(distinct.size()) - i);
        QVariantList binds;
        for (int j = 0; j < n; ++j)
            binds << distinct.at(i + j);
        QStringList marks(n, QStringLiteral("?"));
        d->read(db, QStringLiteral(" AND TRN_SLNO IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'), binds);
    }
}

// Here the rows marked gone follow `serials` and the rows read follow `serialsSql`, so both must
// name the same serials. One only in the SQL would leave its old row standing beside the new, and
// one only in the list would lose its row.
void SameDayDayRead::readAgain(db::Database &db, const QList<qint64> &serials, const QString &serialsSql, const QVariantList &binds)
{
    if (serials.isEmpty())
        return;
    markGone(serials);
    d->read(db, QStringLiteral(" AND TRN_SLNO IN (") + serialsSql + QLatin1Char(')'), binds);
}

int SameDayDayRead::findKey(QByteArrayView client, QByteArrayView contract, QByteArrayView optionType, const std::optional<Decimal> &strike) const
{
    // Only looks the strike up and never numbers it; a strike not met in the read can belong to no
    // key, so the answer is -1 without hashing. A key is still found when all its rows are gone.
    const int s = d->findStrike(strike);
    if (s < 0)
        return -1;
    return d->keyIndex.find(dayread::KeyTable::hashOf(client, contract, optionType, s), client, contract, optionType, s);
}

int SameDayDayRead::keyOf(int place) const { return d->rows.at(place).key; }
int SameDayDayRead::instrumentOf(int place) const { return d->rows.at(place).instrument; }
int SameDayDayRead::keyCount() const { return int(d->keys.size()); }
const SameDayDayRead::Key &SameDayDayRead::key(int key) const { return d->keys.at(key); }
const QString &SameDayDayRead::instrument(int instrument) const { return d->instruments.at(instrument); }

int placeKeys(const SameDayDayRead::Data &day, SameDayDayRead::StrikeOrder strikeOrder, std::vector<int> &placeOf)
{
    const size_t n = size_t(day.keys.size());
    const std::vector<int> clientRank = dayread::ranksOf(day.clients.strings());
    const std::vector<int> contractRank = dayread::ranksOf(day.contracts.strings());
    const std::vector<int> optionRank = dayread::ranksOf(day.optionTypes.strings());
    std::vector<int> strikeRank;
    // As text a strike of 1000 comes before 950, by value after it; a missing strike is an empty
    // text here.
    if (strikeOrder == SameDayDayRead::StrikeOrder::Text) {
        QStringList texts;
        texts.reserve(day.strikes.size());
        for (const std::optional<Decimal> &s : day.strikes)
            texts.append(s ? s->toString() : QString());
        strikeRank = dayread::ranksOf(texts);
    } else {
        // None first, then by value: the strikes are numbered in that order.
        strikeRank.assign(size_t(day.strikes.size()), 0);
        int rank = 0;
        // The map is ordered by whether there is a strike and then by its value, so walking it
        // gives the ranks without a sort, stored under each strike's number.
        for (const auto &[strike, number] : day.strikeIndex)
            strikeRank[size_t(number)] = rank++;
    }
    std::vector<std::array<int, 4>> ranks(n);
    for (size_t k = 0; k < n; ++k) {
        const dayread::DayKey &key = day.keyNumbers.at(qsizetype(k));
        ranks[k] = {clientRank[size_t(key.client)], contractRank[size_t(key.contract)], optionRank[size_t(key.optionType)],
                    strikeRank[size_t(key.strike)]};
    }
    std::vector<int> sorted(n);
    std::iota(sorted.begin(), sorted.end(), 0);
    // Arrays compare element by element, so the client decides first, then contract, option type
    // and strike.
    std::sort(sorted.begin(), sorted.end(), [&](int a, int b) { return ranks[size_t(a)] < ranks[size_t(b)]; });
    placeOf.assign(n, 0);
    int place = -1;
    for (size_t i = 0; i < n; ++i) {
        // Keys equal in all four ranks share a place, so the count returned may be lower than the
        // number of keys; with no keys it is 0.
        if (i == 0 || ranks[size_t(sorted[i])] != ranks[size_t(sorted[i - 1])])
            ++place;
        placeOf[size_t(sorted[i])] = place;
    }
    return place + 1;
}

int SameDayDayRead::keyPlaces(StrikeOrder order, std::vector<int> &placeOf) const { return placeKeys(*d, order, placeOf); }

QList<QPair<QString, QString>> SameDayDayRead::clientsAndInstruments() const
{
    // Each client and instrument once, by their numbers; then in the order of their texts.
    const qsizetype instrumentCount = d->instruments.size();
    std::vector<quint64> pairs;
    {
        std::vector<bool> seen;
        const qsizetype clientCount = d->clients.strings().size();
        // The table of seen pairs is used only while it stays small beside the rows. For 10,000
        // rows the limit is 44,096: 2,000 clients with 5 instruments fit, 10,000 clients do not,
        // and then repeated pairs are left to the sort and unique below.
        if (clientCount * instrumentCount <= qsizetype(d->rows.size()) * 4 + 4096)
            seen.assign(size_t(clientCount * instrumentCount), false);
        for (const Data::Row &row : d->rows) {
            if (row.gone)
                continue;
            const int client = d->keyNumbers.at(row.key).client;
            if (!seen.empty()) {
                const size_t at = size_t(client) * size_t(instrumentCount) + size_t(row.instrument);
                if (seen[at])
                    continue;
                seen[at] = true;
            }
            // The client's number fills the upper 32 bits and the instrument's the lower, and the
            // ranking and the output below take them apart the same way.
            pairs.push_back((quint64(quint32(client)) << 32) | quint32(row.instrument));
        }
    }
    const std::vector<int> clientRank = dayread::ranksOf(d->clients.strings());
    const std::vector<int> instrumentRank = dayread::ranksOf(d->instruments);
    auto ranked = [&](quint64 p) { return std::pair(clientRank[size_t(p >> 32)], instrumentRank[size_t(p & 0xffffffffU)]); };
    std::sort(pairs.begin(), pairs.end(), [&](quint64 a, quint64 b) { return ranked(a) < ranked(b); });
    // Compares ranks and not numbers, so two numbers whose texts are equal as QString also give
    // one pair. It works only on the sorted list, where equal pairs stand together.
    pairs.erase(std::unique(pairs.begin(), pairs.end(), [&](quint64 a, quint64 b) { return ranked(a) == ranked(b); }), pairs.end());
    QList<QPair<QString, QString>> out;
    out.reserve(qsizetype(pairs.size()));
    for (const quint64 p : pairs)
        out.append({d->clients.string(int(p >> 32)), d->instruments.at(qsizetype(p & 0xffffffffU))});
    return out;
}

} // namespace kovra::brokerage
