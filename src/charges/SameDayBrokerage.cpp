/*
 * Pairs a day's purchases and sales of the same contract and prices the trades flagged as
 * same-day. Within a group the matched quantity is flagged "SD" and the rest of the larger side
 * "NN", and a row that straddles the limit is split in two. setBFlag does this for one group with
 * a statement per row, while setBFlagForDay reads the day into memory, plans its groups with the
 * same planPairing and writes the result through a work table, which PrepareSameDayWorkTable must
 * have created. BcalSDNew prices only rows already flagged "SD", so the flags have to be set
 * first.
 */
#include "charges/SameDayBrokerage.h"

#include "charges/RoundInDb.h"
#include "db/BulkLoad.h"
#include "db/RowReader.h"
#include "db/TableDecl.h"
#include "schema/Schema.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <array>
#include <numeric>
#include <tuple>

#include <stdexcept>

namespace kovra::charges {

namespace {

// Every declared column of a trade table, for copying a row whole.
QStringList tradeColumns(const QString &table)
{
    // Built once from the schema catalogue, on the first call, and shared afterwards. A table name
    // other than the two gives an empty list.
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> out;
        const db::Catalogue c = schema::fullCatalogue();
        for (const QString name : {QStringLiteral("CUTRNMAST"), QStringLiteral("CUCTRNMAST")})
            if (const db::TableDecl *t = c.table(name))
                for (const auto &col : t->columns)
                    out[name] << col.name.toUpper();
        return out;
    }();
    return columns.value(table);
}

// The trade table of a group, braced for qualification; only the two trade tables are taken.
QString tableOf(const SameDayGroup &g)
{
    // The name is joined into SQL text and cannot be bound, so anything but these two names throws
    // before a statement is built.
    if (g.table != QLatin1String("CUTRNMAST") && g.table != QLatin1String("CUCTRNMAST"))
        throw std::invalid_argument("same-day pairing runs on the trade tables only");
    return QLatin1Char('{') + g.table + QLatin1Char('}');
}

// Appends the group's values to binds in the order of the marks in the returned text. A caller
// with marks earlier in its statement must bind those first, and those of later conditions
// afterwards. Option type and strike go through sameValueSql and bindSameValue as a pair; an
// absent strike is bound as a null value.
QString groupWhere(const SameDayGroup &g, QVariantList &binds)
{
    binds << g.client << g.tradeDate << g.exchange << g.contract;
    bindSameValue(binds, g.optionType);
    bindSameValue(binds, g.strike ? g.strike->toVariant() : QVariant());
    return QStringLiteral("CLIENTCODE = ? AND TRADE_DATE = ? AND EXCHANGE = ? AND SECURITYNAME = ? AND ")
        + sameValueSql(QStringLiteral("OPTIONTYPE")) + QStringLiteral(" AND ") + sameValueSql(QStringLiteral("STRIKEPRICE"))
        + QStringLiteral(" AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF')");
}


// One row of a group as the pairing sees it, in serial order.
struct PairRow {
    qint64 serial = 0;
    Decimal quantity; // signed
    std::optional<Decimal> unit;
    // Matters only to rows of the larger side that come after the matched quantity: a flagged one
    // is left out of the "NN" list. Same-day rows are listed whether flagged or not.
    bool flagged = false; // BROKFLAG already set
    char flag = 0;        // the flag it has: 'S' ("SD"), 'N' ("NN"), '?' (another), 0 (none)
};

// What the pairing of one group writes.
struct PairPlan {
    QList<qint64> sameDay; // flagged "SD"
    QList<qint64> rest;    // flagged "NN"
    // The cut row stands in neither list above; whoever carries out the plan writes its "SD"
    // together with its new quantity.
    bool cut = false;
    qint64 cutSerial = 0;
    Decimal kept, remainder; // signed quantities of the cut row and of the row added
    std::optional<Decimal> keptUnit, restUnit;
};

// The pairing of one group: when both sides are equal every row is "SD";
// otherwise the smaller side is "SD" and the larger side is walked in serial
// order against the smaller side's total, the crossing row cut there, and the
// larger side's unflagged rows after it "NN". A group bought or sold only is
// left alone.
PairPlan planPairing(const QList<PairRow> &rows)
{
    PairPlan plan;
    // Both totals are kept positive, so they can be compared directly. Rows of quantity zero count
    // on neither side.
    Decimal bought, sold;
    for (const PairRow &r : rows) {
        if (r.quantity > Decimal())
            bought += r.quantity;
        else if (r.quantity < Decimal())
            sold -= r.quantity;
    }
    // Totals of zero on both sides are equal too, so a group holding nothing but zero quantities
    // is flagged "SD" throughout.
    if (bought == sold) {
        for (const PairRow &r : rows)
            plan.sameDay << r.serial;
        return plan;
    }
    const bool moreBought = bought > sold;
    const Decimal target = moreBought ? sold : bought;
    // The smaller total is zero: there is nothing to match and the plan stays empty.
    if (target.isZero())
        return plan;
    auto onLarger = [moreBought](const PairRow &r) { return moreBought ? r.quantity > Decimal() : r.quantity < Decimal(); };
    for (const PairRow &r : rows)
        if (!r.quantity.isZero() && !onLarger(r))
            plan.sameDay << r.serial;
    // With purchases of 100 (serial 1) and 50 (serial 3) and a sale of 120 (serial 2), the target
    // is 120. Serial 2 is "SD" already, serial 1 brings the running total to 100 and is "SD", and
    // serial 3 would bring it to 150, so it is cut: 20 stay with it and 30 go to the added row.
    Decimal running;
    bool done = false;
    for (const PairRow &r : rows) {
        if (!onLarger(r))
            continue;
        if (done) {
            if (!r.flagged)
                plan.rest << r.serial;
            continue;
        }
        running += r.quantity.abs();
        if (running <= target) {
            plan.sameDay << r.serial;
            // Reaching the target exactly needs no cut; the next rows of the larger side go
            // straight to the rest.
            done = running == target;
            continue;
        }
        // The total before this row was below the target, so the excess is smaller than the row
        // and both halves are more than zero.
        const Decimal excess = running - target;
        // Quantities are stored signed, so both halves of a sale must be negative again.
        const Decimal sign(r.quantity.sign());
        plan.cut = true;
        plan.cutSerial = r.serial;
        plan.kept = sign * (r.quantity.abs() - excess);
        plan.remainder = sign * excess;
        // The row's lots follow its quantity on both halves.
        if (r.unit) {
            // kept and the row's quantity have the same sign, so the share is positive and the
            // lots keep their own sign. A row of 50 with 2 lots cut into 20 and 30 gets 0.8 and
            // 1.2. The halves are rounded separately to four places.
            plan.keptUnit = (*r.unit * plan.kept / r.quantity).roundHalfAway(4);
            plan.restUnit = (*r.unit * plan.remainder / r.quantity).roundHalfAway(4);
        }
        done = true;
    }
    return plan;
}

// The columns a copy of a cut row takes from the cut row's new half rather
// than from the row: its serial, quantity, lots and flags. `from` prefixes the
// copied columns.
QStringList addedRowValues(const QString &table, const QString &from, const QString &serial, const QString &quantity, const QString &unit)
{
    QStringList values;
    // The values come out in the order of tradeColumns, the same list the INSERT names its columns
    // from, so that each value meets its column. When serial, quantity and lots are passed as
    // marks, the marks too stand in the table's column order, and the binds have to follow it.
    for (const QString &c : tradeColumns(table)) {
        if (c == QLatin1String("TRN_SLNO"))
            values << serial;
        else if (c == QLatin1String("TRN_QTY"))
            values << quantity;
        else if (c == QLatin1String("UNIT"))
            values << unit;
        else if (c == QLatin1String("BROKFLAG"))
            values << QStringLiteral("'NN'");
        else if (c == QLatin1String("BROKRECAL"))
            values << QStringLiteral("'Y'");
        else
            values << from + c;
    }
    return values;
}

QVariant optionalNumber(const std::optional<Decimal> &d) { return d ? d->toVariant() : QVariant(); }

// The flag is bound first because SET stands before WHERE; the serial comes last. The group's
// condition is repeated beside the serial, so a row outside the group is not touched.
void flagRows(db::Database &db, const SameDayGroup &g, const QList<qint64> &serials, const QString &flag)
{
    for (const qint64 serial : serials) {
        QVariantList binds{flag};
        const QString where = groupWhere(g, binds);
        binds << serial;
        db.exec(QStringLiteral("UPDATE ") + tableOf(g) + QStringLiteral(" SET BROKFLAG = ? WHERE ") + where + QStringLiteral(" AND TRN_SLNO = ?"), binds);
    }
}

} // namespace

