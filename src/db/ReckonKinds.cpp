/*
 * Works out, for the expressions of a parsed statement, what kind of value each gives and whether
 * its decimal places are fixed, shown by the value itself or only worked out at run time. A walk
 * goes from the statements down through SELECTs, sources and expressions; names are resolved
 * through a chain of scopes and WITH environments, and a node's type is derived from those of its
 * operands, which must therefore be visited first. The results go into arrays of the Analysis
 * indexed by node number. Where a division or an average takes an operand with worked-out places,
 * a second descent from that operand marks the nodes that have to supply them, crossing into
 * subqueries and WITH tables through their derived columns.
 */
#include "db/ReckonKinds.h"

#include "core/Decimal.h"

#include <QHash>
#include <QRegularExpression>

namespace kovra::db::reckon {

// Tests the declared type by the words it contains, and the order decides: INT is looked for
// first, so a column declared POINT counts as Integer, and one declared REAL TEXT as Text.
ColumnKind columnKind(const QString &name, const QString &declared)
{
    ColumnKind c;
    // Lookups compare names with plain equality, so the name is kept in upper case for them, while
    // declared holds the spelling as it was given.
    c.name = name.toUpper();
    c.declared = name;
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT"))) {
        c.type = {Kind::Integer, Scale::Fixed, 0, false};
    } else if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT"))) {
        c.type = {Kind::Text, Scale::Fixed, 0, false};
    } else if (t.contains(QLatin1String("BLOB")) || t.trimmed().isEmpty()) {
        // No declared type at all leaves the kind to the stored values; only a type that says BLOB
        // is a Blob.
        c.type = {t.trimmed().isEmpty() ? Kind::Dynamic : Kind::Blob, Scale::Shown, 0, false};
    } else if (t.contains(QLatin1String("REAL"))) {
        // REAL(precision, places): a number column of the file's write rule
        static const QRegularExpression digits(QStringLiteral(R"(\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))"));
        c.real = true;
        // REAL(15,2) gives places 2 and whole 13, the digits left before the point; REAL(10) gives
        // places 0 and whole 10.
        if (const auto m = digits.match(t); m.hasMatch()) {
            c.places = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
            c.whole = m.captured(1).toInt() - c.places;
            c.type = {Kind::Numeric, Scale::Fixed, c.places, false};
        } else {
            // A bare REAL is still marked real, but no places are known beforehand: each value
            // shows its own.
            c.type = {Kind::Numeric, Scale::Shown, 0, false};
        }
    } else if (t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB"))) {
        c.type = {Kind::Double, Scale::Shown, 0, false};
    } else {
        // Whatever matched nothing above lands here, DECIMAL(10,2) and DATE included; places in
        // brackets are read for REAL only.
        c.type = {Kind::Dynamic, Scale::Shown, 0, false};
    }
    return c;
}

namespace {

Type fixed(Kind k, int places = 0, bool digits = false) { return {k, Scale::Fixed, places, digits}; }
Type integerType() { return fixed(Kind::Integer); }
Type textType() { return fixed(Kind::Text); }

// NULL counts as integral so that NULL + 1 is typed as a reckoning of whole numbers and not left
// open.
bool integral(const Type &t) { return t.kind == Kind::Integer || t.kind == Kind::Null; }

// The kind of a reckoning of two operands, as the server types it: a double
// makes it one of doubles, a decimal one of decimals; whole numbers stay
// whole; a text or a bound value leaves it to the values.
Kind arithmeticKind(const Type &a, const Type &b)
{
    // The tests run from the strongest kind to the weakest, so a double beside a decimal gives
    // Double, and a decimal beside a text or a bound value gives Numeric.
    if (a.kind == Kind::Double || b.kind == Kind::Double)
        return Kind::Double;
    if (a.kind == Kind::Numeric || b.kind == Kind::Numeric)
        return Kind::Numeric;
    if (integral(a) && integral(b))
        return a.kind == Kind::Null && b.kind == Kind::Null ? Kind::Null : Kind::Integer;
    if (a.kind == Kind::Text || b.kind == Kind::Text || a.kind == Kind::Blob || b.kind == Kind::Blob) {
        // a text beside a whole number or a text: the engine's own reckoning
        if ((a.kind == Kind::Dynamic) || (b.kind == Kind::Dynamic))
            return Kind::Dynamic;
        // Text as the kind of a reckoning is a signal, not a result: arithmetic2 turns it into a
        // Type() with nothing known.
        return Kind::Text;
    }
    return Kind::Dynamic;
}

// One kind for values that stand in each other's place (the results of a
// CASE, COALESCE's arguments, the arms of a compound).
Type unify(const std::vector<Type> &types)
{
    // An empty list, or one of NULLs alone, leaves this Null type as the answer, since NULLs below
    // add nothing but their digits mark.
    Type out{Kind::Null, Scale::Fixed, 0, false};
    bool first = true;
    for (const Type &t : types) {
        out.digits = out.digits || t.digits;
        if (t.kind == Kind::Null)
            continue;
        if (first) {
            // Taking over the first real type would overwrite the digits mark gathered so far,
            // from this type and from NULLs before it, so it is saved and put back.
            const bool d = out.digits;
            out = t;
            out.digits = d;
            first = false;
            continue;
        }
        // Double wins over any other kind, even a text. A decimal wins only over another number;
        // every other mixture is left to the values as Dynamic.
        if (out.kind != t.kind) {
            if (out.kind == Kind::Double || t.kind == Kind::Double)
                out.kind = Kind::Double;
            else if ((out.kind == Kind::Numeric || t.kind == Kind::Numeric) && t.number() && out.number())
                out.kind = Kind::Numeric;
            else if (out.number() && t.number())
                out.kind = Kind::Dynamic;
            else
                out.kind = Kind::Dynamic;
        }
        // Places 2 beside places 0 cannot be stated as one fixed scale, so the result becomes
        // Worked. Only when both sides are Shown does it stay Shown. The places field keeps the
        // first type's number and means nothing once the scale is no longer Fixed.
        if (out.scale != t.scale || out.places != t.places)
            out.scale = out.scale == Scale::Shown && t.scale == Scale::Shown ? Scale::Shown : Scale::Worked;
    }
    return out;
}

// Gives an empty string for nodes that are not calls, so a CASE or a CAST can be passed and
// matches none of the function names.
QString upperName(const Tree &t, int node) { return t.nodes[size_t(node)].type == N::Call ? t.nameOf(t.nodes[size_t(node)].tok) : QString(); }

// The value of a whole number written in the statement (ROUND's places).
bool literalInt(const Tree &t, int node, int &out)
{
    // Accepts a number with at most one sign before it, so -2 is read but (2) is not. On failure
    // out is left untouched, and the ROUND case in knownCall relies on that for its default of 0.
    const Node *n = &t.nodes[size_t(node)];
    bool negative = false;
    if (n->type == N::Unary && (n->op == OpNeg || n->op == OpPos)) {
        negative = n->op == OpNeg;
        n = &t.nodes[size_t(n->kids[0])];
    }
    if (n->type != N::Literal || t.tokens[size_t(n->tok)].kind != Tk::Number)
        return false;
    bool ok = false;
    const int v = t.tokenText(n->tok).toInt(&ok);
    if (!ok)
        return false;
    out = negative ? -v : v;
    return true;
}

// Walks the tree once per statement and writes what it finds into the Analysis. Scopes and WITH
// environments live on the stack of the methods that open them and are linked by plain pointers,
// so nothing that outlasts the walk may keep a pointer to one.
class Analyzer {
public:
    Analyzer(const Tree &tree, Catalog &catalog, Analysis &out) : t(tree), cat(catalog), a(out)
    {
        // Everything below is indexed by node number without a bounds check, so the arrays take
        // the tree's full size up front. -1 and null stand for nothing recorded.
        const size_t n = t.nodes.size();
        a.type.assign(n, Type());
        a.shown.assign(n, 0);
        a.scaledTo.assign(n, -1);
        a.derived.assign(n, nullptr);
        a.column.assign(n, nullptr);
        a.ordered.assign(n, -1);
        a.written.assign(n, nullptr);
        a.insertOf.assign(n, -1);
        a.selectOf.assign(n, -1);
    }

