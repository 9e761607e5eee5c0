// The same-day pairing of a whole day (setBFlagForDay): every paired group
// of the day's read planned first, with nothing written, then written in the
// caller's transaction the way each engine does it best (on PostgreSQL each
// kind of write as one list in one statement, on SQLite by keyed writes and the
// work table), so that both engines leave the same rows.
#include "brokerage/SameDayParts.h"

#include "db/ArrayText.h"
#include "db/BulkLoad.h"
#include "db/KeyedUpdate.h"

#include <QHash>

#include <algorithm>

namespace kovra::brokerage {

namespace {

using db::ArrayText;
using PairedAsk = std::function<bool(const QString &client, const QString &instrument)>;

// The rows of the day: its date and exchange, rows brought or carried forward aside.
QString dayWhere() { return QStringLiteral(" WHERE TRADE_DATE = ? AND EXCHANGE = ? AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF')"); }
QVariantList dayBinds(const SameDayDayRead::Data &day) { return QVariantList{day.tradeDate, day.exchange}; }

// The day's rows still of the day, gathered by client, contract, option type
// and strike (as text), with the instruments each group's rows bring.
struct DayGroups {
    // The instruments of a group, in the order its rows bring them: a list
    // through `sides`.
    struct Side {
        int instrument = 0;   // in the day's instruments
        bool bought = false, sold = false;
        int next = -1;
    };
    // A group's rows lie together in `groupRows`, from `first`.
    struct Group {
        int key = -1;   // the day's key of its first row
        qsizetype first = 0, count = 0;
        int side = -1;
        bool unnumbered = false;
    };
    // In the order of client, contract, option type and strike (as text).
    std::vector<Group> groups;
    std::vector<Side> sides;
    std::vector<PairRow> groupRows;
    bool unnumberedFlagged = false;
};

// Gathers the rows of `day` not gone into groups: every live row lies in the
// run of its group in `groupRows`, in the order of the read; a group without
// rows has a count of 0. With `replaceFlags` no row counts as flagged.
void readGroups(const SameDayDayRead::Data &day, bool replaceFlags, DayGroups &out)
{
    using Row = SameDayDayRead::Data::Row;
    std::vector<int> placeOf;
    out.groups.assign(size_t(placeKeys(day, SameDayDayRead::StrikeOrder::Text, placeOf)), DayGroups::Group{});
    out.sides.clear();
    out.unnumberedFlagged = false;
    qsizetype live = 0;
    for (const Row &r : day.rows) {
        if (r.gone)
            continue;
        ++live;
        DayGroups::Group &g = out.groups[size_t(placeOf[size_t(r.key)])];
        if (g.count++ == 0)
            g.key = r.key;
        out.unnumberedFlagged = out.unnumberedFlagged || (!r.numbered && r.flag);
        g.unnumbered = g.unnumbered || !r.numbered;
        int *link = &g.side;
        while (*link >= 0 && out.sides[size_t(*link)].instrument != r.instrument)
            link = &out.sides[size_t(*link)].next;
        // The side's number is kept, not the link: a new side may move them all.
        int s = *link;
        if (s < 0) {
            s = *link = int(out.sides.size());
            out.sides.push_back(DayGroups::Side{r.instrument});
        }
        DayGroups::Side &side = out.sides[size_t(s)];
        side.bought = side.bought || r.quantity > Decimal();
        side.sold = side.sold || r.quantity < Decimal();
    }
    qsizetype at = 0;
    for (DayGroups::Group &g : out.groups) {
        g.first = at;
        at += g.count;
        g.count = 0;
    }
    out.groupRows.assign(size_t(live), PairRow{});
    for (qsizetype i = 0; i < day.rows.size(); ++i) {
        const Row &r = day.rows.at(i);
        if (r.gone)
            continue;
        DayGroups::Group &g = out.groups[size_t(placeOf[size_t(r.key)])];
        out.groupRows[size_t(g.first + g.count++)] = PairRow{r.serial, r.quantity, int(i), !replaceFlags && r.flag != 0, r.flag};
    }
}

// Whether a group is paired: some instrument of it both bought and sold whose
// client and instrument `paired` accepts. Each client and instrument is asked
// once, however many groups and reads bring it.
class GroupChoice {
public:
    GroupChoice(const SameDayDayRead::Data &day, const PairedAsk &paired) : m_day(day), m_paired(paired) {}

