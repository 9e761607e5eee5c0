/*
 * Checks that a rewritten statement still says what the original said. unfaithful() parses both
 * texts into trees, has a Canonical write each tree as one string, and compares the strings; an
 * empty answer means no difference was found. The writer walks the tokens of a node in order and
 * hands over to a kid's own method where the kid begins, so operators and the KOVRA_ functions
 * that replace them come out alike. Whatever the rewriting may change must therefore be written
 * the same way from both sides, or a faithful statement is reported as different.
 */
#include "db/ReckonCheck.h"

#include "db/ReckonTree.h"
#include "db/WideNumber.h"

#include <QStringList>

namespace kovra::db::reckon {

namespace {

// The words of a statement in one form whatever its writing: names and
// keywords in upper case, a reckoning of the file's functions as the
// operators it stands for, sums and products as their terms and factors, a
// result with the name the engine gives it.
class Canonical {
public:
    explicit Canonical(const Tree &tree) : t(tree) {}

    QString run()
    {
        for (const int s : t.statements) {
            statement(s);
            o += QStringLiteral(" ; ");
        }
        return o;
    }

private:
    // Held by reference: the tree must outlive the writer. All methods append to `o`, so the order
    // of the calls is the order of the text.
    const Tree &t;
    QString o;

    const Node &node(int n) const { return t.nodes[size_t(n)]; }
    QString name(int n) const { return node(n).type == N::Call ? t.nameOf(node(n).tok) : QString(); }
    void word(const QString &w) { o += w + QLatin1Char(' '); }

    void token(int k)
    {
        const Token &x = t.tokens[size_t(k)];
        if (x.kind == Tk::String) {
            // a number given as its digits is that number
            const QStringView inner = t.tokenText(k).mid(1, t.tokenText(k).size() - 2);
            // The text between the quotes is tried as a number, so '12' and 12 both come out as
            // 12, while 'abc' keeps its quotes.
            const QByteArray b = inner.toLatin1();
            WideNumber n;
            if (WideNumber::parse(b.constData(), int(b.size()), n)) {
                word(inner.toString());
                return;
            }
            word(t.tokenText(k).toString());
            return;
        }
        if (x.kind == Tk::Word || x.kind == Tk::Quoted)
            word(t.nameOf(k));
        else
            word(t.tokenText(k).toString());
    }

    // The node's own words, its kids each in its place.
    void generic(int n)
    {
        const Node &x = node(n);
        size_t next = 0;
        // Token ranges are half open: a kid covers first up to but not including last. The kids
        // must stand in the order of their tokens, since just the next one is compared with k; a
        // kid passed over would have its tokens written raw, and so would those after it.
        for (int k = x.first; k < x.last;) {
            if (next < x.kids.size() && k == node(x.kids[next]).first) {
                const int kid = x.kids[next++];
                word(QStringLiteral("["));
                value(kid);
                word(QStringLiteral("]"));
                k = node(kid).last;
                continue;
            }
            token(k++);
        }
    }

    void statement(int s)
    {
        const Node &n = node(s);
        if (n.type == N::Select)
            return select(s);
        // The same walk as generic(), but the kids go to part() and not to value(), so that a
        // SELECT, a WITH or the results of a RETURNING inside get their own form.
        if (n.type == N::Insert || n.type == N::Update || n.type == N::Delete || n.type == N::Explain) {
            const Node &x = node(s);
            size_t next = 0;
            for (int k = x.first; k < x.last;) {
                if (next < x.kids.size() && k == node(x.kids[next]).first) {
                    const int kid = x.kids[next++];
                    word(QStringLiteral("["));
                    part(kid);
                    word(QStringLiteral("]"));
                    k = node(kid).last;
                    continue;
                }
                token(k++);
            }
            return;
        }
        generic(s);
    }

    void part(int n)
    {
        switch (node(n).type) {
        case N::Select: return select(n);
        case N::With: return with(n);
        case N::From: return from(n);
        case N::Returning:
            for (const int r : node(n).kids)
                result(r);
            return;
        // Assign and Upsert are not among the types statement() treats itself, so they end in
        // generic() there, with their kids written as values.
        case N::Assign:
        case N::Upsert:
        case N::Insert:
        case N::Update:
        case N::Delete:
        case N::Explain: return statement(n);
        default: return value(n);
        }
    }

    void with(int w)
    {
        word(QStringLiteral("WITH"));
        for (const int c : node(w).kids) {
            word(t.nameOf(node(c).tok));
            for (const int k : node(c).names)
                word(t.nameOf(k));
            word(QStringLiteral("AS ("));
            select(node(c).kids[0]);
            word(QStringLiteral(")"));
        }
    }

