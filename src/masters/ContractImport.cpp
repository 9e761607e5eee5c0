/*
 * Reads an exchange's contract file line by line and brings CUCONTRACTS up to date from it in one
 * transaction. importContracts() drives the work: ContractReader loads the exchange's known
 * contract names, read() splits a line and lets the layout's method choose skip, insert or update,
 * and apply() gives inserts to a bulk load and runs updates as SQL. Values may point into the line
 * and into the reused action, so an action is applied before the next line is read. The load is
 * finished before the corrections to the whole table, and those run before the commit; an
 * exception leaves before it.
 */
#include "masters/ContractImport.h"

#include "core/PlainFile.h"
#include "masters/ContractName.h"

#include "core/Decimal.h"
#include "core/LineReader.h"
#include "db/BulkLoad.h"
#include "db/Database.h"

#include <QSet>

#include <map>
#include <tuple>

namespace kovra::masters {

using db::Database;

namespace {

// A line that cannot be taken; turned into ContractImportError with its number.
struct ContractLineError {
    QString reason;
};

// The columns every reader inserts, in this order; a reader leaves the ones it
// does not fill null.
enum Col {
    cExchange, cType, cSymbol, cExpiry, cName, cOption, cLot, cMultiplier, cMultiNum, cMultiDeno, cPriceUnit,
    cQty, cDelvLot, cDelvUnit, cMktType, cIntro, cMat, cStart, cExpFlag, cOpen, cHigh, cLow, cClose, cSettle,
    cUnder, cUnderCommodity, cUnderSeries, cCount
};
// Must keep the order of Col, because apply() sends the values by index under these names: entry 6
// is MKTLOT, as cLot is 6. A name left out would still compile and leave a null pointer at the
// end.
const char *const kColumns[cCount] = {
    "EXCHANGE", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "CONTNAME", "OPTIONTYPE", "MKTLOT", "COMULTIPLIER",
    "MULTINUM", "MULTIDENO", "PRICEUNIT", "QTY", "DELVLOT", "DELVUNIT", "MKTTYPE", "CONTINTRODATE", "CONTMATDATE",
    "STARTDATE", "CONTEXPFLAG", "CONTOPENPRICE", "CONTHIGHPRICE", "CONTLOWPRICE", "CONTCLOSPRICE",
    "CONTSETTLEPRICE", "CONTUNDERPRICE", "CONTUNDERCOMMODITY", "CONTUNDERSERIES"};

// One column's value of a line: the field's bytes as they stand (valid while
// the line is), or a value read from them.
struct Value {
    // Tells which one of the members below counts. The setters fill only their own member, so the
    // others may still hold data of an earlier line.
    enum Kind : quint8 { Null, Bytes, Text, Number, Exact, Date, Integer } kind = Null;
    QByteArrayView bytes;
    QString text;
    FixedDecimal number;
    // Not owned: points at a spare of the action or at a quotient kept by Quotients, and both
    // outlive the writing of the row.
    const Decimal *exact = nullptr;
    QDate date;
    qint64 integer = 0;

    void setBytes(QByteArrayView v) { kind = Bytes, bytes = v; }
    void setText(const QString &v) { kind = Text, text = v; }
    void setNumber(const FixedDecimal &v) { kind = Number, number = v; }
    void setExact(const Decimal *v) { kind = Exact, exact = v; }
    void setDate(const QDate &v) { kind = Date, date = v; }
    void setInteger(qint64 v) { kind = Integer, integer = v; }
};

// Reads only the member that `kind` names, and gives the load exactly one value per call, null
// included, so that the columns of a row stay in step.
void put(db::BulkLoad &load, const Value &v)
{
    switch (v.kind) {
    case Value::Null: load.null(); break;
    case Value::Bytes: load.text(v.bytes); break;
    case Value::Text: load.text(QStringView(v.text)); break;
    case Value::Number: load.number(v.number); break;
    case Value::Exact: load.number(*v.exact); break;
    case Value::Date: load.date(v.date); break;
    case Value::Integer: load.integer(v.integer); break;
    }
}

// One split line, with readers that turn a missing or malformed field into a ContractLineError
// naming the field. Fields count from 0, in the messages too. It refers to the caller's Fields and
// copies nothing, so it must not outlive them.
class ContractLine {
public:
    ContractLine(const Fields &fields, const char *layoutName) : f(fields), m_layout(layoutName) {}

