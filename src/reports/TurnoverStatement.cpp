/*
 * Produces the turnover and brokerage statement in its various groupings, from the choice of
 * report type to the grid, sheet and report. A report type is turned into a query number, and that
 * number then selects the SQL, the row shape, the sort order and the columns, so these have to
 * agree for each number. runTurnoverStatement is the main path: it checks the request, builds and
 * reads the query, reshapes the rows into a fixed field order, sorts them and adds up the totals.
 * Layout, report rows and sheet are made afterwards from that result. The row builders work partly
 * by position, so the order of the field lists is part of their contract.
 */
#include "reports/TurnoverStatement.h"

#include "common/Lookups.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "report/XlsxBook.h"
#include "reports/TradeReportCommon.h"

#include <QLocale>
#include <QMap>

#include <algorithm>
#include <functional>

namespace kovra::reports {

using positions::Sql;

namespace turnoverstatement {

// Query numbers.
enum : int {
    // The numbers run from 0 without gaps, and Get_Query takes kClientWiseCustodial as the
    // highest; a number added above it needs that range check moved as well.
    kNone = 0, kClientWise = 1, kClientDate = 2, kSymbol = 3, kUserId = 4, kClientInstrument = 5, kInstrument = 6,
    kCtcl = 7, kBranch = 8, kSubBranch = 9, kClientPro = 10, kNoneCustodial = 11, kMonth = 12, kSymbolExpiry = 13,
    kClientWiseCustodial = 14,
};

// One grouping: its keys (alias and SQL) and the order of its rows (fields
// of the row, "-" before one ordered from the largest). Fields of the row
// that are not keys stay empty.
struct Grouping {
    // grouping() fills this struct by position, so the order of the members matters. An alias
    // becomes a field name of the result, and it must be a name from the statement's field list to
    // be carried into the row.
    QList<QPair<QString, QString>> keys;
    QStringList order;
    // False drops both the join to the contract master and the lot sum; the column is then a null.
    bool lots = true;
    bool plainBrokerage = false; // SUM(TRN_BROK): empty when every trade has none
    bool named = false;          // the client's name (PAR_NAME) joined to the sums of its code
};

// The Client/Pro summary has no entry, because its query is built elsewhere and its order is given
// by the caller. It would get an empty grouping here, and with no keys Get_Query could not form a
// valid SELECT.
Grouping grouping(int n)
{
    switch (n) {
    // NAME in the order is not a key of the query: statementRow fills it from the joined party
    // name before the rows are sorted. The code follows it, so that clients sharing a name stay
    // apart.
    case kNone:
    case kNoneCustodial:
        return {{{QStringLiteral("TRADE_DATE"), QStringLiteral("t.TRADE_DATE")},
                 {QStringLiteral("PAR_CODE"), QStringLiteral("t.CLIENTCODE")},
                 {QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("t.INSTRUMENT_TYPE")},
                 {QStringLiteral("SYMBOL"), QStringLiteral("t.SYMBOL")},
                 {QStringLiteral("EXPIRYDATE"), QStringLiteral("t.EXPIRYDATE")}},
                QStringList{QStringLiteral("TRADE_DATE"), QStringLiteral("NAME"), QStringLiteral("PAR_CODE"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE")},
                true,
                true,
                true};
    case kClientDate:
        return {{{QStringLiteral("TRADE_DATE"), QStringLiteral("t.TRADE_DATE")},
                 {QStringLiteral("PAR_CODE"), QStringLiteral("t.CLIENTCODE")}},
                QStringList{QStringLiteral("NAME"), QStringLiteral("PAR_CODE"), QStringLiteral("TRADE_DATE")},
                true,
                false,
                true};
    case kSymbol:
        return {{{QStringLiteral("SYMBOL"), QStringLiteral("t.SYMBOL")}}, QStringList{QStringLiteral("SYMBOL")}};
    // The user id travels under the alias PAR_CODE, which lets the common row shape serve this
    // grouping; statementRow repeats it as the name.
    case kUserId:
        return {{{QStringLiteral("PAR_CODE"), QStringLiteral("t.USERID")}}, QStringList{QStringLiteral("PAR_CODE")}};
    case kClientInstrument:
        return {{{QStringLiteral("PAR_CODE"), QStringLiteral("t.CLIENTCODE")},
                 {QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("t.INSTRUMENT_TYPE")}},
                QStringList{QStringLiteral("PAR_CODE"), QStringLiteral("INSTRUMENT_TYPE")},
                true,
                false,
                true};
    case kInstrument:
        return {{{QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("t.INSTRUMENT_TYPE")}}, QStringList{QStringLiteral("INSTRUMENT_TYPE")}};
    // The first twelve characters of the id form the key, so ids that differ only after them fall
    // into one row. Rows run from the largest brokerage down, and the key settles equal amounts.
    case kCtcl:
        return {{{QStringLiteral("PAR_CODE"), QStringLiteral("SUBSTR(t.CTCLID, 1, 12)")}}, QStringList{QStringLiteral("-BROK"), QStringLiteral("PAR_CODE")}};
    // Clients without a branch share one row with an empty key, which sorts first; in the
    // sub-branch grouping those without one are counted under 'HO'.
    case kBranch:
        return {{{QStringLiteral("PAR_CODE"), QStringLiteral("p.BRANCHIND")}}, QStringList{QStringLiteral("PAR_CODE")}, false};
    case kSubBranch:
        return {{{QStringLiteral("PAR_CODE"), QStringLiteral("COALESCE(p.SUBBRANCHIND, 'HO')")}}, QStringList{QStringLiteral("PAR_CODE")}, false};
    case kMonth:
        // Grouped per expiry date here; readTurnoverStatement adds the dates of a month up.
        return {{{QStringLiteral("EXPIRYDATE"), QStringLiteral("t.EXPIRYDATE")}}, QStringList{QStringLiteral("EXPIRYDATE")}};
    case kSymbolExpiry:
        return {{{QStringLiteral("SYMBOL"), QStringLiteral("t.SYMBOL")}, {QStringLiteral("EXPIRYDATE"), QStringLiteral("t.EXPIRYDATE")}},
                QStringList{QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE")}};
    case kClientWise:
    case kClientWiseCustodial:
        return {{{QStringLiteral("PAR_CODE"), QStringLiteral("t.CLIENTCODE")}}, QStringList{QStringLiteral("PAR_CODE")}, true, false, true};
    default: break;
    }
    return {};
}


QString zeroWhenNone(const QString &sum) { return QStringLiteral("COALESCE(%1, 0)").arg(sum); }

// The trades a statement reads, with the dates and the filters; `partyFilters`
// adds the group, branch and sub-branch choices.
Sql tradeSource(const TurnoverRequest &r, bool custodial, bool lots, bool partyFilters)
{
    // The inner join leaves out trades whose client code is not in the party master. The alias p
    // is needed by the branch keys, the party filters and the reach condition alike.
    Sql s(QStringLiteral(" FROM {%1} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE")
              .arg(custodial ? QStringLiteral("CUCTRNMAST") : QStringLiteral("CUTRNMAST")));
    // lotSql names the alias k, so this flag must be true whenever the selected measures contain a
    // lot sum.
    if (lots)
        s.add(TurnoverRule::lotJoin(QStringLiteral("t"), QStringLiteral("k")));
    // Both dates are inclusive. Each piece of text is added together with its own values, which
    // keeps the placeholders and the bound values in the same order. Rows with a price of 0 are
    // left out of every statement, and so is their brokerage.
    s.add(QStringLiteral(" WHERE t.TRADEPRICE <> 0 AND t.TRADE_DATE >= ? AND t.TRADE_DATE <= ?"), {r.from, r.to});
    if (r.exchange != QLatin1String("All"))
        s.add(positions::executedOn(r.exchange));
    // The status choices are separate conditions joined by AND, so several can apply at once. With
    // normalOnly set, only status '11' passes, whatever the two choices before it say.
    if (!r.includeBfCf)
        s.add(QStringLiteral(" AND t.TRADESTATUS NOT IN ('BF', 'CF')"));
    if (r.excludeExpiry)
        s.add(QStringLiteral(" AND t.TRADESTATUS NOT IN ('CL', 'AS', 'EX')"));
    if (r.normalOnly)
        s.add(QStringLiteral(" AND t.TRADESTATUS = '11'"));
    // The null test inside the subquery is needed: a single null in a NOT IN list makes the
    // condition unknown for every code not found in it, and no trade would be left.
    if (!r.includeExchangeTrxn)
        s.add(QStringLiteral(" AND t.CLIENTCODE NOT IN (SELECT m.COMCMID FROM {CUPARA} m WHERE m.COMCMID IS NOT NULL)"));
    if (!r.client.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE = ?"), {r.client});
    if (!r.symbol.isEmpty())
        s.add(QStringLiteral(" AND t.SYMBOL = ?"), {r.symbol});
    if (partyFilters) {
        if (!r.group.isEmpty())
            s.add(QStringLiteral(" AND p.GROUPCLIENT = ?"), {r.group});
        // A client without a branch counts as 'HO' in both modes: "Only" with HO includes such
        // clients and "Exclude" with HO drops them. Any other mode leaves the branch unfiltered,
        // even when one is given.
        if (!r.branch.isEmpty() && r.branchMode == QLatin1String("Only"))
            s.add(QStringLiteral(" AND COALESCE(p.BRANCHIND, 'HO') = ?"), {r.branch});
        else if (!r.branch.isEmpty() && r.branchMode == QLatin1String("Exclude"))
            s.add(QStringLiteral(" AND COALESCE(p.BRANCHIND, 'HO') <> ?"), {r.branch});
        if (!r.subBranch.isEmpty())
            s.add(QStringLiteral(" AND COALESCE(p.SUBBRANCHIND, 'HO') = ?"), {r.subBranch});
    }
    // Added outside the party filters, so the user's reach also limits the Client/Pro summary,
    // which skips those filters.
    s.add(r.scope.condition(QStringLiteral("p")));
    return s;
}

// The sums of the trades per key. Each sum reads the trade's columns
// directly; a sum written twice (a column and a total made of it) is one
// aggregate to both engines.
QString measures(const TurnoverRule &rule, const Grouping &g)
{
    const QString t = QStringLiteral("t");
    QStringList m;
    // With the plain sum, a group whose trades all lack brokerage shows an empty cell; with the
    // COALESCE it shows 0.
    m << (g.plainBrokerage ? QStringLiteral("SUM(t.TRN_BROK) AS BROK") : QStringLiteral("SUM(COALESCE(t.TRN_BROK, 0)) AS BROK"));
    m << rule.turnoverSql(t) + QStringLiteral(" AS TURNOVER");
    // A group without active trades gives a null sum, turned into 0 here. Trades whose flag is
    // neither 'A' nor 'P' count in TURNOVER alone, so the active and passive parts need not add up
    // to it.
    m << zeroWhenNone(rule.turnoverSql(t, QStringLiteral("t.APFLAG = 'A'"))) + QStringLiteral(" AS ACTIVETURNOVER");
    m << zeroWhenNone(rule.turnoverSql(t, QStringLiteral("t.APFLAG = 'P'"))) + QStringLiteral(" AS PASSIVETURNOVER");
    // The column is selected even without lots, so each grouping returns the same set of measures.
    m << (g.lots ? TurnoverRule::lotSql(t, QStringLiteral("k")) : QStringLiteral("NULL")) + QStringLiteral(" AS LOT");
    return m.join(QStringLiteral(", "));
}

// The futures and options columns of the client-wise statement: the
// futures at the premium, the options at the price term; the turnover of
// each kind is its purchases and sales.
QString splitMeasures(const TurnoverRule &rule)
{
    const QString t = QStringLiteral("t");
    // The first three characters of the type decide the kind. A trade of another type counts in
    // neither kind, though it still adds to BROK, TURNOVER and LOT.
    const QString fut = QStringLiteral("SUBSTR(t.INSTRUMENT_TYPE, 1, 3) = 'FUT'"), opt = QStringLiteral("SUBSTR(t.INSTRUMENT_TYPE, 1, 3) = 'OPT'");
    const QString buy = QStringLiteral(" AND t.TRN_QTY > 0"), sell = QStringLiteral(" AND t.TRN_QTY < 0");
    const QString premium = TurnoverRule::valueSql(t, TurnoverRule::premiumSql(t)), value = TurnoverRule::valueSql(t, rule.priceSql(t));
    auto part = [](const QString &when, const QString &v) { return QStringLiteral("SUM(CASE WHEN %1 THEN %2 END)").arg(when, v); };
    // These four sums are left unscaled and may be null; the helpers below turn them into finished
    // columns.
    const QString fb = part(fut + buy, premium), fs = part(fut + sell, premium), ob = part(opt + buy, value), os = part(opt + sell, value);
    auto scaled = [&rule](const QString &sum) { return QStringLiteral("COALESCE(%1%2, 0)").arg(sum, rule.scaleSql()); };
    // Each side is made 0 before adding, because a null on one side would make the whole sum null.
    // In lakh, purchases of 300000 and no sales give (300000 + 0) / 100000 = 3.
    auto both = [&rule](const QString &a, const QString &b) {
        return QStringLiteral("((COALESCE(%1, 0) + COALESCE(%2, 0))%3)").arg(a, b, rule.scaleSql());
    };
    QStringList m;
    m << QStringLiteral("SUM(CASE WHEN %1 THEN COALESCE(t.TRN_BROK, 0) ELSE 0 END) AS FUTBROK").arg(fut);
    m << QStringLiteral("SUM(CASE WHEN %1 THEN COALESCE(t.TRN_BROK, 0) ELSE 0 END) AS OPTBROK").arg(opt);
    m << QStringLiteral("SUM(COALESCE(t.TRN_BROK, 0)) AS BROK");
    m << scaled(fb) + QStringLiteral(" AS FUTBUYTURN") << scaled(fs) + QStringLiteral(" AS FUTSELLTURN")
      << both(fb, fs) + QStringLiteral(" AS FUTTURN");
    m << scaled(ob) + QStringLiteral(" AS OPTBUYTURN") << scaled(os) + QStringLiteral(" AS OPTSELLTURN")
      << both(ob, os) + QStringLiteral(" AS OPTTURN");
    // Summed on its own over all the trades at the price term, not made from FUTTURN and OPTTURN.
    m << rule.turnoverSql(t) + QStringLiteral(" AS TURNOVER");
    m << zeroWhenNone(rule.turnoverSql(t, QStringLiteral("t.APFLAG = 'A'"))) + QStringLiteral(" AS ACTIVETURNOVER");
    m << zeroWhenNone(rule.turnoverSql(t, QStringLiteral("t.APFLAG = 'P'"))) + QStringLiteral(" AS PASSIVETURNOVER");
    m << TurnoverRule::lotSql(t, QStringLiteral("k")) + QStringLiteral(" AS LOT");
    return m.join(QStringLiteral(", "));
}

// Two one-row sums: the trades of every client but the firm's own codes, and those of its own codes.
Sql clientProStatement(const TurnoverRequest &r)
{
    // Each half is an aggregate without GROUP BY, so it returns one row even when no trade
    // matches, with null sums. The halves share every filter of the request and differ in the
    // condition on the client code alone.
    const QStringList pro = proClientCodes(r.proClients);
    // One placeholder per code: three codes give "?, ?, ?", with the values in the same order in
    // `codes`.
    QString marks;
    QVariantList codes;
    for (const QString &c : pro) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        codes << c;
    }
    auto half = [&](const QString &kind, bool own) {
        Sql s(QStringLiteral("SELECT '%1' AS CLNT, SUM(COALESCE(t.TRN_BROK, 0)) AS TOTBROK, %2 AS TURNOVER")
                  .arg(kind, r.rule.turnoverSql(QStringLiteral("t"))));
        // The party filters are off, so the group, branch and sub-branch choices do not affect
        // this summary; the client and symbol choices do. No lots are summed, hence no contract
        // join.
        s.add(tradeSource(r, false, false, false));
        // An empty IN list is not valid SQL. Without own codes this half gets a condition that is
        // never true, and the other half gets none and takes all the trades.
        if (own)
            s.add(pro.isEmpty() ? QStringLiteral(" AND 1 = 0") : QStringLiteral(" AND t.CLIENTCODE IN (%1)").arg(marks), pro.isEmpty() ? QVariantList() : codes);
        else if (!pro.isEmpty())
            s.add(QStringLiteral(" AND t.CLIENTCODE NOT IN (%1)").arg(marks), codes);
        return s;
    };
    Sql s = half(QStringLiteral("CLIENT"), false);
    s.add(QStringLiteral(" UNION ALL "));
    s.add(half(QStringLiteral("PRO"), true));
    return s;
}

QString clientWithName(const QVariant &code, const QVariant &name)
{
    // The code is padded or cut to exactly 10 characters, so the bracket opens at the same place
    // in each row: "AB12" is followed by six spaces and then the name in brackets.
    return code.toString().leftJustified(10, QLatin1Char(' '), true) + QLatin1Char('(') + name.toString() + QLatin1Char(')');
}

QVariant field(const report::ReportTable &t, const QVariantList &row, const QString &name)
{
    // An absent field gives an invalid variant, which statementRow tells apart from a null that
    // the query returned.
    const int i = t.indexOf(name);
    return i < 0 ? QVariant() : row.value(i);
}

// Dates, codes and names the grouping does not carry stay empty.
QVariantList statementRow(int n, const report::ReportTable &t, const QVariantList &row)
{
    // Built in the order of statementFields(), on which the fixed positions below depend: 1 is the
    // code, 2 the name, 3 the instrument and 4 the symbol.
    QVariantList out;
    for (const QString &f : statementFields()) {
        QVariant v = field(t, row, f);
        // Text fields missing from the grouping become empty texts. Dates and lots stay without a
        // value, so they are not mistaken for text when patterns, sums and sorting reach them.
        if (!v.isValid() && f != QLatin1String("TRADE_DATE") && f != QLatin1String("EXPIRYDATE") && f != QLatin1String("LOT"))
            v = QString();
        out << v;
    }
    if (n == kUserId || n == kCtcl || n == kBranch || n == kSubBranch)
        out[2] = out[1]; // NAME: the key itself
    // The query returns the name as PAR_NAME, while the row's field is NAME, so the loop above
    // could not find it.
    if (n == kNone || n == kNoneCustodial || n == kClientDate)
        out[2] = field(t, row, QStringLiteral("PAR_NAME"));
    if (n == kClientInstrument)
        out[2] = clientWithName(field(t, row, QStringLiteral("PAR_CODE")), field(t, row, QStringLiteral("PAR_NAME")));
    // This catches nulls the query did return, such as the key of clients without a branch; the
    // loop above replaces only fields that are absent.
    for (int i = 1; i <= 4; ++i)
        if (out[i].isNull())
            out[i] = QString();
    return out;
}

QVariantList splitRow(const report::ReportTable &t, const QVariantList &row)
{
    QVariantList out;
    // NAME is not a field of the query and comes out empty here; the line after the loop fills it
    // at position 1 from the code at position 0.
    for (const QString &f : splitStatementFields())
        out << field(t, row, f);
    out[1] = clientWithName(out[0], field(t, row, QStringLiteral("PAR_NAME")));
    return out;
}

QVariantList clientProRow(const report::ReportTable &t, const QVariantList &row)
{
    // The values stand in the order of clientProFields(), and a change to that list must be made
    // here too. The query sums brokerage and turnover only, so the other figures are filled with
    // 0.
    const QVariant zero = QVariant::fromValue(Decimal(0));
    return {QVariant(), field(t, row, QStringLiteral("CLNT")), QString(), zero, zero, field(t, row, QStringLiteral("TOTBROK")),
            zero, zero, field(t, row, QStringLiteral("TURNOVER")), zero, zero, zero};
}

// Covers the number fields of all the statement shapes, so one list serves whichever query is
// read. A new measure has to be added here to be read as a number.
const QStringList kNumbers = {
    QStringLiteral("BROK"), QStringLiteral("TURNOVER"), QStringLiteral("ACTIVETURNOVER"), QStringLiteral("PASSIVETURNOVER"),
    QStringLiteral("LOT"), QStringLiteral("FUTBROK"), QStringLiteral("OPTBROK"), QStringLiteral("FUTBUYTURN"),
    QStringLiteral("FUTSELLTURN"), QStringLiteral("FUTTURN"), QStringLiteral("OPTBUYTURN"), QStringLiteral("OPTSELLTURN"),
    QStringLiteral("OPTTURN"), QStringLiteral("TOTBROK")};
const QStringList kDates = {QStringLiteral("TRADE_DATE"), QStringLiteral("EXPIRYDATE")};

// Lets the totals and comparisons take an empty cell as a default Decimal.
Decimal number(const QVariant &v) { return v.isNull() ? Decimal() : Decimal::fromVariant(v); }

// Two nulls stay null, so a month none of whose dates has lots shows an empty cell, not 0. One
// null is passed over: 3 and null give 3.
QVariant plus(const QVariant &a, const QVariant &b)
{
    if (a.isNull())
        return b;
    if (b.isNull())
        return a;
    return QVariant::fromValue(number(a) + number(b));
}

// The expiry dates of one calendar month (of one year) as one row, by year and month.
QList<QVariantList> monthRows(const QList<QVariantList> &byExpiry)
{
    // The map is ordered by its key, so the months come out in calendar order without a sort.
    QMap<int, QVariantList> months;
    for (const QVariantList &row : byExpiry) {
        const QDate expiry = row[5].toDate();
        // March 2024 becomes 202403 and January 2025 becomes 202501, so the same month of two
        // years stays apart. Rows without an expiry share the key 0 and come first.
        const int key = expiry.isValid() ? expiry.year() * 100 + expiry.month() : 0;
        QVariantList out = row;
        // The C locale keeps the month name in English whatever the user's settings: "MAR-2024".
        out[5] = expiry.isValid() ? QLocale::c().toString(expiry, QStringLiteral("MMM-yyyy")).toUpper() : QString();
        auto it = months.find(key);
        if (it == months.end()) {
            months.insert(key, out);
            continue;
        }
        // Positions from 6 on are the figures, brokerage to lots; the ones before are keys and
        // texts, which stay those of the month's first row.
        for (int i = 6; i < out.size(); ++i)
            (*it)[i] = plus(it->at(i), out[i]);
    }
    return months.values();
}

// Whether value a comes before b: empty first, then numbers, dates and texts
// in their own order (texts by character code, the same on both engines).
int compareValues(const QVariant &a, const QVariant &b)
{
    // A null and an empty text count as the same emptiness and compare equal, so rows with either
    // are ordered by their next key.
    const bool an = a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool bn = b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (an || bn)
        return an == bn ? 0 : an ? -1 : 1;
    // The type of the first value decides how both are compared, which relies on a column holding
    // one type apart from its empties.
    if (a.canConvert<Decimal>() && a.userType() == qMetaTypeId<Decimal>()) {
        const Decimal x = number(a), y = number(b);
        return x < y ? -1 : y < x ? 1 : 0;
    }
    if (a.typeId() == QMetaType::QDate) {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : y < x ? 1 : 0;
    }
    return QString::compare(a.toString(), b.toString());
}

// Puts the rows in the grouping's order; its keys break every tie.
void sortRows(report::ReportTable &t, const QStringList &order)
{
    // Positions are looked up once here, not in the comparison. A minus sign is stripped before
    // the lookup, so "-BROK" finds BROK and sorts it descending.
    QList<QPair<int, bool>> keys; // column, descending
    for (const QString &o : order) {
        const bool desc = o.startsWith(QLatin1Char('-'));
        keys << qMakePair(t.indexOf(desc ? o.mid(1) : o), desc);
    }
    // The sort is stable: rows equal in all keys keep the order in which the query returned them.
    std::stable_sort(t.rows.begin(), t.rows.end(), [&](const QVariantList &a, const QVariantList &b) {
        for (const auto &[col, desc] : keys) {
            if (col < 0)
                continue;
            const int c = compareValues(a[col], b[col]);
            // Descending order reverses the whole comparison, so empty values come last there:
            // 500, 200, empty.
            if (c != 0)
                return desc ? c > 0 : c < 0;
        }
        return false;
    });
}

} // namespace turnoverstatement

using namespace turnoverstatement;

// These texts are also the keys of the map in turnoverQueryNumber; a text changed or added here
// alone would be refused there as unknown.
const QStringList &turnoverReportTypes()
{
    static const QStringList types = {
        QStringLiteral("None"), QStringLiteral("ClientWise"), QStringLiteral("ClientDateWise"), QStringLiteral("SymbolWise"),
        QStringLiteral("Symbol/ExpiryWise"), QStringLiteral("UserIdWise"), QStringLiteral("Client With Instrument_type"),
        QStringLiteral("InstrumentWise"), QStringLiteral("CtclIdWise"), QStringLiteral("BranchWise"),
        QStringLiteral("SubBranchWise"), QStringLiteral("Client/Pro Summary"), QStringLiteral("Month Wise")};
    return types;
}

int turnoverQueryNumber(const QString &reportType, bool custodial)
{
    static const QMap<QString, int> numbers = {
        {QStringLiteral("None"), kNone}, {QStringLiteral("ClientWise"), kClientWise}, {QStringLiteral("ClientDateWise"), kClientDate},
        {QStringLiteral("SymbolWise"), kSymbol}, {QStringLiteral("UserIdWise"), kUserId},
        {QStringLiteral("Client With Instrument_type"), kClientInstrument}, {QStringLiteral("InstrumentWise"), kInstrument},
        {QStringLiteral("CtclIdWise"), kCtcl}, {QStringLiteral("BranchWise"), kBranch}, {QStringLiteral("SubBranchWise"), kSubBranch},
        {QStringLiteral("Client/Pro Summary"), kClientPro}, {QStringLiteral("Month Wise"), kMonth},
        {QStringLiteral("Symbol/ExpiryWise"), kSymbolExpiry}};
    // No choice at all is treated as "None", the grouping by date, client, instrument, symbol and
    // expiry.
    const QString type = reportType.isEmpty() ? QStringLiteral("None") : reportType;
    const auto it = numbers.find(type);
    if (it == numbers.end())
        throw Refusal(QStringLiteral("Unknown Report Type: %1").arg(type), QStringLiteral("Combo1"));
    // Custodial trades have statements of their own for two types. The rest are refused by name,
    // as falling back to the ordinary query number would show trades of the other table.
    if (!custodial)
        return *it;
    if (*it == kNone)
        return kNoneCustodial;
    if (*it == kClientWise)
        return kClientWiseCustodial;
    throw Refusal(QStringLiteral("Custodian Trades Only: the report type %1 has no statement of custodial trades; "
                                 "choose None or ClientWise")
                      .arg(type),
                  QStringLiteral("Combo1"));
}

QStringList statementSubBranches(db::Database &db, const QString &branch)
{
    // An empty branch lists the sub-branches of all branches.
    Sql s(QStringLiteral("SELECT SUBCODE FROM {BRANCHMST_SUB} WHERE SUBCODE IS NOT NULL"));
    if (!branch.isEmpty())
        s.add(QStringLiteral(" AND MAINCODE = ?"), {branch});
    s.add(QStringLiteral(" ORDER BY SUBCODE"));
    return db.texts(s.text, s.binds);
}

QStringList proClientCodes(const QString &text) { return positions::commaList(text); }

// The dates are checked before the database is asked anything. Own codes are looked at for the
// Client/Pro summary alone, so a wrong code left in that box does not block the other statements.
// The first failure ends the checks.
void checkTurnoverRequest(db::Database &db, const TurnoverRequest &r, int queryNumber)
{
    checkDateRange(r.from, r.to, QStringLiteral("Text1"), QStringLiteral("Text2"));
    checkClient(db, r.client, QStringLiteral("Text3"));
    if (queryNumber == kClientPro)
        for (const QString &code : proClientCodes(r.proClients))
            if (!ClientExists(db, code))
                throw Refusal(QStringLiteral("Pro Client %1 is not a client!").arg(code), QStringLiteral("Text8"));
}

// The rows come back without an ORDER BY, because runTurnoverStatement sorts them in memory. For a
// grouping with names, the grouped query becomes the inner query g and is joined on g.PAR_CODE, so
// such a grouping must have a key with that alias. The wrapper adds no placeholders, and the inner
// bound values are used unchanged.
Sql Get_Query(int n, const TurnoverRequest &r)
{
    // A number outside the known range gives an empty statement, not an exception.
    if (n < 0 || n > kClientWiseCustodial)
        return Sql();
    if (n == kClientPro)
        return clientProStatement(r);
    const Grouping g = grouping(n);
    const bool custodial = n == kNoneCustodial || n == kClientWiseCustodial;
    const bool split = n == kClientWise || n == kClientWiseCustodial;
    QStringList keys, groupBy;
    // The expression is repeated in GROUP BY because a column alias is not accepted there by every
    // SQL engine. For the sub-branch key, SELECT gets "COALESCE(p.SUBBRANCHIND, 'HO') AS PAR_CODE"
    // and GROUP BY the same text without the alias.
    for (const auto &[alias, expr] : g.keys) {
        keys << expr + QStringLiteral(" AS ") + alias;
        groupBy << expr;
    }
    Sql s(QStringLiteral("SELECT ") + keys.join(QStringLiteral(", ")) + QStringLiteral(", ")
          + (split ? splitMeasures(r.rule) : measures(r.rule, g)));
    // The join follows the grouping's lot flag. The split measures always sum lots, which holds
    // because both client-wise groupings leave the flag on.
    s.add(tradeSource(r, custodial, g.lots, true));
    s.add(QStringLiteral(" GROUP BY ") + groupBy.join(QStringLiteral(", ")));
    // The names are read for the grouped codes, not carried through the grouping.
    if (g.named)
        s = Sql(QStringLiteral("SELECT g.*, n.PAR_NAME AS PAR_NAME FROM (") + s.text
                    + QStringLiteral(") g JOIN {CUPARTYMST} n ON n.PAR_CODE = g.PAR_CODE"),
                s.binds);
    return s;
}

const QStringList &statementFields()
{
    // The order is relied on by position: statementRow writes to 1 to 4, and monthRows reads the
    // expiry at 5 and adds up everything from 6. A new figure belongs at the end, a new text
    // before neither.
    static const QStringList f = {QStringLiteral("TRADE_DATE"), QStringLiteral("PAR_CODE"), QStringLiteral("NAME"),
                                  QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"),
                                  QStringLiteral("BROK"), QStringLiteral("TURNOVER"), QStringLiteral("ACTIVETURNOVER"),
                                  QStringLiteral("PASSIVETURNOVER"), QStringLiteral("LOT")};
    return f;
}

const QStringList &splitStatementFields()
{
    // splitRow expects the code first and the name second.
    static const QStringList f = {QStringLiteral("PAR_CODE"), QStringLiteral("NAME"), QStringLiteral("FUTBROK"),
                                  QStringLiteral("OPTBROK"), QStringLiteral("BROK"), QStringLiteral("FUTBUYTURN"),
                                  QStringLiteral("FUTSELLTURN"), QStringLiteral("FUTTURN"), QStringLiteral("OPTBUYTURN"),
                                  QStringLiteral("OPTSELLTURN"), QStringLiteral("OPTTURN"), QStringLiteral("TURNOVER"),
                                  QStringLiteral("ACTIVETURNOVER"), QStringLiteral("PASSIVETURNOVER"), QStringLiteral("LOT")};
    return f;
}

const QStringList &clientProFields()
{
    static const QStringList f = {QStringLiteral("TRADE_DATE"), QStringLiteral("CLNT"), QStringLiteral("NAME"),
                                  QStringLiteral("FUTBROK"), QStringLiteral("OPTBROK"), QStringLiteral("TOTBROK"),
                                  QStringLiteral("FUTTURN"), QStringLiteral("OPTTURN"), QStringLiteral("TURNOVER"),
                                  QStringLiteral("ACTIVETURNOVER"), QStringLiteral("PASSIVETURNOVER"), QStringLiteral("LOT")};
    return f;
}

// Must name the same fields as turnoverColumns for the same number, as the columns find their
// values by field name.
const QStringList &turnoverFields(int n)
{
    if (n == kClientWise || n == kClientWiseCustodial)
        return splitStatementFields();
    if (n == kClientPro)
        return clientProFields();
    return statementFields();
}

// Checks come first, so a refused request runs no statement. The fields are set before the rows
// are sorted, because the sort finds its columns by name, and the totals are taken last from the
// finished rows.
TurnoverResult runTurnoverStatement(db::Database &db, const TurnoverRequest &r, int n)
{
    checkTurnoverRequest(db, r, n);
    const Sql s = Get_Query(n, r);
    // A period's trades grouped in memory, not sorted through files.
    db::RoomyRead room(db, 64);
    const report::ReportTable raw = positions::readPositionTable(db, s.text, s.binds, kNumbers, kDates);
    TurnoverResult out;
    out.queryNumber = n;
    out.table.fields = turnoverFields(n);
    for (const QVariantList &row : raw.rows) {
        if (n == kClientWise || n == kClientWiseCustodial)
            out.table.rows << splitRow(raw, row);
        else if (n == kClientPro)
            out.table.rows << clientProRow(raw, row);
        else
            out.table.rows << statementRow(n, raw, row);
    }
    // The month rows arrive in calendar order and must not be sorted again: their expiry is text
    // by now, and "APR-2024" would come before "JAN-2024".
    if (n == kMonth)
        out.table.rows = monthRows(out.table.rows);
    else
        sortRows(out.table, n == kClientPro ? QStringList{QStringLiteral("CLNT")} : grouping(n).order);
    const auto &f = out.table.fields;
    // The Client/Pro summary carries its brokerage under another field name than the other shapes;
    // without this choice the index would be negative.
    const int brok = f.indexOf(n == kClientPro ? QStringLiteral("TOTBROK") : QStringLiteral("BROK"));
    const int turn = f.indexOf(QStringLiteral("TURNOVER")), active = f.indexOf(QStringLiteral("ACTIVETURNOVER")),
              passive = f.indexOf(QStringLiteral("PASSIVETURNOVER"));
    // The turnover figures were already divided by the scale in the query, so the totals are in
    // lakh or crore as chosen and must not be divided again. Empty cells add nothing.
    for (const QVariantList &row : out.table.rows) {
        out.brokerage += number(row[brok]);
        out.turnover += number(row[turn]);
        out.active += number(row[active]);
        out.passive += number(row[passive]);
    }
    return out;
}

QList<StatementColumn> turnoverColumns(int n)
{
    const QString money = QStringLiteral("0.00"), date = QStringLiteral("dd-MM-yyyy");
    // Columns with the money pattern count as numbers through it; the lot column has no pattern
    // and needs the flag at its end to be right-aligned.
    if (n == kClientWise || n == kClientWiseCustodial)
        return {{QStringLiteral("PAR_CODE"), QStringLiteral("Client Code"), QString(), 11},
                {QStringLiteral("NAME"), QStringLiteral("Client Name"), QString(), 25},
                {QStringLiteral("FUTBROK"), QStringLiteral("Fut Brok"), money, 10},
                {QStringLiteral("OPTBROK"), QStringLiteral("Opt Brok"), money, 10},
                {QStringLiteral("BROK"), QStringLiteral("TotBrok"), money, 10},
                {QStringLiteral("FUTBUYTURN"), QStringLiteral("Fut Buy Turn"), money, 13},
                {QStringLiteral("FUTSELLTURN"), QStringLiteral("Fut Sell Turn"), money, 13},
                {QStringLiteral("FUTTURN"), QStringLiteral("Fut Turn"), money, 13},
                {QStringLiteral("OPTBUYTURN"), QStringLiteral("Opt Buy Turn"), money, 13},
                {QStringLiteral("OPTSELLTURN"), QStringLiteral("Opt Sell Turn"), money, 13},
                {QStringLiteral("OPTTURN"), QStringLiteral("Opt Turn"), money, 13},
                {QStringLiteral("TURNOVER"), QStringLiteral("TurnOver"), money, 13},
                {QStringLiteral("ACTIVETURNOVER"), QStringLiteral("Active Turn."), money, 13},
                {QStringLiteral("PASSIVETURNOVER"), QStringLiteral("Passive Turn."), money, 13},
                {QStringLiteral("LOT"), QStringLiteral("Lot"), QString(), 6, true}};
    if (n == kClientPro)
        return {{QStringLiteral("TRADE_DATE"), QStringLiteral("Date"), date, 10},
                {QStringLiteral("CLNT"), QStringLiteral("Client/Pro"), QString(), 10},
                {QStringLiteral("NAME"), QStringLiteral("Name"), QString(), 10},
                {QStringLiteral("FUTBROK"), QStringLiteral("Fut Brok"), money, 12},
                {QStringLiteral("OPTBROK"), QStringLiteral("Opt Brok"), money, 12},
                {QStringLiteral("TOTBROK"), QStringLiteral("TotBrok"), money, 14},
                {QStringLiteral("FUTTURN"), QStringLiteral("Fut Turn"), money, 16},
                {QStringLiteral("OPTTURN"), QStringLiteral("Opt Turn"), money, 16},
                {QStringLiteral("TURNOVER"), QStringLiteral("TurnOver"), money, 18},
                {QStringLiteral("ACTIVETURNOVER"), QStringLiteral("Active Turn."), money, 16},
                {QStringLiteral("PASSIVETURNOVER"), QStringLiteral("Passive Turn."), money, 16},
                {QStringLiteral("LOT"), QStringLiteral("Lot"), QString(), 8, true}};
    // A month name stands in the expiry column of the month-wise statement.
    return {{QStringLiteral("TRADE_DATE"), QStringLiteral("Date"), date, 10},
            {QStringLiteral("PAR_CODE"), QStringLiteral("Client Code"), QString(), 12},
            {QStringLiteral("NAME"), QStringLiteral("Client Name"), QString(), 34},
            {QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("Instrument"), QString(), 10},
            {QStringLiteral("SYMBOL"), QStringLiteral("Symbol"), QString(), 10},
            {QStringLiteral("EXPIRYDATE"), QStringLiteral("Exp. Date"), n == kMonth ? QString() : date, 10},
            {QStringLiteral("BROK"), QStringLiteral("Brokerage"), money, 14},
            {QStringLiteral("TURNOVER"), QStringLiteral("TurnOver"), money, 18},
            {QStringLiteral("ACTIVETURNOVER"), QStringLiteral("Active Turn."), money, 18},
            {QStringLiteral("PASSIVETURNOVER"), QStringLiteral("Passive Turn."), money, 18},
            {QStringLiteral("LOT"), QStringLiteral("LOT"), QString(), 10, true}};
}

// Describes the page only and sets no query: the rows come from turnoverReportRows, made from a
// result already read. Pass the number the result was run with, or columns and fields will not
// match.
report::ReportLayout turnoverLayout(const TurnoverRequest &r, int n, const QString &companyName)
{
    report::ReportLayout l;
    const bool split = n == kClientWise || n == kClientWiseCustodial;
    // The Client/Pro summary shares its layout name with the ordinary shape, though its columns
    // differ.
    l.name = split ? QStringLiteral("TurnBrokCo1Rpt_NEW") : QStringLiteral("TurnBrokCo1Rpt");
    l.title = companyName.isEmpty() ? QStringLiteral("Turnover-Brokerage Statement")
                                    : companyName + QStringLiteral(" - Turnover-Brokerage Statement");
    l.setText(QStringLiteral("Period"),
              QStringLiteral("From %1 To %2").arg(DateText::format(r.from), DateText::format(r.to)));
    l.setText(QStringLiteral("Exchange"), QStringLiteral("Exchange : ") + r.exchange);
    QString scale = QStringLiteral("Normal");
    if (r.rule.scale == TurnoverScale::Lakh)
        scale = QStringLiteral("In Lakh");
    else if (r.rule.scale == TurnoverScale::Crore)
        scale = QStringLiteral("In Crore");
    l.setText(QStringLiteral("Basis"),
              QStringLiteral("Turnover on %1, %2")
                  .arg(r.rule.basis == PriceBasis::Premium ? QStringLiteral("Premium") : QStringLiteral("Strikeprice+Premium"), scale));
    l.setPaper(report::PaperA4, report::Orientation::Landscape);
    l.linesPerPage = 60;
    // One list for all the shapes; names that a shape does not have are passed over. LOT is not
    // among them, so lots get no total.
    const QStringList totals = {QStringLiteral("BROK"), QStringLiteral("TOTBROK"), QStringLiteral("TURNOVER"),
                                QStringLiteral("ACTIVETURNOVER"), QStringLiteral("PASSIVETURNOVER"), QStringLiteral("FUTBROK"),
                                QStringLiteral("OPTBROK"), QStringLiteral("FUTBUYTURN"), QStringLiteral("FUTSELLTURN"),
                                QStringLiteral("FUTTURN"), QStringLiteral("OPTBUYTURN"), QStringLiteral("OPTSELLTURN"),
                                QStringLiteral("OPTTURN")};
    l.columns = reportColumns(turnoverColumns(n), totals);
    return l;
}

// Puts the period and the exchange in front of each row as constant fields. Values shift by three
// positions, and the field names shift with them, so lookups by name still work. The request
// should be the one that gave the result.
report::ReportTable turnoverReportRows(const TurnoverRequest &r, const TurnoverResult &result)
{
    report::ReportTable t;
    t.fields = QStringList{QStringLiteral("FDATE"), QStringLiteral("TDATE"), QStringLiteral("EXCHANGE")} + result.table.fields;
    for (const QVariantList &row : result.table.rows)
        t.rows << (QVariantList{r.from, r.to, r.exchange} + row);
    return t;
}

void writeTurnoverSheet(const QString &path, const TurnoverResult &result)
{
    // A negative query number has no columns of its own; the sheet then gets those of "None".
    const QList<StatementColumn> cols = turnoverColumns(result.queryNumber < 0 ? kNone : result.queryNumber);
    writeSheet(path, QStringLiteral("TurnOver"), cols, result.table);
}

} // namespace kovra::reports