    bool chosen(const DayGroups &read, const DayGroups::Group &g)
    {
        const int clientNumber = m_day.keyNumbers.at(g.key).client;
        for (int s = g.side; s >= 0; s = read.sides[size_t(s)].next) {
            const DayGroups::Side &side = read.sides[size_t(s)];
            if (!side.bought || !side.sold)
                continue;
            const quint64 asked = (quint64(quint32(clientNumber)) << 32) | quint32(side.instrument);
            auto it = m_answers.constFind(asked);
            if (it == m_answers.cend())
                it = m_answers.insert(asked, m_paired(m_day.keys.at(g.key).client, m_day.instruments.at(side.instrument)));
            if (*it)
                return true;
        }
        return false;
    }

private:
    const SameDayDayRead::Data &m_day;
    const PairedAsk &m_paired;
    QHash<quint64, bool> m_answers;
};

// Gives the rows without a serial of every paired group one (rare: a
// statement for each such group) and then reads the day again; afterwards
// every row of a paired group has a serial.
void numberPairedGroups(db::Database &db, SameDayDayRead::Data &day, bool replaceFlags, DayGroups &read, GroupChoice &choice)
{
    bool numbered = false;
    for (const DayGroups::Group &g : read.groups) {
        if (g.count == 0 || !g.unnumbered || !choice.chosen(read, g))
            continue;
        QVariantList binds;
        const SameDayDayRead::Data::Key &k = day.keys.at(g.key);
        const QString where = groupWhere(SameDayGroup{day.tradeDate, k.client, day.exchange, k.contract, k.optionType, k.strike, day.tableName}, binds);
        db.exec(QStringLiteral("UPDATE ") + day.table + QStringLiteral(" SET TRN_SLNO = {NEXTVAL} WHERE ") + where + QStringLiteral(" AND TRN_SLNO IS NULL"),
                binds);
        numbered = true;
    }
    if (numbered) {
        for (SameDayDayRead::Data::Row &r : day.rows)
            r.gone = true;
        day.read(db, QString(), {});
        readGroups(day, replaceFlags, read);
    }
}

// The pairing planned for the day, before anything is written.
struct DayPlan {
    // The flag each place of the read is to have: 'S', 'N', 'C' (cut,
    // written with its cut) or 0 (none of this pairing).
    std::vector<char> wanted;
    std::vector<PairCut> cuts;   // in group order
    bool planned = false;
    // Replacing the day's flags: the flag each row is to have, where it has another.
    QList<std::pair<qint64, char>> changed;
};

// Plans the pairing of every paired group (its rows sorted by serial in
// `groupRows`), counting the groups in `out`; nothing is written.
DayPlan planDay(const SameDayDayRead::Data &day, DayGroups &read, GroupChoice &choice, SameDayDayResult &out)
{
    DayPlan plan;
    plan.wanted.assign(size_t(day.rows.size()), 0);
    for (const DayGroups::Group &g : read.groups) {
        if (g.count == 0 || !choice.chosen(read, g))
            continue;
        ++out.groups;
        PairRow *const rows = read.groupRows.data() + g.first;
        std::sort(rows, rows + g.count, [](const PairRow &a, const PairRow &b) { return a.serial < b.serial; });
        PairCut cut = planPairing(
            rows, g.count, [&](const PairRow &r) { return day.rows.at(r.place).unit(); },
            [&](const PairRow &r, char flag) {
                plan.wanted[size_t(r.place)] = flag;
                plan.planned = true;
            });
        if (cut.cut) {
            plan.wanted[size_t(cut.place)] = 'C';
            plan.planned = true;
            plan.cuts.push_back(std::move(cut));
        }
    }
    return plan;
}

// Replacing the day's flags: lists each numbered row whose flag is to change
// (cut rows aside, written with their cut), and clears at once the flags of
// rows without a serial, which no work row reaches.
void planReplacedFlags(db::Database &db, const SameDayDayRead::Data &day, const DayGroups &read, DayPlan &plan)
{
    for (const DayGroups::Group &g : read.groups)
        for (qsizetype i = g.first; i < g.first + g.count; ++i) {
            const PairRow &row = read.groupRows[size_t(i)];
            if (g.unnumbered && row.serial == 0)
                continue;   // no serial: see below
            const char w = plan.wanted[size_t(row.place)];
            if (w != 'C' && w != row.flag)
                plan.changed.append({row.serial, w});
        }
    if (read.unnumberedFlagged)
        db.exec(QStringLiteral("UPDATE ") + day.table + QStringLiteral(" SET BROKFLAG = NULL") + dayWhere()
                    + QStringLiteral(" AND TRN_SLNO IS NULL AND BROKFLAG IS NOT NULL"),
                dayBinds(day));
}

// What the pairing's statements leave of each row read, in the order of the
// read, and the rows its cuts add; rows are reached by their serial, so a row
// without one keeps its flag unless the flags are replaced.
void describeRows(const SameDayDayRead::Data &day, const DayPlan &plan, bool replaceFlags, SameDayDayRows &state)
{
    using Row = SameDayDayRead::Data::Row;
    std::vector<std::pair<int, const PairCut *>> cutAt;   // by place
    cutAt.reserve(plan.cuts.size());
    for (const PairCut &c : plan.cuts)
        cutAt.push_back({c.place, &c});
    std::sort(cutAt.begin(), cutAt.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    auto nextCut = cutAt.cbegin();
    state.rows.clear();
    state.added.clear();
    state.rows.reserve(day.rows.size());
    for (int i = 0; i < day.rows.size(); ++i) {
        const Row &r = day.rows.at(i);
        while (nextCut != cutAt.cend() && nextCut->first < i)
            ++nextCut;
        if (r.gone) {
            state.rows.append(SameDayRowState{0, Decimal(), true});
            continue;
        }
        SameDayRowState s{r.flag, r.quantity};
        const char w = plan.wanted[size_t(i)];
        if (!r.numbered) {
            if (replaceFlags)
                s.flag = 0;
        } else if (w) {
            s.flag = w == 'N' ? 'N' : 'S';
        } else if (replaceFlags) {
            s.flag = 0;
        }
        if (r.numbered && nextCut != cutAt.cend() && nextCut->first == i) {
            s.quantity = nextCut->second->kept;
            state.added.append(SameDayAddedRow{i, SameDayRowState{'N', nextCut->second->remainder}});
        }
        state.rows.append(s);
    }
}

// A flag to write to the row of a serial (empty: none).
struct FlagWrite {
    qint64 serial;
    QStringView flag;
};

// What the pairing writes, each in the order of its serials (the statements
// then reach the trade rows in the order they lie in): a flag for each row
// whose flag changes, and each cut row with the serial of the row its cut
// adds (each cut joins `out.cuts`).
struct PairWrites {
    std::vector<FlagWrite> flags;
    std::vector<std::pair<const PairCut *, qint64>> cuts;
};

PairWrites pairWrites(const SameDayDayRead::Data &day, const DayPlan &plan, bool replaceFlags, const QList<qint64> &added,
                      SameDayDayResult &out)
{
    PairWrites w;
    auto flagText = [](char flag) { return flag == 'S' ? QStringView(u"SD") : flag == 'N' ? QStringView(u"NN") : QStringView(); };
    w.flags.reserve(size_t(plan.changed.size()));
    for (const auto &[serial, flag] : plan.changed)
        w.flags.push_back({serial, flagText(flag)});
    if (!replaceFlags)
        for (size_t i = 0; i < plan.wanted.size(); ++i)
            if (plan.wanted[i] == 'S' || plan.wanted[i] == 'N')
                w.flags.push_back({day.rows.at(qsizetype(i)).serial, flagText(plan.wanted[i])});
    std::stable_sort(w.flags.begin(), w.flags.end(), [](const FlagWrite &a, const FlagWrite &b) { return a.serial < b.serial; });
    w.cuts.reserve(plan.cuts.size());
    for (size_t c = 0; c < plan.cuts.size(); ++c) {
        w.cuts.push_back({&plan.cuts[c], added[qsizetype(c)]});
        out.cuts << SameDayCut{plan.cuts[c].serial, added[qsizetype(c)]};
    }
    std::stable_sort(w.cuts.begin(), w.cuts.end(), [](const auto &a, const auto &b) { return a.first->serial < b.first->serial; });
    return w;
}

// Loads the work table with a row for each flag to write (unless
// `withFlags` is false) and each cut, and takes its statistics.
void stagePairing(db::Database &db, const PairWrites &w, bool withFlags)
{
    const QStringList workColumns{QStringLiteral("TRN_SLNO"),   QStringLiteral("BROKFLAG"), QStringLiteral("TRN_QTY"),  QStringLiteral("UNIT"),
                                  QStringLiteral("ADDED_SLNO"), QStringLiteral("REST_QTY"), QStringLiteral("REST_UNIT")};
    qint64 line = 0;
    auto loadFlags = [&] {
        db::BulkLoad load(db, QString::fromLatin1(kPairTable), workColumns);
        for (const FlagWrite &row : w.flags) {
            load.beginRow(++line);
            load.integer(row.serial);
            if (row.flag.isEmpty())
                load.null();
            else
                load.text(row.flag);
            for (int i = 0; i < 5; ++i)
                load.null();
        }
        load.finish();
    };
    auto loadCuts = [&] {
        db::BulkLoad load(db, QString::fromLatin1(kPairTable), workColumns);
        for (const auto &[cut, addedSerial] : w.cuts) {
            load.beginRow(++line);
            load.integer(cut->serial);
            load.text(QStringView(u"SD"));
            load.number(cut->kept);
            load.numberOrNull(cut->keptUnit);
            load.integer(addedSerial);
            load.number(cut->remainder);
            load.numberOrNull(cut->restUnit);
        }
        load.finish();
    };
    // Statistics on both engines: without them SQLite takes the work
    // table for a large one and walks the whole day to reach its rows.
    // They are taken before the cut rows go in where there are other
    // rows to take them from: the engines then take the cut rows for a
    // few and reach each trade row of them through its serial's unique
    // index, where a hash join would walk the whole day for them.
    const QString analyze = QStringLiteral("ANALYZE ") + QString::fromLatin1(kPairTable);
    const bool flags = withFlags && !w.flags.empty();
    if (!flags && w.cuts.empty())
        return;
    if (flags) {
        loadFlags();
        db.exec(analyze);
        if (!w.cuts.empty())
            loadCuts();
    } else {
        loadCuts();
        db.exec(analyze);
    }
}

// Writes the pairing straight to the day's rows by serial, each list bound
// as an array in one statement (PostgreSQL, where a serial names one row):
// no work table to load, analyse and empty. The copy of each cut row's
// remainder goes in before the cut row changes, in the order of the copies'
// serials; then the flags, one statement a flag, and the cut rows.
void writePairingByLists(db::Database &db, const SameDayDayRead::Data &day, const PairWrites &w)
{
    const QString &table = day.table;
    const QString joined = QStringLiteral(" AND t.TRADE_DATE = ? AND t.EXCHANGE = ? AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF')");
    if (!w.cuts.empty()) {
        ArrayText serials, addedSerials, kept, keptUnits, rests, restUnits;
        for (const auto &[cut, addedSerial] : w.cuts) {
            serials.add(cut->serial);
            addedSerials.add(addedSerial);
            kept.add(cut->kept);
            keptUnits.add(cut->keptUnit);
            rests.add(cut->remainder);
            restUnits.add(cut->restUnit);
        }
        // Each list read through a subquery: the server then takes the cuts
        // for a few and reaches each cut row through its serial's unique
        // index, where the lists' own lengths would have it walk the whole
        // day's index or hash it for a few thousand rows.
        const QString cuts = QStringLiteral(" unnest((SELECT CAST(? AS BIGINT[])), (SELECT CAST(? AS BIGINT[])), (SELECT CAST(? AS NUMERIC[])), "
                                            "(SELECT CAST(? AS NUMERIC[])), (SELECT CAST(? AS NUMERIC[])), (SELECT CAST(? AS NUMERIC[]))) "
                                            "AS w(TRN_SLNO, ADDED_SLNO, TRN_QTY, UNIT, REST_QTY, REST_UNIT)");
        const QVariantList lists{serials.text(), addedSerials.text(), kept.text(), keptUnits.text(), rests.text(), restUnits.text()};
        db.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + tradeColumns(day.tableName).join(QStringLiteral(", "))
                    + QStringLiteral(") SELECT ")
                    + addedRowValues(day.tableName, QStringLiteral("t."), QStringLiteral("w.ADDED_SLNO"), QStringLiteral("w.REST_QTY"),
                                     QStringLiteral("w.REST_UNIT"))
                          .join(QStringLiteral(", "))
                    + QStringLiteral(" FROM") + cuts + QStringLiteral(" JOIN ") + table + QStringLiteral(" t ON t.TRN_SLNO = w.TRN_SLNO WHERE 1 = 1")
                    + joined + QStringLiteral(" ORDER BY w.ADDED_SLNO"),
                lists + dayBinds(day));
        db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" AS t SET BROKFLAG = 'SD', TRN_QTY = w.TRN_QTY, UNIT = w.UNIT FROM") + cuts
                    + QStringLiteral(" WHERE t.TRN_SLNO = w.TRN_SLNO") + joined,
                lists + dayBinds(day));
    }
    for (const QStringView flag : {QStringView(u"SD"), QStringView(u"NN"), QStringView()}) {
        ArrayText serials;
        bool any = false;
        for (const FlagWrite &f : w.flags)
            if (f.flag == flag) {
                serials.add(f.serial);
                any = true;
            }
        if (!any)
            continue;
        QVariantList binds;
        if (!flag.isEmpty())
            binds << flag.toString();
        binds << serials.text();
        db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" AS t SET BROKFLAG = ") + (flag.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("?"))
                    + QStringLiteral(" WHERE t.TRN_SLNO = ANY(CAST(? AS BIGINT[]))") + joined,
                binds + dayBinds(day));
    }
}