    // SELECT * FROM (a compound): the compound, its order and limit outside.
    int wrapped(int s) const
    {
        // Each condition rules out an outer SELECT that does more than order and limit: a second
        // arm, a WITH, a named star such as T.*, a WHERE, a grouping or a second source. The inner
        // select must be a compound without an order of its own. The sizes are tested before the
        // first elements are read. -1 means not wrapped.
        const SelectParts &p = t.select(s);
        if (p.arms.size() != 1 || p.with >= 0 || p.order.empty())
            return -1;
        const CoreParts &c = t.core(p.arms[0]);
        if (c.results.size() != 1 || !(node(c.results[0]).flags & StarResult) || !node(c.results[0]).names.empty() || c.from < 0
            || c.where >= 0 || !c.group.empty() || c.having >= 0 || node(c.from).kids.size() != 1)
            return -1;
        const SourceParts &src = t.sourceOf(node(c.from).kids[0]);
        if (src.select < 0 || t.select(src.select).arms.size() < 2 || !t.select(src.select).order.empty())
            return -1;
        return src.select;
    }

    // WITH kovra_rows(k1, ...) AS (the rows) SELECT ... FROM kovra_rows: the rows.
    int starRows(int s) const
    {
        const SelectParts &p = t.select(s);
        if (p.with < 0 || node(p.with).kids.size() != 1)
            return -1;
        const int cte = node(p.with).kids[0];
        return t.nameOf(node(cte).tok) == QLatin1String("KOVRA_ROWS") ? node(cte).kids[0] : -1;
    }

    // The names of the results of a Select's first arm.
    QStringList resultNames(int s) const
    {
        // One entry for each result, so that an index here is also the result's place; a star
        // takes an empty string to keep the places aligned. The first arm alone is read, as a
        // compound takes its names from it.
        QStringList out;
        const int arm = t.select(s).arms.front();
        for (const int r : t.core(arm).results) {
            const Node &res = node(r);
            if (res.kids.empty())
                out << QString();
            else if (res.tok >= 0)
                out << t.nameOf(res.tok);
            else if (node(res.kids[0]).type == N::Column)
                out << t.nameOf(node(res.kids[0]).names.back());
            else
                out << t.source(res.kids[0]).toString().toUpper();
        }
        return out;
    }

    void select(int s)
    {
        // The rows of a KOVRA_ROWS wrapper are written in place of the whole statement, by a
        // second call that may in turn find a wrapped compound.
        if (const int rows = starRows(s); rows >= 0)
            return select(rows);
        // The arms come from the body, the order and limit from the outer select. SELECT * FROM
        // (SELECT A FROM X UNION SELECT A FROM Y) ORDER BY 1 thus reads like the bare compound
        // with ORDER BY 1. Without a wrapper both are the same node.
        const int inner = wrapped(s);
        const int body = inner >= 0 ? inner : s;
        const SelectParts &p = t.select(body);
        if (p.with >= 0)
            with(p.with);
        for (size_t i = 0; i < p.arms.size(); ++i) {
            if (i > 0) {
                // The operator at i - 1 stands between arm i - 1 and arm i; ALL is a flag on the
                // later arm.
                token(p.armOps[i - 1]);
                if (node(p.arms[i]).flags & AllFlag)
                    word(QStringLiteral("ALL"));
            }
            core(p.arms[i], i == 0);
        }
        const SelectParts &outer = t.select(s);
        if (!outer.order.empty()) {
            word(QStringLiteral("ORDER BY"));
            const QStringList names = resultNames(body);
            for (const int term : outer.order)
                orderTerm(term, body, names);
        }
        for (const int e : outer.limit) {
            word(QStringLiteral("LIMIT"));
            value(e);
        }
    }

    QString canonicalOf(int e)
    {
        // A writer of its own on the same tree, so that the text can be compared or collected
        // without touching what `o` holds so far.
        Canonical c(t);
        c.value(e);
        return c.o;
    }

