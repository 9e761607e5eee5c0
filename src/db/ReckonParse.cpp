/*
 * Turns the text of one or more SQL statements into a tree of nodes by recursive descent, one
 * token of lookahead at a time and in a few places up to three. parse() resets the tree, fills its
 * token list and hands it to a Parser, whose methods each read one construct from pos onwards,
 * leave pos just after it and return the index of the node they made. Nodes point back at the text
 * by token index, so nothing is copied from the statement. Clauses that need more than a list of
 * kids go into side records reached through partsOf(). A syntax error is thrown as Failed from
 * wherever it is met and becomes an error text in run().
 */
#include "db/ReckonTree.h"

namespace kovra::db::reckon {

QString Tree::nameOf(int t) const
{
    // The token index must be a valid one: a field that holds -1 for "no such token" has to be
    // checked before it is passed here.
    const QStringView w = tokenText(t);
    const Tk kind = tokens[size_t(t)].kind;
    // A text counts as a name too, as nameAt() accepts one. The size check keeps a lone quote
    // character from being cut to a negative length.
    if ((kind == Tk::Quoted || kind == Tk::String) && w.size() >= 2) {
        QString inner = w.mid(1, w.size() - 2).toString();
        const QChar q = w.front();
        // Inside quotes a doubled quote stands for one, so "a""b" becomes A"B. A name in square
        // brackets has no such doubling and is taken as it stands.
        if (q != QLatin1Char('['))
            inner.replace(QString(2, q == QLatin1Char('`') ? QLatin1Char('`') : q), QString(q));
        return inner.toUpper();
    }
    return w.toString().toUpper();
}

namespace {

// Carries no data: the message is already in m_error when it is thrown. It is caught in run() and
// does not leave this file.
struct Failed {};

// The operators after an operand, by the engine's precedence: the larger
// binds the closer. NOT as a prefix lies between AND and the comparisons,
// ESCAPE between the comparisons and the bit operators.
enum Level : int { LvOr = 1, LvAnd = 2, LvNot = 3, LvEq = 4, LvLt = 5, LvEscape = 6, LvBit = 7, LvAdd = 8, LvMul = 9, LvConcat = 10, LvCollate = 11 };

// Reads the whole token list once, from the front, and is used for a single run. State is just pos
// and the first error; there is no going back, so each choice between constructs is made by
// looking ahead before pos moves.
class Parser {
public:
    // Keeps a reference to the tree's own token list, so the tokens must be complete before this
    // and must not change while parsing.
    explicit Parser(Tree &tree) : m(tree), t(tree.tokens) {}

    // On failure the tree is left partly filled: statements finished before the error stay in it,
    // along with nodes of the broken one. Callers should look at the tree only when this returns
    // true. Text with nothing but semicolons gives true and no statements.
    bool run(QString &error)
    {
        try {
            while (at().kind != Tk::End) {
                if (at().kind == Tk::Semi) {
                    ++pos;
                    continue;
                }
                m.statements.push_back(statement());
                // Each construct stops at the first token it cannot use, so leftovers show up
                // here. In "SELECT 1 2" the 2 is no alias, the statement ends before it, and the
                // error reads: near "2".
                if (at().kind != Tk::Semi && at().kind != Tk::End)
                    fail();
            }
            return true;
        } catch (const Failed &) {
            error = m_error;
            return false;
        }
    }

private:
    Tree &m;
    const std::vector<Token> &t;
    // Index of the next token to read. It may run past the end of the list, since at() then gives
    // the last token again; the loops that look for End depend on that token being the last one.
    int pos = 0;
    QString m_error;

    // -- the tokens

    const Token &at(int k = 0) const { return t[size_t(std::min(pos + k, int(t.size()) - 1))]; }
    bool kw(Kw w, int k = 0) const { return at(k).kind == Tk::Word && at(k).kw == w; }
    bool is(Tk kind, int k = 0) const { return at(k).kind == kind; }
    bool op(const char *o, int k = 0) const
    {
        // Compares the whole token, so op("=") does not match "==" and op("-") does not match
        // "->".
        const Token &x = at(k);
        return x.kind == Tk::Op && m.text.mid(x.begin, x.end - x.begin) == QLatin1String(o);
    }
    bool accept(Kw w)
    {
        if (!kw(w))
            return false;
        ++pos;
        return true;
    }
    bool accept(Tk kind)
    {
        if (!is(kind))
            return false;
        ++pos;
        return true;
    }
    void expect(Kw w)
    {
        if (!accept(w))
            fail();
    }
    void expect(Tk kind)
    {
        if (!accept(kind))
            fail();
    }
    [[noreturn]] void fail()
    {
        // The first message is kept. It names the token at pos, so a check must fail before pos
        // moves past the offending token for the message to point at the right place.
        if (m_error.isEmpty()) {
            const Token &x = at();
            m_error = x.kind == Tk::End ? QStringLiteral("the statement ends too soon")
                                        : QStringLiteral("near \"%1\"").arg(m.text.mid(x.begin, x.end - x.begin).toString());
        }
        throw Failed();
    }
    // A name (a table's, a column's, an alias): a word the engine takes for
    // one, a quoted name or a text.
    bool nameAt(int k = 0) const
    {
        const Token &x = at(k);
        return (x.kind == Tk::Word && !reserved(x.kw)) || x.kind == Tk::Quoted || x.kind == Tk::String;
    }
    int name()
    {
        if (!nameAt())
            fail();
        return pos++;
    }
    // An alias without AS: a name, but not a join's keyword, and not the
    // WINDOW of a WINDOW clause.
    bool bareAliasAt() const
    {
        // In "FROM a LEFT JOIN b" the word LEFT would otherwise become the alias of a, and the
        // join would be lost.
        if (!nameAt() || (is(Tk::Word) && joinKeyword(at().kw)))
            return false;
        // Three tokens decide it: "FROM t WINDOW w AS (...)" opens a WINDOW clause, while in "FROM
        // t window" the word is an alias. core() tests for the clause in the same way, and the two
        // must stay in step.
        if (kw(KwWindow) && nameAt(1) && kw(KwAs, 2))
            return false;
        return true;
    }
    int alias()
    {
        if (accept(KwAs))
            return name();
        // -1 says that there is no alias; otherwise the result is the token of the name, not of
        // AS.
        return bareAliasAt() ? pos++ : -1;
    }