// Returns 1 when a row was cut and 0 otherwise, and fills cut, which may be null, only in the
// first case. All rows are planned in memory before the first flag is written.
int setBFlag(db::Database &db, const SameDayGroup &group, SameDayCut *cut)
{
    const QString table = tableOf(group);
    {
        // Rows are addressed by serial from here on, so those without one get it before the group
        // is read; otherwise they could be neither ordered nor updated singly.
        QVariantList binds;
        const QString where = groupWhere(group, binds);
        db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET TRN_SLNO = {NEXTVAL} WHERE ") + where + QStringLiteral(" AND TRN_SLNO IS NULL"),
                binds);
    }
    QList<PairRow> rows;
    {
        QVariantList binds;
        const QString where = groupWhere(group, binds);
        auto q = db.query(QStringLiteral("SELECT TRN_SLNO, ") + exactSql(QStringLiteral("TRN_QTY")) + QStringLiteral(", ") + exactSql(QStringLiteral("UNIT"))
                              + QStringLiteral(", BROKFLAG FROM ") + table + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY TRN_SLNO"),
                          binds);
        // Any stored flag counts as flagged here, whatever its text, so such a row beyond the
        // matched quantity keeps it.
        while (q.next())
            rows << PairRow{q.integer(0), exactDecimal(q.value(1)), exactNumber(q.value(2)), !q.value(3).isNull()};
    }
    const PairPlan plan = planPairing(rows);
    flagRows(db, group, plan.sameDay, QStringLiteral("SD"));
    flagRows(db, group, plan.rest, QStringLiteral("NN"));
    if (!plan.cut)
        return 0;
    // The same condition and binds serve the INSERT and the UPDATE below; both put their own
    // values in front. The added row has a new serial and is therefore not met by the UPDATE.
    QVariantList binds;
    const QString where = groupWhere(group, binds) + QStringLiteral(" AND TRN_SLNO = ?");
    binds << plan.cutSerial;
    const qint64 added = db.nextSequence();
    // Order of the marks in the select list: serial, quantity, lots. This relies on the trade
    // table declaring its columns in that order.
    QVariantList insertBinds{added, plan.remainder.toVariant(), optionalNumber(plan.restUnit)};
    insertBinds += binds;
    db.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + tradeColumns(group.table).join(QStringLiteral(", ")) + QStringLiteral(") SELECT ")
                + addedRowValues(group.table, QString(), QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")).join(QStringLiteral(", "))
                + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + where,
            insertBinds);
    QVariantList cutBinds{plan.kept.toVariant(), optionalNumber(plan.keptUnit)};
    cutBinds += binds;
    db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET BROKFLAG = 'SD', TRN_QTY = ?, UNIT = ? WHERE ") + where, cutBinds);
    if (cut)
        *cut = SameDayCut{plan.cutSerial, added};
    return 1;
}

