/*
 * Builds random expression trees in which every node carries two closures, one writing its SQL and
 * one working out its value for a row in memory. A statement builder wraps one or two trees into a
 * whole query paired with a function that gives the expected rows. The test writes the same rows
 * to each engine, runs the query there, and compares all answers as normalized text, row by row.
 * Everything random comes from seeded generators, so the number and order of draws decide which
 * statements appear. Writing a node's SQL also appends its bound values, so text must be written
 * in the order it stands in the query.
 */
#include "TestDb.h"
#include "TestMain.h"

#include "db/RowReader.h"
#include "db/SchemaRunner.h"
#include "db/WideNumber.h"
#include "schema/Schema.h"

#include <QDate>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace kovra;
using namespace kovra::db;

// Statements generated at random (trees of + - * /, ROUND, ABS, CASE,
// COALESCE and NULLIF over number columns of every size the company's
// schema declares, whole numbers, numbers written in the statement and
// bound, NULLs among them; summed, averaged, ranged, compared, ordered,
// grouped, in a WITH, a derived table, a UNION ALL and a window), run on a
// company file and on the server: the same values, row by row, in the same
// order. Where no server is at hand, the company file's answers are held to
// an exact reckoning of the server's own rules (ReckoningAgainstServerTest's
// reference below); where one is, to the server's itself, and the reference
// to it too. A fixed seed in the normal run, many under KOVRA_LONG_TESTS=1.
namespace againstserver {

// ---- the server's numbers, reckoned exactly: the reference ------------------

// A value as the server's numeric keeps it: its number and the places it
// shows; a whole number is a bigint.
struct Value {
    // A fresh Value is null, and then the other members mean nothing. Code that builds a result
    // has to clear this flag itself.
    bool null = true;
    // Decides how a division goes: two whole operands give a truncated whole number, any other
    // pair a decimal.
    bool whole = false;
    WideNumber n;
    // Carried through each operation because divisionPlaces takes it into account. It doesn't
    // reach the compared text, which is normalized.
    int places = 0;
};

Value nothing() { return Value(); }
Value wholeValue(long long v)
{
    Value x;
    x.null = false;
    x.whole = true;
    x.n = WideNumber::fromInt64(v);
    return x;
}
Value decimalValue(const QString &text)
{
    Value x;
    x.null = false;
    // The bytes are held in a local so that the pointer given to parse stays valid. The text has
    // to be a plain number, since the result of parse is not looked at here.
    const QByteArray b = text.toLatin1();
    WideNumber::parse(b.constData(), int(b.size()), x.n);
    x.places = x.n.scale();
    return x;
}

QString shown(const Value &v)
{
    if (v.null)
        return QStringLiteral("null");
    // Works on a copy, so the value keeps its own scale. Normalizing here and in exactText lets
    // 2.50 from one side match 2.5 from the other.
    WideNumber n = v.n;
    n.normalize();
    char text[WideNumber::kTextRoom];
    // write gives the length, which is passed on, so the buffer needs no terminator.
    return QString::fromLatin1(text, n.write(text));
}

// Looks at the numbers alone and knows nothing of null, so callers test for null first.
int compare(const Value &a, const Value &b) { return WideNumber::compare(a.n, b.n); }

// Adds for a positive sign and subtracts otherwise, by negating b. A null on either side makes the
// result null.
Value plus(const Value &a, const Value &b, int sign)
{
    if (a.null || b.null)
        return nothing();
    Value r;
    r.null = false;
    r.whole = a.whole && b.whole;
    r.places = std::max(a.places, b.places);
    WideNumber::add(a.n, sign > 0 ? b.n : b.n.negated(), r.n);
    return r;
}
Value times(const Value &a, const Value &b)
{
    if (a.null || b.null)
        return nothing();
    Value r;
    r.null = false;
    r.whole = a.whole && b.whole;
    // A product shows the places of both factors together: 1.25 * 0.5 has 2 + 1 = 3 places, 0.625.
    r.places = a.places + b.places;
    WideNumber::multiply(a.n, b.n, r.n);
    return r;
}
Value divided(const Value &a, const Value &b)
{
    // A zero divisor gives null because the statements write each divisor that could be zero
    // inside NULLIF(..., 0). A division written without it would no longer match this.
    if (a.null || b.null || b.n.isZero())
        return nothing();
    Value r;
    r.null = false;
    if (a.whole && b.whole) {
        // whole numbers divide toward zero
        r.whole = true;
        WideNumber exact;
        WideNumber::divide(a.n, b.n, 30, exact);
        // Cuts the fraction off instead of rounding it: -7 / 2 is -3.5 and becomes -3.
        exact.rounded(0, true, r.n);
        return r;
    }
    // The number of places depends on the operands' values and on the places they show, so a wrong
    // places count earlier in the tree changes the digits here.
    r.places = divisionPlaces(a.n, b.n, a.places, b.places);
    WideNumber::divide(a.n, b.n, r.places, r.n);
    return r;
}
Value rounded(const Value &a, int places)
{
    if (a.null)
        return nothing();
    // whole stays false even for a whole operand, so ROUND(I, 0) divided by a whole number takes
    // the decimal path in divided().
    Value r;
    r.null = false;
    a.n.rounded(places, false, r.n);
    r.places = std::max(places, 0);
    return r;
}

// ---- the generated statements ------------------------------------------------

struct Column {
    QString name;
    int precision, places;
};

struct Row {
    // g is the group the aggregate statements collect by; id is unique and settles ties in the
    // orderings.
    qint64 id, g;
    std::optional<qint64> i;
    // Entry k belongs to column k of the list the rows were made from, so a null still takes up
    // its entry.
    QList<std::optional<Decimal>> numbers; // one a column
    QString text;
    QDate day;
};

// An expression of the tree: its text for an engine (a bound value's cast
// as the engine writes a numeric parameter) with its values, and its value
// for a row by the server's rules.
struct Expr {
    // Appends its values to binds while it writes. Call it once for each time the text appears in
    // the statement, in the order of the text, or the question marks and values stop matching.
    std::function<QString(const QString &numericParam, QVariantList &binds)> sql;
    std::function<Value(const Row &)> value;
    bool whole = false; // the server types it a whole number (bigint)
};

// a's text, `between`, b's text, their values bound in that order
QString both(const Expr &a, const QString &between, const Expr &b, const QString &numeric, QVariantList &binds)
{
    // a's text is finished in its own statement because the operands of + may be evaluated in any
    // order, and b's values could otherwise be bound before a's.
    const QString x = a.sql(numeric, binds);
    return QString(x + between + b.sql(numeric, binds));
}

// The same seed and columns give the same statements within a build. Adding, removing or moving a
// single pick() changes everything generated after it.
class Generator {
public:
    Generator(quint32 seed, const QList<Column> &columns) : rnd(seed), cols(columns) {}