// Writes what the work table holds to the day's rows: the copy of each cut
// row's remainder, then the flags and the quantity and lots a cut row keeps;
// the work table is left empty.
void applyPairing(db::Database &db, const SameDayDayRead::Data &day, bool anyCut)
{
    const QString &table = day.table;
    const QString w = QString::fromLatin1(kPairTable);
    const QString joined = QStringLiteral(" AND t.TRADE_DATE = ? AND t.EXCHANGE = ? AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF')");
    if (anyCut) {
        // The remainder of each cut row, a copy of it, before the cut row
        // changes; the copies go in in the order of their own serials.
        db.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + tradeColumns(day.tableName).join(QStringLiteral(", "))
                    + QStringLiteral(") SELECT ")
                    + addedRowValues(day.tableName, QStringLiteral("t."), QStringLiteral("w.ADDED_SLNO"), QStringLiteral("w.REST_QTY"),
                                     QStringLiteral("w.REST_UNIT"))
                          .join(QStringLiteral(", "))
                    + QStringLiteral(" FROM ") + table + QStringLiteral(" t JOIN ") + w
                    + QStringLiteral(" w ON t.TRN_SLNO = w.TRN_SLNO WHERE w.ADDED_SLNO IS NOT NULL") + joined + QStringLiteral(" ORDER BY w.ADDED_SLNO"),
                dayBinds(day));
    }
    // The flags, and the quantity and lots a cut row keeps, in one pass.
    db.exec(QStringLiteral("UPDATE ") + table
                + QStringLiteral(" AS t SET BROKFLAG = w.BROKFLAG, TRN_QTY = CASE WHEN w.ADDED_SLNO IS NULL THEN t.TRN_QTY ELSE w.TRN_QTY END, "
                                 "UNIT = CASE WHEN w.ADDED_SLNO IS NULL THEN t.UNIT ELSE w.UNIT END FROM ")
                + w + QStringLiteral(" w WHERE t.TRN_SLNO = w.TRN_SLNO") + joined,
            dayBinds(day));
    db.exec(QStringLiteral("DELETE FROM ") + w);
}