    // -- nodes

    int make(N type, int first)
    {
        Node n;
        n.type = type;
        n.first = first;
        m.nodes.push_back(std::move(n));
        // parts grows in step with nodes, one entry a node, so that both can be read with the same
        // index. -1 means that the node has no side record yet.
        m.parts.push_back(-1);
        return int(m.nodes.size()) - 1;
    }
    int done(int id)
    {
        // last is one past the node's final token, so a node covers the tokens from first up to
        // but not including last. It must be called once the construct is fully read, as it takes
        // pos as it is then.
        m.nodes[size_t(id)].last = pos;
        return id;
    }
    Node &node(int id) { return m.nodes[size_t(id)]; }
    // The child is an argument and so is parsed in full before the parent is looked up here; nodes
    // made on the way cannot spoil that lookup. Callers add kids in the order of the text, which
    // the layouts described at the single constructs rely on.
    void kid(int parent, int child) { node(parent).kids.push_back(child); }
    template <class P>
    P &partsOf(int id, std::vector<P> &all)
    {
        // The record is made when first asked for. A node has one entry in parts, so it must be
        // asked for with the same vector each time. The reference returned goes stale when another
        // node gets a record in that vector: a subquery inside a LIMIT grows m.selects, for
        // instance. That is why callers parse first and ask again for each field they set, instead
        // of holding a reference across a nested parse.
        if (m.parts[size_t(id)] < 0) {
            m.parts[size_t(id)] = int(all.size());
            all.emplace_back();
        }
        return all[size_t(m.parts[size_t(id)])];
    }

    // -- statements

    int statement()
    {
        // Taken before any WITH is read, so that the statement's node also covers its WITH clause.
        const int first = pos;
        if (kw(KwExplain)) {
            const int id = make(N::Explain, first);
            ++pos;
            if (accept(KwQuery))
                expect(KwPlan);
            // The explained statement is parsed like any other and hangs below as the one kid;
            // QUERY PLAN itself is not recorded.
            kid(id, statement());
            return done(id);
        }
        int with = -1;
        if (kw(KwWith))
            with = withClause();
        if (kw(KwSelect) || kw(KwValues))
            return select(first, with);
        if (kw(KwInsert) || kw(KwReplace))
            return insert(first, with);
        if (kw(KwUpdate))
            return update(first, with);
        if (kw(KwDelete))
            return remove(first, with);
        // A WITH must be followed by one of the statements above; without this check the clause
        // would be read and then silently dropped by other().
        if (with >= 0)
            fail();
        return other(first);
    }

    // A statement kept as it is: up to its ";" (a trigger's body up to its END).
    int other(int first)
    {
        const int id = make(N::Other, first);
        // Semicolons inside a trigger's body do not end the statement, so the body has to be
        // recognised. BEGIN opens one only after the word TRIGGER; a plain "BEGIN;" that starts a
        // transaction ends at its semicolon as usual.
        bool trigger = false;
        int body = -1, cases = 0;
        for (; !is(Tk::End); ++pos) {
            if (kw(KwTrigger) && body < 0)
                trigger = true;
            if (trigger && kw(KwBegin) && body < 0)
                body = pos;
            // CASE also closes with END. Counting the open ones keeps "CASE WHEN a THEN b END"
            // within a body from being taken for the body's own END.
            if (body >= 0 && kw(KwCase))
                ++cases;
            if (body >= 0 && kw(KwEnd)) {
                if (cases > 0) {
                    --cases;
                } else {
                    ++pos;
                    break;
                }
            }
            if (is(Tk::Semi) && body < 0)
                break;
        }
        return done(id);
    }