namespace {

constexpr const char *kPairTable = "SAMEDAY_PAIRS";

// While the day's pairing loads its work table, the bulk load names it.
class PairStage {
public:
    // The destructor clears the name again, also when the load leaves by an exception. Copying is
    // barred so that it is not cleared twice.
    explicit PairStage(db::Database &db) : m_db(db) { db.stageTable(QString::fromLatin1(kPairTable), QString::fromLatin1(kPairTable)); }
    ~PairStage() { m_db.stageTable(QString::fromLatin1(kPairTable), QString()); }
    PairStage(const PairStage &) = delete;
    PairStage &operator=(const PairStage &) = delete;

private:
    db::Database &m_db;
};

} // namespace

// Must have run before setBFlagForDay, which fills this table and empties it but does not create
// it. The index on the serial serves the joins to the trade table.
void PrepareSameDayWorkTable(db::Database &db)
{
    db.createWorkTable({QString::fromLatin1(kPairTable),
                        {db::Column::integer(QStringLiteral("TRN_SLNO")), db::Column::text(QStringLiteral("BROKFLAG"), 2),
                         db::Column::numeric(QStringLiteral("TRN_QTY")), db::Column::numeric(QStringLiteral("UNIT")),
                         db::Column::integer(QStringLiteral("ADDED_SLNO")), db::Column::numeric(QStringLiteral("REST_QTY")),
                         db::Column::numeric(QStringLiteral("REST_UNIT"))},
                        {},
                        {{QStringLiteral("SAMEDAY_PAIRS_SLNO_IDX"), {QStringLiteral("TRN_SLNO")}, false}}});
}

namespace {

// A group's key as the read's texts give it: rows whose texts and strike are
// the same share it.
void rawKey(QByteArray &raw, QByteArrayView client, QByteArrayView contract, QByteArrayView optionType, const std::optional<Decimal> &strike)
{
    // The zero bytes keep neighbouring texts apart: "AB" with "C" would otherwise give the same
    // key as "A" with "BC".
    raw.clear();
    raw.append(client).append('\0').append(contract).append('\0').append(optionType).append('\0');
    // An absent strike adds nothing and a strike of zero adds the letter and its bytes, so the two
    // are different keys.
    if (strike) {
        const __int128 units = strike->units();
        raw.append('V').append(reinterpret_cast<const char *>(&units), sizeof units);
    }
}

} // namespace

struct SameDayDayRead::Data {
    QString tableName, table;
    QDate tradeDate;
    QString exchange, columns;
    RowSink sink;
    using Key = SameDayDayRead::Key;
    // Gives the index into keys. Neither list shrinks on a later read, so a key number once handed
    // out stays valid.
    QHash<QByteArray, int> keyIndex;   // by the row's raw key
    QList<Key> keys;
    // The instruments of the day: a few, found again by their text without a copy of it.
    QList<QByteArray> instrumentTexts;
    QStringList instruments;
    struct Row {
        int key = 0, instrument = 0;
        qint64 serial = 0;
        // False for a row whose serial is null in the table; its serial field then means nothing.
        bool numbered = true;
        // Set instead of removing the row. Callers know rows by their place in the list, and
        // removing one would shift the places after it.
        bool gone = false;
        Decimal quantity;   // signed
        std::optional<Decimal> unit;
        char flag = 0;   // 'S' ("SD"), 'N' ("NN"), '?' (another), 0 (none)
    };
    QList<Row> rows;

    // Appends to the rows already held and clears nothing. Before reading rows a second time the
    // caller must mark the old ones gone, or they would count twice.
    void read(db::Database &db, const QString &more, const QVariantList &moreBinds)
    {
        QVariantList binds{tradeDate, exchange};
        binds += moreBinds;
        // The nine fixed columns take positions 0 to 8; the caller's extra columns follow from 9,
        // the position handed to the sink.
        db::RowReader q(db,
                        QStringLiteral("SELECT CLIENTCODE, SECURITYNAME, OPTIONTYPE, STRIKEPRICE, INSTRUMENT_TYPE, TRN_SLNO, TRN_QTY, UNIT, "
                                       "BROKFLAG")
                            + (columns.isEmpty() ? QString() : QStringLiteral(", ") + columns) + QStringLiteral(" FROM ") + table
                            + QStringLiteral(" WHERE TRADE_DATE = ? AND EXCHANGE = ? AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF')") + more,
                        binds);
        QByteArray raw;
        while (q.next()) {
            const std::optional<Decimal> strike = q.decimal(3);
            rawKey(raw, q.text(0), q.text(1), q.text(2), strike);
            Row row;
            auto k = keyIndex.constFind(raw);
            // The texts are turned into strings only for the first row of a key; later rows find
            // it by their raw bytes alone.
            if (k == keyIndex.cend()) {
                k = keyIndex.insert(raw, int(keys.size()));
                keys.append(Key{q.string(0), q.string(1), q.string(2), strike});
            }
            row.key = *k;
            const QByteArrayView instrumentText = q.text(4);
            // Ends either on the instrument's index or on the size of the list, which is the index
            // the new entry gets just below.
            while (row.instrument < instrumentTexts.size() && QByteArrayView(instrumentTexts.at(row.instrument)) != instrumentText)
                ++row.instrument;
            if (row.instrument == instrumentTexts.size()) {
                instrumentTexts.append(instrumentText.toByteArray());
                instruments.append(q.string(4));
            }
            row.serial = q.integer(5);
            row.numbered = !q.isNull(5);
            row.quantity = q.decimal(6).value_or(Decimal());
            row.unit = q.decimal(7);
            if (!q.isNull(8)) {
                const QByteArrayView f = q.text(8);
                row.flag = f == "SD" ? 'S' : f == "NN" ? 'N' : '?';
            }
            rows.append(row);
            // Called after the row is appended, so the place passed on is already valid for keyOf
            // and instrumentOf.
            if (sink)
                sink(q, 9, int(rows.size()) - 1);
        }
    }
};

SameDayDayRead::SameDayDayRead(db::Database &db, const QString &table, const QDate &tradeDate, const QString &exchange, const QString &columns,
                               RowSink row)
    : d(std::make_unique<Data>())
{
    // A group with nothing but the table name is enough for tableOf, which checks the name and
    // throws before anything is read.
    SameDayGroup probe;
    probe.table = table;
    d->tableName = table;
    d->table = tableOf(probe);
    d->tradeDate = tradeDate;
    d->exchange = exchange;
    d->columns = columns;
    d->sink = std::move(row);
    d->read(db, QString(), {});
}