    QRandomGenerator rnd;
    // A reference, so the list has to outlive the generator. The expressions copy what they need
    // from it and don't depend on it afterwards.
    const QList<Column> &cols;

    // Gives 0 to n - 1, so pick(4) == 0 holds about one time in four.
    int pick(int n) { return int(rnd.bounded(quint32(n))); }

    // A decimal of `whole` whole digits and `places` places, fifteen digits at most.
    QString decimalText(int whole, int places)
    {
        // A lone 0 before the point counts as a digit too. With 12 whole digits and 5 places asked
        // for, 15 - 12 leaves 3 places.
        places = std::min(places, Decimal::kDoubleDigits - std::max(whole, 1));
        // The first digit is 1 to 9, so there is no leading zero and the number really has as many
        // whole digits as asked for.
        QString t = whole == 0 ? QStringLiteral("0") : QString::number(1 + pick(9));
        for (int i = 1; i < whole; ++i)
            t += QString::number(pick(10));
        if (places > 0) {
            t += QLatin1Char('.');
            for (int i = 0; i < places; ++i)
                t += QString::number(pick(10));
        }
        // The minus can also land on a zero, as in -0.00, so whether a number is zero must be
        // asked of its value and not of its text.
        return pick(4) == 0 ? QString(QLatin1Char('-') + t) : t;
    }

    Expr leaf()
    {
        // Half the leaves are number columns; the whole-number column, a written number and a
        // bound number share the other half equally.
        switch (pick(6)) {
        case 0:
        case 1:
        case 2: {
            const int k = pick(int(cols.size()));
            const QString name = cols[k].name;
            const int places = cols[k].places;
            return {[name](const QString &, QVariantList &) { return name; },
                    [k, places](const Row &r) {
                        if (!r.numbers[k])
                            return nothing();
                        Value v = decimalValue(r.numbers[k]->toString());
                        // A value read from a column shows the column's declared places, not those
                        // it was written with: 1.5 in a column of 4 places counts as 1.5000. A
                        // division further up the tree depends on this.
                        v.n.widenTo(places);
                        v.places = places;
                        return v;
                    },
                    false};
        }
        case 3:
            return {[](const QString &, QVariantList &) { return QStringLiteral("I"); },
                    [](const Row &r) { return r.i ? wholeValue(*r.i) : nothing(); }, true};
        case 4: {
            // a number written in the statement, its places as written
            const QString text = pick(3) == 0 ? QString::number(1 + pick(999)) : decimalText(1 + pick(6), 1 + pick(5));
            // decimalText is asked for at least one place and at most six whole digits here, so
            // its text has a point. A text without one is therefore the whole number from 1 to
            // 999.
            const bool whole = !text.contains(QLatin1Char('.'));
            const Value v = whole ? wholeValue(text.toLongLong()) : decimalValue(text);
            // The brackets keep the minus apart from an operator before it. orderedBy also
            // recognizes a negative number standing alone by its opening "(-".
            const QString written = text.startsWith(QLatin1Char('-')) ? QStringLiteral("(%1)").arg(text) : text;
            return {[written](const QString &, QVariantList &) { return written; }, [v](const Row &) { return v; }, whole};
        }
        default: {
            // a bound value, cast as the engine writes a numeric parameter
            const Decimal d = Decimal::fromString(decimalText(1 + pick(7), pick(5)));
            // Taken from the Decimal's own text, so the reference starts from the value that is
            // bound. It is not whole even without places, because the parameter is numeric.
            const Value v = decimalValue(d.toString());
            return {[d](const QString &numeric, QVariantList &binds) {
                        binds << QVariant::fromValue(d);
                        return numeric;
                    },
                    [v](const Row &) { return v; }, false};
        }
        }
    }