// The day's pairing of the rows read; with `state` also what each row read ends with.
SameDayDayResult pairDay(db::Database &db, SameDayDayRead::Data &day, const PairedAsk &paired, bool replaceFlags, SameDayDayRows *state,
                         const std::function<void()> &whenPlanned = {})
{
    DayGroups read;
    GroupChoice choice(day, paired);
    readGroups(day, replaceFlags, read);
    numberPairedGroups(db, day, replaceFlags, read, choice);

    SameDayDayResult out;
    DayPlan plan = planDay(day, read, choice, out);
    if (replaceFlags)
        planReplacedFlags(db, day, read, plan);
    const bool writes = plan.planned || !plan.changed.isEmpty();
    const QList<qint64> added = !writes ? QList<qint64>() : db.nextSequences(int(plan.cuts.size()));
    if (state)
        describeRows(day, plan, replaceFlags, *state);
    if (whenPlanned)
        whenPlanned();
    if (!writes)
        return out;

    // Where a serial names one row (every row planned was read of the day),
    // the pairing goes straight to its rows by serial: on PostgreSQL each
    // kind of write as one list in one statement, on SQLite the flags row by row by a
    // keyed write (the cuts through the work table, their copies made from
    // it). Else the work table takes it all, and joined statements write it.
    const PairWrites writesPlanned = pairWrites(day, plan, replaceFlags, added, out);
    const bool bySerial = serialNamesOneRow(day.tableName);
    if (bySerial && db::KeyedUpdate::loadsWorkTable(db)) {
        writePairingByLists(db, day, writesPlanned);
        return out;
    }
    {
        PairStage stage(db);
        stagePairing(db, writesPlanned, !bySerial);
    }
    if (!bySerial || !out.cuts.isEmpty())
        applyPairing(db, day, !out.cuts.isEmpty());
    if (bySerial && !writesPlanned.flags.empty()) {
        db::KeyedUpdate flags(db, day.tableName, QStringLiteral("TRN_SLNO"), {QStringLiteral("BROKFLAG")}, QString());
        for (const FlagWrite &w : writesPlanned.flags) {
            flags.beginRow(w.serial);
            flags.text(w.flag);
        }
        flags.finish();
    }
    return out;
}

} // namespace

SameDayDayResult setBFlagForDay(db::Database &db, const QString &table, const QDate &tradeDate, const QString &exchange,
                                const std::function<bool(const QString &client, const QString &instrument)> &paired, bool replaceFlags)
{
    SameDayDayRead day(db, table, tradeDate, exchange);
    return pairDay(db, *day.d, paired, replaceFlags, nullptr);
}

SameDayDayResult setBFlagForDay(db::Database &db, SameDayDayRead &day,
                                const std::function<bool(const QString &client, const QString &instrument)> &paired, bool replaceFlags,
                                SameDayDayRows &rows, const std::function<void()> &whenPlanned)
{
    return pairDay(db, *day.d, paired, replaceFlags, &rows, whenPlanned);
}

} // namespace kovra::brokerage