    int withClause()
    {
        const int id = make(N::With, pos);
        expect(KwWith);
        if (accept(KwRecursive))
            node(id).flags |= RecursiveFlag;
        do {
            const int cte = make(N::Cte, pos);
            // The node keeps the name in tok, an optional column list in names, and the query as
            // its one kid. MATERIALIZED and NOT MATERIALIZED are read over without being recorded.
            node(cte).tok = name();
            if (accept(Tk::LParen)) {
                do
                    node(cte).names.push_back(name());
                while (accept(Tk::Comma));
                expect(Tk::RParen);
            }
            expect(KwAs);
            if (accept(KwNot))
                expect(KwMaterialized);
            else
                accept(KwMaterialized);
            expect(Tk::LParen);
            kid(cte, select(pos, -1));
            expect(Tk::RParen);
            kid(id, done(cte));
        } while (accept(Tk::Comma));
        return done(id);
    }

    // Reads a whole query: its arms, then the ORDER BY and LIMIT that belong to all of them
    // together. statement() has already read the WITH and passes its node; nested callers pass -1
    // and leave a WITH to be read here. first may therefore lie before the current token.
    int select(int first, int with)
    {
        const int id = make(N::Select, first);
        {
            SelectParts &p = partsOf(id, m.selects);
            p.with = with;
        }
        if (with >= 0)
            kid(id, with);
        if (kw(KwWith)) {
            const int w = withClause();
            partsOf(id, m.selects).with = w;
            kid(id, w);
        }
        int arm = core();
        kid(id, arm);
        partsOf(id, m.selects).arms.push_back(arm);
        while (kw(KwUnion) || kw(KwIntersect) || kw(KwExcept)) {
            const int opTok = pos++;
            // Only UNION may be followed by ALL; after INTERSECT or EXCEPT the word is left in
            // place and core() fails on it. The flag goes on the arm after the operator: in "A
            // UNION ALL B EXCEPT C" it is B that carries AllFlag.
            const bool all = m.tokens[size_t(opTok)].kw == KwUnion && accept(KwAll);
            arm = core();
            if (all)
                node(arm).flags |= AllFlag;
            kid(id, arm);
            SelectParts &p = partsOf(id, m.selects);
            // There is one operator fewer than there are arms: armOps[i] stands between arms[i]
            // and arms[i + 1].
            p.armOps.push_back(opTok);
            p.arms.push_back(arm);
        }
        if (kw(KwOrder)) {
            partsOf(id, m.selects).orderTok = pos;
            ++pos;
            expect(KwBy);
            do {
                const int term = orderTerm();
                kid(id, term);
                partsOf(id, m.selects).order.push_back(term);
            } while (accept(Tk::Comma));
        }
        // The expressions are kept in the order written, not sorted by meaning: "LIMIT 10 OFFSET
        // 5" gives 10, 5, and "LIMIT 5, 10" gives 5, 10. In the comma form the engine takes the
        // first as the offset, so a reader has to look at the token between them.
        if (accept(KwLimit)) {
            int e = expr(0);
            kid(id, e);
            partsOf(id, m.selects).limit.push_back(e);
            if (accept(KwOffset) || accept(Tk::Comma)) {
                e = expr(0);
                kid(id, e);
                partsOf(id, m.selects).limit.push_back(e);
            }
        }
        return done(id);
    }

    // Also used for the columns of an ON CONFLICT target, which take the same form. Only DESC
    // leaves a flag; ASC and the NULLS order can be seen in the node's tokens alone.
    int orderTerm()
    {
        const int id = make(N::Term, pos);
        kid(id, expr(0));
        if (accept(KwDesc))
            node(id).flags |= DescFlag;
        else
            accept(KwAsc);
        if (accept(KwNulls) && !accept(KwFirst))
            expect(KwLast);
        return done(id);
    }

    int core()
    {
        const int id = make(N::Core, pos);
        // An arm of VALUES has its rows as results, each a Row node, where a SELECT has Result
        // nodes; ValuesFlag tells them apart. It has none of the clauses below, so it returns
        // early.
        if (accept(KwValues)) {
            node(id).flags |= ValuesFlag;
            do {
                const int row = make(N::Row, pos);
                expect(Tk::LParen);
                do
                    kid(row, expr(0));
                while (accept(Tk::Comma));
                expect(Tk::RParen);
                kid(id, done(row));
                partsOf(id, m.cores).results.push_back(row);
            } while (accept(Tk::Comma));
            return done(id);
        }
        expect(KwSelect);
        if (accept(KwDistinct))
            node(id).flags |= DistinctFlag;
        else
            accept(KwAll);
        do {
            const int r = result();
            kid(id, r);
            partsOf(id, m.cores).results.push_back(r);
        } while (accept(Tk::Comma));
        if (accept(KwFrom)) {
            const int f = from();
            kid(id, f);
            partsOf(id, m.cores).from = f;
        }
        if (accept(KwWhere)) {
            const int e = expr(0);
            kid(id, e);
            partsOf(id, m.cores).where = e;
        }
        if (kw(KwGroup)) {
            ++pos;
            expect(KwBy);
            do {
                const int e = expr(0);
                kid(id, e);
                partsOf(id, m.cores).group.push_back(e);
            } while (accept(Tk::Comma));
        }
        if (accept(KwHaving)) {
            const int e = expr(0);
            kid(id, e);
            partsOf(id, m.cores).having = e;
        }
        if (kw(KwWindow) && nameAt(1) && kw(KwAs, 2)) {
            ++pos;
            do {
                const int nameTok = name();
                expect(KwAs);
                const int w = windowDefinition();
                // The definition's node begins at its bracket, so the name before it is kept in
                // tok.
                node(w).tok = nameTok;
                kid(id, w);
                partsOf(id, m.cores).windows.push_back(w);
            } while (accept(Tk::Comma));
        }
        return done(id);
    }