SameDayDayRead::~SameDayDayRead() = default;

// Rows without a serial cannot be named here and stay. The result holds each serial once, in no
// particular order, so that a repeated one is not read into two rows.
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
    const QList<qint64> distinct = markGone(serials);
    // A bound list of serials at a time.
    constexpr int kChunk = 500;
    // With 1200 serials this makes three reads, of 500, 500 and 200. A serial whose row no longer
    // belongs to the day comes back in none of them, and its old row stays gone.
    for (int i = 0; i < distinct.size(); i += kChunk) {
        const int n = std::min(kChunk, int(distinct.size()) - i);
        QVariantList binds;
        for (int j = 0; j < n; ++j)
            binds << distinct.at(i + j);
        QStringList marks(n, QStringLiteral("?"));
        d->read(db, QStringLiteral(" AND TRN_SLNO IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'), binds);
    }
}

// The serials decide which rows are marked gone and the SQL which are read, so both must name the
// same rows: one only in the SQL would be held twice, one only in the list would be lost. With an
// empty list the SQL is not run at all.
void SameDayDayRead::readAgain(db::Database &db, const QList<qint64> &serials, const QString &serialsSql, const QVariantList &binds)
{
    if (serials.isEmpty())
        return;
    markGone(serials);
    d->read(db, QStringLiteral(" AND TRN_SLNO IN (") + serialsSql + QLatin1Char(')'), binds);
}

// Builds the key by the same rawKey as the read and gives -1 when no row read so far has it.
int SameDayDayRead::findKey(QByteArrayView client, QByteArrayView contract, QByteArrayView optionType, const std::optional<Decimal> &strike) const
{
    QByteArray raw;
    rawKey(raw, client, contract, optionType, strike);
    return d->keyIndex.value(raw, -1);
}

// The place is the one the sink was given. It must lie in the list; a gone row still answers.
int SameDayDayRead::keyOf(int place) const { return d->rows.at(place).key; }
int SameDayDayRead::instrumentOf(int place) const { return d->rows.at(place).instrument; }
int SameDayDayRead::keyCount() const { return int(d->keys.size()); }
// The reference points into a list that a later read may enlarge and move, so it should not be
// kept across readAgain.
const SameDayDayRead::Key &SameDayDayRead::key(int key) const { return d->keys.at(key); }
const QString &SameDayDayRead::instrument(int instrument) const { return d->instruments.at(instrument); }

namespace {

// The places of keys in the order of their texts, then strike: every text
// column's distinct texts sorted once, the keys then sorted by numbers.
int placeKeys(const QList<SameDayDayRead::Key> &keys, SameDayDayRead::StrikeOrder strikeOrder, std::vector<int> &placeOf)
{
    using Key = SameDayDayRead::Key;
    const size_t n = size_t(keys.size());
    std::vector<std::array<int, 4>> ranks(n);
    // Numbers the distinct texts in order of appearance, sorts those numbers by text and turns the
    // result round into a rank per text. For "PE", "", "CE" the order is 1, 2, 0 and the ranks are
    // 2, 0, 1. Each distinct text is thus sorted once, however many keys share it.
    auto rankTexts = [&](int column, auto textOf) {
        QHash<QString, int> index;
        QStringList texts;
        std::vector<int> id(n);
        for (size_t k = 0; k < n; ++k) {
            const QString text = textOf(keys.at(qsizetype(k)));
            auto it = index.constFind(text);
            if (it == index.cend()) {
                it = index.insert(text, int(texts.size()));
                texts.append(text);
            }
            id[k] = *it;
        }
        std::vector<int> order(size_t(texts.size()));
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return texts.at(a) < texts.at(b); });
        std::vector<int> rank(order.size());
        for (size_t i = 0; i < order.size(); ++i)
            rank[size_t(order[i])] = int(i);
        for (size_t k = 0; k < n; ++k)
            ranks[k][size_t(column)] = rank[size_t(id[k])];
    };
    rankTexts(0, [](const Key &k) { return k.client; });
    rankTexts(1, [](const Key &k) { return k.contract; });
    rankTexts(2, [](const Key &k) { return k.optionType; });
    // The two orders differ for strikes of unequal length: as text 1000 comes before 200, by value
    // after it. A missing strike comes first in both.
    if (strikeOrder == SameDayDayRead::StrikeOrder::Text) {
        rankTexts(3, [](const Key &k) { return k.strike ? k.strike->toString() : QString(); });
    } else {
        // None first, then by value: the day has few strikes.
        std::map<std::pair<bool, Decimal>, int> strikes;
        // The map keeps its entries sorted, so the loop after this one can number them as it
        // walks. False sorts before true, which puts the missing strike ahead of a strike of zero
        // or less.
        for (const Key &k : keys)
            strikes.emplace(std::pair(k.strike.has_value(), k.strike.value_or(Decimal())), 0);
        int rank = 0;
        for (auto &[strike, r] : strikes)
            r = rank++;
        for (size_t k = 0; k < n; ++k) {
            const Key &key = keys.at(qsizetype(k));
            ranks[k][3] = strikes.at(std::pair(key.strike.has_value(), key.strike.value_or(Decimal())));
        }
    }
    std::vector<int> sorted(n);
    std::iota(sorted.begin(), sorted.end(), 0);
    // Arrays compare element by element, so client decides first, then contract, option type and
    // strike.
    std::sort(sorted.begin(), sorted.end(), [&](int a, int b) { return ranks[size_t(a)] < ranks[size_t(b)]; });
    placeOf.assign(n, 0);
    int place = -1;
    // Keys with equal ranks in all four columns share a place, so there may be fewer places than
    // keys.
    for (size_t i = 0; i < n; ++i) {
        if (i == 0 || ranks[size_t(sorted[i])] != ranks[size_t(sorted[i - 1])])
            ++place;
        placeOf[size_t(sorted[i])] = place;
    }
    // The number of places, which callers can size a list by; without keys place is still -1 and
    // this gives 0.
    return place + 1;
}

} // namespace