    Expr tree(int depth)
    {
        // One node in four ends early, so trees have mixed shapes. Depth 0 always gives a leaf,
        // which bounds the recursion.
        if (depth <= 0 || pick(4) == 0)
            return leaf();
        // Both subtrees are drawn before the operation is chosen, so b uses up draws even for
        // ROUND, ABS and NULLIF, which leave it out of the statement.
        const Expr a = tree(depth - 1), b = tree(depth - 1);
        // The brackets make the SQL follow the shape of the tree; without them a sum inside a
        // product would be regrouped by precedence.
        auto paren = [](const QString &s) { return QStringLiteral("(%1)").arg(s); };
        switch (pick(10)) {
        case 0:
        case 1:
            return {[=](const QString &n, QVariantList &v) { return paren(both(a, QStringLiteral(" + "), b, n, v)); },
                    [=](const Row &r) { return plus(a.value(r), b.value(r), 1); }, a.whole && b.whole};
        case 2:
            return {[=](const QString &n, QVariantList &v) { return paren(both(a, QStringLiteral(" - "), b, n, v)); },
                    [=](const Row &r) { return plus(a.value(r), b.value(r), -1); }, a.whole && b.whole};
        case 3:
        case 4:
            return {[=](const QString &n, QVariantList &v) { return paren(both(a, QStringLiteral(" * "), b, n, v)); },
                    [=](const Row &r) { return times(a.value(r), b.value(r)); }, a.whole && b.whole};
        case 5:
            // both() leaves NULLIF open after b's text, and the ", 0)" added behind it closes it:
            // (a / NULLIF(b, 0)).
            return {[=](const QString &n, QVariantList &v) { return paren(both(a, QStringLiteral(" / NULLIF("), b, n, v) + QStringLiteral(", 0)")); },
                    [=](const Row &r) { return divided(a.value(r), b.value(r)); }, a.whole && b.whole};
        case 6: {
            const int places = pick(5);
            return {[=](const QString &n, QVariantList &v) { return QStringLiteral("ROUND(%1, %2)").arg(a.sql(n, v)).arg(places); },
                    [=](const Row &r) { return rounded(a.value(r), places); }, false};
        }
        case 7:
            return {[=](const QString &n, QVariantList &v) { return QStringLiteral("ABS(%1)").arg(a.sql(n, v)); },
                    [=](const Row &r) {
                        Value x = a.value(r);
                        x.n = x.n.magnitude();
                        return x;
                    },
                    a.whole};
        case 8: {
            const Expr c = tree(depth - 1), d = tree(depth - 1);
            const bool whole = c.whole && d.whole;
            return {[=](const QString &n, QVariantList &v) {
                        // Each part is written in a statement of its own, in the order %1 to %4
                        // stand in the text, which keeps the binds in step.
                        const QString x = a.sql(n, v), y = b.sql(n, v), z = c.sql(n, v), w = d.sql(n, v);
                        return QStringLiteral("CASE WHEN %1 > %2 THEN %3 ELSE %4 END").arg(x, y, z, w);
                    },
                    [=](const Row &r) {
                        const Value x = a.value(r), y = b.value(r);
                        // A comparison with a null is not true, so it falls to the ELSE branch.
                        Value out = !x.null && !y.null && compare(x, y) > 0 ? c.value(r) : d.value(r);
                        out.whole = whole;
                        return out;
                    },
                    whole};
        }
        default: {
            const Expr lit = leaf();
            const bool nullif = pick(2) == 0;
            if (nullif)
                return {[=](const QString &n, QVariantList &v) { return QStringLiteral("NULLIF(%1, 0)").arg(a.sql(n, v)); },
                        [=](const Row &r) {
                            const Value x = a.value(r);
                            return !x.null && x.n.isZero() ? nothing() : x;
                        },
                        a.whole};
            return {[=](const QString &n, QVariantList &v) { return QString(QStringLiteral("COALESCE(") + both(a, QStringLiteral(", "), lit, n, v) + QLatin1Char(')')); },
                    [=](const Row &r) {
                        Value x = a.value(r);
                        if (x.null)
                            x = lit.value(r);
                        // As with CASE, one decimal argument makes the result a decimal, whichever
                        // argument supplied the value.
                        x.whole = a.whole && lit.whole;
                        return x;
                    },
                    a.whole && lit.whole};
        }
        }
    }
};

// ---- the statements around the trees -----------------------------------------

struct Statement {
    // Has the same binding rule as Expr::sql. {DIFF} stands for the table that makeTable creates.
    std::function<QString(const QString &numericParam, QVariantList &binds)> sql;
    // The expected rows in the statement's own order, each one text with its cells separated by a
    // space, the form rowsOf gives the engines' answers.
    std::function<QStringList(const QList<Row> &)> reference;
};

// The server's SUM: the exact sum of the values not null (null for none),
// of their largest places; a decimal, of whole numbers too.
Value sumOf(const QList<Value> &values)
{
    Value s;
    for (const Value &v : values) {
        if (v.null)
            continue;
        // A null s means that nothing has been added yet, so a list without values, or with nulls
        // alone, stays null instead of becoming 0.
        if (s.null) {
            s = v;
            // Keeps averageOf on the decimal path: 3 and 4 sum to 7, and 7 / 2 gives 3.5, where
            // two whole numbers would give 3.
            s.whole = false;
            continue;
        }
        s = plus(s, v, 1);
        s.whole = false;
    }
    return s;
}

Value averageOf(const QList<Value> &values)
{
    const Value s = sumOf(values);
    // Counts the non-null values alone. It can't be zero once the sum is not null.
    const long long n = std::count_if(values.begin(), values.end(), [](const Value &v) { return !v.null; });
    if (s.null)
        return s;
    return divided(s, wholeValue(n));
}

// sign is 1 for the largest value and -1 for the smallest. Nulls are passed over, and a list
// without values gives null.
Value extremeOf(const QList<Value> &values, int sign)
{
    Value best;
    for (const Value &v : values)
        if (!v.null && (best.null || compare(v, best) * sign > 0))
            best = v;
    return best;
}

// Nulls first where `nullsFirst`, then by the number (descending where `desc`).
int ordered(const Value &a, const Value &b, bool nullsFirst, bool desc)
{
    // Where nulls go is settled before desc is looked at, so a descending order doesn't move them.
    // With nullsFirst, a null a against a number gives -1.
    if (a.null || b.null)
        return a.null == b.null ? 0 : (a.null == nullsFirst ? -1 : 1);
    const int c = compare(a, b);
    return desc ? -c : c;
}

// Takes the list by value and sorts that copy; the caller's rows keep their order.
QList<Row> byId(QList<Row> rows)
{
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.id < b.id; });
    return rows;
}