    int result()
    {
        const int id = make(N::Result, pos);
        // Both star forms must be tested before expr(), which cannot begin with "*" and would read
        // "t.*" as the column t followed by a stray dot. A star result has no kids; for "t.*"
        // names holds the token of t.
        if (op("*")) {
            ++pos;
            node(id).flags |= StarResult;
            return done(id);
        }
        if (nameAt() && is(Tk::Dot, 1) && op("*", 2)) {
            node(id).names.push_back(pos);
            pos += 3;
            node(id).flags |= StarResult;
            return done(id);
        }
        kid(id, expr(0));
        node(id).tok = alias();
        return done(id);
    }

    // Reads sources separated by commas or joins into one flat list. How a source is joined to
    // what stands before it is stored with that source, so the first one has no join token, and
    // neither has one after a comma.
    int from()
    {
        const int id = make(N::From, pos);
        int joinTok = -1;
        bool natural = false;
        for (;;) {
            const int s = source(joinTok, natural);
            kid(id, s);
            if (accept(Tk::Comma)) {
                joinTok = -1;
                natural = false;
                continue;
            }
            if (kw(KwJoin) || (is(Tk::Word) && joinKeyword(at().kw))) {
                joinTok = pos;
                natural = false;
                // Any run of join words is taken up to JOIN. For "a NATURAL LEFT JOIN b" joinTok
                // is the token of NATURAL and natural is true; for a plain JOIN it is the token of
                // JOIN itself.
                while (is(Tk::Word) && joinKeyword(at().kw)) {
                    natural = natural || at().kw == KwNatural;
                    ++pos;
                }
                expect(KwJoin);
                continue;
            }
            break;
        }
        return done(id);
    }

    int source(int joinTok, bool natural)
    {
        const int id = make(N::Source, pos);
        partsOf(id, m.sources).joinTok = joinTok;
        partsOf(id, m.sources).natural = natural;
        if (accept(Tk::LParen)) {
            // A bracket holds either a query or a group of joined sources, such as "(a JOIN b ON
            // ...)". The first word decides, and the record then has select or from set, not both.
            if (kw(KwSelect) || kw(KwWith) || kw(KwValues)) {
                const int s = select(pos, -1);
                kid(id, s);
                partsOf(id, m.sources).select = s;
            } else {
                const int f = from();
                kid(id, f);
                partsOf(id, m.sources).from = f;
            }
            expect(Tk::RParen);
            partsOf(id, m.sources).aliasTok = alias();
        } else {
            int first = name();
            if (accept(Tk::Dot)) {
                partsOf(id, m.sources).schemaTok = first;
                first = name();
            }
            partsOf(id, m.sources).nameTok = first;
            if (accept(Tk::LParen)) {
                if (!is(Tk::RParen)) {
                    do {
                        const int e = expr(0);
                        kid(id, e);
                        partsOf(id, m.sources).args.push_back(e);
                    } while (accept(Tk::Comma));
                }
                expect(Tk::RParen);
            }
            partsOf(id, m.sources).aliasTok = alias();
            // INDEXED BY and NOT INDEXED are hints on the choice of index; they are read over and
            // leave nothing in the record.
            if (accept(KwIndexed)) {
                expect(KwBy);
                name();
            } else if (kw(KwNot) && kw(KwIndexed, 1)) {
                pos += 2;
            }
        }
        if (accept(KwOn)) {
            const int e = expr(0);
            kid(id, e);
            partsOf(id, m.sources).on = e;
        } else if (accept(KwUsing)) {
            expect(Tk::LParen);
            do
                partsOf(id, m.sources).usingNames.push_back(name());
            while (accept(Tk::Comma));
            expect(Tk::RParen);
        }
        return done(id);
    }

    // [schema.]table [AS alias] of INSERT, UPDATE and DELETE.
    void target(int id, bool bareAlias)
    {
        WriteParts &w = partsOf(id, m.writes);
        int first = name();
        if (accept(Tk::Dot)) {
            w.schemaTok = first;
            first = name();
        }
        partsOf(id, m.writes).nameTok = first;
        const int a = bareAlias ? alias() : (accept(KwAs) ? name() : -1);
        partsOf(id, m.writes).aliasTok = a;
        if (accept(KwIndexed)) {
            expect(KwBy);
            name();
        } else if (kw(KwNot) && kw(KwIndexed, 1)) {
            pos += 2;
        }
    }

    int returning(int id)
    {
        const int r = make(N::Returning, pos);
        expect(KwReturning);
        do
            kid(r, result());
        while (accept(Tk::Comma));
        done(r);
        kid(id, r);
        partsOf(id, m.writes).returning = r;
        return r;
    }