int SameDayDayRead::keyPlaces(StrikeOrder order, std::vector<int> &placeOf) const { return placeKeys(d->keys, order, placeOf); }

QList<QPair<QString, QString>> SameDayDayRead::clientsAndInstruments() const
{
    // Pairs of key and instrument are weeded out first by number, which spares most rows the
    // copying of texts. One client may have several keys, so the text pairs still need the sort
    // and the removal of repeats below.
    QSet<std::pair<int, int>> seen;
    QList<QPair<QString, QString>> out;
    for (const Data::Row &row : d->rows) {
        if (row.gone || seen.contains({row.key, row.instrument}))
            continue;
        seen.insert({row.key, row.instrument});
        out.append({d->keys.at(row.key).client, d->instruments.at(row.instrument)});
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {

// The day's pairing of the rows read; with `state` also what each row read ends with.
SameDayDayResult pairDay(db::Database &db, SameDayDayRead::Data &day, const std::function<bool(const QString &client, const QString &instrument)> &paired,
                         bool replaceFlags, SameDayDayRows *state)
{
    // Reads from the rows in memory, not the table, and leaves their flags and quantities as read.
    // Rows changed by the statements below must be read again before the same day is paired once
    // more.
    const QString &tableName = day.tableName;
    const QString &table = day.table;
    const QDate &tradeDate = day.tradeDate;
    const QString &exchange = day.exchange;
    const QString dayWhere = QStringLiteral(" WHERE TRADE_DATE = ? AND EXCHANGE = ? AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF')");
    const QVariantList dayBinds{tradeDate, exchange};

    struct Side {
        int instrument = 0;   // in the day's instruments
        bool bought = false, sold = false;
    };
    struct Group {
        int key = -1;   // the day's key of its first row
        QList<PairRow> rows;
        QList<Side> sides;
        bool unnumbered = false;
    };
    // In the order of client, contract, option type and strike (as text).
    std::vector<Group> groups;
    // Only matters when flags are replaced: it tells whether the separate statement for rows
    // without a serial is needed.
    bool unnumberedFlagged = false;
    // The groups of the rows still of the day (a group without rows is none).
    auto read = [&] {
        std::vector<int> placeOf;
        groups.clear();
        groups.resize(size_t(placeKeys(day.keys, SameDayDayRead::StrikeOrder::Text, placeOf)));
        unnumberedFlagged = false;
        // Remembers the group of each key, so its place is looked up once. The pointers hold
        // because groups gets its full size first and does not grow during the loop.
        QList<Group *> byKey(day.keys.size(), nullptr);
        for (const SameDayDayRead::Data::Row &r : day.rows) {
            if (r.gone)
                continue;
            Group *&last = byKey[r.key];
            if (!last) {
                last = &groups[size_t(placeOf[size_t(r.key)])];
                if (last->rows.isEmpty())
                    last->key = r.key;
            }
            Group &g = *last;
            // When flags are replaced the old ones must not influence the plan, so rows count as
            // unflagged and may get "NN"; the old flag is still kept beside it for the comparison
            // later.
            PairRow row{r.serial, r.quantity, r.unit, !replaceFlags && r.flag != 0};
            row.flag = r.flag;
            unnumberedFlagged = unnumberedFlagged || (!r.numbered && row.flag);
            g.unnumbered = g.unnumbered || !r.numbered;
            // A group's key does not include the instrument, so the rows of one group may carry
            // several; bought and sold are noted for each.
            auto side = std::find_if(g.sides.begin(), g.sides.end(), [&](const Side &s) { return s.instrument == r.instrument; });
            if (side == g.sides.end()) {
                g.sides.append(Side{r.instrument});
                side = g.sides.end() - 1;
            }
            side->bought = side->bought || row.quantity > Decimal();
            side->sold = side->sold || row.quantity < Decimal();
            g.rows << row;
        }
    };
    const QStringList &instruments = day.instruments;
    // Asked once per client and instrument.
    QHash<std::pair<QString, int>, bool> answers;
    // One instrument that was both bought and sold, and that the caller accepts for the client, is
    // enough to choose the whole group. The planning then takes all its rows, whatever their
    // instrument.
    auto chosen = [&](const Group &g) {
        for (const Side &s : g.sides) {
            if (!s.bought || !s.sold)
                continue;
            const QString &client = day.keys.at(g.key).client;
            auto it = answers.constFind({client, s.instrument});
            if (it == answers.cend())
                it = answers.insert({client, s.instrument}, paired(client, instruments.at(s.instrument)));
            if (*it)
                return true;
        }
        return false;
    };
    read();
    // Rows of a paired group without a serial are given one first (rare: a
    // statement for each such group, then the day is read again).
    bool numbered = false;
    for (const Group &g : groups) {
        if (g.rows.isEmpty() || !g.unnumbered || !chosen(g))
            continue;
        QVariantList binds;
        const SameDayDayRead::Data::Key &k = day.keys.at(g.key);
        const QString where = groupWhere(SameDayGroup{tradeDate, k.client, exchange, k.contract, k.optionType, k.strike, tableName}, binds);
        db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET TRN_SLNO = {NEXTVAL} WHERE ") + where + QStringLiteral(" AND TRN_SLNO IS NULL"),
                binds);
        numbered = true;
    }
    if (numbered) {
        // The new serials are given by the database and not known here, so every row read so far
        // is set aside and the day read afresh. A sink is then called again, with new places.
        for (SameDayDayRead::Data::Row &r : day.rows)
            r.gone = true;
        day.read(db, QString(), {});
        read();
    }

    SameDayDayResult out;
    QList<PairPlan> plans;
    for (Group &g : groups) {
        if (g.rows.isEmpty() || !chosen(g))
            continue;
        ++out.groups;
        // planPairing walks the rows in the order given, and the day's read asks for no order.
        std::sort(g.rows.begin(), g.rows.end(), [](const PairRow &a, const PairRow &b) { return a.serial < b.serial; });
        PairPlan plan = planPairing(g.rows);
        if (!plan.sameDay.isEmpty() || !plan.rest.isEmpty() || plan.cut)
            plans << std::move(plan);
    }
    // The flag each row is to have, by serial ('C': cut, written with its cut).
    QHash<qint64, char> wanted;
    for (const PairPlan &p : plans) {
        for (const qint64 serial : p.sameDay)
            wanted.insert(serial, 'S');
        for (const qint64 serial : p.rest)
            wanted.insert(serial, 'N');
        if (p.cut)
            wanted.insert(p.cutSerial, 'C');
    }
    // Replacing the day's flags: the flag each row is to have, where it has another.
    QList<std::pair<qint64, char>> changed;
    if (replaceFlags) {
        // All groups are walked, not just the chosen ones, so flags left on groups that are no
        // longer paired are cleared. A row stored as "NN" and now wanted "SD" is listed, one
        // stored "SD" and wanted by no plan is listed with 0, and one that already agrees costs no
        // write.
        for (const Group &g : groups)
            for (const PairRow &row : g.rows) {
                if (g.unnumbered && row.serial == 0)
                    continue;   // no serial: see below
                const char w = wanted.value(row.serial, 0);
                // Cut rows are left out because their flag goes in with their new quantity;
                // listing them here would put the same serial into the work table twice.
                if (w != 'C' && w != row.flag)
                    changed.append({row.serial, w});
            }
        // Rows without a serial are reached by no work row.
        if (unnumberedFlagged)
            db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET BROKFLAG = NULL") + dayWhere
                        + QStringLiteral(" AND TRN_SLNO IS NULL AND BROKFLAG IS NOT NULL"),
                    dayBinds);
    }

    int cuts = 0;
    for (const PairPlan &p : plans)
        cuts += p.cut ? 1 : 0;
    // One serial for each cut, fetched together. They are handed out below in the order of the
    // plans, and so in the order of the groups.
    const QList<qint64> added = plans.isEmpty() && changed.isEmpty() ? QList<qint64>() : db.nextSequences(cuts);
    if (state) {
        // What the statements below leave: rows are reached by their serial.
        QHash<qint64, const PairPlan *> cutPlans;
        for (const PairPlan &p : plans)
            if (p.cut)
                cutPlans.insert(p.cutSerial, &p);
        state->rows.clear();
        state->added.clear();
        // One state is appended per row read, gone ones included, so an index into the states is
        // the same place the sink was given.
        for (int i = 0; i < day.rows.size(); ++i) {
            const SameDayDayRead::Data::Row &r = day.rows.at(i);
            if (r.gone) {
                state->rows.append(SameDayRowState{0, Decimal(), true});
                continue;
            }
            SameDayRowState s{r.flag, r.quantity};
            if (!r.numbered) {
                // These are the rows the statement on null serials has cleared; without replacing
                // they keep their flag.
                if (replaceFlags)
                    s.flag = 0;
            } else if (const auto w = wanted.constFind(r.serial); w != wanted.cend()) {
                // A cut row is 'C' in wanted and ends as "SD", like the rows matched whole.
                s.flag = *w == 'N' ? 'N' : 'S';
            } else if (replaceFlags) {
                s.flag = 0;
            }
            if (r.numbered)
                if (const auto c = cutPlans.constFind(r.serial); c != cutPlans.cend()) {
                    s.quantity = (*c)->kept;
                    // The added row has no place among the rows read, so it is reported with the
                    // place of the row it was cut from.
                    state->added.append(SameDayAddedRow{i, SameDayRowState{'N', (*c)->remainder}});
                }
            state->rows.append(s);
        }
    }
    if (plans.isEmpty() && changed.isEmpty())
        return out;

    {
        // The name stands only for the load; it is cleared before the statements that read the
        // work table.
        PairStage stage(db);
        db::BulkLoad load(db, QString::fromLatin1(kPairTable),
                          {QStringLiteral("TRN_SLNO"), QStringLiteral("BROKFLAG"), QStringLiteral("TRN_QTY"), QStringLiteral("UNIT"),
                           QStringLiteral("ADDED_SLNO"), QStringLiteral("REST_QTY"), QStringLiteral("REST_UNIT")});
        qint64 line = 0;
        auto flagRow = [&](qint64 serial, QStringView flag) {
            load.beginRow(++line);
            load.integer(serial);
            if (flag.isEmpty())
                load.null();
            else
                load.text(flag);
            // The five columns after the flag stay null. The null ADDED_SLNO is what the
            // statements below take as the mark of a row that is flagged but not cut.
            for (int i = 0; i < 5; ++i)
                load.null();
        };
        auto number = [&](const std::optional<Decimal> &d) {
            if (d)
                load.number(*d);
            else
                load.null();
        };
        // The work rows in the order of their serials: the statements below
        // then reach the trade rows in the order they lie in.
        struct WorkRow {
            qint64 serial;
            QStringView flag;
            const PairPlan *cut;   // the plan of a cut row
            qint64 added;
        };
        std::vector<WorkRow> work;
        work.reserve(size_t(changed.size()));
        // Any letter but S and N gives an empty text here, which flagRow loads as null, and this
        // clears the stored flag.
        for (const auto &[serial, flag] : changed)
            work.push_back({serial, flag == 'S' ? QStringView(u"SD") : flag == 'N' ? QStringView(u"NN") : QStringView(), nullptr, 0});
        int next = 0;
        for (const PairPlan &p : plans) {
            // When flags are replaced, these rows are in changed already if they need a write, so
            // adding them here would load them twice.
            if (!replaceFlags) {
                for (const qint64 serial : p.sameDay)
                    work.push_back({serial, u"SD", nullptr, 0});
                for (const qint64 serial : p.rest)
                    work.push_back({serial, u"NN", nullptr, 0});
            }
            if (p.cut) {
                // next moves on only with a cut, which keeps it in step with the count the serials
                // were fetched by. The pointer to the plan stays valid since plans is not changed
                // any more.
                work.push_back({p.cutSerial, u"SD", &p, added[next]});
                out.cuts << SameDayCut{p.cutSerial, added[next]};
                ++next;
            }
        }
        std::stable_sort(work.begin(), work.end(), [](const WorkRow &a, const WorkRow &b) { return a.serial < b.serial; });
        for (const WorkRow &row : work) {
            if (!row.cut) {
                flagRow(row.serial, row.flag);
                continue;
            }
            const PairPlan &p = *row.cut;
            load.beginRow(++line);
            load.integer(p.cutSerial);
            load.text(QStringView(u"SD"));
            load.number(p.kept);
            number(p.keptUnit);
            load.integer(row.added);
            load.number(p.remainder);
            number(p.restUnit);
        }
        load.finish();
        // Statistics on both engines: without them SQLite takes the work
        // table for a large one and walks the whole day to reach its rows.
        db.exec(QStringLiteral("ANALYZE ") + QString::fromLatin1(kPairTable));
    }
    const QString w = QString::fromLatin1(kPairTable);
    // The serial alone does not decide: the day's own condition is repeated on the trade row in
    // both statements, with the same two binds.
    const QString joined = QStringLiteral(" AND t.TRADE_DATE = ? AND t.EXCHANGE = ? AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF')");
    if (!out.cuts.isEmpty()) {
        // The remainder of each cut row, a copy of it, before the cut row
        // changes; the copies go in in the order of their own serials.
        db.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + tradeColumns(tableName).join(QStringLiteral(", ")) + QStringLiteral(") SELECT ")
                    + addedRowValues(tableName, QStringLiteral("t."), QStringLiteral("w.ADDED_SLNO"), QStringLiteral("w.REST_QTY"), QStringLiteral("w.REST_UNIT"))
                          .join(QStringLiteral(", "))
                    + QStringLiteral(" FROM ") + table + QStringLiteral(" t JOIN ") + w
                    + QStringLiteral(" w ON t.TRN_SLNO = w.TRN_SLNO WHERE w.ADDED_SLNO IS NOT NULL") + joined + QStringLiteral(" ORDER BY w.ADDED_SLNO"),
                dayBinds);
    }
    // The flags, and the quantity and lots a cut row keeps, in one pass.
    db.exec(QStringLiteral("UPDATE ") + table
                + QStringLiteral(" AS t SET BROKFLAG = w.BROKFLAG, TRN_QTY = CASE WHEN w.ADDED_SLNO IS NULL THEN t.TRN_QTY ELSE w.TRN_QTY END, "
                                 "UNIT = CASE WHEN w.ADDED_SLNO IS NULL THEN t.UNIT ELSE w.UNIT END FROM ")
                + w + QStringLiteral(" w WHERE t.TRN_SLNO = w.TRN_SLNO") + joined,
            dayBinds);
    // Leaves the table empty for the next pairing, whose joins would otherwise meet these rows
    // again.
    db.exec(QStringLiteral("DELETE FROM ") + w);
    return out;
}

} // namespace