// The rows' values of `e` per group, in the order of the groups.
QMap<qint64, QList<Value>> grouped(const QList<Row> &rows, const Expr &e)
{
    // QMap runs through its keys in ascending order, which gives the order of the groups, and byId
    // puts each group's values in order of ID.
    QMap<qint64, QList<Value>> out;
    for (const Row &r : byId(rows))
        out[r.g] << e.value(r);
    return out;
}

QString joined(const QStringList &cells) { return cells.join(QLatin1Char(' ')); }

Statement rowValues(const Expr &a, const Expr &b)
{
    return {[=](const QString &n, QVariantList &v) {
                return QStringLiteral("SELECT ID, TXT, DAY, %1 FROM {DIFF} ORDER BY ID").arg(both(a, QStringLiteral(", "), b, n, v));
            },
            [=](const QList<Row> &rows) {
                QStringList out;
                for (const Row &r : byId(rows))
                    out << joined({QString::number(r.id), r.text, r.day.toString(Qt::ISODate), shown(a.value(r)), shown(b.value(r))});
                return out;
            }};
}

Statement groupAggregates(const Expr &a, const Expr &b, const Value &bound, const QString &boundText)
{
    // bound and boundText have to be the same number, one for the reference and one for the SQL.
    // Here a is written six times and b twice, and their values are bound anew each time.
    return {[=](const QString &n, QVariantList &v) {
                // each part written where it stands, its values bound in the order of the text
                QString sql = QStringLiteral("SELECT G");
                for (const char *f : {"SUM", "AVG", "MIN", "MAX", "COUNT"})
                    sql += QStringLiteral(", %1(%2)").arg(QLatin1String(f), a.sql(n, v));
                sql += QStringLiteral(" FROM {DIFF} GROUP BY G HAVING SUM(%1) > %2").arg(b.sql(n, v), boundText);
                sql += QStringLiteral(" OR SUM(%1) IS NULL").arg(b.sql(n, v));
                return QString(sql + QStringLiteral(" ORDER BY SUM(%1) NULLS FIRST, G").arg(a.sql(n, v)));
            },
            [=](const QList<Row> &rows) {
                struct G {
                    qint64 g;
                    Value sum;
                    QString line;
                };
                QList<G> groups;
                const auto bs = grouped(rows, b);
                for (const auto &[g, values] : grouped(rows, a).asKeyValueRange()) {
                    const Value sb = sumOf(bs.value(g));
                    // The reverse of the HAVING clause: a group goes only if its sum of b is known
                    // and not above the bound. A null sum stays because of the OR ... IS NULL.
                    if (!sb.null && compare(sb, bound) <= 0)
                        continue;
                    const Value s = sumOf(values);
                    const long long count = std::count_if(values.begin(), values.end(), [](const Value &x) { return !x.null; });
                    groups << G{g, s,
                                joined({QString::number(g), shown(s), shown(averageOf(values)), shown(extremeOf(values, -1)),
                                        shown(extremeOf(values, 1)), QString::number(count)})};
                }
                std::sort(groups.begin(), groups.end(), [](const G &x, const G &y) {
                    // std::sort doesn't keep equal elements in place, so the group decides between
                    // equal sums, here as in the statement's ORDER BY.
                    const int c = ordered(x.sum, y.sum, true, false);
                    return c != 0 ? c < 0 : x.g < y.g;
                });
                QStringList out;
                for (const G &x : groups)
                    out << x.line;
                return out;
            }};
}