    void run()
    {
        for (const int s : t.statements)
            statement(s);
    }

private:
    const Tree &t;
    Catalog &cat;
    Analysis &a;

    // A column of a real table carries its declared kind, one of a subquery or WITH table its
    // derived column. column() copies both to the node that names it, which is how needScale later
    // finds its way into the subquery.
    struct ColumnView {
        QString name;
        Type type;
        const ColumnKind *declared = nullptr;
        DerivedColumn *derived = nullptr;
    };
    struct SourceView {
        QString name;   // alias, else the table's name
        QString schema; // a table's
        std::vector<ColumnView> columns;
        bool opaque = false; // columns not known
        // Set for the catalogue's tables and for the target of a write, even an unknown one;
        // column() accepts ROWID and its other names only where such a source is present.
        bool table = false;
    };
    struct Alias {
        QString name;
        int expr;
    };
    // A name is looked for in the innermost scope first and then along outer, which lets a
    // correlated subquery see the columns of the SELECT around it.
    struct Scope {
        const Scope *outer = nullptr;
        std::vector<SourceView> sources;
        std::vector<Alias> aliases; // the results' names of the SELECT
    };
    struct CteView {
        QString name;
        std::vector<DerivedColumn *> columns;
    };
    // A result of one arm: its name and expression (-1 where a * gives a
    // column of a table the catalogue does not know), and for VALUES the
    // same column's expressions of the rows after the first.
    struct ArmItem {
        QString name;
        int expr = -1;
        std::vector<int> more;
    };
    // One WITH clause's tables, linked to those of the clauses around it. findCte walks this
    // chain, so an inner name hides an outer one.
    struct CteEnv {
        const CteEnv *outer = nullptr;
        std::vector<CteView> ctes;
    };

    const Node &node(int id) const { return t.nodes[size_t(id)]; }
    Type &typeOf(int id) { return a.type[size_t(id)]; }

    // -- statements

    void statement(int s)
    {
        const Node &n = node(s);
        switch (n.type) {
        case N::Select: select(s, nullptr, nullptr); break;
        case N::Insert: insert(s); break;
        case N::Update: update(s); break;
        case N::Delete: remove(s); break;
        // The explained statement is analysed as if it stood alone.
        case N::Explain: statement(n.kids[0]); break;
        default:
            // The flag is never cleared again, so one such statement marks the whole text.
            a.schemaChange = a.schemaChange || changesTables(n);
            break;
        }
    }

    // Whether a statement kept as it is changes what tables (views) there
    // are or their columns: an index or a trigger changes none.
    bool changesTables(const Node &n) const
    {
        int k = n.first;
        // Past the statement's last token this gives KwNone, which ends the loop below without a
        // further bounds check.
        const auto kw = [&](int i) { return i < n.last ? t.tokens[size_t(i)].kw : KwNone; };
        switch (kw(k)) {
        case KwAlter: case KwAttach: case KwDetach:
            return true;
        case KwCreate:
        case KwDrop:
            ++k;
            while (kw(k) == KwTemp || kw(k) == KwTemporary || kw(k) == KwUnique)
                ++k;
            // CREATE TEMP TABLE skips TEMP, meets TABLE and gives true; CREATE UNIQUE INDEX skips
            // UNIQUE, meets INDEX and gives false.
            return kw(k) != KwIndex && kw(k) != KwTrigger;
        default:
            return false;
        }
    }

    // Registers the tables of a WITH one by one, so that a later one can read from an earlier one,
    // and returns the environment to use for the statement itself. The caller owns into and must
    // keep it alive while that statement is walked.
    const CteEnv *with(int w, const Scope *outer, const CteEnv *env, CteEnv &into)
    {
        into.outer = env;
        // The mark belongs to the whole WITH, so all of its tables take the recursive path,
        // including those that never name themselves.
        const bool recursive = node(w).flags & RecursiveFlag;
        for (const int c : node(w).kids) {
            const Node &cte = node(c);
            CteView v;
            v.name = t.nameOf(cte.tok);
            // The later arms read from the table's own name, so its columns must exist before they
            // are walked. The first arm is therefore walked twice: here for its columns, then
            // again within the full select.
            if (recursive) {
                // its own name first, of the columns its first arm gives
                std::vector<DerivedColumn *> cols = armColumns(t.select(cte.kids[0]).arms.front(), outer, &into);
                nameColumns(cte, cols);
                v.columns = cols;
                into.ctes.push_back(v);
                const std::vector<DerivedColumn *> full = select(cte.kids[0], outer, &into);
                // Column nodes in the recursive arm already point at the objects in cols, so these
                // are filled in place with the kinds, items and keep mark of the whole compound;
                // putting full in their stead would leave those nodes with the first arm's view.
                for (size_t i = 0; i < cols.size() && i < full.size(); ++i) {
                    cols[i]->type = full[i]->type;
                    cols[i]->items = full[i]->items;
                    cols[i]->keep = full[i]->keep;
                }
                continue;
            }
            // The name is added only after its body has been walked, so the same name used inside
            // the body means an outer WITH table or a table of the catalogue.
            v.columns = select(cte.kids[0], outer, &into);
            nameColumns(cte, v.columns);
            into.ctes.push_back(v);
        }
        return &into;
    }

    void nameColumns(const Node &cte, std::vector<DerivedColumn *> &cols)
    {
        // Names are matched by position; names or columns left over on either side are ignored.
        for (size_t i = 0; i < cte.names.size() && i < cols.size(); ++i)
            cols[i]->name = t.nameOf(cte.names[i]);
    }

    // The columns of a Select's first arm alone (a recursive WITH's own).
    std::vector<DerivedColumn *> armColumns(int arm, const Scope *outer, const CteEnv *env)
    {
        std::vector<ArmItem> results;
        Scope scope;
        core(arm, outer, env, scope, results);
        std::vector<DerivedColumn *> out;
        for (const ArmItem &r : results) {
            a.derivedColumns.push_back(DerivedColumn{r.name, r.expr >= 0 ? typeOf(r.expr) : Type(), {}, false, false});
            // Pointers to these elements are handed out while more are still being appended, so
            // the container must keep its elements in place as it grows.
            out.push_back(&a.derivedColumns.back());
        }
        return out;
    }