// Reads the day itself, without extra columns or a sink, and drops the rows afterwards.
SameDayDayResult setBFlagForDay(db::Database &db, const QString &table, const QDate &tradeDate, const QString &exchange,
                                const std::function<bool(const QString &client, const QString &instrument)> &paired, bool replaceFlags)
{
    SameDayDayRead day(db, table, tradeDate, exchange);
    return pairDay(db, *day.d, paired, replaceFlags, nullptr);
}

// Works on a day the caller has already read and fills rows with what each of its places ends
// with. The read may grow on the way, when rows had to be given serials.
SameDayDayResult setBFlagForDay(db::Database &db, SameDayDayRead &day,
                                const std::function<bool(const QString &client, const QString &instrument)> &paired, bool replaceFlags,
                                SameDayDayRows &rows)
{
    return pairDay(db, *day.d, paired, replaceFlags, &rows);
}

// Computes only and writes nothing. trnBrok and netPrice stay unset where no rule gives them, and
// BcalSDNew then leaves those columns as stored. Without a slab the rate is zero, and recalculated
// stays false.
TradeOutcome priceSameDayTrade(const Slab *slab, const ClientBrokerage &settings, const TradeInputs &trade,
                               const std::optional<Decimal> &lot)
{
    TradeOutcome out;
    Decimal u;
    bool unitMinimum = false, lotMinimum = false;
    const Decimal qty = trade.quantity.value_or(Decimal());
    if (slab) {
        // A missing or zero quantity is not a purchase and takes the sale rate.
        const bool buy = qty > Decimal();
        const Decimal rate = buy ? slab->fixedBrok.value_or(Decimal()) : slab->fixedBrokSale.value_or(Decimal());
        const Decimal fixMin = slab->fixMin.value_or(Decimal());
        const Decimal v = trade.price * rate / Decimal(100);
        if (slab->valueBasis()) {
            // On this basis a rate of zero means no brokerage, and the minimum does not apply
            // either.
            unitMinimum = !rate.isZero() && v < fixMin;
            u = unitMinimum ? fixMin : v;
        } else {
            // Here the minimum is meant per lot and is spread over its units, and it holds for a
            // zero rate as well. At price 200, rate 0.05, minimum 20 and lot 50, the rate gives
            // 0.1 and the minimum 0.4 a unit, so 0.4 is taken. A lot passed in must not be zero.
            const Decimal perUnit = fixMin / lot.value_or(Decimal(1));
            lotMinimum = v < perUnit;
            u = lotMinimum ? perUnit : v;
        }
        out.recalculated = true;
    }
    const bool minimum = unitMinimum || lotMinimum;
    // A minimum is kept to kRatePlaces, a computed rate to the client's own places. The stored
    // rate of the latter is rounded half to even, while the amounts below use r, which RoundInDb
    // makes from the same unrounded value.
    const int places = minimum ? kRatePlaces : settings.atLeastTwo();
    out.brokRound = minimum ? u.roundHalfAway(kRatePlaces) : u.roundHalfEven(places);
    const Decimal r = RoundInDb(u, places);
    // Without settings only the rounded rate is given, and no amount or net price.
    if (!settings.found)
        return out;
    const QString method = settings.method.isEmpty() ? QStringLiteral("Charge") : settings.method;
    const Decimal q = qty.abs();
    // The minimum per lot leaves the net price at the trade price and ignores the multiplier: 0.4
    // a unit on 100 units is 40.00, negative when the method is "Pay".
    if (lotMinimum) {
        if (method == QLatin1String("Charge"))
            out.trnBrok = RoundInDb(r * q, 2);
        else if (method == QLatin1String("Pay"))
            out.trnBrok = -RoundInDb(r * q, 2);
        else if (method == QLatin1String("Ignore"))
            out.trnBrok = Decimal();
        else
            return out;
        out.netPrice = trade.price;
        return out;
    }
    if (method == QLatin1String("N")) {
        out.trnBrok = Decimal();
        out.netPrice = trade.price;
        return out;
    }
    // The amount is taken from the unsigned quantity; the method alone decides its sign.
    const Decimal a = RoundInDb(q * r * effectiveMultiplier(trade.multiplier), 2);
    const bool sale = qty < Decimal();
    // NETPRICE is stored to its column's six places.
    if (method == QLatin1String("Charge")) {
        // Charging worsens the client's price: at 200 with a rate of 0.25 a purchase nets 200.25
        // and a sale 199.75. "Pay" turns both directions round.
        out.trnBrok = a;
        out.netPrice = (sale ? trade.price - r : trade.price + r).roundHalfAway(6);
    } else if (method == QLatin1String("Pay")) {
        out.trnBrok = -a;
        out.netPrice = (sale ? trade.price + r : trade.price - r).roundHalfAway(6);
    }
    return out;
}

