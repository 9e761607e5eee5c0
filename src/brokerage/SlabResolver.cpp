/*
 * Loads slab rows into memory with one query and then answers look-ups by scanning that list, with
 * no further database access. The constructor narrows the load to an exchange, a brokerage type
 * and optionally some owners; load() turns each row into a Slab. resolve() walks a list of steps
 * in order, keeps the rows that matches() accepts, and lets better() choose among several. The
 * static step lists hold each engine's order of preference, and tieOrderSql() gives set-based
 * queries the same ranking as better(), so the two must change together.
 */
#include "brokerage/SlabResolver.h"

#include "brokerage/BrokerageBasics.h"

namespace kovra::brokerage {

// The condition is pasted into the statement as it stands, so its values belong in binds, in the
// order of its question marks.
QList<Slab> SlabResolver::load(db::Database &db, const QString &where, const QVariantList &binds)
{
    QList<Slab> out;
    // Columns are read back by position: 0 to 10 are the plain ones, 11 to 17 the seven joined
    // numeric expressions. A column added or moved here shifts the indexes in the loop below.
    auto q = db.query(QStringLiteral("SELECT SLB_ID, SLB_CLIENTCD, EXCHANGE, SLB_BROKTYPE, SLB_INSTRUMENT, SLB_SYMBOL, "
                                     "SLB_SIDEFLAG, SLBFROM, SLBTO, BROKTYPE, CODETYPE, ")
                          + QStringList{exactSql(QStringLiteral("FIXEDBROK")), exactSql(QStringLiteral("FIXMIN")),
                                        exactSql(QStringLiteral("OPTIONEXPIRY")), exactSql(QStringLiteral("FIXEDBROKSALE")),
                                        exactSql(QStringLiteral("FIXBROK_NEW")), exactSql(QStringLiteral("FIXMIN_NEW")),
                                        exactSql(QStringLiteral("SHARERATE"))}
                                .join(QStringLiteral(", "))
                          + QStringLiteral(" FROM {CUBROKSLAB} WHERE ") + where,
                      binds);
    while (q.next()) {
        Slab s;
        s.id = q.integer(0);
        s.owner = q.text(1);
        s.exchange = q.text(2);
        s.brokType = q.text(3);
        s.instrument = q.text(4);
        s.symbol = q.text(5);
        s.sideFlag = q.text(6);
        s.from = q.date(7);
        s.to = q.date(8);
        s.basis = q.text(9);
        s.codeType = q.text(10);
        s.fixedBrok = exactNumber(q.value(11));
        s.fixMin = exactNumber(q.value(12));
        s.optionExpiry = exactNumber(q.value(13));
        s.fixedBrokSale = exactNumber(q.value(14));
        s.fixBrokNew = exactNumber(q.value(15));
        s.fixMinNew = exactNumber(q.value(16));
        s.shareRate = exactNumber(q.value(17));
        out.append(s);
    }
    return out;
}

SlabResolver::SlabResolver(db::Database &db, const QString &exchange, const QString &brokType, const QStringList &owners)
{
    QString where = QStringLiteral("EXCHANGE = ? AND SLB_BROKTYPE = ?");
    QVariantList binds{exchange, brokType};
    // Owners {A, B} give IN (?, ?, ?) with the binds exchange, type, A, B and the common owner. An
    // empty list adds no condition, which already covers the common owner.
    if (!owners.isEmpty()) {
        QStringList marks;
        for (const auto &o : owners) {
            marks << QStringLiteral("?");
            binds << o;
        }
        marks << QStringLiteral("?");
        binds << kCommonOwner;
        where += QStringLiteral(" AND SLB_CLIENTCD IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    m_slabs = load(db, where, binds);
}

namespace {

// Rank 2, another symbol's slab, can only come up in a step that takes any symbol; matches() drops
// such rows in the other steps.
int symbolRank(const Slab &s, const QString &symbol)
{
    // Without the empty check, a trade with no symbol would rank a symbol-less slab 0 instead of
    // 1.
    if (!s.symbol.isEmpty() && s.symbol == symbol)
        return 0;
    return s.symbol.isEmpty() ? 1 : 2;
}

int instrumentRank(const Slab &s, const QString &instrument)
{
    if (s.instrument == instrument)
        return 0;
    return s.instrument == kAllTypes ? 1 : 2;
}

bool matches(const SlabStep &step, const Slab &s, const QString &client, const QString &symbol, const QString &instrument)
{
    const QString &owner = step.owner == SlabStep::Owner::Client ? client : kCommonOwner;
    if (s.owner != owner)
        return false;
    switch (step.symbol) {
    case SlabStep::Symbol::Trade:
        // A trade without a symbol matches no slab here and falls through to the blank-symbol
        // steps.
        if (s.symbol.isEmpty() || s.symbol != symbol)
            return false;
        break;
    case SlabStep::Symbol::Blank:
        if (!s.symbol.isEmpty())
            return false;
        break;
    case SlabStep::Symbol::Any:
        break;
    }
    switch (step.instrument) {
    case SlabStep::Instrument::Trade:
        if (s.instrument != instrument)
            return false;
        break;
    case SlabStep::Instrument::AllTypes:
        if (s.instrument != kAllTypes)
            return false;
        break;
    case SlabStep::Instrument::Any:
        break;
    }
    // An empty std::function throws when called, so a step without a further condition must be
    // tested first.
    return !step.accept || step.accept(s);
}

} // namespace

bool SlabResolver::better(const Slab &a, const Slab &b, const QString &symbol, const QString &instrument) const
{
    const int sa = symbolRank(a, symbol), sb = symbolRank(b, symbol);
    if (sa != sb)
        return sa < sb;
    const int ia = instrumentRank(a, instrument), ib = instrumentRank(b, instrument);
    if (ia != ib)
        return ia < ib;
    if (a.from != b.from)
        return a.from > b.from;
    // load() sets no row order, so the id makes the choice repeatable. Of two otherwise equal rows
    // with ids 7 and 9, 9 wins; a row with id 3 but a later start beats both.
    return a.id > b.id;
}

const Slab *SlabResolver::resolve(const QList<SlabStep> &steps, const QString &client, const QDate &date,
                                  const QString &symbol, const QString &instrument) const
{
    // A later step is tried only when the earlier ones found nothing, so its rows never compete on
    // rank or period. The result points into m_slabs and must not outlive it; null means no step
    // matched.
    for (const auto &step : steps) {
        const Slab *best = nullptr;
        for (const auto &s : m_slabs) {
            if (!s.validOn(date) || !matches(step, s, client, symbol, instrument))
                continue;
            if (!best || better(s, *best, symbol, instrument))
                best = &s;
        }
        if (best)
            return best;
    }
    return nullptr;
}

// The rows come in load order, not ranked, and the pointers are into m_slabs.
QList<const Slab *> SlabResolver::clientSlabs(const QString &client, const QDate &date) const
{
    QList<const Slab *> out;
    for (const auto &s : m_slabs)
        if (s.owner == client && s.validOn(date))
            out.append(&s);
    return out;
}

namespace {

SlabStep step(SlabStep::Owner o, SlabStep::Symbol s, SlabStep::Instrument i) { return SlabStep{o, s, i, {}}; }

using O = SlabStep::Owner;
using S = SlabStep::Symbol;
using I = SlabStep::Instrument;

} // namespace

const QList<SlabStep> &SlabResolver::importSteps()
{
    // With any instrument accepted, better() picks it within the step: a client's slab for another
    // instrument still wins over a common slab for the trade's own.
    static const QList<SlabStep> steps{step(O::Client, S::Trade, I::Any), step(O::Client, S::Blank, I::Any),
                                       step(O::Common, S::Trade, I::Any), step(O::Common, S::Blank, I::Any)};
    return steps;
}

const QList<SlabStep> &SlabResolver::eightSteps()
{
    // A client's symbol-less "AllTyp" slab (step 4) beats a common slab that fits both symbol and
    // instrument (step 5).
    static const QList<SlabStep> steps{
        step(O::Client, S::Trade, I::Trade), step(O::Client, S::Trade, I::AllTypes),
        step(O::Client, S::Blank, I::Trade), step(O::Client, S::Blank, I::AllTypes),
        step(O::Common, S::Trade, I::Trade), step(O::Common, S::Trade, I::AllTypes),
        step(O::Common, S::Blank, I::Trade), step(O::Common, S::Blank, I::AllTypes)};
    return steps;
}

const QList<SlabStep> &SlabResolver::symbolLessSteps()
{
    static const QList<SlabStep> steps{step(O::Client, S::Blank, I::Trade), step(O::Client, S::Blank, I::AllTypes),
                                       step(O::Common, S::Blank, I::Trade), step(O::Common, S::Blank, I::AllTypes)};
    return steps;
}

const QList<SlabStep> &SlabResolver::sameDaySteps()
{
    // With any symbol accepted, a slab of another symbol is returned when nothing closer exists.
    // There is no common step, so a client without own slabs gets null.
    static const QList<SlabStep> steps{step(O::Client, S::Any, I::Trade), step(O::Client, S::Any, I::AllTypes)};
    return steps;
}

QString SlabResolver::tieOrderSql(const QString &s, const QString &symbolExpr, const QString &instrumentExpr)
{
    // A null trade symbol makes the first comparison unknown, so a symbol-less slab ranks 1, as in
    // symbolRank().
    return QStringLiteral("CASE WHEN %1.SLB_SYMBOL = %2 THEN 0 WHEN %1.SLB_SYMBOL IS NULL THEN 1 ELSE 2 END, "
                          "CASE WHEN %1.SLB_INSTRUMENT = %3 THEN 0 WHEN %1.SLB_INSTRUMENT = 'AllTyp' THEN 1 ELSE 2 END, "
                          "%1.SLBFROM DESC, %1.SLB_ID DESC")
        .arg(s, symbolExpr, instrumentExpr);
}

} // namespace kovra::brokerage