    // A SELECT, compound or not: its columns.
    std::vector<DerivedColumn *> select(int s, const Scope *outer, const CteEnv *env)
    {
        // The order matters: the WITH tables first, since the arms read them, then the arms, then
        // their common columns, and last ORDER BY, which refers to those columns.
        const SelectParts &p = t.select(s);
        CteEnv own;
        if (p.with >= 0)
            env = with(p.with, outer, env, own);
        std::vector<std::vector<ArmItem>> arms;
        // Kept beyond the loop because the ORDER BY of a SELECT with a single arm may use the
        // columns of its FROM, not just its results.
        Scope first;
        for (size_t i = 0; i < p.arms.size(); ++i) {
            Scope scope;
            arms.emplace_back();
            core(p.arms[i], outer, env, i == 0 ? first : scope, arms.back());
        }
        // a set that compares its rows (DISTINCT, UNION ...) keeps their values as they are
        bool dedups = node(p.arms.front()).flags & DistinctFlag;
        // An arm after the first that does not say ALL compares rows with those before it, and so
        // does a DISTINCT in any arm.
        for (size_t i = 1; i < p.arms.size(); ++i)
            dedups = dedups || !(node(p.arms[i]).flags & AllFlag) || (node(p.arms[i]).flags & DistinctFlag);
        // the columns, of one kind across the arms
        std::vector<DerivedColumn *> cols;
        for (size_t k = 0; k < arms.front().size(); ++k) {
            DerivedColumn d;
            d.name = arms.front()[k].name;
            // showDerived stops at a column with this mark, so nothing inside a comparing set is
            // given other places on behalf of a division outside it.
            d.keep = dedups;
            std::vector<Type> types;
            for (const std::vector<ArmItem> &arm : arms) {
                if (k >= arm.size())
                    continue;
                // The items of all arms and all VALUES rows go into one flat list. For VALUES (1,
                // 2.5), (3, 4) the second column holds 2.5 and 4, which unify to a decimal with
                // Worked places.
                d.items.push_back(arm[k].expr);
                d.items.insert(d.items.end(), arm[k].more.begin(), arm[k].more.end());
            }
            // An item of -1 has no expression to ask, so it takes part as a Type() with nothing
            // known.
            for (const int item : d.items)
                types.push_back(item >= 0 ? typeOf(item) : Type());
            d.type = unify(types);
            a.derivedColumns.push_back(d);
            cols.push_back(&a.derivedColumns.back());
        }
        // A compound has no single FROM to look names up in, so it passes no scope and its terms
        // can only match results.
        for (const int term : p.order)
            orderTerm(term, p.arms.size() == 1 ? &first : nullptr, arms.front(), cols);
        // LIMIT and OFFSET are resolved in the surrounding scope, as the SELECT's own columns have
        // no value there.
        for (const int e : p.limit)
            expr(e, outer, env);
        // The number is taken after the arms are walked, since nested SELECTs have appended their
        // own columns by then. needScale uses it to get from a subquery node to its first column.
        // A SELECT walked twice keeps its latest entry.
        a.selectOf[size_t(s)] = int(a.selectColumns.size());
        a.selectColumns.push_back(cols);
        return cols;
    }

    // An ORDER BY term: a result by its number, its name or (of a compound)
    // its expression as written, else an expression of the SELECT's own.
    void orderTerm(int term, const Scope *scope, const std::vector<ArmItem> &results, const std::vector<DerivedColumn *> &cols)
    {
        const int e = node(term).kids[0];
        int index = -1;
        const Node &x = node(e);
        if (x.type == N::Literal && t.tokens[size_t(x.tok)].kind == Tk::Number) {
            bool ok = false;
            const int k = t.tokenText(x.tok).toInt(&ok);
            // ORDER BY 2 gives index 1. A number outside the results, such as 5 with two columns,
            // leaves index at -1 and is then treated like any other expression.
            if (ok && k >= 1 && k <= int(results.size()))
                index = k - 1;
        } else if (x.type == N::Column && x.names.size() == 1) {
            const QString name = t.nameOf(x.names[0]);
            // The first result of that name wins when several share it.
            for (size_t i = 0; i < results.size(); ++i)
                if (results[i].name == name) {
                    index = int(i);
                    break;
                }
        }
        // The texts are compared as written apart from case, so a+b matches A+B but not a + b.
        if (index < 0 && scope == nullptr) {
            const QStringView text = t.source(e);
            for (size_t i = 0; i < results.size(); ++i)
                if (results[i].expr >= 0 && t.source(results[i].expr).compare(text, Qt::CaseInsensitive) == 0) {
                    index = int(i);
                    break;
                }
        }
        if (index >= 0) {
            a.ordered[size_t(term)] = index;
            typeOf(term) = cols[size_t(index)]->type;
            typeOf(e) = typeOf(term);
            // The expression is still walked so that its own nodes get their entries. This may
            // change the type of e but not of the term: for ORDER BY 2 the literal becomes
            // Integer, while the term keeps the type of the second result.
            if (scope)
                expr(e, scope, nullptr);
            return;
        }
        typeOf(term) = scope ? expr(e, scope, nullptr) : Type();
    }

    // One SELECT or VALUES: its results.
    void core(int c, const Scope *outer, const CteEnv *env, Scope &scope, std::vector<ArmItem> &results)
    {
        // The FROM is walked before anything else because all other clauses name its columns, and
        // the results before WHERE and the rest because those may use a result's alias.
        const Node &n = node(c);
        const CoreParts &p = t.core(c);
        // A VALUES has no sources, so its expressions see only the surrounding scope. The first
        // row makes the results, named COLUMN1, COLUMN2 and so on; later rows add their
        // expressions to the same columns, and any beyond the first row's width are typed but not
        // recorded.
        if (n.flags & ValuesFlag) {
            for (const int row : p.results) {
                const Node &r = node(row);
                for (size_t k = 0; k < r.kids.size(); ++k) {
                    expr(r.kids[k], outer, env);
                    if (row == p.results.front())
                        results.push_back({QStringLiteral("COLUMN%1").arg(k + 1), r.kids[k], {}});
                    else if (k < results.size())
                        results[k].more.push_back(r.kids[k]);
                }
            }
            return;
        }
        scope.outer = outer;
        if (p.from >= 0)
            from(p.from, scope, outer, env);
        for (const int r : p.results) {
            const Node &res = node(r);
            if (res.flags & StarResult) {
                star(res, scope, results);
                continue;
            }
            const int e = res.kids[0];
            expr(e, &scope, env);
            // The name comes from AS if there is one, else from the last part of a plain column
            // name (t.price gives the name of price), else from the expression's own text in upper
            // case.
            QString name;
            if (res.tok >= 0)
                name = t.nameOf(res.tok);
            else if (node(e).type == N::Column)
                name = t.nameOf(node(e).names.back());
            else
                name = t.source(e).toString().toUpper();
            results.push_back({name, e, {}});
            // An alias is added only after its expression has been typed, because column() reads
            // that type back; a later result can thus refer to it. Names not given by AS are not
            // aliases.
            if (res.tok >= 0)
                scope.aliases.push_back({name, e});
        }
        if (p.where >= 0)
            expr(p.where, &scope, env);
        for (const int g : p.group)
            expr(g, &scope, env);
        if (p.having >= 0)
            expr(p.having, &scope, env);
        for (const int w : p.windows)
            expr(w, &scope, env);
    }