    // To be called before the fields are read: the highest index used plus one, so need(29) covers
    // field 28.
    void need(int count) const
    {
        if (f.size() < count)
            throw ContractLineError{QStringLiteral("the line has %1 fields, the %2 layout needs at least %3")
                                .arg(f.size()).arg(QLatin1String(m_layout)).arg(count)};
    }
    QByteArrayView raw(int i) const { return f[i]; }
    QByteArrayView trimmed(int i) const { return f.trimmed(i); }
    QString text(int i) const { return latin1(f[i]); }
    // A number column's value as the file writes it (plain decimals only).
    void numeric(Value &v, int i, const char *what, Decimal &spare) const
    {
        // The fast reading comes first. Only when it fails is the slower Decimal tried, and
        // number() throws if that cannot read the field either. `spare` must live until the row is
        // written, as `v` then merely points at it.
        if (const auto d = FixedDecimal::parse(f[i])) {
            v.setNumber(*d);
            return;
        }
        spare = number(i, what); // more digits than the fast reading holds
        v.setExact(&spare);
    }
    Decimal number(int i, const char *what) const
    {
        const auto d = parseDecimal(f[i]);
        if (!d)
            throw ContractLineError{QStringLiteral("field %1 (%2) is not a number: \"%3\"").arg(i).arg(QLatin1String(what), text(i))};
        return *d;
    }
    QDate date(int i, const char *what) const
    {
        const auto d = parseDate(f[i]);
        if (!d)
            throw ContractLineError{QStringLiteral("field %1 (%2) is not a date: \"%3\"").arg(i).arg(QLatin1String(what), text(i))};
        return *d;
    }
    Decimal quotient(int num, int den, const char *what) const
    {
        const Decimal n = number(num, what);
        const Decimal d = number(den, what);
        // Checked before the division, so a zero denominator is reported with its field number and
        // the line is refused.
        if (d.isZero())
            throw ContractLineError{QStringLiteral("field %1 (%2 denominator) is 0").arg(den).arg(QLatin1String(what))};
        return n / d;
    }

    const Fields &f;

private:
    const char *m_layout;
};

// Quotients already worked out, by their two numbers as the file writes them:
// a file repeats a few multipliers on every line.
class Quotients {
public:
    // Sets `v` to num / den of the line (Decimal exactness, the same text as
    // the Decimal would be written with); `spare` holds an unusual one.
    void put(Value &v, const ContractLine &l, int num, int den, const char *what, Decimal &spare)
    {
        const auto n = FixedDecimal::parse(l.f[num]);
        const auto d = FixedDecimal::parse(l.f[den]);
        // A number too long for the fast reading cannot form a key, so its quotient is worked out
        // afresh and kept in the caller's spare. A field that is no number at all ends up here
        // too, and quotient() throws.
        if (!n || !d) {
            spare = l.quotient(num, den, what);
            v.setExact(&spare);
            return;
        }
        // The scales belong to the key because units alone are ambiguous: 5 units at scale 0 and 5
        // units at scale 1 are 5 and 0.5.
        const Key key{n->units, d->units, n->scale, d->scale};
        auto it = m_known.find(key);
        if (it == m_known.end()) {
            Known k;
            // Throws on a zero denominator before anything is stored, so the map holds finished
            // quotients only.
            k.exact = l.quotient(num, den, what);
            // Goes through the text of the exact result. When the quotient has more digits than
            // FixedDecimal holds, `fixed` stays empty and the exact value is written instead.
            k.fixed = FixedDecimal::parse(k.exact.toString().toLatin1());
            it = m_known.emplace(key, std::move(k)).first;
        }
        if (it->second.fixed)
            v.setNumber(*it->second.fixed);
        else
            v.setExact(&it->second.exact);
    }

private:
    struct Key {
        qint64 num, den;
        int numScale, denScale;
        bool operator<(const Key &o) const
        {
            return std::tie(num, den, numScale, denScale) < std::tie(o.num, o.den, o.numScale, o.denScale);
        }
    };
    struct Known {
        Decimal exact;
        std::optional<FixedDecimal> fixed;
    };
    // A std::map keeps its entries in place as others are added, which the pointers handed out to
    // `exact` rely on.
    std::map<Key, Known> m_known;
};

// What a reader makes of one line (reused line after line).
struct ContractAction {
    // Skip is the starting state: a layout method that returns early leaves it, and apply() then
    // does nothing.
    enum Kind { Skip, Insert, Update } kind = Skip;
    Value values[cCount];
    QString name;
    Decimal lot, multiplier; // Update; multiplier also an inserted quotient
    // One per column, so that two long numbers of the same line do not overwrite each other while
    // values point at both.
    Decimal spare[cCount];   // numbers too long for the fast reading

