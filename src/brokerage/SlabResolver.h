#pragma once

#include "core/Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kovra::brokerage {

// One row of CUBROKSLAB as the engines read it; numbers exactly as stored.
struct Slab {
    qint64 id = 0; // SLB_ID
    QString owner; // SLB_CLIENTCD
    QString exchange;
    QString brokType;   // SLB_BROKTYPE: "NN", "DL", "SD"
    QString instrument; // SLB_INSTRUMENT: "AllTyp" or one instrument type
    QString symbol;     // SLB_SYMBOL: empty for every symbol
    QString sideFlag;
    QDate from, to;
    QString basis; // BROKTYPE as stored (empty when empty)
    QString codeType;
    std::optional<Decimal> fixedBrok, fixMin, optionExpiry, fixedBrokSale, fixBrokNew, fixMinNew, shareRate;

    // The basis as every reader takes it: empty reads as "Value".
    QString basisOrValue() const { return basis.isEmpty() ? QStringLiteral("Value") : basis; }
    // Whether that basis is "Value", without a copy of the text.
    bool valueBasis() const { return basis.isEmpty() || basis == QLatin1String("Value"); }
    bool validOn(const QDate &date) const { return from <= date && date <= to; }
};

// Where a step of a look-up takes its slab from.
struct SlabStep {
    enum class Owner { Client, Common };
    enum class Symbol { Trade, Blank, Any };          // the trade's symbol, no symbol, whatever
    enum class Instrument { Trade, AllTypes, Any };   // the trade's instrument, "AllTyp", whatever
    Owner owner = Owner::Client;
    Symbol symbol = Symbol::Blank;
    Instrument instrument = Instrument::AllTypes;
    // A further condition of the step (e.g. the basis is exactly "Value").
    std::function<bool(const Slab &)> accept;
};

// The one slab look-up of every engine. Each engine gives its steps in its
// order of preference (client before "COMMON", symbol before blank,
// instrument before "AllTyp"); validity is by the trade's date, both ends
// counting. The first step that finds a row decides.
//
// Tie rule, where several rows answer one step: the row of the trade's own
// symbol, then the row without a symbol, then any other; the row of the
// trade's instrument, then "AllTyp", then any other; then the latest period
// (the greatest SLBFROM); then the row entered last (the greatest SLB_ID).
// The set-based engines order by the same rule in SQL (tieOrderSql).
class SlabResolver {
public:
    // Loads the slabs of one exchange and brokerage type of the given owners
    // ("COMMON" is added); with no owners, of every owner.
    SlabResolver(db::Database &db, const QString &exchange, const QString &brokType, const QStringList &owners);
    // Over slabs loaded already (see load()): those of the owners wanted, "COMMON"'s among them.
    explicit SlabResolver(QList<Slab> slabs) : m_slabs(std::move(slabs)) {}

    const Slab *resolve(const QList<SlabStep> &steps, const QString &client, const QDate &date, const QString &symbol,
                        const QString &instrument) const;
    // Every slab of the client (not "COMMON") valid on the date.
    QList<const Slab *> clientSlabs(const QString &client, const QDate &date) const;

    // The engines' orders of preference.
    // Import: the client's symbol slab, its symbol-less slab, then the same of "COMMON"; instrument ignored.
    static const QList<SlabStep> &importSteps();
    // Recalculation and slab groups: each of the four levels first with the
    // trade's instrument, then with "AllTyp".
    static const QList<SlabStep> &eightSteps();
    // The second pass of the slab groups: the symbol-less steps only.
    static const QList<SlabStep> &symbolLessSteps();
    // Same-day slabs: the client's slab of the instrument, then "AllTyp".
    static const QList<SlabStep> &sameDaySteps();

    // The ORDER BY of the tie rule for a slab alias `s`, against the trade's
    // symbol and instrument expressions.
    static QString tieOrderSql(const QString &s, const QString &symbolExpr, const QString &instrumentExpr);
    // Loads slabs by a condition on CUBROKSLAB (alias-free), in no order.
    static QList<Slab> load(db::Database &db, const QString &where, const QVariantList &binds);

private:
    bool better(const Slab &a, const Slab &b, const QString &symbol, const QString &instrument) const;
    QList<Slab> m_slabs;
};

} // namespace kovra::brokerage