    // With t.* only the sources of that name give columns. An unknown source gives one nameless
    // place holder, however many columns it really has. A real table's column has no expression in
    // the statement, so it goes out as -1.
    void star(const Node &res, const Scope &scope, std::vector<ArmItem> &results)
    {
        const QString only = res.names.empty() ? QString() : t.nameOf(res.names[0]);
        for (const SourceView &s : scope.sources) {
            if (!only.isEmpty() && s.name != only)
                continue;
            if (s.opaque) {
                results.push_back({QString(), -1, {}});
                continue;
            }
            // a derived column's kind goes with it (its first arm's expression)
            for (const ColumnView &c : s.columns)
                results.push_back({c.name, c.derived && !c.derived->items.empty() ? c.derived->items.front() : -1, {}});
        }
    }

    // Sources are added from left to right, so the ON of a join sees the tables before it and its
    // own, but none that follow.
    void from(int f, Scope &scope, const Scope *outer, const CteEnv *env)
    {
        for (const int s : node(f).kids)
            source(s, scope, outer, env);
    }

    void source(int s, Scope &scope, const Scope *outer, const CteEnv *env)
    {
        const SourceParts &p = t.sourceOf(s);
        SourceView v;
        // A subquery in FROM is given the outer scope and not this one, so it cannot see the
        // tables beside it. Without an alias its name is empty, and only unqualified column names
        // reach it.
        if (p.select >= 0) {
            for (DerivedColumn *d : select(p.select, outer, env))
                v.columns.push_back({d->name, d->type, nullptr, d});
            v.name = p.aliasTok >= 0 ? t.nameOf(p.aliasTok) : QString();
        } else if (p.from >= 0) {
            // joins in brackets: their tables, or, named, one table of all their columns
            Scope inner;
            // The tables in the brackets are gathered apart first, since only the alias decides
            // whether they stay separate tables or melt into one.
            inner.outer = outer;
            from(p.from, inner, outer, env);
            // Without an alias the tables keep their own names and move into the surrounding
            // scope; this must happen before the ON is walked, as it names them.
            if (p.aliasTok < 0) {
                for (SourceView &x : inner.sources)
                    scope.sources.push_back(std::move(x));
                if (p.on >= 0)
                    expr(p.on, &scope, env);
                return;
            }
            v.name = t.nameOf(p.aliasTok);
            for (const SourceView &x : inner.sources)
                v.columns.insert(v.columns.end(), x.columns.begin(), x.columns.end());
        } else {
            const QString table = t.nameOf(p.nameTok);
            const QString schema = p.schemaTok >= 0 ? t.nameOf(p.schemaTok) : QString();
            v.name = p.aliasTok >= 0 ? t.nameOf(p.aliasTok) : table;
            // The arguments of a table function may refer to tables to its left, hence the scope
            // so far. Its columns are not known, yet unknownTable stays unset, as the catalogue is
            // never asked for it.
            if (!p.args.empty() || t.tokenText(p.nameTok).startsWith(QLatin1String("pragma_"), Qt::CaseInsensitive)) {
                for (const int e : p.args)
                    expr(e, &scope, env);
                v.opaque = true; // a table's function
            } else if (const CteView *cte = schema.isEmpty() ? findCte(env, table) : nullptr) {
                // A WITH table hides a table of the same name in the catalogue, but only where no
                // schema is written before the name.
                for (DerivedColumn *d : cte->columns)
                    v.columns.push_back({d->name, d->type, nullptr, d});
            } else if (const TableKinds *k = cat.table(schema, table)) {
                // The schema is the one the catalogue found the table in, even if none was
                // written, so that column() can check a name of three parts against it.
                v.table = true;
                v.schema = k->schema;
                for (const ColumnKind &c : k->columns)
                    v.columns.push_back({c.name, c.type, &c, nullptr});
            } else {
                v.opaque = true;
                a.unknownTable = true;
            }
        }
        // Added before the ON is walked, because that condition usually names this very table. The
        // source is moved from, so v must not be used afterwards.
        scope.sources.push_back(std::move(v));
        if (p.on >= 0)
            expr(p.on, &scope, env);
    }

    // Within one WITH the latest table of a name is found first. The pointer leads into a vector
    // that grows while the WITH is being read, so it is good only until the next table is added.
    const CteView *findCte(const CteEnv *env, const QString &name) const
    {
        for (; env; env = env->outer)
            for (auto it = env->ctes.rbegin(); it != env->ctes.rend(); ++it)
                if (it->name == name)
                    return &*it;
        return nullptr;
    }

    // -- writes

    const TableKinds *targetOf(const WriteParts &w)
    {
        // Null for a table the catalogue does not know; the callers go on regardless and type what
        // they can. The column kinds recorded from it are pointers into the catalogue's table,
        // which must stay in place for as long as the Analysis is read.
        const QString schema = w.schemaTok >= 0 ? t.nameOf(w.schemaTok) : QString();
        const TableKinds *k = cat.table(schema, t.nameOf(w.nameTok));
        if (!k)
            a.unknownTable = true;
        return k;
    }

    // An unknown table still gives a source of that name, marked opaque, so that names qualified
    // with it stop there rather than being looked for further out.
    static SourceView tableView(const TableKinds *k, const QString &name)
    {
        SourceView v;
        v.name = name;
        v.table = true;
        if (!k) {
            v.opaque = true;
            return v;
        }
        v.schema = k->schema;
        for (const ColumnKind &c : k->columns)
            v.columns.push_back({c.name, c.type, &c, nullptr});
        return v;
    }

    static const ColumnKind *columnOf(const TableKinds *k, const QString &name)
    {
        if (!k)
            return nullptr;
        for (const ColumnKind &c : k->columns)
            if (c.name == name)
                return &c;
        return nullptr;
    }

    // Settles the target columns first, then walks the source of the rows, and only then ties each
    // written expression to its column by position.
    void insert(int s)
    {
        const WriteParts &w = t.write(s);
        CteEnv own;
        const CteEnv *env = w.with >= 0 ? with(w.with, nullptr, nullptr, own) : nullptr;
        const TableKinds *k = targetOf(w);
        std::vector<const ColumnKind *> targets;
        if (!w.columns.empty()) {
            // A column that is not found is kept as null, so the ones after it stay at their
            // positions.
            for (const int c : w.columns)
                targets.push_back(columnOf(k, t.nameOf(c)));
        } else if (k) {
            // Without a column list the values go to all columns in the table's order. If the
            // table is unknown as well, the list stays empty and no expression is tied to a
            // column.
            for (const ColumnKind &c : k->columns)
                targets.push_back(&c);
        }
        a.insertOf[size_t(s)] = int(a.insertTargets.size());
        a.insertTargets.push_back(targets);
        if (w.select >= 0) {
            select(w.select, nullptr, env);
            const SelectParts &p = t.select(w.select);
            // Each arm of a compound writes to the same columns: in INSERT INTO t (a, b) SELECT x,
            // y UNION ALL SELECT z, 0 both x and z are written to a.
            for (const int arm : p.arms) {
                const CoreParts &c = t.core(arm);
                const bool values = node(arm).flags & ValuesFlag;
                for (const int r : c.results) {
                    const Node &res = node(r);
                    if (values) {
                        for (size_t i = 0; i < res.kids.size() && i < targets.size(); ++i)
                            a.written[size_t(res.kids[i])] = targets[i];
                    }
                }
                if (!values)
                    for (size_t i = 0; i < c.results.size() && i < targets.size(); ++i)
                        if (!(node(c.results[i]).flags & StarResult))
                            a.written[size_t(node(c.results[i]).kids[0])] = targets[i];
            }
        }
        // The conflict clauses see the target row and the row that was refused, under the name
        // EXCLUDED. The target comes first, so a column without a table before it means the stored
        // row. The tables of the inserted SELECT are not visible here.
        Scope scope;
        scope.sources.push_back(tableView(k, w.aliasTok >= 0 ? t.nameOf(w.aliasTok) : t.nameOf(w.nameTok)));
        scope.sources.push_back(tableView(k, QStringLiteral("EXCLUDED")));
        for (const int u : w.upserts) {
            const UpsertParts &up = t.upsert(u);
            for (const int e : up.target)
                expr(node(e).kids[0], &scope, env);
            if (up.targetWhere >= 0)
                expr(up.targetWhere, &scope, env);
            for (const int as : up.assigns)
                assign(as, k, scope, env);
            if (up.where >= 0)
                expr(up.where, &scope, env);
        }
        if (w.returning >= 0)
            returning(w.returning, scope, env);
    }