    // Clears just the kinds. The old contents stay but are not read, which spares freeing and
    // refilling every value on each line.
    void reset()
    {
        kind = Skip;
        for (auto &v : values)
            v.kind = Value::Null;
    }
};

// The views refer to string literals, so they stay valid for the whole run, unlike views into a
// line.
const QByteArrayView kFF("FF");
const QByteArrayView kF("F");

class ContractReader {
public:
    // Loads the names already stored for this exchange in one query, so that deciding whether a
    // contract is new needs no query per line. `expectedLines` only sizes the set; a wrong
    // estimate does no harm to the result.
    ContractReader(Database &db, ContractLayout layout, const QDate &business, qint64 expectedLines)
        : m_db(db), m_layout(layout), m_exchange(exchangeOf(layout)), m_business(business)
    {
        for (const char *c : kColumns)
            m_columns << QLatin1String(c);
        auto q = db.query(QStringLiteral("SELECT CONTNAME FROM {CUCONTRACTS} WHERE EXCHANGE = ?"), {m_exchange});
        m_known.reserve(qsizetype(expectedLines));
        while (q.next())
            m_known.insert(q.text(0));
    }

    // Also serves finish() as the test for the two BSE layouts.
    bool hasHeader() const { return m_layout == ContractLayout::BseOld || m_layout == ContractLayout::BseNew; }
    char separator() const { return m_layout == ContractLayout::Nmce ? '|' : ','; }
    const QStringList &columns() const { return m_columns; }

    // The returned action is the reader's own and is overwritten by the next call. `text` must
    // stay unchanged until apply() has written the row, since values may be views into it.
    ContractAction &read(QByteArrayView text)
    {
        m_action.reset();
        // Such a line is skipped without being counted, so a file made up of them alone is refused
        // by nothingTaken().
        if (m_layout == ContractLayout::Nmce && !text.contains('|'))
            return m_action;
        ++m_taken;
        m_fields.split(text, separator());
        switch (m_layout) {
        case ContractLayout::Ncdex: ncdex(ContractLine(m_fields, "NCDEX")); break;
        case ContractLayout::Mcx: mcx(ContractLine(m_fields, "MCX")); break;
        case ContractLayout::Nmce: nmce(ContractLine(m_fields, "NMCE")); break;
        case ContractLayout::Nse: nse(ContractLine(m_fields, "NSE")); break;
        case ContractLayout::BseOld: bseOld(ContractLine(m_fields, "BSE")); break;
        case ContractLayout::BseNew: bseNew(ContractLine(m_fields, "BSE")); break;
        }
        return m_action;
    }