Statement withTotals(const Expr &a, const Value &divisor, const QString &divisorText, const Value &bound, const QString &boundText)
{
    // divisorText and boundText go into the SQL as they are, so a negative one must arrive in
    // brackets. Only a's values are bound.
    return {[=](const QString &n, QVariantList &v) {
                return QStringLiteral("WITH w(g, tot) AS (SELECT G, SUM(%1) FROM {DIFF} GROUP BY G) SELECT g, tot, tot / NULLIF(%2, 0) FROM w "
                                      "WHERE tot > %3 ORDER BY tot DESC NULLS LAST, g")
                    .arg(a.sql(n, v), divisorText, boundText);
            },
            [=](const QList<Row> &rows) {
                QList<std::pair<qint64, Value>> totals;
                for (const auto &[g, values] : grouped(rows, a).asKeyValueRange())
                    if (const Value s = sumOf(values); !s.null && compare(s, bound) > 0)
                        totals.push_back({g, s});
                std::sort(totals.begin(), totals.end(), [](const auto &x, const auto &y) {
                    const int c = ordered(x.second, y.second, false, true);
                    return c != 0 ? c < 0 : x.first < y.first;
                });
                QStringList out;
                for (const auto &[g, s] : totals)
                    out << joined({QString::number(g), shown(s), shown(divided(s, divisor))});
                return out;
            }};
}

Statement unionOrdered(const Expr &a, const Expr &b)
{
    return {[=](const QString &n, QVariantList &v) {
                // a is written before b because its half of the UNION comes first in the text.
                const QString x = a.sql(n, v), y = b.sql(n, v);
                return QStringLiteral("SELECT %1 AS v, ID FROM {DIFF} WHERE ID < 20 UNION ALL SELECT %2, ID FROM {DIFF} WHERE ID >= 20 "
                                      "ORDER BY v NULLS FIRST, ID")
                    .arg(x, y);
            },
            [=](const QList<Row> &rows) {
                QList<std::pair<Value, qint64>> all;
                for (const Row &r : rows)
                    all.push_back({r.id < 20 ? a.value(r) : b.value(r), r.id});
                std::sort(all.begin(), all.end(), [](const auto &x, const auto &y) {
                    const int c = ordered(x.first, y.first, true, false);
                    return c != 0 ? c < 0 : x.second < y.second;
                });
                QStringList out;
                for (const auto &[v, id] : all)
                    out << joined({shown(v), QString::number(id)});
                return out;
            }};
}

Statement windowSums(const Expr &a)
{
    return {[=](const QString &n, QVariantList &v) {
                return QStringLiteral("SELECT ID, SUM(%1) OVER (PARTITION BY G ORDER BY ID) FROM {DIFF} ORDER BY ID").arg(a.sql(n, v));
            },
            [=](const QList<Row> &rows) {
                QMap<qint64, QList<Value>> seen;
                QStringList out;
                for (const Row &r : byId(rows)) {
                    // The window has an ORDER BY and no frame, so each sum runs from the start of
                    // the group to the current row. The list grows by one value a row and is
                    // summed afresh; IDs are unique, so no two rows share a position.
                    seen[r.g] << a.value(r);
                    out << joined({QString::number(r.id), shown(sumOf(seen[r.g]))});
                }
                return out;
            }};
}

Statement compared(const Expr &a, const Expr &b)
{
    return {[=](const QString &n, QVariantList &v) {
                return QStringLiteral("SELECT ID FROM {DIFF} WHERE %1 ORDER BY ID").arg(both(a, QStringLiteral(" > "), b, n, v));
            },
            [=](const QList<Row> &rows) {
                QStringList out;
                for (const Row &r : byId(rows))
                    if (const Value x = a.value(r), y = b.value(r); !x.null && !y.null && compare(x, y) > 0)
                        out << QString::number(r.id);
                return out;
            }};
}