    // The value is typed in the scope of the whole statement, then each expression in it that ends
    // up in a column is tied to that column.
    void assign(int as, const TableKinds *k, const Scope &scope, const CteEnv *env)
    {
        const Node &n = node(as);
        const int value = n.kids[0];
        expr(value, &scope, env);
        if (n.names.size() == 1) {
            a.written[size_t(value)] = columnOf(k, t.nameOf(n.names[0]));
            return;
        }
        // (a, b) = (x, y) or (SELECT x, y ...)
        const Node &v = node(value);
        // In (a, b) = (1, x) the 1 is tied to a and the x to b; surplus names or values are passed
        // over.
        if (v.type == N::Row) {
            for (size_t i = 0; i < v.kids.size() && i < n.names.size(); ++i)
                a.written[size_t(v.kids[i])] = columnOf(k, t.nameOf(n.names[i]));
        } else if (v.type == N::Subquery) {
            const SelectParts &p = t.select(v.kids[0]);
            for (const int arm : p.arms) {
                const CoreParts &c = t.core(arm);
                for (size_t i = 0; i < c.results.size() && i < n.names.size(); ++i)
                    if (!(node(c.results[i]).flags & StarResult) && !(node(arm).flags & ValuesFlag))
                        a.written[size_t(node(c.results[i]).kids[0])] = columnOf(k, t.nameOf(n.names[i]));
            }
            // insertOf is used here for the assignment's node as well, so the full list of target
            // columns of a row assigned from a subquery can be found in the same way as that of an
            // INSERT.
            a.insertOf[size_t(as)] = int(a.insertTargets.size());
            std::vector<const ColumnKind *> targets;
            for (const int name : n.names)
                targets.push_back(columnOf(k, t.nameOf(name)));
            a.insertTargets.push_back(targets);
        }
    }

    void returning(int r, const Scope &scope, const CteEnv *env)
    {
        for (const int res : node(r).kids)
            if (!(node(res).flags & StarResult))
                expr(node(res).kids[0], &scope, env);
    }

    void update(int s)
    {
        const WriteParts &w = t.write(s);
        CteEnv own;
        const CteEnv *env = w.with >= 0 ? with(w.with, nullptr, nullptr, own) : nullptr;
        const TableKinds *k = targetOf(w);
        Scope scope;
        // An alias takes the place of the table's name, which then no longer finds it. The target
        // comes before the tables of FROM, so it wins for a column name both have.
        scope.sources.push_back(tableView(k, w.aliasTok >= 0 ? t.nameOf(w.aliasTok) : t.nameOf(w.nameTok)));
        if (w.from >= 0)
            from(w.from, scope, nullptr, env);
        for (const int as : w.assigns)
            assign(as, k, scope, env);
        if (w.where >= 0)
            expr(w.where, &scope, env);
        if (w.returning >= 0)
            returning(w.returning, scope, env);
    }

    void remove(int s)
    {
        const WriteParts &w = t.write(s);
        CteEnv own;
        const CteEnv *env = w.with >= 0 ? with(w.with, nullptr, nullptr, own) : nullptr;
        const TableKinds *k = targetOf(w);
        Scope scope;
        scope.sources.push_back(tableView(k, w.aliasTok >= 0 ? t.nameOf(w.aliasTok) : t.nameOf(w.nameTok)));
        if (w.where >= 0)
            expr(w.where, &scope, env);
        if (w.returning >= 0)
            returning(w.returning, scope, env);
    }

    // -- expressions

    Type expr(int e, const Scope *scope, const CteEnv *env)
    {
        // Storing the type here, for whatever node was asked, is what lets arithmetic, caseOf and
        // needScale read the types of operands afterwards. Expressions should be walked through
        // this method and not through exprType directly.
        const Type ty = exprType(e, scope, env);
        typeOf(e) = ty;
        return ty;
    }

    Type exprType(int e, const Scope *scope, const CteEnv *env)
    {
        const Node &n = node(e);
        switch (n.type) {
        case N::Literal: return literal(n);
        // A bound value is known only when the statement runs, so its kind stays open and its
        // places are those the value shows.
        case N::Param: return Type{Kind::Dynamic, Scale::Shown, 0, false};
        case N::Column: return column(e, scope);
        case N::Unary: return unary(n, scope, env);
        case N::Binary: return binary(e, scope, env);
        case N::Between:
        case N::Postfix:
            // The answer is a truth value whatever the operands are, but they are walked all the
            // same so that the columns and calls in them get their entries.
            for (const int k : n.kids)
                expr(k, scope, env);
            return integerType();
        case N::In:
            // The right side may be a list or a SELECT; the SELECT gets the current scope, since
            // it may be correlated.
            for (const int k : n.kids)
                if (node(k).type == N::Select)
                    select(k, scope, env);
                else
                    expr(k, scope, env);
            return integerType();
        case N::Collate:
        case N::Paren: return expr(n.kids[0], scope, env);
        case N::Row:
            for (const int k : n.kids)
                expr(k, scope, env);
            return Type();
        case N::Subquery: {
            // Used as a value, a subquery gives its first column.
            const std::vector<DerivedColumn *> cols = select(n.kids[0], scope, env);
            return cols.empty() ? Type() : cols.front()->type;
        }
        case N::Exists: select(n.kids[0], scope, env); return integerType();
        case N::Case: return caseOf(e, scope, env);
        case N::Cast: return cast(n, scope, env);
        case N::Call: return call(e, scope, env);
        case N::Window:
        case N::Term:
            for (const int k : n.kids)
                expr(k, scope, env);
            return Type();
        case N::Raise: return Type();
        default: return Type();
        }
    }