    void apply(ContractAction &a, qint64 line, db::BulkLoad &load, ContractImportResult &result)
    {
        if (a.kind == ContractAction::Insert) {
            // Exchange and name are filled here for every layout, so the layout methods set a.name
            // and leave these two columns alone.
            a.values[cExchange].setText(m_exchange);
            a.values[cName].setText(a.name);
            // The line number goes with the row so that a BulkLoadError can name the line of the
            // file it came from.
            load.beginRow(line);
            for (const auto &v : a.values)
                put(load, v);
            // A contract repeated in the file is then known and is not inserted twice. In the old
            // BSE layout its second line becomes an update of the row just given.
            m_known.insert(a.name);
            ++result.inserted;
        } else if (a.kind == ContractAction::Update) {
            // Runs after the rows given so far have been written.
            m_db.exec(QStringLiteral("UPDATE {CUCONTRACTS} SET COMULTIPLIER = ?, MKTLOT = ? WHERE CONTNAME = ? AND EXCHANGE = ?"),
                      {QVariant::fromValue(a.multiplier), QVariant::fromValue(a.lot), a.name, m_exchange});
            ++result.updated;
        }
    }

    // Corrections on the whole table once the file has been read.
    void finish()
    {
        if (m_layout == ContractLayout::Nse) {
            // currencyLot() looks at the first three letters, so USDJPY is stored as a USD
            // contract with lot 1000 and multiplier 1. It is quoted in yen and gets the yen values
            // here. Rows from earlier imports are corrected too; those already at 100000 no longer
            // match.
            m_db.exec(QStringLiteral("UPDATE {CUCONTRACTS} SET MKTLOT = 100000, COMULTIPLIER = 0.01 "
                                     "WHERE EXCHANGE = ? AND SYMBOL = 'USDJPY' AND MKTLOT = 1000"),
                      {m_exchange});
        } else if (hasHeader()) {
            // Comes before the copy to NSE below, so that the copied rows carry the corrected lot
            // and multiplier. Contracts that NSE already has by name are left as they are, and the
            // copies do not count in result.inserted.
            m_db.exec(QStringLiteral("UPDATE {CUCONTRACTS} SET MKTLOT = 100000, COMULTIPLIER = 0.01 "
                                     "WHERE EXCHANGE = 'BSE' AND SYMBOL = 'JPYINR' AND MKTLOT = 1000"));
            // Every BSE contract is also traded under NSE.
            m_db.exec(QStringLiteral(
                "INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, OPTIONTYPE, "
                "MKTLOT, MKTTYPE, COMULTIPLIER) "
                "SELECT 'NSE', b.INSTRUMENT_TYPE, b.SYMBOL, b.EXPIRYDATE, b.CONTNAME, b.OPTIONTYPE, b.MKTLOT, "
                "b.MKTTYPE, b.COMULTIPLIER FROM {CUCONTRACTS} b WHERE b.EXCHANGE = 'BSE' AND NOT EXISTS "
                "(SELECT 1 FROM {CUCONTRACTS} n WHERE n.EXCHANGE = 'NSE' AND n.CONTNAME = b.CONTNAME)"));
        }
    }

    // A file in which this reader found none of its lines is another exchange's.
    std::optional<QString> nothingTaken(int contentLines) const
    {
        // A file without content lines is not refused here. For MCX it is not enough that lines
        // were split, as any comma-separated file gets that far; at least one must have had a
        // known instrument type.
        if (contentLines == 0 || (m_taken > 0 && (m_layout != ContractLayout::Mcx || m_typed > 0)))
            return std::nullopt;
        if (m_layout == ContractLayout::Nmce)
            return QStringLiteral("no line of the file is in the NMCE layout (fields separated by \"|\")");
        if (m_layout == ContractLayout::Mcx)
            return QStringLiteral("no line of the file is an MCX contract (FUTCUR, OPTCUR, FUTIRF or FUTCOM in the first field)");
        return std::nullopt;
    }

private:
    bool known(const QString &name) const { return m_known.contains(name); }
    // A contract expiring on the business date itself no longer counts as live; one expiring the
    // day after does.
    bool live(const QDate &expiry) const { return expiry > m_business; }