    int insert(int first, int with)
    {
        const int id = make(N::Insert, first);
        partsOf(id, m.writes).with = with;
        if (with >= 0)
            kid(id, with);
        if (accept(KwInsert)) {
            if (accept(KwOr))
                ++pos; // ROLLBACK, ABORT, REPLACE, FAIL, IGNORE
        } else {
            expect(KwReplace);
        }
        expect(KwInto);
        target(id, false);
        // A bracket straight after the table is taken for the column list, so a query in brackets
        // is not accepted at this place.
        if (accept(Tk::LParen)) {
            do
                partsOf(id, m.writes).columns.push_back(name());
            while (accept(Tk::Comma));
            expect(Tk::RParen);
        }
        if (kw(KwDefault) && kw(KwValues, 1)) {
            pos += 2;
            node(id).flags |= DefaultValues;
        } else {
            const int s = select(pos, -1);
            kid(id, s);
            partsOf(id, m.writes).select = s;
        }
        while (kw(KwOn) && kw(KwConflict, 1)) {
            const int u = upsert();
            kid(id, u);
            partsOf(id, m.writes).upserts.push_back(u);
        }
        if (kw(KwReturning))
            returning(id);
        return done(id);
    }

    // With a bare "ON CONFLICT DO NOTHING" no field is ever set, so the node has no side record
    // and its entry in parts stays -1; a reader must check for that. The caller has already seen
    // both ON and CONFLICT, which allows the step of two.
    int upsert()
    {
        const int id = make(N::Upsert, pos);
        pos += 2; // ON CONFLICT
        if (accept(Tk::LParen)) {
            do {
                const int term = orderTerm();
                kid(id, term);
                partsOf(id, m.upserts).target.push_back(term);
            } while (accept(Tk::Comma));
            expect(Tk::RParen);
            if (accept(KwWhere)) {
                const int e = expr(0);
                kid(id, e);
                partsOf(id, m.upserts).targetWhere = e;
            }
        }
        expect(KwDo);
        if (!accept(KwNothing)) {
            expect(KwUpdate);
            expect(KwSet);
            do {
                const int a = assign();
                kid(id, a);
                partsOf(id, m.upserts).assigns.push_back(a);
            } while (accept(Tk::Comma));
            if (accept(KwWhere)) {
                const int e = expr(0);
                kid(id, e);
                partsOf(id, m.upserts).where = e;
            }
        }
        return done(id);
    }

    // names holds the columns and the single kid the value. "(a, b) = (1, 2)" gives two names and
    // one Row. The column is read with name(), not expr(), because expr() would swallow "a = 1"
    // whole as a comparison.
    int assign()
    {
        const int id = make(N::Assign, pos);
        if (accept(Tk::LParen)) {
            do
                node(id).names.push_back(name());
            while (accept(Tk::Comma));
            expect(Tk::RParen);
        } else {
            node(id).names.push_back(name());
        }
        if (!op("="))
            fail();
        ++pos;
        kid(id, expr(0));
        return done(id);
    }

    int update(int first, int with)
    {
        const int id = make(N::Update, first);
        partsOf(id, m.writes).with = with;
        if (with >= 0)
            kid(id, with);
        expect(KwUpdate);
        if (accept(KwOr))
            ++pos;
        target(id, true);
        expect(KwSet);
        do {
            const int a = assign();
            kid(id, a);
            partsOf(id, m.writes).assigns.push_back(a);
        } while (accept(Tk::Comma));
        if (accept(KwFrom)) {
            const int f = from();
            kid(id, f);
            partsOf(id, m.writes).from = f;
        }
        if (accept(KwWhere)) {
            const int e = expr(0);
            kid(id, e);
            partsOf(id, m.writes).where = e;
        }
        if (kw(KwReturning))
            returning(id);
        return done(id);
    }

    int remove(int first, int with)
    {
        const int id = make(N::Delete, first);
        partsOf(id, m.writes).with = with;
        if (with >= 0)
            kid(id, with);
        expect(KwDelete);
        expect(KwFrom);
        target(id, true);
        if (accept(KwWhere)) {
            const int e = expr(0);
            kid(id, e);
            partsOf(id, m.writes).where = e;
        }
        if (kw(KwReturning))
            returning(id);
        return done(id);
    }

    // -- expressions

    struct Binary {
        // 0 means that no operator follows, which ends the loop in expr().
        int level = 0;
        // OpNone for IN, BETWEEN, ISNULL, NOTNULL and COLLATE, for which continued() looks at the
        // keyword itself.
        Op op = OpNone;
    };