    Type literal(const Node &n) const
    {
        const Token &x = t.tokens[size_t(n.tok)];
        switch (x.kind) {
        case Tk::String: return textType();
        case Tk::Blob: return fixed(Kind::Blob);
        case Tk::Number: break;
        // Of the literals that are neither strings, blobs nor numbers, NULL has its own kind and
        // the rest count as texts.
        default: return x.kw == KwNull ? Type{Kind::Null, Scale::Fixed, 0, false} : textType();
        }
        const QStringView text = t.tokenText(n.tok);
        if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            return integerType();
        const bool decimal = text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('e')) || text.contains(QLatin1Char('E'));
        if (!decimal) {
            // 9223372036854775807 still fits and is an Integer; 9223372036854775808 does not and
            // becomes a decimal without places whose exact digits matter.
            bool ok = false;
            (void)text.toLongLong(&ok);
            if (ok)
                return integerType();
            return fixed(Kind::Numeric, 0, true); // past 64 bits: its digits
        }
        // the places as written, an exponent taken into them
        int places = 0;
        const auto point = text.indexOf(QLatin1Char('.'));
        auto e = text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
        const auto mantissaEnd = e < 0 ? text.size() : e;
        if (point >= 0)
            places = int(mantissaEnd - point - 1);
        // 1.25e1 has two places less one, so 1, as in 12.5; 1e-3 has none plus three, so 3; 5e2
        // comes to -2 and is raised to 0 below.
        if (e >= 0)
            places -= text.mid(e + 1).toInt();
        places = std::max(places, 0);
        const auto d = Decimal::parse(text.left(mantissaEnd));
        // A number counts as held by a double only if it is written without an exponent and both
        // its digits and its places fit; otherwise the digits mark is set.
        const bool held = e < 0 && d && d->heldByDouble() && places <= Decimal::kDoublePlaces;
        return fixed(Kind::Numeric, places, !held);
    }

    Type column(int e, const Scope *scope)
    {
        const Node &n = node(e);
        // The parts are read from the end: the last is the column, the one before it the table,
        // and only a name of three parts has a schema.
        const QString col = t.nameOf(n.names.back());
        const QString table = n.names.size() >= 2 ? t.nameOf(n.names[n.names.size() - 2]) : QString();
        const QString schema = n.names.size() == 3 ? t.nameOf(n.names[0]) : QString();
        for (const Scope *s = scope; s; s = s->outer) {
            bool anyTable = false;
            for (const SourceView &v : s->sources) {
                anyTable = anyTable || v.table;
                if (!table.isEmpty() && v.name != table)
                    continue;
                // A schema is compared only where both sides have one, so a subquery or WITH
                // table, which has none, is not ruled out by it.
                if (!schema.isEmpty() && !v.schema.isEmpty() && v.schema != schema)
                    continue;
                // The first source with such a column wins. Either pointer may be null, depending
                // on whether the column comes from a real table or a derived one.
                for (const ColumnView &c : v.columns)
                    if (c.name == col) {
                        a.derived[size_t(e)] = c.derived;
                        a.column[size_t(e)] = c.declared;
                        return c.type;
                    }
                // The name is qualified with a table of unknown columns, so it must belong there
                // and the search ends. An unqualified name goes on, since a later source may have
                // it.
                if (v.opaque && !table.isEmpty())
                    return Type();
            }
            if (table.isEmpty()) {
                // Aliases come after the columns of the same scope: in SELECT a + 1 AS a FROM t
                // WHERE a > 1 the condition means the column of t.
                for (const Alias &al : s->aliases)
                    if (al.name == col)
                        return typeOf(al.expr);
                if (anyTable && (col == QLatin1String("ROWID") || col == QLatin1String("OID") || col == QLatin1String("_ROWID_")))
                    return integerType();
            }
        }
        // TRUE and FALSE are taken as constants only after no scope has a column of that name.
        if (table.isEmpty() && (col == QLatin1String("TRUE") || col == QLatin1String("FALSE")))
            return integerType();
        return Type();
    }

    Type unary(const Node &n, const Scope *scope, const CteEnv *env)
    {
        const Type x = expr(n.kids[0], scope, env);
        switch (n.op) {
        case OpNot:
        case OpBitNot: return integerType();
        case OpPos: return x;
        default: break;
        }
        Type out = x;
        // The negative of a text or blob depends on what it holds, so nothing is claimed about it;
        // a number keeps its kind and places under a minus.
        if (x.kind == Kind::Text || x.kind == Kind::Blob)
            out = Type();
        return out;
    }

    // + - * / %, also as the file's own functions written in the statement
    Type arithmetic(Op op, const std::vector<int> &operands)
    {
        // Operands are folded from the left, so a function of three arguments is typed like two
        // operators in a row. They must have been typed already, and there must be at least one.
        Type acc = typeOf(operands.front());
        for (size_t i = 1; i < operands.size(); ++i)
            acc = arithmetic2(op, acc, typeOf(operands[i]), operands[i - 1], operands[i], i == 1);
        return acc;
    }

    Type arithmetic2(Op op, const Type &l, const Type &r, int leftNode, int rightNode, bool firstPair)
    {
        // Types one step of a reckoning and, for a division, also asks its operands for their
        // places. leftNode is the real left operand only in the first pair; after that the left
        // side is a running result with no node of its own.
        const Kind k = arithmeticKind(l, r);
        if (k == Kind::Integer || k == Kind::Null)
            return fixed(k);
        if (k == Kind::Double)
            return Type{Kind::Double, Scale::Shown, 0, false};
        if (k == Kind::Text)
            return Type();
        // The starting point is a result whose places are found only at run time; the cases below
        // improve on it where both operands have fixed places.
        Type out{k, Scale::Worked, 0, true};
        const bool bothFixed = l.scale == Scale::Fixed && r.scale == Scale::Fixed;
        switch (op) {
        case OpAdd:
        case OpSub:
        case OpMod:
            if (bothFixed) {
                out.scale = Scale::Fixed;
                // 1.50 + 2.125 has the larger number of places, 3.
                out.places = std::max(l.places, r.places);
            }
            break;
        case OpMul:
            if (bothFixed) {
                out.scale = Scale::Fixed;
                // 1.50 * 2.125 has the places of both together, 2 + 3 = 5.
                out.places = l.places + r.places;
            }
            break;
        case OpDiv:
            if (k == Kind::Numeric) {
                // The places of a quotient depend on those of its operands, so an operand that
                // works its places out at run time has to pass them on. Fixed and Shown operands
                // need nothing.
                if (firstPair && l.scale == Scale::Worked)
                    needScale(leftNode);
                if (r.scale == Scale::Worked)
                    needScale(rightNode);
            }
            break;
        default: break;
        }
        return out;
    }

    Type binary(int e, const Scope *scope, const CteEnv *env)
    {
        const Node &n = node(e);
        for (const int k : n.kids)
            expr(k, scope, env);
        switch (n.op) {
        case OpAdd: case OpSub: case OpMul: case OpDiv: case OpMod:
            return arithmetic(n.op, n.kids);
        case OpConcat: return textType();
        case OpPtr: case OpPtr2: return Type();
        // Comparisons, AND, OR and the operators on bits all give whole numbers.
        default: return integerType();
        }
    }

    Type caseOf(int e, const Scope *scope, const CteEnv *env)
    {
        // Conditions and the base are walked too, though only the result branches decide the type
        // below.
        for (const int k : node(e).kids)
            expr(k, scope, env);
        std::vector<Type> results;
        for (const int b : valueBranches(e))
            results.push_back(typeOf(b));
        return unify(results);
    }