    // Names the contract from fields 1 (type), 2 (symbol) and 3 (expiry) of the layouts that lead with them;
    // true when it is new and still live, with its type and expiry set (the caller sets its symbol).
    bool newFromLeadingFields(const ContractLine &l)
    {
        ContractAction &a = m_action;
        // Read before anything else is decided, so an unreadable expiry refuses the file even if
        // the contract would have been skipped.
        const QDate expiry = l.date(3, "expiry date");
        a.name = contractName(l.text(1), l.text(2), expiry);
        // The action is still Skip at this point, so a known or expired contract passes without
        // error.
        if (known(a.name) || !live(expiry))
            return false;
        a.values[cType].setBytes(l.raw(1));
        a.values[cExpiry].setDate(expiry);
        return true;
    }

    void ncdex(const ContractLine &l)
    {
        ContractAction &a = m_action;
        // Four fields are enough to name the contract. The full length is asked for only once the
        // contract is to be inserted, so a shorter line of a known or expired contract is no
        // error.
        l.need(4);
        if (!newFromLeadingFields(l))
            return;
        l.need(29);
        auto &v = a.values;
        v[cSymbol].setBytes(l.raw(2));
        v[cOption].setBytes(kFF);
        l.numeric(v[cMultiNum], 7, "multiplier numerator", a.spare[cMultiNum]);
        l.numeric(v[cMultiDeno], 8, "multiplier denominator", a.spare[cMultiDeno]);
        // Numerator and denominator are stored as the file has them, and their quotient beside
        // them: 1 in field 7 and 100 in field 8 give a multiplier of 0.01.
        m_quotients.put(v[cMultiplier], l, 7, 8, "multiplier", a.spare[cMultiplier]);
        v[cPriceUnit].setBytes(l.raw(9));
        v[cQty].setBytes(l.raw(10));
        l.numeric(v[cDelvLot], 11, "delivery lot", a.spare[cDelvLot]);
        v[cDelvUnit].setBytes(l.raw(12));
        l.numeric(v[cLot], 13, "market lot", a.spare[cLot]);
        v[cIntro].setDate(l.date(14, "introduction date"));
        // The layout method reads one date for both, so the start date equals the introduction
        // date.
        v[cStart] = v[cIntro];
        v[cMat].setDate(l.date(15, "maturity date"));
        v[cExpFlag].setBytes(l.raw(18));
        v[cMktType].setBytes(l.raw(19));
        l.numeric(v[cOpen], 20, "open price", a.spare[cOpen]);
        l.numeric(v[cHigh], 21, "high price", a.spare[cHigh]);
        l.numeric(v[cLow], 22, "low price", a.spare[cLow]);
        l.numeric(v[cClose], 23, "close price", a.spare[cClose]);
        l.numeric(v[cSettle], 24, "settlement price", a.spare[cSettle]);
        l.numeric(v[cUnder], 25, "underlying price", a.spare[cUnder]);
        v[cUnderCommodity].setBytes(l.raw(27));
        v[cUnderSeries].setBytes(l.raw(28));
        a.kind = ContractAction::Insert;
    }

    void mcx(const ContractLine &l)
    {
        ContractAction &a = m_action;
        // Applies to every line, also to those whose type is then passed over; a line of fewer
        // than ten fields refuses the file.
        l.need(10);
        const QByteArrayView type = l.raw(0);
        // Currency and interest-rate types are inserted when new. FUTCOM only updates a contract
        // already stored, and any other type is skipped.
        const bool added = type == "FUTCUR" || type == "OPTCUR" || type == "FUTIRF";
        if (!added && type != "FUTCOM")
            return;
        // Counted before the expiry and the known names are looked at, so a file whose contracts
        // are all expired or stored already still passes as an MCX file.
        ++m_typed;
        const QDate expiry = l.date(9, "expiry date");
        a.name = contractName(latin1(type), l.text(4), expiry);
        if (!added) {
            // Commodity futures are only given the file's lot and multiplier.
            if (!known(a.name))
                return;
            // An update is made whether or not the contract is still live; expiry matters for
            // inserts alone.
            l.need(50);
            a.multiplier = l.quotient(48, 49, "multiplier");
            a.lot = l.number(18, "lot");
            a.kind = ContractAction::Update;
            return;
        }
        if (known(a.name) || !live(expiry))
            return;
        l.need(50);
        auto &v = a.values;
        v[cType].setBytes(type);
        v[cSymbol].setBytes(l.trimmed(4));
        v[cExpiry].setDate(expiry);
        v[cOption].setBytes(kFF);
        v[cMktType].setBytes(kF);
        v[cPriceUnit].setBytes(l.trimmed(12));
        v[cQty].setBytes(l.trimmed(13));
        // The quantity unit serves as the delivery unit, and below the lot as the delivery lot. If
        // the lot is a long number, both values point at the same spare, which holds until the
        // next line.
        v[cDelvUnit] = v[cQty];
        l.numeric(v[cLot], 18, "lot", a.spare[cLot]);
        v[cDelvLot] = v[cLot];
        m_quotients.put(v[cMultiplier], l, 48, 49, "multiplier", a.spare[cMultiplier]);
        a.kind = ContractAction::Insert;
    }