    // The operator at pos after an operand, if any.
    Binary binaryAt() const
    {
        const Token &x = at();
        if (x.kind == Tk::Op) {
            const QStringView o = m.text.mid(x.begin, x.end - x.begin);
            static const struct {
                const char *text;
                int level;
                Op op;
            } table[] = {{"||", LvConcat, OpConcat}, {"->>", LvConcat, OpPtr2}, {"->", LvConcat, OpPtr},
                         {"*", LvMul, OpMul},        {"/", LvMul, OpDiv},      {"%", LvMul, OpMod},
                         {"+", LvAdd, OpAdd},        {"-", LvAdd, OpSub},      {"&", LvBit, OpBitAnd},
                         {"|", LvBit, OpBitOr},      {"<<", LvBit, OpShl},     {">>", LvBit, OpShr},
                         {"<", LvLt, OpLt},          {"<=", LvLt, OpLe},       {">", LvLt, OpGt},
                         {">=", LvLt, OpGe},         {"=", LvEq, OpEq},        {"==", LvEq, OpEq},
                         {"!=", LvEq, OpNe},         {"<>", LvEq, OpNe}};
            // Whole tokens are compared, so the order of the table does not matter: "->>" cannot
            // be mistaken for "->".
            for (const auto &e : table)
                if (o == QLatin1String(e.text))
                    return {e.level, e.op};
            return {};
        }
        if (x.kind != Tk::Word)
            return {};
        switch (x.kw) {
        case KwOr: return {LvOr, OpOr};
        case KwAnd: return {LvAnd, OpAnd};
        case KwIs: return {LvEq, OpIs};
        case KwIn: case KwBetween: case KwIsnull: case KwNotnull: return {LvEq, OpNone};
        case KwLike: return {LvEq, OpLike};
        case KwGlob: return {LvEq, OpGlob};
        case KwRegexp: return {LvEq, OpRegexp};
        case KwMatch: return {LvEq, OpMatch};
        case KwCollate: return {LvCollate, OpNone};
        case KwNot: {
            const Token &y = at(1);
            if (y.kind == Tk::Word
                && (y.kw == KwIn || y.kw == KwBetween || y.kw == KwLike || y.kw == KwGlob || y.kw == KwRegexp || y.kw == KwMatch
                    || y.kw == KwNull))
                return {LvEq, OpNone};
            return {};
        }
        default: return {};
        }
    }

    // Precedence climbing: reads an operand, then goes on as long as the next operator binds at
    // least as closely as minLevel. In "1 + 2 * 3" the right side of + is read with level 9, the *
    // has 9 and is taken into it, giving 1 + (2 * 3). A minLevel of 0 accepts every operator.
    int expr(int minLevel)
    {
        const int first = pos;
        int left = unary();
        for (;;) {
            const Binary b = binaryAt();
            if (b.level == 0 || b.level < minLevel)
                break;
            // What has been read so far becomes the left operand of the new node, which is why
            // first stays at the start of the whole expression.
            left = continued(first, left, b);
        }
        return left;
    }

    // The operator at pos and what follows it, with `left` before it.
    int continued(int first, int left, const Binary &b)
    {
        if (kw(KwCollate)) {
            const int id = make(N::Collate, first);
            // The collation's name is not stored by itself: it is the token after tok.
            node(id).tok = pos++;
            name();
            kid(id, left);
            return done(id);
        }
        bool negated = false;
        int notTok = -1;
        if (kw(KwNot)) {
            notTok = pos++;
            negated = true;
        }
        if (kw(KwIsnull) || kw(KwNotnull) || (negated && kw(KwNull))) {
            const int id = make(N::Postfix, first);
            node(id).op = kw(KwIsnull) ? OpIsNull : OpNotNull;
            node(id).tok = notTok >= 0 ? notTok : pos;
            ++pos;
            kid(id, left);
            return done(id);
        }
        if (kw(KwBetween)) {
            const int id = make(N::Between, first);
            node(id).tok = pos++;
            if (negated)
                node(id).flags |= NotFlag;
            kid(id, left);
            // The lower bound is read at a level above AND, so that the AND of BETWEEN is left for
            // the next line. The upper bound stops before a further AND as well: "x BETWEEN 1 AND
            // 2 AND y" becomes (x BETWEEN 1 AND 2) AND y.
            kid(id, expr(LvNot));
            expect(KwAnd);
            kid(id, expr(LvEq + 1));
            return done(id);
        }
        if (kw(KwIn))
            return inList(first, left, negated);
        const int id = make(N::Binary, first);
        node(id).op = b.op;
        node(id).tok = notTok >= 0 ? notTok : pos;
        if (negated)
            node(id).flags |= NotFlag;
        ++pos;
        kid(id, left);
        // IS takes up to three more words: IS NOT, IS DISTINCT FROM, IS NOT DISTINCT FROM. The NOT
        // here belongs to the operator and goes into op and tok2, not into NotFlag. "x IS NULL" is
        // a binary node too, with NULL as a literal on the right.
        if (b.op == OpIs) {
            if (kw(KwNot)) {
                node(id).tok2 = pos++;
                node(id).op = OpIsNot;
            }
            if (accept(KwDistinct)) {
                expect(KwFrom);
                node(id).op = node(id).op == OpIsNot ? OpIsNotDistinct : OpIsDistinct;
            }
            kid(id, expr(LvEq + 1));
            return done(id);
        }
        const bool like = b.op == OpLike || b.op == OpGlob || b.op == OpRegexp || b.op == OpMatch;
        // One level higher for the right side makes equal operators group from the left: in "1 - 2
        // - 3" the right side stops at the second minus (8 is below 9), giving (1 - 2) - 3.
        kid(id, expr(b.level + 1));
        if (like && accept(KwEscape))
            kid(id, expr(LvBit));
        return done(id);
    }