    // A term by the result it orders by: its place, its name or its expression.
    void orderTerm(int term, int s, const QStringList &names)
    {
        int e = node(term).kids[0];
        // A KOVRA_KEY around the term is looked through, so that the term is matched by what it
        // orders by.
        if (name(e) == QLatin1String("KOVRA_KEY"))
            e = node(e).kids[0];
        const Node &x = node(e);
        // For SELECT A, B AS C, the terms 2, C and B all become #2: the number is taken less one,
        // the name is found among the result names, and B, which is no result name, matches the
        // expression of the second result. A term that matches nothing is written as its value.
        int place = -1;
        if (x.type == N::Literal && t.tokens[size_t(x.tok)].kind == Tk::Number)
            place = t.tokenText(x.tok).toInt() - 1;
        else if (x.type == N::Column && x.names.size() == 1)
            place = int(names.indexOf(t.nameOf(x.names[0])));
        if (place < 0) {
            const QString mine = canonicalOf(e);
            const std::vector<int> &results = t.core(t.select(s).arms.front()).results;
            for (size_t i = 0; i < results.size() && place < 0; ++i)
                if (!node(results[i]).kids.empty() && canonicalOf(node(results[i]).kids[0]) == mine)
                    place = int(i);
        }
        if (place >= 0)
            word(QStringLiteral("#%1").arg(place + 1));
        else
            value(e);
        // What follows the expression, such as DESC, is written from the end of the whole term
        // expression and not of `e`: with KOVRA_KEY(B) DESC, `e` is B, and starting there would
        // add the closing parenthesis.
        for (int k = node(node(term).kids[0]).last; k < node(term).last; ++k)
            token(k);
        word(QStringLiteral(","));
    }

    // One SELECT or VALUES; `named`: the first of a compound's, whose
    // results' names are the compound's (the others' are no one's).
    void core(int c, bool named)
    {
        const Node &n = node(c);
        size_t next = 0;
        for (int k = n.first; k < n.last;) {
            if (next < n.kids.size() && k == node(n.kids[next]).first) {
                const int kid = n.kids[next++];
                if (node(kid).type == N::Result)
                    result(kid, named);
                else if (node(kid).type == N::From)
                    from(kid);
                else
                    value(kid);
                // Jumping to the kid's end also passes over a result's alias, which result() has
                // already written in its own way.
                k = node(kid).last;
                continue;
            }
            token(k++);
        }
    }

    // A result and the name the engine gives it.
    void result(int r, bool named = true)
    {
        const Node &res = node(r);
        if (res.kids.empty()) {
            generic(r);
            return;
        }
        const int e = res.kids[0];
        value(e);
        // An expression without an alias is named by its source text, so A + 1 is named "A + 1".
        // Rewritten as KOVRA_PLUS(A, 1) it matches only when the rewriting adds an alias with the
        // old name. Runs of blanks are made one, so spacing does not count.
        if (named) {
            QString name;
            if (res.tok >= 0)
                name = t.nameOf(res.tok);
            else if (node(e).type == N::Column)
                name = t.nameOf(node(e).names.back());
            else
                name = t.source(e).toString().toUpper();
            word(QStringLiteral("AS ") + name.simplified());
        }
        word(QStringLiteral(","));
    }

    void from(int f)
    {
        for (const int s : node(f).kids) {
            const Node &src = node(s);
            size_t next = 0;
            for (int k = src.first; k < src.last;) {
                if (next < src.kids.size() && k == node(src.kids[next]).first) {
                    const int kid = src.kids[next++];
                    // A SELECT inside a source goes through part() to select(), so the rules for
                    // names, order and limits hold at any depth.
                    part(kid);
                    k = node(kid).last;
                    continue;
                }
                token(k++);
            }
        }
    }

    // -- values

    void terms(int e, bool away, QStringList &out)
    {
        // `away` is true while the term is taken off. A subtraction flips it for its right side:
        // KOVRA_MINUS(A, KOVRA_MINUS(B, C)) gives +A, -B, +C. Nested sums become one flat list, so
        // grouping does not count, but the order of the terms does: A + B and B + A stay
        // different.
        const Node &x = node(e);
        const QString f = name(e);
        if (x.type == N::Binary && (x.op == OpAdd || x.op == OpSub)) {
            terms(x.kids[0], away, out);
            terms(x.kids[1], away != (x.op == OpSub), out);
            return;
        }
        if ((x.type == N::Unary && x.op == OpNeg) || (f == QLatin1String("KOVRA_MINUS") && x.count == 1))
            return terms(x.kids[0], !away, out);
        if (f == QLatin1String("KOVRA_PLUS") || f == QLatin1String("KOVRA_PLUS_R") || (f == QLatin1String("KOVRA_MINUS") && x.count == 2)) {
            // KOVRA_PLUS_R takes its terms at the even positions; the argument after each is
            // skipped. Going by x.count and not by the kids keeps out the kids that are no
            // arguments.
            const int step = f == QLatin1String("KOVRA_PLUS_R") ? 2 : 1;
            for (int i = 0; i < x.count; i += step)
                terms(x.kids[size_t(i)], away != (f == QLatin1String("KOVRA_MINUS") && i == 1), out);
            return;
        }
        out << (away ? QStringLiteral("-") : QStringLiteral("+")) + canonicalOf(e);
    }