    void nmce(const ContractLine &l)
    {
        ContractAction &a = m_action;
        l.need(19);
        const QString code = latin1(l.trimmed(5));
        // The last seven characters are the month and year, and what precedes them is the symbol:
        // a code of 13 characters gives a symbol of 6. With seven or fewer no symbol would be
        // left. The expiry comes from field 18, not from the code.
        if (code.size() <= 7)
            throw ContractLineError{QStringLiteral("field 5 (contract code) \"%1\" holds no symbol before its month and year").arg(code)};
        const QDate expiry = l.date(18, "expiry date");
        const QString symbol = code.left(code.size() - 7);
        a.name = contractName(QStringLiteral("FUTCOM"), symbol, expiry);
        if (known(a.name) || !live(expiry))
            return;
        auto &v = a.values;
        v[cType].setBytes("FUTCOM");
        v[cSymbol].setText(symbol);
        v[cExpiry].setDate(expiry);
        v[cOption].setBytes(kFF);
        l.numeric(v[cMultiplier], 8, "multiplier", a.spare[cMultiplier]);
        l.numeric(v[cLot], 10, "market lot", a.spare[cLot]);
        // The layout gives a finished multiplier, not a fraction, so numerator and denominator are
        // both written as 1 (units 1, scale 0).
        v[cMultiNum].setNumber({1, 0});
        v[cMultiDeno] = v[cMultiNum];
        v[cMktType].setBytes(kF);
        a.kind = ContractAction::Insert;
    }

    // Lot and multiplier by the symbol's currency.
    void currency(ContractAction &a, QByteArrayView symbolField)
    {
        // The multiplier is one of the constants in currencyLot(), "0.01" or "1", which is why the
        // parsed result is used without a test.
        const CurrencyLot c = currencyLot(latin1(symbolField));
        a.values[cLot].setInteger(c.lot);
        a.values[cMultiplier].setNumber(*FixedDecimal::parse(c.multiplier.toLatin1()));
    }

    void nse(const ContractLine &l)
    {
        ContractAction &a = m_action;
        l.need(4);
        if (!newFromLeadingFields(l))
            return;
        auto &v = a.values;
        v[cSymbol].setBytes(l.raw(2));
        // Lot and multiplier follow from the symbol, not from fields of the line. The columns not
        // set here, option type and market type among them, stay null.
        currency(a, l.raw(2));
        a.kind = ContractAction::Insert;
    }