    int inList(int first, int left, bool negated)
    {
        const int id = make(N::In, first);
        node(id).tok = pos++;
        if (negated)
            node(id).flags |= NotFlag;
        // The first kid is the tested value. After it comes either one Select node, directly and
        // without a Subquery around it, or the listed values; "x IN ()" leaves just the first.
        kid(id, left);
        if (accept(Tk::LParen)) {
            if (kw(KwSelect) || kw(KwWith) || kw(KwValues)) {
                kid(id, select(pos, -1));
            } else if (!is(Tk::RParen)) {
                do
                    kid(id, expr(0));
                while (accept(Tk::Comma));
            }
            expect(Tk::RParen);
            return done(id);
        }
        // IN [schema.]table, IN a table's function(args)
        node(id).flags |= TableFlag;
        // The table's name is not stored and must be found from the tokens after tok. With
        // TableFlag set, kids after the first are arguments of a table's function, not values to
        // compare with.
        name();
        if (accept(Tk::Dot))
            name();
        if (accept(Tk::LParen)) {
            if (!is(Tk::RParen)) {
                do
                    kid(id, expr(0));
                while (accept(Tk::Comma));
            }
            expect(Tk::RParen);
        }
        return done(id);
    }

    int unary()
    {
        const int first = pos;
        // A sign takes just the next operand, so it binds closer than any binary operator: "-a *
        // b" is (-a) * b.
        if (op("-") || op("+") || op("~")) {
            const int id = make(N::Unary, first);
            node(id).op = op("-") ? OpNeg : op("+") ? OpPos : OpBitNot;
            node(id).tok = pos++;
            kid(id, unary());
            return done(id);
        }
        if (kw(KwNot)) {
            const int id = make(N::Unary, first);
            node(id).op = OpNot;
            node(id).tok = pos++;
            // NOT reaches over comparisons but not over AND: "NOT a = b" is NOT (a = b), while
            // "NOT a AND b" is (NOT a) AND b.
            kid(id, expr(LvNot));
            return done(id);
        }
        return primary();
    }

    int primary()
    {
        const int first = pos;
        const Token &x = at();
        switch (x.kind) {
        case Tk::Number:
        case Tk::String:
        case Tk::Blob: {
            const int id = make(N::Literal, first);
            node(id).tok = pos++;
            return done(id);
        }
        case Tk::Param: {
            const int id = make(N::Param, first);
            node(id).tok = pos++;
            return done(id);
        }
        case Tk::LParen: return bracketed();
        // A quoted word is a function's name if a bracket follows and a column's otherwise; a
        // text, handled above, is a literal here even though name() would take it for a name.
        case Tk::Quoted: return is(Tk::LParen, 1) ? call() : column();
        case Tk::Word: break;
        default: fail();
        }
        switch (x.kw) {
        case KwNull: case KwCurrentDate: case KwCurrentTime: case KwCurrentTimestamp: {
            const int id = make(N::Literal, first);
            node(id).tok = pos++;
            return done(id);
        }
        case KwCase: return caseOf();
        // These words are special only with a bracket after them. Without one they fall through to
        // the check below and can still be a column's name if they are not reserved.
        case KwCast: if (is(Tk::LParen, 1)) return cast(); break;
        case KwExists: if (is(Tk::LParen, 1)) return exists(); break;
        case KwRaise: if (is(Tk::LParen, 1)) return raise(); break;
        default: break;
        }
        if (reserved(x.kw))
            fail();
        return is(Tk::LParen, 1) ? call() : column();
    }

    // Three things start with a bracket: a query (Subquery), one expression (Paren, kept as a node
    // of its own) and several (Row). The last two can be told apart only after the first
    // expression has been read.
    int bracketed()
    {
        const int first = pos++;
        if (kw(KwSelect) || kw(KwWith) || kw(KwValues)) {
            const int id = make(N::Subquery, first);
            kid(id, select(pos, -1));
            expect(Tk::RParen);
            return done(id);
        }
        const int e = expr(0);
        if (!is(Tk::Comma)) {
            const int id = make(N::Paren, first);
            kid(id, e);
            expect(Tk::RParen);
            return done(id);
        }
        const int id = make(N::Row, first);
        kid(id, e);
        while (accept(Tk::Comma))
            kid(id, expr(0));
        expect(Tk::RParen);
        return done(id);
    }

    int column()
    {
        const int id = make(N::Column, pos);
        node(id).names.push_back(pos++);
        // At most three parts, schema.table.column. The column is the last entry of names,
        // whatever their number.
        while (node(id).names.size() < 3 && is(Tk::Dot) && nameAt(1)) {
            ++pos;
            node(id).names.push_back(pos++);
        }
        return done(id);
    }