// Trades alike in the four columns below get the same result, so each distinct combination is
// priced once and written with one UPDATE that meets all its trades. The result adds up what those
// updates return.
int BcalSDNew(db::Database &db, const QString &exchange, const QString &client, const QString &contract,
              const QDate &tradeDate)
{
    static const QStringList columns{QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("TRADEPRICE"), QStringLiteral("TRN_QTY"),
                                     QStringLiteral("MULTIPLIER")};
    const QString where = QStringLiteral("CLIENTCODE = ? AND TRADE_DATE = ? AND BROKFLAG = 'SD' AND TRADEPRICE <> 0 "
                                         "AND SECURITYNAME = ? AND EXCHANGE = ? AND ")
        + kNormalTradeSql;
    // The order follows the marks in where; the two are used together for the read and for each
    // update.
    const QVariantList scope{client, tradeDate, contract, exchange};
    const DistinctRows rows = distinctRows(db, QStringLiteral("{CUTRNMAST}"), where, scope, columns);
    if (rows.size() == 0)
        return 0;
    const ClientBrokerage settings = readClientBrokerage(db, client, exchange);
    const SlabResolver slabs(db, exchange, QStringLiteral("SD"), {client});
    // The market lot: empty reads as 1; a missing contract or a lot of 0 gives none.
    std::optional<Decimal> lot;
    {
        auto q = db.query(QStringLiteral("SELECT ") + exactSql(QStringLiteral("MKTLOT"))
                              + QStringLiteral(" FROM {CUCONTRACTS} WHERE CONTNAME = ? AND EXCHANGE = ?"),
                          {contract, exchange});
        if (q.next()) {
            // A stored lot that is zero or negative is not taken over and leaves lot unset, as
            // does a contract that is not found.
            const std::optional<Decimal> l = exactNumber(q.value(0));
            if (!l)
                lot = Decimal(1);
            else if (*l > Decimal())
                lot = *l;
        }
    }
    int written = 0;
    for (int i = 0; i < rows.size(); ++i) {
        // The positions are those of columns above, so a change to that list has to be made here
        // too.
        const QVariantList &v = rows.exact[i];
        TradeInputs t;
        t.instrument = v[0].toString();
        t.price = exactDecimal(v[1]);
        t.quantity = exactNumber(v[2]);
        t.multiplier = exactNumber(v[3]);
        // Only the client's own same-day slabs count here; the client code
        // stands for itself, "COMMON" is never reached by these steps.
        const Slab *slab = slabs.resolve(SlabResolver::sameDaySteps(), client, tradeDate, QString(), t.instrument);
        // A slab on the value basis, or no slab, does not need the lot, so those trades are priced
        // even without one.
        if (slab && !slab->valueBasis() && !lot)
            continue; // no usable lot: the trade keeps what it had
        const TradeOutcome o = priceSameDayTrade(slab, settings, t, lot);
        QString set = QStringLiteral("BROKROUND = ?");
        QVariantList binds{o.brokRound.toVariant()};
        if (o.recalculated)
            set += QStringLiteral(", BROKRECAL = 'Y'");
        if (o.trnBrok) {
            set += QStringLiteral(", TRN_BROK = ?");
            binds << o.trnBrok->toVariant();
        }
        if (o.netPrice) {
            set += QStringLiteral(", NETPRICE = ?");
            binds << o.netPrice->toVariant();
        }
        // The values of SET come first, then the scope, then the row's own four. The row is
        // matched by its raw values, not the exact ones used for pricing. None of the matched
        // columns is changed by the update, so the remaining combinations still find their trades.
        binds += scope;
        bindMatchRow(binds, rows.raw[i]);
        written += db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET ") + set + QStringLiteral(" WHERE ") + where
                               + matchRowSql(columns),
                           binds);
    }
    return written;
}

} // namespace kovra::charges