    void bseOld(const ContractLine &l)
    {
        ContractAction &a = m_action;
        l.need(7);
        const QDate expiry = l.date(6, "expiry date");
        a.name = contractName(l.text(2), l.text(3), expiry);
        // Known contracts are updated before the expiry is tested, so an expired one still gets
        // the file's lot and multiplier; the test below holds back new contracts only.
        if (known(a.name)) {
            l.need(52);
            a.multiplier = l.number(30, "multiplier");
            a.lot = l.number(51, "market lot");
            a.kind = ContractAction::Update;
            return;
        }
        if (!live(expiry))
            return;
        l.need(52);
        auto &v = a.values;
        v[cType].setBytes(l.raw(2));
        v[cSymbol].setBytes(l.trimmed(3));
        v[cExpiry].setDate(expiry);
        v[cOption].setBytes(l.trimmed(8));
        l.numeric(v[cMultiplier], 30, "multiplier", a.spare[cMultiplier]);
        l.numeric(v[cLot], 51, "market lot", a.spare[cLot]);
        v[cMktType].setBytes(kF);
        a.kind = ContractAction::Insert;
    }

    void bseNew(const ContractLine &l)
    {
        ContractAction &a = m_action;
        l.need(6);
        if (!newFromLeadingFields(l))
            return;
        auto &v = a.values;
        v[cSymbol].setBytes(l.trimmed(2));
        v[cOption].setBytes(l.trimmed(5));
        v[cMktType].setBytes(kF);
        // As with NSE, lot and multiplier come from the symbol; the old layout reads them from
        // fields 30 and 51.
        currency(a, l.raw(2));
        a.kind = ContractAction::Insert;
    }

    Database &m_db;
    ContractLayout m_layout;
    QString m_exchange;
    QDate m_business;
    QStringList m_columns;
    // Contract names of m_exchange alone: those stored at the start and those inserted since.
    QSet<QString> m_known;
    Fields m_fields;
    ContractAction m_action;
    Quotients m_quotients;
    int m_taken = 0; // lines in the reader's shape
    int m_typed = 0; // MCX lines of the four instrument types
};

} // namespace

// The names must match exactly, capitals included. `bseNewLayout` matters for BSE only, and an
// exchange without a reader gives nullopt.
std::optional<ContractLayout> layoutFor(const QString &exchange, bool bseNewLayout)
{
    if (exchange == u"NCDEX")
        return ContractLayout::Ncdex;
    if (exchange == u"MCX")
        return ContractLayout::Mcx;
    if (exchange == u"NMCE")
        return ContractLayout::Nmce;
    if (exchange == u"NSE")
        return ContractLayout::Nse;
    if (exchange == u"BSE")
        return bseNewLayout ? ContractLayout::BseNew : ContractLayout::BseOld;
    return std::nullopt;
}

// Both BSE layouts give the same exchange, so their contracts share one set of names in the table.
QString exchangeOf(ContractLayout layout)
{
    switch (layout) {
    case ContractLayout::Ncdex: return QStringLiteral("NCDEX");
    case ContractLayout::Mcx: return QStringLiteral("MCX");
    case ContractLayout::Nmce: return QStringLiteral("NMCE");
    case ContractLayout::Nse: return QStringLiteral("NSE");
    case ContractLayout::BseOld:
    case ContractLayout::BseNew: return QStringLiteral("BSE");
    }
    return QString();
}

// Builds the path without looking whether the file exists. For NCDEX the business date is part of
// the name: 5 March 2024 gives NCDEX_CN01_05032024.CSV.
std::optional<QString> defaultContractFile(const QString &exchange, const QString &folder, const QDate &businessDate)
{
    if (exchange == u"NCDEX")
        return folder + QStringLiteral("/NCDEX_CN01_") + businessDate.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".CSV");
    if (exchange == u"MCX")
        return folder + QStringLiteral("/ContractMaster.csv");
    return std::nullopt;
}

ContractImportError::ContractImportError(int line, const QString &reason)
    : std::runtime_error(QStringLiteral("Line %1: %2").arg(line).arg(reason).toStdString()), m_line(line), m_reason(reason)
{
}

QString ContractImportError::message() const
{
    if (m_line <= 0)
        return m_reason + QStringLiteral("\nNothing was imported.");
    return QStringLiteral("Line %1 of the file: %2.\nNothing was imported.").arg(m_line).arg(m_reason);
}