    // Kids come as arguments, then the FILTER condition, then the window. count covers the
    // arguments alone, and the flags say whether the others are there: "sum(a) FILTER (WHERE b)
    // OVER w" has count 1 and the kids a, b and a Window node.
    int call()
    {
        const int id = make(N::Call, pos);
        node(id).tok = pos++;
        expect(Tk::LParen);
        if (op("*")) {
            ++pos;
            node(id).flags |= StarFlag;
        } else if (!is(Tk::RParen)) {
            if (accept(KwDistinct))
                node(id).flags |= DistinctFlag;
            else
                accept(KwAll);
            do {
                kid(id, expr(0));
                ++node(id).count;
            } while (accept(Tk::Comma));
        }
        expect(Tk::RParen);
        if (kw(KwFilter) && is(Tk::LParen, 1) && kw(KwWhere, 2)) {
            pos += 3;
            kid(id, expr(0));
            expect(Tk::RParen);
            node(id).flags |= FilterFlag;
        }
        // OVER opens a window only if a bracket or a name follows; otherwise the word is left for
        // the caller, which may take it as an alias.
        if (kw(KwOver) && (is(Tk::LParen, 1) || nameAt(1))) {
            ++pos;
            if (is(Tk::LParen)) {
                kid(id, windowDefinition());
            } else {
                // A reference to a named window has the name in tok and no kids; it must be looked
                // up among the windows of the enclosing SELECT.
                const int w = make(N::Window, pos);
                node(w).tok = pos++;
                kid(id, done(w));
            }
            node(id).flags |= WindowFlag;
        }
        return done(id);
    }

    // ([base] [PARTITION BY ...] [ORDER BY ...] [frame]); the frame as it is.
    int windowDefinition()
    {
        const int id = make(N::Window, pos);
        expect(Tk::LParen);
        // The words that open the other parts may themselves pass as names, so they are ruled out
        // before a base window's name is assumed. That name is read over and not stored.
        if (nameAt() && !kw(KwPartition) && !kw(KwOrder) && !kw(KwRange) && !kw(KwRows) && !kw(KwGroups))
            ++pos;
        if (kw(KwPartition)) {
            ++pos;
            expect(KwBy);
            do {
                kid(id, expr(0));
                // count separates the kids: the first count of them are PARTITION BY expressions,
                // the rest are ORDER BY terms.
                ++node(id).count;
            } while (accept(Tk::Comma));
        }
        if (kw(KwOrder)) {
            ++pos;
            expect(KwBy);
            do
                kid(id, orderTerm());
            while (accept(Tk::Comma));
        }
        // Skips the frame up to the closing bracket of the definition. Brackets within the frame
        // are counted, so that one inside an expression does not end it early.
        for (int depth = 0; !(depth == 0 && is(Tk::RParen)); ++pos) {
            if (is(Tk::End))
                fail();
            depth += is(Tk::LParen) ? 1 : is(Tk::RParen) ? -1 : 0;
        }
        expect(Tk::RParen);
        return done(id);
    }

    // Kids are the base if BaseFlag is set, then pairs of WHEN and THEN, then the ELSE value if
    // ElseFlag is set. "CASE x WHEN 1 THEN 'a' ELSE 'b' END" gives x, 1, 'a', 'b'. At least one
    // WHEN is required.
    int caseOf()
    {
        const int id = make(N::Case, pos++);
        if (!kw(KwWhen)) {
            kid(id, expr(0));
            node(id).flags |= BaseFlag;
        }
        if (!kw(KwWhen))
            fail();
        while (accept(KwWhen)) {
            kid(id, expr(0));
            expect(KwThen);
            kid(id, expr(0));
        }
        if (accept(KwElse)) {
            kid(id, expr(0));
            node(id).flags |= ElseFlag;
        }
        expect(KwEnd);
        return done(id);
    }

    int cast()
    {
        const int id = make(N::Cast, pos);
        pos += 2;
        kid(id, expr(0));
        node(id).tok = pos;
        expect(KwAs);
        // The type is kept as its tokens, brackets and commas included: for "NUMERIC(18,4)" names
        // has six entries. The inner loop is needed because the type's own closing bracket would
        // otherwise end the CAST. If the text ends inside it, the next turn of the outer loop
        // meets End and fails.
        while (!is(Tk::RParen)) {
            if (is(Tk::End))
                fail();
            if (is(Tk::LParen)) {
                while (!is(Tk::RParen) && !is(Tk::End))
                    node(id).names.push_back(pos++);
                node(id).names.push_back(pos++);
                continue;
            }
            node(id).names.push_back(pos++);
        }
        expect(Tk::RParen);
        return done(id);
    }

    int exists()
    {
        const int id = make(N::Exists, pos);
        pos += 2;
        kid(id, select(pos, -1));
        expect(Tk::RParen);
        return done(id);
    }

    // The arguments are skipped rather than parsed, up to the matching bracket; they can be found
    // only through the node's tokens.
    int raise()
    {
        const int id = make(N::Raise, pos);
        pos += 2;
        for (int depth = 0; !(depth == 0 && is(Tk::RParen)); ++pos) {
            if (is(Tk::End))
                fail();
            depth += is(Tk::LParen) ? 1 : is(Tk::RParen) ? -1 : 0;
        }
        expect(Tk::RParen);
        return done(id);
    }
};

} // namespace

// The entry point. Returns false with a message in error, which is left untouched on success.
// Whatever the tree held before is dropped, even if the new text fails.
bool parse(QStringView text, Tree &tree, QString &error)
{
    tree = Tree();
    // The tree keeps a view, not a copy: the characters behind text must outlive every use of the
    // tree, nameOf() included.
    tree.text = text;
    if (!tokenize(text, tree.tokens)) {
        error = QStringLiteral("an unfinished text, name or comment");
        return false;
    }
    return Parser(tree).run(error);
}

} // namespace kovra::db::reckon