Statement derivedSums(const Expr &a)
{
    return {[=](const QString &n, QVariantList &v) {
                return QStringLiteral("SELECT x.G, x.s * 2, x.s / NULLIF(x.c, 0) FROM (SELECT G, SUM(%1) AS s, COUNT(*) AS c FROM {DIFF} "
                                      "GROUP BY G) x ORDER BY x.s NULLS FIRST, x.G")
                    .arg(a.sql(n, v));
            },
            [=](const QList<Row> &rows) {
                QList<std::pair<qint64, Value>> sums;
                QMap<qint64, long long> counts;
                for (const auto &[g, values] : grouped(rows, a).asKeyValueRange()) {
                    sums.push_back({g, sumOf(values)});
                    // COUNT(*) counts rows with null values too, so the size of the list is right
                    // here and a count of non-null values is not. For 6 and a null, s / c is 6 / 2
                    // = 3, while AVG would give 6.
                    counts[g] = values.size();
                }
                std::sort(sums.begin(), sums.end(), [](const auto &x, const auto &y) {
                    const int c = ordered(x.second, y.second, true, false);
                    return c != 0 ? c < 0 : x.first < y.first;
                });
                QStringList out;
                for (const auto &[g, s] : sums)
                    out << joined({QString::number(g), shown(times(s, wholeValue(2))), shown(divided(s, wholeValue(counts[g])))});
                return out;
            }};
}

Statement orderedBy(const Expr &a)
{
    return {[=](const QString &n, QVariantList &v) {
                // by its expression, or (a number written alone is the result's place) by its place
                const QString x = a.sql(n, v);
                // ORDER BY 5 would mean the fifth result column, so a number alone is ordered by
                // "2", the place of the expression in the SELECT list. Any other expression is
                // written again, which binds its values a second time.
                bool number = false;
                x.toDouble(&number);
                const QString y = number || x.startsWith(QLatin1String("(-")) ? QStringLiteral("2") : a.sql(n, v);
                return QStringLiteral("SELECT ID, %1 FROM {DIFF} ORDER BY %2 NULLS FIRST, ID").arg(x, y);
            },
            [=](const QList<Row> &rows) {
                QList<std::pair<Value, qint64>> all;
                for (const Row &r : rows)
                    all.push_back({a.value(r), r.id});
                std::sort(all.begin(), all.end(), [](const auto &x, const auto &y) {
                    const int c = ordered(x.first, y.first, true, false);
                    return c != 0 ? c < 0 : x.second < y.second;
                });
                QStringList out;
                for (const auto &[v, id] : all)
                    out << joined({QString::number(id), shown(v)});
                return out;
            }};
}

Statement distinctValues(const Expr &a)
{
    return {[=](const QString &n, QVariantList &v) { return QStringLiteral("SELECT DISTINCT %1 FROM {DIFF} ORDER BY 1 NULLS FIRST").arg(a.sql(n, v)); },
            [=](const QList<Row> &rows) {
                QList<Value> all;
                for (const Row &r : rows)
                    all << a.value(r);
                // Equal values end up side by side, so the loop below need only compare
                // neighbours. Two nulls count as equal and give one line.
                std::sort(all.begin(), all.end(), [](const Value &x, const Value &y) { return ordered(x, y, true, false) < 0; });
                QStringList out;
                for (int i = 0; i < all.size(); ++i)
                    if (i == 0 || ordered(all[i - 1], all[i], true, false) != 0)
                        out << shown(all[i]);
                return out;
            }};
}

Statement generate(Generator &g)
{
    // Both trees are drawn for each statement, even for kinds that use only a.
    const Expr a = g.tree(3), b = g.tree(3);
    // The bound has 0 to 7 whole digits and 0 to 3 places asked for, and may be negative.
    const QString boundText = g.decimalText(g.pick(8), g.pick(4));
    const Value bound = decimalValue(boundText);
    const QString written = boundText.startsWith(QLatin1Char('-')) ? QStringLiteral("(%1)").arg(boundText) : boundText;
    switch (g.pick(9)) {
    case 0: return rowValues(a, b);
    case 1: return groupAggregates(a, b, bound, written);
    case 2: {
        const QString divisor = g.decimalText(1 + g.pick(4), g.pick(4));
        const QString writtenDivisor = divisor.startsWith(QLatin1Char('-')) ? QStringLiteral("(%1)").arg(divisor) : divisor;
        return withTotals(a, decimalValue(divisor).n.isZero() ? nothing() : decimalValue(divisor), writtenDivisor, bound, written);
    }
    case 3: return unionOrdered(a, b);
    case 4: return windowSums(a);
    case 5: return compared(a, b);
    case 6: return derivedSums(a);
    case 7: return orderedBy(a);
    default: return distinctValues(a);
    }
}

QList<Engine> engines()
{
    // The order matters: the test reads answer 0 as the company file's and answer 1 as the
    // server's.
    QList<Engine> out{Engine::Sqlite};
    if (test::TestDb::available(Engine::Postgres))
        out << Engine::Postgres;
    return out;
}

