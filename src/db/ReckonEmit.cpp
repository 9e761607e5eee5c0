#include "db/ReckonEmit.h"

#include <QHash>

#include <algorithm>

namespace kovra::db::reckon {

namespace {

// What a value is for where it stands.
enum class Want : uint8_t {
    Native, // the engine's own operator or function takes it
    Exact,  // one of the file's functions takes it, or the program reads it, or a column keeps it
};

bool integral(Kind k) { return k == Kind::Integer || k == Kind::Null; }

// Whether a reckoning of these operands is the engine's own: of doubles,
// of whole numbers, or of a text (beside what is no decimal).
bool nativeReckoning(const Type &l, const Type &r)
{
    if (l.kind == Kind::Double || r.kind == Kind::Double)
        return true;
    if (l.kind == Kind::Numeric || r.kind == Kind::Numeric)
        return false;
    if (integral(l.kind) && integral(r.kind))
        return true;
    return l.kind == Kind::Text || r.kind == Kind::Text || l.kind == Kind::Blob || r.kind == Kind::Blob;
}

QString quotedName(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

class Emitter {
public:
    Emitter(const Tree &tree, const Analysis &analysis, Emitted &out) : t(tree), a(analysis), m_out(out), o(out.text) {}

    void run()
    {
        numberParams();
        o.reserve(int(t.text.size()) + int(t.text.size()) / 2);
        int cursor = 0;
        for (const int s : t.statements) {
            copy(cursor, t.begin(s));
            statement(s);
            cursor = t.end(s);
        }
        copy(cursor, int(t.text.size()));
        // each "?" its own, in order: no list of whose they are
        bool inOrder = true;
        for (int i = 0; i < int(m_out.sources.size()); ++i)
            inOrder = inOrder && m_out.sources[i] == i;
        if (inOrder && int(m_out.sources.size()) == int(m_paramNumber.size()))
            m_out.sources.clear();
    }

private:
    const Tree &t;
    const Analysis &a;
    Emitted &m_out;
    QString &o;
    QHash<int, int> m_paramNumber; // the token of a "?" -> the statement's parameter it is

    const Node &node(int id) const { return t.nodes[size_t(id)]; }
    const Type &typeOf(int id) const { return a.type[size_t(id)]; }
    void copy(int from, int to)
    {
        if (to > from)
            o += t.text.mid(from, to - from);
    }
    void refuse(const QString &why)
    {
        if (m_out.refusal.isEmpty())
            m_out.refusal = why;
    }

    // The statement's parameter each "?" binds: its place among them.
    void numberParams()
    {
        int next = 0;
        for (int i = 0; i < int(t.tokens.size()); ++i)
            if (t.tokens[size_t(i)].kind == Tk::Param && t.tokenText(i) == QLatin1String("?"))
                m_paramNumber.insert(i, next++);
    }

    // The node as it is written, each kid written by `kid`.
    template <class F>
    void around(int n, F kid)
    {
        int cursor = t.begin(n);
        for (const int k : node(n).kids) {
            copy(cursor, t.begin(k));
            kid(k);
            cursor = t.end(k);
        }
        copy(cursor, t.end(n));
    }

    // -- statements

    void statement(int s)
    {
        const Node &n = node(s);
        switch (n.type) {
        case N::Select: select(s, Want::Exact, false, false); return;
        case N::Insert: insert(s); return;
        case N::Update:
        case N::Delete: write(s); return;
        case N::Explain: around(s, [&](int k) { statement(k); }); return;
        default: copy(t.begin(s), t.end(s)); return;
        }
    }

    void write(int s)
    {
        const WriteParts &w = t.write(s);
        around(s, [&](int k) {
            if (k == w.with)
                with(k);
            else if (k == w.returning)
                results(k);
            else if (node(k).type == N::Assign)
                assign(k);
            else if (node(k).type == N::From)
                from(k);
            else
                expr(k, Want::Native);
        });
    }

    void assign(int as)
    {
        around(as, [&](int value) {
            const Node &v = node(value);
            if (v.type == N::Subquery && a.insertOf[size_t(as)] >= 0 && hasStar(v.kids[0])) {
                copy(t.begin(value), t.begin(v.kids[0]));
                starRows(v.kids[0], a.insertTargets[size_t(a.insertOf[size_t(as)])], false);
                copy(t.end(v.kids[0]), t.end(value));
                return;
            }
            expr(value, Want::Exact);
        });
    }

    void insert(int s)
    {
        const WriteParts &w = t.write(s);
        const std::vector<const ColumnKind *> &targets = a.insertTargets[size_t(a.insertOf[size_t(s)])];
        around(s, [&](int k) {
            if (k == w.with) {
                with(k);
            } else if (k == w.select) {
                if (hasStar(k) && !targets.empty())
                    starRows(k, targets, !w.upserts.empty());
                else
                    select(k, Want::Exact, false, false);
            } else if (k == w.returning) {
                results(k);
            } else {
                upsert(k);
            }
        });
    }

    void upsert(int u)
    {
        around(u, [&](int k) {
            if (node(k).type == N::Assign)
                assign(k);
            else if (node(k).type == N::Term)
                term(k, -1);
            else
                expr(k, Want::Native);
        });
    }

    bool hasStar(int s) const
    {
        for (const int arm : t.select(s).arms)
            if (!(node(arm).flags & ValuesFlag))
                for (const int r : t.core(arm).results)
                    if (node(r).flags & StarResult)
                        return true;
        return false;
    }

    // The rows of a SELECT with a * written through the write rule by their
    // place: WITH kovra_rows(k1, ...) AS (<the select>) SELECT kovra_put(k1 ...), ... FROM kovra_rows
    void starRows(int s, const std::vector<const ColumnKind *> &targets, bool upsertAfter)
    {
        o += QStringLiteral("WITH kovra_rows(");
        for (size_t i = 0; i < targets.size(); ++i)
            o += (i ? QStringLiteral(", k%1") : QStringLiteral("k%1")).arg(i + 1);
        o += QStringLiteral(") AS (");
        select(s, Want::Exact, false);
        o += QStringLiteral(") SELECT ");
        for (size_t i = 0; i < targets.size(); ++i) {
            if (i)
                o += QStringLiteral(", ");
            const QString value = QStringLiteral("k%1").arg(i + 1);
            o += targets[i] && (targets[i]->real || targets[i]->longWhole > 0) ? putText(value, *targets[i]) : value;
        }
        o += QStringLiteral(" FROM kovra_rows");
        if (upsertAfter)
            o += QStringLiteral(" WHERE 1");
    }

    static QString putText(const QString &value, const ColumnKind &c)
    {
        if (c.longWhole > 0)
            return QStringLiteral("kovra_whole(%1, %2, '%3')").arg(value).arg(c.longWhole).arg(c.name);
        return QStringLiteral("kovra_put(%1, %2, %3, '%4')").arg(value).arg(c.places).arg(c.whole).arg(c.name);
    }

    void results(int r)
    {
        around(r, [&](int res) { result(res, true); });
    }

    // -- SELECT

    void with(int w)
    {
        around(w, [&](int cte) { around(cte, [&](int s) { select(s, Want::Exact, false); }); });
    }

    // A SELECT; `sub`: one another statement reads (a derived table, a
    // WITH, a subquery), not the statement's own result.
    void select(int s, Want want, bool keyFirst, bool sub = true)
    {
        const SelectParts &p = t.select(s);
        const bool compound = p.arms.size() > 1;
        if (compound && !p.order.empty() && orderNeedsKeys(s)) {
            wrappedCompound(s, want);
            return;
        }
        around(s, [&](int k) {
            const Node &n = node(k);
            if (n.type == N::With)
                with(k);
            else if (n.type == N::Core)
                core(k, want, k == p.arms.front(), keyFirst, compound && sub && k == p.arms.front());
            else if (n.type == N::Term)
                term(k, compound ? -2 : (p.arms.empty() ? -1 : p.arms.front()));
            else
                expr(k, Want::Native);
        });
    }

    const std::vector<DerivedColumn *> &columnsOf(int s) const { return a.selectColumns[size_t(a.selectOf[size_t(s)])]; }

    bool orderNeedsKeys(int s) const
    {
        const std::vector<DerivedColumn *> &cols = columnsOf(s);
        for (const int term : t.select(s).order) {
            const int k = a.ordered[size_t(term)];
            if (k >= 0 && k < int(cols.size()) && cols[size_t(k)]->type.number() && (cols[size_t(k)]->type.digits || cols[size_t(k)]->shown))
                return true;
        }
        return false;
    }

    // A compound ordered by a worked-out number: SELECT * FROM (<the
    // compound>) ORDER BY kovra_key("its name") ..., LIMIT ..., the
    // compound's columns named by their names.
    void wrappedCompound(int s, Want want)
    {
        const SelectParts &p = t.select(s);
        const std::vector<DerivedColumn *> &cols = columnsOf(s);
        o += QStringLiteral("SELECT * FROM (");
        const int last = p.arms.back();
        int cursor = t.begin(s);
        for (const int k : node(s).kids) {
            if (t.begin(k) > t.end(last))
                break;
            copy(cursor, t.begin(k));
            if (node(k).type == N::With)
                with(k);
            else
                core(k, want, k == p.arms.front(), false, k == p.arms.front());
            cursor = t.end(k);
        }
        o += QStringLiteral(") ORDER BY ");
        for (size_t i = 0; i < p.order.size(); ++i) {
            const int term = p.order[i];
            const int k = a.ordered[size_t(term)];
            if (i)
                o += QStringLiteral(", ");
            const int e = node(term).kids[0];
            if (k < 0) {
                copy(t.begin(term), t.end(term));
                continue;
            }
            const QString name = cols[size_t(k)]->name;
            for (size_t j = 0; j < cols.size(); ++j)
                if (int(j) != k && cols[j]->name.compare(name, Qt::CaseInsensitive) == 0)
                    refuse(QStringLiteral("the compound's results share the name %1 it is ordered by: name them apart").arg(name));
            const DerivedColumn *c = cols[size_t(k)];
            if (c->type.number() && (c->type.digits || c->shown))
                o += QStringLiteral("kovra_key(%1)").arg(quotedName(name));
            else
                o += quotedName(name);
            copy(t.end(e), t.end(term));
        }
        if (!p.limit.empty()) {
            o += QLatin1Char(' ');
            copy(t.end(p.order.back()), t.end(s));
        }
    }

    // An ORDER BY term (`arm`: the Core it orders, -2 a compound's, -1 none).
    void term(int term, int arm)
    {
        const int e = node(term).kids[0];
        const int k = a.ordered[size_t(term)];
        if (arm >= 0 && k >= 0) {
            // the ordered index counts a *'s columns one by one: past a * the
            // core's results no longer stand at it, and a table's column
            // orders as written
            const std::vector<int> &results = t.core(arm).results;
            const bool starred = std::any_of(results.begin(), results.end(), [&](int r) { return (node(r).flags & StarResult) != 0; });
            if (starred || size_t(k) >= results.size()) {
                copy(t.begin(term), t.end(term));
                return;
            }
            const int result = results[size_t(k)];
            const int item = node(result).kids.empty() ? -1 : node(result).kids[0];
            if (item >= 0 && typeOf(item).number() && keyed(item)) {
                // the result's own expression, through the key of its exact order
                o += QStringLiteral("kovra_key(");
                expr(item, Want::Exact);
                o += QLatin1Char(')');
                copy(t.end(e), t.end(term));
                return;
            }
            copy(t.begin(term), t.end(term));
            return;
        }
        if (arm == -2) {
            copy(t.begin(term), t.end(term));
            return;
        }
        around(term, [&](int x) { keyedIfNeeded(x, keyed(x)); });
    }

    // A long whole number's column (FileWholeNumber.h) that `e` reads; nothing for another.
    const ColumnKind *wholeColumn(int e) const
    {
        const ColumnKind *c = node(e).type == N::Column ? a.column[size_t(e)] : nullptr;
        return c && c->longWhole > 0 ? c : nullptr;
    }

    // A whole number written past 64 bits that such a column may hold: its
    // digits, 22 at most.
    bool wholeLiteral(int e) const
    {
        const Node &n = node(e);
        if (n.type != N::Literal || !bigLiteral(e))
            return false;
        const QStringView text = t.tokenText(n.tok);
        qsizetype digits = 0;
        for (const QChar c : text) {
            if (!c.isDigit())
                return false;
            if (digits > 0 || c != QLatin1Char('0'))
                ++digits;
        }
        return digits <= 22;
    }

    // The operands of a comparison with a long whole number's column, where
    // one is a whole number written past 64 bits: that number in the form
    // the column keeps it (the engine compares the two as they are, and the
    // column's index serves), the others as they are. False where none is.
    bool comparedWithWhole(int e, const std::vector<int> &operands)
    {
        const ColumnKind *column = nullptr;
        bool literal = false;
        for (const int k : operands) {
            column = column ? column : wholeColumn(k);
            literal = literal || wholeLiteral(k);
        }
        if (!column || !literal)
            return false;
        around(e, [&](int k) {
            if (std::find(operands.begin(), operands.end(), k) != operands.end() && wholeLiteral(k)) {
                o += QStringLiteral("kovra_whole('%1', 22, '%2')").arg(t.tokenText(node(k).tok).toString(), column->name);
                return;
            }
            expr(k, Want::Native);
        });
        return true;
    }

    void keyedIfNeeded(int x, bool key)
    {
        if (key && typeOf(x).number()) {
            o += QStringLiteral("kovra_key(");
            expr(x, Want::Exact);
            o += QLatin1Char(')');
        } else {
            expr(x, Want::Native);
        }
    }

    // One SELECT or VALUES; `plainFirst`: the first arm of a compound another
    // statement reads, whose columns' affinity the engine gives the other
    // arms' values (a whole number past a double made one), so that a
    // number column of it is written without it.
    void core(int c, Want want, bool first, bool keyFirst, bool plainFirst = false)
    {
        const CoreParts &p = t.core(c);
        const bool values = node(c).flags & ValuesFlag;
        around(c, [&](int k) {
            const Node &n = node(k);
            if (n.type == N::Result) {
                const bool key = keyFirst && k == p.results.front();
                if (key)
                    o += QStringLiteral("kovra_key(");
                result(k, first, plainFirst);
                if (key)
                    o += QLatin1Char(')');
            } else if (n.type == N::Row && values) {
                around(k, [&](int item) { expr(item, want); });
            } else if (n.type == N::From) {
                from(k);
            } else if (n.type == N::Window) {
                window(k);
            } else {
                const bool grouped = std::find(p.group.begin(), p.group.end(), k) != p.group.end();
                keyedIfNeeded(k, grouped && showsZeros(k));
            }
        });
    }

    void result(int r, bool named, bool plain = false)
    {
        const Node &res = node(r);
        if (res.kids.empty()) {
            copy(t.begin(r), t.end(r));
            return;
        }
        const int e = res.kids[0];
        const ColumnKind *column = a.column[size_t(e)];
        if (plain && column && column->real && a.scaledTo[size_t(e)] < 0 && !a.written[size_t(e)]) {
            o += QStringLiteral("kovra_value(");
            copy(t.begin(e), t.end(e));
            o += QLatin1Char(')');
            if (res.tok < 0)
                o += QStringLiteral(" AS ") + quotedName(columnName(e));
            copy(t.end(e), t.end(r));
            return;
        }
        const int mark = int(o.size());
        expr(e, Want::Exact);
        // a result keeps the name the engine gives it: a column's own, else its text as written
        if (named && res.tok < 0 && QStringView(o).mid(mark) != t.source(e))
            o += QStringLiteral(" AS ") + quotedName(node(e).type == N::Column ? columnName(e) : t.source(e).toString());
        copy(t.end(e), t.end(r));
    }

    QString columnName(int e) const
    {
        if (const ColumnKind *c = a.column[size_t(e)])
            return c->declared;
        const int last = node(e).names.back();
        const QStringView w = t.tokenText(last);
        return t.tokens[size_t(last)].kind == Tk::Word ? w.toString() : w.mid(1, w.size() - 2).toString();
    }

    void from(int f)
    {
        around(f, [&](int s) {
            const SourceParts &p = t.sourceOf(s);
            around(s, [&](int k) {
                if (k == p.select)
                    select(k, Want::Exact, false);
                else if (k == p.from)
                    from(k);
                else
                    expr(k, Want::Native);
            });
        });
    }

    void window(int w)
    {
        const Node &n = node(w);
        int index = 0;
        around(w, [&](int k) {
            if (index++ < n.count)
                keyedIfNeeded(k, showsZeros(k));
            else
                term(k, -1);
        });
    }

    // -- what a value needs

    // Whether the value comes as a text of trailing zeros (shown with the
    // server's places), which the engine's own equality does not take.
    bool showsZeros(int e) const
    {
        if (a.scaledTo[size_t(e)] >= 0 || a.shown[size_t(e)])
            return true;
        const Node &n = node(e);
        switch (n.type) {
        case N::Column: return a.derived[size_t(e)] && a.derived[size_t(e)]->shown;
        case N::Paren:
        case N::Collate: return showsZeros(n.kids[0]);
        case N::Subquery: {
            const std::vector<DerivedColumn *> &cols = columnsOf(n.kids[0]);
            return !cols.empty() && cols.front()->shown;
        }
        default: return false;
        }
    }

    bool bigLiteral(int e) const
    {
        const Node &n = node(e);
        if (n.type == N::Unary && n.op == OpNeg)
            return bigLiteral(n.kids[0]);
        return n.type == N::Literal && t.tokens[size_t(n.tok)].kind == Tk::Number && typeOf(e).digits;
    }

    // Whether the engine's own order of the value may be wrong: a worked-out
    // number (its digits, a text, where a double cannot hold it) or one shown with its places.
    bool keyed(int e) const { return typeOf(e).digits || showsZeros(e); }

    int placesArg(int e) const { return typeOf(e).scale == Scale::Fixed ? typeOf(e).places : -1; }

    // -- expressions

    void expr(int e, Want want)
    {
        if (const ColumnKind *c = a.written[size_t(e)]; c && c->real) {
            o += QStringLiteral("kovra_put(");
            scaledValue(e, Want::Exact);
            o += QStringLiteral(", %1, %2, '%3')").arg(c->places).arg(c->whole).arg(c->name);
            return;
        }
        if (const ColumnKind *c = a.written[size_t(e)]; c && c->longWhole > 0) {
            o += QStringLiteral("kovra_whole(");
            scaledValue(e, Want::Exact);
            o += QStringLiteral(", %1, '%2')").arg(c->longWhole).arg(c->name);
            return;
        }
        scaledValue(e, want);
    }

    void scaledValue(int e, Want want)
    {
        if (const int places = a.scaledTo[size_t(e)]; places >= 0) {
            o += QStringLiteral("kovra_scaled(");
            value(e, Want::Exact);
            o += QStringLiteral(", %1)").arg(places);
            return;
        }
        value(e, want);
    }

    void value(int e, Want want)
    {
        const Node &n = node(e);
        switch (n.type) {
        case N::Literal: return literal(e, want);
        case N::Param: return param(e, want);
        case N::Unary: return unary(e, want);
        case N::Binary: return binary(e, want);
        case N::Between: return between(e);
        case N::In: return in(e);
        case N::Collate:
        case N::Paren:
        case N::Row: around(e, [&](int k) { expr(k, want); }); return;
        case N::Subquery: around(e, [&](int k) { select(k, want, false); }); return;
        case N::Exists: around(e, [&](int k) { select(k, Want::Native, false); }); return;
        case N::Case: return caseOf(e, want);
        case N::Cast: return cast(e, want);
        case N::Call: return call(e, want);
        case N::Window: return window(e);
        default: around(e, [&](int k) { expr(k, Want::Native); }); return;
        }
    }

    void literal(int e, Want want)
    {
        const Node &n = node(e);
        if (want == Want::Exact && bigLiteral(e)) {
            // digits a double does not hold go as their text, read exactly
            o += QLatin1Char('\'') + t.tokenText(n.tok).toString() + QLatin1Char('\'');
            return;
        }
        copy(t.begin(e), t.end(e));
    }

    void param(int e, Want want)
    {
        const Node &n = node(e);
        if (const auto number = m_paramNumber.constFind(n.tok); number != m_paramNumber.cend()) {
            m_out.sources.append(*number);
            m_out.writes.append(want == Want::Exact);
        }
        copy(t.begin(e), t.end(e));
    }

    void unary(int e, Want want)
    {
        const Node &n = node(e);
        const int x = n.kids[0];
        const Kind k = typeOf(x).kind;
        if (n.op == OpNeg && (k == Kind::Numeric || k == Kind::Dynamic) && !(node(x).type == N::Literal && !bigLiteral(x))) {
            o += QStringLiteral("kovra_minus(");
            expr(x, Want::Exact);
            o += QLatin1Char(')');
            return;
        }
        const Want inner = n.op == OpPos ? want : Want::Native;
        around(e, [&](int kid) { expr(kid, inner); });
    }

    bool reckonedArithmetic(int e) const
    {
        const Node &n = node(e);
        if (n.type != N::Binary || !(n.op == OpAdd || n.op == OpSub || n.op == OpMul || n.op == OpDiv || n.op == OpMod))
            return false;
        return !nativeReckoning(typeOf(n.kids[0]), typeOf(n.kids[1]));
    }

    // The terms of a sum as the file adds them in one: (a + b) - c is a, b, -c.
    void termsOf(int e, bool away, std::vector<std::pair<int, bool>> &out) const
    {
        const Node &n = node(e);
        if (reckonedArithmetic(e) && (n.op == OpAdd || n.op == OpSub) && a.scaledTo[size_t(e)] < 0 && !a.written[size_t(e)]) {
            termsOf(n.kids[0], away, out);
            termsOf(n.kids[1], away != (n.op == OpSub), out);
            return;
        }
        out.emplace_back(e, away);
    }

    void factorsOf(int e, std::vector<int> &out) const
    {
        const Node &n = node(e);
        if (reckonedArithmetic(e) && n.op == OpMul && a.scaledTo[size_t(e)] < 0 && !a.written[size_t(e)]) {
            factorsOf(n.kids[0], out);
            out.push_back(n.kids[1]);
            return;
        }
        out.push_back(e);
    }

    void sum(const std::vector<std::pair<int, bool>> &terms, bool shown)
    {
        if (!shown && terms.size() == 2 && !terms[0].second) {
            o += terms[1].second ? QStringLiteral("kovra_minus(") : QStringLiteral("kovra_plus(");
            expr(terms[0].first, Want::Exact);
            o += QStringLiteral(", ");
            expr(terms[1].first, Want::Exact);
            o += QLatin1Char(')');
            return;
        }
        o += shown ? QStringLiteral("kovra_plus_r(") : QStringLiteral("kovra_plus(");
        for (size_t i = 0; i < terms.size(); ++i) {
            if (i)
                o += QStringLiteral(", ");
            if (terms[i].second)
                o += QStringLiteral("kovra_minus(");
            expr(terms[i].first, Want::Exact);
            if (terms[i].second)
                o += QLatin1Char(')');
            if (shown)
                o += QStringLiteral(", %1").arg(placesArg(terms[i].first));
        }
        o += QLatin1Char(')');
    }

    void product(const std::vector<int> &factors, bool shown)
    {
        o += shown ? QStringLiteral("kovra_times_r(") : QStringLiteral("kovra_times(");
        for (size_t i = 0; i < factors.size(); ++i) {
            if (i)
                o += QStringLiteral(", ");
            expr(factors[i], Want::Exact);
            if (shown)
                o += QStringLiteral(", %1").arg(placesArg(factors[i]));
        }
        o += QLatin1Char(')');
    }

    void quotient(int e, int l, int r, bool written)
    {
        const bool numbers = typeOf(e).kind == Kind::Numeric;
        o += QStringLiteral("kovra_divided(");
        expr(l, Want::Exact);
        o += QStringLiteral(", ");
        expr(r, Want::Exact);
        if (numbers) {
            o += QStringLiteral(", %1, %2").arg(placesArg(l)).arg(placesArg(r));
            if (a.shown[size_t(e)])
                o += QStringLiteral(", 1");
        }
        o += QLatin1Char(')');
        (void)written;
    }

    void binary(int e, Want want)
    {
        const Node &n = node(e);
        const int l = n.kids[0], r = n.kids.size() > 1 ? n.kids[1] : -1;
        if (reckonedArithmetic(e)) {
            const bool shown = a.shown[size_t(e)];
            switch (n.op) {
            case OpAdd:
            case OpSub: {
                std::vector<std::pair<int, bool>> terms;
                termsOf(l, false, terms);
                termsOf(r, n.op == OpSub, terms);
                return sum(terms, shown);
            }
            case OpMul: {
                std::vector<int> factors;
                factorsOf(l, factors);
                factors.push_back(r);
                return product(factors, shown);
            }
            case OpDiv: return quotient(e, l, r, false);
            default:
                o += QStringLiteral("kovra_mod(");
                expr(l, Want::Exact);
                o += QStringLiteral(", ");
                expr(r, Want::Exact);
                o += QLatin1Char(')');
                return;
            }
        }
        bool key = false;
        switch (n.op) {
        case OpLt: case OpLe: case OpGt: case OpGe:
            key = typeOf(l).number() && typeOf(r).number() && (keyed(l) || keyed(r));
            break;
        case OpEq: case OpNe: case OpIs: case OpIsNot: case OpIsDistinct: case OpIsNotDistinct:
            key = typeOf(l).number() && typeOf(r).number() && (showsZeros(l) || showsZeros(r) || bigLiteral(l) || bigLiteral(r));
            break;
        default: break;
        }
        // a long whole number's column beside a worked-out decimal: compared exactly
        // (beside a bound value or a whole number, as the engine compares them)
        const bool compares = (n.op >= OpLt && n.op <= OpGe) || (n.op >= OpEq && n.op <= OpIsNotDistinct);
        if (compares && !key)
            key = (wholeColumn(l) && typeOf(r).kind == Kind::Numeric) || (wholeColumn(r) && typeOf(l).kind == Kind::Numeric);
        if (key && comparedWithWhole(e, {l, r}))
            return;
        (void)want;
        around(e, [&](int k) { keyedIfNeeded(k, key); });
    }

    void between(int e)
    {
        const Node &n = node(e);
        bool any = false, numbers = true;
        for (const int k : n.kids) {
            any = any || keyed(k);
            numbers = numbers && typeOf(k).number();
        }
        if (any && numbers && wholeColumn(n.kids[0]) && comparedWithWhole(e, n.kids))
            return;
        around(e, [&](int k) { keyedIfNeeded(k, any && numbers); });
    }

    void in(int e)
    {
        const Node &n = node(e);
        bool key = false;
        if (!(n.flags & TableFlag) && typeOf(n.kids[0]).number()) {
            for (const int k : n.kids) {
                if (node(k).type == N::Select) {
                    const std::vector<DerivedColumn *> &cols = columnsOf(k);
                    key = key || (!cols.empty() && cols.front()->shown);
                } else {
                    key = key || showsZeros(k) || bigLiteral(k);
                }
            }
        }
        if (key && !(n.flags & TableFlag) && wholeColumn(n.kids[0])
            && std::none_of(n.kids.begin(), n.kids.end(), [&](int k) { return node(k).type == N::Select; }) && comparedWithWhole(e, n.kids))
            return;
        around(e, [&](int k) {
            if (node(k).type == N::Select)
                select(k, key ? Want::Exact : Want::Native, key);
            else
                keyedIfNeeded(k, key);
        });
    }

    void caseOf(int e, Want want)
    {
        const Node &n = node(e);
        const bool base = n.flags & BaseFlag;
        const size_t end = n.kids.size() - ((n.flags & ElseFlag) ? 1 : 0);
        // CASE x WHEN v: an equality of x and each v
        bool key = false;
        if (base) {
            for (size_t i = 0; i < end; i = i == 0 ? 1 : i + 2)
                key = key || showsZeros(n.kids[i]) || bigLiteral(n.kids[i]);
            key = key && typeOf(n.kids[0]).number();
        }
        size_t index = 0;
        around(e, [&](int k) {
            const size_t i = index++;
            const bool isResult = (n.flags & ElseFlag && i == n.kids.size() - 1) || (i < end && i % 2 == (base ? 0u : 1u) && !(base && i == 0));
            const bool compared = base && (i == 0 || (i < end && i % 2 == 1));
            if (isResult)
                expr(k, want);
            else
                keyedIfNeeded(k, compared && key);
        });
    }

    // CAST(x AS type): REAL, NUMERIC and DECIMAL are the file's number, kept
    // exact (NUMERIC(p, s) rounded to its places as the server casts).
    void cast(int e, Want want)
    {
        const Node &n = node(e);
        QString type;
        for (const int k : n.names)
            type += t.tokenText(k).toString().toUpper();
        const int x = n.kids[0];
        const bool number = type.startsWith(QLatin1String("REAL")) || type.startsWith(QLatin1String("NUMERIC"))
                            || type.startsWith(QLatin1String("DECIMAL"));
        if (number && type.contains(QLatin1Char('(')) && !type.startsWith(QLatin1String("REAL"))) {
            const QString digits = type.mid(type.indexOf(QLatin1Char('(')) + 1).chopped(1);
            const QStringList ps = digits.split(QLatin1Char(','));
            o += QStringLiteral("kovra_numeric(");
            expr(x, Want::Exact);
            o += QStringLiteral(", %1, %2)").arg(ps.value(0).trimmed().toInt()).arg(ps.value(1).trimmed().toInt());
            return;
        }
        const Type &xt = typeOf(x);
        if (number && want == Want::Exact && (node(x).type == N::Param || xt.digits || xt.kind == Kind::Text || xt.kind == Kind::Dynamic)) {
            o += QStringLiteral("kovra_real(");
            expr(x, Want::Exact);
            o += QLatin1Char(')');
            return;
        }
        around(e, [&](int k) { expr(k, Want::Native); });
    }

    // -- calls

    // The call with its name `name` (empty: as written), `extra` written
    // after its arguments, each argument as `wantOf` says.
    template <class W>
    void callAs(int e, const QString &name, const QString &extra, W wantOf)
    {
        const Node &n = node(e);
        int cursor = t.begin(e);
        if (!name.isEmpty()) {
            o += name;
            cursor = t.tokens[size_t(n.tok)].end;
        }
        // the ")" of the arguments
        int close = n.tok + 1;
        for (int depth = 0; close < int(t.tokens.size()); ++close) {
            const Tk kind = t.tokens[size_t(close)].kind;
            depth += kind == Tk::LParen ? 1 : kind == Tk::RParen ? -1 : 0;
            if (depth == 0)
                break;
        }
        for (int i = 0; i < int(n.kids.size()); ++i) {
            const int k = n.kids[size_t(i)];
            if (i == n.count) {
                copy(cursor, t.tokens[size_t(close)].begin);
                o += extra;
                cursor = t.tokens[size_t(close)].begin;
            }
            copy(cursor, t.begin(k));
            if (i < n.count)
                expr(k, wantOf(i));
            else if (node(k).type == N::Window)
                window(k);
            else
                expr(k, Want::Native);
            cursor = t.end(k);
        }
        if (int(n.kids.size()) <= n.count) {
            copy(cursor, t.tokens[size_t(close)].begin);
            o += extra;
            cursor = t.tokens[size_t(close)].begin;
        }
        copy(cursor, t.end(e));
    }

    bool anyKeyed(int e) const
    {
        const Node &n = node(e);
        for (int i = 0; i < n.count; ++i)
            if (typeOf(n.kids[size_t(i)]).number() && keyed(n.kids[size_t(i)]))
                return true;
        return false;
    }

    void call(int e, Want want)
    {
        const Node &n = node(e);
        const QString f = t.nameOf(n.tok);
        auto all = [](Want w) { return [w](int) { return w; }; };
        const bool distinct = n.flags & DistinctFlag;
        if (f == QLatin1String("KOVRA_PLUS") || f == QLatin1String("KOVRA_TIMES") || f == QLatin1String("KOVRA_MINUS")
            || f == QLatin1String("KOVRA_DIVIDED"))
            return writtenArithmetic(e, f);
        if (f == QLatin1String("SUM")) {
            if (a.shown[size_t(e)] && n.count == 1)
                return callAs(e, QStringLiteral("kovra_sum_r"), distinct ? QString() : QStringLiteral(", %1").arg(placesArg(n.kids[0])),
                              all(Want::Exact));
            return callAs(e, QString(), QString(), all(Want::Exact));
        }
        if (f == QLatin1String("AVG") && n.count == 1 && typeOf(n.kids[0]).kind != Kind::Double) {
            QString extra;
            if (!distinct)
                extra = QStringLiteral(", %1").arg(placesArg(n.kids[0])) + (a.shown[size_t(e)] ? QStringLiteral(", 1") : QString());
            return callAs(e, QStringLiteral("kovra_avg"), extra, all(Want::Exact));
        }
        if (f == QLatin1String("MIN") || f == QLatin1String("MAX")) {
            if (anyKeyed(e))
                return callAs(e, f == QLatin1String("MIN") ? QStringLiteral("kovra_min") : QStringLiteral("kovra_max"), QString(),
                              all(Want::Exact));
            return callAs(e, QString(), QString(), all(Want::Native));
        }
        if (f == QLatin1String("GREATEST") || f == QLatin1String("LEAST")) {
            if (anyKeyed(e))
                return callAs(e, f == QLatin1String("GREATEST") ? QStringLiteral("kovra_greatest") : QStringLiteral("kovra_least"),
                              QString(), all(Want::Exact));
            return callAs(e, QString(), QString(), all(Want::Exact));
        }
        if (f == QLatin1String("NULLIF") && n.count == 2) {
            const int x = n.kids[0], y = n.kids[1];
            if (typeOf(x).number() && (showsZeros(x) || showsZeros(y) || bigLiteral(x) || bigLiteral(y)))
                return callAs(e, QStringLiteral("kovra_nullif"), QString(), all(Want::Exact));
            return callAs(e, QString(), QString(), [want](int i) { return i == 0 ? want : Want::Native; });
        }
        if (f == QLatin1String("COALESCE") || f == QLatin1String("IFNULL"))
            return callAs(e, QString(), QString(), all(want));
        if (f == QLatin1String("IIF"))
            return callAs(e, QString(), QString(), [want](int i) { return i == 0 ? Want::Native : want; });
        if (f == QLatin1String("ROUND") || f == QLatin1String("TRUNC")) {
            const bool shown = a.shown[size_t(e)] && n.count == 2;
            if (shown)
                o += QStringLiteral("kovra_scaled(");
            callAs(e, QString(), QString(), [](int i) { return i == 0 ? Want::Exact : Want::Native; });
            if (shown) {
                o += QStringLiteral(", ");
                expr(n.kids[1], Want::Native);
                o += QLatin1Char(')');
            }
            return;
        }
        if (f == QLatin1String("ABS") || f == QLatin1String("SIGN"))
            return callAs(e, QString(), QString(), all(Want::Exact));
        if (f == QLatin1String("LEAD") || f == QLatin1String("LAG") || f == QLatin1String("FIRST_VALUE") || f == QLatin1String("LAST_VALUE")
            || f == QLatin1String("NTH_VALUE"))
            return callAs(e, QString(), QString(), [want](int i) { return i == 0 ? want : Want::Native; });
        callAs(e, QString(), QString(), all(Want::Native));
    }

    // kovra_plus(...), kovra_minus(...), kovra_times(...), kovra_divided(a, b)
    // written in the statement: the reckonings they are.
    void writtenArithmetic(int e, const QString &f)
    {
        const Node &n = node(e);
        const Type &ty = typeOf(e);
        const bool reckoned = ty.kind == Kind::Numeric || ty.kind == Kind::Dynamic;
        const bool shown = a.shown[size_t(e)];
        std::vector<int> operands(n.kids.begin(), n.kids.begin() + n.count);
        if (!reckoned || operands.empty() || (n.flags & (FilterFlag | WindowFlag))) {
            callAs(e, QString(), QString(), [](int) { return Want::Exact; });
            return;
        }
        if (f == QLatin1String("KOVRA_DIVIDED") && operands.size() == 2)
            return quotient(e, operands[0], operands[1], true);
        if (f == QLatin1String("KOVRA_TIMES") && shown)
            return product(operands, true);
        if ((f == QLatin1String("KOVRA_PLUS") || (f == QLatin1String("KOVRA_MINUS") && operands.size() == 2)) && shown) {
            std::vector<std::pair<int, bool>> terms;
            for (size_t i = 0; i < operands.size(); ++i)
                terms.emplace_back(operands[i], f == QLatin1String("KOVRA_MINUS") && i == 1);
            return sum(terms, true);
        }
        callAs(e, QString(), QString(), [](int) { return Want::Exact; });
    }
};

} // namespace

void emit(const Tree &tree, const Analysis &analysis, Emitted &out)
{
    out = Emitted();
    Emitter(tree, analysis, out).run();
}

} // namespace kovra::db::reckon