    void factors(int e, QStringList &out)
    {
        const Node &x = node(e);
        const QString f = name(e);
        // Only products are opened up. A quotient inside one stays a single factor with its own
        // text, since moving its parts would change the result.
        if (x.type == N::Binary && x.op == OpMul) {
            factors(x.kids[0], out);
            factors(x.kids[1], out);
            return;
        }
        if (f == QLatin1String("KOVRA_TIMES") || f == QLatin1String("KOVRA_TIMES_R")) {
            const int step = f == QLatin1String("KOVRA_TIMES_R") ? 2 : 1;
            for (int i = 0; i < x.count; i += step)
                factors(x.kids[size_t(i)], out);
            return;
        }
        out << canonicalOf(e);
    }

    void value(int e)
    {
        const Node &x = node(e);
        const QString f = name(e);
        // KOVRA_MINUS with one argument is a negation and is left for the NEG branch below. This
        // test must accept the same shapes that terms() takes apart: a sum accepted here but not
        // there would come back through canonicalOf() without end.
        const bool sum = (x.type == N::Binary && (x.op == OpAdd || x.op == OpSub)) || f == QLatin1String("KOVRA_PLUS")
                         || f == QLatin1String("KOVRA_PLUS_R") || (f == QLatin1String("KOVRA_MINUS") && x.count == 2);
        if (sum) {
            QStringList ts;
            terms(e, false, ts);
            word(QStringLiteral("SUM{") + ts.join(QLatin1Char(' ')) + QLatin1Char('}'));
            return;
        }
        if ((x.type == N::Binary && x.op == OpMul) || f == QLatin1String("KOVRA_TIMES") || f == QLatin1String("KOVRA_TIMES_R")) {
            QStringList fs;
            factors(e, fs);
            word(QStringLiteral("PRODUCT{") + fs.join(QLatin1Char(' ')) + QLatin1Char('}'));
            return;
        }
        if ((x.type == N::Unary && x.op == OpNeg) || (f == QLatin1String("KOVRA_MINUS") && x.count == 1)) {
            word(QStringLiteral("NEG{"));
            value(x.kids[0]);
            word(QStringLiteral("}"));
            return;
        }
        // The operands are not flattened as in a sum, because A / (B / C) is not (A / B) / C.
        if (x.type == N::Binary && (x.op == OpDiv || x.op == OpMod)) {
            word(x.op == OpDiv ? QStringLiteral("QUOTIENT{") : QStringLiteral("REMAINDER{"));
            value(x.kids[0]);
            value(x.kids[1]);
            word(QStringLiteral("}"));
            return;
        }
        if (x.type == N::Call && fileCall(e, f))
            return;
        if (x.type == N::Cast)
            return cast(e);
        // Handled apart from generic(), which would pass a SELECT to value(), where it has no case
        // and would lose its rules for result names and order.
        if (x.type == N::Subquery || x.type == N::Exists || x.type == N::In) {
            size_t next = 0;
            for (int k = x.first; k < x.last;) {
                if (next < x.kids.size() && k == node(x.kids[next]).first) {
                    const int kid = x.kids[next++];
                    node(kid).type == N::Select ? select(kid) : value(kid);
                    k = node(kid).last;
                    continue;
                }
                token(k++);
            }
            return;
        }
        if (x.type == N::Param) {
            // Written as a bare marker whatever its text in the statement.
            word(QStringLiteral("?"));
            return;
        }
        generic(e);
    }