// The number columns of every size the company's schema declares (a long
// whole number's aside, which the file keeps as an integer).
QList<Column> schemaColumns()
{
    // A set, so columns of equal precision and scale give one column. A declared length of 0 is
    // taken as 18 digits.
    QSet<QPair<int, int>> sizes;
    for (const db::TableDecl &t : schema::fullCatalogue().resolved().tables)
        for (const db::Column &c : t.columns)
            if (c.type == ColumnType::Numeric && !NumberDigits{(c.length > 0 ? c.length : 18) - c.scale, c.scale}.keptAsDigits())
                sizes.insert({c.length > 0 ? c.length : 18, c.scale});
    QList<QPair<int, int>> sorted(sizes.begin(), sizes.end());
    // The order in which a QSet is walked isn't fixed. Without sorting, leaf() could pick other
    // columns for the same seed, and a reported seed would not bring its statement back.
    std::sort(sorted.begin(), sorted.end());
    QList<Column> out;
    // A size of 18 digits with 4 places becomes the column N18_4.
    for (const auto &[p, s] : sorted)
        out << Column{QStringLiteral("N%1_%2").arg(p).arg(s), p, s};
    return out;
}

void makeTable(Database &db, const QList<Column> &cols)
{
    db::TableDecl t;
    t.name = QStringLiteral("DIFF");
    t.columns = {db::Column::integer(QStringLiteral("ID")), db::Column::integer(QStringLiteral("G")), db::Column::integer(QStringLiteral("I")),
                 db::Column::text(QStringLiteral("TXT"), 20), db::Column::date(QStringLiteral("DAY"))};
    for (const Column &c : cols)
        t.columns << db::Column::numeric(c.name, c.precision, c.places);
    ensureTable(db, t);
}

QList<Row> makeRows(quint32 seed, const QList<Column> &cols)
{
    // The seed is altered so that the rows don't come from the same run of draws as the
    // statements, which start from the plain seed.
    Generator g(seed ^ 0x5bd1e995u, cols);
    QList<Row> rows;
    // Forty rows in groups 0 to 4 make eight rows a group.
    for (qint64 id = 1; id <= 40; ++id) {
        Row r{id, id % 5, std::nullopt, {}, QStringLiteral("T%1").arg(g.pick(7)), QDate(2025, 1, 1).addDays(g.pick(400))};
        if (g.pick(8) != 0)
            r.i = g.pick(61) - 30;
        for (const Column &c : cols) {
            if (g.pick(7) == 0) {
                // A null is appended and not skipped, so that entry k still belongs to column k.
                r.numbers << std::nullopt;
                continue;
            }
            // of fifteen digits at most, what the file keeps
            const int whole = g.pick(std::min(c.precision - c.places, Decimal::kDoubleDigits) + 1);
            r.numbers << Decimal::fromString(g.decimalText(whole, g.pick(c.places + 1)));
        }
        rows << r;
    }
    return rows;
}

void writeRows(Database &db, const QList<Row> &rows, const QList<Column> &cols)
{
    // These names, followed by the columns, must stay in the order in which the values are put
    // together below, since the values are bound by position.
    QStringList names{QStringLiteral("ID"), QStringLiteral("G"), QStringLiteral("I"), QStringLiteral("TXT"), QStringLiteral("DAY")};
    for (const Column &c : cols)
        names << c.name;
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    Transaction tx(db);
    for (const Row &r : rows) {
        QVariantList v{r.id, r.g, r.i ? QVariant(*r.i) : QVariant(), r.text, r.day};
        for (const auto &n : r.numbers)
            v << (n ? QVariant::fromValue(*n) : QVariant());
        db.exec(QStringLiteral("INSERT INTO {DIFF} (%1) VALUES (%2)").arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))), v);
    }
    tx.commit();
}

// A value as read, exactly: a number's normalized digits, a date as ISO, a text as it is.
QString exactText(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("null");
    // Dates are taken out before the number handling and get the ISO form that rowValues uses in
    // its reference.
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    WideNumber n;
    if (v.metaType().id() == QMetaType::Double) {
        // A double is turned into Decimal units first, so it is compared at Decimal's places and
        // not by its full binary expansion.
        n = WideNumber::fromUnits(Decimal::fromDouble(v.toDouble()).units(), Decimal::kPlaces);
    } else {
        const QByteArray b = v.toString().toLatin1();
        // What doesn't parse as a number, such as the text T3, is given back unchanged. Integers
        // and numbers delivered as text are parsed and normalized alike.
        if (!WideNumber::parse(b.constData(), int(b.size()), n))
            return v.toString();
    }
    n.normalize();
    char text[WideNumber::kTextRoom];
    return QString::fromLatin1(text, n.write(text));
}