CurrencyLot currencyLot(const QString &symbolField)
{
    // Only the first three letters decide: JPYINR gets lot 100000 and multiplier 0.01, USDINR 1000
    // and 1, and a currency not listed 2000 and 1.
    const QString c = symbolField.left(3);
    if (c == u"JPY")
        return {100000, QStringLiteral("0.01")};
    if (c == u"USD" || c == u"EUR" || c == u"GBP")
        return {1000, QStringLiteral("1")};
    return {2000, QStringLiteral("1")};
}

std::optional<QDate> parseFileDate(const QString &text)
{
    return parseDate(text.toLatin1());
}

ContractImportResult importContracts(Database &db, ContractLayout layout, const QString &path,
                                     const QDate &businessDate, const ContractImportProgress &progress)
{
    // Tested first because the choice between live and expired contracts rests on this date.
    if (!businessDate.isValid())
        throw ContractImportError(0, QStringLiteral("The business date is not a valid date."));
    // Exchange files are plain ASCII/Latin-1.
    LineReader in(path, MissingFileWords::named());
    if (!in.isOpen())
        throw ContractImportError(0, notOpenedText(in.refusal(), nothingImported(),
                                                   QStringLiteral("The file \"%1\" cannot be opened: %2").arg(path, in.errorString())));
    const qint64 total = in.size();

    ContractImportResult result;
    // Opened before the reader queries the stored names, so that the query, inserts, updates and
    // corrections all belong to one transaction. The reader's size estimate is capped: a file of
    // 50,000,000 bytes gives 500,000 names, and 2,000,000 is the most.
    db::Transaction tx(db);
    // Room for the contracts of a file of lines of some 100 bytes.
    ContractReader reader(db, layout, businessDate, std::min<qint64>(total / 100, 2000000));
    int content = 0;
    bool headerSkipped = !reader.hasHeader();
    try {
        db::BulkLoad load(db, QStringLiteral("CUCONTRACTS"), reader.columns());
        while (in.next([](const LineTooLong &e) { throw ContractImportError(0, e.message()); })) {
            // The first line is dropped whatever it holds, even when blank, which is why this
            // comes before the test for blank lines.
            if (!headerSkipped) {
                headerSkipped = true;
                continue;
            }
            if (isBlank(in.line()))
                continue;
            ++content;
            try {
                ContractAction &a = reader.read(in.line());
                reader.apply(a, in.lineNumber(), load, result);
            } catch (const ContractLineError &e) {
                // ContractLineError is not a std::exception, so the general handler below would
                // not catch it.
                throw ContractImportError(int(in.lineNumber()), e.reason);
            } catch (const db::BulkLoadError &) {
                // Passed on to the outer handler, which uses the line number the error carries;
                // that row may have been given to the load earlier than the line now being read.
                throw;
            } catch (const db::DbError &e) {
                throw ContractImportError(int(in.lineNumber()), e.text());
            } catch (const ContractImportError &) {
                throw;
            } catch (const std::exception &e) {
                throw ContractImportError(int(in.lineNumber()), QString::fromUtf8(e.what()));
            }
            if (progress && in.lineNumber() % 500 == 0)
                progress(in.position(), total, result.inserted);
        }
        // Inside the try, so that an error over the last rows is still reported with its line. The
        // corrections in reader.finish() need these rows in the table.
        load.finish();
    } catch (const db::BulkLoadError &e) {
        throw ContractImportError(int(e.line()), e.reason());
    }
    // A BSE file must have at least its header; a header alone is accepted and inserts no contract
    // from the file.
    if (in.lineNumber() == 0 && reader.hasHeader())
        throw ContractImportError(0, QStringLiteral("The file is empty: a BSE contract file begins with a header line."));
    // Thrown before the commit, so a file of another exchange leaves the table as it was.
    if (auto why = reader.nothingTaken(content))
        throw ContractImportError(0, QStringLiteral("The file is not an %1 contract master: %2.").arg(exchangeOf(layout), *why));
    reader.finish();
    tx.commit();
    // Closes the progress at its full amount, and only after the commit has succeeded.
    if (progress)
        progress(total, total, result.inserted);
    return result;
}

} // namespace kovra::masters