    // The file's own function of a reckoning, as what it stands for.
    bool fileCall(int e, const QString &f)
    {
        const Node &x = node(e);
        if (f == QLatin1String("KOVRA_DIVIDED") || f == QLatin1String("KOVRA_MOD")) {
            word(f == QLatin1String("KOVRA_DIVIDED") ? QStringLiteral("QUOTIENT{") : QStringLiteral("REMAINDER{"));
            value(x.kids[0]);
            value(x.kids[1]);
            word(QStringLiteral("}"));
            return true;
        }
        // These stand around a value without being an operator of the statement: the first
        // argument is written and the rest left out.
        if (f == QLatin1String("KOVRA_KEY") || f == QLatin1String("KOVRA_PUT") || f == QLatin1String("KOVRA_WHOLE") || f == QLatin1String("KOVRA_SCALED")
            || f == QLatin1String("KOVRA_VALUE")) {
            value(x.kids[0]);
            return true;
        }
        // The same text as cast() writes for REAL, NUMERIC or DECIMAL without a size, so
        // KOVRA_REAL(A) equals CAST(A AS REAL).
        if (f == QLatin1String("KOVRA_REAL")) {
            word(QStringLiteral("CAST{ NUMBER"));
            value(x.kids[0]);
            word(QStringLiteral("}"));
            return true;
        }
        if (f == QLatin1String("KOVRA_NUMERIC")) {
            // KOVRA_NUMERIC(A, 10, 2) gives NUMERIC(10,2) without blanks, as cast() does by
            // joining the type's tokens; a blank in one of the two would make them differ.
            word(QStringLiteral("CAST{ NUMERIC(") + t.source(x.kids[1]).toString() + QLatin1Char(',') + t.source(x.kids[2]).toString() + QLatin1Char(')'));
            value(x.kids[0]);
            word(QStringLiteral("}"));
            return true;
        }
        static const QHash<QString, QString> renamed = {
            {QStringLiteral("KOVRA_SUM_R"), QStringLiteral("SUM")},         {QStringLiteral("KOVRA_AVG"), QStringLiteral("AVG")},
            {QStringLiteral("KOVRA_MIN"), QStringLiteral("MIN")},           {QStringLiteral("KOVRA_MAX"), QStringLiteral("MAX")},
            {QStringLiteral("KOVRA_GREATEST"), QStringLiteral("GREATEST")}, {QStringLiteral("KOVRA_LEAST"), QStringLiteral("LEAST")},
            {QStringLiteral("KOVRA_NULLIF"), QStringLiteral("NULLIF")}};
        // A function not in the table keeps its name, so ordinary calls such as COUNT pass through
        // here as well.
        const QString plain = renamed.value(f, f);
        word(plain + QLatin1Char('('));
        // the places a reckoning is given are no words of the statement's
        const int arguments = (f == QLatin1String("KOVRA_SUM_R") || f == QLatin1String("KOVRA_AVG")) ? std::min(x.count, 1) : x.count;
        for (int i = 0; i < arguments; ++i) {
            value(x.kids[size_t(i)]);
            word(QStringLiteral(","));
        }
        word(QStringLiteral(")"));
        // Kids past x.count are no arguments, such as a window. The loop starts at x.count and not
        // at `arguments`, or the places dropped above would be written after all.
        for (size_t i = size_t(x.count); i < x.kids.size(); ++i)
            node(x.kids[i]).type == N::Window ? generic(x.kids[i]) : value(x.kids[i]);
        return true;
    }

    void cast(int e)
    {
        const Node &x = node(e);
        QString type;
        for (const int k : x.names)
            type += t.tokenText(k).toString().toUpper();
        if (type == QLatin1String("REAL") || type == QLatin1String("NUMERIC") || type == QLatin1String("DECIMAL"))
            type = QStringLiteral("NUMBER");
        // The seven letters of DECIMAL are cut off and the size kept: DECIMAL(10,2) becomes
        // NUMERIC(10,2).
        if (type.startsWith(QLatin1String("DECIMAL(")))
            type = QStringLiteral("NUMERIC") + type.mid(7);
        word(QStringLiteral("CAST{ ") + type);
        value(x.kids[0]);
        word(QStringLiteral("}"));
    }
};

} // namespace

QString unfaithful(QStringView original, QStringView rewritten)
{
    Tree a, b;
    QString error;
    // An original that does not parse gives nothing to compare with and counts as no difference; a
    // rewritten text that does not parse is itself the answer.
    if (!parse(original, a, error))
        return QString();
    if (!parse(rewritten, b, error))
        return QStringLiteral("the statement as the file runs it does not parse (%1)").arg(error);
    const QString x = Canonical(a).run(), y = Canonical(b).run();
    if (x == y)
        return QString();
    qsizetype at = 0;
    while (at < x.size() && at < y.size() && x[at] == y[at])
        ++at;
    // Both excerpts start at the same offset, up to 60 characters before the first difference, so
    // they open alike. With the difference at 100 they cover 40 to 199; at 20 they start at 0.
    // When one text is the beginning of the other, the difference is at the shorter one's end.
    const qsizetype from = std::max<qsizetype>(0, at - 60);
    return QStringLiteral("as written \"...%1\", as run \"...%2\"").arg(x.mid(from, 160), y.mid(from, 160));
}

} // namespace kovra::db::reckon