QStringList rowsOf(Database &db, const QString &sql, const QVariantList &binds)
{
    QStringList out;
    try {
        Query q = db.query(sql, binds);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i)
                cells << exactText(q.value(i));
            out << cells.join(QLatin1Char(' '));
        }
    } catch (const std::exception &e) {
        // A failure replaces the rows read so far with a single line, so an engine's refusal shows
        // up as a differing answer with its statement and doesn't end the test.
        out = QStringList{QStringLiteral("refused: ") + QString::fromUtf8(e.what()).left(200)};
    }
    return out;
}

// Being set is enough, whatever the value: KOVRA_LONG_TESTS=0 turns the long run on too.
bool longRun() { return qEnvironmentVariableIsSet("KOVRA_LONG_TESTS"); }
// KOVRA_TEST_SEED starts the seeds elsewhere, for another long run's statements.
quint32 seedBase() { return qEnvironmentVariableIsSet("KOVRA_TEST_SEED") ? quint32(qEnvironmentVariableIntValue("KOVRA_TEST_SEED")) : 1009u; }

class ReckoningAgainstServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void generatedStatementsGiveTheServersAnswers()
    {
        // Declared before the generators and kept to the end of the test, because they hold a
        // reference to it.
        const QList<Column> cols = schemaColumns();
        QVERIFY(cols.size() >= 5);
        const QList<Engine> es = engines();
        // dbs[i] is the database of es[i]. The tables are made once and refilled for each seed.
        std::vector<std::unique_ptr<test::TestDb>> dbs;
        for (const Engine e : es) {
            dbs.push_back(std::make_unique<test::TestDb>(e));
            makeTable(dbs.back()->db(), cols);
        }
        // A normal run makes 2 * 40 = 80 statements and a long one 40 * 60 = 2400, unless ten
        // problems end it sooner.
        const int seeds = longRun() ? 40 : 2;
        int statements = 0;
        QStringList problems;
        for (int s = 0; s < seeds && problems.size() < 10; ++s) {
            // With the default base the first two seeds are 1009 and 1009 + 7919 = 8928.
            const quint32 seed = seedBase() + quint32(s) * 7919u;
            const QList<Row> rows = makeRows(seed, cols);
            for (auto &t : dbs) {
                // Every seed's rows use the IDs 1 to 40 again, so the last seed's rows must go
                // before the new ones are written and the answers can match the reference.
                t->db().exec(QStringLiteral("DELETE FROM {DIFF}"));
                writeRows(t->db(), rows, cols);
            }
            Generator g(seed, cols);
            for (int k = 0; k < (longRun() ? 60 : 40) && problems.size() < 10; ++k) {
                const Statement st = generate(g);
                const QStringList expected = st.reference(rows);
                QList<QStringList> got;
                for (size_t i = 0; i < dbs.size(); ++i) {
                    // A new list for each engine, because sql appends. The text is written again
                    // as well, since the form of a numeric parameter depends on the dialect.
                    QVariantList binds;
                    const QString sql = st.sql(dbs[i]->db().dialect().numericParam(), binds);
                    got << rowsOf(dbs[i]->db(), sql, binds);
                }
                ++statements;
                QVariantList shownBinds;
                // Written once more only for the report, with one form of cast for all engines.
                // Each bound value is a Decimal, which the conversion below relies on.
                const QString shownSql = st.sql(QStringLiteral("CAST(? AS NUMERIC)"), shownBinds);
                QStringList values;
                for (const QVariant &b : std::as_const(shownBinds))
                    values << b.value<Decimal>().toString();
                const QString what = QStringLiteral("seed %1, %2 [%3]").arg(seed).arg(shownSql, values.join(QStringLiteral(", ")));
                // the company file against the server where one is at hand, else against the reference
                const QStringList &against = es.size() > 1 ? got[1] : expected;
                // A statement adds at most one problem. The reference is held against the server
                // only when the company file already agrees with it.
                if (got[0] != against)
                    problems << QStringLiteral("%1\n  company file %2\n  %3 %4").arg(what, got[0].join(QStringLiteral(" | ")).left(1500),
                                                                                    es.size() > 1 ? QStringLiteral("server      ") : QStringLiteral("reference   "),
                                                                                    against.join(QStringLiteral(" | ")).left(1500));
                else if (es.size() > 1 && expected != got[1])
                    problems << QStringLiteral("%1\n  the reference %2\n  the server    %3").arg(what, expected.join(QStringLiteral(" | ")).left(1500),
                                                                                            got[1].join(QStringLiteral(" | ")).left(1500));
            }
        }
        // Prints all the problems, as the failure message below has room for the first one only.
        for (const QString &p : problems)
            qWarning("%s", qPrintable(p));
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 of %2 statements differ; the first: %3").arg(problems.size()).arg(statements).arg(problems.value(0))));
    }
};

} // namespace againstserver

using againstserver::ReckoningAgainstServerTest;
KOVRA_TEST(ReckoningAgainstServerTest)
#include "ReckoningAgainstServerTest.moc"