    Type cast(const Node &n, const Scope *scope, const CteEnv *env)
    {
        const Type x = expr(n.kids[0], scope, env);
        QString type;
        // The parts of the type are joined without spaces, so DOUBLE PRECISION becomes
        // DOUBLEPRECISION, and the pattern for the digits below need not allow for any.
        for (const int k : n.names)
            type += t.tokenText(k).toString().toUpper();
        if (type.contains(QLatin1String("INT")))
            return integerType();
        if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) || type.contains(QLatin1String("TEXT")))
            return textType();
        if (type.contains(QLatin1String("BLOB")))
            return fixed(Kind::Blob);
        if (type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DOUB")))
            return Type{Kind::Double, Scale::Shown, 0, false};
        if (type.startsWith(QLatin1String("REAL")) || type.startsWith(QLatin1String("NUMERIC")) || type.startsWith(QLatin1String("DECIMAL"))) {
            static const QRegularExpression digits(QStringLiteral(R"(\((\d+)(?:,(\d+))?\))"));
            // DECIMAL(18,2) fixes the places at 2, DECIMAL(18) at 0. The digits mark is set if the
            // operand has it or if the precision is beyond what a double holds. A REAL with digits
            // does not come this way and is treated like a bare one.
            if (const auto m = digits.match(type); m.hasMatch() && !type.startsWith(QLatin1String("REAL")))
                return fixed(Kind::Numeric, m.captured(2).toInt(), x.digits || m.captured(1).toInt() > Decimal::kDoubleDigits);
            // Without digits the cast changes the kind but not the places: a decimal keeps its
            // scale, a whole number becomes a decimal of 0 places, NULL stays NULL, and anything
            // else shows its places at run time.
            Type out = x;
            if (x.kind == Kind::Integer)
                out = fixed(Kind::Numeric);
            else if (x.kind != Kind::Numeric && x.kind != Kind::Null)
                out = Type{Kind::Numeric, Scale::Shown, 0, x.digits};
            return out;
        }
        return Type();
    }

    Type call(int e, const Scope *scope, const CteEnv *env)
    {
        const Node &n = node(e);
        std::vector<Type> args;
        const int argc = n.count;
        // The children beyond n.count are not arguments but other parts of the call; they are
        // walked for their own entries yet kept out of args, so they do not affect the type.
        for (int i = 0; i < int(n.kids.size()); ++i) {
            const Type ty = expr(n.kids[size_t(i)], scope, env);
            if (i < argc)
                args.push_back(ty);
        }
        const QString f = upperName(t, e);
        const std::vector<int> operands(n.kids.begin(), n.kids.begin() + argc);
        // The file's own functions are typed by the same rules as the operators, so an expression
        // has one type whichever way it is written.
        if (f == QLatin1String("KOVRA_PLUS") && argc >= 1)
            return arithmetic(OpAdd, operands);
        if (f == QLatin1String("KOVRA_TIMES") && argc >= 1)
            return arithmetic(OpMul, operands);
        if (f == QLatin1String("KOVRA_MINUS") && argc == 2)
            return arithmetic(OpSub, operands);
        if (f == QLatin1String("KOVRA_MINUS") && argc == 1)
            return args[0].kind == Kind::Text ? Type() : args[0];
        if (f == QLatin1String("KOVRA_DIVIDED") && argc == 2)
            return arithmetic(OpDiv, operands);
        return knownCall(f, e, args);
    }

    Type knownCall(const QString &f, int e, const std::vector<Type> &args)
    {
        const Node &n = node(e);
        const int argc = n.count;
        const Type first = args.empty() ? Type() : args.front();
        if (f == QLatin1String("SUM")) {
            // the server's sum of whole numbers is a decimal
            if (first.kind == Kind::Integer || first.kind == Kind::Null)
                return fixed(Kind::Numeric);
            if (first.kind == Kind::Double)
                return Type{Kind::Double, Scale::Shown, 0, false};
            // A sum has the same places as its terms, so fixed places stay fixed: adding up values
            // of two places gives two places.
            return Type{first.kind == Kind::Numeric ? Kind::Numeric : Kind::Dynamic, first.scale == Scale::Fixed ? Scale::Fixed : Scale::Worked,
                        first.places, true};
        }
        if (f == QLatin1String("AVG")) {
            if (first.kind == Kind::Double)
                return Type{Kind::Double, Scale::Shown, 0, false};
            // An average divides, so like a division it needs the places of an operand that only
            // finds them at run time. Its own places are never fixed.
            if (first.scale == Scale::Worked && argc == 1)
                needScale(n.kids[0]);
            return Type{Kind::Numeric, Scale::Worked, 0, true};
        }
        if (f == QLatin1String("TOTAL") || f == QLatin1String("JULIANDAY") || f == QLatin1String("PERCENT_RANK")
            || f == QLatin1String("CUME_DIST"))
            return Type{Kind::Double, Scale::Shown, 0, false};
        // With one argument these are aggregates and give one of the values unchanged; with
        // several they choose among their arguments, which must be brought to one kind.
        if ((f == QLatin1String("MIN") || f == QLatin1String("MAX")) && argc == 1)
            return first;
        if (f == QLatin1String("MIN") || f == QLatin1String("MAX") || f == QLatin1String("GREATEST") || f == QLatin1String("LEAST")
            || f == QLatin1String("COALESCE") || f == QLatin1String("IFNULL"))
            return unify(args);
        if (f == QLatin1String("NULLIF"))
            return first;
        if (f == QLatin1String("IIF") && args.size() == 3)
            return unify({args[1], args[2]});
        if (f == QLatin1String("ROUND") || f == QLatin1String("TRUNC")) {
            if (first.kind == Kind::Double)
                return Type{Kind::Double, Scale::Shown, 0, false};
            // the server rounds a whole number as a decimal
            int places = 0;
            // ROUND(x) and ROUND(x, 0) give 0 places, ROUND(x, 2) gives 2, and ROUND(x, -2) is
            // raised to 0 below. With a places argument that is not a written number, as in
            // ROUND(x, ?), the scale is Worked.
            const bool known = argc < 2 || literalInt(t, n.kids[1], places);
            const Kind k = first.kind == Kind::Dynamic || first.kind == Kind::Text ? Kind::Dynamic : Kind::Numeric;
            return Type{k, known ? Scale::Fixed : Scale::Worked, std::max(places, 0), first.digits};
        }
        if (f == QLatin1String("ABS"))
            return first.kind == Kind::Text ? Type() : first;
        if (f == QLatin1String("LEAD") || f == QLatin1String("LAG") || f == QLatin1String("FIRST_VALUE") || f == QLatin1String("LAST_VALUE")
            || f == QLatin1String("NTH_VALUE"))
            return first;
        static const QSet<QString> integers = {
            QStringLiteral("SIGN"),       QStringLiteral("LENGTH"),       QStringLiteral("INSTR"),   QStringLiteral("UNICODE"),
            QStringLiteral("COUNT"),      QStringLiteral("ROW_NUMBER"),   QStringLiteral("RANK"),    QStringLiteral("DENSE_RANK"),
            QStringLiteral("NTILE"),      QStringLiteral("CHANGES"),      QStringLiteral("TOTAL_CHANGES"),
            QStringLiteral("LAST_INSERT_ROWID"), QStringLiteral("RANDOM"), QStringLiteral("KOVRA_NEXTVAL"), QStringLiteral("LIKE"),
            QStringLiteral("GLOB"),       QStringLiteral("UNIXEPOCH")};
        if (integers.contains(f))
            return integerType();
        static const QSet<QString> texts = {
            QStringLiteral("SUBSTR"),  QStringLiteral("SUBSTRING"), QStringLiteral("UPPER"),    QStringLiteral("LOWER"),
            QStringLiteral("TRIM"),    QStringLiteral("LTRIM"),     QStringLiteral("RTRIM"),    QStringLiteral("REPLACE"),
            QStringLiteral("PRINTF"),  QStringLiteral("FORMAT"),    QStringLiteral("CHAR"),     QStringLiteral("HEX"),
            QStringLiteral("QUOTE"),   QStringLiteral("TYPEOF"),    QStringLiteral("DATE"),     QStringLiteral("TIME"),
            QStringLiteral("DATETIME"), QStringLiteral("STRFTIME"), QStringLiteral("LPAD"),     QStringLiteral("RPAD"),
            QStringLiteral("GROUP_CONCAT"), QStringLiteral("STRING_AGG"), QStringLiteral("KOVRA_SETTING"),
            QStringLiteral("KOVRA_NUMTEXT"), QStringLiteral("SQLITE_VERSION"), QStringLiteral("SOUNDEX")};
        if (texts.contains(f))
            return textType();
        if (f == QLatin1String("ZEROBLOB") || f == QLatin1String("RANDOMBLOB") || f == QLatin1String("UNHEX"))
            return fixed(Kind::Blob);
        // A function not listed gets no kind at all, so a new one whose result matters must be
        // added above.
        return Type();
    }

    // -- the places a reckoning asks of an operand worked out at run time

    // The branches of a call or CASE that give its value.
    std::vector<int> valueBranches(int e) const
    {
        // Both the type of a CASE and the spreading of places rest on this list, so conditions and
        // the compared base must stay out of it.
        const Node &n = node(e);
        std::vector<int> out;
        if (n.type == N::Case) {
            // [base], WHEN c THEN r ..., [ELSE r]
            const size_t begin = (n.flags & BaseFlag) ? 1 : 0;
            // For CASE x WHEN 1 THEN a WHEN 2 THEN b ELSE c END the children are x, 1, a, 2, b, c:
            // begin is 1 and end is 5, so i takes 2 and 4, giving a and b, and c is added last.
            const size_t end = n.kids.size() - ((n.flags & ElseFlag) ? 1 : 0);
            for (size_t i = begin + 1; i < end; i += 2)
                out.push_back(n.kids[i]);
            if (n.flags & ElseFlag)
                out.push_back(n.kids.back());
            return out;
        }
        const QString f = upperName(t, e);
        if (f == QLatin1String("IIF") && n.count == 3)
            return {n.kids[1], n.kids[2]};
        // NULLIF gives its first argument or NULL; the second is only compared.
        if (f == QLatin1String("NULLIF") && n.count >= 1)
            return {n.kids[0]};
        for (int i = 0; i < n.count; ++i)
            out.push_back(n.kids[size_t(i)]);
        return out;
    }

    // Marks the nodes that must also give the places of their value, starting at an operand of a
    // division or average and going down to where the places come from.
    void needScale(int e)
    {
        const Type &ty = typeOf(e);
        // Fixed and Shown values already have their places. A node marked before has had its
        // operands seen to, so the descent ends there as well.
        if (ty.scale != Scale::Worked || a.shown[size_t(e)])
            return;
        const Node &n = node(e);
        switch (n.type) {
        case N::Paren:
        case N::Collate: a.shown[size_t(e)] = 1; needScale(n.kids[0]); return;
        case N::Unary:
            a.shown[size_t(e)] = 1;
            needScale(n.kids[0]);
            return;
        case N::Binary:
            // The places of a sum, difference or product follow from those of both operands, so
            // both are asked in turn.
            if (n.op == OpAdd || n.op == OpSub || n.op == OpMul) {
                a.shown[size_t(e)] = 1;
                for (const int k : n.kids)
                    needScale(k);
            } else if (n.op == OpDiv) {
                // A quotient gives its own places; the operands of a decimal one were asked when
                // arithmetic2 typed it.
                a.shown[size_t(e)] = 1;
            }
            return;
        case N::Column:
            // Only a column of a subquery or WITH table leads on, to the expressions that fill it;
            // a column of a real table has nothing below it to mark.
            if (DerivedColumn *d = a.derived[size_t(e)])
                showDerived(d);
            return;
        case N::Subquery: {
            const int s = n.kids[0];
            // Only the first column gives the subquery's value. The tests cover a SELECT that has
            // no entry or no columns.
            if (a.selectOf[size_t(s)] >= 0 && !a.selectColumns[size_t(a.selectOf[size_t(s)])].empty())
                showDerived(a.selectColumns[size_t(a.selectOf[size_t(s)])].front());
            return;
        }
        case N::Cast:
        case N::Case:
        case N::Call: break;
        default: return;
        }
        a.shown[size_t(e)] = 1;
        if (n.type == N::Cast) {
            needScale(n.kids[0]);
            return;
        }
        const QString f = upperName(t, e);
        // These pass on the places of their arguments: the arithmetic ones combine them, the
        // others keep them. MIN and MAX of several arguments are left to the branches below, where
        // the places may differ from one to the next.
        if (n.type == N::Call
            && (f == QLatin1String("KOVRA_PLUS") || f == QLatin1String("KOVRA_TIMES") || f == QLatin1String("KOVRA_MINUS")
                || f == QLatin1String("ABS") || f == QLatin1String("SUM") || (f == QLatin1String("MIN") && n.count == 1)
                || (f == QLatin1String("MAX") && n.count == 1))) {
            for (int i = 0; i < n.count; ++i)
                needScale(n.kids[size_t(i)]);
            return;
        }
        // These settle the places of their result themselves, so the mark on the call is enough
        // and the arguments stay as they are.
        if (n.type == N::Call && (f == QLatin1String("AVG") || f == QLatin1String("KOVRA_DIVIDED") || f == QLatin1String("ROUND")
                                  || f == QLatin1String("TRUNC")))
            return;
        for (const int b : valueBranches(e))
            showBranch(b);
    }

    // In CASE WHEN c THEN 1.50 ELSE a / b END the branches differ in how their places are known:
    // 1.50 is noted as having 2, while a / b, if its scale is Worked, is marked to find its own. A
    // whole number falls to needScale, which leaves it alone.
    void showBranch(int b)
    {
        const Type &ty = typeOf(b);
        if (ty.scale == Scale::Fixed && ty.kind == Kind::Numeric)
            a.scaledTo[size_t(b)] = ty.places;
        else
            needScale(b);
    }

    void showDerived(DerivedColumn *d)
    {
        if (d->shown || d->keep || d->items.empty())
            return;
        // Set before the items are walked: a recursive WITH table may have an item that names this
        // same column, and the descent would otherwise never end.
        d->shown = true;
        for (const int item : d->items)
            if (item >= 0)
                showBranch(item);
    }
};

} // namespace

// The derived pointers in the result lead into its own list of derived columns, so a copy of the
// Analysis would still point into the one it was copied from.
void analyze(const Tree &tree, Catalog &catalog, Analysis &out) { Analyzer(tree, catalog, out).run(); }

} // namespace kovra::db::reckon
